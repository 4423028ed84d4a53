// The server's schema, one list of versions for both engines, applied in order at start.
#pragma once

#include "server/store/sql_engine.h"

/// The newest schema version this server knows.
int LatestSchemaVersion();

/// Brings the database up to the latest version, each missing version in order, all in one
/// transaction. Throws StorageError when the database is newer than this server.
/// Returns the version the database had before.
int MigrateSchema(SqlEngine& engine, std::int64_t nowUs);

#include "server/store/schema.h"

#include <string>

#include "server/store/storage_error.h"

namespace {

// Each version is applied once, in order, and never edited after it ships: a change to the
// schema is a new version. BYTES stands for the engine's bytes type (BLOB or BYTEA); times are
// microseconds since 1970 in UTC, as the core's clock gives them.
constexpr const char* kVersions[] = {
    // 1: players and their credentials, sessions, link codes, leaderboards with their replays,
    // achievement progress and saved games.
    R"sql(
    CREATE TABLE players(
        id TEXT PRIMARY KEY,
        name TEXT NOT NULL,
        created_at BIGINT NOT NULL);
    CREATE TABLE credentials(
        secret_hash TEXT PRIMARY KEY,
        player_id TEXT NOT NULL REFERENCES players(id),
        created_at BIGINT NOT NULL);
    CREATE INDEX credentials_by_player ON credentials(player_id);
    CREATE TABLE sessions(
        token_hash TEXT PRIMARY KEY,
        player_id TEXT NOT NULL REFERENCES players(id),
        expires_at BIGINT NOT NULL);
    CREATE INDEX sessions_by_player ON sessions(player_id, expires_at);
    CREATE TABLE link_codes(
        code_hash TEXT PRIMARY KEY,
        player_id TEXT NOT NULL UNIQUE REFERENCES players(id),
        expires_at BIGINT NOT NULL);
    CREATE TABLE scores(
        board TEXT NOT NULL,
        player_id TEXT NOT NULL REFERENCES players(id),
        best BIGINT NOT NULL,
        reached_at BIGINT NOT NULL,
        verified BIGINT NOT NULL,
        PRIMARY KEY(board, player_id));
    CREATE INDEX scores_by_rank ON scores(board, best DESC, reached_at, player_id);
    CREATE TABLE replays(
        board TEXT NOT NULL,
        player_id TEXT NOT NULL,
        replay BYTES NOT NULL,
        PRIMARY KEY(board, player_id),
        FOREIGN KEY(board, player_id) REFERENCES scores(board, player_id));
    CREATE TABLE achievements(
        player_id TEXT NOT NULL REFERENCES players(id),
        achievement TEXT NOT NULL,
        percent DOUBLE PRECISION NOT NULL,
        unlocked_at BIGINT,
        reports BIGINT NOT NULL,
        PRIMARY KEY(player_id, achievement));
    CREATE TABLE saved_games(
        player_id TEXT NOT NULL REFERENCES players(id),
        name TEXT NOT NULL,
        data BYTES NOT NULL,
        description TEXT NOT NULL,
        played_time_ms BIGINT NOT NULL,
        cover BYTES NOT NULL,
        version BIGINT NOT NULL,
        updated_at BIGINT NOT NULL,
        PRIMARY KEY(player_id, name));
    )sql",
    // 2: each player's flight of each level and difficulty, shared for others to race as a ghost.
    R"sql(
    CREATE TABLE flights(
        player_id TEXT NOT NULL REFERENCES players(id),
        level BIGINT NOT NULL,
        difficulty TEXT NOT NULL,
        replay BYTES NOT NULL,
        kept_at BIGINT NOT NULL,
        PRIMARY KEY(player_id, level, difficulty));
    )sql",
};

std::string ForEngine(std::string sql, std::string_view bytesType) {
    for (std::size_t at; (at = sql.find("BYTES")) != std::string::npos;) sql.replace(at, 5, bytesType);
    return sql;
}

}  // namespace

int LatestSchemaVersion() { return static_cast<int>(std::size(kVersions)); }

int MigrateSchema(SqlEngine& engine, std::int64_t nowUs) {
    int before = 0;
    engine.Migrate([&](SqlSession& session) {
        session.RunScript(
            "CREATE TABLE IF NOT EXISTS schema_versions(version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)");
        auto current = session.Run("SELECT COALESCE(MAX(version), 0) FROM schema_versions");
        before = static_cast<int>(current.rows.at(0).Int(0));
        if (before > LatestSchemaVersion())
            throw StorageError("the database has schema version " + std::to_string(before) +
                                   ", newer than this server's " + std::to_string(LatestSchemaVersion()),
                               false);
        for (int version = before + 1; version <= LatestSchemaVersion(); ++version) {
            session.RunScript(ForEngine(kVersions[version - 1], engine.BytesType()));
            session.Run("INSERT INTO schema_versions(version, applied_at) VALUES($1, $2)",
                        {std::int64_t{version}, nowUs});
        }
    });
    return before;
}

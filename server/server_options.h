// skyrocket-server's command line.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/api/door_limits.h"
#include "server/base/address_range.h"
#include "server/http/http_server.h"

// A SQLite connection is a file handle and a page cache, one a request thread costs little; a
// PostgreSQL connection is a server process, and PostgreSQL takes 100 by default.
inline constexpr int kSqliteConnections = 128;
inline constexpr int kPostgresConnections = 32;

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string database = "sqlite:skyrocket-server.db";  // sqlite:FILE or postgresql://...
    std::optional<TlsFiles> tls;
    int sessionLifetimeS = 3600;
    double playerRate = 10;      // requests a second, on average
    double playerBurst = 60;     // requests at once, after a quiet spell
    TransportOptions transport;  // threads, deadlines, limits of the HTTP layer
    DoorRules door;              // the calls anyone may make, per client address and in all
    std::vector<AddressRange> metricsFrom = LoopbackRanges();  // who may read GET /metrics
    int drainSeconds = 0;         // after SIGTERM, /readyz answers 503 this long before the listener closes
    int databaseConnections = 0;  // 0: the engine's own default (kSqliteConnections, kPostgresConnections)
    bool scoreCheck = true;       // off: every score is ranked as it comes, unverified
    int checkWorkers = 2;         // processes flying replays; 0: the server flies them itself, one at a time
    double checkRate = 6;         // replays flown a minute for one player, on average
    double checkBurst = 3;        // and at once
    int checkMinutes = 60;        // the longest flight a replay may hold to be flown
};

/// The options, or the exit code when the command line asked for help or was wrong (after
/// printing what it has to say).
std::variant<ServerOptions, int> ParseServerOptions(int argc, char** argv);

/// Splits "HOST:PORT" or "[V6HOST]:PORT"; false when it is neither.
bool SplitListenAddress(const std::string& text, std::string& host, int& port);

#include "server/server_options.h"

#include <CLI/CLI.hpp>
#include <charconv>

bool SplitListenAddress(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return false;  // a bare IPv6 address needs its brackets
    }
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, port);
    return first != last && ec == std::errc() && end == last && port >= 0 && port <= 65535;
}

std::variant<ServerOptions, int> ParseServerOptions(int argc, char** argv) {
    ServerOptions options;
    CLI::App app{"skyrocket-server: the games server that keeps players, leaderboards, achievements and saved games."};
    app.set_version_flag("--version", std::string("skyrocket-server ") + SKY_VERSION);
    std::string listen = "127.0.0.1:8080", cert, key;
    app.add_option("--listen", listen, "HOST:PORT to listen on; port 0 picks a free one (default 127.0.0.1:8080)");
    app.add_option("--db", options.database,
                   "sqlite:FILE or postgresql://... (default sqlite:skyrocket-server.db); a password is better "
                   "kept in PGPASSWORD or ~/.pgpass than on the command line");
    auto* certOpt = app.add_option("--tls-cert", cert, "serve HTTPS with this PEM certificate chain")->check(CLI::ExistingFile);
    auto* keyOpt = app.add_option("--tls-key", key, "and this PEM private key")->check(CLI::ExistingFile);
    certOpt->needs(keyOpt);
    keyOpt->needs(certOpt);
    app.add_option("--session-lifetime", options.sessionLifetimeS, "seconds a session token lasts (default 3600)")
        ->check(CLI::Range(1, 30 * 24 * 3600));
    app.add_option("--player-rate", options.playerRate, "requests a second a player may make on average (default 10)")
        ->check(CLI::PositiveNumber);
    app.add_option("--player-burst", options.playerBurst, "requests a player may make at once (default 60)")
        ->check(CLI::Range(1.0, 1e9));
    app.add_option("--threads", options.threads, "request threads; each open connection holds one (default 128)")
        ->check(CLI::Range(1, 4096));
    app.add_option("--db-connections", options.databaseConnections,
                   "database connections at most (default 128 on SQLite, 32 on PostgreSQL)")
        ->check(CLI::Range(1, 1024));
    std::string scoreCheck = "on";
    app.add_option("--score-check", scoreCheck,
                   "on: a marathon height is ranked only when its replay flies to it, a progress score only "
                   "within the player's saved game; off: every score ranked unchecked (default on)")
        ->check(CLI::IsMember({"on", "off"}));
    app.add_option("--check-workers", options.checkWorkers,
                   "worker processes that fly replays, one at a time each; 0: the server flies them itself "
                   "(default 2)")
        ->check(CLI::Range(0, 256));
    app.add_option("--check-rate", options.checkRate, "replays flown a minute for one player, on average (default 6)")
        ->check(CLI::PositiveNumber);
    app.add_option("--check-burst", options.checkBurst, "replays flown for one player at once (default 3)")
        ->check(CLI::Range(1.0, 1e6));
    app.add_option("--check-minutes", options.checkMinutes,
                   "the longest flight a replay may hold to be flown, in minutes (default 60)")
        ->check(CLI::Range(1, 120));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    if (!SplitListenAddress(listen, options.host, options.port)) {
        std::fprintf(stderr, "--listen: %s is not HOST:PORT\n", listen.c_str());
        return 2;
    }
    if (!options.database.starts_with("sqlite:") && !options.database.starts_with("postgresql://") &&
        !options.database.starts_with("postgres://")) {
        std::fprintf(stderr, "--db: expected sqlite:FILE or postgresql://...\n");
        return 2;
    }
    if (options.database == "sqlite:") {
        std::fprintf(stderr, "--db: sqlite: needs a file name\n");
        return 2;
    }
    if (!cert.empty()) options.tls = TlsFiles{cert, key};
    options.scoreCheck = scoreCheck == "on";
    if (options.databaseConnections == 0)
        options.databaseConnections = options.database.starts_with("sqlite:") ? kSqliteConnections : kPostgresConnections;
    return options;
}

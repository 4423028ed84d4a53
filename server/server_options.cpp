/*
 * Turns the command line into a filled ServerOptions, or into the code the process should exit
 * with. CLI11 checks single values against their ranges and stores them either straight in the
 * struct or in local variables. After the parse, the locals are converted: seconds to durations,
 * address texts to ranges, --limit texts to rate rules, the listen address to host and port.
 * Checks that span options or need a parser of their own come there too, and each prints its
 * complaint before returning 2. The connection default is settled last, because it depends on the
 * kind of database.
 */
#include "server/server_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>

// Splits at the last colon, so the colons inside a bracketed IPv6 host do no harm: "[::1]:8080"
// splits at index 5 into "[::1]" and "8080", and the host loses its brackets. The outputs are
// written as the parts are read, so after a false return they may hold part of the text.
bool SplitListenAddress(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.front() == '[') {
        // Three characters are the least that leave something between the brackets, so "[]:80" is
        // refused.
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return false;  // a bare IPv6 address needs its brackets
    }
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    // from_chars skips no spaces and takes no plus sign, but it does read a minus, hence the lower
    // bound below. A number too big for an int comes back in ec, and end == last refuses trailing
    // text such as "80x". Port 0 passes, as --listen offers it.
    auto [end, ec] = std::from_chars(first, last, port);
    return first != last && ec == std::errc() && end == last && port >= 0 && port <= 65535;
}

namespace {

/// "KIND=PER_MINUTE[,BURST]" into the rule of that kind; false when it is not that.
bool ReadLimit(const std::string& text, DoorRules& rules) {
    const auto equals = text.find('=');
    if (equals == std::string::npos) return false;
    const std::string kind = text.substr(0, equals);
    // The pointer leads into the caller's rules, so a kind that is not named keeps the rule it
    // had, and a kind given twice ends with the last one.
    RateRule* rule = kind == "players"         ? &rules.players
                     : kind == "players-all"   ? &rules.playersAll
                     : kind == "link"          ? &rules.links
                     : kind == "link-all"      ? &rules.linksAll
                     : kind == "sessions"      ? &rules.sessions
                     : kind == "sessions-all"  ? &rules.sessionsAll
                     : kind == "wrong-secrets" ? &rules.wrongSecrets
                                               : nullptr;
    if (!rule) return false;
    const std::string numbers = text.substr(equals + 1);
    char* end = nullptr;
    const double perMinute = std::strtod(numbers.c_str(), &end);
    // Without a burst the minute's whole allowance may come at once. "link=30" gives 0.5 a second
    // with a burst of 30, "link=30,5" the same rate with a burst of 5. "link=0.5" is refused
    // because its burst would be under 1, while "link=0.5,1" is taken.
    double burst = perMinute;
    if (*end == ',') burst = std::strtod(end + 1, &end);
    // strtod also reads "nan" and "inf": the negated comparisons are true for NaN, and the upper
    // bounds catch infinity. With no digits after the comma strtod returns 0, so "link=30," fails
    // on the burst.
    if (*end != '\0' || end == numbers.c_str() || !(perMinute > 0) || !(burst >= 1) || perMinute > 1e9 ||
        burst > 1e9)
        return false;
    *rule = {perMinute / 60.0, burst};
    return true;
}

bool ReadRanges(const std::vector<std::string>& texts, std::vector<AddressRange>& ranges,
                const char* option) {
    // The list given replaces what the options started with instead of adding to it, so naming one
    // --metrics-from address ends the loopback default.
    ranges.clear();
    for (const std::string& text : texts) {
        auto range = AddressRange::Parse(text);
        if (!range) {
            std::fprintf(stderr, "%s: %s is not an address or ADDRESS/BITS\n", option, text.c_str());
            return false;
        }
        ranges.push_back(*range);
    }
    return true;
}

}  // namespace

// Nothing is opened or started here, so the caller can simply exit with the code it gets. Later
// steps rely on earlier ones: the database prefix is checked before it is used to choose the
// connection limit.
std::variant<ServerOptions, int> ParseServerOptions(int argc, char** argv) {
    ServerOptions options;
    CLI::App app{
        "skyrocket-server: the games server that keeps players, leaderboards, achievements and saved games."};
    app.set_version_flag("--version", std::string("skyrocket-server ") + SKY_VERSION);
    std::string listen = "127.0.0.1:8080", cert, key;
    app.add_option("--listen", listen,
                   "HOST:PORT to listen on; port 0 picks a free one (default 127.0.0.1:8080)");
    app.add_option(
        "--db", options.database,
        "sqlite:FILE or postgresql://... (default sqlite:skyrocket-server.db); a password is better "
        "kept in PGPASSWORD or ~/.pgpass than on the command line");
    // Each of the two options needs the other, so a certificate without its key fails the parse,
    // and the code below can take a non-empty cert to mean that both are set.
    auto* certOpt = app.add_option("--tls-cert", cert, "serve HTTPS with this PEM certificate chain")
                        ->check(CLI::ExistingFile);
    auto* keyOpt = app.add_option("--tls-key", key, "and this PEM private key")->check(CLI::ExistingFile);
    certOpt->needs(keyOpt);
    keyOpt->needs(certOpt);
    app.add_option("--session-lifetime", options.sessionLifetimeS,
                   "seconds a session token lasts (default 3600)")
        ->check(CLI::Range(1, 30 * 24 * 3600));
    app.add_option("--player-rate", options.playerRate,
                   "requests a second a player may make on average (default 10)")
        ->check(CLI::PositiveNumber);
    app.add_option("--player-burst", options.playerBurst, "requests a player may make at once (default 60)")
        ->check(CLI::Range(1.0, 1e9));
    // A reference, so the options bound to it land in the returned struct without a copying step.
    TransportOptions& transport = options.transport;
    app.add_option("--threads", transport.workers,
                   "worker threads that answer requests (they may wait for the store; default 64)")
        ->check(CLI::Range(1, 4096));
    app.add_option("--io-threads", transport.ioThreads,
                   "threads that read and write the connections (default 4)")
        ->check(CLI::Range(1, 256));
    app.add_option("--queue", transport.queuedRequests,
                   "requests read and waiting for a worker; more are answered 503 (default 1024)")
        ->check(CLI::Range(1, 1000000));
    // CLI11 fills plain ints here, since the struct keeps these times as durations; the defaults
    // are therefore these numbers, whatever the struct started with.
    int headerSeconds = 10, bodySeconds = 30, idleSeconds = 20;
    app.add_option("--header-seconds", headerSeconds,
                   "from a request's first byte to the end of its header, at most (default 10); then 408")
        ->check(CLI::Range(1, 3600));
    app.add_option("--body-seconds", bodySeconds,
                   "to read a body, and to write an answer, at most (default 30)")
        ->check(CLI::Range(1, 3600));
    app.add_option("--idle-seconds", idleSeconds,
                   "a kept-alive connection waits this long for its next request (default 20)")
        ->check(CLI::Range(1, 3600));
    app.add_option("--header-bytes", transport.headerBytes,
                   "a request's header at most, request line included (default 16384); then 431")
        ->check(CLI::Range(1024, 1 << 20));
    app.add_option("--header-fields", transport.headerFields,
                   "header fields a request may carry (default 64); then 431")
        ->check(CLI::Range(8, 10000));
    app.add_option("--uri-bytes", transport.uriBytes, "a request's target at most (default 4096); then 414")
        ->check(CLI::Range(256, 1 << 20));
    app.add_option("--max-connections", transport.connections,
                   "connections at once in all (default 16384, or what the descriptors allow); then 503")
        ->check(CLI::Range(16, 1 << 22));
    app.add_option("--connections-per-address", transport.connectionsPerAddress,
                   "connections at once from one client address, an IPv6 /64 (default 64); then 503")
        ->check(CLI::Range(1, 1 << 22));
    // The loopback texts are the default that ReadRanges parses when --metrics-from is absent;
    // forwardedFrom starts empty, so by default no address is listed as a balancer.
    std::vector<std::string> forwardedFrom, metricsFrom{"127.0.0.0/8", "::1"}, limits;
    app.add_option(
        "--forwarded-from", forwardedFrom,
        "a balancer's address or ADDRESS/BITS (repeatable): its X-Forwarded-For names the client, and its "
        "connections are not held to --connections-per-address");
    app.add_option(
        "--metrics-from", metricsFrom,
        "who may read GET /metrics: an address or ADDRESS/BITS (repeatable; default loopback only)");
    app.add_option("--limit", limits,
                   "KIND=PER_MINUTE[,BURST] (repeatable): players, players-all, link, link-all, sessions, "
                   "sessions-all, wrong-secrets; KIND counts per client address, KIND-all in all");
    app.add_option("--drain-seconds", options.drainSeconds,
                   "after SIGTERM, /readyz answers 503 this long before the listener closes (default 0)")
        ->check(CLI::Range(0, 3600));
    // The range starts at 1, which leaves 0 free to mean that the option was not given.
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
    app.add_option("--check-rate", options.checkRate,
                   "replays flown a minute for one player, on average (default 6)")
        ->check(CLI::PositiveNumber);
    app.add_option("--check-burst", options.checkBurst, "replays flown for one player at once (default 3)")
        ->check(CLI::Range(1.0, 1e6));
    app.add_option("--check-minutes", options.checkMinutes,
                   "the longest flight a replay may hold to be flown, in minutes (default 60)")
        ->check(CLI::Range(1, 120));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version arrive as exceptions too. exit prints the text that belongs to each
        // and returns 0 for those two; CLI11's various error codes all become 2.
        return app.exit(error) == 0 ? 0 : 2;
    }
    transport.headerTime = std::chrono::seconds(headerSeconds);
    transport.bodyTime = std::chrono::seconds(bodySeconds);
    transport.idleTime = std::chrono::seconds(idleSeconds);
    // The || stops at the first list that fails, so one bad address is reported, not several.
    if (!ReadRanges(forwardedFrom, transport.forwardedFrom, "--forwarded-from") ||
        !ReadRanges(metricsFrom, options.metricsFrom, "--metrics-from"))
        return 2;
    for (const std::string& limit : limits)
        if (!ReadLimit(limit, options.door)) {
            std::fprintf(stderr, "--limit: %s is not KIND=PER_MINUTE[,BURST] of a known kind\n",
                         limit.c_str());
            return 2;
        }
    if (!SplitListenAddress(listen, options.host, options.port)) {
        std::fprintf(stderr, "--listen: %s is not HOST:PORT\n", listen.c_str());
        return 2;
    }
    // The scheme is required because OpenEngine hands whatever does not start with "sqlite:" to
    // PostgreSQL; a mistyped prefix would otherwise be tried as a connection string.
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
    // The check above leaves only the two kinds, so what is not SQLite is PostgreSQL here.
    if (options.databaseConnections == 0)
        options.databaseConnections =
            options.database.starts_with("sqlite:") ? kSqliteConnections : kPostgresConnections;
    return options;
}

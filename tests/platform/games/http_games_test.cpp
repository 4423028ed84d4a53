// The games server's client against a real server on 127.0.0.1: sign-in and the secret, an
// expired session, the outbox while the server is away and across runs, saved-game versions,
// refusals, the request rate, and a server that cannot prove who it is.
#include "platform/games/http_games.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <thread>

#include "platform/base/log.h"
#include "platform/games/games_account.h"
#include "platform/games/games_catalog.h"
#include "platform/games/games_server_tools.h"
#include "replay/replay.h"
#include "server/support/api_client.h"
#include "services/gpgs_ids.h"
#include "support/games_server.h"
#include "support/pilot_marathon.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class HttpGamesTest : public ::testing::Test {
protected:
    virtual std::vector<std::string> ServerArgs() const { return {}; }

    void SetUp() override {
        // These tests are of the client: its sessions, outbox and answers. Whether a score is
        // proven by its flight is the score check's to say, in tests of its own.
        std::vector<std::string> args = ServerArgs();
        args.insert(args.end(), {"--score-check", "off"});
        server = std::make_unique<GamesServer>(ServerStore::Sqlite, folder.Path(), args);
        ASSERT_TRUE(server->Start()) << server->Problem();
    }

    fs::path Data(const std::string& name) const { return folder.Path() / name; }

    /// A client as the game brings it up, for the player of the data folder; signed in when the
    /// server lets it.
    std::unique_ptr<HttpGames> Client(const fs::path& data, bool signIn = true, std::string url = "") {
        HttpGames::Options options;
        options.url = *GamesServerUrl::Parse(url.empty() ? server->Url() : url);
        options.dataDir = data;
        options.timeouts = {2000ms, 5000ms};
        options.longestPause = 200ms;  // a test's server comes back at once
        auto games = std::make_unique<HttpGames>(std::move(options));
        games->Initialize(GamesConfig{.savedGames = true});
        games->Activate();
        if (signIn) {
            std::optional<bool> signedIn;
            games->SignIn([&](bool ok) { signedIn = ok; });
            EXPECT_TRUE(Await(*games, signedIn));
        }
        return games;
    }

    /// Pumps, a frame a millisecond, until the completion has set result; 20 s at most.
    template <class T>
    static T Await(GamesClient& games, std::optional<T>& result) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!result && std::chrono::steady_clock::now() < deadline) {
            games.Pump();
            if (!result) std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(result.has_value()) << "no completion within 20 s";
        return result.value_or(T{});
    }

    static std::string Name(GamesClient& games) {
        std::optional<std::string> name;
        games.LoadPlayerName([&](bool ok, std::string text) { name = ok ? text : "(failed)"; });
        return Await(games, name);
    }

    static bool Taken(GamesClient& games, const std::function<void(std::function<void(bool)>)>& report) {
        std::optional<bool> taken;
        report([&](bool ok) { taken = ok; });
        return Await(games, taken);
    }

    static std::pair<GamesStatus, SavedGameHandle> Open(GamesClient& games, const std::string& name) {
        std::optional<std::pair<GamesStatus, SavedGameHandle>> result;
        games.OpenSavedGame(name, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
                            [&](GamesStatus status, SavedGameHandle game) { result.emplace(status, game); });
        return Await(games, result);
    }

    static std::pair<GamesStatus, SavedGameHandle> Commit(GamesClient& games, SavedGameHandle game,
                                                          const std::string& data) {
        std::optional<std::pair<GamesStatus, SavedGameHandle>> result;
        SavedGameUpdate update{std::chrono::milliseconds(1000), "a save", std::nullopt};
        games.CommitSavedGame(game, update, Bytes(data),
                              [&](GamesStatus status, SavedGameHandle written) { result.emplace(status, written); });
        return Await(games, result);
    }

    static std::string Read(GamesClient& games, SavedGameHandle game) {
        std::optional<std::string> data;
        games.ReadSavedGame(game, [&](GamesStatus status, std::vector<std::uint8_t> bytes) {
            data = status == GamesStatus::Success ? std::string(bytes.begin(), bytes.end()) : "(failed)";
        });
        return Await(games, data);
    }

    /// The player's profile as the server has it, through a session of its own (which counts
    /// for the player's request rate too, so it waits as the server says).
    Json Profile(const fs::path& data) {
        GamesAccountRead read = ReadGamesAccount(data, false);
        EXPECT_TRUE(read.account) << read.problem;
        if (!read.account) return {};
        ApiClient api(server->Port());
        for (int tries = 0; tries < 10; ++tries) {
            const std::string token = api.OpenSession(read.account->playerId, read.account->secret);
            if (!token.empty()) {
                ApiResponse me = api.Get("/v1/players/me", token);
                if (me.status == 200) return me.body;
                if (me.status != 429) break;
            }
            std::this_thread::sleep_for(1s);
        }
        ADD_FAILURE() << "no profile of " << data;
        return Json::object();
    }

    TempFolder folder;
    std::unique_ptr<GamesServer> server;
    Log::Capture log;
};

TEST_F(HttpGamesTest, AFirstSignInCreatesAPilotKeepsItsSecretForThePlayerAloneAndNeverLogsIt) {
    const fs::path data = Data("first");
    std::string name;
    {
        auto games = Client(data);
        games->SetDebugLogging(true);
        ASSERT_TRUE(games->IsSignedIn());
        name = Name(*games);
        EXPECT_TRUE(std::regex_match(name, std::regex("Pilot-[0-9]{4}"))) << name;
        EXPECT_TRUE(Taken(*games, [&](auto done) { games->ReportScore(7, std::string(CatalogBoards()[0].id), done); }));
        games->Flush(std::chrono::steady_clock::now() + 10s, std::chrono::steady_clock::now() + 10s);
    }
    struct stat file{};
    ASSERT_EQ(stat((data / "account.json").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u) << "the secret is the player's alone";
    const GamesAccountRead read = ReadGamesAccount(data, false);
    ASSERT_TRUE(read.account) << read.problem;
    EXPECT_TRUE(std::regex_match(read.account->playerId, std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(Profile(data).value("name", ""), name);

    // The next run is the same player, with no second one made.
    auto again = Client(data);
    EXPECT_EQ(Name(*again), name);
    EXPECT_EQ(ReadGamesAccount(data, false).account->secret, read.account->secret);
    EXPECT_TRUE(log.Contains("Games server: a new player, " + name));
    for (const Log::Entry& entry : log.Entries())
        EXPECT_EQ(entry.text.find(read.account->secret), std::string::npos) << entry.text;
    EXPECT_EQ(server->Log().find(read.account->secret), std::string::npos);
}

TEST_F(HttpGamesTest, ASessionTheServerNoLongerKnowsIsOpenedAgainWithTheSecret) {
    const fs::path data = Data("player");
    auto games = Client(data);
    ASSERT_TRUE(server->Stop() == 0);
    // Every session gone: the server restarts with none of the tokens it gave.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.Path() / "server.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM sessions", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(server->Start()) << server->Problem();

    std::optional<bool> renamed;
    games->SetPlayerName("Renamed", [&](bool ok) { renamed = ok; });
    EXPECT_TRUE(Await(*games, renamed));
    EXPECT_EQ(Name(*games), "Renamed");
    EXPECT_EQ(Profile(data).value("name", ""), "Renamed");
}

TEST_F(HttpGamesTest, ReportsMadeWhileTheServerIsAwayArriveWhenItIsBack) {
    const fs::path data = Data("player");
    auto games = Client(data);
    std::vector<std::string> unlocked;
    games->OnAchievementUnlocked([&](const std::string& id) { unlocked.push_back(id); });
    const std::string board(CatalogBoards()[2].id), achievement(CatalogAchievements()[0].id);
    ASSERT_EQ(server->Stop(), 0);

    for (std::int64_t score : {100, 300, 200})
        EXPECT_TRUE(Taken(*games, [&](auto done) { games->ReportScore(score, board, done); }));
    EXPECT_TRUE(Taken(*games, [&](auto done) { games->ReportProgress(achievement, 100, done); }));
    EXPECT_EQ(games->WaitingReports(), 4u);
    std::optional<std::string> name;
    games->LoadPlayerName([&](bool ok, std::string) { name = ok ? "read" : "failed"; });
    EXPECT_EQ(Await(*games, name), "failed") << "a read needs the server";
    EXPECT_TRUE(games->IsSignedIn());

    ASSERT_TRUE(server->Start()) << server->Problem();
    EXPECT_TRUE(PumpUntil(*games, [&] { return games->WaitingReports() == 0; })) << games->WaitingReports();
    EXPECT_TRUE(PumpUntil(*games, [&] { return !unlocked.empty(); }));
    EXPECT_EQ(unlocked, std::vector<std::string>{achievement});
    const Json profile = Profile(data);
    EXPECT_EQ(profile["leaderboards"][board].value("best", 0), 300) << profile.dump();

    // Unlocked before: reporting it again is no news.
    EXPECT_TRUE(Taken(*games, [&](auto done) { games->ReportProgress(achievement, 100, done); }));
    EXPECT_TRUE(PumpUntil(*games, [&] { return games->WaitingReports() == 0; }));
    games->Pump();
    EXPECT_EQ(unlocked.size(), 1u);
}

TEST_F(HttpGamesTest, ReportsLeftWhenTheGameEndsArriveOnTheNextRun) {
    const fs::path data = Data("player");
    const std::string board(CatalogBoards()[1].id);
    {
        auto games = Client(data);
        ASSERT_EQ(server->Stop(), 0);
        EXPECT_TRUE(Taken(*games, [&](auto done) { games->ReportScore(500, board, done); }));
        // The exit's flush gives up on a server that does not answer, and keeps the report.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(games->Flush(start + 10s, start + 10s), "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_EQ(games->WaitingReports(), 1u);
    }
    EXPECT_TRUE(fs::exists(data / "outbox.db"));
    ASSERT_TRUE(server->Start()) << server->Problem();
    auto games = Client(data);
    EXPECT_TRUE(PumpUntil(*games, [&] { return games->WaitingReports() == 0; }));
    EXPECT_EQ(Profile(data)["leaderboards"][board].value("best", 0), 500);
    const GamesToolResult dump = DumpServerGames(*GamesServerUrl::Parse(server->Url()), data);
    ASSERT_TRUE(dump.Ok()) << dump.error;
    EXPECT_NE(dump.output.find("\"" + board + "\":{\"best\":500,\"submissions\":1}"), std::string::npos) << dump.output;
}

TEST_F(HttpGamesTest, OfTwoDevicesCommittingOnOneVersionTheSecondIsHandedTheFirstsCopy) {
    const fs::path first = Data("first"), second = Data("second");
    auto a = Client(first);
    const GamesServerUrl url = *GamesServerUrl::Parse(server->Url());
    const GamesToolResult code = RequestLinkCode(url, first);
    ASSERT_TRUE(code.Ok()) << code.error;
    const std::string typed = code.output.substr(code.output.rfind('\n', code.output.size() - 2) + 1);
    const GamesToolResult linked = LinkDataFolder(url, typed.substr(0, typed.size() - 1), second);
    ASSERT_TRUE(linked.Ok()) << linked.error;
    auto b = Client(second);
    EXPECT_EQ(Name(*a), Name(*b));

    auto [openedA, gameA] = Open(*a, "slot");
    auto [openedB, gameB] = Open(*b, "slot");
    ASSERT_EQ(openedA, GamesStatus::Success);
    ASSERT_EQ(openedB, GamesStatus::Success);
    EXPECT_EQ(Read(*b, gameB), "");

    auto [wroteA, writtenA] = Commit(*a, gameA, "from a");
    EXPECT_EQ(wroteA, GamesStatus::Success);
    auto [wroteB, current] = Commit(*b, gameB, "from b");
    ASSERT_EQ(wroteB, GamesStatus::ConflictError) << "written on a version that is gone";
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(Read(*b, current), "from a");
    auto [again, writtenB] = Commit(*b, current, "from a and b");
    EXPECT_EQ(again, GamesStatus::Success);
    EXPECT_EQ(Commit(*a, writtenA, "stale").first, GamesStatus::ConflictError);
    auto [reopened, latest] = Open(*a, "slot");
    EXPECT_EQ(Read(*a, latest), "from a and b");
    EXPECT_EQ(latest->TotalTimePlayed(), 1000ms);
    EXPECT_EQ(latest->Description(), "a save");
}

TEST_F(HttpGamesTest, AReportRefusedForGoodIsDroppedAndTheOnesBehindItStillArrive) {
    const fs::path data = Data("player");
    auto games = Client(data);
    const std::string marathon(CatalogBoards()[2].id);
    EXPECT_FALSE(Taken(*games, [&](auto done) { games->ReportScore(5, "CgkI_no_such_board", done); }))
        << "a board the catalog does not hold is refused at once";
    EXPECT_TRUE(Taken(*games, [&](auto done) { games->ReportScore(20'000'000, marathon, done); }));  // past the board's range
    EXPECT_TRUE(Taken(*games, [&](auto done) { games->ReportScore(42, marathon, done); }));
    EXPECT_TRUE(PumpUntil(*games, [&] { return games->WaitingReports() == 0; }));
    games->Pump();
    EXPECT_EQ(Profile(data)["leaderboards"][marathon].value("best", 0), 42);
    bool said = false;
    for (const Log::Entry& entry : log.Entries())
        said |= entry.level == Log::Level::Error && entry.text.find("was refused (HTTP 400") != std::string::npos &&
                entry.text.find("dropped") != std::string::npos;
    EXPECT_TRUE(said) << ::testing::PrintToString(log.Texts());
}

/// A pilot's marathon as the game reports it: the height, and the bytes of its replay file.
struct ProvenHeight {
    std::int64_t height = 0;
    std::string replay;
};

ProvenHeight PilotMarathon() {
    std::shared_ptr<const Replay> flight = FlyPilotMarathon();
    EXPECT_NE(flight, nullptr) << "the pilot's marathon did not end";
    return flight ? ProvenHeight{flight->ending.height, WriteReplay(*flight)} : ProvenHeight{};
}

TEST_F(HttpGamesTest, AMarathonHeightWaitsWithItsReplayAcrossARunAndIsRankedWithIt) {
    const fs::path data = Data("player");
    const std::string board = GPGSIds::leaderboard_marathon__easy;
    const ProvenHeight flown = PilotMarathon();
    ASSERT_GT(flown.height, 0);
    {
        auto games = Client(data);
        ASSERT_EQ(server->Stop(), 0);
        EXPECT_TRUE(Taken(*games, [&](auto done) {
            games->ReportScoreWithReplay(flown.height, board, flown.replay, done);
        }));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(games->Flush(start + 10s, start + 10s), "");
        EXPECT_EQ(games->WaitingReports(), 1u) << "a score that could not be sent stays queued";
    }
    ASSERT_TRUE(server->Start()) << server->Problem();
    auto games = Client(data);
    EXPECT_TRUE(PumpUntil(*games, [&] { return games->WaitingReports() == 0; }));

    ApiClient api(server->Port());
    const ApiResponse top = api.Get("/v1/leaderboards/" + board + "/top");
    ASSERT_EQ(top.status, 200) << top.text;
    ASSERT_EQ(top.body["entries"].size(), 1u) << top.text;
    const Json& entry = top.body["entries"][0];
    EXPECT_EQ(entry["score"], flown.height);
    EXPECT_EQ(entry["hasReplay"], true) << top.text;
    const ApiResponse kept =
        api.Get("/v1/leaderboards/" + board + "/replays/" + entry["playerId"].get<std::string>());
    ASSERT_EQ(kept.status, 200) << kept.text;
    EXPECT_EQ(kept.body["replay"], GamesWire::EncodeBase64({flown.replay.begin(), flown.replay.end()}));
}

TEST_F(HttpGamesTest, AScoreWhoseReplayTheServerRefusesIsDroppedWithOneErrorLineAndNeverSentAgain) {
    const fs::path data = Data("player");
    const std::string board = GPGSIds::leaderboard_marathon__easy;
    const ProvenHeight flown = PilotMarathon();
    auto games = Client(data);
    // Past the largest replay the server takes: it is refused before it is read.
    const std::string tooLarge(300 * 1024, 'r');
    EXPECT_TRUE(Taken(
        *games, [&](auto done) { games->ReportScoreWithReplay(flown.height + 1, board, tooLarge, done); }));
    EXPECT_TRUE(Taken(
        *games, [&](auto done) { games->ReportScoreWithReplay(flown.height, board, flown.replay, done); }));
    EXPECT_TRUE(PumpUntil(*games, [&] { return games->WaitingReports() == 0; }));
    games->Pump();
    EXPECT_EQ(Profile(data)["leaderboards"][board].value("best", 0), flown.height)
        << "the one behind it arrived";
    int errors = 0;
    for (const Log::Entry& entry : log.Entries())
        if (entry.level == Log::Level::Error) {
            ++errors;
            EXPECT_NE(entry.text.find("dropped"), std::string::npos) << entry.text;
        }
    EXPECT_EQ(errors, 1) << ::testing::PrintToString(log.Texts());
}

TEST_F(HttpGamesTest, AFlightSharedByTheBoardsLeaderIsReadByAnotherPlayer) {
    const std::string board = GPGSIds::leaderboard_tarvel_champion__easy;
    auto leader = Client(Data("leader"));
    auto other = Client(Data("other"));
    auto leaderFlight = [&](GamesClient& games, int level) {
        std::optional<std::string> read;
        games.LoadLeaderFlight(board, level, "EASY",
                               [&](bool ok, std::string bytes) { read = ok ? bytes : "(none)"; });
        return Await(games, read);
    };
    EXPECT_EQ(leaderFlight(*other, 1), "(none)") << "nobody on the board yet";
    EXPECT_TRUE(Taken(*leader, [&](auto done) { leader->ReportScore(120, board, done); }));
    EXPECT_TRUE(PumpUntil(*leader, [&] { return leader->WaitingReports() == 0; }));
    EXPECT_EQ(leaderFlight(*other, 1), "(none)") << "the leader shared no flight yet";

    Replay won;  // a won flight of level 1 at EASY, as the game writes one down
    won.build = ThisBuild();
    won.frames = {{600, 1.0f / 60.0f, 1}};
    won.ending = {.won = true, .frames = 600, .steps = 600};
    const std::string flight = WriteReplay(won);
    EXPECT_TRUE(Taken(*leader, [&](auto done) { leader->ShareFlight(1, "EASY", flight, done); }));
    EXPECT_EQ(leaderFlight(*other, 1), flight);
    EXPECT_EQ(leaderFlight(*other, 2), "(none)");
    EXPECT_FALSE(Taken(*leader, [&](auto done) { leader->ShareFlight(49, "EASY", flight, done); }))
        << "a level the game has not";
}

TEST_F(HttpGamesTest, AnAccountTheServerDoesNotKnowIsRefusedAndLeftAsItWas) {
    const fs::path data = Data("player");
    fs::create_directories(data);
    const GamesAccount stranger{std::string(32, 'a'), std::string(43, 'b')};
    ASSERT_EQ(WriteGamesAccount(data, stranger).outcome, StoreWriter::Outcome::Done);
    auto games = Client(data, false);
    std::optional<bool> signedIn;
    games->SignIn([&](bool ok) { signedIn = ok; });
    EXPECT_FALSE(Await(*games, signedIn));
    EXPECT_FALSE(games->IsSignedIn());
    EXPECT_EQ(ReadGamesAccount(data, false).account->playerId, stranger.playerId) << "no new player over it";
}

TEST_F(HttpGamesTest, WithTheServerAwayANewPlayerCannotSignInButAKnownOnePlaysOn) {
    Client(Data("known"));
    ASSERT_EQ(server->Stop(), 0);
    auto fresh = Client(Data("fresh"), false);
    std::optional<bool> signedIn;
    fresh->SignIn([&](bool ok) { signedIn = ok; });
    EXPECT_FALSE(Await(*fresh, signedIn));
    EXPECT_FALSE(fs::exists(Data("fresh") / "account.json"));

    auto known = Client(Data("known"));
    EXPECT_TRUE(known->IsSignedIn());
    EXPECT_EQ(Open(*known, "slot").first, GamesStatus::TimeoutError);
}

TEST_F(HttpGamesTest, ASignInRefusedForATestAsksTheServerNothing) {
    HttpGames::Options options;
    options.url = *GamesServerUrl::Parse(server->Url());
    options.dataDir = Data("player");
    options.acceptSignIn = false;
    HttpGames games(std::move(options));
    games.Initialize(GamesConfig{.savedGames = true});
    games.Activate();
    std::optional<bool> signedIn;
    games.SignIn([&](bool ok) { signedIn = ok; });
    EXPECT_FALSE(Await(games, signedIn));
    EXPECT_FALSE(fs::exists(Data("player") / "account.json")) << "no player was made";
}

TEST_F(HttpGamesTest, TheRefusalsOfTheGameThreadComeOnALaterPump) {
    auto games = Client(Data("player"), false);  // not signed in
    int answered = 0;
    games->ReportScore(1, std::string(CatalogBoards()[0].id), [&](bool ok) { answered += ok ? 100 : 1; });
    games->LoadTopScores(std::string(CatalogBoards()[0].id), 10, [&](bool ok, auto) { answered += ok ? 100 : 1; });
    games->OpenSavedGame("slot", DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
                         [&](GamesStatus status, SavedGameHandle) {
                             answered += status == GamesStatus::AuthenticationError ? 1 : 100;
                         });
    EXPECT_EQ(answered, 0) << "never inside the call";
    EXPECT_TRUE(games->Busy());
    games->Pump();
    EXPECT_EQ(answered, 3);
    EXPECT_FALSE(games->Busy());
}

class RateLimitedTest : public HttpGamesTest {
protected:
    std::vector<std::string> ServerArgs() const override { return {"--player-rate", "4", "--player-burst", "4"}; }
};

TEST_F(RateLimitedTest, OverTheRequestRateTheOutboxWaitsAsToldAndSendsTheRest) {
    const fs::path data = Data("player");
    auto games = Client(data);
    const auto boards = CatalogBoards();
    for (std::size_t i = 0; i < boards.size(); ++i)
        EXPECT_TRUE(Taken(*games, [&](auto done) { games->ReportScore(10 + static_cast<int>(i), std::string(boards[i].id), done); }));
    EXPECT_TRUE(PumpUntil(*games, [&] { return games->WaitingReports() == 0; }));
    bool waited = false;
    for (const Log::Entry& entry : log.Entries()) waited |= entry.text.find("HTTP 429") != std::string::npos;
    EXPECT_TRUE(waited) << "six reports and a sign-in are over a burst of four";
    const Json profile = Profile(data);
    for (std::size_t i = 0; i < boards.size(); ++i)
        EXPECT_EQ(profile["leaderboards"][std::string(boards[i].id)].value("best", -1), 10 + static_cast<int>(i));
}

/// A server that speaks HTTPS with a certificate of its own making.
class TlsTest : public HttpGamesTest {
protected:
    void SetUp() override {
        cert = (folder.Path() / "cert.pem").string();
        key = (folder.Path() / "key.pem").string();
        ChildProcess openssl;
        ASSERT_TRUE(openssl.Start({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                                   "-out", cert},
                                  {"", (folder.Path() / "openssl.txt").string(), (folder.Path() / "openssl.txt").string()}));
        ASSERT_EQ(openssl.Wait(60s), 0);
        HttpGamesTest::SetUp();
    }
    std::vector<std::string> ServerArgs() const override { return {"--tls-cert", cert, "--tls-key", key}; }
    std::string SecureUrl() const { return "https://127.0.0.1:" + std::to_string(server->Port()); }

    std::string cert, key;
};

TEST_F(TlsTest, AServerThatCannotProveWhoItIsGetsNoPlayerAndOneTrustedDoes) {
    auto games = Client(Data("player"), false, SecureUrl());
    std::optional<bool> signedIn;
    games->SignIn([&](bool ok) { signedIn = ok; });
    EXPECT_FALSE(Await(*games, signedIn)) << "a certificate no authority signed";
    EXPECT_FALSE(fs::exists(Data("player") / "account.json"));
    games.reset();

    // The system's authorities, as OpenSSL reads them, now hold the server's certificate.
    ASSERT_EQ(setenv("SSL_CERT_FILE", cert.c_str(), 1), 0);
    auto trusted = Client(Data("player"), true, SecureUrl());
    unsetenv("SSL_CERT_FILE");
    EXPECT_TRUE(trusted->IsSignedIn());
    EXPECT_TRUE(std::regex_match(Name(*trusted), std::regex("Pilot-[0-9]{4}")));
}

TEST(GamesServerUrl, ReadsTheFormsAServerIsNamedBy) {
    struct Case {
        const char* url;
        bool ok;
        bool tls;
        const char* host;
        int port;
        const char* basePath;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", true, false, "127.0.0.1", 8080, ""},
        {"https://games.example.com", true, true, "games.example.com", 443, ""},
        {"http://games.example.com/", true, false, "games.example.com", 80, ""},
        {"https://games.example.com:8443/skyrocket/", true, true, "games.example.com", 8443, "/skyrocket"},
        {"http://[::1]:9000", true, false, "::1", 9000, ""},
        {"ftp://games.example.com", false, false, "", 0, ""},
        {"games.example.com:80", false, false, "", 0, ""},
        {"http://:80", false, false, "", 0, ""},
        {"http://host:0", false, false, "", 0, ""},
        {"http://host:65536", false, false, "", 0, ""},
        {"http://host:8x", false, false, "", 0, ""},
        {"http://user:pass@host", false, false, "", 0, ""},
        {"http://host/a b", false, false, "", 0, ""},
        {"http://host/path?query", false, false, "", 0, ""},
        {"http://[::1", false, false, "", 0, ""},
        {"http://ho_st", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto url = GamesServerUrl::Parse(c.url, &error);
        ASSERT_EQ(url.has_value(), c.ok) << c.url << ": " << error;
        if (!url) {
            EXPECT_FALSE(error.empty()) << c.url;
            continue;
        }
        EXPECT_EQ(url->tls, c.tls) << c.url;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->port, c.port) << c.url;
        EXPECT_EQ(url->basePath, c.basePath) << c.url;
    }
}

TEST(GamesWire, BytesAndIdentifiersTravelUnchanged) {
    for (const std::string& text : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                   std::string("\0\xFF\x10 binary", 10)}) {
        const std::string encoded = GamesWire::EncodeBase64(Bytes(text));
        EXPECT_EQ(encoded.size() % 4, 0u);
        EXPECT_EQ(GamesWire::DecodeBase64(encoded), Bytes(text)) << encoded;
    }
    EXPECT_EQ(GamesWire::EncodeBase64(Bytes("abcd")), "YWJjZA==");
    for (const char* bad : {"YWJjZA=", "YWJj ZA==", "YW=jZA==", "YWJjZB==", "Y===", "****"})
        EXPECT_FALSE(GamesWire::DecodeBase64(bad)) << bad;
    EXPECT_EQ(GamesWire::PathPart("CgkI0000000000000A"), "CgkI0000000000000A");
    EXPECT_EQ(GamesWire::PathPart("../players/me?x=1"), "..%2Fplayers%2Fme%3Fx%3D1");
    EXPECT_EQ(GamesWire::PathPart(".."), "%2E%2E");
}

}  // namespace

// The game against one real games server, end to end: fresh data folders flying headless as
// players of one board, a third folder linked to the first player, and the account commands.
#include "support/games_server.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>

#include "platform/base/json.h"
#include "platform/games/games_account.h"
#include "server/support/api_client.h"
#include "services/gpgs_ids.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

// Each test starts a real games server in a temporary folder, runs the game binary against it as
// separate processes, and judges them by exit code, output and what the server's HTTP API answers.
// A data folder stands for a device: it has to play against the server, or be linked, before it
// has a player to dump or to make a link code for. State passes between runs only through those
// folders and the server, so the order of the runs is part of each test. Later tests cover refused
// commands, stars carried to a second device, and replays watched from a board.
const std::string kFirstWin = std::string(SKY_CONTENT_DIR) + "/../tests/scripts/first_win.play";

// Drops the newlines at the end, then takes what follows the last one left: "a\nb\n" gives "b".
// Text with no inner newline comes back whole, and empty text stays empty. The link code is read
// this way, so it must be the last thing the command prints.
std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    return trimmed.substr(trimmed.rfind('\n') == std::string::npos ? 0 : trimmed.rfind('\n') + 1);
}

// Counts newline characters, not pieces of text: "x\n" is 1 but "x" is 0. A check for one line
// therefore also requires the message to have its newline.
int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Every test of this fixture runs once for each store the suite is instantiated with, on a new
// server and a new folder each time.
class GamesServerEndToEnd : public ::testing::TestWithParam<ServerStore> {
protected:
    void SetUp() override {
        server = std::make_unique<GamesServer>(GetParam(), folder.Path());
        // A fatal failure here makes the framework skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server->Start()) << server->Problem();
    }

    std::string Data(const std::string& name) const { return (folder.Path() / name).string(); }
    // The counter gives each run its own scratch path, run0, run1 and so on, so the output of one
    // run is not mixed with that of another.
    RunResult Run(std::vector<std::string> args) {
        return RunSkyrocket(std::move(args), folder.Path() / ("run" + std::to_string(runs_++)));
    }
    /// The name the player of a data folder has on the server.
    std::string NameOf(const std::string& data) {
        // The id and secret come from the folder's own account and open a session on the server,
        // so the name returned is the server's answer, not a local copy.
        GamesAccountRead read = ReadGamesAccount(data, false);
        EXPECT_TRUE(read.account) << read.problem;
        // A fatal assert cannot be used in a function that returns a value. The expectation above
        // records the failure, and this return keeps the missing account from being dereferenced.
        if (!read.account) return {};
        ApiClient api(server->Port());
        return api.Get("/v1/players/me", api.OpenSession(read.account->playerId, read.account->secret))
            .body.value("name", "");
    }

    // Declared before the server, so it is destroyed after it: the server's files still have their
    // folder while the server goes down.
    TempFolder folder;
    std::unique_ptr<GamesServer> server;
    int runs_ = 0;
};

TEST_P(GamesServerEndToEnd, TwoFreshFoldersShareABoardAndAThirdLinkedToTheFirstGetsItsSavedGame) {
    const std::string url = server->Url();
    // The players run one after the other, not side by side. Their scores tie, so the ranks
    // checked below depend on "first" having finished before "second" starts.
    for (const char* player : {"first", "second"}) {
        RunResult won = Run({"--headless", "--seed", "1", "--data-dir", Data(player), "--games-url", url, "--script", kFirstWin});
        ASSERT_EQ(won.exitCode, 0) << player << ": " << won.err;
    }
    const std::string first = NameOf(Data("first")), second = NameOf(Data("second"));
    EXPECT_TRUE(std::regex_match(first, std::regex("Pilot-[0-9]{4}"))) << first;

    // Both won level 1 at EASY on the first try: the same progress score, the first to get there first.
    ApiClient api(server->Port());
    const ApiResponse top =
        api.Get(std::string("/v1/leaderboards/") + GPGSIds::leaderboard_tarvel_champion__easy + "/top");
    ASSERT_EQ(top.status, 200) << top.text;
    const Json& entries = top.body["entries"];
    // Fatal, because the lines below index entries 0 and 1.
    ASSERT_EQ(entries.size(), 2u) << top.text;
    EXPECT_EQ(entries[0]["rank"], 1);
    EXPECT_EQ(entries[0]["name"], first);
    EXPECT_EQ(entries[1]["rank"], 2);
    EXPECT_EQ(entries[1]["name"], second);
    EXPECT_GT(entries[0]["score"].get<int>(), 0);
    EXPECT_EQ(entries[0]["score"], entries[1]["score"]);

    RunResult code = Run({"account", "link-code", "--games-url", url, "--data-dir", Data("first")});
    ASSERT_EQ(code.exitCode, 0) << code.err;
    const std::string typed = LastLine(code.out);
    // Two groups of five joined by a dash, from digits and capitals without I, L, O and U. The
    // match covers the whole string, so it also shows that the last line holds the code and
    // nothing else.
    EXPECT_TRUE(std::regex_match(typed, std::regex("[0-9A-HJKMNP-TV-Z]{5}-[0-9A-HJKMNP-TV-Z]{5}"))) << code.out;
    // This folder has not been played in. The link alone gives it a player, and the message has to
    // carry the first player's name.
    RunResult linked = Run({"account", "link", typed, "--games-url", url, "--data-dir", Data("third")});
    ASSERT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_NE(linked.out.find("now plays as " + first), std::string::npos) << linked.out;

    RunResult mine = Run({"games", "dump", "--games-url", url, "--data-dir", Data("first")});
    RunResult theirs = Run({"games", "dump", "--games-url", url, "--data-dir", Data("third")});
    ASSERT_EQ(mine.exitCode, 0) << mine.err;
    ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
    const std::optional<Json> dumped = ParseJson(theirs.out);
    ASSERT_TRUE(dumped) << theirs.out;
    EXPECT_EQ((*dumped)["savedGames"]["dizodaruzide"]["data"],
              R"({"levelsUnlocked":2,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":0})");
    // Both folders now sign in as one player, so the saved games must be equal in full, not just
    // in the counts checked above.
    EXPECT_EQ((*dumped)["savedGames"], (*ParseJson(mine.out))["savedGames"]);
    const std::string board = GPGSIds::leaderboard_tarvel_champion__easy;
    // The next-level command sent it, and the win too when the sign-in had come by then.
    const int sent = (*ParseJson(mine.out))["leaderboards"][board]["submissions"].get<int>();
    EXPECT_TRUE(sent == 1 || sent == 2) << sent;
    EXPECT_EQ((*dumped)["leaderboards"][board]["submissions"], 0) << "the count is each folder's own";

    // The linked folder's next sign-in loads the saved game: level 2 is open there.
    const fs::path script = folder.Path() / "linked.play";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the game opens it; a named stream still open here could leave the script cut
    // short.
    std::ofstream(script) << "frames 3\nwait games\nexpect log SaveGameLoaded, success=Success\n"
                             "click OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level2\nexpect game STARTGAME\n";
    // No level was won in this folder, so Level2 can start only if the saved game opened it. The
    // script waits for the sign-in and checks the load in the log before it clicks.
    RunResult played = Run({"--headless", "--data-dir", Data("third"), "--games-url", url, "--script", script.string()});
    EXPECT_EQ(played.exitCode, 0) << played.err;

    // The code was spent by the third folder. A new folder is used here so that the refusal is
    // about the code and not about a folder that already has a player.
    RunResult again = Run({"account", "link", typed, "--games-url", url, "--data-dir", Data("fourth")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(Lines(again.err), 1) << again.err;
    EXPECT_NE(again.err.find("used"), std::string::npos) << again.err;
}

// Runs the test twice, once with the server on SQLite and once on Postgres, with StoreName
// labelling the two.
INSTANTIATE_TEST_SUITE_P(Stores, GamesServerEndToEnd, ::testing::Values(ServerStore::Sqlite, ServerStore::Postgres),
                         StoreName);

// A table of commands that must fail, all run against one server and one data folder that has no
// player. The last check needs the server down, so it stands after the loop.
TEST(GamesServerCommands, ACommandThatCannotDoItsJobSaysWhyInOneLine) {
    TempFolder folder;
    GamesServer server(ServerStore::Sqlite, folder.Path());
    ASSERT_TRUE(server.Start()) << server.Problem();
    const std::string url = server.Url();
    const std::string empty = (folder.Path() / "empty").string();
    // Exit code 1 stands for a well-formed command that could not do its job, 2 for a command line
    // that is itself wrong. The text in says need only occur somewhere in the error output.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    // The two bad codes fail at different points. NOT-A-CODE! does not have the form of a code,
    // while ABCDE-FGHJK has it, two groups of five from the permitted letters, and is refused
    // because it was not issued.
    const std::vector<Case> cases = {
        {"a code for a folder without a player", {"account", "link-code", "--games-url", url, "--data-dir", empty}, 1,
         "no games-server player"},
        {"a dump of a folder without a player", {"games", "dump", "--games-url", url, "--data-dir", empty}, 1,
         "no games-server player"},
        {"a code of the wrong form", {"account", "link", "NOT-A-CODE!", "--games-url", url, "--data-dir", empty}, 1,
         "is not a link code"},
        {"a code nobody asked for", {"account", "link", "ABCDE-FGHJK", "--games-url", url, "--data-dir", empty}, 1,
         "unknown, used or expired"},
        {"no server named", {"account", "link-code", "--data-dir", empty}, 2, "--games-url"},
        {"a URL that is none", {"account", "link-code", "--games-url", "ftp://x", "--data-dir", empty}, 2,
         "http:// or https://"},
        {"the embedded service's folder with a server",
         {"games", "dump", "--games-url", url, "--games-dir", empty, "--data-dir", empty}, 2, "--games-dir"},
    };
    int run = 0;
    for (const Case& c : cases) {
        RunResult result = RunSkyrocket(c.args, folder.Path() / ("run" + std::to_string(run++)));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << "\n" << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.what << "\n" << result.err;
        // Only failures with exit code 1 are held to a single line; a wrong command line may print
        // more.
        if (c.exitCode == 1) {
            EXPECT_EQ(Lines(result.err), 1) << c.what << "\n" << result.err;
        }
        // Checked after each case, since a refused command must not leave an account behind. It
        // also keeps the cases independent: the next one still finds a folder without a player.
        EXPECT_FALSE(fs::exists(fs::path(empty) / "account.json")) << c.what;
    }

    // The stop must succeed before the next run, which then uses a well-formed code on a URL where
    // the server no longer listens. That makes the connection the thing that fails, and not the
    // code.
    ASSERT_EQ(server.Stop(), 0);
    RunResult down = RunSkyrocket({"account", "link", "ABCDE-FGHJK", "--games-url", url, "--data-dir", empty},
                                  folder.Path() / "down");
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_EQ(Lines(down.err), 1) << down.err;
    EXPECT_NE(down.err.find("cannot reach " + url), std::string::npos) << down.err;
}

/// The stars of every level follow the player to a linked device: three levels won on one, the
/// other shows them, through the game's own saved game on the server.
TEST(LinkedDevices, TheStarsWonOnOneDeviceAreShownOnTheOther) {
    TempFolder folder;
    GamesServer server(ServerStore::Sqlite, folder.Path());
    ASSERT_TRUE(server.Start()) << server.Problem();
    const std::string url = server.Url();
    int runs = 0;
    // Captures the counter by reference, so each call moves on to a new scratch path.
    auto run = [&](std::vector<std::string> args) {
        return RunSkyrocket(std::move(args), folder.Path() / ("run" + std::to_string(runs++)));
    };
    auto data = [&](const char* name) { return (folder.Path() / name).string(); };

    // Level 1 at the first try (3 stars), level 2 at the third (2 stars), level 3 at the first.
    const fs::path wins = folder.Path() / "three_wins.play";
    // The repeat block crashes and retries twice on level 2, taking its attempts from 1 to 2 to 3,
    // and the flight after it wins; the label line checks that 3. After each win the script waits
    // for the games service before it goes on, so the result of the last level is handled too
    // before the run ends.
    std::ofstream(wins) << "frames 3\nwait games\nclick OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level1\n"
                           "frames 2\nfly\nexpect game WON\nwait games\n"
                           "click OnNextLevelClicked\nframes 2\n"
                           "repeat 2\ncrash\nwithin 2 expect panel RetryPanel\nclick OnRetryButtonClicked\n"
                           "within 1 expect rocket FLYING\nend\n"
                           "fly\nexpect game WON\nexpect label attemptsLabel Attempts : 3\nwait games\n"
                           "click OnNextLevelClicked\nframes 2\nfly\nexpect game WON\nwait games\n";
    RunResult played = run({"--headless", "--seed", "3", "--data-dir", data("phone"), "--games-url", url, "--script",
                            wins.string()});
    ASSERT_EQ(played.exitCode, 0) << played.err;

    RunResult code = run({"account", "link-code", "--games-url", url, "--data-dir", data("phone")});
    ASSERT_EQ(code.exitCode, 0) << code.err;
    // The laptop is linked before its first run, so whatever its record holds later came through
    // the server and not from play of its own.
    RunResult linked = run({"account", "link", LastLine(code.out), "--games-url", url, "--data-dir", data("laptop")});
    ASSERT_EQ(linked.exitCode, 0) << linked.err;

    // The laptop signs in, takes the three results, and its level grid shows them.
    const fs::path look = folder.Path() / "look.play";
    // The log line is expected before the grid is opened, so the three results have to be taken
    // over first.
    std::ofstream(look) << "frames 3\nwait games\nexpect log Progress: 3 levels taken from the saved game\n"
                           "click OnPlayLevelsClick\nclick OnHelpOKClick\nexpect panel LevelsPanel\n";
    RunResult shown = run({"--headless", "--data-dir", data("laptop"), "--games-url", url, "--script", look.string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // Reads the laptop's own settings after its game has exited, which shows that the results were
    // stored there and not merely displayed.
    RunResult stored = run({"settings", "get", "tq2_stage1", "--data-dir", data("laptop")});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    const std::optional<Json> stage = ParseJson(stored.out);
    ASSERT_TRUE(stage) << stored.out;
    // Indexed by level - 1. Level 2 is the telling one: its 2 stars and 3 attempts differ from its
    // neighbours, so a record filled with one fixed result, or with levels swapped, would fail.
    const int stars[] = {3, 2, 3}, attempts[] = {1, 3, 1};
    for (int level = 1; level <= 3; ++level) {
        const Json& record = (*stage)["levels"][std::to_string(level)];
        EXPECT_EQ(record["starsCollected"], stars[level - 1]) << "level " << level;
        EXPECT_EQ(record["attempts"], attempts[level - 1]) << "level " << level;
        EXPECT_EQ(record["isLocked"], false) << "level " << level;
    }
    EXPECT_EQ((*stage)["levels"]["4"]["isLocked"], false) << "the counts' record opens the next";
    // The upper bound: three wins open level 4 and no further.
    EXPECT_EQ((*stage)["levels"]["5"]["isLocked"], true);
}

/// A marathon flown headless by the pilot against a server, its height ranked with its replay;
/// then its replay watched from the board, and every way a board's replay cannot be watched.
class BoardReplays : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<GamesServer>(ServerStore::Sqlite, folder.Path());
        ASSERT_TRUE(server->Start()) << server->Problem();
    }
    // Takes the arguments by value and moves them on; each call gets the next numbered scratch
    // path.
    RunResult Run(std::vector<std::string> args) {
        return RunSkyrocket(std::move(args), folder.Path() / ("run" + std::to_string(runs_++)));
    }
    /// Flies the marathon script to its crash and waits for the server's answers; the log's text.
    std::string FlyMarathon() {
        // The marathon script's progress, its 15 open levels; its heights are not this test's:
        // the waits for the server run frames of their own length.
        std::ifstream in(kMarathonFlown);
        std::stringstream script;
        // A search from the end limited to position 0 matches only at the start of the line, so
        // this keeps lines that begin with "seed " or "setting " and drops the rest. The flight
        // then has the seed and progress of that script, but the steps written below.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("seed ", 0) == 0 || line.rfind("setting ", 0) == 0) script << line << "\n";
        // Headless frames outrun the sign-in, asked for a few frames in: only a signed-in player reports.
        script << "frames 3\nwait games\nclick OnPlayMarathonClick\nclick OnStage1MarathonClicked\nframes 2\n"
                  "expect rocket FLYING\nframes 60\ncrash\nexpect game MARATHON_OVER\nwait games\n";
        // The file names and the pilot folder are fixed, so a second call in one test would fly on
        // in the same folder.
        const fs::path file = folder.Path() / "marathon.play", logFile = folder.Path() / "marathon.log";
        std::ofstream(file) << script.str();
        RunResult flown = Run({"--headless", "--data-dir", (folder.Path() / "pilot").string(), "--games-url",
                               server->Url(), "--script", file.string(), "--log", logFile.string()});
        // Not fatal, as the function returns a value: the caller still gets the log and can print
        // it.
        EXPECT_EQ(flown.exitCode, 0) << flown.err;
        // Read only after the run has returned, so the log is complete.
        std::ifstream log(logFile);
        return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    }

    const std::string kMarathonFlown = std::string(SKY_CONTENT_DIR) + "/../tests/scripts/marathon_flown.play";
    TempFolder folder;
    // Declared after the folder, and therefore destroyed before it.
    std::unique_ptr<GamesServer> server;
    int runs_ = 0;
};

// The flight's own log line is the yardstick. Its height must be the score on the board, and its
// whole text must be what the replay command prints, so the flight, the server and the replay have
// to agree.
TEST_F(BoardReplays, AMarathonIsRankedAndVerifiedWithItsReplayAndTheLeadersFlightIsWatchedToTheSameEnd) {
    const std::string log = FlyMarathon();
    const std::string prefix = "[info] Flight recorded: ";
    const std::size_t at = log.find(prefix);
    ASSERT_NE(at, std::string::npos) << log;
    // Takes the text between the prefix and the end of its line. The prefix has 24 characters, so
    // with the match at 100 and the newline at 140 it takes 16 characters from 124.
    const std::string recorded = log.substr(at + prefix.size(), log.find('\n', at) - at - prefix.size());
    std::smatch height;
    // Captures the digits of the height. The match keeps iterators into recorded, so that string
    // has to stay alive and unchanged until height is last used.
    ASSERT_TRUE(std::regex_search(recorded, height, std::regex("^crashed ([0-9]+) m "))) << recorded;

    const std::string board = GPGSIds::leaderboard_marathon__easy;
    ApiClient api(server->Port());
    const ApiResponse top = api.Get("/v1/leaderboards/" + board + "/top");
    ASSERT_EQ(top.status, 200) << top.text;
    // One flight was made on this new server, so the board must hold one entry, and rank 1 is the
    // pilot's.
    ASSERT_EQ(top.body["entries"].size(), 1u) << top.text;
    EXPECT_EQ(top.body["entries"][0]["score"], std::stoi(height[1].str()));
    EXPECT_EQ(top.body["entries"][0]["hasReplay"], true) << top.text;
    EXPECT_EQ(top.body["entries"][0]["verified"], true) << "the server flew the replay to its height: " << top.text;

    // Names only the server, the board and the rank. No data folder is given, so nothing in the
    // command points to the pilot's files.
    RunResult watched =
        Run({"replay", "--games-url", server->Url(), "--board", board, "--rank", "1", "--headless"});
    EXPECT_EQ(watched.exitCode, 0) << watched.err;
    // The same end, to the letter: outcome and height as logged during the flight, plus the
    // newline.
    EXPECT_EQ(watched.out, recorded + "\n");
    EXPECT_EQ(watched.err, "");
}

TEST_F(BoardReplays, AReplayThatCannotBeWatchedIsToldInOneLine) {
    // Puts one entry with a replay on the marathon board. The cases rely on that: rank 2 is empty,
    // and rank 1 has a replay to spoil.
    FlyMarathon();
    const std::string url = server->Url(), marathon = GPGSIds::leaderboard_marathon__easy;
    // A progress score ranks without a replay.
    ApiClient api(server->Port());
    // A second player, made through the API, who posts a bare score of 100 to the other board.
    // That gives an entry without a replay.
    const TestPlayer player = api.NewPlayer("Champion");
    const std::string champion = GPGSIds::leaderboard_tarvel_champion__easy;
    ASSERT_EQ(api.Send("POST", "/v1/leaderboards/" + champion + "/scores", Json{{"score", 100}}, player.token)
                  .status,
              200);
    // An empty before means there is nothing to prepare. The text in says is a std::string because
    // one case builds it from the board's id at run time.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void()> before;
        std::string says;
    };
    // The case that damages the stored replay stands last, so no other case meets the changed row.
    const std::vector<Case> cases = {
        {"no such board",
         {"--games-url", url, "--board", "CgkI_no_such_board", "--rank", "1"},
         {},
         "no board"},
        {"no entry at the rank",
         {"--games-url", url, "--board", marathon, "--rank", "2"},
         {},
         "no entry at rank 2"},
        {"no replay with the entry",
         {"--games-url", url, "--board", champion, "--rank", "1"},
         {},
         "no replay"},
        {"a server out of reach",
         {"--games-url", "http://127.0.0.1:1", "--board", marathon, "--rank", "1"},
         {},
         "cannot read the top"},
        {"a replay that does not read",
         {"--games-url", url, "--board", marathon, "--rank", "1"},
         [&] {
             // Only a store that went wrong would hand out such bytes: the server checks what it keeps.
             sqlite3* db = nullptr;
             // Db() starts with "sqlite:", which is cut off to leave the path SQLite opens. A
             // failed assert leaves only this lambda; the loop still runs the command.
             ASSERT_EQ(sqlite3_open(server->Db().substr(std::string("sqlite:").size()).c_str(), &db),
                       SQLITE_OK);
             // The server is still running on the same database. If it holds a lock, the update
             // waits up to 5 seconds instead of failing at once as busy.
             sqlite3_busy_timeout(db, 5000);
             // There is no WHERE, so every stored replay becomes these three bytes; the marathon's
             // is the one the command then fetches.
             EXPECT_EQ(sqlite3_exec(db, "UPDATE replays SET replay = X'534B59'", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         },
         "rank 1 of " + marathon + ": "},
    };
    for (const Case& c : cases) {
        // An empty std::function tests false, and calling one would throw.
        if (c.before) c.before();
        std::vector<std::string> args{"replay"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("--headless");
        RunResult result = Run(args);
        EXPECT_EQ(result.exitCode, 1) << c.what << "\n" << result.err;
        EXPECT_EQ(Lines(result.err), 1) << c.what << "\n" << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.what << "\n" << result.err;
        // Nothing may reach standard output, where a watched replay prints its result.
        EXPECT_EQ(result.out, "") << c.what;
    }
}

}  // namespace

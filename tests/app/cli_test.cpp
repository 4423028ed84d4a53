/*
 * Runs the game's binary with many command lines and checks its exit code, its two output streams
 * and the files it leaves. Each test gets a temporary folder of its own, under which the data
 * folder, scripts and logs are placed. In these tests 0 means done, 1 a store command that could
 * not do its job, 2 a command line or script that was refused, and 3 a script that failed while it
 * played. The larger tests loop over tables of cases, and the store tests first build their
 * databases from within the test itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>

#include "platform/games/local_games.h"
#include "platform/store/folder_lock.h"
#include "platform/store/settings.h"
#include "support/database_file.h"
#include "support/run_binary.h"

namespace {

// data() only names a folder and does not create it, so a test decides whether a command meets
// existing stores or none. The path given to each run lies beside the data folder, not in it.
struct CliTest : ::testing::Test {
    TempFolder dir;
    std::string data() const { return (dir.Path() / "data").string(); }
    RunResult Run(std::vector<std::string> args) { return RunSkyrocket(args, dir.Path() / "out"); }
    std::string WriteScript(const std::string& text) {
        auto file = dir.Path() / "test.play";
        // The stream is a temporary and closes at the end of the statement, so the text is written
        // out before the path is returned.
        std::ofstream(file) << text;
        return file.string();
    }
};

TEST_F(CliTest, AHeadlessRunStoresBothSwitchesAndLogsOnlyLevelledLines) {
    std::string logFile = (dir.Path() / "run.log").string();
    RunResult run = Run({"--headless", "--frames", "5", "--data-dir", data(), "--log", logFile});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A longer second run, so that the sign-in and the cloud load have logged too.
    run = Run({"--headless", "--frames", "60", "--data-dir", data(), "--log", logFile});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Nothing in this test sets the switches, so the two 1s must be defaults that the game itself
    // wrote back. A separate command reads them, which shows that they outlived the runs.
    RunResult list = Run({"settings", "list", "--data-dir", data()});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("tq_audio\tint\t1\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("tq_music\tint\t1\n"), std::string::npos) << list.out;
    std::ifstream in(logFile);
    std::string line;
    // regex_match has to cover the whole line, so a line without one of the three levels in front
    // fails the test. The message after the level may be empty.
    std::regex form(R"(\[(info|warning|error)\] .*)");
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_TRUE(std::regex_match(line, form)) << line;
    }
    // An empty or missing log would pass the loop without a single check; this makes that a
    // failure.
    EXPECT_GT(lines, 0);
}

TEST_F(CliTest, AHeadlessRunPrintsItsErrorLinesOnStderrAndNoOthers) {
    std::string logFile = (dir.Path() / "run.log").string();
    // Stores a text in place of a stage record, then plays 60 frames so that the game comes to
    // report it. The run is still expected to exit 0.
    std::string script = WriteScript("setting text tq2_stage1 not a record\nframes 60\n");
    RunResult run = Run({"--headless", "--data-dir", data(), "--log", logFile, "--script", script});
    EXPECT_EQ(run.exitCode, 0);
    std::istringstream err(run.err);
    std::string line;
    int errors = 0;
    while (std::getline(err, line)) {
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(line.rfind("[error] ", 0), 0u) << line;
        // The comparison adds 1 for a line that names the bad key and 0 for others.
        errors += line.find("tq2_stage1") != std::string::npos;
    }
    EXPECT_GT(errors, 0) << run.err;
    std::ifstream log(logFile);
    std::stringstream logged;
    logged << log.rdbuf();
    EXPECT_NE(logged.str().find("[info] "), std::string::npos);  // the others go to the log only
}

TEST_F(CliTest, SettingsGetSetAndTheirExitCodes) {
    // This has to come before the first set: it expects 1 because nothing is stored under the key
    // yet.
    EXPECT_EQ(Run({"settings", "get", "tq_music", "--data-dir", data()}).exitCode, 1);
    EXPECT_EQ(Run({"settings", "set", "tq_music", "0", "--int", "--data-dir", data()}).exitCode, 0);
    EXPECT_EQ(Run({"settings", "set", "tq_difficulty", "NORMAL", "--data-dir", data()}).exitCode, 0);
    RunResult get = Run({"settings", "get", "tq_music", "--data-dir", data()});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.out, "0\n");
    EXPECT_EQ(Run({"settings", "get", "tq_difficulty", "--data-dir", data()}).out, "NORMAL\n");
    // A value that is not a number under --int is a bad command line and gives 2, unlike the
    // missing key above, which gives 1.
    EXPECT_EQ(Run({"settings", "set", "tq_music", "loud", "--int", "--data-dir", data()}).exitCode, 2);
}

TEST_F(CliTest, ABadCommandLineExitsTwoSayingWhatIsAllowed) {
    // The seed cases stand just outside both ends of an unsigned 64-bit number: -1, and 2 to the
    // power of 64. The largest seed that fits is tried at the end of the test and must be
    // accepted.
    const struct Case {
        std::vector<std::string> args;
        const char* says;  // a line of what is printed on stderr, or "" for any
    } cases[] = {
        {{"--frames", "many"}, "--frames: many is not a whole number of frames, 0 or more"},
        {{"--frames", "-1"}, "--frames: -1 is not a whole number of frames, 0 or more"},
        {{"--seed", "-1"}, "--seed: -1 is not a whole number from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"},
         "--seed: 18446744073709551616 is not a whole number from 0 to 18446744073709551615"},
        {{"settings"}, "skyrocket settings needs a subcommand: list, get or set"},
        {{"settings", "lst"}, "skyrocket settings: \"lst\" is not a subcommand; use list, get or set"},
        {{"settings", "lst", "--data-dir", "d"},
         "skyrocket settings: \"lst\" is not a subcommand; use list, get or set"},
        {{"games", "dmp"}, "skyrocket games: \"dmp\" is not a subcommand; use dump"},
        {{"levels"}, "skyrocket levels needs a subcommand: verify"},
        {{"--no-such-option"}, ""},
        {{"--signin", "maybe"}, ""},
        {{"settings", "get"}, ""},
    };
    for (const Case& c : cases) {
        // Names the case by its first one or two words; args[0] needs no check as each case has at
        // least one argument.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        RunResult run = Run(c.args);
        EXPECT_EQ(run.exitCode, 2);
        if (*c.says) {
            // The added line break means the message must run to the end of its line, though other
            // lines may stand around it.
            EXPECT_NE(run.err.find(std::string(c.says) + "\n"), std::string::npos) << run.err;
        }
        // A refusal stays under 300 bytes, so a long help text printed along with it would fail
        // here.
        EXPECT_LT(run.err.size(), 300u) << run.err;
    }
    EXPECT_EQ(Run({"--help"}).exitCode, 0);
    EXPECT_EQ(Run({"settings", "--help"}).exitCode, 0);
    RunResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("skyrocket"), std::string::npos);
    RunResult largestSeed =
        Run({"--headless", "--frames", "1", "--seed", "18446744073709551615", "--data-dir", data()});
    EXPECT_EQ(largestSeed.exitCode, 0) << largestSeed.err;
}

TEST_F(CliTest, AScriptThatCannotPlayToItsEndNamesItsFileAndLine) {
    const std::string script = (dir.Path() / "test.play").string();
    // A line of a million letters must come back in the message cut to its first 200 and three
    // dots.
    const std::string longWord(1'000'000, 'w');
    // The expected line numbers count blank lines and comments: in the first case "fly away" is
    // the fourth line. The count of lines left after a quit does not take in comments, so three
    // lines after "key back", one of them a comment, are reported as 2. Exit code 2 goes with
    // scripts refused for what they say, 3 with those that fail in play.
    const struct Case {
        const char* name;
        std::string text;
        int exitCode;
        std::string says;  // the whole of stderr, after "FILE:"
    } cases[] = {
        {"LineThatDoesNotParse", "frames 2\n# a comment\n\nfly away\n", 2,
         "4: unexpected \"away\" after fly"},
        {"LongLine", "frames 2\n" + longWord + "\n", 2,
         "2: unknown command \"" + longWord.substr(0, 200) + "...\""},
        {"SetUpBelowPlay", "frames 2\nseed 4\n", 2,
         "2: seed sets up the run before the game starts: put it above line 1, the first that plays"},
        {"FailedExpectation", "frames 2\nexpect panel MainPanel\nexpect setting tq_music 7\n", 3,
         "3: expected setting tq_music \"7\", found \"1\""},
        {"FailedExpectationInARound", "frames 2\nrepeat 2\nframes 1\nend\nrepeat 3\nexpect game WON\nend\n",
         3, "6: round 1 of 3: expected game WON, found MAIN"},
        {"FlyOnTheMainMenu", "frames 2\nfly\n", 3, "2: fly: no flight under way"},
        {"CrashWhilePaused",
         "frames 2\nclick OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level1\nframes 30\nclick "
         "OnPauseClicked\ncrash\n",
         3, "7: crash: the flight is paused"},
        {"FlyAfterLeavingTheFlight",
         "frames 2\nclick OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level1\nframes 30\nclick "
         "OnPauseClicked\n"
         "click OnMainMenuClicked\nexpect rocket FLYING\nfly\n",
         3, "9: fly: no flight under way"},
        {"QuitWithLinesLeft", "frames 2\nkey back\nframes 5\n# done\nexpect game MAIN\n", 3,
         "2: the game quit here with 2 lines of the script left"},
        {"QuitInARound", "frames 2\nrepeat 3\nkey back\nend\n", 3,
         "3: round 1 of 3: the game quit here with rounds of the script left"},
        {"QuitOnTheLastLine", "frames 2\nkey back\n", 0, ""},
        {"ByteOrderMark",
         "\xEF\xBB\xBF"
         "frames 2\nexpect game MAIN\n",
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Binary mode writes the bytes as given, the byte order mark and line ends included.
        // Opening the file also empties it of the previous case's script, while the data folder is
        // shared by all the cases.
        std::ofstream(script, std::ios::binary) << c.text;
        RunResult run = Run({"--headless", "--data-dir", data(), "--script", script});
        EXPECT_EQ(run.exitCode, c.exitCode);
        // The whole of stderr is compared, not searched, so one extra line fails the case. An
        // empty expectation means that nothing at all may be printed.
        EXPECT_EQ(run.err, c.says.empty() ? "" : script + ":" + c.says + "\n");
    }
}

TEST_F(CliTest, AScriptThatIsNotAFileExitsTwo) {
    // A folder and a missing file both exit 2, but each has its own message, compared in full.
    RunResult folder = Run({"--headless", "--data-dir", data(), "--script", dir.Path().string()});
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_EQ(folder.err, "skyrocket: the script " + dir.Path().string() + " is a folder, not a file\n");
    const std::string missing = (dir.Path() / "missing.play").string();
    RunResult none = Run({"--headless", "--data-dir", data(), "--script", missing});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err, "skyrocket: cannot read the script " + missing + "\n");
}

TEST_F(CliTest, GamesDumpPrintsTheLocalAccount) {
    // No game has run on this data folder, and the dump must still succeed. Only the start of its
    // output is checked.
    RunResult dump = Run({"games", "dump", "--data-dir", data()});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(dump.out.rfind("{\"leaderboards\":", 0), 0u) << dump.out;
}

/// The whole file as bytes; empty when it is missing.
std::string FileBytes(const std::filesystem::path& file) {
    // A stream that failed to open yields the end iterator at once, which gives the empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A data folder with settings and a local account, as a few runs of the game leave it.
void MakeStores(const std::filesystem::path& data) {
    // Forty values of 200 characters put 8,000 characters into the file, whose page 2 the tests
    // later damage. They also provide the key1 that one case asks for.
    auto settings = OpenSettings(data);
    for (int i = 0; i < 40; ++i) settings->SetString("key" + std::to_string(i), std::string(200, 'k'));
    auto games = OpenLocalGames(data, true);
    games->Initialize(GamesConfig{.savedGames = true});
    games->Activate();
    // The sign-in is pumped before the score is reported, and the score is pumped in its turn
    // before the function ends.
    games->SignIn(nullptr);
    games->Pump();
    games->ReportScore(5, "board", nullptr);
    games->Pump();
}

TEST_F(CliTest, StoreCommandsThatCannotDoTheirJobExitOneWithOneLineSayingWhy) {
    struct Case {
        const char* name;
        std::function<void(CliTest&)> setUp;
        std::vector<std::string> args;  // "DATA" stands for the data folder, "PLAIN" for a regular file
        const char* says;
        const char* unchanged;  // a file the command must leave as it found it, if any
    };
    // The locks are declared outside the table because the setUp functions fill them by reference
    // and they must still be held while the command runs.
    std::unique_ptr<FolderLock> gameHolds;
    std::unique_ptr<HeldLock> programHolds;
    const Case cases[] = {
        {"set on a regular file", nullptr, {"settings", "set", "tq_music", "0", "--int", "--data-dir", "PLAIN"},
         "cannot use", nullptr},
        {"set under a regular file", nullptr, {"settings", "set", "tq_music", "0", "--data-dir", "PLAIN/data"},
         "cannot use", nullptr},
        {"set while a game runs on the folder",
         [&](CliTest& t) { gameHolds = std::make_unique<FolderLock>(t.data()); },
         {"settings", "set", "tq_music", "0", "--int", "--data-dir", "DATA"}, "another game is running on the data folder",
         "settings.db"},
        {"set while another program holds settings.db",
         [&](CliTest& t) { programHolds = std::make_unique<HeldLock>(t.dir.Path() / "data" / "settings.db"); },
         {"settings", "set", "tq_music", "0", "--int", "--data-dir", "DATA"}, "nothing stored", "settings.db"},
        {"list of a damaged file", [](CliTest& t) { DamagePage(t.dir.Path() / "data" / "settings.db", 2); },
         {"settings", "list", "--data-dir", "DATA"}, "is damaged", "settings.db"},
        {"get from a damaged file", [](CliTest& t) { DamagePage(t.dir.Path() / "data" / "settings.db", 2); },
         {"settings", "get", "key1", "--data-dir", "DATA"}, "is damaged", "settings.db"},
        {"get of a key that is not there", nullptr, {"settings", "get", "tq_nothing", "--data-dir", "DATA"},
         "no value is stored under tq_nothing", "settings.db"},
        {"list of a regular file", nullptr, {"settings", "list", "--data-dir", "PLAIN"}, "is not a folder", nullptr},
        {"dump of a damaged account", [](CliTest& t) { DamagePage(t.dir.Path() / "data" / "games.db", 2); },
         {"games", "dump", "--data-dir", "DATA"}, "is damaged", "games.db"},
        {"dump of a regular file", nullptr, {"games", "dump", "--games-dir", "PLAIN"}, "is not a folder", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from new stores, so neither damage nor a file set aside by an earlier
        // case carries over.
        std::filesystem::remove_all(dir.Path() / "data");
        MakeStores(dir.Path() / "data");
        const std::string plain = (dir.Path() / "plain").string();
        std::ofstream(plain) << "not a folder";
        // Runs after the stores are made, since it damages or locks files that have to exist by
        // then.
        if (c.setUp) c.setUp(*this);
        const std::filesystem::path watched = c.unchanged ? dir.Path() / "data" / c.unchanged : "";
        // Taken after setUp, so for a damaged file the bytes to be kept are the damaged ones.
        const std::string before = c.unchanged ? FileBytes(watched) : "";

        std::vector<std::string> args = c.args;
        for (std::string& arg : args) {
            if (arg == "DATA") arg = data();
            // Drops the five letters of PLAIN and keeps the rest, so "PLAIN/data" becomes a path
            // beneath the regular file, where no folder can be.
            if (arg.rfind("PLAIN", 0) == 0) arg = plain + arg.substr(5);
        }
        RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // One line break in all of stderr means exactly one line of explanation.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        if (c.unchanged) {
            EXPECT_EQ(FileBytes(watched), before) << c.unchanged << " changed";
            // These commands must not move the file aside either; that is expected only of a set
            // on a damaged file, which has its own test.
            EXPECT_FALSE(std::filesystem::exists(watched.string() + ".corrupt"));
        }
        // Both locks are let go before the next case deletes the data folder and builds it again.
        gameHolds.reset();
        programHolds.reset();
    }
}

TEST_F(CliTest, SetOnADamagedFileKeepsItAsideSaysSoAndStoresTheValue) {
    MakeStores(dir.Path() / "data");
    const auto file = dir.Path() / "data" / "settings.db";
    DamagePage(file, 2);
    // Read before the command runs, as the set replaces the file; the copy put aside must match
    // these bytes exactly.
    const std::string damaged = FileBytes(file);
    // The same damage makes list and get exit 1, but a set goes on with a new file and exits 0,
    // with the move told on stderr.
    RunResult set = Run({"settings", "set", "tq_difficulty", "NORMAL", "--data-dir", data()});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_NE(set.err.find("moved it aside to settings.db.corrupt"), std::string::npos) << set.err;
    EXPECT_EQ(FileBytes(file.string() + ".corrupt"), damaged);
    // A second process reads the value back, which shows that it reached the new file and that the
    // file can be opened again.
    RunResult get = Run({"settings", "get", "tq_difficulty", "--data-dir", data()});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, "NORMAL\n");
}

}  // namespace

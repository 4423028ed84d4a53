#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>

#include "platform/folder_lock.h"
#include "platform/local_games.h"
#include "platform/settings.h"
#include "support/database_file.h"
#include "support/run_binary.h"

namespace {

struct CliTest : ::testing::Test {
    TempFolder dir;
    std::string data() const { return (dir.Path() / "data").string(); }
    RunResult Run(std::vector<std::string> args) { return RunSkyrocket(args, dir.Path() / "out"); }
    std::string WriteScript(const std::string& text) {
        auto file = dir.Path() / "test.play";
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
    RunResult list = Run({"settings", "list", "--data-dir", data()});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("tq_audio\tint\t1\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("tq_music\tint\t1\n"), std::string::npos) << list.out;
    std::ifstream in(logFile);
    std::string line;
    std::regex form(R"(\[(info|warning|error)\] .*)");
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_TRUE(std::regex_match(line, form)) << line;
    }
    EXPECT_GT(lines, 0);
}

TEST_F(CliTest, SettingsGetSetAndTheirExitCodes) {
    EXPECT_EQ(Run({"settings", "get", "tq_music", "--data-dir", data()}).exitCode, 1);
    EXPECT_EQ(Run({"settings", "set", "tq_music", "0", "--int", "--data-dir", data()}).exitCode, 0);
    EXPECT_EQ(Run({"settings", "set", "tq_difficulty", "NORMAL", "--data-dir", data()}).exitCode, 0);
    RunResult get = Run({"settings", "get", "tq_music", "--data-dir", data()});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.out, "0\n");
    EXPECT_EQ(Run({"settings", "get", "tq_difficulty", "--data-dir", data()}).out, "NORMAL\n");
    EXPECT_EQ(Run({"settings", "set", "tq_music", "loud", "--int", "--data-dir", data()}).exitCode, 2);
}

TEST_F(CliTest, BadCommandLinesExitTwo) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--frames", "many"}, {"--no-such-option"},
                                          {"--signin", "maybe"}, {"settings"}, {"settings", "get"}})
        EXPECT_EQ(Run(args).exitCode, 2) << args[0];
    EXPECT_EQ(Run({"--help"}).exitCode, 0);
    RunResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("skyrocket"), std::string::npos);
}

TEST_F(CliTest, AScriptLineThatDoesNotParseExitsTwoNamingTheLine) {
    std::string script = WriteScript("frames 2\n# a comment\n\nfly away\n");
    RunResult run = Run({"--headless", "--data-dir", data(), "--script", script});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("script line 4"), std::string::npos) << run.err;
}

TEST_F(CliTest, AFailedExpectationExitsThreeWithWhatWasExpectedAndFound) {
    std::string script = WriteScript("frames 2\nexpect panel MainPanel\nexpect setting tq_music 7\n");
    RunResult run = Run({"--headless", "--data-dir", data(), "--script", script});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("script line 3: expected setting tq_music \"7\", found \"1\""), std::string::npos)
        << run.err;
}

TEST_F(CliTest, GamesDumpPrintsTheLocalAccount) {
    RunResult dump = Run({"games", "dump", "--data-dir", data()});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(dump.out.rfind("{\"leaderboards\":", 0), 0u) << dump.out;
}

/// The whole file as bytes; empty when it is missing.
std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A data folder with settings and a local account, as a few runs of the game leave it.
void MakeStores(const std::filesystem::path& data) {
    auto settings = OpenSettings(data);
    for (int i = 0; i < 40; ++i) settings->SetString("key" + std::to_string(i), std::string(200, 'k'));
    auto games = OpenLocalGames(data, true);
    games->Initialize(GamesConfig{.savedGames = true});
    games->Activate();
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
        std::filesystem::remove_all(dir.Path() / "data");
        MakeStores(dir.Path() / "data");
        const std::string plain = (dir.Path() / "plain").string();
        std::ofstream(plain) << "not a folder";
        if (c.setUp) c.setUp(*this);
        const std::filesystem::path watched = c.unchanged ? dir.Path() / "data" / c.unchanged : "";
        const std::string before = c.unchanged ? FileBytes(watched) : "";

        std::vector<std::string> args = c.args;
        for (std::string& arg : args) {
            if (arg == "DATA") arg = data();
            if (arg.rfind("PLAIN", 0) == 0) arg = plain + arg.substr(5);
        }
        RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        if (c.unchanged) {
            EXPECT_EQ(FileBytes(watched), before) << c.unchanged << " changed";
            EXPECT_FALSE(std::filesystem::exists(watched.string() + ".corrupt"));
        }
        gameHolds.reset();
        programHolds.reset();
    }
}

TEST_F(CliTest, SetOnADamagedFileKeepsItAsideSaysSoAndStoresTheValue) {
    MakeStores(dir.Path() / "data");
    const auto file = dir.Path() / "data" / "settings.db";
    DamagePage(file, 2);
    const std::string damaged = FileBytes(file);
    RunResult set = Run({"settings", "set", "tq_difficulty", "NORMAL", "--data-dir", data()});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_NE(set.err.find("moved it aside to settings.db.corrupt"), std::string::npos) << set.err;
    EXPECT_EQ(FileBytes(file.string() + ".corrupt"), damaged);
    RunResult get = Run({"settings", "get", "tq_difficulty", "--data-dir", data()});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, "NORMAL\n");
}

}  // namespace

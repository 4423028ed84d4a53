// The lines that set up a script's run: stored values, the sign-in answer, the other device.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/json.h"
#include "support/run_binary.h"

namespace {

const std::string kScripts = std::string(SKY_CONTENT_DIR) + "/../tests/scripts/";

// Each test gets a folder of its own. Data only builds a path and creates nothing, so a name not
// used before gives the game an empty start.
struct ScriptSetUpTest : ::testing::Test {
    TempFolder dir;
    std::string Data(const char* name) const { return (dir.Path() / name).string(); }
    RunResult Run(std::vector<std::string> args) { return RunSkyrocket(args, dir.Path() / "out"); }
    std::string Write(const std::string& name, const std::string& text) {
        auto file = dir.Path() / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a run reads it. Writing a name again replaces its text.
        std::ofstream(file) << text;
        return file.string();
    }
};

TEST_F(ScriptSetUpTest, StoredValuesAreThereBeforeTheGameReadsThem) {
    ASSERT_EQ(
        Run({"--headless", "--data-dir", Data("won"), "--script", kScripts + "first_win.play"}).exitCode, 0);
    // The first run wins a level in one data folder, which yields a stage record in the game's own
    // format to carry over to another.
    RunResult record = Run({"settings", "get", "tq2_stage1", "--data-dir", Data("won")});
    ASSERT_EQ(record.exitCode, 0);

    // Level 2 opens only from the stored record, which the hub reads as the game starts.
    std::string script =
        Write("level2.play", "setting text tq2_stage1 " + record.out + "setting int tq_music 0\n" +
                                 "frames 2\nclick OnPlayLevelsClick\nclick OnHelpOKClick\n"
                                 "click Level2\nexpect game STARTGAME\n");
    // The record goes into the script without a newline added, so the printed value must end its
    // own line, or the next setting would run into it.
    RunResult run = Run({"--headless", "--data-dir", Data("fresh"), "--script", script});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    RunResult list = Run({"settings", "list", "--data-dir", Data("fresh")});
    EXPECT_NE(list.out.find("tq_music\tint\t0\n"), std::string::npos) << list.out;
}

TEST_F(ScriptSetUpTest, TheCommandLineStandsOverTheScriptsOwnSignInAnswer) {
    const std::string script = kScripts + "signin_refused.play";
    // Without the switch the script passes, which shows that the failure below comes from the
    // command line's answer.
    EXPECT_EQ(Run({"--headless", "--data-dir", Data("a"), "--script", script}).exitCode, 0);
    RunResult accepted =
        Run({"--headless", "--data-dir", Data("b"), "--signin", "accept", "--script", script});
    EXPECT_EQ(accepted.exitCode, 3);
    EXPECT_NE(accepted.err.find("expected a shown button \"gpgLoginButton\", found none"), std::string::npos)
        << accepted.err;
}

TEST_F(ScriptSetUpTest, TheOtherDeviceSharesTheGamesFolderAndLeavesNoFolderBehind) {
    const auto scratch = dir.Path() / "tmp";
    std::filesystem::create_directories(scratch);
    // The run inherits TMPDIR, so a temporary folder made through it lands in this empty one,
    // where a leftover shows.
    setenv("TMPDIR", scratch.c_str(), 1);
    RunResult run = Run({"--headless", "--data-dir", Data("data"), "--games-dir", Data("games"), "--script",
                         kScripts + "second_device.play"});
    unsetenv("TMPDIR");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "data" / "games.db"));
    std::optional<Json> account = ParseJson(Run({"games", "dump", "--games-dir", Data("games")}).out);
    ASSERT_TRUE(account);
    std::string saved = account->at("savedGames").at("dizodaruzide").at("data");
    EXPECT_NE(saved.find("\"levelsUnlocked\":2"), std::string::npos) << saved;
}

TEST_F(ScriptSetUpTest, AnOtherDeviceThatCannotPlayStopsTheRunBeforeItStarts) {
    Write("fails.play", "frames 2\nexpect game WON\n");
    Write("nested.play", "device fails.play\nframes 2\n");
    // Exit code 2 stands for a script that cannot be read or accepted, 3 for one that ran and
    // missed an expectation. fails.play is still at MAIN after two frames, so its second line
    // fails.
    const struct Case {
        const char* name;
        const char* device;
        int exitCode;
        const char* says;
    } cases[] = {
        {"Missing", "missing.play", 2, "cannot read the script"},
        {"NamesADeviceOfItsOwn", "nested.play", 2,
         "nested.play:1: a script played on the other device cannot name"},
        {"FailsAnExpectation", "fails.play", 3, "fails.play:2: expected game WON, found MAIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = Write("main.play", std::string("device ") + c.device + "\nframes 2\n");
        RunResult run = Run({"--headless", "--data-dir", Data(c.name), "--script", script});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // The message also has to name the line of the main script that asked for the device, here
        // its first.
        EXPECT_NE(run.err.find(script + ":1: the other device's script "), std::string::npos) << run.err;
        EXPECT_FALSE(
            std::filesystem::exists(dir.Path() / c.name / "settings.db"));  // this game never started
    }
}

}  // namespace

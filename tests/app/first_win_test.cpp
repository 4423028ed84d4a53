// A fresh data folder, headless: the menus clicked through to level 1, flown and won; then what
// was stored and what reached the games service.
#include <gtest/gtest.h>

#include "platform/base/json.h"
#include "support/run_binary.h"

namespace {

// Three processes share one data folder: the first plays the script to its win, and the other two
// read back the stage record and the games account from what it left on disk. They must run in
// that order, since nothing passes between them but the folder. The asserts on exit code and parse
// come before each record is read, so a failed run shows its output.
TEST(FirstWin, StoresThreeStarsOpensLevelTwoAndSavesTheCountsToTheCloud) {
    TempFolder dir;
    std::string data = (dir.Path() / "data").string();
    std::string script = std::string(SKY_CONTENT_DIR) + "/../tests/scripts/first_win.play";
    RunResult run = RunSkyrocket({"--headless", "--seed", "1", "--data-dir", data, "--script", script}, dir.Path() / "o");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    RunResult stage = RunSkyrocket({"settings", "get", "tq2_stage1", "--data-dir", data}, dir.Path() / "o");
    ASSERT_EQ(stage.exitCode, 0);
    std::optional<Json> record = ParseJson(stage.out);
    ASSERT_TRUE(record) << stage.out;
    const Json& levels = record->at("levels");
    EXPECT_EQ(levels.at("1").at("starsCollected"), 3);
    EXPECT_EQ(levels.at("1").at("attempts"), 1);
    EXPECT_EQ(levels.at("2").at("isLocked"), false);
    // One win opens one level: 2 is open and 3 stays shut, which matches levelsUnlocked 2 in the
    // saved game below.
    EXPECT_EQ(levels.at("3").at("isLocked"), true);

    RunResult dump = RunSkyrocket({"games", "dump", "--data-dir", data}, dir.Path() / "o");
    ASSERT_EQ(dump.exitCode, 0);
    std::optional<Json> account = ParseJson(dump.out);
    ASSERT_TRUE(account) << dump.out;
    EXPECT_EQ(account->at("savedGames").at("dizodaruzide").at("data"),
              R"({"levelsUnlocked":2,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":0})");
}

}  // namespace

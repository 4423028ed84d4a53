/*
 * Checks how the results of won levels are written as JSON into a saved game of the games service,
 * and how a stored copy is merged with the local results. The first tests take the record alone:
 * text to levels and back, entries that break the rules, and which of two results is better. The
 * others launch the game on the scripted service, let its pending calls run out, and compare the
 * levels in the game with the bytes left in the service. In the load tests the stored copy and the
 * local wins have to be in place before the sign-in settles, since that is when the two are
 * merged.
 */
#include "services/progress_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress/stage_manager.h"
#include "services/gpg_services.h"
#include "support/game_fixture.h"
#include "support/log_lines.h"

namespace {

using Level = StageManager::Level;
using Difficulty = StageManager::Difficulty;

// The rows below read id, stars, attempts, a flag that is false once the level is won, and
// difficulty. In the JSON, E is written as 0 and N as 1.
constexpr Difficulty E = Difficulty::EASY;
constexpr Difficulty N = Difficulty::NORMAL;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(ProgressRecordTest, IsWrittenCompactInLevelOrderAndReadBack) {
    // Level 17 has no stars and is still written, for a win of no stars counts. The flag is not in
    // the JSON; each level read back has it false.
    const std::vector<Level> won = {{1, 3, 1, false, N}, {2, 2, 4, false, E}, {17, 0, 30, false, N}};
    const std::string text = ProgressRecordToJson(won);
    EXPECT_EQ(
        text,
        R"({"levels":[{"id":1,"stars":3,"attempts":1,"difficulty":1},)"
        R"({"id":2,"stars":2,"attempts":4,"difficulty":0},{"id":17,"stars":0,"attempts":30,"difficulty":1}]})");
    auto back = ProgressRecordFromBytes(Bytes(text));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, won);
    // No wins still make a whole record with an empty list, which is not the same as bytes that
    // cannot be read.
    EXPECT_EQ(ProgressRecordToJson({}), R"({"levels":[]})");
}

TEST(ProgressRecordTest, LeavesOutTheLevelsThatDoNotHoldToTheRules) {
    Log::Capture log;
    // Each row breaks one rule, several just past the edge: 2147483648 is one more than a signed
    // 32-bit number holds.
    struct Case {
        const char* name;
        std::string entry;
    } cases[] = {
        {"level 0", R"({"id":0,"stars":1,"attempts":1,"difficulty":0})"},
        {"level 49", R"({"id":49,"stars":1,"attempts":1,"difficulty":0})"},
        {"four stars", R"({"id":5,"stars":4,"attempts":1,"difficulty":0})"},
        {"negative stars", R"({"id":5,"stars":-1,"attempts":1,"difficulty":0})"},
        {"no attempts", R"({"id":5,"stars":1,"attempts":0,"difficulty":0})"},
        {"fractional attempts", R"({"id":5,"stars":1,"attempts":1.5,"difficulty":0})"},
        {"attempts past 32 bits", R"({"id":5,"stars":1,"attempts":2147483648,"difficulty":0})"},
        {"a third difficulty", R"({"id":5,"stars":1,"attempts":1,"difficulty":2})"},
        {"a difficulty word", R"({"id":5,"stars":1,"attempts":1,"difficulty":"EASY"})"},
        {"a missing member", R"({"id":5,"stars":1,"attempts":1})"},
        {"not a record", R"([5,1,1,0])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // The bad entry stands before a good one, so a reader that gave up at the first fault
        // would lose level 3. The unknown member "later" must not get the record refused.
        const std::string text =
            R"({"levels":[)" + c.entry + R"(,{"id":3,"stars":2,"attempts":4,"difficulty":1}],"later":true})";
        auto read = ProgressRecordFromBytes(Bytes(text));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, (std::vector<Level>{{3, 2, 4, false, N}})) << "the valid level stays";
        EXPECT_TRUE(Logged(log, Log::Level::Error, "Progress: 1 stored levels left out, not valid"));
    }
    // A level named twice keeps its better result.
    auto twice = ProgressRecordFromBytes(Bytes(R"({"levels":[{"id":3,"stars":1,"attempts":9,"difficulty":0},)"
                                               R"({"id":3,"stars":2,"attempts":5,"difficulty":0}]})"));
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(*twice, (std::vector<Level>{{3, 2, 5, false, E}}));
    // Here the outer shape is wrong, so there is no record at all rather than an empty one: levels
    // that are no list, a top that is no object, no levels member, a byte that is not UTF-8, and
    // plain text. Each leaves exactly one log entry.
    for (const char* whole : {"{\"levels\":5}", "[]", "{}", "\xff{}", "levels"}) {
        log.Clear();
        EXPECT_FALSE(ProgressRecordFromBytes(Bytes(whole)).has_value()) << whole;
        EXPECT_EQ(log.Entries().size(), 1u) << whole;
    }
}

TEST(ProgressRecordTest, ABetterResultIsAWinThenMoreStarsThenFewerAttemptsThenNormal) {
    // Its 0 attempts would beat 40 if attempts were compared first, so whether the level was won
    // has to be decided before the numbers.
    const Level never{7, 0, 0, true, E};
    struct Case {
        Level a, b;
        bool better;
    } cases[] = {
        {{7, 0, 40, false, E}, never, true},  // a win, even of no stars, beats none
        {never, {7, 0, 40, false, E}, false},
        {{7, 3, 9, false, E}, {7, 2, 1, false, N}, true},
        {{7, 2, 3, false, E}, {7, 2, 4, false, N}, true},
        {{7, 2, 4, false, N}, {7, 2, 4, false, E}, true},
        {{7, 2, 4, false, E}, {7, 2, 4, false, E}, false},  // equal: the local one stays
        {{7, 2, 4, false, E}, {7, 2, 4, false, N}, false},
    };
    // The first difference decides: 3 stars in 9 attempts beat 2 stars in 1, and at 2 stars each,
    // 3 attempts on E beat 4 on N. Difficulty counts only when stars and attempts are equal.
    for (const Case& c : cases)
        EXPECT_EQ(BetterResult(c.a, c.b), c.better)
            << c.a.starsCollected << "/" << c.a.attempts << " against " << c.b.starsCollected << "/"
            << c.b.attempts;
}

/// A real launch with the scripted service: the launch signs in and loads both saved games.
class ProgressSaveTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        games.Unwatch("dizodaruzide");  // the cloud record's flow has tests of its own
    }
    StageManager& Stages() { return *hub().stageManager; }
    void SetStored(const std::string& text) {
        games.SetSavedGame(ProgressSave::kName, ScriptedSavedGame{Bytes(text), {}, "earlier", std::nullopt});
    }
    // For use after a call has been made; with nothing pending it returns at once.
    void Settle() {
        ASSERT_TRUE(engine->RunUntil([&] { return games.PendingCount() == 0; }, 30));
    }
    // The count of sign-ins is asked as well, because an empty queue may also mean that the
    // sign-in has not been made yet.
    void SettleSignIn() {
        ASSERT_TRUE(
            engine->RunUntil([&] { return games.Count("sign in") > 0 && games.PendingCount() == 0; }, 30));
    }
    /// Records a local result, as a win on this device would have.
    void Won(std::int32_t id, int stars, int attempts, Difficulty difficulty) {
        Stages().TakeBetterResult(Level{id, stars, attempts, false, difficulty});
    }
    // "(none)" tells a saved game that was never written from one that holds no bytes.
    std::string Stored() const {
        const ScriptedSavedGame* game = games.SavedGame(ProgressSave::kName);
        return game ? std::string(game->data.begin(), game->data.end()) : "(none)";
    }
    // The id must be a level the game has, for what FindLevel gives is used without a check.
    Level At(std::int32_t id) { return *Stages().FindLevel(id); }
};

TEST_F(ProgressSaveTest, AFirstSignInWritesTheLocalResultsIntoASavedGameOfItsOwn) {
    Launch();
    Won(1, 3, 1, N);
    SettleSignIn();
    // With no copy stored yet, the sign-in's load goes on to a commit. Where a copy is found, as
    // in the next test, the load ends without one.
    EXPECT_EQ(games.Ops(), (std::vector<std::string>{"initialize", "debug logging", "activate", "sign in",
                                                     "open", "read", "commit"}));
    EXPECT_EQ(games.Calls()[4].args[0], ProgressSave::kName);
    EXPECT_EQ(Stored(), R"({"levels":[{"id":1,"stars":3,"attempts":1,"difficulty":1}]})");
}

TEST_F(ProgressSaveTest, ALoadTakesTheBetterResultsLevelByLevelShowsAndStoresThem) {
    SetStored(
        R"({"levels":[{"id":1,"stars":3,"attempts":2,"difficulty":1},{"id":2,"stars":1,"attempts":9,"difficulty":0},)"
        R"({"id":20,"stars":2,"attempts":3,"difficulty":1}]})");
    Launch();
    Won(1, 2, 3, E);  // worse here: the stored one wins
    Won(2, 3, 1, E);  // better here: it stays
    // The grid is put up before the answers come, so the merge has to refresh stars that are
    // already on screen.
    gui().ShowLevels();
    SettleSignIn();
    EXPECT_EQ(At(1), (Level{1, 3, 2, false, N}));
    EXPECT_EQ(At(2), (Level{2, 3, 1, false, E}));
    EXPECT_EQ(At(20), (Level{20, 2, 3, false, N})) << "won on the other device, so open here";
    EXPECT_EQ(games.Count("commit"), 0) << "a load writes nothing back";
    // Stored at once and shown on the grid that is up.
    auto stage1 = CheckStageRecord(settings->GetString(StageManager::PREF_STAGE1, ""), 1);
    // Read back from the settings, not from the stage manager, so this shows that the merged
    // result was stored.
    EXPECT_EQ(stage1.stage.levels.at(1), At(1));
    SceneObject* levelOne = Stages().Stage1GRID->FindChild("Level1");
    EXPECT_TRUE(levelOne->FindChild("star3")->ActiveSelf());
    // Levels 1 and 20 were taken; level 2 was better here and is not counted.
    EXPECT_TRUE(Logged(log, Log::Level::Info, "Progress: 2 levels taken from the saved game"));

    // The next save writes what both had, never a worse result over a better one.
    Won(3, 1, 7, N);
    GPGServices::Instance().SaveToCloud();
    Settle();
    EXPECT_EQ(
        Stored(),
        R"({"levels":[{"id":1,"stars":3,"attempts":2,"difficulty":1},)"
        R"({"id":2,"stars":3,"attempts":1,"difficulty":0},{"id":3,"stars":1,"attempts":7,"difficulty":1},)"
        R"({"id":20,"stars":2,"attempts":3,"difficulty":1}]})");
}

TEST_F(ProgressSaveTest, ACopyThatDoesNotReadIsReplacedByTheLocalResultsOnTheNextSave) {
    SetStored("not a record");
    Launch();
    Won(4, 2, 3, E);
    SettleSignIn();
    EXPECT_EQ(At(4), (Level{4, 2, 3, false, E}));
    EXPECT_TRUE(Logged(log, Log::Level::Error, "Progress not loaded: not JSON"));
    // The unreadable copy has no levels to give, so the save writes level 4 alone.
    GPGServices::Instance().SaveToCloud();
    Settle();
    EXPECT_EQ(Stored(), R"({"levels":[{"id":4,"stars":2,"attempts":3,"difficulty":0}]})");
}

TEST_F(ProgressSaveTest, ACommitThatFindsTheCopyChangedMergesItAndCommitsAgain) {
    Launch();
    SettleSignIn();
    Won(1, 2, 4, E);
    // Another device wrote level 5 since this save opened the saved game.
    games.QueueStatus("commit", GamesStatus::ConflictError);
    GPGServices::Instance().SaveToCloud();
    // Put in after the save is asked for and before a frame runs. Set any earlier, level 5 could
    // come in with the save's first read, and the test would show nothing about the merge after a
    // conflict.
    SetStored(R"({"levels":[{"id":5,"stars":3,"attempts":1,"difficulty":1}]})");
    Settle();
    EXPECT_EQ(At(5), (Level{5, 3, 1, false, N}));
    // Level 1 comes from this device and level 5 from the changed copy. Having both stored shows
    // that a second commit followed the refused one with the merged levels.
    EXPECT_EQ(Stored(), R"({"levels":[{"id":1,"stars":2,"attempts":4,"difficulty":0},)"
                        R"({"id":5,"stars":3,"attempts":1,"difficulty":1}]})");
}

}  // namespace

/*
 * Checks the attempt counter kept for each level and the random draw of marathon levels. The
 * GameUtils functions take no hub, model or store as arguments, so the fixture sets up an engine
 * with both components and installs a settings store in memory for them to find. Tests choose
 * CurrentLevel or CurrentMarathonStage and then look at the store or at many draws.
 */
#include "progress/game_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "core/game_master.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "support/log_lines.h"

namespace {

/// A hub object with its stage model in a real engine, on a store in memory.
class GameUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before InitStage, because the model reads stored stages from the settings.
        UseSettings(store.get());
        hub.stageManager = &model;
        model.InitStage();
    }
    // Takes the raw pointer back while the store still exists; the members are destroyed after
    // TearDown.
    void TearDown() override { UseSettings(nullptr); }

    // The default of -1 tells a missing key from a stored 1.
    int Counter(int level) { return store->GetInt(GameUtils::AttemptsKey(level), -1); }

    std::unique_ptr<SettingsStore> store = MakeMemorySettings();
    Log::Capture log;
    Engine engine;
    // Members are initialised in the order they are declared: the object needs the engine, and the
    // two components need the object.
    SceneObject& hubObject = engine.CreateObject("GameMaster");
    GameMaster& hub = hubObject.Add<GameMaster>();
    StageManager& model = hubObject.Add<StageManager>();
};

TEST_F(GameUtilsTest, KeysAreAttemptsFollowedByTheLevelNumber) {
    EXPECT_EQ(GameUtils::AttemptsKey(1), "attempts1");
    EXPECT_EQ(GameUtils::AttemptsKey(17), "attempts17");
    EXPECT_EQ(GameUtils::AttemptsKey(48), "attempts48");
}

TEST_F(GameUtilsTest, CounterStartsAtOneCountsLossesAndResets) {
    hub.CurrentLevel = 5;
    EXPECT_EQ(GameUtils::GetTotalAttemptsOnCurrentLevel(), 1);  // never started
    // Reading the counter must not store the 1 it falls back to.
    EXPECT_FALSE(store->HasKey("attempts5"));
    GameUtils::SetTotalAttemptsOnCurrentLevel();  // the first loss stores 2 with nothing stored before
    EXPECT_EQ(Counter(5), 2);
    GameUtils::SetTotalAttemptsOnCurrentLevel();
    EXPECT_EQ(GameUtils::GetTotalAttemptsOnCurrentLevel(), 3);
    GameUtils::ResetTotalAttemptOnCurrentLevel();
    EXPECT_EQ(Counter(5), 1);
    EXPECT_EQ(GameUtils::GetTotalAttemptsOnCurrentLevel(), 1);
}

TEST_F(GameUtilsTest, CountersOfDifferentLevelsAreIndependent) {
    // Levels 15, 5 and 1 share digits, so a key cut short or matched by part would mix their
    // counters.
    hub.CurrentLevel = 15;
    GameUtils::SetTotalAttemptsOnCurrentLevel();
    hub.CurrentLevel = 5;
    for (int i = 0; i < 4; ++i) GameUtils::SetTotalAttemptsOnCurrentLevel();
    GameUtils::ResetTotalAttemptOnCurrentLevel();
    EXPECT_EQ(Counter(5), 1);
    EXPECT_EQ(Counter(15), 2);
    EXPECT_FALSE(store->HasKey("attempts1"));
}

TEST_F(GameUtilsTest, CounterStaysAtTheLargest32BitValue) {
    struct Case {
        // One more than INT_MAX does not fit an int, so the count stays there. A negative count is
        // simply raised by one, from -3 to -2.
        int stored, after;
    } cases[] = {{INT_MAX - 1, INT_MAX}, {INT_MAX, INT_MAX}, {-3, -2}};
    hub.CurrentLevel = 9;
    for (const Case& c : cases) {
        store->SetInt("attempts9", c.stored);
        GameUtils::SetTotalAttemptsOnCurrentLevel();
        EXPECT_EQ(Counter(9), c.after) << c.stored;
    }
}

TEST_F(GameUtilsTest, MarathonDrawsStayInTheStageAndNeverGiveItsLastLevel) {
    struct Case {
        // Stages hold 16 levels and the draw leaves out the last: stage 2 is 17 to 32 and gives 17
        // to 31. Stage numbers outside 1 to 3 give level 1.
        int stage, lowest, highest;
    } cases[] = {{1, 1, 15}, {2, 17, 31}, {3, 33, 47}, {0, 1, 1}, {4, 1, 1}, {-1, 1, 1}};
    // A fixed seed keeps the draws the same from run to run.
    Random::Seed(20240611);
    for (const Case& c : cases) {
        model.CurrentMarathonStage = c.stage;
        std::set<int> drawn;
        for (int i = 0; i < 1500; ++i) {
            // The drawn level becomes the current one, so the draw is tried from the levels it
            // leads to.
            hub.CurrentLevel = GameUtils::FindRandomLevelToLoad();
            drawn.insert(hub.CurrentLevel);
        }
        EXPECT_EQ(*drawn.begin(), c.lowest) << "stage " << c.stage;
        EXPECT_EQ(*drawn.rbegin(), c.highest) << "stage " << c.stage;
        // With both ends right, the count shows there are no gaps: 15 different levels for stage
        // 1.
        EXPECT_EQ(drawn.size(), static_cast<std::size_t>(c.highest - c.lowest + 1)) << "stage " << c.stage;
    }
}

TEST_F(GameUtilsTest, AStoredStageOfAnotherLengthIsRepairedSoTheDrawKeepsTheWholeStage) {
    store->SetString(StageManager::PREF_STAGE2, "{\"id\":2,\"maxLevelIndex\":19,\"levels\":{}}");
    // SetUp's call came before this text was stored, so the model has to read the settings again.
    model.InitStage();
    model.CurrentMarathonStage = 2;
    Random::Seed(20240611);
    std::set<int> drawn;
    for (int i = 0; i < 1500; ++i) drawn.insert(GameUtils::FindRandomLevelToLoad());
    EXPECT_EQ(*drawn.begin(), 17);
    EXPECT_EQ(*drawn.rbegin(), 31);
}

TEST_F(GameUtilsTest, MarathonDrawWithoutAStageModelFliesLevelOne) {
    // The component still exists on the object; the draw must go by the hub's pointer.
    hub.stageManager = nullptr;
    EXPECT_EQ(GameUtils::FindRandomLevelToLoad(), 1);
    EXPECT_TRUE(
        Logged(log, Log::Level::Error, "FindRandomLevelToLoad: the hub has no stage model; flying level 1"));
}

}  // namespace

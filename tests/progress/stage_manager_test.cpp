#include "progress/stage_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/game_master.h"
#include "doubles/scripted_games.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "progress/game_utils.h"
#include "services/gpg_services.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Difficulty = StageManager::Difficulty;
using Level = StageManager::Level;
using Stage = StageManager::Stage;

const char* const kKeys[] = {StageManager::PREF_STAGE1, StageManager::PREF_STAGE2, StageManager::PREF_STAGE3};

/// A hub object carrying GameMaster and StageManager in a real engine, on a store in memory.
class StageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseSettings(store.get());
        UseGames(&games);
        hub.stageManager = &model;
    }
    void TearDown() override {
        UseGames(nullptr);
        UseSettings(nullptr);
    }

    /// The level with this number in the record of its stage; null when the record lacks it.
    const Level* Find(int number, int stageIndex) const {
        const Stage* stage = model.GetStage(stageIndex);
        auto found = stage->levels.find(number);
        return found == stage->levels.end() ? nullptr : &found->second;
    }
    const Level& At(int number) const {
        const Level* level = Find(number, number <= 16 ? 1 : number <= 32 ? 2 : 3);
        EXPECT_NE(level, nullptr) << "level " << number;
        static const Level kNone;
        return level ? *level : kNone;
    }
    /// The open levels of all three records, in ascending order.
    std::vector<int> OpenLevels() const {
        std::vector<int> open;
        for (int s = 1; s <= 3; ++s)
            for (const auto& [number, level] : model.GetStage(s)->levels)
                if (!level.isLocked) open.push_back(number);
        return open;
    }
    /// Wins the level at the given attempt counter and difficulty, as the screen flow does.
    void Win(int level, int stageIndex, int stars, int attempts, Difficulty difficulty) {
        hub.CurrentLevel = level;
        hub.CurrentStage = stageIndex;
        Settings().SetInt(GameUtils::AttemptsKey(level), attempts);
        model.gameDifficulty = difficulty;
        model.UpdateLevelData(stars, stageIndex);
    }
    /// Puts a marker under the three keys, so that a test can tell whether they were written.
    void MarkKeys() {
        for (const char* key : kKeys) store->SetString(key, "marker");
    }
    bool AllWritten() const {
        for (const char* key : kKeys)
            if (store->GetString(key, "") == "marker") return false;
        return true;
    }

    std::unique_ptr<SettingsStore> store = MakeMemorySettings();
    ScriptedGames games;
    Log::Capture log;
    Engine engine;
    SceneObject& hubObject = engine.CreateObject("GameMaster");
    GameMaster& hub = hubObject.Add<GameMaster>();
    StageManager& model = hubObject.Add<StageManager>();
};

TEST_F(StageManagerTest, FirstRunStoresThreeRecordsWithOnlyLevelOneOpen) {
    model.InitStage();
    EXPECT_EQ(OpenLevels(), std::vector<int>{1});
    EXPECT_EQ(model.GetLevelsUnlocked(1), 1);
    EXPECT_EQ(model.GetLevelsUnlocked(2), 0);
    EXPECT_EQ(model.GetLevelsUnlocked(3), 0);

    const std::string stage1 = store->GetString(StageManager::PREF_STAGE1, "");
    EXPECT_EQ(stage1.rfind(
                  "{\"id\":1,\"numberOfLevels\":16,\"maxLevelIndex\":16,\"starsCollected\":0,"
                  "\"PREF_STAGE\":\"tq2_stage1\",\"levels\":{"
                  "\"1\":{\"id\":1,\"starsCollected\":0,\"attempts\":0,\"isLocked\":false,\"difficulty\":0},"
                  "\"2\":{\"id\":2,\"starsCollected\":0,\"attempts\":0,\"isLocked\":true,\"difficulty\":0},",
                  0),
              0u)
        << stage1;
    struct Case {
        const char* key;
        int id, first, last;
    } cases[] = {{"tq2_stage1", 1, 1, 16}, {"tq2_stage2_extnd", 2, 17, 32}, {"tq2_stage3", 3, 33, 48}};
    for (const Case& c : cases) {
        auto stored = OrderedJson::parse(store->GetString(c.key, ""));
        EXPECT_EQ(stored["id"], c.id);
        EXPECT_EQ(stored["PREF_STAGE"], c.key);
        EXPECT_EQ(stored["maxLevelIndex"], c.last);
        std::vector<std::string> names, expected;
        for (const auto& [name, level] : stored["levels"].items()) {
            names.push_back(name);
            EXPECT_EQ(level["id"], std::stoi(name));
        }
        for (int n = c.first; n <= c.last; ++n) expected.push_back(std::to_string(n));
        EXPECT_EQ(names, expected) << c.key;  // ascending by number, not by text
    }
}

TEST_F(StageManagerTest, StoredTextIsCompactInFieldOrderWithLevelsInNumericOrder) {
    Stage stage;
    stage.id = 2;
    stage.numberOfLevels = 2;
    stage.maxLevelIndex = 10;
    stage.PREF_STAGE = "tq2_stage2_extnd";
    stage.levels[10] = Level{10, 3, 7, false, Difficulty::NORMAL};
    stage.levels[9] = Level{9, 1, 2, true, Difficulty::EASY};
    EXPECT_EQ(StageToJson(stage),
              "{\"id\":2,\"numberOfLevels\":2,\"maxLevelIndex\":10,\"starsCollected\":0,"
              "\"PREF_STAGE\":\"tq2_stage2_extnd\",\"levels\":{"
              "\"9\":{\"id\":9,\"starsCollected\":1,\"attempts\":2,\"isLocked\":true,\"difficulty\":0},"
              "\"10\":{\"id\":10,\"starsCollected\":3,\"attempts\":7,\"isLocked\":false,\"difficulty\":1}}}");
    EXPECT_EQ(StageFromJson(StageToJson(stage)), stage);
}

TEST_F(StageManagerTest, MembersAreReadByNameAndTheStoredValuesStand) {
    // Stage 1 stored out of order and ending at 20: stage 2, built fresh, follows on from 21.
    store->SetString(
        StageManager::PREF_STAGE1,
        "{\"levels\":{\"1\":{\"isLocked\":false,\"difficulty\":1,\"attempts\":4,\"starsCollected\":2,"
        "\"id\":1}},\"PREF_STAGE\":\"elsewhere\",\"starsCollected\":5,\"maxLevelIndex\":20,"
        "\"numberOfLevels\":1,\"id\":1}");
    model.InitStage();
    const Stage& stage1 = *model.GetStage(1);
    EXPECT_EQ(stage1.maxLevelIndex, 20);
    EXPECT_EQ(stage1.numberOfLevels, 1);
    EXPECT_EQ(stage1.starsCollected, 5);
    EXPECT_EQ(stage1.PREF_STAGE, "elsewhere");
    EXPECT_EQ(stage1.levels.at(1), (Level{1, 2, 4, false, Difficulty::NORMAL}));
    EXPECT_EQ(model.GetMaxLevelIndex(1), 20);
    const Stage& stage2 = *model.GetStage(2);
    ASSERT_EQ(stage2.levels.size(), 16u);
    EXPECT_EQ(stage2.levels.begin()->first, 21);
    EXPECT_EQ(stage2.levels.rbegin()->first, 36);
    // Saving writes under the fixed key, whatever the record names.
    model.SaveProgressToPrefs();
    EXPECT_FALSE(store->HasKey("elsewhere"));
    EXPECT_NE(store->GetString(StageManager::PREF_STAGE1, "").find("\"PREF_STAGE\":\"elsewhere\""),
              std::string::npos);
}

TEST_F(StageManagerTest, UpdateLevelDataKeepsTheBestStarsAndAlwaysOpensAndStamps) {
    struct Case {
        const char* name;
        int storedStars, storedAttempts, wonStars, counter;
        int stars, attempts;
    } cases[] = {
        {"first win", 0, 0, 2, 3, 2, 3},
        {"more stars", 1, 9, 3, 1, 3, 1},
        {"equal stars replace the attempts", 2, 4, 2, 6, 2, 6},
        {"fewer stars change neither", 3, 1, 1, 8, 3, 1},
        {"no stars on a level never won", 0, 0, 0, 12, 0, 12},
    };
    for (const Case& c : cases) {
        // Level 5 stored locked, with its best so far, won on EASY.
        Stage stage1;
        stage1.id = 1;
        stage1.numberOfLevels = 16;
        stage1.maxLevelIndex = 16;
        stage1.PREF_STAGE = StageManager::PREF_STAGE1;
        stage1.levels[5] = Level{5, c.storedStars, c.storedAttempts, true, Difficulty::EASY};
        store->SetString(StageManager::PREF_STAGE1, StageToJson(stage1));
        model.InitStage();
        Win(5, 1, c.wonStars, c.counter, Difficulty::NORMAL);
        EXPECT_EQ(At(5), (Level{5, c.stars, c.attempts, false, Difficulty::NORMAL})) << c.name;
    }
}

TEST_F(StageManagerTest, UpdateLevelDataWritesNothingAndIgnoresOtherStages) {
    model.InitStage();
    MarkKeys();
    for (int stageIndex : {0, 4, -1}) Win(1, stageIndex, 3, 1, Difficulty::NORMAL);
    EXPECT_EQ(At(1), (Level{1, 0, 0, false, Difficulty::EASY}));
    Win(1, 1, 3, 1, Difficulty::NORMAL);
    EXPECT_EQ(At(1), (Level{1, 3, 1, false, Difficulty::NORMAL}));
    for (const char* key : kKeys) EXPECT_EQ(store->GetString(key, ""), "marker");
}

TEST_F(StageManagerTest, UnlockNextLevelOpensAcrossStageEndsAndAlwaysWrites) {
    struct Case {
        int level, stage;
        std::vector<int> open;
    } cases[] = {
        {1, 1, {1, 2}},   {15, 1, {1, 16}}, {16, 1, {1, 17}}, {20, 2, {1, 21}}, {32, 2, {1, 33}},
        {40, 3, {1, 41}}, {48, 3, {1}},     {5, 0, {1}},      {5, 4, {1}},      {INT_MAX, 1, {1}},
    };
    for (const Case& c : cases) {
        store = MakeMemorySettings();
        UseSettings(store.get());
        model.InitStage();
        MarkKeys();
        hub.CurrentLevel = c.level;
        hub.CurrentStage = c.stage;
        model.UnlockNextLevel();
        EXPECT_EQ(OpenLevels(), c.open) << "level " << c.level << " of stage " << c.stage;
        EXPECT_TRUE(AllWritten()) << "level " << c.level;
        EXPECT_EQ(StageFromJson(store->GetString(StageManager::PREF_STAGE1, "")), *model.GetStage(1));
    }
}

TEST_F(StageManagerTest, UnlockLevelWithIdOpensWritesAndSubmitsTheScore) {
    games.SetSignedIn(true);
    model.InitStage();
    struct Case {
        int level, stage;
        std::vector<int> open;
    } cases[] = {{17, 2, {1, 17}}, {3, 1, {1, 3, 17}}, {20, 9, {1, 3, 17}}, {40, 2, {1, 3, 17}}};
    int reports = 0;
    for (const Case& c : cases) {
        MarkKeys();
        model.UnlockLevelWithID(c.level, c.stage);
        EXPECT_EQ(OpenLevels(), c.open) << "level " << c.level;
        EXPECT_TRUE(AllWritten());
        EXPECT_EQ(games.Count("report score"), ++reports);
    }
}

TEST_F(StageManagerTest, ProgressScoreGoesToTheLeaderboardOfTheCurrentDifficulty) {
    games.SetSignedIn(true);
    model.InitStage();
    Win(1, 1, 3, 1, Difficulty::EASY);    // (100 - 1) x 1
    Win(2, 1, 2, 3, Difficulty::NORMAL);  // (150 - 3) x 2
    hub.CurrentLevel = 2;
    model.UnlockNextLevel();  // opens 3; never won, it adds nothing
    EXPECT_EQ(model.ProgressScore(), 393);
    struct Case {
        Difficulty difficulty;
        const std::string& board;
    } cases[] = {{Difficulty::NORMAL, GPGServices::TarvelChamp_LB},
                 {Difficulty::EASY, GPGServices::TarvelCasualChamp_LB}};
    for (const Case& c : cases) {
        model.gameDifficulty = c.difficulty;
        model.UnlockLevelWithID(3, 1);
        ASSERT_FALSE(games.Calls().empty());
        EXPECT_EQ(games.Calls().back().op, "report score");
        EXPECT_EQ(games.Calls().back().args, (std::vector<std::string>{"393", c.board}));
    }
}

TEST_F(StageManagerTest, ProgressScoreCanGoNegativeAndStaysWithin32Bits) {
    struct Case {
        const char* levels;
        int score;
    } cases[] = {
        {"\"3\":{\"id\":3,\"attempts\":101,\"difficulty\":0}", -3},
        {"\"16\":{\"id\":16,\"attempts\":0,\"difficulty\":1}", 0},
        {"\"1\":{\"id\":2147483647,\"attempts\":1,\"difficulty\":1}", INT_MAX},
        {"\"1\":{\"id\":2147483647,\"attempts\":2147483647,\"difficulty\":0}", INT_MIN},
        {"\"1\":{\"id\":-2147483648,\"attempts\":2147483647,\"difficulty\":0},"
         "\"2\":{\"id\":-2147483648,\"attempts\":2147483647,\"difficulty\":0},"
         "\"3\":{\"id\":-2147483648,\"attempts\":2147483647,\"difficulty\":0}",
         INT_MAX},
    };
    for (const Case& c : cases) {
        store->SetString(StageManager::PREF_STAGE1,
                         std::string("{\"id\":1,\"maxLevelIndex\":16,\"levels\":{") + c.levels + "}}");
        model.InitStage();
        EXPECT_EQ(model.ProgressScore(), c.score) << c.levels;
    }
}

TEST_F(StageManagerTest, MaxLevelIndexAndLevelsUnlockedOutOfRange) {
    model.InitStage();
    model.RestoreUnlockedLevelsFromCloud(2, 3);
    struct Case {
        int stage, maxLevel, unlocked;
    } cases[] = {{INT_MIN, 1, 0}, {-1, 1, 0}, {0, 1, 0}, {1, 16, 1},
                 {2, 32, 0},      {3, 48, 2}, {4, 1, 0}, {INT_MAX, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(model.GetMaxLevelIndex(c.stage), c.maxLevel) << "stage " << c.stage;
        EXPECT_EQ(model.GetLevelsUnlocked(c.stage), c.unlocked) << "stage " << c.stage;
    }
    EXPECT_EQ(model.GetMaxStages(), 3);
}

TEST_F(StageManagerTest, RestoreUnlockedLevelsFromCloudOpensTheFirstLevelsInMemoryOnly) {
    struct Case {
        int count, stage;
        std::vector<int> open;
    } cases[] = {
        {3, 2, {1, 17, 18, 19}},
        {20, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {1, 3, {1, 33}},
        {0, 2, {1}},
        {-5, 3, {1}},
        {4, 0, {1}},
        {4, 4, {1}},
        {INT_MAX, 3, {1, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48}},
    };
    for (const Case& c : cases) {
        store = MakeMemorySettings();
        UseSettings(store.get());
        model.InitStage();
        MarkKeys();
        model.RestoreUnlockedLevelsFromCloud(c.count, c.stage);
        EXPECT_EQ(OpenLevels(), c.open) << c.count << " for stage " << c.stage;
        for (const char* key : kKeys) EXPECT_EQ(store->GetString(key, ""), "marker");
    }
}

TEST_F(StageManagerTest, IsUnlockedGivesTheLockFlagItself) {
    model.InitStage();
    model.RestoreUnlockedLevelsFromCloud(1, 2);
    struct Case {
        int level, stage;
        bool locked;
    } cases[] = {{1, 1, false},
                 {2, 1, true},
                 {17, 2, false},
                 {18, 2, true},
                 {33, 3, true},
                 // any other stage number looks in stage 1; a level the record lacks reads locked
                 {1, 0, false},
                 {1, 7, false},
                 {17, 1, true},
                 {99, 3, true}};
    for (const Case& c : cases)
        EXPECT_EQ(model.IsUnlocked(c.level, c.stage), c.locked) << c.level << "/" << c.stage;
}

TEST_F(StageManagerTest, DifficultyFixStampsEveryLevelAndWrites) {
    model.InitStage();
    Win(3, 1, 3, 1, Difficulty::EASY);
    MarkKeys();
    model.gameDifficulty = Difficulty::NORMAL;
    model.SetLevelDifficultyFix();
    for (int n = 1; n <= 48; ++n) EXPECT_EQ(At(n).difficulty, Difficulty::NORMAL) << "level " << n;
    EXPECT_TRUE(AllWritten());
    EXPECT_EQ(StageFromJson(store->GetString(StageManager::PREF_STAGE3, "")), *model.GetStage(3));
}

TEST_F(StageManagerTest, StoredRecordsReadBackUnchangedAfterARestart) {
    TempFolder folder;
    std::vector<Stage> before;
    {
        auto disk = OpenSettings(folder.Path());
        UseSettings(disk.get());
        model.InitStage();
        Win(1, 1, 3, 1, Difficulty::EASY);
        model.UnlockNextLevel();
        Win(2, 1, 1, 7, Difficulty::NORMAL);
        model.UnlockNextLevel();
        model.RestoreUnlockedLevelsFromCloud(2, 2);
        model.UnlockLevelWithID(40, 3);
        for (int s = 1; s <= 3; ++s) before.push_back(*model.GetStage(s));
        UseSettings(store.get());
    }
    auto disk = OpenSettings(folder.Path());
    UseSettings(disk.get());
    StageManager& restarted = engine.CreateObject("restarted").Add<StageManager>();
    restarted.InitStage();
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(*restarted.GetStage(s), before[s - 1]) << "stage " << s;
    EXPECT_EQ(restarted.GetStage(1)->levels.at(2), (Level{2, 1, 7, false, Difficulty::NORMAL}));
    EXPECT_FALSE(restarted.IsUnlocked(40, 3));
    UseSettings(store.get());
}

TEST_F(StageManagerTest, CorruptStoredTextIsKeptAsideLoggedAndRebuilt) {
    const char* texts[] = {
        "not json",
        "",
        "[1,2,3]",
        "{\"id\":\"2\"}",
        "{\"id\":2.5}",
        "{\"maxLevelIndex\":4294967296}",
        "{\"PREF_STAGE\":7}",
        "{\"levels\":[]}",
        "{\"levels\":{\"x\":{}}}",
        "{\"levels\":{\" 17\":{}}}",
        "{\"levels\":{\"17\":[]}}",
        "{\"levels\":{\"17\":{\"isLocked\":0}}}",
        "{\"levels\":{\"17\":{\"difficulty\":\"NORMAL\"}}}",
        "{\"id\":2,\"levels\":{}",
    };
    for (const char* text : texts) {
        store = MakeMemorySettings();
        UseSettings(store.get());
        log.Clear();
        store->SetString(StageManager::PREF_STAGE2, text);
        model.InitStage();
        EXPECT_EQ(store->GetString("tq2_stage2_extnd.corrupt", "?"), text);
        ASSERT_EQ(log.Entries().size(), 1u) << text;
        EXPECT_EQ(log.Entries()[0].level, Log::Level::Error);
        EXPECT_EQ(
            log.Entries()[0].text,
            "The stage record under tq2_stage2_extnd does not parse; kept under tq2_stage2_extnd.corrupt and "
            "rebuilt");
        const Stage& stage2 = *model.GetStage(2);
        EXPECT_EQ(stage2.levels.size(), 16u) << text;
        EXPECT_EQ(stage2.levels.begin()->first, 17);
        EXPECT_EQ(model.GetLevelsUnlocked(2), 0);
        EXPECT_EQ(StageFromJson(store->GetString(StageManager::PREF_STAGE2, "")), stage2);
    }
}

TEST_F(StageManagerTest, AnIntegerUnderAStageKeyIsKeptAsideToo) {
    store->SetInt(StageManager::PREF_STAGE3, 42);
    model.InitStage();
    EXPECT_EQ(store->GetString("tq2_stage3.corrupt", ""), "42");
    EXPECT_TRUE(log.Contains(
        "The stage record under tq2_stage3 does not parse; kept under tq2_stage3.corrupt and rebuilt"));
    EXPECT_EQ(model.GetStage(3)->levels.size(), 16u);
}

TEST_F(StageManagerTest, InconsistentRecordsAreUsedAsTheyStandAndNeverGainLevels) {
    const char* texts[] = {
        // levels missing from the range, and a stray one outside it
        "{\"id\":1,\"numberOfLevels\":16,\"maxLevelIndex\":16,\"levels\":{\"1\":{\"id\":1},\"99\":{\"id\":99}"
        "}}",
        // no levels at all, and the widest range there is
        "{\"id\":1,\"numberOfLevels\":0,\"maxLevelIndex\":2147483647,\"levels\":{}}",
        // a range that ends before it begins, with keys that disagree with their ids
        "{\"id\":1,\"maxLevelIndex\":-2147483648,\"levels\":{\"-5\":{\"id\":7,\"isLocked\":true},"
        "\"2147483647\":{\"id\":0}}}",
        // every member left out
        "{}",
    };
    for (const char* text : texts) {
        store = MakeMemorySettings();
        UseSettings(store.get());
        for (const char* key : kKeys) store->SetString(key, text);
        model.InitStage();
        std::vector<std::set<int>> keys;
        for (int s = 1; s <= 3; ++s) {
            std::set<int> numbers;
            for (const auto& [number, level] : model.GetStage(s)->levels) numbers.insert(number);
            keys.push_back(numbers);
        }
        for (int s = 1; s <= 3; ++s) {
            for (int level : {INT_MIN, -5, 0, 2, 16, 17, 48, 99, INT_MAX}) {
                hub.CurrentLevel = level;
                hub.CurrentStage = s;
                model.UpdateLevelData(3, s);
                model.UnlockNextLevel();
                model.UnlockLevelWithID(level, s);
                model.IsUnlocked(level, s);
            }
            model.RestoreUnlockedLevelsFromCloud(INT_MAX, s);
            model.GetLevelsUnlocked(s);
            model.ProgressScore();
        }
        model.SetLevelDifficultyFix();
        for (int s = 1; s <= 3; ++s) {
            std::set<int> numbers;
            for (const auto& [number, level] : model.GetStage(s)->levels) numbers.insert(number);
            EXPECT_EQ(numbers, keys[s - 1]) << text << " stage " << s;
            EXPECT_EQ(StageFromJson(store->GetString(kKeys[s - 1], "")), *model.GetStage(s));
        }
        EXPECT_FALSE(
            log.Contains("The stage record under tq2_stage1 does not parse; kept under "
                         "tq2_stage1.corrupt and rebuilt"));
    }
}

TEST_F(StageManagerTest, ALevelTheRecordLacksCountsNothingAndChangesNothing) {
    store->SetString(StageManager::PREF_STAGE1,
                     "{\"id\":1,\"numberOfLevels\":16,\"maxLevelIndex\":16,\"levels\":{\"1\":{\"id\":1,"
                     "\"isLocked\":false},\"3\":{\"id\":3,\"isLocked\":true}}}");
    model.InitStage();
    const Stage before = *model.GetStage(1);
    Win(2, 1, 3, 1, Difficulty::NORMAL);
    hub.CurrentLevel = 1;
    model.UnlockNextLevel();  // level 2 is not in the record
    model.UnlockLevelWithID(5, 1);
    model.RestoreUnlockedLevelsFromCloud(2, 1);  // opens 1 and would open 2
    EXPECT_EQ(*model.GetStage(1), before);
    EXPECT_EQ(model.GetLevelsUnlocked(1), 1);
    EXPECT_TRUE(model.IsUnlocked(2, 1));
    model.RestoreUnlockedLevelsFromCloud(3, 1);
    EXPECT_EQ(model.GetLevelsUnlocked(1), 2);
}

}  // namespace

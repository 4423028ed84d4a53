/*
 * Runs a StageManager in an engine, against a settings store in memory and a scripted games
 * service, and checks how it keeps the progress of three stages of sixteen levels. The fixture
 * installs the store and the service globally; a test that needs stored data puts it there before
 * InitStage, because that call loads or repairs what it finds. Win imitates play, and the outcome
 * is read from the model's records, the stored text, the log or the calls the games service
 * received. A parameterized suite feeds broken records to InitStage and expects the old value kept
 * aside, the valid levels retained and one error line. Tests on a disk store reopen it with a
 * second StageManager to imitate a restart.
 */
#include "progress/stage_manager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/game_master.h"
#include "doubles/scripted_games.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/store/settings.h"
#include "progress/game_utils.h"
#include "services/gpg_services.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Difficulty = StageManager::Difficulty;
using Level = StageManager::Level;
using Stage = StageManager::Stage;

// Indexed by stage number minus one, so the order has to stay stage 1, 2, 3.
const char* const kKeys[] = {StageManager::PREF_STAGE1, StageManager::PREF_STAGE2, StageManager::PREF_STAGE3};

/// The record of the stage as a first run stores it: every level locked but level 1.
Stage FreshStage(int stageIndex) {
    Stage stage;
    stage.id = stageIndex;
    stage.numberOfLevels = 16;
    stage.maxLevelIndex = 16 * stageIndex;
    stage.PREF_STAGE = kKeys[stageIndex - 1];
    // The range follows from the last level: stage 2 ends at 32, so it runs from 32 - 15 = 17 to
    // 32. Level 1 occurs in stage 1 alone, so the records of stages 2 and 3 come out fully locked.
    for (int n = stage.maxLevelIndex - 15; n <= stage.maxLevelIndex; ++n)
        stage.levels[n] = Level{n, 0, 0, n != 1, Difficulty::EASY};
    return stage;
}

/// Stage 1 with levels 1 to `won` won (3, 2, 1 stars in turn, n attempts, NORMAL) and the
/// level after them open, as a player would have left it.
Stage Played(int won) {
    Stage stage = FreshStage(1);
    // The stars repeat every three levels: level 1 gets 3 - 0 = 3, level 2 gets 2, level 3 gets 1
    // and level 4 gets 3 again. Attempts equal the level number, so a value that ends up on the
    // wrong level shows.
    for (int n = 1; n <= won; ++n) stage.levels[n] = Level{n, 3 - (n - 1) % 3, n, false, Difficulty::NORMAL};
    // With all 16 won there is no next level here; indexing 17 would insert a level that belongs
    // to stage 2.
    if (won < 16) stage.levels[won + 1].isLocked = false;
    return stage;
}

/// The stored text of a record, changed as a document first.
std::string Edited(const Stage& stage, const std::function<void(OrderedJson&)>& edit) {
    OrderedJson document = OrderedJson::parse(StageToJson(stage));
    edit(document);
    return document.dump();
}

/// A hub object carrying GameMaster and StageManager in a real engine, on a store in memory.
class StageManagerTest : public ::testing::Test {
protected:
    // InitStage is not called here, since many tests must first put a record into the store for it
    // to find.
    void SetUp() override {
        UseSettings(store.get());
        UseGames(&games);
        hub.stageManager = &model;
    }
    // Both globals are cleared while the store and the games double still exist; the members are
    // destroyed only after this returns.
    void TearDown() override {
        UseGames(nullptr);
        UseSettings(nullptr);
    }

    /// The level with this number in the record of its stage; null when the record lacks it.
    const Level* Find(int number, int stageIndex) const {
        // The pointer is used unchecked, so the stage index must be 1 to 3.
        const Stage* stage = model.GetStage(stageIndex);
        auto found = stage->levels.find(number);
        return found == stage->levels.end() ? nullptr : &found->second;
    }
    const Level& At(int number) const {
        // The stage follows from the number: up to 16 is stage 1, 17 to 32 is stage 2, the rest is
        // stage 3. A missing level is reported as a failure, and the static default keeps the
        // returned reference valid so that the test can go on.
        const Level* level = Find(number, number <= 16 ? 1 : number <= 32 ? 2 : 3);
        EXPECT_NE(level, nullptr) << "level " << number;
        static const Level kNone;
        return level ? *level : kNone;
    }
    /// The open levels of all three records, in ascending order.
    std::vector<int> OpenLevels() const {
        // The order comes out ascending because the stages are visited in turn and each one's
        // numbers lie above those of the stage before. Tests compare the whole list, so a level
        // opened by mistake fails as well.
        std::vector<int> open;
        for (int s = 1; s <= 3; ++s)
            for (const auto& [number, level] : model.GetStage(s)->levels)
                if (!level.isLocked) open.push_back(number);
        return open;
    }
    /// Wins the level at the given attempt counter and difficulty, as the screen flow does.
    void Win(int level, int stageIndex, int stars, int attempts, Difficulty difficulty) {
        // UpdateLevelData receives just the stars and the stage. The level, the attempts and the
        // difficulty reach it through the hub, the settings and the model, so all of them must be
        // set before the call. The next level is not opened here; that takes UnlockNextLevel.
        hub.CurrentLevel = level;
        hub.CurrentStage = stageIndex;
        Settings().SetInt(GameUtils::AttemptsKey(level), attempts);
        model.gameDifficulty = difficulty;
        model.UpdateLevelData(stars, stageIndex);
    }
    /// Puts a marker under the three keys, so that a test can tell whether they were written.
    void MarkKeys() {
        // The marker is no valid record, so this belongs after InitStage, which would otherwise
        // take it for a broken one and repair it.
        for (const char* key : kKeys) store->SetString(key, "marker");
    }
    // False as soon as one key still holds the marker, so MarkKeys has to run before the call
    // under test.
    bool AllWritten() const {
        for (const char* key : kKeys)
            if (store->GetString(key, "") == "marker") return false;
        return true;
    }

    // The order of these members matters: each reference is initialized from the one above it, and
    // destruction runs backwards, so the engine and its components go before the log, the games
    // double and the store.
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
    // A search that may start at position 0 only can match nowhere but at the beginning, so this
    // is a prefix check. It covers the stage's own members and the first two levels, one open and
    // one locked.
    EXPECT_EQ(stage1.rfind(
                  "{\"id\":1,\"numberOfLevels\":16,\"maxLevelIndex\":16,\"starsCollected\":0,"
                  "\"PREF_STAGE\":\"tq2_stage1\",\"levels\":{"
                  "\"1\":{\"id\":1,\"starsCollected\":0,\"attempts\":0,\"isLocked\":false,\"difficulty\":0},"
                  "\"2\":{\"id\":2,\"starsCollected\":0,\"attempts\":0,\"isLocked\":true,\"difficulty\":0},",
                  0),
              0u)
        << stage1;
    // The keys are spelled out instead of taken from the constants, so a changed constant, which
    // would leave records already stored unread, fails here.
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
    // Level 10 is inserted before 9, and as text "10" also sorts before "9", so neither insertion
    // order nor text order would give the expected output.
    stage.levels[10] = Level{10, 3, 7, false, Difficulty::NORMAL};
    stage.levels[9] = Level{9, 1, 2, true, Difficulty::EASY};
    EXPECT_EQ(StageToJson(stage),
              "{\"id\":2,\"numberOfLevels\":2,\"maxLevelIndex\":10,\"starsCollected\":0,"
              "\"PREF_STAGE\":\"tq2_stage2_extnd\",\"levels\":{"
              "\"9\":{\"id\":9,\"starsCollected\":1,\"attempts\":2,\"isLocked\":true,\"difficulty\":0},"
              "\"10\":{\"id\":10,\"starsCollected\":3,\"attempts\":7,\"isLocked\":false,\"difficulty\":1}}}");
    // The record breaks the rules of stage 2, which has 16 levels and ends at 32, and still reads
    // back. StageFromJson does not enforce those rules; CheckStageRecord reports such faults.
    EXPECT_EQ(StageFromJson(StageToJson(stage)), stage);
}

TEST_F(StageManagerTest, AValidRecordIsUsedExactlyAsStoredWhateverTheMemberOrder) {
    // Members in reverse order, the levels too; the two members outside the rules stand as stored.
    Stage stage1 = Played(5);
    // The levels hold 3 + 2 + 1 + 3 + 2 = 11 stars, so a stored total of 5 shows that the total is
    // not compared with them. PREF_STAGE likewise has to be a text, but not the stage's own key.
    stage1.starsCollected = 5;
    stage1.PREF_STAGE = "elsewhere";
    // Levels 7 and 8 stay locked, so a gap among the open levels does not make a record invalid.
    stage1.levels[9].isLocked = false;  // opened by a cloud copy
    OrderedJson forward = OrderedJson::parse(StageToJson(stage1)), backward = OrderedJson::object();
    // The document keeps its members in the order they were added, so adding them from last to
    // first reverses it. The same is done for the levels and for the members inside each level.
    for (auto it = forward.rbegin(); it != forward.rend(); ++it) {
        if (it.key() != "levels") {
            backward[it.key()] = it.value();
            continue;
        }
        OrderedJson levels = OrderedJson::object();
        for (auto level = it.value().rbegin(); level != it.value().rend(); ++level) {
            OrderedJson members = OrderedJson::object();
            for (auto m = level.value().rbegin(); m != level.value().rend(); ++m)
                members[m.key()] = m.value();
            levels[level.key()] = members;
        }
        backward["levels"] = levels;
    }
    const std::string text = backward.dump();
    store->SetString(StageManager::PREF_STAGE1, text);
    model.InitStage();
    // Equality covers the odd total, the foreign PREF_STAGE and the gap, so loading may correct
    // none of them.
    EXPECT_EQ(*model.GetStage(1), stage1);
    EXPECT_EQ(store->GetString(StageManager::PREF_STAGE1, ""), text) << "a valid record is not written back";
    EXPECT_FALSE(store->HasKey("tq2_stage1.corrupt"));
    EXPECT_TRUE(log.Entries().empty());
    // Saving writes under the fixed key, whatever the record names.
    model.SaveProgressToPrefs();
    EXPECT_FALSE(store->HasKey("elsewhere"));
    EXPECT_EQ(StageFromJson(store->GetString(StageManager::PREF_STAGE1, "")), stage1);
}

TEST_F(StageManagerTest, UpdateLevelDataKeepsTheBestStarsAndAlwaysOpensAndStamps) {
    // Stars at or above the stored ones replace both stars and attempts, even when the attempts
    // get worse: 2 stars after 6 attempts replace 2 after 4. With fewer, as 1 against 3, both stay
    // and the counter of 8 is dropped. In all cases the level ends up open and marked NORMAL.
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
        // With level 5 alone the record is incomplete, so InitStage repairs it by adding the other
        // levels. Level 5 is valid by itself and keeps its stars and attempts, which is what the
        // cases build on.
        store->SetString(StageManager::PREF_STAGE1, StageToJson(stage1));
        model.InitStage();
        Win(5, 1, c.wonStars, c.counter, Difficulty::NORMAL);
        EXPECT_EQ(At(5), (Level{5, c.stars, c.attempts, false, Difficulty::NORMAL})) << c.name;
    }
}

TEST_F(StageManagerTest, UpdateLevelDataWritesNothingAndIgnoresOtherStages) {
    model.InitStage();
    MarkKeys();
    // Stage numbers outside 1 to 3 must leave level 1 untouched, its difficulty included.
    for (int stageIndex : {0, 4, -1}) Win(1, stageIndex, 3, 1, Difficulty::NORMAL);
    EXPECT_EQ(At(1), (Level{1, 0, 0, false, Difficulty::EASY}));
    Win(1, 1, 3, 1, Difficulty::NORMAL);
    EXPECT_EQ(At(1), (Level{1, 3, 1, false, Difficulty::NORMAL}));
    // A win lives in memory until something saves it; in the screen flow the UnlockNextLevel that
    // follows does so.
    for (const char* key : kKeys) EXPECT_EQ(store->GetString(key, ""), "marker");
}

TEST_F(StageManagerTest, UnlockNextLevelOpensAcrossStageEndsAndAlwaysWrites) {
    // The level to open is the one after hub.CurrentLevel, across the end of a stage too: 16 leads
    // to 17 and 32 to 33. Nothing opens after 48, for a stage other than 1 to 3, or for INT_MAX,
    // whose successor an int cannot hold.
    struct Case {
        int level, stage;
        std::vector<int> open;
    } cases[] = {
        {1, 1, {1, 2}},   {15, 1, {1, 16}}, {16, 1, {1, 17}}, {20, 2, {1, 21}}, {32, 2, {1, 33}},
        {40, 3, {1, 41}}, {48, 3, {1}},     {5, 0, {1}},      {5, 4, {1}},      {INT_MAX, 1, {1}},
    };
    for (const Case& c : cases) {
        // A new store for each case keeps the levels opened by the last one from being loaded
        // again. The assignment destroys the old store, so the new one has to be installed before
        // the model uses the settings.
        store = MakeMemorySettings();
        UseSettings(store.get());
        model.InitStage();
        MarkKeys();
        hub.CurrentLevel = c.level;
        hub.CurrentStage = c.stage;
        model.UnlockNextLevel();
        EXPECT_EQ(OpenLevels(), c.open) << "level " << c.level << " of stage " << c.stage;
        // The three records are written even when no level opened, as after level 48.
        EXPECT_TRUE(AllWritten()) << "level " << c.level;
        EXPECT_EQ(StageFromJson(store->GetString(StageManager::PREF_STAGE1, "")), *model.GetStage(1));
    }
}

TEST_F(StageManagerTest, UnlockLevelWithIdOpensWritesAndSubmitsTheScore) {
    games.SetSignedIn(true);
    model.InitStage();
    // InitStage is not repeated between the cases, so the open levels add up: 17 from the first is
    // still there in the last. Stage 9 does not exist and level 40 is not in stage 2, so those two
    // calls open nothing.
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
        // One score goes out per call, also for the calls that open nothing.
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
    // The current difficulty picks the board but does not change the score. Each level counts with
    // the difficulty stored at its win, so both boards receive 99 + 294 = 393.
    struct Case {
        Difficulty difficulty;
        const std::string& board;
    } cases[] = {{Difficulty::NORMAL, GPGServices::TarvelChamp_LB},
                 {Difficulty::EASY, GPGServices::TarvelCasualChamp_LB}};
    for (const Case& c : cases) {
        model.gameDifficulty = c.difficulty;
        // Level 3 is open already; the call is made for the score it submits.
        model.UnlockLevelWithID(3, 1);
        // Reading the last element of an empty list is undefined, so the test must stop here if
        // nothing was called.
        ASSERT_FALSE(games.Calls().empty());
        EXPECT_EQ(games.Calls().back().op, "report score");
        EXPECT_EQ(games.Calls().back().args, (std::vector<std::string>{"393", c.board}));
    }
}

TEST_F(StageManagerTest, ProgressScoreCanGoNegativeAndStaysWithin32Bits) {
    struct Case {
        const char* name;
        std::function<void(Stage&)> edit;
        int score;
    } cases[] = {
        {"more attempts than the base",
         [](Stage& s) {
             // The factor is the level number and the base for EASY is 100: (100 - 101) x 3 = -3.
             // The level has no stars and still counts, because its attempts are not zero.
             s.levels[3] = Level{3, 0, 101, false, Difficulty::EASY};
         },
         -3},
        {"a level never won",
         [](Stage& s) {
             // With zero attempts the level is left out; otherwise it would add (150 - 0) x 16 =
             // 2400.
             s.levels[16] = Level{16, 0, 0, false, Difficulty::NORMAL};
         },
         0},
        {"every level at the largest count",
         [](Stage& s) {
             // The level numbers 1 to 16 add up to 136, so the sum is (100 - 2147483647) x 136,
             // about -292 billion. It has to be computed in a wider type and then limited to
             // INT_MIN.
             for (auto& [n, level] : s.levels) level = Level{n, 0, INT_MAX, false, Difficulty::EASY};
         },
         INT_MIN},
    };
    for (const Case& c : cases) {
        Stage stage1 = FreshStage(1);
        c.edit(stage1);
        store->SetString(StageManager::PREF_STAGE1, StageToJson(stage1));
        model.InitStage();
        // Proves that the record was accepted as it stands, so the score below comes from the
        // edited levels and not from repaired ones.
        ASSERT_EQ(*model.GetStage(1), stage1) << c.name;
        EXPECT_EQ(model.ProgressScore(), c.score) << c.name;
    }
}

TEST_F(StageManagerTest, MaxLevelIndexAndLevelsUnlockedOutOfRange) {
    model.InitStage();
    // Opens 33 and 34 while stage 2 stays locked, which gives each stage a count of its own below:
    // 1, 0 and 2.
    model.RestoreUnlockedLevelsFromCloud(2, 3);
    // For a stage outside 1 to 3 the highest level reads as 1 and the number of open levels as 0.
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
    // The count starts at the first level of the stage, so 3 for stage 2 opens 17, 18 and 19. It
    // is limited to the 16 levels there are, and zero or less opens nothing. Level 1 appears in
    // each result because InitStage opened it.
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
        // Nothing is stored by the restore, so a caller who wants the opened levels to last has to
        // save them.
        for (const char* key : kKeys) EXPECT_EQ(store->GetString(key, ""), "marker");
    }
}

TEST_F(StageManagerTest, IsUnlockedGivesTheLockFlagItself) {
    model.InitStage();
    model.RestoreUnlockedLevelsFromCloud(1, 2);
    struct Case {
        int level, stage;
        // True means locked, so callers of IsUnlocked must read its result that way round. Level
        // 17 shows how the stage matters: open when asked for in stage 2, locked when asked for in
        // stage 1, which has no such level.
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
    // Locked levels and levels never won are stamped too. The stamp also moves the score of levels
    // already won: level 3, won on EASY at the first attempt, goes from (100 - 1) x 3 = 297 to
    // (150 - 1) x 3 = 447.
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
        // The restore changes memory only; levels 17 and 18 reach the disk through the save inside
        // UnlockLevelWithID, so that call has to come after it.
        model.RestoreUnlockedLevelsFromCloud(2, 2);
        model.UnlockLevelWithID(40, 3);
        // Copies are taken, so the comparison after the restart does not depend on the first
        // model.
        for (int s = 1; s <= 3; ++s) before.push_back(*model.GetStage(s));
        // The disk store ends with this block, so the memory store must be installed again first.
        // The file can then be opened anew as after a restart.
        UseSettings(store.get());
    }
    auto disk = OpenSettings(folder.Path());
    UseSettings(disk.get());
    // A second model on an object of its own starts without the first one's records, so what it
    // holds can only come from the file.
    StageManager& restarted = engine.CreateObject("restarted").Add<StageManager>();
    restarted.InitStage();
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(*restarted.GetStage(s), before[s - 1]) << "stage " << s;
    EXPECT_EQ(restarted.GetStage(1)->levels.at(2), (Level{2, 1, 7, false, Difficulty::NORMAL}));
    EXPECT_FALSE(restarted.IsUnlocked(40, 3));
    UseSettings(store.get());
}

/// A stored record that breaks the rules of its stage, and what its repair keeps.
struct RepairCase {
    // Becomes part of the test's name, so it must be unique and consist of letters, digits and
    // underscores.
    const char* name;
    int stage;
    std::function<void(SettingsStore&)> store;  // puts the broken value under the stage's key
    // One fault is named even where a record has several: with level 1 locked and 2 to 16 absent,
    // the line says that level 2 is missing.
    std::string fault;                          // as the error line gives it
    std::vector<int> open;                      // the stage's open levels after the repair
    std::vector<int> keptLevels;                // levels that keep stars, attempts and difficulty
    // Every number in keptLevels is looked up here, so the source must contain it. When no level
    // is kept it goes unused.
    Stage source = Stage{};                     // the record the broken value was made from
};

void PutText(SettingsStore& store, int stage, const std::string& text) {
    store.SetString(kKeys[stage - 1], text);
}

// The lambda captures the text and the stage by value because it runs long after this call has
// returned. Leaving out the kept levels means that the repair is expected to fill in each level
// fresh.
RepairCase TextCase(const char* name, int stage, std::string text, std::string fault, std::vector<int> open,
                    std::vector<int> kept = {}, Stage source = Played(4)) {
    return {name,
            stage,
            [=](SettingsStore& s) { PutText(s, stage, text); },
            std::move(fault),
            std::move(open),
            std::move(kept),
            std::move(source)};
}

/// Every level of the range but the one given.
std::vector<int> AllBut(int level, int first = 1, int last = 16) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        if (n != level) numbers.push_back(n);
    return numbers;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

/// Level 2 of a played record changed as a document.
std::string WithLevel2(const std::function<void(OrderedJson&)>& edit) {
    return Edited(Played(4), [&](OrderedJson& d) { edit(d["levels"]["2"]); });
}

// Each case gets a fixture of its own, so the store holds nothing from other cases and the log can
// be checked for exactly one line.
class StageRepairTest : public StageManagerTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(StageRepairTest, KeepsTheBrokenValueAsideAndRepairsWhatIsValid) {
    const RepairCase& c = GetParam();
    const std::string key = kKeys[c.stage - 1];
    // Stage 1 finished before a broken stage 2 or 3 is read.
    if (c.stage > 1) store->SetString(StageManager::PREF_STAGE1, StageToJson(Played(16)));
    // The record put in above has level 16 won, so a repaired stage 2 comes back with 17 open. A
    // repaired stage 3 stays locked, because stage 2 is not finished.
    c.store(*store);
    // The snapshot is taken before InitStage, which overwrites the key. The list gives the value
    // as a text whatever its kind, which the integer case needs.
    const std::vector<SettingsStore::Entry> before = store->List();
    std::string storedText;
    for (const auto& entry : before)
        if (entry.key == key) storedText = entry.value;

    model.InitStage();

    const Stage& stage = *model.GetStage(c.stage);
    // Checks the stored text again rather than the model, so a repair that stayed in memory only
    // would fail.
    StageRecordCheck again = CheckStageRecord(store->GetString(key, ""), c.stage);
    EXPECT_EQ(again.fault, "") << "the repaired record is stored and valid";
    EXPECT_EQ(again.stage, stage);
    std::vector<int> open;
    for (const auto& [n, level] : stage.levels)
        if (!level.isLocked) open.push_back(n);
    EXPECT_EQ(open, c.open);
    for (const auto& [n, level] : stage.levels) {
        // Locks are checked above: the repair may open a level that it keeps.
        Level expected{n, 0, 0, level.isLocked, Difficulty::EASY};
        if (std::find(c.keptLevels.begin(), c.keptLevels.end(), n) != c.keptLevels.end()) {
            expected = c.source.levels.at(n);
            // Stars, attempts and difficulty must match the source, while the lock is taken from
            // the result, since the repair may have opened the level.
            expected.isLocked = level.isLocked;
        }
        EXPECT_EQ(level, expected) << "level " << n;
    }
    // No case stores "(none)", so an absent copy cannot pass for a kept one.
    EXPECT_EQ(store->GetString(key + ".corrupt", "(none)"), storedText);
    // The log is read by index next, so the test has to stop if there is no entry. For stages 2
    // and 3 the count also shows that the finished stage 1 raised no error.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, Log::Level::Error);
    EXPECT_EQ(log.Entries()[0].text, "The stage record under " + key + " is not valid (" + c.fault +
                                         "); kept under " + key + ".corrupt and repaired");
}

// The cases fall into three groups. Text without usable levels is replaced by a fresh record; a
// wrong member of the stage is corrected and all levels are kept; a wrong level is reset alone.
// The repair opens everything up to the level after the highest won one, so Played(4) gives 1 to
// 5. If level 4 itself is broken, the wins reach only to 3, but 5 was stored open and stays so.
INSTANTIATE_TEST_SUITE_P(
    Cases, StageRepairTest,
    ::testing::Values(
        TextCase("Empty", 1, "{}", "id is missing", {1}),
        TextCase("NotJson", 1, "not json", "it does not parse", {1}),
        TextCase("EmptyText", 2, "", "it does not parse", {17}),
        TextCase("NotARecord", 1, "[1,2,3]", "it does not parse", {1}),
        TextCase("NoLevels", 1, Edited(Played(3), [](OrderedJson& d) { d.erase("levels"); }),
                 "it has no levels", {1}),
        TextCase("LevelsNotARecord", 1,
                 Edited(Played(3), [](OrderedJson& d) { d["levels"] = OrderedJson::array(); }),
                 "it has no levels", {1}),
        TextCase("OnlyALockedLevelOne", 1,
                 R"({"id":1,"numberOfLevels":16,"maxLevelIndex":16,"levels":{"1":{"id":1,"starsCollected":0,)"
                 R"("attempts":0,"isLocked":true,"difficulty":0}}})",
                 "level 2 is missing", {1}),
        TextCase("AllLocked", 1,
                 Edited(FreshStage(1), [](OrderedJson& d) { d["levels"]["1"]["isLocked"] = true; }),
                 "level 1 is locked", {1}, Range(2, 16), FreshStage(1)),
        TextCase("AllLockedAfterWins", 1,
                 Edited(Played(5),
                        [](OrderedJson& d) {
                            // All locks are lost but the wins are not: levels 1 to 5 open again
                            // because of their stars, and 6 opens as the one after them.
                            for (auto& level : d["levels"]) level["isLocked"] = true;
                        }),
                 "level 1 is locked", {1, 2, 3, 4, 5, 6}, Range(1, 16), Played(5)),
        TextCase("NegativeMaxLevelIndex", 1,
                 Edited(Played(4), [](OrderedJson& d) { d["maxLevelIndex"] = -1; }),
                 "maxLevelIndex is -1, not 16", {1, 2, 3, 4, 5}, Range(1, 16)),
        TextCase("HugeMaxLevelIndex", 1,
                 Edited(Played(4), [](OrderedJson& d) { d["maxLevelIndex"] = 2147483647; }),
                 "maxLevelIndex is 2147483647, not 16", {1, 2, 3, 4, 5}, Range(1, 16)),
        TextCase("MaxLevelIndexPast32Bits", 1,
                 Edited(Played(4), [](OrderedJson& d) { d["maxLevelIndex"] = 4294967296; }),
                 "maxLevelIndex is not a whole number", {1, 2, 3, 4, 5}, Range(1, 16)),
        TextCase("WrongNumberOfLevels", 1, Edited(Played(4), [](OrderedJson& d) { d["numberOfLevels"] = 1; }),
                 "numberOfLevels is 1, not 16", {1, 2, 3, 4, 5}, Range(1, 16)),
        TextCase("WrongId", 1, Edited(Played(4), [](OrderedJson& d) { d["id"] = "1"; }),
                 "id is not a whole number", {1, 2, 3, 4, 5}, Range(1, 16)),
        TextCase("PrefStageNotAText", 1, Edited(Played(4), [](OrderedJson& d) { d["PREF_STAGE"] = 7; }),
                 "PREF_STAGE is not a text", {1, 2, 3, 4, 5}, Range(1, 16)),
        // A broken level is filled fresh; it opens, as a level before the highest cleared.
        TextCase("LockOfTheWrongType", 1, WithLevel2([](OrderedJson& l) { l["isLocked"] = 0; }),
                 "level 2 has a member of the wrong type", {1, 2, 3, 4, 5}, AllBut(2)),
        TextCase("StarsAsText", 1, WithLevel2([](OrderedJson& l) { l["starsCollected"] = "2"; }),
                 "level 2 has a member of the wrong type", {1, 2, 3, 4, 5}, AllBut(2)),
        TextCase("TooManyStars", 1, WithLevel2([](OrderedJson& l) { l["starsCollected"] = 4; }),
                 "level 2 has 4 stars, not 0 to 3", {1, 2, 3, 4, 5}, AllBut(2)),
        TextCase("NegativeAttempts", 1, WithLevel2([](OrderedJson& l) { l["attempts"] = -1; }),
                 "level 2 has -1 attempts", {1, 2, 3, 4, 5}, AllBut(2)),
        TextCase("UnknownDifficulty", 1, WithLevel2([](OrderedJson& l) { l["difficulty"] = 2; }),
                 "level 2 has the difficulty 2", {1, 2, 3, 4, 5}, AllBut(2)),
        TextCase("IdOfAnotherLevel", 1, WithLevel2([](OrderedJson& l) { l["id"] = 7; }),
                 "level 2 has the id 7", {1, 2, 3, 4, 5}, AllBut(2)),
        TextCase("AMemberLeftOut", 1, WithLevel2([](OrderedJson& l) { l.erase("difficulty"); }),
                 "level 2 has no difficulty", {1, 2, 3, 4, 5}, AllBut(2)),
        TextCase("LastWonLevelBroken", 1,
                 Edited(Played(4), [](OrderedJson& d) { d["levels"]["4"] = OrderedJson::array(); }),
                 "level 4 is not a record", {1, 2, 3, 4, 5}, AllBut(4)),
        TextCase("ExtraLevels", 1,
                 Edited(Played(4),
                        [](OrderedJson& d) {
                            d["levels"]["17"] = d["levels"]["16"];
                            // The id is made to match its key, so the number 17 itself is the one
                            // thing wrong with the added level. The repair drops it and keeps 1 to
                            // 16.
                            d["levels"]["17"]["id"] = 17;
                        }),
                 "it holds a level other than 1 to 16", {1, 2, 3, 4, 5}, Range(1, 16)),
        TextCase("ALevelKeyOfAnotherForm", 1,
                 Edited(Played(4),
                        [](OrderedJson& d) {
                            // "03" reads as the number 3 but is not how the key is written. The
                            // entry does not count as level 3, which is therefore filled in fresh,
                            // and open, since level 4 was won.
                            d["levels"]["03"] = d["levels"]["3"];
                            d["levels"].erase("3");
                        }),
                 "it holds a level other than 1 to 16", {1, 2, 3, 4, 5}, AllBut(3)),
        RepairCase{"AnInteger",
                   3,
                   [](SettingsStore& s) { s.SetInt(StageManager::PREF_STAGE3, 42); },
                   "it is an integer",
                   {},
                   {},
                   FreshStage(3)},
        // Stage 1 was finished: the first level of stage 2 opens with the repair.
        TextCase("StageTwoOfTheWrongId", 2, Edited(FreshStage(2), [](OrderedJson& d) { d["id"] = 1; }),
                 "id is 1, not 2", {17}, Range(17, 32), FreshStage(2)),
        TextCase("StageThreeLevelsOfStageTwo", 3, StageToJson(FreshStage(2)), "id is 2, not 3", {})),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageManagerTest, ARecordStoredAsBytesIsKeptAsideAndRepairedWithItsStars) {
    // Another program wrote the record as a BLOB, which the store cannot read as a text.
    TempFolder folder;
    // The returned store is dropped at the end of the statement, so the file is closed before
    // SQLite opens it directly below.
    OpenSettings(folder.Path());  // creates the file and its table
    const std::string bytes = StageToJson(Played(3));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder.Path() / "settings.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        // The kind column says text while the value is bound as a BLOB; this mismatch is the
        // condition under test.
        sqlite3_prepare_v2(db, "INSERT INTO prefs(key, kind, value) VALUES('tq2_stage1', 'text', ?1)", -1,
                           &insert, nullptr);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
        sqlite3_bind_blob(insert, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // The statement has to be finalized before the close, because sqlite3_close refuses a
        // connection that still has open statements.
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    auto disk = OpenSettings(folder.Path());
    UseSettings(disk.get());
    model.InitStage();
    EXPECT_EQ(CheckStageRecord(disk->GetString(StageManager::PREF_STAGE1, ""), 1).fault, "");
    EXPECT_EQ(disk->GetString("tq2_stage1.corrupt", ""), bytes) << "the bytes are kept as they were";
    EXPECT_TRUE(Logged(log, Log::Level::Error,
                       "The stage record under tq2_stage1 is not valid (it is not stored as a text); kept "
                       "under tq2_stage1.corrupt and repaired"));
    const StageManager::Stage* repaired = model.GetStage(1);
    ASSERT_NE(repaired, nullptr);
    // Just the way of storing was wrong, so the repair must bring back the entire record, locks
    // included, and not a fresh one.
    EXPECT_EQ(*repaired, Played(3)) << "the stars of the levels it held survive the repair";
    UseSettings(store.get());
}

TEST_F(StageManagerTest, EveryBrokenValueGetsACopyOfItsOwn) {
    const char* texts[] = {"first", "{\"id\":1}", "third"};
    // Occupies a name in the middle of the sequence. The copies must take the plain name, then .2,
    // then skip to .4 instead of overwriting this one.
    store->SetString("tq2_stage1.corrupt.3", "kept earlier by hand");
    const char* expectedKeys[] = {"tq2_stage1.corrupt", "tq2_stage1.corrupt.2", "tq2_stage1.corrupt.4"};
    for (int i = 0; i < 3; ++i) {
        // Replaces the record repaired in the round before, so each round starts from a broken
        // value again. The second text parses and has the right id, so its fault is the next
        // member, numberOfLevels.
        store->SetString(StageManager::PREF_STAGE1, texts[i]);
        model.InitStage();
        EXPECT_TRUE(Logged(log, Log::Level::Error,
                           "The stage record under tq2_stage1 is not valid (" +
                               std::string(i == 1 ? "numberOfLevels is missing" : "it does not parse") +
                               "); kept under " + expectedKeys[i] + " and repaired"))
            << texts[i];
    }
    // Checked after all three rounds, so a later copy that overwrote an earlier one would show.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store->GetString(expectedKeys[i], ""), texts[i]);
    EXPECT_EQ(store->GetString("tq2_stage1.corrupt.3", ""), "kept earlier by hand");
    model.InitStage();  // the repaired record is valid: nothing more is kept
    EXPECT_FALSE(store->HasKey("tq2_stage1.corrupt.5"));
}

TEST_F(StageManagerTest, ARepairedRecordPlaysOnAndSurvivesARestart) {
    TempFolder folder;
    {
        auto disk = OpenSettings(folder.Path());
        UseSettings(disk.get());
        // Only maxLevelIndex is wrong, so the repair sets it to 16 and keeps the six wins and the
        // open level 7.
        disk->SetString(StageManager::PREF_STAGE1,
                        Edited(Played(6), [](OrderedJson& d) { d["maxLevelIndex"] = -5; }));
        model.InitStage();
        Win(7, 1, 2, 4, Difficulty::EASY);
        // Opens level 8 and writes the records, which also puts the win of level 7 on the disk.
        model.UnlockNextLevel();
        UseSettings(store.get());
    }
    auto disk = OpenSettings(folder.Path());
    UseSettings(disk.get());
    // Removes the error line of the first repair, so any entry found below stems from the
    // restarted model.
    log.Clear();
    StageManager& restarted = engine.CreateObject("restarted").Add<StageManager>();
    restarted.InitStage();
    EXPECT_TRUE(log.Entries().empty()) << "a repaired record is valid from then on";
    // Played(6) carries the correct maxLevelIndex of 16, so the comparison also proves that the
    // corrected value was stored, along with the two changes made after the repair.
    Stage expected = Played(6);
    expected.levels[7] = Level{7, 2, 4, false, Difficulty::EASY};
    expected.levels[8].isLocked = false;
    EXPECT_EQ(*restarted.GetStage(1), expected);
    UseSettings(store.get());
}

}  // namespace

// The hub's start-up in a real launch of the game.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/engine/widgets.h"
#include "progress/stage_manager.h"
#include "support/game_fixture.h"

namespace {

using Difficulty = StageManager::Difficulty;
using Level = StageManager::Level;
using Stage = StageManager::Stage;

// Indexed by stage id minus one, as stage ids start at 1.
const char* const kStageKeys[] = {StageManager::PREF_STAGE1, StageManager::PREF_STAGE2,
                                  StageManager::PREF_STAGE3};
// A first launch must leave a value under all six keys; the second-launch test compares them as
// one snapshot.
const char* const kWatchedKeys[] = {StageManager::PREF_STAGE1,     StageManager::PREF_STAGE2,
                                    StageManager::PREF_STAGE3,     GameConstants::PREF_DIFFICULTY,
                                    GameConstants::PREF_FIRST_RUN, GameConstants::PREF_DIFFICULTY_FIX};

/// Forwards to another store and counts the writes under each key.
class CountingSettings final : public SettingsStore {
public:
    // Keeps a pointer without owning the store, so the inner store must outlive its use here or be
    // replaced through Wrap.
    explicit CountingSettings(SettingsStore& inner) : inner_(&inner) {}
    /// Forwards to another store from now on, with no writes counted.
    void Wrap(SettingsStore& inner) {
        inner_ = &inner;
        writes_.clear();
    }
    int Writes(const std::string& key) const {
        // Looks the key up with find, so asking about a key that was never written gives 0 and
        // adds no entry.
        auto found = writes_.find(key);
        return found == writes_.end() ? 0 : found->second;
    }
    void Reset() { writes_.clear(); }

    int GetInt(std::string_view key, int defaultValue) const override {
        return inner_->GetInt(key, defaultValue);
    }
    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        return inner_->GetString(key, defaultValue);
    }
    void SetInt(std::string_view key, int value) override {
        // Counts the call even when the value equals the stored one, which makes a needless
        // rewrite visible.
        ++writes_[std::string(key)];
        inner_->SetInt(key, value);
    }
    void SetString(std::string_view key, std::string_view value) override {
        ++writes_[std::string(key)];
        inner_->SetString(key, value);
    }
    bool HasKey(std::string_view key) const override { return inner_->HasKey(key); }
    std::vector<Entry> List() const override { return inner_->List(); }

private:
    SettingsStore* inner_;
    std::map<std::string, int> writes_;
};

/// A stage record as a first run builds it.
Stage FirstRunRecord(int id, const char* key) {
    Stage stage;
    stage.id = id;
    stage.numberOfLevels = 16;
    stage.maxLevelIndex = 16 * id;
    stage.PREF_STAGE = key;
    // Stage ids map to consecutive blocks of 16: id 2 gives levels 17 to 32 and a maxLevelIndex of
    // 32. The locked flag is false for level 1 alone, so stages 2 and 3 start fully locked.
    for (int n = 16 * (id - 1) + 1; n <= 16 * id; ++n)
        stage.levels[n] = Level{n, 0, 0, n != 1, Difficulty::EASY};
    return stage;
}

class HubStartupTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Comes after the base set-up so that this choice of store is the one in force, and the
        // game's writes pass through the counter.
        UseSettings(&counting);
    }

    /// Ends this run; the next engine starts on the same store and builds nothing yet.
    void NewEngine() {
        // The old engine is destroyed before the new one is made; assigning directly would let
        // both exist at once.
        engine.reset();
        engine = std::make_unique<Engine>();
        // Input pumps belong to an engine, so each replacement needs its own to keep the fixture's
        // games and ads services pumped every frame.
        engine->AddInputPump([this] {
            games.Pump();
            ads.Pump();
        });
        RegisterScenes(*engine);
    }
    // Dereferences the lookup unchecked, so it may be called only once a scene with the GameMaster
    // object has been built.
    StageManager& model() { return *engine->Find("GameMaster")->Get<StageManager>(); }
    PopupList& Popup(SceneObject* object) { return *object->Get<PopupList>(); }
    // Reads the inner store directly and leaves out absent keys, so the size of the result shows
    // how many of the watched keys are stored. Other settings cannot disturb the comparison.
    std::map<std::string, std::string> Watched() const {
        std::map<std::string, std::string> values;
        for (const auto& entry : settings->List())
            for (const char* key : kWatchedKeys)
                if (entry.key == key) values[key] = entry.value;
        return values;
    }
    std::optional<Stage> StoredStage(const char* key) const {
        // A record that does not parse gives an empty optional, which compares unequal to any
        // expected Stage, so the check fails without a dereference.
        return StageFromJson(settings->GetString(key, ""));
    }

    // The base class member settings is built first, so this reference is valid. Replacing that
    // store later requires a call to Wrap.
    CountingSettings counting{*settings};
};

TEST_F(HubStartupTest, FreshInstallationStoresFirstRunRecordsAndASecondLaunchChangesNothing) {
    Launch();
    EXPECT_EQ(hub().stageManager, &model());
    for (int id = 1; id <= 3; ++id) {
        EXPECT_EQ(StoredStage(kStageKeys[id - 1]), FirstRunRecord(id, kStageKeys[id - 1])) << "stage " << id;
        EXPECT_EQ(counting.Writes(kStageKeys[id - 1]), 2) << "built, then stamped by the one-time fix";
    }
    EXPECT_EQ(settings->GetString(GameConstants::PREF_DIFFICULTY, ""), "EASY");
    // The fallback of -1 separates a stored 0 from a missing key; the same holds for the marker
    // below.
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_FIRST_RUN, -1), 0);
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_DIFFICULTY_FIX, -1), 0);
    EXPECT_EQ(model().gameDifficulty, Difficulty::EASY);
    EXPECT_EQ(Popup(gui().DifficultyPopup).Value(), "EASY");
    EXPECT_EQ(Popup(gui().DifficultyPopupHelp).Value(), "EASY");

    const auto first = Watched();
    ASSERT_EQ(first.size(), 6u);
    // Drops the counts of the first launch so that the checks below see only what the second one
    // writes.
    counting.Reset();
    NewEngine();
    Launch();
    EXPECT_EQ(Watched(), first);
    // The snapshot alone would miss a rewrite of identical records, so the write counts are
    // checked too.
    for (const char* key : kStageKeys) EXPECT_EQ(counting.Writes(key), 0) << key << ": the fix ran again";
    EXPECT_EQ(model().GetLevelsUnlocked(1), 1);
}

// A first run forces EASY whatever is stored. Later runs keep the stored word exactly, even an
// unknown one: "HARD" stays in the store and on both lists while the model ends at NORMAL. Only a
// missing word falls back to EASY.
TEST_F(HubStartupTest, StoredDifficultyIsSettledShownOnBothListsAndWrittenBack) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool firstRun;
        std::string word;
        Difficulty model;
    } cases[] = {
        {"first run", std::nullopt, true, "EASY", Difficulty::EASY},
        {"first run overrides a stored word", "NORMAL", true, "EASY", Difficulty::EASY},
        {"NORMAL", "NORMAL", false, "NORMAL", Difficulty::NORMAL},
        {"EASY", "EASY", false, "EASY", Difficulty::EASY},
        {"absent after the first run", std::nullopt, false, "EASY", Difficulty::EASY},
        {"unknown word", "HARD", false, "HARD", Difficulty::NORMAL},
        {"case matters", "easy", false, "easy", Difficulty::NORMAL},
    };
    for (const Case& c : cases) {
        settings = MakeMemorySettings();
        // Must directly follow the replacement above, which destroyed the store the counter was
        // still pointing at.
        counting.Wrap(*settings);
        if (c.stored) settings->SetString(GameConstants::PREF_DIFFICULTY, *c.stored);
        // A stored 0 marks the first run as done; leaving the key out makes the launch count as a
        // first run.
        if (!c.firstRun) settings->SetInt(GameConstants::PREF_FIRST_RUN, 0);
        NewEngine();
        engine->Launch();  // the scene is built; the hub starts with the first frame
        // What the hub must replace or keep.
        model().gameDifficulty = Difficulty::NORMAL;
        // Starts from values other than the expected LEVELS and 0, so the checks prove that
        // start-up sets them.
        hub().GAMEMODE = GameMaster::GameMode::MARATHON;
        hub().TotalAttemptsGlobal = 7;
        std::vector<std::string> seen, seenHelp;
        PopupList& list = Popup(gui().DifficultyPopup);
        PopupList& helpList = Popup(gui().DifficultyPopupHelp);
        // Added before the first frame because start-up sets the lists during it, and a later
        // probe would miss that change.
        list.AddOnChange("probe", [&] { seen.push_back(list.Value()); });
        helpList.AddOnChange("probe", [&] { seenHelp.push_back(helpList.Value()); });
        engine->RunFrame();

        EXPECT_EQ(settings->GetString(GameConstants::PREF_DIFFICULTY, "?"), c.word) << c.name;
        EXPECT_EQ(Popup(gui().DifficultyPopup).Value(), c.word) << c.name;
        EXPECT_EQ(Popup(gui().DifficultyPopupHelp).Value(), c.word) << c.name;
        // Each list told its handlers of the word (the difficulty command may set both again).
        ASSERT_FALSE(seen.empty()) << c.name;
        // Stops the test here if nothing was recorded, since calling front on an empty vector is
        // undefined.
        ASSERT_FALSE(seenHelp.empty()) << c.name;
        EXPECT_EQ(seen.front(), c.word) << c.name;
        EXPECT_EQ(seenHelp.front(), c.word) << c.name;
        EXPECT_EQ(model().gameDifficulty, c.model) << c.name;
        EXPECT_EQ(hub().GAMEMODE, GameMaster::GameMode::LEVELS) << c.name;
        EXPECT_EQ(hub().TotalAttemptsGlobal, 0) << c.name;
    }
}

// Returning player on NORMAL: the stored records say EASY and the marker key is absent, so
// start-up must restamp all 48 levels and leave the rest of each record alone.
TEST_F(HubStartupTest, NormalWithoutTheFixMarkerStampsEveryLevelAndWritesOnce) {
    std::vector<Stage> records;
    for (int id = 1; id <= 3; ++id) {
        records.push_back(FirstRunRecord(id, kStageKeys[id - 1]));
        settings->SetString(kStageKeys[id - 1], StageToJson(records.back()));
    }
    // Gives two levels non-default progress so that a rebuild from scratch would show. Level 2,
    // for example, must keep its 1 and 9 and change only from EASY to NORMAL.
    records[0].levels[1] = Level{1, 3, 2, false, Difficulty::EASY};
    records[0].levels[2] = Level{2, 1, 9, false, Difficulty::EASY};
    // Stores stage 1 again, because the loop saved it before these edits. Seeding goes to the
    // inner store, so it adds nothing to the write counts.
    settings->SetString(kStageKeys[0], StageToJson(records[0]));
    settings->SetString(GameConstants::PREF_DIFFICULTY, "NORMAL");
    settings->SetInt(GameConstants::PREF_FIRST_RUN, 0);

    Launch();
    for (int id = 1; id <= 3; ++id) {
        // Works on a copy and changes only the difficulty, so equality also proves that every
        // other field survived.
        Stage expected = records[id - 1];
        for (auto& [number, level] : expected.levels) level.difficulty = Difficulty::NORMAL;
        EXPECT_EQ(StoredStage(kStageKeys[id - 1]), expected) << "stage " << id;
        // One write here against two on a fresh installation, where the record is also built
        // first.
        EXPECT_EQ(counting.Writes(kStageKeys[id - 1]), 1) << "stage " << id;
    }
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_DIFFICULTY_FIX, -1), 0);
    EXPECT_EQ(model().gameDifficulty, Difficulty::NORMAL);
}

}  // namespace

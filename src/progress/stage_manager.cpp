// The stage model: the three stage records, their stored form, wins, unlocking and the progress score.
//
// [SECTION] The stored form
// [SECTION] Loading and building the records
// [SECTION] Wins and unlocking
// [SECTION] Questions about the records
#include "progress/stage_manager.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "core/game_master.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/store/settings.h"
#include "progress/game_utils.h"
#include "services/gpg_services.h"

namespace {

using Level = StageManager::Level;
using Stage = StageManager::Stage;
using Difficulty = StageManager::Difficulty;

// Held in 64 bits so that sums and stored numbers can be compared with the 32-bit limits before
// they are narrowed.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLevelsPerStage = 16;
// A level adds (base - attempts) * id to the progress score: level 10 won on NORMAL in 4 attempts
// gives (150 - 4) * 10 = 1460.
constexpr std::int64_t kEasyBase = 100;
constexpr std::int64_t kNormalBase = 150;

/// Reads a member that holds a whole number in the 32-bit range into out. An absent member leaves
/// out alone; false when the member holds anything else.
bool ReadInt(const Json& object, const char* name, std::int32_t& out) {
    auto member = object.find(name);
    if (member == object.end()) return true;
    // Unsigned numbers are tested first because the JSON library counts them as integers too; one
    // above the signed 64-bit range would wrap when read as int64 and could slip through the range
    // check.
    if (member->is_number_unsigned()) {
        auto value = member->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(kInt32Max)) return false;
        out = static_cast<std::int32_t>(value);
        return true;
    }
    if (member->is_number_integer()) {
        auto value = member->get<std::int64_t>();
        if (value < kInt32Min || value > kInt32Max) return false;
        out = static_cast<std::int32_t>(value);
        return true;
    }
    if (member->is_number_float()) {
        double value = member->get<double>();
        // 3.0 reads as 3, while 3.5 is refused. The range test must precede the cast, since
        // converting an out-of-range double to an integer is undefined.
        if (!std::isfinite(value) || value != std::trunc(value) || value < kInt32Min || value > kInt32Max)
            return false;
        out = static_cast<std::int32_t>(value);
        return true;
    }
    return false;
}

// Follows ReadInt: an absent member succeeds and leaves the caller's default in place. A number
// such as 0 or 1 is not taken for a boolean.
bool ReadBool(const Json& object, const char* name, bool& out) {
    auto member = object.find(name);
    if (member == object.end()) return true;
    if (!member->is_boolean()) return false;
    out = member->get<bool>();
    return true;
}

bool ReadString(const Json& object, const char* name, std::string& out) {
    auto member = object.find(name);
    if (member == object.end()) return true;
    if (!member->is_string()) return false;
    out = member->get<std::string>();
    return true;
}

void AppendInt(std::string& text, std::int32_t value) {
    // A 32-bit value needs at most 11 characters with its sign, so to_chars cannot run out of
    // room. It writes no terminator, hence the append up to the returned end.
    char digits[16];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

/// A level number written as a member name: decimal digits with an optional minus sign.
std::optional<std::int32_t> ParseLevelNumber(std::string_view name) {
    std::int32_t number = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The whole name must be consumed, so "7x" and an empty name are refused. "07" still reads as
    // 7 here; CheckStageRecord turns that spelling away itself.
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return number;
}

// The lenient reader behind StageFromJson: absent members keep the defaults of Level, and stars,
// attempts and difficulty are not held to a range. LevelFault is the strict counterpart.
std::optional<Level> LevelFromJson(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    Level level;
    std::int32_t difficulty = static_cast<std::int32_t>(level.difficulty);
    if (!ReadInt(object, "id", level.id) || !ReadInt(object, "starsCollected", level.starsCollected) ||
        !ReadInt(object, "attempts", level.attempts) || !ReadBool(object, "isLocked", level.isLocked) ||
        !ReadInt(object, "difficulty", difficulty))
        return std::nullopt;
    level.difficulty = static_cast<Difficulty>(difficulty);
    return level;
}

// Builds the frame only. The levels map stays empty until PopulateLevels, CheckStageRecord or
// RepairStage fills it.
Stage NewStage(std::int32_t id, const char* key, std::int32_t maxLevelIndex) {
    Stage stage;
    stage.id = id;
    stage.PREF_STAGE = key;
    stage.numberOfLevels = kLevelsPerStage;
    stage.maxLevelIndex = maxLevelIndex;
    return stage;
}

/// The first free key to keep a broken value of key under: key.corrupt, then key.corrupt.2, ...
std::string FreeCorruptKey(const SettingsStore& store, const std::string& key) {
    std::string kept = key + ".corrupt";
    // Stops at the first key the store lacks, so an earlier kept copy is not overwritten: with
    // key.corrupt and key.corrupt.2 taken, the result is key.corrupt.3.
    for (int n = 2; store.HasKey(kept); ++n) kept = key + ".corrupt." + std::to_string(n);
    return kept;
}

/// What a stage's record must be: its frame and the level numbers it holds.
struct StageRules {
    std::int32_t id;
    const char* key;
    std::int32_t firstLevel;
    std::int32_t maxLevelIndex;
};

// Checks and repairs use these fixed bounds, whereas RangeOf follows the maxLevelIndex values of
// the stages in memory. Any other stage number has no rules, and callers must handle that before
// using the result.
std::optional<StageRules> RulesOf(std::int32_t stageIndex) {
    switch (stageIndex) {
        case 1:
            return StageRules{1, StageManager::PREF_STAGE1, 1, 16};
        case 2:
            return StageRules{2, StageManager::PREF_STAGE2, 17, 32};
        case 3:
            return StageRules{3, StageManager::PREF_STAGE3, 33, 48};
        default:
            return std::nullopt;
    }
}

/// Why the member is not the whole number expected, or empty when it is.
std::string IntFault(const Json& object, const char* name, std::int32_t expected) {
    // Asked separately because ReadInt treats an absent member as success.
    if (!object.contains(name)) return std::string(name) + " is missing";
    std::int32_t value = 0;
    if (!ReadInt(object, name, value)) return std::string(name) + " is not a whole number";
    if (value != expected)
        return std::string(name) + " is " + std::to_string(value) + ", not " + std::to_string(expected);
    return {};
}

/// Reads one stored level numbered number into out; empty when it is valid, else why not.
std::string LevelFault(const Json& object, std::int32_t number, Level& out) {
    if (!object.is_object()) return "is not a record";
    // ReadInt and ReadBool let an absent member pass, so presence is checked first. On a later
    // fault out may be partly filled, and the caller must drop it.
    for (const char* name : {"id", "starsCollected", "attempts", "isLocked", "difficulty"})
        if (!object.contains(name)) return std::string("has no ") + name;
    std::int32_t difficulty = 0;
    if (!ReadInt(object, "id", out.id) || !ReadInt(object, "starsCollected", out.starsCollected) ||
        !ReadInt(object, "attempts", out.attempts) || !ReadBool(object, "isLocked", out.isLocked) ||
        !ReadInt(object, "difficulty", difficulty))
        return "has a member of the wrong type";
    // The id repeats the number the level is stored under; the two must agree, because lookups go
    // by the map key while the score multiplies by the id.
    if (out.id != number) return "has the id " + std::to_string(out.id);
    if (out.starsCollected < 0 || out.starsCollected > 3)
        return "has " + std::to_string(out.starsCollected) + " stars, not 0 to 3";
    if (out.attempts < 0) return "has " + std::to_string(out.attempts) + " attempts";
    if (difficulty != 0 && difficulty != 1) return "has the difficulty " + std::to_string(difficulty);
    out.difficulty = static_cast<Difficulty>(difficulty);
    return {};
}

/// Opens level n of the record, if the record has it.
void Open(Stage& stage, std::int64_t n) {
    // UnlockNextLevel computes n in 64 bits, so it can lie one past the 32-bit range and must be
    // tested before narrowing. The lookup uses find so that a missing level is not created by
    // opening it.
    if (n < kInt32Min || n > kInt32Max) return;
    auto found = stage.levels.find(static_cast<std::int32_t>(n));
    if (found != stage.levels.end()) found->second.isLocked = false;
}

/// Calls visit on every level of the record numbered first to last, in ascending order. Walks the
/// record's own levels, so a stored range of any width costs only the levels it holds.
template <class StageT, class Visit>
void ForEachInRange(StageT& stage, std::int64_t first, std::int64_t last, Visit visit) {
    // Bounds are clamped before they are narrowed to the key type. A reversed range, such as the
    // {1, 0} of an unknown stage, must return early: its lower_bound could lie beyond end, and the
    // loop would then run off the map.
    if (first < kInt32Min) first = kInt32Min;
    if (last > kInt32Max) last = kInt32Max;
    if (first > last) return;
    auto end = stage.levels.upper_bound(static_cast<std::int32_t>(last));
    for (auto it = stage.levels.lower_bound(static_cast<std::int32_t>(first)); it != end; ++it)
        visit(it->second);
}

}  // namespace

// Either mark is enough: a level stored with 2 attempts and no stars counts as won. Repairs,
// BetterResult and the level grid's guide all rest on this definition.
bool LevelWon(const StageManager::Level& level) {
    return level.attempts >= 1 || level.starsCollected >= 1;
}

// Compares in order: won before not won, more stars, fewer attempts, then NORMAL before EASY.
// Three stars in 9 attempts therefore beat two stars in 1. The order is strict: equal results, or
// two levels not won, give false both ways.
bool BetterResult(const StageManager::Level& a, const StageManager::Level& b) {
    if (LevelWon(a) != LevelWon(b)) return LevelWon(a);
    if (!LevelWon(a)) return false;
    if (a.starsCollected != b.starsCollected) return a.starsCollected > b.starsCollected;
    if (a.attempts != b.attempts) return a.attempts < b.attempts;
    return a.difficulty == Difficulty::NORMAL && b.difficulty == Difficulty::EASY;
}

// [SECTION] The stored form -----------------------------------------------------------------------

// Written by hand rather than through a document: the layout is fixed, and it runs on every win.
std::string StageToJson(const StageManager::Stage& stage) {
    std::string text;
    // An estimate that avoids repeated growth while appending; a longer text still fits, as the
    // string grows by itself.
    text.reserve(128 + stage.PREF_STAGE.size() + 96 * stage.levels.size());
    text += "{\"id\":";
    AppendInt(text, stage.id);
    text += ",\"numberOfLevels\":";
    AppendInt(text, stage.numberOfLevels);
    text += ",\"maxLevelIndex\":";
    AppendInt(text, stage.maxLevelIndex);
    text += ",\"starsCollected\":";
    AppendInt(text, stage.starsCollected);
    text += ",\"PREF_STAGE\":";
    text += ToCompactJson(OrderedJson(stage.PREF_STAGE));  // escaped as JSON wants
    text += ",\"levels\":{";
    // Empty before the first level and a comma afterwards, so a stage without levels yields an
    // empty object and no trailing comma appears.
    const char* separator = "";
    for (const auto& [number, level] : stage.levels) {
        text += separator;
        separator = ",";
        text += '"';
        AppendInt(text, number);
        text += "\":{\"id\":";
        AppendInt(text, level.id);
        text += ",\"starsCollected\":";
        AppendInt(text, level.starsCollected);
        text += ",\"attempts\":";
        AppendInt(text, level.attempts);
        text += level.isLocked ? ",\"isLocked\":true" : ",\"isLocked\":false";
        text += ",\"difficulty\":";
        AppendInt(text, static_cast<std::int32_t>(level.difficulty));
        text += '}';
    }
    text += "}}";
    return text;
}

// All or nothing: one bad level name or member rejects the whole text. Absent members keep their
// defaults, and a text without levels gives a stage with none. PopulateStage uses this only for
// stages that have no rules.
std::optional<StageManager::Stage> StageFromJson(std::string_view text) {
    std::optional<Json> document = ParseJson(text);
    if (!document || !document->is_object()) return std::nullopt;
    Stage stage;
    if (!ReadInt(*document, "id", stage.id) || !ReadInt(*document, "numberOfLevels", stage.numberOfLevels) ||
        !ReadInt(*document, "maxLevelIndex", stage.maxLevelIndex) ||
        !ReadInt(*document, "starsCollected", stage.starsCollected) ||
        !ReadString(*document, "PREF_STAGE", stage.PREF_STAGE))
        return std::nullopt;
    auto levels = document->find("levels");
    if (levels == document->end()) return stage;
    if (!levels->is_object()) return std::nullopt;
    for (const auto& [name, value] : levels->items()) {
        std::optional<std::int32_t> number = ParseLevelNumber(name);
        std::optional<Level> level = LevelFromJson(value);
        if (!number || !level) return std::nullopt;
        stage.levels.insert_or_assign(*number, *level);
    }
    return stage;
}

// Looks for the first fault and salvages valid levels in the same pass. With a fault, the returned
// stage is a new frame holding just the levels that passed, ready for RepairStage to complete;
// without one, it is the stored record in full.
StageRecordCheck CheckStageRecord(std::string_view text, std::int32_t stageIndex) {
    StageRecordCheck check;
    const std::optional<StageRules> rules = RulesOf(stageIndex);
    assert(rules && "a stage record belongs to stage 1, 2 or 3");
    if (!rules) return {{}, "there is no such stage"};
    check.stage = NewStage(rules->id, rules->key, rules->maxLevelIndex);
    // Keeps the first reason and ignores later ones. Checking goes on after a fault so that the
    // remaining good levels are still collected.
    auto fault = [&check](std::string why) {
        if (check.fault.empty()) check.fault = std::move(why);
    };

    std::optional<Json> document = ParseJson(text);
    if (!document || !document->is_object()) return {check.stage, "it does not parse"};
    // The frame as stored; a member left out keeps the value of a new record.
    Stage stored = check.stage;
    fault(IntFault(*document, "id", rules->id));
    fault(IntFault(*document, "numberOfLevels", kLevelsPerStage));
    fault(IntFault(*document, "maxLevelIndex", rules->maxLevelIndex));
    if (!ReadInt(*document, "starsCollected", stored.starsCollected))
        fault("starsCollected is not a whole number");
    if (!ReadString(*document, "PREF_STAGE", stored.PREF_STAGE)) fault("PREF_STAGE is not a text");

    auto levels = document->find("levels");
    if (levels == document->end() || !levels->is_object()) {
        fault("it has no levels");
    } else {
        std::map<std::int32_t, std::string> broken;
        for (const auto& [name, value] : levels->items()) {
            std::optional<std::int32_t> number = ParseLevelNumber(name);
            // Comparing the name with the printed number refuses spellings such as "07", which
            // would otherwise parse to 7 and compete with "7" for the same entry.
            if (!number || *number < rules->firstLevel || *number > rules->maxLevelIndex ||
                name != std::to_string(*number)) {
                fault("it holds a level other than " + std::to_string(rules->firstLevel) + " to " +
                      std::to_string(rules->maxLevelIndex));
                continue;
            }
            Level level;
            if (std::string why = LevelFault(value, *number, level); !why.empty()) {
                // Set aside by number rather than reported at once, so that the loop below names
                // the lowest level that is broken or missing, whatever order the members came in.
                broken.emplace(*number, "level " + name + " " + why);
                continue;
            }
            check.stage.levels.insert_or_assign(*number, level);
        }
        // Every number of the stage must have passed, 17 to 32 for stage 2. A level absent from
        // both maps was not stored at all.
        for (std::int32_t n = rules->firstLevel; n <= rules->maxLevelIndex; ++n) {
            if (check.stage.levels.count(n)) continue;
            auto why = broken.find(n);
            fault(why != broken.end() ? why->second : "level " + std::to_string(n) + " is missing");
        }
    }
    // No earlier level exists whose win would open level 1. The locked level stays among the
    // salvaged ones, and RepairStage opens it.
    if (rules->id == 1) {
        auto first = check.stage.levels.find(rules->firstLevel);
        if (first != check.stage.levels.end() && first->second.isLocked) fault("level 1 is locked");
    }
    // Only a record without faults brings its stored starsCollected and PREF_STAGE along. The
    // levels move into stored first, because the next assignment replaces the whole stage.
    if (check.fault.empty()) {
        stored.levels = std::move(check.stage.levels);
        check.stage = std::move(stored);
    }
    return check;
}

// [SECTION] Loading and building the records ----------------------------------------------------

void StageManager::InitStage() {
    // In this order: the level numbers of a new stage follow the previous stage's loaded record.
    stage1 = PopulateStage(NewStage(1, PREF_STAGE1, 16));
    // A repair looks back as well: it opens level 17 when the last level of stage1 was won, so
    // stage1 must already be in place.
    stage2 = PopulateStage(NewStage(2, PREF_STAGE2, 32));
    stage3 = PopulateStage(NewStage(3, PREF_STAGE3, 48));
}

StageManager::Stage StageManager::PopulateStage(Stage stage) {
    SettingsStore& store = Settings();
    // NAN_TEXT serves as the answer for "no text here". It does not tell an absent key from a
    // value of another type, which the branch below sorts out.
    const std::string text = store.GetString(stage.PREF_STAGE, NAN_TEXT);
    const bool known = RulesOf(stage.id).has_value();
    if (text == NAN_TEXT) {
        // An integer under the key also reads as absent; it is kept like any other broken value.
        if (known && store.HasKey(stage.PREF_STAGE)) {
            // A value stored as something else than a text (a BLOB another program wrote, say):
            // what of it still reads as a record is repaired like any broken text.
            if (std::optional<std::string> raw = store.UnreadableValue(stage.PREF_STAGE)) {
                StageRecordCheck check = CheckStageRecord(*raw, stage.id);
                // Repaired even when the check found no fault: the storage type is itself the
                // fault, and the repair writes the record back as a text.
                return RepairStage(std::move(check.stage), *raw, "it is not stored as a text");
            }
            // Asking again with a different default shows whether the first answer was only the
            // default or a stored text equal to NAN_TEXT. The latter goes on to PopulateLevels.
            if (store.GetString(stage.PREF_STAGE, "").empty()) {
                const std::string number = std::to_string(store.GetInt(stage.PREF_STAGE, 0));
                return RepairStage(std::move(stage), number, "it is an integer");
            }
        }
        PopulateLevels(stage);
        return stage;
    }
    if (!known) {
        // A stage of no known number has no rules to hold its record to.
        if (std::optional<Stage> stored = StageFromJson(text)) return *std::move(stored);
        PopulateLevels(stage);
        return stage;
    }
    StageRecordCheck check = CheckStageRecord(text, stage.id);
    // A valid record is returned without being written back; the store is touched only when a
    // stage is built or repaired.
    if (check.fault.empty()) return std::move(check.stage);
    return RepairStage(std::move(check.stage), text, check.fault);
}

// Copies the stored text aside, fills in the missing levels, opens what the progress implies, and
// writes the result under the original key. Levels that passed the check keep their stars,
// attempts and difficulty.
StageManager::Stage StageManager::RepairStage(Stage salvaged, const std::string& storedText,
                                              const std::string& fault) {
    SettingsStore& store = Settings();
    const std::string key = salvaged.PREF_STAGE;
    // The copy goes first: should the game stop between the two writes, the next start finds
    // the broken record again and keeps it once more, but nothing is ever lost.
    const std::string kept = FreeCorruptKey(store, key);
    store.SetString(kept, storedText);
    Log::Error("The stage record under " + key + " is not valid (" + fault + "); kept under " + kept +
               " and repaired");

    Stage stage = std::move(salvaged);
    // The stage id must be 1, 2 or 3, as the rules are dereferenced unchecked. PopulateStage
    // ensures this by repairing only known stages.
    const StageRules rules = *RulesOf(stage.id);
    const std::int32_t first = rules.firstLevel, last = rules.maxLevelIndex;
    std::int64_t highestCleared = 0;
    // The map runs in ascending order, so the last win seen is the highest. With no win the value
    // stays 0, and the test below then covers level 1 at most, not the first levels of stages 2
    // and 3.
    for (const auto& [number, level] : stage.levels)
        if (LevelWon(level)) highestCleared = number;
    // Level 1 is always open, and the first level of a stage whose previous stage was finished,
    // as the win of the level before opened it.
    bool firstOpen = stage.id == 1;
    // Stage 1 has no predecessor: GetStage(0) is null and firstOpen stays true. For the others,
    // the earlier stage must already be loaded.
    if (const Stage* previous = GetStage(stage.id - 1)) {
        auto previousLast = previous->levels.find(previous->maxLevelIndex);
        firstOpen = previousLast != previous->levels.end() && LevelWon(previousLast->second);
    }
    for (std::int32_t n = first; n <= last; ++n) {
        // try_emplace leaves a salvaged level untouched and reports whether a new one was made;
        // only a new one gets its id and lock here.
        auto [it, fresh] = stage.levels.try_emplace(n);
        Level& level = it->second;
        if (fresh) {
            level.id = n;
            level.isLocked = true;
        }
        // The progress kept implies that every level up to the one after the highest cleared was
        // open; the levels beyond keep the lock they had, or a new one.
        if (n <= highestCleared + 1 || (n == first && firstOpen)) level.isLocked = false;
    }
    store.SetString(key, StageToJson(stage));
    return stage;
}

// Fills a new stage and stores it at once. Numbering continues from the maxLevelIndex of the stage
// before: with 16 in stage1, the first level of stage 2 is 1 + 16 = 17.
void StageManager::PopulateLevels(Stage& stage) {
    std::optional<std::int64_t> offset;
    if (stage.id == 1)
        offset = 0;
    else if (stage.id == 2)
        offset = stage1.maxLevelIndex;
    else if (stage.id == 3)
        offset = stage2.maxLevelIndex;
    // The 64-bit counter keeps i + offset from overflowing, and lets the loop end even when
    // numberOfLevels is the largest 32-bit value.
    for (std::int64_t i = 1; i <= stage.numberOfLevels; ++i) {
        Level level;
        if (offset) {
            std::int64_t id = i + *offset;
            if (id > kInt32Max) break;  // a loaded previous stage ends at the top of the number range
            level.id = static_cast<std::int32_t>(id);
        }
        // Only the first level of stage 1 starts open; the others wait for a win, an unlock by id
        // or a restored result.
        level.isLocked = !(i == 1 && stage.id == 1);
        stage.levels.insert_or_assign(level.id, level);
    }
    Settings().SetString(stage.PREF_STAGE, StageToJson(stage));
}

// Writes all three records whichever of them changed, so callers need not track which stage they
// touched.
void StageManager::SaveProgressToPrefs() {
    SettingsStore& store = Settings();
    store.SetString(PREF_STAGE1, StageToJson(stage1));
    store.SetString(PREF_STAGE2, StageToJson(stage2));
    store.SetString(PREF_STAGE3, StageToJson(stage3));
}

// [SECTION] Wins and unlocking -------------------------------------------------------------------

void StageManager::UpdateLevelData(std::int32_t starsCollected, std::int32_t stageIndex) {
    // Works on the hub's current level and changes memory only; UnlockNextLevel or another saving
    // method must follow for the result to last. An unknown stage, a missing hub or a level
    // outside the stage changes nothing.
    Stage* stage = StageAt(stageIndex);
    GameMaster* hub = GameMaster::Instance();
    if (!stage || !hub) return;
    auto found = stage->levels.find(hub->CurrentLevel);
    if (found == stage->levels.end()) return;
    Level& level = found->second;
    level.isLocked = false;
    // Equal stars also replace the attempts: a record of 2 stars in 3 attempts becomes 2 stars in
    // 5 if that is the current counter. Fewer stars leave both values as they were.
    if (starsCollected >= level.starsCollected) {
        level.starsCollected = starsCollected;
        level.attempts = GameUtils::GetTotalAttemptsOnCurrentLevel();
    }
    level.difficulty = gameDifficulty;
}

void StageManager::UnlockNextLevel() {
    if (GameMaster* hub = GameMaster::Instance()) {
        // Widened before adding, so that the largest 32-bit level number does not overflow.
        const std::int64_t n = static_cast<std::int64_t>(hub->CurrentLevel) + 1;
        switch (hub->CurrentStage) {
            case 1:
                // Past the end of a stage the next level belongs to the following record: after
                // level 16 of stage 1, n is 17 and is opened in stage2. After the last level of
                // stage 3 there is nothing to open.
                Open(n <= stage1.maxLevelIndex ? stage1 : stage2, n);
                break;
            case 2:
                Open(n <= stage2.maxLevelIndex ? stage2 : stage3, n);
                break;
            case 3:
                if (n <= stage3.maxLevelIndex) Open(stage3, n);
                break;
            default:
                break;
        }
    }
    // Runs even when no level was opened or the hub is gone, so changes UpdateLevelData made in
    // memory are stored too.
    SaveProgressToPrefs();
}

// An unknown stage or a level the stage lacks opens nothing, but the records are still saved and
// the score submitted.
void StageManager::UnlockLevelWithID(std::int32_t levelID, std::int32_t stageIndex) {
    if (Stage* stage = StageAt(stageIndex)) Open(*stage, levelID);
    SaveLevelProgress();
}

void StageManager::SaveLevelProgress() {
    SaveProgressToPrefs();
    SubmitProgressScore();
}

void StageManager::SubmitProgressScore() {
    // The board follows the difficulty now selected, while ProgressScore weighs each level by the
    // difficulty stored with it.
    const std::string& board = gameDifficulty == Difficulty::NORMAL ? GPGServices::TarvelChamp_LB
                                                                    : GPGServices::TarvelCasualChamp_LB;
    GPGServices::Instance().SubmitScoreToGPG(board, ProgressScore());
}

// Sums the levels with at least one attempt. Level 1 on NORMAL in 2 attempts gives 148 and level 2
// on EASY in 1 attempt gives 99 * 2 = 198, together 346. More attempts than the base make a term
// negative.
std::int32_t StageManager::ProgressScore() const {
    std::int64_t score = 0;
    for (std::int32_t stageIndex = 1; stageIndex <= MAX_STAGES; ++stageIndex) {
        auto [first, last] = RangeOf(stageIndex);
        ForEachInRange(*GetStage(stageIndex), first, last, [&score](const Level& level) {
            if (level.attempts < 1) return;
            const std::int64_t base = level.difficulty == Difficulty::NORMAL ? kNormalBase : kEasyBase;
            // Each term fits in 63 bits; only the sum of many stored extremes could leave 64.
            std::int64_t sum = 0;
            // An addition overflows only when both operands have the same sign, so the sign of
            // score tells which end of the range to stop at.
            if (__builtin_add_overflow(score, (base - level.attempts) * level.id, &sum))
                sum = score > 0 ? std::numeric_limits<std::int64_t>::max()
                                : std::numeric_limits<std::int64_t>::min();
            score = sum;
        });
    }
    // Clamped while still 64 bits wide; narrowing first could turn a very large score into an
    // unrelated number.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(score, kInt32Min, kInt32Max));
}

// Overwrites the stored difficulty of won and unplayed levels alike, so ProgressScore afterwards
// uses one base for all levels in range. The earlier per-level values are not kept.
void StageManager::SetLevelDifficultyFix() {
    for (std::int32_t stageIndex = 1; stageIndex <= MAX_STAGES; ++stageIndex) {
        auto [first, last] = RangeOf(stageIndex);
        ForEachInRange(*StageAt(stageIndex), first, last,
                       [this](Level& level) { level.difficulty = gameDifficulty; });
    }
    SaveProgressToPrefs();
}

// [SECTION] Questions about the records ---------------------------------------------------------

std::int32_t StageManager::GetMaxLevelIndex(std::int32_t stageIndex) const {
    const Stage* stage = GetStage(stageIndex);
    // An unknown stage answers 1 rather than 0. FindRandomLevelToLoad, whose lower bound also
    // falls back to 1, then passes 1 for both ends of its draw.
    return stage ? stage->maxLevelIndex : 1;
}

std::int32_t StageManager::GetLevelsUnlocked(std::int32_t stageIndex) const {
    const Stage* stage = GetStage(stageIndex);
    if (!stage) return 0;
    std::int32_t unlocked = 0;
    // Counts by range rather than by map size, so levels stored outside the stage's own numbers
    // are left out.
    auto [first, last] = RangeOf(stageIndex);
    ForEachInRange(*stage, first, last, [&unlocked](const Level& level) {
        if (!level.isLocked) ++unlocked;
    });
    return unlocked;
}

void StageManager::RestoreUnlockedLevelsFromCloud(std::int32_t levelsUnlockedCount, std::int32_t stageIndex) {
    Stage* stage = StageAt(stageIndex);
    if (!stage || levelsUnlockedCount <= 0) return;
    const std::int64_t first = RangeOf(stageIndex).first;
    // A count of 5 for stage 2 opens 17 to 21; a count of 40 is cut off at maxLevelIndex. Levels
    // are only opened, never locked, so a smaller count takes nothing away. The change is in
    // memory until a save follows.
    const std::int64_t last = std::min<std::int64_t>(first + levelsUnlockedCount - 1, stage->maxLevelIndex);
    ForEachInRange(*stage, first, last, [](Level& level) { level.isLocked = false; });
}

// Finds the stage from the level number and returns true only when the record changed, which tells
// the caller whether there is something to save; nothing is stored here.
bool StageManager::TakeBetterResult(const Level& other) {
    for (std::int32_t stageIndex = 1; stageIndex <= MAX_STAGES; ++stageIndex) {
        Stage& stage = *StageAt(stageIndex);
        auto [first, last] = RangeOf(stageIndex);
        if (other.id < first || other.id > last) continue;
        auto found = stage.levels.find(other.id);
        if (found == stage.levels.end()) return false;
        Level& level = found->second;
        // A result that passes is necessarily a win, as BetterResult refuses one that is not; that
        // is why the level can be opened below. An equal result leaves the record alone.
        if (!BetterResult(other, level)) return false;
        level.starsCollected = other.starsCollected;
        level.attempts = other.attempts;
        level.difficulty = other.difficulty;
        level.isLocked = false;
        return true;
    }
    return false;
}

// The pointer leads into the stage's own map, so it must not be kept across InitStage, which
// replaces the records. Null means that no stage's range covers the number or that the record
// lacks it.
const StageManager::Level* StageManager::FindLevel(std::int32_t levelID) const {
    for (std::int32_t stageIndex = 1; stageIndex <= MAX_STAGES; ++stageIndex) {
        auto [first, last] = RangeOf(stageIndex);
        if (levelID < first || levelID > last) continue;
        const auto& levels = GetStage(stageIndex)->levels;
        auto found = levels.find(levelID);
        return found == levels.end() ? nullptr : &found->second;
    }
    return nullptr;
}

// Returns true when the level is locked or missing and false when it can be played;
// LevelInfo::OnClick relies on this sense. A stage index other than 2 or 3 is looked up in stage1.
bool StageManager::IsUnlocked(std::int32_t levelID, std::int32_t stageIndex) const {
    const Stage& stage = stageIndex == 3 ? stage3 : stageIndex == 2 ? stage2 : stage1;
    auto found = stage.levels.find(levelID);
    return found == stage.levels.end() || found->second.isLocked;  // a level it lacks cannot be played
}

// Null for anything but 1 to 3. Methods that take a stage index from outside test for it; loops
// from 1 to MAX_STAGES dereference the result directly.
const StageManager::Stage* StageManager::GetStage(std::int32_t stageIndex) const {
    switch (stageIndex) {
        case 1:
            return &stage1;
        case 2:
            return &stage2;
        case 3:
            return &stage3;
        default:
            return nullptr;
    }
}

StageManager::Stage* StageManager::StageAt(std::int32_t stageIndex) {
    // Reuses the const lookup so that the mapping exists once. Casting const away is allowed
    // because this method is itself non-const, so the stage is reached through a modifiable
    // object.
    return const_cast<Stage*>(std::as_const(*this).GetStage(stageIndex));
}

// Each stage starts right after the previous one's maxLevelIndex: with 16, 32 and 48 the ranges
// are 1 to 16, 17 to 32 and 33 to 48. The sum is made in 64 bits, as a loaded maxLevelIndex may be
// the largest 32-bit value.
std::pair<std::int64_t, std::int64_t> StageManager::RangeOf(std::int32_t stageIndex) const {
    switch (stageIndex) {
        case 1:
            return {1, stage1.maxLevelIndex};
        case 2:
            return {std::int64_t{stage1.maxLevelIndex} + 1, stage2.maxLevelIndex};
        case 3:
            return {std::int64_t{stage2.maxLevelIndex} + 1, stage3.maxLevelIndex};
        default:
            // An empty range, which ForEachInRange skips and no level number falls into.
            return {1, 0};
    }
}

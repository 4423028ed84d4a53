/*
 * Brings the won levels of the running stage model and those of a stored saved game together.
 * Saving and loading share one chain of callbacks, open, read, merge and, for a save, commit, with
 * a flag carried along to tell them apart. A failed status ends the chain, except that a write
 * conflict sends it back to the read step a limited number of times. The handle last opened or
 * written is kept between steps, because the commit needs it as its target and for its played
 * time.
 */
#include "services/progress_save.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string_view>

#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "services/saved_game_meta.h"
#include "ui/gui_manager.h"

namespace {

using Level = StageManager::Level;
using Difficulty = StageManager::Difficulty;

constexpr std::int64_t kLastLevel = 48;

/// The whole number member of a record within [low, high], or nothing.
std::optional<std::int32_t> Whole(const Json& record, const char* name, std::int64_t low, std::int64_t high) {
    // Only whole numbers pass: 3 is accepted, while 3.0, "3" and a missing member give nothing.
    auto member = record.find(name);
    if (member == record.end() || !member->is_number_integer()) return std::nullopt;
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        // The upper bound is tested unsigned, before the cast to a signed type:
        // 18446744073709551615 is refused here instead of becoming -1. A negative bound is ruled
        // out first, since as unsigned it would be huge. The narrowing below relies on callers
        // passing bounds that fit 32 bits.
        if (high < 0 || value > static_cast<std::uint64_t>(high) || static_cast<std::int64_t>(value) < low)
            return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    const auto value = member->get<std::int64_t>();
    if (value < low || value > high) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

/// The won levels of the stage model, in level order.
std::vector<Level> WonLevels(const StageManager& stages) {
    std::vector<Level> won;
    // Walking the ids upwards gives the level order. A level with no attempts is skipped because
    // the reader accepts only 1 or more and would leave it out again.
    for (std::int32_t id = 1; id <= kLastLevel; ++id)
        if (const Level* level = stages.FindLevel(id); level && LevelWon(*level) && level->attempts >= 1)
            won.push_back(*level);
    return won;
}

}  // namespace

std::string ProgressRecordToJson(const std::vector<Level>& won) {
    OrderedJson levels = OrderedJson::array();
    for (const Level& level : won) {
        OrderedJson entry;
        entry["id"] = level.id;
        entry["stars"] = level.starsCollected;
        entry["attempts"] = level.attempts;
        entry["difficulty"] = static_cast<std::int32_t>(level.difficulty);
        levels.push_back(std::move(entry));
    }
    OrderedJson record;
    record["levels"] = std::move(levels);
    return ToCompactJson(record);
}

// Fails at two depths: a fault in the record as a whole gives nothing, while a faulty entry is
// only skipped and counted. An empty list is therefore a valid result and differs from nothing.
std::optional<std::vector<Level>> ProgressRecordFromBytes(const std::vector<std::uint8_t>& bytes) {
    auto reject = [](std::string_view why) {
        Log::Error(std::string("Progress not loaded: ") + std::string(why));
        return std::nullopt;
    };
    // Checked on the raw bytes before the parser sees them.
    if (!IsUtf8(bytes)) return reject("not UTF-8");
    std::optional<Json> parsed =
        ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed) return reject("not JSON");
    if (!parsed->is_object()) return reject("not a record");
    auto levels = parsed->find("levels");
    if (levels == parsed->end() || !levels->is_array()) return reject("it has no list of levels");
    // A level named twice keeps its better result, as a merge would.
    std::map<std::int32_t, Level> read;
    std::size_t leftOut = 0;
    for (const Json& entry : *levels) {
        if (!entry.is_object()) {
            ++leftOut;
            continue;
        }
        const auto id = Whole(entry, "id", 1, kLastLevel);
        const auto stars = Whole(entry, "stars", 0, 3);
        const auto attempts = Whole(entry, "attempts", 1, std::numeric_limits<std::int32_t>::max());
        const auto difficulty = Whole(entry, "difficulty", 0, 1);
        // One bad member drops the whole entry: id 49 or 4 stars leaves that level out, and the
        // others are still read.
        if (!id || !stars || !attempts || !difficulty) {
            ++leftOut;
            continue;
        }
        const Level level{*id, *stars, *attempts, false, static_cast<Difficulty>(*difficulty)};
        // try_emplace leaves an existing entry as it is, so a repeated id replaces the first only
        // when BetterResult prefers it.
        auto [it, fresh] = read.try_emplace(*id, level);
        if (!fresh && BetterResult(level, it->second)) it->second = level;
    }
    if (leftOut > 0)
        Log::Error("Progress: " + std::to_string(leftOut) + " stored levels left out, not valid");
    std::vector<Level> result;
    // The map is ordered by id, so the result comes out in level order whatever the order in the
    // record.
    for (const auto& [id, level] : read) result.push_back(level);
    return result;
}

void ProgressSave::Save() {
    if (!Games().IsSignedIn()) return;
    Games().OpenSavedGame(
        kName, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
        [this](GamesStatus status, SavedGameHandle game) { Opened(true, status, std::move(game)); });
}

void ProgressSave::Load() {
    if (!Games().IsSignedIn()) return;
    Games().OpenSavedGame(
        kName, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
        [this](GamesStatus status, SavedGameHandle game) { Opened(false, status, std::move(game)); });
}

void ProgressSave::Opened(bool saving, GamesStatus status, SavedGameHandle game) {
    if (status != GamesStatus::Success) {
        Log::Warning(std::string("Error opening the progress: ") + StatusName(status));
        return;
    }
    // Copied before the handle is moved into the read call; the other way round, the commit would
    // be left with a moved-from handle.
    current_ = game;
    Games().ReadSavedGame(std::move(game),
                          [this, saving](GamesStatus readStatus, std::vector<std::uint8_t> data) {
                              Read(saving, readStatus, data);
                          });
}

void ProgressSave::Read(bool saving, GamesStatus status, const std::vector<std::uint8_t>& data) {
    if (status != GamesStatus::Success) {
        // Without the stored copy a save cannot know that it would not go back.
        Log::Info(std::string("Error reading the progress: ") + StatusName(status));
        return;
    }
    // Applies to a load as well as a save. The return keeps a save from committing a second time
    // below.
    if (data.empty()) {
        Commit();  // a saved game just created takes the local results
        return;
    }
    // The merge must come first: it puts better stored results into the stage model, and Commit
    // builds its record from that model. Committing first would write over them.
    if (std::optional<std::vector<Level>> stored = ProgressRecordFromBytes(data)) Merge(*stored);
    if (saving) Commit();
}

void ProgressSave::Merge(const std::vector<Level>& stored) {
    StageManager* stages = RunningStages();
    if (!stages) return;
    int taken = 0;
    for (const Level& level : stored)
        if (stages->TakeBetterResult(level)) ++taken;
    // With nothing taken, there is nothing to store and no screen to refresh.
    if (taken == 0) return;
    // Unlike the counts, the results are stored at once: the stars shown are the player's own.
    stages->SaveProgressToPrefs();
    Log::Info("Progress: " + std::to_string(taken) + " levels taken from the saved game");
    // RunningStages gave a model, so an engine is current here. The level buttons are rebuilt only
    // if their panel is showing.
    GUIManager* gui = Engine::Current().FindObjectOfType<GUIManager>();
    if (gui && IsPanelShown(gui->LevelsPanel)) stages->InitLevelsUI();
}

// Needs the handle that Opened stored; both calls come from Read, which runs after it.
void ProgressSave::Commit() {
    StageManager* stages = RunningStages();
    if (!stages) return;
    const std::string text = ProgressRecordToJson(WonLevels(*stages));
    SavedGameUpdate update;
    // Adds the session's seconds to the handle's total: 600000 ms and 90 s give 690000 ms, and no
    // handle counts as 0. The sum is never below the handle's own time, which matters because the
    // game is opened with the longest-playtime policy.
    update.playedTime =
        (current_ ? current_->TotalTimePlayed() : std::chrono::milliseconds(0)) + SecondsSinceLaunch();
    update.description = "Levels won, saved at " + LocalDateTime();
    Games().CommitSavedGame(
        current_, update, std::vector<std::uint8_t>(text.begin(), text.end()),
        [this](GamesStatus status, SavedGameHandle game) { Written(status, std::move(game)); });
}

void ProgressSave::Written(GamesStatus status, SavedGameHandle game) {
    current_ = game;
    // A conflict goes back through Opened as a save, so the handle that came with it is read and
    // merged before the next write. With a limit of 3, the first commit can be followed by three
    // more; a fourth conflict in a row falls through and is logged.
    if (status == GamesStatus::ConflictError && game && conflicts_ < kMostConflicts) {
        ++conflicts_;
        Opened(true, GamesStatus::Success, std::move(game));
        return;
    }
    // Reset after giving up as well as after success, so the next save has all its retries again.
    conflicts_ = 0;
    if (status != GamesStatus::Success)
        Log::Info(std::string("Error saving the progress: ") + StatusName(status));
}

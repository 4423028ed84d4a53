// The cloud save of GPGServices: the open, read, merge and commit of the one saved game.
#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>

#include "core/game_master.h"
#include "platform/base/image.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "progress/stage_manager.h"
#include "services/cloud_data.h"
#include "services/gpg_services.h"
#include "services/saved_game_meta.h"
#include "ui/gui_manager.h"

namespace {

using CLOUDDATA = GPGServices::CLOUDDATA;

/// Reads one count of the record into out; a missing member leaves it alone. Empty when it fits,
/// else why it does not.
std::string ReadCount(const Json& record, const char* name, std::int32_t& out) {
    auto member = record.find(name);
    if (member == record.end()) return {};
    if (!member->is_number_integer()) return std::string(name) + " is not an integer";
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        if (value > kLargest) return std::string(name) + " is too large";
        out = static_cast<std::int32_t>(value);
        return {};
    }
    const auto value = member->get<std::int64_t>();
    if (value < 0) return std::string(name) + " is negative";
    if (static_cast<std::uint64_t>(value) > kLargest) return std::string(name) + " is too large";
    out = static_cast<std::int32_t>(value);
    return {};
}

/// The one instance of T when it is there; unlike Instance, never creates one.
template <class T>
T* Existing() {
    if (!Engine::HasCurrent() || !Engine::Current().FindObjectOfType<T>()) return nullptr;
    return T::Instance();
}

/// Shows the menu's sign-in button: a request could not go on for lack of sign-in.
void ShowLoginButton() {
    GUIManager* gui = Existing<GUIManager>();
    if (gui && gui->gpgLoginButton) gui->gpgLoginButton->SetActive(true);
}

/// The stage model of the hub, or null when there is none.
StageManager* Stages() {
    GameMaster* hub = Existing<GameMaster>();
    return hub ? hub->stageManager : nullptr;
}

}  // namespace

std::string CloudDataToJson(const CLOUDDATA& data) {
    OrderedJson record;
    record["levelsUnlocked"] = data.levelsUnlocked;
    record["levels2Unlocked"] = data.levels2Unlocked;
    record["levels3Unlocked"] = data.levels3Unlocked;
    record["CoinsTotal"] = data.CoinsTotal;
    return ToCompactJson(record);
}

std::optional<CLOUDDATA> CloudDataFromBytes(const std::vector<std::uint8_t>& bytes) {
    auto reject = [](std::string_view why) {
        Log::Error(std::string("Cloud data not loaded: ") + std::string(why));
        return std::nullopt;
    };
    if (!IsUtf8(bytes)) return reject("not UTF-8");
    // JSON text never holds a raw NUL, and the parser would take one for the end of the text.
    if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end()) return reject("not JSON");
    std::optional<Json> parsed =
        ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed) return reject("not JSON");
    if (!parsed->is_object()) return reject("not a record");
    // Member by member: a count that does not read is left out as a missing one is, so the
    // others still merge and no later save writes a smaller count over them.
    CLOUDDATA data;
    for (auto [name, field] : {std::pair{"levelsUnlocked", &data.levelsUnlocked},
                               std::pair{"levels2Unlocked", &data.levels2Unlocked},
                               std::pair{"levels3Unlocked", &data.levels3Unlocked},
                               std::pair{"CoinsTotal", &data.CoinsTotal}}) {
        if (std::string why = ReadCount(*parsed, name, *field); !why.empty())
            Log::Error("Cloud data member left out: " + why);
    }
    return data;
}

void GPGServices::SaveToCloud() {
    if (!Authenticated()) {
        ShowLoginButton();
        return;
    }
    mSaving = true;
    // The completion keeps the mode of this request: a load requested meanwhile stays a load.
    Games().OpenSavedGame(CLOUD_FILENAME, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
                          [this](GamesStatus status, SavedGameHandle game) {
                              SavedGameOpened(true, status, std::move(game));
                          });
    progress_.Save();
}

void GPGServices::LoadFromCloud() {
    if (!Authenticated()) {
        ShowLoginButton();
        return;
    }
    mSaving = false;
    Games().OpenSavedGame(CLOUD_FILENAME, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
                          [this](GamesStatus status, SavedGameHandle game) {
                              SavedGameOpened(false, status, std::move(game));
                          });
    progress_.Load();
}

void GPGServices::SavedGameOpened(bool saving, GamesStatus status, SavedGameHandle game) {
    if (status != GamesStatus::Success) {
        Log::Warning(std::string("Error opening game: ") + StatusName(status));
        if (status == GamesStatus::AuthenticationError) ShowLoginButton();
        return;
    }
    currentGame = game;
    // A save reads the cloud's copy too: another device may have come further since this one last
    // looked, and writing the local counts alone would take that progress back.
    Games().ReadSavedGame(std::move(game),
                          [this, saving](GamesStatus readStatus, std::vector<std::uint8_t> data) {
                              SavedGameLoaded(saving, readStatus, data);
                          });
}

void GPGServices::SavedGameLoaded(bool saving, GamesStatus status, const std::vector<std::uint8_t>& data) {
    if (status != GamesStatus::Success) {
        // Without the cloud's copy a save cannot know that it would not go back; the next won
        // level saves again.
        Log::Info(std::string("Error reading game: ") + StatusName(status));
        return;
    }
    Log::Info(std::string("SaveGameLoaded, success=") + StatusName(status));
    ProcessCloudData(saving, data);
}

void GPGServices::ProcessCloudData(bool saving, const std::vector<std::uint8_t>& data) {
    if (data.empty()) {
        // A saved game just created: the local counts become the cloud copy.
        PopulateGameDataForCloud();
        CommitDataToCloud();
        return;
    }
    std::optional<CLOUDDATA> parsed = CloudDataFromBytes(data);
    if (parsed) Merge(*parsed);
    // A load only merges. A save writes the merged counts, or the local ones over a copy that
    // cannot be read, which has no count to lose.
    if (!saving) return;
    PopulateGameDataForCloud();
    CommitDataToCloud();
}

void GPGServices::Merge(const CLOUDDATA& cloud) {
    cloudData = cloud;
    StageManager* stages = Stages();
    if (!stages) {
        Log::Error("Cloud data not merged: there is no stage model");
        return;
    }
    // The larger count wins per stage, and only locally; CoinsTotal is not used.
    const std::int32_t counts[] = {cloudData.levelsUnlocked, cloudData.levels2Unlocked, cloudData.levels3Unlocked};
    for (std::int32_t stage = 1; stage <= 3; ++stage) {
        const std::int32_t cloudCount = counts[stage - 1];
        if (stages->GetLevelsUnlocked(stage) < cloudCount) stages->RestoreUnlockedLevelsFromCloud(cloudCount, stage);
    }
}

void GPGServices::PopulateGameDataForCloud() {
    StageManager* stages = Stages();
    if (!stages) {
        Log::Error("Cloud data not filled: there is no stage model");
        return;
    }
    cloudData.levelsUnlocked = stages->GetLevelsUnlocked(1);
    cloudData.levels2Unlocked = stages->GetLevelsUnlocked(2);
    cloudData.levels3Unlocked = stages->GetLevelsUnlocked(3);
    cloudData.CoinsTotal = 0;
}

void GPGServices::CommitDataToCloud() {
    std::optional<std::vector<std::uint8_t>> cover;
    GameMaster* hub = Existing<GameMaster>();
    if (hub && hub->CloudSaveImage) {
        std::vector<std::uint8_t> png = EncodePng(*hub->CloudSaveImage);
        if (!png.empty()) cover = std::move(png);
    }
    const std::string text = CloudDataToJson(cloudData);
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const std::chrono::milliseconds stored = currentGame ? currentGame->TotalTimePlayed() : std::chrono::milliseconds(0);

    SavedGameUpdate update;
    update.playedTime = stored + SecondsSinceLaunch();
    update.description = "Saved Game at " + LocalDateTime();
    if (cover)
        update.coverPng = std::move(cover);
    else
        Log::Info("No image avail");

    Games().CommitSavedGame(currentGame, update, std::move(bytes), [this](GamesStatus status, SavedGameHandle game) {
        SavedGameWritten(status, std::move(game));
    });
}

void GPGServices::SavedGameWritten(GamesStatus status, SavedGameHandle game) {
    currentGame = game;
    if (status == GamesStatus::ConflictError && game && conflicts_ < kMostConflicts) {
        // Another device (or another save of this one) wrote since the saved game was opened: the
        // stored copy comes with the answer. The save reads it, keeps the larger count per stage
        // and commits again, so that neither write's progress is lost.
        ++conflicts_;
        Log::Info("Saved game changed since it was opened; merging the stored copy");
        SavedGameOpened(true, GamesStatus::Success, std::move(game));
        return;
    }
    conflicts_ = 0;
    if (status == GamesStatus::Success)
        Log::Info("Game " + (game ? game->Description() : std::string()) + " written");
    else
        Log::Info(std::string("Error saving game: ") + StatusName(status));
}

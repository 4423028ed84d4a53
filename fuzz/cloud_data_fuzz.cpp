// Fuzzes the cloud record's reader and the merge behind a cloud load, on a real stage model.
//
// Every input is the saved game's data as the service would hand it to a load. The reader must
// never crash; a rejected input must change neither the held record nor the open levels; an
// accepted one must round-trip and may only open levels, never more than a stage holds.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game_master.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/games/games_client.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "services/cloud_data.h"
#include "services/gpg_services.h"

namespace {

// The most levels a load may open in one stage, used to cap the expected count below.
constexpr int kLevelsPerStage = 16;

/// A signed-in games service whose one saved game holds the current input.
class FuzzGames final : public GamesClient {
public:
    // Read when Pump runs the completion, not when ReadSavedGame is called, so the input must be
    // in place before pumping.
    std::vector<std::uint8_t> data;
    // Counts calls, not completions, and is never reset between inputs, so the test compares it
    // with the count taken before the load.
    int commits = 0;

    void Initialize(const GamesConfig&) override {}
    void SetDebugLogging(bool) override {}
    void Activate() override {}
    bool IsSignedIn() const override { return true; }
    void SignIn(std::function<void(bool)> done) override {
        // Like the other answers here, this one is queued and reaches the caller only from Pump,
        // never from inside the request itself.
        pending_.Post([done = std::move(done)] { done(true); });
    }
    void ReportScore(std::int64_t, const std::string&, std::function<void(bool)> done) override {
        pending_.Post([done = std::move(done)] { done(true); });
    }
    void LoadPlayerScore(const std::string&, std::function<void(bool, std::optional<std::int64_t>)> done) override {
        pending_.Post([done = std::move(done)] { done(true, std::nullopt); });
    }
    void LoadTopScores(const std::string&, int,
                       std::function<void(bool, std::vector<LeaderboardEntry>)> done) override {
        pending_.Post([done = std::move(done)] { done(true, {}); });
    }
    void LoadPlayerCenteredScores(const std::string&, int,
                                  std::function<void(bool, std::vector<LeaderboardEntry>)> done) override {
        pending_.Post([done = std::move(done)] { done(true, {}); });
    }
    void ReportProgress(const std::string&, double, std::function<void(bool)> done) override {
        pending_.Post([done = std::move(done)] { done(true); });
    }
    void LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) override {
        pending_.Post([done = std::move(done)] { done(true, {}); });
    }
    void ShareFlight(int, const std::string&, std::string, std::function<void(bool)> done) override {
        pending_.Post([done = std::move(done)] { done(false); });
    }
    void LoadLeaderFlight(const std::string&, int, const std::string&,
                          std::function<void(bool, std::string)> done) override {
        pending_.Post([done = std::move(done)] { done(false, {}); });
    }
    void OnAchievementUnlocked(std::function<void(const std::string&)>) override {}
    void LoadPlayerName(std::function<void(bool, std::string)> done) override {
        pending_.Post([done = std::move(done)] { done(true, "fuzz"); });
    }
    void SetPlayerName(const std::string&, std::function<void(bool)> done) override {
        pending_.Post([done = std::move(done)] { done(true); });
    }
    void ShowLeaderboards() override {}
    void ShowAchievements() override {}
    void OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                       std::function<void(GamesStatus, SavedGameHandle)> done) override {
        // The name is captured by copy, because the caller's string may be gone by the time Pump
        // runs this.
        pending_.Post([name, done = std::move(done)] { done(GamesStatus::Success, std::make_shared<Handle>(name)); });
    }
    void ReadSavedGame(SavedGameHandle,
                       std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) override {
        pending_.Post([this, done = std::move(done)] { done(GamesStatus::Success, data); });
    }
    void CommitSavedGame(SavedGameHandle game, const SavedGameUpdate&, std::vector<std::uint8_t>,
                         std::function<void(GamesStatus, SavedGameHandle)> done) override {
        // The committed bytes are dropped, so a commit is counted but never replaces the input
        // held in data.
        ++commits;
        pending_.Post([game, done = std::move(done)] { done(GamesStatus::Success, game); });
    }
    void Pump() override { pending_.Run(); }
    bool Busy() const override { return !pending_.Empty(); }

private:
    class Handle final : public SavedGameMetadata {
    public:
        explicit Handle(std::string name) : name_(std::move(name)) {}
        std::chrono::milliseconds TotalTimePlayed() const override { return std::chrono::milliseconds(0); }
        std::string Description() const override { return "fuzz"; }
        std::string Name() const override { return name_; }

    private:
        std::string name_;
    };
    PendingCompletions pending_;
};

/// What lives for the whole fuzzing run: the engine, the hub with its stage model and the service.
struct World {
    Engine engine;
    FuzzGames games;
    // Owned here, while UseSettings gets only the raw pointer, so replacing the store means
    // calling UseSettings again.
    std::unique_ptr<SettingsStore> settings = MakeMemorySettings();
    // Points at the component added to the hub in the constructor; World does not delete it.
    StageManager* stages = nullptr;

    World() {
        Log::ToConsole(false);
        // The settings and games service are put in place before the hub's components are created
        // and before InitStage, so the stage model starts on the memory store and not on a
        // player's own settings.
        UseSettings(settings.get());
        UseGames(&games);
        SceneObject& hub = engine.CreateObject("GameMaster");
        GameMaster& master = hub.Add<GameMaster>();
        stages = &hub.Add<StageManager>();
        master.stageManager = stages;
        stages->InitStage();
    }
};

World& TheWorld() {
    // Built on the first input and shared by all later ones, so whatever an input changes carries
    // over unless it is reset below.
    static World* world = new World();  // kept to the end of the process, as the game's hub is
    return *world;
}

void Check(bool holds) {
    // Aborting is what the fuzzer records as a crash, and it keeps the input that led to it.
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    World& world = TheWorld();
    const std::vector<std::uint8_t> data(bytes, bytes + size);

    // Fresh records whenever the last input opened levels (most inputs are turned away).
    if (world.stages->GetLevelsUnlocked(1) != 1 || world.stages->GetLevelsUnlocked(2) != 0 ||
        world.stages->GetLevelsUnlocked(3) != 0) {
        // The assignment destroys the previous store, so the new one has to be handed over before
        // InitStage uses the settings.
        world.settings = MakeMemorySettings();
        UseSettings(world.settings.get());
        world.stages->InitStage();
    }
    int before[3];
    // Stages count from 1 and the array from 0. The counts are taken after any reset, so they are
    // the true starting point for this load.
    for (int stage = 1; stage <= 3; ++stage) before[stage - 1] = world.stages->GetLevelsUnlocked(stage);

    // The reader is called directly here to learn what the load below should do with the same
    // bytes.
    const std::optional<GPGServices::CLOUDDATA> parsed = CloudDataFromBytes(data);
    if (parsed) {
        const std::string text = CloudDataToJson(*parsed);
        const std::optional<GPGServices::CLOUDDATA> again = CloudDataFromBytes({text.begin(), text.end()});
        // Writing the record as JSON and reading it back must give an equal record, so no field
        // may be lost or altered on the way.
        Check(again && *again == *parsed);
        Check(parsed->levelsUnlocked >= 0 && parsed->levels2Unlocked >= 0 && parsed->levels3Unlocked >= 0);
    }

    GPGServices& services = GPGServices::Instance();
    // A copy, not a reference, since the load may replace the record it is later compared with.
    const GPGServices::CLOUDDATA held = services.cloudData;
    const int commits = world.games.commits;
    world.games.data = data;
    services.LoadFromCloud();
    // Opening, reading and committing each answer through Pump, and an answer may start the next
    // request, so one round might not finish the load.
    for (int round = 0; round < 4; ++round) world.games.Pump();

    if (data.empty()) {
        // Empty data stands for a saved game that has just been created, so exactly one commit is
        // expected, and the level checks below are skipped.
        Check(world.games.commits == commits + 1);  // a new saved game gets the local counts
        return 0;
    }
    // Data that is not empty must never cause a commit, whether the reader accepted it or not, so
    // a load cannot overwrite a saved game it failed to read.
    Check(world.games.commits == commits);
    // A rejected input counts as zero levels, which can never exceed the local count, so the loop
    // below then expects no change.
    const std::int32_t cloud[3] = {parsed ? parsed->levelsUnlocked : 0, parsed ? parsed->levels2Unlocked : 0,
                                   parsed ? parsed->levels3Unlocked : 0};
    if (!parsed) Check(services.cloudData == held);
    for (int stage = 1; stage <= 3; ++stage) {
        const int after = world.stages->GetLevelsUnlocked(stage);
        int expected = before[stage - 1];
        // The larger count wins, up to the cap. With 1 level open, a cloud count of 5 gives 5, 40
        // gives 16, and 0 leaves 1, so a load never closes a level.
        if (parsed && cloud[stage - 1] > expected) expected = cloud[stage - 1] < kLevelsPerStage ? cloud[stage - 1]
                                                                                                 : kLevelsPerStage;
        Check(after == expected);
    }
    return 0;
}

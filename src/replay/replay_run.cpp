/*
 * Flies a recorded flight again in an engine of its own and checks that it ends as the recording
 * says. The constructor swaps the game's global services for private ones through Sandbox and
 * brings the game to the start of the flight. Each Step then runs one frame with the recorded
 * length and time scale, while RaiseTouches feeds in that frame's touches from the engine's input
 * stage. Conclude compares the outcome once the flight has ended or its frames are used up. The
 * swapped services come back only when the run is destroyed.
 */
#include "replay/replay_run.h"

#include <utility>

#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/game_controller.h"
#include "core/game_master.h"
#include "flight/rocket_controller.h"
#include "platform/ads/ads.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/engine/engine.h"
#include "platform/engine/touch.h"
#include "platform/games/games_client.h"
#include "platform/store/settings.h"
#include "progress/game_utils.h"
#include "progress/stage_manager.h"
#include "replay/ghost.h"
#include "replay/replay_keeper.h"

namespace {

/// Catches the flight that the replay's own recorder writes down as the flight ends.
class Catch final : public ReplayKeeper {
public:
    void Keep(std::shared_ptr<const Replay> flight) override { caught = std::move(flight); }
    std::shared_ptr<const Replay> JustFlown() const override { return caught; }
    std::shared_ptr<const Replay> BestOf(int, Replay::Difficulty) const override { return nullptr; }
    std::shared_ptr<const Replay> caught;
};

/// A replay flies with no ghost beside it.
class NoGhosts final : public GhostSource {
public:
    std::shared_ptr<const Replay> GhostFor(int, Replay::Difficulty) override { return nullptr; }
};

}  // namespace

/// The replay's own world: what the game chose is put aside for as long as the replay runs.
struct ReplayRun::Sandbox {
    // Members are initialised in the order they are declared: the replay's own services first,
    // then the swaps that point at them, then the engine, which is thus built with those services
    // in place. Moving a field can break this.
    Sandbox()
        : settingsBefore(UseSettings(settings.get())),
          gamesBefore(UseGames(games.get())),
          adsBefore(UseAds(nullptr)),
          replaysBefore(UseReplays(&caught)),
          ghostsBefore(UseGhosts(&noGhosts)),
          randomBefore(Random::Where()),
          rocketBefore(GameController::Rocket),
          engine(std::make_unique<Engine>()) {}

    // Undoes the swaps in reverse. By the time the members are destroyed, the globals have been
    // set back and no longer point at them.
    ~Sandbox() {
        engine.reset();  // first: its objects go while the replay's store and services still exist
        GameController::Rocket = rocketBefore;
        Random::Restore(randomBefore);
        UseGhosts(ghostsBefore);
        UseReplays(replaysBefore);
        UseAds(adsBefore);
        UseGames(gamesBefore);
        UseSettings(settingsBefore);
    }

    // Declared first, so it is destroyed last, after the services have been put back.
    Log::Quiet quiet;
    std::unique_ptr<SettingsStore> settings = MakeMemorySettings();
    std::unique_ptr<GamesClient> games = MakeOfflineGames();
    // The flight flown again ends up here and not with the player's keeper, so watching a replay
    // does not change what is kept.
    Catch caught;
    NoGhosts noGhosts;
    SettingsStore* settingsBefore;
    GamesClient* gamesBefore;
    AdsService* adsBefore;
    ReplayKeeper* replaysBefore;
    GhostSource* ghostsBefore;
    Random::Position randomBefore;
    SceneObject* rocketBefore;
    std::unique_ptr<Engine> engine;
    // The entry for no zone stays null, so a touch outside both zones is raised with no object.
    SceneObject* zones[3] = {nullptr, nullptr, nullptr};  // by Replay::Zone: none, left, right
    std::size_t frameRun = 0;                             // the run of frames the next frame belongs to
    std::uint64_t frameRunAt = 0;                         // frames before that run
    std::size_t touchRun = 0;                             // the first touch run that may still come
};

ReplayRun::ReplayRun(std::shared_ptr<const Replay> replay, bool anyBuild) : replay_(std::move(replay)) {
    if (!replay_) {
        // Both flags are needed: over_ keeps FlyToEnd from looping, and refused_ makes Step return
        // false before it touches the sandbox, which does not exist yet.
        refused_ = over_ = true;
        check_.error = ReplayError::NotAReplay;
        check_.message = "no replay";
        return;
    }
    if (!anyBuild && !BuildProblem(*replay_).empty()) {
        refused_ = over_ = true;
        check_.error = ReplayError::OtherBuild;
        check_.message = BuildProblem(*replay_);
        return;
    }
    sandbox_ = std::make_unique<Sandbox>();
    const Replay& r = *replay_;
    const bool normal = r.difficulty == Replay::Difficulty::Normal;
    SettingsStore& store = *sandbox_->settings;
    // Written before Launch, because the start-up frame already settles the difficulty from the
    // store.
    store.SetInt(GameConstants::PREF_FIRST_RUN, 0);
    store.SetInt(GameConstants::PREF_DIFFICULTY_FIX, 0);
    store.SetString(GameConstants::PREF_DIFFICULTY,
                    normal ? GameConstants::NORMAL_DIFFICULTY : GameConstants::EASY_DIFFICULTY);
    store.SetInt(GameConstants::PREF_AUDIO, 0);
    store.SetInt(GameConstants::PREF_MUSIC, 0);
    store.SetInt(kGhostSetting, 0);

    Engine& engine = *sandbox_->engine;
    RegisterScenes(engine);
    // Touches reach the rocket in the input stage, where the player's fingers would.
    engine.AddInputPump([this] { RaiseTouches(); });
    engine.Launch();
    engine.RunFrame();  // start-up: the hub starts and settles the difficulty, the menu is asked for
    GameMaster* hub = GameMaster::Instance();
    if (!hub || !hub->stageManager) {
        refused_ = over_ = true;
        check_.error = ReplayError::DoesNotReproduce;
        check_.message = "the game did not start";
        return;
    }
    hub->stageManager->gameDifficulty =
        normal ? StageManager::Difficulty::NORMAL : StageManager::Difficulty::EASY;
    if (r.mode == Replay::Mode::Marathon) {
        hub->GAMEMODE = GameMaster::GameMode::MARATHON;
        hub->stageManager->CurrentMarathonStage = r.stage;
        hub->CurrentLevel = r.level;
    } else {
        hub->GAMEMODE = GameMaster::GameMode::LEVELS;
        hub->CurrentLevel = r.level;
        hub->CurrentStage = r.stage;
    }
    // As the level grid starts a flight: the display, the attempt counter, the game scene asked for.
    hub->SetGameState(GameMaster::GameState::STARTGAME);
    // Written after SetGameState, which counts an attempt of its own; the recorded number has to
    // be the one that stands. It goes to the replay's store, so the player's counter is untouched.
    if (r.mode == Replay::Mode::Levels) Settings().SetInt(GameUtils::AttemptsKey(r.level), r.attempts);
}

ReplayRun::~ReplayRun() = default;

Engine& ReplayRun::GetEngine() {
    // Valid only once the constructor has made the sandbox: a run refused for a null replay or
    // another build has none.
    return *sandbox_->engine;
}

bool ReplayRun::Over() const {
    return over_;
}

const ReplayCheck& ReplayRun::Check() const {
    return check_;
}

std::uint64_t ReplayRun::Frames() const {
    return frame_;
}

bool ReplayRun::Step() {
    if (refused_) return false;
    Engine& engine = *sandbox_->engine;
    const Replay& r = *replay_;
    // After the end the engine still runs, so the scene can go on moving, but the frame count and
    // the result no longer change.
    if (over_) {
        engine.RunFrame();
        return true;
    }
    Sandbox& s = *sandbox_;
    // Finds the run that covers this frame. With runs of 3 and 2 frames, frames 0 to 2 use the
    // first; at frame 3 the test 3 >= 0 + 3 moves on, and frameRunAt becomes 3. A run of no frames
    // is passed over.
    while (s.frameRun < r.frames.size() && frame_ >= s.frameRunAt + r.frames[s.frameRun].frames) {
        s.frameRunAt += r.frames[s.frameRun].frames;
        ++s.frameRun;
    }
    const Replay::FrameRun& run = r.frames[s.frameRun];
    if (frame_ == 0) {
        // The flight starts from where the recorded one did, whatever ran before it here.
        Random::Restore(r.random);
        engine.SetFixedAccumulator(r.fixedPhase);
    }
    engine.SetTimeScale(run.scale);
    engine.RunFrame(run.seconds);
    ++frame_;
    // Whichever comes first ends the run: a flight caught by the keeper, or the recorded number of
    // frames. For a flight of 600 frames this holds at the latest after the 600th.
    if (sandbox_->caught.caught || frame_ >= r.ending.frames) Conclude();
    return true;
}

void ReplayRun::FlyToEnd() {
    while (!over_ && Step()) {
    }
}

void ReplayRun::RaiseTouches() {
    if (over_ || !replay_) return;
    Sandbox& s = *sandbox_;
    Engine& engine = *s.engine;
    // Step counts a frame only after the engine has run it, so this is still 0 during the flight's
    // first frame. Later frames reuse the zones found then.
    if (frame_ == 0) {
        // The zones as the rocket knows them, in the scene that has just loaded.
        SceneObject* rocket = engine.Find("rocket");
        RocketController* controller = rocket ? rocket->Get<RocketController>() : nullptr;
        s.zones[1] = controller ? controller->MoveLeft : nullptr;
        s.zones[2] = controller ? controller->MoveRight : nullptr;
    }
    const auto& runs = replay_->touches;
    // A run at frame 10 lasting 5 frames covers 10 to 14 and is dropped at 15. The index only
    // moves forward, so the runs must be in frame order.
    while (s.touchRun < runs.size() && runs[s.touchRun].frame + runs[s.touchRun].frames <= frame_)
        ++s.touchRun;
    if (s.touchRun == runs.size() || runs[s.touchRun].frame > frame_) return;
    TouchInput& touch = engine.Touch();
    // The notices of a run are raised again in each frame it covers, in their recorded order.
    for (const Replay::Notice& notice : runs[s.touchRun].notices) {
        const Gesture gesture{0, 0, 0, s.zones[static_cast<int>(notice.zone)]};
        switch (notice.touch) {
            case Replay::Touch::Start:
                touch.touchStart.Raise(gesture);
                break;
            case Replay::Touch::Down:
                touch.touchDown.Raise(gesture);
                break;
            case Replay::Touch::Up:
                touch.touchUp.Raise(gesture);
                break;
        }
    }
}

void ReplayRun::Conclude() {
    over_ = true;
    const Replay& r = *replay_;
    const std::shared_ptr<const Replay>& flown = sandbox_->caught.caught;
    // No caught flight means that the recorded frames ran out with the rocket still flying.
    check_.ended = flown != nullptr;
    if (!flown) {
        check_.error = ReplayError::DoesNotReproduce;
        check_.message = "flown again, it was still in the air after its " + std::to_string(r.ending.frames) +
                         " frames; it says it " + DescribeEnding(r.ending);
        return;
    }
    check_.flown = flown->ending;
    check_.draws = flown->draws;
    // The draws are compared as well, since a marathon could end the same way after drawing other
    // levels.
    if (flown->ending != r.ending || flown->draws != r.draws) {
        check_.error = ReplayError::DoesNotReproduce;
        check_.message =
            "flown again, it " + DescribeEnding(flown->ending) + "; it says it " + DescribeEnding(r.ending);
        // With equal endings the message above would say the same thing twice, so it is replaced
        // by the real difference.
        if (flown->ending == r.ending) check_.message = "flown again, it drew other marathon levels";
    }
}

std::string BuildProblem(const Replay& replay) {
    // An empty answer means the builds match exactly; the constructor relies on that.
    if (replay.build == ThisBuild()) return {};
    return "a replay of build " + replay.build + ", which would not fly the same in this build (" +
           ThisBuild() + ")";
}

ReplayCheck PlayReplay(std::shared_ptr<const Replay> replay) {
    ReplayRun run(std::move(replay));
    run.FlyToEnd();
    // The result is copied out before the local run is destroyed, so the caller gets it with the
    // game's own services already back.
    return run.Check();
}

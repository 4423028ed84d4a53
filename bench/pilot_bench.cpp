// Headless speed while the built-in pilot flies, in multiples of real time (simulated seconds per
// wall second; goal: at least 1,000), beside the same game loop flying with nobody steering.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/levels.h"
#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/game_controller.h"
#include "core/game_master.h"
#include "flight/pilot.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/engine/engine.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kFlightFrames = 60 * 120;

/// The real game, headless, on a store in memory and the offline services, flying a level.
class Game {
public:
    Game(int level, bool easy, GameMaster::GameMode mode) : settings_(MakeMemorySettings()) {
        UseSettings(settings_.get());
        Random::Seed(static_cast<std::uint64_t>(level));
        engine_ = std::make_unique<Engine>();
        RegisterScenes(*engine_);
        engine_->Launch();
        engine_->RunFrame();
        GameMaster& hub = *GameMaster::Instance();
        settings_->SetString(GameConstants::PREF_DIFFICULTY,
                             easy ? GameConstants::EASY_DIFFICULTY : GameConstants::NORMAL_DIFFICULTY);
        hub.stageManager->gameDifficulty =
            easy ? StageManager::Difficulty::EASY : StageManager::Difficulty::NORMAL;
        hub.stageManager->CurrentMarathonStage = (level - 1) / 16 + 1;
        hub.GAMEMODE = mode;
        hub.CurrentLevel = level;
        hub.CurrentStage = (level - 1) / 16 + 1;
        engine_->LoadScene(GameConstants::SCENE_GAME);
        engine_->RunFrame();
    }
    ~Game() {
        engine_.reset();
        UseSettings(nullptr);
    }
    Engine& engine() { return *engine_; }
    bool Flying() const {
        GameMaster* hub = GameMaster::Instance();
        return hub && hub->rocketState() == GameMaster::RocketState::FLYING;
    }

private:
    Log::Capture quiet_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Engine> engine_;
};

/// Every level in turn, at both thrusts, each flown to its finish by the pilot.
void BM_PilotFliesLevels(benchmark::State& state) {
    int flight = 0;
    double simulated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int level = flight / 2 % FlightTuning::kLevelCount + 1;
        auto game = std::make_unique<Game>(level, flight % 2 == 0, GameMaster::GameMode::LEVELS);
        ++flight;
        Pilot pilot(game->engine(), Pilot::Goal::Finish);
        std::uint64_t before = game->engine().Time().frameCount;
        state.ResumeTiming();
        pilot.FlyUntilLanded(kFlightFrames);
        state.PauseTiming();
        simulated += static_cast<double>(game->engine().Time().frameCount - before) * kFrameSeconds;
        game.reset();
        state.ResumeTiming();
    }
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PilotFliesLevels)->Unit(benchmark::kMillisecond)->Iterations(96);

/// A stage 3 marathon at NORMAL: ten seconds of chained levels per iteration.
void BM_PilotFliesMarathon(benchmark::State& state) {
    auto game = std::make_unique<Game>(33, false, GameMaster::GameMode::MARATHON);
    auto pilot = std::make_unique<Pilot>(game->engine(), Pilot::Goal::Finish);
    double simulated = 0;
    for (auto _ : state) {
        for (int i = 0; i < 600; ++i) {
            if (!game->Flying()) {
                state.PauseTiming();
                pilot.reset();
                game = std::make_unique<Game>(33, false, GameMaster::GameMode::MARATHON);
                pilot = std::make_unique<Pilot>(game->engine(), Pilot::Goal::Finish);
                state.ResumeTiming();
            }
            pilot->Steer();
            game->engine().RunFrame();
            simulated += kFrameSeconds;
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PilotFliesMarathon)->Unit(benchmark::kMillisecond);

/// The reference: the same game loop and level with nobody steering, through an empty sky.
void BM_FlightWithoutPilot(benchmark::State& state) {
    Game game(33, false, GameMaster::GameMode::LEVELS);
    for (SceneObject* level : game.engine().FindObjectOfType<GameController>()->AllLevels)
        level->SetActive(false);
    double simulated = 0;
    for (auto _ : state) {
        for (int i = 0; i < 600; ++i) game.engine().RunFrame();
        simulated += 600 * kFrameSeconds;
    }
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlightWithoutPilot)->Unit(benchmark::kMillisecond);

}  // namespace

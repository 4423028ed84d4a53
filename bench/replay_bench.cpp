// Replay checking speed: a 60-second marathon flown again from its replay and checked against its
// recorded end, in multiples of real time (goal: at least 2,000, a 60 s flight checked in under
// 30 ms); beside it the same flight's frames alone, without setting the replay's game up.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/game_master.h"
#include "flight/pilot.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/engine/engine.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "replay/replay_keeper.h"
#include "replay/replay_run.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kStage = 3;

/// A marathon of stage 3 at NORMAL flown by the pilot for a minute, then crashed; as recorded.
std::shared_ptr<const Replay> RecordMarathon() {
    Log::Capture quiet;
    std::unique_ptr<SettingsStore> settings = MakeMemorySettings();
    std::unique_ptr<ReplayKeeper> kept = MakeMemoryReplays();
    UseSettings(settings.get());
    ReplayKeeper* before = UseReplays(kept.get());
    Random::Seed(kStage);
    {
        Engine engine;
        RegisterScenes(engine);
        engine.Launch();
        engine.RunFrame();
        GameMaster& hub = *GameMaster::Instance();
        settings->SetString(GameConstants::PREF_DIFFICULTY, GameConstants::NORMAL_DIFFICULTY);
        hub.stageManager->gameDifficulty = StageManager::Difficulty::NORMAL;
        hub.stageManager->CurrentMarathonStage = kStage;
        hub.GAMEMODE = GameMaster::GameMode::MARATHON;
        hub.SetGameState(GameMaster::GameState::STARTGAME);
        engine.RunFrame();
        Pilot flier(engine, Pilot::Goal::Finish);
        for (int i = 0; i < 60 * kSeconds; ++i) {
            flier.Steer();
            engine.RunFrame();
        }
        flier.LiftFingers();
        Pilot(engine, Pilot::Goal::Crash).FlyUntilLanded(60 * 60);
    }
    UseReplays(before);
    UseSettings(nullptr);
    std::shared_ptr<const Replay> flight = kept->JustFlown();
    return flight && flight->ending.frames >= 60 * kSeconds ? flight : nullptr;
}

const std::shared_ptr<const Replay>& Marathon() {
    static const std::shared_ptr<const Replay> flight = RecordMarathon();
    return flight;
}

/// The whole check: the replay's game set up, the flight flown, its end compared.
void BM_ReplayCheckMarathon60s(benchmark::State& state) {
    const std::shared_ptr<const Replay>& flight = Marathon();
    if (!flight) {
        state.SkipWithError("the pilot did not fly a minute of marathon");
        return;
    }
    double simulated = 0;
    for (auto _ : state) {
        const ReplayCheck check = PlayReplay(flight);
        if (!check.Reproduces()) {
            state.SkipWithError(check.message.c_str());
            return;
        }
        simulated += flight->ending.frames / 60.0;
    }
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["flight_s"] = flight->ending.frames / 60.0;
    state.counters["file_bytes"] = static_cast<double>(WriteReplay(*flight).size());
}
BENCHMARK(BM_ReplayCheckMarathon60s)->Unit(benchmark::kMillisecond);

/// The reference: the same frames flown from the replay in a game already set up.
void BM_ReplayFramesAloneMarathon60s(benchmark::State& state) {
    const std::shared_ptr<const Replay>& flight = Marathon();
    if (!flight) {
        state.SkipWithError("the pilot did not fly a minute of marathon");
        return;
    }
    double simulated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<ReplayRun>(flight);
        state.ResumeTiming();
        run->FlyToEnd();
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
        simulated += flight->ending.frames / 60.0;
    }
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayFramesAloneMarathon60s)->Unit(benchmark::kMillisecond);

}  // namespace

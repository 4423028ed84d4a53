/*
 * Flies one marathon in a headless engine and hands back the replay the game recorded. In-memory
 * settings and replay stores stand in for the process-wide ones during the flight, so calls must
 * not overlap. One pilot steers for the requested time, a second one crashes the rocket to end the
 * flight, and the replay is then taken from the temporary keeper.
 */
#include "marathon_flights.h"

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

std::shared_ptr<const Replay> RecordMarathon(const MarathonFlight& flight) {
    Log::Capture quiet;
    std::unique_ptr<SettingsStore> settings = MakeMemorySettings();
    std::unique_ptr<ReplayKeeper> kept = MakeMemoryReplays();
    SettingsStore* settingsBefore = UseSettings(settings.get());
    ReplayKeeper* keeperBefore = UseReplays(kept.get());
    Random::Seed(flight.seed);
    bool flewItsSeconds = false;
    {
        // Scoped so that the engine is gone before the previous stores return and the temporary
        // ones are destroyed.
        Engine engine;
        RegisterScenes(engine);
        engine.Launch();
        engine.RunFrame();
        GameMaster& hub = *GameMaster::Instance();
        settings->SetString(GameConstants::PREF_DIFFICULTY, flight.normal ? GameConstants::NORMAL_DIFFICULTY
                                                                          : GameConstants::EASY_DIFFICULTY);
        hub.stageManager->gameDifficulty =
            flight.normal ? StageManager::Difficulty::NORMAL : StageManager::Difficulty::EASY;
        hub.stageManager->CurrentMarathonStage = flight.stage;
        hub.GAMEMODE = GameMaster::GameMode::MARATHON;
        hub.SetGameState(GameMaster::GameState::STARTGAME);
        engine.RunFrame();
        Pilot flier(engine, Pilot::Goal::Finish);
        // Sixty frames count as one second: the default 10 seconds make 600 steered frames.
        for (int i = 0; i < 60 * flight.seconds; ++i) {
            flier.Steer();
            engine.RunFrame();
        }
        flier.LiftFingers();
        // Must be read before the deliberate crash below, after which an early crash could not be
        // told apart.
        flewItsSeconds = hub.rocketState() == GameMaster::RocketState::FLYING;
        Pilot(engine, Pilot::Goal::Crash).FlyUntilLanded(60 * 60);
    }
    UseReplays(keeperBefore);
    UseSettings(settingsBefore);
    std::shared_ptr<const Replay> replay = kept->JustFlown();
    return flewItsSeconds && replay && replay->mode == Replay::Mode::Marathon ? replay : nullptr;
}

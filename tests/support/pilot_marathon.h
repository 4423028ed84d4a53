// A real marathon flight for tests that need one's replay: the game on a store in memory, offline,
// the pilot flying a marathon of stage 1 at EASY until it crashes.
#pragma once

#include <memory>

#include "content/scenes.h"
#include "core/game_master.h"
#include "flight/pilot.h"
#include "platform/engine/engine.h"
#include "platform/games/games_client.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "replay/replay_keeper.h"

/// The replay of a pilot's marathon, flown a while and then into an obstacle; null when it did not
/// end. Leaves the process's chosen services as it found them.
inline std::shared_ptr<const Replay> FlyPilotMarathon(int framesBeforeCrash = 60 * 5) {
    std::unique_ptr<SettingsStore> settings = MakeMemorySettings();
    std::unique_ptr<GamesClient> games = MakeOfflineGames();
    std::unique_ptr<ReplayKeeper> kept = MakeMemoryReplays();
    SettingsStore* settingsBefore = UseSettings(settings.get());
    GamesClient* gamesBefore = UseGames(games.get());
    ReplayKeeper* keptBefore = UseReplays(kept.get());
    std::shared_ptr<const Replay> flown;
    {
        auto engine = std::make_unique<Engine>();
        RegisterScenes(*engine);
        engine->Launch();
        engine->RunFrame();
        GameMaster& hub = *GameMaster::Instance();
        hub.stageManager->CurrentMarathonStage = 1;
        hub.GAMEMODE = GameMaster::GameMode::MARATHON;
        hub.CurrentLevel = 1;
        hub.CurrentStage = 1;
        hub.SetGameState(GameMaster::GameState::STARTGAME);
        engine->RunFrame();
        Pilot steady(*engine, Pilot::Goal::Finish);
        for (int i = 0; i < framesBeforeCrash && hub.rocketState() == GameMaster::RocketState::FLYING; ++i) {
            steady.Steer();
            engine->RunFrame();
        }
        steady.LiftFingers();
        Pilot crash(*engine, Pilot::Goal::Crash);
        if (crash.FlyUntilLanded(60 * 240)) flown = kept->JustFlown();
    }
    UseReplays(keptBefore);
    UseGames(gamesBefore);
    UseSettings(settingsBefore);
    return flown;
}

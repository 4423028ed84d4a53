#include "content/level_check.h"

#include <memory>

#include "content/levels.h"
#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/game_master.h"
#include "flight/pilot.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/tween.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "replay/replay_keeper.h"

namespace {

constexpr int kMaxFlightFrames = 60 * 600;  // ten minutes of flight: far beyond any level's length

/// The longest a level may take at the slower thrust, with room to spare.
int FlightFrames(int level) {
    const LevelsLoad& load = GameLevels();
    if (!load.Ok() || level < 1 || level > static_cast<int>(load.levels.size())) return kMaxFlightFrames;
    float length = load.levels[static_cast<std::size_t>(level - 1)].length;
    float seconds = length / (GameConstants::THRUST_EASY * FlightTuning::kSpeedHorizontal);
    return std::min(kMaxFlightFrames, static_cast<int>(seconds * 60 * 2) + 120);
}

}  // namespace

CheckResult FlyCheckFlight(const CheckFlight& flight) {
    CheckResult result;
    Log::Capture quiet;  // the flights' own log lines are not the check's output
    std::unique_ptr<SettingsStore> store = MakeMemorySettings();
    UseSettings(store.get());
    Random::Seed(static_cast<std::uint64_t>(flight.level));
    std::unique_ptr<ReplayKeeper> kept = MakeMemoryReplays();
    ReplayKeeper* keeperBefore = UseReplays(kept.get());
    {
        // The games service and the ads stay the offline ones: nothing here signs in or shows ads.
        Engine engine;
        RegisterScenes(engine);
        engine.Launch();
        engine.RunFrame();  // start-up: the hub starts, the main menu is asked for
        GameMaster* hub = GameMaster::Instance();
        if (hub) {
            // After start-up, which settles a first run's difficulty on EASY.
            store->SetString(GameConstants::PREF_DIFFICULTY,
                             flight.easy ? GameConstants::EASY_DIFFICULTY : GameConstants::NORMAL_DIFFICULTY);
            hub->GAMEMODE = GameMaster::GameMode::LEVELS;
            hub->CurrentLevel = flight.level;
            hub->CurrentStage = (flight.level - 1) / 16 + 1;
            if (hub->stageManager)
                hub->stageManager->gameDifficulty =
                    flight.easy ? StageManager::Difficulty::EASY : StageManager::Difficulty::NORMAL;
            engine.LoadScene(GameConstants::SCENE_GAME);
            engine.RunFrame();  // the game scene loads and its controller sets LOAD, then FLYING
            SceneObject* rocket = engine.Find("rocket");
            if (rocket && (flight.startX != 0 || flight.headStart > 0)) {
                engine.RunFrame();  // the obstacles start their motions
                if (flight.headStart > 0) engine.Tweens().Advance(static_cast<float>(flight.headStart));
                if (RigidBody* body = rocket->Get<RigidBody>())
                    body->SetPosition({flight.startX, body->Position().y, 0});
            }
            Pilot pilot(engine, Pilot::Goal::Finish);
            std::uint64_t before = engine.Time().frameCount;
            pilot.FlyUntilLanded(FlightFrames(flight.level));
            result.frames = engine.Time().frameCount - before;
            result.searches = pilot.Searches();
            // A win hides the rocket, so it is no longer found by name.
            if (rocket && engine.Alive(rocket)) result.height = rocket->transform().Position().y;
            hub = GameMaster::Instance();
            result.won = hub && hub->rocketState() == GameMaster::RocketState::FINISH_LEVEL;
        }
    }
    result.replay = kept->JustFlown();
    UseReplays(keeperBefore);
    UseSettings(nullptr);
    return result;
}

int VerifyLevels(std::optional<int> level, std::optional<std::string> difficulty, std::ostream& out) {
    const LevelsLoad& load = GameLevels();
    if (!load.Ok()) {
        out << load.error << "\n";
        return 1;
    }
    bool allAsExpected = true;
    for (const LevelData& data : load.levels) {
        if (level && data.level != *level) continue;
        for (bool easy : {true, false}) {
            const char* word = easy ? GameConstants::EASY_DIFFICULTY : GameConstants::NORMAL_DIFFICULTY;
            if (difficulty && *difficulty != word) continue;
            CheckFlight flight;
            flight.level = data.level;
            flight.easy = easy;
            bool won = FlyCheckFlight(flight).won;
            bool expected = easy ? data.pilotWinsEasy : data.pilotWinsNormal;
            out << "level " << data.level << " " << word << " " << (won ? "won" : "lost") << "\n";
            allAsExpected = allAsExpected && won == expected;
        }
    }
    return allAsExpected ? 0 : 1;
}

// A real flight for tests: the game launched with its doubles, then the game scene loaded and
// flying, with helpers to reach its objects and to place test blocks in it.
#pragma once

#include <string>

#include "content/levels.h"
#include "core/game_constants.h"
#include "core/game_controller.h"
#include "core/game_master.h"
#include "flight/rocket_controller.h"
#include "platform/engine/physics.h"
#include "progress/stage_manager.h"
#include "support/game_fixture.h"

class FlightFixture : public GameFixture {
protected:
    using Mode = GameMaster::GameMode;
    using RocketState = GameMaster::RocketState;
    using GameState = GameMaster::GameState;

    /// Launches, then starts a flight of the level in the mode as the level grid would.
    void StartFlight(int level, Mode mode = Mode::LEVELS) {
        Launch();
        BeginFlight(level, mode);
    }
    /// Starts a flight in a launched game.
    void BeginFlight(int level, Mode mode = Mode::LEVELS) {
        hub().GAMEMODE = mode;
        hub().CurrentLevel = level;
        hub().CurrentStage = (level - 1) / 16 + 1;
        hub().SetGameState(GameState::STARTGAME);
        Frames(1);  // the scene loads and its controller starts: LOAD, then FLYING
    }

    /// Runs frames of one fixed step each.
    void Steps(int count) {
        for (int i = 0; i < count; ++i) engine->RunFrame(FlightTuning::kFixedStep);
    }

    SceneObject& RocketObject() { return *GameController::Rocket; }
    RocketController& Rocket() { return *RocketObject().Get<RocketController>(); }
    RigidBody& RocketBody() { return *RocketObject().Get<RigidBody>(); }
    GameController& Controller() { return *engine->FindObjectOfType<GameController>(); }
    SceneObject& LevelObject(int level) { return *Controller().AllLevels.at(static_cast<std::size_t>(level - 1)); }

    /// Switches the current level off, so the rocket flies through an empty sky.
    void EmptySky() { LevelObject(hub().CurrentLevel).SetActive(false); }

    /// A still block with a solid collider, placed in the game scene.
    SceneObject& Block(Vec3 at, float width, float height, const std::string& tag) {
        SceneObject& block = engine->CreateObject("TestBlock");
        block.tag = tag;
        block.transform().SetPosition(at);
        block.Add<BoxCollider>(width, height);
        return block;
    }

    /// Sets both the stored difficulty word and the stage model's difficulty.
    void SetDifficulty(bool easy) {
        settings->SetString(GameConstants::PREF_DIFFICULTY,
                            easy ? GameConstants::EASY_DIFFICULTY : GameConstants::NORMAL_DIFFICULTY);
        if (hub().stageManager)
            hub().stageManager->gameDifficulty = easy ? StageManager::Difficulty::EASY : StageManager::Difficulty::NORMAL;
    }
};

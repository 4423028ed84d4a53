// The game scene's controller: turns each rocket state into the scene's reaction.
#pragma once

#include <vector>

#include "platform/engine/engine.h"

class RocketController;

/// Runs one flight: sets the level up, answers the finish, a crash and a retry, ends and chains
/// marathon levels.
class GameController : public Behaviour {
private:
    float startTime = 0;

public:
    // Fields, in declaration order; the scene sets them, except Rocket.
    std::vector<SceneObject*> AllLevels;
    SceneObject* SkyBG = nullptr;
    static inline SceneObject* Rocket = nullptr;
    Camera* FireworksCamera = nullptr;
    std::vector<SceneObject*> AllExlposionparticles;
    Camera* MainCamera = nullptr;
    SceneObject* RocketSpawnPoint = nullptr;

    /// Subscribes to the hub's two events and prepares the flight: rocket, height, thrust.
    void OnEnabled() override;
    /// Unsubscribes while the hub is still there.
    void OnDisabled() override;
    /// Sets the rocket state LOAD, which sets the level up and ends in FLYING.
    void OnStarted() override;

private:
    void HandleOnRocketStateChanged();
    void HandleOnGameStateChanged();
    Routine ShowRetryPanel();

    void DrawSky();
    void MarathonLevelSetUp();
    void CountLoss();
    void SetOffFireworks();
    void SubmitMarathonHeight();
    void AfterMarathonLevelPassed();
    /// The level object of a global level number, or null outside 1..AllLevels.size().
    SceneObject* LevelObject(int level) const;
    void SwitchLevel(int level, bool on);

    RocketController* rocket_ = nullptr;  // the rocket's controller, found when enabled
};

// The rocket's steering and thrust: touches on the two zones steer, every fixed step flies.
#pragma once

#include "platform/engine/engine.h"

class RigidBody;
struct Gesture;

/// Limits of the rocket's x and z position, in world units.
struct Boundary {
    float xMin = 0;
    float xMax = 0;
    float zMin = 0;
    float zMax = 0;
};

/// Turns held touches into a sideways command and sets the rocket's body from it on every step.
class RocketController : public Behaviour {
public:
    // Fields, in declaration order; the scene sets the public ones.
    float speedHorizontal = 0;
    float tilt = 0;
    Boundary boundary;
    SceneObject* MoveRight = nullptr;
    SceneObject* MoveLeft = nullptr;

private:
    float steerConstant = 0.06f;

public:
    float rocketThrust = 0.9f;

private:
    float steerValue = 0;

public:
    /// The current sideways command, -1..+1 (tests and the pilot read it).
    float SteerValue() const { return steerValue; }

    /// Subscribes the three touch handlers and starts from no steering.
    void OnEnabled() override;
    /// Removes the three touch handlers and stops steering.
    void OnDisabled() override;
    void OnDestroyed() override;
    /// The flight step: velocity, clamped position and roll while FLYING; the marathon height.
    void OnFixedStep() override;

private:
    void OnTouchStartHandler(const Gesture& gesture);
    void OnTouchDownHandler(const Gesture& gesture);
    void OnTouchUpHandler(const Gesture& gesture);

    RigidBody* body_ = nullptr;  // the rocket's own body, found when enabled
};

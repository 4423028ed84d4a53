// The touch controller: a record of the zones, the rocket and a speed, kept on a scene object.
#pragma once

#include "platform/engine/engine.h"

/// Holds data only; nothing reads it.
class TouchController : public Behaviour {
public:
    SceneObject* MoveRight = nullptr;
    SceneObject* MoveLeft = nullptr;
    SceneObject* Rocket = nullptr;
    float speed = 0.01f;
};

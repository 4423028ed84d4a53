// The game camera's follow: drawn after the climbing rocket on every fixed step.
#pragma once

#include "platform/engine/engine.h"

/// Moves its object towards (its own x, the target's y + height, distance) at a rate of damping.
class SmoothFollow2 : public Behaviour {
public:
    Transform* target = nullptr;
    float distance = 3;
    float height = 3;
    float damping = 10;

    /// One step of the follow, at the fixed step's length.
    void OnFixedStep() override;
};

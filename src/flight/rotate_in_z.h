// An obstacle's endless spin about its z axis.
#pragma once

#include <cstdint>

#include "platform/engine/engine.h"
#include "platform/engine/tween.h"

/// Starts, once, an endless rotation that turns the object by RotateTo degrees per loop.
class RotateInZ : public Behaviour {
public:
    /// Direction of turn.
    enum class RotationType : std::int32_t { CLOCKWISE = 0, ANTI_CLOCKWISE = 1 };

    float RotateTo = 360;
    float RotationTime = 5;
    LoopType looptype = LoopType::Restart;
    Ease easeType = Ease::Linear;
    RotationType rotationType = RotationType::CLOCKWISE;

    /// Starts the rotation tween from the orientation it has now.
    void OnStarted() override;
};

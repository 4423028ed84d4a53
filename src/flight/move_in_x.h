// An obstacle's endless slide along its local x and y.
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/tween.h"

/// Starts, once, two endless tweens of the local position: x by MoveToX and y by MoveToY per loop.
class MoveInX : public Behaviour {
public:
    float MoveToX = 10;
    float MoveToY = 0;
    float MoveTime = 5;
    LoopType looptype = LoopType::Restart;
    Ease easeType = Ease::Linear;

    /// Starts the two tweens from the local position it has now.
    void OnStarted() override;
};

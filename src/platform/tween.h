// Tweens: values and rotations moved over time, with endless loops and easing curves.
#pragma once

#include "platform/engine.h"

/// Runs every tween of an engine.
class TweenRunner {
public:
    explicit TweenRunner(Engine& engine);
    ~TweenRunner();
    /// Advances every tween by dt seconds of scaled time.
    void Advance(float dt);

private:
    Engine& engine_;
};

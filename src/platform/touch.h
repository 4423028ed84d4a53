// Touch input: fingers on the screen, delivered as touch-start, touch-down and touch-up.
#pragma once

#include "platform/engine.h"

/// The engine's touch input.
class TouchInput {
public:
    explicit TouchInput(Engine& engine);
    ~TouchInput();
    /// The input stage of a frame: delivers this frame's notifications.
    void Dispatch();

private:
    Engine& engine_;
};

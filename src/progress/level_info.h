// A level button of the level grid.
#pragma once

#include <cstdint>

#include "platform/engine/engine.h"

/// Names and labels its button, and starts its level when tapped.
class LevelInfo : public Behaviour {
public:
    std::int32_t LevelIndex = 1;
    SceneObject* star1 = nullptr;
    SceneObject* star2 = nullptr;
    SceneObject* star3 = nullptr;
    std::int32_t StageIndex = 1;

    void OnCreated() override;
    /// Selects the level and starts it, unless it is locked.
    void OnClick();
};

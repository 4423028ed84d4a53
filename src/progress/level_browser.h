// A page button of the level grid.
#pragma once

#include "platform/engine/engine.h"

/// Steps the level grid between the three stages; its object's name says which way.
class LevelBrowser : public Behaviour {
public:
    void OnClick();
    /// Hides all three grids.
    void DisableAllStageGRID();
};

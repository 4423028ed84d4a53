// The widget toolkit: panels, labels, sprites, buttons, toggles, pop-up lists and progress bars.
#pragma once

#include "platform/engine.h"

/// Delivers widget clicks and changes in the input stage of a frame.
class WidgetSystem {
public:
    explicit WidgetSystem(Engine& engine);
    ~WidgetSystem();
    void Dispatch();

private:
    Engine& engine_;
};

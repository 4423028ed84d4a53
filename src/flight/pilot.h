// The built-in pilot: flies the rocket through the touch zones, as a player does.
#pragma once

#include "platform/engine.h"

/// Steers the current flight by pressing and lifting the two zones.
class Pilot {
public:
    enum class Goal { Finish, Crash };
    Pilot(Engine& engine, Goal goal);
    /// Runs frames until the rocket state leaves FLYING; false if it still flies after maxFrames.
    bool FlyUntilLanded(int maxFrames);

private:
    Engine& engine_;
    Goal goal_;
};

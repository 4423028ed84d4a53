// The built-in pilot: flies the rocket through the touch zones, as a player does.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/engine.h"

/// Steers the current flight by pressing and lifting the two zones. It looks at the rocket and
/// at the obstacles of the shown level with their running motions, plans a few seconds ahead
/// and never moves the rocket by any other way.
class Pilot {
public:
    /// Finish: reach the finish line untouched. Crash: steer into the nearest obstacle.
    enum class Goal { Finish, Crash };

    Pilot(Engine& engine, Goal goal);
    ~Pilot();
    Pilot(const Pilot&) = delete;
    Pilot& operator=(const Pilot&) = delete;

    /// Runs frames until the rocket state leaves FLYING; false if it still flies after maxFrames.
    /// Every finger the pilot put down is lifted before it returns.
    bool FlyUntilLanded(int maxFrames);

    /// Looks at the flight and presses or lifts the zones for the coming frame; call it once
    /// before each frame that the pilot should fly. Outside FLYING it only lifts its fingers.
    void Steer();
    /// Lifts every finger the pilot has down.
    void LiftFingers();

    /// How often the pilot has searched for a new way ahead, and how often it planned at all.
    std::uint64_t Searches() const;
    std::uint64_t Plans() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A pilot that flies as a new player does, to measure how hard the levels are: it sees the
// obstacles where they are and how they move now (not their motions' curves), looks a second or
// so ahead, decides a few times a second, and its fingers follow a fifth of a second late and
// never hold a side for exactly as long as it meant to.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/engine.h"

/// What makes the pilot human, in one place.
struct HumanTraits {
    double reactionSeconds = 0.2;   ///< from seeing to the finger on the glass, on average
    double reactionSpread = 0.04;   ///< how much that varies from one decision to the next (σ)
    double lookAheadSeconds = 1.0;  ///< how far up the player looks, in seconds of climb
    double decisionSeconds = 0.1;   ///< how often the player thinks again
    double holdSpread = 0.3;        ///< a hold's length misses what was meant by this fraction (σ)
    float sightSpread = 0.15f;  ///< where an obstacle is seen misses where it is by this (σ, world units)
    double motionSpread = 0.2;  ///< how fast it is seen to move misses its speed by this fraction (σ)
    float margin = 0.2f;        ///< the room the player tries to keep from an obstacle
};

/// Steers the flight under way through the touch zones, as the built-in pilot does, but as a
/// player would. Its randomness is its own (seeded), so the game's random source and with it the
/// flight's draws stay as the game makes them.
class HumanPilot {
public:
    HumanPilot(Engine& engine, std::uint64_t seed, const HumanTraits& traits = {});
    ~HumanPilot();
    HumanPilot(const HumanPilot&) = delete;
    HumanPilot& operator=(const HumanPilot&) = delete;

    /// Looks, thinks when it is time, and puts down or lifts the finger the coming frame asks
    /// for; call it once before each frame.
    void Steer();
    /// Runs frames until the rocket state leaves FLYING or maxFrames ran; whether it left.
    /// Every finger is lifted before it returns.
    bool FlyUntilLanded(int maxFrames);
    void LiftFingers();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

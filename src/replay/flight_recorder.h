// The flight recorder: sits in the game scene and writes down each flight as it is flown.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "replay/replay.h"

class GameMaster;
class RocketController;
struct Gesture;

/// Records the flight of its game scene, from the frame the scene loads to the frame the flight
/// ends: what it starts from (the level or the marathon's stage, the difficulty, the random
/// source's position, the fixed steps' phase) and, frame by frame, the length and time scale of
/// the frame and every touch notification that reached the rocket. A flight that ends (a win or a
/// crash) goes to the replay keeper; one that is left (for the menu, a restart) is dropped.
/// It reads the flight and changes nothing in it.
class FlightRecorder : public Behaviour {
public:
    /// The path keeps the rocket's place after every this many fixed steps of flight.
    static constexpr std::uint32_t kPathEvery = 5;

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;
    void OnFixedStep() override;

    /// The flight recorded so far (null before the scene started one, or when none is recorded).
    const Replay* Recording() const { return replay_.get(); }
    /// Whether the flight has ended and was handed on.
    bool Finished() const { return finished_; }

private:
    void OnTouch(Replay::Touch touch, const Gesture& gesture);
    void OnRocketStateChanged();
    /// A marathon's flight ends as its game becomes MARATHON_OVER, before the height is reported.
    void OnGameStateChanged();
    /// Brings the frames up to the engine's current one: the frames before it are closed, this
    /// one's length and time scale written down.
    void Reach();
    void CloseFrame();
    void Finish(bool won);
    void Unsubscribe();
    Replay::Zone ZoneOf(const Gesture& gesture) const;

    std::shared_ptr<Replay> replay_;
    RocketController* rocket_ = nullptr;
    SceneObject* rocketObject_ = nullptr;
    std::uint64_t firstFrame_ = 0;         // the engine's frame count in the flight's first frame
    std::uint64_t frame_ = 0;              // the flight frame being written
    bool frameOpen_ = false;               // frame_ has been reached
    std::vector<Replay::Notice> notices_;  // the notifications of frame_ so far
    bool finished_ = false;
    bool subscribed_ = false;
    bool pathGoesOn_ = true;
};

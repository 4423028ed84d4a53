// Playing a replay: its flight flown again in the game's own engine, headless, with nothing of the
// running game touched; and the check that it ends as it says it did.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay.h"

class Engine;
class ReplayKeeper;

/// What a replay came to when flown again.
struct ReplayCheck {
    ReplayError error = ReplayError::None;  ///< None: it flew to its recorded end
    std::string message;                    ///< why not, when it did not
    Replay::Ending flown;                   ///< how the flight ended this time (when it ended)
    bool ended = false;                     ///< whether it ended at all within its frames
    std::vector<std::int32_t> draws;        ///< the marathon levels drawn this time
    bool Reproduces() const { return error == ReplayError::None; }
};

/// One replay flown again, frame by frame, in an engine of its own: the game's scenes and rules on
/// a settings store in memory, with no games service, no ads, no sound and no replay kept. While
/// it exists the game's chosen store, services, replay keeper, random source and quiet log are
/// its own; they are handed back when it goes. Runs on the calling thread, one at a time.
class ReplayRun {
public:
    /// Sets the flight up (the start-up scene, the hub's mode, level and difficulty) up to the
    /// frame before its first. A replay of another build is refused at Step (error OtherBuild),
    /// unless `anyBuild`.
    explicit ReplayRun(std::shared_ptr<const Replay> replay, bool anyBuild = false);
    ~ReplayRun();
    ReplayRun(const ReplayRun&) = delete;
    ReplayRun& operator=(const ReplayRun&) = delete;

    /// Runs the next frame: one of the flight, with its recorded length, time scale and touches,
    /// or, once the flight is over, one more of the scene with no input. False when the replay was
    /// refused and nothing runs.
    bool Step();
    /// Runs frames until the flight ends or its recorded frames are all flown.
    void FlyToEnd();

    /// Whether the replay could be set up to fly (not of another build, say); see Check() if not.
    bool Playable() const { return !refused_; }
    /// Whether the flight has ended or run out of its frames.
    bool Over() const;
    /// How the flight went so far; final once Over().
    const ReplayCheck& Check() const;
    /// Flight frames run so far.
    std::uint64_t Frames() const;
    const Replay& Flight() const { return *replay_; }
    /// The engine the flight flies in: what a window draws while the player watches. Only while
    /// Playable().
    Engine& GetEngine();

private:
    struct Sandbox;
    void RaiseTouches();
    void Conclude();

    std::shared_ptr<const Replay> replay_;
    std::unique_ptr<Sandbox> sandbox_;
    ReplayCheck check_;
    std::uint64_t frame_ = 0;  // the next flight frame to run
    bool refused_ = false;
    bool over_ = false;
};

/// Why a replay cannot be flown in this build (it is of another), or empty when it can.
std::string BuildProblem(const Replay& replay);

/// Flies the replay again headless to its end and checks that it ends as recorded (to the bit:
/// the outcome, the frames, the time in the air, the height, the rocket's position, the draws).
ReplayCheck PlayReplay(std::shared_ptr<const Replay> replay);

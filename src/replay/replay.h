// A replay: one flight as the game flew it, what it started from, every input that reached the
// rocket and how it ended; and its file form, read as outside input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/random.h"

/// One flight: a level attempt, or a whole marathon chain.
struct Replay {
    enum class Mode : std::uint8_t { Levels = 0, Marathon = 1 };
    enum class Difficulty : std::uint8_t { Easy = 0, Normal = 1 };

    /// A touch notification that reached the rocket: which of the three, and the zone the finger
    /// picked. The rocket tells the zones apart by the picked object alone, so this is all it saw.
    enum class Touch : std::uint8_t { Start = 0, Down = 1, Up = 2 };
    enum class Zone : std::uint8_t { None = 0, Left = 1, Right = 2 };
    struct Notice {
        Touch touch = Touch::Down;
        Zone zone = Zone::None;
        friend bool operator==(const Notice&, const Notice&) = default;
    };
    /// The same notifications, in this order, in each of `frames` frames from flight frame `frame`.
    struct TouchRun {
        std::uint32_t frame = 0;
        std::uint32_t frames = 1;
        std::vector<Notice> notices;
        friend bool operator==(const TouchRun&, const TouchRun&) = default;
    };
    /// `frames` frames in a row of one length (unscaled seconds) at one time scale (0 paused).
    struct FrameRun {
        std::uint32_t frames = 1;
        float seconds = 1.0f / 60.0f;
        float scale = 1;
        friend bool operator==(const FrameRun&, const FrameRun&) = default;
    };
    /// Where the rocket was, for a ghost to fly the path; not part of what is checked.
    struct Point {
        float x = 0, y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    /// How the flight ended.
    struct Ending {
        bool won = false;          ///< reached the finish; else it crashed
        std::uint32_t frames = 0;  ///< frames flown, the one in which it ended the last
        std::uint32_t steps = 0;   ///< fixed steps in which the rocket flew: its time in the air
        std::int32_t height = 0;   ///< metres: a marathon's score, else the whole metres climbed
        float x = 0, y = 0;        ///< the rocket's position as it ended
        friend bool operator==(const Ending&, const Ending&) = default;
    };

    std::string build;  ///< the program that flew it (ThisBuild())
    Mode mode = Mode::Levels;
    Difficulty difficulty = Difficulty::Easy;
    std::int32_t level = 1;           ///< the level flown; in a marathon the first one drawn
    std::int32_t stage = 1;           ///< the level's stage, or the marathon's
    std::int32_t attempts = 1;        ///< which attempt at the level this flight was (1: the first)
    Random::Position random;          ///< the engine's random source as the flight began
    double fixedPhase = 0;            ///< game time not yet taken by a fixed step as the flight began
    std::vector<std::int32_t> draws;  ///< a marathon's levels in the order they were drawn
    std::vector<FrameRun> frames;     ///< every frame of the flight, in order
    std::vector<TouchRun> touches;    ///< by frame, apart from one another
    std::uint32_t pathEvery = 5;      ///< fixed steps between two points of the path
    std::vector<Point> path;          ///< after 0, pathEvery, 2 x pathEvery ... steps
    Ending ending;

    friend bool operator==(const Replay&, const Replay&) = default;
};

/// The program's build as a replay names it: the version and a fingerprint of what a flight's
/// simulation depends on (the levels, the physics library, the compiler, the replay format). A
/// replay flies the same only in the build that recorded it.
const std::string& ThisBuild();

/// "won 40 m 1234 frames, rocket at (0.25, 40.0200005)": the ending as the game logs it and
/// `skyrocket replay` prints it, the position with every digit a float needs.
std::string DescribeEnding(const Replay::Ending& ending);

/// "EASY" or "NORMAL", as the game names the difficulties.
const char* DifficultyName(Replay::Difficulty difficulty);

// --- The file --------------------------------------------------------------------------------------

/// Why a replay cannot be used.
enum class ReplayError {
    None,
    NotAReplay,        ///< the bytes are no replay of this game
    OtherVersion,      ///< a replay in a format this program does not read
    Damaged,           ///< a replay whose bytes are cut short, changed or out of bounds
    OtherBuild,        ///< a replay of another build of the game: it would not fly the same
    DoesNotReproduce,  ///< flown again, it does not end as it says it did
};

/// The limits of what a replay file may hold; past them it reads as damaged.
struct ReplayLimits {
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
    static constexpr std::uint32_t kMaxFrames = 60 * 60 * 60 * 2;  ///< two hours of frames
    static constexpr std::size_t kMaxBuild = 96;
    static constexpr std::size_t kMaxNoticesPerFrame = 64;
    /// Raw numbers the random source may have handed out before the flight: restoring passes
    /// over every one of them, and this many take some tens of milliseconds.
    static constexpr std::uint64_t kMaxRandomDraws = 10'000'000;
    /// How far from the spawn point, in units, a ghost's path is kept.
    static constexpr float kMaxPathDistance = 4000;
};

/// What a read of replay bytes came to: the replay, or why there is none and a message.
struct ReplayRead {
    std::optional<Replay> replay;
    ReplayError error = ReplayError::None;
    std::string message;
};

/// The replay in its file form: compact, versioned, with a checksum over everything.
std::string WriteReplay(const Replay& replay);
/// Reads replay bytes of any kind and any length without trusting them: a replay, or an error.
ReplayRead ReadReplay(std::string_view bytes);
/// Reads a replay file (at most kMaxBytes of it); a file that cannot be opened is NotAReplay.
ReplayRead ReadReplayFile(const std::filesystem::path& file);

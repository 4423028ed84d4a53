// The level check: every level flown by the built-in pilot in the headless engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

/// One flight of the check: which level, at which thrust, and from where.
struct CheckFlight {
    int level = 1;
    bool easy = true;
    float startX = 0;      ///< the rocket's x at the start (the spawn point's is 0)
    double headStart = 0;  ///< seconds the obstacles' motions run before the rocket flies
};

/// How a flight of the check ended.
struct Replay;

struct CheckResult {
    bool won = false;
    std::uint64_t frames = 0;    ///< frames flown, until the rocket left FLYING or time ran out
    std::uint64_t searches = 0;  ///< the pilot's searches for a way ahead
    float height = 0;            ///< the rocket's height when the flight ended
    std::shared_ptr<const Replay> replay;  ///< the flight as its recorder kept it, when it ended
};

/// Flies one level with the pilot in a fresh headless engine with its own store in memory and
/// the offline services. Uses (and afterwards clears) the process's settings store.
CheckResult FlyCheckFlight(const CheckFlight& flight);

/// Flies each level (or one) at both difficulties (or one), printing "level N EASY won|lost" lines.
/// Returns 0 when every flight ended as the levels file expects (won unless it says otherwise),
/// 1 otherwise or when the levels file does not load.
int VerifyLevels(std::optional<int> level, std::optional<std::string> difficulty, std::ostream& out);

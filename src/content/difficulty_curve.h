// The difficulty curve, measured: each level, and the marathon's first minute, flown many times
// headless by the human-like pilot, with how often it wins and how early it crashes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flight/human_pilot.h"

/// How one flight of the human-like pilot ended.
struct HumanFlight {
    bool won = false;         ///< a level reached its finish; a marathon still flew at its end
    double seconds = 0;       ///< flown until it ended (or the marathon's time ran out)
    std::int32_t metres = 0;  ///< a marathon's climb
};

/// One level flown by the pilot from its start, in a fresh headless engine with a store in memory
/// and the offline services; `seed` seeds both the game's random source and the pilot's.
HumanFlight FlyLevelAsAPlayer(int level, bool easy, std::uint64_t seed, const HumanTraits& traits = {});
/// A marathon of the stage flown by the pilot until it crashes or `seconds` have passed.
HumanFlight FlyMarathonAsAPlayer(int stage, bool easy, std::uint64_t seed, double seconds,
                                 const HumanTraits& traits = {});

/// What a row of the curve counts over its flights.
struct CurveRow {
    std::string name;  ///< "level 7", "marathon 1"
    int level = 0;     ///< 0 for a marathon
    bool easy = true;
    int flights = 0;
    int won = 0;           ///< levels won; marathons flown to the minute's end
    int earlyCrashes = 0;  ///< crashed within kEarlySeconds of the start
    double seconds = 0;    ///< the flights' time added up
    double metres = 0;     ///< a marathon's climbs added up

    double SuccessRate() const { return flights > 0 ? static_cast<double>(won) / flights : 0; }
    /// The attempts a level takes on average, 1 / success rate (a win ends the trying).
    double ExpectedAttempts() const { return won > 0 ? static_cast<double>(flights) / won : 0; }
    double EarlyCrashRate() const { return flights > 0 ? static_cast<double>(earlyCrashes) / flights : 0; }
};

/// Seconds from the start within which a crash counts as one on the first obstacles.
inline constexpr double kEarlySeconds = 3;
/// The marathon's first minute.
inline constexpr double kMarathonSeconds = 60;

/// Adds a flight to its row.
void Count(CurveRow& row, const HumanFlight& flight);

/// The rows whose success rate stands out from both neighbours' in the same direction by more
/// than `by` (a level much harder, or much easier, than the ones around it in its stage); a
/// stage's first and last levels go by the two next to them inside the stage.
std::vector<std::string> OutOfLine(const std::vector<CurveRow>& levels, double by);

/// The table as Markdown, with its notes: which levels are out of line, and the marathon's first
/// obstacles beside stage 1's first levels.
std::string CurveMarkdown(const std::vector<CurveRow>& rows, const HumanTraits& traits);

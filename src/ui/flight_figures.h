// Where the player stands in the flight under way, as the pause and crash screens tell it, and
// the "new best" mark of the marathon result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/engine.h"

class GameMaster;
class Label;
class ProgressBar;

/// The figures of the flight under way.
struct FlightStanding {
    bool marathon = false;
    std::int32_t level = 0;
    std::int32_t attempt = 0;          ///< LEVELS mode
    std::int32_t metres = 0;           ///< the rocket's height above the spawn point; the climb in a marathon
    float progress = 0;                ///< LEVELS mode: from the spawn point (0) to the finish line (1)
    std::optional<std::int64_t> best;  ///< MARATHON mode: the best on the stage's board, when known
};

/// Reads the flight of the loaded game scene; all zero outside one.
FlightStanding ReadFlightStanding();

/// How far the rocket has come from the spawn point to the finish line of the level flown, 0 to 1.
float LevelProgress(const GameMaster& hub);

/// The figures on a screen over the frozen flight (pause, crash): kept up to date while the screen
/// is shown, so the world behind it and the words on it agree.
class FlightFigures : public Behaviour {
public:
    Label* standing = nullptr;   ///< "LEVEL 7   ATTEMPT 3", or "MARATHON   STAGE 2"
    Label* climb = nullptr;      ///< "42 m   64 % of the way", or "123 m   best 200 m"
    ProgressBar* bar = nullptr;  ///< the way to the finish; hidden in a marathon
    /// The keys named on the screen, LEVELS mode and MARATHON mode (empty: the same).
    std::string keys, marathonKeys;
    Label* hint = nullptr;

    void OnEnabled() override;
    void OnFrame() override;

private:
    void Fill();
};

/// Shows its label on the marathon result when the climb beat the best known before the marathon:
/// the stage's board's best (as the service answered as the marathon started) and the best kept on
/// this device, which it then raises.
class MarathonBestMark : public Behaviour {
public:
    Label* mark = nullptr;

    void OnEnabled() override;

    /// The settings key of the best kept on this device for a marathon board.
    static std::string BestKey(const std::string& board);
};

// The game's score check. A marathon height is ranked only with the replay of its flight, and
// only when the replay, flown again with the game's own rules, climbs exactly that height on
// that board: it is then verified. A progress score is held to what the player's saved game
// allows (progress_bound.h): plausible, never verified, since no one flight shows it.
#pragma once

#include <string>

#include "server/check/flight_checker.h"
#include "server/core/core.h"
#include "server/core/rate_limiter.h"

struct ScoreCheckLimits {
    int maxFlightMinutes = 60;    // a replay of a longer flight is not flown
    double flightsPerMinute = 6;  // replays flown for one player, on average
    double flightBurst = 3;       // and at once
};

class GameScoreCheck final : public ScoreCheck {
public:
    GameScoreCheck(Storage& storage, FlightChecker& flights, const ScoreCheckLimits& limits, Clock now);

    ScoreVerdict Check(const ScoreClaim& claim) const override;

private:
    ScoreVerdict CheckHeight(const ScoreClaim& claim) const;
    ScoreVerdict CheckProgress(const ScoreClaim& claim) const;

    Storage& storage_;
    FlightChecker& flights_;
    const ScoreCheckLimits limits_;
    mutable RateLimiter flightsPerPlayer_;
};

/// The board the game submits a marathon flight's height to, as it chooses at the crash: by the
/// difficulty, and at NORMAL by the level the rocket crashed on. Empty for a flight of a level,
/// or one whose height goes to no board.
std::string MarathonBoardOf(const Replay& flight);

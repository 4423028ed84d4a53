/*
 * Decides whether a claimed score may stand, by returning a verdict or throwing. A marathon claim
 * passes tests ordered from cheap to costly: the replay's own bytes first, then the player's
 * flight allowance, and last a new flight through the shared FlightChecker. Other claims are held
 * to a bound worked out from the player's saved game in storage. A replay of another build or
 * format ends in a Conflict, one that contradicts the claim in an Unprocessable.
 */
#include "server/check/game_score_check.h"

#include <string_view>

#include "build_settings.h"
#include "replay/replay_run.h"
#include "server/check/progress_bound.h"
#include "server/core/refusal.h"

namespace {

// The game's one saved game, where its cloud save keeps the open levels.
constexpr const char* kSavedGame = "dizodaruzide";

[[noreturn]] void TurnDown(const std::string& why) {
    throw Refusal(RefusalKind::Unprocessable, why);
}

/// A replay this server's build cannot fly: another format or another build of the game.
[[noreturn]] void OtherBuild(const std::string& why) {
    throw Refusal(RefusalKind::Conflict, why, 0, {{"build", ThisBuild()}});
}

std::string_view AsText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string MarathonBoardOf(const Replay& flight) {
    if (flight.mode != Replay::Mode::Marathon) return {};
    if (flight.difficulty == Replay::Difficulty::Easy) return BuildSettings::leaderboard_marathon__easy;
    // The last draw is the level of the crash; with no draws the flight ended on the level it
    // began with. A NORMAL flight from level 1 whose last draw is 20 goes to the 17__32 board.
    const std::int32_t crashedOn = flight.draws.empty() ? flight.level : flight.draws.back();
    if (crashedOn <= 16) return BuildSettings::leaderboard_marathon_1__17;
    if (crashedOn <= 32) return BuildSettings::leaderboard_marathon_17__32;
    if (crashedOn <= 48) return BuildSettings::leaderboard_marathon_33__48;
    return {};
}

// The limit is set per minute but handed on per second: the default 6 becomes 0.1, one flight
// every ten seconds once the burst of 3 is used up.
GameScoreCheck::GameScoreCheck(Storage& storage, FlightChecker& flights, const ScoreCheckLimits& limits,
                               Clock now)
    : storage_(storage),
      flights_(flights),
      limits_(limits),
      flightsPerPlayer_(limits.flightsPerMinute / 60.0, limits.flightBurst, std::move(now)) {}

ScoreVerdict GameScoreCheck::Check(const ScoreClaim& claim) const {
    return claim.board.marathon ? CheckHeight(claim) : CheckProgress(claim);
}

ScoreVerdict GameScoreCheck::CheckHeight(const ScoreClaim& claim) const {
    // What can be told from the replay's bytes is told for every height, better or not, so that
    // a client hears of a replay that can never rank whether or not it beats the best.
    if (!claim.replay) TurnDown("a marathon height is ranked only with the replay of its flight");
    const ReplayRead read = ReadReplay(AsText(*claim.replay));
    // Tested before the missing replay, so that a format mismatch is answered as a Conflict naming
    // this server's build and not as an unreadable replay.
    if (read.error == ReplayError::OtherVersion) OtherBuild(read.message);
    if (!read.replay) TurnDown("the replay does not read: " + read.message);
    const Replay& flight = *read.replay;
    if (const std::string other = BuildProblem(flight); !other.empty()) OtherBuild(other);
    if (flight.mode != Replay::Mode::Marathon) TurnDown("the replay is of a level, not of a marathon");
    // The game opens its marathons of stages 2 and 3 only at NORMAL, so no EASY one is theirs.
    if (flight.difficulty == Replay::Difficulty::Easy && flight.stage != 1)
        TurnDown("the replay is of a marathon of stage " + std::to_string(flight.stage) +
                 " at EASY, which the game flies only at NORMAL");
    if (MarathonBoardOf(flight) != claim.board.id)
        TurnDown(std::string("the replay's marathon, stage ") + std::to_string(flight.stage) + " at " +
                 DifficultyName(flight.difficulty) + ", goes to another board");
    if (claim.score != flight.ending.height)
        TurnDown("the score is not the replay's height, " + std::to_string(flight.ending.height) + " m");
    // Widened before multiplying, so the product is taken in 64 bits. The default 60 minutes gives
    // 216,000 frames, and a flight of exactly that length still passes.
    const std::uint64_t maxFrames = static_cast<std::uint64_t>(limits_.maxFlightMinutes) * 60 * 60;
    if (flight.ending.frames > maxFrames)
        TurnDown("the replay's flight is longer than the " + std::to_string(limits_.maxFlightMinutes) +
                 " min of flight this server flies");
    if (!claim.improves) return ScoreVerdict::Unverified;  // not kept: no need to fly it

    // The allowance is taken before the flight, so a flight answered Busy or refused afterwards
    // still counts against it; claims turned down above cost nothing.
    if (const int wait = flightsPerPlayer_.Take(claim.playerId); wait > 0)
        throw Refusal(RefusalKind::TooManyRequests, "too many replays to fly; try again later", wait);
    const FlightCheck check = flights_.Fly(AsText(*claim.replay));
    // Neither Busy nor Failed judges the replay: the first invites a retry, the second leaves as a
    // plain exception and not as a Refusal.
    switch (check.outcome) {
        case FlightCheck::Outcome::Busy:
            throw Refusal(RefusalKind::Unavailable, check.message + "; try again soon", 1);
        case FlightCheck::Outcome::Failed:
            throw std::runtime_error(check.message);
        case FlightCheck::Outcome::Flown:
            break;
    }
    if (check.error == ReplayError::OtherBuild || check.error == ReplayError::OtherVersion)
        OtherBuild(check.message);
    if (check.error != ReplayError::None)
        TurnDown("the replay does not produce this score: " + check.message);
    if (check.flown.height != claim.score)
        TurnDown("flown again, the replay climbs " + std::to_string(check.flown.height) + " m");
    return ScoreVerdict::Verified;
}

ScoreVerdict GameScoreCheck::CheckProgress(const ScoreClaim& claim) const {
    if (!claim.improves) return ScoreVerdict::Unverified;
    // A fresh saved game gives 149, so a claim of 149 passes and 150 is turned down.
    const std::int64_t bound =
        ProgressBound(OpenLevelsOf(storage_.SavedGameData(claim.playerId, kSavedGame)));
    if (claim.score > bound)
        TurnDown("the levels open in the player's saved game allow a progress score of at most " +
                 std::to_string(bound));
    return ScoreVerdict::Unverified;
}

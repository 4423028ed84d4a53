// Flights for ghosts: each player's best flight of each level at each difficulty, as the game
// shares them, and the flight of a board's leader for another player to race.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "server/base/base64.h"
#include "server/core/core.h"
#include "server/store/sql_engine.h"

/// The levels and difficulties a flight may be kept for.
namespace FlightLimits {
inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 48;
}  // namespace FlightLimits

/// A kept flight: whose it is, and the bytes of its replay file as the game sent them.
struct KeptFlight {
    std::string playerId;
    Bytes replay;
};

/// Where the flights are kept: one a player, level and difficulty.
class FlightStore {
public:
    virtual ~FlightStore() = default;
    /// The player's kept flight of the level at the difficulty, if any.
    virtual std::optional<Bytes> Of(const std::string& playerId, int level, const std::string& difficulty) = 0;
    virtual void Keep(const std::string& playerId, int level, const std::string& difficulty,
                      const Bytes& replay, std::int64_t nowUs) = 0;
    /// The flight of the board's first-ranked player; nullopt with `boardEmpty` set when the board
    /// has no entry, nullopt alone when its leader has no flight of that level and difficulty.
    virtual std::optional<KeptFlight> OfLeader(const std::string& board, int level,
                                               const std::string& difficulty, bool& boardEmpty) = 0;
};

/// The flights in the server's database (schema version 2), on either engine.
std::unique_ptr<FlightStore> MakeSqlFlights(SqlEngine& engine);

/// Keeps the player's flight of a level at a difficulty (both checked by the caller) when it is
/// better than the one kept (fewer attempts, then less time in the air), or of another build than
/// it; false when the kept one stays. A replay that is no won flight of that level at that
/// difficulty is refused (Unprocessable).
bool KeepFlight(Core& core, const std::string& playerId, int level, const std::string& difficulty,
                const Bytes& replay);

/// The flight of the board's leader at that level and difficulty; NotFound when the board has no
/// entry or its leader has no such flight.
KeptFlight LeaderFlight(Core& core, const Board& board, int level, const std::string& difficulty);

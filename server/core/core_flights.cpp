#include "server/core/core_flights.h"

#include <string_view>

#include "replay/replay.h"
#include "replay/replay_keeper.h"
#include "server/core/refusal.h"

namespace {

class SqlFlights final : public FlightStore {
public:
    explicit SqlFlights(SqlEngine& engine) : engine_(engine) {}

    void Keep(const std::string& playerId, int level, const std::string& difficulty, const Bytes& replay,
              std::int64_t nowUs) override {
        engine_.RunOne(
            "INSERT INTO flights(player_id, level, difficulty, replay, kept_at) VALUES($1, $2, $3, $4, $5) "
            "ON CONFLICT(player_id, level, difficulty) DO UPDATE SET replay = excluded.replay, "
            "kept_at = excluded.kept_at",
            {playerId, std::int64_t{level}, difficulty, replay, nowUs}, true);
    }

    std::optional<Bytes> Of(const std::string& playerId, int level, const std::string& difficulty) override {
        auto result = engine_.RunOne(
            "SELECT replay FROM flights WHERE player_id = $1 AND level = $2 AND difficulty = $3",
            {playerId, std::int64_t{level}, difficulty}, false);
        if (result.rows.empty()) return std::nullopt;
        return result.rows[0].Blob(0);
    }

    std::optional<KeptFlight> OfLeader(const std::string& board, int level, const std::string& difficulty,
                                       bool& boardEmpty) override {
        // The leader in the rank index's order: the best, then who got there first.
        auto result = engine_.RunOne(
            "SELECT s.player_id, f.replay FROM "
            "(SELECT player_id FROM scores WHERE board = $1 ORDER BY best DESC, reached_at, player_id LIMIT "
            "1) s "
            "LEFT JOIN flights f ON f.player_id = s.player_id AND f.level = $2 AND f.difficulty = $3",
            {board, std::int64_t{level}, difficulty}, false);
        boardEmpty = result.rows.empty();
        if (boardEmpty || result.rows[0].IsNull(1)) return std::nullopt;
        return KeptFlight{result.rows[0].Text(0), result.rows[0].Blob(1)};
    }

private:
    SqlEngine& engine_;
};

FlightStore& Flights(Core& core) {
    if (!core.ghostFlights) throw Refusal(RefusalKind::NotFound, "this server keeps no flights");
    return *core.ghostFlights;
}

std::string_view View(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// The shared replay, when it is what a ghost of that level at that difficulty flies: a won flight
/// of it. Everyone may fetch a leader's flight, so nothing else is kept for them.
Replay ReadSharedFlight(const Bytes& bytes, int level, const std::string& difficulty) {
    ReplayRead read = ReadReplay(View(bytes));
    if (!read.replay) throw Refusal(RefusalKind::Unprocessable, "the flight is no replay: " + read.message);
    const Replay& flight = *read.replay;
    if (flight.mode != Replay::Mode::Levels || flight.level != level || DifficultyName(flight.difficulty) != difficulty ||
        !flight.ending.won)
        throw Refusal(RefusalKind::Unprocessable,
                      "the flight is no won flight of level " + std::to_string(level) + " at " + difficulty);
    return std::move(*read.replay);
}

}  // namespace

std::unique_ptr<FlightStore> MakeSqlFlights(SqlEngine& engine) {
    return std::make_unique<SqlFlights>(engine);
}

bool KeepFlight(Core& core, const std::string& playerId, int level, const std::string& difficulty,
                const Bytes& replay) {
    const Replay flight = ReadSharedFlight(replay, level, difficulty);
    FlightStore& store = Flights(core);
    if (std::optional<Bytes> kept = store.Of(playerId, level, difficulty)) {
        // A player's newer build shares flights the older one's ghosts cannot match, so a flight
        // of another build takes the kept one's place; of the same build, only a better one does.
        const ReplayRead before = ReadReplay(View(*kept));
        if (before.replay && before.replay->build == flight.build && !BetterFlight(flight, &*before.replay))
            return false;
    }
    store.Keep(playerId, level, difficulty, replay, core.now());
    return true;
}

KeptFlight LeaderFlight(Core& core, const Board& board, int level, const std::string& difficulty) {
    bool boardEmpty = false;
    std::optional<KeptFlight> flight = Flights(core).OfLeader(board.id, level, difficulty, boardEmpty);
    if (boardEmpty) throw Refusal(RefusalKind::NotFound, "the board has no entry yet");
    if (!flight) throw Refusal(RefusalKind::NotFound, "the board's leader has no flight of this level kept");
    return *flight;
}

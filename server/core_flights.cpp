/*
 * Keeps one replay for each player, level and difficulty, and finds the one flown by a board's
 * leader. KeepFlight and LeaderFlight reach the store through Flights, which refuses when the
 * server has none. MakeSqlFlights builds the store over an SQL engine.
 */
#include "core_flights.h"

#include "refusal.h"

namespace {

class SqlFlights final : public FlightStore {
public:
    explicit SqlFlights(SqlEngine& engine) : engine_(engine) {}

    void Keep(const std::string& playerId, int level, const std::string& difficulty, const Bytes& replay,
              std::int64_t nowUs) override {
        // A later flight replaces the earlier one whether or not it is better; nothing here
        // compares them.
        engine_.RunOne(
            "INSERT INTO flights(player_id, level, difficulty, replay, kept_at) VALUES($1, $2, $3, $4, $5) "
            "ON CONFLICT(player_id, level, difficulty) DO UPDATE SET replay = excluded.replay, "
            "kept_at = excluded.kept_at",
            {playerId, std::int64_t{level}, difficulty, replay, nowUs}, true);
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
        // The left join keeps the leader's row even without a flight. No row therefore means an
        // empty board, and a null replay means a leader with no flight kept for this level and
        // difficulty.
        boardEmpty = result.rows.empty();
        if (boardEmpty || result.rows[0].IsNull(1)) return std::nullopt;
        return KeptFlight{result.rows[0].Text(0), result.rows[0].Blob(1)};
    }

private:
    // Not owned: the engine has to outlive this store.
    SqlEngine& engine_;
};

FlightStore& Flights(Core& core) {
    if (!core.ghostFlights) throw Refusal(RefusalKind::NotFound, "this server keeps no flights");
    return *core.ghostFlights;
}

}  // namespace

std::unique_ptr<FlightStore> MakeSqlFlights(SqlEngine& engine) {
    return std::make_unique<SqlFlights>(engine);
}

void KeepFlight(Core& core, const std::string& playerId, int level, const std::string& difficulty,
                const Bytes& replay) {
    Flights(core).Keep(playerId, level, difficulty, replay, core.now());
}

KeptFlight LeaderFlight(Core& core, const Board& board, int level, const std::string& difficulty) {
    bool boardEmpty = false;
    std::optional<KeptFlight> flight = Flights(core).OfLeader(board.id, level, difficulty, boardEmpty);
    // Tested first, since an empty board also comes back without a flight and would get the other
    // message.
    if (boardEmpty) throw Refusal(RefusalKind::NotFound, "the board has no entry yet");
    if (!flight) throw Refusal(RefusalKind::NotFound, "the board's leader has no flight of this level kept");
    return *flight;
}

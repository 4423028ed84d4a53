// [SECTION] Players, credentials, sessions, link codes
// [SECTION] Leaderboards
// [SECTION] Achievements
// [SECTION] Saved games
//
// Every statement here runs unchanged on SQLite and PostgreSQL: $N parameters, ON CONFLICT
// upserts, RETURNING, and no function that only one of them has.
#include "server/store/sql_storage.h"

#include <algorithm>

#include "server/store/storage_error.h"

namespace {

using Params = std::vector<SqlValue>;

/// An entry's columns: player id, name, score, 1 when a replay is kept with it (else 0), and 1
/// when the score check proved it.
const std::string kEntryColumns =
    "SELECT s.player_id, p.name, s.best, "
    "CASE WHEN EXISTS (SELECT 1 FROM replays r WHERE r.board = s.board AND r.player_id = s.player_id) "
    "THEN 1 ELSE 0 END, s.verified";
// Binds $1 to the board and ends in an open WHERE clause with a trailing space, so a caller can
// append further AND conditions or go straight to ORDER BY.
const std::string kEntriesOfBoard =
    kEntryColumns + " FROM scores s JOIN players p ON p.id = s.player_id WHERE s.board = $1 ";
/// The rank of the entry s: the entries ahead of it, counted through the rank index, are those
/// with a higher best or the same best reached earlier (and, for the same instant, a smaller id).
const std::string kRankOfEntry =
    "(SELECT COUNT(*) FROM scores a WHERE a.board = s.board AND a.best >= s.best "
    "AND (a.best > s.best OR a.reached_at < s.reached_at OR "
    "(a.reached_at = s.reached_at AND a.player_id < s.player_id))) + 1";
/// One player's entry with, after the entry's columns, its rank and the time its best was reached.
const std::string kEntryOfPlayer = kEntryColumns + ", " + kRankOfEntry +
                                   ", s.reached_at FROM scores s JOIN players p ON p.id = s.player_id "
                                   "WHERE s.board = $1 AND s.player_id = $2";

/// Where kEntryOfPlayer puts the rank and the time the best was reached, after the entry's columns.
constexpr std::size_t kRankColumn = 5;
constexpr std::size_t kReachedAtColumn = 6;

// Relies on the column order of kEntryColumns. The rank is a parameter because only kEntryOfPlayer
// selects it; for lists it is worked out from a row's position.
BoardEntry ReadEntry(const SqlRow& row, std::int64_t rank) {
    return {rank, row.Text(0), row.Text(1), row.Int(2), row.Int(3) != 0, row.Int(4) != 0};
}

// Relies on the column order of kLoadSavedGame. No row gives a default SavedGame instead of an
// error.
SavedGame ReadSavedGame(const SqlResult& result) {
    if (result.rows.empty()) return {};
    const SqlRow& row = result.rows.front();
    return {row.Blob(0), row.Text(1), row.Int(2), row.Blob(3), row.Int(4)};
}

}  // namespace

SqlStorage::SqlStorage(std::unique_ptr<SqlEngine> engine) : engine_(std::move(engine)) {}

// [SECTION] Players, credentials, sessions, link codes ----------------------------------------

void SqlStorage::CreatePlayer(const std::string& playerId, const std::string& name,
                              const std::string& secretHash, std::int64_t nowUs) {
    // The player goes in first because credentials.player_id references players(id). If the second
    // insert fails, for instance on a secret hash already present, the player is rolled back too
    // and no account without a credential remains.
    engine_->Write([&](SqlSession& session) {
        session.Run("INSERT INTO players(id, name, created_at) VALUES($1, $2, $3)", {playerId, name, nowUs});
        session.Run("INSERT INTO credentials(secret_hash, player_id, created_at) VALUES($1, $2, $3)",
                    {secretHash, playerId, nowUs});
    });
}

bool SqlStorage::HasCredential(const std::string& playerId, const std::string& secretHash) {
    // Hash and player must both match: a secret that belongs to another player counts as absent.
    return !engine_
                ->RunOne("SELECT 1 FROM credentials WHERE secret_hash = $1 AND player_id = $2",
                         {secretHash, playerId}, false)
                .rows.empty();
}

void SqlStorage::AddSession(const std::string& tokenHash, const std::string& playerId,
                            std::int64_t expiresAtUs, std::int64_t nowUs) {
    engine_->Write([&](SqlSession& session) {
        // Each new session clears out the same player's expired ones, so they don't pile up. A
        // session whose expiry equals nowUs already counts as expired.
        session.Run("DELETE FROM sessions WHERE player_id = $1 AND expires_at <= $2", {playerId, nowUs});
        session.Run("INSERT INTO sessions(token_hash, player_id, expires_at) VALUES($1, $2, $3)",
                    {tokenHash, playerId, expiresAtUs});
    });
}

// Expiry is not checked here: an expired session is still returned until AddSession deletes it,
// and the caller has to compare the returned expiry with its own clock.
std::optional<Storage::Session> SqlStorage::FindSession(const std::string& tokenHash) {
    auto result = engine_->RunOne("SELECT player_id, expires_at FROM sessions WHERE token_hash = $1",
                                  {tokenHash}, false);
    if (result.rows.empty()) return std::nullopt;
    return Session{result.rows[0].Text(0), result.rows[0].Int(1)};
}

std::optional<std::string> SqlStorage::PlayerName(const std::string& playerId) {
    auto result = engine_->RunOne("SELECT name FROM players WHERE id = $1", {playerId}, false);
    if (result.rows.empty()) return std::nullopt;
    return result.rows[0].Text(0);
}

void SqlStorage::RenamePlayer(const std::string& playerId, const std::string& name) {
    // An unknown id matches no row, and the call then ends without an error.
    engine_->RunOne("UPDATE players SET name = $2 WHERE id = $1", {playerId, name}, true);
}

void SqlStorage::ReplaceLinkCode(const std::string& playerId, const std::string& codeHash,
                                 std::int64_t expiresAtUs) {
    engine_->Write([&](SqlSession& session) {
        // link_codes.player_id is UNIQUE, so the old code must go before the new one can be
        // inserted. Sharing one transaction means that a failed insert leaves the old code in
        // place.
        session.Run("DELETE FROM link_codes WHERE player_id = $1", {playerId});
        session.Run("INSERT INTO link_codes(code_hash, player_id, expires_at) VALUES($1, $2, $3)",
                    {codeHash, playerId, expiresAtUs});
    });
}

std::optional<std::string> SqlStorage::RedeemLinkCode(const std::string& codeHash,
                                                      const std::string& secretHash, std::int64_t nowUs) {
    std::optional<std::string> playerId;
    engine_->Write([&](SqlSession& session) {
        auto found = session.Run("SELECT player_id FROM link_codes WHERE code_hash = $1 AND expires_at > $2",
                                 {codeHash, nowUs});
        // An unknown code and an expired one end alike: nothing is written and the caller gets
        // nullopt. A code expiring exactly at nowUs is already refused.
        if (found.rows.empty()) return;
        playerId = found.rows[0].Text(0);
        // Removing the code and storing the new credential commit together, so if the insert fails
        // the code is still there to be redeemed.
        session.Run("DELETE FROM link_codes WHERE code_hash = $1", {codeHash});
        session.Run("INSERT INTO credentials(secret_hash, player_id, created_at) VALUES($1, $2, $3)",
                    {secretHash, *playerId, nowUs});
    });
    return playerId;
}

// [SECTION] Leaderboards ----------------------------------------------------------------------

BestScore SqlStorage::SubmitScore(const std::string& board, const std::string& playerId, std::int64_t score,
                                  const std::optional<Bytes>& replay, bool verified, std::int64_t nowUs) {
    BestScore best;
    engine_->Write([&](SqlSession& session) {
        // A score equal to the best does not replace it: the earlier time keeps its place.
        auto kept = session.Run(
            "INSERT INTO scores(board, player_id, best, reached_at, verified) VALUES($1, $2, $3, $4, $5) "
            "ON CONFLICT(board, player_id) DO UPDATE SET best = excluded.best, reached_at = "
            "excluded.reached_at, "
            "verified = excluded.verified WHERE excluded.best > scores.best "
            "RETURNING best",
            {board, playerId, score, nowUs, std::int64_t{verified}});
        // RETURNING gives a row only when the insert or the update took place; no row means the
        // upsert's WHERE turned the score down, so an entry must exist to read back. With 500
        // stored, submitting 700 gives 700 and true, while submitting 500 or 300 gives 500 and
        // false.
        if (kept.rows.empty()) {
            auto stored =
                session.Run("SELECT best FROM scores WHERE board = $1 AND player_id = $2", {board, playerId});
            best = {stored.rows.at(0).Int(0), false};
            return;
        }
        best = {kept.rows[0].Int(0), true};
        // The replay kept is always the one of the best, or none.
        if (replay) {
            // The replay's foreign key points at the scores row, which is why the score has to be
            // written first.
            session.Run(
                "INSERT INTO replays(board, player_id, replay) VALUES($1, $2, $3) "
                "ON CONFLICT(board, player_id) DO UPDATE SET replay = excluded.replay",
                {board, playerId, *replay});
        } else {
            // Without this, the replay of the beaten score would stay attached to the new best.
            session.Run("DELETE FROM replays WHERE board = $1 AND player_id = $2", {board, playerId});
        }
    });
    return best;
}

std::optional<BoardEntry> SqlStorage::EntryOf(const std::string& board, const std::string& playerId) {
    // Entry and rank come from a single statement, so they agree with each other without a
    // surrounding transaction. No row means the player has no score on this board.
    auto result = engine_->RunOne(kEntryOfPlayer, {board, playerId}, false);
    if (result.rows.empty()) return std::nullopt;
    return ReadEntry(result.rows[0], result.rows[0].Int(kRankColumn));
}

std::vector<BoardEntry> SqlStorage::Top(const std::string& board, int limit) {
    // The order repeats the tie-breaks of kRankOfEntry, so a row's position gives its rank without
    // a subquery per row. Change one and the other must follow, along with the scores_by_rank
    // index.
    auto result =
        engine_->RunOne(kEntriesOfBoard + "ORDER BY s.best DESC, s.reached_at, s.player_id LIMIT $2",
                        {board, std::int64_t{limit}}, false);
    std::vector<BoardEntry> entries;
    // The size is read before the row is added, so the first row gets rank 1.
    for (const auto& row : result.rows)
        entries.push_back(ReadEntry(row, static_cast<std::int64_t>(entries.size()) + 1));
    return entries;
}

std::vector<BoardEntry> SqlStorage::Around(const std::string& board, const std::string& playerId, int limit) {
    std::vector<BoardEntry> entries;
    // All three queries share one Read because the neighbours' ranks are counted off from the
    // player's own; a score arriving between separate reads could shift them.
    engine_->Read([&](SqlSession& session) {
        auto mine = session.Run(kEntryOfPlayer, {board, playerId});
        // A player without a score on this board gets an empty list, not the top of the board.
        if (mine.rows.empty()) return;
        const SqlRow& me = mine.rows[0];
        const std::int64_t rank = me.Int(kRankColumn);
        // The player's place in the ranking, compared field by field in both queries below: $2 is
        // the best, $3 the time it was reached, $4 the id. Either side may have to fill the window
        // alone, so $5 lets each fetch up to limit - 1 rows.
        const Params position{board, me.Int(2), me.Int(kReachedAtColumn), playerId, std::int64_t{limit - 1}};
        // The ranking order is reversed here so that LIMIT keeps the nearest entries, not the top
        // of the board: ahead.rows[0] stands directly above the player. The leading best >= $2
        // follows from the rest of the condition, but gives the rank index a plain range.
        auto ahead = session.Run(kEntriesOfBoard +
                                     "AND s.best >= $2 AND (s.best > $2 OR s.reached_at < $3 OR "
                                     "(s.reached_at = $3 AND s.player_id < $4)) "
                                     "ORDER BY s.best ASC, s.reached_at DESC, s.player_id DESC LIMIT $5",
                                 position);
        // The mirror image in normal ranking order, so behind.rows[0] stands directly below the
        // player.
        auto behind = session.Run(kEntriesOfBoard +
                                      "AND s.best <= $2 AND (s.best < $2 OR s.reached_at > $3 OR "
                                      "(s.reached_at = $3 AND s.player_id > $4)) "
                                      "ORDER BY s.best DESC, s.reached_at, s.player_id LIMIT $5",
                                  position);

        // Half the others above and half below; near the top or the bottom the other side
        // fills the window.
        const std::size_t others = static_cast<std::size_t>(limit - 1);
        // With limit 5 there are 4 others. For a player ranked 2nd on a long board, ahead has 1
        // row, so above is 1 and below becomes 3. For the last of 10, ahead has 4 rows and behind
        // none: above starts at 2, below is 0, and the last step raises above to 4.
        std::size_t above = std::min(ahead.rows.size(), others / 2);
        const std::size_t below = std::min(behind.rows.size(), others - above);
        // Gives above the places that below could not fill. It can't shrink, since below is at
        // most others - above.
        above = std::min(ahead.rows.size(), others - below);
        // Ahead is stored nearest first, so it is walked backwards to list the entries in rank
        // order. At rank 10 with above = 2, ahead.rows[1] gets rank 8, then ahead.rows[0] gets 9.
        for (std::size_t i = above; i > 0; --i)
            entries.push_back(ReadEntry(ahead.rows[i - 1], rank - static_cast<std::int64_t>(i)));
        entries.push_back(ReadEntry(me, rank));
        for (std::size_t i = 0; i < below; ++i)
            entries.push_back(ReadEntry(behind.rows[i], rank + static_cast<std::int64_t>(i) + 1));
    });
    return entries;
}

std::vector<PlayerBoard> SqlStorage::BoardsOf(const std::string& playerId) {
    // kRankOfEntry refers to the outer row as s, so the scores table must keep that alias here.
    // The rank is counted once for each board the player is on.
    auto result = engine_->RunOne(
        "SELECT s.board, s.best, " + kRankOfEntry + " FROM scores s WHERE s.player_id = $1 ORDER BY s.board",
        {playerId}, false);
    std::vector<PlayerBoard> boards;
    for (const auto& row : result.rows) boards.push_back({row.Text(0), row.Int(1), row.Int(2)});
    return boards;
}

std::optional<Bytes> SqlStorage::ReplayOf(const std::string& board, const std::string& playerId) {
    auto result = engine_->RunOne("SELECT replay FROM replays WHERE board = $1 AND player_id = $2",
                                  {board, playerId}, false);
    // Covers both a player without an entry on the board and an entry kept without a replay.
    if (result.rows.empty()) return std::nullopt;
    return result.rows[0].Blob(0);
}

// [SECTION] Achievements ----------------------------------------------------------------------

AchievementProgress SqlStorage::ReportProgress(const std::string& playerId, const std::string& achievement,
                                               double percent, std::int64_t nowUs) {
    // The monostate is stored as NULL: a report carries an unlock time only when it reaches 100
    // percent itself.
    std::vector<SqlValue> params{playerId, achievement, percent, std::monostate{}};
    if (percent >= 100.0) params[3] = nowUs;
    // Merging in one upsert avoids a separate read that another report could slip in behind. The
    // percentage never falls, and COALESCE keeps the first unlock time. Reports of 40, then 100 at
    // time T, then 60 leave 100 percent, unlocked at T, with 3 reports.
    auto result = engine_->RunOne(
        "INSERT INTO achievements(player_id, achievement, percent, unlocked_at, reports) VALUES($1, $2, $3, "
        "$4, 1) "
        "ON CONFLICT(player_id, achievement) DO UPDATE SET reports = achievements.reports + 1, "
        "percent = CASE WHEN excluded.percent > achievements.percent THEN excluded.percent "
        "ELSE achievements.percent END, "
        "unlocked_at = COALESCE(achievements.unlocked_at, excluded.unlocked_at) "
        "RETURNING percent, unlocked_at, reports",
        params, true);
    // The upsert has no WHERE to turn it down, so a row always comes back. It holds the merged
    // values, which may be higher than the reported ones.
    const SqlRow& row = result.rows.at(0);
    return {achievement, row.Real(0), row.IsNull(1) ? std::nullopt : std::optional(row.Int(1)), row.Int(2)};
}

std::vector<AchievementProgress> SqlStorage::ProgressOf(const std::string& playerId) {
    auto result = engine_->RunOne(
        "SELECT achievement, percent, unlocked_at, reports FROM achievements WHERE player_id = $1 ORDER BY "
        "achievement",
        {playerId}, false);
    std::vector<AchievementProgress> progress;
    // IsNull has to be asked before Int, which throws on NULL; an achievement not yet unlocked
    // comes back as nullopt.
    for (const auto& row : result.rows)
        progress.push_back(
            {row.Text(0), row.Real(1), row.IsNull(2) ? std::nullopt : std::optional(row.Int(2)), row.Int(3)});
    return progress;
}

// [SECTION] Saved games -----------------------------------------------------------------------

namespace {

// Shared by LoadSavedGame and the refused branch of WriteSavedGame; its column order must stay in
// step with ReadSavedGame.
constexpr const char* kLoadSavedGame =
    "SELECT data, description, played_time_ms, cover, version FROM saved_games WHERE player_id = $1 AND name "
    "= $2";

}  // namespace

SavedGame SqlStorage::LoadSavedGame(const std::string& playerId, const std::string& name) {
    return ReadSavedGame(engine_->RunOne(kLoadSavedGame, {playerId, name}, false));
}

// Leaves the cover and the other columns unread. Unlike LoadSavedGame, it tells a missing save
// (nullopt) from one whose data is empty.
std::optional<Bytes> SqlStorage::SavedGameData(const std::string& playerId, const std::string& name) {
    auto result = engine_->RunOne("SELECT data FROM saved_games WHERE player_id = $1 AND name = $2",
                                  {playerId, name}, false);
    if (result.rows.empty()) return std::nullopt;
    return result.rows[0].Blob(0);
}

std::vector<SavedGameSummary> SqlStorage::SavedGamesOf(const std::string& playerId) {
    // Only whether a cover exists is fetched, not its bytes. The column is NOT NULL and a save
    // created without a cover stores empty bytes, so length 0 means none.
    auto result = engine_->RunOne(
        "SELECT name, description, played_time_ms, CASE WHEN LENGTH(cover) > 0 THEN 1 ELSE 0 END, version "
        "FROM saved_games WHERE player_id = $1 ORDER BY name",
        {playerId}, false);
    std::vector<SavedGameSummary> games;
    for (const auto& row : result.rows)
        games.push_back({row.Text(0), row.Text(1), row.Int(2), row.Int(3) != 0, row.Int(4)});
    return games;
}

SavedGameWriteOutcome SqlStorage::WriteSavedGame(const std::string& playerId, const std::string& name,
                                                 std::int64_t basedOn, const SavedGameWrite& write,
                                                 std::int64_t nowUs) {
    SavedGameWriteOutcome outcome;
    engine_->Write([&](SqlSession& session) {
        // Each form changes a row only while it still is at the version the write was based on,
        // so of two writes based on the same version exactly one goes through.
        SqlResult result;
        // Stored versions start at 1, so 0 stands for a save the writer believes does not exist
        // yet. If it does exist, DO NOTHING leaves it alone and no row counts as changed.
        if (basedOn == 0) {
            result = session.Run(
                "INSERT INTO saved_games(player_id, name, data, description, played_time_ms, cover, version, "
                "updated_at) VALUES($1, $2, $3, $4, $5, $6, 1, $7) ON CONFLICT(player_id, name) DO NOTHING",
                {playerId, name, write.data, write.description, write.playedTimeMs,
                 write.cover.value_or(Bytes{}), nowUs});
        } else if (write.cover) {
            result = session.Run(
                "UPDATE saved_games SET data = $3, description = $4, played_time_ms = $5, cover = $6, "
                "version = version + 1, updated_at = $7 WHERE player_id = $1 AND name = $2 AND version = $8",
                {playerId, name, write.data, write.description, write.playedTimeMs, *write.cover, nowUs,
                 basedOn});
        } else {
            // A write without a cover keeps the stored one, so the column is left out. A cover
            // that is present but empty takes the branch above and clears it.
            result = session.Run(
                "UPDATE saved_games SET data = $3, description = $4, played_time_ms = $5, "
                "version = version + 1, updated_at = $6 WHERE player_id = $1 AND name = $2 AND version = $7",
                {playerId, name, write.data, write.description, write.playedTimeMs, nowUs, basedOn});
        }
        // The primary key limits each form to one row. basedOn + 1 matches what was stored: 0
        // gives the 1 of the insert, 4 gives the 5 of the update.
        if (result.changed == 1) {
            outcome.written = true;
            outcome.version = basedOn + 1;
        } else {
            // A refused write hands back the save as it now stands, read in the same transaction.
            // If basedOn was above 0 but no such save exists, this is the default SavedGame.
            outcome.current = ReadSavedGame(session.Run(kLoadSavedGame, {playerId, name}));
        }
    });
    return outcome;
}

bool SqlStorage::Healthy() {
    try {
        // Touches no table, so it tests only that a connection can answer. A StorageError becomes
        // false; other exceptions pass through.
        return engine_->RunOne("SELECT 1", {}, false).rows.size() == 1;
    } catch (const StorageError&) {
        return false;
    }
}

bool SqlStorage::Writable() {
    // Asked first, so that no test write is attempted on a full disk.
    if (!engine_->HasRoom()) return false;
    try {
        // The newest schema row changed and changed back in one transaction: a real commit (a
        // page in SQLite's WAL, WAL records flushed in PostgreSQL) that no reader can tell from
        // none. A value written as it was would not reach the disk: SQLite skips such a write.
        engine_->Write([](SqlSession& session) {
            // The two steps must stay a pair, or applied_at would drift with every call. On an
            // empty schema_versions the updates match no row, so the check writes something only
            // once MigrateSchema has recorded a version.
            for (const char* step : {"+ 1", "- 1"})
                session.Run(std::string("UPDATE schema_versions SET applied_at = applied_at ") + step +
                            " WHERE version = (SELECT MAX(version) FROM schema_versions)");
        });
        return true;
    } catch (const StorageError&) {
        return false;
    }
}

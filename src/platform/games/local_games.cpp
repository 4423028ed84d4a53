// The embedded local games service: the account in memory, games.db written in the background.
//
// [SECTION] Reading the account
// [SECTION] games.db, as the writer's thread sees it
// [SECTION] Changes of the account, in memory and in SQL
// [SECTION] The client: requests answered on the next Pump
// [SECTION] The dump
#include "platform/games/local_games.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "platform/base/log.h"
#include "platform/games/games_catalog.h"
#include "platform/games/player_name.h"
#include "platform/store/sqlite_file.h"

namespace fs = std::filesystem;
using namespace SqliteFile;

namespace {

// Keeps one player's scores, achievements, saved games and name in memory and mirrors them into an
// SQLite file. Requests queue a completion that Pump runs on the game thread; a change is applied
// to the account in memory first, numbered, kept as unconfirmed and posted to the writer, whose
// thread runs the matching SQL. When another connection has committed to the file, the writer's
// thread reads everything again and leaves the copy under a lock; the next Pump takes it and puts
// the still unconfirmed changes on top. Flush waits for the writer at the end, and the dump reads
// the file on its own as JSON.
constexpr const char* kFileName = "games.db";
// Long enough for another game process to finish setting a fresh file up on a very busy machine.
constexpr auto kOpenBusyWait = std::chrono::milliseconds(5000);
// A change that finds the file locked leaves the retrying to the writer, which never holds a frame.
constexpr int kWriteBusyTimeoutMs = 10;
// The longest the destructor waits for the writer, when changes were made since the last Flush.
constexpr auto kExitWait = std::chrono::seconds(30);

// Runs at every open, so each statement has to be harmless on a file that already has its tables.
// IF NOT EXISTS does not alter a table of another shape; that shows only when a SELECT on it fails
// to prepare. A NULL cover means the game has none, which is why only that column may be NULL.
constexpr const char* kSchema = R"sql(
    CREATE TABLE IF NOT EXISTS leaderboards(
        id TEXT PRIMARY KEY, best INTEGER NOT NULL, submissions INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS achievements(
        id TEXT PRIMARY KEY, reports INTEGER NOT NULL, progress REAL NOT NULL);
    CREATE TABLE IF NOT EXISTS saved_games(
        name TEXT PRIMARY KEY, data BLOB NOT NULL, description TEXT NOT NULL,
        played_time_ms INTEGER NOT NULL, cover BLOB);
    CREATE TABLE IF NOT EXISTS player(
        only INTEGER PRIMARY KEY CHECK (only = 1), name TEXT NOT NULL);
)sql";

/// The covers of the saved games by name: kept beside the account, which tells only whether one is there.
using Covers = std::map<std::string, std::vector<std::uint8_t>>;

/// One prepared statement with bound parameters; finalized on destruction.
class Statement {
public:
    // A failed prepare is only remembered here, and leaves stmt_ null. Binding to a null statement
    // does nothing but return an error code, so callers can bind as usual and learn of the failure
    // from Step.
    Statement(sqlite3* db, const char* sql) { prepareRc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read below count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so the argument may be gone before Step runs.
    void Bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // Beside the double overload this makes a plain int ambiguous, hence the casts to std::int64_t
    // where counts are bound.
    void Bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    void Bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
    void Bind(int index, const std::vector<std::uint8_t>& bytes) {
        // A zero-length blob bound through a pointer would be stored as NULL.
        if (bytes.empty()) {
            sqlite3_bind_zeroblob(stmt_, index, 0);
        } else {
            sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        }
    }
    void BindNull(int index) { sqlite3_bind_null(stmt_, index); }

    /// SQLITE_ROW, SQLITE_DONE or an error code; a table of another shape reads as no database.
    int Step() {
        // SQLite answers a missing table or column with SQLITE_ERROR at prepare time. The mask
        // keeps the primary code of an extended one: 257 & 0xff is 1, which is SQLITE_ERROR, so it
        // becomes SQLITE_NOTADB; a busy or I/O code passes through as it is.
        if (stmt_ == nullptr) return (prepareRc_ & 0xff) == SQLITE_ERROR ? SQLITE_NOTADB : prepareRc_;
        return sqlite3_step(stmt_);
    }

    std::string Text(int column) const { return std::string(ColumnText(stmt_, column)); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    double Real(int column) const { return sqlite3_column_double(stmt_, column); }
    std::vector<std::uint8_t> Blob(int column) const {
        // SQLite gives a null pointer both for NULL and for a blob of length zero, so the two read
        // alike as an empty vector. A caller that must tell them apart has to ask in SQL.
        auto bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        return bytes != nullptr
                   ? std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(stmt_, column))
                   : std::vector<std::uint8_t>();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int prepareRc_ = SQLITE_OK;
};

/// The metadata handle the local service hands out: a snapshot of the saved game.
class LocalSavedGame final : public SavedGameMetadata {
public:
    // Copies what it shows, so a handle keeps its description and played time when the account
    // changes later. Reading and committing use only its name to find the game again.
    LocalSavedGame(std::string name, const LocalAccount::SavedGame& game)
        : name_(std::move(name)), description_(game.description), playedTime_(game.playedTimeMs) {}
    std::chrono::milliseconds TotalTimePlayed() const override { return playedTime_; }
    std::string Description() const override { return description_; }
    std::string Name() const override { return name_; }

private:
    std::string name_;
    std::string description_;
    std::chrono::milliseconds playedTime_;
};

// [SECTION] Reading the account -----------------------------------------------------------------

int ReadTables(sqlite3* db, LocalAccount& out, Covers* covers);

/// Reads the whole account (and the covers, when asked) as one snapshot, though another game may
/// be writing; SQLITE_OK or the first error.
int ReadAccount(sqlite3* db, LocalAccount& out, Covers* covers) {
    // A plain BEGIN takes no lock yet; the first SELECT fixes the snapshot that the later ones
    // share. It fails inside an open transaction, so the connection must have none when this is
    // called.
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = ReadTables(db, out, covers);
    // Nothing was written, so either ending only releases the snapshot. Without it the connection
    // would stay in the old snapshot and the next BEGIN would fail.
    sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

// Fills local copies and moves them out only after the last table has been read. On an error the
// caller's account and covers stay as they were, never half replaced.
int ReadTables(sqlite3* db, LocalAccount& out, Covers* covers) {
    LocalAccount account;
    Covers read;
    Statement leaderboards(db, "SELECT id, best, submissions FROM leaderboards ORDER BY id");
    int rc;
    while ((rc = leaderboards.Step()) == SQLITE_ROW) {
        account.leaderboards[leaderboards.Text(0)] = {leaderboards.Int(1), static_cast<int>(leaderboards.Int(2))};
    }
    if (rc != SQLITE_DONE) return rc;
    Statement achievements(db, "SELECT id, reports, progress FROM achievements ORDER BY id");
    while ((rc = achievements.Step()) == SQLITE_ROW) {
        account.achievements[achievements.Text(0)] = {static_cast<int>(achievements.Int(1)), achievements.Real(2)};
    }
    if (rc != SQLITE_DONE) return rc;
    // Both forms return six columns in the same order, so the loop below fits either. Without
    // covers the sixth is a plain NULL and the image bytes are not handed out. The fifth tells
    // whether there is a cover: NULL and a zero-length blob give 0, a blob of 1200 bytes gives 1.
    Statement games(db, covers ? R"sql(
            SELECT name, data, description, played_time_ms, coalesce(length(cover), 0) > 0, cover
            FROM saved_games)sql"
                               : R"sql(
            SELECT name, data, description, played_time_ms, coalesce(length(cover), 0) > 0, NULL
            FROM saved_games)sql");
    while ((rc = games.Step()) == SQLITE_ROW) {
        account.savedGames[games.Text(0)] = {games.Blob(1), games.Text(2), games.Int(3), games.Int(4) != 0};
        if (covers && games.Int(4) != 0) read[games.Text(0)] = games.Blob(5);
    }
    if (rc != SQLITE_DONE) return rc;
    // A file of a game from before players had names has no such table; the dump reads it as it is.
    std::string named;
    // The table is looked up first because selecting from a missing one would come back from Step
    // as SQLITE_NOTADB, and an older file would then count as unusable instead of as one without a
    // name.
    if (QueryText(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'player'", &named) ==
            SQLITE_OK &&
        named == "1") {
        Statement player(db, "SELECT name FROM player");
        while ((rc = player.Step()) == SQLITE_ROW) account.playerName = player.Text(0);
        if (rc != SQLITE_DONE) return rc;
    }
    out = std::move(account);
    if (covers) *covers = std::move(read);
    return SQLITE_OK;
}

/// Whether the file holds no table at all (an empty file, before a game set it up).
bool HasNoTables(sqlite3* db) {
    // A failing query counts as "has tables", so the dump goes on to ReadAccount and reports the
    // real error rather than showing an empty account.
    std::string count;
    return QueryText(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'", &count) == SQLITE_OK &&
           count == "0";
}

}  // namespace

// [SECTION] games.db, as the writer's thread sees it -----------------------------------------------

/// The connection, with what games.db holds as far as this game knows. Opened on the game
/// thread, then used only by the writer's thread, which hands what it read back over to the game
/// thread under a lock.
class LocalGames::AccountFile {
public:
    explicit AccountFile(fs::path file) : file_(std::move(file)) {}

    /// Applies a change as games.db does: the best score and the highest progress stay, every
    /// report counts, a new saved game never replaces one, a commit without a cover keeps the
    /// stored cover.
    static void Apply(const Change& change, LocalAccount& account, Covers* covers);
    /// Runs a change's statement on games.db; SQLITE_OK when it is committed.
    static int Execute(sqlite3* db, const Change& change);

    /// Opens (or creates) games.db and reads the account; logs and answers false when it cannot.
    bool Open(LocalAccount& account) {
        LocalAccount loaded;
        Covers covers;
        Opened opened = OpenForWriting(
            file_,
            [&](sqlite3* db) {
                // Reading belongs to the set-up: a table of another shape passes CREATE TABLE IF
                // NOT EXISTS and is noticed only when ReadAccount selects its columns. Such a file
                // is thus turned down here, before a change is written to it.
                const int rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
                return rc != SQLITE_OK ? rc : ReadAccount(db, loaded, &covers);
            },
            kOpenBusyWait);
        if (!opened.movedTo.empty()) {
            Log::Error("Local games: " + file_.string() + " is not a usable database (" + opened.reason +
                       "); kept as " + opened.movedTo.filename().string() + ", a fresh account starts");
        }
        if (!opened.Ok()) {
            Log::Error("Local games: cannot open " + file_.string() + ": " + opened.reason);
            return false;
        }
        db_ = std::move(opened.db);
        sqlite3_busy_timeout(db_.get(), kWriteBusyTimeoutMs);
        dataVersion_ = DataVersion();
        // The account now exists twice: known_ for the writer's thread and the caller's copy for
        // the game thread. Each thread changes only its own, so neither needs a lock for it.
        known_ = loaded;
        covers_ = std::move(covers);
        account = std::move(loaded);
        return true;
    }

    /// Writes one change in its own transaction, as a job of the writer.
    StoreWriter::Result Write(const Change& change, StoreWriter& writer) {
        // There is no connection when an earlier Reconnect failed. This try then builds the file
        // anew from known_ and includes the change, so Execute must not run for it as well.
        if (!db_) return Reconnect(writer, {}, &change);
        const int rc = Execute(db_.get(), change);
        if (IsBusy(rc)) return {StoreWriter::Outcome::Busy, Message(db_.get(), rc)};
        if (IsBroken(rc)) return Reconnect(writer, Message(db_.get(), rc), &change);
        if (rc != SQLITE_OK) {
            const std::string reason = Message(db_.get(), rc);
            // Keyed by the primary code, so related failures share one note: the I/O errors 266
            // (read) and 778 (write) both give 10. The change itself is reported as Failed every
            // time, whether noted or not.
            if (reported_.insert(rc & 0xff).second) {
                writer.Note("Local games: cannot write " + std::string(kFileName) + " (" + reason +
                            "); changes are kept in memory and written again later");
            }
            return {StoreWriter::Outcome::Failed, reason};
        }
        // known_ takes the change only after the commit. A score tried three times while the file
        // was locked therefore still counts as one submission, in known_ as in the table.
        Apply(change, known_, &covers_);
        {
            // Tells the game thread that it may forget this change. It comes after the commit,
            // since a change dropped from unconfirmed_ earlier would vanish from memory at the
            // next read-back.
            std::lock_guard lock(mutex_);
            written_ = change.number;
        }
        ReadBack(writer);
        return {};
    }

    /// Reads the account again when another connection committed to games.db since the last look.
    void ReadBack(StoreWriter& writer) {
        if (!db_) return;
        // SQLite changes this number for commits by other connections, not for those of db_
        // itself, so the game's own writes cause no reading. It is taken before the read: a commit
        // that slips in between makes the next look see a new number and read again.
        const sqlite3_int64 version = DataVersion();
        if (version == dataVersion_) return;
        LocalAccount account;
        Covers covers;
        const int rc = ReadAccount(db_.get(), account, &covers);
        // The file is rebuilt from known_, with no change in hand. If that fails, db_ stays empty;
        // later looks return at once and the next Write tries again.
        if (IsBroken(rc)) {
            Reconnect(writer, Message(db_.get(), rc), nullptr);
            return;
        }
        if (rc != SQLITE_OK) return;  // busy or out of reach: the next look tries again
        dataVersion_ = version;
        known_ = std::move(account);
        covers_ = std::move(covers);
        std::lock_guard lock(mutex_);
        // Changes are written on this same thread, so the copy holds each one up to written_. The
        // pair must be set under one lock, or the game thread could apply a change twice or miss
        // one. A copy not yet taken is simply replaced by this newer one.
        readBack_ = known_;
        readBackThrough_ = written_;
    }

    /// What the game thread takes over: the account read back (if one was since the last call),
    /// the last change it holds, and the last change written.
    struct Taken {
        std::optional<LocalAccount> account;
        std::uint64_t through = 0;
        std::uint64_t written = 0;
    };
    Taken Take() {
        std::lock_guard lock(mutex_);
        Taken taken{std::move(readBack_), readBackThrough_, written_};
        // Moving from an optional leaves it engaged with an emptied account inside. Without the
        // reset the next Take would hand that over as a fresh read-back and wipe the account in
        // memory.
        readBack_.reset();
        return taken;
    }

private:
    // A failed query answers the number already known, which reads as "nothing changed" and leaves
    // the matter to the next look. Numbers can be compared only within one connection, so a new
    // connection needs its own.
    sqlite3_int64 DataVersion() {
        std::string text;
        if (QueryText(db_.get(), "PRAGMA data_version", &text) != SQLITE_OK) return dataVersion_;
        return std::strtoll(text.c_str(), nullptr, 10);
    }

    /// games.db went bad under a running game (damaged is why), or a former try left no
    /// connection: keep the bad file aside, start a fresh one and write the whole known account
    /// into it, with the change in hand.
    StoreWriter::Result Reconnect(StoreWriter& writer, const std::string& damaged, const Change* change) {
        // The old connection is closed before its file is dealt with. From here until the new one
        // is stored at the end, each early return leaves db_ empty, which Write takes as the sign
        // to try again.
        db_.reset();
        std::string kept;
        Opened opened;
        const auto setUp = [](sqlite3* db) { return sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr); };
        if (auto result = StartAfresh(writer, "Local games", file_, damaged, setUp, opened, kept);
            result.outcome != StoreWriter::Outcome::Done)
            return result;
        // Works on copies so that a failed try leaves known_ alone. With a best of 900 after 4
        // submissions and a score of 1200 in hand, the copy holds 1200 and 5; if the commit fails,
        // the next try starts from 900 and 4 and arrives at 5 again, not 6.
        LocalAccount account = known_;
        Covers covers = covers_;
        if (change) Apply(*change, account, &covers);
        sqlite3* db = opened.db.get();
        sqlite3_busy_timeout(db, kWriteBusyTimeoutMs);
        // Takes the write lock at once, so a busy file shows here and not halfway through the
        // rows. One transaction holds them all: another connection sees the whole account or none
        // of it.
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto& [id, board] : account.leaderboards) {
            if (rc != SQLITE_OK) break;
            Statement insert(db, "INSERT INTO leaderboards(id, best, submissions) VALUES(?1, ?2, ?3)");
            insert.Bind(1, id);
            insert.Bind(2, board.best);
            insert.Bind(3, static_cast<std::int64_t>(board.submissions));
            // The first failure is kept in rc; the checks at the head of each loop and before the
            // name and the COMMIT then skip the rest, so the error below is the one that stopped
            // the work.
            if (insert.Step() != SQLITE_DONE) rc = sqlite3_extended_errcode(db);
        }
        for (const auto& [id, achievement] : account.achievements) {
            if (rc != SQLITE_OK) break;
            Statement insert(db, "INSERT INTO achievements(id, reports, progress) VALUES(?1, ?2, ?3)");
            insert.Bind(1, id);
            insert.Bind(2, static_cast<std::int64_t>(achievement.reports));
            insert.Bind(3, achievement.progress);
            if (insert.Step() != SQLITE_DONE) rc = sqlite3_extended_errcode(db);
        }
        for (const auto& [name, game] : account.savedGames) {
            if (rc != SQLITE_OK) break;
            Statement insert(db, R"sql(
                INSERT INTO saved_games(name, data, description, played_time_ms, cover)
                VALUES(?1, ?2, ?3, ?4, ?5))sql");
            insert.Bind(1, name);
            insert.Bind(2, game.data);
            insert.Bind(3, game.description);
            insert.Bind(4, game.playedTimeMs);
            if (auto cover = covers.find(name); cover != covers.end()) {
                insert.Bind(5, cover->second);
            } else {
                insert.BindNull(5);
            }
            if (insert.Step() != SQLITE_DONE) rc = sqlite3_extended_errcode(db);
        }
        // An empty name means that none was chosen. No row is written for it, and reading back a
        // table without rows gives the empty name again.
        if (rc == SQLITE_OK && !account.playerName.empty()) {
            Statement insert(db, "INSERT INTO player(only, name) VALUES(1, ?1)");
            insert.Bind(1, account.playerName);
            if (insert.Step() != SQLITE_DONE) rc = sqlite3_extended_errcode(db);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            // The reason is taken before the ROLLBACK, which replaces the error the connection
            // remembers.
            const std::string reason = Message(db, rc);
            // After some errors, a full disk for one, SQLite may have rolled back by itself, and
            // after a failed BEGIN there is nothing to undo. Autocommit is on in both cases, and a
            // ROLLBACK would only be another error.
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return {IsBusy(rc) ? StoreWriter::Outcome::Busy : StoreWriter::Outcome::Failed, reason};
        }
        // Only now, with everything committed, do the connection, its version number and the
        // copies replace the old ones. A change in hand is in the file too, so it is marked as
        // written like in Write.
        db_ = std::move(opened.db);
        dataVersion_ = DataVersion();
        known_ = std::move(account);
        covers_ = std::move(covers);
        if (change) {
            std::lock_guard lock(mutex_);
            written_ = change->number;
        }
        if (!kept.empty()) {
            writer.Note("Local games: " + std::string(kFileName) + " is damaged (" + damaged + "); kept as " + kept +
                        ", a fresh one starts with the account in memory");
        }
        return {};
    }

    fs::path file_;
    Db db_;
    sqlite3_int64 dataVersion_ = 0;
    // What the file held at the last commit or read, so it lags behind the game thread's account
    // while changes wait. Reconnect restores a lost file from it, and the waiting changes follow
    // as jobs of their own.
    LocalAccount known_;
    Covers covers_;
    std::set<int> reported_;  // kinds of failure already noted, so that a full disk does not flood the log

    std::mutex mutex_;  // guards what the game thread takes over
    std::optional<LocalAccount> readBack_;
    // The number of the last change contained in readBack_. It can be lower than written_, when
    // more changes were written after that read.
    std::uint64_t readBackThrough_ = 0;
    std::uint64_t written_ = 0;
};

// [SECTION] Changes of the account, in memory and in SQL ------------------------------------------

void LocalGames::AccountFile::Apply(const Change& change, LocalAccount& account, Covers* covers) {
    using Kind = Change::Kind;
    // Has to give the same result as the statement in Execute for each kind. The same change is
    // applied to the game thread's account, to known_ and to the table; where the rules differ,
    // values would jump when the file is read back.
    switch (change.kind) {
        case Kind::Score: {
            // try_emplace settles the first report by itself. For a board that is there, a best of
            // 1200 after 3 submissions and a new score of 900 become 1200 and 4.
            auto [it, added] = account.leaderboards.try_emplace(change.id, LocalAccount::Leaderboard{change.score, 1});
            if (!added) {
                it->second.best = std::max(it->second.best, change.score);
                ++it->second.submissions;
            }
            break;
        }
        case Kind::Progress: {
            auto [it, added] =
                account.achievements.try_emplace(change.id, LocalAccount::Achievement{1, change.percent});
            if (!added) {
                ++it->second.reports;
                it->second.progress = std::max(it->second.progress, change.percent);
            }
            break;
        }
        case Kind::NewGame:
            // Adds an empty game, or does nothing when the name exists, so applying it again over
            // a copy from the file cannot wipe stored data.
            account.savedGames.try_emplace(change.id);
            break;
        case Kind::Commit: {
            LocalAccount::SavedGame& game = account.savedGames[change.id];
            game.data = change.data;
            game.description = change.update.description;
            game.playedTimeMs = change.update.playedTime.count();
            // No cover in the update leaves the old one in place, while an empty one clears it:
            // hasCover turns false and the empty bytes take the place of the image.
            if (change.update.coverPng) {
                game.hasCover = !change.update.coverPng->empty();
                if (covers) (*covers)[change.id] = *change.update.coverPng;
            }
            break;
        }
        case Kind::Rename:
            account.playerName = change.id;
            break;
    }
}

int LocalGames::AccountFile::Execute(sqlite3* db, const Change& change) {
    using Kind = Change::Kind;
    // A table of another shape gives SQLITE_NOTADB only through Step; the connection itself
    // remembers a plain SQLITE_ERROR. That code is therefore passed on as it is, and for other
    // failures the connection is asked for the more exact extended code.
    auto done = [db](Statement& statement) {
        const int rc = statement.Step();
        return rc == SQLITE_DONE ? SQLITE_OK : rc == SQLITE_NOTADB ? rc : sqlite3_extended_errcode(db);
    };
    switch (change.kind) {
        case Kind::Score: {
            // In the DO UPDATE part a bare column is the stored value and excluded the one
            // offered. A stored 1200 with 3 submissions and an offered 900 give 1200 and 4. Insert
            // and update are one statement, so another process cannot come between them.
            Statement insert(db, R"sql(
                INSERT INTO leaderboards(id, best, submissions) VALUES(?1, ?2, 1)
                ON CONFLICT(id) DO UPDATE SET best = max(best, excluded.best), submissions = submissions + 1)sql");
            insert.Bind(1, change.id);
            insert.Bind(2, change.score);
            return done(insert);
        }
        case Kind::Progress: {
            Statement insert(db, R"sql(
                INSERT INTO achievements(id, reports, progress) VALUES(?1, 1, ?2)
                ON CONFLICT(id) DO UPDATE SET reports = reports + 1, progress = max(progress, excluded.progress))sql");
            insert.Bind(1, change.id);
            insert.Bind(2, change.percent);
            return done(insert);
        }
        case Kind::NewGame: {
            // Another process may have created the game since this one last looked; OR IGNORE then
            // keeps its data and still counts as done. Data and description are empty rather than
            // NULL, which the table forbids.
            Statement insert(db, R"sql(
                INSERT OR IGNORE INTO saved_games(name, data, description, played_time_ms, cover)
                VALUES(?1, X'', '', 0, NULL))sql");
            insert.Bind(1, change.id);
            return done(insert);
        }
        case Kind::Commit: {
            Statement upsert(db, R"sql(
                INSERT INTO saved_games(name, data, description, played_time_ms, cover) VALUES(?1, ?2, ?3, ?4, ?5)
                ON CONFLICT(name) DO UPDATE SET data = excluded.data, description = excluded.description,
                    played_time_ms = excluded.played_time_ms, cover = coalesce(excluded.cover, cover))sql");
            upsert.Bind(1, change.id);
            upsert.Bind(2, change.data);
            upsert.Bind(3, change.update.description);
            upsert.Bind(4, static_cast<std::int64_t>(change.update.playedTime.count()));
            // This is where an empty cover and no cover part ways. An empty one is bound as a
            // zero-length blob, which coalesce accepts in place of the stored image; NULL makes
            // coalesce keep what is there.
            if (change.update.coverPng) {
                upsert.Bind(5, *change.update.coverPng);
            } else {
                upsert.BindNull(5);
            }
            return done(upsert);
        }
        case Kind::Rename: {
            // The key is fixed to 1 and the table's CHECK allows no other, so a second name
            // replaces the first instead of adding a row.
            Statement upsert(db, R"sql(
                INSERT INTO player(only, name) VALUES(1, ?1) ON CONFLICT(only) DO UPDATE SET name = excluded.name)sql");
            upsert.Bind(1, change.id);
            return done(upsert);
        }
    }
    // Reached only by a kind without a case above. The error code keeps such a change from
    // counting as written.
    return SQLITE_MISUSE;
}

// [SECTION] The client: requests answered on the next Pump ----------------------------------

/// A read-only connection with no busy wait: it tells whether games.db changed since its last look
/// (`PRAGMA data_version`) and reads one saved game. In WAL mode a reader is not held up by a writer.
class LocalGames::Peek {
public:
    // SQLITE_OPEN_READONLY does not create a file, so this has to come after AccountFile::Open. A
    // failed open can still hand out a handle, which must be closed; closing a null one does
    // nothing. Without a connection IfChanged answers nothing and the game lives on the writer's
    // read-backs.
    explicit Peek(const fs::path& file) {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
            db_.reset(raw);
        else
            sqlite3_close(raw);
        if (db_) sqlite3_busy_timeout(db_.get(), 0);
    }

    /// The saved game as stored, when the file changed since the last look that read it; nothing
    /// when it did not, when it holds no such game, or when the file could not be read at once.
    std::optional<LocalAccount::SavedGame> IfChanged(const std::string& name) {
        if (!db_) return std::nullopt;
        std::string text;
        if (QueryText(db_.get(), "PRAGMA data_version", &text) != SQLITE_OK) return std::nullopt;
        const sqlite3_int64 version = std::strtoll(text.c_str(), nullptr, 10);
        // This is a connection of its own, so commits by the game's own writer change the number
        // as well as those of another process. The initial -1 lets the first look read.
        if (version == version_) return std::nullopt;
        Statement select(db_.get(), R"sql(
            SELECT data, description, played_time_ms, coalesce(length(cover), 0) > 0
            FROM saved_games WHERE name = ?1)sql");
        select.Bind(1, name);
        const int rc = select.Step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return std::nullopt;  // busy: a later look tries again
        // Moves on only after a finished look, also when the game is not in the table. The number
        // was taken before the SELECT, so a commit between the two is seen as a change next time.
        version_ = version;
        if (rc != SQLITE_ROW) return std::nullopt;
        return LocalAccount::SavedGame{select.Blob(0), select.Text(1), select.Int(2), select.Int(3) != 0};
    }

private:
    Db db_;
    sqlite3_int64 version_ = -1;
};

// On either failure file_, peek_ and writer_ stay null and problem_ says why. Sign-in still works
// then, but the requests that need the account are refused and Flush reports the problem.
LocalGames::LocalGames(const fs::path& gamesDir, bool acceptSignIn) : acceptSignIn_(acceptSignIn) {
    std::error_code ec;
    fs::create_directories(gamesDir, ec);
    if (ec) {
        Log::Error("Local games: cannot create the account folder " + gamesDir.string() + ": " + ec.message());
        problem_ = "its folder cannot be made: " + ec.message();
        return;
    }
    auto file = std::make_unique<AccountFile>(gamesDir / kFileName);
    if (!file->Open(account_)) {
        problem_ = fs::is_directory(gamesDir / kFileName, ec) ? "a folder is in its place" : "it cannot be opened";
        return;
    }
    // file_ is set before the writer is made, because the writer's callback uses it from the other
    // thread.
    file_ = std::move(file);
    peek_ = std::make_unique<Peek>(gamesDir / kFileName);
    writer_ = std::make_unique<StoreWriter>([this](StoreWriter& writer) { file_->ReadBack(writer); });
}

LocalGames::~LocalGames() {
    // A caller that has flushed and changed nothing since does not wait a second time here.
    if (!writer_ || !changesSinceFlush_) return;
    if (std::string left = Flush(std::chrono::steady_clock::now() + kExitWait); !left.empty()) {
        Log::Error("Local games: " + left);
    }
}

// The game thread sees the change at once; the file follows later. Numbers rise by one per change,
// which lets TakeReadBack compare them with what the writer has reached.
void LocalGames::Make(Change change) {
    AccountFile::Apply(change, account_, nullptr);
    if (!writer_) {
        ++lost_;  // no games.db to write it to: the account lives in memory this run
        return;
    }
    change.number = ++made_;
    changesSinceFlush_ = true;
    std::string name;
    switch (change.kind) {
        case Change::Kind::Score: name = "score for " + change.id; break;
        case Change::Kind::Progress: name = "progress of " + change.id; break;
        case Change::Kind::NewGame:
        case Change::Kind::Commit: name = "saved game " + change.id; break;
        case Change::Kind::Rename: name = "player name"; break;
    }
    // A copy is kept for laying over an account read back from the file; the original moves into
    // the job. The job reaches file_ and writer_ through this, so both must last until the writer
    // has stopped.
    unconfirmed_.push_back(change);
    writer_->Post(std::move(name), [this, change = std::move(change)] { return file_->Write(change, *writer_); });
}

void LocalGames::TakeReadBack() {
    if (!file_) return;
    AccountFile::Taken taken = file_->Take();
    // The copy from the file lacks what was written or made after it was read, so those changes
    // are applied again before the written ones are dropped. With 5, 6 and 7 unconfirmed, a copy
    // through 5 and 6 written, changes 6 and 7 are applied, then 5 and 6 are dropped and 7 stays.
    if (taken.account) {
        account_ = std::move(*taken.account);
        for (const Change& change : unconfirmed_) {
            if (change.number > taken.through) AccountFile::Apply(change, account_, nullptr);
        }
    }
    while (!unconfirmed_.empty() && unconfirmed_.front().number <= taken.written) unconfirmed_.pop_front();
}

void LocalGames::FreshenSavedGame(const std::string& name) {
    // Reads one game directly, without waiting for the writer's thread to notice a change and read
    // everything. When nothing comes back, the account in memory stands.
    if (!peek_) return;
    std::optional<LocalAccount::SavedGame> stored = peek_->IfChanged(name);
    if (!stored) return;
    account_.savedGames[name] = std::move(*stored);
    // What this game changed and the writer has not written yet still stands over the file's copy.
    for (const Change& change : unconfirmed_)
        if (change.id == name && (change.kind == Change::Kind::NewGame || change.kind == Change::Kind::Commit))
            AccountFile::Apply(change, account_, nullptr);
}

void LocalGames::LogNotes() {
    // The writer's thread only collects its lines; they are logged here, on the thread that calls
    // Pump or Flush.
    if (!writer_) return;
    for (const std::string& line : writer_->TakeNotes()) Log::Error(line);
}

std::string LocalGames::Flush(std::chrono::steady_clock::time_point deadline) {
    if (!writer_) {
        // The account lived in memory this run: the run says so, though nothing of it changed.
        if (problem_.empty()) return {};
        return "could not keep the account in " + std::string(kFileName) + " (" + problem_ + "); " +
               std::to_string(lost_) + (lost_ == 1 ? " change" : " changes") + " kept in memory only";
    }
    // Cleared before the wait, so even a Flush that runs out of time keeps the destructor from
    // waiting again.
    changesSinceFlush_ = false;
    // A last job with an empty name reads what other processes committed. TakeReadBack below then
    // brings it into the account, so that Account() after a Flush includes it.
    writer_->Post({}, [this] {
        file_->ReadBack(*writer_);
        return StoreWriter::Result{};
    });
    StoreWriter::Unwritten unwritten =
        writer_->Flush(deadline, [](const std::string& reason, std::size_t left) {
            Log::Info("Local games: waiting for " + std::string(kFileName) + " (" + reason + ") to write " +
                      std::to_string(left) + (left == 1 ? " change" : " changes"));
        });
    TakeReadBack();
    LogNotes();
    std::erase(unwritten.names, std::string());  // the read-back is no change of ours
    if (unwritten.Empty()) return {};
    const std::size_t count = unwritten.names.size();
    return "could not write " + std::to_string(count) + (count == 1 ? " change" : " changes") + " to " +
           std::string(kFileName) + " (" + unwritten.reason + "): " + unwritten.Names();
}

void LocalGames::Initialize(const GamesConfig& config) {
    // The first configuration counts; later calls change nothing.
    if (initialized_) return;
    initialized_ = true;
    config_ = config;
}

void LocalGames::SetDebugLogging(bool on) {
    debugLogging_ = on;
}

void LocalGames::Activate() {
    active_ = true;
}

bool LocalGames::IsSignedIn() const {
    return active_ && signedIn_;
}

void LocalGames::SignIn(std::function<void(bool)> done) {
    Debug("sign-in requested");
    pending_.Post([this, done = std::move(done)] {
        // Activation is looked at when Pump runs the completion, so an Activate between the
        // request and that Pump still counts. A refusal does not undo an earlier sign-in.
        const bool accepted = active_ && acceptSignIn_;
        if (accepted) signedIn_ = true;
        Debug(accepted ? "sign-in accepted" : "sign-in refused");
        if (done) done(accepted);
    });
}

void LocalGames::ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> done) {
    Debug("score " + std::to_string(score) + " for " + leaderboardId);
    pending_.Post([this, score, leaderboardId, done = std::move(done)] {
        // A true answer means that the score is in memory and queued for the writer, not that
        // games.db holds it yet. Without a usable file the report is refused and nothing is
        // counted.
        const bool taken = IsSignedIn() && file_;
        if (taken) {
            Change change{Change::Kind::Score, leaderboardId};
            change.score = score;
            Make(std::move(change));
        }
        if (done) done(taken);
    });
}

void LocalGames::LoadPlayerScore(const std::string& leaderboardId,
                                 std::function<void(bool, std::optional<std::int64_t>)> done) {
    Debug("load score of " + leaderboardId);
    pending_.Post([this, leaderboardId, done = std::move(done)] {
        const bool ok = IsSignedIn() && file_;
        std::optional<std::int64_t> best;
        if (auto board = account_.leaderboards.find(leaderboardId); ok && board != account_.leaderboards.end())
            best = board->second.best;
        if (done) done(ok, best);
    });
}

void LocalGames::ReportProgress(const std::string& achievementId, double percent,
                                std::function<void(bool)> done) {
    Debug("progress " + std::to_string(percent) + " for " + achievementId);
    pending_.Post([this, achievementId, percent, done = std::move(done)] {
        const bool taken = IsSignedIn() && file_;
        bool unlocks = false;
        if (taken) {
            auto before = account_.achievements.find(achievementId);
            // Has to be worked out before Make, which raises the stored progress itself. Stored 60
            // and reported 100 is an unlock; stored 100 and reported 100 is not, so the listener
            // hears of one unlock once.
            unlocks = percent >= 100 && (before == account_.achievements.end() || before->second.progress < 100);
            Change change{Change::Kind::Progress, achievementId};
            change.percent = percent;
            Make(std::move(change));
        }
        if (done) done(taken);
        if (unlocks && unlocked_) {
            std::function<void(const std::string&)> listener = unlocked_;  // it may set another
            listener(achievementId);
        }
    });
}

std::vector<LeaderboardEntry> LocalGames::OwnEntry(const std::string& leaderboardId) const {
    auto board = account_.leaderboards.find(leaderboardId);
    if (board == account_.leaderboards.end()) return {};
    // The fallback name is only shown, never stored, so a player without a name stays without one
    // in the file.
    const std::string name = account_.playerName.empty() ? kLocalPlayerName : account_.playerName;
    return {LeaderboardEntry{1, name, board->second.best, true}};
}

void LocalGames::LoadTopScores(const std::string& leaderboardId, int count,
                               std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    Debug("top scores of " + leaderboardId);
    pending_.Post([this, leaderboardId, count, done = std::move(done)] {
        // The one local player leads every board it has a score on.
        const bool signedIn = IsSignedIn() && file_;
        std::vector<LeaderboardEntry> entries = signedIn && count > 0 ? OwnEntry(leaderboardId) : std::vector<LeaderboardEntry>{};
        if (done) done(signedIn, std::move(entries));
    });
}

void LocalGames::LoadPlayerCenteredScores(const std::string& leaderboardId, int count,
                                          std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    // With a single player the entries around the player are the same as the top ones.
    LoadTopScores(leaderboardId, count, std::move(done));
}

void LocalGames::LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) {
    Debug("achievements");
    pending_.Post([this, done = std::move(done)] {
        const bool signedIn = IsSignedIn() && file_;
        std::vector<AchievementState> states;
        if (signedIn)
            for (const CatalogAchievement& info : CatalogAchievements()) {
                // The list follows the catalog: an achievement never reported appears with 0, and
                // a stored id that the catalog lacks does not appear. The percent shown is held
                // within 0 to 100, so a stored 130 shows as 100, while unlocked goes by the stored
                // value.
                AchievementState state{std::string(info.id), 0, false};
                if (auto stored = account_.achievements.find(state.id); stored != account_.achievements.end()) {
                    state.percent = std::clamp(stored->second.progress, 0.0, 100.0);
                    state.unlocked = stored->second.progress >= 100;
                }
                states.push_back(std::move(state));
            }
        if (done) done(signedIn, std::move(states));
    });
}

void LocalGames::OnAchievementUnlocked(std::function<void(const std::string&)> listener) {
    unlocked_ = std::move(listener);
}

void LocalGames::ShareFlight(int, const std::string&, std::string, std::function<void(bool)> done) {
    pending_.Refuse(std::move(done));
}

void LocalGames::LoadLeaderFlight(const std::string&, int, const std::string&,
                                  std::function<void(bool, std::string)> done) {
    pending_.Refuse(std::move(done));
}

void LocalGames::LoadPlayerName(std::function<void(bool, std::string)> done) {
    pending_.Post([this, done = std::move(done)] {
        const bool signedIn = IsSignedIn() && file_;
        std::string name = account_.playerName.empty() ? kLocalPlayerName : account_.playerName;
        if (done) done(signedIn, signedIn ? std::move(name) : std::string());
    });
}

void LocalGames::SetPlayerName(const std::string& name, std::function<void(bool)> done) {
    Debug("rename the player");
    pending_.Post([this, name, done = std::move(done)] {
        // The cleaned form is what gets stored, so the name loaded later can differ from the one
        // passed in. A name that cannot be cleaned is refused. The rename travels in the change's
        // id field.
        const std::optional<std::string> clean = CleanPlayerName(name);
        const bool taken = IsSignedIn() && file_ && clean;
        if (taken) Make(Change{Change::Kind::Rename, *clean});
        if (done) done(taken);
    });
}

void LocalGames::ShowLeaderboards() {
    if (IsSignedIn()) screens_.ShowLeaderboards();
}

void LocalGames::ShowAchievements() {
    if (IsSignedIn()) screens_.ShowAchievements();
}

namespace {

/// Why a saved-game request cannot go ahead, or Success when it can.
GamesStatus SavedGameRefusal(bool signedIn, bool enabled, bool hasStore) {
    // Sign-in is checked first, so a signed-out caller gets AuthenticationError whatever else is
    // wrong. The other two refusals share InternalError.
    if (!signedIn) return GamesStatus::AuthenticationError;
    if (!enabled) {
        Log::Error("Local games: saved games are not enabled in the client configuration");
        return GamesStatus::InternalError;
    }
    return hasStore ? GamesStatus::Success : GamesStatus::InternalError;
}

}  // namespace

void LocalGames::OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                               std::function<void(GamesStatus, SavedGameHandle)> done) {
    // One local copy: there is neither a cache to prefer nor a conflict to resolve.
    Debug("open saved game " + name);
    pending_.Post([this, name, done = std::move(done)] {
        GamesStatus status = SavedGameRefusal(IsSignedIn(), config_.savedGames, file_ != nullptr);
        SavedGameHandle handle;
        if (status == GamesStatus::Success) {
            // The file is looked at first, so a game another process has just made is opened with
            // its data rather than as a new one. When there is none, Make puts it into the account
            // at once, which the at() below relies on.
            FreshenSavedGame(name);
            if (!account_.savedGames.count(name)) Make(Change{Change::Kind::NewGame, name});
            handle = std::make_shared<LocalSavedGame>(name, account_.savedGames.at(name));
        }
        if (done) done(status, std::move(handle));
    });
}

void LocalGames::ReadSavedGame(SavedGameHandle game,
                               std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) {
    Debug("read saved game");
    pending_.Post([this, game = std::move(game), done = std::move(done)] {
        GamesStatus status = SavedGameRefusal(IsSignedIn(), config_.savedGames, file_ != nullptr);
        std::vector<std::uint8_t> data;
        if (status == GamesStatus::Success && !game) status = GamesStatus::BadInputError;
        if (status == GamesStatus::Success) {
            // Looks in memory only, by the name in the handle: the data is the account's present
            // copy, which may be newer than the handle. An unknown name is a BadInputError, not an
            // empty game.
            if (auto stored = account_.savedGames.find(game->Name()); stored != account_.savedGames.end()) {
                data = stored->second.data;
            } else {
                status = GamesStatus::BadInputError;
            }
        }
        if (done) done(status, std::move(data));
    });
}

void LocalGames::CommitSavedGame(SavedGameHandle game, const SavedGameUpdate& update,
                                 std::vector<std::uint8_t> data,
                                 std::function<void(GamesStatus, SavedGameHandle)> done) {
    Debug("commit saved game");
    pending_.Post([this, game = std::move(game), update, data = std::move(data), done = std::move(done)] {
        GamesStatus status = SavedGameRefusal(IsSignedIn(), config_.savedGames, file_ != nullptr);
        // A refused commit gives the caller's own handle back. After a successful one a new handle
        // replaces it, since the old one still shows the former description and played time.
        SavedGameHandle written = game;
        if (status == GamesStatus::Success && !game) status = GamesStatus::BadInputError;
        if (status == GamesStatus::Success) {
            const std::string name = game->Name();
            Change change{Change::Kind::Commit, name};
            change.update = update;
            change.data = data;
            // Stores the whole data in place of the old, and creates the game if the name is
            // missing, so the lookup that follows finds it.
            Make(std::move(change));
            written = std::make_shared<LocalSavedGame>(name, account_.savedGames.at(name));
        }
        if (done) done(status, std::move(written));
    });
}

void LocalGames::Pump() {
    // What another device wrote is taken over first, so that an open in this frame sees it.
    TakeReadBack();
    LogNotes();
    pending_.Run();
}

bool LocalGames::Busy() const {
    // Tells only of completions waiting for a Pump. Changes still on their way to games.db do not
    // count; Flush waits for those.
    return !pending_.Empty();
}

GamesScreens* LocalGames::Screens() {
    return &screens_;
}

LocalAccount LocalGames::Account() const {
    return account_;
}

void LocalGames::Debug(const std::string& text) const {
    if (debugLogging_) Log::Info("Local games: " + text);
}

std::unique_ptr<LocalGames> OpenLocalGames(const fs::path& gamesDir, bool acceptSignIn) {
    return std::make_unique<LocalGames>(gamesDir, acceptSignIn);
}

// [SECTION] The dump ----------------------------------------------------------------------------

std::string DumpLocalGames(const fs::path& gamesDir, std::string* error) {
    LocalAccount account;
    const fs::path file = gamesDir / kFileName;
    std::error_code ec;
    std::string problem;
    // A missing folder or file is no problem: the dump then shows an empty account and the error
    // text stays empty.
    if (fs::exists(gamesDir, ec) && !fs::is_directory(gamesDir, ec)) {
        problem = gamesDir.string() + " is not a folder";
    } else if (fs::exists(file, ec)) {
        Opened opened = OpenForReading(file);
        int rc = opened.rc;
        if (opened.Ok()) {
            // A file without tables is checked apart, because ReadAccount would fail on the first
            // missing table and report a fresh file as damaged.
            rc = HasNoTables(opened.db.get()) ? SQLITE_OK : ReadAccount(opened.db.get(), account, nullptr);
            if (rc != SQLITE_OK) opened.reason = Message(opened.db.get(), rc);
        }
        if (opened.broken || IsBroken(rc)) {
            problem = file.string() + " is damaged (" + opened.reason + "); the next game keeps it aside";
        } else if (rc != SQLITE_OK) {
            problem = "cannot read " + file.string() + ": " + opened.reason;
        }
        if (!problem.empty()) account = {};
    }
    // Written on success too, as an empty string, so a caller can reuse the same variable. JSON is
    // returned either way, with an empty account when there was a problem.
    if (error) *error = problem;

    using Json = nlohmann::ordered_json;
    // Json::object() makes an empty section print as {} and not as null. ordered_json keeps keys
    // in the order they are added, which gives the dump a stable layout for comparing.
    Json leaderboards = Json::object();
    for (const auto& [id, board] : account.leaderboards) {
        leaderboards[id] = {{"best", board.best}, {"submissions", board.submissions}};
    }
    Json achievements = Json::object();
    for (const auto& [id, achievement] : account.achievements) {
        // Only the number of reports is printed; the progress is left out here, as is the player's
        // name below.
        achievements[id] = {{"reports", achievement.reports}};
    }
    Json savedGames = Json::object();
    for (const auto& [name, game] : account.savedGames) {
        savedGames[name] = {{"data", std::string(game.data.begin(), game.data.end())},
                            {"description", game.description},
                            {"playedTimeMs", game.playedTimeMs},
                            {"hasCover", game.hasCover}};
    }
    Json dump = {{"leaderboards", leaderboards}, {"achievements", achievements}, {"savedGames", savedGames}};
    // Saved-game data is whatever bytes the game wrote; bytes that are not UTF-8 print as U+FFFD.
    return dump.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// [SECTION] The store: games.db, its statements and its recovery
// [SECTION] The client: requests answered on the next Pump
// [SECTION] The dump
#include "platform/local_games.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 5000;  // another game process on the same folder may hold the lock

// Runs on every writable open, so each table is created only if missing and stored rows stay as
// they are. WAL lets one process read while another writes; it also puts -wal and -shm files
// beside games.db, which MoveAside has to take along. A NULL cover means the game has none.
constexpr const char* kSchema = R"sql(
    PRAGMA journal_mode = WAL;
    CREATE TABLE IF NOT EXISTS leaderboards(
        id TEXT PRIMARY KEY, best INTEGER NOT NULL, submissions INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS achievements(
        id TEXT PRIMARY KEY, reports INTEGER NOT NULL, progress REAL NOT NULL);
    CREATE TABLE IF NOT EXISTS saved_games(
        name TEXT PRIMARY KEY, data BLOB NOT NULL, description TEXT NOT NULL,
        played_time_ms INTEGER NOT NULL, cover BLOB);
)sql";

// [SECTION] The store: games.db, its statements and its recovery ----------------------------

/// One prepared statement with bound parameters; finalized on destruction.
class Statement {
public:
    // When the SQL cannot be prepared, for example because a table is missing, stmt_ stays null.
    // Nothing is reported here: the failure surfaces at Step, which then returns SQLITE_ERROR.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    // Finalizing a null statement does nothing, so a failed preparation needs no special case.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return stmt_ != nullptr; }
    // Parameters count from 1, while the column readers below count from 0. The size is passed
    // along, so a zero byte inside the text does not cut it short, and SQLITE_TRANSIENT makes
    // SQLite take its own copy.
    void Bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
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

    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_ERROR; }

    // The text is fetched before its byte count, because fetching may convert the value and change
    // its length. SQLite owns the buffer only until the next Step or the finalization, hence the
    // copy. NULL reads as an empty string.
    std::string Text(int column) const {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text != nullptr ? std::string(text, sqlite3_column_bytes(stmt_, column)) : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    double Real(int column) const { return sqlite3_column_double(stmt_, column); }
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both read as an
    // empty vector.
    std::vector<std::uint8_t> Blob(int column) const {
        auto bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        return bytes != nullptr
                   ? std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(stmt_, column))
                   : std::vector<std::uint8_t>();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

/// Opens the file and makes sure the tables exist; on failure db is closed and null.
int OpenAccountFile(const fs::path& file, int flags, sqlite3*& db, std::string& error) {
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        // Set before the first statement, since creating the tables may already have to wait for
        // another process's lock.
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // A read-only connection cannot create tables. SQLite does not look at the file's content
        // until a statement needs it, so this small query is what exposes a file that is not a
        // database. Missing tables pass here and show up later, in ReadAccount.
        if ((flags & SQLITE_OPEN_READONLY) != 0) {
            rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        } else {
            rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        }
    }
    if (rc != SQLITE_OK) {
        // A failed open normally still yields a handle, which holds the message and has to be
        // closed. The message is copied first, because it belongs to the handle; without a handle
        // only the general text for the code is left.
        error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        db = nullptr;
    }
    return rc;
}

// Only these two codes speak of the file's content. A busy or unopenable file may be intact, so it
// must not be moved aside and replaced by an empty account.
bool NotADatabase(int rc) {
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

/// Keeps a damaged account file (and its journal) under the .corrupt name.
void MoveAside(const fs::path& file) {
    // Rename errors are dropped on purpose of the flow: if the file stays where it is, the second
    // open in Store::Open fails on it again and reports that. The connection must be closed by
    // now, which OpenAccountFile does on failure.
    std::error_code ec;
    fs::path kept = file;
    kept += ".corrupt";
    fs::rename(file, kept, ec);
    // A journal left behind would lie next to the fresh games.db under the name SQLite looks for.
    // The suffix goes after .corrupt, so games.db-wal becomes games.db.corrupt-wal and still
    // matches its kept database.
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path journal = file;
        journal += suffix;
        fs::path keptJournal = kept;
        keptJournal += suffix;
        if (fs::exists(journal, ec)) fs::rename(journal, keptJournal, ec);
    }
}

/// The metadata handle the local service hands out: a snapshot of the row.
class LocalSavedGame final : public SavedGameMetadata {
public:
    // Takes the metadata but not the bytes: ReadSavedGame fetches those from the store by name. A
    // later commit does not change this handle; CommitSavedGame hands out a new one.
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

}  // namespace

/// The open account file; every write is its own committed statement.
struct LocalGames::Store {
    sqlite3* db = nullptr;

    // Closing null is harmless, which covers a store whose open failed. Statements have to be
    // finalized before the close; each method keeps its own in a local variable, so none outlives
    // the call.
    ~Store() { sqlite3_close(db); }

    /// Opens or creates gamesDir/games.db; a file that is not a database is kept aside and a
    /// fresh account starts. Null (with an error logged) when the folder cannot hold an account.
    static std::unique_ptr<Store> Open(const fs::path& gamesDir) {
        std::error_code ec;
        // A folder that already exists is no error here.
        fs::create_directories(gamesDir, ec);
        if (ec) {
            Log::Error("Local games: cannot create the account folder " + gamesDir.string() + ": " +
                       ec.message());
            return nullptr;
        }
        const fs::path file = gamesDir / "games.db";
        auto store = std::make_unique<Store>();
        std::string error;
        constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        int rc = OpenAccountFile(file, kFlags, store->db, error);
        // The recovery is tried once. After the move the same path is free, so the second open
        // creates an empty database with its tables.
        if (NotADatabase(rc)) {
            MoveAside(file);
            // Logged before the second open, which may overwrite the error text of the first.
            Log::Error("Local games: " + file.string() + " is not a database (" + error +
                       "); kept as games.db.corrupt, a fresh account starts");
            rc = OpenAccountFile(file, kFlags, store->db, error);
        }
        if (rc != SQLITE_OK) {
            Log::Error("Local games: cannot open " + file.string() + ": " + error);
            return nullptr;
        }
        return store;
    }

    /// Logs a failed statement; always false.
    bool Failed(const char* what) const {
        // The message is that of the connection's latest call, so this has to run before anything
        // else touches db. Returning false lets callers write "succeeded || Failed(...)" as one
        // expression.
        Log::Error(std::string("Local games: cannot ") + what + ": " + sqlite3_errmsg(db));
        return false;
    }

    // Inserts the first score or merges a later one in a single statement, so two processes
    // reporting at once cannot lose a count. In the update, best is the stored value and
    // excluded.best the new one. Scores 1200, 900 and 1500 in turn leave best at 1200, 1200, 1500
    // and submissions at 1, 2, 3.
    bool AddScore(const std::string& leaderboardId, std::int64_t score) {
        Statement insert(db, R"sql(
            INSERT INTO leaderboards(id, best, submissions) VALUES(?1, ?2, 1)
            ON CONFLICT(id) DO UPDATE SET best = max(best, excluded.best), submissions = submissions + 1)sql");
        insert.Bind(1, leaderboardId);
        insert.Bind(2, score);
        return insert.Step() == SQLITE_DONE || Failed("store a score");
    }

    /// The best score on the leaderboard, or nothing when there is none (then ok tells a failure).
    std::optional<std::int64_t> FindBest(const std::string& leaderboardId, bool& ok) {
        Statement select(db, "SELECT best FROM leaderboards WHERE id = ?1");
        select.Bind(1, leaderboardId);
        const int rc = select.Step();
        // The id is the primary key, so one step settles it: a row is the score, SQLITE_DONE means
        // none was stored and ok stays true, and anything else is logged and makes ok false.
        ok = rc == SQLITE_ROW || rc == SQLITE_DONE || Failed("read a score");
        if (rc != SQLITE_ROW) return std::nullopt;
        return select.Int(0);
    }

    // Counts each report but lets progress only rise: 50 followed by 30 leaves progress at 50 with
    // reports at 2.
    bool AddProgress(const std::string& achievementId, double percent) {
        Statement insert(db, R"sql(
            INSERT INTO achievements(id, reports, progress) VALUES(?1, 1, ?2)
            ON CONFLICT(id) DO UPDATE SET reports = reports + 1, progress = max(progress, excluded.progress))sql");
        insert.Bind(1, achievementId);
        insert.Bind(2, percent);
        return insert.Step() == SQLITE_DONE || Failed("store an achievement");
    }

    /// The saved game, or nothing when it does not exist or cannot be read (then ok is false).
    std::optional<LocalAccount::SavedGame> FindGame(const std::string& name, bool& ok) {
        // The cover itself is not loaded, only whether it has bytes: NULL counts as length 0, so a
        // missing and an empty cover both give false.
        Statement select(db, R"sql(
            SELECT data, description, played_time_ms, coalesce(length(cover), 0) > 0
            FROM saved_games WHERE name = ?1)sql");
        select.Bind(1, name);
        const int rc = select.Step();
        ok = rc == SQLITE_ROW || rc == SQLITE_DONE || Failed("read a saved game");
        if (rc != SQLITE_ROW) return std::nullopt;
        // The columns are selected in the order of SavedGame's fields, which this initializer
        // relies on.
        return LocalAccount::SavedGame{select.Blob(0), select.Text(1), select.Int(2), select.Int(3) != 0};
    }

    /// The saved game, created empty when it does not exist yet; nothing on a store failure.
    std::optional<LocalAccount::SavedGame> OpenGame(const std::string& name) {
        bool ok = false;
        // Leaves early both with a game found and with a failed read; only a clean "no such row"
        // goes on to create one.
        if (auto game = FindGame(name, ok); game || !ok) return game;
        // Another process may create the same name between the lookup and this insert. OR IGNORE
        // then keeps its row, and the lookup at the end returns whichever row is there. The data
        // is an empty blob because the column refuses NULL.
        Statement insert(db, R"sql(
            INSERT OR IGNORE INTO saved_games(name, data, description, played_time_ms, cover)
            VALUES(?1, X'', '', 0, NULL))sql");
        insert.Bind(1, name);
        if (insert.Step() != SQLITE_DONE) {
            Failed("create a saved game");
            return std::nullopt;
        }
        return FindGame(name, ok);
    }

    /// Replaces data and metadata (the cover only when the update has one); the written game,
    /// or nothing on a store failure.
    std::optional<LocalAccount::SavedGame> CommitGame(const std::string& name, const SavedGameUpdate& update,
                                                      const std::vector<std::uint8_t>& data) {
        // Also creates the row when the name is new. With a NULL cover parameter, coalesce falls
        // back to the stored cover, while data, description and played time are replaced every
        // time.
        Statement upsert(db, R"sql(
            INSERT INTO saved_games(name, data, description, played_time_ms, cover) VALUES(?1, ?2, ?3, ?4, ?5)
            ON CONFLICT(name) DO UPDATE SET data = excluded.data, description = excluded.description,
                played_time_ms = excluded.played_time_ms, cover = coalesce(excluded.cover, cover))sql");
        upsert.Bind(1, name);
        upsert.Bind(2, data);
        upsert.Bind(3, update.description);
        // The cast selects the integer Bind: a count of another integer type would fit the integer
        // and the double overload equally well and not compile.
        upsert.Bind(4, static_cast<std::int64_t>(update.playedTime.count()));
        // A cover that is present but empty is bound as a value, not as NULL, so it replaces the
        // stored one and hasCover turns false.
        if (update.coverPng) {
            upsert.Bind(5, *update.coverPng);
        } else {
            upsert.BindNull(5);
        }
        if (upsert.Step() != SQLITE_DONE) {
            Failed("write a saved game");
            return std::nullopt;
        }
        bool ok = false;
        // Reads the row back, because the update alone does not tell whether an older cover was
        // kept.
        return FindGame(name, ok);
    }
};

namespace {

/// Reads the whole account; what cannot be read is left out with an error logged.
LocalAccount ReadAccount(sqlite3* db) {
    LocalAccount account;
    // Has to be called right after the failing Step, before the next statement replaces the
    // connection's message.
    auto fail = [db](const char* what) {
        Log::Error(std::string("Local games: cannot read the ") + what + ": " + sqlite3_errmsg(db));
    };
    Statement leaderboards(db, "SELECT id, best, submissions FROM leaderboards ORDER BY id");
    int rc;
    // The loop ends on SQLITE_DONE or on an error. After an error the rows read so far stay in the
    // account, and the next table is still tried.
    while ((rc = leaderboards.Step()) == SQLITE_ROW) {
        // The braces fill the fields in declaration order. They do not accept a narrowing
        // conversion, so the count is cast to int explicitly.
        account.leaderboards[leaderboards.Text(0)] = {leaderboards.Int(1),
                                                      static_cast<int>(leaderboards.Int(2))};
    }
    if (rc != SQLITE_DONE) fail("leaderboards");
    Statement achievements(db, "SELECT id, reports, progress FROM achievements ORDER BY id");
    while ((rc = achievements.Step()) == SQLITE_ROW) {
        account.achievements[achievements.Text(0)] = {static_cast<int>(achievements.Int(1)),
                                                      achievements.Real(2)};
    }
    if (rc != SQLITE_DONE) fail("achievements");
    Statement games(db, R"sql(
        SELECT name, data, description, played_time_ms, coalesce(length(cover), 0) > 0
        FROM saved_games ORDER BY name)sql");
    while ((rc = games.Step()) == SQLITE_ROW) {
        // The name comes first in this query, so every column sits one place further than in
        // FindGame.
        account.savedGames[games.Text(0)] = {games.Blob(1), games.Text(2), games.Int(3), games.Int(4) != 0};
    }
    if (rc != SQLITE_DONE) fail("saved games");
    return account;
}

}  // namespace

// [SECTION] The client: requests answered on the next Pump ----------------------------------

LocalGames::LocalGames(const fs::path& gamesDir, bool acceptSignIn)
    : store_(Store::Open(gamesDir)), acceptSignIn_(acceptSignIn) {}

// Defined here, where Store is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
LocalGames::~LocalGames() = default;

// The first configuration stays; later calls are ignored. Its savedGames flag decides whether the
// saved-game requests are served.
void LocalGames::Initialize(const GamesConfig& config) {
    if (initialized_) return;
    initialized_ = true;
    config_ = config;
}

void LocalGames::SetDebugLogging(bool on) {
    debugLogging_ = on;
}

// Needed before a sign-in can be accepted. It does not sign anyone in by itself.
void LocalGames::Activate() {
    active_ = true;
}

bool LocalGames::IsSignedIn() const {
    return active_ && signedIn_;
}

// Like the other requests with a callback, this only queues work: the state is checked and done is
// called during Pump, never inside the request. An Activate between the request and the Pump
// therefore still counts.
void LocalGames::SignIn(std::function<void(bool)> done) {
    Debug("sign-in requested");
    pending_.Post([this, done = std::move(done)] {
        const bool accepted = active_ && acceptSignIn_;
        // Set before done runs, so a callback that asks IsSignedIn already gets true. Nothing
        // clears the flag afterwards.
        if (accepted) signedIn_ = true;
        Debug(accepted ? "sign-in accepted" : "sign-in refused");
        if (done) done(accepted);
    });
}

void LocalGames::ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> done) {
    Debug("score " + std::to_string(score) + " for " + leaderboardId);
    // The id is captured by value, since the caller's string may be gone when Pump runs this. The
    // checks stop at the first failure, so store_ is not used when it is null; done gets false for
    // no sign-in, no store or a failed write alike.
    pending_.Post([this, score, leaderboardId, done = std::move(done)] {
        const bool taken = IsSignedIn() && store_ && store_->AddScore(leaderboardId, score);
        if (done) done(taken);
    });
}

void LocalGames::LoadPlayerScore(const std::string& leaderboardId,
                                 std::function<void(bool, std::optional<std::int64_t>)> done) {
    Debug("load score of " + leaderboardId);
    pending_.Post([this, leaderboardId, done = std::move(done)] {
        // FindBest may turn ok false. That gives three answers: false with nothing for a failure,
        // true with nothing when no score is stored yet, and true with the best score.
        bool ok = IsSignedIn() && store_;
        std::optional<std::int64_t> best;
        if (ok) best = store_->FindBest(leaderboardId, ok);
        if (done) done(ok, ok ? best : std::nullopt);
    });
}

void LocalGames::ReportProgress(const std::string& achievementId, double percent,
                                std::function<void(bool)> done) {
    Debug("progress " + std::to_string(percent) + " for " + achievementId);
    pending_.Post([this, achievementId, percent, done = std::move(done)] {
        const bool taken = IsSignedIn() && store_ && store_->AddProgress(achievementId, percent);
        if (done) done(taken);
    });
}

// Takes effect at once, without waiting for Pump. The request is counted even when nobody is
// signed in, but the screen then stays as it was. There is one open field, so a new screen takes
// the place of the other.
void LocalGames::ShowLeaderboards() {
    ++screens_.leaderboardsAsked;
    if (IsSignedIn()) screens_.open = LocalGamesScreen::Leaderboards;
}

void LocalGames::ShowAchievements() {
    ++screens_.achievementsAsked;
    if (IsSignedIn()) screens_.open = LocalGamesScreen::Achievements;
}

namespace {

/// Why a saved-game request cannot go ahead, or Success when it can.
GamesStatus SavedGameRefusal(bool signedIn, bool enabled, bool hasStore) {
    // The order decides the answer when several things are missing: a signed-out player gets
    // AuthenticationError even if saved games are disabled, and the configuration error is not
    // logged then.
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
        GamesStatus status = SavedGameRefusal(IsSignedIn(), config_.savedGames, store_ != nullptr);
        // Stays null unless the status is Success.
        SavedGameHandle handle;
        if (status == GamesStatus::Success) {
            if (auto game = store_->OpenGame(name)) {
                handle = std::make_shared<LocalSavedGame>(name, *game);
            } else {
                status = GamesStatus::InternalError;
            }
        }
        if (done) done(status, std::move(handle));
    });
}

void LocalGames::ReadSavedGame(SavedGameHandle game,
                               std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) {
    Debug("read saved game");
    pending_.Post([this, game = std::move(game), done = std::move(done)] {
        GamesStatus status = SavedGameRefusal(IsSignedIn(), config_.savedGames, store_ != nullptr);
        std::vector<std::uint8_t> data;
        // The refusals come first, so a null handle is reported as BadInputError only when the
        // request could otherwise have been served.
        if (status == GamesStatus::Success && !game) status = GamesStatus::BadInputError;
        if (status == GamesStatus::Success) {
            bool ok = false;
            if (auto stored = store_->FindGame(game->Name(), ok)) {
                data = std::move(stored->data);
            } else {
                // With ok true the read worked but no row has that name, which is the caller's
                // mistake; with ok false the store itself failed.
                status = ok ? GamesStatus::BadInputError : GamesStatus::InternalError;
            }
        }
        if (done) done(status, std::move(data));
    });
}

void LocalGames::CommitSavedGame(SavedGameHandle game, const SavedGameUpdate& update,
                                 std::vector<std::uint8_t> data,
                                 std::function<void(GamesStatus, SavedGameHandle)> done) {
    Debug("commit saved game");
    // The update is copied and the bytes are moved into the queued work, so the caller need not
    // keep either until Pump.
    pending_.Post([this, game = std::move(game), update, data = std::move(data), done = std::move(done)] {
        GamesStatus status = SavedGameRefusal(IsSignedIn(), config_.savedGames, store_ != nullptr);
        // On any failure the caller gets back the handle it passed in, which may be null. On
        // success it is replaced by a snapshot of the row as written.
        SavedGameHandle written = game;
        if (status == GamesStatus::Success && !game) status = GamesStatus::BadInputError;
        if (status == GamesStatus::Success) {
            if (auto stored = store_->CommitGame(game->Name(), update, data)) {
                written = std::make_shared<LocalSavedGame>(game->Name(), *stored);
            } else {
                status = GamesStatus::InternalError;
            }
        }
        if (done) done(status, std::move(written));
    });
}

// The queued requests do their database work here, on the calling thread. A statement that meets
// another process's lock can wait up to kBusyTimeoutMs.
void LocalGames::Pump() {
    pending_.Run();
}

const LocalGamesScreens& LocalGames::Screens() const {
    return screens_;
}

void LocalGames::CloseScreen() {
    screens_.open = LocalGamesScreen::None;
}

// Reads the database on every call, without Pump and without a sign-in, so writes of other
// processes are included.
LocalAccount LocalGames::Account() const {
    return store_ ? ReadAccount(store_->db) : LocalAccount{};
}

void LocalGames::Debug(const std::string& text) const {
    if (debugLogging_) Log::Info("Local games: " + text);
}

std::unique_ptr<LocalGames> OpenLocalGames(const fs::path& gamesDir, bool acceptSignIn) {
    return std::make_unique<LocalGames>(gamesDir, acceptSignIn);
}

// [SECTION] The dump ----------------------------------------------------------------------------

std::string DumpLocalGames(const fs::path& gamesDir) {
    LocalAccount account;
    const fs::path file = gamesDir / "games.db";
    std::error_code ec;
    // Checked first so that a missing account prints as empty without an error in the log.
    if (fs::exists(file, ec)) {
        sqlite3* db = nullptr;
        std::string error;
        // Read-only, so the dump neither creates a database nor moves a damaged one aside.
        if (OpenAccountFile(file, SQLITE_OPEN_READONLY, db, error) == SQLITE_OK) {
            account = ReadAccount(db);
            // OpenAccountFile closes the handle only when it fails; after a success that is left
            // to the caller. The statements of ReadAccount are already finalized here.
            sqlite3_close(db);
        } else {
            Log::Error("Local games: cannot read " + file.string() + ": " + error);
        }
    }

    using Json = nlohmann::ordered_json;
    // An explicit object, so that an empty table prints as {} and not as null.
    Json leaderboards = Json::object();
    for (const auto& [id, board] : account.leaderboards) {
        leaderboards[id] = {{"best", board.best}, {"submissions", board.submissions}};
    }
    Json achievements = Json::object();
    for (const auto& [id, achievement] : account.achievements) {
        // The stored progress is left out of the dump; only the number of reports is printed.
        achievements[id] = {{"reports", achievement.reports}};
    }
    Json savedGames = Json::object();
    for (const auto& [name, game] : account.savedGames) {
        // Passing the bytes as a string prints them as text instead of an array of numbers.
        savedGames[name] = {{"data", std::string(game.data.begin(), game.data.end())},
                            {"description", game.description},
                            {"playedTimeMs", game.playedTimeMs},
                            {"hasCover", game.hasCover}};
    }
    // The ordered JSON type keeps keys in the order they were added, so the three sections print
    // in this order and the entries inside them in the maps' sorted order.
    Json dump = {{"leaderboards", leaderboards}, {"achievements", achievements}, {"savedGames", savedGames}};
    // Saved-game data is whatever bytes the game wrote; bytes that are not UTF-8 print as U+FFFD.
    return dump.dump(-1, ' ', false, Json::error_handler_t::replace);
}

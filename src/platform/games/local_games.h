// The embedded local games service: one local player account kept in a folder, answered a frame later.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/games/games_client.h"
#include "platform/games/games_screens.h"
#include "platform/store/store_writer.h"

/// One local player's account as stored: what the dump prints and the overlays show.
struct LocalAccount {
    struct Leaderboard {
        std::int64_t best = 0;
        int submissions = 0;
    };
    struct Achievement {
        int reports = 0;
        double progress = 0;  // the highest percentage reported
    };
    struct SavedGame {
        std::vector<std::uint8_t> data;
        std::string description;
        std::int64_t playedTimeMs = 0;
        bool hasCover = false;
    };
    std::map<std::string, Leaderboard> leaderboards;
    std::map<std::string, Achievement> achievements;
    std::map<std::string, SavedGame> savedGames;
    std::string playerName;  ///< empty: never renamed, shown as kLocalPlayerName
};

/// The local player's name until the player gives one.
inline constexpr const char* kLocalPlayerName = "Local player";

/// The local service over gamesDir/games.db. Answers come on the next Pump from an account kept in
/// memory; each change goes into that account at once and is written to games.db, in order, by a
/// background writer, so that no frame waits for the disk. Each process opens its own connection,
/// and the writer reads back what another game process sharing the folder committed, so that a
/// second device sees the first one's saved game a moment after it was written.
class LocalGames final : public GamesClient {
public:
    /// Opens (or creates) the account in gamesDir; acceptSignIn is the answer to every sign-in.
    /// A file that fails SQLite's quick check is kept aside as games.db.corrupt (.corrupt.2, ...)
    /// with an error logged, and a fresh account starts.
    LocalGames(const std::filesystem::path& gamesDir, bool acceptSignIn);
    /// Flushes what is still queued, waiting up to 30 s for a lock.
    ~LocalGames() override;
    LocalGames(const LocalGames&) = delete;
    LocalGames& operator=(const LocalGames&) = delete;

    void Initialize(const GamesConfig& config) override;
    void SetDebugLogging(bool on) override;
    void Activate() override;
    bool IsSignedIn() const override;
    void SignIn(std::function<void(bool)> done) override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> done) override;
    void LoadPlayerScore(const std::string& leaderboardId,
                         std::function<void(bool, std::optional<std::int64_t>)> done) override;
    void LoadTopScores(const std::string& leaderboardId, int count,
                       std::function<void(bool, std::vector<LeaderboardEntry>)> done) override;
    void LoadPlayerCenteredScores(const std::string& leaderboardId, int count,
                                  std::function<void(bool, std::vector<LeaderboardEntry>)> done) override;
    void ReportProgress(const std::string& achievementId, double percent,
                        std::function<void(bool)> done) override;
    void LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) override;
    void OnAchievementUnlocked(std::function<void(const std::string&)> listener) override;
    /// The one player leads every board and races its own flights: none are kept here.
    void ShareFlight(int level, const std::string& difficulty, std::string replay,
                     std::function<void(bool)> done) override;
    void LoadLeaderFlight(const std::string& leaderboardId, int level, const std::string& difficulty,
                          std::function<void(bool, std::string)> done) override;
    void LoadPlayerName(std::function<void(bool, std::string)> done) override;
    void SetPlayerName(const std::string& name, std::function<void(bool)> done) override;
    void ShowLeaderboards() override;
    void ShowAchievements() override;
    void OpenSavedGame(const std::string& name, DataSource source, ConflictPolicy policy,
                       std::function<void(GamesStatus, SavedGameHandle)> done) override;
    void ReadSavedGame(SavedGameHandle game,
                       std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) override;
    void CommitSavedGame(SavedGameHandle game, const SavedGameUpdate& update, std::vector<std::uint8_t> data,
                         std::function<void(GamesStatus, SavedGameHandle)> done) override;
    void Pump() override;
    bool Busy() const override;
    /// The leaderboard and achievement screens; they open only while signed in.
    GamesScreens* Screens() override;
    /// The account as this game sees it now; empty when the store could not be opened.
    LocalAccount Account() const;
    /// Waits until every change so far is in games.db and what other game processes wrote there
    /// has been read back, or until the deadline; empty when everything was written, else one
    /// line saying what was not and why.
    std::string Flush(std::chrono::steady_clock::time_point deadline);

private:
    class AccountFile;

    /// One change of the account: made here at once, written to games.db by the writer.
    struct Change {
        enum class Kind { Score, Progress, NewGame, Commit, Rename };
        Change(Kind kind, std::string id) : kind(kind), id(std::move(id)) {}
        Kind kind;
        std::string id;  ///< the leaderboard, achievement or saved game; the new name of a rename
        std::int64_t score = 0;
        double percent = 0;
        SavedGameUpdate update;
        std::vector<std::uint8_t> data;
        std::uint64_t number = 0;  ///< its place in the order of changes, from 1
    };

    /// Why games.db could not be opened, and the changes made since, kept in memory only.
    std::string problem_;
    std::uint64_t lost_ = 0;

    void Debug(const std::string& text) const;
    /// Applies a change to the account at once and queues it for games.db.
    void Make(Change change);
    /// Takes over what the writer read back from games.db, with the changes it has not written yet.
    void TakeReadBack();
    /// Takes the saved game's row from games.db at once when another connection committed since
    /// the last look (a second device sharing the folder), so that an open sees what that device
    /// wrote a moment ago, before the writer's own look. Never waits: a file that is busy or out of
    /// reach leaves the copy in memory as it is.
    void FreshenSavedGame(const std::string& name);
    void LogNotes();
    /// The player's one entry on a board, when there is a score there.
    std::vector<LeaderboardEntry> OwnEntry(const std::string& leaderboardId) const;

    class Peek;
    std::unique_ptr<AccountFile> file_;  // null when the folder cannot hold an account
    std::unique_ptr<Peek> peek_;         // a connection of the game thread's that only reads, never waits
    LocalAccount account_;
    std::deque<Change> unconfirmed_;  // made here, not yet known to be in games.db
    std::uint64_t made_ = 0;          // changes made so far
    bool changesSinceFlush_ = false;
    PendingCompletions pending_;
    GamesConfig config_;
    GamesScreens screens_{*this};
    std::function<void(const std::string&)> unlocked_;
    bool acceptSignIn_;
    bool initialized_ = false;
    bool debugLogging_ = false;
    bool active_ = false;
    bool signedIn_ = false;
    std::unique_ptr<StoreWriter> writer_;  // last: its thread stops before the file goes
};

/// Opens the local service on gamesDir (see LocalGames).
std::unique_ptr<LocalGames> OpenLocalGames(const std::filesystem::path& gamesDir, bool acceptSignIn);

/// The account in gamesDir as one compact JSON object:
/// {"leaderboards":{ID:{"best":N,"submissions":N}},"achievements":{ID:{"reports":N}},
///  "savedGames":{NAME:{"data":TEXT,"description":TEXT,"playedTimeMs":N,"hasCover":BOOL}}}.
/// Read without changing anything; a folder without an account prints as empty. An account that
/// cannot be read (damaged, out of reach) prints as empty too, with why in error when it is given.
std::string DumpLocalGames(const std::filesystem::path& gamesDir, std::string* error = nullptr);

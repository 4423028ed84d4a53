// The online games service: sign-in, scores, achievements, their two screens and saved games.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class GamesScreens;

/// The outcome of a saved-game request. ConflictError: a commit found the saved game changed by
/// another device since it was opened; nothing was written.
enum class GamesStatus { Success, TimeoutError, InternalError, AuthenticationError, BadInputError, ConflictError };

/// The status by name: "Success", "TimeoutError", "InternalError", "AuthenticationError",
/// "BadInputError", "ConflictError".
const char* StatusName(GamesStatus status);

/// How the client is configured once at start-up.
struct GamesConfig {
    bool savedGames = false;  // false: saved-game requests are refused
};

/// What the service returns for an opened or written saved game.
class SavedGameMetadata {
public:
    virtual ~SavedGameMetadata() = default;
    virtual std::chrono::milliseconds TotalTimePlayed() const = 0;
    virtual std::string Description() const = 0;
    virtual std::string Name() const = 0;
};

/// A saved game as the service handed it out; null when an open failed.
using SavedGameHandle = std::shared_ptr<const SavedGameMetadata>;

/// Where an open looks first.
enum class DataSource { CacheOrNetwork, NetworkOnly };

/// Which of two conflicting versions of a saved game wins.
enum class ConflictPolicy { LongestPlaytime, MostRecentlyModified };

/// The metadata written with a commit.
struct SavedGameUpdate {
    std::chrono::milliseconds playedTime{0};
    std::string description;
    std::optional<std::vector<std::uint8_t>> coverPng;  // nullopt: the stored cover stays as it is
};

/// One row of a leaderboard as the service's screens show it.
struct LeaderboardEntry {
    std::int64_t rank = 0;  ///< from 1, no gaps; ties go to who got there first
    std::string playerName;
    std::int64_t score = 0;
    bool isPlayer = false;  ///< the local player's own entry
};

/// The local player's standing on one achievement.
struct AchievementState {
    std::string id;
    double percent = 0;  ///< the highest progress reported, 0 to 100
    bool unlocked = false;
};

/// The games-service client. Every completion runs exactly once, never inside the call that
/// was given it, but from a later Pump on the game thread.
class GamesClient {
public:
    virtual ~GamesClient() = default;

    /// Configures the client; only the first call counts, a later one is ignored.
    virtual void Initialize(const GamesConfig& config) = 0;
    /// Switches the client's own debug-level logging.
    virtual void SetDebugLogging(bool on) = 0;
    /// Makes this client the game's games-service provider; sign-in needs it.
    virtual void Activate() = 0;
    /// Whether the local player is signed in; false whenever nobody is, also before Activate.
    virtual bool IsSignedIn() const = 0;
    /// Interactive sign-in; done(true) on success, done(false) on any failure or refusal.
    virtual void SignIn(std::function<void(bool)> done) = 0;
    /// Submits a score to a leaderboard; done tells whether it was taken.
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> done) = 0;
    /// Submits a score with the replay of the flight that made it (the bytes of its replay file),
    /// for a service that ranks a score by its flight; done tells whether it was taken. A service
    /// that does not look at flights reports the score alone.
    virtual void ReportScoreWithReplay(std::int64_t score, const std::string& leaderboardId,
                                       std::string replay, std::function<void(bool)> done) {
        (void)replay;
        ReportScore(score, leaderboardId, std::move(done));
    }
    /// Reads the local player's best score on a leaderboard: done(true, best), with no best when
    /// the player has no score there yet; done(false, nothing) on any failure or while signed out.
    virtual void LoadPlayerScore(const std::string& leaderboardId,
                                 std::function<void(bool, std::optional<std::int64_t>)> done) = 0;
    /// Reads the first `count` entries of a leaderboard, best first; done(false, {}) on any
    /// failure or while signed out.
    virtual void LoadTopScores(const std::string& leaderboardId, int count,
                               std::function<void(bool, std::vector<LeaderboardEntry>)> done) = 0;
    /// Reads up to `count` entries around the local player's own, in rank order; empty when the
    /// player has no score on the board.
    virtual void LoadPlayerCenteredScores(const std::string& leaderboardId, int count,
                                          std::function<void(bool, std::vector<LeaderboardEntry>)> done) = 0;
    /// Reports achievement progress in percent (100 unlocks it); done tells whether it was taken.
    virtual void ReportProgress(const std::string& achievementId, double percent,
                                std::function<void(bool)> done) = 0;
    /// Shares the local player's flight of a level at a difficulty ("EASY" or "NORMAL"): the bytes
    /// of its replay file, kept in place of the one shared before for others to race; done tells
    /// whether it was kept. A service that keeps no flights answers false.
    virtual void ShareFlight(int level, const std::string& difficulty, std::string replay,
                             std::function<void(bool)> done) = 0;
    /// Reads the flight the leader of a board shared of a level at a difficulty: done(true, bytes
    /// of its replay file); done(false, "") when there is none, on any failure or while signed out.
    virtual void LoadLeaderFlight(const std::string& leaderboardId, int level, const std::string& difficulty,
                                  std::function<void(bool, std::string)> done) = 0;
    /// Reads the local player's standing on every achievement of the catalog, in its order.
    virtual void LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) = 0;
    /// Sets what runs, from a later Pump, each time a report unlocks an achievement that was
    /// locked until then; null stops it.
    virtual void OnAchievementUnlocked(std::function<void(const std::string& achievementId)> listener) = 0;
    /// Reads the name the local player is shown by to others.
    virtual void LoadPlayerName(std::function<void(bool, std::string)> done) = 0;
    /// Renames the local player; done(false) when the service refused the name or could not be
    /// reached.
    virtual void SetPlayerName(const std::string& name, std::function<void(bool)> done) = 0;
    /// Shows the list of all the game's leaderboards over the game.
    virtual void ShowLeaderboards() = 0;
    /// Shows the game's achievements over the game.
    virtual void ShowAchievements() = 0;
    /// Opens a saved game by name, creating it empty when it does not exist yet.
    virtual void OpenSavedGame(const std::string& name, DataSource source, ConflictPolicy policy,
                               std::function<void(GamesStatus, SavedGameHandle)> done) = 0;
    /// Reads the data of an opened saved game; empty for a new one.
    virtual void ReadSavedGame(SavedGameHandle game,
                               std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) = 0;
    /// Replaces data and metadata of an opened saved game. done gets a handle describing the
    /// written game on success and the handle passed in on failure.
    virtual void CommitSavedGame(SavedGameHandle game, const SavedGameUpdate& update,
                                 std::vector<std::uint8_t> data,
                                 std::function<void(GamesStatus, SavedGameHandle)> done) = 0;
    /// Runs the completions that are due; called once a frame on the game thread (input stage).
    virtual void Pump() = 0;
    /// Whether requests made so far still wait for their completions.
    virtual bool Busy() const = 0;
    /// The service's own screens over the game, for the window to draw and to steer; null for a
    /// client that draws none.
    virtual GamesScreens* Screens() { return nullptr; }
};

/// The client game code uses: the one given to UseGames, else an offline client that refuses
/// every request (sign-in false, reports and reads false, saved games AuthenticationError).
GamesClient& Games();

/// Chooses the client Games() returns; nullptr goes back to the offline client. The caller
/// keeps ownership and keeps the client alive while it is in use. Returns the client chosen
/// before (null for the offline one).
GamesClient* UseGames(GamesClient* client);

/// A client of its own that behaves as the offline one: for a run that must reach no service
/// and leave the offline client's queue alone (a replay played in the background).
std::unique_ptr<GamesClient> MakeOfflineGames();

/// Work queued for the next Pump, for implementations of GamesClient: what is posted while
/// Run is going waits for the following Run, so a completion that asks again is answered a
/// frame later, as the service would.
class PendingCompletions {
public:
    void Post(std::function<void()> work) { queue_.push_back(std::move(work)); }
    /// Answers `done` at the next Run as a refused request: false, and nothing for the rest.
    template <typename... Rest>
    void Refuse(std::function<void(bool, Rest...)> done) {
        Post([done = std::move(done)] {
            if (done) done(false, std::decay_t<Rest>{}...);
        });
    }
    void Run() {
        std::vector<std::function<void()>> due;
        due.swap(queue_);
        for (auto& work : due) work();
    }
    bool Empty() const { return queue_.empty(); }

private:
    std::vector<std::function<void()>> queue_;
};

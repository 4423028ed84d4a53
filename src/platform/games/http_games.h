// The games server as the games service: every request of the games client over the server's
// HTTP API, made on a thread of its own, each answer handed to the game thread by Pump.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/games/games_client.h"
#include "platform/games/games_outbox.h"
#include "platform/games/games_screens.h"
#include "platform/games/games_server_api.h"

/// A client of the games server at one URL, for the player of one data folder.
///
/// Sign-in opens a session with the secret in dataDir/account.json; without that file it first
/// creates a player with a generated name ("Pilot-4821") and keeps the secret there (mode 0600).
/// With a stored account, a server out of reach still signs in: the game plays on, and what it
/// reports waits. Scores and achievement progress go into the outbox (outbox.db) and are taken as
/// soon as they are in it; the worker sends them in order whenever the server answers, so a
/// report made offline, or in a run that ended first, arrives later. Every other request waits
/// for the server's answer. A session that ran out is opened again with the secret, and the call
/// sent once more. No call ever waits for the network or the disk on the game thread.
class HttpGames final : public GamesClient {
public:
    struct Options {
        GamesServerUrl url;
        std::filesystem::path dataDir;
        bool acceptSignIn = true;  ///< false: every sign-in is refused without asking the server
        GamesServerApi::Timeouts timeouts;
        /// The longest pause between two tries of a report while the server is out of reach.
        std::chrono::milliseconds longestPause{60000};
    };

    explicit HttpGames(Options options);
    /// Breaks off a request under way and stops the worker; what waits stays in outbox.db.
    ~HttpGames() override;
    HttpGames(const HttpGames&) = delete;
    HttpGames& operator=(const HttpGames&) = delete;

    void Initialize(const GamesConfig& config) override;
    void SetDebugLogging(bool on) override;
    void Activate() override;
    bool IsSignedIn() const override;
    void SignIn(std::function<void(bool)> done) override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
    /// The replay goes with the score in the outbox and in the same request.
    void ReportScoreWithReplay(std::int64_t score, const std::string& leaderboardId, std::string replay,
                               std::function<void(bool)> done) override;
    void LoadPlayerScore(const std::string& leaderboardId,
                         std::function<void(bool, std::optional<std::int64_t>)> done) override;
    void LoadTopScores(const std::string& leaderboardId, int count,
                       std::function<void(bool, std::vector<LeaderboardEntry>)> done) override;
    void LoadPlayerCenteredScores(const std::string& leaderboardId, int count,
                                  std::function<void(bool, std::vector<LeaderboardEntry>)> done) override;
    void ReportProgress(const std::string& achievementId, double percent, std::function<void(bool)> done) override;
    void LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) override;
    /// A request like a read: a flight not taken is not tried again (a better one replaces it).
    void ShareFlight(int level, const std::string& difficulty, std::string replay,
                     std::function<void(bool)> done) override;
    void LoadLeaderFlight(const std::string& leaderboardId, int level, const std::string& difficulty,
                          std::function<void(bool, std::string)> done) override;
    void OnAchievementUnlocked(std::function<void(const std::string&)> listener) override;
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
    GamesScreens* Screens() override;

    /// At exit: sends what waits in the outbox while the server answers, until it stops
    /// answering or sendUntil comes; then waits, until writeUntil, for outbox.db to hold what is
    /// left. Empty, or one line saying what could not be written.
    std::string Flush(std::chrono::steady_clock::time_point sendUntil, std::chrono::steady_clock::time_point writeUntil);
    /// Reports of the signed-in player that the server has not taken yet.
    std::size_t WaitingReports() const;

private:
    using Job = std::function<void()>;

    /// Hands work to the worker; its answer comes back through Answer, counted by Busy.
    void Ask(Job job);
    /// Queues a completion for the game thread; `asked` tells that it answers an Ask.
    void Answer(std::function<void()> completion, bool asked = true);
    /// A line for the game thread's log.
    void Note(int level, std::string text);
    /// Tells the worker that a report was added.
    void WakeWorker();
    void Debug(const std::string& text);
    /// A board's entries, read on the worker by `read` with the limit asked for (at most 100).
    void LoadEntries(int count, std::function<void(bool, std::vector<LeaderboardEntry>)> done,
                     std::function<GamesAnswer(int limit)> read);

    // On the worker's thread.
    void Loop();
    void SignInNow(std::function<void(bool, std::string)> answer);
    /// Sends the first report waiting; true when it went (or was refused for good).
    bool SendNextReport();
    /// Reads which achievements the player has unlocked, so that only new unlocks are told.
    GamesAnswer LoadUnlocked();
    /// Whether a report of the signed-in player waits and could be sent.
    bool ReportWaiting() const;
    GamesAnswer PlayerCall(const std::string& method, const std::string& path, const Json& body = nullptr,
                           const std::vector<std::pair<std::string, std::string>>& headers = {});

    Options options_;

    // The game thread's.
    PendingCompletions pending_;
    GamesScreens screens_{*this};
    std::function<void(const std::string&)> unlocked_;
    GamesConfig config_;
    bool initialized_ = false;
    bool debugLogging_ = false;
    bool active_ = false;
    bool signedIn_ = false;
    std::string playerId_;  // of the signed-in player
    int asked_ = 0;         // Asks whose answer has not run yet

    // Shared, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<std::function<void()>> answers_;
    std::vector<std::pair<int, std::string>> notes_;
    bool stop_ = false;
    bool draining_ = false;      // a flush wants the outbox sent now
    bool drainBlocked_ = false;  // the server stopped answering during a flush

    std::unique_ptr<GamesServerApi> api_;  // used by the worker; Stop from the game thread at the end

    // The worker's.
    std::optional<GamesAccount> account_;
    std::optional<GamesSession> session_;
    bool refused_ = false;  // the server refused the secret: nothing more is sent
    bool unlockedKnown_ = false;
    std::set<std::string> unlockedIds_;
    std::chrono::steady_clock::time_point nextSend_{};
    std::chrono::milliseconds pause_{0};
    bool outOfReachSaid_ = false;

    std::unique_ptr<GamesOutbox> outbox_;
    std::thread worker_;  // last: it starts once everything above is ready
};

/// A client of the games server at `url` for the player of `dataDir` (see HttpGames).
std::unique_ptr<HttpGames> OpenHttpGames(const GamesServerUrl& url, const std::filesystem::path& dataDir,
                                         bool acceptSignIn);

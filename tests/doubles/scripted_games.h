// A games-service client for tests: the test sets its answers and timing, and reads its calls.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/games/games_client.h"

/// One request the game made, with its arguments as text.
struct GamesCall {
    std::string op;  // "initialize", "debug logging", "activate", "sign in", "report score",
                     // "load score", "report progress", "show leaderboards", "show achievements", "open",
                     // "read", "commit", and the reads of the screens: "load top scores",
                     // "load around player", "load achievements", "load player name", "set player name",
                     // and the ghosts' "share flight" and "load leader flight"
    std::vector<std::string> args;
};

/// A saved game as the double stores it.
struct ScriptedSavedGame {
    std::vector<std::uint8_t> data;
    std::chrono::milliseconds playedTime{0};
    std::string description;
    std::optional<std::vector<std::uint8_t>> coverPng;
};

/// Scripted games service. By default everything succeeds: sign-in is accepted, reports are
/// taken, reads answer what the test set (nothing by default) and saved games open, read and
/// commit; completions run on the next Pump. A commit answered ConflictError hands back a handle
/// of the stored copy, as a server does. A progress report of 100 that is taken unlocks the
/// achievement the first time and tells the unlock listener. IsSignedIn, Pump, Busy and
/// OnAchievementUnlocked are not recorded as calls.
class ScriptedGames final : public GamesClient {
public:
    // What the test sets -----------------------------------------------------------------------

    /// The answer to "sign in", "report score" or "report progress".
    void SetAnswer(const std::string& op, bool answer) { answers_[op] = answer; }
    /// The status of "open", "read" or "commit".
    void SetStatus(const std::string& op, GamesStatus status) { statuses_[op] = status; }
    /// The status of the next call of op only; later calls get SetStatus's again.
    void QueueStatus(const std::string& op, GamesStatus status) { queued_[op].push_back(status); }
    /// What the reads of a board answer: its top, and the rows around the player.
    void SetBoard(const std::string& leaderboardId, std::vector<LeaderboardEntry> top,
                  std::vector<LeaderboardEntry> around) {
        boards_[leaderboardId] = {std::move(top), std::move(around)};
    }
    /// What "load achievements" answers.
    void SetAchievements(std::vector<AchievementState> states) { achievements_ = std::move(states); }
    /// What "load player name" answers; "set player name" changes it when taken.
    void SetPlayerNameText(std::string name) { playerName_ = std::move(name); }
    /// What "load leader flight" answers for a board, level and difficulty.
    void SetLeaderFlight(const std::string& leaderboardId, int level, const std::string& difficulty,
                         std::string replay) {
        leaderFlights_[{leaderboardId, std::to_string(level) + "/" + difficulty}] = std::move(replay);
    }
    /// Signs the player in or out at once, without a sign-in request.
    void SetSignedIn(bool signedIn) { signedIn_ = signedIn; }
    /// The player's best on a leaderboard, as "load score" answers it; none until set.
    void SetBest(const std::string& leaderboardId, std::int64_t best) { bests_[leaderboardId] = best; }
    /// Stores a saved game as if the cloud held it.
    void SetSavedGame(const std::string& name, ScriptedSavedGame game) {
        savedGames_[name] = std::move(game);
    }
    /// Requests about this saved game are answered with success and left out of the calls, for
    /// a test that watches another saved game; they take nothing of SetStatus or QueueStatus.
    void Unwatch(const std::string& savedGame) { unwatched_.insert(savedGame); }
    /// true: completions wait until RunHeld instead of running on the next Pump.
    void HoldCompletions(bool hold) { hold_ = hold; }
    /// Runs the held completions now, in the order of their calls.
    void RunHeld();

    // What the test reads ----------------------------------------------------------------------

    const std::vector<GamesCall>& Calls() const { return calls_; }
    /// The operation names of the calls, in order.
    std::vector<std::string> Ops() const;
    /// How many calls of op were made.
    int Count(const std::string& op) const;
    /// The stored saved game; nullptr when there is none.
    const ScriptedSavedGame* SavedGame(const std::string& name) const;
    /// The replay the last score for the board was reported with; empty when it had none.
    std::string ScoreReplay(const std::string& leaderboardId) const {
        auto it = scoreReplays_.find(leaderboardId);
        return it == scoreReplays_.end() ? std::string() : it->second;
    }
    /// Completions waiting: held ones and those due on the next Pump.
    int PendingCount() const { return static_cast<int>(held_.size()) + due_; }

    // GamesClient ------------------------------------------------------------------------------

    void Initialize(const GamesConfig& config) override;
    void SetDebugLogging(bool on) override;
    void Activate() override;
    bool IsSignedIn() const override { return signedIn_; }
    void SignIn(std::function<void(bool)> done) override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> done) override;
    /// Recorded as "report score" as well; the replay is kept for ScoreReplay.
    void ReportScoreWithReplay(std::int64_t score, const std::string& leaderboardId, std::string replay,
                               std::function<void(bool)> done) override;
    /// Answers from SetBest, or with no best; SetAnswer("load score", false) makes it fail.
    void LoadPlayerScore(const std::string& leaderboardId,
                         std::function<void(bool, std::optional<std::int64_t>)> done) override;
    void LoadTopScores(const std::string& leaderboardId, int count,
                       std::function<void(bool, std::vector<LeaderboardEntry>)> done) override;
    void LoadPlayerCenteredScores(const std::string& leaderboardId, int count,
                                  std::function<void(bool, std::vector<LeaderboardEntry>)> done) override;
    void ReportProgress(const std::string& achievementId, double percent,
                        std::function<void(bool)> done) override;
    void LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) override;
    /// "share flight" (level, difficulty, the replay's size); kept for LoadLeaderFlight of any board.
    void ShareFlight(int level, const std::string& difficulty, std::string replay,
                     std::function<void(bool)> done) override;
    /// "load leader flight" (board, level, difficulty): what SetLeaderFlight set, else false.
    void LoadLeaderFlight(const std::string& leaderboardId, int level, const std::string& difficulty,
                          std::function<void(bool, std::string)> done) override;
    void OnAchievementUnlocked(std::function<void(const std::string&)> listener) override {
        unlockListener_ = std::move(listener);
    }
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
    bool Busy() const override { return PendingCount() > 0; }

private:
    struct Board {
        std::vector<LeaderboardEntry> top, around;
    };
    void Record(std::string op, std::vector<std::string> args = {});
    bool Answer(const std::string& op) const;
    /// The status for this call of op: a queued one first.
    GamesStatus Status(const std::string& op);
    /// Runs work on the next Pump, or holds it.
    void Complete(std::function<void()> work);

    std::map<std::string, bool> answers_;
    std::map<std::string, GamesStatus> statuses_;
    std::map<std::string, std::deque<GamesStatus>> queued_;
    std::map<std::string, std::int64_t> bests_;
    std::map<std::string, std::string> scoreReplays_;
    std::map<std::pair<std::string, std::string>, std::string> leaderFlights_;  // (board, level/difficulty)
    std::map<std::string, Board> boards_;
    std::vector<AchievementState> achievements_;
    std::set<std::string> unlocked_;
    std::function<void(const std::string&)> unlockListener_;
    std::string playerName_ = "Scripted player";
    std::map<std::string, ScriptedSavedGame> savedGames_;
    std::set<std::string> unwatched_;
    std::vector<GamesCall> calls_;
    std::vector<std::function<void()>> held_;
    PendingCompletions pending_;
    int due_ = 0;
    bool hold_ = false;
    bool signedIn_ = false;
};

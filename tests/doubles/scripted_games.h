// A games-service client for tests: the test sets its answers and timing, and reads its calls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/games_client.h"

/// One request the game made, with its arguments as text.
struct GamesCall {
    std::string op;  // "initialize", "debug logging", "activate", "sign in", "report score",
                     // "load score", "report progress", "show leaderboards", "show achievements", "open",
                     // "read", "commit"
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
/// taken and saved games open, read and commit; completions run on the next Pump.
/// IsSignedIn and Pump are not recorded as calls.
class ScriptedGames final : public GamesClient {
public:
    // What the test sets -----------------------------------------------------------------------

    /// The answer to "sign in", "report score" or "report progress".
    void SetAnswer(const std::string& op, bool answer) { answers_[op] = answer; }
    /// The status of "open", "read" or "commit".
    void SetStatus(const std::string& op, GamesStatus status) { statuses_[op] = status; }
    /// Signs the player in or out at once, without a sign-in request.
    void SetSignedIn(bool signedIn) { signedIn_ = signedIn; }
    /// The player's best on a leaderboard, as "load score" answers it; none until set.
    void SetBest(const std::string& leaderboardId, std::int64_t best) { bests_[leaderboardId] = best; }
    /// Stores a saved game as if the cloud held it.
    void SetSavedGame(const std::string& name, ScriptedSavedGame game) {
        savedGames_[name] = std::move(game);
    }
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
    /// Answers from SetBest, or with no best; SetAnswer("load score", false) makes it fail.
    void LoadPlayerScore(const std::string& leaderboardId,
                         std::function<void(bool, std::optional<std::int64_t>)> done) override;
    void ReportProgress(const std::string& achievementId, double percent,
                        std::function<void(bool)> done) override;
    void ShowLeaderboards() override;
    void ShowAchievements() override;
    void OpenSavedGame(const std::string& name, DataSource source, ConflictPolicy policy,
                       std::function<void(GamesStatus, SavedGameHandle)> done) override;
    void ReadSavedGame(SavedGameHandle game,
                       std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) override;
    void CommitSavedGame(SavedGameHandle game, const SavedGameUpdate& update, std::vector<std::uint8_t> data,
                         std::function<void(GamesStatus, SavedGameHandle)> done) override;
    void Pump() override;

private:
    void Record(std::string op, std::vector<std::string> args = {});
    bool Answer(const std::string& op) const;
    GamesStatus Status(const std::string& op) const;
    /// Runs work on the next Pump, or holds it.
    void Complete(std::function<void()> work);

    std::map<std::string, bool> answers_;
    std::map<std::string, GamesStatus> statuses_;
    std::map<std::string, ScriptedSavedGame> savedGames_;
    std::map<std::string, std::int64_t> bests_;
    std::vector<GamesCall> calls_;
    std::vector<std::function<void()>> held_;
    PendingCompletions pending_;
    int due_ = 0;
    bool hold_ = false;
    bool signedIn_ = false;
};

/*
 * Plays the games service for a test: a request is normally logged, its outcome is picked from
 * what the test set, and its callback runs later. Answer or Status fixes the outcome when the
 * request is made, and Complete then queues the rest for Pump or holds it for RunHeld. Bests,
 * boards and saved games are looked up by that queued part, so a change the test makes in between
 * still shows in the result. A saved-game handle ties open, read and commit together through its
 * name, the key into savedGames_.
 */
#include "doubles/scripted_games.h"

#include <algorithm>
#include <sstream>

namespace {

/// A handle describing the double's saved game when it was handed out.
class ScriptedHandle final : public SavedGameMetadata {
public:
    // Copies the play time and description, so a later commit leaves an older handle with its old
    // values. The bytes are not in the handle; a read finds them by name.
    ScriptedHandle(std::string name, const ScriptedSavedGame& game)
        : name_(std::move(name)), playedTime_(game.playedTime), description_(game.description) {}
    std::chrono::milliseconds TotalTimePlayed() const override { return playedTime_; }
    std::string Description() const override { return description_; }
    std::string Name() const override { return name_; }

private:
    std::string name_;
    std::chrono::milliseconds playedTime_;
    std::string description_;
};

// Stream formatting keeps the logged text short: 100.0 becomes "100" and 12.5 stays "12.5", where
// std::to_string would give "100.000000".
std::string Text(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

const char* SourceName(DataSource source) {
    return source == DataSource::CacheOrNetwork ? "CacheOrNetwork" : "NetworkOnly";
}

const char* PolicyName(ConflictPolicy policy) {
    return policy == ConflictPolicy::LongestPlaytime ? "LongestPlaytime" : "MostRecentlyModified";
}

}  // namespace

// Swaps the list out first, because a completion may make a new request that is held in turn. That
// one lands in the fresh held_ and waits for the next RunHeld, instead of growing the vector being
// looped over.
void ScriptedGames::RunHeld() {
    std::vector<std::function<void()>> held;
    held.swap(held_);
    for (auto& work : held) work();
}

std::vector<std::string> ScriptedGames::Ops() const {
    std::vector<std::string> ops;
    for (const auto& call : calls_) ops.push_back(call.op);
    return ops;
}

int ScriptedGames::Count(const std::string& op) const {
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const GamesCall& c) { return c.op == op; }));
}

// The pointer leads into the map, so a later commit to the same name shows through it. A
// successful open creates the entry, so the result is then no longer nullptr.
const ScriptedSavedGame* ScriptedGames::SavedGame(const std::string& name) const {
    auto found = savedGames_.find(name);
    return found != savedGames_.end() ? &found->second : nullptr;
}

void ScriptedGames::Initialize(const GamesConfig& config) {
    Record("initialize", {config.savedGames ? "savedGames=true" : "savedGames=false"});
}

void ScriptedGames::SetDebugLogging(bool on) {
    Record("debug logging", {on ? "true" : "false"});
}

void ScriptedGames::Activate() {
    Record("activate");
}

void ScriptedGames::SignIn(std::function<void(bool)> done) {
    Record("sign in");
    // signedIn_ changes before done runs, so a callback that asks IsSignedIn already sees true. A
    // refusal leaves the flag as it was, even when the player was signed in.
    Complete([this, accepted = Answer("sign in"), done = std::move(done)] {
        if (accepted) signedIn_ = true;
        if (done) done(accepted);
    });
}

void ScriptedGames::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                std::function<void(bool)> done) {
    // The empty replay also replaces one kept from an earlier score on this board.
    ReportScoreWithReplay(score, leaderboardId, {}, std::move(done));
}

void ScriptedGames::ReportScoreWithReplay(std::int64_t score, const std::string& leaderboardId,
                                          std::string replay, std::function<void(bool)> done) {
    // Kept at once and whatever the answer will be, so ScoreReplay also shows the replay of a
    // refused report. The logged arguments leave it out.
    scoreReplays_[leaderboardId] = std::move(replay);
    Record("report score", {std::to_string(score), leaderboardId});
    Complete([taken = Answer("report score"), done = std::move(done)] {
        if (done) done(taken);
    });
}

void ScriptedGames::ShareFlight(int level, const std::string& difficulty, std::string replay,
                                std::function<void(bool)> done) {
    Record("share flight", {std::to_string(level), difficulty, std::to_string(replay.size())});
    Complete([taken = Answer("share flight"), done = std::move(done)] {
        if (done) done(taken);
    });
}

void ScriptedGames::LoadLeaderFlight(const std::string& leaderboardId, int level,
                                     const std::string& difficulty,
                                     std::function<void(bool, std::string)> done) {
    Record("load leader flight", {leaderboardId, std::to_string(level), difficulty});
    // The second half of the key joins level and difficulty just as SetLeaderFlight does: level 3
    // with "easy" gives "3/easy".
    auto found = leaderFlights_.find({leaderboardId, std::to_string(level) + "/" + difficulty});
    const bool there = found != leaderFlights_.end() && Answer("load leader flight");
    // The replay is copied now, so a later SetLeaderFlight does not alter this answer. The lambda
    // is mutable because moving from a const capture would only copy the string.
    Complete([there, replay = there ? found->second : std::string(), done = std::move(done)]() mutable {
        if (done) done(there, there ? std::move(replay) : std::string());
    });
}

void ScriptedGames::LoadPlayerScore(const std::string& leaderboardId,
                                    std::function<void(bool, std::optional<std::int64_t>)> done) {
    Record("load score", {leaderboardId});
    // Three results are possible: false with no best, true with no best when none was set for the
    // board, and true with the best.
    Complete([this, leaderboardId, ok = Answer("load score"), done = std::move(done)] {
        std::optional<std::int64_t> best;
        if (auto found = bests_.find(leaderboardId); ok && found != bests_.end()) best = found->second;
        if (done) done(ok, best);
    });
}

void ScriptedGames::ReportProgress(const std::string& achievementId, double percent,
                                   std::function<void(bool)> done) {
    Record("report progress", {achievementId, Text(percent)});
    Complete([this, achievementId, percent, taken = Answer("report progress"), done = std::move(done)] {
        // The order of the conditions matters: a refused report or one of 99 must not enter
        // unlocked_, or a later 100 would find the id there and stay silent. A second taken 100
        // makes insert return false.
        const bool unlocks = taken && percent >= 100 && unlocked_.insert(achievementId).second;
        if (done) done(taken);
        if (unlocks && unlockListener_) {
            // Calls a copy, since the listener may call OnAchievementUnlocked and so replace the
            // function that is still running.
            std::function<void(const std::string&)> listener = unlockListener_;
            listener(achievementId);
        }
    });
}

void ScriptedGames::LoadTopScores(const std::string& leaderboardId, int count,
                                  std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    Record("load top scores", {leaderboardId, std::to_string(count)});
    // count is only logged: the callback gets the whole list from SetBoard, even if it is longer.
    // A board that was not set answers ok with no entries.
    Complete([this, leaderboardId, ok = Answer("load top scores"), done = std::move(done)] {
        std::vector<LeaderboardEntry> entries;
        if (auto board = boards_.find(leaderboardId); ok && board != boards_.end()) entries = board->second.top;
        if (done) done(ok, std::move(entries));
    });
}

void ScriptedGames::LoadPlayerCenteredScores(const std::string& leaderboardId, int count,
                                             std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    Record("load around player", {leaderboardId, std::to_string(count)});
    // Has its own operation name, so a test can fail these rows while the top scores still load.
    Complete([this, leaderboardId, ok = Answer("load around player"), done = std::move(done)] {
        std::vector<LeaderboardEntry> entries;
        if (auto board = boards_.find(leaderboardId); ok && board != boards_.end()) entries = board->second.around;
        if (done) done(ok, std::move(entries));
    });
}

void ScriptedGames::LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) {
    Record("load achievements");
    // Answers the list from SetAchievements as it stands; progress reports change unlocked_ but
    // not this list.
    Complete([this, ok = Answer("load achievements"), done = std::move(done)] {
        if (done) done(ok, ok ? achievements_ : std::vector<AchievementState>{});
    });
}

void ScriptedGames::LoadPlayerName(std::function<void(bool, std::string)> done) {
    Record("load player name");
    Complete([this, ok = Answer("load player name"), done = std::move(done)] {
        if (done) done(ok, ok ? playerName_ : std::string());
    });
}

void ScriptedGames::SetPlayerName(const std::string& name, std::function<void(bool)> done) {
    Record("set player name", {name});
    // The name changes only on completion, so a load completed before that still answers the old
    // one.
    Complete([this, name, taken = Answer("set player name"), done = std::move(done)] {
        if (taken) playerName_ = name;
        if (done) done(taken);
    });
}

void ScriptedGames::ShowLeaderboards() {
    Record("show leaderboards");
}

void ScriptedGames::ShowAchievements() {
    Record("show achievements");
}

void ScriptedGames::OpenSavedGame(const std::string& name, DataSource source, ConflictPolicy policy,
                                  std::function<void(GamesStatus, SavedGameHandle)> done) {
    const bool watched = !unwatched_.count(name);
    if (watched) Record("open", {name, SourceName(source), PolicyName(policy)});
    // An unwatched game skips Status, so it cannot use up a queued status meant for the watched
    // one.
    Complete([this, name, status = watched ? Status("open") : GamesStatus::Success, done = std::move(done)] {
        SavedGameHandle handle;
        if (status == GamesStatus::Success)
            handle = std::make_shared<ScriptedHandle>(name, savedGames_[name]);
        if (done) done(status, std::move(handle));
    });
}

void ScriptedGames::ReadSavedGame(SavedGameHandle game,
                                  std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) {
    const bool watched = !game || !unwatched_.count(game->Name());
    if (watched) Record("read", {game ? game->Name() : "(none)"});
    // Must come before game is moved into the lambda. A null handle gives BadInputError without
    // taking a queued status.
    GamesStatus status = !game ? GamesStatus::BadInputError : watched ? Status("read") : GamesStatus::Success;
    Complete([this, game = std::move(game), status, done = std::move(done)] {
        std::vector<std::uint8_t> data;
        if (status == GamesStatus::Success) data = savedGames_[game->Name()].data;
        if (done) done(status, std::move(data));
    });
}

void ScriptedGames::CommitSavedGame(SavedGameHandle game, const SavedGameUpdate& update,
                                    std::vector<std::uint8_t> data,
                                    std::function<void(GamesStatus, SavedGameHandle)> done) {
    const bool watched = !game || !unwatched_.count(game->Name());
    if (watched)
        Record("commit", {game ? game->Name() : "(none)", std::to_string(update.playedTime.count()),
                          update.description, update.coverPng ? "cover" : "no cover",
                          std::string(data.begin(), data.end())});
    GamesStatus status = !game ? GamesStatus::BadInputError : watched ? Status("commit") : GamesStatus::Success;
    // On success the stored copy is overwritten first and the new handle made from it, so it shows
    // the new play time. A conflict writes no new data and hands back the stored copy's handle;
    // other failures return the caller's own.
    Complete([this, game = std::move(game), status, update, data = std::move(data), done = std::move(done)] {
        SavedGameHandle written = game;
        if (status == GamesStatus::ConflictError) written = std::make_shared<ScriptedHandle>(game->Name(), savedGames_[game->Name()]);
        if (status == GamesStatus::Success) {
            ScriptedSavedGame& stored = savedGames_[game->Name()];
            stored.data = data;
            stored.playedTime = update.playedTime;
            stored.description = update.description;
            // An update without a cover keeps the stored one.
            if (update.coverPng) stored.coverPng = update.coverPng;
            written = std::make_shared<ScriptedHandle>(game->Name(), stored);
        }
        if (done) done(status, std::move(written));
    });
}

void ScriptedGames::Pump() {
    pending_.Run();
}

void ScriptedGames::Record(std::string op, std::vector<std::string> args) {
    calls_.push_back({std::move(op), std::move(args)});
}

// An operation without a set answer counts as accepted.
bool ScriptedGames::Answer(const std::string& op) const {
    auto found = answers_.find(op);
    return found == answers_.end() || found->second;
}

// With ConflictError queued and nothing set, the first call gets ConflictError and the second
// Success.
GamesStatus ScriptedGames::Status(const std::string& op) {
    if (auto queued = queued_.find(op); queued != queued_.end() && !queued->second.empty()) {
        const GamesStatus status = queued->second.front();
        queued->second.pop_front();
        return status;
    }
    auto found = statuses_.find(op);
    return found != statuses_.end() ? found->second : GamesStatus::Success;
}

void ScriptedGames::Complete(std::function<void()> work) {
    // hold_ is read when the request is made: switching it off later does not release work already
    // held, which still needs RunHeld.
    if (hold_) {
        held_.push_back(std::move(work));
        return;
    }
    ++due_;
    pending_.Post([this, work = std::move(work)] {
        // Lowered before the work runs, so a callback that checks Busy or PendingCount does not
        // count itself.
        --due_;
        work();
    });
}

// The games server's client: requests handed to a worker thread, answers taken back by Pump.
//
// [SECTION] Saved games as the server hands them out
// [SECTION] The game thread: requests and their answers
// [SECTION] The worker: sign-in, the outbox, the calls
#include "platform/games/http_games.h"

#include <algorithm>
#include <random>

#include "platform/base/log.h"
#include "platform/base/utf8.h"
#include "platform/games/games_account.h"
#include "platform/games/games_catalog.h"
#include "platform/games/player_name.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The wait after a first failed send; further failures in a row double it.
constexpr auto kFirstPause = std::chrono::milliseconds(500);
// The server takes a description of at most 200 characters.
constexpr std::size_t kDescriptionCharacters = 200;

// Worker code hands its lines to Note with one of these levels, and Pump logs them on the game
// thread.
enum NoteLevel { kInfo, kWarning, kError };

/// A saved game's status for an answer that was not a success.
GamesStatus StatusOf(const GamesAnswer& answer) {
    // The special cases must come before the general 4xx one. A 404 ends as BadInputError, while
    // 429 and 500 fall through to InternalError.
    if (!answer.Answered()) return GamesStatus::TimeoutError;
    if (answer.status == 401 || answer.status == 403) return GamesStatus::AuthenticationError;
    if (answer.status == 409) return GamesStatus::ConflictError;
    if (answer.status >= 400 && answer.status < 500 && answer.status != 429) return GamesStatus::BadInputError;
    return GamesStatus::InternalError;
}

// Takes one character at a time off the end until the count fits: 203 characters cut to 200 need
// three passes, and a shorter text comes back unchanged.
std::string Cut(std::string text, std::size_t characters) {
    while (Utf8Characters(text) > characters) text = DropLastCharacter(text);
    return text;
}

// Gives an empty text when there is no object, no such name or no string under it, so a failed
// answer's body can be read without checking it first.
std::string Text(const Json& object, const char* name) {
    if (!object.is_object()) return {};
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// [SECTION] Saved games as the server hands them out -------------------------------------------

/// A copy of a saved game as the server gave it: its version, for the next write, and its data,
/// which a read hands out without asking again.
class ServerSavedGame final : public SavedGameMetadata {
public:
    std::string name;
    std::string description;
    std::chrono::milliseconds playedTime{0};
    std::int64_t version = 0;
    std::vector<std::uint8_t> data;

    std::chrono::milliseconds TotalTimePlayed() const override { return playedTime; }
    std::string Description() const override { return description; }
    std::string Name() const override { return name; }

    /// The copy in a GET's answer or a 409's; nothing when its data is no base64.
    static std::shared_ptr<ServerSavedGame> From(const std::string& name, const Json& body) {
        std::optional<GamesWire::SavedGameCopy> copy = GamesWire::ReadSavedGameCopy(body);
        if (!copy) return nullptr;
        auto game = std::make_shared<ServerSavedGame>();
        game->name = name;
        game->description = std::move(copy->description);
        game->playedTime = std::chrono::milliseconds(copy->playedTimeMs);
        game->version = copy->version;
        game->data = std::move(copy->data);
        return game;
    }
};

}  // namespace

// [SECTION] The game thread: requests and their answers ----------------------------------------

HttpGames::HttpGames(Options options)
    : options_(std::move(options)),
      api_(std::make_unique<GamesServerApi>(options_.url, options_.timeouts)),
      outbox_(std::make_unique<GamesOutbox>(options_.dataDir)),
      worker_([this] { Loop(); }) {}

HttpGames::~HttpGames() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Breaks off a request under way, so that join need not wait out its timeouts.
    api_->Stop();
    worker_.join();
    // The worker has ended and Pump will not run again, so the last notes are logged here. Answers
    // still queued are dropped without running their callbacks.
    for (const std::string& line : outbox_->TakeNotes()) Log::Error(line);
}

// Counts the request on the game thread; its answer takes the count back there when Pump runs it,
// so asked_ needs no lock. A job therefore has to call Answer once, with asked true, or Busy stays
// true.
void HttpGames::Ask(Job job) {
    ++asked_;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

// Queues a completion for the game thread. With asked false it is news nobody waits for, such as
// an unlocked achievement, and asked_ is left alone because no Ask raised it.
void HttpGames::Answer(std::function<void()> completion, bool asked) {
    std::lock_guard lock(mutex_);
    if (!asked) {
        answers_.push_back(std::move(completion));
        return;
    }
    answers_.push_back([this, completion = std::move(completion)] {
        --asked_;
        completion();
    });
}

void HttpGames::WakeWorker() {
    // Taking the lock first: a worker between its look at the outbox and its sleep gets the wake.
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
}

void HttpGames::Note(int level, std::string text) {
    std::lock_guard lock(mutex_);
    notes_.emplace_back(level, std::move(text));
}

void HttpGames::Debug(const std::string& text) {
    if (debugLogging_) Log::Info("Games server: " + text);
}

void HttpGames::Initialize(const GamesConfig& config) {
    if (initialized_) return;
    initialized_ = true;
    config_ = config;
}

void HttpGames::SetDebugLogging(bool on) {
    debugLogging_ = on;
}

// Until this has been called, SignIn refuses and IsSignedIn is false.
void HttpGames::Activate() {
    active_ = true;
}

// Game thread state: signedIn_ is set when Pump runs the sign-in's answer, so it can still be
// false while the worker already has its session.
bool HttpGames::IsSignedIn() const {
    return active_ && signedIn_;
}

void HttpGames::SignIn(std::function<void(bool)> done) {
    Debug("sign-in requested");
    if (!active_ || !options_.acceptSignIn) {
        pending_.Refuse(std::move(done));
        return;
    }
    // The worker signs in and the result crosses back through Answer. The player id goes along by
    // value, so the game thread has its own playerId_ and need not touch account_, which the
    // worker uses.
    Ask([this, done = std::move(done)]() mutable {
        SignInNow([this, done = std::move(done)](bool ok, std::string playerId) mutable {
            Answer([this, ok, playerId = std::move(playerId), done = std::move(done)] {
                if (ok) {
                    signedIn_ = true;
                    playerId_ = playerId;
                }
                if (done) done(ok);
            });
        });
    });
}

void HttpGames::ReportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) {
    ReportScoreWithReplay(score, leaderboardId, {}, std::move(done));
}

void HttpGames::ReportScoreWithReplay(std::int64_t score, const std::string& leaderboardId,
                                      std::string replay, std::function<void(bool)> done) {
    Debug("score " + std::to_string(score) + " for " + leaderboardId +
          (replay.empty() ? std::string() : " with its replay"));
    // In the outbox the report is taken: it reaches the server when the server answers.
    const bool taken = IsSignedIn() && FindCatalogBoard(leaderboardId);
    if (taken) {
        // Filed under the player signed in now. The worker asks the outbox for its own account's
        // reports, so this id decides whose session sends it.
        outbox_->Add({OutboxReport::Kind::Score, playerId_, leaderboardId, score, 0, std::move(replay)});
        WakeWorker();
    }
    pending_.Post([taken, done = std::move(done)] {
        if (done) done(taken);
    });
}

void HttpGames::ReportProgress(const std::string& achievementId, double percent, std::function<void(bool)> done) {
    Debug("progress of " + achievementId);
    // Both ends, 0 and 100, are taken; a NaN fails the comparisons and is not.
    const bool taken = IsSignedIn() && FindCatalogAchievement(achievementId) && percent >= 0 && percent <= 100;
    if (taken) {
        outbox_->Add({OutboxReport::Kind::Progress, playerId_, achievementId, 0, percent, {}});
        WakeWorker();
    }
    pending_.Post([taken, done = std::move(done)] {
        if (done) done(taken);
    });
}

void HttpGames::LoadPlayerScore(const std::string& leaderboardId,
                                std::function<void(bool, std::optional<std::int64_t>)> done) {
    if (!IsSignedIn()) {
        pending_.Refuse(std::move(done));
        return;
    }
    Ask([this, leaderboardId, done = std::move(done)]() mutable {
        const GamesAnswer answer = PlayerCall("GET", "/v1/players/me");
        std::optional<std::int64_t> best;
        if (answer.Ok() && answer.body.is_object() && answer.body.contains("leaderboards")) {
            // Each level is checked before it is indexed: a missing board, or a best that is no
            // integer, leaves the value empty.
            const Json& boards = answer.body["leaderboards"];
            if (boards.is_object() && boards.contains(leaderboardId) && boards[leaderboardId].is_object() &&
                boards[leaderboardId].contains("best") && boards[leaderboardId]["best"].is_number_integer())
                best = boards[leaderboardId]["best"].get<std::int64_t>();
        }
        // A player without a score on the board gets true and an empty value; false means the
        // request itself failed.
        Answer([ok = answer.Ok(), best, done = std::move(done)] {
            if (done) done(ok, ok ? best : std::nullopt);
        });
    });
}

void HttpGames::LoadTopScores(const std::string& leaderboardId, int count,
                              std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    LoadEntries(count, std::move(done), [this, leaderboardId](int limit) {
        const GamesAnswer answer =
            api_->Send("GET", "/v1/leaderboards/" + GamesWire::PathPart(leaderboardId) +
                                  "/top?limit=" + std::to_string(limit));
        if (!answer.Ok())
            Note(kWarning,
                 "Games server: cannot read the top of " + leaderboardId + " (" + answer.Describe() + ")");
        return answer;
    });
}

void HttpGames::LoadPlayerCenteredScores(const std::string& leaderboardId, int count,
                                         std::function<void(bool, std::vector<LeaderboardEntry>)> done) {
    // What lies around a player depends on who asks, so this read goes through the session.
    LoadEntries(count, std::move(done), [this, leaderboardId](int limit) {
        return PlayerCall("GET", "/v1/leaderboards/" + GamesWire::PathPart(leaderboardId) +
                                     "/around-me?limit=" + std::to_string(limit));
    });
}

// The shared half of both board reads: it checks, limits the count to 100 (250 becomes 100, 0 is
// refused) and carries the entries back. The read function runs on the worker, so it may use the
// session.
void HttpGames::LoadEntries(int count, std::function<void(bool, std::vector<LeaderboardEntry>)> done,
                            std::function<GamesAnswer(int limit)> read) {
    if (!IsSignedIn() || count < 1) {
        pending_.Refuse(std::move(done));
        return;
    }
    const int limit = std::min(count, 100);
    Ask([this, limit, read = std::move(read), done = std::move(done)]() mutable {
        const GamesAnswer answer = read(limit);
        std::vector<LeaderboardEntry> entries =
            answer.Ok() ? GamesWire::ReadEntries(answer.body, account_ ? account_->playerId : "")
                        : std::vector<LeaderboardEntry>{};
        Answer([ok = answer.Ok(), entries = std::move(entries), done = std::move(done)]() mutable {
            if (done) done(ok, std::move(entries));
        });
    });
}

void HttpGames::LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) {
    if (!IsSignedIn()) {
        pending_.Refuse(std::move(done));
        return;
    }
    Ask([this, done = std::move(done)]() mutable {
        const GamesAnswer answer = PlayerCall("GET", "/v1/achievements");
        std::vector<AchievementState> states = answer.Ok() ? GamesWire::ReadAchievements(answer.body)
                                                           : std::vector<AchievementState>{};
        // The set belongs to the worker. An id noted here is old news: a later report that the
        // server answers with unlocked does not reach the listener.
        for (const AchievementState& state : states)
            if (state.unlocked) unlockedIds_.insert(state.id);
        // Set even when the list is empty, which spares SendNextReport its own read before a
        // progress report.
        if (answer.Ok()) unlockedKnown_ = true;
        Answer([ok = answer.Ok(), states = std::move(states), done = std::move(done)]() mutable {
            if (done) done(ok, std::move(states));
        });
    });
}

// Goes straight to the server and not through the outbox: after a failure the flight is not tried
// again, and the caller learns of it from done(false).
void HttpGames::ShareFlight(int level, const std::string& difficulty, std::string replay,
                            std::function<void(bool)> done) {
    if (!IsSignedIn() || replay.empty()) {
        pending_.Refuse(std::move(done));
        return;
    }
    Ask([this, level, difficulty, replay = std::move(replay), done = std::move(done)]() mutable {
        const std::string where = std::to_string(level) + "/" + GamesWire::PathPart(difficulty);
        const GamesAnswer answer =
            PlayerCall("PUT", "/v1/players/me/flights/" + where,
                       Json{{"replay", GamesWire::EncodeBase64({replay.begin(), replay.end()})}});
        if (!answer.Ok())
            Note(kWarning, "Games server: the flight of level " + std::to_string(level) + " " + difficulty +
                               " was not shared (" + answer.Describe() + ")");
        Answer([ok = answer.Ok(), done = std::move(done)] {
            if (done) done(ok);
        });
    });
}

void HttpGames::LoadLeaderFlight(const std::string& leaderboardId, int level, const std::string& difficulty,
                                 std::function<void(bool, std::string)> done) {
    if (!IsSignedIn()) {
        pending_.Refuse(std::move(done));
        return;
    }
    Ask([this, leaderboardId, level, difficulty, done = std::move(done)]() mutable {
        const GamesAnswer answer =
            api_->Send("GET", "/v1/leaderboards/" + GamesWire::PathPart(leaderboardId) + "/leader/flights/" +
                                  std::to_string(level) + "/" + GamesWire::PathPart(difficulty));
        // Success takes both an accepted answer and a replay that decodes. A 404 gives done(false)
        // and an empty string, as a failure does.
        std::optional<std::vector<std::uint8_t>> bytes =
            answer.Ok() ? GamesWire::DecodeBase64(Text(answer.body, "replay")) : std::nullopt;
        // None kept yet is an answer like any other; only a failure is worth a line.
        if (!answer.Ok() && answer.status != 404)
            Note(kWarning, "Games server: cannot read the leader's flight of level " + std::to_string(level) +
                               " (" + answer.Describe() + ")");
        Answer([ok = bytes.has_value(),
                replay = bytes ? std::string(bytes->begin(), bytes->end()) : std::string(),
                done = std::move(done)]() mutable {
            if (done) done(ok, std::move(replay));
        });
    });
}

void HttpGames::OnAchievementUnlocked(std::function<void(const std::string&)> listener) {
    unlocked_ = std::move(listener);
}

void HttpGames::LoadPlayerName(std::function<void(bool, std::string)> done) {
    if (!IsSignedIn()) {
        pending_.Refuse(std::move(done));
        return;
    }
    Ask([this, done = std::move(done)]() mutable {
        const GamesAnswer answer = PlayerCall("GET", "/v1/players/me");
        Answer([ok = answer.Ok(), name = Text(answer.body, "name"), done = std::move(done)]() mutable {
            if (done) done(ok, ok ? std::move(name) : std::string());
        });
    });
}

void HttpGames::SetPlayerName(const std::string& name, std::function<void(bool)> done) {
    const std::optional<std::string> clean = CleanPlayerName(name);
    if (!IsSignedIn() || !clean) {
        pending_.Refuse(std::move(done));
        return;
    }
    Ask([this, name = *clean, done = std::move(done)]() mutable {
        const GamesAnswer answer = PlayerCall("PATCH", "/v1/players/me", Json{{"name", name}});
        if (!answer.Ok()) Note(kWarning, "Games server: the new name was not taken (" + answer.Describe() + ")");
        Answer([ok = answer.Ok(), done = std::move(done)] {
            if (done) done(ok);
        });
    });
}

void HttpGames::ShowLeaderboards() {
    if (IsSignedIn()) screens_.ShowLeaderboards();
}

void HttpGames::ShowAchievements() {
    if (IsSignedIn()) screens_.ShowAchievements();
}

void HttpGames::OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                              std::function<void(GamesStatus, SavedGameHandle)> done) {
    // The server keeps one copy with a version: there is no cache to prefer, and two devices'
    // writes are settled by the version each was based on, not by a policy.
    Debug("open saved game " + name);
    // Sign-in is looked at first: without a player and with saved games off, the caller gets
    // AuthenticationError and no configuration error is logged.
    const GamesStatus refusal = !IsSignedIn() ? GamesStatus::AuthenticationError
                                : !config_.savedGames ? GamesStatus::InternalError
                                                      : GamesStatus::Success;
    if (refusal != GamesStatus::Success) {
        if (refusal == GamesStatus::InternalError) Log::Error("Games server: saved games are not enabled in the client configuration");
        pending_.Post([refusal, done = std::move(done)] {
            if (done) done(refusal, nullptr);
        });
        return;
    }
    Ask([this, name, done = std::move(done)]() mutable {
        const GamesAnswer answer = PlayerCall("GET", "/v1/saved-games/" + GamesWire::PathPart(name));
        std::shared_ptr<ServerSavedGame> game = answer.Ok() ? ServerSavedGame::From(name, answer.body) : nullptr;
        GamesStatus status = answer.Ok() ? (game ? GamesStatus::Success : GamesStatus::InternalError) : StatusOf(answer);
        if (status != GamesStatus::Success)
            Note(kWarning, "Games server: cannot open the saved game " + name + " (" + answer.Describe() + ")");
        Answer([status, game = std::move(game), done = std::move(done)]() mutable {
            if (done) done(status, std::move(game));
        });
    });
}

// Asks the server nothing: the bytes are those that came with this handle. What another device has
// written since shows up as a conflict in CommitSavedGame.
void HttpGames::ReadSavedGame(SavedGameHandle game, std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) {
    Debug("read saved game");
    auto copy = std::dynamic_pointer_cast<const ServerSavedGame>(game);
    const GamesStatus status = !IsSignedIn()           ? GamesStatus::AuthenticationError
                               : !config_.savedGames   ? GamesStatus::InternalError
                               : !copy                 ? GamesStatus::BadInputError
                                                       : GamesStatus::Success;
    pending_.Post([status, copy = std::move(copy), done = std::move(done)] {
        if (done) done(status, status == GamesStatus::Success ? copy->data : std::vector<std::uint8_t>{});
    });
}

// Writes on condition that the server still holds the version the handle is based on. On success
// the caller gets a handle for the new version, on a readable conflict the other device's copy,
// and otherwise the handle it passed in. The next commit has to start from the handle given back.
void HttpGames::CommitSavedGame(SavedGameHandle game, const SavedGameUpdate& update, std::vector<std::uint8_t> data,
                                std::function<void(GamesStatus, SavedGameHandle)> done) {
    Debug("commit saved game");
    auto based = std::dynamic_pointer_cast<const ServerSavedGame>(game);
    const GamesStatus refusal = !IsSignedIn()         ? GamesStatus::AuthenticationError
                                : !config_.savedGames ? GamesStatus::InternalError
                                : !based              ? GamesStatus::BadInputError
                                                      : GamesStatus::Success;
    if (refusal != GamesStatus::Success) {
        pending_.Post([refusal, game = std::move(game), done = std::move(done)] {
            if (done) done(refusal, game);
        });
        return;
    }
    Ask([this, based, update, data = std::move(data), done = std::move(done)]() mutable {
        // Values are brought into range first: the description is cut to 200 characters, and a
        // negative played time goes out as 0.
        Json body{{"data", GamesWire::EncodeBase64(data)},
                  {"description", Cut(update.description, kDescriptionCharacters)},
                  {"playedTimeMs", std::max<std::int64_t>(0, update.playedTime.count())}};
        if (update.coverPng) body["cover"] = GamesWire::EncodeBase64(*update.coverPng);
        // If-Match takes the version in quotes: version 7 is sent as "7".
        const GamesAnswer answer = PlayerCall("PUT", "/v1/saved-games/" + GamesWire::PathPart(based->name), body,
                                              {{"If-Match", "\"" + std::to_string(based->version) + "\""}});
        SavedGameHandle handed = based;
        GamesStatus status = answer.Ok() ? GamesStatus::Success : StatusOf(answer);
        if (answer.Ok()) {
            auto written = std::make_shared<ServerSavedGame>();
            written->name = based->name;
            written->description = body["description"].get<std::string>();
            written->playedTime = update.playedTime;
            // Without an integer version in the answer the next number is taken, 8 after 7, so the
            // caller can commit again without opening the game first.
            written->version = answer.body.is_object() && answer.body.contains("version") &&
                                       answer.body["version"].is_number_integer()
                                   ? answer.body["version"].get<std::int64_t>()
                                   : based->version + 1;
            written->data = std::move(data);
            handed = std::move(written);
        } else if (status == GamesStatus::ConflictError) {
            // The answer holds the copy another device wrote: the caller merges it and writes again.
            if (auto current = ServerSavedGame::From(based->name, answer.body))
                handed = std::move(current);
            else
                status = GamesStatus::InternalError;
        } else {
            Note(kWarning, "Games server: cannot write the saved game " + based->name + " (" + answer.Describe() + ")");
        }
        Answer([status, handed = std::move(handed), done = std::move(done)]() mutable {
            if (done) done(status, std::move(handed));
        });
    });
}

void HttpGames::Pump() {
    std::vector<std::function<void()>> answers;
    std::vector<std::pair<int, std::string>> notes;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock and run without it: a completion may call Ask, which takes
        // the same mutex. Answers that arrive meanwhile wait for the next Pump.
        answers.swap(answers_);
        notes.swap(notes_);
    }
    for (const std::string& line : outbox_->TakeNotes()) Log::Error(line);
    // Notes come before the answers, so the reason for a failure is logged before its callback
    // runs.
    for (const auto& [level, text] : notes) {
        if (level == kError)
            Log::Error(text);
        else if (level == kWarning)
            Log::Warning(text);
        else
            Log::Info(text);
    }
    for (auto& answer : answers) answer();
    pending_.Run();
}

// Covers requests and callbacks still owed to the game; reports lying in the outbox do not make it
// busy.
bool HttpGames::Busy() const {
    return asked_ > 0 || !pending_.Empty();
}

GamesScreens* HttpGames::Screens() {
    return &screens_;
}

// Zero before the first sign-in, even if an earlier run left reports, since they are counted by
// player and none is known yet.
std::size_t HttpGames::WaitingReports() const {
    return playerId_.empty() ? 0 : outbox_->Waiting(playerId_);
}

// Works to two deadlines in turn: until sendUntil the worker may send what waits, then the outbox
// has until writeUntil to write. It blocks the caller and runs no completions, so queued answers
// still need a Pump.
std::string HttpGames::Flush(Clock::time_point sendUntil, Clock::time_point writeUntil) {
    {
        std::lock_guard lock(mutex_);
        draining_ = true;
        // Cleared so that a failure met by an earlier flush does not end this one at once.
        drainBlocked_ = false;
    }
    wake_.notify_all();
    // Sending needs a signed-in player; without one what waits stays for the next run.
    while (!playerId_.empty() && Clock::now() < sendUntil) {
        {
            std::lock_guard lock(mutex_);
            // drainBlocked_ says that a try left reports waiting; staying longer would just use up
            // the time to sendUntil.
            if (drainBlocked_ || outbox_->Waiting(playerId_) == 0) break;
        }
        // Nothing signals this thread when a report is gone, so it looks again after 2 ms, with
        // the lock free for the worker.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    {
        std::lock_guard lock(mutex_);
        draining_ = false;
    }
    if (std::size_t left = WaitingReports(); left > 0)
        Log::Info("Games server: " + std::to_string(left) + (left == 1 ? " report waits" : " reports wait") +
                  " in the outbox for the next run");
    return outbox_->Flush(writeUntil);
}

std::unique_ptr<HttpGames> OpenHttpGames(const GamesServerUrl& url, const fs::path& dataDir, bool acceptSignIn) {
    HttpGames::Options options;
    options.url = url;
    options.dataDir = dataDir;
    options.acceptSignIn = acceptSignIn;
    return std::make_unique<HttpGames>(std::move(options));
}

// [SECTION] The worker: sign-in, the outbox, the calls ------------------------------------------

void HttpGames::Loop() {
    // The lock is held while shared state is looked at and let go around jobs and sends, which
    // wait for the server and take it themselves in Answer and Note.
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Requests go first: the queue is emptied before a report is tried, and a pass handles one
        // report, so a long outbox delays a new request by one report at most.
        if (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        const bool drain = draining_ && !drainBlocked_;
        lock.unlock();
        // A flush tries the outbox at once, whatever pause a failure set before it.
        if (drain) nextSend_ = std::min(nextSend_, Clock::now());
        const bool sent = SendNextReport();
        const bool waiting = ReportWaiting();
        lock.lock();
        if (drain && !sent && waiting) drainBlocked_ = true;  // the flush stops waiting for the server
        // Looked at again under the lock: a job or stop_ may have come during the send, and its
        // wake is already past.
        if (sent || stop_ || !jobs_.empty()) continue;
        // Asleep until a request, a report, a flush or the end of a pause.
        const auto now = Clock::now();
        // With a report waiting it sleeps to the end of the pause, otherwise for a second at most.
        // A wake without cause just runs the checks again.
        wake_.wait_until(lock, waiting ? std::max(nextSend_, now) : now + std::chrono::seconds(1));
    }
}

// Leaves the pause out of account. It has to be false without a session or after a refusal, or
// Loop, finding nextSend_ in the past, would spin without sleeping.
bool HttpGames::ReportWaiting() const {
    return session_ && !refused_ && account_ && outbox_->Next(account_->playerId);
}

GamesAnswer HttpGames::PlayerCall(const std::string& method, const std::string& path, const Json& body,
                                  const std::vector<std::pair<std::string, std::string>>& headers) {
    // Makes up a 401 without a request, so callers handle it like the server's own: StatusOf gives
    // AuthenticationError, and SendNextReport leaves the report in the outbox.
    if (!session_ || refused_) {
        GamesAnswer none;
        none.status = 401;
        none.failure = "not signed in";
        return none;
    }
    GamesAnswer answer = session_->Call(method, path, body, headers);
    // From here to the next SignInNow no player call goes out, which also keeps the note to one
    // per refusal.
    if (answer.status == 401) {
        // A fresh session was refused too: the secret is no longer good.
        refused_ = true;
        Note(kError, "Games server: the account of " + options_.dataDir.string() + " was refused; nothing more is sent");
    }
    return answer;
}

// Runs on the worker in three steps: find the data folder's account, create a player if there is
// none, open a session. The callback is called once on each way out. It gets true for a known
// player even when the server is out of reach, because reports can be kept under that id.
void HttpGames::SignInNow(std::function<void(bool, std::string)> answer) {
    if (!account_) {
        GamesAccountRead read = ReadGamesAccount(options_.dataDir);
        if (!read.problem.empty())
            Note(kError, "Games server: " + read.problem +
                             (read.keptAs.empty() ? std::string() : "; kept as " + read.keptAs.filename().string()));
        if (read.account) account_ = std::move(read.account);
        // With keptAs set the unusable file has been put aside, and a new player can be created
        // below.
        if (!read.account && !read.problem.empty() && read.keptAs.empty()) {
            // A file that is there but cannot be used or moved: a new player would lose it.
            answer(false, {});
            return;
        }
    }
    if (!account_) {
        std::random_device entropy;
        const std::string name = GeneratedPlayerName(entropy() % 10000);
        const GamesAnswer created = api_->Send("POST", "/v1/players", Json{{"name", name}});
        const std::string id = Text(created.body, "playerId"), secret = Text(created.body, "secret");
        if (created.status != 201 || id.empty() || secret.empty()) {
            Note(kWarning, "Games server: cannot create a player (" + created.Describe() + ")");
            answer(false, {});
            return;
        }
        GamesAccount account{id, secret};
        // Kept on disk before it is used: playing on with an unwritten secret would lose the
        // player, and the reports filed under that id, when the run ends.
        if (StoreWriter::Result written = WriteGamesAccount(options_.dataDir, account);
            written.outcome != StoreWriter::Outcome::Done) {
            Note(kError, "Games server: cannot keep the new player's account in " + options_.dataDir.string() + " (" +
                             written.reason + ")");
            answer(false, {});
            return;
        }
        account_ = std::move(account);
        Note(kInfo, "Games server: a new player, " + name);
    }
    // A new sign-in gives a refused account another try. The mark must go before LoadUnlocked,
    // whose PlayerCall would otherwise fail at once.
    refused_ = false;
    session_.emplace(*api_, *account_);
    const GamesAnswer opened = session_->Open();
    // Just the session goes; account_ and its file stay, so a later sign-in tries the same account
    // and does not create another player.
    if (opened.status == 401 || opened.status == 400) {
        Note(kError, "Games server: the account of " + options_.dataDir.string() + " was refused (" +
                         opened.Describe() + ")");
        session_.reset();
        answer(false, {});
        return;
    }
    if (!opened.Ok()) {
        // The player is known: the game plays on, and its reports wait for the server.
        Note(kWarning, "Games server: out of reach (" + opened.Describe() + "); reports wait in the outbox");
        session_->Drop();
    } else {
        // The result can be ignored: if the list has not been read, unlockedKnown_ stays false and
        // SendNextReport reads it before a progress report.
        LoadUnlocked();
    }
    // A pause from before the sign-in is forgotten, so reports left by an earlier run are tried
    // once the job queue is empty.
    pause_ = std::chrono::milliseconds(0);
    nextSend_ = Clock::now();
    answer(true, account_->playerId);
}

// Adds to unlockedIds_ and takes nothing out. The answer is handed back so that SendNextReport can
// treat a failed read like a failed send.
GamesAnswer HttpGames::LoadUnlocked() {
    GamesAnswer answer = PlayerCall("GET", "/v1/achievements");
    if (!answer.Ok()) return answer;
    for (const AchievementState& state : GamesWire::ReadAchievements(answer.body))
        if (state.unlocked) unlockedIds_.insert(state.id);
    unlockedKnown_ = true;
    return answer;
}

// Handles one report at most. True means it has left the outbox, accepted or dropped, and Loop
// goes on without sleeping; false means there was none, a pause is running, or the report stays
// for another try.
bool HttpGames::SendNextReport() {
    if (!session_ || refused_ || !account_ || Clock::now() < nextSend_) return false;
    std::shared_ptr<const OutboxReport> report = outbox_->Next(account_->playerId);
    if (!report) return false;
    // Only an unlock the server had not seen before is news; what it had is read first.
    const bool readFirst = report->kind == OutboxReport::Kind::Progress && !unlockedKnown_;
    // Without this read, an achievement unlocked in an earlier run would look new to the insert
    // below and be announced again.
    GamesAnswer answer = readFirst ? LoadUnlocked() : GamesAnswer{};
    if (!readFirst || answer.Ok()) {
        Json score{{"score", report->score}};
        if (!report->replay.empty())
            score["replay"] = GamesWire::EncodeBase64({report->replay.begin(), report->replay.end()});
        answer =
            report->kind == OutboxReport::Kind::Score
                ? PlayerCall("POST", "/v1/leaderboards/" + GamesWire::PathPart(report->id) + "/scores", score)
                : PlayerCall("POST", "/v1/achievements/" + GamesWire::PathPart(report->id) + "/progress",
                             Json{{"percent", report->percent}});
    }
    const std::string what = (report->kind == OutboxReport::Kind::Score ? "a score for " : "progress of ") + report->id;
    if (answer.Ok()) {
        // Removed after the server has accepted it and not before: a run cut short in between may
        // send a report twice but does not lose it.
        outbox_->Remove(report);
        pause_ = std::chrono::milliseconds(0);
        if (outOfReachSaid_) Note(kInfo, "Games server: answering again; the outbox is being sent");
        outOfReachSaid_ = false;
        const bool unlocks = answer.body.is_object() && answer.body.contains("unlocked") &&
                             answer.body["unlocked"].is_boolean() && answer.body["unlocked"].get<bool>();
        // The insert succeeds the first time an id goes in, so an unlock already known is not
        // announced again.
        if (report->kind == OutboxReport::Kind::Progress && unlocks &&
            unlockedIds_.insert(report->id).second)
            Answer([this, id = report->id] {
                if (!unlocked_) return;
                std::function<void(const std::string&)> listener = unlocked_;  // it may set another
                listener(id);
            }, false);
        return true;
    }
    if (answer.status == 401) return false;  // refused: PlayerCall has said so
    if (answer.Passing()) {
        // Out of reach, too busy, or over the request rate: the report waits, and is tried again.
        if (answer.status == 429) {
            nextSend_ = Clock::now() + std::chrono::seconds(answer.retryAfterS);
        } else {
            // Zero marks the first failure in a row, which waits 500 ms; the next waits 1 s, then
            // 2 s, with the doubled values capped at longestPause. An accepted report sets it back
            // to zero.
            pause_ = pause_.count() == 0 ? std::chrono::duration_cast<std::chrono::milliseconds>(kFirstPause)
                                         : std::min(pause_ * 2, options_.longestPause);
            nextSend_ = Clock::now() + pause_;
            session_->Drop();
        }
        if (!outOfReachSaid_)
            Note(kWarning, "Games server: " + what + " waits (" + answer.Describe() + "); " +
                               std::to_string(outbox_->Waiting(account_->playerId)) + " in the outbox");
        // Many failed tries in a row write one warning, until an accepted report clears the mark.
        outOfReachSaid_ = true;
        return false;
    }
    // Refused for good (an unknown board, a score out of range): sending it again cannot help.
    Note(kError, "Games server: " + what + " was refused (" + answer.Describe() + "); dropped");
    // Left in, it would be picked and refused again on later passes. Returning true sends Loop on
    // to the next report at once.
    outbox_->Remove(report);
    return true;
}

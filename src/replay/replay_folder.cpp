#include "replay/replay_folder.h"

#include <cstdio>
#include <string_view>
#include <system_error>

#include "platform/base/log.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".skyreplay";

/// Whether a name is that of the temporary file a write makes and renames (".NAME.skyreplay.XXXXXX"):
/// one is left only where the game was killed while writing.
bool LeftByAKilledWrite(std::string_view name) {
    const std::string_view extension(kExtension);
    constexpr std::size_t kUnique = 7;  // ".XXXXXX"
    if (name.size() <= 1 + extension.size() + kUnique || name.front() != '.') return false;
    return name.substr(name.size() - kUnique - extension.size(), extension.size()) == extension;
}

/// A replay file of the folder that did not read: kept aside, and a line for the log.
std::string KeptAside(const fs::path& file, const ReplayRead& read) {
    std::string error;
    const fs::path kept = KeepAside(file, error);
    if (kept.empty())
        return "replay " + file.string() + " does not read (" + read.message +
               ") and cannot be moved aside: " + error;
    return "replay " + file.string() + " does not read (" + read.message + "); kept as " +
           kept.filename().string();
}

}  // namespace

ReplayFolder::ReplayFolder(fs::path folder) : folder_(std::move(folder)) {
    writer_.Post("the kept replays", [this] {
        ReadFolder();
        return StoreWriter::Result{};
    });
}

ReplayFolder::~ReplayFolder() = default;

std::string ReplayFolder::LevelFile(int level, Replay::Difficulty difficulty, bool best) {
    char name[64];
    std::snprintf(name, sizeof name, "level-%02d-%s-%s%s", level, DifficultyName(difficulty),
                  best ? "best" : "last", kExtension);
    return name;
}

std::string ReplayFolder::MarathonFile(int stage, Replay::Difficulty difficulty) {
    char name[64];
    std::snprintf(name, sizeof name, "marathon-%d-%s-best%s", stage, DifficultyName(difficulty), kExtension);
    return name;
}

void ReplayFolder::ReadFolder() {
    std::vector<std::shared_ptr<const Replay>> bests;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path();
        const std::string name = file.filename().string();
        if (LeftByAKilledWrite(name)) {
            fs::remove(file, ec);
            ec.clear();
            continue;
        }
        if (file.extension() != kExtension || !it->is_regular_file(ec)) continue;
        ReplayRead read = ReadReplayFile(file);
        if (!read.replay) {
            writer_.Note(KeptAside(file, read));
            continue;
        }
        // Only a level's best is asked for during play (for its ghost); the name must be the one
        // this folder gives that flight.
        auto replay = std::make_shared<const Replay>(std::move(*read.replay));
        if (replay->mode == Replay::Mode::Levels &&
            file.filename() == LevelFile(replay->level, replay->difficulty, true))
            bests.push_back(std::move(replay));
    }
    std::lock_guard<std::mutex> guard(readMutex_);
    read_ = std::move(bests);
    readDone_ = true;
}

void ReplayFolder::Pump() {
    for (const std::string& line : writer_.TakeNotes()) Log::Error(line);
    if (loaded_) return;
    std::vector<std::shared_ptr<const Replay>> read;
    {
        std::lock_guard<std::mutex> guard(readMutex_);
        if (!readDone_) return;
        read.swap(read_);
    }
    loaded_ = true;
    for (auto& replay : read) {
        auto& best = best_[{replay->level, replay->difficulty}];
        if (BetterFlight(*replay, best.get())) best = std::move(replay);
    }
}

std::shared_ptr<const Replay> ReplayFolder::BestOf(int level, Replay::Difficulty difficulty) const {
    auto it = best_.find({level, difficulty});
    return it == best_.end() ? nullptr : it->second;
}

void ReplayFolder::Write(const std::string& name, Waiting waiting) {
    const fs::path file = folder_ / name;
    {
        std::lock_guard<std::mutex> guard(waitingMutex_);
        auto it = waiting_.find(file);
        if (it != waiting_.end()) {
            if (!waiting.best || BetterFlight(*waiting.flight, it->second.flight.get()))
                it->second = std::move(waiting);
            return;  // its job is queued already
        }
        waiting_.emplace(file, std::move(waiting));
    }
    writer_.Post("replay " + name, [this, file] { return WriteWaiting(file); });
}

StoreWriter::Result ReplayFolder::WriteWaiting(const fs::path& file) {
    Waiting waiting;
    {
        std::lock_guard<std::mutex> guard(waitingMutex_);
        auto it = waiting_.find(file);
        if (it == waiting_.end()) return {};
        waiting = it->second;
    }
    std::error_code ec;
    bool write = true;
    if (waiting.best && fs::exists(file, ec)) {
        // The file's own flight is the one to beat: the folder may not have been read yet.
        ReplayRead kept = ReadReplayFile(file);
        if (!kept.replay)
            writer_.Note(KeptAside(file, kept));
        else
            write = BetterFlight(*waiting.flight, &*kept.replay);
    }
    StoreWriter::Result result = write ? WriteFileAtomically(file, waiting.bytes) : StoreWriter::Result{};
    if (result.outcome == StoreWriter::Outcome::Done) {
        std::lock_guard<std::mutex> guard(waitingMutex_);
        // A flight that came meanwhile waits for a job of its own.
        auto it = waiting_.find(file);
        if (it != waiting_.end() && it->second.flight == waiting.flight) {
            waiting_.erase(it);
        } else if (it != waiting_.end()) {
            writer_.Post("replay " + file.filename().string(), [this, file] { return WriteWaiting(file); });
        }
    }
    return result;
}

void ReplayFolder::Keep(std::shared_ptr<const Replay> flight) {
    if (!flight) return;
    justFlown_ = flight;
    const bool level = flight->mode == Replay::Mode::Levels;
    if (level && !flight->ending.won) return;  // only won flights of a level are kept
    const std::string bytes = WriteReplay(*flight);
    if (level) {
        auto& best = best_[{flight->level, flight->difficulty}];
        if (BetterFlight(*flight, best.get())) best = flight;
        Write(LevelFile(flight->level, flight->difficulty, true), {flight, bytes, true});
        Write(LevelFile(flight->level, flight->difficulty, false), {flight, bytes, false});
    } else {
        Write(MarathonFile(flight->stage, flight->difficulty), {flight, bytes, true});
    }
}

std::string ReplayFolder::Flush(std::chrono::steady_clock::time_point deadline) {
    StoreWriter::Unwritten left = writer_.Flush(deadline);
    for (const std::string& line : writer_.TakeNotes()) Log::Error(line);
    if (left.Empty()) return {};
    return "not written: " + left.Names() + (left.reason.empty() ? "" : " (" + left.reason + ")");
}

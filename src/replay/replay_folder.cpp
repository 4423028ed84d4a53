#include "replay/replay_folder.h"

#include <cstdio>
#include <system_error>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".skyreplay";

/// A replay file of the folder that did not read: kept aside, and a line for the log.
std::string KeptAside(const fs::path& file, const ReplayRead& read) {
    std::string error;
    const fs::path kept = KeepAside(file, error);
    if (kept.empty()) return "replay " + file.string() + " does not read (" + read.message + ") and cannot be moved aside: " + error;
    return "replay " + file.string() + " does not read (" + read.message + "); kept as " + kept.filename().string();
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
    std::snprintf(name, sizeof name, "level-%02d-%s-%s%s", level, DifficultyName(difficulty), best ? "best" : "last",
                  kExtension);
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

StoreWriter::Result ReplayFolder::WriteIfBetter(const fs::path& file, const std::shared_ptr<const Replay>& flight,
                                                const std::string& bytes) {
    std::error_code ec;
    if (fs::exists(file, ec)) {
        ReplayRead kept = ReadReplayFile(file);
        if (!kept.replay)
            writer_.Note(KeptAside(file, kept));
        else if (!BetterFlight(*flight, &*kept.replay))
            return {};
    }
    return WriteFileAtomically(file, bytes);
}

void ReplayFolder::Keep(std::shared_ptr<const Replay> flight) {
    if (!flight) return;
    justFlown_ = flight;
    const bool level = flight->mode == Replay::Mode::Levels;
    if (level && !flight->ending.won) return;  // only won flights of a level are kept
    const std::string bytes = WriteReplay(*flight);
    const std::string bestName =
        level ? LevelFile(flight->level, flight->difficulty, true) : MarathonFile(flight->stage, flight->difficulty);
    if (level) {
        auto& best = best_[{flight->level, flight->difficulty}];
        if (BetterFlight(*flight, best.get())) best = flight;
    }
    // The file's own flight is compared there: the folder may not have been read yet.
    writer_.Post("replay " + bestName, [this, file = folder_ / bestName, flight, bytes] {
        return WriteIfBetter(file, flight, bytes);
    });
    if (level) {
        const std::string lastName = LevelFile(flight->level, flight->difficulty, false);
        writer_.Post("replay " + lastName,
                     [file = folder_ / lastName, bytes] { return WriteFileAtomically(file, bytes); });
    }
}

std::string ReplayFolder::Flush(std::chrono::steady_clock::time_point deadline) {
    StoreWriter::Unwritten left = writer_.Flush(deadline);
    for (const std::string& line : writer_.TakeNotes()) Log::Error(line);
    if (left.Empty()) return {};
    return "not written: " + left.Names() + (left.reason.empty() ? "" : " (" + left.reason + ")");
}

/*
 * Stores finished flights as files and lists them again, with the disk work done by jobs on a
 * background writer. The constructor queues a read of the folder, and Pump later merges the result
 * into maps that belong to the game thread. Keep updates those maps at once and queues the writes,
 * so a new flight can be asked for before it is on disk. Results cross between the threads in
 * separate members, each group under its own mutex. Load callbacks are run by Pump, so Pump must
 * be called regularly.
 */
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
    // The length test leaves at least one character for the name and keeps the subtraction below
    // from wrapping. For ".a.skyreplay.Ab12Cd", 19 characters long, the substring starts at 19 - 7
    // - 10 = 2 and is ".skyreplay". The six unique characters themselves are not checked.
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

/// The list entry of a flight kept under a name.
KeptReplay Listed(const std::string& name, const Replay& flight, bool best, std::int64_t when) {
    KeptReplay kept;
    kept.name = name;
    kept.mode = flight.mode;
    kept.level = flight.mode == Replay::Mode::Levels ? flight.level : flight.stage;
    kept.difficulty = flight.difficulty;
    kept.best = best;
    kept.ending = flight.ending;
    kept.attempt = flight.attempts;
    kept.when = when;
    return kept;
}

/// Only what BetterFlight compares, of a listed flight.
Replay Skeleton(const KeptReplay& kept) {
    // BetterFlight reads nothing else of the flight already kept. A field it starts to compare
    // must be carried here and in Listed too, or List would compare against a default value.
    Replay r;
    r.mode = kept.mode;
    r.attempts = kept.attempt;
    r.ending = kept.ending;
    return r;
}

// Seconds since 1970, the same unit as WrittenAt, so entries flown in this run and entries read
// from files can be compared by time.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The file clock may count from another epoch, so the time is converted to the system clock first.
// A file whose time cannot be read gives 0 and is still listed.
std::int64_t WrittenAt(const fs::path& file) {
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    if (ec) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::file_clock::to_sys(written).time_since_epoch())
        .count();
}

}  // namespace

ReplayFolder::ReplayFolder(fs::path folder) : folder_(std::move(folder)) {
    // The job uses this object's members from another thread. That works because writer_ is
    // declared last: the other members exist before it is built and outlive it on destruction.
    writer_.Post("the kept replays", [this] {
        ReadFolder();
        return StoreWriter::Result{};
    });
}

ReplayFolder::~ReplayFolder() = default;

std::string ReplayFolder::LevelFile(int level, Replay::Difficulty difficulty, bool best) {
    char name[64];
    // ReadFolder rebuilds this name to recognise a file, so changing the format would leave the
    // files already on disk unlisted. Level 7 is padded to "07"; level 123 stays "123".
    std::snprintf(name, sizeof name, "level-%02d-%s-%s%s", level, DifficultyName(difficulty),
                  best ? "best" : "last", kExtension);
    return name;
}

std::string ReplayFolder::MarathonFile(int stage, Replay::Difficulty difficulty) {
    char name[64];
    std::snprintf(name, sizeof name, "marathon-%d-%s-best%s", stage, DifficultyName(difficulty), kExtension);
    return name;
}

// Collects everything in locals and takes the lock only to hand it over, so Pump never waits
// behind a file read. A folder that cannot be opened skips the loop and still counts as read, with
// nothing in it.
void ReplayFolder::ReadFolder() {
    std::vector<std::shared_ptr<const Replay>> bests;
    std::vector<KeptReplay> listed;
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
        // this folder gives that flight. Every file named as the folder names its flight is listed.
        auto replay = std::make_shared<const Replay>(std::move(*read.replay));
        const bool level = replay->mode == Replay::Mode::Levels;
        // A file named for level 3 that holds a flight of level 5 matches neither name, so it is
        // neither listed nor offered as a best.
        const bool best = level ? name == LevelFile(replay->level, replay->difficulty, true)
                                : name == MarathonFile(replay->stage, replay->difficulty);
        const bool last = level && name == LevelFile(replay->level, replay->difficulty, false);
        // Listed reads the flight, so it has to come before the move into bests.
        if (best || last) listed.push_back(Listed(name, *replay, best, WrittenAt(file)));
        if (level && best) bests.push_back(std::move(replay));
    }
    std::lock_guard<std::mutex> guard(readMutex_);
    read_ = std::move(bests);
    readKept_ = std::move(listed);
    // Set under the same lock as the two lists, so a Pump that sees it true finds both complete.
    readDone_ = true;
}

void ReplayFolder::Pump() {
    for (const std::string& line : writer_.TakeNotes()) Log::Error(line);
    std::vector<std::pair<Done, std::shared_ptr<const Replay>>> answers;
    // The answers move to a local list and run with no lock held. A callback may therefore call
    // Load again; an answer that adds goes into the emptied answers_ and waits for the next Pump.
    answers.swap(answers_);
    {
        std::lock_guard<std::mutex> guard(loadMutex_);
        for (auto& answer : readForLoad_) answers.push_back(std::move(answer));
        readForLoad_.clear();
    }
    for (auto& [done, flight] : answers) done(std::move(flight));
    if (loaded_) return;
    std::vector<std::shared_ptr<const Replay>> read;
    std::vector<KeptReplay> listed;
    {
        std::lock_guard<std::mutex> guard(readMutex_);
        if (!readDone_) return;
        read.swap(read_);
        listed.swap(readKept_);
    }
    loaded_ = true;
    for (auto& replay : read) {
        auto& best = best_[{replay->level, replay->difficulty}];
        // A flight kept before the folder was read may already be in this slot, and the file's
        // flight replaces it only when better.
        if (BetterFlight(*replay, best.get())) best = std::move(replay);
    }
    // What was kept in this run before the folder was read stands over the files' older copies.
    for (KeptReplay& entry : listed) kept_.try_emplace(entry.name, std::move(entry));
}

std::vector<KeptReplay> ReplayFolder::Kept() const {
    std::vector<KeptReplay> kept;
    kept.reserve(kept_.size());
    // Entries come out in file name order. Until Pump has taken in the folder, only flights of
    // this run are here.
    for (const auto& [name, entry] : kept_) kept.push_back(entry);
    return kept;
}

void ReplayFolder::Load(const std::string& name, Done done) {
    if (!done) return;
    if (auto it = flown_.find(name); it != flown_.end()) {
        answers_.emplace_back(std::move(done), it->second);
        return;
    }
    // A name that Pump has not yet taken in from the folder counts as unknown too and is answered
    // with null.
    if (!kept_.count(name)) {
        answers_.emplace_back(std::move(done), nullptr);
        return;
    }
    // Posted after any write of the file still queued, so it reads what was written last.
    const fs::path file = folder_ / name;
    // The job only reads the file and leaves the callback with its flight in readForLoad_; the
    // callback itself is run by Pump on the game thread. A file that does not read gives null.
    writer_.Post("reading replay " + name, [this, file, done = std::move(done)]() mutable {
        ReplayRead read = ReadReplayFile(file);
        std::shared_ptr<const Replay> flight;
        if (read.replay) flight = std::make_shared<const Replay>(std::move(*read.replay));
        std::lock_guard<std::mutex> guard(loadMutex_);
        readForLoad_.emplace_back(std::move(done), std::move(flight));
        return StoreWriter::Result{};
    });
}

void ReplayFolder::List(const std::string& name, const std::shared_ptr<const Replay>& flight, bool best) {
    auto it = kept_.find(name);
    if (best && it != kept_.end()) {
        const Replay listed = Skeleton(it->second);
        // A best entry changes only for a better flight: with 3 attempts listed, a win in 4 leaves
        // it alone. A last entry is overwritten each time.
        if (!BetterFlight(*flight, &listed)) return;
    }
    kept_.insert_or_assign(name, Listed(name, *flight, best, Now()));
    // Changed together with the entry, so Load returns from memory the flight that the list
    // describes, even while its file is still to be written.
    flown_.insert_or_assign(name, flight);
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
            // An equal flight does not displace a waiting best. A last flight replaces the waiting
            // one whatever its result was.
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
        // Copied, not moved: the entry has to stay in the map during the disk work, so that Write
        // sees a job under way and the check after the write can tell whether the flight was
        // replaced.
        waiting = it->second;
    }
    std::error_code ec;
    bool write = true;
    // The disk is read without the lock, so the game thread can go on calling Write meanwhile. A
    // damaged file is noted and leaves write true, so the new flight is written under its name.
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
        // The pointer tells whether the entry is still the flight just dealt with. If Write has
        // replaced it, erasing would lose the newer flight, so another job is posted instead.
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
    // Set before the test for a win, so a crashed flight can still be watched although it goes
    // into no file.
    justFlown_ = flight;
    const bool level = flight->mode == Replay::Mode::Levels;
    if (level && !flight->ending.won) return;  // only won flights of a level are kept
    const std::string bytes = WriteReplay(*flight);
    if (level) {
        auto& best = best_[{flight->level, flight->difficulty}];
        if (BetterFlight(*flight, best.get())) best = flight;
        const std::string bestFile = LevelFile(flight->level, flight->difficulty, true);
        const std::string lastFile = LevelFile(flight->level, flight->difficulty, false);
        List(bestFile, flight, true);
        List(lastFile, flight, false);
        // One win goes to both files. A win in 3 attempts against a stored best of 2 leaves the
        // best file alone and replaces the last one.
        Write(bestFile, {flight, bytes, true});
        Write(lastFile, {flight, bytes, false});
    } else {
        const std::string file = MarathonFile(flight->stage, flight->difficulty);
        List(file, flight, true);
        Write(file, {flight, bytes, true});
    }
}

std::string ReplayFolder::Flush(std::chrono::steady_clock::time_point deadline) {
    StoreWriter::Unwritten left = writer_.Flush(deadline);
    // Taken after the wait, so notes made by the jobs that just ran are logged as well.
    for (const std::string& line : writer_.TakeNotes()) Log::Error(line);
    if (left.Empty()) return {};
    return "not written: " + left.Names() + (left.reason.empty() ? "" : " (" + left.reason + ")");
}

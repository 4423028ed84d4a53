/*
 * Runs queued disk jobs on one thread, and holds the file operations such jobs need: naming and
 * moving damaged files, and replacing a file whole. Post appends to the queue, Loop runs the front
 * job and removes it when it is done or given up, and Flush waits on drained_ for the queue to
 * empty. mutex_ guards the state that these share, and is released while a job or the idle work
 * runs. A job may be run many times, so it must bear being repeated from the start.
 */
#include "platform/store/store_writer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A lock held by another program is usually let go within milliseconds; a full disk or an I/O
// error takes a person to mend, so it is tried far less often.
constexpr auto kFirstBusyPause = std::chrono::milliseconds(2);
constexpr auto kLongestBusyPause = std::chrono::milliseconds(50);
constexpr auto kFirstFailedPause = std::chrono::milliseconds(100);
constexpr auto kLongestFailedPause = std::chrono::milliseconds(2000);

}  // namespace

std::string StoreWriter::Unwritten::Names(std::size_t most) const {
    std::string text;
    const std::size_t shown = std::min(most, names.size());
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ", ";
        text += names[i];
    }
    if (names.size() > shown) text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

StoreWriter::StoreWriter(IdleWork idle, std::chrono::milliseconds idleEvery)
    : idle_(std::move(idle)), idleEvery_(idleEvery), thread_([this] { Loop(); }) {}

// stop_ changes under the lock, so that Loop cannot miss it between testing and sleeping. The join
// waits for the job in hand, so a job must not destroy its own writer.
StoreWriter::~StoreWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void StoreWriter::Post(std::string name, Job job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(name), std::move(job)});
    }
    // This cuts short a wait for work but not a backoff: Pause does not look at the queue, so a
    // new job cannot hurry the one before it.
    wake_.notify_one();
}

StoreWriter::Unwritten StoreWriter::Flush(Clock::time_point deadline, const SlowFlush& slow,
                                          std::chrono::milliseconds slowAfter) {
    std::unique_lock lock(mutex_);
    ++flushing_;
    wake_.notify_all();  // a job waiting out a backoff is tried again at once
    auto drained = [this] { return queue_.empty() || stop_; };
    if (slow && !drained_.wait_until(lock, std::min(deadline, Clock::now() + slowAfter), drained) &&
        Clock::now() < deadline) {
        // Copied while the lock is held, since Loop may change both while slow runs without it.
        const std::string reason = lastReason_;
        const std::size_t left = queue_.size();
        lock.unlock();
        slow(reason, left);
        lock.lock();
    }
    drained_.wait_until(lock, deadline, drained);
    --flushing_;
    Unwritten unwritten;
    unwritten.names = std::move(givenUp_);
    unwritten.reason = std::move(givenUpReason_);
    givenUp_.clear();
    givenUpReason_.clear();
    for (const Entry& entry : queue_) unwritten.names.push_back(entry.name);
    // A job given up explains the loss better than one still waiting, so the front job's reason
    // serves only when there is none.
    if (unwritten.reason.empty() && !queue_.empty()) unwritten.reason = lastReason_;
    return unwritten;
}

bool StoreWriter::Idle() const {
    std::lock_guard lock(mutex_);
    return queue_.empty();
}

void StoreWriter::Note(std::string line) {
    std::lock_guard lock(mutex_);
    notes_.push_back(std::move(line));
}

std::vector<std::string> StoreWriter::TakeNotes() {
    std::lock_guard lock(mutex_);
    return std::exchange(notes_, {});
}

// Compares with the count at the start, so that a flush already waiting does not end the pause at
// once and turn the backoff into a busy loop.
void StoreWriter::Pause(std::unique_lock<std::mutex>& lock, Clock::time_point until, bool wakeOnFlush) {
    const int flushesBefore = flushing_;
    wake_.wait_until(lock, until, [&] { return stop_ || (wakeOnFlush && flushing_ > flushesBefore); });
}

void StoreWriter::Loop() {
    std::unique_lock lock(mutex_);
    auto busyPause = kFirstBusyPause;
    auto failedPause = kFirstFailedPause;
    auto lastIdle = Clock::now();
    // The lock is let go because idle work may call Note, which takes the same mutex.
    auto runIdle = [&] {
        lock.unlock();
        idle_(*this);
        lock.lock();
        lastIdle = Clock::now();
    };
    while (!stop_) {
        if (queue_.empty()) {
            if (!idle_) {
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            } else if (!wake_.wait_for(lock, idleEvery_, [this] { return stop_ || !queue_.empty(); })) {
                runIdle();
            }
            continue;
        }

        // The job runs without the lock, so that posting never waits for the disk; it stays at
        // the front of the queue until it is done, so that a flush counts it as unwritten.
        Job& job = queue_.front().job;
        // The reference outlives the unlock: Post's push_back does not move a deque's elements,
        // and only this thread removes them.
        lock.unlock();
        Result result = job();
        lock.lock();

        if (result.outcome == Outcome::Done) {
            queue_.pop_front();
            busyPause = kFirstBusyPause;
            failedPause = kFirstFailedPause;
            lastReason_.clear();
            if (queue_.empty()) drained_.notify_all();
            continue;
        }
        lastReason_ = result.reason;
        // Only a failed job is given up, and only during a flush. A busy one stays at the front,
        // since its lock may be released before the deadline.
        if (result.outcome == Outcome::Failed && flushing_ > 0) {
            if (givenUp_.empty()) givenUpReason_ = result.reason;
            givenUp_.push_back(std::move(queue_.front().name));
            queue_.pop_front();
            if (queue_.empty()) drained_.notify_all();
            continue;
        }
        if (result.outcome == Outcome::Busy) {
            // A lock held for long must not stop the store from noticing what others wrote.
            if (idle_ && Clock::now() - lastIdle >= idleEvery_) runIdle();
            Pause(lock, Clock::now() + busyPause, /*wakeOnFlush=*/false);
            // Successive pauses are 2, 4, 8, 16, 32 and then 50 ms, until some job is done.
            busyPause = std::min(busyPause * 2, kLongestBusyPause);
        } else {
            Pause(lock, Clock::now() + failedPause, /*wakeOnFlush=*/true);
            failedPause = std::min(failedPause * 2, kLongestFailedPause);
        }
    }
    drained_.notify_all();
}

// With file.corrupt and file.corrupt.2 taken, n = 2 and n = 3 move the name on to file.corrupt.3.
// symlink_status does not follow links, so a dangling link counts as taken too.
fs::path FreeCorruptName(const fs::path& file) {
    std::error_code ec;
    auto named = [&file](const std::string& suffix) { return fs::path(file.string() + suffix); };
    fs::path target = named(".corrupt");
    // A name that cannot even be looked up ends the search: the move to it fails and says why.
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)) && !ec; ++n)
        target = named(".corrupt." + std::to_string(n));
    return target;
}

fs::path KeepAside(const fs::path& file, std::string& error) {
    const fs::path target = FreeCorruptName(file);
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    return target;
}

StoreWriter::Result WriteFileAtomically(const fs::path& file, const std::string& bytes) {
    auto failed = [&](const std::string& what, int error) {
        return StoreWriter::Result{StoreWriter::Outcome::Failed,
                                   what + " " + file.string() + ": " + std::strerror(error)};
    };
    std::error_code ec;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    fs::create_directories(folder, ec);
    if (ec) return {StoreWriter::Outcome::Failed, "cannot create the folder of " + file.string() + ": " + ec.message()};

    // In the same folder, because a rename cannot cross file systems. mkostemp overwrites the X's
    // in place, so temporary then holds the real name.
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failed("cannot write next to", errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close and unlink may change errno.
            const int error = errno;
            close(fd);
            unlink(temporary.c_str());
            return failed("cannot write", error);
        }
        // A write may take fewer bytes than asked: if 600 of 1000 go out, the next round starts at
        // 600 with 400 left.
        written += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return failed("cannot write", error);
    }
    // Comes after the fsync, so that the final name cannot reach the disk ahead of the contents.
    if (rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return failed("cannot replace", error);
    }
    // The rename itself reaches the disk with the folder.
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        // The result is not looked at: the new file is already in place.
        fsync(dir);
        close(dir);
    }
    return {};
}

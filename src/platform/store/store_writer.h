// Work for the disk done in order on a thread of its own, so that no frame waits for a disk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Runs jobs one at a time, in the order they were posted, on a thread of its own.
///
/// A job answers Done, Busy or Failed. A busy job (another program holds the file) is tried again
/// after a short backoff for as long as it takes: while the writer runs, nothing is dropped and
/// nothing overtakes it. A failed job (a full disk, an I/O error) is tried again after a longer
/// backoff. Flush waits for the queue to drain until a deadline; during a flush a job that fails
/// is given up, so that a broken disk cannot hold the game at exit, and Flush answers what was
/// not written. Whatever is still queued when the writer is destroyed is abandoned: owners flush
/// first.
///
/// The stores post one job per write (settings.cpp, local_games.cpp). A job may write any file;
/// WriteFileAtomically is the job for a whole file, a replay for instance:
///
///     writer.Post("replay of level 3", [file, bytes] { return WriteFileAtomically(file, bytes); });
class StoreWriter {
public:
    enum class Outcome { Done, Busy, Failed };

    /// What one try of a job came to; reason says why it is busy or failed.
    struct Result {
        Outcome outcome = Outcome::Done;
        std::string reason;
    };
    using Job = std::function<Result()>;

    /// What a flush left unwritten: the names of the jobs, and why the first of them was left.
    struct Unwritten {
        std::vector<std::string> names;
        std::string reason;
        bool Empty() const { return names.empty(); }
        /// "a, b and 3 more" for a message line.
        std::string Names(std::size_t most = 8) const;
    };

    using Clock = std::chrono::steady_clock;

    /// Work done on the writer's thread while it has nothing else to do.
    using IdleWork = std::function<void(StoreWriter&)>;

    /// Starts the thread. When idle is given it runs on that thread whenever the queue has stayed
    /// empty for idleEvery, and as often between the tries of a busy job (a store uses it to
    /// notice what other processes wrote).
    explicit StoreWriter(IdleWork idle = nullptr,
                         std::chrono::milliseconds idleEvery = std::chrono::milliseconds(20));
    /// Finishes the job in hand and stops; what is still queued is abandoned.
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    /// Queues a job and returns at once; name says what it writes, for a report of what was lost.
    void Post(std::string name, Job job);
    /// Called by a flush that is still waiting after a while, with why the front job waits and
    /// how many jobs are left.
    using SlowFlush = std::function<void(const std::string& reason, std::size_t left)>;

    /// Waits until every job posted so far is done or given up, or until the deadline; answers
    /// what was given up and what is still queued (those stay queued). When slow is given and the
    /// wait lasts past slowAfter, it is called once on the calling thread.
    Unwritten Flush(Clock::time_point deadline, const SlowFlush& slow = nullptr,
                    std::chrono::milliseconds slowAfter = std::chrono::milliseconds(500));
    /// Whether no job is queued or in hand.
    bool Idle() const;

    /// Keeps a line for the owner to log on its own thread; callable from a job.
    void Note(std::string line);
    /// The lines noted since the last call, oldest first.
    std::vector<std::string> TakeNotes();

private:
    struct Entry {
        std::string name;
        Job job;
    };

    void Loop();
    /// Sleeps until the time, a stop, or (when wakeOnFlush) the start of a flush; lock is held.
    void Pause(std::unique_lock<std::mutex>& lock, Clock::time_point until, bool wakeOnFlush);

    IdleWork idle_;
    std::chrono::milliseconds idleEvery_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;     // the thread: a job, a flush or the stop
    std::condition_variable drained_;  // a flush: the queue went empty or a job was given up
    std::deque<Entry> queue_;
    int flushing_ = 0;     // flushes waiting now
    bool stop_ = false;
    std::vector<std::string> givenUp_;
    std::string givenUpReason_;
    std::string lastReason_;  // why the front job could not be done yet
    std::vector<std::string> notes_;
    std::thread thread_;  // last: it starts once everything above is ready
};

/// The name the next damaged copy of file is kept under: file.corrupt, else file.corrupt.2, .3, ...
/// so that a kept copy is never overwritten.
std::filesystem::path FreeCorruptName(const std::filesystem::path& file);
/// Keeps a damaged file aside under FreeCorruptName; where it went, or empty with why in error.
std::filesystem::path KeepAside(const std::filesystem::path& file, std::string& error);

/// Writes bytes to file through a temporary file in the same folder, synced and renamed over the
/// old one, so that a crash leaves the old file or the new one and never half of either.
StoreWriter::Result WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes);

/*
 * Exercises StoreWriter from the posting side: tests queue named jobs, wait with Flush under a
 * deadline, and compare what ran with what Flush names as unwritten. The jobs run on the writer's
 * own thread, so they report back through the mutex-guarded Journal or through atomics. Jobs hold
 * references to a test's locals, so those are declared before the writer, which is then destroyed
 * first. The last test covers WriteFileAtomically, first called directly and then as a posted job.
 */
#include "platform/store/store_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Outcome = StoreWriter::Outcome;
using Clock = StoreWriter::Clock;

// Flush takes a point in time, so this is called right in its argument list; a deadline made
// earlier would lose the time spent posting.
Clock::time_point In(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

/// Waits, within a bound, until the condition holds; whether it did.
template <class Condition>
bool Eventually(Condition condition) {
    // 2000 rounds with sleeps of 5 ms give the condition at least ten seconds before the wait
    // ends.
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, since the condition may have come true during the final sleep.
    return condition();
}

/// The jobs' record of what ran, shared with the writer's thread.
struct Journal {
    // Guards done and thread while jobs write them on the writer's thread.
    std::mutex mutex;
    std::vector<int> done;
    // Overwritten by each recorded job, so it holds the thread of the latest one.
    std::thread::id thread;

    // The job keeps a pointer to this Journal, which must therefore outlive the writer it is
    // posted to. Its default Result counts as done: the job is not tried again and Flush does not
    // name it.
    StoreWriter::Job Record(int n) {
        return [this, n] {
            std::lock_guard lock(mutex);
            done.push_back(n);
            thread = std::this_thread::get_id();
            return StoreWriter::Result{};
        };
    }
    // Returns a copy made under the lock, so a test can look while jobs are still being recorded.
    std::vector<int> Done() {
        std::lock_guard lock(mutex);
        return done;
    }
};

TEST(StoreWriter, RunsJobsInOrderOnItsOwnThread) {
    Journal journal;
    StoreWriter writer;
    for (int n = 0; n < 500; ++n) writer.Post("job " + std::to_string(n), journal.Record(n));
    EXPECT_TRUE(writer.Flush(In(10000)).Empty());

    std::vector<int> expected(500);
    for (int n = 0; n < 500; ++n) expected[n] = n;
    EXPECT_EQ(journal.Done(), expected);
    // Just the last job's thread is kept, so this speaks for job 499.
    EXPECT_NE(journal.thread, std::this_thread::get_id());
    EXPECT_TRUE(writer.Idle());
}

TEST(StoreWriter, ABusyJobIsTriedAgainUntilItIsDoneAndNothingOvertakesIt) {
    Journal journal;
    std::atomic<int> tries{0};
    std::atomic<bool> lockHeld{true};
    StoreWriter writer;
    // The number is recorded by calling the Journal's job inside the try that succeeds, so the
    // busy tries leave no trace in the Journal.
    writer.Post("held", [&] {
        ++tries;
        if (lockHeld) return StoreWriter::Result{Outcome::Busy, "database is locked"};
        return journal.Record(1)();
    });
    writer.Post("after", journal.Record(2));

    // While the lock is held, a flush that runs out of time names both and why; both stay queued.
    StoreWriter::Unwritten early = writer.Flush(In(100));
    // The names come in queue order, and "after" is among them though it has not been tried: it
    // waits behind the busy job.
    EXPECT_EQ(early.names, (std::vector<std::string>{"held", "after"}));
    EXPECT_EQ(early.reason, "database is locked");
    EXPECT_EQ(early.Names(), "held, after");
    EXPECT_TRUE(journal.Done().empty());
    // Three or more tries by the end of a 100 ms wait show that the writer repeats the job by
    // itself, not once per flush.
    EXPECT_GT(tries.load(), 2);

    // Both jobs are still queued from before, so the next flush completes them without a new Post.
    lockHeld = false;
    EXPECT_TRUE(writer.Flush(In(10000)).Empty());
    EXPECT_EQ(journal.Done(), (std::vector<int>{1, 2}));
}

TEST(StoreWriter, AFailedJobIsTriedAgainLaterButGivenUpDuringAFlush) {
    // Outside a flush: a job that fails twice is tried again and done, with nothing dropped.
    {
        Journal journal;
        std::atomic<int> tries{0};
        StoreWriter writer;
        writer.Post("flaky", [&] {
            // Tries 1 and 2 fail and try 3 records, so the 1 appears once.
            if (++tries <= 2) return StoreWriter::Result{Outcome::Failed, "disk I/O error"};
            return journal.Record(1)();
        });
        writer.Post("next", journal.Record(2));
        // This polls instead of flushing, because a flush would give the failing job up and the 1
        // would be missing.
        EXPECT_TRUE(Eventually([&] { return journal.Done().size() == 2; }));
        EXPECT_EQ(journal.Done(), (std::vector<int>{1, 2}));
    }
    // During a flush: a job that keeps failing does not hold the flush up; the jobs after it run.
    {
        Journal journal;
        StoreWriter writer;
        writer.Post("first", journal.Record(1));
        writer.Post("broken", [] { return StoreWriter::Result{Outcome::Failed, "database or disk is full"}; });
        writer.Post("last", journal.Record(3));
        StoreWriter::Unwritten unwritten = writer.Flush(In(10000));
        EXPECT_EQ(unwritten.names, std::vector<std::string>{"broken"});
        EXPECT_EQ(unwritten.reason, "database or disk is full");
        EXPECT_EQ(journal.Done(), (std::vector<int>{1, 3}));
        EXPECT_TRUE(writer.Flush(In(100)).Empty()) << "a job given up is not reported twice";
    }
}

TEST(StoreWriter, NotesWaitForTheOwnerAndIdleWorkRunsWhenThereIsNothingElse) {
    // Atomic, as the test reads the count while the writer may be running the callback.
    std::atomic<int> idleRuns{0};
    std::atomic<bool> lockHeld{true};
    StoreWriter writer([&](StoreWriter&) { ++idleRuns; }, std::chrono::milliseconds(5));
    writer.Post("noting", [&] {
        writer.Note("first line");
        writer.Note("second line");
        return StoreWriter::Result{};
    });
    EXPECT_TRUE(writer.Flush(In(10000)).Empty());
    // Taking the notes also empties them, which the next call shows.
    EXPECT_EQ(writer.TakeNotes(), (std::vector<std::string>{"first line", "second line"}));
    EXPECT_TRUE(writer.TakeNotes().empty());
    EXPECT_TRUE(Eventually([&] { return idleRuns.load() > 0; }));

    // A job kept busy for long leaves room for the idle work between its tries.
    writer.Post("held", [&] {
        return lockHeld ? StoreWriter::Result{Outcome::Busy, "database is locked"} : StoreWriter::Result{};
    });
    const int before = idleRuns;
    // Asks for three more runs, so a run already under way when the job was posted cannot satisfy
    // it alone.
    EXPECT_TRUE(Eventually([&] { return idleRuns.load() > before + 2; }));
    EXPECT_FALSE(writer.Idle());
    lockHeld = false;
    EXPECT_TRUE(writer.Flush(In(10000)).Empty());
}

TEST(StoreWriter, WritesAWholeFileAtomically) {
    TempFolder folder;
    // The test does not make these folders; the first write has to.
    const fs::path file = folder.Path() / "replays" / "level3" / "best.replay";
    // Binary mode keeps the bytes as stored, without newline conversion.
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    ASSERT_EQ(WriteFileAtomically(file, "first").outcome, Outcome::Done);
    EXPECT_EQ(read(file), "first");
    // A longer content and then an empty one follow the first, so both appending and leaving an
    // old tail would show.
    const std::string big(300000, '\x01');
    ASSERT_EQ(WriteFileAtomically(file, big).outcome, Outcome::Done);
    EXPECT_EQ(read(file), big);
    ASSERT_EQ(WriteFileAtomically(file, "").outcome, Outcome::Done);
    EXPECT_EQ(read(file), "");
    // One entry means that just best.replay remains after three writes.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
        << "a temporary file was left behind";

    // A folder that cannot be made fails with the reason, and the job is posted like any other.
    std::ofstream(folder.Path() / "plain") << "a file, not a folder";
    // "plain" is a regular file here, so it cannot serve as the parent folder.
    StoreWriter::Result failed = WriteFileAtomically(folder.Path() / "plain" / "x.replay", "bytes");
    EXPECT_EQ(failed.outcome, Outcome::Failed);
    EXPECT_NE(failed.reason.find("plain"), std::string::npos) << failed.reason;

    StoreWriter writer;
    writer.Post("replay", [&] { return WriteFileAtomically(file, "from the writer"); });
    EXPECT_TRUE(writer.Flush(In(10000)).Empty());
    EXPECT_EQ(read(file), "from the writer");
}

}  // namespace

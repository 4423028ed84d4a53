/*
 * Checks replays by flying them again, in worker processes or, when none are configured, in the
 * calling thread. Fly takes a free checker index, waiting a bounded time for one, hands the replay
 * to that worker over a pipe and gives the index back afterwards. The mutex guards only the idle
 * list and the count of waiting callers; a worker belongs to whoever holds its index. A worker
 * that dies, stalls or answers nonsense is ended and replaced. RunReplayWorker is the other end of
 * the pipes and must read and write in the same order as FlyIn.
 */
#include "server/check/flight_checker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#include "replay/replay_run.h"
#include "server/base/server_log.h"

extern char** environ;

namespace {

// Between the server and a worker, in the host's byte order (they are one program on one
// machine): a replay goes in as its length (u32) and its bytes; the answer comes back as a fixed
// head and the message.
struct AnswerHead {
    // The struct crosses the pipe as raw memory, so any change to its fields changes the protocol
    // for both FlyIn and RunReplayWorker.
    std::uint8_t error;
    std::uint8_t won;
    std::uint32_t frames;
    std::uint32_t steps;
    std::int32_t height;
    float x, y;
    std::uint32_t messageLength;
};
// Kept on both sides: the worker cuts its message to this length, and the server takes a longer
// one as a broken answer.
constexpr std::size_t kMaxMessage = 2048;

// A pipe may accept only part of the data, so this goes on from where the last write stopped and
// retries one that a signal interrupted.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = write(fd, at, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

enum class ReadEnd { Done, Closed, TimedOut };

/// Reads exactly `size` bytes, waiting until the deadline (none: for ever).
ReadEnd ReadAll(int fd, void* data, std::size_t size,
                std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
    char* at = static_cast<char*>(data);
    while (size > 0) {
        if (deadline) {
            // Worked out again on every pass, so the deadline covers the whole read and not each
            // piece of it.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return ReadEnd::TimedOut;
            pollfd readable{fd, POLLIN, 0};
            const int ready = poll(&readable, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            // Goes back to the clock check above, which decides whether the time is really up.
            if (ready == 0) continue;
            if (ready < 0) return ReadEnd::Closed;
        }
        const ssize_t got = read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the other end is closed. Bytes already read are then an incomplete record, so
        // that counts as Closed too.
        if (got <= 0) return ReadEnd::Closed;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return ReadEnd::Done;
}

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    return "stopped";
}

}  // namespace

FlightCheck FlyReplay(std::string_view replay) {
    FlightCheck check;
    // Flown means the check came to a verdict. A replay that cannot even be read is such a
    // verdict, told by error and message.
    check.outcome = FlightCheck::Outcome::Flown;
    ReplayRead read = ReadReplay(replay);
    if (!read.replay) {
        check.error = read.error;
        check.message = read.message;
        return check;
    }
    const ReplayCheck flown = PlayReplay(std::make_shared<const Replay>(std::move(*read.replay)));
    check.error = flown.error;
    check.message = flown.message;
    check.flown = flown.flown;
    return check;
}

FlightChecker::FlightChecker(FlightCheckerOptions options) : options_(std::move(options)) {
    workers_.resize(static_cast<std::size_t>(std::max(0, options_.workers)));
    for (Worker& worker : workers_) {
        if (!Start(worker)) {
            // A constructor that throws does not get its destructor run, so the workers already
            // started have to be ended here.
            for (Worker& started : workers_) End(started, true);
            throw std::runtime_error("cannot start a replay check worker (" + options_.workerProgram + ")");
        }
    }
    // With no workers there is still one index, so Fly runs one flight at a time in the server's
    // own process.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, workers_.size()); ++i) idle_.push_back(i);
}

FlightChecker::~FlightChecker() {
    for (Worker& worker : workers_) End(worker, false);
}

FlightCheck FlightChecker::Fly(std::string_view replay) {
    const auto checker = TakeChecker();
    if (!checker) {
        FlightCheck busy;
        busy.outcome = FlightCheck::Outcome::Busy;
        busy.message = "every replay check is busy";
        return busy;
    }
    // Given back however the flight ends, an exception included.
    struct GivenBack {
        FlightChecker& checkers;
        std::size_t checker;
        ~GivenBack() { checkers.GiveBack(checker); }
    } givenBack{*this, *checker};
    if (workers_.empty()) return FlyReplay(replay);
    return FlyIn(workers_[*checker], replay);
}

std::optional<std::size_t> FlightChecker::TakeChecker() {
    std::unique_lock lock(mutex_);
    if (idle_.empty()) {
        // Once maxWaiting callers are queued, the next is turned away at once and does not hold
        // its thread for maxWait.
        if (waiting_ >= options_.maxWaiting) return std::nullopt;
        ++waiting_;
        // The condition is tested again under the lock after each wake-up, since another caller
        // may have taken the freed index first. False means that none was free when the time ran
        // out.
        const bool freed = freed_.wait_for(lock, options_.maxWait, [&] { return !idle_.empty(); });
        --waiting_;
        if (!freed) return std::nullopt;
    }
    // Whoever takes an index out is its only user until GiveBack, which is why FlyIn can use the
    // worker without a lock.
    const std::size_t checker = idle_.back();
    idle_.pop_back();
    return checker;
}

void FlightChecker::GiveBack(std::size_t checker) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(checker);
    }
    // Done after the lock is released, so the woken caller does not run straight into it.
    freed_.notify_one();
}

bool FlightChecker::Start(Worker& worker) {
    int in[2], out[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile. A stray copy of the
    // writing end would stop a worker from seeing its input close. The copies made by dup2 at 0
    // and 1 lose the flag and so reach the worker.
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Nothing else of the server's goes with it: not its listening socket, not its database.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A stop signal is the server's to handle: a worker stops when its input closes, after the
    // flight it is flying, so that a draining server still gets its answers.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    char program[] = "skyrocket-server";
    char flag[] = "--replay-worker";
    char* argv[] = {program, flag, nullptr};
    const int failed =
        posix_spawn(&worker.pid, options_.workerProgram.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The worker's ends must be closed here. If the server kept out[1], reading the output of a
    // dead worker would not come to an end of file.
    close(in[0]);
    close(out[1]);
    if (failed != 0) {
        worker.pid = -1;
        close(in[1]);
        close(out[0]);
        return false;
    }
    worker.input = in[1];
    worker.output = out[0];
    return true;
}

void FlightChecker::End(Worker& worker, bool kill) {
    if (worker.input >= 0) close(worker.input);  // its input ends: it stops after its flight
    worker.input = -1;
    if (worker.pid > 0) {
        // SIGKILL cannot be blocked, so it works whatever signal mask the worker was started with.
        if (kill) ::kill(worker.pid, SIGKILL);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int status = 0;
        // Polls for up to two seconds. An error from waitpid, such as a child already collected,
        // is not 0 and ends the loop as well.
        while (waitpid(worker.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(worker.pid, SIGKILL);
                // The killed child still has to be collected, or it would stay behind as a zombie.
                waitpid(worker.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // With pid, input and output all at -1, a second End does nothing and FlyIn sees that a worker
    // must be started.
    worker.pid = -1;
    if (worker.output >= 0) close(worker.output);
    worker.output = -1;
}

FlightCheck FlightChecker::FlyIn(Worker& worker, std::string_view replay) {
    FlightCheck check;
    if (worker.pid > 0) {
        int status = 0;
        if (waitpid(worker.pid, &status, WNOHANG) == worker.pid) {
            ServerLog::Error("a replay check worker " + HowItEnded(status) +
                             " between flights; another is started");
            // waitpid has already collected this process, and the system may give its number to
            // another. End must therefore not wait for it or signal it, only close the pipes.
            worker.pid = -1;
            End(worker, false);
        }
    }
    // Also the second chance for a worker whose replacement could not be started after an earlier
    // flight.
    if (worker.pid <= 0 && !Start(worker)) {
        ServerLog::Error("cannot start a replay check worker");
        check.message = "no replay check worker";
        return check;
    }

    const std::uint32_t length = static_cast<std::uint32_t>(replay.size());
    AnswerHead head{};
    // Starts as Closed, so a failed write below is handled like a worker that ended.
    ReadEnd read = ReadEnd::Closed;
    if (WriteAll(worker.input, &length, sizeof length) &&
        WriteAll(worker.input, replay.data(), replay.size()))
        read =
            ReadAll(worker.output, &head, sizeof head, std::chrono::steady_clock::now() + options_.maxFlight);
    // Capped before the length is judged, so a garbled head cannot ask for a huge buffer.
    std::string message(std::min<std::size_t>(head.messageLength, kMaxMessage), '\0');
    // The head is checked before more is read: the error must be one of the known values, as it is
    // cast to ReplayError below.
    if (read == ReadEnd::Done && head.messageLength <= kMaxMessage &&
        head.error <= static_cast<std::uint8_t>(ReplayError::DoesNotReproduce))
        read = ReadAll(worker.output, message.data(), message.size(),
                       std::chrono::steady_clock::now() + options_.maxFlight);
    else if (read == ReadEnd::Done)
        read = ReadEnd::Closed;  // an answer no worker gives: take it as a broken worker

    if (read == ReadEnd::Done) {
        check.outcome = FlightCheck::Outcome::Flown;
        check.error = static_cast<ReplayError>(head.error);
        check.message = std::move(message);
        check.flown = {head.won != 0, head.frames, head.steps, head.height, head.x, head.y};
        return check;
    }
    // Kept for the log line, as End sets the worker's pid to -1.
    const pid_t pid = worker.pid;
    // A worker is not reused after a failed exchange: a late or half-read answer left in the pipe
    // would be taken for the answer to the next replay.
    End(worker, true);
    if (read == ReadEnd::TimedOut) {
        ServerLog::Error("a replay check took longer than " + std::to_string(options_.maxFlight.count()) +
                         " ms; its worker was ended");
        // A timeout says nothing about the replay itself, so it is reported as Busy and not as a
        // verdict.
        check.outcome = FlightCheck::Outcome::Busy;
        check.message = "the replay check took too long";
    } else {
        ServerLog::Error("the replay check worker " + std::to_string(pid) +
                         " ended in the middle of a flight");
        check.message = "the replay check failed";
    }
    // Started now so that the next flight need not wait for it. On failure the pid stays -1 and
    // the next FlyIn tries again.
    if (!Start(worker)) ServerLog::Error("cannot start a replay check worker");
    return check;
}

int RunReplayWorker() {
    // The worker goes with the server, whatever ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
        std::uint32_t length = 0;
        // Having no deadline, this waits as long as the server is idle. An end of input here,
        // between replays, is the normal way to stop; one inside a replay returns 2.
        if (ReadAll(0, &length, sizeof length) != ReadEnd::Done) return 0;  // the server closed our input
        // Checked before the buffer is allocated, since the length comes straight from the pipe.
        if (length > ReplayLimits::kMaxBytes) return 2;
        std::string replay(length, '\0');
        if (ReadAll(0, replay.data(), replay.size()) != ReadEnd::Done) return 2;
        const FlightCheck check = FlyReplay(replay);
        const std::string_view message(check.message.data(), std::min(check.message.size(), kMaxMessage));
        AnswerHead head{};  // padding and all, so that no stray bytes go down the pipe
        head.error = static_cast<std::uint8_t>(check.error);
        head.won = check.flown.won ? 1 : 0;
        head.frames = check.flown.frames;
        head.steps = check.flown.steps;
        head.height = check.flown.height;
        head.x = check.flown.x;
        head.y = check.flown.y;
        // The length after the cut, so the server reads exactly the bytes that follow and the next
        // answer starts at its head.
        head.messageLength = static_cast<std::uint32_t>(message.size());
        if (!WriteAll(1, &head, sizeof head) || !WriteAll(1, message.data(), message.size())) return 0;
    }
}

// Flying a submitted replay again to see how it ends: in worker processes, copies of the server
// started as `skyrocket-server --replay-worker` that fly one replay at a time each, or in the
// server process itself, one at a time. The replay library takes the process's settings store,
// services and random source for the length of a flight, so a process flies one replay at once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/replay.h"

/// What flying a replay again came to.
struct FlightCheck {
    enum class Outcome {
        Flown,   // read and, when it could be, flown: `error` says how it went
        Busy,    // every checker was busy for too long, or the flight took too long: try again soon
        Failed,  // the worker flying it ended in the middle: a fault of ours, logged
    };
    Outcome outcome = Outcome::Failed;
    ReplayError error = ReplayError::None;  // when Flown: None when it flew to its recorded end
    std::string message;                    // why not, when it did not
    Replay::Ending flown;                   // how the flight ended this time
};

/// Reads the replay and flies it again on this thread; the caller sees to one at a time.
FlightCheck FlyReplay(std::string_view replay);

struct FlightCheckerOptions {
    int workers = 2;            // worker processes; 0: the flights run in this process
    std::string workerProgram;  // the server's own program, run with --replay-worker
    int maxWaiting = 8;         // flights that may wait for a free checker at once; past them Busy
    std::chrono::milliseconds maxWait{2000};     // how long a flight may wait for one
    std::chrono::milliseconds maxFlight{30000};  // a worker still flying after this is ended
};

/// Flies replays for many request threads at once: each flight takes a free checker (a worker,
/// or the one slot of this process), waiting a bounded time in a bounded queue, so that a flood
/// of replays is answered Busy instead of holding the server's request threads.
class FlightChecker {
public:
    /// Starts the workers; throws std::runtime_error when one cannot be started.
    explicit FlightChecker(FlightCheckerOptions options);
    /// Ends the workers: their input closes, and one that does not stop soon is killed.
    ~FlightChecker();
    FlightChecker(const FlightChecker&) = delete;
    FlightChecker& operator=(const FlightChecker&) = delete;

    /// Flies the replay again; from any thread.
    FlightCheck Fly(std::string_view replay);

private:
    struct Worker {
        pid_t pid = -1;
        int input = -1;   // the worker's standard input: replays go in
        int output = -1;  // its standard output: answers come out
    };

    std::optional<std::size_t> TakeChecker();
    void GiveBack(std::size_t checker);
    bool Start(Worker& worker);
    void End(Worker& worker, bool kill);
    FlightCheck FlyIn(Worker& worker, std::string_view replay);

    const FlightCheckerOptions options_;
    std::vector<Worker> workers_;  // empty when the flights run in this process
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::size_t> idle_;  // checkers free to take
    int waiting_ = 0;
};

/// A worker's whole life: reads replays from standard input, flies each and answers on standard
/// output, until its input ends. The exit code.
int RunReplayWorker();

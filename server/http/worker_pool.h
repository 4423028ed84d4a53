// The threads that run the handlers, which may block on the store: a fixed number of them over
// a bounded queue, so that a slow store makes requests wait here (and, past the queue, be
// answered 503) while the IO threads go on reading and writing every connection.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    WorkerPool(int threads, std::size_t maxQueued);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Queues the job; false when the queue is full (the job is not run).
    bool TryPost(std::function<void()> job);
    /// Runs what is queued, then ends the threads.
    void Stop();

private:
    void Run();

    const std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

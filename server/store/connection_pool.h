// A pool of database connections, opened on demand up to a limit and lent out one per piece of
// work; a connection that is not Reusable() when it comes back (broken, or left inside a
// transaction) is closed instead of lent again.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

template <class Connection>
class ConnectionPool {
public:
    using Open = std::function<std::unique_ptr<Connection>()>;

    ConnectionPool(int maxConnections, Open open) : max_(maxConnections), open_(std::move(open)) {
        idle_.push_back(open_());  // a database that cannot be reached fails the start, not the first request
        count_ = 1;
    }

    /// A connection borrowed for one piece of work, given back when it goes.
    class Lease {
    public:
        explicit Lease(ConnectionPool& pool) : pool_(pool), connection_(pool.Acquire()) {}
        ~Lease() { pool_.Release(std::move(connection_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection* operator->() { return connection_.get(); }
        Connection& operator*() { return *connection_; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> connection_;
    };

private:
    std::unique_ptr<Connection> Acquire() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return !idle_.empty() || count_ < max_; });
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        ++count_;
        lock.unlock();
        try {
            return open_();
        } catch (...) {
            lock.lock();
            --count_;
            freed_.notify_one();
            throw;
        }
    }

    void Release(std::unique_ptr<Connection> connection) {
        std::unique_ptr<Connection> closing;
        {
            std::lock_guard lock(mutex_);
            if (connection->Reusable()) {
                idle_.push_back(std::move(connection));
            } else {
                closing = std::move(connection);
                --count_;
            }
        }
        freed_.notify_one();
    }

    const int max_;
    const Open open_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int count_ = 0;  // connections open, lent or idle
};

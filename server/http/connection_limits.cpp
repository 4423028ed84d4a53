/*
 * Counts open connections under a mutex and manages the process's file descriptors. Each
 * successful Enter needs one Leave with the same key and exempt flag, or the counts drift.
 */
#include "server/http/connection_limits.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

bool ConnectionCounter::Enter(const std::string& key, bool exempt) {
    std::lock_guard lock(mutex_);
    if (open_ >= total_) return false;
    if (!exempt) {
        int& mine = byAddress_[key];
        if (mine >= perAddress_) {
            // With a limit of zero or less, the lookup has just created this count; erasing it
            // keeps refused addresses from filling the map.
            if (mine == 0) byAddress_.erase(key);
            return false;
        }
        ++mine;
    }
    ++open_;
    return true;
}

void ConnectionCounter::Leave(const std::string& key, bool exempt) {
    std::lock_guard lock(mutex_);
    --open_;
    if (exempt) return;
    auto found = byAddress_.find(key);
    // An address with no connection left is forgotten, so the map holds just those connected.
    if (found != byAddress_.end() && --found->second <= 0) byAddress_.erase(found);
}

int ConnectionCounter::Open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

long RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // An unlimited setting becomes 1048576, a finite number callers can calculate with.
    return limit.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(limit.rlim_cur);
}

void ReserveDescriptor::Take() {
    if (fd_ < 0) fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void ReserveDescriptor::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

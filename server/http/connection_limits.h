// The connections open at once, in all and per client address, and the descriptors they take:
// the soft limit raised to the hard one at start, and one descriptor held in reserve so that
// an accept that finds none left can still take the connection and close it, not spin on it.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

class ConnectionCounter {
public:
    ConnectionCounter(int total, int perAddress) : total_(total), perAddress_(perAddress) {}

    /// Counts a connection from the client key in; false (nothing counted) when it would go
    /// over a limit. `exempt` (a balancer's address) counts in the total only.
    bool Enter(const std::string& key, bool exempt);
    /// Counts a connection that Enter let in out again.
    void Leave(const std::string& key, bool exempt);

    int Open() const;

private:
    const int total_, perAddress_;
    mutable std::mutex mutex_;
    int open_ = 0;
    std::unordered_map<std::string, int> byAddress_;
};

/// Raises the soft descriptor limit to the hard one; the soft limit it is now.
long RaiseDescriptorLimit();

/// One descriptor kept open for the moment every other one is taken.
class ReserveDescriptor {
public:
    ReserveDescriptor() { Take(); }
    ~ReserveDescriptor() { Release(); }
    ReserveDescriptor(const ReserveDescriptor&) = delete;
    ReserveDescriptor& operator=(const ReserveDescriptor&) = delete;

    void Take();
    void Release();

private:
    int fd_ = -1;
};

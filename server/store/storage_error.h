// The store's own failure, which the HTTP layer answers with 500 or 503 (api.cpp).
#pragma once

#include <stdexcept>
#include <string>

/// The store could not do its work (connection lost, disk full, a failed statement).
class StorageError : public std::runtime_error {
public:
    /// transient: the store may answer again soon (lost connection, busy); else a fault of ours.
    StorageError(const std::string& text, bool transient) : std::runtime_error(text), transient_(transient) {}
    bool Transient() const { return transient_; }

private:
    bool transient_;
};

// One game per data folder: an exclusive lock on a file in the folder, held for the whole run.
#pragma once

#include <filesystem>
#include <string>

/// An exclusive flock on DIR/skyrocket.lock. The kernel lets go of it when the process ends, so a
/// crash never leaves a stale lock. Two games on one folder would each write their own stale copy
/// of the progress over the other's; the second is refused before it opens or makes anything.
class FolderLock {
public:
    enum class Outcome {
        Held,        ///< this process holds the folder
        Taken,       ///< another process holds it
        Unlockable,  ///< the folder can hold no lock (read-only, or a file system without locks)
        Failed,      ///< the folder cannot be made or is no folder
    };

    /// Creates the folder when it is missing and tries once, without waiting, to take the lock.
    explicit FolderLock(const std::filesystem::path& folder);
    /// Lets go of the lock.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Outcome Result() const { return outcome_; }
    /// One line saying why the lock is not held, naming the folder; empty when it is.
    const std::string& Message() const { return message_; }

    /// The lock file's name in the folder.
    static constexpr const char* kFileName = "skyrocket.lock";

private:
    int fd_ = -1;
    Outcome outcome_ = Outcome::Failed;
    std::string message_;
};

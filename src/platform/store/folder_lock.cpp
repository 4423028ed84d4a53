/*
 * Claims a data folder by holding an exclusive flock on one file in it for as long as the
 * descriptor stays open. The constructor makes the folder, opens the file, tries the lock once and
 * then records its process number, which a refused process quotes in its message. Each early
 * return leaves an outcome and a message behind.
 */
#include "platform/store/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace {

/// The process number the holder wrote into the lock file, or empty.
std::string HolderOf(int fd) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    std::string holder;
    // Stops at the first non-digit, so "4321\n" gives "4321"; a failed read returns -1 and leaves
    // the holder empty.
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) holder += text[i];
    return holder;
}

}  // namespace

FolderLock::FolderLock(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        message_ = "cannot use " + folder.string() + " as the data folder: " +
                   (ec ? ec.message() : std::string("it is not a folder"));
        return;
    }
    const fs::path file = folder / kFileName;
    // O_CLOEXEC keeps a program started by this process from inheriting the descriptor, which
    // would hold the lock after this process ends.
    fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    bool writable = fd_ >= 0;
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
        // A folder this process cannot write to can still be locked through a lock file that is there.
        const int denied = errno;
        // flock needs no write access, so a read-only descriptor can still carry the exclusive
        // lock.
        fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) {
            outcome_ = Outcome::Unlockable;
            message_ = "the data folder " + folder.string() + " cannot hold a lock file: " + std::strerror(denied);
            return;
        }
    }
    if (fd_ < 0) {
        message_ = "cannot make the lock file in the data folder " + folder.string() + ": " + std::strerror(errno);
        return;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            const std::string holder = HolderOf(fd_);
            outcome_ = Outcome::Taken;
            message_ = "another game is running on the data folder " + folder.string() +
                       (holder.empty() ? "" : " (process " + holder + ")") + "; quit it first";
        } else {
            outcome_ = Outcome::Unlockable;
            message_ = "the data folder " + folder.string() + " cannot be locked: " + std::strerror(error);
        }
        close(fd_);
        fd_ = -1;
        return;
    }
    outcome_ = Outcome::Held;
    // Emptied only once the lock is held, so a refused process cannot wipe the holder's number.
    if (writable && ftruncate(fd_, 0) == 0) {
        // Only a help for the message a refused game prints; the lock holds without it.
        const std::string pid = std::to_string(getpid()) + "\n";
        [[maybe_unused]] const ssize_t written = pwrite(fd_, pid.data(), pid.size(), 0);
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

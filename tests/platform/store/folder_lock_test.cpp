/*
 * Checks that a folder has at most one lock holder, whether the rival is in the same process or
 * another one. Each test takes a lock by constructing a FolderLock on a path in its own temporary
 * folder, then reads the result and message. The lock ends with the object's scope or with the
 * death of its process.
 */
#include "platform/store/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Outcome = FolderLock::Outcome;

TEST(FolderLock, OneHolderAtATimeAndTheRefusedOneIsToldWhoAndWhere) {
    TempFolder folder;
    const fs::path data = folder.Path() / "new" / "data";
    {
        FolderLock first(data);
        ASSERT_EQ(first.Result(), Outcome::Held) << first.Message();
        EXPECT_EQ(first.Message(), "");
        EXPECT_TRUE(fs::is_directory(data));

        // A second lock in the same process is refused as a second process would be.
        FolderLock second(data);
        EXPECT_EQ(second.Result(), Outcome::Taken);
        EXPECT_NE(second.Message().find(data.string()), std::string::npos) << second.Message();
        EXPECT_NE(second.Message().find("process " + std::to_string(getpid())), std::string::npos)
            << second.Message();
    }
    FolderLock again(data);
    EXPECT_EQ(again.Result(), Outcome::Held) << "the lock outlived its holder";
}

TEST(FolderLock, AKilledHolderLeavesNoStaleLock) {
    TempFolder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        FolderLock lock(folder.Path());
        const char held = lock.Result() == Outcome::Held ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = write(ready[1], &held, 1);
        // The child sleeps with the lock in scope, so only the kill can end its hold.
        pause();
        _exit(0);
    }
    char held = 0;
    // This read blocks until the child has tried for the lock, so the next attempt cannot come too
    // early.
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    EXPECT_EQ(FolderLock(folder.Path()).Result(), Outcome::Taken);

    kill(child, SIGKILL);
    // Waiting for the child ensures that it is gone before the folder is tried again.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(FolderLock(folder.Path()).Result(), Outcome::Held);
    close(ready[0]);
    close(ready[1]);
}

TEST(FolderLock, AFolderThatCannotBeUsedFailsNamingIt) {
    TempFolder folder;
    std::ofstream(folder.Path() / "plain") << "a file";
    // The first path is itself a file; the second needs a folder inside that file.
    for (const fs::path& path : {folder.Path() / "plain", folder.Path() / "plain" / "data"}) {
        SCOPED_TRACE(path.string());
        FolderLock lock(path);
        EXPECT_EQ(lock.Result(), Outcome::Failed);
        EXPECT_NE(lock.Message().find(path.string()), std::string::npos) << lock.Message();
    }
}

}  // namespace

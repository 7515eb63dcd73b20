#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "../export/ScratchFolder.h"
#include "InterruptCleanup.h"
#include "RunLock.h"

namespace varq {
namespace {

// Whether another open file description can take the lock file now.
bool lockIsFree(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDWR);
    const bool free = descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return free;
}

TEST(RunLockTest, HoldsTheWorkingFolderForTheRun) {
    ScratchFolder folder;
    std::ostringstream diagnostics;
    {
        RunLock lock(folder.path(), diagnostics);
        EXPECT_EQ(lock.path(), folder.file(".varq.lock"));
        EXPECT_FALSE(lockIsFree(lock.path()));
    }
    EXPECT_TRUE(lockIsFree(folder.file(".varq.lock")));
    EXPECT_EQ(diagnostics.str(), "");  // a free folder is taken without a word
}

// An interrupt removes the temporaries registered then, not those forgotten,
// and ends the process with the signal.
TEST(InterruptCleanupTest, AnInterruptRemovesTheRegisteredFiles) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        ScratchFolder folder;
        folder.write("temporary", "t");
        folder.write("placed", "p");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            installInterruptCleanup();
            removeOnInterrupt(folder.file("temporary"));
            forgetInterruptCleanup(removeOnInterrupt(folder.file("placed")));
            {
                InterruptsHeld held;
                ::raise(signalNumber);
                // held: the files are all there until the hold ends
                if (!std::ifstream(folder.file("temporary")).good()) {
                    ::_exit(3);
                }
            }
            ::_exit(2);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
        EXPECT_FALSE(std::ifstream(folder.file("temporary")).good()) << signalNumber;
        EXPECT_EQ(folder.read("placed"), "p") << signalNumber;
    }
}

}  // namespace
}  // namespace varq

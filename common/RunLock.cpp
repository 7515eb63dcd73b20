/*
 * Takes the exclusive flock on the working folder's lock file: first without waiting, then, when
 * another process holds it, after saying so, by blocking; a file system without locks gives a
 * warning and no lock, and any other failure closes the descriptor and throws.
 */
#include "RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>

#include "VarqError.h"

namespace varq {

const char* const kRunLockName = ".varq.lock";

namespace {

bool lockFile(int descriptor, int how) {
    // flock is retried when a signal interrupts it, so an interrupt during a wait does not end in
    // a failure.
    while (::flock(descriptor, how) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

RunLock::RunLock(const std::string& workFolder, std::ostream& diagnostics)
    : path_(workFolder + kRunLockName) {
    descriptor_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor_ < 0 && errno == EACCES) {
        // another user's lock file: a lock needs no right to write it
        descriptor_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (descriptor_ < 0) {
        throw VarqError(describeFileError("cannot open the lock file", path_, errno));
    }
    if (lockFile(descriptor_, LOCK_EX | LOCK_NB)) {
        return;
    }
    if (errno == EWOULDBLOCK) {
        diagnostics << "waiting for another run in "
                    << (workFolder.empty() ? std::string("this folder") : "'" + workFolder + "'")
                    << " to finish (it holds the lock file '" << path_ << "')" << std::endl;
        if (lockFile(descriptor_, LOCK_EX)) {
            return;
        }
    } else if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) {
        // a file system without locks: the run goes on as runs did before locks
        diagnostics
            << "warning: cannot lock '" << path_
            << "' on this file system; another run in this folder at the same time would mix its files"
            << std::endl;
        return;
    }
    // errno is saved before close, which may change it, so the error reported is the lock's.
    const int error = errno;
    ::close(descriptor_);
    throw VarqError(describeFileError("cannot lock", path_, error));
}

RunLock::~RunLock() { ::close(descriptor_); }

}  // namespace varq

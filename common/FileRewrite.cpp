#include "FileRewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "FileCopy.h"
#include "FileSetWriter.h"
#include "InterruptCleanup.h"
#include "VarqError.h"

namespace varq {

namespace {

// Below this size emptying in place costs next to nothing.
constexpr off_t kReleaseInBackgroundSize = 4 << 20;

// Closes the last descriptor of an unlinked file, which frees its blocks,
// without waiting for it. A close still running when the program ends is
// finished by the system as the process exits.
void closeInBackground(int descriptor) {
    try {
        InterruptsHeld held;  // the thread takes no signal of the run's
        std::thread([descriptor] { ::close(descriptor); }).detach();
    } catch (const std::system_error&) {
        ::close(descriptor);  // no thread to be had: close it here
    }
}

// Whether the file at `path` is one whose name may be given to a new file:
// a plain file with a single name.
bool replaceable(const std::string& path, struct stat& old) {
    return ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_nlink == 1;
}

// The old file's owner, group and permissions on a new one; false when the
// system refuses any of them.
bool takeAttributes(int descriptor, const struct stat& old) {
    // chown first: it may clear the set-id bits that chmod then restores
    return ::fchown(descriptor, old.st_uid, old.st_gid) == 0 && ::fchmod(descriptor, old.st_mode & 07777) == 0;
}

// Gives `path` to the file at `replacement` while the old file is held open,
// and lets the old one go on a thread of its own. False (nothing changed) when
// the old file is not the one that was looked at, or the rename fails.
bool renameOverHeld(const std::string& replacement, const std::string& path, const struct stat& old) {
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (held < 0) {
        return false;
    }
    struct stat opened {};
    if (::fstat(held, &opened) != 0 || opened.st_ino != old.st_ino || opened.st_dev != old.st_dev ||
        ::rename(replacement.c_str(), path.c_str()) != 0) {
        ::close(held);
        return false;
    }
    closeInBackground(held);
    return true;
}

// A new empty file in the large file's place, with its owner, group and
// permissions; -1 when the file is not one to treat so, or a step fails
// (nothing has changed then).
int replaceLargeFile(const std::string& path) {
    struct stat old {};
    if (!replaceable(path, old) || old.st_size < kReleaseInBackgroundSize) {
        return -1;
    }
    const std::string replacement = temporaryNameOf(path, "_varqnew");
    const int ticket = removeOnInterrupt(replacement);
    const int created = ::open(replacement.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created >= 0 && !(takeAttributes(created, old) && renameOverHeld(replacement, path, old))) {
        ::close(created);
        ::unlink(replacement.c_str());
        forgetInterruptCleanup(ticket);
        return -1;
    }
    forgetInterruptCleanup(ticket);
    return created;
}

}  // namespace

std::FILE* openForRewrite(const std::string& path) {
    const int descriptor = replaceLargeFile(path);
    if (descriptor >= 0) {
        std::FILE* file = ::fdopen(descriptor, "wb");
        if (file != nullptr) {
            return file;
        }
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return nullptr;
    }
    return std::fopen(path.c_str(), "wb");
}

DeferredWorkingFile::DeferredWorkingFile(std::string path)
    : path_(std::move(path)), writing_(temporaryNameOf(path_, "_varqnew")), ticket_(removeOnInterrupt(writing_)) {}

DeferredWorkingFile::~DeferredWorkingFile() {
    if (!placed_) {
        ::unlink(writing_.c_str());
    }
    forgetInterruptCleanup(ticket_);
}

void DeferredWorkingFile::putInPlace() {
    struct stat old {};
    bool renamed = false;
    if (::lstat(path_.c_str(), &old) != 0) {
        renamed = ::rename(writing_.c_str(), path_.c_str()) == 0;
    } else if (replaceable(path_, old)) {
        const int written = ::open(writing_.c_str(), O_RDONLY | O_CLOEXEC);
        renamed = written >= 0 && takeAttributes(written, old) && renameOverHeld(writing_, path_, old);
        if (written >= 0) {
            ::close(written);
        }
    }
    if (!renamed && !copyFileIfPresent(writing_, path_)) {
        throw VarqError(describeFileError("cannot write", path_, ENOENT));
    }
    if (!renamed) {
        ::unlink(writing_.c_str());
    }
    placed_ = true;
    forgetInterruptCleanup(ticket_);
}

}  // namespace varq

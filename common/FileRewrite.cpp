#include "FileRewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace varq {

namespace {

// Below this size emptying in place costs next to nothing.
constexpr off_t kReleaseInBackgroundSize = 4 << 20;

// Closes the last descriptor of an unlinked file, which frees its blocks,
// without waiting for it. A close still running when the program ends is
// finished by the system as the process exits.
void closeInBackground(int descriptor) {
    try {
        std::thread([descriptor] { ::close(descriptor); }).detach();
    } catch (const std::system_error&) {
        ::close(descriptor);  // no thread to be had: close it here
    }
}

// Takes the name of a large file away from it while holding it open; the new
// file is created under the name with the old permissions. -1 when the file
// is not one to treat so, or a step fails (nothing has changed then, or the
// name is free and fopen creates the file).
int replaceLargeFile(const std::string& path) {
    struct stat old {};
    if (::lstat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || old.st_nlink != 1 ||
        old.st_uid != ::geteuid() || old.st_size < kReleaseInBackgroundSize) {
        return -1;
    }
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (held < 0) {
        return -1;
    }
    struct stat opened {};
    if (::fstat(held, &opened) != 0 || opened.st_ino != old.st_ino || opened.st_dev != old.st_dev ||
        ::unlink(path.c_str()) != 0) {
        ::close(held);
        return -1;
    }
    const mode_t permissions = old.st_mode & 07777;
    const int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    if (created >= 0) {
        ::fchmod(created, permissions);  // the umask may have taken bits away
    }
    closeInBackground(held);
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

}  // namespace varq

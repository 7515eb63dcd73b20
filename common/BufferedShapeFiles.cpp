/*
 * Backs shapelib's file hooks with BufferedFile objects, each holding a position and one run of
 * pending bytes. A write that lands inside or right after the run extends it. A write elsewhere, a
 * read, a run of 1 MiB, flush or close hands the run to pwrite. Seek and tell only move or read
 * the position. A thread_local pointer, set by WriteFailureBinding, ties the files opened on a
 * thread to a WriteFailure that keeps the first error.
 */
#include "BufferedShapeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace varq {

namespace {

// Once the pending bytes reach this size (1 MiB), write flushes them at once.
constexpr size_t kWriteBehindSize = 1 << 20;

// where the files opened on this thread report their failures
thread_local WriteFailure* tOpeningFor = nullptr;

// One open file: the bytes written but not yet handed to the system stand
// at [pendingStart, pendingStart + pending.size()).
struct BufferedFile {
    WriteFailure* failure = nullptr;
    int descriptor = -1;
    SAOffset position = 0;
    SAOffset sizeOnDisk = 0;
    SAOffset pendingStart = 0;
    std::vector<char> pending;

    // keeps the first failure
    void noteFailure(int error) {
        if (failure != nullptr && failure->error == 0) {
            failure->error = error;
        }
    }

    // The size the caller sees: pending bytes past sizeOnDisk extend it, and a run ending inside
    // the file leaves it as it was. For example, sizeOnDisk 100 and 20 pending bytes at 90 give
    // 110.
    SAOffset size() const {
        const SAOffset pendingEnd = pendingStart + pending.size();
        return pending.empty() || pendingEnd < sizeOnDisk ? sizeOnDisk : pendingEnd;
    }

    // hands the pending bytes to the system; false on failure
    bool flush() {
        const char* data = pending.data();
        size_t left = pending.size();
        off_t offset = static_cast<off_t>(pendingStart);
        while (left > 0) {
            const ssize_t written = ::pwrite(descriptor, data, left, offset);
            // An interrupted call is retried. Any other failure, or 0 bytes written, drops the
            // pending bytes, so later writes start a new run.
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                noteFailure(written == 0 ? ENOSPC : errno);
                pending.clear();
                return false;
            }
            data += written;
            left -= static_cast<size_t>(written);
            offset += written;
        }
        sizeOnDisk = size();
        pending.clear();
        return true;
    }

    bool write(const void* bytes, size_t count) {
        const SAOffset pendingEnd = pendingStart + pending.size();
        // Pending holds one contiguous run, so a write before it or past its end (which would
        // leave a gap) flushes it first.
        if (!pending.empty() && (position < pendingStart || position > pendingEnd)) {
            if (!flush()) {
                return false;
            }
        }
        if (pending.empty()) {
            pendingStart = position;
        }
        // over what the buffer holds, then after it
        const char* data = static_cast<const char*>(bytes);
        // Example: a run of 10 bytes at 100 and a write of 8 at 105 give offset 5; 5 bytes
        // overwrite the run and 3 are appended, so it grows to 13.
        const size_t offset = position - pendingStart;
        const size_t over = std::min(count, pending.size() - offset);
        if (over > 0) {
            std::memcpy(pending.data() + offset, data, over);
        }
        pending.insert(pending.end(), data + over, data + count);
        position += count;
        return pending.size() < kWriteBehindSize || flush();
    }

    size_t read(void* bytes, size_t count) {
        // Pending bytes go to disk first so that pread sees them; a failed flush reads nothing.
        if (!pending.empty() && !flush()) {
            return 0;
        }
        size_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(descriptor, static_cast<char*>(bytes) + got, count - got,
                                      static_cast<off_t>(position + got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        position += got;
        return got;
    }
};

BufferedFile* fileOf(SAFile file) { return reinterpret_cast<BufferedFile*>(file); }

// "rb", "r+b", "rb+", "wb", "w+b", "wb+" as fopen reads them
int openFlags(const char* access) {
    const bool update = std::strchr(access, '+') != nullptr;
    // 'a' opens without O_APPEND; openFile starts the position at the end instead, so seeks can
    // still move it.
    if (access[0] == 'w') {
        return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    }
    if (access[0] == 'a') {
        return (update ? O_RDWR : O_WRONLY) | O_CREAT;
    }
    return update ? O_RDWR : O_RDONLY;
}

SAFile openFile(const char* filename, const char* access) {
    const int descriptor = ::open(filename, openFlags(access) | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    auto* file = new (std::nothrow) BufferedFile;
    // The error is saved before close, which may change errno.
    if (file == nullptr || ::fstat(descriptor, &status) != 0) {
        const int error = file == nullptr ? ENOMEM : errno;
        delete file;
        ::close(descriptor);
        errno = error;
        return nullptr;
    }
    file->failure = tOpeningFor;
    file->descriptor = descriptor;
    file->sizeOnDisk = static_cast<SAOffset>(status.st_size);
    if (access[0] == 'a') {
        file->position = file->sizeOnDisk;
    }
    return reinterpret_cast<SAFile>(file);
}

SAOffset readFile(void* bytes, SAOffset size, SAOffset count, SAFile file) {
    if (size == 0 || count == 0) {
        return 0;
    }
    // Only whole items count, though the position still moves past every byte read.
    return fileOf(file)->read(bytes, size * count) / size;
}

SAOffset writeFile(void* bytes, SAOffset size, SAOffset count, SAFile file) {
    if (size == 0 || count == 0) {
        return 0;
    }
    // All or nothing: a failed write gives 0, and its first error is kept in the bound
    // WriteFailure.
    return fileOf(file)->write(bytes, size * count) ? count : 0;
}

SAOffset seekFile(SAFile file, SAOffset offset, int whence) {
    BufferedFile& buffered = *fileOf(file);
    switch (whence) {
        case SEEK_SET:
            // Only the position moves, with no check; a later write there flushes the run first if
            // it is not adjacent.
            buffered.position = offset;
            return 0;
        case SEEK_CUR:
            buffered.position += offset;
            return 0;
        case SEEK_END:
            buffered.position = buffered.size() + offset;
            return 0;
        default:
            errno = EINVAL;
            return static_cast<SAOffset>(-1);
    }
}

SAOffset tellFile(SAFile file) { return fileOf(file)->position; }

int flushFile(SAFile file) {
    BufferedFile& buffered = *fileOf(file);
    return buffered.flush() ? 0 : -1;
}

int closeFile(SAFile file) {
    BufferedFile* buffered = fileOf(file);
    // The file is closed and freed even when the flush failed.
    bool ok = buffered->pending.empty() || buffered->flush();
    if (::close(buffered->descriptor) != 0) {
        buffered->noteFailure(errno);
        ok = false;
    }
    delete buffered;
    return ok ? 0 : -1;
}

}  // namespace

void useBufferedShapeFiles(SAHooks& hooks) {
    hooks.FOpen = openFile;
    hooks.FRead = readFile;
    hooks.FWrite = writeFile;
    hooks.FSeek = seekFile;
    hooks.FTell = tellFile;
    hooks.FFlush = flushFile;
    hooks.FClose = closeFile;
}

// The previous binding is restored on destruction, so bindings nest.
WriteFailureBinding::WriteFailureBinding(WriteFailure& failure) : previous_(tOpeningFor) { tOpeningFor = &failure; }

WriteFailureBinding::~WriteFailureBinding() { tOpeningFor = previous_; }

}  // namespace varq

#pragma once

#include <cstdio>
#include <string>

namespace varq {

// Opens `path` for writing as an empty file, like fopen(path, "wb"), and
// returns null with errno set on failure.
//
// Emptying a large file in place makes the caller wait while the file system
// frees its blocks (a tenth of a second for a 200 MB working file on ext4,
// most of it spent waiting for the disk), and every run rewrites the same
// working files. So a large plain file with a single name is replaced: a new
// file is made beside it with its owner, group and permissions, renamed over
// it while the old one is held open, and the old one is closed, which frees
// its blocks, on a thread of its own. Anything else (a link, a device, a file
// with other names, one whose owner or group cannot be given to a new file, a
// folder we may not write) is emptied in place.
std::FILE* openForRewrite(const std::string& path);

// A working file written under a temporary name beside it
// (<name>_varqnew<pid><extension>), which takes the file's place only when the
// run says so: until then the file of an earlier run stays as it was. The
// temporary is removed when the object goes without putInPlace(), and by an
// interrupt.
class DeferredWorkingFile {
public:
    explicit DeferredWorkingFile(std::string path);
    ~DeferredWorkingFile();
    DeferredWorkingFile(const DeferredWorkingFile&) = delete;
    DeferredWorkingFile& operator=(const DeferredWorkingFile&) = delete;

    const std::string& writingPath() const { return writing_; }
    // The written file takes the working file's name, with the old file's
    // owner, group and permissions; when those cannot be kept, or the name is
    // a link or a device, its bytes are copied into the old file emptied in
    // place. Throws VarqError on failure.
    void putInPlace();

private:
    std::string path_;
    std::string writing_;
    int ticket_ = -1;
    bool placed_ = false;
};

}  // namespace varq

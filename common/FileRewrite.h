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
// working files. So a large regular file of ours with a single name is
// unlinked while held open, a new file takes its name with the same
// permissions, and the old one is closed, which frees its blocks, on a
// thread of its own. Anything else (a link, a device, a file with other
// names or another owner, a folder we may not change) is emptied in place.
std::FILE* openForRewrite(const std::string& path);

}  // namespace varq

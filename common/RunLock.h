#pragma once

#include <iosfwd>
#include <string>

namespace varq {

// The name of the lock file in the working folder.
extern const char* const kRunLockName;  // ".varq.lock"

// The working files of a run have fixed names in its working folder, and
// later passes read them back: two runs in one folder would mix their data.
// A run holds an exclusive lock (flock) on the lock file of its working
// folder from start to end; a second run waits for it, saying so once on
// `diagnostics`. The kernel lets the lock go when the process ends, however it
// ends; the lock file itself stays.
class RunLock {
public:
    // `workFolder` is "" for the current folder, or a folder name ending in
    // '/'. Throws VarqError when the lock file cannot be opened or locked;
    // on a file system that has no locks the run goes on with a warning.
    RunLock(const std::string& workFolder, std::ostream& diagnostics);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    int descriptor_ = -1;
};

}  // namespace varq

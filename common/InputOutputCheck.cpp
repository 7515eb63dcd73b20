/*
 * Collects the names a run reads, writes and removes; once all are known, check() compares them.
 * Inputs are matched by device and inode through stat, and outputs are matched against each other
 * through sameFile. check() only throws and changes no file.
 */
#include "InputOutputCheck.h"

#include <sys/stat.h>

#include <map>
#include <utility>

#include "FileCopy.h"
#include "VarqError.h"

namespace varq {

namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// stat follows links, so a link and the file it leads to share one identity; a name that is
// missing gives false.
bool identify(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    identity = {info.st_dev, info.st_ino};
    return true;
}

}  // namespace

void InputOutputCheck::addInput(const std::string& path) { inputs_.push_back(path); }

void InputOutputCheck::addOutput(const std::string& path) { outputs_.push_back(path); }

void InputOutputCheck::addRemoved(const std::string& path) { removed_.push_back(path); }

void InputOutputCheck::check() const {
    std::map<FileIdentity, const std::string*> read;
    FileIdentity identity;
    for (const std::string& input : inputs_) {
        if (identify(input, identity)) {
            // When two inputs are one file, emplace keeps the first name, and that name is the one
            // reported.
            read.emplace(identity, &input);
        }
    }
    // A name that does not exist cannot be an input, so it passes.
    auto refuseInput = [&](const std::string& path, const char* action) {
        if (identify(path, identity)) {
            const auto found = read.find(identity);
            if (found != read.end()) {
                throw VarqError(std::string("cannot ") + action + " '" + path + "': it is the input file '" +
                                *found->second + "'; nothing written");
            }
        }
    };
    for (const std::string& removed : removed_) {
        refuseInput(removed, "remove");
    }
    for (size_t i = 0; i < outputs_.size(); ++i) {
        refuseInput(outputs_[i], "write");
        // Each output is compared with every earlier one, so n outputs take n(n-1)/2 sameFile
        // calls.
        for (size_t j = 0; j < i; ++j) {
            if (sameFile(outputs_[j], outputs_[i])) {
                throw VarqError("cannot write both '" + outputs_[j] + "' and '" + outputs_[i] +
                                "': they are the same file; nothing written");
            }
        }
    }
}

}  // namespace varq

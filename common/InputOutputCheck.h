#pragma once

#include <string>
#include <vector>

namespace varq {

// The check, before a run writes anything, that no file it writes, replaces
// or empties is one that it reads, and that no two of the files it writes
// are one file: writing would destroy the input (`varqimport sids.shp
// sids.shp`), or one output would overwrite another. Files are compared by
// device and inode, so another name of the same file (a link, a hard link,
// "./a" for "a") is caught too; names that do not exist yet are compared as
// paths.
class InputOutputCheck {
public:
    // A file the run reads; one that is not there is passed over.
    void addInput(const std::string& path);
    // A file the run writes, replaces or empties.
    void addOutput(const std::string& path);
    // A file the run removes when it is there.
    void addRemoved(const std::string& path);

    // Throws VarqError (status 1) naming both files when an output or a
    // removed file is an input, or an output is another output.
    void check() const;

private:
    std::vector<std::string> inputs_;
    std::vector<std::string> outputs_;
    std::vector<std::string> removed_;
};

}  // namespace varq

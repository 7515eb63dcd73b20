#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace varq {

// Writes a set of files that belong together (a shapefile set, a constraint
// database file set, with their companions) all or nothing.
//
// Every file is written under a temporary name beside its own
// (<name>_varqtmp<pid><extension>, so "out.shp" becomes "out_varqtmp42.shp"
// and the files of one set keep a common stem). commit() puts them in place
// only when all are complete: the old files are first moved aside, then the
// new ones renamed into place, then the old ones removed; a step that fails
// puts every old file back and removes the new ones, so a failure leaves the
// old set whole. A companion that the new set does not have (a .prj where the
// new set has no coordinate system) is removed with the commit: an old one
// would describe the new set wrongly.
//
// A symbolic link is kept: the file it leads to is the one replaced. A link
// to something other than a plain file (a device such as /dev/full, a pipe),
// or one that leads nowhere, is not renamed over (that would replace the link
// itself): the commit copies its file's bytes through it first, before
// anything else is moved, so a failure there leaves the old set whole too. A
// device or a pipe named itself (/dev/null) is written directly. The temporaries are removed when the writer
// goes uncommitted, and by an interrupt (see InterruptCleanup).
class FileSetWriter {
public:
    FileSetWriter() = default;
    ~FileSetWriter();
    FileSetWriter(const FileSetWriter&) = delete;
    FileSetWriter& operator=(const FileSetWriter&) = delete;

    // A file of the set: the name to write it under until commit().
    std::string add(const std::string& finalPath);
    // A companion the new set does not have: an old one goes with the commit.
    void leaveOut(const std::string& finalPath);

    // Puts the set in place, all or nothing; the names of the old companions
    // removed go to `notes`, one line each. Throws VarqError naming the file
    // that could not be put in place.
    void commit(std::ostream& notes);

private:
    struct File {
        std::string final;        // the file replaced: where a link leads
        std::string writing;      // the temporary
        std::string aside;        // where the old file waits during the commit
        bool direct = false;      // a device named itself, written as it is
        bool copiedInto = false;  // a link to a device or the like, which takes a copy
        bool leftOut = false;
        bool movedAside = false;
        bool placed = false;
        int ticket = -1;
    };
    void copyIntoSpecialFiles();
    void moveOldFilesAside();
    void placeNewFiles();
    void rollBack();
    void removeTemporaries();

    std::vector<File> files_;
    bool committed_ = false;
};

// The temporary name of `path` for the process: "_varqtmp<pid>" (or another
// tag) before its extension, the text from the last '.' of its file name.
std::string temporaryNameOf(const std::string& path, const char* tag = "_varqtmp");

}  // namespace varq

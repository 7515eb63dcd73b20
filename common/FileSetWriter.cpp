/*
 * Carries a set of files from temporary names to their final names, all or nothing. add() sorts
 * each name into one of three kinds and registers its temporary for interrupt cleanup: a file
 * replaced by rename, a link that takes a copy, or a device that is written directly. leaveOut()
 * records old companions to drop. commit() copies, then moves aside, then places, in that order
 * with interrupts held; on failure rollBack() reverses exactly the renames that the movedAside and
 * placed flags record.
 */
#include "FileSetWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "FileCopy.h"
#include "FileStem.h"
#include "InterruptCleanup.h"
#include "VarqError.h"

namespace varq {

namespace {

// Whether a name is there as something other than a plain file.
bool isSpecialName(const std::string& path) {
    // lstat is used rather than stat, so a symbolic link counts as special here: its own mode is a
    // link, not a plain file.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// The file a symbolic link leads to; the name itself when it is no link, ""
// when the link leads nowhere.
std::string linkTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    std::error_code error;
    // canonical follows the whole chain of links to the last file; an error, as for a link that
    // leads nowhere, gives the empty string.
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? std::string() : target.string();
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Renames a file of the set, or throws naming it and what was being done.
void renameInSet(const std::string& from, const std::string& to, const char* action,
                 const std::string& named) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        throw VarqError(describeFileError(action, named, errno));
    }
}

}  // namespace

// With pid 42, a name with no extension such as "roads" gives "roads_varqtmp42": its stem is the
// whole name and the remaining text is empty.
std::string temporaryNameOf(const std::string& path, const char* tag) {
    const std::string stem = shapefileSetName(path);
    return stem + tag + std::to_string(static_cast<long long>(::getpid())) + path.substr(stem.size());
}

FileSetWriter::~FileSetWriter() {
    if (!committed_) {
        removeTemporaries();
    }
}

std::string FileSetWriter::add(const std::string& finalPath) {
    const std::string target = linkTarget(finalPath);
    // a device named itself is written as it is: it holds no old set
    const bool direct = target == finalPath && isSpecialName(finalPath);
    // A dangling link, or a link to a device or pipe, cannot be renamed over without replacing the
    // link itself, so it takes a copy instead.
    const bool copiedInto = !direct && (target.empty() || isSpecialName(target));
    const std::string final = copiedInto || direct ? finalPath : target;
    // A name added twice gets its first temporary back. A name left out earlier and now added
    // loses its left-out entry, and the loop stops at once because erase invalidates the iterator.
    for (auto file = files_.begin(); file != files_.end(); ++file) {
        if (file->final == final && !file->leftOut) {
            return file->writing;
        }
        if (file->final == final) {
            files_.erase(file);  // written after all
            break;
        }
    }
    File file;
    file.final = final;
    file.direct = direct;
    file.copiedInto = copiedInto;
    // A direct file gets no temporary and no interrupt ticket, so an interrupt never unlinks a
    // device.
    file.writing = direct ? final : temporaryNameOf(final);
    file.aside = temporaryNameOf(final, "_varqold");
    file.ticket = direct ? -1 : removeOnInterrupt(file.writing);
    files_.push_back(std::move(file));
    return files_.back().writing;
}

void FileSetWriter::leaveOut(const std::string& finalPath) {
    for (const File& file : files_) {
        if (file.final == finalPath) {
            return;
        }
    }
    // only a plain file is removed: a device or a link of that name is not ours
    if (!exists(finalPath) || isSpecialName(finalPath)) {
        return;
    }
    File file;
    file.final = finalPath;
    file.aside = temporaryNameOf(finalPath, "_varqold");
    file.leftOut = true;
    files_.push_back(std::move(file));
}

void FileSetWriter::removeTemporaries() {
    for (File& file : files_) {
        if (!file.leftOut && !file.direct) {
            std::remove(file.writing.c_str());
        }
        forgetInterruptCleanup(file.ticket);
        file.ticket = -1;
    }
}

void FileSetWriter::copyIntoSpecialFiles() {
    for (File& file : files_) {
        // Runs before anything is moved, so a failed copy leaves every old file in place; a false
        // return is reported with ENOENT.
        if (file.copiedInto && !copyFileIfPresent(file.writing, file.final)) {
            throw VarqError(describeFileError("cannot write", file.final, ENOENT));
        }
    }
}

void FileSetWriter::moveOldFilesAside() {
    for (File& file : files_) {
        // Left-out companions are moved aside here too; removing their aside names after a
        // successful commit is what deletes them.
        if (!file.direct && !file.copiedInto && exists(file.final)) {
            renameInSet(file.final, file.aside, "cannot move aside the old", file.final);
            file.movedAside = true;
        }
    }
}

void FileSetWriter::placeNewFiles() {
    for (File& file : files_) {
        if (!file.leftOut && !file.direct && !file.copiedInto) {
            renameInSet(file.writing, file.final, "cannot put in place", file.final);
            file.placed = true;
        }
    }
}

// The old set back as it was; what cannot be put back is named.
void FileSetWriter::rollBack() {
    // New files go back to their temporaries first, so the final names are free when the old files
    // are renamed back; failures in this pass are ignored.
    for (File& file : files_) {
        if (file.placed) {
            std::rename(file.final.c_str(), file.writing.c_str());
            file.placed = false;
        }
    }
    std::string lost;
    for (File& file : files_) {
        if (file.movedAside && std::rename(file.aside.c_str(), file.final.c_str()) != 0) {
            // For example "a.shp (kept as a_varqold42.shp)".
            lost += (lost.empty() ? "" : ", ") + file.final + " (kept as " + file.aside + ")";
        }
        file.movedAside = false;
    }
    if (!lost.empty()) {
        throw VarqError("cannot put back the old files " + lost);
    }
}

void FileSetWriter::commit(std::ostream& notes) {
    // a signal waits until the set is whole, old or new
    {
        // Blocked signals wait until this scope ends, so an interrupt cannot end the run with the
        // set half renamed.
        InterruptsHeld held;
        try {
            copyIntoSpecialFiles();
            moveOldFilesAside();
            placeNewFiles();
        } catch (const VarqError& failure) {
            // When the rollback fails too, both messages are joined; either way the new
            // temporaries are removed before the throw.
            try {
                rollBack();
            } catch (const VarqError& putBack) {
                removeTemporaries();
                throw VarqError(std::string(failure.what()) + "; " + putBack.what());
            }
            removeTemporaries();
            throw;
        }
        // Set first, so that the destructor no longer removes anything.
        committed_ = true;
        for (File& file : files_) {
            if (file.movedAside) {
                std::remove(file.aside.c_str());
            }
            if (file.copiedInto) {
                std::remove(file.writing.c_str());
            }
            forgetInterruptCleanup(file.ticket);
            file.ticket = -1;
        }
    }
    // Only a left-out companion that actually existed was moved aside, so only those are reported.
    for (const File& file : files_) {
        if (file.leftOut && file.movedAside) {
            notes << "removed '" << file.final
                  << "', a companion of the old set that the new one does not have" << std::endl;
        }
    }
}

}  // namespace varq

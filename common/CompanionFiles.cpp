/*
 * Joins the .prj and .cpg companions to an output file set and copies them. addCompanions
 * registers each one with the set and the input/output check before anything is written;
 * copyCompanions later copies the ones that have a source, skipping a companion whose source is
 * its own target.
 */
#include "CompanionFiles.h"

#include <cerrno>

#include "FileCopy.h"
#include "FileSetWriter.h"
#include "InputOutputCheck.h"
#include "VarqError.h"

namespace varq {

namespace {

// An empty source means the input set has no such companion, so nothing can coincide with the
// target.
bool carriedOntoItself(const CompanionFile& companion) {
    return !companion.source.empty() && sameFile(companion.source, companion.target);
}

}  // namespace

void addCompanions(const std::vector<CompanionFile>& companions, FileSetWriter& set,
                   InputOutputCheck& check) {
    for (const CompanionFile& companion : companions) {
        if (carriedOntoItself(companion)) {
            check.addInput(companion.source);  // no other output may take its place
            continue;
        }
        if (companion.source.empty()) {
            set.leaveOut(companion.target);
            check.addRemoved(companion.target);
        } else {
            set.add(companion.target);
            check.addInput(companion.source);
            check.addOutput(companion.target);
        }
    }
}

void copyCompanions(const std::vector<CompanionFile>& companions, FileSetWriter& set) {
    for (const CompanionFile& companion : companions) {
        if (!companion.source.empty() && !carriedOntoItself(companion) &&
            !copyFileIfPresent(companion.source, set.add(companion.target))) {
            throw VarqError(describeFileError("cannot read", companion.source, ENOENT));
        }
    }
}

}  // namespace varq

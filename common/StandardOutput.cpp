/*
 * Flushes the progress stream and throws VarqError when its state shows a write was lost.
 */
#include "StandardOutput.h"

#include <ostream>

#include "VarqError.h"

namespace varq {

void checkProgressWritten(std::ostream& progress) {
    progress.flush();
    if (!progress) {
        throw VarqError("cannot write to standard output: the progress messages were lost");
    }
}

}  // namespace varq

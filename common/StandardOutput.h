#pragma once

#include <iosfwd>

namespace varq {

// Flushes the progress stream (standard output) and throws VarqError when
// anything written to it was lost (a full disk, a closed stream): a run whose
// messages did not reach their place has failed.
void checkProgressWritten(std::ostream& progress);

}  // namespace varq

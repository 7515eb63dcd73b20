#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ProgressMeter.h"

namespace varq {

// What one run of a program is asked to do, from its command line.
struct RunRequest {
    std::string input;       // the first file name
    std::string output;      // the second
    std::string workFolder;  // "" or a folder name ending in '/'
    std::string svgPath;     // "" for no picture
    ProgressReport showProgress;  // the progress display of the long passes (empty in a quiet run)
};

// A program's run: returns its exit status, or throws (VarqError and the
// like) for a failure to report. Progress lines go to `progress`, warnings to
// `diagnostics` (both silent in a quiet run).
using ProgramRun = std::function<int(const RunRequest& request, std::ostream& progress, std::ostream& diagnostics)>;

// What the two programs do around their runs: the command line (help,
// version, misuse, an output name without a stem, extra arguments), the
// streams of a quiet run, the program's name once in front of every line on
// standard error, the clean-up on interrupts, and the failure of the run
// reported on standard error with its exit status. `outputWithoutStem` says
// what an output name without a stem lacks ("... has no name for ...").
int runProgram(const ProgramInfo& program, const std::vector<std::string>& arguments, const char* outputNoun,
               const char* outputWithoutStem, const ProgramRun& run);

}  // namespace varq

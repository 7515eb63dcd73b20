/*
 * Drives one run of a program: hands any action other than Run to answerWithoutRunning, rejects an
 * output name without a stem, wraps standard error and the diagnostics stream so each line carries
 * the program's name, then calls the run and turns any exception it throws into a message and an
 * exit status.
 */
#include "ProgramFrame.h"

#include <exception>
#include <iostream>
#include <new>

#include "FileStem.h"
#include "InterruptCleanup.h"
#include "PrefixedLines.h"
#include "VarqError.h"

namespace varq {

namespace {

constexpr int kUsageStatus = 2;

// Standard output is flushed first so what the run already wrote there comes before the error
// message; an empty message prints nothing, but its status is still returned.
int reportFailure(const std::string& message, int status, std::ostream& errors) {
    std::cout.flush();
    if (!message.empty()) {
        errors << message << std::endl;
    }
    return status;
}

}  // namespace

int runProgram(const ProgramInfo& program, const std::vector<std::string>& arguments, const char* outputNoun,
               const char* outputWithoutStem, const ProgramRun& run) {
    const CommandLine line = parseCommandLine(arguments);
    if (line.action != CommandLine::Action::Run) {
        return answerWithoutRunning(program, line);
    }
    // an output name without a stem ("", ".", "out/") would make hidden files
    if (fileStem(line.operands[1]).empty()) {
        std::cerr << program.name << ": the " << outputNoun << " '" << line.operands[1] << "' "
                  << outputWithoutStem << '\n'
                  << usageLine(program) << '\n';
        return kUsageStatus;
    }
    RunStreams streams(line.quiet);
    // every message on standard error carries the program's name, once
    const std::string prefix = std::string(program.name) + ": ";
    PrefixedLines messages(streams.diagnostics(), prefix);
    PrefixedLines errors(std::cerr, prefix);
    warnIgnoredArguments(program, line, messages.stream());
    installInterruptCleanup();
    try {
        checkWorkFolder(line);
        const RunRequest request{line.operands[0], line.operands[1], workFolderOf(line), line.svgPath,
                                 terminalProgress(line.quiet)};
        return run(request, streams.progress(), messages.stream());
    } catch (const VarqError& error) {
        return reportFailure(error.what(), error.exitStatus(), errors.stream());
    } catch (const std::bad_alloc&) {
        return reportFailure("out of memory", 1, errors.stream());
    } catch (const std::exception& error) {
        return reportFailure(error.what(), 1, errors.stream());
    }
}

}  // namespace varq

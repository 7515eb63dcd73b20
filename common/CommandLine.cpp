/*
 * Turns the program's argument list into a CommandLine and answers the command lines that run
 * nothing. parseCommandLine walks the arguments once: takeOption tries the plain flags itself and
 * then takeValue for each option that takes a value, and the first Misuse stops the walk. For any
 * action but Run a caller uses answerWithoutRunning; for Run it uses workFolderOf,
 * checkWorkFolder, RunStreams and warnIgnoredArguments on the parsed line.
 */
#include "CommandLine.h"

#include <iostream>
#include <string_view>

#include <sys/stat.h>

#include <cerrno>

#include "VarqError.h"

namespace varq {

namespace {

constexpr size_t kOperandCount = 2;

// A lone "-" is not an option, so it is taken as an operand.
bool isOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// "--work-dir=DIR" gives DIR; "--work-dir" takes the next argument.
bool takeValue(const std::vector<std::string>& arguments, size_t& index, std::string_view name,
               std::string& value, CommandLine& line) {
    const std::string_view argument = arguments[index];
    // The size test keeps argument[name.size()] in range, and the '=' test keeps a longer option
    // such as "--work-dirs" from matching.
    if (argument.size() > name.size() && argument.substr(0, name.size()) == name &&
        argument[name.size()] == '=') {
        value = std::string(argument.substr(name.size() + 1));
    } else if (argument == name) {
        // The option is the last argument, so there is no value to take; returning true makes the
        // caller report this Misuse rather than an unknown option.
        if (index + 1 == arguments.size()) {
            line.action = CommandLine::Action::Misuse;
            line.problem = "option " + std::string(name) + " needs a value";
            return true;
        }
        // Moving index past the value makes the caller's loop skip it, so in "--svg -q" the "-q"
        // becomes the picture's name.
        value = arguments[++index];
    } else {
        return false;
    }
    // Both spellings end here, so "--svg=" and an empty next argument are Misuse alike.
    if (value.empty()) {
        line.action = CommandLine::Action::Misuse;
        line.problem = "option " + std::string(name) + " needs a value that is not empty";
    }
    return true;
}

// Takes one option; false when it is not one of ours.
bool takeOption(const std::vector<std::string>& arguments, size_t& index, CommandLine& line) {
    const std::string& argument = arguments[index];
    if (argument == "-h" || argument == "--help") {
        line.action = CommandLine::Action::Help;
    } else if (argument == "--version") {
        // Help wins over --version in either order: Help is never replaced here, while a later -h
        // replaces Version.
        if (line.action != CommandLine::Action::Help) {
            line.action = CommandLine::Action::Version;
        }
    } else if (argument == "-q" || argument == "--quiet") {
        line.quiet = true;
    } else if (!takeValue(arguments, index, "--work-dir", line.workDir, line) &&
               !takeValue(arguments, index, "--svg", line.svgPath, line)) {
        return false;
    }
    return true;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && isOption(argument)) {
            if (!takeOption(arguments, index, line)) {
                line.action = CommandLine::Action::Misuse;
                line.problem = "unknown option '" + argument + "'";
                return line;
            }
            // A missing or empty option value has set Misuse inside takeValue; stopping here keeps
            // its message.
            if (line.action == CommandLine::Action::Misuse) {
                return line;
            }
        } else if (line.operands.size() < kOperandCount) {
            line.operands.push_back(argument);
        } else {
            line.ignored.push_back(argument);
        }
    }
    // Help and Version need no operands, so only Run is checked; a single operand gives the
    // message asking for a second file name.
    if (line.action == CommandLine::Action::Run && line.operands.size() < kOperandCount) {
        line.action = CommandLine::Action::Misuse;
        line.problem = line.operands.empty() ? "two file names are needed" : "a second file name is needed";
    }
    return line;
}

std::string workFolderOf(const CommandLine& line) {
    // Example: "out" gives "out/", while "out/" and "" come back unchanged, so working file names
    // can be prefixed with the result directly.
    if (line.workDir.empty() || line.workDir.back() == '/') {
        return line.workDir;
    }
    return line.workDir + "/";
}

void checkWorkFolder(const CommandLine& line) {
    if (line.workDir.empty()) {
        return;
    }
    struct stat status;
    // stat follows symbolic links, so a link to a folder is accepted; errno is passed on at once,
    // before another call can change it.
    if (::stat(line.workDir.c_str(), &status) != 0) {
        throw VarqError(describeFileError("cannot use the working folder", line.workDir, errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        throw VarqError("cannot use the working folder '" + line.workDir + "': it is not a folder");
    }
}

std::string usageLine(const ProgramInfo& program) {
    return std::string("usage: ") + program.name + " [options] " + program.operands;
}

std::string helpText(const ProgramInfo& program) {
    return usageLine(program) + "\n" + program.summary +
           "\n"
           "\n"
           "options:\n"
           "  -h, --help        show this help and exit\n"
           "      --version     show the program's and shapelib's versions and exit\n"
           "  -q, --quiet       print no progress lines and no warnings, only errors\n"
           "      --work-dir DIR\n"
           "                    put the working files in DIR instead of the current folder\n"
           "      --svg FILE    also draw the layer in FILE, an SVG picture: each object's\n"
           "                    rings filled in a colour of its own, its cells drawn over them\n"
           "  --                end the options: every later argument is a file name\n"
           "\n"
           "exit status: 0 done, 1 failed (a message on standard error names the file),\n"
           "2 wrong command line\n";
}

std::string versionText(const ProgramInfo& program) {
    return std::string(program.name) + " " + VARQ_VERSION + " (shapelib " + VARQ_SHAPELIB_VERSION + ")";
}

int answerWithoutRunning(const ProgramInfo& program, const CommandLine& line) {
    constexpr int kUsageStatus = 2;
    switch (line.action) {
    case CommandLine::Action::Help:
        std::cout << helpText(program) << std::flush;
        break;
    case CommandLine::Action::Version:
        std::cout << versionText(program) << std::endl;
        break;
    default:
        std::cerr << program.name << ": " << line.problem << '\n'
                  << usageLine(program) << "\n(" << program.name << " --help lists the options)" << std::endl;
        return kUsageStatus;
    }
    // The text was flushed above, so a failed write shows in the stream's state and becomes status
    // 1.
    return std::cout ? 0 : 1;
}

// discard_ is declared before nowhere_, so it is constructed before the stream is given its
// address.
RunStreams::RunStreams(bool quiet) : quiet_(quiet), nowhere_(&discard_) {}

void warnIgnoredArguments(const ProgramInfo& program, const CommandLine& line, std::ostream& diagnostics) {
    for (const std::string& argument : line.ignored) {
        diagnostics << program.name << ": warning: ignoring the extra argument '" << argument << "'"
                    << std::endl;
    }
}

}  // namespace varq

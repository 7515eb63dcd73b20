#pragma once

#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace varq {

// What distinguishes the two programs on their command lines.
struct ProgramInfo {
    const char* name;       // "varqexport"
    const char* operands;   // "<main file> <shapefile base name>"
    const char* summary;    // one line: what the program does
};

// A command line taken apart. Options may stand anywhere before "--";
// everything after it is an operand.
//   -h, --help         the usage with every option, on standard output
//   --version          the program's and shapelib's versions
//   -q, --quiet        no progress lines and no warnings: errors only
//   --work-dir DIR     where the working files go (default: the current folder)
//   --svg FILE         also draw the layer as an SVG picture
struct CommandLine {
    enum class Action {
        Run,      // two operands (or more: the rest are ignored, with a warning)
        Help,     // -h or --help
        Version,  // --version
        Misuse,   // an unknown option, a missing option value or too few operands
    };
    Action action = Action::Run;
    std::vector<std::string> operands;  // the two file names
    std::vector<std::string> ignored;   // operands beyond the two
    bool quiet = false;
    std::string workDir;                // empty: the current folder
    std::string svgPath;                // empty: no picture
    std::string problem;                // for Misuse: what is wrong, for standard error
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The folder of the working files as a prefix of their names: "" for the
// current folder, else the folder with a final '/'.
std::string workFolderOf(const CommandLine& line);

// Throws VarqError when --work-dir names no folder that can be used.
void checkWorkFolder(const CommandLine& line);

// "usage: varqexport [options] <main file> <shapefile base name>"
std::string usageLine(const ProgramInfo& program);
// The usage line, the summary and every option, for --help.
std::string helpText(const ProgramInfo& program);
// "varqexport 0.2.0 (shapelib 1.5.0)"
std::string versionText(const ProgramInfo& program);

// Answers a command line that runs nothing: the help or the version on
// standard output (status 0, or 1 when standard output cannot be written),
// or what is wrong and the usage line on standard error (status 2).
int answerWithoutRunning(const ProgramInfo& program, const CommandLine& line);

// The streams of a run: standard output for progress lines and standard
// error for warnings, or for a quiet run a sink that takes everything (and no
// progress meter). Errors always go to standard error.
class RunStreams {
public:
    explicit RunStreams(bool quiet);
    std::ostream& progress() { return quiet_ ? nowhere_ : std::cout; }
    std::ostream& diagnostics() { return quiet_ ? nowhere_ : std::cerr; }

private:
    class Discard : public std::streambuf {
    protected:
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    };
    bool quiet_;
    Discard discard_;
    std::ostream nowhere_;
};

// "warning: ignoring the extra argument 'c'" for each operand beyond the two.
void warnIgnoredArguments(const CommandLine& line, std::ostream& diagnostics);

}  // namespace varq

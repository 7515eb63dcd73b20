/*
 * Tests parseCommandLine on a table of argument lists, checking each list's action, operands,
 * ignored extras, options and problem message. It also checks that the help text names every
 * option and that the version text names shapelib.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace varq {
namespace {

using Action = CommandLine::Action;

// The results expected for one argument list. An empty problem means no message is expected.
struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::vector<std::string> operands;
    std::vector<std::string> ignored;
    bool quiet;
    std::string workDir;
    std::string problem;  // a part of it
};

TEST(CommandLineTest, TakesOperandsAndOptionsApart) {
    // The cases show several rules. A third operand lands in ignored. Options may come anywhere,
    // and "--" ends them. A lone "-" is an operand. Help wins over version in either order. Misuse
    // keeps only the operands read before the bad option: "-x" first leaves none, while "--quite"
    // last keeps a and b.
    const std::vector<Case> cases = {
        {{"a.txt", "out"}, Action::Run, {"a.txt", "out"}, {}, false, "", ""},
        {{"a.txt", "out", "c"}, Action::Run, {"a.txt", "out"}, {"c"}, false, "", ""},
        {{"-q", "a.txt", "out"}, Action::Run, {"a.txt", "out"}, {}, true, "", ""},
        {{"a.txt", "--quiet", "out"}, Action::Run, {"a.txt", "out"}, {}, true, "", ""},
        {{"--work-dir", "w", "a", "b"}, Action::Run, {"a", "b"}, {}, false, "w", ""},
        {{"--work-dir=w d", "a", "b"}, Action::Run, {"a", "b"}, {}, false, "w d", ""},
        {{"--", "-a.txt", "--help"}, Action::Run, {"-a.txt", "--help"}, {}, false, "", ""},
        {{"-", "out"}, Action::Run, {"-", "out"}, {}, false, "", ""},
        {{"-h"}, Action::Help, {}, {}, false, "", ""},
        {{"a", "--help", "b"}, Action::Help, {"a", "b"}, {}, false, "", ""},
        {{"--version"}, Action::Version, {}, {}, false, "", ""},
        {{"--version", "--help"}, Action::Help, {}, {}, false, "", ""},
        {{"--help", "--version"}, Action::Help, {}, {}, false, "", ""},
        {{}, Action::Misuse, {}, {}, false, "", "two file names"},
        {{"a.txt"}, Action::Misuse, {"a.txt"}, {}, false, "", "second file name"},
        {{"-x", "a", "b"}, Action::Misuse, {}, {}, false, "", "unknown option '-x'"},
        {{"a", "b", "--quite"}, Action::Misuse, {"a", "b"}, {}, false, "", "unknown option '--quite'"},
        {{"a", "b", "--work-dir"}, Action::Misuse, {"a", "b"}, {}, false, "", "--work-dir needs a value"},
        {{"--work-dir=", "a", "b"}, Action::Misuse, {}, {}, false, "", "not empty"},
        {{"a", "--svg", "p.svg", "b"}, Action::Run, {"a", "b"}, {}, false, "", ""},
        {{"a", "b", "--svg"}, Action::Misuse, {"a", "b"}, {}, false, "", "--svg needs a value"},
        // an option's value may look like an option
        {{"--work-dir", "-w", "a", "b"}, Action::Run, {"a", "b"}, {}, false, "-w", ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Brackets keep empty arguments and inner blanks visible in the trace, e.g. "[--work-dir=w
        // d][a][b]".
        for (const std::string& argument : c.arguments) {
            shown += "[" + argument + "]";
        }
        SCOPED_TRACE(shown);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        // Only the case whose second argument is "--svg" expects a path, "p.svg". In "a b --svg"
        // the second argument is "b", so the expected path is empty.
        EXPECT_EQ(line.svgPath, c.arguments.size() > 2 && c.arguments[1] == "--svg" ? c.arguments[2] : "");
        EXPECT_EQ(line.operands, c.operands);
        EXPECT_EQ(line.ignored, c.ignored);
        EXPECT_EQ(line.quiet, c.quiet);
        EXPECT_EQ(line.workDir, c.workDir);
        // A nonempty work directory gets a trailing slash, "w" giving "w/". An empty one stays
        // empty.
        EXPECT_EQ(workFolderOf(line), c.workDir.empty() ? "" : c.workDir + "/");
        if (c.problem.empty()) {
            EXPECT_EQ(line.problem, "");
        } else {
            // The problem text only has to contain the expected part.
            EXPECT_NE(line.problem.find(c.problem), std::string::npos) << line.problem;
        }
    }
}

TEST(CommandLineTest, HelpNamesEveryOptionAndVersionNamesShapelib) {
    const ProgramInfo program{"varqexport", "<main file> <shapefile base name>", "Writes a shapefile set."};
    EXPECT_EQ(usageLine(program), "usage: varqexport [options] <main file> <shapefile base name>");
    const std::string help = helpText(program);
    // rfind at position 0 is a prefix test: the help starts with the usage line, a newline and the
    // description.
    EXPECT_EQ(help.rfind(usageLine(program) + "\nWrites a shapefile set.\n", 0), 0u);
    for (const char* option : {"--help", "--version", "--quiet", "-q", "--work-dir DIR", "--svg FILE", "--"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    const std::string version = versionText(program);
    EXPECT_EQ(version.rfind("varqexport ", 0), 0u);
    EXPECT_NE(version.find("(shapelib "), std::string::npos);
}

}  // namespace
}  // namespace varq

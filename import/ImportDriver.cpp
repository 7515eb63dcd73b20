#include "ImportDriver.h"

#include <iostream>
#include <new>

#include "CommandLine.h"
#include "ConstraintWriter.h"
#include "Diagnostics.h"
#include "FileStem.h"
#include "OutputFile.h"
#include "ProgressMeter.h"
#include "ShapefileCompanions.h"
#include "ShapefileDumper.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {

namespace {

constexpr int kUsageStatus = 2;
const char* const kFieldListCopy = "Temp$$$.dbf.fld";
const ProgramInfo kProgram{"varqimport", "<shapefile> <output main file>",
                           "Converts an ESRI shapefile set into a constraint database file set."};

// The writer reads the field names from a fixed-name copy of the field list,
// every line of it followed by a line break (an empty list gives one).
void copyFieldList(const std::string& fieldListPath) {
    TextLineReader source(fieldListPath);
    OutputFile target(kFieldListCopy);
    std::string line;
    bool any = false;
    while (source.readLine(line)) {
        target.write(line);
        target.put('\n');
        any = true;
    }
    if (!any) {
        target.put('\n');
    }
    target.close();
}

// The run's closing line on standard error: what was read and written, and
// the warnings by kind.
void printSummary(const DumpSummary& dump, const WriterSummary& writer, std::ostream& diagnostics) {
    WarningCounts warnings = writer.warnings;
    warnings["record without geometry"] += dump.skippedRecords;
    warnings["record without attribute values"] += dump.recordsWithoutValues;
    warnings["ring of fewer than three corners"] += dump.degenerateRings;
    diagnostics << "varqimport: " << dump.records << " records read, " << writer.objects << " objects written, "
              << writer.triangles << " triangles; " << describeWarnings(warnings) << std::endl;
}

int importShapefile(const std::string& shapefile, const std::string& outputName, std::ostream& progress,
                    std::ostream& diagnostics) {
    // every derived file sits beside the main file and is named from its stem
    const std::string effPath = companionPath(outputName, ".eff");
    const DumpSummary dump = dumpShapefile(shapefile, effPath, progress, diagnostics);
    copyFieldList(effPath + ".fld");
    copyShapefileCompanions(shapefile, outputName);
    writeFieldDefinitionsCompanion(outputName, dump.fields);
    const WriterSummary writer = ConstraintWriter(progress, diagnostics).writeDatabase(effPath, outputName);
    printSummary(dump, writer, diagnostics);
    return 0;
}

int reportFailure(const std::string& message, int status) {
    std::cout.flush();
    if (!message.empty()) {
        std::cerr << "varqimport: " << message << '\n';
    }
    return status;
}

}  // namespace

int runImport(const std::vector<std::string>& arguments) {
    const CommandLine line = parseCommandLine(arguments);
    if (line.action != CommandLine::Action::Run) {
        return answerWithoutRunning(kProgram, line);
    }
    if (fileStem(line.operands[1]).empty()) {
        std::cerr << "varqimport: the output main file '" << line.operands[1] << "' has no name to derive "
                  << "the companions' names from\n" << usageLine(kProgram) << '\n';
        return kUsageStatus;
    }
    std::ostream nowhere(nullptr);  // a quiet run's progress lines and warnings
    std::ostream& progress = line.quiet ? nowhere : std::cout;
    std::ostream& diagnostics = line.quiet ? nowhere : std::cerr;
    if (line.quiet) {
        ProgressMeter::silence();
    }
    warnIgnoredArguments(kProgram, line, diagnostics);
    try {
        return importShapefile(line.operands[0], line.operands[1], progress, diagnostics);
    } catch (const VarqError& error) {
        return reportFailure(error.what(), error.exitStatus());
    } catch (const std::bad_alloc&) {
        return reportFailure("out of memory", 1);
    } catch (const std::exception& error) {
        return reportFailure(error.what(), 1);
    }
}

}  // namespace varq

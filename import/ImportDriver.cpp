#include "ImportDriver.h"

#include <iostream>
#include <new>

#include "ConstraintWriter.h"
#include "Diagnostics.h"
#include "FileStem.h"
#include "OutputFile.h"
#include "PrefixedLines.h"
#include "ShapefileCompanions.h"
#include "ShapefileDumper.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {

namespace {

constexpr int kUsageStatus = 2;
const char* const kFieldListCopy = "Temp$$$.dbf.fld";

void printUsage() { std::cerr << "usage: varqimport <shapefile> <output main file>\n"; }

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
    diagnostics << dump.records << " records read, " << writer.objects << " objects written, "
              << writer.triangles << " triangles; " << describeWarnings(warnings) << std::endl;
}

int importShapefile(const std::string& shapefile, const std::string& outputName, std::ostream& diagnostics) {
    // every derived file sits beside the main file and is named from its stem
    const std::string effPath = companionPath(outputName, ".eff");
    const DumpSummary dump = dumpShapefile(shapefile, effPath, std::cout, diagnostics);
    copyFieldList(effPath + ".fld");
    copyShapefileCompanions(shapefile, outputName);
    const WriterSummary writer = ConstraintWriter(std::cout, diagnostics).writeDatabase(effPath, outputName);
    printSummary(dump, writer, diagnostics);
    return 0;
}

int reportFailure(const std::string& message, int status, std::ostream& diagnostics) {
    std::cout.flush();
    if (!message.empty()) {
        diagnostics << message << '\n';
    }
    return status;
}

}  // namespace

int runImport(const std::vector<std::string>& arguments) {
    if (arguments.size() != 2 || fileStem(arguments[1]).empty()) {
        printUsage();
        return kUsageStatus;
    }
    // every message on standard error carries the program's name, once
    PrefixedLines messages(std::cerr, "varqimport: ");
    std::ostream& diagnostics = messages.stream();
    try {
        return importShapefile(arguments[0], arguments[1], diagnostics);
    } catch (const VarqError& error) {
        return reportFailure(error.what(), error.exitStatus(), diagnostics);
    } catch (const std::bad_alloc&) {
        return reportFailure("out of memory", 1, diagnostics);
    } catch (const std::exception& error) {
        return reportFailure(error.what(), 1, diagnostics);
    }
}

}  // namespace varq

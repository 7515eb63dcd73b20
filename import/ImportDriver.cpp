#include "ImportDriver.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "CommandLine.h"
#include "CompanionFiles.h"
#include "ConstraintWriter.h"
#include "Diagnostics.h"
#include "FileSetWriter.h"
#include "FileStem.h"
#include "HeapReuse.h"
#include "InputOutputCheck.h"
#include "LayerPicture.h"
#include "OutputFile.h"
#include "ProgramFrame.h"
#include "RunLock.h"
#include "ShapefileCompanions.h"
#include "ShapefileDumper.h"
#include "StandardOutput.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {

namespace {

const ProgramInfo kProgram{"varqimport", "<shapefile> <output main file>",
                           "Converts an ESRI shapefile set into a constraint database file set."};

// The writer reads the field names from a fixed-name copy of the field list,
// every line of it followed by a line break (an empty list gives one).
void copyFieldList(const std::string& fieldListPath, const std::string& copyPath) {
    TextLineReader source(fieldListPath);
    OutputFile target(copyPath, OldFile::ReplacedWhenLarge);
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
    warnings["deleted record left out"] += dump.deletedRecords;
    warnings["record without attribute values"] += dump.recordsWithoutValues;
    warnings["ring of fewer than three corners"] += dump.degenerateRings;
    warnings["record whose Z and M values are left out"] += dump.zOrMRecords;
    diagnostics << dump.records << " records read, " << writer.objects << " objects written, ";
    if (dump.kind == LayerKind::Points) {
        diagnostics << writer.points << " points; ";
    } else if (dump.kind == LayerKind::Lines) {
        diagnostics << writer.segments << " segments; ";
    } else {
        diagnostics << writer.triangles << " triangles; ";
    }
    diagnostics << describeWarnings(warnings) << std::endl;
}

// Every file the import reads and writes, checked before anything is
// written: no output or working file is an input, nor another output.
void checkRunFiles(const std::string& shapefile, const std::string& outputName, const std::string& workFolder,
                   InputOutputCheck& check) {
    for (const std::string& input : shapefileSetFiles(shapefile)) {
        check.addInput(input);
    }
    const std::string effPath = companionPath(outputName, ".eff");
    for (const std::string& output :
         {effPath, effPath + ".fld", workFolder + kFieldListName, workFolder + kScratchName, outputName,
          companionPath(outputName, ".def"), companionPath(outputName, ".info")}) {
        check.addOutput(output);
    }
    check.check();
}

// A run holds about ten times the geometry file's size at its peak, most of
// it in the big buffers of one record: the heap is grown and advised for
// large pages at once, up to that, which spares most of the page faults of
// a record of millions of vertices.
void reserveHeapForRecords(const std::string& shapefile) {
    constexpr unsigned long long kTimesGeometry = 8;
    constexpr unsigned long long kMost = 512ULL << 20;
    std::error_code error;
    for (const std::string& file : shapefileSetFiles(shapefile)) {
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (!error) {
            adviseLargePagesAhead(static_cast<size_t>(std::min(kMost, kTimesGeometry * size)));
            return;
        }
    }
}

// Nothing is written before the run holds its working folder and has checked
// that it overwrites none of its inputs. The main file, its two companions
// and the coordinate system and encoding carried along are put in place
// together at the end.
int importShapefile(const std::string& shapefile, const std::string& outputName, const std::string& workFolder,
                    const std::string& svgPath, const ProgressReport& showProgress, std::ostream& progress,
                    std::ostream& diagnostics) {
    RunLock lock(workFolder, diagnostics);
    // every derived file sits beside the main file and is named from its stem
    const std::string effPath = companionPath(outputName, ".eff");
    FileSetWriter outputs;
    InputOutputCheck check;
    const std::vector<CompanionFile> companions = shapefileCompanions(shapefile, outputName);
    addCompanions(companions, outputs, check);
    const std::string fieldDefinitionsPath = companionPath(outputName, ".fields");
    check.addOutput(fieldDefinitionsPath);
    const std::string fieldDefinitionsWriting = outputs.add(fieldDefinitionsPath);
    if (!svgPath.empty()) {
        check.addOutput(svgPath);
    }
    checkRunFiles(shapefile, outputName, workFolder, check);

    reserveHeapForRecords(shapefile);
    const DumpSummary dump = dumpShapefile(shapefile, effPath, progress, diagnostics, showProgress);
    copyFieldList(effPath + ".fld", workFolder + kFieldListName);
    copyCompanions(companions, outputs);
    writeFieldDefinitions(fieldDefinitionsWriting, dump.fields);
    ConstraintWriter writer(progress, diagnostics, workFolder);
    writer.showProgress = showProgress;
    writer.expectedLongestLine = dump.longestLine;
    LayerPicture picture;
    if (!svgPath.empty()) {
        writer.picture = &picture;
        writer.pictureWriting = outputs.add(svgPath);
    }
    const WriterSummary written = writer.writeDatabase(effPath, outputName, outputs, dump.kind);
    printSummary(dump, written, diagnostics);
    checkProgressWritten(progress);
    return 0;
}

}  // namespace

int runImport(const std::vector<std::string>& arguments) {
    return runProgram(kProgram, arguments, "output main file", "has no name to derive the companions' names from",
                      [](const RunRequest& request, std::ostream& progress, std::ostream& diagnostics) {
                          return importShapefile(request.input, request.output, request.workFolder,
                                                 request.svgPath, request.showProgress, progress, diagnostics);
                      });
}

}  // namespace varq

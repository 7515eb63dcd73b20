#include "ExportDriver.h"

#include "ByteChannel.h"
#include "CommandLine.h"
#include "CompanionFiles.h"
#include "ConstraintTranslator.h"
#include "ExportPipeline.h"
#include "FileCopy.h"
#include "FileRewrite.h"
#include "FileSetWriter.h"
#include "FileStem.h"
#include "GrammarChecker.h"
#include "InputOutputCheck.h"
#include "InputStager.h"
#include "LayerPicture.h"
#include "PlacedLines.h"
#include "PreparingSink.h"
#include "ProgramFrame.h"
#include "RunLock.h"
#include "ShapefileWriter.h"
#include "StandardOutput.h"
#include "TextLineReader.h"
#include "TupleQueue.h"
#include "VarqError.h"

namespace varq {

namespace {

const ProgramInfo kProgram{"varqexport", "<main file> <shapefile base name>",
                           "Converts a constraint database file set into an ESRI shapefile set."};

// "counties.txt:12: unexpected '>'", for the token at which the check stopped
std::string describeCheckFailure(const std::string& mainFileName, const InputStager& stager,
                                 const GrammarChecker& checker) {
    const long long line = stager.mainFileLine(checker.failedLine());
    std::string place = mainFileName + ":";
    if (line > 0) {
        place += std::to_string(line) + ":";
    }
    return place + " " + checker.failure();
}

// "counties.txt:12: tuple 5 (id 3, ...): its half-planes leave its cell without bound ..."
std::string describeUnboundedCell(const std::string& mainFileName, const InputStager& stager,
                                  const UnboundedCellError& error) {
    const long long line = error.stagedLine() > 0 ? stager.mainFileLine(error.stagedLine()) : 0;
    std::string place = mainFileName + ":";
    if (line > 0) {
        place += std::to_string(line) + ":";
    }
    return place + " " + error.what();
}

// The run's closing line on standard error: the objects read, the records
// the shapefile set holds, and the warnings of every pass by kind. Points and
// segments are named when there are any: a layer of areas reads as before.
void printSummary(const TranslationSummary& summary, const WarningCounts& stagingWarnings,
                  const ShapefileBuilder& shapefile, std::ostream& diagnostics) {
    WarningCounts warnings = stagingWarnings;
    addWarnings(warnings, summary.warnings);
    addWarnings(warnings, shapefile.warnings());
    diagnostics << summary.groups << " objects read, " << shapefile.records() << " written, "
                << summary.triangles << " triangles";
    if (summary.points > 0) {
        diagnostics << ", " << summary.points << " points";
    }
    if (summary.segments > 0) {
        diagnostics << ", " << summary.segments << " segments";
    }
    diagnostics << "; " << describeWarnings(warnings) << std::endl;
}

// Files that describe a shapefile set beside its three: spatial indexes and
// metadata, which an old set's would describe wrongly.
const char* const kDerivedCompanions[] = {".qix", ".sbn", ".sbx", ".qpj", ".shp.xml"};

// The coordinate system (<base>.prj) and text encoding (<base>.cpg) of the
// file set travel to the shapefile set when the file set has them; the
// shapefile set's old ones go otherwise.
std::vector<CompanionFile> carriedCompanions(const std::string& mainFileName, const std::string& outputName) {
    const std::string outputBase = shapefileSetName(outputName);
    std::vector<CompanionFile> companions;
    for (const char* extension : {".prj", ".cpg"}) {
        const std::string source = companionPath(mainFileName, extension);
        companions.push_back({fileExists(source) ? source : "", outputBase + extension});
    }
    return companions;
}

// Every file the export reads and writes, checked before anything is
// written: the outputs and the working files are not inputs, nor one another.
void checkRunFiles(const std::string& mainFileName, const std::string& workFolder, const std::string& outputBase,
                   InputOutputCheck& check) {
    check.addInput(mainFileName);
    check.addInput(companionPath(mainFileName, ".def"));
    check.addInput(companionPath(mainFileName, ".info"));
    check.addInput(companionPath(mainFileName, ".fields"));
    for (const char* name : kWorkingFiles) {
        check.addOutput(workFolder + name);
    }
    for (const char* extension : {".shp", ".shx", ".dbf"}) {
        check.addOutput(outputBase + extension);
    }
    check.check();
}

// The shapefile set's companions that the new set does not have go with it.
void leaveOutDerivedCompanions(const std::string& outputBase, FileSetWriter& outputs, InputOutputCheck& check) {
    for (const char* extension : kDerivedCompanions) {
        outputs.leaveOut(outputBase + extension);
        check.addRemoved(outputBase + extension);
    }
}

// What the passes that run side by side leave for the run's closing summary.
struct SideBySideResult {
    WarningCounts stagingWarnings;
    TranslationSummary summary;
};

// Thrown by the checking pass when the staged main file fails the check; the
// place is described once staging has ended.
struct FailedCheck {};

// Staging, checking, translation and the shapefile's first pass run at once,
// each on a thread of its own, each handing its work to the next in memory:
// staging sends first.imd's bytes as it writes them, the checker every tuple
// it has checked, the translation output.eff.imd's bytes. The files come out
// as if the passes ran one after another; the translation of a file that
// fails the check, and the shapes made from it, are dropped. Each pass's
// messages are shown as it ends, in pass order.
void runSideBySide(const std::string& mainFileName, const std::string& workFolder,
                   DeferredWorkingFile& polygonLineFile, ShapefileBuilder& shapefile, LayerPicture* picture,
                   const ProgressReport& showProgress, SideBySideResult& result, std::ostream& progress,
                   std::ostream& diagnostics) {
    ExportPipeline pipeline;
    auto& stagedMainFile = pipeline.addLink<ByteChannel>();
    auto& tuples = pipeline.addLink<TupleQueue>();
    auto& polygonLines = pipeline.addLink<ByteChannel>();
    ExportPipeline::Pass& staging = pipeline.addPass(nullptr, &stagedMainFile);
    ExportPipeline::Pass& checking = pipeline.addPass(&stagedMainFile, &tuples);
    ExportPipeline::Pass& translation = pipeline.addPass(&tuples, &polygonLines);
    ExportPipeline::Pass& shapes = pipeline.addPass(&polygonLines, nullptr);

    InputStager stager(staging.progress(), staging.diagnostics(), workFolder, showProgress);
    // every checked tuple's triangle is prepared on the checker's thread
    PreparingSink preparedTuples(tuples.queue);
    GrammarChecker checker(checking.progress(), preparedTuples, workFolder + "first.imd",
                           workFolder + "second.imd");
    ConstraintTranslator translator(translation.progress(), translation.diagnostics());
    translator.tokenStreamName = workFolder + "second.imd";
    translator.valueFileName = workFolder + "def.imd";
    translator.outputName = workFolder + "output.eff.imd";
    // written aside, in place only once the check has passed
    translator.writingName = polygonLineFile.writingPath();
    translator.outputCopy = &polygonLines.queue;
    // the shapes take the objects' vertices as placed instead of reading back their text
    PlacedLines placedLines;
    translator.placedLines = &placedLines;
    translator.valueSourceName = companionPath(mainFileName, ".def");
    translator.picture = picture;
    // inputs open and def.imd written before any pass starts
    stager.open(mainFileName);

    staging.work = [&] { stager.stageMainFile(&stagedMainFile.queue); };
    checking.work = [&] {
        try {
            checker.initialize(stagedMainFile.queue);
        } catch (...) {
            checking.progress() << "Parser Initialization Failed" << std::endl;
            throw;
        }
        if (!checker.check()) {
            throw FailedCheck();
        }
    };
    translation.work = [&] {
        result.summary = translator.translate(tuples.queue);
        // the translation ends well only once the check has passed
        polygonLineFile.putInPlace();
    };
    shapes.work = [&] {
        TextLineReader lines(translator.outputName, polygonLines.queue);
        shapefile.readLines(lines, shapes.progress(), &placedLines);
        placedLines.release();
    };
    try {
        pipeline.run(progress, diagnostics);
    } catch (const FailedCheck&) {
        throw VarqError(describeCheckFailure(mainFileName, stager, checker));
    } catch (const UnboundedCellError& error) {
        throw VarqError(describeUnboundedCell(mainFileName, stager, error));
    }
    result.stagingWarnings = stager.warnings();
}

// The passes of one export. The messages of each pass come out in the order
// of the passes, and the first pass that failed is the one reported. Nothing
// is written before the run holds its working folder and has checked that it
// overwrites none of its inputs; the shapefile set and its companions are put
// in place together at the end, and output.eff.imd once the check has passed
// (a file that fails it leaves the earlier run's in place).
int exportFileSet(const std::string& mainFileName, const std::string& outputName, const std::string& workFolder,
                  const std::string& svgPath, const ProgressReport& showProgress, std::ostream& progress,
                  std::ostream& diagnostics) {
    RunLock lock(workFolder, diagnostics);
    FileSetWriter outputs;
    InputOutputCheck check;
    ShapefileBuilder shapefile(workFolder + "output.eff.imd", outputName, workFolder + "DBF$$$.fld", &outputs);
    const std::vector<CompanionFile> companions = carriedCompanions(mainFileName, outputName);
    addCompanions(companions, outputs, check);
    leaveOutDerivedCompanions(shapefileSetName(outputName), outputs, check);
    LayerPicture picture;
    const std::string pictureWriting = svgPath.empty() ? std::string() : outputs.add(svgPath);
    if (!svgPath.empty()) {
        check.addOutput(svgPath);
    }
    checkRunFiles(mainFileName, workFolder, shapefileSetName(outputName), check);

    SideBySideResult run;
    shapefile.useFieldDefinitions(companionPath(mainFileName, ".fields"));
    DeferredWorkingFile polygonLineFile(workFolder + "output.eff.imd");
    runSideBySide(mainFileName, workFolder, polygonLineFile, shapefile, svgPath.empty() ? nullptr : &picture,
                  showProgress, run, progress, diagnostics);
    shapefile.finish(progress, diagnostics);
    copyCompanions(companions, outputs);
    if (!svgPath.empty()) {
        picture.write(pictureWriting);
    }
    checkProgressWritten(progress);
    outputs.commit(diagnostics);

    progress << std::endl << "Final output in .eff format : output.eff" << std::endl << std::endl;
    printSummary(run.summary, run.stagingWarnings, shapefile, diagnostics);
    checkProgressWritten(progress);
    return 0;
}

}  // namespace

int runExport(const std::vector<std::string>& arguments) {
    return runProgram(kProgram, arguments, "output name", "has no name for the files of the shapefile set",
                      [](const RunRequest& request, std::ostream& progress, std::ostream& diagnostics) {
                          return exportFileSet(request.input, request.output, request.workFolder,
                                               request.svgPath, request.showProgress, progress, diagnostics);
                      });
}

}  // namespace varq

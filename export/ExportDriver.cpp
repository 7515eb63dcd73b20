#include "ExportDriver.h"

#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>

#include "ByteChannel.h"
#include "ConstraintTranslator.h"
#include "DeferredOutput.h"
#include "FileCopy.h"
#include "FileStem.h"
#include "GrammarChecker.h"
#include "InputStager.h"
#include "PassThread.h"
#include "PrefixedLines.h"
#include "ShapefileWriter.h"
#include "TextLineReader.h"
#include "TupleQueue.h"
#include "VarqError.h"

namespace varq {

namespace {

constexpr int kUsageStatus = 2;

// "counties.txt:12: unexpected '>'" or "counties.txt:12: malformed term '2z': ...",
// for the token at which the check stopped
std::string describeCheckFailure(const std::string& mainFileName, const InputStager& stager,
                                 const GrammarChecker& checker) {
    const long long line = stager.mainFileLine(checker.failedLine());
    std::string place = mainFileName + ":";
    if (line > 0) {
        place += std::to_string(line) + ":";
    }
    return place + " " + checker.failure();
}

// The run's closing line on standard error: the objects read, the records
// the shapefile set holds, and the warnings of every pass by kind.
void printSummary(const TranslationSummary& summary, const WarningCounts& stagingWarnings,
                  const ShapefileBuilder& shapefile, std::ostream& diagnostics) {
    WarningCounts warnings = stagingWarnings;
    addWarnings(warnings, summary.warnings);
    addWarnings(warnings, shapefile.warnings());
    diagnostics << summary.groups << " objects read, " << shapefile.records() << " written, "
                << summary.triangles << " triangles; " << describeWarnings(warnings) << std::endl;
}

// The coordinate system (<base>.prj) and text encoding (<base>.cpg) of the
// file set travel to the shapefile set when the file set has them.
void copyCoordinateSystemAndEncoding(const std::string& mainFileName, const std::string& outputName) {
    const std::string outputBase = shapefileSetName(outputName);
    for (const char* extension : {".prj", ".cpg"}) {
        copyFileIfPresent(companionPath(mainFileName, extension), outputBase + extension);
    }
}

// What the passes that run side by side left behind: each one's messages, and
// what went wrong.
struct SideBySidePasses {
    DeferredOutput stagingOutput;
    DeferredOutput checkingOutput;
    DeferredOutput translationOutput;
    DeferredOutput shapeOutput;
    std::exception_ptr stagingFailure;
    std::exception_ptr checkingFailure;
    std::exception_ptr translationFailure;
    std::exception_ptr shapeFailure;
    bool checkerInitializationFailed = false;
    bool valid = false;
    bool translationCancelled = false;
    std::string checkFailure;  // where a failed check stopped, for standard error
    WarningCounts stagingWarnings;
    TranslationSummary summary;
};

// Staging, checking, translation and the shapefile's first pass run at once,
// each on a thread of its own (checking on this one), each handing its work
// to the next in memory: staging sends first.imd's bytes as it writes them,
// the checker every tuple it has checked (read as the translation would read
// it from second.imd), the translation output.eff.imd's bytes. The files come
// out as if the passes ran one after another; the translation of a file that
// fails the check, and the shapes made from it, are dropped.
void runSideBySide(const std::string& mainFileName, ShapefileBuilder& shapefile, SideBySidePasses& run) {
    InputStager stager(run.stagingOutput.progress(), run.stagingOutput.diagnostics());
    GrammarChecker checker(run.checkingOutput.progress());
    ConstraintTranslator translator(run.translationOutput.progress(), run.translationOutput.diagnostics());
    // inputs open and def.imd written before any other pass starts
    stager.open(mainFileName);

    ByteChannel stagedMainFile;
    TupleQueue tuples;
    ByteChannel polygonLines;
    translator.outputCopy = &polygonLines;
    translator.valueSourceName = companionPath(mainFileName, ".def");
    PassThread staging;
    PassThread translation;
    PassThread shapes;
    // a pass that cannot start (no thread to be had) fails the run like the
    // check would: every channel is let go, so no pass waits for another
    try {
        staging.start([&] { stager.stageMainFile(&stagedMainFile); });
        translation.start([&] {
            try {
                run.summary = translator.translate(tuples);
                polygonLines.finish();
            } catch (const ChannelCancelled&) {
                run.translationCancelled = true;
                polygonLines.cancel();
            } catch (...) {
                tuples.stopReceiving();
                polygonLines.cancel();
                throw;
            }
        });
        shapes.start([&] {
            try {
                TextLineReader lines(translator.outputName, polygonLines);
                shapefile.readLines(lines, run.shapeOutput.progress());
            } catch (const ChannelCancelled&) {
                // the translation stopped: its failure, if any, is the one reported
            } catch (...) {
                polygonLines.stopReceiving();
                throw;
            }
            // the lines after the one that ends the data are not needed
            polygonLines.stopReceiving();
        });
        run.checkerInitializationFailed = true;
        checker.initialize(stagedMainFile, tuples);
        run.checkerInitializationFailed = false;
        run.valid = checker.check();
    } catch (...) {
        run.checkingFailure = std::current_exception();
        stagedMainFile.stopReceiving();
        polygonLines.stopReceiving();
    }
    if (run.valid) {
        tuples.finish();
    } else {
        tuples.cancel();
    }
    run.stagingFailure = staging.join();
    run.translationFailure = translation.join();
    run.shapeFailure = shapes.join();
    run.stagingWarnings = stager.warnings();
    // a check that ran to its end and failed (any earlier failure is a checkingFailure)
    if (!run.valid && !run.checkingFailure && !run.stagingFailure) {
        run.checkFailure = describeCheckFailure(mainFileName, stager, checker);
    }
    if (run.translationCancelled) {
        // a translation cut short leaves no half-written file behind
        ::unlink(translator.outputName.c_str());
    }
}

// The passes of one export. The messages of each pass come out in the order
// of the passes, and the first pass that failed is the one reported.
int exportFileSet(const std::string& mainFileName, const std::string& outputName, std::ostream& progress,
                  std::ostream& diagnostics) {
    SideBySidePasses run;
    ShapefileBuilder shapefile("output.eff.imd", outputName);
    runSideBySide(mainFileName, shapefile, run);
    run.stagingOutput.replay(progress, diagnostics);
    if (run.stagingFailure) {
        std::rethrow_exception(run.stagingFailure);
    }
    run.checkingOutput.replay(progress, diagnostics);
    if (run.checkerInitializationFailed) {
        progress << "Parser Initialization Failed" << std::endl;
    }
    if (run.checkingFailure) {
        std::rethrow_exception(run.checkingFailure);
    }
    if (!run.valid) {
        diagnostics << run.checkFailure << std::endl;
        return 1;
    }
    run.translationOutput.replay(progress, diagnostics);
    if (run.translationFailure) {
        std::rethrow_exception(run.translationFailure);
    }
    run.shapeOutput.replay(progress, diagnostics);
    if (run.shapeFailure) {
        std::rethrow_exception(run.shapeFailure);
    }
    shapefile.finish(progress, diagnostics);
    copyCoordinateSystemAndEncoding(mainFileName, outputName);

    progress << std::endl << "Final output in .eff format : output.eff" << std::endl << std::endl;
    printSummary(run.summary, run.stagingWarnings, shapefile, diagnostics);
    return 0;
}

}  // namespace

int runExport(const std::vector<std::string>& arguments) {
    // an output name without a stem ("", ".", "out/") would make hidden files
    if (arguments.size() < 2 || fileStem(arguments[1]).empty()) {
        std::cerr << "usage: varqexport <main file> <shapefile base name>" << std::endl;
        return kUsageStatus;
    }
    // every message on standard error carries the program's name
    PrefixedLines messages(std::cerr, "varqexport: ");
    std::ostream& diagnostics = messages.stream();
    try {
        return exportFileSet(arguments[0], arguments[1], std::cout, diagnostics);
    } catch (const VarqError& error) {
        if (*error.what() != '\0') {
            diagnostics << error.what() << std::endl;
        }
        return error.exitStatus();
    } catch (const std::bad_alloc&) {
        diagnostics << "out of memory" << std::endl;
    } catch (const std::exception& error) {
        diagnostics << error.what() << std::endl;
    }
    return 1;
}

}  // namespace varq

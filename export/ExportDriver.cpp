#include "ExportDriver.h"

#include <exception>
#include <iostream>
#include <new>

#include "ConstraintTranslator.h"
#include "FileCopy.h"
#include "FileStem.h"
#include "GrammarChecker.h"
#include "InputStager.h"
#include "ShapefileWriter.h"
#include "VarqError.h"

namespace varq {

namespace {

constexpr int kUsageStatus = 2;

// "counties.txt:12: unexpected '>'", for the token at which the check stopped
std::string describeCheckFailure(const std::string& mainFileName, const InputStager& stager,
                                 const GrammarChecker& checker) {
    const long long line = stager.mainFileLine(checker.failedLine());
    std::string place = mainFileName + ":";
    if (line > 0) {
        place += std::to_string(line) + ":";
    }
    return place + " unexpected " + checker.failedToken();
}

// The run's closing line on standard error: what was read and written, and
// the warnings by kind.
void printSummary(const TranslationSummary& summary, std::ostream& diagnostics) {
    diagnostics << "varqexport: " << summary.groups << " objects read, " << summary.objects << " written, "
                << summary.triangles << " triangles; " << describeWarnings(summary.warnings) << std::endl;
}

// The coordinate system (<base>.prj) and text encoding (<base>.cpg) of the
// file set travel to the shapefile set when the file set has them.
void copyCoordinateSystemAndEncoding(const std::string& mainFileName, const std::string& outputName) {
    const std::string outputBase = shapefileSetName(outputName);
    for (const char* extension : {".prj", ".cpg"}) {
        copyFileIfPresent(companionPath(mainFileName, extension), outputBase + extension);
    }
}

// The passes of one export, one after another; the working objects live for
// the whole run and go in the reverse order of their making.
int exportFileSet(const std::string& mainFileName, const std::string& outputName, std::ostream& progress,
                  std::ostream& diagnostics) {
    InputStager stager(progress, diagnostics);
    GrammarChecker checker(progress);
    ConstraintTranslator translator(progress, diagnostics);

    stager.stage(mainFileName, outputName);
    try {
        checker.initialize();
    } catch (const VarqError&) {
        progress << "Parser Initialization Failed" << std::endl;
        throw;
    }
    if (!checker.check()) {
        diagnostics << describeCheckFailure(mainFileName, stager, checker) << std::endl;
        return 1;
    }
    const TranslationSummary summary = translator.translate();
    buildShapefile("output.eff.imd", outputName, progress, diagnostics);
    copyCoordinateSystemAndEncoding(mainFileName, outputName);

    progress << std::endl << "Final output in .eff format : output.eff" << std::endl << std::endl;
    printSummary(summary, diagnostics);
    return 0;
}

}  // namespace

int runExport(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) {
        std::cerr << "usage: varqexport <main file> <shapefile base name>" << std::endl;
        return kUsageStatus;
    }
    try {
        return exportFileSet(arguments[0], arguments[1], std::cout, std::cerr);
    } catch (const VarqError& error) {
        if (*error.what() != '\0') {
            std::cerr << error.what() << std::endl;
        }
        return error.exitStatus();
    } catch (const std::bad_alloc&) {
        std::cerr << "varqexport: out of memory" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "varqexport: " << error.what() << std::endl;
    }
    return 1;
}

}  // namespace varq

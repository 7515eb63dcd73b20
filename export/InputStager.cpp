#include "InputStager.h"

#include <sys/stat.h>

#include <algorithm>
#include <ostream>

#include "ByteChannel.h"
#include "FileCopy.h"
#include "FileStem.h"
#include "OutputFile.h"
#include "ProgressMeter.h"
#include "StagingFilter.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {

namespace {

// the warning's kind, as the run's summary names it
const char* const kNoFieldNames = "file set without field names";

// every file an export writes under a fixed name
const char* const kWorkingFiles[] = {"first.imd", "def.imd", "DBF$$$.fld", "second.imd", "output.eff.imd"};

}  // namespace

InputStager::InputStager(std::ostream& progress, std::ostream& diagnostics, std::string workFolder)
    : progress_(progress), warnings_(diagnostics), workFolder_(std::move(workFolder)) {}

bool InputStager::keepLine(std::string& line) {
    if (isDroppedLine(line)) {
        return false;
    }
    // the scanner reads ';' as the end of a tuple and '.' as part of a word
    if (!line.empty() && line.back() == '.') {
        line.back() = ';';
    }
    return true;
}

bool InputStager::extractFieldList(const std::string& line, std::string& fieldList) {
    fieldList.clear();
    const size_t open = line.find('(');
    if (open == std::string::npos) {
        return false;
    }
    const size_t close = line.find(')', open + 1);
    if (close == std::string::npos) {
        return false;
    }
    for (size_t i = open + 1; i < close; ++i) {
        if (line[i] != '(') {
            fieldList += line[i];
        }
    }
    return true;
}

// reading a file that this run overwrites would destroy it
void InputStager::refuseWorkingFile(const std::string& path) const {
    for (const char* name : kWorkingFiles) {
        if (sameFile(path, workFolder_ + name)) {
            throw VarqError("cannot use '" + path + "' as input: it is the working file '" + name +
                            "', which this program overwrites");
        }
    }
}

InputStager::~InputStager() = default;

void InputStager::stage(const std::string& mainFileName, const std::string& shapefileBaseName) {
    (void)shapefileBaseName;
    open(mainFileName);
    stageMainFile(nullptr);
}

void InputStager::open(const std::string& mainFileName) {
    mainFileName_ = mainFileName;
    const std::string valuePath = companionPath(mainFileName, ".def");
    refuseWorkingFile(mainFileName);
    refuseWorkingFile(valuePath);
    // both inputs open before anything is written
    mainFile_ = std::make_unique<TextLineReader>(mainFileName);
    TextLineReader valueFile(valuePath);

    copyValueFile(valueFile);
    stagedMainFile_ = std::make_unique<OutputFile>(workFolder_ + "first.imd");
}

void InputStager::stageMainFile(ByteChannel* copy) {
    try {
        stagedMainFile_->copyTo(copy);
        filterMainFile(*mainFile_, *stagedMainFile_);
        stagedMainFile_->close();
    } catch (...) {
        if (copy != nullptr) {
            copy->cancel();
        }
        throw;
    }
    if (copy != nullptr) {
        copy->finish();
    }
    mainFile_.reset();
    stagedMainFile_.reset();
    progress_ << "Initial File Processing Done..." << std::endl;

    stageFieldList(companionPath(mainFileName_, ".info"));
}

void InputStager::copyValueFile(TextLineReader& valueFile) {
    OutputFile staged(workFolder_ + "def.imd");
    std::string_view line;
    while (valueFile.readLineView(line)) {
        staged.write(line);
        staged.put('\n');
    }
    staged.close();
}

void InputStager::filterMainFile(TextLineReader& mainFile, OutputFile& staged) {
    // the meter follows the whole export: the later passes keep close behind this one
    ProgressMeter meter("Exporting", mainFile.fileSize());
    // the whole lines of each read of the buffer in one go; a line across two
    // reads, and a last line without a line feed, alone
    std::string_view line;
    for (;;) {
        const std::string_view run = mainFile.takeBufferedLines();
        if (!run.empty()) {
            stageWholeLines(run, staged);
        } else if (mainFile.readLineView(line)) {
            stageLine(line, staged);
        } else {
            break;
        }
        meter.update(mainFile.bytesRead());
    }
}

void InputStager::stageFieldList(const std::string& infoPath) {
    OutputFile staged(workFolder_ + "DBF$$$.fld");
    progress_ << infoPath << std::endl;
    std::string fieldList;
    try {
        TextLineReader info(infoPath);
        std::string line;
        // the first line is the begin marker, the second the first object's rule
        if (!(info.readLine(line) && info.readLine(line) && extractFieldList(line, fieldList))) {
            warnings_.warn(kNoFieldNames, "'" + infoPath + "' has no field list on its second line; " +
                                              "the attribute fields get no names");
        }
    } catch (const VarqError& error) {
        warnings_.warn(kNoFieldNames, std::string(error.what()) + "; the attribute fields get no names");
    }
    staged.write(fieldList);
    staged.put('\n');
    staged.close();
}

long long InputStager::mainFileLine(long long stagedLine) const {
    try {
        TextLineReader mainFile(mainFileName_);
        std::string line;
        long long kept = 0;
        while (mainFile.readLine(line)) {
            if (stagedLine > 0 && keepLine(line) && ++kept == stagedLine) {
                return mainFile.lineNumber();
            }
        }
        if (stagedLine <= 0) {
            return mainFile.lineNumber();  // the end of the input: its last line
        }
    } catch (const VarqError&) {
        // the main file went away since staging: no line to name
    }
    return 0;
}

}  // namespace varq

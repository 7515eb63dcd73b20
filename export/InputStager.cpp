#include "InputStager.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "ByteChannel.h"
#include "FileCopy.h"
#include "FileStem.h"
#include "InputOutputCheck.h"
#include "OutputFile.h"
#include "ProgressMeter.h"
#include "StagingFilter.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {

namespace {

// the warning's kind, as the run's summary names it
const char* const kNoFieldNames = "file set without field names";

}  // namespace

const std::array<const char*, 5> kWorkingFiles = {"first.imd", "def.imd", "DBF$$$.fld", "second.imd",
                                                   "output.eff.imd"};

InputStager::InputStager(std::ostream& progress, std::ostream& diagnostics, std::string workFolder,
                         ProgressReport showProgress)
    : progress_(progress), showProgress_(std::move(showProgress)), warnings_(diagnostics),
      workFolder_(std::move(workFolder)) {}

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
void InputStager::refuseWorkingFiles(const std::string& mainFileName, const std::string& valuePath) const {
    InputOutputCheck check;
    check.addInput(mainFileName);
    check.addInput(valuePath);
    for (const char* name : kWorkingFiles) {
        check.addOutput(workFolder_ + name);
    }
    check.check();
}

InputStager::~InputStager() = default;

void InputStager::stage(const std::string& mainFileName, const std::string& shapefileBaseName) {
    (void)shapefileBaseName;
    open(mainFileName);
    stageMainFile(nullptr);
}

void InputStager::open(const std::string& mainFileName) {
    mainFileName_ = mainFileName;
    droppedLines_.clear();
    const std::string valuePath = companionPath(mainFileName, ".def");
    refuseWorkingFiles(mainFileName, valuePath);
    // both inputs open before anything is written
    mainFile_ = std::make_unique<TextLineReader>(mainFileName);
    TextLineReader valueFile(valuePath);

    copyValueFile(valueFile);
    stagedMainFile_ = std::make_unique<OutputFile>(workFolder_ + "first.imd");
}

void InputStager::stageMainFile(ByteChannel* copy) {
    stagedMainFile_->copyTo(copy);
    filterMainFile(*mainFile_, *stagedMainFile_);
    stagedMainFile_->close();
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
    ProgressMeter meter("Exporting", mainFile.fileSize(), showProgress_);
    // the whole lines of each read of the buffer in one go; a line across two
    // reads, and a last line without a line feed, alone
    std::string_view line;
    for (;;) {
        const std::string_view run = mainFile.takeBufferedLines();
        if (!run.empty()) {
            stageWholeLines(run, staged, droppedLines_);
        } else if (mainFile.readLineView(line)) {
            stageLine(line, staged, droppedLines_);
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

namespace {

// The byte at which line `line` (from 1) of a file starts, and the number of
// lines of the file (each ending with a line feed, as first.imd's do).
struct LineStart {
    unsigned long long offset = 0;
    long long lines = 0;
    bool found = false;
};

LineStart findLineStart(const std::string& path, long long line) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    LineStart start;
    if (!file) {
        return start;
    }
    std::vector<char> buffer(1 << 16);
    unsigned long long offset = 0;
    start.found = line == 1;
    size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        const char* p = buffer.data();
        const char* const end = p + read;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
            ++p;
            if (++start.lines == line - 1) {
                start.offset = offset + static_cast<unsigned long long>(p - buffer.data());
                start.found = true;
            }
        }
        offset += read;
    }
    return start;
}

}  // namespace

long long InputStager::mainFileLine(long long stagedLine) const {
    // every line of the main file is either a line of first.imd or a dropped one
    const LineStart start = findLineStart(workFolder_ + "first.imd", stagedLine);
    if (stagedLine <= 0) {
        return start.lines + static_cast<long long>(droppedLines_.size());  // the main file's last line
    }
    if (!start.found || stagedLine > start.lines) {
        return 0;
    }
    const auto droppedBefore = std::upper_bound(droppedLines_.begin(), droppedLines_.end(), start.offset);
    return stagedLine + static_cast<long long>(droppedBefore - droppedLines_.begin());
}

}  // namespace varq

#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <string>

#include "Diagnostics.h"
#include "ProgressMeter.h"
#include "StagingFilter.h"

namespace varq {

class ByteChannel;
class OutputFile;
class TextLineReader;

// Every file an export writes under a fixed name, in its working folder.
extern const std::array<const char*, 5> kWorkingFiles;

// The first pass of an export: splits a constraint database file set into the
// staged files the later passes read, in the work folder (the current one by
// default):
//   first.imd   the main file without its marker lines (a '%') and derived
//               rules (two or more '('), a line-final '.' turned into ';'
//   def.imd     a copy of <base>.def, line by line
//   DBF$$$.fld  the field list between the first '(' and the next ')' of
//               the second line of <base>.info
// The companions lie beside the main file (./data/counties.txt has
// ./data/counties.def and ./data/counties.info). Lines of any length are read
// whole.
class InputStager {
public:
    // The progress of the main file's staging goes to `showProgress`, which
    // follows the whole export: the later passes keep close behind this one.
    InputStager(std::ostream& progress, std::ostream& diagnostics, std::string workFolder = "",
                ProgressReport showProgress = ProgressReport());
    ~InputStager();

    // Stages the file set of `mainFileName`. The main file and <base>.def are
    // opened before anything is written; either failing throws VarqError naming
    // the file. A missing <base>.info, or one without a field list on its
    // second line, gives an empty field list and a warning. The shapefile base
    // name is not used here.
    void stage(const std::string& mainFileName, const std::string& shapefileBaseName);

    // The same in two steps, for a run whose passes go side by side: open()
    // opens both inputs, writes def.imd and creates first.imd (on the calling
    // thread, so a failure comes before any other pass starts);
    // stageMainFile() writes first.imd, sending its bytes also through `copy`
    // when given (its sender's end is the pipeline's to pass on), then DBF$$$.fld.
    void open(const std::string& mainFileName);
    void stageMainFile(ByteChannel* copy);

    // The line of the main file that became line `stagedLine` (from 1) of
    // first.imd; for 0 (the end of the input) the main file's last line; 0
    // when there is no such line. Found from first.imd and the places of the
    // lines staging dropped, so the main file (which may be a pipe) is not
    // read again; it costs nothing unless asked.
    long long mainFileLine(long long stagedLine) const;

    // The warnings of the pass by kind.
    const WarningCounts& warnings() const { return warnings_.counts(); }

    // The staging filter: false when the line is dropped (it holds a '%', or
    // two or more '('); otherwise rewrites a final '.' into ';' and returns true.
    static bool keepLine(std::string& line);

    // The field list of a field-list line: the text after its first '(' up to
    // the next ')', without further '('. False when the line has no such pair.
    static bool extractFieldList(const std::string& line, std::string& fieldList);

private:
    void refuseWorkingFiles(const std::string& mainFileName, const std::string& valuePath) const;
    void copyValueFile(TextLineReader& valueFile);
    void filterMainFile(TextLineReader& mainFile, OutputFile& staged);
    void stageFieldList(const std::string& infoPath);

    std::ostream& progress_;
    ProgressReport showProgress_;
    Diagnostics warnings_;
    std::string workFolder_;
    std::string mainFileName_;
    std::unique_ptr<TextLineReader> mainFile_;
    std::unique_ptr<OutputFile> stagedMainFile_;
    DroppedLines droppedLines_;
};

}  // namespace varq

#pragma once

#include <string>

#include "TextLineReader.h"

namespace varq {

// The value lines of an export's objects: the staged copy of <base>.def
// (def.imd), one line per object in the order of the objects. Messages name
// the .def file itself and its line (the copy has the same lines).
//
// Values are paired with objects by order alone, so the file must hold one
// line for every object, and only its last line may end with '.' (a '.' ends
// the data of the polygon line file: the objects after it would be lost).
// Blank lines at the end of the file are not value lines.
class ValueLines {
public:
    // Opens the copy; throws VarqError when it cannot be opened.
    ValueLines(const std::string& path, std::string sourceName);

    // The next object's value line; empty once the file has no line left.
    // Throws VarqError on a line holding '(' or ')', which would be read as
    // coordinates: a value writes them as %28 and %29.
    const std::string& next();

    // Reads the rest of the file and throws VarqError, naming the file and
    // both counts, when its number of value lines is not `objects` or a line
    // before its last ends with '.'. Returns the number of value lines.
    long long finish(long long objects);

private:
    void readLine();
    void noteLine();

    TextLineReader reader_;
    std::string sourceName_;
    std::string line_;
    bool exhausted_ = false;
    long long lines_ = 0;               // lines read so far
    long long valueLines_ = 0;          // up to the last line that is not blank
    long long firstDataEnd_ = 0;        // the first line ending with '.', 0 while none
};

}  // namespace varq

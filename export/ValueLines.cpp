/*
 * Reads value lines one at a time, refusing parentheses, and counts lines as they pass. finish()
 * then reads any lines left and checks that the lines up to the last non-blank one match the
 * number of objects. It also checks that no earlier line ended the data.
 */
#include "ValueLines.h"

#include "PolygonLineFile.h"
#include "VarqError.h"

namespace varq {

namespace {

// Spaces, tabs and carriage returns only; an empty line is blank too.
bool isBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

std::string lineCounts(long long valueLines, long long objects) {
    return std::to_string(valueLines) + " value line" + (valueLines == 1 ? "" : "s") + " for " +
           std::to_string(objects) + " object" + (objects == 1 ? "" : "s");
}

}  // namespace

ValueLines::ValueLines(const std::string& path, std::string sourceName)
    : reader_(path), sourceName_(std::move(sourceName)) {}

void ValueLines::readLine() {
    if (exhausted_ || !reader_.readLine(line_)) {
        exhausted_ = true;
        line_.clear();
        return;
    }
    noteLine();
}

void ValueLines::noteLine() {
    ++lines_;
    // Blank lines inside the file still count: lines "a", "", "b", "" give lines_ 4 and
    // valueLines_ 3.
    if (!isBlank(line_)) {
        valueLines_ = lines_;
    }
    // Only the first such line is kept, to name it in the message.
    if (firstDataEnd_ == 0 && lineEndsData(line_)) {
        firstDataEnd_ = lines_;
    }
}

const std::string& ValueLines::next() {
    readLine();
    // The first parenthesis of either kind decides the message and its escape.
    const size_t parenthesis = line_.find_first_of("()");
    if (parenthesis != std::string::npos) {
        const char c = line_[parenthesis];
        throw VarqError(sourceName_ + ":" + std::to_string(lines_) + ": a value holds '" + c +
                        "', which would be read as a coordinate (write it as " + (c == '(' ? "%28" : "%29") +
                        ")");
    }
    return line_;
}

long long ValueLines::finish(long long objects) {
    while (!exhausted_) {
        readLine();
    }
    // A '.' on the last value line passes; so does one followed only by blank lines.
    if (firstDataEnd_ != 0 && firstDataEnd_ < valueLines_) {
        throw VarqError(sourceName_ + ":" + std::to_string(firstDataEnd_) +
                        ": this value line ends with '.', which ends the data, but more lines follow it (" +
                        lineCounts(valueLines_, objects) + "); only the last line may end with '.'");
    }
    // Checked after the '.' test, so a line ending the data early is reported before the count.
    if (valueLines_ != objects) {
        throw VarqError(sourceName_ + " has " + lineCounts(valueLines_, objects) +
                        ": values are paired with objects in order, one line each");
    }
    return valueLines_;
}

}  // namespace varq

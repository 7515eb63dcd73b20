/*
 * Builds the value and description companion lines for each object from a shared list of field
 * names, whose count sets how many values every line carries. Value lines are held back one
 * object, because a line's terminator is known only once the next object arrives or the file is
 * finished. The expected order is writeFirstDescriptionLine, writeObject per object,
 * writeLastDescriptionLine, then finishValueFile.
 */
#include "CompanionWriter.h"

#include "PolygonLineFile.h"

#include "NumberFormat.h"
#include "TextLineReader.h"

namespace varq {

namespace {

const std::string& valueOrEmpty(const std::vector<std::string>& values, size_t index) {
    // Indexes past the end give this static empty string, so objects with fewer values than fields
    // get empty values.
    static const std::string empty;
    return index < values.size() ? values[index] : empty;
}

}  // namespace

std::vector<std::string> splitFieldList(std::string_view list) {
    const std::vector<std::string_view> pieces = splitAtCommas(list);
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

std::vector<std::string> readFieldList(const std::string& path) {
    TextLineReader reader(path);
    std::string list;
    std::string line;
    // Lines are joined with nothing between them, so "A,B" then "C" gives the names "A" and "BC".
    while (reader.readLine(line)) {
        list += line;
    }
    return splitFieldList(list);
}

bool valueIsQuoted(std::string_view value) {
    long long reading = 0;
    return !readLeadingInteger(value, reading) || reading == 0;
}

void appendValueLine(std::string& out, const std::vector<std::string>& values, size_t fieldCount) {
    // Always exactly fieldCount values: fieldCount 3 with the values {"x"} gives "x,,".
    for (size_t i = 0; i < fieldCount; ++i) {
        if (i > 0) {
            out += ',';
        }
        out += valueOrEmpty(values, i);
    }
}

void appendDescriptionLine(std::string& out, const std::vector<std::string>& names,
                           const std::vector<std::string>& values) {
    const size_t count = names.size();
    out += "CountyInfo(";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out += ',';
        }
        out += names[i];
    }
    out += "):- ";
    // each condition but the last two ends with a blank, the last but one
    // with nothing; the "," before every name after the first joins them
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out += ',';
        }
        out += names[i];
        out += " = ";
        const std::string& value = valueOrEmpty(values, i);
        if (valueIsQuoted(value)) {
            out += '"';
            out += value;
            out += '"';
        } else {
            out += value;
        }
        // With three names, only the first condition gets the blank: i=0 gives 0+2<3.
        if (i + 2 < count) {
            out += ' ';
        }
    }
    out += ".\n";
}

CompanionWriter::CompanionWriter(std::string infoPath, std::string defPath)
    : fieldNames_(1), info_(std::move(infoPath)), def_(std::move(defPath)) {}

void CompanionWriter::readFieldNames(const std::string& fieldListPath) {
    setFieldNames(readFieldList(fieldListPath));
}

void CompanionWriter::setFieldNames(std::vector<std::string> names) {
    fieldNames_ = std::move(names);
    if (fieldNames_.empty()) {
        // An empty list becomes one empty name, keeping the same one-field minimum.
        fieldNames_.emplace_back();
    }
}

void CompanionWriter::writeFirstDescriptionLine() { info_.write("begin%DEF%\n"); }

void CompanionWriter::writeObject(const std::vector<std::string>& values) {
    writeValueLine(values);
    writeDescriptionLine(values);
}

void CompanionWriter::writeValueLine(const std::vector<std::string>& values) {
    // A line that is still pending gets ";" here because another object has now come.
    if (hasPendingValueLine_) {
        def_.write(pendingValueLine_);
        def_.write(";\n");
    }
    pendingValueLine_.clear();
    appendValueLine(pendingValueLine_, values, fieldNames_.size());
    hasPendingValueLine_ = true;
}

void CompanionWriter::writeDescriptionLine(const std::vector<std::string>& values) {
    line_.clear();
    appendDescriptionLine(line_, fieldNames_, values);
    info_.write(line_);
}

void CompanionWriter::writeLastDescriptionLine() {
    info_.write("end%DEF%\n");
    info_.close();
}

void CompanionWriter::finishValueFile() {
    // With no objects, nothing is pending and the value companion is closed empty.
    if (hasPendingValueLine_) {
        def_.write(pendingValueLine_);
        def_.write(".\n");
        hasPendingValueLine_ = false;
    }
    def_.close();
}

}  // namespace varq

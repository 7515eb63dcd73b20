/*
 * Writes and reads the <base>.fields companion that carries a dBASE table's language-driver byte
 * and its field definitions. text() builds the lines and parse() takes them apart again: the first
 * through parseLanguageDriver, each later one through parseField. parseField reads the last three
 * words from the right with takeLastWord, so the name before them may hold blanks.
 * readFieldDefinitions checks the file's kind and size, reads it line by line and hands the joined
 * text to parse.
 */
#include "FieldDefinitions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "OutputFile.h"
#include "PolygonLineFile.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {

namespace {

const char* const kLanguageDriverLabel = "language driver 0x";
constexpr int kLargestWidth = 65535;  // a dBASE record is at most 65535 bytes long
constexpr int kLargestDecimals = 255;
// 65535 fields of the longest escaped name, with their type, width and decimals
constexpr off_t kLargestFileSize = off_t{65535} * 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A damaged table can give any byte as a type: one that is not a visible
// character is written as '?', which no export takes for a type it writes.
char printableType(char type) { return type > ' ' && type < 0x7f ? type : '?'; }

int hexDigit(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A whole number of plain decimal digits, at most `largest`.
bool readCount(std::string_view text, int largest, int& value) {
    // Five digits at most keep the long from overflowing and already cover 65535; a sign is
    // refused as a non-digit.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    long number = 0;
    for (char c : text) {
        if (!isDigit(c)) {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    if (number > largest) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

bool parseLanguageDriver(std::string_view line, int& languageDriver) {
    const std::string_view label(kLanguageDriverLabel);
    // The line must be the label followed by exactly two digits: "language driver 0x57" gives 5 *
    // 16 + 7 = 87. Either letter case is accepted, while text() writes lowercase.
    if (line.size() != label.size() + 2 || line.substr(0, label.size()) != label) {
        return false;
    }
    const int high = hexDigit(line[label.size()]);
    const int low = hexDigit(line[label.size() + 1]);
    if (high < 0 || low < 0) {
        return false;
    }
    languageDriver = high * 16 + low;
    return true;
}

// The word before position `end` (exclusive) that a single blank precedes;
// `end` moves to that blank.
bool takeLastWord(std::string_view line, size_t& end, std::string_view& word) {
    // Searching from end - 1 skips the blank that ended the previous word. For "MY NAME C 80 0"
    // (14 long), decimals "0" leaves end at 12, width "80" leaves 9, type "C" leaves 7, and the
    // name is "MY NAME".
    const size_t blank = line.rfind(' ', end == 0 ? 0 : end - 1);
    // No blank, or nothing before the end, means too few words; a doubled blank between the last
    // three words, or a trailing blank, gives an empty word and false.
    if (blank == std::string_view::npos || end == 0) {
        return false;
    }
    word = line.substr(blank + 1, end - blank - 1);
    end = blank;
    return !word.empty();
}

// "NAME C 80 0": false with `fault` when the line is not of that form.
bool parseField(std::string_view line, FieldDefinition& field, std::string& fault) {
    size_t end = line.size();
    std::string_view decimals;
    std::string_view width;
    std::string_view type;
    if (!takeLastWord(line, end, decimals) || !takeLastWord(line, end, width) ||
        !takeLastWord(line, end, type)) {
        fault = "expected a field's name, type letter, width and decimals";
        return false;
    }
    if (type.size() != 1) {
        fault = "the type of a field is one letter, not '" + std::string(type) + "'";
        return false;
    }
    // readCount allows 0, so a zero width is refused here, while decimals may be 0.
    if (!readCount(width, kLargestWidth, field.width) || field.width == 0) {
        fault = "the width of a field is a whole number from 1 to 65535, not '" + std::string(width) + "'";
        return false;
    }
    if (!readCount(decimals, kLargestDecimals, field.decimals)) {
        fault = "the decimals of a field are a whole number from 0 to 255, not '" + std::string(decimals) + "'";
        return false;
    }
    field.type = type[0];
    // Everything before the type's blank is the name, possibly empty; decodeValue undoes the
    // escaping that text() applies.
    field.name = decodeValue(line.substr(0, end));
    return true;
}

}  // namespace

std::string FieldDefinitions::text() const {
    char languageDriverText[8];
    // Masking to one byte keeps the output to two hex digits, which fits the buffer with its
    // terminator.
    std::snprintf(languageDriverText, sizeof languageDriverText, "%02x", languageDriver & 0xff);
    std::string out = kLanguageDriverLabel;
    out += languageDriverText;
    out += '\n';
    for (const FieldDefinition& field : fields) {
        appendEscapedValue(out, field.name);
        out += ' ';
        out += printableType(field.type);
        out += ' ' + std::to_string(field.width) + ' ' + std::to_string(field.decimals) + '\n';
    }
    return out;
}

bool FieldDefinitions::parse(std::string_view text, FieldDefinitions& into, std::string& fault,
                             long long& faultLine) {
    // into is reset first, so after a failure it holds only the fields read before the faulty
    // line.
    into = FieldDefinitions();
    long long lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line need not end in '\n'; a final '\n' adds no empty line, because the loop
        // stops once start reaches the end.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // A '\r' before the '\n' is dropped, so a file with CRLF line ends still parses.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++lineNumber;
        std::string what;
        if (lineNumber == 1) {
            if (!parseLanguageDriver(line, into.languageDriver)) {
                what = std::string("expected \"") + kLanguageDriverLabel + "\" and two hexadecimal digits";
            }
        } else {
            FieldDefinition field;
            if (parseField(line, field, what)) {
                into.fields.push_back(field);
            }
        }
        if (!what.empty()) {
            fault = what;
            faultLine = lineNumber;
            return false;
        }
    }
    if (lineNumber == 0) {
        fault = "the file is empty";
        faultLine = 1;
        return false;
    }
    return true;
}

void writeFieldDefinitions(const std::string& path, const FieldDefinitions& definitions) {
    OutputFile file(path);
    file.write(definitions.text());
    file.close();
}

bool readFieldDefinitions(const std::string& path, FieldDefinitions& into) {
    // one that is there but cannot be read is reported, not passed over
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // Only a missing file means there is none; any other stat failure goes on to the reader
        // instead of returning false.
        if (errno == ENOENT) {
            return false;
        }
    } else if (!S_ISREG(status.st_mode)) {
        throw VarqError(path + ": not a plain file");
    } else if (status.st_size > kLargestFileSize) {
        throw VarqError(path + ": " + std::to_string(status.st_size) +
                        " bytes, more than the definitions of a dBASE table take");
    }
    TextLineReader reader(path);
    std::string text;
    std::string line;
    while (reader.readLine(line)) {
        text += line;
        text += '\n';
    }
    std::string fault;
    long long faultLine = 0;
    if (!FieldDefinitions::parse(text, into, fault, faultLine)) {
        throw VarqError(path + ":" + std::to_string(faultLine) + ": " + fault);
    }
    return true;
}

}  // namespace varq

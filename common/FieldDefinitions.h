#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varq {

// One attribute field of a dBASE table as the table defines it.
struct FieldDefinition {
    std::string name;  // as the table holds it (not escaped)
    char type = 'C';   // dBASE type letter: C, N, F, D, L, ...
    int width = 0;
    int decimals = 0;
};

// The field definitions and the language-driver byte of an attribute table,
// as they travel beside a constraint database file set in <base>.fields:
//
//   language driver 0x57
//   NAME C 80 0
//   AREA N 24 15
//
// the byte in two hexadecimal digits, then one line per field in table order:
// its name (escaped as values are in the polygon line file, so that it holds
// no line break or ','), its type letter, width and decimals, separated by
// single blanks. A name may hold blanks, or be empty: the last three words of
// a line are the type letter, the width and the decimals. A type byte that is
// not a visible character is written as '?'.
struct FieldDefinitions {
    int languageDriver = 0;
    std::vector<FieldDefinition> fields;

    std::string text() const;

    // Reads the text of a companion; false with what is wrong in `fault` and
    // its line (from 1) in `faultLine` when it is not of the form above.
    static bool parse(std::string_view text, FieldDefinitions& into, std::string& fault, long long& faultLine);
};

// Writes the companion; throws VarqError naming the file on failure.
void writeFieldDefinitions(const std::string& path, const FieldDefinitions& definitions);

// Reads the companion at `path`: false when there is none. Throws VarqError
// naming the file (and the line) when it cannot be read, is not a plain file,
// is larger than any table's definitions or is not of the form.
bool readFieldDefinitions(const std::string& path, FieldDefinitions& into);

}  // namespace varq

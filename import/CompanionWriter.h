#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OutputFile.h"

namespace varq {

// The two companions of a constraint database main file, one line per object
// in the order of the objects:
// - the value companion <base>.def: the object's values joined by ",", every
//   line ending with ";" but the last, which ends with ".";
// - the description companion <base>.info: between "begin%DEF%" and
//   "end%DEF%", one CountyInfo rule per object pairing each field name with
//   the object's value, e.g.
//     CountyInfo(NAME,REGION,CODE):- NAME = "Oakdale" ,REGION = "Northern",CODE = 109.
// Values are written as given (escapes included). A value whose integer
// reading is 0 (names, 0, 0.5, an empty value) is quoted in the rule.
class CompanionWriter {
public:
    // Creates (or empties) both files.
    CompanionWriter(std::string infoPath, std::string defPath);

    // Takes the field names from a field list file (see readFieldList).
    void readFieldNames(const std::string& fieldListPath);
    void setFieldNames(std::vector<std::string> names);
    const std::vector<std::string>& fieldNames() const { return fieldNames_; }

    void writeFirstDescriptionLine();
    // One object: its value line, then its description line. An object with
    // fewer values than fields gets empty values for the rest; values beyond
    // the fields are left out.
    void writeObject(const std::vector<std::string>& values);
    void writeValueLine(const std::vector<std::string>& values);
    void writeDescriptionLine(const std::vector<std::string>& values);
    // Writes "end%DEF%" and closes the description companion.
    void writeLastDescriptionLine();
    // Ends the value companion's last line with "." and closes it.
    void finishValueFile();

private:
    std::vector<std::string> fieldNames_;
    OutputFile info_;
    OutputFile def_;
    // the value line written last waits here without its terminator, which
    // is ";" if another object follows and "." if not
    std::string pendingValueLine_;
    bool hasPendingValueLine_ = false;
    std::string line_;
};

// The field names of a field list file: its lines joined, split at every
// ",". An empty list gives one empty name.
std::vector<std::string> readFieldList(const std::string& path);
std::vector<std::string> splitFieldList(std::string_view list);

// Whether a value is quoted in a description line: its integer reading
// (optional white space, optional sign, digits) is 0 or missing.
bool valueIsQuoted(std::string_view value);

// A value line without its terminator: values 1 to fieldCount joined by ",".
void appendValueLine(std::string& out, const std::vector<std::string>& values, size_t fieldCount);

// A description line with its line break: the head listing the names, then
// one condition per field, joined as the rule's form requires.
void appendDescriptionLine(std::string& out, const std::vector<std::string>& names,
                           const std::vector<std::string>& values);

}  // namespace varq

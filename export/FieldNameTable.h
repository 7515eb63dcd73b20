#pragma once

#include <string>
#include <vector>

namespace varq {

class Diagnostics;

// The attribute field names of an export, read from the field list DBF$$$.fld
// ("NAME,AREA"), and the dBASE names made from them.
class FieldNameTable {
public:
    // Reads the field list: names are separated by ',' (the end of a line does
    // not end a name), blanks around a name are dropped, and a name's escapes
    // are decoded as a value's are (NA%2CME is NA,ME). A file that cannot be
    // opened gives no names, with a warning.
    void load(const std::string& path, Diagnostics& diagnostics);

    const std::vector<std::string>& names() const { return names_; }

    // Names for `count` fields: the listed names cut to 10 characters (a dBASE
    // field name holds no more), unique with case ignored (a clash gets a
    // number, with a warning of the kind "field renamed"); positions beyond
    // the list, or with an empty name, are named FIELD1, FIELD2, ... by position.
    std::vector<std::string> fieldNames(size_t count, Diagnostics& diagnostics) const;

private:
    std::vector<std::string> names_;
};

}  // namespace varq

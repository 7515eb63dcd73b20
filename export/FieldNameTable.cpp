/*
 * Loads the comma-separated field list into names_, trimming and decoding each name, and turns it
 * into dBASE field names on request. load fills the shared list that fieldNames reads, so it
 * should run first; without it every field gets a FIELDn name.
 */
#include "FieldNameTable.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "Diagnostics.h"
#include "PolygonLineFile.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {

namespace {

// A dBASE field name holds at most 10 characters, and the clash suffix is cut to fit within it.
constexpr size_t kNameLength = 10;

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string upperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

void FieldNameTable::load(const std::string& path, Diagnostics& diagnostics) {
    // Reloading replaces the earlier list, and an unreadable file leaves it empty.
    names_.clear();
    if (!fileIsReadable(path)) {
        diagnostics.warn("unreadable field list",
                         "cannot open the field list '" + path + "'; fields are named by position");
        return;
    }
    TextLineReader reader(path);
    std::string line;
    std::string current;
    // Only commas end a name, so "NA" at one line's end and "ME" at the next line's start join as
    // NAME.
    while (reader.readLine(line)) {
        for (char c : line) {
            if (c == ',') {
                names_.push_back(decodeValue(trimmed(current)));
                current.clear();
            } else {
                current += c;
            }
        }
    }
    current = decodeValue(trimmed(current));
    // An empty file gives no names, while "A," keeps a trailing empty name, which fieldNames later
    // names by position.
    if (!current.empty() || !names_.empty()) {
        names_.push_back(current);
    }
}

std::vector<std::string> FieldNameTable::fieldNames(size_t count, Diagnostics& diagnostics) const {
    std::vector<std::string> result;
    std::set<std::string> taken;  // upper case
    for (size_t q = 0; q < count; ++q) {
        const bool listed = q < names_.size() && !names_[q].empty();
        const std::string wanted = listed ? names_[q] : "FIELD" + std::to_string(q + 1);
        std::string name = wanted.substr(0, kNameLength);
        // Example: POPULATION_2020 is cut to POPULATION; if that is taken, it becomes POPULATI_1,
        // then POPULATI_2.
        for (int number = 1; taken.count(upperCase(name)) > 0; ++number) {
            const std::string suffix = "_" + std::to_string(number);
            name = wanted.substr(0, kNameLength - suffix.size()) + suffix;
        }
        // Listed names are warned about whether they were cut or numbered, but positional FIELDn
        // names never are.
        if (listed && name != wanted) {
            diagnostics.warn("field renamed", "field " + std::to_string(q + 1) + " '" + wanted + "' is named '" +
                                                  name + "' (a field name holds 10 characters and must be unique)");
        }
        taken.insert(upperCase(name));
        result.push_back(name);
    }
    return result;
}

}  // namespace varq

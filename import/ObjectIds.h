#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varq {

// The id of every object of a constraint database. Readers group tuples by
// runs of equal ids, so ids must be nonzero and distinct. An object's id is
// the integer reading of its fourth value when the table has at least four
// fields and every object's fourth value reads as a distinct nonzero 32-bit
// integer; otherwise objects are numbered from 1. The check is fed one
// object line at a time in a first pass over the polygon line file.
class ObjectIdCheck {
public:
    // `fieldNames`: the attribute table's, which name the fourth value in the notice.
    explicit ObjectIdCheck(const std::vector<std::string>& fieldNames);

    // `lineNumber` places the object in its file, for the notice.
    void addObject(long long lineNumber, std::string_view objectText);
    // Call once after the last object; true when ids come from the values.
    bool finish();

    // Why objects are numbered from 1 ("" when ids come from the values or
    // there is no object at all).
    const std::string& reason() const { return reason_; }
    long long objectCount() const { return objectCount_; }

private:
    void reject(std::string reason);
    // "the fourth value (field 'CNTY_ID')"
    std::string fourthValueName() const;

    bool usable_;
    std::string fourthField_;
    long long objectCount_ = 0;
    std::vector<std::int32_t> ids_;
    std::string reason_;
};

// The id of an object: its fourth value's integer reading, or its number.
long long objectId(bool idsFromValues, const std::vector<std::string>& values, long long objectNumber);

// The fourth attribute value of an object line, without splitting its
// vertices: the same text as parsePolygonLine(objectText).values[3].
// Returns false when the line has fewer than four values.
bool fourthValue(std::string_view objectText, std::string& value);

// The integer reading of a value as an id: optional white space, an optional
// sign and digits, within the 32-bit range. False when it has none or is
// out of range.
bool readIdValue(std::string_view value, long long& id);

}  // namespace varq

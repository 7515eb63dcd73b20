#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varq {

// The dBASE field that holds one column of attribute values.
struct FieldShape {
    char type = 'C';  // 'C' character, 'N' number
    int width = 1;
    int decimals = 0;
};

// Collects the attribute values of every object, column by column, and
// chooses each column's field: integers give an N field without decimals,
// decimal numbers an N field with the largest number of decimals seen, and
// anything else a character field; the width fits the longest value. Empty
// values (no value) do not count. Numbers with leading zeros or a '+' stay
// text, so that codes such as 02134 keep their digits.
class AttributeColumns {
public:
    static constexpr int kMaximumWidth = 254;

    void add(size_t position, std::string_view value);
    size_t count() const { return columns_.size(); }
    FieldShape field(size_t position) const;

    // Whether the value has the form of an integer or a decimal number, and its decimals.
    static bool isNumber(std::string_view value, int& decimals, int& integerLength);

private:
    struct Column {
        size_t longest = 0;
        int integerLength = 0;  // longest part before the point, sign included
        int decimals = 0;
        bool numeric = true;
        bool seen = false;
    };
    std::vector<Column> columns_;
};

}  // namespace varq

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
// chooses each column's field: a column of numbers that all have the same
// number of decimals gives an N field with those decimals, anything else a
// character field; the width fits the longest value. Empty values (no value)
// do not count. A column is numeric only when every value's text comes back
// unchanged from the number field that would hold it (read as a double and
// written with the field's decimals): 1.1 beside 1.10 or 10 beside 10.5, codes
// with leading zeros (02134), a '+', -0, and more digits than a double holds
// keep the column text.
class AttributeColumns {
public:
    static constexpr int kMaximumWidth = 254;

    void add(size_t position, std::string_view value);
    size_t count() const { return columns_.size(); }
    FieldShape field(size_t position) const;

    // Whether the value has the form of an integer or a decimal number, and its decimals.
    static bool isNumber(std::string_view value, int& decimals, int& integerLength);
    // Whether a number of that form comes back as the same text when read as
    // a double and written with its decimals: it has at most 15 significant
    // digits, or it is every digit of a double written out (-0 does not: it
    // reads as 0).
    static bool survivesNumberField(std::string_view value, int decimals);

private:
    struct Column {
        size_t longest = 0;
        int integerLength = 0;  // longest part before the point, sign included
        int decimals = 0;
        bool numeric = true;
        bool seen = false;
    };
    static bool staysNumeric(const Column& column, std::string_view value, int& decimals, int& integerLength);
    std::vector<Column> columns_;
};

// Why `value` cannot be stored as its text in a field of `shape` ("" when it
// can): longer than the field, not a number in a number field (N, F), not
// digits in a date field (D). An empty value (no value) fits every field.
std::string fieldMisfit(const FieldShape& shape, std::string_view value);

}  // namespace varq

/*
 * Decides for each attribute column whether a dBASE number field can hold it. add folds each value
 * into its column's longest length, integer width and decimals; the first value that fails makes
 * the column character for good. field turns a column into a shape. isNumber checks a value's
 * written form, and survivesNumberField checks that reading it as a double and writing it back
 * gives the same text. fieldMisfit checks one value against a chosen shape.
 */
#include "AttributeColumns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "NumberFormat.h"

namespace varq {

namespace {

// dBASE allows at most 15 decimals in a number field.
constexpr int kMaximumDecimals = 15;
// a double in fixed notation: at most 309 integer digits, a sign, a point and the decimals
constexpr size_t kLongestFixedText = 330;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// a decimal number of at most 15 significant digits is read and written back
// by every reader that holds it in a double
constexpr size_t kDoubleDigits = 15;

// The digits of a number from its first nonzero one to its last nonzero one.
size_t significantDigits(std::string_view number) {
    // Leading and trailing zeros do not count, nor does a point between them: "0.01020" gives
    // "102", 3 digits; "100" gives 1; "1.5" gives 2.
    const size_t first = number.find_first_of("123456789");
    // No nonzero digit at all, as in "0.000", counts as 0.
    if (first == std::string_view::npos) {
        return 0;
    }
    const size_t last = number.find_last_of("123456789");
    const std::string_view digits = number.substr(first, last - first + 1);
    return digits.size() - static_cast<size_t>(std::count(digits.begin(), digits.end(), '.'));
}

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c); });
}

}  // namespace

bool AttributeColumns::isNumber(std::string_view value, int& decimals, int& integerLength) {
    size_t i = 0;
    // Only '-' is taken as a sign; a '+' fails below because it is not a digit.
    if (i < value.size() && value[i] == '-') {
        ++i;
    }
    const size_t digitsStart = i;
    while (i < value.size() && isDigit(value[i])) {
        ++i;
    }
    const size_t digitCount = i - digitsStart;
    // "0" and "0.5" pass, but "02134" and "00" fail, so codes keep their zeros as text.
    if (digitCount == 0 || (digitCount > 1 && value[digitsStart] == '0')) {
        return false;
    }
    // integerLength includes the sign: "-12.5" gives 3.
    integerLength = static_cast<int>(i);
    decimals = 0;
    if (i == value.size()) {
        return true;
    }
    if (value[i] != '.') {
        return false;
    }
    ++i;
    const size_t fractionStart = i;
    while (i < value.size() && isDigit(value[i])) {
        ++i;
    }
    decimals = static_cast<int>(i - fractionStart);
    // A point without decimals ("12.") or a second point ("1.2.3") is not a number.
    return i == value.size() && decimals > 0;
}

bool AttributeColumns::survivesNumberField(std::string_view value, int decimals) {
    double number = 0.0;
    // The whole text must parse to a finite value, and "-0" or "-0.00" is refused because it comes
    // back without its sign.
    if (parseNumberPrefix(value, number) != value.size() || !std::isfinite(number) ||
        (number == 0.0 && value.front() == '-')) {
        return false;
    }
    // Up to 15 significant digits come back unchanged from a double, so no writing back is needed.
    if (significantDigits(value) <= kDoubleDigits) {
        return true;
    }
    // 9007199254740992 (16 digits) is written back unchanged and passes; 9007199254740993 reads as
    // the same double, comes back as ...992, and fails.
    char text[kLongestFixedText];
    const auto written = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, decimals);
    return written.ec == std::errc() && std::string_view(text, static_cast<size_t>(written.ptr - text)) == value;
}

bool AttributeColumns::staysNumeric(const Column& column, std::string_view value, int& decimals,
                                    int& integerLength) {
    if (!column.numeric || !isNumber(value, decimals, integerLength)) {
        return false;
    }
    // a number with fewer decimals than the others would come back with more
    const bool sameDecimals = !column.seen || decimals == column.decimals;
    return sameDecimals && decimals <= kMaximumDecimals && survivesNumberField(value, decimals);
}

void AttributeColumns::add(size_t position, std::string_view value) {
    if (position >= columns_.size()) {
        // The list grows to the highest position given, so a column holding only empty values
        // exists but stays unseen.
        columns_.resize(position + 1);
    }
    if (value.empty()) {
        return;
    }
    Column& column = columns_[position];
    int decimals = 0;
    int integerLength = 0;
    // Once numeric is false, staysNumeric refuses every later value, so the column never becomes
    // numeric again.
    if (staysNumeric(column, value, decimals, integerLength)) {
        column.decimals = decimals;
        column.integerLength = std::max(column.integerLength, integerLength);
    } else {
        column.numeric = false;
    }
    column.seen = true;
    // longest counts every value, numeric or not, and becomes a character field's width.
    column.longest = std::max(column.longest, value.size());
}

FieldShape AttributeColumns::field(size_t position) const {
    FieldShape shape;
    // A column never seen, or beyond those added, gets the default shape: character, width 1.
    if (position >= columns_.size() || !columns_[position].seen) {
        return shape;
    }
    const Column& column = columns_[position];
    if (column.numeric) {
        // "-12.50" and "3.75" give integerLength 3 and decimals 2, so the width is max(6, 3+1+2) =
        // 6: an N field of width 6 with 2 decimals.
        const int width = std::max(static_cast<int>(column.longest),
                                   column.integerLength + (column.decimals > 0 ? 1 + column.decimals : 0));
        if (width <= kMaximumWidth && column.decimals <= kMaximumDecimals) {
            return FieldShape{'N', width, column.decimals};
        }
    }
    // The character width is capped at 254, so a longer value then fails fieldMisfit's length
    // test.
    shape.width = static_cast<int>(std::min<size_t>(column.longest, kMaximumWidth));
    return shape;
}

std::string fieldMisfit(const FieldShape& shape, std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    if (value.size() > static_cast<size_t>(shape.width)) {
        return "is longer than the field's " + std::to_string(shape.width) + " bytes";
    }
    if (shape.type == 'N' || shape.type == 'F') {
        // Only the number's form is checked here (the whole text must be read as a number), not
        // its decimals or whether it comes back unchanged.
        if (numberPrefixLength(value) != value.size()) {
            return "is not a number";
        }
    }
    if (shape.type == 'D' && !allDigits(value)) {
        return "is not a date of digits";
    }
    return std::string();
}

}  // namespace varq

#include "AttributeColumns.h"

#include <algorithm>

namespace varq {

namespace {

// dBASE allows at most 15 decimals in a number field.
constexpr int kMaximumDecimals = 15;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool AttributeColumns::isNumber(std::string_view value, int& decimals, int& integerLength) {
    size_t i = 0;
    if (i < value.size() && value[i] == '-') {
        ++i;
    }
    const size_t digitsStart = i;
    while (i < value.size() && isDigit(value[i])) {
        ++i;
    }
    const size_t digitCount = i - digitsStart;
    if (digitCount == 0 || (digitCount > 1 && value[digitsStart] == '0')) {
        return false;
    }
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
    return i == value.size() && decimals > 0;
}

void AttributeColumns::add(size_t position, std::string_view value) {
    if (position >= columns_.size()) {
        columns_.resize(position + 1);
    }
    if (value.empty()) {
        return;
    }
    Column& column = columns_[position];
    column.seen = true;
    column.longest = std::max(column.longest, value.size());
    int decimals = 0;
    int integerLength = 0;
    if (column.numeric && isNumber(value, decimals, integerLength)) {
        column.decimals = std::max(column.decimals, decimals);
        column.integerLength = std::max(column.integerLength, integerLength);
    } else {
        column.numeric = false;
    }
}

FieldShape AttributeColumns::field(size_t position) const {
    FieldShape shape;
    if (position >= columns_.size() || !columns_[position].seen) {
        return shape;
    }
    const Column& column = columns_[position];
    if (column.numeric) {
        const int width = std::max(static_cast<int>(column.longest),
                                   column.integerLength + (column.decimals > 0 ? 1 + column.decimals : 0));
        if (width <= kMaximumWidth && column.decimals <= kMaximumDecimals) {
            return FieldShape{'N', width, column.decimals};
        }
    }
    shape.width = static_cast<int>(std::min<size_t>(column.longest, kMaximumWidth));
    return shape;
}

}  // namespace varq

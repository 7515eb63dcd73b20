#include "AttributeValues.h"

#include <charconv>
#include <cmath>

#include "NumberFormat.h"

namespace varq {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isNullNumber(std::string_view trimmed) { return trimmed.empty() || trimmed.front() == '*'; }

// A number that does not fit a fixed-point form (an infinity, from a stored
// 1e999) keeps its stored text.
std::string decimalValue(std::string_view trimmed, int decimals) {
    const double value = readLeadingNumber(trimmed);
    if (!std::isfinite(value)) {
        return std::string(trimmed);
    }
    return formatFixed(value, decimals);
}

// The integer part of a number written with an exponent, through a double.
std::string integerFromDouble(std::string_view trimmed) {
    const double value = std::trunc(readLeadingNumber(trimmed));
    if (!std::isfinite(value)) {
        return std::string(trimmed);
    }
    return formatFixed(value == 0.0 ? 0.0 : value, 0);
}

// Integers are cut out of the stored text so that no digit is lost to a
// 32-bit int or a double: an optional sign, the digits before any point
// (leading zeros dropped); what follows the digits is ignored as atof would.
std::string integerValue(std::string_view trimmed) {
    size_t position = 0;
    const bool negative = trimmed[0] == '-';
    if (trimmed[0] == '-' || trimmed[0] == '+') {
        position = 1;
    }
    const size_t digitsStart = position;
    while (position < trimmed.size() && isDigit(trimmed[position])) {
        ++position;
    }
    std::string_view digits = trimmed.substr(digitsStart, position - digitsStart);
    size_t fractionEnd = position;
    if (fractionEnd < trimmed.size() && trimmed[fractionEnd] == '.') {
        ++fractionEnd;
        while (fractionEnd < trimmed.size() && isDigit(trimmed[fractionEnd])) {
            ++fractionEnd;
        }
    }
    const bool exponent =
        fractionEnd < trimmed.size() && (trimmed[fractionEnd] == 'e' || trimmed[fractionEnd] == 'E');
    if (exponent || (digits.empty() && fractionEnd == position)) {
        return integerFromDouble(trimmed);
    }
    const size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string_view::npos) {
        return "0";
    }
    digits.remove_prefix(firstNonZero);
    return negative ? "-" + std::string(digits) : std::string(digits);
}

}  // namespace

std::string formatFixed(double value, int decimals) {
    // the longest finite double has 309 integer digits
    std::string text(320 + static_cast<size_t>(decimals), '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    text.resize(static_cast<size_t>(result.ptr - text.data()));
    return text;
}

FieldFormat classifyField(char typeLetter, int decimals) {
    const bool numeric = typeLetter == 'N' || typeLetter == 'F' || typeLetter == 'D';
    if (!numeric) {
        return {FieldKind::Text, 0};
    }
    const bool date = typeLetter == 'D';
    if (decimals > 0) {
        return {FieldKind::Decimal, decimals, date};
    }
    return {FieldKind::Integer, 0, date};
}

std::string_view trimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string attributeValueText(const FieldFormat& format, std::string_view stored) {
    const std::string_view trimmed = trimBlanks(stored);
    if (format.kind == FieldKind::Text) {
        return std::string(trimmed);
    }
    if (isNullNumber(trimmed) || (format.date && trimmed.find_first_not_of('0') == std::string_view::npos)) {
        return std::string();
    }
    if (format.kind == FieldKind::Decimal) {
        return decimalValue(trimmed, format.decimals);
    }
    return integerValue(trimmed);
}

}  // namespace varq

/*
 * Turns the stored text of attribute fields into value text: a field's type letter picks number,
 * date or text, blanks are trimmed from both ends, and a null number or date becomes empty text.
 * formatFixed writes a double with a fixed count of decimals.
 */
#include "AttributeValues.h"

#include <charconv>

namespace varq {

namespace {

bool isNullNumber(std::string_view trimmed) { return trimmed.empty() || trimmed.front() == '*'; }

// Empty text also counts as null, since it has no character other than '0'.
bool isNullDate(std::string_view trimmed) { return trimmed.find_first_not_of('0') == std::string_view::npos; }

}  // namespace

std::string formatFixed(double value, int decimals) {
    // the longest finite double has 309 integer digits
    std::string text(320 + static_cast<size_t>(decimals), '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    text.resize(static_cast<size_t>(result.ptr - text.data()));
    return text;
}

FieldKind classifyField(char typeLetter) {
    if (typeLetter == 'N' || typeLetter == 'F') {
        return FieldKind::Number;
    }
    return typeLetter == 'D' ? FieldKind::Date : FieldKind::Text;
}

std::string_view trimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    // Text of blanks only, or empty text, trims to an empty view.
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string attributeValueText(FieldKind kind, std::string_view stored) {
    const std::string_view trimmed = trimBlanks(stored);
    if ((kind == FieldKind::Number && isNullNumber(trimmed)) || (kind == FieldKind::Date && isNullDate(trimmed))) {
        return std::string();
    }
    return std::string(trimmed);
}

}  // namespace varq

#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace varq {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool appendNonFinite(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
        return true;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

// Writes the decimal digits `digits` (no point, first digit nonzero) scaled so
// that the first digit stands at 10^exponent, in fixed notation.
void appendFixedFromDigits(std::string& out, bool negative, std::string_view digits, int exponent) {
    if (negative) {
        out += '-';
    }
    const int count = static_cast<int>(digits.size());
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(digits);
        return;
    }
    if (count <= exponent + 1) {
        out.append(digits);
        out.append(static_cast<size_t>(exponent + 1 - count), '0');
        return;
    }
    out.append(digits.substr(0, static_cast<size_t>(exponent) + 1));
    out += '.';
    out.append(digits.substr(static_cast<size_t>(exponent) + 1));
}

}  // namespace

void appendCoordinate(std::string& out, double value) {
    if (appendNonFinite(out, value)) {
        return;
    }
    if (value == 0.0) {
        out += "0.0000";
        return;
    }
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    out.append(text);
    const size_t point = text.find('.');
    const size_t decimals = point == std::string_view::npos ? 0 : text.size() - point - 1;
    if (point == std::string_view::npos) {
        out += '.';
    }
    if (decimals < 4) {
        out.append(4 - decimals, '0');
    }
}

std::string formatCoordinate(double value) {
    std::string out;
    appendCoordinate(out, value);
    return out;
}

double roundToSignificant(double value, int digits) {
    if (!std::isfinite(value) || value == 0.0) {
        return value;
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
    double rounded = value;
    std::from_chars(buffer, result.ptr, rounded);
    return rounded;
}

void appendGeneral15(std::string& out, double value) {
    if (appendNonFinite(out, value)) {
        return;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    if (text.find('e') == std::string_view::npos) {
        out.append(text);
        return;
    }
    // Exponent form: rewrite the 15 significant digits in fixed notation.
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    text = std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
    const bool negative = text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    appendFixedFromDigits(out, negative, digits, exponent);
}

std::string formatGeneral15(double value) {
    std::string out;
    appendGeneral15(out, value);
    return out;
}

void appendInteger(std::string& out, long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

size_t parseNumberPrefix(std::string_view text, double& value) {
    value = 0.0;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t numberStart = i;
    size_t digitCount = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digitCount;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digitCount;
        }
    }
    if (digitCount == 0) {
        return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    double magnitude = 0.0;
    const char* first = text.data() + numberStart;
    const char* last = text.data() + i;
    const auto result = std::from_chars(first, last, magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: strtod's answer (HUGE_VAL or 0).
        magnitude = std::strtod(std::string(first, last).c_str(), nullptr);
    }
    value = negative ? -magnitude : magnitude;
    return i;
}

double readLeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    double value = 0.0;
    parseNumberPrefix(text.substr(i), value);
    return value;
}

bool readLeadingInteger(std::string_view text, long long& value) {
    value = 0;
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i])) {
        return false;
    }
    const long long limit = std::numeric_limits<long long>::max();
    long long magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace varq

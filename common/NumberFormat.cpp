#include "NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varq {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal number as an integer mantissa and a power of ten; `exact` is
// false when it had more than 19 digits (leading zeros counted), which may
// not fit in the mantissa.
struct DecimalDigits {
    uint64_t mantissa = 0;
    int exponent = 0;
    bool exact = true;
};

constexpr uint64_t kPowersOfTenInteger[] = {1ULL,
                                            10ULL,
                                            100ULL,
                                            1000ULL,
                                            10000ULL,
                                            100000ULL,
                                            1000000ULL,
                                            10000000ULL,
                                            100000000ULL,
                                            1000000000ULL,
                                            10000000000ULL,
                                            100000000000ULL,
                                            1000000000000ULL,
                                            10000000000000ULL,
                                            100000000000000ULL,
                                            1000000000000000ULL,
                                            10000000000000000ULL};

// Eight bytes as they stand in memory, the first in the lowest byte.
uint64_t loadEightBytes(const char* bytes) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // already in that order: one load
    uint64_t loaded = 0;
    std::memcpy(&loaded, bytes, 8);
    return loaded;
#else
    unsigned char b[8];
    std::memcpy(b, bytes, 8);
    uint64_t value = 0;
    for (int k = 7; k >= 0; --k) {
        value = value << 8 | b[k];
    }
    return value;
#endif
}

// The top bit of each of eight bytes loaded by loadEightBytes that is not a
// digit: below '0' the subtraction, above '9' the addition sets it. Carries and
// borrows run only from a byte that is not a digit to the bytes after it, so
// the lowest flag marks the first byte that is not a digit.
uint64_t nonDigitFlags(uint64_t bytes) {
    return ((bytes + 0x4646464646464646ULL) | (bytes - 0x3030303030303030ULL)) & 0x8080808080808080ULL;
}

// The value of eight digits loaded by loadEightBytes: pairs, then fours, then all eight.
uint64_t eightDigitsValue(uint64_t bytes) {
    bytes -= 0x3030303030303030ULL;
    bytes = bytes * 10 + (bytes >> 8);  // each even byte: two digits
    const uint64_t pairs = 0x000000FF000000FFULL;
    const uint64_t low = (bytes & pairs) * 0x000F424000000064ULL;          // 100 and 1000000
    const uint64_t high = ((bytes >> 16) & pairs) * 0x0000271000000001ULL;  // 1 and 10000
    return (low + high) >> 32;
}

// The value of the first `count` (1 to 7) of eight loaded bytes, all digits:
// moved up past leading '0's.
uint64_t leadingDigitsValue(uint64_t bytes, int count) {
    const int unused = 8 * (8 - count);
    return eightDigitsValue((bytes << unused) | (0x3030303030303030ULL >> (64 - unused)));
}

// Reads the digits from `p` on into `mantissa` (which wraps past 19 digits),
// eight bytes at a time; returns where the digits end. Bytes are read only
// within [begin, end): near the end, the last eight bytes of the text.
inline const char* readDigits(const char* begin, const char* p, const char* end, uint64_t& mantissa) {
    uint64_t value = mantissa;
    for (;;) {
        uint64_t bytes = 0;
        int available = 8;
        if (end - p >= 8) {
            bytes = loadEightBytes(p);
        } else if (end - begin >= 8 && p != end) {
            // the bytes from p to the end, with zero bytes (not digits) after them
            available = static_cast<int>(end - p);
            bytes = loadEightBytes(end - 8) >> (8 * (8 - available));
        } else {
            break;
        }
        const uint64_t flags = nonDigitFlags(bytes);
        if (flags == 0 && available == 8) {
            value = value * 100000000 + eightDigitsValue(bytes);
            p += 8;
            continue;
        }
        const int count = __builtin_ctzll(flags) >> 3;
        if (count > 0) {
            value = value * kPowersOfTenInteger[count] + leadingDigitsValue(bytes, count);
            p += count;
        }
        mantissa = value;
        return p;
    }
    for (; p != end && isDigit(*p); ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    mantissa = value;
    return p;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;

// Clinger's fast path: a mantissa below 2^53 and a power of ten within 10^22
// are both exact doubles, so one multiplication or division rounds the
// decimal's value correctly, as from_chars does. False when it does not apply.
bool exactDecimal(const DecimalDigits& digits, double& value) {
    if (!digits.exact || digits.mantissa > (uint64_t{1} << 53)) {
        return false;
    }
    if (digits.mantissa == 0) {
        value = 0.0;
        return true;
    }
    if (digits.exponent < -kLargestExactPower || digits.exponent > kLargestExactPower) {
        return false;
    }
    const double mantissa = static_cast<double>(digits.mantissa);
    value = digits.exponent < 0 ? mantissa / kExactPowersOfTen[-digits.exponent]
                                : mantissa * kExactPowersOfTen[digits.exponent];
    return true;
}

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

// Exact products of a double's 53-bit mantissa and a power of five.
__extension__ typedef unsigned __int128 Wide;

constexpr uint64_t kPowersOfFive[] = {1ULL,
                                      5ULL,
                                      25ULL,
                                      125ULL,
                                      625ULL,
                                      3125ULL,
                                      15625ULL,
                                      78125ULL,
                                      390625ULL,
                                      1953125ULL,
                                      9765625ULL,
                                      48828125ULL,
                                      244140625ULL,
                                      1220703125ULL,
                                      6103515625ULL,
                                      30517578125ULL,
                                      152587890625ULL,
                                      762939453125ULL,
                                      3814697265625ULL,
                                      19073486328125ULL,
                                      95367431640625ULL,
                                      476837158203125ULL,
                                      2384185791015625ULL};


// A positive double rounded to `digits` significant decimal digits (1 to 15),
// exactly as the decimal text of to_chars would hold them: value ≈ mantissa ·
// 10^-scale, the mantissa of `digits` digits (or 10^digits where rounding
// carries). Worked out in integers on the double's exact binary value, ties to
// even. False when the scale falls outside 0..22 (the value not within
// 10^(digits - 23) .. 10^digits), which the callers leave to to_chars.
bool roundedDecimal(double value, int digits, uint64_t& mantissa, int& scale) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biasedExponent = static_cast<int>(bits >> 52) & 0x7ff;
    if (biasedExponent == 0 || biasedExponent == 0x7ff) {
        return false;  // zero, denormal or not finite
    }
    // value = significand · 2^shift exactly, the significand of 53 bits
    const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = biasedExponent - 1075;
    // the decimal exponent of the leading digit, or one less (log10(2) ≈ 78913 / 2^18)
    int decade = ((shift + 52) * 78913) >> 18;
    const uint64_t low = kPowersOfTenInteger[digits - 1];
    const uint64_t high = kPowersOfTenInteger[digits];
    for (int attempt = 0; attempt < 3; ++attempt) {
        scale = digits - 1 - decade;
        if (scale < 0 || scale > kLargestExactPower) {
            return false;
        }
        // value · 10^scale = significand · 5^scale · 2^(shift + scale)
        const int twos = shift + scale;
        if (twos >= 0) {
            ++decade;  // at least 2^52: more than `digits` digits
            continue;
        }
        if (twos <= -127) {
            return false;
        }
        const Wide product = static_cast<Wide>(significand) * kPowersOfFive[scale];
        const Wide whole = product >> -twos;
        if (whole < low) {
            --decade;
            continue;
        }
        if (whole >= high) {
            ++decade;
            continue;
        }
        // round the fraction to nearest, ties to even: its bits moved to the top
        // compare with one half as they stand
        const Wide fraction = product << (128 + twos);
        const Wide half = static_cast<Wide>(1) << 127;
        mantissa = static_cast<uint64_t>(whole);
        if (fraction > half || (fraction == half && (mantissa & 1) != 0)) {
            ++mantissa;
        }
        return true;
    }
    return false;
}

// The double nearest to mantissa · 10^-scale (Clinger's fast path: the
// mantissa is below 2^53 and 10^scale is exact).
double decimalValue(uint64_t mantissa, int scale) {
    return static_cast<double>(mantissa) / kExactPowersOfTen[scale];
}

// The eight decimal digits of a value below 10^8, leading zeros included, as
// byte values 0 to 9 in text order (the first in the lowest byte): the value
// cut into fours, each four into pairs and each pair into digits side by
// side, dividing by 100 and 10 as multiplications and shifts.
uint64_t eightDigitBytes(uint32_t value) {
    const uint64_t fours = value / 10000 | static_cast<uint64_t>(value % 10000) << 32;
    const uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007FULL;
    const uint64_t pairs = hundreds | (fours - hundreds * 100) << 16;
    const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    return tens | (pairs - tens * 10) << 8;
}

// Eight digit bytes as text.
void storeDigitText(char* out, uint64_t digits) {
    digits += 0x3030303030303030ULL;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(out, &digits, 8);
#else
    for (int k = 0; k < 8; ++k) {
        out[k] = static_cast<char>(digits >> (8 * k));
    }
#endif
}

// How many of the last of eight digit bytes are 0 (8 for all of them).
int trailingZeroDigits(uint64_t digits) { return digits == 0 ? 8 : __builtin_clzll(digits) >> 3; }

// Writes mantissa · 10^-scale (a mantissa of 15 digits, or 10^15, as
// roundedDecimal gives for 15 digits; the scale 0 to 22) in fixed notation,
// the zeros at the end of its decimals dropped but for the first
// `leastDecimals` decimals (no point when that leaves none). The text is
// copied in fixed-size pieces: up to 40 bytes from `out` on are scratch,
// whatever the text's length.
char* writeFixedDecimal(char* out, uint64_t mantissa, int scale, int leastDecimals) {
    // sixteen digits with leading zeros (the mantissa is below 10^16), zeros after them
    const uint64_t high = eightDigitBytes(static_cast<uint32_t>(mantissa / 100000000));
    const uint64_t low = eightDigitBytes(static_cast<uint32_t>(mantissa % 100000000));
    char sixteen[32];
    storeDigitText(sixteen, high);
    storeDigitText(sixteen + 8, low);
    std::memset(sixteen + 16, '0', 16);
    // (the mantissa has at least 15 digits: its high eight are not all 0)
    const int zeros = low != 0 ? trailingZeroDigits(low) : 8 + trailingZeroDigits(high);
    const int count = mantissa >= kPowersOfTenInteger[15] ? 16 : 15;
    const int decimals = std::max(leastDecimals, scale - std::min(zeros, scale));
    const char* digits = sixteen + 16 - count;
    const int whole = count - scale;
    if (whole > 0) {
        std::memcpy(out, digits, 16);
        if (decimals == 0) {
            return out + whole;
        }
        out[whole] = '.';
        std::memcpy(out + whole + 1, digits + whole, 16);
        return out + whole + 1 + decimals;
    }
    // below 1: "0." and the zeros before the digits (scale is at most 22)
    out[0] = '0';
    out[1] = '.';
    std::memset(out + 2, '0', 24);
    std::memcpy(out + 2 + (scale - count), digits, 16);
    return out + 2 + decimals;
}

// Writes a positive value below 10^9 that reads back from a whole number of
// millionths (coordinates in metres with a few decimals, or in degrees with up
// to six) as writeCoordinate does; nullptr for any other value. That decimal
// is its shortest text: every decimal of as many digits or fewer lies on the
// same grid of 10^-6, whose steps are wider than the value's rounding
// interval below 10^9, so no other one reads back as the value. Its integer
// part, then six decimals less the zeros at their end beyond the fourth.
// (Most other values fail the first test, without a division.) Bytes past
// the returned end are scratch, within kCoordinateTextLimit.
char* writeMillionthsCoordinate(char* out, double magnitude) {
    if (!(magnitude < 1e9)) {
        return nullptr;
    }
    const double scaled = magnitude * 1000000.0;
    // (signed: one instruction each way)
    const int64_t units = static_cast<int64_t>(scaled + 0.5);
    if (static_cast<double>(units) != scaled || static_cast<double>(units) / 1000000.0 != magnitude) {
        return nullptr;
    }
    out = std::to_chars(out, out + 10, units / 1000000).ptr;
    const auto fraction = static_cast<uint32_t>(units % 1000000);
    // the six decimals are the last six of eight digits written from the
    // integer part's last character on, which is put back
    const char last = out[-1];
    storeDigitText(out - 1, eightDigitBytes(fraction));
    out[-1] = last;
    out[0] = '.';
    const int decimals = fraction % 100 != 0 ? (fraction % 10 != 0 ? 6 : 5) : 4;
    return out + 1 + decimals;
}

// Writes a positive value as writeCoordinate does (to_chars' shortest fixed
// notation, at least four decimals) when its shortest digits are found
// cheaply; nullptr leaves it to to_chars. A double that reads back from its
// 15 significant digits has those digits as its shortest form (the 15-digit
// steps are wider than the double's rounding interval, so no other text of 15
// digits or fewer reads back as it). Bytes past the returned end are scratch,
// within kCoordinateTextLimit.
char* writeShortestCoordinate(char* out, double magnitude) {
    uint64_t mantissa = 0;
    int scale = 0;
    if (!(magnitude < 1e15) || !roundedDecimal(magnitude, 15, mantissa, scale) ||
        decimalValue(mantissa, scale) != magnitude) {
        return nullptr;
    }
    return writeFixedDecimal(out, mantissa, scale, 4);
}

// "%.15g" in fixed notation for a finite nonzero value from 10^-8 to below
// 10^15, which covers the slopes and intercepts of nearly every map: the
// value rounded to 15 significant digits, written without trailing zeros.
// nullptr leaves other values to to_chars. Needs room for a sign and
// writeFixedDecimal's scratch.
char* writeCommonGeneral15(char* out, double value) {
    uint64_t mantissa = 0;
    int scale = 0;
    if (!roundedDecimal(std::fabs(value), 15, mantissa, scale)) {
        return nullptr;
    }
    if (value < 0.0) {
        *out++ = '-';
    }
    return writeFixedDecimal(out, mantissa, scale, 0);
}

}  // namespace

char* writeCoordinate(char* out, double value) {
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    if (std::isinf(value)) {
        if (value < 0) {
            *out++ = '-';
        }
        std::memcpy(out, "inf", 3);
        return out + 3;
    }
    if (value == 0.0) {
        std::memcpy(out, "0.0000", 6);
        return out + 6;
    }
    char* const start = out;
    char* end = nullptr;
    if (value < 0.0) {
        *out++ = '-';
    }
    end = writeMillionthsCoordinate(out, std::fabs(value));
    if (end != nullptr) {
        return end;
    }
    end = writeShortestCoordinate(out, std::fabs(value));
    if (end != nullptr) {
        return end;
    }
    end = std::to_chars(start, start + kCoordinateTextLimit, value, std::chars_format::fixed).ptr;
    // at least four decimals
    const std::string_view text(start, static_cast<size_t>(end - start));
    const size_t point = text.find('.');
    const size_t written = point == std::string_view::npos ? 0 : text.size() - point - 1;
    if (point == std::string_view::npos) {
        *end++ = '.';
    }
    for (size_t k = written; k < 4; ++k) {
        *end++ = '0';
    }
    return end;
}

void appendCoordinate(std::string& out, double value) {
    char buffer[kCoordinateTextLimit];
    out.append(buffer, static_cast<size_t>(writeCoordinate(buffer, value) - buffer));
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
    uint64_t mantissa = 0;
    int scale = 0;
    if (digits >= 1 && digits <= 15 && roundedDecimal(std::fabs(value), digits, mantissa, scale)) {
        // the text's digits read back as from_chars would
        const double rounded = decimalValue(mantissa, scale);
        return value < 0.0 ? -rounded : rounded;
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
    double rounded = value;
    std::from_chars(buffer, result.ptr, rounded);
    return rounded;
}

namespace {

// The mantissa rounded to a multiple of 10^power, halves up; the power a
// constant, so that the division is a multiplication.
template <int power>
uint64_t roundedTo(uint64_t mantissa) {
    constexpr uint64_t step = kPowersOfTenInteger[power];
    return (mantissa + step / 2) / step * step;
}

// The same for a power of 1 to 14 not known in advance.
uint64_t roundedToPower(uint64_t mantissa, int power) {
    switch (power) {
        case 1: return roundedTo<1>(mantissa);
        case 2: return roundedTo<2>(mantissa);
        case 3: return roundedTo<3>(mantissa);
        case 4: return roundedTo<4>(mantissa);
        case 5: return roundedTo<5>(mantissa);
        case 6: return roundedTo<6>(mantissa);
        case 7: return roundedTo<7>(mantissa);
        case 8: return roundedTo<8>(mantissa);
        case 9: return roundedTo<9>(mantissa);
        case 10: return roundedTo<10>(mantissa);
        case 11: return roundedTo<11>(mantissa);
        case 12: return roundedTo<12>(mantissa);
        case 13: return roundedTo<13>(mantissa);
        default: return roundedTo<14>(mantissa);
    }
}

}  // namespace

double shortestWithin(double value, double bound) {
    uint64_t mantissa = 0;
    int scale = 0;
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || value == 0.0 || !roundedDecimal(magnitude, 15, mantissa, scale)) {
        return roundToSignificant(value, 15);
    }
    // the 15th digit's unit is 10^-scale
    const double window = std::min(bound, kShortestWithinUnits / kExactPowersOfTen[scale]);
    double best = decimalValue(mantissa, scale);
    if (window > 0.0) {
        // A candidate moves the mantissa by `moved` units of the 15th digit; it
        // lies within the window only if those units, less the half unit of the
        // rounding to 15 digits and the candidate's own rounding, do: at most
        // reach units. Dropping three or more digits moves it at least as far as
        // rounding its last three digits to 0 or 1000 does, so most values try
        // two candidates, not fourteen.
        const double reach = window * kExactPowersOfTen[scale] + 1.0;
        const uint64_t lastThree = mantissa % 1000;
        const int most = static_cast<double>(std::min(lastThree, 1000 - lastThree)) > reach ? 2 : 14;
        // the fewest digits first: the mantissa rounded to its leading digit, its two leading digits, ...
        for (int dropped = most; dropped >= 1; --dropped) {
            const uint64_t rounded = roundedToPower(mantissa, dropped);
            const uint64_t moved = rounded > mantissa ? rounded - mantissa : mantissa - rounded;
            if (static_cast<double>(moved) > reach) {
                continue;
            }
            const double candidate = decimalValue(rounded, scale);
            if (std::fabs(candidate - magnitude) <= window) {
                best = candidate;
                break;
            }
        }
    }
    return value < 0.0 ? -best : best;
}

namespace {

// The values writeCommonGeneral15 leaves: to_chars' text, the exponent form
// rewritten in fixed notation.
void appendOtherGeneral15(std::string& out, double value) {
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

}  // namespace

char* writeGeneral15(char* out, double value) {
    if (char* end = writeCommonGeneral15(out, value)) {
        return end;
    }
    std::string text;
    appendOtherGeneral15(text, value);
    text.copy(out, std::min(text.size(), kGeneral15TextLimit));
    return out + std::min(text.size(), kGeneral15TextLimit);
}

void appendGeneral15(std::string& out, double value) {
    char buffer[kGeneral15TextLimit];
    out.append(buffer, static_cast<size_t>(writeGeneral15(buffer, value) - buffer));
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
    bool exponent = false;
    return parseNumberPrefix(text, value, exponent);
}

size_t parseNumberPrefix(std::string_view text, double& value, bool& exponent) {
    value = 0.0;
    exponent = false;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size() || (!isDigit(text[i]) && text[i] != '.')) {
        return 0;  // no number ("y" of a term "-y")
    }
    const size_t numberStart = i;
    // the digits gathered as one integer (it wraps past 19 digits, which the count tells)
    DecimalDigits digits;
    uint64_t mantissa = 0;
    const char* const end = text.data() + text.size();
    i = static_cast<size_t>(readDigits(text.data(), text.data() + i, end, mantissa) - text.data());
    size_t digitCount = i - numberStart;
    if (i < text.size() && text[i] == '.') {
        const size_t fractionStart = ++i;
        i = static_cast<size_t>(readDigits(text.data(), text.data() + i, end, mantissa) - text.data());
        const size_t fractionDigits = i - fractionStart;
        digitCount += fractionDigits;
        digits.exponent = -static_cast<int>(std::min<size_t>(fractionDigits, 1000000));
    }
    if (digitCount == 0) {
        return 0;
    }
    digits.mantissa = mantissa;
    digits.exact = digitCount <= 19;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool exponentNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            exponentNegative = text[j] == '-';
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            int written = 0;
            for (; j < text.size() && isDigit(text[j]); ++j) {
                // beyond any double's range either way: the fallback reads it
                written = std::min(written * 10 + (text[j] - '0'), 100000);
            }
            digits.exponent += exponentNegative ? -written : written;
            i = j;
            exponent = true;
        }
    }
    double magnitude = 0.0;
    if (!exactDecimal(digits, magnitude)) {
        const char* first = text.data() + numberStart;
        const char* last = text.data() + i;
        const auto result = std::from_chars(first, last, magnitude);
        if (result.ec == std::errc::result_out_of_range) {
            // Too large or too small for a double: strtod's answer (HUGE_VAL or 0).
            magnitude = std::strtod(std::string(first, last).c_str(), nullptr);
        }
    }
    value = negative ? -magnitude : magnitude;
    return i;
}

#if defined(__SSE2__)
namespace {

// bit k stands for byte k of the sixteen: a digit
unsigned digitBytes(const char* bytes) {
    const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i offset = _mm_sub_epi8(loaded, _mm_set1_epi8('0'));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset)));
}

// sixteen bytes 0, then sixteen bytes 0xff: from byte k on, a mask of the last k of sixteen bytes
alignas(16) const unsigned char kLastBytesMasks[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// The value of sixteen digits (the first the most significant), each byte
// 0 to 9, the bytes before them 0: pairs, fours and eights summed side by side.
uint64_t sixteenDigitsValue(__m128i digits) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i tenAndOne = _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tenAndOne),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tenAndOne));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
    const __m128i eights =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
    const auto high = static_cast<uint64_t>(static_cast<uint32_t>(_mm_cvtsi128_si32(eights)));
    const auto low =
        static_cast<uint64_t>(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4))));
    return high * 100000000 + low;
}

// The value of the `count` (at most 16) digits that end at `end`, the sixteen
// bytes before `end` readable: digit pairs, fours and eights summed side by
// side, with no branch on the count.
uint64_t digitsEndingAt(const char* end, unsigned count) {
    const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastBytesMasks + count));
    // the digits' values, the bytes before them 0; the first byte is the most significant
    return sixteenDigitsValue(_mm_and_si128(_mm_sub_epi8(loaded, _mm_set1_epi8('0')), kept));
}

// The value of the `whole` digits at `number` and the `fraction` digits after
// the point that follows them (none when `fraction` is 0: then no point is
// read), at most sixteen in all, as one integer: the fraction's bytes and the
// whole part's, one byte further back, are put side by side without the
// point. The sixteen bytes before the last digit must be readable.
uint64_t digitsAroundPoint(const char* number, unsigned whole, unsigned fraction) {
    const char* const wholeLoad = number + whole + fraction - 16;
    const __m128i wholeBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wholeLoad));
    const __m128i fractionBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wholeLoad + 1));
    const __m128i inFraction = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastBytesMasks + fraction));
    const __m128i joined =
        _mm_or_si128(_mm_and_si128(fractionBytes, inFraction), _mm_andnot_si128(inFraction, wholeBytes));
    const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastBytesMasks + whole + fraction));
    return sixteenDigitsValue(_mm_and_si128(_mm_sub_epi8(joined, _mm_set1_epi8('0')), kept));
}

}  // namespace

size_t parseNumberPrefixPadded(std::string_view text, double& value) {
    bool exponent = false;
    return parseNumberPrefixPadded(text, value, exponent);
}

size_t parseNumberPrefixPadded(std::string_view text, double& value, bool& exponent) {
    const size_t signs = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const char* const number = text.data() + signs;
    const size_t length = text.size() - signs;
    // bit k stands for byte k of the 32 from the number on: a digit of the text
    const uint64_t inText = length >= 32 ? 0xffffffffULL : (uint64_t{1} << length) - 1;
    const uint64_t digits = (digitBytes(number) | uint64_t{digitBytes(number + 16)} << 16) & inText;
    // bit 32 ends a number that fills all 32 bytes
    const uint64_t others = ~digits & 0x1ffffffffULL;
    const auto whole = static_cast<unsigned>(__builtin_ctzll(others));
    unsigned numberEnd = whole;
    unsigned fraction = 0;
    // (a number of 32 digits or more goes on past the bytes looked at)
    if (whole < 32 && whole < length && number[whole] == '.') {
        numberEnd = static_cast<unsigned>(__builtin_ctzll(others & ~(uint64_t{1} << whole)));
        fraction = numberEnd - whole - 1;
    }
    // an exponent, which the fallback reads ('e' or 'E')
    const bool exponentFollows = numberEnd < length && (number[numberEnd] | 0x20) == 'e';
    DecimalDigits decimal;
    if (whole + fraction - 1 < 16 && !exponentFollows) {
        // the usual number: one to sixteen digits (so no more than the 32 bytes)
        decimal.mantissa = digitsAroundPoint(number, whole, fraction);
    } else if (numberEnd >= 32 || whole + fraction == 0 || whole + fraction > 19 || whole > 16 || fraction > 16 ||
               exponentFollows) {
        // a number that may go on past the 32 bytes, no number, more digits
        // than a mantissa holds, or an exponent
        return parseNumberPrefix(text, value, exponent);
    } else {
        decimal.mantissa =
            digitsEndingAt(number + whole, whole) * kPowersOfTenInteger[fraction] + digitsEndingAt(number + numberEnd, fraction);
    }
    decimal.exponent = -static_cast<int>(fraction);
    double magnitude = 0.0;
    if (!exactDecimal(decimal, magnitude)) {
        return parseNumberPrefix(text, value, exponent);
    }
    value = signs != 0 && text[0] == '-' ? -magnitude : magnitude;
    exponent = false;
    return signs + numberEnd;
}
#else
size_t parseNumberPrefixPadded(std::string_view text, double& value) {
    return parseNumberPrefix(text, value);
}

size_t parseNumberPrefixPadded(std::string_view text, double& value, bool& exponent) {
    return parseNumberPrefix(text, value, exponent);
}
#endif

size_t numberPrefixLength(std::string_view text) {
    const auto digitsFrom = [&text](size_t i) {
        while (i < text.size() && isDigit(text[i])) {
            ++i;
        }
        return i;
    };
    size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const size_t wholeStart = i;
    i = digitsFrom(i);
    size_t digitCount = i - wholeStart;
    if (i < text.size() && text[i] == '.') {
        const size_t fractionStart = i + 1;
        i = digitsFrom(fractionStart);
        digitCount += i - fractionStart;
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
            i = digitsFrom(j);
        }
    }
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
    // eighteen digits cannot reach the limit
    for (const size_t unchecked = std::min(text.size(), i + 18); i < unchecked && isDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

bool readLeadingIntegerPadded(std::string_view text, long long& value) {
#if defined(__SSE2__)
    // the usual id: a token of at most sixteen digits alone
    if (!text.empty() && text.size() <= 16) {
        const unsigned inText = (1u << text.size()) - 1;
        if ((digitBytes(text.data()) & inText) == inText) {
            value = static_cast<long long>(digitsEndingAt(text.data() + text.size(), static_cast<unsigned>(text.size())));
            return true;
        }
    }
#endif
    return readLeadingInteger(text, value);
}

}  // namespace varq

#pragma once

#include <string>
#include <string_view>

namespace varq {

// Number formatting and parsing shared by both programs. Formatting never uses
// exponent notation: the readers of the constraint database cannot read it.
// All of it goes through std::to_chars / std::from_chars (fast, and
// independent of the C locale).

// A coordinate: fixed notation with at least four decimals and as many more as
// needed to read back as the same double; no exponent, never "-0.0000".
//   1.5 -> "1.5000", 300 -> "300.0000", -79.2379913330078 -> "-79.2379913330078"
// The value must be finite (non-finite values come out as "nan", "inf", "-inf").
void appendCoordinate(std::string& out, double value);
// The same text written at `out`, which has room for kCoordinateTextLimit
// characters (the longest coordinate, of the largest or smallest double, has
// about 330); returns the end of the text.
constexpr size_t kCoordinateTextLimit = 400;
char* writeCoordinate(char* out, double value);
std::string formatCoordinate(double value);

// The value rounded to `digits` significant decimal digits (1 to 17).
double roundToSignificant(double value, int digits);

// The value rounded to 15 significant digits, then cut to the shortest decimal
// that still lies within `bound` of it: the decimal of the fewest significant
// digits, among the 15-digit value rounded to 14, 13, ... 1 digits, whose
// double is at most `bound` from `value`. The bound counts at most 64 units
// in the 15th digit, so no value moves farther:
//   shortestWithin(240.620000000002, 1e-11) -> 240.62
//   shortestWithin(240.620000000002, 1e-13) -> 240.620000000002
double shortestWithin(double value, double bound);
// The most that shortestWithin moves a value beyond its rounding to 15
// digits, in units of the 15th significant digit.
constexpr double kShortestWithinUnits = 64.0;

// Fifteen significant digits, trailing zeros and a trailing point dropped, as
// printf's "%.15g" but always in fixed notation:
//   3 -> "3", 0.25 -> "0.25", -2/3 -> "-0.666666666666667", 5e-05 -> "0.00005"
void appendGeneral15(std::string& out, double value);
std::string formatGeneral15(double value);
// The same text written at `out`, which has room for kGeneral15TextLimit
// characters (the longest, of the largest or smallest double, has about
// 340); returns the end of the text.
constexpr size_t kGeneral15TextLimit = 400;
char* writeGeneral15(char* out, double value);

void appendInteger(std::string& out, long long value);

// Reads a decimal number at the start of `text`: an optional sign, digits with
// an optional point and fraction, an optional exponent (e or E, optional sign,
// digits). No white space is skipped. Returns the number of characters read, 0
// when the text does not begin with a number (value is then 0). A magnitude
// beyond the double range gives an infinity, one below it 0 or a denormal.
size_t parseNumberPrefix(std::string_view text, double& value);

// The same, for a text whose storage can be read kNumberReadPadding bytes
// before and after its start (its own bytes and any around it), which lets
// the usual number (at most nineteen digits, no exponent) be read sixteen
// bytes at a time. Reads exactly what parseNumberPrefix reads.
constexpr size_t kNumberReadPadding = 64;
size_t parseNumberPrefixPadded(std::string_view text, double& value);

// Both, telling also whether the number was written with an exponent.
size_t parseNumberPrefix(std::string_view text, double& value, bool& exponent);
size_t parseNumberPrefixPadded(std::string_view text, double& value, bool& exponent);

// The number of characters parseNumberPrefix reads from `text`, without
// working out the number's value (to tell whether a text is a number).
size_t numberPrefixLength(std::string_view text);

// As parseNumberPrefix, after skipping leading white space (blank, tab, line
// feed, carriage return, vertical tab, form feed); 0 when there is no number.
double readLeadingNumber(std::string_view text);

// Reads the integer at the start of `text` as atoi does: optional leading white
// space, an optional sign and the decimal digits that follow. Returns false
// (value 0) when there are no digits. Magnitudes beyond 64 bits saturate.
bool readLeadingInteger(std::string_view text, long long& value);
// The same, for a text whose storage can be read kNumberReadPadding bytes
// before and after its start (a token of digits alone read sixteen bytes at
// a time).
bool readLeadingIntegerPadded(std::string_view text, long long& value);

}  // namespace varq

#pragma once

#include <string>
#include <string_view>

namespace varq {

// How an attribute field's values are written to the polygon line file,
// chosen by the field's dBASE type letter and its declared decimals:
//   N, F or D with decimals -> Decimal (fixed point, that many decimals)
//   N, F or D without       -> Integer (every digit, truncated toward zero)
//   any other letter        -> Text (the stored bytes, blanks trimmed)
enum class FieldKind { Decimal, Integer, Text };

struct FieldFormat {
    FieldKind kind = FieldKind::Text;
    int decimals = 0;
    bool date = false;  // a D field: dBASE writes a missing date as zeros
};

FieldFormat classifyField(char typeLetter, int decimals);

// The text of one value as the table stores it (`stored`, the raw field
// bytes) in the form its field kind gives, not yet escaped. A numeric value
// that is blank or starts with '*', and a date of zeros (dBASE's NULL), give "".
std::string attributeValueText(const FieldFormat& format, std::string_view stored);

// Fixed notation with `decimals` decimals (0 or more), as printf's "%.*f"
// writes a finite value.
std::string formatFixed(double value, int decimals);

// The stored text without leading and trailing blanks.
std::string_view trimBlanks(std::string_view text);

}  // namespace varq

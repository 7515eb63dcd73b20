#pragma once

#include <string>
#include <string_view>

namespace varq {

// What an attribute field's type letter says about its empty values:
//   N or F -> Number (blank, or dBASE's stars "****", is no value)
//   D      -> Date (blank, or zeros "00000000", is no value)
//   any other letter -> Text
enum class FieldKind { Number, Date, Text };

FieldKind classifyField(char typeLetter);

// The text of one value as the table stores it (`stored`, the raw field
// bytes), blanks trimmed at both ends and not yet escaped: every digit of a
// number as the table holds it, nothing rounded or reformatted. A number or
// date that the table marks as having no value gives "".
std::string attributeValueText(FieldKind kind, std::string_view stored);

// Fixed notation with `decimals` decimals (0 or more), as printf's "%.*f"
// writes a finite value.
std::string formatFixed(double value, int decimals);

// The stored text without leading and trailing blanks.
std::string_view trimBlanks(std::string_view text);

}  // namespace varq

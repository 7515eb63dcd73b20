/*
 * Checks the attribute-value helpers against tables of cases: which kind each dBASE type letter
 * maps to, what text a stored field becomes for each kind, how values are percent-escaped and
 * decoded back, and fixed-point formatting. Each loop tags a failure with its input, so the
 * failing row can be found in the table.
 */
#include <gtest/gtest.h>

#include "AttributeValues.h"
#include "PolygonLineFile.h"

namespace varq {
namespace {

// Only upper-case N and F are numbers and only D is a date; every other letter in the table is
// text, the lower-case n included, so the letter's case matters.
TEST(AttributeValuesTest, FieldsAreClassifiedByTypeLetter) {
    const struct {
        char letter;
        FieldKind kind;
    } cases[] = {
        {'N', FieldKind::Number}, {'F', FieldKind::Number}, {'D', FieldKind::Date},
        {'C', FieldKind::Text},   {'L', FieldKind::Text},   {'M', FieldKind::Text},
        {'n', FieldKind::Text},   {'I', FieldKind::Text},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyField(c.letter), c.kind) << c.letter;
    }
}

TEST(AttributeValuesTest, ValuesKeepTheTextTheTableStores) {
    // Numbers keep every stored digit and lose only their blanks, and blank or all-star fields are
    // NULL. Dates of zeros are no date, while text keeps zeros and stars and loses blanks at both
    // ends only.
    const FieldKind number = FieldKind::Number;
    const FieldKind date = FieldKind::Date;
    const FieldKind text = FieldKind::Text;
    const struct {
        FieldKind kind;
        const char* stored;
        const char* value;
    } cases[] = {
        // numbers: every digit as stored, nothing rounded or cut to the field's decimals
        {number, "  37063000100", "37063000100"},
        {number, "123456789012345678901234", "123456789012345678901234"},
        {number, "1.111049E-01", "1.111049E-01"},
        {number, "   12.5", "12.5"},
        {number, "7.9", "7.9"},
        {number, "+0042", "+0042"},
        {number, "3756.920000000000073", "3756.920000000000073"},
        {number, "-0.0004", "-0.0004"},
        {number, "12abc", "12abc"},
        // NULL numbers: blank or dBASE's stars
        {number, "        ", ""},
        {number, "", ""},
        {number, "*********", ""},
        // dates: their eight digits; zeros or blanks are no date
        {date, "19991231", "19991231"},
        {date, "00000000", ""},
        {date, "        ", ""},
        // text: blanks trimmed at both ends, bytes unchanged; zeros are text
        {text, "  North Carolina  ", "North Carolina"},
        {text, "     ", ""},
        {text, "00000000", "00000000"},
        {text, "***", "***"},
        {text, "Z\xfcrich", "Z\xfcrich"},
        {text, "K\xc3\xb8ge\t", "K\xc3\xb8ge\t"},
        {text, " a , b ", "a , b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(attributeValueText(c.kind, c.stored), c.value) << "'" << c.stored << "'";
    }
}

// Only the comma, the parentheses, the semicolon, the double quote, the percent sign, CR and LF
// become %XX with upper-case hex. Bytes above 127 and the dot pass unchanged, and a stored "%2C"
// is written "%252C" because its percent sign is escaped too.
TEST(AttributeValuesTest, ValuesAreEscapedOnlyWhereTheFormatNeedsIt) {
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"North", "North"},       {"a,b", "a%2Cb"},
        {"(x);y", "%28x%29%3By"}, {"say \"hi\"", "say %22hi%22"},
        {"100%", "100%25"},       {"two\r\nlines", "two%0D%0Alines"},
        {"%2C", "%252C"},         {"Z\xfcrich.", "Z\xfcrich."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeValue(c.value), c.written);
        // Decoding an escaped value gives back the value for every case, so escaping loses
        // nothing.
        EXPECT_EQ(decodeValue(escapeValue(c.value)), c.value);
    }
}

TEST(AttributeValuesTest, FixedFormattingMatchesPrintf) {
    EXPECT_EQ(formatFixed(0.0, 4), "0.0000");
    EXPECT_EQ(formatFixed(1234.56789, 4), "1234.5679");
    // The integer part of 1e300 has 301 digits, so sign, digits, point and two decimals come to 1
    // + 301 + 1 + 2 = 305 characters.
    EXPECT_EQ(formatFixed(-1e300, 2).size(), 305u);
    // As with printf's %.0f, 2.5 rounds to the even neighbour "2", not up to "3".
    EXPECT_EQ(formatFixed(2.5, 0), "2");
}

}  // namespace
}  // namespace varq

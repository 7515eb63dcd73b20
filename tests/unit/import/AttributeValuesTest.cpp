#include <gtest/gtest.h>

#include "AttributeValues.h"
#include "PolygonLineFile.h"

namespace varq {
namespace {

TEST(AttributeValuesTest, FieldsAreClassifiedByTypeLetterAndDecimals) {
    const struct {
        char letter;
        int decimals;
        FieldKind kind;
    } cases[] = {
        {'N', 3, FieldKind::Decimal}, {'F', 1, FieldKind::Decimal}, {'D', 2, FieldKind::Decimal},
        {'N', 0, FieldKind::Integer}, {'F', 0, FieldKind::Integer}, {'D', 0, FieldKind::Integer},
        {'C', 0, FieldKind::Text},    {'C', 4, FieldKind::Text},    {'L', 0, FieldKind::Text},
        {'M', 0, FieldKind::Text},    {'n', 2, FieldKind::Text},    {'I', 0, FieldKind::Text},
    };
    for (const auto& c : cases) {
        const FieldFormat format = classifyField(c.letter, c.decimals);
        EXPECT_EQ(format.kind, c.kind) << c.letter << " " << c.decimals;
        EXPECT_EQ(format.decimals, c.kind == FieldKind::Decimal ? c.decimals : 0) << c.letter;
        EXPECT_EQ(format.date, c.letter == 'D') << c.letter;
    }
}

TEST(AttributeValuesTest, ValuesTakeTheFormOfTheirFieldKind) {
    const FieldFormat integer{FieldKind::Integer, 0};
    const FieldFormat three{FieldKind::Decimal, 3};
    const FieldFormat fifteen{FieldKind::Decimal, 15};
    const FieldFormat text{FieldKind::Text, 0};
    const struct {
        FieldFormat format;
        const char* stored;
        const char* value;
    } cases[] = {
        // integers keep every digit, beyond 32 and 64 bits
        {integer, "  37063000100", "37063000100"},
        {integer, "-2147483649", "-2147483649"},
        {integer, "123456789012345678901234", "123456789012345678901234"},
        {integer, "7.9", "7"},
        {integer, "-7.9", "-7"},
        {integer, "-0.5", "0"},
        {integer, "+0042", "42"},
        {integer, "1.5e3", "1500"},
        {integer, "12abc", "12"},
        {integer, "abc", "0"},
        {integer, "19991231", "19991231"},
        // NULL numbers: blank or dBASE's stars
        {integer, "        ", ""},
        {integer, "", ""},
        {integer, "*********", ""},
        {three, "      ", ""},
        {three, "****", ""},
        // fixed decimals as printf's %.*f
        {three, "   12.5", "12.500"},
        {three, "-0.0004", "-0.000"},
        {three, "2.0625", "2.062"},  // exactly halfway: to even, as printf
        {three, "1e2", "100.000"},
        {fifteen, "3756.92", "3756.920000000000073"},
        {three, "1e999", "1e999"},
        // text: blanks trimmed at both ends, bytes unchanged
        {text, "  North Carolina  ", "North Carolina"},
        {text, "     ", ""},
        {text, "Z\xfcrich", "Z\xfcrich"},
        {text, "K\xc3\xb8ge\t", "K\xc3\xb8ge\t"},
        {text, " a , b ", "a , b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(attributeValueText(c.format, c.stored), c.value) << "'" << c.stored << "'";
    }
}

TEST(AttributeValuesTest, DatesAreTheirEightDigitsAndZerosAreMissing) {
    const FieldFormat date = classifyField('D', 0);
    EXPECT_EQ(attributeValueText(date, "19991231"), "19991231");
    EXPECT_EQ(attributeValueText(date, "00000000"), "");
    EXPECT_EQ(attributeValueText(date, "        "), "");
    EXPECT_EQ(attributeValueText(classifyField('N', 0), "00000000"), "0");
}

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
        EXPECT_EQ(decodeValue(escapeValue(c.value)), c.value);
    }
}

TEST(AttributeValuesTest, FixedFormattingMatchesPrintf) {
    EXPECT_EQ(formatFixed(0.0, 4), "0.0000");
    EXPECT_EQ(formatFixed(1234.56789, 4), "1234.5679");
    EXPECT_EQ(formatFixed(-1e300, 2).size(), 305u);
    EXPECT_EQ(formatFixed(2.5, 0), "2");
}

}  // namespace
}  // namespace varq

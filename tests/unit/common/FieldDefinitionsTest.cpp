/*
 * Tests the text form of FieldDefinitions. It names the language driver in hex, then each field as
 * name, type, width and decimals, percent-escaping the characters that would break a line. Parse
 * reads that text back and reports the first bad line with its number. readFieldDefinitions reads
 * such a file from disk and tells a read file from a missing one, throwing for a bad form, a
 * non-file or an oversized file.
 */
#include "FieldDefinitions.h"

#include <gtest/gtest.h>

#include <fstream>

#include "VarqError.h"

namespace varq {
namespace {

TEST(FieldDefinitionsTest, TextNamesEveryFieldInTableOrderAndReadsBackTheSame) {
    FieldDefinitions definitions;
    definitions.languageDriver = 0x57;
    // The names hold a comma, a parenthesis, a blank, a percent sign, high bytes and a newline, to
    // exercise the escaping.
    definitions.fields = {
        {"NAME", 'C', 80, 0},      {"AREA", 'N', 24, 15}, {"NA,ME", 'C', 5, 0}, {"NA)ME", 'F', 19, 11},
        {"TWO WORDS", 'D', 8, 0},  {"100%", 'L', 1, 0},   {"\xd1" "and\xfa", 'C', 254, 0},
        {"a\nb", 'C', 300, 0},
    };
    const std::string text = definitions.text();
    // A comma becomes %2C, ")" becomes %29, "%" becomes %25 and a newline becomes %0A. Blanks and
    // bytes above 0x7F stay as they are, and a width of 300 is written unchanged.
    EXPECT_EQ(text,
              "language driver 0x57\n"
              "NAME C 80 0\n"
              "AREA N 24 15\n"
              "NA%2CME C 5 0\n"
              "NA%29ME F 19 11\n"
              "TWO WORDS D 8 0\n"
              "100%25 L 1 0\n"
              "\xd1" "and\xfa C 254 0\n"
              "a%0Ab C 300 0\n");

    FieldDefinitions read;
    std::string fault;
    long long faultLine = 0;
    // The written text must parse back to the same fields in the same order.
    ASSERT_TRUE(FieldDefinitions::parse(text, read, fault, faultLine)) << fault;
    EXPECT_EQ(read.languageDriver, 0x57);
    ASSERT_EQ(read.fields.size(), definitions.fields.size());
    for (size_t i = 0; i < read.fields.size(); ++i) {
        EXPECT_EQ(read.fields[i].name, definitions.fields[i].name) << i;
        EXPECT_EQ(read.fields[i].type, definitions.fields[i].type) << i;
        EXPECT_EQ(read.fields[i].width, definitions.fields[i].width) << i;
        EXPECT_EQ(read.fields[i].decimals, definitions.fields[i].decimals) << i;
    }
}

TEST(FieldDefinitionsTest, ATableWithoutFieldsKeepsItsLanguageDriver) {
    FieldDefinitions read;
    std::string fault;
    long long faultLine = 0;
    // Uppercase hex and a CRLF ending are accepted, and a driver line alone is a whole table.
    ASSERT_TRUE(FieldDefinitions::parse("language driver 0xC8\r\n", read, fault, faultLine)) << fault;
    EXPECT_EQ(read.languageDriver, 0xc8);
    EXPECT_TRUE(read.fields.empty());
}

TEST(FieldDefinitionsTest, ATextNotOfTheFormIsRefusedWithItsLine) {
    const struct {
        // The driver needs exactly two hex digits after "0x". Widths of 0, -8 and 65536 and
        // decimals of 1.5 and 256 are refused. A trailing empty line fails on its own line number,
        // counted from 1 with the driver line first.
        const char* text;
        long long line;
        const char* fault;
    } cases[] = {
        {"", 1, "the file is empty"},
        {"language driver 57\n", 1, "expected \"language driver 0x\""},
        {"language driver 0x5\n", 1, "expected \"language driver 0x\""},
        {"language driver 0x5g\n", 1, "expected \"language driver 0x\""},
        {"NAME C 80 0\n", 1, "expected \"language driver 0x\""},
        {"language driver 0x00\nNAME C 80\n", 2, "expected a field's name"},
        {"language driver 0x00\nC 80 0\n", 2, "expected a field's name"},
        {"language driver 0x00\nA C 8 0\n\n", 3, "expected a field's name"},
        {"language driver 0x00\nNAME  C 80 0\nX\n", 3, "expected a field's name"},
        {"language driver 0x00\nNAME CC 80 0\n", 2, "the type of a field is one letter, not 'CC'"},
        {"language driver 0x00\nNAME C 0 0\n", 2, "the width of a field is a whole number"},
        {"language driver 0x00\nNAME C -8 0\n", 2, "the width of a field is a whole number"},
        {"language driver 0x00\nNAME C 65536 0\n", 2, "the width of a field is a whole number"},
        {"language driver 0x00\nNAME N 24 1.5\n", 2, "the decimals of a field are a whole number"},
        {"language driver 0x00\nNAME N 24 256\n", 2, "the decimals of a field are a whole number"},
    };
    for (const auto& c : cases) {
        FieldDefinitions read;
        std::string fault;
        long long faultLine = 0;
        EXPECT_FALSE(FieldDefinitions::parse(c.text, read, fault, faultLine)) << c.text;
        EXPECT_EQ(faultLine, c.line) << c.text;
        // Only the start of the fault message is compared.
        EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << c.text << " gave: " << fault;
    }
}

TEST(FieldDefinitionsTest, ANameIsEverythingBeforeTheBlankThatPrecedesTheType) {
    FieldDefinitions read;
    std::string fault;
    long long faultLine = 0;
    // The name runs up to the blank before the type, so "A  B" keeps both blanks and " C 9 0"
    // gives an empty name.
    ASSERT_TRUE(FieldDefinitions::parse("language driver 0x00\nA  B C 8 0\n C 9 0\n", read, fault, faultLine))
        << fault;
    ASSERT_EQ(read.fields.size(), 2u);
    EXPECT_EQ(read.fields[0].name, "A  B");
    EXPECT_EQ(read.fields[1].name, "");
    EXPECT_EQ(read.fields[1].width, 9);
}

TEST(FieldDefinitionsTest, WhatADamagedTableGivesStillReadsBack) {
    FieldDefinitions definitions;
    // Types that are a newline, a blank or a zero byte read back as '?'. An empty name, width
    // 65535 and decimals 255 still parse.
    definitions.fields = {{"", 'C', 5, 0}, {"X", '\n', 3, 0}, {"Y", ' ', 65535, 255}, {"Z", '\0', 1, 0}};
    FieldDefinitions read;
    std::string fault;
    long long faultLine = 0;
    ASSERT_TRUE(FieldDefinitions::parse(definitions.text(), read, fault, faultLine)) << fault;
    ASSERT_EQ(read.fields.size(), 4u);
    EXPECT_EQ(read.fields[0].name, "");
    EXPECT_EQ(read.fields[1].type, '?');
    EXPECT_EQ(read.fields[2].type, '?');
    EXPECT_EQ(read.fields[2].width, 65535);
    EXPECT_EQ(read.fields[3].type, '?');
}

// The message of the VarqError that reading `path` throws, or "(read)" / "(none)".
std::string readingOutcome(const std::string& path) {
    FieldDefinitions read;
    try {
        // A missing file gives false, so "(none)", not an exception.
        return readFieldDefinitions(path, read) ? "(read)" : "(none)";
    } catch (const VarqError& error) {
        return error.what();
    }
}

TEST(FieldDefinitionsTest, ACompanionIsReadWhenThereAndRefusedWithItsNameWhenNotOfTheForm) {
    const std::string folder = ::testing::TempDir();
    std::ofstream(folder + "definitions_good.fields") << "language driver 0x57\nNAME C 80 0\n";
    std::ofstream(folder + "definitions_bad.fields") << "language driver 0x57\nNAME C 80\n";
    // One byte over 65535 × 64 = 4194240, so the message reports 4194241 bytes.
    const std::string big(65535 * 64 + 1, 'x');
    std::ofstream(folder + "definitions_big.fields") << big;
    const struct {
        std::string path;
        std::string outcome;
    } cases[] = {
        {folder + "definitions_good.fields", "(read)"},
        {folder + "definitions_none.fields", "(none)"},
        {folder + "definitions_bad.fields", folder + "definitions_bad.fields:2: expected a field's name"},
        {folder, folder + ": not a plain file"},
        {folder + "definitions_big.fields", folder + "definitions_big.fields: 4194241 bytes, more than"},
    };
    for (const auto& c : cases) {
        // Each outcome only has to start with the expected text, and the full message is shown on
        // failure.
        EXPECT_EQ(readingOutcome(c.path).rfind(c.outcome, 0), 0u) << readingOutcome(c.path);
    }
}

}  // namespace
}  // namespace varq

/*
 * Tests the companion writer, which writes a .info file holding one CountyInfo rule per object
 * between begin%DEF% and end%DEF%, and a .def file holding one comma-separated line of values per
 * object, with ";" after every line but the last and "." after the last. The pure line builders
 * are checked against case tables first. CompanionWriter is then driven in the order the tests
 * use: readFieldNames or setFieldNames, writeFirstDescriptionLine, one writeObject per object,
 * writeLastDescriptionLine, finishValueFile. Failures come back as VarqError with exit status 1.
 */
#include <gtest/gtest.h>

#include "CompanionWriter.h"
#include "ConstraintFiles.h"
#include "VarqError.h"

namespace varq {
namespace {

using Strings = std::vector<std::string>;

// Conditions are joined by " ," except for the last join, which is a plain ",", so two fields use
// only ",". Missing values become quoted empty strings. With three fields, A = 7 ,B = "" and then
// ,C = "".
TEST(CompanionWriterTest, DescriptionLineJoinsConditionsByFieldCount) {
    const struct {
        Strings names;
        Strings values;
        const char* line;
    } cases[] = {
        {{"A"}, {"x"}, "CountyInfo(A):- A = \"x\".\n"},
        {{"A"}, {"12"}, "CountyInfo(A):- A = 12.\n"},
        {{"A", "B"}, {"x", "y"}, "CountyInfo(A,B):- A = \"x\",B = \"y\".\n"},
        {{"A", "B"}, {"1", "2"}, "CountyInfo(A,B):- A = 1,B = 2.\n"},
        {{"NAME", "REGION", "CODE"},
         {"Oakdale", "Northern", "109"},
         "CountyInfo(NAME,REGION,CODE):- NAME = \"Oakdale\" ,REGION = \"Northern\",CODE = 109.\n"},
        {{"A", "B", "C", "D"},
         {"5", "x", "-3", "0.5"},
         "CountyInfo(A,B,C,D):- A = 5 ,B = \"x\" ,C = -3,D = \"0.5\".\n"},
        // fewer values than fields: empty values, quoted
        {{"A", "B", "C"}, {"7"}, "CountyInfo(A,B,C):- A = 7 ,B = \"\",C = \"\".\n"},
        // an empty field list is one empty name
        {{""}, {}, "CountyInfo():-  = \"\".\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendDescriptionLine(out, c.names, c.values);
        EXPECT_EQ(out, c.line);
    }
}

// A value is quoted when its leading integer reading is zero. "0.5" and "%2C12" read 0 and are
// quoted, while "12.7" reads 12, "7abc" reads 7 and " 42" reads 42 after its blank, so these stay
// bare; "0" itself is quoted.
TEST(CompanionWriterTest, ValuesWhoseIntegerReadingIsZeroAreQuoted) {
    for (const char* quoted : {"Oakdale", "0", "0.5", "-0.3", "", " ", "+0", "%2C12", "-"}) {
        EXPECT_TRUE(valueIsQuoted(quoted)) << quoted;
    }
    for (const char* bare : {"12", "-3", "12.7", "7abc", " 42", "+5", "12%2C5"}) {
        EXPECT_FALSE(valueIsQuoted(bare)) << bare;
    }
}

// Exactly fieldCount values are written: a short list is padded with empty values and a long one
// is cut. {"a"} with 3 fields gives "a,," and no values with 1 field gives "".
TEST(CompanionWriterTest, ValueLineTakesOneValuePerField) {
    const struct {
        Strings values;
        size_t fieldCount;
        const char* line;
    } cases[] = {
        {{"Oakdale", "Northern", "109"}, 3, "Oakdale,Northern,109"},
        {{"0", "0.5", "12.7", "-3"}, 4, "0,0.5,12.7,-3"},
        {{"a"}, 3, "a,,"},
        {{"a", "b", "c"}, 2, "a,b"},
        {{}, 1, ""},
        {{"", "x", ""}, 3, ",x,"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendValueLine(out, c.values, c.fieldCount);
        EXPECT_EQ(out, c.line);
    }
}

// Empty names are kept, a trailing comma adds one more empty name, and empty text is one empty
// name. The built list has 300 names of 60 letters, 18,299 characters in all, so nothing limits a
// list's length.
TEST(CompanionWriterTest, FieldListOfAnyLength) {
    EXPECT_EQ(splitFieldList("NAME,FIPS"), (Strings{"NAME", "FIPS"}));
    EXPECT_EQ(splitFieldList(""), (Strings{""}));
    EXPECT_EQ(splitFieldList("A,,B,"), (Strings{"A", "", "B", ""}));
    std::string list;
    for (int i = 0; i < 300; ++i) {
        list += (i > 0 ? "," : "") + std::string(60, static_cast<char>('A' + i % 26));
    }
    const Strings names = splitFieldList(list);
    ASSERT_EQ(names.size(), 300u);
    // Name 299 repeats letter 'A' + 299 % 26, which is 'A' + 13.
    EXPECT_EQ(names[299], std::string(60, 'A' + 299 % 26));
}

class CompanionFilesTest : public testing::ScratchFolder {};

TEST_F(CompanionFilesTest, WritesBothCompanions) {
    testing::writeTextFile("fields.fld", "NAME,REGION,CODE\n");
    {
        // The files are read back only after this scope ends and the writer is gone.
        CompanionWriter writer("out.info", "out.def");
        writer.readFieldNames("fields.fld");
        EXPECT_EQ(writer.fieldNames(), (Strings{"NAME", "REGION", "CODE"}));
        writer.writeFirstDescriptionLine();
        writer.writeObject({"Oakdale", "Northern", "109"});
        // Escaped values go to both files as given, with no decoding; "0" reads as integer zero
        // and is therefore quoted in the .info file, while "109" stays bare.
        writer.writeObject({"A%2CB", "%22q%22", "0"});
        writer.writeObject({"Oakdale", "Northern", "109"});
        writer.writeLastDescriptionLine();
        writer.finishValueFile();
    }
    EXPECT_EQ(testing::readTextFile("out.def"),
              "Oakdale,Northern,109;\n"
              "A%2CB,%22q%22,0;\n"
              "Oakdale,Northern,109.\n");
    EXPECT_EQ(testing::readTextFile("out.info"),
              "begin%DEF%\n"
              "CountyInfo(NAME,REGION,CODE):- NAME = \"Oakdale\" ,REGION = \"Northern\",CODE = 109.\n"
              "CountyInfo(NAME,REGION,CODE):- NAME = \"A%2CB\" ,REGION = \"%22q%22\",CODE = \"0\".\n"
              "CountyInfo(NAME,REGION,CODE):- NAME = \"Oakdale\" ,REGION = \"Northern\",CODE = 109.\n"
              "end%DEF%\n");
}

TEST_F(CompanionFilesTest, OneObjectEndsWithPointAndNoObjectLeavesValueFileEmpty) {
    // A trailing blank line in the field list adds no field: the rules read CountyInfo(A).
    testing::writeTextFile("fields.fld", "A\n\n");
    {
        CompanionWriter writer("one.info", "one.def");
        writer.readFieldNames("fields.fld");
        writer.writeFirstDescriptionLine();
        writer.writeObject({"12.7"});
        writer.writeLastDescriptionLine();
        writer.finishValueFile();
    }
    EXPECT_EQ(testing::readTextFile("one.def"), "12.7.\n");
    EXPECT_EQ(testing::readTextFile("one.info"), "begin%DEF%\nCountyInfo(A):- A = 12.7.\nend%DEF%\n");
    {
        // With no objects the .def file stays empty and the .info file holds only its begin and
        // end lines.
        CompanionWriter writer("none.info", "none.def");
        writer.readFieldNames("fields.fld");
        writer.writeFirstDescriptionLine();
        writer.writeLastDescriptionLine();
        writer.finishValueFile();
    }
    EXPECT_EQ(testing::readTextFile("none.def"), "");
    EXPECT_EQ(testing::readTextFile("none.info"), "begin%DEF%\nend%DEF%\n");
}

// The message names the missing list file, and the error carries exit status 1.
TEST_F(CompanionFilesTest, MissingFieldListIsAnError) {
    CompanionWriter writer("x.info", "x.def");
    try {
        writer.readFieldNames("Temp$$$.dbf.fld");
        FAIL() << "no error";
    } catch (const VarqError& error) {
        EXPECT_NE(std::string(error.what()).find("Temp$$$.dbf.fld"), std::string::npos) << error.what();
        EXPECT_EQ(error.exitStatus(), 1);
    }
}

TEST_F(CompanionFilesTest, FullDiskIsAnError) {
    // Writing to /dev/full fails, but every call up to finishValueFile must return without
    // throwing for this test to pass, so the failure surfaces only there. setFieldNames takes the
    // place of reading a list file.
    CompanionWriter writer("x.info", "/dev/full");
    writer.setFieldNames({"A"});
    writer.writeFirstDescriptionLine();
    writer.writeObject({"v"});
    writer.writeLastDescriptionLine();
    EXPECT_THROW(writer.finishValueFile(), VarqError);
}

}  // namespace
}  // namespace varq

/*
 * Checks that fourthValue finds the same fourth attribute that parsePolygonLine does, whatever the
 * line ending or malformation. It also checks that ObjectIdCheck accepts the fourth field as
 * object ids only when every object's value is a distinct nonzero 32-bit integer, and otherwise
 * gives a reason naming the field, the value and the line. objectId takes that value or the given
 * number.
 */
#include <gtest/gtest.h>

#include "ObjectIds.h"
#include "PolygonLineFile.h"

namespace varq {
namespace {

TEST(ObjectIdsTest, FourthValueIsTheParsedLinesFourthValue) {
    const char* lines[] = {
        "(1.0000,2.0000),(3.0000,4.0000),(5.0000,1.0000),(1.0000,2.0000),a,b,c,42;",
        "(1.0000,2.0000),(3.0000,4.0000),(5.0000,1.0000),(1.0000,2.0000),0.114,1.442,1825,1825,Ashe;",
        "(1.0000,2.0000),(3.0000,4.0000),a,b,c.",
        "(1.0000,2.0000),(3.0000,4.0000),a,b,c,",
        "(1.0000,2.0000),(3.0000,4.0000),a,b,c,;",
        "(1.0000,2.0000),(3.0000,4.0000),a,b,c,,e;",
        "(1.0000,2.0000),(3.0000,4.0000),a,b,c,d",
        "(1.0000,2.0000),(3.0000,4.0000),a,b,c,\r7\r;",
        "(1.0000,2.0000),(3.0000,4.0000);",
        "(1.0000,2.0000),(3.0000,4.0000)",
        "North,x,y,12;",
        "",
        ";",
        "(1,2),a,b,c,1%2C5,f;",
    };
    // Lines ending in '.', with no ending, empty or holding carriage returns must all agree with
    // the full parser on whether a fourth value exists, and on its text.
    for (const char* line : lines) {
        const PolygonLine parsed = parsePolygonLine(line);
        std::string value;
        const bool found = fourthValue(line, value);
        EXPECT_EQ(found, parsed.values.size() >= 4) << line;
        if (found && parsed.values.size() >= 4) {
            EXPECT_EQ(value, parsed.values[3]) << line;
        }
    }
}

TEST(ObjectIdsTest, IdsComeFromDistinctNonzeroFourthValues) {
    ObjectIdCheck check({"AREA", "PERIMETER", "CNTY_", "CNTY_ID", "NAME"});
    check.addObject(1, "(0,0),(1,0),(0,1),(0,0),0.114,1.442,1825,1825,Ashe;");
    check.addObject(2, "(0,0),(1,0),(0,1),(0,0),0.061,1.231,1827,-1827,Alleghany;");
    // A negative value, and a value with a leading space equal to the largest 32-bit integer, are
    // still accepted.
    check.addObject(3, "(0,0),(1,0),(0,1),(0,0),0.143,1.63,1828, 2147483647,Surry;");
    EXPECT_TRUE(check.finish());
    EXPECT_EQ(check.reason(), "");
    // With the first argument true the fourth value is the id; with false the given number 9 is
    // used.
    EXPECT_EQ(objectId(true, {"a", "b", "c", "1825", "e"}, 1), 1825);
    EXPECT_EQ(objectId(false, {"a", "b", "c", "1825", "e"}, 9), 9);
}

TEST(ObjectIdsTest, OtherTablesAreNumberedWithTheReason) {
    const struct {
        size_t fieldCount;
        std::vector<const char*> lines;
        const char* reason;
    } cases[] = {
        {3, {"(0,0),a,b,c;"}, "the attribute table has fewer than four fields"},
        {4,
         {"(0,0),a,b,c,7;", "(0,0),a,b,c,8;", "(0,0),a,b,c,7;"},
         "the fourth value (field 'ID') 7 is the id of more than one object"},
        {4, {"(0,0),a,b,c,7;", "(0,0),a,b,c,007;"}, "the fourth value (field 'ID') 7 is the id of more than one object"},
        {4,
         {"(0,0),a,b,c,7;", "(0,0),a,b,c,0;"},
         "the fourth value (field 'ID') '0' on line 2 is not a nonzero 32-bit integer"},
        {4, {"(0,0),a,b,c,Ashe;"}, "the fourth value (field 'ID') 'Ashe' on line 1 is not a nonzero 32-bit integer"},
        {4, {"(0,0),a,b,c,;"}, "the fourth value (field 'ID') '' on line 1 is not a nonzero 32-bit integer"},
        {4,
         {"(0,0),a,b,c,37001950100;"},
         "the fourth value (field 'ID') '37001950100' on line 1 is not a nonzero 32-bit integer"},
        {4, {"(0,0),a,b;"}, "line 1 has no fourth value"},
    };
    // Truncating the names to fieldCount leaves three fields in the first case. Lines are numbered
    // from 1, as the reasons show. "007" clashes with 7, so values are compared as numbers, and
    // 37001950100 fails for being beyond 32 bits.
    for (const auto& c : cases) {
        const std::vector<std::string> names = {"A", "B", "C", "ID", "E"};
        ObjectIdCheck check(std::vector<std::string>(names.begin(), names.begin() + c.fieldCount));
        long long line = 0;
        for (const char* text : c.lines) {
            check.addObject(++line, text);
        }
        EXPECT_FALSE(check.finish());
        EXPECT_EQ(check.reason(), c.reason);
    }
}

TEST(ObjectIdsTest, NoObjectsNeedNoNotice) {
    ObjectIdCheck check({"A", "B"});
    // With no objects, finish's result is not checked, but no reason is given and the count stays
    // zero.
    check.finish();
    EXPECT_EQ(check.reason(), "");
    EXPECT_EQ(check.objectCount(), 0);
}

}  // namespace
}  // namespace varq

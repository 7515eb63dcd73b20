/*
 * Checks ConstraintTranslator and the readers it builds on: readTerm and readBound parse text
 * terms, and solveCorner intersects two boundary lines. The translator takes checked tuples, each
 * an id and half-planes written as text. It groups runs of equal ids into objects and pairs each
 * object, in order, with one line of the value file. It writes one line per object: the object's
 * clockwise ring as "(x,y)" pairs with four decimals, closed, followed by the value line. Objects
 * without area are written as "()". Counts and warnings go to the summary, messages to
 * diagnostics, and fatal problems raise VarqError subclasses.
 */
#include "ConstraintTranslator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "BoundaryLine.h"
#include "TranslationFixture.h"
#include "VarqError.h"

namespace varq {
namespace {

using testing::ScratchFolder;
using testing::TupleText;

// Holds everything one run produces: the output file's text, the progress and diagnostics streams
// and the returned summary.
struct Translation {
    std::string output;
    std::string progress;
    std::string diagnostics;
    TranslationSummary summary;
};

// Every call writes the same three files in the folder, so a test that calls it twice overwrites
// the first run's files.
Translation translateTuples(const ScratchFolder& folder, const std::vector<TupleText>& tuples,
                            const std::string& values) {
    testing::TupleList checked;
    // The tuples are turned into staged text and checked into the list the translator reads.
    testing::checkStaged(folder, testing::stagedText(tuples), checked);
    testing::writeFile(folder.file("def.imd"), values);
    std::ostringstream progress;
    std::ostringstream diagnostics;
    ConstraintTranslator translator(progress, diagnostics);
    // The translator reads its token stream from second.imd and its values from def.imd, and
    // writes output.eff.imd, which is read back below.
    translator.tokenStreamName = folder.file("second.imd");
    translator.valueFileName = folder.file("def.imd");
    translator.outputName = folder.file("output.eff.imd");
    Translation result;
    result.summary = translator.translate(checked);
    result.output = testing::readFile(folder.file("output.eff.imd"));
    result.progress = progress.str();
    result.diagnostics = diagnostics.str();
    return result;
}

// The tuples of the two-triangle object (true corners (300,100), (200,300),
// (100,100) and (400,300), (200,300), (300,100)).
const TupleText kTriangle0{7, {{"0x", "-y", "<=", "-100"}, {"-2x", "-y", ">=", "-700"}, {"2x", "-y", ">=", "100"}}};
// 2x - y <= 500, y <= 300 and 2x + y >= 700 give the corners (400,300), (200,300) and (300,100).
const TupleText kTriangle1{7, {{"2x", "-y", "<=", "500"}, {"0x", "-y", ">=", "-300"}, {"-2x", "-y", "<=", "-700"}}};
// y <= x, y <= 2 - x and y >= -1 give the corners (1,1), (3,-1) and (-1,-1).
const TupleText kOneTriangle{3, {{"1x", "-y", ">=", "0"}, {"-1x", "-y", ">=", "-2"}, {"0x", "-y", "<=", "1"}}};

TEST(ReadTerm, ReadsCoefficientsAsWritten) {
    struct Case {
        const char* token;
        double coefficient;
        char variable;
    };
    // An optional sign and coefficient come before the variable letter, and a missing coefficient
    // reads as 1; a token without a letter, such as "12", has variable 0.
    const Case cases[] = {
        {"x", 1.0, 'x'},      {"+x", 1.0, 'x'},    {"-x", -1.0, 'x'},   {"1.5x", 1.5, 'x'},
        {"-y", -1.0, 'y'},    {"y", 1.0, 'y'},     {"+y", 1.0, 'y'},    {"-2y", -2.0, 'y'},
        {"0y", 0.0, 'y'},     {"-0y", 0.0, 'y'},   {"+3y", 3.0, 'y'},   {"0x", 0.0, 'x'},
        {"-0.666666666666667x", -0.666666666666667, 'x'},               {"12", 12.0, 0},
    };
    for (const Case& c : cases) {
        const Term term = readTerm(c.token);
        EXPECT_EQ(term.coefficient, c.coefficient) << c.token;
        EXPECT_EQ(term.variable, c.variable) << c.token;
    }
    // "-0y" compares equal to 0.0 above, but signbit shows it is stored as positive zero.
    EXPECT_FALSE(std::signbit(readTerm("-0y").coefficient));
    EXPECT_EQ(readBound("-3.66666666666667"), -3.66666666666667);
    EXPECT_EQ(readBound("2.25"), 2.25);
}

// With a x + b y = c: x - y = 0 and -x - y = -2 meet at (1,1); -y = 1 gives y = -1, so -x + 1 = -2
// gives x = 3; with x - y = 0 it gives (-1,-1).
TEST(SolveCorner, GivesTheTrueCornersOfTheOneTriangleExample) {
    const BoundaryLine l1{1, -1, 0, 1};
    const BoundaryLine l2{-1, -1, -2, 1};
    const BoundaryLine l3{0, -1, 1, 1};
    Point2d corner;
    ASSERT_TRUE(solveCorner(l1, l2, corner));
    EXPECT_EQ(corner, (Point2d{1, 1}));
    ASSERT_TRUE(solveCorner(l2, l3, corner));
    EXPECT_EQ(corner, (Point2d{3, -1}));
    ASSERT_TRUE(solveCorner(l1, l3, corner));
    EXPECT_EQ(corner, (Point2d{-1, -1}));
}

// x = 4 from the vertical line, then y = 0.5 · 4 - 1 = 1 from the other line, in either argument
// order.
TEST(SolveCorner, TakesYFromTheOtherLineOfAVerticalLine) {
    const BoundaryLine vertical{1, 0, 4, 1};  // 1x - 0y >= 4
    const BoundaryLine slope{0.5, -1, 1, 1};  // y = 0.5x - 1
    Point2d corner;
    ASSERT_TRUE(solveCorner(vertical, slope, corner));
    EXPECT_EQ(corner, (Point2d{4, 1}));
    ASSERT_TRUE(solveCorner(slope, vertical, corner));
    EXPECT_EQ(corner, (Point2d{4, 1}));
    // 2x = 3 is another vertical line, parallel to x = 4.
    EXPECT_FALSE(solveCorner(vertical, BoundaryLine{2, 0, 3, 1}, corner));
    // x - 2y = 7 is 0.5x - y = 3.5, parallel to the slope line.
    EXPECT_FALSE(solveCorner(slope, BoundaryLine{1, -2, 7, 1}, corner));  // parallel
    EXPECT_FALSE(solveCorner(slope, BoundaryLine{0, 0, 7, 1}, corner));   // no terms
}

// Taking y from the steep line would multiply any error in x by about 1.8e16, and its two terms
// nearly cancel at x = 0.25. The gentle line gives -0.0787 · 0.25 + 2.5197 ≈ 2.5.
TEST(SolveCorner, TakesYFromTheLessSteepLine) {
    // a near-vertical edge through (0.25, 2.5) written with a slope of 1.8e16
    const BoundaryLine steep{18014398509482000.0, -1, 4503599627370500.0, 1};
    const BoundaryLine gentle{-0.0787017068246182, -1, -2.51967542670615, 1};
    Point2d corner;
    ASSERT_TRUE(solveCorner(steep, gentle, corner));
    EXPECT_NEAR(corner.y, 2.5, 1e-12);
    ASSERT_TRUE(solveCorner(gentle, steep, corner));
    EXPECT_NEAR(corner.y, 2.5, 1e-12);
}

TEST(Translate, WritesTheOneTriangleExampleClockwise) {
    ScratchFolder folder;
    const Translation t = translateTuples(folder, {kOneTriangle}, "Alpha,42.\n");
    // The ring starts at the corner of the first two half-planes and runs clockwise back to it;
    // the value line follows the last pair.
    EXPECT_EQ(t.output, "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),Alpha,42.");
    EXPECT_EQ(t.progress,
              "Starting Translation Process....\nTranslation Done .....\n"
              "Creating Intermidiate File for Final Output...\nConversion Process Done\n");
    EXPECT_EQ(t.diagnostics, "");
    EXPECT_EQ(t.summary.objects, 1);
    EXPECT_EQ(t.summary.triangles, 1);
}

TEST(Translate, WritesTheTwoTriangleExampleInBothOrders) {
    ScratchFolder folder;
    // The shared side from (200,300) to (300,100) disappears, leaving a clockwise quadrilateral of
    // area 40000. Its starting corner changes with the tuple order, but the shape stays the same.
    EXPECT_EQ(translateTuples(folder, {kTriangle0, kTriangle1}, "v.\n").output,
              "(300.0000,100.0000),(100.0000,100.0000),(200.0000,300.0000),(400.0000,300.0000),"
              "(300.0000,100.0000),v.");
    EXPECT_EQ(translateTuples(folder, {kTriangle1, kTriangle0}, "v.\n").output,
              "(400.0000,300.0000),(300.0000,100.0000),(100.0000,100.0000),(200.0000,300.0000),"
              "(400.0000,300.0000),v.");
}

TEST(Translate, HoldsTheRelationsOfATriangleThatDisagreesWithThem) {
    ScratchFolder folder;
    // every relation turned: above both slanted lines and below y = -1, no point at all
    TupleText turned = kOneTriangle;
    turned.halfPlanes[0][2] = "<=";
    turned.halfPlanes[1][2] = "<=";
    turned.halfPlanes[2][2] = ">=";
    TupleText next = kOneTriangle;
    next.id = 4;
    // Turned, the relations read y >= x, y >= 2 - x and y <= -1, which no point meets. The object
    // becomes "()" with its value line, and the next object is written as usual.
    const Translation t = translateTuples(folder, {turned, next}, "three;\nfour.\n");
    EXPECT_EQ(t.output, "(),three;\n(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),four.");
    // Tuples are numbered from 1 in messages, together with their id.
    EXPECT_NE(t.diagnostics.find("tuple 1 (id 3"), std::string::npos) << t.diagnostics;
    EXPECT_NE(t.diagnostics.find("its relations do not describe the triangle of its lines"), std::string::npos);
    EXPECT_EQ(t.summary.warnings.at("tuple whose relations do not describe its triangle"), 1);
}

TEST(Translate, ReadsYTermsWithNumbers) {
    ScratchFolder folder;
    // the one-triangle example with its first line written 2x - 2y >= 0
    TupleText scaled = kOneTriangle;
    // 2x - 2y >= 0 is the same half-plane as x - y >= 0, so the output must not change.
    scaled.halfPlanes[0] = {"2x", "-2y", ">=", "0"};
    EXPECT_EQ(translateTuples(folder, {scaled}, "v.\n").output,
              "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),v.");
}

TEST(Translate, GroupsRunsOfEqualIdsAndPairsValueLinesInOrder) {
    ScratchFolder folder;
    TupleText a = kTriangle0, b = kTriangle1, c = kOneTriangle, d = kOneTriangle;
    a.id = b.id = d.id = 3;
    c.id = 5;
    // Ids 3, 3, 5, 3 make three objects: d starts a new run and does not join the earlier id-3
    // run. Value lines end in ";" except the last, which ends in "."; output lines are joined by
    // newlines with none at the end.
    const Translation t = translateTuples(folder, {a, b, c, d}, "first;\nsecond;\nthird.\n");
    EXPECT_EQ(t.output,
              "(300.0000,100.0000),(100.0000,100.0000),(200.0000,300.0000),(400.0000,300.0000),"
              "(300.0000,100.0000),first;\n"
              "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),second;\n"
              "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),third.");
    EXPECT_EQ(t.summary.objects, 3);
    EXPECT_EQ(t.diagnostics, "");
}

TEST(Translate, WritesAnObjectWithIdZeroLikeAnyOther) {
    ScratchFolder folder;
    TupleText zero = kOneTriangle;
    // Id 0 is grouped and written like any other id.
    zero.id = 0;
    TupleText next = kOneTriangle;
    next.id = 4;
    const Translation t = translateTuples(folder, {zero, next}, "zero;\nfour.\n");
    EXPECT_EQ(t.output,
              "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),zero;\n"
              "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),four.");
}

TEST(Translate, ReadsTuplesOfAnyNumberOfHalfPlanesAsTheirCells) {
    ScratchFolder folder;
    // the triangle with a half-plane that cuts nothing away, and the unit square of four
    TupleText redundant = kOneTriangle;
    // -y <= 9 is y >= -9, which cuts nothing from the triangle; with four half-planes the tuple
    // counts as a cell, not a triangle.
    redundant.halfPlanes.push_back({"0x", "-y", "<=", "9"});
    // x from 0 to 2 and y from 0 to 2; its ring is written clockwise starting at (2,2).
    const TupleText square{4, {{"1x", "-0y", ">=", "0"}, {"1x", "-0y", "<=", "2"}, {"0x", "-y", "<=", "0"},
                               {"0x", "-y", ">=", "-2"}}};
    const Translation t = translateTuples(folder, {redundant, square}, "three;\nfour.\n");
    EXPECT_EQ(t.output,
              "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),three;\n"
              "(2.0000,2.0000),(2.0000,0.0000),(0.0000,0.0000),(0.0000,2.0000),(2.0000,2.0000),four.");
    EXPECT_EQ(t.summary.cells, 2);
    EXPECT_EQ(t.summary.skippedTuples, 0);
    EXPECT_EQ(t.diagnostics, "");
}

TEST(Translate, RefusesACellWithoutBound) {
    struct Case {
        const char* name;
        TupleText tuple;
    };
    // With the second relation turned, y >= 2 - x, y <= x and y >= -1 leave a region open to the
    // right.
    TupleText oneTurned = kOneTriangle;
    oneTurned.halfPlanes[1][2] = "<=";
    const Case cases[] = {
        {"a strip cut by a line", {3, {{"1x", "-y", ">=", "0"}, {"1x", "-y", "<=", "5"}, {"0x", "-y", ">=", "1"}}}},
        {"two half-planes", {3, {{"1x", "-y", ">=", "0"}, {"0x", "-y", ">=", "1"}}}},
        {"a triangle's lines, one relation turned", oneTurned},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        TupleText first = kOneTriangle;
        first.id = 1;
        const std::string staged = testing::stagedText({first, c.tuple});
        // the line of first.imd where the second tuple's ":-" stands
        long long line = 0;
        // number counts lines from 1, adding one after each newline passed before the second ":-"
        // is found.
        for (size_t at = 0, seen = 0, number = 1; at < staged.size(); ++at) {
            // && skips the increment unless ":-" stands here, so seen counts matches only.
            if (staged.compare(at, 2, ":-") == 0 && ++seen == 2) {
                line = static_cast<long long>(number);
                break;
            }
            number += staged[at] == '\n' ? 1 : 0;
        }
        testing::TupleList checked;
        testing::checkStaged(folder, staged, checked);
        testing::writeFile(folder.file("def.imd"), "one;\nthree.\n");
        std::ostringstream progress, diagnostics;
        ConstraintTranslator translator(progress, diagnostics);
        translator.tokenStreamName = folder.file("second.imd");
        translator.valueFileName = folder.file("def.imd");
        translator.outputName = folder.file("output.eff.imd");
        try {
            translator.translate(checked);
            // ADD_FAILURE records the failure and lets the remaining cases run; only
            // UnboundedCellError is caught, so any other exception ends the test.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const UnboundedCellError& error) {
            // The error carries the tuple's id and the staged line of its ":-".
            EXPECT_EQ(3, error.id()) << c.name;
            EXPECT_EQ(line, error.stagedLine()) << c.name;
            EXPECT_NE(std::string(error.what()).find("tuple 2 (id 3"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("without bound"), std::string::npos) << error.what();
        }
    }
}

TEST(Translate, KeepsOneCopyOfATriangleWrittenAgain) {
    ScratchFolder folder;
    TupleText reordered = kOneTriangle;
    // Swapping the half-planes does not hide the copy: this tuple still counts as the same
    // triangle.
    std::swap(reordered.halfPlanes[0], reordered.halfPlanes[2]);
    const Translation t = translateTuples(folder, {kOneTriangle, kOneTriangle, reordered}, "v.\n");
    EXPECT_EQ(t.output, "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),v.");
    EXPECT_EQ(t.summary.triangles, 1);
    // Two copies of one triangle: the second and third tuples each add one warning.
    EXPECT_EQ(t.summary.warnings.at("duplicate triangle"), 2);
    EXPECT_NE(t.diagnostics.find("tuple 2 (id 3"), std::string::npos) << t.diagnostics;
    EXPECT_NE(t.diagnostics.find("same triangle"), std::string::npos);
}

TEST(Translate, FindsCopiesAmongManyTrianglesOfEachObjectOnly) {
    ScratchFolder folder;
    // a strip of 100 triangles (past the duplicate set's first growth), ten of them written
    // twice, for two objects: the second object's triangles are not copies of the first's
    std::vector<TupleText> tuples;
    for (long long id : {1, 2}) {
        // Each unit square i is two triangles, and every fifth square (i = 0, 5, ..., 45) writes
        // its second triangle again, giving 100 triangles and 10 copies per object.
        for (int i = 0; i < 50; ++i) {
            const double x = i;
            tuples.push_back(testing::triangleTuple(id, {x, 0}, {x + 1, 0}, {x, 1}));
            tuples.push_back(testing::triangleTuple(id, {x + 1, 0}, {x + 1, 1}, {x, 1}));
            if (i % 5 == 0) {
                tuples.push_back(testing::triangleTuple(id, {x + 1, 0}, {x + 1, 1}, {x, 1}));
            }
        }
    }
    const Translation t = translateTuples(folder, tuples, "a;\nb.\n");
    EXPECT_EQ(t.summary.objects, 2);
    EXPECT_EQ(t.summary.triangles, 200);
    // Copies are counted within each object: 10 per object, 20 in all, while the 200 distinct
    // triangles are all kept.
    EXPECT_EQ(t.summary.warnings.at("duplicate triangle"), 20);
    // both objects: one ring through the strip's 102 corners, closed
    const std::string first = t.output.substr(0, t.output.find('\n'));
    // A 50 by 1 strip has 51 corners along the bottom and 51 along the top, 102 in all, and
    // closing the ring repeats one, giving 103 opening brackets.
    EXPECT_EQ(std::count(first.begin(), first.end(), '('), 103);
    // Removing "a;" from the first line and adding "b." must give the second line, so both objects
    // have the same ring.
    EXPECT_EQ(first.substr(0, first.size() - 2) + "b.", t.output.substr(t.output.find('\n') + 1));
}

TEST(Translate, SkipsATriangleItCannotPlaceAndClosesTheJunctionItLeaves) {
    ScratchFolder folder;
    // B lies on the line from A to C: on one side two triangles meet at B, on
    // the other one triangle spans A to C, and between them lies the triangle
    // A, B, C, whose lines agree to 14 digits
    const Point2d a{10.1, 20.3}, b{11.3, 22.1}, c{12.5, 23.9}, p{10.3, 23.5}, q{12.3, 20.7};
    using testing::triangleTuple;
    const Translation t = translateTuples(
        folder, {triangleTuple(1, a, b, p), triangleTuple(1, b, c, p), triangleTuple(1, a, b, c),
                 triangleTuple(1, c, a, q)},
        "v.\n");
    // The ring p, c, q, a has b on its diagonal from a to c, inside the area, so b is not a
    // vertex.
    EXPECT_EQ(t.output,
              "(10.3000,23.5000),(12.5000,23.9000),(12.3000,20.7000),(10.1000,20.3000),(10.3000,23.5000),v.");
    EXPECT_EQ(t.summary.skippedTuples, 1);
    // The skipped tuple is the third one, the triangle a, b, c.
    EXPECT_NE(t.diagnostics.find("tuple 3 (id 1"), std::string::npos) << t.diagnostics;
}

TEST(Translate, WritesAnObjectWithoutTrianglesAsALineWithoutVertices) {
    ScratchFolder folder;
    // a square's bottom side: a cell without area
    const TupleText flat{3, {{"1x", "-0y", ">=", "0"}, {"1x", "-0y", "<=", "2"}, {"0x", "-y", "<=", "0"},
                             {"0x", "-y", ">=", "-2"}, {"0x", "-y", ">=", "0"}}};
    TupleText next = kOneTriangle;
    next.id = 4;
    const Translation t = translateTuples(folder, {flat, next}, "three;\nfour.\n");
    EXPECT_EQ(t.output, "(),three;\n(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),four.");
    EXPECT_EQ(t.summary.objects, 2);
    EXPECT_NE(t.diagnostics.find("object with id 3 has no area; it is written as a record without geometry"),
              std::string::npos)
        << t.diagnostics;
}

TEST(Translate, ReadsTheTupleOfTheEmptySetAsAnObjectWithoutGeometry) {
    ScratchFolder folder;
    // y <= -1 and y >= 0 leave no point at all.
    const TupleText empty{2, {{"0x", "-y", ">=", "1"}, {"0x", "-y", "<=", "0"}}};
    TupleText first = kOneTriangle, last = kOneTriangle;
    first.id = 1;
    last.id = 3;
    const Translation t = translateTuples(folder, {first, empty, last}, "one;\ntwo;\nthree.\n");
    const std::string ring = "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),";
    // the object without area keeps its place between the others, with its values
    EXPECT_EQ(t.output, ring + "one;\n(),two;\n" + ring + "three.");
    EXPECT_EQ(t.summary.objects, 3);
    // The empty set still forms its own group, so groups and objects both count three.
    EXPECT_EQ(t.summary.groups, 3);
    EXPECT_EQ(t.summary.skippedTuples, 0);
    // counted, not shown: it is how a file set says "no geometry"
    EXPECT_EQ(t.summary.warnings.at("record without geometry"), 1);
    EXPECT_EQ(t.diagnostics, "");
}

// The message of a translation that must fail, its value file named "set.def".
std::string translationFailure(const ScratchFolder& folder, const std::vector<TupleText>& tuples,
                               const std::string& values) {
    testing::TupleList checked;
    testing::checkStaged(folder, testing::stagedText(tuples), checked);
    testing::writeFile(folder.file("def.imd"), values);
    std::ostringstream progress, diagnostics;
    ConstraintTranslator translator(progress, diagnostics);
    translator.tokenStreamName = folder.file("second.imd");
    translator.valueFileName = folder.file("def.imd");
    // The name "set.def" is used in messages, while the file read is still def.imd.
    translator.valueSourceName = "set.def";
    translator.outputName = folder.file("output.eff.imd");
    try {
        translator.translate(checked);
    } catch (const VarqError& error) {
        // Any VarqError's message is returned; a run that completes returns "no error".
        return error.what();
    }
    return "no error";
}

TEST(Translate, RefusesValueLinesThatCannotBePairedWithTheObjects) {
    ScratchFolder folder;
    TupleText a = kOneTriangle, b = kOneTriangle, c = kOneTriangle;
    b.id = 4;
    c.id = 5;
    struct Case {
        std::vector<TupleText> tuples;
        const char* values;
        const char* message;
    };
    // Counts must match in both directions. A "." before the last line ends the data early, even
    // with a space and carriage return after it. A "(" or ")" in a value is refused because it
    // would read as a coordinate in the ring text.
    const Case cases[] = {
        {{a, b, c}, "one;\ntwo.\n", "set.def has 2 value lines for 3 objects: values are paired"},
        {{a}, "one;\ntwo;\nthree.\n", "set.def has 3 value lines for 1 object: values are paired"},
        {{a, b}, "", "set.def has 0 value lines for 2 objects"},
        // a '.' ends the data: the objects after it would be lost
        {{a, b, c}, "one;\ntwo.\nthree.\n",
         "set.def:2: this value line ends with '.', which ends the data, but more lines follow it "
         "(3 value lines for 3 objects)"},
        {{a, b}, "one. \r\ntwo.\n", "set.def:1: this value line ends with '.'"},
        // two file sets joined: the first one's last line
        {{a, b, c, a}, "one;\ntwo.\nthree;\nfour.\n", "set.def:2: this value line ends with '.'"},
        // read as coordinates in the polygon line
        {{a, b}, "one;\nNorth (East).\n", "set.def:2: a value holds '(', which would be read as a coordinate"},
        {{a, b}, "one);\ntwo.\n", "set.def:1: a value holds ')'"},
    };
    for (const Case& test : cases) {
        const std::string message = translationFailure(folder, test.tuples, test.values);
        // find(...) == 0 requires the message to begin with the expected text, so these checks
        // compare prefixes.
        EXPECT_EQ(message.find(test.message), 0u) << test.values << " gave: " << message;
    }
}

TEST(Translate, TakesBlankLinesAfterTheLastValueLineForNone) {
    ScratchFolder folder;
    TupleText b = kOneTriangle;
    b.id = 4;
    const Translation t = translateTuples(folder, {kOneTriangle, b}, "one;\ntwo.\n\n \n");
    EXPECT_EQ(t.output,
              "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),one;\n"
              "(1.0000,1.0000),(3.0000,-1.0000),(-1.0000,-1.0000),(1.0000,1.0000),two.");
    // The empty line and the space-only line after "two." are not counted as value lines.
    EXPECT_EQ(t.summary.valueLines, 2);
    EXPECT_EQ(t.diagnostics, "");
}

TEST(Translate, LeavesAnEmptyOutputForAnEmptyTokenStream) {
    ScratchFolder folder;
    const Translation t = translateTuples(folder, {}, "");
    EXPECT_EQ(t.output, "");
    EXPECT_EQ(t.summary.objects, 0);
    // The same four progress messages appear even when there is nothing to translate.
    EXPECT_EQ(t.progress,
              "Starting Translation Process....\nTranslation Done .....\n"
              "Creating Intermidiate File for Final Output...\nConversion Process Done\n");
}

TEST(Translate, NamesAFileThatCannotBeOpened) {
    ScratchFolder folder;
    std::ostringstream progress, diagnostics;
    ConstraintTranslator translator(progress, diagnostics);
    translator.valueFileName = folder.file("missing.imd");
    translator.outputName = folder.file("output.eff.imd");
    testing::TupleList none;
    try {
        translator.translate(none);
        FAIL() << "no error";
    } catch (const VarqError& error) {
        // The error message must name the value file that could not be opened.
        EXPECT_NE(std::string(error.what()).find("missing.imd"), std::string::npos);
    }
}

}  // namespace
}  // namespace varq

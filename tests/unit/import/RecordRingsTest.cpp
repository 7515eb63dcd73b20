/*
 * Checks recordRings, which turns the parts of a shapelib polygon record into closed rings and
 * tallies what it did in RingCounts. appendRings writes the rings as "(x,y)" text. Records with
 * part starts out of range or with a NaN coordinate are refused with VarqError. A text far longer
 * than one piece is split between an OutputFile and the line, and the two together must match the
 * text built in memory.
 */
#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ConstraintFiles.h"
#include "OutputFile.h"
#include "PolygonLineFile.h"
#include "RecordParts.h"
#include "RecordRings.h"
#include "VarqError.h"

namespace varq {
namespace {

using ShapeObject = std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)>;

// Builds an SHPT_POLYGON from part starts and vertices, with no part types. The returned pointer
// frees the record with SHPDestroyObject.
ShapeObject polygon(std::vector<int> partStarts, std::vector<Point2d> vertices) {
    std::vector<double> x;
    std::vector<double> y;
    for (const Point2d& vertex : vertices) {
        x.push_back(vertex.x);
        y.push_back(vertex.y);
    }
    return ShapeObject(
        SHPCreateObject(SHPT_POLYGON, 0, static_cast<int>(partStarts.size()), partStarts.data(), nullptr,
                        static_cast<int>(vertices.size()), x.data(), y.data(), nullptr, nullptr),
        &SHPDestroyObject);
}

std::string ringsText(const SHPObject& shape, RingCounts& counts) {
    std::string line;
    appendRings(line, recordRings(shape, counts));
    return line;
}

TEST(RecordRingsTest, PartsBecomeClosedRingsOneAfterAnother) {
    // an outer square left open and a closed hole
    const ShapeObject shape =
        polygon({0, 4}, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 2}});
    RingCounts counts;
    // The open outer part gets its first corner repeated, giving 5 corners, and the hole stays at
    // 4. Both are written, but only the outer one counts as closed.
    EXPECT_EQ(ringsText(*shape, counts),
              "(0.0000,0.0000),(0.0000,10.0000),(10.0000,10.0000),(10.0000,0.0000),(0.0000,0.0000),"
              "(2.0000,2.0000),(4.0000,2.0000),(4.0000,4.0000),(2.0000,2.0000)");
    EXPECT_EQ(counts.written, 2);
    EXPECT_EQ(counts.closed, 1);
}

TEST(RecordRingsTest, CoordinatesKeepFullPrecisionAndDropZ) {
    const double x = -81.47275543212891;
    const double y = 36.234355926513672;
    double xs[] = {x, x + 1, x};
    double ys[] = {y, y, y + 1};
    double zs[] = {5, 6, 7};
    int start = 0;
    const ShapeObject shape(SHPCreateObject(SHPT_POLYGONZ, 0, 1, &start, nullptr, 3, xs, ys, zs, nullptr),
                            &SHPDestroyObject);
    RingCounts counts;
    const auto rings = recordRings(*shape, counts);
    ASSERT_EQ(rings.size(), 1u);
    ASSERT_EQ(rings[0].size(), 4u);
    EXPECT_EQ(rings[0][0].x, x);
    EXPECT_EQ(rings[0][0].y, y);
    EXPECT_EQ(rings[0][3].x, x);
    EXPECT_EQ(ringsText(*shape, counts).substr(0, 40), "(-81.4727554321289,36.23435592651367),(-");
}

TEST(RecordRingsTest, RingsOfFewerThanThreeCornersAreLeftOut) {
    // Parts start at 0, 2 and 5: {0,0},{1,1} has two corners, and {5,5},{6,5},{5,5} only runs back
    // on itself. Both count as degenerate, leaving the triangle.
    const ShapeObject shape =
        polygon({0, 2, 5}, {{0, 0}, {1, 1}, {5, 5}, {6, 5}, {5, 5}, {0, 0}, {1, 0}, {0, 1}});
    RingCounts counts;
    const auto rings = recordRings(*shape, counts);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].size(), 4u);
    EXPECT_EQ(counts.degenerate, 2);
}

TEST(RecordRingsTest, RingTouchingItselfAtItsStartRestartsAtASingleVertex) {
    // two triangles joined at (0,0), walked from the joint
    const ShapeObject shape = polygon({0}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {-1, 0}, {-1, -1}, {0, 0}});
    RingCounts counts;
    // The ring is restarted at (1,0), dropping the leading joint and closing on (1,0) again, so
    // the same 7 corners are written and the rotation is counted once.
    const auto rings = recordRings(*shape, counts);
    ASSERT_EQ(rings.size(), 1u);
    const std::vector<Point2d> expected = {{1, 0}, {1, 1}, {0, 0}, {-1, 0}, {-1, -1}, {0, 0}, {1, 0}};
    EXPECT_EQ(rings[0].size(), expected.size());
    for (size_t i = 0; i < expected.size() && i < rings[0].size(); ++i) {
        EXPECT_EQ(rings[0][i], expected[i]) << i;
    }
    EXPECT_EQ(counts.rotated, 1);
    // a read-back split into rings finds one ring again
    EXPECT_EQ(splitRings(rings[0]).size(), 1u);
}

TEST(RecordRingsTest, DamagedRecordsAreRefused) {
    RingCounts counts;
    const ShapeObject pastTheEnd = polygon({0, 2}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    // Part 1 starting at 9 lies past the 4 vertices; a start of -1 and a NaN coordinate must each
    // throw as well.
    pastTheEnd->panPartStart[1] = 9;
    EXPECT_THROW(recordRings(*pastTheEnd, counts), VarqError);
    const ShapeObject backwards = polygon({0, 2}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    backwards->panPartStart[1] = -1;
    EXPECT_THROW(recordRings(*backwards, counts), VarqError);
    const ShapeObject notANumber =
        polygon({0}, {{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1, 1}, {0, 0}});
    EXPECT_THROW(recordRings(*notANumber, counts), VarqError);
}

class RecordTextInPiecesTest : public testing::ScratchFolder {};

// A record far larger than a piece: what reaches the file and what stays in
// the line are together the text written in one go, for rings and for parts.
TEST_F(RecordTextInPiecesTest, FileAndLineHoldTheWholeText) {
    std::vector<std::vector<Point2d>> parts(2);
    for (int i = 0; i < 20000; ++i) {
        // 20000 vertices make text far longer than one piece, so handing text to the file is
        // exercised.
        parts[0].push_back({i * 0.125, -i / 3.0});
    }
    parts[1] = {{1, 2}, {3, 4}, {5, 7}, {1, 2}};
    for (const bool rings : {true, false}) {
        const std::string head = "head;";
        std::string whole = head;
        std::string line = head;
        OutputFile file("pieces.txt");
        if (rings) {
            appendRings(whole, parts);
            appendRings(line, parts, &file);
        } else {
            appendParts(whole, parts);
            appendParts(line, parts, &file);
        }
        file.close();
        const std::string written = testing::readTextFile("pieces.txt");
        EXPECT_GT(written.size(), 0u) << rings;
        // What stays in the line is under the hand-over size, and the file holds the head and
        // everything before it.
        EXPECT_LT(line.size(), OutputFile::kHandOverSize) << rings;
        EXPECT_EQ(written + line, whole) << rings;
    }
}

}  // namespace
}  // namespace varq

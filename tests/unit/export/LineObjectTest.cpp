/*
 * Checks how cell shapes become object lines and how those lines read back. chainSegments joins
 * segments taken in tuple order into parts. appendPointsObjectLine and appendLineObjectLine write
 * vertices with a '()' marker after each point or part, followed by the attribute text.
 * objectKindOf, fed through parsePolygonLine, reads that text back as Points, Line, Area or None.
 */
#include <gtest/gtest.h>

#include "LineObject.h"
#include "PolygonLineFile.h"

namespace varq {
namespace {

CellShape segment(Point2d start, Point2d end) { return CellShape{CellShape::Kind::Segment, start, end}; }

TEST(LineObjectTest, ChainsSegmentsInTupleOrderIntoParts) {
    using Parts = std::vector<std::vector<Point2d>>;
    struct Case {
        const char* name;
        std::vector<CellShape> segments;
        Parts parts;
    };
    // A segment continues the current part when its start matches the part's end up to rounding;
    // the part then keeps the earlier end ({1, 1e-14}) and skips the start. Otherwise it opens a
    // new part, even if it would continue an earlier one.
    const Case cases[] = {
        {"one part", {segment({0, 0}, {1, 0}), segment({1, 0}, {1, 1})}, {{{0, 0}, {1, 0}, {1, 1}}}},
        {"a closed line",
         {segment({0, 0}, {1, 0}), segment({1, 0}, {0, 1}), segment({0, 1}, {0, 0})},
         {{{0, 0}, {1, 0}, {0, 1}, {0, 0}}}},
        {"a gap starts a part",
         {segment({0, 0}, {1, 0}), segment({5, 5}, {6, 5})},
         {{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}}}},
        {"an end placed with rounding joins",
         {segment({0, 0}, {1, 1e-14}), segment({1, 0}, {2, 0})},
         {{{0, 0}, {1, 1e-14}, {2, 0}}}},
        {"a segment back to an earlier part is not joined to it",
         {segment({0, 0}, {1, 0}), segment({5, 5}, {6, 5}), segment({1, 0}, {2, 0})},
         {{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}}, {{1, 0}, {2, 0}}}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chainSegments(c.segments), c.parts);
    }
}

TEST(LineObjectTest, ObjectLinesMarkEveryPartAndReadBackAsTheirKind) {
    std::string points;
    appendPointsObjectLine(points,
                           {CellShape{CellShape::Kind::Point, {1.5, 2}, {1.5, 2}},
                            CellShape{CellShape::Kind::Point, {3, 4}, {3, 4}}},
                           "North,42");
    // Coordinates are written with four decimals, and every point is followed by its own '()'
    // marker before the attribute text, which is appended as given.
    EXPECT_EQ(points, "(1.5000,2.0000),(),(3.0000,4.0000),(),North,42");
    std::string line;
    appendLineObjectLine(line, {{{0, 0}, {4, 2}}, {{0, 0}, {1, 0}, {0, 1}, {0, 0}}}, "Road 7");
    EXPECT_EQ(line,
              "(0.0000,0.0000),(4.0000,2.0000),(),(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),"
              "(0.0000,0.0000),(),Road 7");

    struct Case {
        const char* line;
        ObjectKind kind;
    };
    // Without markers the kind comes from the vertices: one vertex is Points, a run ending where
    // it began is Area and an open run is Line; a line holding only a marker is None.
    const Case cases[] = {
        {points.c_str(), ObjectKind::Points},
        {line.c_str(), ObjectKind::Line},
        {"(1,2),(),a", ObjectKind::Points},
        {"(1,2),a", ObjectKind::Points},
        {"(0,0),(1,0),(0,1),(0,0),a", ObjectKind::Area},
        {"(0,0),(1,0),(0,1),a", ObjectKind::Line},
        {"(),a", ObjectKind::None},
    };
    for (const Case& c : cases) {
        const PolygonLine parsed = parsePolygonLine(c.line);
        EXPECT_EQ(objectKindOf(parsed.vertices, parsed.partStarts), c.kind) << c.line;
    }
}

}  // namespace
}  // namespace varq

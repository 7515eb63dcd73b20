/*
 * Checks readCellShape, which takes a list of BoundaryLine half-planes and recognises when four of
 * them pin down a single point or a segment. For a point, the shape's start and end are the same.
 * For a segment, two opposite half-planes on one line meet two bounds across it, and start is the
 * end cut off by the first bound in input order. Inputs with area, no bound along the line, two
 * half-planes facing the same way, fewer than four half-planes or a non-finite term are refused.
 */
#include <gtest/gtest.h>

#include <limits>

#include "CellShape.h"

namespace varq {
namespace {

// a x + b y >= c (side 1) or <= c (side -1); "a x - y >= c" is {a, -1, c, 1}
BoundaryLine plane(double a, double b, double c, int side) { return BoundaryLine{a, b, c, side}; }

TEST(CellShapeTest, ReadsPointsAndSegmentsOfFourHalfPlanes) {
    // read is the expected return; kind, start and end are compared only when it is true.
    struct Case {
        const char* name;
        std::vector<BoundaryLine> planes;
        bool read;
        CellShape::Kind kind;
        Point2d start;
        Point2d end;
    };
    // Point example: x >= 3.5 and x <= 3.5 give x = 3.5, and -y >= -2 and -y <= -2 give y = 2.
    // Segment example: 0.5x - y = 0 with x >= 0 first gives start (0, 0) and end (4, 2), and
    // reversing the bounds swaps them. The strip case bounds x = 0 only by parallel lines x >= -1
    // and x <= 1, so nothing ends it.
    const Case cases[] = {
        {"point x = 3.5, y = 2",
         {plane(1, 0, 3.5, 1), plane(1, 0, 3.5, -1), plane(0, -1, -2, 1), plane(0, -1, -2, -1)},
         true,
         CellShape::Kind::Point,
         {3.5, 2},
         {3.5, 2}},
        {"point, pairs interleaved",
         {plane(1, 0, 3.5, 1), plane(0, -1, -2, -1), plane(1, 0, 3.5, -1), plane(0, -1, -2, 1)},
         true,
         CellShape::Kind::Point,
         {3.5, 2},
         {3.5, 2}},
        {"segment bounded in x, start first",
         {plane(0.5, -1, 0, 1), plane(0.5, -1, 0, -1), plane(1, 0, 0, 1), plane(1, 0, 4, -1)},
         true,
         CellShape::Kind::Segment,
         {0, 0},
         {4, 2}},
        {"the same run backwards",
         {plane(0.5, -1, 0, 1), plane(0.5, -1, 0, -1), plane(1, 0, 4, -1), plane(1, 0, 0, 1)},
         true,
         CellShape::Kind::Segment,
         {4, 2},
         {0, 0}},
        {"bounds written before the line",
         {plane(0, -1, -1, -1), plane(0, -1, -5, 1), plane(1, 0, 2, 1), plane(1, 0, 2, -1)},
         true,
         CellShape::Kind::Segment,
         {2, 1},
         {2, 5}},
        {"the line as 2x - 2y, opposite pair as x - y",
         {plane(2, -2, 0, 1), plane(1, -1, 0, -1), plane(1, 0, 1, 1), plane(1, 0, 3, -1)},
         true,
         CellShape::Kind::Segment,
         {1, 1},
         {3, 3}},
        {"a parallelogram",
         {plane(1, 0, 0, 1), plane(1, 0, 1, -1), plane(0, -1, 0, -1), plane(0, -1, -1, 1)},
         false,
         CellShape::Kind::Point,
         {},
         {}},
        {"a line and a strip along it",
         {plane(1, 0, 0, 1), plane(1, 0, 0, -1), plane(1, 0, -1, 1), plane(1, 0, 1, -1)},
         false,
         CellShape::Kind::Point,
         {},
         {}},
        {"half-planes facing the same way",
         {plane(1, 0, 0, 1), plane(1, 0, 0, 1), plane(0, -1, -2, 1), plane(0, -1, -2, -1)},
         false,
         CellShape::Kind::Point,
         {},
         {}},
        {"three half-planes",
         {plane(1, 0, 0, 1), plane(0, -1, 0, 1), plane(1, -1, -3, -1)},
         false,
         CellShape::Kind::Point,
         {},
         {}},
        {"a term not finite",
         {plane(1, 0, std::numeric_limits<double>::infinity(), 1), plane(1, 0, 3.5, -1), plane(0, -1, -2, 1),
          plane(0, -1, -2, -1)},
         false,
         CellShape::Kind::Point,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh shape per case keeps an earlier case's values from being taken for this one's.
        CellShape shape;
        // ASSERT stops the whole test on a wrong return, since the shape's fields would then mean
        // nothing.
        ASSERT_EQ(readCellShape(c.planes, shape), c.read);
        if (c.read) {
            EXPECT_EQ(shape.kind, c.kind);
            EXPECT_EQ(shape.start, c.start);
            EXPECT_EQ(shape.end, c.end);
        }
    }
}

}  // namespace
}  // namespace varq

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "ConstraintTranslator.h"
#include "PreparedTriangle.h"
#include "ScratchFolder.h"
#include "TupleQueue.h"
#include "Tuple.h"

namespace varq {
namespace {

using Verdict = PreparedTriangle::Verdict;

Tuple tupleOf(std::vector<BoundaryLine> halfPlanes, long long ordinal = 1) {
    Tuple tuple;
    tuple.id = 5;
    tuple.ordinal = ordinal;
    tuple.firstTokenLine = 9 * ordinal;
    tuple.halfPlanes = std::move(halfPlanes);
    return tuple;
}

// x >= 0, y >= 0, x + y <= 4
const std::vector<BoundaryLine> kRightTriangle = {{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 4, -1}};

bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

TEST(PreparedTriangleTest, JudgesEachTupleAsTheTranslationWould) {
    const double huge = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<BoundaryLine> halfPlanes;
        Verdict verdict;
    };
    const Case cases[] = {
        {"a triangle", kRightTriangle, Verdict::Usable},
        {"two half-planes", {{1, 0, 0, 1}, {0, 1, 0, 1}}, Verdict::Unbounded},
        {"four half-planes, one redundant",
         {{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 4, -1}, {1, 1, 9, -1}},
         Verdict::Cell},
        {"a square", {{1, 0, 0, 1}, {1, 0, 2, -1}, {0, 1, 0, 1}, {0, 1, 2, -1}}, Verdict::Cell},
        {"a square's side", {{1, 0, 0, 1}, {1, 0, 2, -1}, {0, 1, 0, 1}, {0, 1, 2, -1}, {0, 1, 0, -1}},
         Verdict::FlatCell},
        {"a triangle, one relation turned", {{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 4, 1}}, Verdict::Unbounded},
        {"a triangle, every relation turned", {{1, 0, 0, -1}, {0, 1, 0, -1}, {1, 1, 4, 1}}, Verdict::Empty},
        {"no half-planes", {}, Verdict::Malformed},
        {"a term beyond a double",
         {{1, 0, 0, 1}, {0, 1, huge, 1}, {1, 1, 4, -1}},
         Verdict::BeyondRange},
        {"parallel lines", {{1, 0, 0, 1}, {1, 0, 3, -1}, {1, 1, 4, -1}}, Verdict::Unbounded},
        // corners that lines agreeing to 13 digits cannot place
        {"a sliver",
         {{1, -1, 0, 1}, {1.0000000000001, -1, 1e-13, -1}, {0, -1, -2, 1}}, Verdict::Unplaceable},
        // 0x - y >= 1, 0x - y <= 0: the tuple of an object without area
        {"the empty set", {{0, -1, 1, 1}, {0, -1, 0, -1}}, Verdict::Empty},
        {"the empty set, its half-planes swapped", {{0, -1, 0, -1}, {0, -1, 1, 1}}, Verdict::Empty},
        {"2y >= 4 and y <= 1", {{0, 2, 4, 1}, {0, 1, 1, -1}}, Verdict::Empty},
        {"x >= 5 and x <= 4 beside a third line", {{1, 0, 5, 1}, {1, 0, 4, -1}, {0, 1, 0, 1}},
         Verdict::Empty},
        {"a band between parallel lines", {{0, -1, 0, 1}, {0, -1, 1, -1}}, Verdict::Unbounded},
        {"parallel half-planes facing one way", {{0, -1, 1, 1}, {0, -1, 0, 1}}, Verdict::Unbounded},
        // lines a rounding apart, as the two long sides of a very thin triangle
        {"half-planes that miss by a rounding",
         {{1, -1, 1e-13, 1}, {1, -1, 0, -1}, {0, -1, -2, 1}}, Verdict::Parallel},
    };
    for (const Case& c : cases) {
        Tuple tuple = tupleOf(c.halfPlanes);
        prepareTuple(tuple);
        ASSERT_TRUE(tuple.prepared.ready()) << c.name;
        EXPECT_EQ(tuple.prepared.get().verdict, c.verdict) << c.name;
    }
}

TEST(PreparedTriangleTest, AUsableTriangleCarriesItsCornersMeasuresAndKey) {
    Tuple tuple = tupleOf(kRightTriangle);
    prepareTuple(tuple);
    const PreparedTriangle& prepared = tuple.prepared.get();
    ASSERT_EQ(prepared.verdict, Verdict::Usable);
    // corners 12, 23, 13
    const Point2d corners[3] = {{0, 0}, {4, 0}, {0, 4}};
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(prepared.triangle.corners[m], corners[m]) << m;
    }
    // the measures assembling would work out for itself
    const TriangleMeasures expected = PolygonAssembler::measure(prepared.triangle);
    for (int m = 0; m < 3; ++m) {
        EXPECT_TRUE(sameBits(prepared.measures.lineNorms[m], expected.lineNorms[m])) << m;
        EXPECT_TRUE(sameBits(prepared.measures.cornerErrors[m], expected.cornerErrors[m])) << m;
    }
    // the same triangle written in another order has the same key; another triangle has not
    Tuple turned = tupleOf({kRightTriangle[2], kRightTriangle[0], kRightTriangle[1]});
    prepareTuple(turned);
    EXPECT_EQ(turned.prepared.get().key, prepared.key);
    EXPECT_EQ(turned.prepared.get().keyHash, prepared.keyHash);
    Tuple other = tupleOf({{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 5, -1}});
    prepareTuple(other);
    EXPECT_NE(other.prepared.get().key, prepared.key);
}

// A triangle's key holds its lines in the order of their terms, the first
// term deciding, then the second, then the third, whatever order they are
// written in (-0 as 0).
TEST(PreparedTriangleTest, AKeyOrdersTheLinesTermByTerm) {
    const BoundaryLine lineSets[][3] = {
        {{1, -1, 2, 1}, {1, -1, -3, -1}, {1, -2, 0, 1}},    // the first terms equal, then the second of two
        {{-0.0, -1, 1, 1}, {0, -1, -1, -1}, {-2, 1, 0, 1}},  // two lines of the same terms but their bound
        {{3, 1, 1, 1}, {-1, 5, 0, -1}, {2, -7, 4, 1}},      // the first terms decide
    };
    for (const auto& lines : lineSets) {
        int order[3] = {0, 1, 2};
        TriangleKey first{};
        bool firstSeen = false;
        do {
            Triangle triangle;
            for (int m = 0; m < 3; ++m) {
                triangle.lines[m] = lines[order[m]];
            }
            const TriangleKey key = triangleKey(triangle);
            for (int m = 0; m < 2; ++m) {
                const std::array<double, 3> line{key[3 * m], key[3 * m + 1], key[3 * m + 2]};
                const std::array<double, 3> next{key[3 * m + 3], key[3 * m + 4], key[3 * m + 5]};
                EXPECT_FALSE(next < line) << m;
            }
            if (firstSeen) {
                EXPECT_EQ(key, first);
            }
            first = key;
            firstSeen = true;
        } while (std::next_permutation(order, order + 3));
    }
}

TEST(PreparedTriangleTest, ACopiedTupleKeepsItsOwnPreparation) {
    Tuple tuple = tupleOf(kRightTriangle);
    prepareTuple(tuple);
    const Tuple copy = tuple;
    tuple.halfPlanes[1].c = 1;  // the storage reused for another tuple: y >= 1
    prepareTuple(tuple);
    ASSERT_TRUE(copy.prepared.ready());
    EXPECT_EQ(copy.prepared.get().triangle.corners[1], (Point2d{4, 0}));
    EXPECT_EQ(tuple.prepared.get().triangle.corners[1], (Point2d{3, 1}));
    tuple.prepared.release();
    EXPECT_FALSE(tuple.prepared.ready());
    EXPECT_TRUE(copy.prepared.ready());
}

// The translation of queued tuples is the same whether their sender prepared
// them or left that to the translation, warnings and all.
TEST(PreparedTriangleTest, QueuedTuplesTranslateAlikePreparedOrNot) {
    const std::vector<std::vector<BoundaryLine>> tuples = {
        kRightTriangle,
        {{1, -1, 0, 1}, {1.0000000000001, -1, 1e-13, -1}, {0, -1, -2, 1}},  // a sliver: skipped
        {kRightTriangle[1], kRightTriangle[2], kRightTriangle[0]},  // a duplicate: skipped
        {{1, 0, 4, -1}, {0, 1, 4, -1}, {1, 1, 4, 1}},               // the square's other half
    };
    std::string outputs[2];
    std::string warnings[2];
    for (int prepared = 0; prepared < 2; ++prepared) {
        ScratchFolder folder;
        folder.write("def.imd", "square.\n");
        TupleQueue queue;
        long long ordinal = 0;
        for (const auto& halfPlanes : tuples) {
            Tuple tuple = tupleOf(halfPlanes, ++ordinal);
            if (prepared == 1) {
                prepareTuple(tuple);
            }
            queue.push(tuple);
        }
        queue.finish();
        std::ostringstream progress;
        std::ostringstream diagnostics;
        ConstraintTranslator translator(progress, diagnostics);
        translator.valueFileName = folder.file("def.imd");
        translator.outputName = folder.file("output.eff.imd");
        const TranslationSummary summary = translator.translate(queue);
        EXPECT_EQ(summary.triangles, 2);
        EXPECT_EQ(summary.skippedTuples, 2);
        outputs[prepared] = folder.read("output.eff.imd");
        warnings[prepared] = diagnostics.str();
    }
    EXPECT_EQ(outputs[0],
              "(0.0000,0.0000),(0.0000,4.0000),(4.0000,4.0000),(4.0000,0.0000),(0.0000,0.0000),square.");
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(warnings[1], warnings[0]);
    EXPECT_NE(warnings[0].find("parallel"), std::string::npos);
    EXPECT_NE(warnings[0].find("the same triangle"), std::string::npos);
}

}  // namespace
}  // namespace varq

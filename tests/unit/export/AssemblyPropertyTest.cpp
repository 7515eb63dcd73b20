// Properties of the assembly over many objects: random polygons with holes
// and parts, triangulated by the import's own triangulation (some with
// T-junctions and lines off in their last digits), and every record of the
// real layers. Each object is assembled twice, with the fast paths and with
// the general paths only, and the two must give the same rings.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NumberFormat.h"
#include "PolygonAssembler.h"
#include "RecordTriangles.h"
#include "TranslationFixture.h"
#include "Triangulation.h"

namespace varq {
namespace {

using Ring = std::vector<Point2d>;

// (relative to the first vertex, so that rings far from the origin keep their digits)
double signedArea(const Ring& ring) {
    double sum = 0.0;
    const Point2d o = ring.front();
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        sum += (ring[i].x - o.x) * (ring[i + 1].y - o.y) - (ring[i + 1].x - o.x) * (ring[i].y - o.y);
    }
    return sum / 2.0;
}

// A triangle as varqimport writes it and the translator reads it back.
Triangle triangleAsWritten(Point2d p0, Point2d p1, Point2d p2) {
    const testing::TupleText tuple = testing::triangleTuple(1, p0, p1, p2);
    Triangle triangle;
    for (int m = 0; m < 3; ++m) {
        const auto& plane = tuple.halfPlanes[m];
        triangle.lines[m] = BoundaryLine{readTerm(plane[0]).coefficient, readTerm(plane[1]).coefficient,
                                         readBound(plane[3]), readRelation(plane[2])};
    }
    return triangle;
}

bool solveCorners(Triangle& triangle) {
    return solveCorner(triangle.lines[0], triangle.lines[1], triangle.corners[0]) &&
           solveCorner(triangle.lines[1], triangle.lines[2], triangle.corners[1]) &&
           solveCorner(triangle.lines[0], triangle.lines[2], triangle.corners[2]);
}

// One object to assemble: its triangles, the points its vertices stand for,
// and what its rings must come to.
struct TestObject {
    std::string name;
    std::vector<Point2d> corners;  // three a triangle, as triangulated
    std::vector<Point2d> truePoints;  // every point a ring vertex may stand for
    size_t outerRings = 0;
    size_t holes = 0;
    double outerArea = 0.0;  // of the outer rings triangulated
    double holeArea = 0.0;   // and of their holes
    // Whether the rings come back one for one. A T-junction's corners, solved
    // from lines written anew for each half of the cut side, may miss the
    // uncut side's by more than their error bounds (a few units in the last
    // digit): the union's area holds, but a piece of it may come back as a
    // ring of its own beside the boundary or inside a hole.
    bool ringForRing = true;
    int ulpNudges = 0;  // lines moved by a few units in their last digits
};

// A star-shaped ring of n vertices around `centre`, radii in [low, high],
// clockwise when `clockwise`, closed.
Ring starRing(std::mt19937& random, Point2d centre, int n, double low, double high, bool clockwise) {
    std::uniform_real_distribution<double> radius(low, high);
    std::uniform_real_distribution<double> jitter(0.0, 0.8);
    Ring ring;
    for (int i = 0; i < n; ++i) {
        const double angle = 2.0 * 3.14159265358979323846 * (i + jitter(random)) / n;
        const double r = radius(random);
        ring.push_back(Point2d{centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
    }
    if (clockwise) {
        std::reverse(ring.begin(), ring.end());
    }
    ring.push_back(ring.front());
    return ring;
}

// Random parts, each a star with up to four star holes well inside it,
// somewhere on the globe at some scale.
std::vector<Ring> randomRings(std::mt19937& random, size_t& outers, size_t& holes) {
    std::uniform_int_distribution<int> partCount(1, 3), holeCount(0, 4), vertexCount(8, 120);
    // shapes of 0.1 mm to 100 km, up to 10,000 times their size from the origin
    // (a 10 m parcel in UTM metres, a 50 km lake in degrees or metres)
    std::uniform_real_distribution<double> origin(-1.0, 1.0);
    const double scales[] = {1e-4, 1.0, 1e3, 1e5};
    const double scale = scales[std::uniform_int_distribution<int>(0, 3)(random)];
    const double reach = std::min(5e6, 1e4 * scale);
    const Point2d base{reach * origin(random), reach * origin(random)};
    std::vector<Ring> rings;
    const int parts = partCount(random);
    for (int part = 0; part < parts; ++part) {
        const Point2d centre{base.x + 3.0 * scale * part, base.y};
        rings.push_back(starRing(random, centre, vertexCount(random), 0.6 * scale, 1.0 * scale, true));
        ++outers;
        // holes in the four quadrants of the disc of radius 0.3, which no side of a star
        // of 8 vertices or more at radius 0.6 or more reaches
        const int count = holeCount(random);
        for (int h = 0; h < count; ++h) {
            const Point2d at{centre.x + (h % 2 ? 0.15 : -0.15) * scale, centre.y + (h / 2 ? 0.15 : -0.15) * scale};
            rings.push_back(starRing(random, at, vertexCount(random) / 4 + 1, 0.03 * scale, 0.08 * scale, false));
            ++holes;
        }
    }
    return rings;
}

TestObject objectOfRings(std::string name, const std::vector<Ring>& rings, size_t outers, size_t holes) {
    TestObject object;
    object.name = std::move(name);
    TriangulationReport report;
    object.corners = recordTriangles(rings, report);
    for (const Ring& ring : rings) {
        object.truePoints.insert(object.truePoints.end(), ring.begin(), ring.end() - 1);
    }
    object.outerRings = outers;
    object.holes = holes;
    for (const Ring& ring : rings) {
        const double area = signedArea(ring);
        (area < 0.0 ? object.outerArea : object.holeArea) += std::fabs(area);
    }
    return object;
}

// Cuts some triangles in two at the middle of one side: the neighbour across
// that side keeps it whole, a T-junction.
void splitSomeTriangles(std::mt19937& random, TestObject& object) {
    std::vector<Point2d> corners;
    std::bernoulli_distribution split(0.15);
    for (size_t i = 0; i < object.corners.size(); i += 3) {
        const Point2d a = object.corners[i], b = object.corners[i + 1], c = object.corners[i + 2];
        if (!split(random)) {
            corners.insert(corners.end(), {a, b, c});
            continue;
        }
        const Point2d m{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
        corners.insert(corners.end(), {a, m, c, m, b, c});
        object.truePoints.push_back(m);
        object.ringForRing = false;
    }
    object.corners = std::move(corners);
}

// The object's triangles as the translator keeps them: the unplaceable ones
// left out, as the translator leaves them out; some lines nudged.
struct Prepared {
    std::vector<Triangle> triangles;
    std::vector<TriangleMeasures> measures;
    double area = 0.0;  // of the triangles kept
};

Prepared prepare(const TestObject& object, std::mt19937& random) {
    Prepared prepared;
    std::uniform_int_distribution<size_t> pick(0, object.corners.size() / 3 * 3 + 2);
    std::vector<size_t> nudged;
    for (int k = 0; k < object.ulpNudges; ++k) {
        nudged.push_back(pick(random));
    }
    for (size_t i = 0; i < object.corners.size(); i += 3) {
        Triangle triangle = triangleAsWritten(object.corners[i], object.corners[i + 1], object.corners[i + 2]);
        for (int m = 0; m < 3; ++m) {
            if (std::find(nudged.begin(), nudged.end(), i + static_cast<size_t>(m)) != nudged.end()) {
                triangle.lines[m].c = std::nextafter(std::nextafter(triangle.lines[m].c, 1e300), 1e300);
            }
        }
        TriangleMeasures measures;
        if (!solveCorners(triangle) || !PolygonAssembler::isPlaceable(triangle, measures)) {
            continue;
        }
        const Point2d* p = object.corners.data() + i;
        prepared.area += std::fabs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)) / 2.0;
        prepared.triangles.push_back(triangle);
        prepared.measures.push_back(measures);
    }
    return prepared;
}

// The largest error bound of the triangles' corners at each true point.
std::vector<std::pair<Point2d, double>> boundsOfPoints(const TestObject& object, const Prepared& prepared) {
    std::vector<std::pair<Point2d, double>> bounds;
    for (const Point2d& p : object.truePoints) {
        bounds.emplace_back(p, 0.0);
    }
    std::sort(bounds.begin(), bounds.end(),
              [](const auto& x, const auto& y) { return x.first.x < y.first.x; });
    double widest = 0.0;
    for (size_t k = 0; k < prepared.triangles.size(); ++k) {
        for (int m = 0; m < 3; ++m) {
            widest = std::max(widest, prepared.measures[k].cornerErrors[m]);
        }
    }
    for (size_t k = 0; k < prepared.triangles.size(); ++k) {
        for (int m = 0; m < 3; ++m) {
            const Point2d& corner = prepared.triangles[k].corners[m];
            const double error = prepared.measures[k].cornerErrors[m];
            auto it = std::lower_bound(bounds.begin(), bounds.end(), corner.x - widest - error,
                                       [](const auto& entry, double x) { return entry.first.x < x; });
            for (; it != bounds.end() && it->first.x <= corner.x + widest + error; ++it) {
                if (std::max(std::fabs(it->first.x - corner.x), std::fabs(it->first.y - corner.y)) <= error) {
                    it->second = std::max(it->second, error);
                }
            }
        }
    }
    return bounds;
}

// Whether a ring vertex lies within the bound of a true point (the
// corners' error, and the rounding to 15 significant digits).
bool withinBound(const Point2d& v, const std::vector<std::pair<Point2d, double>>& bounds, double widest) {
    auto it = std::lower_bound(bounds.begin(), bounds.end(), v.x - 2.0 * widest - 1e-14 * std::fabs(v.x),
                               [](const auto& entry, double x) { return entry.first.x < x; });
    for (; it != bounds.end() && it->first.x <= v.x + 2.0 * widest + 1e-14 * std::fabs(v.x); ++it) {
        const Point2d& p = it->first;
        const double rounding = 1e-14 * std::max(std::fabs(p.x), std::fabs(p.y));
        if (std::max(std::fabs(p.x - v.x), std::fabs(p.y - v.y)) <= 2.0 * it->second + rounding) {
            return true;
        }
    }
    return false;
}

// Checks the properties of one object's assembly, fast and general.
void checkAssembly(const TestObject& object, std::mt19937& random, PolygonAssembler& fast,
                   PolygonAssembler& general) {
    SCOPED_TRACE(object.name);
    const Prepared prepared = prepare(object, random);
    ASSERT_FALSE(prepared.triangles.empty());
    const AssembledPolygon polygon = fast.assemble(prepared.triangles, prepared.measures);
    const AssembledPolygon reference = general.assemble(prepared.triangles, prepared.measures);
    EXPECT_EQ(polygon.rings, reference.rings) << "the fast paths and the general paths differ";
    EXPECT_EQ(polygon.unplacedVertices, reference.unplacedVertices);
    EXPECT_EQ(polygon.openChains, reference.openChains);
    EXPECT_EQ(polygon.openChains, 0);

    double clockwiseArea = 0.0, counterClockwiseArea = 0.0;
    size_t clockwise = 0, counterClockwise = 0;
    bool holeSeen = false, outerAfterHole = false;
    for (const Ring& ring : polygon.rings) {
        ASSERT_GE(ring.size(), 4u);
        EXPECT_EQ(ring.front(), ring.back());
        const double ringArea = signedArea(ring);
        if (ringArea < 0.0) {
            ++clockwise;
            clockwiseArea -= ringArea;
            outerAfterHole = outerAfterHole || holeSeen;
        } else {
            ++counterClockwise;
            counterClockwiseArea += ringArea;
            holeSeen = true;
        }
    }
    const double area = clockwiseArea - counterClockwiseArea;
    EXPECT_NEAR(area, prepared.area, 1e-9 * prepared.area) << "the rings cover what the triangles cover";
    EXPECT_FALSE(outerAfterHole) << "outer rings come before holes";
    if (object.ringForRing) {
        const double tolerance = 1e-9 * (object.outerArea + object.holeArea);
        EXPECT_EQ(clockwise, object.outerRings) << "outer rings run clockwise";
        EXPECT_EQ(counterClockwise, object.holes) << "holes run counter-clockwise";
        EXPECT_NEAR(clockwiseArea, object.outerArea, tolerance);
        EXPECT_NEAR(counterClockwiseArea, object.holeArea, tolerance);
    }

    const auto bounds = boundsOfPoints(object, prepared);
    double widest = 0.0;
    for (const auto& entry : bounds) {
        widest = std::max(widest, entry.second);
    }
    size_t strays = 0;
    for (const Ring& ring : polygon.rings) {
        for (const Point2d& v : ring) {
            strays += withinBound(v, bounds, widest) ? 0 : 1;
        }
    }
    EXPECT_EQ(strays, 0u) << "ring vertices farther from every true point than its corners' bound";
}

TEST(AssemblyProperties, RandomPolygonsWithHolesAndParts) {
    std::mt19937 random(20261215);
    PolygonAssembler fast;
    PolygonAssembler general(AssemblyOptions{true});
    for (int k = 0; k < 300; ++k) {
        size_t outers = 0, holes = 0;
        const std::vector<Ring> rings = randomRings(random, outers, holes);
        TestObject object = objectOfRings("random object " + std::to_string(k), rings, outers, holes);
        // a third with T-junctions, a third with lines a few units off in their last digits
        if (k % 3 == 1) {
            splitSomeTriangles(random, object);
        } else if (k % 3 == 2) {
            object.ulpNudges = static_cast<int>(object.corners.size() / 3 / 10 + 1);
        }
        checkAssembly(object, random, fast, general);
        if (::testing::Test::HasFailure()) {
            break;  // one object's failures tell enough
        }
    }
}

// Every record of the real layers (valid: outer rings clockwise, holes
// counter-clockwise, no two rings sharing an edge).
class AssemblyOfLayer : public ::testing::TestWithParam<const char*> {};

TEST_P(AssemblyOfLayer, EveryRecordAssemblesToItsRings) {
    const std::string path = std::string(VARQ_TEST_DATA) + "/" + GetParam() + ".shp";
    std::unique_ptr<SHPInfo, decltype(&SHPClose)> shp(SHPOpen(path.c_str(), "rb"), &SHPClose);
    ASSERT_TRUE(shp) << path;
    int records = 0, type = 0;
    double lower[4], upper[4];
    SHPGetInfo(shp.get(), &records, &type, lower, upper);
    std::mt19937 random(7);
    PolygonAssembler fast;
    PolygonAssembler general(AssemblyOptions{true});
    for (int record = 0; record < records && !::testing::Test::HasFailure(); ++record) {
        std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)> shape(SHPReadObject(shp.get(), record),
                                                                      &SHPDestroyObject);
        ASSERT_TRUE(shape);
        std::vector<Ring> rings;
        size_t outers = 0, holes = 0;
        for (int part = 0; part < shape->nParts; ++part) {
            const int first = shape->panPartStart[part];
            const int end = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
            Ring ring;
            for (int i = first; i < end; ++i) {
                ring.push_back(Point2d{shape->padfX[i], shape->padfY[i]});
            }
            ++(signedArea(ring) < 0.0 ? outers : holes);
            rings.push_back(std::move(ring));
        }
        if (rings.empty()) {
            continue;
        }
        const TestObject object =
            objectOfRings(std::string(GetParam()) + " record " + std::to_string(record), rings, outers, holes);
        checkAssembly(object, random, fast, general);
    }
}

INSTANTIATE_TEST_SUITE_P(RealLayers, AssemblyOfLayer,
                         ::testing::Values("sids", "columbus", "eire", "wheat", "auckland"));

}  // namespace
}  // namespace varq

// Times the triangulation on one generated ring of a given shape and checks
// that the triangles cover it whole.
//   ring_cases SHAPE SIZE [DUMP]
// SHAPE: circle (SIZE corners on a circle of radius 1000, clockwise), comb
// (SIZE tall narrow teeth on a thin spine), spiral (a band half a unit wide
// winding outwards, SIZE corners); DUMP: a file that receives the open ring as
// raw doubles (x, y, ...) for other triangulators.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "EarClipper.h"
#include "Triangulation.h"

namespace {

using Ring = std::vector<varq::Point2d>;

Ring circle(size_t corners) {
    const double pi = std::acos(-1.0);
    Ring ring;
    for (size_t k = 0; k < corners; ++k) {
        const double angle = -2 * pi * static_cast<double>(k) / static_cast<double>(corners);
        ring.push_back({1000 * std::cos(angle), 1000 * std::sin(angle)});
    }
    return ring;
}

Ring comb(size_t teeth) {
    Ring ring{{0.0, 0.0}};
    for (size_t tooth = 0; tooth < teeth; ++tooth) {
        const double x = 2.0 * static_cast<double>(tooth);
        ring.push_back({x + 1, 10.0});
        ring.push_back({x + 2, 0.5});
    }
    ring.push_back({2.0 * static_cast<double>(teeth) + 1, 0.0});
    return ring;
}

Ring spiral(size_t corners) {
    Ring outer, inner;
    for (size_t step = 0; step < corners / 2; ++step) {
        const double angle = 0.01 * static_cast<double>(step), radius = 1 + angle;
        outer.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        inner.push_back({(radius + 0.5) * std::cos(angle), (radius + 0.5) * std::sin(angle)});
    }
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ring_cases circle|comb|spiral SIZE [DUMP]\n");
        return 2;
    }
    const size_t size = std::strtoul(argv[2], nullptr, 10);
    Ring ring;
    if (std::strcmp(argv[1], "circle") == 0) {
        ring = circle(size);
    } else if (std::strcmp(argv[1], "comb") == 0) {
        ring = comb(size);
    } else if (std::strcmp(argv[1], "spiral") == 0) {
        ring = spiral(size);
    } else {
        std::fprintf(stderr, "unknown shape %s\n", argv[1]);
        return 2;
    }
    if (argc > 3) {
        std::ofstream dump(argv[3], std::ios::binary);
        dump.write(reinterpret_cast<const char*>(ring.data()),
                   static_cast<std::streamsize>(ring.size() * sizeof(varq::Point2d)));
        if (!dump) {
            std::fprintf(stderr, "cannot write %s\n", argv[3]);
            return 1;
        }
    }
    Ring closed = ring;
    closed.push_back(ring.front());
    varq::TriangulationReport report;
    std::vector<uint32_t> triangles;
    const std::vector<Ring> rings{closed};
    const auto start = std::chrono::steady_clock::now();
    varq::triangulateRecord(rings, triangles, report);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double area = 0.0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const auto& a = closed[triangles[i]];
        const auto& b = closed[triangles[i + 1]];
        const auto& c = closed[triangles[i + 2]];
        area += 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    const double expected = std::fabs(varq::EarClipper::signedArea(ring));
    std::printf(
        "%s %zu: %zu vertices, %zu triangles in %.3f s, area %.12g of %.12g (relative %.3g), "
        "uncovered %.6g, needles %lld, splits %lld\n",
        argv[1], size, ring.size(), triangles.size() / 3, seconds, area, expected,
        std::fabs(area - expected) / expected, report.uncoveredArea, report.droppedNeedles,
        report.splitRings);
    return 0;
}

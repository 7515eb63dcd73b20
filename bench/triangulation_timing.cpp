// Times the triangulation alone on one generated ring: an irregular ring whose
// corners alternate a little outside and inside a circle (half of them reflex) and whose edges are
// densified into straight runs.
//   triangulation_timing CORNERS [RUN [JITTER [DUMP]]]
// CORNERS: vertices in the ring; RUN: vertices per straight run (default 10);
// JITTER: the corners' largest distance off a circle of radius 1000 (default 21);
// DUMP: a file that receives the ring as raw doubles (x, y, ...) for other
// triangulators.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include "EarClipper.h"
#include "NumberFormat.h"
#include "Triangulation.h"

namespace {

std::vector<varq::Point2d> generatedRing(size_t arms, size_t run, double jitterSize, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    std::vector<varq::Point2d> corners;
    const double pi = std::acos(-1.0);
    for (size_t i = 0; i < 2 * arms; ++i) {
        const double angle = 2 * pi * (static_cast<double>(i) + 0.4 * jitter(random)) / (2.0 * arms);
        const double radius = 1000 + (i % 2 == 0 ? 1 : -1) * jitterSize * (0.05 + 0.95 * jitter(random));
        corners.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    std::vector<varq::Point2d> ring;
    for (size_t i = 0; i < corners.size(); ++i) {
        const varq::Point2d& a = corners[i];
        const varq::Point2d& b = corners[(i + 1) % corners.size()];
        for (size_t k = 0; k < run; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(run);
            ring.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return ring;
}

// The largest distance between a corner and the same corner solved back from
// the triangle's three edges written as lines a*x - y = c (fifteen significant
// digits, the intercept from the endpoint first in (x, then y) order, a
// vertical edge as x = k).
double worstSolvedCorner(const std::vector<varq::Point2d>& t) {
    struct Line {
        bool vertical;
        double a;
        double c;
    };
    auto lineOf = [](const varq::Point2d& p, const varq::Point2d& q) {
        const varq::Point2d& first = (p.x < q.x || (p.x == q.x && p.y < q.y)) ? p : q;
        if (p.x == q.x) {
            return Line{true, 1.0, varq::roundToSignificant(p.x, 15)};
        }
        const double a = (q.y - p.y) / (q.x - p.x);
        return Line{false, varq::roundToSignificant(a, 15),
                    varq::roundToSignificant(a * first.x - first.y, 15)};
    };
    auto solve = [](const Line& l1, const Line& l2) {
        if (l1.vertical) {
            return varq::Point2d{l1.c, l2.a * l1.c - l2.c};
        }
        if (l2.vertical) {
            return varq::Point2d{l2.c, l1.a * l2.c - l1.c};
        }
        const double x = (l2.c - l1.c) / (l2.a - l1.a);
        return varq::Point2d{x, l1.a * x - l1.c};
    };
    double worst = 0.0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Line l1 = lineOf(t[i], t[i + 1]), l2 = lineOf(t[i + 1], t[i + 2]), l3 = lineOf(t[i + 2], t[i]);
        const varq::Point2d solved[] = {solve(l1, l2), solve(l2, l3), solve(l1, l3)};
        const varq::Point2d truth[] = {t[i + 1], t[i + 2], t[i]};
        for (int k = 0; k < 3; ++k) {
            worst =
                std::max({worst, std::fabs(solved[k].x - truth[k].x), std::fabs(solved[k].y - truth[k].y)});
        }
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: triangulation_timing CORNERS [RUN [JITTER [DUMP]]]\n");
        return 2;
    }
    const size_t corners = std::strtoul(argv[1], nullptr, 10);
    const size_t run = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10;
    if (run == 0 || corners < 2 * run) {
        std::fprintf(stderr, "too few corners for the run length\n");
        return 2;
    }
    const double jitter = argc > 3 ? std::strtod(argv[3], nullptr) : 21.0;
    const auto ring = generatedRing(corners / (2 * run), run, jitter, 7);
    if (argc > 4) {
        std::ofstream dump(argv[4], std::ios::binary);
        dump.write(reinterpret_cast<const char*>(ring.data()),
                   static_cast<std::streamsize>(ring.size() * sizeof(varq::Point2d)));
        if (!dump) {
            std::fprintf(stderr, "cannot write %s\n", argv[4]);
            return 1;
        }
    }
    varq::TriangulationReport report;
    std::vector<varq::Point2d> triangles;
    const auto start = std::chrono::steady_clock::now();
    varq::EarClipper clipper(report);
    const bool complete = clipper.triangulate(ring, triangles);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double area = 0.0;
    for (size_t i = 0; i < triangles.size(); i += 3) {
        const auto& a = triangles[i];
        const auto& b = triangles[i + 1];
        const auto& c = triangles[i + 2];
        area += 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    std::printf(
        "%zu vertices: %zu triangles in %.3f s, complete %d, area %.12g of %.12g, "
        "worst solved corner %.3g of the extent\n",
        ring.size(), triangles.size() / 3, seconds, complete ? 1 : 0, area,
        varq::EarClipper::signedArea(ring), worstSolvedCorner(triangles) / 2000.0);
    return 0;
}

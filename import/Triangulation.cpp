#include "Triangulation.h"

#include <algorithm>
#include <cmath>

#include "EarClipper.h"
#include "HoleBridge.h"
#include "RingClassifier.h"

namespace varq {
namespace {

// The ring without its closing corner (the first one repeated at the end).
std::vector<Point2d> openRing(const std::vector<Point2d>& ring) {
    std::vector<Point2d> open(ring);
    if (open.size() > 1 && open.back() == open.front()) {
        open.pop_back();
    }
    return open;
}

std::vector<Point2d> oriented(const std::vector<Point2d>& ring, bool counterClockwise) {
    std::vector<Point2d> out(ring);
    if ((EarClipper::signedArea(out) > 0.0) != counterClockwise) {
        std::reverse(out.begin(), out.end());
    }
    return out;
}

}  // namespace

void triangulateRecord(const std::vector<std::vector<Point2d>>& rings, std::vector<Point2d>& triangles,
                       TriangulationReport& report) {
    // one clipper per thread, whose storage serves record after record
    thread_local EarClipper clipper;
    if (rings.size() == 1) {
        // a lone ring goes in as it came, less its closing corner, when it has
        // an area (what the classification would find)
        const std::vector<Point2d>& ring = rings[0];
        const size_t n = ring.size() > 1 && ring.back() == ring.front() ? ring.size() - 1 : ring.size();
        if (n < 3) {
            return;
        }
        const double area = EarClipper::signedArea(ring.data(), n);
        if (std::fabs(area) > 0.0) {
            clipper.triangulate(ring.data(), n, area, triangles, report);
        }
        return;
    }
    std::vector<std::vector<Point2d>> open;
    open.reserve(rings.size());
    size_t corners = 0;
    for (const auto& ring : rings) {
        open.push_back(openRing(ring));
        corners += open.back().size();
    }
    // room for the record's triangles at once: a ring of n corners with h
    // holes gives n - 2 + 2h of them
    reserveGrowing(triangles, triangles.size() + 3 * (corners + 2 * rings.size()));
    for (const RingGroup& group : RingClassifier::classify(open)) {
        if (group.holes.empty()) {
            // a plain ring goes in as it came: the clipper orients it itself
            clipper.triangulate(open[group.outer].data(), open[group.outer].size(), triangles, report);
            continue;
        }
        std::vector<std::vector<Point2d>> holes;
        for (size_t hole : group.holes) {
            holes.push_back(oriented(open[hole], false));
        }
        const auto joined = HoleBridge::join(oriented(open[group.outer], true), holes, report.unbridgedHoles);
        clipper.triangulate(joined.data(), joined.size(), triangles, report);
    }
}

}  // namespace varq

#include "Triangulation.h"

#include <algorithm>
#include <cmath>

#include "EarClipper.h"
#include "HoleBridge.h"
#include "RingClassifier.h"

namespace varq {
namespace {

// The corners of a ring without its closing corner (the first one repeated at
// the end).
size_t openSize(const std::vector<Point2d>& ring) {
    return ring.size() > 1 && ring.back() == ring.front() ? ring.size() - 1 : ring.size();
}

// Puts the first `n` corners of the ring into `out`, turned to the
// orientation asked for.
void orient(const std::vector<Point2d>& ring, size_t n, bool counterClockwise, std::vector<Point2d>& out) {
    out.assign(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(n));
    if ((EarClipper::signedArea(out) > 0.0) != counterClockwise) {
        std::reverse(out.begin(), out.end());
    }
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
    size_t corners = 0;
    for (const auto& ring : rings) {
        corners += openSize(ring);
    }
    // room for the record's triangles at once: a ring of n corners with h
    // holes gives n - 2 + 2h of them
    reserveGrowing(triangles, triangles.size() + 3 * (corners + 2 * rings.size()));
    // (the classification takes the rings as they are, closing corners and all)
    // the copies of a group's rings, made in storage that serves group after group
    thread_local std::vector<Point2d> outerRing;
    thread_local std::vector<std::vector<Point2d>> holes;
    thread_local std::vector<Point2d> joined;
    for (const RingGroup& group : RingClassifier::classify(rings)) {
        const std::vector<Point2d>& outer = rings[group.outer];
        if (group.holes.empty()) {
            // a plain ring goes in as it came: the clipper orients it itself
            clipper.triangulate(outer.data(), openSize(outer), triangles, report);
            continue;
        }
        holes.resize(group.holes.size());
        for (size_t k = 0; k < group.holes.size(); ++k) {
            const std::vector<Point2d>& hole = rings[group.holes[k]];
            orient(hole, openSize(hole), false, holes[k]);
        }
        orient(outer, openSize(outer), true, outerRing);
        HoleBridge::join(outerRing, holes, report.unbridgedHoles, joined);
        clipper.triangulate(joined.data(), joined.size(), triangles, report);
    }
}

}  // namespace varq

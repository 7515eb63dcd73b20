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

// The ring without its closing corner, read in the orientation asked for
// (`signedArea`: its shoelace area, the same with or without that corner).
HoleBridge::RingView oriented(const std::vector<Point2d>& ring, double signedArea, bool counterClockwise) {
    return {ring.data(), openSize(ring), (signedArea > 0.0) != counterClockwise};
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
    // (storage that serves group after group)
    thread_local std::vector<double> areas;
    thread_local std::vector<HoleBridge::RingView> holes;
    thread_local std::vector<Point2d> joined;
    for (const RingGroup& group : RingClassifier::classify(rings, &areas)) {
        const std::vector<Point2d>& outer = rings[group.outer];
        if (group.holes.empty()) {
            // a plain ring goes in as it came: the clipper orients it itself
            clipper.triangulate(outer.data(), openSize(outer), areas[group.outer], triangles, report);
            continue;
        }
        holes.clear();
        for (size_t hole : group.holes) {
            holes.push_back(oriented(rings[hole], areas[hole], false));
        }
        HoleBridge::join(oriented(outer, areas[group.outer], true), holes, report.unbridgedHoles, joined);
        clipper.triangulate(joined.data(), joined.size(), triangles, report);
    }
}

}  // namespace varq

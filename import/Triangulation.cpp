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
// (`signedArea`: its shoelace area, the same with or without that corner);
// its first corner has number `firstNumber`.
HoleBridge::RingView oriented(const std::vector<Point2d>& ring, uint32_t firstNumber, double signedArea,
                              bool counterClockwise) {
    return {ring.data(), openSize(ring), (signedArea > 0.0) != counterClockwise, firstNumber};
}

// Each ring's first corner number, the record's corners numbered ring after
// ring from 0 (each ring's closing corner included), and after them the
// number of all its corners.
void numberRings(const std::vector<std::vector<Point2d>>& rings, std::vector<uint32_t>& starts) {
    starts.clear();
    uint32_t number = 0;
    for (const auto& ring : rings) {
        starts.push_back(number);
        number += static_cast<uint32_t>(ring.size());
    }
    starts.push_back(number);
}

}  // namespace

void triangulateRecord(const std::vector<std::vector<Point2d>>& rings, std::vector<uint32_t>& triangles,
                       TriangulationReport& report) {
    // one clipper per thread, whose storage serves record after record
    thread_local EarClipper clipper;
    if (rings.size() == 1) {
        // a lone ring goes in as it came, less its closing corner, when it has
        // an area (what the classification would find)
        const std::vector<Point2d>& ring = rings[0];
        const size_t n = openSize(ring);
        if (n < 3) {
            return;
        }
        const double area = EarClipper::signedArea(ring.data(), n);
        if (std::fabs(area) > 0.0) {
            clipper.triangulate(ring.data(), n, area, nullptr, 0, triangles, report);
        }
        return;
    }
    // each ring's first corner number (the closing corners counted)
    thread_local std::vector<uint32_t> firstNumbers;
    numberRings(rings, firstNumbers);
    const size_t numbered = firstNumbers.back();
    // room for the record's triangles at once: a ring of n corners with h
    // holes gives n - 2 + 2h of them (counted with the closing corners: a
    // little room to spare, and the rings' corners are not read for it)
    reserveGrowing(triangles, triangles.size() + 3 * (numbered + 2 * rings.size()));
    // (the classification takes the rings as they are, closing corners and all)
    // (storage that serves group after group)
    thread_local std::vector<double> areas;
    thread_local std::vector<HoleBridge::RingView> holes;
    thread_local std::vector<Point2d> joined;
    thread_local std::vector<uint32_t> joinedNumbers;
    for (const RingGroup& group : RingClassifier::classify(rings, &areas)) {
        const std::vector<Point2d>& outer = rings[group.outer];
        if (group.holes.empty()) {
            // a plain ring goes in as it came: the clipper orients it itself
            clipper.triangulate(outer.data(), openSize(outer), areas[group.outer], nullptr,
                                firstNumbers[group.outer], triangles, report);
            continue;
        }
        holes.clear();
        for (size_t hole : group.holes) {
            holes.push_back(oriented(rings[hole], firstNumbers[hole], areas[hole], false));
        }
        const double area =
            HoleBridge::join(oriented(outer, firstNumbers[group.outer], areas[group.outer], true), holes,
                             report.unbridgedHoles, joined, joinedNumbers);
        clipper.triangulate(joined.data(), joined.size(), area, joinedNumbers.data(), 0, triangles, report);
    }
}

void RecordCorners::reset(const std::vector<std::vector<Point2d>>& rings) {
    rings_ = &rings;
    numberRings(rings, starts_);
    recent_[0] = recent_[1] = Span{};
}

void RecordCorners::findRing(uint32_t number) {
    // the last ring whose first number is at most `number`
    const auto ring =
        static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), number) - starts_.begin()) - 1;
    recent_[0] = {ring, starts_[ring], starts_[ring + 1] - starts_[ring]};
}

}  // namespace varq

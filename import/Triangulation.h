#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "HeapReuse.h"
#include "Point2d.h"

namespace varq {

// What a record's triangulation could not do cleanly, for warnings.
struct TriangulationReport {
    long long droppedNeedles = 0;    // needle tips and too thin triangles left out
    double droppedNeedleArea = 0.0;  // the (tiny) area they had
    double uncoveredArea = 0.0;      // area that could not be cut into triangles
    long long splitRings = 0;        // rings cut in two (touching themselves, no ear left)
    long long unbridgedHoles = 0;    // holes no visible corner of their ring could reach
};

// Cuts the area of one record into triangles. `rings` are the record's rings as
// split from its polygon line (each closed: its first vertex repeated at its
// end); a ring inside another ring of the record is a hole of the innermost
// ring that holds it. Appends three corners per triangle to `triangles`, every
// triangle counter-clockwise, no triangle covering a hole.
// Makes room for `needed` corners in `triangles`, growing it at least
// twofold, so that appending record after record (or ring after ring) to one
// vector does not copy it again each time.
inline void reserveGrowing(std::vector<Point2d>& triangles, size_t needed) {
    if (triangles.capacity() < needed) {
        triangles.reserve(std::max(needed, 2 * triangles.capacity()));
        // (the part not written yet)
        adviseLargePages(triangles.data() + triangles.size(),
                         (triangles.capacity() - triangles.size()) * sizeof(Point2d));
    }
}

void triangulateRecord(const std::vector<std::vector<Point2d>>& rings, std::vector<Point2d>& triangles,
                       TriangulationReport& report);

}  // namespace varq

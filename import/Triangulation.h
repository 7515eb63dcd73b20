#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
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

// Makes room for `needed` entries in `list`, growing it at least twofold, so
// that appending record after record (or ring after ring) to one vector does
// not copy it again each time.
template <typename T>
void reserveGrowing(std::vector<T>& list, size_t needed) {
    if (list.capacity() < needed) {
        list.reserve(std::max(needed, 2 * list.capacity()));
        // (the part not written yet)
        adviseLargePages(list.data() + list.size(), (list.capacity() - list.size()) * sizeof(T));
    }
}

// Cuts the area of one record into triangles. `rings` are the record's rings as
// split from its polygon line (each closed: its first vertex repeated at its
// end); a ring inside another ring of the record is a hole of the innermost
// ring that holds it. Appends three corner numbers per triangle to
// `triangles`, every triangle counter-clockwise, no triangle covering a hole.
// The corners are numbered ring after ring from 0, each ring's closing corner
// included: RecordCorners finds them again. (Four bytes a corner where the
// corner itself takes sixteen: a record of a million triangles writes 12 MB
// less.)
void triangulateRecord(const std::vector<std::vector<Point2d>>& rings, std::vector<uint32_t>& triangles,
                       TriangulationReport& report);

// The corners of a record's rings by the numbers triangulateRecord gives them.
class RecordCorners {
public:
    // (the rings must outlive the object, or the next reset)
    void reset(const std::vector<std::vector<Point2d>>& rings);

    // The corner with number `number` (one of the rings' corners).
    const Point2d& operator[](uint32_t number) {
        if (number - recent_[0].start >= recent_[0].size) {
            // (a group's triangles go back and forth between its ring and a hole)
            std::swap(recent_[0], recent_[1]);
            if (number - recent_[0].start >= recent_[0].size) {
                findRing(number);
            }
        }
        return (*rings_)[recent_[0].ring][number - recent_[0].start];
    }

private:
    struct Span {
        size_t ring = 0;
        uint32_t start = 0;
        uint32_t size = 0;
    };

    void findRing(uint32_t number);

    const std::vector<std::vector<Point2d>>* rings_ = nullptr;
    std::vector<uint32_t> starts_;  // each ring's first number, and one past the last ring's
    // the rings of the last corners asked for, the latest first: the next
    // corner is most often in one of them
    Span recent_[2];
};

}  // namespace varq

#pragma once

#include <cstdint>
#include <vector>

#include "Point2d.h"
#include "Triangulation.h"

namespace varq {

// triangulateRecord on `rings`, its triangles' corners looked up by their
// numbers: three corners a triangle, in the order cut.
inline std::vector<Point2d> recordTriangles(const std::vector<std::vector<Point2d>>& rings,
                                            TriangulationReport& report) {
    std::vector<uint32_t> numbers;
    triangulateRecord(rings, numbers, report);
    RecordCorners corners;
    corners.reset(rings);
    std::vector<Point2d> triangles;
    triangles.reserve(numbers.size());
    for (uint32_t number : numbers) {
        triangles.push_back(corners[number]);
    }
    return triangles;
}

}  // namespace varq

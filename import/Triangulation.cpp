#include "Triangulation.h"

namespace varq {

// Placeholder until the ear clipper lands: a fan over every ring.
void triangulateRecord(const std::vector<std::vector<Point2d>>& rings, std::vector<Point2d>& triangles,
                       TriangulationReport&) {
    for (const auto& ring : rings) {
        for (size_t i = 2; i + 1 < ring.size(); ++i) {
            triangles.push_back(ring[0]);
            triangles.push_back(ring[i - 1]);
            triangles.push_back(ring[i]);
        }
    }
}

}  // namespace varq

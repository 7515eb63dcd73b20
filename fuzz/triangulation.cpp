// Fuzzes the ear-clipping triangulation the way an import feeds it: a
// record's vertices one after another, cut into rings where a ring's first
// vertex comes back (ringsToCut), then triangulateRecord. Any rings, closed
// or open, crossing, touching, repeated, collinear or tiny, must give whole
// triangles of finite corners, never a crash or a hang.
//
// Input layout: the first byte chooses the coordinates.
// - Small grid (even first byte): two bytes a vertex, signed x and y on a
//   grid of 256 x 256 points, scaled by the first byte's upper bits, so
//   shared and collinear vertices come often. The pair 0x80 0x80 closes the
//   ring being read (repeats its first vertex).
// - Raw doubles (odd first byte): sixteen bytes a vertex, x and y as they
//   lie in memory; vertices that are not finite close the ring being read,
//   as the import refuses them before triangulating.
#include "Triangulation.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ConstraintWriter.h"
#include "Point2d.h"

namespace {

// ear clipping is quadratic in the worst case: keep single runs short
constexpr size_t kMaxVertices = 3000;

void closeRing(std::vector<varq::Point2d>& vertices, size_t& ringStart) {
    if (vertices.size() > ringStart) {
        vertices.push_back(vertices[ringStart]);
    }
    ringStart = vertices.size();
}

std::vector<varq::Point2d> gridVertices(const uint8_t* data, size_t size, double scale) {
    std::vector<varq::Point2d> vertices;
    size_t ringStart = 0;
    for (size_t i = 0; i + 1 < size && vertices.size() < kMaxVertices; i += 2) {
        if (data[i] == 0x80 && data[i + 1] == 0x80) {
            closeRing(vertices, ringStart);
            continue;
        }
        vertices.push_back({static_cast<int8_t>(data[i]) * scale, static_cast<int8_t>(data[i + 1]) * scale});
    }
    return vertices;
}

std::vector<varq::Point2d> rawVertices(const uint8_t* data, size_t size) {
    std::vector<varq::Point2d> vertices;
    size_t ringStart = 0;
    for (size_t i = 0; i + 15 < size && vertices.size() < kMaxVertices; i += 16) {
        varq::Point2d vertex;
        std::memcpy(&vertex.x, data + i, sizeof(double));
        std::memcpy(&vertex.y, data + i + 8, sizeof(double));
        if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y)) {
            closeRing(vertices, ringStart);
            continue;
        }
        vertices.push_back(vertex);
    }
    return vertices;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t mode = data[0];
    // grid steps from 1/16 to 2^11: small, ordinary and large coordinates
    const double scale = std::ldexp(1.0, (mode >> 1) % 16 - 4);
    const std::vector<varq::Point2d> vertices =
        (mode & 1) == 0 ? gridVertices(data + 1, size - 1, scale) : rawVertices(data + 1, size - 1);

    bool unclosed = false;
    const auto rings = varq::ringsToCut(vertices, unclosed);
    std::vector<uint32_t> triangles;
    varq::TriangulationReport report;
    varq::triangulateRecord(rings, triangles, report);

    if (triangles.size() % 3 != 0) {
        std::abort();
    }
    size_t corners = 0;
    for (const auto& ring : rings) {
        corners += ring.size();
    }
    varq::RecordCorners byNumber;
    byNumber.reset(rings);
    for (uint32_t number : triangles) {
        if (number >= corners) {
            std::abort();
        }
        const varq::Point2d& corner = byNumber[number];
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y)) {
            std::abort();
        }
    }
    return 0;
}

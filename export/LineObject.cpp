/*
 * Turns one object's segments into the parts of a line, writes point and line objects as object
 * lines, and tells from a line's vertices and part starts what kind of object it holds.
 * chainSegments joins each segment to the part before it when their ends meet within a tolerance
 * scaled to the object's size. The append functions write each part followed by the part mark and
 * a comma, then the values. objectKindOf reads parts back.
 */
#include "LineObject.h"

#include <algorithm>
#include <cmath>

#include "PolygonLineFile.h"

namespace varq {

namespace {

constexpr double kJoinTolerance = 1e-9;

// The larger of the width and height of the box around all segment ends; segments must not be
// empty. Ends (0,0), (4,2) and (1,3) give max(4, 3) = 4.
double extentOf(const std::vector<CellShape>& segments) {
    double minX = segments.front().start.x;
    double maxX = minX;
    double minY = segments.front().start.y;
    double maxY = minY;
    for (const CellShape& segment : segments) {
        for (const Point2d& p : {segment.start, segment.end}) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    return std::max(maxX - minX, maxY - minY);
}

// Compares each axis on its own, so the tolerance is a square around the point rather than a
// circle.
bool sameEnd(const Point2d& a, const Point2d& b, double tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

void appendPart(std::string& out, const std::vector<Point2d>& part) {
    appendVertexList(out, part.data(), part.size());
    out += kNoVertices;
    out += ',';
}

}  // namespace

std::vector<std::vector<Point2d>> chainSegments(const std::vector<CellShape>& segments) {
    std::vector<std::vector<Point2d>> parts;
    if (segments.empty()) {
        return parts;
    }
    // An object 1000 units across joins ends that lie within 1e-6 of each other.
    const double tolerance = kJoinTolerance * extentOf(segments);
    for (const CellShape& segment : segments) {
        // parts.back() is never empty here, because each part starts out holding its first vertex.
        if (parts.empty() || !sameEnd(parts.back().back(), segment.start, tolerance)) {
            parts.push_back({segment.start});
        }
        parts.back().push_back(segment.end);
    }
    return parts;
}

ObjectKind objectKindOf(const std::vector<Point2d>& vertices, const std::vector<size_t>& partStarts) {
    return objectKindOf(vertices.data(), vertices.size(), partStarts);
}

ObjectKind objectKindOf(const Point2d* vertices, size_t count, const std::vector<size_t>& partStarts) {
    if (count == 0) {
        return ObjectKind::None;
    }
    // Without part marks: one vertex is a point, closed rings are an area, and anything else is a
    // line.
    if (partStarts.empty()) {
        if (count == 1) {
            return ObjectKind::Points;
        }
        return formsClosedRings(vertices, count) ? ObjectKind::Area : ObjectKind::Line;
    }
    size_t start = 0;
    // Runs once per part, one more time than there are part starts, with the last part ending at
    // count. For starts {1,2} and count 3 the parts hold 1, 1 and 1 vertices, which gives Points.
    // For starts {2} the first part holds 2 vertices, which gives Line.
    for (size_t k = 0; k <= partStarts.size(); ++k) {
        const size_t end = k < partStarts.size() ? partStarts[k] : count;
        if (end - start > 1) {
            return ObjectKind::Line;
        }
        start = end;
    }
    return ObjectKind::Points;
}

void appendPointsObjectLine(std::string& out, const std::vector<CellShape>& points,
                            const std::string& values) {
    for (const CellShape& point : points) {
        appendPart(out, {point.start});
    }
    out += values;
}

void appendLineObjectLine(std::string& out, const std::vector<std::vector<Point2d>>& parts,
                          const std::string& values) {
    for (const auto& part : parts) {
        appendPart(out, part);
    }
    out += values;
}

}  // namespace varq

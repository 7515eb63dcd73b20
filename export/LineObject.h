#pragma once

#include <string>
#include <vector>

#include "CellShape.h"
#include "Point2d.h"

namespace varq {

// The segments of one object chained in the order of its tuples into the
// parts of a line: a segment that starts where the previous one ended (within
// 1e-9 of the object's extent, the rounding of the two lines that place the
// shared end) continues its part, any other begins a new part.
std::vector<std::vector<Point2d>> chainSegments(const std::vector<CellShape>& segments);

// The object line of a point object or a line object, as the shapefile
// writer reads it: every point, or every part of a line, followed by the part
// mark "()", then the values:
//
//   (1.5000,2.0000),(),(3.0000,4.0000),(),North,42
//   (0.0000,0.0000),(4.0000,2.0000),(),Road 7
void appendPointsObjectLine(std::string& out, const std::vector<CellShape>& points,
                            const std::string& values);
void appendLineObjectLine(std::string& out, const std::vector<std::vector<Point2d>>& parts,
                          const std::string& values);

// What one object line describes: nothing, an area (closed rings), points
// (parts of one vertex each, or one vertex alone) or a line. A line with part
// marks is of points or a line; one without is read as before part marks
// existed: one vertex a point, closed rings an area, anything else a line.
enum class ObjectKind { None, Area, Points, Line };
ObjectKind objectKindOf(const std::vector<Point2d>& vertices, const std::vector<size_t>& partStarts);
ObjectKind objectKindOf(const Point2d* vertices, size_t count, const std::vector<size_t>& partStarts);

}  // namespace varq

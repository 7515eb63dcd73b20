#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Point2d.h"

namespace varq {

// A picture of a layer as an SVG file: each object's rings filled in a colour
// of its own (holes left open), the cells it was made of (triangles, convex
// cells) drawn over them as thin lines, north up, scaled to a fixed width,
// with a scale bar. Large layers are thinned so that the file stays at a few
// megabytes: ring vertices closer than half a pixel to the last one kept are
// left out, and only the largest cells are drawn when there are too many.
// Memory: 16 bytes a vertex.
class LayerPicture {
public:
    // Starts the next object; the cells and rings that follow belong to it.
    void beginObject();
    // A convex cell of the object, its corners in order.
    void addCell(const std::vector<Point2d>& corners);
    void addCell(const Point2d* corners, size_t count);
    // A closed ring of the object (its first vertex repeated at its end or not).
    void addRing(const std::vector<Point2d>& ring);

    // Writes the picture; throws VarqError naming the file on failure.
    void write(const std::string& path) const;
    // The picture's text.
    void print(std::ostream& out) const;

    static constexpr int kWidth = 1000;  // pixels

private:
    struct Shape {
        uint32_t object;
        uint32_t first;  // its first point in points_
        uint32_t count;
    };
    struct Frame;
    void addShape(std::vector<Shape>& shapes, const Point2d* points, size_t count);
    Frame frame() const;
    void printRings(std::ostream& out, const Frame& frame) const;
    void printCells(std::ostream& out, const Frame& frame) const;
    void printScaleBar(std::ostream& out, const Frame& frame) const;

    std::vector<Point2d> points_;
    std::vector<Shape> rings_;
    std::vector<Shape> cells_;
    uint32_t objects_ = 0;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool any_ = false;
};

}  // namespace varq

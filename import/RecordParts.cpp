/*
 * Turns the records of point, multipoint and arc layers into lists of x,y parts and writes them as
 * vertex text. layerKindOf and hasZOrM sort shapelib type codes. recordParts reads a record's
 * vertices through its part table, checking each part's range before copying it. appendParts then
 * writes the parts one vertex at a time, with the part mark between parts so that a reader can
 * split them again.
 */
#include "RecordParts.h"

#include <shapefil.h>

#include "OutputFile.h"
#include "PolygonLineFile.h"
#include "VarqError.h"

namespace varq {

bool layerKindOf(int shapeType, LayerKind& kind) {
    switch (shapeType) {
        case SHPT_POLYGON:
        case SHPT_POLYGONZ:
        case SHPT_POLYGONM:
            kind = LayerKind::Areas;
            return true;
        case SHPT_POINT:
        case SHPT_POINTZ:
        case SHPT_POINTM:
        case SHPT_MULTIPOINT:
        case SHPT_MULTIPOINTZ:
        case SHPT_MULTIPOINTM:
            kind = LayerKind::Points;
            return true;
        case SHPT_ARC:
        case SHPT_ARCZ:
        case SHPT_ARCM:
            kind = LayerKind::Lines;
            return true;
        // Any code not listed here, SHPT_MULTIPATCH among them, returns false and leaves `kind` as
        // it was.
        default:
            return false;
    }
}

bool hasZOrM(int shapeType) {
    switch (shapeType) {
        case SHPT_POINTZ:
        case SHPT_POINTM:
        case SHPT_MULTIPOINTZ:
        case SHPT_MULTIPOINTM:
        case SHPT_ARCZ:
        case SHPT_ARCM:
        case SHPT_POLYGONZ:
        case SHPT_POLYGONM:
        // A multipatch counts as carrying Z or M even though layerKindOf gives it no kind.
        case SHPT_MULTIPATCH:
            return true;
        default:
            return false;
    }
}

namespace {

std::vector<Point2d> verticesBetween(const SHPObject& shape, int begin, int end) {
    std::vector<Point2d> part;
    part.reserve(static_cast<size_t>(end - begin));
    for (int i = begin; i < end; ++i) {
        part.push_back(Point2d{shape.padfX[i], shape.padfY[i]});
    }
    return part;
}

}  // namespace

std::vector<std::vector<Point2d>> recordParts(const SHPObject& shape) {
    std::vector<std::vector<Point2d>> parts;
    // A record without vertices gives an empty list, even when its part table is missing.
    if (shape.nVertices <= 0) {
        return parts;
    }
    LayerKind kind = LayerKind::Areas;
    // `kind` starts as Areas, so an unknown type goes on to the part table. Point types ignore the
    // part table and give all their vertices as one part.
    if (layerKindOf(shape.nSHPType, kind) && kind == LayerKind::Points) {
        parts.push_back(verticesBetween(shape, 0, shape.nVertices));
        return parts;
    }
    if (shape.nParts <= 0 || shape.panPartStart == nullptr) {
        throw VarqError("a line of " + std::to_string(shape.nVertices) + " vertices has no parts");
    }
    for (int part = 0; part < shape.nParts; ++part) {
        const int begin = shape.panPartStart[part];
        // The last part runs to the record's end: starts {0, 4} with 7 vertices give ranges 0..4
        // and 4..7.
        const int end = part + 1 < shape.nParts ? shape.panPartStart[part + 1] : shape.nVertices;
        // Checked before copying, so padfX and padfY are never read outside 0..nVertices-1.
        if (begin < 0 || begin > end || end > shape.nVertices) {
            throw VarqError("part " + std::to_string(part + 1) + " runs from vertex " +
                            std::to_string(begin) + " to " + std::to_string(end) + " of " +
                            std::to_string(shape.nVertices));
        }
        // A zero-length part, such as two equal starts, is dropped rather than written as an empty
        // part.
        if (begin < end) {
            parts.push_back(verticesBetween(shape, begin, end));
        }
    }
    return parts;
}

void appendParts(std::string& line, const std::vector<std::vector<Point2d>>& parts, OutputFile* file) {
    bool first = true;
    for (size_t part = 0; part < parts.size(); ++part) {
        // For two parts of two vertices each, the text is "(x1,y1),(x2,y2),(),(x3,y3),(x4,y4)":
        // the mark sits between commas like one more vertex.
        if (part > 0) {
            line += ',';
            line += kNoVertices;
        }
        for (const Point2d& vertex : parts[part]) {
            if (!first) {
                line += ',';
            }
            first = false;
            appendVertex(line, vertex.x, vertex.y);
            if (file != nullptr) {
                // The hand-over is offered only after a whole vertex, so `line` is never cut
                // inside a coordinate pair.
                file->handOverWhenLarge(line);
            }
        }
    }
}

}  // namespace varq

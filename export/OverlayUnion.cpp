/*
 * Unites polygons through the GEOS C interface. Each ring becomes a library polygon, the polygons
 * are gathered into one multipolygon, and a unary union merges them. The polygons of the union are
 * read back as outer rings turned clockwise, followed by all holes turned counter-clockwise. The
 * context's notice and error handlers store the library's latest message per thread, and fail
 * appends it to the VarqError it throws. This code owns the polygons until the collection takes
 * them; GeometryPointer then frees the collection and the union.
 */
#include "OverlayUnion.h"

#include <geos_c.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "ConvexCell.h"
#include "VarqError.h"

namespace varq {

namespace {

// The library's last message, kept per thread for the error it explains.
thread_local std::string lastMessage;

// vsnprintf cuts a longer message to 511 characters. Each message replaces the one before it, so
// fail reports the most recent.
void keepMessage(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    lastMessage = text;
}

struct GeometryDeleter {
    GEOSContextHandle_t context;
    void operator()(GEOSGeometry* geometry) const { GEOSGeom_destroy_r(context, geometry); }
};
using GeometryPointer = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

[[noreturn]] void fail(const char* what) {
    throw VarqError(std::string("the overlay library failed ") + what + ": " + lastMessage);
}

// A closed copy of the ring in the library's form; null for a ring of fewer
// than three corners.
GEOSGeometry* makePolygon(GEOSContextHandle_t context, const std::vector<Point2d>& ring,
                          std::vector<double>& buffer) {
    size_t count = ring.size();
    // Drops a repeated closing corner, so open and closed rings count the same: a closed triangle
    // of four points counts three corners.
    if (count > 1 && ring.front() == ring.back()) {
        --count;
    }
    // unite skips a null ring, so a degenerate ring adds nothing.
    if (count < 3) {
        return nullptr;
    }
    buffer.clear();
    for (size_t i = 0; i < count; ++i) {
        buffer.push_back(ring[i].x);
        buffer.push_back(ring[i].y);
    }
    // The library's linear ring must be closed, so the first corner is written again at the end.
    buffer.push_back(ring[0].x);
    buffer.push_back(ring[0].y);
    GEOSCoordSequence* sequence =
        GEOSCoordSeq_copyFromBuffer_r(context, buffer.data(), static_cast<unsigned>(count + 1), 0, 0);
    if (sequence == nullptr) {
        fail("to take a ring");
    }
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context, sequence);
    if (shell == nullptr) {
        fail("to take a ring");
    }
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(context, shell, nullptr, 0);
    if (polygon == nullptr) {
        fail("to take a polygon");
    }
    return polygon;
}

std::vector<Point2d> readRing(GEOSContextHandle_t context, const GEOSGeometry* ring, std::vector<double>& buffer) {
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context, ring);
    unsigned size = 0;
    if (sequence == nullptr || GEOSCoordSeq_getSize_r(context, sequence, &size) == 0) {
        fail("to give a ring back");
    }
    // One buffer is reused for every ring, resized to two doubles per coordinate.
    buffer.resize(2 * static_cast<size_t>(size));
    if (size > 0 && GEOSCoordSeq_copyToBuffer_r(context, sequence, buffer.data(), 0, 0) == 0) {
        fail("to give a ring back");
    }
    std::vector<Point2d> points(size);
    for (unsigned i = 0; i < size; ++i) {
        points[i] = Point2d{buffer[2 * i], buffer[2 * i + 1]};
    }
    return points;
}

// Turns the ring clockwise (an outer ring) or counter-clockwise (a hole).
void orient(std::vector<Point2d>& ring, bool clockwise) {
    const double area = twiceSignedArea(ring);
    // The test treats a positive area as counter-clockwise: asking for clockwise reverses a ring
    // of positive area.
    if ((area > 0.0) == clockwise) {
        std::reverse(ring.begin(), ring.end());
    }
}

}  // namespace

// The handlers are set before the context is first used, so every failure has a message to report.
OverlayUnion::OverlayUnion() : context_(GEOS_init_r()) {
    GEOSContext_setNoticeHandler_r(context_, keepMessage);
    GEOSContext_setErrorHandler_r(context_, keepMessage);
}

OverlayUnion::~OverlayUnion() { GEOS_finish_r(context_); }

std::string OverlayUnion::version() { return GEOSversion(); }

AssembledPolygon OverlayUnion::unite(const std::vector<std::vector<Point2d>>& polygons) {
    AssembledPolygon result;
    std::vector<GEOSGeometry*> parts;
    parts.reserve(polygons.size());
    std::vector<double> buffer;
    // makePolygon throws through fail. The polygons built so far belong to nobody else yet, so
    // they are destroyed here before the exception is passed on.
    try {
        for (const std::vector<Point2d>& ring : polygons) {
            if (GEOSGeometry* polygon = makePolygon(context_, ring, buffer)) {
                parts.push_back(polygon);
            }
        }
    } catch (...) {
        for (GEOSGeometry* part : parts) {
            GEOSGeom_destroy_r(context_, part);
        }
        throw;
    }
    // If every ring had fewer than three corners, the result has no rings.
    if (parts.empty()) {
        return result;
    }
    // the collection owns the parts from here on
    GeometryPointer collection(
        GEOSGeom_createCollection_r(context_, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size())),
        GeometryDeleter{context_});
    if (collection == nullptr) {
        // When the collection could not be built, it did not take the parts, so they are still
        // freed here.
        for (GEOSGeometry* part : parts) {
            GEOSGeom_destroy_r(context_, part);
        }
        fail("to gather the cells");
    }
    GeometryPointer united(GEOSUnaryUnion_r(context_, collection.get()), GeometryDeleter{context_});
    if (united == nullptr) {
        fail("to unite the cells");
    }
    std::vector<std::vector<Point2d>> holes;
    const int count = GEOSGetNumGeometries_r(context_, united.get());
    for (int k = 0; k < count; ++k) {
        const GEOSGeometry* polygon = GEOSGetGeometryN_r(context_, united.get(), k);
        // Pieces of the union that are not polygons, and empty polygons, carry no area and are
        // skipped.
        if (GEOSGeomTypeId_r(context_, polygon) != GEOS_POLYGON || GEOSisEmpty_r(context_, polygon) == 1) {
            continue;
        }
        std::vector<Point2d> outer = readRing(context_, GEOSGetExteriorRing_r(context_, polygon), buffer);
        orient(outer, true);
        result.rings.push_back(std::move(outer));
        const int holeCount = GEOSGetNumInteriorRings_r(context_, polygon);
        for (int h = 0; h < holeCount; ++h) {
            std::vector<Point2d> hole = readRing(context_, GEOSGetInteriorRingN_r(context_, polygon, h), buffer);
            orient(hole, false);
            holes.push_back(std::move(hole));
        }
    }
    // Holes follow all outer rings instead of the ring that encloses them, so their order does not
    // show which outer ring each hole belongs to.
    for (std::vector<Point2d>& hole : holes) {
        result.rings.push_back(std::move(hole));
    }
    return result;
}

}  // namespace varq

/*
 * Reads the rings of a shapelib polygon record into closed x,y lists that are ready to be written
 * as one polygon line. recordRings checks the whole part table first. It then copies each part,
 * rejecting coordinates that are not finite, closes an open ring, drops rings too small to enclose
 * anything, and moves the start of a ring that comes back to its first vertex. RingCounts records
 * each of these for later warnings. appendRings writes all rings back to back with no mark between
 * them, relying on each ring ending at its own first vertex.
 */
#include "RecordRings.h"

#include <shapefil.h>

#include <algorithm>
#include <cmath>

#include "HeapReuse.h"
#include "OutputFile.h"
#include "PolygonLineFile.h"
#include "VarqError.h"

namespace varq {

namespace {

// Orders points by x, then by y; both the sort and equal_range in restartAtSingleVertex need this
// same ordering.
bool lessPoint(const Point2d& a, const Point2d& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// The part table must cut the vertices into ranges that follow each other.
void checkPartTable(const SHPObject& shape) {
    // With a part count of zero the loop runs no times and the record gives no rings, but a
    // missing start table is still an error.
    if (shape.nVertices < 0 || shape.panPartStart == nullptr) {
        throw VarqError("damaged part table");
    }
    for (int part = 0; part < shape.nParts; ++part) {
        const int start = shape.panPartStart[part];
        const int end = part + 1 < shape.nParts ? shape.panPartStart[part + 1] : shape.nVertices;
        if (start < 0 || start > end || end > shape.nVertices) {
            throw VarqError("part " + std::to_string(part + 1) + " has a vertex range outside the record's " +
                            std::to_string(shape.nVertices) + " vertices");
        }
    }
}

std::vector<Point2d> readPart(const SHPObject& shape, int start, int end, int part) {
    std::vector<Point2d> ring;
    // The spare slot holds the closing vertex that recordRings may append, so closing needs no
    // reallocation.
    ring.reserve(static_cast<size_t>(end - start) + 1);
    adviseLargePages(ring.data(), ring.capacity() * sizeof(Point2d));
    for (int i = start; i < end; ++i) {
        const Point2d vertex{shape.padfX[i], shape.padfY[i]};
        // Checked vertex by vertex, so the message can name the part and the vertex within it,
        // both counted from 1.
        if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y)) {
            throw VarqError("part " + std::to_string(part + 1) + ", vertex " + std::to_string(i - start + 1) +
                            " is not a finite number");
        }
        ring.push_back(vertex);
    }
    return ring;
}

// A ring that passes through its first vertex again before its end would be
// read back as two rings; one of its vertices that occurs only once is a safe
// start. Only such rings pay for the search.
bool restartAtSingleVertex(std::vector<Point2d>& ring) {
    const Point2d first = ring.front();
    const auto interiorEnd = ring.end() - 1;
    // The search covers only positions 3 up to the closing copy, and a ring of fewer than five
    // points (a closed triangle has four) is never restarted.
    if (ring.size() < 5 || std::find(ring.begin() + 3, interiorEnd, first) == interiorEnd) {
        return false;
    }
    // `cycle` drops the closing copy, so each corner appears once for each pass around the ring.
    // The sorted copy lets equal_range count how often a corner occurs.
    std::vector<Point2d> cycle(ring.begin(), interiorEnd);
    std::vector<Point2d> sorted = cycle;
    std::sort(sorted.begin(), sorted.end(), lessPoint);
    // The search starts at 1 because corner 0 is known to repeat. Example: A B C A D A gives the
    // cycle A B C A D. B occurs once, so the ring becomes B C A D A B.
    for (size_t start = 1; start < cycle.size(); ++start) {
        const auto range = std::equal_range(sorted.begin(), sorted.end(), cycle[start], lessPoint);
        if (range.second - range.first == 1) {
            std::rotate(cycle.begin(), cycle.begin() + static_cast<std::ptrdiff_t>(start), cycle.end());
            cycle.push_back(cycle.front());
            ring = std::move(cycle);
            return true;
        }
    }
    // When every corner repeats, the ring is kept unchanged and is not counted as rotated.
    return false;
}

}  // namespace

std::vector<std::vector<Point2d>> recordRings(const SHPObject& shape, RingCounts& counts) {
    checkPartTable(shape);
    std::vector<std::vector<Point2d>> rings;
    for (int part = 0; part < shape.nParts; ++part) {
        const int start = shape.panPartStart[part];
        const int end = part + 1 < shape.nParts ? shape.panPartStart[part + 1] : shape.nVertices;
        std::vector<Point2d> ring = readPart(shape, start, end, part);
        // An empty part stays empty and is counted as degenerate below.
        if (!ring.empty() && ring.back() != ring.front()) {
            ring.push_back(ring.front());
            ++counts.closed;
        }
        // a closed ring needs three corners and the repeated first one
        if (ring.size() < 4) {
            ++counts.degenerate;
            continue;
        }
        // This runs after closing, because restartAtSingleVertex treats the last element as the
        // closing copy of the first.
        if (restartAtSingleVertex(ring)) {
            ++counts.rotated;
        }
        ++counts.written;
        rings.push_back(std::move(ring));
    }
    return rings;
}

// Unlike appendParts, no mark separates rings: a reader ends a ring where its first vertex
// returns, and recordRings has chosen starts that keep this unambiguous.
void appendRings(std::string& line, const std::vector<std::vector<Point2d>>& rings, OutputFile* file) {
    bool first = true;
    for (const auto& ring : rings) {
        for (const Point2d& vertex : ring) {
            if (!first) {
                line += ',';
            }
            first = false;
            appendVertex(line, vertex.x, vertex.y);
            if (file != nullptr) {
                file->handOverWhenLarge(line);
            }
        }
    }
}

}  // namespace varq

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Point2d.h"

namespace varq {

// The polygon line file: one object per line, its vertices as parenthesised
// x,y pairs, then its attribute values, then ';' (or '.' on the last line):
//
//   (10.0000,20.0000),(30.0000,20.0000),(20.0000,40.0000),(10.0000,20.0000),North,42;
//
// The vertices of a line form one or more rings one after another; a ring
// ends where its first vertex comes back. Values carry the characters the
// format cannot hold as escapes (see escapeValue).

// An object without geometry (no area, or no shape at all) keeps its line:
// "()" stands for its vertices, and its values follow as on any line:
//
//   (),North,42;
constexpr std::string_view kNoVertices = "()";

// The same mark between two vertices of a line ends one part of an open line
// (an arc of several parts) and begins the next:
//
//   (0.0000,0.0000),(1.0000,1.0000),(),(5.0000,5.0000),(6.0000,5.0000),Road 7;

struct PolygonLine {
    std::vector<Point2d> vertices;
    std::vector<size_t> partStarts;   // where a "()" between vertices begins a new part
    std::vector<std::string> values;  // as written: escapes not decoded
    char terminator = 0;              // ';', '.', or 0 when the line has none
};

// The same, split in place: the values are views into the line (or into
// `text`, when the line has carriage returns to remove). One object reused
// from line to line keeps its storage.
struct PolygonLineView {
    std::vector<Point2d> vertices;
    std::vector<size_t> partStarts;
    std::vector<std::string_view> values;
    char terminator = 0;
    std::string text;
};

// Writes % , ( ) ; " carriage return and line feed as %25 %2C %28 %29 %3B %22
// %0D %0A; every other byte passes unchanged.
std::string escapeValue(std::string_view value);
void appendEscapedValue(std::string& out, std::string_view value);
// Decodes exactly those eight escapes; any other '%' stays as it is.
std::string decodeValue(std::string_view value);

// The pieces of a text split at every ',' (n commas give n + 1 pieces, empty ones included).
std::vector<std::string_view> splitAtCommas(std::string_view text);

// Appends "(x,y)" with both numbers as coordinates (appendCoordinate).
void appendVertex(std::string& out, double x, double y);
// Appends "(x,y)," for each of `count` vertices, as an object line lists them.
void appendVertexList(std::string& out, const Point2d* vertices, size_t count);

// Calls `ring(first, count)` for each ring of `count` vertices: a ring ends
// where its first vertex comes back after at least two other vertices.
// Vertices left over at the end that do not close form a last, open piece.
// True when there is none (every ring closed).
template <typename Visit>
bool forEachRing(const Point2d* vertices, size_t count, Visit ring) {
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i - start >= 3 && vertices[i] == vertices[start]) {
            ring(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < count) {
        ring(start, count - start);
        return false;
    }
    return true;
}

// The rings of forEachRing as lists of their own.
std::vector<std::vector<Point2d>> splitRings(const std::vector<Point2d>& vertices);

// True when the vertices form rings that are all closed (the line is a polygon).
bool formsClosedRings(const Point2d* vertices, size_t count);

// The first fault of one line, as the validator reports it, or "" for a valid
// line: "No coordinate information found", "Improper coordinate formatting",
// "No closing right parenthesis", "Coordinate information found in the
// attribute data". A line that begins with kNoVertices is valid when only
// values follow it; the same mark between vertices is a part mark. Carriage
// returns are ignored wherever they stand.
std::string polygonLineFault(std::string_view line);

// Splits a line into its vertices and values. The terminator (a final ';' or
// '.', blanks after it ignored) is removed from the line before it is split at
// every ','. A piece with
// "(" and no ")" gives a vertex's x, the next piece with ")" its y; numbers are
// read after removing "(", ")" and blanks (0 when a piece holds none). Every
// piece after the last vertex is a value, an empty one included; a ',' at the
// very end of a line without terminator adds no value. Carriage returns are
// ignored wherever they stand.
PolygonLine parsePolygonLine(std::string_view line);
// The same into `into`; without `readVertices` only the values and the
// terminator are read.
void parsePolygonLine(std::string_view line, PolygonLineView& into, bool readVertices = true);
// The values of a line alone, as parsePolygonLine gives them (its vertices not read).
std::vector<std::string> polygonLineValues(std::string_view line);

// True when the line ends the data: its last character other than blanks and
// carriage returns is '.'.
bool lineEndsData(std::string_view line);

}  // namespace varq

#include "TupleText.h"

#include <cmath>
#include <string_view>

#include "NumberFormat.h"

namespace varq {

namespace {

constexpr std::string_view kHalfPlaneIndent = "           ";

// Twice the signed area of the triangle: positive when counter-clockwise.
double orientation(const Point2d& p0, const Point2d& p1, const Point2d& p2) {
    return (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
}

// -0 and +0 print differently ("-0" and "0"); both triangles of a shared
// edge must print the same text.
double withoutNegativeZero(double value) { return value == 0.0 ? 0.0 : value; }

bool comesFirst(const Point2d& a, const Point2d& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

}  // namespace

void appendTupleHead(std::string& out, long long id) {
    out += "County(id,x,y) :- id = ";
    appendInteger(out, id);
    out += ",\n";
}

namespace {

char* writeText(char* at, std::string_view text) {
    text.copy(at, text.size());
    return at + text.size();
}

// "<relation> <bound><ending>" and the line end, after a half-plane's terms
char* writeRelationAndBound(char* at, const char* relation, double bound, char ending) {
    // (every relation has two characters)
    at[0] = relation[0];
    at[1] = relation[1];
    at[2] = ' ';
    at = writeGeneral15(at + 3, withoutNegativeZero(bound));
    *at++ = ending;
    *at++ = '\n';
    return at;
}

char* writeVerticalHalfPlane(char* at, const char* relation, double k, char ending) {
    at = writeText(at, kHalfPlaneIndent);
    at = writeText(at, "1x - 0y ");
    return writeRelationAndBound(at, relation, k, ending);
}

char* writeSlopedHalfPlane(char* at, double slope, const char* relation, double intercept, char ending) {
    at = writeText(at, kHalfPlaneIndent);
    at = writeGeneral15(at, withoutNegativeZero(slope));
    at = writeText(at, "x - y ");
    return writeRelationAndBound(at, relation, intercept, ending);
}

// One half-plane line for the edge from -> to of a triangle whose orientation
// is `turn`. The interior lies left of the edge on a counter-clockwise
// triangle and right of it on a clockwise one.
char* writeHalfPlane(char* at, const Point2d& from, const Point2d& to, double turn, char ending) {
    const Point2d& first = comesFirst(from, to) ? from : to;
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    double slope = 0.0;
    double intercept = 0.0;
    bool vertical = dx == 0.0;
    if (!vertical) {
        slope = withoutNegativeZero(dy / dx);
        intercept = withoutNegativeZero(slope * first.x - first.y);
        // an edge so steep that its slope or intercept overflows is written as vertical
        vertical = !std::isfinite(slope) || !std::isfinite(intercept);
    }
    if (vertical) {
        // 1x - 0y >= k holds right of the line x = k
        const bool interiorRight = (turn > 0.0) != (dy > 0.0);
        return writeVerticalHalfPlane(at, interiorRight ? ">=" : "<=", first.x, ending);
    }
    // a x - y >= c holds below the line y = a x - c
    const bool interiorBelow = (turn > 0.0) != (dx > 0.0);
    return writeSlopedHalfPlane(at, slope, interiorBelow ? ">=" : "<=", intercept, ending);
}

}  // namespace

// (each line is put together in place and appended at once)
void appendVerticalHalfPlane(std::string& out, const char* relation, double k, char ending) {
    char line[kHalfPlaneTextLimit];
    out.append(line, static_cast<size_t>(writeVerticalHalfPlane(line, relation, k, ending) - line));
}

void appendSlopedHalfPlane(std::string& out, double slope, const char* relation, double intercept,
                           char ending) {
    char line[kHalfPlaneTextLimit];
    out.append(line, static_cast<size_t>(writeSlopedHalfPlane(line, slope, relation, intercept, ending) - line));
}

std::string tupleHead(long long id) {
    std::string head;
    appendTupleHead(head, id);
    return head;
}

char* writeTuple(char* at, std::string_view head, const Point2d& p0, const Point2d& p1, const Point2d& p2) {
    const double turn = orientation(p0, p1, p2);
    if (turn == 0.0 || !std::isfinite(turn)) {
        return at;
    }
    at = writeText(at, head);
    at = writeHalfPlane(at, p0, p1, turn, ',');
    at = writeHalfPlane(at, p1, p2, turn, ',');
    return writeHalfPlane(at, p2, p0, turn, '.');
}

bool appendTuple(std::string& out, long long id, const Point2d& p0, const Point2d& p1, const Point2d& p2) {
    char text[kTupleTextLimit];
    const std::string head = tupleHead(id);
    char* const end = writeTuple(text, head, p0, p1, p2);
    out.append(text, static_cast<size_t>(end - text));
    return end != text;
}

void appendEmptyTuple(std::string& out, long long id) {
    appendTupleHead(out, id);
    out += kHalfPlaneIndent;
    out += "0x - y >= 1,\n";
    out += kHalfPlaneIndent;
    out += "0x - y <= 0.\n";
}

void appendRuleLine(std::string& out, long long id) {
    out += "County";
    appendInteger(out, id);
    out += "(id,x,y) :-  County(id,x,y), id=";
    appendInteger(out, id);
    out += ".\n";
}

}  // namespace varq

#include "TupleText.h"

#include <cmath>
#include <cstring>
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

// What stands before a half-plane's relation: "1x - 0y " (an x bound) or "a x - y "
char* writeTerms(char* at, bool vertical, double slope) {
    return vertical ? writeText(at, "1x - 0y ") : writeText(writeGeneral15(at, withoutNegativeZero(slope)), "x - y ");
}

// "<relation> " after a half-plane's terms (every relation has two characters)
char* writeRelation(char* at, const char* relation) {
    at[0] = relation[0];
    at[1] = relation[1];
    at[2] = ' ';
    return at + 3;
}

// a half-plane's ending and the line end, after its bound
char* endHalfPlane(char* at, char ending) {
    at[0] = ending;
    at[1] = '\n';
    return at + 2;
}

// "<relation> <bound><ending>" and the line end, after a half-plane's terms
char* writeRelationAndBound(char* at, const char* relation, double bound, char ending) {
    return endHalfPlane(writeGeneral15(writeRelation(at, relation), withoutNegativeZero(bound)), ending);
}

char* writeVerticalHalfPlane(char* at, const char* relation, double k, char ending) {
    at = writeTerms(writeText(at, kHalfPlaneIndent), true, 0.0);
    return writeRelationAndBound(at, relation, k, ending);
}

char* writeSlopedHalfPlane(char* at, double slope, const char* relation, double intercept, char ending) {
    at = writeTerms(writeText(at, kHalfPlaneIndent), false, slope);
    return writeRelationAndBound(at, relation, intercept, ending);
}

// The line of the edge from -> to: "a x - y" against its intercept, or
// "1x - 0y" against x = k for a vertical edge (and for an edge so steep that
// its slope or intercept overflows). The same whichever way round the edge is
// taken: the slope is, and the intercept comes from the endpoint that comes
// first in (x, then y) order.
struct EdgeLine {
    bool vertical = false;
    double slope = 0.0;
    double bound = 0.0;  // the intercept, or k
};

EdgeLine lineOf(const Point2d& from, const Point2d& to) {
    const Point2d& first = comesFirst(from, to) ? from : to;
    EdgeLine line;
    line.vertical = to.x - from.x == 0.0;
    if (!line.vertical) {
        line.slope = withoutNegativeZero((to.y - from.y) / (to.x - from.x));
        line.bound = withoutNegativeZero(line.slope * first.x - first.y);
        line.vertical = !std::isfinite(line.slope) || !std::isfinite(line.bound);
    }
    if (line.vertical) {
        line.bound = first.x;
    }
    return line;
}

// The relation of the edge from -> to of a triangle whose orientation is
// `turn`. The interior lies left of the edge on a counter-clockwise triangle
// and right of it on a clockwise one: 1x - 0y >= k holds right of the line
// x = k, a x - y >= c below the line y = a x - c.
const char* relationOf(bool vertical, const Point2d& from, const Point2d& to, double turn) {
    const bool atLeast = vertical ? (turn > 0.0) != (to.y - from.y > 0.0) : (turn > 0.0) != (to.x - from.x > 0.0);
    return atLeast ? ">=" : "<=";
}

// One half-plane line for the edge from -> to of a triangle whose orientation
// is `turn`, between the corners numbered `a` and `b`: its texts copied from
// `lines` when the edge is there, else worked out and kept there (when there
// are lines).
char* writeHalfPlane(char* at, const Point2d& from, const Point2d& to, uint32_t a, uint32_t b, double turn,
                     char ending, EdgeLineCache* lines) {
    at = writeText(at, kHalfPlaneIndent);
    if (const EdgeLineCache::Line* kept = lines != nullptr ? lines->find(a, b) : nullptr) {
        const char* const relation = relationOf(kept->vertical, from, to, turn);
        // (whole rooms copied: the tuple's room holds them)
        std::memcpy(at, kept->terms, EdgeLineCache::kTextRoom);
        at = writeRelation(at + kept->termsLength, relation);
        std::memcpy(at, kept->bound, EdgeLineCache::kTextRoom);
        return endHalfPlane(at + kept->boundLength, ending);
    }
    const EdgeLine line = lineOf(from, to);
    char* const terms = at;
    char* const termsEnd = writeTerms(terms, line.vertical, line.slope);
    at = writeRelationAndBound(termsEnd, relationOf(line.vertical, from, to, turn), line.bound, ending);
    if (lines != nullptr) {
        // (the bound runs from after the relation and its blank to the ending;
        // the tuple's room lies beyond both)
        lines->keep(a, b, line.vertical, std::string_view(terms, static_cast<size_t>(termsEnd - terms)),
                    std::string_view(termsEnd + 3, static_cast<size_t>(at - 2 - (termsEnd + 3))));
    }
    return at;
}

// The tuple of the triangle whose corners are numbered numbers[k].
char* writeTupleOf(char* at, std::string_view head, const Point2d& p0, const Point2d& p1, const Point2d& p2,
                   const uint32_t numbers[3], EdgeLineCache* lines) {
    const double turn = orientation(p0, p1, p2);
    if (turn == 0.0 || !std::isfinite(turn)) {
        return at;
    }
    at = writeText(at, head);
    at = writeHalfPlane(at, p0, p1, numbers[0], numbers[1], turn, ',', lines);
    at = writeHalfPlane(at, p1, p2, numbers[1], numbers[2], turn, ',', lines);
    return writeHalfPlane(at, p2, p0, numbers[2], numbers[0], turn, '.', lines);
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
    const uint32_t numbers[3] = {0, 1, 2};
    return writeTupleOf(at, head, p0, p1, p2, numbers, nullptr);
}

char* writeTuple(char* at, std::string_view head, const Point2d& p0, const Point2d& p1, const Point2d& p2,
                 const uint32_t numbers[3], EdgeLineCache& lines) {
    return writeTupleOf(at, head, p0, p1, p2, numbers, &lines);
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

#include "LineTuples.h"

#include <cmath>

#include "TupleText.h"

namespace varq {

namespace {

bool isFinite(const Point2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// x = k as the two half-planes x >= k and x <= k
void appendVerticalLine(std::string& out, double k) {
    appendVerticalHalfPlane(out, ">=", k, ',');
    appendVerticalHalfPlane(out, "<=", k, ',');
}

// y = a x - c as the two half-planes a x - y >= c and a x - y <= c
void appendSlopedLine(std::string& out, double slope, double intercept) {
    appendSlopedHalfPlane(out, slope, ">=", intercept, ',');
    appendSlopedHalfPlane(out, slope, "<=", intercept, ',');
}

// The bounds x >= start and x <= end (or the other way round when the
// segment runs towards smaller x), the start's first.
void appendBoundsInX(std::string& out, double start, double end) {
    const bool increasing = start < end;
    appendVerticalHalfPlane(out, increasing ? ">=" : "<=", start, ',');
    appendVerticalHalfPlane(out, increasing ? "<=" : ">=", end, '.');
}

// The same in y, written "0x - y" against -y: 0x - y <= -b holds where y >= b.
void appendBoundsInY(std::string& out, double start, double end) {
    const bool increasing = start < end;
    appendSlopedHalfPlane(out, 0.0, increasing ? "<=" : ">=", -start, ',');
    appendSlopedHalfPlane(out, 0.0, increasing ? ">=" : "<=", -end, '.');
}

}  // namespace

bool appendPointTuple(std::string& out, long long id, const Point2d& p) {
    if (!isFinite(p)) {
        return false;
    }
    appendTupleHead(out, id);
    appendVerticalLine(out, p.x);
    appendSlopedHalfPlane(out, 0.0, ">=", -p.y, ',');
    appendSlopedHalfPlane(out, 0.0, "<=", -p.y, '.');
    return true;
}

bool appendSegmentTuple(std::string& out, long long id, const Point2d& start, const Point2d& end) {
    if (!isFinite(start) || !isFinite(end) || start == end) {
        return false;
    }
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    // the line through the start; a slope or intercept that overflows (a
    // segment all but vertical) is written as the vertical through the start
    const double slope = dx != 0.0 ? dy / dx : 0.0;
    const double intercept = slope * start.x - start.y;
    const bool vertical = dx == 0.0 || !std::isfinite(slope) || !std::isfinite(intercept);
    appendTupleHead(out, id);
    if (vertical) {
        appendVerticalLine(out, start.x);
    } else {
        appendSlopedLine(out, slope, intercept);
    }
    if (std::fabs(dy) > std::fabs(dx)) {
        appendBoundsInY(out, start.y, end.y);
    } else {
        appendBoundsInX(out, start.x, end.x);
    }
    return true;
}

}  // namespace varq

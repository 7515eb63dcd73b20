#pragma once

#include <string>

#include "Point2d.h"

namespace varq {

// Points and segments as tuples of the relation County, four half-planes
// each, laid out like the triangles' tuples (TupleText).
//
// A point (a, b) is the meeting of the lines x = a and y = b, each written as
// two opposite half-planes:
//
//   County(id,x,y) :- id = 7,
//              1x - 0y >= 3.5,
//              1x - 0y <= 3.5,
//              0x - y >= -2,
//              0x - y <= -2.
//
// A segment is its line, as two opposite half-planes, then two half-planes
// that bound it at its ends: first the one through its start, then the one
// through its end. A segment closer to horizontal than to vertical is bounded
// in x and its line written "a x - y" (|a| <= 1); a steeper one is bounded in
// y, so that its ends stay well conditioned. From (0, 0) to (4, 2):
//
//   County(id,x,y) :- id = 7,
//              0.5x - y >= 0,
//              0.5x - y <= 0,
//              1x - 0y >= 0,
//              1x - 0y <= 4.
//
// Numbers have 15 significant digits and never an exponent.

// Appends the tuple of the point `p`. Returns false, appending nothing, when
// its coordinates are not finite.
bool appendPointTuple(std::string& out, long long id, const Point2d& p);

// Appends the tuple of the segment from `start` to `end`. Returns false,
// appending nothing, when the two are the same point or not finite.
bool appendSegmentTuple(std::string& out, long long id, const Point2d& start, const Point2d& end);

}  // namespace varq

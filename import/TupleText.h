#pragma once

#include <string>
#include <string_view>

#include "EdgeLineCache.h"
#include "NumberFormat.h"
#include "Point2d.h"

namespace varq {

// The text of the main file of a constraint database. A triangle becomes one
// tuple of the relation County: its head and id test on one line, then its
// three half-planes, one per line, each "a x - y" against the intercept:
//
//   County(id,x,y) :- id = 7,
//              3x - y >= 0,
//              0.25x - y <= 0,
//              -0.666666666666667x - y >= -3.66666666666667.
//
// Edge i runs from corner i to corner i + 1; its relation is the side on which
// the third corner lies. A vertical edge x = k is written "1x - 0y >= k" (or
// "<= k"). Numbers have 15 significant digits and never an exponent. Two
// triangles that share an edge write the very same line for it: the slope is
// the same either way round, and the intercept is taken from the endpoint that
// comes first in (x, then y) order.

// Appends the tuple of the triangle p0, p1, p2 with the object id `id`.
// Returns false, appending nothing, when the corners lie on one line (or are
// not finite): such a triangle covers no area and its lines meet nowhere.
bool appendTuple(std::string& out, long long id, const Point2d& p0, const Point2d& p1, const Point2d& p2);

// The longest text of a half-plane line (its indent, two numbers, terms and
// relation), and of a tuple: its head and three half-planes.
constexpr size_t kHalfPlaneTextLimit = 2 * kGeneral15TextLimit + 64;
constexpr size_t kTupleTextLimit = 64 + 3 * kHalfPlaneTextLimit;

// The head line of an object's tuples, "County(id,x,y) :- id = 7,\n".
std::string tupleHead(long long id);

// The tuple of the triangle p0, p1, p2 as appendTuple writes it, its head line
// `head` (tupleHead), written at `at`, which has room for kTupleTextLimit
// characters; returns the end of the text, `at` itself when the triangle
// covers no area. (An object's tuples are written one after another into one
// block this way, without a string's growth checks and copies.)
char* writeTuple(char* at, std::string_view head, const Point2d& p0, const Point2d& p1, const Point2d& p2);

// The same, corner k numbered numbers[k] among the object's corners: the line
// of an edge whose two corners' numbers are in `lines` is copied from there,
// and that of an edge that is not is kept there. The numbers must stand for
// the same corners from one call to the next until `lines` is cleared.
char* writeTuple(char* at, std::string_view head, const Point2d& p0, const Point2d& p1, const Point2d& p2,
                 const uint32_t numbers[3], EdgeLineCache& lines);

// Appends the tuple that stands for an object without area: two half-planes
// that no point satisfies (y <= -1 and y >= 0), laid out like any tuple:
//
//   County(id,x,y) :- id = 7,
//              0x - y >= 1,
//              0x - y <= 0.
//
// It keeps the object's place among the objects, so that its value and
// description lines stay paired with it.
void appendEmptyTuple(std::string& out, long long id);

// The pieces of a tuple's text: its head line, and one half-plane line
// "1x - 0y <relation> k" or "a x - y <relation> c" ending with `ending`
// (',' or '.'); -0 is written as 0.
void appendTupleHead(std::string& out, long long id);
void appendVerticalHalfPlane(std::string& out, const char* relation, double k, char ending);
void appendSlopedHalfPlane(std::string& out, double slope, const char* relation, double intercept,
                           char ending);

// Appends the rule line that names an object as a relation of its own:
//   County7(id,x,y) :-  County(id,x,y), id=7.
void appendRuleLine(std::string& out, long long id);

}  // namespace varq

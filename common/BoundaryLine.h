#pragma once

#include <cmath>
#include <string_view>

#include "Point2d.h"

namespace varq {

// One half-plane of a tuple: a·x + b·y >= c (side +1) or <= c (side -1).
// Its boundary line a·x + b·y = c is one side of the tuple's triangle.
struct BoundaryLine {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    int side = 1;
};

// An x or y term as written: an optional sign, an optional number and the
// variable letter. "x" and "+x" give 1, "-x" gives -1, "-2y" gives -2, "0y"
// and "-0y" give 0, "1.5x" gives 1.5. A term without a number has the
// magnitude 1; a term of digits alone is that number.
struct Term {
    double coefficient = 0.0;
    char variable = 0;  // the letter after the number, 0 when there is none
    // written plainly: an optional sign, an optional plain decimal number
    // (digits with an optional point; no exponent) and the variable x or y
    // (either case), nothing else ("1.2.3x", "2z", "1xx", "-0x2", "1e5x",
    // "inf" are not)
    bool plain = false;
};
Term readTerm(std::string_view token);
// The same for a token whose storage goes on for kNumberReadPadding bytes
// (parseNumberPrefixPadded).
Term readTermPadded(std::string_view token);

// The bound of a half-plane: the decimal number the token begins with (0 when none).
double readBound(std::string_view token);
double readBoundPadded(std::string_view token);
// The same, telling also whether the token is that number alone, written
// plainly: an optional sign, digits with an optional point, no exponent.
double readBound(std::string_view token, bool& plain);
double readBoundPadded(std::string_view token, bool& plain);

// The variable of a term in lower case ('x' or 'y'), 0 for any other letter.
char termVariable(const Term& term);

// The relation token: +1 for ">=", -1 for "<=", 0 for anything else.
int readRelation(std::string_view token);

// Solves the corner where two boundary lines meet, by Cramer's rule in the
// form x = (c2·b1 - b2·c1) / (b1·a2 - b2·a1), y = (c1 - a1·x) / b1, the y
// taken from the second line instead when that line is less steep; a line
// with b = 0 is vertical (x = c/a) and the corner's y comes from the other
// line. False when the lines are parallel or either line is degenerate
// (a = b = 0), or when the corner is not finite.
bool solveCorner(const BoundaryLine& first, const BoundaryLine& second, Point2d& corner);

// The length of a line's normal (a, b).
double lineNorm(const BoundaryLine& line);

// |sin| of the angle between two lines (0 for parallel or degenerate lines).
double sineBetween(const BoundaryLine& first, const BoundaryLine& second);
// The same, given the lines' norms (for callers that use a line many times;
// inline, as it runs in the inner loops of placing vertices).
inline double sineBetween(const BoundaryLine& first, const BoundaryLine& second, double firstNorm,
                          double secondNorm) {
    if (firstNorm == 0.0 || secondNorm == 0.0) {
        return 0.0;
    }
    return std::fabs(first.a * second.b - second.a * first.b) / (firstNorm * secondNorm);
}

// The rounding error of a line at a point, as a distance: the terms of a line
// written with 15 significant digits each carry a few units in their last
// digit, so the line may lie that far from where it is meant to be.
double lineError(const BoundaryLine& line, const Point2d& at);
double lineError(const BoundaryLine& line, const Point2d& at, double norm);

// A bound on the error of a corner solved from two lines: the lines' own
// errors grow as the angle between them narrows.
double cornerError(const BoundaryLine& first, const BoundaryLine& second, const Point2d& corner);
double cornerError(const BoundaryLine& first, const BoundaryLine& second, const Point2d& corner,
                   double firstNorm, double secondNorm);
// The same, given also the lines' sineBetween.
double cornerError(const BoundaryLine& first, const BoundaryLine& second, const Point2d& corner,
                   double firstNorm, double secondNorm, double sine);

// A tight bound on how far a corner solved from two lines lies from the point
// the lines were written through, for choosing the digits the corner is
// written with: each term of a line written with 15 significant digits is off
// by at most half a unit in its 15th digit, which moves the line by the sum of
// those halves times the point's coordinates (a term of 0, and a y term of
// magnitude 1, the normal form's "- y", are exact), plus a few units of the
// double arithmetic that made and solved the lines; the two lines' shifts
// move their crossing by their sum over the sine of their angle.
double placementError(const BoundaryLine& first, const BoundaryLine& second, const Point2d& corner);
// The same, given the lines' norms.
double placementError(const BoundaryLine& first, const BoundaryLine& second, const Point2d& corner,
                      double firstNorm, double secondNorm);

}  // namespace varq

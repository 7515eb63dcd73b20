#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Point2d.h"
#include "Triangulation.h"

namespace varq {

// Cuts one ring into triangles by ear clipping.
//
// The walk is the classic one: the candidate tip moves forward around the
// ring, one corner per step, and after a cut it passes over the corner that
// followed the cut tip. A corner is a candidate tip only when it turns
// counter-clockwise clearly: the sine of its turn angle (the cross product of
// its two edges over their lengths, so independent of the coordinates' scale)
// must reach the current threshold. The threshold starts at 1e-2 and is lowered
// one decade at a time, down to any strictly positive turn, only when a full
// sweep of the candidates finds no ear (and it goes back to 1e-2 after about
// one round of the walk at a lower one: half as many cuts as the ring had
// corners when the threshold was lowered); so nearly straight corners are cut last,
// once earlier cuts have given them a diagonal, and few triangles are slivers
// that their three boundary lines could not bring back. Collinear corners are
// never tips and never deleted. An ear whose diagonal would run along the
// ring's next edge is refused (it would leave a spike).
//
// For speed on rings of millions of corners, the current candidate tips form a
// linked list of their own (straight runs are passed over in one step); a
// candidate whose ear is blocked leaves the list and waits for its blocking
// corner to go (or for its own neighbours to change), so an ear walk does not
// try the same blocked ears round after round; and the emptiness test looks
// only at reflex corners (in a simple ring, an ear's triangle that holds any
// corner holds a reflex one) near the ear through a z-order index.
//
// Damaged rings: consecutive repeated corners are merged (no area and no corner
// position is lost); zero-width spikes (needles: edges meeting at an angle
// whose sine is below 1e-10) have their tip dropped, and so has a triangle with
// such a corner, counted in the report; a corner at the same position as a
// corner of the candidate ear does not block it; a ring in which no ear can be
// found is cut at a point where it touches itself, or else along a diagonal
// inside it. Area that still cannot be cut is added to the report, and so is
// what is left when a ring (one that crosses itself everywhere) has used up
// the effort allowed for its size.
class RingClipper;

class EarClipper {
public:
    // A clipper that keeps its storage from ring to ring; the one-argument
    // `triangulate` reports to `report` (or, without it, to a report of its own).
    EarClipper();
    explicit EarClipper(TriangulationReport& report);
    ~EarClipper();
    EarClipper(const EarClipper&) = delete;
    EarClipper& operator=(const EarClipper&) = delete;

    // Appends three corner numbers per triangle to `result` (never clearing
    // it), each triangle counter-clockwise: a corner's number is its position
    // in `contour`. The ring is `contour`, first corner not repeated at its
    // end, in either orientation. Returns true when the whole ring was cut
    // into triangles; false when it has fewer than three corners or when some
    // of it could not be cut (what was cut stays in `result`).
    bool triangulate(const std::vector<Point2d>& contour, std::vector<uint32_t>& result);

    // The same on `count` corners in place, reporting to `report`, when the
    // caller has already worked out signedArea(corners, count) (NaN: not
    // known); corner k's number is `numbers[k]`, or `firstNumber + k` when
    // `numbers` is null.
    bool triangulate(const Point2d* corners, size_t count, double area, const uint32_t* numbers,
                     uint32_t firstNumber, std::vector<uint32_t>& result, TriangulationReport& report);

    // Shoelace area, positive for counter-clockwise corners (y axis up).
    static double signedArea(const std::vector<Point2d>& contour);
    static double signedArea(const Point2d* contour, size_t n);

    // True when P lies inside triangle A, B, C (counter-clockwise) or on its
    // boundary.
    static bool insideTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                               double py);

    // The sine of the turn from edge a->b to edge b->c: positive for a
    // counter-clockwise turn; -1 when an edge has zero length.
    static double turnSine(const Point2d& a, const Point2d& b, const Point2d& c);

    // The plain ear test on a working order (no index): the corners at working
    // positions u, v, w (previous, tip, next) form an ear when the tip turns
    // counter-clockwise with a sine of at least `minSine` (strictly positive
    // beyond rounding when `minSine` is 0) and no other of the first n working
    // positions lies inside the triangle or on its boundary, a corner at the
    // same position as one of the three excepted.
    static bool isEar(const std::vector<Point2d>& contour, size_t u, size_t v, size_t w, size_t n,
                      const std::vector<size_t>& order, double minSine = 1e-2);

private:
    TriangulationReport ownReport_;
    TriangulationReport* report_;
    std::unique_ptr<RingClipper> clipper_;
};

}  // namespace varq

#include "VertexPlacement.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "NumberFormat.h"
#include "TwoThreads.h"

namespace varq {

namespace {

// Beyond this many lines through a vertex, its best pair is found by angle.
constexpr size_t kBruteForceLines = 24;
// From this many vertices on, an object's vertices are placed on two threads.
constexpr size_t kVerticesForTwoThreads = size_t{1} << 16;
constexpr double kPi = 3.14159265358979323846;

// The angle of a line's direction, in [0, pi).
double lineAngle(const BoundaryLine& line) {
    double angle = std::atan2(-line.a, line.b);
    if (angle < 0.0) {
        angle += kPi;
    }
    if (angle >= kPi) {
        angle -= kPi;
    }
    return angle;
}

}  // namespace

void VertexPlacement::PairChoice::take(int x, int y, double candidate) {
    if (candidate > sine) {
        sine = candidate;
        lineA = std::min(x, y);
        lineB = std::max(x, y);
    }
}

void VertexPlacement::place(bool generalPath, int threads, long long& unplacedVertices) {
    groupCornersByVertex();
    const double placeLimit = placementLimit();
    const size_t vertexCount = vertexFirstCorner_.size();
    vertices_.assign(vertexCount, Point2d{});
    vertexErrors_.assign(vertexCount, 0.0f);
    if (threads > 1 && vertexCount >= kVerticesForTwoThreads) {
        placeOnTwoThreads(generalPath, placeLimit, unplacedVertices);
    } else {
        placer_.placeRange(*this, 0, vertexCount, generalPath, placeLimit, unplacedVertices);
    }
    releaseIfLarge(cornersByVertex_);
    releaseIfLarge(vertexStart_);
}

// The vertices of a large object are placed half on this thread, half on
// another (each vertex is placed from its own corners alone): the object's
// assembly is then what the run waits for, the passes before it done.
void VertexPlacement::placeOnTwoThreads(bool generalPath, double limit, long long& unplacedVertices) {
    const size_t vertexCount = vertexFirstCorner_.size();
    const size_t half = vertexCount / 2;
    VertexPlacer other;
    long long otherUnplaced = 0;
    runOnTwoThreads([&] { placer_.placeRange(*this, 0, half, generalPath, limit, unplacedVertices); },
                    [&] { other.placeRange(*this, half, vertexCount, generalPath, limit, otherUnplaced); });
    unplacedVertices += otherUnplaced;
}

void VertexPlacement::VertexPlacer::placeRange(VertexPlacement& placement, size_t from, size_t to,
                                               bool generalPath, double limit, long long& unplacedVertices) {
    placement_ = &placement;
    const LargeVector<int>& vertexStart = placement.vertexStart_;
    for (size_t v = from; v < to; ++v) {
        const int firstCorner = vertexStart[v];
        const int endCorner = vertexStart[v + 1];
        const PairChoice choice = bestPairOf(firstCorner, endCorner, generalPath);
        Point2d value = cornerPoint(choice.bestCorner);
        double error = cornerErrorOf(choice.bestCorner);
        Point2d solved;
        int pair[2] = {TriangleSet::ownLine(choice.bestCorner, 0), TriangleSet::ownLine(choice.bestCorner, 1)};
        if (choice.lineA >= 0 && solveCorner(lineOf(choice.lineA), lineOf(choice.lineB), solved)) {
            value = solved;
            error = cornerError(lineOf(choice.lineA), lineOf(choice.lineB), solved, lineNormOf(choice.lineA),
                                lineNormOf(choice.lineB));
            pair[0] = choice.lineA;
            pair[1] = choice.lineB;
        }
        // the shortest decimals within the pair's own bound (adding 0.0 turns a negative zero into zero)
        const double bound =
            placementError(lineOf(pair[0]), lineOf(pair[1]), value, lineNormOf(pair[0]), lineNormOf(pair[1]));
        placement.vertices_[v] = Point2d{shortestWithin(value.x, bound) + 0.0, shortestWithin(value.y, bound) + 0.0};
        placement.vertexErrors_[v] = static_cast<float>(bound);
        if (error > limit / 2.0 && disagreesWithOtherPair(firstCorner, endCorner, pair, value, error, limit)) {
            ++unplacedVertices;
        }
    }
}

void VertexPlacement::releaseLargeStorage() {
    releaseIfLarge(vertexOf_);
    releaseIfLarge(vertices_);
    releaseIfLarge(vertexErrors_);
    releaseIfLarge(vertexFirstCorner_);
}

void VertexPlacement::numberVertices(const TriangleSet& set, EdgePairing& pairing) {
    set_ = &set;
    const size_t cornerCount = set_->cornerCount();
    vertexOf_.assign(cornerCount, -1);
    vertexFirstCorner_.clear();
    for (size_t c = 0; c < cornerCount; ++c) {
        const int root = pairing.find(static_cast<int>(c));
        if (vertexOf_[root] < 0) {
            vertexOf_[root] = static_cast<int>(vertexFirstCorner_.size());
            vertexFirstCorner_.push_back(root);
        }
        vertexOf_[c] = vertexOf_[root];
    }
}

// The corners of vertex v are cornersByVertex_[vertexStart_[v]] up to
// vertexStart_[v + 1], in corner order. A very large object's corner numbers
// are then given back: placing its vertices does not read them.
void VertexPlacement::groupCornersByVertex() {
    const size_t cornerCount = set_->cornerCount();
    LargeVector<int>& start = vertexStart_;
    start.assign(vertexFirstCorner_.size() + 1, 0);
    for (size_t c = 0; c < cornerCount; ++c) {
        ++start[vertexOf_[c] + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    fill_.assign(start.begin(), start.end() - 1);
    cornersByVertex_.resize(cornerCount);
    for (size_t c = 0; c < cornerCount; ++c) {
        cornersByVertex_[fill_[vertexOf_[c]]++] = static_cast<int>(c);
    }
    releaseIfLarge(fill_);
    releaseIfLarge(vertexOf_);
}

// How far two placements of a vertex may lie apart: 1e-9 of the object's extent.
double VertexPlacement::placementLimit() const {
    const RingBox box = set_->cornerBox();
    return 1e-9 * std::max(box.maxX - box.minX, box.maxY - box.minY);
}

// The best of the vertex's corners' own pairs, then any better pair of lines
// from different corners.
VertexPlacement::PairChoice VertexPlacement::VertexPlacer::bestPairOf(int firstCorner, int endCorner, bool generalPath) {
    PairChoice choice;
    measureCornerLines(firstCorner, endCorner);
    for (int i = firstCorner; i < endCorner; ++i) {
        const int corner = placement_->cornersByVertex_[i];
        const double sine = cornerSine(corner, i - firstCorner);
        if (sine > choice.sine) {
            choice.sine = sine;
            choice.bestCorner = corner;
        }
    }
    const int corners = endCorner - firstCorner;
    const size_t lineCount = 2 * static_cast<size_t>(corners);
    if (corners == 2 && !generalPath) {
        pairTwoCorners(placement_->cornersByVertex_[firstCorner], placement_->cornersByVertex_[firstCorner + 1], choice);
    } else if (corners >= 2) {
        if (lineCount <= kBruteForceLines) {
            pairDistinctLines(firstCorner, endCorner, choice);
        } else {
            pairByAngle(firstCorner, endCorner, choice);
        }
    }
    return choice;
}

// The norms of the vertex's corners' own lines, two per corner in corner
// order (cornerLineNorms_), for the pairs of lines the vertex is placed from.
void VertexPlacement::VertexPlacer::measureCornerLines(int firstCorner, int endCorner) {
    cornerLineNorms_.clear();
    for (int i = firstCorner; i < endCorner; ++i) {
        const int corner = placement_->cornersByVertex_[i];
        cornerLineNorms_.push_back(lineNormOf(TriangleSet::ownLine(corner, 0)));
        cornerLineNorms_.push_back(lineNormOf(TriangleSet::ownLine(corner, 1)));
    }
}

// The sine of a corner's own lines, the corner `place`-th of its vertex's
// (its lines' norms measured by measureCornerLines).
inline double VertexPlacement::VertexPlacer::cornerSine(int corner, int place) const {
    return sineBetween(lineOf(TriangleSet::ownLine(corner, 0)), lineOf(TriangleSet::ownLine(corner, 1)),
                       cornerLineNorms_[2 * static_cast<size_t>(place)],
                       cornerLineNorms_[2 * static_cast<size_t>(place) + 1]);
}

// The same pairs as pairDistinctLines for the commonest vertex, without the
// list: each line of the first corner with each of the second's, unless
// either line is also the other corner's (that pair is a corner's own, or a
// later copy's).
void VertexPlacement::VertexPlacer::pairTwoCorners(int first, int second, PairChoice& choice) const {
    const int ids[4] = {TriangleSet::ownLine(first, 0), TriangleSet::ownLine(first, 1),
                        TriangleSet::ownLine(second, 0), TriangleSet::ownLine(second, 1)};
    BoundaryLine lines[4];
    for (int i = 0; i < 4; ++i) {
        lines[i] = lineOf(ids[i]);
    }
    bool shared[4];
    for (int i = 0; i < 4; ++i) {
        const int other = i < 2 ? 2 : 0;
        shared[i] = sameTerms(lines[i], lines[other]) || sameTerms(lines[i], lines[other + 1]);
    }
    for (int i = 0; i < 2; ++i) {
        for (int j = 2; j < 4 && !shared[i]; ++j) {
            if (!shared[j]) {
                choice.take(ids[i], ids[j],
                            sineBetween(lines[i], lines[j], cornerLineNorms_[i], cornerLineNorms_[j]));
            }
        }
    }
}

// Every pair of the corners' lines in order, each line once: the pairs of a
// line's later copy (the same terms, from a neighbouring triangle) have the
// sines of its first copy's pairs and come after them, so they never win; nor
// does the pair of one corner's two lines, whose sine is that corner's.
void VertexPlacement::VertexPlacer::pairDistinctLines(int firstCorner, int endCorner, PairChoice& choice) {
    collectDistinctLines(firstCorner, endCorner);
    const size_t count = distinctLines_.size();
    for (size_t i = 0; i < count; ++i) {
        const DistinctLine& x = distinctLines_[i];
        for (size_t j = i + 1; j < count; ++j) {
            const DistinctLine& y = distinctLines_[j];
            if ((x.corners & y.corners) == 0) {
                choice.take(x.id, y.id, sineBetween(lineOf(x.id), lineOf(y.id), x.norm, y.norm));
            }
        }
    }
}

// The pair nearest to a right angle: for each line, its neighbours in angle
// order around the perpendicular direction.
void VertexPlacement::VertexPlacer::pairByAngle(int firstCorner, int endCorner, PairChoice& choice) {
    angles_.clear();
    for (int i = firstCorner; i < endCorner; ++i) {
        const int corner = placement_->cornersByVertex_[i];
        // the previous corner's two lines, often the neighbouring triangle's of a fan
        const size_t previous = angles_.size() - 2;
        for (int which = 0; which < 2; ++which) {
            const int id = TriangleSet::ownLine(corner, which);
            angles_.emplace_back(i == firstCorner ? lineAngle(lineOf(id)) : angleAfter(id, previous), id);
        }
    }
    const std::vector<std::pair<double, int>>& angles = angles_;
    std::sort(angles_.begin(), angles_.end());
    for (const auto& [angle, id] : angles) {
        double target = angle + kPi / 2.0;
        if (target >= kPi) {
            target -= kPi;
        }
        const auto it = std::lower_bound(angles.begin(), angles.end(), std::make_pair(target, -1));
        const size_t at = static_cast<size_t>(it - angles.begin());
        considerLines(id, angles[at % angles.size()].second, choice);
        considerLines(id, angles[(at + angles.size() - 1) % angles.size()].second, choice);
    }
}

// lineAngle of a line, taken from the two entries of angles_ from `previous`
// on when one of them has the same x and y terms bit for bit.
double VertexPlacement::VertexPlacer::angleAfter(int id, size_t previous) const {
    const BoundaryLine& x = lineOf(id);
    for (size_t k = previous; k < previous + 2; ++k) {
        const BoundaryLine& y = lineOf(angles_[k].second);
        if (bitsOf(x.a) == bitsOf(y.a) && bitsOf(x.b) == bitsOf(y.b)) {
            return angles_[k].first;
        }
    }
    return lineAngle(x);
}

// (the two lines of one triangle's corner have that corner's sine, which never wins)
inline void VertexPlacement::VertexPlacer::considerLines(int x, int y, PairChoice& choice) const {
    if (TriangleSet::triangleOf(x) != TriangleSet::triangleOf(y)) {
        choice.take(x, y, sineBetween(lineOf(x), lineOf(y), lineNormOf(x), lineNormOf(y)));
    }
}

// Whether the vertex placed at `value` (within `error`) from the lines
// `pair` lies farther than `limit` from where the best-conditioned corner
// whose two lines are both other lines places it: two independent placements
// that disagree. A vertex whose corners all share a line of the pair cannot
// be measured so, and counts as agreeing.
bool VertexPlacement::VertexPlacer::disagreesWithOtherPair(int firstCorner, int endCorner, const int pair[2],
                                              const Point2d& value, double error, double limit) const {
    const BoundaryLine& first = lineOf(pair[0]);
    const BoundaryLine& second = lineOf(pair[1]);
    const auto isPairLine = [&](const BoundaryLine& l) { return sameTerms(l, first) || sameTerms(l, second); };
    int other = -1;
    double otherSine = -1.0;
    for (int i = firstCorner; i < endCorner; ++i) {
        const int corner = placement_->cornersByVertex_[i];
        const double sine = cornerSine(corner, i - firstCorner);
        if (sine > otherSine && !isPairLine(lineOf(TriangleSet::ownLine(corner, 0))) &&
            !isPairLine(lineOf(TriangleSet::ownLine(corner, 1)))) {
            otherSine = sine;
            other = corner;
        }
    }
    // both placements lie within their bounds of the point: they cannot disagree by more
    if (other < 0 || error + cornerErrorOf(other) <= limit) {
        return false;
    }
    const Point2d& placed = cornerPoint(other);
    return std::max(std::fabs(placed.x - value.x), std::fabs(placed.y - value.y)) > limit;
}

// The lines of the corners of one vertex (two per corner, in corner order),
// each set of lines with the same terms bit for bit kept as its first, with
// the corners (by their place among the vertex's) that have such a line.
void VertexPlacement::VertexPlacer::collectDistinctLines(int firstCorner, int endCorner) {
    distinctLines_.clear();
    for (int i = firstCorner; i < endCorner; ++i) {
        const int corner = placement_->cornersByVertex_[i];
        const size_t place = TriangleSet::placeOf(corner);
        const int base = corner - static_cast<int>(place);
        for (int which = 0; which < 2; ++which) {
            const int m = TriangleSet::kCornerLines[place][which];
            const BoundaryLine line = lineOf(base + m);
            const uint32_t cornerBit = uint32_t{1} << (i - firstCorner);
            const DistinctLine candidate{bitsOf(line.a), bitsOf(line.b), bitsOf(line.c), base + m,
                                         cornerBit, cornerLineNorms_[2 * static_cast<size_t>(i - firstCorner) + which]};
            bool seen = false;
            for (DistinctLine& kept : distinctLines_) {
                if (kept.a == candidate.a && kept.b == candidate.b && kept.c == candidate.c) {
                    kept.corners |= cornerBit;
                    seen = true;
                    break;
                }
            }
            if (!seen) {
                distinctLines_.push_back(candidate);
            }
        }
    }
}

}  // namespace varq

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

void VertexPlacement::PairChoice::take(int x, int y, int xPlace, int yPlace, double candidate) {
    if (candidate > sine) {
        sine = candidate;
        // (the line with the lower number first)
        const bool xFirst = x < y;
        placeA = xFirst ? xPlace : yPlace;
        placeB = xFirst ? yPlace : xPlace;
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
        const VertexLine* pair[2] = {&lines_[2 * static_cast<size_t>(choice.bestPlace)],
                                     &lines_[2 * static_cast<size_t>(choice.bestPlace) + 1]};
        if (choice.placeA >= 0) {
            const VertexLine& first = lines_[static_cast<size_t>(choice.placeA)];
            const VertexLine& second = lines_[static_cast<size_t>(choice.placeB)];
            if (solveCorner(first.line, second.line, solved)) {
                value = solved;
                error = cornerError(first.line, second.line, solved, first.norm, second.norm);
                pair[0] = &first;
                pair[1] = &second;
            }
        }
        // the shortest decimals within the pair's own bound (adding 0.0 turns a negative zero into zero)
        const double bound = placementError(pair[0]->line, pair[1]->line, value, pair[0]->norm, pair[1]->norm);
        placement.vertices_[v] = Point2d{shortestWithin(value.x, bound) + 0.0, shortestWithin(value.y, bound) + 0.0};
        placement.vertexErrors_[v] = static_cast<float>(bound);
        if (error > limit / 2.0 &&
            disagreesWithOtherPair(firstCorner, endCorner, pair[0]->line, pair[1]->line, value, error, limit)) {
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
    readVertexLines(firstCorner, endCorner);
    const int corners = endCorner - firstCorner;
    for (int i = 0; i < corners; ++i) {
        const double sine = cornerSines_[static_cast<size_t>(i)];
        if (sine > choice.sine) {
            choice.sine = sine;
            choice.bestPlace = i;
        }
    }
    if (choice.bestPlace < 0) {
        choice.bestPlace = 0;  // (no corner's sine is a number: the first corner stands)
    }
    choice.bestCorner = placement_->cornersByVertex_[firstCorner + choice.bestPlace];
    const size_t lineCount = 2 * static_cast<size_t>(corners);
    if (corners == 2 && !generalPath) {
        pairTwoCorners(choice);
    } else if (corners >= 2) {
        if (lineCount <= kBruteForceLines) {
            pairDistinctLines(choice);
        } else {
            pairByAngle(choice);
        }
    }
    return choice;
}

// The lines of the vertex's corners, two per corner in corner order, with
// their norms, and each corner's sine (of its own two lines).
void VertexPlacement::VertexPlacer::readVertexLines(int firstCorner, int endCorner) {
    const TriangleLines* triangleLines = placement_->set_->linesData();
    const TriangleNorms* triangleNorms = placement_->set_->normsData();
    const size_t corners = static_cast<size_t>(endCorner - firstCorner);
    // (the lists only grow: their entries are written in place)
    if (cornerSines_.size() < corners) {
        cornerSines_.resize(corners);
        lines_.resize(2 * corners);
    }
    lineCount_ = 2 * corners;
    VertexLine* vertexLines = lines_.data();
    for (size_t i = 0; i < corners; ++i) {
        const int corner = placement_->cornersByVertex_[firstCorner + static_cast<int>(i)];
        const size_t k = TriangleSet::triangleOf(corner);
        const size_t place = TriangleSet::placeOf(corner);
        const int base = corner - static_cast<int>(place);
        const TriangleLines& lines = triangleLines[k];
        const double* norms = triangleNorms[k].values;
        const size_t m0 = static_cast<size_t>(TriangleSet::kCornerLines[place][0]);
        const size_t m1 = static_cast<size_t>(TriangleSet::kCornerLines[place][1]);
        VertexLine& first = vertexLines[2 * i];
        VertexLine& second = vertexLines[2 * i + 1];
        first = VertexLine{lines.line(m0), norms[m0], base + static_cast<int>(m0), static_cast<int>(k)};
        second = VertexLine{lines.line(m1), norms[m1], base + static_cast<int>(m1), static_cast<int>(k)};
        cornerSines_[i] = sineBetween(first.line, second.line, first.norm, second.norm);
    }
}

// The same pairs as pairDistinctLines for the commonest vertex, without the
// list: each line of the first corner with each of the second's, unless
// either line is also the other corner's (that pair is a corner's own, or a
// later copy's).
void VertexPlacement::VertexPlacer::pairTwoCorners(PairChoice& choice) const {
    const VertexLine* lines = lines_.data();
    bool shared[4];
    for (int i = 0; i < 4; ++i) {
        const int other = i < 2 ? 2 : 0;
        shared[i] = sameTerms(lines[i].line, lines[other].line) || sameTerms(lines[i].line, lines[other + 1].line);
    }
    for (int i = 0; i < 2; ++i) {
        for (int j = 2; j < 4 && !shared[i]; ++j) {
            if (!shared[j]) {
                choice.take(lines[i].id, lines[j].id, i, j,
                            sineBetween(lines[i].line, lines[j].line, lines[i].norm, lines[j].norm));
            }
        }
    }
}

// Every pair of the corners' lines in order, each line once: the pairs of a
// line's later copy (the same terms, from a neighbouring triangle) have the
// sines of its first copy's pairs and come after them, so they never win; nor
// does the pair of one corner's two lines, whose sine is that corner's.
void VertexPlacement::VertexPlacer::pairDistinctLines(PairChoice& choice) {
    collectDistinctLines();
    const size_t count = distinctLines_.size();
    for (size_t i = 0; i < count; ++i) {
        const DistinctLine& x = distinctLines_[i];
        const VertexLine& xLine = lines_[static_cast<size_t>(x.place)];
        for (size_t j = i + 1; j < count; ++j) {
            const DistinctLine& y = distinctLines_[j];
            if ((x.corners & y.corners) == 0) {
                const VertexLine& yLine = lines_[static_cast<size_t>(y.place)];
                choice.take(xLine.id, yLine.id, x.place, y.place,
                            sineBetween(xLine.line, yLine.line, xLine.norm, yLine.norm));
            }
        }
    }
}

// The pair nearest to a right angle: for each line, its neighbours in angle
// order around the perpendicular direction.
void VertexPlacement::VertexPlacer::pairByAngle(PairChoice& choice) {
    if (angles_.size() < lineCount_) {
        angles_.resize(lineCount_);
    }
    AngleEntry* const angles = angles_.data();
    const size_t count = lineCount_;
    for (size_t place = 0; place < count; ++place) {
        // the previous corner's two lines, often the neighbouring triangle's of a fan
        const double angle =
            place < 2 ? lineAngle(lines_[place].line) : angleAfter(static_cast<int>(place), place / 2 * 2 - 2);
        angles[place] = AngleEntry{angle, lines_[place].id, static_cast<int>(place)};
    }
    std::sort(angles, angles + count, [](const AngleEntry& x, const AngleEntry& y) {
        return x.angle < y.angle || (!(y.angle < x.angle) && x.id < y.id);
    });
    for (size_t k = 0; k < count; ++k) {
        const AngleEntry& entry = angles[k];
        double target = entry.angle + kPi / 2.0;
        if (target >= kPi) {
            target -= kPi;
        }
        const AngleEntry* it =
            std::lower_bound(angles, angles + count, target, [](const AngleEntry& x, double t) { return x.angle < t; });
        const size_t at = static_cast<size_t>(it - angles);
        considerLines(entry.place, angles[at % count].place, choice);
        considerLines(entry.place, angles[(at + count - 1) % count].place, choice);
    }
}

// lineAngle of a line (by its place among the vertex's), taken from the two
// entries of angles_ from `previous` on when one of them has the same x and y
// terms bit for bit.
double VertexPlacement::VertexPlacer::angleAfter(int place, size_t previous) const {
    const BoundaryLine& x = lines_[static_cast<size_t>(place)].line;
    for (size_t k = previous; k < previous + 2; ++k) {
        const BoundaryLine& y = lines_[static_cast<size_t>(angles_[k].place)].line;
        if (bitsOf(x.a) == bitsOf(y.a) && bitsOf(x.b) == bitsOf(y.b)) {
            return angles_[k].angle;
        }
    }
    return lineAngle(x);
}

// (the two lines of one triangle's corner have that corner's sine, which never wins)
inline void VertexPlacement::VertexPlacer::considerLines(int x, int y, PairChoice& choice) const {
    const VertexLine& first = lines_[static_cast<size_t>(x)];
    const VertexLine& second = lines_[static_cast<size_t>(y)];
    if (first.triangle != second.triangle) {
        choice.take(first.id, second.id, x, y, sineBetween(first.line, second.line, first.norm, second.norm));
    }
}

// Whether the vertex placed at `value` (within `error`) from the lines
// `first` and `second` lies farther than `limit` from where the
// best-conditioned corner whose two lines are both other lines places it: two
// independent placements that disagree. A vertex whose corners all share a
// line of the pair cannot be measured so, and counts as agreeing.
bool VertexPlacement::VertexPlacer::disagreesWithOtherPair(int firstCorner, int endCorner, const BoundaryLine& first,
                                                           const BoundaryLine& second, const Point2d& value,
                                                           double error, double limit) const {
    const auto isPairLine = [&](const BoundaryLine& l) { return sameTerms(l, first) || sameTerms(l, second); };
    int other = -1;
    double otherSine = -1.0;
    for (int i = 0; i < endCorner - firstCorner; ++i) {
        const double sine = cornerSines_[static_cast<size_t>(i)];
        if (sine > otherSine && !isPairLine(lines_[2 * static_cast<size_t>(i)].line) &&
            !isPairLine(lines_[2 * static_cast<size_t>(i) + 1].line)) {
            otherSine = sine;
            other = placement_->cornersByVertex_[firstCorner + i];
        }
    }
    // both placements lie within their bounds of the point: they cannot disagree by more
    if (other < 0 || error + cornerErrorOf(other) <= limit) {
        return false;
    }
    const Point2d& placed = cornerPoint(other);
    return std::max(std::fabs(placed.x - value.x), std::fabs(placed.y - value.y)) > limit;
}

// The lines of the corners of one vertex, each set of lines with the same
// terms bit for bit kept as its first, with the corners (by their place
// among the vertex's) that have such a line.
void VertexPlacement::VertexPlacer::collectDistinctLines() {
    distinctLines_.clear();
    for (size_t place = 0; place < lineCount_; ++place) {
        const BoundaryLine& line = lines_[place].line;
        const uint32_t cornerBit = uint32_t{1} << (place / 2);
        const DistinctLine candidate{bitsOf(line.a), bitsOf(line.b), bitsOf(line.c), static_cast<int>(place),
                                     cornerBit};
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

}  // namespace varq

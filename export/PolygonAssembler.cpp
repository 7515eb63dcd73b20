#include "PolygonAssembler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "NumberFormat.h"

namespace varq {

namespace {

// Corner m of a triangle lies on these two of its lines (corner 12, 23, 13).
constexpr int kCornerLines[3][2] = {{0, 1}, {1, 2}, {0, 2}};

// line `which` (0 or 1) of the corner's own pair of lines
int ownLine(int corner, int which) {
    const int place = static_cast<int>(static_cast<unsigned>(corner) % 3u);
    return corner - place + kCornerLines[place][which];
}
// Line m of a triangle joins these two of its corners.
constexpr int kEdgeCorners[3][2] = {{0, 2}, {0, 1}, {1, 2}};
// Walking a triangle counter-clockwise as corner 12, 23, 13, line m runs
// from corner kCounterClockwiseFrom[m] to corner kCounterClockwiseTo[m].
constexpr int kCounterClockwiseFrom[3] = {2, 0, 1};
constexpr int kCounterClockwiseTo[3] = {0, 1, 2};
// Lines whose terms differ by less than about 2^12 units in the last place
// count as one line in the second, tolerant pairing pass.
constexpr int kTolerantShift = 12;
// Lines whose terms differ by less than about 2^20 units in the last place
// are swept together for T-junctions (each edge is checked against the line).
constexpr int kJunctionShift = 20;
// Beyond this many lines through a vertex, its best pair is found by angle.
constexpr size_t kBruteForceLines = 24;
constexpr double kPi = 3.14159265358979323846;

// Gives back a step's working storage when it is large (over 1 MB), so that
// the steps of a very large object do not hold theirs all at once.
template <typename T>
void releaseIfLarge(std::vector<T>& storage) {
    if (storage.capacity() * sizeof(T) > (size_t{1} << 20)) {
        std::vector<T>().swap(storage);
    }
}

// The bits of a double as an integer that orders like the value (-0 as +0).
int64_t orderedBits(double value) {
    if (value == 0.0) {
        value = 0.0;
    }
    int64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
}

// Cells of lines compared term by term, in the order of std::array's operators.
bool sameCell(const std::array<int64_t, 3>& x, const std::array<int64_t, 3>& y) {
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

bool cellBefore(const std::array<int64_t, 3>& x, const std::array<int64_t, 3>& y) {
    if (x[0] != y[0]) {
        return x[0] < y[0];
    }
    if (x[1] != y[1]) {
        return x[1] < y[1];
    }
    return x[2] < y[2];
}

// The line scaled so that b is -1 (or a is 1 for a vertical line), and the
// side of the triangle in that form.
void normaliseLine(const BoundaryLine& line, double key[3], int& side) {
    if (line.b == -1.0) {
        // the usual form, a x - y: dividing by 1 changes nothing
        key[0] = line.a;
        key[1] = -1.0;
        key[2] = line.c;
        side = line.side;
    } else if (line.b != 0.0) {
        key[0] = line.a / -line.b;
        key[1] = -1.0;
        key[2] = line.c / -line.b;
        side = line.b < 0.0 ? line.side : -line.side;
    } else {
        key[0] = 1.0;
        key[1] = 0.0;
        key[2] = line.c / line.a;
        side = line.a > 0.0 ? line.side : -line.side;
    }
    for (int i = 0; i < 3; ++i) {
        if (key[i] == 0.0) {
            key[i] = 0.0;
        }
    }
}

// The norm of a line normalised by normaliseLine into `key`, given the norm
// of the line as written. A line written with b = +-1 keeps a as it is (up to
// its sign) and b = -1, so its norm is the written line's; a vertical line's
// is 1. Only other lines need a square root of their own.
double normalisedNorm(const BoundaryLine& line, const double key[3], double writtenNorm) {
    if (line.b == -1.0 || line.b == 1.0) {
        return writtenNorm;
    }
    if (line.b == 0.0) {
        return 1.0;
    }
    return std::hypot(key[0], key[1]);
}

uint64_t bitsOf(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double distance(const Point2d& p, const Point2d& q) { return std::hypot(p.x - q.x, p.y - q.y); }

double chebyshev(const Point2d& p, const Point2d& q) {
    return std::max(std::fabs(p.x - q.x), std::fabs(p.y - q.y));
}

// The longest side of a triangle, measured only when a comparison needs it:
// it lies between the largest coordinate difference d of two corners and
// sqrt(2)·d, so most comparisons are settled by d alone, without square roots.
class LongestSide {
public:
    LongestSide(const Point2d& p, const Point2d& q, const Point2d& r) : p_(p), q_(q), r_(r) {
        low_ = std::max({chebyshev(p, q), chebyshev(q, r), chebyshev(r, p)});
        high_ = 1.5 * low_;
    }
    // no longer than the side, and longer than it
    double low() const { return low_; }
    double high() const { return high_; }
    double exact() const { return std::max({distance(p_, q_), distance(q_, r_), distance(r_, p_)}); }

private:
    const Point2d& p_;
    const Point2d& q_;
    const Point2d& r_;
    double low_ = 0.0;
    double high_ = 0.0;
};

// Relative to the ring's first vertex: far from the origin, the products of
// absolute coordinates would swamp a small ring's area (a square of 1 mm at
// 4,000 km has an area of 1e-6 beside products of 1e12).
double signedArea(const std::vector<Point2d>& ring) {
    if (ring.empty()) {
        return 0.0;
    }
    const Point2d& origin = ring.front();
    double sum = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point2d& p = ring[i];
        const Point2d& q = ring[(i + 1) % ring.size()];
        sum += (p.x - origin.x) * (q.y - origin.y) - (q.x - origin.x) * (p.y - origin.y);
    }
    return sum / 2.0;
}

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

TriangleMeasures PolygonAssembler::measure(const Triangle& triangle) {
    TriangleMeasures measures;
    const BoundaryLine* lines = triangle.lines;
    for (int m = 0; m < 3; ++m) {
        measures.lineNorms[m] = lineNorm(lines[m]);
    }
    const double* norms = measures.lineNorms;
    for (int m = 0; m < 3; ++m) {
        const int first = kCornerLines[m][0];
        const int second = kCornerLines[m][1];
        const double sine = sineBetween(lines[first], lines[second], norms[first], norms[second]);
        measures.cornerSines[m] = sine;
        measures.cornerErrors[m] =
            cornerError(lines[first], lines[second], triangle.corners[m], norms[first], norms[second], sine);
    }
    return measures;
}

bool PolygonAssembler::isPlaceable(const Triangle& triangle) {
    TriangleMeasures measures;
    return isPlaceable(triangle, measures);
}

bool PolygonAssembler::isPlaceable(const Triangle& triangle, TriangleMeasures& measures) {
    measures = measure(triangle);
    const Point2d* corners = triangle.corners;
    const LongestSide longest(corners[0], corners[1], corners[2]);
    for (int m = 0; m < 3; ++m) {
        const double error = measures.cornerErrors[m];
        if (error <= 0.25 * longest.low()) {
            continue;
        }
        if (!(error <= 0.25 * longest.high()) || !(error <= 0.25 * longest.exact())) {
            return false;
        }
    }
    return true;
}

AssembledPolygon PolygonAssembler::assemble(const std::vector<Triangle>& triangles) {
    std::vector<TriangleMeasures> measures;
    measures.reserve(triangles.size());
    for (const Triangle& triangle : triangles) {
        measures.push_back(measure(triangle));
    }
    AssembledPolygon result = assemble(triangles, measures);
    measures_ = nullptr;
    return result;
}

AssembledPolygon PolygonAssembler::assemble(const std::vector<Triangle>& triangles,
                                            const std::vector<TriangleMeasures>& measures) {
    AssembledPolygon result;
    if (triangles.empty()) {
        return result;
    }
    triangles_ = &triangles;
    measures_ = &measures;
    buildEdges(triangles);
    parent_.resize(3 * triangles.size());
    std::iota(parent_.begin(), parent_.end(), 0);
    // exact lines first, then lines that differ in their last digits
    junctionArcs_.clear();
    pairExactLines();
    // the tolerant passes and the sweep only act where open edges of both
    // directions share a cell; a shared cell of 2^12 units lies within a cell
    // of 2^20 units in one of the eight grids, so one check stands for both
    if (oppositeEdgesShareCell(kJunctionShift)) {
        for (int offsetMask = 0; offsetMask < 8; ++offsetMask) {
            pairOpenEdges(kTolerantShift, offsetMask);
        }
        // what is left unpaired on a line holding edges of both directions may be a T-junction
        sweepOpenEdges();
    }
    placeVertices(triangles, result);
    traceRings(result);
    // a very large object's edges and vertices are not kept for the next
    releaseIfLarge(edges_);
    releaseIfLarge(parent_);
    releaseIfLarge(vertexOf_);
    releaseIfLarge(vertices_);
    releaseIfLarge(vertexErrors_);
    releaseIfLarge(vertexFirstCorner_);
    releaseIfLarge(junctionArcs_);
    return result;
}

// Three edges per triangle, grouped by their lines.
void PolygonAssembler::buildEdges(const std::vector<Triangle>& triangles) {
    edges_.clear();
    edges_.reserve(triangles.size() * 3);
    startLineGroups(triangles.size() * 3);
    const std::vector<TriangleMeasures>& measures = *measures_;
    for (size_t k = 0; k < triangles.size(); ++k) {
        addTriangleEdges(triangles[k], measures[k], static_cast<int>(k * 3));
    }
}

// A triangle's edges (edge base + m on line m), each directed so that the
// object lies on its left. The direction comes from the triangle's corners
// when they fix its turn beyond their error, and from the half-planes'
// relations otherwise (a sliver's solved corners may lie on the wrong side of
// each other).
void PolygonAssembler::addTriangleEdges(const Triangle& triangle, const TriangleMeasures& measures,
                                        int base) {
    const Point2d& p12 = triangle.corners[0];
    const Point2d& p23 = triangle.corners[1];
    const Point2d& p13 = triangle.corners[2];
    const double cross = (p23.x - p12.x) * (p13.y - p12.y) - (p23.y - p12.y) * (p13.x - p12.x);
    const LongestSide longest(p12, p23, p13);
    const double error = measures.cornerErrors[0] + measures.cornerErrors[1] + measures.cornerErrors[2];
    bool turnIsClear = std::fabs(cross) > 4.0 * longest.high() * error;
    if (!turnIsClear && std::fabs(cross) > 4.0 * longest.low() * error) {
        turnIsClear = std::fabs(cross) > 4.0 * longest.exact() * error;
    }
    const bool counterClockwise = cross > 0.0;
    for (int m = 0; m < 3; ++m) {
        int side = 0;
        double key[3];
        normaliseLine(triangle.lines[m], key, side);
        const double norm = normalisedNorm(triangle.lines[m], key, measures.lineNorms[m]);
        const int p = kEdgeCorners[m][0];
        const int q = kEdgeCorners[m][1];
        auto position = [&](int corner) {
            const Point2d& point = triangle.corners[corner];
            return (point.x * key[1] - point.y * key[0]) / norm;
        };
        const double tp = position(p);
        const double tq = position(q);
        Edge edge;
        edge.low = base + (tp <= tq ? p : q);
        edge.high = base + (tp <= tq ? q : p);
        edge.tLow = std::min(tp, tq);
        if (turnIsClear || side == 0) {
            const int from = base + (counterClockwise ? kCounterClockwiseFrom[m] : kCounterClockwiseTo[m]);
            edge.direction = from == edge.low ? 1 : -1;
        } else {
            edge.direction = static_cast<int8_t>(side);
        }
        edges_.push_back(edge);
        addToLineGroup(base + m, hashOfCell(cellOf(EdgeKey{key[0], key[1], key[2]}, 0, 0)));
    }
}

std::vector<int> PolygonAssembler::openEdges() const {
    std::vector<int> open;
    for (size_t i = 0; i < edges_.size(); ++i) {
        if (!edges_[i].paired) {
            open.push_back(static_cast<int>(i));
        }
    }
    return open;
}

// The normalised line of an edge, from the triangle's line it lies on (edge
// k·3 + m is line m of triangle k); worked out again where needed rather
// than kept, which keeps the edges of a large object small.
PolygonAssembler::EdgeKey PolygonAssembler::edgeKey(int id) const {
    EdgeKey key;
    int side = 0;
    normaliseLine(lineOf(id), key.data(), side);
    return key;
}

// An edge's line with its terms cut to `shift` bits fewer, the cells offset
// by half a cell per term as `offsetMask` says.
PolygonAssembler::LineCell PolygonAssembler::lineCell(int id, int shift, int offsetMask) const {
    return cellOf(edgeKey(id), shift, offsetMask);
}

uint64_t PolygonAssembler::hashOfCell(const LineCell& cell) {
    uint64_t hash = 0;
    for (int64_t term : cell) {
        hash = (hash ^ static_cast<uint64_t>(term)) * 0x9e3779b97f4a7c15ULL;
    }
    return hash;
}

PolygonAssembler::LineCell PolygonAssembler::cellOf(const EdgeKey& key, int shift, int offsetMask) {
    LineCell cell;
    for (int i = 0; i < 3; ++i) {
        int64_t bits = orderedBits(key[i]);
        if (shift > 0) {
            const int64_t offset = (offsetMask >> i) & 1 ? int64_t{1} << (shift - 1) : 0;
            bits = (bits + offset) >> shift;
        }
        cell[i] = bits;
    }
    return cell;
}

// The edges with their line cells (see lineCell), sorted by cell. The cells
// sit beside the edge numbers so that the sort runs through one array.
std::vector<PolygonAssembler::LineEntry> PolygonAssembler::sortedByLine(const std::vector<int>& ids,
                                                                        int shift, int offsetMask) const {
    std::vector<LineEntry> entries;
    entries.reserve(ids.size());
    for (int id : ids) {
        entries.push_back(LineEntry{lineCell(id, shift, offsetMask), id});
    }
    std::sort(entries.begin(), entries.end(),
              [](const LineEntry& x, const LineEntry& y) { return cellBefore(x.cell, y.cell); });
    return entries;
}

// Whether two open edges of opposite directions share a line cell (terms cut
// by `shift` bits) in one of the eight offset grids. A normalised line's
// middle term is -1 or 0, so offsetting its cells changes no comparison; the
// other two terms' cells, without and with their offset of half a cell, are
// halves of the half-cells: two terms share a cell of one of the two grids
// exactly when their half-cells are the same or neighbours. So the open
// edges' lines go into one hash table of half-cells, and each cell is looked
// up beside its neighbours. The table's slots carry the number of the call
// that filled them, so a new call needs no clearing.
bool PolygonAssembler::oppositeEdgesShareCell(int shift) {
    openCells_.clear();
    for (size_t i = 0; i < edges_.size(); ++i) {
        if (edges_[i].paired) {
            continue;
        }
        const EdgeKey key = edgeKey(static_cast<int>(i));
        openCells_.push_back(OpenCells{{orderedBits(key[0]) >> (shift - 1), orderedBits(key[1]) >> shift,
                                        orderedBits(key[2]) >> (shift - 1)},
                                       static_cast<uint8_t>(edges_[i].direction > 0 ? 1 : 2)});
    }
    if (openCells_.size() < 2) {
        return false;
    }
    size_t capacity = 16;
    while (capacity < 2 * openCells_.size()) {
        capacity *= 2;
    }
    if (cellTable_.size() < capacity) {
        cellTable_.assign(capacity, CellSlot{});
        cellTableGrid_ = 0;
    }
    if (++cellTableGrid_ == 0) {
        // the call numbers wrapped around: the slots are cleared once
        std::fill(cellTable_.begin(), cellTable_.end(), CellSlot{});
        cellTableGrid_ = 1;
    }
    // the slot of a cell, or the empty slot where it would go
    auto slotOf = [&](int64_t first, int64_t middle, int64_t last) -> CellSlot& {
        const uint64_t hash = hashOfCell(LineCell{first, middle, last});
        size_t slot = static_cast<size_t>(hash >> 32) & (capacity - 1);
        for (;;) {
            CellSlot& entry = cellTable_[slot];
            if (entry.grid != cellTableGrid_) {
                return entry;
            }
            const int64_t* cells = openCells_[static_cast<size_t>(entry.first)].cells;
            if (cells[0] == first && cells[1] == middle && cells[2] == last) {
                return entry;
            }
            slot = (slot + 1) & (capacity - 1);
        }
    };
    bool shared = false;
    for (size_t k = 0; k < openCells_.size() && !shared; ++k) {
        const OpenCells& open = openCells_[k];
        CellSlot& entry = slotOf(open.cells[0], open.cells[1], open.cells[2]);
        if (entry.grid != cellTableGrid_) {
            entry.grid = cellTableGrid_;
            entry.first = static_cast<int>(k);
            entry.directions = 0;
        }
        entry.directions |= open.direction;
        shared = entry.directions == 3;
    }
    // each cell with the neighbours after it (the others look at it from theirs); a cell
    // holds one direction here, so a neighbour shares when it holds the other
    constexpr int kNeighbours[4][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t k = 0; k < openCells_.size() && !shared; ++k) {
        const int64_t* cells = openCells_[k].cells;
        const CellSlot& entry = slotOf(cells[0], cells[1], cells[2]);
        if (entry.first != static_cast<int>(k)) {
            continue;  // the cell was looked at from its first edge
        }
        for (const auto& [first, last] : kNeighbours) {
            const CellSlot& neighbour = slotOf(cells[0] + first, cells[1], cells[2] + last);
            if (neighbour.grid == cellTableGrid_ && neighbour.directions != entry.directions) {
                shared = true;
                break;
            }
        }
    }
    releaseIfLarge(openCells_);
    releaseIfLarge(cellTable_);
    return shared;
}

// Makes ready to group `edgeCount` edges by their exact line.
void PolygonAssembler::startLineGroups(size_t edgeCount) {
    // at most three quarters full
    size_t capacity = 16;
    while (4 * edgeCount > 3 * capacity) {
        capacity *= 2;
    }
    if (lineTable_.size() < capacity) {
        lineTable_.assign(capacity, LineSlot{});
        lineTableUse_ = 0;
    }
    lineTableMask_ = capacity - 1;
    if (++lineTableUse_ == 0) {
        std::fill(lineTable_.begin(), lineTable_.end(), LineSlot{});
        lineTableUse_ = 1;
    }
    groupFirst_.clear();
    groupLast_.clear();
    nextInGroup_.assign(edgeCount, -1);
}

// Puts an edge in the group of its exact line (its cell at shift 0, whose
// hash is `hash`: see hashOfCell). A group's
// edges are chained in edge order; a slot holds a group, whose first edge
// gives its line when the slot's tag matches.
void PolygonAssembler::addToLineGroup(int id, uint64_t hash) {
    const uint16_t tag = static_cast<uint16_t>(hash >> 16);
    size_t slot = static_cast<size_t>(hash >> 32) & lineTableMask_;
    while (lineTable_[slot].use == lineTableUse_ &&
           (lineTable_[slot].tag != tag ||
            !sameLineCell(groupFirst_[static_cast<size_t>(lineTable_[slot].group)], id))) {
        slot = (slot + 1) & lineTableMask_;
    }
    LineSlot& entry = lineTable_[slot];
    if (entry.use != lineTableUse_) {
        entry.use = lineTableUse_;
        entry.tag = tag;
        entry.group = static_cast<int>(groupFirst_.size());
        groupFirst_.push_back(id);
        groupLast_.push_back(id);
    } else {
        int& last = groupLast_[static_cast<size_t>(entry.group)];
        nextInGroup_[static_cast<size_t>(last)] = id;
        last = id;
    }
}

// Pairs the edges of every line, as pairOpenEdges(0, 0) does, with the edges
// grouped by line (as buildEdges made them) instead of sorted. The order of a
// group's edges does not change what pairWithinLine makes of them unless two
// of its backward edges start at the same place or two of its forward edges
// have the same tolerance (its sorts would order them as they came); an
// object with such a group is left to pairOpenEdges, whose sort fixes that
// order.
void PolygonAssembler::pairExactLines() {
    bool anyOrderMatters = false;
    for (size_t group = 0; group < groupFirst_.size() && !anyOrderMatters; ++group) {
        anyOrderMatters = !orderFree(groupFirst_[group]);
    }
    if (!anyOrderMatters) {
        std::vector<int>& run = runIds_;
        for (int first : groupFirst_) {
            const int second = nextInGroup_[static_cast<size_t>(first)];
            if (second < 0) {
                continue;
            }
            if (nextInGroup_[static_cast<size_t>(second)] < 0) {
                // most lines hold two edges, one triangle's on each side
                pairTwoEdges(first, second);
                continue;
            }
            run.clear();
            for (int id = first; id >= 0; id = nextInGroup_[static_cast<size_t>(id)]) {
                run.push_back(id);
            }
            pairWithinLine(run);
        }
    }
    releaseIfLarge(lineTable_);
    releaseIfLarge(groupFirst_);
    releaseIfLarge(groupLast_);
    releaseIfLarge(nextInGroup_);
    releaseIfLarge(runIds_);
    if (anyOrderMatters) {
        pairOpenEdges(0, 0);
    }
}

// Whether edge `first` lies on the line whose cell (see lineCell) edge `second`
// has: at once when their triangles wrote the line with the same terms.
bool PolygonAssembler::sameLineCell(int first, int second) const {
    const BoundaryLine& x = lineOf(first);
    const BoundaryLine& y = lineOf(second);
    if (bitsOf(x.a) == bitsOf(y.a) && bitsOf(x.b) == bitsOf(y.b) && bitsOf(x.c) == bitsOf(y.c)) {
        return true;
    }
    return sameCell(lineCell(first, 0, 0), lineCell(second, 0, 0));
}

// Whether pairWithinLine makes the same of a group's edges (chained from
// `first`) in any order: true when one direction has none of them, or when
// the backward edges' starts differ and so do the forward edges' tolerances.
bool PolygonAssembler::orderFree(int first) {
    const int second = nextInGroup_[static_cast<size_t>(first)];
    if (second < 0 || nextInGroup_[static_cast<size_t>(second)] < 0) {
        return true;  // one edge, or two
    }
    std::vector<double>& forward = forwardKeys_;
    std::vector<double>& backward = backwardKeys_;
    forward.clear();
    backward.clear();
    for (int id = first; id >= 0; id = nextInGroup_[static_cast<size_t>(id)]) {
        const Edge& edge = edges_[static_cast<size_t>(id)];
        if (edge.direction > 0) {
            forward.push_back(tolerance(edge));
        } else {
            backward.push_back(edge.tLow);
        }
    }
    if (forward.empty() || backward.empty()) {
        return true;
    }
    for (std::vector<double>* keys : {&forward, &backward}) {
        std::sort(keys->begin(), keys->end());
        for (size_t k = 1; k < keys->size(); ++k) {
            if (!((*keys)[k - 1] < (*keys)[k])) {
                return false;
            }
        }
    }
    return true;
}

// Pairs the open edges of every line (its terms cut as in lineCell).
void PolygonAssembler::pairOpenEdges(int shift, int offsetMask) {
    std::vector<LineEntry> lines;
    {
        const std::vector<int> open = openEdges();
        if (open.size() < 2) {
            return;
        }
        lines = sortedByLine(open, shift, offsetMask);
    }
    std::vector<int> run;
    for (size_t i = 0; i < lines.size();) {
        size_t j = i + 1;
        while (j < lines.size() && sameCell(lines[j].cell, lines[i].cell)) {
            ++j;
        }
        run.clear();
        for (size_t k = i; k < j; ++k) {
            if (!edges_[lines[k].id].paired) {
                run.push_back(lines[k].id);
            }
        }
        if (run.size() >= 2) {
            pairWithinLine(run);
        }
        i = j;
    }
}

// Sweeps the edges left open, line by line. Edges whose lines share a cell of
// about 2^20 units in the last place in any of the eight offset grids are
// clustered first, so that every edge of a line is swept together.
void PolygonAssembler::sweepOpenEdges() {
    std::vector<int> open = openEdges();
    if (open.size() < 2) {
        return;
    }
    std::vector<int> cluster(edges_.size());
    std::iota(cluster.begin(), cluster.end(), 0);
    auto root = [&](int id) {
        while (cluster[id] != id) {
            cluster[id] = cluster[cluster[id]];
            id = cluster[id];
        }
        return id;
    };
    for (int offsetMask = 0; offsetMask < 8; ++offsetMask) {
        // each sort starts from the order the last one left
        const std::vector<LineEntry> lines = sortedByLine(open, kJunctionShift, offsetMask);
        for (size_t i = 0; i < lines.size(); ++i) {
            open[i] = lines[i].id;
        }
        for (size_t i = 1; i < open.size(); ++i) {
            if (sameCell(lines[i].cell, lines[i - 1].cell)) {
                cluster[root(open[i])] = root(open[i - 1]);
            }
        }
    }
    std::sort(open.begin(), open.end(), [&](int x, int y) {
        const int rx = root(x), ry = root(y);
        return rx < ry || (rx == ry && x < y);
    });
    std::vector<int> remaining;
    std::vector<int> members;
    std::vector<int> rest;
    for (size_t i = 0; i < open.size();) {
        size_t j = i + 1;
        while (j < open.size() && root(open[j]) == root(open[i])) {
            ++j;
        }
        remaining.assign(open.begin() + static_cast<long>(i), open.begin() + static_cast<long>(j));
        // one line at a time: the best-placed edge gives it, and the edges that lie on it within their bounds
        while (remaining.size() >= 2) {
            int reference = remaining.front();
            for (int id : remaining) {
                if (tolerance(edges_[id]) < tolerance(edges_[reference])) {
                    reference = id;
                }
            }
            members.clear();
            rest.clear();
            for (int id : remaining) {
                // the reference always goes with its own line, so that what remains shrinks
                (id == reference || liesOnLine(id, reference) ? members : rest).push_back(id);
            }
            resolveJunctions(members, reference);
            remaining.swap(rest);
        }
        i = j;
    }
}

bool PolygonAssembler::liesOnLine(int edgeId, int referenceId) const {
    const EdgeKey key = edgeKey(referenceId);
    const double* line = key.data();
    const double norm = std::hypot(line[0], line[1]);
    const Point2d& anchor = cornerPoint(edges_[referenceId].low);
    const double slack = 2.0 * lineError(BoundaryLine{line[0], line[1], line[2], 1}, anchor);
    auto near = [&](int corner) {
        const Point2d& p = cornerPoint(corner);
        return std::fabs(line[0] * p.x + line[1] * p.y - line[2]) / norm <= cornerErrorOf(corner) + slack;
    };
    return near(edges_[edgeId].low) && near(edges_[edgeId].high);
}

// Sweeps the open edges of one line: their ends, clustered along the line
// within their error bounds, are stations; between two stations the line is
// boundary when triangles lie on one side of it only. Used where edges do not
// pair whole, as when a corner lies inside another triangle's edge.
void PolygonAssembler::resolveJunctions(const std::vector<int>& members, int reference) {
    bool forward = false;
    bool backward = false;
    for (int id : members) {
        (edges_[id].direction > 0 ? forward : backward) = true;
    }
    if (!forward || !backward) {
        return;
    }
    const EdgeKey key = edgeKey(reference);
    const double* line = key.data();
    const double norm = std::hypot(line[0], line[1]);
    // ends in order along the line, clustered into stations
    struct End {
        double t;
        int corner;
        size_t member;
    };
    std::vector<End> ends;
    for (size_t m = 0; m < members.size(); ++m) {
        for (int corner : {edges_[members[m]].low, edges_[members[m]].high}) {
            const Point2d& p = cornerPoint(corner);
            ends.push_back(End{(p.x * line[1] - p.y * line[0]) / norm, corner, m});
        }
    }
    std::sort(ends.begin(), ends.end(), [](const End& x, const End& y) { return x.t < y.t; });
    std::vector<int> stationCorner;  // the best-placed corner of each station
    std::vector<int> stationOf(ends.size());
    for (size_t i = 0; i < ends.size(); ++i) {
        const int corner = ends[i].corner;
        if (!stationCorner.empty()) {
            const int last = stationCorner.back();
            const double gap = chebyshev(cornerPoint(corner), cornerPoint(last));
            if (gap <= cornerErrorOf(corner) + cornerErrorOf(last)) {
                stationOf[i] = static_cast<int>(stationCorner.size()) - 1;
                if (cornerErrorOf(corner) < cornerErrorOf(last)) {
                    stationCorner.back() = corner;
                }
                continue;
            }
        }
        stationOf[i] = static_cast<int>(stationCorner.size());
        stationCorner.push_back(corner);
    }
    // coverage of each span between stations, on the left and on the right
    const size_t spans = stationCorner.size();
    std::vector<int> left(spans + 1, 0);
    std::vector<int> right(spans + 1, 0);
    // each edge covers the spans from its lower to its higher station
    std::vector<std::pair<int, int>> range(members.size(), {-1, -1});
    for (size_t i = 0; i < ends.size(); ++i) {
        auto& r = range[ends[i].member];
        r.first = r.first < 0 ? stationOf[i] : std::min(r.first, stationOf[i]);
        r.second = std::max(r.second, stationOf[i]);
    }
    for (size_t m = 0; m < members.size(); ++m) {
        std::vector<int>& side = edges_[members[m]].direction > 0 ? left : right;
        ++side[static_cast<size_t>(range[m].first)];
        --side[static_cast<size_t>(range[m].second)];
    }
    bool cancels = false;
    int leftCount = 0;
    int rightCount = 0;
    for (size_t span = 0; span + 1 < spans; ++span) {
        leftCount += left[span];
        rightCount += right[span];
        left[span] = leftCount;
        right[span] = rightCount;
        cancels = cancels || (leftCount > 0 && rightCount > 0);
    }
    if (!cancels) {
        return;
    }
    for (int id : members) {
        edges_[id].paired = true;
    }
    for (size_t i = 0; i < ends.size(); ++i) {
        unite(ends[i].corner, stationCorner[stationOf[i]]);
    }
    for (size_t span = 0; span + 1 < spans; ++span) {
        const int from = stationCorner[span];
        const int to = stationCorner[span + 1];
        if (left[span] > 0 && right[span] == 0) {
            junctionArcs_.emplace_back(from, to);
        } else if (right[span] > 0 && left[span] == 0) {
            junctionArcs_.emplace_back(to, from);
        }
    }
}

// Pairs the edges of one line that run in opposite directions between the
// same two vertices. The best-placed edges pair first, each with the closest
// partner relative to the error bounds, so that a sliver's loose corners do
// not take a partner that belongs to another edge of the line.
void PolygonAssembler::pairWithinLine(const std::vector<int>& edgeIds) {
    std::vector<int>& forward = forwardIds_;
    std::vector<int>& backward = backwardIds_;
    forward.clear();
    backward.clear();
    for (int id : edgeIds) {
        (edges_[id].direction > 0 ? forward : backward).push_back(id);
    }
    if (forward.empty() || backward.empty()) {
        return;
    }
    std::sort(backward.begin(), backward.end(),
              [&](int x, int y) { return edges_[x].tLow < edges_[y].tLow; });
    std::sort(forward.begin(), forward.end(),
              [&](int x, int y) { return tolerance(edges_[x]) < tolerance(edges_[y]); });
    double widest = 0.0;
    for (int id : backward) {
        widest = std::max(widest, tolerance(edges_[id]));
    }
    for (int id : forward) {
        Edge& edge = edges_[id];
        const double reach = tolerance(edge) + widest;
        auto it = std::lower_bound(backward.begin(), backward.end(), edge.tLow - reach,
                                   [&](int other, double t) { return edges_[other].tLow < t; });
        int best = -1;
        bool bestCrossed = false;
        double bestMisfit = 0.0;
        for (; it != backward.end() && edges_[*it].tLow <= edge.tLow + reach; ++it) {
            const Edge& other = edges_[*it];
            if (other.paired) {
                continue;
            }
            bool crossed = false;
            const double misfit = endpointMisfit(edge, other, crossed);
            if (misfit <= 1.0 && (best < 0 || misfit < bestMisfit)) {
                best = *it;
                bestCrossed = crossed;
                bestMisfit = misfit;
            }
        }
        if (best < 0) {
            continue;
        }
        Edge& other = edges_[best];
        edge.paired = true;
        other.paired = true;
        unite(edge.low, bestCrossed ? other.high : other.low);
        unite(edge.high, bestCrossed ? other.low : other.high);
    }
}

// pairWithinLine for a line of two edges, without its lists and sorts: the
// same tests on the same values.
void PolygonAssembler::pairTwoEdges(int first, int second) {
    const bool firstForward = edges_[first].direction > 0;
    if (firstForward == (edges_[second].direction > 0)) {
        return;
    }
    Edge& edge = edges_[firstForward ? first : second];
    Edge& other = edges_[firstForward ? second : first];
    const double reach = tolerance(edge) + std::max(0.0, tolerance(other));
    if (other.tLow < edge.tLow - reach || !(other.tLow <= edge.tLow + reach) || other.paired) {
        return;
    }
    bool crossed = false;
    if (!(endpointMisfit(edge, other, crossed) <= 1.0)) {
        return;
    }
    edge.paired = true;
    other.paired = true;
    unite(edge.low, crossed ? other.high : other.low);
    unite(edge.high, crossed ? other.low : other.high);
}

// How far apart the ends of two edges are, as a fraction of their error
// bounds (at most 1 when they agree); a very short edge may have its ends in
// either order along the line, so the crossed pairing is tried too.
double PolygonAssembler::endpointMisfit(const Edge& first, const Edge& second, bool& crossed) const {
    auto misfit = [&](int p, int q) {
        const double bound = cornerErrorOf(p) + cornerErrorOf(q);
        const double gap = chebyshev(cornerPoint(p), cornerPoint(q));
        return gap == 0.0 ? 0.0 : gap / bound;
    };
    const double straight = std::max(misfit(first.low, second.low), misfit(first.high, second.high));
    // edges that meet end to end have their crossed ends far apart: when one pair of them is
    // more than twice as far off as the straight pairing (a margin beyond any rounding of the
    // test), the crossed misfit is the larger without working it out
    const double bound = cornerErrorOf(first.low) + cornerErrorOf(second.high);
    if (chebyshev(cornerPoint(first.low), cornerPoint(second.high)) > 2.0 * straight * bound) {
        crossed = false;
        return straight;
    }
    const double across = std::max(misfit(first.low, second.high), misfit(first.high, second.low));
    crossed = across < straight;
    return std::min(straight, across);
}

int PolygonAssembler::find(int corner) {
    while (parent_[corner] != corner) {
        parent_[corner] = parent_[parent_[corner]];
        corner = parent_[corner];
    }
    return corner;
}

// The root of a set is its first corner in triangle order.
void PolygonAssembler::unite(int first, int second) {
    const int a = find(first);
    const int b = find(second);
    if (a < b) {
        parent_[b] = a;
    } else if (b < a) {
        parent_[a] = b;
    }
}

// One value per vertex: the corner of the best-conditioned pair of lines
// through it (largest |sin| of their angle), rounded to 15 significant digits.
void PolygonAssembler::placeVertices(const std::vector<Triangle>& triangles, AssembledPolygon& result) {
    const size_t cornerCount = 3 * triangles.size();
    vertexOf_.assign(cornerCount, -1);
    vertexFirstCorner_.clear();
    for (size_t c = 0; c < cornerCount; ++c) {
        const int root = find(static_cast<int>(c));
        if (vertexOf_[root] < 0) {
            vertexOf_[root] = static_cast<int>(vertexFirstCorner_.size());
            vertexFirstCorner_.push_back(root);
        }
        vertexOf_[c] = vertexOf_[root];
    }
    const size_t vertexCount = vertexFirstCorner_.size();
    // corners grouped by vertex
    std::vector<int>& start = vertexStart_;
    start.assign(vertexCount + 1, 0);
    for (size_t c = 0; c < cornerCount; ++c) {
        ++start[vertexOf_[c] + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    fill_.assign(start.begin(), start.end() - 1);
    cornersByVertex_.resize(cornerCount);
    for (size_t c = 0; c < cornerCount; ++c) {
        cornersByVertex_[fill_[vertexOf_[c]]++] = static_cast<int>(c);
    }
    double minX = cornerPoint(0).x, maxX = minX, minY = cornerPoint(0).y, maxY = minY;
    for (size_t c = 0; c < cornerCount; ++c) {
        const Point2d& p = cornerPoint(static_cast<int>(c));
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double placeLimit = 1e-9 * std::max(maxX - minX, maxY - minY);
    vertices_.assign(vertexCount, Point2d{});
    vertexErrors_.assign(vertexCount, 0.0f);
    auto line = [&](int id) -> const BoundaryLine& { return lineOf(id); };
    // lineAngle of a line, taken from the two entries of angles_ from `previous` on when
    // one of them has the same x and y terms bit for bit
    auto angleAfter = [&](int id, size_t previous) {
        const BoundaryLine& x = line(id);
        for (size_t k = previous; k < previous + 2; ++k) {
            const BoundaryLine& y = line(angles_[k].second);
            if (bitsOf(x.a) == bitsOf(y.a) && bitsOf(x.b) == bitsOf(y.b)) {
                return angles_[k].first;
            }
        }
        return lineAngle(x);
    };
    for (size_t v = 0; v < vertexCount; ++v) {
        const int firstCorner = start[v];
        const int endCorner = start[v + 1];
        // the best of the corners' own pairs
        int bestCorner = -1;
        double bestSine = -1.0;
        for (int i = firstCorner; i < endCorner; ++i) {
            const int corner = cornersByVertex_[i];
            const double sine = (*measures_)[triangleOf(corner)].cornerSines[placeOf(corner)];
            if (sine > bestSine) {
                bestSine = sine;
                bestCorner = corner;
            }
        }
        // pairs of lines from different corners
        int bestA = -1, bestB = -1;
        double crossSine = bestSine;
        auto take = [&](int x, int y, double sine) {
            if (sine > crossSine) {
                crossSine = sine;
                bestA = std::min(x, y);
                bestB = std::max(x, y);
            }
        };
        auto consider = [&](int x, int y) {
            // (the two lines of one triangle's corner have that corner's sine, which never wins)
            if (triangleOf(x) != triangleOf(y)) {
                take(x, y, sineBetween(line(x), line(y), lineNormOf(x), lineNormOf(y)));
            }
        };
        const size_t lineCount = 2 * static_cast<size_t>(endCorner - firstCorner);
        if (endCorner - firstCorner == 2) {
            // the same pairs as below for the commonest vertex, without the list: each line of
            // the first corner with each of the second's, unless either line is also the
            // other corner's (that pair is a corner's own, or a later copy's)
            const int first = cornersByVertex_[firstCorner];
            const int second = cornersByVertex_[firstCorner + 1];
            const int firstBase = first - static_cast<int>(placeOf(first));
            const int secondBase = second - static_cast<int>(placeOf(second));
            const int ids[4] = {
                firstBase + kCornerLines[placeOf(first)][0], firstBase + kCornerLines[placeOf(first)][1],
                secondBase + kCornerLines[placeOf(second)][0], secondBase + kCornerLines[placeOf(second)][1]};
            const BoundaryLine* lines[4];
            for (int i = 0; i < 4; ++i) {
                lines[i] = &line(ids[i]);
            }
            auto same = [&](int x, int y) {
                const BoundaryLine& u = *lines[x];
                const BoundaryLine& w = *lines[y];
                return bitsOf(u.a) == bitsOf(w.a) && bitsOf(u.b) == bitsOf(w.b) && bitsOf(u.c) == bitsOf(w.c);
            };
            bool shared[4];
            for (int i = 0; i < 4; ++i) {
                const int other = i < 2 ? 2 : 0;
                shared[i] = same(i, other) || same(i, other + 1);
            }
            for (int i = 0; i < 2; ++i) {
                for (int j = 2; j < 4 && !shared[i]; ++j) {
                    if (!shared[j]) {
                        take(ids[i], ids[j],
                             sineBetween(*lines[i], *lines[j], lineNormOf(ids[i]), lineNormOf(ids[j])));
                    }
                }
            }
        } else if (endCorner - firstCorner > 2) {
            if (lineCount <= kBruteForceLines) {
                // every pair of the corners' lines in order, each line once: the pairs of a
                // line's later copy (the same terms, from a neighbouring triangle) have the
                // sines of its first copy's pairs and come after them, so they never win;
                // nor does the pair of one corner's two lines, whose sine is that corner's
                collectDistinctLines(firstCorner, endCorner);
                const size_t count = distinctLines_.size();
                for (size_t i = 0; i < count; ++i) {
                    const DistinctLine& x = distinctLines_[i];
                    for (size_t j = i + 1; j < count; ++j) {
                        const DistinctLine& y = distinctLines_[j];
                        if ((x.corners & y.corners) == 0) {
                            take(x.id, y.id, sineBetween(line(x.id), line(y.id), x.norm, y.norm));
                        }
                    }
                }
            } else {
                // the pair nearest to a right angle: for each line, its neighbours
                // in angle order around the perpendicular direction
                angles_.clear();
                for (int i = firstCorner; i < endCorner; ++i) {
                    const int corner = cornersByVertex_[i];
                    // the previous corner's two lines, often the neighbouring triangle's of a fan
                    const size_t previous = angles_.size() - 2;
                    for (int which = 0; which < 2; ++which) {
                        const int id =
                            corner - static_cast<int>(placeOf(corner)) + kCornerLines[placeOf(corner)][which];
                        angles_.emplace_back(
                            i == firstCorner ? lineAngle(line(id)) : angleAfter(id, previous), id);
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
                    consider(id, angles[at % angles.size()].second);
                    consider(id, angles[(at + angles.size() - 1) % angles.size()].second);
                }
            }
        }
        Point2d value = cornerPoint(bestCorner);
        double error = cornerErrorOf(bestCorner);
        Point2d solved;
        int pair[2] = {ownLine(bestCorner, 0), ownLine(bestCorner, 1)};
        if (bestA >= 0 && solveCorner(line(bestA), line(bestB), solved)) {
            value = solved;
            error = cornerError(line(bestA), line(bestB), solved, lineNormOf(bestA),
                                lineNormOf(bestB));
            pair[0] = bestA;
            pair[1] = bestB;
        }
        // the shortest decimals within the pair's own bound (adding 0.0 turns a negative zero into zero)
        const double placement = placementError(line(pair[0]), line(pair[1]), value);
        vertices_[v] = Point2d{shortestWithin(value.x, placement) + 0.0, shortestWithin(value.y, placement) + 0.0};
        vertexErrors_[v] = static_cast<float>(placement);
        if (error > placeLimit / 2.0 &&
            disagreesWithOtherPair(firstCorner, endCorner, pair, value, error, placeLimit)) {
            ++result.unplacedVertices;
        }
    }
    releaseIfLarge(fill_);
    releaseIfLarge(cornersByVertex_);
    releaseIfLarge(vertexStart_);
}

// Whether the vertex placed at `value` (within `error`) from the lines
// `pair` lies farther than `limit` from where the best-conditioned corner
// whose two lines are both other lines places it: two independent placements
// that disagree. A vertex whose corners all share a line of the pair cannot
// be measured so, and counts as agreeing.
bool PolygonAssembler::disagreesWithOtherPair(int firstCorner, int endCorner, const int pair[2],
                                              const Point2d& value, double error, double limit) const {
    const BoundaryLine& first = lineOf(pair[0]);
    const BoundaryLine& second = lineOf(pair[1]);
    const auto isPairLine = [&](const BoundaryLine& l) {
        const auto same = [&](const BoundaryLine& m) {
            return bitsOf(l.a) == bitsOf(m.a) && bitsOf(l.b) == bitsOf(m.b) && bitsOf(l.c) == bitsOf(m.c);
        };
        return same(first) || same(second);
    };
    int other = -1;
    double otherSine = -1.0;
    for (int i = firstCorner; i < endCorner; ++i) {
        const int corner = cornersByVertex_[i];
        const double sine = (*measures_)[triangleOf(corner)].cornerSines[placeOf(corner)];
        if (sine > otherSine && !isPairLine(lineOf(ownLine(corner, 0))) && !isPairLine(lineOf(ownLine(corner, 1)))) {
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
void PolygonAssembler::collectDistinctLines(int firstCorner, int endCorner) {
    distinctLines_.clear();
    for (int i = firstCorner; i < endCorner; ++i) {
        const int corner = cornersByVertex_[i];
        const int base = corner - static_cast<int>(placeOf(corner));
        const BoundaryLine* lines = (*triangles_)[triangleOf(corner)].lines;
        for (int which = 0; which < 2; ++which) {
            const int m = kCornerLines[placeOf(corner)][which];
            const uint32_t cornerBit = uint32_t{1} << (i - firstCorner);
            const DistinctLine candidate{bitsOf(lines[m].a), bitsOf(lines[m].b), bitsOf(lines[m].c), base + m,
                                         cornerBit, lineNormOf(base + m)};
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

// Arcs u->v and v->u that remain cancel: they are interior. Among the arcs
// joining two vertices, the first ones of each way (in arc order) cancel
// each other, as many as the fewer way has.
void PolygonAssembler::cancelOppositeArcs() {
    const std::vector<Arc>& arcs = arcs_;
    cancelled_.assign(arcs.size(), 0);
    // the arcs by their lower vertex, each entry its higher vertex and its number
    std::vector<int>& start = vertexStart_;
    start.assign(vertices_.size() + 1, 0);
    for (const Arc& arc : arcs) {
        ++start[static_cast<size_t>(std::min(arc.from, arc.to)) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    fill_.assign(start.begin(), start.end() - 1);
    arcsByLowerVertex_.resize(arcs.size());
    for (size_t i = 0; i < arcs.size(); ++i) {
        const Arc& arc = arcs[i];
        arcsByLowerVertex_[static_cast<size_t>(fill_[std::min(arc.from, arc.to)]++)] =
            static_cast<uint64_t>(std::max(arc.from, arc.to)) << 32 | static_cast<uint64_t>(i);
    }
    for (size_t v = 0; v + 1 < start.size(); ++v) {
        const auto first = arcsByLowerVertex_.begin() + start[v];
        const auto last = arcsByLowerVertex_.begin() + start[v + 1];
        if (last - first < 2) {
            continue;
        }
        std::sort(first, last);
        for (auto group = first; group != last;) {
            auto end = group + 1;
            while (end != last && (*end >> 32) == (*group >> 32)) {
                ++end;
            }
            size_t ups = 0;
            size_t downs = 0;
            for (auto it = group; it != end; ++it) {
                const Arc& arc = arcs[static_cast<size_t>(*it & 0xffffffffu)];
                ++(arc.from < arc.to ? ups : downs);
            }
            const size_t pairs = std::min(ups, downs);
            ups = 0;
            downs = 0;
            for (auto it = group; it != end && (ups < pairs || downs < pairs); ++it) {
                const size_t i = static_cast<size_t>(*it & 0xffffffffu);
                size_t& taken = arcs[i].from < arcs[i].to ? ups : downs;
                if (taken < pairs) {
                    cancelled_[i] = 1;
                    ++taken;
                }
            }
            group = end;
        }
    }
}

void PolygonAssembler::traceRings(AssembledPolygon& result) {
    // boundary edges: the unpaired ones, as vertex to vertex
    std::vector<Arc>& arcs = arcs_;
    arcs.clear();
    for (const Edge& edge : edges_) {
        if (edge.paired) {
            continue;
        }
        const int low = vertexOf_[edge.low];
        const int high = vertexOf_[edge.high];
        if (low == high) {
            continue;
        }
        arcs.push_back(edge.direction > 0 ? Arc{low, high} : Arc{high, low});
    }
    for (const auto& [fromCorner, toCorner] : junctionArcs_) {
        const int from = vertexOf_[fromCorner];
        const int to = vertexOf_[toCorner];
        if (from != to) {
            arcs.push_back(Arc{from, to});
        }
    }
    cancelOppositeArcs();
    const std::vector<char>& cancelled = cancelled_;
    // outgoing arcs by vertex
    const size_t vertexCount = vertices_.size();
    std::vector<int>& start = vertexStart_;
    start.assign(vertexCount + 1, 0);
    for (size_t i = 0; i < arcs.size(); ++i) {
        if (!cancelled[i]) {
            ++start[arcs[i].from + 1];
        }
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    fill_.assign(start.begin(), start.end() - 1);
    std::vector<int>& outgoing = outgoing_;
    outgoing.resize(static_cast<size_t>(start.back()));
    for (size_t i = 0; i < arcs.size(); ++i) {
        if (!cancelled[i]) {
            outgoing[fill_[arcs[i].from]++] = static_cast<int>(i);
        }
    }
    std::vector<char>& used = usedArcs_;
    used.assign(arcs.size(), 0);
    // at a vertex with several ways on, the sharpest left turn keeps each ring simple
    auto nextArc = [&](int arriving) {
        const int at = arcs[arriving].to;
        int best = -1;
        double bestTurn = 0.0;
        for (int i = start[at]; i < start[at + 1]; ++i) {
            const int candidate = outgoing[i];
            if (used[candidate]) {
                continue;
            }
            if (best < 0 && i + 1 == start[at + 1]) {
                return candidate;
            }
            const Point2d& here = vertices_[at];
            const Point2d& back = vertices_[arcs[arriving].from];
            const Point2d& ahead = vertices_[arcs[candidate].to];
            double turn = std::atan2(back.y - here.y, back.x - here.x) -
                          std::atan2(ahead.y - here.y, ahead.x - here.x);
            while (turn <= 0.0) {
                turn += 2.0 * kPi;
            }
            while (turn > 2.0 * kPi) {
                turn -= 2.0 * kPi;
            }
            if (best < 0 || turn < bestTurn) {
                best = candidate;
                bestTurn = turn;
            }
        }
        return best;
    };
    std::vector<int>& ring = ringVertices_;
    struct TracedRing {
        int order;
        std::vector<Point2d> points;
        std::vector<float> errors;
    };
    std::vector<TracedRing> traced;
    for (size_t first = 0; first < arcs.size(); ++first) {
        if (cancelled[first] || used[first]) {
            continue;
        }
        ring.clear();
        int arc = static_cast<int>(first);
        const int startVertex = arcs[arc].from;
        for (;;) {
            used[arc] = 1;
            ring.push_back(arcs[arc].from);
            if (arcs[arc].to == startVertex) {
                break;
            }
            arc = nextArc(arc);
            if (arc < 0) {
                ++result.openChains;
                break;
            }
        }
        std::vector<Point2d> points;
        points.reserve(ring.size() + 1);
        for (auto it = ring.rbegin(); it != ring.rend(); ++it) {
            points.push_back(vertices_[*it]);
        }
        const double area = signedArea(points);
        if (ring.size() < 3 || area == 0.0) {
            continue;
        }
        // start at the vertex whose corner comes first in the object's triangles
        size_t startAt = 0;
        for (size_t i = 1; i < ring.size(); ++i) {
            if (vertexFirstCorner_[ring[ring.size() - 1 - i]] <
                vertexFirstCorner_[ring[ring.size() - 1 - startAt]]) {
                startAt = i;
            }
        }
        const int firstCorner = vertexFirstCorner_[ring[ring.size() - 1 - startAt]];
        std::rotate(points.begin(), points.begin() + static_cast<long>(startAt), points.end());
        points.push_back(points.front());
        std::vector<float> errors;
        errors.reserve(points.size());
        for (size_t i = 0; i < ring.size(); ++i) {
            errors.push_back(vertexErrors_[ring[(2 * ring.size() - 1 - startAt - i) % ring.size()]]);
        }
        errors.push_back(errors.front());
        // reversed, a ring traced with the object on its left runs clockwise around
        // an outer boundary and counter-clockwise around a hole
        traced.push_back(TracedRing{area < 0.0 ? firstCorner : firstCorner + static_cast<int>(3 * edges_.size()),
                                    std::move(points), std::move(errors)});
    }
    std::sort(traced.begin(), traced.end(),
              [](const TracedRing& x, const TracedRing& y) { return x.order < y.order; });
    for (TracedRing& entry : traced) {
        result.rings.push_back(std::move(entry.points));
        result.placementErrors.push_back(std::move(entry.errors));
    }
    releaseIfLarge(arcs_);
    releaseIfLarge(cancelled_);
    releaseIfLarge(usedArcs_);
    releaseIfLarge(arcsByLowerVertex_);
    releaseIfLarge(outgoing_);
    releaseIfLarge(ringVertices_);
    releaseIfLarge(vertexStart_);
    releaseIfLarge(fill_);
}

}  // namespace varq

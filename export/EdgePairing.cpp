#include "EdgePairing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>

#include "TwoThreads.h"

namespace varq {

namespace {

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

// The bits of a double as an integer that orders like the value; a term of
// a normalised line is never -0 (normaliseLine makes it +0).
int64_t orderedBits(double value) {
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


// The side of the triangle in the form normaliseLine gives its line.
int normalisedSide(const BoundaryLine& line) {
    if (line.b != 0.0) {
        return line.b < 0.0 ? line.side : -line.side;
    }
    return line.a > 0.0 ? line.side : -line.side;
}

// The line scaled so that b is -1 (or a is 1 for a vertical line), and the
// side of the triangle in that form.
void normaliseLine(const BoundaryLine& line, double key[3], int& side) {
    side = normalisedSide(line);
    if (line.b == -1.0) {
        // the usual form, a x - y: dividing by 1 changes nothing
        key[0] = line.a;
        key[1] = -1.0;
        key[2] = line.c;
    } else if (line.b != 0.0) {
        key[0] = line.a / -line.b;
        key[1] = -1.0;
        key[2] = line.c / -line.b;
    } else {
        key[0] = 1.0;
        key[1] = 0.0;
        key[2] = line.c / line.a;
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

// The positions along a line of norm `writtenNorm`, normalised by
// normaliseLine into `key`, of two points on it, p's at `first`.
void positionsOnLine(const BoundaryLine& line, const double key[3], double writtenNorm, const Point2d& p,
                     const Point2d& q, double& first, double& second) {
    const double norm = normalisedNorm(line, key, writtenNorm);
    auto position = [&](const Point2d& point) { return (point.x * key[1] - point.y * key[0]) / norm; };
    first = position(p);
    second = position(q);
}

// The same, normalising the line, and the line's side in that form.
void positionsOnLine(const BoundaryLine& line, double writtenNorm, const Point2d& p, const Point2d& q,
                     double& first, double& second, int& side) {
    double key[3];
    normaliseLine(line, key, side);
    positionsOnLine(line, key, writtenNorm, p, q, first, second);
}

}  // namespace

void EdgePairing::pair(const TriangleSet& set, bool generalPath, int threads) {
    set_ = &set;
    threads_ = threads;
    buildEdges(!generalPath, threads);
    parent_.resize(set.cornerCount());
    std::iota(parent_.begin(), parent_.end(), 0);
    junctionArcs_.clear();
    // exact lines first, then lines that differ in their last digits
    if (generalPath) {
        pairOpenEdges(0, 0);
    } else {
        pairExactLines(threads);
    }
    // the tolerant passes and the sweep only act where open edges of both
    // directions share a cell; a shared cell of 2^12 units lies within a cell
    // of 2^20 units in one of the eight grids, so one check stands for both
    if (generalPath || oppositeEdgesShareCell(kJunctionShift)) {
        for (int offsetMask = 0; offsetMask < 8; ++offsetMask) {
            pairOpenEdges(kTolerantShift, offsetMask);
        }
        // what is left unpaired on a line holding edges of both directions may be a T-junction
        sweepOpenEdges();
    }
}

void EdgePairing::groupLinesAhead(const TriangleLines* lines, size_t count) {
    size_t first = count - 1;
    if (count < kGroupAheadFrom) {
        // a small object's lines are grouped when it is assembled
        groupedTriangles_ = 0;
        return;
    }
    if (count == kGroupAheadFrom) {
        startLineGroups(0);
        first = 0;
    } else if (count != groupedTriangles_ + 1) {
        groupedTriangles_ = kOutOfStep;
        return;
    }
    collecting_ = TriangleSet(lines, nullptr, nullptr, nullptr, count);
    set_ = &collecting_;
    for (int id = static_cast<int>(3 * first); id < static_cast<int>(3 * count); ++id) {
        queueLine(id);
    }
    groupedTriangles_ = count;
}

// Puts a line in the group of its exact line kGroupLookAhead lines later, its
// slot of the table fetched from memory meanwhile; the lines join in their
// order all the same.
void EdgePairing::queueLine(int id) {
    const EdgeKey key = normalisedKey(id);
    if (storesLineKeys_) {
        lineKeys_[static_cast<size_t>(id)] = key;
    }
    const uint64_t hash = hashOfCell(cellOf(key, 0, 0));
    if (waitingEnd_ - waitingFrom_ == kGroupLookAhead) {
        const WaitingLine& first = waitingLines_[waitingFrom_++ % kGroupLookAhead];
        addToLineGroup(first.id, first.hash);
    }
    waitingLines_[waitingEnd_++ % kGroupLookAhead] = WaitingLine{id, hash};
    __builtin_prefetch(&lineTable_[lineSlotOf(hash)]);
}

// The lines queued and not yet grouped join their groups.
void EdgePairing::groupWaitingLines() {
    while (waitingFrom_ < waitingEnd_) {
        const WaitingLine& first = waitingLines_[waitingFrom_++ % kGroupLookAhead];
        addToLineGroup(first.id, first.hash);
    }
}

void EdgePairing::releaseCornerSets() { releaseIfLarge(parent_); }

void EdgePairing::releaseLargeStorage() {
    releaseIfLarge(edges_);
    releaseIfLarge(lowPositions_);
    releaseIfLarge(lineKeys_);
    releaseIfLarge(parent_);
    releaseIfLarge(junctionArcs_);
}

// Three edges per triangle, grouped by their lines. The lines are grouped
// first and their table given back before the edges are made, so that a
// large object does not hold both at once.
void EdgePairing::buildEdges(bool groupByLine, int threads) {
    const size_t count = set_->triangleCount();
    keepsLineKeys_ = false;
    if (groupByLine) {
        const bool groupedAhead = groupedTriangles_ == count && count > 0 &&
                                  collecting_.linesData() == set_->linesData();
        if (groupedAhead) {
            groupWaitingLines();
        } else {
            groupLines();
        }
        releaseIfLarge(lineTable_);
    }
    groupedTriangles_ = 0;
    edges_.assign(count * 3, Edge{});
    keepsPositions_ = count < kPositionsKeptBelow;
    if (keepsPositions_ && lowPositions_.size() < count * 3) {
        lowPositions_.resize(count * 3);
    }
    const bool twoThreads = threads > 1 && count >= kTrianglesForTwoThreads;
    const size_t half = count / 2;
    runOnOneOrTwoThreads(twoThreads, [&] { addTriangleEdges(0, half); }, [&] { addTriangleEdges(half, count); });
}

// Puts every line of the set in the group of its exact line. A line joins
// its group kGroupLookAhead lines after its hash was worked out, its slot of
// the table fetched from memory meanwhile; the lines join in their order all
// the same.
void EdgePairing::groupLines() {
    const size_t lineCount = set_->cornerCount();
    startLineGroups(lineCount);
    // a small object's normalised lines are kept for the stages after (24 bytes a line)
    storesLineKeys_ = set_->triangleCount() < kPositionsKeptBelow;
    if (storesLineKeys_ && lineKeys_.size() < lineCount) {
        lineKeys_.resize(lineCount);
    }
    for (size_t id = 0; id < lineCount; ++id) {
        queueLine(static_cast<int>(id));
    }
    groupWaitingLines();
    keepsLineKeys_ = storesLineKeys_;
    storesLineKeys_ = false;
}

// The edges of triangles [from, to) (triangle k's edge m on its line m, edge
// 3k + m), each directed so that the object lies on its left. The direction comes from the triangle's corners
// when they fix its turn beyond their error, and from the half-planes'
// relations otherwise (a sliver's solved corners may lie on the wrong side of
// each other).
void EdgePairing::addTriangleEdges(size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
        addTriangleEdges(k);
    }
}

void EdgePairing::addTriangleEdges(size_t k) {
    const int base = static_cast<int>(3 * k);
    const Point2d corners[3] = {cornerPoint(base), cornerPoint(base + 1), cornerPoint(base + 2)};
    const Point2d& p12 = corners[0];
    const Point2d& p23 = corners[1];
    const Point2d& p13 = corners[2];
    const double cross = (p23.x - p12.x) * (p13.y - p12.y) - (p23.y - p12.y) * (p13.x - p12.x);
    const LongestSide longest(p12, p23, p13);
    const double error = set_->cornerErrorOf(base, corners[0]) + set_->cornerErrorOf(base + 1, corners[1]) +
                         set_->cornerErrorOf(base + 2, corners[2]);
    bool turnIsClear = std::fabs(cross) > 4.0 * longest.high() * error;
    if (!turnIsClear && std::fabs(cross) > 4.0 * longest.low() * error) {
        turnIsClear = std::fabs(cross) > 4.0 * longest.exact() * error;
    }
    const bool counterClockwise = cross > 0.0;
    const TriangleLines& lines = set_->linesData()[k];
    const double* norms = set_->normsData()[k].values;
    for (int m = 0; m < 3; ++m) {
        int side = 0;
        double tp = 0.0;
        double tq = 0.0;
        const int p = kEdgeCorners[m][0];
        const int q = kEdgeCorners[m][1];
        const BoundaryLine line = lines.line(static_cast<size_t>(m));
        double computed[3];
        const double* key = computed;
        if (keepsLineKeys_) {
            key = lineKeys_[static_cast<size_t>(base + m)].data();
            side = normalisedSide(line);
        } else {
            normaliseLine(line, computed, side);
        }
        positionsOnLine(line, key, norms[m], corners[p], corners[q], tp, tq);
        Edge edge;
        edge.lowPlace = static_cast<uint8_t>(tp <= tq ? p : q) & 3u;
        edge.highPlace = static_cast<uint8_t>(tp <= tq ? q : p) & 3u;
        edge.paired = 0;
        if (turnIsClear || side == 0) {
            const int from = counterClockwise ? kCounterClockwiseFrom[m] : kCounterClockwiseTo[m];
            edge.forward = from == edge.lowPlace ? 1 : 0;
        } else {
            edge.forward = side > 0 ? 1 : 0;
        }
        edges_[static_cast<size_t>(base + m)] = edge;
        if (keepsPositions_) {
            lowPositions_[static_cast<size_t>(base + m)] = std::min(tp, tq);
        }
    }
}

// (as addTriangleEdges works it out)
double EdgePairing::tLowOf(int id) const {
    if (keepsPositions_) {
        return lowPositions_[static_cast<size_t>(id)];
    }
    const int base = id - static_cast<int>(TriangleSet::placeOf(id));
    const int* ends = kEdgeCorners[TriangleSet::placeOf(id)];
    double tp = 0.0;
    double tq = 0.0;
    int side = 0;
    positionsOnLine(lineOf(id), set_->lineNormOf(id), cornerPoint(base + ends[0]), cornerPoint(base + ends[1]), tp,
                    tq, side);
    return std::min(tp, tq);
}

// The same, given the edge's ends.
double EdgePairing::tLowOf(int id, const EdgeEnds& ends) const {
    if (keepsPositions_) {
        return lowPositions_[static_cast<size_t>(id)];
    }
    const size_t place = TriangleSet::placeOf(id);
    // the corners the edge's line joins, in the order of kEdgeCorners
    const bool lowFirst = ends.lowPlace == kEdgeCorners[place][0];
    double tp = 0.0;
    double tq = 0.0;
    int side = 0;
    positionsOnLine(lineOf(id), set_->lineNormOf(id), lowFirst ? ends.low : ends.high, lowFirst ? ends.high : ends.low,
                    tp, tq, side);
    return std::min(tp, tq);
}

std::vector<int> EdgePairing::openEdges() const {
    std::vector<int> open;
    for (size_t i = 0; i < edges_.size(); ++i) {
        if (edges_[i].paired == 0) {
            open.push_back(static_cast<int>(i));
        }
    }
    return open;
}

// The normalised line of an edge, from the triangle's line it lies on (edge
// k·3 + m is line m of triangle k); worked out again where needed rather
// than kept, which keeps the edges of a large object small.
EdgePairing::EdgeKey EdgePairing::edgeKey(int id) const {
    if (keepsLineKeys_) {
        return lineKeys_[static_cast<size_t>(id)];
    }
    return normalisedKey(id);
}

EdgePairing::EdgeKey EdgePairing::normalisedKey(int id) const {
    EdgeKey key;
    int side = 0;
    normaliseLine(lineOf(id), key.data(), side);
    return key;
}

// An edge's line with its terms cut to `shift` bits fewer, the cells offset
// by half a cell per term as `offsetMask` says.
EdgePairing::LineCell EdgePairing::lineCell(int id, int shift, int offsetMask) const {
    return cellOf(edgeKey(id), shift, offsetMask);
}

uint64_t EdgePairing::hashOfCell(const LineCell& cell) {
    uint64_t hash = 0;
    for (int64_t term : cell) {
        hash = (hash ^ static_cast<uint64_t>(term)) * 0x9e3779b97f4a7c15ULL;
    }
    return hash;
}

EdgePairing::LineCell EdgePairing::cellOf(const EdgeKey& key, int shift, int offsetMask) {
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
std::vector<EdgePairing::LineEntry> EdgePairing::sortedByLine(const std::vector<int>& ids,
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
// up beside its neighbours. A slot holds the number of the cell's first open
// edge and bits of the cell's hash (4 bytes a slot); the cell itself is worked
// out again from that edge's line only where those bits match. A large
// object's table is two halves, each cell in the half its hash says, filled
// and then looked up on two threads.
bool EdgePairing::oppositeEdgesShareCell(int shift) {
    openIds_.clear();
    openDirections_.clear();
    // (counted first: a large object's lists are made once, without copies as they grow)
    const size_t openCount = static_cast<size_t>(
        std::count_if(edges_.begin(), edges_.end(), [](const Edge& edge) { return edge.paired == 0; }));
    if (openCount < 2) {
        return false;
    }
    openIds_.reserve(openCount);
    openDirections_.reserve(openCount);
    for (size_t i = 0; i < edges_.size(); ++i) {
        if (edges_[i].paired == 0) {
            openIds_.push_back(static_cast<int>(i));
            openDirections_.push_back(static_cast<uint8_t>(edges_[i].forward != 0 ? 1 : 2));
        }
    }
    const OpenCellTable table(*this, shift, openCount, threads_ > 1 && openCount >= kTrianglesForTwoThreads ? 2 : 1);
    // each part of the table filled, then its share of the edges looked up, on a thread of its own
    const size_t parts = table.parts();
    const auto inParts = [parts](const std::function<void(size_t)>& work) {
        if (parts == 2) {
            runOnTwoThreads([&] { work(0); }, [&] { work(1); });
        } else {
            work(0);
        }
    };
    std::atomic<bool> found{false};
    inParts([&](size_t part) { table.fill(part, found); });
    if (!found.load()) {
        inParts([&](size_t part) {
            table.lookUpNeighbours(openCount * part / parts, openCount * (part + 1) / parts, found);
        });
    }
    const bool shared = found.load();
    releaseIfLarge(openIds_);
    releaseIfLarge(openDirections_);
    releaseIfLarge(cellTable_);
    releaseIfLarge(cellBits_);
    return shared;
}

EdgePairing::OpenCellTable::OpenCellTable(EdgePairing& pairing, int shift, size_t openCount, size_t parts)
    : pairing_(pairing), shift_(shift), openCount_(openCount), parts_(parts), tags_(openCount) {
    const size_t capacity = tags_.capacity();
    partSlots_ = capacity / parts;
    pairing.cellTable_.assign(capacity, kEmptyCell);
    // a bit per cell hash, 16 or more a cell: a clear bit spares the look-up of a neighbour
    pairing.cellBits_.assign(capacity / 4, 0);
    partBits_ = 64 * pairing.cellBits_.size() / parts;
}

// the line's first and last terms' half-cells, its middle term's cell
inline EdgePairing::LineCell EdgePairing::OpenCellTable::cellOf(size_t k) const {
    const EdgeKey key = pairing_.edgeKey(pairing_.openIds_[k]);
    return LineCell{orderedBits(key[0]) >> (shift_ - 1), orderedBits(key[1]) >> shift_,
                    orderedBits(key[2]) >> (shift_ - 1)};
}

// The slot of a cell in its part of the table, or the empty slot where it would go.
inline uint32_t& EdgePairing::OpenCellTable::slotOf(const LineCell& cell, uint64_t hash) const {
    const size_t base = partOf(hash) * partSlots_;
    size_t slot = static_cast<size_t>(hash >> 32) & (partSlots_ - 1);
    const uint32_t tag = tags_.tagOf(hash);
    for (;;) {
        uint32_t& entry = pairing_.cellTable_[base + slot];
        if (entry == kEmptyCell || (tags_.matches(entry, tag) && sameCell(cellOf(tags_.indexOf(entry)), cell))) {
            return entry;
        }
        slot = (slot + 1) & (partSlots_ - 1);
    }
}

inline size_t EdgePairing::OpenCellTable::bitOf(uint64_t hash) const {
    return partOf(hash) * partBits_ + (static_cast<size_t>(hash) & (partBits_ - 1));
}

// Puts the open edges whose cells fall in part `part` of the table, each cell
// noting the directions of its edges with its first edge's (two bits up);
// sets `found` on a cell of both directions, and stops when it is set.
void EdgePairing::OpenCellTable::fill(size_t part, std::atomic<bool>& found) const {
    LargeVector<uint8_t>& directions = pairing_.openDirections_;
    LargeVector<uint64_t>& bits = pairing_.cellBits_;
    for (size_t k = 0; k < openCount_; ++k) {
        const LineCell cell = cellOf(k);
        const uint64_t hash = hashOfCell(cell);
        if (partOf(hash) != part) {
            continue;
        }
        uint32_t& entry = slotOf(cell, hash);
        if (entry == kEmptyCell) {
            entry = static_cast<uint32_t>(k) | tags_.tagOf(hash);
            const size_t bit = bitOf(hash);
            bits[bit >> 6] |= uint64_t{1} << (bit & 63);
        }
        uint8_t& first = directions[tags_.indexOf(entry)];
        first = static_cast<uint8_t>(first | (directions[k] << 2));
        if ((first >> 2) == 3 || ((k & 1023) == 0 && found.load(std::memory_order_relaxed))) {
            found.store(true);
            return;
        }
    }
}

// Looks up the cells of open edges [from, to) that are their cells' first
// beside their neighbours: each cell with the neighbours after it (the others
// look at it from theirs). A cell holds one direction here, so a neighbour
// shares when it holds the other: `found` is then set.
void EdgePairing::OpenCellTable::lookUpNeighbours(size_t from, size_t to, std::atomic<bool>& found) const {
    const LargeVector<uint8_t>& directions = pairing_.openDirections_;
    const LargeVector<uint64_t>& bits = pairing_.cellBits_;
    constexpr int kNeighbours[4][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t k = from; k < to; ++k) {
        const uint8_t own = static_cast<uint8_t>(directions[k] >> 2);
        if (own == 0) {
            continue;  // the cell was looked at from its first edge
        }
        if ((k & 1023) == 0 && found.load(std::memory_order_relaxed)) {
            return;
        }
        const LineCell cell = cellOf(k);
        for (const auto& [first, last] : kNeighbours) {
            const LineCell neighbourCell{cell[0] + first, cell[1], cell[2] + last};
            const uint64_t hash = hashOfCell(neighbourCell);
            const size_t bit = bitOf(hash);
            if (((bits[bit >> 6] >> (bit & 63)) & 1) == 0) {
                continue;
            }
            const uint32_t neighbour = slotOf(neighbourCell, hash);
            if (neighbour != kEmptyCell && (directions[tags_.indexOf(neighbour)] >> 2) != own) {
                found.store(true);
                return;
            }
        }
    }
}

// Makes ready to group `edgeCount` edges by their exact line, or edges
// grouped as they come (0: the table grows as it fills).
void EdgePairing::startLineGroups(size_t edgeCount) {
    // at most three quarters full
    size_t capacity = edgeCount == 0 ? std::max<size_t>(16, lineTable_.size()) : 16;
    while (4 * edgeCount > 3 * capacity) {
        capacity *= 2;
    }
    emptyLineTable(capacity);
    waitingFrom_ = 0;
    waitingEnd_ = 0;
    groupHead_.clear();
    nextInGroup_.assign(edgeCount, -1);
}

// Puts an edge in the group of its exact line (its cell at shift 0, whose
// hash is `hash`: see hashOfCell). A group's edges are chained from the
// latest to the first; a slot holds a group, whose latest edge gives its
// line when the slot's tag matches.
void EdgePairing::addToLineGroup(int id, uint64_t hash) {
    if (static_cast<size_t>(id) >= nextInGroup_.size()) {
        // grouped as it comes
        nextInGroup_.push_back(-1);
    }
    const uint32_t tag = lineTagOf(hash);
    size_t slot = lineSlotOf(hash);
    while (lineTable_[slot] != kEmptyLineSlot &&
           ((lineTable_[slot] & ~lineGroupMask_) != tag || !sameLineCell(groupHead_[groupOfSlot(slot)], id))) {
        slot = (slot + 1) & lineTableMask_;
    }
    uint32_t& entry = lineTable_[slot];
    if (entry == kEmptyLineSlot) {
        entry = tag | static_cast<uint32_t>(groupHead_.size() + 1);
        groupHead_.push_back(id);
        if (4 * groupHead_.size() > 3 * (lineTableMask_ + 1)) {
            growLineTable();
        }
    } else {
        int& head = groupHead_[groupOfSlot(slot)];
        nextInGroup_[static_cast<size_t>(id)] = head;
        head = id;
    }
}

// The first `capacity` slots of the line table (a power of two) made its
// slots, every one empty. A slot holds its group's number plus one in the
// bits that the table's size needs (a table at most three quarters full has
// fewer groups than slots), and bits of the line's hash above them.
void EdgePairing::emptyLineTable(size_t capacity) {
    if (lineTable_.size() < capacity) {
        lineTable_.assign(capacity, kEmptyLineSlot);
    } else {
        std::fill(lineTable_.begin(), lineTable_.begin() + static_cast<long>(capacity), kEmptyLineSlot);
    }
    lineTableMask_ = capacity - 1;
    lineGroupMask_ = capacity - 1 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(capacity - 1);
}

// Twice the slots, every group placed again by its latest edge's line.
void EdgePairing::growLineTable() {
    const size_t capacity = 2 * (lineTableMask_ + 1);
    emptyLineTable(capacity);
    for (size_t group = 0; group < groupHead_.size(); ++group) {
        placeLineGroup(group, hashOfCell(lineCell(groupHead_[group], 0, 0)));
    }
}

// Puts a group (of a line no other group has) in the first empty slot from its hash's.
void EdgePairing::placeLineGroup(size_t group, uint64_t hash) {
    size_t slot = lineSlotOf(hash);
    while (lineTable_[slot] != kEmptyLineSlot) {
        slot = (slot + 1) & lineTableMask_;
    }
    lineTable_[slot] = lineTagOf(hash) | static_cast<uint32_t>(group + 1);
}

// Pairs the edges of every line, as pairOpenEdges(0, 0) does, with the edges
// grouped by line (as buildEdges made them) instead of sorted. The order of a
// group's edges does not change what pairWithinLine makes of them unless two
// of its backward edges start at the same place or two of its forward edges
// have the same tolerance (its sorts would order them as they came); an
// object with such a group is left to pairOpenEdges, whose sort fixes that
// order.
void EdgePairing::pairExactLines(int threads) {
    bool anyOrderMatters = false;
    for (size_t group = 0; group < groupHead_.size() && !anyOrderMatters; ++group) {
        anyOrderMatters = !orderFree(groupHead_[group]);
    }
    if (!anyOrderMatters) {
        const size_t groups = groupHead_.size();
        if (threads > 1 && edges_.size() >= 3 * kTrianglesForTwoThreads) {
            // every other block of lines on a thread of its own (the lines of the first
            // triangles are mostly the boundary's, with no edge to pair); the other's
            // pairs joined here after
            LinePairer other;
            other.defersJoins = true;
            other.deferred.reserve(groups / 3);
            runOnTwoThreads([&] { pairLineBlocks(0, groups, pairer_, 2); },
                            [&] { pairLineBlocks(1, groups, other, 2); });
            for (const DeferredPair& found : other.deferred) {
                const bool crossed = found.edge < 0;
                joinEnds(crossed ? ~found.edge : found.edge, found.other, crossed);
            }
        } else {
            pairLineGroups(0, groups, pairer_);
        }
    }
    releaseIfLarge(lineTable_);
    releaseIfLarge(groupHead_);
    releaseIfLarge(nextInGroup_);
    releaseIfLarge(pairer_.run);
    if (anyOrderMatters) {
        pairOpenEdges(0, 0);
    }
}

// Pairs the edges of the line groups in blocks `firstBlock`, `firstBlock` +
// `blockStep` and so on (kGroupBlock groups a block) up to group `groupCount`.
void EdgePairing::pairLineBlocks(size_t firstBlock, size_t groupCount, LinePairer& pairer, size_t blockStep) {
    for (size_t from = firstBlock * kGroupBlock; from < groupCount; from += blockStep * kGroupBlock) {
        pairLineGroups(from, std::min(groupCount, from + kGroupBlock), pairer);
    }
}

// Pairs the edges of line groups [fromGroup, toGroup).
void EdgePairing::pairLineGroups(size_t fromGroup, size_t toGroup, LinePairer& pairer) {
    std::vector<int>& run = pairer.run;
    for (size_t group = fromGroup; group < toGroup; ++group) {
        const int first = groupHead_[group];
        const int second = nextInGroup_[static_cast<size_t>(first)];
        if (second < 0) {
            continue;
        }
        if (nextInGroup_[static_cast<size_t>(second)] < 0) {
            // most lines hold two edges, one triangle's on each side
            pairTwoEdges(first, second, pairer);
            continue;
        }
        run.clear();
        for (int id = first; id >= 0; id = nextInGroup_[static_cast<size_t>(id)]) {
            run.push_back(id);
        }
        pairWithinLine(run, pairer);
    }
}

// Whether edge `first` lies on the line whose cell (see lineCell) edge `second`
// has: at once when their triangles wrote the line with the same terms.
bool EdgePairing::sameLineCell(int first, int second) const {
    if (storesLineKeys_) {
        // (both lines were normalised as they were queued: the same cell is the same terms)
        const EdgeKey& firstKey = lineKeys_[static_cast<size_t>(first)];
        const EdgeKey& secondKey = lineKeys_[static_cast<size_t>(second)];
        return bitsOf(firstKey[0]) == bitsOf(secondKey[0]) && bitsOf(firstKey[1]) == bitsOf(secondKey[1]) &&
               bitsOf(firstKey[2]) == bitsOf(secondKey[2]);
    }
    const BoundaryLine& x = lineOf(first);
    const BoundaryLine& y = lineOf(second);
    if (sameTerms(x, y)) {
        return true;
    }
    return sameCell(lineCell(first, 0, 0), lineCell(second, 0, 0));
}

// Whether pairWithinLine makes the same of a group's edges (chained from
// `first`) in any order: true when one direction has none of them, or when
// the backward edges' starts differ and so do the forward edges' tolerances.
bool EdgePairing::orderFree(int first) {
    const int second = nextInGroup_[static_cast<size_t>(first)];
    if (second < 0 || nextInGroup_[static_cast<size_t>(second)] < 0) {
        return true;  // one edge, or two
    }
    std::vector<double>& forward = forwardKeys_;
    std::vector<double>& backward = backwardKeys_;
    forward.clear();
    backward.clear();
    for (int id = first; id >= 0; id = nextInGroup_[static_cast<size_t>(id)]) {
        if (this->forward(id)) {
            forward.push_back(tolerance(id));
        } else {
            backward.push_back(tLowOf(id));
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
void EdgePairing::pairOpenEdges(int shift, int offsetMask) {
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
            if (!paired(lines[k].id)) {
                run.push_back(lines[k].id);
            }
        }
        if (run.size() >= 2) {
            pairWithinLine(run, pairer_);
        }
        i = j;
    }
}

// Sweeps the edges left open, line by line. Edges whose lines share a cell of
// about 2^20 units in the last place in any of the eight offset grids are
// clustered first, so that every edge of a line is swept together.
void EdgePairing::sweepOpenEdges() {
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
                if (tolerance(id) < tolerance(reference)) {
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

bool EdgePairing::liesOnLine(int edgeId, int referenceId) const {
    const EdgeKey key = edgeKey(referenceId);
    const double* line = key.data();
    const double norm = std::hypot(line[0], line[1]);
    const Point2d& anchor = cornerPoint(lowOf(referenceId));
    const double slack = 2.0 * lineError(BoundaryLine{line[0], line[1], line[2], 1}, anchor);
    auto near = [&](int corner) {
        const Point2d& p = cornerPoint(corner);
        return std::fabs(line[0] * p.x + line[1] * p.y - line[2]) / norm <= cornerErrorOf(corner) + slack;
    };
    return near(lowOf(edgeId)) && near(highOf(edgeId));
}

// Sweeps the open edges of one line: their ends, clustered along the line
// within their error bounds, are stations; between two stations the line is
// boundary when triangles lie on one side of it only. Used where edges do not
// pair whole, as when a corner lies inside another triangle's edge.
void EdgePairing::resolveJunctions(const std::vector<int>& members, int reference) {
    bool forward = false;
    bool backward = false;
    for (int id : members) {
        (this->forward(id) ? forward : backward) = true;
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
        for (int corner : {lowOf(members[m]), highOf(members[m])}) {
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
        std::vector<int>& side = this->forward(members[m]) ? left : right;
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
        edges_[static_cast<size_t>(id)].paired = 1;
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
void EdgePairing::pairWithinLine(const std::vector<int>& edgeIds, LinePairer& pairer) {
    std::vector<int>& forward = pairer.forwardIds;
    std::vector<PlacedEdge>& backward = pairer.backwardEdges;
    forward.clear();
    backward.clear();
    for (int id : edgeIds) {
        if (this->forward(id)) {
            forward.push_back(id);
        } else {
            backward.push_back(PlacedEdge{tLowOf(id), id});
        }
    }
    if (forward.empty() || backward.empty()) {
        return;
    }
    std::sort(backward.begin(), backward.end(), [](const PlacedEdge& x, const PlacedEdge& y) { return x.tLow < y.tLow; });
    std::sort(forward.begin(), forward.end(), [&](int x, int y) { return tolerance(x) < tolerance(y); });
    double widest = 0.0;
    for (const PlacedEdge& placed : backward) {
        widest = std::max(widest, tolerance(placed.id));
    }
    for (int id : forward) {
        const double reach = tolerance(id) + widest;
        const double tLow = tLowOf(id);
        auto it = std::lower_bound(backward.begin(), backward.end(), tLow - reach,
                                   [](const PlacedEdge& other, double t) { return other.tLow < t; });
        int best = -1;
        bool bestCrossed = false;
        double bestMisfit = 0.0;
        for (; it != backward.end() && it->tLow <= tLow + reach; ++it) {
            if (paired(it->id)) {
                continue;
            }
            bool crossed = false;
            const double misfit = endpointMisfit(id, it->id, crossed);
            if (misfit <= 1.0 && (best < 0 || misfit < bestMisfit)) {
                best = it->id;
                bestCrossed = crossed;
                bestMisfit = misfit;
            }
        }
        if (best < 0) {
            continue;
        }
        pairEdges(id, best, bestCrossed, pairer);
    }
}

// pairWithinLine for a line of two edges, without its lists and sorts: the
// same tests on the same values.
void EdgePairing::pairTwoEdges(int first, int second, LinePairer& pairer) {
    const bool firstForward = forward(first);
    if (firstForward == forward(second)) {
        return;
    }
    const int edge = firstForward ? first : second;
    const int other = firstForward ? second : first;
    if (paired(other)) {
        return;
    }
    // each end's corner and bound worked out once (a very large object's are not kept)
    const EdgeEnds edgeEnds = endsOf(edge);
    const EdgeEnds otherEnds = endsOf(other);
    const double reach = edgeEnds.tolerance() + std::max(0.0, otherEnds.tolerance());
    const double edgeLow = tLowOf(edge, edgeEnds);
    const double otherLow = tLowOf(other, otherEnds);
    if (otherLow < edgeLow - reach || !(otherLow <= edgeLow + reach)) {
        return;
    }
    bool crossed = false;
    if (!(endpointMisfit(edgeEnds, otherEnds, crossed) <= 1.0)) {
        return;
    }
    pairEdges(edge, other, crossed, pairer);
}

// Marks a forward edge and a backward one paired, and joins their ends
// (see joinEnds), or leaves that to the pairer's owner.
void EdgePairing::pairEdges(int edge, int other, bool crossed, LinePairer& pairer) {
    edges_[static_cast<size_t>(edge)].paired = 1;
    edges_[static_cast<size_t>(other)].paired = 1;
    if (pairer.defersJoins) {
        pairer.deferred.push_back(DeferredPair{crossed ? ~edge : edge, other});
    } else {
        joinEnds(edge, other, crossed);
    }
}

// Joins the ends of two paired edges (the forward edge's low end with the
// other's high end when `crossed`). The set of corners a join makes, and its
// root, do not depend on the order of the joins.
void EdgePairing::joinEnds(int edge, int other, bool crossed) {
    unite(lowOf(edge), crossed ? highOf(other) : lowOf(other));
    unite(highOf(edge), crossed ? lowOf(other) : highOf(other));
}

EdgePairing::EdgeEnds EdgePairing::endsOf(int id) const {
    const size_t k = TriangleSet::triangleOf(id);
    const Edge edge = edges_[static_cast<size_t>(id)];
    const Point2d lowPoint = set_->cornerPoint(k, edge.lowPlace);
    const Point2d highPoint = set_->cornerPoint(k, edge.highPlace);
    return EdgeEnds{lowPoint, highPoint, set_->cornerErrorOf(k, edge.lowPlace, lowPoint),
                    set_->cornerErrorOf(k, edge.highPlace, highPoint), edge.lowPlace};
}

double EdgePairing::endpointMisfit(int first, int second, bool& crossed) const {
    return endpointMisfit(endsOf(first), endsOf(second), crossed);
}

// How far apart the ends of two edges are, as a fraction of their error
// bounds (at most 1 when they agree); a very short edge may have its ends in
// either order along the line, so the crossed pairing is tried too.
double EdgePairing::endpointMisfit(const EdgeEnds& first, const EdgeEnds& second, bool& crossed) {
    auto misfit = [](const Point2d& p, double pError, const Point2d& q, double qError) {
        const double bound = pError + qError;
        const double gap = chebyshev(p, q);
        return gap == 0.0 ? 0.0 : gap / bound;
    };
    const double straight = std::max(misfit(first.low, first.lowError, second.low, second.lowError),
                                     misfit(first.high, first.highError, second.high, second.highError));
    // edges that meet end to end have their crossed ends far apart: when one pair of them is
    // more than twice as far off as the straight pairing (a margin beyond any rounding of the
    // test), the crossed misfit is the larger without working it out
    const double bound = first.lowError + second.highError;
    if (chebyshev(first.low, second.high) > 2.0 * straight * bound) {
        crossed = false;
        return straight;
    }
    const double across = std::max(misfit(first.low, first.lowError, second.high, second.highError),
                                   misfit(first.high, first.highError, second.low, second.lowError));
    crossed = across < straight;
    return std::min(straight, across);
}

int EdgePairing::find(int corner) {
    while (parent_[corner] != corner) {
        parent_[corner] = parent_[parent_[corner]];
        corner = parent_[corner];
    }
    return corner;
}

// The root of a set is its first corner in triangle order.
void EdgePairing::unite(int first, int second) {
    const int a = find(first);
    const int b = find(second);
    if (a < b) {
        parent_[b] = a;
    } else if (b < a) {
        parent_[a] = b;
    }
}


}  // namespace varq

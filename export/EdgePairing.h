#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "SlotTags.h"
#include "TriangleSet.h"

namespace varq {

// The first stage of assembling an object: its triangles' edges, and which of
// them pair up as shared edges.
//
// Shared edges are found by topology: two triangles that share an edge write
// the same line, each on its own side of it, so edges are keyed by their line
// and, among the edges of one line, paired when their endpoints agree within
// the corners' error bounds. Corners joined by shared edges are one vertex
// (union-find). Where a corner lies inside another triangle's edge (a
// T-junction, as left by a dropped zero-area triangle), the edges of that line
// are swept instead: the pieces of the line covered on one side only are
// boundary (junction arcs). Cost: hashing (exact lines) and sorting (the
// tolerant passes) the edges, so near-linear in the number of triangles.
//
// The usual path groups the edges of each exact line in a hash table, pairs a
// line of two edges without lists or sorts, and runs the tolerant passes and
// the sweep only where open edges of both directions share a line cell. The
// general path sorts the edges by line and always runs the tolerant passes
// and the sweep; both pair the same edges.
class EdgePairing {
public:
    // Edge l lies on line l of the triangle set, between two corners of its
    // triangle. (1 byte: a large object has three a triangle. Its ends'
    // positions along the line are worked out again where needed: tLowOf.)
    struct Edge {
        uint8_t lowPlace : 2;   // the place in its triangle of the corner at the lower position along the line
        uint8_t highPlace : 2;  // and of the corner at the higher position
        uint8_t forward : 1;    // 1 when the object's boundary runs from low to high
        uint8_t paired : 1;
        // the corners at its ends, given the edge's number
        static int low(int id, const Edge& edge) { return cornerOf(id, edge.lowPlace); }
        static int high(int id, const Edge& edge) { return cornerOf(id, edge.highPlace); }

    private:
        static int cornerOf(int id, int place) { return id - static_cast<int>(TriangleSet::placeOf(id)) + place; }
    };

    // Builds the edges of the set's triangles and pairs them; the set must
    // outlive the next call. Lines grouped ahead (groupLinesAhead) serve when
    // they are those of the set's triangles (as many, where the set has them),
    // and are used up either way. A large object's edges are built, and its
    // lines' edges paired, on two threads where `threads` allows it (each
    // triangle's edges, and each line's pairs, depend on it alone).
    void pair(const TriangleSet& set, bool generalPath, int threads = 1);
    // Puts the lines of the last of `count` triangles (the object being
    // collected, triangle by triangle: 1 starts an object) in the groups of
    // their exact lines, so that a large object's lines are grouped while the
    // rest of it is still being read: from its kGroupAheadFrom-th triangle on
    // (those before it then at once). The triangles may move between calls.
    void groupLinesAhead(const TriangleLines* lines, size_t count);
    static constexpr size_t kGroupAheadFrom = 4096;
    // From this many triangles on, an object's edges are built and paired on two threads.
    static constexpr size_t kTrianglesForTwoThreads = size_t{1} << 16;
    // Below this many triangles, the positions of the edges' lower ends along
    // their lines are kept as the edges are built (8 bytes an edge), not
    // worked out again where read.
    static constexpr size_t kPositionsKeptBelow = size_t{1} << 16;

    const LargeVector<Edge>& edges() const { return edges_; }
    // boundary pieces found by the junction pass, corner to corner
    const std::vector<std::pair<int, int>>& junctionArcs() const { return junctionArcs_; }
    // The vertex of a corner: the first corner in triangle order that shared
    // edges join to it.
    int find(int corner);
    // Once the corners are numbered as vertices, find is not called again:
    // a very large object's union-find is given back.
    void releaseCornerSets();

    // Gives back the storage of a very large object.
    void releaseLargeStorage();

private:
    int lowOf(int id) const { return Edge::low(id, edges_[static_cast<size_t>(id)]); }
    int highOf(int id) const { return Edge::high(id, edges_[static_cast<size_t>(id)]); }
    bool forward(int id) const { return edges_[static_cast<size_t>(id)].forward != 0; }
    bool paired(int id) const { return edges_[static_cast<size_t>(id)].paired != 0; }
    // how far the edge's ends may lie from where they are meant to be
    double tolerance(int id) const { return std::max(cornerErrorOf(lowOf(id)), cornerErrorOf(highOf(id))); }

    void buildEdges(bool groupByLine, int threads);
    void groupLines();
    void queueLine(int id);
    void groupWaitingLines();
    // the position along its line of the edge's lower end
    double tLowOf(int id) const;
    // An edge's ends: their corners and error bounds, worked out once for the
    // tests that read them all.
    struct EdgeEnds {
        Point2d low;
        Point2d high;
        double lowError;
        double highError;
        uint8_t lowPlace;  // the low end's place in its triangle
        double tolerance() const { return std::max(lowError, highError); }
    };
    EdgeEnds endsOf(int id) const;
    double tLowOf(int id, const EdgeEnds& ends) const;
    void addTriangleEdges(size_t from, size_t to);
    void addTriangleEdges(size_t k);
    using LineCell = std::array<int64_t, 3>;
    using EdgeKey = std::array<double, 3>;  // the normalised line a, b, c
    EdgeKey edgeKey(int id) const;
    EdgeKey normalisedKey(int id) const;  // edgeKey worked out from the line

    std::vector<int> openEdges() const;
    LineCell lineCell(int id, int shift, int offsetMask) const;
    static LineCell cellOf(const EdgeKey& key, int shift, int offsetMask);
    static uint64_t hashOfCell(const LineCell& cell);
    struct LineEntry {
        LineCell cell;
        int id;
    };
    bool oppositeEdgesShareCell(int shift);
    // oppositeEdgesShareCell's table of the open edges' line cells, in one
    // part or two (each filled by a thread of its own)
    class OpenCellTable {
    public:
        OpenCellTable(EdgePairing& pairing, int shift, size_t openCount, size_t parts);
        size_t parts() const { return parts_; }
        void fill(size_t part, std::atomic<bool>& found) const;
        void lookUpNeighbours(size_t from, size_t to, std::atomic<bool>& found) const;

    private:
        LineCell cellOf(size_t k) const;
        size_t partOf(uint64_t hash) const { return parts_ == 1 ? 0 : static_cast<size_t>(hash >> 63); }
        uint32_t& slotOf(const LineCell& cell, uint64_t hash) const;
        size_t bitOf(uint64_t hash) const;

        EdgePairing& pairing_;
        int shift_;
        size_t openCount_;
        size_t parts_;
        size_t partSlots_ = 0;
        size_t partBits_ = 0;
        SlotTags tags_;
    };
    std::vector<LineEntry> sortedByLine(const std::vector<int>& ids, int shift, int offsetMask) const;
    void pairOpenEdges(int shift, int offsetMask);
    void startLineGroups(size_t edgeCount);
    void addToLineGroup(int id, uint64_t hash);
    void emptyLineTable(size_t capacity);
    void growLineTable();
    void placeLineGroup(size_t group, uint64_t hash);
    size_t lineSlotOf(uint64_t hash) const { return static_cast<size_t>(hash >> 32) & lineTableMask_; }
    uint32_t lineTagOf(uint64_t hash) const { return static_cast<uint32_t>(hash) & ~lineGroupMask_; }
    size_t groupOfSlot(size_t slot) const { return (lineTable_[slot] & lineGroupMask_) - 1; }
    struct PlacedEdge {
        double tLow;
        int id;
    };
    // Two edges found to pair, whose ends are joined afterwards: `edge`
    // (its complement when the ends are joined crossed) and `other`.
    struct DeferredPair {
        int edge;
        int other;
    };
    // The working storage of pairing the edges of lines, one for each thread
    // that pairs them; one whose joins are deferred keeps its pairs in
    // `deferred` instead of joining their ends (the corners' sets are not
    // shared between threads).
    struct LinePairer {
        std::vector<int> run;
        std::vector<int> forwardIds;  // pairWithinLine's edges of each direction
        std::vector<PlacedEdge> backwardEdges;
        bool defersJoins = false;
        LargeVector<DeferredPair> deferred;
    };
    void pairExactLines(int threads);
    void pairLineBlocks(size_t firstBlock, size_t groupCount, LinePairer& pairer, size_t blockStep);
    void pairLineGroups(size_t fromGroup, size_t toGroup, LinePairer& pairer);
    static constexpr size_t kGroupBlock = 4096;
    bool orderFree(int first);
    bool sameLineCell(int first, int second) const;
    void pairWithinLine(const std::vector<int>& edgeIds, LinePairer& pairer);
    void pairTwoEdges(int first, int second, LinePairer& pairer);
    void pairEdges(int edge, int other, bool crossed, LinePairer& pairer);
    void joinEnds(int edge, int other, bool crossed);
    void sweepOpenEdges();
    bool liesOnLine(int edgeId, int referenceId) const;
    void resolveJunctions(const std::vector<int>& members, int reference);
    double endpointMisfit(int first, int second, bool& crossed) const;
    static double endpointMisfit(const EdgeEnds& first, const EdgeEnds& second, bool& crossed);
    void unite(int first, int second);

    Point2d cornerPoint(int corner) const { return set_->cornerPoint(corner); }
    double cornerErrorOf(int corner) const { return set_->cornerErrorOf(corner); }
    BoundaryLine lineOf(int line) const { return set_->lineOf(line); }

    const TriangleSet* set_ = nullptr;
    int threads_ = 1;  // the most threads the pairing of the object runs on
    TriangleSet collecting_{nullptr, nullptr, nullptr, nullptr, 0};  // the triangles collected so far, while grouping ahead
    static constexpr size_t kOutOfStep = static_cast<size_t>(-1);
    size_t groupedTriangles_ = 0;  // triangles whose lines are grouped ahead (kOutOfStep: none that count)
    LargeVector<Edge> edges_;
    bool keepsPositions_ = false;  // lowPositions_ holds every edge's tLowOf
    LargeVector<double> lowPositions_;
    // a small object's normalised lines, kept as they are grouped (see groupLines)
    bool storesLineKeys_ = false;
    bool keepsLineKeys_ = false;
    LargeVector<EdgeKey> lineKeys_;
    std::vector<std::pair<int, int>> junctionArcs_;
    LargeVector<int> parent_;
    LinePairer pairer_;  // this thread's, kept to spare allocations
    // oppositeEdgesShareCell's working storage
    LargeVector<int> openIds_;            // the open edges
    LargeVector<uint8_t> openDirections_;  // theirs (1 forward, 2 backward), and their cells' two bits up
    static constexpr uint32_t kEmptyCell = 0xFFFFFFFFu;
    LargeVector<uint32_t> cellTable_;  // a cell's first open edge (in openIds_), or kEmptyCell
    LargeVector<uint64_t> cellBits_;   // the bits of the cells' hashes
    // pairExactLines' working storage: a table of 4 bytes a slot (see emptyLineTable)
    static constexpr uint32_t kEmptyLineSlot = 0;
    LargeVector<uint32_t> lineTable_;
    size_t lineTableMask_ = 0;
    uint32_t lineGroupMask_ = 0;    // the bits of a slot that hold its group
    LargeVector<int> groupHead_;    // the latest edge of each group
    LargeVector<int> nextInGroup_;  // edge -> the edge before it in its group, -1 at the first
    // lines queued to join their groups (queueLine): lines [waitingFrom_, waitingEnd_) in turn,
    // each kGroupLookAhead lines after its slot was fetched
    static constexpr size_t kGroupLookAhead = 16;
    struct WaitingLine {
        int id;
        uint64_t hash;
    };
    WaitingLine waitingLines_[kGroupLookAhead];
    size_t waitingFrom_ = 0;
    size_t waitingEnd_ = 0;
    std::vector<double> forwardKeys_;
    std::vector<double> backwardKeys_;
};

}  // namespace varq

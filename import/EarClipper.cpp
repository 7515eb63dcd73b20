#include "EarClipper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "HeapReuse.h"
#include "ZOrderIndex.h"

namespace varq {
namespace {

// Thresholds on the sine of a tip's turn, tried in order; the last one (0)
// admits any turn that is counter-clockwise beyond rounding.
constexpr double kSineLevels[] = {1e-2, 1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,
                                  1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 0.0};
constexpr int kLevelCount = static_cast<int>(sizeof(kSineLevels) / sizeof(kSineLevels[0]));
// a corner's first level not worked out yet: one past the first (a corner
// noted so is never a candidate until it is worked out)
constexpr int8_t kLevelUnknown = kLevelCount + 1;
// the same, squared (compared with squared cross products over squared lengths)
constexpr double kSquaredSineLevels[] = {
    1e-2 * 1e-2, 1e-3 * 1e-3,   1e-4 * 1e-4,   1e-5 * 1e-5,   1e-6 * 1e-6,   1e-7 * 1e-7,   1e-8 * 1e-8,
    1e-9 * 1e-9, 1e-10 * 1e-10, 1e-11 * 1e-11, 1e-12 * 1e-12, 1e-13 * 1e-13, 1e-14 * 1e-14, 0.0};

// The first levels, where most turns that reach any land: counted first.
constexpr int kFewLevels = 4;

// A spike whose two edges meet at an angle with a sine below this has no width
// that fifteen-digit boundary lines could hold: its tip is dropped.
constexpr double kNeedleSine = 1e-10;

// Relative rounding bound of a two-term cross product of rounded differences.
constexpr double kCrossRounding = 4e-16;

constexpr int32_t kNone = -1;
constexpr size_t kNoSlot = std::numeric_limits<size_t>::max();
constexpr double kUnknownArea = std::numeric_limits<double>::quiet_NaN();
// an ear refused for the shape of its diagonal rather than for a corner in it
constexpr int32_t kRefused = -2;

// Rings of up to this many corners test an ear against their reflex corners
// sorted by x (those within the ear's x range): an index would cost more than
// it saves.
constexpr size_t kSmallRing = 256;

// An ear whose box is more than this many times its (doubled) area, and
// holds more than kVisitsBeforeStrips corners that do not block it, is looked
// up in strips, one strip per that many times, up to kMaxStrips.
constexpr double kThinEar = 4.0;
constexpr int64_t kVisitsBeforeStrips = 64;
constexpr double kMaxStrips = 32.0;

double crossOf(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// Edge tests that the search for a splitting diagonal may spend on one ring
// (it is cubic in the worst case): beyond it, what is left is reported.
constexpr int64_t kRecoveryBudget = 50'000'000;

// Corners looked at by ear tests, failed ear tests and candidate rebuilds
// that one ring may cost, per corner and in all: a valid ring needs a small
// fraction of it (real and generated rings of a million corners look at about
// 10 to 100 corners per ear), while a ring that crosses itself everywhere could
// otherwise go on failing and splitting for hours. Beyond it, what is left is
// reported.
constexpr int64_t kWorkPerCorner = 1024;
constexpr int64_t kWorkBase = 10'000'000;

// The sign of the turn p->q->r: 1 counter-clockwise, -1 clockwise, 0 straight.
int orientation(double px, double py, double qx, double qy, double rx, double ry) {
    const double cross = crossOf(qx - px, qy - py, rx - qx, ry - qy);
    return cross > 0.0 ? 1 : cross < 0.0 ? -1 : 0;
}

// r lies within the box of segment p-q (used when the three are collinear).
bool withinBox(double px, double py, double qx, double qy, double rx, double ry) {
    return rx >= std::min(px, qx) && rx <= std::max(px, qx) && ry >= std::min(py, qy) &&
           ry <= std::max(py, qy);
}

// True when the turn a->b->c is counter-clockwise beyond rounding and its sine
// reaches minSine.
bool turnsAtLeast(double ax, double ay, double bx, double by, double cx, double cy, double minSine) {
    const double ux = bx - ax, uy = by - ay, vx = cx - bx, vy = cy - by;
    const double cross = crossOf(ux, uy, vx, vy);
    const double bound = kCrossRounding * (std::fabs(ux * vy) + std::fabs(uy * vx));
    if (!(cross > bound)) {
        return false;
    }
    if (minSine <= 0.0) {
        return true;
    }
    // cross >= minSine * |u| * |v|, squared (both sides are positive)
    return cross * cross >= minSine * minSine * ((ux * ux + uy * uy) * (vx * vx + vy * vy));
}

// The turn at a corner, for the questions asked of it after a cut.
struct Turn {
    double cross = 0.0;    // of the two edges
    double bound = 0.0;    // the rounding bound of the cross product
    double lengths = 0.0;  // the product of the two edges' squared lengths
    double dot = 0.0;      // of the two edges

    Turn() = default;
    Turn(double ax, double ay, double bx, double by, double cx, double cy) {
        const double ux = bx - ax, uy = by - ay, vx = cx - bx, vy = cy - by;
        cross = crossOf(ux, uy, vx, vy);
        bound = kCrossRounding * (std::fabs(ux * vy) + std::fabs(uy * vx));
        lengths = (ux * ux + uy * uy) * (vx * vx + vy * vy);
        dot = ux * vx + uy * vy;
    }
    // reflex, or too close to straight to tell; not exactly straight
    bool mayBlock() const { return !(cross > bound) && cross != 0.0; }
    // 0 or 1 when the turn reaches that level's threshold first, kLevelCount
    // when it reaches none, kLevelUnknown otherwise; without branching
    int8_t firstLevelOrUnknown() const {
        const bool turns = cross > bound;
        const double squared = cross * cross;
        const bool clear = squared >= kSquaredSineLevels[0] * lengths;
        const bool second = squared >= kSquaredSineLevels[1] * lengths;
        return static_cast<int8_t>(turns ? (clear ? 0 : second ? 1 : kLevelUnknown) : kLevelCount);
    }
    // the first level whose threshold the turn reaches (kLevelCount: none)
    int8_t firstLevel() const {
        // the thresholds fall from level to level, so the first level the turn
        // reaches is the number of those it misses, counted without branching
        // (the last level, 0, admits every counter-clockwise turn); most turns
        // reach one of the first few, and then every level after it
        const double squared = cross * cross;
        int missed = 0;
        for (int level = 0; level < kFewLevels; ++level) {
            missed += squared >= kSquaredSineLevels[level] * lengths ? 0 : 1;
        }
        if (missed == kFewLevels) {
            for (int level = kFewLevels; level + 1 < kLevelCount; ++level) {
                missed += squared >= kSquaredSineLevels[level] * lengths ? 0 : 1;
            }
        }
        return static_cast<int8_t>(cross > bound ? missed : kLevelCount);
    }
    // a needle tip: the edges go out and come back at (nearly) no angle
    // (isNeedleTip's test on the same corners; both parts made in full)
    bool isNeedle() const { return (dot < 0.0) & (cross * cross <= kNeedleSine * kNeedleSine * lengths); }
};

// A corner's first level as a bit of a set of levels.
uint32_t levelBit(int level) { return uint32_t{1} << level; }

// An ear's triangle a, b, c (counter-clockwise) asked whether a corner blocks
// it: lies inside it or on its boundary, at none of its corners' positions.
// The same arithmetic as EarClipper::insideTriangle, every test made in full.
struct EarTriangle {
    double ax, ay, bx, by, cx, cy;
    double abx, aby, bcx, bcy, cax, cay;

    EarTriangle(double ax0, double ay0, double bx0, double by0, double cx0, double cy0)
        : ax(ax0),
          ay(ay0),
          bx(bx0),
          by(by0),
          cx(cx0),
          cy(cy0),
          abx(bx0 - ax0),
          aby(by0 - ay0),
          bcx(cx0 - bx0),
          bcy(cy0 - by0),
          cax(ax0 - cx0),
          cay(ay0 - cy0) {}

    bool holds(double px, double py) const {
        const bool atCorner =
            ((px == ax) & (py == ay)) | ((px == bx) & (py == by)) | ((px == cx) & (py == cy));
        // all three sides tested, without branches
        const bool insideBc = crossOf(bcx, bcy, px - bx, py - by) >= 0.0;
        const bool insideAb = crossOf(abx, aby, px - ax, py - ay) >= 0.0;
        const bool insideCa = crossOf(cax, cay, px - cx, py - cy) >= 0.0;
        return !atCorner & insideBc & insideAb & insideCa;
    }
};

// True when b is the tip of a spike of (nearly) no width: the ring goes out
// to b and comes straight back.
bool isNeedleTip(double ax, double ay, double bx, double by, double cx, double cy) {
    const double ux = bx - ax, uy = by - ay, vx = cx - bx, vy = cy - by;
    if (!(ux * vx + uy * vy < 0.0)) {
        return false;
    }
    const double cross = crossOf(ux, uy, vx, vy);
    // |cross| <= kNeedleSine * |u| * |v|, squared
    return cross * cross <= kNeedleSine * kNeedleSine * ((ux * ux + uy * uy) * (vx * vx + vy * vy));
}

}  // namespace

// The ear clipping of one ring, on a doubly linked list of its corners. Its
// storage is kept from ring to ring.
class RingClipper {
public:
    // `area` is the ring's signedArea when the caller has it, NaN otherwise.
    // Corner k's number is numbers[k], or firstNumber + k without them.
    bool run(const Point2d* corners, size_t n, double area, const uint32_t* numbers, uint32_t firstNumber,
             std::vector<uint32_t>& result, TriangulationReport& report);

private:
    struct Node {
        double x = 0.0;
        double y = 0.0;
        int32_t prev = kNone;
        int32_t next = kNone;
        // the list of current candidate tips (in ring order), or else the list
        // of candidates waiting for the same blocking corner
        int32_t candPrev = kNone;
        int32_t candNext = kNone;
        int32_t parkedOn = kNone;  // the corner that blocked this candidate's ear
        int32_t parked = kNone;    // one of the candidates this corner blocks
        // in the list of reflex corners (a small ring's: with the copies that
        // splits make, at most three times kSmallRing corners)
        int16_t slot = -1;
        int8_t firstLevel = 0;  // the first threshold level its turn reaches
        bool candidate = false;
        bool removed = false;
        bool emitted = false;   // a corner of a triangle already cut
        bool mayBlock = false;  // reflex (or too close to straight to tell)
    };
    struct Blocker {
        double x;
        double y;
        int32_t id;
    };
    struct Piece {
        int32_t start;
        int32_t count;
    };

    Node& at(int32_t i) { return nodes_[static_cast<size_t>(i)]; }
    bool samePosition(int32_t a, int32_t b) { return at(a).x == at(b).x && at(a).y == at(b).y; }

    bool buildRing(const Point2d* corners, size_t n, double area, const uint32_t* numbers,
                   uint32_t firstNumber);

    bool clipPiece(Piece piece);
    int32_t cleanPiece(int32_t start, int32_t& count);
    bool isCandidate(int32_t i) { return at(i).firstLevel <= level_; }
    void dropBlocker(int32_t i);
    void compactBlockers();
    bool noteTurns(int32_t start);
    void settleLevel(int32_t i);
    [[gnu::always_inline]] inline int32_t findBlocker(int32_t tip);
    int32_t findBlockerInStrips(int32_t a, int32_t tip, int32_t c, double boxOverArea);
    const Blocker* firstBlockerFrom(double x, int32_t slot) const;
    bool blocks(int32_t r, int32_t a, int32_t b, int32_t c);
    [[gnu::always_inline]] inline int32_t cutEar(int32_t tip, int32_t& count);
    [[gnu::always_inline]] inline void unlinkNode(int32_t i, int32_t& count);
    [[gnu::always_inline]] inline void retire(int32_t i, int32_t& count, int32_t ghost);
    void park(int32_t i, int32_t blocker);
    void unpark(int32_t i);
    void releaseParked(int32_t r, int32_t ghost);
    void unparkPiece(int32_t start);
    void endPiece(int32_t anchor);
    void dropNeedle(int32_t i, int32_t& count);
    void noteDroppedTip(int32_t i);
    [[gnu::always_inline]] inline bool isSliver(int32_t a, int32_t b, int32_t c);
    bool hasTwin(int32_t i);

    void clearCandidates();
    void linkCandidates(const int32_t* candidates, size_t count);
    int32_t rebuildCandidates(int32_t from);
    int32_t skipBarrenLevels(int32_t from, int64_t count);
    void insertCandidateBefore(int32_t i, int32_t before);
    void insertCandidateAfter(int32_t i, int32_t after);
    void removeCandidate(int32_t i);
    // (inlined, like the other steps of a cut: it runs twice for every cut)
    [[gnu::always_inline]] inline void updateCandidate(int32_t i, int32_t ghost, bool before,
                                                       const Turn& turn);

    bool recover(int32_t start, int32_t count);
    double twiceArea(int32_t start);
    bool splitAtTouch(int32_t start, int32_t count);
    bool splitAtDiagonal(int32_t start, int32_t count);
    bool isValidDiagonal(int32_t a, int32_t b);
    bool locallyInside(int32_t a, int32_t b);
    bool middleInside(int32_t a, int32_t b);
    bool crossesRing(int32_t a, int32_t b);
    int32_t copyNode(int32_t i);

    std::vector<uint32_t>* result_ = nullptr;
    TriangulationReport* report_ = nullptr;
    std::vector<Node> nodes_;
    std::vector<uint32_t> numbers_;  // each node's corner number, for the triangles
    std::vector<Piece> pieces_;
    std::vector<int32_t> work_;            // corners to look at again while cleaning a piece
    std::vector<Blocker> stagedBlockers_;  // noteTurns' scratch lists, as long as nodes_
    std::vector<int32_t> stagedCandidates_;
    std::vector<Blocker> blockers_;  // the reflex corners of a piece, when there is no index
    size_t goneBlockers_ = 0;        // those of them that no longer block
    size_t firstGone_ = kNoSlot;     // the first place of those
    ZOrderIndex index_;
    bool indexed_ = false;
    // the turns of the candidate ear's two other corners once it is cut
    Turn leftTurn_;
    Turn rightTurn_;
    int32_t candHead_ = kNone;
    int64_t candCount_ = 0;
    int64_t parkedCount_ = 0;
    int level_ = 0;
    // the first levels of the piece's corners that wait for no other (and
    // perhaps some more)
    uint32_t levelsHeld_ = 0;
    int64_t recoveryBudget_ = kRecoveryBudget;
    int64_t workBudget_ = kWorkBase;
};

bool RingClipper::run(const Point2d* corners, size_t n, double area, const uint32_t* numbers,
                      uint32_t firstNumber, std::vector<uint32_t>& result, TriangulationReport& report) {
    result_ = &result;
    report_ = &report;
    pieces_.clear();
    candHead_ = kNone;
    candCount_ = 0;
    parkedCount_ = 0;
    level_ = 0;
    indexed_ = false;
    if (!buildRing(corners, n, area, numbers, firstNumber)) {
        return false;
    }
    const size_t resultSize = result.size();
    reserveGrowing(result, resultSize + 3 * nodes_.size());
    if (nodes_.size() > kSmallRing) {
        index_.build(nodes_.size(), [this](size_t i) -> const Node& { return nodes_[i]; });
        indexed_ = true;
    }
    recoveryBudget_ = kRecoveryBudget;
    workBudget_ = kWorkBase + kWorkPerCorner * static_cast<int64_t>(nodes_.size());
    pieces_.push_back({0, static_cast<int32_t>(nodes_.size())});
    bool complete = true;
    while (!pieces_.empty()) {
        const Piece piece = pieces_.back();
        pieces_.pop_back();
        complete = clipPiece(piece) && complete;
    }
    return complete && result.size() > resultSize;
}

// Links the corners in counter-clockwise working order (reversed when the
// ring's area is not positive), merging consecutive repeats.
bool RingClipper::buildRing(const Point2d* corners, size_t n, double area, const uint32_t* numbers,
                            uint32_t firstNumber) {
    nodes_.clear();
    numbers_.clear();
    if (n < 3) {
        return false;
    }
    // the orientation (signedArea, unless the caller had it)
    if (std::isnan(area)) {
        area = EarClipper::signedArea(corners, n);
    }
    // a corner that is not finite makes the area infinite or NaN: only then
    // are the corners looked at one by one
    bool finite = true;
    if (!std::isfinite(area)) {
        for (size_t q = 0; q < n; ++q) {
            const bool xFinite = std::isfinite(corners[q].x);
            const bool yFinite = std::isfinite(corners[q].y);
            finite &= xFinite & yFinite;
        }
    }
    if (!finite) {
        return false;
    }
    const bool forward = area > 0.0;
    // made in place (a node built aside and copied in stalls on its own stores)
    if (nodes_.capacity() < n) {
        nodes_.reserve(n);
        adviseLargePages(nodes_.data(), nodes_.capacity() * sizeof(Node));
    }
    nodes_.resize(n);
    numbers_.resize(n);
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t place = forward ? k : n - 1 - k;
        const Point2d& p = corners[place];
        if (kept > 0 && nodes_[kept - 1].x == p.x && nodes_[kept - 1].y == p.y) {
            continue;
        }
        nodes_[kept].x = p.x;
        nodes_[kept].y = p.y;
        numbers_[kept] = numbers != nullptr ? numbers[place] : firstNumber + static_cast<uint32_t>(place);
        ++kept;
    }
    while (kept > 1 && nodes_[kept - 1].x == nodes_[0].x && nodes_[kept - 1].y == nodes_[0].y) {
        --kept;
    }
    nodes_.resize(kept);
    numbers_.resize(kept);
    const auto count = static_cast<int32_t>(nodes_.size());
    if (count < 3) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        at(i).prev = i == 0 ? count - 1 : i - 1;
        at(i).next = i + 1 == count ? 0 : i + 1;
    }
    return true;
}

// Takes corner i out of the ring and the index (not out of the candidates).
void RingClipper::unlinkNode(int32_t i, int32_t& count) {
    Node& node = at(i);
    at(node.prev).next = node.next;
    at(node.next).prev = node.prev;
    if (node.mayBlock) {
        dropBlocker(i);
    } else if (indexed_) {
        index_.remove(i);
    }
    node.removed = true;
    --count;
}

// Counts a tip left out of the triangles, with the area it took along.
void RingClipper::noteDroppedTip(int32_t i) {
    const Node& a = at(at(i).prev);
    const Node& b = at(i);
    const Node& c = at(at(i).next);
    const double area = 0.5 * std::fabs(crossOf(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y));
    // a spike of no area whose tip is already a triangle's corner (what remains
    // of a fully cut lobe) or has a twin at its position (the end of a bridge)
    // loses neither area nor a corner
    if (area > 0.0 || (!b.emitted && !hasTwin(i))) {
        report_->droppedNeedles += 1;
        report_->droppedNeedleArea += area;
    }
}

// Some corner of triangle a, b, c has an angle whose sine is below the
// needle limit.
bool RingClipper::isSliver(int32_t a, int32_t b, int32_t c) {
    const Node& p = at(a);
    const Node& q = at(b);
    const Node& r = at(c);
    const double cross = crossOf(q.x - p.x, q.y - p.y, r.x - p.x, r.y - p.y);
    const double pq = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
    const double qr = (r.x - q.x) * (r.x - q.x) + (r.y - q.y) * (r.y - q.y);
    const double rp = (p.x - r.x) * (p.x - r.x) + (p.y - r.y) * (p.y - r.y);
    // the sine at each corner is the doubled area over its two edges; the
    // smallest is at the corner between the two longest edges (squared here)
    return !(cross * cross > kNeedleSine * kNeedleSine * std::max({pq * qr, qr * rp, rp * pq}));
}

// Another corner still in the ring lies at corner i's position (a walk round
// the ring: only zero-area spikes, rare outside damaged rings, ask).
bool RingClipper::hasTwin(int32_t i) {
    for (int32_t r = at(i).next; r != i; r = at(r).next) {
        --workBudget_;
        if (samePosition(r, i)) {
            return true;
        }
    }
    return false;
}

void RingClipper::dropNeedle(int32_t i, int32_t& count) {
    noteDroppedTip(i);
    if (at(i).candidate) {
        removeCandidate(i);
    }
    unlinkNode(i, count);
}

// Merges repeated corners and drops needle tips over a whole piece; returns a
// corner still in it.
int32_t RingClipper::cleanPiece(int32_t start, int32_t& count) {
    std::vector<int32_t>& work = work_;
    work.clear();
    int32_t i = start;
    for (int32_t k = 0; k < count; ++k, i = at(i).next) {
        work.push_back(i);
    }
    int32_t alive = start;
    while (!work.empty() && count >= 3) {
        i = work.back();
        work.pop_back();
        if (at(i).removed) {
            continue;
        }
        if (samePosition(i, at(i).next)) {
            unlinkNode(at(i).next, count);
            work.push_back(i);
        } else if (isNeedleTip(at(at(i).prev).x, at(at(i).prev).y, at(i).x, at(i).y, at(at(i).next).x,
                               at(at(i).next).y)) {
            const int32_t prev = at(i).prev, next = at(i).next;
            dropNeedle(i, count);
            work.push_back(prev);
            work.push_back(next);
        }
        alive = at(i).removed ? at(i).next : i;
    }
    while (at(alive).removed) {
        alive = at(alive).next;
    }
    return alive;
}

// Corner i no longer blocks: it left the ring or turned convex.
void RingClipper::dropBlocker(int32_t i) {
    Node& node = at(i);
    node.mayBlock = false;
    if (indexed_) {
        index_.remove(i);
    } else if (node.slot >= 0) {
        // stays in its place, with a position no box holds
        blockers_[static_cast<size_t>(node.slot)].y = std::numeric_limits<double>::quiet_NaN();
        firstGone_ = std::min(firstGone_, static_cast<size_t>(node.slot));
        node.slot = -1;
        // an ear's scan steps over the gone ones: close the gaps once they are many
        if (++goneBlockers_ * 4 > blockers_.size()) {
            compactBlockers();
        }
    }
}

// Drops the corners that no longer block from the list, keeping its order
// (every entry is copied down, without branching; the list's end moves on only
// past those that still block).
void RingClipper::compactBlockers() {
    // (those before the first gone one stay where they are)
    size_t kept = firstGone_;
    for (size_t k = firstGone_; k < blockers_.size(); ++k) {
        const Blocker blocker = blockers_[k];
        const bool blocks = !std::isnan(blocker.y);
        at(blocker.id).slot = static_cast<int16_t>(blocks ? static_cast<int32_t>(kept) : -1);
        blockers_[kept] = blocker;
        kept += blocks ? 1 : 0;
    }
    blockers_.resize(kept);
    goneBlockers_ = 0;
    firstGone_ = kNoSlot;
}

// Notes the turn of every corner of the piece: whether it is a candidate at
// the first level (other levels are worked out when the walk gets to them),
// and whether it may block ears (the others leave the index). Only a reflex
// corner can lie in the way of an ear of a simple ring (in an ear's triangle
// that holds corners of the ring, the one farthest from the diagonal is
// reflex), or a corner on the diagonal whose neighbours run along it (that ear
// is refused before any corner is looked at). Corners too close to straight
// to tell count as reflex; exactly straight ones do not. Collects the
// candidates at the first level, in ring order from `start`. Returns false
// when the piece has a repeated corner or a needle tip to clean first.
bool RingClipper::noteTurns(int32_t start) {
    for (const Blocker& blocker : blockers_) {
        at(blocker.id).slot = -1;
    }
    blockers_.clear();
    goneBlockers_ = 0;
    firstGone_ = kNoSlot;
    clearCandidates();
    // both lists are written without branching: every corner goes in at the
    // list's end, which moves on only for those that belong
    // (with an index, no list of reflex corners is kept: one slot to write to)
    const size_t blockerRoom = indexed_ ? 1 : nodes_.size();
    if (stagedBlockers_.size() < blockerRoom) {
        stagedBlockers_.resize(blockerRoom);
    }
    if (stagedCandidates_.size() < nodes_.size()) {
        stagedCandidates_.resize(nodes_.size());
    }
    Blocker* blockers = stagedBlockers_.data();
    int32_t* candidates = stagedCandidates_.data();
    size_t blockerCount = 0, candidateCount = 0;
    const size_t blockerStep = indexed_ ? 0 : 1;
    int32_t i = start;
    int64_t corners = 0;
    uint32_t levels = 0;
    do {
        Node& b = at(i);
        const Node& a = at(b.prev);
        const Node& c = at(b.next);
        const Turn turn(a.x, a.y, b.x, b.y, c.x, c.y);
        if ((b.x == c.x && b.y == c.y) || turn.isNeedle()) {
            return false;
        }
        b.firstLevel = turn.firstLevelOrUnknown();
        b.mayBlock = turn.mayBlock();
        blockers[blockerCount] = {b.x, b.y, i};
        blockerCount += b.mayBlock ? blockerStep : 0;
        candidates[candidateCount] = i;
        candidateCount += ((b.firstLevel == 0) & (b.parkedOn == kNone)) ? 1 : 0;
        levels |= b.parkedOn == kNone ? levelBit(b.firstLevel) : 0;
        ++corners;
        i = b.next;
    } while (i != start);
    if (indexed_) {
        // only now that the piece is known clean
        do {
            if (!at(i).mayBlock) {
                index_.remove(i);
            }
            i = at(i).next;
        } while (i != start);
    }
    // sorted by x, so an ear looks only at those within its box's x range
    blockers_.assign(blockers, blockers + blockerCount);
    std::sort(blockers_.begin(), blockers_.end(),
              [](const Blocker& p, const Blocker& q) { return p.x < q.x; });
    for (size_t k = 0; k < blockers_.size(); ++k) {
        at(blockers_[k].id).slot = static_cast<int16_t>(k);
    }
    levelsHeld_ = levels;
    linkCandidates(candidates, candidateCount);
    // what a walk collecting them would cost
    workBudget_ -= 1 + corners;
    return true;
}

// Makes the `count` corners listed (in ring order) the candidate list, closed
// into a circle, the first of them at its head.
void RingClipper::linkCandidates(const int32_t* candidates, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        Node& node = at(candidates[k]);
        node.candPrev = candidates[k == 0 ? count - 1 : k - 1];
        node.candNext = candidates[k + 1 == count ? 0 : k + 1];
        node.candidate = true;
    }
    candHead_ = count == 0 ? kNone : candidates[0];
    candCount_ = static_cast<int64_t>(count);
}

// Works out the first level of corner i, which noteTurns left unknown (its
// neighbours are still those it had then).
void RingClipper::settleLevel(int32_t i) {
    Node& b = at(i);
    const Node& a = at(b.prev);
    const Node& c = at(b.next);
    b.firstLevel = Turn(a.x, a.y, b.x, b.y, c.x, c.y).firstLevel();
}

// Candidate i waits, out of the candidates, until corner `blocker` leaves the
// ring or stops being reflex, or until its own neighbours change: until then
// its ear stays blocked.
void RingClipper::park(int32_t i, int32_t blocker) {
    removeCandidate(i);
    Node& node = at(i);
    const int32_t head = at(blocker).parked;
    if (head == kNone) {
        node.candPrev = node.candNext = i;
        at(blocker).parked = i;
    } else {
        const int32_t next = at(head).candNext;
        node.candPrev = head;
        node.candNext = next;
        at(head).candNext = i;
        at(next).candPrev = i;
    }
    node.parkedOn = blocker;
    ++parkedCount_;
}

void RingClipper::unpark(int32_t i) {
    Node& node = at(i);
    Node& blocker = at(node.parkedOn);
    at(node.candPrev).candNext = node.candNext;
    at(node.candNext).candPrev = node.candPrev;
    if (blocker.parked == i) {
        blocker.parked = node.candNext == i ? kNone : node.candNext;
    }
    node.parkedOn = kNone;
    --parkedCount_;
}

// The candidates that corner r blocked are tried again, next after `ghost`
// (the tip being cut, still in the candidate list).
void RingClipper::releaseParked(int32_t r, int32_t ghost) {
    while (at(r).parked != kNone) {
        const int32_t i = at(r).parked;
        unpark(i);
        if (!at(i).removed && isCandidate(i)) {
            insertCandidateAfter(i, ghost);
        } else if (!at(i).removed) {
            levelsHeld_ |= levelBit(at(i).firstLevel);
        }
    }
}

// Ends every wait in the piece (it is done, or about to be split).
void RingClipper::unparkPiece(int32_t start) {
    if (parkedCount_ == 0) {
        return;
    }
    int32_t i = start;
    do {
        if (at(i).parkedOn != kNone) {
            unpark(i);
        }
        i = at(i).next;
    } while (i != start);
}

// Takes corner i out of the ring while tip `ghost` is being cut, with the
// waits it was part of.
void RingClipper::retire(int32_t i, int32_t& count, int32_t ghost) {
    if (at(i).candidate && i != ghost) {
        removeCandidate(i);
    }
    if (at(i).parkedOn != kNone) {
        unpark(i);
    }
    unlinkNode(i, count);
    if (at(i).parked != kNone) {
        releaseParked(i, ghost);
    }
}

void RingClipper::clearCandidates() {
    int32_t i = candHead_;
    for (int64_t k = 0; k < candCount_; ++k) {
        const int32_t next = at(i).candNext;
        at(i).candidate = false;
        i = next;
    }
    candHead_ = kNone;
    candCount_ = 0;
}

// Collects the piece's candidate tips at the current level, in ring order from
// corner `from`; returns the first of them (kNone when there is none).
int32_t RingClipper::rebuildCandidates(int32_t from) {
    clearCandidates();
    // (every corner goes in at the list's end, which moves on only for the
    // candidates; a piece has no more corners than the ring has nodes)
    if (stagedCandidates_.size() < nodes_.size()) {
        stagedCandidates_.resize(nodes_.size());
    }
    int32_t* candidates = stagedCandidates_.data();
    size_t candidateCount = 0;
    int64_t corners = 0;
    uint32_t levels = 0;
    int32_t i = from;
    do {
        Node& node = at(i);
        if (level_ > 0 && node.firstLevel == kLevelUnknown) {
            settleLevel(i);
        }
        candidates[candidateCount] = i;
        candidateCount += ((node.parkedOn == kNone) & (node.firstLevel <= level_)) ? 1 : 0;
        levels |= node.parkedOn == kNone ? levelBit(node.firstLevel) : 0;
        i = node.next;
        ++corners;
    } while (i != from);
    levelsHeld_ = levels;
    linkCandidates(candidates, candidateCount);
    workBudget_ -= 1 + corners;
    return candHead_;
}

void RingClipper::insertCandidateAfter(int32_t i, int32_t after) {
    const int32_t next = at(after).candNext;
    at(i).candPrev = after;
    at(i).candNext = next;
    at(after).candNext = i;
    at(next).candPrev = i;
    at(i).candidate = true;
    ++candCount_;
}

void RingClipper::insertCandidateBefore(int32_t i, int32_t before) {
    insertCandidateAfter(i, at(before).candPrev);
}

void RingClipper::removeCandidate(int32_t i) {
    Node& node = at(i);
    at(node.candPrev).candNext = node.candNext;
    at(node.candNext).candPrev = node.candPrev;
    if (candHead_ == i) {
        candHead_ = node.candNext == i ? kNone : node.candNext;
    }
    node.candidate = false;
    --candCount_;
}

// Brings corner i's candidacy up to date after its neighbours changed (`turn`
// is its new turn); a new
// candidate goes just before (or after) the cut tip `ghost`, which is still in
// the list and sits where i belongs in ring order.
void RingClipper::updateCandidate(int32_t i, int32_t ghost, bool before, const Turn& turn) {
    if (at(i).parkedOn != kNone) {
        unpark(i);  // its ear has changed
    }
    if (at(i).mayBlock && !turn.mayBlock()) {
        dropBlocker(i);
        if (at(i).parked != kNone) {
            releaseParked(i, ghost);
        }
    }
    // (at the first level, finer levels are worked out when the walk lowers it)
    at(i).firstLevel = level_ == 0 ? turn.firstLevelOrUnknown() : turn.firstLevel();
    levelsHeld_ |= levelBit(at(i).firstLevel);
    const bool now = isCandidate(i);
    if (now == at(i).candidate) {
        return;
    }
    if (!now) {
        removeCandidate(i);
    } else if (before) {
        insertCandidateBefore(i, ghost);
    } else {
        insertCandidateAfter(i, ghost);
    }
}

bool RingClipper::blocks(int32_t r, int32_t a, int32_t b, int32_t c) {
    if (r == a || r == b || r == c || samePosition(r, a) || samePosition(r, b) || samePosition(r, c)) {
        return false;
    }
    const Node& p = at(r);
    return EarClipper::insideTriangle(at(a).x, at(a).y, at(b).x, at(b).y, at(c).x, at(c).y, p.x, p.y);
}

// A reflex corner inside the candidate tip's triangle or on its boundary
// (kNone when there is none: the tip is an ear), looking only at corners whose
// z-order key lies in its box's range (in a small ring, at all of its
// corners); kRefused when the ear's diagonal is refused.
int32_t RingClipper::findBlocker(int32_t tip) {
    const int32_t a = at(tip).prev, c = at(tip).next;
    const Node& na = at(a);
    const Node& nb = at(tip);
    const Node& nc = at(c);
    // an ear whose diagonal runs along the next edge of the ring would leave a
    // spike behind (and the corners along it would be lost)
    // (the turns a and c would have after the cut, kept for it; both tests
    // made in full: cheaper than a branch that goes either way)
    const Node& beforeA = at(na.prev);
    const Node& afterC = at(nc.next);
    leftTurn_ = Turn(beforeA.x, beforeA.y, na.x, na.y, nc.x, nc.y);
    rightTurn_ = Turn(na.x, na.y, nc.x, nc.y, afterC.x, afterC.y);
    if (na.prev != c) {
        const bool leftNeedle = leftTurn_.isNeedle();
        const bool rightNeedle = rightTurn_.isNeedle();
        if (leftNeedle | rightNeedle) {
            return kRefused;
        }
    }
    const double minTx = std::min({na.x, nb.x, nc.x}), maxTx = std::max({na.x, nb.x, nc.x});
    const double minTy = std::min({na.y, nb.y, nc.y}), maxTy = std::max({na.y, nb.y, nc.y});
    if (!indexed_) {
        // a small ring: every reflex corner of the piece within the box's x
        // range, each tested in full without branching (few of them block)
        const EarTriangle ear(na.x, na.y, nb.x, nb.y, nc.x, nc.y);
        // (a reflex corner of the ear lies in the list within the x range: the
        // search walks back from the leftmost such one)
        const int32_t hint = na.slot < 0 ? nc.slot : nc.slot < 0 || na.x <= nc.x ? na.slot : nc.slot;
        const Blocker* p = firstBlockerFrom(minTx, hint);
        const Blocker* end = blockers_.data() + blockers_.size();
        // the ear's own corners a and c, when reflex, lie in the list within
        // the range and never block it: the scan steps over their places
        const Blocker* ownA = na.slot < 0 ? end : blockers_.data() + na.slot;
        const Blocker* ownC = nc.slot < 0 ? end : blockers_.data() + nc.slot;
        const Blocker* stops[3] = {std::min(ownA, ownC), std::max(ownA, ownC), end};
        for (const Blocker* stop : stops) {
            for (; p < stop && p->x <= maxTx; ++p) {
                if ((p->y >= minTy) & (p->y <= maxTy) & ear.holds(p->x, p->y)) {
                    return p->id;
                }
            }
            if (p != stop || stop == end) {
                return kNone;  // past the range, or at the list's end
            }
            ++p;
        }
        return kNone;
    }
    const double twiceEarArea = crossOf(nb.x - na.x, nb.y - na.y, nc.x - na.x, nc.y - na.y);
    const double boxArea = (maxTx - minTx) * (maxTy - minTy);
    // a thin ear whose box holds many corners is looked up again in strips
    const bool thin = boxArea > kThinEar * twiceEarArea;
    int64_t visitsBeforeStrips = thin ? kVisitsBeforeStrips : -1;
    int32_t blocker = kNone;
    const bool finished = index_.visitBox(minTx, minTy, maxTx, maxTy, [&](int32_t r) {
        --workBudget_;
        if (blocks(r, a, tip, c)) {
            blocker = r;
            return false;
        }
        return --visitsBeforeStrips != 0;
    });
    if (finished || blocker != kNone) {
        return blocker;
    }
    return findBlockerInStrips(a, tip, c, boxArea / twiceEarArea);
}

// findBlocker on a thin ear whose box holds many corners (as when a long
// diagonal crosses a bay at a slant): the ear is covered by strips across its
// longer side, each looked up by the box of the ear's part in it, so the
// lookups meet few corners outside the ear. A blocker lies in one strip or
// more; the one with the lowest place in the index is the one that a lookup of
// the whole box would have met first, so the answer is the same.
int32_t RingClipper::findBlockerInStrips(int32_t a, int32_t tip, int32_t c, double boxOverArea) {
    const Node& na = at(a);
    const Node& nb = at(tip);
    const Node& nc = at(c);
    // along x when the box is wider than tall, else along y (u: along, v: across)
    const bool alongX = std::max({na.x, nb.x, nc.x}) - std::min({na.x, nb.x, nc.x}) >=
                        std::max({na.y, nb.y, nc.y}) - std::min({na.y, nb.y, nc.y});
    const double pu[3] = {alongX ? na.x : na.y, alongX ? nb.x : nb.y, alongX ? nc.x : nc.y};
    const double pv[3] = {alongX ? na.y : na.x, alongX ? nb.y : nb.x, alongX ? nc.y : nc.x};
    const double minU = std::min({pu[0], pu[1], pu[2]}), maxU = std::max({pu[0], pu[1], pu[2]});
    const double minV = std::min({pv[0], pv[1], pv[2]}), maxV = std::max({pv[0], pv[1], pv[2]});
    // a margin across that keeps every corner on the ear's sides inside its
    // strip's box despite rounding (a corner too many is only tested)
    const double margin = 1e-9 * (maxV - minV) + 1e-15 * std::max(std::fabs(minV), std::fabs(maxV));
    const int strips = static_cast<int>(std::min(kMaxStrips, std::ceil(boxOverArea / kThinEar)));
    index_.tidy();
    int32_t blocker = kNone;
    size_t blockerPlace = std::numeric_limits<size_t>::max();
    for (int s = 0; s < strips; ++s) {
        const double low = s == 0 ? minU : minU + (maxU - minU) * s / strips;
        const double high = s + 1 == strips ? maxU : minU + (maxU - minU) * (s + 1) / strips;
        // the ear's extent across within [low, high]: its corners there and
        // where its sides meet the strip's two edges
        double lowV = std::numeric_limits<double>::infinity(), highV = -lowV;
        for (int k = 0; k < 3; ++k) {
            const double u0 = pu[k], v0 = pv[k], u1 = pu[(k + 1) % 3], v1 = pv[(k + 1) % 3];
            const double from = std::max(low, std::min(u0, u1)), to = std::min(high, std::max(u0, u1));
            if (from > to) {
                continue;
            }
            for (double u : {from, to}) {
                const double v = u0 == u1 ? (u == from ? std::min(v0, v1) : std::max(v0, v1))
                                          : v0 + (v1 - v0) * ((u - u0) / (u1 - u0));
                lowV = std::min(lowV, v);
                highV = std::max(highV, v);
            }
        }
        if (lowV > highV) {
            continue;
        }
        lowV = std::max(minV, lowV - margin);
        highV = std::min(maxV, highV + margin);
        const auto visit = [&](int32_t r, size_t place) {
            --workBudget_;
            if (place >= blockerPlace) {
                return false;  // a blocker met before it is already known
            }
            if (blocks(r, a, tip, c)) {
                blocker = r;
                blockerPlace = place;
                return false;
            }
            return true;
        };
        if (alongX) {
            index_.visitBoxInPlace(low, lowV, high, highV, visit);
        } else {
            index_.visitBoxInPlace(lowV, low, highV, high, visit);
        }
    }
    return blocker;
}

// The first reflex corner of the list (sorted by x) whose x is at least `x`.
// When `slot` holds one at x or beyond (a reflex corner of the ear), a walk
// back from it over those that the ear's scan looks at anyway; otherwise a
// binary search whose steps are chosen without branching.
const RingClipper::Blocker* RingClipper::firstBlockerFrom(double x, int32_t slot) const {
    if (slot >= 0) {
        const Blocker* first = blockers_.data() + slot;
        while (first != blockers_.data() && first[-1].x >= x) {
            --first;
        }
        return first;
    }
    const Blocker* base = blockers_.data();
    size_t size = blockers_.size();
    if (size == 0) {
        return base;
    }
    while (size > 1) {
        const size_t half = size / 2;
        base = base[half].x < x ? base + half : base;
        size -= half;
    }
    return base + (base->x < x ? 1 : 0);
}

// Cuts the ear at `tip` (just found by findBlocker), brings its two
// neighbours' candidacy up to date and returns the next candidate to try: the
// first one after the corner that followed the tip. The cut leaves no repeat
// or needle tip to settle: the ear's tip turns, so its neighbours lie apart,
// and an ear that would make a needle tip of either of them was refused.
int32_t RingClipper::cutEar(int32_t tip, int32_t& count) {
    const int32_t left = at(tip).prev, right = at(tip).next;
    if (isSliver(left, tip, right)) {
        // no three boundary lines could hold this triangle: its tip goes
        // as a needle's would
        noteDroppedTip(tip);
    } else {
        // (one corner at a time: the room is reserved, and a range insert
        // of three costs a call to copy them)
        result_->push_back(numbers_[static_cast<size_t>(left)]);
        result_->push_back(numbers_[static_cast<size_t>(tip)]);
        result_->push_back(numbers_[static_cast<size_t>(right)]);
        at(left).emitted = at(tip).emitted = at(right).emitted = true;
    }
    retire(tip, count, tip);
    if (count >= 3) {
        updateCandidate(left, tip, true, leftTurn_);
        updateCandidate(right, tip, false, rightTurn_);
    }
    int32_t next = at(tip).candNext;
    removeCandidate(tip);
    if (candCount_ == 0 || count < 3) {
        return kNone;
    }
    if (next == right && candCount_ > 1) {
        next = at(right).candNext;
    }
    return next;
}

bool RingClipper::clipPiece(Piece piece) {
    int32_t count = piece.count;
    int32_t anchor = piece.start;
    if (!noteTurns(anchor)) {
        anchor = cleanPiece(anchor, count);
        if (count < 3) {
            return true;
        }
        noteTurns(anchor);
    }
    level_ = 0;
    int32_t tip = candHead_;  // noteTurns collected the candidates
    int64_t failures = 0;
    int64_t cutsSinceLowered = -1;  // -1: at the first level
    int64_t cutsBeforeRaise = 0;
    while (count >= 3) {
        if (workBudget_ < 0) {
            endPiece(anchor);
            report_->uncoveredArea += 0.5 * std::fabs(twiceArea(anchor));
            return false;
        }
        if (candCount_ == 0 || failures >= candCount_) {
            // a full sweep found no ear: admit corners that turn less
            if (level_ + 1 == kLevelCount) {
                endPiece(anchor);
                return recover(anchor, count);
            }
            ++level_;
            tip = tip == kNone || at(tip).removed ? anchor : tip;
            tip = skipBarrenLevels(tip, count);
            tip = rebuildCandidates(tip == kNone ? anchor : tip);
            failures = 0;
            // about one round of the walk at this level: every other corner cut
            cutsSinceLowered = 0;
            cutsBeforeRaise = count / 2 + 8;
            continue;
        }
        const int32_t blocker = findBlocker(tip);
        if (blocker != kNone) {
            const int32_t next = at(tip).candNext;
            if (blocker == kRefused) {
                ++failures;
            } else {
                park(tip, blocker);
            }
            --workBudget_;
            tip = next;
            continue;
        }
        anchor = at(tip).prev;
        tip = cutEar(tip, count);
        while (at(anchor).removed) {
            anchor = at(anchor).next;
        }
        failures = 0;
        // after about one round at a lowered level, prefer clear turns again
        if (cutsSinceLowered >= 0 && ++cutsSinceLowered > cutsBeforeRaise && count >= 3) {
            level_ = 0;
            tip = rebuildCandidates(tip == kNone ? anchor : tip);
            cutsSinceLowered = -1;
        }
    }
    endPiece(anchor);
    return true;
}

// Called once the level has been lowered by one: lowers it further, past
// the levels that would admit no corner that is not a candidate already.
// Each of them would gather the same candidates again and refuse them all,
// so only what that costs and where it leaves the walk are kept: at the first
// candidate from corner `from` in ring order (kNone when there is none).
int32_t RingClipper::skipBarrenLevels(int32_t from, int64_t count) {
    // (a level not worked out yet is the second or a finer one)
    const uint32_t held = levelsHeld_ | ((levelsHeld_ & levelBit(kLevelUnknown)) != 0 ? levelBit(2) : 0);
    int target = level_;
    while (target + 1 < kLevelCount && (held & levelBit(target)) == 0) {
        ++target;
    }
    if (target <= level_) {
        return from;
    }
    workBudget_ -= (target - level_) * (1 + count + candCount_);
    level_ = target;
    if (candCount_ == 0) {
        return kNone;
    }
    while (!at(from).candidate) {
        from = at(from).next;
    }
    return from;
}

// Clears the candidates and the waits of a piece that is done or given up.
void RingClipper::endPiece(int32_t anchor) {
    clearCandidates();
    unparkPiece(anchor);
}

// No ear is left: cut the piece in two where it touches itself, or else along a
// diagonal inside it, and clip the halves apart. When neither is found the
// piece's area is reported as left out.
bool RingClipper::recover(int32_t start, int32_t count) {
    if (splitAtTouch(start, count) || splitAtDiagonal(start, count)) {
        report_->splitRings += 1;
        return true;
    }
    report_->uncoveredArea += 0.5 * std::fabs(twiceArea(start));
    return false;
}

double RingClipper::twiceArea(int32_t start) {
    const double ox = at(start).x, oy = at(start).y;
    double sum = 0.0;
    int32_t i = start;
    do {
        const Node& a = at(i);
        const Node& b = at(a.next);
        sum += crossOf(a.x - ox, a.y - oy, b.x - ox, b.y - oy);
        i = a.next;
    } while (i != start);
    return sum;
}

// Cuts the piece in two where it touches itself (two corners at one position)
// so that both halves keep a positive area.
bool RingClipper::splitAtTouch(int32_t start, int32_t count) {
    std::vector<int32_t> ring;
    std::vector<double> prefix;  // twice the area swept from the start to each corner
    ring.reserve(static_cast<size_t>(count));
    prefix.reserve(static_cast<size_t>(count) + 1);
    const double ox = at(start).x, oy = at(start).y;
    double sum = 0.0;
    int32_t i = start;
    do {
        ring.push_back(i);
        prefix.push_back(sum);
        const Node& a = at(i);
        const Node& b = at(a.next);
        sum += crossOf(a.x - ox, a.y - oy, b.x - ox, b.y - oy);
        i = a.next;
    } while (i != start);
    const double total = sum;
    std::vector<size_t> byPosition(ring.size());
    for (size_t k = 0; k < ring.size(); ++k) {
        byPosition[k] = k;
    }
    std::sort(byPosition.begin(), byPosition.end(), [&](size_t a, size_t b) {
        const Node& p = at(ring[a]);
        const Node& q = at(ring[b]);
        return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : a < b;
    });
    for (size_t k = 0; k + 1 < byPosition.size(); ++k) {
        const size_t first = byPosition[k], second = byPosition[k + 1];
        if (!samePosition(ring[first], ring[second])) {
            continue;
        }
        const double areaA = prefix[second] - prefix[first];
        if (!(areaA > 0.0 && total - areaA > 0.0)) {
            continue;
        }
        const int32_t x1 = ring[first], x2 = ring[second];
        const int32_t x1Prev = at(x1).prev, x2Prev = at(x2).prev;
        at(x2Prev).next = x1;
        at(x1).prev = x2Prev;
        at(x1Prev).next = x2;
        at(x2).prev = x1Prev;
        const auto countA = static_cast<int32_t>(second - first);
        pieces_.push_back({x1, countA});
        pieces_.push_back({x2, count - countA});
        return true;
    }
    return false;
}

// Cuts the piece in two along a diagonal that runs inside it and crosses none
// of its edges: the two ends are copied, one copy for each half.
bool RingClipper::splitAtDiagonal(int32_t start, int32_t count) {
    int32_t a = start;
    do {
        for (int32_t b = at(at(a).next).next; b != at(a).prev && recoveryBudget_ > 0; b = at(b).next) {
            --recoveryBudget_;
            if (!isValidDiagonal(a, b)) {
                continue;
            }
            const int32_t a2 = copyNode(a), b2 = copyNode(b);
            const int32_t an = at(a).next, bp = at(b).prev;
            at(a).next = b;
            at(b).prev = a;
            at(a2).next = an;
            at(an).prev = a2;
            at(b2).next = a2;
            at(a2).prev = b2;
            at(bp).next = b2;
            at(b2).prev = bp;
            int32_t countA = 0;
            int32_t i = a;
            do {
                ++countA;
                i = at(i).next;
            } while (i != a);
            pieces_.push_back({a, countA});
            pieces_.push_back({a2, count + 2 - countA});
            return true;
        }
        a = at(a).next;
    } while (a != start && recoveryBudget_ > 0);
    return false;
}

int32_t RingClipper::copyNode(int32_t i) {
    Node copy = at(i);
    copy.candidate = false;
    copy.slot = -1;
    nodes_.push_back(copy);
    numbers_.push_back(numbers_[static_cast<size_t>(i)]);
    const auto id = static_cast<int32_t>(nodes_.size() - 1);
    if (indexed_) {
        index_.insert(id, {copy.x, copy.y});
    }
    return id;
}

bool RingClipper::isValidDiagonal(int32_t a, int32_t b) {
    if (samePosition(a, b) || samePosition(at(a).next, b) || samePosition(at(a).prev, b)) {
        return false;
    }
    return locallyInside(a, b) && locallyInside(b, a) && middleInside(a, b) && !crossesRing(a, b);
}

// The diagonal a-b leaves a into the piece's inside.
bool RingClipper::locallyInside(int32_t a, int32_t b) {
    const Node& p = at(at(a).prev);
    const Node& n = at(a);
    const Node& q = at(at(a).next);
    const Node& t = at(b);
    if (orientation(p.x, p.y, n.x, n.y, q.x, q.y) >= 0) {
        return orientation(n.x, n.y, t.x, t.y, q.x, q.y) <= 0 &&
               orientation(n.x, n.y, p.x, p.y, t.x, t.y) <= 0;
    }
    return orientation(n.x, n.y, t.x, t.y, p.x, p.y) > 0 || orientation(n.x, n.y, q.x, q.y, t.x, t.y) > 0;
}

// The middle of a-b lies inside the piece (ray crossing).
bool RingClipper::middleInside(int32_t a, int32_t b) {
    const double mx = (at(a).x + at(b).x) / 2, my = (at(a).y + at(b).y) / 2;
    bool inside = false;
    int32_t i = a;
    do {
        const Node& p = at(i);
        const Node& q = at(p.next);
        if ((p.y > my) != (q.y > my) && q.y != p.y && mx < (q.x - p.x) * (my - p.y) / (q.y - p.y) + p.x) {
            inside = !inside;
        }
        i = p.next;
        --recoveryBudget_;
    } while (i != a);
    return inside;
}

// Some edge of the piece, other than those at a or b, meets the diagonal a-b.
bool RingClipper::crossesRing(int32_t a, int32_t b) {
    const Node& na = at(a);
    const Node& nb = at(b);
    int32_t i = a;
    do {
        const int32_t j = at(i).next;
        --recoveryBudget_;
        if (!samePosition(i, a) && !samePosition(j, a) && !samePosition(i, b) && !samePosition(j, b)) {
            const Node& p = at(i);
            const Node& q = at(j);
            const int o1 = orientation(p.x, p.y, q.x, q.y, na.x, na.y);
            const int o2 = orientation(p.x, p.y, q.x, q.y, nb.x, nb.y);
            const int o3 = orientation(na.x, na.y, nb.x, nb.y, p.x, p.y);
            const int o4 = orientation(na.x, na.y, nb.x, nb.y, q.x, q.y);
            if ((o1 != o2 && o3 != o4) || (o1 == 0 && withinBox(p.x, p.y, q.x, q.y, na.x, na.y)) ||
                (o2 == 0 && withinBox(p.x, p.y, q.x, q.y, nb.x, nb.y)) ||
                (o3 == 0 && withinBox(na.x, na.y, nb.x, nb.y, p.x, p.y)) ||
                (o4 == 0 && withinBox(na.x, na.y, nb.x, nb.y, q.x, q.y))) {
                return true;
            }
        }
        i = j;
    } while (i != a);
    return false;
}

EarClipper::EarClipper() : report_(&ownReport_), clipper_(std::make_unique<RingClipper>()) {}

EarClipper::EarClipper(TriangulationReport& report)
    : report_(&report), clipper_(std::make_unique<RingClipper>()) {}

EarClipper::~EarClipper() = default;

bool EarClipper::triangulate(const std::vector<Point2d>& contour, std::vector<uint32_t>& result) {
    return clipper_->run(contour.data(), contour.size(), kUnknownArea, nullptr, 0, result, *report_);
}

bool EarClipper::triangulate(const Point2d* corners, size_t count, double area, const uint32_t* numbers,
                             uint32_t firstNumber, std::vector<uint32_t>& result, TriangulationReport& report) {
    return clipper_->run(corners, count, area, numbers, firstNumber, result, report);
}

double EarClipper::signedArea(const std::vector<Point2d>& contour) {
    return signedArea(contour.data(), contour.size());
}

double EarClipper::signedArea(const Point2d* contour, size_t n) {
    if (n == 0) {
        return 0.0;
    }
    // relative to the first corner, so large coordinates lose no digits
    const double ox = contour[0].x, oy = contour[0].y;
    double sum = 0.0;
    for (size_t q = 0, p = n - 1; q < n; p = q++) {
        sum += crossOf(contour[p].x - ox, contour[p].y - oy, contour[q].x - ox, contour[q].y - oy);
    }
    return sum * 0.5;
}

bool EarClipper::insideTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                                double py) {
    const double abx = bx - ax, aby = by - ay;
    const double bcx = cx - bx, bcy = cy - by;
    const double cax = ax - cx, cay = ay - cy;
    return crossOf(bcx, bcy, px - bx, py - by) >= 0.0 && crossOf(abx, aby, px - ax, py - ay) >= 0.0 &&
           crossOf(cax, cay, px - cx, py - cy) >= 0.0;
}

double EarClipper::turnSine(const Point2d& a, const Point2d& b, const Point2d& c) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    const double lengths = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
    if (!(lengths > 0.0)) {
        return -1.0;
    }
    return crossOf(ux, uy, vx, vy) / lengths;
}

bool EarClipper::isEar(const std::vector<Point2d>& contour, size_t u, size_t v, size_t w, size_t n,
                       const std::vector<size_t>& order, double minSine) {
    const Point2d& a = contour[order[u]];
    const Point2d& b = contour[order[v]];
    const Point2d& c = contour[order[w]];
    if (!turnsAtLeast(a.x, a.y, b.x, b.y, c.x, c.y, minSine)) {
        return false;
    }
    for (size_t p = 0; p < n; ++p) {
        if (p == u || p == v || p == w) {
            continue;
        }
        const Point2d& r = contour[order[p]];
        if (r == a || r == b || r == c) {
            continue;
        }
        if (insideTriangle(a.x, a.y, b.x, b.y, c.x, c.y, r.x, r.y)) {
            return false;
        }
    }
    return true;
}

}  // namespace varq

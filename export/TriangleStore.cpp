/*
 * Appends each triangle's packed lines and norms, and while corners are kept its corners and error
 * bounds, to arrays indexed by triangle, and extends the box of all corners added. view hands
 * these arrays to a TriangleSet, giving null for corners and errors once dropped, so they are
 * worked out again where read.
 */
#include "TriangleStore.h"

namespace varq {

void TriangleStore::add(const Triangle& triangle, const TriangleMeasures& measures) {
    // The first triangle resets the box to its own corner; after clear this also discards the
    // previous object's box.
    if (lines_.empty()) {
        cornerBox_ = RingBox{triangle.corners[0].x, triangle.corners[0].y, triangle.corners[0].x, triangle.corners[0].y};
    }
    for (const Point2d& corner : triangle.corners) {
        extendBox(cornerBox_, corner);
    }
    lines_.push_back(linesOf(triangle));
    norms_.push_back(TriangleNorms{{measures.lineNorms[0], measures.lineNorms[1], measures.lineNorms[2]}});
    if (keepsCorners_) {
        corners_.push_back(TriangleCorners{{triangle.corners[0], triangle.corners[1], triangle.corners[2]}});
        errors_.push_back(
            TriangleErrors{{measures.cornerErrors[0], measures.cornerErrors[1], measures.cornerErrors[2]}});
    }
}

void TriangleStore::dropCornersAndErrors() {
    keepsCorners_ = false;
    corners_.release();
    errors_.release();
}

TriangleSet TriangleStore::view() const {
    // The view points into this store's arrays and box, so it is only usable while the store
    // lives.
    return TriangleSet(lines_.data(), keepsCorners_ ? corners_.data() : nullptr, norms_.data(),
                       keepsCorners_ ? errors_.data() : nullptr, lines_.size(), &cornerBox_);
}

void TriangleStore::clear() {
    lines_.clear();
    corners_.clear();
    norms_.clear();
    errors_.clear();
    // The next object keeps its corners again until it drops them.
    keepsCorners_ = true;
}

void TriangleStore::releaseMeasures() {
    norms_.release();
    errors_.release();
}

void TriangleStore::release() {
    lines_.release();
    releaseMeasures();
    corners_.release();
    keepsCorners_ = true;
}

}  // namespace varq

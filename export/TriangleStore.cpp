#include "TriangleStore.h"

namespace varq {

void TriangleStore::add(const Triangle& triangle, const TriangleMeasures& measures) {
    lines_.push_back(linesOf(triangle));
    measures_.push_back(measures);
    if (keepsCorners_) {
        corners_.push_back(TriangleCorners{{triangle.corners[0], triangle.corners[1], triangle.corners[2]}});
    }
}

void TriangleStore::dropCorners() {
    keepsCorners_ = false;
    corners_.release();
}

TriangleSet TriangleStore::view() const {
    return TriangleSet(lines_.data(), keepsCorners_ ? corners_.data() : nullptr, measures_.data(), lines_.size());
}

void TriangleStore::clear() {
    lines_.clear();
    corners_.clear();
    measures_.clear();
    keepsCorners_ = true;
}

void TriangleStore::release() {
    lines_.release();
    corners_.release();
    measures_.release();
    keepsCorners_ = true;
}

}  // namespace varq

#pragma once

#include <cstddef>

#include "GrowingArray.h"
#include "TriangleSet.h"

namespace varq {

// The triangles of one object, kept for assembling it: their lines, their
// lines' norms and, unless they are dropped, their corners and the corners'
// error bounds. Storage grows by moving pages (GrowingArray) and is kept from
// object to object.
class TriangleStore {
public:
    void add(const Triangle& triangle, const TriangleMeasures& measures);
    // Corners and their error bounds are no longer kept, those kept so far
    // given back: they are worked out again where read. (A very large
    // object's would take almost half of its storage.)
    void dropCornersAndErrors();
    size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    bool keepsCorners() const { return keepsCorners_; }
    // the bytes of storage held for its lines
    size_t lineStorage() const { return lines_.capacity() * sizeof(TriangleLines); }
    TriangleSet view() const;
    // Empties it for the next object (keeping its storage; corners kept again).
    void clear();
    // Gives back the storage of the measures (norms and error bounds), read no more.
    void releaseMeasures();
    // Gives its storage back.
    void release();

private:
    GrowingArray<TriangleLines> lines_;
    GrowingArray<TriangleCorners> corners_;
    GrowingArray<TriangleNorms> norms_;
    GrowingArray<TriangleErrors> errors_;
    bool keepsCorners_ = true;
    RingBox cornerBox_{0.0, 0.0, 0.0, 0.0};  // of the corners added
};

}  // namespace varq

#pragma once

#include <cstddef>

#include "GrowingArray.h"
#include "TriangleSet.h"

namespace varq {

// The triangles of one object, kept for assembling it: their lines, their
// measures and, unless they are dropped, their corners. Storage grows by
// moving pages (GrowingArray) and is kept from object to object.
class TriangleStore {
public:
    void add(const Triangle& triangle, const TriangleMeasures& measures);
    // Corners are no longer kept, those kept so far given back: they are
    // solved again where read. (A very large object's corners would take a
    // third of its storage.)
    void dropCorners();
    size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    bool keepsCorners() const { return keepsCorners_; }
    // the bytes of storage held for its lines
    size_t lineStorage() const { return lines_.capacity() * sizeof(TriangleLines); }
    TriangleSet view() const;
    // Empties it for the next object (keeping its storage, and its corners again).
    void clear();
    void releaseMeasures() { measures_.release(); }
    // Gives its storage back.
    void release();

private:
    GrowingArray<TriangleLines> lines_;
    GrowingArray<TriangleCorners> corners_;
    GrowingArray<TriangleMeasures> measures_;
    bool keepsCorners_ = true;
};

}  // namespace varq

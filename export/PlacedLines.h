#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "Point2d.h"

namespace varq {

// The vertices of the object lines that the translation writes to the polygon
// line file, by line number, as the translation placed them: the shapefile
// pass, which reads those lines as they are written, takes the vertices from
// here instead of reading back the numbers just put into text (each reads
// back as the very value it was written from).
//
// The translation publishes the list once, before the first byte of any line
// in it is written; the shapefile pass asks for the lines it reads, in
// increasing order. A line asked before the list is published, or not in it,
// is read from its text.
class PlacedLines {
public:
    struct Line {
        long long lineNumber;  // from 1, as the polygon line file counts its lines
        const Point2d* vertices;
        size_t count;
    };

    // (translation) The lines, in increasing line order, their vertices kept
    // alive by `storage` until release().
    void publish(std::vector<Line> lines, std::shared_ptr<const void> storage);
    // (shapefile pass) Line `lineNumber`, or null when it is not in the list.
    const Line* find(long long lineNumber);
    // (shapefile pass) The vertices are no longer wanted.
    void release();

private:
    std::atomic<bool> published_{false};
    std::vector<Line> lines_;
    std::shared_ptr<const void> storage_;
    size_t next_ = 0;
};

}  // namespace varq

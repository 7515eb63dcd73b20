#include "CoincidentVertices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace varq {

namespace {

struct CellKey {
    int64_t x;
    int64_t y;
    bool operator==(const CellKey& other) const { return x == other.x && y == other.y; }
};

struct CellHash {
    size_t operator()(const CellKey& key) const {
        return std::hash<int64_t>()(key.x * 0x9E3779B97F4A7C15LL ^ key.y);
    }
};

// The distance below which two vertices are the same place.
double weldingTolerance(const AssembledPolygon& polygon) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY, magnitude = 0.0;
    for (const auto& ring : polygon.rings) {
        for (const Point2d& p : ring) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y)});
        }
    }
    const double extent = std::max(maxX - minX, maxY - minY);
    // a few units in the last of 15 significant digits of the largest coordinate
    const double lastDigit = magnitude > 0.0 ? std::pow(10.0, std::floor(std::log10(magnitude)) - 14) : 0.0;
    return std::max(1e-12 * extent, 3.0 * lastDigit);
}

void dropRepeatedVertices(std::vector<Point2d>& ring) {
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
}

}  // namespace

long long weldCoincidentVertices(AssembledPolygon& polygon) {
    const double tolerance = weldingTolerance(polygon);
    if (!(tolerance > 0.0) || !std::isfinite(tolerance)) {
        return 0;
    }
    std::unordered_map<CellKey, std::vector<Point2d>, CellHash> cells;
    long long moved = 0;
    bool anyMoved = false;
    for (auto& ring : polygon.rings) {
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            Point2d& p = ring[i];
            const CellKey home{static_cast<int64_t>(std::floor(p.x / tolerance)),
                               static_cast<int64_t>(std::floor(p.y / tolerance))};
            const Point2d* match = nullptr;
            for (int64_t dx = -1; dx <= 1 && match == nullptr; ++dx) {
                for (int64_t dy = -1; dy <= 1 && match == nullptr; ++dy) {
                    const auto found = cells.find(CellKey{home.x + dx, home.y + dy});
                    if (found == cells.end()) {
                        continue;
                    }
                    for (const Point2d& q : found->second) {
                        if (std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance) {
                            match = &q;
                            break;
                        }
                    }
                }
            }
            if (match == nullptr) {
                cells[home].push_back(p);
            } else if (*match != p) {
                p = *match;
                ++moved;
                anyMoved = true;
            }
        }
        if (ring.size() > 1) {
            ring.back() = ring.front();
        }
    }
    if (anyMoved) {
        for (auto& ring : polygon.rings) {
            dropRepeatedVertices(ring);
        }
        polygon.rings.erase(std::remove_if(polygon.rings.begin(), polygon.rings.end(),
                                           [](const std::vector<Point2d>& ring) { return ring.size() < 4; }),
                            polygon.rings.end());
    }
    return moved;
}

}  // namespace varq

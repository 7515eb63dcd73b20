#include "ConvexCell.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace varq {

namespace {

// How far, relative to the size of its terms, a point may lie beyond a line
// and still count as on it.
constexpr double kOnLine = 1e-13;
// How much smaller than its extent squared twice a cell's area must be for
// the cell to have none.
constexpr double kNoArea = 1e-12;

struct ClipVertex {
    Point2d at;
    int outgoing = 0;  // the line of the side that leaves it
};

enum class Place { Inside, On, Outside };

Place placeAgainst(const BoundaryLine& line, const Point2d& p) {
    const double ax = line.a * p.x;
    const double by = line.b * p.y;
    const double value = line.side * (ax + by - line.c);
    const double tolerance = kOnLine * (std::fabs(ax) + std::fabs(by) + std::fabs(line.c));
    if (value > tolerance) {
        return Place::Inside;
    }
    return value < -tolerance ? Place::Outside : Place::On;
}

bool termsBefore(const BoundaryLine& p, const BoundaryLine& q) {
    return std::make_tuple(p.a, p.b, p.c) < std::make_tuple(q.a, q.b, q.c);
}

// The corner of two lines, solved with the lines in an order of their terms:
// the same two lines give the same corner in every cell.
bool cornerOf(const BoundaryLine& p, const BoundaryLine& q, Point2d& corner) {
    return termsBefore(q, p) ? solveCorner(q, p, corner) : solveCorner(p, q, corner);
}

bool finiteLine(const BoundaryLine& line) {
    return std::isfinite(line.a) && std::isfinite(line.b) && std::isfinite(line.c) &&
           (line.a != 0.0 || line.b != 0.0) && line.side != 0;
}

struct Bounds {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    void add(const Point2d& p) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    bool empty() const { return minX > maxX; }
};

// A box that holds every corner any two of the lines make, and a point of
// every line, with room to spare: the cell reaches the box's sides only when
// it has no end in that direction.
void addEnclosingBox(std::vector<BoundaryLine>& lines) {
    Bounds bounds;
    const size_t count = lines.size();
    for (size_t i = 0; i < count; ++i) {
        const BoundaryLine& line = lines[i];
        const double squared = line.a * line.a + line.b * line.b;
        bounds.add(Point2d{line.c * line.a / squared, line.c * line.b / squared});
        for (size_t j = i + 1; j < count; ++j) {
            Point2d corner;
            if (solveCorner(line, lines[j], corner)) {
                bounds.add(corner);
            }
        }
    }
    const double margin = std::max(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY) + 1.0 +
                          1e-6 * std::max({std::fabs(bounds.minX), std::fabs(bounds.maxX), std::fabs(bounds.minY),
                                           std::fabs(bounds.maxY)});
    lines.push_back(BoundaryLine{0.0, 1.0, bounds.minY - margin, 1});
    lines.push_back(BoundaryLine{1.0, 0.0, bounds.maxX + margin, -1});
    lines.push_back(BoundaryLine{0.0, 1.0, bounds.maxY + margin, -1});
    lines.push_back(BoundaryLine{1.0, 0.0, bounds.minX - margin, 1});
}

// The box, counter-clockwise, its sides on the last four lines.
std::vector<ClipVertex> boxPolygon(const std::vector<BoundaryLine>& lines) {
    const int bottom = static_cast<int>(lines.size()) - 4;
    std::vector<ClipVertex> polygon(4);
    for (int k = 0; k < 4; ++k) {
        polygon[k].outgoing = bottom + k;
    }
    for (int k = 0; k < 4; ++k) {
        cornerOf(lines[bottom + (k + 3) % 4], lines[bottom + k], polygon[k].at);
    }
    return polygon;
}

// Cuts away what lies beyond line `cut`: corners on the line stay, and the
// line becomes the side between where the polygon leaves it and comes back.
void clipPolygon(std::vector<ClipVertex>& polygon, const std::vector<BoundaryLine>& lines, int cut,
                 std::vector<ClipVertex>& kept) {
    kept.clear();
    const BoundaryLine& line = lines[cut];
    const size_t count = polygon.size();
    if (count == 0) {
        return;
    }
    std::vector<Place> places(count);
    for (size_t i = 0; i < count; ++i) {
        places[i] = placeAgainst(line, polygon[i].at);
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t next = (i + 1) % count;
        const ClipVertex& vertex = polygon[i];
        const Place here = places[i];
        const Place there = places[next];
        if (here != Place::Outside) {
            kept.push_back(ClipVertex{vertex.at, here == Place::On && there == Place::Outside ? cut : vertex.outgoing});
        }
        if ((here == Place::Inside && there == Place::Outside) || (here == Place::Outside && there == Place::Inside)) {
            ClipVertex crossing;
            if (!cornerOf(lines[vertex.outgoing], line, crossing.at)) {
                crossing.at = vertex.at;  // too nearly parallel to tell apart
            }
            crossing.outgoing = here == Place::Inside ? cut : vertex.outgoing;
            kept.push_back(crossing);
        }
    }
    polygon.swap(kept);
}

bool sameLine(const BoundaryLine& p, const BoundaryLine& q) {
    if (p.a * q.b - q.a * p.b != 0.0) {
        return false;
    }
    const double k = std::fabs(q.a) >= std::fabs(q.b) ? p.a / q.a : p.b / q.b;
    return std::isfinite(k) && std::fabs(p.c - k * q.c) <= kOnLine * (std::fabs(p.c) + std::fabs(k * q.c));
}

// Takes out corners between two sides on one line, solves every corner from
// its two sides' lines, and takes out corners that then fall on the one before.
void tidyCorners(std::vector<ClipVertex>& polygon, const std::vector<BoundaryLine>& lines) {
    bool changed = true;
    while (changed && polygon.size() >= 2) {
        changed = false;
        const size_t count = polygon.size();
        for (size_t i = 0; i < count; ++i) {
            const int incoming = polygon[(i + count - 1) % count].outgoing;
            const int outgoing = polygon[i].outgoing;
            if (incoming == outgoing || sameLine(lines[incoming], lines[outgoing])) {
                polygon.erase(polygon.begin() + static_cast<long>(i));
                changed = true;
                break;
            }
        }
    }
    const size_t count = polygon.size();
    if (count < 3) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const int incoming = polygon[(i + count - 1) % count].outgoing;
        Point2d corner;
        if (cornerOf(lines[incoming], lines[polygon[i].outgoing], corner)) {
            polygon[i].at = corner;
        }
    }
    std::vector<ClipVertex> distinct;
    for (size_t i = 0; i < count; ++i) {
        if (distinct.empty() || polygon[i].at != distinct.back().at) {
            distinct.push_back(polygon[i]);
        } else {
            distinct.back().outgoing = polygon[i].outgoing;
        }
    }
    while (distinct.size() > 1 && distinct.front().at == distinct.back().at) {
        distinct.pop_back();
    }
    polygon.swap(distinct);
}

// A cell without area: its point, or the two ends of its segment.
void readFlatCell(const std::vector<ClipVertex>& polygon, ConvexCell& cell) {
    Bounds bounds;
    for (const ClipVertex& vertex : polygon) {
        bounds.add(vertex.at);
    }
    const bool alongX = bounds.maxX - bounds.minX >= bounds.maxY - bounds.minY;
    auto key = [alongX](const ClipVertex& v) { return alongX ? v.at.x : v.at.y; };
    auto lowest = std::min_element(polygon.begin(), polygon.end(),
                                   [&](const ClipVertex& p, const ClipVertex& q) { return key(p) < key(q); });
    auto highest = std::max_element(polygon.begin(), polygon.end(),
                                    [&](const ClipVertex& p, const ClipVertex& q) { return key(p) < key(q); });
    if (lowest->at == highest->at) {
        cell.kind = ConvexCell::Kind::Point;
        cell.corners = {lowest->at};
    } else {
        cell.kind = ConvexCell::Kind::Segment;
        cell.corners = {lowest->at, highest->at};
    }
}

double extentSquared(const std::vector<ClipVertex>& polygon) {
    Bounds bounds;
    for (const ClipVertex& vertex : polygon) {
        bounds.add(vertex.at);
    }
    const double width = bounds.maxX - bounds.minX;
    const double height = bounds.maxY - bounds.minY;
    return width * width + height * height;
}

// Keeps the first of half-planes written alike (terms and relation), with its number.
void removeRepeatedLines(std::vector<BoundaryLine>& lines, std::vector<int>& numbers) {
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    auto key = [&](size_t i) { return std::make_tuple(lines[i].a, lines[i].b, lines[i].c, lines[i].side); };
    std::stable_sort(order.begin(), order.end(), [&](size_t p, size_t q) { return key(p) < key(q); });
    std::vector<char> keep(lines.size(), 1);
    for (size_t i = 1; i < order.size(); ++i) {
        if (key(order[i]) == key(order[i - 1])) {
            keep[order[i]] = 0;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (keep[i] != 0) {
            lines[kept] = lines[i];
            numbers[kept++] = numbers[i];
        }
    }
    lines.resize(kept);
    numbers.resize(kept);
}

std::vector<Point2d> cornersOf(const std::vector<ClipVertex>& polygon) {
    std::vector<Point2d> corners;
    for (const ClipVertex& vertex : polygon) {
        corners.push_back(vertex.at);
    }
    return corners;
}

}  // namespace

double twiceSignedArea(const std::vector<Point2d>& ring) {
    double sum = 0.0;
    const size_t count = ring.size();
    for (size_t i = 0; i < count; ++i) {
        const Point2d& p = ring[i];
        const Point2d& q = ring[(i + 1) % count];
        sum += (p.x - ring[0].x) * (q.y - ring[0].y) - (q.x - ring[0].x) * (p.y - ring[0].y);
    }
    return sum;
}

ConvexCell readConvexCell(const std::vector<BoundaryLine>& planes) {
    ConvexCell cell;
    for (const BoundaryLine& plane : planes) {
        // a half-plane without x and y terms holds everywhere or nowhere (0 >= 1)
        if (plane.a == 0.0 && plane.b == 0.0 && plane.side * -plane.c < 0.0) {
            return cell;
        }
    }
    std::vector<BoundaryLine> lines;
    std::vector<int> numbers;  // each line's number in the tuple
    for (int k = 0; k < static_cast<int>(planes.size()); ++k) {
        if (finiteLine(planes[k])) {
            lines.push_back(planes[k]);
            numbers.push_back(k);
        }
    }
    removeRepeatedLines(lines, numbers);
    if (lines.size() > kMaxCellLines) {
        cell.kind = ConvexCell::Kind::TooMany;
        return cell;
    }
    const int planeCount = static_cast<int>(lines.size());
    if (planeCount == 0) {
        cell.kind = ConvexCell::Kind::Unbounded;
        return cell;
    }
    addEnclosingBox(lines);
    std::vector<ClipVertex> polygon = boxPolygon(lines);
    std::vector<ClipVertex> kept;
    for (int k = 0; k < planeCount && !polygon.empty(); ++k) {
        clipPolygon(polygon, lines, k, kept);
    }
    if (polygon.empty()) {
        cell.kind = ConvexCell::Kind::Empty;
        return cell;
    }
    // a corner on the box (its sides' corners are exact) is no corner of the cell
    const BoundaryLine* box = &lines[static_cast<size_t>(planeCount)];
    for (const ClipVertex& vertex : polygon) {
        if (vertex.outgoing >= planeCount || vertex.at.y <= box[0].c || vertex.at.x >= box[1].c ||
            vertex.at.y >= box[2].c || vertex.at.x <= box[3].c) {
            cell.kind = ConvexCell::Kind::Unbounded;
            return cell;
        }
    }
    const double flat = kNoArea * extentSquared(polygon);
    if (polygon.size() < 3 || twiceSignedArea(cornersOf(polygon)) <= flat) {
        readFlatCell(polygon, cell);
        return cell;
    }
    tidyCorners(polygon, lines);
    std::vector<Point2d> corners = cornersOf(polygon);
    if (polygon.size() < 3 || twiceSignedArea(corners) <= flat) {
        readFlatCell(polygon, cell);
        return cell;
    }
    cell.kind = ConvexCell::Kind::Polygon;
    cell.corners = std::move(corners);
    for (const ClipVertex& vertex : polygon) {
        cell.sideLines.push_back(numbers[vertex.outgoing]);
    }
    return cell;
}

bool relationsDescribeTriangle(const std::vector<BoundaryLine>& planes) {
    if (planes.size() != 3) {
        return false;
    }
    Point2d corners[2];
    for (int m = 0; m < 2; ++m) {
        if (!solveCorner(planes[m], planes[m + 1], corners[m])) {
            return false;
        }
    }
    Point2d firstAndLast;
    if (!solveCorner(planes[0], planes[2], firstAndLast)) {
        return false;
    }
    return relationsDescribeTriangle(planes, corners[0], corners[1], firstAndLast);
}

bool relationsDescribeTriangle(const std::vector<BoundaryLine>& planes, const Point2d& firstCorner,
                               const Point2d& secondCorner, const Point2d& firstAndLastCorner) {
    if (planes.size() != 3) {
        return false;
    }
    // The centre takes the corner where the last line meets the first as
    // solveCorner(last, first) gives it. Solved the other way round it is the
    // same point to the bit (the terms of x only change sign), but where the
    // two lines are equally steep: each way then takes y from its first line.
    Point2d lastCorner = firstAndLastCorner;
    const BoundaryLine& first = planes[0];
    const BoundaryLine& last = planes[2];
    const double steepnessOfFirst = std::fabs(last.a * first.b);
    const double steepnessOfLast = std::fabs(first.a * last.b);
    if (!(steepnessOfFirst < steepnessOfLast || steepnessOfLast < steepnessOfFirst) &&
        !solveCorner(last, first, lastCorner)) {
        return false;
    }
    const Point2d centre{(firstCorner.x + secondCorner.x + lastCorner.x) / 3.0,
                         (firstCorner.y + secondCorner.y + lastCorner.y) / 3.0};
    for (const BoundaryLine& plane : planes) {
        if (placeAgainst(plane, centre) == Place::Outside) {
            return false;
        }
    }
    return true;
}

}  // namespace varq

/*
 * Collects a layer's rings and cells as shapes that index one shared point list, then prints them
 * as an SVG picture. beginObject() must come before an object's rings, because each shape takes
 * the current object number; each shape added also widens the bounding box. print() derives one
 * Frame from that box and writes the rings grouped by object, then the cell outlines over them,
 * then a scale bar below. write() builds the whole text before handing it to an OutputFile.
 */
#include "LayerPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "OutputFile.h"

namespace varq {

namespace {

constexpr int kMargin = 10;          // pixels around the layer
constexpr int kScaleBarSpace = 40;   // pixels below it
constexpr int kMaxHeight = 2000;     // a tall layer is scaled to this height instead
constexpr size_t kMaxCellPoints = 150000;  // cells drawn at most, counted by their corners
constexpr double kSmallestCell = 1.0;      // pixels: smaller cells would be a dot

// Colours far apart for neighbouring object numbers: hues a golden angle apart.
std::string objectColour(uint32_t object, double lightness) {
    // For object 1 at lightness 0.62, the hue of 137.5 degrees gives sector 2.29. Green takes
    // chroma 0.494, blue takes second 0.144, and base 0.373 is added to all three channels:
    // "#5fdd84".
    const double hue = std::fmod(object * 137.50776405, 360.0) / 60.0;
    const double saturation = 0.65;
    const double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0)) * saturation;
    const double second = chroma * (1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue)) {
    case 0: r = chroma, g = second; break;
    case 1: r = second, g = chroma; break;
    case 2: g = chroma, b = second; break;
    case 3: g = second, b = chroma; break;
    case 4: r = second, b = chroma; break;
    default: r = chroma, b = second; break;
    }
    const double base = lightness - chroma / 2.0;
    // Room for '#', six hex digits and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>((r + base) * 255.0 + 0.5),
                  static_cast<int>((g + base) * 255.0 + 0.5), static_cast<int>((b + base) * 255.0 + 0.5));
    return text;
}

// The round length (1, 2 or 5 times a power of ten) closest below a fifth of the width.
double scaleBarLength(double layerWidth) {
    // A width of 730 wants 146; power is 100, and 500 and 200 both exceed 146, so the bar is 100.
    // A width of 1200 wants 240 and gets 200.
    const double wanted = layerWidth / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    for (const double step : {5.0, 2.0, 1.0}) {
        if (step * power <= wanted) {
            return step * power;
        }
    }
    return power;
}

void printNumber(std::ostream& out, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    out << text;
}

}  // namespace

// Layer coordinates to pixels: x to the right, y up the page (north up).
struct LayerPicture::Frame {
    double scale = 1.0;
    double minX = 0.0;
    double maxY = 0.0;
    int width = kWidth;
    int height = kWidth;
    double px(const Point2d& p) const { return kMargin + (p.x - minX) * scale; }
    // Subtracting from maxY flips the axis, so larger y lies higher on the page.
    double py(const Point2d& p) const { return kMargin + (maxY - p.y) * scale; }
};

void LayerPicture::beginObject() { ++objects_; }

void LayerPicture::addShape(std::vector<Shape>& shapes, const Point2d* points, size_t count) {
    if (count == 0) {
        return;
    }
    // A shape added before any beginObject() is given object 0; its first index and count are
    // narrowed to 32 bits.
    shapes.push_back({objects_ == 0 ? 0 : objects_ - 1, static_cast<uint32_t>(points_.size()),
                      static_cast<uint32_t>(count)});
    for (size_t i = 0; i < count; ++i) {
        const Point2d& p = points[i];
        // Points that are not finite are still stored in points_, but they do not widen the box.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            continue;
        }
        if (!any_) {
            minX_ = maxX_ = p.x;
            minY_ = maxY_ = p.y;
            any_ = true;
        }
        minX_ = std::min(minX_, p.x);
        maxX_ = std::max(maxX_, p.x);
        minY_ = std::min(minY_, p.y);
        maxY_ = std::max(maxY_, p.y);
    }
    points_.insert(points_.end(), points, points + count);
}

void LayerPicture::addCell(const Point2d* corners, size_t count) { addShape(cells_, corners, count); }

void LayerPicture::addCell(const std::vector<Point2d>& corners) { addCell(corners.data(), corners.size()); }

void LayerPicture::addRing(const std::vector<Point2d>& ring) { addShape(rings_, ring.data(), ring.size()); }

LayerPicture::Frame LayerPicture::frame() const {
    Frame frame;
    const double width = any_ ? maxX_ - minX_ : 0.0;
    const double height = any_ ? maxY_ - minY_ : 0.0;
    const double span = std::max(width, height);
    if (span > 0.0) {
        // A layer of zero width, such as a vertical line, is scaled by its height instead. A tall
        // layer is then scaled down so its height is kMaxHeight pixels.
        frame.scale = kWidth / (width > 0.0 ? width : span);
        if (height * frame.scale > kMaxHeight) {
            frame.scale = kMaxHeight / height;
        }
    }
    frame.minX = minX_;
    frame.maxY = maxY_;
    // With no points or only one, the scale stays 1 and the picture is 20 by 60 pixels: the
    // margins plus the scale bar space.
    frame.width = 2 * kMargin + static_cast<int>(std::ceil(width * frame.scale));
    frame.height = 2 * kMargin + static_cast<int>(std::ceil(height * frame.scale)) + kScaleBarSpace;
    return frame;
}

void LayerPicture::printRings(std::ostream& out, const Frame& frame) const {
    size_t index = 0;
    // Consecutive rings of one object make one path, so with evenodd fill a ring inside another
    // ring of the same object shows as a hole; ids count objects from 1.
    while (index < rings_.size()) {
        const uint32_t object = rings_[index].object;
        out << "<path id=\"object-" << object + 1 << "\" fill=\"" << objectColour(object, 0.62) << "\" stroke=\""
            << objectColour(object, 0.35) << "\" d=\"";
        for (; index < rings_.size() && rings_[index].object == object; ++index) {
            const Shape& ring = rings_[index];
            double lastX = 0.0;
            double lastY = 0.0;
            for (uint32_t k = 0; k < ring.count; ++k) {
                const Point2d& p = points_[ring.first + k];
                const double x = frame.px(p);
                const double y = frame.py(p);
                // a vertex within half a pixel of the last one drawn adds nothing
                if (k > 0 && k + 1 < ring.count && std::fabs(x - lastX) < 0.5 && std::fabs(y - lastY) < 0.5) {
                    continue;
                }
                out << (k == 0 ? "M" : "L");
                printNumber(out, x);
                out << ',';
                printNumber(out, y);
                lastX = x;
                lastY = y;
            }
            out << 'Z';
        }
        out << "\"/>\n";
    }
}

void LayerPicture::printCells(std::ostream& out, const Frame& frame) const {
    // the cells large enough to be seen, the largest first when there are too many
    std::vector<std::pair<double, uint32_t>> sizes;
    size_t points = 0;
    for (uint32_t i = 0; i < cells_.size(); ++i) {
        const Shape& cell = cells_[i];
        double low[2] = {HUGE_VAL, HUGE_VAL};
        double high[2] = {-HUGE_VAL, -HUGE_VAL};
        for (uint32_t k = 0; k < cell.count; ++k) {
            const Point2d& p = points_[cell.first + k];
            low[0] = std::min(low[0], p.x), high[0] = std::max(high[0], p.x);
            low[1] = std::min(low[1], p.y), high[1] = std::max(high[1], p.y);
        }
        // A cell's size is the longer side of its bounding box, in pixels.
        const double size = std::max(high[0] - low[0], high[1] - low[1]) * frame.scale;
        if (size >= kSmallestCell) {
            sizes.emplace_back(size, i);
            points += cell.count;
        }
    }
    if (points > kMaxCellPoints) {
        std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        size_t kept = 0;
        points = 0;
        // Cells are kept from the largest down. Keeping stops at the first cell whose corners
        // would pass kMaxCellPoints, even if a smaller one would still fit; the kept cells are
        // then sorted back into the order they were added.
        while (kept < sizes.size() && points + cells_[sizes[kept].second].count <= kMaxCellPoints) {
            points += cells_[sizes[kept++].second].count;
        }
        sizes.resize(kept);
        std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    out << "<g id=\"cells\" fill=\"none\" stroke=\"#202020\" stroke-width=\"0.3\" stroke-opacity=\"0.8\">\n";
    for (const auto& [size, i] : sizes) {
        const Shape& cell = cells_[i];
        out << "<path d=\"";
        for (uint32_t k = 0; k < cell.count; ++k) {
            const Point2d& p = points_[cell.first + k];
            out << (k == 0 ? "M" : "L");
            printNumber(out, frame.px(p));
            out << ',';
            printNumber(out, frame.py(p));
        }
        out << "Z\"/>\n";
    }
    out << "</g>\n";
}

void LayerPicture::printScaleBar(std::ostream& out, const Frame& frame) const {
    // No points, or a layer of no width, gets no bar.
    if (!any_ || maxX_ <= minX_) {
        return;
    }
    const double length = scaleBarLength(maxX_ - minX_);
    const double x = kMargin;
    // The bar sits in the middle of the 40 pixels at the bottom of the picture.
    const double y = frame.height - kScaleBarSpace / 2.0;
    out << "<g id=\"scale-bar\"><path fill=\"none\" stroke=\"black\" stroke-width=\"2\" d=\"M";
    printNumber(out, x);
    out << ',';
    printNumber(out, y);
    out << "h";
    printNumber(out, length * frame.scale);
    out << "\"/><text font-family=\"sans-serif\" font-size=\"12\" x=\"";
    // The label starts 6 pixels past the end of the bar, with its baseline 4 pixels below the bar.
    printNumber(out, x + length * frame.scale + 6.0);
    out << "\" y=\"";
    printNumber(out, y + 4.0);
    char text[32];
    std::snprintf(text, sizeof text, "%g", length);
    out << "\">" << text << " (layer units)</text></g>\n";
}

void LayerPicture::print(std::ostream& out) const {
    const Frame frame = this->frame();
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << frame.width << "\" height=\"" << frame.height
        << "\" viewBox=\"0 0 " << frame.width << ' ' << frame.height << "\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<g id=\"rings\" fill-rule=\"evenodd\" stroke-width=\"0.8\">\n";
    printRings(out, frame);
    out << "</g>\n";
    // Cells are printed after the rings so their outlines lie on top.
    printCells(out, frame);
    printScaleBar(out, frame);
    out << "</svg>\n";
}

void LayerPicture::write(const std::string& path) const {
    // The whole picture is built in memory before the output file is opened.
    std::ostringstream text;
    print(text);
    OutputFile file(path);
    file.write(text.str());
    file.close();
}

}  // namespace varq

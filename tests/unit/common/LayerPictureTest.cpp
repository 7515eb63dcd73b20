#include "LayerPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace varq {
namespace {

size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

std::string printed(const LayerPicture& picture) {
    std::ostringstream out;
    picture.print(out);
    return out.str();
}

TEST(LayerPictureTest, DrawsEachObjectsRingsAndCellsNorthUp) {
    LayerPicture picture;
    picture.beginObject();  // a square with a hole, of two triangles... and the hole's
    picture.addRing({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}});
    picture.addRing({{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}});
    picture.addCell({{0, 0}, {0, 100}, {100, 100}});
    picture.addCell({{0, 0}, {100, 100}, {100, 0}});
    picture.beginObject();  // a triangle to the east
    picture.addRing({{100, 0}, {200, 0}, {150, 50}, {100, 0}});
    picture.addCell({{100, 0}, {200, 0}, {150, 50}});
    const std::string svg = printed(picture);

    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("width=\"1020\""), std::string::npos) << "fixed width plus margins";
    EXPECT_EQ(countOf(svg, "id=\"object-"), 2u);
    // both rings of the first object in one even-odd path
    const size_t first = svg.find("id=\"object-1\"");
    const size_t second = svg.find("id=\"object-2\"");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(countOf(svg.substr(first, second - first), "Z"), 2u);
    EXPECT_NE(svg.find("fill-rule=\"evenodd\""), std::string::npos);
    EXPECT_EQ(countOf(svg.substr(svg.find("id=\"cells\"")), "<path"), 3u + 1u) << "three cells, one scale bar";
    // north up: the square's top edge (y = 100) is drawn at the top margin
    EXPECT_NE(svg.find("M10.0,510.0L10.0,10.0L510.0,10.0"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">20 (layer units)"), std::string::npos) << "a scale bar of a round length";
    // two objects, two colours
    const auto fillOf = [&](size_t at) { return svg.substr(svg.find("fill=\"#", at) + 6, 7); };
    EXPECT_NE(fillOf(first), fillOf(second));
}

TEST(LayerPictureTest, ThinsLargeLayers) {
    LayerPicture picture;
    picture.beginObject();
    // a ring of 200,000 vertices on a circle: no more vertices than pixels along it are drawn
    std::vector<Point2d> ring;
    for (int i = 0; i < 200000; ++i) {
        const double angle = 2.0 * M_PI * i / 200000.0;
        ring.push_back({1000.0 * std::cos(angle), 1000.0 * std::sin(angle)});
    }
    ring.push_back(ring.front());
    picture.addRing(ring);
    // 300,000 small cells: only as many as the budget allows, the largest
    for (int i = 0; i < 300000; ++i) {
        const double x = -1000.0 + (i % 1000) * 2.0;
        const double y = -1000.0 + (i / 1000) * 2.0;
        picture.addCell({{x, y}, {x + 2.0, y}, {x, y + (i == 777 ? 500.0 : 2.0)}});
    }
    const std::string svg = printed(picture);
    EXPECT_LT(svg.size(), 5u << 20) << "a few megabytes at most";
    const size_t rings = svg.find("id=\"cells\"");
    // the circle is about 3,142 pixels long: vertices half a pixel apart at the most
    EXPECT_LT(countOf(svg.substr(0, rings), "L"), 6300u);
    EXPECT_GT(countOf(svg.substr(0, rings), "L"), 1000u);
    EXPECT_LE(countOf(svg.substr(rings), "<path"), 150000u / 3 + 1);
    // the one tall cell is among those drawn: (i = 777 at x = 554, y = -1000)
    EXPECT_NE(svg.find("L787.0,") , std::string::npos);
}

TEST(LayerPictureTest, EmptyLayerGivesAnEmptyPicture) {
    LayerPicture picture;
    picture.beginObject();
    const std::string svg = printed(picture);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_EQ(countOf(svg, "id=\"object-"), 0u);
}

}  // namespace
}  // namespace varq

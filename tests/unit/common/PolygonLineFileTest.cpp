/*
 * Tests the text form of polygon lines: parenthesized x,y vertices, then comma-separated attribute
 * values, then a terminator character. polygonLineFault returns an empty string for an accepted
 * line and otherwise one fixed message. parsePolygonLine yields vertices, values, terminator and
 * the indices where parts start after "()" marks. polygonLineValues is checked to give the same
 * values as the full parse. Escaping of values, ring splitting, vertex writing and the period that
 * ends the data are tested separately.
 */
#include "PolygonLineFile.h"

#include <gtest/gtest.h>

namespace varq {
namespace {

// An empty fault means accepted: a line without a terminator, or with a "\r" right after a vertex,
// still passes, while "()" used twice in a row, holding a space, or placed after the values is
// rejected.
TEST(PolygonLineFileTest, LineFaultsAreThoseOfTheValidator) {
    const struct {
        const char* line;
        const char* fault;
    } cases[] = {
        {"(1.0000,2.0000),(3.0000,4.0000),North;", ""},
        {"(1.0000,2.0000);", ""},
        {"North;", "No coordinate information found"},
        {"North,(1.0000,2.0000);", "No coordinate information found"},
        {"(1.0000,2.0000),North,(3.0000,4.0000);", "Coordinate information found in the attribute data"},
        {"(1.0000,2.0000,North;", "No closing right parenthesis"},
        {"(1.0000;2.0000),North;", "Improper coordinate formatting"},
        {"(1.0000,2.0000),North,,42;", ""},
        {"(1.0000,2.0000),(3.0000", ""},
        {"(1.0000,2.0000),3.0000)", ""},
        {" ", "No coordinate information found"},
        {"\r", "No coordinate information found"},
        {"(1.0000,2.0000)\r,North;", ""},
        // an object without geometry: "()" and its values
        {"(),North,42;", ""},
        {"();", ""},
        {"(),North,(1.0000,2.0000);", "Coordinate information found in the attribute data"},
        {"(),North,3.0000);", "Coordinate information found in the attribute data"},
        {"(),(),North;", "Improper coordinate formatting"},
        {"( ),North;", "Improper coordinate formatting"},
        // a part mark between the parts of an open line
        {"(1,2),(3,4),(),(5,6),(7,8),North;", ""},
        {"(1,2),(3,4),North,(),(5,6);", "Improper coordinate formatting"},
        {"(1,2),(3,(),4),North;", "Improper coordinate formatting"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(polygonLineFault(c.line), c.fault) << c.line;
    }
}

// "(30.5,-20)" shows coordinates need not carry four decimals, and the ';' is kept as the
// terminator, not as part of the last value "42".
TEST(PolygonLineFileTest, ParsesVerticesValuesAndTerminator) {
    const PolygonLine line = parsePolygonLine("(10.0000,20.0000),(30.5,-20),(20.0000,40.0000),North,42;");
    ASSERT_EQ(line.vertices.size(), 3u);
    EXPECT_EQ(line.vertices[1], (Point2d{30.5, -20.0}));
    EXPECT_EQ(line.values, (std::vector<std::string>{"North", "42"}));
    EXPECT_EQ(line.terminator, ';');
}

// Each part start is the index of the first vertex after a "()" mark: in the first case two
// vertices come before the mark, so the start is 2. Adjacent marks give one start, a lone "()"
// gives none, and a returning first vertex splits nothing.
TEST(PolygonLineFileTest, PartMarksSplitTheVerticesIntoParts) {
    const struct {
        const char* line;
        size_t vertices;
        std::vector<size_t> partStarts;
    } cases[] = {
        {"(0,0),(1,1),(),(5,5),(6,5),(7,5),Road;", 5, {2}},
        {"(0,0),(1,1),(),(5,5),(),(6,5),(7,5);", 5, {2, 3}},
        {"(0,0),(1,1),(),(),(5,5),Road;", 3, {2}},
        {"(0,0),(1,1),(0,0),Road;", 3, {}},
        {"(),Road;", 0, {}},
    };
    for (const auto& c : cases) {
        const PolygonLine line = parsePolygonLine(c.line);
        EXPECT_EQ(line.vertices.size(), c.vertices) << c.line;
        EXPECT_EQ(line.partStarts, c.partStarts) << c.line;
    }
    // Values after a line with a part mark come out the same as without one.
    const PolygonLine road = parsePolygonLine("(0,0),(1,1),(),(5,5),(6,5),Road,7;");
    EXPECT_EQ(road.values, (std::vector<std::string>{"Road", "7"}));
}

// An empty field between two commas stays as an empty string at its position, but a comma right
// after the last vertex adds nothing.
TEST(PolygonLineFileTest, KeepsEmptyValuesInTheirPlaces) {
    const struct {
        const char* line;
        std::vector<std::string> values;
    } cases[] = {
        {"(1,2),North,,42;", {"North", "", "42"}},
        {"(1,2),,North.", {"", "North"}},
        {"(1,2),;", {""}},
        {"(1,2);", {}},
        {"(1,2),(3,4),", {}},                // a comma closing the vertices adds no value
        {"(1,2),12.5;", {"12.5"}},          // only the terminator goes
        {"(1,2),St..", {"St."}},
        {"(1,2),a%2Cb,c", {"a%2Cb", "c"}},  // escapes stay as written
        {"(),North,,42;", {"North", "", "42"}},  // no vertices
        {"(),;", {""}},
        {"();", {}},
    };
    // Both readers must agree case by case, including lines with no vertices.
    for (const auto& c : cases) {
        EXPECT_EQ(parsePolygonLine(c.line).values, c.values) << c.line;
        // the values alone, as the shapefile survey reads them
        EXPECT_EQ(polygonLineValues(c.line), c.values) << c.line;
    }
}

TEST(PolygonLineFileTest, LongLinesSplitTheSameAtEveryOffset) {
    // commas and parentheses fall at every place of a sixteen-byte block
    PolygonLineView reused;
    for (size_t pad = 0; pad < 20; ++pad) {
        std::string line;
        std::vector<Point2d> vertices;
        for (int i = 0; i < 7; ++i) {
            const double x = i + 0.5;
            // The numbers print exactly through std::to_string: for i = 1 and pad = 3, y = -10.25
            // - 3 = -13.25, written "-13.250000", which parses back to the same double, so the
            // exact comparison of vertices holds.
            const double y = -(i * 10.25) - static_cast<double>(pad);
            // pad % 3 puts up to two spaces after each "(", and on odd pads "\r," follows vertices
            // 1 and 4, so those accepted forms also land at shifting offsets.
            line += "(" + std::string(pad % 3, ' ') + std::to_string(x) + "," + std::to_string(y) + ")";
            line += i % 3 == 1 && pad % 2 == 1 ? "\r," : ",";
            vertices.push_back(Point2d{x, y});
        }
        line += std::string(pad, 'v') + ",," + std::string(pad, 'w') + ";";
        const std::vector<std::string> values{std::string(pad, 'v'), "", std::string(pad, 'w')};
        EXPECT_EQ(polygonLineFault(line), "") << line;
        const PolygonLine parsed = parsePolygonLine(line);
        EXPECT_EQ(parsed.values, values) << line;
        EXPECT_EQ(polygonLineValues(line), values) << line;
        // one view reused from line to line keeps no trace of the line before
        parsePolygonLine(line, reused);
        ASSERT_EQ(reused.vertices.size(), vertices.size()) << line;
        for (size_t i = 0; i < vertices.size(); ++i) {
            EXPECT_EQ(reused.vertices[i], vertices[i]) << line;
        }
        EXPECT_EQ(std::vector<std::string>(reused.values.begin(), reused.values.end()), values) << line;
        EXPECT_EQ(reused.terminator, ';');
        // Searching from the middle and adding 2 puts "North," after a "),", just before the next
        // "(", so an attribute sits between vertices and the line must now be rejected.
        line.insert(line.find("),(", line.size() / 2) + 2, "North,");
        EXPECT_EQ(polygonLineFault(line), "Coordinate information found in the attribute data") << line;
    }
}

// Each format character becomes '%' and two uppercase hex digits, while non-ASCII bytes pass
// unchanged; decoding leaves a lone '%', "%41" and a cut-off "%2" as written.
TEST(PolygonLineFileTest, EscapesRoundTripEveryFormatCharacter) {
    const std::string value = "a,b;c(d)e\"f%g\r\nh";
    const std::string escaped = escapeValue(value);
    EXPECT_EQ(escaped, "a%2Cb%3Bc%28d%29e%22f%25g%0D%0Ah");
    EXPECT_EQ(decodeValue(escaped), value);
    EXPECT_EQ(escapeValue("Ashe Caf\xc3\xa9"), "Ashe Caf\xc3\xa9");
    EXPECT_EQ(decodeValue("100%"), "100%");
    EXPECT_EQ(decodeValue("%41%2"), "%41%2");
}

// A ring ends when its first vertex comes back; with {a, b, a, c, a} a return after only one other
// vertex does not close it, so the whole list is one ring.
TEST(PolygonLineFileTest, SplitsRingsWhereTheFirstVertexComesBack) {
    const Point2d a{0, 0}, b{1, 0}, c{1, 1}, d{5, 5}, e{6, 5}, f{6, 6};
    const auto rings = splitRings({a, b, c, a, d, e, f, d});
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].size(), 4u);
    EXPECT_EQ(rings[1].front(), d);
    const auto closed = [](const std::vector<Point2d>& vertices) {
        return formsClosedRings(vertices.data(), vertices.size());
    };
    EXPECT_TRUE(closed({a, b, c, a, d, e, f, d}));
    EXPECT_FALSE(closed({a, b, c, a, d, e, f}));
    EXPECT_FALSE(closed({a, b, c}));
    EXPECT_FALSE(closed({a, b, a}));
    EXPECT_FALSE(closed({}));
    EXPECT_EQ(splitRings({a, b, a, c, a}).size(), 1u);
}

// The x keeps all its digits and 36.5 is padded to four decimals, so at least four are written.
TEST(PolygonLineFileTest, WritesVerticesAsCoordinates) {
    std::string line;
    appendVertex(line, -79.2379913330078, 36.5);
    EXPECT_EQ(line, "(-79.2379913330078,36.5000)");
}

// Spaces and a "\r" after the period are ignored; an empty line does not end the data.
TEST(PolygonLineFileTest, DataEndsAtALineEndingWithAPeriod) {
    EXPECT_TRUE(lineEndsData("(1,2),North."));
    EXPECT_TRUE(lineEndsData("(1,2),North. \r"));
    EXPECT_FALSE(lineEndsData("(1,2),North;"));
    EXPECT_FALSE(lineEndsData(""));
}

}  // namespace
}  // namespace varq

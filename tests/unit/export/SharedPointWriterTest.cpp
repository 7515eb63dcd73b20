#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConstraintTranslator.h"
#include "OutputFile.h"
#include "PlacedLines.h"
#include "PolygonLineFile.h"
#include "ScratchFolder.h"
#include "SharedPointWriter.h"
#include "TextLineReader.h"

namespace varq {
namespace {

// A closed square ring of `size` at (x, y), every vertex placed exactly.
AssembledPolygon squareAt(double x, double y, double size) {
    AssembledPolygon polygon;
    polygon.rings.push_back({{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}, {x, y}});
    return polygon;
}

// A row of squares with long sides (many vertices each), with lines of text
// between them: the file holds every line once, in the order given, as the
// lines would be written one by one. Rows of one, a few and many objects, so
// that the lines are put into text by one thread or by two taking turns. The
// vertices published for the shapes are those of each object's line, under
// its line number, and no other line is published.
TEST(SharedPointWriterTest, WritesEveryHeldLineOnceInOrder) {
    for (const int objects : {1, 3, 40, 200}) {
        ScratchFolder folder;
        std::string expected = "(0.0000,0.0000),first line without rings\n(1.0000,1.0000),second;";
        PlacedLines placed;
        {
            OutputFile file(folder.file("lines.imd"));
            SharedPointWriter writer(file, &placed);
            writer.writeText("(0.0000,0.0000),first line without rings\n(1.0000,1.0000),second;");
            for (int k = 0; k < objects; ++k) {
                AssembledPolygon polygon = squareAt(3.0 * k, 0.5, 1.25);
                // a side of many vertices: about 1,500 a polygon
                std::vector<Point2d>& ring = polygon.rings.front();
                for (int step = 1; step < 1500; ++step) {
                    ring.insert(ring.end() - 1, Point2d{3.0 * k, 0.5 - step / 2048.0});
                }
                const std::string values = "id" + std::to_string(k) + ";";
                writer.writePolygon(polygon, values, true);
                expected += "\n";
                for (const std::vector<Point2d>& vertices : polygon.rings) {
                    appendVertexList(expected, vertices.data(), vertices.size());
                }
                expected += values;
                if (k % 7 == 3) {
                    const std::string text = "\n(5.0000,5.0000),point " + std::to_string(k) + ";";
                    writer.writeText(text);
                    expected += text;
                }
            }
            EXPECT_EQ(writer.finish(), 0);
            file.close();
        }
        EXPECT_EQ(folder.read("lines.imd"), expected) << objects << " objects";
        TextLineReader reader(folder.file("lines.imd"));
        std::string_view line;
        int published = 0;
        while (reader.readLineView(line)) {
            const PlacedLines::Line* found = placed.find(reader.lineNumber());
            const bool objectLine = line.find("id") != std::string_view::npos;
            ASSERT_EQ(found != nullptr, objectLine) << objects << " objects, line " << reader.lineNumber();
            if (found != nullptr) {
                ++published;
                EXPECT_EQ(std::vector<Point2d>(found->vertices, found->vertices + found->count),
                          parsePolygonLine(line).vertices)
                    << objects << " objects, line " << reader.lineNumber();
            }
        }
        EXPECT_EQ(published, objects);
    }
}

// Neighbours' shared corners come out with one value in both lines.
TEST(SharedPointWriterTest, NeighboursShareTheirCornerValues) {
    ScratchFolder folder;
    {
        OutputFile file(folder.file("lines.imd"));
        SharedPointWriter writer(file);
        AssembledPolygon west = squareAt(230.0, 10.0, 10.0);
        west.rings[0][2] = Point2d{240.620000000002, 20.0};
        west.rings[0][3] = Point2d{240.62, 10.0};
        west.placementErrors.push_back({1e-13f, 1e-13f, 4e-12f, 1e-13f, 1e-13f});
        AssembledPolygon east = squareAt(240.62, 10.0, 10.0);
        east.rings[0][1] = Point2d{240.619999999999, 20.0};
        east.placementErrors.push_back({1e-13f, 1e-12f, 1e-13f, 1e-13f, 1e-13f});
        writer.writePolygon(west, "1;", false);
        writer.writePolygon(east, "2.", true);
        EXPECT_EQ(writer.finish(), 1);
        file.close();
    }
    EXPECT_EQ(folder.read("lines.imd"),
              "(230.0000,10.0000),(230.0000,20.0000),(240.619999999999,20.0000),(240.6200,10.0000),"
              "(230.0000,10.0000),1;\n"
              "(240.6200,10.0000),(240.619999999999,20.0000),(250.6200,20.0000),(250.6200,10.0000),"
              "(240.6200,10.0000),2.");
}

}  // namespace
}  // namespace varq

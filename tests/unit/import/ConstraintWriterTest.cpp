/*
 * End-to-end tests of ConstraintWriter::writeDatabase, which reads a polygon line file and the
 * field list Temp$$$.dbf.fld from the current folder. It writes the main constraint file, .def and
 * .info companions beside it, and a scratch copy named TempInput. The fixture's write helper lays
 * down both inputs and runs a fresh writer. Results are read back through readMainFile, which
 * checks the form of every line and solves each tuple's three half-planes into corners. Later
 * tests build inputs from real shapefile layers through shapelib and check each tuple against the
 * triangulation the writer receives, then cover point and line layers.
 */
#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "ConstraintFiles.h"
#include "ConstraintWriter.h"
#include "FileSetWriter.h"
#include "NumberFormat.h"
#include "PolygonLineFile.h"
#include "RecordTriangles.h"
#include "Triangulation.h"
#include "VarqError.h"

namespace varq {
namespace {

using testing::readTextFile;
using testing::writeTextFile;

class ConstraintWriterTest : public testing::ScratchFolder {
protected:
    // The input is always named out.eff, so diagnostics start with "out.eff". Only the main file's
    // name varies, and its companions are named after it.
    WriterSummary write(const std::string& eff, const std::string& fields,
                        const std::string& output = "out.txt") {
        writeTextFile("out.eff", eff);
        writeTextFile("Temp$$$.dbf.fld", fields);
        ConstraintWriter writer(progress, diagnostics);
        return writer.writeDatabase("out.eff", output);
    }

    // The streams live as long as the test, so a test that writes more than once must clear them
    // between runs.
    std::ostringstream progress;
    std::ostringstream diagnostics;
};

TEST_F(ConstraintWriterTest, WorkedExample) {
    // The fourth value, 7, becomes the object's id. The three half-planes bound the triangle's
    // edges: y = 0.25x through (0,0) and (4,1), y = 3x through (1,3), and y = -2/3x + 11/3 between
    // them. Each is written as ax - y with the side that holds the third corner.
    const WriterSummary summary =
        write("(0.0000,0.0000),(4.0000,1.0000),(1.0000,3.0000),(0.0000,0.0000),a,b,c,7.", "F1,F2,F3,F4\n");
    EXPECT_EQ(summary.objects, 1);
    EXPECT_EQ(summary.triangles, 1);
    EXPECT_TRUE(summary.idsFromValues);
    // the triangle's half-planes do not depend on which corner it starts at
    EXPECT_EQ(testing::withSortedHalfPlanes(readTextFile("out.txt")),
              testing::withSortedHalfPlanes("begin%VARQ%\n"
                                            "County(id,x,y) :- id = 7,\n"
                                            "           3x - y >= 0,\n"
                                            "           0.25x - y <= 0,\n"
                                            "           -0.666666666666667x - y >= -3.66666666666667.\n"
                                            "County7(id,x,y) :-  County(id,x,y), id=7.\n"
                                            "\n"
                                            "end%VARQ%\n"));
    const auto objects = testing::readMainFile(readTextFile("out.txt"));
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0].tuples.size(), 1u);
    // Area of (0,0),(4,1),(1,3): 0.5 * |4·3 − 1·1| = 5.5, so the solved corners match the input
    // triangle.
    EXPECT_NEAR(std::fabs(testing::signedArea(objects[0].tuples[0].corners)), 5.5, 1e-12);
    EXPECT_EQ(readTextFile("out.def"), "a,b,c,7.\n");
    EXPECT_EQ(readTextFile("out.info"),
              "begin%DEF%\nCountyInfo(F1,F2,F3,F4):- F1 = \"a\" ,F2 = \"b\" ,F3 = \"c\",F4 = 7.\nend%DEF%\n");
    // The scratch copy keeps the record but ends it with ";" in place of ".".
    EXPECT_EQ(readTextFile("TempInput"),
              "(0.0000,0.0000),(4.0000,1.0000),(1.0000,3.0000),(0.0000,0.0000),a,b,c,7;");
    // The progress message names the output without its extension.
    EXPECT_EQ(progress.str(), "Result stored in out file\n\n");
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(ConstraintWriterTest, EmptyPolygonLineFile) {
    const WriterSummary summary = write("", "A,B\n");
    EXPECT_EQ(summary.objects, 0);
    // Even an empty input gives a main file with its begin line, blank line and end line.
    EXPECT_EQ(readTextFile("out.txt"), "begin%VARQ%\n\nend%VARQ%\n");
    EXPECT_EQ(readTextFile("out.info"), "begin%DEF%\nend%DEF%\n");
    EXPECT_EQ(readTextFile("out.def"), "");
    EXPECT_EQ(readTextFile("TempInput"), "");
    EXPECT_EQ(diagnostics.str(), "");
}

// Each object without area keeps its place and id as a tuple of "0x - y >= 1" and "0x - y <= 0",
// that is y <= -1 and y >= 0, which no point meets.
TEST_F(ConstraintWriterTest, ObjectsWithoutAreaKeepTheirPlacesAsTheEmptySet) {
    // a ring of three pairs, a ring whose corners lie on one line, a record
    // without geometry, and a square after them
    const WriterSummary summary = write(
        "(0.0000,0.0000),(1.0000,1.0000),(0.0000,0.0000),a,b,c,5;\n"
        "(0.0000,0.0000),(1.0000,1.0000),(2.0000,2.0000),(0.0000,0.0000),d,e,f,6;\n"
        "(),g,h,i,7;\n"
        "(0.0000,0.0000),(1.0000,0.0000),(1.0000,1.0000),(0.0000,0.0000),j,k,l,8.",
        "A,B,C,D\n");
    const std::string text = readTextFile("out.txt");
    // Everything before the square's tuples is compared at once, so the three empty-set objects
    // must come first, in input order.
    EXPECT_EQ(text.substr(0, text.find("County(id,x,y) :- id = 8,")),
              "begin%VARQ%\n"
              "County(id,x,y) :- id = 5,\n           0x - y >= 1,\n           0x - y <= 0.\n"
              "County5(id,x,y) :-  County(id,x,y), id=5.\n"
              "County(id,x,y) :- id = 6,\n           0x - y >= 1,\n           0x - y <= 0.\n"
              "County6(id,x,y) :-  County(id,x,y), id=6.\n"
              "County(id,x,y) :- id = 7,\n           0x - y >= 1,\n           0x - y <= 0.\n"
              "County7(id,x,y) :-  County(id,x,y), id=7.\n");
    const auto objects = testing::readMainFile(text);
    ASSERT_EQ(objects.size(), 4u);
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(objects[k].tuples.size(), 1u);
        EXPECT_TRUE(objects[k].tuples[0].empty);
    }
    EXPECT_EQ(objects[3].id, 8);
    ASSERT_EQ(objects[3].tuples.size(), 1u);
    EXPECT_FALSE(objects[3].tuples[0].empty);
    EXPECT_EQ(summary.objects, 4);
    EXPECT_EQ(summary.triangles, 1);
    EXPECT_EQ(readTextFile("out.def"), "a,b,c,5;\nd,e,f,6;\ng,h,i,7;\nj,k,l,8.\n");
    // The .info file holds its begin line, four rules and its end line, six lines in all.
    EXPECT_EQ(testing::splitLines(readTextFile("out.info")).size(), 6u);
    // the two rings are named; the record without geometry was counted by the dump
    EXPECT_EQ(summary.warnings.at("object without area"), 2);
    EXPECT_NE(diagnostics.str().find("out.eff:2: record 2: no triangle of it could be written"), std::string::npos)
        << diagnostics.str();
    EXPECT_EQ(diagnostics.str().find("record 3"), std::string::npos) << diagnostics.str();
}

// Because the fourth value 7 occurs twice, ids come from sequence numbers, and one notice names
// field D and the value. Each 2 by 2 square is two triangles.
TEST_F(ConstraintWriterTest, RepeatedFourthValuesGiveSequenceNumbersAndOneNotice) {
    const std::string square =
        "(0.0000,0.0000),(2.0000,0.0000),(2.0000,2.0000),(0.0000,2.0000),(0.0000,0.0000)";
    const WriterSummary summary =
        write(square + ",x,y,z,7;\n" + square + ",x,y,z,7;\n" + square + ",x,y,z,8.", "A,B,C,D\n");
    EXPECT_FALSE(summary.idsFromValues);
    EXPECT_EQ(
        diagnostics.str(),
        "out.eff: objects are numbered from 1, because the fourth value (field 'D') 7 is the id of more "
        "than one object\n");
    const auto objects = testing::readMainFile(readTextFile("out.txt"));
    ASSERT_EQ(objects.size(), 3u);
    for (long long i = 0; i < 3; ++i) {
        EXPECT_EQ(objects[static_cast<size_t>(i)].id, i + 1);
        EXPECT_EQ(objects[static_cast<size_t>(i)].tuples.size(), 2u);
    }
    // the values themselves pass through unchanged
    EXPECT_EQ(readTextFile("out.def"), "x,y,z,7;\nx,y,z,7;\nx,y,z,8.\n");
}

// Text after a ";" is dropped and the blank line starts no record, so two objects are written. The
// fourth field ID gives ids 12 and 13.
TEST_F(ConstraintWriterTest, ValuesPassThroughAsScanned) {
    // a numeric first value, empty values, escapes, text after the ";"
    write(
        "(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),(0.0000,0.0000),0.114,,A%2CB %22q%22,12,,;ignored\n"
        "\n"
        "(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),(0.0000,0.0000),1.5,x,%25,13,e,f.\n",
        "AREA,P,NAME,ID,E,F\n");
    EXPECT_EQ(readTextFile("out.def"), "0.114,,A%2CB %22q%22,12,,;\n1.5,x,%25,13,e,f.\n");
    const auto info = testing::splitLines(readTextFile("out.info"));
    ASSERT_EQ(info.size(), 4u);
    // In the rule, "0.114" is quoted because its integer reading is zero, empty values are quoted,
    // and escaped text stays escaped.
    EXPECT_EQ(
        info[1],
        "CountyInfo(AREA,P,NAME,ID,E,F):- AREA = \"0.114\" ,P = \"\" ,NAME = \"A%2CB %22q%22\" ,ID = 12 "
        ",E = \"\",F = \"\".");
    const auto objects = testing::readMainFile(readTextFile("out.txt"));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].id, 12);
    EXPECT_EQ(objects[1].id, 13);
    // the scratch copy keeps the lines; only the last one's "." becomes ";"
    EXPECT_EQ(
        readTextFile("TempInput"),
        "(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),(0.0000,0.0000),0.114,,A%2CB %22q%22,12,,;ignored\n"
        "\n"
        "(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),(0.0000,0.0000),1.5,x,%25,13,e,f;");
}

TEST_F(ConstraintWriterTest, FewerValuesThanFieldsGetEmptyValues) {
    // The first record has one value and the second none, so both are padded. The second has no
    // fourth value to serve as an id, which leads to sequence numbering.
    write(
        "(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),(0.0000,0.0000),a;\n"
        "(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),(0.0000,0.0000).",
        "A,B,C\n");
    EXPECT_EQ(readTextFile("out.def"), "a,,;\n,,.\n");
    EXPECT_NE(diagnostics.str().find("objects are numbered from 1"), std::string::npos);
}

// Records 1 and 3 each have three values for two fields; the extras are dropped, and a single
// warning counts both records and names the first one's line.
TEST_F(ConstraintWriterTest, ValuesBeyondTheFieldsAreLeftOutWithOneWarning) {
    const std::string triangle = "(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),(0.0000,0.0000)";
    write(triangle + ",a,b,c;\n" + triangle + ",d,e;\n" + triangle + ",f,g,h.", "A,B\n");
    EXPECT_EQ(readTextFile("out.def"), "a,b;\nd,e;\nf,g.\n");
    EXPECT_NE(
        diagnostics.str().find("out.eff: 2 record(s) have more values than Temp$$$.dbf.fld has "
                               "field names (the first on line 1); the extra values are left out\n"),
        std::string::npos)
        << diagnostics.str();
}

// The square has 4 × 25,000 = 100,000 vertices plus the closing one, all on one input line.
TEST_F(ConstraintWriterTest, VerticalEdgesAndALongLine) {
    // a square of 100,000 vertices along its edges: every edge vertical or horizontal
    std::string line;
    const int perSide = 25000;
    for (int side = 0; side < 4; ++side) {
        for (int i = 0; i < perSide; ++i) {
            const double t = static_cast<double>(i) / perSide;
            const double x = side == 0 ? t : side == 1 ? 1 : side == 2 ? 1 - t : 0;
            const double y = side == 0 ? 0 : side == 1 ? t : side == 2 ? 1 : 1 - t;
            appendVertex(line, x, y);
            line += ',';
        }
    }
    appendVertex(line, 0, 0);
    line += ",a,b,c,99.";
    write(line, "A,B,C,D\n");
    const std::string main = readTextFile("out.txt");
    // Vertical edges must be written as a real line such as "1x - 0y ...", never with inf or nan
    // coefficients.
    EXPECT_NE(main.find("1x - 0y "), std::string::npos);
    EXPECT_EQ(main.find("inf"), std::string::npos);
    EXPECT_EQ(main.find("nan"), std::string::npos);
    const auto objects = testing::readMainFile(main);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].id, 99);
    EXPECT_FALSE(objects[0].tuples.empty());
}

// The companions and the progress message follow the output path with its folder and without its
// extension: ./sub/roads.txt gives ./sub/roads.def and ./sub/roads.info.
TEST_F(ConstraintWriterTest, CompanionsKeepTheOutputFolder) {
    std::filesystem::create_directory("sub");
    write("(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),(0.0000,0.0000),a.", "A\n", "./sub/roads.txt");
    EXPECT_EQ(readTextFile("./sub/roads.def"), "a.\n");
    EXPECT_EQ(testing::splitLines(readTextFile("./sub/roads.info")).size(), 3u);
    EXPECT_EQ(testing::readMainFile(readTextFile("./sub/roads.txt")).size(), 1u);
    EXPECT_EQ(progress.str(), "Result stored in ./sub/roads file\n\n");
}

TEST_F(ConstraintWriterTest, UnclosedRingIsClosedWithAWarning) {
    const WriterSummary summary =
        write("(0.0000,0.0000),(1.0000,0.0000),(1.0000,1.0000),(0.0000,1.0000),a,b,c,3.", "A,B,C,D\n");
    EXPECT_EQ(summary.triangles, 2);
    EXPECT_EQ(diagnostics.str(),
              "out.eff:1: record 1: the last ring does not close; it is closed by repeating its "
              "first vertex\n");
}

// The error names the unwritable path and carries exit status 1.
TEST_F(ConstraintWriterTest, FullDiskEndsWithAnError) {
    try {
        write("(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),(0.0000,0.0000),a.", "A\n", "/dev/full");
        FAIL() << "no error";
    } catch (const VarqError& error) {
        EXPECT_NE(std::string(error.what()).find("/dev/full"), std::string::npos) << error.what();
        EXPECT_EQ(error.exitStatus(), 1);
    }
}

TEST_F(ConstraintWriterTest, MissingInputsAreErrors) {
    ConstraintWriter writer(progress, diagnostics);
    EXPECT_THROW(writer.writeDatabase("missing.eff", "out.txt"), VarqError);
    // A missing polygon line file fails before the main file is created.
    EXPECT_FALSE(std::filesystem::exists("out.txt"));
    writeTextFile("out.eff", "(0.0000,0.0000),a.");
    try {
        writer.writeDatabase("out.eff", "out.txt");
        FAIL() << "no error";
    } catch (const VarqError& error) {
        EXPECT_NE(std::string(error.what()).find("Temp$$$.dbf.fld"), std::string::npos) << error.what();
    }
}

// An output that is the input, the name its own .def companion would take, or the scratch copy's
// name is refused, and the input is left as it was.
TEST_F(ConstraintWriterTest, MainFileMayNotReplaceAnInput) {
    const std::string eff = "(0.0000,0.0000),(1.0000,0.0000),(0.0000,1.0000),(0.0000,0.0000),a.";
    EXPECT_THROW(write(eff, "A\n", "out.eff"), VarqError);
    EXPECT_EQ(readTextFile("out.eff"), eff);
    EXPECT_THROW(write(eff, "A\n", "./out.def"), VarqError);
    EXPECT_THROW(write(eff, "A\n", "TempInput"), VarqError);
}

// A polygon line file of a shapefile set in the dumper's form: one line per
// record, its rings closed, then its values.
std::string polygonLineFileOf(const std::string& layer, std::string& fieldList) {
    // Both the .shp and the .dbf of the layer are opened from the same base name, and each is
    // closed by its deleter on every path out.
    std::unique_ptr<SHPInfo, decltype(&SHPClose)> shp(SHPOpen(layer.c_str(), "rb"), &SHPClose);
    std::unique_ptr<DBFInfo, decltype(&DBFClose)> dbf(DBFOpen(layer.c_str(), "rb"), &DBFClose);
    EXPECT_TRUE(shp && dbf) << layer;
    if (!shp || !dbf) {
        return "";
    }
    const int fields = DBFGetFieldCount(dbf.get());
    fieldList.clear();
    for (int f = 0; f < fields; ++f) {
        // dBASE field names hold at most 11 characters, so 12 bytes include the terminating NUL.
        char name[12] = {};
        DBFGetFieldInfo(dbf.get(), f, name, nullptr, nullptr);
        fieldList += (f > 0 ? "," : "") + std::string(name);
    }
    std::string text;
    for (int record = 0; record < shp->nRecords; ++record) {
        std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)> shape(SHPReadObject(shp.get(), record),
                                                                      &SHPDestroyObject);
        EXPECT_TRUE(shape) << layer << " record " << record;
        if (!shape) {
            continue;
        }
        std::string line;
        // All parts' vertices go into one run of pairs with no part marks between them, each ring
        // ending on the vertex the shapefile stores.
        for (int part = 0; part < shape->nParts; ++part) {
            const int start = shape->panPartStart[part];
            const int end = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
            for (int v = start; v < end; ++v) {
                appendVertex(line, shape->padfX[v], shape->padfY[v]);
                line += ',';
            }
        }
        line.pop_back();
        for (int f = 0; f < fields; ++f) {
            std::string value = DBFReadStringAttribute(dbf.get(), record, f);
            // Values are trimmed of blanks at both ends and then escaped, so commas and semicolons
            // in them cannot break the line.
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of(' ') + 1);
            line += ',' + escapeValue(value);
        }
        // Records are separated by ";" and a newline, and the last one ends with ".".
        text += line + (record + 1 < shp->nRecords ? ";\n" : ".");
    }
    return text;
}

// The smallest sine of the triangle's three angles.
double smallestAngleSine(const std::array<Point2d, 3>& t) {
    // The sine at corner p is |cross(q − p, r − p)| divided by the two edge lengths; for
    // (0,0),(1,0),(0,1) the corners give 1, 0.707 and 0.707, so the result is 0.707.
    double smallest = 1.0;
    for (size_t k = 0; k < 3; ++k) {
        const Point2d& p = t[k];
        const Point2d& q = t[(k + 1) % 3];
        const Point2d& r = t[(k + 2) % 3];
        const double cross = std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
        smallest =
            std::min(smallest, cross / (std::hypot(q.x - p.x, q.y - p.y) * std::hypot(r.x - p.x, r.y - p.y)));
    }
    return smallest;
}

// How far a corner lies off a written line, against what rounding the line's
// numbers to 15 digits allows.
void expectOnLine(const BoundaryLine& line, const Point2d& p) {
    // The residual is compared to the sum of the terms' sizes, so the tolerance scales with the
    // coordinates. The 1e-300 lets an exact zero pass when every term is zero.
    const double residual = line.a * p.x + line.b * p.y - line.c;
    const double scale = std::fabs(line.a * p.x) + std::fabs(line.b * p.y) + std::fabs(line.c);
    EXPECT_LE(std::fabs(residual), 1e-14 * scale + 1e-300) << p.x << ", " << p.y;
}

TEST_F(ConstraintWriterTest, RealLayersComeBackFromTheirTuples) {
    // Five layers are read from VARQ_TEST_DATA; each runs under its own trace so failures name the
    // layer.
    for (const char* name : {"sids", "columbus", "eire", "wheat", "auckland"}) {
        SCOPED_TRACE(name);
        std::string fields;
        const std::string eff = polygonLineFileOf(std::string(VARQ_TEST_DATA) + "/" + name, fields);
        // The streams are cleared so each layer's messages start fresh.
        progress.str("");
        diagnostics.str("");
        const WriterSummary summary = write(eff, fields + "\n", std::string(name) + ".txt");
        const auto objects = testing::readMainFile(readTextFile(std::string(name) + ".txt"));
        const auto records = testing::splitLines(eff);
        ASSERT_EQ(objects.size(), records.size());
        EXPECT_EQ(summary.objects, static_cast<long long>(records.size()));
        EXPECT_EQ(testing::splitLines(readTextFile(std::string(name) + ".def")).size(), records.size());
        // The .info file has one rule per record plus its begin and end lines.
        EXPECT_EQ(testing::splitLines(readTextFile(std::string(name) + ".info")).size(), records.size() + 2);
        if (std::string(name) == "sids") {
            EXPECT_TRUE(summary.idsFromValues);  // CNTY_ID
            EXPECT_EQ(objects[0].id, 1825);
        }
        // extent is the largest coordinate magnitude over all records, which scales the tolerance
        // on solved corners.
        double extent = 0;
        for (const std::string& record : records) {
            for (const Point2d& p : parsePolygonLine(record).vertices) {
                extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
            }
        }
        long long wellShaped = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            // the triangles handed to the writer, in order, against the tuples written
            bool unclosed = false;
            TriangulationReport report;
            // The record is triangulated again the way the writer does it. Triangles of zero
            // signed area are dropped, since no tuple is written for them, so the counts must
            // agree.
            const std::vector<Point2d> corners = recordTriangles(
                ringsToCut(parsePolygonLine(objectText(records[i])).vertices, unclosed), report);
            std::vector<std::array<Point2d, 3>> triangles;
            for (size_t k = 0; k + 2 < corners.size(); k += 3) {
                const std::array<Point2d, 3> t = {corners[k], corners[k + 1], corners[k + 2]};
                if (testing::signedArea(t) != 0.0) {
                    triangles.push_back(t);
                }
            }
            ASSERT_EQ(objects[i].tuples.size(), triangles.size()) << "record " << i + 1;
            for (size_t k = 0; k < triangles.size(); ++k) {
                const auto& tuple = objects[i].tuples[k];
                const auto& t = triangles[k];
                for (size_t e = 0; e < 3; ++e) {
                    // Half-plane e must pass through corners e and e + 1, which ties the order of
                    // the written lines to the triangle's edge order.
                    expectOnLine(tuple.lines[e], t[e]);
                    expectOnLine(tuple.lines[e], t[(e + 1) % 3]);
                }
                // lines that meet at clear angles give the corners back
                if (smallestAngleSine(t) > 1e-2) {
                    ++wellShaped;
                    ASSERT_TRUE(tuple.solved);
                    for (size_t e = 0; e < 3; ++e) {
                        EXPECT_NEAR(tuple.corners[e].x, t[e].x, 1e-12 * extent);
                        EXPECT_NEAR(tuple.corners[e].y, t[e].y, 1e-12 * extent);
                    }
                }
            }
        }
        // Each layer must have at least one well-shaped triangle, or the corner check would test
        // nothing.
        EXPECT_GT(wellShaped, 0);
    }
}

}  // namespace
}  // namespace varq

namespace varq {
namespace {

// The lines of the text that hold `what`.
size_t linesWith(const std::string& text, const std::string& what) {
    // Counts lines that contain the text anywhere, not lines that equal it.
    const std::vector<std::string> lines = testing::splitLines(text);
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(what) != std::string::npos;
    }));
}

// Layers of points and lines: one tuple per point, or per segment of each
// part (a part mark "()" starts a new part, a repeated vertex gives no
// segment), and the empty set for an object without any.
TEST_F(ConstraintWriterTest, PointsAndSegmentsAreTuplesOfTheirObject) {
    // tuples counts the points or segments written, and warning is a fragment the diagnostics must
    // hold; an empty fragment means no record warning at all.
    struct Case {
        const char* name;
        LayerKind kind;
        const char* line;
        long long tuples;     // tuples written for the object
        const char* warning;  // part of the warning expected, or ""
    };
    // Points are not merged, so a repeated point gives its own tuple, and a non-finite point is
    // dropped with a warning. A line gives one segment per pair of different consecutive vertices
    // within a part: the two parts give 1 + 2 = 3.
    const Case cases[] = {
        {"one point", LayerKind::Points, "(1.5000,2.0000),a.", 1, ""},
        {"multipoint, a point twice", LayerKind::Points, "(1,2),(3,4),(1,2),a.", 3, ""},
        {"point without geometry", LayerKind::Points, "(),a.", 0, ""},
        {"point not a number", LayerKind::Points, "(1e999,2),(3,4),a.", 1, "not finite"},
        {"line of three vertices", LayerKind::Lines, "(0,0),(1,0),(1,1),a.", 2, ""},
        {"closed line", LayerKind::Lines, "(0,0),(1,0),(1,1),(0,0),a.", 3, ""},
        {"two parts", LayerKind::Lines, "(0,0),(1,0),(),(5,5),(6,5),(6,7),a.", 3, ""},
        {"part mark at the very start", LayerKind::Lines, "(0,0),(1,0),(),(1,0),(2,0),a.", 2, ""},
        {"repeated vertex", LayerKind::Lines, "(0,0),(1,0),(1,0),(2,1),a.", 2, ""},
        {"line of one point", LayerKind::Lines, "(3,3),(3,3),a.", 0, "written as an object without geometry"},
        {"line without geometry", LayerKind::Lines, "(),a.", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        diagnostics.str("");
        writeTextFile("out.eff", c.line);
        writeTextFile("Temp$$$.dbf.fld", "NAME\n");
        ConstraintWriter writer(progress, diagnostics);
        FileSetWriter outputs;
        // This form of writeDatabase takes the output set and the layer kind, and counts points or
        // segments in place of triangles.
        const WriterSummary summary = writer.writeDatabase("out.eff", "out.txt", outputs, c.kind);
        const std::string text = readTextFile("out.txt");
        EXPECT_EQ(summary.objects, 1);
        EXPECT_EQ(summary.triangles, 0);
        EXPECT_EQ(c.kind == LayerKind::Points ? summary.points : summary.segments, c.tuples);
        // four half-planes per tuple; the empty set has two
        const size_t tuples = c.tuples == 0 ? 1u : static_cast<size_t>(c.tuples);
        EXPECT_EQ(linesWith(text, "County(id,x,y) :- id = 1,"), tuples);
        // Each point or segment tuple has two of its four half-planes written with "y >=", while
        // the empty set has one.
        EXPECT_EQ(linesWith(text, "y >="), c.tuples == 0 ? 1u : 2u * tuples) << text;
        EXPECT_EQ(linesWith(text, "County1(id,x,y) :-  County(id,x,y), id=1."), 1u);
        EXPECT_EQ(readTextFile("out.def"), "a.\n");
        // With no warning expected, no diagnostic may name record 1.
        if (*c.warning == '\0') {
            EXPECT_EQ(diagnostics.str().find(": record 1: "), std::string::npos) << diagnostics.str();
        } else {
            EXPECT_NE(diagnostics.str().find(c.warning), std::string::npos) << diagnostics.str();
        }
    }
}

}  // namespace
}  // namespace varq

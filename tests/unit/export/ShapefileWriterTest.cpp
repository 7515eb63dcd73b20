/*
 * Tests that turn a text file of object lines into a shapefile set, then read the set back with
 * shapelib to check its geometry, shape types, attribute fields and values. Each test writes a
 * line file and a field list into its own ScratchFolder and runs a ShapefileBuilder through
 * readLines and then finish, the order every helper keeps. It then inspects the Build record
 * (progress text, diagnostics and error message) and the written files. readBack turns a set into
 * plain vectors for comparison, and setExists and filesIn confirm that a failed build leaves no
 * output. The last tests exercise field-name shortening and number recognition directly.
 */
#include "FileStem.h"
#include "ShapefileWriter.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "AttributeColumns.h"
#include "FieldNameTable.h"
#include "PlacedLines.h"
#include "TextLineReader.h"
#include "TranslationFixture.h"
#include "VarqError.h"

namespace varq {
namespace {

using testing::ScratchFolder;

// Writes the shapefile set `outputName` from the polygon line file, the way
// the export's last passes do, reading the lines from the file.
void buildShapefile(const std::string& polygonLineFileName, const std::string& outputName,
                    const std::string& fieldListName, std::ostream& progress, std::ostream& diagnostics) {
    // The builder and the reader are given the same polygon line file. readLines must run before
    // finish, which writes the set.
    ShapefileBuilder builder(polygonLineFileName, outputName, fieldListName);
    TextLineReader lines(polygonLineFileName);
    builder.readLines(lines, progress);
    builder.finish(progress, diagnostics);
}

struct Build {
    std::string progress;
    std::string diagnostics;
    std::string error;  // the VarqError's message, empty when the build went through
};

// Writes the lines and the field list under fixed names, then runs the build. Only VarqError is
// caught, so any other exception fails the calling test. With the default outputName, the set's
// base is "out" inside the folder.
Build buildFrom(const ScratchFolder& folder, const std::string& lines, const std::string& fieldList,
                const std::string& outputName = "out") {
    testing::writeFile(folder.file("output.eff.imd"), lines);
    testing::writeFile(folder.file("DBF$$$.fld"), fieldList);
    std::ostringstream progress, diagnostics;
    Build result;
    try {
        buildShapefile(folder.file("output.eff.imd"), folder.file(outputName), folder.file("DBF$$$.fld"), progress,
                       diagnostics);
    } catch (const VarqError& error) {
        result.error = error.what();
        // Replacing an empty message keeps error non-empty on failure, so tests can treat an empty
        // error as success.
        if (result.error.empty()) {
            result.error = "(reported)";
        }
    }
    result.progress = progress.str();
    result.diagnostics = diagnostics.str();
    return result;
}

// The same through a builder that takes the fields from a companion holding `definitions`.
Build buildWithDefinitions(const ScratchFolder& folder, const std::string& lines, const std::string& fieldList,
                           const std::string& definitions) {
    testing::writeFile(folder.file("output.eff.imd"), lines);
    testing::writeFile(folder.file("DBF$$$.fld"), fieldList);
    testing::writeFile(folder.file("set.fields"), definitions);
    std::ostringstream progress, diagnostics;
    Build result;
    try {
        // The helper differs from buildFrom only here: useFieldDefinitions is called before
        // readLines. A VarqError with an empty message would leave error empty.
        ShapefileBuilder builder(folder.file("output.eff.imd"), folder.file("out"), folder.file("DBF$$$.fld"));
        builder.useFieldDefinitions(folder.file("set.fields"));
        TextLineReader reader(folder.file("output.eff.imd"));
        builder.readLines(reader, progress);
        builder.finish(progress, diagnostics);
    } catch (const VarqError& error) {
        result.error = error.what();
    }
    result.progress = progress.str();
    result.diagnostics = diagnostics.str();
    return result;
}

// The shapes and attribute values of a written set, read back with shapelib.
struct ReadBack {
    // The file-wide type reported by SHPGetInfo; shapeTypes holds each record's own type, which
    // can be SHPT_NULL in a polygon file.
    int shapeType = 0;
    std::vector<std::vector<std::vector<Point2d>>> shapes;  // record -> part -> vertices
    std::vector<int> shapeTypes;
    std::vector<std::string> fieldNames;
    std::vector<char> fieldTypes;
    std::vector<int> widths;
    std::vector<int> decimals;
    std::vector<std::vector<std::string>> values;  // record -> field; "<null>" for a NULL value
    std::vector<std::string> rawRecords;
    // Stays -1 when either file fails to open.
    int languageDriver = -1;
};

// Opens the .shp and .dbf of the set named by base (without extension) and copies out the header,
// each field's definition, and each record's parts, values and raw bytes. The unique_ptr deleters
// close the files and free each shape on every return path.
ReadBack readBack(const std::string& base) {
    ReadBack result;
    std::unique_ptr<SHPInfo, decltype(&SHPClose)> shp(SHPOpen((base + ".shp").c_str(), "rb"), &SHPClose);
    std::unique_ptr<DBFInfo, decltype(&DBFClose)> dbf(DBFOpen((base + ".dbf").c_str(), "rb"), &DBFClose);
    EXPECT_TRUE(shp && dbf);
    // After the failure has been recorded, an empty result is returned so callers compare against
    // nothing rather than dereference null.
    if (!shp || !dbf) {
        return result;
    }
    int count = 0;
    SHPGetInfo(shp.get(), &count, &result.shapeType, nullptr, nullptr);
    result.languageDriver = dbf->iLanguageDriver;
    EXPECT_EQ(DBFGetRecordCount(dbf.get()), count) << "a shape and an attribute record each";
    for (int f = 0; f < DBFGetFieldCount(dbf.get()); ++f) {
        // One extra zeroed byte terminates the name.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, places = 0;
        DBFGetFieldInfo(dbf.get(), f, name, &width, &places);
        result.fieldNames.push_back(name);
        result.fieldTypes.push_back(DBFGetNativeFieldType(dbf.get(), f));
        result.widths.push_back(width);
        result.decimals.push_back(places);
    }
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)> object(SHPReadObject(shp.get(), i),
                                                                        &SHPDestroyObject);
        EXPECT_TRUE(object);
        result.shapeTypes.push_back(object->nSHPType);
        std::vector<std::vector<Point2d>> parts;
        // Point and multipoint shapes have vertices but no part starts, so they count as one part.
        // A null shape has neither and yields an empty part list. Example: point (3,4) has nParts
        // 0 and nVertices 1, so the loop runs once with from 0 and to 1.
        for (int p = 0; p < std::max(object->nParts, object->nVertices > 0 ? 1 : 0); ++p) {
            const int from = object->nParts > 0 ? object->panPartStart[p] : 0;
            // The last part runs to the end of the vertex array.
            const int to = p + 1 < object->nParts ? object->panPartStart[p + 1] : object->nVertices;
            std::vector<Point2d> part;
            for (int v = from; v < to; ++v) {
                part.push_back(Point2d{object->padfX[v], object->padfY[v]});
            }
            parts.push_back(part);
        }
        result.shapes.push_back(parts);
        std::vector<std::string> values;
        for (int f = 0; f < DBFGetFieldCount(dbf.get()); ++f) {
            // NULL values become the marker "<null>", so tests can tell them apart from an empty
            // string such as a blank logical field.
            values.push_back(DBFIsAttributeNULL(dbf.get(), i, f) ? "<null>"
                                                                  : DBFReadStringAttribute(dbf.get(), i, f));
        }
        result.values.push_back(values);
        // the raw record: its deletion flag and every field, not NUL-terminated
        size_t length = 1;
        for (int width : result.widths) {
            length += static_cast<size_t>(width);
        }
        // The string is built with an explicit length because the buffer is not terminated. This
        // keeps the padding and leading blanks that DBFReadStringAttribute trims.
        result.rawRecords.emplace_back(DBFReadTuple(dbf.get(), i), length);
    }
    return result;
}

// True if any of the three files is present, so a partly written leftover also counts as a set.
bool setExists(const std::string& base) {
    return std::filesystem::exists(base + ".shp") || std::filesystem::exists(base + ".shx") ||
           std::filesystem::exists(base + ".dbf");
}

size_t filesIn(const ScratchFolder& folder) {
    // path_ ends in '/', so the parent of a file inside it is the folder itself.
    const std::filesystem::path path = std::filesystem::path(folder.file("x")).parent_path();
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path), {}));
}

// Each case must fail at the named line. The progress stream must hold exactly the message, the
// error must name the line file and a line, and only the two input files may remain.
TEST(BuildShapefile, ReportsTheFirstFaultWithItsLineAndWritesNothing) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"North;", "No coordinate information found: line 1. Input file is not valid"},
        {"(1,2),(3,4);\n\nNorth,(1.0000,2.0000);", "No coordinate information found: line 3. Input file is not valid"},
        {"(1.0000,2.0000),North,(3.0000,4.0000);", "Coordinate information found in the attribute data: line 1. Input file is not valid"},
        {"(1.0000,2.0000,North;", "No closing right parenthesis: line 1. Input file is not valid"},
        {"(1.0000;2.0000),North;", "Improper coordinate formatting: line 1. Input file is not valid"},
        {"(1,2);\n \n(3,4).", "No coordinate information found: line 2. Input file is not valid"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const size_t before = 0;
        const Build build = buildFrom(folder, c.file, "NAME\n");
        EXPECT_EQ(build.progress, c.message) << c.file;
        EXPECT_NE(build.error.find("output.eff.imd: line"), std::string::npos) << build.error;
        EXPECT_FALSE(setExists(folder.file("out")));
        EXPECT_EQ(filesIn(folder), before + 2) << "only the two input files";
    }
}

// A table beyond what dBASE holds is refused, and the message says which limit.
TEST(BuildShapefile, SaysWhichDbaseLimitAFieldWouldPass) {
    struct Case {
        size_t values;
        size_t valueLength;
        const char* message;
    };
    // With the empty field list, columns are named FIELD1, FIELD2 and so on, so the field that
    // breaks the limit is named after its position.
    const Case cases[] = {
        // 1 + 258 * 254 bytes fit in a record, the 259th field does not
        {259, 254, "cannot add the field 'FIELD259' to "},
        {259, 254, ".dbf: a dBASE record holds at most 65535 bytes, and the 258 fields before it take 65533 of "
                   "them; this one needs 254 more"},
        {2047, 1, "cannot add the field 'FIELD2047' to "},
        {2047, 1, ".dbf: a dBASE table holds at most 2046 fields"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        // A closed four-vertex ring, followed by c.values values of c.valueLength bytes each. The
        // final '.' ends the data.
        std::string line = "(0,0),(1,0),(0,1),(0,0)";
        for (size_t k = 0; k < c.values; ++k) {
            line += "," + std::string(c.valueLength, 'a');
        }
        const Build build = buildFrom(folder, line + ".", "\n");
        EXPECT_NE(build.error.find(c.message), std::string::npos) << build.error;
        EXPECT_FALSE(setExists(folder.file("out")));
    }
}

TEST(BuildShapefile, StopsAfterTheLineThatEndsTheData) {
    ScratchFolder folder;
    const Build build = buildFrom(folder,
                                  "(0,0),(1,0),(0,1),(0,0),a;\n(0,0),(2,0),(0,2),(0,0),b. \nNorth;\n", "NAME\n");
    EXPECT_EQ(build.error, "");
    const ReadBack set = readBack(folder.file("out"));
    ASSERT_EQ(set.values.size(), 2u);
    EXPECT_EQ(set.values[1][0], "b");
}

// Rings are stored in the order and direction the line gives them. The second line's three closed
// rings become one record of three parts.
TEST(BuildShapefile, WritesRingsAsTheLineGivesThem) {
    ScratchFolder folder;
    const Build build = buildFrom(folder,
                                  "(300.0000,100.0000),(100.0000,100.0000),(200.0000,300.0000),(400.0000,300.0000),"
                                  "(300.0000,100.0000),North,42;\n"
                                  "(0,0),(0,3),(3,3),(3,0),(0,0),(1,1),(2,1),(2,2),(1,2),(1,1),"
                                  "(10,10),(10,11),(11,10),(10,10),South,7.",
                                  "NAME,COUNT\n");
    ASSERT_EQ(build.error, "");
    const ReadBack set = readBack(folder.file("out"));
    EXPECT_EQ(set.shapeType, SHPT_POLYGON);
    ASSERT_EQ(set.shapes.size(), 2u);
    ASSERT_EQ(set.shapes[0].size(), 1u);
    EXPECT_EQ(set.shapes[0][0],
              (std::vector<Point2d>{{300, 100}, {100, 100}, {200, 300}, {400, 300}, {300, 100}}));
    ASSERT_EQ(set.shapes[1].size(), 3u) << "one record of three parts";
    EXPECT_EQ(set.shapes[1][1], (std::vector<Point2d>{{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}));
    EXPECT_EQ(set.fieldNames, (std::vector<std::string>{"NAME", "COUNT"}));
    EXPECT_EQ(set.values[0], (std::vector<std::string>{"North", "42"}));
    EXPECT_EQ(set.values[1], (std::vector<std::string>{"South", "7"}));
}

// The vertices of the lines that the translation lists as placed are taken
// from the list, the numbers of the text not read again: where the list and
// the text agree in their count of vertices and every placed vertex is
// finite (a zero placed as -0 is written as the text reads back, +0);
// otherwise the line is read from its text. Lines the list does not name are
// read as always, and every line is validated.
TEST(BuildShapefile, TakesPlacedVerticesWhereTheyStandForTheLine) {
    const std::string lines =
        "(5.0000,5.0000),(5.0000,6.0000),(6.0000,6.0000),(5.0000,5.0000),East;\n"
        "(0.0000,0.0000),(0.0000,3.0000),(3.0000,3.0000),(0.0000,0.0000),North;\n"
        "(1.0000,1.0000),(1.0000,2.0000),(2.0000,2.0000),(1.0000,1.0000),South.";
    // The last y differs from the text's 3.0000 by one unit in the last place, so an exact match
    // proves the placed list was used rather than the text.
    const std::vector<Point2d> nextToText{{0.0, 0.0}, {0.0, 3.0}, {3.0, 3.0000000000000004}, {0.0, 0.0}};
    const std::vector<Point2d> minusZero{{-0.0, -0.0}, {-0.0, 3.0}, {3.0, 3.0}, {-0.0, -0.0}};
    const std::vector<Point2d> notFinite{{0.0, 0.0}, {0.0, 3.0}, {NAN, 3.0}, {0.0, 0.0}};
    const std::vector<Point2d> tooFew{{7.0, 7.0}, {7.0, 8.0}, {7.0, 7.0}};
    struct Case {
        const char* what;
        const std::vector<Point2d>* placed;  // line 2's
        std::vector<Point2d> written;        // line 2's shape
    };
    const Case cases[] = {
        {"taken as placed", &nextToText, nextToText},
        {"a zero placed as -0", &minusZero, {{0.0, 0.0}, {0.0, 3.0}, {3.0, 3.0}, {0.0, 0.0}}},
        {"a vertex not finite", &notFinite, {{0.0, 0.0}, {0.0, 3.0}, {3.0, 3.0}, {0.0, 0.0}}},
        {"fewer vertices than the text", &tooFew, {{0.0, 0.0}, {0.0, 3.0}, {3.0, 3.0}, {0.0, 0.0}}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        testing::writeFile(folder.file("output.eff.imd"), lines);
        testing::writeFile(folder.file("DBF$$$.fld"), "NAME\n");
        PlacedLines placed;
        // Line numbers here are 1-based line numbers in the file, so 2 names the "North" line.
        placed.publish({PlacedLines::Line{2, c.placed->data(), c.placed->size()}}, nullptr);
        std::ostringstream progress, diagnostics;
        ShapefileBuilder builder(folder.file("output.eff.imd"), folder.file("out"), folder.file("DBF$$$.fld"));
        TextLineReader reader(folder.file("output.eff.imd"));
        builder.readLines(reader, progress, &placed);
        builder.finish(progress, diagnostics);
        const ReadBack set = readBack(folder.file("out"));
        ASSERT_EQ(set.shapes.size(), 3u) << c.what;
        ASSERT_EQ(set.shapes[1].size(), 1u) << c.what;
        EXPECT_EQ(set.shapes[1][0], c.written) << c.what;
        // Checks the minus-zero case: the written x must be +0, as the text would read back.
        EXPECT_FALSE(std::signbit(set.shapes[1][0][0].x)) << c.what;
        EXPECT_EQ(set.shapes[2][0][1], (Point2d{1.0, 2.0})) << c.what;
        EXPECT_EQ(set.values[1], (std::vector<std::string>{"North"})) << c.what;
    }
    // a listed line is still validated
    ScratchFolder folder;
    // The second vertex lacks its ')', so the listed line must still fail validation.
    testing::writeFile(folder.file("output.eff.imd"), "(0.0000,0.0000),(0.0000,3.0000,(3.0000,3.0000),North;\n");
    PlacedLines placed;
    placed.publish({PlacedLines::Line{1, tooFew.data(), tooFew.size()}}, nullptr);
    ShapefileBuilder builder(folder.file("output.eff.imd"), folder.file("out"), folder.file("DBF$$$.fld"));
    TextLineReader reader(folder.file("output.eff.imd"));
    std::ostringstream progress;
    EXPECT_THROW(builder.readLines(reader, progress, &placed), VarqError);
    EXPECT_EQ(progress.str(), "No closing right parenthesis: line 1. Input file is not valid");
}

// The first line decides the file's shape type: one vertex gives points, an open run gives arcs,
// and a closed ring gives polygons. Later lines of other forms are still written as records. A
// first line with an unfinished vertex still leaves a polygon layer.
TEST(BuildShapefile, ChoosesTheShapeTypeFromTheFirstLine) {
    struct Case {
        const char* file;
        int type;
    };
    const Case cases[] = {
        {"(1,2),a;\n(3,4),(5,6),b.", SHPT_POINT},
        {"(1,2),(3,4),(5,6),a;\n(0,0),(1,0),(0,1),(0,0),b.", SHPT_ARC},
        {"(0,0),(1,0),(0,1),(0,0),a;\n(1,2),(3,4),b.", SHPT_POLYGON},
        {"(5;\n(0,0),(1,0),(0,1),(0,0),b.", SHPT_POLYGON},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        ASSERT_EQ(buildFrom(folder, c.file, "NAME\n").error, "") << c.file;
        const ReadBack set = readBack(folder.file("out"));
        EXPECT_EQ(set.shapeType, c.type) << c.file;
        EXPECT_EQ(set.values.size(), 2u) << c.file;
    }
    ScratchFolder folder;
    ASSERT_EQ(buildFrom(folder, "(1,2),a;\n(3,4),(5,6),b.", "NAME\n").error, "");
    const ReadBack points = readBack(folder.file("out"));
    // In a point layer, a line of two vertices is written as a point from its first vertex.
    EXPECT_EQ(points.shapes[1][0], (std::vector<Point2d>{{3, 4}})) << "a point record keeps the first vertex";
}

// Lines with part marks: a layer of the kind of the first object with a
// vertex (points wait for the end: several points in any object make a
// multipoint layer), and the objects of another kind written without
// geometry, with a warning naming their lines.
TEST(BuildShapefile, WritesPointAndLineObjectsAsTheirKindOfLayer) {
    using Parts = std::vector<std::vector<Point2d>>;
    struct Case {
        const char* name;
        const char* file;
        int type;
        std::vector<Parts> shapes;  // per record
        const char* warning;        // part of the warning, or "" for none
    };
    const Case cases[] = {
        {"points", "(1,2),(),a;\n(3,4),(),b.", SHPT_POINT, {{{{1, 2}}}, {{{3, 4}}}}, ""},
        {"multipoints", "(1,2),(),a;\n(),b;\n(3,4),(),(5,6),(),c.", SHPT_MULTIPOINT,
         {{{{1, 2}}}, {}, {{{3, 4}, {5, 6}}}}, ""},
        {"line of two parts and a closed line",
         "(0,0),(1,0),(),(5,5),(6,5),(6,6),(),a;\n(0,0),(1,0),(0,1),(0,0),(),b.",
         SHPT_ARC, {{{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}, {6, 6}}}, {{{0, 0}, {1, 0}, {0, 1}, {0, 0}}}}, ""},
        {"an area in a line layer", "(0,0),(1,0),(),a;\n(0,0),(1,0),(0,1),(0,0),b.", SHPT_ARC,
         {{{{0, 0}, {1, 0}}}, {}},
         "1 object(s) of another kind than the layer's Arc written without geometry (line 2"},
        {"points in a line layer", "(0,0),(1,0),(),a;\n(7,7),(),b.", SHPT_ARC, {{{{0, 0}, {1, 0}}}, {}},
         "(line 2 (record 1))"},
        {"a line in a point layer", "(1,2),(),a;\n(0,0),(1,0),(),b.", SHPT_POINT, {{{{1, 2}}}, {}},
         "of another kind than the layer's Point"},
        {"points and a line in an area layer", "(0,0),(1,0),(0,1),(0,0),a;\n(1,2),(),b;\n(0,0),(1,0),(),c.",
         SHPT_POLYGON, {{{{0, 0}, {1, 0}, {0, 1}, {0, 0}}}, {}, {}}, "2 object(s) of another kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const Build build = buildFrom(folder, c.file, "NAME\n");
        ASSERT_EQ(build.error, "");
        const ReadBack set = readBack(folder.file("out"));
        EXPECT_EQ(set.shapeType, c.type);
        EXPECT_EQ(set.shapes, c.shapes);
        EXPECT_EQ(set.values.size(), c.shapes.size());
        if (*c.warning == '\0') {
            EXPECT_EQ(build.diagnostics, "");
        } else {
            EXPECT_NE(build.diagnostics.find(c.warning), std::string::npos) << build.diagnostics;
        }
    }
}

// A line without values gets a record of NULLs, and "(5;" gives a null shape. In "x,,3" the empty
// middle value is NULL, not an empty string.
TEST(BuildShapefile, WritesAnAttributeRecordForEveryObjectLine) {
    ScratchFolder folder;
    // no values on the first line, an unfinished vertex alone on the second
    ASSERT_EQ(buildFrom(folder, "(0,0),(1,0),(0,1),(0,0);\n(5;\n(0,0),(2,0),(0,2),(0,0),x,,3.", "A,B,C\n").error,
              "");
    const ReadBack set = readBack(folder.file("out"));
    ASSERT_EQ(set.values.size(), 3u);
    EXPECT_EQ(set.values[0], (std::vector<std::string>{"<null>", "<null>", "<null>"}));
    EXPECT_EQ(set.shapeTypes[1], SHPT_NULL);
    EXPECT_EQ(set.values[2], (std::vector<std::string>{"x", "<null>", "3"}));
}

TEST(BuildShapefile, WritesObjectsWithoutGeometryAsNullShapesWithTheirValues) {
    const struct {
        const char* name;
        const char* file;
        std::vector<int> shapeTypes;
        std::vector<std::vector<std::string>> values;
    } cases[] = {
        {"between two polygons", "(0,0),(1,0),(0,1),(0,0),a,1;\n(),b,2;\n(0,0),(2,0),(0,2),(0,0),c,3.",
         {SHPT_POLYGON, SHPT_NULL, SHPT_POLYGON}, {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"first", "(),a,1;\n(0,0),(1,0),(0,1),(0,0),b,2.", {SHPT_NULL, SHPT_POLYGON}, {{"a", "1"}, {"b", "2"}}},
        {"only such objects", "(),a,1;\n(),b,2.", {SHPT_NULL, SHPT_NULL}, {{"a", "1"}, {"b", "2"}}},
        {"without values", "(0,0),(1,0),(0,1),(0,0),a,1;\n();\n(),,3.", {SHPT_POLYGON, SHPT_NULL, SHPT_NULL},
         {{"a", "1"}, {"<null>", "<null>"}, {"<null>", "3"}}},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        ASSERT_EQ(buildFrom(folder, c.file, "NAME,CODE\n").error, "") << c.name;
        const ReadBack set = readBack(folder.file("out"));
        // a layer of such objects alone is still a polygon layer
        EXPECT_EQ(set.shapeType, SHPT_POLYGON) << c.name;
        EXPECT_EQ(set.shapeTypes, c.shapeTypes) << c.name;
        EXPECT_EQ(set.values, c.values) << c.name;
    }
}

TEST(BuildShapefile, WritesAnEmptyPolygonSetWithTheListedFieldsForNoObjects) {
    const struct {
        const char* fieldList;
        std::vector<std::string> names;
    } cases[] = {
        {"NAME,CODE\n", {"NAME", "CODE"}},
        {"", {"FIELD1"}},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        ASSERT_EQ(buildFrom(folder, "", c.fieldList).error, "") << c.fieldList;
        const ReadBack set = readBack(folder.file("out"));
        EXPECT_EQ(set.shapeType, SHPT_POLYGON);
        EXPECT_TRUE(set.shapes.empty());
        EXPECT_EQ(set.fieldNames, c.names);
    }
}

TEST(BuildShapefile, WritesOneEmptyFieldWhenNoLineHasValues) {
    ScratchFolder folder;
    // Neither line has values and the field list is empty, so one FIELD1 column holds NULL in each
    // record.
    ASSERT_EQ(buildFrom(folder, "(0,0),(1,0),(0,1),(0,0);\n(0,0),(2,0),(0,2),(0,0).", "").error, "");
    const ReadBack set = readBack(folder.file("out"));
    EXPECT_EQ(set.shapes.size(), 2u);
    EXPECT_EQ(set.fieldNames, (std::vector<std::string>{"FIELD1"}));
    EXPECT_EQ(set.values, (std::vector<std::vector<std::string>>{{"<null>"}, {"<null>"}}));
}

TEST(BuildShapefile, KeepsValuesWhole) {
    ScratchFolder folder;
    const std::string longValue(300, 'w');
    // Percent escapes are decoded: %2C, %28, %29, %3B, %0A, %25 and %22 become ',', '(', ')', ';',
    // a newline, '%' and '"'. A '%' not followed by two hex digits, as in "50% off", is kept as it
    // is. The 300-byte value fixes the column width at 254 and comes back as its first 254 bytes.
    ASSERT_EQ(buildFrom(folder,
                        "(0,0),(1,0),(0,1),(0,0),North, South,12.5,St. Louis;\n"
                        "(0,0),(1,0),(0,1),(0,0),A%2CB%28c%29,50% off,0.114,a%3Bb%0Ac%25;\n"
                        "(0,0),(1,0),(0,1),(0,0)," + longValue + ",x,-3,%22q%22.",
                        "A,B,C,D\n")
                  .error,
              "");
    const ReadBack set = readBack(folder.file("out"));
    ASSERT_EQ(set.values.size(), 3u);
    EXPECT_EQ(set.values[0][0], "North");
    EXPECT_EQ(set.values[0][1], "South") << "shapelib trims what it reads";
    EXPECT_NE(set.rawRecords[0].find(" South "), std::string::npos) << "stored with its leading blank";
    EXPECT_DOUBLE_EQ(std::stod(set.values[0][2]), 12.5);
    EXPECT_EQ(set.values[0][3], "St. Louis");
    EXPECT_EQ(set.values[1][0], "A,B(c)");
    EXPECT_EQ(set.values[1][1], "50% off");
    EXPECT_DOUBLE_EQ(std::stod(set.values[1][2]), 0.114);
    EXPECT_EQ(set.values[1][3], "a;b\nc%");
    EXPECT_EQ(set.values[2][0], longValue.substr(0, 254));
    EXPECT_EQ(set.values[2][3], "\"q\"");
    EXPECT_EQ(set.widths[0], 254);
}

// The attribute table comes out the same whether the first pass kept the
// values or the second reads them from the file again (a file with more
// values than the first pass keeps).
TEST(BuildShapefile, WritesTheSameTableFromKeptValuesAndFromTheFileReadAgain) {
    ScratchFolder folder;
    // The file mixes a blank line, a CRLF ending, a line without values, a line with a fifth value
    // beyond the four listed names, and a line after the ending '.'. It yields four records, and
    // the fifth value gets a column of its own.
    testing::writeFile(folder.file("output.eff.imd"),
                       "(0,0),(1,0),(0,1),(0,0),North, South,12.5,St. Louis;\n"
                       "\n"
                       "(0,0),(1,0),(0,1),(0,0),A%2CB%28c%29,,0.114,a%3Bb%0Ac%25;\r\n"
                       "(0,0),(1,0),(0,1),(0,0);\n"
                       "(0,0),(1,0),(0,1),(0,0),x,y,-3,%22q%22,extra.\n"
                       "(0,0),(1,0),(0,1),(0,0),after the end;\n");
    testing::writeFile(folder.file("DBF$$$.fld"), "A,B,C,D\n");
    // A kept-value budget of zero forces the second run to read the values from the file again.
    // The two .dbf files must match byte for byte.
    for (const size_t keptValueBytes : {ShapefileBuilder::kKeptValueBytes, size_t{0}}) {
        std::ostringstream progress, diagnostics;
        const std::string out = keptValueBytes == 0 ? "reread" : "kept";
        ShapefileBuilder builder(folder.file("output.eff.imd"), folder.file(out), folder.file("DBF$$$.fld"),
                                 keptValueBytes);
        TextLineReader lines(folder.file("output.eff.imd"));
        builder.readLines(lines, progress);
        builder.finish(progress, diagnostics);
    }
    const std::string kept = testing::readFile(folder.file("kept.dbf"));
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(kept, testing::readFile(folder.file("reread.dbf")));
    const ReadBack set = readBack(folder.file("kept"));
    ASSERT_EQ(set.values.size(), 4u);
    EXPECT_EQ(set.values[1][0], "A,B(c)");
    EXPECT_EQ(set.values[3][4], "extra");
}

TEST(BuildShapefile, GivesNumberColumnsNumberFields) {
    ScratchFolder folder;
    // The expected widths come from the longest text in each column: "-305" gives 4, "12.125"
    // gives 6 with 3 decimals, and "12345678901" gives 11. The leading zero of "02134" and the "x"
    // make those columns text. An empty value counts as NULL and does not change the type.
    ASSERT_EQ(buildFrom(folder,
                        "(0,0),(1,0),(0,1),(0,0),12,0.500,02134,7,37001;\n"
                        "(0,0),(1,0),(0,1),(0,0),-305,12.125,12345,x,12345678901;\n"
                        "(0,0),(1,0),(0,1),(0,0),,3.000,1,8,1.",
                        "INT,DEC,ZIP,MIXED,BIG\n")
                  .error,
              "");
    const ReadBack set = readBack(folder.file("out"));
    EXPECT_EQ(set.fieldTypes, (std::vector<char>{'N', 'N', 'C', 'C', 'N'}));
    // Without a definitions companion, the language driver byte is 0.
    EXPECT_EQ(set.languageDriver, 0);
    EXPECT_EQ(set.widths, (std::vector<int>{4, 6, 5, 1, 11}));
    EXPECT_EQ(set.decimals, (std::vector<int>{0, 3, 0, 0, 0}));
    EXPECT_EQ(set.values[1][4], "12345678901");
    EXPECT_EQ(set.values[2][0], "<null>");
    EXPECT_EQ(set.values[0][2], "02134");
}

TEST(BuildShapefile, KeepsAColumnTextWhenANumberFieldWouldChangeItsValues) {
    const struct {
        const char* first;
        const char* second;
        char type;
    } cases[] = {
        {"1.1", "1.10", 'C'},     // two labels that one number field would merge
        {"10", "10.5", 'C'},      // 10 would come back as 10.0
        {"1.5", "2.25", 'C'},     // 1.5 would come back as 1.50
        {"007", "12", 'C'},       // a code with leading zeros
        {"+5", "6", 'C'},         // a sign the field would drop
        {"-0", "1", 'C'},         // reads as 0
        {"-0.00", "1.25", 'C'},   // reads as 0.00
        {"12345678901234567890", "1", 'C'},  // more digits than a double holds
        {"0.1000000000000000001", "1.0000000000000000000", 'C'},
        {"1.10", "2.25", 'N'},
        {"-7", "12345678901", 'N'},
        // at most 15 significant digits, or every digit of a double written out
        {"0.114000000000000", "3756.920000000000000", 'N'},
        {"0.114000000000000", "-3756.920000000000073", 'N'},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::string lines = std::string("(0,0),(1,0),(0,1),(0,0),") + c.first + ";\n" +
                                  "(0,0),(1,0),(0,1),(0,0)," + c.second + ".";
        ASSERT_EQ(buildFrom(folder, lines, "V\n").error, "") << c.first;
        const ReadBack set = readBack(folder.file("out"));
        ASSERT_EQ(set.fieldTypes.size(), 1u);
        EXPECT_EQ(set.fieldTypes[0], c.type) << c.first << " " << c.second;
        ASSERT_EQ(set.values.size(), 2u);
        EXPECT_EQ(set.values[0][0], c.first);
        EXPECT_EQ(set.values[1][0], c.second);
    }
}

TEST(BuildShapefile, WritesTheFieldsAsTheirCompanionDefinesThem) {
    ScratchFolder folder;
    // The definitions set the language driver and each field's type, width and decimals. The
    // escaped bytes in NAME must come back unchanged.
    const Build build = buildWithDefinitions(
        folder,
        "(0,0),(1,0),(0,1),(0,0),\xd1" "and\xfa,007,1.111049E-01,12,1.1,19991231,T,+5;\n"
        "(0,0),(1,0),(0,1),(0,0),x,012,2.5,,1.10,,,-3;\n"
        "(0,0),(1,0),(0,1),(0,0),,,,7,,20000101,?,.",
        "NAME,CODE,AREA,POP,LABEL,BORN,OK,F\n",
        "language driver 0x57\n"
        "NAME C 80 0\nCODE C 5 0\nAREA N 12 3\nPOP N 9 0\nLABEL C 4 0\nBORN D 8 0\nOK L 1 0\nF F 19 11\n");
    ASSERT_EQ(build.error, "");
    EXPECT_EQ(build.diagnostics, "");
    const ReadBack set = readBack(folder.file("out"));
    EXPECT_EQ(set.languageDriver, 0x57);
    EXPECT_EQ(set.fieldNames,
              (std::vector<std::string>{"NAME", "CODE", "AREA", "POP", "LABEL", "BORN", "OK", "F"}));
    EXPECT_EQ(set.fieldTypes, (std::vector<char>{'C', 'C', 'N', 'N', 'C', 'D', 'L', 'F'}));
    EXPECT_EQ(set.widths, (std::vector<int>{80, 5, 12, 9, 4, 8, 1, 19}));
    EXPECT_EQ(set.decimals, (std::vector<int>{0, 0, 3, 0, 0, 0, 0, 11}));
    ASSERT_EQ(set.values.size(), 3u);
    // every value as its text; an empty one is no value, a logical one stays blank
    EXPECT_EQ(set.values[0], (std::vector<std::string>{"\xd1" "and\xfa", "007", "1.111049E-01", "12", "1.1",
                                                       "19991231", "T", "+5"}));
    EXPECT_EQ(set.values[1],
              (std::vector<std::string>{"x", "012", "2.5", "<null>", "1.10", "<null>", "", "-3"}));
    EXPECT_EQ(set.values[2], (std::vector<std::string>{"<null>", "<null>", "<null>", "7", "<null>", "20000101",
                                                       "<null>", "<null>"}));
    // numbers stand right-aligned, as dBASE keeps them
    EXPECT_NE(set.rawRecords[0].find("1.111049E-01"), std::string::npos);
    // The expected bytes follow from the widths: POP N 9 holds "12" right-aligned after 7 blanks,
    // LABEL C 4 holds "1.1" left-aligned with one blank, then BORN D 8 and OK L 1 follow.
    EXPECT_NE(set.rawRecords[0].find("       121.1 19991231T"), std::string::npos);
}

TEST(BuildShapefile, MakesAFieldFromItsValuesWhenTheyDoNotFitItsDefinition) {
    const struct {
        const char* definition;
        const char* second;
        char type;
        int width;
        const char* warning;
    } cases[] = {
        {"V C 3 0", "abcd", 'C', 4, "(C 4), not as defined (C 3): the value of record 2 is longer than the field's 3"},
        {"V N 5 0", "12x", 'C', 3, "(C 3), not as defined (N 5): the value of record 2 is not a number"},
        {"V N 5 2", "123.45", 'C', 6, "(C 6), not as defined (N 5.2): the value of record 2 is longer"},
        {"V D 8 0", "1999-1", 'C', 6, "(C 6), not as defined (D 8): the value of record 2 is not a date"},
        {"V M 10 0", "42", 'N', 2, "(N 2), not as defined (M 10): fields of type M are not written"},
        {"V C 300 0", "42", 'N', 2, "(N 2), not as defined (C 300): a field holds at most 255 bytes"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const Build build = buildWithDefinitions(folder,
                                                 std::string("(0,0),(1,0),(0,1),(0,0),42;\n"
                                                             "(0,0),(1,0),(0,1),(0,0),") +
                                                     c.second + ".",
                                                 "V\n", std::string("language driver 0x57\n") + c.definition + "\n");
        ASSERT_EQ(build.error, "") << c.definition;
        EXPECT_NE(build.diagnostics.find(std::string("warning: field 'V' is made from its values ") + c.warning),
                  std::string::npos)
            << c.definition << ": " << build.diagnostics;
        const ReadBack set = readBack(folder.file("out"));
        ASSERT_EQ(set.fieldTypes.size(), 1u);
        EXPECT_EQ(set.fieldTypes[0], c.type) << c.definition;
        EXPECT_EQ(set.widths[0], c.width) << c.definition;
        EXPECT_EQ(set.languageDriver, 0x57) << "the other definitions still hold";
        ASSERT_EQ(set.values.size(), 2u);
        EXPECT_EQ(set.values[1][0], c.second);
    }
}

TEST(BuildShapefile, MakesTheFieldsFromTheValuesWhenTheCompanionDoesNotDefineTheList) {
    const struct {
        const char* definitions;
        const char* warning;
    } cases[] = {
        {"language driver 0x57\nA C 5 0\nC C 5 0\n", "set.fields' does not define the fields of the field list"},
        {"language driver 0x57\nA C 5 0\n", "set.fields' does not define the fields of the field list"},
        {"language driver 0x57\nA C 5 0\nB C 5 0\nC C 5 0\n", "does not define the fields of the field list"},
        {"language driver 0x57\nA C 5\nB C 5 0\n", "set.fields:2: expected a field's name"},
        {"", "set.fields:1: the file is empty"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const Build build =
            buildWithDefinitions(folder, "(0,0),(1,0),(0,1),(0,0),12,x.", "A,B\n", c.definitions);
        ASSERT_EQ(build.error, "") << c.definitions;
        EXPECT_NE(build.diagnostics.find(c.warning), std::string::npos) << c.definitions << build.diagnostics;
        EXPECT_NE(build.diagnostics.find("the fields are made from the values"), std::string::npos);
        const ReadBack set = readBack(folder.file("out"));
        // Made from the values: "12" gives N of width 2 and "x" gives C of width 1.
        EXPECT_EQ(set.fieldTypes, (std::vector<char>{'N', 'C'})) << c.definitions;
        EXPECT_EQ(set.widths, (std::vector<int>{2, 1})) << c.definitions;
        EXPECT_EQ(set.languageDriver, 0) << c.definitions;
    }
}

TEST(BuildShapefile, NamesTheSetWithOrWithoutItsExtension) {
    // A trailing ".shp" is dropped, so both names write roads.shp, roads.shx and roads.dbf.
    for (const char* name : {"roads", "roads.shp"}) {
        ScratchFolder folder;
        ASSERT_EQ(buildFrom(folder, "(0,0),(1,0),(0,1),(0,0),a.", "NAME\n", name).error, "");
        for (const char* extension : {".shp", ".shx", ".dbf"}) {
            EXPECT_TRUE(std::filesystem::exists(folder.file(std::string("roads") + extension))) << name;
        }
        // The two inputs plus the three set files make five, so nothing else is left in the
        // folder.
        EXPECT_EQ(filesIn(folder), 5u) << "no temporary file left";
    }
    // Only a final ".shp" is removed: a dot in a folder name or earlier in the name stays.
    EXPECT_EQ(shapefileSetName("out.d/roads"), "out.d/roads");
    EXPECT_EQ(shapefileSetName("a.b.shp"), "a.b");
}

TEST(BuildShapefile, LeavesAnOldSetAloneWhenItFails) {
    ScratchFolder folder;
    ASSERT_EQ(buildFrom(folder, "(0,0),(1,0),(0,1),(0,0),old.", "NAME\n").error, "");
    // The second build fails on its first line. The set from the first build must still read back
    // with its single "old" record.
    EXPECT_NE(buildFrom(folder, "North.", "NAME\n").error, "");
    EXPECT_EQ(readBack(folder.file("out")).values, (std::vector<std::vector<std::string>>{{"old"}}));
}

TEST(BuildShapefile, NamesAnUnopenableFile) {
    ScratchFolder folder;
    std::ostringstream progress, diagnostics;
    try {
        // The line file does not exist. The error must name it, and no set may be created.
        buildShapefile(folder.file("missing.imd"), folder.file("out"), folder.file("DBF$$$.fld"), progress,
                       diagnostics);
        FAIL() << "no error";
    } catch (const VarqError& error) {
        EXPECT_NE(std::string(error.what()).find("missing.imd"), std::string::npos);
    }
    EXPECT_FALSE(setExists(folder.file("out")));
}

// A table loaded from a field list file holding `list`.
FieldNameTable loadedTable(const ScratchFolder& folder, const std::string& list, Diagnostics& diagnostics) {
    // Writes the list under a fixed name, then loads it into a new table, reporting to the given
    // diagnostics.
    testing::writeFile(folder.file("list.fld"), list);
    FieldNameTable table;
    table.load(folder.file("list.fld"), diagnostics);
    return table;
}

TEST(FieldNameTable, ReadsTheListAndMakesDbaseNames) {
    ScratchFolder folder;
    std::ostringstream out;
    Diagnostics diagnostics(out);
    const FieldNameTable table =
        loadedTable(folder, "NAME, POPULATION_TOTAL,population_male,\nAREA,name\n", diagnostics);
    EXPECT_EQ(table.names(),
              (std::vector<std::string>{"NAME", "POPULATION_TOTAL", "population_male", "AREA", "name"}));
    // Names are cut to 10 bytes and clashes are compared without regard to case.
    // "POPULATION_TOTAL" becomes "POPULATION". "population_male" would clash with it, so it
    // becomes "populati_1". "name" clashes with "NAME" and becomes "name_1". That is three
    // renames. Asking for 7 columns from 5 names adds FIELD6 and FIELD7.
    EXPECT_EQ(table.fieldNames(7, diagnostics),
              (std::vector<std::string>{"NAME", "POPULATION", "populati_1", "AREA", "name_1", "FIELD6",
                                        "FIELD7"}));
    EXPECT_NE(out.str().find("'POPULATION_TOTAL' is named 'POPULATION'"), std::string::npos);
    EXPECT_EQ(diagnostics.count("field renamed"), 3);
    std::ostringstream missingOut;
    Diagnostics missing(missingOut);
    FieldNameTable none;
    // A missing list loads no names, falls back to FIELD names, and raises exactly one diagnostic
    // that names the file.
    none.load(folder.file("nothing.fld"), missing);
    EXPECT_TRUE(none.names().empty());
    EXPECT_EQ(none.fieldNames(1, missing), (std::vector<std::string>{"FIELD1"}));
    EXPECT_NE(missingOut.str().find("nothing.fld"), std::string::npos);
    EXPECT_EQ(missing.count("unreadable field list"), 1);
}

TEST(FieldNameTable, DecodesNamesThatHoldTheListsSeparators) {
    ScratchFolder folder;
    std::ostringstream out;
    Diagnostics diagnostics(out);
    // %2C, %29, %28 and %25 decode to ',', ')', '(' and '%'. "P%Q" has no hex digits after its '%'
    // and is kept as written, with no diagnostic.
    const FieldNameTable table = loadedTable(folder, "NA%2CME,NA%29ME,%28X%29,100%25,P%Q\n", diagnostics);
    EXPECT_EQ(table.names(), (std::vector<std::string>{"NA,ME", "NA)ME", "(X)", "100%", "P%Q"}));
    EXPECT_EQ(out.str(), "");
}

TEST(AttributeColumns, ClassifiesValues) {
    struct Case {
        const char* value;
        bool number;
        int decimals;
    };
    // A number is an optional '-', then digits with no leading zero beyond a single "0", then
    // optionally '.' and at least one digit. A '+', an exponent, a bare leading or trailing dot, a
    // grouping comma, a lone '-' or a trailing blank each rule it out. The decimals are the digits
    // after the dot, for example 2 for "12.50".
    const Case cases[] = {{"0", true, 0},     {"-12", true, 0},    {"12.50", true, 2}, {"-0.5", true, 1},
                          {"007", false, 0},  {"+5", false, 0},    {"1e5", false, 0},  {"5.", false, 0},
                          {".5", false, 0},   {"1,000", false, 0}, {"-", false, 0},    {"12 ", false, 0}};
    for (const Case& c : cases) {
        int decimals = -1, integerLength = 0;
        EXPECT_EQ(AttributeColumns::isNumber(c.value, decimals, integerLength), c.number) << c.value;
        if (c.number) {
            // decimals is checked only for numbers; integerLength is not checked here.
            EXPECT_EQ(decimals, c.decimals) << c.value;
        }
    }
}

}  // namespace
}  // namespace varq

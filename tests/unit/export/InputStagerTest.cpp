/*
 * Checks how InputStager turns a main file and its two companions, a value file and an info file
 * found beside it, into the staged files first.imd, def.imd and DBF$$$.fld in an output folder.
 * Each case builds a scratch folder and writes the inputs. It then calls open followed by
 * stageMainFile and reads the results back from the folder and from the progress and diagnostics
 * streams. Cases cover line filtering, plain copying, field-list extraction, companion naming,
 * failing before any write, and mapping staged lines back to main-file lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "InputStager.h"
#include "ScratchFolder.h"
#include "VarqError.h"

namespace varq {
namespace {

// An info file whose second line holds the field list NAME,AREA between its first parentheses;
// cases use it when they need a valid field list and no warning.
const char* const kInfo = "begin%DEF%\nCountyInfo(NAME,AREA):- NAME = \"A\",AREA = 2.\nend%DEF%\n";

// A file set in a scratch folder, staged into the same folder.
struct Staging {
    ScratchFolder folder;
    std::ostringstream progress;
    std::ostringstream diagnostics;
    // Declared after the folder and both streams, so all three are constructed before the stager
    // that is handed them; the folder's path is both where inputs are written and where staged
    // files appear.
    InputStager stager{progress, diagnostics, folder.path()};

    void stage(const std::string& mainName) {
        // open must come first: it takes the main file path, from which the .def and .info
        // companions are found.
        stager.open(folder.file(mainName));
        stager.stageMainFile(nullptr);
    }
};

TEST(InputStagerTest, FiltersTheMainFileLineByLine) {
    const std::string longLine = "  " + std::string(200'000, 'w') + ",";
    Staging staging;
    staging.folder.write("set.txt",
                         "begin%VARQ%\n"
                         "County(id,x,y) :- id = 3,\n"
                         "           0.25x - y <= 2.5,\n"
                         "           1x - y >= 10.\n"
                         "County3(id,x,y) :-  County(id,x,y), id=3.\n"
                         "x(a) % one paren and a percent\n"
                         "no parens, no percent\n"
                         "ends in a period then a blank. \n"
                         "crlf line.\r\n"
                         "\n" +
                             longLine +
                             "\n"
                             "end%VARQ%\n"
                             "last line without a line feed.");
    staging.folder.write("set.def", "");
    staging.folder.write("set.info", kInfo);
    staging.stage("set.txt");
    // In the expected text, lines with a percent sign and lines with more than one parenthesized
    // call are dropped, and a final period becomes a semicolon. A CR before the line feed is
    // removed, a period followed by a blank is left alone, and a last line without a line feed
    // gets ';' and one. The 200,000-character line checks that no line is cut.
    EXPECT_EQ(staging.folder.read("first.imd"),
              "County(id,x,y) :- id = 3,\n"
              "           0.25x - y <= 2.5,\n"
              "           1x - y >= 10;\n"
              "no parens, no percent\n"
              "ends in a period then a blank. \n"
              "crlf line;\n"
              "\n" +
                  longLine +
                  "\n"
                  "last line without a line feed;\n");
    // Progress reports the end of the first pass and then the info file's path; no warning is
    // written when all three inputs read well.
    EXPECT_EQ(staging.progress.str(),
              "Initial File Processing Done...\n" + staging.folder.file("set.info") + "\n");
    EXPECT_EQ(staging.diagnostics.str(), "");
}

TEST(InputStagerTest, CopiesTheValueFileLineByLine) {
    const std::string longLine = std::string(150'000, 'v') + ";";
    Staging staging;
    staging.folder.write("set.txt", "");
    staging.folder.write("set.def", "a,b;\r\n" + longLine + "\n\nc,d.");
    staging.folder.write("set.info", kInfo);
    staging.stage("set.txt");
    // The value file is copied, not filtered: CRLF becomes LF and a line feed is added at the end,
    // but the trailing period of 'c,d.' stays, unlike in the main file.
    EXPECT_EQ(staging.folder.read("def.imd"), "a,b;\n" + longLine + "\n\nc,d.\n");
    EXPECT_EQ(staging.folder.read("first.imd"), "");
}

TEST(InputStagerTest, TakesTheFieldListFromTheSecondLineOfTheInfoFile) {
    const struct {
        const char* name;
        std::string info;
        const char* fieldList;
        bool warns;
    } cases[] = {
        {"rule line", kInfo, "NAME,AREA\n", false},
        {"text around and parens inside", "m\nhead (A,(B,((C) tail) more\n", "A,B,C\n", false},
        {"no open paren", "m\nNAME,AREA\n", "\n", true},
        {"no close paren after the open one", "m\n) CountyInfo(NAME,AREA\n", "\n", true},
        {"only one line", "begin%DEF%\n", "\n", true},
        {"empty file", "", "\n", true},
    };
    // The field list is the text after the first '(' up to the next ')', with any further '('
    // removed: 'head (A,(B,((C) tail) more' gives 'A,(B,((C' and then 'A,B,C'. Without such a
    // pair, or without a second line, the list is a lone line feed and a warning names the info
    // file.
    for (const auto& c : cases) {
        Staging staging;
        staging.folder.write("set.txt", "");
        staging.folder.write("set.def", "");
        staging.folder.write("set.info", c.info);
        staging.stage("set.txt");
        EXPECT_EQ(staging.folder.read("DBF$$$.fld"), c.fieldList) << c.name;
        const std::string warning = staging.diagnostics.str();
        EXPECT_EQ(!warning.empty(), c.warns) << c.name << ": " << warning;
        if (c.warns) {
            EXPECT_NE(warning.find("set.info"), std::string::npos) << warning;
        }
    }
}

TEST(InputStagerTest, MissingInfoFileGivesAnEmptyFieldListAndAWarning) {
    Staging staging;
    staging.folder.write("set.txt", "");
    staging.folder.write("set.def", "");
    staging.stage("set.txt");
    // A missing info file is not fatal: the field list is still written as a lone line feed, the
    // warning names the path, and progress is the same as on success.
    EXPECT_EQ(staging.folder.read("DBF$$$.fld"), "\n");
    EXPECT_NE(staging.diagnostics.str().find("cannot open '" + staging.folder.file("set.info") + "'"),
              std::string::npos)
        << staging.diagnostics.str();
    EXPECT_EQ(staging.progress.str(),
              "Initial File Processing Done...\n" + staging.folder.file("set.info") + "\n");
}

// The companion stem drops everything from the first dot after any leading dots, so
// 'counties.old.txt' and '..counties.txt' both give 'counties', while a directory part is kept.
TEST(InputStagerTest, FindsTheCompanionsBesideTheMainFile) {
    const struct {
        const char* mainName;
        const char* companionStem;
    } cases[] = {
        {"counties.txt", "counties"},           {"counties", "counties"},
        {"counties.old.txt", "counties"},       {"..counties.txt", "counties"},
        {"data/counties.txt", "data/counties"},
    };
    for (const auto& c : cases) {
        Staging staging;
        // The data subfolder is made in every case so the last one can write into it.
        std::filesystem::create_directory(staging.folder.file("data"));
        staging.folder.write(c.mainName, "x.\n");
        staging.folder.write(std::string(c.companionStem) + ".def", "value;\n");
        staging.folder.write(std::string(c.companionStem) + ".info", kInfo);
        staging.stage(c.mainName);
        EXPECT_EQ(staging.folder.read("def.imd"), "value;\n") << c.mainName;
        EXPECT_EQ(staging.folder.read("DBF$$$.fld"), "NAME,AREA\n") << c.mainName;
        EXPECT_EQ(staging.diagnostics.str(), "") << c.mainName;
    }
}

// Unlike a missing info file, a missing main or value file throws a VarqError with exit status 1
// that names the file, raised before any staged file or progress line is written.
TEST(InputStagerTest, InputsThatCannotBeOpenedAreNamedBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        bool mainFile;
        bool valueFile;
        const char* named;
    } cases[] = {
        {"no main file", false, true, "set.txt"},
        {"no value file", true, false, "set.def"},
    };
    for (const auto& c : cases) {
        Staging staging;
        if (c.mainFile) {
            staging.folder.write("set.txt", "x.\n");
        }
        if (c.valueFile) {
            staging.folder.write("set.def", "v.\n");
        }
        staging.folder.write("set.info", kInfo);
        try {
            staging.stage("set.txt");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const VarqError& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
            EXPECT_EQ(error.exitStatus(), 1);
        }
        for (const char* staged : {"first.imd", "def.imd", "DBF$$$.fld"}) {
            EXPECT_FALSE(staging.folder.exists(staged)) << c.name << ": " << staged;
        }
        EXPECT_EQ(staging.progress.str(), "") << c.name;
    }
}

// A main file whose name equals a staged output is refused and its content left untouched;
// first.def is written so the value file is not the cause.
TEST(InputStagerTest, RefusesToReadAFileItWouldOverwrite) {
    Staging staging;
    staging.folder.write("first.imd", "County(a) :- id = 1, 1x - y >= 0.\n");
    staging.folder.write("first.def", "");
    EXPECT_THROW(staging.stage("first.imd"), VarqError);
    EXPECT_EQ(staging.folder.read("first.imd"), "County(a) :- id = 1, 1x - y >= 0.\n");
}

TEST(InputStagerTest, MapsStagedLinesBackToMainFileLines) {
    Staging staging;
    staging.folder.write("set.txt",
                         "begin%VARQ%\n"     // 1 dropped
                         "a\n"               // 2 -> staged 1
                         "b.\n"              // 3 -> staged 2
                         "R1(a) :- R(a).\n"  // 4 dropped
                         "c\n"               // 5 -> staged 3
                         "\n"                // 6 -> staged 4
                         "end%VARQ%\n");     // 7 dropped
    staging.folder.write("set.def", "");
    staging.stage("set.txt");
    const long long expected[][2] = {{1, 2}, {2, 3}, {3, 5}, {4, 6}, {0, 7}, {5, 0}};
    for (const auto& pair : expected) {
        EXPECT_EQ(staging.stager.mainFileLine(pair[0]), pair[1]) << "staged line " << pair[0];
    }
}

}  // namespace
}  // namespace varq

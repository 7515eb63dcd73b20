#pragma once

// Helpers for the import tests: a scratch working folder, whole-file reading
// and writing, and a reader of written main files that solves every tuple
// back into its triangle.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Point2d.h"
#include "TupleSolver.h"

namespace varq::testing {

// Runs a test in a fresh folder of its own: the writer uses fixed file names
// in the current folder, and tests may run side by side.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "varq-import-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

inline void writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

inline std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// One tuple of a main file as read back.
struct ReadTuple {
    long long id = 0;
    std::array<std::string, 3> halfPlaneTexts;  // without indent and ending
    std::array<BoundaryLine, 3> lines;
    bool solved = false;
    std::array<Point2d, 3> corners;  // where the lines meet
    bool empty = false;              // the two-line tuple of an object without area
};

// One object of a main file: its run of tuples and its rule line.
struct ReadObject {
    long long id = 0;
    std::vector<ReadTuple> tuples;
    std::string ruleLine;
};

inline long long headId(const std::string& head) {
    const std::string prefix = "County(id,x,y) :- id = ";
    EXPECT_EQ(head.compare(0, prefix.size(), prefix), 0) << head;
    EXPECT_EQ(head.back(), ',') << head;
    return std::atoll(head.c_str() + prefix.size());
}

// Reads a main file as this system writes it; every line is checked for its
// form, every tuple solved.
inline std::vector<ReadObject> readMainFile(const std::string& text) {
    std::vector<ReadObject> objects;
    const std::vector<std::string> lines = splitLines(text);
    EXPECT_GE(lines.size(), 3u);
    if (lines.size() < 3) {
        return objects;
    }
    EXPECT_EQ(lines.front(), "begin%VARQ%");
    EXPECT_EQ(lines.back(), "end%VARQ%");
    EXPECT_EQ(lines[lines.size() - 2], "");
    ReadObject current;
    for (size_t i = 1; i + 2 < lines.size();) {
        if (lines[i].rfind("County(", 0) == 0) {
            ReadTuple tuple;
            tuple.id = headId(lines[i]);
            if (i + 2 < lines.size() && lines[i + 1] == "           0x - y >= 1," &&
                lines[i + 2] == "           0x - y <= 0.") {
                tuple.empty = true;
                current.tuples.push_back(tuple);
                i += 3;
                continue;
            }
            EXPECT_LT(i + 3, lines.size());
            for (int k = 0; k < 3 && i + 1 + k < lines.size(); ++k) {
                const std::string& line = lines[i + 1 + k];
                EXPECT_EQ(line.compare(0, 11, "           "), 0) << line;
                EXPECT_EQ(line.back(), k < 2 ? ',' : '.') << line;
                EXPECT_EQ(line.find('e'), std::string::npos) << "exponent in " << line;
                EXPECT_TRUE(parseHalfPlaneLine(line, tuple.lines[static_cast<size_t>(k)])) << line;
                tuple.halfPlaneTexts[static_cast<size_t>(k)] = line.substr(11, line.size() - 12);
            }
            tuple.solved = solveTuple(tuple.lines, tuple.corners);
            current.tuples.push_back(tuple);
            i += 4;
        } else {
            current.ruleLine = lines[i];
            const std::string prefix = "County";
            EXPECT_EQ(lines[i].compare(0, prefix.size(), prefix), 0) << lines[i];
            current.id = std::atoll(lines[i].c_str() + prefix.size());
            for (const ReadTuple& tuple : current.tuples) {
                EXPECT_EQ(tuple.id, current.id) << lines[i];
            }
            objects.push_back(current);
            current = ReadObject();
            ++i;
        }
    }
    EXPECT_TRUE(current.tuples.empty()) << "tuples after the last rule line";
    return objects;
}

// The three half-plane lines of every tuple in a fixed order, the endings
// kept in place: the text no longer depends on which corner a triangle's
// corners start at.
inline std::string withSortedHalfPlanes(const std::string& text) {
    std::vector<std::string> lines = splitLines(text);
    for (size_t i = 0; i + 3 < lines.size(); ++i) {
        if (lines[i].rfind("County(", 0) != 0) {
            continue;
        }
        std::array<std::string, 3> bodies;
        for (size_t k = 0; k < 3; ++k) {
            bodies[k] = lines[i + 1 + k].substr(0, lines[i + 1 + k].size() - 1);
        }
        std::sort(bodies.begin(), bodies.end());
        for (size_t k = 0; k < 3; ++k) {
            lines[i + 1 + k] = bodies[k] + (k < 2 ? "," : ".");
        }
        i += 3;
    }
    std::string joined;
    for (const std::string& line : lines) {
        joined += line + "\n";
    }
    return joined;
}

inline double signedArea(const std::array<Point2d, 3>& t) {
    return 0.5 * ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x));
}

}  // namespace varq::testing

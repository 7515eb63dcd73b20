#pragma once

// Helpers for the translator's tests: staged main files written from tuples
// given as half-plane texts or as triangles, and checked into tuples as the
// checking pass hands them to the translation.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GrammarChecker.h"
#include "NumberFormat.h"
#include "PreparingSink.h"
#include "ScratchFolder.h"
#include "Point2d.h"

namespace varq::testing {

using ScratchFolder = ::varq::ScratchFolder;

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One tuple: its id and its half-planes, each as x term, y term, relation, bound.
struct TupleText {
    long long id;
    std::vector<std::vector<std::string>> halfPlanes;
};

// The staged main file (first.imd) of tuples "County(id,x,y) :- id = N, <half-planes>;".
inline std::string stagedText(const std::vector<TupleText>& tuples) {
    std::string text;
    for (const TupleText& tuple : tuples) {
        text += "County(id,x,y) :- id = " + std::to_string(tuple.id);
        for (const std::vector<std::string>& halfPlane : tuple.halfPlanes) {
            text += ",\n ";
            for (const std::string& t : halfPlane) {
                text += " " + t;
            }
        }
        text += ";\n";
    }
    return text;
}

// Tuples kept in order: a sink for the checker, a source for the translation.
class TupleList : public TupleSink, public TupleSource {
public:
    void push(Tuple& tuple) override { tuples_.push_back(tuple); }
    bool next(Tuple& tuple) override {
        if (read_ == tuples_.size()) {
            return false;
        }
        tuple = tuples_[read_++];
        return true;
    }
    const std::vector<Tuple>& tuples() const { return tuples_; }

private:
    std::vector<Tuple> tuples_;
    size_t read_ = 0;
};

// Checks the staged main file `staged` (written as first.imd of `folder`,
// its token stream second.imd) and keeps its tuples, their triangles
// prepared, as the checking pass hands them on; fails the test when the file
// does not pass the check.
inline void checkStaged(const ScratchFolder& folder, const std::string& staged, TupleList& tuples) {
    writeFile(folder.file("first.imd"), staged);
    std::ostringstream progress;
    PreparingSink prepared(tuples);
    GrammarChecker checker(progress, prepared, folder.file("first.imd"), folder.file("second.imd"));
    checker.initialize();
    EXPECT_TRUE(checker.check()) << checker.failure();
}

// The half-plane of the edge p-q that holds `third`, as varqimport writes it:
// a x - y >= c or <= c, the intercept taken from the endpoint that comes first
// in (x, then y) order; a vertical edge as 1x - 0y >= k or <= k.
inline std::vector<std::string> edgeHalfPlane(Point2d p, Point2d q, Point2d third) {
    if (q.x < p.x || (q.x == p.x && q.y < p.y)) {
        std::swap(p, q);
    }
    if (p.x == q.x) {
        return {"1x", "-0y", third.x >= p.x ? ">=" : "<=", formatGeneral15(p.x)};
    }
    const double a = (q.y - p.y) / (q.x - p.x);
    const double c = a * p.x - p.y;
    const double side = a * third.x - third.y - a * p.x + p.y;
    return {formatGeneral15(a) + "x", "-y", side > 0 ? ">=" : "<=", formatGeneral15(c)};
}

inline TupleText triangleTuple(long long id, Point2d p0, Point2d p1, Point2d p2) {
    return TupleText{id, {edgeHalfPlane(p0, p1, p2), edgeHalfPlane(p1, p2, p0), edgeHalfPlane(p2, p0, p1)}};
}

}  // namespace varq::testing

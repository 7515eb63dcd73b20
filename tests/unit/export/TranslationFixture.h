#pragma once

// Helpers for the translator's tests: token stream files written as the
// scanner writes them, from tuples given as half-plane texts or as triangles.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "NumberFormat.h"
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

// The token stream of tuples "County(id,x,y) :- id = N, <half-planes>;", with
// the two end-of-file lines of a file that checked.
inline std::string tokenStream(const std::vector<TupleText>& tuples) {
    std::string text;
    auto token = [&](const std::string& t) { text += t + "\n"; };
    for (const TupleText& tuple : tuples) {
        for (const char* t : {"County", "(", "id", ",", "x", ",", "y", ")", ":-", "id", "="}) {
            token(t);
        }
        token(std::to_string(tuple.id));
        token(",");
        for (size_t i = 0; i < tuple.halfPlanes.size(); ++i) {
            for (const std::string& t : tuple.halfPlanes[i]) {
                token(t);
            }
            token(i + 1 < tuple.halfPlanes.size() ? "," : ";");
        }
    }
    text += std::string(1, '\0') + "\n" + std::string(1, '\0') + "\n";
    return text;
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

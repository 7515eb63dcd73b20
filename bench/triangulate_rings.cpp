// triangulate_rings: times the project's triangulation alone on every record of a shapefile.
//
// Reads each record's rings (closed, as the import hands them over), then calls
// triangulateRecord on it; only the time inside those calls is counted. Prints one line:
//   seconds=<time in triangulation> records=<n> vertices=<n> triangles=<n> dropped_needles=<n>
//   uncovered_area=<area> cpu_seconds=<processor time in triangulation>
// (on a busy machine the processor time is the steadier of the two)
// The C library's heap is set up as varqimport sets it up.
// With --digest, the line ends with digest=<hex>: a hash of every triangle's coordinates in
// order (computed outside the timed calls), to check that a change of speed cut the same triangles.
//
// usage: triangulate_rings [--digest] <shapefile>

#include <shapefil.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "HeapReuse.h"
#include "Point2d.h"
#include "Triangulation.h"

namespace {

using ShpHandle = std::unique_ptr<SHPInfo, decltype(&SHPClose)>;
using ShpObject = std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)>;
using Rings = std::vector<std::vector<varq::Point2d>>;
using Clock = std::chrono::steady_clock;

struct Totals {
    Clock::duration time{};
    std::clock_t cpu = 0;
    long long records = 0;
    long long vertices = 0;
    long long triangles = 0;
    varq::TriangulationReport report;
    bool digesting = false;
    uint64_t digest = 14695981039346656037ull;  // FNV-1a over the coordinates' bytes
};

void addToDigest(const Rings& rings, const std::vector<uint32_t>& triangles, uint64_t& digest) {
    varq::RecordCorners corners;
    corners.reset(rings);
    for (uint32_t number : triangles) {
        const varq::Point2d& p = corners[number];
        for (double value : {p.x, p.y}) {
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            for (int k = 0; k < 8; ++k) {
                digest = (digest ^ ((bits >> (8 * k)) & 0xFFu)) * 1099511628211ull;
            }
        }
    }
}

// the record's parts as closed rings; false for a record without geometry
bool readRings(SHPHandle shp, int record, Rings& rings, const std::string& path) {
    ShpObject object(SHPReadObject(shp, record), &SHPDestroyObject);
    if (!object) throw std::runtime_error(path + ": cannot read record " + std::to_string(record + 1));
    rings.clear();
    for (int part = 0; part < object->nParts; ++part) {
        int first = object->panPartStart[part];
        int end = part + 1 < object->nParts ? object->panPartStart[part + 1] : object->nVertices;
        if (first < 0 || end > object->nVertices || end <= first) continue;
        std::vector<varq::Point2d> ring;
        ring.reserve(static_cast<size_t>(end - first) + 1);
        for (int i = first; i < end; ++i) ring.push_back({object->padfX[i], object->padfY[i]});
        if (ring.front() != ring.back()) ring.push_back(ring.front());
        rings.push_back(std::move(ring));
    }
    return !rings.empty();
}

void triangulateTimed(const Rings& rings, std::vector<uint32_t>& triangles, Totals& totals) {
    triangles.clear();
    varq::TriangulationReport report;
    Clock::time_point start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    varq::triangulateRecord(rings, triangles, report);
    totals.cpu += std::clock() - cpuStart;
    totals.time += Clock::now() - start;
    totals.triangles += static_cast<long long>(triangles.size() / 3);
    totals.report.droppedNeedles += report.droppedNeedles;
    totals.report.uncoveredArea += report.uncoveredArea;
    if (totals.digesting) addToDigest(rings, triangles, totals.digest);
}

Totals triangulateShapefile(const std::string& path, bool digesting) {
    ShpHandle shp(SHPOpen(path.c_str(), "rb"), &SHPClose);
    if (!shp) throw std::runtime_error("cannot open shapefile '" + path + "'");
    int count = 0;
    SHPGetInfo(shp.get(), &count, nullptr, nullptr, nullptr);
    Totals totals;
    totals.digesting = digesting;
    Rings rings;
    std::vector<uint32_t> triangles;  // three corner numbers a triangle
    for (int record = 0; record < count; ++record) {
        if (!readRings(shp.get(), record, rings, path)) continue;
        for (const auto& ring : rings) totals.vertices += static_cast<long long>(ring.size()) - 1;
        ++totals.records;
        triangulateTimed(rings, triangles, totals);
    }
    return totals;
}

}  // namespace

int main(int argc, char** argv) {
    const bool digesting = argc == 3 && std::strcmp(argv[1], "--digest") == 0;
    if (argc != 2 && !digesting) {
        std::cerr << "usage: triangulate_rings [--digest] <shapefile>\n";
        return 2;
    }
    // the heap as varqimport sets it up
    varq::keepFreedMemoryInHeap();
    try {
        Totals totals = triangulateShapefile(argv[argc - 1], digesting);
        double seconds = std::chrono::duration<double>(totals.time).count();
        std::printf(
            "seconds=%.6f records=%lld vertices=%lld triangles=%lld dropped_needles=%lld "
            "uncovered_area=%.17g cpu_seconds=%.6f",
            seconds, totals.records, totals.vertices, totals.triangles, totals.report.droppedNeedles,
            totals.report.uncoveredArea, static_cast<double>(totals.cpu) / CLOCKS_PER_SEC);
        if (digesting) std::printf(" digest=%016llx", static_cast<unsigned long long>(totals.digest));
        std::printf("\n");
    } catch (const std::exception& error) {
        std::cerr << "triangulate_rings: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

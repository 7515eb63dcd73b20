// make_layers: writes the benchmark's large polygon layers, the same bytes on every run.
//
//   A  tiled and densified copies of every record of the sids counties: about 1,000,000 vertices
//      in 6,000 records, extra vertices inserted along the edges (long straight runs), all
//      attributes carried, the county ids (first and fourth field) kept distinct nonzero integers
//   B  one irregular ring of 100,000 vertices, about half of them reflex (a jagged, wavy coastline
//      around a centre: simple, no self-intersection), with the first sids record's attributes
//   C  the same kind of ring with 1,000,000 vertices
//   D  a coastline-like ring of 1,000,000 vertices: a star of 50 spikes whose radius also carries a
//      closed random walk with steps of about one vertex spacing (roughness at every scale, about
//      half the vertices reflex)
//   E  one record of 100,000 small islands in a random order, every other one holding a lake
//   F  one record of 10,000 nested rings: square rings inside holes inside rings, down to the centre
//
// usage: make_layers <sids shapefile> <output folder> [A] [B] [C] [D] [E] [F]
//        (A, B and C when none is named)

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ShpHandle = std::unique_ptr<SHPInfo, decltype(&SHPClose)>;
using DbfHandle = std::unique_ptr<DBFInfo, decltype(&DBFClose)>;
using ShpObject = std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)>;

struct Vertex {
    double x = 0.0;
    double y = 0.0;
};

using Ring = std::vector<Vertex>;  // closed: its first vertex repeated at its end

struct Polygon {
    std::vector<Ring> rings;
};

struct SourceLayer {
    std::vector<Polygon> records;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

// layer A: 60 tiles of the 100 counties, about 16,700 vertices per tile
constexpr int tileColumns = 10;
constexpr int tileRows = 6;
constexpr double targetVerticesA = 1000000.0;
// the county ids of tile t are the originals plus t * idStride
constexpr double idStride = 10000.0;
const int idFields[] = {0, 3};

// a small, fully specified generator (splitmix64), so the layers do not depend on the library
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // uniform in [0, 1)
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

ShpHandle openShp(const std::string& path) {
    ShpHandle shp(SHPOpen(path.c_str(), "rb"), &SHPClose);
    if (!shp) throw std::runtime_error("cannot open shapefile '" + path + "'");
    return shp;
}

DbfHandle openDbf(const std::string& path) {
    DbfHandle dbf(DBFOpen(path.c_str(), "rb"), &DBFClose);
    if (!dbf) throw std::runtime_error("cannot open attribute table '" + path + "'");
    return dbf;
}

Polygon readPolygon(SHPHandle shp, int record, const std::string& path) {
    ShpObject object(SHPReadObject(shp, record), &SHPDestroyObject);
    if (!object) throw std::runtime_error(path + ": cannot read record " + std::to_string(record + 1));
    Polygon polygon;
    for (int part = 0; part < object->nParts; ++part) {
        int first = object->panPartStart[part];
        int end = part + 1 < object->nParts ? object->panPartStart[part + 1] : object->nVertices;
        Ring ring;
        for (int i = first; i < end; ++i) ring.push_back({object->padfX[i], object->padfY[i]});
        if (ring.size() < 3) continue;
        if (ring.front().x != ring.back().x || ring.front().y != ring.back().y) ring.push_back(ring.front());
        polygon.rings.push_back(std::move(ring));
    }
    return polygon;
}

SourceLayer readSource(const std::string& path) {
    ShpHandle shp = openShp(path);
    int count = 0, type = 0;
    double minBound[4], maxBound[4];
    SHPGetInfo(shp.get(), &count, &type, minBound, maxBound);
    if (type != SHPT_POLYGON) throw std::runtime_error(path + ": not a polygon shapefile");
    SourceLayer layer;
    layer.minX = minBound[0];
    layer.minY = minBound[1];
    layer.maxX = maxBound[0];
    layer.maxY = maxBound[1];
    for (int record = 0; record < count; ++record)
        layer.records.push_back(readPolygon(shp.get(), record, path));
    return layer;
}

double edgeLength(const Vertex& a, const Vertex& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// spacing of the inserted vertices that brings one tile to about `target` vertices: an edge of
// length l becomes ceil(l / step) pieces, on average l / step + 1/2
double densifyStep(const SourceLayer& layer, double target) {
    double perimeter = 0.0, edges = 0.0;
    for (const auto& polygon : layer.records)
        for (const auto& ring : polygon.rings) {
            edges += static_cast<double>(ring.size() - 1);
            for (size_t i = 0; i + 1 < ring.size(); ++i) perimeter += edgeLength(ring[i], ring[i + 1]);
        }
    if (target <= edges) return 0.0;
    return perimeter / (target - 0.5 * edges);
}

// every edge cut into pieces of about `step`, the new vertices on the straight edge
Ring densify(const Ring& ring, double step, double dx, double dy) {
    Ring out;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const Vertex& a = ring[i];
        const Vertex& b = ring[i + 1];
        int pieces = step > 0.0 ? static_cast<int>(edgeLength(a, b) / step) + 1 : 1;
        for (int j = 0; j < pieces; ++j) {
            double t = static_cast<double>(j) / pieces;
            out.push_back({a.x + (b.x - a.x) * t + dx, a.y + (b.y - a.y) * t + dy});
        }
    }
    out.push_back(out.front());
    return out;
}

class ShapefileOut {
public:
    ShapefileOut(const std::string& base, DBFHandle schema)
        : base_(base),
          shp_(SHPCreate(base.c_str(), SHPT_POLYGON), &SHPClose),
          dbf_(DBFCloneEmpty(schema, (base + ".dbf").c_str()), &DBFClose) {
        if (!shp_) throw std::runtime_error("cannot create '" + base + ".shp'");
        if (!dbf_) throw std::runtime_error("cannot create '" + base + ".dbf'");
    }

    // writes the rings as one record and returns its number
    int writeShape(const std::vector<Ring>& rings) {
        std::vector<int> starts;
        std::vector<double> xs, ys;
        for (const auto& ring : rings) {
            starts.push_back(static_cast<int>(xs.size()));
            for (const auto& v : ring) {
                xs.push_back(v.x);
                ys.push_back(v.y);
            }
        }
        ShpObject object(
            SHPCreateObject(SHPT_POLYGON, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                            static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr),
            &SHPDestroyObject);
        int record = object ? SHPWriteObject(shp_.get(), -1, object.get()) : -1;
        if (record < 0) throw std::runtime_error("cannot write a shape to '" + base_ + ".shp'");
        vertices_ += xs.size();
        return record;
    }

    // copies every value of `source`'s record `from`, the id fields shifted by `idShift`
    void copyValues(DBFHandle source, int from, int record, double idShift) {
        for (int field = 0; field < DBFGetFieldCount(source); ++field) {
            if (!copyValue(source, from, record, field, idShift))
                throw std::runtime_error("cannot write record " + std::to_string(record + 1) + " of '" +
                                         base_ + ".dbf'");
        }
    }

    size_t vertices() const { return vertices_; }

private:
    bool copyValue(DBFHandle source, int from, int record, int field, double idShift) {
        DBFHandle target = dbf_.get();
        if (DBFIsAttributeNULL(source, from, field)) return DBFWriteNULLAttribute(target, record, field);
        char type = DBFGetNativeFieldType(source, field);
        if (type == 'N' || type == 'F') {
            double value = DBFReadDoubleAttribute(source, from, field);
            if (isIdField(field)) value = shiftedId(value, idShift, record);
            return DBFWriteDoubleAttribute(target, record, field, value);
        }
        return DBFWriteStringAttribute(target, record, field, DBFReadStringAttribute(source, from, field));
    }

    static bool isIdField(int field) {
        for (int id : idFields)
            if (field == id) return true;
        return false;
    }

    double shiftedId(double id, double shift, int record) const {
        if (id != std::floor(id) || id <= 0.0 || id >= idStride)
            throw std::runtime_error("record " + std::to_string(record + 1) + " of '" + base_ +
                                     ".dbf': source id is not an integer in 1.." +
                                     std::to_string(static_cast<int>(idStride) - 1));
        return id + shift;
    }

    std::string base_;
    ShpHandle shp_;
    DbfHandle dbf_;
    size_t vertices_ = 0;
};

void writeLayerA(const std::string& sidsPath, const std::string& base) {
    SourceLayer sids = readSource(sidsPath);
    DbfHandle values = openDbf(sidsPath);
    if (DBFGetRecordCount(values.get()) < static_cast<int>(sids.records.size()))
        throw std::runtime_error(sidsPath + ": fewer attribute records than shapes");
    double step = densifyStep(sids, targetVerticesA / (tileColumns * tileRows));
    double tileWidth = (sids.maxX - sids.minX) * 1.02;
    double tileHeight = (sids.maxY - sids.minY) * 1.02;
    ShapefileOut out(base, values.get());
    for (int tile = 0; tile < tileColumns * tileRows; ++tile) {
        double dx = (tile % tileColumns) * tileWidth;
        double dy = (tile / tileColumns) * tileHeight;
        for (size_t from = 0; from < sids.records.size(); ++from) {
            std::vector<Ring> rings;
            for (const auto& ring : sids.records[from].rings) rings.push_back(densify(ring, step, dx, dy));
            int record = out.writeShape(rings);
            out.copyValues(values.get(), static_cast<int>(from), record, tile * idStride);
        }
    }
    std::cout << base << ": " << tileColumns * tileRows * sids.records.size() << " records, "
              << out.vertices() << " vertices\n";
}

// A clockwise ring around a centre: a wavy coastline (large bays and capes) whose vertices step
// in and out by about their spacing, so every other vertex is reflex. The angle grows strictly
// and every radius is positive, so the ring is star-shaped around its centre and simple.
Ring jaggedRing(int vertices, std::uint64_t seed) {
    const double pi = std::acos(-1.0);
    const double centreX = -79.5, centreY = 35.5, radius = 1.5;
    const double spacing = 2.0 * pi * radius / vertices;
    Random random(seed);
    Ring ring;
    for (int i = 0; i < vertices; ++i) {
        double angle = -2.0 * pi * i / vertices;  // decreasing: clockwise
        double wave = 1.0 + 0.3 * std::sin(3.0 * angle + 0.5) + 0.12 * std::sin(11.0 * angle + 1.3) +
                      0.04 * std::sin(37.0 * angle + 2.1);
        double step = (i % 2 == 0 ? 1.0 : -1.0) * spacing * (0.2 + 0.8 * random.unit());
        double r = radius * wave + step;
        ring.push_back({centreX + r * std::cos(angle), centreY + r * std::sin(angle)});
    }
    ring.push_back(ring.front());
    return ring;
}

// share of vertices where a clockwise ring turns left (reflex corners)
double reflexShare(const Ring& ring) {
    size_t n = ring.size() - 1, reflex = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vertex& a = ring[(i + n - 1) % n];
        const Vertex& b = ring[i];
        const Vertex& c = ring[(i + 1) % n];
        double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (cross > 0.0) ++reflex;
    }
    return static_cast<double>(reflex) / static_cast<double>(n);
}

// A clockwise ring around a centre whose radius is a star of `spikes` spikes plus a closed random
// walk (steps of up to about one vertex spacing, the drift taken out so it ends where it began):
// rough at every scale, and simple since the angle decreases strictly and the radius stays positive.
Ring coastlineRing(int vertices, int spikes, std::uint64_t seed) {
    const double pi = std::acos(-1.0);
    const double centreX = -79.5, centreY = 35.5, radius = 1.5;
    const double spacing = 2.0 * pi * radius / vertices;
    Random random(seed);
    std::vector<double> walk(static_cast<size_t>(vertices) + 1, 0.0);
    for (int i = 0; i < vertices; ++i)
        walk[static_cast<size_t>(i) + 1] = walk[static_cast<size_t>(i)] + spacing * (2.0 * random.unit() - 1.0);
    const double drift = walk.back();
    Ring ring;
    for (int i = 0; i < vertices; ++i) {
        double angle = -2.0 * pi * i / vertices;
        double star = 1.0 + 0.45 * std::sin(spikes * angle);
        double r = radius * star + walk[static_cast<size_t>(i)] - drift * i / vertices;
        ring.push_back({centreX + r * std::cos(angle), centreY + r * std::sin(angle)});
    }
    ring.push_back(ring.front());
    return ring;
}

// A small jagged ring of `vertices` around (x, y): radius between 0.7 and 1 of `radius`; clockwise
// for an island, counter-clockwise for a lake.
Ring blobRing(double x, double y, double radius, int vertices, bool clockwise, Random& random) {
    const double pi = std::acos(-1.0);
    const double start = 2.0 * pi * random.unit();
    Ring ring;
    for (int i = 0; i < vertices; ++i) {
        double angle = start + (clockwise ? -1.0 : 1.0) * 2.0 * pi * i / vertices;
        double r = radius * (0.7 + 0.3 * random.unit());
        ring.push_back({x + r * std::cos(angle), y + r * std::sin(angle)});
    }
    ring.push_back(ring.front());
    return ring;
}

// Layer E: islands on a jittered grid (one per cell, random size and offset, so none touch),
// written in a random order; every other island holds a lake, written right after it.
std::vector<Ring> islandRings(int islands, std::uint64_t seed) {
    Random random(seed);
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(islands))));
    std::vector<int> order(static_cast<size_t>(islands));
    for (int i = 0; i < islands; ++i) order[static_cast<size_t>(i)] = i;
    for (int i = islands - 1; i > 0; --i) {
        int j = static_cast<int>(random.next() % static_cast<std::uint64_t>(i + 1));
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
    }
    const double cell = 0.01;
    std::vector<Ring> rings;
    for (int k = 0; k < islands; ++k) {
        int place = order[static_cast<size_t>(k)];
        double radius = cell * (0.2 + 0.25 * random.unit());
        double slack = cell / 2 - radius;
        double x = -84.0 + (place % columns + 0.5) * cell + slack * (2.0 * random.unit() - 1.0);
        double y = 33.0 + (place / columns + 0.5) * cell + slack * (2.0 * random.unit() - 1.0);
        rings.push_back(blobRing(x, y, radius, 16, true, random));
        if (k % 2 == 0) rings.push_back(blobRing(x, y, radius * 0.4, 8, false, random));
    }
    return rings;
}

// Layer F: square rings around one centre, each `gap` inside the one before, every side cut into
// eight pieces whose inner vertices step in or out by up to a quarter of the gap (so no two rings
// touch); clockwise and counter-clockwise in turn, so each ring is a hole of the one around it or
// an island in that hole.
std::vector<Ring> nestedRings(int count, std::uint64_t seed) {
    Random random(seed);
    const double gap = 1e-4, centreX = -79.5, centreY = 35.5;
    const double cornerX[] = {-1.0, -1.0, 1.0, 1.0};
    const double cornerY[] = {-1.0, 1.0, 1.0, -1.0};  // clockwise from the lower left
    std::vector<Ring> rings;
    for (int k = 0; k < count; ++k) {
        double half = gap * (count - k);
        Ring ring;
        for (int side = 0; side < 4; ++side) {
            int next = (side + 1) % 4;
            for (int piece = 0; piece < 8; ++piece) {
                double t = piece / 8.0;
                double x = cornerX[side] + (cornerX[next] - cornerX[side]) * t;
                double y = cornerY[side] + (cornerY[next] - cornerY[side]) * t;
                double shift = piece == 0 ? 0.0 : 0.25 * gap * (2.0 * random.unit() - 1.0);
                // along the side's outward normal: x for the left and right sides, y for the others
                double nx = side % 2 == 0 ? cornerX[side] : 0.0, ny = side % 2 == 0 ? 0.0 : cornerY[side];
                ring.push_back({centreX + x * half + nx * shift, centreY + y * half + ny * shift});
            }
        }
        if (k % 2 == 1) std::reverse(ring.begin(), ring.end());
        ring.push_back(ring.front());
        rings.push_back(std::move(ring));
    }
    return rings;
}

void writeRecordLayer(const std::string& sidsPath, const std::string& base, const std::vector<Ring>& rings) {
    DbfHandle values = openDbf(sidsPath);
    ShapefileOut out(base, values.get());
    int record = out.writeShape(rings);
    out.copyValues(values.get(), 0, record, 0.0);
    std::cout << base << ": 1 record, " << rings.size() << " rings, " << out.vertices() << " vertices\n";
}

void writeRingLayer(const std::string& sidsPath, const std::string& base, const Ring& ring) {
    DbfHandle values = openDbf(sidsPath);
    ShapefileOut out(base, values.get());
    int record = out.writeShape({ring});
    out.copyValues(values.get(), 0, record, 0.0);
    std::cout << base << ": 1 record, " << out.vertices() << " vertices, " << reflexShare(ring) * 100.0
              << "% reflex\n";
}

void writeLayer(const std::string& name, const std::string& sidsPath, const std::string& folder) {
    std::string base = folder + "/" + name;
    if (name == "A")
        writeLayerA(sidsPath, base);
    else if (name == "B")
        writeRingLayer(sidsPath, base, jaggedRing(100000, 0xB0B0B0B0ULL));
    else if (name == "C")
        writeRingLayer(sidsPath, base, jaggedRing(1000000, 0xC0C0C0C0ULL));
    else if (name == "D")
        writeRingLayer(sidsPath, base, coastlineRing(1000000, 50, 0xD0D0D0D0ULL));
    else if (name == "E")
        writeRecordLayer(sidsPath, base, islandRings(100000, 0xE0E0E0E0ULL));
    else if (name == "F")
        writeRecordLayer(sidsPath, base, nestedRings(10000, 0xF0F0F0F0ULL));
    else
        throw std::runtime_error("unknown layer '" + name + "' (A to F)");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: make_layers <sids shapefile> <output folder> [A] [B] [C] [D] [E] [F]\n";
        return 2;
    }
    std::vector<std::string> names(argv + 3, argv + argc);
    if (names.empty()) names = {"A", "B", "C"};
    try {
        for (const auto& name : names) writeLayer(name, argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "make_layers: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

// Fuzzes the dump of a shapefile set: the input holds the three files of a
// set (.shp, .shx, .dbf), and any bytes in them must end in a dump or in a
// VarqError, never in a crash or a hang.
//
// Input layout: the sizes of the .shp and the .shx as two 32-bit little-endian
// numbers, then the .shp, the .shx and, taking the rest, the .dbf.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ScratchFolder.h"
#include "ShapefileDumper.h"
#include "VarqError.h"

namespace {

uint32_t readSize(const uint8_t* data) {
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) {
        return 0;
    }
    size_t shpSize = readSize(data);
    size_t shxSize = readSize(data + 4);
    data += 8;
    size -= 8;
    shpSize = shpSize < size ? shpSize : size;
    shxSize = shxSize < size - shpSize ? shxSize : size - shpSize;
    const std::string base = fuzz::scratchFolder() + "set";
    writeFile(base + ".shp", data, shpSize);
    writeFile(base + ".shx", data + shpSize, shxSize);
    writeFile(base + ".dbf", data + shpSize + shxSize, size - shpSize - shxSize);
    std::ostringstream progress;
    std::ostringstream diagnostics;
    try {
        varq::dumpShapefile(base, fuzz::scratchFolder() + "out.eff", progress, diagnostics);
    } catch (const varq::VarqError&) {
    }
    return 0;
}

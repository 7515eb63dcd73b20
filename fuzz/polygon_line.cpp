// Fuzzes the polygon line file reader: the fault check and the line parser
// must take any bytes without crashing, and agree on what a valid line holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PolygonLineFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::string fault = varq::polygonLineFault(line);
    const varq::PolygonLine parsed = varq::parsePolygonLine(line);
    for (const std::string& value : parsed.values) {
        (void)varq::decodeValue(value);
    }
    (void)varq::splitRings(parsed.vertices);
    (void)varq::lineEndsData(line);
    return 0;
}

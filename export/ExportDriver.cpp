#include "ExportDriver.h"

#include <cstdio>

namespace varq {

int runExport(const std::vector<std::string>& arguments) {
    (void)arguments;
    std::fputs("varqexport: not built yet\n", stderr);
    return 1;
}

}  // namespace varq

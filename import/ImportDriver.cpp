#include "ImportDriver.h"

#include <cstdio>

namespace varq {

int runImport(const std::vector<std::string>& arguments) {
    (void)arguments;
    std::fputs("varqimport: not built yet\n", stderr);
    return 1;
}

}  // namespace varq

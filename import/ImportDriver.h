#pragma once

#include <string>
#include <vector>

namespace varq {

// Runs one import, `varqimport <shapefile> <output main file>`, with the
// command-line arguments after the program name. Prints the run's messages
// and returns the exit status.
int runImport(const std::vector<std::string>& arguments);

}  // namespace varq

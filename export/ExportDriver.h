#pragma once

#include <string>
#include <vector>

namespace varq {

// Runs one export, `varqexport <main file> <shapefile base name>`, with the
// command-line arguments after the program name. Prints the run's messages
// and returns the exit status.
int runExport(const std::vector<std::string>& arguments);

}  // namespace varq

/*
 * Passes the command-line arguments, without the program name, to runExport.
 */
#include "ExportDriver.h"

int main(int argc, char** argv) { return varq::runExport(std::vector<std::string>(argv + 1, argv + argc)); }

/*
 * Calls keepFreedMemoryInHeap first, then returns runImport's result on the arguments after
 * argv[0].
 */
#include "HeapReuse.h"
#include "ImportDriver.h"

int main(int argc, char** argv) {
    varq::keepFreedMemoryInHeap();
    return varq::runImport(std::vector<std::string>(argv + 1, argv + argc));
}

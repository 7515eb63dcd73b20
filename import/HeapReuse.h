#pragma once

#include <cstddef>

namespace varq {

// Asks the C library to serve every allocation from the process's heap and
// to keep what is freed there, so that the big buffers one step of a run
// frees (a record's rings, the clipper's lists, the grids, the triangles)
// serve the next step without the kernel mapping and clearing fresh pages
// each time: on a record of millions of vertices those page faults took a
// third of the run. The peak of resident memory is about the same; what is
// freed is only handed back at the end. Process-wide, so for a program's main
// function; without the GNU C library it changes nothing.
void keepFreedMemoryInHeap();

// Asks the kernel to back the whole 2 MB pages within a large block not yet
// written (a buffer just reserved) with large pages: one page fault per 2 MB
// when it is first written instead of one per 4 kB, and a kernel that clears
// a large page at once. Blocks under a few MB are left as they are; a kernel
// that refuses changes nothing.
void adviseLargePages(const void* block, size_t bytes);

// Grows the heap by `bytes` at once, advised as adviseLargePages does, and
// keeps it for the allocations to come (after keepFreedMemoryInHeap): the
// buffers that the libraries a run calls (shapelib's) and its own small
// vectors make there are backed by large pages too. Memory not written stays
// unmapped; when the block cannot be had, nothing changes.
void adviseLargePagesAhead(size_t bytes);

}  // namespace varq

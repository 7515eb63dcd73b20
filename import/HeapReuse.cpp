#include "HeapReuse.h"

#include <cstdlib>  // (names the C library: __GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace varq {

void keepFreedMemoryInHeap() {
#if defined(__GLIBC__)
    // (a setting the library refuses leaves its default in place: only speed is at stake)
    constexpr int kLarge = 1 << 30;
    mallopt(M_MMAP_THRESHOLD, kLarge);  // big blocks from the heap too, not mapped apart
    mallopt(M_TRIM_THRESHOLD, kLarge);  // freed memory stays for the next blocks
    mallopt(M_TOP_PAD, 64 << 20);       // the heap grows in big steps
#endif
}

}  // namespace varq

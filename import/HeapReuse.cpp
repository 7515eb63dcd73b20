#include "HeapReuse.h"

#include <cstdint>
#include <cstdlib>  // (also names the C library: __GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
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

namespace {

// The whole large pages within [start, start + bytes), advised.
void adviseLargePagesAt(uintptr_t start, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    if (bytes < 2 * kLargePage) {
        return;
    }
    const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (start + bytes) & ~(kLargePage - 1);
    if (end > first) {
        // (advice only: a refusal leaves ordinary pages)
        static_cast<void>(madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE));
    }
#else
    static_cast<void>(start);
    static_cast<void>(bytes);
#endif
}

}  // namespace

void adviseLargePages(const void* block, size_t bytes) {
    adviseLargePagesAt(reinterpret_cast<uintptr_t>(block), bytes);
}

void adviseLargePagesAhead(size_t bytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) {
        return;
    }
    // (by address: the block is only advised, never read)
    adviseLargePagesAt(reinterpret_cast<uintptr_t>(block), bytes);
    // (back to the top of the heap, which keeps the advice)
    std::free(block);
}

}  // namespace varq

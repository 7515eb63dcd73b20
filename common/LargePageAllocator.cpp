/*
 * Hands out blocks by size. Blocks under 2 MB, or any block under AddressSanitizer, come from
 * operator new; from 2 MB up they are private anonymous mappings aligned to 2 MB and rounded up to
 * whole 2 MB. The byte count passed to release and grow must be the one allocated with, since it
 * alone decides which kind a block is.
 */
#include "LargePageAllocator.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace varq {

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

// Under AddressSanitizer every block comes from operator new, so that the
// sanitizer watches its bounds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif
#else
constexpr bool kMapLargeBlocks = true;
#endif

bool mapped(size_t bytes) { return kMapLargeBlocks && bytes >= kLargePage; }

// 3 MB rounds up to 4 MB; exactly 2 MB stays 2 MB.
size_t roundedUp(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* allocateLargePages(size_t bytes) {
    if (!mapped(bytes)) {
        return ::operator new(bytes);
    }
    const size_t length = roundedUp(bytes);
    // Guards against the rounding, or the added page, wrapping around.
    if (length < bytes || length + kLargePage < length) {
        throw std::bad_alloc();
    }
    // map a page more than needed, then give back what lies before the first
    // 2 MB boundary and after the block
    void* mapping = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // If the mapping starts 1 MB past a 2 MB boundary, aligned lies 1 MB further on. That 1 MB is
    // unmapped at the head, and the remaining 1 MB of the extra page is unmapped past the block.
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start) {
        munmap(mapping, aligned - start);
    }
    const uintptr_t end = start + length + kLargePage;
    if (end > aligned + length) {
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    }
    void* block = reinterpret_cast<void*>(aligned);
    // (advice only: where large pages are not to be had, the block works all the same)
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

// Anonymous mappings already read as zeros, so only a block from operator new needs clearing.
void* allocateZeroedLargePages(size_t bytes) {
    void* block = allocateLargePages(bytes);
    if (!mapped(bytes)) {
        std::memset(block, 0, bytes);
    }
    return block;
}

void* growLargePages(void* block, size_t used, size_t bytes, size_t newBytes) {
    if (block != nullptr && mapped(bytes) && mapped(newBytes)) {
        const size_t length = roundedUp(newBytes);
        if (length < newBytes) {
            throw std::bad_alloc();
        }
        // Growing 2.5 MB to 3.5 MB rounds to the same 4 MB mapping, which already has room.
        if (length == roundedUp(bytes)) {
            return block;
        }
        void* moved = mremap(block, roundedUp(bytes), length, MREMAP_MAYMOVE);
        if (moved != MAP_FAILED) {
            madvise(moved, length, MADV_HUGEPAGE);
            return moved;
        }
    }
    // Reached when mremap fails or either size is under 2 MB: a new block is taken, the used bytes
    // are copied, and the old block is released by its own size.
    void* grown = allocateLargePages(newBytes);
    if (used > 0) {
        std::memcpy(grown, block, used);
    }
    releaseLargePages(block, bytes);
    return grown;
}

void releaseLargePages(void* block, size_t bytes) {
    if (block == nullptr) {
        return;
    }
    if (!mapped(bytes)) {
        ::operator delete(block);
        return;
    }
    munmap(block, roundedUp(bytes));
}

}  // namespace varq

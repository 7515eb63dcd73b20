#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace varq {

// Blocks of 2 MB and more are mapped on their own, on 2 MB boundaries, with
// the kernel asked to back them with large pages: the working storage of a
// very large object (hundreds of MB, touched once) then costs a page fault
// per 2 MB instead of one per 4 kB. Smaller blocks come from operator new.
void* allocateLargePages(size_t bytes);
void releaseLargePages(void* block, size_t bytes);
// A block as allocateLargePages gives it that reads as zeros: a mapped block
// is left as the kernel maps it (its pages come when first touched; read
// only, they stay the kernel's shared page of zeros), a small one is cleared.
void* allocateZeroedLargePages(size_t bytes);
// A block of `bytes` (from allocateLargePages, or nullptr when 0) made a block
// of `newBytes` (more) that holds its first `used` bytes. A mapped block
// grows in place or is moved by the kernel, without a copy.
void* growLargePages(void* block, size_t used, size_t bytes, size_t newBytes);

template <typename T>
class LargePageAllocator {
public:
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        if (count > static_cast<size_t>(-1) / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(allocateLargePages(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { releaseLargePages(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const noexcept {
        return true;
    }
    template <typename U>
    bool operator!=(const LargePageAllocator<U>&) const noexcept {
        return false;
    }
};

// A vector whose storage, when large, lies on large pages.
template <typename T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

}  // namespace varq

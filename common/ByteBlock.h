#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace varq {

// Allocates as std::allocator does, but leaves the elements a container adds
// by growing (resize) as they are instead of setting them to zero: room that
// is about to be written over costs no pass over its bytes, and pages of it
// never written are never touched.
template <typename T>
class UnclearedAllocator : public std::allocator<T> {
public:
    template <typename U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <typename U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

template <typename T, typename U>
bool operator==(const UnclearedAllocator<T>&, const UnclearedAllocator<U>&) noexcept {
    return true;
}
template <typename T, typename U>
bool operator!=(const UnclearedAllocator<T>&, const UnclearedAllocator<U>&) noexcept {
    return false;
}

// A block of a file's bytes, as it is filled, handed between threads and
// written. Its size says how many bytes count; growing it adds room whose
// contents mean nothing until they are written.
using ByteBlock = std::vector<char, UnclearedAllocator<char>>;

}  // namespace varq

#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "LargePageAllocator.h"

namespace varq {

// An array of plain values that grows at its end. Its storage comes from
// allocateLargePages and grows by growLargePages: a large block is moved by
// the kernel, page by page, instead of being copied into a new block beside
// the old one, so that collecting a very large object costs neither a copy
// of what it holds nor the room for two of it.
template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable<T>::value, "GrowingArray holds plain values");

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;
    GrowingArray(GrowingArray&& other) noexcept { swap(other); }
    GrowingArray& operator=(GrowingArray&& other) noexcept {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }
    ~GrowingArray() { release(); }

    void push_back(const T& value) {
        if (size_ == capacity_) {
            grow(size_ + 1);
        }
        new (data_ + size_) T(value);
        ++size_;
    }
    void append(const T* values, size_t count) {
        if (count > capacity_ - size_) {
            grow(size_ + count);
        }
        if (count > 0) {
            std::memcpy(static_cast<void*>(data_ + size_), values, count * sizeof(T));
        }
        size_ += count;
    }
    void pop_back() { --size_; }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    const T* data() const { return data_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    const T& operator[](size_t k) const { return data_[k]; }

    // Keeps the storage for the next values.
    void clear() { size_ = 0; }
    // Gives the storage back.
    void release() {
        releaseLargePages(data_, capacity_ * sizeof(T));
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }

private:
    void swap(GrowingArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }
    // To twice the capacity, or to `needed` when that is more.
    void grow(size_t needed) {
        if (needed < size_ || needed > static_cast<size_t>(-1) / (2 * sizeof(T)) ||
            capacity_ > static_cast<size_t>(-1) / (2 * sizeof(T))) {
            throw std::bad_alloc();
        }
        size_t capacity = capacity_ == 0 ? 64 : 2 * capacity_;
        if (capacity < needed) {
            capacity = needed;
        }
        data_ = static_cast<T*>(growLargePages(data_, size_ * sizeof(T), capacity_ * sizeof(T), capacity * sizeof(T)));
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace varq

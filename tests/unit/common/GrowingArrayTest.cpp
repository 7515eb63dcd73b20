#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "GrowingArray.h"

using varq::GrowingArray;

namespace {

struct Value {
    double a;
    double b;
    long long c;
};

Value valueOf(size_t i) { return Value{static_cast<double>(i), -0.5 * static_cast<double>(i), static_cast<long long>(i) * 3}; }

// Every value in place: the first `count` pushed as valueOf(offset + i).
void expectValues(const GrowingArray<Value>& array, size_t count, size_t offset) {
    ASSERT_EQ(array.size(), count);
    size_t wrong = 0;
    for (size_t i = 0; i < count; ++i) {
        const Value expected = valueOf(offset + i);
        const Value& got = array[i];
        wrong += got.a != expected.a || got.b != expected.b || got.c != expected.c ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u) << count;
}

}  // namespace

// Small arrays stay on operator new; from 2 MB on the storage is mapped and
// grows by moving its pages: the values must survive every kind of growth.
TEST(GrowingArrayTest, KeepsItsValuesThroughEveryGrowth) {
    // 24-byte values: 2 MB are 87,381 of them
    for (size_t count : {size_t{1}, size_t{64}, size_t{65}, size_t{87381}, size_t{87382}, size_t{400000}}) {
        GrowingArray<Value> array;
        for (size_t i = 0; i < count; ++i) {
            array.push_back(valueOf(i));
        }
        expectValues(array, count, 0);
        EXPECT_GE(array.capacity(), count);
        EXPECT_EQ(array.end() - array.begin(), static_cast<long>(count));
    }
}

TEST(GrowingArrayTest, ClearKeepsTheStorageAndReleaseGivesItBack) {
    GrowingArray<Value> array;
    for (size_t i = 0; i < 200000; ++i) {
        array.push_back(valueOf(i));
    }
    const size_t capacity = array.capacity();
    array.clear();
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.capacity(), capacity);
    for (size_t i = 0; i < 1000; ++i) {
        array.push_back(valueOf(7 + i));
    }
    expectValues(array, 1000, 7);
    array.release();
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_EQ(array.data(), nullptr);
    // and it grows again from nothing
    for (size_t i = 0; i < 100000; ++i) {
        array.push_back(valueOf(i));
    }
    expectValues(array, 100000, 0);
}

// Runs appended at once, some longer than twice what the array holds (the
// storage must grow past doubling), across the 2 MB line.
TEST(GrowingArrayTest, AppendsRunsOfAnyLength) {
    std::vector<Value> source;
    for (size_t i = 0; i < 300000; ++i) {
        source.push_back(valueOf(i));
    }
    GrowingArray<Value> array;
    size_t count = 0;
    for (size_t run : {size_t{0}, size_t{3}, size_t{500}, size_t{90000}, size_t{1}, size_t{209496}}) {
        array.append(source.data() + count, run);
        count += run;
        expectValues(array, count, 0);
    }
    array.pop_back();
    expectValues(array, count - 1, 0);
}

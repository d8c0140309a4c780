/*
 * Checks the growable array's contents, capacity, allocations and element lifetimes. The fixture
 * puts a counting allocator in place of the array's own, while the element type counts its live
 * instances, so a test sees both when a block is taken or freed and whether elements were lost or
 * destroyed twice. Most tests fill an array, change it once and compare the values. The array's
 * locals must be gone when TearDown checks both counts, which holds because it runs after the test
 * body.
 */
#include "foundation/UUGrowableArray.h"

#include "foundation/UUOwned.h"
#include "foundation/tests/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A value that counts live instances, so that a lost destruction or a double
// one shows in the count.
struct Item {
    Item(int value = 0) : fValue(value) { ++sLive; }
    Item(const Item& other) : fValue(other.fValue) { ++sLive; }
    ~Item() { --sLive; }
    // Without assignment the array can only build elements in raw slots and destroy them. There is
    // no separate move constructor either, so moving an Item copies it and must destroy the source
    // to keep the count right.
    Item& operator=(const Item&) = delete;
    int fValue;
    static int sLive;
};
int Item::sLive = 0;

template <class T>
std::vector<int> Values(const UUGrowableArray<T>& array) {
    std::vector<int> values;
    for (int32_t i = 0; i < array.Count(); ++i) {
        values.push_back(array.ItemAt(i)->fValue);
    }
    return values;
}

// Appends one by one, so without a Reserve the capacity grows as 1, 2, 4, 8: three values end with
// a capacity of 4, two with a full array. Several tests depend on this.
UUGrowableArray<Item>& Fill(UUGrowableArray<Item>& array, std::initializer_list<int> values) {
    for (int v : values) {
        array.InsertAt(array.Count(), Item(v));
    }
    return array;
}

// Blocks come from a counting allocator; every test ends with no live item
// and no block.
class UUGrowableArrayTest : public ::testing::Test {
protected:
    void SetUp() override { Item::sLive = 0; }
    void TearDown() override {
        EXPECT_EQ(Item::sLive, 0);
        EXPECT_EQ(fBlocks.Live(), 0);
    }

    CountingAllocator fBlocks;
    // Declared after fBlocks and so destroyed before it, while the allocator it points to still
    // exists.
    ScopedAllocatorPointer fUseBlocks{UUGrowableArrayAllocator, &fBlocks};
};

TEST_F(UUGrowableArrayTest, EmptyArrayHasNoBlock) {
    UUGrowableArray<Item> array;
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Capacity(), 0);
    EXPECT_EQ(array.Data(), nullptr);
    array.Insert(0, 0, Item(1)); // n = 0: nothing
    EXPECT_EQ(fBlocks.fAllocations, 0);
}

TEST_F(UUGrowableArrayTest, ReserveTakesExactlyOrDoubles) {
    UUGrowableArray<Item> array;
    array.Reserve(5);
    EXPECT_EQ(array.Capacity(), 5) << "a first Reserve allocates exactly n";
    EXPECT_EQ(fBlocks.fLastSize, kALArrayPrefixSize + 5 * sizeof(Item) + kALBlockHeaderSize + kALBlockTailSize);
    EXPECT_EQ(array.Data(), nullptr) << "no elements yet";
    array.Reserve(3);
    EXPECT_EQ(array.Capacity(), 5);
    EXPECT_EQ(fBlocks.fAllocations, 1);
    Fill(array, {1, 2, 3});
    // 6 is more than 5, so the larger of 6 and twice 5 is taken. Below, 25 beats twice 10 and is
    // taken exactly. That makes three blocks, two of them freed.
    array.Reserve(6);
    EXPECT_EQ(array.Capacity(), 10) << "growing takes at least twice the capacity";
    array.Reserve(25);
    EXPECT_EQ(array.Capacity(), 25);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(fBlocks.fAllocations, 3);
    EXPECT_EQ(fBlocks.fFrees, 2);
    EXPECT_EQ(Item::sLive, 3);
}

TEST_F(UUGrowableArrayTest, InsertIntoAFullArrayDoublesAndShiftsTheTail) {
    UUGrowableArray<Item> array;
    array.Reserve(4);
    Fill(array, {10, 11, 12, 13});
    ASSERT_EQ(array.Capacity(), 4);
    array.InsertAt(1, Item(99));
    EXPECT_EQ(array.Capacity(), 8);
    EXPECT_EQ(Values(array), (std::vector<int>{10, 99, 11, 12, 13}));
    EXPECT_EQ(Item::sLive, 5);
    EXPECT_EQ(fBlocks.fFrees, 1) << "the old block is freed";
}

TEST_F(UUGrowableArrayTest, InsertWithinCapacityMovesTheTailUp) {
    struct Case {
        int32_t fPosition;
        int32_t fCount;
        std::vector<int> fExpected;
    };
    // A position equal to the count appends; beyond it or below zero nothing happens. In the case
    // of 5 at position 2, the single tail element moves from index 2 to 7, and indexes 3 to 6 were
    // raw memory, so they must be built without destroying anything first.
    const Case cases[] = {
        {0, 1, {7, 1, 2, 3}},
        {1, 2, {1, 7, 7, 2, 3}},
        {3, 3, {1, 2, 3, 7, 7, 7}},
        {2, 5, {1, 2, 7, 7, 7, 7, 7, 3}}, // more new slots than moved elements
        {-1, 1, {1, 2, 3}},               // outside the array: nothing
        {4, 1, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.fPosition << " n " << c.fCount);
        {
            UUGrowableArray<Item> array;
            array.Reserve(16);
            Fill(array, {1, 2, 3});
            array.Insert(c.fPosition, c.fCount, Item(7));
            EXPECT_EQ(Values(array), c.fExpected);
            EXPECT_EQ(array.Capacity(), 16);
            EXPECT_EQ(Item::sLive, static_cast<int>(c.fExpected.size()));
        }
        EXPECT_EQ(Item::sLive, 0);
    }
}

TEST_F(UUGrowableArrayTest, InsertingAnElementOfTheSameArrayCopiesIt) {
    // In place: the source element itself moves up.
    UUGrowableArray<Item> array;
    array.Reserve(8);
    Fill(array, {1, 2, 3});
    // The source moves from index 2 to 4 while room is made, and index 2 then belongs to the value
    // 1. The argument must be followed to its new place or copied beforehand.
    array.Insert(0, 2, *array.ItemAt(2));
    EXPECT_EQ(Values(array), (std::vector<int>{3, 3, 1, 2, 3}));
    // With a new block: the old block is gone before the copies are made.
    UUGrowableArray<Item> full;
    Fill(full, {4, 5});
    ASSERT_EQ(full.Capacity(), full.Count());
    full.InsertAt(1, *full.ItemAt(0));
    // The insert before this one grew the block from 2 to 4, so this one has a free slot and works
    // in place.
    full.InsertAt(0, *full.ItemAt(2));
    EXPECT_EQ(Values(full), (std::vector<int>{5, 4, 4, 5}));
}

TEST_F(UUGrowableArrayTest, RemoveRangeClosesTheGap) {
    struct Case {
        int32_t fFirst;
        int32_t fEnd;
        std::vector<int> fExpected;
    };
    // The range is half open. An empty or reversed range, or one that ends past the count, changes
    // nothing; it is not cut to fit.
    const Case cases[] = {
        {1, 3, {1, 4, 5}}, {0, 5, {}}, {4, 5, {1, 2, 3, 4}}, {2, 2, {1, 2, 3, 4, 5}},
        {3, 2, {1, 2, 3, 4, 5}}, {0, 6, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.fFirst << ", " << c.fEnd << ")");
        UUGrowableArray<Item> array;
        Fill(array, {1, 2, 3, 4, 5});
        const int32_t capacity = array.Capacity();
        array.RemoveRange(c.fFirst, c.fEnd);
        EXPECT_EQ(Values(array), c.fExpected);
        EXPECT_EQ(array.Capacity(), capacity);
        EXPECT_EQ(Item::sLive, static_cast<int>(c.fExpected.size()));
    }
}

TEST_F(UUGrowableArrayTest, RemoveAllKeepsTheBlock) {
    UUGrowableArray<Item> array;
    Fill(array, {1, 2, 3});
    const int32_t frees = fBlocks.fFrees;
    array.RemoveAll();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(Item::sLive, 0);
    EXPECT_EQ(fBlocks.fFrees, frees);
    EXPECT_EQ(array.Capacity(), 4);
    // Data is null whenever there are no elements, so it does not tell whether a block is held;
    // Capacity does.
    EXPECT_EQ(array.Data(), nullptr);
}

TEST_F(UUGrowableArrayTest, CompactShrinksToTheCount) {
    UUGrowableArray<Item> array;
    Fill(array, {1, 2, 3});
    ASSERT_EQ(array.Capacity(), 4);
    array.Compact();
    EXPECT_EQ(array.Capacity(), 3);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Item::sLive, 3);

    const int32_t allocations = fBlocks.fAllocations;
    array.Compact();
    EXPECT_EQ(fBlocks.fAllocations, allocations) << "capacity equal to count: nothing to do";

    array.RemoveAll();
    array.Compact();
    EXPECT_EQ(array.Capacity(), 0);
    EXPECT_EQ(fBlocks.Live(), 0) << "an empty array keeps no block after Compact";
}

TEST_F(UUGrowableArrayTest, CopyConstructorCopiesTheElements) {
    UUGrowableArray<Item> array;
    Fill(array, {1, 2, 3});
    UUGrowableArray<Item> copy(array);
    EXPECT_EQ(Values(copy), (std::vector<int>{1, 2, 3}));
    // The copy takes room for the 3 elements only, not the source's capacity of 4.
    EXPECT_EQ(copy.Capacity(), 3);
    EXPECT_NE(copy.Data(), array.Data());
    copy.ItemAt(0)->fValue = 9;
    EXPECT_EQ(array.ItemAt(0)->fValue, 1);
    EXPECT_EQ(Item::sLive, 6);

    UUGrowableArray<Item> empty;
    UUGrowableArray<Item> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.Capacity(), 0);
}

TEST_F(UUGrowableArrayTest, NestedArraysAndOwnersSurviveGrowth) {
    UUGrowableArray<UUGrowableArray<Item>> nested;
    for (int i = 0; i < 5; ++i) {
        UUGrowableArray<Item> inner;
        Fill(inner, {i, i + 1});
        // inner dies at the end of each turn, so nested must hold copies with blocks of their own.
        // Inserting at the front reverses the order: index 0 holds the array made with i = 4.
        nested.InsertAt(0, inner);
    }
    EXPECT_EQ(Values(*nested.ItemAt(0)), (std::vector<int>{4, 5}));
    EXPECT_EQ(Values(*nested.ItemAt(4)), (std::vector<int>{0, 1}));
    // Removes the arrays made with i = 3 and i = 2. Three arrays of two items remain, which gives
    // the 6 live items below.
    nested.RemoveRange(1, 3);
    EXPECT_EQ(Values(*nested.ItemAt(1)), (std::vector<int>{1, 2}));
    EXPECT_EQ(Item::sLive, 6);

    UUGrowableArray<UUOwned<Item>> owners;
    for (int i = 0; i < 9; ++i) {
        owners.InsertAt(i, UUOwned<Item>(new Item(i)));
    }
    // Growing moves the owners several times. An old slot that still owned its item when destroyed
    // would delete it and lower the count.
    EXPECT_EQ(Item::sLive, 6 + 9) << "moving owners between blocks deletes nothing";
    owners.Compact();
    EXPECT_EQ(Item::sLive, 6 + 9);
    EXPECT_EQ((*owners.ItemAt(8))->fValue, 8);
    owners.RemoveRange(0, 4);
    EXPECT_EQ(Item::sLive, 6 + 5);
    EXPECT_EQ((*owners.ItemAt(0))->fValue, 4);
}

TEST_F(UUGrowableArrayTest, ElementsOfEverySizeStayAligned) {
    // Needs a 16-byte boundary, so whatever the array and the allocator keep in front of the
    // elements must not shift them off it.
    struct alignas(16) Wide {
        unsigned char fBytes[16];
    };
    struct Path {
        char fText[260];
    };
    UUGrowableArray<Wide> wide;
    UUGrowableArray<Path> paths;
    UUGrowableArray<uint16_t> shorts;
    for (int i = 0; i < 20; ++i) {
        Wide w{};
        w.fBytes[0] = static_cast<unsigned char>(i);
        wide.InsertAt(wide.Count(), w);
        Path p{};
        std::memset(p.fText, 'a' + i, sizeof p.fText - 1);
        // Inserting at the front moves the earlier paths each time, so index 0 ends with the last
        // one, filled with 'a' + 19 up to index 258 and a zero after it.
        paths.InsertAt(0, p);
        shorts.InsertAt(shorts.Count(), static_cast<uint16_t>(i * 3));
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.Data()) % 16, 0u);
    EXPECT_EQ(wide.ItemAt(19)->fBytes[0], 19);
    EXPECT_EQ(paths.ItemAt(0)->fText[258], 'a' + 19);
    EXPECT_EQ(*shorts.ItemAt(7), 21);
}

} // namespace

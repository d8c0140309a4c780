/*
 * Checks a doubly linked list and a single-owner pointer by comparing what they do with
 * std::vector and std::stable_sort. The list tests read contents through Values, Keys and Tags and
 * the links through LinksAreWhole, since a list can look right going forward while its backward
 * links or its count are wrong. Their fixture puts counting allocators in place before the test
 * body runs, so lists have to be built and destroyed inside the body. The pointer tests and one
 * list test count objects through Tracked's static counter.
 */
#include "foundation/UUList.h"

#include "foundation/UUOwned.h"
#include "foundation/tests/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// An object that counts how many of it are alive.
struct Tracked {
    // A copy made by the implicit copy constructor would lower sLive on destruction without having
    // raised it, so the tests handle Tracked through pointers and references and do not copy it.
    explicit Tracked(int value = 0) : fValue(value) { ++sLive; }
    virtual ~Tracked() { --sLive; }
    int fValue;
    static int sLive;
};
int Tracked::sLive = 0;

struct DerivedTracked : Tracked {
    explicit DerivedTracked(bool* destroyed) : fDestroyed(destroyed) {}
    ~DerivedTracked() override { *fDestroyed = true; }
    bool* fDestroyed;
};

// A value with a sort key and a tag that shows where it came from.
struct Keyed {
    int fKey;
    int fTag;
};

// The subtraction needs keys whose difference fits an int; the tests use keys from 0 to 9. Keys 1
// and 3 give -2, so a goes first.
int CompareKeys(const Keyed* a, const Keyed* b) {
    return a->fKey - b->fKey;
}

int CompareInts(const int* a, const int* b) {
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

// Copies the values in list order. T's copy constructor is used, and copying a UUOwned takes the
// object away from its source, so a list of owners is walked by hand instead.
template <class T>
std::vector<T> Values(const UUList<T>& list) {
    std::vector<T> values;
    for (auto it = list.Begin(); it != list.End(); ++it) {
        values.push_back(*it.Value());
    }
    return values;
}

// Walks the links both ways and checks that they agree with each other and
// with the count.
template <class T>
::testing::AssertionResult LinksAreWhole(const UUList<T>& list) {
    int32_t forward = 0;
    UUListIterator it = list.Begin();
    // The bound on forward ends the walk when broken links form a loop that misses End: with a
    // count of 3 it stops at 4, and the comparison below then reports the mismatch.
    for (; it != list.End() && forward <= list.Count(); ++it) {
        // For the last element the next node is the one End stands on, so this also checks the
        // link from there back to the last element.
        if (it.Node()->fNext->fPrevious != it.Node()) {
            return ::testing::AssertionFailure() << "next/previous disagree at element " << forward;
        }
        ++forward;
    }
    int32_t backward = 0;
    // In an empty list --End() has to come back to End(), which leaves backward at 0.
    for (UUListIterator back = --list.End(); back != list.End() && backward <= list.Count(); --back) {
        ++backward;
    }
    if (forward != list.Count() || backward != list.Count()) {
        return ::testing::AssertionFailure()
               << "count " << list.Count() << ", forward " << forward << ", backward " << backward;
    }
    return ::testing::AssertionSuccess();
}

std::vector<int> Keys(const UUList<Keyed>& list) {
    std::vector<int> keys;
    for (const Keyed& k : Values(list)) {
        keys.push_back(k.fKey);
    }
    return keys;
}

std::vector<int> Tags(const UUList<Keyed>& list) {
    std::vector<int> tags;
    for (const Keyed& k : Values(list)) {
        tags.push_back(k.fTag);
    }
    return tags;
}

// Every list of these tests takes its nodes and anchors from counting
// allocators, so leaks and stray frees show.
class UUListTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are gone and before the fixture's members are, so the
    // lists have been destroyed and the allocators can still be read.
    void TearDown() override {
        EXPECT_EQ(fNodes.Live(), 0);
        EXPECT_EQ(fAnchors.Live(), 0);
    }

    // The allocators are declared ahead of the two scoped pointers that take their addresses.
    // Members are destroyed in reverse order, so the allocators outlive those pointers.
    CountingAllocator fNodes;
    CountingAllocator fAnchors;
    ScopedAllocatorPointer fUseNodes{UUListNodeAllocator, &fNodes};
    ScopedAllocatorPointer fUseAnchors{ALObjectAllocator, &fAnchors};
};

TEST_F(UUListTest, EachValueHasItsOwnNodeBlock) {
    {
        UUList<int> list;
        EXPECT_EQ(fAnchors.fAllocations, 1);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Begin(), list.End());
        for (int i = 1; i <= 3; ++i) {
            list.PushBack(i);
        }
        EXPECT_EQ(fNodes.fAllocations, 3);
        EXPECT_EQ(list.Front(), 1);
        list.PopFront();
        EXPECT_EQ(fNodes.fFrees, 1);
        EXPECT_EQ(Values(list), (std::vector<int>{2, 3}));
    }
    EXPECT_EQ(fNodes.fFrees, 3) << "destroying the list erases every node";
    EXPECT_EQ(fAnchors.fFrees, 1);
}

TEST_F(UUListTest, InsertLinksBeforeThePositionAndReturnsTheNewNode) {
    UUList<int> list;
    list.PushBack(1);
    auto three = list.PushBack(3);
    auto two = list.Insert(three, 2);
    EXPECT_EQ(*two.Value(), 2);
    list.Insert(list.Begin(), 0);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(LinksAreWhole(list));

    auto it = two;
    // The postfix form hands back the old position: it yields 2 while the iterator moves on to 3,
    // and the prefix decrement brings it back to 2.
    EXPECT_EQ(*(it++).Value(), 2);
    EXPECT_EQ(it, three);
    EXPECT_EQ(*(--it).Value(), 2);
}

TEST_F(UUListTest, EraseReturnsTheFollowingPosition) {
    UUList<int> list;
    for (int i = 1; i <= 3; ++i) {
        list.PushBack(i);
    }
    auto last = --list.End();
    EXPECT_EQ(list.Erase(last), list.End()) << "erasing the last element returns End";
    EXPECT_EQ(*list.Erase(list.Begin()).Value(), 2);
    EXPECT_EQ(list.Erase(list.End()), list.End()) << "End is not an element";
    EXPECT_EQ(Values(list), (std::vector<int>{2}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.PopFront(); // on an empty list: nothing
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(LinksAreWhole(list));
}

TEST_F(UUListTest, EraseRangeDeletesEachNodeAndItsValue) {
    Tracked::sLive = 0;
    {
        UUList<UUOwned<Tracked>> list;
        for (int i = 0; i < 5; ++i) {
            // PushBack gets a temporary owner. The copy in the node takes the object over, so the
            // temporary's destructor deletes nothing and the count reaches 5.
            list.PushBack(UUOwned<Tracked>(new Tracked(i)));
        }
        EXPECT_EQ(Tracked::sLive, 5);
        auto first = ++list.Begin();
        auto last = first;
        ++last;
        ++last;
        // The range is half open: first stands on 1 and last on 3, so 1 and 2 go, and last stays
        // valid for the next call.
        list.EraseRange(first, last);
        EXPECT_EQ(Tracked::sLive, 3);
        EXPECT_EQ(list.Count(), 3);
        list.EraseRange(last, last);
        EXPECT_EQ(list.Count(), 3);
        std::vector<int> left;
        for (auto it = list.Begin(); it != list.End(); ++it) {
            left.push_back((*it.Value())->fValue);
        }
        EXPECT_EQ(left, (std::vector<int>{0, 3, 4}));
    }
    EXPECT_EQ(Tracked::sLive, 0) << "the list's destruction deletes the owned objects";
}

TEST_F(UUListTest, SpliceOfAWholeListMovesItsCount) {
    UUList<int> target;
    UUList<int> source;
    target.PushBack(1);
    target.PushBack(5);
    for (int i = 2; i <= 4; ++i) {
        source.PushBack(i);
    }
    // The position stands on 5, so 2, 3 and 4 are linked in ahead of it. The whole source is
    // taken: its count goes from 3 to 0 and the target's from 2 to 5.
    target.SpliceRange(--target.End(), source, source.Begin(), source.End());
    EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(target.Count(), 5);
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(source.Begin(), source.End());
    EXPECT_TRUE(LinksAreWhole(target));
    EXPECT_TRUE(LinksAreWhole(source));
    EXPECT_EQ(fNodes.fAllocations, 5) << "splicing moves nodes, it copies nothing";
}

TEST_F(UUListTest, SpliceOfPartOfAListCountsTheMovedNodes) {
    UUList<int> target;
    UUList<int> source;
    for (int i = 1; i <= 5; ++i) {
        source.PushBack(i);
    }
    auto first = ++source.Begin(); // 2
    auto last = first;
    ++last;
    ++last; // 4
    // Moves 2 and 3, as last is excluded. Both counts change by the number of nodes in the range:
    // the source goes from 5 to 3 and the target from 0 to 2.
    target.SpliceRange(target.End(), source, first, last);
    EXPECT_EQ(Values(target), (std::vector<int>{2, 3}));
    EXPECT_EQ(Values(source), (std::vector<int>{1, 4, 5}));
    EXPECT_TRUE(LinksAreWhole(target));
    EXPECT_TRUE(LinksAreWhole(source));

    target.SpliceAll(target.Begin(), source);
    EXPECT_EQ(Values(target), (std::vector<int>{1, 4, 5, 2, 3}));
    EXPECT_EQ(source.Count(), 0);
    target.SpliceAll(target.Begin(), source); // empty source: nothing
    EXPECT_TRUE(LinksAreWhole(target));
}

TEST_F(UUListTest, SpliceWithinOneListKeepsTheCount) {
    UUList<int> list;
    for (int i = 1; i <= 5; ++i) {
        list.PushBack(i);
    }
    auto four = list.Begin();
    for (int i = 0; i < 3; ++i) {
        ++four;
    }
    // Move [4, End) to the front.
    list.SpliceRange(list.Begin(), list, four, list.End());
    EXPECT_EQ(Values(list), (std::vector<int>{4, 5, 1, 2, 3}));
    EXPECT_EQ(list.Count(), 5);
    // Position == last: nothing moves.
    auto one = ++(++list.Begin());
    // The position stands on the 1, third in 4, 5, 1, 2, 3. The range [4, 1) already sits right
    // ahead of it, so the order has to stay.
    list.SpliceRange(one, list, list.Begin(), one);
    EXPECT_EQ(Values(list), (std::vector<int>{4, 5, 1, 2, 3}));
    EXPECT_TRUE(LinksAreWhole(list));
}

TEST_F(UUListTest, ReverseTurnsTheOrderAround) {
    for (int n : {0, 1, 2, 5}) {
        SCOPED_TRACE(n);
        UUList<int> list;
        std::vector<int> expected;
        for (int i = 0; i < n; ++i) {
            list.PushBack(i);
            expected.insert(expected.begin(), i);
        }
        list.Reverse();
        EXPECT_EQ(Values(list), expected);
        EXPECT_TRUE(LinksAreWhole(list));
    }
}

TEST_F(UUListTest, SortIsStableAndAscending) {
    const std::vector<std::vector<int>> cases = {
        {},
        {7},
        {2, 1, 2},
        {5, 5, 5, 5},
        {1, 2, 3, 4},
        {4, 3, 2, 1},
        {3, 1, 2, 3, 1, 2, 0, 3},
    };
    for (const std::vector<int>& keys : cases) {
        SCOPED_TRACE(::testing::PrintToString(keys));
        UUList<Keyed> list;
        std::vector<Keyed> expected;
        for (size_t i = 0; i < keys.size(); ++i) {
            // The tag is the place of insertion, which tells equal keys apart. Keys 2, 1, 2 sort
            // to 1, 2, 2 with tags 1, 0, 2; an unstable sort could give tags 1, 2, 0 with the same
            // keys.
            list.PushBack(Keyed{keys[i], static_cast<int>(i)});
            expected.push_back(Keyed{keys[i], static_cast<int>(i)});
        }
        list.Sort(CompareKeys);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Keyed& a, const Keyed& b) { return a.fKey < b.fKey; });
        std::vector<int> expectedKeys;
        std::vector<int> expectedTags;
        for (const Keyed& k : expected) {
            expectedKeys.push_back(k.fKey);
            expectedTags.push_back(k.fTag);
        }
        EXPECT_EQ(Keys(list), expectedKeys);
        EXPECT_EQ(Tags(list), expectedTags) << "equal keys keep their order";
        EXPECT_TRUE(LinksAreWhole(list));
    }
}

TEST_F(UUListTest, SortMatchesStableSortOnLongerLists) {
    // A fixed seed gives the same keys in each run, so a failure can be repeated. It is not reset
    // between lengths, and its unsigned arithmetic wraps by definition.
    uint32_t seed = 12345;
    for (int n : {31, 64, 257}) {
        SCOPED_TRACE(n);
        UUList<Keyed> list;
        std::vector<Keyed> expected;
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Takes the upper half of the seed, as the low bits of such a generator repeat after
            // short periods. Ten possible keys for up to 257 values make many duplicates, which a
            // test of stability needs.
            const int key = static_cast<int>((seed >> 16) % 10);
            list.PushBack(Keyed{key, i});
            expected.push_back(Keyed{key, i});
        }
        const int32_t allocationsBefore = fNodes.fAllocations;
        list.Sort(CompareKeys);
        EXPECT_EQ(fNodes.fAllocations, allocationsBefore) << "sorting allocates nothing";
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Keyed& a, const Keyed& b) { return a.fKey < b.fKey; });
        std::vector<int> expectedTags;
        for (const Keyed& k : expected) {
            expectedTags.push_back(k.fTag);
        }
        EXPECT_EQ(Tags(list), expectedTags);
        EXPECT_TRUE(LinksAreWhole(list));
    }
    UUList<int> ints;
    for (int v : {3, -1, 2}) {
        ints.PushBack(v);
    }
    ints.Sort(CompareInts);
    EXPECT_EQ(Values(ints), (std::vector<int>{-1, 2, 3}));
}

// ----------------------------------------------------------------------------
// UUOwned

class UUOwnedTest : public ::testing::Test {
protected:
    // The counter is static and outlives a test, so what a failed test leaves behind must not
    // reach the next one.
    void SetUp() override { Tracked::sLive = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::sLive, 0) << "every owned object was deleted once"; }
};

TEST_F(UUOwnedTest, AssignDeletesTheTargetsObjectAndEmptiesTheSource) {
    UUOwned<Tracked> target(new Tracked(1));
    UUOwned<Tracked> source(new Tracked(2));
    target.Assign(source);
    EXPECT_EQ(Tracked::sLive, 1);
    EXPECT_FALSE(source.IsSet());
    ASSERT_TRUE(target.IsSet());
    EXPECT_EQ(target->fValue, 2);

    UUOwned<Tracked> third(new Tracked(3));
    target = third;
    EXPECT_EQ(Tracked::sLive, 1);
    EXPECT_FALSE(third.IsSet());
    EXPECT_EQ((*target).fValue, 3);

    // Source and target are the same owner here, so deleting the target's object before taking the
    // source's would destroy the one to keep.
    target.Assign(target);
    target = target;
    EXPECT_TRUE(target.IsSet()) << "assigning an owner to itself keeps its object";
    EXPECT_EQ(target->fValue, 3);
}

TEST_F(UUOwnedTest, CopyConstructionMovesOwnership) {
    // The source is const and still loses its object: the copy constructor takes it as const and
    // empties it all the same. That is how a temporary owner can hand its object to a list node.
    const UUOwned<Tracked> source(new Tracked(4));
    UUOwned<Tracked> copy(source);
    EXPECT_FALSE(source.IsSet());
    EXPECT_EQ(copy->fValue, 4);
    EXPECT_EQ(Tracked::sLive, 1);
}

TEST_F(UUOwnedTest, ReleaseGivesUpWithoutDeleting) {
    Tracked* raw = nullptr;
    {
        UUOwned<Tracked> owner(new Tracked(5));
        raw = owner.Release();
        EXPECT_FALSE(owner.IsSet());
        EXPECT_EQ(owner.Get(), nullptr);
    }
    EXPECT_EQ(Tracked::sLive, 1) << "a released object survives its former owner";
    // Nothing owns the object after Release, so the test deletes it; otherwise TearDown would
    // count one alive.
    delete raw;
}

TEST_F(UUOwnedTest, ResetAndResetToDeleteTheOldObject) {
    UUOwned<Tracked> owner;
    EXPECT_FALSE(owner.IsSet());
    owner.Reset(); // deleting null does nothing
    owner.Set(new Tracked(1));
    owner.ResetTo(new Tracked(2));
    EXPECT_EQ(Tracked::sLive, 1);
    // The pointer handed in is the one already held, so deleting the old object first would leave
    // the owner with a dead one.
    owner.ResetTo(owner.Get());
    EXPECT_EQ(Tracked::sLive, 1) << "handing an owner its own object keeps the object";
    EXPECT_EQ(owner->fValue, 2);
    owner.Delete();
    EXPECT_FALSE(owner.IsSet());
    owner.Set(new Tracked(3));
    owner.Reset();
    EXPECT_EQ(Tracked::sLive, 0);
}

TEST_F(UUOwnedTest, DeletesThroughTheVirtualDestructor) {
    bool destroyed = false;
    {
        UUOwned<Tracked> owner(new DerivedTracked(&destroyed));
    }
    EXPECT_TRUE(destroyed);
}

} // namespace

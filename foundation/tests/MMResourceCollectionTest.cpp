/*
 * Tests how resources are named, found, counted and loaded, from 32-bit identifiers up to a scene
 * load across several collections. An identifier's number finds a collection in a registry, and
 * its index names an entry there. A reference acquires its entry through a manager, which marks
 * the cache entry used, and that mark decides which entries a load covers. A load prepares the
 * collections in list order, reserving locked blocks, and then commits them in reverse order,
 * reading and unlocking. The list of collections and the byte budget are shared by the whole
 * process, so the fixtures give back what they take.
 */
#include "foundation/MMResourceCollection.h"
#include "foundation/MMResourceID.h"
#include "foundation/tests/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ----------------------------------------------------------------------------
// Identifiers

TEST(MMResourceID, MakeSplitsAndSignExtends) {
    struct Case {
        int32_t number;
        int32_t index;
        uint32_t id;
    };
    // The expected values equal the number's low 16 bits shifted left by 16, ORed with the index's
    // low 16 bits sign-extended to 32. For number 3 and index 0x8000 that is 0x00030000 |
    // 0xFFFF8000 = 0xFFFF8000, so the number is lost.
    const Case cases[] = {
        {7, 3, 0x00070003u},
        {7, -1, 0xFFFFFFFFu},      // no entry gives -1 whatever the number
        {300, -1, 0xFFFFFFFFu},
        {0, 0, 0x00000000u},
        {0xFFFF, 5, 0xFFFF0005u},
        {-1, 0, 0xFFFF0000u},      // an int16 collection number of -1
        {0x12345, 2, 0x23450002u}, // only the low 16 bits of the number
        {3, 0x7FFF, 0x00037FFFu},
        {3, 0x8000, 0xFFFF8000u},  // bit 15 of the index spreads over the number
        {3, -2, 0xFFFFFFFEu},
        {3, 0x17FFF, 0x00037FFFu}, // only the low 16 bits of the index
    };
    for (const Case& c : cases) {
        // Identifiers are signed, and those with the top bit set are negative. The cast lets the
        // table state them as plain hex.
        EXPECT_EQ(static_cast<uint32_t>(MakeResourceID(c.number, c.index)), c.id)
            << "number " << c.number << " index " << c.index;
    }
}

TEST(MMResourceID, NumberAndIndexOfAnIdentifier) {
    struct Case {
        uint32_t id;
        uint16_t number;
        int16_t index;
    };
    // Taking an identifier apart is not always the inverse of making one. 0x8001FFFE splits into
    // 0x8001 and -2, but making an identifier from those two gives 0xFFFFFFFE.
    const Case cases[] = {
        {0x00070003u, 7, 3},
        {0xFFFFFFFFu, 0xFFFF, -1},
        {0x8001FFFEu, 0x8001, -2}, // the number is unsigned, the index signed
        {0x00058000u, 5, -32768},
        {0x012C7FFFu, 300, 32767},
    };
    for (const Case& c : cases) {
        const int32_t id = static_cast<int32_t>(c.id);
        EXPECT_EQ(MMResourceFileNumber(id), c.number) << std::hex << c.id;
        EXPECT_EQ(MMResourceEntryIndex(id), c.index) << std::hex << c.id;
    }
    // The round trip holds for indexes 0 to 32767 only, because a set bit 15 would overwrite the
    // number.
    for (int32_t number : {0, 7, 8, 300, 0xFFFF}) {
        for (int32_t index : {0, 1, 255, 256, 32767}) {
            const int32_t id = MakeResourceID(number, index);
            EXPECT_EQ(MMResourceFileNumber(id), number);
            EXPECT_EQ(MMResourceEntryIndex(id), index);
        }
    }
}

// ----------------------------------------------------------------------------
// Registry

// A collection kind of the tests: it registers under its number and records
// the calls that the registry's identifier forms make.
class TestKind;
using TestRegistry = MMCollectionRegistry<TestKind>;

class TestKind {
public:
    TestKind(TestRegistry& registry, uint16_t number, int* deleted = nullptr)
        : fRegistry(registry), fNumber(number), fDeleted(deleted) {
        // The object puts itself into the registry, so a test needs no Register call of its own
        // unless it has unregistered the object in between.
        fRegistry.Register(this, fNumber);
    }
    // Runs inside DeleteAll too, so the registry must cope with a collection unregistering itself
    // while all of them are being deleted.
    virtual ~TestKind() {
        fRegistry.Unregister(this, fNumber);
        if (fDeleted) {
            ++*fDeleted;
        }
    }

    // The registry reaches these four by name through its template parameter, not through a base
    // class. Renaming one breaks the matching identifier form: AcquireEntry ends here, for
    // example.
    void Acquire(int32_t i) { fCalls.push_back("acquire " + std::to_string(i)); }
    void Release(int32_t i) { fCalls.push_back("release " + std::to_string(i)); }
    void Preload(int32_t i) { fCalls.push_back("preload " + std::to_string(i)); }
    void Purge(int32_t i) { fCalls.push_back("purge " + std::to_string(i)); }

    std::vector<std::string> fCalls;

private:
    // Used again in the destructor, so the registry must outlive the kind. Each test declares its
    // registry first for that reason.
    TestRegistry& fRegistry;
    uint16_t fNumber;
    // Null when the test does not count deletions.
    int* fDeleted;
};

TEST(MMCollectionRegistry, DirectSlotsAndOverflow) {
    TestRegistry registry;
    // Registered out of numerical order, 3 before 1, so that the Nth checks can tell slot order
    // from order of registration.
    TestKind three(registry, 3);
    TestKind big(registry, 300);
    TestKind bigger(registry, 301);
    TestKind one(registry, 1);

    EXPECT_EQ(registry.Find(3), &three);
    EXPECT_EQ(registry.Find(300), &big);
    EXPECT_EQ(registry.Find(301), &bigger);
    EXPECT_EQ(registry.Find(1), &one);
    EXPECT_EQ(registry.Find(0), nullptr);
    EXPECT_EQ(registry.Find(8), nullptr);
    EXPECT_EQ(registry.OverflowCount(), 2);

    // Slots in order first, then the overflow array in order.
    EXPECT_EQ(registry.Nth(0), &one);
    EXPECT_EQ(registry.Nth(1), &three);
    EXPECT_EQ(registry.Nth(2), &big);
    EXPECT_EQ(registry.Nth(3), &bigger);
    EXPECT_EQ(registry.Nth(4), nullptr);
    EXPECT_EQ(registry.Nth(-1), nullptr);

    registry.Unregister(&big, 300);
    EXPECT_EQ(registry.Find(300), nullptr);
    EXPECT_EQ(registry.Find(301), &bigger);
    EXPECT_EQ(registry.Find(3), &three);
    EXPECT_FALSE(registry.Contains(&big));
    EXPECT_TRUE(registry.Contains(&bigger));
    EXPECT_EQ(registry.OverflowCount(), 1);

    registry.Unregister(&one, 1);
    EXPECT_EQ(registry.Find(1), nullptr);
    // Nth counts the collections present, not the slots: with slot 1 empty, position 0 moves on to
    // slot 3.
    EXPECT_EQ(registry.Nth(0), &three); // the collection in slot 3
    EXPECT_EQ(registry.Nth(1), &bigger);

    // Unregistering a collection that is not in the overflow array changes
    // nothing; `big` registers again for its own destructor.
    registry.Unregister(&big, 300);
    EXPECT_EQ(registry.OverflowCount(), 1);
    registry.Register(&big, 300);
    registry.Register(&one, 1);
}

TEST(MMCollectionRegistry, SlotRegistrationReplacesAndRemovalClears) {
    TestRegistry registry;
    TestKind first(registry, 5);
    TestKind second(registry, 5);
    // A slot holds one collection, so the second registration under 5 pushes the first out.
    // Overflow numbers behave differently: there both stay in the array.
    EXPECT_EQ(registry.Find(5), &second);
    EXPECT_FALSE(registry.Contains(&first));
    // Two collections under one overflow number: the first registered is
    // found; removing it uncovers the other.
    TestKind early(registry, 1000);
    TestKind late(registry, 1000);
    EXPECT_EQ(registry.Find(1000), &early);
    registry.Unregister(&early, 1000);
    EXPECT_EQ(registry.Find(1000), &late);
    registry.Register(&early, 1000);
    registry.Register(&first, 5);
}

// The overflow array is one block of exactly the count's size, replaced at
// every registration and removal, and no block at all when it is empty. The
// counting allocator is in place only around the registry's calls.
struct PlainKind {
    // Has none of the entry calls TestKind offers. That compiles because members of a class
    // template are instantiated only when used, and these tests never use the identifier forms. It
    // does not register itself either, so each registry call is visible in the test.
    int fUnused = 0;
};

TEST(MMCollectionRegistry, OverflowArrayIsExactlySized) {
    CountingAllocator counting;
    MMCollectionRegistry<PlainKind> registry;
    PlainKind kinds[3];
    size_t sizes[3] = {};
    int32_t live[3] = {};
    size_t sizeAfterRemoval = 0;
    int32_t liveAfterRemoval = 0;
    PlainKind* order[2] = {};
    {
        // Inside this scope results are only recorded. The assertions come after it, so that
        // nothing they allocate can reach the counting allocator.
        ScopedAllocatorPointer use(ALDefaultAllocator, &counting);
        for (int i = 0; i < 3; ++i) {
            registry.Register(&kinds[i], static_cast<uint16_t>(10 + i));
            sizes[i] = counting.fLastSize;
            live[i] = counting.Live();
        }
        // Removes the middle of three, which shows that the remaining two close up and keep their
        // order.
        registry.Unregister(&kinds[1], 11);
        sizeAfterRemoval = counting.fLastSize;
        liveAfterRemoval = counting.Live();
        order[0] = registry.Nth(0);
        order[1] = registry.Nth(1);
        registry.Unregister(&kinds[0], 10);
        registry.Unregister(&kinds[2], 12);
    }
    EXPECT_EQ(counting.fAllocations, 5); // three growths, two shrinks; none for the last removal
    EXPECT_EQ(live[0], 1);
    EXPECT_EQ(live[1], 1);
    EXPECT_EQ(live[2], 1);
    // Comparing differences cancels any fixed overhead in the block. Growing from one to two
    // entries must cost the same as from two to three, and at least one pointer.
    const size_t step = sizes[1] - sizes[0];
    EXPECT_GE(step, sizeof(PlainKind*));
    EXPECT_EQ(sizes[2] - sizes[1], step);
    EXPECT_EQ(sizeAfterRemoval, sizes[1]);
    EXPECT_EQ(liveAfterRemoval, 1);
    EXPECT_EQ(order[0], &kinds[0]);
    EXPECT_EQ(order[1], &kinds[2]);
    EXPECT_EQ(registry.OverflowCount(), 0);
    EXPECT_EQ(counting.Live(), 0);
}

TEST(MMCollectionRegistry, UnregisterUnlessReplacedKeepsTheSlotsNewHolder) {
    MMCollectionRegistry<PlainKind> registry;
    PlainKind first, second, far;
    registry.Register(&first, 5);
    registry.Register(&second, 5);
    registry.Register(&far, 500);

    // The slot now belongs to the second collection, so this call must leave it alone. A plain
    // removal by number could drop the replacement when the replaced collection goes away.
    registry.UnregisterUnlessReplaced(&first, 5);
    EXPECT_EQ(registry.Find(5), &second) << "the slot's new holder stays";
    registry.UnregisterUnlessReplaced(&second, 5);
    EXPECT_EQ(registry.Find(5), nullptr);
    registry.UnregisterUnlessReplaced(&far, 500);
    EXPECT_EQ(registry.Find(500), nullptr);
    EXPECT_EQ(registry.OverflowCount(), 0);
}

TEST(MMCollectionRegistry, IdentifierForms) {
    TestRegistry registry;
    TestKind low(registry, 2);
    TestKind high(registry, 4000);
    TestKind stray(registry, 9);
    // Leaves a live collection that the registry does not know, for the -1 and ignored cases
    // below.
    registry.Unregister(&stray, 9);

    EXPECT_EQ(registry.FromID(MakeResourceID(2, 17)), &low);
    EXPECT_EQ(registry.FromID(MakeResourceID(4000, 0)), &high);
    EXPECT_EQ(registry.FromID(MakeResourceID(3, 0)), nullptr);
    // The registry has to find the number by looking the collection up, since TestKind gives no
    // access to it. That is why an unregistered collection yields -1.
    EXPECT_EQ(registry.IDOf(&low, 17), MakeResourceID(2, 17));
    EXPECT_EQ(registry.IDOf(&high, 5), MakeResourceID(4000, 5));
    EXPECT_EQ(registry.IDOf(&stray, 5), -1);
    EXPECT_EQ(registry.IDOf(nullptr, 5), -1);

    registry.AcquireEntry(MakeResourceID(2, 17));
    registry.ReleaseEntry(MakeResourceID(2, 17));
    registry.PreloadEntry(MakeResourceID(4000, 6));
    registry.PurgeEntry(MakeResourceID(4000, 7));
    registry.AcquireEntry(MakeResourceID(9, 1)); // not registered: ignored
    // Splits into number 0xFFFF and index -1, and no collection is registered under that number.
    registry.AcquireEntry(-1);
    EXPECT_EQ(low.fCalls, (std::vector<std::string>{"acquire 17", "release 17"}));
    EXPECT_EQ(high.fCalls, (std::vector<std::string>{"preload 6", "purge 7"}));
    EXPECT_TRUE(stray.fCalls.empty());
    registry.Register(&stray, 9);

    // The kinds' own registries start empty.
    EXPECT_EQ(MMPictureCollectionFromID(MakeResourceID(3, 0)), nullptr);
    EXPECT_EQ(MMBlobIDOf(nullptr, 0), -1);
}

TEST(MMCollectionRegistry, DeleteAllDeletesEveryCollection) {
    TestRegistry registry;
    int deleted = 0;
    // The registry becomes the owner here: DeleteAll is what frees these four. They cover both
    // kinds of storage, with 500 and 501 in the overflow array.
    new TestKind(registry, 0, &deleted);
    new TestKind(registry, 6, &deleted);
    new TestKind(registry, 500, &deleted);
    new TestKind(registry, 501, &deleted);
    registry.DeleteAll();
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(registry.Nth(0), nullptr);
    EXPECT_EQ(registry.OverflowCount(), 0);
}

// ----------------------------------------------------------------------------
// Reference managers and references

// Records the calls it gets, with the manager's name.
class RecordingManager : public MMReferenceManager {
public:
    // Both managers write to one log, which is what makes the order of calls between them visible.
    RecordingManager(const char* name, std::vector<std::string>& log) : fName(name), fLog(log) {}
    int16_t EntryCount() override { return 10; }
    void Acquire(int32_t i) override { fLog.push_back(fName + " acquire " + std::to_string(i)); }
    void Release(int32_t i) override { fLog.push_back(fName + " release " + std::to_string(i)); }
    int16_t UseCount(int32_t) override { return 0; }

private:
    std::string fName;
    std::vector<std::string>& fLog;
};

TEST(MMResourceReference, AcquiresTheNewEntryBeforeReleasingTheOld) {
    std::vector<std::string> log;
    RecordingManager a("a", log);
    RecordingManager b("b", log);
    {
        MMResourceReference reference;
        EXPECT_FALSE(reference.IsSet());
        EXPECT_EQ(reference.Index(), -1);
        reference.AttachEntry(&a, 1);
        reference.AttachEntry(&b, 2);
        // Acquiring before releasing matters most here: the count goes 1, 2, 1 and never touches
        // 0. Releasing first could free an entry that is still wanted.
        reference.AttachEntry(&b, 2);
        EXPECT_TRUE(reference.IsSet());
        EXPECT_EQ(reference.Index(), 2);
        MMResourceReference copy(reference);
        MMResourceReference empty;
        copy = empty;
        EXPECT_FALSE(copy.IsSet());
        EXPECT_EQ(copy.Index(), -1);
        reference = reference;
    }
    // Calls balance for each manager: one acquire and one release for a, four of each for b. The
    // emptied copy and the empty reference add nothing when they are destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "a acquire 1",
                       "b acquire 2", "a release 1",
                       "b acquire 2", "b release 2", // re-attaching the same entry
                       "b acquire 2",                // the copy
                       "b release 2",                // the copy becomes empty
                       "b acquire 2", "b release 2", // self-assignment
                       "b release 2",                // the reference's destructor
                   }));
}

class ReferenceOverCache : public ::testing::Test {
protected:
    // Runs after the test's own managers and references are gone. It frees the blocks so that none
    // of their bytes remain in the total that later tests check.
    void TearDown() override { fCache.UnloadAll(); }

    MMResourceCache fCache{"reference cache", 4};
};

TEST_F(ReferenceOverCache, UseCountsMarkAndClearTheCacheEntry) {
    MMStandardReferenceManager manager(&fCache);
    EXPECT_EQ(manager.EntryCount(), 4);
    // Entry 2 is loaded and auto-purge: a ClearUsed would free it at once.
    ASSERT_TRUE(fCache.Allocate(2, 64));
    fCache.MarkAutoPurge(2);
    {
        MMResourceReference reference;
        reference.AttachEntry(&manager, 2);
        EXPECT_EQ(manager.UseCount(2), 1);
        EXPECT_TRUE(fCache.IsUsed(2));

        reference.AttachEntry(&manager, 2);
        EXPECT_EQ(manager.UseCount(2), 1);
        EXPECT_TRUE(fCache.IsUsed(2));
        EXPECT_TRUE(fCache.IsLoaded(2)); // ClearUsed was never called

        MMResourceReference copy(reference);
        EXPECT_EQ(manager.UseCount(2), 2);
        // Moves the copy from entry 2 to entry 3: entry 3 goes to one user and entry 2 drops from
        // two to one, so it stays marked.
        copy.AttachEntry(&manager, 3);
        EXPECT_EQ(manager.UseCount(2), 1);
        EXPECT_EQ(manager.UseCount(3), 1);
        // The used mark does not depend on a block: entry 3 was never allocated.
        EXPECT_TRUE(fCache.IsUsed(3));
    }
    EXPECT_EQ(manager.UseCount(2), 0);
    EXPECT_EQ(manager.UseCount(3), 0);
    EXPECT_FALSE(fCache.IsUsed(2));
    EXPECT_FALSE(fCache.IsUsed(3));
    EXPECT_FALSE(fCache.IsLoaded(2)); // the last release purged it
    EXPECT_TRUE(fCache.WasPurged(2));
}

TEST_F(ReferenceOverCache, IndexesOutsideTheCacheAndSurplusReleasesAreIgnored) {
    MMStandardReferenceManager manager(&fCache);
    {
        MMResourceReference outside;
        // With four entries the valid indexes are 0 to 3, so 4 is the first one outside.
        outside.AttachEntry(&manager, 4);
        outside.AttachEntry(&manager, -7);
    }
    for (int32_t i : {-1, 4, 300}) {
        EXPECT_EQ(manager.UseCount(i), 0);
    }
    manager.Acquire(1);
    manager.Release(1);
    manager.Release(1); // nobody uses it any more
    EXPECT_EQ(manager.UseCount(1), 0);
    manager.Acquire(1);
    // Shows that the surplus release did not take the count to -1. Had it done so, this acquire
    // would only bring it back to 0.
    EXPECT_EQ(manager.UseCount(1), 1);
    EXPECT_TRUE(fCache.IsUsed(1));
    manager.Release(1);
}

TEST(MMDummyReferenceManager, CountsOneTotalCapped) {
    MMDummyReferenceManager manager(12);
    EXPECT_EQ(manager.EntryCount(), 12);
    manager.Acquire(0);
    manager.Acquire(11);
    manager.Acquire(5);
    manager.Release(11);
    // The index plays no part: three acquires less one release give 2 for every entry asked about,
    // even entry 7, which nobody acquired.
    EXPECT_EQ(manager.UseCount(0), 2);
    EXPECT_EQ(manager.UseCount(7), 2);
    // The total would reach 40002, more than an int16_t holds, so it must stop at 32767 and not
    // wrap to a negative count.
    for (int i = 0; i < 40000; ++i) {
        manager.Acquire(3);
    }
    EXPECT_EQ(manager.UseCount(3), 32767);
}

// ----------------------------------------------------------------------------
// Collections and the two-phase load

// A collection over a resource cache whose entries have fixed sizes; reading
// fills an entry with its index. Every Prepare, Commit and read goes to the
// shared log with the collection's name.
class TestCollection : public MMResourceCollection {
public:
    TestCollection(const char* name, std::vector<uint32_t> sizes, std::vector<std::string>& log)
        : fName(name),
          fSizes(std::move(sizes)),
          fLog(log),
          fCache(name, static_cast<int16_t>(fSizes.size())),
          fManager(&fCache),
          fHelper(&fCache, this) {}
    ~TestCollection() override { fCache.UnloadAll(); }

    bool Prepare() override {
        // The helper runs before the log line because the line reports its result. Commit logs
        // first instead, so its reads appear after it.
        const bool ok = fHelper.Prepare();
        fLog.push_back(fName + " prepare" + (ok ? "" : " failed"));
        return ok;
    }
    void Commit(bool ok) override {
        fLog.push_back(fName + " commit " + (ok ? "ok" : "not ok"));
        fHelper.Commit(ok);
    }
    void Cleanup() override {
        fLog.push_back(fName + " cleanup");
        fHelper.Cleanup();
    }

    // Reserves the block without filling it and leaves it locked on success. The lock keeps later
    // reservations from purging it under the budget before the commit has read it.
    bool LoadEntry(int32_t i) {
        if (!fCache.Allocate(i, fSizes[i])) {
            return false;
        }
        if (!fCache.Lock(i)) {
            // A failed call must leave nothing behind, so the new block goes back.
            fCache.Unload(i);
            return false;
        }
        return true;
    }
    bool ReadEntry(int32_t i) {
        fLog.push_back(fName + " read " + std::to_string(i));
        // Fails before touching the block; the helper then unloads the entry.
        if (i == fFailingRead) {
            return false;
        }
        std::memset(fCache.EntryData(i), i, fSizes[i]);
        return true;
    }

    // Loads entry i outside a scene load (read and unlocked).
    void Preload(int32_t i) {
        ASSERT_TRUE(LoadEntry(i));
        // Fills the block directly because ReadEntry would add a line to the log that the tests
        // compare.
        std::memset(fCache.EntryData(i), i, fSizes[i]);
        fCache.Unlock(i);
    }

    MMResourceCache& Cache() { return fCache; }
    MMReferenceManager& Manager() { return fManager; }

    // The default matches no entry, so all reads succeed.
    int32_t fFailingRead = -1;

private:
    std::string fName;
    std::vector<uint32_t> fSizes;
    std::vector<std::string>& fLog;
    // Members are built in declaration order. The cache takes its entry count from fSizes, as the
    // constructor's argument has been moved from by then, and the manager and helper take the
    // cache's address.
    MMResourceCache fCache;
    MMStandardReferenceManager fManager;
    MMStandardResourceHelper<TestCollection> fHelper;
};

class ResourceLoad : public ::testing::Test {
protected:
    // The limit is shared by all caches, so one left set would affect later tests.
    void TearDown() override { MMResourceCache::SetByteLimit(0); }

    std::vector<std::string> fLog;
};

TEST_F(ResourceLoad, PrepareAllLoadsEveryEntryInUseAndCommitsLastFirst) {
    TestCollection a("a", {100, 100, 100}, fLog);
    TestCollection b("b", {50, 60}, fLog);
    a.Preload(2); // still loaded: only locked and unlocked again
    a.Cache().Lock(2); // somebody draws it: keeps one lock of its own
    // Declared after the collections, so they are destroyed first and release into managers that
    // still exist.
    MMResourceReference r0, r2, r3;
    r0.AttachEntry(&a.Manager(), 0);
    r2.AttachEntry(&a.Manager(), 2);
    r3.AttachEntry(&b.Manager(), 1);

    EXPECT_TRUE(MMResourceCollection::PrepareAll());
    EXPECT_EQ(fLog, (std::vector<std::string>{"a prepare", "b prepare", "b commit ok", "b read 1",
                                              "a commit ok", "a read 0"}));
    EXPECT_TRUE(a.Cache().IsLoaded(0));
    EXPECT_FALSE(a.Cache().IsLoaded(1));
    EXPECT_TRUE(a.Cache().IsLoaded(2));
    EXPECT_TRUE(b.Cache().IsLoaded(1));
    EXPECT_FALSE(a.Cache().IsLocked(0));
    EXPECT_EQ(a.Cache().LockCount(2), 1); // the drawer's lock is still there
    EXPECT_FALSE(b.Cache().IsLocked(1));
    // Byte 59 is the last of the 60, so the whole block was filled with the entry's index.
    EXPECT_EQ(static_cast<uint8_t*>(b.Cache().EntryData(1))[59], 1);
    // Entries 0 and 2 of a take 100 bytes each and entry 1 of b takes 60.
    EXPECT_EQ(MMResourceCache::CachedBytes(), 260u);
    a.Cache().Unlock(2);
}

// One byte budget for all: the second collection cannot reserve its last
// entry while everything else is locked, so nothing is read anywhere, every
// new block is given back and no entry stays locked.
TEST_F(ResourceLoad, SecondCollectionFailingToPrepareUndoesEveryReservation) {
    TestCollection a("a", {100, 200, 100}, fLog);
    TestCollection b("b", {100, 200, 200, 500}, fLog);
    TestCollection c("c", {10}, fLog);
    a.Preload(0);
    a.Preload(2); // not in use: the budget may take it
    b.Preload(0);
    std::vector<MMResourceReference> references(7);
    references[0].AttachEntry(&a.Manager(), 0);
    references[1].AttachEntry(&a.Manager(), 1);
    references[2].AttachEntry(&b.Manager(), 0);
    references[3].AttachEntry(&b.Manager(), 1);
    references[4].AttachEntry(&b.Manager(), 2);
    references[5].AttachEntry(&b.Manager(), 3);
    references[6].AttachEntry(&c.Manager(), 0);
    MMResourceCache::SetByteLimit(1000);

    // The entries in use need 300 bytes in a and 1000 in b. That is 1300 against a budget of 1000,
    // even after the unused 100 bytes of a's entry 2 are purged.
    EXPECT_FALSE(MMResourceCollection::PrepareAll());
    // The failing collection gets no Commit, so it must undo its own reservations inside Prepare.
    // Only those prepared before it are told to give theirs back, and c is never asked.
    EXPECT_EQ(fLog, (std::vector<std::string>{"a prepare", "b prepare failed", "a commit not ok"}));

    // Entries that were loaded before stay loaded, unlocked.
    EXPECT_TRUE(a.Cache().IsLoaded(0));
    EXPECT_TRUE(b.Cache().IsLoaded(0));
    // Entries that got new blocks are unloaded again.
    EXPECT_FALSE(a.Cache().IsLoaded(1));
    EXPECT_FALSE(b.Cache().IsLoaded(1));
    EXPECT_FALSE(b.Cache().IsLoaded(2));
    EXPECT_FALSE(b.Cache().IsLoaded(3));
    // The unused block went to make room.
    EXPECT_FALSE(a.Cache().IsLoaded(2));
    EXPECT_TRUE(a.Cache().WasPurged(2));
    EXPECT_FALSE(c.Cache().IsLoaded(0));
    for (TestCollection* collection : {&a, &b, &c}) {
        for (int32_t i = 0; i < collection->Cache().EntryCount(); ++i) {
            EXPECT_FALSE(collection->Cache().IsLocked(i));
        }
    }
    // What remains is the two preloaded entries in use, 100 bytes in each of a and b.
    EXPECT_EQ(MMResourceCache::CachedBytes(), 200u);

    // With room for everything the next load succeeds.
    fLog.clear();
    MMResourceCache::SetByteLimit(2000);
    EXPECT_TRUE(MMResourceCollection::PrepareAll());
    EXPECT_TRUE(b.Cache().IsLoaded(3));
    EXPECT_TRUE(c.Cache().IsLoaded(0));
}

TEST_F(ResourceLoad, AFailedReadUnloadsOnlyThatEntry) {
    TestCollection a("a", {10, 20, 30}, fLog);
    a.fFailingRead = 1;
    MMResourceReference r0, r1, r2;
    r0.AttachEntry(&a.Manager(), 0);
    r1.AttachEntry(&a.Manager(), 1);
    r2.AttachEntry(&a.Manager(), 2);
    // Success means that every reservation was made. Reads happen afterwards in the commit, so a
    // failed one does not change the result.
    EXPECT_TRUE(MMResourceCollection::PrepareAll());
    EXPECT_TRUE(a.Cache().IsLoaded(0));
    EXPECT_FALSE(a.Cache().IsLoaded(1));
    EXPECT_TRUE(a.Cache().IsLoaded(2));
    EXPECT_FALSE(a.Cache().IsLocked(1));
    // Entries 0 and 2 hold 10 and 30 bytes; the 20 of the failed entry were given back.
    EXPECT_EQ(MMResourceCache::CachedBytes(), 40u);
}

TEST_F(ResourceLoad, CleanupUnloadsWhatIsNeitherUsedNorLocked) {
    TestCollection a("a", {10, 10, 10}, fLog);
    TestCollection b("b", {10}, fLog);
    a.Preload(0);
    a.Preload(1);
    a.Preload(2);
    b.Preload(0);
    MMResourceReference used;
    used.AttachEntry(&a.Manager(), 1);
    a.Cache().Lock(2);

    MMResourceCollection::CleanupAll();
    EXPECT_EQ(fLog, (std::vector<std::string>{"a cleanup", "b cleanup"}));
    EXPECT_FALSE(a.Cache().IsLoaded(0));
    // Cleanup unloads and does not purge, so the entry carries no purged mark.
    EXPECT_FALSE(a.Cache().WasPurged(0));
    EXPECT_TRUE(a.Cache().IsLoaded(1));
    EXPECT_TRUE(a.Cache().IsLoaded(2));
    EXPECT_FALSE(b.Cache().IsLoaded(0));
    a.Cache().Unlock(2);
}

TEST_F(ResourceLoad, CollectionsLeaveTheListWhenDestroyed) {
    TestCollection a("a", {10}, fLog);
    {
        TestCollection gone("gone", {10}, fLog);
    }
    TestCollection b("b", {10}, fLog);
    // Nothing is in use, so each collection is still prepared and committed but reads nothing. The
    // destroyed one must not appear, as the list would then lead to a dead object.
    EXPECT_TRUE(MMResourceCollection::PrepareAll());
    MMResourceCollection::CleanupAll();
    EXPECT_EQ(fLog, (std::vector<std::string>{"a prepare", "b prepare", "b commit ok", "a commit ok",
                                              "a cleanup", "b cleanup"}));
}

} // namespace

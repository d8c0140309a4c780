#include "foundation/MMResourceCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Every test starts with no budget and leaves none behind; each test's caches
// are its own, so the chain holds only them.
class ResourceCache : public ::testing::Test {
protected:
    void SetUp() override { MMResourceCache::SetByteLimit(0); }
    void TearDown() override { MMResourceCache::SetByteLimit(0); }
};

// A cache whose memory primitives count lock and unlock calls and can refuse
// blocks, as a heap that has run short would.
class TestCache : public MMResourceCache {
public:
    TestCache(const char* name, int16_t entryCount) : MMResourceCache(name, entryCount) {}
    ~TestCache() override { UnloadAll(); }

    MMBlockHandle AllocateBlock(int32_t index, uint32_t bytes) override {
        if (fRefusals > 0) {
            --fRefusals;
            return nullptr;
        }
        return MMResourceCache::AllocateBlock(index, bytes);
    }
    bool LockBlock(int32_t index, MMBlockHandle block) override {
        ++fBlockLocks;
        return !fRefuseLock && MMResourceCache::LockBlock(index, block);
    }
    void UnlockBlock(int32_t index, MMBlockHandle block) override {
        ++fBlockUnlocks;
        MMResourceCache::UnlockBlock(index, block);
    }

    int32_t fRefusals = 0; // how many allocations the heap refuses next
    bool fRefuseLock = false;
    int32_t fBlockLocks = 0;
    int32_t fBlockUnlocks = 0;
};

TEST_F(ResourceCache, NewEntriesAreEmptyAndStampedWithoutAdvancingTheClock) {
    const uint32_t clock = MMResourceCache::UseClock();
    TestCache cache("picture resource cache", 3);
    EXPECT_EQ(MMResourceCache::UseClock(), clock);
    EXPECT_STREQ(cache.Name().Text(), "picture resource cache");
    EXPECT_EQ(cache.EntryCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(cache.IsLoaded(i));
        EXPECT_FALSE(cache.IsUsed(i));
        EXPECT_EQ(cache.LockCount(i), 0);
        EXPECT_EQ(cache.LastUse(i), clock);
    }
}

// Entries live in blocks of 256; indexes outside the cache name nothing.
TEST_F(ResourceCache, EntriesAcrossBlocksAndOutsideTheCache) {
    TestCache cache("big", 600);
    for (int32_t i : {0, 255, 256, 511, 512, 599}) {
        ASSERT_TRUE(cache.Allocate(i, 8 + i)) << i;
        EXPECT_EQ(cache.EntrySizeInCache(i), static_cast<uint32_t>(8 + i));
    }
    EXPECT_EQ(MMResourceCache::CachedBytes(), 6u * 8 + 0 + 255 + 256 + 511 + 512 + 599);
    for (int32_t i : {-1, 600, 70000}) {
        EXPECT_FALSE(cache.Allocate(i, 8));
        EXPECT_FALSE(cache.Lock(i));
        EXPECT_FALSE(cache.IsLoaded(i));
        EXPECT_EQ(cache.EntryData(i), nullptr);
        cache.MarkUsed(i);
        EXPECT_FALSE(cache.IsUsed(i));
        cache.Unlock(i);
        cache.Unload(i);
    }
    cache.UnloadAll();
    EXPECT_EQ(MMResourceCache::CachedBytes(), 0u);
}

TEST_F(ResourceCache, LockingCountsAndOnlyTheLastUnlockUnlocksTheBlock) {
    TestCache cache("locks", 2);
    EXPECT_FALSE(cache.Lock(0)); // no block
    ASSERT_TRUE(cache.Allocate(0, 16));
    EXPECT_EQ(cache.LockCount(0), 0);
    ASSERT_TRUE(cache.Lock(0));
    ASSERT_TRUE(cache.Lock(0));
    EXPECT_EQ(cache.fBlockLocks, 1);
    EXPECT_EQ(cache.LockCount(0), 2);

    const uint32_t before = cache.LastUse(0);
    cache.Unlock(0);
    EXPECT_TRUE(cache.IsLocked(0));
    EXPECT_EQ(cache.fBlockUnlocks, 0);
    EXPECT_GT(cache.LastUse(0), before); // only stamped
    cache.Unlock(0);
    EXPECT_FALSE(cache.IsLocked(0));
    EXPECT_EQ(cache.fBlockUnlocks, 1);
    cache.Unlock(0); // not locked: nothing happens
    EXPECT_EQ(cache.LockCount(0), 0);
    EXPECT_EQ(cache.fBlockUnlocks, 1);

    // A block that does not lock gives false and no lock.
    cache.fRefuseLock = true;
    EXPECT_FALSE(cache.Lock(0));
    EXPECT_EQ(cache.LockCount(0), 0);
}

TEST_F(ResourceCache, PurgeFreesOnlyUnlockedBlocksAndMarksThem) {
    TestCache cache("purge", 2);
    ASSERT_TRUE(cache.Allocate(0, 100));
    ASSERT_TRUE(cache.Allocate(1, 40));
    ASSERT_TRUE(cache.Lock(1));
    EXPECT_EQ(cache.Purge(1), 0u);
    EXPECT_TRUE(cache.IsLoaded(1));
    EXPECT_EQ(cache.Purge(0), 100u);
    EXPECT_FALSE(cache.IsLoaded(0));
    EXPECT_TRUE(cache.WasPurged(0));
    EXPECT_EQ(MMResourceCache::CachedBytes(), 40u);
    // Allocating again clears the purged mark, so does Unload.
    ASSERT_TRUE(cache.Allocate(0, 10));
    EXPECT_FALSE(cache.WasPurged(0));
    cache.Purge(0);
    cache.Unload(0);
    EXPECT_FALSE(cache.WasPurged(0));
    cache.Unlock(1);
}

TEST_F(ResourceCache, ClearUsedPurgesAnAutoPurgeEntryUnlessLocked) {
    TestCache cache("auto", 2);
    ASSERT_TRUE(cache.Allocate(0, 10));
    ASSERT_TRUE(cache.Allocate(1, 10));
    for (int32_t i : {0, 1}) {
        cache.MarkUsed(i);
        cache.MarkAutoPurge(i);
    }
    ASSERT_TRUE(cache.Lock(1));
    cache.ClearUsed(0);
    cache.ClearUsed(1);
    EXPECT_FALSE(cache.IsLoaded(0));
    EXPECT_TRUE(cache.WasPurged(0));
    EXPECT_TRUE(cache.IsLoaded(1));
    EXPECT_FALSE(cache.IsUsed(1));
    cache.Unlock(1);

    // Without the auto-purge mark ClearUsed keeps the block.
    ASSERT_TRUE(cache.Allocate(0, 10));
    cache.MarkUsed(0);
    cache.ClearAutoPurge(0);
    EXPECT_FALSE(cache.IsAutoPurge(0));
    cache.ClearUsed(0);
    EXPECT_TRUE(cache.IsLoaded(0));
}

// With a budget of 1000 and 900 bytes in an unlocked, unused block, a new
// block of 200 bytes first purges that block.
TEST_F(ResourceCache, BudgetPurgesBeforeAllocating) {
    TestCache cache("budget", 2);
    ASSERT_TRUE(cache.Allocate(0, 900));
    MMResourceCache::SetByteLimit(1000);
    ASSERT_TRUE(cache.Allocate(1, 200));
    EXPECT_FALSE(cache.IsLoaded(0));
    EXPECT_TRUE(cache.WasPurged(0));
    EXPECT_EQ(MMResourceCache::CachedBytes(), 200u);
}

// The least recently used block goes first, whichever cache holds it; a use
// (lock and unlock) makes a block the most recent.
TEST_F(ResourceCache, BudgetPurgesTheLeastRecentlyUsedBlockAcrossCaches) {
    TestCache older("older", 3);
    TestCache newer("newer", 3);
    ASSERT_TRUE(older.Allocate(0, 100)); // oldest stamp
    ASSERT_TRUE(newer.Allocate(0, 100));
    ASSERT_TRUE(older.Allocate(1, 100));
    ASSERT_TRUE(newer.Allocate(1, 100));
    ASSERT_TRUE(older.Lock(0)); // used again: now the most recent
    older.Unlock(0);
    MMResourceCache::SetByteLimit(400);

    ASSERT_TRUE(older.Allocate(2, 100));
    EXPECT_FALSE(newer.IsLoaded(0));
    EXPECT_TRUE(older.IsLoaded(0));
    ASSERT_TRUE(newer.Allocate(2, 150));
    EXPECT_FALSE(older.IsLoaded(1));
    EXPECT_FALSE(newer.IsLoaded(1));
    EXPECT_TRUE(older.IsLoaded(0));
    EXPECT_EQ(MMResourceCache::CachedBytes(), 350u);
}

// Blocks nobody uses go before used ones; used ones go when nothing else
// can; locked and valuable blocks never go.
TEST_F(ResourceCache, PurgeOrderUsedLockedAndValuable) {
    TestCache cache("order", 5);
    for (int32_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(cache.Allocate(i, 10));
    }
    cache.MarkUsed(0);      // oldest, but used
    cache.MarkValuable(1);
    ASSERT_TRUE(cache.Lock(2));
    cache.MarkUsed(3);
    // Entry 4 is the newest and the only one unused, unlocked, not valuable.
    EXPECT_EQ(MMResourceCache::PurgeOne(), 10u);
    EXPECT_FALSE(cache.IsLoaded(4));
    EXPECT_EQ(MMResourceCache::PurgeOne(), 10u);
    EXPECT_FALSE(cache.IsLoaded(0)); // the older used block
    EXPECT_EQ(MMResourceCache::PurgeOne(), 10u);
    EXPECT_FALSE(cache.IsLoaded(3));
    EXPECT_EQ(MMResourceCache::PurgeOne(), 0u);
    EXPECT_TRUE(cache.IsLoaded(1));
    EXPECT_TRUE(cache.IsLoaded(2));

    // Beyond the budget with nothing purgeable: false, and the entry gets no
    // block.
    MMResourceCache::SetByteLimit(25);
    EXPECT_FALSE(cache.Allocate(4, 10));
    EXPECT_FALSE(cache.IsLoaded(4));
    EXPECT_TRUE(cache.IsLoaded(1));
    EXPECT_TRUE(cache.IsLoaded(2));
    cache.ClearValuable(1);
    EXPECT_FALSE(cache.IsValuable(1));
    cache.Unlock(2);
}

// On equal stamps the first entry met wins: caches newest first, entries from
// the highest index down.
TEST_F(ResourceCache, EqualStampsPurgeNewerCacheAndHigherIndexFirst) {
    TestCache older("older", 4);
    TestCache newer("newer", 4);
    const uint32_t stamp = MMResourceCache::UseClock() + 100;
    auto allocateAt = [&](TestCache& cache, int32_t i) {
        MMResourceCache::SetUseClockForTest(stamp);
        ASSERT_TRUE(cache.Allocate(i, 10));
    };
    allocateAt(older, 0);
    allocateAt(older, 3);
    allocateAt(newer, 1);
    allocateAt(newer, 2);
    EXPECT_EQ(older.LastUse(0), newer.LastUse(1));

    MMResourceCache::PurgeOne();
    EXPECT_FALSE(newer.IsLoaded(2));
    MMResourceCache::PurgeOne();
    EXPECT_FALSE(newer.IsLoaded(1));
    MMResourceCache::PurgeOne();
    EXPECT_FALSE(older.IsLoaded(3));
    EXPECT_TRUE(older.IsLoaded(0));
}

// When the heap refuses a block, one block is purged per refusal and the
// allocation tried again; when nothing can be purged the entry keeps the
// block it had.
TEST_F(ResourceCache, HeapRefusalPurgesAndRetries) {
    TestCache cache("heap", 3);
    ASSERT_TRUE(cache.Allocate(0, 100));
    ASSERT_TRUE(cache.Allocate(1, 50));
    ASSERT_TRUE(cache.Lock(1));
    cache.fRefusals = 1;
    ASSERT_TRUE(cache.Allocate(2, 70));
    EXPECT_FALSE(cache.IsLoaded(0));
    EXPECT_TRUE(cache.WasPurged(0));
    EXPECT_EQ(MMResourceCache::CachedBytes(), 120u);

    cache.Unlock(1);
    cache.Lock(2);
    cache.Lock(1);
    const MMBlockHandle old = cache.EntryBlock(2);
    cache.fRefusals = 1000;
    const uint32_t before = MMResourceCache::UseClock();
    EXPECT_FALSE(cache.Allocate(2, 500));
    EXPECT_EQ(cache.EntryBlock(2), old);
    EXPECT_EQ(cache.LastUse(2), before); // stamped all the same
    EXPECT_EQ(MMResourceCache::CachedBytes(), 120u);
    cache.fRefusals = 0;
    cache.Unlock(1);
}

// A new block for an entry that still has one replaces it; the old block and
// its bytes in the budget are given back.
TEST_F(ResourceCache, AllocatingALoadedEntryReplacesItsBlock) {
    TestCache cache("replace", 1);
    ASSERT_TRUE(cache.Allocate(0, 300));
    ASSERT_TRUE(cache.Allocate(0, 20));
    EXPECT_EQ(cache.EntrySizeInCache(0), 20u);
    EXPECT_EQ(MMResourceCache::CachedBytes(), 20u);
}

TEST_F(ResourceCache, SetByteLimitPurgesUntilTheBytesFitOrNothingCanGo) {
    TestCache cache("limit", 4);
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(cache.Allocate(i, 100));
    }
    ASSERT_TRUE(cache.Lock(3));
    MMResourceCache::SetByteLimit(250);
    EXPECT_EQ(MMResourceCache::CachedBytes(), 200u);
    EXPECT_FALSE(cache.IsLoaded(0));
    EXPECT_FALSE(cache.IsLoaded(1));
    MMResourceCache::SetByteLimit(50); // only the locked block is left
    EXPECT_EQ(MMResourceCache::CachedBytes(), 100u);
    EXPECT_TRUE(cache.IsLoaded(3));
    MMResourceCache::SetByteLimit(0);
    EXPECT_EQ(MMResourceCache::ByteLimit(), 0u);
    cache.Unlock(3);
}

// Once the clock has passed 0x7FFFFFFF, the next stamp first shifts every
// stamp of every cache and the clock right by 16 bits; the order stays.
TEST_F(ResourceCache, UseClockIsScaledDownAfterItsLimit) {
    const uint32_t saved = MMResourceCache::UseClock();
    MMResourceCache::SetUseClockForTest(0x40000000);
    TestCache other("other", 1); // never used: stamped 0x40000000
    TestCache cache("clock", 3);
    MMResourceCache::SetUseClockForTest(0x7FFE0000);
    ASSERT_TRUE(cache.Allocate(0, 10));
    MMResourceCache::SetUseClockForTest(0x7FFFFFFF);
    ASSERT_TRUE(cache.Allocate(1, 10)); // at the limit: not passed yet
    EXPECT_EQ(cache.LastUse(0), 0x7FFE0000u);
    EXPECT_EQ(cache.LastUse(1), 0x7FFFFFFFu);
    EXPECT_EQ(MMResourceCache::UseClock(), 0x80000000u);

    ASSERT_TRUE(cache.Allocate(2, 10));
    EXPECT_EQ(cache.LastUse(0), 0x7FFEu);
    EXPECT_EQ(cache.LastUse(1), 0x7FFFu);
    EXPECT_EQ(cache.LastUse(2), 0x8000u);
    EXPECT_EQ(other.LastUse(0), 0x4000u);
    EXPECT_EQ(MMResourceCache::UseClock(), 0x8001u);

    EXPECT_EQ(MMResourceCache::PurgeOne(), 10u);
    EXPECT_FALSE(cache.IsLoaded(0));
    EXPECT_EQ(MMResourceCache::PurgeOne(), 10u);
    EXPECT_FALSE(cache.IsLoaded(1));
    MMResourceCache::SetUseClockForTest(saved);
}

TEST_F(ResourceCache, DumpAppendsAReportOfEveryCache) {
    char folder[] = "/tmp/heapdumpXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const bool hadSaved = std::getenv("XDG_DATA_HOME") != nullptr;
    setenv("XDG_DATA_HOME", folder, 1);

    MMResourceCache::SetUseClockForTest(0x1000);
    TestCache first("first cache", 3);
    TestCache second("second cache", 2);
    ASSERT_TRUE(first.Allocate(0, 0x20)); // stamp 0x1000
    ASSERT_TRUE(first.Allocate(2, 0x30)); // stamp 0x1001
    first.MarkUsed(2);
    first.MarkValuable(2);
    first.MarkAutoPurge(2);
    ASSERT_TRUE(first.Lock(2));
    first.Purge(0);
    second.MarkUsed(1);
    MMResourceCache::SetByteLimit(0x10000);
    MMResourceCache::Dump();
    MMResourceCache::Dump();

    const std::string report =
        "==============\n"
        "time 4098\n"
        "max memory 65536\n"
        "cur memory 48\n"
        "cache second cache: 0\n"
        "itemCount 2\n"
        "00001 size(00000000) lastUsed(00001000) Used\n"
        "\n"
        "cache first cache: 1\n"
        "itemCount 3\n"
        "00000 size(00000000) lastUsed(00001000) Purged\n"
        "00002 size(00000030) lastUsed(00001001) Used Locked Valuable AutoPurge\n"
        "\n"
        "\n";
    const std::string path = std::string(folder) + "/papercraft/HEAPDUMP.TXT";
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), report + report);

    first.Unlock(2);
    std::remove(path.c_str());
    rmdir((std::string(folder) + "/papercraft").c_str());
    rmdir(folder);
    if (hadSaved) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

} // namespace

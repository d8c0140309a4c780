/*
 * Checks plat::CanRead and plat::CanWrite against real pages whose rights are known. The fixture
 * maps one block and gives its pages different rights. One test asks about ranges inside and
 * across those pages, and another changes the rights between questions. The last test uses no
 * mapped block and covers null and wrapping ranges.
 */
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Three adjacent pages: read-write, no access, read-only. mprotect splits the
// one mapping into three entries of the memory map, so ranges cross mapping
// boundaries.
class PlatMemory : public ::testing::Test {
protected:
    void SetUp() override {
        fPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        void* base = ::mmap(nullptr, 4 * fPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(base, MAP_FAILED);
        fBase = static_cast<unsigned char*>(base);
        ASSERT_EQ(::mprotect(fBase + fPage, fPage, PROT_NONE), 0);
        ASSERT_EQ(::mprotect(fBase + 2 * fPage, fPage, PROT_READ), 0);
        ASSERT_EQ(::mprotect(fBase + 3 * fPage, fPage, PROT_READ | PROT_EXEC), 0);
    }
    void TearDown() override {
        // TearDown runs even after a fatal failure in SetUp; fBase is still null if mmap failed.
        if (fBase) {
            ::munmap(fBase, 4 * fPage);
        }
    }

    size_t fPage = 0;
    unsigned char* fBase = nullptr;
};

TEST_F(PlatMemory, ChecksEveryPageOfTheRange) {
    unsigned char* rw = fBase;
    unsigned char* none = fBase + fPage;
    unsigned char* ro = fBase + 2 * fPage;
    unsigned char* rx = fBase + 3 * fPage;
    struct Case {
        const char* fName;
        const void* fAddress;
        size_t fCount;
        bool fReadable;
        bool fWritable;
    };
    // Ranges that cross an edge start just before it: two bytes from fPage - 1 touch one byte of
    // each page, so a single forbidden byte must refuse the whole range. An empty range touches
    // nothing and passes even in the no-access page.
    const Case cases[] = {
        {"whole read-write page", rw, fPage, true, true},
        {"last byte of read-write page", rw + fPage - 1, 1, true, true},
        {"read-write into no-access", rw + fPage - 1, 2, false, false},
        {"no-access page", none + 10, 1, false, false},
        {"read-only page", ro, fPage, true, false},
        {"read-only into read-exec (two mappings)", ro + fPage - 4, 8, true, false},
        {"read-only and read-exec pages", ro, 2 * fPage, true, false},
        {"empty range in no-access page", none, 0, true, true},
        {"read-exec page", rx, fPage, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        EXPECT_EQ(plat::CanRead(c.fAddress, c.fCount), c.fReadable);
        EXPECT_EQ(plat::CanWrite(c.fAddress, c.fCount), c.fWritable);
    }
}

TEST_F(PlatMemory, SeesTheMapAsItIsNow) {
    EXPECT_FALSE(plat::CanWrite(fBase + 2 * fPage, 1));
    ASSERT_EQ(::mprotect(fBase + 2 * fPage, fPage, PROT_READ | PROT_WRITE), 0);
    EXPECT_TRUE(plat::CanWrite(fBase + 2 * fPage, 1));
    EXPECT_FALSE(plat::CanWrite(fBase, 3 * fPage)) << "the no-access page still lies between";
    // TearDown unmaps all four pages again, which munmap accepts although this one is already
    // gone.
    ASSERT_EQ(::munmap(fBase + 2 * fPage, fPage), 0);
    EXPECT_FALSE(plat::CanRead(fBase + 2 * fPage, 1)) << "an unmapped page is not readable";
}

TEST(PlatMemoryRange, RefusesNullAndWrappingRanges) {
    EXPECT_FALSE(plat::CanRead(nullptr, 1));
    EXPECT_FALSE(plat::CanWrite(nullptr, 16));
    int local = 0;
    EXPECT_TRUE(plat::CanRead(&local, sizeof local));
    EXPECT_TRUE(plat::CanWrite(&local, sizeof local));
    EXPECT_FALSE(plat::CanRead(&local, SIZE_MAX)) << "a range that wraps around is refused";
    // Four bytes from here end exactly at the top address, so start plus count wraps to 0.
    const uintptr_t top = UINTPTR_MAX - 3;
    EXPECT_FALSE(plat::CanRead(reinterpret_cast<const void*>(top), 4));
}

} // namespace

// The tablet loader on a platform without a tablet library.

#include "foundation/WinTab.h"

#include <gtest/gtest.h>

namespace {

TEST(WinTab, ReportsNoTabletAndEveryEntryAnswersLikeAnAbsentLibrary) {
    EXPECT_FALSE(WinTabLoad());
    EXPECT_FALSE(WinTabIsLoaded());
    for (int32_t index = -1; index <= kWinTabEntryCount; ++index) {
        WinTabEntry entry = WinTabEntryAt(index);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry(1, 2, nullptr), 0) << index;
    }
    WinTabUnload();
    EXPECT_FALSE(WinTabIsLoaded());
    EXPECT_EQ(WinTabEntryAt(0)(), 0);
}

} // namespace

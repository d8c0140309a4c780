/*
 * Checks how resource time stamps are packed into 32 bits, named and looked up. A name is built
 * from an extension and a file number and is the key into a table of known stamps. That table is
 * state set by one call and read by later ones, so the lookup test clears it before it ends.
 */
#include "foundation/MMResourceTimeStamp.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(MMResourceTimeStampTest, PacksEachFieldIntoItsBits) {
    // The month counts from 0, the day from 1. For 1999 the year field is 1999 - 1990 = 9, shifted
    // left by 26. For 2054 it would be 64, which six bits cannot hold, so it becomes 0 as for
    // 1990.
    const struct {
        int32_t year, month0, day, hour, minute, second;
        uint32_t packed;
    } kCases[] = {
        {1999, 11, 31, 23, 59, 59, 0x26FF7EFBu},
        {1990, 0, 1, 0, 0, 0, 0x00020000u},
        {2053, 11, 31, 23, 59, 59, 0xFEFF7EFBu}, // the last year the field holds
        {2054, 0, 1, 0, 0, 0, 0x00020000u},      // masked: the years wrap
        {2000, 1, 29, 12, 30, 15, (10u << 26) | (1u << 22) | (29u << 17) | (12u << 12) | (30u << 6) | 15u},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(MMPackTimeStamp(c.year, c.month0, c.day, c.hour, c.minute, c.second), c.packed) << c.year;
    }
}

TEST(MMResourceTimeStampTest, CurrentStampIsTheLocalTimeNow) {
    auto pack = [](std::time_t t) {
        std::tm local{};
        EXPECT_NE(localtime_r(&t, &local), nullptr);
        return MMPackTimeStamp(local.tm_year + 1900, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min,
                               local.tm_sec);
    };
    const std::time_t before = std::time(nullptr);
    const uint32_t stamp = MMCurrentTimeStamp();
    const std::time_t after = std::time(nullptr);
    bool matched = false;
    // The clock may tick between the calls, so the stamp may match a second anywhere from before
    // to after.
    for (std::time_t t = before; t <= after && !matched; ++t) {
        matched = stamp == pack(t);
    }
    EXPECT_TRUE(matched) << std::hex << stamp;
}

TEST(MMResourceTimeStampTest, NamesStampsAfterExtensionAndFileNumber) {
    const struct {
        const char* extension;
        uint16_t number;
        const char* name;
    } kCases[] = {
        {"MMP", 200, "MM_TIMESTAMP_MMP_00C8"},
        {"MMA", 1712, "MM_TIMESTAMP_MMA_06B0"},
        {"MMS", 0, "MM_TIMESTAMP_MMS_0000"},
        {"MMB", 0xFFFF, "MM_TIMESTAMP_MMB_FFFF"},
    };
    for (const auto& c : kCases) {
        char name[kMMTimeStampNameCapacity];
        ASSERT_TRUE(MMTimeStampName(c.extension, c.number, name, sizeof name));
        EXPECT_STREQ(name, c.name);
        EXPECT_TRUE(MMIsTimeStampName(name));
    }
    // Seven characters and the terminator fit into 8 bytes: the call reports failure but still
    // leaves a cut, terminated name.
    char small[8];
    EXPECT_FALSE(MMTimeStampName("MMP", 1, small, sizeof small));
    EXPECT_STREQ(small, "MM_TIME");
    EXPECT_FALSE(MMIsTimeStampName("MM_TIMESTAM"));
    EXPECT_FALSE(MMIsTimeStampName(nullptr));
    EXPECT_FALSE(MMIsTimeStampName(MMRegisterTimeStampName()));
    EXPECT_STREQ(MMRegisterTimeStampName(), "MM_REGISTER_TIMESTAMP");
}

TEST(MMResourceTimeStampTest, LooksUpKnownStampsWhateverTheirValues) {
    EXPECT_FALSE(MMLookUpTimeStamp("MMP", 200, 0, 0));
    // The empty name ends the table. The second stamp is 0 and must still be found: a hit depends
    // on the name alone.
    const MMKnownTimeStamp kStamps[] = {
        {"MM_TIMESTAMP_MMP_00C8", 0x26FF7EFBu},
        {"MM_TIMESTAMP_MMS_0000", 0},
        {"", 0},
    };
    MMSetKnownTimeStamps(kStamps);
    EXPECT_TRUE(MMLookUpTimeStamp("MMP", 200, 0x26FF7EFBu, 0));
    EXPECT_TRUE(MMLookUpTimeStamp("MMP", 200, 1, 2)); // other stamps change nothing
    EXPECT_TRUE(MMLookUpTimeStamp("MMS", 0, 0, 0));
    EXPECT_FALSE(MMLookUpTimeStamp("MMP", 201, 0, 0));
    MMSetKnownTimeStamps(nullptr);
    EXPECT_FALSE(MMLookUpTimeStamp("MMP", 200, 0, 0));
}

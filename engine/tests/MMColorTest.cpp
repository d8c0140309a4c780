/*
 * Checks how a colour's index decides its kind and how ColorRef and comparison follow from that:
 * -1 means RGB, 0 and up a palette entry, and the values tried below -1 no colour. The channel
 * tests rest on the memory order blue, green, red, spare, in which the spare byte never counts for
 * equality. The palette tests apply the same comparison and a byte reversal to 256 such entries.
 */
#include "engine/MMColor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(MMColor, DefaultIsNoColor) {
    const MMColor none;
    EXPECT_EQ(none.fIndex, -2);
    EXPECT_FALSE(none.IsSet());
    EXPECT_FALSE(none.IsRGB());
    EXPECT_EQ(none.ColorRef(), 0x0100FFFEu);
}

TEST(MMColor, KindsByIndex) {
    // Without RGB the value is 0x01000000 plus the index as 16 unsigned bits: -2 becomes 0xFFFE,
    // giving 0x0100FFFE.
    struct { int16_t index; bool set, rgb; uint32_t colorRef; } cases[] = {
        {-2, false, false, 0x0100FFFEu},
        {-3, false, false, 0x0100FFFDu},
        {0, true, false, 0x01000000u},
        {255, true, false, 0x010000FFu},
    };
    for (const auto& c : cases) {
        const MMColor color = MMColor::MMColorFromIndex(c.index);
        EXPECT_EQ(color.IsSet(), c.set) << c.index;
        EXPECT_EQ(color.IsRGB(), c.rgb) << c.index;
        EXPECT_EQ(color.ColorRef(), c.colorRef) << c.index;
    }
    // Black has all channels 0 and is still a set colour; only the index tells.
    EXPECT_TRUE(MMColor::MMColorFromRGB(0, 0, 0).IsSet());
    EXPECT_TRUE(MMColor::MMColorFromRGB(0, 0, 0).IsRGB());
}

TEST(MMColor, RGBIsStoredBlueGreenRedAndReportedAsGdiValue) {
    const MMColor color = MMColor::MMColorFromRGB(0x11, 0x22, 0x33);
    EXPECT_EQ(color.fIndex, -1);
    EXPECT_EQ(color.fRGB.fBlue, 0x33);
    EXPECT_EQ(color.fRGB.fGreen, 0x22);
    EXPECT_EQ(color.fRGB.fRed, 0x11);
    EXPECT_EQ(color.ColorRef(), 0x00332211u);  // red lowest

    const MMRGB rgb = MMRGB::MMRGBFromValues(0x11, 0x22, 0x33);
    uint8_t bytes[4];
    // Copying the raw bytes checks the memory order itself, which the field names alone would not
    // show.
    std::memcpy(bytes, &rgb, 4);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x11);
}

TEST(MMColor, FromPixelKeepsPixelByteOrder) {
    // The lowest byte of the pixel is blue, while in a GDI value the lowest is red, so the two
    // cannot be exchanged.
    const MMColor color = MMColor::MMColorFromPixel(0x44332211u);
    EXPECT_TRUE(color.IsRGB());
    EXPECT_EQ(color.fRGB.fBlue, 0x11);
    EXPECT_EQ(color.fRGB.fGreen, 0x22);
    EXPECT_EQ(color.fRGB.fRed, 0x33);
    EXPECT_EQ(color.fRGB.fSpare, 0x44);
    EXPECT_EQ(color.ColorRef(), 0x00112233u);  // a pixel is not a GDI value
    EXPECT_EQ(color, MMColor::MMColorFromRGB(0x33, 0x22, 0x11));
}

TEST(MMColor, EqualityIgnoresSpareByteAndUnusedRGB) {
    MMColor a = MMColor::MMColorFromPixel(0x00102030u);
    MMColor b = MMColor::MMColorFromPixel(0xFF102030u);
    EXPECT_TRUE(a == b);  // differ only in the spare byte
    EXPECT_FALSE(a == MMColor::MMColorFromPixel(0x00102031u));

    MMColor p = MMColor::MMColorFromIndex(3);
    MMColor q = MMColor::MMColorFromIndex(3);
    p.fRGB = MMRGB::MMRGBFromValues(1, 2, 3);
    q.fRGB = MMRGB::MMRGBFromValues(9, 8, 7);
    EXPECT_TRUE(p == q);  // the RGB part of a palette colour is not used
    EXPECT_FALSE(p == MMColor::MMColorFromIndex(4));

    MMColor rgbWithThree = MMColor::MMColorFromRGB(1, 2, 3);
    EXPECT_FALSE(rgbWithThree == p);  // index -1 against index 3 with the same bytes
    EXPECT_TRUE(MMColor() == MMColor());
}

TEST(MMPalette256, EqualityIgnoresTheFourthByte) {
    MMPalette256 a;
    for (int i = 0; i < 256; ++i) a.fEntries[i] = MMRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    MMPalette256 b = a;
    EXPECT_TRUE(a == b);
    b.fEntries[200].fSpare = 255;
    EXPECT_TRUE(a == b);
    // Changes a single bit in the last entry, so the comparison has to run through index 255 to
    // notice it.
    b.fEntries[255].fRed ^= 1;
    EXPECT_FALSE(a == b);
}

TEST(MMPalette256, SwapByteOrderReversesEachEntry) {
    MMPalette256 palette;
    // Blue, green, red, spare of 1, 2, 3, i must become i, 3, 2, 1. As i differs for each entry,
    // this also shows that entries keep their places.
    for (int i = 0; i < 256; ++i) palette.fEntries[i] = MMRGB{1, 2, 3, uint8_t(i)};
    palette.SwapByteOrder();
    for (int i = 0; i < 256; ++i) {
        const MMRGB& e = palette.fEntries[i];
        EXPECT_EQ(e.fBlue, i);
        EXPECT_EQ(e.fGreen, 3);
        EXPECT_EQ(e.fRed, 2);
        EXPECT_EQ(e.fSpare, 1);
    }
}

}  // namespace

/*
 * Checks the byte form, the defaults and the equality of font and style records. Written turns a
 * record into bytes and ReadFrom turns bytes back into a record, so a test can compare the exact
 * layout, make a round trip, or damage the bytes in between and see what the reader does. Both
 * helpers take a FontInfo reference yet handle the colour and justification of a StyleInfo,
 * because reading and writing dispatch to the actual type.
 */
#include "engine/FontInfo.h"

#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

StyleInfo Style(const char* face, int16_t size, uint8_t bold, uint8_t italic, uint8_t underline, MMColor colour,
                int32_t justification) {
    StyleInfo style;
    style.SetFace(face);
    style.fSize = size;
    style.fBold = bold;
    style.fItalic = italic;
    style.fUnderline = underline;
    style.fColour = colour;
    style.fJustification = justification;
    return style;
}

Bytes Written(const FontInfo& info) {
    FSGrowableMemory memory(16, 0);
    EXPECT_TRUE(info.Write(memory));
    // The bytes are copied out because memory is gone once the function returns.
    return Bytes(memory.Data(), memory.Data() + memory.Size());
}

// Reads bytes (swapped as after an "MM" mark when swap is set) into info.
bool ReadFrom(const Bytes& bytes, FontInfo& info, bool swap = false, int32_t* left = nullptr) {
    // UUMemory is given a writable pointer, so it works on a copy, which has to outlive it.
    Bytes copy = bytes;
    UUMemory memory(copy.data(), static_cast<int32_t>(copy.size()));
    memory.SetSwapBytes(swap);
    const bool ok = info.Read(memory);
    // The bytes not consumed; 0 means that the reader stopped exactly at the end.
    if (left != nullptr) *left = static_cast<int32_t>(copy.size()) - memory.Tell();
    return ok;
}

TEST(FontInfo, DefaultsAreEmptyFaceSizeZeroBlackLeft) {
    const StyleInfo style;
    EXPECT_STREQ(style.fFace, "");
    EXPECT_EQ(style.fSize, 0);
    EXPECT_EQ(style.fBold + style.fItalic + style.fUnderline, 0);
    EXPECT_TRUE(style.fColour == MMColor::MMColorFromRGB(0, 0, 0));
    EXPECT_EQ(style.fJustification, StyleInfo::kJustifyLeft);
    // The shared default must match a freshly constructed style.
    EXPECT_TRUE(DefaultStyleInfo().Equals(style));
}

TEST(FontInfo, StreamFormFieldByField) {
    const StyleInfo style = Style("Ab", 18, 1, 0, 1, MMColor::MMColorFromRGB(0x11, 0x22, 0x33), 2);
    // Beyond the face the form takes 15 bytes: 2 for the length, 5 for size and flags, 4 for the
    // colour and 4 for the justification. With the 3 bytes of "Ab" and its zero that makes 18.
    const Bytes expected = {3, 0, 'A', 'b', 0,           // face length with the zero, face
                            18, 0, 1, 0, 1,              // size, bold, italic, underline
                            0x33, 0x22, 0x11, 0,         // blue, green, red, fourth byte
                            2, 0, 0, 0};                 // justification
    EXPECT_EQ(Written(style), expected);

    StyleInfo back;
    ASSERT_TRUE(ReadFrom(expected, back));
    EXPECT_TRUE(back.Equals(style));

    // The same values in the other byte order read the same after "MM".
    const Bytes swapped = {0, 3, 'A', 'b', 0, 0, 18, 1, 0, 1, 0, 0x11, 0x22, 0x33, 0, 0, 0, 2};
    // Only the numbers of several bytes are reversed; the face and the one-byte flags stay put.
    // The colour counts as one 32-bit number, so it turns from 33 22 11 00 into 00 11 22 33.
    StyleInfo fromSwapped;
    ASSERT_TRUE(ReadFrom(swapped, fromSwapped, true));
    EXPECT_TRUE(fromSwapped.Equals(style));
}

TEST(FontInfo, RoundTripsAndNormalisesWhatItReads) {
    // 255 characters is the longest face the field keeps, next to its closing zero.
    const std::string longest(255, 'x');
    const StyleInfo cases[] = {
        Style("", 0, 0, 0, 0, MMColor::MMColorFromRGB(0, 0, 0), 0),
        Style("DejaVu Sans", -12, 1, 1, 1, MMColor::MMColorFromRGB(255, 128, 1), 1),
        Style(longest.c_str(), 32767, 0, 1, 0, MMColor::MMColorFromRGB(9, 8, 7), 7),
    };
    for (const StyleInfo& style : cases) {
        SCOPED_TRACE(style.fFace);
        StyleInfo back;
        ASSERT_TRUE(ReadFrom(Written(style), back));
        EXPECT_TRUE(back.Equals(style));
        // The last case stores justification 7, which must come back unchanged.
        EXPECT_EQ(back.fJustification, style.fJustification);
    }
    // A face of 255 characters is written with face length 256.
    const Bytes longForm = Written(cases[2]);
    // The length is stored low byte first and counts the zero: 255 + 1 = 256, so the bytes are 0
    // and 1.
    EXPECT_EQ(longForm[0] | (longForm[1] << 8), 256);

    // Flags stored as other non-zero bytes read back as 1.
    Bytes flags = Written(cases[0]);
    // With an empty face the length takes bytes 0 and 1, the zero byte 2 and the size bytes 3 and
    // 4, which puts bold at 5, italic at 6 and underline at 7.
    flags[5] = 7;
    flags[6] = 0x80;
    StyleInfo back;
    ASSERT_TRUE(ReadFrom(flags, back));
    EXPECT_EQ(back.fBold, 1);
    EXPECT_EQ(back.fItalic, 1);
    EXPECT_EQ(back.fUnderline, 0);
}

TEST(FontInfo, APaletteColourComesBackAsRGBWithTheSameRGBPart) {
    StyleInfo style = Style("F", 10, 0, 0, 0, MMColor::MMColorFromRGB(10, 20, 30), 0);
    style.fColour.fIndex = 5; // a palette entry whose RGB part is still set
    StyleInfo back;
    ASSERT_TRUE(ReadFrom(Written(style), back));
    // The palette index does not survive the stream: reading marks the colour as plain RGB.
    EXPECT_EQ(back.fColour.fIndex, MMColor::kRGBIndex);
    EXPECT_EQ(back.fColour.fRGB.fRed, 10);
    EXPECT_EQ(back.fColour.fRGB.fGreen, 20);
    EXPECT_EQ(back.fColour.fRGB.fBlue, 30);
    EXPECT_FALSE(back.Equals(style)); // the palette index differs
}

TEST(FontInfo, AStoredFaceLongerThanTheFieldIsCutAndTheRestSkipped) {
    const std::string face(300, 'q');
    // The stored length is 301, the 300 characters and the zero, written low byte first.
    Bytes bytes = {static_cast<uint8_t>(301 & 0xFF), static_cast<uint8_t>(301 >> 8)};
    bytes.insert(bytes.end(), face.begin(), face.end());
    bytes.push_back(0);
    // Size 24, bold and italic set, underline clear, four colour bytes, then justification 1.
    const Bytes tail = {24, 0, 1, 1, 0, 1, 2, 3, 0, 1, 0, 0, 0};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    StyleInfo back;
    // Starts at -1 so that the final check for 0 cannot pass unless ReadFrom has set it.
    int32_t left = -1;
    ASSERT_TRUE(ReadFrom(bytes, back, false, &left));
    EXPECT_EQ(std::strlen(back.fFace), 255u);
    // Right only if the reader passed over the 46 face bytes it did not keep (301 - 255);
    // otherwise the size would be made of letters.
    EXPECT_EQ(back.fSize, 24);
    EXPECT_EQ(back.fJustification, 1);
    EXPECT_EQ(left, 0);
}

TEST(FontInfo, EveryCutOfTheStreamFormFailsAndANegativeLengthIsRefused) {
    const Bytes whole = Written(Style("Serif", 11, 1, 0, 0, MMColor::MMColorFromRGB(1, 2, 3), 1));
    // Stops one short of the whole form, so the last cut lacks just the final byte of the
    // justification.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        StyleInfo back;
        EXPECT_FALSE(ReadFrom(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), back))
            << "cut at " << cut;
    }
    Bytes negative = whole;
    // Both length bytes at 0xFF read as -1 in a signed 16-bit value.
    negative[0] = 0xFF;
    negative[1] = 0xFF;
    StyleInfo back;
    EXPECT_FALSE(ReadFrom(negative, back));
}

TEST(FontInfo, EqualityTakesLetterCaseAndEveryField) {
    const StyleInfo base = Style("Arial", 12, 0, 0, 0, MMColor::MMColorFromRGB(0, 0, 0), 0);
    EXPECT_TRUE(base.Equals(base));
    StyleInfo other = base;
    other.SetFace("arial");
    EXPECT_FALSE(other.Equals(base)) << "faces that differ only in case";
    // Each change starts from a fresh copy of base, so that a single field differs at a time.
    other = base;
    other.fUnderline = 1;
    EXPECT_FALSE(other.Equals(base));
    other = base;
    other.fColour = MMColor::MMColorFromRGB(0, 0, 1);
    EXPECT_FALSE(other.Equals(base));
    // Through a FontInfo reference the comparison leaves out the colour, the one field that
    // differs here.
    EXPECT_TRUE(static_cast<const FontInfo&>(other).Equals(base)) << "the font alone is equal";
    other = base;
    other.fJustification = 2;
    EXPECT_FALSE(other.Equals(base));
}

} // namespace

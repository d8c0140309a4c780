#pragma once
// The font families installed on the machine, as the display offers them to
// the text tools: one entry for each family and each character set it
// covers, with its pitch and family class and whether it is an outline font.
//
// Character sets are the numbers the programs' font data uses (0 Western, 161
// Greek, 204 Cyrillic, ...); a family is reported once for each of the sets
// below whose script it covers, the Western set first, and once with the
// default set (1) when it covers none of them. Families private to the system
// (names the font configuration hides), generic names that stand for another
// family ("Sans Serif") and families whose names the active system code page
// cannot hold (they could not be asked for by name) are left out. Names are in the system code page (CodePage.h), without the foundry
// the font configuration may add to tell equal names apart, so a name may be
// reported more than once for one set.
//
// Threads: any thread may call FontFamilies; it needs the Qt application,
// made headless on first use when the program has made no GuiSession (see
// Font.h). The caller owns the returned list.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// --- Character sets ---------------------------------------------------------------
inline constexpr uint8_t kAnsiCharSet = 0;
inline constexpr uint8_t kDefaultCharSet = 1;
inline constexpr uint8_t kSymbolCharSet = 2;
inline constexpr uint8_t kShiftJisCharSet = 128;
inline constexpr uint8_t kHangulCharSet = 129;
inline constexpr uint8_t kGb2312CharSet = 134;
inline constexpr uint8_t kChineseBig5CharSet = 136;
inline constexpr uint8_t kGreekCharSet = 161;
inline constexpr uint8_t kVietnameseCharSet = 163;
inline constexpr uint8_t kHebrewCharSet = 177;
inline constexpr uint8_t kArabicCharSet = 178;
inline constexpr uint8_t kRussianCharSet = 204;
inline constexpr uint8_t kThaiCharSet = 222;

// --- Pitch (low two bits) and family class (high four bits) ----------------------
inline constexpr uint8_t kFixedPitch = 0x01;
inline constexpr uint8_t kVariablePitch = 0x02;
inline constexpr uint8_t kFamilyDontCare = 0x00;
inline constexpr uint8_t kFamilyModern = 0x30; // fixed-pitch faces

struct FontFamily {
    std::string face;           // system code page
    uint8_t pitchAndFamily = 0; // kFixedPitch | kFamilyModern, or kVariablePitch | kFamilyDontCare
    uint8_t charSet = kDefaultCharSet;
    // An outline face (TrueType or OpenType) that is drawn well at any size;
    // false for a bitmap face.
    bool scalable = false;
};

// The installed families in the order of the system's font configuration
// (see above); empty when there is none.
std::vector<FontFamily> FontFamilies();

} // namespace plat

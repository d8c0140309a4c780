#pragma once
// The font list of the text tools: the outline font families installed on
// the machine, one entry per face name, sorted by face name in the user's
// locale. The application fills its list once at start-up (EnumerateFonts);
// the design scene's font choices read it.
//
// Enumeration takes what the platform reports (platform/FontList.h: one
// report per family and character set) and keeps outline faces only; bitmap
// faces and vertical variants (names starting with '@') are skipped. Sorting
// brings the reports of one face together, and thinning keeps one of them:
// the first with the Western or the default character set, else the last.
//
// Before that, EnumerateFonts keeps only the faces a greeting can be
// written in (WritableFamilies): families reported for the Western set or
// for the set of the user's code page, so symbol and picture fonts go; and
// a family that only narrows or lightens another one listed ("DejaVu Sans
// Condensed" beside "DejaVu Sans") goes too, as the same face under a
// second name.
//
// Threads: the list belongs to its owner's thread (the UI thread, which fills
// it before the stage thread reads it); these functions take no lock.
// Ownership: the list owns its entries.

#include "foundation/UUList.h"
#include "platform/FontList.h"

#include <cstdint>
#include <vector>

// One font family.
struct EnumFont {
    static constexpr uint32_t kFaceNameSize = 32;

    // NUL-terminated, at most 31 bytes (whole characters).
    char fFaceName[kFaceNameSize];
    uint8_t fPitchAndFamily;
    uint8_t fCharSet;
};

// The list's order: face names compared in the user's locale (-1, 0, 1).
int CompareEnumFonts(const EnumFont* a, const EnumFont* b);

// Fills the list with the display's families (appended to what it holds),
// sorts and thins it; returns the number of entries.
int32_t EnumerateFonts(UUList<EnumFont>& list);
// The same over a given report instead of the platform's.
int32_t EnumerateFonts(UUList<EnumFont>& list, const std::vector<plat::FontFamily>& reported);

// The families of the report a greeting can be written in (see above), for
// the code page (0: the active one).
std::vector<plat::FontFamily> WritableFamilies(const std::vector<plat::FontFamily>& reported, int codePage = 0);

// The enumeration step: appends an entry for each reported outline face
// whose name does not start with '@', its name cut to 31 bytes.
void EnumerateDisplayFontFamilies(UUList<EnumFont>& list);
void EnumerateDisplayFontFamilies(UUList<EnumFont>& list, const std::vector<plat::FontFamily>& reported);

// The thinning step, on a sorted list: of neighbours with the same face name
// (compared byte for byte), the earlier one stays when its character set is
// Western (0) or default (1), else the later one; so in a run of one name
// the first entry with set 0 or 1 survives, else the last of the run.
void RemoveDuplicateFonts(UUList<EnumFont>& list);

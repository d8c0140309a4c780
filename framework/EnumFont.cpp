#include "framework/EnumFont.h"

#include "foundation/UUText.h"

#include <cstring>

int CompareEnumFonts(const EnumFont* a, const EnumFont* b) {
    return UUCompareStrings(a->fFaceName, b->fFaceName);
}

int32_t EnumerateFonts(UUList<EnumFont>& list) {
    return EnumerateFonts(list, plat::FontFamilies());
}

int32_t EnumerateFonts(UUList<EnumFont>& list, const std::vector<plat::FontFamily>& reported) {
    EnumerateDisplayFontFamilies(list, reported);
    list.Sort(&CompareEnumFonts);
    RemoveDuplicateFonts(list);
    return list.Count();
}

void EnumerateDisplayFontFamilies(UUList<EnumFont>& list) {
    EnumerateDisplayFontFamilies(list, plat::FontFamilies());
}

void EnumerateDisplayFontFamilies(UUList<EnumFont>& list, const std::vector<plat::FontFamily>& reported) {
    for (const plat::FontFamily& family : reported) {
        if (!family.scalable || family.face.empty() || family.face[0] == '@') {
            continue;
        }
        EnumFont font = {};
        // Whole characters only: a cut double-byte character would leave a
        // lead byte that swallows the terminating NUL.
        (void)UUCopyString(family.face.c_str(), font.fFaceName, EnumFont::kFaceNameSize);
        font.fPitchAndFamily = family.pitchAndFamily;
        font.fCharSet = family.charSet;
        list.PushBack(font);
    }
}

void RemoveDuplicateFonts(UUList<EnumFont>& list) {
    if (list.Count() < 2) {
        return;
    }
    UUList<EnumFont>::Iterator earlier = list.Begin();
    UUList<EnumFont>::Iterator later = earlier;
    ++later;
    while (later != list.End()) {
        const EnumFont* e = earlier.Value();
        const EnumFont* f = later.Value();
        if (std::strcmp(e->fFaceName, f->fFaceName) != 0) {
            earlier = later;
            ++later;
        } else if (e->fCharSet == plat::kAnsiCharSet || e->fCharSet == plat::kDefaultCharSet) {
            later = list.Erase(later);
        } else {
            list.Erase(earlier);
            earlier = later;
            ++later;
        }
    }
}

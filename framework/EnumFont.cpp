/*
 * Turns the platform's font reports into a sorted list with one entry per face name.
 * EnumerateFonts filters the reports by character set and style words, copies the outline faces
 * into entries, then sorts and thins. Thinning compares neighbours only, so it relies on the sort
 * before it. Entries the list already held are sorted and thinned along with the new ones.
 * EnumerateDisplayFontFamilies called directly skips the filter, the sort and the thinning.
 */
#include "framework/EnumFont.h"

#include "foundation/UUText.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

int CompareEnumFonts(const EnumFont* a, const EnumFont* b) {
    return UUCompareStrings(a->fFaceName, b->fFaceName);
}

int32_t EnumerateFonts(UUList<EnumFont>& list) {
    return EnumerateFonts(list, plat::FontFamilies());
}

namespace {

// The character set of a code page whose script is not Latin; the Western
// set for the others.
uint8_t CharSetOfCodePage(int codePage) {
    switch (codePage) {
    case 874: return plat::kThaiCharSet;
    case 932: return plat::kShiftJisCharSet;
    case 936: return plat::kGb2312CharSet;
    case 949: return plat::kHangulCharSet;
    case 950: return plat::kChineseBig5CharSet;
    case 1251: return plat::kRussianCharSet;
    case 1253: return plat::kGreekCharSet;
    case 1255: return plat::kHebrewCharSet;
    case 1256: return plat::kArabicCharSet;
    default: return plat::kAnsiCharSet;
    }
}

// Words that name a width or weight of a family, not a face of its own.
bool IsStyleWord(std::string_view word) {
    static constexpr std::string_view kWords[] = {"Condensed", "SemiCondensed", "Semi", "Extra", "Ultra",
                                                  "Narrow",    "Light",         "ExtraLight", "UltraLight",
                                                  "Thin",      "Medium",        "SemiBold",   "Semibold",
                                                  "DemiBold",  "Demi",          "Black",      "Heavy",
                                                  "Book",      "Expanded",      "Extended",   "Wide"};
    for (std::string_view known : kWords) {
        if (word == known) return true;
    }
    return false;
}

// "Base Condensed", "Base Extra Light": the name of `base` followed by style
// words only.
bool IsStyleOf(const std::string& name, const std::string& base) {
    // The length test comes first so that name[base.size()] exists and at least one character
    // follows the space. It also keeps a name from counting as a style of itself.
    if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 || name[base.size()] != ' ') {
        return false;
    }
    std::string_view rest(name);
    rest.remove_prefix(base.size());
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        // At the last word find gives npos, which min turns into the remaining length.
        const size_t end = std::min(rest.find(' '), rest.size());
        // One unknown word makes it a face of its own: "DejaVu Sans Condensed" is a style of
        // "DejaVu Sans", while "DejaVu Sans Mono" is not.
        if (end > 0 && !IsStyleWord(rest.substr(0, end))) return false;
        rest.remove_prefix(end);
    }
    return true;
}

} // namespace

std::vector<plat::FontFamily> WritableFamilies(const std::vector<plat::FontFamily>& reported, int codePage) {
    // A Latin code page such as 1252 maps to the Western set, so only Western reports qualify a
    // face then.
    const uint8_t own = CharSetOfCodePage(codePage != 0 ? codePage : plat::ActiveCodePage());
    std::set<std::string> writable;
    // Names are collected in a pass of their own because a face's qualifying report may come after
    // its others. Once a name qualifies, its reports for other character sets pass this test too,
    // and thinning later picks one of them.
    for (const plat::FontFamily& family : reported) {
        if (family.charSet == plat::kAnsiCharSet || family.charSet == own) writable.insert(family.face);
    }
    std::vector<plat::FontFamily> kept;
    for (const plat::FontFamily& family : reported) {
        if (writable.count(family.face) == 0) continue;
        bool variant = false;
        // Only writable names serve as bases, so a condensed family stays when its plain family
        // was filtered out.
        for (const std::string& base : writable) variant = variant || IsStyleOf(family.face, base);
        if (!variant) kept.push_back(family);
    }
    return kept;
}

int32_t EnumerateFonts(UUList<EnumFont>& list, const std::vector<plat::FontFamily>& reported) {
    EnumerateDisplayFontFamilies(list, WritableFamilies(reported));
    list.Sort(&CompareEnumFonts);
    RemoveDuplicateFonts(list);
    return list.Count();
}

void EnumerateDisplayFontFamilies(UUList<EnumFont>& list) {
    EnumerateDisplayFontFamilies(list, plat::FontFamilies());
}

void EnumerateDisplayFontFamilies(UUList<EnumFont>& list, const std::vector<plat::FontFamily>& reported) {
    for (const plat::FontFamily& family : reported) {
        // The empty test has to precede the look at the first character.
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
        // The names compared are the stored ones, so two long names that were cut to the same
        // bytes count as one face.
        if (std::strcmp(e->fFaceName, f->fFaceName) != 0) {
            earlier = later;
            ++later;
        } else if (e->fCharSet == plat::kAnsiCharSet || e->fCharSet == plat::kDefaultCharSet) {
            // Earlier stays in place and is compared with the next entry, so it absorbs the rest
            // of its run.
            later = list.Erase(later);
        } else {
            // Later must remain valid across this erase, as it becomes the new earlier. With sets
            // 161, 0, 204 under one name, 161 is erased here, then 0 stays and 204 goes through
            // the branch above.
            list.Erase(earlier);
            earlier = later;
            ++later;
        }
    }
}

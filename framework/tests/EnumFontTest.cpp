#include "framework/EnumFont.h"

#include "platform/TextCompare.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using plat::FontFamily;

// The order tests expect a locale that sorts letters as people do ("apple"
// before "Banana"); the C locale sorts by code point. Set before anything
// reads the system locale (which Qt reads once).
const bool gLocaleSet = setenv("LC_ALL", "en_US.UTF-8", 1) == 0;

constexpr uint8_t kVariable = plat::kVariablePitch | plat::kFamilyDontCare;

FontFamily Outline(const std::string& face, uint8_t charSet = plat::kAnsiCharSet) {
    return FontFamily{face, kVariable, charSet, true};
}

struct Entry {
    std::string face;
    uint8_t charSet;
    friend bool operator==(const Entry&, const Entry&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Entry& e) {
        return out << e.face << "/" << static_cast<int>(e.charSet);
    }
};

std::vector<Entry> Entries(const UUList<EnumFont>& list) {
    std::vector<Entry> entries;
    for (UUList<EnumFont>::Iterator i = list.Begin(); i != list.End(); ++i) {
        entries.push_back(Entry{i.Value()->fFaceName, i.Value()->fCharSet});
    }
    return entries;
}

void Fill(UUList<EnumFont>& list, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        EnumFont font = {};
        std::strcpy(font.fFaceName, e.face.c_str());
        font.fCharSet = e.charSet;
        list.PushBack(font);
    }
}

// Of a run of one name the first entry with the Western (0) or default (1)
// set survives, else the last of the run; names differing only in case are
// different names.
TEST(EnumFont, RemoveDuplicateFontsKeepsOnePerName) {
    struct Case {
        const char* what;
        std::vector<Entry> sorted;
        std::vector<Entry> expected;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one", {{"A", 161}}, {{"A", 161}}},
        {"all different", {{"A", 0}, {"B", 161}, {"C", 204}}, {{"A", 0}, {"B", 161}, {"C", 204}}},
        {"Western first", {{"A", 0}, {"A", 161}, {"A", 204}}, {{"A", 0}}},
        {"Western in the middle", {{"A", 161}, {"A", 0}, {"A", 204}}, {{"A", 0}}},
        {"default set counts as Western", {{"A", 204}, {"A", 1}, {"A", 0}}, {{"A", 1}}},
        {"no Western: the last", {{"A", 161}, {"A", 204}, {"A", 177}}, {{"A", 177}}},
        {"runs between others",
         {{"A", 0}, {"B", 161}, {"B", 204}, {"C", 0}, {"C", 0}, {"D", 2}},
         {{"A", 0}, {"B", 204}, {"C", 0}, {"D", 2}}},
        {"case makes another name", {{"a", 161}, {"A", 204}}, {{"a", 161}, {"A", 204}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UUList<EnumFont> list;
        Fill(list, c.sorted);
        RemoveDuplicateFonts(list);
        EXPECT_EQ(Entries(list), c.expected);
    }
}

// Bitmap faces and vertical variants never appear; long names are cut to 31
// bytes; the list comes out in the locale's order (not byte order), one entry
// per face, the Western report where it came before the face's others.
TEST(EnumFont, EnumerateFontsFiltersSortsAndThins) {
    ASSERT_TRUE(gLocaleSet);
    FontFamily bitmap = Outline("Fixed");
    bitmap.scalable = false;
    const std::string longName = "A Face Name Of Exactly Forty Characters!";
    ASSERT_EQ(longName.size(), 40u);
    const std::vector<FontFamily> reported = {
        Outline("cherry"),
        Outline("Banana", plat::kGreekCharSet),
        Outline("Banana", plat::kAnsiCharSet),
        Outline("Banana", plat::kRussianCharSet),
        bitmap,
        Outline("@Vertical", plat::kShiftJisCharSet),
        Outline("apple"),
        Outline(longName),
        Outline("\xe9tude", plat::kGreekCharSet),
        Outline("\xe9tude", plat::kAnsiCharSet),
        Outline("\xe9tude", plat::kRussianCharSet),
        Outline(""),
    };
    UUList<EnumFont> list;
    EXPECT_EQ(EnumerateFonts(list, reported), 5);
    const std::vector<Entry> expected = {
        {"A Face Name Of Exactly Forty Ch", 0},
        {"apple", 0},
        {"Banana", 0},
        {"cherry", 0},
        {"\xe9tude", 0},
    };
    EXPECT_EQ(Entries(list), expected);
    EXPECT_EQ(std::strlen(list.Front().fFaceName), 31u);
    EXPECT_EQ(list.Front().fPitchAndFamily, kVariable);
}

// Only faces a greeting can be written in: a face of the Western set or of
// the code page's own set; a face that only narrows or lightens a listed
// one goes with it.
TEST(EnumFont, OnlyFacesAGreetingCanBeWrittenInAreListed) {
    const std::vector<FontFamily> reported = {
        Outline("Dingbats", plat::kSymbolCharSet),
        Outline("Pictures", plat::kDefaultCharSet),
        Outline("Greek Only", plat::kGreekCharSet),
        Outline("Sans", plat::kAnsiCharSet),
        Outline("Sans", plat::kGreekCharSet),
        Outline("Sans Condensed", plat::kAnsiCharSet),
        Outline("Sans Condensed", plat::kGreekCharSet),
        Outline("Sans Extra Light", plat::kAnsiCharSet),
        Outline("Sans Mono", plat::kAnsiCharSet),
        Outline("Sans Serif Display", plat::kAnsiCharSet),
        Outline("Narrow", plat::kAnsiCharSet),
    };
    struct Case {
        int codePage;
        std::vector<std::string> faces;
    };
    const Case cases[] = {
        {1252, {"Sans", "Sans", "Sans Mono", "Sans Serif Display", "Narrow"}},
        {1253, {"Greek Only", "Sans", "Sans", "Sans Mono", "Sans Serif Display", "Narrow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        std::vector<std::string> faces;
        for (const FontFamily& family : WritableFamilies(reported, c.codePage)) faces.push_back(family.face);
        EXPECT_EQ(faces, c.faces);
    }
}

TEST(EnumFont, WithoutOutlineFontsTheListIsEmpty) {
    FontFamily bitmap = Outline("Fixed");
    bitmap.scalable = false;
    UUList<EnumFont> list;
    EXPECT_EQ(EnumerateFonts(list, {bitmap, Outline("@Mincho")}), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(EnumerateFonts(list, {}), 0);
}

// The machine's own fonts: sorted by the locale, no name twice, and only the
// outline families the platform reports (the exact list is the machine's).
TEST(EnumFont, EnumerateFontsListsTheMachinesOutlineFamilies) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    UUList<EnumFont> list;
    const int32_t count = EnumerateFonts(list);
    EXPECT_EQ(count, list.Count());
    ASSERT_GT(count, 0);

    std::set<std::string> outline;
    for (const FontFamily& family : plat::FontFamilies()) {
        if (family.scalable) outline.insert(family.face.substr(0, EnumFont::kFaceNameSize - 1));
    }
    std::set<std::string> seen;
    const char* previous = nullptr;
    for (UUList<EnumFont>::Iterator i = list.Begin(); i != list.End(); ++i) {
        const char* face = i.Value()->fFaceName;
        EXPECT_TRUE(seen.insert(face).second) << face << " twice";
        EXPECT_EQ(outline.count(face), 1u) << face;
        if (previous) {
            EXPECT_LE(plat::CompareText(previous, std::strlen(previous), face, std::strlen(face)), 0)
                << previous << " before " << face;
        }
        previous = face;
    }
    EXPECT_EQ(seen.count("DejaVu Sans"), 1u);
    EXPECT_EQ(seen.count("DejaVu Sans Mono"), 1u);
    EXPECT_EQ(seen.count("DejaVu Sans Condensed"), 0u) << "the same face as DejaVu Sans";
}

} // namespace

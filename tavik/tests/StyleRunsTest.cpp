/*
 * Checks the run lists that give stretches of a text their style, from plain list surgery up to
 * stored bytes. The first tests build lists from letters and counts, change them and turn them
 * back into strings to compare. The fixture tests install a font list as the application's list,
 * because storing and reading a style look up fonts through it, and then measure, draw, write and
 * read with real fonts. Tests free the lists they make; the fixture clears the application-wide
 * pointers and restores the code page when it goes.
 */
#include "tavik/text/StyleRuns.h"

#include "foundation/UUMemory.h"
#include "platform/CodePage.h"
#include "platform/FontList.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"
#include "tavik/text/DesignSceneTextSize.h"
#include "tavik/text/FontList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zibs::FontDescription;
using tavik::FontList;
using tavik::RunStyle;
using tavik::StyleRun;

// Run lists only compare font addresses: stand-ins serve as fonts there.
struct FakeFonts {
    alignas(16) std::array<char, 4> storage{};
    // The result is only an address to compare and must not be dereferenced: no font object lives
    // there.
    tavik::MMSystemFont* Get(int i) { return reinterpret_cast<tavik::MMSystemFont*>(storage.data() + i); }
};

// A list from "A3 B0 C2": style letter (font) and count of each run.
StyleRun* MakeList(FakeFonts& fonts, const std::vector<std::pair<char, int32_t>>& counts) {
    // The caller owns the list and hands it to FreeRuns. Empty counts give a null list.
    StyleRun* first = nullptr;
    for (const auto& [letter, count] : counts) {
        RunStyle style;
        tavik::InitRunStyle(style, fonts.Get(letter - 'A'), 0, 0);
        StyleRun* run = tavik::NewRun(style, count);
        if (first == nullptr) {
            first = run;
        } else {
            tavik::AppendRun(first, run);
        }
    }
    return first;
}

// Turns a list back into the notation MakeList takes, so that one string comparison covers order,
// fonts and counts.
std::string Describe(FakeFonts& fonts, const StyleRun* first) {
    std::string out;
    for (const StyleRun* run = first; run != nullptr; run = run->next) {
        if (!out.empty()) out += ' ';
        // The letter is the font's byte offset from the storage, the reverse of MakeList: offset 2
        // prints as C. The list must therefore use fonts from this same FakeFonts.
        out += static_cast<char>('A' + (reinterpret_cast<const char*>(run->style.font) - fonts.storage.data()));
        out += std::to_string(run->count);
        // Checks the back links on the way, so a list operation that repairs only the next
        // pointers fails here too.
        if (run->next != nullptr) {
            EXPECT_EQ(run->next->previous, run);
        }
    }
    return out;
}

// Counts from 0. Asking for n equal to the number of runs gives null; a larger n would step
// through a null pointer.
StyleRun* Nth(StyleRun* first, int n) {
    while (n-- > 0) first = first->next;
    return first;
}

TEST(StyleRuns, RunAtFindsTheRunOfAnIndexAndTreatsEmptyRunsByTheFlag) {
    FakeFonts fonts;
    // A3 B0 C2 D0 E0 F1: text length 6.
    StyleRun* list = MakeList(fonts, {{'A', 3}, {'B', 0}, {'C', 2}, {'D', 0}, {'E', 0}, {'F', 1}});
    struct Case {
        int32_t index;
        bool preferFollowing;
        int run;
        int32_t offset;
    };
    // The expected run is given by its position in the list. Index 4 is one character into C,
    // which starts at 3, hence run 2 with offset 1. Indices 60 and -4 lie outside the text and
    // come out as its end and its start.
    const Case cases[] = {
        {0, false, 0, 0}, {2, false, 0, 2}, {3, false, 1, 0}, // the empty run that starts at 3
        {3, true, 2, 0},                                      // passed over with the flag
        {4, false, 2, 1}, {5, false, 4, 0},                   // two empty runs: the second
        {5, true, 5, 0},  {6, false, 5, 1},                   // at the length: the last run, its count
        {60, true, 5, 1}, {-4, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // No case expects -1, so an offset that RunAt fails to set shows up.
        int32_t offset = -1;
        EXPECT_EQ(tavik::RunAt(list, 6, c.index, c.preferFollowing, offset), Nth(list, c.run));
        EXPECT_EQ(offset, c.offset);
    }
    // The start is the sum of the counts before the run: 3 + 0 for C, and 3 + 0 + 2 + 0 + 0 for F.
    EXPECT_EQ(tavik::RunStart(list, Nth(list, 2)), 3);
    EXPECT_EQ(tavik::RunStart(list, Nth(list, 5)), 5);
    EXPECT_EQ(tavik::TotalCount(list), 6);
    EXPECT_EQ(tavik::LastRun(list), Nth(list, 5));
    int32_t offset = -1;
    EXPECT_EQ(tavik::RunAt(nullptr, 0, 0, false, offset), nullptr);
    tavik::FreeRuns(list);
}

TEST(StyleRuns, SplittingPutsABoundaryAndNormalisingMergesItAway) {
    FakeFonts fonts;
    StyleRun* list = MakeList(fonts, {{'A', 3}});
    StyleRun* follower = nullptr;
    // The first run is shortened to one character and a new run in the same style takes the other
    // two.
    ASSERT_TRUE(tavik::SplitRunAt(list, 1, follower));
    EXPECT_EQ(follower, list->next);
    EXPECT_EQ(Describe(fonts, list), "A1 A2");
    // No split at either end, nor in a one-character run.
    ASSERT_TRUE(tavik::SplitRunAt(list, 0, follower));
    // The call returned true without splitting, so only a null follower tells the two outcomes
    // apart. The previous call left it pointing at a run, which shows that it is reset here.
    EXPECT_EQ(follower, nullptr);
    ASSERT_TRUE(tavik::SplitRunAt(list->next, 2, follower));
    EXPECT_EQ(follower, nullptr);
    ASSERT_TRUE(tavik::SplitRunAt(list, 1, follower));
    EXPECT_EQ(follower, nullptr);
    ASSERT_TRUE(tavik::SplitRunAt(list, 2, follower)); // beyond a one-character run: the next
    EXPECT_EQ(follower, list->next);

    // This run is about to be merged into the one before it, so the current pointer has to move to
    // the survivor or it would refer to a run no longer in the list.
    StyleRun* current = list->next;
    tavik::NormalizeRunList(list, current);
    EXPECT_EQ(Describe(fonts, list), "A3");
    EXPECT_EQ(current, list);
    tavik::FreeRuns(list);

    // Empty runs go (the current run moves to its neighbour), equal
    // neighbours merge, colours compare in their low 16 bits only.
    list = MakeList(fonts, {{'A', 0}, {'B', 2}, {'C', 0}, {'C', 1}, {'B', 1}, {'B', 0}});
    Nth(list, 4)->style.color = 0x10000;
    // The current run is the empty C0. It goes, and B2 before it takes over; as A0 at the front
    // goes too, B2 is then also the head of the list.
    current = Nth(list, 2);
    tavik::NormalizeRunList(list, current);
    EXPECT_EQ(Describe(fonts, list), "B2 C1 B1");
    EXPECT_EQ(current, list);
    tavik::FreeRuns(list);

    // An only run of count 0 stays; so does the last one of several empty runs.
    for (int n : {1, 3}) {
        list = MakeList(fonts, std::vector<std::pair<char, int32_t>>(n, {'A', 0}));
        // With three runs this makes the last one differ from the others, so merging equal
        // neighbours alone would still leave two runs.
        Nth(list, n - 1)->style.justification = 2;
        current = list;
        tavik::NormalizeRunList(list, current);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->next, nullptr);
        // One empty run has to survive, since a list without runs would have no style left for an
        // empty text.
        EXPECT_EQ(list->count, 0);
        EXPECT_EQ(current, list);
        tavik::FreeRuns(list);
    }
}

TEST(StyleRuns, CopiesCoverTheSegmentAsked) {
    FakeFonts fonts;
    StyleRun* list = MakeList(fonts, {{'A', 4}, {'B', 2}, {'C', 5}});
    StyleRun* copy = tavik::CopyRuns(list);
    EXPECT_EQ(Describe(fonts, copy), "A4 B2 C5");
    // The copy has runs of its own, so freeing it must leave the source list usable for the cases
    // below.
    EXPECT_NE(copy, list);
    tavik::FreeRuns(copy);

    struct Case {
        int first;
        int32_t firstOffset;
        int last;
        int32_t lastOffset;
        const char* expected;
    };
    // Offsets count inside their own run, and the last offset is exclusive. In the second case A4
    // from offset 1 leaves 3, B2 is taken whole and C gives its first 3. The last two cases show
    // that an end run stays in the copy even when nothing of it is covered, as C0 or A0.
    const Case cases[] = {
        {0, 1, 0, 3, "A2"},
        {0, 1, 2, 3, "A3 B2 C3"},
        {1, 0, 2, 0, "B2 C0"},
        {0, 4, 1, 1, "A0 B1"},
    };
    for (const Case& c : cases) {
        copy = tavik::CopyRunSegment(Nth(list, c.first), c.firstOffset, Nth(list, c.last), c.lastOffset);
        EXPECT_EQ(Describe(fonts, copy), c.expected);
        tavik::FreeRuns(copy);
    }
    tavik::FreeRuns(list);
    // A null list must be accepted, since reading back an empty list yields one.
    tavik::FreeRuns(nullptr);
}

// --- Fonts, measuring and drawing ------------------------------------------------------------

class StyleRunsFontTest : public ::testing::Test {
protected:
    StyleRunsFontTest() {
        for (const plat::FontFamily& family : plat::FontFamilies()) {
            // The tests ask for many sizes, so the face has to be scalable. Without such a family
            // fFace stays empty.
            if (family.scalable) {
                fFace = family.face;
                break;
            }
        }
        fList.SetInstalledFaces({fFace, "Second Face"});
        fList.ChooseDefaultFace("Zaffo"); // not installed: the first face
        FontList::SetApplicationList(&fList);
    }
    // The pointers are application-wide and refer to objects that live no longer than one test.
    // Left set, they would dangle in the next test. Doing this in the destructor also covers a
    // test that an ASSERT ended early.
    ~StyleRunsFontTest() override {
        FontList::SetApplicationList(nullptr);
        tavik::DesignSceneTextSize::SetCurrent(nullptr);
        plat::SetActiveCodePage(fCodePage);
    }

    zibs::FontDescription Description(const char* face, int32_t size, bool bold = false) {
        zibs::FontDescription d;
        d.SetFace(face);
        d.sizeClass = size;
        d.bold = bold ? 1 : 0;
        return d;
    }
    RunStyle Style(int16_t size, int32_t color = 3, int32_t justification = 1) {
        RunStyle style;
        // The size serves both as the font's size and as the size stored in its description. A
        // style read back without a size conversion therefore finds this very font again.
        tavik::InitRunStyle(style, fList.FindOrCreate(size, Description(fFace.c_str(), size)), color, justification);
        return style;
    }
    // A copy, so the bytes stay valid and can be altered whatever happens to the stream
    // afterwards.
    static std::vector<uint8_t> Bytes(const FSGrowableMemory& memory) {
        return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Size());
    }

    // Taken while the fixture is built, before a test body switches to 932, so it is the page to
    // go back to.
    int fCodePage = plat::ActiveCodePage();
    std::string fFace;
    FontList fList;
};

TEST_F(StyleRunsFontTest, TheFontListSharesAFontPerDescriptionAndSize) {
    ASSERT_FALSE(fFace.empty());
    EXPECT_STREQ(fList.DefaultFace(), fFace.c_str());
    tavik::MMSystemFont* font = fList.FindOrCreate(12, Description(fFace.c_str(), 12));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(fList.FindOrCreate(12, Description(fFace.c_str(), 12)), font);
    EXPECT_NE(fList.FindOrCreate(13, Description(fFace.c_str(), 12)), font);
    EXPECT_NE(fList.FindOrCreate(12, Description(fFace.c_str(), 9)), font); // the stored size counts
    EXPECT_NE(fList.FindOrCreate(12, Description(fFace.c_str(), 12, true)), font);
    std::string otherCase = fFace;
    // The character functions take only values of unsigned char range, and a plain char may be
    // negative.
    const unsigned char initial = static_cast<unsigned char>(otherCase[0]);
    otherCase[0] = static_cast<char>(std::islower(initial) ? std::toupper(initial) : std::tolower(initial));
    EXPECT_NE(fList.FindOrCreate(12, Description(otherCase.c_str(), 12)), font);
    // Five fonts: the first, the one of size 13, the one storing 9, the bold one and the one with
    // the other case. The repeated request added none.
    EXPECT_EQ(fList.Count(), 5);
    EXPECT_EQ(fList.FindOrCreate(0, Description(fFace.c_str(), 12)), nullptr);
    EXPECT_EQ(fList.Count(), 5);

    ASSERT_NE(fList.GetInfo(font), nullptr);
    EXPECT_STREQ(fList.GetInfo(font)->face, fFace.c_str());
    EXPECT_EQ(fList.GetInfo(nullptr), nullptr);
    // Same face and size as a listed font, but not made by the list: GetInfo goes by the font's
    // address, not by its properties.
    tavik::MMSystemFont stranger(fFace.c_str(), 12, false, false, false);
    EXPECT_EQ(fList.GetInfo(&stranger), nullptr);

    // Installed faces: a name whose first 32 characters repeat its
    // neighbour's is left out.
    const std::string longName(40, 'x');
    // The second name is 34 characters long and shares its first 32 with the name of 40 before it,
    // so the earlier one is kept.
    fList.SetInstalledFaces({"Alpha", longName, longName.substr(0, 32) + "yy", "Beta"});
    EXPECT_EQ(fList.InstalledFaces(), (std::vector<std::string>{"Alpha", longName, "Beta"}));
    fList.ChooseDefaultFace("Beta");
    EXPECT_STREQ(fList.DefaultFace(), "Beta");
}

TEST_F(StyleRunsFontTest, MeasuringTakesTheLargestAscentAndDescentOverTheRuns) {
    // No colour table is needed, as this artist only measures.
    std::unique_ptr<tavik::MMArtist> artist = tavik::MMArtist::Create({0, 0, 200, 60}, nullptr, false);
    ASSERT_NE(artist, nullptr);
    const RunStyle small = Style(12);
    const RunStyle large = Style(30);
    StyleRun* one = tavik::NewRun(small, 5);
    artist->SetFont(small.font);
    // The expected numbers come from the artist directly, with the font set by hand, and are then
    // compared with what the run functions add up.
    const int16_t smallWidth = artist->TextWidth("Hello", 5);
    const int16_t ascentLessLeading = artist->FontAscentLessLeading();
    const int16_t smallDescent = artist->FontDescent();
    artist->ReleaseFont();
    tavik::StyleRunsExtent extent = tavik::MeasureStyleRuns(*artist, "Hello", one);
    EXPECT_EQ(extent.width, smallWidth);
    EXPECT_EQ(extent.ascent, std::max<int16_t>(ascentLessLeading, 0));
    EXPECT_EQ(extent.descent, smallDescent);
    // Measuring sets fonts on the artist and must release them again.
    EXPECT_EQ(artist->Font(), nullptr);

    // A second run in a larger font: its full ascent.
    one->count = 2;
    tavik::AppendRun(one, tavik::NewRun(large, 3));
    artist->SetFont(large.font);
    const int16_t largeWidth = artist->TextWidth("llo", 3);
    const int16_t largeAscent = artist->FontAscent();
    const int16_t largeDescent = artist->FontDescent();
    artist->ReleaseFont();
    artist->SetFont(small.font);
    const int16_t heWidth = artist->TextWidth("He", 2);
    artist->ReleaseFont();
    // The runs now split the text into "He" and "llo". Widths add up, while ascent and descent are
    // each the largest over the runs.
    extent = tavik::MeasureStyleRuns(*artist, "Hello", one);
    EXPECT_EQ(extent.width, heWidth + largeWidth);
    EXPECT_EQ(extent.ascent, largeAscent);
    EXPECT_EQ(extent.descent, largeDescent);
    // A prefix of 2 stops in the first run (the second's font still counts
    // for the line's height, as the run after the measured text).
    extent = tavik::MeasureStyleRunsPrefix(*artist, "Hello", 2, one);
    EXPECT_EQ(extent.width, heWidth);
    // An empty run in the middle measures nothing, not the rest of the text.
    StyleRun* gap = tavik::NewRun(small, 0);
    gap->previous = one;
    gap->next = one->next;
    // The old second run is reached through one->next, so its back link must be set before the
    // next line overwrites that pointer.
    one->next->previous = gap;
    one->next = gap;
    extent = tavik::MeasureStyleRuns(*artist, "Hello", one);
    EXPECT_EQ(extent.width, heWidth + largeWidth);
    tavik::FreeRuns(one);

    // Runs wider together than 16 bits hold (the largest font a stored
    // style can ask for) measure the largest width, never a negative one.
    const RunStyle huge = Style(INT16_MAX);
    StyleRun* wide = tavik::NewRun(huge, 3);
    tavik::AppendRun(wide, tavik::NewRun(small, 2));
    tavik::AppendRun(wide, tavik::NewRun(huge, 3));
    // The counts 3, 2 and 3 cover the eight characters, with the narrow run between the two wide
    // ones.
    extent = tavik::MeasureStyleRuns(*artist, "WWW  WWW", wide);
    EXPECT_EQ(extent.width, INT16_MAX);
    tavik::FreeRuns(wide);
}

TEST_F(StyleRunsFontTest, AFinalNewlineOfARunIsNotDrawn) {
    const RunStyle style = Style(16);
    tavik::MMColorEntry colors[256] = {};
    // Entry 7 is the only one that is not zero, so drawn pixels are told from the background by
    // their index.
    colors[7] = {200, 100, 50, 0};
    // Draws on a fresh artist and returns the pixels with the x the text position ended at, so a
    // comparison covers both what is seen and where the next run would start.
    auto draw = [&](const char* text, int32_t count) {
        std::unique_ptr<tavik::MMArtist> artist = tavik::MMArtist::Create({0, 0, 60, 30}, colors, false);
        artist->SetFont(style.font);
        artist->MoveTextTo({2, 20});
        tavik::DrawRunText(*artist, 7, text, count);
        const tavik::MMPixelMap& map = artist->PixelMap();
        std::vector<uint8_t> pixels;
        for (int16_t y = 0; y < 30; ++y) {
            for (int16_t x = 0; x < 60; ++x) pixels.push_back(*map.PixelAddress(x, y));
        }
        const int16_t x = artist->CurrentTextPosition().x;
        artist->ReleaseFont();
        return std::make_pair(pixels, x);
    };
    const auto letter = draw("a", 1);
    EXPECT_NE(std::count(letter.first.begin(), letter.first.end(), 7), 0);
    EXPECT_GT(letter.second, 2);
    // Equal pairs mean that the newline neither leaves a mark nor moves the position.
    EXPECT_EQ(draw("a\n", 2), letter);
    const auto nothing = draw("\n", 1);
    EXPECT_EQ(std::count(nothing.first.begin(), nothing.first.end(), 0), 60 * 30);
    // The position is still the x of 2 it was set to, so a run holding just a newline takes no
    // width.
    EXPECT_EQ(nothing.second, 2);
}

TEST_F(StyleRunsFontTest, BothEditionsKeepOneFontDescriptionOf144Bytes) {
    // The stream form made by hand: the face and zeros to 128 bytes, then
    // the size class and the bold, italic and underline flags as int32.
    std::vector<uint8_t> fixture(144, 0);
    // The zeros already in the buffer end the name and fill its field.
    std::memcpy(fixture.data(), fFace.data(), fFace.size());
    const int32_t words[4] = {3, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: the size class 3 becomes 3, 0, 0, 0 at 128. The flags follow at 132,
        // 136 and 140, which ends at 144.
        for (int b = 0; b < 4; ++b) fixture[128 + 4 * i + b] = static_cast<uint8_t>((words[i] >> (8 * b)) & 0xFF);
    }
    zibs::FontDescription description = Description(fFace.c_str(), 3, true);
    description.underline = 1;
    const auto written = [](const zibs::FontDescription& d) {
        FSGrowableMemory memory(0, 64);
        EXPECT_TRUE(d.Write(memory));
        return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Size());
    };
    ASSERT_EQ(written(description), fixture);

    // Edition Tavik: a stored run style carries the description after its
    // colour and justification, and reads back to a font whose kept
    // description writes the same bytes.
    RunStyle style;
    // The font is made at size 20 while its description stores 3. Reading goes by the stored size,
    // so the check below compares descriptions and not font pointers.
    tavik::InitRunStyle(style, fList.FindOrCreate(20, description), 3, 1);
    FSGrowableMemory memory(0, 64);
    ASSERT_TRUE(tavik::WriteRunStyle(style, memory));
    const std::vector<uint8_t> stored = Bytes(memory);
    ASSERT_EQ(stored.size(), static_cast<size_t>(tavik::kRunStyleBytes));
    // Colour takes 2 bytes and justification 4, so the description starts at 6 and fills the
    // remaining 144 of the 150.
    EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 6, stored.end()), fixture);
    // Writing leaves the stream at its end, so it must go back to the start before reading.
    memory.Seek(0, kUUSeekBegin);
    RunStyle read;
    ASSERT_TRUE(tavik::ReadRunStyle(read, memory, 5));
    const zibs::FontDescription* kept = fList.GetInfo(read.font);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(written(*kept), fixture);

    // Edition Zibs: its font list keeps the description read from the
    // bytes and writes them again unchanged; a flag stored as 2 reads as 1.
    std::vector<uint8_t> loose = fixture;
    // The word at 132 is the bold flag. Written again it must be 1, or the bytes would differ from
    // the fixture.
    loose[128 + 4] = 2;
    UUMemory source(loose.data(), static_cast<int32_t>(loose.size()));
    zibs::FontDescription fromZibs;
    ASSERT_TRUE(fromZibs.Read(source));
    zibs::FontList zibsList;
    ASSERT_NE(zibsList.FindOrCreate(20, fromZibs), nullptr);
    const zibs::FontDescription* zibsKept = zibsList.GetInfo(zibsList.FindOrCreate(20, fromZibs));
    ASSERT_NE(zibsKept, nullptr);
    EXPECT_EQ(written(*zibsKept), fixture);
}

TEST_F(StyleRunsFontTest, AStoredStyleIs150BytesAndReadsBackToTheSameFont) {
    // The colour needs more than 16 bits on purpose: just its low half, 0x2345, is stored and read
    // back.
    const RunStyle style = Style(14, 0x12345, 2);
    FSGrowableMemory memory(0, 64);
    ASSERT_TRUE(tavik::WriteRunStyle(style, memory));
    const std::vector<uint8_t> bytes = Bytes(memory);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(tavik::kRunStyleBytes));
    // Copies the value out because offsets such as 2 need not be aligned for an int32.
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 0x2345);
    EXPECT_EQ(i32(2), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[6]), fFace.c_str());
    // The description begins at 6 and its face field takes 128 bytes, which puts the size at 134
    // and the bold flag at 138.
    EXPECT_EQ(i32(134), 14);
    EXPECT_EQ(i32(138), 0);

    memory.Seek(0, kUUSeekBegin);
    RunStyle read;
    ASSERT_TRUE(tavik::ReadRunStyle(read, memory, 5));
    EXPECT_EQ(read.font, style.font);
    EXPECT_EQ(read.color, 0x2345);
    EXPECT_EQ(read.justification, 2);

    // Written in the other byte order, read with the swap flag.
    std::vector<uint8_t> swapped = bytes;
    std::swap(swapped[0], swapped[1]);
    // The justification, the size and the three flags, each reversed as a 4-byte value. The face
    // is a row of single bytes and keeps its order.
    for (size_t at : {2u, 134u, 138u, 142u, 146u}) {
        std::swap(swapped[at], swapped[at + 3]);
        std::swap(swapped[at + 1], swapped[at + 2]);
    }
    UUMemory big(swapped.data(), static_cast<int32_t>(swapped.size()));
    big.SetSwapBytes(true);
    // Cleared so that the checks below cannot pass on values from the earlier read.
    read = {};
    ASSERT_TRUE(tavik::ReadRunStyle(read, big, 5));
    EXPECT_EQ(read.font, style.font);
    EXPECT_EQ(read.color, 0x2345);

    // The stored size goes through the design scene's conversion.
    struct Double : tavik::DesignSceneTextSize {
        // Doubles only for kind 5, the value handed to ReadRunStyle as its last argument, so the
        // test also shows that the kind reaches the conversion.
        int32_t LayoutTextSize(int32_t size, int32_t kind) const override { return kind == 5 ? 2 * size : size; }
    } conversion;
    tavik::DesignSceneTextSize::SetCurrent(&conversion);
    memory.Seek(0, kUUSeekBegin);
    ASSERT_TRUE(tavik::ReadRunStyle(read, memory, 5));
    // The stored 14 gives a font of size 28, but the description kept with it still says 14, so
    // storing the style again would not double it twice.
    EXPECT_EQ(read.font, fList.FindOrCreate(28, Description(fFace.c_str(), 14)));

    // A style whose font is not one of the list's is not written.
    RunStyle foreign = style;
    // A font outside the list has no description there, and without one there is nothing to store.
    tavik::MMSystemFont stranger(fFace.c_str(), 12, false, false, false);
    foreign.font = &stranger;
    FSGrowableMemory refused(0, 64);
    EXPECT_FALSE(tavik::WriteRunStyle(foreign, refused));
}

TEST_F(StyleRunsFontTest, AFaceNotInstalledFallsBackToTheDefaultFace) {
    struct Case {
        const char* name;
        std::string defaultFace;
        std::string expected;
    };
    // The name is 39 characters long, so the cut at 32 falls inside "Forty" and leaves "Fort" at
    // the end.
    const std::string longDefault = "Default Face With A Name Of Forty Chars";
    const Case cases[] = {
        {"short default", "Second Face", "Second Face"},
        // At most 32 characters are copied, and nothing of the stored name
        // stays behind them.
        {"long default", longDefault, longDefault.substr(0, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fList.SetInstalledFaces({fFace, c.defaultFace});
        fList.ChooseDefaultFace(c.defaultFace.c_str());
        zibs::FontDescription d = Description("A Face Nobody Has Installed Here, Long Enough To Show Any Tail", 10);
        FSGrowableMemory memory(0, 64);
        const int16_t color = 4;
        const int32_t justification = 0;
        // The parts go out in the order a stored style has them: 2 bytes of colour, 4 of
        // justification, then the description.
        memory.WriteShorts(&color, 1);
        memory.WriteLongs(&justification, 1);
        d.Write(memory);
        memory.Seek(0, kUUSeekBegin);
        RunStyle read;
        ASSERT_TRUE(tavik::ReadRunStyle(read, memory, 0));
        const zibs::FontDescription* info = fList.GetInfo(read.font);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(std::string(info->face), c.expected);
        // The fallback replaces the face alone; the stored size is kept.
        EXPECT_EQ(info->sizeClass, 10);
    }

    // A double-byte default face is not cut inside a character.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // The name is 33 bytes long, with the double-byte character in bytes 32 and 33. A plain cut at
    // 32 would keep its lead byte alone, so 31 bytes are expected.
    std::string dbcs(31, 'a');
    dbcs += "\x82\xa0";
    fList.SetInstalledFaces({dbcs});
    fList.ChooseDefaultFace(nullptr);
    FSGrowableMemory memory(0, 64);
    const int16_t color = 0;
    const int32_t justification = 0;
    memory.WriteShorts(&color, 1);
    memory.WriteLongs(&justification, 1);
    Description("Unknown", 10).Write(memory);
    memory.Seek(0, kUUSeekBegin);
    RunStyle read;
    ASSERT_TRUE(tavik::ReadRunStyle(read, memory, 0));
    EXPECT_EQ(std::string(fList.GetInfo(read.font)->face), std::string(31, 'a'));
}

TEST_F(StyleRunsFontTest, BadStoredStylesAndListsAreRefused) {
    const RunStyle style = Style(14);
    FSGrowableMemory memory(0, 64);
    ASSERT_TRUE(tavik::WriteRunStyle(style, memory));
    const std::vector<uint8_t> bytes = Bytes(memory);

    // Cut short.
    UUMemory shortStream(const_cast<uint8_t*>(bytes.data()), 100);
    RunStyle read;
    EXPECT_FALSE(tavik::ReadRunStyle(read, shortStream, 0));
    // A size of 0 makes no font.
    std::vector<uint8_t> zero = bytes;
    std::memset(&zero[134], 0, 4);
    UUMemory zeroStream(zero.data(), static_cast<int32_t>(zero.size()));
    EXPECT_FALSE(tavik::ReadRunStyle(read, zeroStream, 0));
    // No font list.
    FontList::SetApplicationList(nullptr);
    UUMemory whole(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    EXPECT_FALSE(tavik::ReadRunStyle(read, whole, 0));
    // Put back because the list tests below need it to write and read their styles.
    FontList::SetApplicationList(&fList);

    // A list round trip, then damaged counts.
    StyleRun* list = tavik::NewRun(style, 3);
    tavik::AppendRun(list, tavik::NewRun(Style(20), 2));
    FSGrowableMemory stored(0, 64);
    ASSERT_TRUE(tavik::WriteRunList(list, stored));
    // A run takes 4 bytes for its count and 150 for its style, and 4 bytes close the list: 2 * 154
    // + 4 = 312.
    EXPECT_EQ(stored.Size(), 2 * (4 + tavik::kRunStyleBytes) + 4);
    stored.Seek(0, kUUSeekBegin);
    StyleRun* back = nullptr;
    // The 5 is the length of the text the list belongs to, here exactly the 3 + 2 characters of
    // the runs.
    ASSERT_TRUE(tavik::ReadRunList(stored, 0, 5, back));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->count, 3);
    EXPECT_EQ(back->style.font, list->style.font);
    ASSERT_NE(back->next, nullptr);
    EXPECT_EQ(back->next->count, 2);
    EXPECT_EQ(back->next->style.font, list->next->style.font);
    tavik::FreeRuns(back);

    stored.Seek(0, kUUSeekBegin);
    EXPECT_FALSE(tavik::ReadRunList(stored, 0, 4, back)); // more characters than the text has
    // The pointer still held the list freed above, so null shows that a refused read resets it and
    // leaves the caller nothing to free.
    EXPECT_EQ(back, nullptr);
    std::vector<uint8_t> negative(stored.Data(), stored.Data() + stored.Size());
    const int32_t minus = -1;
    // Offset 154 is just past the first record, so this damages the count of the second run after
    // the first has been read.
    std::memcpy(&negative[4 + tavik::kRunStyleBytes], &minus, 4);
    UUMemory negativeStream(negative.data(), static_cast<int32_t>(negative.size()));
    EXPECT_FALSE(tavik::ReadRunList(negativeStream, 0, 5, back));
    // 60 bytes end inside the first run's style, before the damaged count is reached.
    UUMemory cut(negative.data(), 60);
    EXPECT_FALSE(tavik::ReadRunList(cut, 0, 5, back));
    tavik::FreeRuns(list);

    // The list of an empty text: its one empty run is not stored, and an
    // empty list reads back.
    StyleRun* empty = tavik::NewRun(style, 0);
    FSGrowableMemory emptyStored(0, 16);
    ASSERT_TRUE(tavik::WriteRunList(empty, emptyStored));
    EXPECT_EQ(emptyStored.Size(), 4);
    emptyStored.Seek(0, kUUSeekBegin);
    // Starting from a non-null pointer shows that the read itself sets null. The run is still
    // owned through empty and freed below.
    back = empty;
    EXPECT_TRUE(tavik::ReadRunList(emptyStored, 0, 0, back));
    EXPECT_EQ(back, nullptr);
    tavik::FreeRuns(empty);
}

TEST(StyleRuns, CutsKeepDoubleByteCharactersWhole) {
    // No fixture here, so the test saves the code page and restores it itself.
    const int codePage = plat::ActiveCodePage();
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // Two literals, because a c directly after the escape would be read as another hex digit of
    // it.
    const char* text = "ab\x82\xa0"
                       "c";
    // A cut at 3 would fall between the two bytes of the character at 2 and 3, so it moves back to
    // 2; at 4 the character is complete. A cut at 9 is limited to the text's 5 bytes.
    EXPECT_EQ(tavik::CharacterCutLength(text, 5, 3), 2);
    EXPECT_EQ(tavik::CharacterCutLength(text, 5, 4), 4);
    EXPECT_EQ(tavik::CharacterCutLength(text, 5, 9), 5);
    zibs::FontDescription d;
    // 128 bytes in all, one more than the 128-byte field holds beside its terminator. Cutting at
    // 127 would keep a lone lead byte, so the whole character is dropped and 126 remain.
    d.SetFace((std::string(126, 'f') + "\x82\xa0").c_str());
    EXPECT_EQ(std::strlen(d.face), 126u);
    plat::SetActiveCodePage(codePage);
}

} // namespace

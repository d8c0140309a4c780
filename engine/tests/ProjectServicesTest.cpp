/*
 * Checks styled text, a byte string with a list of style runs over it: making it within its size
 * limits, inserting into it, counting double-byte characters, walking its runs and measuring them
 * on a drawing context. The tests build styles with Style and texts with Make, then insert at
 * character positions and compare text, runs and capacity afterwards. Each test first asks for the
 * test fonts through NEED_MACHINE. The code page is set outside the text objects, so the one test
 * that changes it sets the Western page again at its end.
 */
#include "engine/ProjectServices.h"

#include "engine/MMFont.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The face is fixed, so two styles made here differ only in size and weight, which is what the
// Equals checks tell apart.
StyleInfo Style(int16_t size, bool bold = false) {
    StyleInfo style;
    style.SetFace("DejaVu Sans");
    style.fSize = size;
    style.fBold = bold ? 1 : 0;
    return style;
}

TEST(TSMStyledText, Make) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const StyleInfo style = Style(12);
    auto empty = TSMStyledText::Make(nullptr, nullptr, 128, 32, 0xFFFFFFFEu);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Text()[0], '\0');
    EXPECT_TRUE(empty->Runs().empty());
    EXPECT_EQ(empty->Capacity(), 128u);
    EXPECT_EQ(empty->CharCount(), 0);

    // "abc" needs 4 bytes with its terminator, so the requested capacity of 0 is raised to exactly
    // 4 and not to the growth step of 8.
    auto fitted = TSMStyledText::Make("abc", &style, 0, 8, 100);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(fitted->Capacity(), 4u) << "at least the text and its terminator";
    EXPECT_STREQ(fitted->Text(), "abc");
    ASSERT_EQ(fitted->Runs().size(), 1u);
    EXPECT_EQ(fitted->Runs()[0].fLength, 3);

    EXPECT_EQ(TSMStyledText::Make("abc", nullptr, 16, 8, 100), nullptr) << "text without a style";
    // Empty text has no run that would need a style, so a null style is accepted here.
    EXPECT_NE(TSMStyledText::Make("", nullptr, 16, 8, 100), nullptr);
    EXPECT_EQ(TSMStyledText::Make(nullptr, nullptr, 16, 8, 15), nullptr) << "maximum below the capacity";
    // The maximum counts the terminator: "abcdef" takes 7 bytes and 6 are allowed. The capacity of
    // 2 is within the maximum, so only the text can cause the refusal.
    EXPECT_EQ(TSMStyledText::Make("abcdef", &style, 2, 8, 6), nullptr) << "maximum below the text";
}

TEST(TSMStyledText, InsertKeepsRunsInOrder) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const StyleInfo plain = Style(12);
    const StyleInfo bold = Style(12, true);
    auto text = TSMStyledText::Make(nullptr, nullptr, 4, 4, 1000);
    ASSERT_NE(text, nullptr);
    // The 4 starting bytes hold "abc" and its terminator. The fourth letter needs 5, so one step
    // of 4 gives 8, which still holds all five letters.
    for (const char* c : {"a", "b", "c", "d", "e"}) EXPECT_TRUE(text->Insert(text->CharCount(), c, plain));
    EXPECT_STREQ(text->Text(), "abcde");
    EXPECT_EQ(text->Runs().size(), 1u) << "appends of one style join";
    EXPECT_EQ(text->Capacity(), 8u) << "grown by the growth step";

    // Index 2 lies inside the single plain run of 5, which is split: 2 plain, 2 bold, 3 plain.
    EXPECT_TRUE(text->Insert(2, "XY", bold));
    EXPECT_STREQ(text->Text(), "abXYcde");
    ASSERT_EQ(text->Runs().size(), 3u);
    const int32_t expected[][2] = {{0, 2}, {2, 2}, {4, 3}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(text->Runs()[i].fStart, expected[i][0]) << i;
        EXPECT_EQ(text->Runs()[i].fLength, expected[i][1]) << i;
    }
    EXPECT_TRUE(text->Runs()[1].fStyle.Equals(bold));

    // A bold letter before a plain run cannot join it and becomes a run of its own; the later
    // starts move by one, the last from 4 to 5.
    EXPECT_TRUE(text->Insert(0, "<", bold));
    EXPECT_STREQ(text->Text(), "<abXYcde");
    EXPECT_EQ(text->Runs().front().fLength, 1);
    EXPECT_EQ(text->Runs().back().fStart, 5);
}

TEST(TSMStyledText, RefusedInsertionsChangeNothing) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const StyleInfo plain = Style(12);
    auto text = TSMStyledText::Make("abc", &plain, 4, 2, 6);
    ASSERT_NE(text, nullptr);
    // Each case breaks one rule. Index 3 is the end and still valid, so 4 is the first one
    // refused; "xyz" would need 3 + 3 + 1 = 7 bytes where 6 are allowed.
    const struct {
        const char* name;
        int32_t index;
        const char* inserted;
    } cases[] = {
        {"null text", 0, nullptr},
        {"empty text", 0, ""},
        {"own buffer", 0, text->Text() + 1},
        {"negative index", -1, "x"},
        {"index past the end", 4, "x"},
        {"past the maximum", 3, "xyz"},
    };
    // All cases work on the same text, so a change left behind by one refusal also shows in the
    // cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(text->Insert(c.index, c.inserted, plain));
        EXPECT_STREQ(text->Text(), "abc");
        EXPECT_EQ(text->CharCount(), 3);
        EXPECT_EQ(text->Runs().size(), 1u);
    }
    EXPECT_TRUE(text->Insert(3, "xy", plain)) << "up to the maximum";
    EXPECT_EQ(text->Capacity(), 6u);
}

TEST(TSMStyledText, DoubleByteCharactersCountOnce) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    // Set before the insertions, because the code page decides which bytes are lead bytes and so
    // how many characters are counted.
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    const StyleInfo plain = Style(12);
    auto text = TSMStyledText::Make(nullptr, nullptr, 128, 32, 0xFFFFFFFEu);
    EXPECT_TRUE(text->Insert(0, "\x82\xA0", plain));
    EXPECT_TRUE(text->Insert(1, "a", plain));
    // Index 1 counts characters and means byte 2 here; taken as a byte offset it would cut the
    // first pair in two.
    EXPECT_TRUE(text->Insert(1, "\x88\x9F", plain)) << "between the two characters";
    EXPECT_EQ(text->CharCount(), 3);
    EXPECT_EQ(text->ByteLength(), 5);
    // The literal is split before the a, which would otherwise be read as another digit of the
    // hexadecimal escape.
    EXPECT_STREQ(text->Text(), "\x82\xA0\x88\x9F" "a");
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern));
}

TEST(TSMStyleRunIterator, WalksTheRuns) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const StyleInfo plain = Style(12);
    const StyleInfo bold = Style(12, true);
    auto text = TSMStyledText::Make("aaaa", &plain, 16, 8, 100);
    text->Insert(4, "BB", bold);

    TSMStyleRunIterator runs(text.get());
    ASSERT_TRUE(runs.IsValid());
    EXPECT_EQ(runs.CurrentChar(), text->Text());
    runs.SeekTo(1);
    EXPECT_EQ(runs.BytesToRunEnd(), 3);
    EXPECT_TRUE(runs.CurrentStyle().Equals(plain));
    // Moves to the start of the next run from anywhere in the current one; after the last run it
    // returns false and leaves no current character.
    EXPECT_TRUE(runs.NextRun());
    EXPECT_EQ(*runs.CurrentChar(), 'B');
    EXPECT_EQ(runs.BytesToRunEnd(), 2);
    EXPECT_TRUE(runs.CurrentStyle().Equals(bold));
    EXPECT_FALSE(runs.NextRun());
    EXPECT_EQ(runs.CurrentChar(), nullptr);

    // "aaaaBB" has positions 0 to 5, so 6, the end itself, is already invalid.
    for (int32_t past : {6, 100, -1}) {
        runs.SeekTo(past);
        EXPECT_FALSE(runs.IsValid()) << past;
        EXPECT_EQ(runs.BytesToRunEnd(), 0);
    }
    EXPECT_FALSE(TSMStyleRunIterator(nullptr).IsValid());
    auto empty = TSMStyledText::Make(nullptr, nullptr, 8, 8, 8);
    EXPECT_FALSE(TSMStyleRunIterator(empty.get()).IsValid());
}

TEST(MeasureStyleRuns, SumsWidthsAndKeepsTheTallestFont) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    std::vector<uint32_t> pixels(64 * 64);
    plat::PixelImage image{pixels.data(), 64, 64, 64 * 4, 32};
    auto context = plat::DrawContext::ForPixels(image);
    ASSERT_NE(context, nullptr);

    const StyleInfo small = Style(12);
    const StyleInfo large = Style(30);
    auto text = TSMStyledText::Make("abc", &small, 16, 8, 100);
    text->Insert(3, "DEF", large);

    MMSystemFont smallFont("DejaVu Sans", 12, MMSystemFont::kWeightNormal, false, false);
    MMSystemFont largeFont("DejaVu Sans", 30, MMSystemFont::kWeightNormal, false, false);
    largeFont.Select(*context);
    largeFont.Deselect();

    // The -1 values show whether an output was written. The stretch of 4 bytes from byte 1 is
    // "bcDE", which crosses from the small run into the large one: widths add up, while height and
    // descent come from the larger font.
    int32_t extent[2] = {-1, -1};
    int32_t descent = -1;
    MeasureStyleRuns(*context, *text, text->Text() + 1, 4, extent, &descent);
    EXPECT_EQ(extent[0], smallFont.TextWidth("bc") + largeFont.TextWidth("DE"));
    EXPECT_EQ(extent[1], largeFont.Ascent() + largeFont.Descent());
    EXPECT_EQ(descent, largeFont.Descent());

    // A stretch past the end is measured up to the end.
    MeasureStyleRuns(*context, *text, text->Text() + 4, 50, extent, &descent);
    EXPECT_EQ(extent[0], largeFont.TextWidth("EF"));

    extent[0] = extent[1] = descent = -1;
    MeasureStyleRuns(*context, *text, text->Text(), 0, extent, &descent);
    EXPECT_EQ(extent[0], -1) << "nothing written for no bytes";
    // Three bytes do have a width, but without a place for the descent the extent is left alone
    // too.
    MeasureStyleRuns(*context, *text, text->Text(), 3, extent, nullptr);
    EXPECT_EQ(extent[0], -1) << "nothing written without a descent output";
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

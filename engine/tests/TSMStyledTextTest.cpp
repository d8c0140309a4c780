/*
 * Exercises styled text, which is a byte buffer described by a doubly linked list of style runs,
 * each with a character count and a byte count. The tests build a text with Create, change it with
 * InsertText, then compare the buffer, the capacity and the run list with expected values; ShapeOf
 * and ExpectInvariants walk that list. Further tests move TSMStyleRunIterator over such a text by
 * character, by run and by byte, and measure stretches of it with real fonts. Character counts
 * depend on the active code page, so the double-byte test switches it before it creates any text.
 */
#include "engine/TSMStyledText.h"

#include "engine/MMFont.h"
#include "engine/MMSurface.h"
#include "platform/CodePage.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kNoMaximum = TSMStyledText::kNoPracticalMaximum;

// Face and the remaining fields stay the same, so two styles made here differ just in size or
// weight.
StyleInfo Style(int16_t size, bool bold = false) {
    StyleInfo style;
    style.SetFace("DejaVu Sans");
    style.fSize = size;
    style.fBold = bold ? 1 : 0;
    return style;
}

const StyleInfo kPlain = Style(12);
const StyleInfo kBold = Style(12, true);
const StyleInfo kLarge = Style(30);

// Weight is the one style property kept, so a kLarge run and a kPlain run of equal length have the
// same shape. A test that uses kLarge has to check something else, such as RunCount.
struct RunShape {
    int32_t characters;
    int32_t bytes;
    bool bold;
};

std::vector<RunShape> ShapeOf(const TSMStyledText& text) {
    std::vector<RunShape> shape;
    for (const TSMStyleRun* run = text.FirstRun(); run != nullptr; run = run->fNext)
        shape.push_back(RunShape{run->fCharacters, run->fBytes, run->fStyle.fBold != 0});
    return shape;
}

// The invariants every styled text keeps: the runs' counts add up, no run is
// empty, no two neighbours share a style, the back links match.
void ExpectInvariants(const TSMStyledText& text) {
    int32_t characters = 0;
    int32_t bytes = 0;
    const TSMStyleRun* previous = nullptr;
    for (const TSMStyleRun* run = text.FirstRun(); run != nullptr; run = run->fNext) {
        EXPECT_GT(run->fCharacters, 0);
        // A character takes at least one byte. The counts are equal in a run of single-byte text,
        // and bytes exceed characters once a double-byte character is in it.
        EXPECT_GE(run->fBytes, run->fCharacters);
        if (previous != nullptr) {
            EXPECT_EQ(run->fPrevious, previous);
            EXPECT_FALSE(run->fStyle.Equals(previous->fStyle)) << "neighbours of one style";
        }
        characters += run->fCharacters;
        bytes += run->fBytes;
        previous = run;
    }
    // The text's own totals must match the sums over the runs. With no runs both sums stay 0, so
    // an empty text has to report 0 as well.
    EXPECT_EQ(characters, text.CharacterCount());
    EXPECT_EQ(bytes, text.ByteLength());
    // ByteLength leaves out the terminator, which sits directly after the last counted byte.
    EXPECT_EQ(text.Text()[text.ByteLength()], '\0');
}

// EXPECT_EQ on two vectors finds this through argument-dependent lookup, so it has to stay in the
// same namespace as RunShape.
bool operator==(const RunShape& a, const RunShape& b) {
    return a.characters == b.characters && a.bytes == b.bytes && a.bold == b.bold;
}

// Switches the system code page to the double-byte one for a test.
class DoubleBytePage {
public:
    DoubleBytePage() { fSet = plat::SetActiveCodePage(plat::kCodePageJapanese); }
    // Sets the Western page outright instead of restoring a remembered one, so Western is the page
    // in force after the guard's scope.
    ~DoubleBytePage() { plat::SetActiveCodePage(plat::kCodePageWestern); }
    bool IsSet() const { return fSet; }

private:
    bool fSet = false;
};

} // namespace

TEST(TSMStyledText, Create) {
    auto empty = TSMStyledText::Create(nullptr, nullptr, 128, 32, kNoMaximum);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->FirstRun(), nullptr) << "an empty text has no runs";
    EXPECT_EQ(empty->Capacity(), 128u);
    EXPECT_STREQ(empty->Text(), "");

    // The requested capacity 0 is raised to 3 + 1 = 4 bytes. The growth step of 8 plays no part
    // when a text is created.
    auto fitted = TSMStyledText::Create("abc", &kPlain, 0, 8, 100);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(fitted->Capacity(), 4u) << "at least the text and its terminator";
    EXPECT_STREQ(fitted->Text(), "abc");
    EXPECT_EQ(ShapeOf(*fitted), (std::vector<RunShape>{{3, 3, false}}));

    EXPECT_EQ(TSMStyledText::Create("abc", nullptr, 16, 8, 100), nullptr) << "text without a style";
    // An empty string makes no run, so it needs no style, unlike "abc" above.
    EXPECT_NE(TSMStyledText::Create("", nullptr, 16, 8, 100), nullptr);
    EXPECT_EQ(TSMStyledText::Create(nullptr, nullptr, 16, 8, 15), nullptr) << "maximum below the capacity";
    // Six characters and the terminator need 7 bytes, one more than the maximum of 6.
    EXPECT_EQ(TSMStyledText::Create("abcdef", &kPlain, 2, 8, 6), nullptr) << "maximum below the text";
}

TEST(TSMStyledText, InsertionGrowsJoinsAndSplitsRuns) {
    const struct {
        const char* name;
        int32_t index;
        const char* inserted;
        const StyleInfo* style;
        const char* text;
        std::vector<RunShape> runs;
    } cases[] = {
        {"end, same style", 3, "de", &kPlain, "abcde", {{5, 5, false}}},
        {"end, other style", 3, "de", &kBold, "abcde", {{3, 3, false}, {2, 2, true}}},
        {"start, same style", 0, "xy", &kPlain, "xyabc", {{5, 5, false}}},
        {"start, other style", 0, "xy", &kBold, "xyabc", {{2, 2, true}, {3, 3, false}}},
        {"middle, other style", 1, "XY", &kBold, "aXYbc", {{1, 1, false}, {2, 2, true}, {2, 2, false}}},
        {"middle, same style", 2, "z", &kPlain, "abzc", {{4, 4, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "abc" and its terminator use 4 of the 5 bytes. The one-character case just fits, while
        // the two-character cases need 6 bytes and so test growth together with the run changes.
        auto text = TSMStyledText::Create("abc", &kPlain, 5, 32, kNoMaximum);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->InsertText(c.index, c.inserted, *c.style));
        EXPECT_STREQ(text->Text(), c.text);
        EXPECT_EQ(ShapeOf(*text), c.runs);
        ExpectInvariants(*text);
    }
}

// At the first character of a run, a run before it in the inserted style
// grows rather than a new run being made.
TEST(TSMStyledText, InsertionAtARunStartExtendsThePreviousRunOfThatStyle) {
    auto text = TSMStyledText::Create("ab", &kBold, 4, 4, kNoMaximum);
    ASSERT_TRUE(text->InsertText(2, "cd", kPlain));
    // Index 2 is both the end of the bold run and the first character of the plain one. The bold
    // run grows from 2 to 3 characters and "cd" keeps its own run.
    ASSERT_TRUE(text->InsertText(2, "X", kBold));
    EXPECT_STREQ(text->Text(), "abXcd");
    EXPECT_EQ(ShapeOf(*text), (std::vector<RunShape>{{3, 3, true}, {2, 2, false}}));
    // A third style between the two.
    ASSERT_TRUE(text->InsertText(3, "!", kLarge));
    EXPECT_EQ(text->RunCount(), 3);
    ExpectInvariants(*text);
}

TEST(TSMStyledText, GrowthFollowsTheGrowthStep) {
    // Capacity 10 with 9 bytes used: 3 more bytes grow it to 10 + 32 x (4 / 32 + 1).
    auto text = TSMStyledText::Create("123456789", &kPlain, 10, 32, kNoMaximum);
    ASSERT_TRUE(text->InsertText(9, "abc", kPlain));
    EXPECT_EQ(text->Capacity(), 42u);
    // Enough room: unchanged.
    ASSERT_TRUE(text->InsertText(0, "x", kPlain));
    EXPECT_EQ(text->Capacity(), 42u);
    // Growth is cut at the maximum, and refused beyond it.
    auto capped = TSMStyledText::Create("abc", &kPlain, 4, 32, 8);
    // Seven characters and the terminator need exactly 8 bytes. A full step of 32 would lead to
    // 36, so the capacity stops at 8, and one more character would need 9.
    ASSERT_TRUE(capped->InsertText(3, "defg", kPlain));
    EXPECT_EQ(capped->Capacity(), 8u);
    EXPECT_FALSE(capped->InsertText(7, "h", kPlain));
    EXPECT_STREQ(capped->Text(), "abcdefg");
    // A growth step of 0 grows by exactly what is needed.
    auto exact = TSMStyledText::Create("ab", &kPlain, 3, 0, kNoMaximum);
    // Five characters and the terminator make 6 bytes, so the capacity goes from 3 straight to 6.
    ASSERT_TRUE(exact->InsertText(1, "xyz", kPlain));
    EXPECT_EQ(exact->Capacity(), 6u);
    EXPECT_STREQ(exact->Text(), "axyzb");
}

TEST(TSMStyledText, RefusedInsertionsChangeNothing) {
    // A maximum of 6 bytes leaves room for five characters and the terminator. Inserting "xyz"
    // would need 7 bytes, while "xy" at the end of the test needs exactly 6.
    auto text = TSMStyledText::Create("abc", &kPlain, 4, 2, 6);
    ASSERT_NE(text, nullptr);
    // The "own buffer" entry points into the text being changed, whose bytes an insertion would
    // shift while reading them. The pointer is taken once, before the loop, and stays good because
    // the refused insertions leave the buffer alone.
    const struct {
        const char* name;
        int32_t index;
        const char* inserted;
    } cases[] = {
        {"null string", 0, nullptr},
        {"empty string", 0, ""},
        {"own buffer", 0, text->Text() + 1},
        {"negative index", -1, "x"},
        {"index past the end", 4, "x"},
        {"past the maximum", 3, "xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bold style differs from the text's own, so a wrongly accepted insertion would also
        // show up as an extra run.
        EXPECT_FALSE(text->InsertText(c.index, c.inserted, kBold));
        EXPECT_STREQ(text->Text(), "abc");
        EXPECT_EQ(text->CharacterCount(), 3);
        EXPECT_EQ(ShapeOf(*text), (std::vector<RunShape>{{3, 3, false}}));
    }
    EXPECT_TRUE(text->InsertText(3, "xy", kPlain)) << "up to the maximum";
}

TEST(TSMStyledText, PositionsAndRuns) {
    auto text = TSMStyledText::Create("abc", &kPlain, 4, 4, kNoMaximum);
    text->InsertText(3, "DE", kBold);
    // Index 5, the character count, is accepted and gives the byte length. Indexes 6 and -1 give
    // 0, the same answer as index 0, so the result alone does not reveal a bad index.
    for (const auto& [index, offset] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {2, 2}, {4, 4}, {5, 5}, {6, 0}, {-1, 0}})
        EXPECT_EQ(text->ByteOffset(index), offset) << index;
    int32_t start = -1;
    int32_t byte = -1;
    // Character 4 is the "E", the second one of the bold run. The two outputs report where the run
    // starts, character 3 and byte 3, not where the character is.
    const TSMStyleRun* run = text->FindRun(4, &start, &byte);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->fStyle.fBold, 1);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(byte, 3);
    EXPECT_EQ(text->FindRun(5), nullptr) << "the character count holds no character";
    EXPECT_EQ(text->FindRun(-1), nullptr);
}

// Shift-JIS: 0x82 and 0x88 are lead bytes. A double-byte character counts
// once, takes two bytes, and is never cut: not by insertion, not by the
// iterator walking or seeking by bytes.
TEST(TSMStyledText, DoubleByteCharactersAreNeverCut) {
    // Declared before the text so that the page is in force when Create counts characters, and is
    // still in force when the text is destroyed.
    DoubleBytePage page;
    ASSERT_TRUE(page.IsSet());
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the "a" would become part of the escape.
    auto text = TSMStyledText::Create("\x82\xA0" "a", &kPlain, 4, 4, kNoMaximum);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->CharacterCount(), 2);
    EXPECT_EQ(text->ByteOffset(1), 2);
    ASSERT_TRUE(text->InsertText(1, "\x88\x9F", kBold)) << "between the two characters";
    // Index 3 is the end of the text. The two new characters, 3 bytes long, join the plain "a"
    // there and make a run of 3 characters in 4 bytes.
    ASSERT_TRUE(text->InsertText(3, "\x82\xA2" "b", kPlain));
    EXPECT_STREQ(text->Text(), "\x82\xA0\x88\x9F" "a\x82\xA2" "b");
    EXPECT_EQ(text->CharacterCount(), 5);
    EXPECT_EQ(ShapeOf(*text), (std::vector<RunShape>{{1, 2, false}, {1, 2, true}, {3, 4, false}}));
    ExpectInvariants(*text);

    // A lead byte without its second byte is no character.
    EXPECT_FALSE(text->InsertText(0, "x\x82", kPlain));
    EXPECT_EQ(TSMStyledText::Create("\x82", &kPlain, 4, 4, kNoMaximum), nullptr);

    // By characters: each step lands on a character's first byte.
    TSMStyleRunIterator it(text.get());
    std::vector<int32_t> offsets;
    std::vector<int32_t> sizes;
    std::vector<TSMStyleRunIterator::Step> steps;
    while (it.IsValid()) {
        offsets.push_back(it.ByteOffset());
        sizes.push_back(it.CurrentCharSize());
        TSMStyleRunIterator::Step step;
        it.NextChar(&step);
        steps.push_back(step);
    }
    using S = TSMStyleRunIterator::Step;
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 2, 4, 5, 7}));
    EXPECT_EQ(sizes, (std::vector<int32_t>{2, 2, 1, 2, 1}));
    // A step describes the move away from a character. The first two characters are runs of their
    // own, so leaving them crosses a run; leaving the last character counts as crossing too,
    // although no run follows.
    EXPECT_EQ(steps, (std::vector<S>{S::kCrossedRun, S::kCrossedRun, S::kInRun, S::kInRun, S::kCrossedRun}));

    // By bytes: a byte inside a character stops on that character.
    const struct {
        int32_t byte;
        int32_t character;
        int32_t offset;
    } seeks[] = {{0, 0, 0}, {1, 0, 0}, {3, 1, 2}, {4, 2, 4}, {6, 3, 5}, {7, 4, 7}};
    for (const auto& s : seeks) {
        // The walk above left the iterator past the end, so the first seek also shows that an
        // ended iterator can be used again.
        it.SeekToByte(s.byte);
        ASSERT_TRUE(it.IsValid()) << s.byte;
        EXPECT_EQ(it.CharacterIndex(), s.character) << s.byte;
        EXPECT_EQ(it.ByteOffset(), s.offset) << s.byte;
    }
    for (int32_t character = 0; character < 5; ++character) {
        it.SeekTo(character);
        EXPECT_EQ(it.ByteOffset(), text->ByteOffset(character)) << character;
    }
}

TEST(TSMStyleRunIterator, WalksSeeksAndEnds) {
    auto text = TSMStyledText::Create("aaaa", &kPlain, 16, 8, 100);
    text->InsertText(4, "BB", kBold);

    TSMStyleRunIterator runs(text.get());
    ASSERT_TRUE(runs.IsValid());
    // The iterator points into the text's own buffer, not at a copy.
    EXPECT_EQ(runs.CurrentChar(), text->Text());
    runs.SeekTo(1);
    // The current character is included: at character 1 of a run of 4, three remain.
    EXPECT_EQ(runs.RemainingCharsInRun(), 3);
    EXPECT_EQ(runs.RemainingBytesInRun(), 3);
    EXPECT_TRUE(runs.CurrentStyle().Equals(kPlain));
    // Moves from the middle of a run to the first character of the next, here from character 1 to
    // 4.
    EXPECT_TRUE(runs.NextRun());
    EXPECT_EQ(*runs.CurrentChar(), 'B');
    EXPECT_EQ(runs.CharacterIndex(), 4);
    EXPECT_TRUE(runs.CurrentStyle().Equals(kBold));
    // Seeking backwards starts again from the first run.
    runs.SeekTo(2);
    EXPECT_EQ(runs.ByteOffset(), 2);
    // The first call reaches the bold run and the second finds nothing after it, which leaves the
    // iterator at its end.
    EXPECT_FALSE(runs.NextRun() && runs.NextRun());
    EXPECT_EQ(runs.CurrentChar(), nullptr);
    EXPECT_EQ(runs.CurrentCharSize(), 0);

    for (int32_t past : {6, 100, -1}) {
        // Resetting before each seek keeps the second seek from starting in the state the first
        // one left. The value 6 is both the character count and the byte length, so it is the
        // first position past the end either way.
        runs.Reset();
        runs.SeekTo(past);
        EXPECT_FALSE(runs.IsValid()) << past;
        runs.Reset();
        runs.SeekToByte(past);
        EXPECT_FALSE(runs.IsValid()) << past;
    }
    EXPECT_FALSE(TSMStyleRunIterator(nullptr).IsValid());
    auto empty = TSMStyledText::Create(nullptr, nullptr, 8, 8, 8);
    EXPECT_FALSE(TSMStyleRunIterator(empty.get()).IsValid());
    // Without a current run there is no style to return, so the default style stands in.
    EXPECT_TRUE(TSMStyleRunIterator(empty.get()).CurrentStyle().Equals(DefaultStyleInfo()));
}

TEST(MeasureStyledText, SumsWidthsAndKeepsTheTallestFont) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    UUOwned<WinMMOffscreenSurface> offscreen = MMMakeOffscreenSurface(32, UUBox(0, 0, 64, 64), MMPalette256());
    ASSERT_TRUE(offscreen.IsSet());
    MMSurface& surface = *offscreen;
    auto text = TSMStyledText::Create("abc", &kPlain, 16, 8, 100);
    text->InsertText(3, "DEF", kLarge);

    std::unique_ptr<MMSystemFont> small = kPlain.MakeFont();
    std::unique_ptr<MMSystemFont> large = kLarge.MakeFont();
    surface.SetFont(large.get());
    surface.ReleaseFont();
    surface.SetFont(small.get());
    const int32_t smallWidth = small->TextWidth("bc", 2);
    surface.ReleaseFont();

    // Starting from -1 makes a result that was never written show up as a failure.
    UUDelta size(-1, -1);
    int32_t descent = -1;
    // Start 1 and count 4 cover "bcDE", two characters in each font. The widths add up, while the
    // height and descent come from the large font alone.
    MeasureStyledText(surface, *text, 1, 4, size, descent);
    EXPECT_EQ(size.fDx, smallWidth + large->TextWidth("DE", 2));
    EXPECT_EQ(size.fDy, large->Ascent() + large->Descent());
    EXPECT_EQ(descent, large->Descent());

    // A stretch past the end is measured up to the end; none measures 0.
    MeasureStyledText(surface, *text, 4, 50, size, descent);
    EXPECT_EQ(size.fDx, large->TextWidth("EF", 2));
    // A count of 0 writes zeros over the previous results instead of leaving them in place.
    MeasureStyledText(surface, *text, 0, 0, size, descent);
    EXPECT_EQ(size, UUDelta(0, 0));
    EXPECT_EQ(descent, 0);
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

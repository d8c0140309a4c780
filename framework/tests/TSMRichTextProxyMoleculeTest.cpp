/*
 * Checks that styled text written into a rich edit control reads back with the same bytes, runs
 * and styles, and that line layouts report the control's line ranges with measured widths and
 * heights. Most tests build a styled text from pieces, write it through a proxy, read it back and
 * compare it run by run with an expected text. Proxies are created, used and deleted inside the
 * fixture's Step calls, and deletion comes last. Reading moves the control's selection, so a test
 * that cares about the selection after a write must look at it before reading. Line measuring is
 * also tested alone, without a control, against an offscreen surface.
 */
#include "framework/TSMRichTextProxyMolecule.h"

#include "engine/MMSurface.h"
#include "framework/AFEditRichTextControl.h"
#include "framework/tests/RichTextProxyFixture.h"
#include "platform/RichEdit.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The wrapping test depends on this box being too narrow for its long paragraph.
constexpr UUBox kEditBox(10, 20, 310, 220);

// Flags are stored as 1 or 0, which lets the comparisons below use plain equality. Justification
// is passed as its raw number; the tests use 0, 1 and 2.
StyleInfo Style(const char* face, int16_t size, bool bold, bool italic, bool underline, MMColor colour,
                int32_t justification) {
    StyleInfo style;
    style.SetFace(face);
    style.fSize = size;
    style.fBold = bold ? 1 : 0;
    style.fItalic = italic ? 1 : 0;
    style.fUnderline = underline ? 1 : 0;
    style.fColour = colour;
    style.fJustification = justification;
    return style;
}

// kPlain and kBold differ only in weight, so neighbouring pieces in these two styles are told
// apart by fBold alone.
const StyleInfo kPlain = Style("DejaVu Sans", 16, false, false, false, MMColor::MMColorFromRGB(0, 0, 0), 0);
const StyleInfo kBold = Style("DejaVu Sans", 16, true, false, false, MMColor::MMColorFromRGB(0, 0, 0), 0);

using Pieces = std::vector<std::pair<std::string, StyleInfo>>;

// A styled text of the pieces, each inserted at the end in its style.
std::unique_ptr<TSMStyledText> Styled(const Pieces& pieces) {
    std::unique_ptr<TSMStyledText> text = TSMStyledText::Create(nullptr, nullptr, 16, 16, 1u << 20);
    // The insert position counts characters, not bytes, and is read afresh for each piece, so it
    // stays at the end even after double-byte text. A failed insert is reported, but the text is
    // still returned. With no pieces the result has no runs.
    for (const auto& [bytes, style] : pieces) EXPECT_TRUE(text->InsertText(text->CharacterCount(), bytes.c_str(), style));
    return text;
}

// The runs of a styled text, in order.
std::vector<const TSMStyleRun*> RunsOf(const TSMStyledText& text) {
    // The pointers are borrowed from the text's own linked list, so they must not be used after
    // the text is gone.
    std::vector<const TSMStyleRun*> runs;
    for (const TSMStyleRun* run = text.FirstRun(); run != nullptr; run = run->fNext) runs.push_back(run);
    return runs;
}

// A half-open range of byte offsets that leaves the line break out: in "one\r\ntwo" the lines are
// 0 to 3 and 5 to 8.
struct Line {
    int32_t first;
    int32_t end;
};

std::vector<Line> LinesOf(const LineFixins& layout) {
    std::vector<Line> lines;
    for (auto it = layout.fLines.Begin(); it != layout.fLines.End(); ++it) {
        // The offsets are copied, so the result does not depend on the layout staying alive.
        lines.push_back(Line{it.Value()->fFirst, it.Value()->fEnd});
    }
    return lines;
}

// The runs' bytes and styles, for comparing whole styled texts.
void ExpectSameStyledText(const TSMStyledText& actual, const TSMStyledText& expected) {
    // The strings are built from pointer and length, so a zero byte inside the text would not cut
    // the comparison short.
    EXPECT_EQ(std::string(actual.Text(), static_cast<size_t>(actual.ByteLength())),
              std::string(expected.Text(), static_cast<size_t>(expected.ByteLength())));
    const std::vector<const TSMStyleRun*> actualRuns = RunsOf(actual);
    const std::vector<const TSMStyleRun*> expectedRuns = RunsOf(expected);
    // Guards the indexing below. A fatal failure here leaves only this helper, and the calling
    // test goes on.
    ASSERT_EQ(actualRuns.size(), expectedRuns.size());
    for (size_t i = 0; i < expectedRuns.size(); ++i) {
        const TSMStyleRun& a = *actualRuns[i];
        const TSMStyleRun& e = *expectedRuns[i];
        EXPECT_EQ(a.fCharacters, e.fCharacters) << "run " << i;
        EXPECT_EQ(a.fBytes, e.fBytes) << "run " << i;
        EXPECT_STREQ(a.fStyle.fFace, e.fStyle.fFace) << "run " << i;
        EXPECT_EQ(a.fStyle.fSize, e.fStyle.fSize) << "run " << i;
        EXPECT_EQ(a.fStyle.fBold, e.fStyle.fBold) << "run " << i;
        EXPECT_EQ(a.fStyle.fItalic, e.fStyle.fItalic) << "run " << i;
        EXPECT_EQ(a.fStyle.fUnderline, e.fStyle.fUnderline) << "run " << i;
        EXPECT_TRUE(a.fStyle.fColour == e.fStyle.fColour) << "run " << i;
        EXPECT_EQ(a.fStyle.fJustification, e.fStyle.fJustification) << "run " << i;
    }
}

// Creates and deletes proxies through Step. A fatal assertion inside a Step lambda returns from
// that lambda only, so a DeleteProxy call placed after the Step is still reached.
class TSMRichTextProxyMoleculeTest : public proxytest::ProxyStageTest {
protected:
    TSMRichTextProxyMolecule* MakeProxy() {
        TSMRichTextProxyMolecule* proxy = nullptr;
        Step([&] { proxy = new TSMRichTextProxyMolecule(fScene, kEditBox, false); });
        // A non-fatal check, because fatal gtest assertions cannot be used in a function that
        // returns a value. The caller must hand the pointer to DeleteProxy.
        EXPECT_NE(proxy->Control(), nullptr);
        return proxy;
    }
    void DeleteProxy(TSMRichTextProxyMolecule* proxy) {
        Step([&] { delete proxy; });
    }
    // Wraps the control's native handle to query state directly, such as undo. The proxy must have
    // a control, since Control() is dereferenced unchecked.
    static plat::RichEdit EditOf(MMRichTextProxyMolecule* proxy) {
        return plat::RichEdit(proxy->Control()->RichEditHandle());
    }
};

} // namespace

// Every run keeps its text and style through the control: faces, sizes,
// effects, colours, and the alignment of each paragraph. Setting the whole
// text once per run would leave only the last run.
TEST_F(TSMRichTextProxyMoleculeTest, StyledTextRoundTripsThroughTheControl) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const StyleInfo title = Style("DejaVu Sans", 16, true, false, false, MMColor::MMColorFromRGB(200, 0, 0), 1);
    const StyleInfo subtitle = Style("DejaVu Serif", 24, false, true, false, MMColor::MMColorFromRGB(0, 0, 180), 1);
    const StyleInfo second = Style("Liberation Mono", 13, false, false, true, MMColor::MMColorFromRGB(0, 128, 0), 2);
    const StyleInfo emphasis = Style("DejaVu Sans", 20, true, true, true, MMColor::MMColorFromRGB(0, 0, 0), 2);
    const StyleInfo last = Style("Nimbus Roman", 11, false, false, false, MMColor::MMColorFromRGB(10, 20, 30), 0);
    // Runs that share a paragraph have the same justification here: 1 for "Title " and "line", 2
    // for "Second " and "paragraph". Otherwise the text read back would differ from the original.
    // The doubled break also puts an empty paragraph inside one run.
    const std::vector<Pieces> texts = {
        {{"Only one run", subtitle}},
        {{"Title ", title},
         {"line\r\n", subtitle},
         {"Second ", second},
         {"paragraph\r\n\r\n", emphasis},
         {"end", last}},
    };
    TSMRichTextProxyMolecule* proxy = MakeProxy();
    for (const Pieces& pieces : texts) {
        std::unique_ptr<TSMStyledText> original = Styled(pieces);
        Step([&] {
            // Gives the write something to replace and a selection to reset: 4 to 7 covers "con"
            // in "old content".
            proxy->SetText("old content", 0);
            proxy->SetSelection(4, 7);
            proxy->WriteStyledText(*original);
            // As setting the text leaves it.
            EXPECT_FALSE(proxy->IsModified());
            EXPECT_FALSE(EditOf(proxy).CanUndo());
            // Starting from -1 makes the checks for 0 fail if GetSelection stores nothing.
            int16_t start = -1;
            int16_t end = -1;
            proxy->GetSelection(start, end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, 0);

            // Must follow the selection check, because reading leaves the selection on the last
            // character.
            UUOwned<TSMStyledText> read = proxy->ReadStyledText();
            ASSERT_TRUE(read.IsSet());
            ExpectSameStyledText(*read, *original);
        });
    }
    DeleteProxy(proxy);
}

// A paragraph has one alignment in the control: that of its first run.
TEST_F(TSMRichTextProxyMoleculeTest, AParagraphTakesTheAlignmentOfTheRunItStartsWith) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    StyleInfo boldRight = kBold;
    boldRight.fJustification = StyleInfo::kJustifyRight;
    StyleInfo plainRight = kPlain;
    plainRight.fJustification = StyleInfo::kJustifyRight;
    StyleInfo boldLeft = kBold;
    boldLeft.fJustification = StyleInfo::kJustifyLeft;
    TSMRichTextProxyMolecule* proxy = MakeProxy();
    Step([&] {
        // The first paragraph starts with a left-aligned run, so the right alignment asked for by
        // "still left" is lost. "Right" starts its own paragraph and keeps its alignment.
        proxy->WriteStyledText(*Styled({{"Left ", kPlain}, {"still left\r\n", boldRight}, {"Right", plainRight}}));
        UUOwned<TSMStyledText> read = proxy->ReadStyledText();
        ASSERT_TRUE(read.IsSet());
        // Three runs are still expected: the first two now agree in alignment but differ in
        // weight.
        ExpectSameStyledText(*read, *Styled({{"Left ", kPlain}, {"still left\r\n", boldLeft}, {"Right", plainRight}}));
    });
    DeleteProxy(proxy);
}

TEST_F(TSMRichTextProxyMoleculeTest, EachCharacterIsReadWithItsStyle) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    TSMRichTextProxyMolecule* proxy = MakeProxy();
    Step([&] {
        // One-character runs are the shortest possible, so a style read one position off would
        // show at once.
        proxy->WriteStyledText(*Styled({{"A", kBold}, {"B", kPlain}}));
        UUOwned<TSMStyledText> mixed = proxy->ReadStyledText();
        ASSERT_TRUE(mixed.IsSet());
        EXPECT_EQ(mixed->CharacterCount(), 2);
        ASSERT_EQ(RunsOf(*mixed).size(), 2u);
        EXPECT_EQ(RunsOf(*mixed)[0]->fStyle.fBold, 1);
        EXPECT_EQ(RunsOf(*mixed)[1]->fStyle.fBold, 0);
        int16_t start = -1;
        int16_t end = -1;
        proxy->GetSelection(start, end);
        EXPECT_EQ(start, 1) << "the selection is left on the last character";
        EXPECT_EQ(end, 2);

        // The same two letters in one style must come back as a single run, with nothing left of
        // the earlier bold "A".
        proxy->WriteStyledText(*Styled({{"AB", kPlain}}));
        UUOwned<TSMStyledText> plain = proxy->ReadStyledText();
        ASSERT_TRUE(plain.IsSet());
        EXPECT_EQ(RunsOf(*plain).size(), 1u);

        // A text without runs leaves the control alone.
        proxy->WriteStyledText(*Styled({}));
        char buffer[8] = {};
        proxy->GetText(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, "AB");
    });
    DeleteProxy(proxy);
}

TEST_F(TSMRichTextProxyMoleculeTest, ADoubleByteCharacterIsOneCharacterOfOneStyle) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    // Code page 932 is Shift JIS, in which a lead byte and the byte after it form one character.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    TSMRichTextProxyMolecule* proxy = MakeProxy();
    Step([&] {
        std::unique_ptr<TSMStyledText> original = Styled({{"\x82\xa0", kBold}, {"a\x88\xe0", kPlain}});
        proxy->WriteStyledText(*original);
        UUOwned<TSMStyledText> read = proxy->ReadStyledText();
        ASSERT_TRUE(read.IsSet());
        // Five bytes, three characters: the bold run has one character in two bytes, the plain run
        // two characters in three bytes.
        EXPECT_EQ(read->CharacterCount(), 3);
        ExpectSameStyledText(*read, *original);
    });
    DeleteProxy(proxy);
}

// A CR LF pair that two runs share is one break, however the runs cut it.
TEST_F(TSMRichTextProxyMoleculeTest, ABreakSplitBetweenRunsStaysOneBreak) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    TSMRichTextProxyMolecule* proxy = MakeProxy();
    Step([&] {
        std::unique_ptr<TSMStyledText> original = Styled({{"ab\r", kBold}, {"\ncd", kPlain}});
        // Makes sure the pair really is cut in two before the write; with a single run the test
        // would prove nothing.
        ASSERT_EQ(RunsOf(*original).size(), 2u);
        proxy->WriteStyledText(*original);
        char buffer[16] = {};
        proxy->GetText(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, "ab\r\ncd");
        UUOwned<TSMStyledText> read = proxy->ReadStyledText();
        ASSERT_TRUE(read.IsSet());
        // On reading, the whole break belongs to the run that held its CR: four bytes bold, then
        // two plain.
        ExpectSameStyledText(*read, *Styled({{"ab\r\n", kBold}, {"cd", kPlain}}));
    });
    DeleteProxy(proxy);
}

TEST_F(TSMRichTextProxyMoleculeTest, LinesFollowTheControlsBreaksAndWrapping) {
    TSMRichTextProxyMolecule* proxy = MakeProxy();
    Step([&] {
        UUOwned<TSMStyledText> none = proxy->ReadStyledText();
        ASSERT_TRUE(none.IsSet()) << "an empty control: an empty styled text";
        EXPECT_EQ(none->ByteLength(), 0);
        EXPECT_TRUE(RunsOf(*none).empty());
        UUOwned<LineFixins> noLines = proxy->ReadLineLayout();
        // An empty control gives a layout with no lines, whereas a proxy without a control gives
        // no layout at all.
        ASSERT_TRUE(noLines.IsSet());
        EXPECT_EQ(noLines->fLines.Count(), 0);

        // One character and a break: the empty second line stands for the
        // break's last byte.
        proxy->SetText("A\r\n", 0);
        UUOwned<LineFixins> two = proxy->ReadLineLayout();
        ASSERT_TRUE(two.IsSet());
        const std::vector<Line> lines = LinesOf(*two);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].first, 0);
        EXPECT_EQ(lines[0].end, 1);
        EXPECT_EQ(lines[1].first, 2);
        EXPECT_EQ(lines[1].end, 3);

        // A paragraph wider than the control wraps: its lines follow each
        // other, each lower than the one before.
        const std::string words = "wrapping words fill more than one line of this narrow control, so that "
                                  "the paragraph goes on over several lines of the control";
        proxy->SetText((words + "\r\nnext").c_str(), 0);
        UUOwned<LineFixins> wrapped = proxy->ReadLineLayout();
        ASSERT_TRUE(wrapped.IsSet());
        const std::vector<Line> parts = LinesOf(*wrapped);
        // At least two wrapped lines of the long paragraph, plus "next".
        ASSERT_GE(parts.size(), 3u);
        EXPECT_EQ(parts.front().first, 0);
        // Wrapped lines meet without a gap. The bound leaves out the last pair, where the two
        // bytes of the break lie between the lines: with four lines, only 0 to 1 and 1 to 2 are
        // compared.
        for (size_t i = 0; i + 2 < parts.size(); ++i) EXPECT_EQ(parts[i].end, parts[i + 1].first);
        EXPECT_EQ(parts[parts.size() - 2].end, static_cast<int32_t>(words.size()));
        EXPECT_EQ(parts.back().first, static_cast<int32_t>(words.size()) + 2);
        EXPECT_EQ(parts.back().end, static_cast<int32_t>(words.size()) + 6);
        // Lets a first line at height 0 pass the strict comparison.
        int32_t lastY = -1;
        for (auto it = wrapped->fLines.Begin(); it != wrapped->fLines.End(); ++it) {
            EXPECT_GT(it.Value()->fPosition.fY, lastY);
            lastY = it.Value()->fPosition.fY;
        }
    });
    DeleteProxy(proxy);
}

TEST_F(TSMRichTextProxyMoleculeTest, ReadsTextAndLayoutMeasuredWithTheTextsFonts) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, UUBox(0, 0, 100, 100), MMPalette256{});
    ASSERT_TRUE(surface.IsSet());
    const StyleInfo centred = Style("DejaVu Sans", 20, false, false, false, MMColor::MMColorFromRGB(0, 0, 0), 1);
    const StyleInfo right = Style("DejaVu Serif", 30, false, false, false, MMColor::MMColorFromRGB(0, 0, 0), 2);
    TSMRichTextProxyMolecule* proxy = MakeProxy();
    // Declared outside the Step so that the result can be examined after it.
    UUOwned<TSMTextAndLayout> pair;
    Step([&] {
        proxy->WriteStyledText(*Styled({{"one\r\n", centred}, {"two", right}}));
        pair = ReadTextAndLayout(proxy, surface.Get());
    });
    ASSERT_TRUE(pair.IsSet());
    ASSERT_TRUE(pair->fText.IsSet());
    ASSERT_TRUE(pair->fLayout.IsSet());
    EXPECT_EQ(std::string(pair->fText->Text()), "one\r\ntwo");
    const std::vector<Line> lines = LinesOf(*pair->fLayout);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].end, pair->fText->ByteLength()) << "the last line ends at the end of the text";

    // The same lines measured apart, each in a single-style text.
    std::unique_ptr<TSMStyledText> first = Styled({{"one\r\n", centred}, {"two", centred}});
    std::unique_ptr<TSMStyledText> second = Styled({{"one\r\n", right}, {"two", right}});
    LineFixins firstOnly;
    firstOnly.fLines.PushBack(LineFixins::LineInfo{0, 3, {}, 0, 0, 0, 0});
    firstOnly.MeasureLines(first.get(), surface.Get());
    LineFixins secondOnly;
    secondOnly.fLines.PushBack(LineFixins::LineInfo{5, 8, {}, 0, 0, 0, 0});
    secondOnly.MeasureLines(second.get(), surface.Get());

    // These references point into the layouts, which must outlive them.
    const LineFixins::LineInfo& one = *pair->fLayout->fLines.Begin().Value();
    const LineFixins::LineInfo& two = *(++pair->fLayout->fLines.Begin()).Value();
    const LineFixins::LineInfo& oneApart = *firstOnly.fLines.Begin().Value();
    const LineFixins::LineInfo& twoApart = *secondOnly.fLines.Begin().Value();
    EXPECT_GT(one.fWidth, 0);
    EXPECT_EQ(one.fWidth, oneApart.fWidth);
    EXPECT_EQ(one.fAscent, oneApart.fAscent);
    EXPECT_EQ(one.fJustification, 1);
    EXPECT_EQ(two.fWidth, twoApart.fWidth) << "measured up to the end of the text";
    EXPECT_EQ(two.fDescent, twoApart.fDescent);
    EXPECT_EQ(two.fJustification, 2);
    EXPECT_GT(two.fAscent, one.fAscent) << "the larger font";
    DeleteProxy(proxy);
}

// Needs no proxy or control: the line ranges are set by hand and only MeasureLines is exercised.
TEST(LineFixinsTest, ALineOfTwoFontsHasBothWidthsAndTheTallerHeight) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, UUBox(0, 0, 100, 100), MMPalette256{});
    ASSERT_TRUE(surface.IsSet());
    const StyleInfo small = Style("DejaVu Sans", 12, false, false, false, MMColor::MMColorFromRGB(0, 0, 0), 2);
    const StyleInfo large = Style("DejaVu Serif", 36, true, false, false, MMColor::MMColorFromRGB(0, 0, 0), 0);
    std::unique_ptr<TSMStyledText> mixed = Styled({{"Big ", small}, {"small", large}});
    std::unique_ptr<TSMStyledText> smallOnly = Styled({{"Big ", small}});
    std::unique_ptr<TSMStyledText> largeOnly = Styled({{"small", large}});
    const auto measure = [&](const TSMStyledText* text, int32_t first, int32_t end) {
        LineFixins layout;
        // The last field starts at -1, a value that none of the checks below expects. The line is
        // returned by copy because the layout ends with the lambda.
        layout.fLines.PushBack(LineFixins::LineInfo{first, end, {}, 0, 0, 0, -1});
        layout.MeasureLines(text, surface.Get());
        return *layout.fLines.Begin().Value();
    };
    // "Big " takes four bytes and "small" five, so 0 to 9 spans both runs.
    const LineFixins::LineInfo both = measure(mixed.get(), 0, 9);
    const LineFixins::LineInfo a = measure(smallOnly.get(), 0, 4);
    const LineFixins::LineInfo b = measure(largeOnly.get(), 0, 5);
    EXPECT_EQ(both.fWidth, a.fWidth + b.fWidth);
    EXPECT_EQ(both.fDescent, std::max(a.fDescent, b.fDescent));
    // The line's total height is the larger of the two fonts' totals, not the largest ascent plus
    // the largest descent. With fonts of 10 + 4 and 12 + 1, the descent is 4 and the total 14,
    // which leaves an ascent of 10.
    EXPECT_EQ(both.fAscent + both.fDescent,
              std::max(a.fAscent + a.fDescent, b.fAscent + b.fDescent));
    EXPECT_EQ(both.fJustification, 2) << "the style at the line's first character";

    // A line at the end of the text, or outside it, measures as nothing and
    // takes the style the text ends with.
    for (const auto& [first, end] : {std::pair{9, 9}, std::pair{50, 80}, std::pair{-5, -1}}) {
        const LineFixins::LineInfo empty = measure(mixed.get(), first, end);
        EXPECT_EQ(empty.fWidth, 0) << first;
        EXPECT_EQ(empty.fAscent, 0) << first;
        EXPECT_EQ(empty.fDescent, 0) << first;
    }
    // The last run's 0, not the first run's 2.
    EXPECT_EQ(measure(mixed.get(), 9, 9).fJustification, 0);

    // Nothing to measure with: left as it was.
    LineFixins untouched;
    // Sevens make an unwanted write to the width visible.
    untouched.fLines.PushBack(LineFixins::LineInfo{0, 4, {}, 7, 7, 7, 7});
    untouched.MeasureLines(nullptr, surface.Get());
    untouched.MeasureLines(mixed.get(), nullptr);
    EXPECT_EQ(untouched.fLines.Begin().Value()->fWidth, 7);
}

TEST_F(TSMRichTextProxyMoleculeTest, WithoutControlTheReadBacksAreEmpty) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    // With the library unloaded the proxy gets no control, which is the state under test.
    ASSERT_TRUE(AFEditRichTextControl::FreeLibrary());
    Step([&] {
        // MakeProxy would report the missing control as a failure, so the proxy is a local here.
        // It is destroyed inside the Step, before the library is loaded again.
        TSMRichTextProxyMolecule proxy(fScene, kEditBox, false);
        EXPECT_EQ(proxy.Control(), nullptr);
        UUOwned<TSMStyledText> text = proxy.ReadStyledText();
        ASSERT_TRUE(text.IsSet());
        EXPECT_EQ(text->ByteLength(), 0);
        EXPECT_FALSE(proxy.ReadLineLayout().IsSet());
        // The pair itself is still returned; only its layout is unset.
        UUOwned<TSMTextAndLayout> pair = ReadTextAndLayout(&proxy, nullptr);
        ASSERT_TRUE(pair.IsSet());
        EXPECT_FALSE(pair->fLayout.IsSet());
        // Nothing is checked afterwards: the write only has to return without a control.
        proxy.WriteStyledText(*Styled({{"x", kPlain}}));
    });
    // Loads the library again for tests that run later in the same process. It is reached even if
    // an assertion ends the lambda early.
    EXPECT_TRUE(AFEditRichTextControl::LoadLibrary());
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

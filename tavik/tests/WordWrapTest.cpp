#include "tavik/text/StyledWordWrapVisual.h"

#include "platform/CodePage.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavik::MMShortBox;
using tavik::RunStyle;
using tavik::StyledWordWrapVisual;
using tavik::StyleRun;
using tavik::TextRegion;
using tavik::WrappedLine;

// Collects what the visual asks to redraw.
class RecordingEnclosure : public tavik::MMVisualEnclosure {
public:
    void InvalidateBox(const MMShortBox& box) override { boxes.push_back(box); }
    std::vector<MMShortBox> boxes;
};

class WordWrapTest : public ::testing::Test {
protected:
    WordWrapTest() : fFont("Sans", 16, false, false, false), fBig("Sans", 30, false, false, false) {
        fArtist = tavik::MMArtist::Create(MMShortBox{0, 0, 4, 4}, nullptr, false);
        tavik::InitRunStyle(fStyle, &fFont, 3, tavik::kJustifyLeft);
    }
    ~WordWrapTest() override {
        for (auto& visual : fVisuals) fEnclosure.RemoveVisual(visual.get());
        plat::SetActiveCodePage(fCodePage);
    }

    int32_t Width(const char* text, tavik::MMFont* font = nullptr) {
        fArtist->SetFont(font != nullptr ? font : &fFont);
        const int32_t width = fArtist->TextWidth(text, 0);
        fArtist->ReleaseFont();
        return width;
    }
    int32_t Spacing() { return fFont.LineSpacing(); }

    // A visual of one run (or the given runs) with the regions, placed in
    // the enclosure (so it lays out).
    StyledWordWrapVisual& Make(const char* text, std::vector<TextRegion> regions, const StyleRun* runs = nullptr) {
        StyleRun one;
        one.style = fStyle;
        one.count = static_cast<int32_t>(std::string(text).size());
        fVisuals.push_back(std::make_unique<StyledWordWrapVisual>(5, text, runs != nullptr ? runs : &one, 1000));
        StyledWordWrapVisual& visual = *fVisuals.back();
        for (const TextRegion& region : regions) visual.AddRegion(region);
        fEnclosure.AddVisual(&visual);
        visual.WrapAll();
        return visual;
    }
    static TextRegion Region(int32_t kind, MMShortBox box) {
        TextRegion region;
        region.kind = kind;
        region.box = box;
        return region;
    }
    // "start-end" of every line of a region.
    static std::string Lines(const StyledWordWrapVisual& visual, int32_t region) {
        std::string out;
        for (const WrappedLine& line : visual.Region(region)->lines) {
            if (!out.empty()) out += ' ';
            out += std::to_string(line.start) + "-" + std::to_string(line.end);
        }
        return out;
    }

    int fCodePage = plat::ActiveCodePage();
    tavik::MMSystemFont fFont;
    tavik::MMSystemFont fBig;
    RunStyle fStyle;
    std::unique_ptr<tavik::MMArtist> fArtist;
    RecordingEnclosure fEnclosure;
    std::vector<std::unique_ptr<StyledWordWrapVisual>> fVisuals;
};

TEST_F(WordWrapTest, WordsBreakAfterSpacesAtNewlinesAndInsideWordsOnlyWhenTooLong) {
    const int32_t word = Width("mmmmm");
    const int32_t space = Width(" ");
    ASSERT_GT(word, 20);
    ASSERT_GT(space, 0);
    const int16_t h = static_cast<int16_t>(10 * Spacing());
    struct Case {
        const char* text;
        int32_t width;
        const char* lines;
    } cases[] = {
        // Two words, the space absorbed by the first line.
        {"mmmmm mmmmm", word + space + word / 2, "0-6 6-11"},
        // Room for both on one line.
        {"mmmmm mmmmm", 2 * word + space, "0-11"},
        // A following space is absorbed only while it fits; the next line
        // starts with the rest.
        {"mmmmm  mmmmm", word + space + 1, "0-6 6-12"},
        // A newline belongs to its line; an empty line between.
        {"ab\ncd", 200, "0-3 3-5"},
        {"ab\n\ncd", 200, "0-3 3-4 4-6"},
        // A word wider than a line breaks at its largest prefix that fits.
        {"mmmmmmmmmm", word + 1, "0-5 5-10"},
        // Narrower than one character: a line of no characters, so none.
        {"mmmmm", 1, ""},
    };
    for (const Case& c : cases) {
        StyledWordWrapVisual& visual =
            Make(c.text, {Region(tavik::kRegionFixed, {10, 10, static_cast<int16_t>(10 + c.width), h})});
        EXPECT_EQ(Lines(visual, 0), c.lines) << c.text << " in " << c.width;
        for (const WrappedLine& line : visual.Region(0)->lines) EXPECT_LE(line.width, c.width) << c.text;
    }
    // The line's width and metrics are the font's.
    StyledWordWrapVisual& visual = Make("mmmmm mmmmm", {Region(tavik::kRegionFixed, {0, 0, 500, 100})});
    const WrappedLine& line = visual.Region(0)->lines[0];
    EXPECT_EQ(line.width, Width("mmmmm mmmmm"));
    EXPECT_EQ(line.height, Spacing());
    EXPECT_EQ(line.ascent, fFont.Ascent());
    EXPECT_EQ(line.descent, fFont.Descent());
    EXPECT_FALSE(Make("mmmmm", {Region(tavik::kRegionFixed, {0, 0, 1, 100})}).AllTextLaidOut());
}

TEST_F(WordWrapTest, AChangeOfJustificationEndsTheLineAndALargerFontRaisesIt) {
    StyleRun runs[2];
    runs[0].style = fStyle;
    runs[0].count = 4;
    runs[1].style = fStyle;
    runs[1].style.justification = tavik::kJustifyCentre;
    runs[1].style.font = &fBig;
    runs[1].count = 3;
    runs[0].next = &runs[1];
    runs[1].previous = &runs[0];
    StyledWordWrapVisual& visual = Make("aaa bbb", {Region(tavik::kRegionFixed, {0, 0, 300, 200})}, runs);
    EXPECT_EQ(Lines(visual, 0), "0-4 4-7");
    const auto& lines = visual.Region(0)->lines;
    EXPECT_EQ(lines[0].width, Width("aaa "));
    EXPECT_EQ(lines[0].height, Spacing());
    EXPECT_EQ(lines[1].height, fBig.LineSpacing());

    // The same font change without a justification change stays on one line
    // whose metrics are the larger font's.
    runs[1].style.justification = tavik::kJustifyLeft;
    StyledWordWrapVisual& same = Make("aaa bbb", {Region(tavik::kRegionFixed, {0, 0, 300, 200})}, runs);
    EXPECT_EQ(Lines(same, 0), "0-7");
    EXPECT_EQ(same.Region(0)->lines[0].height, fBig.LineSpacing());
    EXPECT_EQ(same.Region(0)->lines[0].width, Width("aaa ") + Width("bbb", &fBig));
}

TEST_F(WordWrapTest, FixedColumnAndOverhangRegionsPlaceTheirLinesByTheirRules) {
    const int16_t h = static_cast<int16_t>(Spacing());
    const int16_t narrow = static_cast<int16_t>(Width("mm") + Width(" "));
    const char* text = "mm mm mm mm mm"; // five lines of "mm "
    // A fixed box two lines high holds one line: the second's bottom would
    // touch the bottom edge. The column takes the rest and grows to them.
    StyledWordWrapVisual& fixed = Make(text, {Region(tavik::kRegionFixed, {0, 0, narrow, static_cast<int16_t>(2 * h)}),
                                              Region(tavik::kRegionColumn, {0, 500, narrow, 501})});
    EXPECT_EQ(Lines(fixed, 0), "0-3");
    EXPECT_EQ(Lines(fixed, 1), "3-6 6-9 9-12 12-14");
    EXPECT_EQ(fixed.Region(1)->box.bottom, 500 + 4 * h);
    EXPECT_EQ(fixed.LastLaidOutIndex(), 14);
    EXPECT_TRUE(fixed.AllTextLaidOut());
    EXPECT_EQ(fixed.RegionOfIndex(4), 1);
    EXPECT_EQ(fixed.RegionOfIndex(14), 1); // past every line: the last region with lines

    // An overhang box of the same height places the line that hangs below
    // it and reports bounds down to the lines.
    StyledWordWrapVisual& overhang =
        Make(text, {Region(tavik::kRegionOverhang, {0, 0, narrow, static_cast<int16_t>(2 * h - 1)}),
                    Region(tavik::kRegionFixed, {0, 300, narrow, 400})});
    EXPECT_EQ(Lines(overhang, 0), "0-3 3-6");
    EXPECT_EQ(overhang.Region(0)->Bounds().bottom, 2 * h);
    EXPECT_EQ(Lines(overhang, 1).substr(0, 3), "6-9");
    EXPECT_EQ(overhang.Bounds().bottom, 400);
    EXPECT_TRUE(overhang.ContainsPoint({1, static_cast<int16_t>(2 * h - 1)}));
    EXPECT_FALSE(overhang.ContainsPoint({1, static_cast<int16_t>(2 * h + 1)}));

    // A fixed box alone keeps the rest of the text without lines.
    StyledWordWrapVisual& alone = Make(text, {Region(tavik::kRegionFixed, {0, 0, narrow, static_cast<int16_t>(2 * h)})});
    EXPECT_FALSE(alone.AllTextLaidOut());
    EXPECT_EQ(alone.LastLaidOutIndex(), 3);
}

TEST_F(WordWrapTest, AColumnGetsAnEmptyLastLineAfterAFinalNewlineOnlyWhenWrappedFromALine) {
    StyledWordWrapVisual& visual = Make("ab\ncd\n", {Region(tavik::kRegionColumn, {0, 0, 200, 1})});
    EXPECT_EQ(Lines(visual, 0), "0-3 3-6");
    visual.WrapFrom(3, 6);
    EXPECT_EQ(Lines(visual, 0), "0-3 3-6 6-6");
    EXPECT_EQ(visual.Region(0)->box.bottom, 3 * Spacing());
    visual.WrapAll();
    EXPECT_EQ(Lines(visual, 0), "0-3 3-6");
}

TEST_F(WordWrapTest, ReshapingARegionLaysOutAgainAndMovingKeepsTheLines) {
    StyledWordWrapVisual& visual = Make("mmmmm mmmmm", {Region(tavik::kRegionFixed, {0, 0, 500, 100})});
    EXPECT_EQ(Lines(visual, 0), "0-11");
    fEnclosure.boxes.clear();
    visual.SetRegionGeometry(0, {0, 0, static_cast<int16_t>(Width("mmmmm ") + 2), 100});
    EXPECT_EQ(Lines(visual, 0), "0-6 6-11");
    ASSERT_FALSE(fEnclosure.boxes.empty());
    EXPECT_EQ(fEnclosure.boxes.front(), (MMShortBox{0, 0, 500, 100})); // the old bounds are redrawn

    visual.SetPosition({20, 30});
    EXPECT_EQ(visual.Position(), (tavik::MMShortPoint{20, 30}));
    EXPECT_EQ(visual.Region(0)->box.left, 20);
    EXPECT_EQ(Lines(visual, 0), "0-6 6-11");

    // A visual outside any enclosure waits with its layout until it can
    // measure, then lays out on the first question.
    StyleRun run;
    run.style = fStyle;
    run.count = 5;
    StyledWordWrapVisual loose(1, "mmmmm", &run, 100);
    loose.AddRegion(Region(tavik::kRegionFixed, {0, 0, 500, 100}));
    EXPECT_TRUE(loose.RewrapPending());
    EXPECT_EQ(loose.LastLaidOutIndex(), 0);
    fEnclosure.AddVisual(&loose);
    EXPECT_EQ(loose.Bounds(), (MMShortBox{0, 0, 500, 100}));
    EXPECT_EQ(loose.LastLaidOutIndex(), 5);
    fEnclosure.RemoveVisual(&loose);
}

TEST_F(WordWrapTest, EditsOfTheBufferLayOutAgain) {
    StyledWordWrapVisual& visual =
        Make("mmmmm", {Region(tavik::kRegionFixed, {0, 0, static_cast<int16_t>(Width("mmmmm ") + 2), 200})});
    visual.Buffer().SetCaret(5);
    ASSERT_TRUE(visual.Buffer().InsertString(" mmmmm"));
    EXPECT_EQ(Lines(visual, 0), "0-6 6-11");
    visual.Buffer().Select(2, 8);
    ASSERT_TRUE(visual.Buffer().Delete());
    EXPECT_EQ(Lines(visual, 0), "0-5");

    // Runs that do not cover a new text leave it in the first run's style.
    StyleRun shortRun;
    shortRun.style = fStyle;
    shortRun.count = 2;
    visual.SetText("abcdef", &shortRun);
    EXPECT_STREQ(visual.Buffer().Text(), "abcdef");
    EXPECT_EQ(tavik::TotalCount(visual.Buffer().FirstRun()), 6);
    StyledWordWrapVisual made(1, "abc", &shortRun, 100);
    EXPECT_STREQ(made.Buffer().Text(), "abc");
}

TEST_F(WordWrapTest, DrawingPutsEachLineInItsRunsColourAtItsJustification) {
    StyleRun run;
    run.style = fStyle;
    run.style.justification = tavik::kJustifyRight;
    run.count = 7;
    StyledWordWrapVisual& visual = Make("HHH\nHHH", {Region(tavik::kRegionFixed, {0, 0, 120, 100})}, &run);
    std::vector<tavik::MMColorEntry> colors(tavik::kColorTableEntries);
    for (int i = 0; i < tavik::kColorTableEntries; ++i)
        colors[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 0};
    auto screen = tavik::MMArtist::Create(MMShortBox{0, 0, 120, 100}, colors.data(), false);
    visual.Draw(*screen, MMShortBox{0, 0, 120, 100});
    int32_t left = 120;
    int32_t right = 0;
    int32_t bottom = 0;
    for (int16_t y = 0; y < 100; ++y) {
        for (int16_t x = 0; x < 120; ++x) {
            const uint8_t index = *screen->PixelMap().PixelAddress(x, y);
            if (index == 0) continue;
            EXPECT_EQ(index, 3);
            left = std::min<int32_t>(left, x);
            right = std::max<int32_t>(right, x);
            bottom = std::max<int32_t>(bottom, y);
        }
    }
    EXPECT_GE(left, 120 - Width("HHH") - 2); // right-justified
    EXPECT_LE(right, 120);
    EXPECT_GT(bottom, Spacing()); // two lines
    EXPECT_LT(bottom, 2 * Spacing());
}

TEST_F(WordWrapTest, DegenerateRegionsAndTextsLayOutWithoutHanging) {
    // Regions too narrow for a character, of no height, or inverted, take no
    // lines in any kind and in both passes; the text stays unlaid.
    for (int32_t kind : {tavik::kRegionFixed, tavik::kRegionColumn, tavik::kRegionOverhang}) {
        StyledWordWrapVisual& visual = Make("mm mm\nmm", {Region(kind, {0, 0, 2, 100}), Region(kind, {0, 200, 100, 200}),
                                                        Region(kind, {50, 300, 40, 290})});
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_TRUE(visual.Region(r)->lines.empty() || kind == tavik::kRegionColumn) << kind << " " << r;
        visual.WrapFrom(0, 8);
        EXPECT_TRUE(visual.Region(0)->lines.empty()) << kind;
    }
    // Only spaces: they make lines as far as they fit.
    StyledWordWrapVisual& spaces = Make("          ", {Region(tavik::kRegionColumn, {0, 0, static_cast<int16_t>(Width("   ") + 1), 1})});
    EXPECT_TRUE(spaces.AllTextLaidOut());
    for (const WrappedLine& line : spaces.Region(0)->lines) EXPECT_GT(line.end, line.start);
    // An empty text has no lines.
    StyledWordWrapVisual& empty = Make("", {Region(tavik::kRegionFixed, {0, 0, 100, 100})});
    EXPECT_TRUE(empty.Region(0)->lines.empty());
    EXPECT_TRUE(empty.AllTextLaidOut());
    EXPECT_EQ(empty.RegionOfIndex(0), -1);
}

TEST_F(WordWrapTest, DoubleByteCharactersAreNeverCut) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // Hiragana "a" (0x82 0xA0) and kanji 0x88 0x9F (its trail byte is also a
    // lead byte value), with single-byte letters between, and no space: every
    // break falls inside one long word.
    std::string text;
    for (int i = 0; i < 12; ++i) text += i % 3 == 2 ? std::string("A") : std::string(i % 2 ? "\x88\x9f" : "\x82\xa0");
    const int32_t narrow = Width("\x82\xa0\x82\xa0\x82\xa0") + 1;
    ASSERT_GT(narrow, 3);
    StyledWordWrapVisual& visual = Make(text.c_str(), {Region(tavik::kRegionColumn, {0, 0, static_cast<int16_t>(narrow), 1})});
    const auto& lines = visual.Region(0)->lines;
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines.back().end, static_cast<int32_t>(text.size()));
    // Every line starts on a character boundary: scanning characters from the
    // start meets each line end.
    std::vector<int32_t> starts;
    for (size_t i = 0; i < text.size(); i = plat::CharNext(text, i)) starts.push_back(static_cast<int32_t>(i));
    for (const WrappedLine& line : lines) {
        EXPECT_NE(std::find(starts.begin(), starts.end(), line.start), starts.end()) << line.start;
        EXPECT_GT(line.end, line.start);
        EXPECT_LE(line.width, narrow);
    }
}

} // namespace

namespace {

// After every edit the lines are those of a fresh layout of the same text
// and runs: random typing (letters, spaces, newlines), deletions, replaced
// selections, style changes to other fonts and justifications, and undo,
// over a fixed box, an overhang box and a column, with words longer than a
// line among them.
TEST_F(WordWrapTest, EachEditLaysOutTheSameLinesAsAFreshLayoutOfTheWholeText) {
    tavik::MMSystemFont serif("Serif", 20, true, false, false);
    RunStyle styles[4] = {fStyle, {}, {}, {}};
    tavik::InitRunStyle(styles[1], &fBig, 5, tavik::kJustifyLeft);
    tavik::InitRunStyle(styles[2], &serif, 6, tavik::kJustifyCentre);
    tavik::InitRunStyle(styles[3], &fFont, 7, tavik::kJustifyRight);
    const std::vector<TextRegion> regions = {Region(tavik::kRegionFixed, {0, 0, 160, 120}),
                                             Region(tavik::kRegionOverhang, {200, 0, 330, 90}),
                                             Region(tavik::kRegionColumn, {400, 0, 520, 1})};
    std::string start;
    for (int i = 0; i < 30; ++i) start += i % 7 == 6 ? "abcdefghijklmnopqrstuvwxyz\n" : "word ";
    StyledWordWrapVisual& visual = Make(start.c_str(), regions);
    tavik::StyledTextBuffer& buffer = visual.Buffer();

    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 400; ++step) {
        const int32_t length = buffer.Length();
        const int32_t at = static_cast<int32_t>(next(static_cast<uint32_t>(length) + 1));
        switch (next(6)) {
        case 0:
        case 1:
            buffer.SetCaret(at);
            buffer.InsertChar("xy  \nmw"[next(7)]);
            break;
        case 2:
            buffer.SetCaret(at);
            buffer.Delete();
            break;
        case 3:
            buffer.Select(at, std::min(length, at + static_cast<int32_t>(next(30))));
            if (next(2) == 0) buffer.Delete(); else buffer.InsertString("longerthanalinewordlongerthanaline ");
            break;
        case 4:
            buffer.Select(at, std::min(length, at + static_cast<int32_t>(next(40))));
            buffer.ApplyStyle(styles[next(4)]);
            break;
        default:
            buffer.Undo();
            break;
        }
        StyledWordWrapVisual& fresh = Make(buffer.Text(), regions, buffer.FirstRun());
        for (int32_t r = 0; r < 3; ++r) {
            ASSERT_EQ(Lines(visual, r), Lines(fresh, r)) << "step " << step << " region " << r;
            const auto& a = visual.Region(r)->lines;
            const auto& b = fresh.Region(r)->lines;
            for (size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(a[i].width, b[i].width) << step;
                ASSERT_EQ(a[i].height, b[i].height) << step;
                ASSERT_EQ(a[i].ascent, b[i].ascent) << step;
            }
            ASSERT_EQ(visual.Region(r)->Bounds(), fresh.Region(r)->Bounds()) << step;
        }
        fEnclosure.RemoveVisual(&fresh);
        fVisuals.pop_back();
    }
}

} // namespace

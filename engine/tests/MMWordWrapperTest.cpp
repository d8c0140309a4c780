#include "engine/MMWordWrapper.h"

#include "engine/MMFont.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "platform/CodePage.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fixed-pitch face: every character of the Western page has the same
// width, so a box width of n characters holds exactly n of them.
MMSystemFont MonoFont() { return MMSystemFont("DejaVu Sans Mono", 20, MMSystemFont::kWeightNormal, false, false); }

// One line as the wrapper handed it over.
struct Line {
    int32_t box;
    std::string text;
    int32_t x;
    int32_t y;
};

// Keeps the lines and where each box started and ended (offsets into the
// text wrapped).
class RecordingWrapper : public MMWordWrapper {
public:
    explicit RecordingWrapper(int32_t boxCount) : MMWordWrapper(boxCount) {}

    void WrapText(MMSurface& surface, const char* text) {
        fText = text;
        Wrap(surface, text);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Line& line : fLines) texts.push_back(line.text);
        return texts;
    }

    std::vector<Line> fLines;
    std::vector<std::pair<int32_t, long>> fBegins;
    std::vector<std::pair<int32_t, long>> fEnds;

protected:
    void BeginBox(int32_t index, const char* position) override { fBegins.emplace_back(index, position - fText); }
    void EmitLine(int32_t index, const char* text, int32_t length, int32_t x, int32_t y) override {
        fLines.push_back(Line{index, std::string(text, static_cast<size_t>(length)), x, y});
    }
    void EndBox(int32_t index, const char* position) override { fEnds.emplace_back(index, position - fText); }

private:
    const char* fText = nullptr;
};

// An offscreen surface with the fixed-pitch font's measures.
class MMWordWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        NEED_MACHINE(testsupport::MissingTestFonts());
        fSurface = MMMakeOffscreenSurface(32, UUBox(0, 0, 400, 300), MMPalette256());
        ASSERT_TRUE(fSurface.IsSet());
        fSurface->SetFont(&fFont);
        fCharWidth = fSurface->TextWidth("x");
        fAscent = fSurface->FontAscent();
        fDescent = fSurface->FontDescent();
        fLineHeight = fSurface->FontLineHeight();
        ASSERT_GT(fCharWidth, 0);
        ASSERT_EQ(fSurface->TextWidth("xxxxx"), 5 * fCharWidth) << "the face must be fixed-pitch";
        ASSERT_GT(fLineHeight, 0);
    }
    void TearDown() override {
        if (fSurface.IsSet()) fSurface->ReleaseFont();
        plat::SetActiveCodePage(plat::kCodePageWestern);
    }

    // A box at (10, 20) `characters` wide holding `lines` lines exactly.
    UUBox Box(int32_t characters, int32_t lines) const {
        return UUBox(10, 20, 10 + characters * fCharWidth, 20 + fAscent + (lines - 1) * fLineHeight + fDescent);
    }

    MMSystemFont fFont = MonoFont();
    UUOwned<WinMMOffscreenSurface> fSurface;
    int32_t fCharWidth = 0;
    int32_t fAscent = 0;
    int32_t fDescent = 0;
    int32_t fLineHeight = 0;
};

TEST_F(MMWordWrapperTest, LinesBreakAfterTheLastWordThatFitsTheMeasuredWidth) {
    struct Case {
        const char* text;
        int32_t characters;
        std::vector<std::string> lines;
        bool broken;
    };
    const Case cases[] = {
        // Words that fit the width exactly end the line after them.
        {"aa aa aa", 5, {"aa aa", "aa"}, false},
        {"aa aa aa", 4, {"aa", "aa", "aa"}, false},
        // Spaces before a line's first word belong to it; spaces at a break go.
        {"  aa bb", 5, {"  aa", "bb"}, false},
        {"aa     bb", 3, {"aa", "bb"}, false},
        // Line feeds end a line and are consumed; an empty line is handed over
        // empty.
        {"a\n\nb", 10, {"a", "", "b"}, false},
        {"ab \n cd", 10, {"ab", " cd"}, false},
        // A word wider than the line is cut at the longest part that fits.
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}, true},
        {"aa abcdefgh", 4, {"aa", "abcd", "efgh"}, true},
        // Tabs and carriage returns are measured like other characters.
        {"a\tb\rc d", 5, {"a\tb\rc", "d"}, false},
        {"", 4, {}, false},
    };
    for (const Case& c : cases) {
        RecordingWrapper wrapper(1);
        const UUBox box = Box(c.characters, 10);
        wrapper.SetBox(0, box);
        wrapper.WrapText(*fSurface, c.text);
        EXPECT_EQ(wrapper.Texts(), c.lines) << '"' << c.text << '"';
        EXPECT_EQ(wrapper.WordBroken(), c.broken) << c.text;
        EXPECT_TRUE(wrapper.AllFitted()) << c.text;
        EXPECT_EQ(wrapper.BoxesUsed(), c.lines.empty() ? 0 : 1) << c.text;
        for (size_t i = 0; i < wrapper.fLines.size(); ++i) {
            EXPECT_EQ(wrapper.fLines[i].x, box.fLeft) << c.text;
            EXPECT_EQ(wrapper.fLines[i].y, box.fTop + fAscent + static_cast<int32_t>(i) * fLineHeight) << c.text;
        }
    }
}

TEST_F(MMWordWrapperTest, TextFlowsThroughTheBoxesWhileEachLineStaysInside) {
    RecordingWrapper wrapper(2);
    wrapper.SetBox(0, Box(2, 2));
    // One pixel short of a second line: the descent would leave the box.
    UUBox shortBox = Box(2, 2);
    shortBox.fBottom -= 1;
    shortBox += UUDelta(200, 0);
    wrapper.SetBox(1, shortBox);
    EXPECT_EQ(wrapper.BoxAt(1), shortBox);
    EXPECT_EQ(wrapper.BoxAt(2), UUBox::UUBoxBaseZero());

    wrapper.WrapText(*fSurface, "w1 w2 w3 w4 w5");
    EXPECT_EQ(wrapper.Texts(), (std::vector<std::string>{"w1", "w2", "w3"}));
    EXPECT_EQ(wrapper.fLines[2].box, 1);
    EXPECT_EQ(wrapper.fLines[2].x, shortBox.fLeft);
    EXPECT_EQ(wrapper.fLines[2].y, shortBox.fTop + fAscent);
    // Text left after the last box.
    EXPECT_FALSE(wrapper.AllFitted());
    EXPECT_EQ(wrapper.BoxesUsed(), 2);
    // Box 1 starts where box 0 ended, before "w3"; it ends before "w4".
    using Mark = std::pair<int32_t, long>;
    EXPECT_EQ(wrapper.fBegins, (std::vector<Mark>{{0, 0}, {1, 6}}));
    EXPECT_EQ(wrapper.fEnds, (std::vector<Mark>{{0, 6}, {1, 9}}));

    // Wrapping one box again from a position lays out that box alone.
    wrapper.fLines.clear();
    const char* text = "w1 w2 w3 w4 w5";
    EXPECT_EQ(wrapper.WrapBox(0, *fSurface, text + 9), text + 14);
    EXPECT_EQ(wrapper.Texts(), (std::vector<std::string>{"w4", "w5"}));
}

TEST_F(MMWordWrapperTest, BoxesTooSmallGiveEmptyLinesUntilTheyAreFull) {
    // Not one character fits across: every line is empty and the text never
    // moves on, until the boxes are used up.
    RecordingWrapper narrow(3);
    for (int32_t i = 0; i < 3; ++i) {
        UUBox box = Box(1, 2);
        box.fRight -= 1;
        narrow.SetBox(i, box);
    }
    narrow.WrapText(*fSurface, "abc");
    EXPECT_EQ(narrow.fLines.size(), 6u);
    for (const Line& line : narrow.fLines) EXPECT_EQ(line.text, "");
    EXPECT_FALSE(narrow.AllFitted());
    EXPECT_EQ(narrow.BoxesUsed(), 3);

    // Too low for one line: nothing is placed.
    RecordingWrapper low(1);
    UUBox box = Box(10, 1);
    box.fBottom -= 1;
    low.SetBox(0, box);
    low.WrapText(*fSurface, "abc");
    EXPECT_TRUE(low.fLines.empty());
    EXPECT_FALSE(low.AllFitted());

    // Boxes never set are empty; no boxes at all place nothing either.
    RecordingWrapper none(0);
    none.WrapText(*fSurface, "abc");
    EXPECT_FALSE(none.AllFitted());
    EXPECT_EQ(none.BoxesUsed(), 0);
}

TEST_F(MMWordWrapperTest, WithoutFontNothingHangs) {
    // A surface without font measures nothing and has no line height: an
    // inverted box must still end.
    UUOwned<WinMMOffscreenSurface> bare = MMMakeOffscreenSurface(32, UUBox(0, 0, 50, 50), MMPalette256());
    ASSERT_TRUE(bare.IsSet());
    RecordingWrapper wrapper(2);
    wrapper.SetBox(0, UUBox(40, 0, 10, 30));
    wrapper.SetBox(1, UUBox(0, 0, 30, 30));
    wrapper.WrapText(*bare, "abc def");
    EXPECT_TRUE(wrapper.AllFitted());
    EXPECT_EQ(wrapper.BoxesUsed(), 2);
    EXPECT_EQ(wrapper.Texts(), (std::vector<std::string>{"", "abc def"}));
}

TEST_F(MMWordWrapperTest, CuttingAWordKeepsDoubleByteCharactersWhole) {
    // The face has no Japanese characters: they come from the font the
    // system falls back to, and without one every character is the same
    // empty box, as wide as the lead byte alone.
    NEED_MACHINE(testsupport::MissingFontFor(plat::kShiftJisCharSet, "Japanese", "fonts-ipafont-gothic"));
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    const std::string pair = "\x82\xa0";
    const std::string text = pair + pair + pair;
    // Wide enough for a character and the lead byte of the next, not for two
    // characters: the cut must fall between characters.
    const int32_t width = fSurface->TextWidth((pair + "\x82").c_str());
    ASSERT_LT(width, fSurface->TextWidth((pair + pair).c_str()));
    RecordingWrapper wrapper(1);
    wrapper.SetBox(0, UUBox(0, 0, width, 10 * fLineHeight));
    wrapper.WrapText(*fSurface, text.c_str());
    EXPECT_EQ(wrapper.Texts(), (std::vector<std::string>{pair, pair, pair}));
    EXPECT_TRUE(wrapper.WordBroken());
}

// --- The molecule ----------------------------------------------------------------------------

class MMWordWrapMoleculeTest : public stagefixture::HandStageTest {
protected:
    void SetUp() override {
        HandStageTest::SetUp();
        StartStage(UUBox(0, 0, 400, 300));
        MMSurface* surface = fStage->Offscreen();
        surface->SetFont(&fFont);
        fCharWidth = surface->TextWidth("x");
        fAscent = surface->FontAscent();
        fDescent = surface->FontDescent();
        fLineHeight = surface->FontLineHeight();
        surface->ReleaseFont();
        ASSERT_GT(fCharWidth, 0);
    }

    UUBox Box(int32_t left, int32_t characters, int32_t lines) const {
        return UUBox(left, 10, left + characters * fCharWidth, 10 + fAscent + (lines - 1) * fLineHeight + fDescent);
    }

    int32_t PlacedCount() const { return fStage->TopEnclosure()->Visuals().Count(); }

    // The texts of the molecule's line visuals, in order.
    static std::vector<std::string> Texts(const MMWordWrapMolecule& molecule) {
        std::vector<std::string> texts;
        for (auto it = molecule.Lines().Begin(); it != molecule.Lines().End(); ++it)
            texts.push_back((*it.Value())->Text());
        return texts;
    }

    // Declared before the stage is deleted (TearDown): the line visuals of
    // a molecule left to the scene still point at it.
    MMSystemFont fFont = MonoFont();
    int32_t fCharWidth = 0;
    int32_t fAscent = 0;
    int32_t fDescent = 0;
    int32_t fLineHeight = 0;
};


TEST_F(MMWordWrapMoleculeTest, LaysOutOneStyledTextVisualPerNonEmptyLine) {
    const MMColor red = MMColor::MMColorFromRGB(255, 0, 0);
    auto* molecule = new MMWordWrapMolecule(fScene, Box(30, 5, 10), red, &fFont, 7, "aa bb cc\n\ndd");
    EXPECT_EQ(Texts(*molecule), (stagefixture::Strings{"aa bb", "cc", "dd"}));
    EXPECT_EQ(PlacedCount(), 3);
    int32_t index = 0;
    const int32_t lineOf[] = {0, 1, 3};
    for (auto it = molecule->Lines().Begin(); it != molecule->Lines().End(); ++it, ++index) {
        const MMPointTextVisual* line = it.Value()->Get();
        EXPECT_EQ(line->Enclosure(), fStage->TopEnclosure());
        EXPECT_EQ(line->Position(), UUPoint(30, 10 + fAscent + lineOf[index] * fLineHeight));
        EXPECT_EQ(line->Depth(), 7);
        EXPECT_EQ(line->Attributes().fFont, &fFont);
        EXPECT_EQ(line->Attributes().fColor, red);
        EXPECT_EQ(line->Attributes().fJustification, 0);
        EXPECT_EQ(line->Attributes().fVerticalAnchor, 0);
    }
    EXPECT_EQ(molecule->BoxState(0).fStart, 0);
    EXPECT_EQ(molecule->BoxState(0).fEnd, 12);

    // The layout is drawn: some pixel of the first line is red.
    fStage->Redraw();
    EXPECT_GT(stagefixture::CountRgb(*fStage->Offscreen(), UUBox(30, 10, 30 + 5 * fCharWidth, 10 + fLineHeight),
                                     0xFF0000),
              0);

    // Layer and colour go to the lines already there.
    const MMColor blue = MMColor::MMColorFromRGB(0, 0, 255);
    molecule->SetLayer(9);
    molecule->SetColour(blue);
    for (auto it = molecule->Lines().Begin(); it != molecule->Lines().End(); ++it) {
        EXPECT_EQ((*it.Value())->Depth(), 9);
        EXPECT_EQ((*it.Value())->Attributes().fColor, blue);
    }

    delete molecule;
    EXPECT_EQ(PlacedCount(), 0) << "the lines leave the enclosure with the molecule";
}

TEST_F(MMWordWrapMoleculeTest, ChangesLayOutAgainUnlessFrozen) {
    auto* molecule = new MMWordWrapMolecule(fScene, 1);
    EXPECT_EQ(molecule->Colour(), MMColor());
    EXPECT_EQ(molecule->Layer(), 1);
    EXPECT_EQ(molecule->BoxState(0).fStart, MMWordWrapBoxState::kNoPosition);
    molecule->SetBox(0, Box(0, 5, 10));
    molecule->SetText("aa bb cc");
    molecule->SetFont(&fFont);
    EXPECT_EQ(Texts(*molecule), (stagefixture::Strings{"aa bb", "cc"}));

    molecule->Freeze();
    molecule->Freeze();
    molecule->SetText("x y z");
    molecule->SetBox(0, Box(0, 1, 10));
    EXPECT_EQ(Texts(*molecule), (stagefixture::Strings{"aa bb", "cc"})) << "frozen";
    molecule->Thaw();
    EXPECT_EQ(Texts(*molecule), (stagefixture::Strings{"aa bb", "cc"})) << "still frozen once";
    molecule->Thaw();
    EXPECT_EQ(Texts(*molecule), (stagefixture::Strings{"x", "y", "z"}));
    EXPECT_EQ(PlacedCount(), 3);

    molecule->SetText(nullptr);
    EXPECT_EQ(molecule->Text(), nullptr);
    EXPECT_EQ(PlacedCount(), 0);
    delete molecule;
}

TEST_F(MMWordWrapMoleculeTest, HidingDeletesTheLinesAndShowingBuildsThemAgain) {
    auto* molecule = new MMWordWrapMolecule(fScene, Box(0, 5, 10), MMColor(), &fFont, 1, "aa bb cc");
    ASSERT_EQ(PlacedCount(), 2);
    molecule->SetVisibility(MMVisual::kHidden);
    EXPECT_EQ(molecule->Lines().Count(), 0);
    EXPECT_EQ(PlacedCount(), 0);
    // Changes while hidden are kept for later.
    molecule->SetText("dd ee ff gg");
    EXPECT_EQ(PlacedCount(), 0);
    molecule->SetVisibility(MMVisual::kShown);
    EXPECT_EQ(Texts(*molecule), (stagefixture::Strings{"dd ee", "ff gg"}));
    EXPECT_EQ(PlacedCount(), 2);
    delete molecule;
}

TEST_F(MMWordWrapMoleculeTest, BoxesPageWithoutWrappingFromTheStart) {
    auto* molecule = new MMWordWrapMolecule(fScene, 2);
    molecule->Freeze();
    molecule->SetFont(&fFont);
    molecule->SetBox(0, Box(0, 2, 2));
    molecule->SetBox(1, Box(200, 2, 2));
    molecule->SetText("w1 w2 w3 w4 w5");
    molecule->Thaw();
    EXPECT_EQ(Texts(*molecule), (stagefixture::Strings{"w1", "w2", "w3", "w4"}));
    EXPECT_FALSE(molecule->AllFitted());
    EXPECT_EQ(molecule->BoxState(1).fStart, 6);
    EXPECT_EQ(molecule->BoxState(1).fEnd, 12);

    // A hidden box keeps its place in the text; the other keeps its lines.
    molecule->SetBoxShown(0, false);
    EXPECT_FALSE(molecule->BoxShown(0));
    EXPECT_EQ(Texts(*molecule), (stagefixture::Strings{"w3", "w4"}));
    EXPECT_EQ(molecule->Lines().Front()->Position().fX, 200);
    EXPECT_EQ(molecule->BoxState(1).fStart, 6);
    molecule->SetBoxShown(0, true);
    EXPECT_EQ(Texts(*molecule), (stagefixture::Strings{"w1", "w2", "w3", "w4"}));
    EXPECT_EQ(PlacedCount(), 4);

    // Out-of-range boxes are ignored.
    molecule->SetBoxShown(5, false);
    EXPECT_FALSE(molecule->BoxShown(5));
    EXPECT_EQ(PlacedCount(), 4);
    delete molecule;
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

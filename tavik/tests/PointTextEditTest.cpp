// A first-generation scene edits one line of styled text with keys and the
// mouse, headless: focus selecting everything, typing up to the maximum
// width, the four editing keys, presses and drags, style changes and
// double-byte characters.
#include "tavik/text/StyledSelectablePointTextEditMolecule.h"

#include "platform/CodePage.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMFocusManager.h"
#include "tavik/engine/MMFont.h"
#include "tavik/engine/MMScene.h"
#include "tavik/engine/tests/HandClock.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Molecule = tavik::StyledSelectablePointTextEditMolecule;
using tavik::MMShortBox;
using tavik::MMShortPoint;

constexpr MMShortPoint kOrigin{20, 60};
constexpr int16_t kCaretWidth = 2;
constexpr int16_t kBlinkMs = 400;
constexpr int16_t kMaximumWidth = 150;

class EditScene : public tavik::MMScene {
public:
    EditScene(tavik::MMFont& font, std::string text) : fFont(font), fText(std::move(text)) {}
    void Build() override {
        tavik::StyleRun run;
        tavik::InitRunStyle(run.style, static_cast<tavik::MMSystemFont*>(&fFont), 4, tavik::kJustifyLeft);
        run.count = static_cast<int32_t>(fText.size());
        auto molecule = std::make_unique<Molecule>(kOrigin, 10, 9, fText.c_str(), &run, 100, kCaretWidth, kBlinkMs,
                                                   kMaximumWidth);
        fMolecule = molecule.get();
        AddMolecule(std::move(molecule));
    }
    Molecule* fMolecule = nullptr;

private:
    tavik::MMFont& fFont;
    std::string fText;
};

std::vector<tavik::MMColorEntry> Colors() {
    std::vector<tavik::MMColorEntry> colors(tavik::kColorTableEntries);
    for (int i = 0; i < tavik::kColorTableEntries; ++i)
        colors[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 100, 0};
    return colors;
}

class PointTextEditTest : public ::testing::Test {
protected:
    PointTextEditTest()
        : fColors(Colors()), fFont("Sans", 16, false, false, false), fLarge("Sans", 26, true, false, false),
          fTop(nullptr, nullptr, tavik::MMArtist::Create(MMShortBox{0, 0, 240, 120}, fColors.data(), false)) {
        tavik::EngineStage::SetCurrent(&fStage);
    }
    ~PointTextEditTest() override {
        if (fScene) fScene->Stop();
        tavik::MMFocusManager::Global().Clear();
        tavik::EngineStage::SetCurrent(nullptr);
        plat::SetActiveCodePage(fCodePage);
    }
    void Start(const std::string& text) {
        fScene = std::make_unique<EditScene>(fFont, text);
        fScene->Start(&fTop);
        fMolecule = fScene->fMolecule;
        fVisual = fMolecule->TextVisual();
    }

    std::string Text() const { return fVisual->Buffer().Text(); }
    std::pair<int32_t, int32_t> Selection() const {
        EXPECT_EQ(fMolecule->SelectionStart(), fVisual->Buffer().SelectionStart());
        EXPECT_EQ(fMolecule->SelectionEnd(), fVisual->Buffer().SelectionEnd());
        return {fVisual->Buffer().SelectionStart(), fVisual->Buffer().SelectionEnd()};
    }
    void Type(const char* text) {
        for (const char* p = text; *p != '\0'; ++p) EXPECT_TRUE(fScene->HandleChar(static_cast<uint8_t>(*p)));
    }
    void Key(int32_t key) { EXPECT_TRUE(fScene->HandleKeyDown(key)); }
    void Mouse(MMShortPoint p, int16_t flags) {
        const tavik::MMMouseEvent event{p.x, p.y, flags};
        if (fHolder == nullptr) fHolder = fScene->FindInterpreter(event);
        ASSERT_NE(fHolder, nullptr);
        if (!fHolder->HandleEvent(event)) fHolder = nullptr;
        fStage.Scheduler().RunPass();
    }
    void Press(MMShortPoint p) { Mouse(p, tavik::kMouseWentDown | tavik::kMouseDown); }
    void Click(MMShortPoint p) {
        Press(p);
        Mouse(p, tavik::kMouseWentUp);
    }
    int16_t W(const char* text) const { return fFont.TextWidth(text, 0); }
    // A point just left of the boundary before index, halfway up the text.
    MMShortPoint At(int32_t index) const {
        return {fVisual->PointOfIndex(index).x, static_cast<int16_t>(kOrigin.y - 5)};
    }
    // The caret box: from x, as wide as given, the font's whole height
    // around the baseline.
    MMShortBox CaretBox(int32_t x, int32_t width, const tavik::MMFont& font) const {
        return {static_cast<int16_t>(x), static_cast<int16_t>(kOrigin.y - font.Ascent()),
                static_cast<int16_t>(x + width), static_cast<int16_t>(kOrigin.y + font.Descent())};
    }
    tavik::PointTextEditCursorVisual& Caret() const { return *fMolecule->CaretVisual(); }

    int fCodePage = plat::ActiveCodePage();
    taviktest::HandClock fClock{70000};
    tavik::EngineStage fStage;
    std::vector<tavik::MMColorEntry> fColors;
    tavik::MMSystemFont fFont;
    tavik::MMSystemFont fLarge;
    tavik::MMTopEnclosure fTop;
    std::unique_ptr<EditScene> fScene;
    Molecule* fMolecule = nullptr;
    tavik::StyledPointTextEditVisual* fVisual = nullptr;
    tavik::MMMouseInterpreter* fHolder = nullptr;
};

TEST_F(PointTextEditTest, FocusSelectsEverythingAndTypingReplacesItUpToTheMaximumWidth) {
    Start("Hello");
    ASSERT_NE(fMolecule->CaretVisual(), nullptr);
    EXPECT_TRUE(Caret().IsHidden());
    EXPECT_EQ(Caret().Layer(), 10);
    EXPECT_EQ(fVisual->Layer(), 11);

    // Focus selects the whole text: a steady box over it.
    ASSERT_EQ(tavik::MMFocusManager::Global().SetFocus(fMolecule), 1);
    EXPECT_EQ(Selection(), std::make_pair(0, 5));
    EXPECT_FALSE(Caret().IsHidden());
    EXPECT_FALSE(Caret().ShowAllowed());
    EXPECT_TRUE(Caret().IsActive());
    EXPECT_EQ(Caret().Bounds(), CaretBox(20, W("Hello"), fFont));
    // Drawn, the box lies behind the text: every pixel in it is the box's
    // colour or the text's, and both are there.
    tavik::MMArtist& artist = fTop.ScreenArtist();
    artist.FillBox(artist.Bounds(), 0);
    fTop.Draw(artist, artist.Bounds());
    const MMShortBox box = Caret().Bounds();
    int32_t boxPixels = 0;
    int32_t textPixels = 0;
    for (int16_t y = box.top; y < box.bottom; ++y) {
        for (int16_t x = box.left; x < box.right; ++x) {
            const uint8_t pixel = *artist.PixelMap().PixelAddress(x, y);
            boxPixels += pixel == 9 ? 1 : 0;
            textPixels += pixel == 4 ? 1 : 0;
        }
    }
    EXPECT_EQ(boxPixels + textPixels, box.Width() * box.Height());
    EXPECT_GT(textPixels, 0);
    EXPECT_GT(boxPixels, textPixels);
    EXPECT_EQ(*artist.PixelMap().PixelAddress(box.right, box.top), 0);

    // A typed character replaces it; the caret blinks after it.
    Type("J");
    EXPECT_EQ(Text(), "J");
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
    EXPECT_TRUE(Caret().ShowAllowed());
    EXPECT_EQ(Caret().Bounds(), CaretBox(20 + W("J"), kCaretWidth, fFont));

    // Characters that would pass the maximum width are swallowed; control
    // characters are not taken.
    for (int i = 0; i < 40; ++i) Type("m");
    const std::string full = Text();
    EXPECT_LT(full.size(), 41u);
    EXPECT_LE(fVisual->Bounds().Width(), kMaximumWidth);
    EXPECT_GT(fVisual->Bounds().Width() + W("m"), kMaximumWidth);
    EXPECT_FALSE(fScene->HandleChar('\t'));
    EXPECT_EQ(Text(), full);

    // Losing the focus stops and hides the caret.
    ASSERT_EQ(tavik::MMFocusManager::Global().SetFocus(nullptr), 1);
    EXPECT_TRUE(Caret().IsHidden());
    EXPECT_FALSE(Caret().IsActive());
    EXPECT_FALSE(fMolecule->IsFocused());
}

TEST_F(PointTextEditTest, BackspaceDeleteLeftAndRightEditAndMoveTheCaret) {
    Start("abcdefghij");
    tavik::MMFocusManager::Global().SetFocus(fMolecule);

    // Left and Right leave a selection one character beyond its ends.
    fVisual->Select(3, 7);
    Key(Molecule::kKeyLeft);
    EXPECT_EQ(Selection(), std::make_pair(2, 2));
    EXPECT_EQ(Caret().Bounds(), CaretBox(20 + W("ab"), kCaretWidth, fFont));
    fVisual->Select(3, 7);
    Key(Molecule::kKeyRight);
    EXPECT_EQ(Selection(), std::make_pair(8, 8));
    Key(Molecule::kKeyRight);
    Key(Molecule::kKeyRight);
    EXPECT_EQ(Selection(), std::make_pair(10, 10));

    // Delete at the end is not handled, so the command goes on.
    EXPECT_FALSE(fScene->HandleKeyDown(Molecule::kKeyDelete));
    Key(Molecule::kKeyBackspace);
    EXPECT_EQ(Text(), "abcdefghi");
    fVisual->SetCaret(2);
    Key(Molecule::kKeyDelete);
    EXPECT_EQ(Text(), "abdefghi");
    EXPECT_EQ(Selection(), std::make_pair(2, 2));
    EXPECT_EQ(Caret().Bounds(), CaretBox(20 + W("ab"), kCaretWidth, fFont));
    fVisual->Select(1, 4);
    Key(Molecule::kKeyDelete);
    EXPECT_EQ(Text(), "afghi");
    EXPECT_EQ(Selection(), std::make_pair(1, 1));

    // Undo brings the deleted characters back and shows the buffer's
    // caret after them.
    fMolecule->Undo();
    EXPECT_EQ(Text(), "abdefghi");
    EXPECT_EQ(Selection(), std::make_pair(4, 4));
    EXPECT_EQ(Caret().Bounds(), CaretBox(20 + W("abde"), kCaretWidth, fFont));

    // At the start: Left stays, Backspace does nothing but is handled;
    // other key commands are not the molecule's.
    fVisual->SetCaret(0);
    Key(Molecule::kKeyLeft);
    Key(Molecule::kKeyBackspace);
    EXPECT_EQ(Text(), "abdefghi");
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    EXPECT_FALSE(fScene->HandleKeyDown(1009));
}

TEST_F(PointTextEditTest, APressPlacesTheCaretAndADragSelects) {
    Start("alpha beta");
    // A press right of the text but inside the field's width hits it: the
    // caret goes to the end, not everything is selected.
    Click({static_cast<int16_t>(20 + kMaximumWidth - 2), 58});
    EXPECT_TRUE(fMolecule->IsFocused());
    EXPECT_EQ(Selection(), std::make_pair(10, 10));
    EXPECT_EQ(Caret().Bounds(), CaretBox(20 + W("alpha beta"), kCaretWidth, fFont));
    EXPECT_TRUE(Caret().ShowAllowed());
    EXPECT_TRUE(Caret().IsActive());

    // Dragging back from 8 over the anchor: at the anchor itself the last
    // selection stays; past it the selection turns round.
    Press(At(8));
    EXPECT_TRUE(fMolecule->IsSelecting());
    EXPECT_FALSE(fScene->HandleKeyDown(Molecule::kKeyLeft));
    EXPECT_FALSE(fScene->HandleChar('x'));
    Mouse(At(2), tavik::kMouseDown);
    EXPECT_EQ(Selection(), std::make_pair(2, 8));
    EXPECT_EQ(Caret().Bounds(), CaretBox(20 + W("al"), W("pha be"), fFont));
    EXPECT_FALSE(Caret().ShowAllowed());
    Mouse(At(8), tavik::kMouseDown);
    EXPECT_EQ(Selection(), std::make_pair(2, 8));
    Mouse(At(10), tavik::kMouseWentUp);
    EXPECT_FALSE(fMolecule->IsSelecting());
    EXPECT_EQ(Selection(), std::make_pair(8, 10));
    EXPECT_EQ(Caret().Bounds(), CaretBox(20 + W("alpha be"), W("ta"), fFont));

    // Typing replaces the dragged selection.
    Type("X");
    EXPECT_EQ(Text(), "alpha beX");
}

TEST_F(PointTextEditTest, StyleChangesAndInsertedStringsReshapeTheSelectionBox) {
    Start("one two");
    tavik::MMFocusManager::Global().SetFocus(fMolecule);
    fVisual->Select(4, 7);
    tavik::RunStyle large;
    tavik::InitRunStyle(large, &fLarge, 5, tavik::kJustifyLeft);
    ASSERT_TRUE(fMolecule->ApplyStyle(large));
    EXPECT_EQ(Caret().Bounds(), CaretBox(20 + W("one "), fLarge.TextWidth("two", 0), fLarge));

    // An inserted string (with runs or in the style at the caret) is
    // selected and shown so.
    tavik::StyleRun runs;
    tavik::InitRunStyle(runs.style, &fFont, 4, tavik::kJustifyLeft);
    runs.count = 2;
    fVisual->SetCaret(3);
    ASSERT_TRUE(fMolecule->InsertString("!!", &runs));
    EXPECT_EQ(Text(), "one!! two");
    EXPECT_EQ(Selection(), std::make_pair(3, 5));
    EXPECT_EQ(Caret().Bounds(), CaretBox(20 + W("one"), W("!!"), fFont));
    EXPECT_FALSE(Caret().ShowAllowed());
    ASSERT_TRUE(fMolecule->InsertString("?", nullptr));
    EXPECT_EQ(Text(), "one? two");
    EXPECT_EQ(Selection(), std::make_pair(3, 4));
    EXPECT_EQ(Caret().Bounds(), CaretBox(20 + W("one"), W("?"), fFont));

    // Too wide a string is refused and changes nothing.
    EXPECT_FALSE(fMolecule->InsertString(std::string(60, 'm').c_str(), nullptr));
    EXPECT_EQ(Text(), "one? two");
    fMolecule->SelectAll();
    EXPECT_EQ(Selection(), std::make_pair(0, 8));
}

TEST_F(PointTextEditTest, DoubleByteCharactersAreTypedSteppedAndDeletedWhole) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    Start("A\x82\xa0" "B");
    tavik::MMFocusManager::Global().SetFocus(fMolecule);
    fVisual->SetCaret(1);
    Key(Molecule::kKeyRight);
    EXPECT_EQ(Selection(), std::make_pair(3, 3));
    Type("\x88\x9f");
    EXPECT_EQ(Text(), "A\x82\xa0\x88\x9f" "B");
    EXPECT_EQ(Selection(), std::make_pair(5, 5));
    EXPECT_EQ(Caret().Bounds().left, 20 + W("A\x82\xa0\x88\x9f"));
    Key(Molecule::kKeyLeft);
    EXPECT_EQ(Selection(), std::make_pair(3, 3));
    Key(Molecule::kKeyDelete);
    EXPECT_EQ(Text(), "A\x82\xa0" "B");
    Key(Molecule::kKeyBackspace);
    EXPECT_EQ(Text(), "AB");
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
}

} // namespace

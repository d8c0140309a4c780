// A first-generation scene edits word-wrapped styled text with keys and the
// mouse, headless: typing, deleting, arrows, Return, selection by drag, Shift
// with the arrows, double and triple clicks, and the caret's blinking. The
// edited screen is written as word-wrap-edit.png beside the test program.
// Once more in a real window under Xvfb: styled, wrapped text with a
// selection on the canvas, whose screenshot goes to <build>/test-shots/.
#include "tavik/text/StyledEditWordWrapMolecule.h"

#include "tavik/tests/ArtistPng.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMFocusManager.h"
#include "tavik/engine/MMFont.h"
#include "tavik/engine/MMScene.h"
#include "tavik/engine/SimpleTask.h"
#include "tavik/engine/tests/HandClock.h"

#include "platform/Canvas8.h"
#include "platform/Folders.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/tests/ScopedEnvironment.h"
#include "tests/XvfbClose.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Molecule = tavik::StyledEditWordWrapMolecule;
using tavik::MMShortBox;
using tavik::MMShortPoint;

constexpr MMShortBox kBox{20, 20, 220, 120};
constexpr int16_t kCaretWidth = 2;
constexpr int16_t kBlinkMs = 400;

// --- the scene ---------------------------------------------------------------

// One editor with the visible box and a far-away column for what does not
// fit.
class EditScene : public tavik::MMScene {
public:
    explicit EditScene(tavik::MMFont& font) : fFont(font) {}
    void Build() override {
        tavik::RunStyle style;
        tavik::InitRunStyle(style, static_cast<tavik::MMSystemFont*>(&fFont), 4, tavik::kJustifyLeft);
        auto molecule = std::make_unique<Molecule>(10, 9, style, 1000, kCaretWidth, kBlinkMs);
        tavik::TextRegion box;
        box.kind = tavik::kRegionFixed;
        box.box = kBox;
        molecule->AddRegion(box);
        tavik::TextRegion column;
        column.kind = tavik::kRegionColumn;
        column.box = {20, 3000, 220, 3001};
        molecule->AddRegion(column);
        fMolecule = molecule.get();
        AddMolecule(std::move(molecule));
    }
    Molecule* fMolecule = nullptr;

private:
    tavik::MMFont& fFont;
};

std::vector<tavik::MMColorEntry> Colors() {
    // Every entry its own colour, so that pixels keep their index.
    std::vector<tavik::MMColorEntry> colors(tavik::kColorTableEntries);
    for (int i = 0; i < tavik::kColorTableEntries; ++i)
        colors[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 100, 0};
    colors[0] = {255, 255, 255, 0}; // white paper
    colors[4] = {0, 0, 0, 0};       // black text
    colors[9] = {255, 200, 150, 0}; // light blue caret and selection
    return colors;
}

class WordWrapEditTest : public ::testing::Test {
protected:
    WordWrapEditTest()
        : fColors(Colors()), fFont("Sans", 16, false, false, false),
          fTop(nullptr, nullptr, tavik::MMArtist::Create(MMShortBox{0, 0, 240, 140}, fColors.data(), false)),
          fScene(fFont) {
        tavik::EngineStage::SetCurrent(&fStage);
        fScene.Start(&fTop);
        fMolecule = fScene.fMolecule;
        fVisual = fMolecule->TextVisual();
        fH = fFont.LineSpacing();
    }
    ~WordWrapEditTest() override {
        fScene.Stop();
        tavik::MMFocusManager::Global().Clear();
        tavik::EngineStage::SetCurrent(nullptr);
    }

    std::string Text() const { return fVisual->Buffer().Text(); }
    std::pair<int32_t, int32_t> Selection() const {
        return {fVisual->Buffer().SelectionStart(), fVisual->Buffer().SelectionEnd()};
    }
    void Type(const char* text) {
        for (const char* p = text; *p != '\0'; ++p) EXPECT_TRUE(fScene.HandleChar(static_cast<uint8_t>(*p)));
    }
    void Key(int32_t key) { EXPECT_TRUE(fScene.HandleKeyDown(key)); }
    // One mouse sample through the interpreter under the point (or the one
    // holding the mouse), then the scheduler's pass.
    void Mouse(MMShortPoint p, int16_t flags) {
        const tavik::MMMouseEvent event{p.x, p.y, flags};
        if (fHolder == nullptr) fHolder = fScene.FindInterpreter(event);
        ASSERT_NE(fHolder, nullptr);
        if (!fHolder->HandleEvent(event)) fHolder = nullptr;
        fStage.Scheduler().RunPass();
    }
    void Drag(MMShortPoint from, MMShortPoint to) {
        fClock.Advance(1000);
        Mouse(from, tavik::kMouseWentDown | tavik::kMouseDown);
        Mouse({static_cast<int16_t>((from.x + to.x) / 2), static_cast<int16_t>((from.y + to.y) / 2)},
              tavik::kMouseDown);
        Mouse(to, tavik::kMouseWentUp);
    }
    void Click(MMShortPoint p, uint32_t gap = 1000) {
        fClock.Advance(gap);
        Mouse(p, tavik::kMouseWentDown | tavik::kMouseDown);
        Mouse(p, tavik::kMouseWentUp);
    }
    // A point in the middle of line `line`'s height just left of index.
    MMShortPoint At(int32_t index) {
        const MMShortPoint p = fVisual->PointOfIndexAnywhere(index);
        return {p.x, static_cast<int16_t>(p.y - fH / 2)};
    }
    MMShortBox CaretBox() {
        const auto& boxes = fMolecule->CursorVisual()->Boxes();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? MMShortBox{} : boxes[0];
    }

    taviktest::HandClock fClock{70000};
    tavik::EngineStage fStage;
    std::vector<tavik::MMColorEntry> fColors;
    tavik::MMSystemFont fFont;
    tavik::MMTopEnclosure fTop;
    EditScene fScene;
    Molecule* fMolecule = nullptr;
    tavik::StyledEditWordWrapVisual* fVisual = nullptr;
    tavik::MMMouseInterpreter* fHolder = nullptr;
    int16_t fH = 0;
};

TEST_F(WordWrapEditTest, TypingDeletingArrowsAndReturnEditTheText) {
    // A click into the empty box takes the focus; the caret stands at the
    // box's left edge.
    Click({100, 50});
    EXPECT_TRUE(fMolecule->IsFocused());
    EXPECT_EQ(CaretBox(), (MMShortBox{20, 20, 22, static_cast<int16_t>(20 + fH)}));

    Type("Hello world");
    EXPECT_EQ(Text(), "Hello world");
    Key(Molecule::kKeyBackspace);
    for (int i = 0; i < 3; ++i) Key(Molecule::kKeyLeft);
    EXPECT_EQ(Selection(), std::make_pair(7, 7));
    Type("X");
    Key(Molecule::kKeyDelete);
    EXPECT_EQ(Text(), "Hello wXrl");
    EXPECT_EQ(Selection(), std::make_pair(8, 8));
    EXPECT_EQ(CaretBox().left, At(8).x);

    // Characters under 32 are not taken; Delete at the end does nothing.
    EXPECT_FALSE(fScene.HandleChar('\t'));
    EXPECT_FALSE(fScene.HandleKeyDown(1005));

    // Return inside a line splits it; the caret stands at the new line's
    // start.
    Key(Molecule::kKeyReturn);
    EXPECT_EQ(Text(), "Hello wX\nrl");
    EXPECT_EQ(Selection(), std::make_pair(9, 9));
    EXPECT_EQ(CaretBox(), (MMShortBox{20, static_cast<int16_t>(20 + fH), 22, static_cast<int16_t>(20 + 2 * fH)}));

    // Up keeps the caret's share of the line; Left at a line's start goes
    // to the end of the line above, before its newline.
    Key(Molecule::kKeyUp);
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    Key(Molecule::kKeyDown);
    EXPECT_EQ(Selection(), std::make_pair(9, 9));
    Key(Molecule::kKeyLeft);
    EXPECT_EQ(Selection(), std::make_pair(8, 8));
    EXPECT_EQ(CaretBox().bottom, 20 + fH);
    Key(Molecule::kKeyRight);
    EXPECT_EQ(Selection(), std::make_pair(9, 9));
    EXPECT_EQ(CaretBox().bottom, 20 + 2 * fH);

    // Return at the end of a text without a final newline adds two and
    // leaves the caret on the new empty line before the final one.
    fMolecule->SetSelection(11, 11);
    Key(Molecule::kKeyReturn);
    EXPECT_EQ(Text(), "Hello wX\nrl\n\n");
    EXPECT_EQ(Selection(), std::make_pair(12, 12));
    EXPECT_EQ(CaretBox(), (MMShortBox{20, static_cast<int16_t>(20 + 2 * fH), 22, static_cast<int16_t>(20 + 3 * fH)}));
    Type("ok");
    EXPECT_EQ(Text(), "Hello wX\nrl\nok\n");

    // Up from the first line leaves the caret where it is.
    fMolecule->SetSelection(2, 2);
    Key(Molecule::kKeyUp);
    EXPECT_EQ(Selection(), std::make_pair(2, 2));

    // Undo takes the last typed character back.
    fMolecule->SetSelection(14, 14);
    Type("!");
    fMolecule->Undo();
    EXPECT_EQ(Text(), "Hello wX\nrl\nok\n");
}

TEST_F(WordWrapEditTest, TextThatFillsTheBoxGoesOnInTheColumnAndAFullLastBoxRefusesMore) {
    Click({100, 50});
    // Words wrap at the box's width; what the box cannot hold goes on in the
    // far-away column.
    std::string typed;
    for (int i = 0; i < 40; ++i) typed += "word ";
    Type(typed.c_str());
    EXPECT_EQ(Text(), typed);
    const tavik::TextRegion& box = *fVisual->Region(0);
    ASSERT_GT(box.lines.size(), 1u);
    for (const tavik::WrappedLine& line : box.lines) {
        EXPECT_LE(line.width, kBox.Width());
        EXPECT_EQ(Text()[static_cast<size_t>(line.end - 1)], ' ');
    }
    EXPECT_LT(box.LinesHeight(), kBox.Height());
    EXPECT_GT(box.LinesHeight() + fH, kBox.Height() - 1);
    ASSERT_FALSE(fVisual->Region(1)->lines.empty());
    EXPECT_EQ(fVisual->Region(1)->lines.front().start, box.lines.back().end);
    EXPECT_EQ(fVisual->LastLaidOutIndex(), static_cast<int32_t>(typed.size()));

    // An editor whose last region is a fixed box swallows what does not fit:
    // the text stops when the box's last line is full.
    tavik::RunStyle style;
    tavik::InitRunStyle(style, &fFont, 4, tavik::kJustifyLeft);
    Molecule alone(10, 9, style, 1000, kCaretWidth, kBlinkMs);
    tavik::TextRegion region;
    region.box = {20, 20, 120, static_cast<int16_t>(20 + 2 * fH + 1)};
    alone.AddRegion(region);
    alone.AddToEnclosure(&fTop);
    for (char c : typed) EXPECT_TRUE(alone.InsertCharacter(static_cast<uint8_t>(c)));
    const tavik::StyledEditWordWrapVisual& visual = *alone.TextVisual();
    EXPECT_LT(visual.Buffer().Length(), static_cast<int32_t>(typed.size()));
    EXPECT_GT(visual.Buffer().Length(), 10);
    EXPECT_EQ(visual.Region(0)->lines.size(), 2u);
    EXPECT_EQ(visual.LastLaidOutIndex(), visual.Buffer().Length());
    EXPECT_EQ(visual.Buffer().SelectionStart(), visual.Buffer().Length());
    alone.RemoveFromEnclosure(&fTop);
}

TEST_F(WordWrapEditTest, DraggingSelectsAndShiftWithTheArrowsGrowsTheSelection) {
    fMolecule->InsertText("alpha beta gamma", nullptr);
    Drag(At(0), At(10));
    EXPECT_EQ(Selection(), std::make_pair(0, 10));
    const auto& boxes = fMolecule->CursorVisual()->Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (MMShortBox{20, 20, At(10).x, static_cast<int16_t>(20 + fH)}));
    EXPECT_FALSE(fMolecule->CursorVisual()->ShowAllowed());

    // Dragging backwards selects from the point to the anchor; keys and
    // characters that arrive while the button is held are not taken.
    fClock.Advance(1000);
    Mouse(At(16), tavik::kMouseWentDown | tavik::kMouseDown);
    EXPECT_TRUE(fMolecule->IsSelecting());
    EXPECT_FALSE(fScene.HandleKeyDown(Molecule::kKeyLeft));
    EXPECT_FALSE(fScene.HandleChar('x'));
    Mouse(At(6), tavik::kMouseWentUp);
    EXPECT_FALSE(fMolecule->IsSelecting());
    EXPECT_EQ(Selection(), std::make_pair(6, 16));

    Key(Molecule::kKeyShiftLeft);
    EXPECT_EQ(Selection(), std::make_pair(5, 16));
    Key(Molecule::kKeyShiftRight); // at the end of the laid-out text: nothing
    EXPECT_EQ(Selection(), std::make_pair(5, 16));
    Key(Molecule::kKeyLeft);
    EXPECT_EQ(Selection(), std::make_pair(5, 5));
    Key(Molecule::kKeyShiftRight);
    Key(Molecule::kKeyShiftRight);
    EXPECT_EQ(Selection(), std::make_pair(5, 7));
    Key(Molecule::kKeyRight);
    EXPECT_EQ(Selection(), std::make_pair(7, 7));
    fMolecule->SetSelection(0, 0);
    Key(Molecule::kKeyShiftLeft);
    EXPECT_EQ(Selection(), std::make_pair(0, 0));

    // Typing over a selection replaces it.
    Drag(At(6), At(10));
    Type("B");
    EXPECT_EQ(Text(), "alpha B gamma");
}

TEST_F(WordWrapEditTest, ASelectionOverThreeLinesShowsThreeBoxes) {
    fMolecule->InsertText("one two\nthree four\nfive six", nullptr);
    Drag(At(4), At(23));
    EXPECT_EQ(Selection(), std::make_pair(4, 23));
    const auto& boxes = fMolecule->CursorVisual()->Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].left, At(4).x);
    EXPECT_EQ(boxes[1].left, 20);
    EXPECT_EQ(boxes[1].top, 20 + fH);
    EXPECT_EQ(boxes[2], (MMShortBox{20, static_cast<int16_t>(20 + 2 * fH), At(23).x, static_cast<int16_t>(20 + 3 * fH)}));
    // Deleting the selection joins the lines.
    Key(Molecule::kKeyBackspace);
    EXPECT_EQ(Text(), "one  six");
}

TEST_F(WordWrapEditTest, DoubleClickSelectsAWordAndTripleClickALine) {
    fMolecule->InsertText("alpha beta gamma\nsecond line", nullptr);
    const MMShortPoint inBeta = At(8);
    Click(inBeta);
    EXPECT_EQ(Selection(), std::make_pair(8, 8));
    Click(inBeta, 100);
    EXPECT_EQ(Selection(), std::make_pair(6, 10));
    EXPECT_FALSE(fMolecule->IsSelecting());
    // The third press within the time selects the line with its newline.
    Click(inBeta, 100);
    EXPECT_EQ(Selection(), std::make_pair(0, 17));
    EXPECT_EQ(fMolecule->CursorVisual()->Boxes().size(), 1u);
    // A fourth starts again: a caret.
    Click(inBeta, 100);
    EXPECT_EQ(Selection(), std::make_pair(8, 8));
    // On the space right after a word, a double click selects that word.
    Click(At(5));
    Click(At(5), 100);
    EXPECT_EQ(Selection(), std::make_pair(0, 5));
}

TEST_F(WordWrapEditTest, TheCaretBlinksWhileFocusedAndASelectionStaysSteady) {
    fMolecule->InsertText("blink", nullptr);
    Click(At(2));
    tavik::WordWrapCursorVisual& cursor = *fMolecule->CursorVisual();
    ASSERT_TRUE(cursor.IsActive());
    EXPECT_FALSE(cursor.IsHidden());
    cursor.Step(kBlinkMs);
    EXPECT_TRUE(cursor.IsHidden());
    cursor.Step(kBlinkMs / 2);
    EXPECT_TRUE(cursor.IsHidden());
    cursor.Step(kBlinkMs / 2);
    EXPECT_FALSE(cursor.IsHidden());

    fMolecule->SetSelection(0, 3);
    cursor.Step(kBlinkMs);
    cursor.Step(kBlinkMs);
    EXPECT_FALSE(cursor.IsHidden());

    // Losing the focus hides the cursor and stops the blinking.
    tavik::MMFocusManager::Global().SetFocus(nullptr);
    EXPECT_TRUE(cursor.IsHidden());
    EXPECT_FALSE(cursor.IsActive());
    // A molecule without the focus takes no keys.
    EXPECT_FALSE(fScene.HandleChar('x'));

    // The cursor blinks as a task of the global simple-task thread while
    // its molecule is placed.
    tavik::SimpleTaskThread thread(&fStage, tavik::SimpleTaskThread::kDefaultPeriodMs);
    tavik::SimpleTaskThread::SetGlobal(&thread);
    {
        tavik::RunStyle style;
        tavik::InitRunStyle(style, &fFont, 4, tavik::kJustifyLeft);
        Molecule other(10, 9, style, 100, kCaretWidth, kBlinkMs);
        other.AddToEnclosure(&fTop);
        EXPECT_EQ(thread.TaskCount(), 1);
        other.RemoveFromEnclosure(&fTop);
        EXPECT_EQ(thread.TaskCount(), 0);
    }
    tavik::SimpleTaskThread::SetGlobal(nullptr);
}

TEST_F(WordWrapEditTest, AReplacedTextVisualTakesOverTheTextAndTheMouse) {
    fMolecule->InsertText("one two", nullptr);
    auto replacement = std::make_unique<tavik::StyledEditWordWrapVisual>(11, nullptr, fVisual->Buffer().FirstRun(), 1000);
    tavik::TextRegion box;
    box.box = kBox;
    replacement->AddRegion(box);
    tavik::StyledEditWordWrapVisual* next = replacement.get();
    fMolecule->ReplaceTextVisual(std::move(replacement));
    fVisual = fMolecule->TextVisual();
    ASSERT_EQ(fVisual, next);
    EXPECT_EQ(Text(), "one two");
    EXPECT_EQ(fScene.FindInterpreter({25, 25, 0}), fMolecule->Interpreter());
    Click(At(4));
    Click(At(4), 100);
    EXPECT_EQ(Selection(), std::make_pair(4, 7));
    // The caret after the laid-out text: at the end of "one two", raised by
    // the line spacing.
    EXPECT_EQ(fMolecule->CaretPointAtEnd(), (MMShortPoint{At(7).x, 20}));
}

TEST_F(WordWrapEditTest, SetBoxLaysTheTextOutInTheNewBoxAndTheEditedScreenIsDrawn) {
    Click({100, 50});
    Type("The quick brown fox jumps over the lazy dog");
    const size_t wide = fVisual->Region(0)->lines.size();
    fMolecule->SetBox({20, 20, 120, 130});
    EXPECT_GT(fVisual->Region(0)->lines.size(), wide);
    EXPECT_EQ(fMolecule->CursorVisual()->ClipBox(), (MMShortBox{18, 18, 122, 132}));
    fMolecule->SetBox(kBox);
    EXPECT_EQ(fVisual->Region(0)->lines.size(), wide);

    Drag(At(4), At(9));
    fTop.Refresh(nullptr, nullptr);
    const tavik::MMArtist& screen = fTop.ScreenArtist();
    // Text ink (black) inside the box, the selection's highlight behind
    // "quick", nothing outside the box.
    int32_t ink = 0;
    int32_t highlight = 0;
    for (int16_t y = 0; y < 140; ++y) {
        for (int16_t x = 0; x < 240; ++x) {
            const uint8_t index = *screen.PixelMap().PixelAddress(x, y);
            if (index == 0) continue;
            EXPECT_TRUE((MMShortBox{18, 18, 222, 122}).Contains({x, y})) << x << "," << y;
            ink += index == 4;
            highlight += index == 9;
        }
    }
    EXPECT_GT(ink, 50);
    EXPECT_GT(highlight, 50);
    const std::string path =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "word-wrap-edit.png").string();
    EXPECT_TRUE(tavik::WriteArtistPng(screen, path)) << path;
}

// --- On the screen ----------------------------------------------------------------------------

constexpr char kShotVariable[] = "PC_TAVIK_WORD_WRAP_SHOT";
constexpr uint8_t kRed = 12;
constexpr uint8_t kGreen = 13;

// A paragraph in three fonts and colours, wrapped in a box of the canvas,
// with "quick brown fox" (over a line break) selected.
class StyledParagraphScene : public tavik::MMScene {
public:
    void Build() override {
        tavik::StyleRun runs[3];
        tavik::InitRunStyle(runs[0].style, &fSans, 4, tavik::kJustifyLeft);
        tavik::InitRunStyle(runs[1].style, &fSerif, kRed, tavik::kJustifyLeft);
        tavik::InitRunStyle(runs[2].style, &fMono, kGreen, tavik::kJustifyLeft);
        const std::string text = std::string(kPlain) + kSerif + kMono;
        runs[0].count = static_cast<int32_t>(std::strlen(kPlain));
        runs[1].count = static_cast<int32_t>(std::strlen(kSerif));
        runs[2].count = static_cast<int32_t>(std::strlen(kMono));
        runs[0].next = &runs[1];
        runs[1].previous = &runs[0];
        runs[1].next = &runs[2];
        runs[2].previous = &runs[1];
        auto molecule = std::make_unique<Molecule>(10, 9, text.c_str(), runs, 1000, kCaretWidth, kBlinkMs);
        tavik::TextRegion box;
        box.box = {60, 60, 580, 420};
        molecule->AddRegion(box);
        fMolecule = molecule.get();
        AddMolecule(std::move(molecule));
    }
    static constexpr char kPlain[] = "The quick brown fox jumps over the lazy dog, then ";
    static constexpr char kSerif[] = "a serif run in bold red wraps across the box's edge ";
    static constexpr char kMono[] = "and a monospaced green one ends the paragraph.";
    Molecule* fMolecule = nullptr;

private:
    tavik::MMSystemFont fSans{"Sans", 28, false, false, false};
    tavik::MMSystemFont fSerif{"Serif", 34, true, false, false};
    tavik::MMSystemFont fMono{"Monospace", 24, false, false, false};
};

// Run by the test below inside Xvfb (left out of the test list; skipped
// when started otherwise): shows the scene on the canvas in a window until
// the window is closed.
TEST(WordWrapEditOnScreen, ShowsStyledTextWithASelectionUntilItsWindowIsClosed) {
    if (std::getenv(kShotVariable) == nullptr) GTEST_SKIP() << "run by WordWrapEditUnderXvfb";
    plat::GuiSession gui; // this thread shows the window
    std::vector<tavik::MMColorEntry> colors = Colors();
    colors[kRed] = {0, 0, 200, 0};
    colors[kGreen] = {0, 140, 0, 0};

    tavik::EngineStage stage;
    tavik::EngineStage::SetCurrent(&stage);
    std::unique_ptr<plat::Canvas8> canvas;
    std::unique_ptr<tavik::MMTopEnclosure> top;
    bool ended = false;
    plat::WindowClass windowClass;
    windowClass.name = "WordWrapEditCanvas";
    windowClass.hasBackground = true;
    windowClass.procedure = [&](plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                plat::LParam lParam) -> plat::LResult {
        if (message == plat::kMsgDestroy) {
            ended = true;
            return 0;
        }
        if (message == plat::kMsgPaint && top != nullptr) {
            const plat::Box box = plat::TakeUpdateBox(window);
            top->RedrawBox(MMShortBox{tavik::ClampToShort(box.left), tavik::ClampToShort(box.top),
                                      tavik::ClampToShort(box.right), tavik::ClampToShort(box.bottom)});
            return 0;
        }
        return plat::DefaultWindowProcedure(window, message, wParam, lParam);
    };
    ASSERT_TRUE(plat::RegisterWindowClass(windowClass));
    plat::WindowCreation creation;
    creation.className = windowClass.name;
    creation.title = "Styled word-wrapped text";
    creation.style = plat::kStyleCaption | plat::kStyleVisible;
    creation.box = {80, 60, 80 + plat::kCanvasWidth, 60 + plat::kCanvasHeight};
    const plat::WindowHandle window = plat::CreateWindow(creation);
    ASSERT_NE(window, plat::kNoWindow);
    canvas = std::make_unique<plat::Canvas8>(window);
    top = std::make_unique<tavik::MMTopEnclosure>(
        nullptr, canvas.get(),
        tavik::MMArtist::Create(MMShortBox{0, 0, plat::kCanvasWidth, plat::kCanvasHeight}, colors.data(), false));

    StyledParagraphScene scene;
    scene.Start(top.get());
    ASSERT_NE(scene.fMolecule, nullptr);
    tavik::MMFocusManager::Global().SetFocus(scene.fMolecule);
    const int32_t from = 4;
    const int32_t to = static_cast<int32_t>(std::strlen(StyledParagraphScene::kPlain)) + 8;
    scene.fMolecule->SetSelection(from, to);
    EXPECT_GT(scene.fMolecule->TextVisual()->Region(0)->lines.size(), 3u);
    EXPECT_GT(scene.fMolecule->CursorVisual()->Boxes().size(), 1u); // over a line break
    top->Refresh(nullptr, colors.data());

    // The canvas holds text of each colour, the selection's highlight and
    // the paper around them.
    int64_t black = 0, red = 0, green = 0, highlight = 0;
    for (int32_t y = 0; y < plat::kCanvasHeight; ++y) {
        for (int32_t x = 0; x < plat::kCanvasWidth; ++x) {
            const uint32_t rgb = canvas->Pixel(x, y);
            black += rgb == 0x000000;
            red += rgb == 0xC80000;
            green += rgb == 0x008C00;
            highlight += rgb == 0x96C8FF;
        }
    }
    EXPECT_GT(black, 300);
    EXPECT_GT(red, 300);
    EXPECT_GT(green, 300);
    EXPECT_GT(highlight, 2000);
    EXPECT_EQ(canvas->Pixel(10, 10), 0xFFFFFFu);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    plat::Message message;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        while (!ended && plat::PeekNextMessage(message)) plat::DispatchToWindow(message);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended) << "the window was not closed";
    scene.Stop();
    tavik::MMFocusManager::Global().Clear();
    top.reset();
    canvas.reset();
    if (!ended) plat::DestroyWindow(window);
    plat::UnregisterWindowClass(windowClass.name);
    tavik::EngineStage::SetCurrent(nullptr);
}

bool Has(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0; }

// How many pixels of the picture (of its part `crop`, as convert's -crop
// takes it, when given) have the colour (#RRGGBB, not the middle grey the
// others pass through, so that black and white count too); -1 when it
// cannot be read.
long CountColour(const std::string& picture, const char* colour, const char* crop = nullptr) {
    const std::string part = crop != nullptr ? std::string(" -crop ") + crop + " +repage" : std::string();
    const std::string command = "convert '" + picture + "'" + part + " -alpha off -fill '#7F7F7F' +opaque '" + colour +
                                "' -fill white -opaque '" + colour +
                                "' -fill black -opaque '#7F7F7F' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null";
    long count = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%ld", &count) != 1) count = -1;
        ::pclose(pipe);
    }
    return count;
}

// This test program itself, run inside Xvfb with the test above: once the
// screen shows the selection's highlight and the red run, the screenshot is
// kept in <build>/test-shots/tavik-word-wrap-edit.png and the window is
// closed as a window manager would.
TEST(WordWrapEditUnderXvfb, LeavesAScreenshotOfStyledWrappedTextWithASelection) {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert"}) {
        if (!Has(program)) GTEST_SKIP() << program << " is missing";
    }
    if (std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") != 0) {
        GTEST_SKIP() << "Python's X library (Debian package python3-xlib) is missing";
    }
    const std::string shots = plat::ProgramFolder() + "../test-shots/";
    std::filesystem::create_directories(shots);
    const std::string shot = shots + "tavik-word-wrap-edit.png";
    std::filesystem::remove(shot);
    const std::string script =
        "until /usr/bin/python3 -c 'from Xlib import display; display.Display().close()' 2>/dev/null; do sleep 0.2; "
        "done\n"
        "\"$0\" --gtest_filter=WordWrapEditOnScreen.* & pid=$!\n"
        "count() { convert \"$1\" -alpha off -fill black +opaque \"$2\" -fill white -opaque \"$2\" "
        "-format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0; }\n"
        "for i in $(seq 1 200); do\n"
        "  kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
        "  if timeout 10 import -window root \"$1\" 2>/dev/null &&\n"
        "     [ \"$(count \"$1\" '#96C8FF')\" -gt 2000 ] && [ \"$(count \"$1\" '#C80000')\" -gt 300 ]; then\n"
        "    /usr/bin/python3 -c \"$2\" || { kill $pid; wait $pid; exit 4; }\n"
        "    wait $pid; exit $?\n"
        "  fi\n"
        "  sleep 0.2\n"
        "done\n"
        "kill $pid; wait $pid; exit 3\n";
    testsupport::ScopedEnvironment scriptVariable("TAVIK_SCRIPT", script.c_str());
    testsupport::ScopedEnvironment closeVariable("TAVIK_CLOSE", xvfbtest::kCloseWindows);
    testsupport::ScopedEnvironment shotVariable(kShotVariable, shot.c_str());
    testsupport::ScopedEnvironment platform("QT_QPA_PLATFORM", "xcb");
    const std::string self = plat::ProgramFolder() + "tavik_lib_WordWrapEditTest";
    const std::string command = "xvfb-run -a -s '-noreset -screen 0 800x600x24' /bin/bash -c \"$TAVIK_SCRIPT\" '" +
                                self + "' '" + shot + "' \"$TAVIK_CLOSE\" > '" + shots + "tavik-word-wrap-edit.log' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << WEXITSTATUS(status) << " (2: it ended first; 3: the text never showed; 4: no window to close);"
        << " see " << shots << "tavik-word-wrap-edit.log";
    ASSERT_TRUE(std::filesystem::exists(shot));
    // The selection's highlight, the red and the green runs, and black text
    // on white paper inside the window (placed where it asked: no window
    // manager runs) are on the screen.
    EXPECT_GT(CountColour(shot, "#96C8FF"), 2000);
    EXPECT_GT(CountColour(shot, "#C80000"), 300);
    EXPECT_GT(CountColour(shot, "#008C00"), 300);
    EXPECT_GT(CountColour(shot, "#000000", "640x480+80+60"), 300);
    EXPECT_GT(CountColour(shot, "#FFFFFF", "640x480+80+60"), 200000);
}

} // namespace

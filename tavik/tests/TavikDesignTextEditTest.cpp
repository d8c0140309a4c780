// Edition Tavik's design screen edits a page's text in place: the editor
// opens over the slot with the caret after the text, every change (keys,
// tools, the clipboard) is stored into the page at once, the text tools
// change the selection run by run or the word around the caret, the
// alignment goes to the whole text, the scene's own clipboard keeps text
// with its styles, commands wait until editing has ended, and every page's
// texts are laid out again.
#include "tavik/tests/DesignOpsFixture.h"

#include "framework/tests/FrameworkTestSupport.h"
#include "tavik/design/PaneMolecule.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/scenes/EditDialog.h"
#include "tavik/scenes/FontDropDown.h"
#include "tavik/text/StyledEditWordWrapMolecule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace designops {
namespace {

using tavik::StyledEditWordWrapMolecule;

// One run of the list: its length, face flags and justification.
struct RunShape {
    int32_t count;
    bool bold;
    int32_t sizeClass;
    int32_t justification;
    friend bool operator==(const RunShape&, const RunShape&) = default;
};

class TavikDesignTextEditTest : public DesignOpsTest {
protected:
    // A card whose first page holds the text, edited with the caret after
    // it.
    StyledEditWordWrapMolecule* Edit(const std::string& text) {
        fScene = Start(kCardKind);
        if (!text.empty()) PutText(*Page(0), text);
        fProject.MarkSaved();
        fScene->ShowPane(0, -1);
        fScene->ResetTextSelections();
        EXPECT_TRUE(fScene->BeginTextEditing(DesignScene::kTextKind, true));
        return fScene->Editor();
    }
    const tavik::StyledTextBuffer& Buffer() const { return fScene->Editor()->TextVisual()->Buffer(); }
    std::vector<RunShape> Shapes(const tavik::StyleRun* runs) const {
        std::vector<RunShape> shapes;
        for (const tavik::StyleRun* run = runs; run != nullptr; run = run->next) {
            const zibs::FontDescription* info = fFonts.GetInfo(run->style.font);
            shapes.push_back({run->count, info != nullptr && info->bold != 0, info != nullptr ? info->sizeClass : -1,
                              run->style.justification});
        }
        return shapes;
    }
    // The runs the page keeps for its first text.
    std::vector<RunShape> StoredShapes() const {
        const tavik::TXTAsset* text = TextAsset(0);
        return text != nullptr ? Shapes(text->Runs()) : std::vector<RunShape>();
    }
    void Type(const std::string& text) {
        for (const char c : text) fScene->HandleChar(static_cast<unsigned char>(c));
    }
};

TEST_F(TavikDesignTextEditTest, TheEditorOpensAfterTheTextAndStoresEveryKey) {
    ASSERT_NE(Edit("Hello"), nullptr);
    ASSERT_NE(fScene->EditFrame(), nullptr);
    // The frame's pictures come from the page molecule's table of text
    // pictures.
    EXPECT_EQ(fScene->EditFrame()->IconPicture(), 3);
    EXPECT_EQ(fScene->EditFrame()->ClosingPicture(), 4);
    EXPECT_EQ(fScene->EditedSlot(), DesignScene::kTextKind);
    EXPECT_EQ(Buffer().SelectionStart(), 5);
    EXPECT_EQ(Buffer().SelectionEnd(), 5);
    // Opening stores the editor's layout but changes nothing.
    EXPECT_FALSE(fProject.IsChanged());
    ASSERT_NE(TextAsset(0)->Lines(), nullptr);

    Type(" you");
    EXPECT_EQ(TextOf(0), "Hello you");
    EXPECT_TRUE(fProject.IsChanged());
    EXPECT_TRUE(fScene->IsTextChanged());
    fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyBackspace);
    EXPECT_EQ(TextOf(0), "Hello yo");
    ASSERT_NE(TextAsset(0)->Lines(), nullptr);
    EXPECT_EQ(TextAsset(0)->Lines()->back().end, 8);
    EXPECT_NE(fScene->PageMolecule()->TextVisualOfKind(DesignScene::kTextKind), nullptr);

    // Ending keeps the text and the caret for the next opening.
    fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyLeft);
    fScene->EndTextEditing();
    EXPECT_EQ(fScene->Editor(), nullptr);
    EXPECT_EQ(fScene->EditFrame(), nullptr);
    EXPECT_EQ(TextOf(0), "Hello yo");
    int32_t start = 0;
    int32_t end = 0;
    fScene->SavedSelection(DesignScene::kTextKind, start, end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 7);
    ASSERT_TRUE(fScene->BeginTextEditing(DesignScene::kTextKind, false));
    EXPECT_EQ(Buffer().SelectionStart(), 7);
}

TEST_F(TavikDesignTextEditTest, AnEmptySlotGetsATextBoxAndTheLastDeletionEmptiesIt) {
    ASSERT_NE(Edit(""), nullptr);
    ASSERT_NE(TextAsset(0), nullptr);
    EXPECT_EQ(TextOf(0), "");
    // These pages have no layouts: the new box is given its place here.
    fScene->EndTextEditing();
    Page(0)->SetSlotBox(DesignScene::kTextKind, zibs::Box(500, 500, 8000, 5000));
    ASSERT_TRUE(fScene->BeginTextEditing(DesignScene::kTextKind, true));
    Type("A");
    EXPECT_EQ(TextOf(0), "A");
    fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyBackspace);
    EXPECT_EQ(TextOf(0), "");
    fScene->EndTextEditing();
    // The text box stays on the page without text.
    ASSERT_NE(TextAsset(0), nullptr);
    EXPECT_EQ(TextOf(0), "");
    EXPECT_EQ(TextAsset(0)->Lines(), nullptr);
}

TEST_F(TavikDesignTextEditTest, StylesChangeTheSelectionRunByRunOrTheWordAtTheCaret) {
    ASSERT_NE(Edit("Hello World"), nullptr);
    fScene->Editor()->SetSelection(2, 2);
    fScene->HandleEvent(DesignScene::kEventTextStyle, 1);
    // The word around the caret, and it stays selected.
    EXPECT_EQ(Buffer().SelectionStart(), 0);
    EXPECT_EQ(Buffer().SelectionEnd(), 5);
    EXPECT_EQ(Shapes(Buffer().FirstRun()), (std::vector<RunShape>{{5, true, 2, 1}, {6, false, 2, 1}}));
    EXPECT_EQ(StoredShapes(), Shapes(Buffer().FirstRun()));
    EXPECT_TRUE(fProject.IsChanged());

    // A selection of bold and plain: each run's own style is inverted.
    fScene->Editor()->SetSelection(3, 8);
    fScene->HandleEvent(DesignScene::kEventTextStyle, 1);
    EXPECT_EQ(Shapes(Buffer().FirstRun()),
              (std::vector<RunShape>{{3, true, 2, 1}, {2, false, 2, 1}, {3, true, 2, 1}, {3, false, 2, 1}}));
    // Size and colour go to the selection only.
    fScene->HandleEvent(DesignScene::kEventTextSize, 4);
    fScene->HandleEvent(DesignScene::kEventTextColor, 3);
    const tavik::StyleRun* run = Buffer().FirstRun();
    ASSERT_NE(run->next, nullptr);
    EXPECT_EQ(fFonts.GetInfo(run->style.font)->sizeClass, 2);
    EXPECT_EQ(fFonts.GetInfo(run->next->style.font)->sizeClass, 4);
    EXPECT_EQ(run->next->style.color, fScene->ColorEntry(3));
    EXPECT_EQ(run->style.color, fScene->ColorEntry(0));
    EXPECT_EQ(StoredShapes(), Shapes(Buffer().FirstRun()));
}

TEST_F(TavikDesignTextEditTest, TheAlignmentGoesToTheWholeTextAndKeepsTheSelection) {
    ASSERT_NE(Edit("Left and right"), nullptr);
    fScene->Editor()->SetSelection(5, 8);
    fScene->HandleEvent(DesignScene::kEventTextAlignment, tavik::kJustifyRight);
    EXPECT_EQ(Buffer().SelectionStart(), 5);
    EXPECT_EQ(Buffer().SelectionEnd(), 8);
    for (const RunShape& shape : StoredShapes()) EXPECT_EQ(shape.justification, tavik::kJustifyRight);
    ASSERT_FALSE(StoredShapes().empty());
}

TEST_F(TavikDesignTextEditTest, TheScenesClipboardKeepsTextWithItsStyles) {
    ASSERT_NE(Edit("Hello World"), nullptr);
    fScene->Editor()->SetSelection(6, 11);
    fScene->SetEditorStyle(1);
    // Ctrl+C: "o Wo", plain then bold.
    fScene->Editor()->SetSelection(4, 8);
    fScene->HandleChar(DesignScene::kCopyCharacter);
    ASSERT_STREQ(fScene->ClipboardText(), "o Wo");
    EXPECT_EQ(Shapes(fScene->ClipboardRuns()), (std::vector<RunShape>{{2, false, 2, 1}, {2, true, 2, 1}}));
    // Ctrl+X of "Hello" keeps it and stores what is left.
    fScene->Editor()->SetSelection(0, 5);
    fScene->HandleChar(DesignScene::kCutCharacter);
    EXPECT_STREQ(fScene->ClipboardText(), "Hello");
    EXPECT_EQ(TextOf(0), " World");
    // Ctrl+V at the end, twice: the clipboard stays.
    fScene->Editor()->SetSelection(6, 6);
    fScene->HandleChar(DesignScene::kPasteCharacter);
    fScene->HandleChar(DesignScene::kPasteCharacter);
    EXPECT_EQ(TextOf(0), " WorldHelloHello");
    EXPECT_EQ(StoredShapes(), (std::vector<RunShape>{{1, false, 2, 1}, {5, true, 2, 1}, {10, false, 2, 1}}));
    // An empty selection copies nothing and empties the clipboard.
    EXPECT_FALSE(fScene->CopyText());
    EXPECT_EQ(fScene->ClipboardText(), nullptr);
}

TEST_F(TavikDesignTextEditTest, PastedTextBringsItsJustificationToTheWholeText) {
    ASSERT_NE(Edit("Right text"), nullptr);
    fScene->SetEditorAlignment(tavik::kJustifyRight);
    fScene->Editor()->SetSelection(0, 5);
    ASSERT_TRUE(fScene->CopyText());
    fScene->SetEditorAlignment(tavik::kJustifyLeft);
    fScene->Editor()->SetSelection(10, 10);
    ASSERT_TRUE(fScene->PasteText());
    EXPECT_EQ(TextOf(0), "Right textRight");
    for (const RunShape& shape : StoredShapes()) EXPECT_EQ(shape.justification, tavik::kJustifyRight);
}

TEST_F(TavikDesignTextEditTest, CommandsWaitUntilEditingHasEnded) {
    ASSERT_NE(Edit("Saved later"), nullptr);
    Type("!");
    const std::string path = fPath + "/later.k3";
    std::string script = "filedialog " + path + "\n";
    frameworktest::DialogLog log(&script);
    fScene->HandleEvent(DesignScene::kEventSave, -1);
    // Editing ended at once; the save runs a turn later.
    EXPECT_FALSE(fScene->IsEditingText());
    EXPECT_FALSE(std::filesystem::exists(path));
    Tick(4);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(fProject.IsChanged());
    EXPECT_EQ(TextOf(0), "Saved later!");
}

TEST_F(TavikDesignTextEditTest, EveryPagesTextsAreLaidOutAgain) {
    fScene = Start(kCardKind);
    PutText(*Page(1), "Second page");
    // A text too long for its small box keeps only the lines that fit.
    PutText(*Page(0), std::string(30, 'x') + " " + std::string(30, 'y') + " " + std::string(30, 'z'),
            zibs::Box(500, 500, 3000, 1200));
    ASSERT_EQ(TextAsset(1)->Lines(), nullptr);
    fScene->ShowPane(0, -1);
    fScene->RelayoutPageTexts();
    ASSERT_NE(TextAsset(1)->Lines(), nullptr);
    EXPECT_EQ(TextAsset(1)->Lines()->back().end, 11);
    ASSERT_NE(TextAsset(0)->Lines(), nullptr);
    ASSERT_FALSE(TextAsset(0)->Lines()->empty());
    EXPECT_LT(TextAsset(0)->Lines()->back().end, 92);
    EXPECT_EQ(TextOf(1), "Second page");
}

TEST_F(TavikDesignTextEditTest, TheFontListShowsWhereItsLeafPlacesItOnTheTextTabAlone) {
    // These screens open on the text tab.
    fScene = Start(kCardKind);
    const auto face = [&]() { return fScene->FontList() != nullptr ? fScene->FontList()->Face() : nullptr; };
    for (const int32_t other : {0, DesignScene::kPhotoTab}) {
        SCOPED_TRACE(other);
        fScene->HandleEvent(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
        ASSERT_NE(face(), nullptr);
        EXPECT_FALSE(face()->IsHidden());
        EXPECT_EQ(face()->Position(), (tavik::MMShortPoint{10, 250}));
        fScene->HandleEvent(DesignScene::kEventSwitchTab, other);
        EXPECT_EQ(fScene->CurrentTab(), other);
        EXPECT_TRUE(face()->IsHidden());
    }
}

TEST_F(TavikDesignTextEditTest, LeavingForTheTitleOrTheCreditsLaysEveryPagesTextsOutFirst) {
    // The title (answered No) and the exit countdown (nothing changed):
    // both lay out a page's text that has no lines yet before they hand
    // over, and the project saved on the way has them.
    for (const bool title : {true, false}) {
        SCOPED_TRACE(title ? "title" : "credits");
        fScene = Start(kCardKind);
        PutText(*Page(1), title ? "Second page" : "Page two");
        ASSERT_EQ(TextAsset(1)->Lines(), nullptr);
        std::string script = "messagebox no\n";
        frameworktest::DialogLog log(&script);
        if (title) {
            fProject.MarkChanged();
            fScene->HandleEvent(DesignScene::kEventLeave, -1);
            Tick(4);
        } else {
            fProject.MarkSaved();
            fScene->HandleEvent(DesignScene::kEventCountdown, -1);
            fScene->AddElapsedTime(1000);
        }
        ASSERT_EQ(fScene->fScenes.size(), 1u);
        EXPECT_EQ(fScene->fScenes[0], title ? DesignScene::kTitleScene : DesignScene::kCreditsScene);
        ASSERT_NE(TextAsset(1)->Lines(), nullptr);
        EXPECT_EQ(TextAsset(1)->Lines()->back().end, title ? 11 : 8);
        fApp.SetScene(nullptr, nullptr);
        Tick();
    }
}

TEST_F(TavikDesignTextEditTest, TheScreenLaysOutEveryPagesTextsWhenItStarts) {
    fScene = Start(kCardKind);
    PutText(*Page(2), "Third page");
    ASSERT_EQ(TextAsset(2)->Lines(), nullptr);
    fApp.SetScene(nullptr, nullptr);
    Tick();
    Show(fScene);
    ASSERT_NE(TextAsset(2)->Lines(), nullptr);
    EXPECT_EQ(TextAsset(2)->Lines()->back().end, 10);
    EXPECT_EQ(TextOf(2), "Third page");
}

TEST_F(TavikDesignTextEditTest, ATurnedPageOpensItsTextWithTheCaretAfterIt) {
    ASSERT_NE(Edit("Hello"), nullptr);
    PutText(*Page(1), "Next");
    fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyLeft);
    fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyLeft);
    // Turning while editing: the next page's text opens after its end.
    fScene->HandleEvent(DesignScene::kEventTurnPage, 0);
    ASSERT_TRUE(fScene->IsEditingText());
    EXPECT_EQ(fScene->PageMolecule()->GetPane(), Page(1));
    EXPECT_EQ(Buffer().SelectionStart(), 4);
    fScene->EndTextEditing();
    // And coming back, the first page's text too: the caret kept before the
    // turn is forgotten.
    fScene->HandleEvent(DesignScene::kEventTurnPage, 1);
    ASSERT_TRUE(fScene->BeginTextEditing(DesignScene::kTextKind, false));
    EXPECT_EQ(Buffer().SelectionStart(), 5);
}

TEST_F(TavikDesignTextEditTest, TheScenesKeysReachTheTextThroughItsOwnHandlers) {
    ASSERT_NE(Edit("Hello World"), nullptr);
    fScene->Editor()->SetSelection(6, 11);
    fScene->SetEditorStyle(1);
    const auto pressed = [this](int32_t value) {
        tavik::AnimatedButtonMolecule* button = TabButton(DesignScene::kEventTextStyle, value);
        return button != nullptr && button->IsPressedLook();
    };
    // The palette follows the caret moved by the arrow keys.
    fScene->Editor()->SetSelection(9, 9);
    EXPECT_TRUE(fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyRight));
    EXPECT_TRUE(pressed(1));
    fScene->Editor()->SetSelection(3, 3);
    EXPECT_TRUE(fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyLeft));
    EXPECT_TRUE(pressed(0));
    EXPECT_FALSE(pressed(1));
    // Typing and deleting store at once and mark the project.
    fProject.MarkSaved();
    fScene->Editor()->SetSelection(11, 11);
    EXPECT_TRUE(fScene->HandleChar('?'));
    EXPECT_EQ(TextOf(0), "Hello World?");
    EXPECT_TRUE(fProject.IsChanged());
    fProject.MarkSaved();
    EXPECT_TRUE(fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyDelete));
    EXPECT_TRUE(fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyBackspace));
    EXPECT_EQ(TextOf(0), "Hello World");
    EXPECT_TRUE(fProject.IsChanged());
    // A line break typed as Return is stored too (at the end, the editor
    // adds the empty line the caret stands on).
    EXPECT_TRUE(fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyReturn));
    EXPECT_EQ(TextOf(0), "Hello World\n\n");
    // The line feed character is no text.
    EXPECT_TRUE(fScene->HandleChar('\n'));
    EXPECT_EQ(TextOf(0), "Hello World\n\n");
    // Without an editor the editing keys change nothing.
    fScene->EndTextEditing();
    fProject.MarkSaved();
    EXPECT_TRUE(fScene->HandleKeyDown(StyledEditWordWrapMolecule::kKeyBackspace));
    EXPECT_TRUE(fScene->HandleChar('x'));
    EXPECT_FALSE(fProject.IsChanged());
    EXPECT_EQ(TextOf(0), "Hello World\n\n");
}

TEST_F(TavikDesignTextEditTest, ATextDrawnLargerIsComposedIntoItsPicture) {
    fScene = Start(kCardKind);
    std::vector<tavik::MMColorEntry> colors(256);
    for (int i = 0; i < 256; ++i) {
        colors[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                          static_cast<uint8_t>(i / 2), 0};
    }
    auto text = tavik::MMArtist::Create({0, 0, 4, 4}, colors.data(), false);
    ASSERT_NE(text, nullptr);
    text->FillBox(text->Bounds(), 0);
    text->FillBox({0, 0, 2, 2}, 5);
    const auto pixel = [](const tavik::MMArtist& artist, int x, int y) {
        return *artist.PixelMap().PixelAddress(x, y);
    };
    // Scale 1: the text's pixels over the picture, index 0 letting it show.
    auto same = tavik::MMArtist::Create({0, 0, 4, 4}, colors.data(), false);
    same->FillBox(same->Bounds(), 3);
    fScene->ComposeTextPicture(*text, 1, DesignScene::kTextKind, *same);
    EXPECT_EQ(pixel(*same, 0, 0), 5);
    EXPECT_EQ(pixel(*same, 3, 3), 3);
    // Scale 2: a block of text becomes one pixel; a block without text
    // keeps the picture's fill.
    auto half = tavik::MMArtist::Create({0, 0, 2, 2}, colors.data(), false);
    fScene->ComposeTextPicture(*text, 2, DesignScene::kTextKind, *half);
    // The block's colour, matched to the palette (near enough).
    const tavik::MMColorEntry& matched = colors[pixel(*half, 0, 0)];
    const tavik::MMColorEntry& wanted = colors[5];
    EXPECT_LE(std::abs(matched.red - wanted.red) + std::abs(matched.green - wanted.green) +
                  std::abs(matched.blue - wanted.blue),
              24);
    EXPECT_EQ(pixel(*half, 1, 1), 11);
    // Scales below 1 do nothing.
    half->FillBox(half->Bounds(), 7);
    fScene->ComposeTextPicture(*text, 0, DesignScene::kTextKind, *half);
    EXPECT_EQ(pixel(*half, 0, 0), 7);
}

TEST_F(TavikDesignTextEditTest, ThePaletteFollowsTheCaretThroughTheEditorsKeys) {
    ASSERT_NE(Edit("Hello World"), nullptr);
    fScene->Editor()->SetSelection(6, 11);
    fScene->SetEditorStyle(1);
    const auto pressed = [this](int32_t value) {
        tavik::AnimatedButtonMolecule* button = TabButton(DesignScene::kEventTextStyle, value);
        EXPECT_NE(button, nullptr) << value;
        return button != nullptr && button->IsPressedLook();
    };
    fScene->Editor()->SetSelection(2, 2);
    EXPECT_TRUE(fScene->EditorKey(StyledEditWordWrapMolecule::kKeyRight));
    EXPECT_TRUE(pressed(0));
    EXPECT_FALSE(pressed(1));
    fScene->Editor()->SetSelection(9, 9);
    EXPECT_TRUE(fScene->EditorKey(StyledEditWordWrapMolecule::kKeyLeft));
    EXPECT_TRUE(pressed(1));
    EXPECT_FALSE(pressed(0));
    // Characters and deletions through the same handlers are stored.
    fScene->Editor()->SetSelection(11, 11);
    EXPECT_TRUE(fScene->EditorChar('!'));
    EXPECT_EQ(TextOf(0), "Hello World!");
    EXPECT_TRUE(fScene->EditorKey(StyledEditWordWrapMolecule::kKeyBackspace));
    EXPECT_EQ(TextOf(0), "Hello World");
    // Without an editor the keys are swallowed and nothing changes.
    fScene->EndTextEditing();
    fProject.MarkSaved();
    EXPECT_TRUE(fScene->EditorKey(StyledEditWordWrapMolecule::kKeyDelete));
    EXPECT_FALSE(fProject.IsChanged());
}

} // namespace
} // namespace designops

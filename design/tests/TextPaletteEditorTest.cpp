// The text palette with a real in-place editor: a stage window with its
// stage thread (the rich-text proxies' fixture), a stylable text attached to
// the text frame, whose editor makes a rich-text control, and the text's
// palette in a PaletteMolecule of the same scene. Each step runs on the
// stage thread; between steps the editor's thread reports format changes,
// which the frame hands to the palette. The palette's tables come from a
// script file of the test (the toggles and combos without pictures: the
// palette's operations are called, not clicked), or, for the palette as the
// program shows it, from the sample disc's scene scripts and design
// pictures, where its colour buttons are clicked.

#include "design/TextPalette.h"

#include "design/ManipulatorMolecule.h"
#include "design/TextComboBox.h"
#include "design/TextManipulator.h"
#include "design/ToolTippedButton.h"
#include "design/tests/DesignStageFixture.h"
#include "design/tests/PaletteTestSupport.h"
#include "engine/FrameVisual.h"
#include "engine/MMPictureCollection.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMStageEvent.h"
#include "framework/EnumFont.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "framework/tests/RichTextProxyFixture.h"
#include "project/AssetMolecule.h"
#include "project/BoxMapping.h"
#include "project/PaperDefinition.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using designtest::Row;
using designtest::Table;
using namespace palettetest;

constexpr int16_t kTextSizes[8] = {8, 10, 12, 14, 18, 24, 36, 48};
const UUBox kTextPaneBox(0, 0, 720, 720);
const UUBox kTextView(0, 0, 360, 360); // half size: display sizes are half the points
const UUBox kLocation(72, 144, 648, 432);

// Entries of the test's script file.
constexpr int32_t kPaletteTable = TextManipulatorToolPalette::kTableId;
constexpr int32_t kToggle = 20;        // one toggle description for every toggle
constexpr int32_t kColorButtons = 21;  // two colour buttons
constexpr int32_t kComboTable = 22;    // both combos
constexpr int32_t kColorTable = 23;
const MMRGB kColors[] = {MMRGB::MMRGBFromValues(0, 0, 0), MMRGB::MMRGBFromValues(200, 30, 40)};
const char kSecondFace[] = "DejaVu Serif";

bool WriteTables(const UUDirectory& directory) {
    std::map<int32_t, Table> tables;
    AddColorTables(tables, kColorTable, kColors);
    Row palette(40);
    palette.Long(0, -1);
    palette.Short(20, kComboTable + 1);
    for (int32_t column = 22; column <= 36; column += 2) palette.Short(column, kToggle + 1);
    palette.Short(30, kColorButtons + 1);
    palette.Short(38, kComboTable + 1);
    tables[kPaletteTable] = Table{40, {palette}};
    Row toggle(70);
    for (int32_t column = 0; column <= 66; column += 4) toggle.Long(column, -1);
    toggle.Point(32, 0, 0).Short(36, 5);
    tables[kToggle] = Table{70, {toggle}};
    tables[kColorButtons] = Table{70, {toggle, toggle}};
    Row combo(6);
    combo.Point(0, 10, 10).Short(4, 20);
    tables[kComboTable] = Table{6, {combo}};
    return designtest::WriteTables(directory, "palette.mms", tables);
}

// The text palette with a font list of two installed faces.
class TestPalette : public TextManipulatorToolPalette {
public:
    explicit TestPalette(AssetVisual* visual) : TextManipulatorToolPalette(nullptr, visual) {}

protected:
    UUOwned<TextComboBoxInitializer> MakeFontListInitializer() override {
        static UUList<EnumFont> fonts;
        if (fonts.Count() == 0) {
            for (const char* face : {"DejaVu Sans", kSecondFace}) {
                EnumFont font{};
                std::strncpy(font.fFaceName, face, sizeof font.fFaceName - 1);
                fonts.PushBack(font);
            }
        }
        return UUOwned<TextComboBoxInitializer>(new FontListComboBoxInitializer(fonts));
    }
};

class TextPaletteEditorTest : public proxytest::ProxyStageTest {
protected:
    void SetUp() override {
        ProxyStageTest::SetUp();
        ASSERT_TRUE(fDirectory.Set(fFolder.Path().c_str()));
        ASSERT_TRUE(WriteTables(fDirectory));
        Step([this] {
            ASSERT_NO_FATAL_FAILURE(OpenTables());
            fHost.fScene = fScene;
            fPane = std::make_unique<ProjectPane>(kTextPaneBox, kTextPaneBox, &fClasses);
            UUGrowableArray<PanePlacement> placements;
            PanePlacement placement;
            placement.fBox = kTextPaneBox;
            placement.fInnerBox = kTextPaneBox;
            std::memcpy(placement.fTextSizes, kTextSizes, sizeof kTextSizes);
            std::memcpy(placement.fZoomedTextSizes, kTextSizes, sizeof kTextSizes);
            placements.InsertAt(0, placement);
            fPane->SetPlacements(placements);
            fPane->SetViewBoxes(kTextView, kTextPaneBox);
            StyleInfo style = TextAsset::DefaultStyle();
            style.SetFace("DejaVu Sans");
            style.fSize = 3;
            style.fJustification = StyleInfo::kJustifyLeft;
            const AssetFlags flags(AssetFlags::kStylable | AssetFlags::kMovable | AssetFlags::kResizable);
            fText = static_cast<TextAsset*>(fPane->AddAsset(
                std::make_unique<TextAsset>(*fPane, 1, flags, kLocation, 0, style, "plain and bold", 0)));
            fMolecule = new AssetMolecule(fHost, fMapping, *fText, UUOwned<MMCommand>());
            fMolecule->SetOwnedByScene(0);
            fFrame = new TextManipulatorMolecule(fScene, kTextView);
            fFrame->SetOwnedByScene(0);
            fFrame->SetAsset(fText);
            fPalette = new TestPalette(fText->Visual());
            fPaletteHost = new PaletteMolecule(fScene, UUOwned<MMChildScene>(fPalette));
            fPaletteHost->SetOwnedByScene(0);
            fPaletteHost->EnclosureVisual()->SetPosition(fPaletteAt);
        });
    }
    void TearDown() override {
        Step([this] {
            delete fPaletteHost;
            delete fFrame;
            delete fMolecule;
            fPane.reset();
            MMDeleteAllPictureCollections();
        });
        ProxyStageTest::TearDown();
        MMDeleteAllScriptLoaders();
    }

    // Stage thread: the palette's tables (the test's script file).
    virtual void OpenTables() { ASSERT_NE(MMScriptLoader::Open(fDirectory, "palette.mms"), nullptr); }

    TSMRichTextProxyMolecule* Editor() const { return fFrame->Editor(); }

    frameworktest::TempFolder fFolder;
    UUDirectory fDirectory;
    ClassesOfKind fClasses{kAssetKindText};
    Host fHost{kTextView, kTextView};
    BoxMapping fMapping{kTextPaneBox, kTextView};
    std::unique_ptr<ProjectPane> fPane;
    TextAsset* fText = nullptr;
    AssetMolecule* fMolecule = nullptr;
    AssetMolecule* fOther = nullptr;
    TextManipulatorMolecule* fFrame = nullptr;
    TestPalette* fPalette = nullptr;
    PaletteMolecule* fPaletteHost = nullptr;
    UUPoint fPaletteAt{0, 0}; // the palette's top-left on the stage
};

TEST_F(TextPaletteEditorTest, ThePaletteAppliesToTheSelectionAndFollowsTheCaret) {
    Step([this] {
        ASSERT_NE(Editor()->Control(), nullptr);
        EXPECT_EQ(fText->RichTextProxy(), Editor());
        EXPECT_FALSE(Editor()->IsHidden());
        EXPECT_FALSE(fFrame->Frame()->IsShown());
        // Opened over the plain text: plain on, left on, the text's size.
        EXPECT_FALSE(fPalette->Style().fBold);
        EXPECT_TRUE(fPalette->StyleButton(TextBasedToolPalette::kPlain)->IsOn());
        EXPECT_TRUE(fPalette->AlignButton(0)->IsOn());
        EXPECT_EQ(fPalette->SizeCombo()->Selection(), 3);
        EXPECT_EQ(fPalette->ForwardButton() == nullptr || fPalette->ForwardButton()->IsHidden(), true);

        // "bold" selected: bold, the second colour and right alignment go to
        // the selection.
        Editor()->SetSelection(10, 14);
        fPalette->ChangeStyle(TextBasedToolPalette::kBold);
        fPalette->ColorChosen(1);
        fPalette->ChangeAlignment(2);
        EXPECT_TRUE(Editor()->IsBold());
        EXPECT_EQ(Editor()->Color(), MMColor::MMColorFromRGB(200, 30, 40));
        EXPECT_EQ(Editor()->Alignment(), 2);
        EXPECT_TRUE(fPalette->AlignButton(2)->IsOn());
        EXPECT_FALSE(fPalette->AlignButton(0)->IsOn());

        // A face and a size from the combos.
        fPalette->FontCombo()->SetSelection(1);
        fPalette->FontSelected();
        EXPECT_STREQ(Editor()->Face(), kSecondFace);
        fPalette->SizeCombo()->SetSelection(5); // 24 points at half size
        fPalette->SizeSelected();
        EXPECT_EQ(Editor()->PointSize(), 12);

        // The caret into the plain word.
        Editor()->SetSelection(2, 2);
    });
    Step([] {}); // the editor's thread reports the change
    Step([this] {
        EXPECT_FALSE(fPalette->Style().fBold);
        EXPECT_TRUE(fPalette->StyleButton(TextBasedToolPalette::kPlain)->IsOn());
        EXPECT_FALSE(fPalette->StyleButton(TextBasedToolPalette::kBold)->IsOn());
        EXPECT_TRUE(fPalette->ColorButton(0)->IsOn());
        EXPECT_EQ(fPalette->FontCombo()->Selection(), 0);
        EXPECT_EQ(fPalette->SizeCombo()->Selection(), 3);
        // One paragraph: the alignment is the paragraph's.
        EXPECT_TRUE(fPalette->AlignButton(2)->IsOn());
        Editor()->SetSelection(11, 12);
    });
    Step([] {});
    Step([this] {
        EXPECT_TRUE(fPalette->Style().fBold);
        EXPECT_TRUE(fPalette->StyleButton(TextBasedToolPalette::kBold)->IsOn());
        EXPECT_FALSE(fPalette->StyleButton(TextBasedToolPalette::kPlain)->IsOn());
        EXPECT_TRUE(fPalette->ColorButton(1)->IsOn());
        EXPECT_FALSE(fPalette->ColorButton(0)->IsOn());
        EXPECT_STREQ(fPalette->Style().fFace, kSecondFace);
        EXPECT_EQ(fPalette->FontCombo()->Selection(), 1);
        EXPECT_EQ(fPalette->SizeCombo()->Selection(), 5);

        // Plain clears the effects of the selection.
        fPalette->ChangeStyle(TextBasedToolPalette::kPlain);
        EXPECT_FALSE(Editor()->IsBold());
    });

    // Once the palette is gone, the editor's changes reach nobody (a call
    // into the freed palette is what the sanitizer build would report).
    Step([this] {
        delete fPaletteHost;
        fPaletteHost = nullptr;
        Editor()->SetSelection(0, 1);
    });
    Step([] {});
}

TEST_F(TextPaletteEditorTest, LettingGoOfTheTextTakesTheEditorsTextBack) {
    Step([this] {
        Editor()->SetSelection(0, 5);
        fPalette->ChangeStyle(TextBasedToolPalette::kItalic);
        delete fPaletteHost;
        fPaletteHost = nullptr;
        fFrame->SetAsset(nullptr);
        EXPECT_EQ(fText->RichTextProxy(), nullptr);
        EXPECT_TRUE(Editor()->IsHidden());
        EXPECT_GT(fText->RichTextLength(), 0);
        // The rich text holds the italic run.
        const std::string rich(fText->RichText(), static_cast<size_t>(fText->RichTextLength()));
        EXPECT_NE(rich.find("\\i"), std::string::npos) << rich;
        EXPECT_EQ(fText->SelectionStart(), 0);
        EXPECT_EQ(fText->SelectionEnd(), 5);
    });
}

// The tool bar gives the frame the next selection before it closes the old
// palette: the palette still lets go of the frame, whose later changes then
// reach nobody (a freed palette would be called otherwise, which the
// sanitizer build reports).
TEST_F(TextPaletteEditorTest, APaletteClosedAfterItsFrameMovedOnStopsListening) {
    Step([this] {
        StyleInfo style = TextAsset::DefaultStyle();
        style.fSize = 3;
        const AssetFlags flags(AssetFlags::kStylable | AssetFlags::kMovable);
        auto* other = static_cast<TextAsset*>(fPane->AddAsset(std::make_unique<TextAsset>(
            *fPane, 1, flags, UUBox(72, 500, 648, 600), 0, style, "another", 0)));
        fOther = new AssetMolecule(fHost, fMapping, *other, UUOwned<MMCommand>());
        fOther->SetOwnedByScene(0);
        fFrame->SetAsset(other);
        delete fPaletteHost;
        fPaletteHost = nullptr;
        Editor()->SetSelection(0, 3);
        Editor()->SetBold(true);
        Editor()->SetSelection(5, 5);
    });
    Step([] {});
    Step([this] {
        fFrame->SetAsset(nullptr);
        delete fOther;
    });
}

#ifdef PC_DISC_FOLDER

// The text palette over the sample disc: its tables from the disc's scene
// scripts (the palette table, the colour buttons, the design layout table
// and the colour table it names), its pictures from the disc's design
// pictures. The palette stands below the text, so that a click on its
// colour row reaches the palette.
class TextPaletteOnDiscTest : public TextPaletteEditorTest {
protected:
    static constexpr int32_t kDiscColorCount = 12;

    void SetUp() override {
        fPaletteAt = UUPoint(50, 170);
        TextPaletteEditorTest::SetUp();
    }
    void OpenTables() override {
        UUDirectory disc;
        ASSERT_TRUE(disc.Set(PC_DISC_FOLDER "/"));
        ASSERT_NE(MMScriptLoader::Open(disc, "Scenes.mms"), nullptr);
        ASSERT_NE(MMPictureLoader::Open(disc, "Design.mmp", false), nullptr);
    }

    // The stage point in the middle of colour button i (stage thread).
    UUPoint ColorButtonMiddle(int32_t i) const {
        const UUBox box = fPalette->ColorButton(i)->Visual()->Bounds();
        return UUPoint(fPaletteAt.fX + (box.fLeft + box.fRight) / 2, fPaletteAt.fY + (box.fTop + box.fBottom) / 2);
    }
    // A click of the mouse at a stage point, and the passes that run the
    // command it posted (UI thread).
    void ClickOnStage(const UUPoint& at) {
        const plat::Point point{at.fX, at.fY};
        fStage->PostInput(MMStageEvent::Mouse(0, point, 0));
        Step([] {});
        fStage->PostInput(MMStageEvent::Mouse(0, point, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld));
        Step([] {});
        fStage->PostInput(MMStageEvent::Mouse(0, point, MMStageEvent::kButtonReleased));
        Step([] {});
        Step([] {});
    }
};

// The entry of a colour (\\redR\\greenG\\blueB;) in the rich text's colour
// table, counted from 0 (the automatic colour); -1 when it is not there.
int32_t ColorEntry(const std::string& rich, const std::string& colour) {
    const size_t table = rich.find("{\\colortbl");
    const size_t at = rich.find(colour, table);
    if (table == std::string::npos || at == std::string::npos) return -1;
    return static_cast<int32_t>(std::count(rich.begin() + static_cast<std::ptrdiff_t>(table),
                                           rich.begin() + static_cast<std::ptrdiff_t>(at), ';'));
}

// The colour entry (\\cfN) in force where the word stands; -1 without one.
int32_t ColorOfWord(const std::string& rich, const std::string& word) {
    const size_t at = rich.find(word);
    const size_t cf = at == std::string::npos ? std::string::npos : rich.rfind("\\cf", at);
    return cf == std::string::npos ? -1 : std::atoi(rich.c_str() + cf + 3);
}

// The palette shows a swatch for every colour of the disc's colour table in
// one row below the style toggles, black on for the black text; clicking a
// swatch colours the selected word alone and turns that swatch alone on.
TEST_F(TextPaletteOnDiscTest, TheColourButtonsColourTheSelectedText) {
    const int32_t kRed = 3; // the colour table's fourth colour
    UUPoint redAt;
    Step([&] {
        ASSERT_EQ(fPalette->ColorCount(), kDiscColorCount);
        ASSERT_EQ(fPalette->ColorButtonCount(), kDiscColorCount);
        EXPECT_EQ(fPalette->ColorAt(0), MMColor::MMColorFromRGB(0, 0, 0));
        const UUBox first = fPalette->ColorButton(0)->Visual()->Bounds();
        for (int32_t i = 0; i < kDiscColorCount; ++i) {
            ToolTippedSixStateToggleButton* button = fPalette->ColorButton(i);
            const UUBox box = button->Visual()->Bounds();
            EXPECT_FALSE(button->IsHidden()) << i;
            EXPECT_TRUE(box.IsNotEmpty()) << i;
            EXPECT_EQ(box.fTop, first.fTop) << "one row: " << i;
            if (i > 0) {
                EXPECT_GE(box.fLeft, fPalette->ColorButton(i - 1)->Visual()->Bounds().fRight) << i;
            }
            EXPECT_GE(box.fTop, fPalette->StyleButton(TextBasedToolPalette::kPlain)->Visual()->Bounds().fBottom);
            EXPECT_EQ(button->IsOn(), i == 0) << "the text is black: " << i;
        }
        Editor()->SetSelection(10, 14); // "bold"
        redAt = ColorButtonMiddle(kRed);
    });
    ClickOnStage(redAt);
    Step([&] {
        const MMColor red = fPalette->ColorAt(kRed);
        ASSERT_NE(red, MMColor::MMColorFromRGB(0, 0, 0));
        EXPECT_EQ(fPalette->Style().fColour, red);
        EXPECT_EQ(Editor()->Color(), red);
        for (int32_t i = 0; i < kDiscColorCount; ++i) EXPECT_EQ(fPalette->ColorButton(i)->IsOn(), i == kRed) << i;
        // The text as the editor gives it back: the selected word alone in
        // the colour.
        delete fPaletteHost;
        fPaletteHost = nullptr;
        fFrame->SetAsset(nullptr);
        const std::string rich(fText->RichText(), static_cast<size_t>(fText->RichTextLength()));
        const int32_t redEntry = ColorEntry(rich, "\\red214\\green39\\blue40;");
        ASSERT_GT(redEntry, 0) << rich;
        EXPECT_EQ(ColorOfWord(rich, "bold"), redEntry) << rich;
        EXPECT_NE(ColorOfWord(rich, "plain and"), redEntry) << rich;
    });
}

#endif // PC_DISC_FOLDER

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

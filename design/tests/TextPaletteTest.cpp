// The styled-text palettes on the themed stage driven by hand: a stylable
// test asset on a free-standing pane, its palette hosted in a
// PaletteMolecule of the test's scene, the palette table (12), the toggle
// descriptions, the colour buttons and the combo tables written into the
// test's script file, the colour table named by the design layout table.

#include "design/TextPalette.h"

#include "design/ManipulatorMolecule.h"
#include "design/TextComboBox.h"
#include "design/ToolTippedButton.h"
#include "design/tests/DesignStageFixture.h"
#include "design/tests/PaletteTestSupport.h"
#include "engine/MMEnclosure.h"
#include "framework/EnumFont.h"
#include "project/Asset.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/BoxMapping.h"
#include "project/ProjectPane.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace designtest;
using namespace palettetest;


// --- Tables -----------------------------------------------------------------------------------

// Entries of the test's script file.
constexpr int32_t kPaletteTable = 12;
// Entry numbers are written into the palette row one higher than they are here, so this entry 20
// appears there as 21.
constexpr int32_t kCloseDescription = 20;
// Seven consecutive entries, 21 to 27, which end right before kColorButtons. An eighth toggle
// would overwrite entry 28 unless the later numbers move up.
constexpr int32_t kFirstToggle = 21; // plain, bold, italic, underline, left, centre, right
constexpr int32_t kColorButtons = 28;
constexpr int32_t kFontComboTable = 29;
constexpr int32_t kColorTable = 30;
constexpr int32_t kSizeComboTable = 31;
// Side of the toggle and close pictures. ClickAt adds half of it to reach a button's middle, so
// pictures and clicks must keep using the same value.
constexpr int32_t kToggleSide = 10;
const UUPoint kPaletteAt(40, 20);
const UUPoint kFontComboAt(10, 80);
constexpr int32_t kFontCount = 12;

// The order matters: a colour's place here is its button's index and the index FindColor returns,
// and the first entry is what ColorAt gives for an index out of range.
const MMRGB kColors[] = {MMRGB::MMRGBFromValues(200, 0, 0), MMRGB::MMRGBFromValues(0, 150, 0),
                         MMRGB::MMRGBFromValues(0, 0, 220)};

// Toggle i of the style row, colour button i of the colour row, alignment
// toggle i of the third row.
UUPoint StyleSpot(int32_t i) { return UUPoint(4 + 13 * i, 20); }
// A step of 13 with buttons 10 wide leaves a gap of 3, so neighbours never share a pixel. Index 2
// covers x from 30 up to 40.
UUPoint ColorSpot(int32_t i) { return UUPoint(4 + 13 * i, 40); }
UUPoint AlignSpot(int32_t i) { return UUPoint(4 + 13 * i, 60); }

// Filled on the first call and shared by all tests in the process. The names run from "Face 00" to
// "Face 11", so a row's index can be read from its name.
const UUList<EnumFont>& Fonts() {
    static UUList<EnumFont> fonts;
    if (fonts.Count() == 0) {
        for (int32_t i = 0; i < kFontCount; ++i) {
            EnumFont font{};
            std::snprintf(font.fFaceName, sizeof font.fFaceName, "Face %02d", static_cast<int>(i));
            fonts.PushBack(font);
        }
    }
    return fonts;
}

// The palette under test: its own font list, and what it is told.
class TestTextPalette : public TextBasedToolPalette {
public:
    // The log belongs to the fixture and is held by reference, so it must outlive the palette. Its
    // entries stay readable after the palette is closed.
    TestTextPalette(AssetVisual* visual, std::vector<std::string>& log)
        : TextBasedToolPalette(nullptr, visual, kPaletteTable), fLog(log) {}
    // Lets a test change the style without a click. No hook runs and no control moves until one of
    // the Sync methods is called.
    StyleInfo& Edit() { return MutableStyle(); }

protected:
    UUOwned<TextComboBoxInitializer> MakeFontListInitializer() override {
        return UUOwned<TextComboBoxInitializer>(new FontListComboBoxInitializer(Fonts()));
    }
    // Each hook adds one word to the log, so tests can check both which notification came and how
    // often.
    void StyleFlagsChanged() override { fLog.push_back("flags"); }
    void ColorChanged() override { fLog.push_back("colour"); }
    void FaceChanged() override { fLog.push_back("face"); }

private:
    std::vector<std::string>& fLog;
};

// --- The fixture ------------------------------------------------------------------------------

class TextPaletteTest : public PaletteStageTest {
protected:
    TextPaletteTest() : PaletteStageTest(kAssetKindClipArt) {}

    void SetUp() override {
        PaletteStageTest::SetUp();
        // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
        // calls TearDown.
        ASSERT_TRUE(RegisterBoxAssets());
        WriteTables();
        StartPane();
    }

    void TearDown() override {
        // The kind is unregistered only after the base has torn down, the reverse of SetUp. The
        // registration goes through static calls, not a fixture member, so it has to be undone
        // before the next test registers the kind again.
        PaletteStageTest::TearDown();
        AssetFactory::Unregister(kAssetKindClipArt);
    }

    // Collects every entry in one map and opens them together at the end. The pictures are stored
    // on the way, because the rows refer to them by the ids StorePicture returns.
    void WriteTables() {
        fOff = StorePicture(kToggleSide, kToggleSide, colors::kBlue);
        fOn = StorePicture(kToggleSide, kToggleSide, colors::kYellow);
        std::map<int32_t, Table> tables;
        AddColorTables(tables, kColorTable, kColors);

        Row palette(40);
        palette.Long(0, StorePicture(200, 120, colors::kGrey));
        // The drag bar as left, top, right, bottom: the full width of the 200 x 120 background and
        // 12 high.
        palette.Short(4, 0).Short(6, 0).Short(8, 200).Short(10, 12);
        // References are stored as entry + 1: the close description, entry 20, is written as 21.
        palette.Short(12, kCloseDescription + 1);
        palette.Short(20, kFontComboTable + 1);
        // Columns 22, 24, 26 and 28 get the values 22 to 25, which name entries 21 to 24.
        for (int32_t i = 0; i < 4; ++i) palette.Short(22 + 2 * i, kFirstToggle + i + 1);
        palette.Short(30, kColorButtons + 1);
        // The alignment toggles continue the numbering after the four style toggles: columns 32,
        // 34 and 36 get 26 to 28, for entries 25 to 27. Column 30 between the two groups belongs
        // to the colour buttons.
        for (int32_t i = 0; i < 3; ++i) palette.Short(32 + 2 * i, kFirstToggle + 4 + i + 1);
        palette.Short(38, kSizeComboTable + 1);
        tables[kPaletteTable] = Table{40, {palette}};

        const int32_t closePicture = StorePicture(kToggleSide, kToggleSide, colors::kCyan);
        // At (180, 2) the close button lies within the drag bar's height, clear of the toggle
        // rows, which start at y 20.
        tables[kCloseDescription] = Table{38, {ButtonRow(closePicture, UUPoint(180, 2))}};
        for (int32_t i = 0; i < 4; ++i) tables[kFirstToggle + i] = Table{70, {ToggleRow(fOff, fOn, StyleSpot(i))}};
        for (int32_t i = 0; i < 3; ++i)
            tables[kFirstToggle + 4 + i] = Table{70, {ToggleRow(fOff, fOn, AlignSpot(i))}};
        Table colorButtons{70, {}};
        // Unlike the style toggles, which have a table each, the colour buttons are three rows of
        // a single table. The row order must match kColors, since button i stands for colour i.
        for (int32_t i = 0; i < 3; ++i) colorButtons.fRows.push_back(ToggleRow(fOff, fOn, ColorSpot(i)));
        tables[kColorButtons] = colorButtons;
        Row fontCombo(6);
        // The point fills the first four bytes and the short the last two, which makes up the
        // row's 6.
        fontCombo.Point(0, kFontComboAt.fX, kFontComboAt.fY).Short(4, 20);
        tables[kFontComboTable] = Table{6, {fontCombo}};
        Row sizeCombo(6);
        sizeCombo.Point(0, 140, 80).Short(4, 20);
        tables[kSizeComboTable] = Table{6, {sizeCombo}};
        OpenTables(tables);
    }

    // Adds a new asset on each call, so a second call in the same test does not reuse the first
    // one. The flags decide which controls the palette builds.
    TestTextPalette* OpenPalette(uint32_t flags) {
        AssetFields fields;
        fields.fAssetClass = 3;
        fields.fFlags = AssetFlags(flags);
        fields.fLocation = UUBox(100, 100, 200, 160);
        Asset* asset = fPane->AddAsset(AssetFactory::Create(kAssetKindClipArt, *fPane, fields, {}));
        auto* palette = new TestTextPalette(Attach(*asset), fLog);
        Open(palette, kPaletteAt);
        // StyleStates and ColorStates read through this pointer, so a test must open a palette
        // before it calls them.
        fPalette = palette;
        return palette;
    }

    void ClickAt(const UUPoint& spot) {
        // Turns a spot in the palette's coordinates into a stage point in the button's middle.
        // Bold at (17, 20) becomes (57, 40) with the palette's corner added, then (62, 45).
        const UUPoint at = kPaletteAt + UUDelta::UUDeltaBaseFromPoint(spot) + UUDelta(kToggleSide / 2, kToggleSide / 2);
        Click(at.fX, at.fY);
    }
    // The toggles' states, plain to underline.
    std::vector<bool> StyleStates() const {
        // Reads four buttons without a null check, so it is for stylable assets only; for others
        // StyleButton returns null.
        std::vector<bool> states;
        for (int32_t i = 0; i < 4; ++i) states.push_back(fPalette->StyleButton(i)->IsOn());
        return states;
    }
    std::vector<bool> ColorStates() const {
        std::vector<bool> states;
        // The vector is as long as the number of buttons built, so comparing it with three values
        // also checks the count.
        for (int32_t i = 0; i < fPalette->ColorButtonCount(); ++i) states.push_back(fPalette->ColorButton(i)->IsOn());
        return states;
    }

    TestTextPalette* fPalette = nullptr;
    std::vector<std::string> fLog;
    int32_t fOff = -1;
    int32_t fOn = -1;
};

// --- Building ---------------------------------------------------------------------------------

TEST_F(TextPaletteTest, AStylableTextGetsTheStyleControlsAndOtherTextsOnlyTheBase) {
    TestTextPalette* palette = OpenPalette(AssetFlags::kStylable | AssetFlags::kMovable);
    ASSERT_NE(palette->FontCombo(), nullptr);
    EXPECT_EQ(palette->FontCombo()->Display()->Bounds().TopLeft(), kFontComboAt); // the palette's coordinates
    EXPECT_EQ(palette->FontCombo()->Initializer()->RowCount(), kFontCount);
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_NE(palette->StyleButton(i), nullptr);
        EXPECT_EQ(palette->StyleButton(i)->Visual()->HitThreshold(), BaseToolPalette::kWholeBoxHitThreshold);
    }
    EXPECT_EQ(palette->ColorButtonCount(), 3);
    EXPECT_EQ(palette->ColorCount(), 3);
    EXPECT_NE(palette->CloseButton(), nullptr);
    // The first palette is closed before the second opens, because both would be hosted at
    // kPaletteAt.
    ClosePalette();

    // Without kStylable the same table still names all the descriptions, yet only the base's
    // controls are made.
    palette = OpenPalette(AssetFlags::kMovable);
    EXPECT_EQ(palette->FontCombo(), nullptr);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(palette->StyleButton(i), nullptr);
    EXPECT_EQ(palette->ColorButtonCount(), 0);
    EXPECT_NE(palette->CloseButton(), nullptr);
}

// --- Style, colour and face -------------------------------------------------------------------

TEST_F(TextPaletteTest, PlainIsOnExactlyWhenNoOtherStyleIs) {
    TestTextPalette* palette = OpenPalette(AssetFlags::kStylable);
    // The style constants serve both as the spot clicked and as the index into StyleStates, so
    // they must follow the order of the toggles in the row.
    ClickAt(StyleSpot(TextBasedToolPalette::kBold));
    EXPECT_TRUE(palette->Style().fBold);
    EXPECT_EQ(StyleStates(), (std::vector<bool>{false, true, false, false}));
    ClickAt(StyleSpot(TextBasedToolPalette::kItalic));
    ClickAt(StyleSpot(TextBasedToolPalette::kUnderline));
    EXPECT_EQ(StyleStates(), (std::vector<bool>{false, true, true, true}));
    ClickAt(StyleSpot(TextBasedToolPalette::kBold)); // toggles off again
    EXPECT_FALSE(palette->Style().fBold);
    EXPECT_EQ(StyleStates(), (std::vector<bool>{false, false, true, true}));
    ClickAt(StyleSpot(TextBasedToolPalette::kPlain));
    EXPECT_FALSE(palette->Style().fItalic);
    EXPECT_FALSE(palette->Style().fUnderline);
    EXPECT_EQ(StyleStates(), (std::vector<bool>{true, false, false, false}));
    // Plain again: everything stays off, plain stays on.
    ClickAt(StyleSpot(TextBasedToolPalette::kPlain));
    EXPECT_EQ(StyleStates(), (std::vector<bool>{true, false, false, false}));
    // Six clicks were made: bold, italic, underline, bold, plain, plain. The last changed nothing
    // and is reported all the same.
    EXPECT_EQ(fLog, std::vector<std::string>(6, "flags"));
}

TEST_F(TextPaletteTest, AColourButtonSetsTheColourAndIsTheOnlyOneOn) {
    TestTextPalette* palette = OpenPalette(AssetFlags::kStylable);
    ClickAt(ColorSpot(1));
    EXPECT_TRUE(palette->Style().fColour == MMColor::MMColorFromRGB(0, 150, 0));
    EXPECT_EQ(ColorStates(), (std::vector<bool>{false, true, false}));
    ClickAt(ColorSpot(2));
    EXPECT_EQ(ColorStates(), (std::vector<bool>{false, false, true}));
    // Clicking the chosen one keeps it on.
    ClickAt(ColorSpot(2));
    EXPECT_EQ(ColorStates(), (std::vector<bool>{false, false, true}));
    // The repeated click on the chosen colour counts too, which makes three entries.
    EXPECT_EQ(fLog, std::vector<std::string>(3, "colour"));

    // An index below zero or past the end falls back to the first colour instead of failing.
    EXPECT_TRUE(palette->ColorAt(-1) == MMColor::MMColorFromRGB(200, 0, 0));
    EXPECT_TRUE(palette->ColorAt(3) == MMColor::MMColorFromRGB(200, 0, 0));
    EXPECT_EQ(palette->FindColor(MMColor::MMColorFromRGB(0, 0, 220)), 2);
    EXPECT_EQ(palette->FindColor(MMColor::MMColorFromRGB(1, 2, 3)), -1);
    // A colour given by index is not found, although 2 is a valid position in the list: the search
    // does not take the index for a place in the table.
    EXPECT_EQ(palette->FindColor(MMColor::MMColorFromIndex(2)), -1);
}

TEST_F(TextPaletteTest, TheFontComboSetsTheFaceAndFollowsIt) {
    TestTextPalette* palette = OpenPalette(AssetFlags::kStylable);
    TextComboBox* combo = palette->FontCombo();
    ASSERT_NE(combo, nullptr);
    const int32_t h = combo->Initializer()->fRowHeight;
    // The combo's boxes are the palette's; the mouse is the stage's.
    const UUDelta offset = UUDelta::UUDeltaBaseFromPoint(kPaletteAt);
    const UUPoint display = combo->Display()->Bounds().Center() + offset;
    // One gesture does it all: the press on the display opens the list, the drag goes to a row and
    // the release chooses it.
    Press(display.fX, display.fY);
    // The middle of the third row: two full rows plus half of one below the list's top. With a row
    // height of 10 that is 25 down.
    const UUPoint row2 = UUPoint(combo->ListBox().fLeft + 10, combo->ListBox().fTop + 2 * h + h / 2) + offset;
    Drag(row2.fX, row2.fY);
    Release(row2.fX, row2.fY);
    EXPECT_STREQ(palette->Style().fFace, "Face 02");
    // Only the final choice is reported; opening the list and dragging over it add nothing.
    EXPECT_EQ(fLog, std::vector<std::string>{"face"});
}

TEST_F(TextPaletteTest, SyncingSetsTheControlsFromTheStyle) {
    TestTextPalette* palette = OpenPalette(AssetFlags::kStylable);
    palette->Edit().SetFace("FACE 05"); // letter case ignored
    palette->Edit().fColour = MMColor::MMColorFromRGB(0, 0, 220);
    palette->Edit().fItalic = 1;
    palette->SyncFontName();
    palette->SyncColor();
    palette->SyncStyleButtons();
    EXPECT_EQ(palette->FontCombo()->Selection(), 5);
    // The display is scrolled as well as the selection set, so the closed combo shows the chosen
    // face.
    EXPECT_EQ(palette->FontCombo()->Display()->Top(), 5);
    EXPECT_EQ(ColorStates(), (std::vector<bool>{false, false, true}));
    // Plain went off by itself, because the sync works it out from the other three flags.
    EXPECT_EQ(StyleStates(), (std::vector<bool>{false, false, true, false}));

    // A face that is not installed shows the first line; a colour that is
    // not listed, no colour button.
    palette->Edit().SetFace("Not Installed");
    palette->Edit().fColour = MMColor::MMColorFromRGB(9, 9, 9);
    palette->SyncFontName();
    palette->SyncColor();
    EXPECT_EQ(palette->FontCombo()->Selection(), 0);
    EXPECT_EQ(ColorStates(), (std::vector<bool>{false, false, false}));
    // Syncing runs no change hook, so bringing the controls up to date is never mistaken for a
    // user's change.
    EXPECT_TRUE(fLog.empty());
}

} // namespace

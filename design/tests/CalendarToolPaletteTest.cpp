// The calendar palette on the themed stage driven by hand: a stylable
// calendar on a free-standing pane with a calendar date of its own, its
// palette hosted in a PaletteMolecule of the test's scene, the palette
// table (13), the month and year controls' tables, the style toggles and
// the colour buttons written into the test's script file. The undo hook
// counts the snapshots; the sound hook logs what the palette plays.

#include "design/CalendarToolPalette.h"

#include "design/ManipulatorMolecule.h"
#include "design/ToolTippedButton.h"
#include "design/tests/DesignStageFixture.h"
#include "design/tests/PaletteTestSupport.h"
#include "engine/CalendarLocaleData.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "foundation/UUMemory.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/BoxMapping.h"
#include "project/CalAsset.h"
#include "project/ProjectPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace designtest;
using namespace palettetest;

// Entries of the test's script file.
constexpr int32_t kPaletteTable = 13;
constexpr int32_t kFirstToggle = 20; // plain, bold, italic, underline
constexpr int32_t kColorButtons = 24;
constexpr int32_t kColorTable = 25;
constexpr int32_t kMonthControls = 26;
constexpr int32_t kYearControls = 27;
constexpr int32_t kFirstStepper = 28; // month down, month up, year down, year up
constexpr int32_t kSide = 10;
const UUPoint kPaletteAt(40, 20);
const UUPoint kMonthAnchor(60, 90);
const UUPoint kYearAnchor(60, 110);

const MMRGB kColors[] = {MMRGB::MMRGBFromValues(200, 0, 0), MMRGB::MMRGBFromValues(0, 150, 0),
                         MMRGB::MMRGBFromValues(0, 0, 220)};

UUPoint StyleSpot(int32_t i) { return UUPoint(4 + 13 * i, 20); }
UUPoint ColorSpot(int32_t i) { return UUPoint(4 + 13 * i, 40); }
// Stepper i: month down, month up, year down, year up.
UUPoint StepperSpot(int32_t i) { return UUPoint(4 + 13 * i, 60); }
enum Stepper { kMonthDown = 0, kMonthUp = 1, kYearDown = 2, kYearUp = 3 };

class CalendarToolPaletteTest : public PaletteStageTest {
protected:
    CalendarToolPaletteTest() : PaletteStageTest(kAssetKindCalendar) {}

    void SetUp() override {
        PaletteStageTest::SetUp();
        WriteTables();
        StartPane();
    }

    void WriteTables() {
        const int32_t off = StorePicture(kSide, kSide, colors::kBlue);
        const int32_t on = StorePicture(kSide, kSide, colors::kYellow);
        std::map<int32_t, Table> tables;
        AddColorTables(tables, kColorTable, kColors);

        Row palette(36);
        palette.Long(0, StorePicture(200, 140, colors::kGrey));
        palette.Short(4, 0).Short(6, 0).Short(8, 200).Short(10, 12);
        for (int32_t column = 12; column <= 20; column += 2) palette.Short(column, 0);
        for (int32_t i = 0; i < 4; ++i) palette.Short(22 + 2 * i, kFirstToggle + i + 1);
        palette.Short(30, kColorButtons + 1);
        palette.Short(32, kMonthControls + 1).Short(34, kYearControls + 1);
        tables[kPaletteTable] = Table{36, {palette}};

        for (int32_t i = 0; i < 4; ++i) tables[kFirstToggle + i] = Table{70, {ToggleRow(off, on, StyleSpot(i))}};
        Table colorButtons{70, {}};
        for (int32_t i = 0; i < 3; ++i) colorButtons.fRows.push_back(ToggleRow(off, on, ColorSpot(i)));
        tables[kColorButtons] = colorButtons;

        const int32_t stepper = StorePicture(kSide, kSide, colors::kCyan);
        for (int32_t i = 0; i < 4; ++i) tables[kFirstStepper + i] = Table{38, {ButtonRow(stepper, StepperSpot(i))}};
        const UUPoint anchors[] = {kMonthAnchor, kYearAnchor};
        for (int32_t i = 0; i < 2; ++i) {
            Row controls(14);
            controls.Short(0, kFirstStepper + 2 * i + 1).Short(2, kFirstStepper + 2 * i + 2);
            controls.Point(4, anchors[i].fX, anchors[i].fY).Short(8, 0).Short(10, 0).Short(12, 7);
            tables[kMonthControls + i] = Table{14, {controls}};
        }
        OpenTables(tables);
    }

    CalAsset* AddCalendar(uint32_t flags) {
        AssetFields fields;
        fields.fAssetClass = 3;
        fields.fFlags = AssetFlags(flags);
        fields.fLocation = UUBox(100, 100, 300, 260);
        return static_cast<CalAsset*>(fPane->AddAsset(std::make_unique<CalAsset>(*fPane, fields, &fDate)));
    }

    // The calendar's palette with the tool bar's hooks: the snapshots
    // counted, the sounds logged.
    CalendarToolPalette* OpenPalette(CalAsset* calendar) {
        auto* palette = new CalendarToolPalette(nullptr, Attach(*calendar));
        palette->SetUndoCallback(UUOwned<AFCallback>(new CountingCallback(fSnapshots)));
        palette->SetSoundCallback(UUOwned<DSSoundEffectCallback>(new Sounds(fSounds)));
        Open(palette, kPaletteAt);
        return palette;
    }

    void ClickAt(const UUPoint& spot) {
        const UUPoint at = kPaletteAt + UUDelta::UUDeltaBaseFromPoint(spot) + UUDelta(kSide / 2, kSide / 2);
        Click(at.fX, at.fY);
    }

    std::string MonthName(int32_t month) const { return fDate.MonthName(month); }

    CalendarLocaleData fDate;
    int32_t fSnapshots = 0;
    std::vector<std::string> fSounds;
};

#ifdef PC_DISC_FOLDER

// The calendar palette over the sample disc: its tables from the disc's
// scene scripts, its pictures from the disc's design pictures, the palette
// at the stage's top-left.
class CalendarPaletteOnDiscTest : public CalendarToolPaletteTest {
protected:
    void SetUp() override {
        PaletteStageTest::SetUp();
        UUDirectory disc;
        ASSERT_TRUE(disc.Set(PC_DISC_FOLDER "/"));
        ASSERT_NE(MMScriptLoader::Open(disc, "Scenes.mms"), nullptr);
        fDesignPictures.reset(MMPictureLoader::Open(disc, "Design.mmp", false));
        ASSERT_NE(fDesignPictures, nullptr);
        StartPane();
    }
    void TearDown() override {
        CalendarToolPaletteTest::TearDown();
        fDesignPictures.reset();
    }

    std::unique_ptr<MMPictureLoader> fDesignPictures;
};

// A swatch for every colour of the disc's colour table, in one row clear of
// the month and year controls; a click on one gives the calendar its colour
// with one undo snapshot.
TEST_F(CalendarPaletteOnDiscTest, TheColourButtonsColourTheCalendar) {
    constexpr int32_t kBlue = 8; // the colour table's ninth colour
    CalAsset* calendar = AddCalendar(AssetFlags::kStylable | AssetFlags::kMovable);
    auto* palette = new CalendarToolPalette(nullptr, Attach(*calendar));
    palette->SetUndoCallback(UUOwned<AFCallback>(new CountingCallback(fSnapshots)));
    Open(palette, UUPoint(0, 0));
    ASSERT_EQ(palette->ColorButtonCount(), 12);
    ASSERT_NE(palette->MonthTextVisual(), nullptr);
    int32_t rowBottom = 0;
    for (int32_t i = 0; i < palette->ColorButtonCount(); ++i) {
        const UUBox box = palette->ColorButton(i)->Visual()->Bounds();
        EXPECT_TRUE(box.IsNotEmpty() && box.fRight <= kStageWidth) << i;
        EXPECT_EQ(palette->ColorButton(i)->IsOn(), i == 0) << "a new calendar is black: " << i;
        rowBottom = std::max(rowBottom, box.fBottom);
    }
    // The month's text (its baseline at the anchor) stands below the row.
    EXPECT_GE(palette->MonthTextVisual()->Position().fY - CalendarToolPalette::kLabelSize, rowBottom);

    const UUBox blue = palette->ColorButton(kBlue)->Visual()->Bounds();
    Click((blue.fLeft + blue.fRight) / 2, (blue.fTop + blue.fBottom) / 2);
    const MMColor wanted = palette->ColorAt(kBlue);
    const MMRGB& colour = calendar->TextColor();
    EXPECT_EQ(MMColor::MMColorFromRGB(colour.fRed, colour.fGreen, colour.fBlue), wanted);
    EXPECT_NE(colour.fBlue, 0);
    EXPECT_EQ(fSnapshots, 1);
    for (int32_t i = 0; i < palette->ColorButtonCount(); ++i)
        EXPECT_EQ(palette->ColorButton(i)->IsOn(), i == kBlue) << i;
}

#endif // PC_DISC_FOLDER

// The controls come from the tables for a stylable calendar, and not at
// all without flags bit 0.
TEST_F(CalendarToolPaletteTest, AStylableCalendarGetsMonthAndYearControlsAndOthersNone) {
    CalAsset* calendar = AddCalendar(AssetFlags::kStylable | AssetFlags::kMovable);
    calendar->SetMonth(3);
    calendar->SetYear(2024);
    CalendarToolPalette* palette = OpenPalette(calendar);
    EXPECT_EQ(palette->Calendar(), calendar);
    ASSERT_NE(palette->MonthTextVisual(), nullptr);
    ASSERT_NE(palette->YearTextVisual(), nullptr);
    EXPECT_EQ(std::string(palette->MonthTextVisual()->Text()), MonthName(3));
    EXPECT_EQ(std::string(palette->YearTextVisual()->Text()), "2024");
    EXPECT_EQ(palette->MonthTextVisual()->Depth(), 7);
    EXPECT_EQ(palette->YearTextVisual()->Position(), kYearAnchor);
    ClosePalette();

    CalAsset* plain = AddCalendar(AssetFlags::kMovable);
    palette = OpenPalette(plain);
    EXPECT_EQ(palette->MonthTextVisual(), nullptr);
    EXPECT_EQ(palette->YearTextVisual(), nullptr);
    EXPECT_EQ(palette->FontCombo(), nullptr);
    // A stepper's place takes no click: nothing changes, no snapshot.
    const int16_t month = plain->Month();
    ClickAt(StepperSpot(kMonthUp));
    EXPECT_EQ(plain->Month(), month);
    EXPECT_EQ(fSnapshots, 0);
}

// The month goes round within its year; the year has no limits of its
// own, and the page keeps showing the last month it could set.
TEST_F(CalendarToolPaletteTest, TheMonthWrapsWithinTheYearAndTheYearStepsFreely) {
    CalAsset* calendar = AddCalendar(AssetFlags::kStylable);
    calendar->SetMonth(12);
    calendar->SetYear(2025);
    CalendarToolPalette* palette = OpenPalette(calendar);

    ClickAt(StepperSpot(kMonthUp));
    EXPECT_EQ(calendar->Month(), 1);
    EXPECT_EQ(calendar->Year(), 2025);
    EXPECT_EQ(std::string(palette->MonthTextVisual()->Text()), MonthName(1));
    ClickAt(StepperSpot(kMonthDown));
    EXPECT_EQ(calendar->Month(), 12);
    EXPECT_EQ(calendar->Year(), 2025);
    ClickAt(StepperSpot(kYearUp));
    EXPECT_EQ(calendar->Year(), 2026);
    EXPECT_EQ(std::string(palette->YearTextVisual()->Text()), "2026");
    EXPECT_EQ(fSnapshots, 3) << "one snapshot per click";
    EXPECT_TRUE(fSounds.empty()) << "a snapshot alone plays nothing";

    // Below the first year the calendar date can hold.
    calendar->SetYear(CalendarLocaleData::kFirstYear);
    ClickAt(StepperSpot(kYearDown));
    EXPECT_EQ(calendar->Year(), CalendarLocaleData::kFirstYear - 1);
    EXPECT_EQ(std::string(palette->YearTextVisual()->Text()), std::to_string(CalendarLocaleData::kFirstYear - 1));
    // The page still draws a whole month.
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, UUBox(0, 0, 200, 160), MMPalette256{});
    ASSERT_TRUE(surface.IsSet());
    calendar->Draw(*surface, UUBox(0, 0, 200, 160), 0);

    // The year stops at the ends of its field rather than wrapping round.
    calendar->SetYear(INT16_MIN);
    palette->StepYear(-1);
    EXPECT_EQ(calendar->Year(), INT16_MIN);
}

// Style buttons, colour buttons: one snapshot each and no sound, and the
// calendar takes the change.
TEST_F(CalendarToolPaletteTest, StyleAndColourChangesTakeOneSnapshotEach) {
    CalAsset* calendar = AddCalendar(AssetFlags::kStylable);
    FontInfo font = calendar->Font();
    font.fItalic = 1;
    calendar->SetFont(font);
    calendar->SetTextColor(kColors[2]);
    CalendarToolPalette* palette = OpenPalette(calendar);
    // The palette starts from the calendar's style.
    EXPECT_TRUE(palette->Style().fItalic);
    EXPECT_TRUE(palette->ColorButton(2)->IsOn());
    EXPECT_TRUE(palette->StyleButton(TextBasedToolPalette::kItalic)->IsOn());

    ClickAt(StyleSpot(TextBasedToolPalette::kBold));
    EXPECT_EQ(calendar->Font().fBold, 1);
    EXPECT_EQ(calendar->Font().fItalic, 1);
    EXPECT_EQ(fSnapshots, 1);
    ClickAt(StyleSpot(TextBasedToolPalette::kPlain));
    EXPECT_EQ(calendar->Font().fBold, 0);
    EXPECT_EQ(calendar->Font().fItalic, 0);
    EXPECT_EQ(fSnapshots, 2);

    ClickAt(ColorSpot(1));
    const MMRGB& colour = calendar->TextColor();
    EXPECT_EQ(colour.fRed, 0);
    EXPECT_EQ(colour.fGreen, 150);
    EXPECT_EQ(colour.fBlue, 0);
    EXPECT_EQ(fSnapshots, 3);
    EXPECT_TRUE(fSounds.empty());
}

// A calendar read back from its record keeps its month and year, not the
// current month, and the palette shows them.
TEST_F(CalendarToolPaletteTest, ACalendarReadFromAFileKeepsItsMonth) {
    CalAsset* saved = AddCalendar(AssetFlags::kStylable);
    saved->SetMonth(2);
    saved->SetYear(1999);
    saved->SetTextColor(kColors[0]);
    FSGrowableMemory record(64, 0);
    ASSERT_TRUE(saved->WriteAsset(record));

    ASSERT_TRUE(RegisterCalendarAssetKind());
    std::vector<uint8_t> bytes(record.Data(), record.Data() + record.Size());
    UUMemory memory(bytes.data(), static_cast<int32_t>(bytes.size()));
    std::unique_ptr<Asset> asset = Asset::ReadAsset(*fPane, memory);
    AssetFactory::Unregister(kAssetKindCalendar);
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->Kind(), kAssetKindCalendar);
    auto* read = static_cast<CalAsset*>(fPane->AddAsset(std::move(asset)));
    EXPECT_EQ(read->Month(), 2);
    EXPECT_EQ(read->Year(), 1999);
    EXPECT_EQ(read->TextColor().fRed, 200);

    CalendarToolPalette* palette = OpenPalette(read);
    EXPECT_EQ(std::string(palette->MonthTextVisual()->Text()), MonthName(2));
    EXPECT_EQ(std::string(palette->YearTextVisual()->Text()), "1999");
    EXPECT_TRUE(palette->ColorButton(0)->IsOn());
}

} // namespace

// The calendar palette on the themed stage driven by hand: a stylable
// calendar on a free-standing pane with a calendar date of its own, its
// palette hosted in a PaletteMolecule of the test's scene, the palette
// table (13), the month and year controls' tables, the style toggles and
// the colour buttons written into the test's script file. The undo hook
// counts the snapshots.

#include "design/CalendarToolPalette.h"

#include "design/ManipulatorMolecule.h"
#include "design/ToolTippedButton.h"
#include "design/tests/DesignStageFixture.h"
#include "design/tests/PaletteTestSupport.h"
#include "engine/CalendarLocaleData.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "foundation/UUMemory.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/BoxMapping.h"
#include "project/CalAsset.h"
#include "project/ProjectPane.h"

#include <gtest/gtest.h>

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

class CalendarToolPaletteTest : public DesignStageTest {
protected:
    void SetUp() override {
        DesignStageTest::SetUp();
        WriteTables();
        StartStage();
        fHost.fScene = fScene;
        fPane = std::make_unique<ProjectPane>(kPaneBox, kPaneBox, &fClasses);
        fMapping = BoxMapping(kPaneBox, kView);
    }

    void TearDown() override {
        ClosePalette();
        fPane.reset();
        DesignStageTest::TearDown();
    }

    static Row Toggle(int32_t off, int32_t on, const UUPoint& at) {
        Row row(70);
        row.Long(0, off).Long(4, off).Long(8, off).Long(12, -1);
        row.Long(16, on).Long(20, on).Long(24, on).Long(28, -1);
        row.Point(32, at.fX, at.fY).Short(36, 5);
        for (int32_t column = 38; column <= 66; column += 4) row.Long(column, -1);
        return row;
    }

    static Row Button(int32_t picture, const UUPoint& at) {
        Row row(38);
        row.Long(0, picture).Long(4, picture).Long(8, picture).Long(12, -1).Point(16, at.fX, at.fY);
        row.Short(20, 5);
        return row;
    }

    void WriteTables() {
        const int32_t off = StorePicture(kSide, kSide, colors::kBlue);
        const int32_t on = StorePicture(kSide, kSide, colors::kYellow);
        std::map<int32_t, Table> tables;
        Table layout = LayoutTable(12, -1, -1, -1, -1);
        layout.fRows[0].Short(16, kColorTable + 1);
        tables[16] = layout;

        Row palette(36);
        palette.Long(0, StorePicture(200, 140, colors::kGrey));
        palette.Short(4, 0).Short(6, 0).Short(8, 200).Short(10, 12);
        for (int32_t column = 12; column <= 20; column += 2) palette.Short(column, 0);
        for (int32_t i = 0; i < 4; ++i) palette.Short(22 + 2 * i, kFirstToggle + i + 1);
        palette.Short(30, kColorButtons + 1);
        palette.Short(32, kMonthControls + 1).Short(34, kYearControls + 1);
        tables[kPaletteTable] = Table{36, {palette}};

        for (int32_t i = 0; i < 4; ++i) tables[kFirstToggle + i] = Table{70, {Toggle(off, on, StyleSpot(i))}};
        Table colorButtons{70, {}};
        for (int32_t i = 0; i < 3; ++i) colorButtons.fRows.push_back(Toggle(off, on, ColorSpot(i)));
        tables[kColorButtons] = colorButtons;
        Table colorTable{8, {}};
        for (const MMRGB& c : kColors) {
            Row row(8);
            row.Short(0, 0).Short(2, c.fRed).Short(4, c.fGreen).Short(6, c.fBlue);
            colorTable.fRows.push_back(row);
        }
        tables[kColorTable] = colorTable;

        const int32_t stepper = StorePicture(kSide, kSide, colors::kCyan);
        for (int32_t i = 0; i < 4; ++i) tables[kFirstStepper + i] = Table{38, {Button(stepper, StepperSpot(i))}};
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

    CalendarToolPalette* OpenPalette(CalAsset* calendar) {
        fMolecule = new AssetMolecule(fHost, fMapping, *calendar, UUOwned<MMCommand>());
        fMolecule->SetOwnedByScene(0);
        auto* palette = new CalendarToolPalette(nullptr, calendar->Visual());
        palette->SetUndoCallback(UUOwned<AFCallback>(new CountingCallback(fSnapshots)));
        fPaletteHost = new PaletteMolecule(fScene, UUOwned<MMChildScene>(palette));
        fPaletteHost->SetOwnedByScene(0);
        fPaletteHost->EnclosureVisual()->SetPosition(kPaletteAt);
        return palette;
    }

    void ClosePalette() {
        delete fPaletteHost;
        fPaletteHost = nullptr;
        delete fMolecule;
        fMolecule = nullptr;
    }

    void ClickAt(const UUPoint& spot) {
        const UUPoint at = kPaletteAt + UUDelta::UUDeltaBaseFromPoint(spot) + UUDelta(kSide / 2, kSide / 2);
        Click(at.fX, at.fY);
    }

    std::string MonthName(int32_t month) const { return fDate.MonthName(month); }

    CalendarLocaleData fDate;
    ClassesOfKind fClasses{kAssetKindCalendar};
    Host fHost{kView, kView};
    std::unique_ptr<ProjectPane> fPane;
    BoxMapping fMapping;
    AssetMolecule* fMolecule = nullptr;
    PaletteMolecule* fPaletteHost = nullptr;
    int32_t fSnapshots = 0;
};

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

// Style buttons, colour buttons: one snapshot each, and the calendar takes
// the change.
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

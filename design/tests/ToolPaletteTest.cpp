// The tool palettes on the themed stage driven by hand: a test asset kind
// (a red box) on a free-standing pane shown in a child enclosure of the
// stage, a palette of it hosted in a PaletteMolecule of the test's scene
// where the tool bar would put it, and its buttons clicked with the mouse.
// The palette's table (14) and its button descriptions are written into the
// test's script file; the positions go to a settings store in the test's
// folder.

#include "design/ToolPalette.h"

#include "design/ManipulatorMolecule.h"
#include "design/ToolTippedButton.h"
#include "design/tests/DesignStageFixture.h"
#include "design/tests/PaletteTestSupport.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "foundation/UURegistryKey.h"
#include "framework/Edition.h"
#include "framework/ToolPalettePositions.h"
#include "project/Asset.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/BoxMapping.h"
#include "project/ProjectPane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace designtest;
using namespace palettetest;

// Shown at stage (100, 90, 140, 120).
const UUBox kAssetPane(100, 100, 180, 160);

// --- Tables -----------------------------------------------------------------------------------

// Entries of the test's script file: the palette table, then one
// description per button, in the order of the palette table's columns.
constexpr int32_t kPaletteTable = StandardManipulatorToolPalette::kTableId;
constexpr int32_t kFirstDescription = 20;
constexpr int32_t kButtonCount = 7; // close, delete, forward, backward, flip h, flip v, turn
constexpr int32_t kButtonSide = 10;
// The palette's size and drag bar; the buttons in a row under the bar.
constexpr int32_t kPaletteWidth = 100;
constexpr int32_t kPaletteHeight = 40;
const UUBox kDragBar(0, 0, 100, 12);
UUPoint ButtonSpot(int32_t i) { return UUPoint(4 + i * 13, 20); }
// Where the tests put the palette, as the tool bar would.
const UUPoint kPaletteAt(200, 150);
// The design layout table's default palette corner.
const UUPoint kDefaultCorner(12, 34);
constexpr int32_t kClassKey = 7;
const char kEditionKey[] = "Software\\Papercraft\\PaletteTest";

// --- The fixture ------------------------------------------------------------------------------

class ToolPaletteTest : public PaneWindowStageTest {
protected:
    ToolPaletteTest() : PaneWindowStageTest(kAssetKindClipArt) {}

    void SetUp() override {
        ::setenv("PC_CONFIG_HOME", (fFolder.Path() + "config").c_str(), 1);
        PaneWindowStageTest::SetUp();
        ASSERT_TRUE(RegisterBoxAssets());
        WriteTables();
        StartPaneInWindow();
        fPositions = std::make_unique<ToolPalettePositions>(kEditionKey);
        fPositions->SetStage(fStage);
    }

    void TearDown() override {
        ClosePalette();
        fPositions.reset();
        PaneWindowStageTest::TearDown();
        AssetFactory::Unregister(kAssetKindClipArt);
        ::unsetenv("PC_CONFIG_HOME");
    }

    void WriteTables() {
        std::map<int32_t, Table> tables;
        Table layout = LayoutTable(12, -1, -1, -1, -1);
        layout.fRows[0].Point(20, kDefaultCorner.fX, kDefaultCorner.fY);
        tables[16] = layout;
        Row palette(26);
        palette.Long(0, StorePicture(kPaletteWidth, kPaletteHeight, colors::kGrey));
        palette.Short(4, kDragBar.fLeft).Short(6, kDragBar.fTop).Short(8, kDragBar.fRight).Short(10, kDragBar.fBottom);
        for (int32_t i = 0; i < kButtonCount; ++i) {
            palette.Short(12 + 2 * i, kFirstDescription + i + 1); // relative: entry v - 1
            Row description(38);
            const int32_t picture = StorePicture(kButtonSide, kButtonSide, colors::kBlue);
            description.Long(0, picture).Long(4, picture).Long(8, picture).Long(12, -1);
            description.Point(16, ButtonSpot(i).fX, ButtonSpot(i).fY).Short(20, 5);
            for (int32_t column = 22; column <= 34; column += 4) description.Long(column, -1);
            tables[kFirstDescription + i] = Table{38, {description}};
        }
        tables[kPaletteTable] = Table{26, {palette}};
        OpenTables(tables);
    }

    Asset* AddAsset(uint32_t flags, const UUBox& paneBox = kAssetPane, int32_t layer = 0) {
        AssetFields fields;
        fields.fAssetClass = kClassKey;
        fields.fFlags = AssetFlags(flags);
        fields.fLocation = paneBox;
        fields.fLayer = layer;
        std::unique_ptr<Asset> made = AssetFactory::Create(kAssetKindClipArt, *fPane, fields, {});
        EXPECT_NE(made, nullptr);
        Asset* asset = fPane->AddAsset(std::move(made));
        AddMolecule(*asset, UUOwned<MMCommand>());
        return asset;
    }

    // The palette of the asset as the tool bar opens it: hooks, the host at
    // kPaletteAt.
    StandardManipulatorToolPalette* OpenPalette(Asset* asset) {
        auto* palette = new StandardManipulatorToolPalette(nullptr, asset->Visual());
        palette->SetSoundCallback(UUOwned<DSSoundEffectCallback>(new Sounds(fLog)));
        palette->SetUndoCallback(UUOwned<AFCallback>(new CountingCallback(fUndos)));
        palette->SetPositionStore(fPositions.get());
        fPaletteHost = HostPalette(fScene, palette, kPaletteAt);
        fPalette = palette;
        return palette;
    }
    // As the tool bar on a change of selection.
    void ClosePalette() {
        if (fPalette) fPalette->Close();
        delete fPaletteHost;
        fPaletteHost = nullptr;
        fPalette = nullptr;
    }

    // Clicks the middle of button i of the palette.
    void ClickButton(int32_t i) {
        const UUPoint at = PalettePoint() + UUDelta::UUDeltaBaseFromPoint(ButtonSpot(i)) +
                           UUDelta(kButtonSide / 2, kButtonSide / 2);
        Click(at.fX, at.fY);
    }
    UUPoint PalettePoint() const { return fPaletteHost->EnclosureVisual()->Position(); }
    bool StoredNumber(const char* name, uint32_t& value) const {
        const UURegistryKey key(UURegistryRoot::kLocalMachine, (std::string(kEditionKey) + "\\ToolPalettes").c_str());
        return key.GetNumber(name, 0, value);
    }

    static constexpr uint32_t kAllFlags = AssetFlags::kMovable | AssetFlags::kRemovable | AssetFlags::kRotatable |
                                          AssetFlags::kFlippable | AssetFlags::kResizable;

    std::unique_ptr<ToolPalettePositions> fPositions;
    PaletteMolecule* fPaletteHost = nullptr;
    StandardManipulatorToolPalette* fPalette = nullptr;
    std::vector<std::string> fLog;
    int32_t fUndos = 0;
};

// --- Building ---------------------------------------------------------------------------------

TEST_F(ToolPaletteTest, ButtonsFollowTheAssetsFlagsAndLayer) {
    struct Case {
        uint32_t flags;
        int32_t layer;
        bool remove, layers, flips, turn;
    };
    const Case cases[] = {
        {kAllFlags, 0, true, true, true, true},
        {kAllFlags & ~AssetFlags::kRemovable, 0, false, true, true, true},
        {kAllFlags, 1, true, false, true, true},
        {AssetFlags::kMovable, 0, false, true, false, false},
        {AssetFlags::kMovable | AssetFlags::kFlippable, -1, false, false, true, false},
        {AssetFlags::kMovable | AssetFlags::kRotatable, 0, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SCOPED_TRACE(c.layer);
        StandardManipulatorToolPalette* palette = OpenPalette(AddAsset(c.flags, kAssetPane, c.layer));
        EXPECT_NE(palette->CloseButton(), nullptr);
        EXPECT_EQ(palette->DeleteButton() != nullptr, c.remove);
        EXPECT_EQ(palette->ForwardButton() != nullptr, c.layers);
        EXPECT_EQ(palette->BackwardButton() != nullptr, c.layers);
        EXPECT_EQ(palette->FlipHorizontallyButton() != nullptr, c.flips);
        EXPECT_EQ(palette->FlipVerticallyButton() != nullptr, c.flips);
        EXPECT_EQ(palette->TurnButton() != nullptr, c.turn);
        EXPECT_EQ(palette->CloseButton()->Visual()->HitThreshold(), BaseToolPalette::kWholeBoxHitThreshold);
        EXPECT_NE(palette->Redirector(), nullptr);
        ClosePalette();
    }
}

TEST_F(ToolPaletteTest, ThePaletteIsItsBackgroundsSizeWhereTheHostPutsIt) {
    StandardManipulatorToolPalette* palette = OpenPalette(AddAsset(kAllFlags));
    EXPECT_EQ(palette->Size(), UUDelta(kPaletteWidth, kPaletteHeight));
    EXPECT_EQ(palette->DragBarBox(), kDragBar);
    EXPECT_EQ(fPaletteHost->EnclosureVisual()->Bounds(),
              UUBox(kPaletteAt.fX, kPaletteAt.fY, kPaletteAt.fX + kPaletteWidth, kPaletteAt.fY + kPaletteHeight));
    Paint();
    EXPECT_EQ(PixelAt(kPaletteAt.fX + 1, kPaletteAt.fY + 1), colors::kGrey);
    EXPECT_EQ(PixelAt(kPaletteAt.fX + ButtonSpot(0).fX + 2, kPaletteAt.fY + ButtonSpot(0).fY + 2), colors::kBlue);
    EXPECT_NE(PixelAt(kPaletteAt.fX - 2, kPaletteAt.fY + 1), colors::kGrey);
}

// --- Asset actions ----------------------------------------------------------------------------

TEST_F(ToolPaletteTest, EachButtonChangesTheAssetOnceAfterOneSnapshotAndItsSound) {
    Asset* asset = AddAsset(kAllFlags);
    OpenPalette(asset);

    ClickButton(4); // flip horizontally
    EXPECT_EQ(fUndos, 1);
    EXPECT_TRUE(asset->HorizFlip());
    EXPECT_FALSE(asset->VertFlip());
    EXPECT_EQ(fLog.back(), SoundEntry(StandardManipulatorToolPalette::kFlipHorizontallySound));

    ClickButton(5); // flip vertically
    EXPECT_EQ(fUndos, 2);
    EXPECT_TRUE(asset->VertFlip());
    EXPECT_EQ(fLog.back(), SoundEntry(StandardManipulatorToolPalette::kFlipVerticallySound));

    ClickButton(6); // a quarter turn: the box turns about its centre
    EXPECT_EQ(fUndos, 3);
    EXPECT_EQ(asset->Rotation(), 90);
    EXPECT_EQ(asset->OwnLocation(), UUBox(110, 90, 170, 170));
    EXPECT_EQ(fLog.back(), SoundEntry(StandardManipulatorToolPalette::kTurnSound));

    // A flip of a turned asset flips it as seen: its own other axis.
    ClickButton(4);
    EXPECT_EQ(fUndos, 4);
    EXPECT_FALSE(asset->VertFlip());
    EXPECT_TRUE(asset->HorizFlip());
    EXPECT_EQ(fLog.size(), 4u);
}

TEST_F(ToolPaletteTest, LayerButtonsStepThroughTheMiddleListAndStopAtItsEnds) {
    Asset* back = AddAsset(kAllFlags, UUBox(10, 10, 50, 50));
    Asset* front = AddAsset(kAllFlags, UUBox(20, 20, 60, 60));
    ASSERT_LT(back->Depth(), front->Depth());
    OpenPalette(front);

    // Already at the front: the snapshot and sound, no change.
    ClickButton(2);
    EXPECT_EQ(fUndos, 1);
    EXPECT_EQ(fLog.back(), SoundEntry(BaseToolPalette::kForwardSound));
    EXPECT_LT(back->Depth(), front->Depth());

    ClickButton(3);
    EXPECT_EQ(fUndos, 2);
    EXPECT_EQ(fLog.back(), SoundEntry(BaseToolPalette::kBackwardSound));
    EXPECT_GT(back->Depth(), front->Depth());
    EXPECT_EQ(fPane->MiddleList().Begin().Value()->Get(), front);
    EXPECT_EQ(front->Visual()->Depth(), front->Depth());

    ClickButton(2);
    EXPECT_EQ(fUndos, 3);
    EXPECT_LT(back->Depth(), front->Depth());
}

TEST_F(ToolPaletteTest, DeleteButtonDeletesTheAssetWithOneSnapshot) {
    Asset* asset = AddAsset(kAllFlags);
    OpenPalette(asset);
    ClickButton(1);
    TickAfter(10);
    EXPECT_EQ(fUndos, 1);
    EXPECT_EQ(fLog.back(), SoundEntry(BaseToolPalette::kDeleteSound));
    EXPECT_FALSE(IsLiving(asset));
    EXPECT_TRUE(fPane->MiddleList().Count() == 0);
    EXPECT_EQ(fPaneHost.fLog, std::vector<std::string>{"select none"});

    // The palette of a deleted asset does nothing, asks no snapshot and
    // saves no position.
    fPalette->ChangeLayer(1);
    fPalette->FlipHorizontally();
    fPalette->Rotate();
    fPalette->DeleteAsset();
    EXPECT_EQ(fUndos, 1);
    ClosePalette();
    uint32_t value = 0;
    EXPECT_FALSE(StoredNumber("asset7x", value));
    EXPECT_FALSE(StoredNumber("asset7y", value));
}

TEST_F(ToolPaletteTest, ATurnThatLeavesThePaneIsRefused) {
    // 200 x 40 at the top edge: turned it would reach 80 units above the
    // pane.
    const UUBox edge(100, 0, 300, 40);
    Asset* fixed = AddAsset(kAllFlags & ~AssetFlags::kRemovable, edge);
    OpenPalette(fixed);
    ClickButton(6);
    EXPECT_EQ(fUndos, 1);
    EXPECT_EQ(fixed->Rotation(), 0);
    EXPECT_EQ(fixed->OwnLocation(), edge);
    EXPECT_EQ(fixed->Visual()->Bounds(), UUBox(60, 10, 160, 30));
    EXPECT_TRUE(IsLiving(fixed));
    ClosePalette();

    // A removable asset that must lie on the page is deleted instead.
    fPaneHost.fBehaviour.fPlacementMode = 1;
    Asset* removable = AddAsset(kAllFlags, edge);
    OpenPalette(removable);
    ClickButton(6);
    TickAfter(10);
    EXPECT_EQ(fUndos, 2);
    EXPECT_FALSE(IsLiving(removable));
}

TEST_F(ToolPaletteTest, OtherEditionsPlayTheirOwnSounds) {
    struct Case {
        EditionKind edition;
        MMSoundID remove, turn;
    };
    const Case cases[] = {{EditionKind::kFenk, 0x06B0000D, 0x06B00014},
                          {EditionKind::kPlinkoro, 0x06B0000C, 0x06B00013},
                          {EditionKind::kKorvad, 0x0064000C, 0x00640013}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edition));
        SetEditionKind(c.edition);
        OpenPalette(AddAsset(kAllFlags));
        fPalette->Rotate();
        EXPECT_EQ(fLog.back(), SoundEntry(c.turn));
        fPalette->DeleteAsset();
        EXPECT_EQ(fLog.back(), SoundEntry(c.remove));
        ClosePalette();
    }
    SetEditionKind(EditionKind::kFenk);
}

// --- Moving and remembering -------------------------------------------------------------------

TEST_F(ToolPaletteTest, DraggingTheBarMovesThePaletteAndTakesNoSnapshot) {
    Asset* asset = AddAsset(kAllFlags);
    OpenPalette(asset);
    const UUBox before = asset->OwnLocation();
    // Grab the bar 30 right of the palette's corner and 5 down.
    const UUPoint grab = kPaletteAt + UUDelta(30, 5);
    Press(grab.fX, grab.fY);
    EXPECT_EQ(fUndos, 0);
    Drag(grab.fX - 50, grab.fY + 20);
    Drag(grab.fX - 100, grab.fY - 40);
    Release(grab.fX - 100, grab.fY - 40);
    EXPECT_EQ(PalettePoint(), kPaletteAt + UUDelta(-100, -40));
    EXPECT_EQ(fUndos, 0);
    EXPECT_TRUE(fLog.empty());
    EXPECT_EQ(asset->OwnLocation(), before);
    // Its buttons moved with it.
    ClickButton(4);
    EXPECT_EQ(fUndos, 1);
    EXPECT_TRUE(asset->HorizFlip());
}

TEST_F(ToolPaletteTest, ClosingSavesThePositionPerClassInsideTheStage) {
    Asset* asset = AddAsset(kAllFlags);
    OpenPalette(asset);
    EXPECT_EQ(fPositions->Position(kClassKey, fPalette->Size()), kDefaultCorner);

    // Dragged partly off the stage's right edge: allowed while it is open.
    const UUPoint grab = kPaletteAt + UUDelta(10, 5);
    Press(grab.fX, grab.fY);
    Drag(grab.fX + 60, grab.fY - 100);
    Release(grab.fX + 60, grab.fY - 100);
    EXPECT_EQ(PalettePoint(), UUPoint(260, 50));

    ClosePalette();
    EXPECT_EQ(fLog.back(), SoundEntry(BaseToolPalette::kCloseSound));
    EXPECT_EQ(fUndos, 0);
    uint32_t x = 0;
    uint32_t y = 0;
    ASSERT_TRUE(StoredNumber("asset7x", x));
    ASSERT_TRUE(StoredNumber("asset7y", y));
    EXPECT_EQ(x, static_cast<uint32_t>(kStageWidth - kPaletteWidth));
    EXPECT_EQ(y, 50u);
    // The next palette of the class opens there; another class's at the
    // default corner.
    EXPECT_EQ(fPositions->Position(kClassKey, UUDelta(kPaletteWidth, kPaletteHeight)),
              UUPoint(kStageWidth - kPaletteWidth, 50));
    EXPECT_EQ(fPositions->Position(kClassKey + 1, UUDelta(kPaletteWidth, kPaletteHeight)), kDefaultCorner);
    EXPECT_FALSE(StoredNumber("asset8x", x));

    // Closing where it opened saves that point again, both values.
    OpenPalette(asset);
    ClosePalette();
    ASSERT_TRUE(StoredNumber("asset7x", x));
    ASSERT_TRUE(StoredNumber("asset7y", y));
    EXPECT_EQ(UUPoint(static_cast<int32_t>(x), static_cast<int32_t>(y)), kPaletteAt);
}

// Where a palette opens: the wanted place when it is inside the area and
// clear; else the nearest clear place in steps of the search; with no clear
// place, the one that covers the least of the selection.
TEST(PalettePlace, OpensNearestToTheWantedPlaceOffTheBoxesToKeepClear) {
    const UUBox area(200, 100, 800, 500);
    const UUDelta size(200, 60);
    struct Case {
        const char* what;
        UUPoint wanted;
        std::vector<UUBox> keepClear;
        UUPoint expected;
    };
    const Case cases[] = {
        {"clear where wanted", UUPoint(300, 200), {UUBox(600, 300, 700, 400)}, UUPoint(300, 200)},
        {"left of the area", UUPoint(12, 100), {}, UUPoint(200, 100)},
        {"below the area", UUPoint(700, 480), {}, UUPoint(600, 440)},
        {"on the selection", UUPoint(300, 200), {UUBox(250, 150, 450, 300)}, UUPoint(296, 300)},
        {"on the selection, others clear too", UUPoint(12, 100), {UUBox(350, 100, 500, 170), UUBox(200, 100, 260, 500)},
         UUPoint(264, 172)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UUPoint place = PalettePlace(c.wanted, size, area, c.keepClear);
        EXPECT_EQ(place, c.expected);
        const UUBox box(place.fX, place.fY, place.fX + size.fDx, place.fY + size.fDy);
        EXPECT_EQ(box.Intersection(area), box) << "inside the area";
        for (const UUBox& clear : c.keepClear) EXPECT_FALSE(box.Intersection(clear).IsNotEmpty());
    }
    // A selection as large as the area: the place covering the least of it.
    const UUBox selection(220, 120, 780, 480);
    const UUPoint least = PalettePlace(UUPoint(12, 100), size, area, {selection});
    EXPECT_EQ(least, UUPoint(200, 100));
    // A palette larger than the area stays where it was wanted.
    EXPECT_EQ(PalettePlace(UUPoint(5, 6), UUDelta(700, 60), area, {}), UUPoint(5, 6));
}

} // namespace

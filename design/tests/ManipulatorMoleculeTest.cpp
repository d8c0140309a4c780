// The selection frame and its handles on the themed stage driven by hand: a
// test asset kind (a red box) is made on a free-standing pane and shown in
// a child enclosure of the stage; a host stands in for the pane sub-scene
// and the design scene and forwards to the manipulator what the design
// scene would (handles hidden during a move, the frame following it, the
// selection). The handle pictures are 8 x 8 squares stored under their
// design picture ids: green, yellow while grabbed.

#include "design/ManipulatorMolecule.h"

#include "design/tests/DesignStageFixture.h"
#include "design/tests/PaletteTestSupport.h"
#include "engine/FrameVisual.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "framework/Edition.h"
#include "project/Asset.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/BoxMapping.h"
#include "project/DragInterpreter.h"
#include "project/ProjectPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace designtest;
using palettetest::HandlePictures;
using palettetest::kArea;
using palettetest::kPaneBox;
using palettetest::kView;
using palettetest::LoopEntry;
using palettetest::Molecules;
using palettetest::PaneWindow;
using palettetest::SetToolBarHooks;
using palettetest::SoundEntry;

constexpr uint32_t kBlack = 0x000000;

// --- The test asset kind ----------------------------------------------------------------------

class BoxAsset : public Asset {
public:
    BoxAsset(ProjectPane& pane, int32_t kind, const AssetFields& fields) : Asset(pane, kind, fields) {}
    void Draw(MMSurface& surface, const UUBox& box, int32_t) const override {
        surface.FillBox(box, MMColor::MMColorFromRGB(255, 0, 0));
    }
};

class Classes : public AssetClassDirectory {
public:
    bool FindClass(int32_t classKey, AssetClassFacts& facts) const override {
        facts.fKind = classKey == kTextClass ? kAssetKindText : kAssetKindClipArt;
        facts.fLocationMode = Asset::kLocationOwnBox;
        return true;
    }
    static constexpr int32_t kTextClass = 99;
};

// The pane enclosure is the pane's window at kArea of the stage; the pane
// (kPaneBox, 400 x 300 units) shows at half size at kView of the enclosure,
// so at (50, 40, 250, 190) on the stage. A class's base size is 80% of 300
// units, 120 on the stage: a half-size never goes below 120 / 16 = 7.
constexpr int32_t kBasePercent = 80;
constexpr int32_t kMinHalf = 7;
// An asset at pane (100, 100, 180, 160) shows at stage (100, 90, 140, 120).
const UUBox kAssetPane(100, 100, 180, 160);
const UUBox kAssetStage(100, 90, 140, 120);
constexpr int32_t kHandleSide = HandlePictures::kSide;

class TestHost : public AssetMoleculeHost {
public:
    MMBaseScene* Scene() const override { return fScene; }
    MMEnclosure* PaneEnclosure() const override { return fEnclosure; }
    UUBox AreaBox() const override { return fArea; }
    UUBox ViewBox() const override { return kView; }
    const MMSurface* MaskDrawing() const override { return nullptr; }
    AssetClassBehaviour ClassBehaviour(int32_t) const override { return fBehaviour; }
    void TakeUndoSnapshot() override { fLog.push_back("undo"); }
    void HideHandles() override {
        if (fManipulator) fManipulator->HideHandles();
    }
    void ShowHandles() override {
        if (fManipulator) fManipulator->ShowHandles();
    }
    void FollowSelection() override {
        if (fManipulator) fManipulator->Update();
    }
    UUOwned<MMCommand> MakeSelectCommand(Asset* asset) override {
        return MakeClassCommand("select", fScene->Stage(), this, &TestHost::Select, asset);
    }
    void SelectNoAsset() override { Select(nullptr); }
    void PlayEffect(int32_t sound) override { fLog.push_back("effect " + std::to_string(sound)); }

    void Select(Asset* asset) {
        fLog.push_back(asset == nullptr ? "select none" : "select");
        if (fManipulator) fManipulator->SetAsset(asset);
    }

    MMBaseScene* fScene = nullptr;
    MMEnclosure* fEnclosure = nullptr;
    ManipulatorMolecule* fManipulator = nullptr;
    UUBox fArea = kArea;
    AssetClassBehaviour fBehaviour{kBasePercent, 0, 1};
    std::vector<std::string> fLog;
};

// --- The fixture ------------------------------------------------------------------------------

class ManipulatorMoleculeTest : public DesignStageTest {
protected:
    void SetUp() override {
        DesignStageTest::SetUp();
        AssetKindMakers makers;
        makers.fCreate = [](ProjectPane& pane, const AssetFields& fields, const AssetConstructionInfo&) {
            const int32_t kind = fields.fAssetClass == Classes::kTextClass ? kAssetKindText : kAssetKindClipArt;
            return std::unique_ptr<Asset>(new BoxAsset(pane, kind, fields));
        };
        ASSERT_TRUE(AssetFactory::Register(kAssetKindClipArt, makers));
        ASSERT_TRUE(AssetFactory::Register(kAssetKindText, makers));
        StoreHandlePictures();
        StartStage();

        // The pane's window lies at the pane sub-scene's depth, below the
        // frame; white paper fills it.
        fWindow = std::make_unique<PaneWindow>(fScene);
        fPaper = new MMSolidBoxVisual(UUBox(0, 0, kArea.Width(), kArea.Height()),
                                      MMColor::MMColorFromRGB(255, 255, 255), 0);
        fWindow->Enclosure()->AddVisual(fPaper);
        fHost.fScene = fScene;
        fHost.fEnclosure = fWindow->Enclosure();
        fPane = std::make_unique<ProjectPane>(kPaneBox, kPaneBox, &fClasses);
        fMapping = BoxMapping(kPaneBox, kView);

        fManipulator = new ManipulatorMolecule(fScene, kArea);
        fManipulator->SetOwnedByScene(0);
        SetToolBarHooks(*fManipulator, fUndos, fHost.fLog, fHost.MakeSelectCommand(nullptr));
        fHost.fManipulator = fManipulator;
    }

    void TearDown() override {
        fHost.fManipulator = nullptr;
        delete fManipulator;
        fMolecules.DeleteLiving();
        fPane.reset();
        fWindow->Enclosure()->RemoveVisual(fPaper);
        delete fPaper;
        fWindow.reset();
        DesignStageTest::TearDown();
        fHandlePictures.reset();
        AssetFactory::Unregister(kAssetKindClipArt);
        AssetFactory::Unregister(kAssetKindText);
    }

    // The handle pictures under their design picture ids, each 8 x 8:
    // green, yellow highlighted.
    void StoreHandlePictures() {
        fHandlePictures = std::make_unique<HandlePictures>();
        for (const auto& pictures : ManipulatorMolecule::kHandlePictures) {
            fHandlePictures->Store(pictures.fNormal, colors::kGreen);
            fHandlePictures->Store(pictures.fHighlighted, colors::kYellow);
        }
    }

    Asset* AddAsset(uint32_t flags, const UUBox& paneBox = kAssetPane, int32_t classKey = 1) {
        AssetFields fields;
        fields.fAssetClass = classKey;
        fields.fFlags = AssetFlags(flags);
        fields.fLocation = paneBox;
        const int32_t kind = classKey == Classes::kTextClass ? kAssetKindText : kAssetKindClipArt;
        std::unique_ptr<Asset> made = AssetFactory::Create(kind, *fPane, fields, {});
        EXPECT_NE(made, nullptr);
        Asset* asset = fPane->AddAsset(std::move(made));
        auto* molecule = new AssetMolecule(fHost, fMapping, *asset, fHost.MakeSelectCommand(asset));
        fMolecules.Add(molecule);
        return asset;
    }

    // Press at from, drag halfway and to `to`, release there.
    void DragFromTo(const UUPoint& from, const UUPoint& to) {
        Press(from.fX, from.fY);
        Drag((from.fX + to.fX) / 2, (from.fY + to.fY) / 2);
        Drag(to.fX, to.fY);
        Release(to.fX, to.fY);
    }

    UUBox FrameBox() const { return fManipulator->Frame()->Bounds(); }
    UUPoint HandleAt(int32_t index) const { return fManipulator->Handle(index)->Position(); }
    bool HandleShown(int32_t index) const { return fManipulator->Handle(index)->IsShown(); }
    int32_t ShownHandles() const {
        int32_t shown = 0;
        for (int32_t i = 0; i < ManipulatorMolecule::kHandleCount; ++i) shown += HandleShown(i) ? 1 : 0;
        return shown;
    }
    // The middle of the handle's picture on the stage.
    UUPoint HandleMiddle(int32_t index) const {
        return HandleAt(index) + UUDelta(kHandleSide / 2, kHandleSide / 2);
    }
    UUBox StageBoxOf(const Asset* asset) const { return asset->Molecule()->StageBox(); }

    static constexpr uint32_t kResizable = AssetFlags::kMovable | AssetFlags::kResizable;

    std::unique_ptr<HandlePictures> fHandlePictures;
    Classes fClasses;
    TestHost fHost;
    std::unique_ptr<ProjectPane> fPane;
    BoxMapping fMapping;
    std::unique_ptr<PaneWindow> fWindow;
    MMSolidBoxVisual* fPaper = nullptr;
    ManipulatorMolecule* fManipulator = nullptr;
    Molecules fMolecules;
    int32_t fUndos = 0;
};

// --- Attaching and layout ---------------------------------------------------------------------

TEST_F(ManipulatorMoleculeTest, FrameAndHandlesSurroundTheSelectedAssetAtTheirDepths) {
    Asset* asset = AddAsset(kResizable);
    EXPECT_TRUE(fManipulator->IsHidden());
    EXPECT_FALSE(fManipulator->Frame()->IsShown());
    EXPECT_EQ(ShownHandles(), 0);

    fManipulator->SetAsset(asset);
    EXPECT_EQ(fManipulator->TheAsset(), asset);
    EXPECT_TRUE(asset->Molecule()->IsSelected());
    EXPECT_FALSE(fManipulator->IsHidden());
    EXPECT_TRUE(fManipulator->Frame()->IsShown());
    EXPECT_EQ(fManipulator->Frame()->Depth(), 4000);
    EXPECT_EQ(fManipulator->Frame()->HitMode(), FrameVisual::kNeverHit);
    EXPECT_EQ(FrameBox(), kAssetStage);
    // B = frame inset by 4 = (104, 94, 136, 116); each handle diagonally
    // outside its corner of B.
    const UUPoint expected[] = {{96, 86}, {136, 86}, {96, 116}, {136, 116}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(HandleShown(i));
        EXPECT_EQ(fManipulator->Handle(i)->Depth(), 4001 + i);
        EXPECT_EQ(HandleAt(i), expected[i]);
        EXPECT_EQ(fManipulator->Handle(i)->Picture().GlobalID(), ManipulatorMolecule::kHandlePictures[i].fNormal);
    }

    Paint();
    EXPECT_EQ(PixelAt(100, 105), kBlack);          // frame line over the asset's left column
    EXPECT_EQ(PixelAt(139, 105), kBlack);          // right column
    EXPECT_EQ(PixelAt(120, 90), kBlack);           // top row
    EXPECT_EQ(PixelAt(101, 105), colors::kRed);    // inside the frame
    EXPECT_EQ(PixelAt(97, 87), colors::kGreen);    // handle 1
    EXPECT_EQ(PixelAt(143, 123), colors::kGreen);  // handle 4
    EXPECT_EQ(PixelAt(95, 105), colors::kWhite);   // paper beside it

    // Attaching the same asset again only lays out; null detaches.
    fManipulator->SetAsset(asset);
    EXPECT_TRUE(asset->Molecule()->IsSelected());
    fManipulator->SetAsset(nullptr);
    EXPECT_EQ(fManipulator->TheAsset(), nullptr);
    EXPECT_FALSE(asset->Molecule()->IsSelected());
    EXPECT_TRUE(fManipulator->IsHidden());
    EXPECT_EQ(ShownHandles(), 0);
    Paint();
    EXPECT_EQ(PixelAt(100, 105), colors::kRed);
    EXPECT_EQ(PixelAt(97, 87), colors::kWhite);
}

TEST_F(ManipulatorMoleculeTest, TextAndUnselectableAssetsLeaveItDetachedAndHidden) {
    Asset* text = AddAsset(kResizable, kAssetPane, Classes::kTextClass);
    Asset* fixed = AddAsset(0);
    Asset* highBitsOnly = AddAsset(0x80);
    for (Asset* asset : {text, fixed, highBitsOnly}) {
        fManipulator->SetAsset(asset);
        EXPECT_EQ(fManipulator->TheAsset(), nullptr);
        EXPECT_TRUE(fManipulator->IsHidden());
        EXPECT_FALSE(fManipulator->Frame()->IsShown());
    }
    // Detaching when nothing is attached does nothing; attaching another
    // asset first lets go of the previous one.
    fManipulator->SetAsset(nullptr);
    Asset* first = AddAsset(kResizable);
    Asset* second = AddAsset(kResizable, UUBox(20, 20, 60, 60));
    fManipulator->SetAsset(first);
    fManipulator->SetAsset(second);
    EXPECT_FALSE(first->Molecule()->IsSelected());
    EXPECT_TRUE(second->Molecule()->IsSelected());
    EXPECT_EQ(FrameBox(), UUBox(60, 50, 80, 70));
}

TEST_F(ManipulatorMoleculeTest, WithoutTheResizeFlagTheFrameShowsWithoutHandles) {
    Asset* asset = AddAsset(AssetFlags::kMovable);
    fManipulator->SetAsset(asset);
    EXPECT_TRUE(fManipulator->Frame()->IsShown());
    EXPECT_EQ(ShownHandles(), 0);
    fManipulator->ShowHandles();
    EXPECT_EQ(ShownHandles(), 0);
    // Its frame still follows a move.
    DragFromTo(UUPoint(120, 105), UUPoint(150, 125));
    EXPECT_EQ(FrameBox(), UUBox(130, 110, 170, 140));
    EXPECT_EQ(ShownHandles(), 0);
}

TEST_F(ManipulatorMoleculeTest, FrameFollowsAMovedAssetWithHandlesHiddenWhileItMoves) {
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetAsset(asset);
    Press(120, 105);
    EXPECT_EQ(ShownHandles(), 0);
    Drag(130, 115);
    EXPECT_EQ(FrameBox(), UUBox(110, 100, 150, 130));
    EXPECT_EQ(ShownHandles(), 0);
    Drag(150, 125);
    EXPECT_EQ(FrameBox(), UUBox(130, 110, 170, 140));
    Release(150, 125);
    EXPECT_EQ(ShownHandles(), 4);
    EXPECT_EQ(HandleAt(3), UUPoint(166, 136));
    Paint();
    EXPECT_EQ(PixelAt(130, 120), kBlack);
    EXPECT_EQ(PixelAt(100, 105), colors::kWhite); // nothing left where it was
}

TEST_F(ManipulatorMoleculeTest, ClampsTheFrameIntoTheLimitBoxAtLeastOneUnitWide) {
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetAsset(asset);
    struct Case {
        UUBox fLimits;
        UUBox fFrame;
    };
    const Case cases[] = {
        {UUBox(110, 30, 280, 210), UUBox(110, 90, 140, 120)},  // left cut
        {UUBox(40, 30, 130, 100), UUBox(100, 90, 130, 100)},   // right and bottom cut
        {UUBox(200, 150, 280, 210), UUBox(200, 150, 201, 151)}, // wholly right of and below
        {UUBox(0, 0, 60, 50), UUBox(59, 49, 60, 50)},          // wholly left of and above
        {UUBox(0, 0, 0, 0), kAssetStage},                       // no limits yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLimits.fLeft);
        fManipulator->SetLimits(c.fLimits);
        fManipulator->Update();
        EXPECT_EQ(FrameBox(), c.fFrame);
    }

    // A frame cut to 8 units wide leaves an inset box of no width: the
    // right-hand handles still sit right of it, the left-hand ones left.
    fManipulator->SetLimits(UUBox(110, 30, 118, 210));
    fManipulator->Update();
    ASSERT_EQ(FrameBox(), UUBox(110, 90, 118, 120));
    EXPECT_EQ(HandleAt(1).fX, 114) << "top-right";
    EXPECT_EQ(HandleAt(3).fX, 114) << "bottom-right";
    EXPECT_LT(HandleAt(0).fX, 114) << "top-left";
    EXPECT_LT(HandleAt(2).fX, 114) << "bottom-left";
}

TEST_F(ManipulatorMoleculeTest, AssetOutsideThePaneAreaHidesTheFrameAndKeepsHandlesAroundIt) {
    // Pane (-100, 100, -40, 160) is stage (0, 90, 30, 120), left of the area.
    Asset* asset = AddAsset(kResizable, UUBox(-100, 100, -40, 160));
    fManipulator->SetAsset(asset);
    EXPECT_FALSE(fManipulator->IsHidden());
    EXPECT_FALSE(fManipulator->Frame()->IsShown());
    EXPECT_EQ(HandleAt(0), UUPoint(-4, 86));
    EXPECT_EQ(HandleAt(3), UUPoint(26, 116));
}

// --- Resizing ---------------------------------------------------------------------------------

TEST_F(ManipulatorMoleculeTest, HandleDragResizesSymmetricallyAboutTheCentre) {
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetAsset(asset);
    MMStageCursors* cursors = fStage->CursorState();
    ASSERT_NE(cursors, nullptr);

    // Bottom-right handle, pressed 2 units inside its corner's diagonal.
    const UUPoint grab = HandleAt(3) + UUDelta(2, 2);
    Press(grab.fX, grab.fY);
    EXPECT_EQ(fUndos, 1);
    EXPECT_EQ(ShownHandles(), 1);
    EXPECT_TRUE(HandleShown(3));
    EXPECT_EQ(fManipulator->Handle(3)->HighlightState(), 1);
    EXPECT_EQ(fManipulator->Interpreter()->DragCursor(), cursors->NoCursor());

    Drag(grab.fX + 15, grab.fY + 15);
    EXPECT_EQ(StageBoxOf(asset), UUBox(85, 75, 155, 135));
    EXPECT_EQ(asset->Location(), kAssetPane); // shown only, not committed
    EXPECT_EQ(FrameBox(), UUBox(85, 75, 155, 135));
    Drag(grab.fX + 30, grab.fY + 30);
    Paint();
    EXPECT_EQ(PixelAt(70, 100), kBlack);
    EXPECT_EQ(PixelAt(71, 100), colors::kRed);
    EXPECT_EQ(PixelAt(169, 100), kBlack);
    EXPECT_EQ(PixelAt(100, 60), kBlack);
    EXPECT_EQ(PixelAt(100, 149), kBlack);
    EXPECT_EQ(PixelAt(170, 150), colors::kYellow); // grabbed handle highlighted
    Release(grab.fX + 30, grab.fY + 30);

    // 30 units more on every side, committed to the asset.
    EXPECT_EQ(StageBoxOf(asset), UUBox(70, 60, 170, 150));
    EXPECT_EQ(asset->Location(), UUBox(40, 40, 240, 220));
    EXPECT_EQ(FrameBox(), UUBox(70, 60, 170, 150));
    EXPECT_EQ(ShownHandles(), 4);
    EXPECT_EQ(fManipulator->Handle(3)->HighlightState(), 0);
    EXPECT_EQ(fManipulator->Interpreter()->DragCursor(), cursors->ArrowCursor());
    const std::vector<std::string> sounds = {"loop 112197653", "loop off"};
    EXPECT_EQ(fHost.fLog, sounds);

    // The top-left handle dragged inwards shrinks it from every side.
    const UUPoint topLeft = HandleMiddle(0);
    DragFromTo(topLeft, topLeft + UUDelta(20, 10));
    EXPECT_EQ(StageBoxOf(asset), UUBox(90, 70, 150, 140));
    EXPECT_EQ(fUndos, 2);
}

TEST_F(ManipulatorMoleculeTest, ATrackingTakenAwayCommitsTheResizeAsAReleaseWould) {
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetAsset(asset);
    const UUPoint grab = HandleMiddle(3);
    Press(grab.fX, grab.fY);
    Drag(grab.fX + 10, grab.fY + 10);
    // The selection ends while the handle is held.
    fManipulator->SetAsset(nullptr);
    EXPECT_EQ(asset->Location(), UUBox(80, 80, 200, 180));
    EXPECT_FALSE(fManipulator->Interpreter()->IsDragging());
    EXPECT_EQ(fHost.fLog.back(), "loop off");
    EXPECT_EQ(fManipulator->Handle(3)->HighlightState(), 0);
    EXPECT_EQ(ShownHandles(), 0);
    // The button's release then reaches nothing.
    Release(grab.fX + 10, grab.fY + 10);
    EXPECT_EQ(asset->Location(), UUBox(80, 80, 200, 180));
}

TEST_F(ManipulatorMoleculeTest, HalfSizesStayWithinTheClassLimits) {
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetAsset(asset);
    // Dragged right over the centre and beyond: the half-size is the
    // distance either way, never below 7.
    const UUPoint grab = HandleMiddle(3);
    struct Case {
        UUDelta fMove;
        UUBox fBox;
    };
    const Case cases[] = {
        {UUDelta(-20, -15), UUBox(120 - kMinHalf, 105 - kMinHalf, 120 + kMinHalf, 105 + kMinHalf)},
        {UUDelta(-23, -18), UUBox(120 - kMinHalf, 105 - kMinHalf, 120 + kMinHalf, 105 + kMinHalf)},
        {UUDelta(-30, -5), UUBox(110, 95, 130, 115)}, // mirrored across the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fMove.fDx);
        Press(grab.fX, grab.fY);
        Drag(grab.fX + c.fMove.fDx, grab.fY + c.fMove.fDy);
        EXPECT_EQ(StageBoxOf(asset), c.fBox);
        // Back to where it started before the release.
        Drag(grab.fX, grab.fY);
        Release(grab.fX, grab.fY);
        EXPECT_EQ(StageBoxOf(asset), kAssetStage);
    }
}

TEST_F(ManipulatorMoleculeTest, AClassWithoutBaseSizeStillLeavesTheAssetTwoUnitsEachWay) {
    fHost.fBehaviour = AssetClassBehaviour{};
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetAsset(asset);
    const UUPoint grab = HandleMiddle(3);
    DragFromTo(grab, grab - UUDelta(20, 15));
    EXPECT_EQ(StageBoxOf(asset), UUBox(119, 104, 121, 106));
    EXPECT_EQ(FrameBox(), UUBox(119, 104, 121, 106));
}

TEST_F(ManipulatorMoleculeTest, KeepsTheAspectOfTheLocationBox) {
    Asset* asset = AddAsset(kResizable | AssetFlags::kKeepsAspect);
    fManipulator->SetAsset(asset);
    EXPECT_TRUE(fManipulator->KeepsAspect());
    const UUPoint grab = HandleMiddle(3);
    // Straight sideways: the widened side is cut back to 4:3.
    DragFromTo(grab, grab + UUDelta(30, 0));
    EXPECT_EQ(StageBoxOf(asset), kAssetStage);
    // Diagonally: the axis that moved less (relative to 4:3) decides.
    DragFromTo(grab, grab + UUDelta(30, 30));
    const UUBox box = StageBoxOf(asset);
    EXPECT_EQ(box.Width(), 100);
    EXPECT_EQ(box.Height(), 75);
    EXPECT_EQ(box.Center().fX, 120);
    EXPECT_NEAR(box.Center().fY, 105, 1);
}

// --- The drop -----------------------------------------------------------------------------

TEST_F(ManipulatorMoleculeTest, RefusedResizeOfAFixedAssetGoesBackToItsStartBox) {
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetAsset(asset);
    // Grown past the page's left edge (stage 50): a non-removable asset
    // must lie wholly on the page.
    const UUPoint grab = HandleMiddle(3);
    DragFromTo(grab, grab + UUDelta(60, 0));
    EXPECT_EQ(StageBoxOf(asset), kAssetStage);
    EXPECT_EQ(asset->Location(), kAssetPane);
    EXPECT_EQ(FrameBox(), kAssetStage);
    EXPECT_EQ(fManipulator->TheAsset(), asset);
    EXPECT_EQ(ShownHandles(), 4);
}

TEST_F(ManipulatorMoleculeTest, RefusedResizeOfARemovableAssetDeletesItWithItsSound) {
    Asset* asset = AddAsset(kResizable | AssetFlags::kRemovable);
    Asset* other = AddAsset(kResizable, UUBox(20, 20, 60, 60));
    fManipulator->SetAsset(asset);
    const int32_t before = fPane->AssetCount();
    const UUPoint grab = HandleMiddle(3);
    DragFromTo(grab, grab + UUDelta(60, 0));
    // The sound, then the deletion by the command queued to run next.
    const std::vector<std::string> expected = {"loop 112197653", "loop off", "sound 112197645", "select none"};
    EXPECT_EQ(fHost.fLog, expected);
    EXPECT_EQ(fPane->AssetCount(), before - 1);
    EXPECT_EQ(fManipulator->TheAsset(), nullptr);
    EXPECT_TRUE(fManipulator->IsHidden());
    EXPECT_EQ(ShownHandles(), 0);
    EXPECT_EQ(other->Location(), UUBox(20, 20, 60, 60));
    Paint();
    EXPECT_EQ(PixelAt(120, 105), colors::kWhite);
}

TEST_F(ManipulatorMoleculeTest, EditionsKorvadAndPlinkoroPlayTheirOwnDragAndRefusedSounds) {
    struct Case {
        EditionKind edition;
        MMSoundID loop;
        MMSoundID refused;
    };
    for (const Case& c : {Case{EditionKind::kKorvad, 0x00640014, 0x0064000C},
                          Case{EditionKind::kPlinkoro, 0x06B00014, 0x06B0000C}}) {
        SCOPED_TRACE(static_cast<int>(c.edition));
        Asset* asset = AddAsset(kResizable | AssetFlags::kRemovable);
        fManipulator->SetAsset(asset);
        fHost.fLog.clear();
        SetEditionKind(c.edition);
        const UUPoint grab = HandleMiddle(3);
        DragFromTo(grab, grab + UUDelta(60, 0));
        SetEditionKind(EditionKind::kFenk);
        const std::vector<std::string> expected = {LoopEntry(c.loop), "loop off", SoundEntry(c.refused),
                                                   "select none"};
        EXPECT_EQ(fHost.fLog, expected);
    }
}

TEST_F(ManipulatorMoleculeTest, AcceptedResizeOutOfTheVisibleAreaEndsTheSelection) {
    // The visible area ends at x = 110: the asset shows only its left part.
    fHost.fArea = UUBox(40, 30, 110, 210);
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetLimits(fHost.fArea);
    fManipulator->SetAsset(asset);
    EXPECT_EQ(FrameBox(), UUBox(100, 90, 110, 120));
    // Shrunk to the least size it lies wholly right of the area.
    const UUPoint grab = HandleMiddle(0);
    DragFromTo(grab, grab + UUDelta(20, 15));
    EXPECT_EQ(StageBoxOf(asset), UUBox(113, 98, 127, 112));
    EXPECT_EQ(fHost.fLog.back(), "select none");
    EXPECT_EQ(fManipulator->TheAsset(), nullptr);
    EXPECT_FALSE(asset->Molecule()->IsSelected());
}

// --- Lifetime -------------------------------------------------------------------------------

TEST_F(ManipulatorMoleculeTest, AnAssetWhoseMoleculeWentLeavesItDetachedWithoutHarm) {
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetAsset(asset);
    delete asset->Molecule(); // the pane was shown anew
    EXPECT_EQ(fManipulator->TheAsset(), nullptr);
    fManipulator->Update();
    fManipulator->ShowHandles();
    fManipulator->SetAsset(nullptr);
    EXPECT_TRUE(fManipulator->IsHidden());
    // The molecule of a new pane's asset attaches as usual.
    Asset* next = AddAsset(kResizable);
    fManipulator->SetAsset(next);
    EXPECT_EQ(fManipulator->TheAsset(), next);
}

TEST_F(ManipulatorMoleculeTest, DestroyingItUnselectsTheAssetAndTakesItsVisualsOffTheStage) {
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetAsset(asset);
    fHost.fManipulator = nullptr;
    delete fManipulator;
    fManipulator = nullptr;
    EXPECT_FALSE(asset->Molecule()->IsSelected());
    Paint();
    EXPECT_EQ(PixelAt(100, 105), colors::kRed);
    EXPECT_EQ(PixelAt(97, 87), colors::kWhite);
    // The mouse over where the handles were reaches nothing of it.
    Click(97, 87);
}

TEST_F(ManipulatorMoleculeTest, WithoutHandlePicturesTheFrameStillWorks) {
    fHost.fManipulator = nullptr;
    delete fManipulator;
    fHandlePictures.reset();
    fManipulator = new ManipulatorMolecule(fScene, kArea);
    fManipulator->SetOwnedByScene(0);
    fHost.fManipulator = fManipulator;
    Asset* asset = AddAsset(kResizable);
    fManipulator->SetAsset(asset);
    EXPECT_EQ(FrameBox(), kAssetStage);
    EXPECT_EQ(HandleAt(3), UUPoint(136, 116));
    Paint();
    EXPECT_EQ(PixelAt(100, 105), kBlack);
    // The asset still moves.
    DragFromTo(UUPoint(120, 105), UUPoint(130, 105));
    EXPECT_EQ(FrameBox(), UUBox(110, 90, 150, 120));
}

// --- PaletteMolecule --------------------------------------------------------------------------

class BluePalette : public MMChildScene {
public:
    void Start() override {
        new MMVisualMolecule(this, UUOwned<MMVisual>(new MMSolidBoxVisual(
                                       UUBox(200, 200, 220, 220), MMColor::MMColorFromRGB(0, 0, 255), 1)));
    }
};

TEST_F(ManipulatorMoleculeTest, PaletteMoleculeShowsAndHidesItsPalette) {
    auto* palette = new PaletteMolecule(fScene, UUOwned<MMChildScene>(new BluePalette));
    Paint();
    EXPECT_EQ(PixelAt(210, 215), colors::kBlue);
    palette->SetVisibility(MMVisual::kHidden);
    Paint();
    EXPECT_NE(PixelAt(210, 215), colors::kBlue);
    delete palette;
}

} // namespace

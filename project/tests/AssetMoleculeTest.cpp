// Asset molecules and visuals on a stage driven by hand: a test asset kind
// (a red disc with a blue corner mark that follows its flips and turns) is
// made through the asset factory on a free-standing pane and shown in a
// scrolled child enclosure of the stage; a host stands in for the pane
// sub-scene and the design scene and notes what the molecules ask of them.

#include "project/AssetMolecule.h"

#include "engine/MMBitmap.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "foundation/MMCommand.h"
#include "foundation/MMThreadScheduler.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMBlobFile.h"
#include "foundation/UUPath.h"
#include "framework/Edition.h"
#include "project/AIAsset.h"
#include "project/Asset.h"
#include "project/AssetVisual.h"
#include "project/BoxMapping.h"
#include "project/DragInterpreter.h"
#include "project/PaperDefinition.h"
#include "project/ProjectPane.h"
#include "project/tests/AIWordStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using stagefixture::Log;
using stagefixture::RgbAt;
using Strings = std::vector<std::string>;

// Drives asset molecules through a real stage: mouse events are posted one per tick, the molecules
// act on them and call back to a host that logs each request, and the tests compare the log, the
// asset's box and the painted pixels. Pane units, enclosure coordinates and stage coordinates are
// all in use, tied together by one mapping and the window's position. Commands are posted, not run
// on the spot, so several checks need a further tick. The later tests cover the drag interpreter
// alone, a clip-art drawing read from a blob file and the asset button.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;

// A press event carries the held bit too, a drag step only the held bit, and a release neither of
// the two.
constexpr int32_t kPress = MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld;
constexpr int32_t kHeld = MMStageEvent::kButtonHeld;
constexpr int32_t kRelease = MMStageEvent::kButtonReleased;

// --- The test asset kind ---------------------------------------------------------------------

// A red disc filling its box with a blue square mark in the corner that its
// turn and flips carry the top-left corner to.
class DiscAsset : public Asset {
public:
    // Created under the clip-art kind, because the fixture registers its maker for that kind.
    DiscAsset(ProjectPane& pane, const AssetFields& fields) : Asset(pane, kAssetKindClipArt, fields) {}

    // The disc is painted first and the mark over it, so the mark stays visible where the two
    // overlap. Both follow the box passed in, which may be larger than the asset's box on the
    // stage.
    void Draw(MMSurface& surface, const UUBox& box, int32_t extraRotation) const override {
        ++fDraws;
        surface.FillEllipse(box, MMColor::MMColorFromRGB(255, 0, 0));
        const int32_t turn = NormalizeRotation(Rotation() + extraRotation);
        // Clockwise turns carry the top-left corner to the top right at 90, the bottom right at
        // 180 and the bottom left at 270. A flip then swaps the side. With turn 180 and a
        // horizontal flip, right is false and bottom is true, so the mark lands at the bottom
        // left.
        const bool right = HorizFlip() != (turn == 90 || turn == 180);
        const bool bottom = VertFlip() != (turn == 180 || turn == 270);
        // The mark is a quarter of the box each way: 10 x 10 for a disc shown at 40 x 40.
        const int32_t w = box.Width() / 4;
        const int32_t h = box.Height() / 4;
        const int32_t left = right ? box.fRight - w : box.fLeft;
        const int32_t top = bottom ? box.fBottom - h : box.fTop;
        surface.FillBox(UUBox(left, top, left + w, top + h), MMColor::MMColorFromRGB(0, 0, 255));
    }

    // Mutable because Draw is const. The tests read it to tell a reused cache from a fresh
    // drawing.
    mutable int32_t fDraws = 0;
};

class Classes : public AssetClassDirectory {
public:
    // Gives the same facts for every key, so tests can number their discs freely.
    bool FindClass(int32_t, AssetClassFacts& facts) const override {
        facts.fKind = kAssetKindClipArt;
        facts.fLocationMode = Asset::kLocationOwnBox;
        return true;
    }
};

// --- The host ------------------------------------------------------------------------------------

// The pane enclosure is a child of the stage at kArea; the pane (400 x 300
// units) is shown at half size at kView of the enclosure.
const UUBox kArea(40, 30, 360, 270);
// To go from pane to enclosure, halve and add 10; to reach the stage, add (40, 30) more. Pane
// (100, 100) is enclosure (60, 60) and stage (100, 90). A distance on the stage counts double in
// pane units.
const UUBox kPaneBox(0, 0, 400, 300);
const UUBox kView(10, 10, 210, 160);

// Holds its answers in public fields so that a test can change the area, the mask or a class's
// behaviour between two steps.
class TestHost : public AssetMoleculeHost {
public:
    MMBaseScene* Scene() const override { return fScene; }
    MMEnclosure* PaneEnclosure() const override { return fEnclosure; }
    UUBox AreaBox() const override { return fArea; }
    UUBox ViewBox() const override { return kView; }
    // Null until a test makes a mask, which the placement test takes as a page with nothing
    // covering it.
    const MMSurface* MaskDrawing() const override { return fMask.Get(); }
    // A class without an entry gets the default behaviour instead of an error.
    AssetClassBehaviour ClassBehaviour(int32_t classKey) const override {
        const auto found = fBehaviours.find(classKey);
        return found == fBehaviours.end() ? AssetClassBehaviour{} : found->second;
    }
    void TakeUndoSnapshot() override { fLog.Add("undo"); }
    void HideHandles() override { fLog.Add("hide handles"); }
    void ShowHandles() override { fLog.Add("show handles"); }
    void FollowSelection() override { ++fFollows; }
    // The command keeps plain pointers to the host and the asset, so it must not run after either
    // of them is gone.
    UUOwned<MMCommand> MakeSelectCommand(Asset* asset) override {
        return MakeClassCommand("select", fScene->Stage(), this, &TestHost::Select, asset);
    }
    void SelectNoAsset() override { Select(nullptr); }
    void PlayEffect(int32_t soundId) override { fLog.Add("sound " + std::to_string(soundId)); }

    // What the design scene does: the old selection's molecule is told it
    // is no longer selected, the new one that it is.
    void Select(Asset* asset) {
        // The log names the asset by its class key, so discs that must be told apart need
        // different keys.
        fLog.Add(asset == nullptr ? "select none" : "select " + std::to_string(asset->AssetClass()));
        // The old molecule is told first, so two molecules never count as selected together. The
        // null checks cover an asset that has no molecule.
        if (fSelected != nullptr && fSelected->Molecule() != nullptr) fSelected->Molecule()->SetSelected(false);
        fSelected = asset;
        if (asset != nullptr && asset->Molecule() != nullptr) asset->Molecule()->SetSelected(true);
    }

    MMBaseScene* fScene = nullptr;
    MMEnclosure* fEnclosure = nullptr;
    UUBox fArea = kArea;
    UUOwned<WinMMOffscreenSurface> fMask;
    std::map<int32_t, AssetClassBehaviour> fBehaviours;
    Asset* fSelected = nullptr;
    Log fLog;
    // Counted and not logged, so that the expected logs do not depend on how often a drag reports
    // its position.
    int32_t fFollows = 0;
};

// --- The fixture -----------------------------------------------------------------------------------

class AssetMoleculeTest : public stagefixture::HandStageTest {
protected:
    void SetUp() override {
        HandStageTest::SetUp();
        AssetKindMakers makers;
        makers.fCreate = [](ProjectPane& pane, const AssetFields& fields, const AssetConstructionInfo&) {
            return std::unique_ptr<Asset>(new DiscAsset(pane, fields));
        };
        // Must come before the first AddDisc, which creates its asset through this registration.
        ASSERT_TRUE(AssetFactory::Register(kAssetKindClipArt, makers));

        StartStage(UUBox(0, 0, 400, 300));
        // The bare stage is painted and ticked once before the test's own visuals join it, and the
        // assert holds the tick mode at 0 from the start.
        fStage->Paint();
        fStage->Tick();
        ASSERT_EQ(fStage->TickMode(), 0);

        // The fixture keeps ownership of the window and the paper; the enclosures only show them,
        // which is why TearDown takes them out and deletes them itself.
        fWindow = new MMChildWindowVisual(UUOwned<MMChildEnclosure>(new MMChildEnclosure));
        fWindow->SetBox(kArea);
        fScene->Enclosure()->AddVisual(fWindow);
        // Fills the child enclosure in its own coordinates, starting at (0, 0), and at depth 0.
        // Where no disc has painted, the stage shows white.
        fPaper = new MMSolidBoxVisual(UUBox(0, 0, kArea.Width(), kArea.Height()),
                                      MMColor::MMColorFromRGB(255, 255, 255), 0);
        fWindow->ChildEnclosure()->AddVisual(fPaper);

        fHost.fScene = fScene;
        fHost.fEnclosure = fWindow->ChildEnclosure();
        fPane = std::make_unique<ProjectPane>(kPaneBox, kPaneBox, &fClasses);
        fMapping = BoxMapping(kPaneBox, kView);
    }

    // Takes things down in the order of their dependence: molecules before the pane that owns
    // their assets, the paper before the window whose enclosure shows it, and all of them before
    // the stage.
    void TearDown() override {
        // A test may already have had a molecule deleted. Looking it up by serial avoids touching
        // a dead pointer. It also covers an address that was used again and so stands twice in the
        // list: after the first delete the lookup no longer finds it.
        for (AssetMolecule* molecule : fMolecules)
            if (AssetMolecule::FindLiving(fSerials[molecule]) == molecule) delete molecule;
        fPane.reset();
        fWindow->ChildEnclosure()->RemoveVisual(fPaper);
        delete fPaper;
        fScene->Enclosure()->RemoveVisual(fWindow);
        delete fWindow;
        HandStageTest::TearDown();
        AssetFactory::Unregister(kAssetKindClipArt);
    }

    // A disc of the class on the pane at the box (pane units) with its
    // molecule; the class's behaviour is stored for the host.
    DiscAsset* AddDisc(int32_t classKey, const UUBox& box, uint32_t flags, AssetClassBehaviour behaviour = {},
                       int32_t layer = 0) {
        // Stored before the molecule is made, so the host can answer for this class from the first
        // question on.
        fHost.fBehaviours[classKey] = behaviour;
        AssetFields fields;
        fields.fAssetClass = classKey;
        fields.fFlags = AssetFlags(flags);
        fields.fLocation = box;
        fields.fLayer = layer;
        std::unique_ptr<Asset> made = AssetFactory::Create(kAssetKindClipArt, *fPane, fields, {});
        // An expectation and not an assert, since gtest's asserts can only be used in functions
        // that return nothing.
        EXPECT_NE(made, nullptr);
        // The pane takes the asset over and hands back a plain pointer. The cast holds as long as
        // the fixture's maker is the registered one; a test that registers another clip-art maker
        // must not use AddDisc.
        auto* disc = static_cast<DiscAsset*>(fPane->AddAsset(std::move(made)));
        auto* molecule = new AssetMolecule(fHost, fMapping, *disc, fHost.MakeSelectCommand(disc));
        fMolecules.push_back(molecule);
        // Remembered now because the serial cannot be read from the molecule once it has been
        // deleted.
        fSerials[molecule] = molecule->Serial();
        return disc;
    }

    // Each event gets a later time than the one before, and the tick handles it before the call
    // returns.
    void Mouse(int32_t x, int32_t y, int32_t flags) {
        fStage->PostInput(MMStageEvent::Mouse(++fTime, plat::Point{x, y}, flags));
        fStage->Tick();
    }
    // Press, drag in steps and release; every event is one tick.
    void Drag(const UUPoint& from, const UUPoint& to) {
        // From (120, 110) to (160, 130) the steps are a press at the start, a held move to (140,
        // 120), a held move to the end and a release there. The release adds no movement of its
        // own.
        Mouse(from.fX, from.fY, kPress);
        Mouse((from.fX + to.fX) / 2, (from.fY + to.fY) / 2, kHeld);
        Mouse(to.fX, to.fY, kHeld);
        Mouse(to.fX, to.fY, kRelease);
    }
    // Handles the press and the release in one tick each. Where the click leads to a command that
    // posts another, the caller has to tick once more.
    void Click(int32_t x, int32_t y) {
        Mouse(x, y, kPress);
        Mouse(x, y, kRelease);
    }

    // A mask over the view: covered (transparency 0) in the box (enclosure
    // coordinates), open elsewhere.
    void MaskCovered(const UUBox& covered) {
        fHost.fMask = MakeOffscreenSurface(32, kView, MMPalette256{});
        ASSERT_TRUE(fHost.fMask.IsSet());
        // Opens the whole view first and then covers the box. In the other order the first fill
        // would wipe out the covered part.
        MMFillAlpha(*fHost.fMask, kView, 255);
        MMFillAlpha(*fHost.fMask, covered, 0);
    }

    uint32_t StageRgb(int32_t x, int32_t y) { return RgbAt(*fStage->Offscreen(), x, y); }

    Classes fClasses;
    TestHost fHost;
    std::unique_ptr<ProjectPane> fPane;
    BoxMapping fMapping;
    MMChildWindowVisual* fWindow = nullptr;
    MMSolidBoxVisual* fPaper = nullptr;
    std::vector<AssetMolecule*> fMolecules;
    std::map<AssetMolecule*, uint64_t> fSerials;
    int32_t fTime = 0;
};

// Transparency bytes of a drawing: how many are opaque, clear and between.
struct AlphaCounts {
    int32_t fOpaque = 0;
    int32_t fClear = 0;
    int32_t fBetween = 0;
};

// Counts the pixels of the drawing's whole bounds by their fourth byte, which holds transparency,
// not opacity: 0 is opaque and 255 is clear.
AlphaCounts CountAlpha(const MMSurface& surface) {
    AlphaCounts counts;
    MMBitmap bitmap;
    EXPECT_TRUE(surface.GetBitmap(bitmap));
    for (int32_t y = bitmap.fBounds.fTop; y < bitmap.fBounds.fBottom; ++y) {
        for (int32_t x = bitmap.fBounds.fLeft; x < bitmap.fBounds.fRight; ++x) {
            const uint8_t t = bitmap.PixelAddress(x, y)[3];
            (t == 0 ? counts.fOpaque : t == 255 ? counts.fClear : counts.fBetween)++;
        }
    }
    return counts;
}

// --- Drawing ------------------------------------------------------------------------------------------

TEST_F(AssetMoleculeTest, DrawsAtDoubleSizeHalvedWithSoftEdgesBlendedOverThePage) {
    // Pane (100, 100, 180, 180) is enclosure (60, 60, 100, 100), stage
    // (100, 90, 140, 130).
    DiscAsset* disc = AddDisc(1, UUBox(100, 100, 180, 180), AssetFlags::kMovable);
    AssetVisual* visual = disc->Visual();
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(disc->Molecule(), fMolecules.back());
    EXPECT_EQ(visual->Bounds(), UUBox(60, 60, 100, 100));
    EXPECT_EQ(fMolecules.back()->StageBox(), UUBox(100, 90, 140, 130));
    EXPECT_EQ(visual->Depth(), disc->Depth());
    EXPECT_TRUE(visual->Supersample());
    // Nothing is drawn until a tick paints the stage; the cache checked below comes from this one.
    fStage->Tick();

    ASSERT_NE(visual->Cache(), nullptr);
    EXPECT_EQ(disc->fDraws, 1);
    MMBitmap cache;
    ASSERT_TRUE(visual->Cache()->GetBitmap(cache));
    // Drawn at 80 x 80 and halved, the cache has the size shown on the stage. Its coordinates
    // start at (0, 0), not at the visual's position.
    EXPECT_EQ(cache.fBounds, UUBox(0, 0, 40, 40));
    const AlphaCounts soft = CountAlpha(*visual->Cache());
    EXPECT_GT(soft.fOpaque, 0);
    EXPECT_GT(soft.fClear, 0);
    EXPECT_GT(soft.fBetween, 0) << "the halved edge has partly clear pixels";

    // On the stage: the disc's middle red, the box's bottom-right corner the
    // white page, the mark blue, and some edge pixels between red and white.
    EXPECT_EQ(StageRgb(120, 115), kRed);
    // The last pixel inside the half-open box, well outside the disc, so the page must show
    // through.
    EXPECT_EQ(StageRgb(139, 129), kWhite);
    EXPECT_EQ(StageRgb(105, 95), kBlue);
    int32_t blended = 0;
    for (int32_t y = 90; y < 130; ++y) {
        for (int32_t x = 100; x < 140; ++x) {
            const uint32_t rgb = StageRgb(x, y);
            // Red blended over white keeps red at 0xFF and gives equal green and blue, for example
            // 0xFF8080. That test leaves out the blue mark's pixels, while pure red and pure white
            // are excluded by name.
            blended += rgb != kRed && rgb != kWhite && (rgb >> 16) == 0xFF && (rgb & 0xFF) == ((rgb >> 8) & 0xFF);
        }
    }
    EXPECT_GT(blended, 0) << "an edge pixel blends red over white";

    // A move keeps the asset's size in pane units wherever the corner's
    // rounding falls, and comes back to where it was.
    for (const UUPoint to : {UUPoint(61, 61), UUPoint(62, 63), UUPoint(63, 62), UUPoint(60, 60)}) {
        // The enclosure corner is mapped back to pane units: 61 gives (61 - 10) x 2 = 102. The
        // last point is the starting one, so the box must end as it began.
        visual->MoveTo(to);
        EXPECT_EQ(disc->OwnLocation().Width(), 80) << to.fX << "," << to.fY;
        EXPECT_EQ(disc->OwnLocation().Height(), 80) << to.fX << "," << to.fY;
    }
    EXPECT_EQ(disc->OwnLocation(), UUBox(100, 100, 180, 180));

    // Moving keeps the drawing; without supersampling the edges are hard.
    visual->MoveTo(UUPoint(70, 60));
    fStage->Tick();
    EXPECT_EQ(disc->fDraws, 1);
    // The box has moved 10 to the right on the stage, to (110, 90, 150, 130), and the draw count
    // is still 1.
    EXPECT_EQ(StageRgb(130, 115), kRed);
    visual->SetSupersample(false);
    // Changing the setting drops the cache at once, and the next tick draws it again, now without
    // halving. That gives only clear and opaque pixels and brings the draw count to 2.
    EXPECT_EQ(visual->Cache(), nullptr);
    fStage->Tick();
    ASSERT_NE(visual->Cache(), nullptr);
    EXPECT_EQ(CountAlpha(*visual->Cache()).fBetween, 0);
    EXPECT_EQ(disc->fDraws, 2);
}

TEST_F(AssetMoleculeTest, TextAndZoomedPanesAreNotSupersampled) {
    DiscAsset* disc = AddDisc(1, UUBox(100, 100, 180, 180), 0);
    EXPECT_TRUE(disc->Visual()->Supersample());
    // One step past the first zoom. The second disc is added after the change, so its visual is
    // made with the pane already zoomed.
    fPane->SetZoom(fPane->FirstZoom() + 1);
    DiscAsset* zoomed = AddDisc(2, UUBox(100, 100, 180, 180), 0);
    EXPECT_FALSE(zoomed->Visual()->Supersample());
}

TEST_F(AssetMoleculeTest, HitTestsByPixelOrByBoxAsTheClassSays) {
    // The three behaviour values are the base size in percent, whether hits are tested by pixel,
    // and the placement mode.
    DiscAsset* byPixel = AddDisc(1, UUBox(100, 100, 180, 180), AssetFlags::kMovable, {100, 1, 0});
    DiscAsset* byBox = AddDisc(2, UUBox(200, 100, 280, 180), AssetFlags::kMovable, {100, 0, 0});
    // Enclosure boxes (60, 60, 100, 100) and (110, 60, 150, 100).
    struct Case {
        Asset* fAsset;
        UUPoint fPoint;
        bool fHit;
    };
    // Boxes are half open: enclosure x 60 to 99 belongs to the first disc and 100 does not. The
    // point (98, 98) lies inside the box but outside the circle.
    const Case cases[] = {
        {byPixel, {80, 80}, true},   // the disc's middle
        {byPixel, {98, 98}, false},  // the clear corner inside the box
        {byPixel, {100, 80}, false}, // right of the box (half open)
        {byBox, {111, 61}, true},    // the corner counts by box
        {byBox, {150, 80}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fAsset->Visual()->HitTest(c.fPoint.fX, c.fPoint.fY), c.fHit) << c.fPoint.fX << "," << c.fPoint.fY;
    EXPECT_TRUE(byPixel->Visual()->HitTestByPixel());

    // Through the stage: a press in the clear corner reaches nothing.
    Click(138, 128);
    // Stage (138, 128) is enclosure (98, 98), the same clear corner as in the table above.
    EXPECT_TRUE(fHost.fLog.Take().empty());
    Click(120, 110);
    // The click's own command has posted the select command by now; this tick runs it.
    fStage->Tick();
    EXPECT_EQ(fHost.fLog.Take(), Strings{"select 1"});
}

// --- Selection and dragging ------------------------------------------------------------------------

TEST_F(AssetMoleculeTest, ClickSelectsThroughAPostedCommandThenPressDragReleaseMovesTheAsset) {
    DiscAsset* disc = AddDisc(1, UUBox(100, 100, 180, 180), AssetFlags::kMovable | AssetFlags::kRemovable);
    AssetMolecule* molecule = fMolecules.back();
    // An unselected asset's interpreter holds a click command. Once the asset is selected the
    // command is gone, so the next press starts a drag and does not select again.
    EXPECT_FALSE(molecule->IsSelected());
    ASSERT_NE(molecule->Interpreter(), nullptr);
    EXPECT_NE(molecule->Interpreter()->Command(), nullptr) << "an unselected asset has its click command";

    // The press alone selects nothing; the click posts "ASC", which runs in
    // the tick's scheduler pass and posts the select command.
    Mouse(120, 110, kPress);
    // A press may still turn into something other than a click, so nothing has been asked of the
    // host yet.
    EXPECT_TRUE(fHost.fLog.Take().empty());
    Mouse(120, 110, kRelease);
    fStage->Tick();
    EXPECT_EQ(fHost.fLog.Take(), Strings{"select 1"});
    EXPECT_TRUE(molecule->IsSelected());
    EXPECT_EQ(molecule->Interpreter()->Command(), nullptr);
    EXPECT_EQ(disc->OwnLocation(), UUBox(100, 100, 180, 180));

    // Dragged by (40, 20) on the stage: (80, 40) pane units.
    const int32_t followsBefore = fHost.fFollows;
    Drag(UUPoint(120, 110), UUPoint(160, 130));
    // The snapshot comes first, while the asset is still in its old place. The handles stay hidden
    // for the length of the drag, and no further select is logged.
    EXPECT_EQ(fHost.fLog.Take(), (Strings{"undo", "hide handles", "show handles"}));
    EXPECT_GT(fHost.fFollows, followsBefore);
    EXPECT_EQ(disc->OwnLocation(), UUBox(180, 140, 260, 220));
    // Moved by the stage distance (40, 20), since enclosure and stage units are the same size;
    // only the pane box changes by double.
    EXPECT_EQ(disc->Visual()->Bounds(), UUBox(100, 80, 140, 120));
    EXPECT_EQ(disc->fDraws, 1) << "moving keeps the cached drawing";
    fStage->Tick();
    EXPECT_EQ(StageRgb(160, 130), kRed);
    // The old middle lies outside the new stage box (140, 110, 180, 150), so the page must have
    // been painted again there.
    EXPECT_EQ(StageRgb(120, 110), kWhite);
    EXPECT_EQ(fPane->AssetCount(), 1);
}

TEST_F(AssetMoleculeTest, RefusedDropDeletesARemovableAssetThroughACommandThatRunsNext) {
    DiscAsset* disc = AddDisc(1, UUBox(100, 100, 180, 180), AssetFlags::kMovable | AssetFlags::kRemovable);
    AssetMolecule* molecule = fMolecules.back();
    // Read early, because the molecule is expected to be gone by the time it is looked up.
    const uint64_t serial = molecule->Serial();
    // Selects directly, without a click, and the log is emptied so that it holds only what the
    // drag causes.
    fHost.Select(disc);
    fHost.fLog.Take();

    // Dragged off the view box (enclosure x beyond 210 is off the pane).
    Mouse(120, 110, kPress);
    Mouse(300, 110, kHeld);
    // The disc has moved 210 to the right, to enclosure x 270 to 310, wholly past the view's edge
    // at 210.
    Mouse(330, 110, kHeld);
    // A command queued before the drop, ordered after the delete.
    UUOwned<MMCommand> probe = MakeClassCommand("probe", fStage, &fHost, &TestHost::PlayEffect, int32_t{-7});
    // Posted before the drop, the probe would run first if only the order of posting counted. Its
    // priority value puts it behind the delete command.
    probe->SetPriority(1000);
    probe->Post();
    Mouse(330, 110, kRelease);
    // "select none" stands before "sound -7", so the delete overtook the probe, and both ran
    // within the tick of the release.
    EXPECT_EQ(fHost.fLog.Take(),
              (Strings{"undo", "hide handles", "show handles", "sound " + std::to_string(0x06B0000D), "select none",
                       "sound -7"}));
    EXPECT_EQ(AssetMolecule::FindLiving(serial), nullptr);
    EXPECT_EQ(fPane->AssetCount(), 0);
    // Lets the stage paint the places the disc has left; both its old middle and the drop point
    // must show the page.
    fStage->Tick();
    EXPECT_EQ(StageRgb(330, 110), kWhite);
    EXPECT_EQ(StageRgb(120, 110), kWhite);
}

TEST_F(AssetMoleculeTest, RefusedDropPutsAnAssetThatCannotBeDeletedBack) {
    DiscAsset* disc = AddDisc(1, UUBox(100, 100, 180, 180), AssetFlags::kMovable);
    fHost.Select(disc);
    fHost.fLog.Take();
    Drag(UUPoint(120, 110), UUPoint(330, 110));
    // No sound and no "select none": the asset stays selected and only its box goes back.
    EXPECT_EQ(fHost.fLog.Take(), (Strings{"undo", "hide handles", "show handles"}));
    EXPECT_EQ(disc->OwnLocation(), UUBox(100, 100, 180, 180));
    EXPECT_EQ(disc->Visual()->Bounds(), UUBox(60, 60, 100, 100));
    EXPECT_EQ(fPane->AssetCount(), 1);
}

TEST_F(AssetMoleculeTest, DropOutsideTheVisiblePaneAreaDeselects) {
    // The area shows only the pane's left part (stage x below 150).
    fHost.fArea = UUBox(40, 30, 150, 270);
    DiscAsset* disc = AddDisc(1, UUBox(100, 100, 180, 180), AssetFlags::kMovable | AssetFlags::kRemovable);
    fHost.Select(disc);
    fHost.fLog.Take();
    // Moves the disc by 100 to stage box (200, 90, 240, 130). That is inside the view box but
    // wholly right of the area, which ends at 150.
    Drag(UUPoint(120, 110), UUPoint(220, 110));
    EXPECT_EQ(fHost.fLog.Take(), (Strings{"undo", "hide handles", "show handles", "select none"}));
    // The asset is removable and still kept: only a drop refused by the placement test deletes it,
    // not one that is merely out of sight.
    EXPECT_EQ(fPane->AssetCount(), 1);
    EXPECT_TRUE(fMolecules.back()->EnclosureBox().IsEmpty());
}

TEST_F(AssetMoleculeTest, SelectableButNotMovableAssetsSelectWithoutDragging) {
    // Resizable alone is enough to make an asset selectable, but a drag needs the movable flag.
    DiscAsset* fixed = AddDisc(1, UUBox(100, 100, 180, 180), AssetFlags::kResizable);
    DiscAsset* inert = AddDisc(2, UUBox(200, 100, 280, 180), 0);
    // Without any flags the molecule gets no interpreter, and SetSelected(true) has no effect on
    // it.
    EXPECT_EQ(inert->Molecule()->Interpreter(), nullptr);
    inert->Molecule()->SetSelected(true);
    EXPECT_FALSE(inert->Molecule()->IsSelected());

    Click(120, 110);
    fStage->Tick();
    EXPECT_EQ(fHost.fLog.Take(), Strings{"select 1"});
    Drag(UUPoint(120, 110), UUPoint(160, 130));
    // Not even an undo snapshot is taken, so the press on the selected asset never began a drag.
    EXPECT_TRUE(fHost.fLog.Take().empty());
    EXPECT_EQ(fixed->OwnLocation(), UUBox(100, 100, 180, 180));
}

TEST_F(AssetMoleculeTest, ClickingALayerZeroAssetBringsItToTheFront) {
    DiscAsset* back = AddDisc(1, UUBox(100, 100, 180, 180), AssetFlags::kMovable);
    // On the stage this disc covers x 120 to 160 and the first one 100 to 140, so a click at x 112
    // can only reach the first.
    DiscAsset* front = AddDisc(2, UUBox(140, 100, 220, 180), AssetFlags::kMovable);
    DiscAsset* layered = AddDisc(3, UUBox(300, 100, 380, 180), AssetFlags::kMovable, {}, 1);
    ASSERT_LT(back->Depth(), front->Depth());
    const int32_t layeredDepth = layered->Depth();

    Click(112, 110); // only the back disc is there
    fStage->Tick();
    // The click reorders the assets as well as selecting. The visual must take over the new depth,
    // or the stage would go on showing the old order.
    EXPECT_GT(back->Depth(), front->Depth());
    EXPECT_EQ(back->Visual()->Depth(), back->Depth());
    // The list runs from back to front: the disc that was in front is now its first entry.
    EXPECT_EQ(fPane->MiddleList().Begin().Value()->Get(), front);

    Click(220, 110);
    fStage->Tick();
    // An asset on another layer is selected by the click but keeps its depth.
    EXPECT_EQ(layered->Depth(), layeredDepth);
    EXPECT_EQ(fHost.fLog.Take(), (Strings{"select 1", "select 3"}));
}

// --- The placement test --------------------------------------------------------------------------

TEST_F(AssetMoleculeTest, PlacementTestAgainstTheViewBoxAndTheOverlayMask) {
    // A removable disc of 40 x 40 enclosure units; the view box is
    // (10, 10, 210, 160).
    struct Case {
        const char* fName;
        int32_t fMode;
        std::optional<UUBox> fCovered; // none: no mask
        UUPoint fTopLeft;  // enclosure
        bool fRemovable;
        bool fPasses;
    };
    const std::optional<UUBox> none;
    // Covers the view from x to its right edge over the full height: rightOf(80) covers half of a
    // disc at 60, and rightOf(60) all of it.
    const auto rightOf = [](int32_t x) {
        return std::optional<UUBox>(UUBox(x, kView.fTop, kView.fRight, kView.fBottom));
    };
    // Mode 0 needs some paint on the open page, mode 1 allows no paint on a covered part, and mode
    // 2 is content with any open pixel, even a clear one. At -27 the box ends at 13 and the view
    // starts at 10, so only a clear 3 x 3 corner is on the page. The covered box (95, 60, 100, 65)
    // is clear as well: its nearest point to the middle (80, 80) is about 21 away and the radius
    // is 20.
    const Case cases[] = {
        {"no mask, inside", 0, none, {60, 60}, true, true},
        {"no mask, wholly outside", 2, none, {220, 60}, true, false},
        {"no mask, mode 0 half out, paint on the page", 0, none, {190, 60}, true, true},
        {"no mask, mode 0 only a clear corner on the page", 0, none, {-27, -27}, true, false},
        {"no mask, mode 2 only a clear corner on the page", 2, none, {-27, -27}, true, true},
        {"mode 1 half out, clear pixels only outside", 1, none, {190, 60}, true, false},
        {"not removable counts as mode 1", 0, none, {190, 60}, false, false},
        {"mask, mode 1, paint on the open page", 1, rightOf(150), {60, 60}, true, true},
        {"mask, mode 1, paint over the covered part", 1, rightOf(150), {130, 60}, true, false},
        {"mask, mode 1, clear corner over the covered part", 1, UUBox(95, 60, 100, 65), {60, 60}, true, true},
        {"mask, mode 0, some paint on the open page", 0, rightOf(80), {60, 60}, true, true},
        {"mask, mode 0, all paint covered", 0, rightOf(60), {60, 60}, true, false},
        {"mask, mode 2, something open", 2, rightOf(99), {60, 60}, true, true},
        {"mask, mode 2, all covered", 2, rightOf(60), {60, 60}, true, false},
        {"mask, other mode", 5, rightOf(150), {60, 60}, true, false},
    };
    int32_t classKey = 10;
    for (const Case& c : cases) {
        // The mask lives in the host and would otherwise carry over into the next case.
        fHost.fMask.Reset();
        if (c.fCovered) MaskCovered(*c.fCovered);
        const uint32_t flags = AssetFlags::kMovable | (c.fRemovable ? AssetFlags::kRemovable : 0);
        // Each case gets a class key of its own. Earlier discs stay on the pane, and a shared key
        // would overwrite the behaviour stored for them.
        DiscAsset* disc = AddDisc(++classKey, UUBox(100, 100, 180, 180), flags, {100, 0, c.fMode});
        disc->Visual()->MoveTo(c.fTopLeft);
        EXPECT_EQ(disc->Molecule()->PlacementTest(), c.fPasses) << c.fName;
    }
}

// --- Flips and turns --------------------------------------------------------------------------------

TEST_F(AssetMoleculeTest, FlipsAndTurnsRedrawAsSeen) {
    DiscAsset* disc = AddDisc(1, UUBox(100, 100, 180, 180),
                              AssetFlags::kMovable | AssetFlags::kRotatable | AssetFlags::kFlippable);
    AssetVisual* visual = disc->Visual();
    // Stage corners of the box (100, 90, 140, 130) where the mark can be.
    const UUPoint topLeft(103, 93), topRight(136, 93), bottomLeft(103, 126), bottomRight(136, 126);
    // Ticks before reading, so that a change made just before the call has reached the stage. The
    // sample points lie 3 or 4 pixels inside the corners, well within the 10 x 10 mark.
    const auto markAt = [&](const UUPoint& p) {
        fStage->Tick();
        return StageRgb(p.fX, p.fY) == kBlue;
    };
    EXPECT_TRUE(markAt(topLeft));

    visual->FlipHorizontally();
    EXPECT_TRUE(disc->HorizFlip());
    // Checks the new corner and the old one, so that a mark left behind would be noticed.
    EXPECT_TRUE(markAt(topRight));
    EXPECT_FALSE(markAt(topLeft));
    visual->FlipHorizontally();
    visual->FlipVertically();
    EXPECT_TRUE(markAt(bottomLeft));
    visual->FlipVertically();

    visual->Turn();
    EXPECT_EQ(disc->Rotation(), 90);
    // One clockwise turn carries the top-left mark to the top right.
    EXPECT_TRUE(markAt(topRight));
    // Turned, a flip as seen toggles the asset's own other flip.
    visual->FlipHorizontally();
    // At 90 the asset's own axes lie crosswise to the screen, so left and right as seen are its
    // own top and bottom.
    EXPECT_FALSE(disc->HorizFlip());
    EXPECT_TRUE(disc->VertFlip());
    visual->FlipHorizontally();

    // From 90: rotation 0 with both flips toggled; then 90 again, flips kept.
    visual->Turn();
    // Rotation 0 with both flips looks the same as rotation 180, so the mark still goes on by a
    // quarter turn, from the top right to the bottom right.
    EXPECT_EQ(disc->Rotation(), 0);
    EXPECT_TRUE(disc->HorizFlip());
    EXPECT_TRUE(disc->VertFlip());
    EXPECT_TRUE(markAt(bottomRight));
    visual->Turn();
    EXPECT_EQ(disc->Rotation(), 90);
    EXPECT_TRUE(disc->HorizFlip());
    EXPECT_TRUE(disc->VertFlip());
    // Rotation 90 with both flips looks like 270. A fourth turn from here would bring the first
    // picture back.
    EXPECT_TRUE(markAt(bottomLeft));
    // Set by hand, because Turn goes from 90 to 0 and never reaches 180 by itself.
    disc->SetRotation(180);
    visual->Turn();
    EXPECT_EQ(disc->Rotation(), 270);
    visual->Turn();
    EXPECT_EQ(disc->Rotation(), 0);
    EXPECT_TRUE(disc->HorizFlip()) << "only a turn from 90 toggles the flips";
}

TEST_F(AssetMoleculeTest, RefusedTurnIsTakenBackOrDeletesARemovableAsset) {
    // 160 x 40 pane units at the pane's bottom edge: turned, it would stick
    // out of the view box.
    const uint32_t flags = AssetFlags::kMovable | AssetFlags::kRotatable;
    // On the enclosure the box is (60, 140, 140, 160), resting on the view's bottom edge. The
    // asset is not removable, so the placement test treats it as mode 1 although its class has
    // mode 0.
    DiscAsset* kept = AddDisc(1, UUBox(100, 260, 260, 300), flags);
    kept->Visual()->Turn();
    EXPECT_EQ(kept->Rotation(), 0);
    EXPECT_EQ(kept->OwnLocation(), UUBox(100, 260, 260, 300));
    EXPECT_EQ(kept->Visual()->Bounds(), UUBox(60, 140, 140, 160));

    // Removable assets keep their class's mode, so mode 1 is set here to have the turn refused.
    DiscAsset* removable = AddDisc(2, UUBox(100, 260, 260, 300), flags | AssetFlags::kRemovable, {0, 0, 1});
    fHost.Select(removable);
    fHost.fLog.Take();
    removable->Visual()->Turn();
    // Turn is called on the visual of the asset that is to go. Deleting it there and then would
    // destroy the object while its own method is still running.
    EXPECT_EQ(fPane->AssetCount(), 2) << "the deletion is posted, not done";
    fStage->Tick();
    EXPECT_EQ(fHost.fLog.Take(), Strings{"select none"});
    EXPECT_EQ(fPane->AssetCount(), 1);
}

TEST_F(AssetMoleculeTest, DeleteCommandOfAnAssetAlreadyGoneDoesNothing) {
    DiscAsset* disc = AddDisc(1, UUBox(100, 100, 180, 180), AssetFlags::kMovable | AssetFlags::kRemovable);
    AssetDeleteCommand command(disc);
    EXPECT_STREQ(command.Name().Text(), "AssetDeleteCommand");
    command.Post();
    // The same command is posted twice for one disc. The tick must delete the disc once and ignore
    // anything further, which the single "select none" confirms.
    command.Post();
    fStage->Tick();
    EXPECT_EQ(fPane->AssetCount(), 0);
    EXPECT_EQ(fHost.fLog.Take(), Strings{"select none"});
}

// --- Sizes -------------------------------------------------------------------------------------------

TEST_F(AssetMoleculeTest, BaseSizeAndHalfSizeClamps) {
    // 25% of the pane's smaller side (300) is 75 units, 37 on the stage at
    // half size (truncated by the mapping).
    DiscAsset* disc = AddDisc(1, UUBox(100, 100, 180, 180), AssetFlags::kResizable, {25, 0, 0});
    AssetMolecule* molecule = disc->Molecule();
    // 300 x 25 / 100 = 75 pane units, halved to 37.5 and cut to 37.
    EXPECT_EQ(molecule->BaseSize(), UUDelta(37, 37));
    // Limits: at least 37 / 16 = 2; at most the larger of 6 x 37 = 222 and
    // the area (320 x 240).
    EXPECT_EQ(molecule->ClampHalfSize(UUDelta(1, 1)), UUDelta(2, 2));
    // Lies between the limits and comes back unchanged.
    EXPECT_EQ(molecule->ClampHalfSize(UUDelta(100, 100)), UUDelta(100, 100));
    EXPECT_EQ(molecule->ClampHalfSize(UUDelta(400, 400)), UUDelta(320, 240));
    // Now 6 x 37 = 222 is larger than the area each way and becomes the upper limit.
    fHost.fArea = UUBox(0, 0, 100, 100);
    EXPECT_EQ(molecule->ClampHalfSize(UUDelta(400, 400)), UUDelta(222, 222));
    // Edition Korvad's upper limit is 6 x base alone, however large the area.
    fHost.fArea = UUBox(0, 0, 320, 240);
    // The edition is a global setting, not part of the fixture, so it outlives this test unless it
    // is set back at the end of these checks.
    SetEditionKind(EditionKind::kKorvad);
    EXPECT_EQ(molecule->ClampHalfSize(UUDelta(400, 400)), UUDelta(222, 222));
    EXPECT_EQ(molecule->ClampHalfSize(UUDelta(1, 1)), UUDelta(2, 2));
    SetEditionKind(EditionKind::kPlinkoro);
    // Here the area counts again: 320 and 240 are both larger than 222.
    EXPECT_EQ(molecule->ClampHalfSize(UUDelta(400, 400)), UUDelta(320, 240));
    SetEditionKind(EditionKind::kFenk);

    // A resize shown, then committed: the asset follows only the commit.
    molecule->ShowBox(UUBox(100, 90, 160, 150));
    // ShowBox only changes what is seen during a resize; the asset keeps its box until
    // SetVisualBox.
    EXPECT_EQ(disc->OwnLocation(), UUBox(100, 100, 180, 180));
    molecule->SetVisualBox(UUBox(100, 90, 160, 150));
    // The stage box is 60 x 60, which is 120 x 120 in pane units, with the corner unmoved at (100,
    // 100).
    EXPECT_EQ(disc->OwnLocation(), UUBox(100, 100, 220, 220));
}

// --- The drag interpreter ----------------------------------------------------------------------------

TEST(DragInterpreterTest, CallbacksFollowThePressAndTheTrackingEnd) {
    struct Recorder {
        void Press(const MMStageEvent&) { fLog.push_back("press"); }
        void Drag(const MMStageEvent&) { fLog.push_back("drag"); }
        // Logs the event's x so that the test can tell which event the release callback was given.
        void Release(const MMStageEvent& e) { fLog.push_back("release " + std::to_string(e.fPoint.x)); }
        Strings fLog;
    } recorder;
    // Made without the two objects it could be given; the test passes the events to HandleEvent
    // directly.
    DragInterpreter drag(nullptr, nullptr);
    using Callback = MouseEventClassCallback<Recorder>;
    // The interpreter owns its callbacks, but they only point at the recorder. The recorder is
    // declared first and so outlives them.
    drag.SetPressCallback(UUOwned<MouseEventCallback>(new Callback(&recorder, &Recorder::Press)));
    drag.SetDragCallback(UUOwned<MouseEventCallback>(new Callback(&recorder, &Recorder::Drag)));
    drag.SetReleaseCallback(UUOwned<MouseEventCallback>(new Callback(&recorder, &Recorder::Release)));

    EXPECT_FALSE(drag.HandleEvent(MMStageEvent::Mouse(1, plat::Point{1, 1}, 0))) << "a move starts nothing";
    EXPECT_TRUE(drag.HandleEvent(MMStageEvent::Mouse(2, plat::Point{2, 2}, kPress)));
    EXPECT_TRUE(drag.IsDragging());
    EXPECT_TRUE(drag.HandleEvent(MMStageEvent::Mouse(3, plat::Point{3, 3}, kHeld)));
    // False means that tracking has ended, not that the event was ignored: the release callback
    // has run.
    EXPECT_FALSE(drag.HandleEvent(MMStageEvent::Mouse(4, plat::Point{4, 4}, kRelease)));
    EXPECT_FALSE(drag.IsDragging());
    EXPECT_EQ(recorder.fLog, (Strings{"press", "drag", "release 4"}));

    // The mouse taken away mid-drag ends the drag with the last event.
    recorder.fLog.clear();
    drag.HandleEvent(MMStageEvent::Mouse(5, plat::Point{5, 5}, kPress));
    drag.HandleEvent(MMStageEvent::Mouse(6, plat::Point{6, 6}, kHeld));
    // Brings no event of its own, so the release is reported with the last one seen, at x 6.
    drag.MouseLeft();
    EXPECT_EQ(recorder.fLog, (Strings{"press", "drag", "release 6"}));
    EXPECT_FALSE(drag.IsTracking());
}

} // namespace

namespace {

// --- Asset pictures ------------------------------------------------------------------------------------

TEST_F(AssetMoleculeTest, AssetPictureTakesItsVisualsInterpreterAlong) {
    auto* picture = new AssetPicture(fScene, UUPoint(5, 5), 3);
    auto* interpreter = new MMSingleEventInterpreter(fStage);
    // Handed over here; the test must not delete the interpreter itself.
    picture->Visual()->SetMouseInterpreter(interpreter);
    // Deleting the picture deletes the interpreter (a leak otherwise).
    delete picture;
    // There is nothing to compare. The test fails by crashing on a double delete, or through a
    // leak checker if the interpreter is left behind.
    SUCCEED();
}

} // namespace

namespace {

// --- A clip-art asset ----------------------------------------------------------------------------------

// A blob file of one drawing: a red triangle standing on its art box's
// bottom edge, its apex at the top middle.
class ClipArtFile {
public:
    static constexpr int32_t kFileNumber = 0x52;
    // An entry's id has the file number in the upper 16 bits and the entry index in the lower:
    // 0x00520000 for entry 0.
    static constexpr int32_t kTriangle = kFileNumber << 16;

    ClipArtFile() {
        std::string pattern = "/tmp/asset-molecule-test-XXXXXX";
        // mkdtemp writes the folder's real name over the X's, so it needs the string's own buffer.
        // Expectations are used all through, since an assert cannot return from a constructor.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        fRoot = pattern + "/";
        aitest::WordStream s;
        s.ArtBox(0, 0, 100, 100).BeginLayer().LayerName("Art").FillColor(aitest::WordStream::Colour(255, 0, 0));
        // In the art box (0, 0, 100, 100) the base runs along the bottom and the apex is at (50,
        // 0), which leaves both upper corners of the box unpainted.
        s.MoveTo(0, 100).LineTo({{50, 0}, {100, 100}}).ClosePath().Fill().EndLayer().End();
        UUDirectory directory;
        EXPECT_TRUE(directory.Set(fRoot.c_str()));
        MMBlobResourceFile file;
        EXPECT_TRUE(file.Create(directory, "art.mmb", 1, kFileNumber));
        EXPECT_TRUE(file.SetBlobSizes(0, 0));
        EXPECT_TRUE(file.SetSubfileName(0, "Triangle"));
        EXPECT_TRUE(file.SetSubfileValue(0, 0));
        // Takes the stream's position as the entry's start, so it must come right before the words
        // are written.
        EXPECT_TRUE(file.SetEntryOffset(0, static_cast<uint32_t>(file.Stream().Tell())));
        EXPECT_TRUE(file.Stream().WriteLongs(s.Raw().data(), static_cast<int32_t>(s.Raw().size())));
        EXPECT_TRUE(file.SetEndOffset());
        EXPECT_TRUE(file.CloseWithChecksum(true));
        // Opened only after the file has been closed with its checksum.
        fLoader = MMBlobLoader::Open(directory, "art.mmb", true);
        EXPECT_NE(fLoader, nullptr);
    }
    ~ClipArtFile() {
        // The loader goes before the folder, so that the file is no longer in use when it is
        // removed.
        delete fLoader;
        std::filesystem::remove_all(fRoot);
    }

private:
    std::string fRoot;
    MMBlobLoader* fLoader = nullptr;
};

TEST_F(AssetMoleculeTest, ClipArtHitByPixelMissesTheClearCornersOfItsBox) {
    ClipArtFile art;
    // Puts the real clip-art maker in the place of the disc maker from SetUp, so the asset created
    // below is drawn from the blob file.
    ASSERT_TRUE(RegisterAIAssetKinds());
    AssetFields fields;
    fields.fAssetClass = 1;
    fields.fFlags = AssetFlags(AssetFlags::kMovable);
    fields.fLocation = UUBox(100, 100, 180, 180);
    fHost.fBehaviours[1] = {100, 1, 0};
    Asset* triangle = fPane->AddAsset(AssetFactory::Create(
        kAssetKindClipArt, *fPane, fields, {AssetConstructionInfo::kBlobID, ClipArtFile::kTriangle}));
    ASSERT_NE(triangle, nullptr);
    // Done by hand because AddDisc would cast the asset to a disc. The molecule is still entered
    // in both lists, so that TearDown deletes it.
    auto* molecule = new AssetMolecule(fHost, fMapping, *triangle, fHost.MakeSelectCommand(triangle));
    fMolecules.push_back(molecule);
    fSerials[molecule] = molecule->Serial();
    fStage->Tick();

    // Enclosure box (60, 60, 100, 100): the apex at (80, 60), the base along
    // the bottom.
    AssetVisual* visual = triangle->Visual();
    // These two points are in the upper corners beside the apex: inside the box, but clear.
    EXPECT_FALSE(visual->HitTest(61, 61));
    EXPECT_FALSE(visual->HitTest(98, 61));
    EXPECT_TRUE(visual->HitTest(80, 90));
    // At y 98 the left edge has come out to x 60 + (100 - 98) / 2 = 61, so 62 is just inside the
    // paint.
    EXPECT_TRUE(visual->HitTest(62, 98));
    EXPECT_EQ(StageRgb(120, 120), kRed);
    EXPECT_EQ(StageRgb(101, 91), kWhite);
    EXPECT_GT(CountAlpha(*visual->Cache()).fBetween, 0) << "the slanted edges are soft";
}

} // namespace

namespace {

// --- Asset buttons --------------------------------------------------------------------------------------

// A picture button as far as an asset button uses it.
class FakeButton : public MMMolecule {
public:
    FakeButton(MMBaseScene* scene, bool& deleted) : MMMolecule(scene), fDeleted(deleted) {}
    // Sets a flag that lives in the test, which can still be read when the button no longer
    // exists.
    ~FakeButton() override { fDeleted = true; }
    void SetHighlightSound(MMSoundID sound) { fEnterSound = sound; }
    void SetPressSound(MMSoundID sound) { fPressSound = sound; }

    // Starts at -1, so a sound that was never set shows up in the checks.
    MMSoundID fEnterSound = -1;
    MMSoundID fPressSound = -1;
    bool& fDeleted;
};

// A width x height picture of one colour in the collection.
MMPictureHandle Picture(MMBitmapPictureCollection& pictures, int32_t width, int32_t height, uint8_t grey) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width * height * 4), grey);
    // The fourth byte of each pixel is its transparency; 0 makes the picture opaque whatever the
    // grey is.
    for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0;
    const MMBitmap bitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, width, height), kMMDepth32, bytes.data(), width * 4);
    return pictures.StoreBitmapInFreeSlot(bitmap, nullptr);
}

TEST_F(AssetMoleculeTest, AssetButtonShowsAPictureCentredInItsCellOrAPhotoFittedToIt) {
    MMBitmapPictureCollection pictures(int16_t{4}, int16_t{0x60});
    const MMPictureHandle backgroundPicture = Picture(pictures, 120, 110, 0x40);
    const MMPictureHandle classPicture = Picture(pictures, 30, 20, 0x80);
    ASSERT_TRUE(backgroundPicture.IsSet() && classPicture.IsSet());

    bool buttonDeleted = false;
    // The asset button takes ownership below; the plain pointer is kept only to look at the fake
    // while the button lives.
    auto* fake = new FakeButton(fScene, buttonDeleted);
    auto* button = new AssetButton(fScene, UUOwned<AssetPicture>(new AssetPicture(fScene, backgroundPicture,
                                                                                  UUPoint(20, 20), 5)),
                                   UUOwned<FakeButton>(fake));
    EXPECT_EQ(button->Button(), fake);
    EXPECT_EQ(fake->fEnterSound, 0x06B00020);
    EXPECT_EQ(fake->fPressSound, 0x06B0001F);
    MMVisual* foreground = button->Foreground()->Visual();
    EXPECT_EQ(foreground->Position(), UUPoint(20, 20));
    // One above the background's depth of 5, so that the picture lies over its cell.
    EXPECT_EQ(foreground->Depth(), 6);
    ASSERT_NE(foreground->MouseInterpreter(), nullptr);

    // A 30 x 20 picture centred in the 110 x 100 cell; a press posts the
    // command.
    button->ShowPicture(classPicture,
                        MakeClassCommand("picked", fStage, &fHost, &TestHost::PlayEffect, int32_t{5}));
    // The cell starts at (20, 20), so x is 20 + (110 - 30) / 2 = 60 and y is 20 + (100 - 20) / 2 =
    // 60.
    EXPECT_EQ(foreground->Bounds(), UUBox(60, 60, 90, 80));
    EXPECT_TRUE(foreground->IsShown());
    EXPECT_TRUE(button->Background()->Visual()->IsShown());
    fWindow->Hide(); // the pane's window would take the click
    Click(70, 70);
    EXPECT_EQ(fHost.fLog.Take(), Strings{"sound 5"});

    // Photo mode: the pictures go, the photo takes the inset cell at the
    // photo's proportions.
    auto* photo = new MMVisualMolecule(fScene, UUOwned<MMVisual>(new MMSolidBoxVisual(
                                                   UUBox(0, 0, 1, 1), MMColor::MMColorFromRGB(0, 0, 0), 7)));
    button->Hide();
    EXPECT_FALSE(foreground->IsShown());
    // The photo starts as a 1 x 1 box; its size on the button comes from the proportions given
    // here, not from its visual.
    button->ShowPhoto(photo, UUDelta(200, 100));
    EXPECT_TRUE(button->InPhotoMode());
    UUBox fitted(24, 24, 130, 120);
    // Fits the inset cell of 106 x 96 to 2 : 1 with the helper called directly, so the photo must
    // come out at 106 x 53.
    FitBoxToAspect(fitted, UUDelta(200, 100));
    EXPECT_EQ(photo->Visual()->Bounds(), fitted);
    EXPECT_EQ(fitted.Width(), 2 * fitted.Height());
    EXPECT_FALSE(foreground->IsShown());
    EXPECT_FALSE(button->Background()->Visual()->IsShown());
    // In photo mode only the pictures go away. The button underneath stays, so the cell can still
    // be pressed.
    EXPECT_FALSE(fake->IsHidden());
    button->Hide();
    EXPECT_TRUE(fake->IsHidden());
    // Hiding the asset button hides the photo as well, although the photo does not belong to it.
    EXPECT_FALSE(photo->Visual()->IsShown());

    delete button;
    EXPECT_TRUE(buttonDeleted);
    // The photo was only lent to the button, so the test deletes it, and only after the button
    // that still pointed to it.
    delete photo;
}

} // namespace

// The design scene's undo, zoom and placing of new assets, on the themed
// stage without thread (800 x 600) with the sample disc's content pack and the sample
// birthday card: one snapshot of the pane's assets swapped back and forth,
// the unsaved count it keeps, a press that moves nothing taking none, a
// damaged snapshot that leaves the pane alone,
// showing a pane dropping the snapshot, the zoom toggle of a pane with two
// levels, and new assets within the pane's limits: replaced, made at once in
// their fixed place, or carried on the mouse and dropped where it is pressed.

#include "design/DesignScene.h"

#include "design/PaneSubScene.h"
#include "design/StampCommand.h"
#include "design/UISubScene.h"
#include "design/tests/DesignStageFixture.h"
#include "engine/MMCursor.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "foundation/AFCallback.h"
#include "foundation/UUMemory.h"
#include "framework/Application.h"
#include "project/AIAsset.h"
#include "project/Asset.h"
#include "project/AssetClassInfo.h"
#include "project/AssetMolecule.h"
#include "project/ContentCatalog.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using designtest::Row;
using designtest::Table;

// The pane area of the program's own layout (on the stage of the
// program's size), clear of the options panel on the left and the tool bar.
const UUBox kArea(PaneSubScene::kDefaultArea[0], PaneSubScene::kDefaultArea[1], PaneSubScene::kDefaultArea[2],
                  PaneSubScene::kDefaultArea[3]);

// Classes of the sample pack: clip art placed by the user, the pattern that
// fills the pane (limit 1), a calendar the card does not take.
constexpr int32_t kPartyClass = 100;
constexpr int32_t kPatternClass = 500;
constexpr int32_t kCalendarClass = 300;

// What a pane holds, back to front: class and box of each asset (a pane
// read back numbers its depths afresh, in the same order).
using Fingerprint = std::vector<std::tuple<int32_t, UUBox>>;

class Printer : public AssetProcessor {
public:
    bool Visit(Asset& asset) override {
        fPrint.emplace_back(asset.AssetClass(), asset.OwnLocation());
        fDepths.push_back(asset.Depth());
        return true;
    }
    Fingerprint fPrint;
    std::vector<int32_t> fDepths;
};

class DesignSceneUndoTest : public designtest::DiscDesignStageTest {
protected:
    void SetUp() override {
        DiscDesignStageTest::SetUp();
        ASSERT_TRUE(RegisterAIAssetKinds());
        ASSERT_TRUE(RegisterTextAssetKind());
        Row row(40);
        row.Point(0, kArea.fLeft, kArea.fTop).Point(4, kArea.fRight, kArea.fBottom);
        OpenTables({{16, Table{40, {row}}}});
        ASSERT_NO_FATAL_FAILURE(OpenEffectSounds());
        ASSERT_NO_FATAL_FAILURE(StartDesignScene(UUBox(0, 0, kDiscStageWidth, kDiscStageHeight)));
        ShowBirthdayCard();
        // The new-project road opens its first choice page over the stage
        // when the scene starts; the tests work on the card behind it.
        HideChoicePages();
        Paint();
        fApplication = std::make_unique<Application>(frameworktest::TestAllocator());
        fApplication->SetUnsaved(0);
    }
    void TearDown() override {
        DiscDesignStageTest::TearDown();
        fApplication.reset();
        AssetFactory::Unregister(kAssetKindText);
    }

    // The sample birthday card made current and drawn.
    void ShowBirthdayCard() {
        ASSERT_NO_FATAL_FAILURE(DiscDesignStageTest::ShowBirthdayCard());
        ASSERT_NE(fDesign->CurrentPane(), nullptr);
        Paint();
    }

    ProjectPane& Pane() const { return *fDesign->CurrentPane(); }
    Fingerprint Print() const {
        Printer printer;
        Pane().VisitBackToFront(printer);
        return printer.fPrint;
    }
    std::vector<int32_t> Depths() const {
        Printer printer;
        Pane().VisitBackToFront(printer);
        return printer.fDepths;
    }
    // Every asset of the shown pane has its molecule.
    bool AllShown() const {
        std::vector<Asset*> assets;
        class Lister : public AssetProcessor {
        public:
            explicit Lister(std::vector<Asset*>& out) : fOut(out) {}
            bool Visit(Asset& asset) override {
                fOut.push_back(&asset);
                return true;
            }
            std::vector<Asset*>& fOut;
        } lister(assets);
        Pane().VisitBackToFront(lister);
        for (Asset* asset : assets) {
            if (asset->Molecule() == nullptr) return false;
        }
        return fDesign->PaneSubScene()->Pane() == &Pane();
    }
    int32_t Unsaved() const { return fApplication->UnsavedCount(); }
    int32_t CountOf(int32_t classKey) const {
        AssetCounter counter(classKey);
        Pane().VisitBackToFront(counter);
        return counter.Count();
    }
    Asset* FirstOf(int32_t classKey) const {
        Asset* found = nullptr;
        FindThisClass finder(classKey, &found);
        Pane().VisitBackToFront(finder);
        return found;
    }
    // The front-most movable clip art of the middle list.
    Asset* FrontArt() const {
        Asset* front = nullptr;
        for (Asset* asset : Pane().ListRemovables()) {
            if (asset->Kind() == kAssetKindClipArt && asset->Layer() == 0 && asset->Flags().IsMovable() &&
                front == nullptr) {
                front = asset;
            }
        }
        return front;
    }
    // A click selects the asset (and brings it to the front of the middle
    // list, which takes no snapshot).
    void ClickOn(Asset* asset) {
        const UUPoint p = PointOn(asset);
        ASSERT_GE(p.fX, 0) << "no point of the asset takes the mouse";
        Click(p.fX, p.fY);
        ASSERT_EQ(fDesign->SelectedAsset(), asset);
    }
    // Drags the selected asset by (dx, dy) on the stage with the mouse; its
    // box in the pane afterwards.
    UUBox DragBy(Asset* asset, int32_t dx, int32_t dy) {
        const UUPoint p = PointOn(asset);
        EXPECT_GE(p.fX, 0) << "no point of the asset takes the mouse";
        Press(p.fX, p.fY);
        Drag(p.fX + dx / 2, p.fY + dy / 2);
        Drag(p.fX + dx, p.fY + dy);
        Release(p.fX + dx, p.fY + dy);
        return asset->OwnLocation();
    }
    // The blob id of entry i of a clip-art class.
    int32_t BlobOf(int32_t classKey, int32_t i) const {
        const auto* info = dynamic_cast<const AIAssetClassInfoBase*>(fDesign->TheCatalog()->FindAssetClass(classKey));
        return info ? info->BlobAt(i).fBlobID : -1;
    }
    AssetRestriction& RestrictionOf(int32_t classKey) {
        auto* list = const_cast<UUGrowableArray<AssetRestriction>*>(Pane().Restrictions());
        for (int32_t i = 0; list && i < list->Count(); ++i) {
            if (list->ItemAt(i)->fClassKey == classKey) return *list->ItemAt(i);
        }
        ADD_FAILURE() << "no restriction for " << classKey;
        static AssetRestriction none;
        return none;
    }
    StampCommand* Stamp() const {
        MMMouseVisualMolecule* molecule = fDesign->DragMolecule();
        return molecule ? dynamic_cast<StampCommand*>(molecule->Interpreter()->Command()) : nullptr;
    }

    std::unique_ptr<Application> fApplication;
};

// --- Undo --------------------------------------------------------------------------------------

TEST_F(DesignSceneUndoTest, UndoSwapsTheLastChangeBackAndForthAndKeepsTheUnsavedCount) {
    Asset* art = FrontArt();
    ASSERT_NE(art, nullptr);
    ClickOn(art);
    const Fingerprint shown = Print();
    // Nothing changed: nothing to undo, the project stays saved.
    fDesign->Undo();
    EXPECT_EQ(Print(), shown);
    EXPECT_EQ(Unsaved(), 0);
    EXPECT_EQ(fDesign->UndoSnapshot(), nullptr);

    // A press on the selected asset that does not move it is no change.
    ClickOn(art);
    EXPECT_EQ(fDesign->UndoSnapshot(), nullptr);
    EXPECT_EQ(Unsaved(), 0);

    // One move with the mouse: the state before its press is the snapshot.
    const UUBox before = art->OwnLocation();
    const UUBox moved = DragBy(art, 14, 10);
    ASSERT_NE(moved, before);
    EXPECT_EQ(Unsaved(), 1);
    ASSERT_NE(fDesign->UndoSnapshot(), nullptr);
    const Fingerprint afterMove = Print();

    // Ctrl+Z undoes.
    EXPECT_TRUE(fDesign->KeyDown(MMStageEvent::Character(0, DesignScene::kCtrlZ, 0).fPayload));
    EXPECT_EQ(Print(), shown) << "the move undone";
    EXPECT_EQ(Unsaved(), 0) << "one change undone is none";
    EXPECT_EQ(fDesign->SelectedAsset(), nullptr);
    EXPECT_TRUE(AllShown()) << "the pane is shown again with its molecules";
    fDesign->Undo();
    EXPECT_EQ(Print(), afterMove) << "a second undo redoes";
    EXPECT_EQ(Unsaved(), 1);

    // A second change (a deletion through the manipulators' callback):
    // only it is undone, and the project stays unsaved both ways.
    Asset* doomed = FrontArt();
    ASSERT_NE(doomed, nullptr);
    const UUOwned<AFCallback> callback = fDesign->MakeUndoSnapshotCallback();
    ASSERT_TRUE(callback.IsSet());
    callback->Invoke();
    delete doomed->Molecule();
    (void)Pane().RemoveAsset(doomed);
    EXPECT_EQ(Unsaved(), 2);
    fDesign->Undo();
    EXPECT_EQ(Print(), afterMove) << "the deleted asset is back, the move stays";
    EXPECT_EQ(Unsaved(), 2);
    fDesign->Undo();
    EXPECT_EQ(static_cast<int32_t>(Print().size()), static_cast<int32_t>(afterMove.size()) - 1);
    EXPECT_EQ(Unsaved(), 2);
    EXPECT_TRUE(AllShown());
}

TEST_F(DesignSceneUndoTest, ASnapshotThatCannotBeReadBackLeavesThePaneAsItWas) {
    Asset* art = FrontArt();
    ASSERT_NE(art, nullptr);
    ClickOn(art);
    (void)DragBy(art, 10, 6);
    ASSERT_EQ(Unsaved(), 1);
    FSGrowableMemory* snapshot = fDesign->UndoSnapshot();
    ASSERT_NE(snapshot, nullptr);
    const std::vector<uint8_t> good(snapshot->Data(), snapshot->Data() + snapshot->Size());
    ASSERT_GT(good.size(), 40u);

    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Damage> damages;
    damages.push_back({"cut in the middle of a record", {good.begin(), good.begin() + good.size() / 2}});
    std::vector<uint8_t> counted = good;
    counted[0] = 0xFF; // far more assets than the block holds
    counted[1] = 0x7F;
    damages.push_back({"a count the block cannot hold", counted});
    std::vector<uint8_t> scrambled = good;
    for (size_t i = 4; i < scrambled.size(); i += 3) scrambled[i] ^= 0xA5;
    damages.push_back({"scrambled records", scrambled});
    damages.push_back({"nothing but the count", {good.begin(), good.begin() + 4}});

    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const Fingerprint present = Print();
        const std::vector<int32_t> depths = Depths();
        snapshot = fDesign->UndoSnapshot();
        ASSERT_NE(snapshot, nullptr);
        snapshot->Clear();
        ASSERT_TRUE(snapshot->Write(damage.bytes.data(), static_cast<int32_t>(damage.bytes.size())));
        snapshot->Seek(0, kUUSeekBegin);
        fDesign->Undo();
        EXPECT_EQ(Print(), present) << "the pane keeps its assets";
        EXPECT_EQ(Depths(), depths) << "at their depths";
        EXPECT_EQ(Unsaved(), 1) << "nothing was undone";
        EXPECT_NE(fDesign->UndoSnapshot(), nullptr) << "the snapshot stays";
        EXPECT_TRUE(AllShown());
    }
    // A good snapshot put back undoes as ever.
    snapshot = fDesign->UndoSnapshot();
    snapshot->Clear();
    ASSERT_TRUE(snapshot->Write(good.data(), static_cast<int32_t>(good.size())));
    snapshot->Seek(0, kUUSeekBegin);
    const Fingerprint moved = Print();
    fDesign->Undo();
    EXPECT_NE(Print(), moved);
    EXPECT_EQ(Unsaved(), 0);
}

TEST_F(DesignSceneUndoTest, ShowingAPaneMakesTheLastChangePermanent) {
    for (const bool samePane : {false, true}) {
        SCOPED_TRACE(samePane ? "the same pane again" : "another pane");
        fDesign->ShowPane(0, 0);
        fDesign->SaveUndoSnapshot();
        ASSERT_NE(fDesign->UndoSnapshot(), nullptr);
        fDesign->ShowPane(0, samePane ? 0 : 1);
        EXPECT_EQ(fDesign->UndoSnapshot(), nullptr);
        const Fingerprint shown = Print();
        const int32_t unsaved = Unsaved();
        fDesign->Undo();
        EXPECT_EQ(Print(), shown);
        EXPECT_EQ(Unsaved(), unsaved);
    }
}

// Clearing a zoomed pane takes the snapshot and then goes back to the first
// zoom level: the zoom changes only the view, so the change stays undoable.
TEST_F(DesignSceneUndoTest, AZoomChangeKeepsTheSnapshot) {
    ASSERT_TRUE(fDesign->ChangeZoom());
    const Fingerprint before = Print();
    Asset* art = FrontArt();
    ASSERT_NE(art, nullptr);
    fDesign->SaveUndoSnapshot();
    delete art->Molecule();
    (void)Pane().RemoveAsset(art);
    ASSERT_TRUE(fDesign->ChangeZoom());
    EXPECT_EQ(Pane().Zoom(), Pane().FirstZoom());
    ASSERT_NE(fDesign->UndoSnapshot(), nullptr);
    fDesign->Undo();
    EXPECT_EQ(Print(), before);
    EXPECT_EQ(Unsaved(), 0);
    EXPECT_TRUE(AllShown());
}

// --- Zoom --------------------------------------------------------------------------------------

TEST_F(DesignSceneUndoTest, ChangeZoomTogglesAPaneWithTwoLevelsAndLeavesAnyOtherAlone) {
    ProjectPane& pane = Pane();
    ASSERT_TRUE(pane.CanZoom());
    PaneSubScene* sub = fDesign->PaneSubScene();
    const UUBox normal = sub->ViewBox();
    EXPECT_TRUE(fDesign->ChangeZoom());
    EXPECT_EQ(pane.Zoom(), pane.SecondZoom());
    EXPECT_EQ(sub->ViewBox(), pane.ZoomedViewBox()) << "the pane is shown again at the new zoom";
    EXPECT_NE(sub->ViewBox(), normal);
    EXPECT_TRUE(AllShown());
    EXPECT_TRUE(fDesign->ChangeZoom());
    EXPECT_EQ(pane.Zoom(), pane.FirstZoom());
    EXPECT_EQ(sub->ViewBox(), normal);

    // A pane whose two levels are the same never changes; its snapshot stays.
    UUGrowableArray<PanePlacement> placements;
    PanePlacement first = pane.Placement(0);
    first.fZoomedLevel = first.fZoomLevel;
    placements.InsertAt(0, first);
    pane.SetPlacements(placements);
    fDesign->SaveUndoSnapshot();
    EXPECT_FALSE(fDesign->ChangeZoom());
    EXPECT_EQ(pane.Zoom(), pane.FirstZoom());
    EXPECT_NE(fDesign->UndoSnapshot(), nullptr);
}

// --- Placing new assets ------------------------------------------------------------------------

TEST_F(DesignSceneUndoTest, AddAssetKeepsThePanesLimitsAndReplacesTheOneOfALimitOfOne) {
    // A class the pane does not take: nothing at all.
    ForgetSound();
    const Fingerprint shown = Print();
    fDesign->AddAsset(kCalendarClass, AssetConstructionInfo{});
    EXPECT_EQ(Print(), shown);
    EXPECT_FALSE(fDesign->IsCarryingAsset());
    EXPECT_EQ(fDesign->UndoSnapshot(), nullptr);
    EXPECT_EQ(LastSound(), kMarkerSound);

    // A limit above 1 that is reached (the card's front has three party
    // things): refused with a sound, no snapshot; one below it, carried.
    const AssetConstructionInfo cake{AssetConstructionInfo::kBlobID, BlobOf(kPartyClass, 1)};
    ASSERT_EQ(CountOf(kPartyClass), 3);
    RestrictionOf(kPartyClass).fLimit = 3;
    fDesign->AddAsset(kPartyClass, cake);
    EXPECT_EQ(LastSound(), DesignScene::kAssetRefusedSound);
    EXPECT_FALSE(fDesign->IsCarryingAsset());
    EXPECT_EQ(Print(), shown);
    EXPECT_EQ(fDesign->UndoSnapshot(), nullptr);
    EXPECT_EQ(Unsaved(), 0);
    RestrictionOf(kPartyClass).fLimit = 4;
    fDesign->AddAsset(kPartyClass, cake);
    EXPECT_TRUE(fDesign->IsCarryingAsset());
    // Another pane shown (here the same one again) ends the carrying: the
    // asset was picked for the pane that went.
    fDesign->ShowPane(0, 0);
    EXPECT_FALSE(fDesign->IsCarryingAsset());

    // The pattern (limit 1, filling the pane): the new one takes the old
    // one's place at once; undo brings the old one back.
    Asset* old = FirstOf(kPatternClass);
    ASSERT_NE(old, nullptr);
    const UUBox oldBox = old->Location();
    const int32_t oldBlob = static_cast<AIBaseAsset*>(old)->BlobID();
    const int32_t newBlob = BlobOf(kPatternClass, 1);
    ASSERT_NE(newBlob, oldBlob);
    fDesign->AddAsset(kPatternClass, AssetConstructionInfo{AssetConstructionInfo::kBlobID, newBlob});
    EXPECT_FALSE(fDesign->IsCarryingAsset());
    EXPECT_EQ(CountOf(kPatternClass), 1);
    Asset* pattern = FirstOf(kPatternClass);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(static_cast<AIBaseAsset*>(pattern)->BlobID(), newBlob);
    EXPECT_EQ(pattern->Location(), oldBox);
    EXPECT_NE(pattern->Molecule(), nullptr);
    EXPECT_EQ(fDesign->SelectedAsset(), pattern);
    EXPECT_EQ(LastSound(), DesignScene::kAssetPlacedSound);
    EXPECT_EQ(Unsaved(), 1);
    fDesign->Undo();
    ASSERT_EQ(CountOf(kPatternClass), 1);
    EXPECT_EQ(static_cast<AIBaseAsset*>(FirstOf(kPatternClass))->BlobID(), oldBlob);
    EXPECT_EQ(Print(), shown);
    EXPECT_EQ(Unsaved(), 0);
}

TEST_F(DesignSceneUndoTest, AFixedPlaceClassIsMadeAtOnceOnAPaneWithoutOne) {
    fDesign->ShowPane(0, 1);
    ASSERT_EQ(CountOf(kPatternClass), 0);
    const int32_t count = Pane().AssetCount();
    fDesign->AddAsset(kPatternClass, AssetConstructionInfo{AssetConstructionInfo::kBlobID, BlobOf(kPatternClass, 0)});
    EXPECT_FALSE(fDesign->IsCarryingAsset());
    EXPECT_EQ(Pane().AssetCount(), count + 1);
    Asset* pattern = FirstOf(kPatternClass);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->Location(), Pane().Box()) << "a pattern fills the pane";
    EXPECT_EQ(pattern->Layer(), RestrictionOf(kPatternClass).fLayer);
    EXPECT_EQ(LastSound(), DesignScene::kAssetPlacedSound);
    fDesign->Undo();
    EXPECT_EQ(Pane().AssetCount(), count);
}

TEST_F(DesignSceneUndoTest, AnyOtherClassIsCarriedOnTheMouseAndDroppedCentredOnThePress) {
    const UUBox window = fDesign->PaneSubScene()->Window();
    const int32_t count = Pane().AssetCount();
    const AssetConstructionInfo balloon{AssetConstructionInfo::kBlobID, BlobOf(kPartyClass, 0)};

    // Picked: carried, nothing changed yet. The carried picture has the
    // asset's size on the screen, which follows the zoom; its size in the
    // pane does not.
    fDesign->AddAsset(kPartyClass, balloon);
    ASSERT_TRUE(fDesign->IsCarryingAsset());
    ASSERT_NE(Stamp(), nullptr);
    EXPECT_EQ(fDesign->UndoSnapshot(), nullptr);
    EXPECT_EQ(Unsaved(), 0);
    const UUBox& paneBox = Pane().Box();
    const int32_t side = std::min(paneBox.Width(), paneBox.Height()) * 30 / 100; // the class's 30 per cent
    EXPECT_NEAR(Stamp()->Width(), side, 1);
    EXPECT_EQ(Stamp()->Height(), Stamp()->Width());
    ASSERT_NE(fDesign->DragCursor(), nullptr);
    const UUBox picture = fDesign->DragCursor()->Visual()->Bounds();
    const UUDelta onScreen = Pane().ViewMapping().MapDelta(UUDelta(Stamp()->Width(), Stamp()->Height()));
    EXPECT_EQ(picture.Width(), std::abs(onScreen.fDx));
    EXPECT_EQ(picture.Height(), std::abs(onScreen.fDy));
    const int32_t width = Stamp()->Width();
    const int32_t normalPicture = picture.Width();
    ASSERT_TRUE(fDesign->ChangeZoom());
    fDesign->AddAsset(kPartyClass, balloon);
    ASSERT_NE(Stamp(), nullptr);
    EXPECT_EQ(Stamp()->Width(), width);
    EXPECT_GT(fDesign->DragCursor()->Visual()->Bounds().Width(), normalPicture);
    fDesign->EndAssetDrag();
    ASSERT_TRUE(fDesign->ChangeZoom());

    // Pressed off the page, far enough for no part of the asset to reach
    // it: refused, nothing added, nothing to undo.
    fDesign->AddAsset(kPartyClass, balloon);
    const UUPoint off(window.fLeft - normalPicture / 2 - 2, window.fTop + 5);
    ASSERT_GE(off.fX, 0);
    Press(off.fX, off.fY);
    EXPECT_FALSE(fDesign->IsCarryingAsset());
    EXPECT_EQ(LastSound(), DesignScene::kAssetRefusedSound);
    EXPECT_EQ(Pane().AssetCount(), count);
    EXPECT_EQ(fDesign->UndoSnapshot(), nullptr);
    Release(off.fX, off.fY);

    // Pressed on the page: made there, centred on the press, selected.
    fDesign->AddAsset(kPartyClass, balloon);
    const UUPoint at((window.fLeft + window.fRight) / 2, (window.fTop + window.fBottom) / 2);
    Press(at.fX, at.fY);
    Release(at.fX, at.fY);
    EXPECT_FALSE(fDesign->IsCarryingAsset());
    EXPECT_EQ(fDesign->DragCursor(), nullptr);
    ASSERT_EQ(Pane().AssetCount(), count + 1);
    Asset* made = fDesign->SelectedAsset();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->AssetClass(), kPartyClass);
    EXPECT_EQ(static_cast<AIBaseAsset*>(made)->BlobID(), balloon.fValue);
    // The clip art fits its own proportions into the carried square.
    const UUBox box = made->OwnLocation();
    EXPECT_EQ(std::max(box.Width(), box.Height()), width);
    EXPECT_LE(std::min(box.Width(), box.Height()), width);
    const UUBox shown = made->Molecule()->StageBox();
    EXPECT_NEAR((shown.fLeft + shown.fRight) / 2, at.fX, 1);
    EXPECT_NEAR((shown.fTop + shown.fBottom) / 2, at.fY, 1);
    EXPECT_EQ(LastSound(), DesignScene::kAssetPlacedSound);
    EXPECT_EQ(Unsaved(), 1);
    fDesign->Undo();
    EXPECT_EQ(Pane().AssetCount(), count);
    EXPECT_EQ(Unsaved(), 0);

    // The class's limit holds at the drop too: reached while the asset was
    // carried, the drop is refused and changes nothing.
    RestrictionOf(kPartyClass).fLimit = CountOf(kPartyClass) + 1;
    fDesign->AddAsset(kPartyClass, balloon);
    ASSERT_TRUE(fDesign->IsCarryingAsset());
    RestrictionOf(kPartyClass).fLimit = CountOf(kPartyClass);
    FSGrowableMemory* redo = fDesign->UndoSnapshot();
    Press(at.fX, at.fY);
    Release(at.fX, at.fY);
    EXPECT_FALSE(fDesign->IsCarryingAsset());
    EXPECT_EQ(LastSound(), DesignScene::kAssetRefusedSound);
    EXPECT_EQ(Pane().AssetCount(), count);
    EXPECT_EQ(fDesign->UndoSnapshot(), redo);
    EXPECT_EQ(Unsaved(), 0);
    RestrictionOf(kPartyClass).fLimit = 0;

    // Leaving the scene while carrying takes the drop box and the picture.
    fDesign->AddAsset(kPartyClass, balloon);
    ASSERT_TRUE(fDesign->IsCarryingAsset());
    LeaveDesignScene();
    EXPECT_FALSE(fDesign->IsCarryingAsset());
    EXPECT_EQ(fDesign->DragCursor(), nullptr);
}

} // namespace

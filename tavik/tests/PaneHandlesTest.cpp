// Pane manipulator handles on the item tests' pictures: placing by the
// centre, the press, hold and release of each kind with its flags, the
// actions on the pane molecule and the design screen, the move handle
// handing every event to the molecule, and the selection frame's drawing.

#include "tavik/design/PaneHandles.h"

#include "tavik/design/PaneFrameVisual.h"
#include "tavik/design/PaneMolecule.h"
#include "tavik/pages/Pane.h"
#include "tavik/tests/ItemFixture.h"
#include "tavik/tests/PaneHostFixture.h"
#include "zibs/tests/ProjectFileBytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavik {
namespace {

using itemfixture::Pic;

constexpr int16_t kPress = kMouseDown | kMouseWentDown;
constexpr int16_t kHeld = kMouseDown;
constexpr int16_t kRelease = kMouseWentUp;

// Picture 0 of file 2: 21 x 11, opaque.
int32_t WidePic() {
    return MakeFirstGenID(2, 0);
}

class PaneHandlesTest : public itemfixture::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        std::vector<uint8_t> pixels(21 * 11, 9);
        ASSERT_TRUE(WriteFirstGenFile(fFolder, "handle.mmp", kFirstGenPictureKind, 2,
                                      {BuildPictureEntry(21, 11, true, nullptr, pixels.data())}));
        ASSERT_NE(MMPictureLoader::Open(fFolder, "handle.mmp"), nullptr);
        // A calendar and a photo on the page, both selectable in tool mode 3.
        fPane.SetCalendarDate(Pane::kCalendarSlot, 1, 3, 2027, false);
        projectfiletest::WriteBmp(fPath + "photo.bmp", 0x2080FF);
        ASSERT_TRUE(fPane.SetPhotoFromFile(Pane::kPhotoSlot, fPath + "photo.bmp", false));
        fHost.mode = 3;
    }

    // A handle of the kind centred at (100, 50) on the wide picture (picture
    // 1 of the item file lit), layer 60.
    std::unique_ptr<PaneMolManipulatorVisual> Handle(int32_t kind, int32_t dragsSelection, int32_t releaseInside,
                                                     int32_t picture = WidePic()) {
        return std::make_unique<PaneMolManipulatorVisual>(&fMolecule, MMShortPoint{100, 50}, picture, Pic(1), nullptr,
                                                          60, kind, dragsSelection, releaseInside);
    }
    static int32_t Mouse(PaneMolManipulatorVisual& handle, MMShortPoint p, int16_t flags) {
        return handle.HandleMouse({p.x, p.y, flags});
    }

    RecordingPaneHost fHost;
    Pane fPane;
    PaneMolecule fMolecule{&fHost, zibs::Pair(0, 0), zibs::Pair(400, 300), &fPane};
    const MMShortPoint kOn{100, 50};
    const MMShortPoint kOff{200, 200};
};

TEST_F(PaneHandlesTest, AHandleLiesCentredOnItsPoint) {
    const struct {
        int32_t picture;
        MMShortPoint centre;
        MMShortPoint topLeft;
    } cases[] = {
        {WidePic(), {100, 50}, {90, 45}},
        {WidePic(), {-3, -3}, {-13, -8}},
        {Pic(0), {0, 0}, {-10, -5}},
        {-1, {30, 40}, {30, 40}}, // no picture: the point itself
    };
    for (const auto& c : cases) {
        PaneMolManipulatorVisual handle(&fMolecule, c.centre, c.picture, -1, nullptr, 60, 3, 0, 1);
        EXPECT_EQ(handle.Position(), c.topLeft) << c.centre.x << "," << c.centre.y;
        EXPECT_EQ(handle.Layer(), 60);
        ASSERT_NE(handle.MouseInterpreter(), nullptr) << "a handle makes its own interpreter";
        ASSERT_NE(handle.HoverCursor(), nullptr);
        ASSERT_NE(handle.DragCursor(), nullptr);
    }
    PaneMolManipulatorVisual handle(&fMolecule, MMShortPoint{0, 0}, WidePic(), -1, nullptr, 60, 3, 0, 1);
    handle.MoveCentreTo(MMShortPoint{11, 6});
    EXPECT_EQ(handle.Position(), (MMShortPoint{1, 1}));
}

TEST_F(PaneHandlesTest, ADeleteHandleReleasedOnItselfDeletesTheSelection) {
    ASSERT_TRUE(fMolecule.SelectSlot(Pane::kPhotoSlot));
    auto handle = Handle(PaneMolManipulatorVisual::kDeleteKind, 0, 1);
    EXPECT_EQ(Mouse(*handle, kOn, kPress), 1);
    EXPECT_TRUE(handle->IsDragging());
    EXPECT_TRUE(handle->IsHighlighted());
    EXPECT_EQ(Mouse(*handle, kOn, kHeld), 0) << "a handle that does not drag the selection lets the mouse go";
    // Released off the picture: nothing happens, the drag goes on.
    EXPECT_EQ(Mouse(*handle, kOff, kRelease), 0);
    EXPECT_TRUE(handle->IsDragging());
    EXPECT_TRUE(handle->IsHighlighted());
    EXPECT_NE(fPane.FindAssetOfKind(Pane::kPhotoSlot, false), nullptr);
    // Released on it: the selection goes.
    EXPECT_EQ(Mouse(*handle, kOn, kRelease), 0);
    EXPECT_FALSE(handle->IsDragging());
    EXPECT_FALSE(handle->IsHighlighted());
    EXPECT_EQ(fPane.FindAssetOfKind(Pane::kPhotoSlot, false), nullptr);
    EXPECT_EQ(fHost.calls["refusal"], 0);
    // With nothing selected the molecule only refuses.
    EXPECT_EQ(Mouse(*handle, kOn, kPress), 1);
    EXPECT_EQ(Mouse(*handle, kOn, kRelease), 0);
    EXPECT_EQ(fHost.calls["refusal"], 1);
}

TEST_F(PaneHandlesTest, AHandleThatTakesAnyReleaseActsWhereverItFalls) {
    auto handle = Handle(PaneMolManipulatorVisual::kStopSoundKind, 0, 0);
    EXPECT_EQ(Mouse(*handle, kOn, kPress), 1);
    EXPECT_EQ(Mouse(*handle, kOff, kRelease), 0);
    EXPECT_FALSE(handle->IsDragging());
    EXPECT_EQ(fHost.calls["stop sound"], 1);
    // A release without a press before it does nothing.
    EXPECT_EQ(Mouse(*handle, kOn, kRelease), 0);
    EXPECT_EQ(fHost.calls["stop sound"], 1);
}

TEST_F(PaneHandlesTest, APressThatMissesAPlainHandleChangesNothing) {
    // Picture 2 of the item file is transparent on its left half: (82, 50)
    // is inside the box, off the picture.
    auto handle = Handle(3, 1, 1, Pic(2));
    const MMShortPoint clear{82, 50};
    EXPECT_EQ(Mouse(*handle, clear, kPress), 0);
    EXPECT_FALSE(handle->IsDragging());
    EXPECT_FALSE(handle->IsHighlighted());
    EXPECT_EQ(Mouse(*handle, clear, kHeld), 0);
    EXPECT_EQ(Mouse(*handle, clear, kRelease), 0);
    // On the picture: it lights up and keeps the mouse while held.
    ASSERT_TRUE(fMolecule.SelectSlot(Pane::kCalendarSlot));
    EXPECT_EQ(Mouse(*handle, MMShortPoint{105, 50}, kPress), 1);
    EXPECT_TRUE(handle->IsHighlighted());
    EXPECT_EQ(Mouse(*handle, kOff, kHeld), 1);
    // Leaving turns the light off; the drag goes on until a release that
    // counts, and a plain handle runs no action.
    handle->MouseInterpreter()->MouseLeft();
    EXPECT_FALSE(handle->IsHighlighted());
    EXPECT_TRUE(handle->IsDragging());
    EXPECT_EQ(Mouse(*handle, MMShortPoint{105, 50}, kRelease), 0);
    EXPECT_FALSE(handle->IsDragging());
    EXPECT_NE(fPane.FindAssetOfKind(Pane::kCalendarSlot, false), nullptr);
    EXPECT_EQ(fHost.calls["stop sound"], 0);
}

TEST_F(PaneHandlesTest, AHandleThatDragsTheSelectionNotesWhereItStarts) {
    ASSERT_TRUE(fMolecule.SelectSlot(Pane::kCalendarSlot));
    const zibs::Box box = fMolecule.SlotScreenBox(Pane::kCalendarSlot);
    auto handle = Handle(3, 1, 1);
    EXPECT_EQ(Mouse(*handle, kOn, kPress), 1);
    EXPECT_EQ(fMolecule.DragAnchor(),
              zibs::Pair(box.fLeft + zibs::Half(box.Width()), box.fTop + zibs::Half(box.Height())));
}

TEST_F(PaneHandlesTest, AMoveHandleAnswersWhatTheMoleculesTrackingAnswers) {
    // The page has no text: the molecule ends the editing at the press and
    // answers 0 for every event.
    fHost.editing = true;
    auto handle = Handle(PaneMolManipulatorVisual::kMoveKind, 0, 1);
    EXPECT_EQ(Mouse(*handle, kOn, kPress), 0);
    EXPECT_TRUE(handle->IsDragging());
    EXPECT_EQ(fHost.calls["end editing"], 1);
    EXPECT_EQ(fHost.calls["mouse state"], 1);
    EXPECT_EQ(Mouse(*handle, kOff, kHeld), 0);
    EXPECT_TRUE(handle->IsDragging());
    EXPECT_EQ(Mouse(*handle, kOff, kRelease), 0);
    EXPECT_TRUE(handle->IsDragging()) << "a release off the handle does not count";
    EXPECT_EQ(Mouse(*handle, kOn, kRelease), 0);
    EXPECT_FALSE(handle->IsDragging());
    EXPECT_EQ(fHost.calls["mouse state"], 4);
    EXPECT_TRUE(fHost.editedSlots.empty());
}

TEST_F(PaneHandlesTest, TheMoleculeOwnsItsHandlesAndDropsThemWithTheFrame) {
    ASSERT_TRUE(fMolecule.SelectSlot(Pane::kCalendarSlot));
    fMolecule.SetSelectionHandle(0, Handle(PaneMolManipulatorVisual::kMoveKind, 0, 1));
    fMolecule.SetSelectionHandle(4, Handle(PaneMolManipulatorVisual::kDeleteKind, 0, 1));
    fMolecule.SetSelectionHandle(5, Handle(3, 0, 1)); // no such place: deleted
    EXPECT_NE(fMolecule.SelectionHandle(0), nullptr);
    EXPECT_NE(fMolecule.SelectionHandle(4), nullptr);
    EXPECT_EQ(fMolecule.SelectionHandle(5), nullptr);
    fMolecule.RemoveSelectionFrame();
    for (int32_t place = 0; place < PaneMolecule::kHandleCount; ++place) {
        EXPECT_EQ(fMolecule.SelectionHandle(place), nullptr) << place;
    }
    // A new selection starts without handles.
    fMolecule.SetSelectionHandle(1, Handle(3, 0, 1));
    ASSERT_TRUE(fMolecule.SelectSlot(Pane::kCalendarSlot));
    EXPECT_EQ(fMolecule.SelectionHandle(1), nullptr);
}

TEST_F(PaneHandlesTest, AFrameRepeatsItsPictureAlongTheEdgesOrOutlinesTheBox) {
    std::unique_ptr<MMArtist> artist = MMArtist::Create(MMShortBox{0, 0, 160, 100}, nullptr, false);
    ASSERT_NE(artist, nullptr);
    const auto pixel = [&artist](int x, int y) { return *artist->PixelMap().PixelAddress(x, y); };
    const MMShortBox box{10, 10, 110, 60};
    // Picture 0 of the item file: 20 x 10 of colour 5, a band 10 thick.
    artist->FillBox(artist->Bounds(), 1);
    PaneFrameVisual framed(Pic(0), box, 50);
    framed.Draw(*artist, artist->Bounds());
    for (const auto& p : {MMShortPoint{10, 10}, MMShortPoint{109, 19}, MMShortPoint{10, 59}, MMShortPoint{19, 35},
                          MMShortPoint{100, 35}, MMShortPoint{109, 50}}) {
        EXPECT_EQ(pixel(p.x, p.y), 5) << p.x << "," << p.y;
    }
    for (const auto& p : {MMShortPoint{20, 20}, MMShortPoint{99, 49}, MMShortPoint{9, 10}, MMShortPoint{110, 60}}) {
        EXPECT_EQ(pixel(p.x, p.y), 1) << p.x << "," << p.y;
    }
    // Without its picture: a one-pixel outline.
    artist->FillBox(artist->Bounds(), 1);
    PaneFrameVisual outlined(-1, box, 50);
    outlined.Draw(*artist, artist->Bounds());
    EXPECT_EQ(pixel(10, 35), PaneFrameVisual::kOutlineColor);
    EXPECT_EQ(pixel(109, 35), PaneFrameVisual::kOutlineColor);
    EXPECT_EQ(pixel(11, 35), 1);
    EXPECT_EQ(framed.HitBox(), MMShortBox{}) << "a frame never takes the mouse";
}

} // namespace
} // namespace tavik

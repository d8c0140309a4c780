#include "zibs/design/AssetVisual.h"

#include "platform/tests/GuiTestSupport.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/tests/PaneMoleculeFixture.h"

#include <gtest/gtest.h>

namespace zibs::test {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
// The test photograph's colour.
constexpr uint32_t kPhotoColour = 0x2080FF;

class AssetVisualTest : public PaneMoleculeFixture {
protected:
    PhotoAsset* AddPhoto(Pane& pane) {
        EXPECT_TRUE(pane.SetPhotoFromFile(Pane::kPrintPhotoSlot, fFolder + "beach.bmp", false));
        return dynamic_cast<PhotoAsset*>(pane.FindAssetOfKind(Pane::kPrintPhotoSlot, false));
    }
    // The first row of the cached picture that holds a pixel that is not
    // clear, at the middle column.
    static int32_t FirstShownRow(const AssetVisual& visual) {
        const Box box = visual.Bounds();
        for (int32_t y = 0; y < box.Height(); ++y) {
            if (CacheAlpha(visual, box.Width() / 2, y) != 255) return y;
        }
        return -1;
    }
};

TEST_F(AssetVisualTest, CachesTheSlotAtHalfSizeDoubledAndKeepsPlaceholders) {
    Pane* pane = MakeProject(0);
    ASSERT_NE(pane, nullptr);
    PatternAsset* pattern = AddPattern(*pane, Pane::kBannerSlot, kRed);
    PaneMolecule& molecule = Show(pane);

    AssetVisual* visual = molecule.AssetVisualOfKind(Pane::kBannerSlot);
    ASSERT_NE(visual, nullptr);
    const Box box = molecule.SlotScreenBox(Pane::kBannerSlot);
    EXPECT_EQ(visual->Bounds(), box);
    EXPECT_EQ(visual->Depth(), pane->LayerOfSlot(Pane::kBannerSlot));
    ASSERT_NE(visual->Cache(), nullptr);
    EXPECT_EQ(visual->Cache()->Bounds(), Box(0, 0, box.Width(), box.Height()));
    EXPECT_EQ(pattern->fLastFittedSize, Pair(box.Width() / 2, box.Height() / 2)) << "drawn at half the size";
    // The half picture's left half, doubled: opaque at the left, clear at
    // the right.
    EXPECT_EQ(CacheAlpha(*visual, 0, 0), 0);
    EXPECT_EQ(CacheAlpha(*visual, box.Width() / 2 - 2, box.Height() - 1), 0);
    EXPECT_EQ(CacheAlpha(*visual, box.Width() / 2 + 2, 0), 255);
    EXPECT_EQ(CacheAlpha(*visual, box.Width() - 1, box.Height() - 1), 255);

    // A slot without content keeps a 4 x 1 clear picture and an empty box.
    AssetVisual* empty = molecule.AssetVisualOfKind(Pane::kSecondListSlot);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->Bounds().IsNotEmpty());
    ASSERT_NE(empty->Cache(), nullptr);
    EXPECT_EQ(empty->Cache()->Bounds(), Box(0, 0, 4, 1));
    EXPECT_FALSE(empty->RefreshBitmap());
    EXPECT_EQ(empty->Cache()->Bounds(), Box(0, 0, 4, 1)) << "a failed rebuild keeps the picture";

    // Without a page the placeholders take the design screen's default size.
    PaneMolecule& blank = Show(nullptr);
    AssetVisual* none = blank.AssetVisualOfKind(Pane::kBannerSlot);
    ASSERT_NE(none, nullptr);
    ASSERT_NE(none->Cache(), nullptr);
    EXPECT_EQ(none->Cache()->Bounds(), Box(0, 0, 20, 10));
    EXPECT_EQ(blank.SlotScreenBox(Pane::kBannerSlot), Box(-1, -1, -1, -1));
}

TEST_F(AssetVisualTest, HitsByOpacityCalendarsEverywhereThePhotoInsideItsFrame) {
    Pane* pane = MakeProject(0);
    AddPattern(*pane, Pane::kBannerSlot, kRed);
    AddPattern(*pane, Pane::kCalendarSlot, kGreen);
    PhotoAsset* photo = AddPhoto(*pane);
    ASSERT_NE(photo, nullptr);
    pane->ApplyLayout();
    // The frame keeps only the left half of the picture.
    Box frame = photo->FrameBox();
    frame.fRight = frame.fLeft + frame.Width() / 2;
    photo->SetFrameBox(frame);
    PaneMolecule& molecule = Show(pane);

    struct Case {
        int32_t slot;
        int32_t xEighths; // x within the box in eighths of its width
        int32_t yEighths;
        bool hit;
    };
    const Case cases[] = {
        {Pane::kBannerSlot, 1, 4, true},    // opaque half
        {Pane::kBannerSlot, 7, 4, false},   // clear half
        {Pane::kBannerSlot, 9, 4, false},   // outside the box
        {Pane::kCalendarSlot, 7, 4, true},  // a calendar is hit anywhere in its box
        {Pane::kCalendarSlot, 4, -1, false},
        {Pane::kPrintPhotoSlot, 2, 4, true},  // in the frame, on the picture
        {Pane::kPrintPhotoSlot, 6, 4, false}, // on the picture, out of the frame
        {Pane::kPrintPhotoSlot, 2, 0, false}, // in the frame, on the clear band above the picture
    };
    for (const Case& c : cases) {
        const AssetVisual* visual = molecule.AssetVisualOfKind(c.slot);
        ASSERT_NE(visual, nullptr);
        const Box box = visual->Bounds();
        const int32_t x = box.fLeft + box.Width() * c.xEighths / 8;
        const int32_t y = box.fTop + box.Height() * c.yEighths / 8;
        EXPECT_EQ(visual->HitTest(x, y), c.hit) << "slot " << c.slot << " at " << c.xEighths << "/8, " << c.yEighths
                                                << "/8";
    }
}

TEST_F(AssetVisualTest, DrawsThePageClippedToItsBackground) {
    Pane* pane = MakeProject(0);
    AddPattern(*pane, Pane::kBannerSlot, kRed);
    AddPhoto(*pane);
    PaneMolecule& molecule = Show(pane);
    Tick();
    // Slot 4's opaque left half, away from the photo; its clear right half
    // shows what is below; the photo's centre.
    const Box art = molecule.SlotScreenBox(Pane::kBannerSlot);
    const Pair red(art.fLeft + 3, art.fTop + 3);
    const Pair clear(art.fRight - 2, art.fTop + 3);
    const Box photo = molecule.SlotScreenBox(Pane::kPrintPhotoSlot);
    const Pair photoPoint(photo.fRight - 3, Centre(photo).fY);
    EXPECT_EQ(StagePixel(red.fX, red.fY), kRed);
    EXPECT_NE(StagePixel(clear.fX, clear.fY), kRed);
    EXPECT_EQ(StagePixel(photoPoint.fX, photoPoint.fY), kPhotoColour);
    const uint32_t outside = StagePixel(400, 400);

    // With a background every picture is cut to it: slot 4's left half
    // lies outside the background, the photo's right edge inside it.
    AddPattern(*pane, Pane::kBackgroundSlot, kGreen);
    Show(pane);
    Tick();
    EXPECT_NE(StagePixel(red.fX, red.fY), kRed);
    const Box background = fMolecule->SlotScreenBox(Pane::kBackgroundSlot);
    ASSERT_TRUE(background.Contains(photoPoint));
    EXPECT_EQ(StagePixel(photoPoint.fX, photoPoint.fY), kPhotoColour);
    EXPECT_EQ(StagePixel(background.fLeft + 2, background.fBottom - 2), kGreen);
    EXPECT_EQ(StagePixel(400, 400), outside);
}

TEST_F(AssetVisualTest, DraggedPhotoMovesOrIsRemovedWhereNoneOfItShows) {
    Pane* pane = MakeProject(0);
    PhotoAsset* photo = AddPhoto(*pane);
    ASSERT_NE(photo, nullptr);
    PaneMolecule& molecule = Show(pane);
    fProject->MarkSaved();
    AssetVisual* visual = molecule.AssetVisualOfKind(Pane::kPrintPhotoSlot);
    ASSERT_NE(visual, nullptr);
    EXPECT_TRUE(visual->IsDraggable());
    EXPECT_FALSE(molecule.AssetVisualOfKind(Pane::kBannerSlot)->IsDraggable());
    const Box start = visual->Bounds();
    const Pair centre = Centre(start);
    const Box pictureBox = photo->Asset::Box();
    const Box frame = photo->FrameBox();

    // Dropped where it was picked up: nothing moves.
    Click(centre);
    Tick();
    EXPECT_EQ(photo->Asset::Box(), pictureBox);
    EXPECT_TRUE(pane->IsLayoutIntact());
    EXPECT_FALSE(fProject->IsChanged());
    EXPECT_EQ(molecule.SelectedSlot(), Pane::kPrintPhotoSlot);
    EXPECT_EQ(fHost.Take(), (std::vector<std::string>{"SwitchTab 5"}));

    // Moved by (10, 5) on the screen: the picture moves by twenty times that
    // in its frame.
    Drag(centre, Pair(centre.fX + 10, centre.fY + 5));
    Tick();
    Box moved = pictureBox;
    moved.Offset(Size(200, 100));
    EXPECT_EQ(photo->Asset::Box(), moved);
    EXPECT_EQ(photo->FrameBox(), frame) << "the frame stays";
    EXPECT_FALSE(pane->IsLayoutIntact());
    EXPECT_TRUE(fProject->IsChanged());
    EXPECT_EQ(pane->FindAssetOfKind(Pane::kPrintPhotoSlot, false), photo);
}

TEST_F(AssetVisualTest, PhotoDroppedOnlyWhereSomeOfItIsSeen) {
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "over a background" : "on the page");
        for (int32_t extra : {-1, 0}) {
            Pane* pane = MakeProject(0);
            if (background) AddPattern(*pane, Pane::kBackgroundSlot, kGreen);
            PhotoAsset* photo = AddPhoto(*pane);
            ASSERT_NE(photo, nullptr);
            PaneMolecule& molecule = Show(pane);
            AssetVisual* visual = molecule.AssetVisualOfKind(Pane::kPrintPhotoSlot);
            const Box start = visual->Bounds();
            const int32_t shown = FirstShownRow(*visual);
            ASSERT_GT(shown, 0) << "the picture is wider than its box: clear bands above and below";
            AssetVisual* back = molecule.AssetVisualOfKind(Pane::kBackgroundSlot);
            const int before = background ? CacheAlpha(*back, 0, back->Bounds().Height() - 1) : 0;

            // Moved down so that only the clear band above the picture stays
            // in the frame (extra 0), or one row of the picture too (-1).
            const int32_t down = start.Height() - shown + extra;
            const Pair from = Centre(start);
            Drag(from, Pair(from.fX, from.fY + down));
            Tick();
            if (extra == 0) {
                EXPECT_EQ(pane->FindAssetOfKind(Pane::kPrintPhotoSlot, false), nullptr) << "removed";
                EXPECT_EQ(molecule.SelectedSlot(), -1);
            } else {
                EXPECT_EQ(pane->FindAssetOfKind(Pane::kPrintPhotoSlot, false), photo) << "kept";
            }
            if (background) {
                EXPECT_EQ(CacheAlpha(*back, 0, back->Bounds().Height() - 1), before)
                    << "the test drawing leaves the background's picture";
            }
        }
    }
}

TEST_F(AssetVisualTest, PhotoDraggedOffThePageIsRemoved) {
    Pane* pane = MakeProject(0);
    ASSERT_NE(AddPhoto(*pane), nullptr);
    PaneMolecule& molecule = Show(pane);
    const Pair from = Centre(molecule.SlotScreenBox(Pane::kPrintPhotoSlot));
    Press(from);
    Mouse(500, 300, MMStageEvent::kButtonHeld);
    EXPECT_EQ(molecule.AssetVisualOfKind(Pane::kPrintPhotoSlot)->Bounds().TopLeft().fX,
              500 - (from.fX - molecule.SlotScreenBox(Pane::kPrintPhotoSlot).fLeft))
        << "the visual follows the mouse";
    Release(Pair(600, 400));
    Tick();
    EXPECT_EQ(pane->FindAssetOfKind(Pane::kPrintPhotoSlot, false), nullptr);
    EXPECT_EQ(molecule.SelectedSlot(), -1);
}

} // namespace
} // namespace zibs::test

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

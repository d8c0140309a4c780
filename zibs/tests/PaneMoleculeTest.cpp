/*
 * Drives a PaneMolecule and checks three things against one another: its selection and visuals,
 * the assets of the page it shows, and the calls it makes on its host, which RecordingHost keeps
 * as lines of text. The usual path is MakeProject for a page of some kind, AddPattern to fill
 * slots, then Show, which builds the molecule over the page and empties the log. MakeProject and
 * Show both discard the previous molecule, so references and visuals taken from it must not be
 * used afterwards. Mouse input is posted and ticked through on the test's own thread, so its
 * effects can be checked as soon as Click returns.
 */
#include "zibs/design/PaneMolecule.h"

#include "engine/FrameVisual.h"
#include "platform/tests/GuiTestSupport.h"
#include "zibs/CDib.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/tests/PaneMoleculeFixture.h"

#include <gtest/gtest.h>

namespace zibs::test {
namespace {

using Calls = std::vector<std::string>;

// Packed as 0xRRGGBB, the form PatternAsset takes apart when it fills its left half. The tests
// here do not read the colours back; what counts is which half is opaque and how often an asset
// was drawn.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// OnScreen goes through the shown molecule's own mapping, so it may only be called after Show. At
// a twentieth, page point (500, 1100) falls at 100 + 550 / 20 = 127.5 and 20 + 1150 / 20 = 77.5 on
// the stage, before rounding.
class PaneMoleculeTest : public PaneMoleculeFixture {
protected:
    // The stage point of a page point.
    Pair OnScreen(int32_t x, int32_t y) const { return fMolecule->Mapping().MapPoint(x, y); }
    // Gives kNoLeaf both for an empty slot and for one holding another type, such as a
    // PatternAsset, so only clip art set through the molecule or ready-made content yields a leaf.
    ScriptedLeafID ClipArtLeaf(const Pane& pane, int32_t slot) const {
        const auto* art = dynamic_cast<const AIAsset*>(pane.FindAssetOfKind(slot, false));
        return art != nullptr ? art->Leaf() : kNoLeaf;
    }
};

TEST_F(PaneMoleculeTest, ToolGroupOfEachSlot) {
    Pane* pane = MakeProject(0);
    PaneMolecule& molecule = Show(pane);
    // Indexed by slot number. Several slots share a group: 4 and 6 give 4, while 3, 8, 9 and 11
    // give 3. The -1 at slot 12 means no group, which differs from group 0, the answer for slots 0
    // and 5 and for the invalid slot -1.
    const int32_t groups[13] = {0, 1, 2, 3, 4, 0, 4, 5, 3, 3, 6, 3, -1};
    for (int32_t slot = 0; slot <= 12; ++slot) EXPECT_EQ(molecule.ToolGroupOfSlot(slot), groups[slot]) << slot;
    EXPECT_EQ(molecule.ToolGroupOfSlot(-1), 0);
    AddPattern(*pane, Pane::kBackgroundSlot, kBlue);
    EXPECT_EQ(molecule.ToolGroupOfSlot(Pane::kClipArtSlot), 6) << "clip art over a background";
    EXPECT_EQ(molecule.TextScaleFactor(), 1);
}

// The patterns overlap, so the click points are chosen from the boxes of PagesFixture::SlotBox:
// each opaque left half needs a spot that no other slot covers.
TEST_F(PaneMoleculeTest, ClickSelectsTheSlotAndSwitchesToItsToolGroup) {
    Pane* pane = MakeProject(0);
    AddPattern(*pane, Pane::kSecondListSlot, kBlue);
    AddPattern(*pane, Pane::kBannerSlot, kRed);
    AddPattern(*pane, Pane::kKeptClipArtSlot, kRed);
    PaneMolecule& molecule = Show(pane);
    EXPECT_EQ(molecule.SelectedSlot(), -1);

    // Page points where only one slot's opaque half lies.
    const Pair onSlot4 = OnScreen(500, 1100);
    // Slot 2 starts at 200 and slot 4 only at 400 (plus the record's small shift), so (250, 250)
    // meets slot 2 alone.
    const Pair onSlot2 = OnScreen(250, 250);
    // Slot 12 spans 1200 to 2320 across and 1200 to 2120 down; its opaque half ends at 1760. Slot
    // 4 ends at 1240 down, well above this point.
    const Pair onSlot12 = OnScreen(1300, 1900);
    // Slot 4 spans 400 to 1440 across, so its clear half begins at 920. Slot 2 ends at 1220, which
    // keeps it out of the way at 1300; otherwise the click could select slot 2 for a different
    // reason.
    const Pair onClearHalfOf4 = OnScreen(1300, 600);

    Click(onSlot4);
    EXPECT_EQ(molecule.SelectedSlot(), Pane::kBannerSlot);
    EXPECT_TRUE(molecule.AssetVisualOfKind(Pane::kBannerSlot)->HasSelectedLook());
    // Take empties the log as it reads it, so each comparison covers just the calls since the
    // previous one. The host also remembers the tab, which decides whether a later selection asks
    // for a switch.
    EXPECT_EQ(fHost.Take(), (Calls{"SwitchTab 4"}));

    Click(onSlot2);
    EXPECT_EQ(molecule.SelectedSlot(), Pane::kSecondListSlot);
    EXPECT_FALSE(molecule.AssetVisualOfKind(Pane::kBannerSlot)->HasSelectedLook());
    EXPECT_TRUE(molecule.AssetVisualOfKind(Pane::kSecondListSlot)->HasSelectedLook());
    EXPECT_EQ(fHost.Take(), (Calls{"SwitchTab 2"}));

    Click(onClearHalfOf4);
    EXPECT_EQ(molecule.SelectedSlot(), Pane::kSecondListSlot) << "a clear part is not hit";
    // The log is read only after both clicks, so it also shows that the miss on the clear half
    // asked nothing of the host.
    Click(onSlot2);
    EXPECT_TRUE(fHost.Take().empty()) << "the tool group shown already";

    Click(onSlot12);
    EXPECT_EQ(molecule.SelectedSlot(), Pane::kKeptClipArtSlot);
    EXPECT_TRUE(fHost.Take().empty()) << "slot 12 has no tool group";

    // Selecting again from scratch; a plain selection of the selected slot
    // does nothing.
    fHost.fTab = 0;
    // This first call only sets up the state and its log is thrown away; the second call is the
    // one under test. It still returns true, so the result means that the slot is selected, not
    // that anything changed.
    EXPECT_TRUE(molecule.SelectSlot(Pane::kBannerSlot, false));
    fHost.Take();
    EXPECT_TRUE(molecule.SelectSlot(Pane::kBannerSlot, false));
    EXPECT_TRUE(fHost.Take().empty());
    fHost.fTab = 0;
    // Slot 4 is still selected here, and the tab was put back to 0 by hand. With tab 4 showing, no
    // switch would be logged and a reselection could not be told from a call that did nothing.
    molecule.ReselectSlot();
    EXPECT_EQ(molecule.SelectedSlot(), Pane::kBannerSlot);
    EXPECT_EQ(fHost.Take(), (Calls{"SwitchTab 4"}));

    // An empty slot is refused after the selection is gone.
    EXPECT_FALSE(molecule.SelectSlot(Pane::kPrintPhotoSlot, true));
    EXPECT_EQ(molecule.SelectedSlot(), -1);
    EXPECT_FALSE(molecule.AssetVisualOfKind(Pane::kBannerSlot)->HasSelectedLook());
}

// HighlightSlot's result tells whether the slot has content, not whether its look changed: the
// print photo slot gives true and keeps its plain look. Slot 7 is filled for that case.
TEST_F(PaneMoleculeTest, HighlightShowsTheSelectedLookOfSlotsWithContent) {
    Pane* pane = MakeProject(0);
    for (int32_t slot : {1, 2, 4, 10, 7}) AddPattern(*pane, slot, kRed);
    PaneMolecule& molecule = Show(pane);
    for (int32_t slot : {1, 2, 4, 10}) {
        EXPECT_TRUE(molecule.HighlightSlot(slot));
        EXPECT_TRUE(molecule.AssetVisualOfKind(slot)->HasSelectedLook()) << slot;
    }
    EXPECT_TRUE(molecule.HighlightSlot(Pane::kPrintPhotoSlot));
    EXPECT_FALSE(molecule.AssetVisualOfKind(Pane::kPrintPhotoSlot)->HasSelectedLook()) << "not a highlighted slot";
    EXPECT_FALSE(molecule.HighlightSlot(Pane::kBannerPairSlot)) << "no content";
    EXPECT_EQ(molecule.SelectedSlot(), -1) << "highlighting selects nothing";
    EXPECT_TRUE(fHost.Take().empty());
}

// Selecting a calendar slot first sets the host's option buttons from the page's values and
// switches the tab last; the logs are compared in that order.
TEST_F(PaneMoleculeTest, SelectedCalendarIsFramedAndShowsItsOptions) {
    Pane* pane = MakeProject(0);
    pane->SetCalendarColor(Pane::kCalendarSlot, MMRGB::MMRGBFromValues(255, 0, 0), false);
    pane->SetCalendarFace(Pane::kCalendarSlot, "Serif", false);
    pane->ToggleCalendarStyle(Pane::kCalendarSlot, 2, false);
    pane->SetCalendarSize(Pane::kCalendarSlot, 3, false);
    pane->SetCalendarTextColor(Pane::kCalendarTextSlot, MMRGB::MMRGBFromValues(1, 2, 3), false);
    pane->SetCalendarTextFace(Pane::kCalendarTextSlot, "Sans", false);
    pane->ToggleCalendarTextStyle(Pane::kCalendarTextSlot, 1, false);
    pane->ToggleCalendarTextStyle(Pane::kCalendarTextSlot, 3, false);
    AddPattern(*pane, Pane::kBannerSlot, kRed);
    PaneMolecule& molecule = Show(pane);

    struct Case {
        int32_t slot;
        Calls calls;
    };
    // Red (255, 0, 0) is entry 6 of RecordingHost's colour table, hence "Group 27 6". Style 2 is
    // italic, while 1 and 3 are bold and underline, giving "-I-" and "B-U". The second case sets
    // no size, so the expected one is read from the page.
    const Case cases[] = {
        {Pane::kCalendarSlot,
         {"Group 27 6 0-11 action", "Font Serif", "Style -I-", "Group 25 3 0-4 action", "Group 28 -1 0-2 action",
          "SwitchTab 3"}},
        // A colour outside the table shows entry 0.
        {Pane::kCalendarTextSlot,
         {"Group 27 0 0-11 action", "Font Sans", "Style B-U",
          "Group 25 " + std::to_string(pane->CalendarTextSize(Pane::kCalendarTextSlot)) + " 0-4 action",
          "Group 28 -1 0-2 action", "SwitchTab 3"}},
    };
    // Both slots belong to tool group 3. Without putting the tab back to 0 in each round, the
    // second selection would log no "SwitchTab 3".
    for (const Case& c : cases) {
        fHost.fTab = 0;
        ASSERT_TRUE(molecule.SelectSlot(c.slot, false)) << c.slot;
        EXPECT_EQ(fHost.Take(), c.calls);
        FrameVisual* frame = molecule.SelectionFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Depth(), RecordingHost::kFrameLayer);
        // The frame is clipped to the page, so a slot box reaching past the page's edge does not
        // get a frame outside it.
        EXPECT_EQ(frame->Bounds(), Intersection(molecule.SlotScreenBox(c.slot), molecule.PageScreenBox()));
        EXPECT_EQ(frame->Enclosure(), fScene->Enclosure());
    }
    // Other slots have no frame.
    EXPECT_TRUE(molecule.SelectSlot(Pane::kBannerSlot, false));
    EXPECT_EQ(molecule.SelectionFrame(), nullptr);
    EXPECT_EQ(molecule.FrameVisualFor(Pane::kBannerSlot), nullptr);
    // A frame is given for the calendar slot even though slot 4 is the selected one: the answer
    // follows the slot passed in. Passing -1 gives none and leaves SelectionFrame null.
    EXPECT_NE(molecule.FrameVisualFor(Pane::kCalendarSlot), nullptr);
    EXPECT_EQ(molecule.FrameVisualFor(-1), nullptr);
    EXPECT_EQ(molecule.SelectionFrame(), nullptr);
}

// DeleteSelected has three outcomes here: a refusal with a sound when nothing is selected, a
// removal, and a false result for texts, which stay on the page.
TEST_F(PaneMoleculeTest, DeletingTheSelectionOrRefusing) {
    Pane* pane = MakeProject(0);
    AddPattern(*pane, Pane::kBannerSlot, kRed);
    AddPattern(*pane, Pane::kTextSlot, kRed);
    AddPattern(*pane, Pane::kSecondTextSlot, kRed);
    AddPattern(*pane, Pane::kClipArtSlot, kBlue);
    PaneMolecule& molecule = Show(pane);
    PatternAsset* clipArt = static_cast<PatternAsset*>(pane->FindAssetOfKind(Pane::kClipArtSlot, false));
    // Read after Show, since building the molecule may already have drawn the asset; only the
    // difference counts.
    const int drawnBefore = clipArt->fFittedDrawings;

    // Nothing selected: the refusal sound, nothing removed.
    const int32_t count = pane->AssetCount();
    EXPECT_FALSE(molecule.DeleteSelected());
    EXPECT_EQ(fHost.Take(), (Calls{"PlayRefusalSound"}));
    EXPECT_EQ(pane->AssetCount(), count);

    // The selected clip art goes; every other visual is drawn again.
    ASSERT_TRUE(molecule.SelectSlot(Pane::kBannerSlot, false));
    EXPECT_TRUE(molecule.DeleteSelected());
    EXPECT_EQ(pane->FindAssetOfKind(Pane::kBannerSlot, true), nullptr);
    EXPECT_EQ(molecule.SelectedSlot(), -1);
    // The slot's visual outlives its asset. It stays reachable without a picture, so code that
    // asks for a visual must still check its Cache.
    EXPECT_EQ(molecule.AssetVisualOfKind(Pane::kBannerSlot)->Cache(), nullptr);
    EXPECT_FALSE(molecule.AssetVisualOfKind(Pane::kBannerSlot)->HasSelectedLook());
    EXPECT_EQ(clipArt->fFittedDrawings, drawnBefore + 1);

    // A text stays.
    fHost.Take();
    ASSERT_TRUE(molecule.SelectSlot(Pane::kSecondTextSlot, false));
    EXPECT_FALSE(molecule.DeleteSelected());
    EXPECT_NE(pane->FindAssetOfKind(Pane::kSecondTextSlot, false), nullptr);

    // While a text is edited the editing ends and the first text is
    // selected, which stays too.
    fHost.fEditing = true;
    fHost.Take();
    EXPECT_FALSE(molecule.DeleteSelected());
    // The host logs EndTextEditing only while it is editing, so this line proves the state was
    // still on when the molecule called. No refusal sound follows, although the result is false.
    // No tab switch appears either, because selecting the second text had already brought up tab
    // 3.
    EXPECT_EQ(fHost.Take(), (Calls{"EndTextEditing", "ClearPendingMark 0"}));
    EXPECT_EQ(molecule.SelectedSlot(), Pane::kTextSlot);
    EXPECT_NE(pane->FindAssetOfKind(Pane::kTextSlot, false), nullptr);
}

// Covers the text visuals, which are made and dropped one by one, and then what a visual's suicide
// does: clip art is deleted, a text is opened for editing.
TEST_F(PaneMoleculeTest, AssetVisualSuicideDeletesOrEditsATextOnce) {
    Pane* pane = MakeProject(0);
    AddPattern(*pane, Pane::kBannerSlot, kRed);
    AddPattern(*pane, Pane::kTextSlot, kRed);
    PaneMolecule& molecule = Show(pane);
    EXPECT_NE(molecule.TextVisualOfKind(Pane::kTextSlot), nullptr);
    EXPECT_EQ(molecule.TextVisualOfKind(Pane::kSecondTextSlot), nullptr);
    molecule.MakeTextVisual(Pane::kSecondTextSlot);
    EXPECT_EQ(molecule.TextVisualOfKind(Pane::kSecondTextSlot), nullptr) << "no text there";
    AddPattern(*pane, Pane::kSecondTextSlot, kRed);
    // The earlier call on this slot made nothing because the page had no asset there. The asset
    // must be on the page before its text visual is asked for.
    molecule.MakeTextVisual(Pane::kSecondTextSlot);
    ASSERT_NE(molecule.TextVisualOfKind(Pane::kSecondTextSlot), nullptr);
    EXPECT_EQ(molecule.TextVisualOfKind(Pane::kSecondTextSlot)->Enclosure(), fScene->Enclosure());
    molecule.DropTextVisual(Pane::kSecondTextSlot);
    EXPECT_EQ(molecule.TextVisualOfKind(Pane::kSecondTextSlot), nullptr);
    EXPECT_EQ(molecule.TextPictureID(), kMarkerPicture);
    // The text visuals' marker, copied from its picture; the marker's
    // molecule, made once one layer up; none for picture slots.
    const MMBitmap* marker = molecule.TextMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->fBounds, Box(0, 0, 6, 4));
    // Pixel bytes run blue first, with transparency fourth. Point (5, 3) is the last pixel of the
    // 6 x 4 marker, so the copy is checked to its far corner.
    EXPECT_EQ(marker->PixelAddress(5, 3)[0], 255);
    EXPECT_EQ(marker->PixelAddress(5, 3)[3], 0) << "opaque";
    MMPictureMolecule* picture = molecule.TextPictureMolecule(Pane::kTextSlot, Pair(30, 40), 50);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Visual()->Depth(), 51);
    EXPECT_EQ(picture->Visual()->Position(), Pair(30, 40));
    EXPECT_EQ(molecule.TextPictureMolecule(Pane::kTextSlot, Pair(0, 0), 0), picture);
    EXPECT_EQ(molecule.TextPictureMolecule(Pane::kBannerSlot, Pair(0, 0), 0), nullptr);

    // The recording host turns its editing state on when editing begins, so the test clears it by
    // hand before the deletions below.
    molecule.OnAssetVisualSuicide(Pane::kTextSlot);
    EXPECT_EQ(fHost.Take(), (Calls{"SwitchTab 3", "BeginTextEditing 3 later"}));
    EXPECT_NE(pane->FindAssetOfKind(Pane::kTextSlot, false), nullptr);
    fHost.fEditing = false;

    // The request covers a single suicide: the first call leaves the asset alone and the second,
    // otherwise identical, deletes it.
    molecule.IgnoreNextClick();
    molecule.OnAssetVisualSuicide(Pane::kBannerSlot);
    EXPECT_NE(pane->FindAssetOfKind(Pane::kBannerSlot, false), nullptr) << "swallowed";
    molecule.OnAssetVisualSuicide(Pane::kBannerSlot);
    EXPECT_EQ(pane->FindAssetOfKind(Pane::kBannerSlot, false), nullptr);

    // Selecting a text with notification starts its editing.
    fHost.Take();
    EXPECT_TRUE(molecule.SelectSlot(Pane::kTextSlot, true));
    EXPECT_EQ(fHost.Take(), (Calls{"BeginTextEditing 3 later"}));
}

// The molecule shows just the first page, yet both pages change. The second does not get the same
// leaf but its companion from the fixture's clip-art table for this kind.
TEST_F(PaneMoleculeTest, PagePairsShareTheirBackgroundAndLoseItTogether) {
    Pane* first = MakeProject(Pane::kPairKind);
    ASSERT_NE(first, nullptr);
    Pane* second = fProject->Pane(1);
    ASSERT_NE(second, nullptr);
    PaneMolecule& molecule = Show(first);

    molecule.ChangeAssetContent(Pane::kBackgroundSlot, kBackgroundArt);
    EXPECT_EQ(ClipArtLeaf(*first, Pane::kBackgroundSlot), kBackgroundArt);
    EXPECT_EQ(ClipArtLeaf(*second, Pane::kBackgroundSlot), kSecondPageArt);

    ASSERT_TRUE(molecule.SelectSlot(Pane::kBackgroundSlot, false));
    EXPECT_TRUE(molecule.DeleteSelected());
    EXPECT_EQ(first->FindAssetOfKind(Pane::kBackgroundSlot, false), nullptr);
    EXPECT_EQ(second->FindAssetOfKind(Pane::kBackgroundSlot, false), nullptr);
}

TEST_F(PaneMoleculeTest, ContentChangesReachThePage) {
    // A banner's end is set on both ends; on other kinds on one.
    for (int32_t kind : {Pane::kBannerKind, 0}) {
        Pane* pane = MakeProject(kind);
        ASSERT_NE(pane, nullptr);
        PaneMolecule& molecule = Show(pane);
        molecule.ChangeAssetContent(Pane::kBannerSlot, kArt2);
        EXPECT_EQ(ClipArtLeaf(*pane, Pane::kBannerSlot), kArt2);
        // Compares two truth values, so it checks both ways: the pair slot must match on a banner
        // and must not match on kind 0, where ClipArtLeaf finds no such art.
        EXPECT_EQ(ClipArtLeaf(*pane, Pane::kBannerPairSlot) == kArt2, kind == Pane::kBannerKind) << kind;
        // Text slots have no picture visual: nothing happens.
        const int32_t count = pane->AssetCount();
        molecule.ChangeAssetContent(Pane::kTextSlot, kArt1);
        EXPECT_EQ(pane->AssetCount(), count);
    }

    Pane* pane = MakeProject(0);
    PatternAsset* art = AddPattern(*pane, Pane::kBannerSlot, kRed);
    PaneMolecule& molecule = Show(pane);
    AssetVisual* visual = molecule.AssetVisualOfKind(Pane::kBannerSlot);
    molecule.ChangeAssetContent(Pane::kBannerSlot, -1);
    EXPECT_EQ(visual->Cache(), nullptr) << "-1 only drops the picture";
    // Since the asset stays on the page, the refresh below has something to draw the dropped
    // picture from.
    EXPECT_EQ(pane->FindAssetOfKind(Pane::kBannerSlot, false), art);

    // Refreshing selects slot 4 and draws its picture again at its box.
    const int drawn = art->fFittedDrawings;
    molecule.RefreshSlotVisual(Pane::kBannerSlot);
    EXPECT_EQ(molecule.SelectedSlot(), Pane::kBannerSlot);
    // Exactly one more drawing: selecting the slot as part of the refresh must not cost a second
    // one.
    EXPECT_EQ(art->fFittedDrawings, drawn + 1);
    ASSERT_NE(visual->Cache(), nullptr);
    EXPECT_EQ(visual->Bounds(), molecule.SlotScreenBox(Pane::kBannerSlot));

    // Photos from a file.
    EXPECT_TRUE(molecule.SetSlotPhotoFile(Pane::kPrintPhotoSlot, fFolder + "beach.bmp"));
    AssetVisual* photo = molecule.AssetVisualOfKind(Pane::kPrintPhotoSlot);
    ASSERT_NE(photo->Cache(), nullptr);
    EXPECT_EQ(photo->Bounds(), molecule.SlotScreenBox(Pane::kPrintPhotoSlot));
    EXPECT_FALSE(molecule.SetSlotPhotoFile(Pane::kTextSlot, fFolder + "beach.bmp")) << "no visual";
    EXPECT_EQ(pane->FindAssetOfKind(Pane::kTextSlot, true), nullptr);

    // The application's picture: the page takes a use of its own.
    CDibPtr picture = LoadPictureFile((fFolder + "other.bmp").c_str());
    ASSERT_NE(picture, nullptr);
    // The host hands out a plain pointer, so the local picture has to live through the call. The
    // later pointer comparison shows that the photo asset holds this very picture and not a copy.
    fHost.fPicture = picture.get();
    molecule.SetSlotPhotoFromApplication(Pane::kPhotoSlot);
    const auto* sample = dynamic_cast<const PhotoAsset*>(pane->FindAssetOfKind(Pane::kPhotoSlot, false));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->Picture(), picture.get());
    EXPECT_NE(molecule.AssetVisualOfKind(Pane::kPhotoSlot)->Cache(), nullptr);
    EXPECT_EQ(molecule.AssetVisualOfKind(Pane::kPhotoSlot)->Bounds(), molecule.SlotScreenBox(Pane::kPhotoSlot));

    // The pages' view of the molecule gives the shown pixels.
    MMBitmap shown;
    EXPECT_TRUE(molecule.AssetVisualOfKind(Pane::kPrintPhotoSlot, shown));
    EXPECT_EQ(shown.fBounds.Width(), photo->Bounds().Width());
    EXPECT_FALSE(molecule.AssetVisualOfKind(Pane::kTextSlot, shown));
}

} // namespace
} // namespace zibs::test

// Runs the tests through the GUI support's runner, whose result becomes the exit code.
int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

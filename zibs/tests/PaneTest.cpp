/*
 * Checks a Pane, one page of a project: which assets its slots hold, which layout those assets
 * choose, where that layout puts them, and how the page survives a write and a read. Many tests
 * start from the blank front of a kind 0 project, change a slot, then compare the layout id, the
 * boxes and the project's change count. A slot's content can switch the page to another layout
 * list, while NextLayout moves a cycle that outlasts the switch, so an expected id often depends
 * on calls made earlier in the same test. The design screen is played by a fake text editor and an
 * orientation callback, both set before SetProjectKind so that they see the ready-made content
 * arrive.
 */
#include "zibs/pages/Pane.h"

#include "foundation/UUMemory.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalTextAsset.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/tests/PagesFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zibs {
namespace {

// Lives at file level because the callback is a plain function and has no test object to write to.
// SetUp empties it, so nothing carries over from one test to the next.
std::vector<int32_t> gOrientations;

void RecordOrientation(int32_t orientation) {
    gOrientations.push_back(orientation);
}

// The design screen's editor as the page sees it.
class FakeEditor : public TextEditorProxy {
public:
    Box EditBox() const override { return fBox; }
    void SetEditBox(const Box& box) override { fBox = box; }
    std::string Text() const override { return fText; }
    void SetText(const std::string& text) override {
        fText = text;
        fTexts.push_back(text);
    }
    // The selection is fixed at 2 to 5, so a text asset that reports these numbers must have taken
    // them from the editor.
    int32_t SelectionStart() const override { return 2; }
    int32_t SelectionEnd() const override { return 5; }
    void SetStyle(const std::string& face, int32_t size, bool bold, bool italic, bool underline,
                  int32_t justification) override {
        fFace = face;
        fSize = size;
        fBold = bold;
        fItalic = italic;
        fUnderline = underline;
        fJustification = justification;
    }
    bool IsModified() const override { return fModified; }
    void SetModified(bool modified) override { fModified = modified; }

    Box fBox{0, 0, 0, 0};
    std::string fText;
    std::vector<std::string> fTexts;
    std::string fFace;
    int32_t fSize = 0;
    // The starting style values differ from those ReadyMadeContentFillsTheFace expects (bold, not
    // italic, underlined, justification 2, not modified). A value the page failed to pass on would
    // therefore show up as a failure.
    bool fBold = false;
    bool fItalic = true;
    bool fUnderline = false;
    int32_t fJustification = -1;
    bool fModified = true;
};

class PaneTest : public test::PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        gOrientations.clear();
        // Both photo folders point at the fixture's one folder, so ready-made photos and the files
        // named in the tests come from the same place. The base SetUp runs first, before fFolder
        // is read.
        SetPhotoFolders(fFolder, fFolder);
    }
    // The card's front, blank.
    Pane& Front() {
        // Setting the kind comes first because the pane is looked up in the project as that kind
        // lays it out. The reference belongs to the project, so fetch it again after another
        // SetProjectKind instead of keeping the old one.
        fProject->SetProjectKind(0);
        return *fProject->Pane(0);
    }
    // Gives the leaf of the slot's first asset, empty or not, or -2 when the slot has no asset or
    // its first one is of another class. The type number is checked before the cast because the
    // slot may hold a photo, text or calendar.
    static int32_t LeafOf(const Pane& pane, int32_t slot) {
        const Asset* asset = pane.FindAssetOfKind(slot, true);
        return asset != nullptr && asset->TypeNumber() == Asset::kAIAssetType
                   ? static_cast<const AIAsset*>(asset)->Leaf()
                   : -2;
    }
};

TEST_F(PaneTest, FindsOnlyTheFirstAssetOfASlot) {
    Pane pane;
    EXPECT_TRUE(pane.IsBlank());
    EXPECT_EQ(pane.Index(), 0);
    EXPECT_EQ(pane.FaceLayout(), nullptr);
    // The pane takes ownership of the asset; the raw pointer handed back only serves to recognise
    // it later. Without a leaf the asset counts as empty, so the page stays blank, and only a
    // search with true as its second argument finds it.
    auto* full = static_cast<AIAsset*>(pane.InsertInLayoutOrder(std::make_unique<AIAsset>(1)));
    EXPECT_TRUE(pane.IsBlank());
    EXPECT_EQ(pane.FindAssetOfKind(1, false), nullptr);
    EXPECT_EQ(pane.FindAssetOfKind(1, true), full);
    full->SetLeaf(kArt1);
    EXPECT_FALSE(pane.IsBlank());
    EXPECT_EQ(pane.FindAssetOfKind(1, false), full);
    EXPECT_EQ(full->GetPane(), &pane);
    // An empty asset before it hides the full one.
    Asset* empty = pane.InsertInLayoutOrder(std::make_unique<AIAsset>(1));
    EXPECT_EQ(pane.AssetAt(0), empty);
    EXPECT_EQ(pane.FindAssetOfKind(1, false), nullptr);
    EXPECT_EQ(pane.FindAssetOfKind(1, true), empty);
    EXPECT_EQ(pane.FindAssetOfKind(2, true), nullptr);
    EXPECT_EQ(pane.IndexOfAsset(full), 1);
    EXPECT_EQ(pane.AssetAt(2), nullptr);
}

TEST_F(PaneTest, NextLayoutCyclesThroughTheFacesLayouts) {
    Pane& front = Front();
    front.SetClipArt(Pane::kClipArtSlot, kArt1);
    EXPECT_EQ(fProject->ChangeCount(), 1);
    // The shift is what the fixture adds to a slot's box in each layout: 0 in fA, 7 in fB, 13 in
    // fC. Comparing boxes as well as ids shows that NextLayout really moved the assets. The fourth
    // step repeats fB to prove the wrap from the last layout to the first.
    const struct {
        int32_t layout;
        int32_t shift;
    } cycle[] = {{fB, 7}, {fC, 13}, {fA, 0}, {fB, 7}};
    for (const auto& c : cycle) {
        front.NextLayout();
        EXPECT_EQ(front.LayoutID(), c.layout);
        EXPECT_EQ(BoxOf(front, Pane::kClipArtSlot), SlotBox(Pane::kClipArtSlot, c.shift));
        EXPECT_TRUE(front.IsLayoutIntact());
    }
    // The clip art made the count 1, and the four layout steps together add only one more.
    EXPECT_EQ(fProject->ChangeCount(), 2);
    // The layout's frame values.
    EXPECT_EQ(front.GetBox(), Box(0, 0, kFaceWidth, kFaceHeight));
    // The outer box is the face widened by 50 on each side; the print box in the Geometry test
    // grows by the same margins. The cycle above ended on fB, so the values here are that
    // layout's.
    EXPECT_EQ(front.OuterBox(), Box(-50, -50, kFaceWidth + 50, kFaceHeight + 50));
    EXPECT_EQ(front.FirstOverlayID(), kArt3);
    EXPECT_EQ(front.FirstOverlayBox(), Box(10, 10, 20, 20));
    EXPECT_EQ(front.SecondOverlayID(), kArt2);
    EXPECT_EQ(front.SecondOverlayBox(), Box(30, 30, 40, 40));
    EXPECT_EQ(front.BackgroundSlotBox(), SlotBox(Pane::kBackgroundSlot, 7));
    // The inside has one layout: it stays.
    Pane& inside = *fProject->Pane(1);
    inside.NextLayout();
    inside.NextLayout();
    EXPECT_EQ(inside.LayoutID(), fB);
}

// What each slot does to the page's layout and to other slots.
TEST_F(PaneTest, SlotRules) {
    Pane& front = Front();
    // Slot 2 selects the second list; removing it returns to the first.
    front.SetClipArt(Pane::kSecondListSlot, kArt1);
    EXPECT_EQ(front.LayoutID(), fS);
    EXPECT_EQ(BoxOf(front, Pane::kSecondListSlot), SlotBox(Pane::kSecondListSlot, 21));
    front.RemoveSlot(Pane::kSecondListSlot);
    EXPECT_EQ(front.LayoutID(), fA);

    // Slot 10 selects its own list (cycling too) and takes slot 1 with it.
    fProject->SetLayoutDirty(true);
    front.SetClipArt(Pane::kClipArtSlot, kArt2);
    front.SetClipArt(Pane::kBackgroundSlot, kBackgroundArt);
    EXPECT_EQ(front.LayoutID(), fArtLayout1);
    EXPECT_FALSE(fProject->IsLayoutDirty());
    // This moves the cycle from 0 to 1 while the background's list is in force. The cycle belongs
    // to the page and not to the list, which is why removing slot 10 lands on fB, the second
    // layout of the first list, and not on fA.
    front.NextLayout();
    EXPECT_EQ(front.LayoutID(), fArtLayout2);
    EXPECT_EQ(front.BackgroundSlotBox(), SlotBox(Pane::kBackgroundSlot, 37));
    fProject->SetLayoutDirty(true);
    front.RemoveSlot(Pane::kBackgroundSlot);
    EXPECT_EQ(front.FindAssetOfKind(Pane::kClipArtSlot, true), nullptr);
    EXPECT_FALSE(fProject->IsLayoutDirty());
    EXPECT_EQ(front.LayoutID(), fB); // cycle 1 of the first list
    EXPECT_TRUE(front.IsBlank());

    // Slot 4 takes slot 6 with it, not the other way round.
    front.SetClipArt(Pane::kBannerSlot, kArt1);
    front.SetClipArt(Pane::kBannerPairSlot, kArt2);
    front.RemoveSlot(Pane::kBannerPairSlot);
    EXPECT_NE(front.FindAssetOfKind(Pane::kBannerSlot, false), nullptr);
    front.SetClipArt(Pane::kBannerPairSlot, kArt2);
    front.RemoveSlot(Pane::kBannerSlot);
    EXPECT_EQ(front.FindAssetOfKind(Pane::kBannerPairSlot, true), nullptr);

    // Slot 3 takes no clip art and never turns or flips; others do.
    const int32_t changes = fProject->ChangeCount();
    // Saving brings the count to 0, so a count still at 0 after the next call shows that the
    // refused clip art was not recorded as a change. The earlier count is kept to prove that there
    // was something to reset.
    fProject->MarkSaved();
    front.SetClipArt(Pane::kTextSlot, kArt1);
    EXPECT_EQ(front.FindAssetOfKind(Pane::kTextSlot, true), nullptr);
    EXPECT_EQ(fProject->ChangeCount(), 0);
    EXPECT_GT(changes, 0);
    for (int32_t slot : {Pane::kTextSlot, Pane::kSecondTextSlot}) {
        // Asking for the text asset of a slot that has none makes one, already placed: its box is
        // the slot's box in fB, shift 7, as the cycle still stands at 1.
        TXTAsset* text = front.TextAssetOfSlot(slot);
        ASSERT_NE(text, nullptr);
        text->SetText("words");
        EXPECT_EQ(BoxOf(front, slot), SlotBox(slot, 7));
    }
    front.SetClipArt(Pane::kKeptClipArtSlot, kArt1);
    for (int32_t slot : {Pane::kTextSlot, Pane::kSecondTextSlot, Pane::kKeptClipArtSlot}) {
        SCOPED_TRACE(slot);
        front.RotateSlot(slot, 90);
        front.FlipSlot(slot);
        const Asset* asset = front.FindAssetOfKind(slot, false);
        // Of the three slots only slot 3 refuses. The second text slot holds the same class of
        // asset and does turn, so the rule goes by slot and not by asset class.
        const bool turns = slot != Pane::kTextSlot;
        EXPECT_EQ(asset->Rotation(), turns ? 90 : 0);
        EXPECT_EQ(asset->Flip(), turns ? 1 : 0);
    }
    // Turning an empty slot does nothing.
    front.RotateSlot(Pane::kBannerSlot, 90);
}

// Table 1401 by kind: the card's background list, and the page pair's
// companions of the second and first page (kind 4 only).
TEST_F(PaneTest, BackgroundClipArtChoosesTheLayoutByKind) {
    struct Case {
        int32_t kind;
        ScriptedLeafID art;
        int32_t layout;
    };
    const Case cases[] = {
        {0, kBackgroundArt, fArtLayout1}, {0, kSecondPageArt, fA},      {0, kUnlistedArt, fA},
        {4, kBackgroundArt, fArtLayout1}, {4, kSecondPageArt, fSecondPageLayout},
        {4, kFirstPageArt, fFirstPageLayout}, {4, kUnlistedArt, fA},   {3, kBackgroundArt, fA},
    };
    // Each case sets the kind anew and takes the pane afresh. The table writes fA for art that
    // chooses nothing: LayoutForClipArt then answers -1 and the page keeps the first layout of its
    // face's list. kSecondPageArt, for instance, gives -1 for kind 0 but fSecondPageLayout for
    // kind 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.art);
        fProject->SetProjectKind(c.kind);
        Pane& pane = *fProject->Pane(0);
        EXPECT_EQ(pane.LayoutForClipArt(c.kind, c.art), c.layout == fA ? -1 : c.layout);
        pane.SetClipArt(Pane::kBackgroundSlot, c.art);
        EXPECT_EQ(pane.LayoutID(), c.layout);
    }
    Pane pane;
    // Kinds below and above the known range answer -1 like unlisted art, so a caller need not
    // check the kind first.
    EXPECT_EQ(pane.LayoutForClipArt(-1, kBackgroundArt), -1);
    EXPECT_EQ(pane.LayoutForClipArt(40, kBackgroundArt), -1);
}

TEST_F(PaneTest, OrientedKindTellsTheDesignScreenItsOrientation) {
    // The callback has to be in place before the kind is set, because the ready-made content that
    // arrives with the kind is what reports the orientation.
    SetAssetTabSwitcher(RecordOrientation);
    fProject->SetProjectKind(20);
    Pane& pane = *fProject->Pane(0);
    // The ready-made slot-2 clip art chose the landscape list.
    EXPECT_EQ(pane.LayoutID(), fLandscape);
    ASSERT_FALSE(gOrientations.empty());
    // Only the last report is compared, so the page may report more than once while it is being
    // filled. The value 2 is landscape and 1 portrait, the same numbers PageOrientation gives.
    EXPECT_EQ(gOrientations.back(), 2);
    pane.NextLayout();
    EXPECT_EQ(pane.LayoutID(), fLandscape2);
    // Cleared here so that the check below covers the removal alone: the page turns to portrait,
    // yet the callback is not called.
    gOrientations.clear();
    pane.RemoveSlot(Pane::kSecondListSlot);
    EXPECT_EQ(pane.LayoutID(), fPortrait);
    EXPECT_EQ(pane.PageOrientation(), 1);
    EXPECT_TRUE(gOrientations.empty());
    // Other kinds say nothing.
    Pane& front = Front();
    front.SetClipArt(Pane::kSecondListSlot, kArt1);
    EXPECT_TRUE(gOrientations.empty());
}

TEST_F(PaneTest, PhotoFileNameChoosesTheLayout) {
    Pane& front = Front();
    EXPECT_EQ(front.LayoutForPhoto(), -1);
    // The file name makes the choice here: beach.bmp has a layout list of its own, while other.bmp
    // falls to the list for the remaining names. Without a photo LayoutForPhoto answers -1 and
    // leaves the choice to others.
    ASSERT_TRUE(front.SetPhotoFromFile(Pane::kPhotoSlot, fFolder + "beach.bmp", false));
    EXPECT_EQ(front.LayoutID(), fBeachLayout);
    const auto* photo = static_cast<const PhotoAsset*>(front.FindAssetOfKind(Pane::kPhotoSlot, false));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->FrameBox(), SlotBox(Pane::kPhotoSlot, 47));
    // A photo layout list gives its first layout whatever the cycle.
    front.NextLayout();
    EXPECT_EQ(front.LayoutID(), fBeachLayout);
    // Any other name: the list after the last named one.
    ASSERT_TRUE(front.SetPhotoFromFile(Pane::kPhotoSlot, fFolder + "other.bmp", false));
    EXPECT_EQ(front.LayoutID(), fOtherPhotoLayout);
    // A photo overrides a background clip art's choice.
    front.SetClipArt(Pane::kBackgroundSlot, kBackgroundArt);
    EXPECT_EQ(front.LayoutID(), fOtherPhotoLayout);
    // A file that gives no picture leaves an empty photo; the face's list
    // takes over again.
    front.RemoveSlot(Pane::kBackgroundSlot);
    EXPECT_FALSE(front.SetPhotoFromFile(Pane::kPhotoSlot, fFolder + "missing.bmp", false));
    EXPECT_EQ(front.LayoutID(), fB); // the cycle moved on once
}

// The dragged photo (slot 7) keeps its place in its frame across layouts,
// unless photos are reset.
TEST_F(PaneTest, PrintPhotoKeepsItsOffsetInItsFrame) {
    Pane& front = Front();
    ASSERT_TRUE(front.SetPhotoFromFile(Pane::kPrintPhotoSlot, fFolder + "beach.bmp", true));
    auto* photo = static_cast<PhotoAsset*>(front.FindAssetOfKind(Pane::kPrintPhotoSlot, false));
    ASSERT_NE(photo, nullptr);
    // A photo in this slot has no say in the layout: the same beach.bmp in the other photo slot
    // would have chosen fBeachLayout.
    EXPECT_EQ(front.LayoutID(), fA);
    EXPECT_EQ(photo->FrameBox(), SlotBox(Pane::kPrintPhotoSlot, 0));
    EXPECT_EQ(photo->Asset::Box(), SlotBox(Pane::kPrintPhotoSlot, 0));
    photo->SetScalePercent(150);
    // Puts the photo 100 right of and 40 below the middle of its frame. The frame then moves with
    // the next layout, and the photo's centre must again be the new frame's centre plus (100, 40),
    // with the scale still 150.
    photo->SetCentre(Pair(photo->Centre().fX + 100, photo->Centre().fY + 40));
    front.NextLayout();
    const Pair frameCentre = SlotBox(Pane::kPrintPhotoSlot, 7).Center();
    EXPECT_EQ(photo->FrameBox(), SlotBox(Pane::kPrintPhotoSlot, 7));
    EXPECT_EQ(photo->Centre(), Pair(frameCentre.fX + 100, frameCentre.fY + 40));
    EXPECT_EQ(photo->ScalePercent(), 150);
    // With this option the same layout is applied again, but the photo returns to the middle of
    // its frame at 100 percent.
    front.ApplyLayout(Pane::kResetPhotos);
    EXPECT_EQ(photo->Centre(), frameCentre);
    EXPECT_EQ(photo->ScalePercent(), 100);

    // The photo family acts only on a photo with a picture.
    struct Step {
        void (Pane::*set)(int32_t, int32_t);
        int32_t (Pane::*get)(int32_t) const;
        int32_t value;
        int32_t expected;
    };
    // The steps build on each other and must stay in this order: brightness 60 plus 5 gives 65,
    // contrast 30 less 5 gives 25, scale 120 plus 10 gives 130.
    const Step steps[] = {
        {&Pane::SetBrightness, &Pane::Brightness, 60, 60}, {&Pane::AdjustBrightness, &Pane::Brightness, 5, 65},
        {&Pane::SetContrast, &Pane::Contrast, 30, 30},     {&Pane::AdjustContrast, &Pane::Contrast, -5, 25},
        {&Pane::SetScalePercent, &Pane::ScalePercent, 120, 120},
        {&Pane::AdjustScale, &Pane::ScalePercent, 10, 130},
    };
    for (const Step& s : steps) {
        (front.*s.set)(Pane::kPrintPhotoSlot, s.value);
        EXPECT_EQ((front.*s.get)(Pane::kPrintPhotoSlot), s.expected);
        // Nothing for a slot without a photo.
        (front.*s.set)(Pane::kPhotoSlot, s.value);
    }
    // Taking the picture away makes the getter answer the default 50 instead of the 65 set above.
    front.SetPhotoPicture(Pane::kPrintPhotoSlot, nullptr, false);
    EXPECT_EQ(front.Brightness(Pane::kPrintPhotoSlot), 50);
}

TEST_F(PaneTest, EmptySlotsAnswerTheDefaults) {
    Pane& front = Front();
    // An empty slot, and a slot holding another class.
    front.SetClipArt(Pane::kCalendarSlot, kArt1);
    front.SetClipArt(Pane::kPrintPhotoSlot, kArt1);
    // The first slot is empty and the other two hold clip art. Each getter has to check the
    // asset's class as well as its presence, since a calendar question put to clip art must give
    // the default too.
    for (int32_t slot : {Pane::kCalendarTextSlot, Pane::kCalendarSlot, Pane::kPrintPhotoSlot}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(front.Brightness(slot), 50);
        EXPECT_EQ(front.Contrast(slot), 50);
        EXPECT_EQ(front.ScalePercent(slot), 75);
        EXPECT_EQ(front.CalendarSize(slot), 2);
        EXPECT_EQ(front.CalendarTextSize(slot), 2);
        EXPECT_EQ(front.CalendarFont(slot), nullptr);
        EXPECT_EQ(front.CalendarTextFont(slot), nullptr);
        EXPECT_EQ(front.CalendarColor(slot).fRed, 0);
        EXPECT_EQ(front.CalendarTextColor(slot).fBlue, 0);
        EXPECT_FALSE(front.CalendarBold(slot) || front.CalendarItalic(slot) || front.CalendarUnderline(slot));
        EXPECT_FALSE(front.CalendarTextBold(slot) || front.CalendarTextItalic(slot) ||
                     front.CalendarTextUnderline(slot));
        // The sum of three times -7 is -21, so a date query that answers false must have left its
        // output arguments alone.
        int32_t month = -7, year = -7, day = -7;
        EXPECT_FALSE(front.GetCalendarTextDate(slot, month, year, day));
        EXPECT_EQ(month + year + day, -21);
    }
}

TEST_F(PaneTest, CalendarSettersMakeTheirAssetAndReplaceOthers) {
    Pane& front = Front();
    front.SetClipArt(Pane::kCalendarSlot, kArt1);
    fProject->MarkSaved();
    // The setter finds clip art in the slot, drops it and puts a calendar there, which is why the
    // asset count stays 1. The whole replacement counts as a single change.
    front.SetCalendarFace(Pane::kCalendarSlot, "Garamond", true);
    EXPECT_EQ(fProject->ChangeCount(), 1);
    ASSERT_NE(front.CalendarFont(Pane::kCalendarSlot), nullptr);
    EXPECT_STREQ(front.CalendarFont(Pane::kCalendarSlot)->face, "Garamond");
    EXPECT_EQ(front.FindAssetOfKind(Pane::kCalendarSlot, true)->TypeNumber(), Asset::kCalAssetType);
    EXPECT_EQ(front.AssetCount(), 1);
    EXPECT_EQ(BoxOf(front, Pane::kCalendarSlot), SlotBox(Pane::kCalendarSlot, 0));
    front.SetCalendarSize(Pane::kCalendarSlot, 4, false);
    front.SetCalendarColor(Pane::kCalendarSlot, MMRGB::MMRGBFromValues(1, 2, 3), false);
    EXPECT_EQ(front.CalendarSize(Pane::kCalendarSlot), 4);
    EXPECT_EQ(front.CalendarColor(Pane::kCalendarSlot).fGreen, 2);
    // Style 1 is bold, 2 italic and 3 underline, each switched on its own; 0 below clears them all
    // at once.
    for (int32_t which : {1, 3}) front.ToggleCalendarStyle(Pane::kCalendarSlot, which, false);
    EXPECT_TRUE(front.CalendarBold(Pane::kCalendarSlot));
    EXPECT_FALSE(front.CalendarItalic(Pane::kCalendarSlot));
    EXPECT_TRUE(front.CalendarUnderline(Pane::kCalendarSlot));
    front.ToggleCalendarStyle(Pane::kCalendarSlot, 0, false);
    EXPECT_FALSE(front.CalendarBold(Pane::kCalendarSlot) || front.CalendarUnderline(Pane::kCalendarSlot));
    // The order here is day, month, year, whereas SetCalendarTextDate below takes month, year,
    // day. All are plain integers, so the compiler will not notice a mix-up.
    front.SetCalendarDate(Pane::kCalendarSlot, 24, 12, 2026, false);
    const auto* calendar = static_cast<const CalAsset*>(front.FindAssetOfKind(Pane::kCalendarSlot, false));
    // Month and year are checked in one number: 12 * 10000 + 2026 = 122026.
    EXPECT_EQ(calendar->Month() * 10000 + calendar->Year(), 122026);

    front.SetCalendarTextDate(Pane::kCalendarTextSlot, 12, 2026, 24, false);
    front.ToggleCalendarTextStyle(Pane::kCalendarTextSlot, 2, false);
    front.SetCalendarTextFace(Pane::kCalendarTextSlot, "Futura", false);
    front.SetCalendarTextSize(Pane::kCalendarTextSlot, 1, false);
    front.SetCalendarTextColor(Pane::kCalendarTextSlot, MMRGB::MMRGBFromValues(9, 8, 7), false);
    int32_t month = 0, year = 0, day = 0;
    ASSERT_TRUE(front.GetCalendarTextDate(Pane::kCalendarTextSlot, month, year, day));
    EXPECT_EQ(month, 12);
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(day, 24);
    EXPECT_TRUE(front.CalendarTextItalic(Pane::kCalendarTextSlot));
    EXPECT_STREQ(front.CalendarTextFont(Pane::kCalendarTextSlot)->face, "Futura");
    EXPECT_EQ(front.CalendarTextSize(Pane::kCalendarTextSlot), 1);
    EXPECT_EQ(front.CalendarTextColor(Pane::kCalendarTextSlot).fRed, 9);
    // The heading is not the calendar.
    EXPECT_EQ(front.CalendarSize(Pane::kCalendarTextSlot), 2);
}

TEST_F(PaneTest, LayoutStacksItsSlotsAndLayersFollowIt) {
    Pane& front = Front();
    EXPECT_EQ(front.LayerOfSlot(Pane::kBackgroundSlot), Pane::kFirstSlotLayer);
    // An asset of a slot no layout places stays below the placed ones.
    front.InsertInLayoutOrder(std::make_unique<AIAsset>(5));
    // The slots are filled in an order that differs from the one the layout gives them, so the
    // order checked below can only come from ApplyLayout.
    for (int32_t slot : {Pane::kTextSlot, Pane::kBackgroundSlot, Pane::kClipArtSlot}) {
        if (slot == Pane::kTextSlot) {
            front.TextAssetOfSlot(slot)->SetText("x");
        } else {
            front.SetClipArt(slot, kArt1);
        }
    }
    front.ApplyLayout();
    ASSERT_EQ(front.AssetCount(), 4);
    // Index 0 is the top of the stack and the last index the bottom, so the unplaced asset of slot
    // 5 ends at index 3.
    EXPECT_EQ(front.AssetAt(0)->GetKind(), Pane::kTextSlot);
    EXPECT_EQ(front.AssetAt(1)->GetKind(), Pane::kClipArtSlot);
    EXPECT_EQ(front.AssetAt(2)->GetKind(), Pane::kBackgroundSlot);
    EXPECT_EQ(front.AssetAt(3)->GetKind(), 5);
    EXPECT_EQ(front.LayerOfSlot(Pane::kBackgroundSlot), 15);
    EXPECT_EQ(front.LayerOfSlot(Pane::kTextSlot), 25);
    // The second text slot holds no asset yet, but its layer is still known: 26, right after slot
    // 3's 25. Slot 5, which the layout does not place, comes next with 27.
    EXPECT_EQ(front.LayerOfSlot(Pane::kSecondTextSlot), 26);
    EXPECT_EQ(front.LayerOfSlot(5), 27);

    // A new asset goes below the first later slot of the frame record that
    // the page holds (slot 12: below slot 3), or on top.
    Asset* kept = front.InsertInLayoutOrder(std::make_unique<AIAsset>(Pane::kKeptClipArtSlot));
    EXPECT_EQ(front.IndexOfAsset(kept), 1);
    // An asset inserted into a slot the layout places gets that slot's box at once, without a call
    // to ApplyLayout.
    EXPECT_EQ(kept->Asset::Box(), SlotBox(Pane::kKeptClipArtSlot, 0));
    Asset* second = front.InsertInLayoutOrder(std::make_unique<TXTAsset>(Pane::kSecondTextSlot));
    EXPECT_EQ(front.IndexOfAsset(second), 0);
    Asset* unplaced = front.InsertInLayoutOrder(std::make_unique<AIAsset>(5));
    EXPECT_EQ(front.IndexOfAsset(unplaced), 0);
    EXPECT_EQ(front.InsertInLayoutOrder(nullptr), nullptr);
}

TEST_F(PaneTest, SlotBoxesLeaveTheLayoutUntilItIsApplied) {
    Pane& front = Front();
    front.SetClipArt(Pane::kClipArtSlot, kArt1);
    fProject->MarkSaved();
    // Writing the very box the layout gives still counts as a change, but the layout stays intact,
    // because that depends on whether the box differs.
    front.SetSlotBox(Pane::kClipArtSlot, SlotBox(Pane::kClipArtSlot, 0));
    EXPECT_TRUE(front.IsLayoutIntact());
    EXPECT_EQ(fProject->ChangeCount(), 1);
    front.SetSlotBox(Pane::kClipArtSlot, Box(1, 2, 301, 402));
    EXPECT_FALSE(front.IsLayoutIntact());
    EXPECT_EQ(BoxOf(front, Pane::kClipArtSlot), Box(1, 2, 301, 402));
    // Applying the layout puts the moved asset back in its slot's box, which makes the layout
    // intact again.
    front.ApplyLayout();
    EXPECT_TRUE(front.IsLayoutIntact());
    front.SetSlotBox(Pane::kClipArtSlot, Box(1, 2, 301, 402));
    // A page that loses its last asset is in its layout again.
    front.RemoveSlot(Pane::kClipArtSlot);
    EXPECT_TRUE(front.IsLayoutIntact());
    // No asset in the slot: nothing.
    front.SetSlotBox(Pane::kClipArtSlot, Box(1, 2, 3, 4));
    EXPECT_TRUE(front.IsLayoutIntact());
}

TEST_F(PaneTest, Geometry) {
    Pane pane;
    EXPECT_EQ(pane.GetBox(), Box(0, 0, 1, 1));
    EXPECT_EQ(pane.LayoutID(), -1);
    EXPECT_TRUE(pane.IsLayoutIntact());
    pane.SetPageBox(Box(0, 0, 70001, 5001));
    // The outer box holds 16-bit coordinates, so 70001 comes back as 70001 - 65536 = 4465. Centre
    // and size keep the full value: 70001 / 2 gives 35000 in whole numbers.
    EXPECT_EQ(pane.OuterBox(), Box(0, 0, 70001 - 65536, 5001));
    EXPECT_EQ(pane.PageCentre(), Pair(35000, 2500));
    EXPECT_EQ(pane.PageSize(), Pair(70001, 5001));
    EXPECT_EQ(pane.PageOrientation(), 2);
    pane.SetPageBox(Box(0, 0, 5001, 7001));
    EXPECT_EQ(pane.PageOrientation(), 1);
    // A square page counts as portrait; only a page wider than it is high gives 2.
    pane.SetPageBox(Box(0, 0, 100, 100));
    EXPECT_EQ(pane.PageOrientation(), 1);

    // Item boxes: the page's size about each item, halves toward zero.
    pane.SetPageBox(Box(0, 0, 5001, 7001));
    pane.AddItemPosition(Pair(0, 0));
    // The half sizes of the page are 2500 and 3500. Across, -3 - 2500 = -2503 and -2503 + 5001 =
    // 2498. Down, 40000 - 3500 = 36500 and 36500 + 7001 = 43501, both beyond 32767, so they wrap
    // by 65536 to -29036 and -22035.
    pane.AddItemPosition(Pair(-3, 40000));
    EXPECT_EQ(pane.ItemBox(0), Box(-2500, -3500, 2501, 3501));
    EXPECT_EQ(pane.ItemBox(1), Box(-2503, 36500 - 65536, 2498, 43501 - 65536));
    EXPECT_EQ(pane.ItemBox(2), Box(-2500, -3500, 2501, 3501)); // outside: the empty point
    pane.SetItemPosition(1, Pair(100, 100));
    // Index 5 lies past the two items, so the call is ignored; it does not lengthen the list.
    pane.SetItemPosition(5, Pair(1, 1));
    EXPECT_EQ(pane.ItemCount(), 2);

    // The print box grows by the outer box's margins.
    Pane& front = Front();
    front.SetClipArt(Pane::kClipArtSlot, kArt1);
    ASSERT_EQ(front.ItemCount(), 1);
    EXPECT_EQ(front.ItemBox(0), Box(0, 0, kFaceWidth, kFaceHeight));
    EXPECT_EQ(front.PrintItemBox(0), Box(-50, -50, kFaceWidth + 50, kFaceHeight + 50));

    // Moving the centre moves the assets (a photo's frame too).
    ASSERT_TRUE(front.SetPhotoFromFile(Pane::kPrintPhotoSlot, fFolder + "beach.bmp", false));
    const auto* photo = static_cast<const PhotoAsset*>(front.FindAssetOfKind(Pane::kPrintPhotoSlot, false));
    const Box art = BoxOf(front, Pane::kClipArtSlot);
    const Box frame = photo->FrameBox();
    // Moving the centre to where it already is must leave the assets alone. The next call shifts
    // by the difference between the new centre and the old, here (1000, -10), and applies it to
    // the page box, the assets and the photo's frame alike.
    front.MoveCentreTo(front.PageCentre());
    EXPECT_EQ(BoxOf(front, Pane::kClipArtSlot), art);
    front.MoveCentreTo(Pair(front.PageCentre().fX + 1000, front.PageCentre().fY - 10));
    EXPECT_EQ(front.GetBox(), Box(1000, -10, kFaceWidth + 1000, kFaceHeight - 10));
    EXPECT_EQ(BoxOf(front, Pane::kClipArtSlot), Box(art.fLeft + 1000, art.fTop - 10, art.fRight + 1000, art.fBottom - 10));
    EXPECT_EQ(photo->FrameBox(), Box(frame.fLeft + 1000, frame.fTop - 10, frame.fRight + 1000, frame.fBottom - 10));
}

TEST_F(PaneTest, ReadyMadeContentFillsTheFace) {
    FakeEditor editor;
    // The editor must be known before the kind is set, as the ready-made text is styled and read
    // back through it during that call.
    SetDesignTextProxy(&editor);
    fProject->SetProjectKind(1);
    const Pane& card = *fProject->Pane(0);
    // Photos from the two photo folders; slot 0's name chose the layout.
    ASSERT_NE(card.FindAssetOfKind(Pane::kPhotoSlot, false), nullptr);
    ASSERT_NE(card.FindAssetOfKind(Pane::kPrintPhotoSlot, false), nullptr);
    EXPECT_EQ(static_cast<const PhotoAsset*>(card.FindAssetOfKind(Pane::kPrintPhotoSlot, false))->SourcePath(),
              fFolder + "other.bmp");
    EXPECT_EQ(card.LayoutID(), fBeachLayout);
    EXPECT_EQ(LeafOf(card, Pane::kKeptClipArtSlot), kArt2);
    // A tag given twice is no ready-made content.
    EXPECT_EQ(card.FindAssetOfKind(Pane::kClipArtSlot, true), nullptr);
    // The text went through the editor with the style leaf's values.
    const auto* text = static_cast<const TXTAsset*>(card.FindAssetOfKind(Pane::kTextSlot, false));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->Text(), "Happy Birthday");
    int32_t selectionStart = 0, selectionEnd = 0;
    text->GetSelection(&selectionStart, &selectionEnd);
    EXPECT_EQ(selectionStart, 2);
    EXPECT_EQ(selectionEnd, 5);
    // The text has the box of the beach layout, shift 47, so its place follows the layout that the
    // ready-made photo chose.
    EXPECT_EQ(BoxOf(card, Pane::kTextSlot), SlotBox(Pane::kTextSlot, 47));
    EXPECT_EQ(editor.fFace, "Times");
    EXPECT_EQ(editor.fSize, 500);
    EXPECT_TRUE(editor.fBold);
    EXPECT_FALSE(editor.fItalic);
    EXPECT_TRUE(editor.fUnderline);
    EXPECT_EQ(editor.fJustification, 2);
    EXPECT_FALSE(editor.fModified);
    // Filling a page with its ready-made content is not an edit, so a new project does not count
    // as changed.
    EXPECT_EQ(fProject->ChangeCount(), 0);

    // Kinds that size text twice over give the editor twice the box and size.
    fProject->SetProjectKind(16);
    Pane& banner = *fProject->Pane(0);
    editor.fModified = false;
    banner.FillText(Pane::kTextSlot, fTextLeaf, fStyleLeaf);
    const Box slot = SlotBox(Pane::kTextSlot, 71);
    // Only the width and height are doubled; the left and top edges stay where the slot has them.
    // The style's size of 500 likewise reaches the editor as 1000.
    EXPECT_EQ(editor.fBox, Box(slot.fLeft, slot.fTop, slot.fLeft + 2 * slot.Width(), slot.fTop + 2 * slot.Height()));
    EXPECT_EQ(editor.fSize, 1000);
    EXPECT_EQ(fProject->ChangeCount(), 0);

    // An empty editor empties the text; without an editor nothing happens.
    editor.fText.clear();
    // Marks the editor as modified, as if someone had typed in it. Taking the text over then
    // counts as a change, unlike FillText above, which left the count at 0.
    editor.fModified = true;
    banner.SetTextFromEditor(Pane::kTextSlot, editor);
    // An empty text box is still an asset the page keeps.
    const auto* emptied = static_cast<const TXTAsset*>(banner.FindAssetOfKind(Pane::kTextSlot, false));
    ASSERT_NE(emptied, nullptr);
    EXPECT_FALSE(emptied->HasText());
    EXPECT_EQ(fProject->ChangeCount(), 1);
    // Also lets go of the local editor before it is destroyed at the end of the test.
    SetDesignTextProxy(nullptr);
    banner.FillText(Pane::kSecondTextSlot, fTextLeaf, fStyleLeaf);
    EXPECT_EQ(banner.FindAssetOfKind(Pane::kSecondTextSlot, true), nullptr);
}

TEST_F(PaneTest, PacketRoundTripAndDamage) {
    Pane& front = Front();
    front.SetClipArt(Pane::kBackgroundSlot, kBackgroundArt);
    front.SetClipArt(Pane::kClipArtSlot, kArt1);
    front.InsertInLayoutOrder(std::make_unique<AIAsset>(Pane::kBannerSlot)); // empty: not written
    front.NextLayout();
    front.SetSide(-1);
    // The box is moved after NextLayout, which would otherwise put the clip art back in its slot.
    // The page is thus written out of its layout, and the reader must bring back both the box and
    // the flag.
    front.SetSlotBox(Pane::kClipArtSlot, Box(-5, -6, 7, 8));
    FSGrowableMemory stream(1024, 512);
    const int32_t length = front.Write(stream);
    EXPECT_EQ(length, stream.Size());

    Pane back;
    // Writing left the stream at its end, so it has to go back to the start before the read.
    stream.Seek(0, kUUSeekBegin);
    ASSERT_TRUE(back.Read(stream, nullptr));
    EXPECT_EQ(back.AssetCount(), 2);
    EXPECT_EQ(LeafOf(back, Pane::kBackgroundSlot), kBackgroundArt);
    EXPECT_EQ(BoxOf(back, Pane::kClipArtSlot), Box(-5, -6, 7, 8));
    EXPECT_FALSE(back.IsLayoutIntact());
    EXPECT_EQ(back.Side(), -1);
    EXPECT_EQ(back.LayoutCycle(), 1);
    // Both the cycle, 1, and the id of the second layout in the background's list come back, so
    // the next step through the layouts goes on from the right place.
    EXPECT_EQ(back.LayoutID(), fArtLayout2);
    EXPECT_EQ(back.FaceValue(), -1);
    EXPECT_EQ(back.GetBox(), front.GetBox());
    EXPECT_EQ(back.PageCentre(), front.PageCentre());
    EXPECT_EQ(back.OuterBox(), front.OuterBox());
    EXPECT_EQ(back.BackgroundSlotBox(), front.BackgroundSlotBox());
    EXPECT_EQ(back.ItemCount(), 1);
    EXPECT_EQ(back.ItemPosition(0), Pair(2500, 3500));
    EXPECT_EQ(back.Rotation(), 0);

    // An item count beyond the header is refused without reading past it.
    const std::vector<uint8_t> good(stream.Data(), stream.Data() + stream.Size());
    // Header: frame 12, 2 + 4 + 1 words, packed box 2, id, box 2, id, box 2,
    // layout id, then the int16 rotation: the item count follows at 78.
    constexpr size_t kItemCountAt = 12 + 4 * (1 + 1 + 4 + 1 + 2 + 1 + 2 + 1 + 2 + 1) + 2;
    int32_t items = 0;
    std::memcpy(&items, good.data() + kItemCountAt, 4);
    // Guards the offset: if the header's size changes, the test stops here and does not damage
    // some other field below.
    ASSERT_EQ(items, 1);
    // One count is negative, the other two are far more than the single item this packet carries.
    // Each must make Read fail and leave the pane with no items. A fresh copy of the good bytes is
    // used each time, so the damage does not add up.
    for (int32_t bad : {-1, 1000, 4097}) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + kItemCountAt, &bad, 4);
        UUMemory in(bytes.data(), static_cast<int32_t>(bytes.size()));
        Pane damaged;
        EXPECT_FALSE(damaged.Read(in, nullptr)) << bad;
        EXPECT_EQ(damaged.ItemCount(), 0);
    }
    // An asset packet of an unknown code is passed by.
    {
        std::vector<uint8_t> bytes = good;
        // The first asset packet starts at 78 + 4 + 4 + 4 = 90: the item count itself and eight
        // more bytes lie before it. Its first byte is the code; changing it costs that one asset,
        // while the other is still read and Read answers true.
        const size_t firstAsset = kItemCountAt + 4 + 4 + 4;
        bytes[firstAsset] = 77;
        UUMemory in(bytes.data(), static_cast<int32_t>(bytes.size()));
        Pane partial;
        EXPECT_TRUE(partial.Read(in, nullptr));
        EXPECT_EQ(partial.AssetCount(), 1);
        EXPECT_EQ(partial.Side(), -1);
    }
    // A packet cut short is not read.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 40);
    UUMemory wrong(cut.data(), static_cast<int32_t>(cut.size()));
    Pane none;
    EXPECT_FALSE(none.Read(wrong, nullptr));
}

} // namespace
} // namespace zibs

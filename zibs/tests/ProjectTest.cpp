/*
 * Drives a project through its public calls and checks the pages, counters, backgrounds and stream
 * data that result. Most tests start with SetProjectKind, because a fresh project has no pages and
 * the page accessors answer null until a kind has built some from its faces. The fixture supplies
 * the project together with the layouts and records it draws on, and the packet test builds
 * further projects over those same two lists. Picture ownership is followed through use counts,
 * where the test holds one use of its own and gives it back at the end.
 */
#include "zibs/pages/Project.h"

#include "foundation/UUMemory.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/tests/PagesFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace zibs {
namespace {

class ProjectTest : public test::PagesFixture {};

TEST_F(ProjectTest, StartsAsAnEmptyKindTenProject) {
    Project& p = *fProject;
    EXPECT_EQ(p.GetKind(), 10);
    EXPECT_EQ(p.PaneCount(), 0);
    EXPECT_EQ(p.ChangeCount(), 0);
    EXPECT_FALSE(p.IsLayoutDirty());
    EXPECT_EQ(p.PageBox(), Box(0, 0, 0, 0));
    EXPECT_EQ(p.Background(), nullptr);
    EXPECT_EQ(p.CurrentPane(), nullptr);
    EXPECT_EQ(p.Pane(-1), nullptr);
    EXPECT_TRUE(p.Folder().empty());
    // With no current page there is no face or layout to ask, so the answer is -1.
    EXPECT_EQ(p.FrameRecordID(), -1);
    // The index is accepted although no page stands behind it: with zero pages, page 0 counts as
    // blank.
    EXPECT_TRUE(p.IsPaneBlank(0));
    EXPECT_EQ(&TheProject(), &TheProject());
    EXPECT_EQ(TheProject().GetKind(), 10);
}

// Every kind of the sample is made from its layout screen: one page per
// face with the face's size at the origin, value, side and item positions.
TEST_F(ProjectTest, KindsAreMadeFromTheirFaces) {
    // The sides and itemCounts vectors run in parallel with one entry per page, and the length of
    // sides is also the expected number of pages and faces. For firstPage just the width and
    // height are compared, so its origin plays no part.
    struct Case {
        int32_t kind;
        int32_t printMode;
        int32_t orientation;
        bool kindFlag;
        Box pageBox;
        std::vector<int16_t> sides;
        std::vector<int32_t> itemCounts;
        Box firstPage;
    };
    const Box card(0, 0, kFaceWidth, kFaceHeight);
    // Kinds 0 and 1 put their second page on side 1, while both pages of kind 4 share side 0, so
    // the number of pages does not give the number of sides.
    const Case cases[] = {
        {0, 0, 2, false, Project::kLetterLandscape, {0, 1}, {1, 2}, card},
        {1, 0, 2, true, Project::kLetterLandscape, {0, 1}, {1, 1}, card},
        {3, 1, 1, false, Project::kLetterPortrait, {0}, {4}, card},
        {4, 0, 2, false, Project::kLetterLandscape, {0, 0}, {1, 1}, card},
        {6, 0, 1, false, Project::kLetterPortrait, {0}, {1}, card},
        {7, 0, 1, false, Project::kLetterPortrait, {0}, {1}, card},
        {16, 2, 2, false, Box(0, 0, 20000, 5000), {0}, {1}, Box(0, 0, 20000, 5000)},
        {18, 0, 2, false, Project::kEnvelope, {0}, {1}, Box(0, 0, 9500, 4125)},
        {20, 0, 1, false, Project::kLetterPortrait, {0}, {1}, Box(0, 0, 7000, 5000)},
    };
    Project& p = *fProject;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Leaves a file name, a change and a current page index behind, so that the checks below
        // show SetProjectKind clearing them and do not merely find the starting values again.
        p.SetFile("/tmp/", "old.kvt");
        p.MarkChanged();
        p.SetCurrentPane(1);
        p.SetProjectKind(c.kind);
        EXPECT_EQ(p.GetKind(), c.kind);
        EXPECT_EQ(p.UnitsPerInch(), 1000);
        EXPECT_EQ(p.PrintMode(), c.printMode);
        EXPECT_EQ(p.Orientation(), c.orientation);
        EXPECT_EQ(p.KindFlag(), c.kindFlag);
        EXPECT_EQ(p.PageBox(), c.pageBox);
        EXPECT_EQ(p.FaceCount(), static_cast<int16_t>(c.sides.size()));
        // Stops the test on a mismatch, because the loop below uses the page index to reach into
        // both expectation vectors.
        ASSERT_EQ(p.PaneCount(), static_cast<int16_t>(c.sides.size()));
        EXPECT_EQ(p.CurrentPaneIndex(), 0);
        EXPECT_TRUE(p.Folder().empty());
        EXPECT_TRUE(p.FileName().empty());
        // Ready-made content leaves the project unchanged.
        EXPECT_EQ(p.ChangeCount(), 0);
        for (int32_t i = 0; i < p.PaneCount(); ++i) {
            const Pane& pane = *p.Pane(i);
            EXPECT_EQ(pane.Owner(), &p);
            EXPECT_EQ(pane.Index(), i);
            EXPECT_EQ(pane.Side(), c.sides[static_cast<size_t>(i)]);
            EXPECT_EQ(pane.ItemCount(), c.itemCounts[static_cast<size_t>(i)]);
            // Pointers are compared: the page refers to the same face object that the project
            // hands out for that index.
            EXPECT_EQ(pane.FaceLayout(), p.FaceTemplate(i));
        }
        // A page without content keeps its face box; with content it has
        // the layout's (of the same size here).
        EXPECT_EQ(p.Pane(0)->GetBox().Width(), c.firstPage.Width());
        EXPECT_EQ(p.Pane(0)->GetBox().Height(), c.firstPage.Height());
    }
    // The items of the sticker sheet, in order.
    p.SetProjectKind(3);
    // Positions are numbered from 0 and this sheet has four, so 3 is the last one. Index 4 is past
    // the end and answers (0, 0).
    EXPECT_EQ(p.Pane(0)->ItemPosition(3), Pair(3000, 3000));
    EXPECT_EQ(p.Pane(0)->ItemPosition(4), Pair(0, 0));

    // A kind without a screen has no pages; -1 empties the project.
    p.SetProjectKind(2);
    // The kind number is taken over even though no pages come of it.
    EXPECT_EQ(p.GetKind(), 2);
    EXPECT_EQ(p.PaneCount(), 0);
    p.SetProjectKind(0);
    // The creator holds one use, and the current and the previous background each add one for the
    // same picture, which makes 3. Emptying the project gives two back, and the last one is
    // released here.
    CDib* picture = new CDib();
    p.SetBackground(picture);
    p.SetBackgroundKeepPrevious(picture);
    EXPECT_EQ(picture->Uses(), 3);
    p.SetProjectKind(Project::kNoKind);
    EXPECT_EQ(p.GetKind(), -1);
    EXPECT_EQ(p.PaneCount(), 0);
    EXPECT_EQ(p.Background(), nullptr);
    EXPECT_EQ(p.PreviousBackground(), nullptr);
    EXPECT_EQ(picture->Uses(), 1);
    picture->Release();
}

// The rules the kind number selects on its own.
TEST_F(ProjectTest, KindNumberRules) {
    Project& p = *fProject;
    // Numbers without a layout screen, such as 2, are included: the doubling follows from the kind
    // number alone.
    for (int32_t kind = 0; kind <= 26; ++kind) {
        p.SetProjectKind(kind);
        const bool doubled = (kind >= 8 && kind <= 12) || (kind >= 15 && kind <= 18) || kind == 22;
        EXPECT_EQ(p.KindUsesDoubleScale(), doubled) << kind;
    }
    // Calendars are dated from today, through both calendar slots.
    std::time_t now = std::time(nullptr);
    std::tm today{};
    // The C library counts months from 0 and years from 1900, hence the additions below: tm_mon 2
    // with tm_year 124 is expected as month 3 of 2024.
    localtime_r(&now, &today);
    // Kind 0 is the counter-example: it must have no calendar font, and asking for a date must
    // answer false.
    for (int32_t kind : {0, 6, 7}) {
        SCOPED_TRACE(kind);
        p.SetProjectKind(kind);
        const Pane& pane = *p.Pane(0);
        const bool calendar = kind != 0;
        EXPECT_EQ(pane.CalendarFont(Pane::kCalendarSlot) != nullptr, calendar);
        int32_t month = 0, year = 0, day = 0;
        EXPECT_EQ(pane.GetCalendarTextDate(Pane::kCalendarTextSlot, month, year, day), calendar);
        if (calendar) {
            EXPECT_EQ(month, today.tm_mon + 1);
            EXPECT_EQ(year, today.tm_year + 1900);
            EXPECT_EQ(day, today.tm_mday);
            const auto* cal = static_cast<const CalAsset*>(pane.FindAssetOfKind(Pane::kCalendarSlot, false));
            EXPECT_EQ(cal->Month(), today.tm_mon + 1);
            // The calendar content's clip art.
            EXPECT_NE(pane.FindAssetOfKind(Pane::kClipArtSlot, false), nullptr);
        }
    }
    // A banner's ready-made end picture is set at both ends.
    for (int32_t kind : {16, 0}) {
        p.SetProjectKind(kind);
        const Pane& pane = *p.Pane(0);
        const auto* left = static_cast<const AIAsset*>(pane.FindAssetOfKind(Pane::kBannerSlot, false));
        const auto* right = static_cast<const AIAsset*>(pane.FindAssetOfKind(Pane::kBannerPairSlot, false));
        if (kind == 16) {
            ASSERT_NE(left, nullptr);
            ASSERT_NE(right, nullptr);
            EXPECT_EQ(left->Leaf(), kArt1);
            EXPECT_EQ(right->Leaf(), kArt1);
            EXPECT_EQ(pane.LayoutID(), fBannerLayout);
        } else {
            EXPECT_EQ(left, nullptr);
        }
    }
}

// MarkChanged answers the count from before the call: 0, 1, then 2. The third call finds 2 and
// leaves it there, so the count ends at 2 and not at 3.
TEST_F(ProjectTest, ChangeCounterSaturatesAtTwo) {
    Project& p = *fProject;
    EXPECT_EQ(p.MarkChanged(), 0);
    EXPECT_EQ(p.MarkChanged(), 1);
    EXPECT_EQ(p.MarkChanged(), 2);
    EXPECT_EQ(p.ChangeCount(), 2);
    EXPECT_TRUE(p.IsChanged());
    p.MarkSaved();
    EXPECT_FALSE(p.IsChanged());
}

TEST_F(ProjectTest, ScalesBoxesToAResolution) {
    // The result is moved to the origin, and its size is the box's size times resolution divided
    // by units. At 2000 units per inch and resolution 300, a box of 1000 by 3000 becomes 150 by
    // 450.
    struct Case {
        int32_t units;
        int32_t resolution;
        Box box;
        Box expected;
    };
    const Case cases[] = {
        {1000, 300, Box(0, 0, 1000, 1000), Box(0, 0, 300, 300)},
        {1000, 150, Box(500, 1000, 1500, 3000), Box(0, 0, 150, 300)},
        // MulDiv rounds half away from zero: 1 x 150 / 1000 = 0.15, 5 x 300 / 1000 = 1.5.
        {1000, 300, Box(5, 5, 1005, 1005), Box(0, 0, 300, 300)},
        {1000, 150, Box(-1000, -1000, 0, 0), Box(0, 0, 150, 150)},
        {2000, 300, Box(0, 0, 1000, 3000), Box(0, 0, 150, 450)},
        // Without units per inch there is nothing to scale.
        {0, 300, Box(0, 0, 1000, 1000), Box(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // Deriving from Project lets the test set the units per inch directly, 0 included, without
        // choosing a kind that has layouts.
        struct Scaled : Project {
            explicit Scaled(int32_t units) { SetKindValues(0, units); }
        } p(c.units);
        EXPECT_EQ(p.ScaleBoxToResolution(c.resolution, c.box), c.expected) << c.units << " " << c.resolution;
    }
}

// The answer depends on the current page: its face value if that is not -1, otherwise the first
// layout of its face. Page 1 has fA as its value but fB as its first layout, so setting the value
// to -1 shows which of the two was used.
TEST_F(ProjectTest, FrameRecordComesFromTheFaceValueOrTheFirstLayout) {
    Project& p = *fProject;
    p.SetProjectKind(0);
    // The front's face value is -1: its first layout.
    EXPECT_EQ(p.FrameRecordID(), fA);
    p.SetCurrentPane(1);
    EXPECT_EQ(p.Pane(1)->FaceValue(), fA);
    EXPECT_EQ(p.FrameRecordID(), fA);
    p.Pane(1)->SetFaceValue(-1);
    EXPECT_EQ(p.FrameRecordID(), fB);
    // Index 5 lies past the two pages, so there is no page to take a record from.
    p.SetCurrentPane(5);
    EXPECT_EQ(p.FrameRecordID(), -1);
}

TEST_F(ProjectTest, CopiesAPageToTheNextBlankOneWrapping) {
    Project& p = *fProject;
    p.SetProjectKind(0);
    Pane& front = *p.Pane(0);
    Pane& inside = *p.Pane(1);
    int32_t target = -1;
    // Both blank: page 0 goes onto page 1.
    front.SetClipArt(Pane::kKeptClipArtSlot, kArt2);
    front.SetClipArt(Pane::kClipArtSlot, kArt1);
    // Moves the target away first, so that the check below can tell a copy that keeps the target's
    // centre from one that brings the source's centre along.
    inside.MoveCentreTo(Pair(10000, 10000));
    ASSERT_TRUE(p.CopyPaneToNextBlank(0, target));
    EXPECT_EQ(target, 1);
    EXPECT_EQ(inside.GetBox().Center(), Pair(10000, 10000));
    EXPECT_EQ(inside.FaceValue(), front.FaceValue());
    EXPECT_EQ(inside.Owner(), &p);
    ASSERT_NE(inside.FindAssetOfKind(Pane::kClipArtSlot, false), nullptr);
    EXPECT_EQ(static_cast<const AIAsset*>(inside.FindAssetOfKind(Pane::kClipArtSlot, false))->Leaf(), kArt1);
    // The copied asset must name its new page; it may not go on pointing to the page it was copied
    // from.
    EXPECT_EQ(inside.FindAssetOfKind(Pane::kClipArtSlot, false)->GetPane(), &inside);
    // The assets moved with the page: the same place relative to its centre.
    const Box copied = BoxOf(inside, Pane::kClipArtSlot);
    const Box original = BoxOf(front, Pane::kClipArtSlot);
    EXPECT_EQ(copied.fLeft - inside.GetBox().fLeft, original.fLeft - front.GetBox().fLeft);
    // No blank page left: false, nothing changes.
    EXPECT_FALSE(p.CopyPaneToNextBlank(0, target));
    EXPECT_FALSE(p.CopyPaneToNextBlank(1, target));
    // Still 1 from the successful copy: a call that finds no blank page does not touch the output
    // argument.
    EXPECT_EQ(target, 1);
    // From the last page the search wraps to page 0.
    front.RemoveSlot(Pane::kClipArtSlot);
    front.RemoveSlot(Pane::kKeptClipArtSlot);
    ASSERT_TRUE(front.IsBlank());
    ASSERT_TRUE(p.CopyPaneToNextBlank(1, target));
    EXPECT_EQ(target, 0);
    EXPECT_FALSE(front.IsBlank());
    // One page: nothing to copy onto; a page outside the list neither.
    p.SetProjectKind(16);
    EXPECT_FALSE(p.CopyPaneToNextBlank(0, target));
    EXPECT_FALSE(p.CopyPaneToNextBlank(7, target));
}

TEST_F(ProjectTest, ClearingKeepsTheKeptClipArtAndRelaysOut) {
    Project& p = *fProject;
    p.SetProjectKind(0);
    Pane& front = *p.Pane(0);
    front.SetClipArt(Pane::kKeptClipArtSlot, kArt2);
    front.SetClipArt(Pane::kBackgroundSlot, kUnlistedArt);
    // Art in this slot makes the page choose from its second list, which gives layout fS here.
    front.SetClipArt(Pane::kSecondListSlot, kArt1);
    EXPECT_EQ(front.LayoutID(), fS);
    // Setting a slot's box by hand ends the intact state. Clearing has to apply the layout again,
    // which puts the kept picture back in its slot's box.
    front.SetSlotBox(Pane::kKeptClipArtSlot, Box(1, 2, 3, 4));
    EXPECT_FALSE(front.IsLayoutIntact());
    p.SetFile("/tmp/cards/", "mine.kvt");
    p.SetLayoutDirty(true);
    // The result matches the number of pages of kind 0.
    EXPECT_EQ(p.ClearAllPanes(), 2);
    EXPECT_NE(front.FindAssetOfKind(Pane::kKeptClipArtSlot, false), nullptr);
    EXPECT_EQ(front.FindAssetOfKind(Pane::kBackgroundSlot, false), nullptr);
    EXPECT_EQ(front.FindAssetOfKind(Pane::kSecondListSlot, false), nullptr);
    // The emptied slot 2 no longer chooses the second list.
    EXPECT_EQ(front.LayoutID(), fA);
    EXPECT_TRUE(front.IsLayoutIntact());
    EXPECT_EQ(BoxOf(front, Pane::kKeptClipArtSlot), SlotBox(Pane::kKeptClipArtSlot, 0));
    EXPECT_FALSE(p.IsLayoutDirty());
    EXPECT_EQ(p.ChangeCount(), 0);
    EXPECT_TRUE(p.Folder().empty());
    EXPECT_TRUE(p.FileName().empty());
}

TEST_F(ProjectTest, BackgroundsKeepOneUseEach) {
    Project& p = *fProject;
    CDib* first = new CDib();
    CDib* second = new CDib();
    p.SetBackground(first);
    EXPECT_EQ(first->Uses(), 2);
    // The first picture moves to the previous place and takes its use along, so it stays at 2,
    // while the second gains the project's use.
    p.SetBackgroundKeepPrevious(second);
    EXPECT_EQ(p.Background(), second);
    EXPECT_EQ(p.PreviousBackground(), first);
    EXPECT_EQ(first->Uses(), 2);
    EXPECT_EQ(second->Uses(), 2);
    // Swapping exchanges the two places and leaves the pictures' counts alone.
    p.SwapBackgrounds();
    EXPECT_EQ(p.Background(), first);
    EXPECT_EQ(p.PreviousBackground(), second);
    // Keeping the previous one drops the one kept before.
    p.SetBackgroundKeepPrevious(nullptr);
    EXPECT_EQ(p.PreviousBackground(), first);
    EXPECT_EQ(second->Uses(), 1);
    EXPECT_EQ(first->Uses(), 2);
    p.DropPreviousBackground();
    EXPECT_EQ(first->Uses(), 1);
    // Setting the same picture twice must leave a single use with the project. If the second call
    // did not give the old use back, the count would be 3.
    p.SetBackground(second);
    p.SetBackground(second);
    EXPECT_EQ(second->Uses(), 2);
    p.SetBackground(nullptr);
    EXPECT_EQ(second->Uses(), 1);
    first->Release();
    second->Release();
}

TEST_F(ProjectTest, BannersAndEnvelopesGetTheirFaceLayoutsBack) {
    Project& p = *fProject;
    for (int32_t kind : {16, 18, 0}) {
        SCOPED_TRACE(kind);
        p.SetProjectKind(kind);
        Pane& pane = *p.Pane(0);
        // Remembers the values that came from the face, to compare with after the restore.
        const Pair item = pane.ItemPosition(0);
        const Box pageBox = p.PageBox();
        // What fitting to a printer changes.
        p.SetPageBox(Box(0, 0, 11000, 8500));
        pane.SetItemPosition(0, Pair(1, 1));
        pane.AddItemPosition(Pair(2, 2));
        pane.SetPageBox(Box(0, 0, 11000, 8500));
        p.RestoreFaceLayouts();
        // A card is not among the kinds that are restored, so the changed page box and item
        // position must survive the call.
        if (kind == 0) {
            EXPECT_EQ(p.PageBox(), Box(0, 0, 11000, 8500));
            EXPECT_EQ(pane.ItemPosition(0), Pair(1, 1));
            continue;
        }
        EXPECT_EQ(p.PageBox(), pageBox);
        // The position added above has to go too, not just the first one be reset.
        EXPECT_EQ(pane.ItemCount(), 1);
        EXPECT_EQ(pane.ItemPosition(0), item);
        EXPECT_EQ(pane.GetBox().Width(), kind == 16 ? 20000 : 9500);
        EXPECT_EQ(pane.LayoutID(), kind == 16 ? fBannerLayout : fEnvelopeLayout);
    }
    // The envelope's layout turns the page image.
    EXPECT_EQ(p.Pane(0)->Rotation(), 0);
    p.SetProjectKind(18);
    p.Pane(0)->ApplyLayout();
    EXPECT_EQ(p.Pane(0)->Rotation(), 90);
}

TEST_F(ProjectTest, PacketKeepsKindPagesAndAssets) {
    Project& p = *fProject;
    p.SetProjectKind(0);
    Pane& front = *p.Pane(0);
    front.SetClipArt(Pane::kBackgroundSlot, kBackgroundArt);
    front.SetClipArt(Pane::kBannerSlot, kArt2);
    front.SetCalendarSize(Pane::kCalendarSlot, 4, false);
    p.Pane(1)->SetClipArt(Pane::kClipArtSlot, kArt1);
    CDib* picture = new CDib();
    p.SetBackground(picture);
    // The project has its own use by now, so the picture lives on until the project lets go of it.
    picture->Release();
    FSGrowableMemory stream(1024, 512);
    const int32_t length = p.Write(stream);
    // The stream was empty before, so the length that Write reports must equal the whole size.
    EXPECT_EQ(length, stream.Size());

    // Built over the same layouts and records, so that the layout numbers in the stream mean the
    // same to both projects.
    Project read(fLayouts, fRecords);
    stream.Seek(0, kUUSeekBegin);
    ASSERT_TRUE(read.Read(stream, nullptr));
    EXPECT_EQ(read.GetKind(), 0);
    EXPECT_EQ(read.PageBox(), Project::kLetterLandscape);
    EXPECT_EQ(read.UnitsPerInch(), 1000);
    EXPECT_NE(read.Background(), nullptr);
    ASSERT_EQ(read.PaneCount(), 2);
    const Pane& back = *read.Pane(0);
    EXPECT_EQ(back.Owner(), &read);
    EXPECT_EQ(back.LayoutID(), front.LayoutID());
    EXPECT_EQ(back.GetBox(), front.GetBox());
    EXPECT_EQ(back.OuterBox(), front.OuterBox());
    EXPECT_EQ(back.FirstOverlayID(), front.FirstOverlayID());
    EXPECT_EQ(back.SecondOverlayBox(), front.SecondOverlayBox());
    EXPECT_EQ(back.BackgroundSlotBox(), front.BackgroundSlotBox());
    EXPECT_EQ(back.AssetCount(), front.AssetCount());
    for (int32_t i = 0; i < back.AssetCount(); ++i) {
        EXPECT_EQ(back.AssetAt(i)->GetKind(), front.AssetAt(i)->GetKind()) << i;
        // Naming Asset:: picks the base class's Box and rules out a call to an override in a
        // derived asset.
        EXPECT_EQ(back.AssetAt(i)->Asset::Box(), front.AssetAt(i)->Asset::Box()) << i;
        EXPECT_EQ(back.AssetAt(i)->GetPane(), &back);
    }
    EXPECT_EQ(read.Pane(1)->Side(), 1);
    EXPECT_EQ(read.Pane(1)->ItemCount(), 2);

    // A page packet cut short: the pages before it stay, the read fails.
    std::vector<uint8_t> bytes(stream.Data(), stream.Data() + stream.Size());
    // The first page's packet begins at byte 20 and holds its length four bytes further on. That
    // length counts from the packet's own start, so adding it to 20 gives the first byte of the
    // second page. The length is copied out with memcpy because the address need not be aligned
    // for a 32-bit read.
    const int32_t firstPage = 12 + 8;
    int32_t pageLength = 0;
    std::memcpy(&pageLength, bytes.data() + firstPage + 4, 4);
    const int32_t secondPage = firstPage + pageLength;
    bytes[static_cast<size_t>(secondPage)] = 99; // no such packet
    UUMemory damaged(bytes.data(), static_cast<int32_t>(bytes.size()));
    Project partial(fLayouts, fRecords);
    EXPECT_FALSE(partial.Read(damaged, nullptr));
    EXPECT_EQ(partial.PaneCount(), 1);
}

} // namespace
} // namespace zibs

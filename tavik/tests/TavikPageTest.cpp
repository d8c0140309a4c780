// Edition Tavik's page: pages of sample kinds of the disc's kind and layout
// tables filled with the disc's clip art, a disc photo, a text and a
// calendar, drawn on a sheet (written as PNG files into
// <build>/tavik/tavikpage/); page packets against a hand-made fixture and
// damaged ones; layouts cycled; the slot rules.

#include "tavik/pages/Pane.h"

#include "tavik/clipart/CGMAsset.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/CalTextAsset.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/Project.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/tests/ArtistPng.h"
#include "tavik/tests/PageAssetFixture.h"
#include "tavik/tests/TavikDiscFixture.h"
#include "zibs/pages/CalendarNames.h"

#include "foundation/UUMemory.h"
#include "platform/DrawContext.h"
#include "foundation/UUPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tavik {
namespace {

constexpr uint8_t kSheetFill = kTestWhite;

// The project side of the tests: the pages of a kind made as the project
// makes them, and what the pages tell it.
class TestProject : public PaneOwner {
public:
    explicit TestProject(int32_t kind) : fKind(kind) {
        const KindTable& kinds = TheKindTable();
        for (int32_t i = 0; i < kinds.PaneCount(kind); ++i) {
            auto pane = std::make_unique<Pane>();
            pane->SetCentre(kinds.PaneCentre(kind, i, nullptr));
            const zibs::Size size = kinds.PaneSize(kind, nullptr);
            pane->SetSize(zibs::Pair(size.fDx, size.fDy));
            pane->SetFlag(kinds.PanesFlagged(kind) ? 1 : 0);
            // The sample disc gives every page link 0: page 0 shows its
            // own content, the others would all show page 0's. The tests
            // give each page its own content and set links themselves.
            pane->SetLink(kinds.PaneValueB(kind, i) == i ? kinds.PaneValueB(kind, i) : int16_t{-1});
            pane->SetSheet(kinds.PaneValueA(kind, i));
            pane->SetOwner(this);
            fPanes.push_back(std::move(pane));
        }
        for (int32_t i = 0; i < PaneCount(); ++i) {
            const int32_t reference = kinds.PaneLayout(kind, i);
            if (reference != -1) fPanes[static_cast<size_t>(i)]->FillFromLeaf(reference);
        }
    }
    int32_t Kind() const override { return fKind; }
    int32_t PaneCount() const override { return static_cast<int32_t>(fPanes.size()); }
    Pane* PaneAt(int32_t i) const override {
        return i >= 0 && i < PaneCount() ? fPanes[static_cast<size_t>(i)].get() : nullptr;
    }
    void MarkChanged() override { ++fChanges; }
    void MarkSaved() override { fChanges = 0; }
    std::string PhotosFolder() const override { return fPhotos; }
    void PlayRefusal() override { ++fRefusals; }
    void SelectOrientationTab(int32_t orientation) override { fOrientation = orientation; }
    void SetProjectPageBox(const zibs::Box& box) override { fPageBox = box; }

    int32_t fKind;
    std::vector<std::unique_ptr<Pane>> fPanes;
    int32_t fChanges = 0;
    int32_t fRefusals = 0;
    int32_t fOrientation = 0;
    std::string fPhotos;
    zibs::Box fPageBox{0, 0, 0, 0};
};

// The references (or int32 values) of the rows of a tag of a script table,
// in row order.
std::vector<int32_t> RowsOfTag(int32_t entry, int16_t tag, bool references = true) {
    const MMScriptTable table(entry, 10);
    std::vector<int32_t> values;
    for (int32_t n = 0; n < table.CountRows(0, 0, tag); ++n) {
        const int32_t row = table.FindRow(0, 0, n, tag);
        values.push_back(references ? table.ResourceIDAt(row, 2) : table.LongAt(row, 2));
    }
    return values;
}

// Whether the layout of the id has an item of the slot.
bool LayoutHasSlot(int32_t id, int32_t slot) {
    const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(id, zibs::Box());
    return layout != nullptr && layout->kind != -1 &&
           std::any_of(layout->items.begin(), layout->items.end(), [slot](const LayoutItem& i) { return i.id == slot; });
}

class TavikPageTest : public PageAssetTest {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(OpenTavikDisc(fVectors, &problem)) << problem;
        const std::string program = plat::ProgramFolder();
        loadCalendarNames();
        fPhotos = program + "../disc/Photos/";
    }
    void TearDown() override {
        zibs::TheCalendarNames() = zibs::CalendarNames();
        CloseTavikDisc();
    }

    // A text of one run in the default face, laid out in two lines.
    void PutText(Pane& pane, int32_t slot, const char* text) {
        ASSERT_TRUE(PutLaidOutText(fList, fFace, pane, slot, text, kTestBlack));
    }

    // A sheet artist for the kind's page box, width 500.
    std::unique_ptr<MMArtist> Sheet(int32_t kind, zibs::CentredBoxMapping& mapping) {
        const zibs::Box page = TheKindTable().PageBox(kind, nullptr);
        const int32_t height = static_cast<int32_t>(int64_t{500} * page.Height() / page.Width());
        mapping.SetSourceBox(page);
        mapping.SetDestinationBox(zibs::Box(0, 0, 500, height));
        return Artist(500, static_cast<int16_t>(height), kSheetFill);
    }

    // The marked pixels inside the slot's asset box on the sheet.
    int32_t MarkedInSlot(const MMArtist& sheet, const Pane& pane, const zibs::CentredBoxMapping& mapping,
                         int32_t slot) {
        const Asset* asset = pane.FindAssetOfKind(slot, false);
        if (asset == nullptr) return -1;
        const zibs::Box box = MapBox(pane.PlacementMapping(mapping, pane.PageCentre()), asset->Box());
        const MMShortBox bounds = sheet.Bounds();
        const MMShortBox cut{static_cast<int16_t>(std::max<int32_t>(box.fLeft, 0)),
                             static_cast<int16_t>(std::max<int32_t>(box.fTop, 0)),
                             static_cast<int16_t>(std::min<int32_t>(box.fRight, bounds.right)),
                             static_cast<int16_t>(std::min<int32_t>(box.fBottom, bounds.bottom))};
        return Marked(sheet, cut, kSheetFill);
    }

    std::unique_ptr<VectorFile> fVectors;
    std::string fPhotos;
};

TEST_F(TavikPageTest, PagesOfSampleKindsTakeTheirLayoutsAndDrawEverySlot) {
    const std::string out = OutputFolder("tavikpage");
    struct Case {
        int32_t kind;
        int32_t page;
        std::vector<int32_t> slots;
    };
    // A card's front (pattern clip art above the first text), a calendar's
    // photo page and month page, a banner (two pictures beside its text).
    const Case cases[] = {
        {5, 0, {0, 5, 2}},
        {8, 0, {5}},
        {8, 1, {7, 6}},
        {18, 0, {3, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " page " << c.page);
        TestProject project(c.kind);
        ASSERT_GT(project.PaneCount(), c.page);
        Pane& pane = *project.PaneAt(c.page);
        EXPECT_NE(pane.LayoutID(), -1) << "the template's first layout is applied";
        EXPECT_EQ(project.fChanges, 0) << "filling from the template leaves the project saved";
        for (int32_t slot : c.slots) {
            switch (slot) {
            case 2: PutText(pane, slot, "Hello Tavik"); break;
            case 5: EXPECT_TRUE(pane.SetPhotoFromFile(slot, fPhotos + "Dandelions.jpg", true)); break;
            case 6: pane.SetCalendarDate(slot, 1, 3, 2027, true); break;
            case 7: pane.SetCalendarTextDate(slot, 3, 2027, 1, true); break;
            default: pane.SetClipArt(slot, 1 + slot % 3, true); break;
            }
        }
        EXPECT_GT(project.fChanges, 0);
        // Every slot of the layout sits in its item's box, inside the page.
        const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(pane.LayoutID(), pane.PageBox());
        ASSERT_NE(layout, nullptr);
        for (const LayoutItem& item : layout->items) {
            const Asset* asset = pane.FindAssetOfKind(item.id, false);
            ASSERT_NE(asset, nullptr) << "slot " << item.id;
            EXPECT_EQ(asset->Box(), item.box) << "slot " << item.id;
            EXPECT_TRUE(pane.PageBox().Contains(asset->Box().Center()));
        }
        zibs::CentredBoxMapping sheet;
        std::unique_ptr<MMArtist> artist = Sheet(c.kind, sheet);
        ASSERT_NE(artist, nullptr);
        pane.DrawToArtist(*artist, sheet);
        WriteArtistPng(*artist, out + "kind" + std::to_string(c.kind) + "-page" + std::to_string(c.page) + ".png");
        for (int32_t slot : c.slots) EXPECT_GT(MarkedInSlot(*artist, pane, sheet, slot), 0) << "slot " << slot;
        // Nothing outside the page's place on the sheet.
        zibs::Box placed = MapBox(sheet, pane.PageBox());
        int32_t outside = 0;
        const MMShortBox bounds = artist->Bounds();
        for (int32_t y = 0; y < bounds.bottom; ++y) {
            for (int32_t x = 0; x < bounds.right; ++x) {
                const bool in = x >= placed.fLeft - 1 && x <= placed.fRight && y >= placed.fTop - 1 &&
                                y <= placed.fBottom;
                outside += !in && Pixel(*artist, x, y) != kSheetFill ? 1 : 0;
            }
        }
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(TavikPageTest, EveryAssetATemplateMakesSitsInItsLayoutsItem) {
    // Every page of every kind filled from its template: what the template
    // puts there (the calendars and their headings dated today on the
    // calendar kinds, the diary's headings) sits in the applied layout's
    // item of its slot, never at a box of its own.
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        TestProject project(kind);
        for (int32_t i = 0; i < project.PaneCount(); ++i) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " page " << i);
            const Pane& pane = *project.PaneAt(i);
            ASSERT_NE(pane.LayoutID(), -1);
            const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(pane.LayoutID(), pane.PageBox());
            ASSERT_NE(layout, nullptr);
            for (int32_t a = 0; a < pane.AssetCount(); ++a) {
                const Asset* asset = pane.AssetAt(a);
                const auto item = std::find_if(layout->items.begin(), layout->items.end(),
                                               [asset](const LayoutItem& it) { return it.id == asset->Role(); });
                ASSERT_NE(item, layout->items.end()) << "slot " << asset->Role() << " has no item";
                EXPECT_EQ(asset->Box(), item->box) << "slot " << asset->Role();
            }
            const bool calendar = kind == Pane::kCalendarKind || kind == Pane::kCalendarKind2;
            EXPECT_EQ(pane.FindAssetOfKind(Pane::kCalendarSlot, true) != nullptr, calendar);
            EXPECT_EQ(pane.FindAssetOfKind(Pane::kCalendarTextSlot, true) != nullptr,
                      calendar || kind == Pane::kDiaryKind);
            // Every layout the page cycles through holds the calendar too.
            if (calendar) {
                for (int32_t id : RowsOfTag(RowsOfTag(TheKindTable().PaneLayout(kind, i), 1).at(0), 1)) {
                    EXPECT_TRUE(LayoutHasSlot(id, Pane::kCalendarSlot)) << "layout " << id;
                    EXPECT_TRUE(LayoutHasSlot(id, Pane::kCalendarTextSlot)) << "layout " << id;
                }
            }
        }
    }
}

TEST_F(TavikPageTest, ThePagesOfOnePieceShowTheirOwnContent) {
    // A card's sides and a calendar's photo and month are pages of their
    // own; a sheet of stickers repeats its first page.
    for (int32_t kind : {5, 6, Pane::kCalendarKind, Pane::kCalendarKind2, 24}) {
        Project project;
        project.SetProjectKind(kind);
        ASSERT_GT(project.PaneCount(), 1) << kind;
        for (int32_t i = 0; i < project.PaneCount(); ++i) {
            EXPECT_EQ(project.PaneAt(i)->LinkedPane(), nullptr) << "kind " << kind << " page " << i;
        }
    }
    Project stickers;
    stickers.SetProjectKind(0);
    ASSERT_GT(stickers.PaneCount(), 1);
    for (int32_t i = 1; i < stickers.PaneCount(); ++i) EXPECT_EQ(stickers.PaneAt(i)->LinkedPane(), stickers.PaneAt(0));
}

TEST_F(TavikPageTest, TheDiscNamesTheMonthsAndWeekdays) {
    const zibs::CalendarNames& names = zibs::TheCalendarNames();
    EXPECT_STREQ(names.MonthName(1), "January");
    EXPECT_STREQ(names.MonthName(12), "December");
    EXPECT_STREQ(names.WeekdayName(0), "Sunday");
    EXPECT_STREQ(names.WeekdayName(6), "Saturday");
    EXPECT_FALSE(names.HeadingFace().empty());
    EXPECT_EQ(CalendarNamesText(kHeadingFaceTag), names.HeadingFace());
    // A calendar page's heading in the program's words.
    TestProject project(Pane::kCalendarKind);
    Pane& pane = *project.PaneAt(1);
    pane.SetCalendarTextDate(Pane::kCalendarTextSlot, 3, 2027, 1, false);
    const auto* heading = static_cast<const CalTextAsset*>(pane.FindAssetOfKind(Pane::kCalendarTextSlot, true));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->HeadingText(false, false), "March 2027");
}

TEST_F(TavikPageTest, ClipArtChoosesItsLayoutsFromTheDiscsTables) {
    // The lists of slot-1 clip art: layouts with a slot-1 item.
    for (int32_t list : {Pane::kOrientedListTable, Pane::kClipArtListTable}) {
        const std::vector<int32_t> layouts = RowsOfTag(list, 1);
        ASSERT_FALSE(layouts.empty()) << list;
        for (int32_t id : layouts) EXPECT_TRUE(LayoutHasSlot(id, Pane::kLayoutClipArtSlot)) << list << " " << id;
    }
    // The colouring page turns with its clip art's layouts and tells the
    // design screen the orientation.
    {
        TestProject project(Pane::kOrientedKind);
        Pane& pane = *project.PaneAt(0);
        const std::vector<int32_t> layouts = RowsOfTag(Pane::kOrientedListTable, 1);
        ASSERT_EQ(layouts.size(), 2u);
        pane.SetClipArt(Pane::kLayoutClipArtSlot, 4, true);
        EXPECT_EQ(pane.LayoutID(), layouts[0]);
        EXPECT_EQ(project.fOrientation, 1);
        pane.NextLayout();
        EXPECT_EQ(pane.LayoutID(), layouts[1]);
        EXPECT_EQ(project.fOrientation, 2);
        EXPECT_EQ(pane.PageOrientation(), 2);
        const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(layouts[1], pane.PageBox());
        EXPECT_EQ(pane.FindAssetOfKind(Pane::kLayoutClipArtSlot, false)->Box(), layout->items.at(0).box);
    }
    {
        TestProject project(16);
        Pane& pane = *project.PaneAt(0);
        pane.SetClipArt(Pane::kLayoutClipArtSlot, 4, true);
        EXPECT_EQ(pane.LayoutID(), RowsOfTag(Pane::kClipArtListTable, 1).at(0));
        EXPECT_EQ(project.fOrientation, 0) << "only the colouring page turns";
    }
    // Frame art: table 1311 names per kind a table of pictures and their
    // lists; each picture of the disc's vector file chooses its list's first
    // layout, whose frame item the picture then fills.
    const std::vector<int32_t> kinds = RowsOfTag(Pane::kClipArtLayoutTable, 0);
    ASSERT_EQ(kinds.size(), static_cast<size_t>(kKindCount));
    int32_t framed = 0;
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        if (kinds[static_cast<size_t>(kind)] == -1) continue;
        const std::vector<int32_t> pictures = RowsOfTag(kinds[static_cast<size_t>(kind)], 1, false);
        const std::vector<int32_t> lists = RowsOfTag(kinds[static_cast<size_t>(kind)], 7);
        ASSERT_EQ(pictures.size(), lists.size());
        for (size_t n = 0; n < pictures.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " picture " << pictures[n]);
            EXPECT_GE(pictures[n], 0);
            EXPECT_LT(pictures[n], fVectors->Count());
            TestProject project(kind);
            Pane& pane = *project.PaneAt(0);
            pane.SetClipArt(Pane::kFrameSlot, pictures[n], true);
            const int32_t first = RowsOfTag(lists[n], 1).at(0);
            EXPECT_EQ(pane.LayoutID(), first);
            const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(first, pane.PageBox());
            const auto item = std::find_if(layout->items.begin(), layout->items.end(),
                                           [](const LayoutItem& i) { return i.id == Pane::kFrameSlot; });
            ASSERT_NE(item, layout->items.end());
            EXPECT_EQ(pane.FindAssetOfKind(Pane::kFrameSlot, false)->Box(), item->box);
            ++framed;
        }
    }
    EXPECT_GT(framed, 0);
}

TEST_F(TavikPageTest, LayoutsCycleThroughTheTemplatesListAndGiveLayers) {
    TestProject project(5);
    Pane& pane = *project.PaneAt(0);
    const int32_t first = pane.LayoutID();
    ASSERT_NE(first, -1);
    // In the layout's order: the clip art, the photograph over it, the text.
    EXPECT_EQ(pane.LayerOfSlot(0), 15);
    EXPECT_EQ(pane.LayerOfSlot(5), 20);
    EXPECT_EQ(pane.LayerOfSlot(2), 25);
    EXPECT_EQ(pane.LayerOfSlot(9), 14);
    pane.SetClipArt(0, 2, true);
    PutText(pane, 2, "Cycle");
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        project.fChanges = 0;
        pane.NextLayout();
        EXPECT_GT(project.fChanges, 0);
        seen.push_back(pane.LayoutID());
    }
    EXPECT_NE(seen[0], first);
    EXPECT_EQ(seen[1], first);
    EXPECT_EQ(seen[2], seen[0]);
    // The second layout has only the second text: the others keep their
    // boxes, and the text of slot 9 would go on top.
    EXPECT_EQ(pane.LayerOfSlot(9), pane.LayoutID() == first ? 14 : 15);
    // Clearing starts the cycle again; clip art is emptied, the text stays.
    pane.ClearPane();
    EXPECT_EQ(pane.LayoutCycle(), 0);
    EXPECT_EQ(pane.LayoutID(), first);
    EXPECT_EQ(pane.FindAssetOfKind(0, false), nullptr);
    EXPECT_NE(pane.FindAssetOfKind(0, true), nullptr);
    EXPECT_NE(pane.FindAssetOfKind(2, false), nullptr);
    // The frame box of a laid-out page is the layout's box E on the page.
    const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(first, pane.PageBox());
    EXPECT_EQ(pane.FrameBox(), layout->boxE);
}

TEST_F(TavikPageTest, SlotRules) {
    TestProject project(18);
    Pane& pane = *project.PaneAt(0);
    // Slot 2 takes no clip art.
    pane.SetClipArt(2, 1, true);
    EXPECT_EQ(pane.FindAssetOfKind(2, true), nullptr);
    // Clearing slot 3 clears its pair; both stay in the list, empty.
    pane.SetClipArt(3, 1, true);
    pane.SetClipArt(4, 2, true);
    const int32_t count = pane.AssetCount();
    pane.RemoveSlot(3);
    EXPECT_EQ(pane.FindAssetOfKind(3, false), nullptr);
    EXPECT_EQ(pane.FindAssetOfKind(4, false), nullptr);
    EXPECT_EQ(pane.AssetCount(), count);
    // An empty slot: rotating does nothing, flipping refuses.
    project.fChanges = 0;
    pane.RotateSlot(3, 90);
    EXPECT_EQ(project.fRefusals, 0);
    pane.FlipSlot(3);
    EXPECT_EQ(project.fRefusals, 1);
    EXPECT_EQ(project.fChanges, 0);
    // A text refuses flipping and turning; clip art turns and flips.
    PutText(pane, 2, "Banner");
    pane.FlipSlot(2);
    pane.RotateSlot(2, 90);
    EXPECT_EQ(project.fRefusals, 3);
    EXPECT_EQ(project.fChanges, 0);
    pane.SetClipArt(3, 1, false);
    pane.RotateSlot(3, 90);
    pane.RotateSlot(3, 270);
    EXPECT_EQ(pane.FindAssetOfKind(3, false)->Rotation(), 0);
    pane.FlipSlot(3);
    EXPECT_TRUE(pane.FindAssetOfKind(3, false)->Flip());
    // A calendar put where a photo was replaces it: the slot's first asset
    // is the calendar, and the photo is gone.
    pane.SetPhotoFromFile(6, fPhotos + "Sunset.jpg", false);
    ASSERT_NE(pane.FindAssetOfKind(6, false), nullptr);
    EXPECT_EQ(pane.FindAssetOfKind(6, false)->Type(), kPhotoAssetType);
    const int32_t before = pane.AssetCount();
    pane.SetCalendarColor(6, 12, false);
    EXPECT_EQ(pane.FindAssetOfKind(6, true)->Type(), kCalAssetType);
    EXPECT_EQ(pane.AssetCount(), before);
    EXPECT_EQ(pane.CalendarColor(6), 12);
    EXPECT_EQ(pane.CalendarSize(6), 2);
    pane.ToggleCalendarStyle(6, 2, false);
    EXPECT_EQ(pane.CalendarItalic(6), 1);
    EXPECT_EQ(pane.CalendarColor(7), 0);
    EXPECT_EQ(pane.CalendarTextSize(7), 2);
    // The photo family answers its defaults without a photo.
    EXPECT_EQ(pane.Brightness(5), 50);
    EXPECT_EQ(pane.Contrast(5), 50);
    EXPECT_EQ(pane.ScalePercent(5), 75);
    // The stacking order: AssetBefore walks from the top down.
    const Asset* top = pane.AssetBefore(nullptr);
    EXPECT_EQ(top, pane.AssetAt(0));
    EXPECT_EQ(pane.AssetBefore(pane.AssetAt(pane.AssetCount() - 1)), nullptr);
    // The text of a slot comes back as a copy of its runs.
    std::string text = "untouched";
    EXPECT_EQ(pane.TextOfSlot(9, text), nullptr);
    EXPECT_EQ(text, "untouched");
    StyleRun* runs = pane.TextOfSlot(2, text);
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(text, "Banner");
    EXPECT_EQ(runs->count, 6);
    FreeRuns(runs);
    // Moving the page moves its assets with it.
    const zibs::Box textBox = pane.FindAssetOfKind(2, false)->Box();
    const zibs::Pair centre = pane.PageCentre();
    pane.MoveCentreTo(zibs::Pair(centre.fX + 100, centre.fY - 50));
    EXPECT_EQ(pane.FindAssetOfKind(2, false)->Box(),
              zibs::Box(textBox.fLeft + 100, textBox.fTop - 50, textBox.fRight + 100, textBox.fBottom - 50));
}

TEST_F(TavikPageTest, ALinkedPageIsBlankWithThePageItShows) {
    TestProject project(5);
    ASSERT_GE(project.PaneCount(), 2);
    Pane& shown = *project.PaneAt(0);
    Pane& link = *project.PaneAt(1);
    link.SetLink(0);
    EXPECT_EQ(link.LinkedPane(), &shown);
    EXPECT_TRUE(shown.IsBlank());
    EXPECT_TRUE(link.IsBlank());
    PutText(link, 9, "its own");
    EXPECT_TRUE(link.IsBlank()) << "a link shows the other page's content";
    shown.SetClipArt(0, 1, true);
    EXPECT_FALSE(shown.IsBlank());
    EXPECT_FALSE(link.IsBlank());
    // The shown page is drawn at both places; the link draws nothing itself.
    zibs::CentredBoxMapping sheet;
    std::unique_ptr<MMArtist> alone = Sheet(5, sheet);
    link.DrawToArtist(*alone, sheet);
    EXPECT_EQ(Marked(*alone, alone->Bounds(), kSheetFill), 0);
    shown.DrawToArtist(*alone, sheet);
    const zibs::Box at = MapBox(sheet, link.PageBox());
    const MMShortBox linkBox{static_cast<int16_t>(at.fLeft), static_cast<int16_t>(at.fTop),
                             static_cast<int16_t>(at.fRight), static_cast<int16_t>(at.fBottom)};
    EXPECT_GT(Marked(*alone, linkBox, kSheetFill), 0);
}

TEST_F(TavikPageTest, PrintingDrawsThePageInsideItsLayoutsBoxD) {
    TestProject project(18);
    Pane& pane = *project.PaneAt(0);
    pane.SetClipArt(3, 1, true);
    pane.SetClipArt(4, 2, true);
    zibs::CentredBoxMapping sheet;
    std::unique_ptr<MMArtist> shape = Sheet(18, sheet);
    const MMShortBox bounds = shape->Bounds();
    std::vector<uint8_t> pixels(static_cast<size_t>(bounds.right) * static_cast<size_t>(bounds.bottom), kSheetFill);
    auto dc = plat::DrawContext::ForPixels(plat::PixelImage{pixels.data(), bounds.right, bounds.bottom, bounds.right, 8},
                                           fQueries.colors.data());
    ASSERT_NE(dc, nullptr);
    pane.DrawToDevice(*dc, sheet);
    const zibs::CentredBoxMapping placed = pane.PlacementMapping(sheet, pane.PageCentre());
    const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(pane.LayoutID(), pane.PageBox());
    const zibs::Box clip = MapBox(placed, layout->boxD);
    int32_t outside = 0;
    for (int32_t slot : {3, 4}) {
        const zibs::Box box = MapBox(placed, pane.FindAssetOfKind(slot, false)->Box());
        int32_t ink = 0;
        for (int32_t y = std::max(box.fTop, 0); y < std::min<int32_t>(box.fBottom, bounds.bottom); ++y) {
            for (int32_t x = std::max(box.fLeft, 0); x < std::min<int32_t>(box.fRight, bounds.right); ++x) {
                ink += pixels[static_cast<size_t>(y) * bounds.right + x] != kSheetFill ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 0) << "slot " << slot;
    }
    for (int32_t y = 0; y < bounds.bottom; ++y) {
        for (int32_t x = 0; x < bounds.right; ++x) {
            const bool in = x > clip.fLeft && x < clip.fRight - 1 && y > clip.fTop && y < clip.fBottom - 1;
            outside += !in && pixels[static_cast<size_t>(y) * bounds.right + x] != kSheetFill ? 1 : 0;
        }
    }
    EXPECT_EQ(outside, 0);
}

TEST_F(TavikPageTest, APrintedPhotoWithClipArtOverItStaysInsideThePage) {
    TestProject project(8);
    Pane& pane = *project.PaneAt(0);
    ASSERT_TRUE(pane.SetPhotoFromFile(5, fPhotos + "Dogs.jpg", true));
    const zibs::Box photoBox = pane.FindAssetOfKind(5, false)->Box();
    // Clip art over the middle of the photo.
    pane.SetClipArt(10, 1, false);
    zibs::Box middle = photoBox;
    zibs::ScaleAboutCenter(middle, 0.25, 0.25);
    pane.SetSlotBox(10, middle);
    ASSERT_EQ(pane.AssetAt(0)->Role(), 10);
    zibs::CentredBoxMapping sheet;
    std::unique_ptr<MMArtist> shape = Sheet(8, sheet);
    const MMShortBox bounds = shape->Bounds();
    const zibs::CentredBoxMapping placed = pane.PlacementMapping(sheet, pane.PageCentre());
    for (int32_t bits : {24, 8}) {
        SCOPED_TRACE(bits);
        const int32_t stride = (bounds.right * bits / 8 + 3) & ~3;
        std::vector<uint8_t> pixels(static_cast<size_t>(stride) * static_cast<size_t>(bounds.bottom), kSheetFill);
        auto dc = plat::DrawContext::ForPixels(plat::PixelImage{pixels.data(), bounds.right, bounds.bottom, stride, bits},
                                               fQueries.colors.data());
        ASSERT_NE(dc, nullptr);
        pane.DrawToDevice(*dc, sheet);
        const auto changed = [&](int32_t x, int32_t y) {
            const uint8_t* p = &pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * (bits / 8)];
            return bits == 8 ? *p != kSheetFill : !(p[0] == kSheetFill && p[1] == kSheetFill && p[2] == kSheetFill);
        };
        const zibs::Box photo = MapBox(placed, photoBox);
        const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(pane.LayoutID(), pane.PageBox());
        const zibs::Box page = MapBox(placed, layout->boxD);
        int32_t ink = 0, outside = 0;
        for (int32_t y = 0; y < bounds.bottom; ++y) {
            for (int32_t x = 0; x < bounds.right; ++x) {
                if (!changed(x, y)) continue;
                if (x >= photo.fLeft && x < photo.fRight && y >= photo.fTop && y < photo.fBottom) ++ink;
                if (x <= page.fLeft || x >= page.fRight - 1 || y <= page.fTop || y >= page.fBottom - 1) ++outside;
            }
        }
        EXPECT_GT(ink, photo.Width() * photo.Height() / 2);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(TavikPageTest, FrameArtWithoutALayoutKeepsThePageAndTrimsThePrintedPhoto) {
    TestProject project(5);
    Pane& pane = *project.PaneAt(0);
    const int32_t layout = pane.LayoutID();
    pane.SetClipArt(1, 1, false);
    // Frame art whose picture the clip-art table does not list: no layout
    // is chosen, so the page keeps the one it has.
    pane.SetClipArt(8, 3, true);
    EXPECT_EQ(pane.LayoutID(), layout);
    EXPECT_EQ(pane.ChooseLayoutID(), -1);
    // A photo under frame art: the viewer's picture is trimmed to the
    // frame's opening with colour 11 outside it.
    ASSERT_TRUE(pane.SetPhotoFromFile(5, fPhotos + "Mountains.jpg", false));
    PhotoAsset* photo = static_cast<PhotoAsset*>(pane.FindAssetOfKind(5, false));
    photo->SetBox(pane.PageBox());
    photo->ResetCrop();
    pane.FindAssetOfKind(8, false)->SetBox(pane.PageBox());
    FSGrowableMemory stream(4096, 4096);
    ASSERT_GT(photo->WriteForViewer(stream, &pane), 0);
    const auto* data = static_cast<const uint8_t*>(stream.Data());
    FSGrowableMemory picture(4096, 4096);
    picture.WriteBytes(data + 32, stream.Size() - 32);
    picture.Seek(0, kUUSeekBegin);
    CDib printed;
    ASSERT_TRUE(printed.Read(picture, nullptr));
    EXPECT_EQ(printed.BitCount(), 24);
    // The page at 180 dots per inch (kind 5: 100 units per inch).
    const int32_t unitsPerInch = TheKindTable().UnitsPerInch(5);
    ASSERT_GT(unitsPerInch, 0);
    EXPECT_EQ(printed.Width(), photo->PictureBox().Width() * 180 / unitsPerInch);
}

TEST_F(TavikPageTest, BannersAndEnvelopesFitThePaper) {
    // 100 dots per inch and 100 layout units per inch: dots are units.
    const zibs::Pair dpi(100, 100);
    {
        TestProject project(18);
        ASSERT_EQ(TheKindTable().UnitsPerInch(18), 100);
        Pane& pane = *project.PaneAt(0);
        pane.SetClipArt(3, 1, false);
        pane.SetClipArt(4, 2, false);
        pane.FitBannerToPrinter(dpi, zibs::Box(0, 0, 1100, 850), zibs::Box(25, 25, 1075, 825));
        // Without text: the left picture, then the right one a printable
        // width further less the margins.
        EXPECT_EQ(pane.FindAssetOfKind(3, false)->Box(), zibs::Box(0, 0, 950, 725));
        EXPECT_EQ(pane.FindAssetOfKind(4, false)->Box(), zibs::Box(1500, 0, 2450, 725));
        EXPECT_EQ(pane.PageBox(), zibs::Box(0, 0, 2450, 750));
        EXPECT_EQ(project.fPageBox, zibs::Box(-75, -50, 2525, 800));
        // With text: the right picture starts a whole number of printable
        // widths on, past the text, which is centred between the pictures.
        PutText(pane, 2, "A banner long enough for a second sheet of paper");
        pane.FitBannerToPrinter(dpi, zibs::Box(0, 0, 1100, 850), zibs::Box(25, 25, 1075, 825));
        const zibs::Box left = pane.FindAssetOfKind(3, false)->Box();
        const zibs::Box right = pane.FindAssetOfKind(4, false)->Box();
        const zibs::Box text = pane.FindAssetOfKind(2, false)->Box();
        EXPECT_EQ(left, zibs::Box(0, 0, 950, 725));
        EXPECT_EQ((right.fLeft - (1100 - 25 - 75 - 25 + 75)) % 1050, 0);
        EXPECT_GE(right.fLeft + 25 - 75, text.fRight);
        EXPECT_LE(std::abs(text.Center().fX - (right.fLeft + left.fRight) / 2), 1);
        EXPECT_EQ(pane.PageBox().fRight, right.fRight);
    }
    {
        TestProject project(20);
        ASSERT_EQ(TheKindTable().UnitsPerInch(20), 100);
        Pane& pane = *project.PaneAt(0);
        PutText(pane, 2, "From");
        PutText(pane, 9, "To");
        pane.SetClipArt(3, 1, false);
        pane.FitEnvelopeToPrinter(dpi, zibs::Box(0, 0, 950, 412), zibs::Box(10, 10, 940, 402));
        EXPECT_EQ(pane.Rotation(), 0);
        EXPECT_EQ(pane.FindAssetOfKind(2, false)->Box(), zibs::Box(75, 50, 350, 150));
        EXPECT_EQ(pane.FindAssetOfKind(9, false)->Box(), zibs::Box(475, 175, 775, 362));
        EXPECT_EQ(pane.FindAssetOfKind(3, false)->Box(), zibs::Box(75, 175, 350, 377));
        EXPECT_EQ(pane.PageBox(), zibs::Box(0, 0, 950, 412));
        EXPECT_EQ(project.fPageBox, zibs::Box(0, 0, 950, 412));
        // Paper fed narrow side first turns the page.
        pane.FitEnvelopeToPrinter(dpi, zibs::Box(0, 0, 412, 950), zibs::Box(10, 10, 402, 940));
        EXPECT_EQ(pane.Rotation(), 90);
        EXPECT_EQ(pane.PageSize(), zibs::Pair(950, 412));
    }
}

// --- Packets -------------------------------------------------------------------------------

Bytes CalendarPacket(int32_t role) {
    Bytes header;
    header.S(3).S(2027).S(12).Text("Face", 128).L(1).L(1).L(0).L(0);
    return Chunk(zibs::kCalAssetCode, header, AssetPart(role, kCalAssetType));
}

Bytes EmptyPhotoPacket(int32_t role) {
    Bytes header;
    header.S(100).L(10).L(20).L(110).L(120).S(0);
    return Chunk(zibs::kPhotoAssetCode, header, AssetPart(role, kPhotoAssetType));
}

Bytes PagePacket(const std::vector<Bytes>& assets, int16_t link = -1, int32_t count = INT32_MIN) {
    Bytes header;
    header.L(1).L(100).L(200).L(300).L(400).S(90).S(link).S(2).S(1);
    header.L(count != INT32_MIN ? count : static_cast<int32_t>(assets.size()));
    for (const Bytes& asset : assets) header.Add(asset);
    Bytes end;
    end.L(0).L(12).L(12);
    return Chunk(zibs::kPaneCode, header, end);
}

std::vector<uint8_t> Written(FSGrowableMemory& stream) {
    const auto* data = static_cast<const uint8_t*>(stream.Data());
    return std::vector<uint8_t>(data, data + stream.Size());
}

bool ReadBytes(Pane& pane, const Bytes& bytes) {
    FSGrowableMemory stream(1024, 1024);
    stream.WriteBytes(bytes.b.data(), bytes.Size());
    stream.Seek(0, kUUSeekBegin);
    return pane.Read(stream, nullptr);
}

TEST_F(TavikPageTest, PagePacketsRoundTripByteForByte) {
    const Bytes fixture = PagePacket({CalendarPacket(6), EmptyPhotoPacket(5)});
    Pane pane;
    ASSERT_TRUE(ReadBytes(pane, fixture));
    EXPECT_EQ(pane.Flag(), 1);
    EXPECT_EQ(pane.PageCentre(), zibs::Pair(100, 200));
    EXPECT_EQ(pane.PageSize(), zibs::Pair(300, 400));
    EXPECT_EQ(pane.PageBox(), zibs::Box(-50, 0, 250, 400));
    EXPECT_EQ(pane.Rotation(), 90);
    EXPECT_EQ(pane.Link(), -1);
    EXPECT_EQ(pane.Sheet(), 2);
    EXPECT_EQ(pane.LayoutCycle(), 1);
    ASSERT_EQ(pane.AssetCount(), 2);
    EXPECT_EQ(pane.AssetAt(0)->Type(), kCalAssetType);
    EXPECT_EQ(pane.AssetAt(0)->GetPane(), &pane);
    EXPECT_EQ(pane.CalendarColor(6), 12);
    EXPECT_EQ(pane.FindAssetOfKind(5, true)->Box(), zibs::Box(10, 20, 110, 120));
    FSGrowableMemory stream(1024, 1024);
    EXPECT_EQ(pane.Write(stream), fixture.Size());
    EXPECT_EQ(Written(stream), fixture.b);
    // The viewer form has the same page fields and the assets' viewer
    // packets; it reads back as a page too.
    FSGrowableMemory viewer(1024, 1024);
    EXPECT_GT(pane.WriteForViewer(viewer, nullptr), 0);
    const std::vector<uint8_t> viewerBytes = Written(viewer);
    ASSERT_GT(viewerBytes.size(), 44u);
    EXPECT_TRUE(std::equal(fixture.b.begin() + 12, fixture.b.begin() + 44, viewerBytes.begin() + 12));
}

TEST_F(TavikPageTest, DamagedPagePacketsAreRefusedAndLeaveThePage) {
    const Bytes good = PagePacket({CalendarPacket(6)});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"link below -1", PagePacket({CalendarPacket(6)}, -2)});
    cases.push_back({"negative asset count", PagePacket({CalendarPacket(6)}, -1, -5)});
    cases.push_back({"more assets than the header holds", PagePacket({CalendarPacket(6)}, -1, 40)});
    cases.push_back({"an asset of another class under the calendar's code", PagePacket({[] {
                                                                                  Bytes header;
                                                                                  header.S(3).S(2027).S(12);
                                                                                  return Chunk(zibs::kCalAssetCode,
                                                                                               header,
                                                                                               AssetPart(6, 4));
                                                                              }()})});
    cases.push_back({"an asset role outside the slots", PagePacket({CalendarPacket(11)})});
    {
        Bytes cut = good;
        cut.b.resize(cut.b.size() - 20);
        cases.push_back({"cut short", cut});
    }
    {
        // The header ends inside the asset count.
        Bytes header;
        header.L(1).L(100).L(200).L(300).L(400).S(90).S(-1).S(2).S(1).S(1);
        Bytes end;
        end.L(0).L(12).L(12);
        cases.push_back({"header ends inside a field", Chunk(zibs::kPaneCode, header, end)});
    }
    {
        Bytes header;
        header.L(1).L(100).L(200).L(300).L(400).S(90).S(-1).S(2).S(1).L(0);
        cases.push_back({"no end marker", Chunk(zibs::kPaneCode, header)});
    }
    {
        Bytes other = good;
        other.b[0] = 4;
        cases.push_back({"another code", other});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pane pane;
        ASSERT_TRUE(ReadBytes(pane, PagePacket({EmptyPhotoPacket(5)})));
        EXPECT_FALSE(ReadBytes(pane, c.bytes));
        EXPECT_EQ(pane.AssetCount(), 1);
        EXPECT_EQ(pane.AssetAt(0)->Type(), kPhotoAssetType);
        EXPECT_EQ(pane.Sheet(), 2);
    }
    // An asset code without a maker is passed over.
    Bytes unknown;
    unknown.L(0).L(0);
    Pane pane;
    EXPECT_TRUE(ReadBytes(pane, PagePacket({Chunk(77, unknown), CalendarPacket(6)})));
    EXPECT_EQ(pane.AssetCount(), 1);
}

} // namespace
} // namespace tavik

// Edition Tavik's pane molecule on pages of the sample disc's kinds: the
// page drawn with its assets through the visuals (written as PNG files into
// <build>/tavik/tavikpane/), hit tests, selection by tool mode, content
// changes and deletions across pages, the photo dragged and dropped, the
// slot command of texts, the first text following a move handle, the
// picture over a text that does not fit, and tearing down.

#include "tavik/design/PaneMolecule.h"

#include "tavik/clipart/CGMAsset.h"
#include "tavik/clipart/VectorFile.h"
#include "tavik/design/AssetVisual.h"
#include "tavik/design/PaneHandles.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMStaticPicture.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/tests/HandClock.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/CalTextAsset.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/Project.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/tests/ArtistPng.h"
#include "tavik/tests/PageAssetFixture.h"
#include "tavik/tests/PaneHostFixture.h"
#include "platform/tests/DialogScriptTestSupport.h"
#include "zibs/design/PaneDragRules.h"
#include "zibs/tests/ProjectFileBytes.h"

#include "foundation/UUPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tavik {
namespace {

constexpr int16_t kPress = kMouseDown | kMouseWentDown;
constexpr int16_t kHeld = kMouseDown;
constexpr int16_t kRelease = kMouseWentUp;
constexpr uint8_t kScreenFill = kTestWhite;

MMShortBox ShortOf(const zibs::Box& box) {
    return MMShortBox{ClampToShort(box.fLeft), ClampToShort(box.fTop), ClampToShort(box.fRight),
                      ClampToShort(box.fBottom)};
}

// The first point of the visual's box whose picture pixel is (opaque) or is
// not (!opaque) transparent; (-1, -1) when there is none.
MMShortPoint PointOf(const AssetVisual& visual, bool opaque) {
    const MMPixelMap& map = visual.Cache()->PixelMap();
    const MMShortBox box = visual.Bounds();
    for (int32_t y = 0; y < map.height && y < box.Height(); ++y) {
        for (int32_t x = 0; x < map.width && x < box.Width(); ++x) {
            if ((*map.PixelAddress(x, y) != 0) == opaque) {
                return MMShortPoint{ClampToShort(box.left + x), ClampToShort(box.top + y)};
            }
        }
    }
    return MMShortPoint{-1, -1};
}

// The slot's text in one run of the face at 24 points.
void PutOneRunText(Pane& pane, int32_t slot, const std::string& text, const std::string& face, FontList& list,
                   bool relayout) {
    zibs::FontDescription description;
    description.SetFace(face.c_str());
    description.sizeClass = 2;
    RunStyle style;
    InitRunStyle(style, list.FindOrCreate(24, description), kTestBlack, kJustifyCentre);
    StyleRun* run = NewRun(style, static_cast<int32_t>(text.size()));
    pane.SetStyledText(slot, text.c_str(), run, relayout);
    FreeRuns(run);
}

int32_t InkOf(const AssetVisual& visual) {
    const MMPixelMap& map = visual.Cache()->PixelMap();
    int32_t n = 0;
    for (int32_t y = 0; y < map.height; ++y) {
        for (int32_t x = 0; x < map.width; ++x) n += *map.PixelAddress(x, y) != 0 ? 1 : 0;
    }
    return n;
}

// The page's answers with the tests' colour table: the pictures of the
// visuals are made with the running application's colours.
class ColouredQueries : public PageAssetQueries {
public:
    ColouredQueries(const PageAssetQueries& pages, const MMColorEntry* colors) : fPages(pages), fColors(colors) {}
    int32_t ProjectKind(const Asset& asset) const override { return fPages.ProjectKind(asset); }
    int32_t UnitsPerInch(const Asset& asset) const override { return fPages.UnitsPerInch(asset); }
    int32_t TextSize(const Asset& asset, int32_t key, int32_t n) const override {
        return fPages.TextSize(asset, key, n);
    }
    bool ShownPictureSize(const Asset& asset, int32_t slot, int16_t& width, int16_t& height) const override {
        return fPages.ShownPictureSize(asset, slot, width, height);
    }
    Asset* FindAssetOfKind(const Pane& pane, int32_t role) const override {
        return fPages.FindAssetOfKind(pane, role);
    }
    const MMColorEntry* PaletteColors() const override { return fColors; }

private:
    const PageAssetQueries& fPages;
    const MMColorEntry* fColors;
};

class TavikPaneMoleculeTest : public PageAssetTest {
protected:
    void SetUp() override {
        const std::string program = plat::ProgramFolder();
        const std::string disc = program + "../disc-tavik/";
        ASSERT_TRUE(std::filesystem::exists(disc + "GVT.MMS")) << "build the target disc-tavik first";
        UUDirectory folder;
        ASSERT_TRUE(folder.Set(disc.c_str()));
        ASSERT_TRUE(MMScriptLoader::Open(folder, "GVT.MMS"));
        ASSERT_EQ(TheKindTable().Load(kKindTableEntry), KindTable::LoadResult::kLoaded);
        ASSERT_TRUE(TheLayoutTable().Load(kLayoutTableEntry));
        fVectors = std::make_unique<VectorFile>(folder, "GRELVEC.VEC");
        ASSERT_TRUE(fVectors->IsOpen());
        VectorFile::SetGlobal(fVectors.get());
        CGMAsset::Register();
        TXTAsset::Register();
        CalAsset::Register();
        CalTextAsset::Register();
        PhotoAsset::Register();
        Pane::Register();
        fColoured = std::make_unique<ColouredQueries>(PageQueries(), fQueries.colors.data());
        SetPageAssetQueries(fColoured.get());
        EngineStage::SetCurrent(&fStage);
        fStage.SetLastTick(fClock.Now());
        fPhoto = fFolder.File("photo.bmp");
        projectfiletest::WriteBmp(fPhoto, 0x2080FF);
        fScreen = Artist(640, 480, kScreenFill);
    }
    void TearDown() override {
        MMMouseInterpreter::SetCurrent(nullptr);
        EngineStage::SetCurrent(nullptr);
        SetPageAssetQueries(nullptr);
        SetAssetPaneQueries(nullptr);
        VectorFile::SetGlobal(nullptr);
        MMScriptLoader::CloseAll();
    }

    void PutText(Pane& pane, int32_t slot, const std::string& text) {
        PutOneRunText(pane, slot, text, fFace, fList, true);
    }

    void Fill(Pane& pane, const std::vector<int32_t>& slots) {
        for (int32_t slot : slots) {
            switch (slot) {
            case Pane::kFirstTextSlot:
            case Pane::kSecondTextSlot: PutText(pane, slot, "Hello Tavik"); break;
            case Pane::kPhotoSlot: ASSERT_TRUE(pane.SetPhotoFromFile(slot, fPhoto, true)); break;
            case Pane::kCalendarSlot: pane.SetCalendarDate(slot, 1, 3, 2027, true); break;
            case Pane::kCalendarTextSlot: pane.SetCalendarTextDate(slot, 3, 2027, 1, true); break;
            default: pane.SetClipArt(slot, 1 + slot % 3, true); break;
            }
        }
    }

    // The molecule over (100, 40)-(500, 440), built in the enclosure.
    std::unique_ptr<PaneMolecule> Molecule(Pane& pane) {
        auto molecule = std::make_unique<PaneMolecule>(&fHost, zibs::Pair(100, 40), zibs::Pair(400, 400), &pane);
        molecule->Build(&fEnclosure);
        return molecule;
    }

    void DrawScreen() {
        fScreen->FillBox(fScreen->Bounds(), kScreenFill);
        fEnclosure.Draw(*fScreen, fScreen->Bounds());
    }

    // One mouse sample as the main loop hands it: the holder keeps getting
    // samples, otherwise the enclosure's hit search picks the interpreter.
    bool Send(MMShortPoint p, int16_t flags) {
        if (!fHeld) {
            MMVisual* hit = fEnclosure.FindHit(p);
            MMMouseInterpreter::SetCurrent(hit != nullptr ? hit->MouseInterpreter() : nullptr);
        }
        MMMouseInterpreter* current = MMMouseInterpreter::Current();
        fHeld = current != nullptr && current->HandleEvent({p.x, p.y, flags});
        return fHeld;
    }
    void Click(MMShortPoint p) {
        Send(p, kPress);
        Send(p, kRelease);
    }
    // The posted commands run.
    void Tick() {
        fClock.Advance(20);
        fStage.SetLastTick(fClock.Now());
        fStage.Scheduler().RunPass();
    }

    std::unique_ptr<VectorFile> fVectors;
    std::unique_ptr<ColouredQueries> fColoured;
    testsupport::TempFolder fFolder;
    std::string fPhoto;
    taviktest::HandClock fClock{5000};
    EngineStage fStage;
    RecordingPaneHost fHost;
    PlainEnclosure fEnclosure;
    std::unique_ptr<MMArtist> fScreen;
    bool fHeld = false;
};

TEST_F(TavikPaneMoleculeTest, BuildShowsThePageWithAVisualPerSlotAndTearDownTakesThemAway) {
    const std::string out = OutputFolder("tavikpane");
    struct Case {
        int32_t kind;
        int32_t page;
        std::vector<int32_t> slots;
    };
    const Case cases[] = {
        {5, 0, {0, 2}},
        {8, 0, {5}},
        {8, 1, {7, 6}},
        {18, 0, {3, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " page " << c.page);
        Project project;
        project.SetProjectKind(c.kind);
        ASSERT_GT(project.PaneCount(), c.page);
        Pane& pane = *project.PaneAt(c.page);
        Fill(pane, c.slots);
        std::unique_ptr<PaneMolecule> molecule = Molecule(pane);
        EXPECT_EQ(molecule->TextScale(), c.kind == 18 ? 2 : 1);
        const zibs::Box page = molecule->PageScreenBox();
        EXPECT_TRUE(molecule->ScreenBox().Contains(page.Center()));
        for (int32_t slot : PaneMolecule::kSlotVisualSlots) {
            AssetVisual* visual = molecule->AssetVisualOfKind(slot);
            ASSERT_NE(visual, nullptr) << "slot " << slot;
            ASSERT_NE(visual->Cache(), nullptr) << "slot " << slot;
            EXPECT_EQ(visual->Enclosure(), &fEnclosure);
            EXPECT_EQ(visual->Layer(), pane.LayerOfSlot(slot));
            if (pane.FindAssetOfKind(slot, false) != nullptr) {
                EXPECT_EQ(visual->Bounds(), ShortOf(molecule->SlotScreenBox(slot))) << "slot " << slot;
                EXPECT_GT(InkOf(*visual), 0) << "slot " << slot;
            } else {
                EXPECT_EQ(visual->Cache()->Bounds().Width(), AssetVisual::kPlaceholderWidth) << "slot " << slot;
                EXPECT_EQ(visual->Cache()->Bounds().Height(), AssetVisual::kPlaceholderHeight) << "slot " << slot;
            }
        }
        for (int32_t slot : {2, 9}) {
            const bool text = pane.FindAssetOfKind(slot, false) != nullptr;
            EXPECT_EQ(molecule->TextVisualOfKind(slot) != nullptr, text) << "slot " << slot;
            EXPECT_EQ(molecule->TextFrameOf(slot) != nullptr, text) << "slot " << slot;
        }
        EXPECT_EQ(molecule->AssetVisualOfKind(2), nullptr);
        EXPECT_EQ(molecule->AssetVisualOfKind(11), nullptr);

        DrawScreen();
        WriteArtistPng(*fScreen, out + "kind" + std::to_string(c.kind) + "-page" + std::to_string(c.page) + ".png");
        // Nothing shows above the molecule's box: a text's helper visual,
        // which lies at the screen's corner, draws nothing there.
        EXPECT_EQ(Marked(*fScreen, MMShortBox{0, 0, 640, 40}, kScreenFill), 0);
        for (int32_t slot : c.slots) {
            const MMShortBox box = ShortOf(molecule->ClipToPageScreenBox(molecule->SlotScreenBox(slot)));
            EXPECT_GT(Marked(*fScreen, box, kScreenFill), 0) << "slot " << slot;
        }
        molecule->TearDown(&fEnclosure);
        EXPECT_EQ(fEnclosure.VisualCount(), 0);
        EXPECT_EQ(molecule->AssetVisualOfKind(3), nullptr);
        EXPECT_EQ(molecule->TextVisualOfKind(2), nullptr);
    }
}

TEST_F(TavikPaneMoleculeTest, ClipArtIsHitOnItsPictureAndACalendarAnywhereInItsBox) {
    Project project;
    project.SetProjectKind(8);
    Pane& pane = *project.PaneAt(1);
    Fill(pane, {Pane::kCalendarSlot});
    pane.SetClipArt(Pane::kClipArtSlot, 2, true);
    std::unique_ptr<PaneMolecule> molecule = Molecule(pane);

    const AssetVisual& clipArt = *molecule->AssetVisualOfKind(Pane::kClipArtSlot);
    const MMShortPoint clear = PointOf(clipArt, false);
    const MMShortPoint ink = PointOf(clipArt, true);
    ASSERT_NE(clear.x, -1) << "the clip art has a transparent pixel in its box";
    ASSERT_NE(ink.x, -1);
    EXPECT_FALSE(clipArt.ContainsPoint(clear));
    EXPECT_TRUE(clipArt.ContainsPoint(ink));

    const AssetVisual& calendar = *molecule->AssetVisualOfKind(Pane::kCalendarSlot);
    const MMShortBox box = calendar.Bounds();
    EXPECT_TRUE(calendar.ContainsPoint(MMShortPoint{box.left, box.top}));
    EXPECT_TRUE(calendar.ContainsPoint(MMShortPoint{static_cast<int16_t>(box.right - 1),
                                                    static_cast<int16_t>(box.bottom - 1)}));
    EXPECT_FALSE(calendar.ContainsPoint(MMShortPoint{box.right, box.top}));
    // Its thin outline is drawn.
    DrawScreen();
    EXPECT_EQ(*fScreen->PixelMap().PixelAddress(box.left, box.top + box.Height() / 2), AssetVisual::kOutlineColor);
    // A slot without content is never hit.
    const AssetVisual& empty = *molecule->AssetVisualOfKind(Pane::kPatternSlot);
    EXPECT_FALSE(empty.ContainsPoint(empty.Bounds().TopLeft()));
}

TEST_F(TavikPaneMoleculeTest, APatternIsTiledInTilesAnInchAndAHalfWideOnThePagesOwnUnits) {
    // The sample kinds measure their pages in hundredths of an inch: the
    // pattern's tiles are 150 units wide there, so the first tile starts at
    // the box's top-left corner and whole tiles repeat across the box (a
    // tile of 1500 units, fifteen inches, showed only a corner of one
    // picture at the far edge).
    Project project;
    project.SetProjectKind(5);
    ASSERT_EQ(project.UnitsPerInch(), 100);
    Pane& pane = *project.PaneAt(0);
    pane.SetClipArt(Pane::kPatternSlot, 1, true);
    const Asset* pattern = pane.FindAssetOfKind(Pane::kPatternSlot, false);
    ASSERT_NE(pattern, nullptr);
    std::unique_ptr<PaneMolecule> molecule = Molecule(pane);
    const AssetVisual& visual = *molecule->AssetVisualOfKind(Pane::kPatternSlot);
    const MMPixelMap& map = visual.Cache()->PixelMap();
    const int32_t side = 150 * map.width / pattern->Box().Width();
    ASSERT_GT(side, 10);
    ASSERT_GE(map.width / side, 2) << "at least two whole tiles across";
    std::vector<int32_t> inks;
    for (int32_t column = 0; (column + 1) * side <= map.width; ++column) {
        int32_t ink = 0;
        for (int32_t y = 0; y < side && y < map.height; ++y) {
            for (int32_t x = column * side; x < (column + 1) * side; ++x) ink += *map.PixelAddress(x, y) != 0 ? 1 : 0;
        }
        inks.push_back(ink);
    }
    ASSERT_GT(inks[0], side * side / 10) << "the first tile shows its picture at the box's corner";
    for (size_t i = 1; i < inks.size(); ++i) {
        EXPECT_NEAR(inks[i], inks[0], inks[0] / 10) << "tile " << i << " repeats the first";
    }
    // On the screen the pattern shows in the top-left part of its box.
    DrawScreen();
    const MMShortBox box = visual.Bounds();
    const MMShortBox corner{box.left, box.top, static_cast<int16_t>(box.left + side),
                            static_cast<int16_t>(box.top + side)};
    EXPECT_GT(Marked(*fScreen, corner, kScreenFill), side * side / 10);
}

TEST_F(TavikPaneMoleculeTest, TheToolModeDecidesWhatAClickSelects) {
    // The selectable slots of each tool mode.
    const struct {
        int32_t mode;
        std::vector<int32_t> slots;
    } table[] = {
        {0, {0, 2, 6, 7, 9}}, {1, {1, 2, 6, 7, 9}},       {2, {2, 6, 7, 9}},
        {3, {2, 3, 5, 6, 7, 9}}, {4, {2, 3, 5, 6, 7, 9}}, {5, {2, 6, 7, 8, 9}},
        {6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    Project project;
    project.SetProjectKind(18);
    Pane& pane = *project.PaneAt(0);
    Fill(pane, {3, 2, 4});
    std::unique_ptr<PaneMolecule> molecule = Molecule(pane);
    for (const auto& row : table) {
        fHost.mode = row.mode;
        for (int32_t slot = 0; slot <= 10; ++slot) {
            const bool allowed = std::find(row.slots.begin(), row.slots.end(), slot) != row.slots.end();
            EXPECT_EQ(molecule->CanSelectSlot(slot), allowed) << "mode " << row.mode << " slot " << slot;
        }
    }

    // In tool mode 2 a click on the clip art does not select it.
    const MMShortPoint ink = PointOf(*molecule->AssetVisualOfKind(Pane::kClipArtSlot), true);
    ASSERT_NE(ink.x, -1);
    fHost.mode = 2;
    Click(ink);
    EXPECT_EQ(molecule->SelectedSlot(), -1);
    EXPECT_EQ(fHost.switches, (std::vector<int32_t>{3})) << "the visual switches to the clip-art tools first";
    // In tool mode 3 it does; clip art gets no selection frame.
    fHost.mode = 3;
    Click(ink);
    EXPECT_EQ(molecule->SelectedSlot(), Pane::kClipArtSlot);
    EXPECT_EQ(molecule->SelectionFrame(), nullptr);
    // The text is selected with a frame inside the page; an empty slot
    // clears the selection.
    EXPECT_TRUE(molecule->SelectSlot(Pane::kFirstTextSlot));
    ASSERT_NE(molecule->SelectionFrame(), nullptr);
    EXPECT_EQ(molecule->SelectionFrame()->Bounds(),
              ShortOf(molecule->ClipToPageScreenBox(molecule->SlotScreenBox(Pane::kFirstTextSlot))));
    EXPECT_EQ(molecule->SelectionFrame()->Layer(), fHost.FrameLayer());
    EXPECT_FALSE(molecule->SelectSlot(Pane::kCalendarSlot));
    EXPECT_EQ(molecule->SelectedSlot(), -1);
    EXPECT_EQ(molecule->SelectionFrame(), nullptr);
}

TEST_F(TavikPaneMoleculeTest, ASelectedCalendarShowsItsOptions) {
    Project project;
    project.SetProjectKind(8);
    Pane& pane = *project.PaneAt(1);
    Fill(pane, {Pane::kCalendarSlot, Pane::kCalendarTextSlot});
    pane.SetCalendarColor(Pane::kCalendarSlot, 102, false);
    pane.SetCalendarSize(Pane::kCalendarSlot, 3, false);
    pane.ToggleCalendarStyle(Pane::kCalendarSlot, 2, false);
    pane.SetCalendarFace(Pane::kCalendarSlot, fFace, false);
    std::unique_ptr<PaneMolecule> molecule = Molecule(pane);
    fHost.mode = 0;
    ASSERT_TRUE(molecule->SelectSlot(Pane::kCalendarSlot));
    EXPECT_EQ(fHost.controls[28], 8) << "the last of the matching colour entries";
    EXPECT_EQ(fHost.controls[26], 3);
    EXPECT_EQ(fHost.styleButtons, (std::vector<int32_t>{2}));
    EXPECT_EQ(fHost.fontShown, fFace);
    EXPECT_EQ(fHost.enabled, (std::vector<int32_t>{290, 291, 292}));
    ASSERT_NE(molecule->SelectionFrame(), nullptr);
    // The heading: no colour matches, no style.
    fHost.styleButtons.clear();
    pane.SetCalendarTextColor(Pane::kCalendarTextSlot, 7, false);
    ASSERT_TRUE(molecule->SelectSlot(Pane::kCalendarTextSlot));
    EXPECT_EQ(fHost.controls[28], 0);
    EXPECT_EQ(fHost.styleButtons, (std::vector<int32_t>{0}));
}

TEST_F(TavikPaneMoleculeTest, DeletingTheSelection) {
    Project project;
    project.SetProjectKind(5);
    ASSERT_GE(project.PaneCount(), 3);
    for (int32_t i = 0; i < 3; ++i) project.PaneAt(i)->SetClipArt(Pane::kFrameSlot, 1 + i, true);
    Pane& pane = *project.PaneAt(0);
    Fill(pane, {Pane::kPatternSlot, Pane::kFirstTextSlot});
    std::unique_ptr<PaneMolecule> molecule = Molecule(pane);

    // Nothing selected: the refusal sound, and nothing changes.
    EXPECT_FALSE(molecule->DeleteSelected());
    EXPECT_EQ(fHost.calls["refusal"], 1);
    EXPECT_NE(pane.FindAssetOfKind(Pane::kPatternSlot, false), nullptr);
    // A text is never deleted here.
    ASSERT_TRUE(molecule->SelectSlot(Pane::kFirstTextSlot));
    EXPECT_FALSE(molecule->DeleteSelected());
    EXPECT_NE(pane.FindAssetOfKind(Pane::kFirstTextSlot, false), nullptr);
    // While a text is edited, the editing ends and the text is selected.
    fHost.editing = true;
    EXPECT_FALSE(molecule->DeleteSelected());
    EXPECT_EQ(fHost.calls["end editing"], 1);
    EXPECT_EQ(fHost.calls["mouse state"], 1);
    EXPECT_EQ(fHost.calls["style controls"], 1);
    EXPECT_EQ(molecule->SelectedSlot(), Pane::kFirstTextSlot);

    // A slot goes from this page only.
    fHost.mode = 0;
    project.PaneAt(1)->SetClipArt(Pane::kPatternSlot, 2, true);
    ASSERT_TRUE(molecule->SelectSlot(Pane::kPatternSlot));
    EXPECT_TRUE(molecule->DeleteSelected());
    EXPECT_EQ(pane.FindAssetOfKind(Pane::kPatternSlot, false), nullptr);
    EXPECT_NE(project.PaneAt(1)->FindAssetOfKind(Pane::kPatternSlot, false), nullptr);
    EXPECT_EQ(molecule->SelectedSlot(), -1);
    EXPECT_EQ(molecule->AssetVisualOfKind(Pane::kPatternSlot)->Cache(), nullptr);

    // On a kind-5 project the frame art goes from pages 0, 1 and 2.
    fHost.mode = 5;
    ASSERT_TRUE(molecule->SelectSlot(Pane::kFrameSlot));
    EXPECT_TRUE(molecule->DeleteSelected());
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(project.PaneAt(i)->FindAssetOfKind(Pane::kFrameSlot, false), nullptr) << "page " << i;
    }
    EXPECT_EQ(molecule->SelectedSlot(), -1);
    EXPECT_EQ(molecule->SelectionFrame(), nullptr);
}

TEST_F(TavikPaneMoleculeTest, ContentChangesReachThePage) {
    Project project;
    project.SetProjectKind(18);
    Pane& pane = *project.PaneAt(0);
    Fill(pane, {3, 4});
    std::unique_ptr<PaneMolecule> molecule = Molecule(pane);
    // On a banner a change of the first end changes the other too.
    molecule->ChangeAssetContent(Pane::kClipArtSlot, 3);
    for (int32_t slot : {3, 4}) {
        const auto* art = dynamic_cast<const CGMAsset*>(pane.FindAssetOfKind(slot, false));
        ASSERT_NE(art, nullptr) << "slot " << slot;
        EXPECT_EQ(art->Picture(), 3) << "slot " << slot;
    }
    // The picture -1 only drops the visual's picture.
    molecule->ChangeAssetContent(Pane::kClipArtSlot, -1);
    EXPECT_EQ(molecule->AssetVisualOfKind(Pane::kClipArtSlot)->Cache(), nullptr);
    EXPECT_NE(pane.FindAssetOfKind(Pane::kClipArtSlot, false), nullptr);
    molecule->RefreshSlotVisual(Pane::kClipArtSlot);
    EXPECT_NE(molecule->AssetVisualOfKind(Pane::kClipArtSlot)->Cache(), nullptr);
    // A slot without a visual: nothing.
    molecule->ChangeAssetContent(Pane::kFirstTextSlot, 2);
    EXPECT_EQ(pane.FindAssetOfKind(Pane::kFirstTextSlot, false), nullptr);

    // Frame art on a kind-5 project: the first page gets the picture.
    Project pair;
    pair.SetProjectKind(5);
    std::unique_ptr<PaneMolecule> second = Molecule(*pair.PaneAt(0));
    second->ChangeAssetContent(Pane::kFrameSlot, 2);
    const auto* art = dynamic_cast<const CGMAsset*>(pair.PaneAt(0)->FindAssetOfKind(Pane::kFrameSlot, false));
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->Picture(), 2);
}

TEST_F(TavikPaneMoleculeTest, ThePhotoIsDraggedOnThePageAndRemovedWhenDroppedOffIt) {
    Project project;
    project.SetProjectKind(8);
    Pane& pane = *project.PaneAt(0);
    Fill(pane, {Pane::kPhotoSlot});
    std::unique_ptr<PaneMolecule> molecule = Molecule(pane);
    // A new photo through the molecule: the visual is rebuilt.
    ASSERT_TRUE(molecule->SetSlotPhotoFile(Pane::kPhotoSlot, fPhoto));
    AssetVisual& photo = *molecule->AssetVisualOfKind(Pane::kPhotoSlot);
    ASSERT_TRUE(photo.IsDraggable());
    ASSERT_GT(InkOf(photo), 0);
    fHost.mode = 3;
    const MMShortBox bounds = photo.Bounds();
    const MMShortPoint middle{static_cast<int16_t>(bounds.left + bounds.Width() / 2),
                              static_cast<int16_t>(bounds.top + bounds.Height() / 2)};

    // Released where it was pressed: the box stays; the photo is selected
    // with the photo tools.
    // The picture's own box (the photo's box is its frame, which stays).
    const auto pictureBox = [&pane] { return pane.FindAssetOfKind(Pane::kPhotoSlot, false)->Asset::Box(); };
    const zibs::Box frame = pane.FindAssetOfKind(Pane::kPhotoSlot, false)->Box();
    const zibs::Box before = pictureBox();
    EXPECT_TRUE(Send(middle, kPress));
    EXPECT_FALSE(Send(middle, kRelease));
    EXPECT_EQ(pictureBox(), before);
    EXPECT_EQ(molecule->SelectedSlot(), Pane::kPhotoSlot);
    EXPECT_EQ(fHost.group, 4);

    // Dragged by (12, 8): the visual follows, and the box moves by the
    // distance in page units.
    const MMShortPoint to{static_cast<int16_t>(middle.x + 12), static_cast<int16_t>(middle.y + 8)};
    EXPECT_TRUE(Send(middle, kPress));
    EXPECT_TRUE(Send(to, kHeld));
    EXPECT_EQ(photo.Bounds().TopLeft(), (MMShortPoint{static_cast<int16_t>(bounds.left + 12),
                                                      static_cast<int16_t>(bounds.top + 8)}));
    EXPECT_FALSE(Send(to, kRelease));
    Tick();
    const zibs::Box expected = zibs::DraggedPageBox(molecule->Mapping(), before, zibs::Pair(middle.x, middle.y),
                                                    zibs::Pair(to.x, to.y));
    ASSERT_NE(pane.FindAssetOfKind(Pane::kPhotoSlot, false), nullptr);
    EXPECT_EQ(pictureBox(), expected);
    EXPECT_NE(expected, before);
    EXPECT_EQ(pane.FindAssetOfKind(Pane::kPhotoSlot, false)->Box(), frame);

    // Dragged wholly off the molecule: the slot is emptied when the
    // command runs.
    molecule->RefreshSlotVisual(Pane::kPhotoSlot);
    const MMShortBox moved = photo.Bounds();
    const MMShortPoint grab{static_cast<int16_t>(moved.left + moved.Width() / 2),
                            static_cast<int16_t>(moved.top + moved.Height() / 2)};
    const MMShortPoint away{static_cast<int16_t>(grab.x + 620), grab.y};
    EXPECT_TRUE(Send(grab, kPress));
    EXPECT_TRUE(Send(away, kHeld));
    EXPECT_FALSE(Send(away, kRelease));
    EXPECT_NE(pane.FindAssetOfKind(Pane::kPhotoSlot, false), nullptr) << "the command is only posted";
    Tick();
    EXPECT_EQ(pane.FindAssetOfKind(Pane::kPhotoSlot, false), nullptr);
    EXPECT_EQ(molecule->SelectedSlot(), -1);
}

TEST_F(TavikPaneMoleculeTest, TheSlotCommandOfATextStartsEditingAndAnIgnoredClickDoesNothing) {
    Project project;
    project.SetProjectKind(5);
    Pane& pane = *project.PaneAt(0);
    Fill(pane, {Pane::kPatternSlot, Pane::kFirstTextSlot});
    std::unique_ptr<PaneMolecule> molecule = Molecule(pane);
    molecule->MakeSuicideCommand(Pane::kFirstTextSlot)->Post();
    Tick();
    EXPECT_EQ(fHost.editedSlots, (std::vector<int32_t>{Pane::kFirstTextSlot}));
    EXPECT_EQ(fHost.group, 2);
    EXPECT_NE(pane.FindAssetOfKind(Pane::kFirstTextSlot, false), nullptr);
    fHost.editing = false;
    // An ignored click swallows one command; the next deletes.
    molecule->IgnoreNextClick();
    molecule->OnAssetVisualSuicide(Pane::kPatternSlot);
    EXPECT_NE(pane.FindAssetOfKind(Pane::kPatternSlot, false), nullptr);
    molecule->OnAssetVisualSuicide(Pane::kPatternSlot);
    EXPECT_EQ(pane.FindAssetOfKind(Pane::kPatternSlot, false), nullptr);
    // Dropping the text visual clears a text selection first.
    ASSERT_TRUE(molecule->SelectSlot(Pane::kFirstTextSlot));
    molecule->DropTextVisual(Pane::kFirstTextSlot);
    EXPECT_EQ(molecule->TextVisualOfKind(Pane::kFirstTextSlot), nullptr);
    EXPECT_EQ(molecule->SelectedSlot(), -1);
    molecule->MakeTextVisual(Pane::kFirstTextSlot);
    EXPECT_NE(molecule->TextVisualOfKind(Pane::kFirstTextSlot), nullptr);
}

TEST_F(TavikPaneMoleculeTest, TheFirstTextFollowsTheMouseAMoveHandlePassesOn) {
    Project project;
    project.SetProjectKind(5);
    Pane& pane = *project.PaneAt(0);
    Fill(pane, {Pane::kFirstTextSlot});
    std::unique_ptr<PaneMolecule> molecule = Molecule(pane);
    ASSERT_NE(molecule->TextVisualOfKind(Pane::kFirstTextSlot), nullptr);
    ASSERT_TRUE(molecule->SelectSlot(Pane::kFirstTextSlot));
    const int32_t placed = fEnclosure.VisualCount();
    for (int32_t place : {0, 1, 3}) {
        molecule->SetSelectionHandle(place, std::make_unique<PaneMolManipulatorVisual>(
                                                molecule.get(), MMShortPoint{0, 0}, -1, -1, nullptr, 60,
                                                PaneMolManipulatorVisual::kMoveKind, 0, 1));
    }
    EXPECT_EQ(fEnclosure.VisualCount(), placed + 3) << "the handles are placed with the molecule's visuals";
    const MMShortPoint far{5, 5};
    // A press: the text takes the mouse, the first and fourth handles hide.
    EXPECT_EQ(molecule->TrackMouse({far.x, far.y, kPress}), 1);
    EXPECT_TRUE(molecule->SelectionHandle(0)->IsHidden());
    EXPECT_FALSE(molecule->SelectionHandle(1)->IsHidden());
    EXPECT_TRUE(molecule->SelectionHandle(3)->IsHidden());
    // The text lets the mouse go: the handles show again; the text had been
    // there all along, so no editing starts.
    EXPECT_EQ(molecule->TrackMouse({far.x, far.y, kHeld}), 0);
    EXPECT_FALSE(molecule->SelectionHandle(0)->IsHidden());
    EXPECT_FALSE(molecule->SelectionHandle(3)->IsHidden());
    EXPECT_TRUE(fHost.editedSlots.empty());
    EXPECT_EQ(fHost.calls["mouse state"], 2);
    // The handles go with the selection frame.
    molecule->RemoveSelectionFrame();
    EXPECT_EQ(fEnclosure.VisualCount(), placed - 1);
    EXPECT_EQ(molecule->SelectionHandle(0), nullptr);
}

TEST_F(TavikPaneMoleculeTest, WithFrameArtADroppedPhotoMustLandOnIt) {
    Project project;
    project.SetProjectKind(8);
    Pane& pane = *project.PaneAt(0);
    Fill(pane, {Pane::kPhotoSlot, Pane::kFrameSlot});
    std::unique_ptr<PaneMolecule> molecule = Molecule(pane);
    AssetVisual& photo = *molecule->AssetVisualOfKind(Pane::kPhotoSlot);
    const MMShortBox frame = molecule->AssetVisualOfKind(Pane::kFrameSlot)->Bounds();
    fHost.mode = 3;
    const auto grabPoint = [&photo] {
        const MMShortBox b = photo.Bounds();
        return MMShortPoint{static_cast<int16_t>(b.left + b.Width() / 2), static_cast<int16_t>(b.top + b.Height() / 2)};
    };
    const auto drag = [this](MMShortPoint from, MMShortPoint to) {
        Send(from, kPress);
        Send(to, kHeld);
        Send(to, kRelease);
        Tick();
    };
    // Grabbed by its first opaque pixel (the photo keeps its aspect inside
    // its box) and moved so that the pixel lies on the frame art's box:
    // kept, moved.
    const zibs::Box before = pane.FindAssetOfKind(Pane::kPhotoSlot, false)->Asset::Box();
    const MMShortPoint from = PointOf(photo, true);
    ASSERT_NE(from.x, -1);
    const MMShortPoint onFrame{static_cast<int16_t>(frame.left + 2), static_cast<int16_t>(frame.top + 2)};
    drag(from, onFrame);
    ASSERT_NE(pane.FindAssetOfKind(Pane::kPhotoSlot, false), nullptr);
    EXPECT_NE(pane.FindAssetOfKind(Pane::kPhotoSlot, false)->Asset::Box(), before);
    // Dropped on the page but clear of the frame art: removed.
    molecule->RefreshSlotVisual(Pane::kPhotoSlot);
    const MMShortPoint again = grabPoint();
    const MMShortPoint clear{static_cast<int16_t>(again.x + (frame.right - photo.Bounds().left) + 1), again.y};
    ASSERT_LT(clear.x - again.x, 400);
    drag(again, clear);
    EXPECT_EQ(pane.FindAssetOfKind(Pane::kPhotoSlot, false), nullptr);
}

// The text picture over a text that does not fit its box, on a page of no
// project in a script file of the test's own (table 1228 names picture 0 of
// picture file 1).
class TavikPaneTextPictureTest : public PageAssetTest {
protected:
    void SetUp() override {
        UUDirectory folder;
        ASSERT_TRUE(folder.Set(fFolder.Path().c_str()));
        std::vector<uint8_t> row;
        PutU16(row, 2);
        PutU32(row, static_cast<uint32_t>(MakeFirstGenID(1, 0)));
        PutU32(row, 0);
        std::vector<std::vector<uint8_t>> entries(PaneMolecule::kTextPictureTable + 1, BuildScriptEntry(10, {}, ""));
        entries[PaneMolecule::kTextPictureTable] = BuildScriptEntry(10, row, "");
        ASSERT_TRUE(WriteFirstGenFile(folder, "pane.mms", kFirstGenScriptKind, 0, entries));
        ASSERT_TRUE(MMScriptLoader::Open(folder, "pane.mms"));
        std::vector<uint8_t> pixels(100, 7);
        ASSERT_TRUE(WriteFirstGenFile(folder, "pane.mmp", kFirstGenPictureKind, 1,
                                      {BuildPictureEntry(10, 10, true, nullptr, pixels.data())}));
        ASSERT_NE(MMPictureLoader::Open(folder, "pane.mmp"), nullptr);
        EngineStage::SetCurrent(&fStage);
        fPane.SetCentre(zibs::Pair(200, 150));
        fPane.SetSize(zibs::Pair(400, 300));
    }
    void TearDown() override {
        EngineStage::SetCurrent(nullptr);
        MMPictureLoader::CloseAll();
        MMScriptLoader::CloseAll();
    }
    // The slot's text in the default face, in a box of the page.
    void PutText(int32_t slot, const std::string& text, const zibs::Box& box) {
        PutOneRunText(fPane, slot, text, fFace, fList, false);
        fPane.FindAssetOfKind(slot, false)->SetBox(box);
    }

    testsupport::TempFolder fFolder;
    EngineStage fStage;
    RecordingPaneHost fHost;
    PlainEnclosure fEnclosure;
    Pane fPane;
};

TEST_F(TavikPaneTextPictureTest, ATextThatDoesNotFitShowsThePictureAtItsCorner) {
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "words ";
    PutText(Pane::kFirstTextSlot, longText, zibs::Box(150, 45, 250, 75));
    PutText(Pane::kSecondTextSlot, "Hi", zibs::Box(50, 150, 350, 250));
    PaneMolecule molecule(&fHost, zibs::Pair(0, 0), zibs::Pair(400, 300), &fPane);
    molecule.Build(&fEnclosure);
    EXPECT_EQ(molecule.TextPictureID(), MakeFirstGenID(1, 0));
    ASSERT_NE(molecule.TextVisualOfKind(Pane::kFirstTextSlot), nullptr);
    EXPECT_FALSE(molecule.TextVisualOfKind(Pane::kFirstTextSlot)->AllTextLaidOut());
    MMStaticPicture* picture = molecule.TextPictureOf(Pane::kFirstTextSlot);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetVisual()->Position(), (MMShortPoint{145, 40}));
    EXPECT_EQ(picture->GetVisual()->Layer(), molecule.TextVisualOfKind(Pane::kFirstTextSlot)->Layer() + 1);
    EXPECT_EQ(picture->GetVisual()->Enclosure(), &fEnclosure);
    // The short text fits: no picture.
    ASSERT_NE(molecule.TextVisualOfKind(Pane::kSecondTextSlot), nullptr);
    EXPECT_EQ(molecule.TextPictureOf(Pane::kSecondTextSlot), nullptr);
    // The first text made again short: the picture goes.
    molecule.DropTextVisual(Pane::kFirstTextSlot);
    PutText(Pane::kFirstTextSlot, "Hi", zibs::Box(150, 45, 250, 75));
    molecule.MakeTextVisual(Pane::kFirstTextSlot);
    EXPECT_EQ(molecule.TextPictureOf(Pane::kFirstTextSlot), nullptr);
    molecule.TearDown(&fEnclosure);
    EXPECT_EQ(fEnclosure.VisualCount(), 0);
}

} // namespace
} // namespace tavik

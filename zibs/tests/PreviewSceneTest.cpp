// The preview scene on a headless stage over projects of the sample disc's
// kinds (a two-sided card, a banner, an envelope): the page pictures with
// their markers, hot areas and frames, picking and opening a page, the
// strips that scroll the magnified view, paper substitution, and printing
// into a PDF with the refeed question answered through the dialog script.

#include "zibs/preview/PreviewScene.h"
#include "zibs/preview/PreviewVisuals.h"
#include "zibs/preview/ProjectPrinting.h"

#include "engine/MMPictureLoader.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Folders.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"
#include "zibs/pages/Asset.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/tests/SampleDisc.h"
#include "zibs/tests/SamplePrinting.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zibs {
namespace {

namespace fs = std::filesystem;

constexpr ScriptedLeafID kClipArtCatalog = 1500;
constexpr uint32_t kMarkerRgb = 0x00C000;
constexpr uint32_t kFrameRgb = 0xFFFF00;
constexpr uint32_t kBackgroundRgb = 0xC0C0FF;
// The disc's selection frames (tools/zibs-art.sh).
constexpr uint32_t kDiscFrameRgb = 0xE0402A;

class PreviewSceneTest : public scenefixture::SceneTest {
protected:
    static void SetUpTestSuite() {
        sDisc = new test::SampleDisc;
        AddSamplePrinter();
    }
    static void TearDownTestSuite() {
        plat::RemoveTestPrinters();
        delete sDisc;
        sDisc = nullptr;
    }

    void SetUp() override {
        SceneTest::SetUp();
        if (sDisc->Loader() == nullptr || !sDisc->KindsLoaded()) GTEST_SKIP() << "build the target disc-zibs-II";
        fMarker = AddPicture(2, 150, 226, kMarkerRgb);
        fFrame = AddPicture(3, 150, 226, kFrameRgb);
        fBackground = AddPicture(4, 40, 40, kBackgroundRgb);
        fBigMarker = AddPicture(5, 330, 490, kMarkerRgb);
        WriteTables();
        fServices.fSceneNumber = PreviewScene::kDesignScene;
        fServices.fScene = fScene; // the design scene's stand-in
        fProject = std::make_unique<Project>(sDisc->Layouts(), sDisc->Records());
    }
    void TearDown() override {
        SetProjectPrintCommand({});
        SceneTest::TearDown();
        fProject.reset();
    }

    // The scene leaf (the four buttons) and the preview table with the
    // geometry of the card, banner and envelope kinds.
    void WriteTables() {
        auto& w = fLeaves;
        const int scene = w.Typed();
        w.LeafRow(scene, 2, w.Selector(0, ButtonLeaf(fRed, -1, "Overview", 20, 440, 54, -1)));
        w.LeafRow(scene, 2, w.Selector(0, ButtonLeaf(fRed, -1, "Magnify", 80, 440, 55, -1)));
        w.LeafRow(scene, 2, w.Selector(0, ButtonLeaf(fRed, -1, "Done", 140, 440, 56, 0)));
        w.LeafRow(scene, 2, w.Selector(0, ButtonLeaf(fRed, -1, "Print", 200, 440, 7, 0)));
        fSceneLeaf = scene;

        const auto pictures = [&](int32_t marker) {
            const int table = w.Typed();
            w.LeafRow(table, 0, w.Picture(fFrame, 0, 0, 0));
            w.LeafRow(table, 1, w.Picture(fFrame, 0, 0, 0));
            w.LeafRow(table, 2, w.Picture(fBackground, 0, 0, 0));
            w.LeafRow(table, 3, w.Picture(fBackground, 0, 0, 0));
            w.LeafRow(table, 4, w.Picture(marker, 0, 0, 0));
            w.LeafRow(table, 5, w.Picture(marker, 0, 0, 0));
            return table;
        };
        const auto geometry = [&](int16_t magnifiedWidth, int16_t magnifiedHeight) {
            const int table = w.Typed();
            w.BoxRow(table, 0, 20, 60, 300, 276);
            w.Point(table, 1, 280, 216);
            w.BoxRow(table, 2, 320, 40, 620, 440);
            w.Point(table, 3, magnifiedWidth, magnifiedHeight);
            return table;
        };
        const int table = w.Typed();
        w.Short(table, 0, 20);
        w.LeafRow(table, 3, w.Picture(-1, 0, 0, 0));
        w.LeafRow(table, 5, w.Picture(-1, 0, 0, 0));
        for (int32_t kind : {1, 16, 18}) {
            w.Long(table, 7, kind);
            w.LeafRow(table, 8, pictures(kind == 1 ? fMarker : fBigMarker));
            w.LeafRow(table, 9, geometry(600, 800));
        }
        fTable = table;
        WriteLeaves();
    }

    // Makes the project of the kind unless it is already.
    PreviewScene* StartPreview(int32_t kind) {
        if (fProject->GetKind() != kind || fProject->PaneCount() == 0) fProject->SetProjectKind(kind);
        EXPECT_GT(fProject->PaneCount(), 0);
        fPreview = new PreviewScene(Stage(), fProject.get(), Id(fTable), Id(fSceneLeaf));
        StartScene(fPreview);
        EXPECT_EQ(Stage()->CurrentScene(), fPreview);
        return fPreview;
    }

    static UUPoint Centre(const MMVisual* visual) {
        const UUBox b = visual->Bounds();
        return UUPoint((b.fLeft + b.fRight) / 2, (b.fTop + b.fBottom) / 2);
    }

    static inline test::SampleDisc* sDisc = nullptr;
    std::unique_ptr<Project> fProject;
    PreviewScene* fPreview = nullptr; // the stage's
    int32_t fMarker = -1;
    int32_t fFrame = -1;
    int32_t fBackground = -1;
    int32_t fBigMarker = -1;
    int fSceneLeaf = 0;
    int fTable = 0;
};

TEST_F(PreviewSceneTest, ACardShowsItsSideWithMarkersHotAreasAndFrames) {
    PreviewScene* preview = StartPreview(1);
    EXPECT_EQ(preview->KindRow(), 0);
    EXPECT_FALSE(preview->OverviewShown());
    // The overview: the card's first side (front and back) fills the surface
    // of 284 x 220 (the markers hide its background).
    MMSurface* overview = preview->OverviewSurface();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->Bounds(), UUBox(0, 0, 284, 220));
    // The magnified view's background lies in its corner, above the sheet.
    EXPECT_EQ(stagefixture::RgbAt(*preview->MagnifiedSurface(), 2, 2), kBackgroundRgb);
    // Each page of side 0 has its marker around it: a 5-pixel green rim.
    const Size page = preview->PageSize(UUBox(0, 0, 280, 216));
    EXPECT_EQ(page, Size(140, 216));
    for (int32_t face : {0, 1}) {
        const Pair c = preview->PagePoint(face, 0, UUBox(0, 0, 280, 216));
        SCOPED_TRACE(face);
        EXPECT_EQ(stagefixture::RgbAt(*overview, c.fX - 72, c.fY), kMarkerRgb);
        EXPECT_EQ(stagefixture::RgbAt(*overview, c.fX + 72, c.fY), kMarkerRgb);
    }
    // The front and the back have page-sized areas; the inside, printed on
    // the other side, only the 1 x 1 box at the origin.
    ASSERT_EQ(preview->OverviewHotAreas().size(), 4u);
    ASSERT_EQ(preview->MagnifiedHotAreas().size(), 4u);
    EXPECT_EQ(preview->MagnifiedHotAreas()[2]->Bounds(), UUBox(0, 0, 1, 1));
    EXPECT_EQ(preview->OverviewHotAreas()[1]->Bounds().Size(), page);
    for (int32_t face = 0; face < 3; ++face) {
        const ClickableVisual* area = preview->MagnifiedHotAreas()[static_cast<size_t>(face)];
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->IsShown());
        EXPECT_FALSE(preview->OverviewHotAreas()[static_cast<size_t>(face)]->IsShown());
        EXPECT_EQ(area->Depth(), PreviewScene::kHotAreaLayer);
    }
    EXPECT_EQ(preview->MagnifiedHotAreas()[3], nullptr);
    // The magnified surface is the table's size and seen through its box;
    // the frame sits on the current page's marker.
    EXPECT_EQ(preview->MagnifiedSurface()->Bounds(), UUBox(0, 0, 600, 800));
    EXPECT_EQ(preview->Magnified()->VerticalMinimum(), 400 - 800);
    EXPECT_EQ(preview->Magnified()->HorizontalMinimum(), 300 - 600);
    ASSERT_NE(preview->MagnifiedFrame(), nullptr);
    ASSERT_NE(preview->OverviewFrame(), nullptr);
    EXPECT_TRUE(preview->MagnifiedFrame()->Visual()->IsShown());
    EXPECT_FALSE(preview->OverviewFrame()->Visual()->IsShown());
    const Size big = preview->PageSize(preview->MagnifiedPageBox());
    const Pair c0 = preview->PagePoint(0, 0, preview->MagnifiedPageBox());
    const UUPoint marker(c0.fX - (big.fDx + 1) / 2, c0.fY - (big.fDy + 1) / 2);
    EXPECT_EQ(preview->MagnifiedFrame()->Position(),
              UUPoint(marker.fX + (big.fDx - 150) / 2, marker.fY + (big.fDy - 226) / 2));
    // Top and bottom strips only (layout mode 1).
    EXPECT_EQ(preview->LayoutMode(), 1);
    EXPECT_NE(preview->Strip(0), nullptr);
    EXPECT_NE(preview->Strip(1), nullptr);
    EXPECT_EQ(preview->Strip(2), nullptr);
    EXPECT_EQ(preview->Strip(3), nullptr);
    // On the stage: the magnified view shows at its box.
    Tick(0);
    Tick(0);
    EXPECT_EQ(stagefixture::RgbAt(*Stage()->Offscreen(), 322, 42), kBackgroundRgb);
}

TEST_F(PreviewSceneTest, InputWaitingWhenThePreviewOpensIsDropped) {
    plat::EnsureMessageQueue();
    const uint32_t thread = plat::CurrentThreadId();
    ASSERT_TRUE(plat::PostToThread(thread, plat::kMsgMouseFirst + 1, 0, 0));
    ASSERT_TRUE(plat::PostToThread(thread, plat::kMsgKeyDown, 'A', 0));
    ASSERT_TRUE(plat::PostToThread(thread, plat::kMsgUser + 3, 0, 0));
    StartPreview(1);
    plat::Message message;
    ASSERT_TRUE(plat::PeekNextMessage(message));
    EXPECT_EQ(message.message, plat::kMsgUser + 3); // other messages stay
    EXPECT_FALSE(plat::PeekNextMessage(message));
}

TEST_F(PreviewSceneTest, ClickingPicksAPageTogglingSwapsTheViewsAndTheStripsScroll) {
    PreviewScene* preview = StartPreview(1);
    Tick(0);
    // A press on the back's hot area picks it; the frame follows.
    ClickableVisual* back = preview->MagnifiedHotAreas()[1];
    const UUPoint at = Centre(back);
    Click(at.fX, at.fY);
    Tick(1);
    EXPECT_EQ(fProject->CurrentPaneIndex(), 1);
    const Size big = preview->PageSize(preview->MagnifiedPageBox());
    const Pair c1 = preview->PagePoint(1, 0, preview->MagnifiedPageBox());
    const UUPoint frameAt(c1.fX - (big.fDx + 1) / 2 + (big.fDx - 150) / 2,
                          c1.fY - (big.fDy + 1) / 2 + (big.fDy - 226) / 2);
    EXPECT_EQ(preview->MagnifiedFrame()->Position(), frameAt);
    // The frame shows over the page on the stage.
    Tick(0);
    EXPECT_EQ(stagefixture::RgbAt(*Stage()->Offscreen(), frameAt.fX + 1, frameAt.fY + 1), kFrameRgb);

    // The overview: its visual, frame and hot areas show, the magnified
    // ones and the strips hide; toggling twice restores everything.
    preview->HandleEvent(PreviewScene::kShowOverviewEvent, -1);
    EXPECT_TRUE(preview->OverviewShown());
    EXPECT_TRUE(preview->Overview()->IsShown());
    EXPECT_FALSE(preview->Magnified()->IsShown());
    EXPECT_TRUE(preview->OverviewFrame()->Visual()->IsShown());
    EXPECT_FALSE(preview->MagnifiedFrame()->Visual()->IsShown());
    EXPECT_FALSE(preview->Strip(1)->Visual()->IsShown());
    EXPECT_TRUE(preview->OverviewHotAreas()[0]->IsShown());
    EXPECT_FALSE(preview->MagnifiedHotAreas()[0]->IsShown());
    // A press in the overview picks the front again.
    Tick(0);
    const UUPoint front = Centre(preview->OverviewHotAreas()[0]);
    Click(front.fX, front.fY);
    Tick(1);
    EXPECT_EQ(fProject->CurrentPaneIndex(), 0);
    preview->HandleEvent(PreviewScene::kShowMagnifiedEvent, -1);
    EXPECT_FALSE(preview->OverviewShown());
    EXPECT_TRUE(preview->Magnified()->IsShown());
    EXPECT_FALSE(preview->Overview()->IsShown());
    EXPECT_TRUE(preview->MagnifiedFrame()->Visual()->IsShown());
    EXPECT_TRUE(preview->Strip(1)->Visual()->IsShown());
    EXPECT_TRUE(preview->MagnifiedHotAreas()[0]->IsShown());
    EXPECT_FALSE(preview->OverviewHotAreas()[0]->IsShown());
    const UUPoint frameBefore = preview->MagnifiedFrame()->Position();

    // Hovering over the bottom strip: the first event only starts the clock,
    // then 0.2 pixel per millisecond.
    Tick(0);
    const UUBox strip = preview->Strip(1)->Visual()->Bounds();
    const UUBox areaBefore = preview->MagnifiedHotAreas()[0]->Bounds();
    Mouse(400, strip.fTop + 5, 0);
    Mouse(401, strip.fTop + 5, 0);
    EXPECT_EQ(preview->Magnified()->VerticalOffset(), 0);
    scenefixture::gNow += 99;
    Mouse(402, strip.fTop + 5, 0); // 100 ms since the previous event
    EXPECT_EQ(preview->Magnified()->VerticalOffset(), -20);
    EXPECT_EQ(preview->ScrollTotal(), Pair(0, -20));
    EXPECT_EQ(preview->MagnifiedHotAreas()[0]->Bounds(), UUBox(areaBefore.fLeft, areaBefore.fTop - 20,
                                                                 areaBefore.fRight, areaBefore.fBottom - 20));
    EXPECT_EQ(preview->MagnifiedFrame()->Position(), UUPoint(frameBefore.fX, frameBefore.fY - 20));
    // A long hover stops at the end: the areas move by what was scrolled.
    scenefixture::gNow += 60000;
    Mouse(403, strip.fTop + 5, 0);
    EXPECT_EQ(preview->Magnified()->VerticalOffset(), -400);
    EXPECT_EQ(preview->ScrollTotal(), Pair(0, -400));
    // Back up through the top strip, again never past the start.
    const UUBox top = preview->Strip(0)->Visual()->Bounds();
    Mouse(400, top.fTop + 5, 0);
    scenefixture::gNow += 60000;
    Mouse(401, top.fTop + 5, 0);
    EXPECT_EQ(preview->Magnified()->VerticalOffset(), 0);
    EXPECT_EQ(preview->ScrollTotal(), Pair(0, 0));
    EXPECT_EQ(preview->MagnifiedHotAreas()[0]->Bounds(), areaBefore);
}

TEST_F(PreviewSceneTest, ADoubleClickOpensThePageInTheDesignScene) {
    PreviewScene* preview = StartPreview(1);
    Tick(0);
    const UUPoint at = Centre(preview->MagnifiedHotAreas()[1]);
    Mouse(at.fX, at.fY, 0);
    Mouse(at.fX, at.fY, MMStageEvent::kDoubleClick | MMStageEvent::kButtonHeld);
    Tick(1);
    Tick(1);
    EXPECT_EQ(fProject->CurrentPaneIndex(), 1);
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
}

TEST_F(PreviewSceneTest, OpeningAPageOutsideTheFacesStillReturnsAndKeepsThePane) {
    PreviewScene* preview = StartPreview(1);
    fProject->SetCurrentPane(2);
    preview->HandleEvent(PreviewScene::kPickPaneEvent, 7); // no such face: nothing
    EXPECT_EQ(fProject->CurrentPaneIndex(), 2);
    preview->HandleEvent(PreviewScene::kOpenPaneEvent, 3);
    Tick(1);
    Tick(1);
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
    EXPECT_EQ(fProject->CurrentPaneIndex(), 2);
}

TEST_F(PreviewSceneTest, AKindWithoutARowSaysSoAndAnAlbumSkipsItsInnerFaces) {
    // The album (kind 4) has no row in the test's table: no geometry, so no
    // surface for either view, each reported.
    const std::string script = "messagebox ok\nmessagebox ok\n";
    frameworktest::DialogLog log(&script);
    PreviewScene* preview = StartPreview(4);
    EXPECT_EQ(preview->KindRow(), 3);
    EXPECT_EQ(preview->OverviewSurface(), nullptr);
    EXPECT_EQ(preview->MagnifiedSurface(), nullptr);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], frameworktest::MessageBoxLine("none", "ok-cancel", "NOT GOOD", "Can't create preview.", "ok"));
    Tick(0);
    // Faces 2 and 5 of an album cannot be picked; the others can.
    for (const auto& [pane, current] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{5, 1}, std::pair{3, 3}}) {
        preview->HandleEvent(PreviewScene::kPickPaneEvent, pane);
        EXPECT_EQ(fProject->CurrentPaneIndex(), current) << pane;
    }
    // Any event but 0 and 1 lifts an input blocker first.
    preview->HandleEvent(kPushInputBlockerEvent, 0);
    EXPECT_EQ(preview->GetOverlayDepth(), 1);
    preview->HandleEvent(PreviewScene::kNothingEvent, 0);
    EXPECT_EQ(preview->GetOverlayDepth(), 0);
}

TEST_F(PreviewSceneTest, BannersAndEnvelopesAreShownOnTheirPaperWhileThePreviewLasts) {
    struct Case {
        int32_t kind;
        bool fitted; // the overview fits the sheet's shape
    };
    for (const Case c : {Case{16, true}, Case{18, false}}) {
        SCOPED_TRACE(c.kind);
        fProject->SetProjectKind(c.kind);
        const Box own = fProject->PageBox();
        PreviewScene* preview = StartPreview(c.kind);
        EXPECT_EQ(preview->KindRow(), c.kind == 16 ? 1 : 2);
        // Layout mode 1: no strips at all.
        for (int32_t d = 0; d < 4; ++d) EXPECT_EQ(preview->Strip(d), nullptr);
        const Box page = fProject->PageBox();
        if (c.kind == 16) {
            EXPECT_NE(page, own);
            // The overview box keeps the sheet's shape.
            const Box box = preview->OverviewBox();
            EXPECT_NEAR(double(box.Width()) / box.Height(), double(page.Width()) / page.Height(), 0.02);
            // One hot area covers the whole overview box.
            EXPECT_EQ(preview->OverviewHotAreas()[0]->Bounds(), box);
            // The magnified surface is as high as its box, as wide as the
            // sheet's shape makes it.
            EXPECT_EQ(preview->MagnifiedSurface()->Bounds().Height(), 400);
        }
        EXPECT_NE(preview->OverviewSurface(), nullptr);
        // Leaving the preview gives the project its own layout back.
        preview->HandleEvent(PreviewScene::kReturnEvent, 0);
        Tick(1);
        Tick(1);
        EXPECT_EQ(Stage()->CurrentScene(), fScene);
        EXPECT_EQ(fProject->PageBox(), own);
    }
}

// The disc's own preview leaves and pictures over a two-sided card.
TEST_F(PreviewSceneTest, TheDiscsPreviewLeavesBuildTheScene) {
    const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
    ASSERT_TRUE(fs::exists(folder + "Sample.mmp")) << "build the target disc-zibs-art";
    std::unique_ptr<MMPictureLoader> art(MMPictureLoader::Open(UUDirectory(folder.c_str()), "Sample.mmp", false));
    ASSERT_NE(art, nullptr);
    fProject->SetProjectKind(1);
    auto* preview = new PreviewScene(Stage(), fProject.get());
    StartScene(preview);
    EXPECT_EQ(preview->KindRow(), 1);
    int buttons = 0;
    for (BaseButton** b = preview->Buttons(); b != nullptr && *b != nullptr; ++b) ++buttons;
    EXPECT_EQ(buttons, 4);
    EXPECT_NE(preview->OverviewFrame(), nullptr);
    EXPECT_NE(preview->MagnifiedFrame(), nullptr);
    EXPECT_NE(preview->Strip(0), nullptr);
    EXPECT_EQ(preview->Strip(2), nullptr);
    EXPECT_EQ(preview->MagnifiedSurface()->Bounds(), UUBox(0, 0, 500, 386));
    Tick(0);
    Tick(0);
    const std::string out = plat::ProgramFolder() + "preview/";
    fs::create_directories(out);
    EXPECT_TRUE(WritePngOverWhite(*Stage()->Offscreen(), out + "card-magnified.png"));
    preview->HandleEvent(PreviewScene::kShowOverviewEvent, -1);
    Tick(0);
    EXPECT_TRUE(WritePngOverWhite(*Stage()->Offscreen(), out + "card-overview.png"));
    // The pictures go before their loader.
    preview->HandleEvent(PreviewScene::kReturnEvent, 0);
    Tick(1);
    Tick(1);
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
}

// Every kind of the disc's preview table: in both views each page of the
// side shown is a white sheet on its marker (the two-sided card: on the
// sheet that is its background), whatever the table top around it; the
// pages draw only their items, so the white is the marker's.
TEST_F(PreviewSceneTest, TheDiscsPreviewShowsEveryKindsPagesAsWhiteSheets) {
    const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
    ASSERT_TRUE(fs::exists(folder + "Sample.mmp")) << "build the target disc-zibs-art";
    std::unique_ptr<MMPictureLoader> art(MMPictureLoader::Open(UUDirectory(folder.c_str()), "Sample.mmp", false));
    ASSERT_NE(art, nullptr);
    // Kinds with the page made current: the two-sided card's inside is its
    // back side, the album's third face its second sheet.
    for (const auto& [kind, current] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 2}, std::pair{4, 0},
                                        std::pair{4, 2}, std::pair{6, 0}, std::pair{13, 0}, std::pair{16, 0},
                                        std::pair{18, 0}, std::pair{20, 0}}) {
        SCOPED_TRACE(kind);
        SCOPED_TRACE(current);
        fProject->SetProjectKind(kind);
        fProject->SetCurrentPane(current);
        const int16_t side = fProject->CurrentPane()->Side();
        auto* preview = new PreviewScene(Stage(), fProject.get());
        StartScene(preview);
        ASSERT_NE(preview->OverviewSurface(), nullptr);
        ASSERT_NE(preview->MagnifiedSurface(), nullptr);
        struct View {
            const char* name;
            MMSurface* surface;
            Box box; // the view box the pages are mapped onto
        };
        const Box overview = preview->OverviewBox();
        const Box magnified = preview->MagnifiedPageBox();
        for (const View& view :
             {View{"overview", preview->OverviewSurface(), Box(0, 0, overview.Width(), overview.Height())},
              View{"magnified", preview->MagnifiedSurface(), Box(0, 0, magnified.Width(), magnified.Height())}}) {
            SCOPED_TRACE(view.name);
            const Size page = preview->PageSize(view.box);
            const UUBox bounds = view.surface->Bounds();
            int32_t pages = 0;
            for (int32_t face = 0; face < fProject->FaceCount(); ++face) {
                const LayoutPart* part = fProject->FaceTemplate(face);
                if (part == nullptr || (part->Side() != -1 && part->Side() != side)) continue;
                for (int32_t item = 0; item < part->GetPointCount(); ++item) {
                    const Pair c = preview->PagePoint(face, item, view.box);
                    // The page's inner part, kept inside the surface.
                    UUBox inner(std::max<int32_t>(c.fX - page.fDx / 2 + 3, 0),
                                std::max<int32_t>(c.fY - page.fDy / 2 + 3, 0),
                                std::min<int32_t>(c.fX + page.fDx / 2 - 3, bounds.fRight),
                                std::min<int32_t>(c.fY + page.fDy / 2 - 3, bounds.fBottom));
                    if (inner.fRight - inner.fLeft < 4 || inner.fBottom - inner.fTop < 4) continue;
                    const int32_t area = (inner.fRight - inner.fLeft) * (inner.fBottom - inner.fTop);
                    EXPECT_GT(stagefixture::CountRgb(*view.surface, inner, 0xFFFFFF), area * 9 / 10)
                        << "face " << face << " item " << item << " page " << page.fDx << " x " << page.fDy;
                    ++pages;
                }
            }
            EXPECT_GT(pages, 0);
            // The sheets have edges, but for the banner's, which is the
            // whole surface.
            const int32_t all = bounds.Width() * bounds.Height();
            if (kind != Pane::kBannerKind) {
                EXPECT_LT(stagefixture::CountRgb(*view.surface, bounds, 0xFFFFFF),
                          all - bounds.Width() - bounds.Height());
            }
        }
        // On the stage the magnified view's frame marks the first page
        // inside the view's box only, where the page reaches past it.
        Tick(0);
        Tick(0);
        if (preview->MagnifiedFrame() != nullptr) {
            const UUBox box = preview->Magnified()->Bounds();
            const UUBox frame = preview->MagnifiedFrame()->Visual()->Bounds();
            EXPECT_GT(stagefixture::CountRgb(*Stage()->Offscreen(), box, kDiscFrameRgb), 100);
            if (frame.fBottom > box.fBottom) {
                const UUBox below(frame.fLeft, box.fBottom, frame.fRight, std::min<int32_t>(frame.fBottom, 480));
                EXPECT_EQ(stagefixture::CountRgb(*Stage()->Offscreen(), below, kDiscFrameRgb), 0);
            }
        }
        preview->HandleEvent(PreviewScene::kReturnEvent, 0);
        Tick(1);
        Tick(1);
        EXPECT_EQ(Stage()->CurrentScene(), fScene);
    }
}

// The disc's two-sided card: its inside (the spread on the sheet's other
// side) shows as the same white paper as its front, in both views; only the
// inside's own item may differ (the overlay star at the spread's top, drawn
// where the clip art is loaded).
TEST_F(PreviewSceneTest, TheDiscsTwoSidedCardShowsItsInsideAsPaperLikeItsFront) {
    const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
    ASSERT_TRUE(fs::exists(folder + "Sample.mmp")) << "build the target disc-zibs-art";
    std::unique_ptr<MMPictureLoader> art(MMPictureLoader::Open(UUDirectory(folder.c_str()), "Sample.mmp", false));
    ASSERT_NE(art, nullptr);
    constexpr int32_t kTwoSidedCard = 1;
    fProject->SetProjectKind(kTwoSidedCard);
    struct Views {
        std::vector<uint32_t> pixels[2];
        UUBox bounds[2];
    };
    const auto look = [&](int32_t current) {
        fProject->SetCurrentPane(current);
        auto* preview = new PreviewScene(Stage(), fProject.get());
        StartScene(preview);
        Views views;
        const MMSurface* surfaces[2] = {preview->OverviewSurface(), preview->MagnifiedSurface()};
        for (int v = 0; v < 2; ++v) {
            if (surfaces[v] == nullptr) continue;
            views.bounds[v] = surfaces[v]->Bounds();
            for (int32_t y = 0; y < views.bounds[v].fBottom; ++y)
                for (int32_t x = 0; x < views.bounds[v].fRight; ++x)
                    views.pixels[v].push_back(stagefixture::RgbAt(*surfaces[v], x, y));
        }
        preview->HandleEvent(PreviewScene::kReturnEvent, 0);
        Tick(1);
        Tick(1);
        return views;
    };
    const Views front = look(0);
    const Views inside = look(2);
    ASSERT_EQ(fProject->CurrentPane()->Side(), 1);
    for (int v = 0; v < 2; ++v) {
        SCOPED_TRACE(v);
        ASSERT_FALSE(front.pixels[v].empty());
        ASSERT_EQ(front.bounds[v], inside.bounds[v]);
        // The star's box on the sheet (11 x 8.5 inches), a few pixels wider.
        const int32_t w = front.bounds[v].fRight;
        const int32_t h = front.bounds[v].fBottom;
        const UUBox star(5250 * w / 11000 - 3, 300 * h / 8500 - 3, 5750 * w / 11000 + 3, 800 * h / 8500 + 3);
        int32_t differing = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                const bool inStar = x >= star.fLeft && x < star.fRight && y >= star.fTop && y < star.fBottom;
                differing += !inStar && front.pixels[v][i] != inside.pixels[v][i];
            }
        EXPECT_EQ(differing, 0);
    }
}

// --- Printing from the preview ---------------------------------------------------------------

class PreviewPrintingTest : public PreviewSceneTest {
protected:
    void SetUp() override {
        PreviewSceneTest::SetUp();
        if (IsSkipped()) return;
        fPdfFolder = fFolder + "pdf/";
        fs::create_directories(fPdfFolder);
    }

    // Installs a print command that prints into the PDF file and records
    // the session's numbers.
    void PrintInto(const std::string& pdf, bool landscape) {
        SetProjectPrintCommand([this, pdf, landscape](Project& project) {
            auto configuration = SampleConfiguration(pdf, landscape);
            ProjectPrintSession session(configuration.get(), project);
            fResult = session.PrintProject("Preview");
            fSheets = session.SheetsPrinted();
            fAsked = session.RefeedAsked();
        });
    }

    std::string fPdfFolder;
    int32_t fResult = -1;
    int32_t fSheets = 0;
    bool fAsked = false;
};

TEST_F(PreviewPrintingTest, ATwoSidedCardAsksForTheRefeedBetweenItsSides) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    struct Case {
        const char* answer;
        int32_t pages;
    };
    for (const Case c : {Case{"Ready", 2}, Case{"Cancel", 1}}) {
        SCOPED_TRACE(c.answer);
        // The print status window takes the first line.
        const std::string script = std::string("dialog none\ndialog ") + c.answer + "\n";
        frameworktest::DialogLog log(&script);
        const std::string pdf = fPdfFolder + "card-" + c.answer + ".pdf";
        PrintInto(pdf, true);
        PreviewScene* preview = StartPreview(1);
        preview->HandleEvent(PreviewScene::kPrintEvent, 0);
        EXPECT_EQ(fResult, AFPrintSession::kPrintDone);
        EXPECT_TRUE(fAsked);
        EXPECT_EQ(fSheets, c.pages);
        EXPECT_EQ(printtest::ReadPdfInfo(pdf).pages, c.pages);
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u); // the print status, then the question
        EXPECT_NE(lines[1].find("caption=\"Duplex Printing\""), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find(std::string("\"") + c.answer + "\""), std::string::npos) << lines[1];
        preview->HandleEvent(PreviewScene::kReturnEvent, 0);
        Tick(1);
        Tick(1);
    }
}

TEST_F(PreviewPrintingTest, OneSidedKindsPrintTheirSheetsWithoutAsking) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    struct Case {
        int32_t kind;
        bool landscape;
        int32_t pages; // -1: more than one
    };
    std::string none;
    for (int i = 0; i < 4; ++i) none += "dialog none\n";
    frameworktest::DialogLog log(&none);
    for (const Case c : {Case{16, true, -1}, Case{18, false, 1}}) {
        SCOPED_TRACE(c.kind);
        const std::string pdf = fPdfFolder + "kind-" + std::to_string(c.kind) + ".pdf";
        PrintInto(pdf, c.landscape);
        fProject->SetProjectKind(c.kind);
        if (c.kind == Pane::kBannerKind) {
            // Pictures at both ends make the banner longer than a sheet.
            const TypedLeaf catalog(MakeLeafID(0, kClipArtCatalog), 1);
            ASSERT_GE(catalog.RowCount(), 2);
            fProject->Pane(0)->SetClipArt(Pane::kBannerSlot, catalog.FindRowResourceID(0, 0, 0));
            fProject->Pane(0)->SetClipArt(Pane::kBannerPairSlot, catalog.FindRowResourceID(0, 0, 1));
            fProject->Pane(0)->ApplyLayout();
        }
        PreviewScene* preview = StartPreview(c.kind);
        const Box shown = fProject->PageBox();
        preview->HandleEvent(PreviewScene::kPrintEvent, 0);
        EXPECT_EQ(fResult, AFPrintSession::kPrintDone);
        EXPECT_FALSE(fAsked);
        const int32_t pages = printtest::ReadPdfInfo(pdf).pages;
        EXPECT_EQ(pages, fSheets);
        if (c.pages > 0) {
            EXPECT_EQ(pages, c.pages);
        } else {
            EXPECT_GE(pages, 2);
        }
        // The preview keeps showing the project on its own paper.
        EXPECT_EQ(fProject->PageBox(), shown);
        preview->HandleEvent(PreviewScene::kReturnEvent, 0);
        Tick(1);
        Tick(1);
    }
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("Duplex"), std::string::npos) << line;
}

} // namespace
} // namespace zibs

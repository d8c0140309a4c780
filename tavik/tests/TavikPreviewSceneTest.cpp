// Edition Tavik's preview on a running first-generation application over
// the sample disc's files (its kind table, pages and preview leaves): the
// two views with their frames, hot areas and strips, picking and opening a
// page with the mouse, the single-sheet kinds fitted and shown on their
// paper, a kind without a row, a strip's hover scrolling, the arithmetic
// the preview shares with edition Zibs', printing into a PDF with and
// without a refeed, and pictures of the screen kept in <build>/test-shots/.

#include "tavik/preview/PreviewScene.h"
#include "tavik/preview/ProjectSheets.h"

#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Folders.h"
#include "platform/FontList.h"
#include "platform/Gui.h"
#include "platform/tests/MachineNeeds.h"
#include "tavik/KindTable.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/clipart/VectorFile.h"
#include "tavik/engine/tests/HandClock.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/CalTextAsset.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/Project.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/tests/ArtistPng.h"
#include "tavik/tests/TavikDiscScenes.h"
#include "tavik/text/FontList.h"
#include "zibs/tests/SamplePrinting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using tavik::PreviewScene;
using tavik::Project;

// A scene that stands for the design screen.
class DesignStandIn : public tavik::BaseScene {
public:
    DesignStandIn() : BaseScene(kSceneThreadOrder) {}
};

class TavikPreviewSceneTest : public taviktest::DiscSceneApp {
protected:
    void SetUp() override {
        DiscSceneApp::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fVectors = std::make_unique<tavik::VectorFile>(fFolder, "GRELVEC.VEC");
        tavik::VectorFile::SetGlobal(fVectors.get());
        for (const plat::FontFamily& family : plat::FontFamilies()) {
            if (family.scalable) {
                fList.SetInstalledFaces({family.face});
                fList.ChooseDefaultFace(family.face.c_str());
                break;
            }
        }
        tavik::FontList::SetApplicationList(&fList);
        tavik::CGMAsset::Register();
        tavik::TXTAsset::Register();
        tavik::CalAsset::Register();
        tavik::CalTextAsset::Register();
        tavik::PhotoAsset::Register();
        tavik::Pane::Register();
        fDesign = fApp.Adopt(std::make_unique<DesignStandIn>());
        fServices.fScenes[PreviewScene::kDesignScene] = fDesign;
        fPreview = fApp.Adopt(std::make_unique<PreviewScene>(&fProject));
        fServices.fScenes[2] = fPreview;
    }
    void TearDown() override {
        if (IsSkipped()) {
            TempFolder::TearDown();
            return;
        }
        tavik::SetTavikPrintCommand({});
        RunningSceneApp::TearDown();
        tavik::FontList::SetApplicationList(nullptr);
        tavik::VectorFile::SetGlobal(nullptr);
    }

    // The preview of a new project of the kind, on the screen.
    PreviewScene* Preview(int32_t kind) {
        fProject.SetProjectKind(kind);
        EXPECT_GT(fProject.PaneCount(), 0);
        Show(fPreview);
        Tick();
        return fPreview;
    }
    static tavik::MMShortPoint Centre(const tavik::MMVisual* visual) {
        const tavik::MMShortBox b = visual->Bounds();
        return {static_cast<int16_t>((b.left + b.right) / 2), static_cast<int16_t>((b.top + b.bottom) / 2)};
    }
    static zibs::Box Bounds(const tavik::MMVisual* visual) {
        const tavik::MMShortBox b = visual->Bounds();
        return zibs::Box(b.left, b.top, b.right, b.bottom);
    }

    Project fProject;
    std::unique_ptr<tavik::VectorFile> fVectors;
    tavik::FontList fList;
    DesignStandIn* fDesign = nullptr;
    PreviewScene* fPreview = nullptr;
};

// A greeting card (kind 5, four pages on one sheet): its row of the disc's
// table, the magnified picture of the table's size in its box, an area per
// page, the frame on the current page, strips above and below only.
TEST_F(TavikPreviewSceneTest, ACardShowsBothViewsWithAreasFramesAndStrips) {
    PreviewScene* preview = Preview(5);
    EXPECT_EQ(preview->KindRow(), 5);
    EXPECT_FALSE(preview->OverviewShown());
    EXPECT_FALSE(preview->LaidOutOnPaper());
    ASSERT_NE(preview->OverviewArtist(), nullptr);
    EXPECT_EQ(preview->OverviewArtist()->Bounds(), (tavik::MMShortBox{0, 0, 304, 404}));
    ASSERT_NE(preview->MagnifiedArtist(), nullptr);
    EXPECT_EQ(preview->MagnifiedArtist()->Bounds(), (tavik::MMShortBox{0, 0, 600, 800}));
    EXPECT_EQ(preview->Magnified()->VerticalMinimum(), 400 - 800);
    EXPECT_EQ(preview->Magnified()->HorizontalMinimum(), 0); // as wide as its box
    EXPECT_TRUE(preview->Overview()->IsHidden());
    EXPECT_FALSE(preview->Magnified()->IsHidden());

    // One area per page plus a spare, each the page's box around its
    // centre in the magnified view.
    ASSERT_EQ(preview->MagnifiedHotAreas().size(), 5u);
    EXPECT_EQ(preview->MagnifiedHotAreas()[4], nullptr);
    const zibs::Size page = preview->PageSize(preview->MagnifiedPageBox());
    for (int32_t face = 0; face < 4; ++face) {
        SCOPED_TRACE(face);
        const tavik::ClickableVisual* area = preview->MagnifiedHotAreas()[static_cast<size_t>(face)];
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(Bounds(area), zibs::PreviewPageArea(preview->PagePoint(face, 0, preview->MagnifiedPageBox()), page));
        EXPECT_FALSE(area->IsHidden());
        EXPECT_TRUE(preview->OverviewHotAreas()[static_cast<size_t>(face)]->IsHidden());
    }
    // The pages have no marker, so the frame (the mark of the picked page)
    // sits at the current page's top left corner.
    ASSERT_NE(preview->MagnifiedFrame(), nullptr);
    const zibs::Pair centre = preview->PagePoint(0, 0, preview->MagnifiedPageBox());
    const zibs::Pair frame = zibs::PreviewMarkerAt(centre, page, zibs::Pair(0, 0));
    EXPECT_EQ(preview->MagnifiedFrame()->Position(), (tavik::MMShortPoint{int16_t(frame.fX), int16_t(frame.fY)}));
    // Layout mode 0: top and bottom strips only.
    EXPECT_EQ(preview->LayoutMode(), 0);
    EXPECT_NE(preview->Strip(zibs::kStripUp), nullptr);
    EXPECT_NE(preview->Strip(zibs::kStripDown), nullptr);
    EXPECT_EQ(preview->Strip(zibs::kStripLeft), nullptr);
    EXPECT_EQ(preview->Strip(zibs::kStripRight), nullptr);
    // The pages were drawn: the overview of a calendar (a new card's pages
    // are empty) is not all white.
    preview = Preview(8);
    ASSERT_NE(preview->OverviewArtist(), nullptr);
    const tavik::MMArtist& overview = *preview->OverviewArtist();
    const uint8_t white = *overview.PixelMap().PixelAddress(303, 403);
    int32_t inked = 0;
    for (int32_t y = 0; y < 400; y += 2) {
        for (int32_t x = 0; x < 300; x += 2) inked += *overview.PixelMap().PixelAddress(x, y) != white;
    }
    EXPECT_GT(inked, 100);

    // The screen, kept to look at.
    const std::string shots = plat::ProgramFolder() + "../test-shots/";
    fs::create_directories(shots);
    EXPECT_TRUE(tavik::WriteArtistPng(fApp.TopEnclosure()->ScreenArtist(), shots + "tavik-preview.png"));
    preview->HandleEvent(PreviewScene::kShowOverviewEvent, 1);
    Tick();
    EXPECT_TRUE(
        tavik::WriteArtistPng(fApp.TopEnclosure()->ScreenArtist(), shots + "tavik-preview-overview.png"));
}

// A click picks the page under the mouse, a second click in time opens it
// in the design screen; pages outside the faces show the first; album
// faces 2 and 5 are never picked; toggling twice restores every view.
TEST_F(TavikPreviewSceneTest, ClicksPickAndOpenPagesAndTogglingSwapsTheViews) {
    PreviewScene* preview = Preview(5);
    const tavik::MMShortPoint second = Centre(preview->MagnifiedHotAreas()[1]);
    Click(second.x, second.y);
    Tick();
    EXPECT_EQ(fProject.CurrentPaneIndex(), 1);
    // The frame of the view shown, which was clicked, follows the pane, and
    // so does the overview's, which shows after a swap: each at the page's
    // top left corner in its view (the pages have no marker).
    const auto onPane = [preview](const tavik::ClipVisual* frame, const zibs::Box& view, int32_t pane) {
        const zibs::Pair at = zibs::PreviewMarkerAt(preview->PagePoint(pane, 0, view), preview->PageSize(view),
                                                    zibs::Pair(0, 0));
        return frame != nullptr && frame->Position() == tavik::MMShortPoint{int16_t(at.fX), int16_t(at.fY)};
    };
    EXPECT_TRUE(onPane(preview->MagnifiedFrame(), preview->MagnifiedPageBox(), 1));
    EXPECT_TRUE(onPane(preview->OverviewFrame(), preview->OverviewBox(), 1));

    preview->ShowPane(2); // an album's inner face
    EXPECT_EQ(fProject.CurrentPaneIndex(), 1);
    preview->ShowPane(9); // no such face: the first
    EXPECT_EQ(fProject.CurrentPaneIndex(), 0);

    preview->ToggleView();
    EXPECT_TRUE(preview->OverviewShown());
    EXPECT_FALSE(preview->Overview()->IsHidden());
    EXPECT_TRUE(preview->Magnified()->IsHidden());
    EXPECT_TRUE(preview->Strip(zibs::kStripUp)->IsHidden());
    EXPECT_FALSE(preview->OverviewHotAreas()[0]->IsHidden());
    EXPECT_TRUE(preview->MagnifiedHotAreas()[0]->IsHidden());
    preview->HandleEvent(PreviewScene::kShowMagnifiedEvent, 1);
    EXPECT_FALSE(preview->OverviewShown());
    EXPECT_TRUE(preview->Overview()->IsHidden());
    EXPECT_FALSE(preview->Magnified()->IsHidden());
    EXPECT_FALSE(preview->Strip(zibs::kStripDown)->IsHidden());
    EXPECT_TRUE(preview->OverviewHotAreas()[0]->IsHidden());
    EXPECT_FALSE(preview->MagnifiedHotAreas()[3]->IsHidden());

    // Opening a face the project does not have still returns, pane kept.
    preview->HandleEvent(PreviewScene::kOpenPaneEvent, 7);
    Tick();
    EXPECT_EQ(fProject.CurrentPaneIndex(), 0);
    Show(fPreview);
    // A double click opens page 3.
    const tavik::MMShortPoint fourth = Centre(preview->MagnifiedHotAreas()[3]);
    Click(fourth.x, fourth.y);
    Click(fourth.x, fourth.y);
    Tick(3);
    EXPECT_EQ(fProject.CurrentPaneIndex(), 3);
    EXPECT_EQ(preview->MagnifiedArtist(), nullptr); // the preview has stopped
}

// Pages of another sheet than the current page's get no area; scrolling
// moves the areas and the frame by what really scrolled.
TEST_F(TavikPreviewSceneTest, OtherSheetsGetNoAreasAndScrollingMovesTheAreas) {
    fProject.SetProjectKind(0);
    ASSERT_EQ(fProject.PaneCount(), 6);
    for (int32_t i = 3; i < 6; ++i) fProject.PaneAt(i)->SetSheet(1);
    Show(fPreview);
    PreviewScene* preview = fPreview;
    for (int32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        const zibs::Box area = Bounds(preview->MagnifiedHotAreas()[static_cast<size_t>(face)]);
        EXPECT_EQ(area == zibs::Box(0, 0, 1, 1), face >= 3);
    }
    const zibs::Box before = Bounds(preview->MagnifiedHotAreas()[0]);
    const tavik::MMShortPoint frame = preview->MagnifiedFrame()->Position();
    preview->Magnified()->ScrollDown(1000); // to the end: 400 pixels
    EXPECT_EQ(preview->ScrollTotal(), zibs::Pair(0, -400));
    EXPECT_EQ(Bounds(preview->MagnifiedHotAreas()[0]), zibs::Box(before.fLeft, before.fTop - 400, before.fRight,
                                                                  before.fBottom - 400));
    EXPECT_EQ(preview->MagnifiedFrame()->Position(), (tavik::MMShortPoint{frame.x, int16_t(frame.y - 400)}));
    preview->Magnified()->ScrollUp(20);
    preview->Magnified()->ScrollLeft(5); // already at the start
    EXPECT_EQ(preview->ScrollTotal(), zibs::Pair(0, -380));
}

// The mark of a picked page is drawn only inside its view's box: the
// card's fourth page starts at the magnified box's bottom edge, where a
// mark drawn whole would stand over the buttons below.
TEST_F(TavikPreviewSceneTest, TheFrameOfAPageOutOfSightIsNotDrawnOutsideItsView) {
    PreviewScene* preview = Preview(5);
    ASSERT_NE(preview->MagnifiedFrame(), nullptr);
    const tavik::MMShortBox box = preview->MagnifiedFrame()->ViewBox();
    EXPECT_EQ(box, (tavik::MMShortBox{20, 20, 620, 420}));
    EXPECT_EQ(preview->OverviewFrame()->ViewBox(), (tavik::MMShortBox{170, 20, 474, 424}));
    const tavik::MMArtist& screen = fApp.TopEnclosure()->ScreenArtist();
    // The pixels unlike the empty screen's in the rows from top down, 30
    // wide.
    const auto marked = [&](int16_t left, int16_t top, int16_t rows) {
        const uint8_t ground = *screen.PixelMap().PixelAddress(5, 5);
        int32_t count = 0;
        for (int16_t y = top; y < top + rows; ++y) {
            for (int16_t x = left; x < left + 30; ++x) count += *screen.PixelMap().PixelAddress(x, y) != ground;
        }
        return count;
    };
    preview->HandleEvent(PreviewScene::kPickPaneEvent, 3);
    Tick();
    const tavik::MMShortPoint at = preview->MagnifiedFrame()->Position();
    EXPECT_GE(at.y, box.bottom - 20) << "the fourth page's corner lies at the box's bottom";
    // Between the box and the buttons below it (from y 432).
    EXPECT_EQ(marked(at.x, box.bottom, 12), 0) << "nothing of the mark below the box";
    // Scrolled into sight, the mark shows.
    preview->Magnified()->ScrollDown(200);
    Tick();
    const tavik::MMShortPoint shown = preview->MagnifiedFrame()->Position();
    EXPECT_EQ(shown.y, at.y - 200);
    EXPECT_GT(marked(shown.x, shown.y, 30), 20);
}

// The single-sheet kinds fill their view box; the banner is laid out on
// its paper while the preview lasts and gets its own layout back after.
TEST_F(TavikPreviewSceneTest, SingleSheetKindsAreFittedAndTheBannerShownOnItsPaper) {
    zibs::Box paper;
    EXPECT_TRUE(PreviewScene::PaperBoxOfKind(31, paper));
    EXPECT_EQ(paper, zibs::Box(0, 0, 8268, 11693));
    EXPECT_TRUE(PreviewScene::PaperBoxOfKind(18, paper));
    EXPECT_EQ(paper, zibs::Box(0, 0, 11693, 8268));
    EXPECT_FALSE(PreviewScene::PaperBoxOfKind(16, paper));

    PreviewScene* preview = Preview(31);
    EXPECT_TRUE(preview->LaidOutOnPaper());
    EXPECT_EQ(fProject.PageBox(), tavik::TheKindTable().PageBox(31, nullptr)); // only the banner moves
    // 850 x 1100 in the 300 x 400 box, and the magnified height from the
    // box's width.
    EXPECT_EQ(preview->OverviewBox().Width(), 300);
    EXPECT_EQ(preview->OverviewBox().Height(), 300 * 1100 / 850);
    EXPECT_EQ(preview->MagnifiedHeight(), 600 * 1100 / 850);
    EXPECT_EQ(Bounds(preview->MagnifiedHotAreas()[0]), preview->MagnifiedPageBox());

    const zibs::Box own = tavik::TheKindTable().PageBox(18, nullptr);
    preview = Preview(18);
    const zibs::Box onPaper = fProject.PageBox();
    EXPECT_NE(onPaper, own);
    EXPECT_EQ(preview->MagnifiedHeight(), 400);
    EXPECT_EQ(preview->MagnifiedWidth(), zibs::PreviewScaledLength(400, onPaper.Width(), onPaper.Height(), 0));
    // Kinds 16 and 18 scroll only sideways, and layout mode 0 has no sides.
    for (int32_t strip = 0; strip < 4; ++strip) EXPECT_EQ(preview->Strip(strip), nullptr) << strip;
    Show(fDesign);
    EXPECT_EQ(fProject.PageBox(), own);
}

// A project without a row of the preview table (no kind at all) finds no
// geometry: both pictures fail with the message, and the scene goes on
// without pages, areas or frames.
TEST_F(TavikPreviewSceneTest, AKindWithoutARowSaysItCannotMakeThePreview) {
    const std::string script = "messagebox ok\nmessagebox ok\n";
    frameworktest::DialogLog log(&script);
    fProject.SetProjectKind(Project::kNoKind);
    Show(fPreview);
    EXPECT_EQ(fPreview->KindRow(), 32);
    EXPECT_EQ(fPreview->OverviewArtist(), nullptr);
    EXPECT_EQ(fPreview->MagnifiedArtist(), nullptr);
    EXPECT_EQ(fPreview->MagnifiedHotAreas().size(), 1u);
    const std::string line =
        frameworktest::MessageBoxLine("none", "ok-cancel", "NOT GOOD", "Can't create preview.", "ok");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{line, line}));
    fPreview->HandleEvent(PreviewScene::kReturnEvent, 0);
    Tick(2);
    EXPECT_EQ(fProject.CurrentPaneIndex(), 0);
}

// Hovering over a strip scrolls 0.2 pixel per millisecond since the strip's
// previous event; entering scrolls nothing; the scene hears what moved.
TEST(TavikPreviewVisualsTest, AStripScrollsByTheTimeSinceItsPreviousEvent) {
    struct Listener : tavik::MagnifiedScrollListener {
        void ShiftMagnifiedHotSpots(int16_t dx, int16_t dy) override {
            x += dx;
            y += dy;
        }
        int32_t x = 0;
        int32_t y = 0;
    } listener;
    taviktest::HandClock clock;
    tavik::MagnifiedVisual view(nullptr, tavik::MMShortBox{0, 0, 100, 100}, 150, 130, &listener, 300);
    tavik::ScrollMouseInterpreter down(nullptr, &view, zibs::kStripDown);
    tavik::ScrollMouseInterpreter right(nullptr, &view, zibs::kStripRight);
    down.ShowCursor();
    EXPECT_FALSE(down.HandleEvent(tavik::MMMouseEvent{}));
    EXPECT_EQ(listener.y, 0);
    clock.Advance(50);
    down.HandleEvent(tavik::MMMouseEvent{});
    EXPECT_EQ(listener.y, -10);
    clock.Advance(500); // 100 pixels asked, 20 left
    down.HandleEvent(tavik::MMMouseEvent{});
    EXPECT_EQ(listener.y, -30);
    EXPECT_EQ(view.VerticalOffset(), -30);
    right.ShowCursor();
    right.HandleEvent(tavik::MMMouseEvent{});
    clock.Advance(30);
    right.HandleEvent(tavik::MMMouseEvent{});
    EXPECT_EQ(listener.x, -6);
    EXPECT_EQ(view.HorizontalOffset(), -6);
}

// The shared arithmetic of both editions' previews.
TEST(PreviewLayoutTest, ScrollingStripsAndMarkersKeepTheirRules) {
    zibs::PreviewScrollAxis axis(300, 420);
    EXPECT_EQ(axis.Minimum(), -120);
    EXPECT_EQ(axis.TowardStart(10), 0);
    EXPECT_EQ(axis.TowardEnd(100), 100);
    EXPECT_EQ(axis.TowardEnd(100), 20);
    EXPECT_EQ(axis.Position(), -120);
    EXPECT_EQ(axis.TowardStart(-5), 0);
    EXPECT_EQ(zibs::PreviewScrollAxis(400, 300).Minimum(), 0); // smaller than its box
    EXPECT_EQ(zibs::PreviewScrollStep(0), 0);
    EXPECT_EQ(zibs::PreviewScrollStep(14), 2);
    EXPECT_EQ(zibs::PreviewScrollStep(4000000000u), 32767);
    const auto strips = zibs::PreviewStripBoxes(zibs::Box(10, 20, 110, 220), 5);
    EXPECT_EQ(strips[zibs::kStripUp], zibs::Box(10, 20, 110, 25));
    EXPECT_EQ(strips[zibs::kStripRight], zibs::Box(105, 20, 110, 220));
    EXPECT_FALSE(zibs::PreviewStripShown(zibs::kStripUp, true, 2));
    EXPECT_TRUE(zibs::PreviewStripShown(zibs::kStripLeft, true, 2));
    EXPECT_FALSE(zibs::PreviewStripShown(zibs::kStripRight, false, 1));
    EXPECT_EQ(zibs::PreviewMarkerAt(zibs::Pair(100, 100), zibs::Size(51, 40), zibs::Pair(3, -2)),
              zibs::Pair(100 - 26 + 3, 100 - 20 - 2));
    EXPECT_EQ(zibs::PreviewScaledLength(380, 1100, 850, 7), 491);
    EXPECT_EQ(zibs::PreviewScaledLength(380, 1100, 0, 7), 7);
}

// --- Printing from the preview ------------------------------------------------------------------

class TavikPreviewPrintingTest : public TavikPreviewSceneTest {
protected:
    static void SetUpTestSuite() { zibs::AddSamplePrinter(); }
    static void TearDownTestSuite() { plat::RemoveTestPrinters(); }

    // The print command prints into the PDF, answering the refeed question.
    void PrintInto(const std::string& pdf, bool refeed) {
        tavik::SetTavikPrintCommand([this, pdf, refeed](Project& project) {
            auto configuration = zibs::SampleConfiguration(pdf, false);
            fResult = tavik::PrintTavikProject(project, configuration.get(), [this, refeed] {
                ++fAsked;
                return refeed;
            }, &fSheets);
        });
    }
    int32_t fResult = -1;
    int32_t fSheets = 0;
    int32_t fAsked = 0;
};

TEST_F(TavikPreviewPrintingTest, SheetsPrintIntoAPdfWithARefeedBetweenPasses) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    const std::string script = "dialog none\n";
    frameworktest::DialogLog log(&script);
    struct Case {
        int32_t kind;
        int32_t secondSheetFrom; // -1: every page on sheet 0
        bool refeed;
        int32_t pages;           // -1: more than one
        int32_t asked;
    };
    for (const Case c : {Case{5, -1, true, 1, 0}, Case{0, 3, true, 2, 1}, Case{0, 3, false, 1, 1},
                         Case{18, -1, true, -1, 0}}) {
        SCOPED_TRACE(c.kind);
        fAsked = 0;
        fProject.SetProjectKind(c.kind);
        if (c.secondSheetFrom >= 0) {
            for (int32_t i = c.secondSheetFrom; i < fProject.PaneCount(); ++i) fProject.PaneAt(i)->SetSheet(1);
        }
        const zibs::Box pageBox = fProject.PageBox();
        const std::string pdf = fPath + "kind" + std::to_string(c.kind) + (c.refeed ? "r" : "n") + ".pdf";
        PrintInto(pdf, c.refeed);
        Show(fPreview);
        fPreview->HandleEvent(PreviewScene::kPrintEvent, 0);
        EXPECT_EQ(fResult, AFPrintSession::kPrintDone);
        EXPECT_EQ(fAsked, c.asked);
        const int32_t pages = printtest::ReadPdfInfo(pdf).pages;
        if (c.pages < 0) {
            EXPECT_GT(pages, 1);
            EXPECT_EQ(fSheets, pages);
        } else {
            EXPECT_EQ(pages, c.pages);
        }
        // The banner is back on the preview's paper after the job.
        if (c.kind == 18) {
            EXPECT_NE(fProject.PageBox(), tavik::TheKindTable().PageBox(18, nullptr));
        }
        Show(fDesign);
        EXPECT_EQ(fProject.PageBox(), c.kind == 18 ? tavik::TheKindTable().PageBox(18, nullptr) : pageBox);
    }
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    plat::GuiSession gui(argc, argv);
    return RUN_ALL_TESTS();
}

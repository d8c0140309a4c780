// The sample disc's projects end to end: a project of each sample kind is
// made from the disc's layouts (Zibs/Sample.mms), its clip-art and photo
// slots filled with the disc's clip art and photographs (text and calendar
// slots stay empty), every page drawn as a picture and every side as a
// preview sheet, written as PNG files into <build>/zibs/pages/ to be looked
// at, and the project printed through a print session into a PDF file
// there, which poppler's tools check: sheet counts and paper sizes, a
// banner across several sheets with cut marks, an envelope fitted to
// portrait paper.

#include "zibs/pages/AIAsset.h"
#include "zibs/pages/Asset.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/PageDrawing.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/TXTAsset.h"

#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMSurface.h"
#include "framework/AFPrintConfiguration.h"
#include "framework/AFPrintSession.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/DrawContext.h"
#include "platform/Folders.h"
#include "platform/Printing.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"
#include "tests/PngFile.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/tests/SampleDisc.h"
#include "zibs/tests/SamplePrinting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace zibs {
namespace {

// Leaf number of the clip-art catalog. The leaf with the next number, 1501, lists the names of the
// pictures in the same row order.
constexpr ScriptedLeafID kClipArtCatalog = 1500;
// Resolution of the preview pictures: a letter page of 11 by 8.5 inches comes out at 660 by 510
// pixels.
constexpr int32_t kPreviewDpi = 60;


// One row of the printing test. The name becomes the stem of the output files, and landscapePaper
// selects both the paper set up for the print and the page size expected of the PDF file.
struct SampleKind {
    const char* name;
    int32_t kind;
    bool landscapePaper;
    int32_t sheets;        // printed sheets; -1: more than one
};

// Shares one opened disc between the tests of the suite and gives each test its own lists of clip
// art and photos. A test makes a project of some kind, calls Fill to put pictures into its slots,
// and then draws, prints or fits it. Since gtest makes a new fixture object for each test, the
// counters that hand out pictures start at 0 again, so a test's pictures do not depend on which
// tests ran before it.
class SamplePagesTest : public ::testing::Test {
protected:
    // The loader pointer is stored after both checks have passed. If the disc is not there the
    // function leaves early, sLoader stays null, and SetUp skips the tests. The disc object is
    // stored before the checks, so TearDownTestSuite can delete it in that case too.
    static void SetUpTestSuite() {
        sDisc = new test::SampleDisc;
        ASSERT_NE(sDisc->Loader(), nullptr) << "build the target disc-zibs-II first";
        ASSERT_TRUE(sDisc->KindsLoaded());
        sLoader = sDisc->Loader();
        sLayouts = &sDisc->Layouts();
        sRecords = &sDisc->Records();
        sOutput = plat::ProgramFolder() + "pages/";
        fs::create_directories(sOutput);
        AddSamplePrinter();
    }
    static void TearDownTestSuite() {
        plat::RemoveTestPrinters();
        // The lists behind sLayouts and sRecords go with the disc. Projects using them are local
        // to the tests and are gone by now.
        delete sDisc;
        sDisc = nullptr;
        sLoader = nullptr;
    }

    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so the code below
        // may rely on an open script file.
        if (sLoader == nullptr) GTEST_SKIP();
        const StringListLeaf names(MakeLeafID(0, kClipArtCatalog + 1));
        const TypedLeaf catalog(MakeLeafID(0, kClipArtCatalog), 1);
        // Row i of the catalog and string i of the name list belong together, so fArtNames[i]
        // names fArt[i].
        for (int32_t i = 0; i < catalog.RowCount(); ++i) {
            fArt.push_back(catalog.FindRowResourceID(0, 0, i));
            fArtNames.push_back(names.StringAt(i));
        }
        ASSERT_GE(fArt.size(), 12u);
        for (const char* photo : {"Dogs.jpg", "Sunset.jpg", "Dandelions.jpg", "Mountains.jpg"}) {
            const std::string path = plat::ProgramFolder() + "../disc/Photos/" + photo;
            // Photos that are not there are left out. One is enough, because Fill starts over at
            // the end of the list, but none would make its remainder a division by zero.
            if (fs::exists(path)) fPhotos.push_back(path);
        }
        ASSERT_FALSE(fPhotos.empty()) << "build the target disc-photos first";
    }

    // Fills every clip-art and photo slot of every page's first layout.
    void Fill(Project& project) {
        for (int32_t i = 0; i < project.PaneCount(); ++i) {
            project.SetCurrentPane(i);
            Pane* pane = project.Pane(i);
            const LayoutPart* face = project.FaceTemplate(i);
            // A failed ASSERT leaves just this helper. The failure is recorded and the calling
            // test goes on.
            ASSERT_NE(face, nullptr);
            const LayoutRecord* record = project.Records().FindOrLoad(face->GetWord(0));
            ASSERT_NE(record, nullptr) << "page " << i;
            for (int32_t e = 0; e < record->GetEntryCount(); ++e) {
                const int32_t slot = record->GetAssetAt(e)->fKind;
                if (slot == Pane::kPrintPhotoSlot) {
                    EXPECT_TRUE(pane->SetPhotoFromFile(slot, fPhotos[fNextPhoto++ % fPhotos.size()], true));
                } else if (slot == 1 || slot == 4 || slot == 6 || slot == 12) {
                    pane->SetClipArt(slot, fArt[fNextArt++ % fArt.size()]);
                }
            }
            // Applied once per page, after its last slot is filled, so that the layout is laid
            // over the complete set of pictures.
            pane->ApplyLayout(Pane::kResetPhotos);
        }
        // The loop leaves the last page current; the tests go on with the first.
        project.SetCurrentPane(0);
    }

    // Every page's picture and every side's preview as PNG files; each
    // filled slot shows ink in its box.
    void Render(Project& project, const std::string& stem) {
        const Box sheet = project.ScaleBoxToResolution(kPreviewDpi, project.PageBox());
        CentredBoxMapping mapping;
        mapping.SetSourceBox(project.PageBox());
        mapping.SetDestinationBox(sheet);
        int32_t sides = 1;
        for (int32_t i = 0; i < project.PaneCount(); ++i) {
            Pane* pane = project.Pane(i);
            // The number of sides is the highest side number plus one: pages on sides 0 and 1 give
            // 2. Starting from 1 means there is at least one side to draw.
            sides = std::max<int32_t>(sides, pane->Side() + 1);
            std::unique_ptr<MMSurface> picture = pane->RenderFaceBitmap(mapping, false);
            ASSERT_NE(picture, nullptr);
            EXPECT_TRUE(WritePngOverWhite(*picture, sOutput + stem + "-page" + std::to_string(i) + ".png"));
            // The page's own mapping onto its picture: each non-empty slot
            // inks part of its box (clip art is drawn in its own shape).
            CentredBoxMapping own;
            // Maps from page units to pixels of this one picture. The rotation must be set as
            // well, or the boxes of a turned page would be looked up in the wrong place.
            own.SetSourceBox(pane->OuterBox());
            own.SetDestinationBox(picture->Bounds());
            own.SetAngle(pane->Rotation());
            for (int32_t a = 0; a < pane->AssetCount(); ++a) {
                const Asset* asset = pane->AssetAt(a);
                if (asset->IsEmpty()) continue;
                Box box;
                const Box assetBox = asset->Box();
                own.MapBoxes(&box, &assetBox, 1);
                // A month's grid and its heading are thin lines and
                // letters: a smaller share of their boxes.
                const bool calendar = asset->GetKind() == 8 || asset->GetKind() == 9;
                // More than a tenth of the box must be inked, or a hundredth for the two calendar
                // kinds.
                EXPECT_GT(InkedShare(*picture, box), calendar ? 0.01 : 0.1)
                    << stem << " page " << i << " slot " << asset->GetKind();
            }
        }
        for (int32_t side = 0; side < sides; ++side) {
            UUOwned<WinMMOffscreenSurface> preview = MakeOffscreenSurface(32, sheet, MMPalette256{});
            ASSERT_TRUE(preview.IsSet());
            // Ink is measured against white, so the sheet is painted before anything is drawn: a
            // plain white sheet has a share of 0.
            preview->FillBox(sheet, MMColor::MMColorFromRGB(255, 255, 255));
            project.DrawSide(*preview, sheet, side);
            EXPECT_GT(InkedShare(*preview, sheet), 0.02) << stem << " side " << side;
            EXPECT_TRUE(WritePngOverWhite(*preview, sOutput + stem + "-side" + std::to_string(side) + ".png"));
        }
    }

    static inline test::SampleDisc* sDisc = nullptr;
    // Also tells SetUp whether the disc can be used: null means that the tests are skipped.
    static inline ScriptLoader* sLoader = nullptr;
    static inline LayoutList* sLayouts = nullptr;
    static inline LayoutRecordList* sRecords = nullptr;
    static inline std::string sOutput;
    std::vector<ScriptedLeafID> fArt;
    std::vector<std::string> fArtNames;
    std::vector<std::string> fPhotos;
    size_t fNextArt = 0;
    size_t fNextPhoto = 0;
};

TEST_F(SamplePagesTest, TheDiscListsItsKindsAndClipArt) {
    for (int32_t kind : {0, 1, 4, 6, 7, 12, 13, 16, 18, 20}) {
        const LayoutScreen* screen = sLayouts->FindByKind(kind);
        ASSERT_NE(screen, nullptr) << kind;
        EXPECT_EQ(screen->Scale(), 1000);
        for (int32_t f = 0; f < screen->GetPartCount(); ++f) {
            const LayoutPart* face = screen->GetPart(f);
            EXPECT_TRUE(face->IsLoaded()) << kind << " face " << f;
            EXPECT_NE(sRecords->FindOrLoad(face->GetWord(0)), nullptr) << kind << " face " << f;
            // Compares pointers: the face value and the first layout number must lead to the same
            // record object, which the line above has shown not to be null.
            EXPECT_EQ(sRecords->FindOrLoad(face->FaceValue()), sRecords->FindOrLoad(face->GetWord(0)));
        }
    }
    EXPECT_EQ(sLayouts->FindByKind(4)->GetPart(3)->GetItemValue(1, 0), 2); // the page pairs
    EXPECT_EQ(sLayouts->FindByKind(12)->GetPart(0)->GetPointCount(), 6);
    EXPECT_EQ(fArtNames.front(), "balloon");
    for (ScriptedLeafID art : fArt) {
        const PathState paths(art);
        std::vector<ScriptedLeafID> leaves;
        Box bounds;
        paths.CollectLeaves(leaves, bounds);
        // Each picture of the catalog must resolve to exactly one leaf, with bounds of more than
        // 1000 units both ways.
        EXPECT_EQ(leaves.size(), 1u);
        EXPECT_GT(bounds.Width(), 1000);
        EXPECT_GT(bounds.Height(), 1000);
    }
}

TEST_F(SamplePagesTest, EveryKindRendersAndPrints) {
    // The PDF files are judged by these outside programs, so the test depends on both being
    // installed.
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    NEED_MACHINE(testsupport::MissingProgram("pdftoppm"));
    const SampleKind kinds[] = {
        {"greeting-card", 0, true, 1}, {"two-sided-card", 1, true, 2}, {"album", 4, true, 3},
        {"wall-calendar", 6, false, 1}, {"desk-calendar", 7, true, 1}, {"poster", 20, false, 1},
        {"stickers", 12, false, 1},    {"banner", 16, true, -1},       {"envelope", 18, false, 1},
    };
    std::string lines;
    for (int i = 0; i < 16; ++i) lines += "dialog none\n";
    // The log is handed a pointer to the text, so the string is declared first and destroyed after
    // it.
    frameworktest::DialogLog log(&lines);
    for (const SampleKind& c : kinds) {
        SCOPED_TRACE(c.name);
        // A new project for each kind, so nothing fitted or filled for one kind carries over to
        // the next.
        Project project(*sLayouts, *sRecords);
        project.SetProjectKind(c.kind);
        ASSERT_GT(project.PaneCount(), 0);
        Fill(project);
        Render(project, c.name);

        const std::string pdf = sOutput + c.name + ".pdf";
        // Without this, a print that wrote nothing could be judged by the file of an earlier run.
        fs::remove(pdf);
        auto configuration = SampleConfiguration(pdf, c.landscapePaper);
        SheetSession session(configuration.get(), project);
        ASSERT_NE(session.DC(), nullptr);
        const plat::DeviceCaps caps = session.DC()->Capabilities();
        const PrintSheetRequest paper = SheetSession::Request(caps);
        // Fitting comes before printing because it adapts the pages to the paper and the printable
        // area, both taken from the device that the session prints to. The layouts are put back
        // after the last sheet, which the envelope checks below depend on.
        project.FitToPrinter(paper.dotsPerInch, paper.paperBox, paper.printableBox);
        int32_t sides = 1;
        // As in Render, the highest side number plus one: two for a card with an inside or a back
        // on side 1.
        for (int32_t i = 0; i < project.PaneCount(); ++i) sides = std::max<int32_t>(sides, project.Pane(i)->Side() + 1);
        ASSERT_EQ(session.PrintSheets(sides), AFPrintSession::kPrintDone);
        project.RestoreFaceLayouts();

        const printtest::PdfInfo info = printtest::ReadPdfInfo(pdf);
        if (c.sheets > 0) {
            EXPECT_EQ(info.pages, c.sheets);
        } else {
            EXPECT_GE(info.pages, 2);
        }
        // The file must hold as many pages as the session counted while printing.
        EXPECT_EQ(info.pages, session.fSheets);
        // PDF sizes are in points, 72 to the inch: letter paper is 8.5 x 72 = 612 by 11 x 72 =
        // 792, exchanged for landscape. One point of difference is allowed.
        EXPECT_NEAR(info.width, c.landscapePaper ? 792 : 612, 1);
        EXPECT_NEAR(info.height, c.landscapePaper ? 612 : 792, 1);
        // Turned into pixels at the printer's own resolution, so that device coordinates can be
        // used on the raster without scaling.
        const printtest::Raster raster = printtest::Rasterise(pdf, sOutput + c.name + "-sheet", kPrinterDpi);
        ASSERT_GT(raster.width, 0);
        EXPECT_GT(InkedShare(raster, Box(0, 0, raster.width, raster.height)), 0.05);

        if (c.kind == Pane::kBannerKind) {
            // Sheets join at the printable area's right edge: a stroke an
            // inch long marks it at the top of every sheet but the last.
            const Box printable = paper.printableBox;
            // Printable coordinates begin at the corner of the printable area but the raster
            // begins at the corner of the paper, so the physical offset is added. The strip looked
            // at is three pixels wide, and a stroke one pixel wide already fills a third of it,
            // just over the 0.3 asked for.
            const int32_t x = caps.physicalOffsetX + printable.fRight - 2;
            EXPECT_GT(InkedShare(raster, Box(x - 1, caps.physicalOffsetY, x + 2, caps.physicalOffsetY + kPrinterDpi)),
                      0.3);
            // A banner takes several requests, and the last of them must have reported that no
            // more sheets follow.
            EXPECT_TRUE(session.fRequests.size() >= 2 && !session.fMore);
        }
        if (c.kind == Pane::kEnvelopeKind) {
            // Portrait paper turns the envelope; restoring gives its own box.
            EXPECT_EQ(project.Pane(0)->Rotation(), 0);
            EXPECT_EQ(project.PageBox(), Project::kEnvelope);
        }
    }
}

TEST_F(SamplePagesTest, FittingAnEnvelopeToPortraitPaperTurnsIt) {
    Project project(*sLayouts, *sRecords);
    project.SetProjectKind(Pane::kEnvelopeKind);
    Fill(project);
    Pane* pane = project.Pane(0);
    // Letter paper at 100 dots per inch with quarter-inch margins.
    const Box paper(-25, -25, 825, 1075);
    const Box printable(0, 0, 800, 1050);
    project.FitToPrinter(Pair(100, 100), paper, printable);
    EXPECT_EQ(pane->Rotation(), 90);
    EXPECT_EQ(project.PageBox(), Box(0, 0, 8500, 11000));
    // The page is the paper turned about its centre: 11000 wide, 8500 high.
    EXPECT_EQ(pane->GetBox().Width(), 11000);
    EXPECT_EQ(pane->GetBox().Height(), 8500);
    // The middle of the page box: half of 8500 and half of 11000.
    EXPECT_EQ(pane->ItemPosition(0), Pair(4250, 5500));
    const Box s = pane->GetBox();
    const Asset* picture = pane->FindAssetOfKind(Pane::kBannerSlot, false);
    ASSERT_NE(picture, nullptr);
    // Measured from the page's own left edge and not from 0, because the turned box does not share
    // its edges with the page box.
    EXPECT_EQ(picture->Box().fLeft, s.fLeft + 750); // under the return address
    EXPECT_LE(picture->Box().fBottom, s.fBottom);
    project.RestoreFaceLayouts();
    EXPECT_EQ(project.PageBox(), Project::kEnvelope);
}

TEST_F(SamplePagesTest, TheBigEndianTwinReadsTheSame) {
    // What the layouts and the clip art read as, in one byte order.
    const auto summary = [] {
        std::vector<int64_t> values;
        // Loads a list of its own, since the shared one already holds what was read from the first
        // file.
        LayoutList list;
        EXPECT_TRUE(list.Load(kLayoutListLeaf));
        for (int32_t kind : {0, 1, 4, 6, 7, 12, 13, 16, 18, 20}) {
            const LayoutScreen* screen = list.FindByKind(kind);
            if (screen == nullptr) return std::vector<int64_t>{};
            values.insert(values.end(), {screen->PrintMode(), screen->Orientation(), screen->PageBox().fRight});
            for (int32_t f = 0; f < screen->GetPartCount(); ++f) {
                const LayoutPart* face = screen->GetPart(f);
                values.insert(values.end(), {face->FaceValue(), face->FaceSize().fX, face->Side(), face->GetWordCount(),
                                             face->GetWord(0), face->GetSecondWordCount(), face->GetItemValue(1, 0),
                                             face->GetPointCount(), face->GetPoint(0).fY});
                // Loaded directly for the same reason: records from the shared list may have been
                // read before the files were exchanged.
                LayoutRecord record;
                record.Load(face->GetWord(0));
                values.insert(values.end(), {record.GetEntryCount(), record.Picture(), record.Rotation(),
                                             record.GetAssetAt(0)->fBox.fBottom});
            }
        }
        const TypedLeaf catalog(MakeLeafID(0, kClipArtCatalog), 1);
        const PathState art(catalog.FindRowResourceID(0, 0, 3));
        std::vector<ScriptedLeafID> paths;
        Box bounds;
        art.CollectLeaves(paths, bounds);
        values.insert(values.end(), {bounds.fRight, bounds.fBottom, static_cast<int64_t>(paths.size())});
        return values;
    };
    const std::vector<int64_t> little = summary();
    ASSERT_FALSE(little.empty());
    const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
    // The first file is closed before its twin is opened, so that the leaves read by number come
    // from the twin. While sLoader is null, an early return from this test makes the following
    // tests skip.
    sDisc->CloseLoader();
    sLoader = nullptr;
    {
        // The block closes the twin at its end, before the first file is opened again.
        std::unique_ptr<ScriptLoader> twin = ScriptLoader::Open(UUDirectory(folder.c_str()), "Sample-MM.mms");
        ASSERT_NE(twin, nullptr) << "build the target disc-zibs-MM first";
        EXPECT_TRUE(twin->File().IsSwapped());
        EXPECT_EQ(summary(), little);
    }
    sDisc->OpenLoader();
    // Opening has made a new loader object, so the pointer must be fetched again.
    sLoader = sDisc->Loader();
    ASSERT_NE(sLoader, nullptr);
}

// A 32-bit surface of the size, white, whose context stands for a printer.
UUOwned<WinMMOffscreenSurface> WhitePage(const Box& box) {
    UUOwned<WinMMOffscreenSurface> page = MakeOffscreenSurface(32, box, MMPalette256{});
    page->FillBox(box, MMColor::MMColorFromRGB(255, 255, 255));
    return page;
}

// The mean channel difference of two 32-bit surfaces over a box.
double MeanDifference(MMSurface& a, MMSurface& b, const Box& box) {
    MMBitmap ba;
    MMBitmap bb;
    a.GetBitmap(ba);
    b.GetBitmap(bb);
    double sum = 0;
    int64_t n = 0;
    for (int32_t y = box.fTop; y < box.fBottom; ++y) {
        for (int32_t x = box.fLeft; x < box.fRight; ++x) {
            const uint8_t* p = ba.PixelAddress(x, y);
            const uint8_t* q = bb.PixelAddress(x, y);
            for (int c = 0; c < 3; ++c) sum += std::abs(int{p[c]} - int{q[c]});
            n += 3;
        }
    }
    return n == 0 ? 0.0 : sum / double(n);
}

TEST_F(SamplePagesTest, OverlaysStandUnderTheBannerAndEnvelopePictures) {
    Project banner(*sLayouts, *sRecords);
    banner.SetProjectKind(Pane::kBannerKind);
    Fill(banner);
    Pane* page = banner.Pane(0);
    ASSERT_NE(page->FirstOverlayID(), kNoLeaf);
    const std::vector<Box> boxes = OverlayBoxes(*page);
    ASSERT_EQ(boxes.size(), 2u);
    int index = 0;
    // The boxes come in the order of the slots, the banner slot's first. Each is 500 wide and 125
    // high, centred under its picture with a gap of 125. A picture from 0 to 9500 with its bottom
    // at 7250 has its centre at 4750, which gives a box of (4500, 7375, 5000, 7500).
    for (int32_t slot : {Pane::kBannerSlot, Pane::kBannerPairSlot}) {
        const Box a = page->FindAssetOfKind(slot, false)->Box();
        const int32_t left = a.Center().fX - 250;
        EXPECT_EQ(boxes[static_cast<size_t>(index++)], Box(left, a.fBottom + 125, left + 500, a.fBottom + 250));
    }
    page->RemoveSlot(Pane::kBannerSlot); // takes slot 6 with it
    EXPECT_TRUE(OverlayBoxes(*page).empty());

    Project envelope(*sLayouts, *sRecords);
    envelope.SetProjectKind(Pane::kEnvelopeKind);
    Fill(envelope);
    Pane* front = envelope.Pane(0);
    const Box a = front->FindAssetOfKind(Pane::kBannerSlot, false)->Box();
    const int32_t left = (a.fLeft + a.fRight - 500) / 2;
    // The same rule as for the banner, here with a single box under the one picture.
    EXPECT_EQ(OverlayBoxes(*front), std::vector<Box>{Box(left, a.fBottom + 125, left + 500, a.fBottom + 250)});
    front->RemoveSlot(Pane::kBannerSlot);
    // Without a picture to stand under, the overlay goes back to the box that its layout gives it,
    // whereas the banner above lost its overlays altogether.
    EXPECT_EQ(OverlayBoxes(*front), std::vector<Box>{front->FirstOverlayBox()});

    Project card(*sLayouts, *sRecords);
    card.SetProjectKind(0);
    Fill(card);
    EXPECT_EQ(OverlayBoxes(*card.Pane(1)), std::vector<Box>{card.Pane(1)->FirstOverlayBox()});
    EXPECT_TRUE(OverlayBoxes(*card.Pane(0)).empty()); // the front has no overlay
}

// Draws the same page twice, with the flag for half size off and on, and compares the pixels.
// Where half size is really used the two differ a little from the scaling. For the wide banner the
// flag must have no effect, so the difference has to be exactly 0.
TEST_F(SamplePagesTest, HalfSizePicturesExceptWideBanners) {
    struct Case {
        int32_t kind;
        int32_t dpi;
        bool drawnHalf;
    };
    // The banner is 24 inches long: 1440 pixels at 60 dots per inch, 480 at 20.
    for (const Case& c : {Case{0, 60, true}, Case{Pane::kBannerKind, 60, false}, Case{Pane::kBannerKind, 20, true}}) {
        SCOPED_TRACE(c.kind * 1000 + c.dpi);
        Project project(*sLayouts, *sRecords);
        project.SetProjectKind(c.kind);
        Fill(project);
        CentredBoxMapping mapping;
        mapping.SetSourceBox(project.PageBox());
        mapping.SetDestinationBox(project.ScaleBoxToResolution(c.dpi, project.PageBox()));
        Pane* page = project.Pane(0);
        std::unique_ptr<MMSurface> full = page->RenderFaceBitmap(mapping, false);
        std::unique_ptr<MMSurface> half = page->RenderFaceBitmap(mapping, true);
        ASSERT_TRUE(full != nullptr && half != nullptr);
        // The pixels are compared by position, which makes sense just for pictures of equal
        // bounds.
        ASSERT_EQ(full->Bounds(), half->Bounds());
        const double difference = MeanDifference(*full, *half, full->Bounds());
        if (c.drawnHalf) {
            EXPECT_GT(difference, 0.0); // drawn at half size and doubled
            EXPECT_LT(difference, 40.0); // yet the same picture
        } else {
            EXPECT_EQ(difference, 0.0);
        }
    }
}

TEST_F(SamplePagesTest, SidesDrawOnlyTheirPages) {
    Project project(*sLayouts, *sRecords);
    project.SetProjectKind(1); // front and back on side 0, the inside on side 1
    Fill(project);
    const Box sheet = project.ScaleBoxToResolution(kPreviewDpi, project.PageBox());
    CentredBoxMapping mapping;
    mapping.SetSourceBox(project.PageBox());
    mapping.SetDestinationBox(sheet);
    Pane* inside = project.Pane(2);
    ASSERT_EQ(inside->Side(), 1);
    UUOwned<WinMMOffscreenSurface> side0 = WhitePage(sheet);
    // Asked for side 0, a page of side 1 must leave the sheet untouched. The same sheet can
    // therefore be used again for side 1.
    inside->DrawToSurface(*side0, mapping, 0);
    EXPECT_EQ(InkedShare(*side0, sheet), 0.0);
    inside->DrawToSurface(*side0, mapping, 1);
    EXPECT_GT(InkedShare(*side0, sheet), 0.05);

    // A page of every side; a blank page draws nothing anywhere.
    UUOwned<WinMMOffscreenSurface> page = WhitePage(sheet);
    // Side -1 matches whichever side is asked for, even side 3, which this kind does not have.
    inside->SetSide(-1);
    inside->DrawToSurface(*page, mapping, 3);
    EXPECT_GT(InkedShare(*page, sheet), 0.05);
    project.Pane(0)->ClearPane();
    project.Pane(0)->RemoveSlot(Pane::kPrintPhotoSlot);
    project.Pane(0)->RemoveSlot(Pane::kBannerSlot);
    ASSERT_TRUE(project.Pane(0)->IsBlank());
    UUOwned<WinMMOffscreenSurface> blank = WhitePage(sheet);
    project.Pane(0)->DrawToSurface(*blank, mapping, 0);
    UUOwned<WinMMOffscreenSurface> device = WhitePage(sheet);
    project.Pane(0)->DrawToDevice(*device->DC(), mapping, 0);
    // Both ways of drawing are covered by one check: shares are not negative, so the sum is 0 just
    // when both sheets are blank.
    EXPECT_EQ(InkedShare(*blank, sheet) + InkedShare(*device, sheet), 0.0);
}

TEST_F(SamplePagesTest, PrintedPhotosKeepToTheMaximumResolution) {
    Project project(*sLayouts, *sRecords);
    project.SetProjectKind(6); // the wall calendar: clip art partly over the photo
    Fill(project);
    Pane* page = project.Pane(0);
    const Asset* art = page->FindAssetOfKind(Pane::kBannerSlot, false);
    const Asset* photo = page->FindAssetOfKind(Pane::kPrintPhotoSlot, false);
    ASSERT_TRUE(art != nullptr && photo != nullptr);
    ASSERT_LT(page->IndexOfAsset(art), page->IndexOfAsset(photo)); // the art is over the photo
    // Letter paper of 8.5 by 11 inches at 50 pixels per inch.
    const Box sheet(0, 0, 425, 550);
    CentredBoxMapping mapping;
    mapping.SetSourceBox(project.PageBox());
    mapping.SetDestinationBox(sheet);
    const int32_t dpi = WhitePage(sheet)->DC()->Capabilities().dpiX;
    // Sets the limit and then prints onto a new white page, so the results differ by the limit
    // alone. The limit is not an argument of the drawing call and stays in force afterwards.
    const auto print = [&](int32_t resolution) {
        SetMaxPrintResolution(resolution);
        UUOwned<WinMMOffscreenSurface> out = WhitePage(sheet);
        page->DrawToDevice(*out->DC(), mapping, 0);
        return out;
    };
    UUOwned<WinMMOffscreenSurface> direct = print(0);
    UUOwned<WinMMOffscreenSurface> full = print(dpi);
    // An integer division: a device of 96 dots per inch gives a limit of 12.
    UUOwned<WinMMOffscreenSurface> coarse = print(dpi / 8);
    // Set before the checks, so that a failed ASSERT cannot leave the coarse limit in force for
    // later tests.
    SetMaxPrintResolution(150);
    Box photoBox;
    const Box visible = dynamic_cast<const PhotoAsset*>(photo)->VisibleBox();
    mapping.MapBoxes(&photoBox, &visible, 1);
    // Two pixels on each side are left out, so that differences at the photo's rim do not count.
    photoBox.Shrink(2);
    EXPECT_GT(InkedShare(*direct, photoBox), 0.5);
    // At the device's resolution the photo path gives the direct picture;
    // at an eighth of it the photo is visibly coarser.
    const double atDevice = MeanDifference(*direct, *full, photoBox);
    const double atEighth = MeanDifference(*direct, *coarse, photoBox);
    EXPECT_LT(atDevice, 12.0) << atEighth;
    // The coarse print has to differ by clearly more than the one at full resolution, so a limit
    // that had no effect would fail here.
    EXPECT_GT(atEighth, atDevice + 2.0);
    // The clip art over the photo prints the same way on every path.
    Box artBox;
    const Box artPage = art->Box();
    mapping.MapBoxes(&artBox, &artPage, 1);
    const Box over = Intersection(artBox, photoBox);
    ASSERT_GT(over.Width() * over.Height(), 100);
    // Looks at the upper half of the overlap between art and photo. The difference may there be at
    // most about as large as on the photo as a whole.
    EXPECT_LT(MeanDifference(*direct, *coarse, Intersection(over, Box(over.fLeft, over.fTop, over.fRight,
                                                                       over.fTop + over.Height() / 2))),
              atEighth + 1.0);
    EXPECT_EQ(WritePngOverWhite(*coarse, sOutput + "photo-at-an-eighth.png"), true);
}

TEST_F(SamplePagesTest, ABannerFitsThePaperAndPrintsInSlices) {
    Project project(*sLayouts, *sRecords);
    project.SetProjectKind(Pane::kBannerKind);
    Fill(project);
    Pane* page = project.Pane(0);
    // Letter paper, landscape, at 300 dots per inch with quarter-inch margins.
    const Pair dpi(300, 300);
    const Box paper(-75, -75, 3225, 2475);
    const Box printable(0, 0, 3150, 2400);
    // In page units the printable area is 10500 by 8000 and the paper 11000 by 8500. The second
    // picture starts one printable width after the first, at 10500. The page box is 21500 wide,
    // the sum of one printable width and one paper width, and 8500 high like the paper.
    project.FitToPrinter(dpi, paper, printable);
    EXPECT_EQ(page->FindAssetOfKind(Pane::kBannerSlot, false)->Box(), Box(0, 0, 9500, 7250));
    EXPECT_EQ(page->FindAssetOfKind(Pane::kBannerPairSlot, false)->Box(), Box(10500, 0, 20000, 7250));
    EXPECT_EQ(page->GetBox(), Box(0, 0, 20000, 7500));
    EXPECT_EQ(page->ItemPosition(0), Pair(10000, 3750));
    EXPECT_EQ(project.PageBox(), Box(-750, -500, 20750, 8000));

    // Printed at 50 dots per inch: two sheets, the first with cut marks.
    const Pair small(50, 50);
    // Quarter-inch margins would be 12.5 dots here, given as 12 at the top left. The printable
    // area is again 10.5 by 8 inches.
    const Box smallPaper(-12, -12, 538, 413);
    const Box smallPrintable(0, 0, 525, 400);
    // The banner already carries boxes fitted at 300 dots per inch, so they are put back before it
    // is fitted again.
    project.RestoreFaceLayouts();
    project.FitToPrinter(small, smallPaper, smallPrintable);
    // Prints one sheet and reports through next whether another follows. The flag is set to true
    // first, so a false afterwards must come from PrintSheet. The request points to the flag and
    // to the context of the surface, and both outlive the call.
    const auto print = [&](int16_t sheet, bool& next) {
        UUOwned<WinMMOffscreenSurface> out = WhitePage(smallPrintable);
        next = true;
        PrintSheetRequest request;
        request.dotsPerInch = small;
        request.paperBox = smallPaper;
        request.printableBox = smallPrintable;
        request.dc = out->DC();
        request.moreSheets = &next;
        request.sheet = sheet;
        EXPECT_TRUE(project.PrintSheet(request));
        return out;
    };
    std::vector<bool> more;
    // Limited to four rounds, so that a banner which always asks for another sheet fails the
    // comparison below and does not loop on.
    for (int16_t sheet = 0; sheet < 4; ++sheet) {
        bool next = true;
        UUOwned<WinMMOffscreenSurface> out = print(sheet, next);
        EXPECT_GT(InkedShare(*out, smallPrintable), 0.05) << "sheet " << sheet;
        // One pixel wide and 50 high, which is an inch at this resolution. The box must be fully
        // inked exactly when another sheet follows.
        const Box mark(smallPrintable.fRight - 2, 0, smallPrintable.fRight - 1, 50);
        EXPECT_EQ(InkedShare(*out, mark) == 1.0, next) << "sheet " << sheet;
        more.push_back(next);
        if (!next) break;
    }
    EXPECT_EQ(more, (std::vector<bool>{true, false}));

    // Without pictures the banner fits its first slice: one sheet, no marks.
    project.RestoreFaceLayouts();
    // Takes the paired picture away as well, which leaves the banner nothing to print.
    page->RemoveSlot(Pane::kBannerSlot);
    project.FitToPrinter(small, smallPaper, smallPrintable);
    bool next = true;
    UUOwned<WinMMOffscreenSurface> out = print(0, next);
    EXPECT_FALSE(next);
    EXPECT_EQ(InkedShare(*out, smallPrintable), 0.0);
}

TEST_F(SamplePagesTest, ShrinkToFitKeepsEveryItemOnThePrintableArea) {
    Project project(*sLayouts, *sRecords);
    project.SetProjectKind(12); // six stickers on a letter sheet
    Fill(project);
    ASSERT_EQ(project.PrintMode(), 1);
    // 50 dots per inch, inch-wide margins: the outer stickers reach past the
    // printable area's top and bottom.
    const Box paper(-50, -50, 375, 500);
    const Box printable(0, 0, 325, 450);
    // The surface covers the whole paper, margins included, so that ink outside the printable area
    // would be visible.
    UUOwned<WinMMOffscreenSurface> sheet = WhitePage(paper);
    PrintSheetRequest request;
    request.dotsPerInch = Pair(50, 50);
    request.paperBox = paper;
    request.printableBox = printable;
    request.dc = sheet->DC();
    ASSERT_TRUE(project.PrintSheet(request));
    const double inside = InkedShare(*sheet, printable);
    EXPECT_GT(inside, 0.1);
    // Everything drawn lies on the printable area: the paper's ink is its ink.
    const double all = InkedShare(*sheet, paper) * paper.Width() * paper.Height();
    EXPECT_NEAR(all, inside * printable.Width() * printable.Height(), 1.0);
    // The last sticker (bottom right, 150 pixels square unshrunk) is there,
    // shrunk toward the centre.
    EXPECT_GT(InkedShare(*sheet, Box(175, 300, 325, 450)), 0.05);
    // Unshrunk, the sticker would reach down through this strip of 20 rows. That the strip stays
    // white shows the shrinking.
    EXPECT_EQ(InkedShare(*sheet, Box(175, 430, 325, 450)), 0.0);
    EXPECT_TRUE(WritePngOverWhite(*sheet, sOutput + "stickers-shrunk.png"));
}

TEST_F(SamplePagesTest, ATurnedLayoutTurnsThePagePicture) {
    Project project(*sLayouts, *sRecords);
    project.SetProjectKind(20);
    Fill(project);
    Pane* page = project.Pane(0);
    // The rotation comes from the chosen layout, so the layout is changed before the picture is
    // drawn.
    page->NextLayout(); // the poster's second layout stands turned on the sheet
    ASSERT_EQ(page->Rotation(), 90);
    CentredBoxMapping mapping;
    mapping.SetSourceBox(project.PageBox());
    mapping.SetDestinationBox(project.ScaleBoxToResolution(kPreviewDpi, project.PageBox()));
    // Drawing at half size must give the same bounds, because the result is brought back to full
    // size.
    for (bool half : {false, true}) {
        std::unique_ptr<MMSurface> picture = page->RenderFaceBitmap(mapping, half);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Bounds(), Box(0, 0, 660, 510)); // 11 x 8.5 inches at 60
        EXPECT_GT(InkedShare(*picture, picture->Bounds()), 0.1);
        if (!half) {
            EXPECT_TRUE(WritePngOverWhite(*picture, sOutput + "poster-turned.png"));
        }
    }
}

TEST_F(SamplePagesTest, ABannerWithTextRunsOnUntilTheTextEnds) {
    Project project(*sLayouts, *sRecords);
    project.SetProjectKind(Pane::kBannerKind);
    Fill(project);
    Pane* page = project.Pane(0);
    TXTAsset* text = page->TextAssetOfSlot(Pane::kTextSlot);
    ASSERT_NE(text, nullptr);
    // Fill leaves text slots empty, so the text is set before fitting; with text, the banner is
    // laid out for more sheets than with the two pictures alone.
    text->SetText("Happy birthday");
    ASSERT_EQ(text->AssetSize(), Pair(11000, 4500)); // its layout box
    project.FitToPrinter(Pair(300, 300), Box(-75, -75, 3225, 2475), Box(0, 0, 3150, 2400));
    // The text follows the first picture by a printable width; the sheets
    // continue until one ends past the text (10000, 20500, 31000), and the
    // second picture starts on the sheet after, the text centred between.
    EXPECT_EQ(page->FindAssetOfKind(Pane::kBannerSlot, false)->Box(), Box(0, 0, 9500, 7250));
    // The sheet ends lie 10500 apart, one printable width. The third, at 31000, is the first
    // beyond the text, and the picture starts 500 after it, at 31500, and ends 9500 later at
    // 41000.
    EXPECT_EQ(page->FindAssetOfKind(Pane::kBannerPairSlot, false)->Box(), Box(31500, 0, 41000, 7250));
    // Centred both ways on a page of 41000 by 7500: the middle is (20500, 3750), and half of 11000
    // by 4500 to each side gives these edges.
    EXPECT_EQ(text->Box(), Box(15000, 1500, 26000, 6000));
    EXPECT_EQ(page->GetBox(), Box(0, 0, 41000, 7500));
    // The width is 42500: three printable widths of 10500 and one paper width of 11000.
    EXPECT_EQ(project.PageBox(), Box(-750, -500, 41750, 8000));
}

TEST_F(SamplePagesTest, ModeThreePrintsNothing) {
    Project project(*sLayouts, *sRecords);
    project.SetProjectKind(13);
    Fill(project);
    ASSERT_EQ(project.PrintMode(), 3);
    UUOwned<WinMMOffscreenSurface> page = MakeOffscreenSurface(32, Box(0, 0, 300, 200), MMPalette256{});
    page->FillBox(page->Bounds(), MMColor::MMColorFromRGB(255, 255, 255));
    // Starts as true, so the false expected below must have been written by PrintSheet.
    bool more = true;
    PrintSheetRequest request;
    request.dotsPerInch = Pair(50, 50);
    request.paperBox = Box(0, 0, 300, 200);
    request.printableBox = request.paperBox;
    request.dc = page->DC();
    request.moreSheets = &more;
    // Printing nothing still counts as success, and no further sheet is asked for, so a caller
    // that goes on while more sheets follow stops after this one.
    EXPECT_TRUE(project.PrintSheet(request));
    EXPECT_FALSE(more);
    EXPECT_EQ(InkedShare(*page, page->Bounds()), 0.0);
}

} // namespace
} // namespace zibs

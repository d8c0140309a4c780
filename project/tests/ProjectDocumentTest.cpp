// The project document built from hand-made ready-mades (items, panes,
// restrictions, refitted assets, designs that cannot be built), printed
// sheet cells checked pixel by pixel, the shrink percentages of placements
// the printer cannot reach, and the default document of the sample disc's
// content pack.

#include "project/ProjectDocument.h"

#include "engine/MMPhotoImage.h"
#include "framework/VantorPrint.h"
#include "platform/Printing.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"
#include "project/AIAsset.h"
#include "project/Asset.h"
#include "project/PhotoTable.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/tests/DocumentPackFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using documenttest::DocumentPackTest;
using paintedtest::Image;
using paintedtest::kBlue;
using paintedtest::kRed;
using paintedtest::kWhite;

class ProjectDocumentTest : public DocumentPackTest {
protected:
    std::unique_ptr<ProjectDocument> Build(int32_t type, int32_t paper, int32_t readyMade) {
        return ProjectDocument::BuildFromReadyMade(nullptr, fCatalog->FindProjectType(type), fCatalog->FindPaper(paper),
                                                   ReadyMade(readyMade), *fCatalog, UUBox(0, 0, 800, 600));
    }
};

// --- Building ---------------------------------------------------------------------------------

TEST_F(ProjectDocumentTest, ACardIsOneItemOfFourPanesSharingOneRestrictionTable) {
    LoadPack();
    ASSERT_EQ(fCatalog->ReadyMadeCount(), 4);
    const std::unique_ptr<ProjectDocument> document = Build(21, 0, 0);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->ProjectID(), 21);
    EXPECT_EQ(document->FaceDPI(), 100);
    EXPECT_EQ(document->CellSize(), UUPoint(400, 500));
    EXPECT_EQ(document->PaperSize(), 1);
    EXPECT_STREQ(document->Name(), "Card");
    EXPECT_STREQ(document->Extension(), "crd");
    EXPECT_FALSE(document->IsSinglePane());

    ASSERT_EQ(document->ItemCount(), 1);
    const ProjectItem& item = *document->Item(0);
    ASSERT_EQ(item.PaneCount(), 4);
    EXPECT_EQ(item.IndexInDocument(), 0);
    EXPECT_EQ(document->Item(1), nullptr);
    EXPECT_EQ(item.Pane(4), nullptr);
    ASSERT_EQ(document->RestrictionListCount(), 4);
    for (int32_t j = 0; j < 4; ++j) {
        const ProjectPane& pane = *item.Pane(j);
        ASSERT_NE(pane.Restrictions(), nullptr) << j;
        EXPECT_EQ(pane.Restrictions()->Count(), 3) << j;
        EXPECT_EQ(pane.FindRestriction(11)->fLayer, 2) << j;
        EXPECT_EQ(pane.FindRestriction(99)->fClassKey, 10) << "a key without a restriction falls back to the first";
        EXPECT_EQ(pane.PlacementCount(), 1);
    }
    EXPECT_EQ(document->RestrictionsFor(4), nullptr);

    // Pane 0 holds the red square refitted from its design box onto the
    // front placement; the others are empty.
    const ProjectPane& front = *item.Pane(0);
    EXPECT_EQ(front.Box(), UUBox(200, 0, 400, 250));
    EXPECT_EQ(front.InnerBox(), UUBox(210, 10, 390, 240));
    ASSERT_EQ(front.AssetCount(), 1);
    EXPECT_EQ(front.MiddleList().Front()->OwnLocation(), UUBox(200, 0, 300, 125));
    EXPECT_EQ(front.MiddleList().Front()->Document(), document.get());
    for (int32_t j = 1; j < 4; ++j) EXPECT_EQ(item.Pane(j)->AssetCount(), 0) << j;
    EXPECT_EQ(item.Pane(2)->Rotation(), 180);
    EXPECT_EQ(front.ViewBox(), PanePlacement::ViewBox(0, front.Box(), UUBox(0, 0, 800, 600)));
    EXPECT_EQ(front.ToggledZoom(), 3);
}

TEST_F(ProjectDocumentTest, APhotoClassOfTheRestrictionsGetsItsPhotoGroupOnce) {
    LoadPack();
    PhotoTable::Groups().Clear();
    const std::unique_ptr<ProjectDocument> document = Build(21, 0, 0);
    ASSERT_NE(document, nullptr);
    const std::unique_ptr<ProjectDocument> again = Build(21, 0, 0);
    EXPECT_EQ(PhotoTable::Groups().GroupCount(), 1) << "one group of class 30 for four panes and two builds";
    EXPECT_NE(PhotoTable::Groups().FindGroup(30), nullptr);
    EXPECT_NE(document->FindPhotoEntry(30, 0), nullptr) << "the slot's default entry";
    EXPECT_EQ(document->FindPhotoEntry(10, 0), nullptr);

    UUOwned<CookieData> entry(new CookieData(UUOwned<MMPhotoImage>(), 7, UUBox(0, 0, 1, 1), UUBox(0, 0, 2, 2)));
    CookieData* given = entry.Get();
    document->SetPhotoEntry(30, 1, entry);
    EXPECT_EQ(again->FindPhotoEntry(30, 1), given) << "the groups are the process's, shared by documents";
    PhotoTable::Groups().Clear();
}

TEST_F(ProjectDocumentTest, DesignsThatCannotBeBuiltMakeNoDocument) {
    LoadPack();
    EXPECT_EQ(Build(21, 0, 1), nullptr) << "no restriction rows";
    EXPECT_EQ(Build(21, 0, 2), nullptr) << "an item table without rows";
    EXPECT_EQ(Build(99, 0, 0), nullptr) << "no such project type";
    EXPECT_EQ(Build(21, 9, 0), nullptr) << "no such paper";
    EXPECT_EQ(ProjectDocument::BuildFromReadyMade(nullptr, fCatalog->FindProjectType(21), fCatalog->FindPaper(0),
                                                  nullptr, *fCatalog, UUBox(0, 0, 8, 6)),
              nullptr);
}

TEST_F(ProjectDocumentTest, LabelsAreOneItemPrintedPerFaceLayoutOrOneItemPerFaceLayout) {
    LoadPack();
    const std::unique_ptr<ProjectDocument> single = Build(31, 5, 3);
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(single->IsSinglePane());
    ASSERT_EQ(single->ItemCount(), 1);
    ASSERT_EQ(single->Item(0)->PaneCount(), 1);
    const ProjectPane& pane = *single->Item(0)->Pane(0);
    ASSERT_EQ(pane.PlacementCount(), 6);
    EXPECT_EQ(pane.PlacementBox(5), UUBox(0, 500, 300, 600));
    ASSERT_EQ(pane.AssetCount(), 1);
    EXPECT_EQ(pane.MiddleList().Front()->OwnLocation(), UUBox(0, 0, 100, 50)) << "designed at 1000 dots per inch";

    // Printing draws the one pane six times down the sheet.
    Image image(UUBox(0, 0, 300, 600));
    single->PrintSheet(0, image.Surface(), UUBox(0, 0, 300, 600), UUBox(0, 0, 300, 600));
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(image.CountOther(UUBox(0, 100 * k, 100, 100 * k + 50), kRed), 0) << k;
        EXPECT_EQ(image.CountOther(UUBox(100, 100 * k, 300, 100 * k + 100), kWhite), 0) << k;
    }

    const std::unique_ptr<ProjectDocument> several = Build(32, 5, 3);
    ASSERT_NE(several, nullptr);
    EXPECT_FALSE(several->IsSinglePane());
    ASSERT_EQ(several->ItemCount(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        ASSERT_EQ(several->Item(i)->PaneCount(), 1);
        EXPECT_EQ(several->Item(i)->IndexInDocument(), i);
        EXPECT_EQ(several->Item(i)->Pane(0)->PlacementCount(), 1);
        EXPECT_EQ(several->Item(i)->Pane(0)->Box(), UUBox(0, 100 * i, 300, 100 * i + 100));
    }
}

// --- Printing -----------------------------------------------------------------------------------

TEST_F(ProjectDocumentTest, ASheetCellShowsEveryPaneTurnedAsPlacedOnAWhitePage) {
    LoadPack();
    const std::unique_ptr<ProjectDocument> document = Build(21, 0, 0);
    ASSERT_NE(document, nullptr);
    // A blue square at the top-left of the turned inside-left pane.
    ProjectPane& inside = *document->Item(0)->Pane(2);
    AssetFields fields;
    fields.fAssetClass = 11;
    fields.fLocation = UUBox(10, 260, 60, 310);
    inside.AddAsset(AssetFactory::Create(kAssetKindClipArt, inside, fields, {}));

    // The sheet at half size.
    Image image(UUBox(0, 0, 200, 250));
    document->PrintSheet(0, image.Surface(), UUBox(0, 0, 200, 250), UUBox(0, 0, 200, 250));
    EXPECT_EQ(image.CountOther(UUBox(105, 5, 150, 62), kRed), 0) << "the front's square, within the inner box";
    EXPECT_EQ(image.CountOther(UUBox(70, 220, 95, 245), kBlue), 0) << "turned half round: bottom right of its pane";
    EXPECT_EQ(image.CountOther(UUBox(0, 125, 70, 250), kWhite), 0);
    EXPECT_EQ(image.CountOther(UUBox(0, 0, 100, 125), kWhite), 0) << "the empty back";

    // A cell outside the sheet draws nothing.
    Image other(UUBox(0, 0, 200, 250));
    document->PrintSheet(1, other.Surface(), UUBox(0, 0, 200, 250), UUBox(0, 0, 200, 250));
    document->PrintSheet(-1, other.Surface(), UUBox(0, 0, 200, 250), UUBox(0, 0, 200, 250));
    EXPECT_EQ(other.CountOther(UUBox(0, 0, 200, 250), kWhite), 0);
}

// The printer reaches (10, 10)-(390, 490) of the 400 x 500 page.
TEST_F(ProjectDocumentTest, PlacementsShrinkAboutTheirCentreOrTowardThePrintableCentre) {
    LoadPack();
    const std::unique_ptr<ProjectDocument> document = Build(21, 0, 0);
    ASSERT_NE(document, nullptr);
    const UUBox printable(0, 0, 400, 500), page(10, 10, 390, 490);
    const ProjectItem& item = *document->Item(0);
    EXPECT_EQ(item.Pane(0)->FitPercent(0, printable, page), 90) << "fit 1: min(90 x 200 / 200, 115 x 200 / 250)";
    EXPECT_EQ(item.Pane(1)->FitPercent(0, printable, page), 95) << "fit 2: min(95, 96, 100, 100)";
    EXPECT_EQ(item.Pane(2)->FitPercent(0, printable, page), 100) << "fit 0 never shrinks";
    EXPECT_EQ(item.Pane(3)->FitPercent(0, printable, page), 90);
    EXPECT_EQ(item.Pane(0)->FitPercent(0, printable, UUBox(-5, -5, 405, 505)), 100) << "wholly within reach";

    // An empty placement box asks for nothing.
    ProjectPane empty(document->Item(0), 0);
    PanePlacement placement;
    placement.fPrintFit = 1;
    UUGrowableArray<PanePlacement> placements;
    placements.InsertAt(0, placement);
    empty.SetPlacements(placements);
    EXPECT_EQ(empty.FitPercent(0, printable, page), 100);
}

// Two cells across with a gap: the reach runs over the whole sheet, shrinking
// toward the sheet's centre or about the placement's own.
TEST_F(ProjectDocumentTest, WithGapsTheReachSpansTheSheetAndEachCellDrawsItsOwnPlacements) {
    LoadPack();
    const std::unique_ptr<ProjectDocument> document = Build(21, 6, 0);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->Item(0)->PaneCount(), 2);
    const UUBox printable(0, 0, 200, 250), page(10, 10, 190, 240);
    EXPECT_EQ(document->Item(0)->Pane(0)->FitPercent(0, printable, page), 92) << "min(96, 92, 100, 92)";
    EXPECT_EQ(document->Item(0)->Pane(1)->FitPercent(0, printable, page), 90);

    for (const int16_t cell : {0, 1}) {
        SCOPED_TRACE(cell);
        Image image(printable);
        document->PrintSheet(cell, image.Surface(), printable, printable);
        EXPECT_EQ(image.CountOther(UUBox(0, 0, 100, 125), cell == 0 ? kRed : kWhite), 0);
        EXPECT_EQ(image.CountOther(UUBox(100, 0, 200, 250), kWhite), 0);
    }
}

TEST_F(ProjectDocumentTest, FitModeTwoDrawsEveryPlacementAtTheProjectsSmallest) {
    LoadPack(2);
    const std::unique_ptr<ProjectDocument> document = Build(21, 0, 0);
    ASSERT_NE(document, nullptr);
    // Full size, the printer reaching all but 10 units: every pane at 90
    // percent, the front's about its own centre (300, 125).
    Image image(UUBox(0, 0, 400, 500));
    document->PrintSheet(0, image.Surface(), UUBox(0, 0, 400, 500), UUBox(10, 10, 390, 490));
    // 180 x 225 about (300, 125): the pane from (210, 13), its inner box
    // from (219, 22), the square to (300, 125).
    EXPECT_EQ(image.CountOther(UUBox(219, 22, 300, 125), kRed), 0);
    EXPECT_EQ(image.At(214, 16), kWhite) << "the full-size square would be there";
    EXPECT_EQ(image.CountOther(UUBox(200, 0, 400, 12), kWhite), 0) << "nothing above the shrunk pane";
    EXPECT_EQ(image.CountOther(UUBox(200, 0, 209, 250), kWhite), 0);
}

// The print framework prints the document through its services: the card
// on letter paper with no border, rasterised from the printed PDF file.
TEST_F(ProjectDocumentTest, ThePrintFrameworkPrintsTheDocumentsSheetCell) {
    NEED_MACHINE(testsupport::MissingProgram("pdftoppm"));
    LoadPack();
    const std::unique_ptr<ProjectDocument> document = Build(21, 0, 0);
    ASSERT_NE(document, nullptr);
    const std::string output = Data("out.pdf");
    setenv("PC_PDF_OUTPUT", output.c_str(), 1);
    setenv("PC_CONFIG_HOME", Data("config").c_str(), 1);
    setenv("XDG_DATA_HOME", Data("data").c_str(), 1);
    plat::RemoveTestPrinters();
    plat::TestPrinter printer;
    printer.device = "Test Laser";
    printer.capabilities.paperCodes = {1};
    printer.capabilities.paperSizes = {plat::PaperSize{2159, 2794}};
    printer.capabilities.resolutions = {{100, 100}};
    printer.defaults.fields = plat::kSettingOrientation | plat::kSettingPaperSize | plat::kSettingPrintQuality |
                              plat::kSettingYResolution;
    printer.defaults.paperCode = 1;
    printer.defaults.printQuality = printer.defaults.yResolution = 100;
    printer.isDefault = true;
    plat::AddTestPrinter(printer);
    Answer("dialog none\n");

    VantorPrintConfiguration configuration(document.get(), nullptr);
    configuration.SetUpDevMode();
    VantorPrintSession session(&configuration);
    const int32_t result = session.PrintDocument("Card");
    plat::RemoveTestPrinters();
    unsetenv("PC_PDF_OUTPUT");
    unsetenv("PC_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(result, AFPrintSession::kPrintDone);

    // At 50 dots per inch the front's red square (its inner part) spans
    // (2.1, 0.1) to (3.0, 1.25) inches from the paper's corner.
    const printtest::Raster raster = printtest::Rasterise(output, Data("page"), 50);
    ASSERT_GT(raster.width, 150);
    ASSERT_GT(raster.height, 70);
    EXPECT_EQ(raster.At(125, 30), kRed);
    EXPECT_EQ(raster.At(50, 30), kWhite) << "the empty back";
    EXPECT_EQ(raster.At(125, 100), kWhite) << "below the square";
}

// --- The sample disc's default document ---------------------------------------------------------

// The sample pack (a copy in the test's data folder) builds the design
// scene's default project: type 21 on paper 0 with the type's first
// ready-made, the designed birthday card; the second is a blank card whose
// panes' asset tables have no rows.
class DefaultDocumentTest : public catalogtest::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(CopyBasicsPack());
        fCatalog = std::make_unique<ContentCatalog>(catalogtest::Dir(Data()));
    }

    // The designed card: type 21's first ready-made on paper 0; null when
    // the pack lacks it.
    std::unique_ptr<ProjectDocument> BuildBirthdayCard() const {
        UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
        if (!fCatalog->ReadyMadesForProject(21, readyMades) || readyMades.Count() < 2) return nullptr;
        return ProjectDocument::BuildFromReadyMade(nullptr, fCatalog->FindProjectType(21), fCatalog->FindPaper(0),
                                                   *readyMades.ItemAt(0), *fCatalog, UUBox(0, 0, 800, 600));
    }

    // The kinds of the assets visited.
    class KindsSeen : public AssetProcessor {
    public:
        bool Visit(Asset& asset) override {
            fKinds.insert(asset.Kind());
            return true;
        }
        std::set<int32_t> fKinds;
    };

    // Draws every placement of every pane into an image of the sheet cell
    // at the paper's own units, one pane at a time; answers the pixels that
    // are not white, per pane.
    static std::vector<int32_t> DrawEveryPane(const ProjectDocument& document) {
        std::vector<int32_t> painted;
        const UUBox cell(0, 0, document.CellSize().fX, document.CellSize().fY);
        for (int32_t i = 0; i < document.ItemCount(); ++i) {
            for (int32_t j = 0; j < document.Item(i)->PaneCount(); ++j) {
                const ProjectPane& pane = *document.Item(i)->Pane(j);
                Image image(cell);
                for (int32_t l = 0; l < pane.PlacementCount(); ++l)
                    pane.DrawPlacement(l, BoxMapping(cell, cell), image.Surface(), 100);
                painted.push_back(image.CountOther(cell, kWhite));
            }
        }
        return painted;
    }
};

TEST_F(DefaultDocumentTest, TheBlankCardBuildsFourEmptyPanesAndPrintsAWhitePage) {
    UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
    ASSERT_TRUE(fCatalog->ReadyMadesForProject(21, readyMades));
    ASSERT_EQ(readyMades.Count(), 2);
    ASSERT_TRUE((*readyMades.ItemAt(1))->fBlank);
    const std::unique_ptr<ProjectDocument> made = ProjectDocument::BuildFromReadyMade(
        nullptr, fCatalog->FindProjectType(21), fCatalog->FindPaper(0), *readyMades.ItemAt(1), *fCatalog,
        UUBox(0, 0, 800, 600));
    ProjectDocument* document = made.get();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->ProjectID(), 21);
    EXPECT_EQ(document->PaperID(), 0);
    ASSERT_EQ(document->ItemCount(), 1);
    ASSERT_EQ(document->Item(0)->PaneCount(), 4);
    for (int32_t j = 0; j < 4; ++j) {
        const ProjectPane& pane = *document->Item(0)->Pane(j);
        EXPECT_EQ(pane.AssetCount(), 0) << j;
        ASSERT_NE(pane.Restrictions(), nullptr);
        EXPECT_EQ(pane.Restrictions()->Count(), 8) << j;
        EXPECT_EQ(pane.FindRestriction(600)->fLimit, 1);
        EXPECT_EQ(pane.PlacementCount(), 1);
    }
    EXPECT_EQ(DrawEveryPane(*document), (std::vector<int32_t>{0, 0, 0, 0}));

    const UUBox sheet(0, 0, document->CellSize().fX, document->CellSize().fY);
    Image image(sheet);
    document->PrintSheet(0, image.Surface(), sheet, sheet);
    EXPECT_EQ(image.CountOther(sheet, kWhite), 0);
    EXPECT_EQ(MakeDefaultProjectDocument(nullptr, nullptr), nullptr) << "no catalog, no project";
}

// The designed card with the painted kind standing in for clip art, text
// and borders: every pane gets its assets, the front its border, art and
// text, and every pane's picture shows them.
TEST_F(DefaultDocumentTest, TheBirthdayCardPlacesItsAssetsOnEveryPane) {
    const paintedtest::ScopedPaintedKinds kinds{kAssetKindClipArt, kAssetKindText, kAssetKindBorder};
    const std::unique_ptr<ProjectDocument> document = BuildBirthdayCard();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->ItemCount(), 1);
    const ProjectItem& item = *document->Item(0);
    ASSERT_EQ(item.PaneCount(), 4);
    for (int32_t j = 0; j < 4; ++j) EXPECT_GT(item.Pane(j)->AssetCount(), 0) << j;
    KindsSeen front;
    item.Pane(0)->VisitBackToFront(front);
    EXPECT_EQ(front.fKinds, (std::set<int32_t>{kAssetKindClipArt, kAssetKindText, kAssetKindBorder}));
    EXPECT_NE(item.Pane(0)->FindBorder(), nullptr);
    for (int32_t painted : DrawEveryPane(*document)) EXPECT_GT(painted, 0);

    // It is the default project.
    std::unique_ptr<ProjectDocumentServices> made(MakeDefaultProjectDocument(nullptr, fCatalog.get()));
    auto* byDefault = dynamic_cast<ProjectDocument*>(made.get());
    ASSERT_NE(byDefault, nullptr);
    EXPECT_EQ(byDefault->ProjectID(), 21);
    EXPECT_EQ(byDefault->PaperID(), 0);
    for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(byDefault->Item(0)->Pane(j)->AssetCount(), item.Pane(j)->AssetCount());
}

// With the clip-art kinds themselves: every pane of the designed card
// shows its art (the border on the front), drawn from the disc's blobs.
TEST_F(DefaultDocumentTest, TheBirthdayCardShowsTheSampleArt) {
    const paintedtest::ScopedPaintedKinds forgetKindsAfterwards{};
    ASSERT_TRUE(RegisterAIAssetKinds());
    const std::unique_ptr<ProjectDocument> document = BuildBirthdayCard();
    ASSERT_NE(document, nullptr);
    const ProjectItem& item = *document->Item(0);
    ASSERT_EQ(item.PaneCount(), 4);
    EXPECT_NE(item.Pane(0)->FindBorder(), nullptr);
    for (int32_t j = 0; j < 4; ++j) EXPECT_GT(item.Pane(j)->AssetCount(), 0) << j;
    const std::vector<int32_t> painted = DrawEveryPane(*document);
    for (size_t j = 0; j < painted.size(); ++j) EXPECT_GT(painted[j], 500) << "pane " << j;
}

// A placement's overlay art (the sample pack's balloon) is drawn over the
// pane's inner box, and not at all when the inner box misses the clip.
TEST_F(DefaultDocumentTest, OverlayArtDrawsOverTheInnerBoxUnlessTheClipMissesIt) {
    constexpr int32_t kBalloon = 0x00400000;
    ProjectPane pane(UUBox(0, 0, 100, 100), UUBox(20, 20, 80, 80), nullptr);
    PanePlacement placement;
    placement.fBox = UUBox(0, 0, 100, 100);
    placement.fInnerBox = UUBox(20, 20, 80, 80);
    placement.fOverlayArt = kBalloon;
    UUGrowableArray<PanePlacement> placements;
    placements.InsertAt(0, placement);
    pane.SetPlacements(placements);
    const BoxMapping identity(UUBox(0, 0, 100, 100), UUBox(0, 0, 100, 100));

    Image image(UUBox(0, 0, 100, 100));
    pane.DrawPlacement(0, identity, image.Surface(), 100);
    EXPECT_GT(image.CountOther(UUBox(20, 20, 80, 80), kWhite), 200) << "the balloon";
    EXPECT_EQ(image.CountOther(UUBox(0, 0, 100, 19), kWhite), 0) << "nothing above the inner box";

    Image clipped(UUBox(0, 0, 100, 100));
    const UUBox clip = clipped.Surface().ClipBox();
    clipped.Surface().SetClip(UUBox(90, 90, 100, 100));
    pane.DrawPlacement(0, identity, clipped.Surface(), 100);
    clipped.Surface().SetClip(clip);
    EXPECT_EQ(clipped.CountOther(UUBox(0, 0, 100, 100), kWhite), 0);
}

} // namespace

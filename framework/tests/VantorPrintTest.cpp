// Printing a project: the printer set up for it (paper, orientation,
// resolution) on printers of the tests' own description, the print dialog's
// copies and sheet range, the sheets printed for real into PDF files with
// their prompts, results and failures, and where each sheet lands on the
// paper (the boxes handed to the project and the marks it draws, found in
// the rasterised PDF).

#include "framework/VantorPrint.h"

#include "engine/MMSurface.h"
#include "foundation/AFErrorState.h"
#include "framework/AFWindow.h"
#include "framework/Application.h"
#include "framework/ContentCatalogServices.h"
#include "framework/ProjectDocumentServices.h"
#include "framework/VantorStage.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Folders.h"
#include "platform/Printing.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using frameworktest::DialogLog;
using frameworktest::TempFolder;
using printtest::ReadPdfInfo;

// --- Printers ----------------------------------------------------------------------------------

constexpr char kPrinterName[] = "Test Laser";

struct PaperEntry {
    int16_t code;
    int32_t width, height; // tenths of a millimetre
};

const PaperEntry kLetter = {1, 2159, 2794};
const PaperEntry kLegal = {5, 2159, 3556};
const PaperEntry kA4 = {9, 2100, 2970};
const PaperEntry kCustom = {256, 0, 0};

// The default printer of a test: the papers in the order given, the
// resolutions, the landscape angle and the border of the upright paper
// (inches: left, top, right, bottom), at `dpi` by default on letter.
plat::TestPrinter Printer(const std::vector<PaperEntry>& papers,
                          const std::vector<plat::PrinterResolution>& resolutions = {{300, 300}, {600, 600}},
                          int32_t dpi = 300, int32_t angle = 90, const double (&marginsInch)[4] = {0, 0, 0, 0}) {
    plat::TestPrinter printer;
    printer.device = kPrinterName;
    for (const PaperEntry& paper : papers) {
        printer.capabilities.paperCodes.push_back(paper.code);
        printer.capabilities.paperSizes.push_back(plat::PaperSize{paper.width, paper.height});
    }
    printer.capabilities.resolutions = resolutions;
    printer.capabilities.landscapeAngle = angle;
    printer.marginLeftMm = marginsInch[0] * 25.4;
    printer.marginTopMm = marginsInch[1] * 25.4;
    printer.marginRightMm = marginsInch[2] * 25.4;
    printer.marginBottomMm = marginsInch[3] * 25.4;
    printer.defaults.fields = plat::kSettingOrientation | plat::kSettingPaperSize | plat::kSettingPrintQuality |
                              plat::kSettingYResolution;
    printer.defaults.paperCode = kLetter.code;
    printer.defaults.printQuality = printer.defaults.yResolution = static_cast<int16_t>(dpi);
    printer.isDefault = true;
    return printer;
}

// --- The project ---------------------------------------------------------------------------------

// A project of the tests: what each sheet was handed, and a quarter-inch
// black mark an inch in from the page box's top-left corner (the page box's
// resolution is its size over the project's page size).
class TestProject : public ProjectDocumentServices {
public:
    struct Sheet {
        int16_t index;
        UUBox page, printable;
        int32_t dpiX, dpiY;
    };

    // A page of width x height in hundredths of an inch.
    TestProject(int32_t width, int32_t height, int32_t paperCode, bool landscape = false, int32_t across = 1,
                int32_t down = 1) {
        fUnitsPerInch = 100;
        fPageWidth = width;
        fPageHeight = height;
        fWindowsPaperCode = paperCode;
        fOrientation = landscape ? kLandscape : 1;
        fPagesAcross = across;
        fPagesDown = down;
    }

    int32_t PaperID() const override { return fPaperID; }
    int16_t FaceDPI() const override { return fUnitsPerInch; }
    UUPoint CellSize() const override { return UUPoint(fPageWidth, fPageHeight); }
    UUPoint CellsAcrossDown() const override { return UUPoint(fPagesAcross, fPagesDown); }
    UUPoint CellGap() const override { return fGap; }
    const char* Name() const override { return fName.c_str(); }
    int32_t PaperSize() const override { return fWindowsPaperCode; }
    int32_t Orientation() const override { return fOrientation; }

    void PrintSheet(int16_t cellIndex, MMSurface& surface, const UUBox& printableBox, const UUBox& pageBox) override {
        const auto dpi = [this](int64_t deviceSize, int64_t pageSize) {
            return pageSize == 0 ? 0 : static_cast<int32_t>((deviceSize * fUnitsPerInch + pageSize / 2) / pageSize);
        };
        const int32_t dpiX = dpi(pageBox.Width(), fPageWidth), dpiY = dpi(pageBox.Height(), fPageHeight);
        fSheets.push_back(Sheet{cellIndex, pageBox, printableBox, dpiX, dpiY});
        // Wide sums: a page box at the far end of the coordinates stays drawable.
        const int64_t x = int64_t{pageBox.fLeft} + dpiX, y = int64_t{pageBox.fTop} + dpiY;
        const auto held = [](int64_t v) { return UUDefaultGeometryTraits::Saturate(v); };
        surface.FillBox(UUBox(held(x), held(y), held(x + dpiX / 4), held(y + dpiY / 4)),
                        MMColor::MMColorFromRGB(0, 0, 0));
        if (fOnSheet) fOnSheet(cellIndex);
    }

    int32_t fPaperID = 0;
    int16_t fUnitsPerInch = 0;
    int32_t fPageWidth = 0;
    int32_t fPageHeight = 0;
    int32_t fPagesAcross = 1;
    int32_t fPagesDown = 1;
    UUPoint fGap{0, 0};
    std::string fName;
    int32_t fWindowsPaperCode = 0;
    int32_t fOrientation = 0;

    std::vector<int16_t> Printed() const {
        std::vector<int16_t> printed;
        for (const Sheet& sheet : fSheets) printed.push_back(sheet.index);
        return printed;
    }

    std::vector<Sheet> fSheets;
    std::function<void(int16_t)> fOnSheet;
};

// Where the mark of the first page of a PDF file is, in inches from the
// paper's top-left corner (its centre less an eighth); (-1, -1) when the page
// shows no mark.
struct Mark {
    double x = -1, y = -1;
};

Mark FindMark(const std::string& pdf, const std::string& scratch) {
    constexpr int kDpi = 40;
    const printtest::Raster raster = printtest::Rasterise(pdf, scratch, kDpi);
    int64_t sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (raster.At(x, y) == 0) sumX += x, sumY += y, ++count;
    if (count == 0) return Mark{};
    const double half = 0.5 / kDpi; // pixel centres
    return Mark{static_cast<double>(sumX) / count / kDpi + half - 0.125,
                static_cast<double>(sumY) / count / kDpi + half - 0.125};
}

// --- Fixture ---------------------------------------------------------------------------------------

// Every test prints into PDF files of its own folder, keeps its settings
// there, and starts without test printers.
class VantorPrintTest : public testsupport::GuardedTest {
protected:
    VantorPrintTest() {
        setenv("PC_PDF_OUTPUT", fOutput.c_str(), 1);
        setenv("PC_CONFIG_HOME", (fFolder.Path() + "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (fFolder.Path() + "data").c_str(), 1);
        plat::RemoveTestPrinters();
        AFErrorState::Clear();
    }
    ~VantorPrintTest() override {
        plat::RemoveTestPrinters();
        unsetenv("PC_PDF_OUTPUT");
        unsetenv("PC_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        AFErrorState::Clear();
    }

    std::string Output(int number = 1) const {
        return number == 1 ? fOutput : fFolder.Path() + "out-" + std::to_string(number) + ".pdf";
    }
    bool Exists(int number = 1) const { return std::filesystem::exists(Output(number)); }

    TempFolder fFolder;
    std::string fOutput = fFolder.Path() + "out.pdf";
    testsupport::WindowSweep fSweep;
};

AFWindowDescription OwnerDescription() { return frameworktest::TestWindowDescription(UUBox(20, 30, 420, 330)); }

// --- Paper ------------------------------------------------------------------------------------------

TEST_F(VantorPrintTest, ThePaperIsTheProjectsOwnElseTheNearestLargerElseCustomElseLetter) {
    struct Case {
        const char* name;
        std::vector<PaperEntry> papers;
        int32_t width, height; // tenths of a millimetre
        int32_t code;          // the project's paper code
        int16_t expected;
        int32_t customWidth = 0, customLength = 0;
        bool searched = true; // the paper sizes were read
    };
    const Case cases[] = {
        {"letter, listed", {kA4, kLetter, kLegal}, 2159, 2794, 1, 1, 0, 0, false},
        {"A4 a tenth short on the long side", {kLetter, kA4}, 2100, 2971, 8, 9},
        {"an exact fit comes before a custom size", {kLetter, kA4, kCustom}, 2100, 2971, 8, 9},
        {"either way round", {kLetter, kA4}, 2971, 2100, 0, 9},
        {"the nearest larger, not a smaller one", {kLetter, kLegal, kA4}, 2000, 2800, 0, 9},
        {"larger than every paper: letter, even unlisted", {kA4, kLegal}, 3000, 4200, 8, 1},
        {"larger than every paper, custom sizes taken", {kA4, kLegal, kCustom}, 3000, 4200, 8, 256, 3000, 4200},
        {"not exact, custom sizes taken", {kLetter, kA4, kCustom}, 2000, 2800, 0, 256, 2000, 2800},
        {"equal excess: the first listed", {{20, 1000, 2000}, {21, 1010, 1990}}, 990, 1980, 0, 20},
        {"equal excess, the other order", {{21, 1010, 1990}, {20, 1000, 2000}}, 990, 1980, 0, 21},
        {"no papers listed", {}, 2100, 2970, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::AddTestPrinter(Printer(c.papers));
        // 254 units an inch: the page's units are tenths of a millimetre.
        TestProject project(c.width, c.height, c.code);
        project.fUnitsPerInch = 254;
        VantorPrintConfiguration configuration(&project, nullptr);
        ASSERT_TRUE(configuration.HasDevMode());
        ASSERT_EQ(configuration.DevNames()->driver, plat::kTestDriverName);
        configuration.DevMode()->fields = 0;
        configuration.ChoosePaper(c.code);
        const plat::PrinterSettings& settings = *configuration.DevMode();
        EXPECT_EQ(settings.paperCode, c.expected);
        EXPECT_EQ(configuration.PaperCode(), c.expected);
        if (c.expected == 256) {
            EXPECT_EQ(settings.paperWidth, c.customWidth);
            EXPECT_EQ(settings.paperLength, c.customLength);
            EXPECT_EQ(settings.fields, plat::kSettingPaperSize | plat::kSettingPaperLength | plat::kSettingPaperWidth);
        } else {
            EXPECT_EQ(settings.fields, plat::kSettingPaperSize);
        }
        EXPECT_EQ(!configuration.PaperSizes().empty(), c.searched && !c.papers.empty());
    }
}

TEST_F(VantorPrintTest, NearestPaperAnswersTheExcess) {
    plat::AddTestPrinter(Printer({kLetter, kLegal, kA4}));
    VantorPrintConfiguration configuration(nullptr, nullptr);
    struct Case {
        int32_t width, height;
        int16_t code;
        int32_t excess;
    };
    const Case cases[] = {
        {2000, 2800, 9, 270},   // letter is 0.6 mm short; A4 beats legal
        {2159, 2794, 1, 0},
        {2160, 2795, 1, 0},     // a tenth short on both sides still fits
        {2161, 2794, 256, 9999},// two tenths too wide for every paper
        {2100, 3000, 5, 615},   // only legal is long enough
        {3000, 4200, 256, 9999},
    };
    for (const Case& c : cases) {
        int16_t code = 0;
        int32_t excess = 0;
        configuration.NearestPaper(c.width, c.height, code, excess);
        EXPECT_EQ(code, c.code) << c.width << " x " << c.height;
        EXPECT_EQ(excess, c.excess) << c.width << " x " << c.height;
    }
}

// --- Resolution and orientation ---------------------------------------------------------------------

TEST_F(VantorPrintTest, TheResolutionKeepsTheWholeLayoutWithinSixteenBitCoordinates) {
    const std::vector<plat::PrinterResolution> usual = {{1200, 1200}, {600, 600}, {300, 300}, {360, 180}, {400, 400}};
    std::vector<plat::PrinterResolution> tooMany;
    for (int i = 1; i <= 101; ++i) tooMany.push_back({i, i});
    struct Case {
        const char* name;
        std::vector<plat::PrinterResolution> resolutions;
        int32_t across, down;
        bool landscape;
        int16_t expectedX, expectedY;
    };
    const Case cases[] = {
        // 4 x 5100 units at 600 dpi allow 964 dpi: 600 stays.
        {"4 across at 600 dpi", usual, 4, 1, false, 600, 600},
        // 8 across allow 482: the largest listed within, greater both ways.
        {"8 across", usual, 8, 1, false, 400, 400},
        // Landscape turns the page: 8 x 5100 units down also allow 482.
        {"landscape, 8 down", usual, 1, 8, true, 400, 400},
        {"8 down, portrait", usual, 1, 8, false, 300, 300},
        {"nothing listed within", {{1200, 1200}, {600, 600}}, 8, 1, false, 600, 600},
        {"more than 100 listed", tooMany, 8, 1, false, 600, 600},
        {"a value outside 1..30000", {{0, 300}, {300, 300}}, 8, 1, false, 600, 600},
        // Without a layout size at most 300 dpi.
        {"no pages across", usual, 0, 1, false, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::AddTestPrinter(Printer({kLetter, kA4}, c.resolutions, 600));
        TestProject project(850, 1100, 1, c.landscape, c.across, c.down);
        if (c.landscape) std::swap(project.fPageWidth, project.fPageHeight);
        VantorPrintConfiguration configuration(&project, nullptr);
        configuration.SetUpDevMode();
        const plat::PrinterSettings& settings = *configuration.DevMode();
        EXPECT_EQ(settings.paperCode, 1);
        EXPECT_EQ(settings.orientation, c.landscape ? plat::kOrientationLandscape : plat::kOrientationPortrait);
        EXPECT_EQ(settings.printQuality, c.expectedX);
        EXPECT_EQ(settings.yResolution, c.expectedY);
    }
}

TEST_F(VantorPrintTest, WithoutADocumentThePaperAndOrientationAreSetButNotTheResolution) {
    plat::AddTestPrinter(Printer({kLetter, kA4}, {{300, 300}}, 600));
    TestProject project(2100, 2970, 9, true, 8, 1);
    VantorPrintConfiguration configuration(&project, nullptr);
    // The printer goes away: nothing answers for it any more.
    plat::RemoveTestPrinters();
    configuration.SetUpDevMode();
    EXPECT_EQ(configuration.PaperCode(), 1) << "no papers listed: letter";
    EXPECT_EQ(configuration.DevMode()->orientation, plat::kOrientationLandscape);
    EXPECT_EQ(configuration.DevMode()->printQuality, 600);
    EXPECT_EQ(configuration.PrinterOrientation(), 0);

    VantorPrintConfiguration none(&project, nullptr);
    none.KeepPrinter(nullptr, nullptr);
    none.SetUpDevMode(); // nothing to set
    EXPECT_EQ(none.PaperCode(), VantorPrintConfiguration::kPaperWithoutDevMode);
}

// --- The print dialog ----------------------------------------------------------------------------

TEST_F(VantorPrintTest, TheDialogChoosesCopiesAndTheSheetRange) {
    plat::AddTestPrinter(Printer({kLetter}));
    const std::string script = "printdialog cancel\n"
                               "printdialog ok copies=2 pages=4-3\n"
                               "printdialog ok pages=1-1\n"
                               "printdialog ok copies=3\n";
    DialogLog log(&script);
    AFWindow owner(OwnerDescription());

    TestProject fourSheets(850, 1100, 1, false, 2, 2);
    VantorPrintConfiguration configuration(&fourSheets, &owner);
    EXPECT_EQ(configuration.FirstSheet(), 0);
    EXPECT_EQ(configuration.LastSheet(), 3);
    EXPECT_EQ(configuration.CopyCount(), 1);
    EXPECT_FALSE(configuration.RunPrintDialog());
    EXPECT_EQ(configuration.LastSheet(), 3);
    EXPECT_TRUE(configuration.RunPrintDialog());
    EXPECT_TRUE(configuration.Validate());
    EXPECT_EQ(configuration.CopyCount(), 2);
    EXPECT_EQ(configuration.FirstSheet(), 2) << "the range either way round";
    EXPECT_EQ(configuration.LastSheet(), 3);

    TestProject oneSheet(850, 1100, 1);
    VantorPrintConfiguration single(&oneSheet, &owner);
    EXPECT_FALSE(single.RunPrintDialog()) << "one sheet: no range offered";
    EXPECT_TRUE(single.RunPrintDialog());
    EXPECT_EQ(single.CopyCount(), 3);
    EXPECT_EQ(single.FirstSheet(), 0);
    EXPECT_EQ(single.LastSheet(), 0);

    VantorPrintConfiguration unowned(&oneSheet, nullptr);
    EXPECT_FALSE(unowned.RunPrintDialog()) << "no dialog without an owner";

    const std::vector<std::string> expected = {
        "printdialog kind=print printer=\"Test Laser\" copies=1 pages=1-4 -> cancel",
        "printdialog kind=print printer=\"Test Laser\" copies=2 pages=4-3 -> ok",
        "printdialog kind=print printer=\"Test Laser\" copies=1 pages=1-1 -> cancel (script: answer \"ok pages=1-1\" "
        "not offered)",
        "printdialog kind=print printer=\"Test Laser\" copies=3 pages=1-1 -> ok",
    };
    EXPECT_EQ(log.Lines(), expected);
}

// --- Printing ------------------------------------------------------------------------------------

TEST_F(VantorPrintTest, TheChosenSheetsPrintOncePerCopy) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    plat::AddTestPrinter(Printer({kLetter, kA4}));
    const std::string script = "printdialog ok copies=2 pages=3-4\ndialog none\n";
    DialogLog log(&script);
    AFWindow owner(OwnerDescription());
    TestProject project(2100, 2970, 9, false, 4, 1);
    project.fUnitsPerInch = 254;

    // The design scene's road: set up, dialog, session, Print.
    VantorPrintConfiguration configuration(&project, &owner);
    ASSERT_TRUE(configuration.HasDevMode());
    configuration.SetUpDevMode();
    ASSERT_TRUE(configuration.RunPrintDialog());
    VantorPrintSession session(&configuration);
    ASSERT_NE(session.DC(), nullptr);
    EXPECT_EQ(session.Project(), &project);
    EXPECT_EQ(session.PageCount(), 2);
    EXPECT_EQ(session.Copies(), 2);
    plat::PrintDialogRequest request;
    session.PrintDialogFlags(request);
    EXPECT_EQ(request.flags, 0x100004u);

    EXPECT_EQ(session.Print("Fenk Folivant"), AFPrintSession::kPrintDone);
    EXPECT_EQ(project.Printed(), (std::vector<int16_t>{2, 3, 2, 3}));
    const printtest::PdfInfo info = ReadPdfInfo(Output());
    EXPECT_EQ(info.pages, 4);
    EXPECT_NEAR(info.width, 595.3, 0.5) << "A4";
    EXPECT_NEAR(info.height, 841.9, 0.5);
    EXPECT_FALSE(Exists(2)) << "one job";
    for (const TestProject::Sheet& sheet : project.fSheets) {
        EXPECT_EQ(sheet.dpiX, 300);
        EXPECT_EQ(sheet.page, UUBox(0, 0, 2480, 3508));
    }
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "dialog caption=\"Print Status\" -> none");
}

// A project larger than every paper of a printer that takes custom sizes
// prints on a paper of its own size, turned as the project is: the sheet
// fits the paper.
TEST_F(VantorPrintTest, ACustomPaperHasTheProjectsSize) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    const std::string script = "dialog none\ndialog none\n";
    DialogLog log(&script);
    plat::AddTestPrinter(Printer({kLetter, kA4, kCustom}));
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        std::filesystem::remove(Output());
        TestProject project(landscape ? 4200 : 3000, landscape ? 3000 : 4200, 8, landscape);
        project.fUnitsPerInch = 254;
        VantorPrintConfiguration configuration(&project, nullptr);
        configuration.SetUpDevMode();
        EXPECT_EQ(configuration.PaperCode(), VantorPrintConfiguration::kPaperUser);
        EXPECT_EQ(configuration.DevMode()->paperWidth, 3000) << "upright";
        EXPECT_EQ(configuration.DevMode()->paperLength, 4200);
        VantorPrintSession session(&configuration);
        EXPECT_EQ(session.PrintDocument("Poster"), AFPrintSession::kPrintDone);
        const printtest::PdfInfo info = ReadPdfInfo(Output());
        const double longSide = 420 / 25.4 * 72, shortSide = 300 / 25.4 * 72;
        EXPECT_NEAR(info.width, landscape ? longSide : shortSide, 0.5);
        EXPECT_NEAR(info.height, landscape ? shortSide : longSide, 0.5);
        ASSERT_EQ(project.fSheets.size(), 1u);
        EXPECT_EQ(project.fSheets[0].page.Width(), landscape ? 4961 : 3543);
    }
}

TEST_F(VantorPrintTest, FailuresReachTheCaller) {
    const std::string script = "dialog none\ndialog none\ndialog Cancel\ndialog none\n";
    DialogLog log(&script);
    plat::AddTestPrinter(Printer({kLetter}));
    {
        SCOPED_TRACE("a sheet the project cannot draw");
        TestProject project(850, 1100, 1, false, 3, 1);
        project.fUnitsPerInch = 0;
        VantorPrintConfiguration configuration(&project, nullptr);
        VantorPrintSession session(&configuration);
        EXPECT_EQ(session.PrintDocument("Job"), AFPrintSession::kPrintPageFailed);
        EXPECT_FALSE(Exists()) << "the aborted document leaves no file";
    }
    {
        SCOPED_TRACE("another job runs");
        TestProject project(850, 1100, 1, false, 2, 1);
        VantorPrintConfiguration configuration(&project, nullptr);
        VantorPrintSession outer(&configuration);
        VantorPrintSession inner(&configuration);
        int32_t innerResult = -1;
        project.fOnSheet = [&](int16_t sheet) {
            if (sheet == 0) innerResult = inner.PrintDocument("Inner");
        };
        EXPECT_EQ(outer.PrintDocument("Outer"), AFPrintSession::kPrintDone);
        EXPECT_EQ(innerResult, AFPrintSession::kPrintFailed);
        EXPECT_EQ(project.Printed(), (std::vector<int16_t>{0, 1}));
        EXPECT_EQ(AFPrintSession::CurrentSession(), nullptr);
    }
    {
        SCOPED_TRACE("the status dialog's Cancel");
        TestProject project(850, 1100, 1, false, 3, 1);
        VantorPrintConfiguration configuration(&project, nullptr);
        VantorPrintSession session(&configuration);
        EXPECT_EQ(session.PrintDocument("Job"), AFPrintSession::kPrintCancelled);
        EXPECT_EQ(project.Printed(), (std::vector<int16_t>{0}));
    }
    {
        SCOPED_TRACE("a file that cannot be written");
        setenv("PC_PDF_OUTPUT", "/nonexistent-folder/out.pdf", 1);
        TestProject project(850, 1100, 1);
        VantorPrintConfiguration configuration(&project, nullptr);
        VantorPrintSession session(&configuration);
        EXPECT_EQ(session.PrintDocument("Job"), AFPrintSession::kPrintFailed);
        EXPECT_TRUE(project.Printed().empty());
        setenv("PC_PDF_OUTPUT", fOutput.c_str(), 1);
    }
    {
        SCOPED_TRACE("no printer");
        TestProject project(850, 1100, 1);
        VantorPrintConfiguration configuration(&project, nullptr);
        configuration.KeepPrinter(nullptr, nullptr);
        VantorPrintSession session(&configuration);
        EXPECT_FALSE(session.RunPrintDialog());
        EXPECT_EQ(session.Print("Job"), AFPrintSession::kPrintDialogFailed);
    }
}

// --- Where the sheet lands ------------------------------------------------------------------------

// The printer's border on the upright paper (inches): left, top, right, bottom.
constexpr double kBorder[4] = {0.25, 0.5, 0.25, 0.75};

struct PlacementCase {
    const char* name;
    int32_t angle;
    int32_t width, height; // the project's page, hundredths of an inch
    int32_t code;          // the project's paper code
    bool landscape;
    UUBox page, printable; // at 300 dpi
    Mark mark;             // inches from the paper's corner
};

// Prints one sheet of the case's project on letter at 300 dpi and checks the
// boxes it was handed and where its mark is on the paper.
void CheckPlacement(const PlacementCase& c, const std::string& output, const std::string& scratch) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output);
    plat::AddTestPrinter(Printer({kLetter, kA4, kLegal}, {{300, 300}}, 300, c.angle, kBorder));
    TestProject project(c.width, c.height, c.code, c.landscape);
    VantorPrintConfiguration configuration(&project, nullptr);
    configuration.SetUpDevMode();
    EXPECT_EQ(configuration.PaperCode(), 1);
    EXPECT_EQ(configuration.PrinterOrientation(), c.angle);
    VantorPrintSession session(&configuration);
    ASSERT_EQ(session.PrintDocument("Placement"), AFPrintSession::kPrintDone);
    ASSERT_EQ(project.fSheets.size(), 1u);
    EXPECT_EQ(project.fSheets[0].page, c.page);
    EXPECT_EQ(project.fSheets[0].printable, c.printable);
    NEED_MACHINE(testsupport::MissingProgram("pdftoppm"));
    const Mark mark = FindMark(output, scratch);
    EXPECT_NEAR(mark.x, c.mark.x, 0.03);
    EXPECT_NEAR(mark.y, c.mark.y, 0.03);
}

TEST_F(VantorPrintTest, TheSheetIsPlacedOnThePaperFromThePrintersBorder) {
    DialogLog log;
    // Letter at 300 dpi is 2550 x 3300; the border is 75, 150, 75, 225 on the
    // upright paper. In landscape the paper turns: with 90 degrees its top
    // edge is the page's left edge, with 270 its right edge.
    const PlacementCase cases[] = {
        {"portrait, the paper's size", 90, 850, 1100, 1, false, UUBox(-75, -150, 2475, 3150),
         UUBox(0, 0, 2400, 2925), {1, 1}},
        {"portrait, a 5 x 7 inch page on letter", 90, 500, 700, 0, false, UUBox(-75, -150, 1425, 1950),
         UUBox(0, 0, 1350, 1725), {1, 1}},
        {"landscape at 90 degrees, the paper's size", 90, 1100, 850, 1, true, UUBox(-150, -75, 3150, 2475),
         UUBox(0, 0, 2925, 2400), {1, 1}},
        {"landscape at 270 degrees, the paper's size", 270, 1100, 850, 1, true, UUBox(-225, -75, 3075, 2475),
         UUBox(0, 0, 2925, 2400), {1, 1}},
        // Another paper than the project's own, on a printer that turns
        // 90 degrees: the page keeps to the paper's bottom edge.
        {"landscape at 90 degrees, 10 x 8 inches on letter", 90, 1000, 800, 0, true, UUBox(-150, 75, 2850, 2475),
         UUBox(0, 150, 2625, 2400), {1, 1.5}},
        // Turning 270 degrees it keeps to the paper's right edge.
        {"landscape at 270 degrees, 10 x 8 inches on letter", 270, 1000, 800, 0, true, UUBox(75, -75, 3075, 2325),
         UUBox(300, 0, 2925, 2250), {2, 1}},
    };
    for (const PlacementCase& c : cases) CheckPlacement(c, fOutput, fFolder.Path() + "page");
}

// --- With the edition's application ------------------------------------------------------------------

const char kTexts[] = "1, \"Fenk Folivant\"\n";

// The edition's application, its ini file in the program folder (a name of
// the test's own, removed afterwards).
class ApplicationPrintTest : public VantorPrintTest {
protected:
    ApplicationPrintTest()
        : fIniName("vantor-print-test-" + std::to_string(getpid()) + ".ini"),
          fNames{"Software\\Vantor Print Test\\1.0", fIniName.c_str(), "vantor-print-test-shared.ini",
                 "vantor-print-test"} {}
    ~ApplicationPrintTest() override {
        std::error_code ignored;
        std::filesystem::remove(plat::ProgramFolder() + fIniName, ignored);
    }

    void PutNudge(int32_t x, int32_t y) {
        std::ofstream(plat::ProgramFolder() + fIniName, std::ios::trunc)
            << "[Printing]\nNudgeX=" << x << "\nNudgeY=" << y << "\n";
    }

    std::string fIniName;
    AFSettingsNames fNames;
    frameworktest::EditionTexts fTexts{kTexts};
};

TEST_F(ApplicationPrintTest, TheIniNudgesMoveTheSheet) {
    DialogLog log;
    Application application(frameworktest::TestAllocator(), &fNames);
    // 500 and -100 thousandths of an inch add 150 and -30 units at 300 dpi
    // to the printer's offset: on a portrait page the sheet moves half an
    // inch left and a tenth of an inch down.
    PutNudge(500, -100);
    const PlacementCase cases[] = {
        {"portrait", 90, 850, 1100, 1, false, UUBox(-225, -120, 2325, 3180), UUBox(0, 0, 2400, 2925), {0.5, 1.1}},
        // On a landscape page NudgeX moves the sheet up; NudgeY moves it
        // right at 90 degrees, left at any other angle.
        {"landscape at 90 degrees", 90, 1100, 850, 1, true, UUBox(-180, -225, 3120, 2325), UUBox(0, 0, 2925, 2400),
         {0.9, 0.5}},
        {"landscape at 270 degrees", 270, 1100, 850, 1, true, UUBox(-195, -225, 3105, 2325),
         UUBox(0, 0, 2925, 2400), {1.1, 0.5}},
    };
    for (const PlacementCase& c : cases) CheckPlacement(c, fOutput, fFolder.Path() + "page");
}

TEST_F(ApplicationPrintTest, ExtremeNudgesAndPageSizesStillPlaceTheSheet) {
    DialogLog log;
    Application application(frameworktest::TestAllocator(), &fNames);
    // At 1000 dpi a nudge of the 32-bit extremes scales to as many device
    // units; with the printer's border and a page size from the file the
    // placement sums go past 32 bits.
    struct Case {
        const char* name;
        int32_t nudgeX, nudgeY;
        int32_t width; // the project's page width, hundredths of an inch
        bool landscape;
        int32_t angle;
    };
    const Case cases[] = {
        {"portrait, the least nudges", INT32_MIN, INT32_MIN, 850, false, 90},
        {"portrait, the greatest nudges", INT32_MAX, INT32_MAX, 850, false, 90},
        {"landscape at 90 degrees, the least nudges", INT32_MIN, INT32_MIN, 1100, true, 90},
        {"landscape at 270 degrees, the greatest nudges", INT32_MAX, INT32_MAX, 1100, true, 270},
        {"a page width near the least 32-bit value", 0, 0, -214748364, false, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutNudge(c.nudgeX, c.nudgeY);
        plat::AddTestPrinter(Printer({kLetter}, {{1000, 1000}}, 1000, c.angle, kBorder));
        TestProject project(c.width, 850, 1, c.landscape);
        VantorPrintConfiguration configuration(&project, nullptr);
        VantorPrintSession session(&configuration);
        EXPECT_EQ(session.PrintDocument("Extremes"), AFPrintSession::kPrintDone);
        ASSERT_EQ(project.fSheets.size(), 1u);
        for (const UUBox& box : {project.fSheets[0].page, project.fSheets[0].printable}) {
            EXPECT_LE(box.fLeft, box.fRight);
            EXPECT_LE(box.fTop, box.fBottom);
        }
    }
}

// A catalog whose paper 42 asks to turn the paper over before its second
// sheet cell.
class PromptCatalog : public ContentCatalogServices {
public:
    const char* PagePrompt(int32_t paperID, int32_t cellIndex) const override {
        if (cellIndex != 1) return nullptr;
        return paperID == 42 ? "Turn the paper over."
               : paperID == 43 ? "The second %s prints now. Put the sheet back in and click OK."
                               : nullptr;
    }
    static ContentCatalogServices* Make() { return new PromptCatalog(); }
};

// The whole road with the design scene's catalog, made by the maker the
// program sets.
class PromptTest : public ApplicationPrintTest {
protected:
    void SetUp() override {
        // The stage needs no sound device.
        setenv("PC_SOUND_OUTPUT", "none", 1);
        SetContentCatalogMaker(&PromptCatalog::Make);
        fApplication = std::make_unique<Application>(frameworktest::TestAllocator(), &fNames);
        ASSERT_TRUE(fApplication->CreateMainWindow());
        ASSERT_NE(dynamic_cast<PromptCatalog*>(fApplication->ContentCatalog()), nullptr);
        fProject.fPaperID = 42;
        plat::AddTestPrinter(Printer({kLetter}));
    }
    void TearDown() override {
        VantorStageWindow* window = fApplication->MainStageWindow();
        if (window) {
            // The window closes only once the stage thread has made its control.
            while (window->StageControl() == nullptr) {
                testsupport::Drain();
                std::this_thread::yield();
            }
            (void)plat::SendToWindow(window->Handle(), plat::kMsgClose, 0, 0);
        }
        testsupport::Drain();
        fApplication.reset();
        SetContentCatalogMaker(nullptr);
        unsetenv("PC_SOUND_OUTPUT");
    }

    // Prints with the main window as owner, as the design scene does (it
    // passes the active main window; the test's window need not be active).
    int32_t PrintProject() {
        VantorPrintConfiguration configuration(&fProject, fApplication->MainStageWindow());
        configuration.SetUpDevMode();
        if (!configuration.RunPrintDialog()) return -1;
        VantorPrintSession session(&configuration);
        return session.Print("Fenk Folivant");
    }

    static std::string PromptLine(const char* answer) {
        return frameworktest::MessageBoxLine("information", "ok-cancel", "Fenk Folivant", "Turn the paper over.",
                                             answer);
    }

    std::unique_ptr<Application> fApplication;
    TestProject fProject{850, 1100, 1, false, 2, 1};
};

TEST_F(PromptTest, OkAtAPromptPrintsTheRestAsANewJob) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    const std::string script = "printdialog ok copies=2\ndialog none\nmessagebox ok\nmessagebox ok\n";
    DialogLog log(&script);
    EXPECT_EQ(PrintProject(), AFPrintSession::kPrintDone);
    EXPECT_EQ(fProject.Printed(), (std::vector<int16_t>{0, 1, 0, 1}));
    // Sheet 0; sheet 1 and the second copy's sheet 0; its sheet 1.
    EXPECT_EQ(ReadPdfInfo(Output(1)).pages, 1);
    EXPECT_EQ(ReadPdfInfo(Output(2)).pages, 2);
    EXPECT_EQ(ReadPdfInfo(Output(3)).pages, 1);
    EXPECT_FALSE(Exists(4));
    const std::vector<std::string> expected = {
        "printdialog kind=print printer=\"Test Laser\" copies=2 pages=1-2 -> ok",
        "dialog caption=\"Print Status\" -> none",
        PromptLine("ok"),
        PromptLine("ok"),
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST_F(PromptTest, CancelAtAPromptEndsThePrintAsCancelled) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    const std::string script = "printdialog ok\ndialog none\nmessagebox cancel\n";
    DialogLog log(&script);
    EXPECT_EQ(PrintProject(), AFPrintSession::kPrintCancelled);
    EXPECT_EQ(fProject.Printed(), (std::vector<int16_t>{0}));
    EXPECT_EQ(ReadPdfInfo(Output(1)).pages, 1) << "the sheet before the prompt stays printed";
    EXPECT_FALSE(Exists(2));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), PromptLine("cancel"));
}

TEST_F(PromptTest, ANewJobThatCannotStartFails) {
    const std::string script = "printdialog ok\ndialog none\nmessagebox ok\n";
    DialogLog log(&script);
    // The next job's file cannot be written: a folder has its name.
    std::filesystem::create_directory(Output(2));
    EXPECT_EQ(PrintProject(), AFPrintSession::kPrintFailed);
    EXPECT_EQ(fProject.Printed(), (std::vector<int16_t>{0}));
}

TEST_F(PromptTest, APromptOnTheFirstSheetComesBeforeAnythingPrints) {
    const std::string script = "printdialog ok pages=2-2\ndialog none\nmessagebox ok\n";
    DialogLog log(&script);
    EXPECT_EQ(PrintProject(), AFPrintSession::kPrintDone);
    EXPECT_EQ(fProject.Printed(), (std::vector<int16_t>{1}));
    EXPECT_FALSE(Exists(1)) << "the empty job before the prompt prints nothing";
    EXPECT_EQ(ReadPdfInfo(Output(2)).pages, 1);
}

} // namespace

// Two cards on a letter sheet, one above the other (5.25 inches each, half
// an inch apart), made as a greeting card, with a prompt before the second.
class TwoUpTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        fProject.fPageHeight = 525;
        fProject.fPagesAcross = 1;
        fProject.fPagesDown = 2;
        fProject.fPaperID = 43;
        fProject.fGap = UUPoint(0, 50);
        fProject.fName = "Greeting Card";
    }
    // The page's marks (inches from the paper's top-left corner, a mark's
    // centre less an eighth) of the PDF file's first page.
    Mark MarkOf(int number) { return FindMark(Output(number), fFolder.Path() + "page"); }
};

TEST_F(TwoUpTest, APrinterTakesTheSheetAgainForTheSecondCardWhichPrintsInTheLowerCell) {
    NEED_MACHINE(testsupport::MissingProgram("pdftoppm"));
    const std::string script = "printdialog ok\ndialog none\nmessagebox ok\n";
    DialogLog log(&script);
    EXPECT_EQ(PrintProject(), AFPrintSession::kPrintDone);
    EXPECT_EQ(fProject.Printed(), (std::vector<int16_t>{0, 1}));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], frameworktest::MessageBoxLine("information", "ok-cancel", "Fenk Folivant",
                                                      "The second greeting card prints now. Put the sheet back in "
                                                      "and click OK.",
                                                      "ok"));
    // The first card's mark an inch into its cell, the second's an inch
    // into the lower cell (5.75 inches down), each in a job of its own.
    const Mark first = MarkOf(1), second = MarkOf(2);
    EXPECT_NEAR(first.x, 1.0, 0.1);
    EXPECT_NEAR(first.y, 1.0, 0.1);
    EXPECT_NEAR(second.x, 1.0, 0.1);
    EXPECT_NEAR(second.y, 6.75, 0.1);
}

TEST_F(TwoUpTest, AFileGetsBothCardsOnOnePageWithoutAPrompt) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    plat::RemoveTestPrinters();
    const std::string script = "printdialog ok\ndialog none\n";
    DialogLog log(&script);
    EXPECT_EQ(PrintProject(), AFPrintSession::kPrintDone);
    EXPECT_EQ(fProject.Printed(), (std::vector<int16_t>{0, 1}));
    EXPECT_EQ(log.Lines().size(), 2u) << "no prompt: " << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(ReadPdfInfo(Output(1)).pages, 1);
    EXPECT_FALSE(Exists(2));
    // The two cells, 5.75 inches apart on the one page.
    ASSERT_EQ(fProject.fSheets.size(), 2u);
    const TestProject::Sheet& top = fProject.fSheets[0];
    const TestProject::Sheet& bottom = fProject.fSheets[1];
    EXPECT_EQ(bottom.page.fLeft, top.page.fLeft);
    EXPECT_NEAR(bottom.page.fTop - top.page.fTop, 575 * top.dpiY / 100, 1);
    EXPECT_EQ(bottom.page.Height(), top.page.Height());
    EXPECT_GE(bottom.printable.fTop, bottom.page.fTop);
    EXPECT_LE(bottom.printable.fBottom, bottom.page.fBottom);
}

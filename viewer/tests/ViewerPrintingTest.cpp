// Printing hand-made viewer files of both editions into PDF files through a
// test printer (letter paper, a quarter-inch margin, 100 pixels an inch):
// every print mode, the resolution rule, the orientation checks, tiled
// sheets with their cut marks, the second side, and prints that fail.
#include "viewer/ViewerPrinting.h"

#include "foundation/UUMemory.h"
#include "framework/AFPrintConfiguration.h"
#include "platform/DrawContext.h"
#include "platform/Gui.h"
#include "platform/Printing.h"
#include "platform/tests/PrintTestSupport.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "viewer/EmailDocument.h"
#include "viewer/ViewerWindow.h"
#include "viewer/tests/ViewerFileFixture.h"
#include "zibs/pages/Project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace viewer {
namespace {

using viewertest::Bytes;

constexpr char kPrinterName[] = "Viewer Test Printer";
constexpr int32_t kDpi = 100;
constexpr int32_t kRasterDpi = 50;

plat::TestPrinter LetterPrinter(std::vector<plat::PrinterResolution> resolutions, double topBottomMarginMm = 6.35) {
    plat::TestPrinter printer;
    printer.device = kPrinterName;
    printer.capabilities.paperCodes = {plat::kPaperLetter};
    printer.capabilities.paperSizes = {plat::PaperSize{2159, 2794}};
    printer.capabilities.resolutions = std::move(resolutions);
    printer.capabilities.landscapeAngle = 90;
    printer.marginLeftMm = printer.marginRightMm = 6.35;
    printer.marginTopMm = printer.marginBottomMm = topBottomMarginMm;
    printer.defaults.paperCode = plat::kPaperLetter;
    printer.defaults.printQuality = printer.defaults.yResolution = kDpi;
    printer.isDefault = true;
    return printer;
}

// The layout record's orientation and print mode put into a file.
Bytes WithLayout(viewertest::Writer w, int16_t orientation, int32_t printMode) {
    const size_t layout = w.marks["layout"];
    w.b[layout + 4] = static_cast<uint8_t>(orientation);
    w.b[layout + 5] = static_cast<uint8_t>(orientation >> 8);
    w.Patch32(layout + 16, printMode);
    return w.b;
}

class ViewerPrintingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sSession = std::make_unique<plat::GuiSession>(); }
    static void TearDownTestSuite() { sSession.reset(); }

    void SetUp() override {
        SetPrintMessageReport([this](int32_t id) { fMessages.push_back(id); });
        fFolder = std::filesystem::temp_directory_path() /
                  ("viewer-print-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(fFolder);
        UseOutput("out.pdf");
        plat::AddTestPrinter(LetterPrinter({{kDpi, kDpi}, {2 * kDpi, 2 * kDpi}}));
    }
    void TearDown() override {
        SetPrintMessageReport(nullptr);
        plat::RemoveTestPrinters();
        ::unsetenv("PC_PDF_OUTPUT");
        std::filesystem::remove_all(fFolder);
    }

    std::string UseOutput(const std::string& name) {
        fPdf = (fFolder / name).string();
        ::setenv("PC_PDF_OUTPUT", fPdf.c_str(), 1);
        return fPdf;
    }

    void Read(const Bytes& bytes) {
        fDocument = std::make_unique<EmailDocument>();
        fBytes = bytes;
        fStream = std::make_unique<UUMemory>(fBytes.data(), static_cast<int32_t>(fBytes.size()));
        ASSERT_TRUE(ReadEmailFile(*fDocument, *fStream));
    }

    // Prints the document through a configuration of the test printer
    // writing into the PDF file: one pass.
    int32_t PrintPassTo(int32_t pass, const std::string& pdf, int32_t* sheets = nullptr) {
        AFPrintConfiguration configuration(nullptr);
        auto names = std::make_unique<plat::PrinterNames>(plat::PrinterNames{plat::kTestDriverName, kPrinterName, pdf});
        auto settings = std::make_unique<plat::PrinterSettings>();
        settings->deviceName = kPrinterName;
        settings->printQuality = settings->yResolution = kDpi;
        configuration.KeepPrinter(std::move(settings), std::move(names));
        configuration.SetOrientation(fDocument->Layout().orientation != 1);
        ViewerPrintJob job(&configuration, *fDocument);
        const int32_t result = job.PrintPass(pass);
        if (sheets != nullptr) *sheets = job.SheetsPrinted();
        return result;
    }

    // True when the first page of the PDF has ink about the point (inches
    // from the paper's top-left corner).
    static bool InkAt(const printtest::Raster& raster, double xInch, double yInch) {
        const int cx = static_cast<int>(xInch * kRasterDpi);
        const int cy = static_cast<int>(yInch * kRasterDpi);
        for (int y = cy - 1; y <= cy + 1; ++y) {
            for (int x = cx - 1; x <= cx + 1; ++x) {
                if (x < 0 || y < 0 || x >= raster.width || y >= raster.height) continue;
                const uint32_t c = raster.At(x, y);
                if (((c >> 16) & 0xFF) < 200 || ((c >> 8) & 0xFF) < 200 || (c & 0xFF) < 200) return true;
            }
        }
        return false;
    }

    printtest::Raster RasterOf(const std::string& pdf) const {
        return printtest::Rasterise(pdf, (fFolder / "page").string(), kRasterDpi);
    }

    static std::unique_ptr<plat::GuiSession> sSession;
    std::filesystem::path fFolder;
    std::string fPdf;
    std::vector<int32_t> fMessages;
    std::unique_ptr<EmailDocument> fDocument;
    Bytes fBytes;
    std::unique_ptr<UUMemory> fStream;
};

std::unique_ptr<plat::GuiSession> ViewerPrintingTest::sSession;

// The photo of page 0 lies at 100..400 of the 1000-unit document; the
// document is stretched onto the paper (mode 0), shrunk into the printable
// area (mode 1) or laid along a strip of 8250 units over the first sheet
// (mode 2: the document is one inch wide there).
TEST_F(ViewerPrintingTest, BothFormsPrintInEveryMode) {
    struct Case {
        int32_t mode;
        bool photoAtLeftInch;  // ink at 0.95 inch across (only the stretched page reaches it)
        bool photoAtMiddle;    // ink at 2.1 inch across
        bool photoAtStrip;     // ink at 0.25 inch across (the strip)
    };
    const Case cases[] = {
        {0, true, true, false},
        {1, false, true, false},
        {2, false, false, true},
        {3, false, false, false},
    };
    for (bool zibsForm : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zibsForm ? "zibs" : "tavik") + " mode " + std::to_string(c.mode));
            fMessages.clear();
            const std::string pdf = UseOutput("mode" + std::to_string(c.mode) + (zibsForm ? "z" : "t") + ".pdf");
            Read(WithLayout(zibsForm ? viewertest::ZibsFile() : viewertest::TavikFile(), 1, c.mode));
            EXPECT_EQ(PrintPages(*fDocument, plat::kNoWindow), AFPrintSession::kPrintDone);
            EXPECT_TRUE(fMessages.empty());
            const printtest::PdfInfo info = printtest::ReadPdfInfo(pdf);
            EXPECT_EQ(info.pages, 1);
            EXPECT_LT(info.width, info.height); // portrait
            const printtest::Raster raster = RasterOf(pdf);
            ASSERT_GT(raster.width, 0);
            EXPECT_EQ(InkAt(raster, 0.95, 2.75), c.photoAtLeftInch);
            EXPECT_EQ(InkAt(raster, 2.1, 2.75), c.photoAtMiddle);
            EXPECT_EQ(InkAt(raster, 0.25, 2.75), c.photoAtStrip);
            // Nothing is drawn on the white of the page between the assets.
            EXPECT_FALSE(InkAt(raster, 4.25, 5.5));
        }
    }
}

TEST_F(ViewerPrintingTest, ResolutionIsTheFinestAtOrBelow180) {
    struct Case {
        std::vector<plat::PrinterResolution> list;
        int16_t x, y; // expected; 300 x 300 is the setting before
    };
    const Case cases[] = {
        {{{300, 300}, {600, 600}}, 300, 300},
        {{{90, 90}, {180, 180}, {360, 360}}, 180, 180},
        {{{150, 150}}, 300, 300},
        {{{180, 90}, {120, 120}, {90, 180}}, 180, 90},
        {{{72, 72}, {150, 100}, {120, 180}, {600, 600}}, 150, 100},
        {{{600, 600}, {181, 90}, {100, 100}}, 100, 100},
        // Finer on one axis only does not replace the choice.
        {{{100, 100}, {150, 90}, {90, 150}}, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.list.size()) + " resolutions, first " + std::to_string(c.list[0].x));
        plat::AddTestPrinter(LetterPrinter(c.list));
        AFPrintConfiguration configuration(nullptr);
        auto names = std::make_unique<plat::PrinterNames>(plat::PrinterNames{plat::kTestDriverName, kPrinterName, fPdf});
        auto settings = std::make_unique<plat::PrinterSettings>();
        configuration.KeepPrinter(std::move(settings), std::move(names));
        ChoosePrintResolution(configuration);
        EXPECT_EQ(configuration.DevMode()->printQuality, c.x);
        EXPECT_EQ(configuration.DevMode()->yResolution, c.y);
    }
}

// A printer whose top and bottom margins are two inches has a landscape
// printable area on portrait paper and the other way round: neither
// orientation can be had, and nothing is printed.
TEST_F(ViewerPrintingTest, RefusedOrientationPrintsNothing) {
    plat::AddTestPrinter(LetterPrinter({{kDpi, kDpi}}, 50.8));
    struct Case {
        int16_t orientation;
        int32_t kind;
        int32_t result;
        std::vector<int32_t> messages;
    };
    const Case cases[] = {
        {1, 7, kPrintPortraitRefused, {kPortraitRefusedMessage}},
        {2, 7, kPrintLandscapeRefused, {kLandscapeRefusedMessage}},
        // This kind prints with the orientation as set, unchecked.
        {1, kUncheckedOrientationKind, AFPrintSession::kPrintDone, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + " kind " + std::to_string(c.kind));
        fMessages.clear();
        const std::string pdf = UseOutput("o" + std::to_string(c.orientation) + "k" + std::to_string(c.kind) + ".pdf");
        Read(WithLayout(viewertest::TavikFile(), c.orientation, 0));
        fDocument->fProjectKind = c.kind;
        EXPECT_EQ(PrintPages(*fDocument, plat::kNoWindow), c.result);
        EXPECT_EQ(fMessages, c.messages);
        EXPECT_EQ(std::filesystem::exists(pdf), c.result == AFPrintSession::kPrintDone);
    }
    // A printer that has both: the layout's orientation decides the paper.
    plat::AddTestPrinter(LetterPrinter({{kDpi, kDpi}}));
    Read(WithLayout(viewertest::TavikFile(), 0, 0));
    EXPECT_EQ(PrintPages(*fDocument, plat::kNoWindow), AFPrintSession::kPrintDone);
    const printtest::PdfInfo info = printtest::ReadPdfInfo(fPdf);
    EXPECT_EQ(info.pages, 1);
    EXPECT_GT(info.width, info.height);
}

// A banner three strips long: the first sheet prints the strip from the
// paper's edge to the printable area's far edge, each later one the next
// printable width; every sheet but the last carries the cut marks two
// pixels inside the printable area's far edge.
TEST_F(ViewerPrintingTest, TiledSheetsCarryCutMarksButTheLast) {
    for (int32_t direction : {2, 1}) {
        SCOPED_TRACE("tile direction " + std::to_string(direction));
        Read(WithLayout(viewertest::TavikFile(), 1, 2));
        fDocument->fTileDirection = direction;
        // Strips of 8250 then 8000 units across, 10750 then 10500 down.
        const int32_t length = direction == 2 ? 20000 : 25000;
        ViewerPane& first = *fDocument->PageAt(0);
        (direction == 2 ? first.fCentreX : first.fCentreY) = length / 2;
        (direction == 2 ? first.fWidth : first.fHeight) = length;

        // Sheet by sheet on pixels the size of the printable area.
        std::vector<bool> more;
        for (int16_t sheet = 0; sheet < 4; ++sheet) {
            std::vector<uint32_t> pixels(800 * 1050, 0xFFFFFFu);
            plat::PixelImage image{pixels.data(), 800, 1050, 800 * 4, 32};
            auto dc = plat::DrawContext::ForPixels(image);
            bool next = true;
            zibs::PrintSheetRequest request;
            request.dotsPerInch = zibs::Pair(kDpi, kDpi);
            request.paperBox = zibs::Box(-25, -25, 825, 1075);
            request.printableBox = zibs::Box(0, 0, 800, 1050);
            request.dc = dc.get();
            request.moreSheets = &next;
            request.sheet = sheet;
            ASSERT_TRUE(fDocument->DrawPrintSheet(request));
            more.push_back(next);
            const auto black = [&](int32_t x, int32_t y) { return (pixels[size_t(y) * 800 + size_t(x)] & 0xFFFFFFu) == 0; };
            if (direction == 2) {
                EXPECT_EQ(black(798, 50), next) << "sheet " << sheet;
                EXPECT_EQ(black(798, 1000), next) << "sheet " << sheet;
                EXPECT_FALSE(black(798, 500));
            } else {
                EXPECT_EQ(black(50, 1048), next) << "sheet " << sheet;
                EXPECT_EQ(black(750, 1048), next) << "sheet " << sheet;
                EXPECT_FALSE(black(400, 1048));
            }
            if (!next) break;
        }
        EXPECT_EQ(more, (std::vector<bool>{true, true, false}));

        // Printed: three sheets, the mark on the first.
        int32_t sheets = 0;
        const std::string pdf = (fFolder / ("banner" + std::to_string(direction) + ".pdf")).string();
        EXPECT_EQ(PrintPassTo(0, pdf, &sheets), AFPrintSession::kPrintDone);
        EXPECT_EQ(sheets, 3);
        EXPECT_EQ(printtest::ReadPdfInfo(pdf).pages, 3);
        const printtest::Raster raster = RasterOf(pdf);
        if (direction == 2) {
            EXPECT_TRUE(InkAt(raster, 8.23, 0.75));
        } else {
            EXPECT_TRUE(InkAt(raster, 0.5, 10.73));
        }
    }
}

// With the second-side flag, pass 0 prints the pages of sheet 0 and pass 1
// those of sheet 1; pages of sheet -1 print in both.
TEST_F(ViewerPrintingTest, SecondPassPrintsTheOtherSide) {
    struct Case {
        int16_t sheet;
        bool inkFirst, inkSecond;
    };
    for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{-1, true, true}}) {
        SCOPED_TRACE("page sheet " + std::to_string(c.sheet));
        Read(WithLayout(viewertest::TavikFile(), 1, 0));
        fDocument->fSecondSide = 1;
        fDocument->PageAt(0)->fSheet = c.sheet;
        const std::string front = (fFolder / "front.pdf").string();
        const std::string back = (fFolder / "back.pdf").string();
        ASSERT_EQ(PrintPassTo(0, front), AFPrintSession::kPrintDone);
        ASSERT_EQ(PrintPassTo(1, back), AFPrintSession::kPrintDone);
        EXPECT_EQ(printtest::ReadPdfInfo(front).pages, 1);
        EXPECT_EQ(printtest::ReadPdfInfo(back).pages, 1);
        EXPECT_EQ(InkAt(RasterOf(front), 2.1, 2.75), c.inkFirst);
        EXPECT_EQ(InkAt(RasterOf(back), 2.1, 2.75), c.inkSecond);
        std::filesystem::remove(front);
        std::filesystem::remove(back);
    }
    // The Print command puts both passes into the one file the PDF printer
    // writes: the first side's sheet, then the second side's.
    for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{-1, true, true}}) {
        SCOPED_TRACE("Print command, page sheet " + std::to_string(c.sheet));
        fMessages.clear();
        std::filesystem::remove(fPdf);
        Read(WithLayout(viewertest::TavikFile(), 1, 0));
        fDocument->fSecondSide = 1;
        fDocument->PageAt(0)->fSheet = c.sheet;
        EXPECT_EQ(PrintPages(*fDocument, plat::kNoWindow), AFPrintSession::kPrintDone);
        EXPECT_TRUE(fMessages.empty());
        EXPECT_EQ(printtest::ReadPdfInfo(fPdf).pages, 2);
        // pdftotext ends every page with a form feed.
        const std::string text = (fFolder / "text.txt").string();
        ASSERT_EQ(std::system(("pdftotext '" + fPdf + "' '" + text + "'").c_str()), 0);
        std::ifstream in(text, std::ios::binary);
        const std::string pages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(std::count(pages.begin(), pages.end(), '\f'), 2);
        EXPECT_EQ(InkAt(RasterOf(fPdf), 2.1, 2.75), c.inkFirst);
        const std::string second = (fFolder / "second.pdf").string();
        ASSERT_EQ(std::system(("pdfseparate -f 2 -l 2 '" + fPdf + "' '" + second + "'").c_str()), 0);
        EXPECT_EQ(InkAt(RasterOf(second), 2.1, 2.75), c.inkSecond);
        std::filesystem::remove(second);
        std::filesystem::remove(text);
    }
    // Without the second-side flag there is one pass.
    Read(WithLayout(viewertest::TavikFile(), 1, 0));
    std::filesystem::remove(fPdf);
    EXPECT_EQ(PrintPages(*fDocument, plat::kNoWindow), AFPrintSession::kPrintDone);
    EXPECT_EQ(printtest::ReadPdfInfo(fPdf).pages, 1);
}

// A print that fails says so once and leaves no file behind: a document
// that cannot be started, a banner whose strips cannot advance, a banner
// longer than any sensible number of sheets, a strip beyond the
// coordinates' range. A failed first side is not followed by the second.
TEST_F(ViewerPrintingTest, FailedPrintReportsAndLeavesNothing) {
    struct Case {
        const char* what;
        bool unwritable;
        int32_t unitsPerInch;
        int32_t bannerLength;
        int32_t pageBoxLeft;
        int32_t result;
        int32_t message;
    };
    const Case cases[] = {
        {"unwritable file", true, 1000, 1000, 0, AFPrintSession::kPrintFailed, kPrintErrorMessage},
        {"no units per inch", false, 0, 1000, 0, AFPrintSession::kPrintPageFailed, kDrawingFailedMessage},
        {"endless banner", false, 1000, 2000000000, 0, AFPrintSession::kPrintPageFailed, kDrawingFailedMessage},
        {"strip past the coordinates", false, 2000000000, 1000, 10, AFPrintSession::kPrintPageFailed,
         kDrawingFailedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fMessages.clear();
        const std::string pdf =
            c.unwritable ? (fFolder / "missing" / "out.pdf").string() : UseOutput(std::string(c.what) + ".pdf");
        ::setenv("PC_PDF_OUTPUT", pdf.c_str(), 1);
        Read(WithLayout(viewertest::TavikFile(), 1, c.unwritable ? 0 : 2));
        fDocument->fSecondSide = 1;
        fDocument->fUnitsPerInch = c.unitsPerInch;
        fDocument->fPageBox.fLeft = c.pageBoxLeft;
        fDocument->PageAt(0)->fCentreX = c.bannerLength / 2;
        fDocument->PageAt(0)->fWidth = c.bannerLength;
        EXPECT_EQ(PrintPages(*fDocument, plat::kNoWindow), c.result);
        EXPECT_EQ(fMessages, std::vector<int32_t>{c.message});
        EXPECT_FALSE(std::filesystem::exists(pdf));
        EXPECT_TRUE(std::filesystem::is_empty(fFolder)) << "a file was left";
    }
}

// The window's Print button prints the open document; afterwards the window
// takes input again and no status dialog is left.
TEST_F(ViewerPrintingTest, PrintButtonPrintsTheOpenDocument) {
    const std::string path = (fFolder / "mail.tbm").string();
    {
        const Bytes bytes = WithLayout(viewertest::ZibsFile(), 1, 0);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    EmailDocument document;
    ViewerWindow window(document);
    ASSERT_TRUE(window.Create());
    ASSERT_TRUE(window.OpenDocument(path));
    const size_t windowsBefore = plat::ThreadWindows(plat::WindowThreadId(window.Window())).size();
    plat::SendToWindow(window.Window(), plat::kMsgCommand, plat::MakeLongParam(kPrintId, 0),
                       plat::ToParam(window.Control(kPrintId)));
    EXPECT_TRUE(fMessages.empty());
    EXPECT_TRUE(plat::IsWindowEnabled(window.Window()));
    EXPECT_EQ(plat::ThreadWindows(plat::WindowThreadId(window.Window())).size(), windowsBefore);
    EXPECT_EQ(printtest::ReadPdfInfo(fPdf).pages, 1);
    EXPECT_TRUE(InkAt(RasterOf(fPdf), 2.1, 2.75));
}

} // namespace
} // namespace viewer

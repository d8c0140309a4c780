/*
 * Prints small documents through a session class made for the tests and checks the result codes,
 * the pages asked for, the files left behind and the measures reported. A configuration takes up
 * the default printer when it is built, and a session is then built on that configuration.
 * PrintDocument runs a whole document and calls back into PrintPage for each page, while
 * StartDocument, StartSheet, EndSheet and EndDocument do the same in single steps and must be
 * called in that order. The measures come from a printer set up by the test, so they can be worked
 * out by hand.
 */
#include "tavik/engine/MMPrintSession.h"

#include "platform/DrawContext.h"
#include "platform/Printing.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"
#include "tavik/engine/tests/PrintFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using tavik::MMPrintConfiguration;
using tavik::MMPrintSession;

// Pages and copies as set; each printed page is noted, drawn on, and
// `onPage` may do more or fail it.
class PageSession : public MMPrintSession {
public:
    PageSession(MMPrintConfiguration* configuration, int16_t pages) : MMPrintSession(configuration), fPages(pages) {}
    int16_t PageCount() override { return fPages; }
    bool PrintPage(int16_t page) override {
        // Noted before fOnPage has its say, so a page that then fails is in the list too.
        fPrinted.push_back(page);
        if (PageDC()) PageDC()->FillBox(plat::Box{0, 0, 50, 50}, plat::RgbColour(0, 0, 0));
        // An empty std::function throws when called, so without a callback the page simply counts
        // as printed.
        return fOnPage ? fOnPage(page) : true;
    }
    // Counts the calls, so a test can tell that a failed page is reported once and not again for
    // the document.
    void PageFailed() override { ++fFailedHooks; }

    int16_t fPages;
    std::vector<int16_t> fPrinted;
    // Returning false makes the page fail. Assigning nullptr takes the callback away again.
    std::function<bool(int16_t)> fOnPage;
    int fFailedHooks = 0;
};

// Every test prints into a PDF file of its own folder; the default printer
// is the PDF printer writing there.
class MMPrintSessionTest : public taviktest::PrintFolder {};

TEST_F(MMPrintSessionTest, TheDefaultPrinterPrintsEveryPageOfTheDocument) {
    // The page count and page size are read back with pdfinfo, so the test depends on that
    // program.
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    MMPrintConfiguration configuration;
    ASSERT_TRUE(configuration.HasDevMode());
    // For this printer the port is the path of the file to be written, which a later test uses to
    // send a document somewhere else.
    EXPECT_EQ(configuration.DevNames()->port, fOutput);
    configuration.SetPaperSize(MMPrintConfiguration::kPaperA4);
    PageSession session(&configuration, 2);
    ASSERT_NE(session.DC(), nullptr);
    EXPECT_EQ(session.ReductionDivisor(), 1);
    EXPECT_EQ(session.WholeBand(), 1);
    // PageDC() is there only while a page is being printed: this callback sees it set, and once
    // the document is done it is null again.
    session.fOnPage = [&](int16_t) {
        EXPECT_NE(session.PageDC(), nullptr);
        return true;
    };
    EXPECT_EQ(session.PrintDocument("Two pages"), MMPrintSession::kPrintDone);
    // Pages are numbered from 0.
    EXPECT_EQ(session.fPrinted, (std::vector<int16_t>{0, 1}));
    EXPECT_EQ(session.PageDC(), nullptr);
    const printtest::PdfInfo info = printtest::ReadPdfInfo(fOutput);
    EXPECT_EQ(info.pages, 2);
    // A4 is 210 x 297 mm, and 210 / 25.4 * 72 gives 595.3 points, 297 / 25.4 * 72 gives 841.9.
    EXPECT_NEAR(info.width, 595.3, 0.5);
    EXPECT_NEAR(info.height, 841.9, 0.5);
}

TEST_F(MMPrintSessionTest, FailuresAndCancellingEndTheDocument) {
    MMPrintConfiguration configuration;
    ASSERT_TRUE(configuration.HasDevMode());
    {
        // A document that cannot be started prints no page.
        MMPrintConfiguration unwritable;
        // The folder in this path does not exist, so the failure comes at the start of the
        // document, before any page is asked for.
        unwritable.DevNames()->port = fPath + "missing/folder/out.pdf";
        PageSession session(&unwritable, 2);
        EXPECT_EQ(session.PrintDocument("Nowhere"), MMPrintSession::kPrintFailed);
        EXPECT_TRUE(session.fPrinted.empty());
    }
    {
        // A page that cannot be drawn abandons the document; the session can
        // print again afterwards.
        PageSession session(&configuration, 3);
        // Fails the middle page of three. Page 2 must then never be asked for, which is why the
        // list ends at 1.
        session.fOnPage = [](int16_t page) { return page != 1; };
        EXPECT_EQ(session.PrintDocument("Broken"), MMPrintSession::kPrintPageFailed);
        EXPECT_EQ(session.fPrinted, (std::vector<int16_t>{0, 1}));
        EXPECT_EQ(session.fFailedHooks, 1);
        // Abandoning the document also means that no partly printed file stays behind.
        EXPECT_FALSE(std::filesystem::exists(fOutput));
        // Without this, page 1 would fail again in the second run.
        session.fOnPage = nullptr;
        EXPECT_EQ(session.PrintDocument("Again"), MMPrintSession::kPrintDone);
        // A document started again writes the next file.
        EXPECT_TRUE(std::filesystem::exists(fPath + "out-2.pdf"));
    }
    {
        // The single steps: the cancel flag ends the sheet with 2.
        PageSession session(&configuration, 1);
        ASSERT_EQ(session.StartDocument("Steps"), MMPrintSession::kPrintDone);
        ASSERT_EQ(session.StartSheet(), MMPrintSession::kPrintDone);
        EXPECT_EQ(session.EndSheet(), MMPrintSession::kPrintDone);
        ASSERT_EQ(session.StartSheet(), MMPrintSession::kPrintDone);
        // Set while a sheet is open, so it is EndSheet that has to notice it. The flag stays set,
        // and StartSheet answers the same until a new document clears it.
        session.SetCancelled(true);
        EXPECT_EQ(session.EndSheet(), MMPrintSession::kPrintCancelled);
        EXPECT_EQ(session.StartSheet(), MMPrintSession::kPrintCancelled);
        // The cancelled document was abandoned: a new one starts.
        ASSERT_EQ(session.StartDocument("Steps again"), MMPrintSession::kPrintDone);
        EXPECT_FALSE(session.Cancelled());
        ASSERT_EQ(session.StartSheet(), MMPrintSession::kPrintDone);
        EXPECT_EQ(session.EndSheet(), MMPrintSession::kPrintDone);
        EXPECT_EQ(session.EndDocument(), MMPrintSession::kPrintDone);
        // The document was closed by the call before, so there is none left to end.
        EXPECT_EQ(session.EndDocument(), MMPrintSession::kPrintFailed);
    }
    {
        // Without a printer nothing can be started.
        MMPrintConfiguration none;
        // Takes the default printer away again. A session on such a configuration can still be
        // built and asked for its measures, which are then 0.
        none.KeepPrinter(nullptr, nullptr);
        EXPECT_FALSE(none.HasDevMode());
        PageSession session(&none, 1);
        EXPECT_EQ(session.DC(), nullptr);
        EXPECT_EQ(session.ReductionDivisor(), 0);
        EXPECT_EQ(session.PrintDocument("None"), MMPrintSession::kPrintFailed);
        EXPECT_EQ(session.Dpi().fX, 0);
        EXPECT_EQ(session.PrintableSize().fY, 0);
        // The same configuration object can be filled again after it had no printer.
        none.ReadDefaultPrinter();
        EXPECT_TRUE(none.HasDevMode());
    }
}

TEST_F(MMPrintSessionTest, TheMeasuresFollowTheSettings) {
    plat::TestPrinter printer;
    printer.device = "Bordered";
    printer.capabilities.resolutions = {{300, 300}, {600, 600}, {600, 1200}};
    printer.capabilities.landscapeAngle = 90;
    printer.marginLeftMm = 10.0;
    printer.marginTopMm = 5.0;
    printer.marginRightMm = 10.0;
    printer.marginBottomMm = 5.0;
    printer.defaults.paperCode = plat::kPaperA4;
    printer.defaults.printQuality = 300;
    printer.defaults.yResolution = 300;
    // The printer must be the default and be added before the configuration is built, because that
    // is when the configuration picks its printer.
    printer.isDefault = true;
    plat::AddTestPrinter(printer);

    MMPrintConfiguration configuration;
    ASSERT_TRUE(configuration.HasDevMode());
    ASSERT_EQ(configuration.DevNames()->device, "Bordered");
    ASSERT_EQ(configuration.ResolutionCount(), 3);
    tavik::MMPrintMeasure listed[3];
    ASSERT_EQ(configuration.Resolutions(3, listed), 3);
    EXPECT_EQ(listed[2].fX, 600);
    EXPECT_EQ(listed[2].fY, 1200);
    tavik::MMPrintMeasure first;
    // The first argument is the room in the array, and the result is the number of entries
    // written: 1 here, although the printer has three.
    EXPECT_EQ(configuration.Resolutions(1, &first), 1);
    EXPECT_EQ(first.fX, 300);

    {
        PageSession session(&configuration, 1);
        EXPECT_TRUE(session.IsPortrait());
        EXPECT_EQ(session.Dpi().fX, 300);
        EXPECT_EQ(session.Dpi().fY, 300);
        // 210 mm at 300 dpi is 210 / 25.4 * 300 = 2480 dots, and 297 mm is 3508. The margins of 10
        // and 5 mm come to 118 and 59 dots.
        EXPECT_NEAR(session.PhysicalSize().fX, 2480, 1);
        EXPECT_NEAR(session.PhysicalSize().fY, 3508, 1);
        EXPECT_NEAR(session.PhysicalOffset().fX, 118, 1);
        EXPECT_NEAR(session.PhysicalOffset().fY, 59, 1);
        // Both margins come off each side, 2 * 118 across and 2 * 59 down. Each may be rounded,
        // hence the wider tolerance.
        EXPECT_NEAR(session.PrintableSize().fX, 2480 - 236, 2);
        EXPECT_NEAR(session.PrintableSize().fY, 3508 - 118, 2);
    }
    configuration.SetLandscape(true);
    configuration.SetResolution(600, 600);
    configuration.SetPaperSize(MMPrintConfiguration::kPaperLetter);
    EXPECT_EQ(configuration.DevMode()->paperCode, plat::kPaperLetter);
    {
        PageSession session(&configuration, 1);
        EXPECT_FALSE(session.IsPortrait());
        EXPECT_EQ(session.Dpi().fX, 600);
        // Letter is 8.5 x 11 inches, or 5100 x 6600 dots at 600 dpi; landscape swaps the two.
        EXPECT_EQ(session.PhysicalSize().fX, 6600);
        EXPECT_EQ(session.PhysicalSize().fY, 5100);
        // Measures past int16 are clamped rather than wrapped.
        configuration.SetResolution(4800, 4800);
        // The settings changed after this session was built, so its DC is made anew before
        // measuring. The long side is then 11 * 4800 = 52800 dots, which would wrap to -12736 in
        // an int16.
        session.RecreateDC();
        EXPECT_EQ(session.Dpi().fX, 4800);
        EXPECT_EQ(session.PhysicalSize().fX, INT16_MAX);
    }
}

} // namespace

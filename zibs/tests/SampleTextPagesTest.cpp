// The sample disc's text and calendar slots end to end, with the real
// rich-text control on a stage thread: a greeting card with a styled
// headline, a banner whose headline is drawn from glyph outlines across its
// sheets, and a wall calendar whose month and weekday names come from the
// script file's names leaf, once from the disc (English) and once from a
// German names leaf. Each page is written as a PNG picture and printed into
// a PDF file in <build>/zibs/pages/; poppler's tools read the PDF files back.

#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalTextAsset.h"
#include "zibs/pages/CalendarNames.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"

#include "foundation/UUMemory.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "framework/tests/RichTextProxyFixture.h"
#include "platform/Folders.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/tests/SampleDisc.h"
#include "zibs/tests/SamplePrinting.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace zibs {
namespace {

// Every headline these tests build is set in this face, so the tests check that the test fonts are
// present before they start.
constexpr const char* kFace = "DejaVu Sans";

// What pdftotext reads from the PDF file.
std::string PdfText(const std::string& pdf) {
    // Stays empty when the pipe cannot be opened or the tool writes nothing. An empty text makes a
    // search for an expected word fail, but lets a check for an absent word pass, so each absence
    // check needs a presence check beside it.
    std::string text;
    std::FILE* pipe = ::popen(("pdftotext -enc UTF-8 '" + pdf + "' - 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    // The buffer has no terminating zero, so each block is appended with its own length; a count
    // of 0 ends the loop.
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

// The disc is expensive enough to share: it is built once for the suite and reached through
// statics, while the text control is made anew for each test. Work on the control goes through
// Step, which runs it on the stage thread; the code after a Step relies on its result being ready.
class SampleTextPagesTest : public proxytest::ProxyStageTest {
protected:
    static void SetUpTestSuite() {
        sDisc = new test::SampleDisc;
        // The loader, the layouts and the records are borrowed from the disc and are valid only as
        // long as it is.
        sLoader = sDisc->Loader();
        sLayouts = &sDisc->Layouts();
        sRecords = &sDisc->Records();
        // The closing slash lets the helpers append a bare file name.
        sOutput = plat::ProgramFolder() + "pages/";
        fs::create_directories(sOutput);
        AddSamplePrinter();
    }
    static void TearDownTestSuite() {
        plat::RemoveTestPrinters();
        // The names object is shared by the whole process, so it goes back to an empty state
        // before the disc its names were loaded from is deleted.
        TheCalendarNames() = CalendarNames();
        delete sDisc;
        sDisc = nullptr;
        sLoader = nullptr;
    }

    void SetUp() override {
        // A fatal failure here keeps GoogleTest from running the test body, so no test has to
        // check the disc again.
        ASSERT_NE(sLoader, nullptr) << "build the target disc-zibs-II first";
        ProxyStageTest::SetUp();
        // An ASSERT in the base class only leaves the base class's own SetUp, so its failure has
        // to be asked for here before the stage is used.
        if (HasFatalFailure()) return;
        Step([&] { fProxy = new TSMRichTextProxyMolecule(fScene, UUBox(0, 0, 300, 200), true); });
        ASSERT_NE(fProxy, nullptr);
        SetDrawingTextProxy(fProxy);
        // Loading the disc's names for every test keeps the German names of the calendar test from
        // reaching another test.
        TheCalendarNames().Load(MakeLeafID(0, kCalendarNamesLeaf));
    }
    void TearDown() override {
        // The drawing code must let go of the control before the control is deleted, and the stage
        // must still be running for that deletion, so the base class comes last.
        SetDrawingTextProxy(nullptr);
        Step([&] { delete fProxy; });
        ProxyStageTest::TearDown();
    }

    // The control's rich text of a text in one style.
    std::string RichTextOf(const char* text, int16_t size, bool bold, uint8_t red, uint8_t green, uint8_t blue) {
        // The control itself does the conversion: styled text is written into it and its RTF is
        // read back. When the styled text cannot be made, the ASSERT leaves only the lambda and
        // the caller gets an empty string.
        std::string rich;
        Step([&] {
            StyleInfo style;
            style.SetFace(kFace);
            style.fSize = size;
            style.fJustification = 1;
            style.fBold = bold;
            style.fColour = MMColor::MMColorFromRGB(red, green, blue);
            std::unique_ptr<::TSMStyledText> styled = ::TSMStyledText::Create(text, &style, 256, 32, 100000);
            ASSERT_NE(styled, nullptr);
            fProxy->WriteStyledText(*styled);
            FSGrowableMemory out(1024, 1024);
            fProxy->WriteRTF(out);
            // The length comes from the stream's size, not from a terminating zero.
            rich.assign(reinterpret_cast<const char*>(out.Data()), static_cast<size_t>(out.Size()));
        });
        return rich;
    }

    // The editor's box of the text as the design screen shows its page, at
    // 72 pixels an inch, widened for a banner's one line.
    static void ScreenTextBox(TXTAsset& text, int32_t widen = 1) {
        // Layout boxes count 1000 units to the inch, so a box 5000 units wide becomes 5000 * 72 /
        // 1000 = 360 pixels, or 1440 with widen 4. Dividing last keeps the fraction until the end.
        // Only the width is widened.
        const Box box = text.Box();
        text.SetTextBox(Box(0, 0, box.Width() * 72 * widen / 1000, box.Height() * 72 / 1000));
    }

    // The page drawn at 60 dpi as a PNG file; answers the ink share of the
    // asset's box on it.
    double RenderPage(Project& project, int32_t page, const Asset& asset, const std::string& stem) {
        const Box sheet = project.ScaleBoxToResolution(60, project.PageBox());
        CentredBoxMapping mapping;
        mapping.SetSourceBox(project.PageBox());
        mapping.SetDestinationBox(sheet);
        std::unique_ptr<MMSurface> picture;
        Step([&] { picture = project.Pane(page)->RenderFaceBitmap(mapping, false); });
        // A share of zero fails the caller's lower limit, so a missing picture shows up as a
        // failed test.
        if (picture == nullptr) return 0.0;
        EXPECT_TRUE(WritePngOverWhite(*picture, sOutput + stem + ".png"));
        Pane* pane = project.Pane(page);
        // A second mapping leads from the pane's own outer box, with its rotation, to the pixels
        // of the picture. It places the asset's box where the asset was drawn, so that ink
        // elsewhere on the page does not count.
        CentredBoxMapping own;
        own.SetSourceBox(pane->OuterBox());
        own.SetDestinationBox(picture->Bounds());
        own.SetAngle(pane->Rotation());
        Box box;
        const Box assetBox = asset.Box();
        own.MapBoxes(&box, &assetBox, 1);
        return InkedShare(*picture, box);
    }

    // Prints the project into the PDF file on the stage thread; answers the
    // sheets printed.
    int32_t Print(Project& project, const std::string& pdf, bool landscape) {
        // A PDF file left by an earlier run must not pass for the result of this one.
        fs::remove(pdf);
        auto configuration = SampleConfiguration(pdf, landscape);
        // The session gets a bare pointer to the configuration, which is declared first and so is
        // destroyed after the session.
        SheetSession session(configuration.get(), project);
        EXPECT_NE(session.DC(), nullptr);
        // ASSERT needs a function that returns void, so the missing context is reported by EXPECT
        // and left by hand with no sheets printed.
        if (session.DC() == nullptr) return 0;
        const PrintSheetRequest paper = SheetSession::Request(session.DC()->Capabilities());
        int32_t result = -1;
        Step([&] {
            // The project is fitted to the paper before the sheets are printed and its face
            // layouts are restored after them, all in one step on the stage thread, so the caller
            // gets the project back in its screen form.
            project.FitToPrinter(paper.dotsPerInch, paper.paperBox, paper.printableBox);
            result = session.PrintSheets(1);
            project.RestoreFaceLayouts();
        });
        EXPECT_EQ(result, AFPrintSession::kPrintDone);
        return session.fSheets;
    }

    // Owned by the suite: made in SetUpTestSuite and deleted in TearDownTestSuite.
    static inline test::SampleDisc* sDisc = nullptr;
    static inline ScriptLoader* sLoader = nullptr;
    static inline LayoutList* sLayouts = nullptr;
    static inline LayoutRecordList* sRecords = nullptr;
    static inline std::string sOutput;
    // Owned by the fixture, and both made and deleted on the stage thread.
    TSMRichTextProxyMolecule* fProxy = nullptr;
};

TEST_F(SampleTextPagesTest, AGreetingCardWithAStyledHeadlinePrintsItsText) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    NEED_MACHINE(testsupport::MissingProgram("pdftotext"));
    Project project(*sLayouts, *sRecords);
    project.SetProjectKind(0);
    ASSERT_GT(project.PaneCount(), 0);
    Pane* front = project.Pane(0);
    TXTAsset* headline = front->TextAssetOfSlot(Pane::kTextSlot);
    ASSERT_NE(headline, nullptr);
    ScreenTextBox(*headline);
    headline->SetText(RichTextOf("Happy Birthday", 28, true, 0, 0, 160).c_str());
    ASSERT_TRUE(headline->HasText());

    // More than 2 percent of the headline's box must be inked, which an empty box cannot reach.
    EXPECT_GT(RenderPage(project, 0, *headline, "card-headline"), 0.02) << "the headline inks its box";
    const std::string pdf = sOutput + "card-headline.pdf";
    EXPECT_EQ(Print(project, pdf, true), 1);
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Happy Birthday"), std::string::npos) << text;
    // The headline is blue on the printed sheet.
    const printtest::Raster raster = printtest::Rasterise(pdf, sOutput + "card-headline-sheet", kPrinterDpi);
    ASSERT_GT(raster.width, 0);
    int64_t blue = 0;
    for (int32_t y = 0; y < raster.height; ++y)
        for (int32_t x = 0; x < raster.width; ++x) {
            const uint32_t c = raster.At(x, y);
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The headline's 0, 0,
            // 160 passes; white paper fails on red and green, black on blue, and a pale letter
            // edge on its high red and green.
            if ((c & 0xFF) > 100 && ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80) ++blue;
        }
    EXPECT_GT(blue, 100);
}

TEST_F(SampleTextPagesTest, ABannerDrawsItsHeadlineFromGlyphOutlinesAcrossItsSheets) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    NEED_MACHINE(testsupport::MissingProgram("pdftoppm"));
    Project project(*sLayouts, *sRecords);
    project.SetProjectKind(Pane::kBannerKind);
    Pane* page = project.Pane(0);
    TXTAsset* text = page->TextAssetOfSlot(Pane::kTextSlot);
    ASSERT_NE(text, nullptr);
    // Four times the width gives the banner's headline room on one line.
    ScreenTextBox(*text, 4);
    text->SetText(RichTextOf("WELCOME HOME", 72, true, 160, 0, 0).c_str());
    // Starts as true, so the check fails if the step never sets it.
    bool tooLong = true;
    Step([&] { tooLong = text->IsBannerTextTooLong(); });
    EXPECT_FALSE(tooLong);

    EXPECT_GT(RenderPage(project, 0, *text, "banner-headline"), 0.02);
    const std::string pdf = sOutput + "banner-headline.pdf";
    const int32_t sheets = Print(project, pdf, true);
    EXPECT_GE(sheets, 2) << "a banner runs over several sheets";
    const printtest::PdfInfo info = printtest::ReadPdfInfo(pdf);
    // The file must hold as many pages as the session says it printed.
    EXPECT_EQ(info.pages, sheets);
    // Red outline letters on more than one sheet.
    int32_t sheetsWithLetters = 0;
    for (int32_t s = 0; s < info.pages; ++s) {
        const std::string one = sOutput + "banner-headline-" + std::to_string(s) + ".pdf";
        // Page numbers of pdfseparate start at 1, so s = 0 takes out page 1.
        const std::string command = "pdfseparate -f " + std::to_string(s + 1) + " -l " + std::to_string(s + 1) + " '" +
                                    pdf + "' '" + one + "' 2>/dev/null";
        // A page that cannot be taken out adds nothing to the count; the final check still needs
        // two sheets with letters.
        if (std::system(command.c_str()) != 0) continue;
        const printtest::Raster raster = printtest::Rasterise(one, sOutput + "banner-headline-sheet" + std::to_string(s), 40);
        int64_t red = 0;
        for (int32_t y = 0; y < raster.height; ++y)
            for (int32_t x = 0; x < raster.width; ++x) {
                const uint32_t c = raster.At(x, y);
                if (((c >> 16) & 0xFF) > 100 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80) ++red;
            }
        // A limit of 50 pixels at 40 dpi keeps a few stray red pixels from counting as letters.
        if (red > 50) ++sheetsWithLetters;
        fs::remove(one);
    }
    EXPECT_GE(sheetsWithLetters, 2);
}

TEST_F(SampleTextPagesTest, AWallCalendarPrintsTheNamesOfItsScriptFile) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    NEED_MACHINE(testsupport::MissingProgram("pdftotext"));
    struct Case {
        const char* stem;
        bool german;
        const char* month;
        const char* weekday;
        const char* otherMonth; // a name that must not show
    };
    // "February" contains "Februar", so the English case looks for the German name with a space
    // after it, which the English word never matches. The German case can look for the whole
    // English word.
    const Case cases[] = {
        {"wall-calendar-english", false, "February", "Sunday", "Februar "},
        {"wall-calendar-german", true, "Februar", "Sonntag", "February"},
    };
    const std::string folder = plat::ProgramFolder() + "pages/german-names/";
    fs::create_directories(folder);
    // Declared outside the block that fills it, because the loader has to stay open while the
    // second case loads its names.
    std::unique_ptr<ScriptLoader> german;
    {
        // The names leaf a German disc carries, with its own file number.
        scenefixture::LeafWriter w;
        const int names = w.Typed();
        // Twelve months come first, then seven weekdays from Sunday. The hex escape in the third
        // name ends at the r, which is not a hex digit.
        const char* texts[] = {"Januar",   "Februar", "M\x8Arz",   "April",    "Mai",     "Juni",
                               "Juli",     "August",  "September", "Oktober",  "November", "Dezember",
                               "Sonntag",  "Montag",  "Dienstag",  "Mittwoch", "Donnerstag", "Freitag",
                               "Samstag"};
        w.LeafRow(names, 0, w.Strings({"Sans"}));
        w.LeafRow(names, 1, w.Strings({"Serif"}));
        // Rows 0 and 1 are taken, so the names start at row 2: February is row 3, December row 13,
        // Sunday row 14 and Saturday row 20.
        for (int i = 0; i < 19; ++i) w.LeafRow(names, static_cast<uint16_t>(2 + i), w.Strings({texts[i]}));
        // File number 7 keeps the leaf's ID apart from those of the disc, which uses 0.
        german = w.Write(folder, "German.mms", 7);
        ASSERT_NE(german, nullptr);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        // Each case loads its own names before its project is built, so the calendar is laid out
        // with them and the order of the cases does not matter.
        TheCalendarNames().Load(c.german ? MakeLeafID(7, 0) : MakeLeafID(0, kCalendarNamesLeaf));
        Project project(*sLayouts, *sRecords);
        project.SetProjectKind(Pane::kCalendarKind);
        ASSERT_GE(project.PaneCount(), 1);
        Pane* pane = project.Pane(0);
        // Both calls set February 2026, but month and year stand at different places in the two
        // argument lists.
        pane->SetCalendarDate(Pane::kCalendarSlot, 1, 2, 2026, false);
        pane->SetCalendarTextDate(Pane::kCalendarTextSlot, 2, 2026, 1, false);
        pane->ApplyLayout(Pane::kResetPhotos);
        Asset* grid = pane->FindAssetOfKind(Pane::kCalendarSlot, false);
        ASSERT_NE(grid, nullptr);
        EXPECT_GT(RenderPage(project, 0, *grid, c.stem), 0.01);
        const std::string pdf = sOutput + c.stem + ".pdf";
        EXPECT_EQ(Print(project, pdf, false), 1);
        const std::string text = PdfText(pdf);
        EXPECT_NE(text.find(c.month), std::string::npos) << text;
        EXPECT_NE(text.find(c.weekday), std::string::npos) << text;
        EXPECT_EQ(text.find(c.otherMonth), std::string::npos) << text;
        // February 2026 has 28 days: the last day is printed, a 29th not.
        EXPECT_NE(text.find("28"), std::string::npos) << text;
        // The year 2026 contains neither 28 nor 29, so it cannot disturb these two searches.
        EXPECT_EQ(text.find("29"), std::string::npos) << text;
    }
    // The loader is closed before the folder with its file is removed.
    german.reset();
    fs::remove_all(folder);
}

} // namespace
} // namespace zibs

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

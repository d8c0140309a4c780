/*
 * Checks the printing layer by its visible results: paper sizes, the printer list, files written
 * by the PDF printer, and print and modeless dialogs answered from a script. Document tests go
 * through StartDocument, StartPage, EndPage and EndDocument into a scratch folder, and two of them
 * read the finished files back with pdfinfo. Environment variables steer where output and settings
 * go. Dialog tests compare the log with the script's answers, so the order of calls in a test must
 * match the order of its script lines.
 */
#include "platform/Printing.h"

#include "platform/Control.h"
#include "platform/DialogScript.h"
#include "platform/DrawContext.h"
#include "platform/MessageQueue.h"
#include "platform/PrintDocument.h"
#include "platform/Settings.h"
#include "platform/Window.h"
#include "platform/tests/DialogScriptTestSupport.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace plat;

using testsupport::ScopedEnvironment;
using testsupport::TempFolder;

// Dialog script and log of one test.
class ScriptedDialogs {
public:
    // The folder member is built before this body runs and destroyed after the destructor's body,
    // so script and log have a place on disk for as long as the script is in use.
    explicit ScriptedDialogs(const std::string& script) { testsupport::UseDialogScript(fFolder, script); }
    ~ScriptedDialogs() { testsupport::UseNoDialogScript(); }
    std::vector<std::string> Lines() const { return testsupport::ReadLines(fFolder.File("log")); }

private:
    TempFolder fFolder;
};

using printtest::PdfInfo;
using printtest::ReadPdfInfo;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

constexpr double kPointsPerMm = 72.0 / 25.4;

// --- Papers ---------------------------------------------------------------------------------

TEST(Papers, CodesMapToTheirSizes) {
    struct Case {
        int16_t code;
        // Width then height: Letter, 8.5 x 11 inches, is 2159 x 2794. Ledger is the one case wider
        // than it is high, so its numbers must not be swapped to look like the others.
        PaperSize tenths;
    };
    const Case cases[] = {
        {kPaperLetter, {2159, 2794}},     {kPaperLegal, {2159, 3556}},      {kPaperA4, {2100, 2970}},
        {kPaperA3, {2970, 4200}},         {kPaperA5, {1480, 2100}},         {kPaperLedger, {4318, 2794}},
        {kPaperExecutive, {1842, 2667}},  {kPaperEnvelope10, {1048, 2413}}, {kPaperEnvelopeDL, {1100, 2200}},
        {kPaperEnvelopeC5, {1620, 2290}}, {kPaperB5, {1820, 2570}},         {kPaperJapanesePostcard, {1000, 1480}},
        {kPaperA6, {1050, 1480}},
    };
    for (const Case& c : cases) {
        const Paper* paper = FindPaper(c.code);
        ASSERT_NE(paper, nullptr) << c.code;
        EXPECT_EQ(TenthsOfMm(*paper), c.tenths) << paper->name;
    }
    EXPECT_EQ(FindPaper(0), nullptr);
    EXPECT_EQ(FindPaper(kPaperUser), nullptr) << "a custom paper has no size of its own";
    EXPECT_EQ(FindPaper(-1), nullptr);

    // Listed once each, by increasing code.
    const std::vector<Paper>& papers = KnownPapers();
    // Strictly less, so that comparing neighbours rules out a wrong order and a code listed twice.
    for (size_t i = 1; i < papers.size(); ++i) EXPECT_LT(papers[i - 1].code, papers[i].code);
}

// --- Printers -------------------------------------------------------------------------------

TEST(Printers, ThePdfPrinterIsListedLastAndIsTheDefaultOnABareMachine) {
    TempFolder folder;
    const std::string output = folder.Path() + "out.pdf";
    ScopedEnvironment env("PC_PDF_OUTPUT", output.c_str());

    const std::vector<PrinterInfo> printers = Printers();
    ASSERT_EQ(printers.size(), 1u) << "the tests see no print service (PrintTestSupport.h)";
    const PrinterInfo& pdf = printers.back();
    EXPECT_TRUE(pdf.isPdf);
    EXPECT_EQ(pdf.names, (PrinterNames{kPdfDriverName, kPdfDeviceName, output}));
    int defaults = 0;
    for (const PrinterInfo& p : printers) defaults += p.isDefault ? 1 : 0;
    EXPECT_EQ(defaults, 1);

    PrinterNames names;
    PrinterSettings settings;
    ASSERT_TRUE(DefaultPrinter(names, settings));
    EXPECT_TRUE(pdf.isDefault);
    EXPECT_EQ(names, pdf.names);
    EXPECT_EQ(settings.deviceName, kPdfDeviceName);
    EXPECT_EQ(settings.orientation, kOrientationPortrait);
    EXPECT_TRUE(settings.paperCode == kPaperA4 || settings.paperCode == kPaperLetter);
    EXPECT_EQ(settings.printQuality, 300);
    // The mask limits the check to these three bits: each must be set, while further bits may be
    // set without failing the test.
    EXPECT_EQ(settings.fields & (kSettingOrientation | kSettingPaperSize | kSettingPrintQuality),
              kSettingOrientation | kSettingPaperSize | kSettingPrintQuality);
}

// Goes from the weakest source to the strongest and leaves the weaker ones in place, so a changed
// answer shows that the new source wins. Home and configuration folders point into the scratch
// folder to keep the user's own settings out of the result.
TEST(Printers, ThePdfFileComesFromTheVariableThenTheSettingThenTheDocumentsFolder) {
    TempFolder folder;
    ScopedEnvironment home("HOME", folder.Path().c_str());
    ScopedEnvironment xdgConfig("XDG_CONFIG_HOME", (folder.Path() + "xdg").c_str());
    ScopedEnvironment config("PC_CONFIG_HOME", (folder.Path() + "config").c_str());
    ScopedEnvironment variable("PC_PDF_OUTPUT", nullptr);

    // Without a documents folder: the home folder.
    EXPECT_EQ(PdfOutputPath(), folder.Path() + "Printout.pdf");
    // The same call answers differently once this folder exists, so the path must be worked out
    // afresh and not remembered.
    std::filesystem::create_directory(folder.Path() + "Documents");
    EXPECT_EQ(PdfOutputPath(), folder.Path() + "Documents/Printout.pdf");

    SettingsKey key;
    ASSERT_TRUE(key.Create(SettingsRoot::kUser, {"Platform", "Printing"}));
    ASSERT_EQ(key.SetString("PDF Output", "/somewhere/set.pdf"), SettingsResult::kOk);
    EXPECT_EQ(PdfOutputPath(), "/somewhere/set.pdf");

    setenv("PC_PDF_OUTPUT", "/elsewhere/env.pdf", 1);
    EXPECT_EQ(PdfOutputPath(), "/elsewhere/env.pdf");
    setenv("PC_PDF_OUTPUT", "", 1);
    EXPECT_EQ(PdfOutputPath(), "/somewhere/set.pdf") << "an empty variable names nothing";
}

TEST(Printers, ThePdfPrinterOffersEveryKnownPaperAndCustomSizes) {
    PrinterCapabilities caps;
    ASSERT_TRUE(QueryPrinterCapabilities(PrinterNames{kPdfDriverName, kPdfDeviceName, "/tmp/x.pdf"}, caps));
    ASSERT_EQ(caps.paperCodes.size(), caps.paperSizes.size());
    ASSERT_EQ(caps.paperCodes.size(), KnownPapers().size() + 1);
    // Stops one short of the end, since the last code is kPaperUser, for which FindPaper gives
    // null. Adding to i instead of subtracting from size() avoids a wrap to a huge number on an
    // empty list.
    for (size_t i = 0; i + 1 < caps.paperCodes.size(); ++i)
        EXPECT_EQ(caps.paperSizes[i], TenthsOfMm(*FindPaper(caps.paperCodes[i])));
    EXPECT_EQ(caps.paperCodes.back(), kPaperUser);
    EXPECT_EQ(caps.paperSizes.back(), PaperSize{});
    EXPECT_EQ(caps.resolutions,
              (std::vector<PrinterResolution>{{150, 150}, {300, 300}, {600, 600}, {1200, 1200}}));
    EXPECT_EQ(caps.landscapeAngle, 90);

    // caps still holds the PDF printer's answer here, so the empty list checked next shows that a
    // failed query clears its output and leaves no stale papers behind.
    EXPECT_FALSE(QueryPrinterCapabilities(PrinterNames{"nothing", "No Such Printer", ""}, caps));
    EXPECT_TRUE(caps.paperCodes.empty());
    EXPECT_FALSE(QueryPrinterCapabilities(PrinterNames{kCupsDriverName, "No Such Printer", ""}, caps));
    EXPECT_EQ(CreatePrinterDocument(PrinterNames{kCupsDriverName, "No Such Printer", ""}, PrinterSettings{}), nullptr);
}

// --- Documents of the PDF printer -------------------------------------------------------------

PrinterSettings Settings(int16_t paper, bool landscape, int16_t dpi = 300) {
    // The dpi goes into both printQuality and yResolution so that the two directions agree; 0
    // gives 300 dpi, as the default-dpi case below expects. For kPaperUser the caller has to add
    // the paper's width and length, in tenths of a millimetre.
    PrinterSettings settings;
    settings.paperCode = paper;
    settings.orientation = landscape ? kOrientationLandscape : kOrientationPortrait;
    settings.printQuality = settings.yResolution = dpi;
    return settings;
}

TEST(PrinterDocuments, SettingsGiveThePageThePdfHas) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    TempFolder folder;
    struct Case {
        const char* name;
        PrinterSettings settings;
        double widthMm, heightMm; // of the turned page
        int dpi;
    };
    PrinterSettings custom = Settings(kPaperUser, false);
    custom.paperWidth = 1000;
    custom.paperLength = 1500;
    PrinterSettings unknown = Settings(999, false);
    PrinterSettings defaultDpi = Settings(kPaperA5, false, 0);
    const Case cases[] = {
        {"a4", Settings(kPaperA4, false), 210, 297, 300},
        {"letter-landscape", Settings(kPaperLetter, true, 150), 279.4, 215.9, 150},
        {"custom", custom, 100, 150, 300},
        {"unknown-is-letter", unknown, 215.9, 279.4, 300},
        {"default-dpi", defaultDpi, 148, 210, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path() + c.name + ".pdf";
        auto document = CreatePrinterDocument(PrinterNames{kPdfDriverName, kPdfDeviceName, path}, c.settings);
        ASSERT_NE(document, nullptr);
        const DeviceCaps caps = document->Capabilities();
        EXPECT_EQ(caps.dpiX, c.dpi);
        // Qt rounds page sizes to whole points.
        EXPECT_NEAR(caps.physicalWidth, c.widthMm / 25.4 * c.dpi, 3.0);
        // In dots: 297 mm at 300 dpi is about 3507.9. Rounding to a whole point shifts a side by
        // up to half a point, 300 / 72 / 2 or about 2.1 dots, which the tolerance of 3 covers.
        EXPECT_NEAR(caps.physicalHeight, c.heightMm / 25.4 * c.dpi, 3.0);
        EXPECT_EQ(caps.physicalOffsetX, 0);
        EXPECT_EQ(caps.width, caps.physicalWidth) << "the PDF printer prints to the edge";
        ASSERT_TRUE(document->StartDocument(c.name));
        for (int page = 0; page < 3; ++page) {
            DrawContext* dc = document->StartPage();
            ASSERT_NE(dc, nullptr);
            dc->FillBox(Box{0, 0, 100, 100}, RgbColour(0, 0, 255));
            ASSERT_TRUE(document->EndPage());
        }
        ASSERT_TRUE(document->EndDocument());
        // Read after EndDocument, when the file is complete. Its sizes are in points: the 148 mm
        // of A5 are about 419.53, and a page rounded to 420 still lies within the 0.5 allowed.
        const PdfInfo info = ReadPdfInfo(path);
        EXPECT_EQ(info.pages, 3);
        EXPECT_NEAR(info.width, c.widthMm * kPointsPerMm, 0.5);
        EXPECT_NEAR(info.height, c.heightMm * kPointsPerMm, 0.5);
    }
}

TEST(PrinterDocuments, TheAbortProcedureStopsTheDocumentAtTheEndOfAPage) {
    TempFolder folder;
    const std::string path = folder.Path() + "aborted.pdf";
    auto document = CreatePrinterDocument(PrinterNames{kPdfDriverName, kPdfDeviceName, path}, Settings(kPaperA4, false));
    ASSERT_NE(document, nullptr);
    int asked = 0;
    // Answers true to the first question and false to the second, since the counter is raised
    // before it is compared with 2. EndPage is what asks, so the first page ends normally and the
    // second aborts the document.
    document->SetAbortProcedure([&] { return ++asked < 2; });
    ASSERT_TRUE(document->StartDocument("aborted"));
    ASSERT_NE(document->StartPage(), nullptr);
    EXPECT_TRUE(document->EndPage());
    ASSERT_NE(document->StartPage(), nullptr);
    EXPECT_FALSE(document->EndPage()) << "the procedure said stop";
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(Exists(path)) << "an aborted document leaves no file";
    EXPECT_EQ(document->StartPage(), nullptr) << "the document has ended";
    EXPECT_FALSE(document->EndDocument());
}

TEST(PrinterDocuments, LaterDocumentsWriteNewFilesAndEmptyOnesNone) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    TempFolder folder;
    const std::string path = folder.Path() + "job.pdf";
    auto document = CreatePrinterDocument(PrinterNames{kPdfDriverName, kPdfDeviceName, path}, Settings(kPaperA4, false));
    ASSERT_NE(document, nullptr);
    // The empty third document uses up its number without leaving a file, so the names that result
    // are job.pdf, job-2.pdf and job-4.pdf.
    const int pagesOf[] = {2, 1, 0, 3};
    for (int pages : pagesOf) {
        ASSERT_TRUE(document->StartDocument("job"));
        for (int page = 0; page < pages; ++page) {
            ASSERT_NE(document->StartPage(), nullptr);
            ASSERT_TRUE(document->EndPage());
        }
        EXPECT_TRUE(document->EndDocument());
    }
    EXPECT_EQ(ReadPdfInfo(path).pages, 2);
    EXPECT_EQ(ReadPdfInfo(folder.Path() + "job-2.pdf").pages, 1);
    EXPECT_FALSE(Exists(folder.Path() + "job-3.pdf")) << "a document without pages prints nothing";
    EXPECT_EQ(ReadPdfInfo(folder.Path() + "job-4.pdf").pages, 3);
}

// --- The print dialog --------------------------------------------------------------------------

TEST(PrintDialog, UnderTheScriptTheDialogAnswersFromItsLine) {
    TempFolder folder;
    const std::string output = folder.Path() + "dialog.pdf";
    ScopedEnvironment env("PC_PDF_OUTPUT", output.c_str());
    // Five scripted calls meet these four lines. A line of the wrong kind or with an answer not
    // offered is used up as well; otherwise later calls would meet the same line again and the log
    // would differ.
    ScriptedDialogs dialogs("printdialog ok\nprintdialog Cancel\nmessagebox ok\nprintdialog maybe\n");

    PrinterNames names;
    PrinterSettings settings;
    PrintDialogRequest request;
    request.flags = kPrintDialogNoSelection | kPrintDialogPageNumbers;
    request.toPage = 4;
    request.maxPage = 4;
    EXPECT_TRUE(RunPrintDialog(kNoWindow, request, names, settings));
    EXPECT_EQ(names.driver, kPdfDriverName) << "no printer given: the default one";
    EXPECT_EQ(names.port, output);
    // The request came in with this flag set; an ok from the script clears it, so the caller sees
    // no page range chosen even though toPage is 4.
    EXPECT_EQ(request.flags & kPrintDialogPageNumbers, 0u) << "the whole range";
    EXPECT_EQ(request.copies, 1);

    request.flags = kPrintDialogPrintSetup;
    EXPECT_FALSE(RunPrintDialog(kNoWindow, request, names, settings));
    EXPECT_FALSE(RunPrintDialog(kNoWindow, request, names, settings)) << "a line of another kind";
    EXPECT_FALSE(RunPrintDialog(kNoWindow, request, names, settings)) << "an answer not offered";
    EXPECT_FALSE(RunPrintDialog(kNoWindow, request, names, settings)) << "no line left";

    // Asking for the default printer shows nothing and takes no line.
    PrinterNames defaults;
    PrintDialogRequest returnDefault;
    returnDefault.flags = kPrintDialogReturnDefault;
    EXPECT_TRUE(RunPrintDialog(kNoWindow, returnDefault, defaults, settings));
    EXPECT_EQ(defaults.driver.empty(), false);

    const std::vector<std::string> expected = {
        "printdialog kind=print printer=\"PDF File\" copies=1 pages=1-4 -> ok",
        "printdialog kind=setup printer=\"PDF File\" copies=1 pages=1-4 -> cancel",
        "printdialog kind=setup printer=\"PDF File\" copies=1 pages=1-4 -> cancel (script: next line is "
        "\"messagebox ok\")",
        "printdialog kind=setup printer=\"PDF File\" copies=1 pages=1-4 -> cancel (script: answer \"maybe\" not "
        "offered)",
        "printdialog kind=setup printer=\"PDF File\" copies=1 pages=1-4 -> cancel (script: no line left)",
    };
    EXPECT_EQ(dialogs.Lines(), expected);
}

// --- Modeless dialogs ---------------------------------------------------------------------------

DialogTemplate StatusLike() {
    DialogTemplate t;
    t.caption = "Working";
    t.box = Box{10, 10, 130, 71};
    t.fontFace = "MS Sans Serif";
    t.items = {
        {2, DialogItemKind::kPushButton, "&Cancel", Box{36, 40, 86, 54}},
        {101, DialogItemKind::kCentredText, "<description>", Box{6, 22, 114, 34}},
    };
    return t;
}

struct Command {
    uint16_t id;
    uint16_t code;
};

class ModelessDialog : public testsupport::GuardedTest {
protected:
    // Makes the dialog; its procedure notes every command.
    WindowHandle Make(const DialogTemplate& t = StatusLike()) {
        // The procedure captures this, so the fixture has to outlive the dialogs' use of it.
        // Returning true claims the command; other messages get false.
        return CreateModelessDialog(t, kNoWindow, [this](WindowHandle, uint32_t message, WParam wParam, LParam) {
            if (message != kMsgCommand) return false;
            // The low 16 bits of wParam hold the item's id and the high 16 the notification code:
            // 0x00050002 would be noted as id 2, code 5.
            fCommands.push_back(Command{static_cast<uint16_t>(wParam & 0xFFFF), static_cast<uint16_t>(wParam >> 16)});
            return true;
        });
    }
    // Reads what the thread has waiting, the dialog's messages through
    // IsDialogMessage.
    void Pump(WindowHandle dialog) {
        // Ends when nothing is waiting. A message is dispatched to its window only if
        // IsDialogMessage did not take it; doing both would handle it twice.
        Message m;
        while (PeekNextMessage(m))
            if (!IsDialogMessage(dialog, m)) DispatchToWindow(m);
    }
    std::vector<Command> fCommands;
};

TEST_F(ModelessDialog, ItemsAreMadeFromTheTemplateAndButtonsReportTheirIds) {
    testsupport::WindowSweep sweep;
    const WindowHandle dialog = Make();
    ASSERT_NE(dialog, kNoWindow);
    EXPECT_EQ(WindowTitle(dialog), "Working");
    EXPECT_TRUE(IsWindowVisible(dialog));
    // 120 x 61 dialog units.
    EXPECT_EQ(ClientBox(dialog).Width(), 180);
    // A dialog unit is a quarter of the font's average character width across and an eighth of its
    // height down. The expected numbers fit a 6 x 13 font: 120 x 6 / 4 = 180, and 61 x 13 / 8 =
    // 99.1, cut to 99.
    EXPECT_EQ(ClientBox(dialog).Height(), 99);
    const WindowHandle cancel = DialogItemOf(dialog, 2);
    const WindowHandle text = DialogItemOf(dialog, 101);
    ASSERT_NE(cancel, kNoWindow);
    ASSERT_NE(text, kNoWindow);
    EXPECT_EQ(DialogItemOf(dialog, 7), kNoWindow);
    EXPECT_EQ(WindowParent(cancel), dialog);
    EXPECT_EQ(ControlText(text), "<description>");
    EXPECT_TRUE(SetControlText(text, "Report"));
    EXPECT_EQ(ControlText(text), "Report");

    EXPECT_TRUE(ClickButton(cancel));
    Pump(dialog);
    ASSERT_EQ(fCommands.size(), 1u);
    EXPECT_EQ(fCommands[0].id, 2);
    EXPECT_EQ(fCommands[0].code, kButtonClicked);

    // Escape and closing the window press Cancel too; the dialog stays.
    PostToWindow(dialog, kMsgKeyDown, kKeyEscape, 0);
    // Both messages are only posted here and are handled in the Pump below, which brings the count
    // from one command to three.
    PostToWindow(dialog, kMsgClose, 0, 0);
    Pump(dialog);
    EXPECT_EQ(fCommands.size(), 3u);
    EXPECT_TRUE(WindowExists(dialog));

    // Messages of other windows are not the dialog's.
    const WindowHandle other = testsupport::MakeWindow(testsupport::RegisterTestClass({}), 0, Box{0, 0, 10, 10});
    Message foreign;
    foreign.window = other;
    EXPECT_FALSE(IsDialogMessage(dialog, foreign));
    EXPECT_TRUE(DestroyWindow(dialog));
    EXPECT_EQ(DialogItemOf(dialog, 2), kNoWindow);
}

TEST_F(ModelessDialog, TheScriptPressesAButtonAtTheNextRead) {
    testsupport::WindowSweep sweep;
    // An answer is matched to a button's caption without its & and regardless of case: cancel
    // presses &Cancel, and the log shows Cancel. The word none leaves the dialog unpressed.
    ScriptedDialogs dialogs("dialog cancel\ndialog none\ndialog Retry\n");
    const WindowHandle pressed = Make();
    ASSERT_NE(pressed, kNoWindow);
    EXPECT_TRUE(fCommands.empty()) << "not before the owner thread reads";
    Pump(pressed);
    ASSERT_EQ(fCommands.size(), 1u);
    EXPECT_EQ(fCommands[0].id, 2);

    fCommands.clear();
    const WindowHandle left = Make();
    const WindowHandle notOffered = Make();
    const WindowHandle noLine = Make();
    // This first Pump may already read messages of all three dialogs, since it takes what waits
    // for the thread. Their captions are equal, so the log proves the order of the answers and not
    // which dialog got which.
    Pump(left);
    Pump(notOffered);
    Pump(noLine);
    EXPECT_TRUE(fCommands.empty());
    const std::vector<std::string> expected = {
        "dialog caption=\"Working\" -> \"Cancel\"",
        "dialog caption=\"Working\" -> none",
        "dialog caption=\"Working\" -> none (script: answer \"Retry\" not offered)",
        "dialog caption=\"Working\" -> none (script: no line left)",
    };
    EXPECT_EQ(dialogs.Lines(), expected);
}

TEST(DialogTemplates, RegisteredTemplatesAreFoundByNumber) {
    EXPECT_FALSE(FindDialogTemplate(9001));
    // The registry outlives a test, so the number is taken out again at the end; otherwise a
    // repeated run in the same process would fail the first check above.
    RegisterDialogTemplate(9001, StatusLike());
    DialogTemplate found;
    ASSERT_TRUE(FindDialogTemplate(9001, &found));
    EXPECT_EQ(found.caption, "Working");
    EXPECT_EQ(found.items.size(), 2u);
    DialogTemplate other = StatusLike();
    other.caption = "Replaced";
    RegisterDialogTemplate(9001, other);
    ASSERT_TRUE(FindDialogTemplate(9001, &found));
    EXPECT_EQ(found.caption, "Replaced");
    EXPECT_TRUE(RemoveDialogTemplate(9001));
    EXPECT_FALSE(RemoveDialogTemplate(9001));
    EXPECT_FALSE(FindDialogTemplate(9001));
}

} // namespace

// The program has a main of its own because its tests are started through RunGuiTests and not
// through gtest's stock main.
int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

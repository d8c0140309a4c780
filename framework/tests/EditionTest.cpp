// The running edition and edition Plinkoro's print status dialog: in that
// edition the dialog shows texts 900 to 902 of the text table in place of its
// template's (caption, Cancel button, item 100); a text the table lacks keeps
// the template's; every other edition keeps the template's texts.

#include "framework/Edition.h"

#include "framework/AFPrintConfiguration.h"
#include "framework/AFPrintSession.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Control.h"
#include "platform/Printing.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using frameworktest::DialogLog;
using frameworktest::EditionTexts;
using frameworktest::TempFolder;

// The texts the status dialog shows while its one page prints.
struct StatusTexts {
    // Read back from the dialog's window title; the other three fields come from its items.
    std::string caption;
    std::string cancel;
    std::string title;
    std::string document;
};

// A session whose page draws nothing and instead reads the status dialog back. The reading has to
// happen inside PrintPage, which PrintDocument calls while the dialog is up; once PrintDocument
// has returned it is too late to ask.
class StatusSession : public AFPrintSession {
public:
    explicit StatusSession(AFPrintConfiguration* configuration) : AFPrintSession(configuration, MMPalette256{}) {}
    bool PrintPage(int16_t) override {
        const plat::WindowHandle dialog = StatusDialog();
        fSeen.caption = plat::WindowTitle(dialog);
        fSeen.cancel = plat::ControlText(plat::DialogItemOf(dialog, kStatusCancelItem));
        fSeen.title = plat::ControlText(plat::DialogItemOf(dialog, kStatusTitleItem));
        fSeen.document = plat::ControlText(plat::DialogItemOf(dialog, kStatusDescriptionItem));
        // True reports the page as printed, so that PrintDocument can end with kPrintDone, which
        // PrintOnePage expects.
        return true;
    }
    // Filled by PrintPage and read after PrintDocument returns. If no page were printed the four
    // texts would stay empty and the comparisons in the tests would fail.
    StatusTexts fSeen;
};

class EditionTest : public testsupport::GuardedTest {
protected:
    // The members are initialised before this body runs, so fOutput already holds its path
    // although it is declared further down.
    EditionTest() { setenv("PC_PDF_OUTPUT", fOutput.c_str(), 1); }
    ~EditionTest() override {
        // The edition is state of the whole process, not of the fixture. Tests that switch it
        // would otherwise hand their edition on to the next test, and the first test expects to
        // start in kFenk.
        SetEditionKind(EditionKind::kFenk);
        unsetenv("PC_PDF_OUTPUT");
    }

    // Prints one page on the PDF printer and answers what the status dialog
    // showed meanwhile.
    StatusTexts PrintOnePage() {
        AFPrintConfiguration configuration(nullptr);
        configuration.KeepPrinter(std::make_unique<plat::PrinterSettings>(),
                                  std::make_unique<plat::PrinterNames>(
                                      plat::PrinterNames{plat::kPdfDriverName, plat::kPdfDeviceName, fOutput}));
        // The session keeps working with the configuration through a plain pointer, so the
        // configuration is declared first and destroyed last.
        StatusSession session(&configuration);
        // EXPECT_EQ and not ASSERT_EQ, because a fatal assertion can't be used in a function that
        // returns a value. After a failure the caller still gets whatever was seen.
        EXPECT_EQ(session.PrintDocument("Card"), AFPrintSession::kPrintDone);
        return session.fSeen;
    }

    // Must stay above fOutput, whose initialiser asks it for the path.
    TempFolder fFolder;
    std::string fOutput = fFolder.Path() + "out.pdf";
    testsupport::WindowSweep fSweep;
};

TEST_F(EditionTest, FenkUnlessTheProgramSaysOtherwise) {
    EXPECT_EQ(CurrentEditionKind(), EditionKind::kFenk);
    SetEditionKind(EditionKind::kKorvad);
    EXPECT_EQ(CurrentEditionKind(), EditionKind::kKorvad);
}

// The lower half of a Fenk number is one higher than in the other two editions, and Korvad also
// has another upper half: 0x06B0000D becomes 0x0064000C in Korvad and 0x06B0000C in Plinkoro. A
// number that can't be carried over gives -1.
TEST_F(EditionTest, EffectSoundsOfEachEditionAreFenksNumberedItsWay) {
    struct Case {
        int32_t fenk;
        int32_t korvad;
        int32_t plinkoro;
    };
    const Case cases[] = {
        {0x06B0000D, 0x0064000C, 0x06B0000C}, // refused placement
        {0x06B00015, 0x00640014, 0x06B00014}, // resize loop
        {0x06B00011, 0x00640010, 0x06B00010}, // one step forward
        {-1, -1, -1},
        {0x06B00000, -1, -1},  // nothing below the first entry
        {0x00010005, -1, -1},  // not an effect sound
    };
    for (const Case& c : cases) {
        SetEditionKind(EditionKind::kFenk);
        // In Fenk itself a number comes back unchanged, even 0x00010005, which the other editions
        // answer with -1.
        EXPECT_EQ(EditionSoundID(c.fenk), c.fenk);
        SetEditionKind(EditionKind::kKorvad);
        EXPECT_EQ(EditionSoundID(c.fenk), c.korvad) << std::hex << c.fenk;
        SetEditionKind(EditionKind::kPlinkoro);
        EXPECT_EQ(EditionSoundID(c.fenk), c.plinkoro) << std::hex << c.fenk;
    }
}

TEST_F(EditionTest, OnlyPlinkoroTakesTipsFromItsTextTableAndKeepsTheFixedTextWhereTheTableHasNone) {
    // The table stays installed through all four cases, so the first two rows show that Fenk and
    // Korvad pass it over even though it has a text 263.
    const EditionTexts texts("263, \"Close This Page\"\n");
    struct Case {
        EditionKind edition;
        uint32_t number;
        std::string expected;
    };
    const Case cases[] = {
        {EditionKind::kFenk, 263, "Close"},
        {EditionKind::kKorvad, 263, "Close"},
        {EditionKind::kPlinkoro, 263, "Close This Page"},
        {EditionKind::kPlinkoro, 262, "Close"}, // not in the table
    };
    for (const Case& c : cases) {
        SetEditionKind(c.edition);
        EXPECT_EQ(EditionTableText("Close", c.number), c.expected) << static_cast<int>(c.edition) << " " << c.number;
    }
}

TEST_F(EditionTest, PlinkorosPrintStatusDialogShowsTexts900To902) {
    const std::string script = "dialog none\ndialog none\ndialog none\n";
    DialogLog log(&script);
    const EditionTexts texts("900, \"Printing your project\"\n901, \"Stop\"\n902, \"Please wait\"\n");

    // Another edition: the template's texts.
    StatusTexts seen = PrintOnePage();
    EXPECT_EQ(seen.caption, "Print Status");
    EXPECT_EQ(seen.cancel, "Cancel");
    EXPECT_EQ(seen.document, "Card");

    SetEditionKind(EditionKind::kPlinkoro);
    // PrintOnePage makes a new session each time, so the second dialog is built after the switch
    // of edition.
    seen = PrintOnePage();
    EXPECT_EQ(seen.caption, "Printing your project");
    EXPECT_EQ(seen.cancel, "Stop");
    EXPECT_EQ(seen.title, "Please wait");
    EXPECT_EQ(seen.document, "Card") << "the document's name stays in item 101";
}

TEST_F(EditionTest, ATextTheTableLacksKeepsTheTemplatesText) {
    const std::string script = "dialog none\n";
    DialogLog log(&script);
    // Only the Cancel button's text is given. Caption and title must fall back each on its own,
    // without dragging the button back to the template's text.
    const EditionTexts texts("901, \"Stop\"\n");
    SetEditionKind(EditionKind::kPlinkoro);
    const StatusTexts seen = PrintOnePage();
    EXPECT_EQ(seen.caption, "Print Status");
    EXPECT_EQ(seen.cancel, "Stop");
    EXPECT_EQ(seen.title, "Printing");
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

// The design scene's project operations and page commands on the headless
// design screen (a greeting card): saving and opening (also a damaged
// file), a save that fails, leaving, clearing, the next layout, copying a
// page, the preview, printing to a PDF test printer and the e-mail program.
// The questions are answered by the dialog script.
#include "zibs/tests/DesignSceneFixture.h"

#include "foundation/UUMemory.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/ProjectFile.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/preview/ProjectPrinting.h"
#include "zibs/tests/SamplePrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace zibs {
namespace {

using designfixture::DesignSceneTest;
using designfixture::TestDesignScene;
using designfixture::kCardKind;

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Also passed to the TXTAsset constructor, so the asset that PageText inserts is one that later
// lookups by this number find again.
constexpr int32_t kTextSlot = 3;

// Serialises the project into memory, so one comparison of two results covers everything the
// project file stores. A null buffer gives an empty vector; the expectation on the write keeps two
// failed writes from passing as equal projects.
Bytes Written(Project& project) {
    FSGrowableMemory memory(1024, 4096);
    EXPECT_TRUE(WriteProjectFile(project, memory));
    const uint8_t* data = memory.Data();
    return data != nullptr ? Bytes(data, data + memory.Size()) : Bytes();
}

// A file that cannot be opened also gives an empty vector, so a caller comparing two results
// should first check that the old one has content.
Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page's text in slot 3, put there when it has none.
TXTAsset* PageText(int32_t pane) {
    Pane* page = TheProject().Pane(pane);
    EXPECT_NE(page, nullptr);
    // gtest's ASSERT macros return void and cannot be used in a function that returns a pointer,
    // hence the expectation followed by a return by hand.
    if (page == nullptr) return nullptr;
    auto* text = dynamic_cast<TXTAsset*>(page->FindAssetOfKind(kTextSlot, true));
    // The page takes ownership of the new asset; the pointer handed back is only borrowed and is
    // good for as long as the page keeps that asset.
    if (text == nullptr) text = static_cast<TXTAsset*>(page->InsertInLayoutOrder(std::make_unique<TXTAsset>(kTextSlot)));
    EXPECT_NE(text, nullptr);
    return text;
}

// The page's text as it is stored; empty when it has none.
std::string TextOf(int32_t pane) {
    // Unlike PageText this never inserts anything, so checking a text leaves the project as it
    // was. A missing page, a missing asset and a null text all come back as the same empty string.
    const Pane* page = TheProject().Pane(pane);
    const auto* text = page != nullptr ? dynamic_cast<const TXTAsset*>(page->FindAssetOfKind(kTextSlot, true)) : nullptr;
    return text != nullptr && text->Text() != nullptr ? std::string(text->Text()) : std::string();
}

// A text as the editor stores it.
std::string Rich(const std::string& plain) { return "{\\rtf1 " + plain + "}"; }

// The log lines of message boxes only.
std::vector<std::string> MessageBoxes(const frameworktest::DialogLog& log) {
    std::vector<std::string> boxes;
    for (const std::string& line : log.Lines()) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test; "messagebox" further along a line does not count.
        if (line.rfind("messagebox", 0) == 0) boxes.push_back(line);
    }
    return boxes;
}

bool Has(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

// Files written while it lives fail beyond the limit (as on a full disk);
// the limit goes with it.
class FileSizeLimit {
public:
    // The limit and the signal handler belong to the whole process, so any other file written
    // meanwhile is limited too. Keep the object's scope down to the one operation that should
    // fail.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &fOld);
        // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit
        // returns an error instead, which is what the save code has to handle. This comes before
        // the limit is lowered so that no write can raise the signal in between.
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fOld;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The reverse of the constructor's order: the limit goes up while the signal is still
        // ignored, and only then does the old handler return.
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }
    // A copy would put the old limit back when the first of the two objects ended, while the other
    // was still meant to hold it down.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit fOld{};
    void (*fOldHandler)(int) = nullptr;
};

class DesignSceneProjectTest : public DesignSceneTest {
protected:
    // Both settings outlive the scene. The print command set by the printing test captures that
    // test's locals by reference, and they are gone by now, so it is replaced by an empty one
    // before the stage is taken down.
    void TearDown() override {
        SetProjectPrintCommand({});
        DesignScene::SetKeepState(false);
        DesignSceneTest::TearDown();
    }
    std::string Path(const char* name) const { return fFolder.File(name); }

    // gtest builds a new fixture object for each test, so no test finds another's files here; the
    // count of files after the failed saves relies on that. As a member it also outlives TearDown.
    testsupport::TempFolder fFolder;
};

TEST_F(DesignSceneProjectTest, SaveThenOpenGivesBackTheProject) {
    PageText(0)->SetText(Rich("Happy birthday").c_str());
    // Moves the page on from its starting layout, so the comparison after opening covers the
    // layout as well as the text.
    Send(DesignScene::kEventNextLayout, -1);
    TheProject().MarkChanged();
    const Bytes saved = Written(TheProject());

    const std::string path = Path("card.kvt");
    // The answers are used in the order the scene asks: this name for the save, then No to the
    // question about changes, then the same name for the open.
    std::string script = "filedialog " + path + "\n";
    // Opening the modified project asks first; No opens without saving.
    script += "messagebox no\nfiledialog " + path + "\n";
    frameworktest::DialogLog log(&script);
    Send(DesignScene::kEventSave, -1);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(TheProject().IsChanged());
    EXPECT_EQ(TheProject().FileName(), "card.kvt");
    EXPECT_EQ(TheProject().Folder(), fFolder.Path());

    // Text, layout and current page all move away from the saved state, so an open that did
    // nothing or restored only a part would show up below.
    PageText(0)->SetText(Rich("Something else").c_str());
    TheProject().Pane(1)->NextLayout();
    TheProject().SetCurrentPane(1);
    TheProject().MarkChanged();
    Send(DesignScene::kEventOpen, -1);

    EXPECT_EQ(Written(TheProject()), saved);
    EXPECT_EQ(TextOf(0), Rich("Happy birthday"));
    EXPECT_FALSE(TheProject().IsChanged());
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    EXPECT_EQ(fDesign->PageMolecule()->GetPane(), TheProject().CurrentPane());
    const std::vector<std::string> boxes = MessageBoxes(log);
    // One box in the whole run: the question before opening. Neither the save nor the open
    // reported an error.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Has(boxes[0], "buttons=yes-no-cancel")) << boxes[0];
}

TEST_F(DesignSceneProjectTest, OpeningAnotherKindLoadsItsScreen) {
    const std::string path = Path("poster.kvt");
    {
        Project poster;
        // A kind other than the fixture's card, so opening the file has to change the screen as
        // well as the pages. The poster object is gone before the open, and only the file carries
        // its state.
        poster.SetProjectKind(20);
        ASSERT_GT(poster.PaneCount(), 0);
        ASSERT_TRUE(SaveProjectFileTo(poster, UUDirectory(fFolder.Path().c_str()), "poster.kvt"));
    }
    std::string script = "filedialog " + path + "\n";
    frameworktest::DialogLog log(&script);
    Send(DesignScene::kEventOpen, -1);
    EXPECT_EQ(TheProject().GetKind(), 20);
    // The card was not marked as changed, so nothing is asked before it is replaced.
    EXPECT_TRUE(MessageBoxes(log).empty());
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    EXPECT_EQ(fDesign->PageMolecule()->GetPane(), TheProject().Pane(0));
    EXPECT_EQ(PageLabel(), "1 / " + std::to_string(TheProject().PaneCount()));
}

TEST_F(DesignSceneProjectTest, ADamagedFileIsToldAndTheProjectStays) {
    PageText(0)->SetText(Rich("Keep me").c_str());
    const Bytes before = Written(TheProject());
    // Compared as a pointer later: the molecule must still hold this very page, not a rebuilt one
    // with equal content.
    Pane* shown = fDesign->PageMolecule()->GetPane();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The three cases fail at different depths: no data, data of the wrong form, and the first
    // half of a valid file, which starts correctly and only then runs out.
    const Case cases[] = {
        {"empty", ""},
        {"garbage", "not a project file at all"},
        {"cut", std::string(reinterpret_cast<const char*>(before.data()), before.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("damaged.kvt");
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before the scene opens it. Truncating clears the previous case's content, as
        // the name is reused.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        std::string script = "filedialog " + path + "\nmessagebox ok\n";
        frameworktest::DialogLog log(&script);
        Send(DesignScene::kEventOpen, -1);
        EXPECT_EQ(Written(TheProject()), before);
        EXPECT_EQ(fDesign->PageMolecule()->GetPane(), shown);
        const std::vector<std::string> boxes = MessageBoxes(log);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(Has(boxes[0], "buttons=ok")) << boxes[0];
        // The project has never been saved, so a failed open must not leave it with the damaged
        // file's name.
        EXPECT_TRUE(TheProject().FileName().empty());
    }
    // A cancelled dialog changes nothing and says nothing.
    std::string script = "filedialog cancel\n";
    frameworktest::DialogLog log(&script);
    Send(DesignScene::kEventOpen, -1);
    EXPECT_EQ(Written(TheProject()), before);
    EXPECT_TRUE(MessageBoxes(log).empty());
}

TEST_F(DesignSceneProjectTest, AFailedSaveKeepsTheOldFileAndLeavingStays) {
    // A long text makes a file far over the limit below.
    PageText(0)->SetText(Rich(std::string(6000, 'a')).c_str());
    const std::string path = Path("card.kvt");
    {
        std::string script = "filedialog " + path + "\n";
        frameworktest::DialogLog log(&script);
        ASSERT_TRUE(fDesign->SaveProject());
    }
    const Bytes old = FileBytes(path);
    // Guards the test itself: if the first file fitted into 4096 bytes, the longer text below
    // might fit too and the save would not fail.
    ASSERT_GT(old.size(), 4096u);
    PageText(0)->SetText(Rich(std::string(7000, 'b')).c_str());
    TheProject().MarkChanged();

    // Leaving (events 30 and 56) and the countdown's leaving: Yes saves,
    // the save fails, Cancel gives up retrying; the scene stays.
    for (const int32_t event : {DesignScene::kEventLeave, DesignScene::kEventLeaveToo, DesignScene::kEventCountdown}) {
        SCOPED_TRACE(event);
        // Retry makes the save run a second time under the same limit, so it fails again; that
        // gives three boxes in all, the question and two failures.
        std::string script = "messagebox yes\nfiledialog " + path + "\nmessagebox retry\nmessagebox cancel\n";
        frameworktest::DialogLog log(&script);
        {
            const FileSizeLimit limit(4096);
            Send(event, -1);
            // The countdown needs time to pass before it leaves. The time is added inside the
            // block, since after it the limit is lifted and the save would succeed.
            if (event == DesignScene::kEventCountdown) fDesign->AddElapsedTime(1000);
        }
        EXPECT_TRUE(fDesign->fScenes.empty());
        EXPECT_EQ(FileBytes(path), old);
        EXPECT_TRUE(TheProject().IsChanged());
        const std::vector<std::string> boxes = MessageBoxes(log);
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_TRUE(Has(boxes[0], "buttons=yes-no-cancel")) << boxes[0];
        EXPECT_TRUE(Has(boxes[1], "buttons=retry-cancel")) << boxes[1];
        EXPECT_TRUE(Has(boxes[2], "buttons=retry-cancel")) << boxes[2];
    }
    // Nothing of a temporary file is left beside the old one.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fFolder.Path())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);

    // Cancel stays; No leaves without saving.
    std::string script = "messagebox cancel\nmessagebox no\n";
    frameworktest::DialogLog log(&script);
    Send(DesignScene::kEventLeave, -1);
    EXPECT_TRUE(fDesign->fScenes.empty());
    Send(DesignScene::kEventLeave, -1);
    // The scene only records the switch and stays on the stage, so the earlier Cancel and this No
    // can be sent to the same scene. The list was still empty after Cancel, so the single entry
    // comes from No.
    EXPECT_EQ(fDesign->fScenes, std::vector<int32_t>{1});
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_FALSE(DesignScene::KeepState());
}

TEST_F(DesignSceneProjectTest, LeavingAnUnmodifiedProjectAsksNothing) {
    frameworktest::DialogLog log;
    Send(DesignScene::kEventLeave, -1);
    EXPECT_EQ(fDesign->fScenes, std::vector<int32_t>{1});
    // The whole log is checked, not just the message boxes, so a file dialog would fail this too.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DesignSceneProjectTest, ClearingAsksSavesAndKeepsTheFixedSlotAndTheLayout) {
    PageText(0)->SetText(Rich("To clear").c_str());
    PageText(1)->SetText(Rich("And this").c_str());
    // Kept across the clear and used again afterwards, so the test also relies on clearing
    // emptying the pages in place rather than replacing them.
    Pane* second = TheProject().Pane(1);
    // Slot 12 holds clip art that a clear keeps.
    auto kept = std::make_unique<AIAsset>(Pane::kKeptClipArtSlot);
    kept->SetLeaf(MakeLeafID(0, 1501));
    // Taken before the move below, which leaves the unique pointer empty.
    AIAsset* keptArt = kept.get();
    ASSERT_EQ(second->InsertInLayoutOrder(std::move(kept)), keptArt);
    // A moved text is put back by the layout.
    const Box textBox = PageText(0)->Box();
    TheProject().Pane(0)->SetSlotBox(kTextSlot, Box(0, 0, 10, 10));
    ASSERT_FALSE(TheProject().Pane(0)->IsLayoutIntact());
    // Starting from the second page makes the return to the first one visible after the clear. The
    // project's current page and the page the scene shows are set separately.
    TheProject().SetCurrentPane(1);
    fDesign->ShowPane(1, -1);
    TheProject().MarkChanged();

    const std::string path = Path("before-clear.kvt");
    {
        // Cancel keeps everything.
        std::string script = "messagebox cancel\n";
        frameworktest::DialogLog log(&script);
        Send(DesignScene::kEventClear, -1);
        EXPECT_EQ(TextOf(0), Rich("To clear"));
        EXPECT_EQ(TheProject().CurrentPaneIndex(), 1);
    }
    std::string script = "messagebox yes\nfiledialog " + path + "\n";
    frameworktest::DialogLog log(&script);
    Send(DesignScene::kEventClear, -1);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(TextOf(0), "");
    EXPECT_EQ(TextOf(1), "");
    EXPECT_EQ(TheProject().CurrentPaneIndex(), 0);
    EXPECT_FALSE(TheProject().IsChanged());
    // The project was just saved under a name, yet after clearing it counts as new: unchanged and
    // without a file name, so it is no longer tied to the saved copy.
    EXPECT_TRUE(TheProject().FileName().empty());
    EXPECT_EQ(PageLabel(), "1 / 2");
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    EXPECT_EQ(fDesign->PageMolecule()->GetPane(), TheProject().Pane(0));
    EXPECT_TRUE(TheProject().Pane(0)->IsLayoutIntact());
    EXPECT_EQ(PageText(0)->Box(), textBox);
    ASSERT_EQ(second->FindAssetOfKind(Pane::kKeptClipArtSlot, false), keptArt);
    EXPECT_EQ(keptArt->Leaf(), MakeLeafID(0, 1501));
    // Both pages take their first layout again.
    Project fresh;
    fresh.SetProjectKind(kCardKind);
    for (int32_t i = 0; i < 2; ++i) {
        fresh.Pane(i)->ApplyLayout();
        EXPECT_EQ(TheProject().Pane(i)->LayoutID(), fresh.Pane(i)->LayoutID()) << i;
    }
}

TEST_F(DesignSceneProjectTest, NextLayoutCyclesThroughTheFacesLayouts) {
    Pane* page = TheProject().Pane(0);
    const int32_t first = page->LayoutID();
    // Ends with nine entries: entry 0 is the layout before any event, entries 1 to 8 the layout
    // after each one.
    std::vector<int32_t> seen{first};
    for (int32_t i = 0; i < 8; ++i) {
        Send(DesignScene::kEventNextLayout, -1);
        seen.push_back(page->LayoutID());
        ASSERT_NE(fDesign->PageMolecule(), nullptr);
        EXPECT_EQ(fDesign->PageMolecule()->GetPane(), page);
    }
    EXPECT_TRUE(TheProject().IsChanged());
    // The page takes a layout, then another, and they come round again.
    EXPECT_NE(seen[1], first);
    EXPECT_NE(seen[2], seen[1]) << "the face has a second layout";
    // The search starts at entry 3 because entry 1 is the value sought and entry 2 was just shown
    // to differ. With two layouts the value returns at entry 3, with seven at entry 8; a longer
    // cycle would need more events above.
    EXPECT_NE(std::find(seen.begin() + 3, seen.end(), seen[1]), seen.end());
    // The other page keeps its layout.
    EXPECT_EQ(TheProject().Pane(1)->LayoutCycle(), 0);
}

TEST_F(DesignSceneProjectTest, CopyPageFillsTheNextBlankPageGoingRound) {
    // The copy needs a blank page to go to, and the second half of the test needs there to be
    // exactly one besides the source.
    for (int32_t i = 0; i < 2; ++i) ASSERT_TRUE(TheProject().Pane(i)->IsBlank()) << i;
    // From the last page the copy goes round to the first.
    TheProject().SetCurrentPane(1);
    fDesign->ShowPane(1, -1);
    PageText(1)->SetText(Rich("Copied").c_str());
    Send(DesignScene::kEventCopyPage, -1);
    EXPECT_EQ(TheProject().CurrentPaneIndex(), 0);
    EXPECT_EQ(TextOf(0), Rich("Copied"));
    EXPECT_EQ(fDesign->PageMolecule()->GetPane(), TheProject().Pane(0));
    EXPECT_EQ(PageLabel(), "1 / 2");
    EXPECT_TRUE(TheProject().IsChanged());
    // No blank page left: nothing changes.
    const Bytes before = Written(TheProject());
    Send(DesignScene::kEventCopyPage, -1);
    EXPECT_EQ(TheProject().CurrentPaneIndex(), 0);
    EXPECT_EQ(Written(TheProject()), before);
}

TEST_F(DesignSceneProjectTest, PreviewLeavesForSceneThreeKeepingTheTab) {
    Send(DesignScene::kEventSwitchTab, 1);
    Send(DesignScene::kEventPreview, -1);
    EXPECT_EQ(fDesign->fScenes, std::vector<int32_t>{3});
    // Leaving for the preview sets the flag that makes the next start keep the tab and scroll
    // positions; leaving by the ordinary way, tested above, does not.
    EXPECT_TRUE(DesignScene::KeepState());
    EXPECT_EQ(fDesign->CurrentTab(), 1);
}

TEST_F(DesignSceneProjectTest, PrintSendsTheProjectToThePrinter) {
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    AddSamplePrinter();
    const std::string pdf = Path("card.pdf");
    PageText(0)->SetText(Rich("Printed").c_str());
    // The starting values are ones the checks below reject, so the test fails if the print command
    // is never called.
    int32_t result = -1;
    int32_t sheets = 0;
    bool asked = true;
    // Takes the place of the real print command and runs while the event is handled, so the locals
    // it captures by reference are still alive.
    SetProjectPrintCommand([&](Project& project) {
        auto configuration = SampleConfiguration(pdf, true);
        ProjectPrintSession session(configuration.get(), project, [] { return true; });
        result = session.PrintProject("Card");
        sheets = session.SheetsPrinted();
        asked = session.RefeedAsked();
    });
    std::string lines;
    for (int i = 0; i < 4; ++i) lines += "dialog none\n";
    frameworktest::DialogLog log(&lines);
    Send(DesignScene::kEventPrint, -1);
    plat::RemoveTestPrinters();
    EXPECT_EQ(result, AFPrintSession::kPrintDone);
    // The card has two pages, but a single sheet without a refeed question is expected, and the
    // PDF below must likewise have one page.
    EXPECT_EQ(sheets, 1);
    EXPECT_FALSE(asked);
    EXPECT_EQ(printtest::ReadPdfInfo(pdf).pages, 1);
}

TEST_F(DesignSceneProjectTest, EmailMakesTheProgramOrSaysWhyNot) {
    const std::string path = Path("card.run");
    std::string script = "filedialog " + path + "\n";
    // Spare answers for the case where the program cannot be made; when it is made, the check
    // below expects that no box was shown.
    for (int i = 0; i < 4; ++i) script += "messagebox ok\n";
    frameworktest::DialogLog log(&script);
    const bool made = fDesign->MailProject();
    const std::vector<std::string> boxes = MessageBoxes(log);
    // Both outcomes are accepted, as they depend on what is installed beside the test program.
    // What must agree is the result, the file and the message.
    if (made) {
        EXPECT_TRUE(fs::exists(path));
        EXPECT_TRUE(boxes.empty());
    } else {
        // Without the starter or the viewer beside the program the user is
        // told, and nothing broken is left.
        ASSERT_FALSE(boxes.empty());
        EXPECT_TRUE(Has(boxes[0], "buttons=ok")) << boxes[0];
        EXPECT_FALSE(fs::exists(path));
    }
    // A cancelled name makes nothing.
    std::string cancel = "filedialog cancel\n";
    // A second log, so the boxes of the first attempt are not counted for the cancelled one.
    frameworktest::DialogLog again(&cancel);
    EXPECT_FALSE(fDesign->MailProject());
    EXPECT_TRUE(MessageBoxes(again).empty());
}


TEST_F(DesignSceneProjectTest, CancelInTheSaveQuestionOpensNothing) {
    PageText(0)->SetText(Rich("Unsaved").c_str());
    TheProject().MarkChanged();
    const Bytes before = Written(TheProject());
    std::string script = "messagebox cancel\n";
    frameworktest::DialogLog log(&script);
    // Ctrl+O (character 15).
    ASSERT_TRUE(fDesign->KeyDown(static_cast<uint32_t>(15) << 16));
    Ticks(2);
    const std::vector<std::string> lines = log.Lines();
    // All lines are counted, not only message boxes: a file dialog would add a second line, so one
    // line proves that Cancel stopped the open before a name was asked for.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Has(lines[0], "buttons=yes-no-cancel")) << lines[0];
    EXPECT_EQ(Written(TheProject()), before);
    EXPECT_TRUE(TheProject().IsChanged());
}

} // namespace
} // namespace zibs

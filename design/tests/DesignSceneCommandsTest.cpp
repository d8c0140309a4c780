// The design scene's user commands on the themed stage without thread, with
// the sample disc's content pack and edition texts; message boxes and file
// dialogs are answered by the dialog script and read back from its log.
// The new-project road skips every step with a single entry and builds the
// project at once; Open asks before unsaved changes are lost and stops when
// told to or when the save it asked for did not happen, and a file that is
// no project keeps the project and its photos; a save keeps its folder and
// name for the next one and a failed one leaves the file that was there; the
// e-mail picture has the pane's proportions within 640 x 480 on white;
// printing goes to the PDF printer on the project's paper, or says that
// there is no printer; clearing the pane takes its removable assets only.

#include "design/DesignScene.h"

#include "design/ChoiceDialogs.h"
#include "design/OptionsSubScene.h"
#include "design/PaneSubScene.h"
#include "design/tests/DesignStageFixture.h"
#include "engine/MMImageImport.h"
#include "engine/MMMolecule.h"
#include "engine/MMPhotoImage.h"
#include "foundation/UUStrings.h"
#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "framework/Application.h"
#include "framework/VantorPrint.h"
#include "platform/Printing.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"
#include "project/AIAsset.h"
#include "project/Asset.h"
#include "project/ContentCatalog.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFile.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using designtest::Row;
using designtest::Table;

constexpr GlobalCategoryID kCards = 1;
constexpr GlobalProjectID kGreetingCard = 21;
constexpr GlobalProjectID kPostcard = 22;
// The sample catalog lists this one paper for the postcard, which the first test checks before it
// relies on the paper step being skipped. The greeting card is shown with paper 0 instead.
constexpr GlobalPaperID kTwoUpPostcard = 1;
// Edition texts: a project not written, a picture not written, no printer.
constexpr uint32_t kNotSavedText = 166;
// Expected when the system refuses a new file in the chosen folder; other failures to save expect
// kNotSavedText. Both texts carry a %s where the chosen path goes.
constexpr uint32_t kFolderNotWritableText = 169;
constexpr uint32_t kPictureFailedText = 205;
constexpr uint32_t kNoPrinterText = 209;

// Reads the bytes as they are, so a comparison also catches a change of line ends. A file that
// cannot be opened gives an empty string, so comparing with the text a test wrote earlier fails
// for a lost file as well as for a changed one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Searching backwards from position 0 can match at position 0 alone, so the rest of a long log
// line is not scanned. An empty start matches any text.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

class CommandsTest : public designtest::DiscDesignStageTest {
protected:
    // The asset kinds, the table and the texts are in place before the scene starts, because the
    // scene builds its first project from them. A failed ASSERT inside a helper returns from that
    // helper only; the NO_FATAL_FAILURE wrappers make SetUp stop there too.
    void SetUp() override {
        DiscDesignStageTest::SetUp();
        ASSERT_TRUE(RegisterAIAssetKinds());
        ASSERT_TRUE(RegisterTextAssetKind());
        Row layout(40);
        layout.Point(0, 20, 10).Point(4, 300, 230);
        OpenTables({{16, Table{40, {layout}}}});
        ASSERT_NO_FATAL_FAILURE(OpenDiscTexts());
        ASSERT_NO_FATAL_FAILURE(StartDesignScene(UUBox(0, 0, designtest::kStageWidth, designtest::kStageHeight)));
        fApplication = std::make_unique<Application>(frameworktest::TestAllocator());
        // The stage has no thread of its own, so what the start has queued is carried out here.
        // The tests do the same after each choice they make, before they look at the document or
        // the pages.
        RunCommands();
        // The tests use the document without checking it again, so a start that made none must end
        // here.
        ASSERT_NE(fDesign->Document(), nullptr);
    }
    // Takes things down in the reverse order of SetUp: the application was made after the stage
    // and goes before it.
    void TearDown() override {
        fApplication.reset();
        DiscDesignStageTest::TearDown();
    }

    // The choice pages on screen (shown hosts at the pages' depth).
    std::vector<MMChildScene*> ShownPages() const {
        // Walks the scene's molecules and keeps the child scenes of the shown hosts. The enclosure
        // visual may be null and is tested before its depth is read. The list is a snapshot, so
        // the tests ask for a new one after each RunCommands instead of keeping page pointers.
        std::vector<MMChildScene*> pages;
        const UUList<MMMolecule*>& molecules = fDesign->Molecules();
        for (auto it = molecules.Begin(); it != molecules.End(); ++it) {
            auto* host = dynamic_cast<MMChildWindowMolecule*>(*it.Value());
            if (host && host->EnclosureVisual() && host->EnclosureVisual()->Depth() == 400 && !host->IsHidden()) {
                pages.push_back(host->ChildScene());
            }
        }
        return pages;
    }

    // Expected messages are taken from the same numbered texts the scene uses, so a test holds
    // numbers and not wording. A number without a text gives an empty string, which then does not
    // match a message box that shows words.
    static std::string Text(uint32_t number) {
        UUFixedString text;
        UUGetStringWithDefault(number, text, "");
        return text.Text();
    }
    // The log line holds the buttons offered and the answer given, so one comparison checks that
    // the scene asked the right question and that the script's answer reached it.
    static std::string Question(const char* buttons, const char* answer) {
        return frameworktest::MessageBoxLine("question", buttons, "Fenk Folivant", Text(100), answer);
    }
    // Builds the line for a stop message whose %s has become the path. A text without %s is used
    // unchanged, because replacing at npos would throw. For failures that come with the system's
    // words, the test of the refused folder builds its own line.
    static std::string Stop(uint32_t number, const std::string& path) {
        std::string text = Text(number);
        if (const size_t mark = text.find("%s"); mark != std::string::npos) text.replace(mark, 2, path);
        return frameworktest::MessageBoxLine("stop", "ok", "Fenk Folivant", text, "ok");
    }
    // The test folder as the file dialogs get it (no trailing separator).
    std::string Folder() const {
        // The path of the temporary folder ends in a slash, which is why the tests append names to
        // it directly; the dialog log shows the folder without it. So "/tmp/x/" becomes "/tmp/x"
        // here.
        std::string folder = fFiles.Path();
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        return folder;
    }
    // Counts the entries directly in the folder, subfolders included but not what is in them. A
    // count of 1 after a save therefore shows that no temporary file is left beside the result.
    size_t FilesInFolder() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(fFiles.Path()),
                                                 std::filesystem::directory_iterator()));
    }

    // Holds the count of unsaved changes. The tests set it before a command and read it afterwards
    // to see whether the command kept, raised or cleared it.
    std::unique_ptr<Application> fApplication;
    // Declared in this base class so that a derived fixture can use the path in its own member
    // initializers, as PrintCommandTest does for its output file.
    frameworktest::TempFolder fFiles;
};

// --- the new-project road ---------------------------------------------------------------------

TEST_F(CommandsTest, ACategoryWhoseStepsHaveOneEntryEachBuildsTheProjectAtOnce) {
    // The category page the scene opened when it started.
    ASSERT_EQ(ShownPages().size(), 1u);
    // The road starts from this page; that it is on screen now gives the later check for no pages
    // its meaning.
    EXPECT_NE(dynamic_cast<CategoryDialog*>(ShownPages().front()), nullptr);

    // The cards category keeps the postcard alone, the postcard its one
    // paper and only its designed ready-made.
    ContentCatalog* catalog = fDesign->TheCatalog();
    // The records are changed in place in the catalog the scene itself uses, so the scene sees the
    // smaller choice. Moving the greeting card to category 99 leaves the postcard as the single
    // entry of category 1.
    for (int32_t i = 0; i < catalog->ProjectTypeCount(); ++i) {
        auto* type = const_cast<ProjectTypeRecord*>(catalog->ProjectTypeAt(i));
        if (type->fProjectID == kGreetingCard) type->fCategoryID = 99;
    }
    // A ready-made without projects is offered for none, so emptying the blank one's list leaves
    // the designed one as the single entry of the last step.
    auto* blank = const_cast<ReadyMadeShortFormInfo*>(ReadyMade(kPostcard, true));
    ASSERT_NE(blank, nullptr);
    blank->fProjects.RemoveAll();
    const ReadyMadeShortFormInfo* designed = ReadyMade(kPostcard, false);
    ASSERT_NE(designed, nullptr);
    // The paper step needs no change to the catalog, but the road would stop at a page if the
    // postcard had a second paper, so the count is checked first.
    UUGrowableArray<PaperListEntry> papers;
    ASSERT_TRUE(catalog->PapersForProjectType(kPostcard, papers));
    ASSERT_EQ(papers.Count(), 1);

    // Starts above zero, so that the 0 read at the end shows that building the project cleared the
    // count.
    fApplication->SetUnsaved(2);
    const ProjectDocument* before = fDesign->Document();
    fDesign->CategoryChosen(kCards);
    RunCommands();
    ProjectDocument* made = fDesign->Document();
    ASSERT_NE(made, before);
    EXPECT_EQ(made->ProjectID(), kPostcard);
    EXPECT_EQ(made->PaperID(), kTwoUpPostcard);
    EXPECT_EQ(ChosenProject(), kPostcard);
    EXPECT_EQ(ChosenPaper(), kTwoUpPostcard);
    EXPECT_EQ(ChosenReadyMade(), designed);
    EXPECT_TRUE(ShownPages().empty()) << "no page after the category page was shown";
    EXPECT_EQ(fDesign->CurrentPane(), made->Item(0)->Pane(0));
    EXPECT_EQ(fApplication->UnsavedCount(), 0);
}

// The opposite of the test before: the catalog is left as it is. Two types in the category, and
// later two designs, each make the road stop at a page, while the single paper between them is
// passed over.
TEST_F(CommandsTest, AStepWithSeveralEntriesShowsItsPageAndOneWithNoneGoesBackToTheCategories) {
    const ProjectDocument* before = fDesign->Document();
    fDesign->CategoryChosen(kCards); // the greeting card and the postcard
    RunCommands();
    ASSERT_EQ(ShownPages().size(), 1u);
    EXPECT_NE(dynamic_cast<ProjectDialog*>(ShownPages().front()), nullptr);
    EXPECT_EQ(fDesign->Document(), before) << "the project stays until a design is made";

    // The postcard's paper step has one entry: on to its two designs.
    fDesign->ProjectChosen(kPostcard);
    RunCommands();
    ASSERT_EQ(ShownPages().size(), 1u);
    EXPECT_NE(dynamic_cast<ReadyMadeDialog*>(ShownPages().front()), nullptr);
    // The paper's page was skipped, yet its one entry must be recorded as if the user had picked
    // it, since the project is built from the recorded choices.
    EXPECT_EQ(ChosenPaper(), kTwoUpPostcard);

    // A category without project types has nothing to show or to skip to. The road returns to its
    // first page, and the project on screen is untouched.
    fDesign->CategoryChosen(77); // no such category
    RunCommands();
    ASSERT_EQ(ShownPages().size(), 1u);
    EXPECT_NE(dynamic_cast<CategoryDialog*>(ShownPages().front()), nullptr);
    EXPECT_EQ(fDesign->Document(), before);
}

// --- open -------------------------------------------------------------------------------------

TEST_F(CommandsTest, OpenAsksAboutUnsavedChangesAndStopsAtCancelOrWhenTheSaveDidNotHappen) {
    // One way through the question: the script answers the dialogs in order, and the starts hold
    // one entry for each dialog expected in the log.
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> starts; // how the log lines start
    };
    // "Cancel" ends at the question. "Yes" leads to the save dialog, and cancelling that must end
    // the command, so no open dialog follows it. "No" goes straight to the open dialog. The number
    // of log lines is what tells these roads apart.
    const Case cases[] = {
        {"cancel", "messagebox cancel\n", {Question("yes-no-cancel", "cancel")}},
        {"yes, the save cancelled",
         "messagebox yes\nfiledialog cancel\n",
         {Question("yes-no-cancel", "yes"), "filedialog kind=save "}},
        {"no, the open cancelled", "messagebox no\nfiledialog cancel\n",
         {Question("yes-no-cancel", "no"), "filedialog kind=open "}},
    };
    const ProjectDocument* before = fDesign->Document();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The question comes only when there are unsaved changes; with a count of 0 the open
        // dialog would be the first line in the log. It is set again for each case so that none
        // depends on the one before.
        fApplication->SetUnsaved(1);
        frameworktest::DialogLog log(&c.script);
        fDesign->Open();
        const std::vector<std::string> lines = log.Lines();
        // Must be an ASSERT: the loop below indexes the expected starts by the log's lines, and a
        // dialog too many would read past their end.
        ASSERT_EQ(lines.size(), c.starts.size());
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(StartsWith(lines[i], c.starts[i])) << lines[i];
        EXPECT_EQ(fDesign->Document(), before);
        // Answering "no" does not clear the count by itself. The changes are still there as long
        // as no other project has taken the place of this one.
        EXPECT_EQ(fApplication->UnsavedCount(), 1);
    }
}

TEST_F(CommandsTest, OpenTakesTheChosenProjectAndAFileThatIsNoProjectKeepsTheProjectAndItsPhotos) {
    const std::string card = fFiles.Path() + "card.gcd";
    // Writes the project without going through the scene's save command, so this test does not
    // depend on the save dialog.
    ASSERT_EQ(ProjectFile::SaveToFile(*fDesign->Document(), PhotoTable::Groups(), UUDirectory(fFiles.Path().c_str()),
                                      "card.gcd"),
              ProjectFile::SaveResult::kSaved);
    const std::string notAProject = fFiles.Path() + "notes.gcd";
    // The unnamed stream is closed at the end of this statement, so the words are on disk before
    // Open reads the file.
    std::ofstream(notAProject) << "shopping list";
    // A photo group of the project on screen that the file does not hold.
    PhotoTable::Groups().AddPhotoGroup(424242);
    const ProjectDocument* before = fDesign->Document();
    {
        const std::string script = "filedialog " + notAProject + "\nmessagebox ok\n";
        frameworktest::DialogLog log(&script);
        fDesign->Open();
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], Stop(DesignScene::kNotAProjectText, notAProject));
        EXPECT_EQ(fDesign->Document(), before);
        EXPECT_NE(PhotoTable::Groups().FindGroup(424242), nullptr) << "the project's photos stay";
    }
    {
        // The options panel shows a later tab: an opened project starts it
        // afresh.
        OptionsSubScene* options = fDesign->Options();
        ASSERT_NE(options, nullptr);
        // Moves away from the first tab; without this the index would be 0 before and after, and
        // the check below would prove nothing.
        options->ScrollTabsDown();
        ASSERT_EQ(options->FirstTabIndex(), 1);
        // With nothing unsaved no question is asked, so the script needs just the answer for the
        // file dialog.
        fApplication->SetUnsaved(0);
        const std::string script = "filedialog " + card + "\n";
        frameworktest::DialogLog log(&script);
        fDesign->Open();
        EXPECT_EQ(options->FirstTabIndex(), 0);
        EXPECT_EQ(log.Lines().size(), 1u);
        ASSERT_NE(fDesign->Document(), before);
        EXPECT_STREQ(fDesign->Document()->FileName().Text(), "card.gcd");
        // The document keeps its folder with the trailing slash, while the dialog log shows it
        // without one.
        EXPECT_STREQ(fDesign->Document()->Folder().Text(), fFiles.Path().c_str());
        EXPECT_EQ(fDesign->CurrentPane(), fDesign->Document()->Item(0)->Pane(0));
        EXPECT_EQ(fApplication->UnsavedCount(), 0);
    }
}

// --- save -------------------------------------------------------------------------------------

TEST_F(CommandsTest, ASavedProjectsFolderAndNameAreOfferedByTheNextSave) {
    fApplication->SetUnsaved(2);
    // Answers both saves of this test: the first takes the name, the second is cancelled after its
    // dialog has shown what it offers.
    const std::string script = "filedialog " + fFiles.Path() + "mine.gcd\nfiledialog cancel\n";
    frameworktest::DialogLog log(&script);
    EXPECT_TRUE(fDesign->Save());
    EXPECT_EQ(fApplication->UnsavedCount(), 0);
    EXPECT_STREQ(fDesign->Document()->FileName().Text(), "mine.gcd");
    EXPECT_EQ(FilesInFolder(), 1u) << "the file alone, no temporary file";
    UUFile file;
    ASSERT_TRUE(file.Open(UUDirectory(fFiles.Path().c_str()), "mine.gcd", 0));
    // Loading into a table of its own leaves the shared photo groups of the project on screen
    // alone.
    PhotoTable photos;
    EXPECT_NE(ProjectFile::Load(nullptr, *fDesign->TheCatalog(), file, photos), nullptr);

    fApplication->SetUnsaved(1);
    EXPECT_FALSE(fDesign->Save()) << "cancelled";
    EXPECT_EQ(fApplication->UnsavedCount(), 1);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The second dialog must offer the folder and name of the first save, which shows that the
    // document took them over. The third part of the rule is above: a cancelled save returns false
    // and keeps the count at 1.
    EXPECT_NE(lines[1].find("kind=save folder=\"" + Folder() + "\" name=\"mine.gcd\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("Fenk Folivant Projects"), std::string::npos) << lines[1];
}

TEST_F(CommandsTest, AFailedSaveLeavesTheFileThatWasThereAsItWas) {
    const std::string path = fFiles.Path() + "old.gcd";
    std::ofstream(path) << "the user's old project";
    // A box beyond the file's coordinates: the project cannot be written.
    ProjectPane* pane = fDesign->CurrentPane();
    // Guards the call to front() in the next line, which has no meaning for an empty list.
    ASSERT_FALSE(pane->ListRemovables().empty());
    pane->ListRemovables().front()->SetBox(UUBox(0, 0, 40000, 100));
    fApplication->SetUnsaved(1);
    const std::string script = "filedialog " + path + "\nmessagebox ok\n";
    frameworktest::DialogLog log(&script);
    EXPECT_FALSE(fDesign->Save());
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // This failure lies in the project and not in the file system, so the message is the plain
    // text with the path and has no words of the system added.
    EXPECT_EQ(lines[1], Stop(kNotSavedText, path));
    // The chosen file already exists when the write fails. Its old words must still be there, so
    // it may be replaced only after the whole project has been written.
    EXPECT_EQ(ReadFile(path), "the user's old project");
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file stays";
    EXPECT_EQ(fApplication->UnsavedCount(), 1);
    EXPECT_STREQ(fDesign->Document()->FileName().Text(), "") << "the project did not become that file";
}

// A folder the user may not write in is named as the reason, with the
// system's words; another failure (a name too long) says the project was not
// saved, with the system's words too.
TEST_F(CommandsTest, ASaveWhereNoFileCanBeMadeSaysWhy) {
    // A folder that refuses new files: one without write permission, or for
    // the superuser, who may write anywhere else, the kernel's /sys.
    std::string readOnly = fFiles.Path() + "locked/";
    // The name of this folder is kept apart from readOnly, because readOnly may be changed to /sys
    // below while this folder still has to be unlocked at the end.
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (geteuid() == 0) readOnly = "/sys/";
    // Tries the folder instead of trusting its permission bits. O_EXCL makes sure that the probe
    // creates a file of its own, so removing it cannot take one that was there. The errno is
    // copied at once, before another call can change it, and counts only if the open failed.
    const int probe = ::open((readOnly + "probe").c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
    const int refused = errno;
    if (probe >= 0) {
        ::close(probe);
        ::unlink((readOnly + "probe").c_str());
    }
    // Only these three errors mean a refused folder. Where the probe succeeds or fails in another
    // way, the locked half of the test is left out and the name that is too long is still checked.
    const bool lockedHere = probe < 0 && (refused == EACCES || refused == EPERM || refused == EROFS);
    // A name longer than a folder's entries may be.
    const std::string missing = fFiles.Path() + std::string(300, 'k') + ".gcd";
    const std::string locked = readOnly + "Kalender 2027.gcd";
    std::string script = "filedialog " + missing + "\nmessagebox ok\n";
    if (lockedHere) script += "filedialog " + locked + "\nmessagebox ok\n";
    frameworktest::DialogLog log(&script);
    fApplication->SetUnsaved(1);
    EXPECT_FALSE(fDesign->Save());
    if (lockedHere) {
        EXPECT_FALSE(fDesign->Save());
    }
    EXPECT_EQ(fApplication->UnsavedCount(), 1);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), lockedHere ? 4u : 2u) << ::testing::PrintToString(lines);
    // Like Stop, but with the system's reason after the text. Here the text must contain %s: if
    // find returned npos, replace would throw and fail the test.
    const auto stopBecause = [](uint32_t number, const std::string& path, int error) {
        std::string text = Text(number);
        text.replace(text.find("%s"), 2, path);
        text += " (The system says: " + std::generic_category().message(error) + ".)";
        return frameworktest::MessageBoxLine("stop", "ok", "Fenk Folivant", text, "ok");
    };
    EXPECT_EQ(lines[1], stopBecause(kNotSavedText, missing, ENAMETOOLONG));
    if (lockedHere) {
        EXPECT_EQ(lines[3], stopBecause(kFolderNotWritableText, locked, refused));
    }
    // Gives the owner write permission back, so that the temporary folder can be cleaned up.
    std::filesystem::permissions(fFiles.Path() + "locked/", std::filesystem::perms::owner_all);
}

// --- e-mail -----------------------------------------------------------------------------------

TEST_F(CommandsTest, TheEmailPictureOfATallPaneIs480HighNarrowerThan640AndWhite) {
    ShowReadyMade(kGreetingCard, 0, true); // a blank card: white pages
    const UUBox paneBox = fDesign->CurrentPane()->Box();
    // The expected size depends on this: in a pane taller than wide, the height reaches its limit
    // of 480 first and the width follows from it.
    ASSERT_LT(paneBox.Width(), paneBox.Height());
    const std::string path = fFiles.Path() + "page.jpg";
    // The older file shows that the picture replaces what has the chosen name: these words could
    // not be loaded as an image below.
    std::ofstream(path) << "an older picture";
    const std::string script = "filedialog " + path + "\n";
    frameworktest::DialogLog log(&script);
    fDesign->EmailPane();
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(StartsWith(lines[0], "filedialog kind=save ")) << lines[0];
    EXPECT_NE(lines[0].find("name=\"\""), std::string::npos) << lines[0];

    UUOwned<MMPhotoImage> picture = LoadImageFile(UUDirectory(fFiles.Path().c_str()), "page.jpg");
    ASSERT_TRUE(picture.IsSet());
    const UUBox bounds = picture->Bounds();
    EXPECT_EQ(bounds.Height(), 480);
    EXPECT_LT(bounds.Width(), 640);
    // The width keeps the pane's proportions: a pane of 300 x 400 would give 480 * 300 / 400 =
    // 360. One pixel either way is allowed for rounding.
    EXPECT_NEAR(bounds.Width(), 480 * paneBox.Width() / paneBox.Height(), 1);
    const MMRotatableBitmapWithPixels* bitmap = picture->Bitmap();
    ASSERT_NE(bitmap, nullptr);
    int32_t dark = 0;
    // Every seventh pixel in both directions is enough to find a dark border or background. The
    // limit of 235 instead of 255 leaves room for the small losses of JPEG, and one channel below
    // it makes the pixel count as dark.
    for (int32_t y = bounds.fTop; y < bounds.fBottom; y += 7) {
        for (int32_t x = bounds.fLeft; x < bounds.fRight; x += 7) {
            const uint8_t* p = bitmap->PixelAddress(x, y);
            if (p[0] < 235 || p[1] < 235 || p[2] < 235) ++dark;
        }
    }
    EXPECT_EQ(dark, 0) << "a blank page on white";
    EXPECT_EQ(FilesInFolder(), 1u);
}

// The folder is not empty, so it can neither be overwritten nor quietly removed to make room. It
// is itself the one entry that FilesInFolder counts at the end.
TEST_F(CommandsTest, AnEmailPictureThatCannotTakeThePlaceChosenSaysSoAndLeavesWhatIsThere) {
    // A folder has the chosen name: the picture cannot replace it.
    const std::string path = fFiles.Path() + "page.jpg";
    std::filesystem::create_directory(path);
    std::ofstream(path + "/keep.txt") << "kept";
    const std::string script = "filedialog " + path + "\nmessagebox ok\n";
    frameworktest::DialogLog log(&script);
    fDesign->EmailPane();
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], Stop(kPictureFailedText, path));
    EXPECT_EQ(ReadFile(path + "/keep.txt"), "kept");
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file stays";
}

// --- print ------------------------------------------------------------------------------------

// Prints into a PDF file of the test's folder, with settings of its own.
class PrintCommandTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // These variables send the PDF, the settings and the data into the test's folder, so a run
        // neither depends on the user's own files nor changes them.
        setenv("PC_PDF_OUTPUT", fOutput.c_str(), 1);
        setenv("PC_CONFIG_HOME", (fFiles.Path() + "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (fFiles.Path() + "data").c_str(), 1);
        plat::RemoveTestPrinters();
    }
    // The variables belong to the whole process and would reach the tests that run after this one,
    // so they are removed before the stage goes down.
    void TearDown() override {
        unsetenv("PC_PDF_OUTPUT");
        unsetenv("PC_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        CommandsTest::TearDown();
    }
    // The base class is fully constructed before this initializer runs, so fFiles already has its
    // path.
    std::string fOutput = fFiles.Path() + "out.pdf";
};

// In the sample content the two types are opposites: the greeting card can be printed and not
// mailed, the postcard mailed and not printed. A command that ignored the project's output would
// fail one of the two cases.
TEST_F(PrintCommandTest, CanPrintAndCanEmailFollowTheProjectsOutput) {
    struct Case {
        GlobalProjectID type;
        GlobalPaperID paper;
        bool print, email;
    };
    for (const Case& c : {Case{kGreetingCard, 0, true, false}, Case{kPostcard, kTwoUpPostcard, false, true}}) {
        SCOPED_TRACE(c.type);
        ShowReadyMade(c.type, c.paper, true);
        EXPECT_EQ(fDesign->CanPrint(), c.print);
        EXPECT_EQ(fDesign->CanEmail(), c.email);
    }
}

TEST_F(PrintCommandTest, WithoutAPrinterPrintSaysSoAndPrintsNothing) {
    VantorPrintConfiguration configuration(fDesign->Document(), nullptr);
    // Takes the printer out of the configuration, so the result does not depend on which printers
    // the machine has.
    configuration.KeepPrinter(nullptr, nullptr);
    const std::string script = "messagebox ok\n";
    frameworktest::DialogLog log(&script);
    fDesign->PrintWith(configuration);
    // Compares the whole log, so a print dialog shown before or after the message would fail the
    // test as well.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{frameworktest::MessageBoxLine(
                               "information", "ok", "Fenk Folivant", Text(kNoPrinterText), "ok")});
    EXPECT_FALSE(std::filesystem::exists(fOutput));
}

TEST_F(PrintCommandTest, ThePdfPrinterGetsSheetsOfTheProjectsPaper) {
    // The finished file is judged by what pdfinfo reports about it, so the test needs that program
    // on the machine.
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    AFWindow owner(frameworktest::TestWindowDescription(UUBox(20, 30, 420, 330)));
    VantorPrintConfiguration configuration(fDesign->Document(), &owner);
    const std::string script = "printdialog ok\ndialog none\n";
    frameworktest::DialogLog log(&script);
    fDesign->PrintWith(configuration);
    // The folded card is one letter sheet, upright.
    const printtest::PdfInfo info = printtest::ReadPdfInfo(fOutput);
    EXPECT_EQ(info.pages, 1);
    // PDF sizes are in points, 72 to the inch: letter paper is 8.5 x 72 = 612 wide and 11 x 72 =
    // 792 high. Swapped numbers would mean a sheet lying on its side.
    EXPECT_NEAR(info.width, 612, 1);
    EXPECT_NEAR(info.height, 792, 1);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(StartsWith(lines[0], "printdialog kind=print ")) << lines[0];

    // A cancelled print dialog prints nothing.
    std::filesystem::remove(fOutput);
    const std::string cancel = "printdialog cancel\n";
    frameworktest::DialogLog cancelled(&cancel);
    fDesign->PrintWith(configuration);
    EXPECT_FALSE(std::filesystem::exists(fOutput));
}

// --- clear and the keys -----------------------------------------------------------------------

TEST_F(CommandsTest, ClearPaneDeletesTheRemovableAssetsOnly) {
    ProjectPane* pane = fDesign->CurrentPane(); // the sample birthday card's front
    const size_t removables = pane->ListRemovables().size();
    ASSERT_GT(removables, 0u);
    // What must remain is worked out before clearing: all assets less the removable ones.
    // Comparing with this number shows that the fixed assets were left alone.
    const int32_t kept = pane->AssetCount() - static_cast<int32_t>(removables);
    fApplication->SetUnsaved(1);
    fDesign->ClearPane();
    RunCommands();
    EXPECT_TRUE(pane->ListRemovables().empty());
    EXPECT_EQ(pane->AssetCount(), kept);
    EXPECT_EQ(fApplication->UnsavedCount(), 2) << "the undo snapshot counts a change; a card has other pages";

    // Clearing the one page of a one-page project leaves nothing to save.
    ShowReadyMade(kPostcard, kTwoUpPostcard, false);
    ASSERT_TRUE(fDesign->Document()->IsSinglePane());
    // Starts from 2, so the final 0 can come only from the clearing itself. The card above went
    // from 1 to 2 by the same command.
    fApplication->SetUnsaved(2);
    fDesign->ClearPane();
    RunCommands();
    EXPECT_TRUE(fDesign->CurrentPane()->ListRemovables().empty());
    EXPECT_EQ(fApplication->UnsavedCount(), 0);
}

// The pane is first zoomed away from its first zoom, so that the return to it can be seen. Undo is
// then checked by both counts, of all assets and of the removable ones, which must equal those
// from before the clearing.
TEST_F(CommandsTest, ClearingAZoomedPaneGoesBackToItsFirstZoomAndUndoBringsTheAssetsBack) {
    ProjectPane* pane = fDesign->CurrentPane();
    ASSERT_TRUE(fDesign->ChangeZoom());
    ASSERT_NE(pane->Zoom(), pane->FirstZoom());
    const int32_t assets = pane->AssetCount();
    const size_t removables = pane->ListRemovables().size();
    ASSERT_GT(removables, 0u);
    fDesign->ClearPane();
    RunCommands();
    EXPECT_EQ(pane->Zoom(), pane->FirstZoom());
    EXPECT_TRUE(pane->ListRemovables().empty());
    fDesign->Undo();
    RunCommands();
    EXPECT_EQ(pane->AssetCount(), assets);
    EXPECT_EQ(pane->ListRemovables().size(), removables);
}

TEST_F(CommandsTest, CtrlOAndCtrlSOpenAndSave) {
    const std::string script = "filedialog cancel\nfiledialog cancel\n";
    frameworktest::DialogLog log(&script);
    // KeyDown returns true because the key was taken as a command, although its dialog is
    // cancelled. Both dialogs are cancelled, so the project stays the same, and with nothing
    // unsaved no question comes before the open dialog.
    EXPECT_TRUE(fDesign->KeyDown(MMStageEvent::Character(0, DesignScene::kCtrlS, 0).fPayload));
    EXPECT_TRUE(fDesign->KeyDown(MMStageEvent::Character(0, DesignScene::kCtrlO, 0).fPayload));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(StartsWith(lines[0], "filedialog kind=save ")) << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "filedialog kind=open ")) << lines[1];
}

} // namespace

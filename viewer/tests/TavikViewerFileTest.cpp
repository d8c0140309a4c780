// Edition Tavik's viewer file and e-mail program, end to end: projects of
// sample kinds of the disc's kind table, filled with clip art, a photo, a
// text and a calendar, written by edition Tavik's writer and read back by
// the viewer field by field and drawn; the record's page limit; and the
// e-mail program NAME.run packed from a card with the built starter and the
// real viewer, listed and tested by unzip, run in a home of its own, where
// the viewer opens the card (its log says what it read and drew) and, under
// Xvfb, is photographed into the build's test-shots folder.
//
// With PC_VIEWER_FILE_SEEDS naming a folder, a card of clip art written
// here is also stored there as a seed of the viewer-file fuzz target.

#include "tavik/pages/ViewerFileWriter.h"

#include "foundation/UUMemory.h"
#include "platform/DrawContext.h"
#include "platform/tests/DialogScriptTestSupport.h"
#include "tavik/mail/MakeEmailFile.h"
#include "tavik/pages/Project.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/tests/PageAssetFixture.h"
#include "tavik/tests/TavikDiscFixture.h"
#include "tests/XvfbClose.h"
#include "viewer/EmailDocument.h"
#include "viewer/ViewerAssets.h"
#include "viewer/ViewerPalette.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/mail/EmailPackerTools.h"
#include "zibs/tests/ProjectFileBytes.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tavik {
namespace {

namespace fs = std::filesystem;
using projectfiletest::FileBytes;

// The design screen's page boxes as the viewer shows them (its page area
// is 367 x 336 pixels).
constexpr zibs::ViewerScreenBoxes kScreen{zibs::Box(0, 0, 240, 310), zibs::Box(0, 0, 310, 240)};
constexpr int32_t kRecordAt = 2 + 12 + 32 + 8;
constexpr int32_t kHeaderLength = 12 + 32 + 8 + kTavikViewerRecordSize;

class TavikViewerFileTest : public PageAssetTest {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(OpenTavikDisc(fVectors, &problem)) << problem;
        fColoured = std::make_unique<ColouredPageQueries>(PageQueries(), viewer::ViewerColorTable());
        SetPageAssetQueries(fColoured.get());
        fPhoto = fFolder.File("photo.bmp");
        projectfiletest::WriteBmp(fPhoto, 0x2080FF);
        viewer::EmailDocument::SetDamagedFileReport([this] { ++fReports; });
    }
    void TearDown() override {
        viewer::EmailDocument::SetDamagedFileReport(nullptr);
        CloseTavikDisc();
    }

    // Every page gets clip art, the photo, a text and a calendar with its
    // heading, each page's a little different.
    void Fill(Project& project) {
        for (int32_t i = 0; i < project.PaneCount(); ++i) {
            Pane& pane = *project.PaneAt(i);
            pane.SetClipArt(Pane::kClipArtSlot, 1 + i % 3, true);
            ASSERT_TRUE(pane.SetPhotoFromFile(Pane::kPhotoSlot, fPhoto, true));
            ASSERT_TRUE(PutLaidOutText(fList, fFace, pane, Pane::kFirstTextSlot, ("Hello, page " + std::to_string(i)).c_str(),
                                       kTestBlack));
            pane.SetCalendarDate(Pane::kCalendarSlot, 1, 3 + i, 2027, false);
            pane.SetCalendarTextDate(Pane::kCalendarTextSlot, 3 + i, 2027, 1, true);
        }
    }

    static FileBytes Written(Project& project) {
        FSGrowableMemory memory(1024, 64 * 1024);
        EXPECT_TRUE(WriteViewerFile(project, memory, kScreen));
        return projectfiletest::BytesOf(memory);
    }

    // Reads the bytes into fDocument (the document keeps the stream).
    bool Read(const FileBytes& bytes) {
        fBytes = bytes;
        fStream = std::make_unique<UUMemory>(fBytes.data(), static_cast<int32_t>(fBytes.size()));
        return viewer::ReadEmailFile(fDocument, *fStream);
    }

    std::unique_ptr<VectorFile> fVectors;
    std::unique_ptr<ColouredPageQueries> fColoured;
    testsupport::TempFolder fFolder;
    std::string fPhoto;
    viewer::EmailDocument fDocument;
    FileBytes fBytes;
    std::unique_ptr<UUMemory> fStream;
    int32_t fReports = 0;
};

std::string BoxText(const zibs::Box& b) {
    std::ostringstream o;
    o << '(' << b.fLeft << ',' << b.fTop << ',' << b.fRight << ',' << b.fBottom << ')';
    return o.str();
}

TEST_F(TavikViewerFileTest, SampleKindsAreReadByTheViewerAsWrittenAndDrawn) {
    // A card, a calendar, a sticker sheet, a banner and an envelope.
    for (int32_t kind : {5, 8, 0, 18, 20}) {
        SCOPED_TRACE(kind);
        Project project;
        project.SetProjectKind(kind);
        ASSERT_GT(project.PaneCount(), 0);
        ASSERT_NO_FATAL_FAILURE(Fill(project));
        const FileBytes bytes = Written(project);
        ASSERT_TRUE(Read(bytes)) << "the viewer refused the file";
        EXPECT_EQ(fReports, 0);
        EXPECT_EQ(projectfiletest::LongAt(bytes, 2 + 8), kHeaderLength);
        EXPECT_EQ(projectfiletest::LongAt(bytes, 2 + 4), static_cast<int32_t>(bytes.size()) - 2);
        ASSERT_EQ(fDocument.Form(), viewer::ViewerFileForm::kTavik);

        const KindTable& kinds = TheKindTable();
        const viewer::ViewerLayout& layout = fDocument.Layout();
        EXPECT_EQ(fDocument.fProjectKind, kind);
        EXPECT_EQ(layout.kind, kind);
        ASSERT_EQ(fDocument.PageCount(), project.PaneCount());
        EXPECT_EQ(layout.pageCount, project.PaneCount());
        EXPECT_EQ(layout.orientation, kinds.Orientation(kind));
        EXPECT_EQ(layout.faceWidth, kinds.PaneSize(kind, nullptr).fDx);
        EXPECT_EQ(layout.faceHeight, kinds.PaneSize(kind, nullptr).fDy);
        EXPECT_EQ(layout.printMode, kinds.Value2(kind));
        EXPECT_EQ(layout.dataOffset, kRecordAt + kTavikViewerRecordSize);
        EXPECT_EQ(BoxText(layout.pageScreenBox),
                  BoxText(kinds.Orientation(kind) == 1 ? kScreen.portrait : kScreen.landscape));
        EXPECT_EQ(BoxText(fDocument.fPageBox), BoxText(project.PageBox()));
        EXPECT_EQ(fDocument.fUnitsPerInch, project.UnitsPerInch());
        EXPECT_EQ(fDocument.fTileDirection, project.Orientation());
        EXPECT_EQ(fDocument.fSecondSide, project.SecondSideFlag());
        EXPECT_NE(fDocument.TitleHeader(), nullptr);
        // The clip-art part begins with page 0's overlay picture.
        ASSERT_GT(layout.clipArtOffset, layout.dataOffset);
        ASSERT_LT(layout.clipArtOffset + 4, static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(projectfiletest::LongAt(bytes, static_cast<size_t>(layout.clipArtOffset)),
                  ViewerPageLayout(project, 0)->value7);

        for (int32_t i = 0; i < project.PaneCount(); ++i) {
            SCOPED_TRACE(i);
            const Pane& pane = *project.PaneAt(i);
            const viewer::ViewerPane& page = *fDocument.PageAt(static_cast<int16_t>(i));
            const std::unique_ptr<Layout> own = ViewerPageLayout(project, i);
            EXPECT_EQ(BoxText(layout.pageBoxes[i]), BoxText(own->boxD));
            EXPECT_EQ(BoxText(layout.clipArtBoxes[i]), BoxText(own->boxB));
            EXPECT_EQ(BoxText(layout.screenSourceBoxes[i]), BoxText(own->boxE));
            EXPECT_TRUE(layout.pageBoxes[i].IsNotEmpty());
            EXPECT_EQ(layout.centres[i].fX, kinds.PaneCentre(kind, i, nullptr).fX);
            EXPECT_EQ(layout.centres[i].fY, kinds.PaneCentre(kind, i, nullptr).fY);
            const zibs::Box box = pane.PageBox();
            EXPECT_EQ(BoxText(layout.screenBoxes[i]),
                      BoxText(box.Width() > box.Height() ? kScreen.landscape : kScreen.portrait));
            EXPECT_EQ(page.fCentreX, pane.PageCentre().fX);
            EXPECT_EQ(page.fCentreY, pane.PageCentre().fY);
            EXPECT_EQ(page.fWidth, pane.PageSize().fX);
            EXPECT_EQ(page.fHeight, pane.PageSize().fY);
            EXPECT_EQ(page.fLink, pane.Link());
            EXPECT_EQ(page.fSheet, pane.Sheet());
            EXPECT_EQ(page.fRotation, pane.Rotation());
            // Every asset of the page is one the viewer knows.
            EXPECT_EQ(page.Assets().size(), static_cast<size_t>(pane.AssetCount()));
            EXPECT_EQ(page.IsBlank(), pane.IsBlank());
        }
        // Entries past the last page stay zero.
        for (int32_t i = project.PaneCount(); i < viewer::kMostPages; ++i) {
            EXPECT_FALSE(layout.pageBoxes[i].IsNotEmpty()) << i;
            EXPECT_EQ(layout.centres[i].fX, 0) << i;
        }

        // Page 0 drawn on the screen and for the printer leaves ink.
        std::vector<uint32_t> window(367 * 336, 0x123456u);
        auto dc = plat::DrawContext::ForPixels(plat::PixelImage{window.data(), 367, 336, 367 * 4, 32});
        fDocument.PaintCurrentPage(*dc, zibs::Box(0, 0, 367, 336), 0);
        dc.reset();
        int32_t shown = 0;
        for (uint32_t p : window) shown += (p & 0xFFFFFFu) != 0x123456u && (p & 0xFFFFFFu) != 0xFAFAFAu ? 1 : 0;
        EXPECT_GT(shown, 100);
        viewer::ViewerPane& first = *fDocument.PageAt(0);
        if (!first.IsBlank() && first.fLink == -1) {
            std::vector<uint32_t> sheet(300 * 300, 0xFF00FFu);
            auto printDc = plat::DrawContext::ForPixels(plat::PixelImage{sheet.data(), 300, 300, 1200, 32});
            zibs::CentredBoxMapping mapping;
            mapping.SetSourceBox(first.Box());
            mapping.SetDestinationBox(zibs::Box(0, 0, 300, 300));
            viewer::DrawPageCell(first, *printDc, mapping, 0);
            printDc.reset();
            int32_t printed = 0;
            for (uint32_t p : sheet) printed += (p & 0xFFFFFFu) != 0xFF00FFu && (p & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
            EXPECT_GT(printed, 100);
        }
    }
}

// A card whose pages hold clip art only (its pictures are the vector file's
// data, not stored pictures) reads; it is small enough for a fuzz seed.
TEST_F(TavikViewerFileTest, ACardOfClipArtReadsAndSeedsTheFuzzTarget) {
    Project project;
    project.SetProjectKind(5);
    for (int32_t i = 0; i < project.PaneCount(); ++i) {
        project.PaneAt(i)->ClearPane();
        project.PaneAt(i)->SetClipArt(Pane::kClipArtSlot, 1 + i, true);
    }
    const FileBytes bytes = Written(project);
    projectfiletest::KeepSeed("PC_VIEWER_FILE_SEEDS", "tavik-written-card.vwr", bytes);
    ASSERT_TRUE(Read(bytes));
    ASSERT_EQ(fDocument.PageCount(), project.PaneCount());
    for (int32_t i = 0; i < project.PaneCount(); ++i) {
        EXPECT_EQ(fDocument.PageAt(static_cast<int16_t>(i))->Assets().size(),
                  static_cast<size_t>(project.PaneAt(i)->AssetCount()));
    }
}

TEST_F(TavikViewerFileTest, TheRecordHoldsTwentyOnePagesAndTheTitleDescribesTheKind) {
    Project project;
    project.SetProjectKind(5);
    while (project.PaneCount() < zibs::kViewerMostPages) {
        auto pane = std::make_unique<Pane>();
        pane->SetCentre(project.PaneAt(0)->PageCentre());
        pane->SetSize(project.PaneAt(0)->PageSize());
        project.AppendPane(std::move(pane));
    }
    ASSERT_TRUE(Read(Written(project)));
    EXPECT_EQ(fDocument.PageCount(), zibs::kViewerMostPages);
    EXPECT_EQ(fDocument.Layout().pageCount, zibs::kViewerMostPages);

    // One page more than the record holds: nothing is written.
    project.AppendPane(std::make_unique<Pane>());
    FSGrowableMemory memory(1024, 4096);
    EXPECT_FALSE(WriteViewerFile(project, memory, kScreen));
    EXPECT_EQ(memory.Size(), 0);

    // The kinds with a description of their own, and one the kind table
    // names.
    EXPECT_EQ(ViewerKindDescription(5), "Greeting Card");
    EXPECT_EQ(ViewerKindDescription(1), "Large Round Sticker");
    EXPECT_EQ(ViewerKindDescription(28), "Postcard");
    EXPECT_EQ(ViewerKindDescription(18), TheKindTable().Name(18));
    EXPECT_FALSE(ViewerKindDescription(18).empty());
    EXPECT_LE(ViewerKindDescription(18).size(), 31u);
}

// --- The e-mail program ---------------------------------------------------------

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Has(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

class TavikEmailProgramTest : public TavikViewerFileTest {
protected:
    void SetUp() override {
        TavikViewerFileTest::SetUp();
        if (HasFatalFailure()) return;
        fMail = fFolder.Path() + "mail/";
        for (const char* sub : {"", "program", "tmp", "out", "run", "home", "runtime"}) fs::create_directory(fMail + sub);
        fs::permissions(fMail + "runtime", fs::perms::owner_all);
        fPlaces = zibs::EmailFilePlaces{fMail + "program/", fMail + "tmp/"};
        fs::copy_file(EMAIL_STARTER_PATH, fPlaces.fProgramFolder + zibs::kEmailStarterName);
        fs::copy_file(PC_VIEWER_PROGRAM, fPlaces.fProgramFolder + zibs::kEmailViewerName);
        std::ofstream(fMail + "agree") << "dialog I Agree\n";
        fProject.SetProjectKind(5);
        Fill(fProject);
        fOutput = fMail + "out/Card.run";
        zibs::PlatformZipLibrary zip;
        zibs::PlatformSelfExtractorBuilder builder;
        ASSERT_TRUE(MakeEmailFileAs(fProject, kScreen, fOutput, fPlaces, zip, builder));
    }

    // Runs a command through the shell; its exit status, its output in
    // fOut.
    int Shell(const std::string& command) {
        const int status = std::system((command + " > '" + fMail + "out.txt' 2>&1").c_str());
        fOut = ReadText(fMail + "out.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The receiver's environment: a home, a runtime folder and a temp
    // folder of its own, the agreement answered, the viewer's log.
    std::string Environment() const {
        return "env HOME='" + fMail + "home' XDG_RUNTIME_DIR='" + fMail + "runtime' TMPDIR='" + fMail +
               "run' PC_DIALOG_SCRIPT='" + fMail + "agree' PC_VIEWER_LOG='" + fMail + "viewer.log' ";
    }

    Project fProject;
    std::string fMail;
    zibs::EmailFilePlaces fPlaces;
    std::string fOutput;
    std::string fOut;
};

TEST_F(TavikEmailProgramTest, TheProgramUnzipsAndOpensTheCardInTheViewer) {
    const std::string dataName = EmailDataFileName(5);
    EXPECT_EQ(dataName, std::string("49836453.") + TheKindTable().Extension(5));
    EXPECT_TRUE(fs::is_empty(fMail + "tmp"));
    ASSERT_EQ(Shell("unzip -l '" + fOutput + "'"), 0) << fOut;
    EXPECT_NE(fOut.find(" viewer\n"), std::string::npos) << fOut;
    EXPECT_NE(fOut.find(" " + dataName + "\n"), std::string::npos) << fOut;
    ASSERT_EQ(Shell("unzip -t '" + fOutput + "'"), 0) << fOut;
    EXPECT_NE(fOut.find("No errors detected"), std::string::npos) << fOut;

    // The receiver runs it headless; once the viewer has read the file and
    // drawn its first page it says so in its log, and is then ended.
    const std::string log = fMail + "viewer.log";
    const std::string command = Environment() + "QT_QPA_PLATFORM=offscreen '" + fOutput + "'";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t program = -1;
    ASSERT_EQ(posix_spawn(&program, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    std::string line;
    // A watchdog only: the loop ends when the log line is there.
    const auto deadline = start + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        line = ReadText(log);
        if (line.find('\n') != std::string::npos) break;
        if (waitpid(program, nullptr, WNOHANG) == program) {
            program = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds_to_first_page", std::to_string(seconds));
    std::printf("from the e-mail program's start to the card's first page: %.3f s\n", seconds);
    std::istringstream words(line);
    std::string opened, name, kindWord, pagesWord, formWord, form, titleWord, inkWord, pidWord;
    int kind = -1, pages = -1, title = -1, pid = -1;
    long long ink = -1;
    words >> opened >> name >> kindWord >> kind >> pagesWord >> pages >> formWord >> form >> titleWord >> title >>
        inkWord >> ink >> pidWord >> pid;
    if (pid > 0) kill(pid, SIGTERM);
    if (program > 0) waitpid(program, nullptr, 0);
    ASSERT_EQ(opened, "opened") << line;
    EXPECT_EQ(name, dataName);
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(pages, fProject.PaneCount());
    EXPECT_EQ(form, "tavik");
    EXPECT_EQ(title, 1);
    EXPECT_GT(ink, 1000) << "the first page shows nothing";
    // The starter removed what it unpacked.
    EXPECT_TRUE(fs::is_empty(fMail + "run"));
}

TEST_F(TavikEmailProgramTest, UnderXvfbTheViewerShowsTheCard) {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert"}) {
        if (!Has(program)) GTEST_SKIP() << program << " is missing";
    }
    if (std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") != 0) {
        GTEST_SKIP() << "Python's X library (Debian package python3-xlib) is missing";
    }
    fs::create_directories(PC_TEST_SHOTS_FOLDER);
    const std::string shot = std::string(PC_TEST_SHOTS_FOLDER) + "tavik-card-viewer.png";
    fs::remove(shot);
    // Once the viewer has drawn the card the screen is taken, then its
    // window is closed, which ends the viewer and the program.
    const std::string script = "until /usr/bin/python3 -c 'from Xlib import display; display.Display().close()' "
                               "2>/dev/null; do sleep 0.2; done\n"
                               "\"$0\" & pid=$!\n"
                               "for i in $(seq 1 300); do\n"
                               "  kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
                               "  grep -q opened \"$3\" 2>/dev/null && break\n"
                               "  sleep 0.2\n"
                               "done\n"
                               "grep -q opened \"$3\" 2>/dev/null || { kill $pid; wait $pid; exit 3; }\n"
                               "sleep 1\n"
                               "timeout 20 import -window root \"$1\" || { kill $pid; wait $pid; exit 5; }\n"
                               "/usr/bin/python3 -c \"$2\" || { kill $pid; wait $pid; exit 4; }\n"
                               "wait $pid; exit $?\n";
    std::ofstream(fMail + "run.sh") << script;
    std::ofstream(fMail + "close.py") << xvfbtest::kCloseWindows;
    const std::string command = Environment() + "timeout 200 xvfb-run -a -s '-noreset -screen 0 800x600x24' " +
                                "/bin/bash -c \"$(cat '" + fMail + "run.sh')\" '" + fOutput + "' '" + shot + "' \"$(cat '" +
                                fMail + "close.py')\" '" + fMail + "viewer.log'";
    const int status = Shell("env -u QT_QPA_PLATFORM " + command);
    EXPECT_EQ(status, 0) << "2: it ended first; 3: the viewer never opened the card; 4: no window to close; "
                            "5: no screen shot\n"
                         << fOut;
    EXPECT_NE(ReadText(fMail + "viewer.log").find("opened " + EmailDataFileName(5) + " kind 5"), std::string::npos)
        << ReadText(fMail + "viewer.log");
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 1000u);
    EXPECT_TRUE(fs::is_empty(fMail + "run"));
}

} // namespace
} // namespace tavik

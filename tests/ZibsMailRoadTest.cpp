// Runs the program zibs (editions/zibs) as the build leaves it, with the
// sample disc's files, the e-mail program's starter and the viewer beside
// it, along the whole road of an e-mailed card, driven by the stage input
// script (framework/StageInputScript.h) and the dialog script: the intro
// film, pick-a-project, a new greeting card on the design screen with a
// clip-art piece put on its page, E-mail into the user's desktop folder,
// then the exit (Ctrl+Q): answered Cancel it stays, answered No it leads to
// the credits, which end the program at a click. A wall calendar, its month
// stepped, goes the same road.
//
// The NAME.run it writes is checked as any zip (unzip -l, unzip -t) and,
// under Xvfb, run in a home of its own: the real viewer must open the card
// it carries. The time from starting NAME.run to the viewer showing the card
// (the first time its window shows what it goes on showing) and the size of
// NAME.run are written to <build>/test-shots/zibs-mail-figures.txt.
// Screens kept in <build>/test-shots/: zibs-intro.png, zibs-mail-card.png,
// zibs-credits.png (the stage's own shots), zibs-mail-viewer.png and
// zibs-mail-calendar-viewer.png (the viewer's window under Xvfb).
#include "tests/StageShot.h"
#include "tests/XvfbClose.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using stageshot::Shot;

const std::string kProgram = PC_ZIBS_PROGRAM;
const std::string kWork = PC_TEST_WORK_FOLDER;
const std::string kShots = PC_TEST_SHOTS_FOLDER;

// Colours of the disc's design screen (tools/zibs-art.sh).
constexpr uint32_t kFrame = 0x8B5A2B;
constexpr uint32_t kButtonFace = 0xFDE2B8;

// The disc's screens: the greeting card's button on pick-a-project, the
// clip-art tab's second slot (the art set's cake), the E-mail button among
// the design screen's standing buttons.
constexpr const char* kCardButton = "92 172";
// The wall calendar's button on pick-a-project and the design screen's next
// month button.
constexpr const char* kWallCalendarButton = "252 172";
constexpr const char* kNextMonthButton = "622 372";
constexpr const char* kCakeSlot = "76 350";
constexpr const char* kEmailButton = "570 238";
// The cake's sponge colour in the art set, which the viewer draws as it is.
constexpr uint32_t kCakeSponge = 0xCC9933;
// The viewer's main window.
constexpr int32_t kViewerWidth = 367;
constexpr int32_t kViewerHeight = 427;

bool Has(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0; }

std::string Text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The standard output of a shell command.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// Times the e-mailed program under Xvfb: starts it (the environment says
// where its home is and how the viewer's agreement is answered), waits for
// the viewer's main window and reads its pixels every few milliseconds
// until they have stayed the same for two seconds; the card shows from the
// first reading of those pixels. Then the window is grabbed, closed as a
// window manager would, and the program's status awaited. Writes "window
// <s>", "shown <s>" and "status <n>" into the report; exit status 2 when the
// program ended first, 3 when the window never showed, 4 when it did not end.
const char kTimeTheViewer[] = R"(
import hashlib, subprocess, sys, time
from Xlib import X, display, protocol
program, shot, report = sys.argv[1:4]
while True:
    try:
        d = display.Display()
        break
    except Exception:
        time.sleep(0.05)
root = d.screen().root
start = time.monotonic()
child = subprocess.Popen([program])
window = None
readings = []
def fail(code, why):
    if child.poll() is None:
        child.kill()
        child.wait()
    open(report, 'w').write(why + '\n')
    sys.exit(code)
while True:
    now = time.monotonic() - start
    if child.poll() is not None:
        fail(2, 'ended %d' % child.returncode)
    if now > 120:
        fail(3, 'no window')
    if window is None:
        for w in root.query_tree().children:
            try:
                g = w.get_geometry()
                shown = w.get_attributes().map_state == X.IsViewable
            except Exception:
                continue
            if shown and g.width == %WIDTH% and g.height == %HEIGHT%:
                window = w
                found = now
    if window is not None:
        try:
            image = window.get_image(0, 0, %WIDTH%, %HEIGHT%, X.ZPixmap, 0xffffffff)
            digest = hashlib.sha1(image.data).hexdigest()
        except Exception:
            digest = None
        if digest is not None:
            if not readings or readings[-1][1] != digest:
                readings.append((now, digest))
            elif now - readings[-1][0] >= 2.0:
                break
    time.sleep(0.004)
subprocess.run(['import', '-window', str(window.id), shot], check=True)
protocols = d.intern_atom('WM_PROTOCOLS')
delete = d.intern_atom('WM_DELETE_WINDOW')
window.send_event(protocol.event.ClientMessage(window=window, client_type=protocols,
                                               data=(32, [delete, X.CurrentTime, 0, 0, 0])))
d.flush()
try:
    status = child.wait(timeout=30)
except subprocess.TimeoutExpired:
    fail(4, 'did not end')
open(report, 'w').write('window %.3f\nshown %.3f\nstatus %d\n' % (found, readings[-1][0], status))
)";

std::string WithSize(std::string script) {
    for (const auto& [key, value] : {std::pair<std::string, int32_t>{"%WIDTH%", kViewerWidth},
                                     std::pair<std::string, int32_t>{"%HEIGHT%", kViewerHeight}}) {
        for (size_t at = script.find(key); at != std::string::npos; at = script.find(key))
            script.replace(at, key.size(), std::to_string(value));
    }
    return script;
}

class ZibsMailRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
        const fs::path folder = fs::path(kProgram).parent_path();
        ASSERT_TRUE(fs::exists(folder / "zibs-mail-stub")) << "the starter is not beside the program";
        ASSERT_TRUE(fs::exists(folder / "viewer")) << "the viewer is not beside the program";
        fRoot = kWork + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
        for (const char* sub : {"/home/Desktop", "/runtime", "/tmp", "/receiver/home", "/receiver/runtime",
                                "/receiver/tmp"})
            fs::create_directories(fRoot + sub);
        for (const char* sub : {"/runtime", "/receiver/runtime"})
            fs::permissions(fRoot + sub, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(kShots);
    }

    // Runs zibs with the stage input script and the dialog answers; its
    // exit status, -1 when it did not end on its own.
    int Run(const std::vector<std::string>& lines, const std::vector<std::string>& dialogs) {
        {
            std::ofstream script(fRoot + "/input");
            for (const std::string& line : lines) script << line << "\n";
            std::ofstream answers(fRoot + "/dialogs");
            for (const std::string& line : dialogs) answers << line << "\n";
        }
        const std::string command = "cd '" + fs::path(kProgram).parent_path().string() + "' && env HOME='" + fRoot +
                                    "/home' XDG_RUNTIME_DIR='" + fRoot + "/runtime' TMPDIR='" + fRoot +
                                    "/tmp' QT_QPA_PLATFORM=offscreen PC_SOUND_OUTPUT=none PC_STAGE_INPUT='" + fRoot +
                                    "/input' PC_STAGE_INPUT_LOG='" + fRoot + "/input.log' PC_DIALOG_SCRIPT='" + fRoot +
                                    "/dialogs' PC_DIALOG_LOG='" + fRoot + "/dialogs.log' timeout 180 '" + kProgram +
                                    "' > '" + fRoot + "/output' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return Text(fRoot + "/input.log") + Text(fRoot + "/output"); }
    std::string DialogLog() const { return Text(fRoot + "/dialogs.log"); }
    std::string ShotPath(const std::string& name) const { return fRoot + "/" + name + ".ppm"; }
    std::string Program(const std::string& name = "card") const { return fRoot + "/home/Desktop/" + name + ".run"; }

    // The road from the intro through pick-a-project's button to the
    // design screen, the changes made there, the e-mailed project (NAME.run
    // of the name) and out through the credits: the desktop's close request
    // on the changed project asks first, answered Cancel (the screen stays),
    // then the exit (Ctrl+Q), answered No.
    void EmailAndLeave(const char* projectButton, const std::vector<std::string>& changes, const std::string& name) {
        std::vector<std::string> lines = {"wait scene IntroScene", "wait idle",
                                          // A few frames into the film.
                                          "move 600 400", "wait idle", "move 601 400", "wait idle", "move 602 400",
                                          "wait idle", "shot " + ShotPath("intro"), "click 5 5",
                                          "wait scene PickAProjectScene", "wait idle",
                                          std::string("click ") + projectButton, "wait scene DesignScene",
                                          "wait idle"};
        lines.insert(lines.end(), changes.begin(), changes.end());
        for (const std::string& line :
             {"shot " + ShotPath("card"), std::string("move ") + kEmailButton, std::string("wait idle"),
              std::string("click ") + kEmailButton, std::string("wait dialog 1"), std::string("wait idle"),
              std::string("close"), std::string("wait dialog 2"), std::string("wait idle"),
              "shot " + ShotPath("stayed"), std::string("key q ctrl"), std::string("wait dialog 3"),
              std::string("wait scene CreditsScene"), std::string("wait idle"), "shot " + ShotPath("credits"),
              std::string("click 320 240"),
              // Not reached: the click ends the program.
              std::string("timeout 20"), std::string("wait scene IntroScene")}) {
            lines.push_back(line);
        }
        const int status = Run(lines, {"filedialog " + Program(name), "messagebox cancel", "messagebox no"});
        ASSERT_EQ(status, 0) << Log();
    }
    // A card with the cake put on its page.
    void EmailACardAndLeave() {
        // The slot takes a click once the mouse is over it.
        EmailAndLeave(kCardButton,
                      {std::string("move ") + kCakeSlot, "wait idle", std::string("click ") + kCakeSlot, "wait idle"},
                      "card");
    }

    // Whether the tools the viewer's run under Xvfb needs are here; why not.
    static std::string MissingForXvfb() {
        for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert", "unzip"}) {
            if (!Has(program)) return std::string(program) + " is missing";
        }
        if (std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") != 0) {
            return "Python's X library (Debian package python3-xlib) is missing";
        }
        return "";
    }

    // Runs the e-mailed program in another home under Xvfb, the agreement
    // answered I Agree, until the viewer's window shows what it goes on
    // showing; keeps the window as the PNG among the test shots and reads
    // it into shot; the timing report into report.
    void ShowInViewer(const std::string& program, const std::string& name, Shot& shot, std::string& report) {
        const std::string receiver = fRoot + "/receiver";
        std::ofstream(receiver + "/dialogs") << "dialog I Agree\n";
        std::ofstream(receiver + "/time.py") << WithSize(kTimeTheViewer);
        const std::string png = kShots + name;
        std::error_code ignored;
        fs::remove(png, ignored);
        const std::string command = "timeout 300 env HOME='" + receiver + "/home' TMPDIR='" + receiver +
                                    "/tmp' XDG_RUNTIME_DIR='" + receiver +
                                    "/runtime' QT_QPA_PLATFORM=xcb PC_DIALOG_SCRIPT='" + receiver +
                                    "/dialogs' PC_DIALOG_LOG='" + receiver +
                                    "/dialogs.log' xvfb-run -a -s '-noreset -screen 0 800x600x24' /usr/bin/python3 '" +
                                    receiver + "/time.py' '" + program + "' '" + png + "' '" + receiver +
                                    "/report' > '" + receiver + "/output' 2>&1";
        const int status = std::system(command.c_str());
        report = Text(receiver + "/report");
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "exit " << WEXITSTATUS(status) << ": " << report << Text(receiver + "/output");
        EXPECT_NE(Text(receiver + "/dialogs.log").find("caption=\"Licence Agreement\" -> \"I Agree\""),
                  std::string::npos);
        // The viewer ended when its window closed, and the starter removed
        // what it had unpacked.
        EXPECT_NE(report.find("status 0"), std::string::npos) << report;
        for (const auto& entry : fs::directory_iterator(receiver + "/tmp"))
            EXPECT_EQ(entry.path().filename().string().rfind("selfextract-", 0), std::string::npos) << entry.path();
        const std::string ppm = receiver + "/viewer.ppm";
        ASSERT_EQ(std::system(("convert '" + png + "' -depth 8 ppm:'" + ppm + "'").c_str()), 0);
        ASSERT_TRUE(shot.Read(ppm));
        EXPECT_EQ(shot.width, kViewerWidth);
        EXPECT_EQ(shot.height, kViewerHeight);
    }

    // Keeps a stage shot as a PNG among the test shots.
    void Keep(const std::string& shot, const std::string& name) {
        EXPECT_EQ(std::system(("convert '" + shot + "' '" + kShots + name + "' 2>/dev/null").c_str()), 0) << name;
    }

    std::string fRoot;
};

TEST_F(ZibsMailRoadTest, ACardIsEmailedIntoTheDesktopFolderAndTheExitLeadsToTheCredits) {
    EmailACardAndLeave();
    if (HasFatalFailure()) return;

    // The dialogs: the e-mail program is named in the desktop folder; the
    // exit asks about the changed card twice (Cancel stays, No leaves
    // without saving).
    const std::string dialogs = DialogLog();
    EXPECT_NE(dialogs.find("filedialog kind=save folder=\"" + fRoot + "/home/Desktop/\""), std::string::npos)
        << dialogs;
    EXPECT_NE(dialogs.find("(*.run)"), std::string::npos) << dialogs;
    const std::string question = "This project has been modified.";
    const size_t first = dialogs.find(question);
    ASSERT_NE(first, std::string::npos) << dialogs;
    EXPECT_NE(dialogs.find(question, first + 1), std::string::npos) << dialogs;
    EXPECT_EQ(dialogs.find("messagebox icon=error"), std::string::npos) << dialogs;
    // Nothing was saved and the work folder is gone.
    EXPECT_TRUE(fs::is_empty(fRoot + "/tmp")) << "the e-mail command left its work folder behind";
    for (const auto& entry : fs::recursive_directory_iterator(fRoot + "/home"))
        EXPECT_NE(entry.path().extension(), ".KVT") << entry.path();

    // The intro shows its film, not a black stage.
    Shot shot;
    ASSERT_TRUE(shot.Read(ShotPath("intro")));
    EXPECT_LT(shot.Dark(), 640 * 480 / 2);
    EXPECT_LT(shot.Count(kButtonFace), 100);
    Keep(ShotPath("intro"), "zibs-intro.png");
    // The card on the design screen; after Cancel the screen is still there.
    for (const char* name : {"card", "stayed"}) {
        ASSERT_TRUE(shot.Read(ShotPath(name))) << name;
        EXPECT_GT(shot.Count(kFrame), 2000) << name;
        EXPECT_GT(shot.Count(kButtonFace), 10000) << name;
    }
    Keep(ShotPath("card"), "zibs-mail-card.png");
    // The credits' dark backdrop, no design screen.
    ASSERT_TRUE(shot.Read(ShotPath("credits")));
    EXPECT_EQ(shot.Count(kButtonFace), 0);
    EXPECT_LT(shot.Count(kFrame), 100);
    Keep(ShotPath("credits"), "zibs-credits.png");

    // NAME.run: a program only its owner may change, with the run bits, and
    // a zip that lists and tests as any other: the viewer and the card's
    // viewer file.
    struct stat info {};
    ASSERT_EQ(::stat(Program().c_str(), &info), 0) << "no " << Program();
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    EXPECT_FALSE(info.st_mode & S_IWOTH);
    const std::string listing = Output("unzip -l '" + Program() + "' 2>&1");
    EXPECT_NE(listing.find(" viewer\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" 49836453.ZVF"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2 files"), std::string::npos) << listing;
    const std::string test = Output("unzip -t '" + Program() + "' 2>&1");
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
}

// The e-mailed card, run in another home under Xvfb: the real viewer opens
// the card it carries; the screen is kept, the time to the card measured.
TEST_F(ZibsMailRoadTest, TheEmailedProgramOpensTheCardInTheViewerUnderXvfb) {
    const std::string missing = MissingForXvfb();
    if (!missing.empty()) GTEST_SKIP() << missing;
    EmailACardAndLeave();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(Program()));
    const uintmax_t size = fs::file_size(Program());
    Shot shot;
    std::string report;
    ShowInViewer(Program(), "zibs-mail-viewer.png", shot, report);
    if (HasFatalFailure()) return;
    // The viewer's window shows the card: its white page with the cake put
    // on it on the design screen.
    EXPECT_GT(shot.Count(0xFAFAFA, 5), 20000);
    EXPECT_GT(shot.Count(kCakeSponge, 8), 3000);

    // The figures: the program's size and the time to the card.
    double shown = -1;
    std::istringstream lines(report);
    for (std::string word; lines >> word;) {
        if (word == "shown") lines >> shown;
    }
    EXPECT_GT(shown, 0) << report;
    std::ofstream figures(kShots + "zibs-mail-figures.txt");
    figures << "program " << size << " bytes\n" << report;
    std::printf("e-mailed program: %ju bytes; the viewer showed the card %.3f s after it started\n", size, shown);
}

// A wall calendar, its month stepped once, e-mailed and run under Xvfb: the
// viewer shows the month's grid and heading from the pictures the calendar
// carries in the viewer file.
TEST_F(ZibsMailRoadTest, AnEmailedCalendarShowsItsGridInTheViewerUnderXvfb) {
    const std::string missing = MissingForXvfb();
    if (!missing.empty()) GTEST_SKIP() << missing;
    EmailAndLeave(kWallCalendarButton,
                  {std::string("move ") + kNextMonthButton, "wait idle", std::string("click ") + kNextMonthButton,
                   "wait idle"},
                  "calendar");
    if (HasFatalFailure()) return;
    Keep(ShotPath("card"), "zibs-mail-calendar.png");
    const std::string listing = Output("unzip -l '" + Program("calendar") + "' 2>&1");
    EXPECT_NE(listing.find(" viewer\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2 files"), std::string::npos) << listing;
    Shot shot;
    std::string report;
    ShowInViewer(Program("calendar"), "zibs-mail-calendar-viewer.png", shot, report);
    if (HasFatalFailure()) return;
    // The page, and on it the grid's lines and the heading's and day
    // numbers' ink, grey where the pictures are scaled down: neutral pixels
    // darker than the page between the title band and the buttons' band (a
    // page without the calendar's pictures has none; the window's own
    // colours are not grey).
    EXPECT_GT(shot.Count(0xFAFAFA, 5), 10000);
    int32_t ink = 0;
    for (int32_t y = 45; y < 378; ++y) {
        for (int32_t x = 0; x < shot.width; ++x) {
            const uint32_t c = shot.At(x, y);
            const int32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            ink += std::max({r, g, b}) < 200 && std::max({r, g, b}) - std::min({r, g, b}) < 16;
        }
    }
    EXPECT_GT(ink, 1500);
}

} // namespace

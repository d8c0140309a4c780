// Runs the program zibs (editions/zibs) as the build leaves it, with the
// sample disc's files beside it, driven by the stage input script
// (framework/StageInputScript.h): it opens on its intro film, which a click
// (or Space) skips to the pick-a-project scene; a project button there
// starts a project of its kind on the design screen, where a tab button
// switches the tab, the next-page button turns to the second page, and the
// window's close ends the program. The open button reads a project file
// chosen in the (scripted) open dialog onto the design screen; the credits
// button leads to the credits, which end the program at a click. The stage's shots (PPM) are checked for
// the scenes' buttons, the page's frame, the pressed tab and the page
// buttons. Under Xvfb the screens are kept as
// <build>/test-shots/zibs-program-pick-a-project.png and zibs-design-screen.png.
#include "tests/XvfbClose.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kProgram = PC_ZIBS_PROGRAM;
const std::string kWork = PC_TEST_WORK_FOLDER;
const std::string kShots = PC_TEST_SHOTS_FOLDER;

// Colours of the disc's design screen (tools/zibs-art.sh).
constexpr uint32_t kFrame = 0x8B5A2B;
constexpr uint32_t kTabSelected = 0x9CC3FF;
constexpr uint32_t kTabIdle = 0xE8F0FF;
constexpr uint32_t kButtonFace = 0xFDE2B8;
constexpr uint32_t kWhite = 0xFFFFFF;

// The disc's pick-a-project scene (data/zibs/sample.manifest, entry 585 on):
// the greeting card's project button (kind 0, its group at its first
// variant), the calendar's group button and project button (base kind 4:
// after one step of the group, kind 5), the open and credits buttons.
constexpr int32_t kCardX = 92, kCardY = 172;
constexpr int32_t kCalendarGroupX = 400, kCalendarGroupY = 260;
constexpr int32_t kCalendarX = 400, kCalendarY = 160;
constexpr int32_t kOpenX = 80, kOpenY = 394;
constexpr int32_t kCreditsX = 560, kCreditsY = 394;

// A stage shot: a binary PPM of the 640 x 480 stage.
struct Shot {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    bool Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int maximum = 0;
        if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 || width <= 0 ||
            height <= 0 || width > 4096 || height > 4096)
            return false;
        in.get();
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        return static_cast<size_t>(in.gcount()) == pixels.size();
    }
    uint32_t At(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return uint32_t{pixels[i]} << 16 | uint32_t{pixels[i + 1]} << 8 | pixels[i + 2];
    }
    // Pixels of the box (left, top, right, bottom) with the colour.
    int32_t Count(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb) const {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) n += At(x, y) == rgb;
        return n;
    }
    // Strongly red pixels in the box (art on the page).
    int32_t Red(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                const uint32_t c = At(x, y);
                n += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) < 90 && (c & 0xFF) < 90;
            }
        return n;
    }
    // Pixels darker than 100 on every channel.
    int32_t Dark(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                const uint32_t c = At(x, y);
                n += (c >> 16 & 0xFF) < 100 && (c >> 8 & 0xFF) < 100 && (c & 0xFF) < 100;
            }
        return n;
    }
};

bool Has(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0; }

class ZibsRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
        fRoot = kWork + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
        fs::create_directories(fRoot + "/home");
        fs::create_directories(fRoot + "/runtime");
        fs::permissions(fRoot + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    // Runs the program with the stage input script (lines); its exit status,
    // -1 when it did not end on its own.
    // With dialog answers, the dialogs answer from them (one a line) and are
    // logged (DialogLog).
    int Run(const std::vector<std::string>& lines, const std::string& arguments = "",
            const std::vector<std::string>& dialogs = {}) {
        {
            std::ofstream script(fRoot + "/input");
            for (const std::string& line : lines) script << line << "\n";
        }
        std::string dialogScript;
        if (!dialogs.empty()) {
            std::ofstream answers(fRoot + "/dialogs");
            for (const std::string& line : dialogs) answers << line << "\n";
            dialogScript = " PC_DIALOG_SCRIPT='" + fRoot + "/dialogs' PC_DIALOG_LOG='" + fRoot + "/dialogs.log'";
        }
        const std::string command = "cd '" + fs::path(kProgram).parent_path().string() + "' && env HOME='" + fRoot +
                                    "/home' XDG_RUNTIME_DIR='" + fRoot + "/runtime' QT_QPA_PLATFORM=offscreen" +
                                    " PC_SOUND_OUTPUT=none PC_STAGE_INPUT='" + fRoot + "/input' PC_STAGE_INPUT_LOG='" +
                                    fRoot + "/input.log'" + dialogScript + " timeout 120 '" + kProgram + "' " +
                                    arguments + " > '" + fRoot + "/output' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return Text(fRoot + "/input.log"); }
    std::string DialogLog() const { return Text(fRoot + "/dialogs.log"); }
    static std::string Text(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string fRoot;
};

// The script's steps that pass the intro: a click on the film (in the
// screen's top-left corner, where the next scene has nothing to press).
const std::vector<std::string> kSkipIntroByClick = {"wait scene IntroScene", "click 5 5",
                                                     "wait scene PickAProjectScene", "wait idle"};
// And on to the design screen with a greeting card.
const std::vector<std::string> kPickACard = {"click " + std::to_string(kCardX) + " " + std::to_string(kCardY),
                                             "wait scene DesignScene", "wait idle"};

std::vector<std::string> Joined(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

TEST_F(ZibsRoadTest, PassesTheIntroPicksACardSwitchesTabsTurnsThePageAndCloses) {
    const std::string intro = fRoot + "/intro.ppm";
    const std::string pick = fRoot + "/pick.ppm";
    const std::string first = fRoot + "/first.ppm";
    const std::string tab = fRoot + "/tab.ppm";
    const std::string turned = fRoot + "/turned.ppm";
    // A monitor that does not exist falls back to the first.
    const int status =
        Run({"wait scene IntroScene", "shot " + intro, "click 5 5", "wait scene PickAProjectScene", "wait idle",
             "shot " + pick, "click " + std::to_string(kCardX) + " " + std::to_string(kCardY),
             "wait scene DesignScene", "wait idle", "shot " + first, "click 63 110", "wait idle", "shot " + tab,
             "click 390 460", "wait idle", "shot " + turned, "close"},
            "/m:5");
    EXPECT_EQ(status, 0) << Log();
    EXPECT_NE(Log().find("\nend"), std::string::npos) << Log();

    // The intro shows no design screen.
    Shot shot;
    ASSERT_TRUE(shot.Read(intro));
    EXPECT_LT(shot.Count(0, 0, 640, 480, kFrame), 100);

    // Pick-a-project: the open and credits buttons under the panorama, no
    // page frame.
    ASSERT_TRUE(shot.Read(pick));
    EXPECT_GT(shot.Count(20, 376, 140, 412, kButtonFace), 2000);
    EXPECT_GT(shot.Count(500, 376, 620, 412, kButtonFace), 2000);
    EXPECT_LT(shot.Count(0, 0, 640, 480, kFrame), 100);

    ASSERT_TRUE(shot.Read(first));
    ASSERT_EQ(shot.width, 640);
    // The new card's first page in its portrait frame: the frame's edge
    // round an empty white page.
    EXPECT_GT(shot.Count(194, 46, 456, 444, kFrame), 2000);
    EXPECT_GT(shot.Count(210, 60, 440, 430, kWhite), 40000);
    EXPECT_LT(shot.Red(200, 52, 450, 240), 100);
    // The clip-art tab is pressed, the others are ready; the standing
    // buttons stand on the right; the previous-page button is hidden on the
    // first page, the next-page button shown.
    EXPECT_EQ(shot.At(30, 218), kTabSelected);
    EXPECT_EQ(shot.At(30, 110), kTabIdle);
    EXPECT_GT(shot.Count(510, 70, 630, 370, kButtonFace), 10000);
    EXPECT_EQ(shot.Count(200, 442, 320, 478, kButtonFace), 0);
    EXPECT_GT(shot.Count(330, 442, 450, 478, kButtonFace), 2000);

    ASSERT_TRUE(shot.Read(tab));
    EXPECT_EQ(shot.At(30, 110), kTabSelected);
    EXPECT_EQ(shot.At(30, 218), kTabIdle);

    // On the last page: the previous-page button shows, the next-page button
    // is hidden.
    ASSERT_TRUE(shot.Read(turned));
    EXPECT_GT(shot.Count(200, 442, 320, 478, kButtonFace), 2000);
    EXPECT_EQ(shot.Count(330, 442, 450, 478, kButtonFace), 0);
}

TEST_F(ZibsRoadTest, SpaceSkipsTheIntroAndAnUnchangedProjectEndsWithCtrlQWithoutAQuestion) {
    // Pick-a-project follows Space within a second, well before the film's
    // own end (2.4 s). The calendar group's second variant starts a project
    // of kind 5, for which the disc has no design-screen leaf: the design
    // screen shows without a page. The new project is unchanged: no
    // question, the window closes.
    EXPECT_EQ(Run({"wait scene IntroScene", "wait idle", "key Space", "timeout 1", "wait scene PickAProjectScene",
                   "timeout 60", "wait idle",
                   "click " + std::to_string(kCalendarGroupX) + " " + std::to_string(kCalendarGroupY), "wait idle",
                   "click " + std::to_string(kCalendarX) + " " + std::to_string(kCalendarY),
                   "wait scene DesignScene", "wait idle", "key q ctrl"}),
              0)
        << Log();
    // The group's variant is kept in the program's settings store under the
    // disc's name for it, for the next run.
    std::ifstream in(fRoot + "/home/.config/papercraft/settings/machine.reg");
    const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("Project Group 12"), std::string::npos) << settings;
}

TEST_F(ZibsRoadTest, TheCreditsButtonShowsTheCreditsWhichEndTheProgramAtAClick) {
    const std::string credits = fRoot + "/credits.ppm";
    const int status = Run(Joined(kSkipIntroByClick,
                                  {"click " + std::to_string(kCreditsX) + " " + std::to_string(kCreditsY),
                                   "wait scene CreditsScene", "wait idle", "shot " + credits, "click 320 240",
                                   // Not reached: the click ends the program.
                                   "timeout 20", "wait scene IntroScene"}));
    EXPECT_EQ(status, 0) << Log();
    EXPECT_EQ(Log().find("failed"), std::string::npos) << Log();
    // The credits' dark backdrop in place of the pick-a-project scene.
    Shot shot;
    ASSERT_TRUE(shot.Read(credits));
    EXPECT_GT(shot.Dark(0, 0, 640, 480), 200000);
    EXPECT_EQ(shot.Count(0, 0, 640, 480, kButtonFace), 0);
}

TEST_F(ZibsRoadTest, TheOpenButtonKeepsPickAProjectWhenCancelledOrTheFileDoesNotRead) {
    // Not a project file: the reader's message, and the scene stays.
    const std::string bad = fRoot + "/bad.KVT";
    std::ofstream(bad) << "II not a project";
    const std::string open = "click " + std::to_string(kOpenX) + " " + std::to_string(kOpenY);
    const std::string pick = fRoot + "/pick.ppm";
    const int status = Run(Joined(kSkipIntroByClick, {open, "wait dialog 1", "wait idle", open, "wait dialog 3",
                                                      "wait idle", "shot " + pick, "key q ctrl"}),
                           "", {"filedialog cancel", "filedialog " + bad, "messagebox ok"});
    EXPECT_EQ(status, 0) << Log();
    const std::string dialogs = DialogLog();
    // The project files' own type list and extension; the dialog starts in
    // the user's projects folder.
    EXPECT_NE(dialogs.find("kind=open"), std::string::npos) << dialogs;
    EXPECT_NE(dialogs.find("filters=\"Vantor/Zelko's Folivant, A Zib's Tale (*.KVT) (*.KVT)\""), std::string::npos)
        << dialogs;
    EXPECT_NE(dialogs.find("folder=\"" + fRoot + "/home/"), std::string::npos) << dialogs;
    EXPECT_NE(dialogs.find("Error loading project!"), std::string::npos) << dialogs;
    EXPECT_EQ(Log().find("failed"), std::string::npos) << Log();
    Shot shot;
    ASSERT_TRUE(shot.Read(pick));
    EXPECT_GT(shot.Count(20, 376, 140, 412, kButtonFace), 2000);
    EXPECT_LT(shot.Count(0, 0, 640, 480, kFrame), 100);
}

// A project file of a greeting card without pages: the file header packet
// (code 7) round the project packet (code 2: kind 0, no pages, no
// background; its body the end marker).
std::string EmptyCardFile() {
    std::string bytes = "II";
    const auto longs = [&bytes](std::initializer_list<int32_t> values) {
        for (int32_t value : values)
            for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift & 0xFF);
    };
    longs({7, 52 + 36, 52});
    std::string text = "ZibsTale Version 1.0";
    text.resize(32, '\0');
    bytes += text;
    longs({1, 1});
    longs({2, 36, 24, 0, 0, 0});
    longs({0, 12, 12});
    return bytes;
}

TEST_F(ZibsRoadTest, TheOpenButtonReadsAProjectFileOntoTheDesignScreen) {
    const std::string card = fRoot + "/card.KVT";
    std::ofstream(card, std::ios::binary) << EmptyCardFile();
    const std::string opened = fRoot + "/opened.ppm";
    // The file's kind shows in the card's frame; the project is as read, so
    // Ctrl+Q asks nothing.
    const int status = Run(Joined(kSkipIntroByClick, {"click " + std::to_string(kOpenX) + " " + std::to_string(kOpenY),
                                                      "wait scene DesignScene", "wait idle", "shot " + opened,
                                                      "key q ctrl"}),
                           "", {"filedialog " + card});
    EXPECT_EQ(status, 0) << Log();
    EXPECT_NE(DialogLog().find("-> \"" + card + "\""), std::string::npos) << DialogLog();
    EXPECT_EQ(DialogLog().find("messagebox"), std::string::npos) << DialogLog();
    Shot shot;
    ASSERT_TRUE(shot.Read(opened));
    EXPECT_GT(shot.Count(194, 46, 456, 444, kFrame), 2000);
    EXPECT_GT(shot.Count(510, 70, 630, 370, kButtonFace), 10000);
}

TEST_F(ZibsRoadTest, WithoutItsDiscFilesTheProgramEndsWithAMessage) {
    // A copy of the program without the disc's files beside it.
    const std::string alone = fRoot + "/alone";
    fs::create_directories(alone);
    fs::copy_file(kProgram, alone + "/zibs");
    const std::string command = "cd '" + alone + "' && env HOME='" + fRoot + "/home' XDG_RUNTIME_DIR='" + fRoot +
                                "/runtime' QT_QPA_PLATFORM=offscreen PC_SOUND_OUTPUT=none timeout 60 ./zibs > '" +
                                fRoot + "/output' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(fRoot + "/output");
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(output.find("Sample.mms"), std::string::npos) << output;
}

// The pick-a-project scene and the design screen under Xvfb, kept as
// screenshots: the program runs twice, once to each scene; once the stage is
// idle there the screen is grabbed and the window closed as a window
// manager would.
TEST_F(ZibsRoadTest, LeavesScreenshotsOfPickAProjectAndTheDesignScreenUnderXvfb) {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert"}) {
        if (!Has(program)) GTEST_SKIP() << program << " is missing";
    }
    if (std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") != 0) {
        GTEST_SKIP() << "Python's X library (Debian package python3-xlib) is missing";
    }
    fs::create_directories(kShots);
    struct Screen {
        std::string name;
        std::vector<std::string> lines;
    };
    const std::vector<Screen> screens = {{"zibs-program-pick-a-project", kSkipIntroByClick},
                                         {"zibs-design-screen", Joined(kSkipIntroByClick, kPickACard)}};
    {
        std::ofstream closer(fRoot + "/close.py");
        closer << xvfbtest::kCloseWindows;
    }
    // Each run goes in the background; when the stage has shown its scene
    // (the ready shot), the screen is grabbed and the window closed.
    std::ofstream run(fRoot + "/run.sh");
    run << "until /usr/bin/python3 -c 'from Xlib import display; display.Display().close()' 2>/dev/null; do sleep 0.2; "
           "done\n"
        << "cd '" << fs::path(kProgram).parent_path().string() << "'\n"
        << "grab() {\n"
        << "  env HOME='" << fRoot << "/home' XDG_RUNTIME_DIR='" << fRoot
        << "/runtime' QT_QPA_PLATFORM=xcb PC_SOUND_OUTPUT=none PC_STAGE_INPUT=\"$1\" '" << kProgram << "' & pid=$!\n"
        << "  for i in $(seq 1 300); do\n"
        << "    kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
        << "    if [ -s \"$2\" ]; then\n"
        << "      sleep 0.5\n"
        << "      import -window root \"$3\" || { kill $pid; wait $pid; exit 5; }\n"
        << "      /usr/bin/python3 '" << fRoot << "/close.py' || { kill $pid; wait $pid; exit 4; }\n"
        << "      wait $pid || exit $?\n"
        << "      return 0\n"
        << "    fi\n"
        << "    sleep 0.2\n"
        << "  done\n"
        << "  kill $pid; wait $pid; exit 3\n"
        << "}\n";
    std::error_code ignored;
    for (const Screen& screen : screens) {
        const std::string input = fRoot + "/" + screen.name + ".input";
        const std::string ready = fRoot + "/" + screen.name + ".ppm";
        fs::remove(kShots + screen.name + ".png", ignored);
        std::ofstream script(input);
        for (const std::string& line : screen.lines) script << line << "\n";
        script << "shot " << ready << "\n";
        run << "grab '" << input << "' '" << ready << "' '" << kShots << screen.name << ".png'\n";
    }
    run.close();
    const std::string command = "timeout 300 xvfb-run -a -s '-noreset -screen 0 800x600x24' /bin/bash '" + fRoot +
                                "/run.sh' > '" + kShots + "zibs-design-screen.log' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << WEXITSTATUS(status) << " (2: it ended first; 3: the screen never showed; 4: no window to close);"
        << " see " << kShots << "zibs-design-screen.log";
    Shot shot;
    const std::string ppm = fRoot + "/screen.ppm";
    // Pick-a-project: the open and credits buttons' faces, no page frame.
    ASSERT_TRUE(fs::exists(kShots + "zibs-program-pick-a-project.png"));
    ASSERT_EQ(std::system(("convert '" + kShots + "zibs-program-pick-a-project.png' -depth 8 ppm:'" + ppm + "'").c_str()), 0);
    ASSERT_TRUE(shot.Read(ppm));
    EXPECT_GT(shot.Count(0, 0, shot.width, shot.height, kButtonFace), 4000);
    EXPECT_LT(shot.Count(0, 0, shot.width, shot.height, kFrame), 100);
    // The design screen: its frame and tab faces.
    ASSERT_TRUE(fs::exists(kShots + "zibs-design-screen.png"));
    ASSERT_EQ(std::system(("convert '" + kShots + "zibs-design-screen.png' -depth 8 ppm:'" + ppm + "'").c_str()), 0);
    ASSERT_TRUE(shot.Read(ppm));
    EXPECT_GT(shot.Count(0, 0, shot.width, shot.height, kFrame), 2000);
    EXPECT_GT(shot.Count(0, 0, shot.width, shot.height, kTabIdle), 1000);
}

} // namespace

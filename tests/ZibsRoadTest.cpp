// Runs the program zibs (editions/zibs) as the build leaves it, with the
// sample disc's files beside it, driven by the stage input script
// (framework/StageInputScript.h): it opens on its intro film, which a click
// (or Space) skips to the design screen with the sample greeting card; a tab
// button switches the tab, the next-page button turns to the second page,
// and the window's close ends the program. The stage's shots (PPM) are
// checked for the page's frame, art and photograph, the pressed tab and the
// page buttons. Under Xvfb the screen is kept as
// <build>/test-shots/zibs-design-screen.png.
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
// The sample card's headline (editions/zibs/Zibs.cpp).
constexpr uint32_t kHeadline = 0xA0143C;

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
    // Strongly red pixels (the balloon) and pixels of neither white nor the
    // frame nor the balloon (the photograph) in the box.
    int32_t Red(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                const uint32_t c = At(x, y);
                n += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) < 90 && (c & 0xFF) < 90;
            }
        return n;
    }
    // Pixels within 40 of the colour on every channel (smoothed text).
    int32_t Near(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb) const {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                const uint32_t c = At(x, y);
                bool near = true;
                for (int shift : {16, 8, 0})
                    near = near && std::abs(static_cast<int>(c >> shift & 0xFF) - static_cast<int>(rgb >> shift & 0xFF)) < 40;
                n += near;
            }
        return n;
    }
    int32_t Varied(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                const uint32_t c = At(x, y);
                const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
                n += std::abs(r - g) < 60 && std::abs(g - b) < 60 && r < 200 && r > 30;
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
    int Run(const std::vector<std::string>& lines, const std::string& arguments = "",
            const std::string& platform = "offscreen") {
        {
            std::ofstream script(fRoot + "/input");
            for (const std::string& line : lines) script << line << "\n";
        }
        const std::string command = "cd '" + fs::path(kProgram).parent_path().string() + "' && env HOME='" + fRoot +
                                    "/home' XDG_RUNTIME_DIR='" + fRoot + "/runtime' QT_QPA_PLATFORM=" + platform +
                                    " PC_SOUND_OUTPUT=none PC_STAGE_INPUT='" + fRoot + "/input' PC_STAGE_INPUT_LOG='" +
                                    fRoot + "/input.log' timeout 120 '" + kProgram + "' " + arguments + " > '" +
                                    fRoot + "/output' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const {
        std::ifstream in(fRoot + "/input.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string fRoot;
};

// The script's steps that pass the intro: a click on the film (in the
// screen's top-left corner, where the design screen has nothing to press).
const std::vector<std::string> kSkipIntroByClick = {"wait scene IntroScene", "click 5 5", "wait scene DesignScene"};

TEST_F(ZibsRoadTest, PassesTheIntroToTheDesignScreenSwitchesTabsTurnsThePageAndCloses) {
    const std::string intro = fRoot + "/intro.ppm";
    const std::string first = fRoot + "/first.ppm";
    const std::string tab = fRoot + "/tab.ppm";
    const std::string turned = fRoot + "/turned.ppm";
    // A monitor that does not exist falls back to the first.
    const int status = Run({"wait scene IntroScene", "shot " + intro, "click 5 5", "wait scene DesignScene",
                            "wait idle", "shot " + first, "click 63 110", "wait idle", "shot " + tab,
                            "click 390 460", "wait idle", "shot " + turned, "close"},
                           "/m:5");
    EXPECT_EQ(status, 0) << Log();
    EXPECT_NE(Log().find("\nend"), std::string::npos) << Log();

    // The intro shows no design screen.
    Shot shot;
    ASSERT_TRUE(shot.Read(intro));
    EXPECT_LT(shot.Count(0, 0, 640, 480, kFrame), 100);

    ASSERT_TRUE(shot.Read(first));
    ASSERT_EQ(shot.width, 640);
    // The page in its frame: the frame's edge, the balloon and the
    // photograph inside it.
    EXPECT_GT(shot.Count(194, 46, 456, 444, kFrame), 2000);
    EXPECT_GT(shot.Red(200, 52, 450, 240), 2000);
    EXPECT_GT(shot.Varied(220, 240, 430, 400), 3000);
    // The headline in its box under the photograph, in its crimson.
    EXPECT_GT(shot.Near(225, 398, 426, 427, kHeadline), 100);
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
    // is hidden; the balloon stayed on the first page.
    ASSERT_TRUE(shot.Read(turned));
    EXPECT_GT(shot.Count(200, 442, 320, 478, kButtonFace), 2000);
    EXPECT_EQ(shot.Count(330, 442, 450, 478, kButtonFace), 0);
    EXPECT_LT(shot.Red(200, 52, 450, 240), 100);
}

TEST_F(ZibsRoadTest, SpaceSkipsTheIntroAndCtrlQEndsTheProgramWithoutAQuestion) {
    // The design screen follows Space within a second, well before the
    // film's own end (2.4 s). The sample card is unchanged: no question, the
    // window closes.
    EXPECT_EQ(Run({"wait scene IntroScene", "wait idle", "key Space", "timeout 1", "wait scene DesignScene",
                   "timeout 60", "wait idle", "key q ctrl"}),
              0)
        << Log();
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

// The design screen under Xvfb, kept as a screenshot: the program shows its
// window; once the stage is idle the screen is grabbed and the window closed
// as a window manager would.
TEST_F(ZibsRoadTest, LeavesAScreenshotOfTheDesignScreenUnderXvfb) {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert"}) {
        if (!Has(program)) GTEST_SKIP() << program << " is missing";
    }
    if (std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") != 0) {
        GTEST_SKIP() << "Python's X library (Debian package python3-xlib) is missing";
    }
    fs::create_directories(kShots);
    const std::string shot = kShots + "zibs-design-screen.png";
    std::error_code ignored;
    fs::remove(shot, ignored);
    const std::string ready = fRoot + "/ready.ppm";
    {
        std::ofstream script(fRoot + "/input");
        for (const std::string& line : kSkipIntroByClick) script << line << "\n";
        script << "wait idle\nshot " << ready << "\n";
    }
    {
        std::ofstream closer(fRoot + "/close.py");
        closer << xvfbtest::kCloseWindows;
    }
    // The program runs in the background; when the stage has shown the page
    // (the ready shot), the screen is grabbed and the window closed.
    std::ofstream(fRoot + "/run.sh")
        << "until /usr/bin/python3 -c 'from Xlib import display; display.Display().close()' 2>/dev/null; do sleep 0.2; "
           "done\n"
        << "cd '" << fs::path(kProgram).parent_path().string() << "'\n"
        << "env HOME='" << fRoot << "/home' XDG_RUNTIME_DIR='" << fRoot
        << "/runtime' QT_QPA_PLATFORM=xcb PC_SOUND_OUTPUT=none PC_STAGE_INPUT='" << fRoot << "/input' '" << kProgram
        << "' & pid=$!\n"
        << "for i in $(seq 1 300); do\n"
        << "  kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
        << "  if [ -s '" << ready << "' ]; then\n"
        << "    sleep 0.5\n"
        << "    import -window root '" << shot << "' || { kill $pid; wait $pid; exit 5; }\n"
        << "    /usr/bin/python3 '" << fRoot << "/close.py' || { kill $pid; wait $pid; exit 4; }\n"
        << "    wait $pid; exit $?\n"
        << "  fi\n"
        << "  sleep 0.2\n"
        << "done\n"
        << "kill $pid; wait $pid; exit 3\n";
    const std::string command = "timeout 200 xvfb-run -a -s '-noreset -screen 0 800x600x24' /bin/bash '" + fRoot +
                                "/run.sh' > '" + kShots + "zibs-design-screen.log' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << WEXITSTATUS(status) << " (2: it ended first; 3: the screen never showed; 4: no window to close);"
        << " see " << kShots << "zibs-design-screen.log";
    ASSERT_TRUE(fs::exists(shot));
    // The window shows the screen's frame and tab faces.
    Shot screen;
    const std::string ppm = fRoot + "/screen.ppm";
    ASSERT_EQ(std::system(("convert '" + shot + "' -depth 8 ppm:'" + ppm + "'").c_str()), 0);
    ASSERT_TRUE(screen.Read(ppm));
    EXPECT_GT(screen.Count(0, 0, screen.width, screen.height, kFrame), 2000);
    EXPECT_GT(screen.Count(0, 0, screen.width, screen.height, kTabIdle), 1000);
}

} // namespace

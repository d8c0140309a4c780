// Runs the program tavik (editions/tavik) under Xvfb from its title to the
// project kinds beyond the greeting card: the title's Calendars button
// turned to the wall calendar (kind 9) and a new one made, its month
// stepped, saved, previewed magnified and as the overview; back to the title, its Pages button turned
// seven times to the colouring page (kind 22) and a new one made, saved and
// previewed; out through the credits. The screen is kept at each step in
// tavik-title-shots/ (title, wall calendar before and after the month
// step, its preview magnified and as the overview, the title again, colouring page, its preview).

#include "platform/tests/MachineNeeds.h"
#include "tests/StageShot.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kProgram = PC_TAVIK_PROGRAM;
const std::string kWork = PC_TEST_WORK_FOLDER;
const std::string kShots = PC_TAVIK_SHOTS_FOLDER;

// The canvas (640 x 480) stands in the middle of the 1024 x 768 screen.
constexpr int kCanvasX = 192;
constexpr int kCanvasY = 144;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A screen shot read back as a pixel map (ImageMagick's convert makes it);
// empty when it cannot be read.
stageshot::Shot Screen(const std::string& png) {
    stageshot::Shot shot;
    const std::string ppm = png + ".ppm";
    if (std::system(("convert '" + png + "' -depth 8 ppm:'" + ppm + "' 2>/dev/null").c_str()) == 0) shot.Read(ppm);
    std::error_code ignored;
    fs::remove(ppm, ignored);
    return shot;
}

struct Rgb {
    int r;
    int g;
    int b;
};

// The pixels of a box of the canvas (x, y, width, height) that pass the
// test; -1 when the box is not all on the screen.
template <typename Test>
int Count(const stageshot::Shot& shot, int x, int y, int width, int height, Test test) {
    const int left = kCanvasX + x;
    const int top = kCanvasY + y;
    if (left < 0 || top < 0 || left + width > shot.width || top + height > shot.height) return -1;
    int n = 0;
    for (int row = top; row < top + height; ++row) {
        for (int column = left; column < left + width; ++column) {
            const uint32_t c = shot.At(column, row);
            n += test(Rgb{static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)});
        }
    }
    return n;
}

// The pixels of a box of the canvas that differ between two shots; -1 when
// the box is not all on both screens.
int Differing(const stageshot::Shot& a, const stageshot::Shot& b, int x, int y, int width, int height) {
    const int left = kCanvasX + x;
    const int top = kCanvasY + y;
    if (left < 0 || top < 0 || left + width > std::min(a.width, b.width) || top + height > std::min(a.height, b.height))
        return -1;
    int n = 0;
    for (int row = top; row < top + height; ++row) {
        for (int column = left; column < left + width; ++column) n += a.At(column, row) != b.At(column, row);
    }
    return n;
}

bool Black(Rgb c) { return c.r < 13 && c.g < 13 && c.b < 13; }
bool White(Rgb c) { return c.r > 242 && c.g > 242 && c.b > 242; }
// A strong colour (the page of a new calendar is black on white).
bool Vivid(Rgb c) { return std::abs(c.r - c.g) > 76 || std::abs(c.g - c.b) > 76 || std::abs(c.r - c.b) > 76; }
// The yellow of the small star that marks the picked page.
bool StarYellow(Rgb c) { return c.r > 204 && c.g > 153 && c.b < 102; }

// The shots the road asks for, in the order its steps reach them.
const char* const kShotsTaken[] = {"title-calendars", "wall-calendar", "wall-calendar-month",
                                   "wall-calendar-magnified", "wall-calendar-overview", "title-pages",
                                   "colouring-page", "colouring-page-magnified"};

// The scenes' button events: on the title the Calendars button (14) once,
// the wall calendar made (11 with the calendars' first kind, 8), its month
// stepped back (49) between its two shots; saved (33), previewed (34), the
// overview (55), back (56) and to the title (31); the Pages button (17)
// seven times and a colouring page made (11 with the pages' first kind, 15);
// saved, previewed, back, the exit into the credits, which the close
// request ends. Each "shot" step holds the program until its shot is taken.
const char* const kEvents =
    "0:wait:2500 0:14:0 0:wait:1500 0:shot:title-calendars 0:wait:500 0:11:8 1:wait:1200 1:shot:wall-calendar "
    "1:49:0 1:wait:800 1:shot:wall-calendar-month 1:33:0 1:wait:1500 1:34:0 2:wait:2000 "
    "2:shot:wall-calendar-magnified 2:55:0 2:wait:1500 2:shot:wall-calendar-overview 2:56:0 1:31:0 "
    "0:wait:1500 0:17:0 0:17:0 0:17:0 0:17:0 0:17:0 0:17:0 0:17:0 0:wait:1500 0:shot:title-pages 0:11:15 "
    "1:wait:2000 1:shot:colouring-page 1:33:0 1:wait:1500 1:34:0 2:wait:2000 2:shot:colouring-page-magnified "
    "2:56:0 1:5:0 3:wait:500 3:close:0";

struct TitleRoad {
    std::string root;
    int status = -1;
    ~TitleRoad() {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }
    // Each test process runs the road itself, so the shots are taken and
    // read in its own folder; copies go to the shots folder afterwards.
    std::string ShotFile(const std::string& name) const { return root + "/" + name; }
};


std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ShotNames() {
    std::string names;
    for (const char* shot : kShotsTaken) names += std::string(" ") + shot;
    return names;
}

const TitleRoad& TheRoad() {
    static std::unique_ptr<TitleRoad> road;
    if (road != nullptr) return *road;
    road = std::make_unique<TitleRoad>();
    fs::create_directories(kWork);
    std::string pattern = kWork + "/run-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return *road;
    road->root = pattern;
    for (const char* folder : {"home/.config", "runtime", "config"}) fs::create_directories(road->Path(folder));
    fs::permissions(road->Path("runtime"), fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(road->Path("script")) << "filedialog " << road->Path("home/wall.wcl") << "\n"
                                        << "filedialog " << road->Path("home/page.clr") << "\n";
    fs::create_directories(kShots);
    std::ofstream(road->Path("shoot.sh")) << stageshot::HandshakeShooter(kProgram);
    std::string environment = "env -u QT_QPA_PLATFORM";
    const std::vector<std::pair<std::string, std::string>> variables = {
        {"HOME", road->Path("home")},
        {"XDG_CONFIG_HOME", road->Path("home/.config")},
        {"XDG_RUNTIME_DIR", road->Path("runtime")},
        {"PC_CONFIG_HOME", road->Path("config")},
        {"PC_SOUND_OUTPUT", "none"},
        {"PC_DIALOG_SCRIPT", road->Path("script")},
        {"PC_DIALOG_LOG", road->Path("log")},
        {"PC_EXTRA_VOLUMES", ""},
        {"PC_TAVIK_SCENE_LOG", road->Path("scenes")},
        {"PC_TAVIK_EVENTS", kEvents},
        // Only a hung road is ended by it.
        {"PC_TAVIK_CLOSE_AFTER_MS", "150000"},
        {"SHOTS", road->root},
        {"PC_TAVIK_SHOTS", road->root},
    };
    for (const auto& [name, value] : variables) environment += " " + name + "=" + Quoted(value);
    const std::string command = "cd " + Quoted(road->root) + " && " + environment +
                                " timeout 200 xvfb-run -a -s '-noreset -screen 0 1024x768x24' /bin/bash " +
                                Quoted(road->Path("shoot.sh")) + ShotNames() + " >" +
                                Quoted(road->Path("output")) + " 2>&1";
    const int status = std::system(command.c_str());
    road->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const char* shot : kShotsTaken) stageshot::PublishShot(road->ShotFile(std::string(shot) + ".png"), kShots);
    return *road;
}

class TavikTitleRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert", "timeout"}) {
            const std::string missing = testsupport::MissingProgram(program);
            if (!missing.empty()) GTEST_SKIP() << missing;
        }
    }
};

TEST_F(TavikTitleRoadTest, TheTitleLeadsToTheWallCalendarAndTheColouringPageAndBothArePreviewed) {
    const TitleRoad& road = TheRoad();
    EXPECT_EQ(road.status, 0) << "3: a shot was not taken\n" << ReadAll(road.Path("output")) << ReadAll(road.Path("log"));
    EXPECT_EQ(ReadAll(road.Path("scenes")),
              "title\ndesign\npreview\ndesign\ntitle\ndesign\npreview\ndesign\ncredits\n");
    const std::string log = ReadAll(road.Path("log"));
    EXPECT_EQ(log.find("(script:"), std::string::npos) << "every dialog took its scripted answer\n" << log;
    EXPECT_EQ(log.find("messagebox"), std::string::npos) << log;
}

// The kind a project file holds: the first long of its project packet,
// which follows the file's 46 bytes of frame and header text and the
// packet's own 20-byte frame (little-endian); -1 for a short file.
int32_t KindOfProjectFile(const std::string& file) {
    constexpr size_t kKindAt = 46 + 20;
    if (file.size() < kKindAt + 4) return -1;
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(file[kKindAt + i])} << (8 * i);
    return static_cast<int32_t>(value);
}

TEST_F(TavikTitleRoadTest, TheProjectsSavedAreOfTheKindsChosenOnTheTitle) {
    const TitleRoad& road = TheRoad();
    const std::string calendar = ReadAll(road.Path("home/wall.wcl"));
    const std::string page = ReadAll(road.Path("home/page.clr"));
    ASSERT_FALSE(calendar.empty()) << ReadAll(road.Path("log"));
    ASSERT_FALSE(page.empty()) << ReadAll(road.Path("log"));
    EXPECT_NE(calendar.substr(0, 64).find("Tavik Version 1.0"), std::string::npos);
    EXPECT_EQ(KindOfProjectFile(calendar), 9) << "a wall calendar";
    EXPECT_EQ(KindOfProjectFile(page), 22) << "a colouring page";
}

TEST_F(TavikTitleRoadTest, ThePreviewShowsTheMagnifiedPageWithItsMarkAndTheOverviewInTheMiddle) {
    const stageshot::Shot magnified = Screen(TheRoad().ShotFile("wall-calendar-magnified.png"));
    const stageshot::Shot overview = Screen(TheRoad().ShotFile("wall-calendar-overview.png"));
    ASSERT_TRUE(magnified.width > 0 && overview.width > 0) << "the shots";
    // The magnified view fills the box (20, 20)-(620, 420) of the canvas
    // with the page; nothing is drawn over the page's middle, and the star
    // that marks the picked page stands at its top left corner.
    EXPECT_EQ(Count(magnified, 20, 20, 600, 400, Black), 0) << "the magnified page fills its box";
    EXPECT_EQ(Count(magnified, 100, 80, 400, 280, Vivid), 0) << "nothing coloured over the page's middle";
    EXPECT_GT(Count(magnified, 20, 20, 40, 40, StarYellow), 40) << "the mark of the picked page";
    // The buttons stand under the view: the left of the row is empty.
    EXPECT_EQ(Count(magnified, 0, 425, 90, 50, Black), 90 * 50);
    EXPECT_LT(Count(magnified, 120, 432, 120, 40, Black), 120 * 40 / 4) << "the view button";
    // The overview stands in the middle, (170, 20)-(470, 420), at half the
    // scale; left and right of it nothing is shown.
    EXPECT_EQ(Count(overview, 30, 40, 120, 360, Black), 120 * 360) << "left of the overview";
    EXPECT_EQ(Count(overview, 490, 40, 120, 360, Black), 120 * 360) << "right of the overview";
    EXPECT_GT(Count(overview, 200, 60, 240, 300, White), 240 * 300 / 2) << "the overview's page";
}

TEST_F(TavikTitleRoadTest, TheWallCalendarsDesignScreenShowsItsPageAndStepsItsMonth) {
    const stageshot::Shot design = Screen(TheRoad().ShotFile("wall-calendar.png"));
    const stageshot::Shot stepped = Screen(TheRoad().ShotFile("wall-calendar-month.png"));
    ASSERT_TRUE(design.width > 0 && stepped.width > 0) << "the shots";
    // The portrait page in its frame (brown), the calendar's grid (dark
    // grey lines) in the page's lower part, the month and year buttons
    // (their pale yellow face) right and left of the page.
    const auto brown = [](Rgb c) { return c.r > 150 && c.r < 230 && c.g > 80 && c.g < 130 && c.b < 70; };
    const auto grid = [](Rgb c) { return c.r > 60 && c.r < 110 && c.g > 60 && c.g < 110 && c.b > 60 && c.b < 110; };
    const auto face = [](Rgb c) { return c.r > 242 && c.g > 242 && c.b > 180 && c.b < 230; };
    EXPECT_GT(Count(design, 140, 20, 360, 400, brown), 2000) << "the page's frame";
    EXPECT_GT(Count(design, 150, 280, 340, 135, grid), 3000) << "the calendar's grid";
    EXPECT_EQ(Count(design, 150, 40, 340, 200, grid), 0) << "the photo's place above it";
    EXPECT_GT(Count(design, 515, 370, 120, 90, face), 3000) << "the month buttons";
    EXPECT_GT(Count(design, 5, 20, 120, 85, face), 3000) << "the year buttons";
    EXPECT_LT(Count(design, 0, 0, 640, 480, Black), 640 * 480 / 100) << "the labels' ink only";
    // The month step changed the heading and the grid, and nothing outside
    // the page.
    EXPECT_GT(Differing(design, stepped, 150, 240, 340, 50), 20) << "the heading";
    EXPECT_GT(Differing(design, stepped, 150, 290, 340, 125), 20) << "the days";
    EXPECT_EQ(Differing(design, stepped, 515, 0, 125, 480), 0) << "the buttons right of the page";
}

TEST_F(TavikTitleRoadTest, TheColouringPageHasItsDesignScreenAndPreview) {
    const stageshot::Shot design = Screen(TheRoad().ShotFile("colouring-page.png"));
    const stageshot::Shot preview = Screen(TheRoad().ShotFile("colouring-page-magnified.png"));
    ASSERT_TRUE(design.width > 0 && preview.width > 0) << "the shots";
    // Its design screen covers the canvas and shows the page's frame
    // (brown) around the page area.
    const auto brown = [](Rgb c) { return c.r > 150 && c.r < 230 && c.g > 80 && c.g < 130 && c.b < 70; };
    EXPECT_GT(Count(design, 140, 20, 360, 400, brown), 2000) << "the page's frame";
    EXPECT_LT(Count(design, 0, 0, 640, 480, Black), 640 * 480 / 100) << "the labels' ink only";
    EXPECT_EQ(Count(preview, 20, 20, 600, 400, Black), 0) << "the magnified page fills its box";
}

} // namespace

// The road of a project through the program fenk as the build leaves it,
// driven as a person would drive it: the stage input script
// (framework/StageInputScript.h) clicks, drags and types on the stage and
// waits until the program is idle or shows a scene, the dialog script
// answers the questions, and the program's model is compared through its
// dumps (project/ProjectDump.h). The runs are headless (offscreen); the
// screenshot runs are under Xvfb and keep their pictures in the build
// folder (road-shots/).
//
// The road so far: the design scene with the sample birthday card (the
// default project), an asset selected and moved, the program closed with
// the question whether to save the change answered No.

#include "platform/tests/MachineNeeds.h"
#include "tests/FenkRunFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using fenktest::FenkRun;
using fenktest::kProgram;
using fenktest::RunResult;

const std::string kShots = PC_ROAD_SHOT_FOLDER;

// Stage points of the sample card's front as the design scene first shows
// it: the cake in the middle of the page, and the background left of the
// tool bar's picture buttons.
constexpr int kCakeX = 500;
constexpr int kCakeY = 360;
constexpr int kBackgroundX = 20;
constexpr int kBackgroundY = 560;

// The log line of the question closing asks while changes are unsaved,
// without its answer.
const std::string kSaveQuestion = "messagebox icon=question buttons=yes-no-cancel caption=\"Fenk Folivant\" "
                                  "text=\"Do you want to save the changes to your project?\" -> ";

std::vector<std::string> ReadLines(const std::string& path) { return testsupport::ReadLines(path); }

// A run with a stage input script of its own; the script's log and the
// dumps it writes lie in the run's folder.
class RoadRun : public FenkRun {
public:
    RoadRun() {
        SetEnvironment("PC_STAGE_INPUT", Root() + "/stage");
        SetEnvironment("PC_STAGE_INPUT_LOG", Root() + "/stage-log");
    }
    // The script's lines; "%" stands for the run's folder.
    void SetStageScript(const std::vector<std::string>& lines) {
        std::ofstream script(Root() + "/stage", std::ios::trunc);
        for (std::string line : lines) {
            for (size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at + Root().size())) {
                line.replace(at, 1, Root());
            }
            script << line << '\n';
        }
    }
    std::vector<std::string> StageLog() const { return ReadLines(Root() + "/stage-log"); }
    std::vector<std::string> Dump(const std::string& name) const { return ReadLines(Root() + "/" + name); }
};

// The last line of the stage input log: "end" when the whole script ran,
// else what failed.
std::string LastStep(const RoadRun& run) {
    const std::vector<std::string> log = run.StageLog();
    return log.empty() ? std::string("(nothing ran)") : log.back();
}

// The assets of a dump, each as one text: its pane's line, its own line and
// its lines of the ready-made text, with what only says where it lies in
// the stacking order (its depth, which a selected asset changes as it comes
// to the front, and the depth in its text styles' names) left out; sorted.
std::vector<std::string> AssetsOf(const std::vector<std::string>& dump) {
    std::vector<std::string> assets;
    std::string pane;
    for (std::string line : dump) {
        if (line.rfind("  pane ", 0) == 0) {
            pane = line;
            continue;
        }
        if (line.rfind("   asset ", 0) == 0) {
            const size_t depth = line.find(" depth=");
            if (depth != std::string::npos) line.erase(depth, line.find(' ', depth + 1) - depth);
            assets.push_back(pane + "\n" + line);
        } else if (line.rfind("    ", 0) == 0 && !assets.empty()) {
            const size_t layer = line.find("Layer");
            if (layer != std::string::npos) {
                size_t end = layer + 5;
                while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
                line.erase(layer + 5, end - layer - 5);
            }
            assets.back() += "\n" + line;
        }
    }
    std::sort(assets.begin(), assets.end());
    return assets;
}

// The assets of the first list that the second lacks.
std::vector<std::string> Without(const std::vector<std::string>& assets, const std::vector<std::string>& others) {
    std::vector<std::string> left;
    std::set_difference(assets.begin(), assets.end(), others.begin(), others.end(), std::back_inserter(left));
    return left;
}

// The four numbers after "location=" in an asset of a dump.
bool Location(const std::string& line, int box[4]) {
    const size_t at = line.find(" location=");
    return at != std::string::npos &&
           std::sscanf(line.c_str() + at, " location=%d,%d,%d,%d", &box[0], &box[1], &box[2], &box[3]) == 4;
}

// A binary portable pixmap (the stage input script's shots).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::string magic;
        int depth = 0;
        file >> magic >> width >> height >> depth;
        file.get();
        if (!file || magic != "P6" || depth != 255 || width <= 0 || height <= 0) return false;
        rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        file.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        return static_cast<bool>(file);
    }
    unsigned Pixel(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return (unsigned{rgb[at]} << 16) | (unsigned{rgb[at + 1]} << 8) | rgb[at + 2];
    }
    // Pixels of the box (left, top inclusive) that are not the colour.
    size_t CountOtherThan(unsigned colour, int left, int top, int right, int bottom) const {
        size_t count = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, width); ++x) count += Pixel(x, y) != colour ? 1 : 0;
        }
        return count;
    }
    size_t DistinctColours() const {
        std::set<unsigned> colours;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) colours.insert(Pixel(x, y));
        }
        return colours.size();
    }
};

} // namespace

TEST(FenkRoadTest, AnAssetOfTheSampleCardIsSelectedAndMovedAndClosingAsksToSaveTheChange) {
    RoadRun run;
    run.SetScript("messagebox no\n");
    run.SetStageScript({
        "wait scene DesignScene",
        "wait idle",
        "dump %/start.dump",
        // The first click selects the cake, a drag moves the selected one.
        "click " + std::to_string(kCakeX) + " " + std::to_string(kCakeY),
        "wait idle",
        "drag " + std::to_string(kCakeX) + " " + std::to_string(kCakeY) + " " + std::to_string(kCakeX + 40) + " " +
            std::to_string(kCakeY + 30),
        "wait idle",
        "dump %/moved.dump",
        "close",
    });
    const RunResult result = run.Run(kProgram);
    ASSERT_TRUE(result.exited) << LastStep(run);
    EXPECT_EQ(result.status, 0) << LastStep(run);
    EXPECT_EQ(LastStep(run), "end");
    EXPECT_EQ(run.LogLines(), std::vector<std::string>{kSaveQuestion + "no"});

    const std::vector<std::string> start = run.Dump("start.dump");
    const std::vector<std::string> moved = run.Dump("moved.dump");
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start[0].rfind("project category=1 project=21 paper=0 ", 0), 0u) << start[0];
    // Only the cake changed: it moved right and down on the page, its size
    // kept.
    const std::vector<std::string> gone = Without(AssetsOf(start), AssetsOf(moved));
    const std::vector<std::string> come = Without(AssetsOf(moved), AssetsOf(start));
    ASSERT_EQ(gone.size(), 1u) << ::testing::PrintToString(gone);
    ASSERT_EQ(come.size(), 1u) << ::testing::PrintToString(come);
    int before[4] = {};
    int after[4] = {};
    ASSERT_TRUE(Location(gone[0], before)) << gone[0];
    ASSERT_TRUE(Location(come[0], after)) << come[0];
    EXPECT_GT(after[0], before[0]);
    EXPECT_GT(after[1], before[1]);
    EXPECT_EQ(after[2] - after[0], before[2] - before[0]) << "the size stays";
    EXPECT_EQ(after[3] - after[1], before[3] - before[1]) << "the size stays";
}

// --- Under Xvfb -------------------------------------------------------------------------------

namespace {

// Display numbers to start xvfb-run's search at (see FenkTest.cpp).
constexpr const char* kShotServer = "320";

std::string MissingForShots() {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "convert"}) {
        const std::string missing = testsupport::MissingProgram(program);
        if (!missing.empty()) return missing;
    }
    return {};
}

// Runs the program under Xvfb (a 1024 x 768 screen) to its end.
RunResult RunUnderXvfb(RoadRun& run, const char* server) {
    run.SetEnvironment("QT_QPA_PLATFORM", "");
    return run.Run("/usr/bin/env", {"xvfb-run", "-f", run.AuthorityFile(), "-n", server, "-a", "-s",
                                    "-screen 0 1024x768x24", kProgram});
}

// Keeps the shot as a PNG in the build folder.
void KeepAsPng(const std::string& shot, const std::string& name) {
    fs::create_directories(kShots);
    const std::string command = "convert '" + shot + "' '" + kShots + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace

TEST(FenkRoadUnderXvfbTest, ShotsOfTheDesignSceneShowTheSampleArtAndTheToolBar) {
    NEED_MACHINE(MissingForShots());
    RoadRun run;
    run.SetStageScript({
        "wait scene DesignScene",
        "wait idle",
        "shot %/design.ppm",
        "close",
    });
    const RunResult result = RunUnderXvfb(run, kShotServer);
    ASSERT_TRUE(result.exited) << LastStep(run);
    EXPECT_EQ(result.status, 0) << LastStep(run);
    EXPECT_EQ(LastStep(run), "end");

    Picture design;
    ASSERT_TRUE(design.Read(run.Root() + "/design.ppm"));
    KeepAsPng(run.Root() + "/design.ppm", "design-scene");
    EXPECT_EQ(design.width, 800);
    EXPECT_EQ(design.height, 600);
    // The card's art and the tool bar's pictures: many colours, and the
    // cake and a tool-bar button differ from the background.
    EXPECT_GT(design.DistinctColours(), 200u);
    const unsigned background = design.Pixel(kBackgroundX, kBackgroundY);
    EXPECT_NE(design.Pixel(kCakeX, kCakeY), background);
    EXPECT_GT(design.CountOtherThan(background, 0, 100, 230, 600), 5000u) << "the tool bar's buttons";
}

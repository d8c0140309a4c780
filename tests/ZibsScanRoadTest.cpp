// Runs the program zibs (editions/zibs) as the build leaves it, with the
// sample disc's files beside it, driven by the stage input script
// (framework/StageInputScript.h) and answered by the dialog script, with
// the scanner library of its own configuration (SANE_CONFIG_DIR): the
// `test` backend's two devices, or no device at all. A greeting card is
// started, the Get Photos dialog opened from the photo tab, and a picture
// scanned from the chosen test device onto the card's page, which is then
// saved; without devices the dialog shows the stand-in for the scan button
// and the program goes on and ends as usual. Under Xvfb the dialog offering
// its scan button is kept as <build>/test-shots/zibs-get-photos-scan.png.
#include "tests/StageShot.h"
#include "tests/XvfbClose.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdint>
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

// Colours of the disc's art (tools/zibs-art.sh): the push buttons' face,
// the grey face of the scan button's stand-in, the page.
constexpr uint32_t kButtonFace = 0xFDE2B8;
constexpr uint32_t kStandInFace = 0xE4E4E4;
constexpr uint32_t kWhite = 0xFFFFFF;

// The pick-a-project scene's greeting card button; the design screen's
// photo tab and its Get photos button (data/zibs/design.manifest).
constexpr int32_t kCardX = 92, kCardY = 172;
constexpr int32_t kPhotoTabX = 63, kPhotoTabY = 254;
constexpr int32_t kGetPhotosX = 64, kGetPhotosY = 348;
constexpr int32_t kSaveX = 570, kSaveY = 138;
constexpr int32_t kOpenX = 570, kOpenY = 188;
// The Get Photos dialog (entry 484 of the disc): the scan button (its
// stand-in takes the same place) and the close button, 120 x 36 each.
constexpr int32_t kScanLeft = 350, kScanTop = 250;
constexpr int32_t kScanX = kScanLeft + 60, kScanY = kScanTop + 18;
constexpr int32_t kCloseX = 320, kCloseY = 312;
// Where the card's front page shows its photograph.
constexpr int32_t kPhotoLeft = 230, kPhotoTop = 250, kPhotoRight = 420, kPhotoBottom = 390;

std::string At(const char* step, int32_t x, int32_t y) {
    return std::string(step) + " " + std::to_string(x) + " " + std::to_string(y);
}

// Pixels of the box (left, top, right, bottom) of the colour.
int32_t CountIn(const stageshot::Shot& shot, int32_t left, int32_t top, int32_t right, int32_t bottom,
                uint32_t rgb) {
    int32_t n = 0;
    for (int32_t y = top; y < bottom && y < shot.height; ++y)
        for (int32_t x = left; x < right && x < shot.width; ++x) n += shot.At(x, y) == rgb;
    return n;
}

// The scan button's box.
int32_t InScanPlace(const stageshot::Shot& shot, uint32_t rgb) {
    return CountIn(shot, kScanLeft, kScanTop, kScanLeft + 120, kScanTop + 36, rgb);
}

// The photograph's box that is not white.
int32_t InkedPhotoPlace(const stageshot::Shot& shot) {
    return (kPhotoRight - kPhotoLeft) * (kPhotoBottom - kPhotoTop) -
           CountIn(shot, kPhotoLeft, kPhotoTop, kPhotoRight, kPhotoBottom, kWhite);
}

bool Has(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0; }

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Past the intro to a new greeting card on the design screen, then the
// photo tab's Get photos button: the dialog shows.
const std::vector<std::string> kOpenGetPhotos = {
    "wait scene IntroScene", "click 5 5", "wait scene PickAProjectScene", "wait idle", At("click", kCardX, kCardY),
    "wait scene DesignScene", "wait idle", At("click", kPhotoTabX, kPhotoTabY), "wait idle",
    At("move", kGetPhotosX, kGetPhotosY), "wait idle", At("click", kGetPhotosX, kGetPhotosY),
    "wait scene GetPhotoDialog", "wait idle"};

class ZibsScanRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
        fRoot = kWork + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
        fs::create_directories(fRoot + "/home");
        fs::create_directories(fRoot + "/runtime");
        fs::create_directories(fRoot + "/sane");
        fs::permissions(fRoot + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    // The scanner library's configuration: the test backend's devices
    // (frontend-tester (test:0) and (test:1), colour pictures at 50 dpi), or
    // no backend at all.
    void ConfigureScanner(int devices) {
        testsupport::WriteTestScannerConfig(fRoot + "/sane", devices);
    }
    // The variables of a run of the program.
    std::string Environment() const {
        return "env HOME='" + fRoot + "/home' XDG_RUNTIME_DIR='" + fRoot + "/runtime' SANE_CONFIG_DIR='" + fRoot +
               "/sane' PC_SOUND_OUTPUT=none PC_DIALOG_SCRIPT='" + fRoot + "/dialogs' PC_DIALOG_LOG='" + fRoot +
               "/dialogs.log'";
    }
    void WriteScripts(const std::vector<std::string>& lines, const std::vector<std::string>& dialogs) const {
        std::ofstream script(fRoot + "/input");
        for (const std::string& line : lines) script << line << "\n";
        std::ofstream answers(fRoot + "/dialogs");
        for (const std::string& line : dialogs) answers << line << "\n";
    }
    // Runs the program headless with the stage input script and the dialog
    // answers; its exit status, -1 when it did not end on its own.
    int Run(const std::vector<std::string>& lines, const std::vector<std::string>& dialogs) {
        WriteScripts(lines, dialogs);
        const std::string command = "cd '" + fs::path(kProgram).parent_path().string() + "' && " + Environment() +
                                    " QT_QPA_PLATFORM=offscreen PC_STAGE_INPUT='" + fRoot + "/input' PC_STAGE_INPUT_LOG='" +
                                    fRoot + "/input.log' timeout 180 '" + kProgram + "' > '" + fRoot +
                                    "/output' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return Text(fRoot + "/input.log") + Text(fRoot + "/output"); }
    std::string DialogLog() const { return Text(fRoot + "/dialogs.log"); }

    std::string fRoot;
};

// With two devices the scan button shows in place of its stand-in; it asks
// for the device (the second is chosen), its settings dialog scans, and the
// picture lands in the card's photograph: the dialog closes, the page shows
// the picture, and the card saved and opened again shows it as before.
TEST_F(ZibsScanRoadTest, ScansFromTheTestDeviceOntoTheCardAndSavesIt) {
    ConfigureScanner(2);
    const std::string dialog = fRoot + "/dialog.ppm";
    const std::string scanned = fRoot + "/scanned.ppm";
    const std::string opened = fRoot + "/opened.ppm";
    const std::string card = fRoot + "/scanned.KVT";
    std::vector<std::string> lines = kOpenGetPhotos;
    for (const std::string& line :
         {"shot " + dialog, At("move", kScanX, kScanY), std::string("wait idle"), At("click", kScanX, kScanY),
          std::string("timeout 60"), std::string("wait dialog 2"), std::string("wait noscene GetPhotoDialog"),
          std::string("wait idle"), "shot " + scanned, At("click", kSaveX, kSaveY), std::string("wait dialog 3"),
          std::string("wait idle"), At("click", kOpenX, kOpenY), std::string("wait dialog 4"),
          std::string("wait idle"), "shot " + opened, std::string("key q ctrl"), std::string("wait scene CreditsScene"),
          std::string("click 320 240")})
        lines.push_back(line);
    const int status = Run(lines, {"choice select frontend-tester (test:1)", "scanner scan", "filedialog " + card,
                                   "filedialog " + card});
    ASSERT_EQ(status, 0) << Log();
    EXPECT_EQ(Log().find("failed"), std::string::npos) << Log();

    const std::string dialogs = DialogLog();
    EXPECT_NE(dialogs.find("caption=\"Choose Twain Device\""), std::string::npos) << dialogs;
    EXPECT_NE(dialogs.find("scanner source=\"frontend-tester (test:1)\""), std::string::npos) << dialogs;

    stageshot::Shot shot;
    ASSERT_TRUE(shot.Read(dialog));
    EXPECT_GT(InScanPlace(shot, kButtonFace), 2000) << "the scan button is offered";
    EXPECT_LT(InScanPlace(shot, kStandInFace), 100) << "its stand-in is hidden";
    ASSERT_TRUE(shot.Read(scanned));
    EXPECT_LT(InScanPlace(shot, kButtonFace), 100) << "the dialog closed";
    EXPECT_GT(InkedPhotoPlace(shot), 15000) << "the scanned picture on the page";

    // The saved card carries the scanned picture (it came from no file):
    // opened again, its page is the page as scanned.
    stageshot::Shot again;
    ASSERT_TRUE(again.Read(opened));
    int32_t differing = 0;
    for (int32_t y = kPhotoTop; y < kPhotoBottom; ++y)
        for (int32_t x = kPhotoLeft; x < kPhotoRight; ++x) differing += shot.At(x, y) != again.At(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(InkedPhotoPlace(again), 15000);
}

// Without devices the stand-in shows in the scan button's place, a click
// there starts nothing, the close button closes the dialog, the page has no
// photograph, and the program leaves as usual.
TEST_F(ZibsScanRoadTest, WithoutDevicesTheDialogOffersNoScanAndNothingHangs) {
    ConfigureScanner(0);
    const std::string dialog = fRoot + "/dialog.ppm";
    const std::string after = fRoot + "/after.ppm";
    std::vector<std::string> lines = kOpenGetPhotos;
    for (const std::string& line :
         {"shot " + dialog, At("move", kScanX, kScanY), std::string("wait idle"), At("click", kScanX, kScanY),
          std::string("wait idle"), At("move", kCloseX, kCloseY), std::string("wait idle"),
          At("click", kCloseX, kCloseY), std::string("wait noscene GetPhotoDialog"), std::string("wait idle"),
          "shot " + after, std::string("key q ctrl"), std::string("wait scene CreditsScene"),
          std::string("click 320 240")})
        lines.push_back(line);
    const auto start = std::chrono::steady_clock::now();
    const int status = Run(lines, {});
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(status, 0) << Log();
    EXPECT_EQ(Log().find("failed"), std::string::npos) << Log();
    EXPECT_LT(seconds, 60) << "no wait for a scanner that is not there";
    EXPECT_EQ(DialogLog(), "") << "neither a device choice nor a scan";

    stageshot::Shot shot;
    ASSERT_TRUE(shot.Read(dialog));
    EXPECT_GT(InScanPlace(shot, kStandInFace), 2000) << "the stand-in shows";
    EXPECT_LT(InScanPlace(shot, kButtonFace), 100) << "no scan button";
    ASSERT_TRUE(shot.Read(after));
    EXPECT_LT(InScanPlace(shot, kStandInFace), 100) << "the dialog closed";
    EXPECT_LT(InkedPhotoPlace(shot), 500) << "no photograph on the page";
}

// Under Xvfb: the screen of the dialog offering its scan button, grabbed
// once the stage shows it; then the window is closed as a window manager
// would (the card is unchanged: no question).
TEST_F(ZibsScanRoadTest, LeavesAScreenshotOfTheDialogOfferingScanUnderXvfb) {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert"}) {
        if (!Has(program)) GTEST_SKIP() << program << " is missing";
    }
    if (std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") != 0) {
        GTEST_SKIP() << "Python's X library (Debian package python3-xlib) is missing";
    }
    ConfigureScanner(1);
    fs::create_directories(kShots);
    const std::string ready = fRoot + "/ready.ppm";
    const std::string png = kShots + "zibs-get-photos-scan.png";
    std::error_code ignored;
    fs::remove(png, ignored);
    std::vector<std::string> lines = kOpenGetPhotos;
    lines.push_back("shot " + ready);
    WriteScripts(lines, {});
    std::ofstream(fRoot + "/close.py") << xvfbtest::kCloseWindows;
    // When the stage has shown the dialog (the ready shot), the screen is
    // grabbed and the window closed.
    std::ofstream run(fRoot + "/run.sh");
    run << "until /usr/bin/python3 -c 'from Xlib import display; display.Display().close()' 2>/dev/null; do sleep 0.2; "
           "done\n"
        << "cd '" << fs::path(kProgram).parent_path().string() << "'\n"
        << Environment() << " QT_QPA_PLATFORM=xcb PC_STAGE_INPUT='" << fRoot << "/input' '" << kProgram
        << "' & pid=$!\n"
        << "for i in $(seq 1 600); do\n"
        << "  kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
        << "  if [ -s '" << ready << "' ]; then\n"
        << "    sleep 0.5\n"
        << "    import -window root '" << png << "' || { kill $pid; wait $pid; exit 5; }\n"
        << "    /usr/bin/python3 '" << fRoot << "/close.py' || { kill $pid; wait $pid; exit 4; }\n"
        << "    for j in $(seq 1 40); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done\n"
        << "    kill -0 $pid 2>/dev/null && { kill $pid; wait $pid; exit 6; }\n"
        << "    wait $pid; exit $?\n"
        << "  fi\n"
        << "  sleep 0.2\n"
        << "done\n"
        << "kill $pid; wait $pid; exit 3\n";
    run.close();
    const std::string command = "timeout 300 xvfb-run -a -s '-noreset -screen 0 800x600x24' /bin/bash '" + fRoot +
                                "/run.sh' > '" + fRoot + "/xvfb.log' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << WEXITSTATUS(status) << " (2: it ended first; 3: the dialog never showed; 4: no window to close;"
        << " 6: it did not end)\n"
        << Text(fRoot + "/xvfb.log");
    const std::string ppm = fRoot + "/screen.ppm";
    stageshot::Shot shot;
    ASSERT_TRUE(fs::exists(png));
    ASSERT_EQ(std::system(("convert '" + png + "' -depth 8 ppm:'" + ppm + "'").c_str()), 0);
    ASSERT_TRUE(shot.Read(ppm));
    // The screen shows the scan button's face, not its stand-in, as the
    // stage did.
    EXPECT_GT(shot.Count(kButtonFace), 2000);
    EXPECT_LT(shot.Count(kStandInFace), 200);
    ASSERT_TRUE(shot.Read(ready));
    EXPECT_GT(InScanPlace(shot, kButtonFace), 2000);
}

} // namespace

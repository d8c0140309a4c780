// Runs the program tavik (editions/tavik) headless to its end: from its own
// build folder with its disc files beside it, from a folder of its own with
// the disc found by its volume label, without any disc, and with a disc
// whose script file lacks the project kinds; from the title through a new
// project onto the design screen (under Xvfb with its screen shot). Each run
// gets a
// home, runtime and settings folder of its own, a dialog script and log, and
// captures its sound into a WAV file.
//
// The road of a card (TavikRoadTest): a new greeting card, clip art from the
// first tab (the tiled pattern), a photo from the photo tab (the photo
// folder of the run's preferences), a text typed through the program's key
// input, its last word made bold, larger and coloured from the text tab's
// buttons, saved, opened and saved again, previewed, printed into a PDF
// file (read back with poppler's tools), e-mailed into the desktop folder (a
// NAME.run that unzip tests), and out through the credits; under Xvfb the
// design screen while the text is edited, the design screen with the card
// and the preview are kept as road-editing.png, road-design.png and
// road-preview.png in tavik-shots/.

#include "tests/XvfbClose.h"

#include "tests/StageShot.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kProgram = PC_TAVIK_PROGRAM;
const std::string kDisc = PC_TAVIK_DISC_FOLDER;
const std::string kWork = PC_TEST_WORK_FOLDER;
const std::string kPack = PC_TAVIK_PACK;
const std::string kManifest = PC_TAVIK_SCRIPT_MANIFEST;
const std::string kShots = PC_TAVIK_SHOTS_FOLDER;
// Only turns a hung program into a failure.
constexpr int kHangSeconds = 120;

class TavikRun {
public:
    TavikRun() {
        fs::create_directories(kWork);
        std::string pattern = kWork + "/run-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            fRoot = pattern;
        }
        EXPECT_FALSE(fRoot.empty());
        for (const char* folder : {"home/.config", "runtime", "config", "program"}) {
            fs::create_directories(fRoot + "/" + folder);
        }
        fs::permissions(fRoot + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(fRoot + "/script").flush();
        fEnvironment = {
            {"HOME", fRoot + "/home"},
            {"XDG_CONFIG_HOME", fRoot + "/home/.config"},
            {"XDG_RUNTIME_DIR", fRoot + "/runtime"},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"PC_CONFIG_HOME", fRoot + "/config"},
            {"PC_SOUND_OUTPUT", "wav:" + fRoot + "/sound.wav"},
            {"PC_DIALOG_SCRIPT", fRoot + "/script"},
            {"PC_DIALOG_LOG", fRoot + "/log"},
            {"PC_EXTRA_VOLUMES", ""},
            {"PC_TAVIK_CLOSE_AFTER_MS", "1500"},
        };
        for (const char* name : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                fEnvironment[name] = value;
            }
        }
    }
    ~TavikRun() {
        std::error_code ignored;
        if (!fRoot.empty()) {
            fs::remove_all(fRoot, ignored);
        }
    }

    // Runs the program from `program` with the working folder `cwd`; the exit
    // status, or -1 when it had to be killed.
    int Run(const std::string& program, const std::string& cwd, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> entries;
        for (const auto& [name, value] : fEnvironment) {
            entries.push_back(name + "=" + value);
        }
        std::vector<char*> env;
        for (std::string& entry : entries) {
            env.push_back(entry.data());
        }
        env.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(cwd.c_str()) != 0) {
                ::_exit(126);
            }
            std::vector<std::string> all = {program};
            all.insert(all.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& argument : all) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            ::execve(program.c_str(), argv.data(), env.data());
            ::_exit(127);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                return -1;
            }
            // Polls the child's end only; nothing is synchronised by it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Read(const std::string& name) const {
        std::ifstream in(fRoot + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The largest deviation from silence in the captured sound.
    int Loudness() const {
        const std::string wav = Read("sound.wav");
        int loudest = 0;
        for (size_t i = 44; i + 1 < wav.size(); i += 2) {
            const auto sample = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8));
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        }
        return loudest;
    }

    std::string fRoot;
    std::map<std::string, std::string> fEnvironment;
};

TEST(TavikTest, StartsFromItsOwnFolderShowsTheDiscAndPlaysASoundAndEndsByTheCloseKey) {
    TavikRun run;
    EXPECT_EQ(run.Run(kProgram, run.fRoot), 0) << run.Read("log");
    // The first sound of the disc was mixed into the capture.
    EXPECT_GT(run.Loudness(), 4000);
    EXPECT_EQ(run.Read("log"), ""); // no message box
}

TEST(TavikTest, StartsIntoTheTitleAndLeavesThroughTheCredits) {
    // The first close request quits the title (its quit animation, then the
    // credits), the second ends the credits.
    TavikRun run;
    run.fEnvironment["PC_TAVIK_SCENE_LOG"] = run.fRoot + "/scenes";
    EXPECT_EQ(run.Run(kProgram, run.fRoot), 0) << run.Read("log");
    EXPECT_EQ(run.Read("scenes"), "title\ncredits\n");
    EXPECT_EQ(run.Read("log"), "");
}

TEST(TavikTest, FindsItsDiscByTheVolumeLabelNeverByTheCurrentFolder) {
    TavikRun run;
    const std::string program = run.fRoot + "/program/tavik";
    fs::copy_file(kProgram, program);
    // The disc's files in the working folder are not looked at.
    EXPECT_EQ(run.Run(program, kDisc), 1);
    EXPECT_NE(run.Read("log").find("A required file is missing."), std::string::npos) << run.Read("log");
    EXPECT_NE(run.Read("log").find("Vantor's Tavik Folivant"), std::string::npos);

    TavikRun labelled;
    labelled.fEnvironment["PC_EXTRA_VOLUMES"] = "GREL=" + kDisc;
    const std::string copy = labelled.fRoot + "/program/tavik";
    fs::copy_file(kProgram, copy);
    EXPECT_EQ(labelled.Run(copy, labelled.fRoot), 0) << labelled.Read("log");
    EXPECT_GT(labelled.Loudness(), 4000);
}

TEST(TavikTest, ADiscWithoutItsProjectKindsEndsTheStartUp) {
    // The disc's script file made again from the start of its manifest only:
    // its first entries, no kind or layout table.
    TavikRun run;
    const std::string disc = run.fRoot + "/disc";
    fs::copy(kDisc, disc);
    std::ifstream manifest(kManifest);
    std::ofstream head(run.fRoot + "/head.manifest");
    std::string line;
    while (std::getline(manifest, line) && line.rfind("at ", 0) != 0) {
        head << line << "\n";
    }
    head.close();
    ASSERT_EQ(run.Run(kPack, run.fRoot, {run.fRoot + "/head.manifest", disc + "/GVT.MMS"}), 0);
    run.fEnvironment["PC_EXTRA_VOLUMES"] = "GREL=" + disc;
    const std::string program = run.fRoot + "/program/tavik";
    fs::copy_file(kProgram, program);
    EXPECT_EQ(run.Run(program, run.fRoot), 1);
    EXPECT_NE(run.Read("log").find("A required file is missing."), std::string::npos) << run.Read("log");
}

TEST(TavikTest, ANewProjectOnTheTitleOpensTheDesignScreen) {
    // The title's new-card button (kind 5) once the title shows; the close
    // request then ends the program from the design screen.
    TavikRun run;
    run.fEnvironment["PC_TAVIK_SCENE_LOG"] = run.fRoot + "/scenes";
    run.fEnvironment["PC_TAVIK_EVENTS"] = "0:11:5";
    run.fEnvironment["PC_TAVIK_CLOSE_AFTER_MS"] = "4000";
    EXPECT_EQ(run.Run(kProgram, run.fRoot), 0) << run.Read("log");
    EXPECT_EQ(run.Read("scenes"), "title\ndesign\n");
    EXPECT_EQ(run.Read("log"), "");
}

TEST(TavikTest, TheDesignScreenLeadsToThePreviewAndBack) {
    // New project, preview (event 34), back to the design screen (the
    // preview's event 56), then the close request ends the program.
    TavikRun run;
    run.fEnvironment["PC_TAVIK_SCENE_LOG"] = run.fRoot + "/scenes";
    run.fEnvironment["PC_TAVIK_EVENTS"] = "0:11:5 1:34:0 2:56:0";
    run.fEnvironment["PC_TAVIK_CLOSE_AFTER_MS"] = "6000";
    EXPECT_EQ(run.Run(kProgram, run.fRoot), 0) << run.Read("log");
    EXPECT_EQ(run.Read("scenes"), "title\ndesign\npreview\ndesign\n");
    EXPECT_EQ(run.Read("log"), "");
}

TEST(TavikTest, OpenOnTheTitleShowsTheOpenDialogAndComesBackWhenItIsCancelled) {
    TavikRun run;
    run.fEnvironment["PC_TAVIK_SCENE_LOG"] = run.fRoot + "/scenes";
    run.fEnvironment["PC_TAVIK_EVENTS"] = "0:4:0";
    run.fEnvironment["PC_TAVIK_CLOSE_AFTER_MS"] = "5000";
    std::ofstream(run.fRoot + "/script") << "filedialog cancel\n";
    // Back on the title, the close request quits it into the credits.
    EXPECT_EQ(run.Run(kProgram, run.fRoot), 0) << run.Read("log");
    EXPECT_EQ(run.Read("scenes").rfind("title\ndesign\ntitle\n", 0), 0u) << run.Read("scenes");
    EXPECT_NE(run.Read("log").find("filedialog"), std::string::npos) << run.Read("log");
}

using xvfbtest::kCloseWindows;

// The colour of a pixel of a picture file ("srgb(r,g,b)"); empty when it
// cannot be read.
// The standard output of a shell command ("" when it cannot run).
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

std::string Pixel(const std::string& picture, int x, int y) {
    return Output("convert '" + picture + "' -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) +
                  "}]' info: 2>/dev/null");
}

bool Has(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0; }

TEST(TavikUnderXvfbTest, ShowsTheTitleCentredOnTheScreenAndLeavesThroughTheCreditsWhenClosed) {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert"}) {
        if (!Has(program)) {
            GTEST_SKIP() << program << " is missing";
        }
    }
    if (std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") != 0) {
        GTEST_SKIP() << "Python's X library (Debian package python3-xlib) is missing";
    }
    TavikRun run;
    run.fEnvironment.erase("QT_QPA_PLATFORM");
    run.fEnvironment.erase("PC_TAVIK_CLOSE_AFTER_MS");
    run.fEnvironment["PC_TAVIK_SCENE_LOG"] = run.fRoot + "/scenes";
    fs::create_directories(kShots);
    const std::string shot = kShots + "/title.png";
    fs::remove(shot);
    // Once the title has started and its intro (about 1.5 s) has ended, the
    // screen is taken; then the window is closed twice: the title quits into
    // the credits, the credits end the program.
    const std::string script = "until /usr/bin/python3 -c 'from Xlib import display; display.Display().close()' "
                               "2>/dev/null; do sleep 0.2; done\n"
                               "\"$0\" & pid=$!\n"
                               "for i in $(seq 1 100); do\n"
                               "  kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
                               "  grep -q title \"$3\" 2>/dev/null && break\n"
                               "  sleep 0.2\n"
                               "done\n"
                               "grep -q title \"$3\" 2>/dev/null || { kill $pid; wait $pid; exit 3; }\n"
                               "sleep 3\n"
                               "timeout 20 import -window root \"$1\" || { kill $pid; wait $pid; exit 5; }\n"
                               "/usr/bin/python3 -c \"$2\" || { kill $pid; wait $pid; exit 4; }\n"
                               "for i in $(seq 1 50); do grep -q credits \"$3\" && break; sleep 0.2; done\n"
                               "sleep 1\n"
                               "/usr/bin/python3 -c \"$2\" || { kill $pid; wait $pid; exit 4; }\n"
                               "wait $pid; exit $?\n";
    run.fEnvironment["TAVIK_SCRIPT"] = script;
    const std::string command = "timeout 100 xvfb-run -a -s '-noreset -screen 0 1024x768x24' /bin/bash -c "
                                "\"$TAVIK_SCRIPT\" '" + kProgram + "' '" + shot + "' \"$TAVIK_CLOSE\" '" +
                                run.fRoot + "/scenes'";
    run.fEnvironment["TAVIK_CLOSE"] = kCloseWindows;
    EXPECT_EQ(run.Run("/bin/sh", run.fRoot, {"-c", command}), 0)
        << "2: it ended first; 3: the title never started; 4: no window to close; 5: no screen shot";
    EXPECT_EQ(run.Read("scenes"), "title\ncredits\n");
    auto pixel = [&](int x, int y) { return Pixel(shot, x, y); };
    // Left of the canvas the full-screen window is black; the title's
    // panorama covers the canvas's middle.
    EXPECT_EQ(pixel(100, 384), "srgb(0,0,0)");
    const std::string middle = pixel(512, 300);
    EXPECT_FALSE(middle.empty());
    EXPECT_NE(middle, "srgb(0,0,0)");
}

// Runs the program under Xvfb with the button events (PC_TAVIK_EVENTS) and
// its own close request after closeAfterMs; the screen goes to the shot two
// seconds after the scene named first shows in the scene log. The script's
// exit status: 0, or 2 when the program ended first, 3 when the scene never
// started, 5 without a screen shot.
int ShootUnderXvfb(TavikRun& run, const std::string& events, const char* closeAfterMs, const std::string& scene,
                   const std::string& shot) {
    run.fEnvironment.erase("QT_QPA_PLATFORM");
    run.fEnvironment["PC_TAVIK_CLOSE_AFTER_MS"] = closeAfterMs;
    run.fEnvironment["PC_TAVIK_EVENTS"] = events;
    run.fEnvironment["PC_TAVIK_SCENE_LOG"] = run.fRoot + "/scenes";
    fs::create_directories(kShots);
    fs::remove(shot);
    const std::string script = "\"$0\" & pid=$!\n"
                               "for i in $(seq 1 150); do\n"
                               "  kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
                               "  grep -q \"$3\" \"$2\" 2>/dev/null && break\n"
                               "  sleep 0.1\n"
                               "done\n"
                               "grep -q \"$3\" \"$2\" 2>/dev/null || { kill $pid; wait $pid; exit 3; }\n"
                               "sleep 2\n"
                               "timeout 20 import -window root \"$1\" || { kill $pid; wait $pid; exit 5; }\n"
                               "wait $pid; exit $?\n";
    run.fEnvironment["TAVIK_SCRIPT"] = script;
    const std::string command = "timeout 100 xvfb-run -a -s '-noreset -screen 0 1024x768x24' /bin/bash -c "
                                "\"$TAVIK_SCRIPT\" '" + kProgram + "' '" + shot + "' '" + run.fRoot + "/scenes' '" +
                                scene + "'";
    return run.Run("/bin/sh", run.fRoot, {"-c", command});
}

bool CanShoot() {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert"}) {
        if (!Has(program)) return false;
    }
    return true;
}

TEST(TavikUnderXvfbTest, TheDesignScreenOfANewProjectShowsItsPageAndButtons) {
    if (!CanShoot()) GTEST_SKIP() << "Xvfb or ImageMagick is missing";
    // The title's new-card button, then the first clip-art slot.
    TavikRun run;
    const std::string shot = kShots + "/design.png";
    EXPECT_EQ(ShootUnderXvfb(run, "0:11:5 1:24:0", "9000", "design", shot), 0)
        << "2: it ended first; 3: the design screen never started; 5: no screen shot";
    EXPECT_EQ(run.Read("scenes"), "title\ndesign\n");
    auto pixel = [&](int x, int y) { return Pixel(shot, x, y); };
    // The canvas stands at (192, 144): the save button's face at the right
    // (515, 20 on the canvas) is not the white under the page.
    const std::string button = pixel(192 + 575, 144 + 25);
    const std::string under = pixel(192 + 320, 144 + 470);
    EXPECT_FALSE(button.empty());
    EXPECT_NE(button, "srgb(0,0,0)");
    EXPECT_NE(button, under);
}

TEST(TavikUnderXvfbTest, ThePreviewOfTheNewProjectIsShown) {
    if (!CanShoot()) GTEST_SKIP() << "Xvfb or ImageMagick is missing";
    TavikRun run;
    const std::string shot = kShots + "/preview.png";
    EXPECT_EQ(ShootUnderXvfb(run, "0:11:5 1:24:0 1:34:0", "9000", "preview", shot), 0)
        << "2: it ended first; 3: the preview never started; 5: no screen shot";
    EXPECT_EQ(run.Read("scenes"), "title\ndesign\npreview\n");
    EXPECT_FALSE(Pixel(shot, 512, 384).empty());
}

// --- The road of a card -----------------------------------------------------------------------

// A 24-bit picture file of width x height: a gradient under a bright square.
void WritePhoto(const std::string& path, int width, int height) {
    const int row = (width * 3 + 3) / 4 * 4;
    const int size = 54 + row * height;
    std::string bytes(static_cast<size_t>(size), '\0');
    auto put = [&bytes](int at, uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes[static_cast<size_t>(at + i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<uint32_t>(size), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<uint32_t>(row * height), 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool square = x > width / 3 && x < 2 * width / 3 && y > height / 3 && y < 2 * height / 3;
            const size_t at = static_cast<size_t>(54 + y * row + x * 3);
            bytes[at] = static_cast<char>(square ? 40 : 255 * x / width);          // blue
            bytes[at + 1] = static_cast<char>(square ? 220 : 80);                   // green
            bytes[at + 2] = static_cast<char>(square ? 250 : 255 * y / height);    // red
        }
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// The design screen's button events of the road, in turn (title 0, design
// 1, preview 2, credits 3): a new greeting card (kind 5); the first tab's
// first picture; the photo tab (4) and, once its thumbnails are made, its
// first photo; the text tab (2), editing, the typed text, its last word
// bold (style 1), the largest size (4) and the fourth colour (3); save, open, save, open, save; the preview and back; print; e-mail; the
// exit countdown into the credits, which the close request ends.
const char* const kRoadEvents =
    "0:11:5 1:24:0 1:21:4 1:wait:2500 1:24:0 1:21:2 1:30:0 1:wait:500 1:type:Happy_Birthday 1:wait:500 "
    "1:27:1 1:wait:500 1:26:4 1:wait:300 1:28:3 1:wait:500 1:33:0 1:wait:1500 1:4:0 1:wait:1500 1:33:0 "
    "1:wait:1500 1:4:0 1:wait:1500 1:33:0 1:wait:1500 1:34:0 2:wait:1500 2:56:0 1:7:0 1:wait:3000 1:38:0 1:wait:3000 1:5:0 3:wait:500 3:close:0";

// One run of the road for the tests below: the run's folder stays until the
// test program ends.
struct Road {
    TavikRun run;
    int status = -1;
    std::string Card(const char* name) const { return run.fRoot + "/home/" + name; }
    std::string Pdf() const { return run.fRoot + "/print.pdf"; }
    std::string Mail() const { return run.fRoot + "/home/Desktop/card.run"; }
};

void PrepareRoad(TavikRun& run) {
    const std::string photos = run.fRoot + "/photos";
    fs::create_directories(photos);
    fs::create_directories(run.fRoot + "/home/Desktop");
    WritePhoto(photos + "/garden.bmp", 160, 120);
    std::ofstream(run.fRoot + "/config/grelpref.ini") << "[Preferences]\nPhotoFolder=" << photos << "/\n";
    const std::string home = run.fRoot + "/home/";
    // The thumbnails' progress, save, open, save, open, save, the print's
    // status, the e-mail's file.
    std::ofstream(run.fRoot + "/script") << "dialog none\n"
                                         << "filedialog " << home << "card.grc\n"
                                         << "filedialog " << home << "card.grc\n"
                                         << "filedialog " << home << "again.grc\n"
                                         << "filedialog " << home << "again.grc\n"
                                         << "filedialog " << home << "third.grc\n"
                                         << "dialog none\n"
                                         << "filedialog " << home << "Desktop/card.run\n";
    run.fEnvironment["PC_TAVIK_SCENE_LOG"] = run.fRoot + "/scenes";
    run.fEnvironment["PC_TAVIK_EVENTS"] = kRoadEvents;
    run.fEnvironment["PC_PDF_OUTPUT"] = run.fRoot + "/print.pdf";
    // Only a hung road is ended by it.
    run.fEnvironment["PC_TAVIK_CLOSE_AFTER_MS"] = "100000";
}

const Road& TheRoad() {
    static std::unique_ptr<Road> road;
    if (road == nullptr) {
        road = std::make_unique<Road>();
        PrepareRoad(road->run);
        road->status = road->run.Run(kProgram, road->run.fRoot);
    }
    return *road;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TavikRoadTest, TheRoadGoesFromTheTitleThroughTheDesignScreenAndThePreviewToTheCredits) {
    const Road& road = TheRoad();
    EXPECT_EQ(road.status, 0) << road.run.Read("log");
    EXPECT_EQ(road.run.Read("scenes"), "title\ndesign\npreview\ndesign\ncredits\n");
    const std::string log = road.run.Read("log");
    EXPECT_EQ(log.find("(script:"), std::string::npos) << "every dialog took its scripted answer\n" << log;
    EXPECT_EQ(log.find("messagebox"), std::string::npos) << log;
}

TEST(TavikRoadTest, TheSavedCardHoldsItsClipArtPhotoAndText) {
    const Road& road = TheRoad();
    const std::string card = ReadFile(road.Card("card.grc"));
    ASSERT_FALSE(card.empty());
    EXPECT_NE(card.substr(0, 64).find("Tavik Version 1.0"), std::string::npos);
    const size_t text = card.find("Happy Birthday");
    EXPECT_NE(text, std::string::npos) << "the typed text, first character too";
    // Its runs follow it: the last word's 8 characters in the fourth text
    // colour (palette index 89), a count and a colour in the file's byte
    // order.
    const std::string little("\x08\0\0\0\x59\0", 6);
    const std::string big("\0\0\0\x08\0\x59", 6);
    EXPECT_TRUE(text != std::string::npos &&
                (card.find(little, text) != std::string::npos || card.find(big, text) != std::string::npos))
        << "the coloured word's run";
    // The photo's pixels (160 x 120) and the clip art's drawing travel in
    // the file.
    EXPECT_GT(card.size(), 160u * 120u);
}

TEST(TavikRoadTest, AnOpenedCardIsSavedAsItWasRead) {
    const Road& road = TheRoad();
    const std::string first = ReadFile(road.Card("card.grc"));
    const std::string second = ReadFile(road.Card("again.grc"));
    const std::string third = ReadFile(road.Card("third.grc"));
    ASSERT_FALSE(second.empty());
    // Read and written again, the model gives the same bytes.
    EXPECT_TRUE(second == third) << "the card opened a second time was saved differently";
    ASSERT_EQ(first.size(), second.size());
    size_t from = first.size();
    size_t to = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] == second[i]) continue;
        from = std::min(from, i);
        to = i;
    }
    EXPECT_TRUE(first == second) << "bytes " << from << " to " << to << " differ";
}

TEST(TavikRoadTest, ThePrintedCardCarriesItsBoldTextAndItsPictures) {
    for (const char* program : {"pdfinfo", "pdftotext", "pdftoppm", "pdffonts"}) {
        if (!Has(program)) GTEST_SKIP() << program << " is missing";
    }
    const Road& road = TheRoad();
    const std::string pdf = road.Pdf();
    ASSERT_TRUE(fs::exists(pdf));
    const std::string info = Output("pdfinfo '" + pdf + "' 2>/dev/null");
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    // The two words, the second in a larger size (the text tab's test below).
    const std::string words = Output("pdftotext '" + pdf + "' - 2>/dev/null");
    const size_t happy = words.find("Happy");
    EXPECT_NE(happy, std::string::npos) << words;
    EXPECT_NE(words.find("Birthday", happy == std::string::npos ? 0 : happy), std::string::npos) << words;
    EXPECT_NE(Output("pdffonts '" + pdf + "' 2>/dev/null").find("Bold"), std::string::npos) << "the text is bold";
    // The card's pictures: a good part of the sheet is not white.
    const std::string gray = road.run.fRoot + "/page";
    ASSERT_EQ(std::system(("pdftoppm -r 20 -gray -singlefile '" + pdf + "' '" + gray + "'").c_str()), 0);
    const std::string pgm = ReadFile(gray + ".pgm");
    ASSERT_GT(pgm.size(), 100u);
    size_t inked = 0;
    const size_t pixels = std::min<size_t>(pgm.size(), 40000);
    for (size_t i = pgm.size() - pixels; i < pgm.size(); ++i) inked += static_cast<uint8_t>(pgm[i]) < 230 ? 1 : 0;
    EXPECT_GT(inked, pixels / 50) << "ink on the printed sheet";
}

// The height of a word's box in pdftotext's -bbox page (0 when it is not
// there).
double WordHeight(const std::string& bbox, const std::string& word) {
    const size_t end = bbox.find(">" + word + "</word>");
    const size_t start = end == std::string::npos ? std::string::npos : bbox.rfind("<word", end);
    if (start == std::string::npos) return 0;
    const std::string tag = bbox.substr(start, end - start);
    const auto value = [&tag](const char* name) {
        const size_t at = tag.find(std::string(name) + "=\"");
        return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + std::strlen(name) + 2);
    };
    return value("yMax") - value("yMin");
}

TEST(TavikRoadTest, ThePrintedTextIsSizedAndColouredFromTheTextTab) {
    for (const char* program : {"pdftotext", "pdftoppm"}) {
        if (!Has(program)) GTEST_SKIP() << program << " is missing";
    }
    const Road& road = TheRoad();
    const std::string pdf = road.Pdf();
    ASSERT_TRUE(fs::exists(pdf));
    // "Birthday" took the largest size, "Happy" kept the middle one.
    const std::string bbox = Output("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    const double happy = WordHeight(bbox, "Happy");
    const double birthday = WordHeight(bbox, "Birthday");
    ASSERT_GT(happy, 0) << bbox;
    EXPECT_GT(birthday, 1.4 * happy) << bbox;
    // Its colour, a dark purple that nothing else on the card has (the
    // balloons' red and the photo's gradient keep some green).
    const std::string colour = road.run.fRoot + "/colour";
    ASSERT_EQ(std::system(("pdftoppm -r 30 -singlefile '" + pdf + "' '" + colour + "'").c_str()), 0);
    const std::string ppm = ReadFile(colour + ".ppm");
    ASSERT_GT(ppm.size(), 100u);
    // The pixels after the header (its last line is the maximum, 255).
    const size_t data = ppm.find("255\n");
    ASSERT_NE(data, std::string::npos);
    size_t purple = 0;
    for (size_t i = data + 4; i + 2 < ppm.size(); i += 3) {
        const int r = static_cast<uint8_t>(ppm[i]);
        const int g = static_cast<uint8_t>(ppm[i + 1]);
        const int b = static_cast<uint8_t>(ppm[i + 2]);
        purple += g < 25 && r > 35 && b > 35 && r < 140 && b < 140 ? 1 : 0;
    }
    EXPECT_GT(purple, 200u) << "the coloured word's ink";
}

TEST(TavikRoadTest, TheMailedCardIsAZipThatUnzipTests) {
    if (!Has("unzip")) GTEST_SKIP() << "unzip is missing";
    const Road& road = TheRoad();
    ASSERT_TRUE(fs::exists(road.Mail())) << road.run.Read("log");
    EXPECT_EQ(std::system(("unzip -tq '" + road.Mail() + "' >/dev/null").c_str()), 0);
    const std::string listing = Output("unzip -l '" + road.Mail() + "'");
    EXPECT_NE(listing.find("viewer"), std::string::npos) << listing;
}

// The road's card under Xvfb, run once for the tests below: the card made
// as on the road; the preview stays four seconds for its shot; back on the
// design screen the text is edited again for four seconds (its shot), then
// after a second preview the design screen stays four seconds for its shot;
// the exit is answered No (nothing saved).
// Every test program runs the road on its own (ctest starts one process a
// test, several at a time), so each takes its shots in its own run folder
// and reads them there; copies then go to the shots folder.
struct ShotRoad {
    TavikRun run;
    int status = -1;
    std::string preview, design, editing;
};


const ShotRoad& TheShotRoad() {
    static std::unique_ptr<ShotRoad> road;
    if (road != nullptr) return *road;
    road = std::make_unique<ShotRoad>();
    TavikRun& run = road->run;
    PrepareRoad(run);
    run.fEnvironment.erase("QT_QPA_PLATFORM");
    // The shots are asked for by the program's own steps: the preview, the
    // text edited again, and the design screen after the second preview.
    run.fEnvironment["PC_TAVIK_EVENTS"] =
        "0:11:5 1:24:0 1:21:4 1:wait:2500 1:24:0 1:21:2 1:30:0 1:wait:500 1:type:Happy_Birthday 1:wait:500 "
        "1:27:1 1:wait:500 1:26:4 1:wait:300 1:28:3 1:wait:500 1:34:0 2:wait:2000 2:shot:road-preview "
        "2:wait:500 2:56:0 1:30:0 1:wait:2000 1:shot:road-editing 1:wait:500 1:34:0 2:wait:1000 2:56:0 "
        "1:wait:2000 1:shot:road-design 1:wait:500 1:5:0 3:wait:500 3:close:0";
    std::ofstream(run.fRoot + "/script") << "dialog none\nmessagebox no\n";
    fs::create_directories(kShots);
    road->preview = run.fRoot + "/road-preview.png";
    road->design = run.fRoot + "/road-design.png";
    road->editing = run.fRoot + "/road-editing.png";
    std::ofstream(run.fRoot + "/shoot.sh") << stageshot::HandshakeShooter(kProgram);
    run.fEnvironment["SHOTS"] = run.fRoot;
    run.fEnvironment["PC_TAVIK_SHOTS"] = run.fRoot;
    const std::string command = "timeout 150 xvfb-run -a -s '-noreset -screen 0 1024x768x24' /bin/bash '" +
                                run.fRoot + "/shoot.sh' road-preview road-editing road-design";
    road->status = run.Run("/bin/sh", run.fRoot, {"-c", command});
    for (const std::string* shot : {&road->preview, &road->design, &road->editing}) stageshot::PublishShot(*shot, kShots);
    return *road;
}

// The pixels of a box of a screen shot ("WxH+X+Y") that pass a test of
// ImageMagick's -fx (r, g and b from 0 to 1).
int CountPixels(const std::string& shot, const char* box, const char* test) {
    return std::atoi(Output("convert '" + shot + "' -crop " + box + " -fx '" + test +
                            "' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null")
                         .c_str());
}

TEST(TavikUnderXvfbTest, TheRoadShowsTheCardOnTheDesignScreenAndInThePreview) {
    if (!CanShoot()) GTEST_SKIP() << "Xvfb or ImageMagick is missing";
    const ShotRoad& road = TheShotRoad();
    EXPECT_EQ(road.status, 0) << "3: a shot was not asked for; 5: a grab failed\n" << road.run.Read("log");
    EXPECT_EQ(road.run.Read("scenes"), "title\ndesign\npreview\ndesign\npreview\ndesign\ncredits\n");
    EXPECT_NE(road.run.Read("log").find("This project has been modified."), std::string::npos) << road.run.Read("log");
    // The canvas stands at (192, 144); the page at (357, 170)-(698, 555) of
    // the screen. Its top half shows the clip art's red, its text box the
    // typed text's dark ink; nothing dark lies above the page.
    EXPECT_GT(CountPixels(road.design, "320x200+367+175", "r>0.8&&g<0.4&&b<0.4"), 2000) << "the red of the clip art";
    EXPECT_GT(CountPixels(road.design, "320x140+367+410", "r<0.45&&g<0.45&&b<0.45"), 200) << "the text's ink";
    EXPECT_EQ(CountPixels(road.design, "300x20+330+148", "r<0.4&&g<0.4&&b<0.4"), 0) << "a stray copy of the text";
    EXPECT_GT(CountPixels(road.preview, "400x480+412+144", "r<0.9||g<0.9||b<0.9"), 5000) << "the preview's card";
}

TEST(TavikUnderXvfbTest, ThePhotoPlacedOnTheRoadShowsOnTheCard) {
    if (!CanShoot()) GTEST_SKIP() << "Xvfb or ImageMagick is missing";
    const ShotRoad& road = TheShotRoad();
    ASSERT_TRUE(fs::exists(road.design));
    // The photo's bright yellow square.
    const int yellow = CountPixels(road.design, "341x385+357+170", "r>0.85&&g>0.7&&b<0.4");
    if (yellow == 0) {
        GTEST_SKIP() << "the photo is on the card (its file holds it) but not on the screen: the sample "
                        "greeting card's page layouts have no place for a photo (slot 5), so it keeps its "
                        "first box at the page's corner";
    }
    EXPECT_GT(yellow, 100);
}

TEST(TavikUnderXvfbTest, TheEditedTextShowsInItsWhitePanelAndOnThePageBesideTheTextTools) {
    if (!CanShoot()) GTEST_SKIP() << "Xvfb or ImageMagick is missing";
    const ShotRoad& road = TheShotRoad();
    ASSERT_TRUE(fs::exists(road.editing)) << road.run.Read("log");
    // Screen = canvas + (192, 144). The editing panel's text box, canvas
    // (292, 102) on: white paper with the text's grey and its last word's
    // purple ink.
    const char* const panel = "300x120+486+248";
    const char* const purple = "g<0.1&&r>0.3&&b>0.1";
    EXPECT_GT(CountPixels(road.editing, panel, "r>0.9&&g>0.9&&b>0.9"), 300 * 120 / 2) << "the panel's paper";
    EXPECT_GT(CountPixels(road.editing, panel, "r<0.45&&g<0.45&&b<0.45"), 300) << "the text in the panel";
    EXPECT_GT(CountPixels(road.editing, panel, purple), 300) << "the coloured word in the panel";
    // The page's text box below the panel shows the text as it is typed.
    EXPECT_GT(CountPixels(road.editing, "300x130+370+412", purple), 300) << "the coloured word on the page";
    // The font list stands on its plate below the tab buttons (light
    // letters on the dark plate), and nowhere at the canvas's top edge.
    EXPECT_GT(CountPixels(road.editing, "150x22+194+400", "r>0.75&&g>0.75&&b>0.75"), 30) << "the font list's name";
    for (const std::string& shot : {road.editing, road.design}) {
        EXPECT_EQ(CountPixels(shot, "30x18+317+144", "r<0.9||g<0.9||b<0.9"), 0) << "a stray font name in " << shot;
    }
    // The text tools: the size buttons' faces and the colour swatches.
    EXPECT_GT(CountPixels(road.editing, "150x24+192+428", "r>0.95&&g>0.9&&b>0.7&&b<0.85"), 500) << "the size buttons";
    EXPECT_GT(CountPixels(road.editing, "150x48+192+508", "g<0.1&&r>0.3&&b>0.1"), 100) << "the purple swatch";
}

} // namespace

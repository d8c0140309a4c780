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
// buttons. A card is made on the design screen (clip art, a headline, a
// photograph through the Get Photos dialog), saved, printed into the PDF
// printer's file, previewed and opened again. A headline is styled from the
// text tab (face, style, alignment, size, colour), a card cleared and left through the
// unsaved-changes question; a wall calendar steps its month and prints its
// heading. Under Xvfb the screens are
// kept as <build>/test-shots/zibs-program-pick-a-project.png,
// zibs-design-screen.png (the card with its items), zibs-design-text-tab.png
// (the text tab's tools and a red headline) and zibs-preview.png.
#include "tests/XvfbClose.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
                                    fRoot + "/input.log'" + dialogScript + fEnvironment + " timeout 180 '" + kProgram +
                                    "' " +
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
    // More variables for the runs (" NAME='value'...").
    std::string fEnvironment;
};

// The script's steps that pass the intro: a click on the film (in the
// screen's top-left corner, where the next scene has nothing to press).
const std::vector<std::string> kSkipIntroByClick = {"wait scene IntroScene", "click 5 5",
                                                     "wait scene PickAProjectScene", "wait idle"};
// And on to the design screen with a greeting card.
const std::vector<std::string> kPickACard = {"click " + std::to_string(kCardX) + " " + std::to_string(kCardY),
                                             "wait scene DesignScene", "wait idle"};

// The design screen of the disc's card (data/zibs/design.manifest): the
// tabs, the clip-art slots under them (an item is placed when the pointer
// has come over its slot and presses it), the text tab's headline button,
// the photo tools' Get photos button, the standing buttons.
constexpr int32_t kClipArtTabX = 63, kClipArtTabY = 218;
constexpr int32_t kTextTabX = 63, kTextTabY = 182;
constexpr int32_t kPhotoTabX = 63, kPhotoTabY = 254;
constexpr int32_t kCakeSlotX = 76, kCakeSlotY = 350;
constexpr int32_t kHeadlineX = 65, kHeadlineY = 438;
constexpr int32_t kGetPhotosX = 64, kGetPhotosY = 348;
constexpr int32_t kPrintX = 570, kPrintY = 88;
constexpr int32_t kSaveX = 570, kSaveY = 138;
constexpr int32_t kOpenButtonX = 570, kOpenButtonY = 188;
constexpr int32_t kPreviewX = 570, kPreviewY = 288;
// The Get Photos dialog's file button (entry 484 of the disc).
constexpr int32_t kFromAFileX = 230, kFromAFileY = 268;
// The preview's buttons: the views' toggle, back to the design screen.
constexpr int32_t kToggleViewX = 58, kToggleViewY = 356;
constexpr int32_t kPreviewBackX = 58, kPreviewBackY = 406;
// The card's front page on the design screen: the cake, the photograph,
// the headline.
constexpr int32_t kPageLeft = 200, kPageTop = 52, kPageRight = 450, kPageBottom = 438;
const std::string kHeadline = "Happy Birthday";

std::string At(const char* step, int32_t x, int32_t y) {
    return std::string(step) + " " + std::to_string(x) + " " + std::to_string(y);
}

// The photographs beside the program (the disc's Photos folder).
std::string DiscPhoto(const std::string& name) {
    return fs::path(kProgram).parent_path().string() + "/Photos/" + name;
}

// On the new card's front page: the cake from the clip-art tab, a headline
// typed after the text tab's headline button, and a photograph through the
// Get Photos dialog's file button (the dialog script answers the file
// dialog with kPhoto); then back on the clip-art tab.
const std::string kPhoto = "Dogs.jpg";
const std::vector<std::string> kPlaceItems = {
    At("move", kCakeSlotX, kCakeSlotY), "wait idle", At("click", kCakeSlotX, kCakeSlotY), "wait idle",
    At("click", kTextTabX, kTextTabY), "wait idle", At("move", kHeadlineX, kHeadlineY), "wait idle",
    At("click", kHeadlineX, kHeadlineY), "wait idle",
    // The editor takes keys a turn after it opens.
    "move 300 300", "wait idle", "type " + kHeadline, "wait idle",
    At("click", kPhotoTabX, kPhotoTabY), "wait idle", At("move", kGetPhotosX, kGetPhotosY), "wait idle",
    At("click", kGetPhotosX, kGetPhotosY), "timeout 20", "wait scene GetPhotoDialog", "wait idle",
    At("move", kFromAFileX, kFromAFileY), "wait idle", At("click", kFromAFileX, kFromAFileY),
    "wait noscene GetPhotoDialog", "wait idle", "timeout 60",
    At("click", kClipArtTabX, kClipArtTabY), "wait idle"};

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
                   "wait scene DesignScene", "wait idle", "key q ctrl", "wait scene CreditsScene", "click 320 240"}),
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
                                                      "key q ctrl", "wait scene CreditsScene", "click 320 240"}),
                           "", {"filedialog " + card});
    EXPECT_EQ(status, 0) << Log();
    EXPECT_NE(DialogLog().find("-> \"" + card + "\""), std::string::npos) << DialogLog();
    EXPECT_EQ(DialogLog().find("messagebox"), std::string::npos) << DialogLog();
    Shot shot;
    ASSERT_TRUE(shot.Read(opened));
    EXPECT_GT(shot.Count(194, 46, 456, 444, kFrame), 2000);
    EXPECT_GT(shot.Count(510, 70, 630, 370, kButtonFace), 10000);
}

// What a command prints on its standard output.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// Pixels of the box that are not white.
int32_t Inked(const Shot& shot, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return (right - left) * (bottom - top) - shot.Count(left, top, right, bottom, kWhite);
}

// Pixels of the box that differ between two shots of one size.
int32_t Differing(const Shot& a, const Shot& b, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t n = 0;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
}

// A card made on the design screen: the cake, a typed headline and a
// photograph from a file on its front; saved, printed into the PDF printer's
// file, previewed (the magnified view, then the overview) and back; then
// the saved file is opened again and saved under a second name. The second
// file is the first byte for byte and the opened card looks as it did; the
// printed sheet holds the headline and the pictures' colours; the preview
// shows the pages as white sheets with the card's items on the front.
TEST_F(ZibsRoadTest, MakesACardSavesOpensPrintsPreviewsAndReturns) {
    const bool poppler = Has("pdfinfo") && Has("pdftotext") && Has("pdftoppm");
    const std::string first = fRoot + "/card.KVT";
    const std::string second = fRoot + "/card-again.KVT";
    const std::string pdf = fRoot + "/print.pdf";
    const std::string made = fRoot + "/made.ppm";
    const std::string magnified = fRoot + "/magnified.ppm";
    const std::string overview = fRoot + "/overview.ppm";
    const std::string back = fRoot + "/back.ppm";
    const std::string opened = fRoot + "/opened.ppm";
    fEnvironment = " PC_PDF_OUTPUT='" + pdf + "'";
    const std::vector<std::string> lines = Joined(
        Joined(Joined(kSkipIntroByClick, kPickACard), kPlaceItems),
        {"shot " + made, At("click", kSaveX, kSaveY), "wait dialog 2", "wait idle",
         // The print job's status window is the one dialog printing shows.
         At("click", kPrintX, kPrintY), "wait dialog 3", "wait idle", At("click", kPreviewX, kPreviewY),
         "wait scene PreviewScene", "wait idle", "shot " + magnified, At("click", kToggleViewX, kToggleViewY),
         "wait idle", "shot " + overview, At("click", kPreviewBackX, kPreviewBackY), "wait scene DesignScene",
         "wait idle", "shot " + back, At("click", kOpenButtonX, kOpenButtonY), "wait dialog 4", "wait idle",
         "shot " + opened, At("click", kSaveX, kSaveY), "wait dialog 5", "wait idle", "key q ctrl", "wait scene CreditsScene", "click 320 240"});
    const int status = Run(lines, "",
                           {"filedialog " + DiscPhoto(kPhoto), "filedialog " + first, "dialog none",
                            "filedialog " + first, "filedialog " + second});
    ASSERT_EQ(status, 0) << Log() << Text(fRoot + "/output");
    EXPECT_EQ(Log().find("failed"), std::string::npos) << Log();
    const std::string dialogs = DialogLog();
    EXPECT_NE(dialogs.find("-> \"" + DiscPhoto(kPhoto) + "\""), std::string::npos) << dialogs;
    EXPECT_NE(dialogs.find("caption=\"Print Status\""), std::string::npos) << dialogs;
    // The save and open dialogs name the project files' type as the disc's
    // text does.
    EXPECT_NE(dialogs.find("kind=save folder=\"\" name=\"\" filters=\"Vantor/Zelko's Folivant, A Zib's Tale (*.KVT) "
                           "(*.kvt;*.KVT)\""),
              std::string::npos)
        << dialogs;
    // Saved, opened and saved again unchanged, headline and photograph in it.
    const std::string saved = Text(first);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Text(second), saved);
    EXPECT_NE(saved.find(kHeadline), std::string::npos);
    EXPECT_GT(saved.size(), 50000u) << "the photograph's picture";

    // The design screen: the cake over the photograph over the headline on
    // the page; the same after the preview and after the file was opened.
    Shot card;
    ASSERT_TRUE(card.Read(made));
    EXPECT_GT(card.Count(194, 46, 456, 444, kFrame), 2000);
    EXPECT_GT(Inked(card, 230, 70, 420, 240), 8000) << "the cake";
    EXPECT_GT(Inked(card, 230, 250, 420, 390), 15000) << "the photograph";
    EXPECT_GT(card.Dark(230, 400, 420, 424), 150) << "the headline";
    for (const std::string& path : {back, opened}) {
        Shot again;
        ASSERT_TRUE(again.Read(path));
        EXPECT_EQ(Differing(card, again, kPageLeft, kPageTop, kPageRight, kPageBottom), 0) << path;
    }

    // The magnified view: the back page a white sheet, the front with its
    // items in the selection frame; the overview the same, smaller. The
    // buttons' faces carry only their labels.
    Shot shot;
    ASSERT_TRUE(shot.Read(magnified));
    EXPECT_GT(shot.Count(130, 50, 360, 410, kWhite), 230 * 360 * 9 / 10) << "the empty back";
    EXPECT_GT(Inked(shot, 380, 50, 610, 410), 30000) << "the front's items";
    EXPECT_GT(shot.Dark(380, 385, 610, 412), 100) << "the headline";
    EXPECT_GT(shot.Red(360, 40, 625, 420), 1500) << "the selection frame";
    EXPECT_GT(shot.Count(20, 340, 96, 472, kButtonFace), 4000);
    ASSERT_TRUE(shot.Read(overview));
    EXPECT_GT(shot.Count(205, 85, 355, 320, kWhite), 150 * 235 * 9 / 10) << "the empty back";
    EXPECT_GT(Inked(shot, 365, 85, 515, 320), 8000) << "the front's items";
    EXPECT_GT(shot.Red(355, 75, 525, 332), 800) << "the selection frame";
    EXPECT_EQ(shot.Count(130, 40, 190, 420, kWhite), 0) << "the magnified view is hidden";

    // The printed sheet: one page with the headline, the cake's and the
    // photograph's colours on it.
    if (!poppler) GTEST_SKIP() << "poppler's tools (pdfinfo, pdftotext, pdftoppm) are missing";
    const std::string info = Output("pdfinfo '" + pdf + "' 2>/dev/null");
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(Output("pdftotext -enc UTF-8 '" + pdf + "' - 2>/dev/null").find(kHeadline), std::string::npos);
    const std::string page = fRoot + "/page";
    ASSERT_EQ(std::system(("pdftoppm -r 20 -singlefile '" + pdf + "' '" + page + "'").c_str()), 0);
    Shot sheet;
    ASSERT_TRUE(sheet.Read(page + ".ppm"));
    int32_t coloured = 0;
    for (int32_t y = 0; y < sheet.height; ++y)
        for (int32_t x = 0; x < sheet.width; ++x) {
            const uint32_t c = sheet.At(x, y);
            const int32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60;
        }
    EXPECT_GT(coloured, 300);
}

// The text tab's tools (data/zibs/design.manifest): the font list's face
// above the tabs (a press shows the list below it, the release over a row
// chooses that face), the alignment buttons, the style buttons, the largest
// size but one (size class 1: the larger classes do not fit the card's
// headline slot) and the red colour (the colour table's entry 6, in
// the swatches' columns beside the tabs); the standing clear button.
constexpr int32_t kFontFaceX = 85, kFontFaceY = 40;
constexpr int32_t kFontRowY = 104;
constexpr int32_t kAlignRightX = 124, kAlignY = 330;
constexpr int32_t kBoldX = 78, kItalicX = 124, kUnderlineX = 170, kStyleY = 366;
constexpr int32_t kSmallX = 63, kSizeY = 402;
constexpr int32_t kRedX = 140, kRedY = 182;
constexpr int32_t kClearX = 570, kClearY = 454;

// On the text tab: the headline button, the second size, red, the headline
// typed.
const std::vector<std::string> kStyleSmallRedHeadline = {
    At("click", kTextTabX, kTextTabY), "wait idle", At("move", kHeadlineX, kHeadlineY), "wait idle",
    At("click", kHeadlineX, kHeadlineY), "wait idle", At("move", kSmallX, kSizeY), "wait idle",
    At("click", kSmallX, kSizeY), "wait idle", At("move", kRedX, kRedY), "wait idle", At("click", kRedX, kRedY),
    "wait idle", "move 300 300", "wait idle", "type " + kHeadline, "wait idle"};

// A headline styled from the text tab before it is typed (another face
// from the font list, bold, italic, underlined, right-aligned, the second
// size, red), printed and saved. Then the cake makes a change and the clear button asks whether to
// save it (No): the page is empty. The cake again, and Ctrl+Q asks whether
// to save the changed card: Cancel stays on the design screen, No goes on
// to the credits, whose click ends the program.
TEST_F(ZibsRoadTest, StylesAHeadlineClearsAndLeavesThroughTheSaveQuestion) {
    const bool poppler = Has("pdffonts") && Has("pdftotext") && Has("pdftoppm");
    const std::string file = fRoot + "/styled.KVT";
    const std::string pdf = fRoot + "/print.pdf";
    const std::string cleared = fRoot + "/cleared.ppm";
    const std::string stayed = fRoot + "/stayed.ppm";
    const std::string typed = fRoot + "/typed.ppm";
    fEnvironment = " PC_PDF_OUTPUT='" + pdf + "'";
    const std::vector<std::string> placeCake = {At("click", kClipArtTabX, kClipArtTabY), "wait idle",
                                                At("move", kCakeSlotX, kCakeSlotY), "wait idle",
                                                At("click", kCakeSlotX, kCakeSlotY), "wait idle"};
    std::vector<std::string> lines = Joined(
        Joined(kSkipIntroByClick, kPickACard),
        {At("click", kTextTabX, kTextTabY), "wait idle", At("move", kHeadlineX, kHeadlineY), "wait idle",
         At("click", kHeadlineX, kHeadlineY), "wait idle", At("press", kFontFaceX, kFontFaceY), "wait idle",
         At("move", kFontFaceX, kFontRowY - 20), "wait idle", At("move", kFontFaceX, kFontRowY), "wait idle",
         At("release", kFontFaceX, kFontRowY), "wait idle"});
    for (const int32_t x : {kBoldX, kItalicX, kUnderlineX})
        lines = Joined(lines, {At("move", x, kStyleY), "wait idle", At("click", x, kStyleY), "wait idle"});
    for (const auto& [x, y] : {std::pair{kAlignRightX, kAlignY}, std::pair{kSmallX, kSizeY}, std::pair{kRedX, kRedY}})
        lines = Joined(lines, {At("move", x, y), "wait idle", At("click", x, y), "wait idle"});
    lines = Joined(lines, {"move 300 300", "wait idle", "type " + kHeadline, "wait idle", "shot " + typed,
                           At("click", kPrintX, kPrintY), "wait dialog 1", "wait idle",
                           // The closed print status window leaves the program without the keyboard
                           // until its window is shown again: the preview and back.
                           At("click", kPreviewX, kPreviewY), "wait scene PreviewScene", "wait idle",
                           At("click", kPreviewBackX, kPreviewBackY), "wait scene DesignScene", "wait idle",
                           At("click", kSaveX, kSaveY), "wait dialog 2", "wait idle"});
    lines = Joined(Joined(lines, placeCake), {At("move", kClearX, kClearY), "wait idle",
                                              At("click", kClearX, kClearY), "wait dialog 3", "wait idle",
                                              "shot " + cleared});
    lines = Joined(Joined(lines, placeCake), {"key q ctrl", "wait dialog 4", "wait idle", "wait scene DesignScene",
                                              "shot " + stayed, "key q ctrl", "wait dialog 5",
                                              "wait scene CreditsScene", "wait idle", "click 320 240",
                                              // Not reached: the click ends the program.
                                              "timeout 20", "wait scene IntroScene"});
    const int status = Run(lines, "",
                           {"dialog none", "filedialog " + file, "messagebox no", "messagebox cancel", "messagebox no"});
    ASSERT_EQ(status, 0) << Log() << Text(fRoot + "/output");
    EXPECT_EQ(Log().find("failed"), std::string::npos) << Log();
    const std::string dialogs = DialogLog();
    EXPECT_NE(dialogs.find("text=\"This project has been modified.  Do you wish to save your work?\" -> cancel"),
              std::string::npos)
        << dialogs;

    // The saved card: the headline's rich text bold, italic, underlined,
    // right-aligned.
    const std::string saved = Text(file);
    const size_t headline = saved.find(kHeadline);
    ASSERT_NE(headline, std::string::npos);
    const size_t rtf = saved.rfind("{\\rtf", headline);
    ASSERT_NE(rtf, std::string::npos);
    const std::string richText = saved.substr(rtf, headline - rtf);
    for (const char* control : {"\\b", "\\i", "\\ul", "\\qr"})
        EXPECT_NE(richText.find(control), std::string::npos) << control << " in " << richText;
    // Red, the colour table's one entry, and the second size class: its 24
    // points on the design screen's page are about 14 pixels, 21 half-points
    // in the rich text (the default class's 30 points give 25 or more).
    EXPECT_NE(richText.find("{\\colortbl ;\\red255\\green0\\blue0;}"), std::string::npos) << richText;
    EXPECT_NE(richText.find("\\cf1"), std::string::npos) << richText;
    const size_t fs = richText.find("\\fs");
    ASSERT_NE(fs, std::string::npos) << richText;
    const int halfPoints = std::atoi(richText.c_str() + fs + 3);
    EXPECT_GE(halfPoints, 16) << richText;
    EXPECT_LE(halfPoints, 23) << richText;

    // While typing: the pressed size button shows selected, the others
    // idle; the typed headline is red in the editor.
    Shot shot;
    ASSERT_TRUE(shot.Read(typed));
    EXPECT_EQ(shot.At(kSmallX - 12, kSizeY), kTabSelected);
    for (const int32_t x : {kSmallX - 36, kSmallX + 36, kSmallX + 72, kSmallX + 108})
        EXPECT_EQ(shot.At(x - 12, kSizeY), kTabIdle) << x;
    EXPECT_GT(shot.Red(kPageLeft, kPageTop, 640, kPageBottom), 100);

    // Cleared: the page holds nothing; Cancel kept the design screen.
    ASSERT_TRUE(shot.Read(cleared));
    EXPECT_GT(shot.Count(194, 46, 456, 444, kFrame), 2000);
    EXPECT_GT(shot.Count(210, 60, 440, 430, kWhite), 40000);
    EXPECT_LT(Inked(shot, 210, 60, 440, 430), 500) << "the page is empty";
    ASSERT_TRUE(shot.Read(stayed));
    EXPECT_GT(shot.Count(194, 46, 456, 444, kFrame), 2000);
    EXPECT_GT(Inked(shot, 230, 70, 420, 240), 8000) << "the cake placed after the clear";

    // The printed headline: the face the font list gave (the rich text's
    // font table) is the printed font's family, in its bold slanted cut.
    if (!poppler) GTEST_SKIP() << "poppler's tools (pdffonts, pdftotext, pdftoppm) are missing";
    EXPECT_NE(Output("pdftotext -enc UTF-8 '" + pdf + "' - 2>/dev/null").find(kHeadline), std::string::npos);
    // The printed headline is red: the only ink on the sheet.
    const std::string page = fRoot + "/page";
    ASSERT_EQ(std::system(("pdftoppm -r 30 -singlefile '" + pdf + "' '" + page + "'").c_str()), 0);
    Shot sheet;
    ASSERT_TRUE(sheet.Read(page + ".ppm"));
    EXPECT_GT(sheet.Red(0, 0, sheet.width, sheet.height), 40);
    EXPECT_LT(sheet.Dark(0, 0, sheet.width, sheet.height), 10);
    const size_t charset = richText.find("\\fcharset", richText.find("\\fonttbl"));
    const size_t name = charset != std::string::npos ? richText.find(' ', charset) : std::string::npos;
    const size_t end = name != std::string::npos ? richText.find(';', name) : std::string::npos;
    ASSERT_NE(end, std::string::npos) << richText;
    std::string family = richText.substr(name + 1, end - name - 1);
    family.erase(std::remove(family.begin(), family.end(), ' '), family.end());
    ASSERT_FALSE(family.empty()) << richText;
    const std::string fonts = Output("pdffonts '" + pdf + "' 2>/dev/null");
    EXPECT_NE(fonts.find(family), std::string::npos) << family << "\n" << fonts;
    EXPECT_TRUE(fonts.find("-BoldOblique") != std::string::npos || fonts.find("-BoldItalic") != std::string::npos)
        << fonts;
}

// Pick-a-project's wall calendar button (kind 6) and the calendar design
// screen's previous and next month buttons under its date labels.
constexpr int32_t kWallCalendarX = 252, kWallCalendarY = 172;
constexpr int32_t kPreviousMonthX = 529, kNextMonthX = 621, kMonthStepY = 408;

// A new wall calendar shows this month; two steps forward and one back: the
// page and the month label change, and the printed page's heading names
// next month (of this year: the month steps wrap, the year has its own).
TEST_F(ZibsRoadTest, StartsAWallCalendarStepsItsMonthAndPrintsTheHeading) {
    const std::string pdf = fRoot + "/print.pdf";
    const std::string opened = fRoot + "/opened.ppm";
    const std::string stepped = fRoot + "/stepped.ppm";
    fEnvironment = " PC_PDF_OUTPUT='" + pdf + "'";
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    const std::string thisMonth = kMonths[today.tm_mon];
    const std::string nextMonth = kMonths[(today.tm_mon + 1) % 12];
    // The month steps wrap within the year.
    const std::string year = std::to_string(today.tm_year + 1900);
    const int status = Run(
        Joined(kSkipIntroByClick,
               {At("click", kWallCalendarX, kWallCalendarY), "wait scene DesignScene", "wait idle", "shot " + opened,
                At("move", kNextMonthX, kMonthStepY), "wait idle", At("click", kNextMonthX, kMonthStepY), "wait idle",
                At("click", kNextMonthX, kMonthStepY), "wait idle", At("move", kPreviousMonthX, kMonthStepY),
                "wait idle", At("click", kPreviousMonthX, kMonthStepY), "wait idle", "shot " + stepped,
                At("click", kPrintX, kPrintY), "wait dialog 1", "wait idle",
                // The window's close asks about the changed calendar as Ctrl+Q does.
                "close", "wait dialog 2", "wait scene CreditsScene", "wait idle", "click 320 240"}),
        "", {"dialog none", "messagebox no"});
    EXPECT_EQ(status, 0) << Log() << Text(fRoot + "/output");
    EXPECT_EQ(Log().find("failed"), std::string::npos) << Log();
    Shot before;
    Shot after;
    ASSERT_TRUE(before.Read(opened));
    ASSERT_TRUE(after.Read(stepped));
    EXPECT_GT(before.Count(194, 46, 456, 444, kFrame), 1000);
    EXPECT_GT(Differing(before, after, kPageLeft, kPageTop, kPageRight, kPageBottom), 200) << "the month changed";
    EXPECT_GT(Differing(before, after, 548, 398, 602, 420), 20) << "the month label";
    if (!Has("pdftotext")) GTEST_SKIP() << "poppler's pdftotext is missing";
    const std::string text = Output("pdftotext -enc UTF-8 '" + pdf + "' - 2>/dev/null");
    EXPECT_NE(text.find(nextMonth + " " + year), std::string::npos) << text;
    EXPECT_EQ(text.find(thisMonth), std::string::npos) << text;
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

// The bounds of the page frame's pixels in a shot.
void FrameBounds(const Shot& shot, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    left = shot.width, top = shot.height, right = 0, bottom = 0;
    for (int32_t y = 0; y < shot.height; ++y)
        for (int32_t x = 0; x < shot.width; ++x)
            if (shot.At(x, y) == kFrame) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
}

// The pick-a-project scene, the design screen with a card's items on its
// page and the preview of that card under Xvfb, kept as screenshots: the
// program runs once to each screen; once the stage is idle there the screen
// is grabbed and the window closed as a window manager would (the closing
// save of the changed card is cancelled by the dialog script).
TEST_F(ZibsRoadTest, LeavesScreenshotsOfTheIntroPickAProjectTheDesignScreenThePreviewAndTheCreditsUnderXvfb) {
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
        std::vector<std::string> dialogs;
    };
    const std::vector<std::string> card = Joined(Joined(kSkipIntroByClick, kPickACard), kPlaceItems);
    // Closing the window on the changed card asks whether to save it: No.
    const std::vector<std::string> answers = {"filedialog " + DiscPhoto(kPhoto), "filedialog cancel",
                                              "messagebox no"};
    const std::vector<Screen> screens = {
        // A few frames into the intro film.
        {"zibs-program-intro", {"wait scene IntroScene", "move 600 400", "wait idle", "move 601 400", "wait idle"}, {}},
        {"zibs-program-pick-a-project", kSkipIntroByClick, {}},
        // The exit of an unchanged card leads to the credits.
        {"zibs-program-credits",
         Joined(Joined(kSkipIntroByClick, kPickACard), {"key q ctrl", "wait scene CreditsScene", "wait idle"}),
         {}},
        {"zibs-design-screen", card, answers},
        // The text tab open, a small red headline typed.
        {"zibs-design-text-tab", Joined(Joined(kSkipIntroByClick, kPickACard), kStyleSmallRedHeadline),
         {"messagebox no"}},
        {"zibs-preview", Joined(card, {At("click", kPreviewX, kPreviewY), "wait scene PreviewScene", "wait idle"}),
         answers}};
    {
        std::ofstream closer(fRoot + "/close.py");
        closer << xvfbtest::kCloseWindows;
    }
    // Each run goes in the background; when the stage has shown its scene
    // (the ready shot), the screen is grabbed and the window closed: on the
    // design screen the close request takes the exit's road through the
    // question to the credits, which the next close request ends.
    std::ofstream run(fRoot + "/run.sh");
    run << "until /usr/bin/python3 -c 'from Xlib import display; display.Display().close()' 2>/dev/null; do sleep 0.2; "
           "done\n"
        << "cd '" << fs::path(kProgram).parent_path().string() << "'\n"
        << "grab() {\n"
        << "  env HOME='" << fRoot << "/home' XDG_RUNTIME_DIR='" << fRoot
        << "/runtime' QT_QPA_PLATFORM=xcb PC_SOUND_OUTPUT=none PC_STAGE_INPUT=\"$1\" PC_DIALOG_SCRIPT=\"$4\" '"
        << kProgram << "' & pid=$!\n"
        << "  for i in $(seq 1 600); do\n"
        << "    kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
        << "    if [ -s \"$2\" ]; then\n"
        << "      sleep 0.5\n"
        << "      import -window root \"$3\" || { kill $pid; wait $pid; exit 5; }\n"
        << "      /usr/bin/python3 '" << fRoot << "/close.py' || { kill $pid; wait $pid; exit 4; }\n"
        << "      for j in $(seq 1 40); do\n"
        << "        kill -0 $pid 2>/dev/null || break\n"
        << "        sleep 0.5\n"
        << "        /usr/bin/python3 '" << fRoot << "/close.py' >/dev/null 2>&1\n"
        << "      done\n"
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
        const std::string dialogs = screen.dialogs.empty() ? std::string() : fRoot + "/" + screen.name + ".dialogs";
        fs::remove(kShots + screen.name + ".png", ignored);
        std::ofstream script(input);
        for (const std::string& line : screen.lines) script << line << "\n";
        script << "shot " << ready << "\n";
        if (!dialogs.empty()) {
            std::ofstream answers(dialogs);
            for (const std::string& line : screen.dialogs) answers << line << "\n";
        }
        run << "grab '" << input << "' '" << ready << "' '" << kShots << screen.name << ".png' '" << dialogs << "'\n";
    }
    run.close();
    const std::string command = "timeout 400 xvfb-run -a -s '-noreset -screen 0 800x600x24' /bin/bash '" + fRoot +
                                "/run.sh' > '" + kShots + "zibs-design-screen.log' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << WEXITSTATUS(status) << " (2: it ended first; 3: the screen never showed; 4: no window to close);"
        << " see " << kShots << "zibs-design-screen.log";
    Shot shot;
    const std::string ppm = fRoot + "/screen.ppm";
    const auto read = [&](const std::string& name) {
        return fs::exists(kShots + name + ".png") &&
               std::system(("convert '" + kShots + name + ".png' -depth 8 ppm:'" + ppm + "'").c_str()) == 0 &&
               shot.Read(ppm);
    };
    // The intro and the credits fill the stage with their pictures: neither
    // the black around the stage nor the design screen's frame.
    const auto black = [&shot] { return shot.Count(0, 0, shot.width, shot.height, 0x000000); };
    for (const char* name : {"zibs-program-intro", "zibs-program-credits"}) {
        ASSERT_TRUE(read(name)) << name;
        EXPECT_LT(black(), shot.width * shot.height - 640 * 480 + 20000) << name;
        EXPECT_LT(shot.Count(0, 0, shot.width, shot.height, kFrame), 100) << name;
    }
    // Pick-a-project: the open and credits buttons' faces, no page frame.
    ASSERT_TRUE(read("zibs-program-pick-a-project"));
    EXPECT_GT(shot.Count(0, 0, shot.width, shot.height, kButtonFace), 4000);
    EXPECT_LT(shot.Count(0, 0, shot.width, shot.height, kFrame), 100);
    // The design screen: its frame and tab faces, and inside the frame the
    // card's items, not an empty page.
    ASSERT_TRUE(read("zibs-design-screen"));
    EXPECT_GT(shot.Count(0, 0, shot.width, shot.height, kFrame), 2000);
    EXPECT_GT(shot.Count(0, 0, shot.width, shot.height, kTabIdle), 1000);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    FrameBounds(shot, left, top, right, bottom);
    ASSERT_GT(right - left, 200);
    EXPECT_GT(Inked(shot, left + 10, top + 10, right - 10, bottom - 10), 30000);
    EXPECT_GT(shot.Dark(left + 10, top + 10, right - 10, bottom - 10), 300) << "the headline";
    // The text tab: its tools (faces of the tabs' idle colour: the font
    // list's plate, the size, style and alignment buttons) all stand left of
    // the page's frame, none inside it; the red headline is typed.
    ASSERT_TRUE(read("zibs-design-text-tab"));
    FrameBounds(shot, left, top, right, bottom);
    ASSERT_GT(right - left, 200);
    EXPECT_EQ(shot.Count(left, top, right, bottom, kTabIdle), 0);
    EXPECT_GT(shot.Count(0, top - 20, left, bottom, kTabIdle), 8000);
    EXPECT_GT(shot.Red(left, top, shot.width, bottom), 100) << "the red headline";
    // The preview: white sheets, the front's items in the selection frame,
    // the buttons' faces, no design screen.
    ASSERT_TRUE(read("zibs-preview"));
    EXPECT_GT(shot.Count(0, 0, shot.width, shot.height, kWhite), 80000);
    EXPECT_GT(shot.Red(0, 0, shot.width, shot.height), 1500);
    EXPECT_GT(shot.Count(0, 0, shot.width, shot.height, kButtonFace), 4000);
    EXPECT_LT(shot.Count(0, 0, shot.width, shot.height, kFrame), 100);
}

} // namespace

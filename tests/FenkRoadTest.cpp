// The road of a project through the program fenk as the build leaves it,
// driven as a person would drive it: the stage input script
// (framework/StageInputScript.h) clicks and drags on the stage and waits
// until the program is idle or shows a scene, the dialog script answers the
// questions and file dialogs, and the program's model is compared through
// its dumps (project/ProjectDump.h). The runs are headless (offscreen); the
// screenshot run is under Xvfb and keeps its pictures in the build folder
// (road-shots/).
//
// The road: the category, project, paper and ready-made pages of a new
// project (the design scene starts on the category page); an asset moved;
// a word typed into a text; Save to a file; New again to another design, then Open the saved file and
// compare the model with what was saved; Print to the PDF printer, the page
// checked with poppler (page count, page size, the moved asset's art where
// it was put); a new e-mail postcard saved as a JPEG picture, its size
// checked; Exit without a question. The same road cut short at each
// question with Cancel leaves the files and the project as they were.

#include "platform/tests/MachineNeeds.h"
#include "tests/FenkRunFixture.h"
#include "tests/StageRoadRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
using roadtest::Append;
using roadtest::At;
using roadtest::kPageClose;
using roadtest::Output;
using roadtest::Point;
using roadtest::Shot;

const std::string kShots = PC_ROAD_SHOT_FOLDER;

// --- Where the user clicks (stage points) ------------------------------------------------------

// The tool bar's buttons.
constexpr Point kNewButton{92, 40};
constexpr Point kSaveButton{290, 40};
constexpr Point kOpenButton{380, 40};
constexpr Point kEmailButton{470, 40}; // shown for projects sent as pictures
constexpr Point kPrintButton{560, 40}; // shown for printed projects
constexpr Point kExitButton{745, 40};
// The entries of the choice pages.
constexpr Point kCardsCategory{375, 210};
constexpr Point kGreetingCardProject{360, 295};
constexpr Point kPostcardProject{640, 295};
constexpr Point kFoldedCardPaper{485, 295};
constexpr Point kBirthdayCardDesign{340, 295};
constexpr Point kBlankCardDesign{485, 295};
constexpr Point kGreetingsPostcardDesign{592, 295};
// The birthday card's cake as the design scene first shows it, and where a
// drag puts it.
constexpr Point kCake{500, 360};
constexpr Point kCakeMoved{430, 250};
// The card's greeting under the cake.
constexpr Point kGreeting{500, 440};
// The background of the design scene, left of the tool bar's scrollers.
constexpr Point kBackground{20, 590};

// The new-project road from the category page to a design on the stage.
std::vector<std::string> NewProject(Point project, const Point* paper, Point design) {
    std::vector<std::string> lines = {"wait scene CategoryDialog", "wait idle", At("click", kCardsCategory),
                                      "wait scene ProjectDialog", "wait idle", At("click", project)};
    if (paper) {
        for (const std::string& line : {std::string("wait scene PaperDialog"), std::string("wait idle"),
                                        At("click", *paper)}) {
            lines.push_back(line);
        }
    }
    for (const std::string& line : {std::string("wait scene ReadyMadeDialog"), std::string("wait idle"),
                                    At("click", design), std::string("wait noscene ReadyMadeDialog"),
                                    std::string("wait idle")}) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> BirthdayCard() { return NewProject(kGreetingCardProject, &kFoldedCardPaper, kBirthdayCardDesign); }
std::vector<std::string> BlankCard() { return NewProject(kGreetingCardProject, &kFoldedCardPaper, kBlankCardDesign); }
std::vector<std::string> GreetingsPostcard() { return NewProject(kPostcardProject, nullptr, kGreetingsPostcardDesign); }

// The first click selects the cake, a drag moves the selected one.
std::vector<std::string> MoveTheCake() {
    return {At("click", kCake), "wait idle",
            "drag " + std::to_string(kCake.x) + " " + std::to_string(kCake.y) + " " + std::to_string(kCakeMoved.x) +
                " " + std::to_string(kCakeMoved.y),
            "wait idle"};
}

// The first click selects the greeting (its text palette opens), the
// second puts the caret into it; the typed word goes in at the caret.
std::vector<std::string> TypeIntoTheGreeting() {
    return {At("click", kGreeting), "wait idle", At("click", kGreeting), "wait idle", "type Hello ", "wait idle"};
}

// A button clicked and the dialog-script answers it leads to (the dialog
// log then holds `dialogLines` lines in all), then the program idle.
std::vector<std::string> Answered(Point button, int dialogLines) {
    return {At("click", button), "wait dialog " + std::to_string(dialogLines), "wait idle"};
}

// --- The runs ---------------------------------------------------------------------------------

// A run with a stage input script of its own (headless); the script's
// log, the dumps it writes and the files the program writes lie in the
// run's folder. The PDF printer writes print.pdf there.
using RoadRun = roadtest::StageRoadRun;

// --- Dumps ----------------------------------------------------------------------------------

// The assets of a dump, each as one text: its pane's line, its own line and
// its lines of the ready-made text. Left out or made plain is what only
// says how the model holds the same design: the stacking depth (which a
// selected asset changes as it comes to the front, and an opened file
// numbers anew) also in text style names, and a text's ready-made line.
// Sorted.
std::vector<std::string> AssetsOf(const std::vector<std::string>& dump) {
    std::vector<std::string> assets;
    std::string pane;
    for (const std::string& line : roadtest::WithoutDepths(dump)) {
        if (line.rfind("  pane ", 0) == 0) {
            pane = line;
        } else if (line.rfind("   asset ", 0) == 0) {
            assets.push_back(pane + "\n" + line);
        } else if (line.rfind("    ", 0) == 0 && !assets.empty()) {
            // The project file keeps no text's default-text number, so a text
            // read from a file names its words in its ready-made line where
            // the one saved named its number; the rich text line says what
            // both hold.
            if (line.rfind("    { text(", 0) == 0) continue;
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

// The four numbers after "location=" in an asset of a dump, or after
// "box=" in a pane line.
bool Box(const std::string& text, const char* field, int box[4]) {
    const size_t at = text.find(std::string(" ") + field + "=");
    return at != std::string::npos && std::sscanf(text.c_str() + at + std::strlen(field) + 2, "%d,%d,%d,%d", &box[0],
                                                  &box[1], &box[2], &box[3]) == 4;
}

// Of the two dumps only one asset differs, the cake, which moved up and
// left with its size kept; its boxes before and after.
void ExpectOnlyTheCakeMoved(const std::vector<std::string>& start, const std::vector<std::string>& moved,
                            int before[4], int after[4]) {
    const std::vector<std::string> gone = Without(AssetsOf(start), AssetsOf(moved));
    const std::vector<std::string> come = Without(AssetsOf(moved), AssetsOf(start));
    ASSERT_EQ(gone.size(), 1u) << ::testing::PrintToString(gone);
    ASSERT_EQ(come.size(), 1u) << ::testing::PrintToString(come);
    ASSERT_TRUE(Box(gone[0], "location", before)) << gone[0];
    ASSERT_TRUE(Box(come[0], "location", after)) << come[0];
    EXPECT_LT(after[0], before[0]);
    EXPECT_LT(after[1], before[1]);
    EXPECT_EQ(after[2] - after[0], before[2] - before[0]) << "the size stays";
    EXPECT_EQ(after[3] - after[1], before[3] - before[1]) << "the size stays";
}

// --- Pictures -------------------------------------------------------------------------------

// The value of a field of pdfinfo's report ("Pages", "Page size").
std::string PdfInfo(const std::string& pdf, const std::string& field) {
    std::istringstream report(Output("pdfinfo '" + pdf + "' 2>/dev/null"));
    std::string line;
    while (std::getline(report, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            const size_t value = line.find_first_not_of(' ', field.size() + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}

std::string MissingForPrintAndPictures() {
    for (const char* program : {"pdfinfo", "pdftoppm", "identify"}) {
        const std::string missing = testsupport::MissingProgram(program);
        if (!missing.empty()) return missing;
    }
    return {};
}

// The dialog log's lines, in the words the checks use.
// The projects folder starts as the edition's folder in the documents
// folder; later it is the one last saved in or opened from. Saving offers
// the project's own kind, opening every kind.
const std::string kProjectsFolder = "%/home/Documents/Fenk Folivant";
std::string SaveDialog(const std::string& answer, const std::string& folder = kProjectsFolder) {
    return "filedialog kind=save folder=\"" + folder + "\" name=\"\" filters=\"Fenk Folivant Projects (*.gcd) (*.gcd)\" -> " +
           answer;
}
std::string OpenDialog(const std::string& answer, const std::string& folder = kProjectsFolder) {
    return "filedialog kind=open folder=\"" + folder + "\" name=\"\" filters=\"Fenk Folivant Projects "
           "(*.gcd;*.pcd;*.cal;*.inv;*.crt) (*.gcd;*.pcd;*.cal;*.inv;*.crt)\" -> " +
           answer;
}
std::string PictureDialog(const std::string& answer) {
    return "filedialog kind=save folder=\"\" name=\"\" filters=\"JPEG Pictures (*.jpg) (*.jpg)\" -> " + answer;
}
std::string PrintDialog(const std::string& answer) {
    return "printdialog kind=print printer=\"PDF File\" copies=1 pages=1-1 -> " + answer;
}
const std::string kSaveQuestion = "messagebox icon=question buttons=yes-no-cancel caption=\"Fenk Folivant\" "
                                  "text=\"Do you want to save the changes to your project?\" -> ";
const std::string kNewQuestion = "messagebox icon=question buttons=yes-no caption=\"Fenk Folivant\" "
                                 "text=\"Do you want to save the changes to your project?\" -> ";

std::vector<std::string> InFolder(const RoadRun& run, const std::vector<std::string>& lines) {
    std::vector<std::string> result;
    for (const std::string& line : lines) result.push_back(run.InFolder(line));
    return result;
}

} // namespace

TEST(FenkRoadTest, TheWholeRoadOfACardAndAPostcardSavedOpenedPrintedAndSentAsAPicture) {
    NEED_MACHINE(MissingForPrintAndPictures());
    RoadRun run;
    std::vector<std::string> script = BirthdayCard();
    Append(script, {"dump %/new.dump"});
    Append(script, MoveTheCake());
    Append(script, {"dump %/moved.dump"});
    Append(script, TypeIntoTheGreeting());
    // Saving ends the text's editing first.
    Append(script, Answered(kSaveButton, 1));
    Append(script, {"dump %/saved.dump", At("click", kNewButton)});
    Append(script, BlankCard());
    Append(script, {"dump %/blank.dump"});
    Append(script, Answered(kOpenButton, 2));
    Append(script, {"dump %/opened.dump"});
    // The print dialog, then the status dialog of the print job.
    Append(script, Answered(kPrintButton, 4));
    Append(script, {At("click", kNewButton)});
    Append(script, GreetingsPostcard());
    Append(script, {"dump %/postcard.dump"});
    Append(script, Answered(kEmailButton, 5));
    Append(script, Answered(kEmailButton, 6));
    Append(script, {At("click", kExitButton)});
    run.SetStageScript(script);
    run.SetDialogScript({"filedialog %/card.gcd", "filedialog %/card.gcd", "printdialog ok", "dialog none",
                         "filedialog cancel", "filedialog %/postcard.jpg"});

    const RunResult result = run.Run(kProgram);
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
    // No question on the way: every project was saved or unchanged when
    // the next one came, and Exit came after the e-mail picture.
    EXPECT_EQ(run.LogLines(),
              InFolder(run, {SaveDialog("\"%/card.gcd\""), OpenDialog("\"%/card.gcd\"", "%"), PrintDialog("ok"),
                             "dialog caption=\"Print Status\" -> none", PictureDialog("cancel"),
                             PictureDialog("\"%/postcard.jpg\"")}));

    // The new card is the birthday card; only the cake moved (up and left).
    const std::vector<std::string> made = run.Dump("new.dump");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made[0].rfind("project category=1 project=21 paper=0 ", 0), 0u) << made[0];
    const std::vector<std::string> moved = run.Dump("moved.dump");
    int before[4] = {};
    int after[4] = {};
    ExpectOnlyTheCakeMoved(made, moved, before, after);
    if (::testing::Test::HasFatalFailure()) return;

    // The typed word went into the greeting, and nothing else changed; the
    // blank card is another design; the opened file holds what was saved.
    const std::vector<std::string> saved = run.Dump("saved.dump");
    const std::vector<std::string> typedGone = Without(AssetsOf(moved), AssetsOf(saved));
    const std::vector<std::string> typedCome = Without(AssetsOf(saved), AssetsOf(moved));
    ASSERT_EQ(typedGone.size(), 1u) << ::testing::PrintToString(typedGone);
    ASSERT_EQ(typedCome.size(), 1u) << ::testing::PrintToString(typedCome);
    EXPECT_EQ(typedGone[0].find("Hello"), std::string::npos) << typedGone[0];
    EXPECT_NE(typedCome[0].find("Hello"), std::string::npos) << typedCome[0];
    EXPECT_NE(AssetsOf(run.Dump("blank.dump")), AssetsOf(saved));
    const std::vector<std::string> opened = run.Dump("opened.dump");
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0], saved[0]);
    EXPECT_EQ(AssetsOf(opened), AssetsOf(saved));

    // One letter page from the PDF printer, with the cake's art where the
    // cake was put: the card's face is 100 units an inch, the page 72
    // points an inch, rendered at 72 dots an inch.
    const std::string pdf = run.Root() + "/print.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
    EXPECT_EQ(PdfInfo(pdf, "Page size").rfind("612 x 792 pts", 0), 0u) << PdfInfo(pdf, "Page size");
    ASSERT_EQ(std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + run.Root() + "/page'").c_str()), 0);
    Shot page;
    ASSERT_TRUE(page.Read(run.Root() + "/page.ppm"));
    const auto cakeBrown = [](unsigned pixel) {
        const int r = static_cast<int>(pixel >> 16), g = static_cast<int>((pixel >> 8) & 0xFF),
                  b = static_cast<int>(pixel & 0xFF);
        return std::abs(r - 211) < 30 && std::abs(g - 136) < 30 && std::abs(b - 62) < 30;
    };
    const auto points = [](int units) { return units * 72 / 100; };
    const size_t atNewPlace =
        page.Count(points(after[0]), points(after[1]), points(after[2]), points(after[3]), cakeBrown);
    const size_t boxPixels = static_cast<size_t>(points(after[2]) - points(after[0])) *
                             static_cast<size_t>(points(after[3]) - points(after[1]));
    EXPECT_GT(atNewPlace, boxPixels / 10) << "the cake's brown where it was put";
    // Where only the old place was, no cake (the margin takes up the
    // printer's slight shrink of the face).
    EXPECT_EQ(page.Count(points(after[2]) + 15, points(after[3]) + 15, points(before[2]), points(before[3]), cakeBrown),
              0u);

    // The postcard's pane as a JPEG picture: 640 wide (the pane is wider
    // than 4:3), as high as the pane's shape makes it.
    const std::vector<std::string> postcard = run.Dump("postcard.dump");
    ASSERT_GE(postcard.size(), 3u);
    EXPECT_EQ(postcard[0].rfind("project category=1 project=22 ", 0), 0u) << postcard[0];
    int pane[4] = {};
    ASSERT_TRUE(Box(postcard[2], "box", pane)) << postcard[2];
    const int width = pane[2] - pane[0];
    const int height = pane[3] - pane[1];
    ASSERT_GT(width, height * 4 / 3);
    const std::string size = Output("identify -format '%m %w %h' '" + run.Root() + "/postcard.jpg' 2>/dev/null");
    char format[16] = {};
    int pictureWidth = 0;
    int pictureHeight = 0;
    ASSERT_EQ(std::sscanf(size.c_str(), "%15s %d %d", format, &pictureWidth, &pictureHeight), 3) << size;
    EXPECT_STREQ(format, "JPEG");
    EXPECT_EQ(pictureWidth, 640);
    EXPECT_NEAR(pictureHeight, 640 * height / width, 1) << size;
}

TEST(FenkRoadTest, CancelAtEachQuestionLeavesTheFilesAndTheProjectAsTheyWere) {
    RoadRun run;
    // A project file that a cancelled save must not touch.
    const std::string existing = run.Root() + "/card.gcd";
    std::ofstream(existing) << "an older project\n";
    std::vector<std::string> script = BirthdayCard();
    Append(script, MoveTheCake());
    Append(script, {"dump %/moved.dump"});
    Append(script, Answered(kSaveButton, 1));
    Append(script, {"dump %/after-save.dump"});
    // New asks only Yes or No (No keeps the changes for now); the road is
    // cut short at the category page's Close.
    Append(script, Answered(kNewButton, 2));
    Append(script, {"wait scene CategoryDialog", At("click", kPageClose), "wait noscene CategoryDialog", "wait idle",
                    "dump %/after-new.dump"});
    Append(script, Answered(kOpenButton, 3));
    Append(script, {"dump %/after-open.dump"});
    Append(script, Answered(kPrintButton, 4));
    Append(script, {"dump %/after-print.dump"});
    Append(script, Answered(kExitButton, 5));
    Append(script, {"dump %/after-exit.dump", "close"});
    run.SetStageScript(script);
    run.SetDialogScript({"filedialog cancel", "messagebox no", "messagebox cancel", "printdialog cancel",
                         "messagebox cancel", "messagebox no"});

    const RunResult result = run.Run(kProgram);
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
    EXPECT_EQ(run.LogLines(), InFolder(run, {SaveDialog("cancel"), kNewQuestion + "no", kSaveQuestion + "cancel",
                                             PrintDialog("cancel"), kSaveQuestion + "cancel", kSaveQuestion + "no"}));
    const std::vector<std::string> moved = run.Dump("moved.dump");
    ASSERT_FALSE(moved.empty());
    for (const char* dump : {"after-save.dump", "after-new.dump", "after-open.dump", "after-print.dump",
                             "after-exit.dump"}) {
        EXPECT_EQ(run.Dump(dump), moved) << dump;
    }
    EXPECT_EQ(testsupport::ReadLines(existing), std::vector<std::string>{"an older project"});
    EXPECT_FALSE(fs::exists(run.Root() + "/print.pdf"));
}

// --- Under Xvfb -------------------------------------------------------------------------------

namespace {

// Display numbers to start xvfb-run's search at (see FenkTest.cpp).
constexpr const char* kShotServer = "650";

} // namespace

TEST(FenkRoadUnderXvfbTest, ShotsOfEachChoicePageAndOfTheDesignSceneShowTheSampleArtAndTheToolBar) {
    NEED_MACHINE(roadtest::MissingForRoads({"convert"}));
    RoadRun run;
    run.SetStageScript({
        "wait scene CategoryDialog", "wait idle", "shot %/category-page.ppm", At("click", kCardsCategory),
        "wait scene ProjectDialog", "wait idle", "shot %/project-page.ppm", At("click", kGreetingCardProject),
        "wait scene PaperDialog", "wait idle", "shot %/paper-page.ppm", At("click", kFoldedCardPaper),
        "wait scene ReadyMadeDialog", "wait idle", "shot %/ready-made-page.ppm", At("click", kBirthdayCardDesign),
        "wait noscene ReadyMadeDialog", "wait idle", "shot %/design-scene.ppm", At("click", kExitButton),
    });
    const RunResult result = run.RunUnderXvfb(kShotServer, {kProgram});
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");

    for (const char* name : {"category-page", "project-page", "paper-page", "ready-made-page", "design-scene"}) {
        SCOPED_TRACE(name);
        // A whole stage of many colours (the art), kept as a PNG, and the
        // tool bar's buttons over its frame.
        Shot picture;
        roadtest::ReadAndKeepShot(run, name, kShots, picture);
        if (picture.rgb.empty()) continue;
        const unsigned background = picture.Pixel(kBackground.x, kBackground.y);
        EXPECT_GT(picture.Count(240, 0, 800, 85, [&](unsigned p) { return p != background; }), 10000u)
            << "the upper tool bar";
    }
    // The design scene shows the card's cake.
    Shot design;
    ASSERT_TRUE(design.Read(run.Root() + "/design-scene.ppm"));
    EXPECT_NE(design.Pixel(kCake.x, kCake.y), design.Pixel(kBackground.x, kBackground.y));
}


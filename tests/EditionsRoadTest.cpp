// The project road of each edition's program (fenk, korvad, plinkoro) as a
// person drives it: the stage input script (framework/StageInputScript.h)
// clicks through the choice pages of the new project the design scene
// starts with to a wall calendar (category Calendars; the one project type
// of the category is taken without its page), prints it with Ctrl+P to the
// PDF printer, saves it with Ctrl+S and opens the file again with Ctrl+O;
// the dialog script answers the print dialog and the file dialogs. The
// calendar's month names are read back from the PDF with poppler's
// pdftotext, in English and, for one run under LC_ALL=de_DE.UTF-8, in
// German; the model is compared through its dumps. The runs are headless
// (offscreen).

#include "tests/StageRoadRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace roadtest;

struct Edition {
    const char* name;
    const char* program;
    // The paper page's row of the letter-sized wall calendar: Korvad's
    // pack offers two papers, the others one, centred.
    int paperY;
};

// gtest names a case's edition by its name.
void PrintTo(const Edition& edition, std::ostream* out) { *out << edition.name; }

const Edition kFenk = {"fenk", PC_FENK_PROGRAM, 378};
const Edition kKorvad = {"korvad", PC_KORVAD_PROGRAM, 295};
const Edition kPlinkoro = {"plinkoro", PC_PLINKORO_PROGRAM, 378};
const std::string kShots = PC_ROAD_SHOT_FOLDER;
const std::string kPhotoFile = std::string(PC_DISC_FOLDER) + "/Photos/Mountains.jpg";

// The words of the PDF's text.
std::set<std::string> PdfWords(const std::string& pdf) {
    std::istringstream text(Output("pdftotext -enc UTF-8 '" + pdf + "' - 2>/dev/null"));
    std::set<std::string> words;
    for (std::string word; text >> word;) words.insert(word);
    return words;
}

// The month names that differ between the two languages.
const std::vector<std::string> kEnglishOnly = {"January", "February", "March", "May", "June", "July", "October",
                                               "December"};
const std::vector<std::string> kGermanOnly = {"Januar", "Februar", "M\xC3\xA4rz", "Mai", "Juni", "Juli", "Oktober",
                                              "Dezember"};

size_t Found(const std::set<std::string>& words, const std::vector<std::string>& names) {
    return static_cast<size_t>(
        std::count_if(names.begin(), names.end(), [&](const std::string& name) { return words.count(name) != 0; }));
}

// From the category page to a blank wall calendar on the stage, printed,
// saved and opened again, with a dump at each step.
std::vector<std::string> CalendarRoad(const Edition& edition) {
    return {"wait scene CategoryDialog", "wait idle", At("click", kCalendarsCategory),
            "wait scene PaperDialog", "wait idle", At("click", Point{485, edition.paperY}),
            "wait scene ReadyMadeDialog", "wait idle", At("click", kFirstReadyMade),
            "wait noscene ReadyMadeDialog", "wait idle", "dump %/made.dump",
            // The print dialog, then the print job's status dialog.
            "key p ctrl", "wait dialog 2", "wait idle",
            "key s ctrl", "wait dialog 3", "wait idle", "dump %/saved.dump",
            "key o ctrl", "wait dialog 4", "wait idle", "dump %/opened.dump",
            "close"};
}

const std::vector<std::string> kAnswers = {"printdialog ok", "dialog none", "filedialog %/calendar.prj",
                                           "filedialog %/calendar.prj"};

// Runs the road; checks the run, the dialogs and the dumps; answers the
// PDF's words.
std::set<std::string> DriveTheCalendarRoad(const Edition& edition, StageRoadRun& run) {
    run.SetStageScript(CalendarRoad(edition));
    run.SetDialogScript(kAnswers);
    const RunResult result = run.RunHeadless(edition.program);
    EXPECT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
    const std::vector<std::string> log = run.LogLines();
    EXPECT_EQ(log.size(), 4u) << ::testing::PrintToString(log);
    if (log.size() == 4) {
        EXPECT_NE(log[0].find("printdialog kind=print printer=\"PDF File\""), std::string::npos) << log[0];
        EXPECT_NE(log[2].find("filedialog kind=save"), std::string::npos) << log[2];
        EXPECT_NE(log[3].find("filedialog kind=open"), std::string::npos) << log[3];
    }

    // A wall calendar of twelve items; saving changes nothing, the opened
    // file holds what was saved.
    const std::vector<std::string> made = run.Dump("made.dump");
    EXPECT_FALSE(made.empty());
    if (!made.empty()) {
        EXPECT_NE(made[0].find("name=\"Wall Calendar\""), std::string::npos) << made[0];
        EXPECT_NE(made[0].find(" items=12"), std::string::npos) << made[0];
    }
    EXPECT_TRUE(SameDump(run.Dump("saved.dump"), made));
    EXPECT_TRUE(SameDump(WithoutDepths(run.Dump("opened.dump")), WithoutDepths(made)));

    const std::string pdf = run.Root() + "/print.pdf";
    EXPECT_TRUE(fs::exists(pdf));
    return PdfWords(pdf);
}

class EditionsRoadTest : public ::testing::TestWithParam<Edition> {};

TEST_P(EditionsRoadTest, AWallCalendarIsPrintedWithItsMonthNamesSavedAndOpenedAgain) {
    NEED_MACHINE(MissingForHeadlessRoads({"pdftotext"}));
    StageRoadRun run;
    run.SetEnvironment("LC_ALL", "C.UTF-8");
    const std::set<std::string> words = DriveTheCalendarRoad(GetParam(), run);
    EXPECT_GE(Found(words, kEnglishOnly), 1u) << "an English month name in the PDF";
    EXPECT_EQ(Found(words, kGermanOnly), 0u);
    EXPECT_EQ(words.count("Monday"), 1u);
}

// The photo road on the default card, then Ctrl+S and Ctrl+O: the photo
// from the file, turned, flipped and brighter, shows in the shape instead of
// the sample photo, and again after the project was saved and opened.
TEST_P(EditionsRoadTest, APhotoFromTheScannerAndFromAFileIsPutInAShapeAdjustedSavedAndOpened) {
    NEED_MACHINE(MissingForHeadlessRoads({"convert"}));
    const Edition& edition = GetParam();
    StageRoadRun run;
    std::vector<std::string> script = PastTheCategoryPage();
    script.push_back("dump %/start.dump");
    Append(script, PhotoRoad(0));
    Append(script, {"key s ctrl", "wait dialog 4", "wait idle", "key o ctrl", "wait dialog 5", "wait idle",
                    "dump %/opened.dump", "shot %/opened.ppm", "close"});
    run.SetStageScript(script);
    std::vector<std::string> answers = PhotoAnswers(kPhotoFile);
    answers.push_back("filedialog %/photo-card.prj");
    answers.push_back("filedialog %/photo-card.prj");
    run.SetDialogScript(answers);

    const RunResult result = run.RunHeadless(edition.program);
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
    const std::vector<std::string> log = run.LogLines();
    ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0].rfind("choice caption=\"Choose Twain Device\" items=\"frontend-tester (test:0)|frontend-tester "
                           "(test:1)\"",
                           0),
              0u)
        << log[0];
    EXPECT_EQ(log[1].rfind("scanner source=\"frontend-tester (test:0)\" resolution=50 mode=\"Color\" -> scan", 0), 0u)
        << log[1];
    // The import starts in the user's pictures folder, here (none made) the
    // home folder.
    EXPECT_EQ(log[2], "filedialog kind=open folder=\"" + run.Root() + "/home/\" name=\"\" filters=\"BMP JPEG "
                      "(*.bmp,*.jpg,*.jpeg) (*.bmp;*.jpg;*.jpeg)\" -> \"" +
                          kPhotoFile + "\"");
    EXPECT_NE(log[3].find("filedialog kind=save"), std::string::npos) << log[3];
    EXPECT_NE(log[4].find("filedialog kind=open"), std::string::npos) << log[4];

    // One photo asset came; the editor changes the photo, not the assets;
    // the opened file holds them all.
    const std::vector<std::string> added = NewAssets(run.Dump("start.dump"), run.Dump("placed.dump"));
    ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
    EXPECT_NE(added[0].find("kind=3 class=400 "), std::string::npos) << added[0];
    EXPECT_EQ(run.Dump("photo.dump"), run.Dump("placed.dump"));
    EXPECT_TRUE(SameDump(WithoutDepths(run.Dump("opened.dump")),
                         WithoutDepths(WithPackTexts(run.Dump("photo.dump"), edition.program))));

    // The shape shows another photo after OK, and the same after the
    // project was saved and opened.
    const std::string folder = kShots + "/" + edition.name;
    Shot placed, edited, opened, editor;
    ReadAndKeepShot(run, "placed", folder, placed);
    ReadAndKeepShot(run, "photo-editor", folder, editor);
    ReadAndKeepShot(run, "photo-in-shape", folder, edited);
    ReadAndKeepShot(run, "opened", folder, opened);
    if (::testing::Test::HasFatalFailure()) return;
    const int* box = kPhotoInside;
    EXPECT_LT(edited.Alike(placed, box[0], box[1], box[2], box[3], 24), 0.5) << "a new photo in the shape";
    EXPECT_GT(opened.Alike(edited, box[0], box[1], box[2], box[3], 24), 0.9) << "the photo saved and opened";
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionsRoadTest, ::testing::Values(kFenk, kKorvad, kPlinkoro),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

// The German locale: month and weekday names in German.
TEST(EditionsRoadGermanTest, UnderAGermanLocaleTheCalendarPrintsGermanMonthNames) {
    NEED_MACHINE(MissingForHeadlessRoads({"pdftotext"}));
    if (Output("locale -a 2>/dev/null").find("de_DE.utf8") == std::string::npos) {
        GTEST_SKIP() << "needs the locale de_DE.UTF-8 (Debian package locales, generated by tools/install-deps.sh)";
    }
    StageRoadRun run;
    run.SetEnvironment("LC_ALL", "de_DE.UTF-8");
    const std::set<std::string> words = DriveTheCalendarRoad(kPlinkoro, run);
    EXPECT_GE(Found(words, kGermanOnly), 1u) << "a German month name in the PDF";
    EXPECT_EQ(Found(words, kEnglishOnly), 0u);
    EXPECT_EQ(words.count("Montag"), 1u);
}

} // namespace

// The developer's ready-made export: with the "VantorUser" setting on,
// Ctrl+R asks for the options (the root name, a tool tip text, the
// thumbnail) and writes the default card's script and thumbnail into the
// folder the settings name.
TEST(ReadyMadeExportRoadTest, CtrlRWritesTheScriptAndTheThumbnailForADeveloper) {
    NEED_MACHINE(MissingForHeadlessRoads());
    StageRoadRun run;
    const std::string program = run.MakeProgramFolderWithout("");
    const std::string exportFolder = run.Root() + "/export/";
    fs::create_directories(exportFolder);
    std::ofstream(fs::path(program).parent_path() / "fenk.ini")
        << "[Vantor]\nVantorUser=1\nReadyMadeDir=" << exportFolder << "\n";
    std::vector<std::string> stage = PastTheCategoryPage();
    for (const char* line : {"key r ctrl", "wait dialog 1", "wait idle", "close"}) stage.push_back(line);
    run.SetStageScript(stage);
    run.SetDialogScript({"dialog OK with 300=Birthday; 301=412; 302=checked"});
    const RunResult result = run.RunHeadless(program);
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");

    std::ifstream scriptFile(exportFolder + "Birthday.scr", std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(scriptFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(script.find("\r\nAssetInstance BirthdayItem0Face0 [] = {\r\n"), std::string::npos);
    EXPECT_NE(script.find("\r\nReadyMadeData BirthdayReadyMade[] = {\r\n    { projectCode(21) },\r\n"),
              std::string::npos);
    EXPECT_NE(script.find("    { toolTipID(412) }, \r\n"), std::string::npos);
    EXPECT_NE(script.find("    { thumbnail(PID_Birthday) }\r\n};\r\n"), std::string::npos);

    // The thumbnail: a BMP of the card's front, 90 high and as wide as its
    // proportions give.
    std::ifstream bmp(exportFolder + "Birthday.bmp", std::ios::binary);
    unsigned char header[26] = {};
    bmp.read(reinterpret_cast<char*>(header), sizeof header);
    ASSERT_TRUE(bmp) << "no thumbnail";
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(header[1], 'M');
    const auto at = [&header](int offset) {
        return static_cast<int32_t>(header[offset] | (header[offset + 1] << 8) | (header[offset + 2] << 16) |
                                    (header[offset + 3] << 24));
    };
    EXPECT_EQ(std::abs(at(22)), 90);
    EXPECT_GT(at(18), 60);
    EXPECT_LT(at(18), 80) << "the card's front is taller than wide";
    // Nothing was left beside them.
    size_t files = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(exportFolder)) ++files;
    EXPECT_EQ(files, 2u);
}

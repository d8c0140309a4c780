// The print roads of each edition's program (fenk, korvad, plinkoro) as a
// person drives them headless: the stage input script
// (framework/StageInputScript.h) clicks through the new project's choice
// pages and presses Ctrl+P, Ctrl+S and Ctrl+O; the dialog script answers the
// print dialog and the file dialogs; the PDF printer's file is read as a
// person reads the paper: its pages counted (poppler's pdfinfo), their words
// (pdftotext) and where ink lies on them (pdftoppm).
//
// - A wall calendar (the "Seasons" design, a picture and a month on each
//   sheet) made on 17 December 2026 (the date the program takes for today)
//   prints its twelve months on twelve pages, January 2027 to December 2027,
//   each page with its own month's picture text above and its month below.
// - Two flat greeting cards on a letter sheet print into the upper and the
//   lower half of one page of one file, with no prompt to feed the sheet
//   again.
// - The open dialog lists every kind of project file the edition makes, a
//   saved calendar (".cal") with the cards (".gcd"), starting in the
//   edition's visible folder in the user's documents folder.

#include "tests/StageRoadRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace roadtest;

struct Edition {
    const char* name;
    const char* program;
    const char* productName;
    // The choice pages' entries: the letter-sized wall calendar paper (Korvad's
    // pack offers two papers, the others one, centred) and the flat cards
    // paper of the greeting card.
    Point calendarPaper;
    Point flatCardPaper;
};

// gtest names a case's edition by its name.
void PrintTo(const Edition& edition, std::ostream* out) { *out << edition.name; }

const Edition kFenk = {"fenk", PC_FENK_PROGRAM, "Fenk Folivant", {485, 378}, {485, 408}};
const Edition kKorvad = {"korvad", PC_KORVAD_PROGRAM, "Korvad Folivant", {485, 295}, {485, 408}};
const Edition kPlinkoro = {"plinkoro", PC_PLINKORO_PROGRAM, "Plinkoro Folivant", {485, 378}, {485, 408}};
const std::string kShots = PC_ROAD_SHOT_FOLDER;

// The choice pages' entries of the other steps.
constexpr Point kCardsCategory{375, 210};
constexpr Point kGreetingCardProject{360, 295};
constexpr Point kSeasonsCalendar{485, 295};
constexpr Point kHappyBirthdayCard{340, 295};

// The printed file's pages, as pdfinfo counts them; -1 when it cannot.
int PdfPages(const std::string& pdf) {
    const std::string info = Output("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The words of one page (from 1).
std::string PdfPageText(const std::string& pdf, int page) {
    const std::string number = std::to_string(page);
    return Output("pdftotext -enc UTF-8 -f " + number + " -l " + number + " '" + pdf + "' - 2>/dev/null");
}

// One page (from 1) as a picture at 20 dots an inch; false when it cannot
// be made.
bool PdfPageShot(const std::string& pdf, int page, const std::string& scratch, Shot& shot) {
    const std::string number = std::to_string(page);
    const std::string command = "pdftoppm -r 20 -f " + number + " -l " + number + " -singlefile '" + pdf + "' '" +
                                scratch + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && shot.Read(scratch + ".ppm");
}

// The share (0 to 1) of the box's pixels that are not white: where ink lies.
double Inked(const Shot& shot, int left, int top, int right, int bottom) {
    const size_t all = static_cast<size_t>(std::max(0, right - left)) * static_cast<size_t>(std::max(0, bottom - top));
    const size_t inked = shot.Count(left, top, right, bottom, [](unsigned rgb) {
        return ((rgb >> 16) & 0xFF) < 235 || ((rgb >> 8) & 0xFF) < 235 || (rgb & 0xFF) < 235;
    });
    return all == 0 ? 0.0 : static_cast<double>(inked) / static_cast<double>(all);
}

// Runs the road headless to its end and checks that the whole script ran.
void RunRoad(StageRoadRun& run, const Edition& edition) {
    const RunResult result = run.RunHeadless(edition.program);
    EXPECT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
}

class PrintRoadTest : public ::testing::TestWithParam<Edition> {};

TEST_P(PrintRoadTest, AWallCalendarMadeInDecemberPrintsTheComingYearAMonthAPage) {
    NEED_MACHINE(MissingForHeadlessRoads({"pdfinfo", "pdftotext", "pdftoppm"}));
    const Edition& edition = GetParam();
    StageRoadRun run;
    run.SetEnvironment("LC_ALL", "C.UTF-8");
    run.SetEnvironment("PC_TODAY", "2026-12-17");
    run.SetStageScript({"wait scene CategoryDialog", "wait idle", At("click", kCalendarsCategory),
                        "wait scene PaperDialog", "wait idle", At("click", edition.calendarPaper),
                        "wait scene ReadyMadeDialog", "wait idle", At("click", kSeasonsCalendar),
                        "wait noscene ReadyMadeDialog", "wait idle", "dump %/made.dump",
                        // The print dialog, then the print job's status dialog.
                        "key p ctrl", "wait dialog 2", "wait idle", "close"});
    run.SetDialogScript({"printdialog ok", "dialog none"});
    RunRoad(run, edition);
    const std::vector<std::string> log = run.LogLines();
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_NE(log[0].find("pages=1-12"), std::string::npos) << log[0];

    const std::string pdf = run.Root() + "/print.pdf";
    ASSERT_EQ(PdfPages(pdf), 12) << "a page for each month";
    EXPECT_FALSE(fs::exists(run.Root() + "/print-2.pdf"));
    const char* const months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
    for (int page = 1; page <= 12; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string text = PdfPageText(pdf, page);
        // The page's month and year, and no other month's title.
        EXPECT_NE(text.find(std::string(months[page - 1]) + " 2027"), std::string::npos) << text;
        for (int other = 0; other < 12; ++other) {
            if (other != page - 1) {
                EXPECT_EQ(text.find(std::string(months[other]) + " 20"), std::string::npos) << text;
            }
        }
        // Its picture above, its month grid below.
        Shot shot;
        ASSERT_TRUE(PdfPageShot(pdf, page, run.Root() + "/page", shot));
        EXPECT_GT(Inked(shot, 0, 0, shot.width, shot.height / 2), 0.05) << "the picture half";
        EXPECT_GT(Inked(shot, 0, shot.height / 2, shot.width, shot.height), 0.02) << "the month half";
    }
    // January's sheet carries January's picture and words.
    EXPECT_NE(PdfPageText(pdf, 1).find("Snow days"), std::string::npos);
}

TEST_P(PrintRoadTest, TwoFlatCardsPrintInTheirHalvesOfOnePageWithoutAPrompt) {
    NEED_MACHINE(MissingForHeadlessRoads({"pdfinfo", "pdftoppm"}));
    const Edition& edition = GetParam();
    StageRoadRun run;
    run.SetStageScript({"wait scene CategoryDialog", "wait idle", At("click", kCardsCategory),
                        "wait scene ProjectDialog", "wait idle", At("click", kGreetingCardProject),
                        "wait scene PaperDialog", "wait idle", At("click", edition.flatCardPaper),
                        "wait scene ReadyMadeDialog", "wait idle", At("click", kHappyBirthdayCard),
                        "wait noscene ReadyMadeDialog", "wait idle", "dump %/made.dump", "key p ctrl",
                        "wait dialog 2", "wait idle", "close"});
    run.SetDialogScript({"printdialog ok", "dialog none"});
    RunRoad(run, edition);
    const std::vector<std::string> made = run.Dump("made.dump");
    ASSERT_FALSE(made.empty());
    EXPECT_NE(made[0].find(" items=2"), std::string::npos) << made[0];
    // The print dialog and the status dialog, and no prompt.
    const std::vector<std::string> log = run.LogLines();
    EXPECT_EQ(log.size(), 2u) << ::testing::PrintToString(log);

    const std::string pdf = run.Root() + "/print.pdf";
    ASSERT_EQ(PdfPages(pdf), 1);
    EXPECT_FALSE(fs::exists(run.Root() + "/print-2.pdf"));
    Shot shot;
    ASSERT_TRUE(PdfPageShot(pdf, 1, run.Root() + "/page", shot));
    // Letter at 20 dots an inch: 170 x 220. The upper card from 0.25 to 5
    // inches, the lower one from 6 to 10.75.
    ASSERT_EQ(shot.width, 170);
    ASSERT_EQ(shot.height, 220);
    const double upper = Inked(shot, 10, 10, 160, 100);
    const double lower = Inked(shot, 10, 120, 160, 210);
    EXPECT_GT(upper, 0.2) << "the first card";
    EXPECT_GT(lower, 0.2) << "the second card";
    EXPECT_NEAR(upper, lower, 0.1) << "the same design in both";
    fs::create_directories(kShots + "/" + edition.name);
    EXPECT_EQ(std::system(("convert '" + run.Root() + "/page.ppm' '" + kShots + "/" + edition.name +
                           "/flat-cards.png'")
                              .c_str()),
              0);
}

TEST_P(PrintRoadTest, OpenListsEveryKindOfProjectFromTheEditionsDocumentsFolder) {
    NEED_MACHINE(MissingForHeadlessRoads());
    const Edition& edition = GetParam();
    StageRoadRun run;
    run.SetEnvironment("PC_TODAY", "2026-12-17");
    const std::string documents = run.Root() + "/home/Documents/" + edition.productName;
    const std::string calendar = documents + "/Kalender 2027.cal";
    run.SetStageScript({"wait scene CategoryDialog", "wait idle", At("click", kCalendarsCategory),
                        "wait scene PaperDialog", "wait idle", At("click", edition.calendarPaper),
                        "wait scene ReadyMadeDialog", "wait idle", At("click", kFirstReadyMade),
                        "wait noscene ReadyMadeDialog", "wait idle", "dump %/made.dump", "key s ctrl",
                        "wait dialog 1", "wait idle", "key o ctrl", "wait dialog 2", "wait idle",
                        "dump %/opened.dump", "close"});
    run.SetDialogScript({"filedialog " + calendar, "filedialog " + calendar});
    RunRoad(run, edition);
    const std::vector<std::string> log = run.LogLines();
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    // Saving offers the calendar's own kind, in the edition's folder.
    EXPECT_EQ(log[0].rfind("filedialog kind=save folder=\"" + documents + "\"", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("filters=\"" + std::string(edition.productName) + " Projects (*.cal) (*.cal)\""),
              std::string::npos)
        << log[0];
    // Opening lists the cards with the calendars, where the last one was saved.
    EXPECT_EQ(log[1].rfind("filedialog kind=open folder=\"" + documents + "\"", 0), 0u) << log[1];
    const size_t filters = log[1].find("filters=\"");
    ASSERT_NE(filters, std::string::npos) << log[1];
    for (const char* pattern : {"*.cal", "*.gcd", "*.pcd"}) {
        EXPECT_NE(log[1].find(pattern, filters), std::string::npos) << pattern << ": " << log[1];
    }
    EXPECT_TRUE(fs::exists(calendar));
    EXPECT_TRUE(SameDump(WithoutDepths(run.Dump("opened.dump")), WithoutDepths(run.Dump("made.dump"))));
}

INSTANTIATE_TEST_SUITE_P(Editions, PrintRoadTest, ::testing::Values(kFenk, kKorvad, kPlinkoro),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

} // namespace

// The project road of each edition's program (fenk, korvad, plinkoro) as a
// person drives it: the stage input script (framework/StageInputScript.h)
// clicks through the choice pages of the new project the design scene
// starts with to a wall calendar (category Calendars; the one project type
// of the category is taken without its page), prints it with Ctrl+P to the
// PDF printer, saves it with Ctrl+S and opens the file again with Ctrl+O;
// the dialog script answers the print dialog and the file dialogs. The
// calendar's month names are read back from the PDF with poppler's
// pdftotext, in English and, for one run under LC_ALL=de_DE.UTF-8, in
// German; the model is compared through its dumps.
//
// The runs are under Xvfb: headless (offscreen), the key that opened a
// modal dialog cannot be delivered to the stage afterwards (its release
// fails the script), so the keyboard road needs a real X server.

#include "platform/tests/MachineNeeds.h"
#include "tests/FenkRunFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using fenktest::FenkRun;
using fenktest::RunResult;

struct Edition {
    const char* name;
    const char* program;
    // The paper page's row of the letter-sized wall calendar: Korvad's
    // pack offers two papers, the others one, centred.
    int paperY;
    // Display numbers to start xvfb-run's search at, apart from the other
    // tests'.
    const char* server;
};

// gtest names a case's edition by its name.
void PrintTo(const Edition& edition, std::ostream* out) { *out << edition.name; }

const Edition kFenk = {"fenk", PC_FENK_PROGRAM, 378, "380"};
const Edition kKorvad = {"korvad", PC_KORVAD_PROGRAM, 295, "410"};
const Edition kPlinkoro = {"plinkoro", PC_PLINKORO_PROGRAM, 378, "440"};

// A run with a stage input script of its own; "%" in the scripts stands for
// the run's folder, where the dumps, the project file and the PDF go.
class EditionRoadRun : public FenkRun {
public:
    EditionRoadRun() {
        SetEnvironment("PC_STAGE_INPUT", Root() + "/stage");
        SetEnvironment("PC_STAGE_INPUT_LOG", Root() + "/stage-log");
        SetEnvironment("PC_PDF_OUTPUT", Root() + "/print.pdf");
        SetEnvironment("QT_QPA_PLATFORM", "");
    }
    std::string InFolder(std::string line) const {
        for (size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at + Root().size())) {
            line.replace(at, 1, Root());
        }
        return line;
    }
    void SetStageScript(const std::vector<std::string>& lines) {
        std::ofstream script(Root() + "/stage", std::ios::trunc);
        for (const std::string& line : lines) script << InFolder(line) << '\n';
    }
    void SetDialogScript(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += InFolder(line) + "\n";
        SetScript(text);
    }
    std::vector<std::string> Dump(const std::string& name) const { return testsupport::ReadLines(Root() + "/" + name); }
    std::string LastStep() const {
        const std::vector<std::string> log = testsupport::ReadLines(Root() + "/stage-log");
        return log.empty() ? std::string("(nothing ran)") : log.back();
    }
    // The program under Xvfb (a 1024 x 768 screen) to its end.
    RunResult RunUnderXvfb(const Edition& edition) {
        return Run("/usr/bin/env", {"xvfb-run", "-f", AuthorityFile(), "-n", edition.server, "-a", "-s",
                                    "-screen 0 1024x768x24", edition.program});
    }
};

std::string MissingForTheRoad() {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "pdftotext", "pdfinfo"}) {
        const std::string missing = testsupport::MissingProgram(program);
        if (!missing.empty()) return missing;
    }
    return {};
}

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        pclose(pipe);
    }
    return text;
}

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

// The dump without the stacking depths, which an opened file numbers anew.
std::vector<std::string> WithoutDepths(std::vector<std::string> dump) {
    for (std::string& line : dump) {
        const size_t depth = line.find(" depth=");
        if (depth != std::string::npos) line.erase(depth, line.find(' ', depth + 1) - depth);
    }
    return dump;
}

// From the category page to a blank wall calendar on the stage, printed,
// saved and opened again, with a dump at each step.
std::vector<std::string> CalendarRoad(const Edition& edition) {
    return {"wait scene CategoryDialog", "wait idle", "click 595 210",
            "wait scene PaperDialog", "wait idle", "click 485 " + std::to_string(edition.paperY),
            "wait scene ReadyMadeDialog", "wait idle", "click 340 295",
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
std::set<std::string> DriveTheCalendarRoad(const Edition& edition, EditionRoadRun& run) {
    run.SetStageScript(CalendarRoad(edition));
    run.SetDialogScript(kAnswers);
    const RunResult result = run.RunUnderXvfb(edition);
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
    EXPECT_EQ(run.Dump("saved.dump"), made);
    EXPECT_EQ(WithoutDepths(run.Dump("opened.dump")), WithoutDepths(made));

    const std::string pdf = run.Root() + "/print.pdf";
    EXPECT_TRUE(fs::exists(pdf));
    return PdfWords(pdf);
}

class EditionsRoadTest : public ::testing::TestWithParam<Edition> {};

TEST_P(EditionsRoadTest, AWallCalendarIsPrintedWithItsMonthNamesSavedAndOpenedAgain) {
    NEED_MACHINE(MissingForTheRoad());
    EditionRoadRun run;
    run.SetEnvironment("LC_ALL", "C.UTF-8");
    const std::set<std::string> words = DriveTheCalendarRoad(GetParam(), run);
    EXPECT_GE(Found(words, kEnglishOnly), 1u) << "an English month name in the PDF";
    EXPECT_EQ(Found(words, kGermanOnly), 0u);
    EXPECT_EQ(words.count("Monday"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionsRoadTest, ::testing::Values(kFenk, kKorvad, kPlinkoro),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

// The German locale: month and weekday names in German.
TEST(EditionsRoadGermanTest, UnderAGermanLocaleTheCalendarPrintsGermanMonthNames) {
    NEED_MACHINE(MissingForTheRoad());
    if (Output("locale -a 2>/dev/null").find("de_DE.utf8") == std::string::npos) {
        GTEST_SKIP() << "needs the locale de_DE.UTF-8 (Debian package locales, generated by tools/install-deps.sh)";
    }
    EditionRoadRun run;
    run.SetEnvironment("LC_ALL", "de_DE.UTF-8");
    const std::set<std::string> words = DriveTheCalendarRoad(kPlinkoro, run);
    EXPECT_GE(Found(words, kGermanOnly), 1u) << "a German month name in the PDF";
    EXPECT_EQ(Found(words, kEnglishOnly), 0u);
    EXPECT_EQ(words.count("Montag"), 1u);
}

} // namespace

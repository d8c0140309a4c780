#pragma once
// Shared by the road tests of the editions' programs (EditionsRoadTest,
// FenkEditingRoadTest, FenkRoadTest): one run of a program driven by a stage
// input script (framework/StageInputScript.h) and a dialog script, with the
// SANE test backend as its only scanner, headless (RunHeadless) or under
// Xvfb (RunUnderXvfb), and the readers of what a run leaves: the model's
// dumps, the stage's shots (binary portable pixmaps) and the output of
// poppler's tools.
//
// Threads: the test's thread. Ownership: a run owns its folder (removed
// with it).

#include "platform/tests/MachineNeeds.h"
#include "tests/FenkRunFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace roadtest {

using fenktest::RunResult;

// Appends the lines of `more` to a script.
inline void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

// --- Where the user clicks (stage points) ---------------------------------------------------

struct Point {
    int x;
    int y;
};

inline std::string At(const char* action, Point p) {
    return std::string(action) + " " + std::to_string(p.x) + " " + std::to_string(p.y);
}

// The Close button of the choice pages; the Calendars entry of the category
// page and the first ready-made design of a page.
constexpr Point kPageClose{740, 107};
constexpr Point kCalendarsCategory{595, 210};
constexpr Point kFirstReadyMade{340, 295};
// The options panel: its tab scroll button below the five tabs, the tabs
// and the four picture-set cells.
constexpr Point kTabsDown{57, 570};
constexpr Point kTab[5] = {{38, 150}, {38, 218}, {38, 283}, {38, 348}, {38, 414}};
constexpr Point kCell[4] = {{162, 165}, {162, 268}, {162, 370}, {162, 472}};
// The "Edit This Photo" frame of the first cell (its left edge, beside the
// photo, which itself carries a new photo asset).
constexpr Point kEditFirstPhoto{112, 190};
// The palette of a selected clip art right of the card's middle (palettes
// open in the pane's area, off the selection), as it first opens: its
// close, delete, forward, backward, flip and turn buttons.
constexpr Point kPaletteClose{460, 110};
constexpr Point kPaletteDelete{263, 140};
constexpr Point kPaletteBackward{336, 140};
constexpr Point kPaletteFlipAcross{372, 140};
constexpr Point kPaletteTurn{444, 140};
// The text palette of a new text near the card's top, which opens at the
// text's lower right: its close button, its bold toggle, and its font and
// size combo boxes (a press opens the list below, dragging to a row and
// releasing there chooses it): a row of the size list (the sixth, 36
// points) and one of the font list (the sixth of the installed fonts).
constexpr Point kTextPaletteClose{749, 266};
constexpr Point kTextPaletteBold{516, 335};
constexpr Point kSizeCombo{678, 296};
constexpr Point kSizeRow{643, 378};
constexpr Point kFontCombo{596, 296};
constexpr Point kFontRow{508, 377};
// The photo editor's buttons.
constexpr Point kImportFile{625, 167};
constexpr Point kImportScanner{625, 227};
constexpr Point kTurn{625, 287};
constexpr Point kFlipAcross{625, 347};
constexpr Point kFlipUpDown{625, 407};
constexpr Point kBrighter{275, 466};
constexpr Point kPhotoOk{565, 472};
// Where the first photo cell's photo is dropped, and the inside of the
// photo asset then on the stage.
constexpr Point kPhotoDrop{470, 230};
constexpr int kPhotoInside[4] = {425, 185, 515, 275};

// The design scene with the category page of its start closed.
inline std::vector<std::string> PastTheCategoryPage() {
    return {"wait scene CategoryDialog", "wait idle", At("click", kPageClose), "wait noscene CategoryDialog",
            "wait idle"};
}

// On the design scene: the photo tab (the fifth after one step down), the
// first cell's photo dropped on the page, then the photo editor for that
// cell's slot: a picture from the scanner (the device chosen, then its
// settings), a picture from `photoFile` taking its place, turned, flipped
// across and made brighter, and OK. Shots: "%/placed.ppm" before the
// editor, "%/photo-editor.ppm" in it, "%/photo-in-shape.ppm" after. The
// dialog log holds `dialogsBefore` lines at its start.
inline std::vector<std::string> PhotoRoad(int dialogsBefore) {
    const auto dialogs = [&](int more) { return "wait dialog " + std::to_string(dialogsBefore + more); };
    return {At("click", kTabsDown), "wait idle", At("click", kTab[4]), "wait idle",
            At("click", kCell[0]), "wait idle", At("click", kPhotoDrop), "wait idle",
            "dump %/placed.dump", "shot %/placed.ppm",
            At("click", kEditFirstPhoto), "wait scene CookieSubScene", "wait idle",
            At("click", kImportScanner), dialogs(2), "wait idle",
            At("click", kImportFile), dialogs(3), "wait idle",
            At("click", kTurn), "wait idle", At("click", kFlipAcross), "wait idle",
            At("click", kBrighter), "wait idle", "shot %/photo-editor.ppm",
            At("click", kPhotoOk), "wait noscene CookieSubScene", "wait idle",
            "dump %/photo.dump", "shot %/photo-in-shape.ppm"};
}

// The dialog script's answers of the photo road.
inline std::vector<std::string> PhotoAnswers(const std::string& photoFile) {
    return {"choice ok", "scanner scan resolution=50", "filedialog " + photoFile};
}

// One run: "%" in the scripts stands for the run's folder, where the dumps,
// shots, project files and the PDF printer's print.pdf go. The scanner is
// SANE's test backend with two devices (so that the device choice is asked),
// in colour at 50 dots an inch.
class StageRoadRun : public fenktest::FenkRun {
public:
    StageRoadRun() {
        SetEnvironment("PC_STAGE_INPUT", Root() + "/stage");
        SetEnvironment("PC_STAGE_INPUT_LOG", Root() + "/stage-log");
        SetEnvironment("PC_PDF_OUTPUT", Root() + "/print.pdf");
        const std::string sane = Root() + "/sane";
        std::filesystem::create_directories(sane);
        testsupport::WriteTestScannerConfig(sane, 2);
        SetEnvironment("SANE_CONFIG_DIR", sane);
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
    // Runs the program headless (offscreen) to its end.
    RunResult RunHeadless(const std::string& program) {
        SetEnvironment("QT_QPA_PLATFORM", "offscreen");
        return Run(program);
    }
    std::vector<std::string> Dump(const std::string& name) const { return testsupport::ReadLines(Root() + "/" + name); }
    // The last line of the stage input log: "end" when the whole script
    // ran, else what failed.
    std::string LastStep() const {
        const std::vector<std::string> log = testsupport::ReadLines(Root() + "/stage-log");
        return log.empty() ? std::string("(nothing ran)") : log.back();
    }
};

// What a road under Xvfb needs of the machine, beyond `more`.
inline std::string MissingForRoads(const std::vector<const char*>& more = {}) { return fenktest::MissingForXvfb(more); }

// What a headless road needs of the machine: the programs named (ImageMagick's
// convert for the shots kept as PNG, poppler's pdftotext...).
inline std::string MissingForHeadlessRoads(const std::vector<const char*>& programs = {}) {
    for (const char* program : programs) {
        const std::string missing = testsupport::MissingProgram(program);
        if (!missing.empty()) return missing;
    }
    return {};
}

using fenktest::Output;

// The dump without the stacking depths, which an opened file and a change
// of the front-to-back order number anew (also in the text styles' names,
// "...Layer1524").
inline std::vector<std::string> WithoutDepths(std::vector<std::string> dump) {
    for (std::string& line : dump) {
        const size_t depth = line.find(" depth=");
        if (depth != std::string::npos) line.erase(depth, line.find(' ', depth + 1) - depth);
        for (size_t layer = line.find("Layer"); layer != std::string::npos; layer = line.find("Layer", layer + 5)) {
            size_t end = layer + 5;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
            line.erase(layer + 5, end - layer - 5);
        }
    }
    return dump;
}

// The dump with each pane's assets (an asset line with the lines below it)
// sorted: the same design whatever the stacking order.
inline std::vector<std::string> InAnyOrder(const std::vector<std::string>& dump) {
    std::vector<std::string> result;
    std::vector<std::string> assets;
    const auto flush = [&] {
        std::sort(assets.begin(), assets.end());
        result.insert(result.end(), assets.begin(), assets.end());
        assets.clear();
    };
    for (const std::string& line : dump) {
        if (line.rfind("   asset ", 0) == 0) {
            assets.push_back(line);
        } else if (line.rfind("    ", 0) == 0 && !assets.empty()) {
            assets.back() += "\n" + line;
        } else {
            flush();
            result.push_back(line);
        }
    }
    flush();
    return result;
}

// The dump with each text of the content pack's text table given by its
// number ("{ text(47) }", as a new project holds it) written as the text
// itself, in the table's quotes (as a saved and opened project holds it). `program` is the built
// program, whose folder holds its pack (Content/Basics/Basics.txt).
inline std::vector<std::string> WithPackTexts(std::vector<std::string> dump, const std::string& program) {
    std::map<int, std::string> texts;
    const std::string table = std::filesystem::path(program).parent_path().string() + "/Content/Basics/Basics.txt";
    for (const std::string& line : testsupport::ReadLines(table)) {
        int number = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%d, %n", &number, &used) == 1 && used > 0) texts[number] = line.substr(used);
    }
    for (std::string& line : dump) {
        int number = 0;
        if (std::sscanf(line.c_str(), " { text(%d) }", &number) == 1 && texts.count(number) != 0) {
            line = line.substr(0, line.find('{')) + "{ text(" + texts.at(number) + ") }" +
                   (line.back() == ',' ? "," : "");
        }
    }
    return dump;
}

// The two dumps are the same; else the first lines that differ.
inline ::testing::AssertionResult SameDump(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a == b) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "lines " << a.size() << " and " << b.size();
    int shown = 0;
    for (size_t i = 0; i < std::max(a.size(), b.size()) && shown < 6; ++i) {
        const std::string left = i < a.size() ? a[i] : "(none)";
        const std::string right = i < b.size() ? b[i] : "(none)";
        if (left != right) {
            failure << "\nline " << i + 1 << ": " << left << "\n    vs: " << right;
            ++shown;
        }
    }
    return failure;
}

// The asset lines of a dump ("   asset kind=..."), in order.
inline std::vector<std::string> AssetLines(const std::vector<std::string>& dump) {
    std::vector<std::string> assets;
    for (const std::string& line : dump) {
        if (line.rfind("   asset ", 0) == 0) assets.push_back(line);
    }
    return assets;
}

// The asset lines of `after` that `before` lacks (both sorted first).
inline std::vector<std::string> NewAssets(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::vector<std::string> a = AssetLines(WithoutDepths(before));
    std::vector<std::string> b = AssetLines(WithoutDepths(after));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> added;
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(added));
    return added;
}

// A stage shot or a page of poppler's (binary portable pixmap, P6).
struct Shot {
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
    // The distinct colours of the box (left, top inclusive).
    size_t Colours(int left, int top, int right, int bottom) const {
        std::set<unsigned> colours;
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, width); ++x) colours.insert(Pixel(x, y));
        }
        return colours.size();
    }
    // Pixels of the box (left, top inclusive) for which `counts` holds.
    template <class Test>
    size_t Count(int left, int top, int right, int bottom, Test counts) const {
        size_t count = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, width); ++x) count += counts(Pixel(x, y)) ? 1 : 0;
        }
        return count;
    }
    // The share (0 to 1) of the box's pixels whose channels all lie within
    // `tolerance` of the other shot's.
    double Alike(const Shot& other, int left, int top, int right, int bottom, int tolerance) const {
        size_t alike = 0;
        size_t all = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const unsigned a = Pixel(x, y);
                const unsigned b = other.Pixel(x, y);
                bool near = true;
                for (int shift : {0, 8, 16}) {
                    near = near && std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                            static_cast<int>((b >> shift) & 0xFF)) <= tolerance;
                }
                alike += near ? 1 : 0;
                ++all;
            }
        }
        return all == 0 ? 0.0 : static_cast<double>(alike) / static_cast<double>(all);
    }
};

// Reads the run's shot, keeps it as a PNG in `folder` (ImageMagick's
// convert) and checks it is a whole stage that is not blank.
inline void ReadAndKeepShot(const StageRoadRun& run, const std::string& name, const std::string& folder, Shot& shot) {
    const std::string path = run.Root() + "/" + name + ".ppm";
    ASSERT_TRUE(shot.Read(path)) << path;
    EXPECT_EQ(shot.width, 800);
    EXPECT_EQ(shot.height, 600);
    EXPECT_GT(shot.Colours(0, 0, shot.width, shot.height), 200u) << name << ": not blank";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(std::system(("convert '" + path + "' '" + folder + "/" + name + ".png'").c_str()), 0) << name;
}

} // namespace roadtest

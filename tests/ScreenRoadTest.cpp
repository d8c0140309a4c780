// What a person sees on the stage of the program fenk, driven headless along
// the road of a project (tests/StageRoadRun.h) and read from the stage's
// shots and the e-mailed picture:
// - the ready-made e-mail postcard "Greetings from the Sea": its background
//   pattern shows the page between its blossoms (not black), its photo in a
//   heart sits on the paper's white (not on a coloured block), its headline
//   has no dark fringe, and the e-mailed JPEG shows the same;
// - a clip art carried from the options panel on its way to the page shows
//   the page around it (not a black square);
// - a new pattern on the birthday card leaves the border's corner flowers
//   pink (a pattern lends the border its ground, not the flowers' colours),
//   and the palette of the selected pattern opens off the options panel;
// - the item stepper of flat cards names the item it shows.

#include "tests/StageRoadRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace roadtest;

const std::string kProgram = PC_FENK_PROGRAM;
const std::string kShots = PC_ROAD_SHOT_FOLDER;

// The category page's Cards, the project page's E-mail Postcard and the
// ready-made page's second design ("Greetings from the Sea").
constexpr Point kCardsCategory{375, 210};
constexpr Point kEmailPostcard{640, 295};
constexpr Point kSeaPostcard{593, 295};
// The tool bar's E-mail button of an e-mailed project.
constexpr Point kEmailButton{470, 45};

// The sea postcard on the stage: where its pattern shows, the box of its
// headline, and the corners of its photo's box around the heart.
constexpr int kSeaPage[4] = {245, 140, 755, 455};
constexpr int kSeaHeadline[4] = {315, 155, 530, 182};
constexpr Point kHeartBoxCorners[4] = {{636, 322}, {726, 322}, {636, 410}, {725, 410}};

// The birthday card: where a clip art is carried to, and the middle of the
// top-right corner flower of its border.
constexpr Point kCarryTo{610, 330};
constexpr Point kCornerFlower{615, 133};
// The options panel's top cell and its scroll button.
constexpr int kPanelTop[4] = {100, 110, 245, 215};

// A colour's parts.
int Red(unsigned rgb) { return static_cast<int>(rgb >> 16 & 0xFF); }
int Green(unsigned rgb) { return static_cast<int>(rgb >> 8 & 0xFF); }
int Blue(unsigned rgb) { return static_cast<int>(rgb & 0xFF); }
int Brightest(unsigned rgb) { return std::max({Red(rgb), Green(rgb), Blue(rgb)}); }
bool NearBlack(unsigned rgb) { return Brightest(rgb) < 40; }

// The share of a box's pixels that are near black.
double BlackShare(const Shot& shot, const int* box) {
    const size_t all = static_cast<size_t>(box[2] - box[0]) * static_cast<size_t>(box[3] - box[1]);
    return static_cast<double>(shot.Count(box[0], box[1], box[2], box[3], NearBlack)) / static_cast<double>(all);
}

// Runs fenk headless along the script with the dialog answers, to the
// script's end.
void RunToTheEnd(StageRoadRun& run, const std::vector<std::string>& script, const std::vector<std::string>& answers) {
    run.SetStageScript(script);
    run.SetDialogScript(answers);
    const RunResult result = run.RunHeadless(kProgram);
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
}

// The road to the design scene with the sea postcard, from the category
// page the program starts with.
std::vector<std::string> ToTheSeaPostcard() {
    return {"wait scene CategoryDialog", "wait idle", At("click", kCardsCategory), "wait idle",
            At("click", kEmailPostcard), "wait scene ReadyMadeDialog", "wait idle", At("click", kSeaPostcard),
            "wait noscene ReadyMadeDialog", "wait idle"};
}

TEST(ScreenRoadTest, TheSeaPostcardShowsItsPatternPhotoAndHeadlineCleanlyOnScreenAndInItsPicture) {
    NEED_MACHINE(MissingForHeadlessRoads({"convert"}));
    StageRoadRun run;
    std::vector<std::string> script = ToTheSeaPostcard();
    Append(script, {"shot %/sea.ppm", At("click", kEmailButton), "wait dialog 1", "wait idle", "close"});
    RunToTheEnd(run, script, {"filedialog %/sea.jpg", "messagebox no"});
    if (::testing::Test::HasFatalFailure()) return;

    Shot sea;
    ReadAndKeepShot(run, "sea", kShots, sea);
    if (::testing::Test::HasFatalFailure()) return;
    // The pattern's blossoms lie on the page: hardly any black (eyes and
    // outlines of the art), where cells drawn on black would be half black.
    EXPECT_LT(BlackShare(sea, kSeaPage), 0.02);
    // Around the heart the photo's box shows the paper's white.
    for (const Point corner : kHeartBoxCorners) {
        const unsigned rgb = sea.Pixel(corner.x, corner.y);
        EXPECT_GT(std::min({Red(rgb), Green(rgb), Blue(rgb)}), 230) << corner.x << "," << corner.y << ": " << rgb;
    }
    // The red headline over the pink and white pattern: every pixel of its
    // box is one of those colours or a mix of them, none darker (a dark
    // fringe is the text's edge mixed with black).
    const int* text = kSeaHeadline;
    EXPECT_GT(sea.Count(text[0], text[1], text[2], text[3], [](unsigned rgb) { return Green(rgb) < 60; }), 100u)
        << "the headline is there";
    EXPECT_EQ(sea.Count(text[0], text[1], text[2], text[3], [](unsigned rgb) { return Brightest(rgb) < 150; }), 0u)
        << "a dark fringe";

    // The e-mailed picture: the pane on white, the pattern not on black.
    const std::string jpeg = run.Root() + "/sea.jpg";
    ASSERT_EQ(std::system(("convert '" + jpeg + "' '" + run.Root() + "/picture.ppm'").c_str()), 0);
    Shot picture;
    ASSERT_TRUE(picture.Read(run.Root() + "/picture.ppm"));
    EXPECT_EQ(picture.width, 640);
    const int whole[4] = {0, 0, picture.width, picture.height};
    EXPECT_LT(BlackShare(picture, whole), 0.02);
    EXPECT_GT(picture.Colours(0, 0, picture.width, picture.height), 500u) << "the design, not a blank";
}

// A clip art picked from the panel follows the mouse as its own shape: the
// page shows around it, as before the pick.
TEST(ScreenRoadTest, ACarriedClipArtShowsThePageAroundIt) {
    NEED_MACHINE(MissingForHeadlessRoads({"convert"}));
    StageRoadRun run;
    std::vector<std::string> script = PastTheCategoryPage();
    Append(script, {"shot %/before-carrying.ppm", At("click", kTab[0]), "wait idle", At("click", kCell[0]),
                    "wait idle", At("move", kCarryTo), "wait idle", "shot %/carrying.ppm", "close"});
    RunToTheEnd(run, script, {"messagebox no"});
    if (::testing::Test::HasFatalFailure()) return;

    Shot before, carrying;
    ReadAndKeepShot(run, "before-carrying", kShots, before);
    ReadAndKeepShot(run, "carrying", kShots, carrying);
    if (::testing::Test::HasFatalFailure()) return;
    // The pixels the carried picture changed, around the mouse.
    int left = 800, top = 600, right = -1, bottom = -1;
    size_t changed = 0, blackened = 0;
    for (int y = kCarryTo.y - 90; y < kCarryTo.y + 90; ++y) {
        for (int x = kCarryTo.x - 90; x < std::min(800, kCarryTo.x + 90); ++x) {
            const unsigned was = before.Pixel(x, y);
            const unsigned is = carrying.Pixel(x, y);
            if (before.Alike(carrying, x, y, x + 1, y + 1, 8) == 1.0) continue;
            ++changed;
            blackened += NearBlack(is) && !NearBlack(was) ? 1 : 0;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    ASSERT_GT(changed, 500u) << "the carried picture shows";
    EXPECT_LT(blackened, 20u) << "no black around the art";
    const double filled = static_cast<double>(changed) / (static_cast<double>(right - left) * (bottom - top));
    EXPECT_LT(filled, 0.8) << "the art's own shape, not a square";
}

// The birthday card's pattern replaced by the blossom pattern (the pattern
// tab's second cell): the border takes the pattern's ground for its ribbon
// and discs, its corner flowers stay pink; the palette of the new pattern,
// which is selected, leaves the panel's top cell and scroll button free.
TEST(ScreenRoadTest, ANewPatternLeavesTheBordersFlowersTheirColours) {
    NEED_MACHINE(MissingForHeadlessRoads({"convert"}));
    StageRoadRun run;
    std::vector<std::string> script = PastTheCategoryPage();
    // Two steps down, the pattern tab is the fifth.
    Append(script, {At("click", kTabsDown), "wait idle", At("click", kTabsDown), "wait idle", At("click", kTab[4]),
                    "wait idle", "shot %/pattern-tab.ppm", At("click", kCell[1]), "wait idle",
                    "shot %/new-pattern.ppm", "close"});
    RunToTheEnd(run, script, {"messagebox no"});
    if (::testing::Test::HasFatalFailure()) return;

    Shot tab, pattern;
    ReadAndKeepShot(run, "pattern-tab", kShots, tab);
    ReadAndKeepShot(run, "new-pattern", kShots, pattern);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_LT(pattern.Alike(tab, 360, 200, 640, 400, 8), 0.5) << "the pattern changed";
    // The flower in the corner disc: pink petals (a white-on-white flower
    // has none).
    const Point f = kCornerFlower;
    const size_t pink = pattern.Count(f.x - 9, f.y - 9, f.x + 10, f.y + 10, [](unsigned rgb) {
        return Red(rgb) > 220 && Green(rgb) < 160 && Blue(rgb) > 150;
    });
    EXPECT_GT(pink, 100u);
    // The palette opened elsewhere: the panel's top looks as it did.
    const int* panel = kPanelTop;
    EXPECT_GT(pattern.Alike(tab, panel[0], panel[1], panel[2], panel[3], 8), 0.9);
}

// The category page's Cards, the project page's Greeting Card, the paper
// page's "Flat cards (two on a letter sheet)" and its first design; the
// tool bar's item stepper between its arrows.
constexpr Point kGreetingCard{360, 295};
constexpr Point kFlatCards{485, 408};
constexpr int kStepperLabel[4] = {535, 545, 605, 575};

// The flat cards' paper has no pictures of its two items: the stepper
// names the item in words between its arrows.
TEST(ScreenRoadTest, TheItemStepperOfFlatCardsNamesItsItem) {
    NEED_MACHINE(MissingForHeadlessRoads({"convert"}));
    StageRoadRun run;
    RunToTheEnd(run,
                {"wait scene CategoryDialog", "wait idle", At("click", kCardsCategory), "wait idle",
                 At("click", kGreetingCard), "wait scene PaperDialog", "wait idle", At("click", kFlatCards),
                 "wait scene ReadyMadeDialog", "wait idle", At("click", kFirstReadyMade),
                 "wait noscene ReadyMadeDialog", "wait idle", "shot %/flat-cards.ppm", "close"},
                {"messagebox no"});
    if (::testing::Test::HasFatalFailure()) return;
    Shot flat;
    ReadAndKeepShot(run, "flat-cards", kShots, flat);
    if (::testing::Test::HasFatalFailure()) return;
    const int* label = kStepperLabel;
    EXPECT_GT(flat.Count(label[0], label[1], label[2], label[3], [](unsigned rgb) { return Brightest(rgb) < 90; }), 30u)
        << "the text \"1 of 2\"";
}

} // namespace

// The editing road of a project through the program fenk, driven as a
// person would drive it under Xvfb (tests/StageRoadRun.h): on the default
// birthday card, one asset of each kind from the options panel: a clip art
// and a text carried from their cells and dropped on the page, a photo put
// in a shape and changed in the photo editor (a picture from SANE's test
// scanner, then one from a file, turned, flipped, brighter, OK), a pattern
// (a class limited to one) that replaces the card's; Ctrl+Z undoes the
// pattern and a second Ctrl+Z redoes it; the clip art sent to the back
// (Ctrl+D) and deleted (Delete); Ctrl+S saves, Ctrl+O opens the file again
// and the model is compared through its dumps. The shots of the options
// panel, of its text tab, of the photo editor and of the photo in its shape
// stay in editing-road-shots/ of the build folder.

#include "tests/StageRoadRun.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace roadtest;

const std::string kProgram = PC_FENK_PROGRAM;
const std::string kShots = PC_ROAD_SHOT_FOLDER;
const std::string kPhotoFile = std::string(PC_DISC_FOLDER) + "/Photos/Mountains.jpg";

// Display numbers to start xvfb-run's searches at, apart from the other
// tests'.
constexpr const char* kServer = "560";
constexpr const char* kUndoServer = "590";

// Where the clip art and the text are dropped on the card's front.
constexpr Point kClipArtDrop{610, 330};
constexpr Point kTextDrop{500, 200};

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

// The lines of the first pane ("  pane 0.0 ...") up to the next pane.
std::vector<std::string> FirstPane(const std::vector<std::string>& dump) {
    std::vector<std::string> lines;
    bool in = false;
    for (const std::string& line : dump) {
        if (line.rfind("  pane ", 0) == 0) in = line.rfind("  pane 0.0 ", 0) == 0;
        else if (line.rfind(" item ", 0) == 0) in = false;
        if (in) lines.push_back(line);
    }
    return lines;
}

size_t CountOf(const std::vector<std::string>& dump, const std::string& text) {
    size_t count = 0;
    for (const std::string& line : AssetLines(FirstPane(dump))) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

int DepthOf(const std::string& assetLine) {
    int depth = -1;
    const size_t at = assetLine.find(" depth=");
    if (at != std::string::npos) std::sscanf(assetLine.c_str() + at, " depth=%d", &depth);
    return depth;
}

TEST(FenkEditingRoadTest, EachKindOfAssetIsPlacedEditedUndoneReorderedDeletedSavedAndOpened) {
    NEED_MACHINE(MissingForRoads({"convert"}));
    StageRoadRun run;
    std::vector<std::string> script = PastTheCategoryPage();
    Append(script, {"dump %/start.dump", "shot %/options-panel.ppm"});
    // A clip art of the first tab's first cell, carried and dropped.
    Append(script, {At("click", kTab[0]), "wait idle", At("click", kCell[0]), "wait idle",
                    At("click", kClipArtDrop), "wait idle", "dump %/clip-art.dump"});
    // A text of the text tab (the fifth).
    Append(script, {At("click", kTab[4]), "wait idle", At("click", kCell[0]), "wait idle", At("click", kTextDrop),
                    "wait idle", "dump %/text.dump", "shot %/options-text.ppm"});
    // The photo in a shape, edited (on the photo tab, one step down).
    Append(script, PhotoRoad(0));
    // The pattern tab (the fourth, two steps further down): its second
    // pattern replaces the card's; undone, redone.
    Append(script, {At("click", kTabsDown), "wait idle", At("click", kTabsDown), "wait idle", At("click", kTab[3]),
                    "wait idle", At("click", kCell[1]), "wait idle", "dump %/pattern.dump",
                    "key z ctrl", "wait idle", "dump %/undone.dump", "key z ctrl", "wait idle", "dump %/redone.dump"});
    // The clip art selected, sent to the back, deleted.
    Append(script, {At("click", kClipArtDrop), "wait idle", "key d ctrl", "wait idle", "dump %/back.dump",
                    "key Delete", "wait idle", "dump %/deleted.dump"});
    // Saved and opened again.
    Append(script, {"key s ctrl", "wait dialog 4", "wait idle", "key o ctrl", "wait dialog 5", "wait idle",
                    "dump %/opened.dump", "close"});
    run.SetStageScript(script);
    std::vector<std::string> answers = PhotoAnswers(kPhotoFile);
    Append(answers, {"filedialog %/edited.gcd", "filedialog %/edited.gcd"});
    run.SetDialogScript(answers);

    const RunResult result = run.RunUnderXvfb(kProgram, kServer);
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
    const std::vector<std::string> log = run.LogLines();
    ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0].rfind("choice ", 0), 0u) << log[0];
    EXPECT_EQ(log[1].rfind("scanner ", 0), 0u) << log[1];
    EXPECT_NE(log[2].find("-> \"" + kPhotoFile + "\""), std::string::npos) << log[2];
    EXPECT_EQ(log[3], run.InFolder("filedialog kind=save folder=\"%/home/.local/share/papercraft/fenk/Projects\" "
                                   "name=\"\" filters=\"Fenk Folivant Projects (*.gcd) (*.gcd)\" -> \"%/edited.gcd\""));
    EXPECT_EQ(log[4], run.InFolder("filedialog kind=open folder=\"%/home/.local/share/papercraft/fenk/Projects\" "
                                   "name=\"\" filters=\"Fenk Folivant Projects (*.gcd) (*.gcd)\" -> \"%/edited.gcd\""));

    // Each placement added one asset of its kind to the front.
    const std::vector<std::string> start = run.Dump("start.dump");
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start[0].rfind("project category=1 project=21 paper=0 ", 0), 0u) << start[0];
    struct Placement {
        const char* before;
        const char* after;
        const char* kind;
    };
    std::string clipArt;
    for (const Placement& p : {Placement{"start.dump", "clip-art.dump", "kind=0 class=100 "},
                               Placement{"clip-art.dump", "text.dump", "kind=1 class=200 "},
                               Placement{"text.dump", "placed.dump", "kind=3 class=400 "}}) {
        SCOPED_TRACE(p.after);
        const std::vector<std::string> added = NewAssets(run.Dump(p.before), run.Dump(p.after));
        ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
        EXPECT_NE(added[0].find(p.kind), std::string::npos) << added[0];
        EXPECT_EQ(AssetLines(FirstPane(run.Dump(p.after))).size(), AssetLines(FirstPane(run.Dump(p.before))).size() + 1);
        if (clipArt.empty()) clipArt = added[0];
    }
    // The photo editor changed the photo, not the assets.
    const std::vector<std::string> photo = run.Dump("photo.dump");
    EXPECT_TRUE(SameDump(photo, run.Dump("placed.dump")));

    // The pattern, limited to one, replaced the card's: as many assets, one
    // pattern; Ctrl+Z brings the card's back, a second Ctrl+Z the new one.
    const std::vector<std::string> pattern = run.Dump("pattern.dump");
    EXPECT_EQ(CountOf(photo, "kind=4 class=500 "), 1u);
    EXPECT_EQ(CountOf(pattern, "kind=4 class=500 "), 1u);
    EXPECT_EQ(AssetLines(FirstPane(pattern)).size(), AssetLines(FirstPane(photo)).size());
    // (Undo reads the pane back as a file does: the pack's texts by their
    // words.)
    EXPECT_TRUE(SameDump(WithoutDepths(WithPackTexts(run.Dump("undone.dump"), kProgram)),
                         WithoutDepths(WithPackTexts(photo, kProgram))));
    EXPECT_TRUE(SameDump(WithoutDepths(WithPackTexts(run.Dump("redone.dump"), kProgram)),
                         WithoutDepths(WithPackTexts(pattern, kProgram))));

    // Ctrl+D sent the clip art behind every other asset of its layer;
    // Delete took it away and nothing else.
    const std::vector<std::string> back = run.Dump("back.dump");
    EXPECT_EQ(NewAssets(back, run.Dump("redone.dump")), std::vector<std::string>{}) << "the same assets";
    EXPECT_EQ(NewAssets(run.Dump("redone.dump"), back), std::vector<std::string>{}) << "the same assets";
    int clipArtDepth = -1;
    int othersDepth = INT_MAX;
    for (const std::string& line : AssetLines(FirstPane(back))) {
        if (line.find(" layer=0 ") == std::string::npos) continue;
        if (WithoutDepths({line})[0] == clipArt) clipArtDepth = DepthOf(line);
        else othersDepth = std::min(othersDepth, DepthOf(line));
    }
    ASSERT_NE(clipArtDepth, -1) << clipArt;
    EXPECT_LT(clipArtDepth, othersDepth);
    const std::vector<std::string> deleted = run.Dump("deleted.dump");
    EXPECT_EQ(NewAssets(deleted, back), std::vector<std::string>{clipArt});
    EXPECT_EQ(NewAssets(back, deleted), std::vector<std::string>{});

    // The opened file holds the edited card.
    EXPECT_TRUE(SameDump(WithoutDepths(run.Dump("opened.dump")), WithoutDepths(WithPackTexts(deleted, kProgram))));

    // The shots: whole stages, not blank; the photo editor's, and the
    // shape's photo changed by it.
    const std::string folder = kShots;
    Shot options, text, editor, placed, inShape;
    ReadAndKeepShot(run, "options-panel", folder, options);
    ReadAndKeepShot(run, "options-text", folder, text);
    ReadAndKeepShot(run, "photo-editor", folder, editor);
    ReadAndKeepShot(run, "placed", folder, placed);
    ReadAndKeepShot(run, "photo-in-shape", folder, inShape);
    if (::testing::Test::HasFatalFailure()) return;
    // The panel's cells show their art (many colours left of the page).
    EXPECT_GT(options.Colours(100, 110, 220, 530), 100u);
    EXPECT_LT(text.Alike(options, 100, 110, 220, 530, 8), 0.9) << "the text tab shows other cells";
    const int* box = kPhotoInside;
    EXPECT_LT(inShape.Alike(placed, box[0], box[1], box[2], box[3], 24), 0.5) << "a new photo in the shape";
    EXPECT_LT(editor.Alike(placed, 100, 80, 700, 520, 8), 0.5) << "the photo editor over the page";
}

// FIXME: disabled while the Delete key of the design scene takes no undo
// snapshot (DesignScene::KeyDown posts the asset's deletion without
// SaveUndoSnapshot), so Ctrl+Z right after Delete does not bring the
// deleted asset back: it swaps in the snapshot of the change before (here
// the clip art's placement, so the pane ends without it either way).
// Ctrl+D (to the back) takes none either.
TEST(FenkEditingRoadTest, DISABLED_CtrlZAfterDeleteBringsTheDeletedAssetBack) {
    NEED_MACHINE(MissingForRoads());
    StageRoadRun run;
    std::vector<std::string> script = PastTheCategoryPage();
    Append(script, {At("click", kTab[0]), "wait idle", At("click", kCell[0]), "wait idle", At("click", kClipArtDrop),
                    "wait idle", "dump %/placed.dump", At("click", kClipArtDrop), "wait idle", "key Delete",
                    "wait idle", "dump %/deleted.dump", "key z ctrl", "wait idle", "dump %/undone.dump"});
    Append(script, {"close"});
    run.SetStageScript(script);
    run.SetDialogScript({"messagebox no"});
    const RunResult result = run.RunUnderXvfb(kProgram, kUndoServer);
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
    EXPECT_EQ(AssetLines(FirstPane(run.Dump("deleted.dump"))).size() + 1,
              AssetLines(FirstPane(run.Dump("placed.dump"))).size());
    EXPECT_TRUE(SameDump(WithoutDepths(WithPackTexts(run.Dump("undone.dump"), kProgram)),
                         WithoutDepths(WithPackTexts(run.Dump("placed.dump"), kProgram))));
}

} // namespace

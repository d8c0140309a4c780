// The editing road of a project through the program fenk, driven under
// Xvfb, in a real X server's window, as a person would drive it
// (tests/StageRoadRun.h): on the default
// birthday card, one asset of each kind from the options panel: a clip art
// carried from its cell and dropped on the page, flipped, turned and moved
// one step back by its palette (Ctrl+Z undoes the step, a second Ctrl+Z
// redoes it); a text given a font, a size and bold by its palette and typed
// into; a photo put in a shape and changed in the photo editor (a picture
// from SANE's test scanner, then one from a file, turned, flipped,
// brighter, OK); a pattern
// (a class limited to one) that replaces the card's, undone and redone; the
// clip art deleted by its palette, undone and redone; Ctrl+S saves, Ctrl+O
// opens the file again and the model is compared through its dumps. The
// shots of the options panel, of the text palette, of the photo editor and
// of the photo in its shape stay in editing-road-shots/ of the build
// folder. Apart, headless: Zoom In, a pan and Zoom Out, seen in shots;
// Ctrl+Z after Delete; a fourth heart refused where three are the limit.

#include "tests/StageRoadRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace roadtest;

const std::string kProgram = PC_FENK_PROGRAM;
const std::string kShots = PC_ROAD_SHOT_FOLDER;
const std::string kPhotoFile = std::string(PC_DISC_FOLDER) + "/Photos/Mountains.jpg";

// The tool bar's Zoom In (then Zoom Out) button; the thumb of the vertical
// pan bar of the zoomed pane; the view of the pane on the stage.
constexpr Point kZoomButton{370, 560};
constexpr Point kPanThumb{785, 335};
constexpr int kPaneView[4] = {245, 105, 760, 490};

// Where the clip art and the text are dropped on the card's front.
constexpr Point kClipArtDrop{610, 330};
constexpr Point kTextDrop{500, 200};

// The display number the Xvfb road's search starts at.
constexpr const char* kServer = "560";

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

// This road runs under Xvfb, in a real X server's window, as a user sees
// it; its shots are kept. The other roads run headless.
TEST(FenkEditingRoadTest, EachKindOfAssetIsPlacedEditedUndoneReorderedDeletedSavedAndOpened) {
    NEED_MACHINE(MissingForRoads({"convert"}));
    StageRoadRun run;
    std::vector<std::string> script = PastTheCategoryPage();
    Append(script, {"dump %/start.dump", "shot %/options-panel.ppm"});
    // A clip art of the first tab's first cell, carried and dropped; its
    // palette flips it, turns it and moves it one step back; Ctrl+Z undoes
    // the step back, a second Ctrl+Z redoes it.
    Append(script, {At("click", kTab[0]), "wait idle", At("click", kCell[0]), "wait idle",
                    At("click", kClipArtDrop), "wait idle", "dump %/clip-art.dump",
                    At("click", kPaletteFlipAcross), "wait idle", "dump %/flipped.dump",
                    At("click", kPaletteTurn), "wait idle", "dump %/turned.dump",
                    At("click", kPaletteBackward), "wait idle", "dump %/backward.dump",
                    "key z ctrl", "wait idle", "dump %/undone.dump", "key z ctrl", "wait idle",
                    "dump %/redone.dump"});
    // A text of the text tab (the fifth): in its palette a size and a
    // font chosen from the combo boxes and bold toggled; a word typed; the
    // palette closed.
    const auto choose = [](Point combo, Point row) {
        return "drag " + std::to_string(combo.x) + " " + std::to_string(combo.y) + " " + std::to_string(row.x) + " " +
               std::to_string(row.y);
    };
    Append(script, {At("click", kTab[4]), "wait idle", At("click", kCell[0]), "wait idle", At("click", kTextDrop),
                    "wait idle", "dump %/text.dump", choose(kSizeCombo, kSizeRow), "wait idle",
                    choose(kFontCombo, kFontRow), "wait idle", At("click", kTextPaletteBold), "wait idle",
                    "type Hello", "wait idle", "shot %/text-palette.ppm", At("click", kTextPaletteClose),
                    "wait idle"});
    // The photo in a shape, edited (on the photo tab, one step down).
    Append(script, PhotoRoad(0));
    // The pattern tab (the fourth, two steps further down): its second
    // pattern replaces the card's; undone, redone.
    Append(script, {At("click", kTabsDown), "wait idle", At("click", kTabsDown), "wait idle", At("click", kTab[3]),
                    "wait idle", At("click", kCell[1]), "wait idle", "dump %/pattern.dump",
                    "key z ctrl", "wait idle", "dump %/pattern-undone.dump", "key z ctrl", "wait idle",
                    "dump %/pattern-redone.dump"});
    // The clip art selected again and deleted by its palette; Ctrl+Z brings
    // it back, a second Ctrl+Z deletes it again.
    Append(script, {At("click", kClipArtDrop), "wait idle", At("click", kPaletteDelete), "wait idle",
                    "dump %/deleted.dump", "key z ctrl", "wait idle", "dump %/delete-undone.dump", "key z ctrl",
                    "wait idle", "dump %/delete-redone.dump"});
    // Saved and opened again.
    Append(script, {"key s ctrl", "wait dialog 4", "wait idle", "key o ctrl", "wait dialog 5", "wait idle",
                    "dump %/opened.dump", "close"});
    run.SetStageScript(script);
    std::vector<std::string> answers = PhotoAnswers(kPhotoFile);
    Append(answers, {"filedialog %/edited.gcd", "filedialog %/edited.gcd"});
    run.SetDialogScript(answers);

    const RunResult result = run.RunUnderXvfb(kServer, {kProgram});
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
    const std::vector<std::string> log = run.LogLines();
    ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0].rfind("choice ", 0), 0u) << log[0];
    EXPECT_EQ(log[1].rfind("scanner ", 0), 0u) << log[1];
    EXPECT_NE(log[2].find("-> \"" + kPhotoFile + "\""), std::string::npos) << log[2];
    // Saving starts in the edition's folder of the documents folder, opening
    // where the project was saved, listing every kind of project.
    EXPECT_EQ(log[3], run.InFolder("filedialog kind=save folder=\"%/home/Documents/Fenk Folivant\" "
                                   "name=\"\" filters=\"Fenk Folivant Projects (*.gcd) (*.gcd)\" -> \"%/edited.gcd\""));
    EXPECT_EQ(log[4], run.InFolder("filedialog kind=open folder=\"%\" name=\"\" filters=\"Fenk Folivant Projects "
                                   "(*.gcd;*.pcd;*.cal;*.inv;*.crt) (*.gcd;*.pcd;*.cal;*.inv;*.crt)\" -> "
                                   "\"%/edited.gcd\""));
    // Undo reads the pane back as a file does (the pack's texts by their
    // words), and selecting an asset brings it to the front: the
    // comparisons take these and the stacking order out.
    const auto inOrder = [&](const char* name) { return WithoutDepths(WithPackTexts(run.Dump(name), kProgram)); };
    const auto same = [&](const char* a, const char* b) {
        return SameDump(InAnyOrder(inOrder(a)), InAnyOrder(inOrder(b)));
    };

    // Each placement added one asset of its kind to the front.
    const std::vector<std::string> start = run.Dump("start.dump");
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start[0].rfind("project category=1 project=21 paper=0 ", 0), 0u) << start[0];
    struct Placement {
        const char* before;
        const char* after;
        const char* kind;
    };
    for (const Placement& p : {Placement{"start.dump", "clip-art.dump", "kind=0 class=100 "},
                               Placement{"redone.dump", "text.dump", "kind=1 class=200 "},
                               Placement{"text.dump", "placed.dump", "kind=3 class=400 "}}) {
        SCOPED_TRACE(p.after);
        const std::vector<std::string> added = NewAssets(run.Dump(p.before), run.Dump(p.after));
        ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
        EXPECT_NE(added[0].find(p.kind), std::string::npos) << added[0];
        EXPECT_EQ(AssetLines(FirstPane(run.Dump(p.after))).size(), AssetLines(FirstPane(run.Dump(p.before))).size() + 1);
    }

    // The palette's flip and turn change only the clip art: flipped across,
    // then a quarter turn about its centre (its box turned with it).
    const std::vector<std::string> clipArt = NewAssets(start, run.Dump("clip-art.dump"));
    const std::vector<std::string> flipped = NewAssets(run.Dump("clip-art.dump"), run.Dump("flipped.dump"));
    const std::vector<std::string> turned = NewAssets(run.Dump("flipped.dump"), run.Dump("turned.dump"));
    ASSERT_EQ(clipArt.size(), 1u);
    ASSERT_EQ(flipped.size(), 1u);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_NE(clipArt[0].find(" rotation=0 flips=00 "), std::string::npos) << clipArt[0];
    EXPECT_NE(flipped[0].find(" rotation=0 flips=10 "), std::string::npos) << flipped[0];
    EXPECT_NE(turned[0].find(" rotation=90 flips=10 "), std::string::npos) << turned[0];
    int before[4] = {}, after[4] = {};
    ASSERT_EQ(std::sscanf(flipped[0].c_str() + flipped[0].find("location="), "location=%d,%d,%d,%d", &before[0],
                          &before[1], &before[2], &before[3]), 4);
    ASSERT_EQ(std::sscanf(turned[0].c_str() + turned[0].find("location="), "location=%d,%d,%d,%d", &after[0],
                          &after[1], &after[2], &after[3]), 4);
    EXPECT_NEAR(after[2] - after[0], before[3] - before[1], 1) << "width and height trade places";
    EXPECT_NEAR(after[3] - after[1], before[2] - before[0], 1);
    EXPECT_NEAR(after[0] + after[2], before[0] + before[2], 1) << "about its centre";
    EXPECT_NEAR(after[1] + after[3], before[1] + before[3], 1);
    // One step back: the same assets, the clip art now behind the text
    // before it; Ctrl+Z puts it back, a second Ctrl+Z redoes the step.
    EXPECT_EQ(NewAssets(run.Dump("turned.dump"), run.Dump("backward.dump")), std::vector<std::string>{});
    EXPECT_FALSE(SameDump(run.Dump("turned.dump"), run.Dump("backward.dump"))) << "the order changed";
    EXPECT_TRUE(SameDump(inOrder("undone.dump"), inOrder("turned.dump")));
    EXPECT_TRUE(SameDump(inOrder("redone.dump"), inOrder("backward.dump")));

    // The typed text went into the model when the selection moved on (to
    // the photo), in the style the palette chose: another face than the
    // new text's, the sixth size (a new text has the fourth), bold; the
    // rich text says bold too.
    std::string typed;
    for (const std::string& block : InAnyOrder(run.Dump("placed.dump"))) {
        if (block.find("{ text(\"Hello\") }") != std::string::npos) typed = block;
    }
    ASSERT_FALSE(typed.empty()) << "the typed text in the model";
    char face[64] = {};
    int size = -1;
    int bold = -1;
    const size_t style = typed.find("    { \"");
    ASSERT_NE(style, std::string::npos) << typed;
    ASSERT_EQ(std::sscanf(typed.c_str() + style, "    { \"%63[^\"]\", %d, %d,", face, &size, &bold), 3) << typed;
    EXPECT_STRNE(face, "DejaVu Sans");
    EXPECT_EQ(size, 5);
    EXPECT_EQ(bold, 1);
    EXPECT_NE(typed.find("\\b\\protect Hello}"), std::string::npos) << typed;

    // The photo editor changed the photo, not the assets.
    const std::vector<std::string> photo = run.Dump("photo.dump");
    EXPECT_TRUE(SameDump(photo, run.Dump("placed.dump")));

    // The pattern, limited to one, replaced the card's: as many assets, one
    // pattern; Ctrl+Z brings the card's back, a second Ctrl+Z the new one.
    const std::vector<std::string> pattern = run.Dump("pattern.dump");
    EXPECT_EQ(CountOf(photo, "kind=4 class=500 "), 1u);
    EXPECT_EQ(CountOf(pattern, "kind=4 class=500 "), 1u);
    EXPECT_EQ(AssetLines(FirstPane(pattern)).size(), AssetLines(FirstPane(photo)).size());
    EXPECT_TRUE(same("pattern-undone.dump", "photo.dump"));
    EXPECT_TRUE(same("pattern-redone.dump", "pattern.dump"));

    // The palette's delete took the clip art away and nothing else; Ctrl+Z
    // brought it back, a second Ctrl+Z took it again.
    const std::vector<std::string> deleted = run.Dump("deleted.dump");
    const std::vector<std::string> gone = NewAssets(deleted, run.Dump("pattern-redone.dump"));
    ASSERT_EQ(gone.size(), 1u) << ::testing::PrintToString(gone);
    EXPECT_NE(gone[0].find("kind=0 class=100 "), std::string::npos) << gone[0];
    EXPECT_NE(gone[0].find(" rotation=90 flips=10 "), std::string::npos) << gone[0];
    EXPECT_EQ(NewAssets(run.Dump("pattern-redone.dump"), deleted), std::vector<std::string>{});
    EXPECT_TRUE(same("delete-undone.dump", "pattern-redone.dump"));
    EXPECT_TRUE(same("delete-redone.dump", "deleted.dump"));

    // The opened file holds the edited card.
    EXPECT_TRUE(same("opened.dump", "delete-redone.dump"));

    // The shots: whole stages, not blank; the text palette over the page,
    // the photo editor over the page, and the shape's photo changed by it.
    Shot options, text, editor, placed, inShape;
    ReadAndKeepShot(run, "options-panel", kShots, options);
    ReadAndKeepShot(run, "text-palette", kShots, text);
    ReadAndKeepShot(run, "photo-editor", kShots, editor);
    ReadAndKeepShot(run, "placed", kShots, placed);
    ReadAndKeepShot(run, "photo-in-shape", kShots, inShape);
    if (::testing::Test::HasFatalFailure()) return;
    // The panel's cells show their art (many colours left of the page).
    EXPECT_GT(options.Colours(100, 110, 220, 530), 100u);
    EXPECT_LT(text.Alike(options, 462, 260, 758, 378, 8), 0.5) << "the text palette over the page";
    EXPECT_GT(text.Colours(462, 260, 758, 378), 30u) << "the text palette's controls";
    const int* box = kPhotoInside;
    EXPECT_LT(inShape.Alike(placed, box[0], box[1], box[2], box[3], 24), 0.5) << "a new photo in the shape";
    EXPECT_LT(editor.Alike(placed, 100, 80, 700, 520, 8), 0.5) << "the photo editor over the page";
}

// The tool bar's Zoom In shows the pane larger with pan bars; dragging the
// vertical bar's thumb pans the view down; Zoom Out shows the pane as it
// was. The model does not change. A tool bar button's command runs once
// its animation has reached the frame that posts it; the idle wait after
// the click lasts until then.
TEST(FenkEditingRoadTest, ZoomInPanAndZoomOutChangeTheViewOnly) {
    NEED_MACHINE(MissingForHeadlessRoads());
    StageRoadRun run;
    std::vector<std::string> script = PastTheCategoryPage();
    Append(script, {"dump %/start.dump", "shot %/start.ppm", At("click", kZoomButton), "wait idle",
                    "shot %/zoomed.ppm",
                    "drag " + std::to_string(kPanThumb.x) + " " + std::to_string(kPanThumb.y) + " " +
                        std::to_string(kPanThumb.x) + " " + std::to_string(kPanThumb.y + 105),
                    "wait idle", "shot %/panned.ppm", At("click", kZoomButton), "wait idle",
                    "shot %/zoomed-out.ppm", "dump %/end.dump", "close"});
    run.SetStageScript(script);
    run.SetDialogScript({});
    const RunResult result = run.RunHeadless(kProgram);
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
    EXPECT_EQ(run.LogLines(), std::vector<std::string>{}) << "no question: nothing changed";
    EXPECT_TRUE(SameDump(run.Dump("end.dump"), run.Dump("start.dump")));

    Shot start, zoomed, panned, zoomedOut;
    ReadAndKeepShot(run, "start", kShots, start);
    ReadAndKeepShot(run, "zoomed", kShots, zoomed);
    ReadAndKeepShot(run, "panned", kShots, panned);
    ReadAndKeepShot(run, "zoomed-out", kShots, zoomedOut);
    if (::testing::Test::HasFatalFailure()) return;
    const int* view = kPaneView;
    EXPECT_LT(zoomed.Alike(start, view[0], view[1], view[2], view[3], 8), 0.7) << "the pane larger";
    EXPECT_LT(panned.Alike(zoomed, view[0], view[1], view[2], view[3], 8), 0.7) << "the view moved";
    EXPECT_GT(zoomedOut.Alike(start, 0, 0, 800, 600, 0), 0.999) << "as at the start";
}

// The Delete key takes its own undo snapshot, as the palette's delete
// button does: Ctrl+Z right after it brings the deleted asset back, not the
// change before.
TEST(FenkEditingRoadTest, CtrlZAfterDeleteBringsTheDeletedAssetBack) {
    NEED_MACHINE(MissingForHeadlessRoads());
    StageRoadRun run;
    std::vector<std::string> script = PastTheCategoryPage();
    Append(script, {At("click", kTab[0]), "wait idle", At("click", kCell[0]), "wait idle", At("click", kClipArtDrop),
                    "wait idle", "dump %/placed.dump", At("click", kClipArtDrop), "wait idle", "key Delete",
                    "wait idle", "dump %/deleted.dump", "key z ctrl", "wait idle", "dump %/undone.dump"});
    Append(script, {"close"});
    run.SetStageScript(script);
    run.SetDialogScript({"messagebox no"});
    const RunResult result = run.RunHeadless(kProgram);
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
    EXPECT_EQ(AssetLines(FirstPane(run.Dump("deleted.dump"))).size() + 1,
              AssetLines(FirstPane(run.Dump("placed.dump"))).size());
    EXPECT_TRUE(SameDump(WithoutDepths(WithPackTexts(run.Dump("undone.dump"), kProgram)),
                         WithoutDepths(WithPackTexts(run.Dump("placed.dump"), kProgram))));
}

// A pane holds at most three hearts: three are placed, a fourth pick is
// refused and changes nothing (nothing is carried, so the click on the page
// drops nothing). The picks use the second cell, below the palette that a
// placed heart opens over the panel's top.
TEST(FenkEditingRoadTest, AFourthHeartIsRefusedWhereThreeAreTheLimit) {
    NEED_MACHINE(MissingForHeadlessRoads());
    StageRoadRun run;
    std::vector<std::string> script = PastTheCategoryPage();
    // The hearts' tab, the fourth.
    Append(script, {At("click", kTab[3]), "wait idle", "dump %/start.dump"});
    for (const Point drop : {Point{420, 200}, Point{520, 200}, Point{470, 420}}) {
        Append(script, {At("click", kCell[1]), "wait idle", At("click", drop), "wait idle"});
    }
    Append(script, {"dump %/three.dump", At("click", kCell[1]), "wait idle", At("click", Point{560, 330}),
                    "wait idle", "dump %/fourth.dump", "close"});
    run.SetStageScript(script);
    run.SetDialogScript({"messagebox no"});
    const RunResult result = run.RunHeadless(kProgram);
    ASSERT_TRUE(result.exited) << run.LastStep();
    EXPECT_EQ(result.status, 0) << run.LastStep();
    EXPECT_EQ(run.LastStep(), "end");
    const std::vector<std::string> start = run.Dump("start.dump");
    const std::vector<std::string> three = run.Dump("three.dump");
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(CountOf(start, "kind=0 class=103 "), 0u);
    EXPECT_EQ(CountOf(three, "kind=0 class=103 "), 3u);
    EXPECT_EQ(AssetLines(FirstPane(three)).size(), AssetLines(FirstPane(start)).size() + 3);
    EXPECT_TRUE(SameDump(InAnyOrder(WithoutDepths(run.Dump("fourth.dump"))), InAnyOrder(WithoutDepths(three))))
        << "the fourth changed nothing";
}

} // namespace

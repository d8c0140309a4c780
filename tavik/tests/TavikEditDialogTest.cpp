// Edition Tavik's frame of the word-wrap editor on a first-generation
// engine stage: the frame built when first placed from its script table
// (written here), its bevelled boxes in palette indices, the drag by the
// title bar that moves the editor's box with it, moves off the screen
// refused, and the icon that ends the editing on the release.

#include "tavik/scenes/EditDialog.h"

#include "tavik/clipart/EncodedArtist.h"
#include "tavik/tests/ItemFixture.h"
#include "tools/TavikLeafWriter.h"
#include "zibs/ColorMatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using itemfixture::kHeldFlags;
using itemfixture::kPressFlags;
using itemfixture::kReleaseFlags;
using itemfixture::Pic;
using tavik::EditDialog;
using tavik::MMShortBox;
using tavik::MMShortPoint;

constexpr tavik::ScriptedLeafID kFrameTable = 1228;

class Host : public tavik::EditDialogHost {
public:
    explicit Host(std::function<UUOwned<MMCommand>()> makeCommand) : fMakeCommand(std::move(makeCommand)) {}
    void MoveEditor(const MMShortBox& box) override { fEditorBoxes.push_back(box); }
    void ActivateEditor() override { ++fActivations; }
    UUOwned<MMCommand> NewTextEditingSuicideCommand() override { return fMakeCommand(); }
    tavik::ScriptedLeafID EditFrameTable() const override { return fTable; }

    std::function<UUOwned<MMCommand>()> fMakeCommand;
    std::vector<MMShortBox> fEditorBoxes;
    int fActivations = 0;
    tavik::ScriptedLeafID fTable = kFrameTable;
};

uint8_t Pixel(const tavik::MMArtist& artist, int32_t x, int32_t y) { return *artist.PixelMap().PixelAddress(x, y); }

class TavikEditDialogTest : public itemfixture::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        // Script file 0: the frame's table at its entry, colour D a purple
        // nearest to palette entry 77.
        std::vector<std::vector<uint8_t>> entries(kFrameTable + 1, tavik::BuildScriptEntry(10, {}, ""));
        tavik::TavikLeafWriter table;
        table.Long(0, Pic(0));
        table.Long(1, Pic(1));
        table.Box(6, 190, 10, 210, 0);
        entries[kFrameTable] = table.Entry();
        tavik::MMScriptLoader::CloseAll();
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "frame.mms", tavik::kFirstGenScriptKind, 0, entries));
        ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "frame.mms"));
        tavik::MMColorEntry colors[256];
        for (int i = 0; i < 256; ++i) colors[i] = {0, static_cast<uint8_t>(i), 0, 0};
        colors[77] = {200, 0, 200, 0}; // the only purple
        fMatcher = tavik::MakeArtistColorMatcher(colors, false);
        tavik::SetPaletteMatcher(fMatcher.get());
        fScreen = tavik::MMArtist::Create({0, 0, 640, 480}, colors, false);
    }
    void TearDown() override {
        if (fFrame != nullptr) fFrame->RemoveFromEnclosure(&fEnclosure);
        fFrame.reset();
        tavik::SetPaletteMatcher(nullptr);
        ItemTest::TearDown();
    }
    // The frame around the editor's box (100, 100) - (300, 200), placed.
    EditDialog& Make() {
        fFrame = std::make_unique<EditDialog>(fHost, MMShortPoint{100, 100}, MMShortPoint{300, 200}, 50);
        fFrame->AddToEnclosure(&fEnclosure);
        return *fFrame;
    }

    Host fHost{[this] { return Command("suicide"); }};
    std::unique_ptr<zibs::ColorMatcher> fMatcher;
    std::unique_ptr<tavik::MMArtist> fScreen;
    std::unique_ptr<EditDialog> fFrame;
};

TEST_F(TavikEditDialogTest, TheFrameGrowsOnceWhenPlacedAndDrawsItsBevelInPaletteIndices) {
    EditDialog frame(fHost, MMShortPoint{100, 100}, MMShortPoint{300, 200}, 50);
    // Nothing is built before the frame is placed.
    EXPECT_EQ(frame.Body(), nullptr);
    frame.AddToEnclosure(&fEnclosure);
    ASSERT_NE(frame.Body(), nullptr);
    ASSERT_NE(frame.TitleBar(), nullptr);
    // Up by the title bar, out by 4 on the right; left and bottom stay.
    EXPECT_EQ(frame.TopLeft(), (MMShortPoint{100, 80}));
    EXPECT_EQ(frame.BottomRight(), (MMShortPoint{304, 200}));
    EXPECT_EQ(frame.Body()->Bounds(), (MMShortBox{100, 80, 304, 200}));
    EXPECT_EQ(frame.TitleBar()->Bounds(), (MMShortBox{100, 80, 304, 100}));
    EXPECT_EQ(frame.EditorBox(), (MMShortBox{100, 100, 300, 200}));
    EXPECT_EQ(frame.Icon()->GetVisual()->Position(), (MMShortPoint{105, 85}));
    EXPECT_EQ(frame.IconPicture(), Pic(0));
    EXPECT_EQ(frame.ClosingPicture(), Pic(1));
    EXPECT_EQ(frame.ColorD(), 77);
    EXPECT_EQ(frame.Body()->Color(), 11);
    EXPECT_EQ(frame.TitleBar()->Color(), 217);
    EXPECT_EQ(frame.TitleBar()->LightColor(), 194);
    EXPECT_EQ(frame.TitleBar()->DarkColor(), 157);
    EXPECT_EQ(fEnclosure.VisualCount(), 3);
    // Placed again: the same frame, not grown twice.
    frame.RemoveFromEnclosure(&fEnclosure);
    EXPECT_EQ(fEnclosure.VisualCount(), 0);
    frame.AddToEnclosure(&fEnclosure);
    EXPECT_TRUE(frame.Setup());
    EXPECT_EQ(frame.TopLeft(), (MMShortPoint{100, 80}));

    // On the screen: the body's fill, its light top and left edge, its
    // 2-pixel dark bottom and right edge, the title bar's fill.
    fScreen->FillBox({0, 0, 640, 480}, 5);
    fEnclosure.Draw(*fScreen, {0, 0, 640, 480});
    EXPECT_EQ(Pixel(*fScreen, 150, 150), 11);
    EXPECT_EQ(Pixel(*fScreen, 100, 150), 194);
    EXPECT_EQ(Pixel(*fScreen, 150, 80), 194);
    EXPECT_EQ(Pixel(*fScreen, 303, 150), 157);
    EXPECT_EQ(Pixel(*fScreen, 302, 150), 157);
    EXPECT_EQ(Pixel(*fScreen, 150, 199), 157);
    EXPECT_EQ(Pixel(*fScreen, 150, 198), 157);
    EXPECT_EQ(Pixel(*fScreen, 303, 80), 157); // the dark corner pixels
    EXPECT_EQ(Pixel(*fScreen, 100, 199), 157);
    EXPECT_EQ(Pixel(*fScreen, 200, 90), 217);
    EXPECT_EQ(Pixel(*fScreen, 99, 150), 5);
    EXPECT_EQ(Pixel(*fScreen, 304, 150), 5);
    frame.RemoveFromEnclosure(&fEnclosure);
}

TEST_F(TavikEditDialogTest, DraggingTheTitleBarMovesTheFrameAndTheEditorBox) {
    EditDialog& frame = Make();
    // A press on the bar away from the icon: the drag keeps the mouse.
    EXPECT_TRUE(Send({120, 86}, kPressFlags));
    EXPECT_TRUE(frame.Interpreter()->IsDragging());
    EXPECT_EQ(frame.Interpreter()->GrabOffset(), (MMShortPoint{20, 6}));
    EXPECT_TRUE(Send({150, 126}, kHeldFlags));
    EXPECT_EQ(frame.TopLeft(), (MMShortPoint{130, 120}));
    EXPECT_EQ(frame.BottomRight(), (MMShortPoint{334, 240}));
    EXPECT_EQ(frame.TitleBar()->Bounds(), (MMShortBox{130, 120, 334, 140}));
    EXPECT_EQ(frame.Body()->Bounds(), (MMShortBox{130, 120, 334, 240}));
    EXPECT_EQ(frame.Icon()->GetVisual()->Position(), (MMShortPoint{135, 125}));
    ASSERT_FALSE(fHost.fEditorBoxes.empty());
    EXPECT_EQ(fHost.fEditorBoxes.back(), (MMShortBox{130, 140, 330, 240}));
    // The release moves once more and lets the mouse go; editing goes on.
    EXPECT_FALSE(Send({160, 136}, kReleaseFlags));
    EXPECT_EQ(frame.TopLeft(), (MMShortPoint{140, 130}));
    EXPECT_FALSE(frame.Interpreter()->IsDragging());
    EXPECT_EQ(Runs("suicide"), 0);
    // The drag itself never deactivated the editor; the scene's Commit
    // activates it.
    EXPECT_EQ(fHost.fActivations, 0);
    frame.MarkGhostStale();
    frame.Commit();
    EXPECT_EQ(fHost.fActivations, 1);
    EXPECT_EQ(frame.TopLeft(), (MMShortPoint{140, 130}));
    // A press on the body is not the bar's.
    EXPECT_FALSE(frame.Interpreter()->HandleEvent({200, 200, kPressFlags}));
    EXPECT_FALSE(frame.Interpreter()->IsDragging());
}

TEST_F(TavikEditDialogTest, AMoveThatWouldLeaveTheScreenIsRefusedNotClamped) {
    // The frame is 204 x 120; the grab offset (20, 6).
    struct Case {
        MMShortPoint to; // the mouse
        bool moves;
    };
    const Case cases[] = {
        {{20, 106}, false},  // left edge at 0
        {{21, 106}, true},   // left edge at 1
        {{40, 6}, false},    // top at 0
        {{456, 106}, false}, // right edge at 640
        {{455, 106}, true},  // right edge at 639
        {{40, 366}, false},  // bottom at 480
        {{40, 365}, true},   // bottom at 479
        {{-100, -100}, false},
    };
    for (const Case& c : cases) {
        EditDialog& frame = Make();
        ASSERT_TRUE(Send({120, 86}, kPressFlags));
        Send(c.to, kHeldFlags);
        const MMShortPoint expected =
            c.moves ? MMShortPoint{static_cast<int16_t>(c.to.x - 20), static_cast<int16_t>(c.to.y - 6)}
                    : MMShortPoint{100, 80};
        EXPECT_EQ(frame.TopLeft(), expected) << c.to.x << ", " << c.to.y;
        EXPECT_EQ(frame.TitleBar()->Position(), expected) << c.to.x << ", " << c.to.y;
        Send(c.to, kReleaseFlags);
        EXPECT_EQ(frame.TopLeft(), expected) << c.to.x << ", " << c.to.y;
        frame.RemoveFromEnclosure(&fEnclosure);
        fFrame.reset();
        fHost.fEditorBoxes.clear();
    }
}

TEST_F(TavikEditDialogTest, APressOnTheIconShowsTheClosingPictureAndItsReleaseEndsTheEditing) {
    EditDialog& frame = Make();
    // (5, 6) on the bar is left of the icon: a plain drag.
    ASSERT_TRUE(Send({105, 86}, kPressFlags));
    Send({105, 86}, kReleaseFlags);
    EXPECT_EQ(Runs("suicide"), 0);
    // (8, 8): on the icon (hit on the icon's own visual); the press only
    // shows the closing picture.
    tavik::MMVisual* hit = fEnclosure.FindHit({108, 88});
    ASSERT_EQ(hit, frame.Icon()->GetVisual());
    EXPECT_TRUE(Send({108, 88}, kPressFlags));
    EXPECT_TRUE(frame.Interpreter()->IsDragging());
    Tick();
    EXPECT_EQ(Runs("suicide"), 0);
    // The closing picture is shown: picture 1 (colour 6) where picture 0
    // (colour 5) was.
    fScreen->FillBox({0, 0, 640, 480}, 0);
    fEnclosure.Draw(*fScreen, {0, 0, 640, 480});
    EXPECT_EQ(Pixel(*fScreen, 110, 90), 6);
    // The release with the grab offset still on the icon ends the editing.
    EXPECT_FALSE(Send({108, 88}, kReleaseFlags));
    EXPECT_EQ(Runs("suicide"), 1);
    EXPECT_FALSE(frame.Interpreter()->IsDragging());
}

} // namespace

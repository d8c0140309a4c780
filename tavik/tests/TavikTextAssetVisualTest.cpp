// Edition Tavik's text asset visual: the frame of an empty slot, the text
// laid out at double scale and composed onto the visual's picture (written
// as PNG files into <build>/tavik/textvisual/ to look at), and the slot
// command posted by a click.

#include "tavik/pages/TextAssetVisual.h"

#include "foundation/MMCommand.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/tests/HandClock.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/tests/ArtistPng.h"
#include "tavik/tests/PageAssetFixture.h"

namespace tavik {
namespace {

// The page is five times the screen; the composition reduces by the scale
// (or copies at scale 1) onto the visual's picture.
class TestHost : public TextVisualHost {
public:
    // Matches on the asset's own role, so a visual built for another slot gets null. The asset
    // pointer is dereferenced here, so it must be set before the first call, which SetUp does.
    Asset* SlotAsset(int32_t slot) override { return slot == asset->Role() ? asset : nullptr; }
    // Integer division drops remainders, so this and MapToPage are exact inverses only for
    // multiples of five: page 500 gives screen 100 and back 500, but 503 comes back as 500 too.
    zibs::Box MapToScreen(const zibs::Box& b) const override {
        return zibs::Box(b.fLeft / 5, b.fTop / 5, b.fRight / 5, b.fBottom / 5);
    }
    zibs::Box MapToPage(const zibs::Box& b) const override {
        return zibs::Box(b.fLeft * 5, b.fTop * 5, b.fRight * 5, b.fBottom * 5);
    }
    void RelayerSelected() override { ++relayered; }
    void MoveSelection(const MMShortBox&) override {}
    void SetSlotBox(int32_t, const zibs::Box&) override { ++slotBoxes; }
    // Keeps the scale for the test to check. The picture is filled with white before the text is
    // reduced onto it, because the tests count ink as pixels that differ from white.
    void ComposeTextPicture(MMArtist& text, int16_t scale, int32_t, MMArtist& picture) override {
        composedScale = scale;
        picture.FillBox(picture.Bounds(), kTestWhite);
        ReducePicture(text, picture, MMShortPoint{0, 0}, scale);
    }

    Asset* asset = nullptr;
    int relayered = 0;
    int slotBoxes = 0;
    int composedScale = 0;
};

class CountingCommand : public MMCommand {
public:
    // Holds a reference to the caller's counter, not a copy, so the counter must outlive the
    // command.
    CountingCommand(MMStageBase* stage, int& runs) : MMCommand("slot", stage), fRuns(runs) {}
    // The clone gets the same counter, so a run counts alike whether the original or a copy is
    // executed.
    UUOwned<MMCommand> Clone() const override { return UUOwned<MMCommand>(new CountingCommand(Stage(), fRuns)); }
    void Execute() override { ++fRuns; }

private:
    int& fRuns;
};

class ArtistEnclosure : public MMVisualEnclosure {
public:
    // Lends out a drawing surface it doesn't own. InvalidateBox does nothing because the tests ask
    // for each drawing themselves.
    explicit ArtistEnclosure(MMArtist& artist) : fArtist(artist) {}
    void InvalidateBox(const MMShortBox&) override {}
    MMArtist* Artist() override { return &fArtist; }

private:
    MMArtist& fArtist;
};

class TavikTextAssetVisualTest : public PageAssetTest {
protected:
    void SetUp() override {
        EngineStage::SetCurrent(&fStage);
        fStage.SetLastTick(fClock.Now());
        // The slot's box is (100, 50)-(300, 150) on the screen.
        fAsset.SetCentre(1000, 500);
        // On the page the box runs from 1000 - 500 to 1000 + 500 across and from 500 - 250 to 500
        // + 250 down. A fifth of (500, 250)-(1500, 750) is the screen box above.
        fAsset.SetSize(1000, 500);
        fHost.asset = &fAsset;
        fScreen = Artist(400, 250);
    }
    // The stage is a member of the fixture, so it must stop being the current one before the
    // fixture is destroyed.
    void TearDown() override { EngineStage::SetCurrent(nullptr); }

    // The caller owns the runs and gives them back with FreeRuns. The tests do so right after
    // constructing the visual, so the visual must not rely on this pointer later. The count is the
    // length of the text: 0 for an empty slot, 11 for "Hello world".
    StyleRun* Runs(int32_t count) {
        zibs::FontDescription description;
        description.SetFace(fFace.c_str());
        description.sizeClass = 2;
        RunStyle style;
        InitRunStyle(style, fList.FindOrCreate(28, description), kTestBlack, kJustifyCentre);
        return NewRun(style, count);
    }
    UUOwned<MMCommand> Command() { return UUOwned<MMCommand>(new CountingCommand(&fStage, fRuns)); }

    taviktest::HandClock fClock;
    EngineStage fStage;
    TXTAsset fAsset;
    TestHost fHost;
    std::unique_ptr<MMArtist> fScreen;
    int fRuns = 0;
};

TEST_F(TavikTextAssetVisualTest, AnEmptySlotShowsOnlyAThinFrame) {
    StyleRun* runs = Runs(0);
    TextAssetVisual visual(fHost, nullptr, Command(), 3, "", runs, TXTAsset::kFirstTextSlot);
    FreeRuns(runs);
    EXPECT_TRUE(visual.IsEmpty());
    // With no text there is nothing left to lay out, and that counts as done.
    EXPECT_TRUE(visual.AllTextLaidOut());
    EXPECT_EQ(visual.TextVisual(), nullptr);
    ASSERT_NE(visual.FrameVisual(), nullptr);
    EXPECT_EQ(visual.Bounds(), (MMShortBox{100, 50, 300, 150}));
    EXPECT_EQ(visual.SlotAssetAtStart(), &fAsset);
    ArtistEnclosure enclosure(*fScreen);
    visual.AddToEnclosure(enclosure);
    enclosure.AddVisual(&visual);
    enclosure.Draw(*fScreen, fScreen->Bounds());
    // Right and bottom edges are exclusive, so the last frame pixel of (100, 50)-(300, 150) is
    // (299, 149). White at (101, 51) shows that the frame is one pixel thick.
    EXPECT_EQ(Pixel(*fScreen, 100, 50), TextAssetVisual::kFrameColor);
    EXPECT_EQ(Pixel(*fScreen, 299, 149), TextAssetVisual::kFrameColor);
    EXPECT_EQ(Pixel(*fScreen, 101, 51), kTestWhite);
    EXPECT_EQ(Marked(*fScreen, MMShortBox{101, 51, 299, 149}, kTestWhite), 0);
    // Visual and enclosure are both locals, so the link between them is cut before either is
    // destroyed.
    enclosure.RemoveVisual(&visual);
}

TEST_F(TavikTextAssetVisualTest, TextIsLaidOutAtDoubleScaleAndReducedOntoThePicture) {
    StyleRun* runs = Runs(11);
    TextAssetVisual visual(fHost, nullptr, Command(), 3, "Hello world", runs, TXTAsset::kFirstTextSlot);
    FreeRuns(runs);
    ASSERT_FALSE(visual.IsEmpty());
    ASSERT_NE(visual.Picture(), nullptr);
    TextRegion region;
    region.box = MMShortBox{100, 50, 300, 150};
    visual.AddRegion(region);
    ASSERT_NE(visual.TextVisual()->Region(0), nullptr);
    // The region keeps its top left corner and doubles its size: 200 x 100 becomes 400 x 200,
    // hence (100, 50)-(500, 250).
    EXPECT_EQ(visual.TextVisual()->Region(0)->box, (MMShortBox{100, 50, 500, 250}));
    ArtistEnclosure enclosure(*fScreen);
    visual.AddToEnclosure(enclosure);
    EXPECT_EQ(visual.TextVisual()->Layer(), 1);
    EXPECT_EQ(visual.TextVisual()->Position(), (MMShortPoint{0, 0}));
    enclosure.AddVisual(&visual);
    EXPECT_TRUE(visual.AllTextLaidOut());
    // An empty region could also report its text as laid out, so the lines themselves are checked.
    EXPECT_FALSE(visual.TextVisual()->Region(0)->lines.empty());
    fScreen->FillBox(fScreen->Bounds(), kTestWhite);
    visual.Draw(*fScreen, fScreen->Bounds());
    WriteArtistPng(*fScreen, OutputFolder("textvisual") + "double.png");
    EXPECT_EQ(fHost.composedScale, 2);
    // Ink inside the slot's box only, black strokes with grey edges.
    EXPECT_GT(Marked(*fScreen, MMShortBox{100, 50, 300, 150}, kTestWhite), 0);
    // The two strips cover the full screen width above and below the slot's box.
    EXPECT_EQ(Marked(*fScreen, MMShortBox{0, 0, 400, 50}, kTestWhite), 0);
    EXPECT_EQ(Marked(*fScreen, MMShortBox{0, 150, 400, 250}, kTestWhite), 0);
    visual.RemoveFromEnclosure(enclosure);
    enclosure.RemoveVisual(&visual);
}

TEST_F(TavikTextAssetVisualTest, AClickPostsTheSlotCommandOnce) {
    StyleRun* runs = Runs(0);
    TextAssetVisual visual(fHost, nullptr, Command(), 3, "", runs, TXTAsset::kFirstTextSlot);
    FreeRuns(runs);
    MMMouseInterpreter* interpreter = visual.MouseInterpreter();
    ASSERT_NE(interpreter, nullptr);
    // Outside the visual: nothing.
    EXPECT_FALSE(interpreter->HandleEvent({10, 10, kMouseDown | kMouseWentDown}));
    EXPECT_FALSE(interpreter->HandleEvent({10, 10, kMouseWentUp}));
    // The command goes through the scheduler, so a count of zero means something only after a pass
    // has run.
    fStage.Scheduler().RunPass();
    EXPECT_EQ(fRuns, 0);
    EXPECT_EQ(fHost.relayered, 0);
    // Inside: press, drag (never moved), release.
    EXPECT_TRUE(interpreter->HandleEvent({150, 60, kMouseDown | kMouseWentDown}));
    EXPECT_TRUE(visual.IsDragging());
    EXPECT_FALSE(interpreter->HandleEvent({180, 90, kMouseDown}));
    // The pointer moved by (30, 30) with the button held, yet the box must stay where it was. For
    // the same reason slotBoxes is still 0 at the end.
    EXPECT_EQ(visual.Bounds(), (MMShortBox{100, 50, 300, 150}));
    EXPECT_FALSE(interpreter->HandleEvent({180, 90, kMouseWentUp}));
    EXPECT_FALSE(visual.IsDragging());
    fStage.Scheduler().RunPass();
    // The pass runs only after the release, so this checks one command for the whole click, not
    // which event posted it.
    EXPECT_EQ(fRuns, 1);
    EXPECT_EQ(fHost.relayered, 1);
    EXPECT_EQ(fHost.slotBoxes, 0);
    // The pane molecule passes presses of its first text slot on.
    EXPECT_TRUE(visual.HandleMouse({5, 5, kMouseDown | kMouseWentDown}, true));
    // The point (5, 5) lies outside the visual's box, but a press handed over this way is taken
    // all the same and brings the count from 1 to 2.
    EXPECT_FALSE(visual.HandleMouse({5, 5, kMouseWentUp}, true));
    fStage.Scheduler().RunPass();
    EXPECT_EQ(fRuns, 2);
}

} // namespace
} // namespace tavik

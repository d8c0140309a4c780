// The themed stage, its scenes and its window. The stage runs without thread
// on a hand-set clock: the test ticks it as its loop would and posts input
// as its control would. The two animations (scripts 0 and 1) come from a
// script file the test writes; the edition's cursors from cursor resources
// the test registers (all but one, which therefore cannot load). The
// application is the edition's, with its Quit counted instead of ending a
// loop. The window's tests run a real stage thread.

#include "framework/VantorStage.h"

#include "engine/MMAnimation.h"
#include "engine/tests/AnimationScriptFixture.h"
#include "engine/tests/StageFixture.h"
#include "engine/MMBitmap.h"
#include "engine/MMCursor.h"
#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMMolecule.h"
#include "engine/MMScriptFile.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "engine/ProjectServices.h"
#include "foundation/AFCursorSet.h"
#include "foundation/AFErrorState.h"
#include "foundation/ALThread.h"
#include "foundation/MMResourceID.h"
#include "foundation/UUPath.h"
#include "framework/AFEditRichTextControl.h"
#include "framework/Application.h"
#include "framework/DesignSceneServices.h"
#include "framework/VantorScenes.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/Thread.h"
#include "platform/Volumes.h"
#include "platform/Window.h"
#include "platform/tests/CursorFileBytes.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using frameworktest::DialogLog;
using frameworktest::EditionTexts;
using frameworktest::TempFolder;
using frameworktest::TestAllocator;

// --- The edition's cursor resources -------------------------------------------------------

using cursorbytes::Bytes;
using cursorbytes::Chunk;

// An animated cursor of one frame: a 1 x 1 opaque 32-bit image.
Bytes OneFrameAnimatedCursor() {
    // One 32-bit pixel and then the mask: 0xFFFF0000 is alpha FF and red FF, stored low byte
    // first, and the zero word is the single row of the one-bit mask, padded to four bytes as icon
    // images need.
    Bytes image = cursorbytes::BitmapHeader(1, 1, 32, 0);
    image.U32(0xFFFF0000);
    image.U32(0);
    const Bytes directory = cursorbytes::Directory(image, 1, 1, 0, 0);
    Bytes header;
    // The anih chunk is nine 32-bit fields, and the first states their length: 9 * 4 = 36. One
    // frame and one step follow.
    header.U32(36).U32(1).U32(1).U32(0).U32(0).U32(0).U32(0).U32(6).U32(1);
    Bytes form;
    form.Tag("ACON").Add(Chunk("anih", header)).Add(Chunk("LIST", Bytes().Tag("fram").Add(Chunk("icon", directory))));
    // The RIFF length counts what follows it, the ACON tag included, but not the eight bytes of
    // the RIFF tag and the length itself; so it is form.size().
    return Bytes().Tag("RIFF").U32(static_cast<uint32_t>(form.size())).Add(form);
}

// Resource 131 is missing on purpose: its cursor cannot load.
constexpr int32_t kMissingCursor = 131;
// The resource entries below hold pointers into these bytes, so they must be built first and live
// as long as the registration. Objects in one source file are built in the order they stand and
// destroyed in reverse.
const Bytes kAnimated = OneFrameAnimatedCursor();
const plat::CursorResource kCursorEntries[] = {
    {128, plat::CursorResourceKind::kAnimated, kAnimated.data(), kAnimated.size(), 0, 0},
    {129, plat::CursorResourceKind::kAnimated, kAnimated.data(), kAnimated.size(), 0, 0},
    {130, plat::CursorResourceKind::kAnimated, kAnimated.data(), kAnimated.size(), 0, 0},
    {132, plat::CursorResourceKind::kAnimated, kAnimated.data(), kAnimated.size(), 0, 0},
    {133, plat::CursorResourceKind::kAnimated, kAnimated.data(), kAnimated.size(), 0, 0},
    {134, plat::CursorResourceKind::kAnimated, kAnimated.data(), kAnimated.size(), 0, 0},
};
// The count is the size of the array divided by that of one entry, here 6, so an entry added above
// is counted by itself.
const plat::CursorResourceTable kCursorTable{kCursorEntries, sizeof kCursorEntries / sizeof kCursorEntries[0]};
plat::CursorResourceRegistration gCursorRegistration(kCursorTable);

// --- The two animations ---------------------------------------------------------------------

using animationscript::Script;
using animationscript::WriteScriptFile;

// Both animations play two frames of 500 ms: they end at stage time 1000.
constexpr int32_t kAnimationEndMs = 1000;


// --- The application and the window side ------------------------------------------------------

// The edition's application with its Quit counted: the test's thread runs no
// loop that a quit message could end.
class CountingApplication : public Application {
public:
    CountingApplication() : Application(TestAllocator()) {}
    // The base's Quit is not called, so the stage goes on ticking afterwards and a test can see
    // that it was asked for just once.
    void Quit() override { ++fQuits; }
    int fQuits = 0;
};

using stagefixture::CountingHost;

// Stage time is this clock less its value at the stage's start: 50100 reads as 100 ms. Starting
// away from zero keeps a mix-up of clock time and stage time from going unseen.
constexpr uint32_t kClockStart = 50000;
uint32_t gClock = kClockStart;
// The platform takes a plain function as its clock, so the time lives in a global and not in the
// fixture.
uint32_t HandClock() { return gClock; }

// The edition texts the tests' message boxes show.
const char kTexts[] =
    "1, \"Fenk Folivant\"\n"
    "100, \"Do you want to save the changes to your project?\"\n"
    "160, \"Please insert the Fenk Folivant CD.\"\n";

// A pixel value no drawing of the scenes makes (red, green, blue).
constexpr uint32_t kMarker = 0xFF00FF;

// Tests without a thread make a stage with MakeStage or RemakeStage, start a scene with StartWith
// and then move time with TickAt, RunUntil, Input or Click; between those calls no stage time
// passes. An application is a local of the test, declared before the stage is made, and it is gone
// by the time TearDown lets go of the stage.
class VantorStageTest : public testsupport::GuardedTest {
protected:
    static constexpr int32_t kWidth = 200;
    static constexpr int32_t kHeight = 150;

    void SetUp() override {
        ::setenv("PC_SOUND_OUTPUT", "none", 1);
        // The missing cursor leaves a code in the error state, which outlives a fixture. Cleared
        // here, the code a test reads comes from its own stage.
        AFErrorState::Clear();
        gClock = kClockStart;
        // The clock goes in before a stage exists, so that no stage time is taken from the real
        // one.
        plat::SetMillisecondSourceForTesting(&HandClock);
        ASSERT_TRUE(fScriptFolder.Set(fFolder.Path().c_str()));
        Script opening;
        opening.Frame(1, 500).Frame(2, 500);
        Script closing;
        closing.Frame(1, 500).Frame(2, 500);
        ASSERT_TRUE(WriteScriptFile(fScriptFolder, "Scenes.mms", 0, {opening, closing}));
        // The opened loader is not kept here: it stays until TearDown deletes the loaders
        // together. A failed ASSERT in SetUp skips the test body, but TearDown still runs.
        ASSERT_NE(MMScriptLoader::Open(fScriptFolder, "Scenes.mms"), nullptr);
    }
    void TearDown() override {
        // The stage goes first, because its scenes play scripts from the loaders deleted next.
        fHost.fStage.Reset();
        MMDeleteAllScriptLoaders();
        // Null puts the platform's own clock back; the hand-set one would stand still for whatever
        // runs next.
        plat::SetMillisecondSourceForTesting(nullptr);
        ::unsetenv("PC_SOUND_OUTPUT");
        AFErrorState::Clear();
    }

    // The stage without thread on the fake host.
    VantorStage* MakeStage() {
        // The stage hands itself to the host while it is built, as the next check shows, and the
        // host holds it from then on; the fixture's own fStage is a plain pointer that is not
        // deleted. The checks are EXPECT because an ASSERT returns without a value, and this
        // function must return one.
        fStage = new VantorStage(&fHost, UUBox(0, 0, kWidth, kHeight), MMStage::ThreadMode::kWithoutThreadForTesting);
        EXPECT_EQ(fHost.fStage.Get(), fStage);
        EXPECT_TRUE(fStage->HasOffscreen());
        return fStage;
    }
    // A fresh stage in place of the last one, on the clock's starting time.
    VantorStage* RemakeStage() {
        // Pointers to the old stage and its scenes are dead from here on. With fLastTick left at,
        // say, 1030, a RunUntil(990) on the new stage would tick once and jump over nearly the
        // whole animation.
        fHost.fStage.Reset();
        fLastTick = 0;
        gClock = kClockStart;
        return MakeStage();
    }
    // The stage started with the scene (marker pixels in the offscreen
    // image first): the first tick, the first paint and the tick after it,
    // at stage time 0.
    void StartWith(MMBaseScene* scene) {
        // The image belongs to this one stage, so it must be fetched again after a new stage is
        // made and before PixelAt is used. A black pixel read after the paint proves that the
        // scene drew there, since it held the marker before.
        ASSERT_TRUE(fStage->Offscreen()->GetBitmap(fImage));
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) SetPixel(x, y, kMarker);
        }
        fStage->StartForTesting(scene);
        fStage->Tick();
        fStage->Paint();
        fStage->Tick();
        // The clock has not moved since the stage was made, so tests count from 0. A failed ASSERT
        // leaves just this helper; the calling test goes on.
        ASSERT_EQ(fStage->TickMode(), 0);
        ASSERT_EQ(fStage->Now(), 0);
    }
    void TickAt(int32_t ms) {
        // The time is set, not added: TickAt(100) puts the clock at 50100 and runs one tick.
        // RunUntil and Input go on from the time noted in fLastTick.
        gClock = kClockStart + static_cast<uint32_t>(ms);
        fStage->Tick();
        fLastTick = ms;
    }
    // Ticks every 10 ms of stage time, the last one at `ms`.
    void RunUntil(int32_t ms) {
        // From 0, RunUntil(990) ticks at 10, 20 and so on up to 980, then at 990. The loop stops
        // short of `ms` so that the last time is not ticked twice, and an `ms` that is no multiple
        // of ten still gets its tick.
        for (int32_t t = fLastTick + 10; t < ms; t += 10) TickAt(t);
        TickAt(ms);
    }
    // The event, then two ticks: the one that handles it and the one that
    // makes the switch its command asked for.
    void Input(const MMStageEvent& event) {
        // An input costs 20 ms of stage time, which a test near a deadline must count: right after
        // StartWith its ticks fall at 10 and 20.
        fStage->PostInput(event);
        TickAt(fLastTick + 10);
        TickAt(fLastTick + 10);
    }
    void Click(int32_t x, int32_t y) {
        // The press is enough for the scenes: no release is posted.
        Input(MMStageEvent::Mouse(0, plat::Point{x, y}, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld));
    }

    uint32_t PixelAt(int32_t x, int32_t y) const {
        // The bytes lie in the order blue, green, red, so p[2] goes to the top: FF, 00, FF gives
        // 0xFF00FF. A fourth byte is not looked at.
        const uint8_t* p = fImage.PixelAddress(x, y);
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    void SetPixel(int32_t x, int32_t y, uint32_t rgb) {
        // The reverse of PixelAt; the casts keep the low eight bits of each shifted value.
        uint8_t* p = fImage.PixelAddress(x, y);
        p[0] = static_cast<uint8_t>(rgb);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb >> 16);
    }

    TempFolder fFolder;
    UUDirectory fScriptFolder;
    // Holds the stage and counts the quits asked of the window side, which the credits test
    // requires to stay at 0.
    CountingHost fHost;
    VantorStage* fStage = nullptr;
    MMBitmap fImage;
    // Stage time of the last tick in milliseconds, 0 until TickAt is first called.
    int32_t fLastTick = 0;
};

} // namespace

// --- Construction ----------------------------------------------------------------------------------

TEST_F(VantorStageTest, BuildsTheThreeScenesInOrderAndTwoChannelsOfItsOwn) {
    CountingApplication application;
    VantorStage* stage = MakeStage();
    std::vector<MMScene*> scenes;
    for (auto it = stage->Scenes().Begin(); it != stage->Scenes().End(); ++it) scenes.push_back(*it.Value());
    ASSERT_NE(stage->Intro(), nullptr);
    ASSERT_NE(stage->DesignScene(), nullptr);
    ASSERT_NE(stage->Credits(), nullptr);
    // Compared as one list, so that a missing, an extra and a misplaced scene all fail.
    EXPECT_EQ(scenes, (std::vector<MMScene*>{stage->Intro(), stage->DesignScene(), stage->Credits()}));
    EXPECT_NE(stage->DesignScene()->Catalog(), nullptr) << "made with the scene";
    EXPECT_EQ(stage->DesignScene()->CurrentProject(), nullptr) << "none before the scene starts";

    ASSERT_NE(stage->FirstChannel(), nullptr);
    ASSERT_NE(stage->SecondChannel(), nullptr);
    EXPECT_NE(stage->FirstChannel(), stage->SecondChannel());
    EXPECT_EQ(stage->SurfaceBounds(), UUBox::UUBoxBaseZero()) << "no window surface before the start";

    stage->BeginIntroScene();
    // No tick has run, so the intro is pending and not yet current.
    EXPECT_EQ(stage->PendingScene(), stage->Intro());
    EXPECT_EQ(stage->StageThreadHandle(), 0u) << "no stage thread";
}

TEST_F(VantorStageTest, CursorTypesNameTheStandardCursorsTheOwnedOnesOrElseTheArrow) {
    VantorStage* stage = MakeStage();
    MMStageCursors* state = stage->CursorState();
    ASSERT_NE(state, nullptr);
    // The owned cursor of each resource, found by its resource number.
    auto owned = [stage](int32_t resource) -> MMCursor* {
        // The search goes by number because the slots do not follow the numbers: slot 1 holds 130.
        // A resource in no slot gives null, which the ASSERT in the loop below catches.
        for (int32_t slot = 0; slot < VantorStage::kCursorCount; ++slot) {
            if (stage->CursorType(slot) == resource) return stage->OwnedCursor(slot);
        }
        return nullptr;
    };
    // The owned range is tried at its edges: 127 and 135 lie just outside 128 to 134 and give the
    // arrow. 131 could not load, yet its own cursor is expected and not the arrow.
    const struct {
        int32_t type;
        MMCursor* expected;
    } cases[] = {
        {800, state->ArrowCursor()}, {801, state->TextCursor()}, {802, state->WaitCursor()},
        {803, state->NoCursor()},    {128, owned(128)},          {129, owned(129)},
        {130, owned(130)},           {131, owned(131)},          {132, owned(132)},
        {133, owned(133)},           {134, owned(134)},          {999, state->ArrowCursor()},
        {0, state->ArrowCursor()},   {127, state->ArrowCursor()}, {135, state->ArrowCursor()},
        {-1, state->ArrowCursor()},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.expected, nullptr) << c.type;
        EXPECT_EQ(stage->CursorForType(c.type), c.expected) << "type " << c.type;
    }
    // The slots hold the seven resources in the edition's order.
    for (int32_t slot = 0; slot < VantorStage::kCursorCount; ++slot) {
        EXPECT_EQ(stage->CursorType(slot), VantorStage::kCursorResources[slot]);
    }
    // A literal number, because the loop above compares the slots with the class's own table and
    // would follow a reordering of it.
    EXPECT_EQ(stage->CursorType(1), 130);
    // The slots run from 0 to kCursorCount - 1; the first number past either end gives null.
    EXPECT_EQ(stage->OwnedCursor(VantorStage::kCursorCount), nullptr);
    EXPECT_EQ(stage->OwnedCursor(-1), nullptr);
}

TEST_F(VantorStageTest, ACursorThatCannotLoadStaysWithoutShapeAndIsRecorded) {
    VantorStage* stage = MakeStage();
    // SetUp cleared the state, so this code was recorded while the stage was built.
    EXPECT_EQ(AFErrorState::Code(), AFE_BAD_CURSOR) << "resource " << kMissingCursor << " is missing";
    for (int32_t slot = 0; slot < VantorStage::kCursorCount; ++slot) {
        MMOwningCursor* cursor = stage->OwnedCursor(slot);
        ASSERT_NE(cursor, nullptr) << slot;
        ASSERT_NE(cursor->CursorHandle(), nullptr) << slot;
        // A failed load leaves the cursor object and its handle in place, just not loaded, which
        // is why CursorForType can still hand it out.
        EXPECT_EQ(cursor->CursorHandle()->IsLoaded(), stage->CursorType(slot) != kMissingCursor)
            << "resource " << stage->CursorType(slot);
    }
}

TEST_F(VantorStageTest, CommandZeroIsAlwaysBoundOthersAsTheStageBindsThem) {
    VantorStage* stage = MakeStage();
    EXPECT_TRUE(stage->IsCommandBound(0));
    EXPECT_FALSE(stage->IsCommandBound(1));
    EXPECT_FALSE(stage->IsCommandBound(-1));
    // A command can be bound before a scene has started: this test runs no tick.
    stage->BindCommand(1, stage->MakeCreditsSceneCommand());
    EXPECT_TRUE(stage->IsCommandBound(1));
    stage->UnbindCommand(1);
    stage->UnbindCommand(0);
    EXPECT_FALSE(stage->IsCommandBound(1));
    EXPECT_TRUE(stage->IsCommandBound(0)) << "not even unbinding takes it away";
}

TEST_F(VantorStageTest, BoundSceneCommandsChangeToTheirScenes) {
    CountingApplication application;
    VantorStage* stage = MakeStage();
    StartWith(stage->DesignScene());
    EXPECT_EQ(stage->SurfaceBounds(), UUBox(0, 0, 0, 0)) << "a window surface without window has no area";
    stage->BindCommand(7, stage->MakeCreditsSceneCommand());
    Input(MMStageEvent::Command(0, 7));
    EXPECT_EQ(stage->CurrentScene(), stage->Credits());
    stage->BindCommand(8, stage->MakeDesignSceneCommand());
    Input(MMStageEvent::Command(0, 8));
    EXPECT_EQ(stage->CurrentScene(), stage->DesignScene());
    Input(MMStageEvent::Command(0, 0)); // a photo notice the scene does not take: nothing
    EXPECT_EQ(stage->CurrentScene(), stage->DesignScene());
}

// --- The intro ----------------------------------------------------------------------------------

TEST_F(VantorStageTest, IntroPlaysOverABlackStageAndGoesToTheDesignSceneWhenItEnds) {
    CountingApplication application;
    VantorStage* stage = MakeStage();
    StartWith(stage->Intro());
    EXPECT_EQ(stage->CurrentScene(), stage->Intro());
    // Two opposite corners and a point near the middle; all three held the marker before StartWith
    // painted.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, kHeight - 1}, std::pair{100, 70}}) {
        EXPECT_EQ(PixelAt(x, y), 0x000000u) << x << "," << y;
    }

    RunUntil(kAnimationEndMs - 10);
    EXPECT_EQ(stage->CurrentScene(), stage->Intro()) << "the animation still plays";
    // Ticks at 1000, 1010, 1020 and 1030: the animation ends at the first, and the others leave
    // room for the change of scene.
    RunUntil(kAnimationEndMs + 30);
    EXPECT_EQ(stage->CurrentScene(), stage->DesignScene());
    EXPECT_EQ(stage->Intro()->Molecules().Count(), 0) << "the intro's molecules went with its Stop";
    EXPECT_NE(stage->DesignScene()->CurrentProject(), nullptr)
        << "without a project on the command line the design scene builds the default project";
    EXPECT_EQ(application.fQuits, 0);
}

TEST_F(VantorStageTest, AClickOrTheSpaceBarSkipsTheIntroOtherKeysDoNothing) {
    CountingApplication application;
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "click" : "space");
        VantorStage* stage = RemakeStage();
        StartWith(stage->Intro());
        // The four inputs below take 20 ms each, from 100 to 180, and the one that skips ends at
        // 200. The check against 1000 thus shows that the input changed the scene and not the
        // animation's end.
        TickAt(100);
        Input(MMStageEvent::Character(0, 'a', 0));
        Input(MMStageEvent::Key(0, 7));
        Input(MMStageEvent::Character(0, ' ', 0x81)); // a double-byte character is not the space
        Input(MMStageEvent::Key(0, ' '));             // a key of the key table, not a character
        EXPECT_EQ(stage->CurrentScene(), stage->Intro());
        if (how == 0) {
            // Near the top right corner, at (195, 5): the click need not hit anything in
            // particular.
            Click(kWidth - 5, 5);
        } else {
            Input(MMStageEvent::Character(0, ' ', 0));
        }
        EXPECT_EQ(stage->CurrentScene(), stage->DesignScene());
        EXPECT_LT(fLastTick, kAnimationEndMs);
    }
    EXPECT_EQ(application.fQuits, 0);
}

TEST_F(VantorStageTest, IsPlainSpaceTakesOnlyTheTypedSpace) {
    EXPECT_TRUE(IsPlainSpace(MMStageEvent::Character(0, ' ', 0).fPayload));
    EXPECT_FALSE(IsPlainSpace(MMStageEvent::Character(0, 'x', 0).fPayload));
    EXPECT_FALSE(IsPlainSpace(MMStageEvent::Character(0, ' ', 0x82).fPayload));
    EXPECT_FALSE(IsPlainSpace(MMStageEvent::Key(0, 32).fPayload));
    // A key event with the space's code 0x20 put in at bit 16 is still no typed space, so a test
    // of those bits alone would not do.
    EXPECT_FALSE(IsPlainSpace(MMStageEvent::Key(0, 5).fPayload | (uint32_t{' '} << 16)));
}

// --- The credits --------------------------------------------------------------------------------

TEST_F(VantorStageTest, CreditsQuitTheProgramWhenTheyEndOrAtOnceOnAClickOrTheSpaceBar) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how == 0 ? "end" : how == 1 ? "click" : "space");
        // Made anew in each round, so that fQuits starts at 0 and the check for exactly 1 holds
        // for each of the three ways.
        CountingApplication application;
        VantorStage* stage = RemakeStage();
        StartWith(stage->Credits());
        EXPECT_EQ(PixelAt(10, 10), 0x000000u) << "over a black stage";
        Input(MMStageEvent::Character(0, 'q', 0));
        EXPECT_EQ(application.fQuits, 0);
        if (how == 0) {
            RunUntil(kAnimationEndMs - 10);
            EXPECT_EQ(application.fQuits, 0);
            RunUntil(kAnimationEndMs + 30);
        } else if (how == 1) {
            Click(3, kHeight - 3);
        } else {
            Input(MMStageEvent::Character(0, ' ', 0));
        }
        // Exactly one: in the first round, ticks follow the end up to 1030 and must not quit
        // again.
        EXPECT_EQ(application.fQuits, 1);
        EXPECT_EQ(fHost.fQuits, 0) << "the application quits, not the stage window";
        // The counted Quit ends nothing, so the credits are still the current scene.
        EXPECT_EQ(stage->CurrentScene(), stage->Credits());
    }
}

TEST_F(VantorStageTest, EnteringEitherSceneClearsTheUnsavedFlagSoClosingAsksNothing) {
    EditionTexts texts(kTexts);
    for (int which = 0; which < 2; ++which) {
        CountingApplication application;
        DialogLog log;
        VantorStage* stage = RemakeStage();
        // Set after the stage is built and before the scene starts, so the start must be what
        // clears it.
        application.SetUnsavedFlag(true);
        // The cast gives both branches one type; without it the operator would have pointers to
        // two different scene classes.
        StartWith(which == 0 ? static_cast<MMBaseScene*>(stage->Intro()) : stage->Credits());
        EXPECT_TRUE(application.ConfirmDiscard()) << which;
        EXPECT_TRUE(log.Lines().empty()) << "no question was asked";
    }
}

TEST_F(VantorStageTest, IntroAndCreditsShowTheEditionsOwnNameFromItsTextTable) {
    // Two names, so that a name fixed in the scenes themselves would fail in at least one round.
    for (const char* name : {"Korvad Folivant", "Plinkoro Folivant"}) {
        EditionTexts texts(std::string("1, \"") + name + "\"\n");
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(std::string(name) + (which == 0 ? " intro" : " credits"));
            CountingApplication application;
            VantorStage* stage = RemakeStage();
            MMBaseScene* scene = which == 0 ? static_cast<MMBaseScene*>(stage->Intro()) : stage->Credits();
            StartWith(scene);
            int32_t shown = 0;
            for (auto it = scene->Molecules().Begin(); it != scene->Molecules().End(); ++it) {
                // A molecule that is not visual, or whose visual is not a point text, is passed
                // over: the casts give null for both.
                auto* molecule = dynamic_cast<MMVisualMolecule*>(*it.Value());
                auto* text = molecule ? dynamic_cast<MMPointTextVisual*>(molecule->Visual()) : nullptr;
                if (!text) continue;
                EXPECT_STREQ(text->Text(), name);
                ++shown;
            }
            // Without this check a scene without text would pass, as the loop would have compared
            // nothing.
            EXPECT_GT(shown, 0) << "the edition's name is shown";
        }
    }
}

// --- The data disc ---------------------------------------------------------------------------

// The program's string resources that locate the data: the disc's label
// and a picture file that is not in the program folder, so that the data is
// looked for on the disc.
const plat::StringResource kStrings[] = {
    {475, "FENKFO"},
    {static_cast<uint16_t>(476000 & 0xFFFF), "VantorStageTest-pictures.mmp"},
};
// Resource numbers have 16 bits, so the second string is filed under 476000 & 0xFFFF, which is
// 476000 - 7 * 65536 = 17248. The registration below lasts for the whole program, the tests above
// included.
const plat::ResourceTable kResources{kStrings, sizeof kStrings / sizeof kStrings[0], nullptr, 0, 0, 0};
plat::ResourceRegistration gResourceRegistration(kResources);

class VantorStageDiscTest : public VantorStageTest {
protected:
    void TearDown() override {
        // The volumes are not part of the fixture and would still be there for the next test. The
        // base's TearDown must be called by hand, since this one replaces it.
        plat::ClearTestVolumes();
        VantorStageTest::TearDown();
    }
    // The disc as a labelled folder of that type, found by the application.
    void InsertDisc(CountingApplication& application, plat::VolumeType type) {
        // A folder inside the temporary one, so that TakeOutDisc can remove it and a later
        // InsertDisc can make it again. The closing slash matters: the disc root is compared with
        // this very text.
        fDisc = fDiscFolder.Path() + "disc/";
        std::filesystem::create_directories(fDisc);
        plat::AddTestVolume("FENKFO", fDisc, type);
        // The volume must be there before the application looks for it, and tests call this before
        // the stage starts, whose first tick already looks.
        ASSERT_TRUE(application.FindDataDisc());
        ASSERT_TRUE(application.DataFromDisc());
        ASSERT_STREQ(application.DiscRoot().Text(), fDisc.c_str());
    }
    // Just the folder goes; the volume stays registered under its label.
    void TakeOutDisc() { std::filesystem::remove_all(fDisc); }

    TempFolder fDiscFolder;
    std::string fDisc;
};

TEST_F(VantorStageDiscTest, AGoneDiscIsAskedForOnceASecondOkLooksAgainCancelQuits) {
    EditionTexts texts(kTexts);
    CountingApplication application;
    InsertDisc(application, plat::VolumeType::kCdRom);
    // One answer for each expected box, in order: two OKs that find the disc still gone, then the
    // Cancel that gives up.
    const std::string script = "messagebox ok\nmessagebox ok\nmessagebox cancel\n";
    DialogLog log(&script);
    VantorStage* stage = MakeStage();
    StartWith(stage->DesignScene()); // the first look, at stage time 0, finds it
    RunUntil(300);
    TakeOutDisc();
    RunUntil(990);
    EXPECT_TRUE(log.Lines().empty()) << "no second look within the second";
    EXPECT_EQ(application.fQuits, 0);
    // A single tick, as the last one was at 990: all three boxes come from this one look at 1000.
    RunUntil(1000);
    const std::string line = frameworktest::MessageBoxLine("information", "ok-cancel", "Fenk Folivant",
                                                           "Please insert the Fenk Folivant CD.", "ok");
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u) << "OK looks again at once";
    EXPECT_EQ(lines[0], line);
    EXPECT_EQ(lines[1], line);
    EXPECT_NE(lines[2].find("-> cancel"), std::string::npos) << lines[2];
    EXPECT_EQ(application.fQuits, 1);

    // Three more seconds, long enough for further looks at one a second.
    RunUntil(4000);
    EXPECT_EQ(log.Lines().size(), 3u) << "given up: not asked again while the program ends";
    EXPECT_EQ(application.fQuits, 1);
}

TEST_F(VantorStageDiscTest, ADiscThatStaysInOrIsNotRemovableIsNeverAskedFor) {
    EditionTexts texts(kTexts);
    // Each round changes one condition of the test above: first the CD stays in, then the data
    // goes but its volume is of a fixed type.
    for (const bool takeOut : {false, true}) {
        SCOPED_TRACE(takeOut ? "data on a fixed volume that goes" : "the disc stays in");
        CountingApplication application;
        // The second round uses the same label and path, so the first round's CD volume must go or
        // it could be found instead.
        plat::ClearTestVolumes();
        InsertDisc(application, takeOut ? plat::VolumeType::kFixed : plat::VolumeType::kCdRom);
        DialogLog log;
        VantorStage* stage = RemakeStage();
        StartWith(stage->DesignScene());
        if (takeOut) TakeOutDisc();
        // Past the looks due at 1000, 2000 and 3000.
        RunUntil(3500);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(application.fQuits, 0);
    }
}

TEST_F(VantorStageDiscTest, DataInTheProgramFolderIsNeverAskedFor) {
    EditionTexts texts(kTexts);
    CountingApplication application; // the data is not looked for: not from the disc
    DialogLog log;
    VantorStage* stage = MakeStage();
    StartWith(stage->DesignScene());
    RunUntil(3000);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(application.fQuits, 0);
}

// --- The window -----------------------------------------------------------------------------------

namespace {

const AFWindowClass& StageWindowClass() {
    // Built at the first call and kept to the program's end, because window descriptions hold its
    // address.
    static const AFWindowClass sClass = [] {
        AFWindowClass windowClass;
        windowClass.fClassName = "VantorStageTestClass";
        return windowClass;
    }();
    return sClass;
}

AFWindowDescription StageWindowDescription() {
    AFWindowDescription description;
    description.fClass = &StageWindowClass();
    // 420 - 20 by 330 - 30 gives 400 x 300, the size the thread test gives its stage.
    description.fBox = UUBox(20, 30, 420, 330);
    return description;
}

// Pumps the UI thread until the stage thread's start-up is over (its id is
// kept last) and its control exists; the watchdog turns a hang into a failure.
void PumpUntilStarted(VantorStageWindow* window, VantorStage* stage) {
    plat::Message message;
    while (stage->StageThreadHandle() == 0 || !window->StageControl()) {
        // Messages are taken out as they are dispatched; with none waiting, the yield lets the
        // stage thread get on.
        if (plat::PeekNextMessage(message, {}, plat::PeekAction::kRemove)) {
            plat::DispatchToWindow(message);
        } else {
            ALYield();
        }
    }
}

} // namespace

TEST_F(VantorStageTest, TheWindowAsksBeforeClosingWithUnsavedChanges) {
    EditionTexts texts(kTexts);
    CountingApplication application;
    auto* window = new VantorStageWindow(StageWindowDescription());
    ASSERT_NE(window->Handle(), plat::kNoWindow);
    EXPECT_NE(window->RichEdit(), nullptr);
    // The window has its rich edit from the start but no stage, and CanClose is asked without one.
    EXPECT_EQ(window->ThemedStage(), nullptr);

    application.SetUnsavedFlag(false);
    {
        DialogLog log;
        EXPECT_TRUE(window->CanClose());
        EXPECT_TRUE(log.Lines().empty());
    }
    application.SetUnsavedFlag(true);
    // Cancel keeps the window open, and "no" lets it close without saving. CanClose just answers:
    // the window is still there after a true and is deleted by hand below.
    for (const auto& [answer, closes] : {std::pair{"cancel", false}, std::pair{"no", true}}) {
        const std::string script = std::string("messagebox ") + answer + "\n";
        DialogLog log(&script);
        EXPECT_EQ(window->CanClose(), closes) << answer;
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("Do you want to save"), std::string::npos) << log.Lines()[0];
    }
    delete window;
}

TEST_F(VantorStageTest, TheStageThreadAndEveryActivationGiveTheKeyboardFocusToTheStage) {
    plat::SetMillisecondSourceForTesting(nullptr); // the stage thread runs on the real clock
    CountingApplication application;
    auto* window = new VantorStageWindow(StageWindowDescription());
    // The focus is taken away before each step, so that a control found with it later got it from
    // the call under test.
    plat::SetFocusWindow(plat::kNoWindow);
    window->WindowActivated();
    EXPECT_EQ(plat::FocusWindow(), plat::kNoWindow) << "no stage control yet";

    // Without a thread mode argument the stage gets a real thread. It is already the window's
    // stage before Start is called.
    auto* stage = new VantorStage(window, UUBox(0, 0, 400, 300));
    EXPECT_EQ(window->ThemedStage(), stage);
    // The design scene shows nothing, so the stage thread stays idle.
    stage->Start(stage->DesignScene());
    PumpUntilStarted(window, stage);
    const plat::WindowHandle control = window->StageControl()->Handle();
    ASSERT_NE(control, plat::kNoWindow);
    EXPECT_EQ(plat::FocusWindow(), control) << "taken at the stage thread's start-up";
    const uint32_t stageThread = stage->StageThreadHandle();
    EXPECT_NE(stageThread, 0u);
    // The stage runs on a thread of its own, while the checks here run on the UI thread.
    EXPECT_NE(stageThread, plat::CurrentThreadId());

    plat::SetFocusWindow(plat::kNoWindow);
    window->AppActivated();
    EXPECT_EQ(plat::FocusWindow(), control);

    plat::SetFocusWindow(plat::kNoWindow);
    window->WindowActivated();
    EXPECT_EQ(plat::FocusWindow(), control);

    delete window; // the quit handshake ends the stage thread, then the stage goes
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

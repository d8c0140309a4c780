/*
 * Checks molecules against a real stage that has neither window nor thread, by looking at what the
 * scene, the top enclosure, the dirty area and a shared log hold after each step. The fixture
 * makes one stage and one scene, and a test then hangs molecules on that scene, which owns those
 * made with new until the test deletes them. With no thread running, posted commands wait for
 * RunScheduler, and the dirty area keeps growing until Settle clears it. The probe classes add log
 * lines, counters or deletion flags, so that calls and destructions inside the engine can be
 * checked in order.
 */
#include "engine/MMMolecule.h"

#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMScene.h"
#include "engine/MMSoundManager.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "foundation/MMThreadScheduler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using stagefixture::Log;
using stagefixture::Strings;

// Boxes read left, top, right, bottom, so this one is 320 wide and 240 high. The dialog test also
// expects its blocker to have exactly these bounds.
constexpr UUBox kStageBox{0, 0, 320, 240};
const MMColor kRed = MMColor::MMColorFromRGB(255, 0, 0);

// A scene whose Start runs what the test gives it.
class TestScene : public MMScene {
public:
    // Without a builder fBuild stays empty. Start has to test for that, because calling an empty
    // std::function throws.
    TestScene(MMStage* stage, std::function<void(MMBaseScene*)> build = nullptr)
        : MMScene(stage), fBuild(std::move(build)) {}
    void Start() override {
        if (fBuild) fBuild(this);
    }

private:
    std::function<void(MMBaseScene*)> fBuild;
};

// A child scene that records its life and what reaches it.
class ProbeChildScene : public MMChildScene {
public:
    // The builder runs inside Start, after the log line, and can put molecules on the child scene.
    // The log is held by reference and has to outlive the scene.
    ProbeChildScene(Log& log, std::function<void(MMBaseScene*)> build = nullptr)
        : fLog(log), fBuild(std::move(build)) {}
    // This body runs before the base destructor, so whatever is logged ahead of "child.~" was
    // already gone when the child scene's own destruction began.
    ~ProbeChildScene() override { fLog.Add("child.~"); }
    void Start() override {
        fLog.Add("child.Start");
        if (fBuild) fBuild(this);
    }
    void Stop() override {
        // Logged before the base Stop, so that anything torn down by the base appears after
        // "child.Stop" in the log.
        fLog.Add("child.Stop");
        MMChildScene::Stop();
    }
    // The notification overrides from here to AfterTick record the call and leave out the base
    // versions, so each notification adds exactly one line.
    void AppActivated() override { fLog.Add("child.AppActivated"); }
    void AppDeactivated() override { fLog.Add("child.AppDeactivated"); }
    void WindowActivated() override { fLog.Add("child.WindowActivated"); }
    void WindowDeactivated() override { fLog.Add("child.WindowDeactivated"); }
    void Pause() override { fLog.Add("child.Pause"); }
    void Resume() override { fLog.Add("child.Resume"); }
    void Tick() override { fLog.Add("child.Tick"); }
    void AfterTick() override { fLog.Add("child.AfterTick"); }

private:
    Log& fLog;
    std::function<void(MMBaseScene*)> fBuild;
};

// Start adds nothing, which leaves the dialog without visuals of its own. A hit test at any point
// of the stage therefore passes through it to the blocker.
class ProbeDialogScene : public MMDialogScene {
public:
    void Start() override {}
};

// A molecule that counts DoSetVisibility and takes what it is told to.
class ProbeMolecule : public stagefixture::LoggingMolecule {
public:
    using LoggingMolecule::LoggingMolecule;

    int32_t fVisibilityChanges = 0;

protected:
    // Counts the calls that get past the check in SetVisibility, then hands on to MMMolecule's
    // version so that the molecule still behaves normally.
    void DoSetVisibility(MMVisual::Visibility visibility) override {
        ++fVisibilityChanges;
        MMMolecule::DoSetVisibility(visibility);
    }
};

// A push-button interpreter that notes its deletion.
class NotedInterpreter : public MMPushButtonInterpreter {
public:
    // The flag belongs to the test and is written by the destructor, so it has to live longer than
    // the interpreter. It is not reset here; the test starts it at false.
    NotedInterpreter(MMStage* stage, MMVisual* visual, bool* deleted)
        : MMPushButtonInterpreter(stage, visual), fDeleted(deleted) {}
    ~NotedInterpreter() override { *fDeleted = true; }

private:
    bool* fDeleted;
};

// A headless stage without window or thread, with one full scene on it.
class MMMoleculeTest : public ::testing::Test {
protected:
    // The empty owners stand for parts the test does not supply. A top enclosure exists all the
    // same, and Top() relies on it. The stage comes first because the scene's constructor takes a
    // pointer to it.
    MMMoleculeTest() {
        fStage.Set(new MMStage(nullptr, kStageBox, 32, UUOwned<MMSoundManager>(), UUOwned<MMTopEnclosure>(),
                               UUOwned<MMThreadScheduler>(), UUOwned<MMStageCursors>(),
                               MMStage::ThreadMode::kWithoutThreadForTesting));
        fScene = new TestScene(fStage.Get()); // the stage deletes it
    }
    // A destructor body runs before the members are destroyed, so the scene is stopped while the
    // stage and the log are still whole.
    ~MMMoleculeTest() override { fScene->Stop(); }

    MMTopEnclosure* Top() const { return fStage->TopEnclosure(); }
    // Compares addresses and does not look into the visual it is given, so a test can also ask
    // about one whose molecule has just been deleted.
    bool InTop(const MMVisual* visual) const {
        for (auto it = Top()->Visuals().Begin(); it != Top()->Visuals().End(); ++it) {
            if (*it.Value() == visual) return true;
        }
        return false;
    }
    // Draws and shows what changed so far, as a tick does, so that the dirty
    // area holds only later changes.
    void Settle() {
        fStage->Redraw();
        fStage->Present();
    }

    // Declared before fStage on purpose: members are destroyed in reverse order, so the log is
    // still there when the stage deletes the scene and the remaining molecules write their last
    // lines.
    Log fLog;
    UUOwned<MMStage> fStage;
    TestScene* fScene;
};

// --- the base molecule ------------------------------------------------------------------------

TEST_F(MMMoleculeTest, JoinsItsSceneAndLeavesItWhenDeleted) {
    auto* a = new ProbeMolecule(fScene, "a", fLog);
    auto* b = new ProbeMolecule(fScene, "b", fLog);
    EXPECT_EQ(a->Scene(), fScene);
    EXPECT_EQ(a->Stage(), fStage.Get());
    EXPECT_EQ(a->Enclosure(), Top());
    EXPECT_EQ(a->Visibility(), MMVisual::kShown);
    EXPECT_FALSE(a->IsHidden());
    EXPECT_FALSE(a->IsFocused());
    EXPECT_TRUE(a->IsOwnedByScene());
    // Molecules are listed in the order they joined. Deleting a moves b to the front, and b stays
    // behind for the scene to delete.
    ASSERT_EQ(fScene->Molecules().Count(), 2);
    EXPECT_EQ(fScene->Molecules().Front(), a);
    delete a;
    ASSERT_EQ(fScene->Molecules().Count(), 1);
    EXPECT_EQ(fScene->Molecules().Front(), b);
}

TEST_F(MMMoleculeTest, SetVisibilityActsOnlyOnAChange) {
    auto* m = new ProbeMolecule(fScene, "m", fLog);
    // A new molecule is already shown, so this is no change and the count stays 0. Of the two
    // hides below only the first counts, which makes 1.
    m->SetVisibility(MMVisual::kShown);
    EXPECT_EQ(m->fVisibilityChanges, 0);
    m->SetVisibility(MMVisual::kHidden);
    m->SetVisibility(MMVisual::kHidden);
    EXPECT_EQ(m->fVisibilityChanges, 1);
    EXPECT_TRUE(m->IsHidden());
}

TEST_F(MMMoleculeTest, KeysAndCommandsAreNotTakenByDefault) {
    // Lives on the stack, so it leaves the scene at the end of the test body, before the fixture
    // stops the scene and the stage deletes it.
    MMMolecule plain(fScene);
    EXPECT_FALSE(plain.KeyDown(13));
    EXPECT_FALSE(plain.Command(5));
    // Focus is told to the molecule directly here, without the scene. A focused molecule names
    // itself as the target, an unfocused one names none.
    plain.FocusGained();
    EXPECT_EQ(plain.FocusTarget(), &plain);
    plain.FocusLost();
    EXPECT_EQ(plain.FocusTarget(), nullptr);
}

TEST_F(MMMoleculeTest, CommandsShowHideAndFocusWhenTheyRun) {
    auto* m = new MMVisualMolecule(fScene, UUOwned<MMVisual>(new MMSolidBoxVisual(UUBox{0, 0, 8, 8}, kRed, 1)));
    UUOwned<MMCommand> hide = m->MakeHideCommand();
    UUOwned<MMCommand> show = m->MakeShowCommand();
    UUOwned<MMCommand> focus = m->MakeFocusCommand();
    ASSERT_TRUE(hide.IsSet() && show.IsSet() && focus.IsSet());
    EXPECT_STREQ(hide->Name().Text(), "SetInvisible molecule");
    EXPECT_STREQ(show->Name().Text(), "SetVisible molecule");
    EXPECT_STREQ(focus->Name().Text(), "Focus molecule");

    // Posted, nothing happens until the scheduler runs them.
    hide->Post();
    focus->Post(); // the scene is not even on the stage
    EXPECT_FALSE(m->IsHidden());
    EXPECT_EQ(fScene->Focus(), nullptr);
    // Runs both posted commands in this one call: the hide reaches the molecule and its visual,
    // and the focus command sets the scene's focus.
    fStage->RunScheduler();
    EXPECT_TRUE(m->IsHidden());
    EXPECT_FALSE(m->Visual()->IsShown());
    EXPECT_EQ(fScene->Focus(), m);

    // A clone does the same; the posted command stays with its owner.
    UUOwned<MMCommand> clone = show->Clone();
    ASSERT_TRUE(clone.IsSet());
    EXPECT_STREQ(clone->Name().Text(), "SetVisible molecule");
    // Execute acts at once, without Post or the scheduler.
    clone->Execute();
    EXPECT_FALSE(m->IsHidden());
    // The same command object is posted a second time: running it did not use it up.
    hide->Post();
    fStage->RunScheduler();
    EXPECT_TRUE(m->IsHidden());
}

// --- visual molecules -------------------------------------------------------------------------

TEST_F(MMMoleculeTest, VisualMoleculePlacesItsVisualAndRemovesItWhenDeleted) {
    auto* m = new MMVisualMolecule(fScene, UUOwned<MMVisual>(new MMSolidBoxVisual(UUBox{10, 20, 30, 40}, kRed, 4)));
    MMVisual* visual = m->Visual();
    EXPECT_TRUE(InTop(visual));
    EXPECT_EQ(visual->Enclosure(), Top());
    EXPECT_EQ(m->Layer(), 4);
    EXPECT_EQ(m->Position(), UUPoint(10, 20));
    m->SetLayer(7);
    // Moving keeps the size: the 20 by 20 box {10, 20, 30, 40} becomes {50, 60, 70, 80}.
    m->SetPosition(UUPoint(50, 60));
    EXPECT_EQ(visual->Depth(), 7);
    EXPECT_EQ(visual->Bounds(), (UUBox{50, 60, 70, 80}));
    // Adding and moving the visual have already dirtied this area. Without clearing it here, the
    // check after the deletion would pass even if deleting repainted nothing.
    Settle();
    delete m;
    EXPECT_EQ(Top()->Visuals().Count(), 0);
    // Its last area is repainted.
    EXPECT_TRUE(fStage->DirtyArea().CoversBox(UUBox{50, 60, 70, 80}));
}

TEST_F(MMMoleculeTest, HidingRepaintsTheVisualsAreaOnce) {
    auto* m = new MMVisualMolecule(fScene, UUOwned<MMVisual>(new MMSolidBoxVisual(UUBox{10, 10, 20, 20}, kRed, 1)));
    // Clears the area dirtied by adding the visual, so that the empty check below really tests the
    // call that changes nothing.
    Settle();
    m->SetVisibility(MMVisual::kShown);
    EXPECT_TRUE(fStage->DirtyArea().IsEmpty());
    m->SetVisibility(MMVisual::kHidden);
    EXPECT_FALSE(m->Visual()->IsShown());
    // Compared for equality, not just coverage: hiding dirties the visual's own box and nothing
    // around it.
    EXPECT_EQ(fStage->DirtyArea().Bounds(), (UUBox{10, 10, 20, 20}));
    Settle();
    m->SetVisibility(MMVisual::kHidden);
    EXPECT_TRUE(fStage->DirtyArea().IsEmpty());
}

TEST_F(MMMoleculeTest, MouseVisualMoleculesAttachTheirInterpreter) {
    // The three ways to make one: from a command, an interpreter and a box,
    // an interpreter and a visual.
    auto* fromCommand = new MMMouseVisualMolecule(fScene, UUOwned<MMCommand>(), UUBox{0, 0, 10, 10}, 2, nullptr);
    auto* fromInterpreter = new MMMouseVisualMolecule(
        fScene, UUOwned<MMStandardMouseInterpreter>(new MMSingleEventInterpreter(fStage.Get())), UUBox{20, 0, 30, 10},
        3);
    auto* fromVisual = new MMMouseVisualMolecule(
        fScene, UUOwned<MMStandardMouseInterpreter>(new MMSingleEventInterpreter(fStage.Get())),
        UUOwned<MMVisual>(new MMSolidBoxVisual(UUBox{40, 0, 50, 10}, kRed, 4)));
    for (MMMouseVisualMolecule* m : {fromCommand, fromInterpreter, fromVisual}) {
        // Holds for the first form too, which was given an empty command: it still makes an
        // interpreter.
        ASSERT_NE(m->Interpreter(), nullptr);
        EXPECT_EQ(m->Visual()->MouseInterpreter(), m->Interpreter());
        EXPECT_TRUE(InTop(m->Visual()));
    }
    EXPECT_EQ(fromInterpreter->Visual()->Bounds(), (UUBox{20, 0, 30, 10}));
    EXPECT_EQ(fromInterpreter->Layer(), 3);
    // The point (25, 5) lies in the box {20, 0, 30, 10} alone; the other two span 0 to 10 and 40
    // to 50 across. The answer also carries the enclosure in which the visual was found.
    MMMouseTarget target = fScene->InterpreterAt(MMStageEvent::Mouse(0, plat::Point{25, 5}, 0));
    EXPECT_EQ(target.fInterpreter, fromInterpreter->Interpreter());
    EXPECT_EQ(target.fEnclosure, Top());
}

TEST_F(MMMoleculeTest, HidingAMouseVisualMoleculeGivesBackTheMouse) {
    auto* m = new MMMouseVisualMolecule(fScene, UUOwned<MMCommand>(), UUBox{0, 0, 10, 10}, 2, nullptr);
    // Makes the interpreter current by hand, in place of a mouse event over the visual.
    fStage->SetMouseInterpreter(m->Interpreter(), Top());
    ASSERT_EQ(fStage->MouseInterpreter(), m->Interpreter());
    m->SetVisibility(MMVisual::kHidden);
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_FALSE(m->Visual()->IsShown());
}

TEST_F(MMMoleculeTest, DeletingTheMoleculeUnderTheMouseLeavesTheStageNoInterpreter) {
    auto* m = new MMMouseVisualMolecule(fScene, UUOwned<MMCommand>(), UUBox{0, 0, 10, 10}, 2, nullptr);
    fStage->SetMouseInterpreter(m->Interpreter(), Top());
    // The molecule takes its interpreter with it, so the stage has to drop its pointer during the
    // deletion or it would be left pointing at freed memory.
    delete m;
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_EQ(Top()->Visuals().Count(), 0);
}

TEST_F(MMMoleculeTest, PictureMoleculesPlaceAPictureVisual) {
    auto* empty = new MMPictureMolecule(fScene, UUPoint(5, 6), 8);
    auto* byId = new MMPictureMolecule(fScene, -1, UUPoint(7, 8), 9); // -1: no picture
    auto* byHandle = new MMPictureMolecule(fScene, MMPictureHandle(), UUPoint(1, 2), 3);
    auto* given = new MMPictureMolecule(fScene, UUOwned<MMVisual>(new MMPictureVisual(UUPoint(3, 4), 1)));
    for (MMPictureMolecule* m : {empty, byId, byHandle, given}) {
        ASSERT_NE(m->Visual(), nullptr);
        EXPECT_TRUE(InTop(m->Visual()));
        // Without a picture the bounds are the zero box, whatever position was given. Position and
        // depth are kept all the same, as the checks on byId show.
        EXPECT_EQ(m->Visual()->Bounds(), UUBox::UUBoxBaseZero()); // no picture
    }
    EXPECT_EQ(byId->Visual()->Position(), UUPoint(7, 8));
    EXPECT_EQ(byId->Visual()->Depth(), 9);
    byId->SetVisibility(MMVisual::kHidden);
    EXPECT_FALSE(byId->Visual()->IsShown());
    delete byId;
    // Four molecules placed one visual each, and deleting byId takes away its own: 4 - 1 = 3.
    EXPECT_EQ(Top()->Visuals().Count(), 3);
}

TEST_F(MMMoleculeTest, PictureButtonMoleculeUsesAPushButtonInterpreter) {
    // Neither pictures (-1 twice) nor an interpreter are given, so the molecule has to make the
    // interpreter itself and aim it at its visual.
    auto* made = new MMPictureButtonMolecule(fScene, UUPoint(10, 10), -1, -1, UUOwned<MMCommand>(), 5, nullptr,
                                             UUOwned<MMPushButtonInterpreter>());
    ASSERT_NE(made->Interpreter(), nullptr);
    EXPECT_EQ(made->Visual()->MouseInterpreter(), made->Interpreter());
    EXPECT_EQ(made->Interpreter()->Target(), made->Visual());
    EXPECT_EQ(made->Visual()->Depth(), 5);
    EXPECT_TRUE(InTop(made->Visual()));

    // A given interpreter is used as it is.
    auto* visual = new MMPictureButtonVisual(MMPictureHandle(), MMPictureHandle(), UUPoint(0, 0), 1);
    bool firstDeleted = false;
    // Raw pointers to the visual and the interpreter are kept for the comparisons below; ownership
    // of both passes to the molecule in the next statement.
    auto* first = new NotedInterpreter(fStage.Get(), visual, &firstDeleted);
    auto* given = new MMPictureButtonMolecule(fScene, UUOwned<MMVisual>(visual), UUOwned<MMCommand>(), nullptr,
                                              UUOwned<MMPushButtonInterpreter>(first));
    EXPECT_EQ(given->Interpreter(), first);
    EXPECT_EQ(visual->MouseInterpreter(), first);

    // Replacing attaches the new one and deletes the old one, also when the
    // old one is under the mouse.
    fStage->SetMouseInterpreter(first, Top());
    bool secondDeleted = false;
    auto* second = new NotedInterpreter(fStage.Get(), visual, &secondDeleted);
    given->ReplaceInterpreter(UUOwned<MMPushButtonInterpreter>(second));
    EXPECT_TRUE(firstDeleted);
    // The stage is left without an interpreter and is not handed the new one, even though the old
    // one was current.
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_EQ(given->Interpreter(), second);
    EXPECT_EQ(visual->MouseInterpreter(), second);

    given->SetVisibility(MMVisual::kHidden);
    EXPECT_FALSE(visual->IsShown());
    delete given;
    // Deleting the molecule also deletes the replacement it was given, not just an interpreter it
    // made itself.
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(InTop(visual));

    // The visual-only form makes a push-button interpreter without command.
    auto* plain = new MMPictureButtonMolecule(
        fScene, UUOwned<MMVisual>(new MMPictureButtonVisual(MMPictureHandle(), MMPictureHandle(), UUPoint(0, 0), 1)));
    ASSERT_NE(plain->Interpreter(), nullptr);
    EXPECT_EQ(plain->Interpreter()->Command(), nullptr);
}

// --- host molecules ---------------------------------------------------------------------------

TEST_F(MMMoleculeTest, HostStartsItsChildSceneAndPassesEveryNotificationOn) {
    auto* host = new MMChildWindowMolecule(fScene, UUOwned<MMChildScene>(new ProbeChildScene(fLog)));
    // The host starts its child scene from its own constructor, so the line is there before the
    // test calls anything.
    EXPECT_EQ(fLog.Take(), (Strings{"child.Start"}));
    // Goes through every kind up to the count, so a newly added kind that the host does not
    // register for fails here.
    for (int32_t kind = 0; kind < MMBaseScene::kNotificationKindCount; ++kind) {
        EXPECT_TRUE(fScene->IsRegistered(host, kind)) << kind;
    }
    fScene->AppActivated();
    fScene->AppDeactivated();
    fScene->WindowActivated();
    fScene->WindowDeactivated();
    fScene->Pause();
    fScene->Resume();
    fScene->Tick();
    fScene->AfterTick();
    EXPECT_EQ(fLog.Take(), (Strings{"child.AppActivated", "child.AppDeactivated", "child.WindowActivated",
                                    "child.WindowDeactivated", "child.Pause", "child.Resume", "child.Tick",
                                    "child.AfterTick"}));
    delete host;
    // The child scene is stopped first and deleted after that. The host also has to leave the
    // parent's registrations, or the Tick below would reach a deleted object.
    EXPECT_EQ(fLog.Take(), (Strings{"child.Stop", "child.~"}));
    EXPECT_FALSE(fScene->IsRegisteredAny(host));
    fScene->Tick();
    EXPECT_TRUE(fLog.Take().empty());
}

TEST_F(MMMoleculeTest, HostPassesKeysAndCommandsToItsChildScene) {
    ProbeMolecule* inner = nullptr;
    auto* host = new MMChildWindowMolecule(
        fScene, UUOwned<MMChildScene>(new ProbeChildScene(fLog, [&](MMBaseScene* c) {
            // Runs while the host is being constructed, because the host starts the child scene
            // there. That is why inner is already set when the constructor returns, and why
            // capturing locals by reference works.
            inner = new ProbeMolecule(c, "inner", fLog);
        })));
    fLog.Take();
    // No focus in the child scene: nothing taken.
    EXPECT_FALSE(host->KeyDown(65));
    EXPECT_FALSE(host->Command(3));
    EXPECT_TRUE(fLog.Take().empty());
    EXPECT_EQ(host->FocusTarget(), nullptr); // the host itself is not focused

    // Keys and commands travel from the host to the child scene and on to its focused molecule;
    // the host returns what that molecule answers, which fTakes turns to true.
    host->ChildScene()->SetFocus(inner);
    inner->fTakes = true;
    EXPECT_TRUE(host->KeyDown(65));
    EXPECT_TRUE(host->Command(3));
    EXPECT_EQ(fLog.Take(), (Strings{"inner.KeyDown 65", "inner.Command 3"}));

    // The focus target: the deepest focused molecule of the chain.
    host->FocusGained();
    EXPECT_EQ(host->FocusTarget(), host);
    // Being the child scene's focus was not enough to become the target: until inner itself is
    // told that it gained focus, the chain ends at the host.
    inner->FocusGained();
    EXPECT_EQ(host->FocusTarget(), inner);
}

TEST_F(MMMoleculeTest, HostOfADialogAddsTwoVisualsAndHidesBoth) {
    auto* host = new MMChildWindowMolecule(fScene, UUOwned<MMChildScene>(new ProbeDialogScene()));
    MMVisual* enclosureVisual = host->EnclosureVisual();
    MMVisual* blocker = host->Blocker();
    ASSERT_NE(enclosureVisual, nullptr);
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(Top()->Visuals().Count(), 2);
    EXPECT_EQ(enclosureVisual->Depth(), 10000);
    // One below the dialog's own visual, so the blocker lies directly behind it and catches the
    // points the dialog leaves free.
    EXPECT_EQ(blocker->Depth(), 9999);
    EXPECT_EQ(blocker->Bounds(), kStageBox);
    // The blocker is hit where the dialog shows nothing, and has no
    // interpreter.
    EXPECT_EQ(Top()->FindHit(UUPoint(100, 100)), blocker);

    host->SetVisibility(MMVisual::kHidden);
    EXPECT_FALSE(enclosureVisual->IsShown());
    EXPECT_FALSE(blocker->IsShown());
    // Hidden visuals are not hit, so with both gone the point belongs to nobody. Hiding just one
    // of the two would leave the blocker catching the mouse.
    EXPECT_EQ(Top()->FindHit(UUPoint(100, 100)), nullptr);
    host->SetVisibility(MMVisual::kShown);
    EXPECT_TRUE(enclosureVisual->IsShown());
    EXPECT_TRUE(blocker->IsShown());

    delete host;
    EXPECT_EQ(Top()->Visuals().Count(), 0);
}

TEST_F(MMMoleculeTest, HostDeletesTheChildScenesMoleculesAndTheirVisuals) {
    MMVisualMolecule* inner = nullptr;
    auto* host = new MMChildWindowMolecule(
        fScene, UUOwned<MMChildScene>(new ProbeChildScene(fLog, [&](MMBaseScene* c) {
            inner = new MMVisualMolecule(
                c, UUOwned<MMVisual>(new MMSolidBoxVisual(UUBox{30, 30, 40, 40}, kRed, 1)));
            // Added for its log line: its "inner.~" shows when the child scene's molecules are
            // deleted.
            new ProbeMolecule(c, "inner", fLog);
        })));
    ASSERT_NE(inner, nullptr);
    MMChildEnclosure* childEnclosure = host->EnclosureVisual()->ChildEnclosure();
    EXPECT_EQ(inner->Visual()->Enclosure(), childEnclosure);
    // The hit test goes down into the child enclosure and returns the inner visual itself, not the
    // enclosure visual around it. The point (35, 35) is the middle of {30, 30, 40, 40}.
    EXPECT_EQ(Top()->FindHit(UUPoint(35, 35)), inner->Visual());
    fLog.Take();
    Settle();

    delete host;
    // The child scene's molecules go after its Stop and before its own destructor, while the scene
    // they belong to still exists.
    EXPECT_EQ(fLog.Take(), (Strings{"child.Stop", "inner.~", "child.~"}));
    EXPECT_EQ(Top()->Visuals().Count(), 0);
    // Settle cleared the area beforehand, so this shows that deleting the host repaints what the
    // child scene had drawn.
    EXPECT_TRUE(fStage->DirtyArea().CoversBox(UUBox{30, 30, 40, 40}));
}

} // namespace

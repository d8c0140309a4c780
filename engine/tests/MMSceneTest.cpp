#include "engine/MMScene.h"

#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMSoundManager.h"
#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "foundation/MMThreadScheduler.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using stagefixture::Log;
using stagefixture::Strings;

// A molecule that records every call it gets; it takes keys and commands
// when told to, and can run a hook inside a notification.
class ProbeMolecule : public stagefixture::LoggingMolecule {
public:
    using LoggingMolecule::LoggingMolecule;

    void FocusGained() override {
        MMMolecule::FocusGained();
        Note("FocusGained");
    }
    void FocusLost() override {
        MMMolecule::FocusLost();
        Note("FocusLost");
    }
    void AppActivated() override { Notified("AppActivated"); }
    void AppDeactivated() override { Notified("AppDeactivated"); }
    void WindowActivated() override { Notified("WindowActivated"); }
    void WindowDeactivated() override { Notified("WindowDeactivated"); }
    void Pause() override { Notified("Pause"); }
    void Resume() override { Notified("Resume"); }
    void Tick() override { Notified("Tick"); }
    void AfterTick() override { Notified("AfterTick"); }

    std::function<void()> fOnNotify;

private:
    void Notified(const char* operation) {
        Note(operation);
        if (fOnNotify) fOnNotify();
    }
};

// A molecule that owns two others, as composite molecules do: it clears
// their owned-by-scene flag and deletes them itself.
class OwnerMolecule : public ProbeMolecule {
public:
    OwnerMolecule(MMBaseScene* scene, Log& log) : ProbeMolecule(scene, "owner", log) {
        fFirst = new ProbeMolecule(scene, "owned1", log);
        fFirst->SetOwnedByScene(0);
        fSecond = new ProbeMolecule(scene, "owned2", log);
        fSecond->SetOwnedByScene(0);
    }
    ~OwnerMolecule() override {
        fFirst->SetOwnedByScene(1);
        delete fFirst;
        fSecond->SetOwnedByScene(1);
        delete fSecond;
    }

private:
    ProbeMolecule* fFirst;
    ProbeMolecule* fSecond;
};

// A scene without stage or enclosure; records its requests for the keyboard
// focus.
class BareScene : public MMBaseScene {
public:
    explicit BareScene(Log& log) : fLog(log) {}
    void Start() override { fLog.Add("scene.Start"); }
    MMStage* Stage() override { return nullptr; }
    MMEnclosure* Enclosure() override { return nullptr; }
    void RequestKeyboardFocus() override { fLog.Add("scene.RequestKeyboardFocus"); }

private:
    Log& fLog;
};

// Scenes whose Start runs what the test gives them.
class TestScene : public MMScene {
public:
    TestScene(MMStage* stage, std::function<void(MMBaseScene*)> build) : MMScene(stage), fBuild(std::move(build)) {}
    void Start() override {
        if (fBuild) fBuild(this);
    }

private:
    std::function<void(MMBaseScene*)> fBuild;
};

class TestChildScene : public MMChildScene {
public:
    explicit TestChildScene(std::function<void(MMBaseScene*)> build, Log* log = nullptr)
        : fBuild(std::move(build)), fLog(log) {}
    ~TestChildScene() override {
        if (fLog) fLog->Add("child.~");
    }
    void Start() override {
        if (fBuild) fBuild(this);
    }

private:
    std::function<void(MMBaseScene*)> fBuild;
    Log* fLog;
};

class TestDialogScene : public MMDialogScene {
public:
    explicit TestDialogScene(std::function<void(MMBaseScene*)> build) : fBuild(std::move(build)) {}
    void Start() override {
        if (fBuild) fBuild(this);
    }

private:
    std::function<void(MMBaseScene*)> fBuild;
};

// One notification kind: the scene operation that broadcasts it and the name
// of the molecule operation it calls.
struct KindCase {
    int32_t fKind;
    void (MMBaseScene::*fOperation)();
    const char* fName;
};

const KindCase kKinds[] = {
    {MMBaseScene::kAppActivated, &MMBaseScene::AppActivated, "AppActivated"},
    {MMBaseScene::kAppDeactivated, &MMBaseScene::AppDeactivated, "AppDeactivated"},
    {MMBaseScene::kWindowActivated, &MMBaseScene::WindowActivated, "WindowActivated"},
    {MMBaseScene::kWindowDeactivated, &MMBaseScene::WindowDeactivated, "WindowDeactivated"},
    {MMBaseScene::kPause, &MMBaseScene::Pause, "Pause"},
    {MMBaseScene::kResume, &MMBaseScene::Resume, "Resume"},
    {MMBaseScene::kTick, &MMBaseScene::Tick, "Tick"},
    {MMBaseScene::kAfterTick, &MMBaseScene::AfterTick, "AfterTick"},
};

constexpr UUBox kStageBox{0, 0, 320, 240};

// A stage window for the tests: a real top-level window (so that the stage
// control can be made inside it) that owns the stage it is given.
class TestHost : public MMStageHost {
public:
    TestHost() {
        static const std::string sClass = testsupport::RegisterTestClass(plat::DefaultWindowProcedure);
        fWindow = testsupport::MakeWindow(sClass, 0, plat::Box{0, 0, 400, 300});
    }
    ~TestHost() override {
        fStage.Reset();
        plat::DestroyWindow(fWindow);
    }
    plat::WindowHandle HostHandle() const override { return fWindow; }
    void SetStageControl(MMStageControl*) override {}
    void AttachStage(UUOwned<MMStage> stage) override { fStage = stage; }
    void ShowHost() override {}
    bool TranslateAccelerator(const plat::Message&) override { return false; }
    void QuitApplication() override {}

    plat::WindowHandle fWindow = plat::kNoWindow;
    UUOwned<MMStage> fStage;
};

// A stage driven by hand whose control window the test makes on its own
// thread, so that keyboard focus messages reach the stage at once.
class HandStage : public MMStage {
public:
    explicit HandStage(MMStageHost* host)
        : MMStage(host, kStageBox, 32, UUOwned<MMSoundManager>(), UUOwned<MMTopEnclosure>(),
                  UUOwned<MMThreadScheduler>(), UUOwned<MMStageCursors>(), ThreadMode::kWithoutThreadForTesting) {}
    void MakeControl() { CreateControl(); }
};

// A fixture with a headless stage (owned by its host window), a second
// top-level window that can take the keyboard focus away from the stage, and
// the stage's control window.
class StageSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        fStage = new HandStage(&fHost);
        if (!fHost.fStage.IsSet()) fHost.fStage.Set(fStage); // a stage that did not attach itself
        fStage->MakeControl();
        static const std::string sClass = testsupport::RegisterTestClass(plat::DefaultWindowProcedure);
        fOther = testsupport::MakeWindow(sClass, 0, plat::Box{500, 0, 600, 100});
        plat::SetFocusWindow(fOther);
    }
    void TearDown() override {
        plat::SetFocusWindow(plat::kNoWindow);
        plat::DestroyWindow(fOther);
    }

    // Makes the scene current: the first tick switches to it.
    void Show(MMBaseScene* scene) {
        fStage->StartForTesting(scene);
        fStage->Tick();
    }
    plat::WindowHandle ControlWindow() const { return fStage->StageControl()->Handle(); }

    Log fLog;
    TestHost fHost;
    HandStage* fStage = nullptr; // owned by fHost
    plat::WindowHandle fOther = plat::kNoWindow;
};

// --- notifications ----------------------------------------------------------------------------

TEST(MMBaseScene, BroadcastsEachKindToItsRegistrationsInOrder) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.fName);
        Log log;
        BareScene scene(log);
        ProbeMolecule a(&scene, "a", log), b(&scene, "b", log), other(&scene, "other", log);
        scene.Register(&a, c.fKind);
        scene.Register(&b, c.fKind);
        scene.Register(&a, c.fKind); // twice: called twice
        scene.Register(&other, (c.fKind + 1) % MMBaseScene::kNotificationKindCount);

        (scene.*c.fOperation)();
        const std::string op = std::string(".") + c.fName;
        EXPECT_EQ(log.Take(), (Strings{"a" + op, "b" + op, "a" + op}));

        // Unregister removes the first of the two.
        scene.Unregister(&a, c.fKind);
        EXPECT_TRUE(scene.IsRegistered(&a, c.fKind));
        (scene.*c.fOperation)();
        EXPECT_EQ(log.Take(), (Strings{"b" + op, "a" + op}));
        scene.Unregister(&a, c.fKind);
        scene.Unregister(&a, c.fKind); // none left: nothing
        EXPECT_FALSE(scene.IsRegistered(&a, c.fKind));
        EXPECT_FALSE(scene.IsRegisteredAny(&a));
        EXPECT_TRUE(scene.IsRegisteredAny(&other));
        log.Take();
    }
}

TEST(MMBaseScene, IgnoresKindsOutsideTheTable) {
    Log log;
    BareScene scene(log);
    ProbeMolecule a(&scene, "a", log);
    scene.Register(&a, -1);
    scene.Register(&a, 8);
    EXPECT_FALSE(scene.IsRegisteredAny(&a));
}

TEST(MMBaseScene, BroadcastReachesRegistrationsAddedDuringTheWalk) {
    Log log;
    BareScene scene(log);
    ProbeMolecule a(&scene, "a", log), late(&scene, "late", log);
    scene.Register(&a, MMBaseScene::kTick);
    a.fOnNotify = [&] {
        if (!scene.IsRegistered(&late, MMBaseScene::kTick)) scene.Register(&late, MMBaseScene::kTick);
    };
    scene.Tick();
    EXPECT_EQ(log.Take(), (Strings{"a.Tick", "late.Tick"}));
}

TEST(MMBaseScene, MoleculesLeavingDuringTheWalkAreNotCalled) {
    Log log;
    BareScene scene(log);
    auto* doomed = new ProbeMolecule(&scene, "doomed", log);
    ProbeMolecule first(&scene, "first", log), quitter(&scene, "quitter", log), last(&scene, "last", log);
    scene.Register(&first, MMBaseScene::kTick);
    scene.Register(&quitter, MMBaseScene::kTick);
    scene.Register(doomed, MMBaseScene::kTick);
    scene.Register(&last, MMBaseScene::kTick);
    // The first deletes a registered molecule and the quitter takes itself
    // off the list while the walk stands on it.
    first.fOnNotify = [&] {
        delete doomed;
        doomed = nullptr;
    };
    quitter.fOnNotify = [&] { scene.Unregister(&quitter, MMBaseScene::kTick); };

    scene.Tick();
    EXPECT_EQ(log.Take(), (Strings{"first.Tick", "doomed.~", "quitter.Tick", "last.Tick"}));
    first.fOnNotify = nullptr;
    scene.Tick();
    EXPECT_EQ(log.Take(), (Strings{"first.Tick", "last.Tick"}));
    EXPECT_FALSE(scene.IsRegisteredAny(&quitter));
}

TEST(MMBaseScene, DeletedMoleculeLeavesListRegistrationsAndFocus) {
    Log log;
    BareScene scene(log);
    auto* molecule = new ProbeMolecule(&scene, "m", log);
    ASSERT_EQ(scene.Molecules().Count(), 1);
    EXPECT_EQ(scene.Molecules().Front(), molecule);
    scene.Register(molecule, MMBaseScene::kTick);
    scene.SetFocus(molecule);
    ASSERT_EQ(scene.Focus(), molecule);
    log.Take();

    delete molecule;
    EXPECT_EQ(scene.Molecules().Count(), 0);
    EXPECT_EQ(scene.Focus(), nullptr);
    scene.Tick();           // would call the deleted molecule
    EXPECT_FALSE(scene.KeyDown(1));
    EXPECT_EQ(log.Take(), (Strings{"m.~"}));
}

// --- Stop -------------------------------------------------------------------------------------

TEST(MMBaseScene, StopDeletesOwnersFirstAndOwnedMoleculesOnce) {
    Log log;
    BareScene scene(log);
    for (int round = 0; round < 2; ++round) { // a scene can be started and stopped again
        scene.Start();
        new OwnerMolecule(&scene, log);
        new ProbeMolecule(&scene, "plain", log);
        ASSERT_EQ(scene.Molecules().Count(), 4);
        scene.Stop();
        EXPECT_EQ(scene.Molecules().Count(), 0);
        EXPECT_EQ(log.Take(), (Strings{"scene.Start", "owned1.~", "owned2.~", "owner.~", "plain.~"}));
    }
}

TEST(MMBaseScene, StopLeavesMoleculesThatNoMoleculeOfTheSceneOwns) {
    Log log;
    BareScene scene(log);
    ProbeMolecule orphan(&scene, "orphan", log);
    orphan.SetOwnedByScene(0);
    scene.Stop(); // ends, and deletes nothing
    EXPECT_EQ(scene.Molecules().Count(), 0);
    EXPECT_TRUE(log.Take().empty());
}

// --- keys, commands, focus without the stage -------------------------------------------------

TEST(MMBaseScene, KeysAndCommandsGoToTheFocusMolecule) {
    Log log;
    BareScene scene(log);
    ProbeMolecule a(&scene, "a", log), b(&scene, "b", log);
    EXPECT_FALSE(scene.KeyDown(0x41));
    EXPECT_FALSE(scene.Command(7));
    EXPECT_TRUE(log.Take().empty());

    scene.SetFocus(&b);
    log.Take();
    EXPECT_FALSE(scene.KeyDown(0x41));
    b.fTakes = true;
    EXPECT_TRUE(scene.KeyDown(0x42));
    EXPECT_TRUE(scene.Command(7));
    EXPECT_EQ(log.Take(), (Strings{"b.KeyDown 65", "b.KeyDown 66", "b.Command 7"}));
}

TEST(MMBaseScene, FocusWithoutKeyboardFocusWaitsForIt) {
    Log log;
    BareScene scene(log);
    ProbeMolecule a(&scene, "a", log), b(&scene, "b", log);

    // The stage control does not hold the keyboard focus: the molecule is
    // recorded and the scene asks for the keyboard focus.
    scene.SetFocus(&a);
    EXPECT_EQ(scene.Focus(), &a);
    EXPECT_FALSE(a.IsFocused());
    EXPECT_EQ(log.Take(), (Strings{"scene.RequestKeyboardFocus"}));

    scene.KeyboardFocusGained();
    EXPECT_TRUE(a.IsFocused());
    EXPECT_EQ(a.FocusTarget(), &a);
    EXPECT_EQ(log.Take(), (Strings{"a.FocusGained"}));

    scene.KeyboardFocusLost();
    EXPECT_FALSE(a.IsFocused());
    EXPECT_EQ(a.FocusTarget(), nullptr);
    EXPECT_EQ(scene.Focus(), nullptr); // forgotten: taken again after the focus returns
    EXPECT_EQ(log.Take(), (Strings{"a.FocusLost"}));
    scene.KeyboardFocusGained();
    EXPECT_TRUE(log.Take().empty());

    // No molecule: no request.
    scene.SetFocus(nullptr);
    EXPECT_TRUE(log.Take().empty());
}

// --- with a stage -----------------------------------------------------------------------------

TEST_F(StageSceneTest, FullSceneAddsItselfToTheStageAndUsesTheTopEnclosure) {
    auto* scene = new TestScene(fStage, nullptr);
    ASSERT_EQ(fStage->Scenes().Count(), 1);
    EXPECT_EQ(fStage->Scenes().Front(), scene);
    EXPECT_EQ(scene->Stage(), fStage);
    EXPECT_EQ(scene->Enclosure(), fStage->TopEnclosure());
    delete scene;
    EXPECT_EQ(fStage->Scenes().Count(), 0);
}

TEST_F(StageSceneTest, FocusMovesAtOnceWhileTheControlHasTheKeyboardFocus) {
    ProbeMolecule* a = nullptr;
    ProbeMolecule* b = nullptr;
    auto* scene = new TestScene(fStage, [&](MMBaseScene* s) {
        a = new ProbeMolecule(s, "a", fLog);
        b = new ProbeMolecule(s, "b", fLog);
    });
    Show(scene);
    plat::SetFocusWindow(ControlWindow());
    ASSERT_EQ(plat::FocusWindow(), ControlWindow());

    a->TakeFocus();
    EXPECT_EQ(fLog.Take(), (Strings{"a.FocusGained"}));
    b->TakeFocus();
    EXPECT_EQ(fLog.Take(), (Strings{"a.FocusLost", "b.FocusGained"}));
    EXPECT_TRUE(b->IsFocused());
    EXPECT_FALSE(a->IsFocused());
    b->ReleaseFocus();
    EXPECT_EQ(fLog.Take(), (Strings{"b.FocusLost"}));
    EXPECT_EQ(scene->Focus(), nullptr);
}

TEST_F(StageSceneTest, FocusTakenElsewhereComesWhenTheControlReceivesTheKeyboardFocus) {
    ProbeMolecule* a = nullptr;
    auto* scene = new TestScene(fStage, [&](MMBaseScene* s) { a = new ProbeMolecule(s, "a", fLog); });
    Show(scene);
    ASSERT_EQ(plat::FocusWindow(), fOther);

    // The scene gives the keyboard focus to the control; the control's focus
    // message reaches the scene, which tells the molecule.
    a->TakeFocus();
    EXPECT_EQ(plat::FocusWindow(), ControlWindow());
    EXPECT_TRUE(a->IsFocused());
    EXPECT_EQ(fLog.Take(), (Strings{"a.FocusGained"}));

    // The keyboard focus leaves: the molecule is told and forgotten.
    plat::SetFocusWindow(fOther);
    EXPECT_FALSE(a->IsFocused());
    EXPECT_EQ(scene->Focus(), nullptr);
    EXPECT_EQ(fLog.Take(), (Strings{"a.FocusLost"}));
    plat::SetFocusWindow(ControlWindow());
    EXPECT_TRUE(fLog.Take().empty());
}

TEST_F(StageSceneTest, KeysAndCommandsTravelDownTheChainOfFocusMolecules) {
    ProbeMolecule* inner = nullptr;
    MMChildWindowMolecule* host = nullptr;
    auto* scene = new TestScene(fStage, [&](MMBaseScene* s) {
        new ProbeMolecule(s, "sibling", fLog);
        host = new MMChildWindowMolecule(
            s, UUOwned<MMChildScene>(new TestChildScene([&](MMBaseScene* c) { inner = new ProbeMolecule(c, "inner", fLog); })));
    });
    Show(scene);

    // Taking the focus inside the child scene focuses the host in the full
    // scene and gives the keyboard focus to the stage control.
    inner->TakeFocus();
    EXPECT_EQ(scene->Focus(), host);
    EXPECT_EQ(host->ChildScene()->Focus(), inner);
    EXPECT_EQ(plat::FocusWindow(), ControlWindow());
    EXPECT_TRUE(host->IsFocused());
    EXPECT_EQ(scene->Focus()->FocusTarget(), host); // the inner one was not told FocusGained
    fLog.Take();

    // Keys and commands as the stage hands them to the full scene.
    fStage->KeyInput(0x20);
    fStage->CommandInput(42);
    EXPECT_EQ(fLog.Take(), (Strings{"inner.KeyDown 32", "inner.Command 42"}));
    inner->fTakes = true;
    EXPECT_TRUE(scene->KeyDown(0x21));
    EXPECT_TRUE(scene->Command(43));
    fLog.Take();

    // Once the inner one is told, the focus target is the deepest molecule.
    inner->FocusGained();
    EXPECT_EQ(scene->Focus()->FocusTarget(), inner);
}

TEST_F(StageSceneTest, ChildSceneLivesInAnEnclosureVisualOverTheWholeStage) {
    MMChildWindowMolecule* host = nullptr;
    MMVisualMolecule* inner = nullptr;
    auto* scene = new TestScene(fStage, [&](MMBaseScene* s) {
        host = new MMChildWindowMolecule(s, UUOwned<MMChildScene>(new TestChildScene([&](MMBaseScene* c) {
                                             inner = new MMVisualMolecule(
                                                 c, UUOwned<MMVisual>(new MMBoxVisual(UUBox{5, 5, 10, 10}, 3)));
                                         })));
    });
    Show(scene);

    MMChildScene* child = host->ChildScene();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Host(), host);
    EXPECT_EQ(child->Stage(), fStage);
    MMEnclosureVisual* visual = host->EnclosureVisual();
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->Enclosure(), fStage->TopEnclosure());
    EXPECT_EQ(visual->Depth(), MMChildScene::kEnclosureVisualLayer);
    EXPECT_EQ(visual->Bounds(), fStage->TopEnclosure()->Bounds());
    EXPECT_EQ(visual->Bounds(), kStageBox);
    EXPECT_EQ(child->Enclosure(), visual->ChildEnclosure());
    EXPECT_EQ(inner->Visual()->Enclosure(), visual->ChildEnclosure());
    EXPECT_EQ(host->Blocker(), nullptr); // a plain child scene lays no blocker
    EXPECT_EQ(fStage->TopEnclosure()->Visuals().Count(), 1);
}

TEST_F(StageSceneTest, DialogBlocksTheMouseOutsideItsOwnVisuals) {
    MMMouseVisualMolecule* below = nullptr;
    MMMouseVisualMolecule* button = nullptr;
    int32_t pressed = 0;
    struct Counter {
        int32_t* fCount;
        void Count() { ++*fCount; }
    } counter{&pressed};
    auto* scene = new TestScene(fStage, [&](MMBaseScene* s) {
        below = new MMMouseVisualMolecule(s, UUOwned<MMCommand>(), UUBox{10, 10, 50, 50}, 1, nullptr);
    });
    Show(scene);
    const MMStageEvent overBelow = MMStageEvent::Mouse(0, plat::Point{20, 20}, 0);
    const MMStageEvent overButton = MMStageEvent::Mouse(0, plat::Point{210, 210}, MMStageEvent::kButtonPressed);
    EXPECT_EQ(scene->InterpreterAt(overBelow).fInterpreter, below->Interpreter());

    auto* dialog = new TestDialogScene([&](MMBaseScene* d) {
        button = new MMMouseVisualMolecule(d, MakeClassCommand("count", fStage, &counter, &Counter::Count),
                                           UUBox{200, 200, 260, 260}, 1, nullptr);
    });
    auto* host = new MMChildWindowMolecule(scene, UUOwned<MMChildScene>(dialog));
    ASSERT_NE(host->Blocker(), nullptr);
    EXPECT_EQ(host->Blocker()->Depth(), MMChildScene::kBlockerLayer);
    EXPECT_EQ(host->Blocker()->Bounds(), kStageBox);
    EXPECT_EQ(host->Blocker()->MouseInterpreter(), nullptr);

    // Below the dialog: the blocker is hit and has no interpreter.
    MMMouseTarget target = scene->InterpreterAt(overBelow);
    EXPECT_EQ(target.fInterpreter, nullptr);
    EXPECT_EQ(target.fEnclosure, nullptr);
    // The dialog's own visual answers, with the child enclosure.
    target = scene->InterpreterAt(overButton);
    EXPECT_EQ(target.fInterpreter, button->Interpreter());
    EXPECT_EQ(target.fEnclosure, dialog->Enclosure());

    // Through the stage: a press on the dialog's visual posts its command.
    fStage->MouseInput(overButton);
    fStage->RunScheduler();
    EXPECT_EQ(pressed, 1);
    fStage->MouseInput(MMStageEvent::Mouse(0, plat::Point{20, 20}, MMStageEvent::kButtonPressed));
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);

    // Without the dialog the scene below gets the mouse again.
    delete host;
    EXPECT_EQ(scene->InterpreterAt(overBelow).fInterpreter, below->Interpreter());
}

TEST_F(StageSceneTest, StageTicksReachMoleculesOfChildScenes) {
    ProbeMolecule* inner = nullptr;
    auto* scene = new TestScene(fStage, [&](MMBaseScene* s) {
        new MMChildWindowMolecule(s, UUOwned<MMChildScene>(new TestChildScene([&](MMBaseScene* c) {
                                      inner = new ProbeMolecule(c, "inner", fLog);
                                      c->Register(inner, MMBaseScene::kTick);
                                      c->Register(inner, MMBaseScene::kAfterTick);
                                      c->Register(inner, MMBaseScene::kAppActivated);
                                  })));
    });
    Show(scene);
    fLog.Take();
    fStage->TickScene();
    fStage->AppActivated();
    EXPECT_EQ(fLog.Take(), (Strings{"inner.Tick", "inner.AfterTick", "inner.AppActivated"}));
}

TEST_F(StageSceneTest, StopDeletesTheHostAndWithItTheChildScene) {
    auto* scene = new TestScene(fStage, [&](MMBaseScene* s) {
        new MMChildWindowMolecule(s, UUOwned<MMChildScene>(new TestChildScene(
                                         [&](MMBaseScene* c) { new ProbeMolecule(c, "inner", fLog); }, &fLog)));
        new ProbeMolecule(s, "after", fLog);
    });
    Show(scene);
    ASSERT_EQ(fStage->TopEnclosure()->Visuals().Count(), 1);
    scene->Stop();
    EXPECT_EQ(fLog.Take(), (Strings{"inner.~", "child.~", "after.~"}));
    EXPECT_EQ(scene->Molecules().Count(), 0);
    EXPECT_EQ(fStage->TopEnclosure()->Visuals().Count(), 0);
}

} // namespace

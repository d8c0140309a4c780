#include "framework/MMStageWindow.h"

#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "engine/tests/StageFixture.h"
#include "foundation/AFCallback.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace plat;

namespace {

constexpr uint32_t kWakeMessage = kMsgUser + 2; // thread message: read the loop's condition again
constexpr int32_t kBoundCommand = 300;

// What the stage of a test did; outlives the stage, which the window deletes.
struct StageJournal {
    std::mutex fLock;
    std::vector<std::string> fSteps;

    void Note(const std::string& step) {
        std::lock_guard<std::mutex> lock(fLock);
        fSteps.push_back(step);
    }
    std::vector<std::string> Steps() {
        std::lock_guard<std::mutex> lock(fLock);
        return fSteps;
    }
};

using stagefixture::EmptyScene;

// The real stage on its own thread, with three probes: it signals when its
// thread has started up, runs a test's body inside a tick (in the scheduler
// step), and notes the quit requests it refuses and accepts.
class ProbedStage : public MMStage {
public:
    ProbedStage(MMStageWindow* window, StageJournal* journal)
        : MMStage(window, UUBox(0, 0, 100, 80), 32), fJournal(journal) {}

    // Runs `body` on the stage thread inside the next tick.
    void PostTick(std::function<void()> body) {
        std::lock_guard<std::mutex> lock(fTickLock);
        fTickBody = std::move(body);
    }
    // Runs `body` on the stage thread inside every tick from the next on.
    void EveryTick(std::function<void()> body) {
        std::lock_guard<std::mutex> lock(fTickLock);
        fEveryTick = std::move(body);
    }
    // The stage thread has made its control.
    bool WaitUntilRunning() { return fRunning.Wait(testsupport::kHangMs); }
    uint32_t ThreadId() const { return fThreadId; }
    int Refusals() const { return fRefusals; }

    bool RequestQuit() override {
        if (!MMStage::RequestQuit()) {
            fJournal->Note("quit refused in tick");
            ++fRefusals;
            PostToThread(fThreadId, kWakeMessage, 0, 0);
            return false;
        }
        fJournal->Note("quit accepted");
        return true;
    }

protected:
    void ThreadStartup() override {
        MMStage::ThreadStartup();
        fThreadId = CurrentThreadId();
        fRunning.Set();
    }
    void RunScheduler() override {
        MMStage::RunScheduler();
        std::function<void()> body;
        std::function<void()> everyTick;
        {
            std::lock_guard<std::mutex> lock(fTickLock);
            body = std::move(fTickBody);
            fTickBody = nullptr;
            everyTick = fEveryTick;
        }
        if (everyTick) everyTick();
        if (!body) return;
        body();
        fJournal->Note("tick ended");
    }

private:
    StageJournal* fJournal;
    std::atomic<uint32_t> fThreadId{0};
    Event fRunning{EventReset::kManual};
    std::atomic<int> fRefusals{0};
    std::mutex fTickLock;
    std::function<void()> fTickBody;
    std::function<void()> fEveryTick;
};

// Makes the stage on the window (which takes it) with one scene and starts it.
ProbedStage* StartStage(MMStageWindow* window, StageJournal* journal) {
    auto* stage = new ProbedStage(window, journal);
    stage->Start(new EmptyScene(stage));
    return stage;
}

AFWindowDescription StageWindowDescription() {
    return frameworktest::TestWindowDescription(UUBox(50, 60, 450, 360));
}

// A stage window with a part of its own that its stage uses on every tick.
// Its destructor notes whether the stage was still attached when this part
// went (the stage could then still tick into it).
class TickedWindow : public MMStageWindow {
public:
    explicit TickedWindow(bool* stageLeftWhenDestroyed)
        : MMStageWindow(StageWindowDescription()), fTicks(new std::vector<int>()),
          fStageLeftWhenDestroyed(stageLeftWhenDestroyed) {}
    ~TickedWindow() override {
        *fStageLeftWhenDestroyed = Stage() != nullptr;
        fTicks.reset();
    }
    // Stage thread.
    void NoteTick() { fTicks->push_back(1); }

private:
    std::unique_ptr<std::vector<int>> fTicks;
    bool* fStageLeftWhenDestroyed;
};

// Notes the thread it ran on and writes through a pointer to the sender's
// local; counts its deletion.
class ProbeCallback : public AFCallback {
public:
    ProbeCallback(uint32_t* ranOn, int* value, std::atomic<int>* deleted, std::function<void()> extra = {})
        : fRanOn(ranOn), fValue(value), fDeleted(deleted), fExtra(std::move(extra)) {}
    ~ProbeCallback() override { ++*fDeleted; }
    void Invoke() override {
        *fRanOn = CurrentThreadId();
        *fValue = 42;
        if (fExtra) fExtra();
    }

private:
    uint32_t* fRanOn;
    int* fValue;
    std::atomic<int>* fDeleted;
    std::function<void()> fExtra;
};

// Reads and dispatches on the UI thread until `done` (woken by kWakeMessage).
void PumpUntil(const std::atomic<bool>& done) {
    Message m;
    while (!done && GetNextMessage(m)) DispatchToWindow(m);
}

class MMStageWindowTest : public testsupport::GuardedTest {
protected:
    void SetUp() override { ::setenv("PC_SOUND_OUTPUT", "none", 1); }
    void TearDown() override { ::unsetenv("PC_SOUND_OUTPUT"); }
};

} // namespace

TEST_F(MMStageWindowTest, CallbacksOfTheStageThreadRunOnTheUiThreadWhileItWaits) {
    StageJournal journal;
    auto* window = new MMStageWindow(StageWindowDescription());
    ASSERT_NE(window->Handle(), kNoWindow);
    ProbedStage* stage = StartStage(window, &journal);
    EXPECT_EQ(window->Stage(), stage);
    ASSERT_TRUE(stage->WaitUntilRunning());

    const uint32_t uiThread = CurrentThreadId();
    std::atomic<bool> done{false};
    uint32_t ranOn = 0;
    std::atomic<int> deleted{0};
    int valueAfterCall = 0;
    bool ran = false;
    stage->PostTick([&] {
        int value = 0;
        ran = window->CallInWindowThread(UUOwned<AFCallback>(new ProbeCallback(&ranOn, &value, &deleted)));
        // The sender waited: what the callback wrote is here, and the
        // callback is gone.
        valueAfterCall = value;
        EXPECT_EQ(deleted, 1);
        done = true;
        PostToThread(uiThread, kWakeMessage, 0, 0);
    });
    PumpUntil(done);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_EQ(valueAfterCall, 42);

    delete window; // the quit handshake, then the stage goes
    EXPECT_EQ(journal.Steps(), (std::vector<std::string>{"tick ended", "quit accepted"}));
}

// The destructor's quit request arrives while a tick runs: refused until the
// tick ends. Meanwhile the tick sends a callback to the UI thread, which sits
// in the handshake's blocking send, and that callback runs a modal message
// box answered by the dialog script: neither thread deadlocks.
TEST_F(MMStageWindowTest, QuitIsRefusedInsideATickAndAcceptedAfterIt) {
    const std::string script = "messagebox yes\n";
    frameworktest::DialogLog dialogs(&script);
    StageJournal journal;
    auto* window = new MMStageWindow(StageWindowDescription());
    ProbedStage* stage = StartStage(window, &journal);
    EXPECT_EQ(window->Stage(), stage);
    ASSERT_TRUE(stage->WaitUntilRunning());
    EXPECT_TRUE(window->CanClose());

    const uint32_t uiThread = CurrentThreadId();
    Event tickStarted(EventReset::kManual);
    uint32_t ranOn = 0;
    int value = 0;
    std::atomic<int> deleted{0};
    MessageBoxAnswer answer = MessageBoxAnswer::kFailed;
    stage->PostTick([&] {
        tickStarted.Set();
        // Stay in the tick until the quit request has been refused once.
        Message m;
        while (stage->Refusals() == 0 && GetNextMessage(m)) DispatchToWindow(m);
        window->CallInWindowThread(UUOwned<AFCallback>(new ProbeCallback(&ranOn, &value, &deleted, [&] {
            answer = ShowMessageBox(window->Handle(), "Keep the page?", "Stage", MessageBoxButtons::kYesNo,
                                    MessageBoxIcon::kQuestion);
        })));
    });
    ASSERT_TRUE(tickStarted.Wait(testsupport::kHangMs));

    delete window;

    const std::vector<std::string> steps = journal.Steps();
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front(), "quit refused in tick");
    EXPECT_EQ(steps[steps.size() - 2], "tick ended");
    EXPECT_EQ(steps.back(), "quit accepted");
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(answer, MessageBoxAnswer::kYes);
    const std::vector<std::string> lines = dialogs.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], frameworktest::MessageBoxLine("question", "yes-no", "Stage", "Keep the page?", "yes"));
}

TEST_F(MMStageWindowTest, BoundCommandsGoToTheStageAndClosingWaitsForTheControl) {
    // Without a stage the window may close; with one, only while its control
    // exists.
    {
        MMStageWindow plain(StageWindowDescription());
        EXPECT_TRUE(plain.CanClose());
        EXPECT_FALSE(plain.HandleCommand(kBoundCommand));
        EXPECT_EQ(plain.StageControl(), nullptr);
    }
    StageJournal journal;
    auto* window = new MMStageWindow(StageWindowDescription());
    auto* stage = new ProbedStage(window, &journal);
    EXPECT_EQ(window->Stage(), stage);
    // The bound command runs on the stage thread, in its scheduler pass.
    const uint32_t uiThread = CurrentThreadId();
    std::atomic<int> runs{0};
    std::atomic<bool> done{false};
    std::atomic<uint32_t> ranOn{0};
    struct Counter {
        std::function<void()> fBody;
        void Run() { fBody(); }
    } counter{[&] {
        ranOn = CurrentThreadId();
        if (++runs == 2) {
            done = true;
            PostToThread(uiThread, kWakeMessage, 0, 0);
        }
    }};
    stage->BindCommand(kBoundCommand, MakeClassCommand("count", stage, &counter, &Counter::Run));
    stage->Start(new EmptyScene(stage));
    ASSERT_TRUE(stage->WaitUntilRunning());
    ASSERT_NE(window->StageControl(), nullptr);
    EXPECT_EQ(WindowParent(window->StageControl()->Handle()), window->Handle());
    EXPECT_EQ(WindowThreadId(window->StageControl()->Handle()), stage->ThreadId());
    EXPECT_TRUE(window->CanClose());

    // Through the window's message, as a menu or accelerator command comes.
    SendToWindow(window->Handle(), kMsgCommand, kBoundCommand, 0);
    EXPECT_TRUE(window->HandleCommand(kBoundCommand));
    EXPECT_FALSE(window->HandleCommand(kBoundCommand + 1));
    PumpUntil(done);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ranOn, stage->ThreadId());
    // The stage's first tick showed the window.
    EXPECT_FALSE(window->IsHidden());

    // Once the stage has quit and deleted its control, the window may not close
    // (in the programs the window's destructor is what asks the stage to quit).
    EXPECT_EQ(SendToWindow(window->StageControl()->Handle(), kMMStageQuitMessage, 0, 0), 1);
    EXPECT_EQ(window->StageControl(), nullptr);
    EXPECT_FALSE(window->CanClose());
    delete window;
}

// However the window is deleted (its owner's delete through either pointer
// type, or closing it), the stage has quit, its last tick has ended and it is
// gone before the destructor of any part of the window runs, while the stage
// was ticking into a part of a subclass.
TEST_F(MMStageWindowTest, DeletingTheWindowEndsTheTickingStageBeforeAnyPartGoes) {
    enum class Deletion { kDeleteSubclass, kDeleteBase, kClose };
    for (const Deletion deletion : {Deletion::kDeleteSubclass, Deletion::kDeleteBase, Deletion::kClose}) {
        SCOPED_TRACE(static_cast<int>(deletion));
        StageJournal journal;
        bool stageLeft = true;
        auto* window = new TickedWindow(&stageLeft);
        ProbedStage* stage = StartStage(window, &journal);
        Event ticking(EventReset::kManual);
        std::atomic<int> ticks{0};
        stage->EveryTick([window, &ticks, &ticking] {
            window->NoteTick();
            if (++ticks == 3) ticking.Set();
        });
        ASSERT_TRUE(ticking.Wait(testsupport::kHangMs));

        switch (deletion) {
        case Deletion::kDeleteSubclass: delete window; break;
        case Deletion::kDeleteBase: delete static_cast<AFWindow*>(window); break;
        case Deletion::kClose: SendToWindow(window->Handle(), kMsgClose, 0, 0); break;
        }
        EXPECT_FALSE(stageLeft);
        EXPECT_EQ(journal.Steps(), std::vector<std::string>{"quit accepted"});
    }
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

#pragma once
// Shared by the rich-text proxy tests: a real stage window with its stage
// thread, on which a test runs steps. Each step is a body run on the stage
// thread inside one scheduler pass (after the stage's own pass, so the
// proxy's thread and the commands it posted have run before a later step);
// meanwhile the test's thread, the UI thread, pumps its messages, so the
// proxy's callbacks run there. Nothing waits by time: a step signals its end
// with a thread message, and the watchdog only turns a hang into a failure.

#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "engine/tests/StageFixture.h"
#include "framework/AFEditRichTextControl.h"
#include "framework/MMStageWindow.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/CodePage.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <utility>

namespace proxytest {

// Wakes the UI thread's loop to read the step's end.
constexpr uint32_t kStepDoneMessage = plat::kMsgUser + 7;

// The stage's box in the stage window: not at the window's corner, so that
// scene and window coordinates differ.
constexpr UUBox kStageBox(6, 8, 406, 308);

// The real stage on its thread; runs one posted step per scheduler pass.
class StepStage : public MMStage {
public:
    explicit StepStage(MMStageWindow* window) : MMStage(window, kStageBox, 32) {}

    bool WaitUntilRunning() { return fRunning.Wait(testsupport::kHangMs); }
    uint32_t ThreadId() const { return fThreadId; }

    // UI thread: runs `body` on the stage thread and pumps until it has run.
    void Step(std::function<void()> body) {
        fDone = false;
        {
            std::lock_guard<std::mutex> lock(fLock);
            fBody = std::move(body);
            fUiThread = plat::CurrentThreadId();
        }
        plat::Message m;
        while (!fDone && plat::GetNextMessage(m)) plat::DispatchToWindow(m);
    }

protected:
    void ThreadStartup() override {
        MMStage::ThreadStartup();
        fThreadId = plat::CurrentThreadId();
        fRunning.Set();
    }
    void RunScheduler() override {
        MMStage::RunScheduler();
        std::function<void()> body;
        uint32_t uiThread = 0;
        {
            std::lock_guard<std::mutex> lock(fLock);
            body = std::move(fBody);
            fBody = nullptr;
            uiThread = fUiThread;
        }
        if (!body) return;
        body();
        fDone = true;
        plat::PostToThread(uiThread, kStepDoneMessage, 0, 0);
    }

private:
    plat::Event fRunning{plat::EventReset::kManual};
    std::atomic<uint32_t> fThreadId{0};
    std::atomic<bool> fDone{false};
    std::mutex fLock;
    std::function<void()> fBody;
    uint32_t fUiThread = 0;
};

// A stage window with a started stage showing an empty scene; the rich-text
// facility started. Tests make their proxies in steps and delete them in
// steps before the fixture ends the window (and with it the stage).
class ProxyStageTest : public testsupport::GuardedTest {
protected:
    void SetUp() override {
        ::setenv("PC_SOUND_OUTPUT", "none", 1);
        ASSERT_TRUE(AFEditRichTextControl::LoadLibrary());
        fWindow = new MMStageWindow(frameworktest::TestWindowDescription(UUBox(40, 50, 460, 380)));
        ASSERT_NE(fWindow->Handle(), plat::kNoWindow);
        fStage = new StepStage(fWindow);
        fScene = new stagefixture::EmptyScene(fStage);
        fStage->Start(fScene);
        ASSERT_TRUE(fStage->WaitUntilRunning());
        // The first steps also bring the stage to full ticks.
        Step([] {});
    }
    void TearDown() override {
        delete fWindow; // the quit handshake, then the stage and its scene go
        testsupport::Drain();
        plat::SetActiveCodePage(plat::kCodePageWestern);
        ::unsetenv("PC_SOUND_OUTPUT");
    }

    void Step(std::function<void()> body) { fStage->Step(std::move(body)); }

    // The stage control window (stage thread's).
    plat::WindowHandle StageControlWindow() const {
        return fStage->StageControl() ? fStage->StageControl()->Handle() : plat::kNoWindow;
    }

    frameworktest::TestApplication fApplication;
    MMStageWindow* fWindow = nullptr;
    StepStage* fStage = nullptr;
    stagefixture::EmptyScene* fScene = nullptr;
};

// A command that counts its runs (stage thread).
struct RunCounter {
    void Run() { ++fRuns; }
    std::atomic<int> fRuns{0};
};

} // namespace proxytest

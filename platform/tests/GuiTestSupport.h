#pragma once
// Shared by the platform tests that need the user interface: the test main
// that makes the GuiSession on the main thread (the tests then run on the UI
// thread, as the programs' own code does), a watchdog that turns a hang into
// a failure, a second thread with a message loop, and small helpers.

#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Only turns a hang into a failure; nothing waits for it to pass.
constexpr uint32_t kHangMs = 30000;

// Ends the process with a message when it is not destroyed within the limit.
class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit = std::chrono::milliseconds(kHangMs))
        : fThread([this, limit] {
              std::unique_lock<std::mutex> lock(fLock);
              if (!fDone.wait_for(lock, limit, [this] { return fDisarmed; })) {
                  std::fprintf(stderr, "watchdog: test %s hangs\n",
                               ::testing::UnitTest::GetInstance()->current_test_info()
                                   ? ::testing::UnitTest::GetInstance()->current_test_info()->name()
                                   : "?");
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(fLock);
            fDisarmed = true;
        }
        fDone.notify_all();
        fThread.join();
    }

private:
    std::mutex fLock;
    std::condition_variable fDone;
    bool fDisarmed = false;
    std::thread fThread;
};

// A fixture whose every test runs under a watchdog.
class GuardedTest : public ::testing::Test {
private:
    Watchdog fWatchdog;
};

// A class name not used before in this process, registered with `procedure`.
inline std::string RegisterTestClass(plat::WindowProcedure procedure, uint32_t style = 0,
                                     bool hasBackground = false, uint32_t backgroundRgb = 0) {
    static std::atomic<int> sCount{0};
    plat::WindowClass windowClass;
    windowClass.name = "TestClass" + std::to_string(++sCount);
    windowClass.style = style;
    windowClass.procedure = std::move(procedure);
    windowClass.hasBackground = hasBackground;
    windowClass.backgroundRgb = backgroundRgb;
    EXPECT_TRUE(plat::RegisterWindowClass(windowClass));
    return windowClass.name;
}

inline plat::WindowHandle MakeWindow(const std::string& className, uint32_t style, plat::Box box,
                                     plat::WindowHandle parent = plat::kNoWindow) {
    plat::WindowCreation creation;
    creation.className = className;
    creation.style = style;
    creation.box = box;
    creation.parent = parent;
    return plat::CreateWindow(creation);
}

// Reads and dispatches everything the calling thread has waiting now.
inline void Drain() {
    plat::Message m;
    while (plat::PeekNextMessage(m)) plat::DispatchToWindow(m);
}

// Destroys the calling thread's top-level windows when it goes out of scope:
// declared after the locals that window procedures capture, it ends those
// windows before the locals, also when a test stops early.
struct WindowSweep {
    WindowSweep() = default;
    WindowSweep(const WindowSweep&) = delete;
    WindowSweep& operator=(const WindowSweep&) = delete;
    ~WindowSweep() {
        for (plat::WindowHandle w : plat::ThreadWindows(plat::CurrentThreadId())) plat::DestroyWindow(w);
    }
};

// A second thread with its own queue: runs `setup` there, signals Ready, then
// reads and dispatches until kMsgQuit, handing each message it read to
// `onRead` first (on that thread).
class LoopThread {
public:
    LoopThread(std::function<void()> setup, std::function<void(const plat::Message&)> onRead = {})
        : fThread([this, setup = std::move(setup), onRead = std::move(onRead)] {
              fId = plat::CurrentThreadId();
              plat::EnsureMessageQueue();
              if (setup) setup();
              fReady.Set();
              plat::Message m;
              while (plat::GetNextMessage(m)) {
                  if (onRead) onRead(m);
                  plat::DispatchToWindow(m);
              }
          }) {
        EXPECT_TRUE(fReady.Wait(kHangMs));
    }
    ~LoopThread() { Join(); }
    void Join() {
        if (fThread.joinable()) fThread.join();
    }
    uint32_t Id() const { return fId; }
    // Ends the loop (a quit posted to the thread).
    void Quit() { plat::PostToThread(fId, plat::kMsgQuit, 0, 0); }

private:
    plat::Event fReady{plat::EventReset::kManual};
    std::atomic<uint32_t> fId{0};
    std::thread fThread;
};

// The test main: the main thread makes the Qt application and runs the tests.
inline int RunGuiTests(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        static char runtime[] = "/tmp/pc-platform-test-XXXXXX";
        if (mkdtemp(runtime)) setenv("XDG_RUNTIME_DIR", runtime, 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    plat::GuiSession gui(argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace testsupport

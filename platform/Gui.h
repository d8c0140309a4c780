#pragma once
// The life of the graphical user interface: the Qt application object, the UI
// thread, calls run on the UI thread for other threads, and the monitors.
//
// A program makes one GuiSession on its main thread before it makes any
// window that should be seen, and destroys it after its loop has ended. The
// thread that made it is the UI thread: it shows every window (platform/
// Window.h) and runs message boxes and dialogs; its message queue pumps Qt's
// events whenever it is read (platform/MessageQueue.h).
//
// Headless runs: with QT_QPA_PLATFORM=offscreen every window exists and
// draws without a display.

#include "platform/Message.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class GuiSession {
public:
    // Makes the Qt application on the calling thread, which must be the
    // process's main thread and must not have made one before. argc and argv
    // must outlive the session; the default takes a program name only.
    GuiSession();
    GuiSession(int& argc, char** argv);
    // Destroys the widgets of every window still existing (the windows remain,
    // unseen) and then the Qt application. Called on the UI thread.
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

// True while a GuiSession exists.
bool HasGui();
// The id (platform/Thread.h) of the thread that made the GuiSession; 0 when
// there is none.
uint32_t UiThreadId();
bool IsUiThread();

// Runs `call` on the UI thread and returns when it has run. On the UI thread,
// and when there is no GuiSession, it runs at once on the caller. Another
// thread waits, answering the messages sent to itself meanwhile (as
// SendToWindow does); the UI thread runs it the next time it reads its queue,
// or at once while it is inside a Qt loop of its own (a dialog). The call must
// not wait for the calling thread.
void CallOnUiThread(const std::function<void()>& call);

// One display monitor: its box and its work area (without panels) on the
// screen.
struct MonitorInfo {
    Box box;
    Box workBox;
    bool primary = false;
    std::string name;
};

// The monitors, the primary one first; empty without a GuiSession. Kept up to
// date by the UI thread; any thread may ask.
std::vector<MonitorInfo> Monitors();
// The monitor holding the point, else the nearest one; false when there is
// no monitor.
bool MonitorAt(Point screenPoint, MonitorInfo& monitor);
// The bits per pixel of the monitor (one of Monitors(), found by its name and
// box); 0 when no such monitor exists now. Asked on the UI thread.
int32_t MonitorDepth(const MonitorInfo& monitor);

} // namespace plat

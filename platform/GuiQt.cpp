#include "platform/Gui.h"

#include "platform/CallReceiverQt.h"
#include "platform/Thread.h"
#include "platform/WindowSystem.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTimerEvent>

#include <atomic>
#include <mutex>

namespace plat {
namespace ws {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 1);

// Lives on the UI thread: other threads post to it to wake the UI thread's
// Qt loop (then the messages sent to the UI thread are answered) or to have
// work done there (CallReceiver: handed over under a lock of ours).
class Waker : public CallReceiver {
public:
    int fDeadlineTimer = 0; // the timer of the wait in UiPump, 0 when none

protected:
    bool OtherEvent(QEvent* event) override;
};

// Guards gWaker and the monitor list. Nothing else is taken while it is
// held, except the waker's own lock and Qt's posting lock.
std::mutex gGuiLock;
Waker* gWaker = nullptr;
std::atomic<bool> gGuiActive{false};
std::atomic<bool> gWakePending{false};
std::vector<MonitorInfo> gMonitors;

bool Waker::OtherEvent(QEvent* event) {
    if (event->type() == kWakeEvent) {
        gWakePending = false;
        // Messages and calls sent to the UI thread are answered wherever its
        // Qt loop turns, also inside a dialog's own loop.
        std::shared_ptr<ThreadQueue> queue = CurrentQueue();
        while (HandleOneSent(*queue)) {
        }
        return true;
    }
    if (event->type() == QEvent::Timer) {
        // The deadline of a wait in UiPump: returning is all it is for.
        const int timer = static_cast<QTimerEvent*>(event)->timerId();
        killTimer(timer);
        if (timer == fDeadlineTimer) fDeadlineTimer = 0;
        return true;
    }
    return QObject::event(event);
}

Box ToBox(const QRect& r) { return Box{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

void RefreshMonitors() {
    std::vector<MonitorInfo> monitors;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        MonitorInfo info;
        info.box = ToBox(screen->geometry());
        info.workBox = ToBox(screen->availableGeometry());
        info.primary = screen == primary;
        info.name = screen->name().toStdString();
        if (info.primary) monitors.insert(monitors.begin(), info);
        else monitors.push_back(info);
    }
    std::lock_guard<std::mutex> lock(gGuiLock);
    gMonitors = std::move(monitors);
}

void WatchScreen(QScreen* screen, QObject* context) {
    QObject::connect(screen, &QScreen::geometryChanged, context, [] { RefreshMonitors(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, context, [] { RefreshMonitors(); });
}

} // namespace

bool GuiActive() { return gGuiActive.load(); }

void UiWake() {
    std::lock_guard<std::mutex> lock(gGuiLock);
    if (!gWaker || gWakePending.exchange(true)) return;
    gWaker->PostEvent(kWakeEvent);
}

void UiPump(bool wait, int64_t timeoutMs) {
    if (!GuiActive()) return;
    if (!wait || timeoutMs == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    Waker* waker = gWaker;
    if (timeoutMs > 0) {
        const int ms = timeoutMs > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
        waker->fDeadlineTimer = waker->startTimer(ms, Qt::PreciseTimer);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (waker->fDeadlineTimer != 0) {
        waker->killTimer(waker->fDeadlineTimer);
        waker->fDeadlineTimer = 0;
    }
}

void UiRun(std::function<void()> call) {
    if (!GuiActive()) return;
    if (IsUiThread()) {
        call();
        return;
    }
    std::lock_guard<std::mutex> lock(gGuiLock);
    if (!gWaker) return;
    gWaker->Post(std::move(call));
}

} // namespace ws

struct GuiSession::Impl {
    int fArgc = 1;
    char fName[16] = "papercraft";
    char* fArgv[2] = {fName, nullptr};
    std::unique_ptr<QApplication> fApp;
    ws::Waker* fWaker = nullptr;

    void Start(int& argc, char** argv) {
        fApp = std::make_unique<QApplication>(argc, argv);
        // Windows close through their own messages, never by Qt's decision.
        QApplication::setQuitOnLastWindowClosed(false);
        fWaker = new ws::Waker;
        {
            ws::State& s = ws::Sys();
            std::lock_guard<std::mutex> lock(s.fLock);
            s.fUiThread = CurrentThreadId();
        }
        ws::CurrentQueue();
        {
            std::lock_guard<std::mutex> lock(ws::gGuiLock);
            ws::gWaker = fWaker;
        }
        ws::gGuiActive = true;

        ws::RefreshMonitors();
        for (QScreen* screen : QGuiApplication::screens()) ws::WatchScreen(screen, fWaker);
        QObject::connect(fApp.get(), &QGuiApplication::screenAdded, fWaker, [this](QScreen* screen) {
            ws::WatchScreen(screen, fWaker);
            ws::RefreshMonitors();
        });
        QObject::connect(fApp.get(), &QGuiApplication::screenRemoved, fWaker, [] { ws::RefreshMonitors(); });
        QObject::connect(fApp.get(), &QGuiApplication::primaryScreenChanged, fWaker, [] { ws::RefreshMonitors(); });
        QObject::connect(fApp.get(), &QGuiApplication::applicationStateChanged, fWaker,
                         [](Qt::ApplicationState state) { ws::ChangeAppActivation(state == Qt::ApplicationActive); });
        // Windows made before the session get their widgets now.
        for (WindowHandle window : ws::AllWindows()) ws::UiSyncWidget(window);
    }
};

GuiSession::GuiSession() : fImpl(std::make_unique<Impl>()) { fImpl->Start(fImpl->fArgc, fImpl->fArgv); }

GuiSession::GuiSession(int& argc, char** argv) : fImpl(std::make_unique<Impl>()) { fImpl->Start(argc, argv); }

GuiSession::~GuiSession() {
    // The windows stay (their threads may still use them); only what shows
    // them goes, before the Qt application does.
    ws::UiDeleteAllWidgets();
    ws::gGuiActive = false;
    {
        std::lock_guard<std::mutex> lock(ws::gGuiLock);
        ws::gWaker = nullptr;
        ws::gMonitors.clear();
    }
    delete fImpl->fWaker;
    fImpl->fApp.reset();
    ws::State& s = ws::Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    s.fUiThread = 0;
}

bool HasGui() { return ws::GuiActive(); }

uint32_t UiThreadId() {
    ws::State& s = ws::Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    return s.fUiThread;
}

bool IsUiThread() {
    const uint32_t ui = UiThreadId();
    return ui != 0 && ui == CurrentThreadId();
}

void CallOnUiThread(const std::function<void()>& call) {
    const uint32_t ui = UiThreadId();
    if (ui == 0 || ui == CurrentThreadId() || !ws::SendCall(ui, call)) call();
}

std::vector<MonitorInfo> Monitors() {
    std::lock_guard<std::mutex> lock(ws::gGuiLock);
    return ws::gMonitors;
}

bool MonitorAt(Point screenPoint, MonitorInfo& monitor) {
    const std::vector<MonitorInfo> monitors = Monitors();
    if (monitors.empty()) return false;
    int64_t best = -1;
    for (const MonitorInfo& m : monitors) {
        if (m.box.Contains(screenPoint)) {
            monitor = m;
            return true;
        }
        const int64_t dx = screenPoint.x < m.box.left ? m.box.left - screenPoint.x
                           : screenPoint.x >= m.box.right ? screenPoint.x - m.box.right + 1 : 0;
        const int64_t dy = screenPoint.y < m.box.top ? m.box.top - screenPoint.y
                           : screenPoint.y >= m.box.bottom ? screenPoint.y - m.box.bottom + 1 : 0;
        const int64_t distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            monitor = m;
        }
    }
    return true;
}

int32_t MonitorDepth(const MonitorInfo& monitor) {
    int32_t depth = 0;
    CallOnUiThread([&monitor, &depth] {
        if (!ws::GuiActive()) return;
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name().toStdString() == monitor.name && ws::ToBox(screen->geometry()) == monitor.box) {
                depth = screen->depth();
                return;
            }
        }
    });
    return depth;
}

} // namespace plat

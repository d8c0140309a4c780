// The Qt side of cursors: image files decoded by Qt's image readers, each
// thread's cursor, and the cursors of the windows' widgets on the UI thread
// (animated ones stepped by a timer that belongs to the widget).

#include "platform/Cursor.h"

#include "platform/Thread.h"
#include "platform/WidgetsQt.h"
#include "platform/WindowSystem.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace plat {
namespace {

// The cursor each thread set last.
std::mutex gThreadCursorLock;
std::unordered_map<uint32_t, CursorRef> gThreadCursors;

// On a window's widget: the serial of the cursor it shows (kHiddenSerial:
// the pointer is hidden), and the name of the timer that steps an animated
// cursor.
constexpr const char* kSerialProperty = "platCursorSerial";
constexpr const char* kAnimatorName = "platCursorAnimator";
constexpr qulonglong kHiddenSerial = ~0ull;
// The shortest step an animation takes.
constexpr uint32_t kMinStepMs = 10;

Qt::CursorShape ShapeOf(SystemCursor shape) {
    switch (shape) {
    case SystemCursor::kArrow: return Qt::ArrowCursor;
    case SystemCursor::kIBeam: return Qt::IBeamCursor;
    case SystemCursor::kWait: return Qt::WaitCursor;
    }
    return Qt::ArrowCursor;
}

// UI thread: a Qt cursor of one frame.
QCursor MakeQtCursor(const CursorFrame& frame) {
    QImage image(frame.width, frame.height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < frame.height; ++y) {
        std::memcpy(image.scanLine(y), frame.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width),
                    static_cast<size_t>(frame.width) * 4);
    }
    return QCursor(QPixmap::fromImage(image), frame.hotX, frame.hotY);
}

// What an animation timer keeps: the Qt cursor of each frame and the steps.
struct Animation {
    std::vector<QCursor> frames;
    std::vector<CursorStep> steps;
    size_t step = 0;
};

// UI thread: the widget shows the cursor (null: no pointer).
void ShowOn(QWidget* widget, const CursorRef& cursor) {
    const qulonglong serial = cursor ? cursor->Serial() : kHiddenSerial;
    const QVariant shown = widget->property(kSerialProperty);
    if (shown.isValid() && shown.toULongLong() == serial) return;
    widget->setProperty(kSerialProperty, serial);
    delete widget->findChild<QTimer*>(kAnimatorName, Qt::FindDirectChildrenOnly);

    if (!cursor) {
        widget->setCursor(Qt::BlankCursor);
        return;
    }
    if (cursor->IsSystem()) {
        widget->setCursor(ShapeOf(cursor->System()));
        return;
    }
    auto animation = std::make_shared<Animation>();
    for (const CursorFrame& frame : cursor->Frames()) animation->frames.push_back(MakeQtCursor(frame));
    animation->steps = cursor->Steps();
    widget->setCursor(animation->frames[animation->steps.front().frame]);
    if (!cursor->IsAnimated()) return;

    // The timer is the widget's child, so it ends with the widget, and the
    // Qt cursors it holds end with it, on this thread.
    auto* timer = new QTimer(widget);
    timer->setObjectName(kAnimatorName);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, widget, [widget, timer, animation] {
        animation->step = (animation->step + 1) % animation->steps.size();
        const CursorStep& step = animation->steps[animation->step];
        widget->setCursor(animation->frames[step.frame]);
        timer->start(static_cast<int>(std::min<uint32_t>(std::max(step.durationMs, kMinStepMs), INT_MAX)));
    });
    timer->start(static_cast<int>(std::min<uint32_t>(std::max(animation->steps.front().durationMs, kMinStepMs),
                                                     INT_MAX)));
}

// UI thread: every window of the thread shows the thread's cursor.
void ApplyThreadCursor(uint32_t thread) {
    CursorRef cursor;
    {
        std::lock_guard<std::mutex> lock(gThreadCursorLock);
        auto it = gThreadCursors.find(thread);
        if (it == gThreadCursors.end()) return;
        cursor = it->second;
    }
    for (WindowHandle window : ws::AllWindows()) {
        if (WindowThreadId(window) != thread) continue;
        if (QWidget* widget = ws::WindowWidgetOf(window)) ShowOn(widget, cursor);
    }
}

} // namespace

CursorLoad CursorFromImage(const uint8_t* data, size_t size, int32_t hotX, int32_t hotY) {
    if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) return CursorLoad{nullptr, EINVAL};
    QImage image;
    if (!image.loadFromData(data, static_cast<int>(size))) return CursorLoad{nullptr, EINVAL};
    if (image.width() > Cursor::kMaxSide || image.height() > Cursor::kMaxSide) return CursorLoad{nullptr, EINVAL};
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return CursorLoad{nullptr, ENOMEM};
    CursorFrame frame;
    frame.width = image.width();
    frame.height = image.height();
    frame.hotX = hotX;
    frame.hotY = hotY;
    frame.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    for (int32_t y = 0; y < frame.height; ++y) {
        std::memcpy(frame.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width),
                    image.constScanLine(y), static_cast<size_t>(frame.width) * 4);
    }
    std::vector<CursorFrame> frames;
    frames.push_back(std::move(frame));
    CursorRef cursor = Cursor::FromFrames(std::move(frames));
    return cursor ? CursorLoad{std::move(cursor), 0} : CursorLoad{nullptr, EINVAL};
}

void SetCursor(CursorRef cursor) {
    const uint32_t thread = CurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(gThreadCursorLock);
        gThreadCursors[thread] = std::move(cursor);
    }
    // Queued behind the window changes this thread asked for before, so a
    // window it just made has its widget by then.
    ws::UiRun([thread] { ApplyThreadCursor(thread); });
}

CursorRef CurrentCursor() {
    std::lock_guard<std::mutex> lock(gThreadCursorLock);
    auto it = gThreadCursors.find(CurrentThreadId());
    return it == gThreadCursors.end() ? nullptr : it->second;
}

} // namespace plat

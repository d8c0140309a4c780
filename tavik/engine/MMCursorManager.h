#pragma once
// Cursors of the first-generation engine.
//
// MMCursorShape is one loaded cursor: plain (a system or resource cursor) or
// animated (frames shown in turn at a fixed period, each frame itself a
// shape). MMCursorHandle points at a shape; interpreters and managers hold
// handles, and re-pointing the handle that is on screen shows the new shape.
// MMCursorManager knows the arrow, I-beam, wait and "none" cursors and the
// cursor currently asked for; while a wait is in progress (BeginWait ...
// EndWait, nested; the depth is shared by every manager) the wait cursor
// shows whatever else is asked for. MMAnimateCursorTask, a busy task, steps
// the animated cursor on screen.
//
// Showing goes through the platform's cursor of the calling thread.
//
// Threads: the main loop's thread. Ownership: a shape owns its frames; an
// owning handle owns its shape; the manager owns its four shapes and handles.

#include "platform/Cursor.h"
#include "tavik/engine/MMBusyTaskList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

inline constexpr int32_t kCursorArrow = 800;
inline constexpr int32_t kCursorIBeam = 801;
inline constexpr int32_t kCursorWait = 802;
inline constexpr int32_t kCursorNone = 803;

class MMCursorShape;

class MMCursorAnimation {
public:
    MMCursorAnimation(int32_t periodMs, std::vector<std::unique_ptr<MMCursorShape>> frames);

    int16_t FrameCount() const { return static_cast<int16_t>(fFrames.size()); }
    int32_t Period() const { return fPeriod; }
    int16_t CurrentFrame() const { return fCurrent; }
    int32_t Elapsed() const { return fElapsed; }
    MMCursorShape* Frame(int32_t i) const { return fFrames[static_cast<size_t>(i)].get(); }

private:
    friend class MMAnimateCursorTask;
    int32_t fPeriod;
    std::vector<std::unique_ptr<MMCursorShape>> fFrames;
    int16_t fCurrent = 0;
    int32_t fElapsed = 0;
};

class MMCursorShape {
public:
    enum Kind : int32_t { kAnimated = 0, kPlain = 1 };

    // A plain shape from a cursor id (800-803 the system's, any other a
    // cursor resource of the program); invalid when it cannot be loaded.
    explicit MMCursorShape(int32_t id);
    // An animated shape whose frames are plain shapes of the ids.
    MMCursorShape(int32_t periodMs, const std::vector<int32_t>& frameIds);

    bool IsValid() const { return fValid != 0; }
    Kind GetKind() const { return fKind; }
    const plat::CursorRef& Cursor() const { return fCursor; }
    MMCursorAnimation* Animation() const { return fAnimation.get(); }

    // Shows the shape: a plain one stops any cursor animation and is set on
    // the platform; an animated one starts (or keeps) the animation and shows
    // its current frame.
    void Show();

private:
    int32_t fValid = 0;
    Kind fKind = kPlain;
    plat::CursorRef fCursor;
    std::unique_ptr<MMCursorAnimation> fAnimation;
};

class MMCursorHandle {
public:
    // An owning handle on a new shape loaded from the id.
    explicit MMCursorHandle(int32_t id);
    // A non-owning handle on a shape.
    static std::unique_ptr<MMCursorHandle> MMCursorHandleOn(MMCursorShape* shape);
    ~MMCursorHandle();
    MMCursorHandle(const MMCursorHandle&) = delete;
    MMCursorHandle& operator=(const MMCursorHandle&) = delete;

    // Re-points the handle; when the shape changed and the handle is on
    // screen (a manager's current handle, or the wait handle during a wait),
    // shows it.
    void SetShape(MMCursorShape* shape);
    MMCursorShape* Shape() const { return fShape; }

private:
    MMCursorHandle(MMCursorShape* shape, bool owning) : fShape(shape), fOwning(owning) {}
    MMCursorShape* fShape;
    bool fOwning;
};

class MMCursorManager {
public:
    // Loads the four standard shapes and shows the arrow.
    MMCursorManager();
    // Makes the arrow current, counts any wait down to 0 (showing the current
    // cursor at the end), then frees handles and shapes.
    ~MMCursorManager();
    MMCursorManager(const MMCursorManager&) = delete;
    MMCursorManager& operator=(const MMCursorManager&) = delete;

    // A different handle becomes current and shows unless a wait is on.
    void SetCursor(MMCursorHandle* handle);
    // The wait handle during a wait, else the current one.
    void ShowCurrent();
    void BeginWait();
    void EndWait();

    MMCursorHandle* Current() const { return fCurrent; }
    MMCursorHandle* ArrowHandle() const { return fArrowHandle.get(); }
    MMCursorHandle* IBeamHandle() const { return fIBeamHandle.get(); }
    MMCursorHandle* WaitHandle() const { return fWaitHandle.get(); }
    MMCursorHandle* NoneHandle() const { return fNoneHandle.get(); }

    // The wait depth shared by every manager.
    static int16_t WaitDepth();
    // The manager of the canvas (the first one made), or null.
    static MMCursorManager* Global();
    // Whether the handle is what some manager shows now.
    static bool IsDisplayed(const MMCursorHandle* handle);

private:
    static void Show(MMCursorHandle* handle);

    MMCursorHandle* fCurrent = nullptr;
    std::unique_ptr<MMCursorShape> fArrow;
    std::unique_ptr<MMCursorShape> fIBeam;
    std::unique_ptr<MMCursorShape> fWait;
    std::unique_ptr<MMCursorShape> fNone;
    std::unique_ptr<MMCursorHandle> fArrowHandle;
    std::unique_ptr<MMCursorHandle> fIBeamHandle;
    std::unique_ptr<MMCursorHandle> fWaitHandle;
    std::unique_ptr<MMCursorHandle> fNoneHandle;
};

class MMAnimateCursorTask : public MMBusyTask {
public:
    static MMAnimateCursorTask& Global();

    // Frame 0, elapsed 0, joins the busy-task list.
    void Start(MMCursorAnimation* animation);
    // Leaves the list and forgets the animation.
    void Stop();
    // Advances by the time since the last step: late steps skip frames.
    void Step(int32_t ms) override;
    MMCursorAnimation* Playing() const { return fAnimation; }

private:
    MMCursorAnimation* fAnimation = nullptr;
    uint32_t fLastStep = 0;
};

} // namespace tavik

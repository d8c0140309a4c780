/*
 * Decides which cursor the platform shows. A manager passes its current handle, or the wait handle
 * during a wait, to Show, which asks the handle's shape to show itself. A plain shape goes
 * straight to the platform; an animated one is given to the single animation task, which the
 * busy-task list then steps. The wait depth and the list of managers are global, so a wait begun
 * through one manager holds back cursor requests made through the others too.
 */
#include "tavik/engine/MMCursorManager.h"

#include "platform/Clock.h"

#include <algorithm>

namespace tavik {

namespace {

int16_t gWaitDepth = 0;
std::vector<MMCursorManager*> gManagers;

// Follows animated shapes down to a plain one and sets it on the platform.
void ShowFrameOf(const MMCursorShape* shape) {
    while (shape != nullptr && shape->GetKind() == MMCursorShape::kAnimated) {
        const MMCursorAnimation* animation = shape->Animation();
        // Without frames there is nothing to show, and the cursor on screen stays.
        if (animation == nullptr || animation->FrameCount() == 0) {
            return;
        }
        shape = animation->Frame(animation->CurrentFrame());
    }
    if (shape != nullptr) {
        // An invalid shape holds no cursor: the pointer disappears.
        plat::SetCursor(shape->Cursor());
    }
}

} // namespace

MMCursorAnimation::MMCursorAnimation(int32_t periodMs, std::vector<std::unique_ptr<MMCursorShape>> frames)
    : fPeriod(periodMs), fFrames(std::move(frames)) {}

MMCursorShape::MMCursorShape(int32_t id) {
    switch (id) {
    case kCursorArrow:
        fCursor = plat::SystemCursorShape(plat::SystemCursor::kArrow);
        break;
    case kCursorIBeam:
        fCursor = plat::SystemCursorShape(plat::SystemCursor::kIBeam);
        break;
    case kCursorWait:
        fCursor = plat::SystemCursorShape(plat::SystemCursor::kWait);
        break;
    case kCursorNone:
        break;
    default:
        // Resource ids are 16 bits wide; without the range check 70000 would be cut to 4464 and
        // load some other cursor.
        if (id >= 0 && id <= 0xFFFF) {
            fCursor = plat::LoadCursorResource(static_cast<uint16_t>(id)).cursor;
        }
        break;
    }
    // The "none" cursor is valid although it holds no cursor; for other ids null means the load
    // failed.
    fValid = (fCursor != nullptr || id == kCursorNone) ? 1 : 0;
}

MMCursorShape::MMCursorShape(int32_t periodMs, const std::vector<int32_t>& frameIds) : fValid(1), fKind(kAnimated) {
    std::vector<std::unique_ptr<MMCursorShape>> frames;
    frames.reserve(frameIds.size());
    for (int32_t id : frameIds) {
        frames.push_back(std::make_unique<MMCursorShape>(id));
    }
    fAnimation = std::make_unique<MMCursorAnimation>(periodMs, std::move(frames));
}

void MMCursorShape::Show() {
    MMAnimateCursorTask& task = MMAnimateCursorTask::Global();
    if (fKind != kAnimated) {
        // A task left running would replace the plain cursor at its next frame change.
        if (task.Playing() != nullptr) {
            task.Stop();
        }
        plat::SetCursor(fCursor);
        return;
    }
    // Showing the animation that already plays must not restart it, or repeated calls would hold
    // it at frame 0.
    if (task.Playing() != fAnimation.get()) {
        if (task.Playing() != nullptr) {
            task.Stop();
        }
        task.Start(fAnimation.get());
    }
    ShowFrameOf(this);
}

MMCursorHandle::MMCursorHandle(int32_t id) : fShape(new MMCursorShape(id)), fOwning(true) {}

std::unique_ptr<MMCursorHandle> MMCursorHandle::MMCursorHandleOn(MMCursorShape* shape) {
    return std::unique_ptr<MMCursorHandle>(new MMCursorHandle(shape, false));
}

MMCursorHandle::~MMCursorHandle() {
    if (fOwning) {
        delete fShape;
    }
}

void MMCursorHandle::SetShape(MMCursorShape* shape) {
    if (shape == fShape) {
        return;
    }
    // The handle owns only a shape it made itself. The new one stays the caller's and must outlive
    // its use here.
    if (fOwning) {
        delete fShape;
        fOwning = false;
    }
    fShape = shape;
    if (MMCursorManager::IsDisplayed(this) && fShape != nullptr) {
        fShape->Show();
    }
}

MMCursorManager::MMCursorManager()
    : fArrow(std::make_unique<MMCursorShape>(kCursorArrow)), fIBeam(std::make_unique<MMCursorShape>(kCursorIBeam)),
      fWait(std::make_unique<MMCursorShape>(kCursorWait)), fNone(std::make_unique<MMCursorShape>(kCursorNone)),
      fArrowHandle(MMCursorHandle::MMCursorHandleOn(fArrow.get())),
      fIBeamHandle(MMCursorHandle::MMCursorHandleOn(fIBeam.get())),
      fWaitHandle(MMCursorHandle::MMCursorHandleOn(fWait.get())),
      fNoneHandle(MMCursorHandle::MMCursorHandleOn(fNone.get())) {
    // Global() returns the front of this list, so when the oldest manager goes the next oldest
    // takes its place.
    gManagers.push_back(this);
    fCurrent = fArrowHandle.get();
    Show(fCurrent);
}

MMCursorManager::~MMCursorManager() {
    // The arrow handle may have been re-pointed at a shape that is not the manager's; this brings
    // its own arrow back before it becomes current.
    fArrowHandle->SetShape(fArrow.get());
    fCurrent = fArrowHandle.get();
    // The depth is shared, so this ends waits begun through other managers as well.
    while (gWaitDepth > 0) {
        EndWait();
    }
    gManagers.erase(std::find(gManagers.begin(), gManagers.end(), this));
    if (MMAnimateCursorTask::Global().Playing() != nullptr) {
        MMAnimateCursorTask::Global().Stop();
    }
}

void MMCursorManager::Show(MMCursorHandle* handle) {
    if (handle != nullptr && handle->Shape() != nullptr) {
        handle->Shape()->Show();
    } else {
        plat::SetCursor(nullptr);
    }
}

void MMCursorManager::SetCursor(MMCursorHandle* handle) {
    if (handle == fCurrent) {
        return;
    }
    // Recorded even during a wait, so that EndWait can show the latest request.
    fCurrent = handle;
    if (gWaitDepth <= 0) {
        Show(fCurrent);
    }
}

void MMCursorManager::ShowCurrent() { Show(gWaitDepth > 0 ? fWaitHandle.get() : fCurrent); }

void MMCursorManager::BeginWait() {
    if (gWaitDepth == 0) {
        Show(fWaitHandle.get());
    }
    ++gWaitDepth;
}

void MMCursorManager::EndWait() {
    --gWaitDepth;
    // Must pair with BeginWait. With two nested waits the first call leaves depth 1 and the wait
    // cursor; the second reaches 0 and shows the current handle of the manager it was called on.
    if (gWaitDepth == 0) {
        Show(fCurrent);
    }
}

int16_t MMCursorManager::WaitDepth() { return gWaitDepth; }

MMCursorManager* MMCursorManager::Global() { return gManagers.empty() ? nullptr : gManagers.front(); }

bool MMCursorManager::IsDisplayed(const MMCursorHandle* handle) {
    for (const MMCursorManager* manager : gManagers) {
        const MMCursorHandle* shown = gWaitDepth > 0 ? manager->fWaitHandle.get() : manager->fCurrent;
        if (shown == handle) {
            return true;
        }
    }
    return false;
}

MMAnimateCursorTask& MMAnimateCursorTask::Global() {
    static MMAnimateCursorTask task;
    return task;
}

// Only resets and registers the animation; MMCursorShape::Show puts the first frame on screen
// afterwards. The animation is not owned and must live until Stop.
void MMAnimateCursorTask::Start(MMCursorAnimation* animation) {
    fAnimation = animation;
    animation->fCurrent = 0;
    animation->fElapsed = 0;
    MMBusyTaskList::Global().Add(this);
    fLastStep = plat::Milliseconds();
}

void MMAnimateCursorTask::Stop() {
    MMBusyTaskList::Global().Remove(this);
    fAnimation = nullptr;
}

void MMAnimateCursorTask::Step(int32_t /*ms*/) {
    const uint32_t now = plat::Milliseconds();
    if (fAnimation != nullptr && fAnimation->FrameCount() > 0 && fAnimation->fPeriod > 0) {
        MMCursorAnimation& a = *fAnimation;
        // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFFB to
        // 5 gives 10.
        a.fElapsed += static_cast<int32_t>(now - fLastStep);
        if (a.fElapsed >= a.fPeriod) {
            // With period 100, four frames, frame 2 and 350 ms elapsed, this makes 3 steps, keeps
            // 50 ms for the next change and lands on frame (2 + 3) % 4 = 1.
            const int32_t steps = a.fElapsed / a.fPeriod;
            a.fElapsed %= a.fPeriod;
            a.fCurrent = static_cast<int16_t>((a.fCurrent + steps % a.FrameCount()) % a.FrameCount());
            const MMCursorShape* frame = a.Frame(a.fCurrent);
            ShowFrameOf(frame);
        }
    }
    // Updated even when no frame changed, since the time is already in fElapsed and would be
    // counted twice.
    fLastStep = now;
}

} // namespace tavik

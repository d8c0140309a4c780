#include "engine/MMStage.h"

#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMScene.h"
#include "engine/MMSoundManager.h"
#include "engine/MMSurface.h"
#include "engine/MMTransitionEffect.h"
#include "foundation/MMResourceCollection.h"
#include "foundation/MMThreadScheduler.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <cassert>
#include <utility>

namespace {

constexpr int32_t kAllocationFlag = 1;

template <class T, class... A>
T* NewObject(A&&... arguments) {
    return new (ALObjectAllocator.load(), kAllocationFlag) T(std::forward<A>(arguments)...);
}

// The key of a bound command in the command set: the identifier itself,
// used only as an identity.
const void* CommandKey(int32_t commandId) {
    return reinterpret_cast<const void*>(static_cast<intptr_t>(commandId));
}

int32_t NextSlot(int32_t slot) { return (slot + 1) % MMStage::kInputSlots; }

// a - b on the wrapping 32-bit clock.
int32_t ClockDifference(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

// --- WinMMStageThread ------------------------------------------------------------------

void WinMMStageThread::Run() { fStage->Run(); }

// --- Construction ------------------------------------------------------------------------

MMStage::MMStage(MMStageHost* window, const UUBox& box, int32_t bitsPerPixel,
                 UUOwned<MMSoundManager> soundManager, UUOwned<MMTopEnclosure> topEnclosure,
                 UUOwned<MMThreadScheduler> scheduler, UUOwned<MMStageCursors> cursors, ThreadMode threadMode)
    : fWindow(window), fBox(box) {
    if (MMStageEvent* last = fLastMouseEvent.BeginChange()) {
        *last = MMStageEvent::MouseLeft(0);
        fLastMouseEvent.EndChange();
    }
    // The window's palette stays with the window: a 32-bit image needs none,
    // so the image starts with an empty one and takes each scene's.
    const MMPalette256 noPalette{};
    fOffscreen = MMMakeOffscreenSurface(bitsPerPixel, UUBox(0, 0, box.Width(), box.Height()), noPalette);
    if (!fOffscreen.IsSet()) return; // the given owners go with the arguments

    if (topEnclosure.IsSet()) {
        fTopEnclosure = topEnclosure;
    } else {
        fTopEnclosure.Set(NewObject<MMTopEnclosure>(this));
    }
    if (fTopEnclosure.IsSet()) fTopEnclosure->SetSurface(fOffscreen.Get());
    if (threadMode == ThreadMode::kWithThread) fThread.Set(NewObject<WinMMStageThread>(this));
    if (cursors.IsSet()) {
        fCursors = cursors;
    } else {
        fCursors.Set(NewObject<MMStageCursors>(this));
    }
    if (fWindow) fWindow->AttachStage(UUOwned<MMStage>(this));
    if (soundManager.IsSet()) {
        fSoundManager = soundManager;
    } else {
        fSoundManager.Set(NewObject<MMSoundManager>(fWindow ? fWindow->HostHandle() : plat::kNoWindow));
    }
    if (scheduler.IsSet()) {
        fScheduler = scheduler;
    } else {
        fScheduler.Set(NewObject<MMThreadScheduler>());
    }
}

MMStage::MMStage(MMStageHost* window, const UUBox& box, int32_t bitsPerPixel, ThreadMode threadMode)
    : MMStage(window, box, bitsPerPixel, UUOwned<MMSoundManager>(), UUOwned<MMTopEnclosure>(),
              UUOwned<MMThreadScheduler>(), UUOwned<MMStageCursors>(), threadMode) {}

MMStage::~MMStage() {
    // A stage that never had its quit accepted (one driven without thread)
    // still stops its scene, so that the scene's molecules go before the
    // objects they use.
    if (fCurrentScene) {
        fCurrentScene->Stop();
        fCurrentScene = nullptr;
    }
    // Each scene removes itself from the list when deleted; taking it off
    // first keeps the loop finite whatever the scene does.
    while (fScenes.Count() > 0) {
        MMScene* scene = fScenes.Front();
        fScenes.PopFront();
        delete scene;
    }
    {
        ALCriticalSectionLock lock(fInputLock);
        fInputHead = fInputTail = 0;
    }
    {
        ALCriticalSectionLock lock(fCommandLock);
        fBoundCommands.RemoveAll();
    }
    fCursors.Reset();
    fSoundManager.Reset();
    fScheduler.Reset();
    fOffscreen.Reset();
    fTopEnclosure.Reset();
    fControlSurface.Reset();
    fThread.Reset();
    fControl.Reset();
}

// --- UI thread ------------------------------------------------------------------------------

void MMStage::Start(MMBaseScene* scene) {
    SetPendingScene(scene, nullptr, nullptr);
    if (fThread.IsSet()) fThread->Resume();
}

void MMStage::QuitAndWait() {
    if (!fThread.IsSet()) return;
    const int32_t status = fThread->Status();
    if (status == ALUserThread::kStatusNoThread || status == ALUserThread::kStatusNotResumed) return;
    plat::Message ignored;
    while (fThread->Status() == ALUserThread::kStatusRunning) {
        const plat::WindowHandle control = fControlWindow.load(std::memory_order_acquire);
        if (control != plat::kNoWindow) {
            // Refused (0) while the stage thread is inside a tick; a window
            // that is gone has accepted already.
            if (!plat::WindowExists(control) || plat::SendToWindow(control, kMMStageQuitMessage, 0, 0) != 0) break;
        } else if (fStartupDone.load(std::memory_order_acquire)) {
            // The control has no window: the request goes to the thread's
            // own queue, which only the loop reads, outside every tick.
            plat::PostToThread(fThread->ThreadId(), kMMStageQuitMessage, 0, 0);
            break;
        }
        // Still starting up, or refused: answer what the stage thread sends
        // to this thread meanwhile, then try again.
        plat::PeekNextMessage(ignored, {}, plat::PeekAction::kKeep);
        ALYield();
    }
    fThread->Join();
}

// --- Scenes, commands, pauses ---------------------------------------------------------------

void MMStage::SetPendingScene(MMBaseScene* scene, MMTransitionEffect* transition, const MMPalette256* palette) {
    fPendingScene = scene;
    fPendingTransition = transition;
    fPendingPaletteGiven = palette != nullptr;
    if (palette) fPendingPalette = *palette;
}

UUOwned<MMCommand> MMStage::MakeChangeSceneCommand(MMBaseScene* scene, MMTransitionEffect* transition,
                                                   const MMPalette256* palette) {
    // MMCommand's ordering value is -1 from construction.
    return UUOwned<MMCommand>(NewObject<MMChangeSceneCommand>(this, scene, transition, palette));
}

UUOwned<MMCommand> MMStage::MakeQuitCommand() {
    return MakeClassCommand("quit", this, fWindow, &MMStageHost::QuitApplication);
}

void MMStage::BindCommand(int32_t commandId, UUOwned<MMCommand> command) {
    ALCriticalSectionLock lock(fCommandLock);
    if (fBoundCommands.Find(CommandKey(commandId))) {
        fBoundCommands.Replace(CommandKey(commandId), command);
    } else {
        fBoundCommands.Add(CommandKey(commandId), command);
    }
}

void MMStage::UnbindCommand(int32_t commandId) {
    ALCriticalSectionLock lock(fCommandLock);
    fBoundCommands.Remove(CommandKey(commandId));
}

bool MMStage::IsCommandBound(int32_t commandId) {
    ALCriticalSectionLock lock(fCommandLock);
    return fBoundCommands.Find(CommandKey(commandId)) != nullptr;
}

bool MMStage::IsStageThread() const {
    return fThread.IsSet() && ALCurrentThread() == fThread.Get();
}

void MMStage::AddScene(MMScene* scene) {
    if (scene) fScenes.PushBack(scene);
}

void MMStage::RemoveScene(MMScene* scene) {
    for (auto it = fScenes.Begin(); it != fScenes.End(); ++it) {
        if (*it.Value() == scene) {
            fScenes.Erase(it);
            return;
        }
    }
}

// --- Dirty areas and the mouse ---------------------------------------------------------------

void MMStage::AddDirtyBox(const UUBox& box) { fDirtyArea.Add(box); }

void MMStage::AddDirtyArea(const UURegion& area) { fDirtyArea.AddRegion(area); }

MMStageEvent MMStage::LastMouseEventValue() const {
    const MMStageEvent* last = fLastMouseEvent.Payload();
    return last ? *last : MMStageEvent::MouseLeft(0);
}

void MMStage::StoreLastMouseEvent(const MMStageEvent& event) {
    if (MMStageEvent* last = fLastMouseEvent.BeginChange()) {
        *last = event;
        fLastMouseEvent.EndChange();
    }
}

void MMStage::SetMouseInterpreter(MMMouseInterpreter* interpreter, MMEnclosure* enclosure) {
    if (interpreter == fMouseInterpreter) return;
    if (fMouseInterpreter) fMouseInterpreter->MouseLeft();
    fMouseInterpreter = interpreter;
    fMouseEnclosure = enclosure;
    fMouseKept = false;
    if (fMouseInterpreter) {
        fMouseInterpreter->MouseEntered();
    } else if (fCursors.IsSet()) {
        fCursors->SetCursor(fCursors->ArrowCursor());
    }
}

// --- Input queue --------------------------------------------------------------------------------

int32_t MMStage::InputCount() const {
    ALCriticalSectionLock lock(fInputLock);
    return (fInputTail - fInputHead + kInputSlots) % kInputSlots;
}

void MMStage::PostInput(const MMStageEvent& event) {
    MMStageEvent copy = event;
    ALCriticalSectionLock lock(fInputLock);
    // The stage time, which stands still during a pause.
    copy.fStageTime = ClockDifference(fPaused ? fPausedAt : EngineClock(), fClockBase);
    if (fInputHead != fInputTail) {
        MMStageEvent& newest = fInputQueue[(fInputTail + kInputSlots - 1) % kInputSlots];
        const bool sameMouse = copy.fKind == MMStageEvent::kMouse && newest.fKind == MMStageEvent::kMouse &&
                               newest.MouseFlags() == copy.MouseFlags();
        const bool bothLeft = copy.fKind == MMStageEvent::kMouseLeft && newest.fKind == MMStageEvent::kMouseLeft;
        if (sameMouse || bothLeft) {
            newest = copy;
            return;
        }
    }
    if (NextSlot(fInputTail) == fInputHead) return; // full: the newest event is dropped
    fInputQueue[fInputTail] = copy;
    fInputTail = NextSlot(fInputTail);
}

bool MMStage::TakeInput(MMStageEvent& event) {
    ALCriticalSectionLock lock(fInputLock);
    if (fInputHead == fInputTail) return false;
    event = fInputQueue[fInputHead];
    fInputHead = NextSlot(fInputHead);
    return true;
}

// --- The control's requests -----------------------------------------------------------------------

void MMStage::Paint() {
    const plat::WindowHandle window = fControl.IsSet() ? fControl->Handle() : plat::kNoWindow;
    if (window != plat::kNoWindow) {
        const plat::Box paint = plat::TakeUpdateBox(window);
        const UUBox box(paint.left, paint.top, paint.right, paint.bottom);
        if (fPaintDeferred) {
            fScreenArea.Add(box);
        } else if (fControlSurface.IsSet() && fOffscreen.IsSet()) {
            fControlSurface->CopyFrom(*fOffscreen, box);
        }
    }
    if (fTickMode == 2) {
        fTickMode = 3;
    } else if (fTickMode == 1) {
        fTickMode = 0;
    }
}

bool MMStage::RequestQuit() {
    assert(!fThread.IsSet() || IsStageThread());
    if (fInTick) return false;
    fQuit = true;
    if (fCurrentScene) fCurrentScene->Stop();
    fCurrentScene = nullptr;
    // The window surface goes before the window it draws into.
    fControlSurface.Reset();
    fIdleTimerRunning = false;
    fControl.Reset();
    // The request may come while the loop waits for a message (a sent
    // message is handled inside the wait): a message of no meaning ends the
    // wait, so the loop sees the quit.
    plat::PostToWindow(plat::kNoWindow, plat::kMsgNull, 0, 0);
    return true;
}

void MMStage::AppActivated() {
    if (fCurrentScene) fCurrentScene->AppActivated();
}

void MMStage::AppDeactivated() {
    if (fCurrentScene) fCurrentScene->AppDeactivated();
}

void MMStage::WindowActivated() {
    if (fCurrentScene) fCurrentScene->WindowActivated();
}

void MMStage::WindowDeactivated() {
    if (fCurrentScene) fCurrentScene->WindowDeactivated();
}

void MMStage::KeyboardFocusGained() {
    if (fCurrentScene) fCurrentScene->KeyboardFocusGained();
}

void MMStage::KeyboardFocusLost() {
    if (fCurrentScene) fCurrentScene->KeyboardFocusLost();
}

void MMStage::RefreshCursor() {
    if (fCursors.IsSet()) fCursors->Refresh();
}

// --- The stage thread ----------------------------------------------------------------------------

void MMStage::Run() {
    ThreadStartup();
    MessageLoop();
    ThreadShutdown();
}

void MMStage::CreateControl() { fControl.Set(NewObject<MMStageControl>(fWindow, fBox, this)); }

void MMStage::ThreadStartup() {
    // The platform flushes every drawing call at once and shares keyboard
    // focus, capture and key state between the stage window and the
    // control, so nothing stands for batching limits and input attaching.
    plat::EnsureMessageQueue();
    CreateControl();
    if (fControl.IsSet()) fControlSurface.Set(NewObject<MMControlSurface>(fControl.Get()));
    if (fSoundManager.IsSet()) fSoundManager->Start();
    {
        ALCriticalSectionLock lock(fInputLock);
        fClockBase = EngineClock();
    }
    const plat::WindowHandle window = fControl.IsSet() ? fControl->Handle() : plat::kNoWindow;
    if (window != plat::kNoWindow) {
        plat::SetWindowVisible(window, true);
        // Ends the loop's idle waits (see MessageLoop).
        fIdleTimerRunning = plat::StartWindowTimer(window, kIdleTimerId, kIdleWaitMs) != 0;
    }
    fControlWindow.store(window, std::memory_order_release);
    fStartupDone.store(true, std::memory_order_release);
}

void MMStage::MessageLoop() {
    plat::Message message;
    while (!fQuit) {
        while (plat::PeekNextMessage(message, {}, plat::PeekAction::kRemove)) {
            if (message.window == plat::kNoWindow && message.message == kMMStageQuitMessage) {
                // The quit request of a stage whose control has no window.
                RequestQuit();
            } else if (!(fWindow && fWindow->TranslateAccelerator(message))) {
                plat::TranslateKeyMessage(message);
                plat::DispatchToWindow(message);
            }
            if (fQuit || InputCount() > 0) break;
        }
        if (fQuit) break;
        Tick();
        // An idle stage waits for its next message rather than spinning; the
        // idle timer ends the wait within a few milliseconds, so the scene's
        // ticks keep coming. Without the timer the loop never waits.
        if (fIdleTimerRunning && InputCount() == 0) plat::WaitForMessage();
    }
}

void MMStage::ThreadShutdown() {
    if (fSoundManager.IsSet()) fSoundManager->Stop();
}

void MMStage::StartForTesting(MMBaseScene* scene) {
    SetPendingScene(scene, nullptr, nullptr);
    if (!fControlSurface.IsSet()) fControlSurface.Set(NewObject<MMControlSurface>(nullptr));
    if (fSoundManager.IsSet()) fSoundManager->Start();
    ALCriticalSectionLock lock(fInputLock);
    fClockBase = EngineClock();
}

// --- The tick -----------------------------------------------------------------------------------------

int32_t MMStage::EngineClock() { return ALMilliseconds(); }

void MMStage::UpdateNow() { fNow = ClockDifference(EngineClock(), fClockBase); }

void MMStage::Tick() {
    // A stage with a thread ticks only there; one without is a test's.
    assert(!fThread.IsSet() || IsStageThread());
    fInTick = true;
    switch (fTickMode) {
    case 0:
        SwitchScene();
        RunScheduler();
        fPaintDeferred = true;
        Redraw();
        TickScene();
        fPaintDeferred = false;
        break;
    case 1:
        SwitchScene();
        RunScheduler();
        fPaintDeferred = true;
        Redraw();
        if (fWindow) fWindow->ShowHost();
        fTickMode = 2;
        break;
    case 2:
        break; // waiting for the window's first paint
    default:
        TickScene();
        fPaintDeferred = false;
        fTickMode = 0;
        break;
    }
    fInTick = false;
}

void MMStage::SwitchScene() {
    if (fPaused) return;
    if (fScheduler.IsSet()) fScheduler->RequestPass();
    if (!fPendingScene) {
        if (fSwitchHold) return;
        UpdateNow();
        NextInput();
        return;
    }
    if (fCursors.IsSet()) fCursors->BeginWait();
    if (fCurrentScene) {
        // Stop deletes the old scene's molecules, and queued commands may be
        // bound to them: those its last tick posted, and the leave command of
        // the interpreter under the mouse. The mouse is given back and the
        // queue run first, so that these commands run while their molecules
        // exist and none is left to run after them.
        SetMouseInterpreter(nullptr, nullptr);
        if (fScheduler.IsSet()) fScheduler->RunPass();
        fCurrentScene->Stop();
        MMResourceCollection::CleanupAll();
    }
    fCurrentScene = fPendingScene;
    fPendingScene = nullptr;
    fCurrentTransition = fPendingTransition;
    fPendingTransition = nullptr;
    fPaletteChanged = fPendingPaletteGiven;
    fCurrentPalette = fPendingPalette;
    fPendingPaletteGiven = false;
    // The old scene's visuals report the places they leave, but the new
    // picture is the whole stage: what the old scene drew must not outlive
    // it anywhere, whatever the new scene covers.
    if (fTopEnclosure.IsSet()) fTopEnclosure->InvalidateBox(fTopEnclosure->Bounds());
    UpdateNow();
    if (fCurrentScene) {
        fCurrentScene->Start();
        (void)MMResourceCollection::PrepareAll();
    }
    if (fCursors.IsSet()) fCursors->EndWait();
}

void MMStage::RunScheduler() {
    if (!fPaused && fScheduler.IsSet()) fScheduler->RunPass();
}

void MMStage::Redraw() {
    if (fPaused || fDirtyArea.IsEmpty()) return;
    fDirtyArea.Sort();
    if (fPaletteChanged && fOffscreen.IsSet()) fOffscreen->SetPalette(fCurrentPalette);
    // What is drawn now is what Present copies; a box invalidated after
    // this point (while drawing, by the pause and resume broadcasts, or
    // during a pause) stays dirty until the next redraw.
    const UURegion area = fDirtyArea;
    fDirtyArea.Clear();
    if (fTopEnclosure.IsSet()) fTopEnclosure->Draw(area);
    fScreenArea.AddRegion(area);
}

void MMStage::Present() {
    if (fScreenArea.IsEmpty()) return;
    // A new palette changes the whole picture; the control window covers
    // exactly the stage's box.
    if (fPaletteChanged) fScreenArea.Add(UUBox(0, 0, fBox.Width(), fBox.Height()));
    const MMPalette256* palette = fPaletteChanged ? &fCurrentPalette : nullptr;
    fPaletteChanged = false;
    if (fCurrentTransition) {
        MMTransitionEffect* transition = fCurrentTransition;
        fCurrentTransition = nullptr;
        if (fControlSurface.IsSet() && fOffscreen.IsSet())
            transition->Run(fControlSurface.Get(), fOffscreen.Get(), fScreenArea.Bounds(), palette);
    } else if (fControlSurface.IsSet() && fOffscreen.IsSet()) {
        MMTransitionCut cut;
        for (const UUBox& box : fScreenArea) cut.Run(fControlSurface.Get(), fOffscreen.Get(), box, palette);
    }
    fScreenArea.Clear();
}

void MMStage::TickScene() {
    const bool willPause = fPauseCount > 0 && !fPaused;
    const bool resuming = fPauseCount == 0 && fPaused;
    if (resuming) {
        ALCriticalSectionLock lock(fInputLock);
        fPaused = false;
        // Stage time stands still during the pause.
        fClockBase = static_cast<int32_t>(static_cast<uint32_t>(fClockBase) +
                                          static_cast<uint32_t>(ClockDifference(EngineClock(), fPausedAt)));
    }
    if (willPause) {
        if (fSoundManager.IsSet()) fSoundManager->Pause();
        if (fCurrentScene) fCurrentScene->Pause();
    } else if (resuming) {
        if (fSoundManager.IsSet()) fSoundManager->Resume();
        if (fCurrentScene) fCurrentScene->Resume();
    }
    Present();
    if (!fPaused && !resuming) {
        UpdateNow();
        if (fCurrentScene) fCurrentScene->Tick();
    }
    if (!fPaused) {
        if (fSoundManager.IsSet()) fSoundManager->Update();
        UpdateNow();
        if (!willPause && fCurrentScene) fCurrentScene->AfterTick();
    }
    if (willPause) {
        ALCriticalSectionLock lock(fInputLock);
        fPaused = true;
        fPausedAt = EngineClock();
    }
}

// --- Input dispatch ----------------------------------------------------------------------------------

void MMStage::NextInput() {
    MMStageEvent event;
    if (!TakeInput(event)) {
        // An idle tick repeats the last mouse event as a move, so the
        // interpreter under a still mouse is asked again.
        event = LastMouseEventValue();
        event.fPayload &= static_cast<uint32_t>(kIdleMouseFlagsMask);
    }
    DispatchInput(event);
}

void MMStage::DispatchInput(const MMStageEvent& event) {
    switch (event.fKind) {
    case MMStageEvent::kMouse: MouseInput(event); break;
    case MMStageEvent::kMouseLeft: MouseLeftInput(event); break;
    case MMStageEvent::kCommand: CommandInput(event.CommandId()); break;
    case MMStageEvent::kKey: KeyInput(event.fPayload); break;
    default: break;
    }
}

void MMStage::MouseInput(const MMStageEvent& event) {
    StoreLastMouseEvent(event);
    if (!fCurrentScene) return;
    if (!fMouseKept) {
        const MMMouseTarget target = fCurrentScene->InterpreterAt(event);
        SetMouseInterpreter(target.fInterpreter, target.fEnclosure);
    }
    if (!fMouseInterpreter) {
        fMouseKept = false;
        return;
    }
    MMStageEvent local = event;
    if (fMouseEnclosure) {
        UUPoint point(local.fPoint.x, local.fPoint.y);
        fMouseEnclosure->PointToLocal(point);
        local.fPoint = plat::Point{point.fX, point.fY};
    }
    fMouseKept = fMouseInterpreter->HandleEvent(local);
}

void MMStage::MouseLeftInput(const MMStageEvent& event) { StoreLastMouseEvent(event); }

void MMStage::CommandInput(int32_t commandId) {
    if (fCurrentScene && fCurrentScene->Command(commandId)) return;
    ALCriticalSectionLock lock(fCommandLock);
    fBoundCommands.PostFor(CommandKey(commandId));
}

void MMStage::KeyInput(uint32_t keyPayload) {
    if (fCurrentScene) fCurrentScene->KeyDown(keyPayload);
}

// --- MMChangeSceneCommand ----------------------------------------------------------------------------

MMChangeSceneCommand::MMChangeSceneCommand(MMStage* stage, MMBaseScene* scene, MMTransitionEffect* transition,
                                           const MMPalette256* palette)
    : MMCommand("change scene", stage), fStage(stage), fScene(scene), fTransition(transition),
      fPaletteGiven(palette != nullptr) {
    if (palette) fPalette = *palette;
}

UUOwned<MMCommand> MMChangeSceneCommand::Clone() const {
    return Own(new (ALObjectAllocator.load(), kAllocationFlag) MMChangeSceneCommand(*this));
}

void MMChangeSceneCommand::Execute() {
    if (fStage) fStage->SetPendingScene(fScene, fTransition, fPaletteGiven ? &fPalette : nullptr);
}

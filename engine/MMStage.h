#pragma once
// MMStage: the heart of the engine. One stage owns the offscreen image of the
// stage window's area, the tree of visuals drawn into it (its top enclosure),
// the scenes shown on it, the input coming from its control window, the
// scheduler of engine threads and commands, the cursor state and the sound
// manager. All of this runs on the stage thread (WinMMStageThread), made
// suspended with the stage and resumed by Start with the first scene. The
// thread makes the stage control (the child window through which the stage
// sees the user), pumps its messages and, between messages, runs the tick:
//   1. scene switch, or one input event;
//   2. one scheduler pass;
//   3. the dirty area drawn into the offscreen image (the background first,
//      then the visuals over it);
//   4. what changed copied to the window (through the switch's transition,
//      else a plain cut per box);
//   5. the scene's Tick broadcast, sound update, the scene's AfterTick.
// At most one input event is handled per tick; an idle tick repeats the last
// mouse event as a move. Between ticks the loop waits for a message, but
// never longer than a few milliseconds (a timer of the control window), so
// an idle stage leaves the processor alone and its ticks keep coming.
//
// Also here:
// - MMStageHost: what the stage needs of the window that holds it (the stage
//   window of the framework derives from it);
// - WinMMStageThread: the stage thread;
// - MMChangeSceneCommand: the command that asks for a scene switch.
//
// Threads:
// - The UI thread constructs and destroys the stage, calls Start and
//   QuitAndWait, and may call PostInput and IsCommandBound (commands routed
//   by the stage window). The input queue and the pause clock that PostInput
//   reads are guarded by the input lock; the bound commands by the command
//   lock.
// - Everything else runs on the stage thread. Scenes, molecules, visuals,
//   interpreters, the scheduler and the sound manager are used only there.
// - Tests may construct a stage without thread (kWithoutThreadForTesting)
//   and drive it by hand on their own thread: StartForTesting, then Tick and
//   Paint as the message loop would call them, with the engine clock set
//   through plat::SetMillisecondSourceForTesting.
//
// Ownership: the stage window owns the stage (the constructor attaches it);
// the stage owns its control, thread object, offscreen and control surfaces,
// top enclosure, scheduler, sound manager, cursor state and bound commands.
// Scenes add themselves to the stage's list and are deleted by the stage's
// destructor. Transitions handed over with a scene switch are not owned:
// their creator keeps them alive until they ran.

#include "engine/MMColor.h"
#include "engine/MMStageControl.h"
#include "engine/MMStageEvent.h"
#include "engine/UUBox.h"
#include "engine/UURegion.h"
#include "foundation/ALAllocator.h"
#include "foundation/ALThread.h"
#include "foundation/MMCommand.h"
#include "foundation/MMSharedStuff.h"
#include "foundation/MMStageBase.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"
#include "platform/Message.h"

#include <atomic>
#include <cstdint>

class MMBaseScene;
class MMControlSurface;
class MMEnclosure;
class MMMouseInterpreter;
class MMScene;
class MMSoundManager;
class MMStage;
class MMStageCursors;
class MMThreadScheduler;
class MMTopEnclosure;
class MMTransitionEffect;
class WinMMOffscreenSurface;

// What the stage needs of the window that holds it, beyond what its control
// needs (MMStageControlHost). Implemented by the stage window; tests give
// fakes.
class MMStageHost : public MMStageControlHost {
public:
    // UI thread, from the stage's constructor: the window takes ownership of
    // the stage and deletes it after the quit handshake.
    virtual void AttachStage(UUOwned<MMStage> stage) = 0;
    // Stage thread, at the first tick: shows the window.
    virtual void ShowHost() = 0;
    // Stage thread, in the message loop: true when the window's accelerator
    // table took the message (it is then consumed).
    virtual bool TranslateAccelerator(const plat::Message& message) = 0;
    // Any thread: ends the program's run (the application's Quit).
    virtual void QuitApplication() = 0;

protected:
    MMStageHost() = default;
    MMStageHost(const MMStageHost&) = default;
    MMStageHost& operator=(const MMStageHost&) = default;
};

// The stage thread: its body is the stage's Run. Created suspended by the
// stage's constructor; the stage resumes it in Start and joins it in
// QuitAndWait.
class WinMMStageThread : public ALUserThread {
public:
    explicit WinMMStageThread(MMStage* stage) : fStage(stage) {}

protected:
    void Run() override;

private:
    MMStage* fStage; // not owned; owns this thread object
};

class MMStage : public MMStageBase, public MMStageInputSink {
public:
    // The input queue: 16 slots, at most 15 events.
    static constexpr int32_t kInputSlots = 16;
    // The bits of the last mouse event that an idle tick repeats: held
    // buttons and modifiers (press, release and double click cleared).
    static constexpr int32_t kIdleMouseFlagsMask = 0x79;
    // The timer of the control window that ends an idle wait of the message
    // loop, and its period.
    static constexpr uintptr_t kIdleTimerId = 2;
    static constexpr uint32_t kIdleWaitMs = 5;

    enum class ThreadMode {
        kWithThread,              // the stage thread is created (suspended)
        kWithoutThreadForTesting, // no thread: a test drives the stage by hand
    };

    // UI thread. `window` hosts the stage (not owned; may be null only
    // without thread); `box` is the stage's area in the window's client
    // coordinates. The four owners may be empty: the stage makes what is
    // missing (a top enclosure, cursor state, sound manager and scheduler of
    // its own). Order: the offscreen surface of the box's size at (0, 0);
    // only when it exists, the top enclosure gets it, the thread is created,
    // the cursor state made, the window takes the stage (AttachStage), the
    // sound manager and scheduler made. When the surface cannot be made, the
    // stage stays without all of these and is not attached: nothing may be
    // started on it (HasOffscreen answers false).
    MMStage(MMStageHost* window, const UUBox& box, int32_t bitsPerPixel, UUOwned<MMSoundManager> soundManager,
            UUOwned<MMTopEnclosure> topEnclosure, UUOwned<MMThreadScheduler> scheduler,
            UUOwned<MMStageCursors> cursors, ThreadMode threadMode = ThreadMode::kWithThread);
    // The same with the four owners empty: the stage makes all of them
    // (callers need not see the four classes).
    MMStage(MMStageHost* window, const UUBox& box, int32_t bitsPerPixel,
            ThreadMode threadMode = ThreadMode::kWithThread);
    // UI thread, after QuitAndWait (or without thread). Deletes every scene
    // still listed, empties the input queue, then the bound commands, cursor
    // state, sound manager, scheduler, offscreen surface, top enclosure,
    // control surface, last mouse event, thread object and control.
    ~MMStage() override;
    MMStage(const MMStage&) = delete;
    MMStage& operator=(const MMStage&) = delete;

    // --- UI thread ---

    // SetPendingScene (scene, no transition, no palette), then resumes the
    // stage thread. Called once, after the stage window and the scenes exist.
    void Start(MMBaseScene* scene);
    // The quit handshake: repeats the control's quit request until the stage
    // thread accepts it, then waits for the thread to end. Nothing without a
    // thread.
    void QuitAndWait() override;

    // --- Stage thread (and, without thread, the test's thread) ---

    // Stores the switch the next SwitchScene makes; palette null: none. A
    // second call before then replaces the first.
    void SetPendingScene(MMBaseScene* scene, MMTransitionEffect* transition, const MMPalette256* palette);
    // A change-scene command (ordering value -1, so it runs before anything
    // queued when posted); empty when memory runs out.
    UUOwned<MMCommand> MakeChangeSceneCommand(MMBaseScene* scene, MMTransitionEffect* transition,
                                              const MMPalette256* palette);
    // A command named "quit" that ends the program (MMStageHost::
    // QuitApplication); empty when memory runs out.
    UUOwned<MMCommand> MakeQuitCommand();

    // Bound commands (menu and accelerator commands) by command identifier,
    // each under the command lock. Binding an identifier again replaces its
    // command.
    void BindCommand(int32_t commandId, UUOwned<MMCommand> command);
    void UnbindCommand(int32_t commandId);

    // Pause requests; the effect comes at the next TickScene.
    void BeginPause() { ++fPauseCount; }
    void EndPause() { --fPauseCount; }

    // Any thread: true on the stage thread.
    bool IsStageThread() const;
    // The stage time (a snapshot taken at fixed points of the tick).
    int32_t Now() const override { return fNow; }

    // The scheduler; a stage whose offscreen surface could not be made has
    // none, and nothing may call this on it.
    MMThreadScheduler& Scheduler() override { return *fScheduler; }
    MMStageControl* StageControl() const { return fControl.Get(); }
    MMTopEnclosure* TopEnclosure() const { return fTopEnclosure.Get(); }
    MMSoundManager* SoundManager() const { return fSoundManager.Get(); }
    MMStageCursors* CursorState() const { return fCursors.Get(); }
    MMStageHost* Window() const { return fWindow; }
    // The stage's area in the window's client coordinates.
    const UUBox& Box() const { return fBox; }
    // The offscreen image (the box's size at (0, 0)), or null.
    WinMMOffscreenSurface* Offscreen() const { return fOffscreen.Get(); }
    bool HasOffscreen() const { return fOffscreen.IsSet(); }

    // While set, SwitchScene reads no input (scene switches still happen).
    void SetSwitchHold() { fSwitchHold = true; }
    void ClearSwitchHold() { fSwitchHold = false; }
    bool SwitchHold() const { return fSwitchHold; }

    // Scenes add themselves on construction and remove themselves on
    // destruction; the stage deletes those left in its destructor.
    void AddScene(MMScene* scene);
    void RemoveScene(MMScene* scene);
    const UUList<MMScene*>& Scenes() const { return fScenes; }
    MMBaseScene* CurrentScene() const { return fCurrentScene; }
    MMBaseScene* PendingScene() const { return fPendingScene; }

    // The changed areas, in stage coordinates: an empty box is ignored; a
    // region adds each of its boxes. The top enclosure calls them for every
    // change of a visual.
    void AddDirtyBox(const UUBox& box);
    void AddDirtyArea(const UURegion& area);
    const UURegion& DirtyArea() const { return fDirtyArea; }
    // What is drawn (or asked for by a paint) but not yet copied to the
    // window.
    const UURegion& ScreenArea() const { return fScreenArea; }

    // The most recent mouse or mouse-left event in stage coordinates (a
    // mouse-left event at (-1, -1) until the first one). Picture cursors
    // attach their own handles to its payload and follow every change.
    MMSharedStuffHandle<MMStageEvent>& LastMouseEvent() { return fLastMouseEvent; }
    // The event last stored (a copy).
    MMStageEvent LastMouseEventValue() const;

    // The interpreter under the mouse and the enclosure of its visual. When
    // `interpreter` is the current one, nothing; else the old one gets
    // MouseLeft, the pair is stored, the mouse is no longer kept and the new
    // one gets MouseEntered (none: the arrow cursor is requested).
    void SetMouseInterpreter(MMMouseInterpreter* interpreter, MMEnclosure* enclosure);
    MMMouseInterpreter* MouseInterpreter() const { return fMouseInterpreter; }
    MMEnclosure* MouseEnclosure() const { return fMouseEnclosure; }
    bool MouseKept() const { return fMouseKept; }
    // True while an interpreter holds the mouse (its handling of the last
    // mouse event answered true).
    bool IsMouseHeld() const { return fMouseKept && fMouseInterpreter != nullptr; }

    // The transition (not owned; it must live until it ran) and the palette
    // (copied) that the next drawing update with something to draw uses
    // instead of the default copy; a scene switch sets both from its
    // command. The palette marks the whole stage for drawing.
    void SetNextTransition(MMTransitionEffect* transition) { fCurrentTransition = transition; }
    void SetNextPalette(const MMPalette256& palette) {
        fCurrentPalette = palette;
        fPaletteChanged = true;
    }

    // State of the tick (stage thread): see Tick.
    int32_t TickMode() const { return fTickMode; }
    bool InTick() const { return fInTick; }
    bool IsPaused() const { return fPaused; }
    int32_t PauseCount() const { return fPauseCount; }
    // The number of queued input events (any thread).
    int32_t InputCount() const;

    // --- MMStageInputSink: what the control and the stage window call ---

    // Any thread. Stamps a copy with the stage time (frozen while paused) and
    // queues it: a mouse event replaces the newest queued one when that is a
    // mouse event with the same flags, a mouse-left event replaces a newest
    // mouse-left event; otherwise appended, or dropped when the queue holds 15.
    void PostInput(const MMStageEvent& event) override;
    // Stage thread: serves the control window's paint request (see the .cpp).
    void Paint() override;
    // Stage thread: refused (false) inside a tick; else the current scene is
    // stopped, the control deleted and the message loop ends (true).
    bool RequestQuit() override;
    // Any thread, under the command lock.
    bool IsCommandBound(int32_t commandId) override;
    // Stage thread: passed to the current scene (nothing without one).
    void AppActivated() override;
    void AppDeactivated() override;
    void WindowActivated() override;
    void WindowDeactivated() override;
    void KeyboardFocusGained() override;
    void KeyboardFocusLost() override;
    // Stage thread: the cursor state shows the cursor it wants again.
    void RefreshCursor() override;

    // --- The tick and its steps (stage thread; tests call them by hand) ---

    // By tick mode: 0 the full tick; 1 (first tick) switch, scheduler pass,
    // redraw, the window shown, mode 2; 2 (waiting for the first paint)
    // nothing; 3 (first paint served) TickScene, mode 0.
    virtual void Tick();
    // Scene switch when one is pending (inside a wait cursor), else one input
    // event unless the switch hold is set. Nothing while paused. Before the
    // old scene stops, the mouse interpreter becomes none and a scheduler
    // pass runs what is queued, so no queued command outlives the molecules
    // it is bound to. A switch makes the whole stage dirty: the new scene is
    // drawn over the background everywhere (nothing of the old scene stays
    // where the new one puts nothing) and the switch's transition shows the
    // whole new picture.
    virtual void SwitchScene();
    // One scheduler pass unless paused.
    virtual void RunScheduler();
    // Draws the dirty area into the offscreen image unless paused; what it
    // drew is copied to the window by the next Present.
    virtual void Redraw();
    // Pause bookkeeping, copy to the window, the scene's Tick, sound update,
    // the scene's AfterTick.
    virtual void TickScene();
    // Dispatches the oldest queued event, or the last mouse event again as a
    // move when the queue is empty.
    virtual void NextInput();
    virtual void DispatchInput(const MMStageEvent& event);
    virtual void MouseInput(const MMStageEvent& event);
    virtual void MouseLeftInput(const MMStageEvent& event);
    virtual void CommandInput(int32_t commandId);
    virtual void KeyInput(uint32_t keyPayload);

    // Copies what changed to the window (first step of TickScene after the
    // pause bookkeeping).
    void Present();

    // --- Without thread (tests) ---

    // What Start and the thread's start-up do, without control window: the
    // pending scene, a control surface without window (copies to it draw
    // nothing), the sound manager started, stage time 0 at the engine
    // clock's reading now. Then Tick and Paint run as the loop would call
    // them.
    void StartForTesting(MMBaseScene* scene);
    // The window surface (null before the start-up).
    MMControlSurface* ControlSurface() const { return fControlSurface.Get(); }

protected:
    // The body of the stage thread: ThreadStartup, MessageLoop,
    // ThreadShutdown.
    virtual void Run();
    // Makes the control window for (window, box, this stage).
    virtual void CreateControl();
    // The control, its surface, sound started, stage time 0 now, the control
    // shown and its idle timer started.
    virtual void ThreadStartup();
    // Pumps the thread's messages (until one leaves input queued) and ticks,
    // until the quit is accepted; waits for a message between ticks when no
    // input is queued (the idle timer bounds the wait).
    virtual void MessageLoop();
    // The sound manager's Stop.
    virtual void ThreadShutdown();

    // Stage time = engine clock - clockBase.
    void UpdateNow();

private:
    friend class WinMMStageThread;

    // Takes the oldest queued event; false when the queue is empty.
    bool TakeInput(MMStageEvent& event);
    // Stores the event as the last mouse event (running the cursors'
    // callbacks).
    void StoreLastMouseEvent(const MMStageEvent& event);
    // The engine clock.
    static int32_t EngineClock();

    MMStageHost* fWindow;                       // not owned
    UUOwned<MMStageControl> fControl;           // stage thread
    UUOwned<WinMMStageThread> fThread;
    UUList<MMScene*> fScenes;                   // not owned by the list
    UUBox fBox;
    bool fQuit = false;
    int32_t fPauseCount = 0;
    bool fPaused = false;                       // written under fInputLock
    int32_t fClockBase = INT32_MAX;             // written under fInputLock
    int32_t fPausedAt = INT32_MAX;              // written under fInputLock
    int32_t fNow = 0;
    int32_t fTickMode = 1;
    bool fInTick = false;
    bool fPaintDeferred = true;
    MMBaseScene* fPendingScene = nullptr;
    MMTransitionEffect* fPendingTransition = nullptr; // not owned
    MMPalette256 fPendingPalette{};
    bool fPendingPaletteGiven = false;
    bool fSwitchHold = false;
    mutable ALCriticalSection fInputLock;       // guards the queue and the pause clock
    MMStageEvent fInputQueue[kInputSlots];
    int32_t fInputHead = 0;
    int32_t fInputTail = 0;
    MMSharedStuffHandle<MMStageEvent> fLastMouseEvent;
    bool fMouseKept = false;
    MMBaseScene* fCurrentScene = nullptr;
    MMTransitionEffect* fCurrentTransition = nullptr; // not owned
    MMPalette256 fCurrentPalette{};
    bool fPaletteChanged = false;
    MMMouseInterpreter* fMouseInterpreter = nullptr;
    MMEnclosure* fMouseEnclosure = nullptr;
    UURegion fDirtyArea;   // changed, not yet drawn
    UURegion fScreenArea;  // drawn (or to be painted), not yet copied to the window
    UUOwned<MMControlSurface> fControlSurface;  // stage thread
    // What QuitAndWait (UI thread) reads of the start-up: the control's
    // window (kNoWindow until made, and when it could not be made) and
    // whether the start-up is over.
    std::atomic<plat::WindowHandle> fControlWindow{plat::kNoWindow};
    std::atomic<bool> fStartupDone{false};
    bool fIdleTimerRunning = false;             // the control's idle timer
    UUOwned<MMTopEnclosure> fTopEnclosure;
    UUOwned<WinMMOffscreenSurface> fOffscreen;
    UUOwned<MMThreadScheduler> fScheduler;
    UUOwned<MMSoundManager> fSoundManager;
    UUOwned<MMStageCursors> fCursors;
    ALCriticalSection fCommandLock;             // guards fBoundCommands
    MMCommandSet fBoundCommands;                // key: the command identifier
};

// Asks the stage for a scene switch when it runs: SetPendingScene with the
// scene, the transition and the palette when one was given.
class MMChangeSceneCommand : public MMCommand {
public:
    // Trace name "change scene"; palette null: none (copied when given).
    MMChangeSceneCommand(MMStage* stage, MMBaseScene* scene, MMTransitionEffect* transition,
                         const MMPalette256* palette);

    // An equal command for the same stage.
    UUOwned<MMCommand> Clone() const override;
    void Execute() override;

    MMBaseScene* Scene() const { return fScene; }
    MMTransitionEffect* Transition() const { return fTransition; }

private:
    MMChangeSceneCommand(const MMChangeSceneCommand& other) = default;

    MMStage* fStage;                  // not owned
    MMBaseScene* fScene;              // not owned
    MMTransitionEffect* fTransition;  // not owned
    MMPalette256 fPalette{};
    bool fPaletteGiven = false;
};

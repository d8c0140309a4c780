#pragma once
// MMStageWindow: the top-level window that holds the stage. It owns the stage
// (attached by the stage's constructor), routes menu and accelerator commands
// that the stage has bound into the stage's input queue through the stage
// control, runs callbacks that the stage thread sends it (so that stage-thread
// code can act on UI-thread objects), and at its end runs the quit handshake
// with the stage thread before it deletes the stage. That end comes when the
// window is deleted, before any destructor runs (EndBeforeDestruction), so
// the stage's last tick has finished before any part of a subclass goes.
//
// Threads: the UI thread makes and deletes the window and handles its
// messages. The stage thread sets and clears the stage control
// (SetStageControl) and calls CallInWindowThread; the control pointer is
// guarded by a lock because HandleCommand uses it on the UI thread.
//
// Test hook: when PC_STAGE_INPUT names a stage input script, the window
// starts its driver on the stage thread as soon as the stage's control
// window exists and deletes it there with the control
// (framework/StageInputScript.h).
//
// Ownership: the window owns the stage (UUOwned) and deletes it after the
// quit handshake; the stage owns its control, the window only points at it.
// The window owns the stage input driver (a stage-thread object).

#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "foundation/AFCallback.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUOwned.h"
#include "framework/AFWindow.h"

#include <cstdint>
#include <memory>

class StageInputDriver;

class MMStageWindow : public AFWindow, public MMStageHost {
public:
    explicit MMStageWindow(const AFWindowDescription& description);
    // EndStage, for a window that was not deleted (its stage must then not
    // call into a subclass); then the window goes.
    ~MMStageWindow() override;

    // When a stage is attached: the quit handshake (MMStage::QuitAndWait),
    // then the stage is deleted (UI thread). Nothing afterwards.
    void EndStage();
    // Deleting the window ends the stage first.
    void EndBeforeDestruction() override;

    // The stage's constructor hands the stage over (UI thread).
    void AttachStage(UUOwned<MMStage> stage) override;
    MMStage* Stage() const { return fStage.Get(); }
    // The stage control, or null (any thread).
    MMStageControl* StageControl();

    // Any thread (the stage thread): runs the callback on the UI thread and
    // returns when it has run there, then deletes it. True when it ran.
    bool CallInWindowThread(UUOwned<AFCallback> callback);

    // False while a stage is attached and its control does not exist (the
    // stage thread has not made it yet, or the stage has quit).
    bool CanClose() override;
    // A command the stage has bound goes into its input queue (true); any
    // other goes to the ordinary window handling.
    bool HandleCommand(int32_t commandId) override;
    // Runs the callbacks sent with kAFRunCallbackMessage; answers the sender
    // of a keyboard-menu system command at once (so a stage thread that
    // forwarded it does not wait); the rest goes to AFWindow.
    bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                       plat::LResult& result) override;

    // MMStageHost.
    plat::WindowHandle HostHandle() const override { return Handle(); }
    // Also starts the stage input driver with the first control and deletes
    // it when the control goes (stage thread).
    void SetStageControl(MMStageControl* control) override;
    // Stage thread: the stage's first tick shows the window.
    void ShowHost() override { Show(true); }
    // Stage thread: the window's accelerator table translates the message.
    bool TranslateAccelerator(const plat::Message& message) override;
    // The stage's quit command: the application's Quit.
    void QuitApplication() override;

private:
    UUOwned<MMStage> fStage;
    ALCriticalSection fControlLock; // guards fControl
    MMStageControl* fControl = nullptr; // not owned
    std::unique_ptr<StageInputDriver> fInputDriver; // stage thread
};

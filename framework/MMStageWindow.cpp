#include "framework/MMStageWindow.h"

#include "framework/AFApplication.h"
#include "framework/StageInputScript.h"
#include "platform/MessageQueue.h"

namespace {
// The system command of the keyboard menu key (F10 / Alt).
constexpr plat::WParam kSysCommandKeyMenu = 0xF100;
} // namespace

MMStageWindow::MMStageWindow(const AFWindowDescription& description) : AFWindow(description) {}

// The stage thread deletes its control (and with it the input driver)
// before it ends, while the scheduler still exists.
MMStageWindow::~MMStageWindow() { EndStage(); }

void MMStageWindow::EndStage() {
    if (fStage.IsSet()) {
        fStage->QuitAndWait();
        fStage.Reset();
    }
}

void MMStageWindow::EndBeforeDestruction() {
    EndStage();
    AFWindow::EndBeforeDestruction();
}

void MMStageWindow::AttachStage(UUOwned<MMStage> stage) { fStage = stage; }

bool MMStageWindow::TranslateAccelerator(const plat::Message&) {
    if (Accelerators() == 0) return false;
    // FIXME: the platform has no accelerator tables, so no window holds one
    // and this point is never reached; the translation comes with them.
    return false;
}

void MMStageWindow::QuitApplication() {
    if (AFApplication* application = AFApplication::TheApplication()) application->Quit();
}

MMStageControl* MMStageWindow::StageControl() {
    ALCriticalSectionLock lock(fControlLock);
    return fControl;
}

void MMStageWindow::SetStageControl(MMStageControl* control) {
    {
        ALCriticalSectionLock lock(fControlLock);
        fControl = control;
    }
    if (!control) {
        fInputDriver.reset();
    } else if (!fInputDriver && fStage.IsSet()) {
        fInputDriver = StageInputDriver::StartFromEnvironment(fStage.Get(), control->Handle(), Handle());
    }
}

bool MMStageWindow::CallInWindowThread(UUOwned<AFCallback> callback) {
    return AFCallInWindowThread(Handle(), callback);
}

bool MMStageWindow::CanClose() { return !fStage.IsSet() || StageControl() != nullptr; }

bool MMStageWindow::HandleCommand(int32_t commandId) {
    {
        // Held while the control queues the command, so the stage thread
        // cannot delete the control meanwhile; HandlePrivate never waits for
        // the stage thread.
        ALCriticalSectionLock lock(fControlLock);
        if (fControl && fControl->HandlePrivate(commandId)) return true;
    }
    return AFWindow::HandleCommand(commandId);
}

bool MMStageWindow::HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam, plat::LResult& result) {
    if (message == kAFRunCallbackMessage) {
        result = AFHandleCallbackMessage(wParam, lParam);
        return true;
    }
    if (message == plat::kMsgSysCommand && (wParam & 0xFFF0) == kSysCommandKeyMenu) plat::ReplyToSender(0);
    return AFWindow::HandleMessage(window, message, wParam, lParam, result);
}

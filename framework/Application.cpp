#include "framework/Application.h"

#include "framework/AFWindow.h"
#include "framework/TwainSession.h"
#include "platform/MessageQueue.h"

Application::Application(ALAllocator* allocator)
    : AFApplication(allocator),
      fBringUpTwainMessage(plat::RegisterMessage(kBringUpTwainMessageName)),
      fTwainBitmapReadyMessage(plat::RegisterMessage(kTwainBitmapReadyMessageName)),
      fTwainShutDownMessage(plat::RegisterMessage(kTwainShutDownMessageName)),
      fInitializeTwainMessage(plat::RegisterMessage(kInitializeTwainMessageName)),
      fDestroyTwainMessage(plat::RegisterMessage(kDestroyTwainMessageName)) {}

Application::~Application() {
    fTwainSession.Reset();
}

void Application::Quit() {
    AFApplication::Quit();
    fQuitFlag.store(true, std::memory_order_release);
}

void Application::HandToMainWindow(int32_t commandId) {
    if (AFWindow* main = MainWindow()) {
        main->HandleCommand(commandId);
    }
}

void Application::MessageLoop() {
    plat::Message message;
    for (;;) {
        if (!plat::PeekNextMessage(message, {}, plat::PeekAction::kRemove)) {
            if (fQuitFlag.load(std::memory_order_acquire)) {
                return;
            }
            plat::WaitForMessage();
            continue;
        }
        const uint32_t number = message.message;
        if (number == plat::kMsgQuit) {
            return;
        }
        // FIXME: the stage thread's priority is lowered while a source is up
        // and raised again when it has closed; the platform has no thread
        // priorities yet, so both steps are left out.
        if (number == fBringUpTwainMessage) {
            if (fTwainSession.IsSet()) {
                fTwainSession->BringUp();
            }
            continue;
        }
        if (number == fTwainBitmapReadyMessage) {
            HandToMainWindow(0);
            continue;
        }
        if (number == fTwainShutDownMessage) {
            HandToMainWindow(1);
            continue;
        }
        if (number == fInitializeTwainMessage) {
            if (fTwainSession.IsSet()) {
                fTwainSession->Initialize();
            }
            continue;
        }
        if (number == fDestroyTwainMessage) {
            if (fTwainSession.IsSet()) {
                fTwainSession->Shutdown();
            }
            continue;
        }
        if (fTwainSession.IsSet() && fTwainSession->ProcessEvent(message)) {
            continue;
        }
        if (TranslateAccelerator(message)) {
            continue;
        }
        plat::TranslateKeyMessage(message);
        plat::DispatchToWindow(message);
    }
}

bool Application::InitializeTwain() {
    if (fTwainSession.IsSet()) {
        fTwainSession->CreateReadyEvent();
    }
    return plat::PostToThread(UiThreadId(), fInitializeTwainMessage, 0, 0);
}

bool Application::DestroyTwain() {
    return plat::PostToThread(UiThreadId(), fDestroyTwainMessage, 0, 0);
}

bool Application::BringUpTwain() {
    if (!fTwainSession.IsSet()) {
        return false;
    }
    return plat::PostToThread(UiThreadId(), fBringUpTwainMessage, 0, 0);
}

bool Application::PostTwainBitmapReady() {
    return plat::PostToThread(UiThreadId(), fTwainBitmapReadyMessage, 0, 0);
}

bool Application::PostTwainShutDown() {
    return plat::PostToThread(UiThreadId(), fTwainShutDownMessage, 0, 0);
}

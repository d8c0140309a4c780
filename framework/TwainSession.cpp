#include "framework/TwainSession.h"

TwainSession::TwainSession() = default;

TwainSession::~TwainSession() {
    Shutdown();
}

void TwainSession::CreateReadyEvent() {
    if (IsInitialized()) {
        return;
    }
    fReadyEvent.Reset();
    fHasReadyEvent.store(true, std::memory_order_release);
}

bool TwainSession::WaitForTransfer() {
    if (fHasReadyEvent.load(std::memory_order_acquire)) {
        fReadyEvent.Wait();
    }
    return fSuccess.load(std::memory_order_acquire);
}

void TwainSession::Initialize() {
    if (IsInitialized()) {
        return;
    }
    fSuccess.store(false, std::memory_order_release);
    fInitialized.store(true, std::memory_order_release);
    // No device manager: nothing to load, open or list.
    fReadyEvent.Set();
}

void TwainSession::Shutdown() {
    if (!IsInitialized()) {
        return;
    }
    fSuccess.store(false, std::memory_order_release);
    fSourceEnabled.store(false, std::memory_order_release);
    fInitialized.store(false, std::memory_order_release);
    // The event is forgotten; a stage still waiting on it is let go.
    fHasReadyEvent.store(false, std::memory_order_release);
    fReadyEvent.Set();
}

void TwainSession::BringUp() {}

bool TwainSession::ProcessEvent(const plat::Message&) {
    return false;
}

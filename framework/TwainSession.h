#pragma once
// TwainSession: the application's session with the image-acquisition devices
// (scanners and cameras). The stage thread asks for its work through the
// application's posting operations (Application.h); the UI thread's message
// loop runs the handlers and offers every other message to ProcessEvent.
//
// FIXME: the platform layer has no acquisition devices yet, so this session
// finds none: Initialize behaves as when no device manager is installed
// (success false, the ready event set so that a waiting stage goes on),
// BringUp has no source to bring up and ProcessEvent consumes nothing. The
// device list, the source dialogs and the transfer of a photo come with the
// platform's device support.
//
// Threads: Initialize, Shutdown, BringUp and ProcessEvent run on the UI
// thread; CreateReadyEvent and WaitForTransfer on the stage thread. The
// application owns the session.

#include "platform/Message.h"
#include "platform/Sync.h"

#include <atomic>

class TwainSession {
public:
    TwainSession();
    // Shuts the session down when it is initialised.
    ~TwainSession();
    TwainSession(const TwainSession&) = delete;
    TwainSession& operator=(const TwainSession&) = delete;

    // Makes the ready event (not signalled) unless the session is
    // initialised; called before the initialisation is asked for.
    void CreateReadyEvent();
    // Waits for the ready event when it exists, then answers whether the
    // session found a device to acquire from.
    bool WaitForTransfer();

    // The handlers of the UI thread's requests. Initialize does nothing when
    // the session is initialised already, Shutdown nothing when it is not.
    void Initialize();
    void Shutdown();
    void BringUp();
    // True when the message belonged to an enabled source (and must not be
    // dispatched); never while no source is enabled.
    bool ProcessEvent(const plat::Message& message);

    bool IsInitialized() const { return fInitialized.load(std::memory_order_acquire); }

private:
    plat::Event fReadyEvent{plat::EventReset::kManual};
    std::atomic<bool> fHasReadyEvent{false};
    std::atomic<bool> fSourceEnabled{false};
    std::atomic<bool> fSuccess{false};
    std::atomic<bool> fInitialized{false};
};

#pragma once
// DesignSceneScanner: the design screen's scanner session (the photo
// pop-up's scanner button). Edition Tavik's program runs its window and its
// stage on one thread, so the session is opened, brought up and served on
// that thread while the scene waits: the device library is started when the
// pop-up first asks whether a scanner is there, the device dialog picks a
// source when there are several, and the source's own dialog runs with the
// program's window disabled until it scans or is cancelled.
//
// Threads: the stage thread (the program's one thread). Ownership: the design
// scene owns it; it owns its session, which is shut down with it.

#include "platform/Window.h"
#include "zibs/CDib.h"

#include <memory>

class TwainSession;

namespace tavik {

class DesignSceneScanner {
public:
    // The window is the parent of the source's dialog and of the device
    // dialog (kNoWindow: none).
    explicit DesignSceneScanner(plat::WindowHandle window);
    ~DesignSceneScanner();
    DesignSceneScanner(const DesignSceneScanner&) = delete;
    DesignSceneScanner& operator=(const DesignSceneScanner&) = delete;

    // Opens the session the first time; true when it has a source.
    bool IsAvailable();
    // The device choice (with several sources), the source's dialog and the
    // transfer: the scanned picture as a 24-bit picture; null when there is
    // no source, the choice or the scan was cancelled, or nothing came.
    zibs::CDibPtr Acquire();

private:
    std::unique_ptr<TwainSession> fSession;
    plat::WindowHandle fWindow;
};

} // namespace tavik

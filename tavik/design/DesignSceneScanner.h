#pragma once
// DesignSceneScanner: the design screen's scanner session (the photo
// pop-up's scanner button). Edition Tavik's program runs its window and its
// stage on one thread, so the session is opened, brought up and served on
// that thread while the scene waits (the first way of the shared
// zibs::DesignSceneScanner): the device library is started when the pop-up
// first asks whether a scanner is there (IsAvailable), the device dialog
// picks a source when there are several, and the source's own dialog runs
// with the program's window disabled until it scans or is cancelled
// (Acquire).
//
// Threads: the stage thread (the program's one thread). Ownership: the design
// scene owns it; it owns its session, which is shut down with it.

#include "zibs/design/DesignSceneScanner.h"

namespace tavik {

class DesignSceneScanner : public zibs::DesignSceneScanner {
public:
    // The window is the parent of the source's dialog and of the device
    // dialog (kNoWindow: none).
    explicit DesignSceneScanner(plat::WindowHandle window) : zibs::DesignSceneScanner(window) {}
};

} // namespace tavik

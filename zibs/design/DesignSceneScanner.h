#pragma once
// DesignSceneScanner: a program's own scanner session for the design
// screen's photo work (the Get Photos dialog's scan button, edition Tavik's
// photo pop-up), for programs that do not run the framework's application
// and its loop. It holds one acquisition session (framework/TwainSession.h)
// and runs it in one of two ways:
//
//   - on the scene's thread (the default; edition Tavik, whose window and
//     stage share one thread): the first question whether a scanner is
//     there starts the session on that thread, and Acquire brings the source
//     up and serves its answers there until it has closed;
//   - served by the program's loop on its window thread (edition Zibs,
//     whose stage has a thread of its own): after SetServed the design
//     screen's start (AskToStart) or else the scene's first question asks
//     that thread to start the session; a question waits for the start at
//     most the session's time-out, a time-out counting as no scanner;
//     BringUp asks that thread to open and enable the source. The
//     loop offers every message to ProcessEvent and calls Serve every turn,
//     which runs the requests and, once the source has closed, keeps its
//     picture and tells the stage: command 62 (picture ready, TakePicture
//     gives it) when there is one, then command 65 (the source shut down).
//
// Threads: in the first way everything runs on the scene's thread. In the
// second, AskToStart, IsAvailable, ChooseSource, BringUp and TakePicture run
// on the stage thread; SetServed, Serve, ProcessEvent and EndServing on the
// window thread; the requests and the kept picture are handed over under a
// lock.
// Ownership: the program (or the design scene) owns the scanner, which owns
// its session and shuts it down with it; the notice function must stay
// callable until EndServing.

#include "engine/MMPhotoImage.h"
#include "foundation/UUOwned.h"
#include "platform/Message.h"
#include "platform/Window.h"
#include "zibs/CDib.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TwainSession;

namespace zibs {

class DesignSceneScanner {
public:
    // The stage commands of the second way.
    enum : int32_t {
        kCommandPictureReady = 62,
        kCommandShutDown = 65,
    };

    // The window is the parent of the source's dialog and of the device
    // dialog (kNoWindow: none). readyTimeoutMs bounds the wait for the
    // session's start (0: the session's default).
    explicit DesignSceneScanner(plat::WindowHandle window, uint32_t readyTimeoutMs = 0);
    ~DesignSceneScanner();
    DesignSceneScanner(const DesignSceneScanner&) = delete;
    DesignSceneScanner& operator=(const DesignSceneScanner&) = delete;

    // --- The scene's side

    // The second way: asks the serving thread to start the session without
    // waiting for it (the design screen's start does, so that the session
    // is ready when the dialog asks); nothing when started or asked before.
    void AskToStart();
    // Starts the session the first time (itself, or through the serving
    // thread); true when it started, within the time-out, and has a source.
    bool IsAvailable();
    // With several sources the device dialog picks one; false when there is
    // no source or the choice was cancelled.
    bool ChooseSource();
    // The whole acquisition on this thread (the first way): the choice, the
    // source's dialog and the transfer; the scanned picture as a 24-bit
    // picture with one use, null when there is no source, the choice or the
    // scan was cancelled, or nothing came.
    CDibPtr Acquire();
    // The second way: asks the serving thread to bring the current source
    // up; false when the session is not served or has not started.
    bool BringUp();
    // The picture the last served acquisition kept (once), as Acquire gives
    // it; null when there is none.
    CDibPtr TakePicture();
    TwainSession* Session() const { return fSession.get(); }

    // --- The program's loop (the second way)

    // From now on the session is started and brought up by the thread that
    // calls Serve; notice (which that thread calls) tells the stage the
    // command.
    void SetServed(std::function<void(int32_t)> notice);
    // Runs the requests, then ends a finished acquisition: the source's
    // picture kept, command 62 when there is one and command 65.
    void Serve();
    // True when the message was the enabled source's and is handled.
    bool ProcessEvent(const plat::Message& message);
    // The loop ends: a start still asked for runs now (so that no wait is
    // left to its time-out), later questions answer no scanner at once.
    void EndServing();

private:
    // Serving thread: a finished acquisition's picture kept and told.
    void FinishAcquisition();
    // AskToStart with the lock held.
    void AskToStartLocked();

    std::unique_ptr<TwainSession> fSession;
    plat::WindowHandle fWindow;
    uint32_t fReadyTimeoutMs;
    bool fAcquiring = false; // serving thread: a bring-up ran and has not been ended

    std::mutex fLock; // guards the members below
    bool fStarted = false; // the session's start was run or asked for
    std::function<void(int32_t)> fNotice;
    bool fServed = false;
    bool fServingEnded = false;
    bool fStartAsked = false;
    bool fBringUpAsked = false;
    UUOwned<MMPhotoImage> fPicture;
};

// The scanner of the running program that the Get Photos dialog uses; null
// (the default) makes it use the framework application's session.
void SetProgramScanner(DesignSceneScanner* scanner);
DesignSceneScanner* ProgramScanner();

} // namespace zibs

#pragma once
// Application: the edition's application class. This part of it holds the
// edition's message loop and its quit flag, and the requests with which the
// stage thread has the UI thread work with the image-acquisition session
// (TwainSession.h): five thread messages registered by name, posted to the
// UI thread and handled by the loop.
//
// The edition's loop differs from the framework's default loop: it serves the
// five registered messages, offers every other message to the acquisition
// session first, does not look at the pending error, and also ends when the
// quit flag is set and its queue is empty, so that a quit whose message was
// taken by another loop (a dialog's) still ends the program.
//
// FIXME: the rest of the edition's application (its start-up and shut-down,
// the main window and stage, the data files, the settings, the unsaved
// changes) is still to come; until then Init, Exit, CreateMainWindow and
// ParseCommandLine are the framework's defaults and nothing creates the
// acquisition session. The main window the loop hands commands to is the
// application's main window (AFApplication::MainWindow).
//
// Threads: the object belongs to the UI thread, where the loop and the
// session's handlers run. Quit and the posting operations may be called from
// any thread (the stage thread quits the program and asks for acquisition
// work); the quit flag only ever goes from clear to set. Ownership: the
// application owns the acquisition session; the program entry owns the
// application.

#include "framework/AFApplication.h"

#include "foundation/UUOwned.h"

#include <atomic>
#include <cstdint>

class TwainSession;

// The names under which the five acquisition requests are registered.
inline constexpr char kInitializeTwainMessageName[] = "KorvadFolivant::InitializeTwain";
inline constexpr char kDestroyTwainMessageName[] = "KorvadFolivant::DestroyTwain";
inline constexpr char kBringUpTwainMessageName[] = "KorvadFolivant::BringUpTwainMessage";
inline constexpr char kTwainBitmapReadyMessageName[] = "KorvadFolivant::TwainBitmapReadyMessage";
inline constexpr char kTwainShutDownMessageName[] = "KorvadFolivant::TwainShutDown";

class Application : public AFApplication {
public:
    // The application part (AFApplication) on the allocator; registers the
    // five request messages.
    explicit Application(ALAllocator* allocator);
    ~Application() override;

    // Posts the quit message to the UI thread and sets the quit flag.
    void Quit() override;
    // The edition's loop (see above).
    void MessageLoop() override;

    // --- Requests to the UI thread (any thread; each posts one message) ---

    // Prepares the session's ready event and asks for the initialisation.
    // True when the request was posted.
    bool InitializeTwain();
    // Asks for the session to be closed. True when posted.
    bool DestroyTwain();
    // Asks for the current source to be brought up; only when the session
    // exists. True when posted.
    bool BringUpTwain();
    // Tells the UI thread that a photo has arrived (the main window gets
    // command 0) or that the source has closed (command 1). True when posted.
    bool PostTwainBitmapReady();
    bool PostTwainShutDown();

protected:
    // Created by the edition's Init; none before.
    UUOwned<TwainSession> fTwainSession;

private:
    // Hands a command of the acquisition session to the main window.
    void HandToMainWindow(int32_t commandId);

    std::atomic<bool> fQuitFlag{false};
    uint32_t fBringUpTwainMessage;
    uint32_t fTwainBitmapReadyMessage;
    uint32_t fTwainShutDownMessage;
    uint32_t fInitializeTwainMessage;
    uint32_t fDestroyTwainMessage;
};

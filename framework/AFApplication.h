#pragma once
// The application object, the message box of the application layer and the
// command line.
//
// AFApplication: exactly one per process, made on the UI thread (the main
// thread, which runs the GuiSession) and reached everywhere through
// AFApplication::TheApplication(). Its Run is the whole life of the program
// between the start-up checks and the clean-up: the pulse thread is begun,
// Init, the command line, the main window, the message loop, the remaining
// windows destroyed, Exit, the pulse thread ended, and last the pending error
// (foundation/AFErrorState.h) shown in the error box. A program derives its
// own application class and overrides the operations it needs.
//
// AFMessageBox: the one message-box request of the application layer: a text
// (or a text number of the edition text table), a button set and an icon
// kind, shown over the main window, answered with a small number.
//
// Command line: the program entry hands its arguments to AFSetCommandLine;
// AFCommandLine gives them back as one text (each argument that holds a
// blank or a tab, or is empty, in double quotes), which AFNextCommandLineToken
// reads token by token.
//
// Threads: the application belongs to the UI thread; Run, the loop, the
// window and document operations run there. Quit, MainWindow and the
// accessors may be called from any thread (the stage thread quits the
// program and owns its message boxes by the main window). AFMessageBox may be
// shown from any thread. Ownership: the application owns its pulse-task
// manager and its cursor set; the program entry owns the application and the
// allocator it is made on, which must outlive it.

#include "foundation/UUFixedString.h"
#include "foundation/UUOwned.h"
#include "foundation/UUPath.h"
#include "platform/Message.h"

#include <atomic>
#include <cstdint>

class ALAllocator;
class AFCursorSet;
class AFPulseTaskManager;
class AFWindow;

class AFApplication {
public:
    // Sets the global application pointer, fills the empty default
    // allocators of list nodes, growable arrays and node pools with the
    // allocator, creates the pulse-task manager (not started) and records the
    // calling thread as the UI thread.
    explicit AFApplication(ALAllocator* allocator);
    // Deletes the pulse-task manager, empties the default allocators that
    // still hold this application's allocator, clears the global pointer and
    // deletes the cursor set.
    virtual ~AFApplication();
    AFApplication(const AFApplication&) = delete;
    AFApplication& operator=(const AFApplication&) = delete;

    // --- Virtual operations ---

    // The run (see the header comment). True when no error is pending at the
    // end. When Init or CreateMainWindow fails without recording an error, a
    // failure without error is recorded, so that the run never ends silently
    // with a failure.
    virtual bool Run();
    // Shows the pending error in the error box: captioned with text 425, the
    // message text and, when there is a system error, a blank line and the
    // system's text; no owner window. Returns false: true would make Run
    // start over.
    virtual bool ShowError();
    // Ends the UI thread's message loop (a quit message posted to it). Any
    // thread may call it.
    virtual void Quit();
    // Creates and loads the cursor set; false (with a failure recorded) when
    // the cursors cannot be loaded.
    virtual bool Init();
    // Deletes the cursor set.
    virtual void Exit();
    // Makes the main window; the default makes none and answers true.
    virtual bool CreateMainWindow();
    // Opens a document named on the command line; the default answers true.
    virtual bool OpenDocument(const UUDirectory& directory, const char* fileName);
    // Deletes the framework object of every top-level window of the UI
    // thread (which destroys the window).
    virtual void DestroyThreadWindows();
    // The default message loop: reads and dispatches the UI thread's
    // messages until the quit message; ends by itself as soon as an error is
    // pending.
    virtual void MessageLoop();
    // Opens each command-line argument after the program path as a document
    // (resolved against the current directory); true when one opened.
    virtual bool ParseCommandLine();

    // --- Queries ---

    // The active window while the application owns its windows (always, in
    // this system); the owner of message boxes and dialogs. Null when none.
    AFWindow* MainWindow() const;
    // The top-level framework window activated last; null when none.
    AFWindow* ActiveWindow() const { return fActiveWindow.load(std::memory_order_acquire); }
    // Set by a framework window when it is activated or deleted.
    void SetActiveWindow(AFWindow* window) { fActiveWindow.store(window, std::memory_order_release); }
    AFCursorSet* CursorSet() const { return fCursorSet.Get(); }
    AFPulseTaskManager* PulseTaskManager() const { return fPulseTaskManager.Get(); }
    ALAllocator* Allocator() const { return fAllocator; }
    uint32_t UiThreadId() const { return fUiThreadId; }
    // The framework object of the frontmost top-level window of the UI
    // thread that has one, or null.
    AFWindow* FirstThreadWindow() const;

    // The application, or null outside its life.
    static AFApplication* TheApplication();

protected:
    // The accelerator step of the message loops: true when the active
    // window's accelerator table turned the message into a command.
    bool TranslateAccelerator(const plat::Message& message);

private:
    std::atomic<AFWindow*> fActiveWindow{nullptr};
    bool fOwnerFlag = true;
    UUOwned<AFPulseTaskManager> fPulseTaskManager;
    UUOwned<AFCursorSet> fCursorSet;
    ALAllocator* fAllocator; // not owned
    uint32_t fUiThreadId;
};

// --- Message box ----------------------------------------------------------------

class AFMessageBox {
public:
    // Button sets; any other value shows OK alone.
    static constexpr int32_t kButtonsOk = 0;
    static constexpr int32_t kButtonsOkCancel = 1;
    static constexpr int32_t kButtonsRetryCancel = 2;
    static constexpr int32_t kButtonsYesNo = 3;
    static constexpr int32_t kButtonsYesNoCancel = 4;
    // Icon kinds; any other value shows the stop icon.
    static constexpr int32_t kIconInformation = 0;
    static constexpr int32_t kIconQuestion = 1;
    static constexpr int32_t kIconStop = 2;
    // Answers of Show.
    static constexpr int32_t kAnswerOkOrYes = 0;
    static constexpr int32_t kAnswerNo = 1;
    static constexpr int32_t kAnswerCancel = 2;
    static constexpr int32_t kAnswerRetry = 3;

    // The text is the caller's and must outlive the box.
    AFMessageBox(const char* text, int32_t buttons, int32_t icon);
    // The text is the edition text table's text of that number (empty when
    // the table has none).
    AFMessageBox(uint32_t textNumber, int32_t buttons, int32_t icon);
    AFMessageBox(const AFMessageBox&) = delete;
    AFMessageBox& operator=(const AFMessageBox&) = delete;

    // The window the box is shown over; none: the main window's.
    void SetOwner(plat::WindowHandle owner) { fOwner = owner; }

    // Shows the box, captioned with text 1 of the edition text table, and
    // answers with the button chosen: Cancel, Retry and No have their own
    // answers, OK and Yes answer kAnswerOkOrYes. A box that cannot be shown
    // answers as if it had been dismissed (Cancel, else No, else OK).
    int32_t Show();

private:
    plat::WindowHandle fOwner = plat::kNoWindow;
    const char* fText;
    int32_t fIcon;
    int32_t fButtons;
    UUFixedString fString;
};

// --- Command line ------------------------------------------------------------

// Reads the next token of a command line into the buffer (size bytes, always
// terminated) and returns the position after it, or null when only blanks
// and tabs are left (or size is below 2: nothing could be read). A token in
// double quotes takes everything up to the closing quote, blanks included,
// without the quotes; any other token ends at a blank or a tab. A token that
// does not fit (size - 1 bytes) is cut, and the position returned is that of
// its first byte not copied, so that the rest is read as the next token.
const char* AFNextCommandLineToken(const char* text, char* buffer, uint32_t size);

// Keeps the program's arguments (UTF-8, as the system passes them; kept in
// the system code page) as the command line. Called once by the program
// entry before the application runs.
void AFSetCommandLine(int argc, const char* const* argv);
// The command line: the arguments joined by blanks, each holding a blank or
// a tab (or empty) in double quotes; empty before AFSetCommandLine.
const char* AFCommandLine();

#pragma once
// The edition's stage and main window.
//
// VantorStage: the themed stage. It builds the edition's three scenes (intro,
// design, credits), owns two extra sound channels and the edition's seven
// picture cursors, answers which cursor a cursor type names, keeps command 0
// bound (the image-acquisition session's notice that a photo has arrived
// comes as command 0) and gives the keyboard focus to its control window
// when its thread starts.
//
// The data disc: while the data is read from a disc on a removable volume
// (an optical disc or a removable disk), the scheduler pass looks, at most
// once a second, whether the disc's volume and its root folder, which holds
// the data files, are still there. When they are gone it asks for the disc
// with text 160 of the edition text table: OK looks again (and asks again
// while the disc is still missing), Cancel quits the program, after which
// the stage asks no more.
//
// The stage keeps its thread's id (StageThreadHandle) for the UI thread's
// requests about the stage thread: the platform names a thread by its id in
// every operation, so no handle of the thread is kept beside it.
//
// VantorStageWindow: the edition's main window, holding the themed stage. It
// asks before closing when the project has unsaved changes, gives the
// keyboard focus back to the stage's control window and re-places itself on
// every activation, and hosts a hidden rich-text control. It leaves the
// system clipboard as it is on activation: emptying it would destroy what
// the user copied in other programs.
//
// Threads: the UI thread makes and deletes the stage and the window, calls
// BeginIntroScene and the window's operations. Everything else of the stage
// runs on the stage thread (or, without thread, on a test's thread), except
// IsCommandBound (any thread, as the stage's) and StageThreadHandle (any
// thread; written once by the stage thread at its start-up).
//
// Ownership: the window owns the stage (the stage's constructor hands it
// over) and the rich-text control; the stage owns its scenes, cursors and
// extra channels.

#include "engine/MMStage.h"
#include "engine/UUBox.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "framework/MMStageWindow.h"

#include <atomic>
#include <cstdint>

class AFEditRichTextControl;
class CreditsScene;
class DesignSceneServices;
class IntroScene;
class MMCursor;
class MMGenericSoundChannel;
class MMOwningCursor;

class VantorStage : public MMStage {
public:
    // The edition's picture cursors: the cursor resource of each slot, which
    // is also the slot's cursor type.
    static constexpr int32_t kCursorCount = 7;
    static constexpr int32_t kCursorResources[kCursorCount] = {134, 130, 131, 128, 129, 133, 132};
    // The cursor types of the stage's standard cursors.
    static constexpr int32_t kArrowCursorType = 800;
    static constexpr int32_t kTextCursorType = 801;
    static constexpr int32_t kWaitCursorType = 802;
    static constexpr int32_t kNoCursorType = 803;
    // The command identifier that is always bound.
    static constexpr int32_t kAlwaysBoundCommand = 0;
    // The least stage time between two looks for the data disc.
    static constexpr int32_t kDiscCheckIntervalMs = 1000;

    // UI thread. The stage part on the window and the box, 32 bits per pixel
    // (the window takes the stage); the two extra channels on the stage's
    // sound manager; the intro, design and credits scenes; the seven cursors
    // (a cursor whose resource cannot be loaded records AFE_BAD_CURSOR and
    // stays, without shape; a slot stays empty only when memory runs out).
    VantorStage(MMStageHost* window, const UUBox& box, ThreadMode threadMode = ThreadMode::kWithThread);
    // UI thread, after the quit handshake. Deletes the cursors, then the
    // intro, design and credits scenes, then the extra channels (stopped
    // first when playing), then the stage part.
    ~VantorStage() override;

    // UI thread: starts the stage with the intro scene.
    void BeginIntroScene();

    IntroScene* Intro() const { return fIntroScene; }
    // The design scene (the program's, DesignSceneServices.h); null when
    // none could be made.
    DesignSceneServices* DesignScene() const { return fDesignScene; }
    CreditsScene* Credits() const { return fCreditsScene; }
    MMGenericSoundChannel* FirstChannel() const { return fFirstChannel.Get(); }
    MMGenericSoundChannel* SecondChannel() const { return fSecondChannel.Get(); }
    // Any thread: the stage thread's id (platform/Thread.h), 0 until the
    // stage thread has started.
    uint32_t StageThreadHandle() const { return fStageThreadId.load(std::memory_order_acquire); }

    // Change-scene commands to the design or the credits scene, without
    // transition or palette; empty when memory runs out.
    UUOwned<MMCommand> MakeDesignSceneCommand();
    UUOwned<MMCommand> MakeCreditsSceneCommand();

    // Types 800 to 803 give the stage's standard cursor of that kind (arrow,
    // text, wait, none) when it exists; otherwise, and for every other type,
    // the owned cursor of that resource number; else the standard arrow.
    MMCursor* CursorForType(int32_t type) const;
    // The owned cursor of a slot (0 to 6) and its type; null and 0 outside.
    MMOwningCursor* OwnedCursor(int32_t slot) const;
    int32_t CursorType(int32_t slot) const;

    // The bounds of the stage's window surface; the all-zero box before it
    // exists.
    UUBox SurfaceBounds() const;

    // Identifier 0 is always bound; any other as the stage says.
    bool IsCommandBound(int32_t commandId) override;
    // One scheduler pass, then the look for the data disc (see above).
    void RunScheduler() override;

protected:
    // The stage's start-up, then the control window takes the keyboard
    // focus; the thread's id is kept last, so an id means the start-up is
    // over.
    void ThreadStartup() override;

private:
    // The look for the data disc: see the header comment.
    void CheckDataDisc();

    UUOwned<MMOwningCursor> fCursors[kCursorCount];
    int32_t fCursorTypes[kCursorCount] = {};
    IntroScene* fIntroScene = nullptr;     // owned
    DesignSceneServices* fDesignScene = nullptr; // owned
    CreditsScene* fCreditsScene = nullptr; // owned
    UUOwned<MMGenericSoundChannel> fFirstChannel;
    UUOwned<MMGenericSoundChannel> fSecondChannel;
    std::atomic<uint32_t> fStageThreadId{0};
    // The data-disc look: whether the data comes from a removable volume
    // (set by the constructor), then (stage thread) whether a look was
    // made, when the next is due (stage time) and whether the user gave the
    // disc up.
    bool fDiscRemovable = false;
    bool fDiscChecked = false;
    int32_t fNextDiscCheck = 0;
    bool fDiscGivenUp = false;
};

class VantorStageWindow : public MMStageWindow {
public:
    // The stage window part, then a hidden rich-text control on this window
    // at (0, 0, 1, 1).
    explicit VantorStageWindow(const AFWindowDescription& description);
    // Deletes the rich-text control; the stage has ended before (deleting
    // the window ends it first: MMStageWindow::EndBeforeDestruction).
    ~VantorStageWindow() override;

    // The attached stage as the themed stage, or null.
    VantorStage* ThemedStage() const;
    AFEditRichTextControl* RichEdit() const { return fRichEdit.Get(); }

    // Not while the stage is starting or ending (as the stage window); else
    // the application's closing question (Application::ConfirmDiscard).
    bool CanClose() override;
    // The broadcast, then the stage's control window takes the keyboard
    // focus when it exists.
    void AppActivated() override;
    // The broadcast; when the stage's control window exists, it takes the
    // keyboard focus and the application re-places the window and the stage
    // area (Application::PlaceWindow).
    void WindowActivated() override;

private:
    // Gives the keyboard focus to the stage's control window; false when it
    // does not exist.
    bool FocusStageControl();

    UUOwned<AFEditRichTextControl> fRichEdit;
};

#include "framework/VantorStage.h"

#include "engine/MMCursor.h"
#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMSurface.h"
#include "foundation/AFCursorSet.h"
#include "foundation/ALAllocator.h"
#include "foundation/ALThread.h"
#include "foundation/UUPath.h"
#include "framework/AFApplication.h"
#include "framework/AFEditRichTextControl.h"
#include "framework/Application.h"
#include "framework/DesignSceneServices.h"
#include "framework/VantorScenes.h"
#include "platform/Thread.h"
#include "platform/Volumes.h"
#include "platform/Window.h"

#include <utility>

namespace {

constexpr int32_t kAllocationFlag = 1;
constexpr int32_t kPixelDepth = 32;
// The question asked when the data disc has gone (OK: look again; Cancel:
// quit).
constexpr uint32_t kDiscGoneText = 160;

template <class T, class... A>
T* NewObject(A&&... arguments) {
    return new (ALObjectAllocator.load(), kAllocationFlag) T(std::forward<A>(arguments)...);
}

// A new cursor around an application cursor loaded from the program's
// cursor resource of that number. A load that fails has recorded
// AFE_BAD_CURSOR and leaves the application cursor without shape, which
// still shows the arrow. Null only when memory runs out.
MMOwningCursor* NewResourceCursor(int32_t resource) {
    UUOwned<AFCursor> cursor(NewObject<AFCursor>());
    if (!cursor.IsSet()) return nullptr;
    (void)cursor->LoadAnimated(resource);
    return NewObject<MMOwningCursor>(cursor);
}

// True when the volume whose root is the directory holds removable media (a
// disc or a removable disk).
bool IsOnRemovableVolume(const UUDirectory& root) {
    if (!root.IsSet()) return false;
    for (const plat::Volume& volume : plat::ListVolumes()) {
        if (UUDirectory(volume.fMountPoint.c_str()) == root) {
            return volume.fType == plat::VolumeType::kCdRom || volume.fType == plat::VolumeType::kRemovable;
        }
    }
    return false;
}

// The disc's volume is still where it was found, and its root folder, which
// holds the data files, is still there.
bool IsDataDiscThere(const Application& application) {
    return application.IsDataDiscPresent() && UUDirectoryExists(application.DiscRoot());
}

// Stage times compared across the wrap of the engine clock.
bool IsBefore(int32_t time, int32_t than) {
    return ALClockDistance(than, time) < 0;
}

} // namespace

// --- VantorStage --------------------------------------------------------------------------------

VantorStage::VantorStage(MMStageHost* window, const UUBox& box, ThreadMode threadMode)
    : MMStage(window, box, kPixelDepth, threadMode) {
    if (MMSoundManager* manager = SoundManager()) {
        fFirstChannel.Set(NewObject<MMGenericSoundChannel>(manager));
        fSecondChannel.Set(NewObject<MMGenericSoundChannel>(manager));
    }
    // Whether the data comes from a removable volume is known from the
    // application's start-up on, which found the data before the stage.
    Application* application = Application::Current();
    fDiscRemovable = application && application->DataFromDisc() && IsOnRemovableVolume(application->DiscRoot());
    // Each scene adds itself to the stage's scene list.
    fIntroScene = NewObject<IntroScene>(this);
    fDesignScene = MakeDesignSceneFor(this);
    fCreditsScene = NewObject<CreditsScene>(this);
    for (int32_t slot = 0; slot < kCursorCount; ++slot) {
        fCursorTypes[slot] = kCursorResources[slot];
        fCursors[slot].Set(NewResourceCursor(kCursorResources[slot]));
    }
}

VantorStage::~VantorStage() {
    // A stage whose quit was never accepted (one driven without thread)
    // still shows its scene: it stops here, before the scenes and cursors
    // its molecules use are deleted.
    if (CurrentScene()) (void)RequestQuit();
    for (UUOwned<MMOwningCursor>& cursor : fCursors) cursor.Reset();
    delete fIntroScene;
    fIntroScene = nullptr;
    delete fDesignScene;
    fDesignScene = nullptr;
    delete fCreditsScene;
    fCreditsScene = nullptr;
    for (UUOwned<MMGenericSoundChannel>* channel : {&fFirstChannel, &fSecondChannel}) {
        if (channel->IsSet() && (*channel)->IsPlaying()) (*channel)->Stop();
        channel->Reset();
    }
}

void VantorStage::BeginIntroScene() { Start(fIntroScene); }

UUOwned<MMCommand> VantorStage::MakeDesignSceneCommand() {
    return MakeChangeSceneCommand(fDesignScene, nullptr, nullptr);
}

UUOwned<MMCommand> VantorStage::MakeCreditsSceneCommand() {
    return MakeChangeSceneCommand(fCreditsScene, nullptr, nullptr);
}

MMCursor* VantorStage::CursorForType(int32_t type) const {
    MMStageCursors* state = CursorState();
    if (state) {
        MMCursor* standard = nullptr;
        switch (type) {
        case kArrowCursorType: standard = state->ArrowCursor(); break;
        case kTextCursorType: standard = state->TextCursor(); break;
        case kWaitCursorType: standard = state->WaitCursor(); break;
        case kNoCursorType: standard = state->NoCursor(); break;
        default: break;
        }
        if (standard) return standard;
    }
    for (int32_t slot = 0; slot < kCursorCount; ++slot) {
        if (fCursors[slot].IsSet() && fCursorTypes[slot] == type) return fCursors[slot].Get();
    }
    return state ? state->ArrowCursor() : nullptr;
}

MMOwningCursor* VantorStage::OwnedCursor(int32_t slot) const {
    return slot >= 0 && slot < kCursorCount ? fCursors[slot].Get() : nullptr;
}

int32_t VantorStage::CursorType(int32_t slot) const {
    return slot >= 0 && slot < kCursorCount ? fCursorTypes[slot] : 0;
}

UUBox VantorStage::SurfaceBounds() const {
    return ControlSurface() ? ControlSurface()->Bounds() : UUBox::UUBoxBaseZero();
}

bool VantorStage::IsCommandBound(int32_t commandId) {
    return commandId == kAlwaysBoundCommand || MMStage::IsCommandBound(commandId);
}

void VantorStage::RunScheduler() {
    MMStage::RunScheduler();
    CheckDataDisc();
}

void VantorStage::ThreadStartup() {
    MMStage::ThreadStartup();
    if (StageControl() && StageControl()->Handle() != plat::kNoWindow) {
        (void)plat::SetFocusWindow(StageControl()->Handle());
    }
    fStageThreadId.store(plat::CurrentThreadId(), std::memory_order_release);
}

void VantorStage::CheckDataDisc() {
    if (!fDiscRemovable || fDiscGivenUp) return;
    Application* application = Application::Current();
    if (!application) return;
    const int32_t now = Now();
    if (fDiscChecked && IsBefore(now, fNextDiscCheck)) return;
    fDiscChecked = true;
    fNextDiscCheck = ALClockAfter(now, kDiscCheckIntervalMs);
    // The question blocks the stage thread; the UI thread keeps running.
    while (!IsDataDiscThere(*application)) {
        AFMessageBox question(kDiscGoneText, AFMessageBox::kButtonsOkCancel, AFMessageBox::kIconInformation);
        if (question.Show() != AFMessageBox::kAnswerOkOrYes) {
            // The program ends; the stage asks no more while it does.
            fDiscGivenUp = true;
            application->Quit();
            return;
        }
    }
}

// --- VantorStageWindow ----------------------------------------------------------------------

VantorStageWindow::VantorStageWindow(const AFWindowDescription& description) : MMStageWindow(description) {
    fRichEdit.Set(new AFEditRichTextControl(this, UUBox(0, 0, 1, 1)));
    // The window owns the control through fRichEdit, which deletes it first.
    if (fRichEdit.IsSet()) fRichEdit->SetDeletedWithWindow(false);
}

VantorStageWindow::~VantorStageWindow() { fRichEdit.Reset(); }

VantorStage* VantorStageWindow::ThemedStage() const { return dynamic_cast<VantorStage*>(Stage()); }

bool VantorStageWindow::CanClose() {
    if (!MMStageWindow::CanClose()) return false;
    Application* application = Application::Current();
    return !application || application->ConfirmDiscard();
}

void VantorStageWindow::AppActivated() {
    AFWindow::AppActivated();
    (void)FocusStageControl();
}

void VantorStageWindow::WindowActivated() {
    AFWindow::WindowActivated();
    // The system clipboard is left as it is (see the header).
    if (!FocusStageControl()) return;
    if (Application* application = Application::Current()) application->PlaceWindow();
}

bool VantorStageWindow::FocusStageControl() {
    MMStageControl* control = StageControl();
    if (!control || control->Handle() == plat::kNoWindow) return false;
    (void)plat::SetFocusWindow(control->Handle());
    return true;
}

#include "zibs/design/DesignSceneScanner.h"

#include "foundation/TwainChooseDevice.h"
#include "framework/TwainSession.h"
#include "platform/MessageQueue.h"
#include "zibs/design/GetPhotoDialog.h"

#include <atomic>
#include <new>
#include <utility>

namespace zibs {

namespace {

std::atomic<DesignSceneScanner*> gProgramScanner{nullptr};

} // namespace

void SetProgramScanner(DesignSceneScanner* scanner) { gProgramScanner.store(scanner, std::memory_order_release); }

DesignSceneScanner* ProgramScanner() { return gProgramScanner.load(std::memory_order_acquire); }

DesignSceneScanner::DesignSceneScanner(plat::WindowHandle window, uint32_t readyTimeoutMs)
    : fWindow(window), fReadyTimeoutMs(readyTimeoutMs != 0 ? readyTimeoutMs : kTwainReadyTimeoutMs) {
    // Made here, not at the first question: the serving thread reads it
    // from the start. Nothing is loaded before the session starts.
    fSession.reset(new (std::nothrow) TwainSession(fReadyTimeoutMs));
}

DesignSceneScanner::~DesignSceneScanner() {
    if (fSession) fSession->Shutdown();
}

void DesignSceneScanner::SetServed(std::function<void(int32_t)> notice) {
    std::lock_guard<std::mutex> lock(fLock);
    fNotice = std::move(notice);
    fServed = true;
    fServingEnded = false;
}

void DesignSceneScanner::AskToStart() {
    std::lock_guard<std::mutex> lock(fLock);
    AskToStartLocked();
}

void DesignSceneScanner::AskToStartLocked() {
    if (fStarted || !fServed || fServingEnded || !fSession) return;
    fStarted = true;
    // Made before the request, so that a wait cannot miss the start.
    fSession->CreateReadyEvent();
    fStartAsked = true;
}

bool DesignSceneScanner::IsAvailable() {
    if (!fSession) return false;
    bool startHere = false;
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (fServed && fServingEnded && !fStarted) return false;
        AskToStartLocked();
        startHere = !fStarted;
        fStarted = true;
    }
    // No application: the session's notices are not posted; the scanner
    // tells the stage itself (Serve) or serves the source itself (Acquire).
    if (startHere) fSession->Initialize(nullptr, fWindow);
    // The wait is bounded by the session: a device or a serving thread that
    // never answers counts as no scanner rather than holding the stage.
    return fSession->WaitForTransfer() && fSession->Sources().Count() > 0;
}

bool DesignSceneScanner::ChooseSource() {
    if (!IsAvailable()) return false;
    return fSession->Sources().Count() <= 1 || TwainChooseDevice(*fSession, fWindow);
}

CDibPtr DesignSceneScanner::Acquire() {
    if (!ChooseSource()) return nullptr;
    fSession->BringUp();
    // The source's answers are messages of this thread: they are served
    // until the source has closed (scanned, cancelled or failed); the rest
    // go to their windows as the program's loop would send them.
    plat::Message message;
    while (fSession->IsSourceEnabled()) {
        if (!plat::PeekNextMessage(message, {}, plat::PeekAction::kRemove)) {
            plat::WaitForMessage();
            continue;
        }
        if (fSession->ProcessEvent(message)) continue;
        if (message.message == plat::kMsgQuit) {
            // The program's loop sees the quit request after the scan.
            plat::PostQuit(static_cast<int32_t>(message.wParam));
            break;
        }
        plat::TranslateKeyMessage(message);
        plat::DispatchToWindow(message);
    }
    UUOwned<MMPhotoImage> photo = fSession->TakeImage();
    return photo.IsSet() ? DibFromPhoto(*photo) : nullptr;
}

bool DesignSceneScanner::BringUp() {
    std::lock_guard<std::mutex> lock(fLock);
    if (!fServed || fServingEnded || !fStarted || !fSession) return false;
    fBringUpAsked = true;
    return true;
}

CDibPtr DesignSceneScanner::TakePicture() {
    UUOwned<MMPhotoImage> photo;
    {
        std::lock_guard<std::mutex> lock(fLock);
        photo.Assign(fPicture);
    }
    return photo.IsSet() ? DibFromPhoto(*photo) : nullptr;
}

void DesignSceneScanner::Serve() {
    bool start = false;
    bool bringUp = false;
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (!fServed || fServingEnded) return;
        start = std::exchange(fStartAsked, false);
        bringUp = std::exchange(fBringUpAsked, false);
    }
    if (start) fSession->Initialize(nullptr, fWindow);
    // One acquisition at a time: a second press while the source is up
    // changes nothing.
    if (bringUp && !fAcquiring) {
        fAcquiring = true;
        fSession->BringUp();
    }
    if (fAcquiring && !fSession->IsSourceEnabled()) FinishAcquisition();
}

bool DesignSceneScanner::ProcessEvent(const plat::Message& message) {
    return fSession != nullptr && fSession->ProcessEvent(message);
}

void DesignSceneScanner::FinishAcquisition() {
    fAcquiring = false;
    UUOwned<MMPhotoImage> photo = fSession->TakeImage();
    const bool hasPicture = photo.IsSet();
    std::function<void(int32_t)> notice;
    {
        std::lock_guard<std::mutex> lock(fLock);
        // A picture not taken yet gives way to the newer one.
        if (hasPicture) fPicture.Assign(photo);
        notice = fNotice;
    }
    if (!notice) return;
    if (hasPicture) notice(kCommandPictureReady);
    notice(kCommandShutDown);
}

void DesignSceneScanner::EndServing() {
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (!fServed || fServingEnded) return;
        fServingEnded = true;
        start = std::exchange(fStartAsked, false);
        fBringUpAsked = false;
        fNotice = nullptr;
    }
    // A scene waiting for the start gets its answer now.
    if (start) fSession->Initialize(nullptr, fWindow);
}

} // namespace zibs

#include "tavik/design/DesignSceneScanner.h"

#include "engine/MMPhotoImage.h"
#include "foundation/TwainChooseDevice.h"
#include "framework/TwainSession.h"
#include "platform/MessageQueue.h"
#include "zibs/design/GetPhotoDialog.h"

#include <new>

namespace tavik {

DesignSceneScanner::DesignSceneScanner(plat::WindowHandle window) : fWindow(window) {}

DesignSceneScanner::~DesignSceneScanner() {
    if (fSession) fSession->Shutdown();
}

bool DesignSceneScanner::IsAvailable() {
    if (!fSession) {
        fSession.reset(new (std::nothrow) TwainSession());
        if (!fSession) return false;
        // No application: the session's notices are not posted; the scene
        // serves the source itself (Acquire).
        fSession->Initialize(nullptr, fWindow);
    }
    // The wait is bounded by the session: a device that never answers counts
    // as no scanner.
    return fSession->WaitForTransfer() && fSession->Sources().Count() > 0;
}

zibs::CDibPtr DesignSceneScanner::Acquire() {
    if (!IsAvailable()) return nullptr;
    if (fSession->Sources().Count() > 1 && !TwainChooseDevice(*fSession, fWindow)) return nullptr;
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
    return photo.IsSet() ? zibs::DibFromPhoto(*photo) : nullptr;
}

} // namespace tavik

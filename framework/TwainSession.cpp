/*
 * Drives a scanner or camera from loading the device manager to one finished photo, with a numeric
 * state as the guide: a step runs only if the state says the step before it succeeded, and closing
 * walks the same states back down. Manager requests go through one call that records its result
 * code, and that code decides the next state, the error text and whether the session counts as
 * ready. The UI thread does the device work; the stage thread waits on an event for readiness and
 * collects the photo under a lock. Initialisation has to come first, and after a shutdown it can
 * run again.
 */
#include "framework/TwainSession.h"

#include "engine/MMImageImport.h"
#include "framework/Application.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

#include <cstring>

namespace {

// Cuts the text to the array and treats null as empty. With N = 256 and a text of 300 characters,
// 255 are copied and the last byte becomes the terminator.
template <size_t N>
void CopyName(char (&out)[N], const char* text) {
    // strncpy writes no terminator when the text fills the count, so the next line has to add it.
    std::strncpy(out, text ? text : "", N - 1);
    out[N - 1] = '\0';
}

// The product name of an identity as a text, also when its field is full.
void ProductNameOf(const TW_IDENTITY& identity, char (&out)[256]) {
    // The length is bounded by the field, because a full field has no terminator and strlen would
    // run past it. The field must be shorter than 256 bytes, or the terminator would not fit in
    // out.
    const size_t length = ::strnlen(identity.productName, sizeof identity.productName);
    std::memcpy(out, identity.productName, length);
    out[length] = '\0';
}

} // namespace

TwainSession::TwainSession(uint32_t readyTimeoutMs) : fReadyTimeoutMs(readyTimeoutMs) {
    // The character arrays have no initialisers, so the message and the source name must become
    // valid strings here, before MessageText or SourceName can hand them out.
    SetMessage(kTwainNotInitialized);
    fSourceName[0] = '\0';
    FillApplicationIdentity();
    CopyName(fSourceIdentity.productName, "product name");
}

TwainSession::~TwainSession() {
    if (IsInitialized()) {
        Shutdown();
    }
    fSources.Clear();
}

void TwainSession::FillApplicationIdentity() {
    // Initialize builds the record afresh as well: under the TWAIN protocol the manager writes an
    // id into it on opening, and a new session has to start from 0.
    fApplicationIdentity = TW_IDENTITY{};
    fApplicationIdentity.id = 0;
    fApplicationIdentity.version.majorNum = 3;
    fApplicationIdentity.version.minorNum = 5;
    fApplicationIdentity.version.language = 13;
    fApplicationIdentity.version.country = 1;
    CopyName(fApplicationIdentity.version.info, "version info");
    fApplicationIdentity.protocolMajor = 1;
    fApplicationIdentity.protocolMinor = 7;
    // Both groups are declared because the session sends control requests and image requests.
    fApplicationIdentity.supportedGroups = plat::kScanGroupControl | plat::kScanGroupImage;
    CopyName(fApplicationIdentity.manufacturer, "manufacturer");
    CopyName(fApplicationIdentity.productFamily, "product family");
    CopyName(fApplicationIdentity.productName, "product name");
}

void TwainSession::SetMessage(const char* text) {
    CopyName(fMessage, text);
}

uint16_t TwainSession::CallDSM(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group, uint16_t dataType,
                               uint16_t message, void* data) {
    // Without an entry point the call counts as a refusal by the manager, so callers need only
    // their normal failure path.
    if (fEntryPoint == nullptr) {
        return plat::kScanFailure;
    }
    return fEntryPoint(origin, destination, group, dataType, message, data);
}

// --- Stage thread -----------------------------------------------------------------------------

void TwainSession::CreateReadyEvent() {
    // An initialised session keeps its event signalled. Initialize returns early for such a
    // session without setting the event, so a reset here would leave the stage waiting for the
    // whole time-out.
    if (IsInitialized()) {
        return;
    }
    fReadyEvent.Reset();
    fHasReadyEvent.store(true, std::memory_order_release);
}

bool TwainSession::WaitForTransfer() {
    if (fHasReadyEvent.load(std::memory_order_acquire) && !fReadyEvent.Wait(fReadyTimeoutMs)) {
        // The UI thread has not finished the initialisation in time (a
        // device that does not answer): no acquisition is offered.
        return false;
    }
    return fSuccess.load(std::memory_order_acquire);
}

// A position equal to or beyond the length of the list lets the loop run out, and the current
// source stays as it was.
void TwainSession::SelectSourceByIndex(int32_t index) {
    if (index < 0) {
        return;
    }
    int32_t position = 0;
    for (auto it = fSources.Begin(); it != fSources.End(); ++it, ++position) {
        if (position == index) {
            char name[256];
            ProductNameOf(*it.Value(), name);
            SelectSourceByName(name);
            return;
        }
    }
}

UUOwned<MMPhotoImage> TwainSession::TakeImage() {
    // ImageReady stores the photo on the UI thread under this same lock. The photo is moved out,
    // so a second call before the next acquisition returns an empty owner.
    std::lock_guard<std::mutex> lock(fPhotoLock);
    UUOwned<MMPhotoImage> photo;
    photo.Assign(fAcquiredPhoto);
    return photo;
}

// Walks the manager's own list with fSourceIdentity as the cursor, so on a match the identity that
// OpenSource will use is already in place. The first match wins. A null name matches nothing and
// walks to the end of the list.
void TwainSession::SelectSourceByName(const char* name) {
    fLastResult = CallDSM(&fApplicationIdentity, nullptr, plat::kScanGroupControl, plat::kScanDataIdentity,
                          plat::kScanMsgGetFirst, &fSourceIdentity);
    if (fLastResult == plat::kScanFailure) {
        SetMessage(kTwainNoDevices);
        DisableAndCloseSource();
        return;
    }
    for (;;) {
        char current[256];
        ProductNameOf(fSourceIdentity, current);
        if (name != nullptr && std::strcmp(current, name) == 0) {
            CopyName(fSourceName, current);
            return;
        }
        fLastResult = CallDSM(&fApplicationIdentity, nullptr, plat::kScanGroupControl, plat::kScanDataIdentity,
                              plat::kScanMsgGetNext, &fSourceIdentity);
        // The end of the list and a failure midway are treated alike: both lead to the default
        // source below.
        if (fLastResult == plat::kScanFailure || fLastResult == plat::kScanEndOfList) {
            break;
        }
    }
    // No source of that name: the default one.
    SelectDefaultSource();
}

// --- UI thread ------------------------------------------------------------------------------------

void TwainSession::Initialize(Application* application, plat::WindowHandle parentWindow) {
    if (IsInitialized()) {
        return;
    }
    fSuccess.store(false, std::memory_order_release);
    // Set before the outcome is known: a session whose manager failed to load also counts as
    // initialised, so Shutdown still resets it, and another Initialize does nothing until then.
    fInitialized.store(true, std::memory_order_release);
    fSourceCount = 0;
    SetMessage(kTwainNoError);
    FillApplicationIdentity();
    fApplication = application;
    fParentWindow = parentWindow;
    LoadManager();
    if (State() == 2) {
        OpenManager();
    }
    if (State() == 3) {
        EnumerateSources();
    }
    // The final verdict replaces what EnumerateSources stored on the way. It has to be stored
    // before the event is set, since a released WaitForTransfer reads it at once. The event is set
    // after a failure too, so the stage does not sit out the time-out.
    fSuccess.store(fLastResult == plat::kScanSuccess, std::memory_order_release);
    fReadyEvent.Set();
}

void TwainSession::LoadManager() {
    fLastResult = 0;
    if (fManagerLoaded && fEntryPoint != nullptr) {
        SetState(2);
        return;
    }
    // The device library is linked in; a library that cannot start counts as
    // a manager that is not installed.
    fEntryPoint = plat::LoadScanManager();
    if (fEntryPoint == nullptr) {
        fManagerLoaded = false;
        // The state stays 1, so Initialize skips opening and listing, and this code is still there
        // when it judges the result.
        fLastResult = 1;
        return;
    }
    fManagerLoaded = true;
    SetState(2);
}

void TwainSession::OpenManager() {
    fLastResult = CallDSM(&fApplicationIdentity, nullptr, plat::kScanGroupControl, plat::kScanDataParent,
                          plat::kScanMsgOpenManager, &fParentWindow);
    // After a refusal the state stays 2, from which Shutdown still frees the library.
    if (fLastResult == plat::kScanSuccess) {
        SetState(3);
    }
}

void TwainSession::EnumerateSources() {
    fLastResult = CallDSM(&fApplicationIdentity, nullptr, plat::kScanGroupControl, plat::kScanDataIdentity,
                          plat::kScanMsgGetFirst, &fSourceIdentity);
    if (fLastResult == plat::kScanFailure) {
        fSuccess.store(false, std::memory_order_release);
        SetMessage(kTwainNoDevices);
        return;
    }
    fSuccess.store(true, std::memory_order_release);
    // Each pass stores the identity already fetched and then asks for the next. With three
    // sources, the third request for a next one reports the end of the list, leaving a count of 3.
    // A failure midway keeps the sources found so far.
    while (fLastResult != plat::kScanEndOfList) {
        // The count stops at 65535 instead of wrapping to 0; the list itself goes on growing.
        if (fSourceCount < UINT16_MAX) {
            ++fSourceCount;
        }
        fSources.PushBack(fSourceIdentity);
        fLastResult = CallDSM(&fApplicationIdentity, nullptr, plat::kScanGroupControl, plat::kScanDataIdentity,
                              plat::kScanMsgGetNext, &fSourceIdentity);
        if (fLastResult == plat::kScanFailure) {
            break;
        }
    }
    // Must come last: the walk leaves the last source in fSourceIdentity and an end-of-list code
    // in fLastResult. This call replaces both, so the success of Initialize depends on finding a
    // default source.
    SelectDefaultSource();
}

void TwainSession::SelectDefaultSource() {
    fLastResult = CallDSM(&fApplicationIdentity, nullptr, plat::kScanGroupControl, plat::kScanDataIdentity,
                          plat::kScanMsgGetDefault, &fSourceIdentity);
    // On failure the earlier source name is kept.
    if (fLastResult == plat::kScanFailure) {
        SetMessage(kTwainUnknownError);
    } else {
        ProductNameOf(fSourceIdentity, fSourceName);
    }
}

void TwainSession::UserSelectSource() {
    fLastResult = CallDSM(&fApplicationIdentity, nullptr, plat::kScanGroupControl, plat::kScanDataIdentity,
                          plat::kScanMsgUserSelect, &fSourceIdentity);
    if (fLastResult != plat::kScanSuccess) {
        ReportError();
    }
}

void TwainSession::BringUp() {
    if (State() == 3) {
        OpenSource();
    }
    if (State() == 4) {
        BeforeEnable();
        // The state is read again so that the source is enabled only if it is still open after
        // BeforeEnable.
        if (State() == 4) {
            EnableSource();
        }
    }
    if (fLastResult != plat::kScanSuccess) {
        // Reported before closing, because QueryStatus asks the source itself only while the state
        // is 4 or higher.
        ReportError();
        DisableAndCloseSource();
    }
}

void TwainSession::OpenSource() {
    fLastResult = CallDSM(&fApplicationIdentity, nullptr, plat::kScanGroupControl, plat::kScanDataIdentity,
                          plat::kScanMsgOpenSource, &fSourceIdentity);
    if (fLastResult == plat::kScanSuccess) {
        SetState(4);
    }
}

void TwainSession::BeforeEnable() {}

void TwainSession::EnableSource() {
    TW_USERINTERFACE userInterface{1, 1, fParentWindow};
    fLastResult = CallDSM(&fApplicationIdentity, &fSourceIdentity, plat::kScanGroupControl,
                          plat::kScanDataUserInterface, plat::kScanMsgEnableSource, &userInterface);
    if (fLastResult == plat::kScanSuccess) {
        // From here on ProcessEvent passes window messages to the manager.
        fSourceEnabled.store(true, std::memory_order_release);
        SetState(5);
        // The main window is disabled only after the source was enabled, so a failed attempt
        // leaves it usable. DisableAndCloseSource enables it again.
        if (plat::IsWindowEnabled(fParentWindow)) {
            (void)plat::SetWindowEnabled(fParentWindow, false);
        }
    }
}

bool TwainSession::ProcessEvent(const plat::Message& message) {
    if (!IsSourceEnabled()) {
        return false;
    }
    // The message starts as null, so when the manager reports nothing neither branch below runs.
    TW_EVENT event{&message, plat::kScanMsgNull};
    fLastResult = CallDSM(&fApplicationIdentity, &fSourceIdentity, plat::kScanGroupControl, plat::kScanDataEvent,
                          plat::kScanMsgProcessEvent, &event);
    if (event.message == plat::kScanMsgTransferReady) {
        TransferImage();
    } else if (event.message == plat::kScanMsgCloseSourceRequest) {
        DisableAndCloseSource();
    }
    return fLastResult == plat::kScanSourceEvent;
}

void TwainSession::TransferImage() {
    // The source updates the count; until then one transfer is pending.
    TW_PENDINGXFERS pending{1, 0};
    if (State() == 5) {
        TW_IMAGEINFO information;
        // The next request overwrites this result, so a source that cannot describe its picture is
        // still asked to deliver it.
        fLastResult = CallDSM(&fApplicationIdentity, &fSourceIdentity, plat::kScanGroupImage,
                              plat::kScanDataImageInfo, plat::kScanMsgGet, &information);
        std::vector<uint8_t> dib;
        fLastResult = CallDSM(&fApplicationIdentity, &fSourceIdentity, plat::kScanGroupImage,
                              plat::kScanDataImageNativeTransfer, plat::kScanMsgGet, &dib);
        if (fLastResult == plat::kScanSuccess || fLastResult == plat::kScanTransferDone) {
            fLastResult = CallDSM(&fApplicationIdentity, &fSourceIdentity, plat::kScanGroupControl,
                                  plat::kScanDataPendingTransfers, plat::kScanMsgEndTransfer, &pending);
            if (!ImageReady(dib, information)) {
                DisableAndCloseSource();
            }
        }
        // When the transfer failed, the count is still the 1 it started with, so the reset is sent
        // in that case too.
        if (pending.count != 0) {
            fLastResult = CallDSM(&fApplicationIdentity, &fSourceIdentity, plat::kScanGroupControl,
                                  plat::kScanDataPendingTransfers, plat::kScanMsgReset, &pending);
        }
    } else {
        fLastResult = 0;
    }
    DisableAndCloseSource();
}

// The photo is built before the lock is taken, so TakeImage waits only for the hand-over and not
// for the decoding.
bool TwainSession::ImageReady(std::vector<uint8_t>& dib, const TW_IMAGEINFO&) {
    UUOwned<MMPhotoImage> photo = MMLoadImageFromGlobal(MMGlobalHandle{dib.data(), dib.size()});
    {
        std::lock_guard<std::mutex> lock(fPhotoLock);
        fAcquiredPhoto.Assign(photo);
    }
    // The block is given back before the stage hears of the photo.
    std::vector<uint8_t>().swap(dib);
    // Posted after the photo is stored, so the stage finds it when the message arrives. The
    // message goes out whatever the loading returned.
    if (fApplication != nullptr) {
        (void)fApplication->PostTwainBitmapReady();
    }
    // One picture a session: the source is closed after it.
    return false;
}

// Goes down as far as the manager allows. The state is read anew for each step, so a source in
// state 5 is disabled and then closed, one in state 4 is only closed, and from state 3 or lower no
// manager call is made. The shut-down notice is posted in each of these cases.
void TwainSession::DisableAndCloseSource() {
    if (State() == 5) {
        TW_PENDINGXFERS pending{0, 0};
        fLastResult = CallDSM(&fApplicationIdentity, &fSourceIdentity, plat::kScanGroupControl,
                              plat::kScanDataPendingTransfers, plat::kScanMsgEndTransfer, &pending);
        if (pending.count != 0) {
            fLastResult = CallDSM(&fApplicationIdentity, &fSourceIdentity, plat::kScanGroupControl,
                                  plat::kScanDataPendingTransfers, plat::kScanMsgReset, &pending);
        }
        // Done before the source is asked to disable itself and whatever it answers, so a refusal
        // does not leave the main window locked.
        if (plat::WindowExists(fParentWindow) && !plat::IsWindowEnabled(fParentWindow)) {
            (void)plat::SetWindowEnabled(fParentWindow, true);
        }
        TW_USERINTERFACE userInterface{1, 1, fParentWindow};
        fLastResult = CallDSM(&fApplicationIdentity, &fSourceIdentity, plat::kScanGroupControl,
                              plat::kScanDataUserInterface, plat::kScanMsgDisableSource, &userInterface);
        if (fLastResult == plat::kScanSuccess) {
            SetState(4);
        }
    }
    if (State() == 4) {
        fLastResult = CallDSM(&fApplicationIdentity, nullptr, plat::kScanGroupControl, plat::kScanDataIdentity,
                              plat::kScanMsgCloseSource, &fSourceIdentity);
        if (fLastResult == plat::kScanSuccess) {
            SetState(3);
        }
    }
    // Cleared even when the manager refused a step, so ProcessEvent stops offering messages to the
    // source.
    fSourceEnabled.store(false, std::memory_order_release);
    PostShutDown();
}

void TwainSession::PostShutDown() {
    if (fApplication != nullptr) {
        (void)fApplication->PostTwainShutDown();
    }
}

// Relies on fLastResult still holding the code of the failed call; QueryStatus overwrites it, so
// the test for a cancel comes first.
void TwainSession::ReportError() {
    if (fLastResult == plat::kScanCancel) {
        SetMessage(kTwainUserCanceled);
        return;
    }
    // In state 1 there is no manager to ask for a status, so the text is chosen directly.
    if (State() == 1) {
        SetMessage(kTwainNoManager);
    } else {
        QueryStatus();
    }
    (void)plat::ShowMessageBox(fParentWindow, fMessage, "", plat::MessageBoxButtons::kOk, plat::MessageBoxIcon::kStop);
}

void TwainSession::QueryStatus() {
    TW_STATUS status;
    // An open source is asked about its own failure; below state 4 the null destination addresses
    // the manager.
    TW_IDENTITY* destination = State() >= 4 ? &fSourceIdentity : nullptr;
    fLastResult = CallDSM(&fApplicationIdentity, destination, plat::kScanGroupControl, plat::kScanDataStatus,
                          plat::kScanMsgGet, &status);
    // The box says what went wrong rather than the "no error" of a session
    // that had none before.
    if (fLastResult == plat::kScanSuccess && status.conditionCode != plat::kScanConditionSuccess) {
        SetMessage(status.conditionCode == plat::kScanConditionNoSource ? kTwainNoDevices : kTwainUnknownError);
    }
}

void TwainSession::Shutdown() {
    if (!IsInitialized()) {
        return;
    }
    // Initialize set the event before it returned, so this does not block the UI thread. A false
    // answer means that initialisation ended without a usable source.
    if (WaitForTransfer()) {
        DisableAndCloseSource();
    }
    // Cleared before the event is set at the end, so a stage released from its wait reads false
    // and offers no import.
    fSuccess.store(false, std::memory_order_release);
    fSources.Clear();
    // The manager is closed only once the source is closed, and the library is freed only once the
    // manager is closed; the state read before each step enforces that order.
    if (State() == 3) {
        fLastResult = CallDSM(&fApplicationIdentity, nullptr, plat::kScanGroupControl, plat::kScanDataParent,
                              plat::kScanMsgCloseManager, &fParentWindow);
        if (fLastResult == plat::kScanSuccess) {
            SetState(2);
        }
    }
    if (State() == 2) {
        plat::FreeScanManager();
        fManagerLoaded = false;
    }
    // Dropped after the last manager call; until LoadManager fetches a new entry point, CallDSM
    // answers with a failure.
    fEntryPoint = nullptr;
    fSourceEnabled.store(false, std::memory_order_release);
    SetState(1);
    fInitialized.store(false, std::memory_order_release);
    // The event is forgotten; a stage still waiting on it is let go.
    fHasReadyEvent.store(false, std::memory_order_release);
    fReadyEvent.Set();
}

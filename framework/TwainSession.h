#pragma once
// TwainSession: the application's session with the image-acquisition devices
// (scanners and cameras) through the device manager (platform/Scanner.h).
// The session follows the acquisition protocol's states: 1 nothing loaded,
// 2 manager loaded, 3 manager open, 4 source open, 5 source enabled; a state
// goes up only when an opening call succeeds and down only when a closing
// one does.
//
// The exchange, as the photo work of the design scene uses it:
//   1. The stage thread asks for the initialisation (Application::
//      InitializeTwain); the UI thread runs Initialize: the manager is
//      loaded and opened and the sources are listed. The stage thread waits
//      with WaitForTransfer and offers the import only when it answers true.
//   2. With several sources the device dialog runs first
//      (foundation/TwainChooseDevice.h); then Application::BringUpTwain, and
//      the UI thread's BringUp opens and enables the current source, whose
//      dialog shows while the main window is disabled.
//   3. The UI thread's loop offers every message to ProcessEvent. When the
//      source has a picture ready it is transferred, turned into a photo and
//      kept, the source is closed, and the UI thread is told twice: bitmap
//      ready (the stage gets command 0 and takes the photo with TakeImage)
//      and shut down (command 1).
//   4. When the photo work ends, Application::DestroyTwain: Shutdown.
//
// Failures: no manager (the device library cannot start): state 1, nothing
// shown. No sources: "no twain devices". Opening or enabling fails: an error
// box over the main window, then the source is closed as far as it got. A
// cancel in the source's dialog closes the source; no box. A failed transfer
// gives no photo. WaitForTransfer gives up after a time-out, so that a UI
// thread stuck in a device that never answers does not hold the stage too:
// the session then counts as one without sources.
//
// Threads: Initialize, Shutdown, BringUp, ProcessEvent and UserSelectSource
// run on the UI thread; CreateReadyEvent, WaitForTransfer, TakeImage and the
// source choice (Sources, SourceName, SelectSourceByIndex, SelectSourceByName)
// on the stage thread, the choice only while the UI thread has no acquisition
// work. The
// flags and the state are atomic; the photo is handed over under a lock.
// Ownership: the application owns the session; the session owns its source
// list and the photo until TakeImage moves it out.

#include "engine/MMPhotoImage.h"
#include "foundation/TwainChooseDevice.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"
#include "platform/Message.h"
#include "platform/Scanner.h"
#include "platform/Sync.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class Application;

// The protocol's records by the names the session uses.
using TW_USERINTERFACE = plat::ScanUserInterface;
using TW_EVENT = plat::ScanEvent;
using TW_IMAGEINFO = plat::ScanImageInfo;
using TW_PENDINGXFERS = plat::ScanPendingTransfers;
using TW_STATUS = plat::ScanStatus;

// How long WaitForTransfer waits for the initialisation: longer than the
// device manager waits for a silent device, so that a normal failure is
// reported by the manager first.
inline constexpr uint32_t kTwainReadyTimeoutMs = 60000;

// The texts the session records (MessageText).
inline constexpr char kTwainNotInitialized[] = "not initialized";
inline constexpr char kTwainNoError[] = "no error";
inline constexpr char kTwainNoDevices[] = "no twain devices";
inline constexpr char kTwainUnknownError[] = "unknown error";
inline constexpr char kTwainUserCanceled[] = "user canceled";
inline constexpr char kTwainNoManager[] = "no twain.dll";

class TwainSession : public TwainSourceList {
public:
    // State 1, nothing loaded; the application identity filled in.
    explicit TwainSession(uint32_t readyTimeoutMs = kTwainReadyTimeoutMs);
    // Shuts the session down when it is initialised.
    ~TwainSession() override;
    TwainSession(const TwainSession&) = delete;
    TwainSession& operator=(const TwainSession&) = delete;

    // --- Stage thread ---

    // Makes the ready event (not signalled) unless the session is
    // initialised; called before the initialisation is asked for.
    void CreateReadyEvent();
    // Waits for the ready event when it exists (at most the time-out given at
    // construction; false when it passes), then answers whether the manager
    // was loaded and opened and a default source was found.
    bool WaitForTransfer();
    // The sources of the last enumeration and the current source's name.
    const UUList<TW_IDENTITY>& Sources() const override { return fSources; }
    const char* SourceName() const override { return fSourceName; }
    // Makes the source at that position of the list (from 0) current, by its
    // product name; nothing for a position outside the list.
    void SelectSourceByIndex(int32_t index) override;
    // Makes the source of that product name (compared exactly) current; when
    // no source carries it (or the name is null), the default source.
    void SelectSourceByName(const char* name);
    // Moves the acquired photo out of the session (empty when there is none).
    UUOwned<MMPhotoImage> TakeImage();

    // --- UI thread ---

    // Loads and opens the manager and lists the sources; stores the
    // application (for its posting operations) and the main window (the
    // parent of the source's dialog and the owner of error boxes); sets the
    // ready event. Nothing when initialised already.
    void Initialize(Application* application, plat::WindowHandle parentWindow);
    // Closes the source, the manager and the session; nothing when not
    // initialised.
    void Shutdown();
    // Opens and enables the current source.
    void BringUp();
    // True when the message belonged to the enabled source and must not be
    // dispatched; false whenever no source is enabled.
    bool ProcessEvent(const plat::Message& message);
    // The manager's own selection dialog; an error box when it fails.
    void UserSelectSource();

    // --- State (any thread) ---

    bool IsInitialized() const { return fInitialized.load(std::memory_order_acquire); }
    bool IsSourceEnabled() const { return fSourceEnabled.load(std::memory_order_acquire); }
    uint16_t State() const { return fState.load(std::memory_order_acquire); }
    uint16_t SourceCount() const { return fSourceCount; }
    // The result code of the last manager call (1 for a manager that could
    // not be loaded).
    uint16_t LastResult() const { return fLastResult; }
    // The last error text (see the constants above).
    const char* MessageText() const { return fMessage; }
    const TW_IDENTITY& ApplicationIdentity() const { return fApplicationIdentity; }
    const TW_IDENTITY& SourceIdentity() const { return fSourceIdentity; }

private:
    uint16_t CallDSM(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group, uint16_t dataType,
                     uint16_t message, void* data);
    void FillApplicationIdentity();
    void SetMessage(const char* text);
    void SetState(uint16_t state) { fState.store(state, std::memory_order_release); }
    void LoadManager();
    void OpenManager();
    void EnumerateSources();
    // Makes the manager's default source the session's (its name kept); an
    // unknown error when the manager has none.
    void SelectDefaultSource();
    void OpenSource();
    void BeforeEnable();
    void EnableSource();
    void TransferImage();
    bool ImageReady(std::vector<uint8_t>& dib, const TW_IMAGEINFO& information);
    void DisableAndCloseSource();
    void ReportError();
    void QueryStatus();
    void PostShutDown();

    plat::Event fReadyEvent{plat::EventReset::kManual};
    std::atomic<bool> fHasReadyEvent{false};
    std::atomic<bool> fSourceEnabled{false};
    std::atomic<bool> fSuccess{false};
    std::atomic<uint16_t> fState{1};
    uint16_t fSourceCount = 0;
    uint16_t fLastResult = 0;
    TW_IDENTITY fApplicationIdentity;
    TW_IDENTITY fSourceIdentity;
    Application* fApplication = nullptr;
    plat::ScanManagerEntry fEntryPoint = nullptr;
    char fMessage[256];
    char fSourceName[256];
    std::mutex fPhotoLock;
    UUOwned<MMPhotoImage> fAcquiredPhoto;
    bool fManagerLoaded = false; // the manager's module
    plat::WindowHandle fParentWindow = plat::kNoWindow;
    UUList<TW_IDENTITY> fSources;
    std::atomic<bool> fInitialized{false};
    const uint32_t fReadyTimeoutMs;
};

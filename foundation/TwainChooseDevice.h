#pragma once
// The device dialog of image acquisition (dialog 1007, "Choose Twain Device"):
// the user picks the data source to acquire from by its product name. Also
// the acquisition protocol's identity records under the names the system's
// code uses (the device manager is platform/Scanner.h).
//
// The dialog lists the product name of every source of the session, in the
// session's order, with the session's current source selected (its name
// compared without regard to case); a double click on an entry, or OK with
// an entry selected, makes the session select that source by its index and
// confirms. Cancel confirms nothing.
//
// Threads: the calling thread (the stage thread) waits while the dialog runs
// on the UI thread; the source is selected on the calling thread afterwards.
// The session must not change its source list meanwhile (the UI thread has
// no acquisition work while the dialog is up). The session is the caller's.

#include "foundation/UUList.h"
#include "platform/Message.h"
#include "platform/Scanner.h"

#include <cstdint>

// An application's or a data source's identity, and its version.
using TW_IDENTITY = plat::ScanIdentity;
using TW_VERSION = plat::ScanVersion;

// What the device dialog needs of the acquisition session
// (framework/TwainSession.h).
class TwainSourceList {
public:
    virtual ~TwainSourceList() = default;
    // Every source found, in the manager's order.
    virtual const UUList<TW_IDENTITY>& Sources() const = 0;
    // The current source's product name.
    virtual const char* SourceName() const = 0;
    // Makes the source at that position of the list (from 0) the current one.
    virtual void SelectSourceByIndex(int32_t index) = 0;
};

// The dialog's resource number and caption.
inline constexpr uint16_t kTwainChooseDeviceDialog = 1007;
inline constexpr char kTwainChooseDeviceCaption[] = "Choose Twain Device";

// Runs the dialog owned by `owner` (the application's main window); true
// when the user confirmed a source, which the session has then selected.
bool TwainChooseDevice(TwainSourceList& session, plat::WindowHandle owner);

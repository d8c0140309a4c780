#pragma once
// The image-acquisition device manager: scanners and cameras as data sources
// behind one entry point that takes (origin, destination, group, data type,
// message, data) triplets and answers a result code, as the system's
// acquisition session expects of a device manager. The numbers of the groups,
// data types, messages, result and condition codes are those of the
// published acquisition protocol the session was written against; the names
// are this layer's own.
//
// Sources are the devices of the system's scanner library. Each device
// library call runs on one thread of this layer (the device thread); a caller
// waits for its answer for a limited time only: when the device thread stays
// silent that long (a device or network that never answers), the call fails
// as if no device were there, and every later call fails at once until the
// silent call has returned. The device library is started once per process
// (its start is slow and not every library can start twice) and ended when
// the process exits: the open source's device is cancelled and closed, then
// the library ended, on the device thread, in the order the backends' own
// threads survive (a device thread stuck in a silent call is left alone).
//
// A source's user interface is a small dialog of this layer (resolution,
// colour mode, Scan and Cancel; no preview), shown by the UI thread without
// being modal to any window (the caller disables its own window meanwhile).
// Its answers come back as messages posted to the thread that enabled the
// source, which must read its message queue: it offers each message it reads
// to kScanMsgProcessEvent, which recognises them (kScanSourceEvent) and tells
// what the source asks for: kScanMsgTransferReady (the user pressed Scan) or
// kScanMsgCloseSourceRequest (the user cancelled). Under the dialog script
// (platform/DialogScript.h) the dialog is not shown: its answer is the next
// "scanner" line. Without a user interface and a script, enabling fails.
//
// A native transfer scans and delivers one packed DIB: a 40-byte info header
// (positive height: bottom-up rows; 8 bits a pixel with a 256-entry grey
// colour table for grey and line-art pictures, 24 bits a pixel in blue, green,
// red order for colour), then the rows, each padded to a multiple of 4 bytes.
// Waiting for the scan also has the time-out above, counted from the last
// data the device delivered.
//
// Threads: the entry may be called from any thread, one call at a time per
// caller; the manager serialises the calls. Source events go to the thread
// that enabled the source. Ownership: the caller owns every record it passes;
// a native transfer fills the caller's byte vector.

#include "platform/Message.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// --- Result codes (the entry's answer) ---------------------------------------------------------

inline constexpr uint16_t kScanSuccess = 0;
inline constexpr uint16_t kScanFailure = 1; // the condition code tells why (kScanDataStatus)
inline constexpr uint16_t kScanCheckStatus = 2;
inline constexpr uint16_t kScanCancel = 3;
inline constexpr uint16_t kScanSourceEvent = 4;    // the message was the source's
inline constexpr uint16_t kScanNotSourceEvent = 5; // the message was not the source's
inline constexpr uint16_t kScanTransferDone = 6;
inline constexpr uint16_t kScanEndOfList = 7;

// --- Condition codes (kScanDataStatus) ------------------------------------------------------------

inline constexpr uint16_t kScanConditionSuccess = 0;
inline constexpr uint16_t kScanConditionBummer = 1; // a failure with no better code
inline constexpr uint16_t kScanConditionLowMemory = 2;
inline constexpr uint16_t kScanConditionNoSource = 3;
inline constexpr uint16_t kScanConditionMaxConnections = 4;
inline constexpr uint16_t kScanConditionOperationError = 5;
inline constexpr uint16_t kScanConditionBadProtocol = 9;
inline constexpr uint16_t kScanConditionBadValue = 10;
inline constexpr uint16_t kScanConditionSequenceError = 11;
inline constexpr uint16_t kScanConditionBadDestination = 12;

// --- Groups, data types, messages ------------------------------------------------------------------

inline constexpr uint32_t kScanGroupControl = 0x0001;
inline constexpr uint32_t kScanGroupImage = 0x0002;

inline constexpr uint16_t kScanDataEvent = 0x0002;
inline constexpr uint16_t kScanDataIdentity = 0x0003;
inline constexpr uint16_t kScanDataParent = 0x0004;
inline constexpr uint16_t kScanDataPendingTransfers = 0x0005;
inline constexpr uint16_t kScanDataStatus = 0x0008;
inline constexpr uint16_t kScanDataUserInterface = 0x0009;
inline constexpr uint16_t kScanDataImageInfo = 0x0101;
inline constexpr uint16_t kScanDataImageNativeTransfer = 0x0104;

inline constexpr uint16_t kScanMsgNull = 0x0000;
inline constexpr uint16_t kScanMsgGet = 0x0001;
inline constexpr uint16_t kScanMsgGetDefault = 0x0003;
inline constexpr uint16_t kScanMsgGetFirst = 0x0004;
inline constexpr uint16_t kScanMsgGetNext = 0x0005;
inline constexpr uint16_t kScanMsgReset = 0x0007;
inline constexpr uint16_t kScanMsgTransferReady = 0x0101;
inline constexpr uint16_t kScanMsgCloseSourceRequest = 0x0102;
inline constexpr uint16_t kScanMsgOpenManager = 0x0301;
inline constexpr uint16_t kScanMsgCloseManager = 0x0302;
inline constexpr uint16_t kScanMsgOpenSource = 0x0401;
inline constexpr uint16_t kScanMsgCloseSource = 0x0402;
inline constexpr uint16_t kScanMsgUserSelect = 0x0403;
inline constexpr uint16_t kScanMsgDisableSource = 0x0501;
inline constexpr uint16_t kScanMsgEnableSource = 0x0502;
inline constexpr uint16_t kScanMsgProcessEvent = 0x0601;
inline constexpr uint16_t kScanMsgEndTransfer = 0x0701;

// Pixel types of ScanImageInfo.
inline constexpr int16_t kScanPixelBlackWhite = 0;
inline constexpr int16_t kScanPixelGray = 1;
inline constexpr int16_t kScanPixelRgb = 2;

// The data-group bits of ScanIdentity::supportedGroups.
inline constexpr uint32_t kScanGroupsControlAndImage = kScanGroupControl | kScanGroupImage;

// --- Records ----------------------------------------------------------------------------------------

inline constexpr size_t kScanNameCapacity = 34; // bytes, the terminating NUL included

struct ScanVersion {
    uint16_t majorNum = 0;
    uint16_t minorNum = 0;
    uint16_t language = 0;
    uint16_t country = 0;
    char info[kScanNameCapacity] = {};
};

// An application or a source. Texts are NUL-terminated text of the system
// code page. The manager gives every source it lists an id of its own (1 on);
// a source is opened by its product name, which the manager keeps unique.
struct ScanIdentity {
    uint32_t id = 0;
    ScanVersion version;
    uint16_t protocolMajor = 0;
    uint16_t protocolMinor = 0;
    uint32_t supportedGroups = 0;
    char manufacturer[kScanNameCapacity] = {};
    char productFamily[kScanNameCapacity] = {};
    char productName[kScanNameCapacity] = {};
};

// kScanDataUserInterface: showUi 0 scans at once with the current settings.
struct ScanUserInterface {
    uint16_t showUi = 0;
    uint16_t modalUi = 0;
    WindowHandle parent = kNoWindow;
};

// kScanDataEvent: the message read from the queue, and what the source asks
// for when it was the source's (kScanMsgNull when nothing).
struct ScanEvent {
    const Message* event = nullptr;
    uint16_t message = kScanMsgNull;
};

// kScanDataImageInfo: the picture a transfer will deliver (-1 for a length
// the device cannot know before it has scanned).
struct ScanImageInfo {
    float xResolution = 0; // pixels per inch
    float yResolution = 0;
    int32_t imageWidth = 0;
    int32_t imageLength = 0;
    int16_t samplesPerPixel = 0;
    int16_t bitsPerSample[8] = {};
    int16_t bitsPerPixel = 0;
    uint16_t planar = 0;
    int16_t pixelType = kScanPixelGray;
    uint16_t compression = 0;
};

// kScanDataPendingTransfers: the transfers still to come (the manager's
// sources deliver one picture a Scan, so this is 0 after an end of transfer).
struct ScanPendingTransfers {
    uint16_t count = 0;
    uint32_t endOfJob = 0;
};

// kScanDataStatus: the condition code of the last failure; reading it resets
// it to kScanConditionSuccess.
struct ScanStatus {
    uint16_t conditionCode = kScanConditionSuccess;
    uint16_t reserved = 0;
};

// --- The entry --------------------------------------------------------------------------------------------
//
// Triplets and their data (destination null: the manager; else the source):
//   control / parent / open, close manager          WindowHandle* (the parent window; may be kNoWindow)
//   control / identity / first, next, default       ScanIdentity* (filled)
//   control / identity / user select                ScanIdentity* (the preselection's name in, the choice out)
//   control / identity / open, close source         ScanIdentity* (open: found by product name, the
//                                                   default when the name is empty; filled)
//   control / user interface / enable, disable      ScanUserInterface*
//   control / event / process event                 ScanEvent*
//   control / pending transfers / end transfer, reset   ScanPendingTransfers*
//   control / status / get                          ScanStatus*
//   image / image info / get                        ScanImageInfo*
//   image / native transfer / get                   std::vector<uint8_t>* (the DIB; emptied first)
// The manager must be open before anything else, a source open before it is
// enabled, enabled before it transfers; a call out of order fails with
// kScanConditionSequenceError.
using ScanManagerEntry = uint16_t (*)(ScanIdentity* origin, ScanIdentity* destination, uint32_t group,
                                      uint16_t dataType, uint16_t message, void* data);

// Starts the device thread and the device library (once per process) and
// answers the entry; null when the device library cannot be started (or does
// not answer within the time-out), which the system treats as a missing
// manager. Any thread.
ScanManagerEntry LoadScanManager();
// Gives the manager back: the library stays started (see above); a source
// still open is closed. Any thread.
void FreeScanManager();

// --- The source's dialog ------------------------------------------------------------------------------------
// Used by the manager; the dialog is this layer's Qt code.

struct ScanSettings {
    int32_t resolution = 0;  // dots per inch; 0: the device's own
    std::string mode;        // one of the device's colour modes; empty: the device's own
};

// What the dialog offers: the source's product name (the caption), the
// resolutions and colour modes the device takes (texts in UTF-8) and the
// current choice.
struct ScanDialogOffer {
    std::string sourceName;
    std::vector<int32_t> resolutions;
    std::vector<std::string> modes;
    ScanSettings current;
};

// Shows the dialog (not modal) on the UI thread, centred over `owner` when
// that is a window (else on the screen); `answer` is called on the UI thread
// with true and the settings when the user presses Scan, with false when he
// cancels or closes it; the first answer counts. Only one dialog at a time:
// showing another closes the first without an answer. False when it cannot
// be shown (no user interface). These functions may be called from any
// thread.
bool ShowScanDialog(WindowHandle owner, const ScanDialogOffer& offer,
                    std::function<void(bool scan, const ScanSettings& settings)> answer);
// While the scan runs the dialog's buttons are disabled and it says so.
void SetScanDialogBusy(bool busy);
// Closes the dialog, without an answer; nothing when none is shown.
void CloseScanDialog();
// True while the dialog is shown.
bool IsScanDialogShown();

// --- Testing -------------------------------------------------------------------------------------------------

// Replaces the silence time-out (milliseconds; 0 restores the default).
void SetScanTimeoutForTesting(uint32_t timeoutMs);
// While set, LoadScanManager answers null (as for a device library that
// cannot start).
void SetScanManagerAbsentForTesting(bool absent);
// Queues `job` on the device thread behind the calls already waiting (a test
// blocks the thread with it to see the time-out).
void RunOnScanThreadForTesting(std::function<void()> job);

} // namespace plat

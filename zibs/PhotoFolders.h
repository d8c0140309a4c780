#pragma once
// Photo folders, for both editions:
//   SelectDirectory         chooses a folder through the platform's open
//                           dialog (whatever folder is open when the user
//                           confirms is the choice); the filter lists the
//                           edition's picture extensions, and the edition
//                           may remember the choice (edition Tavik writes it
//                           to its preferences).
//   ThumbnailLoadingDialog  the "Loading Thumbnails" window with its Stop
//                           button and the process-wide keep-going flag.
//   CheckPhotoDisk          whether a folder holds a file of a photo-disc
//                           kind.
//   IsOnCdRomDrive          whether a path lies on an optical disc.
//
// Threads: the UI thread (dialogs run there while the caller waits).

#include "foundation/UUPath.h"
#include "platform/Message.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zibs {

// True when the path lies on a volume of the optical-disc type (the volume
// whose mount point is the longest prefix of the path).
bool IsOnCdRomDrive(const char* path);

// What an edition gives the folder chooser.
struct SelectDirectoryTraits {
    // The picture extensions with their dot, in order (the filter lists them).
    std::vector<std::string> fExtensions;
    // The folder to start in when the given one lies on an optical disc.
    std::string fDataFolder;
    // The dialog's title.
    std::string fTitle = "Choose a Directory";
    // Called with the chosen folder after a confirmed choice (edition Tavik:
    // writes it to the preferences); null: nothing is remembered.
    std::function<void(const UUDirectory& chosen)> fRemember;
};

class SelectDirectory {
public:
    // Prepares the dialog to start in the folder of path.
    SelectDirectory(const char* path, SelectDirectoryTraits traits);
    virtual ~SelectDirectory() = default;

    // Shows the dialog; true when the user confirmed, the folder then in
    // Chosen(). False on cancel, when no dialog could be shown or when the
    // folder confirmed is no valid folder; Chosen() then stays as it was and
    // nothing is remembered.
    bool Run();
    const UUDirectory& Chosen() const { return fChosen; }
    const std::string& InitialFolder() const { return fInitialFolder; }

    // "ALL FILES|*.jpg;*.bmp;||" for the extensions .jpg and .bmp.
    virtual std::string BuildFilter() const;

private:
    SelectDirectoryTraits fTraits;
    UUDirectory fChosen;
    std::string fInitialFolder;
};

// The loading window: a modeless platform dialog (caption "Loading
// Thumbnails", 182 x 76 dialog units, the text "Please wait while loading
// thumbnails..." and a "Stop" button of id 2), owned by the thread that
// opens it, which reads its own messages between items (PumpMessages). Stop
// (or closing the window) clears the process-wide keep-going flag; making a
// dialog sets it. Under the dialog script the line "dialog Stop" presses
// Stop at the next pump.
class ThumbnailLoadingDialog {
public:
    ThumbnailLoadingDialog();
    ~ThumbnailLoadingDialog() { Close(); }
    ThumbnailLoadingDialog(const ThumbnailLoadingDialog&) = delete;
    ThumbnailLoadingDialog& operator=(const ThumbnailLoadingDialog&) = delete;

    // Shows the window; false when it cannot be made (the work goes on
    // without it).
    bool Open(plat::WindowHandle owner = plat::kNoWindow);
    // Takes every waiting message of the thread: the window's own go to it,
    // the rest are translated and dispatched.
    void PumpMessages();
    static bool KeepGoing() { return sKeepGoing.load(std::memory_order_relaxed); }
    static void Stop() { sKeepGoing.store(false, std::memory_order_relaxed); }
    void Close();
    bool IsOpen() const { return fWindow != plat::kNoWindow; }
    plat::WindowHandle Window() const { return fWindow; }

    static constexpr const char* kCaption = "Loading Thumbnails";
    static constexpr const char* kText = "Please wait while loading thumbnails...";
    static constexpr uint16_t kStopButton = 2;

private:
    plat::WindowHandle fWindow = plat::kNoWindow;
    static std::atomic<bool> sKeepGoing;
};

// Whether a folder holds a file of a photo-disc kind (by its endings):
// 1 ".pcd", ".fpx", ".jpg", ".tmb"; 2 ".fpx", ".jpg", ".tmb"; 4 ".jpg",
// ".tmb", ".fpx"; 5 ".jpg", ".fpx"; any other kind none.
class CheckPhotoDisk : public UUDirectoryEntryProcessor {
public:
    explicit CheckPhotoDisk(int32_t kind) : fKind(kind) {}
    // Walks the folder's entries (one level); false for an unset folder.
    bool Check(const UUDirectory& folder);
    bool Visit(const UUDirectoryEntry& entry) override;
    bool Found() const { return fFound; }

private:
    int32_t fKind;
    bool fFound = false;
};

} // namespace zibs

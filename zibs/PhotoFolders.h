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
    // Chosen() (empty when the path was not a valid folder). False on cancel
    // or when no dialog could be shown; Chosen() stays as it was.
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

// The loading window. Opening it shows the window (under the dialog script
// nothing is shown); Stop() is what its Stop button does. The keep-going
// flag is process-wide: constructing a dialog sets it.
class ThumbnailLoadingDialog {
public:
    ThumbnailLoadingDialog();
    ~ThumbnailLoadingDialog() { Close(); }
    ThumbnailLoadingDialog(const ThumbnailLoadingDialog&) = delete;
    ThumbnailLoadingDialog& operator=(const ThumbnailLoadingDialog&) = delete;

    void Open();
    // Lets the window answer its input (the Stop button) between items.
    void PumpMessages();
    static bool KeepGoing() { return sKeepGoing.load(std::memory_order_relaxed); }
    static void Stop() { sKeepGoing.store(false, std::memory_order_relaxed); }
    void Close();
    bool IsOpen() const { return fOpen; }

    static constexpr const char* kCaption = "Loading Thumbnails";
    static constexpr const char* kText = "Please wait while loading thumbnails...";

    // Tests and the program's window stand in here: called at each pump.
    static void SetPumpHook(std::function<void()> hook);

private:
    bool fOpen = false;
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

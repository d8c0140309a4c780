/*
 * Lets the user pick a folder through an open-file dialog, shows a loading window that can be
 * stopped, and looks for picture files in a folder. SelectDirectory settles its start folder when
 * it is built; Run then builds the filter, shows the dialog and keeps the folder part of the
 * confirmed path. The loading window and the work beside it share one process-wide flag, which the
 * Stop button clears and KeepGoing reads. CheckPhotoDisk hands itself to a directory walk and ends
 * it at the first match.
 */
#include "zibs/PhotoFolders.h"

#include "platform/FileDialog.h"
#include "platform/MessageQueue.h"
#include "platform/Printing.h"
#include "platform/Window.h"
#include "platform/Volumes.h"

#include <cstring>
#include <strings.h>
#include <utility>

namespace zibs {

namespace {

bool EndsWithNoCase(const char* text, const char* ending) {
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(ending);
    // The length test must come first: with a text shorter than the ending, text + n - m would
    // point before the text. "A.JPG" against ".jpg" has n = 5 and m = 4, so the comparison starts
    // at index 1.
    return n >= m && strcasecmp(text + n - m, ending) == 0;
}

} // namespace

bool IsOnCdRomDrive(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    const std::string text(path);
    size_t best = 0;
    bool optical = false;
    for (const plat::Volume& volume : plat::ListVolumes()) {
        const std::string& root = volume.fMountPoint;
        const bool under = text.compare(0, root.size(), root) == 0 ||
                           (root.size() > 1 && text == root.substr(0, root.size() - 1));
        // Mount points can nest: for "/cd/a" both "/" (length 1) and "/cd/" (length 4) match, and
        // the longer one decides the type. Of two equally long ones the later in the list wins.
        if (under && root.size() >= best) {
            best = root.size();
            optical = volume.fType == plat::VolumeType::kCdRom;
        }
    }
    return optical;
}

SelectDirectory::SelectDirectory(const char* path, SelectDirectoryTraits traits) : fTraits(std::move(traits)) {
    fInitialFolder = path != nullptr ? path : "";
    if (IsOnCdRomDrive(fInitialFolder.c_str())) fInitialFolder = fTraits.fDataFolder;
    // Cut after the optical-disc test, so the limit of 255 bytes holds for the data folder too.
    if (fInitialFolder.size() > 255) fInitialFolder.resize(255);
}

std::string SelectDirectory::BuildFilter() const {
    std::string filter = "ALL FILES|";
    for (const std::string& extension : fTraits.fExtensions) filter += "*" + extension + ";";
    return filter + "||";
}

bool SelectDirectory::Run() {
    // The filter as the platform takes it: its name, then the patterns.
    const std::string filter = BuildFilter();
    const size_t bar = filter.find('|');
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogKind::kOpen;
    // With "ALL FILES|*.jpg;*.bmp;||" bar is 9, the name is the 9 characters before it and the
    // patterns are the 12 up to the next bar. An override of BuildFilter has to keep this name,
    // bar, patterns, bar form.
    request.filters.push_back({filter.substr(0, bar), filter.substr(bar + 1, filter.find('|', bar + 1) - bar - 1)});
    request.initialName = "dummy.txt";
    request.initialDirectory = fInitialFolder;
    request.title = fTraits.fTitle;
    std::string chosen;
    if (!plat::RunFileDialog(request, chosen)) return false;
    // The folder open when the user confirmed: the chosen path without its
    // last part, whatever file it named.
    const size_t slash = chosen.rfind('/');
    // "/photos/a.jpg" gives "/photos/", with its slash; a path without a slash gives an empty
    // string.
    const std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    // A folder that cannot be taken is a failed choice: nothing is chosen
    // or remembered, as after a cancel.
    UUDirectory chosenFolder;
    if (!chosenFolder.Set(folder.c_str())) return false;
    fChosen = chosenFolder;
    if (fTraits.fRemember) fTraits.fRemember(fChosen);
    return true;
}

std::atomic<bool> ThumbnailLoadingDialog::sKeepGoing{true};

ThumbnailLoadingDialog::ThumbnailLoadingDialog() {
    // Every new dialog rearms the shared flag, so a Stop made before this point is forgotten.
    sKeepGoing.store(true, std::memory_order_relaxed);
}

bool ThumbnailLoadingDialog::Open(plat::WindowHandle owner) {
    if (fWindow != plat::kNoWindow) return true;
    plat::EnsureMessageQueue();
    plat::DialogTemplate loading;
    loading.caption = kCaption;
    loading.box = plat::Box{0, 0, 182, 76};
    loading.fontFace = "MS Sans Serif";
    loading.fontPoints = 8;
    loading.items.push_back({kStopButton, plat::DialogItemKind::kPushButton, "Stop", plat::Box{65, 55, 115, 69}});
    loading.items.push_back({0, plat::DialogItemKind::kCentredText, kText, plat::Box{15, 10, 170, 45}});
    fWindow = plat::CreateModelessDialog(loading, owner, [](plat::WindowHandle, uint32_t message, plat::WParam wParam,
                                                             plat::LParam) {
        if (message == plat::kMsgCommand && plat::LowWord(wParam) == kStopButton) Stop();
        return false;
    });
    return fWindow != plat::kNoWindow;
}

void ThumbnailLoadingDialog::PumpMessages() {
    plat::Message message;
    while (plat::PeekNextMessage(message)) {
        // A message the dialog has taken must not be dispatched a second time.
        if (fWindow != plat::kNoWindow && plat::IsDialogMessage(fWindow, message)) continue;
        plat::TranslateKeyMessage(message);
        plat::DispatchToWindow(message);
    }
}

void ThumbnailLoadingDialog::Close() {
    if (fWindow == plat::kNoWindow) return;
    plat::DestroyWindow(fWindow);
    // Clearing the handle makes a second Close, such as the destructor's, do nothing and lets Open
    // make a new window.
    fWindow = plat::kNoWindow;
}

bool CheckPhotoDisk::Check(const UUDirectory& folder) {
    if (!folder.IsSet()) return false;
    UUWalkDirectory(folder, *this);
    return fFound;
}

bool CheckPhotoDisk::Visit(const UUDirectoryEntry& entry) {
    if (!entry.fIsFile) return true;
    static const char* const kOne[] = {".pcd", ".fpx", ".jpg", ".tmb", nullptr};
    static const char* const kTwo[] = {".fpx", ".jpg", ".tmb", nullptr};
    static const char* const kFour[] = {".jpg", ".tmb", ".fpx", nullptr};
    static const char* const kFive[] = {".jpg", ".fpx", nullptr};
    // The null that ends each list stops the loop; a null list skips it.
    const char* const* endings = fKind == 1 ? kOne : fKind == 2 ? kTwo : fKind == 4 ? kFour : fKind == 5 ? kFive : nullptr;
    for (; endings != nullptr && *endings != nullptr; ++endings) {
        if (EndsWithNoCase(entry.fName.Text(), *endings)) {
            fFound = true;
            return false;
        }
    }
    return true;
}

} // namespace zibs

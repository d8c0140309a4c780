#include "zibs/PhotoFolders.h"

#include "platform/FileDialog.h"
#include "platform/Volumes.h"

#include <cstring>
#include <mutex>
#include <strings.h>
#include <utility>

namespace zibs {

namespace {

bool EndsWithNoCase(const char* text, const char* ending) {
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(ending);
    return n >= m && strcasecmp(text + n - m, ending) == 0;
}

std::mutex sHookLock;
std::function<void()>& PumpHook() {
    static std::function<void()> hook;
    return hook;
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
    request.filters.push_back({filter.substr(0, bar), filter.substr(bar + 1, filter.find('|', bar + 1) - bar - 1)});
    request.initialName = "dummy.txt";
    request.initialDirectory = fInitialFolder;
    request.title = fTraits.fTitle;
    std::string chosen;
    if (!plat::RunFileDialog(request, chosen)) return false;
    // The folder open when the user confirmed: the chosen path without its
    // last part, whatever file it named.
    const size_t slash = chosen.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    if (!fChosen.Set(folder.c_str())) fChosen = UUDirectory();
    if (fTraits.fRemember) fTraits.fRemember(fChosen);
    return true;
}

std::atomic<bool> ThumbnailLoadingDialog::sKeepGoing{true};

ThumbnailLoadingDialog::ThumbnailLoadingDialog() {
    sKeepGoing.store(true, std::memory_order_relaxed);
}

void ThumbnailLoadingDialog::Open() {
    fOpen = true;
}

void ThumbnailLoadingDialog::PumpMessages() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(sHookLock);
        hook = PumpHook();
    }
    if (fOpen && hook) hook();
}

void ThumbnailLoadingDialog::Close() {
    fOpen = false;
}

void ThumbnailLoadingDialog::SetPumpHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(sHookLock);
    PumpHook() = std::move(hook);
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

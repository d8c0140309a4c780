#include "foundation/AFFileDialog.h"

#include "foundation/ALAllocator.h"

#include <cstring>
#include <string>

namespace {

bool IsGiven(const char* text) {
    return text != nullptr && text[0] != '\0';
}

} // namespace

AFFileDialog::AFFileDialog(bool open, const char* defaultExtension, const char* initialName, const char* filter,
                           const char* initialDirectory, plat::WindowHandle owner)
    : fOpen(open) {
    if (IsGiven(initialName)) (void)fFileBuffer.Set(initialName);
    if (IsGiven(initialDirectory)) {
        std::string directory(initialDirectory);
        // The root stays itself: without its separator it would name nothing.
        if (directory.size() > 1 && directory.back() == kUUPathSeparator) directory.pop_back();
        (void)fInitialDirectory.Set(directory.c_str());
    }

    if (IsGiven(filter)) {
        const size_t length = std::strlen(filter);
        fFilter = ALNewArray<char>(length + 1, ALDefaultAllocator.load(), 0);
        if (fFilter != nullptr) {
            fFilterSize = length + 1;
            std::memcpy(fFilter, filter, length + 1);
            const char separator = filter[length - 1];
            for (size_t i = 0; i < length; ++i) {
                if (fFilter[i] == separator) fFilter[i] = '\0';
            }
        }
    }

    fRequest.kind = open ? plat::FileDialogKind::kOpen : plat::FileDialogKind::kSave;
    fRequest.owner = owner;
    fRequest.defaultExtension = IsGiven(defaultExtension) ? defaultExtension : "";
    fRequest.initialName = fFileBuffer.Text();
    fRequest.initialDirectory = fInitialDirectory.Text();
    fRequest.confirmOverwrite = true;
    // A file that cannot be written is refused where it would be written;
    // opening one (a picture on a disc) is fine.
    fRequest.refuseReadOnly = !open;
    fRequest.centreOnScreen = true;
    // The block's pairs of name and pattern, up to the empty string that ends
    // the list; a name without its pattern is left out.
    for (size_t at = 0; at < fFilterSize && fFilter[at] != '\0';) {
        const std::string name(fFilter + at);
        at += name.size() + 1;
        if (at >= fFilterSize || fFilter[at] == '\0') break;
        const std::string patterns(fFilter + at);
        at += patterns.size() + 1;
        fRequest.filters.push_back(plat::FileFilter{name, patterns});
    }
}

AFFileDialog::~AFFileDialog() {
    ALDeleteArray(fFilter);
}

bool AFFileDialog::Choose() {
    fResultDirectory.Clear();
    fResultName.Clear();
    std::string path;
    fChosen = plat::RunFileDialog(fRequest, path);
    if (!fChosen) return false;
    // A path beyond the buffer cannot be split without naming another file.
    if (!fFileBuffer.Set(path.c_str())) return false;
    return UUSplitPath(fFileBuffer.Text(), fResultDirectory, fResultName);
}

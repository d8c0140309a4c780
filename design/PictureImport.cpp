/*
 * Lets the user pick a BMP or JPEG file and returns the picture that was decoded for the preview.
 * Loading happens in the dialog's preview callback, which fills a held picture and its folder;
 * once the dialog ends, the picture is just moved out to the caller. The form without arguments
 * wraps this with the application's photo folder, read before the dialog and stored after a
 * picture was taken.
 */
#include "design/PictureImport.h"

#include "engine/MMBitmap.h"
#include "engine/MMImageImport.h"
#include "engine/MMSurface.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "project/PaperDefinition.h"

#include <mutex>
#include <string>

namespace {

// Writers come from two threads: the stage thread when a dialog starts, and the preview callback
// on the UI thread.
std::mutex gFolderLock;
std::string gLastImportFolder;

void SetLastImportFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gFolderLock);
    gLastImportFolder = folder;
}

// What the dialog holds while it runs: the picture previewed last and the
// folder it came from.
struct HeldPicture {
    UUOwned<MMPhotoImage> fPicture;
    // May be left from an earlier selection after a failed preview, so it counts only while
    // fPicture is set.
    std::string fFolder;
};

// Splits a path at its last separator; false without a folder or a name.
bool SplitPath(const std::string& path, UUDirectory& folder, std::string& name, std::string& folderText) {
    const size_t slash = path.rfind('/');
    // "/pics/a.bmp" gives "/pics" and "a.bmp", and "/a.bmp" gives "/"; "a.bmp" and "/pics/" are
    // refused.
    if (slash == std::string::npos || slash + 1 >= path.size()) return false;
    folderText = slash == 0 ? std::string("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
    return folder.Set(folderText.c_str());
}

} // namespace

// The pointer leads into the global string, so copy the text if it must outlast the next dialog or
// preview.
const char* LastImportFolder() {
    // Only the stage thread reads it, after a dialog ended.
    return gLastImportFolder.c_str();
}

bool PreviewOf(const MMPhotoImage& picture, int32_t width, int32_t height, plat::PreviewPicture& preview) {
    if (!picture.HasImage() || width <= 0 || height <= 0) return false;
    UUBox fitted(0, 0, width, height);
    FitBoxToAspect(fitted, picture.Bounds().Size());
    // Only the fitted size is used, not its position: the preview is as large as the scaled
    // picture and carries no margins.
    const int32_t w = fitted.Width();
    const int32_t h = fitted.Height();
    if (w <= 0 || h <= 0) return false;
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, UUBox(0, 0, w, h), MMPalette256{});
    if (!surface.IsSet() || !picture.Draw(*surface, UUBox(0, 0, w, h))) return false;
    MMBitmap bitmap;
    if (!surface->GetBitmap(bitmap)) return false;
    preview.width = w;
    preview.height = h;
    preview.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            // The first byte goes into the low bits, so bytes 1, 2, 3 become 0x030201, and the top
            // byte stays 0.
            preview.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        }
    }
    return true;
}

UUOwned<MMPhotoImage> RunPictureImportDialog(const UUDirectory& startFolder, UUDirectory* chosenFolder) {
    SetLastImportFolder(startFolder.Text());
    HeldPicture held;
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogKind::kOpen;
    request.title = "Import";
    request.filters = {{"BMP JPEG (*.bmp,*.jpg,*.jpeg)", "*.bmp;*.jpg;*.jpeg"}};
    request.initialDirectory = startFolder.Text();
    request.confirmOverwrite = false;
    request.refuseReadOnly = false;
    request.previewWidth = kImportPreviewSize;
    request.previewHeight = kImportPreviewSize;
    request.preview = [&held](const std::string& path, plat::PreviewPicture& preview) {
        // Dropped first, so a selection that fails to load cannot hand back the picture selected
        // before it.
        held.fPicture.Reset();
        UUDirectory folder;
        std::string name;
        std::string folderText;
        if (!SplitPath(path, folder, name, folderText) || !UUFileExists(folder, name.c_str())) return false;
        held.fPicture = LoadImageFile(folder, name.c_str());
        if (!held.fPicture.IsSet() || !held.fPicture->HasImage()) {
            held.fPicture.Reset();
            return false;
        }
        held.fFolder = folderText;
        SetLastImportFolder(folderText);
        return PreviewOf(*held.fPicture, kImportPreviewSize, kImportPreviewSize, preview);
    };
    std::string chosen;
    // Even a confirmed dialog yields nothing unless the last preview left a picture held.
    if (!plat::RunFileDialog(request, chosen) || !held.fPicture.IsSet()) return UUOwned<MMPhotoImage>();
    if (chosenFolder) (void)chosenFolder->Set(held.fFolder.c_str());
    return std::move(held.fPicture);
}

UUOwned<MMPhotoImage> RunPictureImportDialog() {
    auto* application = Application::Current();
    UUDirectory start;
    if (application) application->PhotoFolder(start);
    UUDirectory chosenFolder;
    UUOwned<MMPhotoImage> picture = RunPictureImportDialog(start, &chosenFolder);
    // Skipped on cancel, when chosenFolder was not filled in.
    if (picture.IsSet() && application) (void)application->SetPhotoFolder(chosenFolder);
    return picture;
}

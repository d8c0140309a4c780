/*
 * Turns a file the user selects into a picture and a small preview, and hands that picture back
 * when the dialog is accepted. Control runs from the dialog function into the platform, which
 * calls the preview callback with a path. The callback splits the path, reads the file, draws it
 * shrunk on an offscreen surface and copies the pixels out. Callback and dialog function share two
 * locals, the held picture and its path, which are set together and cleared together.
 */
#include "zibs/design/PictureImportDialog.h"

#include "engine/MMBitmap.h"
#include "engine/MMSurface.h"
#include "zibs/Geometry.h"

#include <cstdio>
#include <strings.h>
#include <utility>

namespace zibs {

namespace {

// Whether the file starts with the BMP file signature "BM".
bool StartsWithBmpSignature(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char signature[2] = {0, 0};
    const size_t read = std::fread(signature, 1, sizeof signature, file);
    std::fclose(file);
    return read == sizeof signature && signature[0] == 'B' && signature[1] == 'M';
}

bool EndsWithJpg(const std::string& name) {
    // The length test keeps the pointer inside the name. For "a.JPG" the last four characters
    // start at offset 1 and match; "a.jpeg" ends in "jpeg", so it goes to the BMP reader.
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".jpg") == 0;
}

} // namespace

CDibPtr ReadImportPicture(const std::string& folder, const std::string& name) {
    if (name.empty()) return nullptr;
    if (EndsWithJpg(name)) return JPEGtoCDibImporter().Import(folder.c_str(), name.c_str());
    const std::string path = folder + name;
    if (!StartsWithBmpSignature(path)) return nullptr;
    CDibPtr dib(new (std::nothrow) CDib);
    PictureFileRules rules;
    rules.fFotIsJpeg = false; // every name but ".jpg" is a BMP file here
    if (!dib || !LoadPictureInto(*dib, path.c_str(), rules)) return nullptr;
    return dib;
}

bool PreviewOfDib(const CDib& picture, int32_t width, int32_t height, plat::PreviewPicture& preview) {
    if (!picture.HasPicture() || width <= 0 || height <= 0) return false;
    Box fitted(0, 0, width, height);
    FitAspect(fitted, Size(picture.Width(), picture.Height()));
    const int32_t w = fitted.Width();
    const int32_t h = fitted.Height();
    if (w <= 0 || h <= 0) return false;
    // Rebased to 0, 0 so the surface holds the fitted picture without margins; the preview's size
    // can therefore be smaller than the pane asked for.
    const Box box(0, 0, w, h);
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, box, MMPalette256{});
    if (!surface.IsSet() || !picture.DrawTo(*surface, box)) return false;
    MMBitmap bitmap;
    if (!surface->GetBitmap(bitmap) || bitmap.fPixelBase == nullptr) return false;
    preview.width = w;
    preview.height = h;
    preview.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            // Packs the first three bytes low to high and leaves the top byte 0: bytes 0x10, 0x20,
            // 0x30 become 0x00302010.
            preview.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        }
    }
    return true;
}

CDibPtr RunPictureImportDialog(const UUDirectory& startFolder, std::string* chosenPath) {
    // What the dialog holds while it runs: the picture previewed last (its
    // one use) and the file it came from. A picture replaced by the next
    // selection gives its use back.
    CDibPtr held;
    std::string heldPath;
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogKind::kOpen;
    request.title = kImportTitle;
    request.filters = {{"BMP JPEG (*.bmp,*.jpg)", "*.bmp;*.jpg"}};
    std::string start = startFolder.Text();
    if (start.size() > 255) start.resize(255);
    request.initialDirectory = start;
    request.confirmOverwrite = false;
    request.refuseReadOnly = false;
    request.previewWidth = kImportPreviewSize;
    request.previewHeight = kImportPreviewSize;
    request.preview = [&held, &heldPath](const std::string& path, plat::PreviewPicture& preview) {
        // Dropped before anything can fail, so a selection that gives no picture leaves nothing
        // held and the test after the dialog returns null.
        held.reset();
        heldPath.clear();
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash + 1 >= path.size()) return false;
        CDibPtr picture = ReadImportPicture(path.substr(0, slash + 1), path.substr(slash + 1));
        if (!picture) return false;
        if (!PreviewOfDib(*picture, kImportPreviewSize, kImportPreviewSize, preview)) return false;
        held = std::move(picture);
        heldPath = path;
        return true;
    };
    std::string chosen;
    // Cancel: the held picture gives its use back as `held` goes.
    if (!plat::RunFileDialog(request, chosen) || !held) return nullptr;
    // Takes the path kept with the picture rather than the dialog's own result, so path and
    // picture belong together. On cancel the caller's string stays untouched.
    if (chosenPath != nullptr) *chosenPath = heldPath;
    return held;
}

} // namespace zibs

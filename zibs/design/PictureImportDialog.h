#pragma once
// The picture import dialog in edition Zibs' form: the "Import" open dialog
// of the platform with a 200 x 200 preview beside the files. The picture the
// user selects is read while he browses (".jpg" through the JPEG importer,
// any other name as a BMP file) and the very picture previewed is handed
// back on OK, so the file is read once. While the selection is no readable
// picture (a folder, a damaged or foreign file) the preview is black and OK
// is refused. The dialog starts in the folder the caller gives and stores no
// folder.
//
// Threads: the stage thread calls; the dialog runs on the UI thread, which
// reads the pictures the user selects, while the caller waits.
// Ownership: the picture returned holds one use, which goes to the caller.

#include "foundation/UUPath.h"
#include "platform/FileDialog.h"
#include "zibs/CDib.h"

#include <cstdint>
#include <string>

namespace zibs {

inline constexpr int32_t kImportPreviewSize = 200;
inline constexpr char kImportTitle[] = "Import";

// A selected file as the dialog reads it: the folder (ending in its
// separator) and the name given apart; a name ending in ".jpg" (any case)
// goes to the JPEG importer, any other to the BMP reader, which takes only a
// file that starts with "BM". Null when the file gives no picture.
CDibPtr ReadImportPicture(const std::string& folder, const std::string& name);

// The picture shrunk to the proportions of a width x height pane about its
// centre, drawn as the pane's pixels; false without a picture or pane.
bool PreviewOfDib(const CDib& picture, int32_t width, int32_t height, plat::PreviewPicture& preview);

// Runs the dialog from the folder; the picture taken (one use) and, when
// asked, the path it came from; null when the user cancelled.
CDibPtr RunPictureImportDialog(const UUDirectory& startFolder, std::string* chosenPath = nullptr);

} // namespace zibs

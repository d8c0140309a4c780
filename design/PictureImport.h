#pragma once
// The picture import dialog: the "Import" open dialog that the photo editor
// shows to take a picture from a file. Beside the files it shows a 200 x 200
// preview of the selected picture, loaded while the user browses, and hands
// that very picture back on OK, so the file is read once. OK is refused
// while the selection is no readable picture (a folder, another kind of
// file). It starts in the photo folder; OK stores the folder of the picture
// taken as the photo folder, Cancel leaves it.
//
// Threads: the stage thread (the caller waits while the dialog runs on the
// UI thread, which loads the pictures the user selects). Ownership: the
// caller owns the picture returned.

#include "engine/MMPhotoImage.h"
#include "foundation/UUOwned.h"
#include "foundation/UUPath.h"
#include "platform/FileDialog.h"

#include <cstdint>

inline constexpr int32_t kImportPreviewSize = 200;

// The dialog over the application's main window, from the application's
// photo folder; the picture taken, empty when the user cancelled.
UUOwned<MMPhotoImage> RunPictureImportDialog();

// The same from a folder of the caller's; *chosenFolder (when given)
// receives the folder of the picture taken.
UUOwned<MMPhotoImage> RunPictureImportDialog(const UUDirectory& startFolder, UUDirectory* chosenFolder);

// The folder of the picture previewed last (empty before any).
const char* LastImportFolder();

// The picture fitted about the centre of a width x height pane, as the
// pane's pixels; false for an empty picture or pane.
bool PreviewOf(const MMPhotoImage& picture, int32_t width, int32_t height, plat::PreviewPicture& preview);

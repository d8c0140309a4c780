#pragma once
// The file dialogs (open and save) and the choice dialog (pick one entry of a
// list of names), each modal and run on the UI thread while the caller waits.
//
// Any thread may run one: the dialog runs on the UI thread (platform/Gui.h)
// while the caller waits, answering messages sent to itself meanwhile. When
// the dialog script is active (platform/DialogScript.h) nothing is shown: the
// answer is the next script line, and every dialog is logged:
//   file dialogs: kind `filedialog`, answer `cancel` or the chosen path
//     (UTF-8, as a person would type it; the default extension is added to a
//     name without one). Log: filedialog kind=open|save folder="..."
//     name="..." filters="<name> (<patterns>)|..." -> "<path>" | cancel
//   choice dialog: kind `choice`, answer `cancel`, `ok` (confirms the
//     preselected entry; without one the dialog stays, which the script
//     answers as cancel) or `select <entry text>` (the first entry equal to
//     the text without regard to ASCII case, then OK). Log: choice
//     caption="..." items="a|b" selected="a" -> "b" | cancel
// A line the request does not take is logged and answered as cancel.
//
// Texts and paths are text of the system code page (converted at this
// layer's edge); paths are native.

#include "platform/Message.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// --- File dialogs -----------------------------------------------------------------------------

// One entry of a file dialog's type list: what the user reads and the
// patterns it stands for, separated by ';' (e.g. "*.jpg;*.jpeg").
struct FileFilter {
    std::string name;
    std::string patterns;
};

enum class FileDialogKind { kOpen, kSave };

// A picture for an open dialog's preview pane: width x height pixels of 32
// bits (blue, green, red and an unused byte from the low byte up), rows from
// the top.
struct PreviewPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Called with the path of what the user selects (a file or a folder; only
// when it differs from the last one, compared without regard to case):
// true with the picture to show, false when there is none (the pane turns
// black). It runs on the UI thread while the dialog's caller waits.
using PreviewSelection = std::function<bool(const std::string& path, PreviewPicture& picture)>;

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::kOpen;
    WindowHandle owner = kNoWindow; // kNoWindow: the application's active window
    std::vector<FileFilter> filters; // the first is chosen at the start
    std::string defaultExtension;    // without the dot; added to a name typed without one
    std::string initialName;         // the file name shown at the start
    std::string initialDirectory;    // where the dialog starts; empty: the current folder
    // Save: a chosen file that exists must be confirmed (replacing it).
    bool confirmOverwrite = true;
    // A chosen file that exists and is marked read-only (no write permission
    // bit) is refused: the user is told and chooses again.
    bool refuseReadOnly = true;
    // The dialog is centred on the primary screen when it opens.
    bool centreOnScreen = true;
    // The caption; empty: the toolkit's own ("Open", "Save As").
    std::string title;
    // Open dialogs: with a preview, a pane of previewWidth x previewHeight
    // pixels beside the files shows the selected picture, fitted to its
    // proportions about the pane's centre, and OK is refused while the pane
    // shows nothing. Under the dialog script the chosen path is handed to
    // the preview once; a path that gives no picture counts as cancel.
    PreviewSelection preview;
    int32_t previewWidth = 200;
    int32_t previewHeight = 200;
};

// Runs the dialog; true with the chosen path (absolute, native) when the user
// confirmed, false when he cancelled or no dialog could be shown.
bool RunFileDialog(const FileDialogRequest& request, std::string& chosenPath);

// --- Choice dialog ----------------------------------------------------------------------------

// A dialog of a caption, a list box of the items in the given order (not
// sorted), OK and Cancel. Sizes are dialog units (a quarter of the average
// character width across, an eighth of the character height down) of the
// dialog's font.
struct ChoiceDialogRequest {
    WindowHandle owner = kNoWindow;
    std::string caption;
    std::vector<std::string> items;
    int32_t selected = -1; // the entry selected at the start; -1 none
    Box box{0, 0, 244, 98};
    Box listBox{7, 7, 171, 91};
    Box okBox{187, 7, 237, 21};
    Box cancelBox{187, 24, 237, 38};
};

// Runs the dialog: a double click on an entry, or OK with an entry selected,
// confirms that entry; OK without a selection does nothing; Cancel (or
// closing the dialog) cancels. Answers the confirmed entry's index, or -1.
int32_t RunChoiceDialog(const ChoiceDialogRequest& request);

} // namespace plat

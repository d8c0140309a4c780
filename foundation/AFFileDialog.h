#pragma once
// AFFileDialog: one open or save dialog, as every file dialog of the design
// scene asks for it (open, save and e-mail a picture).
//
// The caller gives the type list as one text in a separator form of its own:
// names and patterns one after another, each followed by the separator,
// which is the text's last character, and one more separator ending the
// list (for example "JPEG Files;*.jpg;;"). The dialog copies it into a block
// of its own in which every separator is a NUL: name, pattern, ..., then an
// empty string. Patterns of one entry are separated by ';' (so a list with
// several patterns per entry chooses another separator).
//
// The dialog asks before replacing an existing file (save), refuses a file
// it may not write when saving, opens centred on the screen and, on OK,
// splits the chosen path into its directory and file name.
//
// Threads: the thread that runs Choose waits while the dialog runs on the UI
// thread (platform/FileDialog.h, which also answers it from the dialog
// script in tests). The object belongs to its creator; it owns its filter
// block.

#include "foundation/UUPath.h"
#include "platform/FileDialog.h"
#include "platform/Message.h"

#include <cstddef>

class AFFileDialog {
public:
    // open: an open dialog, else a save dialog. defaultExtension (without
    // the dot) is added to a name typed without one; initialName is the file
    // name shown at the start; filter is the type list (see above);
    // initialDirectory is where the dialog starts (a trailing separator is
    // dropped). Null or empty texts give none. owner: the window the dialog
    // belongs to; kNoWindow: the application's active window.
    AFFileDialog(bool open, const char* defaultExtension, const char* initialName, const char* filter,
                 const char* initialDirectory, plat::WindowHandle owner = plat::kNoWindow);
    // Frees the filter block.
    ~AFFileDialog();
    AFFileDialog(const AFFileDialog&) = delete;
    AFFileDialog& operator=(const AFFileDialog&) = delete;

    // Runs the dialog. True only when the user chose a file and its path
    // splits into an existing directory and a name; nothing is shown
    // otherwise.
    bool Choose();

    // Whether the user confirmed the last dialog (even when the split failed).
    bool Chosen() const { return fChosen; }
    bool IsOpenDialog() const { return fOpen; }
    // The chosen file's directory and name; empty until Choose succeeds.
    const UUDirectory& ResultDirectory() const { return fResultDirectory; }
    const UUPathName& ResultName() const { return fResultName; }
    // The dialog's file text: the initial name, after OK the chosen path.
    const UUPathName& FileBuffer() const { return fFileBuffer; }
    // The filter block (see above) and its size in bytes; null and 0 without
    // a filter.
    const char* FilterBlock() const { return fFilter; }
    size_t FilterBlockSize() const { return fFilterSize; }
    // The initial directory as the dialog gets it; empty when none was given.
    const char* InitialDirectory() const { return fInitialDirectory.Text(); }
    // The request handed to the platform's dialog.
    const plat::FileDialogRequest& Request() const { return fRequest; }

private:
    bool fChosen = false;
    bool fOpen;
    UUDirectory fResultDirectory;
    UUPathName fResultName;
    UUPathName fFileBuffer;
    char* fFilter = nullptr; // owned; null without a filter
    size_t fFilterSize = 0;
    UUPathName fInitialDirectory;
    plat::FileDialogRequest fRequest;
};

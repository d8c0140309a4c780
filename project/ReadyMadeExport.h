#pragma once
// The ready-made export: a tool for making content. It writes the project
// open in the design scene as the text of a ready-made design (a script of
// declarations: per-face restriction tables, the asset instances of every
// face, the item lists and the ready-made record) into "<root>.scr", and
// optionally a thumbnail of the first face into "<root>.bmp" (at most 205 x
// 90 pixels). The design scene runs it on Ctrl+R for a developer (the
// "VantorUser" setting); nothing reads the files back.
//
// The options come from dialog 101 ("Save Ready Made"). The root name names
// both files and every declaration, so it must be a plain name: letters,
// digits and underscores, at most 64 of them. The files go into the folder
// that key "ReadyMadeDir" of section "Vantor" of the edition's settings file
// names (it must exist), else into the program folder's "Scripts" folder
// (made when missing). An existing file is only replaced when the user
// agrees; each file is written beside its target and renamed over it only
// when every write succeeded, so a failed export never leaves half a file.
// A project without items, or whose first item has no face, is refused.
//
// Threads: the stage thread (the dialog is modal over the main window).

#include "engine/UUBox.h"
#include "project/AssetProcessor.h"

#include <cstdint>
#include <string>

class ProjectDocument;
class UUDirectory;
class UUWriter;

struct ReadyMadeExportOptions {
    static constexpr uint16_t kDialog = 101;
    static constexpr uint16_t kRootNameItem = 300;
    static constexpr uint16_t kToolTipItem = 301;
    static constexpr uint16_t kThumbnailItem = 302;
    static constexpr uint16_t kBlankItem = 303;
    static constexpr size_t kRootNameCapacity = 256;
    static constexpr size_t kLongestRootName = 64;

    std::string fRootName;
    int32_t fToolTipID = 0;
    bool fGenerateThumbnail = true;
    bool fBlankReadyMade = false;

    // Shows dialog 101 over the owner window with these values; true, with
    // the values read back, when it ended with OK.
    bool RunDialog();
};

// True for a root name of 1 to kLongestRootName letters, digits and
// underscores.
bool IsPlainRootName(const std::string& name);

// The thumbnail's size: (0, 0, 205, 90) fitted about its centre to the
// proportions of the box.
UUBox ThumbnailBox(const UUBox& faceBox);

// Visits a pane's assets and writes their style declarations (the first
// pass) or their instance lines (the second; a blank line between assets).
class PreDumpProcessor : public AssetProcessor {
public:
    PreDumpProcessor(UUWriter& writer, const char* root) : fWriter(writer), fRoot(root) {}
    bool Visit(Asset& asset) override;
    bool Good() const { return fGood; }

private:
    UUWriter& fWriter;
    const char* fRoot;
    bool fGood = true;
};

class DumpProcessor : public AssetProcessor {
public:
    DumpProcessor(UUWriter& writer, const char* root) : fWriter(writer), fRoot(root) {}
    bool Visit(Asset& asset) override;
    bool Good() const { return fGood; }

private:
    UUWriter& fWriter;
    const char* fRoot;
    bool fFirst = true;
    bool fGood = true;
};

// The script of the document with the options; false when a write failed.
bool WriteReadyMadeScript(const ProjectDocument& document, const ReadyMadeExportOptions& options,
                          UUWriter& writer);

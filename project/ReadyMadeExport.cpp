/*
 * Exports a project as a ready-made: a script of formatted text and, on request, a BMP thumbnail
 * of the first face. SaveReadyMade drives it through dialog, name check and output folder, then
 * calls WriteExportFile once per file. The script is written in passes from document to items to
 * panes to assets, with declarations first, instances next and the table that names them last.
 * Array names are put together from the root name and the indices in several places, so those
 * formats have to agree. A failed write travels up as false and ends the file.
 */
#include "project/ReadyMadeExport.h"

#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMImageImport.h"
#include "engine/MMSurface.h"
#include "foundation/UUPath.h"
#include "foundation/UUSafeFile.h"
#include "foundation/UUStream.h"
#include "framework/AFApplication.h"
#include "framework/AFMovableModalDialog.h"
#include "framework/Application.h"
#include "platform/Control.h"
#include "platform/IniFile.h"
#include "platform/ModalDialog.h"
#include "platform/Printing.h"
#include "platform/Window.h"
#include "project/Asset.h"
#include "project/BoxMapping.h"
#include "project/PaperDefinition.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kScriptsFolder = "Scripts";
constexpr const char* kSettingsSection = "Vantor";
constexpr const char* kFolderKey = "ReadyMadeDir";
// Longest line the script holds (declarations, asset lines).
constexpr int kLineCapacity = 1024;

// One formatted text, without its terminating zero; false when the text
// does not fit a line or the write fails.
bool WriteFormatted(UUWriter& writer, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool WriteFormatted(UUWriter& writer, const char* format, ...) {
    char line[kLineCapacity];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf answers the length the whole text would have, so 1024 or more means the line was
    // cut; it is refused rather than written short. At most 1023 characters pass.
    if (n < 0 || n >= static_cast<int>(sizeof line)) return false;
    return writer.WriteBytes(line, n);
}

void ShowStop(const char* text) {
    AFMessageBox box(text, AFMessageBox::kButtonsOk, AFMessageBox::kIconStop);
    (void)box.Show();
}

// "overrite <name>?" (the tool's own wording); true for Yes.
bool MayReplace(const char* name) {
    char question[ReadyMadeExportOptions::kRootNameCapacity + 32];
    std::snprintf(question, sizeof question, "overrite %s?", name);
    AFMessageBox box(question, AFMessageBox::kButtonsYesNo, AFMessageBox::kIconQuestion);
    return box.Show() == AFMessageBox::kAnswerOkOrYes;
}

// The dialog's template, registered once.
void RegisterExportDialog() {
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        plat::DialogTemplate t;
        t.caption = "Save Ready Made";
        t.box = plat::Box{0, 0, 281, 122};
        t.fontFace = "MS Sans Serif";
        t.fontPoints = 8;
        using Kind = plat::DialogItemKind;
        // Labels carry the id 0 because nothing looks them up; the option items' ids are the ones
        // HandleMessage fills and reads. Each box is written as left, top, left + width, top +
        // height.
        t.items = {
            {0, Kind::kRightText, "&Root Name:", plat::Box{14, 18, 14 + 81, 18 + 12}},
            {ReadyMadeExportOptions::kRootNameItem, Kind::kEdit, "", plat::Box{107, 18, 107 + 152, 18 + 12}},
            {0, Kind::kRightText, "&Tool Tip String ID:", plat::Box{7, 41, 7 + 88, 41 + 12}},
            {ReadyMadeExportOptions::kToolTipItem, Kind::kNumberEdit, "", plat::Box{107, 41, 107 + 152, 41 + 12}},
            {ReadyMadeExportOptions::kThumbnailItem, Kind::kCheckBox, "&Generate Thumbnail",
             plat::Box{80, 62, 80 + 124, 62 + 13}},
            {ReadyMadeExportOptions::kBlankItem, Kind::kCheckBox, "&Blank Ready Made", plat::Box{80, 80, 80 + 131, 80 + 12}},
            {plat::kDialogOk, Kind::kPushButton, "OK", plat::Box{71, 101, 71 + 50, 101 + 14}},
            {plat::kDialogCancel, Kind::kPushButton, "Cancel", plat::Box{155, 101, 155 + 50, 101 + 14}},
        };
        plat::RegisterDialogTemplate(ReadyMadeExportOptions::kDialog, t);
    });
}

// Dialog 101 over the options record.
class SaveReadyMadeDialog : public AFMovableModalDialog {
public:
    // Keeps a reference, so the options record has to outlive the dialog; it is changed only when
    // OK is pressed.
    explicit SaveReadyMadeDialog(ReadyMadeExportOptions& options)
        : AFMovableModalDialog(ReadyMadeExportOptions::kDialog), fOptions(options) {}

    bool HandleMessage(plat::WindowHandle dialog, uint32_t message, plat::WParam wParam,
                       plat::LParam lParam) override {
        using Options = ReadyMadeExportOptions;
        if (message == plat::kMsgInitDialog) {
            plat::SetControlText(plat::ModalDialogItem(dialog, Options::kRootNameItem), fOptions.fRootName);
            char number[16];
            std::snprintf(number, sizeof number, "%d", static_cast<int>(fOptions.fToolTipID));
            plat::SetControlText(plat::ModalDialogItem(dialog, Options::kToolTipItem), number);
            plat::SetButtonChecked(plat::ModalDialogItem(dialog, Options::kThumbnailItem), fOptions.fGenerateThumbnail);
            plat::SetButtonChecked(plat::ModalDialogItem(dialog, Options::kBlankItem), fOptions.fBlankReadyMade);
            CentreOverOwner(dialog);
            return true;
        }
        // Only a command from OK with a high word of 0 is taken; Cancel and the other messages go
        // on to the base class without touching the options.
        if (message == plat::kMsgCommand && plat::HighWord(wParam) == 0 && plat::LowWord(wParam) == plat::kDialogOk) {
            std::string root = plat::ControlText(plat::ModalDialogItem(dialog, Options::kRootNameItem));
            // Cut to the record's capacity here; whether length and characters are acceptable is
            // decided later by IsPlainRootName.
            if (root.size() > Options::kRootNameCapacity) root.resize(Options::kRootNameCapacity);
            fOptions.fRootName = root;
            // atoi answers 0 for an empty field, so leaving it blank gives a tool tip ID of 0.
            fOptions.fToolTipID =
                std::atoi(plat::ControlText(plat::ModalDialogItem(dialog, Options::kToolTipItem)).c_str());
            fOptions.fGenerateThumbnail = plat::IsButtonChecked(plat::ModalDialogItem(dialog, Options::kThumbnailItem));
            fOptions.fBlankReadyMade = plat::IsButtonChecked(plat::ModalDialogItem(dialog, Options::kBlankItem));
            EndDialog(dialog, 1);
            return true;
        }
        return AFMovableModalDialog::HandleMessage(dialog, message, wParam, lParam);
    }

private:
    // The dialog in the middle of the window it belongs to.
    static void CentreOverOwner(plat::WindowHandle dialog) {
        const plat::WindowHandle owner = plat::WindowOwner(dialog);
        if (owner == plat::kNoWindow) return;
        const plat::Box parent = plat::WindowBox(owner);
        const plat::Box box = plat::WindowBoxInParent(dialog);
        // For a parent from 0 to 800 and a dialog 300 wide, left is 400 - 150 = 250. Without an
        // owner the dialog is not moved.
        const int32_t left = (parent.left + parent.right) / 2 - box.Width() / 2;
        const int32_t top = (parent.top + parent.bottom) / 2 - box.Height() / 2;
        (void)plat::MoveWindow(dialog, plat::Box{left, top, left + box.Width(), top + box.Height()});
    }

    ReadyMadeExportOptions& fOptions;
};

// The export's folder: the settings file's, which must exist, else the
// program's "Scripts" folder, made when missing. False after telling the
// user why not.
bool OutputFolder(UUDirectory& folder) {
    std::string configured;
    if (auto* application = Application::Current()) {
        UUPathName ini;
        application->IniPath(ini);
        (void)plat::ReadIniString(ini.Text(), kSettingsSection, kFolderKey, configured);
    }
    // A configured folder is neither created nor replaced by the default: if it is missing, the
    // user is told and the export ends. An empty text, as when there is no application, leads to
    // the program's folder.
    if (!configured.empty()) {
        if (!folder.Set(configured.c_str()) || !UUDirectoryExists(folder)) {
            ShowStop("Can't open script file");
            return false;
        }
        return true;
    }
    UUDirectory program;
    if (UUGetProgramDirectory(program) &&
        (UUMakeSubdirectoryPath(program, kScriptsFolder, folder) || UUCreateSubdirectory(program, kScriptsFolder, folder))) {
        return true;
    }
    ShowStop("Can't create script directory");
    return false;
}

bool WriteThumbnail(const ProjectPane& pane, UUWriter& writer) {
    const UUBox box = ThumbnailBox(pane.Box());
    const int32_t w = box.Width();
    const int32_t h = box.Height();
    // The pane is drawn at twice the final size and then halved: a thumbnail of 120 x 90 is drawn
    // at 240 x 180.
    UUOwned<WinMMOffscreenSurface> doubled = MakeOffscreenSurface(32, UUBox(0, 0, 2 * w, 2 * h), MMPalette256{});
    UUOwned<WinMMOffscreenSurface> thumbnail = MakeOffscreenSurface(32, UUBox(0, 0, w, h), MMPalette256{});
    if (!doubled.IsSet() || !thumbnail.IsSet()) return false;
    // Parts that no asset covers stay white; so does the whole picture for a pane without
    // placements, since DrawPlacement then returns at once.
    doubled->FillBox(UUBox(0, 0, 2 * w, 2 * h), MMColor::MMColorFromRGB(255, 255, 255));
    // Maps placement 0's box to the entire surface, wherever it lies on the paper; the 100 percent
    // below keeps any print shrinking out of the picture.
    const BoxMapping mapping(pane.PlacementBox(0), UUBox(0, 0, 2 * w, 2 * h));
    pane.DrawPlacement(0, mapping, *doubled, 100);
    MMHalveWithAlpha(*thumbnail, *doubled);
    MMSurfaceUse use(*thumbnail);
    MMBitmap bitmap;
    return thumbnail->GetBitmap(bitmap) && MMWriteBMPFile(bitmap, writer);
}

// Writes one file through a safe file: asks before replacing one that
// exists; reports a failure. False when the export is to end.
template <class Write>
bool WriteExportFile(const UUDirectory& folder, const char* name, const char* cannotOpen, Write write) {
    // Answering No ends the export as a failure does, but without a message.
    if (UUFileExists(folder, name) && !MayReplace(name)) return false;
    UUSafeFile file;
    if (!file.Create(folder, name)) {
        ShowStop(cannotOpen);
        return false;
    }
    // Commit runs only after a complete write; when either fails, the file is discarded and the
    // user is told which one.
    if (!write(static_cast<UUWriter&>(file)) || !file.Commit()) {
        file.Discard();
        char message[ReadyMadeExportOptions::kRootNameCapacity + 48];
        std::snprintf(message, sizeof message, "Can't write %s", name);
        ShowStop(message);
        return false;
    }
    return true;
}

} // namespace

// --- Options ----------------------------------------------------------------------------------

bool ReadyMadeExportOptions::RunDialog() {
    RegisterExportDialog();
    SaveReadyMadeDialog dialog(*this);
    return dialog.Run() == 1;
}

// The name goes into identifiers and file names, so it is held to plain ASCII ranges, whatever the
// locale: Card_2 passes, while Card 2 and an empty name do not.
bool IsPlainRootName(const std::string& name) {
    if (name.empty() || name.size() > ReadyMadeExportOptions::kLongestRootName) return false;
    for (const char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

UUBox ThumbnailBox(const UUBox& faceBox) {
    UUBox box(0, 0, 205, 90);
    FitBoxToAspect(box, faceBox.Size());
    // Only the size of the fitted box matters, so it is rebuilt at the origin in case the fitting
    // moved it.
    return UUBox(0, 0, box.Width(), box.Height());
}

// --- The passes -------------------------------------------------------------------------------

bool PreDumpProcessor::Visit(Asset& asset) {
    fGood = fGood && asset.WriteStyleDeclarations(fWriter, fRoot);
    return fGood;
}

bool DumpProcessor::Visit(Asset& asset) {
    // The separator goes before each asset except the first, so the last entry has no trailing
    // comma and a pane without assets gets none.
    if (!fFirst) fGood = fGood && WriteFormatted(fWriter, ",\r\n\r\n");
    fFirst = false;
    fGood = fGood && asset.WriteTextDump(fWriter, fRoot);
    return fGood;
}

bool ProjectPane::WriteDeclarations(UUWriter& writer, const char* root) const {
    PreDumpProcessor styles(writer, root);
    if (!VisitBackToFront(styles) || !styles.Good()) return false;
    const ProjectItem* item = Item();
    // Restrictions are declared for the first item only, which matches the faceRestriction entries
    // WriteReadyMadeScript makes from that item's panes. A pane without an item writes its style
    // declarations alone.
    if (!item || item->IndexInDocument() != 0) return true;
    bool good = WriteFormatted(writer, "\r\nAssetRestriction %sFaceRestriction%d [] = {", root, PaneIndex());
    // Without a list the array is still written, empty, because the data table refers to it by
    // name.
    if (const UUGrowableArray<AssetRestriction>* list = Restrictions()) {
        for (int32_t i = 0; good && i < list->Count(); ++i) {
            const AssetRestriction& r = *list->ItemAt(i);
            good = WriteFormatted(writer, "\r\n    { %d, %d, %d, %d }%s", r.fClassKey, r.fLimit, r.fLayer, r.fFlags,
                                  i + 1 < list->Count() ? "," : "");
        }
    }
    return good && WriteFormatted(writer, "\r\n};\r\n");
}

bool ProjectPane::WriteInstances(UUWriter& writer, const char* root) const {
    const ProjectItem* item = Item();
    // A pane without an item counts as item 0. With root Card, item 1 and pane 2 the array is
    // named CardItem1Face2, the name ProjectItem::WriteInstances puts into its list.
    const int32_t itemIndex = item ? item->IndexInDocument() : 0;
    if (!WriteFormatted(writer, "\r\nAssetInstance %sItem%dFace%d [] = {\r\n", root, itemIndex, PaneIndex())) {
        return false;
    }
    DumpProcessor dump(writer, root);
    if (!VisitBackToFront(dump) || !dump.Good()) return false;
    return WriteFormatted(writer, "\r\n};\r\n");
}

bool ProjectItem::WriteDeclarations(UUWriter& writer, const char* root) const {
    for (int32_t k = 0; k < PaneCount(); ++k) {
        if (!Pane(k)->WriteDeclarations(writer, root)) return false;
    }
    return true;
}

// The panes' arrays are written before the list that names them, and both take the item number
// from IndexInDocument.
bool ProjectItem::WriteInstances(UUWriter& writer, const char* root) const {
    for (int32_t k = 0; k < PaneCount(); ++k) {
        if (!Pane(k)->WriteInstances(writer, root)) return false;
    }
    const int32_t index = IndexInDocument();
    bool good = WriteFormatted(writer, "\r\nReadyMadeItem %sItemList%d [] = {\r\n", root, index);
    for (int32_t k = 0; good && k < PaneCount(); ++k) {
        good = WriteFormatted(writer, "    { %sItem%dFace%d }%s\r\n", root, index, k, k + 1 < PaneCount() ? "," : "");
    }
    return good && WriteFormatted(writer, "};\r\n");
}

bool WriteReadyMadeScript(const ProjectDocument& document, const ReadyMadeExportOptions& options, UUWriter& writer) {
    const char* root = options.fRootName.c_str();
    bool good = WriteFormatted(writer, "/* ***********************************\r\n"
                                       "   This script generated by the app\r\n"
                                       "************************************* */\r\n");
    for (int32_t i = 0; good && i < document.ItemCount(); ++i) good = document.Item(i)->WriteDeclarations(writer, root);
    // A second loop, so that the declarations of all items are finished before the first instance
    // array begins.
    for (int32_t i = 0; good && i < document.ItemCount(); ++i) good = document.Item(i)->WriteInstances(writer, root);
    good = good && WriteFormatted(writer, "\r\nReadyMadeData %sReadyMade[] = {\r\n", root) &&
           WriteFormatted(writer, "    { projectCode(%d) },\r\n", document.ProjectID());
    // Only the first item's panes give face entries, since only they declared restriction arrays.
    const ProjectItem* first = document.ItemCount() > 0 ? document.Item(0) : nullptr;
    for (int32_t j = 0; good && first && j < first->PaneCount(); ++j) {
        // Only the size of the box is kept: (100, 50, 600, 750) is written as UUBox(0,0,500,700).
        const UUBox box = first->Pane(j)->Box();
        good = WriteFormatted(writer, "    { faceRestriction(%sFaceRestriction%d) },\r\n", root, j) &&
               WriteFormatted(writer, "    { faceBounds(UUBox(%d,%d,%d,%d)) },\r\n", 0, 0, box.Width(), box.Height());
    }
    for (int32_t i = 0; good && i < document.ItemCount(); ++i) {
        good = WriteFormatted(writer, "    { itemList(%sItemList%d) },\r\n", root, i);
    }
    // These entries close the table, so only the last one goes without a comma. The thumbnail
    // entry is written even when no picture was asked for.
    return good && WriteFormatted(writer, "    { blank(%s) }, \r\n", options.fBlankReadyMade ? "true" : "false") &&
           WriteFormatted(writer, "    { toolTipID(%d) }, \r\n", options.fToolTipID) &&
           WriteFormatted(writer, "    { faceDPI(%d) }, \r\n", document.FaceDPI()) &&
           WriteFormatted(writer, "    { thumbnail(PID_%s) }\r\n", root) && WriteFormatted(writer, "};\r\n");
}

// --- The export -------------------------------------------------------------------------------

void ProjectDocument::SaveReadyMade() const {
    const ProjectItem* first = ItemCount() > 0 ? Item(0) : nullptr;
    // Checked before the dialog opens: the script takes its faces from item 0, and the thumbnail
    // code below dereferences that item's pane 0 without another test.
    if (!first || first->PaneCount() == 0) {
        ShowStop("This project has no face to export");
        return;
    }
    ReadyMadeExportOptions options;
    if (!options.RunDialog()) return;
    // The check comes before the name is used for a file or in the script; a refused name ends the
    // command without reopening the dialog.
    if (!IsPlainRootName(options.fRootName)) {
        ShowStop("The root name must be 1 to 64 letters, digits and underscores");
        return;
    }
    UUDirectory folder;
    if (!OutputFolder(folder)) return;
    const std::string script = options.fRootName + ".scr";
    // The script goes first; a failed write or a No to replacing it also skips the thumbnail.
    if (!WriteExportFile(folder, script.c_str(), "Can't open script file",
                         [this, &options](UUWriter& writer) { return WriteReadyMadeScript(*this, options, writer); })) {
        return;
    }
    if (!options.fGenerateThumbnail) return;
    // The outcome of this last step is dropped: WriteExportFile has already reported a failure,
    // and the script is committed by now.
    const std::string thumbnail = options.fRootName + ".bmp";
    const ProjectPane& pane = *first->Pane(0);
    (void)WriteExportFile(folder, thumbnail.c_str(), "Can't open thumbnail file",
                          [&pane](UUWriter& writer) { return WriteThumbnail(pane, writer); });
}

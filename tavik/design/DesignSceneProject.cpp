// Edition Tavik's design scene: the project operations (open, save, print,
// e-mail, preview, leave, clear) and the page commands (next layout, copy
// page, the sides of a folded project). The questions go through the alert
// box, so the dialog script answers them in tests.
//
// Opening reads the whole file into a project of its own first: only a file
// that read completely replaces the open project, and the page on screen
// goes before its pages do. Saving writes a temporary file renamed over the
// target, so a save that fails keeps the old file; a failed save also stops
// whatever asked for it (opening, leaving, clearing), and the scene stays.
#include "tavik/design/DesignScene.h"
#include "tavik/mail/MakeEmailFile.h"

#include "foundation/UUFile.h"
#include "foundation/UUMemory.h"
#include "platform/FileDialog.h"
#include "tavik/design/PaneMolecule.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/Project.h"
#include "tavik/pages/ProjectFile.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/preview/ProjectSheets.h"
#include "zibs/AlertBox.h"
#include "zibs/pages/ProjectFileFrame.h"

#include <string>
#include <vector>

namespace tavik {

namespace {

// Alert box style codes and answers.
constexpr int32_t kOkStyle = 128;
constexpr int32_t kRetryCancelStyle = 130;
constexpr int32_t kYesNoCancelStyle = 132;
constexpr int32_t kAnswerYes = 1;
constexpr int32_t kAnswerNo = 2;
constexpr int32_t kAnswerRetry = 4;

// Program texts.
constexpr int32_t kModifiedText = 200;
constexpr int32_t kBannerTooLongText = 220;
constexpr int32_t kProjectNotLoadedText = 212;

// The open dialog's filters from the kind table's type list
// ("label|pattern|...|", closed by one more "|").
std::vector<plat::FileFilter> ProjectFilters() {
    std::vector<plat::FileFilter> filters;
    const std::string list = ProjectFileFilter();
    size_t at = 0;
    while (at < list.size()) {
        const size_t labelEnd = list.find('|', at);
        if (labelEnd == std::string::npos || labelEnd == at) break;
        const size_t patternEnd = list.find('|', labelEnd + 1);
        if (patternEnd == std::string::npos) break;
        filters.push_back(plat::FileFilter{list.substr(at, labelEnd - at),
                                           list.substr(labelEnd + 1, patternEnd - labelEnd - 1)});
        at = patternEnd + 1;
    }
    return filters;
}

// Writes the project through a temporary file renamed over the target, so
// that a failed save keeps the old file; true when the new file is in place.
bool WriteProjectTo(Project& project, const std::string& folder, const std::string& name) {
    return zibs::WriteFramedFileTo(UUDirectory(folder.c_str()), name.c_str(),
                                   [&project](UURandomAccessStream& stream) { return WriteProjectFile(project, stream); });
}

void Tell(int32_t textId) {
    if (textId != 0) zibs::AlertBox(textId, kOkStyle).Show();
}

// Whether nothing on the page (or on the page its links reach) holds
// content: every asset is empty, and a text box counts as empty while it
// holds no text (a page keeps its text boxes, so without this no page with
// a text box would ever take a copy).
bool IsCopyTarget(const Pane& pane) {
    const Pane* page = &pane;
    const int32_t steps = pane.Owner() != nullptr ? pane.Owner()->PaneCount() : 0;
    for (int32_t i = 0; i <= steps; ++i) {
        const Pane* next = page->LinkedPane();
        if (next == nullptr) break;
        page = next;
    }
    for (int32_t i = 0; i < page->AssetCount(); ++i) {
        const Asset* asset = page->AssetAt(i);
        if (asset == nullptr || asset->IsEmpty()) continue;
        const auto* text = dynamic_cast<const TXTAsset*>(asset);
        if (text != nullptr && (text->Text() == nullptr || text->Text()[0] == '\0')) continue;
        return false;
    }
    return true;
}

// Copies the page at index onto the first page after it, going round, that
// holds no content; the receiving page keeps its own place, link, sheet and
// flag. The receiving page's index, or -1 when no other page is blank or
// the copy does not read back.
int32_t CopyPaneToNextBlank(Project& project, int32_t index) {
    const int32_t count = project.PaneCount();
    Pane* source = project.PaneAt(index);
    if (source == nullptr) return -1;
    int32_t target = -1;
    for (int32_t step = 1; step < count && target < 0; ++step) {
        const int32_t j = (index + step) % count;
        if (IsCopyTarget(*project.PaneAt(j))) target = j;
    }
    if (target < 0) return -1;
    FSGrowableMemory stream(1024, 4096);
    source->Write(stream);
    if (stream.Size() <= 0 || !stream.IsGood()) return -1;
    // Read into a page of its own first: a copy that does not read back
    // leaves the receiving page as it was.
    auto copy = std::make_unique<Pane>();
    copy->SetOwner(&project);
    stream.Seek(0, kUUSeekBegin);
    if (!copy->Read(stream, nullptr)) return -1;
    Pane* blank = project.PaneAt(target);
    FSGrowableMemory again(1024, 4096);
    copy->Write(again);
    again.Seek(0, kUUSeekBegin);
    const zibs::Pair centre = blank->PageCentre();
    const int16_t link = blank->Link();
    const int16_t sheet = blank->Sheet();
    const int32_t flag = blank->Flag();
    if (!again.IsGood() || !blank->Read(again, nullptr)) return -1;
    blank->SetOwner(&project);
    blank->SetLink(link);
    blank->SetSheet(sheet);
    blank->SetFlag(flag);
    blank->MoveCentreTo(centre);
    blank->RecomputeLayoutID();
    return target;
}

} // namespace

// --- Questions -----------------------------------------------------------------------------------

bool DesignScene::AskToSave() {
    if (fProject == nullptr || !fProject->IsChanged()) return true;
    const int32_t answer = zibs::AlertBox(kModifiedText, kYesNoCancelStyle).Show();
    if (answer == kAnswerYes) return SaveProject();
    return answer == kAnswerNo;
}

bool DesignScene::IsBannerTooLong() const {
    if (fProject == nullptr || fProject->Kind() != kBannerKind) return false;
    const Pane* pane = fProject->PaneAt(0);
    const auto* text = pane != nullptr ? dynamic_cast<const TXTAsset*>(pane->FindAssetOfKind(kTextKind, false)) : nullptr;
    return text != nullptr && text->TextExtent().fDx > kBannerLimit;
}

// --- Open and save -------------------------------------------------------------------------------

void DesignScene::OpenProject() {
    if (IsEditingText()) EndTextEditing();
    if (!AskToSave()) return;
    // The system clipboard is the user's: opening a project leaves it alone.
    if (OpenProjectFile()) ShowCalendarDate();
}

bool DesignScene::OpenProjectFile() {
    if (fProject == nullptr) return false;
    Project& project = *fProject;
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogKind::kOpen;
    request.filters = ProjectFilters();
    request.initialDirectory = project.Folder();
    std::string path;
    if (!plat::RunFileDialog(request, path)) return false;
    std::string folder;
    std::string name;
    if (!zibs::SplitChosenPath(path, folder, name)) return false;
    UUFile file;
    Project incoming;
    if (!file.Open(UUDirectory(folder.c_str()), name.c_str(), 0) || !LoadProjectFile(incoming, file)) {
        // A file that does not read is told and leaves the project.
        Tell(kProjectNotLoadedText);
        return false;
    }
    // The page on screen goes before its pages do; the slot it had
    // selected is selected again on the new page.
    const int32_t selected = fPageMolecule != nullptr ? fPageMolecule->SelectedSlot() : -1;
    DeletePageMolecule();
    project.SwapContents(incoming);
    project.SetFile(folder, name);
    project.MarkSaved();
    if (project.CurrentPaneIndex() < 0 || project.CurrentPaneIndex() >= project.PaneCount()) project.SetCurrentPane(0);
    ResetTextSelections();
    ChangeLayoutForKind(project.Kind());
    RelayoutPageTexts();
    SwitchTab(fCurrentTab, true);
    if (fPageMolecule != nullptr && selected != -1) fPageMolecule->SelectSlot(selected);
    return true;
}

bool DesignScene::SaveProject() {
    if (fProject == nullptr) return false;
    Project& project = *fProject;
    if (IsEditingText()) EndTextEditing();
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogKind::kSave;
    request.filters = ProjectFilters();
    request.defaultExtension = ProjectFileExtension(project.Kind());
    request.initialName = project.FileName();
    request.initialDirectory = project.Folder();
    std::string path;
    if (!plat::RunFileDialog(request, path)) return false;
    std::string folder;
    std::string name;
    if (!zibs::SplitChosenPath(path, folder, name)) return false;
    while (!WriteProjectTo(project, folder, name)) {
        if (zibs::AlertBox(zibs::kSaveErrorText, kRetryCancelStyle).Show() != kAnswerRetry) return false;
    }
    project.SetFile(folder, name);
    project.MarkSaved();
    return true;
}

void DesignScene::SaveProjectCommand() { SaveProject(); }

void DesignScene::ChangeLayoutForKind(int32_t kind) {
    if (kind < 0 || kind >= DesignScreenIndex::kKindCount) return;
    UnloadLayout();
    LoadLayout();
    ShowPane(CurrentPaneIndex(), -1);
}

// --- Print, e-mail, preview, leave ---------------------------------------------------------------

void DesignScene::PrintProjectCommand() {
    if (IsBannerTooLong()) {
        Tell(kBannerTooLongText);
        return;
    }
    if (fProject == nullptr) return;
    if (IsEditingText()) EndTextEditing();
    RelayoutPageTexts();
    RunTavikPrintCommand(*fProject);
}

bool DesignScene::MailProject() {
    if (fProject == nullptr) return false;
    if (IsEditingText()) EndTextEditing();
    // The viewer shows the pages in the boxes they have on this screen.
    const auto box = [](const MMShortBox& b) { return zibs::Box(b.left, b.top, b.right, b.bottom); };
    const zibs::ViewerScreenBoxes screen{box(fPortraitArea), box(fLandscapeArea)};
    // The application keeps no folder of its own for e-mail programs, so
    // the dialog starts on the desktop, not in the project's folder.
    return MakeEmailFile(*fProject, screen, true, std::string());
}

void DesignScene::MailProjectCommand() { MailProject(); }

void DesignScene::GoToPreview() {
    if (IsBannerTooLong()) {
        Tell(kBannerTooLongText);
        return;
    }
    SaveScrollPosition();
    SetKeepState(true);
    if (IsEditingText()) EndTextEditing();
    RelayoutPageTexts();
    GoToScene(kPreviewScene);
}

void DesignScene::GoToTitle() {
    if (IsEditingText()) EndTextEditing();
    // The pages' texts are laid out before the screen hands the project on
    // (and before it may be saved).
    RelayoutPageTexts();
    // A failed save keeps the user here with the unsaved project.
    if (AskToSave()) GoToScene(kTitleScene);
}

void DesignScene::AskAndLeave() {
    if (IsEditingText()) EndTextEditing();
    RelayoutPageTexts();
    if (AskToSave()) GoToScene(kCreditsScene);
}

// --- Clear -----------------------------------------------------------------------------------------

void DesignScene::ClearProject() {
    if (IsEditingText()) EndTextEditing();
    if (!AskToSave() || fProject == nullptr) return;
    Project& project = *fProject;
    // Every page empties what may be cleared and takes its layout again; the
    // text boxes stay and drop their text; file and changes are forgotten.
    for (int32_t i = 0; i < project.PaneCount(); ++i) {
        Pane* pane = project.PaneAt(i);
        if (pane == nullptr) continue;
        pane->ClearPane();
        for (const int32_t slot : {kTextKind, kSecondTextKind}) {
            if (auto* text = dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(slot, true))) text->Reset();
        }
    }
    project.SetFile(std::string(), std::string());
    project.MarkSaved();
    project.SetCurrentPane(0);
    ResetTextSelections();
    ShowPageLabel();
    // A two-sided project whose second side was on screen goes back to the
    // first side, buttons and all.
    if (IsTwoSidedKind(project.Kind()) && !IsFirstSideHidden()) ShowSide(kEventFirstSide);
    else ShowPane(0, -1);
    ShowCalendarDate();
}

// --- Sides and layout buttons ----------------------------------------------------------------------

bool DesignScene::IsFirstSideHidden() const {
    BaseButton* first = FindMolecule(fLayoutButtons, kEventFirstSide, -1, 0);
    return first == nullptr || first->IsPartHidden();
}

void DesignScene::FlipSideButtons() {
    BaseButton* first = FindMolecule(fLayoutButtons, kEventFirstSide, -1, 0);
    BaseButton* second = FindMolecule(fLayoutButtons, kEventSecondSide, -1, 0);
    if (first == nullptr || second == nullptr) return;
    const bool showFirst = first->IsPartHidden();
    first->HidePart(!showFirst);
    second->HidePart(showFirst);
}

void DesignScene::ShowSide(int32_t code) {
    if (fProject == nullptr || !IsTwoSidedKind(fProject->Kind())) return;
    if (IsEditingText()) EndTextEditing();
    FlipSideButtons();
    // Kind 7 has two sheets: the sides are those of the sheet on screen.
    const int32_t sheet = fProject->Kind() == kTwoSheetKind && fProject->CurrentPaneIndex() >= 2 ? 2 : 0;
    const int32_t index = sheet + (code == kEventFirstSide ? 0 : 1);
    if (fProject->PaneAt(index) == nullptr) return;
    fProject->SetCurrentPane(index);
    ResetTextSelections();
    ShowPane(index, -1);
    UpdatePhotoButtons();
}

void DesignScene::ShowOrientationButtons(EventEnum event, int32_t value) {
    if (value != 1 && value != 2) return;
    FindMoleculePart(fLayoutButtons, event, value, true, 0);
    FindMoleculePart(fLayoutButtons, event, 3 - value, false, 0);
}

// --- Page commands -----------------------------------------------------------------------------------

void DesignScene::CopyPageToNext() {
    if (fProject == nullptr) return;
    const bool wasEditing = IsEditingText();
    if (wasEditing) EndTextEditing();
    const int32_t target = CopyPaneToNextBlank(*fProject, fProject->CurrentPaneIndex());
    if (target >= 0) {
        fProject->MarkChanged();
        fProject->SetCurrentPane(target);
        ResetTextSelections();
        RelayoutPageTexts();
        ShowPane(target, -1);
        ShowPageLabel();
    } else {
        PlayRefusalSound();
    }
    if (wasEditing) BeginTextEditing(kTextKind, true);
}

void DesignScene::NextPageLayout() {
    if (fProject == nullptr) return;
    if (IsEditingText()) EndTextEditing();
    const int32_t current = fProject->CurrentPaneIndex();
    const int32_t kind = fProject->Kind();
    if (kind == 6 || kind == kTwoSheetKind || kind == 17) {
        // The two pages of a sheet change together.
        const int32_t first = current < 2 ? 0 : 2;
        for (const int32_t i : {first, first + 1}) {
            if (Pane* pane = fProject->PaneAt(i)) pane->NextLayout();
        }
    } else if (Pane* pane = fProject->PaneAt(current)) {
        pane->NextLayout();
    }
    FollowPageOrientation();
    RelayoutPageTexts();
    ShowPane(current, -1);
}

} // namespace tavik

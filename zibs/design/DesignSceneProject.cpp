// The design scene's project operations (open, save, print, e-mail, preview,
// leave, clear) and page commands (next layout, copy page, the sides of a
// folded project). The questions go through the alert box, so the dialog
// script answers them in tests.
#include "zibs/design/DesignScene.h"

#include "engine/MMStage.h"
#include "foundation/UUFile.h"
#include "platform/FileDialog.h"
#include "zibs/Agent.h"
#include "zibs/AlertBox.h"
#include "zibs/pages/ProjectFileFrame.h"
#include "zibs/mail/MakeEmailFile.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/ProjectFile.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/pages/ViewerFile.h"
#include "zibs/preview/ProjectPrinting.h"

#include <optional>
#include <string>

namespace zibs {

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
constexpr int32_t kProjectFilterText = 170;
constexpr int32_t kProjectExtensionText = 171;
constexpr char kDefaultProjectExtension[] = "KVT";

// Stage scenes this scene leaves for.
constexpr int32_t kPickAProjectScene = 1;
constexpr int32_t kPreviewScene = 3;
constexpr int32_t kCreditsScene = 4;

// Banners: the text of slot 3 on the first page is limited in length.
constexpr int32_t kBannerKind = 16;
constexpr int32_t kBannerTextKind = 3;
constexpr int32_t kTextKind = 3;
constexpr int32_t kKindCount = 27;

// Shows the stage's wait cursor while it lives (nothing without a stage).
class WaitCursorOf {
public:
    explicit WaitCursorOf(MMStage* stage) {
        if (stage != nullptr) fAgent.emplace(*stage);
    }

private:
    std::optional<WaitCursorAgent> fAgent;
};

std::string ProjectExtension() {
    char text[256];
    if (!LoadTextResource(text, kProjectExtensionText)) return kDefaultProjectExtension;
    std::string extension(text);
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    const bool plain = !extension.empty() && extension.find_first_of("/*?;") == std::string::npos;
    return plain ? extension : std::string(kDefaultProjectExtension);
}

// The project files' dialog: filter text 170 over the extension (either
// case, as the file system tells them apart), starting in the project's
// folder.
plat::FileDialogRequest ProjectFileRequest(plat::FileDialogKind kind, const Project& project) {
    const std::string extension = ProjectExtension();
    std::string lower = extension;
    std::string upper = extension;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    char name[256];
    // The text is a type list ("name|patterns||"): its first name names the
    // files; the patterns take the extension in both cases.
    std::string filterName = LoadTextResource(name, kProjectFilterText) ? name : "Projects";
    filterName = filterName.substr(0, filterName.find('|'));
    if (filterName.empty()) filterName = "Projects";
    plat::FileDialogRequest request;
    request.kind = kind;
    request.filters = {plat::FileFilter{filterName, lower == upper ? "*." + lower : "*." + lower + ";*." + upper}};
    request.defaultExtension = extension;
    request.initialName = project.FileName();
    request.initialDirectory = project.Folder();
    return request;
}

// Writes the project through a temporary file renamed over the target, so
// that a failed save keeps the old file; true when the new file is in place.
bool WriteProjectTo(Project& project, const std::string& folder, const std::string& name) {
    return zibs::WriteFramedFileTo(UUDirectory(folder.c_str()), name.c_str(),
                                   [&project](UURandomAccessStream& stream) { return WriteProjectFile(project, stream); });
}

} // namespace

bool DesignScene::IsTwoSidedKind(int32_t kind) { return kind == 4 || kind == 5 || kind == 15; }

// --- Questions -----------------------------------------------------------------------------------

bool DesignScene::AskToSave() {
    if (!TheProjectOfScene().IsChanged()) return true;
    const int32_t answer = AlertBox(kModifiedText, kYesNoCancelStyle).Show();
    if (answer == kAnswerYes) return SaveProject();
    return answer == kAnswerNo;
}

bool DesignScene::IsBannerTooLong() const {
    Project& project = TheProjectOfScene();
    if (project.GetKind() != kBannerKind) return false;
    const Pane* pane = project.Pane(0);
    if (pane == nullptr) return false;
    auto* text = dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(kBannerTextKind, false));
    return text != nullptr && text->IsBannerTextTooLong();
}

// --- Open and save -------------------------------------------------------------------------------

void DesignScene::OpenProject() {
    if (IsEditingText()) EndTextEditing();
    if (!AskToSave()) return;
    // The system clipboard is the user's: opening a project leaves it alone.
    OpenProjectFile();
    ShowCalendarDate();
}

bool DesignScene::OpenProjectFile() {
    const WaitCursorOf wait(Stage());
    Project& project = TheProjectOfScene();
    std::string path;
    if (!plat::RunFileDialog(ProjectFileRequest(plat::FileDialogKind::kOpen, project), path)) return false;
    std::string folder;
    std::string name;
    if (!zibs::SplitChosenPath(path, folder, name)) return false;
    UUFile file;
    if (!file.Open(UUDirectory(folder.c_str()), name.c_str(), 0)) return false;
    // A file that does not read shows its message and leaves the project.
    Project incoming(project.Layouts(), project.Records());
    if (!ReadProjectFile(incoming, file)) return false;
    // The page on screen goes before its pages do; the asset kind it had
    // selected is selected again on the new page.
    const int32_t selected = fPageMolecule != nullptr ? fPageMolecule->SelectedSlot() : -1;
    delete fPageMolecule;
    fPageMolecule = nullptr;
    project.SwapContents(incoming);
    project.SetFile(folder, name);
    project.MarkSaved();
    if (project.CurrentPaneIndex() < 0 || project.CurrentPaneIndex() >= project.PaneCount()) project.SetCurrentPane(0);
    ChangeLayoutForKind(project.GetKind());
    SwitchTab(fCurrentTab, true);
    if (fPageMolecule != nullptr && selected != -1) fPageMolecule->SelectSlot(selected, false);
    return true;
}

bool DesignScene::SaveProject() {
    const WaitCursorOf wait(Stage());
    Project& project = TheProjectOfScene();
    std::string path;
    if (!plat::RunFileDialog(ProjectFileRequest(plat::FileDialogKind::kSave, project), path)) return false;
    std::string folder;
    std::string name;
    if (!zibs::SplitChosenPath(path, folder, name)) return false;
    for (;;) {
        if (WriteProjectTo(project, folder, name)) break;
        if (AlertBox(kSaveErrorText, kRetryCancelStyle).Show() != kAnswerRetry) return false;
    }
    project.SetFile(folder, name);
    project.MarkSaved();
    return true;
}

void DesignScene::SaveProjectCommand() { SaveProject(); }

void DesignScene::ChangeLayoutForKind(int32_t kind) {
    if (kind < 0 || kind >= kKindCount) return;
    UnloadLayout();
    LoadLayout();
    ShowPane(TheProjectOfScene().CurrentPaneIndex(), -1);
}

// --- Print, e-mail, preview, leave ---------------------------------------------------------------

void DesignScene::PrintProjectCommand() {
    if (IsBannerTooLong()) {
        AlertBox(kBannerTooLongText, kOkStyle).Show();
        return;
    }
    Project& project = TheProjectOfScene();
    RunProjectPrintCommand(project);
    // Printing fits banners and envelopes to the paper; the design screen
    // shows them in their own layout again.
    if (project.GetKind() == kBannerKind || project.GetKind() == 18) {
        project.RestoreFaceLayouts();
        ShowPane(project.CurrentPaneIndex(), -1);
    }
}

bool DesignScene::MailProject() {
    const WaitCursorOf wait(Stage());
    const ViewerScreenBoxes screen{fPortraitArea, fLandscapeArea};
    return MakeEmailFile(Stage(), TheProjectOfScene(), screen, true);
}

void DesignScene::MailProjectCommand() { MailProject(); }

void DesignScene::GoToPreview() {
    if (IsBannerTooLong()) {
        AlertBox(kBannerTooLongText, kOkStyle).Show();
        return;
    }
    {
        const WaitCursorOf wait(Stage());
        SaveScrollPosition();
    }
    SetKeepState(true);
    if (IsEditingText()) EndTextEditing();
    GoToScene(kPreviewScene);
}

void DesignScene::GoToPickAProject() {
    if (IsEditingText()) EndTextEditing();
    if (AskToSave()) GoToScene(kPickAProjectScene);
}

void DesignScene::AskAndLeave() {
    // The countdown runs outside the deferred operations: a text being
    // edited is ended here, so the question sees it and a save keeps it.
    if (IsEditingText()) EndTextEditing();
    // A save that fails keeps the user here with the unsaved project.
    if (AskToSave()) GoToScene(kCreditsScene);
}

// --- Clear -------------------------------------------------------------------------------------------

void DesignScene::ClearProject() {
    if (!AskToSave()) return;
    Project& project = TheProjectOfScene();
    // Every page empties what may be cleared (the kept clip art of slot 12
    // stays; the texts drop their text) and takes its layout again; file and
    // changes are forgotten.
    project.ClearAllPanes();
    project.SetCurrentPane(0);
    ShowPageLabel();
    ShowPane(project.CurrentPaneIndex(), -1);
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
    Project& project = TheProjectOfScene();
    if (!IsTwoSidedKind(project.GetKind())) return;
    if (IsEditingText()) EndTextEditing();
    FlipSideButtons();
    project.SetCurrentPane(code == kEventFirstSide ? 0 : 1);
    ShowPane(project.CurrentPaneIndex(), -1);
    UpdatePhotoButtons();
}

void DesignScene::ShowOrientationButtons(EventEnum event, int32_t value) {
    if (value != 1 && value != 2) return;
    FindMoleculePart(fLayoutButtons, event, value, true, 0);
    FindMoleculePart(fLayoutButtons, event, 3 - value, false, 0);
}

// --- Page commands -----------------------------------------------------------------------------------

void DesignScene::CopyPageToNext() {
    const WaitCursorOf wait(Stage());
    const bool wasEditing = IsEditingText();
    if (wasEditing) EndTextEditing();
    Project& project = TheProjectOfScene();
    int32_t target = -1;
    if (project.CopyPaneToNextBlank(project.CurrentPaneIndex(), target)) {
        project.MarkChanged();
        project.SetCurrentPane(target);
        ShowPane(target, -1);
        ShowPageLabel();
    } else {
        PlayRefusalSound();
    }
    if (wasEditing) BeginTextEditing(kTextKind, true);
}

void DesignScene::NextPageLayout() {
    const WaitCursorOf wait(Stage());
    if (IsEditingText()) EndTextEditing();
    Project& project = TheProjectOfScene();
    const int32_t current = project.CurrentPaneIndex();
    const int32_t kind = project.GetKind();
    if (kind == 5 || kind == 15) {
        // The two pages of a sheet change together.
        const int32_t first = current < 2 ? 0 : 2;
        for (const int32_t i : {first, first + 1}) {
            if (Pane* pane = project.Pane(i)) pane->NextLayout();
        }
    } else if (Pane* pane = project.Pane(current)) {
        pane->NextLayout();
    }
    ShowPane(current, -1);
}

} // namespace zibs

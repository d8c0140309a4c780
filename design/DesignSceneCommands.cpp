// The design scene's user commands: the new-project road through the choice
// pages, open, save, print, the e-mail picture and clearing the pane.
//
// Every file these commands write for the user (the project, the page
// picture) goes to a temporary file beside the target first and replaces the
// target only once complete (UUSafeFile), so a failed write never costs the
// user the file they had.

#include "design/DesignScene.h"

#include "design/ChoiceDialogs.h"
#include "design/ManipulatorMolecule.h"
#include "design/NewObject.h"
#include "design/PaneSubScene.h"
#include "design/UISubScene.h"
#include "engine/MMBitmap.h"
#include "engine/MMColor.h"
#include "engine/MMMolecule.h"
#include "engine/MMPhotoImage.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "foundation/AFErrorState.h"
#include "foundation/AFFileDialog.h"
#include "foundation/UUPath.h"
#include "foundation/UUSafeFile.h"
#include "foundation/UUStrings.h"
#include "foundation/UUText.h"
#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "framework/Application.h"
#include "framework/Edition.h"
#include "framework/VantorStage.h"
#include "framework/VantorPrint.h"
#include "project/Asset.h"
#include "project/AssetMolecule.h"
#include "project/BoxMapping.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFile.h"
#include "project/ProjectPane.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>
#include <cstring>
#include <utility>

namespace {

void SetUnsaved(int32_t count) {
    if (Application* application = Application::Current()) application->SetUnsaved(count);
}

void Post(const UUOwned<MMCommand>& command) {
    if (command.IsSet()) command->Post();
}

constexpr const char* kKorvadNoPrinterText = "No printer is available";

void ShowBox(uint32_t textNumber, int32_t icon) {
    AFMessageBox box(textNumber, AFMessageBox::kButtonsOk, icon);
    (void)box.Show();
}

// The pane drawn into a white picture of the pane's proportions within
// width x height, as a photo whose memory rows run top-down (as SaveJPEG
// writes them); empty when the surface or the bitmap cannot be had.
UUOwned<MMPhotoImage> PaneAsPhoto(const ProjectPane& pane, int32_t width, int32_t height) {
    const UUBox paneBox = pane.Box();
    UUBox fitted(0, 0, width, height);
    FitBoxToAspect(fitted, UUDelta(paneBox.Width(), paneBox.Height()));
    const UUBox picture(0, 0, fitted.Width(), fitted.Height());
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(24, picture, MMPalette256{});
    if (!surface.IsSet()) return UUOwned<MMPhotoImage>();
    surface->FillBox(picture, MMColor::MMColorFromRGB(255, 255, 255));
    pane.DrawPlacement(0, BoxMapping(paneBox, picture), *surface, 100);

    MMBitmap pixels;
    if (!surface->GetBitmap(pixels) || pixels.fBitsPerPixel != 24 || !(pixels.fBounds == picture)) {
        return UUOwned<MMPhotoImage>();
    }
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakePhotoBitmap(picture, kMMDepth24);
    if (!bitmap.IsSet()) return UUOwned<MMPhotoImage>();
    const size_t rowBytes = static_cast<size_t>(picture.Width()) * 3;
    for (int32_t y = 0; y < picture.fBottom; ++y) {
        std::memcpy(bitmap->PixelAddress(0, y), pixels.PixelAddress(0, y), rowBytes);
    }
    return UUOwned<MMPhotoImage>(NewObject<MMPhotoImage>(std::move(bitmap), UUOwned<MMPalette256>()));
}

// The host of a choice page: tells the scene when the page shows and goes.
class ChoicePageHost : public MMChildWindowMolecule {
public:
    ChoicePageHost(DesignScene* scene, UUOwned<MMChildScene> page)
        : MMChildWindowMolecule(scene, page), fScene(scene) {}

protected:
    void DoSetVisibility(MMVisual::Visibility visibility) override {
        MMChildWindowMolecule::DoSetVisibility(visibility);
        fScene->PageShown(visibility == MMVisual::kShown);
    }

private:
    DesignScene* fScene;
};

} // namespace

// --- the choice pages -------------------------------------------------------------------------

void DesignScene::PageShown(bool shown) {
    if (fToolBar == nullptr) return;
    if (PaletteMolecule* palette = fToolBar->Palette()) palette->SetCoveredByPage(shown);
}

bool DesignScene::IsLivePage(MMChildWindowMolecule* host, MMChildScene* page) const {
    if (!host) return false;
    const UUList<MMMolecule*>& molecules = Molecules();
    for (auto it = molecules.Begin(); it != molecules.End(); ++it) {
        if (*it.Value() == host) return host->ChildScene() == page;
    }
    return false;
}

void DesignScene::HideOpenPage() {
    if (IsLivePage(fOpenPage, fOpenPageScene) && !fOpenPage->IsHidden()) fOpenPage->SetVisibility(MMVisual::kHidden);
}

void DesignScene::ReplaceOpenPage(MMChildScene* page) {
    if (IsLivePage(fOldPage, fOldPageScene)) delete fOldPage;
    fOldPage = nullptr;
    fOldPageScene = nullptr;
    if (IsLivePage(fOpenPage, fOpenPageScene)) {
        fOpenPage->SetVisibility(MMVisual::kHidden);
        fOldPage = fOpenPage;
        fOldPageScene = fOpenPageScene;
    }
    fOpenPage = nullptr;
    if (page != nullptr) fOpenPage = NewObject<ChoicePageHost>(this, UUOwned<MMChildScene>(page));
    if (fOpenPage != nullptr && fOpenPage->EnclosureVisual() != nullptr)
        fOpenPage->EnclosureVisual()->SetLayer(kChoicePageDepth);
    fOpenPageScene = fOpenPage ? page : nullptr;
    if (fOpenPage != nullptr) PageShown(true);
}

bool DesignScene::ShowCategoryPage() {
    DeselectEditedText();
    HideOpenPage();
    if (fCatalog) ReplaceOpenPage(NewObject<CategoryDialog>(fCatalog.get()));
    return true;
}

void DesignScene::CategoryChosen(long category) {
    HideOpenPage();
    UUGrowableArray<const ProjectTypeRecord*> projects;
    if (!fCatalog || !fCatalog->CollectEntriesWithKey(static_cast<GlobalCategoryID>(category), projects) ||
        projects.Count() == 0) {
        Post(MakeNewProjectCommand());
        return;
    }
    if (projects.Count() == 1) {
        const GlobalProjectID project = (*projects.ItemAt(0))->fProjectID;
        SetChosenProject(project);
        Post(MakePaperChoiceCommand(project));
        return;
    }
    ReplaceOpenPage(NewObject<ProjectDialog>(projects));
}

void DesignScene::ProjectChosen(long project) {
    HideOpenPage();
    // The ready-made step reads the chosen project: a call with another
    // project than the one picked (the back button's) keeps them one.
    SetChosenProject(static_cast<GlobalProjectID>(project));
    UUGrowableArray<PaperListEntry> papers;
    if (!fCatalog || !fCatalog->PapersForProjectType(static_cast<GlobalProjectID>(project), papers) ||
        papers.Count() == 0) {
        Post(MakeNewProjectCommand());
        return;
    }
    if (papers.Count() == 1) {
        SetChosenPaper(papers.ItemAt(0)->fPaperID);
        Post(MakeReadyMadeChoiceCommand());
        return;
    }
    ReplaceOpenPage(NewObject<PaperDialog>(papers, fCatalog.get()));
}

void DesignScene::PaperChosen() {
    HideOpenPage();
    UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
    if (!fCatalog || !fCatalog->ReadyMadesForProject(ChosenProject(), readyMades) || readyMades.Count() == 0) {
        Post(MakeNewProjectCommand());
        return;
    }
    if (readyMades.Count() == 1) {
        SetChosenReadyMade(*readyMades.ItemAt(0));
        Post(MakeMakeProjectCommand());
        return;
    }
    ReplaceOpenPage(NewObject<ReadyMadeDialog>(readyMades, fCatalog.get()));
}

void DesignScene::MakeProject() {
    HideOpenPage();
    if (!fCatalog) return;
    SelectAsset(nullptr);
    const UUBox area = fPaneSubScene ? fPaneSubScene->PaneArea() : UUBox(0, 0, 800, 600);
    std::unique_ptr<ProjectDocument> document =
        ProjectDocument::BuildFromReadyMade(this, fCatalog->FindProjectType(ChosenProject()),
                                            fCatalog->FindPaper(ChosenPaper()), ChosenReadyMade(), *fCatalog, area);
    // A design that makes no document leaves the project the user had.
    if (!document) return;
    // The options panel shows the new project's first pane afresh.
    MarkOptionsStateStale();
    TakeDocument(std::move(document));
    // Showing the pane hands the project to the tool bar, which shows its
    // Print and E-mail buttons by CanPrint and CanEmail.
    SetUnsaved(0);
}

UUOwned<MMCommand> DesignScene::MakeNewProjectCommand() {
    return MakeClassCommand("New Project", Stage(), this, &DesignScene::ShowCategoryPage);
}
UUOwned<MMCommand> DesignScene::MakePaperChoiceCommand(long project) {
    return MakeClassCommand("Paper Choice", Stage(), this, &DesignScene::ProjectChosen, project);
}
UUOwned<MMCommand> DesignScene::MakeReadyMadeChoiceCommand() {
    return MakeClassCommand("Ready Made Choice", Stage(), this, &DesignScene::PaperChosen);
}
UUOwned<MMCommand> DesignScene::MakeMakeProjectCommand() {
    return MakeClassCommand("Make Project", Stage(), this, &DesignScene::MakeProject);
}

// --- open and save ----------------------------------------------------------------------------

bool DesignScene::AskToSaveChanges(int32_t buttons, bool stopOnFailedSave) {
    Application* application = Application::Current();
    if (!application || application->UnsavedCount() == 0) return true;
    AFMessageBox box(kSaveChangesText, buttons, AFMessageBox::kIconQuestion);
    switch (box.Show()) {
    case AFMessageBox::kAnswerOkOrYes:
        return Save() || !stopOnFailedSave;
    case AFMessageBox::kAnswerNo:
        return true;
    default:
        return false;
    }
}

const char* DesignScene::ProjectExtension() const {
    if (fDocument) return fDocument->Extension();
    // Without a project, the default project type's: every project type of
    // the program saves under one extension.
    const ProjectTypeRecord* type = fCatalog ? fCatalog->FindProjectType(kDefaultProjectType) : nullptr;
    const char* extension = type ? type->Extension() : nullptr;
    return extension ? extension : "";
}

void DesignScene::ProjectFilter(char* filter, uint32_t capacity, bool forOpening) const {
    UUFixedString name;
    UUGetStringWithDefault(kProjectFilesText, name, "");
    std::vector<std::string> extensions = {ProjectExtension()};
    for (int32_t i = 0; forOpening && fCatalog && i < fCatalog->ProjectTypeCount(); ++i) {
        const ProjectTypeRecord* type = fCatalog->ProjectTypeAt(i);
        const char* extension = type ? type->Extension() : nullptr;
        if (extension && extension[0] != '\0' &&
            std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
            extensions.emplace_back(extension);
    }
    std::string patterns;
    for (const std::string& extension : extensions) patterns += (patterns.empty() ? "*." : ";*.") + extension;
    std::snprintf(filter, capacity, "%s (%s)|%s||", name.Text(), patterns.c_str(), patterns.c_str());
}

void DesignScene::Open() {
    DeselectEditedText();
    if (!AskToSaveChanges(AFMessageBox::kButtonsYesNoCancel, true)) return;
    if (!fCatalog) return;

    UUDirectory projects;
    if (Application* application = Application::Current()) application->ProjectsFolder(projects);
    char filter[kFileMessageCapacity];
    ProjectFilter(filter, sizeof filter, true);
    AFFileDialog dialog(true, ProjectExtension(), nullptr, filter, projects.Text());
    if (!dialog.Choose()) return;

    const UUDirectory& directory = dialog.ResultDirectory();
    const char* name = dialog.ResultName().Text();
    UUPathName path;
    UUJoinPath(path, directory, name);
    UUFile file;
    if (!file.Open(directory, name, 0)) {
        ShowFileMessage(kCannotOpenText, path.Text());
        return;
    }
    // The file's photo groups take the place of the current ones only when
    // a document is made: a file that is no project keeps the project on
    // screen with its photos.
    ProjectFile::LoadReport report;
    std::unique_ptr<ProjectDocument> document =
        ProjectFile::Load(this, *fCatalog, file, PhotoTable::Groups(), &report);
    if (!document) {
        ShowFileMessage(kNotAProjectText, path.Text());
        return;
    }
    document->SetFolder(directory);
    document->SetFileName(dialog.ResultName());
    if (Application* application = Application::Current()) (void)application->SetProjectsFolder(directory);
    MarkOptionsStateStale();
    TakeDocument(std::move(document));
    // Showing the pane hands the project to the tool bar, which shows its
    // Print and E-mail buttons by CanPrint and CanEmail.
    SetUnsaved(0);
    if (report.fDamaged) {
        // What was lost is not in the document any more: saving it over the
        // file must be the user's choice.
        ShowFileMessage(kPartlyDamagedText, path.Text());
        if (Application* application = Application::Current()) application->MarkUnsaved();
    }
}

bool DesignScene::Save() {
    if (!fDocument) return true;
    DeselectEditedText();

    UUDirectory folder = fDocument->Folder();
    if (!folder.IsSet()) {
        if (Application* application = Application::Current()) application->ProjectsFolder(folder);
    }
    char filter[kFileMessageCapacity];
    ProjectFilter(filter, sizeof filter);
    AFFileDialog dialog(false, ProjectExtension(), fDocument->FileName().Text(), filter, folder.Text());
    if (!dialog.Choose()) return false;

    const UUDirectory& directory = dialog.ResultDirectory();
    const char* name = dialog.ResultName().Text();
    UUPathName path;
    UUJoinPath(path, directory, name);
    UUSafeFile file;
    if (!file.Create(directory, name)) {
        AFErrorState::Clear();
        ShowSaveFailure(file.Error(), path.Text());
        return false;
    }
    // The project goes into the temporary file, which replaces the chosen
    // file only when complete: a failed save leaves that file as it was.
    if (ProjectFile::SaveToFile(*fDocument, PhotoTable::Groups(), file) != ProjectFile::SaveResult::kSaved) {
        AFErrorState::Clear();
        ShowFileMessage(kNotSavedText, path.Text());
        return false;
    }
    fDocument->SetFolder(directory);
    fDocument->SetFileName(dialog.ResultName());
    if (Application* application = Application::Current()) (void)application->SetProjectsFolder(directory);
    SetUnsaved(0);
    return true;
}

void DesignScene::ShowSaveFailure(int32_t systemError, const char* fileName) {
    const bool notWritable = systemError == EACCES || systemError == EPERM || systemError == EROFS;
    UUFixedString text;
    UUGetStringWithDefault(notWritable ? kFolderNotWritableText : kNotSavedText, text, "");
    char message[kFileMessageCapacity];
    AFReplaceFileMark(text.Text(), fileName, message, sizeof message);
    const std::string reason = AFSystemErrorText(systemError);
    if (!reason.empty()) {
        UUFixedString reasonText;
        UUGetStringWithDefault(kSaveReasonText, reasonText, "");
        char line[kFileMessageCapacity];
        AFReplaceFileMark(reasonText.Text(), reason.c_str(), line, sizeof line);
        if (line[0] != '\0') {
            UUAppendString(" ", message, sizeof message);
            UUAppendString(line, message, sizeof message);
        }
    }
    AFMessageBox box(message, AFMessageBox::kButtonsOk, AFMessageBox::kIconStop);
    (void)box.Show();
}

// --- print and e-mail -------------------------------------------------------------------------

bool DesignScene::CanPrint() const { return fDocument && fDocument->OutputKind() == 1; }

bool DesignScene::CanEmail() const { return fDocument && fDocument->OutputKind() == 2; }

void DesignScene::Print() {
    DeselectEditedText();
    if (!fDocument) return;
    // The program's main window owns the print dialog, whether or not it is
    // the active window just now.
    AFWindow* owner = nullptr;
    if (Application* application = Application::Current()) owner = application->MainStageWindow();
    if (!owner && AFApplication::TheApplication()) owner = AFApplication::TheApplication()->MainWindow();
    VantorPrintConfiguration configuration(fDocument.get(), owner);
    PrintWith(configuration);
}

void DesignScene::PrintWith(VantorPrintConfiguration& configuration) {
    if (!configuration.HasDevMode()) {
        // Edition Korvad says so in a fixed text of its own.
        if (CurrentEditionKind() == EditionKind::kKorvad) {
            AFMessageBox box(kKorvadNoPrinterText, AFMessageBox::kButtonsOk, AFMessageBox::kIconInformation);
            (void)box.Show();
        } else {
            ShowBox(kNoPrinterText, AFMessageBox::kIconInformation);
        }
        return;
    }
    configuration.SetUpDevMode();
    if (!configuration.RunPrintDialog()) return;
    VantorPrintSession session(&configuration);
    if (!session.HasDC()) return;
    UUFixedString title;
    UUGetStringWithDefault(kTitleText, title, "");
    // The session shows its own status, prompts and errors.
    (void)session.Print(title.Text());
}

void DesignScene::EmailPane() {
    DeselectEditedText();
    const ProjectPane* pane = CurrentPane();
    if (!pane) return;
    const UUOwned<MMPhotoImage> photo = PaneAsPhoto(*pane, kEmailWidth, kEmailHeight);
    if (!photo.IsSet()) {
        ShowBox(kPictureFailedText, AFMessageBox::kIconStop);
        return;
    }
    UUFixedString filter;
    UUGetStringWithDefault(kPictureFilterText, filter, "");
    UUDirectory desktop;
    (void)UUGetDesktopDirectory(desktop);
    AFFileDialog dialog(false, "jpg", nullptr, filter.Text(), desktop.Text());
    if (!dialog.Choose()) return;
    if (!photo->SaveJPEG(dialog.ResultDirectory(), dialog.ResultName().Text())) {
        AFErrorState::Clear();
        ShowBox(kPictureFailedText, AFMessageBox::kIconStop);
    }
}

// --- clear ------------------------------------------------------------------------------------

void DesignScene::ClearPane() {
    DeselectEditedText();
    ProjectPane* pane = CurrentPane();
    if (!pane) return;
    // Undo brings the cleared assets back.
    SaveUndoSnapshot();
    // The deletes go first: each finds its asset by the molecule it has now,
    // which a zoom change would replace.
    for (Asset* asset : pane->ListRemovables()) {
        const AssetDeleteCommand remove(asset);
        remove.Post();
    }
    if (pane->Zoom() != pane->FirstZoom()) {
        Post(MakeClassCommand("Change Zoom cmd", Stage(), this, &DesignScene::ChangeZoom));
    }
    // Clearing the only pane of a one-page project leaves nothing to save.
    if (fDocument && fDocument->IsSinglePane()) SetUnsaved(0);
}

// A text is edited while it is the selected asset: selecting nothing ends
// the edit.
void DesignScene::DeselectEditedText() {
    const Asset* selected = SelectedAsset();
    if (selected && selected->Kind() == kAssetKindText && selected->Flags().IsStylable()) SelectAsset(nullptr);
}

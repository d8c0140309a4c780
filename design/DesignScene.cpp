/*
 * Sets up and takes down the editing scene, opens its first project, routes keys and switches
 * panes. Start makes the helpers and sub-scenes, then reads the startup file or builds a project
 * from the catalog. Changes of pane or document meet in ShowPane, which checks the indexes and
 * hands the pane to the sub-scenes. The sub-scene pointers are borrowed from host molecules and
 * may be null, so calls test them first; Stop clears them once the molecules are gone.
 */
#include "design/DesignScene.h"

#include "design/OptionsSubScene.h"
#include "design/UISubScene.h"
#include "design/NewObject.h"
#include "design/PaneSubScene.h"
#include "design/ToolTipManager.h"
#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMMolecule.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "foundation/AFErrorState.h"
#include "foundation/CommandTimer.h"
#include "foundation/UUFile.h"
#include "foundation/UUPath.h"
#include "foundation/UUStrings.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "framework/ContentCatalogServices.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "project/Asset.h"
#include "project/ContentCatalog.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFile.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"

#include <utility>
#include <vector>

namespace {

// The program's catalog: the maker's when it makes a content catalog,
// else one of the program's data folder.
std::unique_ptr<ContentCatalog> ProgramCatalog() {
    if (const ContentCatalogMaker maker = CurrentContentCatalogMaker()) {
        ContentCatalogServices* made = maker();
        // The maker answers the general services type, but this scene needs a ContentCatalog.
        // Another kind is deleted here; a null result passes the cast and the delete without
        // effect. Both end at the data folder's catalog.
        if (auto* catalog = dynamic_cast<ContentCatalog*>(made)) return std::unique_ptr<ContentCatalog>(catalog);
        delete made;
    }
    return std::make_unique<ContentCatalog>();
}

} // namespace

// --- DesignScene ------------------------------------------------------------------------------

DesignScene::DesignScene(MMStage* stage) : DesignScene(stage, ProgramCatalog()) {}

DesignScene::DesignScene(MMStage* stage, std::unique_ptr<ContentCatalog> catalog)
    : DesignSceneServices(stage), fCatalog(std::move(catalog)) {}

DesignScene::~DesignScene() {
    // A scene still shown when the stage goes is stopped by the stage first;
    // what is left here is the scene's own.
    fTimer.Reset();
    fToolTips.Reset();
    if (fEffectChannel.IsSet() && fEffectChannel->IsPlaying()) fEffectChannel->Stop();
    fEffectChannel.Reset();
    // Reset by hand to keep this order: left to the members, fCatalog, declared after fDocument,
    // would be destroyed first, before the document that was made with it.
    fDocument.reset();
    fCatalog.reset();
    // The photo groups go with the scene, not with the program's end.
    PhotoTable::Groups().Clear();
}

void DesignScene::Start() {
    fTimer.Set(NewObject<CommandTimer>(Stage(), kTimerName, kTimerPeriod));
    if (fTimer.IsSet()) fTimer->Activate();
    // Cleared before a project is read, because OpenStartupFile may mark a damaged one as unsaved
    // and clearing afterwards would lose that mark.
    if (Application* application = Application::Current()) application->SetUnsavedFlag(false);
    (void)NewObject<MMPictureMolecule>(this, kBackgroundPicture, UUPoint(0, 0), kBackgroundLayer);
    fToolTips.Set(NewObject<ToolTipManager>(this, kToolTipLayer));
    // Text assets lay themselves out through this proxy from here on (the
    // project read or built below already does).
    fTextProxy = NewObject<TSMRichTextProxyMolecule>(this, UUBox(0, 0, 1, 1), true);
    TextAsset::SetDesignSceneProxy(fTextProxy);
    if (!fEffectChannel.IsSet() && Stage() && Stage()->SoundManager()) {
        fEffectChannel.Set(NewObject<MMGenericSoundChannel>(Stage()->SoundManager()));
    }

    // Made in this order, then hosted; a sub-scene that could not be made
    // is not hosted.
    UUOwned<MMChildScene> toolBar(NewObject<::UISubScene>(this));
    UUOwned<MMChildScene> pane(NewObject<::PaneSubScene>(this));
    UUOwned<MMChildScene> options(NewObject<::OptionsSubScene>(this));
    // The bare pointers are read before the owners are moved away below. A null answer from Host
    // means no molecule keeps the sub-scene, so its pointer is cleared rather than left dangling.
    fToolBar = static_cast<::UISubScene*>(toolBar.Get());
    fPaneSubScene = static_cast<::PaneSubScene*>(pane.Get());
    fOptions = static_cast<::OptionsSubScene*>(options.Get());
    if (!Host(std::move(toolBar), kToolBarDepth)) fToolBar = nullptr;
    if (!Host(std::move(pane), kPaneDepth)) fPaneSubScene = nullptr;
    if (!Host(std::move(options), kOptionsDepth)) fOptions = nullptr;

    Application* application = Application::Current();
    // On success TakeDocument has already shown the first pane, so Start ends here. A failed open
    // has shown its message and goes on as if no file had been named.
    if (application && application->ProjectPath().IsSet() && OpenStartupFile()) return;

    BuildDefaultProject();
    // BuildDefaultProject only sets the document; this call puts it on show. If the build failed,
    // a document kept from an earlier visit of the scene is shown, and without one nothing
    // happens.
    ShowPane(0, 0);
    const UUOwned<MMCommand> newProject = MakeNewProjectCommand();
    if (newProject.IsSet()) newProject->Post();
}

MMChildWindowMolecule* DesignScene::Host(UUOwned<MMChildScene> subScene, int32_t depth) {
    if (!subScene.IsSet()) return nullptr;
    auto* host = NewObject<MMChildWindowMolecule>(this, std::move(subScene));
    if (host && host->EnclosureVisual()) host->EnclosureVisual()->SetLayer(depth);
    return host;
}

bool DesignScene::OpenStartupFile() {
    Application* application = Application::Current();
    if (!application || !application->ProjectPath().IsSet() || !fCatalog) return false;
    const char* path = application->ProjectPath().Text();
    UUPathName current;
    UUDirectory base;
    UUDirectory directory;
    UUPathName name;
    // A path that does not lead to a file (a missing folder on the way)
    // cannot be opened either.
    const bool resolved = UUGetCurrentDirectory(current) && base.Set(current.Text()) &&
                          UUResolvePath(path, base, directory, name) && name.Text()[0] != '\0';
    UUFile file;
    if (!resolved || !file.Open(directory, name.Text(), 0)) {
        ShowFileMessage(kCannotOpenText, path);
        return false;
    }
    ProjectFile::LoadReport report;
    std::unique_ptr<ProjectDocument> document =
        ProjectFile::Load(this, *fCatalog, file, PhotoTable::Groups(), &report);
    if (!document) {
        ShowFileMessage(kNotAProjectText, path);
        return false;
    }
    document->SetFolder(directory);
    document->SetFileName(name);
    TakeDocument(std::move(document));
    if (report.fDamaged) {
        // What was lost is not in the document any more: saving it must be
        // the user's choice, never a silent copy over the file they had.
        ShowFileMessage(kPartlyDamagedText, path);
        application->MarkUnsaved();
    }
    return true;
}

void DesignScene::ShowFileMessage(uint32_t textNumber, const char* fileName) {
    UUFixedString text;
    UUGetStringWithDefault(textNumber, text, "");
    char message[kFileMessageCapacity];
    AFReplaceFileMark(text.Text(), fileName, message, sizeof message);
    AFMessageBox box(message, AFMessageBox::kButtonsOk, AFMessageBox::kIconStop);
    (void)box.Show();
}

void DesignScene::TakeDocument(std::unique_ptr<ProjectDocument> document) {
    if (!document) return;
    // The panes of the old document leave the stage before it goes.
    SelectAsset(nullptr);
    if (fPaneSubScene) fPaneSubScene->SetPane(nullptr);
    if (fOptions) fOptions->SetPane(nullptr);
    if (fToolBar) fToolBar->SetProject(nullptr);
    fDocument = std::move(document);
    // Reset before ShowPane, which leaves the indexes alone when it refuses: after a document
    // without items they are still 0, and the sub-scenes stay emptied.
    fItemIndex = 0;
    fPaneIndex = 0;
    ShowPane(0, 0);
}

void DesignScene::BuildDefaultProject() {
    if (!fCatalog) return;
    UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
    if (!fCatalog->ReadyMadesForProject(kDefaultProjectType, readyMades) || readyMades.Count() == 0) return;
    const UUBox area = fPaneSubScene ? fPaneSubScene->PaneArea() : UUBox(0, 0, 800, 600);
    std::unique_ptr<ProjectDocument> document =
        ProjectDocument::BuildFromReadyMade(this, fCatalog->FindProjectType(kDefaultProjectType),
                                            fCatalog->FindPaper(kDefaultPaper), *readyMades.ItemAt(0), *fCatalog, area);
    if (!document) return;
    // Set directly, not through TakeDocument: Start has just made the sub-scenes and handed them
    // no pane yet, so none has to be taken back first.
    fDocument = std::move(document);
    fItemIndex = 0;
    fPaneIndex = 0;
}

void DesignScene::Stop() {
    // Both calls reach sub-scenes or molecules that MMBaseScene::Stop takes away, so they must
    // come before it.
    SelectAsset(nullptr);
    EndAssetDrag();
    // The proxy goes with the scene's molecules.
    if (TextAsset::DesignSceneProxy() == fTextProxy) TextAsset::SetDesignSceneProxy(nullptr);
    fTextProxy = nullptr;
    MMBaseScene::Stop();
    fToolTips.Reset();
    // The hosts owned these sub-scenes and went with the molecules; null makes later calls such as
    // ShowPane skip them.
    fToolBar = nullptr;
    fPaneSubScene = nullptr;
    fOptions = nullptr;
    if (fEffectChannel.IsSet()) {
        if (fEffectChannel->IsPlaying()) fEffectChannel->Stop();
        fEffectChannel.Reset();
    }
    fTimer.Reset();
}

bool DesignScene::IsDeveloper() {
    Application* application = Application::Current();
    return application != nullptr && application->IsVantorUser();
}

bool DesignScene::KeyDown(uint32_t key) {
    if (MMBaseScene::KeyDown(key)) return true;
    const MMKeyEvent event = MMKeyEvent::MMKeyEventFromPayload(key);
    bool handled = false;
    // A control code is the letter's place in the alphabet: D is the 4th letter, so Ctrl+D arrives
    // as 4 and Ctrl+Z as 26. An event with a second character is no shortcut, whatever its first
    // one is.
    if (event.fSecondCharacter == 0) {
        switch (event.fCharacter) {
        case kCtrlD:
            if (Asset* selected = SelectedAsset()) {
                // A change of the pane like any other: Undo brings it back.
                SaveUndoSnapshot();
                selected->MoveToBack();
            }
            handled = true;
            break;
        case kCtrlO:
            Open();
            handled = true;
            break;
        case kCtrlP:
            if (CanPrint()) Print();
            handled = true;
            break;
        case kCtrlS:
            (void)Save();
            handled = true;
            break;
        case kCtrlR:
            // Developer tools: the ready-made export and the swap of numbered
            // default texts.
            if (IsDeveloper() && fDocument) {
                DeselectEditedText();
                fDocument->SaveReadyMade();
            }
            handled = true;
            break;
        case kCtrlT:
            if (IsDeveloper()) {
                DeselectEditedText();
                if (ProjectPane* pane = CurrentPane()) pane->SwapDefaultTexts();
            }
            handled = true;
            break;
        case kCtrlZ:
            Undo();
            handled = true;
            break;
        default:
            break;
        }
    }
    if (event.fSpecialKey == MMKeyEvent::kDelete) {
        Asset* selected = SelectedAsset();
        ProjectPane* pane = CurrentPane();
        // The loop runs over its own vector, empty without a pane, so changes to the pane's lists
        // meanwhile do not disturb it. Being in this list is what allows the selection to be
        // deleted; an asset not listed stays, though the key still counts as handled.
        for (Asset* removable : pane ? pane->ListRemovables() : std::vector<Asset*>{}) {
            if (removable == selected && selected->Molecule()) {
                SaveUndoSnapshot();
                selected->Molecule()->PostDelete(-1);
            }
        }
        handled = true;
    }
    return handled;
}

// --- the current pane -------------------------------------------------------------------------

void DesignScene::ShowPane(int16_t item, int16_t pane) {
    // Bad indexes return before anything changes, so the pane on show stays. ShowItem keeps the
    // pane index: going from pane 2 to an item with two panes (0 and 1) is refused here.
    if (!fDocument || item < 0 || item >= fDocument->ItemCount()) return;
    ProjectItem* theItem = fDocument->Item(item);
    if (!theItem || pane < 0 || pane >= theItem->PaneCount()) return;
    fItemIndex = item;
    fPaneIndex = pane;
    SelectAsset(nullptr);
    // An asset carried on the mouse was picked for the pane that goes.
    EndAssetDrag();
    // Undo swaps the snapshot with the current pane's assets; kept across this change, it would
    // put one pane's assets onto another.
    DropUndoSnapshot();
    ProjectPane* shown = theItem->Pane(pane);
    if (fPaneSubScene) fPaneSubScene->SetPane(shown);
    if (fOptions) fOptions->SetPane(shown);
    if (fToolBar) {
        // The project goes first, since the item and pane indexes that follow refer to that
        // document.
        fToolBar->SetProject(fDocument.get());
        fToolBar->SetCurrentPane(item, pane);
    }
}

ProjectPane* DesignScene::CurrentPane() const {
    if (!fDocument) return nullptr;
    ProjectItem* item = fDocument->Item(fItemIndex);
    // A pane index past the item's panes answers null too, so callers must test the result even
    // when there is a document.
    return item && fPaneIndex < item->PaneCount() ? item->Pane(fPaneIndex) : nullptr;
}

void DesignScene::ScrollPaneView(int32_t x, int32_t y, int32_t mode) {
    if (fPaneSubScene) fPaneSubScene->ScrollView(x, y, mode);
}

UUBox DesignScene::PaneBoxOnStage() const {
    return fPaneSubScene ? fPaneSubScene->Window() : UUBox(0, 0, 0, 0);
}

// --- selection --------------------------------------------------------------------------------

void DesignScene::SelectAsset(Asset* asset) {
    if (fPaneSubScene) fPaneSubScene->SelectAsset(asset);
    if (fToolBar) fToolBar->SelectAsset(asset);
}

// The tool bar's answer is the one that counts: without a tool bar nothing is ever selected here,
// and Ctrl+D and Delete change nothing.
Asset* DesignScene::SelectedAsset() const { return fToolBar ? fToolBar->SelectedAsset() : nullptr; }

UUOwned<MMCommand> DesignScene::MakeSelectAssetCommand(Asset* asset) {
    // Nothing here keeps the asset alive, so it must still exist when the command runs. Null makes
    // a command that deselects.
    return MakeClassCommand("SelectCurrentAsset cmd", Stage(), this, &DesignScene::SelectAsset, asset);
}

void DesignScene::UpdateManipulator() {
    if (fToolBar) fToolBar->UpdateManipulator();
}

void DesignScene::HideManipulatorHandles() {
    if (fToolBar) fToolBar->HideHandles();
}

void DesignScene::ShowManipulatorHandles() {
    if (fToolBar) fToolBar->ShowHandles();
}

// --- services ---------------------------------------------------------------------------------

void DesignScene::QueueToolBarCommand(UUOwned<MMCommand> command) {
    // Before Start and after Stop there is no timer; the command is then not queued, and it goes
    // with the parameter that owns it, without having run.
    if (fTimer.IsSet()) fTimer->Add(std::move(command), 0);
}

ContentCatalogServices* DesignScene::Catalog() const { return fCatalog.get(); }

ProjectDocumentServices* DesignScene::CurrentProject() const { return fDocument.get(); }

ToolTipManagerBase* DesignScene::ToolTips() const { return fToolTips.Get(); }

void DesignScene::PlaySoundEffect(MMSoundID sound) { PlayOnEffectChannel(Stage(), fEffectChannel, sound); }

void DesignScene::StartLoopSound(MMSoundID sound) {
    // The channel Start made; none without a sound manager.
    if (fEffectChannel.IsSet()) fEffectChannel->Play(MMSoundHandle(sound), true);
}

void DesignScene::StopLoopSound() {
    // Loops share the one effect channel with PlaySoundEffect, so this stops whatever is playing
    // on it, a single effect as well as a loop.
    if (fEffectChannel.IsSet() && fEffectChannel->IsPlaying()) fEffectChannel->Stop();
}

DesignSceneServices* MakeDesignScene(MMStage* stage) { return NewObject<DesignScene>(stage); }

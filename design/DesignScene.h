#pragma once
// DesignScene: the scene in which a project is edited. The themed stage
// makes it once (through the maker the program sets,
// framework/DesignSceneServices.h) and switches to it after the intro, or at
// once when a project file was named on the command line. It owns the
// content catalog and the current project document, shows one pane (one
// face of one item) at a time, and hosts its sub-scenes in child-window
// molecules at fixed depths: the pane sub-scene at 100, the options panel at
// 200, the tool bar at 300, the photo editor at 350 and the choice pages of
// a new project at 400. It also makes the one rich-text proxy through which
// texts are laid out and edited.
//
// Start: the command timer "Kill the Button" (the tool bar's commands run
// on it), the unsaved flag cleared, the background picture, the tool tips,
// the effect channel and the sub-scenes; then the project named on the
// command line (OpenStartupFile) or the default project (type 21, paper 0,
// the type's first ready-made), its first pane shown, and "New Project"
// posted (the category page of the choice pages opens). Stop undoes all of
// it; the catalog and the document stay.
//
// Threads: the stage thread, like every scene; the constructor and
// destructor run on the UI thread with the themed stage's.
// Ownership: the themed stage owns the scene; the scene owns the catalog,
// the document, the timer, the tool tips and the effect channel, and empties
// the process's photo groups (PhotoTable.h) when it goes; its
// molecules (the hosts of the sub-scenes among them) are its scene's.

#include "engine/MMSoundCollection.h"
#include "foundation/MMCommand.h"
#include "engine/UUBox.h"
#include "foundation/UUOwned.h"
#include "framework/DesignSceneServices.h"

#include <cstdint>
#include <memory>

class Asset;
struct AssetConstructionInfo;
class CommandTimer;
class CookieSubScene;
class TSMRichTextProxyMolecule;
class ContentCatalog;
class MMChildWindowMolecule;
class MMGenericSoundChannel;
class MMStage;
class OptionsSubScene;
class PaneSubScene;
class ProjectDocument;
class ProjectPane;
class ToolTipManager;
class UISubScene;

class DesignScene : public DesignSceneServices {
public:
    // The background picture, the timer's name and period, the depths of
    // the sub-scenes and of the tool tips, and the default project.
    static constexpr int32_t kBackgroundPicture = 0xC80003;
    static constexpr int32_t kBackgroundLayer = 1;
    static constexpr const char* kTimerName = "Kill the Button";
    static constexpr int32_t kTimerPeriod = 30;
    static constexpr int32_t kPaneDepth = 100;
    static constexpr int32_t kOptionsDepth = 200;
    static constexpr int32_t kToolBarDepth = 300;
    // The depth of the choice pages' hosts.
    static constexpr int32_t kChoicePageDepth = 400;
    static constexpr int16_t kToolTipLayer = 410;
    static constexpr int32_t kDefaultProjectType = 21;
    static constexpr int32_t kDefaultPaper = 0;
    // Texts of the edition text table for a project file that cannot be
    // opened, that is no project, and that opened only partly; the file
    // name replaces their "%s".
    static constexpr uint32_t kCannotOpenText = 164;
    static constexpr uint32_t kNotAProjectText = 165;
    static constexpr uint32_t kPartlyDamagedText = 168;
    // The control characters of the keys the scene takes.
    static constexpr uint8_t kCtrlD = 4;
    static constexpr uint8_t kCtrlO = 15;
    static constexpr uint8_t kCtrlP = 16;
    static constexpr uint8_t kCtrlR = 18;
    static constexpr uint8_t kCtrlS = 19;
    static constexpr uint8_t kCtrlT = 20;
    static constexpr uint8_t kCtrlZ = 26;

    // The scene part with the program's content catalog (the catalog maker's
    // when it makes a ContentCatalog, else one scanning the program's data
    // folder).
    explicit DesignScene(MMStage* stage);
    // The same with the given catalog (null: none).
    DesignScene(MMStage* stage, std::unique_ptr<ContentCatalog> catalog);
    ~DesignScene() override;

    void Start() override;
    void Stop() override;
    // The scene's molecules first; then Ctrl+D sends the selected asset to
    // the back of the pane's middle list, and Delete deletes the selected
    // asset when it is removable; both count as handled even when nothing
    // is selected. Ctrl+O opens, Ctrl+P prints (a project made for
    // printing), Ctrl+S saves, Ctrl+Z undoes; for a developer (the
    // "VantorUser" setting) Ctrl+R writes the ready-made export and Ctrl+T
    // swaps the pane's numbered default texts. Every one is taken, whether
    // it did something or not.
    bool KeyDown(uint32_t key) override;
    // True when the "VantorUser" setting is on.
    static bool IsDeveloper();

    // The project file named on the command line (resolved against the
    // current folder) becomes the current document, keeping its folder and
    // file name, and its first pane is shown; true when it was read. A file
    // that cannot be opened (missing, a folder, unreadable) shows text
    // kCannotOpenText, one that makes no document (empty, not a project
    // file, cut short) text kNotAProjectText, both with the path as named,
    // and answers false: the current document stays. A file that opened
    // only partly shows text kPartlyDamagedText and counts as changed (the
    // application's unsaved state), so that closing asks before the loss
    // is saved over the file.
    bool OpenStartupFile();

    // The document becomes the current one (the old one is deleted) with
    // both indexes 0, and its first pane is shown; nothing for null. Opened
    // and new projects come in here.
    void TakeDocument(std::unique_ptr<ProjectDocument> document);

    // --- the current pane
    // Makes the pane current: nothing without a document or for indexes
    // out of range; else selects nothing and hands the pane to the pane
    // sub-scene and the options panel, the document and the indexes to the
    // tool bar.
    void ShowPane(int16_t item, int16_t pane);
    void ShowItem(int16_t item) { ShowPane(item, fPaneIndex); }
    void ShowPaneOfItem(int16_t pane) { ShowPane(fItemIndex, pane); }
    // The document's item at the item index, its pane at the pane index;
    // null without a document.
    ProjectPane* CurrentPane() const;
    int16_t ItemIndex() const { return fItemIndex; }
    int16_t PaneIndex() const { return fPaneIndex; }
    void ScrollPaneView(int32_t x, int32_t y, int32_t mode);
    // The pane sub-scene's visible pane box on the stage; all zero without
    // it. The manipulator never leaves it.
    UUBox PaneBoxOnStage() const;

    // --- selection
    void SelectAsset(Asset* asset);
    Asset* SelectedAsset() const;
    // "SelectCurrentAsset cmd": runs SelectAsset for the asset.
    UUOwned<MMCommand> MakeSelectAssetCommand(Asset* asset);
    void UpdateManipulator();
    void HideManipulatorHandles();
    void ShowManipulatorHandles();

    // --- commands: the new-project road, open, save, print, e-mail,
    // clear (DesignSceneCommands.cpp)
    // A choice page shows (true) or went (false): the tool bar's palette
    // hides while one is up.
    void PageShown(bool shown);
    bool ShowCategoryPage();
    void CategoryChosen(long category);
    void ProjectChosen(long project);
    void PaperChosen();
    void MakeProject();
    UUOwned<MMCommand> MakeNewProjectCommand();
    UUOwned<MMCommand> MakePaperChoiceCommand(long project);
    UUOwned<MMCommand> MakeReadyMadeChoiceCommand();
    UUOwned<MMCommand> MakeMakeProjectCommand();
    void Open();
    // Prints the document: the edition's print configuration made with the
    // main window as owner, then PrintWith.
    void Print();
    // Text kNoPrinterText when the configuration has no printer; else the
    // printer set up for the document, the print dialog and, when the user
    // confirms and a print document could be had, every chosen sheet. A
    // cancelled dialog or a failed print document ends it silently.
    void PrintWith(class VantorPrintConfiguration& configuration);
    void EmailPane();
    void ClearPane();
    bool CanPrint() const;
    bool CanEmail() const;
    // Ends the in-place editing of a text, when one is edited.
    void DeselectEditedText();

    // --- undo, zoom and placing new assets (DesignSceneUndo.cpp)
    // One level of undo over the current pane: a snapshot of its asset block
    // taken before each change; Undo swaps it with the pane's present
    // assets, so a second Undo redoes. Every snapshot counts one change in
    // the application's unsaved count (0 none, 1 one, 2 more); an undo that
    // succeeded turns 1 into 0 and 0 into 1 and leaves 2. Showing a pane
    // (another pane, item or project) drops the snapshot; a zoom change
    // keeps it, the assets being in pane units.
    static constexpr int32_t kUndoInitialSize = 4096;
    static constexpr int32_t kUndoGrowth = 1024;
    // Sounds of a new asset refused and placed.
    static constexpr MMSoundID kAssetRefusedSound = 0x06B00000;
    static constexpr MMSoundID kAssetPlacedSound = 0x06B00013;
    // The carried picture of a new asset follows the mouse at this layer;
    // the invisible box that takes the drop covers the stage at the other.
    static constexpr int32_t kDragCursorLayer = 0x7FFF;
    static constexpr int32_t kDragBoxLayer = 10000;

    // Replaces the snapshot by one of the current pane's assets, before a
    // change of the pane, and counts the change as unsaved (also when no
    // snapshot could be written: the change happens all the same).
    void SaveUndoSnapshot();
    // Swaps the pane's assets with the snapshot (nothing without one): the
    // pane sub-scene shows the pane again and nothing is selected. When the
    // present assets cannot be written or the snapshot cannot be read back,
    // the pane keeps its assets, the snapshot stays and the unsaved count
    // does not change.
    void Undo();
    void DropUndoSnapshot();
    // A press on an asset may or may not move it: the state before is kept
    // aside, and becomes the snapshot, counting one change, only when a
    // later check finds the pane changed (the pane sub-scene checks on every
    // drag step and on the release). A press that changes nothing takes no
    // snapshot.
    void PrepareUndoSnapshot();
    void CommitUndoSnapshot();
    // Nothing to undo when null; the stream is rewound after each use.
    class FSGrowableMemory* UndoSnapshot() const;
    // A callback that takes the snapshot, for the manipulators and palettes
    // to call before they change an asset; empty when none can be made.
    UUOwned<class AFCallback> MakeUndoSnapshotCallback();
    // When the current pane can zoom, toggles its zoom and shows it again
    // (keeping the undo snapshot); answers whether it can.
    bool ChangeZoom();

    // A new asset of the class for the current pane, when the pane's
    // restriction list takes the class: refused (sound) when its limit
    // above 1 is reached; with a limit of 1 it replaces the one there, in
    // its box; a class placed in the pane's inner box (location mode 1) or
    // whole box (mode 2) is made at once; any other is carried on the mouse
    // (StartAssetDrag) until the next press drops it.
    void AddAsset(int32_t classKey, const AssetConstructionInfo& info);
    // Carries the class's preview, sized as the asset will be, on the mouse;
    // the next press anywhere on the stage runs a StampCommand.
    void StartAssetDrag(const class AssetClassInfoBase& classInfo, const AssetConstructionInfo& info);
    // The carried asset (width x height pane units) dropped centred on the
    // stage's last mouse point: refused (sound) off the page or when the
    // class's limit was reached meanwhile; made (replacing the one of a
    // class limited to one), kept when it passes its placement test and
    // selected when it shows. Nothing when no asset is carried (a second
    // press of the same drop).
    void DropAsset(int32_t classKey, const AssetConstructionInfo& info, int32_t width, int32_t height);
    // Ends the carrying of a new asset: the drop box and the carried picture
    // go. The scene's Stop calls it.
    void EndAssetDrag();
    bool IsCarryingAsset() const;
    class MMMouseVisualMolecule* DragMolecule() const;
    class MMPictureCursor* DragCursor() const;

    // --- the rich-text proxy and text editing
    // The proxy through which text assets are edited and laid out; made
    // hidden in Start, forgotten in Stop (the scene's molecule list owns it).
    TSMRichTextProxyMolecule* TextProxy() const { return fTextProxy; }

    // --- the options panel's remembered state
    // What the options panel keeps across pane changes and visits of the
    // scene (OptionsSubScene.cpp): per asset class how far its picture set
    // was scrolled, the class shown last and the first tab shown. A new or
    // opened project makes it stale: the panel of the old pane then saves
    // nothing when it stops.
    struct PictureSetPosition {
        int16_t fPosition = 0;
        int32_t fClassKey = 0;
    };
    const UUGrowableArray<PictureSetPosition>& RememberedPictureSetPositions() const { return fPictureSetPositions; }
    // Appends the pair.
    void RememberPictureSetPosition(int16_t position, int32_t classKey);
    // Empties the remembered pairs.
    void ForgetOptionsState();
    int32_t FirstTab() const { return fFirstTab; }
    void SetFirstTab(int32_t firstTab) { fFirstTab = firstTab; }
    int32_t LastAssetClass() const { return fLastAssetClass; }
    void SetLastAssetClass(int32_t classKey) { fLastAssetClass = classKey; }
    // The stale flag: set by a new or opened project, cleared when the
    // panel starts.
    void MarkOptionsStateStale() { fOptionsStateStale = 1; }
    void ClearOptionsStateStale() { fOptionsStateStale = 0; }
    bool IsOptionsStateStale() const { return fOptionsStateStale != 0; }
    // "Call Up Photo Dialog": the photo editor (CookieSubScene.h) for the
    // slot of the photo class, hosted at kCookieEditorDepth; nothing while
    // an editor is open. CloseCookieSubScene deletes the open editor (its
    // Ok and Cancel end with it); CookieEditor is the open one, or null.
    static constexpr int32_t kCookieEditorDepth = 350;
    void OpenCookieSubScene(long classKey, int slot);
    void CloseCookieSubScene();
    CookieSubScene* CookieEditor() const;

    // --- services
    ContentCatalog* TheCatalog() const { return fCatalog.get(); }
    ProjectDocument* Document() const { return fDocument.get(); }
    ::PaneSubScene* PaneSubScene() const { return fPaneSubScene; }
    ::UISubScene* ToolBar() const { return fToolBar; }
    ::OptionsSubScene* Options() const { return fOptions; }
    CommandTimer* Timer() const { return fTimer.Get(); }
    // Queues the command on the timer with delay 0.
    void QueueToolBarCommand(UUOwned<MMCommand> command);

    // --- DesignSceneServices
    ContentCatalogServices* Catalog() const override;
    ProjectDocumentServices* CurrentProject() const override;
    ToolTipManagerBase* ToolTips() const override;
    void PlaySoundEffect(MMSoundID sound) override;
    MMGenericSoundChannel* EffectChannel() const override { return fEffectChannel.Get(); }
    // Plays the sound looping on the effect channel (the sound of a handle
    // drag), and stops the channel.
    void StartLoopSound(MMSoundID sound);
    void StopLoopSound();
    // Saves the document through the save dialog; true when written or
    // when there is no document (DesignSceneCommands.cpp).
    bool Save() override;
    // The unsaved-changes question (text kSaveChangesText) with the button
    // set (AFMessageBox) when the application counts unsaved changes; true
    // to go on. Yes saves first; with stopOnFailedSave a save that did not
    // happen stops.
    bool AskToSaveChanges(int32_t buttons, bool stopOnFailedSave);

private:
    // Hosts the sub-scene at the depth; null when it could not be made.
    MMChildWindowMolecule* Host(UUOwned<MMChildScene> subScene, int32_t depth);
    void BuildDefaultProject();
    // A stop box with the text of that number, its "%s" replaced by the
    // file name (cut to kFileMessageCapacity bytes).
    static void ShowFileMessage(uint32_t textNumber, const char* fileName);
    static constexpr uint32_t kFileMessageCapacity = 1024;

    std::unique_ptr<ProjectDocument> fDocument;
    int16_t fPaneIndex = 0;
    int16_t fItemIndex = 0;
    ::UISubScene* fToolBar = nullptr;        // owned by its host molecule
    ::PaneSubScene* fPaneSubScene = nullptr; // owned by its host molecule
    ::OptionsSubScene* fOptions = nullptr;   // owned by its host molecule
    std::unique_ptr<ContentCatalog> fCatalog;
    UUOwned<ToolTipManager> fToolTips;
    UUOwned<MMGenericSoundChannel> fEffectChannel;
    UUOwned<CommandTimer> fTimer;

    // --- state of the commands
    // Texts of the edition text table (with kCannotOpenText and
    // kNotAProjectText above): save first?, a project not written, the
    // picture save dialog's filter, a picture not made or written, the
    // project files' filter name, no printer.
    static constexpr uint32_t kSaveChangesText = 100;
    static constexpr uint32_t kNotSavedText = 166;
    // A project file that could not be made where the user chose (a folder
    // that cannot be written to; another reason), and the system's reason.
    static constexpr uint32_t kFolderNotWritableText = 169;
    static constexpr uint32_t kSaveReasonText = 170;
    static constexpr uint32_t kPictureFilterText = 167;
    static constexpr uint32_t kPictureFailedText = 205;
    static constexpr uint32_t kProjectFilesText = 207;
    static constexpr uint32_t kNoPrinterText = 209;
    static constexpr uint32_t kTitleText = 1;
    // The e-mail picture's box before it takes the pane's proportions.
    static constexpr int32_t kEmailWidth = 640;
    static constexpr int32_t kEmailHeight = 480;

    // Hides the open choice page when it is shown.
    void HideOpenPage();
    // Hosts the page at kChoicePageDepth and makes it the open page; the
    // page it replaces is kept hidden until the next replacement deletes it
    // (a page's pick calls in here from inside that page, which must not be
    // deleted under it).
    void ReplaceOpenPage(MMChildScene* page);
    // Whether the molecule is still one of the scene's, hosting that child
    // scene: the scene's Stop deletes the pages with its other molecules.
    bool IsLivePage(MMChildWindowMolecule* host, MMChildScene* page) const;
    // The project files' filter for the file dialogs, and their extension:
    // for saving the current project's own extension; for opening every
    // extension of the catalog's project types (the current one's first),
    // since any of the program's projects can be opened.
    void ProjectFilter(char* filter, uint32_t capacity, bool forOpening = false) const;
    // Tells the user that the project file could not be made: that the
    // folder cannot be written to, or that it was not saved, with the
    // system's reason after it.
    void ShowSaveFailure(int32_t systemError, const char* fileName);
    const char* ProjectExtension() const;

    MMChildWindowMolecule* fOpenPage = nullptr; // the scene's molecule
    MMChildScene* fOpenPageScene = nullptr;     // owned by fOpenPage
    MMChildWindowMolecule* fOldPage = nullptr;  // the scene's molecule
    MMChildScene* fOldPageScene = nullptr;      // owned by fOldPage

    // --- state of undo, zoom and placing
    // The undo snapshot, the run-time picture collection, the drop box of a
    // carried asset and its picture cursor (DesignSceneUndo.cpp).
    struct PlacingState;
    struct PlacingStateDeleter {
        void operator()(PlacingState* state) const;
    };
    std::unique_ptr<PlacingState, PlacingStateDeleter> fPlacing;
    PlacingState& Placing();

    // --- state of the rich-text proxy and text editing
    TSMRichTextProxyMolecule* fTextProxy = nullptr; // owned by the scene's molecules

    // --- state of the options panel
    UUGrowableArray<PictureSetPosition> fPictureSetPositions;
    int32_t fFirstTab = 0;
    int32_t fLastAssetClass = 0;
    uint8_t fOptionsStateStale = 0;
};

// The design scene on the stage; fits DesignSceneMaker.
DesignSceneServices* MakeDesignScene(MMStage* stage);

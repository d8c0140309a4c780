#pragma once
// DesignScene: the scene in which edition Tavik edits its project (scene 1
// of the application). The current page is shown in the middle of the
// stage inside a frame picture, with an "n / m" label and page-turning
// buttons; a row of six tab buttons chooses what the user works on, each
// tab showing a few item slots of a longer list (a TabAssets model) with an
// animated scroll bar; standing buttons around the page print, save, open,
// e-mail, preview and leave.
//
// Everything on screen is built from script leaves:
//
//   leaf 1629 (the design-screen leaf index, kind 13)
//     tag 2      leaf        the scene leaf of the photo pop-up (event 59)
//     tags 3-10  leaf        eight texts kept (at most 63 characters each);
//                            those of tags 3 to 5 form the photo folder's
//                            path on a drive
//     tag 11     leaf        the text of the page-label separator
//     tag 12     leaf, list  design-screen leaves; each one's tag 0 is the
//                            project kind (0 to 31) it serves; the first
//                            listed for a kind is kept, others are ignored
//   design-screen leaf (kind 27, one per project kind)
//     1, 2 box the portrait and landscape page areas; 3 to 6 shorts (5 and
//     6 the default visual size); 7 the first tab; 8 the frame layer; 9 the
//     refusal sound; 10, 11 the hover and drag cursors; 12 the page-layout
//     selector; 13, 14 the script tables of the two fixed tabs; 15 a leaf
//     listing the further tabs' tables under tag 0; 16 to 21 the scene
//     leaves of tabs 0 to 5; 22 the layout's scene leaf; 23, 24 the
//     portrait and landscape frame pictures; 26 (optional) the further tab
//     selected first
//   leaf 1562: the standing buttons
//
// Tabs (the tool mode the page molecule reads; the page slots of each in
// brackets): 0 [0] and 5 [8] show the first fixed tab model, 1 [1] the
// second (its table follows the page's orientation), 2 is the text tab
// [2, 6, 7, 9] (no slots, no scroll bar), 3 [3, 4] the further tab, 4 [5]
// the photo tab (thumbnails of the chosen photo folder) in kinds that take
// photos. The scroll bar of a tab is made anew at
// every tab switch.
//
// Button events (the edition's numbers):
//   1 nothing (a value other than 0 reads the photo folder again), 4 open,
//   5 arm the exit countdown, 7 print, 8 turn the page (0 next), 19 scroll
//   the tab, 20 next layout, 21 switch tab, 22 further tab, 24 pick a slot,
//   25 to 29 text face, size, style, colour and alignment, 30 edit the text,
//   31 and 56 leave for the title, 32 the photo pop-up, 33 save, 34
//   preview, 35 clear, 36 and 37 first and second side, 38 e-mail, 41
//   delete, 42 copy page, 45 to 48 photo step, contrast, brightness, scale,
//   49 month, 50 day (kind 21), 51 year, 59 the photo pop-up's buttons;
//   23, 52, 53 and 61 do nothing; others go to BaseScene (6 quits, 60
//   pushes the input blocker).
//
// Threads: the stage thread only (events, keys, the scroll bar, the delay
// thread and the application's task thread, which steps the countdown,
// are all stepped by the stage's scheduler).
// Ownership: the application owns the scene and the project; the scene
// owns its tab models, its scroll bar and its builder arrays; the molecules
// the arrays point to are the scene's molecules (the engine scene's list
// owns them).

#include "tavik/design/AssetTabs.h"
#include "tavik/design/PaneHost.h"
#include "tavik/engine/SimpleTask.h"
#include "tavik/photos/ThumbnailCache.h"
#include "tavik/scenes/BaseScene.h"
#include "tavik/text/DesignSceneTextSize.h"
#include "zibs/CDib.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zibs {
class CentredBoxMapping;
class DesignSceneScanner;
}

namespace tavik {

class AnimatedScrollBar;
class EditDialog;
class FontDropDown;
class MMCursorHandle;
class MMSoundChannel;
class Pane;
class PaneMolecule;
class PhotoTabAssets;
class Project;
class ThumbnailCache;

// A frame picture of the page: picture, position and layer.
struct PageFramePicture {
    int32_t picture = -1;
    MMShortPoint position{0, 0};
    int32_t layer = 0;
};

// The design-screen leaves of the project kinds and the texts leaf 1629
// lists.
struct DesignScreenIndex {
    static constexpr int32_t kKindCount = 32;
    static constexpr int32_t kTextCount = 8;
    static constexpr size_t kSeparatorLength = 31;
    static constexpr size_t kTextLength = 63;
    // The page-label separator (at most 31 characters).
    std::string separator;
    // The texts of tags 3 to 10 (at most 63 characters each).
    std::array<std::string, kTextCount> texts;
    // The scene leaf of the photo pop-up.
    ScriptedLeafID photoPopUp = kNoLeaf;
    // The design-screen leaf of each kind; kNoLeaf where none is listed.
    std::array<ScriptedLeafID, kKindCount> leaves;

    DesignScreenIndex() { leaves.fill(kNoLeaf); }
    // Reads the index leaf; an unreadable leaf leaves an empty index.
    void Read(ScriptedLeafID indexLeaf);
    ScriptedLeafID LeafOfKind(int32_t kind) const {
        return kind >= 0 && kind < kKindCount ? leaves[static_cast<size_t>(kind)] : kNoLeaf;
    }
};

// The scene is the page molecule's host (PaneHost); the text-editing half
// of that interface is in DesignSceneText.cpp. It is told of the photo
// thumbnails its cache makes (PhotoCacheCallback).
class DesignScene : public BaseScene,
                    public SimpleTaskBase,
                    public DesignSceneTextSize,
                    public PaneHost,
                    public PhotoCacheCallback {
public:
    static constexpr ScriptedLeafID kIndexLeaf = 1629;
    static constexpr int16_t kIndexLeafKind = 13;
    static constexpr int16_t kDesignLeafKind = 27;
    static constexpr ScriptedLeafID kStandingButtonsLeaf = 1562;
    static constexpr ScriptedLeafID kFontListPlaceLeaf = 1303;
    static constexpr int32_t kTabCount = 6;
    static constexpr int32_t kTextTab = 2;
    static constexpr int32_t kFurtherTab = 3;
    static constexpr int32_t kPhotoTab = 4;
    // The scroll bar's thread order.
    static constexpr int16_t kScrollBarOrder = 29998;
    // The label number of the page label among the layout texts.
    static constexpr int16_t kPageLabel = 8;
    // The countdown's length in milliseconds.
    static constexpr int32_t kCountdownMs = 1000;
    // The application's scene numbers.
    static constexpr int32_t kTitleScene = 0;
    static constexpr int32_t kDesignScene = 1;
    static constexpr int32_t kPreviewScene = 2;
    static constexpr int32_t kCreditsScene = 3;

    // The page's asset kinds (slots) the scene treats apart.
    static constexpr int32_t kTextKind = 2;
    static constexpr int32_t kSecondTextKind = 9;
    static constexpr int32_t kPhotoKind = 5;
    static constexpr int32_t kCalendarKind = 6;
    static constexpr int32_t kCalendarHeadingKind = 7;

    // Event codes of the buttons.
    enum Event : int32_t {
        kEventNothing = 1,
        kEventOpen = 4,
        kEventCountdown = 5,
        kEventPrint = 7,
        kEventTurnPage = 8,
        kEventScrollTab = 19,
        kEventNextLayout = 20,
        kEventSwitchTab = 21,
        kEventFurtherTab = 22,
        kEventSlotArrow = 23,
        kEventPickSlot = 24,
        kEventTextFace = 25,
        kEventTextSize = 26,
        kEventTextStyle = 27,
        kEventTextColor = 28,
        kEventTextAlignment = 29,
        kEventEditText = 30,
        kEventLeave = 31,
        kEventPhotoPopUp = 32,
        kEventSave = 33,
        kEventPreview = 34,
        kEventClear = 35,
        kEventFirstSide = 36,
        kEventSecondSide = 37,
        kEventEmail = 38,
        kEventUndo = 40,
        kEventDeleteAsset = 41,
        kEventCopyPage = 42,
        kEventOrientation = 44,
        kEventPhotoStep = 45,
        kEventContrast = 46,
        kEventBrightness = 47,
        kEventScale = 48,
        kEventMonth = 49,
        kEventDay = 50,
        kEventYear = 51,
        kEventNothing52 = 52,
        kEventNothing53 = 53,
        kEventLeaveToo = 56,
        kEventPhotoChoice = 59,
        kEventNothing61 = 61,
    };
    // The photo pop-up's buttons (event 59).
    static constexpr int32_t kPhotoFolderChoice = 0;
    static constexpr int32_t kPhotoCancel = 3;
    static constexpr int32_t kPhotoScan = 6;
    static constexpr int32_t kPhotoNoScan = 7;
    static constexpr int32_t kPhotoScanToo = 61;

    // The scene works on the project the application owns (which outlives
    // it).
    explicit DesignScene(Project* project);
    ~DesignScene() override;
    DesignScene(const DesignScene&) = delete;
    DesignScene& operator=(const DesignScene&) = delete;

    Project* TheProject() const { return fProject; }
    void SetProject(Project* project) { fProject = project; }

    // --- Scene life
    // BaseScene's Start, which builds (Build): the delay thread, the
    // layout of the project's kind, the standing buttons, the page, the
    // current tab and the white background.
    void Build() override;
    void Stop() override;
    // Keys: blocked while the input blocker is up or the font list is open;
    // Ctrl+O, Ctrl+P, Ctrl+S, Ctrl+Z become events 4, 7, 33 and 40; Ctrl+C,
    // Ctrl+X and Ctrl+V copy, cut and paste the edited text; Ctrl+R is
    // swallowed; other characters reach the text only while it is edited.
    // The text's keys and characters go through EditorKey and EditorChar,
    // so every change is stored and the palette follows the caret.
    bool HandleChar(int32_t character) override;
    bool HandleKeyDown(int32_t key) override;
    // The button events (see Event).
    void HandleEvent(EventEnum event, int32_t value) override;

    // --- The exit countdown (event 5)
    // Arms the countdown and joins the application's task thread.
    void ArmCountdown();
    // The task thread's step: adds the milliseconds while armed and, at
    // 1000, disarms, leaves the thread and runs AskAndLeave.
    void Step(int32_t elapsedMs) override;
    void AddElapsedTime(int32_t milliseconds);
    bool IsCountdownArmed() const { return fCountdownArmed; }
    int32_t CountdownTotal() const { return fCountdownTotal; }

    // --- Layout of the project's kind
    void LoadLayout();
    void UnloadLayout();

    // --- Tabs, slots and the page on screen
    // Switches to tab t (0 to 5); the same tab again does nothing unless
    // rebuild is set.
    void SwitchTab(int32_t tab, bool rebuild);
    // Shows the current tab's slots and its back and forward buttons.
    void ShowTabSlots();
    // Event 24 and the item choice behind it.
    void PickSlot(int32_t slot);
    void ChooseSlot(int32_t slot);
    // Event 22.
    void SelectFurtherTab(int32_t index);
    // Moves the current tab's first item to the scroll position (0 to
    // 15000; event 19).
    void ScrollTabTo(int32_t position);
    // The second fixed tab follows a page's orientation (1 portrait, 2
    // landscape); the page is shown again.
    void SwitchAssetTabs(int32_t orientation);
    // After a page of the colouring kind was laid out for its slot-1 clip
    // art: the second tab takes the table of the page's orientation when it
    // shows the other one.
    void FollowPageOrientation();
    // The orientation whose table the second tab shows (the design-screen
    // leaf's table counts as portrait).
    int32_t SecondTabOrientation() const { return fSecondOrientation; }
    // Shows button v of the group (event e, values first to last) pressed
    // and the others ready.
    void SelectButtonInGroup(EventEnum event, int32_t value, int32_t first, int32_t last, bool passThrough,
                             bool action);
    // The tab button (event, value) hides or shows its part.
    void SetButtonHidden(EventEnum event, int32_t value, bool hidden);
    // Shows pane i: with a kind, only that asset's visual is refreshed;
    // with kind -1 a new page molecule shows the pane.
    void ShowPane(int32_t index, int32_t kind);
    void ShowPageFrame();
    void ShowPageLabel();
    // Steps the current pane (direction 0 forward, else back), wrapping;
    // kind 7 steps a sheet (two panes).
    void StepPage(int32_t direction);
    // Event 8.
    void TurnPage(int32_t value);
    // The asset kind a tab selects on the page by default (-1 none).
    int32_t DefaultAssetKind() const;
    // Whether the asset kind belongs to the tab.
    bool TabHasKind(int32_t tab, int32_t kind) const;
    // The tab model shown by a tab (null for the text tab and tabs without
    // one).
    TabAssets* TabModel(int32_t tab) const;
    TabAssets* CurrentTabAssets() const { return TabModel(fCurrentTab); }
    // The character height in stage pixels of size class s of asset kind k
    // (-1: the page's selected kind) on the current pane; 0 without one.
    int32_t ScreenTextSize(int32_t sizeClass, int32_t kind) const override;
    // The same for the text code (a size class of an asset kind).
    int32_t LayoutTextSize(int32_t storedSize, int32_t assetKind) const override;

    // --- The photo tab and the photo pop-up
    // The preference that remembers the photo folder, and the cache file's
    // signature.
    static constexpr const char* kPhotoFolderKey = "PhotoFolder";
    static constexpr const char* kPhotoCacheSignature = "Tavik thumbnails";
    // The script table of the picture extensions (tag 6: their texts).
    static constexpr ScriptedLeafID kPhotoExtensionsLeaf = 446;
    // Makes the thumbnail cache when there is none and caches the
    // remembered photo folder; a cache that cannot be used is dropped.
    // True when the scene has a usable cache.
    bool StartPhotoCache();
    void StopPhotoCacheThread();
    // The photo folder remembered in the preferences; empty when none.
    static std::string RememberedPhotoFolder();
    // The picture extensions of the photo folder (table 446, else ".jpg"
    // and ".bmp").
    static std::vector<std::string> PhotoExtensions();
    // A thumbnail made in the background goes to its photo tab entry.
    void ThumbnailReady(int32_t n, const uint8_t* pixels) override;
    void ThumbnailFailed(int32_t n) override;
    // Event 32: the pop-up over the scene.
    void ShowPhotoPopUp();
    // Event 59.
    void PhotoChoice(int32_t value);
    // The photo folder read again and the photo tab's slots rebuilt.
    void ReloadPhotoTab();
    ThumbnailCache* PhotoCache() const { return fPhotoCache.get(); }

    // Plays the refusal sound.
    void PlayRefusalSound() override;

    // --- State
    int32_t CurrentTab() const { return fCurrentTab; }
    int32_t SelectedFurtherTab() const { return fSelectedFurtherTab; }
    int16_t FurtherTabCount() const { return fFurtherTabCount; }
    const AssetTabSet& Tabs() const { return fTabs; }
    const DesignScreenIndex& Index() const { return fIndex; }
    const char* PageLabelSeparator() const { return fIndex.separator.c_str(); }
    ScriptedLeafID TabSceneLeaf(int32_t tab) const {
        return tab >= 0 && tab < kTabCount ? fTabSceneLeaves[static_cast<size_t>(tab)] : kNoLeaf;
    }
    ScriptedLeafID DesignLeaf() const { return fDesignLeaf; }
    int32_t SavedScrollPosition(int32_t tab) const;
    const MMShortBox& PortraitArea() const { return fPortraitArea; }
    const MMShortBox& LandscapeArea() const { return fLandscapeArea; }
    // The area the pane is shown in (landscape for a wide pane).
    MMShortBox AreaOfPane(const Pane& pane) const;
    // The default visual size the page's asset visuals read.
    MMShortPoint DefaultVisualSize() const { return {fLayoutShorts[2], fLayoutShorts[3]}; }
    int16_t FrameLayer() const override { return fFrameLayer; }
    int32_t RefusalSound() const { return fRefusalSound; }
    int32_t PageLayoutSelector() const { return fPageLayoutSelector; }
    MMCursorHandle* HoverCursor() const override { return fHoverCursor; }
    MMCursorHandle* DragCursor() const override { return fDragCursor; }
    int32_t HoverCursorID() const override { return fHoverCursorID; }
    int32_t DragCursorID() const override { return fDragCursorID; }
    // The tool mode and tool group are the current tab; a switch of the
    // group switches the tab.
    int32_t ToolMode() const override { return fCurrentTab; }
    int32_t ToolGroup() const override { return fCurrentTab; }
    void SwitchToolGroup(int32_t group) override { SwitchTab(group, false); }
    MMStaticPicture* PageFrame() const { return fPageFrame; }
    PaneMolecule* PageMolecule() const { return fPageMolecule; }
    // The page the scene shows (the project's current one); null when none.
    Pane* CurrentPane() const;
    int32_t CurrentPaneIndex() const;
    int32_t ProjectKind() const;
    BaseButton** LayoutButtons() const { return fLayoutButtons; }
    StaticTextMolecule** LayoutTexts() const { return fLayoutTexts; }
    BaseButton** TabButtons() const { return fTabButtons; }
    StaticTextMolecule** TabTexts() const { return fTabTexts; }
    BaseButton** StandingButtons() const { return fStandingButtons; }
    AnimatedScrollBar* ScrollBar() const { return fScrollBar.get(); }
    MMMolecule* WhiteBox() const { return fWhiteBox; }

    // Set when leaving for the preview, so that the next start keeps the
    // current tab and the scroll positions; cleared at the end of a start.
    static void SetKeepState(bool keep);
    static bool KeepState();
    // The program's "USE_VIEWER" preference (default on): off hides the
    // e-mail button.
    static void SetUseViewer(bool use);
    static bool UseViewer();

    // Calendar projects (kinds 8, 9 and 21); kind 21 has the dated heading
    // alone.
    static bool IsCalendarKind(int32_t kind) { return kind == 8 || kind == 9 || kind == 21; }
    // Kinds 5, 6, 7 and 17 have two sides; kind 7 two sheets of two sides.
    static bool IsTwoSidedKind(int32_t kind) { return kind == 5 || kind == 6 || kind == 7 || kind == 17; }
    // The kind of the banner, whose text has a length limit.
    static constexpr int32_t kBannerKind = 18;
    static constexpr int32_t kBannerLimit = 220000;

    // --- Operations of the tools, the project and text editing that the
    // events above reach (defined in DesignSceneTools.cpp,
    // DesignSceneProject.cpp and DesignSceneText.cpp).
    // Text editing: a text of kind 2 or 9 is edited over the page.
    bool BeginTextEditing(int32_t slot, bool enableLater) override;
    void EndTextEditing() override;
    bool IsEditingText() const override;
    // The tool buttons follow the editor; the text tab shows the text again.
    void UpdateStyleControls() override;
    // The rest of the page molecule's text and calendar requests.
    void ComposeTextPicture(MMArtist& text, int16_t scale, int32_t slot, MMArtist& picture) override;
    void ResetMouseState() override;
    int16_t ColorEntry(int32_t index) const override;
    void SetControlValue(int32_t control, int32_t value, int32_t minimum, int32_t maximum) override;
    void EnableControlItem(int32_t control, int32_t item) override;
    void ShowStyleButton(int32_t button) override;
    void SelectFontByName(const std::string& face) override;
    void RefreshText();
    void FillColorTable();
    // Copy, cut and paste of the edited text's selection with its styles
    // (Ctrl+C, Ctrl+X, Ctrl+V) through the scene's own buffer.
    void CopyEditedText();
    void CutEditedText();
    void PasteEditedText();
    // Whether the text tab's font list is open (keys and events wait).
    bool IsFontListOpen() const;
    // Shows (making it the first time) or hides the font list.
    void ShowFontList(bool show);
    FontDropDown* FontList() const;
    // The scene's stop: ends editing, deletes the font list.
    void StopTextEditing();
    // The delay thread: a deferred operation runs at once while no text is
    // edited; otherwise editing ends and it runs a turn later.
    void StartDelayThread();
    void StopDelayThread();
    void DelayCall(void (DesignScene::*method)());
    // Text tools (events 25 to 29).
    void SetTextFace(const char* face);
    void SetTextSize(int32_t sizeClass);
    void SetTextStyle(int32_t style);
    void SetTextColor(int32_t index);
    void SetTextAlignment(int32_t alignment);
    void ShowStyleButtons(int32_t style);
    // Calendar tools (events 49 to 51).
    void StepMonth(int32_t value);
    void StepDay(int32_t value);
    void StepYear(int32_t value);
    void ShowCalendarDate();
    // Photo tools (events 45 to 48) and delete (41).
    void UpdatePhotoButtons();
    void AdjustPhoto(int32_t step);
    void SetPhotoContrast(int32_t value);
    void SetPhotoBrightness(int32_t value);
    void SetPhotoScale(int32_t value);
    void DeleteSelected();
    // Project operations.
    void OpenProject();
    void PrintProjectCommand();
    void SaveProjectCommand();
    void MailProjectCommand();
    void GoToPreview();
    void GoToTitle();
    void AskAndLeave();
    void ClearProject();
    void ShowSide(int32_t code);
    void FlipSideButtons();
    void ShowOrientationButtons(EventEnum event, int32_t value);
    void CopyPageToNext();
    void NextPageLayout();
    // The photo from the scanner session into the current page's photo (a
    // refusal sound when nothing was scanned).
    void AcquirePhoto();
    // Whether the scanner session has a source (the session is opened the
    // first time); the pop-up shows the scanner button (event 59, 6) then,
    // else the one without (59, 7).
    virtual bool IsScannerAvailable();
    // A picture scanned now; null when none came.
    virtual zibs::CDibPtr ScanPicture();
    // The picture last scanned, which the page molecule places.
    zibs::CDib* ApplicationPicture() const override { return fScannedPicture.get(); }

    // --- tools, project operations and text editing (DesignSceneTools.cpp, DesignSceneProject.cpp, DesignSceneText.cpp) ---
    // Text, calendar and photo tools (DesignSceneTools.cpp). The text tab's
    // events act on the text editor; in calendar projects on the calendar
    // (slot 6) or, while it is selected, its heading (slot 7); kind 21's
    // heading only while it is selected.
    static constexpr int32_t kTextColorCount = 12;
    static constexpr int16_t kYearLabel = 51;
    static constexpr int16_t kMonthLabel = 49;
    static constexpr int16_t kDayLabel = 50;
    static constexpr int32_t kScaleStep = 10;
    static constexpr int32_t kToneStep = 5;
    // One style button follows on (only a button whose look disagrees
    // changes); the style group for three toggles.
    void SetStyleButton(bool on, int32_t value);
    void SetStyleButtons(bool bold, bool italic, bool underline);
    // The size, style, colour and alignment groups show the values.
    void SelectTextButtons(int32_t sizeClass, int32_t style, int32_t color, int32_t alignment);
    // The scene's own style toggles (used while no text is edited).
    bool StyleToggle(int32_t style) const;
    void ClearStyleToggles() { fStyleToggles.fill(false); }

    // Project operations and page commands (DesignSceneProject.cpp).
    // Kind 7 has two sheets of two sides.
    static constexpr int32_t kTwoSheetKind = 7;
    // The save question (text 200, Yes/No/Cancel); true to go on: No, or
    // Yes and the project was saved.
    bool AskToSave();
    // The open dialog and the reading; a file that does not read shows
    // text 212 and leaves the project. True when a project was read.
    bool OpenProjectFile();
    // The save dialog, then a write through a temporary file (a failure
    // keeps the old file and offers Retry/Cancel with text 203).
    bool SaveProject();
    // The e-mail program's save dialog and the packing.
    bool MailProject();
    // A banner (kind 18) whose first text is wider than the limit.
    bool IsBannerTooLong() const;
    // Kinds 0 to 31: the kind's screen is loaded again and the page shown.
    void ChangeLayoutForKind(int32_t kind);
    bool IsFirstSideHidden() const;

    // Text editing (DesignSceneText.cpp).
    // Characters of the text keys.
    static constexpr int32_t kCopyCharacter = 3;
    static constexpr int32_t kPasteCharacter = 22;
    static constexpr int32_t kCutCharacter = 24;
    static constexpr int32_t kQuitCharacter = 17;
    // The text tools applied to the edited text (the selected text slot's
    // editing begins first): the selection's runs, or the word around the
    // caret, take the face, size index, style (0 plain; 1, 2, 3 invert bold,
    // italic, underline run by run) or colour entry; the alignment goes to
    // the whole text.
    void SetEditorFace(const char* face);
    void SetEditorSize(int32_t sizeIndex);
    void SetEditorStyle(int32_t kind);
    void SetEditorColor(int32_t index);
    void SetEditorAlignment(int32_t justification);
    // Begins editing the selected text slot when none is edited.
    bool EnsureTextEditing();
    // The editor's text, runs, box and line list into the slot's asset; the
    // page's text visual is made again.
    void StoreEditorText();
    // The edited text changed (the editor's buffer tells): stored, marked.
    void EditorTextChanged();
    // While the scene's keys and characters reach the text: Backspace,
    // Delete, the arrows and Return (1000, 1001, 1007 to 1012), and
    // characters (3, 22 and 24 the clipboard); each change is stored. True
    // when used.
    bool EditorKey(int32_t key);
    bool EditorChar(int32_t character);
    // On: the editor has the keys again at layer 95 (or the text is shown
    // afresh); off: editing ends.
    void SetTextEditing(bool on);
    // The frame moved the editor's box.
    void MoveEditor(const MMShortBox& box);
    UUOwned<MMCommand> NewTextEditingSuicideCommand();
    // Both saved selections go after the last character.
    void ResetTextSelections();
    void SavedSelection(int32_t slot, int32_t& start, int32_t& end) const;
    // A size index's screen size for a text slot.
    int32_t TextSizeForKind(int32_t sizeIndex, int32_t slot) const;
    // (0, 0, width, height) of the slot's box on the screen (page index -1:
    // the current page); empty without a page molecule or asset.
    MMShortBox TextBoxOfSlot(int32_t slot, int32_t pageIndex) const;
    // Every page's texts laid out again (the current page's, and those
    // without a line list).
    void RelayoutPageTexts();
    // The clipboard of text with runs: copy and cut answer false for an
    // empty selection.
    bool CopyText();
    bool CutText();
    bool PasteText();
    void ClearTextClipboard();
    const char* ClipboardText() const;
    const struct StyleRun* ClipboardRuns() const;
    class StyledEditWordWrapMolecule* Editor() const;
    EditDialog* EditFrame() const;
    int32_t EditedSlot() const;
    bool IsTextChanged() const;

private:
    // Tools.
    enum CalendarUnit : int32_t { kStepDay = 0, kStepMonth = 1, kStepYear = 2 };
    // The page molecule's page in calendar projects; null elsewhere.
    Pane* CalendarPane() const;
    // The slot the text tools act on in a calendar project (6 or 7); -1
    // where they act on the text editor.
    int32_t CalendarToolSlot() const;
    void StepCalendarDate(int32_t unit, bool forward);
    void ShowCalendarStyles(int32_t slot);
    void SetPhotoValue(void (Pane::*set)(int32_t, int32_t), int32_t value);
    std::array<bool, 3> fStyleToggles{};

    // Text editing.
    enum RunChangeKind : int32_t { kChangeFace = 0, kChangeSize = 1, kChangeStyle = 2, kChangeColor = 3 };
    struct TextEditing;
    struct TextEditingDeleter {
        void operator()(TextEditing* text) const;
    };
    // The text state, made on first use.
    TextEditing& Text() const;
    void StoreEmptyText(int32_t slot);
    bool ChangeSelectionRuns(int32_t change, int32_t value, const char* face);
    void AfterTextToolChange();
    mutable std::unique_ptr<TextEditing, TextEditingDeleter> fText;

public:
    // --- end of tools, project operations and text editing ---

private:
    // The saved-position slot of a tab with a scroll bar; -1 for the others.
    static int32_t ScrollSlotOfTab(int32_t tab);
    void SaveScrollPosition();
    void BuildAssetScrollBar(ScriptedLeafID tabLeaf);
    void RemoveAssetScrollBar();
    // The thumbnails shown over the photo tab's slots go.
    void FreeTabSlotPictures();
    // The page molecule of a pane at the area (null when it cannot be made).
    PaneMolecule* MakePageMolecule(const MMShortBox& area, Pane& pane);
    void DeletePageMolecule();
    PageFramePicture ReadFramePicture(ScriptedLeafID pictureLeaf) const;
    // Whether the mapping of the current page onto its area was set up.
    bool MapCurrentPane(zibs::CentredBoxMapping& mapping) const;

    Project* fProject; // not owned
    DesignScreenIndex fIndex;
    ScriptedLeafID fDesignLeaf = kNoLeaf;

    // Design-screen data of the project's kind.
    MMCursorHandle* fHoverCursor = nullptr; // kept by BaseScene
    MMCursorHandle* fDragCursor = nullptr;
    int32_t fHoverCursorID = -1;
    int32_t fDragCursorID = -1;
    MMShortBox fPortraitArea{0, 0, 0, 0};
    MMShortBox fLandscapeArea{0, 0, 0, 0};
    std::array<int16_t, 4> fLayoutShorts{};
    int16_t fFrameLayer = 0;
    int32_t fRefusalSound = -1;
    int32_t fPageLayoutSelector = 0;
    PageFramePicture fPortraitFrame;
    PageFramePicture fLandscapeFrame;
    MMStaticPicture* fPageFrame = nullptr; // a molecule of the scene

    // Tabs.
    AssetTabSet fTabs;
    std::unique_ptr<ThumbnailCache> fPhotoCache;
    int16_t fFurtherTabCount = 1;
    int32_t fSelectedFurtherTab = 0;
    std::array<ScriptedLeafID, kTabCount> fTabSceneLeaves;
    int32_t fCurrentTab = 5;
    std::array<int32_t, 5> fSavedPositions{};
    std::unique_ptr<AnimatedScrollBar> fScrollBar;
    std::vector<MMMolecule*> fSlotThumbnails; // molecules of the scene
    // The slot and first item last chosen in tab 1 (reapplied when the
    // page's orientation changes the tab's table).
    int16_t fTab1Slot = 0;
    int16_t fTab1First = 0;
    int32_t fSecondOrientation = 1;

    // Builder arrays (the molecules are the scene's).
    BaseButton** fLayoutButtons = nullptr;
    MMStaticPicture** fLayoutPictures = nullptr;
    StaticTextMolecule** fLayoutTexts = nullptr;
    BaseButton** fStandingButtons = nullptr;
    MMStaticPicture** fTabPictures = nullptr;
    BaseButton** fTabButtons = nullptr;
    StaticTextMolecule** fTabTexts = nullptr;

    PaneMolecule* fPageMolecule = nullptr; // a molecule of the scene
    MMMolecule* fWhiteBox = nullptr;       // a molecule of the scene

    bool fCountdownArmed = false;
    int32_t fCountdownTotal = 0;
    std::unique_ptr<MMSoundChannel> fRefusalChannel;
    // The scanner session, opened when the photo pop-up first shows.
    std::unique_ptr<zibs::DesignSceneScanner> fScanner;
    zibs::CDibPtr fScannedPicture;
};

} // namespace tavik

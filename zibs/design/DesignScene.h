#pragma once
// DesignScene: the scene in which edition Zibs edits its one project. The
// current page is shown in the middle of the stage inside a frame picture,
// with an "n / m" label and page-turning buttons; a row of tab buttons
// chooses what the user works on (tabs 0 to 6: photo samples, backgrounds,
// borders, text, clip art, photo tools, more art), each tab showing a few
// item slots over a longer list (a TabAssets model) with an animated scroll
// bar; standing buttons around the page print, save, open, e-mail, preview
// and leave.
//
// Nearly everything on screen is built from script leaves:
//
//   leaf 1693 (the design-screen leaf index, kind 4)
//     tag 2  leaf        the text of the page-label separator
//     tag 3  leaf, list  design-screen leaves; each one's tag 0 is the
//                        project kind (0 to 26) it serves; the first listed
//                        for a kind is kept, others are ignored
//   design-screen leaf (kind 28, one per project kind)
//     1, 2 box the portrait and landscape page areas; 3 to 6 shorts (5 and
//     6 the default visual size); 7 the first tab; 8 the frame layer; 9 the
//     refusal sound; 10, 11 the hover and drag cursors; 12 the page-layout
//     selector; 13, 14 the two fixed tab leaves; 15 a leaf listing the
//     further tab leaves under tag 0; 16 to 22 the scene leaves of tabs 1 to
//     6 and 0; 23 the layout's scene leaf; 24, 25 the portrait and landscape
//     frame pictures; 26 the default asset kind of each tab; 27 (optional)
//     the further tab selected first
//   leaf 1631: the standing buttons
//
// Threads: the stage thread only (events, stage commands, keys, the scroll
// bar's manager and the ambient thread are all stepped by the stage's
// scheduler).
// Ownership: the stage owns the scene. The scene owns its tab models, the
// scroll-bar parts and its builder arrays; the molecules the arrays point
// to are the scene's molecules (the engine scene's list owns them).

#include "zibs/Geometry.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/design/GetPhotoDialog.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/scenes/BaseScene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class MMCursor;
class MMPictureMolecule;
class MMVisualMolecule;
class MMStage;

namespace zibs {

class AmbientThread;
class AnimatedArrowButton;
class AnimatedScrollThumb;
class CentredBoxMapping;
class DSScrollBarEventManager;
class Pane;
class PressDownReleaseEventInterpreter;
class Project;
class TabAssets;

// A frame picture of the page: picture, position and layer.
struct PageFramePicture {
    int32_t picture = -1;
    Pair position{0, 0};
    int16_t layer = 0;
};

// A typed leaf of the design screen read by tag (row n of a tag's list).
class DesignLeaf : public TypedLeaf {
public:
    using TypedLeaf::TypedLeaf;
    using TypedLeaf::Count;
    using TypedLeaf::Leaf;
    using TypedLeaf::Long;
    using TypedLeaf::Short;
};

// The design-screen leaves of the project kinds as leaf 1693 lists them.
struct DesignScreenIndex {
    static constexpr int32_t kKindCount = 27;
    // The page-label separator (at most 31 characters).
    std::string separator;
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
// of that interface is in DesignSceneText.cpp. It also hosts the Get Photos
// dialog (GetPhotoDialogHost).
class DesignScene : public BaseScene, public PaneHost, public GetPhotoDialogHost {
public:
    static constexpr ScriptedLeafID kIndexLeaf = MakeLeafID(0, 1693);
    static constexpr ScriptedLeafID kStandingButtonsLeaf = MakeLeafID(0, 1631);
    static constexpr ScriptedLeafID kPhotoSamplesLeaf = MakeLeafID(0, 1399);
    static constexpr ScriptedLeafID kPortraitTabLeaf = MakeLeafID(0, 1390);
    static constexpr ScriptedLeafID kLandscapeTabLeaf = MakeLeafID(0, 1391);
    static constexpr ScriptedLeafID kFontListPlaceLeaf = MakeLeafID(0, 1303);
    static constexpr int32_t kTabCount = 7;
    static constexpr int32_t kTextTab = 3;
    static constexpr int32_t kPhotoToolsTab = 5;
    static constexpr int32_t kFurtherTabSlots = 2;
    // The label number of the page label among the layout texts.
    static constexpr int16_t kPageLabel = 8;

    // Event codes of the buttons.
    enum Event : int32_t {
        kEventNothing = 1,
        kEventOpen = 4,
        kEventCountdown = 5,
        kEventPrint = 7,
        kEventTurnPage = 8,
        kEventScrollTab = 18,
        kEventNextLayout = 19,
        kEventSwitchTab = 20,
        kEventFurtherTab = 21,
        kEventSlotArrow = 22,
        kEventPickSlot = 23,
        kEventTextFace = 24,
        kEventTextSize = 25,
        kEventTextStyle = 26,
        kEventTextColor = 27,
        kEventTextAlignment = 28,
        kEventEditText = 29,
        kEventLeave = 30,
        kEventGetPhotos = 31,
        kEventSave = 32,
        kEventPreview = 33,
        kEventClear = 34,
        kEventFirstSide = 35,
        kEventSecondSide = 36,
        kEventEmail = 37,
        kEventDeleteAsset = 41,
        kEventCopyPage = 42,
        kEventOrientation = 44,
        kEventPhotoStep = 45,
        kEventContrast = 46,
        kEventBrightness = 47,
        kEventScale = 48,
        kEventMonth = 49,
        kEventYear = 51,
        kEventLeaveToo = 56,
        kEventPlacePhoto = 66,
    };

    explicit DesignScene(MMStage* stage);
    ~DesignScene() override;
    DesignScene(const DesignScene&) = delete;
    DesignScene& operator=(const DesignScene&) = delete;

    // --- Scene life
    void Start() override;
    void Stop() override;
    // Keys: blocked while the input blocker is up or the font list is open;
    // Ctrl+O, Ctrl+P, Ctrl+S, Ctrl+Z become events; a typed character on a
    // page with a text starts editing it.
    bool KeyDown(uint32_t key) override;
    // Stage commands: the TWAIN results (62, 65) and the special keys
    // (1000 to 1012) while a text is edited.
    bool Command(int32_t code) override;
    // The button events (see Event).
    void HandleEvent(EventEnum event, int32_t value) override;
    bool UsesRichTextProxy() const override { return true; }
    // The exit countdown of event 5: adds the milliseconds while armed and,
    // at 1000, disarms and asks to leave.
    void AddElapsedTime(int32_t milliseconds);

    // --- Layout of the project's kind
    void LoadLayout();
    void UnloadLayout();

    // --- Tabs, slots and the page on screen
    // Switches to tab t (0 to 6); the same tab again does nothing unless
    // rebuild is set.
    void SwitchTab(int32_t tab, bool rebuild) override;
    // Shows the current tab's slots and its back and forward buttons.
    void ShowTabSlots();
    // Event 23 and the item choice behind it.
    void PickSlot(int32_t slot);
    void ChooseSlot(int32_t slot);
    // Event 21.
    void SelectFurtherTab(int32_t index);
    // Shows button v of the group (event e, values first to last) pressed
    // and the others ready.
    void SelectButtonInGroup(EventEnum event, int32_t value, int32_t first, int32_t last, bool passThrough,
                             bool action) override;
    // Shows pane i: with a kind, only that asset's visual is refreshed;
    // with kind -1 a new page molecule shows the pane.
    void ShowPane(int32_t index, int32_t kind);
    void ShowPageFrame();
    void ShowPageLabel();
    // Steps the current pane (direction 0 forward, else back), wrapping.
    void StepPage(int32_t direction);
    // Event 8.
    void TurnPage(int32_t value);
    // The asset kind a tab selects on the page by default (-1 none).
    int32_t DefaultAssetKind() const;
    // Whether the asset kind belongs to the tab.
    bool TabHasKind(int32_t tab, int32_t kind) const;
    // The character height in stage pixels of size class s of asset kind k
    // (-1: the page's selected kind) on the current pane.
    int32_t ScreenTextSize(int32_t sizeClass, int32_t kind);
    // The tab buttons' hidden state (event, value).
    void SetButtonHidden(EventEnum event, int32_t value, bool hidden);

    // --- The tab scroll bar
    // Moves the current tab's first item to the scroll position.
    void ScrollTabTo(int32_t position);
    // The second fixed tab follows a page's orientation (1 portrait, 2
    // landscape).
    void SwitchAssetTabs(int32_t orientation);
    // Whether the scroll bar's track is held down.
    bool IsTrackPressed() const;
    void BuildAssetScrollBar(ScriptedLeafID barLeaf);
    void BuildAssetScrollArrows(ScriptedLeafID barLeaf);
    void RemoveAssetScrollBar();

    // Plays the refusal sound on the effect player.
    void PlayRefusalSound() override;

    // --- State
    int32_t CurrentTab() const override { return fCurrentTab; }
    int32_t SelectedFurtherTab() const { return fSelectedFurtherTab; }
    int16_t FurtherTabCount() const { return fFurtherTabCount; }
    TabAssets* TabModel(int32_t tab) const;
    TabAssets* FixedTab(int32_t n) const { return n >= 0 && n < 2 ? fFixedTabs[static_cast<size_t>(n)].get() : nullptr; }
    TabAssets* FurtherTab(int32_t n) const {
        return n >= 0 && n < kFurtherTabSlots ? fFurtherTabs[static_cast<size_t>(n)].get() : nullptr;
    }
    const DesignScreenIndex& Index() const { return fIndex; }
    const char* PageLabelSeparator() const { return fIndex.separator.c_str(); }
    ScriptedLeafID TabSceneLeaf(int32_t tab) const {
        return tab >= 0 && tab < kTabCount ? fTabSceneLeaves[static_cast<size_t>(tab)] : kNoLeaf;
    }
    int32_t SavedScrollPosition(int32_t tab) const;
    const Box& PortraitArea() const { return fPortraitArea; }
    const Box& LandscapeArea() const { return fLandscapeArea; }
    // The default visual size the page's asset visuals read.
    Pair DefaultVisualSize() const override { return Pair(fLayoutShorts[2], fLayoutShorts[3]); }
    int32_t FrameLayer() const override { return fFrameLayer; }
    int32_t RefusalSound() const { return fRefusalSound; }
    int32_t PageLayoutSelector() const { return fPageLayoutSelector; }
    MMCursor* HoverCursor() const override { return fHoverCursor; }
    MMCursor* DragCursor() const override { return fDragCursor; }
    MMPictureMolecule* PageFrame() const { return fPageFrame; }
    PaneMolecule* PageMolecule() const { return fPageMolecule; }
    int16_t Tab2Slot() const { return fTab2Slot; }
    int16_t Tab2First() const { return fTab2First; }
    BaseButton** LayoutButtons() const { return fLayoutButtons; }
    MMVisualMolecule** LayoutTexts() const { return fLayoutTexts; }
    BaseButton** TabButtons() const { return fTabButtons; }
    BaseButton** StandingButtons() const { return fStandingButtons; }
    DSScrollBarEventManager* ScrollBarManager() const { return fScrollManager.get(); }
    AnimatedScrollThumb* Thumb() const { return fThumb; }
    AnimatedArrowButton* BackArrow() const { return fBackArrow; }
    AnimatedArrowButton* ForwardArrow() const { return fForwardArrow; }
    bool IsCountdownArmed() const { return fCountdownArmed; }

    // Set when leaving for the preview, so that the next start keeps the
    // current tab and the scroll positions; cleared at the end of a start.
    static void SetKeepState(bool keep);
    static bool KeepState();
    // The program's "USE_VIEWER" preference (default on): off hides the
    // e-mail button.
    static void SetUseViewer(bool use);

    // Project operations and page commands (DesignSceneProject.cpp)
    // The deferred operations of the standing buttons (run through
    // DelayCall). Opening, leaving and clearing first ask whether to save a
    // modified project (text 200, Yes/No/Cancel); Cancel, or a save that
    // fails, stops them and the project stays as it was.
    void OpenProject();
    // The open dialog and the reading (text 212 for a damaged file, which
    // leaves the project); the screen of the opened kind is loaded. True
    // when a project was read.
    bool OpenProjectFile();
    // The save dialog, then an atomic write (a failure keeps the old file
    // and offers Retry/Cancel with text 203); true when saved.
    bool SaveProject();
    void SaveProjectCommand();
    // A banner too long to print (text 220) is refused; otherwise the
    // program's print command prints the project.
    void PrintProjectCommand();
    // The e-mail program (MakeEmailFile); its result.
    bool MailProject();
    void MailProjectCommand();
    // Event 33: to the preview scene (3), keeping tab and scroll positions.
    void GoToPreview();
    // Events 30 and 56: to the pick-a-project scene (1).
    void GoToPickAProject();
    // The countdown's end: to the credits scene (4).
    void AskAndLeave();
    // Event 34: every page empties what may be cleared and takes its layout
    // again; the first page is shown.
    void ClearProject();
    // Events 35 and 36 in two-sided projects: the first or second side.
    void ShowSide(int32_t code);
    void FlipSideButtons();
    bool IsFirstSideHidden() const;
    // Value 2 hides the layout button (event, 2) and shows (event, 1);
    // value 1 the reverse; other values do nothing.
    void ShowOrientationButtons(EventEnum event, int32_t value);
    // Event 42: the page onto the next blank page (refusal sound if none).
    void CopyPageToNext();
    // Event 19: the page's next layout (both pages of a sheet in kinds 5
    // and 15).
    void NextPageLayout();
    // Kinds 0 to 26: the kind's screen is loaded again and the page shown.
    void ChangeLayoutForKind(int32_t kind);
    // A banner whose text is wider than 220 inches.
    bool IsBannerTooLong() const;
    // The save question; true to go on.
    bool AskToSave();
    // Kinds 4, 5 and 15 have a first and a second side.
    static bool IsTwoSidedKind(int32_t kind);

    // --- What the page molecule asks besides text editing
    // The style group follows bold, italic and underline (the plain button
    // pressed when none is set).
    void SetStyleButtons(bool bold, bool italic, bool underline) override;
    // The font list shows the face (nothing while there is no font list).
    void SelectFontByName(const std::string& face) override;
    // The picture the program's scanner session delivered; none yet.
    CDib* ApplicationPicture() const override { return nullptr; }

    // --- The Get Photos dialog (GetPhotoDialogHost)
    // Event 66: the current page's photo slot (7) takes the picture (the
    // event's use is released here); the page is shown again and its clip
    // art keeps its selected look. A null picture changes nothing. The
    // photo is kept as a picture: the path it was read from is not stored.
    void PlacePhoto(CDibPtr picture, const std::string& path) override;
    // Hides the dialog and puts the Get Photos button (event 42, value -1)
    // back to its idle look.
    void CloseGetPhotoDialog() override;
    void ResetGetPhotoButton();
    // The dialog's holder (its molecule is made at the first showing).
    GetPhotoDialogHolder& PhotoDialog() { return fPhotoDialog; }

    // Text editing (DesignSceneText.cpp)
    // A text slot (3 or 11) is edited in a rich-text editor laid over the
    // stage at (310, 100) inside its frame (EditDialog); the tool buttons
    // follow the editor's format, the font list shows its face, and the text
    // goes back into the slot's text asset when editing ends. Commands that
    // must not run while the editor is torn down run one turn later on the
    // delay thread, which lives from StartDelayThread (the scene's start) to
    // StopDelayThread (its stop). StopTextEditing ends all of it at the
    // scene's stop: editing, the font list and the delay thread.
    static constexpr int32_t kTextColorCount = 12;
    static constexpr UUPoint kEditorPlace = UUPoint(310, 100);
    static constexpr int32_t kEditFrameLayer = 20100;
    static constexpr ScriptedLeafID kEditFrameTable = MakeLeafID(0, 1304);
    // The program's strings of the default face and of the font list's
    // first face (the same name).
    static constexpr int32_t kDefaultFaceString = 152;
    static constexpr int32_t kFontListFaceString = 154;
    static constexpr int16_t kFontListHeight = 200;
    // Button groups of the text tools.
    static constexpr int32_t kSizeGroup = 25;
    static constexpr int32_t kStyleGroup = 26;
    static constexpr int32_t kColorGroup = 27;
    static constexpr int32_t kAlignmentGroup = 28;

    // --- The editor (PaneHost's text half)
    // Opens the editor over the slot's text (see DesignSceneText.cpp); true
    // when a text is edited afterwards (also when one already was).
    bool BeginTextEditing(int32_t slot, bool enableLater) override;
    // Deletes the frame; stores the editor's text into the slot and deletes
    // the editor.
    void EndTextEditing() override;
    bool IsEditingText() const override;
    void ClearPendingMark(bool flag) override;
    MMRGB ColorTableEntry(int32_t index) const override;
    // Begins editing the selected text slot when none is edited (slot 12
    // selects the page's text in slot 3 first); whether a text is edited.
    bool EnsureTextEditing();
    void StoreEditorText(int32_t slot, MMRichTextProxyMolecule& editor);
    // "textChange cmd": the slot's visual takes the typed text.
    void CommitTypedText();
    // Re-stores the selected text slot's text from a fresh editor, else
    // only the tool buttons follow.
    void RefreshText();
    // "atrChange cmd": the tool buttons and the font list follow the editor
    // (or show the defaults when nothing is edited).
    void UpdateStyleControls();
    void UpdateSizeControl();
    // "Text Editing Suicide": runs EndTextEditing.
    UUOwned<MMCommand> NewTextEditingSuicideCommand();
    MMRichTextProxyMolecule* GetEditedText() const;
    class EditDialog* EditFrame() const;
    int32_t EditedSlot() const;

    // --- The text tools applied to the editor (events 24 to 28 end here)
    virtual void SetEditorFace(const char* face);
    virtual void SetEditorSize(int32_t sizeIndex);
    // 1 bold, 2 italic, 3 underline toggle; anything else plain.
    virtual void SetEditorStyle(int32_t kind);
    virtual void SetEditorColor(int32_t index);
    // 1 centre, 2 right, anything else left.
    virtual void SetEditorAlignment(int32_t kind);
    bool StyleChosen() const;
    // The twelve text colours (filled when the text state is first made).
    void FillColorTable();
    // The first entry of the colour table equal to the colour; -1 none.
    int32_t ColorTableIndex(const MMColor& color) const;
    // The first of the five sizes nearest to the size; -1 when none is
    // nearer than 15000.
    static int32_t NearestSizeIndex(const std::array<int32_t, 5>& sizes, int32_t size);
    // The character set and pitch of an installed face of the application's
    // font list (0 and 1 when it has no such face).
    static void FindFontFlags(const char* face, uint8_t& charSet, uint8_t& pitchAndFamily);
    // The application's default face: the face of string 152 when it is
    // installed, else the first installed face, else the name as it is.
    static std::string DefaultFace();

    // --- Delayed commands
    void StartDelayThread();
    void StopDelayThread();
    class DesignSceneDelayThread* DelayThread() const;
    // While a text is edited: ends the editing and runs the method one turn
    // later; otherwise runs it now.
    void DelayCall(void (DesignScene::*method)());
    // "ShowPhotoCmd": ShowGetPhotoDialog a turn later.
    void PostShowPhoto();
    // "EnableControlCmd": the editor's frame shows the editor a turn later.
    void PostEnableControl();
    // "ShowPhotoCmd"'s body: ends text editing, then shows the Get Photos
    // dialog (made at the first showing, kept hidden between showings); a
    // dialog without buttons stays hidden.
    void ShowGetPhotoDialog();

    // --- The font list of the text tab
    // Shows (making it the first time) or hides the font list.
    void ShowFontList(bool show);
    class FontDropDown* FontList() const;
    // The scene's stop: ends editing, deletes the font list and the delay
    // thread.
    void StopTextEditing();

private:
    struct TextEditing;
    struct TextEditingDeleter {
        void operator()(TextEditing* text) const;
    };
    // The text state, made on first use.
    TextEditing& Text() const;
    // The editor's default format for the slot (black, the default face,
    // plain, centred, size 2).
    void ApplyEditorDefaults(int32_t slot);
    // "EnableControlCmd"'s body: the frame, when editing still goes on,
    // shows the editor.
    void EnableEditorControl();
    mutable std::unique_ptr<TextEditing, TextEditingDeleter> fText;

public:
    // End of text editing

    // Text, calendar and photo tools (DesignSceneTools.cpp)
    // The text tab's events: in calendar projects (kinds 6 and 7) they act
    // on the calendar (slot 8) or, when the page has the heading (slot 9)
    // selected, on the heading; elsewhere on the text editor.
    void SetTextFace(const char* face);
    void SetTextSize(int32_t sizeClass);
    void SetTextStyle(int32_t style);
    void SetTextColor(int32_t index);
    void SetTextAlignment(int32_t alignment);
    // The style group (event 26) for one style: a style other than 0 shows
    // its button pressed but still answering (a second press turns the
    // style off) and the plain button ready; 0 presses the plain button and
    // readies the others.
    void ShowStyleButtons(int32_t style);
    // One style button follows on (only a button whose look disagrees
    // changes).
    void SetStyleButton(bool on, int32_t value);
    // The size, style, colour and alignment groups show the values.
    void SelectTextButtons(int32_t sizeClass, int32_t style, int32_t color, int32_t alignment);
    // The scene's own style toggles (used while no text is edited); cleared
    // each time the text tab is entered.
    bool StyleToggle(int32_t style) const;
    void ClearStyleToggles() { fStyleToggles.fill(false); }
    // Events 49 and 51 in calendar projects: 1 steps forward, anything else
    // back; the calendar and its heading take the date, the labels show it.
    void StepMonth(int32_t value);
    void StepYear(int32_t value);
    // The layout texts of labels 51, 49 and 50 show the heading's year,
    // month and day.
    void ShowCalendarDate();
    static constexpr int16_t kYearLabel = 51;
    static constexpr int16_t kMonthLabel = 49;
    static constexpr int16_t kDayLabel = 50;
    // The photo tab's step buttons (event 45) answer only while they can
    // change the photo; disabled ones play the refusal sound.
    void UpdatePhotoButtons();
    // Event 45: 0 scale +10, 1 scale -10, 2 mirror, 3 turn by 90 degrees,
    // 4 brightness +5, 5 brightness -5, 6 contrast +5, 7 contrast -5.
    void AdjustPhoto(int32_t step);
    // Events 46 to 48: without a photo only the refusal sound.
    void SetPhotoContrast(int32_t value);
    void SetPhotoBrightness(int32_t value);
    void SetPhotoScale(int32_t value);
    // Event 41: empties the page's selected slot when its asset may go;
    // otherwise the refusal sound.
    void DeleteSelected();
    static constexpr int32_t kScaleStep = 10;
    static constexpr int32_t kToneStep = 5;

private:
    // The page the tools act on: the page molecule's, else the project's
    // current one.
    Pane* ToolPane() const;
    // The page molecule's page in calendar projects; null elsewhere or
    // without a page molecule showing one.
    Pane* CalendarPane() const;
    // The slot the calendar tools act on: the heading when it is
    // selected, else the calendar.
    int32_t CalendarToolSlot() const;
    // Steps the heading's month or year forward or back and writes the
    // date to the calendar and its heading.
    void StepCalendarDate(bool year, bool forward);
    // Shows the calendar's or heading's actual styles on the style group.
    void ShowCalendarStyles(int32_t slot);
    // Sets a value of the page's photo (the refusal sound without one) and
    // shows it.
    void SetPhotoValue(void (Pane::*set)(int32_t, int32_t), int32_t value);
    std::array<bool, 3> fStyleToggles{};
    // End of the tools

private:
    // The saved-position slot of a tab with a scroll bar; -1 for the others.
    static int32_t ScrollSlotOfTab(int32_t tab);
    void SaveScrollPosition();
    void DeleteTrack();
    void PostToManager(int32_t kind, int32_t value);
    Project& TheProjectOfScene() const;
    bool IsCalendarProject() const;

    // Design-screen data of the project's kind.
    MMCursor* fHoverCursor = nullptr; // the stage's
    MMCursor* fDragCursor = nullptr;
    DesignScreenIndex fIndex;
    Box fPortraitArea{0, 0, 0, 0};
    Box fLandscapeArea{0, 0, 0, 0};
    int32_t fPageLayoutSelector = 0;

    // The scroll bar: manager, arrows, ambient thread, thumb, track.
    std::unique_ptr<DSScrollBarEventManager> fScrollManager;
    AnimatedArrowButton* fBackArrow = nullptr; // molecules of the scene, deleted by the scene
    AnimatedArrowButton* fForwardArrow = nullptr;
    std::unique_ptr<AmbientThread> fAmbient;
    AnimatedScrollThumb* fThumb = nullptr;
    MMVisual* fTrackVisual = nullptr;           // the track molecule's
    MMVisualMolecule* fTrackMolecule = nullptr; // a molecule of the scene
    std::unique_ptr<PressDownReleaseEventInterpreter> fTrackInterpreter;
    std::array<int32_t, 5> fSavedPositions{};

    std::array<int16_t, 4> fLayoutShorts{};
    int16_t fFrameLayer = 0;
    int32_t fRefusalSound = -1;
    PageFramePicture fPortraitFrame;
    PageFramePicture fLandscapeFrame;
    MMPictureMolecule* fPageFrame = nullptr; // a molecule of the scene
    int32_t fSelectedFurtherTab = 0;
    std::array<std::unique_ptr<TabAssets>, 2> fFixedTabs;
    std::array<std::unique_ptr<TabAssets>, kFurtherTabSlots> fFurtherTabs;
    int16_t fFurtherTabCount = 1;
    ScriptedLeafID fDesignLeaf = kNoLeaf;
    ScriptedLeafID fTabKindsLeaf = kNoLeaf;

    BaseButton** fLayoutButtons = nullptr;
    MMPictureMolecule** fLayoutPictures = nullptr;
    MMVisualMolecule** fLayoutTexts = nullptr;
    BaseButton** fStandingButtons = nullptr;
    std::array<ScriptedLeafID, kTabCount> fTabSceneLeaves;
    MMPictureMolecule** fTabPictures = nullptr;
    BaseButton** fTabButtons = nullptr;
    MMVisualMolecule** fTabTexts = nullptr;
    int32_t fCurrentTab = 5;

    PaneMolecule* fPageMolecule = nullptr;   // a molecule of the scene
    MMVisualMolecule* fWhiteBox = nullptr; // a molecule of the scene
    int16_t fTab2Slot = 0;
    int16_t fTab2First = 0;

    bool fCountdownArmed = false;
    int32_t fCountdownTotal = 0;

    // The Get Photos dialog's molecule is a molecule of the scene: the
    // holder forgets it at Stop.
    GetPhotoDialogHolder fPhotoDialog{this, *this};
};

// The design screen's mapping of a page (its record's screen frame onto the
// page area of its kind's design-screen leaf); false when its kind has none.
bool MapPaneToDesignScreen(const Pane& pane, CentredBoxMapping& mapping);
// The character height on the design screen of size class s of asset kind k
// of the page; 0 when its kind has no design-screen leaf.
int16_t PaneTextSize(const Pane& pane, int32_t sizeClass, int32_t kind);

// The depth the edition's stage draws in: 8 when the chosen monitor shows
// at most 8 bits per pixel, else 32; worked out once and kept.
int32_t StageDrawingDepth();

} // namespace zibs

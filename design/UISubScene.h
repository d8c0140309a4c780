#pragma once
// UISubScene: the design scene's tool bar, the child scene hosted at depth
// 300. It shows the frames of the upper and lower bar, the ten tool buttons
// (New, Save, Open, E-mail, Print, Exit above; Undo, Zoom In, Zoom Out,
// Clear below), the item and pane scrollers (UIItemScroll.h,
// UIPaneScroll.h), the pan scroll bars of a zoomed pane larger than the
// view, the selection frame (ManipulatorMolecule.h) and the text frame
// (TextManipulator.h), each attached to the selected asset of its kind, and
// the tool palette of the selected asset.
//
// No button acts at once: the nine animated buttons run RunToolBarCommand,
// which queues the button's command on the design scene's command timer
// ("Kill the Button"); the timer runs it on a later pass of the scheduler
// under the wait cursor, and the command puts its button back to idle
// (which also lets the stage read input again). The New button's "PAP Cmd"
// runs NewProject as soon as the scheduler reaches it.
//
// Threads: the stage thread only.
// Ownership: its host molecule owns the sub-scene. Its buttons, frames,
// scrollers, selection frame and text frame are the sub-scene's molecules
// (Stop deletes them); the two pan bars and their arrow pictures are not the scene's but
// held here and deleted when replaced or at Stop. It does not own the
// document or the selected asset.

#include "design/DesignSubScene.h"
#include "engine/MMMolecule.h"
#include "engine/MMSoundCollection.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class AnimatedButton;
class Asset;
class HandleFrameMolecule;
class ManipulatorMolecule;
class PaletteMolecule;
class PictureScrollBarMolecule;
class ProjectDocument;
class TextManipulatorMolecule;
class ToolTippedThreeStateButton;
class UIItemScroll;
class UIPaneScroll;

class UISubScene : public DesignSubScene {
public:
    // The tool bar's command numbers (the animated buttons').
    enum CommandType : int32_t {
        kOpenCommand = 0,
        kEmailCommand = 1,
        kPrintCommand = 2,
        kSaveCommand = 3,
        kZoomInCommand = 4,
        kZoomOutCommand = 5,
        kClearCommand = 6,
        kUndoCommand = 7,
        kExitCommand = 8,
        kCommandCount = 9,
    };

    // Places, pictures and sounds of the bars, the New button, the
    // scrollers and the pan bars (stage coordinates of an 800 x 600 stage;
    // the New button's sounds are every edition's; the pan bars play
    // EditionScrollBarSound).
    static constexpr int32_t kUpperBarPicture = 0xC80007;
    static constexpr int32_t kLowerBarPicture = 0xC80004;
    static constexpr int32_t kBarLayer = 1;
    static constexpr int32_t kNewNormalPicture = 0xC80147;
    static constexpr int32_t kNewHighlightedPicture = 0xC80149;
    static constexpr int32_t kNewPressedPicture = 0xC80148;
    static constexpr MMSoundID kNewPressSound = 0x06B00025;
    static constexpr MMSoundID kNewEnterSound = 0x06B00027;
    static constexpr MMSoundID kNewLeaveSound = 0x06B00026;
    static constexpr uint32_t kNewTipText = 259;
    static constexpr int32_t kButtonLayer = 101;
    static constexpr int32_t kButtonThreadOrder = 50;
    static constexpr int32_t kItemScrollX = 300;
    static constexpr int32_t kItemScrollY = 420;
    static constexpr int32_t kPaneScrollX = 419;
    static constexpr int32_t kPaneScrollY = 540;
    static constexpr int32_t kPaneScrollHitThreshold = 255;
    static constexpr int32_t kScrollerLayer = 5;
    // Text of the question before unsaved changes are lost.
    static constexpr uint32_t kSaveChangesText = 100;

    // Not started: no molecules, no pan bars.
    explicit UISubScene(DesignScene* scene);
    ~UISubScene() override;

    // The bars, buttons and scrollers, the design scene's document, then
    // the selection frame and the text frame with the design scene's hooks
    // (undo snapshot, sounds, select nothing) and the pane area as limits.
    void Start() override;
    // The frames let go of their assets (an edited text keeps its text), the
    // palette closes, the pan bars and their arrows go, then the scene's
    // molecules.
    void Stop() override;

    // No document: both scrollers hidden. Otherwise the item count, the
    // pane button table, the frames' limits, the Print and E-mail
    // buttons, and the pan bars hidden.
    void SetProject(ProjectDocument* document);
    // The scrollers show the indexes (nothing posted); then the zoom
    // buttons.
    void SetCurrentPane(int16_t item, int16_t pane);
    // Both frames are given the asset (each takes only its kind; null
    // detaches both); the palette follows.
    void SelectAsset(Asset* asset);
    // The host of the open palette; null without one.
    PaletteMolecule* Palette() const { return fPalette; }
    // The selection frame's asset, else the text frame's; null without one.
    Asset* SelectedAsset() const;
    // Print shown only when the design scene can print, E-mail only when
    // it can e-mail.
    void UpdatePrintEmailButtons();
    // A pane that cannot zoom hides both zoom buttons and the pan bars; a
    // zoomed one shows Zoom Out and builds the pan bars; else Zoom In shows
    // and the pan bars hide.
    void UpdateZoomButtons();
    // The pan bars of the pane sub-scene's scroll limits: a vertical one
    // when the pane is taller than the view, a horizontal one when wider,
    // each in the middle.
    void BuildPanBars();
    void HidePanBars();
    // Both pan bars' command: nothing selected, then the pane view scrolled
    // to the bars' positions (position 0 shows the far end).
    void PanView();
    // Queues the command of the type on the design scene's command timer;
    // other values do nothing.
    void RunToolBarCommand(CommandType type);
    // The zoom toggle of both zoom buttons and "Change Zoom cmd": the
    // design scene's ChangeZoom, then the stage reads input again.
    void ToggleZoom();
    // The New button: asks to save unsaved changes (Yes saves), then the
    // choice pages' category page.
    void NewProject();
    // The Exit button: asks to save unsaved changes (Cancel, or a save that
    // did not happen, stays), then the credits scene.
    void ExitProject();
    // The scrollers' targets: the current pane goes back to its first zoom
    // level, then the design scene shows the item or the pane.
    void ItemChosen(short item);
    void PaneChosen(short pane);

    // The handles of the selected asset's frame while the asset is dragged,
    // and the frame following the asset (the text frame with its in-place
    // editor), e.g. after a move.
    void FollowAsset();
    void HideHandles();
    void ShowHandles();
    void UpdateManipulator() { FollowAsset(); }

    ManipulatorMolecule* Manipulator() const { return fManipulator; }
    TextManipulatorMolecule* TextFrame() const { return fTextFrame; }
    AnimatedButton* Button(CommandType type) const;
    ToolTippedThreeStateButton* NewButton() const { return fNewButton; }
    UIItemScroll* ItemScroll() const { return fItemScroll; }
    UIPaneScroll* PaneScroll() const { return fPaneScroll; }
    PictureScrollBarMolecule* VerticalPanBar() const { return fVerticalBar.Get(); }
    PictureScrollBarMolecule* HorizontalPanBar() const { return fHorizontalBar.Get(); }
    MMPictureMolecule* VerticalPanArrow() const { return fVerticalArrow.Get(); }
    MMPictureMolecule* HorizontalPanArrow() const { return fHorizontalArrow.Get(); }
    int32_t VerticalPanBase() const { return fVerticalBase; }
    int32_t HorizontalPanBase() const { return fHorizontalBase; }

private:
    struct ToolButton;
    // The animated buttons in the order they are built.
    static const ToolButton* ToolButtons(int32_t& count);
    // The queued commands' targets: each runs the design scene's command,
    // then puts its button back to idle.
    void OpenProject();
    void EmailProject();
    void PrintProject();
    void SaveProject();
    void ClearProject();
    void UndoLastAction();
    void ResetButton(CommandType type);
    // Shows or hides a button; one shown again starts idle.
    void ShowButton(CommandType type, bool shown);
    // The unsaved-changes question with the buttons; true to go on. Yes
    // saves first; with stopOnFailedSave a save that did not happen stops.
    bool AskToSaveChanges(int32_t buttons, bool stopOnFailedSave);
    // Opens the tool palette of the selected asset in place of the one
    // shown (null: none).
    void ChangeToolPalette(Asset* asset);
    // Where a new palette of that size opens for the asset, from the point
    // remembered for its class (tool bar coordinates).
    UUPoint PaletteOpeningPoint(const UUPoint& wanted, const UUDelta& size, const Asset& asset);
    HandleFrameMolecule* SelectionFrame() const;

    ToolTippedThreeStateButton* fNewButton = nullptr;   // the scene's
    AnimatedButton* fButtons[kCommandCount] = {};       // the scene's
    UIItemScroll* fItemScroll = nullptr;                // the scene's
    UIPaneScroll* fPaneScroll = nullptr;                // the scene's
    UUOwned<PictureScrollBarMolecule> fVerticalBar;
    UUOwned<PictureScrollBarMolecule> fHorizontalBar;
    UUOwned<MMPictureMolecule> fVerticalArrow;
    UUOwned<MMPictureMolecule> fHorizontalArrow;
    int32_t fVerticalBase = 0;
    int32_t fHorizontalBase = 0;
    PaletteMolecule* fPalette = nullptr;         // the scene's; null without palette
    ManipulatorMolecule* fManipulator = nullptr; // the scene's
    TextManipulatorMolecule* fTextFrame = nullptr; // the scene's
};

/*
 * Builds the design scene's tool bar and turns its clicks into work on the project. Start creates
 * the buttons, scrollers and selection frames; SetProject, SetCurrentPane and SelectAsset then
 * feed them the document, the pane and the selection. An animated button's click runs
 * RunToolBarCommand, which queues a second command with the design scene, and that one calls the
 * method doing the work. The scrollers report back through ItemChosen and PaneChosen, the pan bars
 * through PanView. SetProject has to come before SetCurrentPane, because the scrollers ignore an
 * index beyond the count they were given.
 */
#include "design/UISubScene.h"

#include "design/CalendarToolPalette.h"
#include "design/DesignLayout.h"
#include "design/DesignScene.h"
#include "design/ManipulatorMolecule.h"
#include "design/NewObject.h"
#include "design/PaneSubScene.h"
#include "design/PictureScrollBar.h"
#include "design/TextManipulator.h"
#include "design/TextPalette.h"
#include "design/ToolPalette.h"
#include "design/ToolTippedButton.h"
#include "design/UIItemScroll.h"
#include "design/UIPaneScroll.h"
#include "engine/MMEnclosure.h"
#include "engine/MMStage.h"
#include "foundation/AFCallback.h"
#include "foundation/UUStrings.h"
#include "framework/AFApplication.h"
#include "framework/AnimatedButton.h"
#include "framework/Application.h"
#include "framework/Edition.h"
#include "framework/ToolPalettePositions.h"
#include "framework/VantorStage.h"
#include "project/AssetVisual.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"

#include <vector>

namespace {

// The frames' and palettes' sounds: the design scene's effect channel,
// which also loops the sound of a handle drag.
class SceneSound : public DSSoundEffectCallback {
public:
    // The scene is borrowed, so it has to outlive every frame or palette holding this callback;
    // with a null scene each call does nothing.
    explicit SceneSound(DesignScene* scene) : fScene(scene) {}
    void PlayEffect(MMSoundID sound) override {
        if (fScene) fScene->PlaySoundEffect(sound);
    }
    void StartLoopSound(MMSoundID sound) override {
        if (fScene) fScene->StartLoopSound(sound);
    }
    void StopLoopSound() override {
        if (fScene) fScene->StopLoopSound();
    }

private:
    DesignScene* fScene; // not owned
};

// The upper bar's animated buttons come first in the button table.
constexpr int32_t kUpperBarButtons = 5;
constexpr const char* kKorvadNewTip = "Start a New Project";
// The pane view's scroll mode that moves both ways (PaneSubScene::ScrollView).
constexpr int32_t kScrollBoth = 2;

// A pan bar's pictures, place and command.
struct PanBar {
    const char* fCommandName;
    int32_t fArrowPicture;
    UUPoint fArrowPosition;
    UUBox fTrackBox;
    // Passed to PictureScrollBarVisual one by one in this order, ahead of fTrackPicture, so the
    // order in the two tables below has to match that constructor's parameters.
    int32_t fPictures[6];
    int32_t fTrackPicture;
};

const PanBar kVerticalPanBar = {"zoom vertical pan",
                                0xC80002,
                                UUPoint(758, 184),
                                UUBox(772, 221, 798, 450),
                                {0xC80177, 0xC80178, 0xC80174, 0xC80175, 0xC8017A, 0xC8017B},
                                0xC80001};
const PanBar kHorizontalPanBar = {"zoom horizontal pan",
                                  0xC80006,
                                  UUPoint(349, 482),
                                  UUBox(390, 502, 639, 528),
                                  {0xC80166, 0xC80167, 0xC80169, 0xC8016A, 0xC8016C, 0xC8016D},
                                  0xC80005};

} // namespace

// One animated button: its command, the trace names of the button's command
// and of the command it queues, the queued command's target, the animation
// (script) number and the tip text's number.
struct UISubScene::ToolButton {
    // Serves both as the button's index in fButtons and as the key RunToolBarCommand searches for.
    CommandType fType;
    const char* fButtonCommandName;
    const char* fQueuedName;
    // Called by the queued command, not by the click itself.
    void (UISubScene::*fTarget)();
    int32_t fAnimation;
    uint32_t fTipText;
    const char* fKorvadTip; // edition Korvad's fixed tip
};

// In the order they are built: the upper bar's, then the lower bar's.
const UISubScene::ToolButton* UISubScene::ToolButtons(int32_t& count) {
    // The table is static, so the pointer returned stays valid for the callers. Its first
    // kUpperBarButtons entries belong to the upper bar; moving an entry across that border moves
    // it to the other side of the lower bar's frame in Start. Both zoom entries lead to
    // ToggleZoom, as UpdateZoomButtons shows at most one of them.
    static const ToolButton kButtons[] = {
        {kSaveCommand, "Run Save Command", "Save Project", &UISubScene::SaveProject, 7, 250, "Save Current Project"},
        {kOpenCommand, "Run Open Command", "Open Project", &UISubScene::OpenProject, 4, 251, "Open a New Project"},
        {kEmailCommand, "Run Email command", "Email Project", &UISubScene::EmailProject, 3, 252,
         "Email Current Project"},
        {kPrintCommand, "Run Print command", "Print Project", &UISubScene::PrintProject, 5, 253,
         "Print Current Project"},
        {kExitCommand, "", "Exit Project", &UISubScene::ExitProject, 6, 254, "Exit Korvad Folivant"},
        {kUndoCommand, "Run Undo Command", "Undo Last Action", &UISubScene::UndoLastAction, 8, 255,
         "Undo Last Action"},
        {kZoomInCommand, "Run Zoom In Command", "Zoom In", &UISubScene::ToggleZoom, 9, 256, "Zoom In"},
        {kZoomOutCommand, "Run Zoom Out Command", "Zoom Out", &UISubScene::ToggleZoom, 10, 257, "Zoom Out"},
        {kClearCommand, "Run Clear Command", "Clear Project", &UISubScene::ClearProject, 2, 258,
         "Clear Current Project"},
    };
    count = static_cast<int32_t>(sizeof kButtons / sizeof kButtons[0]);
    return kButtons;
}

UISubScene::UISubScene(DesignScene* scene) : DesignSubScene(scene) {}

UISubScene::~UISubScene() = default;

// Creates everything in a fixed order: the bars and buttons first, then the scrollers, then the
// project's data, and last the selection frames with their hooks. A failed creation leaves a null
// pointer, which the other methods check for.
void UISubScene::Start() {
    fPalette = nullptr;
    fVerticalBase = 0;
    DesignScene* scene = Scene();
    MMStage* stage = Stage();
    ToolTipManagerBase* tips = scene ? scene->ToolTips() : nullptr;

    // The upper bar: its frame, the New button, then its animated buttons;
    // the lower bar: its frame and the rest.
    (void)NewObject<MMPictureMolecule>(this, kUpperBarPicture, UUPoint(234, 0), kBarLayer);
    // Edition Korvad's tips are fixed texts, the others' the edition text
    // table's.
    const bool korvad = CurrentEditionKind() == EditionKind::kKorvad;
    UUFixedString newTip;
    UUGetStringWithDefault(kNewTipText, newTip, "");
    if (korvad) newTip.Set(kKorvadNewTip);
    // This button's command runs NewProject directly, whereas the animated buttons go through
    // RunToolBarCommand and the scene's queue.
    fNewButton = NewObject<ToolTippedThreeStateButton>(
        this, newTip.Text(), tips, MakeClassCommand("PAP Cmd", stage, this, &UISubScene::NewProject), UUPoint(50, 0),
        kNewNormalPicture, kNewHighlightedPicture, kNewPressedPicture, kBarLayer, nullptr);
    if (fNewButton) {
        fNewButton->SetPressSound(kNewPressSound);
        fNewButton->SetHighlightSound(kNewEnterSound);
        fNewButton->SetLeaveSound(kNewLeaveSound);
    }
    int32_t count = 0;
    const ToolButton* buttons = ToolButtons(count);
    for (int32_t i = 0; i < count; ++i) {
        // With five upper buttons the lower bar's frame is made at index 5, after the Exit button
        // and before the Undo button.
        if (i == kUpperBarButtons) {
            (void)NewObject<MMPictureMolecule>(this, kLowerBarPicture, UUPoint(228, 520), kBarLayer);
        }
        const ToolButton& button = buttons[i];
        UUFixedString tip;
        UUGetStringWithDefault(button.fTipText, tip, "");
        if (korvad) tip.Set(button.fKorvadTip);
        // The command carries the button's type, so one method serves all of these buttons. The
        // slot in fButtons is how Button, ShowButton and ResetButton find it later.
        fButtons[button.fType] = NewObject<AnimatedButton>(
            this, button.fAnimation, tips, tip.Text(),
            MakeClassCommand(button.fButtonCommandName, stage, this, &UISubScene::RunToolBarCommand, button.fType),
            kButtonLayer, 0, 0, kButtonThreadOrder, 1, int16_t{-1});
    }
    // ShowButton looks the buttons up in fButtons, so these calls have to follow the loop that
    // fills it.
    ShowButton(kEmailCommand, scene && scene->CanEmail());
    ShowButton(kPrintCommand, scene && scene->CanPrint());

    // The 0 in the command is just a starting value; the scroller writes the chosen index into it
    // before posting.
    fItemScroll = NewObject<UIItemScroll>(
        this, MakeValuedClassCommand("Item Scroll Cmd", stage, this, &UISubScene::ItemChosen, short{0}),
        UUPoint(kItemScrollX, kItemScrollY), kScrollerLayer);
    fPaneScroll = NewObject<UIPaneScroll>(
        this, tips, MakeValuedClassCommand("Pane Scroll Cmd", stage, this, &UISubScene::PaneChosen, short{0}),
        UUPoint(kPaneScrollX, kPaneScrollY), kScrollerLayer);
    if (fPaneScroll) {
        if (fPaneScroll->Visual()) fPaneScroll->Visual()->SetHitThreshold(kPaneScrollHitThreshold);
        fPaneScroll->SetVisibility(MMVisual::kHidden);
    }

    // Needs the two scrollers, which it fills. The frames do not exist yet, so its calls to set
    // their limits are skipped and the loop below sets them instead.
    SetProject(scene ? scene->Document() : nullptr);

    // The selection frame of every asset but text, and the text frame,
    // both kept for the scene's life with the design scene's hooks.
    fManipulator = NewObject<ManipulatorMolecule>(this, UUBox(0, 0, 0, 0));
    fTextFrame = NewObject<TextManipulatorMolecule>(this, UUBox(0, 0, 0, 0));
    if (!scene) return;
    // The casts give both pointers the common base type, which the braced list needs to deduce one
    // element type.
    for (HandleFrameMolecule* frame : {static_cast<HandleFrameMolecule*>(fManipulator),
                                       static_cast<HandleFrameMolecule*>(fTextFrame)}) {
        if (!frame) continue;
        frame->SetUndoCallback(scene->MakeUndoSnapshotCallback());
        // Each frame receives a callback object of its own, since the owning wrapper hands it
        // over.
        frame->SetSoundCallback(UUOwned<DSSoundEffectCallback>(NewObject<SceneSound>(scene)));
        frame->SetDeselectCommand(scene->MakeSelectAssetCommand(nullptr));
        frame->SetLimits(scene->PaneBoxOnStage());
    }
}

// Selection, palette and pan bars are taken down while the scene's molecules still exist. The base
// class then stops the scene, and the pointers are cleared last so that later calls run into the
// null checks instead of stale molecules.
void UISubScene::Stop() {
    // The text being edited keeps what was typed.
    if (fManipulator) fManipulator->SetAsset(nullptr);
    if (fTextFrame) fTextFrame->SetAsset(nullptr);
    ChangeToolPalette(nullptr);
    // BuildPanBars takes these four out of the scene's ownership, so they have to be released here
    // by their holders.
    fVerticalBar.Reset();
    fHorizontalBar.Reset();
    fVerticalArrow.Reset();
    fHorizontalArrow.Reset();
    MMChildScene::Stop();
    fManipulator = nullptr;
    fTextFrame = nullptr;
    fPalette = nullptr;
    fNewButton = nullptr;
    for (AnimatedButton*& button : fButtons) button = nullptr;
    fItemScroll = nullptr;
    fPaneScroll = nullptr;
}

// Gives null for a type outside the table and for a slot that is empty, as all are after Stop.
// Callers have to check the result.
AnimatedButton* UISubScene::Button(CommandType type) const {
    return type >= 0 && type < kCommandCount ? fButtons[type] : nullptr;
}

// --- the project, the pane and the selection ----------------------------------------------------

void UISubScene::SetProject(ProjectDocument* document) {
    if (!document) {
        // A count of 1 hides the item scroller, and Clear hides the pane scroller, so without a
        // document neither offers a step.
        if (fItemScroll) fItemScroll->SetCount(1);
        if (fPaneScroll) fPaneScroll->Clear();
        return;
    }
    if (fItemScroll) {
        const int32_t items = document->ItemCount();
        // The scroller counts in 16 bits. A document of 40000 items is cut to 32767, where a plain
        // cast would give a negative count.
        fItemScroll->SetCount(static_cast<int16_t>(items > INT16_MAX ? INT16_MAX : items));
    }
    // A document whose table number is -1 leaves the pane scroller empty and hidden.
    if (fPaneScroll) fPaneScroll->SetPanes(document->PaneButtonTable(), document->Pack());
    // The frames keep a copy of the limits they were last handed, so a new project sets them
    // again. The null checks also cover the call from Start, which comes before the frames are
    // made.
    if (fManipulator && Scene()) fManipulator->SetLimits(Scene()->PaneBoxOnStage());
    if (fTextFrame && Scene()) fTextFrame->SetLimits(Scene()->PaneBoxOnStage());
    UpdatePrintEmailButtons();
    HidePanBars();
}

void UISubScene::SetCurrentPane(int16_t item, int16_t pane) {
    // Brings the scrollers in line with what the scene shows. SetCurrent posts no command, so this
    // does not come back as ItemChosen or PaneChosen.
    if (fItemScroll) fItemScroll->SetCurrent(item);
    if (fPaneScroll) fPaneScroll->SetCurrent(pane);
    UpdateZoomButtons();
}

void UISubScene::SelectAsset(Asset* asset) {
    // Each frame takes only its own kind of asset. The text frame takes the
    // selection before the palette opens, so that a text palette finds the
    // text's in-place editor.
    if (fManipulator) fManipulator->SetAsset(asset);
    if (fTextFrame) fTextFrame->SetAsset(asset);
    ChangeToolPalette(asset);
}

Asset* UISubScene::SelectedAsset() const {
    // The selection is not stored here; it is whatever asset one of the two frames holds, with the
    // selection frame asked first.
    if (Asset* asset = fManipulator ? fManipulator->TheAsset() : nullptr) return asset;
    return fTextFrame ? fTextFrame->TheAsset() : nullptr;
}

// Replaces the open palette with one for the given asset; null just closes it. The palette is
// rebuilt on each call, even for the asset already selected.
void UISubScene::ChangeToolPalette(Asset* asset) {
    DesignScene* scene = Scene();
    // The palette shown closes, keeping its position, and its host goes.
    if (fPalette != nullptr) {
        // Closing comes before the delete and before the position is looked up below, so the next
        // palette can open where this one was left.
        if (auto* palette = dynamic_cast<BaseToolPalette*>(fPalette->ChildScene())) palette->Close();
        delete fPalette;
        fPalette = nullptr;
    }
    // An asset without a visual gets no palette, because each palette is built on that visual.
    if (asset == nullptr || scene == nullptr || asset->Visual() == nullptr) return;

    // The palette of the asset's kind.
    BaseToolPalette* palette = nullptr;
    // Text and calendar assets have palettes of their own; every other kind shares the standard
    // one.
    if (asset->Kind() == kAssetKindText) {
        palette = NewObject<TextManipulatorToolPalette>(scene->ToolTips(), asset->Visual());
    } else if (asset->Kind() == kAssetKindCalendar) {
        palette = NewObject<CalendarToolPalette>(scene->ToolTips(), asset->Visual());
    } else {
        palette = NewObject<StandardManipulatorToolPalette>(scene->ToolTips(), asset->Visual());
    }
    if (palette == nullptr) return;
    palette->SetSoundCallback(UUOwned<DSSoundEffectCallback>(NewObject<SceneSound>(scene)));
    const UUDelta size = palette->Size();
    Application* application = Application::Current();
    ToolPalettePositions* positions = application != nullptr ? application->PalettePositions() : nullptr;
    // The remembered position is looked up by the asset's class and the palette's size. Without an
    // application or its position store, the point comes from the design layout table, with (0, 0)
    // as the fallback.
    UUPoint at = positions != nullptr ? positions->Position(asset->AssetClass(), size)
                                      : TablePoint(MMScriptTable(kDesignLayoutTableID), 0,
                                                   ToolPalettePositions::kDefaultPointColumn, UUPoint(0, 0));
    at = PaletteOpeningPoint(at, size, *asset);
    // Ownership of the palette passes to its host here. The raw pointer is used further down, so a
    // host that could not be made ends the method.
    fPalette = NewObject<PaletteMolecule>(this, UUOwned<MMChildScene>(palette));
    if (fPalette == nullptr) return;
    if (MMEnclosureVisual* host = fPalette->EnclosureVisual()) host->SetPosition(at);

    // A text kept at the pane's other zoom is edited at its own: the zoom
    // toggles, then the text is selected again.
    auto* text = dynamic_cast<TextAsset*>(asset);
    if (text != nullptr && !text->IsAtPaneZoom()) {
        // The zoom has to be posted ahead of the selection. A text already at the pane's zoom
        // skips both, which keeps the second selection from toggling the zoom back.
        MakeClassCommand("Change Zoom cmd", Stage(), this, &UISubScene::ToggleZoom)->Post();
        scene->MakeSelectAssetCommand(asset)->Post();
    }
    palette->SetUndoCallback(scene->MakeUndoSnapshotCallback());
}

// The remembered point moved, when needed, to where the palette covers
// neither the selection (with its handles) nor anything but the pane area
// (so never the options panel or the tool bar's buttons).
UUPoint UISubScene::PaletteOpeningPoint(const UUPoint& wanted, const UUDelta& size, const Asset& asset) {
    constexpr int32_t kHandleRoom = 12;
    const DesignScene* scene = Scene();
    const ::PaneSubScene* pane = scene != nullptr ? scene->PaneSubScene() : nullptr;
    MMEnclosure* toolBar = Enclosure();
    // Without a pane scene or an enclosure there is nothing to measure against, so the wanted
    // point is returned unchanged.
    if (pane == nullptr || toolBar == nullptr) return wanted;
    std::vector<UUBox> keepClear;
    if (const MMVisual* visual = asset.Visual(); visual != nullptr && visual->Enclosure() != nullptr) {
        UUBox selection = visual->Bounds();
        // The bounds are in the coordinates of the asset's own enclosure. They are converted to
        // stage coordinates so they can be compared with the palette's point and the pane area.
        visual->Enclosure()->BoxToStage(selection);
        selection.Inflate(kHandleRoom);
        keepClear.push_back(selection);
    }
    UUPoint stagePoint = wanted;
    // The wanted point is local to the tool bar: it goes to stage coordinates for the search, and
    // the result is converted back before it is returned.
    toolBar->PointToStage(stagePoint);
    UUPoint place = PalettePlace(stagePoint, size, pane->Area(), keepClear);
    toolBar->PointToLocal(place);
    return place;
}

// The frame of the selected asset: the selection frame's, else the text
// frame's; null with nothing selected.
HandleFrameMolecule* UISubScene::SelectionFrame() const {
    // Both frames live as long as the scene runs, so it is the asset they hold, not the pointer,
    // that tells which one is in use.
    if (fManipulator && fManipulator->TheAsset()) return fManipulator;
    if (fTextFrame && fTextFrame->TheAsset()) return fTextFrame;
    return nullptr;
}

void UISubScene::FollowAsset() {
    // Brings the frame in use back onto its asset after the asset has changed; with nothing
    // selected it does nothing.
    if (fManipulator && fManipulator->TheAsset()) {
        fManipulator->Update();
    } else if (fTextFrame && fTextFrame->TheAsset()) {
        // The frame and the in-place editor stay on the text.
        fTextFrame->Layout();
    }
}

void UISubScene::HideHandles() {
    // Works on whichever frame holds the selection, so callers need not know the asset's kind.
    if (HandleFrameMolecule* frame = SelectionFrame()) frame->HideHandles();
}

void UISubScene::ShowHandles() {
    if (HandleFrameMolecule* frame = SelectionFrame()) frame->ShowHandles();
}

// --- buttons ----------------------------------------------------------------------------------

void UISubScene::ShowButton(CommandType type, bool shown) {
    AnimatedButton* button = Button(type);
    if (!button) return;
    if (!shown) {
        button->SetVisibility(MMVisual::kHidden);
        return;
    }
    // A button already on show is left alone; setting it idle again would break off the state it
    // is in, such as a running press.
    if (!button->IsHidden()) return;
    button->SetVisibility(MMVisual::kShown);
    // Hiding forgot the state: a button shown again starts idle rather
    // than in whatever frame it was hidden.
    button->SetState(AnimatedButton::kIdle);
}

void UISubScene::UpdatePrintEmailButtons() {
    DesignScene* scene = Scene();
    // Asked again for each project, since the scene's answers may differ from those Start
    // received.
    ShowButton(kPrintCommand, scene && scene->CanPrint());
    ShowButton(kEmailCommand, scene && scene->CanEmail());
}

void UISubScene::UpdateZoomButtons() {
    ProjectPane* pane = Scene() ? Scene()->CurrentPane() : nullptr;
    // Two equal zooms mean there is nothing to toggle, so both buttons and the pan bars go. With
    // zooms of 50 and 100, a pane at 50 shows the Zoom In button without pan bars, and at 100 it
    // shows Zoom Out with them.
    if (!pane || pane->FirstZoom() == pane->SecondZoom()) {
        ShowButton(kZoomInCommand, false);
        ShowButton(kZoomOutCommand, false);
        HidePanBars();
    } else if (pane->Zoom() != pane->FirstZoom()) {
        ShowButton(kZoomInCommand, false);
        ShowButton(kZoomOutCommand, true);
        // Builds the bars anew on each call, which puts their thumbs back in the middle.
        BuildPanBars();
    } else {
        ShowButton(kZoomInCommand, true);
        ShowButton(kZoomOutCommand, false);
        HidePanBars();
    }
}

// Finds the table entry by type and queues its target with the design scene instead of calling it,
// so the work does not run inside the button's own command. A type without an entry, or a missing
// scene, does nothing.
void UISubScene::RunToolBarCommand(CommandType type) {
    int32_t count = 0;
    const ToolButton* buttons = ToolButtons(count);
    for (int32_t i = 0; i < count; ++i) {
        if (buttons[i].fType != type) continue;
        if (Scene()) Scene()->QueueToolBarCommand(MakeClassCommand(buttons[i].fQueuedName, Stage(), this,
                                                                   buttons[i].fTarget));
        return;
    }
}

void UISubScene::ResetButton(CommandType type) {
    // Stop empties the button slots, so a command that ends after it finds no button here. The
    // stage's switch hold is then cleared directly.
    if (AnimatedButton* button = Button(type)) {
        button->ResetToIdle();
    } else if (Stage()) {
        Stage()->ClearSwitchHold();
    }
}

void UISubScene::OpenProject() {
    // The button is looked up again after the work and not held across it, since its slot may have
    // been emptied meanwhile. The other methods of this group follow the same order.
    if (Scene()) Scene()->Open();
    ResetButton(kOpenCommand);
}

void UISubScene::EmailProject() {
    if (Scene()) Scene()->EmailPane();
    ResetButton(kEmailCommand);
}

void UISubScene::PrintProject() {
    if (Scene()) Scene()->Print();
    ResetButton(kPrintCommand);
}

void UISubScene::SaveProject() {
    // The result is dropped: the button returns to idle whether or not the project was saved.
    if (Scene()) (void)Scene()->Save();
    ResetButton(kSaveCommand);
}

void UISubScene::ClearProject() {
    if (Scene()) Scene()->ClearPane();
    ResetButton(kClearCommand);
}

void UISubScene::UndoLastAction() {
    if (Scene()) Scene()->Undo();
    ResetButton(kUndoCommand);
}

// Serves both zoom buttons and the command ChangeToolPalette posts, so it cannot tell which
// button, if any, was clicked. It clears the stage's switch hold itself instead of calling
// ResetButton.
void UISubScene::ToggleZoom() {
    if (Scene()) (void)Scene()->ChangeZoom();
    if (Stage() && Stage()->SwitchHold()) Stage()->ClearSwitchHold();
}

bool UISubScene::AskToSaveChanges(int32_t buttons, bool stopOnFailedSave) {
    DesignScene* scene = Scene();
    // True means the caller may go on, which is also the answer when there is no scene to ask.
    return scene == nullptr || scene->AskToSaveChanges(buttons, stopOnFailedSave);
}

void UISubScene::NewProject() {
    (void)AskToSaveChanges(AFMessageBox::kButtonsYesNo, false);
    DesignScene* scene = Scene();
    if (!scene) return;
    // The options state is marked before the category page is opened, so the page is not entered
    // with the state still counted as current.
    scene->MarkOptionsStateStale();
    (void)scene->ShowCategoryPage();
}

void UISubScene::ExitProject() {
    // Released before the question, so that a cancelled exit, which returns on the next line, does
    // not leave the hold in place.
    if (Stage()) Stage()->ClearSwitchHold();
    // Unlike NewProject, this offers Cancel and stops on a failed save; either way the credits are
    // not shown and the project stays open.
    if (!AskToSaveChanges(AFMessageBox::kButtonsYesNoCancel, true)) return;
    // Credits come from the themed stage; on any other kind of stage the command ends here.
    auto* themed = dynamic_cast<VantorStage*>(Stage());
    if (!themed) return;
    const UUOwned<MMCommand> credits = themed->MakeCreditsSceneCommand();
    if (credits.IsSet()) credits->Post();
}

void UISubScene::ItemChosen(short item) {
    DesignScene* scene = Scene();
    if (!scene) return;
    // The pane being left goes back to its first zoom while it is still the current one; after the
    // change CurrentPane would return the new pane.
    if (ProjectPane* pane = scene->CurrentPane()) pane->SetZoom(pane->FirstZoom());
    // An item with fewer panes than the pane index shows its first pane.
    const ProjectDocument* document = scene->Document();
    // An index outside the document gives null, and the choice is then left to ShowItem.
    const ProjectItem* next = document && item >= 0 && item < document->ItemCount() ? document->Item(item) : nullptr;
    // With pane index 2, an item of two panes opens at its pane 0, while one of three panes goes
    // through ShowItem.
    if (next && scene->PaneIndex() >= next->PaneCount()) {
        scene->ShowPane(item, 0);
    } else {
        scene->ShowItem(item);
    }
    // A step the design scene could not show leaves the scroller on the
    // item shown.
    if (fItemScroll && scene->ItemIndex() != item) fItemScroll->SetCurrent(scene->ItemIndex());
}

void UISubScene::PaneChosen(short pane) {
    DesignScene* scene = Scene();
    if (!scene) return;
    // As in ItemChosen, the zoom is reset before the change, while CurrentPane still returns the
    // pane being left.
    if (ProjectPane* current = scene->CurrentPane()) current->SetZoom(current->FirstZoom());
    scene->ShowPaneOfItem(pane);
}

// --- pan bars ---------------------------------------------------------------------------------

void UISubScene::BuildPanBars() {
    // Makes a bar and an arrow picture for each direction the view can scroll in. The width and
    // height of the scroll limits become the bars' ranges, and their left and top the bases
    // PanView adds back.
    PaneSubScene* paneScene = Scene() ? Scene()->PaneSubScene() : nullptr;
    if (!paneScene) return;
    const UUBox limits = paneScene->ScrollLimits();
    const int32_t width = limits.Width();
    const int32_t height = limits.Height();
    // Ties one direction's size and table to the members it fills. The references let the loop
    // below write straight into the scene's fields for both directions.
    struct Side {
        int32_t fSize;
        const PanBar& fBar;
        UUOwned<PictureScrollBarMolecule>& fMolecule;
        UUOwned<MMPictureMolecule>& fArrow;
        int32_t& fBase;
        int32_t fBaseValue;
    };
    const Side sides[] = {{height, kVerticalPanBar, fVerticalBar, fVerticalArrow, fVerticalBase, limits.fTop},
                          {width, kHorizontalPanBar, fHorizontalBar, fHorizontalArrow, fHorizontalBase, limits.fLeft}};
    for (const Side& side : sides) {
        // A direction with no room to scroll gets no new bar.
        if (side.fSize <= 0) continue;
        const PanBar& bar = side.fBar;
        // The pair from an earlier zoom is released before its replacement is made.
        side.fArrow.Reset();
        side.fMolecule.Reset();
        auto* arrow = NewObject<MMPictureMolecule>(this, bar.fArrowPicture, bar.fArrowPosition, 0);
        // Takes the molecule out of the scene's ownership, leaving the holder set on the next line
        // as its one owner; the bar below is treated alike.
        if (arrow) arrow->SetOwnedByScene(0);
        side.fArrow.Set(arrow);
        UUOwned<PictureScrollBarVisual> visual(NewObject<PictureScrollBarVisual>(
            bar.fTrackBox, bar.fPictures[0], bar.fPictures[1], bar.fPictures[2], bar.fPictures[3], bar.fPictures[4],
            bar.fPictures[5], bar.fTrackPicture, 0));
        if (!visual.IsSet()) continue;
        auto* molecule = NewObject<PictureScrollBarMolecule>(this, visual, 0);
        if (!molecule) continue;
        molecule->SetOwnedByScene(0);
        side.fMolecule.Set(molecule);
        // Both bars run the same method, which reads both positions, so moving one keeps the other
        // direction where it is.
        molecule->SetCommand(MakeClassCommand(bar.fCommandName, Stage(), this, &UISubScene::PanView));
        molecule->SetSound(EditionScrollBarSound());
        side.fBase = side.fBaseValue;
        molecule->SetRange(side.fSize);
        // A range of 250 gives a line step of 2, a page of 25 and a starting position of 125, the
        // middle.
        molecule->SetLineStep(side.fSize / 100);
        molecule->SetPageSize(side.fSize / 10);
        molecule->SetPosition(side.fSize / 2);
        if (arrow) arrow->SetVisibility(MMVisual::kShown);
        molecule->SetVisibility(MMVisual::kShown);
    }
}

// Hides the bars without releasing them. PanView relies on the hidden state to leave them out, and
// BuildPanBars or Stop releases them later.
void UISubScene::HidePanBars() {
    if (fVerticalBar.IsSet()) fVerticalBar->SetVisibility(MMVisual::kHidden);
    if (fHorizontalBar.IsSet()) fHorizontalBar->SetVisibility(MMVisual::kHidden);
    if (fVerticalArrow.IsSet()) fVerticalArrow->SetVisibility(MMVisual::kHidden);
    if (fHorizontalArrow.IsSet()) fHorizontalArrow->SetVisibility(MMVisual::kHidden);
}

void UISubScene::PanView() {
    DesignScene* scene = Scene();
    if (!scene) return;
    // The selection is dropped before the view moves, so no frame or palette has to follow it.
    scene->SelectAsset(nullptr);
    // A bar left hidden from an earlier zoom of another pane does not count.
    PictureScrollBarMolecule* horizontal =
        fHorizontalBar.IsSet() && !fHorizontalBar->IsHidden() ? fHorizontalBar.Get() : nullptr;
    PictureScrollBarMolecule* vertical = fVerticalBar.IsSet() && !fVerticalBar->IsHidden() ? fVerticalBar.Get() : nullptr;
    if (horizontal) {
        if (horizontal->Range() <= 0) return;
        // The bar runs opposite to the view's coordinate. With a base of -100 and a range of 200,
        // position 0 gives 100, the middle position 100 gives 0, and position 200 gives -100.
        const int32_t x = fHorizontalBase + horizontal->Range() - horizontal->Position();
        if (vertical) {
            if (vertical->Range() <= 0) return;
            const int32_t y = fVerticalBase + vertical->Range() - vertical->Position();
            scene->ScrollPaneView(x, y, kScrollBoth);
        } else {
            scene->ScrollPaneView(x, 0, PaneSubScene::kScrollHorizontal);
        }
    } else if (vertical && vertical->Range() > 0) {
        // The same reversal as above, for a view that scrolls vertically alone; the 0 fills the
        // unused horizontal place.
        const int32_t y = fVerticalBase + vertical->Range() - vertical->Position();
        scene->ScrollPaneView(0, y, PaneSubScene::kScrollVertical);
    }
}

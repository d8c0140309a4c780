#include "zibs/design/DesignScene.h"

#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "zibs/design/FontDropDown.h"
#include "zibs/design/MonitorList.h"
#include "zibs/pages/CalendarNames.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/scenes/AnimatedArrowButton.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/AnimatedScrollThumb.h"
#include "zibs/scenes/EventManager.h"
#include "zibs/scenes/HotSpotVisuals.h"
#include "zibs/scenes/SceneServices.h"
#include "zibs/scenes/TabAssets.h"

#include <new>

namespace zibs {

namespace {

// Kept across a visit to the preview scene (see SetKeepState).
bool gKeepState = false;
bool gUseViewer = true;
// The refusal sound, process-wide: the page molecule plays it as well.
int32_t gRefusalSound = -1;
// The started scene, which a kind-20 page's layout tells its orientation.
DesignScene* gStartedScene = nullptr;
// The scene whose screen the page texts follow (the last one made).
DesignScene* gTextScene = nullptr;

void SwitchStartedSceneTabs(int32_t orientation) {
    if (gStartedScene != nullptr) gStartedScene->SwitchAssetTabs(orientation);
}

// The photo choosers' values: the photo of the page the started scene
// shows (its page molecule's, else the project's current page).
bool ReadStartedScenePhoto(PhotoChooserValues& values) {
    if (gStartedScene == nullptr) return false;
    const PaneMolecule* molecule = gStartedScene->PageMolecule();
    const Pane* pane = molecule != nullptr && molecule->GetPane() != nullptr ? molecule->GetPane()
                                                                             : TheProject().CurrentPane();
    const auto* photo =
        pane != nullptr ? dynamic_cast<const PhotoAsset*>(pane->FindAssetOfKind(Pane::kPrintPhotoSlot, true)) : nullptr;
    if (photo == nullptr) return false;
    values.contrast = photo->Contrast();
    values.brightness = photo->Brightness();
    values.scalePercent = photo->ScalePercent();
    return true;
}

// The string leaf whose first text names the face an empty text box starts
// with.
constexpr int32_t kDefaultFaceLeaf = 375;

constexpr int16_t kDesignLeafKind = 28;
constexpr int16_t kIndexLeafKind = 4;
constexpr int32_t kSeparatorLength = 31;
constexpr uint8_t kCtrlO = 15;
constexpr uint8_t kCtrlP = 16;
constexpr uint8_t kCtrlS = 19;
constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCtrlQ = 17;
constexpr int32_t kUndoEvent = 39;
// Stage commands.
constexpr int32_t kTwainPictureReady = 62;
constexpr int32_t kTwainShutDown = 65;
constexpr int32_t kDeleteKey = 1000;
constexpr int32_t kBackspaceKey = 1001;
constexpr int32_t kFirstArrowKey = 1009;
constexpr int32_t kLastArrowKey = 1012;
// The calendar projects' kinds.
constexpr int32_t kCalendarKind = 6;
constexpr int32_t kSecondCalendarKind = 7;
// The asset kinds of texts.
constexpr int32_t kTextKind = 3;
constexpr int32_t kSecondTextKind = 11;

} // namespace

// --- The design-screen leaf index ----------------------------------------------------------------

void DesignScreenIndex::Read(ScriptedLeafID indexLeaf) {
    leaves.fill(kNoLeaf);
    separator.clear();
    const DesignLeaf index(indexLeaf, kIndexLeafKind);
    if (index.RowCount() == 0) return;
    const ScriptedLeafID separatorLeaf = index.Leaf(2);
    if (separatorLeaf != kNoLeaf) {
        separator = LoadScriptText(separatorLeaf);
        if (separator.size() > static_cast<size_t>(kSeparatorLength)) separator.resize(kSeparatorLength);
    }
    const int32_t count = index.Count(3);
    for (int32_t i = 0; i < count; ++i) {
        const ScriptedLeafID leaf = index.Leaf(3, i);
        if (leaf == kNoLeaf) continue;
        const DesignLeaf design(leaf, kDesignLeafKind);
        if (!design.HasTag(0)) continue;
        const int32_t kind = design.Long(0);
        if (kind < 0 || kind >= kKindCount) continue;
        if (leaves[static_cast<size_t>(kind)] == kNoLeaf) leaves[static_cast<size_t>(kind)] = leaf;
    }
}

// --- Construction --------------------------------------------------------------------------------

DesignScene::DesignScene(MMStage* stage) : BaseScene(stage, kDesignThreadOrder) {
    fTabSceneLeaves.fill(kNoLeaf);
    fIndex.Read(kIndexLeaf);
    // The page's texts, wherever they are drawn, size their letters in
    // this screen's units and start empty boxes with the script's face.
    gTextScene = this;
    SetDesignScreenMapper(&MapPaneToDesignScreen);
    TXTAsset::SetDefaultFaceLeaf(kDefaultFaceLeaf);
}

DesignScene::~DesignScene() {
    if (gStartedScene == this) {
        SetAssetTabSwitcher(nullptr);
        SetPhotoValuesReader(nullptr);
        gStartedScene = nullptr;
    }
    if (gTextScene == this) {
        SetDesignScreenMapper(nullptr);
        TXTAsset::SetDefaultFaceLeaf(kNoLeaf);
        gTextScene = nullptr;
    }
    // The molecules the arrays point to went with the scene's molecules.
    FreeButtons(&fStandingButtons, false);
    FreeButtons(&fTabButtons, false);
    FreePictures(&fTabPictures, false);
    FreeVisuals(&fTabTexts, false);
    FreeButtons(&fLayoutButtons, false);
    FreePictures(&fLayoutPictures, false);
    FreeVisuals(&fLayoutTexts, false);
    for (auto& tab : fFixedTabs) tab.reset();
    for (auto& tab : fFurtherTabs) tab.reset();
    fPageFrame = nullptr;
    DeleteTrack();
    delete fThumb;
    fThumb = nullptr;
    if (fAmbient) fAmbient->StopIfScheduled();
    fAmbient.reset();
    delete fBackArrow;
    delete fForwardArrow;
    fBackArrow = fForwardArrow = nullptr;
    if (fScrollManager) {
        fScrollManager->SetBackArrow(nullptr);
        fScrollManager->SetForwardArrow(nullptr);
        fScrollManager->SetThumb(nullptr);
        fScrollManager->StopIfScheduled();
    }
    fScrollManager.reset();
}

Project& DesignScene::TheProjectOfScene() const { return TheProject(); }

void DesignScene::SetKeepState(bool keep) { gKeepState = keep; }
bool DesignScene::KeepState() { return gKeepState; }
void DesignScene::SetUseViewer(bool use) { gUseViewer = use; }

// --- Layout --------------------------------------------------------------------------------------

void DesignScene::LoadLayout() {
    // 1.
    fDesignLeaf = fIndex.LeafOfKind(TheProjectOfScene().GetKind());
    const DesignLeaf design(fDesignLeaf, kDesignLeafKind);
    // 2.
    fPortraitArea = design.FindRowBox(1, 0, 0);
    fLandscapeArea = design.FindRowBox(2, 0, 0);
    for (int16_t i = 0; i < 4; ++i) fLayoutShorts[static_cast<size_t>(i)] = design.Short(static_cast<int16_t>(3 + i));
    // 3.
    if (!gKeepState && design.HasTag(7)) fCurrentTab = design.Long(7);
    // 4.
    fFrameLayer = design.Short(8);
    fRefusalSound = design.HasTag(9) ? design.Long(9) : -1;
    gRefusalSound = fRefusalSound;
    fHoverCursor = CursorById(design.Long(10));
    fDragCursor = CursorById(design.Long(11));
    fPageLayoutSelector = design.Long(12);
    if (design.HasTag(27)) fSelectedFurtherTab = design.Long(27);
    fTabKindsLeaf = design.Leaf(26);
    // 5. Existing models are kept.
    if (!fFixedTabs[0]) fFixedTabs[0].reset(new (std::nothrow) TabAssets(design.Leaf(13)));
    if (!fFixedTabs[1]) fFixedTabs[1].reset(new (std::nothrow) TabAssets(design.Leaf(14)));
    // 6. Projects of kind 19 keep their further tab one place later, where
    // tab 0 finds it.
    const DesignLeaf further(design.Leaf(15), 1);
    int32_t n = further.Count(0);
    if (n > 1) n = 1;
    fFurtherTabCount = static_cast<int16_t>(n);
    const int32_t shift = TheProjectOfScene().GetKind() == 19 ? 1 : 0;
    for (int32_t i = 0; i < n; ++i) {
        fFurtherTabs[static_cast<size_t>(i + shift)].reset(new (std::nothrow) TabAssets(further.Leaf(0, i)));
    }
    // 7. Tab 0's scene leaf is tag 22; tabs 1 to 6 are tags 16 to 21.
    fTabSceneLeaves[0] = design.Leaf(22);
    for (int32_t t = 1; t < kTabCount; ++t) fTabSceneLeaves[static_cast<size_t>(t)] = design.Leaf(static_cast<int16_t>(15 + t));
    // 8.
    if (fDesignLeaf != kNoLeaf) BuildFromLeaf(design.Leaf(23), &fLayoutButtons, &fLayoutPictures, nullptr, &fLayoutTexts);
    // 9.
    for (int32_t i = 0; i < 2; ++i) {
        const PictureLeaf frame(design.Leaf(static_cast<int16_t>(24 + i)));
        PageFramePicture& record = i == 0 ? fPortraitFrame : fLandscapeFrame;
        record.picture = frame.HasTag(0) ? frame.PictureID() : -1;
        record.position = frame.Position();
        record.layer = static_cast<int16_t>(frame.Layer());
    }
    // 10.
    ShowPageFrame();
    // 11. The layout button of event 44 whose value is the selector shows;
    // the page layouts themselves come with the project operations.
    if (fPageLayoutSelector == 1 || fPageLayoutSelector == 2) {
        FindMoleculePart(fLayoutButtons, kEventOrientation, fPageLayoutSelector, false, 0);
        FindMoleculePart(fLayoutButtons, kEventOrientation, 3 - fPageLayoutSelector, true, 0);
    }
    // 12. Of the two side buttons only the second side's is offered.
    FlipSideButtons();
    // 13.
    if (!gUseViewer) FindMoleculePart(fLayoutButtons, kEventEmail, -1, true, 0);
    // 14.
    ShowPageLabel();
}

void DesignScene::UnloadLayout() {
    for (auto& tab : fFixedTabs) tab.reset();
    for (auto& tab : fFurtherTabs) tab.reset();
    fTabSceneLeaves.fill(kNoLeaf);
    FreeButtons(&fLayoutButtons, true);
    FreeButtons(&fStandingButtons, true);
    FreePictures(&fLayoutPictures, true);
    FreeVisuals(&fLayoutTexts, true);
    FreeButtons(&fTabButtons, true);
    FreePictures(&fTabPictures, true);
    FreeVisuals(&fTabTexts, true);
    delete fPageFrame;
    fPageFrame = nullptr;
}

// --- Start and stop ------------------------------------------------------------------------------

void DesignScene::Start() {
    // 1. The page's texts are laid out and drawn through the scene's
    // rich-text control.
    BaseScene::Start();
    SetDrawingTextProxy(dynamic_cast<TSMRichTextProxyMolecule*>(RichTextProxy()));
    // 2, 3. The system clipboard is not the scene's to empty here, and the
    // scanner session starts with the photo operations.
    // The calendars' month and weekday names come from the disc; the first
    // design screen of the run loads them for the program.
    if (TheCalendarNames().MonthName(1)[0] == '\0') loadCalendarNames();
    // 4.
    StartDelayThread();
    // 5.
    if (fScrollManager) {
        fScrollManager->StopIfScheduled();
        fScrollManager.reset();
    }
    fScrollManager.reset(new (std::nothrow) DSScrollBarEventManager(Stage()));
    if (fScrollManager) {
        fScrollManager->Activate();
        fScrollManager->SetScene(this);
    }
    // 6.
    if (!gKeepState) fSavedPositions.fill(0);
    gStartedScene = this;
    SetAssetTabSwitcher(&SwitchStartedSceneTabs);
    SetPhotoValuesReader(&ReadStartedScenePhoto);
    // 7.
    LoadLayout();
    // 8.
    BuildFromLeaf(kStandingButtonsLeaf, &fStandingButtons, nullptr, nullptr, nullptr);
    // 9.
    ShowPane(TheProjectOfScene().CurrentPaneIndex(), -1);
    // 10.
    ShowCalendarDate();
    // 11.
    SwitchTab(fCurrentTab, true);
    // 12.
    UUOwned<MMVisual> white(new (std::nothrow) MMSolidBoxVisual(kFullSceneBox, MMColor::MMColorFromRGB(255, 255, 255), 0));
    if (white.IsSet()) fWhiteBox = new (std::nothrow) MMVisualMolecule(this, white);
    // 13.
    gKeepState = false;
    // 14.
    const int32_t slot = ScrollSlotOfTab(fCurrentTab);
    if (fScrollManager && slot >= 0) PostToManager(DSScrollBarEventManager::kSetPosition, fSavedPositions[static_cast<size_t>(slot)]);
    // 15.
    if (Stage() != nullptr && Stage()->StageControl() != nullptr) Stage()->StageControl()->FlushInput();
}

void DesignScene::Stop() {
    // 1.
    SaveScrollPosition();
    // 2, 5, 10. The delay thread, the font list and the text editor.
    StopTextEditing();
    // 3.
    UnloadLayout();
    // 4. The dialog's molecule goes with the scene's molecules.
    fPhotoDialog.Forget();
    // 6.
    DeleteTrack();
    // 7.
    delete fBackArrow;
    delete fForwardArrow;
    fBackArrow = fForwardArrow = nullptr;
    delete fThumb;
    fThumb = nullptr;
    // 8.
    if (fScrollManager) {
        fScrollManager->SetBackArrow(nullptr);
        fScrollManager->SetForwardArrow(nullptr);
        fScrollManager->SetThumb(nullptr);
        fScrollManager->Terminate();
        fScrollManager->StopIfScheduled();
        fScrollManager.reset();
    }
    // 9.
    if (fAmbient) {
        fAmbient->Terminate();
        fAmbient->StopIfScheduled();
        fAmbient.reset();
    }
    if (gStartedScene == this) {
        SetAssetTabSwitcher(nullptr);
        SetPhotoValuesReader(nullptr);
        gStartedScene = nullptr;
    }
    // 11, 12.
    delete fPageMolecule;
    fPageMolecule = nullptr;
    SetDrawingTextProxy(nullptr);
    BaseScene::Stop();
    fWhiteBox = nullptr;
}

int32_t DesignScene::ScrollSlotOfTab(int32_t tab) {
    switch (tab) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 0: return 3;
    case 6: return 4;
    default: return -1;
    }
}

int32_t DesignScene::SavedScrollPosition(int32_t tab) const {
    const int32_t slot = ScrollSlotOfTab(tab);
    return slot >= 0 ? fSavedPositions[static_cast<size_t>(slot)] : 0;
}

void DesignScene::SaveScrollPosition() {
    const int32_t slot = ScrollSlotOfTab(fCurrentTab);
    if (fScrollManager && slot >= 0) fSavedPositions[static_cast<size_t>(slot)] = fScrollManager->GetPosition();
}

void DesignScene::PostToManager(int32_t kind, int32_t value) {
    if (fScrollManager) fScrollManager->PostEvent(kind, Pair(0, 0), value);
}

// --- Events --------------------------------------------------------------------------------------

void DesignScene::HandleEvent(EventEnum event, int32_t value) {
    if (GetOverlayDepth() > 0 && event != 0 && event != kEventNothing) PushMouseOverlay(false);
    switch (event) {
    case kEventNothing:
    case kEventSlotArrow:
    case 52:
    case 53:
    case 60:
    case 67:
    case 50:
        return;
    case kEventCountdown:
        fCountdownArmed = true;
        return;
    case kEventTurnPage:
        TurnPage(value);
        return;
    case kEventScrollTab:
        ScrollTabTo(value);
        return;
    case kEventSwitchTab:
        SwitchTab(value, false);
        return;
    case kEventFurtherTab:
        SelectFurtherTab(value);
        return;
    case kEventPickSlot:
        PickSlot(value);
        return;
    case kEventEditText:
        BeginTextEditing(kTextKind, true);
        return;
    case kEventGetPhotos:
        PostShowPhoto();
        return;
    case kEventTextFace: {
        // The font list's choice: the value is its row.
        const FontDropDown* list = FontList();
        SetTextFace(list != nullptr ? list->FaceName(value) : nullptr);
        return;
    }
    case kEventTextSize:
        SetTextSize(value);
        return;
    case kEventTextStyle:
        SetTextStyle(value);
        return;
    case kEventTextColor:
        SetTextColor(value);
        return;
    case kEventTextAlignment:
        SetTextAlignment(value);
        return;
    case kEventDeleteAsset:
        DeleteSelected();
        return;
    case kEventPhotoStep:
        AdjustPhoto(value);
        return;
    case kEventContrast:
        SetPhotoContrast(value);
        return;
    case kEventBrightness:
        SetPhotoBrightness(value);
        return;
    case kEventScale:
        SetPhotoScale(value);
        return;
    case kEventMonth:
        StepMonth(value);
        return;
    case kEventYear:
        StepYear(value);
        return;
    case kEventPlacePhoto:
        // A picture cannot travel in an event's 32-bit value: the dialog
        // hands it over through PlacePhoto, and a bare event 66 is ignored.
        return;
    // The deferred project operations: text editing ends first.
    case kEventOpen:
        DelayCall(&DesignScene::OpenProject);
        return;
    case kEventPrint:
        DelayCall(&DesignScene::PrintProjectCommand);
        return;
    case kEventSave:
        DelayCall(&DesignScene::SaveProjectCommand);
        return;
    case kEventEmail:
        DelayCall(&DesignScene::MailProjectCommand);
        return;
    case kEventLeave:
    case kEventLeaveToo:
        DelayCall(&DesignScene::GoToPickAProject);
        return;
    case kEventClear:
        DelayCall(&DesignScene::ClearProject);
        // A folded project whose first-side button is offered turns back to
        // its first side.
        if (IsTwoSidedKind(TheProjectOfScene().GetKind()) && !IsFirstSideHidden()) ShowSide(kEventFirstSide);
        return;
    // The page commands.
    case kEventNextLayout:
        NextPageLayout();
        return;
    case kEventPreview:
        GoToPreview();
        return;
    case kEventFirstSide:
    case kEventSecondSide:
        ShowSide(event);
        return;
    case kEventCopyPage:
        CopyPageToNext();
        return;
    default:
        BaseScene::HandleEvent(event, value);
        return;
    }
}

bool DesignScene::IsCalendarProject() const {
    const int32_t kind = TheProjectOfScene().GetKind();
    return kind == kCalendarKind || kind == kSecondCalendarKind;
}

// --- The Get Photos dialog -----------------------------------------------------------------------

void DesignScene::ShowGetPhotoDialog() {
    if (IsEditingText()) EndTextEditing();
    fPhotoDialog.Show();
    // A dialog whose leaf gave no buttons (a disc without it) could never be
    // closed and would hold the screen's input: it stays hidden.
    const GetPhotoDialog* dialog = fPhotoDialog.Dialog();
    if (dialog == nullptr || dialog->Buttons().empty()) fPhotoDialog.Hide();
}

void DesignScene::CloseGetPhotoDialog() {
    fPhotoDialog.Hide();
    ResetGetPhotoButton();
}

void DesignScene::ResetGetPhotoButton() {
    BaseButton* button = FindMolecule(fLayoutButtons, kEventCopyPage, -1, 0);
    if (button == nullptr) button = FindMolecule(fStandingButtons, kEventCopyPage, -1, 0);
    if (button == nullptr || button->Kind() != BaseButton::kAnimatedButton) return;
    auto* animated = static_cast<AnimatedButtonMolecule*>(button);
    animated->SetEnabled(true, false);
    animated->ShowIdle();
}

void DesignScene::PlacePhoto(CDibPtr picture, const std::string&) {
    if (!picture) return;
    Pane* pane = fPageMolecule != nullptr ? fPageMolecule->GetPane() : TheProjectOfScene().CurrentPane();
    if (pane == nullptr) return;
    // The page molecule is made anew below: an editor over it goes first.
    if (IsEditingText()) EndTextEditing();
    // The photo takes a use of its own; the event's goes with `picture`.
    pane->SetPhotoPicture(Pane::kPrintPhotoSlot, picture.get(), true);
    ShowPane(TheProjectOfScene().CurrentPaneIndex(), -1);
    if (fPageMolecule != nullptr) fPageMolecule->HighlightSlot(Pane::kBannerSlot);
    UpdatePhotoButtons();
}

void DesignScene::AddElapsedTime(int32_t milliseconds) {
    if (!fCountdownArmed) return;
    fCountdownTotal += milliseconds;
    if (fCountdownTotal < 1000) return;
    fCountdownArmed = false;
    AskAndLeave();
}

bool DesignScene::Command(int32_t code) {
    // 1.
    if (GetOverlayDepth() > 0) return true;
    // 2. The open font list takes its keys; everything else waits.
    if (FontDropDown* list = FontList(); list != nullptr && !list->IsClosed()) {
        if (code == FontDropDown::kChooseKey || code == FontDropDown::kChooseKey2 || code == FontDropDown::kUpKey ||
            code == FontDropDown::kDownKey)
            list->HandleKey(code);
        return true;
    }
    // 3, 4. The scanner's results close the Get Photos dialog (and place the
    // acquired picture).
    if (code == kTwainPictureReady || code == kTwainShutDown) {
        fPhotoDialog.Command(code);
        return true;
    }
    // 5.
    if (code == kDeleteKey || code == kBackspaceKey) {
        if (!IsEditingText()) return true;
        TheProjectOfScene().MarkChanged();
        const bool handled = BaseScene::Command(code);
        UpdateStyleControls();
        return handled;
    }
    // 6.
    if (code >= kFirstArrowKey && code <= kLastArrowKey) {
        if (!IsEditingText()) return true;
        const bool handled = BaseScene::Command(code);
        UpdateStyleControls();
        return handled;
    }
    // 7.
    return BaseScene::Command(code);
}

bool DesignScene::KeyDown(uint32_t key) {
    // 1, 2.
    if (GetOverlayDepth() > 0) return true;
    if (const FontDropDown* list = FontList(); list != nullptr && !list->IsClosed()) return true;
    const MMKeyEvent keyEvent = MMKeyEvent::MMKeyEventFromPayload(key);
    const bool character = !keyEvent.IsSpecialKey() && keyEvent.fSecondCharacter == 0;
    // 3.
    if (character) {
        switch (keyEvent.fCharacter) {
        case kCtrlO: HandleEvent(kEventOpen, 0); return true;
        case kCtrlP: HandleEvent(kEventPrint, 0); return true;
        case kCtrlS: HandleEvent(kEventSave, 0); return true;
        case kCtrlZ: HandleEvent(kUndoEvent, 0); return true;
        case kLineFeed:
        case kCtrlQ: BaseScene::KeyDown(key); return true;
        default: break;
        }
    }
    // 5. The first character typed on a page with a text starts editing it.
    if (!IsEditingText() && !keyEvent.IsSpecialKey() && Stage() != nullptr && !Stage()->IsMouseHeld() &&
        fPageMolecule != nullptr) {
        Pane* pane = TheProjectOfScene().CurrentPane();
        int32_t kind = -1;
        if (pane != nullptr) {
            if (pane->FindAssetOfKind(kTextKind, false) != nullptr) kind = kTextKind;
            else if (pane->FindAssetOfKind(kSecondTextKind, false) != nullptr) kind = kSecondTextKind;
        }
        const int32_t selected = fPageMolecule->SelectedSlot();
        if (selected == kTextKind || selected == kSecondTextKind) kind = selected;
        if (kind != -1) {
            if (fCurrentTab != kTextTab) SwitchTab(kTextTab, false);
            BeginTextEditing(kind, true);
            if (MMRichTextProxyMolecule* editor = GetEditedText()) editor->TakeFocus();
        }
    }
    // 6.
    return BaseScene::KeyDown(key);
}

void DesignScene::PlayRefusalSound() { CurrentSceneServices().PlayEffect(fRefusalSound); }

void DesignScene::SelectFontByName(const std::string& face) {
    if (FontList() != nullptr) FontList()->SelectByName(face.c_str());
}

// --- The stage's drawing depth -------------------------------------------------------------------

int32_t StageDrawingDepth() {
    static const int32_t depth = [] {
        MonitorList monitors;
        const int32_t bits = monitors.MonitorDepth(ChosenMonitorNumber());
        return bits > 0 && bits <= 8 ? 8 : 32;
    }();
    return depth;
}

} // namespace zibs

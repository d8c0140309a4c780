// The design scene's tabs, slots and page on screen, and the tab scroll bar.
#include "zibs/design/DesignScene.h"

#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "foundation/MMCommand.h"
#include "zibs/Agent.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/scenes/AnimatedArrowButton.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/AnimatedScrollThumb.h"
#include "zibs/scenes/EventManager.h"
#include "zibs/scenes/HotSpotVisuals.h"
#include "zibs/scenes/ItemMolecules.h"
#include "zibs/scenes/TabAssets.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace zibs {

namespace {

// Inclusive bound: SwitchTab tries the button numbers 0 to 12 and passes over each one without an
// animated button.
constexpr int32_t kLastTabButton = 12;
constexpr int32_t kPhotoSampleTab = 0;
constexpr int32_t kFurtherArtTab = 4;
constexpr int32_t kSecondFixedTab = 2;
// Has to agree with the kind TabHasKind accepts for tab 2, since SwitchAssetTabs looks for the
// page's asset by this number.
constexpr int32_t kTab2SlotKind = 2;
// The scroll bar's range and the pop-ups a newly placed photo starts with.
constexpr int32_t kPhotoScale = 100;
constexpr int32_t kPhotoBrightness = 50;
constexpr int32_t kPhotoContrast = 50;
constexpr int32_t kStepCursor = 800;
constexpr int32_t kScrollOrder = 100;

using Manager = DSScrollBarEventManager;

// The kind tag is tested before the static cast, so a missing button and a button of another class
// both come back as null and callers need a single test.
AnimatedButtonMolecule* AsAnimated(BaseButton* button) {
    return button != nullptr && button->Kind() == BaseButton::kAnimatedButton
               ? static_cast<AnimatedButtonMolecule*>(button)
               : nullptr;
}

// The 16-bit face record of a pane: its face value, else its face's first
// layout.
ScriptedLeafID FrameRecordOfPane(const Pane& pane) {
    // A face value other than -1 wins, and the face layout is not looked at. With -1 the first
    // word of the layout is taken; no layout, or an empty one, gives kNoLeaf, which
    // MapPaneToDesignScreen turns into a failure.
    if (pane.FaceValue() != -1) return pane.FaceValue();
    const LayoutPart* face = pane.FaceLayout();
    return face != nullptr && face->GetWordCount() > 0 ? face->GetWord(0) : kNoLeaf;
}

} // namespace

// --- Tab models and kinds ------------------------------------------------------------------------

TabAssets* DesignScene::TabModel(int32_t tab) const {
    // Tabs 1 and 6 share one model, so the first item set on one also holds on the other. Null
    // means a tab without slots of its own, and callers then leave the slots alone. The pointer is
    // borrowed: SwitchAssetTabs replaces the model of tab 2, so do not keep it across that call.
    switch (tab) {
    case 0: return fFurtherTabs[1].get();
    case 1:
    case 6: return fFixedTabs[0].get();
    case 2: return fFixedTabs[1].get();
    case 4: return fFurtherTabs[0].get();
    default: return nullptr;
    }
}

// Decides in SwitchTab whether the slot selected on the page survives the change of tab. With slot
// 8 selected, going to tab 3 keeps the selection, while going to tab 2 replaces it by the default
// kind.
bool DesignScene::TabHasKind(int32_t tab, int32_t kind) const {
    switch (tab) {
    case 0: return kind == 0;
    case 1: return kind == 1;
    case 2: return kind == 2;
    case 3: return kind == 3 || kind == 8 || kind == 9 || kind == 11;
    // Clip art chosen on the page in slot 6 and the background art of slot
    // 1 keep the tab the user clicked.
    case 4: return kind == 4 || kind == 6;
    case 5: return kind == 7;
    case 6: return kind == 10 || kind == 1;
    case 7: return kind == 5;
    default: return false;
    }
}

// The script table is asked first: column 0 holds tab numbers, column 1 the kinds, and the first
// matching row wins. The switch below answers only for tabs the table does not list. The answer
// follows fCurrentTab, so a caller that changes tabs must set that field first; -1 means there is
// no default.
int32_t DesignScene::DefaultAssetKind() const {
    const DesignLeaf kinds(fTabKindsLeaf, 2);
    // The shorter column bounds the loop, so a row without its partner is never read.
    const int32_t rows = std::min(kinds.Count(0), kinds.Count(1));
    for (int32_t i = 0; i < rows; ++i) {
        if (kinds.Long(0, i) == fCurrentTab) return kinds.Long(1, i);
    }
    switch (fCurrentTab) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: {
        // Both answers, 9 and 3, are kinds that TabHasKind accepts for tab 3.
        const int32_t projectKind = TheProjectOfScene().GetKind();
        return projectKind == 6 || projectKind == 7 ? 9 : 3;
    }
    case 4: return 4;
    case 5: return 7;
    case 6: return 10;
    default: return -1;
    }
}

// --- Tabs ----------------------------------------------------------------------------------------

void DesignScene::SwitchTab(int32_t tab, bool rebuild) {
    // 1.
    if (!rebuild && tab == fCurrentTab) return;
    // 2.
    for (int32_t i = 0; i <= kLastTabButton; ++i) {
        // The tab buttons belong to the layout's list, not to the tab's own, so freeing the old
        // tab's molecules below does not touch them.
        AnimatedButtonMolecule* button = AsAnimated(FindMolecule(fLayoutButtons, kEventSwitchTab, i, 0));
        if (button == nullptr) continue;
        if (i == tab) {
            button->ShowSelected(true);
            // The current tab's button is the disabled one; the other branch enables it again as
            // soon as another tab is chosen.
            button->SetEnabled(false, false);
        } else {
            button->ShowIdle();
            button->SetEnabled(true, false);
        }
    }
    // 3.
    FreePictures(&fTabPictures, true);
    FreeButtons(&fTabButtons, true);
    FreeVisuals(&fTabTexts, true);
    // 4.
    const ScriptedLeafID leaf = TabSceneLeaf(tab);
    // The lists were emptied just above because the build fills the same ones. Without a leaf the
    // build is not tried and counts as failed.
    const bool built = leaf != kNoLeaf && BuildFromLeaf(leaf, &fTabButtons, &fTabPictures, nullptr, &fTabTexts);
    // 5.
    if (fStandingButtons == nullptr) BuildFromLeaf(kStandingButtonsLeaf, &fStandingButtons, nullptr, nullptr, nullptr);
    // 6.
    if (fScrollManager && !rebuild) {
        // Must come while the thumb still exists and fCurrentTab still names the tab being left;
        // the next call deletes the one and step 7 changes the other. A rebuild skips this and
        // lets the build functions replace the bar's parts.
        SaveScrollPosition();
        RemoveAssetScrollBar();
    }
    // 7. A tab that cannot be built keeps the old number.
    if (built) {
        // Set before the slots are shown, because ShowTabSlots finds its model through this field,
        // as do the scroll bar set-up and DefaultAssetKind further down.
        fCurrentTab = tab;
        ShowTabSlots();
    }
    // 8.
    if (tab == kTextTab || tab == kPhotoToolsTab || leaf == kNoLeaf) {
        RemoveAssetScrollBar();
    } else {
        const ScriptedLeafID barLeaf = SceneLeaf(leaf).FindRowResourceID(4, 0, 0);
        BuildAssetScrollBar(barLeaf);
        BuildAssetScrollArrows(barLeaf);
        PostToManager(Manager::kRefresh, 0);
        const TabAssets* model = TabModel(fCurrentTab);
        if (model != nullptr && model->HasItems() && model->GetCount() > 0) {
            const int32_t n = model->GetCount();
            const int32_t s = model->GetSlotCount();
            // Only a surplus of items makes the bar work: with 12 slots, 13 items set step and
            // page, while 12 items disable it.
            if (n > s) {
                PostToManager(Manager::kSetStep, TabScrollStep(n, s));
                PostToManager(Manager::kSetPage, TabScrollPage(n, s));
                // The position is restored only for tabs that have a place to keep one, and after
                // step and page have been set.
                if (ScrollSlotOfTab(tab) >= 0) PostToManager(Manager::kSetPosition, SavedScrollPosition(tab));
            } else {
                PostToManager(Manager::kDisableAll, 0);
            }
        }
    }
    // 9. The text tab's tools: the alignment group, the style group with
    // the scene's toggles cleared, the font list and the colours.
    if (tab == kTextTab) {
        // Of the alignment buttons 0 to 2, number 1 is shown as chosen each time the text tab is
        // set up.
        SelectButtonInGroup(kEventTextAlignment, 1, 0, 2, false, true);
        ShowStyleButtons(0);
        ClearStyleToggles();
        ShowFontList(true);
        FillColorTable();
    } else {
        ShowFontList(false);
        if (IsEditingText()) EndTextEditing();
    }
    // 10.
    UpdatePhotoButtons();
    // 11.
    if (fPageMolecule != nullptr && !TabHasKind(tab, fPageMolecule->SelectedSlot())) {
        // The kind comes from the tab set in step 7. It is -1 for a tab without a default, and the
        // page then keeps the selection it has.
        const int32_t kind = DefaultAssetKind();
        if (kind != -1) fPageMolecule->SelectSlot(kind, false);
    }
    // 12.
    if (fScrollManager) {
        fScrollManager->Update();
        PostToManager(Manager::kRefresh, 0);
    }
}

// Brings the slot row in line with the model's first item. Whatever changes the tab, the model's
// first item or the chosen further tab has to call this afterwards, as SwitchTab, ScrollTabTo and
// SelectFurtherTab do.
void DesignScene::ShowTabSlots() {
    TabAssets* model = TabModel(fCurrentTab);
    // 1.
    if (model == nullptr || fTabButtons == nullptr) return;
    // 2.
    for (int16_t i = 0; i < model->GetSlotCount(); ++i) {
        BaseButton* button = FindMolecule(fTabButtons, kEventPickSlot, i, 0);
        // The cast below is valid only for this kind of button; others and missing ones are passed
        // over.
        if (button == nullptr || button->Kind() != BaseButton::kShiftHotSpot) continue;
        auto* slot = static_cast<ShiftHotSpotMolecule*>(button);
        // With 6 slots and 4 items, slots 0 to 3 get pictures and slots 4 and 5 are hidden.
        if (model->HasItems() && i < model->GetCount()) {
            slot->HidePart(false);
            if (slot->Visual() != nullptr)
                slot->Visual()->SetPicture(MMPictureHandle::MMPictureHandleFromID(model->PictureOfSlot(i)));
        } else {
            slot->HidePart(true);
        }
    }
    // 3. On tab 4 the row runs on into the further tabs.
    bool hideBack = model->IsAtStart();
    bool hideForward = model->IsAtEnd();
    // An arrow must stay visible while there is a neighbouring further tab to go on to. With three
    // further tabs, index 1 shows both arrows even at the end of its items; index 2 hides the
    // forward arrow once the model is at its end.
    if (fCurrentTab == kFurtherArtTab) {
        hideBack = fSelectedFurtherTab == 0 && model->IsAtStart();
        hideForward = fSelectedFurtherTab == fFurtherTabCount - 1 && model->IsAtEnd();
    }
    // Value 1 is the back arrow and value 0 the forward one, the same sense as the page-turning
    // buttons.
    FindMoleculePart(fTabButtons, kEventSlotArrow, 1, hideBack, 0);
    FindMoleculePart(fTabButtons, kEventSlotArrow, 0, hideForward, 0);
}

void DesignScene::PickSlot(int32_t slot) {
    // Held until the function returns, so the wait cursor covers both the change of the page and
    // the resetting of the pop-ups.
    std::unique_ptr<WaitCursorAgent> wait;
    if (Stage() != nullptr) wait = std::make_unique<WaitCursorAgent>(*Stage());
    // 1.
    ChooseSlot(slot);
    // 2. A newly placed photo starts at scale 100, brightness 50, contrast 50.
    const std::pair<int32_t, int32_t> popUps[] = {
        {kEventScale, kPhotoScale}, {kEventBrightness, kPhotoBrightness}, {kEventContrast, kPhotoContrast}};
    for (const auto& [event, value] : popUps) {
        BaseButton* button = FindMolecule(fTabButtons, event, -1, 0);
        // Tabs without these pop-ups are passed over, so the reset can run after a choice on any
        // tab.
        if (button == nullptr || button->Kind() != BaseButton::kIntegerPopUp) continue;
        auto* popUp = static_cast<IntegerPopUpMolecule*>(button);
        if (popUp->Visual() != nullptr) popUp->Visual()->SetValue(value);
    }
}

// Puts the slot's item on the page and then redraws as much as the tab needs: ShowPane with -1
// builds the whole page molecule anew, while 1 or 4 refreshes just that slot's visual. The target
// is the current tab's default kind, not the slot selected on the page.
void DesignScene::ChooseSlot(int32_t slot) {
    TabAssets* model = TabModel(fCurrentTab);
    if (model == nullptr) return;
    const int32_t kind = DefaultAssetKind();
    const auto slot16 = static_cast<int16_t>(slot);
    Project& project = TheProjectOfScene();
    switch (fCurrentTab) {
    case kPhotoSampleTab: {
        // A photo sample: the file named by the sample list's row.
        const DesignLeaf samples(kPhotoSamplesLeaf, 1);
        const DesignLeaf list(samples.Leaf(0), 11);
        // The slot counts from the first item on show: with first item 12, slot 3 reads row 15 of
        // the list. A missing row, name or page ends the choice with the page unchanged.
        const ScriptedLeafID row = list.Leaf(10, model->GetFirst() + slot);
        if (row == kNoLeaf) return;
        const DesignLeaf entry(row, 1);
        const ScriptedLeafID nameLeaf = entry.Leaf(0);
        if (nameLeaf == kNoLeaf) return;
        const std::string name = LoadScriptText(nameLeaf);
        if (name.empty() || fPageMolecule == nullptr) return;
        fPageMolecule->SetSlotPhotoFile(kind, PhotoFolder(1) + name);
        ShowPane(project.CurrentPaneIndex(), -1);
        return;
    }
    case kSecondFixedTab:
        // Slot and first item are remembered so that SwitchAssetTabs can pick the same place in
        // the other orientation's set. The change of the page itself is shared with tab 6.
        fTab2Slot = slot16;
        fTab2First = model->GetFirst();
        [[fallthrough]];
    case 6:
        if (fPageMolecule != nullptr) fPageMolecule->ChangeAssetContent(kind, model->ItemOfSlot(slot16));
        ShowPane(project.CurrentPaneIndex(), -1);
        return;
    case 1:
        if (fPageMolecule != nullptr) fPageMolecule->ChangeAssetContent(kind, model->ItemOfSlot(slot16));
        ShowPane(project.CurrentPaneIndex(), 1);
        return;
    case kFurtherArtTab:
        if (fPageMolecule != nullptr) fPageMolecule->ChangeAssetContent(kind, model->ItemOfSlot(slot16));
        ShowPane(project.CurrentPaneIndex(), 4);
        return;
    default:
        return;
    }
}

void DesignScene::SelectFurtherTab(int32_t index) {
    if (index < 0 || index >= fFurtherTabCount) return;
    // Stored before ShowTabSlots runs, which reads it on tab 4 to decide which arrows to hide.
    fSelectedFurtherTab = index;
    SelectButtonInGroup(kEventFurtherTab, index, 0, 0, false, true);
    ShowTabSlots();
}

// Treats the buttons first to last, both included, as a group with one choice, where disabled
// stands for chosen. Choosing 1 out of 0 to 2 selects and disables button 1 and returns a disabled
// 0 or 2 to idle. Buttons already in the right state are not touched, and missing numbers are
// skipped.
void DesignScene::SelectButtonInGroup(EventEnum event, int32_t value, int32_t first, int32_t last, bool passThrough,
                                      bool action) {
    for (int32_t b = first; b <= last; ++b) {
        AnimatedButtonMolecule* button = AsAnimated(FindMolecule(fTabButtons, event, b, 0));
        if (button == nullptr) continue;
        if (b == value) {
            if (button->IsEnabled()) {
                button->ShowSelected(action);
                button->SetEnabled(false, passThrough);
            }
        } else if (!button->IsEnabled()) {
            button->ShowIdle();
            button->SetEnabled(true, false);
        }
    }
}

void DesignScene::SetButtonHidden(EventEnum event, int32_t value, bool hidden) {
    FindMoleculePart(fTabButtons, event, value, hidden, 0);
}

// --- The page on screen --------------------------------------------------------------------------

void DesignScene::ShowPane(int32_t index, int32_t kind) {
    // 1.
    if (kind != -1) {
        // The short way: the page molecule stays, one slot is refreshed, and the index is not
        // used.
        if (fPageMolecule != nullptr) fPageMolecule->RefreshSlotVisual(kind);
        return;
    }
    // 2.
    int32_t selected = DefaultAssetKind();
    if (fPageMolecule != nullptr) {
        // The selection has to be read before the molecule is deleted; step 7 gives it to the new
        // one. Without a selection the tab's default kind is used.
        if (fPageMolecule->SelectedSlot() != -1) selected = fPageMolecule->SelectedSlot();
        delete fPageMolecule;
        // Cleared at once because the returns below can leave the scene without a page molecule, a
        // state the other methods test for.
        fPageMolecule = nullptr;
    }
    // 3.
    ShowPageFrame();
    // 4.
    Project& project = TheProjectOfScene();
    if (index < 0 || index >= project.PaneCount()) return;
    Pane* pane = project.Pane(index);
    if (pane == nullptr) return;
    // 5. On a second side the first side's button is offered.
    if (index % 2 == 1 && IsFirstSideHidden()) FlipSideButtons();
    // 6.
    Box area = fPortraitArea;
    // The landscape area needs an intact layout and a box wider than it is high. An 800 by 600 box
    // gets it; a 600 by 600 box stays in the portrait area.
    const Box& box = pane->GetBox();
    if (pane->IsLayoutIntact() && box.Width() > box.Height()) area = fLandscapeArea;
    // 7.
    fPageMolecule = new (std::nothrow) PaneMolecule(this, Pair(area.fLeft, area.fTop),
                                                    Pair(area.Width(), area.Height()), this, pane);
    if (fPageMolecule != nullptr && selected != -1) fPageMolecule->SelectSlot(selected, false);
}

// Without a current pane the portrait frame is used. The old frame is deleted before the record is
// tested, so a record without a picture leaves no frame on screen.
void DesignScene::ShowPageFrame() {
    const Pane* pane = TheProjectOfScene().CurrentPane();
    const bool landscape = pane != nullptr && pane->PageOrientation() == 2;
    const PageFramePicture& record = landscape ? fLandscapeFrame : fPortraitFrame;
    // A new picture, place or layer is a new frame molecule.
    delete fPageFrame;
    fPageFrame = nullptr;
    if (record.picture == -1) return;
    fPageFrame = new (std::nothrow)
        MMPictureMolecule(this, record.picture, UUPoint(record.position.fX, record.position.fY), record.layer);
}

void DesignScene::ShowPageLabel() {
    // 1.
    MMVisualMolecule* label = FindTextVisual(fLayoutTexts, kPageLabel);
    if (label == nullptr) return;
    // 2.
    Project& project = TheProjectOfScene();
    const int32_t current = project.CurrentPaneIndex();
    const int32_t count = project.PaneCount();
    char text[64];
    // Page numbers are shown from 1: index 0 of 4 pages reads 1, the separator, 4. The result is
    // the length the full text would need, which can exceed the buffer, hence the cap of 63
    // characters below.
    const int length = std::snprintf(text, sizeof text, "%d%s%d", current + 1, fIndex.separator.c_str(), count);
    if (auto* visual = dynamic_cast<MMPointTextVisual*>(label->Visual()); visual != nullptr && length > 0)
        visual->SetText(text, std::min<int32_t>(length, static_cast<int32_t>(sizeof text) - 1));
    // 3.
    FindMoleculePart(fLayoutButtons, kEventTurnPage, 0, current == count - 1, 0);
    FindMoleculePart(fLayoutButtons, kEventTurnPage, 1, current == 0, 0);
}

// Zero steps forward and any other value back, wrapping at both ends: with 4 pages, forward from
// index 3 gives 0 and back from 0 gives 3. Nothing happens in a project without pages.
void DesignScene::StepPage(int32_t direction) {
    Project& project = TheProjectOfScene();
    const int32_t count = project.PaneCount();
    if (count <= 0) return;
    int32_t i = project.CurrentPaneIndex();
    if (direction != 0) {
        --i;
        if (i < 0) i = count - 1;
    } else {
        ++i;
        if (i >= count) i = 0;
    }
    // Comes first because the frame and the label drawn below read the current page from the
    // project.
    project.SetCurrentPane(i);
    ShowPane(i, -1);
    ShowPageLabel();
}

void DesignScene::TurnPage(int32_t value) {
    // Text editing has to end while the old page molecule still exists, since StepPage deletes it.
    if (IsEditingText()) EndTextEditing();
    StepPage(value);
    if (fCurrentTab == kTextTab) RefreshText();
}

// Turns a size class of the face into a height on screen. A kind of -1 stands for the slot
// selected on the page. The answer is 0 without a pane, a page molecule or a face.
int32_t DesignScene::ScreenTextSize(int32_t sizeClass, int32_t kind) {
    if (kind == -1 && fPageMolecule != nullptr) kind = fPageMolecule->SelectedSlot();
    const Pane* pane = TheProjectOfScene().CurrentPane();
    if (pane == nullptr || fPageMolecule == nullptr) return 0;
    const LayoutPart* face = pane->FaceLayout();
    if (face == nullptr) return 0;
    const int64_t v = face->GetItemValue(kind, sizeClass);
    // The value is taken as points, 72 to the inch: 12 at 300 units per inch gives 12 * 300 / 72 =
    // 50 units. The product is formed in 64 bits so that it cannot overflow before the division,
    // which drops the fraction.
    const int64_t u = v * TheProjectOfScene().UnitsPerInch() / 72;
    return fPageMolecule->Mapping().ScaleVertical(static_cast<int32_t>(u));
}

// Works out the page's place on the design screen from the scripts alone, so it needs no open
// scene. Both boxes are set after the last test, so on false the caller's mapping is as it was.
bool MapPaneToDesignScreen(const Pane& pane, CentredBoxMapping& mapping) {
    const Project* project = pane.Owner();
    if (project == nullptr) return false;
    // 1. The index is read afresh: the first listed leaf of the kind.
    DesignScreenIndex index;
    index.Read(DesignScene::kIndexLeaf);
    const ScriptedLeafID leaf = index.LeafOfKind(project->GetKind());
    if (leaf == kNoLeaf) return false;
    // 2.
    const DesignLeaf design(leaf, 28);
    // Orientation 1 reads the area in field 1; every other value reads field 2.
    const Box area = design.FindRowBox(pane.PageOrientation() == 1 ? 1 : 2, 0, 0);
    // 3. The screen frame of the record the page's own face value names.
    const ScriptedLeafID recordLeaf = FrameRecordOfPane(pane);
    const LayoutRecord* record = recordLeaf != kNoLeaf ? project->Records().FindOrLoad(recordLeaf) : nullptr;
    if (record == nullptr) return false;
    mapping.SetSourceBoxCopy(record->ScreenFrame());
    mapping.SetDestinationBoxCopy(area);
    return true;
}

// The counterpart of ScreenTextSize for callers without a page molecule: the same points-to-units
// sum, but with a mapping made for this call. It gives 0 when the pane cannot be mapped or has no
// face.
int16_t PaneTextSize(const Pane& pane, int32_t sizeClass, int32_t kind) {
    CentredBoxMapping mapping;
    if (!MapPaneToDesignScreen(pane, mapping)) return 0;
    const LayoutPart* face = pane.FaceLayout();
    if (face == nullptr || pane.Owner() == nullptr) return 0;
    const int64_t v = face->GetItemValue(kind, sizeClass);
    const int64_t u = v * pane.Owner()->UnitsPerInch() / 72;
    return static_cast<int16_t>(mapping.ScaleVertical(static_cast<int32_t>(u)));
}

// --- The tab scroll bar --------------------------------------------------------------------------

bool DesignScene::IsTrackPressed() const { return fTrackInterpreter != nullptr && fTrackInterpreter->IsPressed(); }

// The stage and the visual hold plain pointers to the interpreter, so both are made to let go
// before it is destroyed at the end. The stage is cleared only if this interpreter is the one it
// currently uses.
void DesignScene::DeleteTrack() {
    if (fTrackVisual != nullptr) {
        MMStage* stage = Stage();
        if (stage != nullptr && stage->MouseInterpreter() == fTrackInterpreter.get())
            stage->SetMouseInterpreter(nullptr, nullptr);
        fTrackVisual->SetMouseInterpreter(nullptr);
        fTrackVisual = nullptr;
    }
    delete fTrackMolecule;
    fTrackMolecule = nullptr;
    fTrackInterpreter.reset();
}

// Builds thumb, track and ambient thread from the bar's record, replacing earlier parts, so a
// rebuild may call it without removing the bar first. Nothing changes when the record has no rows
// or there is no manager.
void DesignScene::BuildAssetScrollBar(ScriptedLeafID barLeaf) {
    const DesignLeaf bar(barLeaf, 0);
    if (bar.RowCount() == 0 || !fScrollManager) return;
    MMStage* stage = Stage();
    Manager* manager = fScrollManager.get();
    // 1.
    const Box track = bar.FindRowBox(7, 0, 0);
    const Pair start = bar.FindRowPoint(8, 0, 0);
    const int32_t travel = bar.Long(9);
    // The thumb's lowest point leaves room for travel at the foot of the track: from y 40, with a
    // track 200 high and a travel of 30, it ends at y 210.
    const Pair end(start.fX, start.fY + (track.Height() - travel));
    const int32_t layer = bar.Long(5);
    delete fThumb;
    fThumb = new (std::nothrow) AnimatedScrollThumb(this, bar.Leaf(0), manager, bar.FindRowBox(20, 0, 0), 0, start,
                                                    end, kTabScrollRange, layer + 10, 5, travel);
    if (fThumb == nullptr) return;
    // 2.
    static constexpr std::pair<int16_t, int32_t> kCues[] = {
        {30, 44}, {8, 61},  {9, 61},  {20, 72}, {21, 72}, {24, 59}, {25, 59}, {22, 74}, {23, 74},
        {33, 63}, {4, 73},  {5, 73},  {26, 58}, {27, 58}, {6, 75},  {7, 75},  {10, 60}, {11, 60},
        {31, 49}, {34, 62}, {32, 42}, {12, 66}, {15, 43}, {14, 43}, {13, 67}, {2, 70},  {3, 71},
    };
    // Ties cues of the thumb to event kinds sent to the manager; several cues may share a kind, as
    // 8 and 9 do with 61. All are in place before the thumb is sent to its first cue.
    for (const auto& [cue, kind] : kCues) fThumb->SetCommand(cue, EventManager::MakeEventCommand(stage, kind, manager));
    // 3.
    fThumb->Goto(1);
    manager->SetThumb(fThumb);
    // 4.
    DeleteTrack();
    // 5.
    fTrackInterpreter = std::make_unique<PressDownReleaseEventInterpreter>(stage, manager, Manager::kTrackPressed,
                                                                           Manager::kTrackDragged,
                                                                           Manager::kTrackReleased);
    UUOwned<MMVisual> trackVisual(new (std::nothrow) MMBoxVisual(track, layer));
    if (trackVisual.IsSet()) {
        // A borrowed pointer: the visual is handed to the molecule below. If that molecule cannot
        // be made, the pointer is cleared, as nothing would keep the visual alive after this
        // function.
        fTrackVisual = trackVisual.Get();
        fTrackVisual->SetMouseInterpreter(fTrackInterpreter.get());
        fTrackMolecule = new (std::nothrow) MMVisualMolecule(this, trackVisual);
        if (fTrackMolecule == nullptr) fTrackVisual = nullptr;
    }
    // 6. An existing ambient thread keeps its bounds.
    if (!fAmbient) {
        // RemoveAssetScrollBar leaves this thread running, so while it exists a later bar's fields
        // 17 and 18 are not read.
        fAmbient.reset(new (std::nothrow) AmbientThread(stage, EventManager::MakeEventCommand(stage, Manager::kAmbient, manager),
                                                        bar.Long(17), bar.Long(18)));
        if (fAmbient) {
            fAmbient->SetOrder(kScrollOrder);
            fAmbient->Activate();
        }
    }
}

void DesignScene::BuildAssetScrollArrows(ScriptedLeafID barLeaf) {
    const DesignLeaf bar(barLeaf, 0);
    if (bar.RowCount() == 0 || !fScrollManager) return;
    MMStage* stage = Stage();
    Manager* manager = fScrollManager.get();
    const int32_t layer = bar.Long(5);
    // Both arrows differ only in value, script and press and release events; entering and leaving
    // send the same events for either. A failed allocation comes back as null and is passed on to
    // the manager, which then has no arrow on that side.
    auto make = [&](int32_t value, ScriptedLeafID script, int32_t press, int32_t release) {
        auto* arrow = new (std::nothrow) AnimatedArrowButton(this, 1, value, bar.Long(11), bar.Long(12), script, layer,
                                                             true, kStepCursor, {}, kScrollOrder, 1);
        if (arrow == nullptr) return arrow;
        arrow->SetPressCommand(EventManager::MakeEventCommand(stage, press, manager));
        arrow->SetReleaseCommand(EventManager::MakeEventCommand(stage, release, manager));
        arrow->SetEnterCommand(EventManager::MakeEventCommand(stage, Manager::kArrowEntered, manager));
        arrow->SetLeaveCommand(EventManager::MakeEventCommand(stage, Manager::kArrowLeft, manager));
        arrow->Goto(1);
        return arrow;
    };
    delete fBackArrow;
    fBackArrow = make(-1, bar.Leaf(2), Manager::kBackPressed, Manager::kBackReleased);
    manager->SetBackArrow(fBackArrow);
    delete fForwardArrow;
    fForwardArrow = make(1, bar.Leaf(1), Manager::kForwardPressed, Manager::kForwardReleased);
    manager->SetForwardArrow(fForwardArrow);
}

// Deletes the bar's parts and clears the manager's pointers to them; the manager and the ambient
// thread stay for the next bar. Every pointer is null afterwards, so a second call does no harm,
// as when SwitchTab reaches the text tab and runs this in steps 6 and 8.
void DesignScene::RemoveAssetScrollBar() {
    // 1.
    delete fBackArrow;
    fBackArrow = nullptr;
    delete fForwardArrow;
    fForwardArrow = nullptr;
    if (fScrollManager) {
        fScrollManager->SetBackArrow(nullptr);
        fScrollManager->SetForwardArrow(nullptr);
    }
    // 2.
    delete fThumb;
    fThumb = nullptr;
    if (fScrollManager) fScrollManager->SetThumb(nullptr);
    // 3.
    DeleteTrack();
}

void DesignScene::ScrollTabTo(int32_t position) {
    TabAssets* model = TabModel(fCurrentTab);
    // 1.
    if (model == nullptr) return;
    // 2.
    const int32_t n = model->GetCount();
    const int32_t s = model->GetSlotCount();
    // Equal counts are accepted here although SwitchTab disables the bar for them; the refusal
    // sound is for tabs without items or with fewer items than slots.
    if (model->HasItems() && n >= s) {
        const int32_t first = TabFirstForPosition(*model, position, fScrollManager ? fScrollManager->GetStep() : 0);
        // A negative result is raised to 0, so the model never starts before its first item.
        model->SetFirst(static_cast<int16_t>(first < 0 ? 0 : first));
        ShowTabSlots();
        return;
    }
    // 3.
    PlayRefusalSound();
}

// Exchanges the art set of tab 2 when the page's orientation changes. A page that already has an
// asset of that kind gets the item at the remembered slot of the new set; one without stays
// without. The page is then built anew.
void DesignScene::SwitchAssetTabs(int32_t orientation) {
    Project& project = TheProjectOfScene();
    Pane* pane = project.CurrentPane();
    // 1.
    if (pane == nullptr || !fFixedTabs[1]) return;
    // The old model is destroyed here, so the remembered first item has to be set again on the new
    // one before a slot's item is asked for.
    fFixedTabs[1].reset(new (std::nothrow) TabAssets(orientation == 1 ? kPortraitTabLeaf : kLandscapeTabLeaf));
    if (!fFixedTabs[1]) return;
    // 2.
    fFixedTabs[1]->SetFirst(fTab2First);
    // 3.
    if (pane->FindAssetOfKind(kTab2SlotKind, false) != nullptr && fPageMolecule != nullptr)
        fPageMolecule->ChangeAssetContent(kTab2SlotKind, fFixedTabs[1]->ItemOfSlot(fTab2Slot));
    // 4.
    ShowPane(project.CurrentPaneIndex(), -1);
}

} // namespace zibs

// Edition Tavik's design screen: tabs, their slots and scroll bar, the radio
// groups of tab buttons, and the page on screen (page molecule, frame
// picture, "n / m" label, page turning).

#include "tavik/design/DesignScene.h"

#include "tavik/design/PaneMolecule.h"
#include "tavik/design/PhotoTabAssets.h"
#include "tavik/engine/MMCursorManager.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/Project.h"
#include "tavik/scenes/AnimatedButtonMolecule.h"
#include "tavik/scenes/AnimatedScrollBar.h"
#include "tavik/scenes/ItemMolecules.h"

#include <cstdio>
#include <new>

namespace tavik {

namespace {

// The highest tab-button value a tab switch walks.
constexpr int32_t kLastTabButton = 12;
// The tag of a tab scene leaf that names its scroll bar's entry.
constexpr int16_t kScrollBarTag = 4;
// The text alignment group's middle button, selected when the text tab opens.
constexpr int32_t kCentredAlignment = 1;

} // namespace

// --- Tab models and kinds -----------------------------------------------------------------------

TabAssets* DesignScene::TabModel(int32_t tab) const {
    // Tabs 0 and 5 share the first table, yet ScrollSlotOfTab gives each its own saved position.
    // The text tab falls to the default and has no table, so a caller must expect null.
    switch (tab) {
    case 0:
    case 5:
        return fTabs.First();
    case 1:
        return fTabs.Second();
    case kFurtherTab:
        return fTabs.Further(fSelectedFurtherTab);
    case kPhotoTab:
        return fTabs.Photo();
    default:
        return nullptr;
    }
}

// SwitchTab asks this to decide whether the slot selected on the page may stay selected. A tab may
// own several kinds: the further tab accepts 3 and 4, so a selected 4 survives a rebuild of that
// tab.
bool DesignScene::TabHasKind(int32_t tab, int32_t kind) const {
    switch (tab) {
    case 0:
        return kind == 0;
    case 1:
        return kind == 1;
    case kTextTab:
        return kind == kTextKind || kind == kCalendarKind || kind == kCalendarHeadingKind || kind == kSecondTextKind;
    case kFurtherTab:
        return kind == 3 || kind == 4;
    case kPhotoTab:
        return kind == kPhotoKind;
    case 5:
        return kind == 8;
    default:
        return false;
    }
}

// The kind returned must be one that TabHasKind accepts for the same tab, because SwitchTab
// selects it when the old selection does not fit. -1 means that there is nothing to select, and
// callers test for it.
int32_t DesignScene::DefaultAssetKind() const {
    switch (fCurrentTab) {
    case 0:
        return 0;
    case 1:
        return 1;
    case kTextTab:
        return IsCalendarKind(ProjectKind()) ? kCalendarHeadingKind : kTextKind;
    case kFurtherTab:
        return 3;
    case kPhotoTab:
        return kPhotoKind;
    case 5:
        return 8;
    default:
        return -1;
    }
}

// The result indexes fSavedPositions, so a new tab needs both a case here and room in that array.
// -1 marks a tab without a remembered position, such as the text tab.
int32_t DesignScene::ScrollSlotOfTab(int32_t tab) {
    switch (tab) {
    case 0:
        return 0;
    case 1:
        return 1;
    case kFurtherTab:
        return 2;
    case kPhotoTab:
        return 3;
    case 5:
        return 4;
    default:
        return -1;
    }
}

int32_t DesignScene::SavedScrollPosition(int32_t tab) const {
    const int32_t slot = ScrollSlotOfTab(tab);
    return slot < 0 ? 0 : fSavedPositions[static_cast<size_t>(slot)];
}

// The value is filed under fCurrentTab, so this has to run while the bar still exists and before
// fCurrentTab moves to another tab. Without a bar the earlier saved value stays.
void DesignScene::SaveScrollPosition() {
    const int32_t slot = ScrollSlotOfTab(fCurrentTab);
    if (fScrollBar && slot >= 0) fSavedPositions[static_cast<size_t>(slot)] = fScrollBar->Value();
}

// --- Tab switching ------------------------------------------------------------------------------

void DesignScene::SwitchTab(int32_t tab, bool rebuild) {
    // A rebuild goes through even for the tab already on screen, which opening a project relies on
    // to refresh it.
    if (!rebuild && tab == fCurrentTab) return;
    // The tab buttons: the chosen one pressed and deaf, the others ready.
    for (int32_t i = 0; i <= kLastTabButton; ++i) {
        // Values without a button of this type are skipped, so the tab numbers may have gaps.
        auto* button = dynamic_cast<AnimatedButtonMolecule*>(FindMolecule(fLayoutButtons, kEventSwitchTab, i, 0));
        if (button == nullptr) continue;
        if (i == tab) {
            button->ShowPressed();
            button->SetEnabled(false);
        } else {
            button->ShowRest();
            button->SetEnabled(true);
        }
    }
    FreeTabSlotPictures();
    FreePictures(&fTabPictures, true);
    FreeButtons(&fTabButtons, true);
    FreeVisuals(&fTabTexts, true);
    const ScriptedLeafID leaf = TabSceneLeaf(tab);
    // A tab without a scene leaf counts as not built; fCurrentTab then keeps its old value, and
    // everything below works from that.
    const bool built = !IsNoLeaf(leaf) && BuildFromLeaf(leaf, &fTabButtons, &fTabPictures, nullptr, &fTabTexts);
    // These buttons are built once, while their list is still null; the frees above leave them
    // alone, so they outlast tab switches.
    if (fStandingButtons == nullptr) BuildFromLeaf(kStandingButtonsLeaf, &fStandingButtons, nullptr, nullptr, nullptr);
    // The scroll bar is made anew for every tab.
    if (!rebuild) SaveScrollPosition();
    // On a real switch the old bar's value has just been saved; once the bar is removed it can no
    // longer be read.
    RemoveAssetScrollBar();
    if (built) {
        // Set before the slots and the scroll bar are made: the bar takes its start position from
        // fCurrentTab, and slots filled earlier would belong to the old tab.
        fCurrentTab = tab;
        ShowTabSlots();
    }
    if (built && tab != kTextTab) BuildAssetScrollBar(leaf);

    if (fCurrentTab == kTextTab) {
        SelectButtonInGroup(kEventTextAlignment, kCentredAlignment, 0, 2, false, true);
        // The style group starts plain, and so do the toggles behind it.
        ClearStyleToggles();
        ShowStyleButtons(0);
        ShowFontList(true);
        FillColorTable();
    } else {
        ShowFontList(false);
        if (IsEditingText()) EndTextEditing();
    }
    UpdatePhotoButtons();
    // A selection that fits the new tab is kept, otherwise the tab's default kind is selected.
    // Going from tab 0 with slot 0 selected to the further tab selects slot 3.
    if (fPageMolecule != nullptr && !TabHasKind(fCurrentTab, fPageMolecule->SelectedSlot())) {
        const int32_t kind = DefaultAssetKind();
        if (kind != -1) fPageMolecule->SelectSlot(kind);
    }
}

// Requires fCurrentTab to name the tab of this leaf already. A leaf without the scroll bar tag
// leaves the tab without a bar, which SaveScrollPosition and RemoveAssetScrollBar both accept.
void DesignScene::BuildAssetScrollBar(ScriptedLeafID tabLeaf) {
    const TypedLeaf leaf(tabLeaf, 0);
    if (!leaf.HasTag(kScrollBarTag)) return;
    const ScriptedLeafID entry = leaf.Leaf(kScrollBarTag);
    auto bar = std::unique_ptr<AnimatedScrollBar>(new (std::nothrow)
                                                      AnimatedScrollBar(entry, this, &kTitleScrollBarTransitions));
    if (!bar) return;
    bar->Start();
    bar->SetOrder(kScrollBarOrder);
    bar->Activate();
    TabAssets* model = CurrentTabAssets();
    // The span is the highest first entry that still fills the slots: 20 entries in 6 slots give
    // 14. With a kMaxValue of 1000, say, an arrow press would move 71 and a page step 428. A span
    // of zero or less skips the steps, which also avoids a division by zero.
    const int32_t span = model != nullptr ? model->Count() - model->VisibleCount() : 0;
    if (span > 0) {
        // One item per arrow press, a tab-full per page step.
        bar->SetArrowStep(AnimatedScrollBar::kMaxValue / span);
        bar->SetPageStep(AnimatedScrollBar::kMaxValue * model->VisibleCount() / span);
    }
    fScrollBar = std::move(bar);
    fScrollBar->SetValue(SavedScrollPosition(fCurrentTab));
}

void DesignScene::RemoveAssetScrollBar() {
    if (!fScrollBar) return;
    fScrollBar->Terminate();
    fScrollBar.reset();
}

void DesignScene::ScrollTabTo(int32_t position) {
    TabAssets* model = CurrentTabAssets();
    if (model == nullptr) return;
    // A span of 0 passes and always gives first entry 0; a negative one, with fewer entries than
    // slots, is refused with the sound.
    const int32_t span = model->Count() - model->VisibleCount();
    if (!model->IsValid() || span < 0) {
        PlayRefusalSound();
        return;
    }
    // Clamping the position keeps the computed first entry between 0 and the span.
    if (position < 0) position = 0;
    if (position > AnimatedScrollBar::kMaxValue) position = AnimatedScrollBar::kMaxValue;
    // The product is taken in 64 bits so that it cannot overflow, and half of kMaxValue is added
    // to round to the nearest entry. With a maximum of 1000 and a span of 14, one arrow press to
    // 71 gives (994 + 500) / 1000 = 1; plain truncation would give 0 and the press would do
    // nothing.
    const int64_t first = (int64_t{position} * span + AnimatedScrollBar::kMaxValue / 2) / AnimatedScrollBar::kMaxValue;
    model->SetFirstVisible(static_cast<int16_t>(first));
    ShowTabSlots();
}

// --- Slots --------------------------------------------------------------------------------------

void DesignScene::FreeTabSlotPictures() {
    // The list holds plain pointers to molecules that live in the scene. Each is taken out and
    // destroyed, and the list is cleared at once so that no dangling pointer remains.
    for (MMMolecule* molecule : fSlotThumbnails) TakeMolecule(molecule).reset();
    fSlotThumbnails.clear();
}

// Fills the slots from the table's present first entry, so it must be called again after anything
// that changes the table or that entry. Old thumbnails go first, or they would pile up over the
// slots.
void DesignScene::ShowTabSlots() {
    TabAssets* model = CurrentTabAssets();
    if (model == nullptr || fTabButtons == nullptr) return;
    FreeTabSlotPictures();
    for (int16_t slot = 0; slot < model->VisibleCount(); ++slot) {
        auto* hotSpot = dynamic_cast<ShiftHotSpotMolecule*>(FindMolecule(fTabButtons, kEventPickSlot, slot, 0));
        if (hotSpot == nullptr) continue;
        const TabPicture picture = model->Picture(slot);
        // A slot past the end of the table is hidden, and shown again when a later call finds a
        // picture for it.
        hotSpot->HidePart(picture.IsEmpty());
        if (picture.IsEmpty() || hotSpot->Visual() == nullptr) continue;
        // A picture with an ID is drawn by the hot spot's own visual; -1 means that it has none
        // and needs the overlay below, one layer higher.
        if (picture.fPictureID != -1) {
            hotSpot->Visual()->SetPicture(picture.fPictureID);
            continue;
        }
        // A photo thumbnail is held in memory: it is shown over the slot.
        auto visual = std::unique_ptr<TabPictureVisual>(new (std::nothrow) TabPictureVisual(
            picture, hotSpot->Visual()->Position(), static_cast<int16_t>(hotSpot->Visual()->Layer() + 1)));
        if (!visual) continue;
        MMMolecule* molecule = AddToScene(std::unique_ptr<MMVisualMolecule<TabPictureVisual>>(
            new (std::nothrow) MMVisualMolecule<TabPictureVisual>(std::move(visual))));
        if (molecule != nullptr) fSlotThumbnails.push_back(molecule);
    }
    const int16_t first = model->FirstVisible();
    const bool atStart = first <= 0;
    // With 20 entries and 6 slots the end is reached at first entry 14, since 14 + 6 = 20. Arrow 1
    // is hidden at the start and arrow 0 at the end.
    const bool atEnd = first + model->VisibleCount() >= model->Count();
    FindMoleculePart(fTabButtons, kEventSlotArrow, 1, atStart, 0);
    FindMoleculePart(fTabButtons, kEventSlotArrow, 0, atEnd, 0);
}

// The choice is made in a separate method so that each of its early returns still comes back to
// EndWait; a missed EndWait would leave BeginWait unpaired.
void DesignScene::PickSlot(int32_t slot) {
    MMCursorManager* cursors = MMCursorManager::Global();
    if (cursors != nullptr) cursors->BeginWait();
    ChooseSlot(slot);
    if (cursors != nullptr) cursors->EndWait();
}

void DesignScene::ChooseSlot(int32_t slot) {
    TabAssets* model = CurrentTabAssets();
    if (model == nullptr || fPageMolecule == nullptr || slot < 0 || slot >= model->VisibleCount()) return;
    const auto position = static_cast<int16_t>(slot);
    const int32_t kind = DefaultAssetKind();
    switch (fCurrentTab) {
    case kPhotoTab: {
        std::string path;
        auto* photos = dynamic_cast<PhotoTabAssets*>(model);
        if (photos == nullptr || !photos->PhotoPath(position, path)) return;
        // The photo goes into the page first and ShowPane then rebuilds the page molecule; the
        // photo buttons are updated last, against the new molecule.
        fPageMolecule->SetSlotPhotoFile(kPhotoKind, path);
        ShowPane(CurrentPaneIndex(), -1);
        UpdatePhotoButtons();
        return;
    }
    case 1:
        // Remembered for the orientation switch of this tab.
        fTab1Slot = position;
        fTab1First = model->FirstVisible();
        // The new content comes before the orientation check, which reads the page as it now is.
        // If the table is exchanged there, the slot and first entry stored above find the matching
        // place in the other table.
        fPageMolecule->ChangeAssetContent(kind, model->AssetClass(position));
        FollowPageOrientation();
        ShowPane(CurrentPaneIndex(), -1);
        return;
    case 5:
        fPageMolecule->ChangeAssetContent(kind, model->AssetClass(position));
        ShowPane(CurrentPaneIndex(), -1);
        return;
    case 0:
    case kFurtherTab:
        fPageMolecule->ChangeAssetContent(kind, model->AssetClass(position));
        // A banner's clip art is drawn twice: its pair slot took it too.
        if (kind == Pane::kClipArtSlot && ProjectKind() == kBannerKind) fPageMolecule->RefreshSlotVisual(Pane::kPairSlot);
        // These tabs redraw just the changed slot and keep the page molecule, unlike the cases
        // above that rebuild the page.
        fPageMolecule->RefreshSlotVisual(kind);
        return;
    default:
        return;
    }
}

void DesignScene::SelectFurtherTab(int32_t index) {
    if (index < 0 || index >= fFurtherTabCount) return;
    // Set before ShowTabSlots, because TabModel uses it to choose among the further tables.
    fSelectedFurtherTab = index;
    SelectButtonInGroup(kEventFurtherTab, index, 0, 0, false, true);
    ShowTabSlots();
}

// Call this after any change that may turn the page; NextPageLayout does so as well. Other project
// kinds, and pages without the layout clip art, keep the table they have.
void DesignScene::FollowPageOrientation() {
    const Pane* pane = CurrentPane();
    if (pane == nullptr || ProjectKind() != Pane::kOrientedKind ||
        pane->FindAssetOfKind(Pane::kLayoutClipArtSlot, false) == nullptr)
        return;
    const int32_t orientation = pane->PageOrientation();
    // fSecondOrientation records which table is loaded, so a page that has not turned causes no
    // exchange and no extra redraw.
    if (orientation != fSecondOrientation) SwitchAssetTabs(orientation);
}

void DesignScene::SwitchAssetTabs(int32_t orientation) {
    Pane* pane = CurrentPane();
    if (pane == nullptr || fTabs.Second() == nullptr) return;
    // The new table opens at the first entry remembered from the last pick. With fTab1First 6 and
    // fTab1Slot 2, the page below takes slot 2 of the new table as it stands at entry 6.
    TabAssets* second = fTabs.ReplaceSecond(orientation, fTab1First);
    fSecondOrientation = orientation == 1 ? 1 : 2;
    if (second == nullptr) return;
    if (fPageMolecule != nullptr && pane->FindAssetOfKind(1, false) != nullptr) {
        fPageMolecule->ChangeAssetContent(1, second->AssetClass(fTab1Slot));
    }
    // The tab on screen shows the new table's pictures.
    if (fCurrentTab == 1) ShowTabSlots();
    ShowPane(CurrentPaneIndex(), -1);
}

// --- Button groups ------------------------------------------------------------------------------

void DesignScene::SelectButtonInGroup(EventEnum event, int32_t value, int32_t first, int32_t last, bool passThrough,
                                      bool /*action*/) {
    // The enabled flag doubles as the group's state: a disabled button is the pressed one. The
    // chosen button is therefore skipped if already disabled, and the others return to rest only
    // if they were disabled.
    for (int32_t b = first; b <= last; ++b) {
        auto* button = dynamic_cast<AnimatedButtonMolecule*>(FindMolecule(fTabButtons, event, b, 0));
        if (button == nullptr) continue;
        if (b == value) {
            if (!button->IsEnabled()) continue;
            // The first-generation button has one pressed look, with or
            // without the action flag.
            button->ShowPressed();
            button->SetEnabled(passThrough);
        } else {
            if (button->IsEnabled()) continue;
            button->ShowRest();
            button->SetEnabled(true);
        }
    }
}

void DesignScene::SetButtonHidden(EventEnum event, int32_t value, bool hidden) {
    FindMoleculePart(fTabButtons, event, value, hidden, 0);
}

// --- The page on screen -------------------------------------------------------------------------

MMShortBox DesignScene::AreaOfPane(const Pane& pane) const {
    // Orientation 2 is landscape; every other value falls back to portrait, as in ShowPageFrame,
    // so page and frame agree.
    return pane.PageOrientation() == 2 ? fLandscapeArea : fPortraitArea;
}

// The molecule is given the pane's address, so it has to be deleted before the pane is destroyed
// or replaced; OpenProjectFile keeps that order. The result can be null, which ShowPane checks.
PaneMolecule* DesignScene::MakePageMolecule(const MMShortBox& area, Pane& pane) {
    const zibs::Pair origin(area.left, area.top);
    const zibs::Pair size(area.right - area.left, area.bottom - area.top);
    auto molecule = std::unique_ptr<PaneMolecule>(new (std::nothrow) PaneMolecule(this, origin, size, &pane));
    return AddToScene(std::move(molecule));
}

void DesignScene::DeletePageMolecule() {
    if (fPageMolecule != nullptr) TakeMolecule(fPageMolecule).reset();
    fPageMolecule = nullptr;
}

// With a kind other than -1 just that slot is redrawn and the index is ignored. With -1 the whole
// page molecule is replaced, and pointers to the old one become invalid.
void DesignScene::ShowPane(int32_t index, int32_t kind) {
    if (kind != -1) {
        if (fPageMolecule != nullptr) fPageMolecule->RefreshSlotVisual(kind);
        return;
    }
    int32_t selected = DefaultAssetKind();
    // Read before the molecule is deleted, so that the user's selection carries over to the new
    // one.
    if (fPageMolecule != nullptr && fPageMolecule->SelectedSlot() != -1) selected = fPageMolecule->SelectedSlot();
    MMCursorManager* cursors = MMCursorManager::Global();
    if (cursors != nullptr) cursors->BeginWait();
    DeletePageMolecule();
    // The frame follows the project's current page, not the index given here, so callers set the
    // current page before they call.
    ShowPageFrame();
    Pane* pane = fProject != nullptr ? fProject->PaneAt(index) : nullptr;
    if (pane != nullptr) {
        // Odd indexes are second sides, where the button back to the first side must show.
        // ShowSide has already flipped the buttons when it gets here, so the test prevents a
        // second flip. Even indexes are not adjusted.
        if (index % 2 == 1) {
            BaseButton* firstSide = FindMolecule(fLayoutButtons, kEventFirstSide, -1, 0);
            if (firstSide == nullptr || firstSide->IsPartHidden()) FlipSideButtons();
        }
        fPageMolecule = MakePageMolecule(AreaOfPane(*pane), *pane);
        if (fPageMolecule != nullptr && selected != -1) fPageMolecule->SelectSlot(selected);
    }
    if (cursors != nullptr) cursors->EndWait();
}

void DesignScene::ShowPageFrame() {
    const Pane* pane = CurrentPane();
    const PageFramePicture& frame =
        pane != nullptr && pane->PageOrientation() == 2 ? fLandscapeFrame : fPortraitFrame;
    if (frame.picture == -1) return;
    // The frame molecule is made once and afterwards changed in place, so it stays in the scene
    // while page molecules come and go.
    if (fPageFrame == nullptr) {
        fPageFrame = AddToScene(std::unique_ptr<MMStaticPicture>(
            new (std::nothrow) MMStaticPicture(frame.picture, frame.position, frame.layer, 0, 0)));
        return;
    }
    if (MMPictureVisual* visual = fPageFrame->GetVisual()) {
        visual->SetPicture(frame.picture);
        visual->SetPosition(frame.position);
        visual->SetLayer(static_cast<int16_t>(frame.layer));
    }
}

void DesignScene::ShowPageLabel() {
    const int32_t count = fProject != nullptr ? fProject->PaneCount() : 0;
    const int32_t current = CurrentPaneIndex();
    if (StaticTextMolecule* label = FindTextVisual(fLayoutTexts, kPageLabel)) {
        // Pages count from 0 but are shown from 1: index 0 of 4 pages reads 1, the separator, then
        // 4. An overlong separator is cut to fit the buffer.
        char text[96];
        std::snprintf(text, sizeof text, "%d%s%d", current + 1, fIndex.separator.c_str(), count);
        if (label->GetVisual() != nullptr) label->GetVisual()->SetText(text);
    }
    // Turn button 0 is hidden on the last page and button 1 on the first, matching the directions
    // that StepPage takes.
    FindMoleculePart(fLayoutButtons, kEventTurnPage, 0, current >= count - 1, 0);
    FindMoleculePart(fLayoutButtons, kEventTurnPage, 1, current <= 0, 0);
}

void DesignScene::StepPage(int32_t direction) {
    if (fProject == nullptr || fProject->PaneCount() <= 0) return;
    const int32_t count = fProject->PaneCount();
    // Kind 7 has two sheets of two sides: a turn steps a sheet.
    const int32_t step = ProjectKind() == 7 && count > 2 ? 2 : 1;
    int32_t i = CurrentPaneIndex();
    // Any direction but 0 goes back. Stepping by two keeps the side: from index 1 forward is 3.
    // Past either end it goes round to a first side: with 4 pages, back from 0 gives 3 / 2 * 2 =
    // 2, and forward from 2 gives 0.
    if (direction != 0) {
        i -= step;
        if (i < 0) i = (count - 1) / step * step;
    } else {
        i += step;
        if (i >= count) i = 0;
    }
    fProject->SetCurrentPane(i);
    // A new page's texts open with the caret after their last character.
    ResetTextSelections();
    ShowPane(i, -1);
    ShowPageLabel();
}

void DesignScene::TurnPage(int32_t value) {
    const bool editing = IsEditingText();
    // Editing ends while the old page is still current, since StepPage replaces the page molecule,
    // and starts again once the new page is up.
    if (editing) EndTextEditing();
    StepPage(value);
    if (fCurrentTab == kTextTab) RefreshText();
    if (editing) BeginTextEditing(kTextKind, true);
}

} // namespace tavik

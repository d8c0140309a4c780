/*
 * Shows one page on the design screen and turns clicks, selection and drags into changes of that
 * page. Build stores the enclosure and sets the page-to-screen mapping first, then makes a visual
 * for each picture slot and for the text slots that have content; TearDown undoes this. A click
 * comes back as a command to OnAssetVisualSuicide, which opens the text editor or deletes the
 * content. The selected slot, the selection frame and the handles are shared by these paths, and
 * removing the frame also destroys the handles.
 */
#include "tavik/design/PaneMolecule.h"

#include "tavik/Asset.h"
#include "tavik/design/AssetVisual.h"
#include "tavik/design/PaneFrameVisual.h"
#include "tavik/design/PaneHandles.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMBusyTaskList.h"
#include "tavik/engine/MMFont.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/MMStaticPicture.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/PageAssetSupport.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/text/FontList.h"
#include "tavik/text/StyleRuns.h"
#include "zibs/design/PaneDragRules.h"

#include <cstring>
#include <string>

namespace tavik {

namespace {

constexpr int32_t kRowBytes = 10;
constexpr int32_t kValueOffset = 2;
// The order in which the picture-slot visuals are made.
constexpr int32_t kBuildOrder[PaneMolecule::kSlotVisualCount] = {3, 1, 4, 10, 5, 8, 6, 7, 0};
// The design screen's controls a selected calendar sets.
constexpr int32_t kJustificationControl = 26;
constexpr int32_t kColorControl = 28;
constexpr int32_t kCalendarToolsControl = 29;
constexpr int32_t kColorCount = 12;
constexpr int32_t kLongestFace = 128;
// The tool group of the texts.
constexpr int32_t kTextGroup = 2;
// What the application's busy tasks may take while a picture is made.
constexpr int32_t kBusyMs = 1000;
// Where the text picture sits from the text's top-left.
constexpr int32_t kTextPictureOffset = -5;
// The handles hidden while the first text follows the mouse.
constexpr int32_t kTrackHiddenHandles[2] = {0, 3};

bool IsTextSlot(int32_t slot) {
    return slot == Pane::kFirstTextSlot || slot == Pane::kSecondTextSlot;
}

bool IsCalendarSlot(int32_t slot) {
    return slot == Pane::kCalendarSlot || slot == Pane::kCalendarTextSlot;
}

MMShortBox ShortBox(const zibs::Box& box) {
    return MMShortBox{ClampToShort(box.fLeft), ClampToShort(box.fTop), ClampToShort(box.fRight),
                      ClampToShort(box.fBottom)};
}

// The cells of tags 3 to 6 in the row of kind's table in script table 1311
// whose tag-1 cell is the picture; -1 where there is none.
struct CompanionCells {
    int32_t cells[4] = {-1, -1, -1, -1};
    // The tag must be 3 to 6, as there is no range check: tag 3 is cells[0] and tag 6 is cells[3].
    int32_t Tag(int32_t tag) const { return cells[tag - 3]; }
};

// The lookup has two stages: the kind's row in the layout table gives the id of a second table,
// and the picture is searched for there. A negative kind, a missing row or an unknown picture
// leaves all four cells at -1.
CompanionCells CompanionsOf(int32_t kind, int32_t picture) {
    CompanionCells out;
    if (kind < 0) return out;
    const MMScriptTable kinds(Pane::kClipArtLayoutTable, kRowBytes);
    const int32_t kindRow = kinds.FindRow(0, 0, kind, 0);
    const int32_t reference = kindRow >= 0 ? kinds.ResourceIDAt(kindRow, kValueOffset) : -1;
    if (reference == -1) return out;
    const MMScriptTable table(reference, kRowBytes);
    const int32_t count = table.CountRows(0, 0, 1);
    for (int32_t n = 0; n < count; ++n) {
        const int32_t row = table.FindRow(0, 0, n, 1);
        // The first entry whose tag-1 cell equals the picture wins. If that is entry 4, the cells
        // read below are those of entry 4 with tags 3, 4, 5 and 6.
        if (row < 0 || table.LongAt(row, kValueOffset) != picture) continue;
        for (int16_t tag = 3; tag <= 6; ++tag) {
            const int32_t cell = table.FindRow(0, 0, n, tag);
            if (cell >= 0) out.cells[tag - 3] = table.LongAt(cell, kValueOffset);
        }
        break;
    }
    return out;
}

// Project kinds whose texts are laid out at twice the size.
bool KindUsesDoubleScale(int32_t kind) {
    switch (kind) {
    case 10:
    case 11:
    case 12:
    case 14:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 24:
        return true;
    default:
        return false;
    }
}

} // namespace

// The visuals of a text slot.
struct PaneMolecule::TextSlot {
    // The three pointers are filled and emptied independently. Take a visual out of its enclosure
    // before resetting its pointer, or the enclosure would be left with a pointer to a destroyed
    // object.
    std::unique_ptr<TextAssetVisual> visual;
    std::unique_ptr<PaneFrameVisual> frame;
    std::unique_ptr<MMStaticPicture> picture;
};

// --- Construction and placing -------------------------------------------------------------

PaneMolecule::PaneMolecule(PaneHost* designScene, const zibs::Pair& origin, const zibs::Pair& size, Pane* pane)
    : fScene(designScene), fOrigin(origin), fSize(size), fPane(pane) {
    // Both holders exist for the molecule's whole life, so TextField can return a reference; only
    // the pointers inside them may be null.
    fTextSlots[0] = std::make_unique<TextSlot>();
    fTextSlots[1] = std::make_unique<TextSlot>();
}

PaneMolecule::~PaneMolecule() {
    // After an earlier TearDown the fields are already empty, so running it again finds nothing to
    // remove.
    TearDown(fEnclosure);
}

void PaneMolecule::Build(MMVisualEnclosure* enclosure) {
    // Stored first because Place and the text methods called below read it; with a null enclosure
    // the visuals are made but not placed.
    fEnclosure = enclosure;
    // 1.
    fSelectedSlot = -1;
    const MMScriptTable pictures(kTextPictureTable, kRowBytes);
    const int32_t row = pictures.FindRow(0, 0, 0, 2);
    // With -1 here TextPictureMolecule makes no picture at all.
    fTextPictureID = row >= 0 ? pictures.LongAt(row, kValueOffset) : -1;
    // 2. A page without a usable frame is shown by its own box, so that the
    // mapping never divides by an empty box.
    zibs::Box frame = fPane != nullptr ? fPane->FrameBox() : zibs::Box(0, 0, 0, 0);
    if ((frame.Width() <= 0 || frame.Height() <= 0) && fPane != nullptr) frame = fPane->PageBox();
    // Both boxes must be set before any visual is made, since SlotScreenBox maps through them.
    fMapping.SetSourceBox(frame);
    fMapping.SetDestinationBox(ScreenBox());
    // 3.
    for (int32_t slot : kBuildOrder) MakeAssetVisual(slot);
    // 4.
    for (int32_t slot : {int32_t{Pane::kFirstTextSlot}, int32_t{Pane::kSecondTextSlot}}) {
        if (!HasContent(slot)) continue;
        const auto* text = dynamic_cast<const TXTAsset*>(fPane->FindAssetOfKind(slot, false));
        // Style sizes are converted for the screen unless the asset is a TXTAsset that already has
        // lines; in that case the runs keep the fonts they came with. This overload leaves the
        // text picture alone, hence the separate call to UpdateTextPicture.
        MakeTextVisual(slot, text == nullptr || text->Lines() == nullptr);
        MakeTextFrame(slot);
        UpdateTextPicture(slot);
    }
}

// Every visual leaves the enclosure it was placed in (Build's).
void PaneMolecule::TearDown(MMVisualEnclosure* /*enclosure*/) {
    for (std::unique_ptr<AssetVisual>& visual : fSlotVisuals) {
        Unplace(visual.get());
        visual.reset();
    }
    for (int32_t slot : {int32_t{Pane::kFirstTextSlot}, int32_t{Pane::kSecondTextSlot}}) {
        DropTextVisual(slot);
        TextSlot& text = TextField(slot);
        Unplace(text.frame.get());
        text.frame.reset();
        RemoveTextPictureMolecule(slot);
    }
    RemoveSelectionFrame();
    // Cleared last: DropTextVisual and RemoveTextPictureMolecule above still need the enclosure to
    // take their visuals out.
    fEnclosure = nullptr;
}

void PaneMolecule::Place(MMVisual* visual) {
    if (fEnclosure != nullptr && visual != nullptr) fEnclosure->AddVisual(visual);
}

void PaneMolecule::Unplace(MMVisual* visual) {
    // Asks the visual for its own enclosure instead of using fEnclosure, so a visual that was
    // never placed is simply skipped.
    if (visual != nullptr && visual->Enclosure() != nullptr) visual->Enclosure()->RemoveVisual(visual);
}

// The command carries the slot number and a plain pointer to this molecule, so it must not run
// after the molecule is gone.
UUOwned<MMCommand> PaneMolecule::MakeSuicideCommand(int32_t slot) {
    return UUOwned<MMCommand>(
        new SuicideCommand("Asset Visual Suicide", EngineStage::Current(), this, &PaneMolecule::OnAssetVisualSuicide,
                           slot));
}

void PaneMolecule::MakeAssetVisual(int32_t slot) {
    std::unique_ptr<AssetVisual>* field = SlotVisualField(slot);
    // A slot number without a field, or a slot that already has its visual, is left untouched.
    if (field == nullptr || *field != nullptr) return;
    *field = std::make_unique<AssetVisual>(*this, slot, SlotScreenBox(slot), MakeSuicideCommand(slot));
    AssetVisual& visual = **field;
    visual.SetLayer(fPane != nullptr ? ClampToShort(fPane->LayerOfSlot(slot)) : int16_t{Pane::kLayerWithoutItem});
    visual.RefreshBitmap();
    Place(&visual);
}

// --- Fields -------------------------------------------------------------------------------

std::unique_ptr<AssetVisual>* PaneMolecule::SlotVisualField(int32_t slot) {
    for (size_t i = 0; i < kSlotVisualSlots.size(); ++i) {
        // The index links the two arrays: fSlotVisuals[i] belongs to the slot in
        // kSlotVisualSlots[i]. A change to the order or length of one must be made in the other.
        if (kSlotVisualSlots[i] == slot) return &fSlotVisuals[i];
    }
    return nullptr;
}

PaneMolecule::TextSlot& PaneMolecule::TextField(int32_t slot) const {
    // Any number other than the first text slot yields the second holder, so test a slot with
    // IsTextSlot before coming here.
    return *fTextSlots[slot == Pane::kFirstTextSlot ? 0 : 1];
}

AssetVisual* PaneMolecule::AssetVisualOfKind(int32_t slot) const {
    for (size_t i = 0; i < kSlotVisualSlots.size(); ++i) {
        if (kSlotVisualSlots[i] == slot) return fSlotVisuals[i].get();
    }
    return nullptr;
}

TextAssetVisual* PaneMolecule::TextVisualOfKind(int32_t slot) const {
    return TextField(slot).visual.get();
}

MMVisual* PaneMolecule::TextFrameOf(int32_t slot) const {
    return IsTextSlot(slot) ? TextField(slot).frame.get() : nullptr;
}

MMStaticPicture* PaneMolecule::TextPictureOf(int32_t slot) const {
    return IsTextSlot(slot) ? TextField(slot).picture.get() : nullptr;
}

MMVisual* PaneMolecule::SelectionFrame() const {
    return fFrameVisual.get();
}

bool PaneMolecule::HasContent(int32_t slot) const {
    return fPane != nullptr && fPane->FindAssetOfKind(slot, false) != nullptr;
}

int32_t PaneMolecule::ProjectKind() const {
    return fPane != nullptr ? fPane->ProjectKind() : -1;
}

// One factor serves two places: ScaleStyleSizes multiplies the font sizes by it and MakeTextVisual
// hands it to the visual as its scale. The two have to agree.
int16_t PaneMolecule::TextScale() const {
    return KindUsesDoubleScale(ProjectKind()) ? 2 : 1;
}

// --- Geometry -----------------------------------------------------------------------------

zibs::Box PaneMolecule::SlotScreenBox(int32_t slot) const {
    const Asset* asset = fPane != nullptr ? fPane->FindAssetOfKind(slot, false) : nullptr;
    // An empty slot still gets a visual in Build, with this box of four -1 values in place of a
    // mapped one.
    if (asset == nullptr) return zibs::Box(-1, -1, -1, -1);
    return MapBox(fMapping, asset->Box());
}

zibs::Box PaneMolecule::ScreenBox() const {
    // The size is added to the origin to get the far edges: origin (100, 50) with size (300, 400)
    // gives left 100, top 50, right 400, bottom 450.
    return zibs::Box(fOrigin.fX, fOrigin.fY, fOrigin.fX + fSize.fX, fOrigin.fY + fSize.fY);
}

zibs::Box PaneMolecule::PageScreenBox() const {
    if (fPane == nullptr) return zibs::Box(0, 0, 0, 0);
    return MapBox(fMapping, fPane->PageBox());
}

zibs::Box PaneMolecule::ClipToPageScreenBox(const zibs::Box& box) const {
    return zibs::Intersection(box, PageScreenBox());
}

// --- TextVisualHost -----------------------------------------------------------------------

Asset* PaneMolecule::SlotAsset(int32_t slot) {
    return fPane != nullptr ? fPane->FindAssetOfKind(slot, false) : nullptr;
}

zibs::Box PaneMolecule::MapToScreen(const zibs::Box& pageBox) const {
    return MapBox(fMapping, pageBox);
}

zibs::Box PaneMolecule::MapToPage(const zibs::Box& screenBox) const {
    // The two corners are mapped back separately and then put in order, so a box whose corners
    // arrive swapped still yields a normal page box.
    const zibs::Pair from = fMapping.UnmapPoint(screenBox.fLeft, screenBox.fTop);
    const zibs::Pair to = fMapping.UnmapPoint(screenBox.fRight, screenBox.fBottom);
    return zibs::Normalize(zibs::Box(from.fX, from.fY, to.fX, to.fY));
}

void PaneMolecule::MoveSelection(const MMShortBox& box) {
    if (fFrameVisual != nullptr) fFrameVisual->SetBox(box);
}

void PaneMolecule::SetSlotBox(int32_t slot, const zibs::Box& pageBox) {
    if (fPane != nullptr) fPane->SetSlotBox(slot, pageBox);
}

void PaneMolecule::ComposeTextPicture(MMArtist& text, int16_t scale, int32_t slot, MMArtist& picture) {
    // The scene is used without a null test here and in the selection methods, so the molecule
    // needs one that outlives it.
    fScene->ComposeTextPicture(text, scale, slot, picture);
}

// --- Content ------------------------------------------------------------------------------

void PaneMolecule::ChangeAssetContent(int32_t slot, int32_t picture) {
    // 1.
    AssetVisual* visual = AssetVisualOfKind(slot);
    if (visual == nullptr || fPane == nullptr) return;
    // A picture of -1 does not touch the page. It only drops the cached bitmap and asks for a
    // repaint; DeleteSelected calls it this way after it has removed the slot's content itself.
    if (picture == -1) {
        visual->DropCache();
        visual->Invalidate();
        return;
    }
    visual->Invalidate();
    const int32_t kind = ProjectKind();
    if (slot == Pane::kFrameSlot) {
        const CompanionCells cells = CompanionsOf(kind, picture);
        PaneOwner* owner = fPane->Owner();
        // 2. Pairs of pages: the three pages take their frame art, the first
        // two their patterns.
        if (kind == Pane::kPairKind && owner != nullptr) {
            // The chosen picture goes to page 0, the tag-4 cell to page 1 and the tag-6 cell to
            // page 2. The patterns below use tag 3 for page 0 and tag 5 for page 1. A page the
            // owner does not have is skipped.
            const int32_t frames[3] = {picture, cells.Tag(4), cells.Tag(6)};
            for (int32_t i = 0; i < 3; ++i) {
                if (Pane* page = owner->PaneAt(i)) page->SetClipArt(Pane::kFrameSlot, frames[i], true);
            }
            if (Pane* page = owner->PaneAt(0)) page->SetClipArt(Pane::kPatternSlot, cells.Tag(3), true);
            if (Pane* page = owner->PaneAt(1)) page->SetClipArt(Pane::kPatternSlot, cells.Tag(5), true);
            return;
        }
        // 3.
        fPane->SetClipArt(Pane::kFrameSlot, picture, true);
        fPane->SetClipArt(Pane::kPatternSlot, cells.Tag(3), true);
        return;
    }
    // 4.
    const bool relayout = !HasContent(slot);
    fPane->SetClipArt(slot, picture, relayout);
    // On a banner the clip art is written to the pair slot too, with the same layout flag, so both
    // slots hold the same picture.
    if (kind == Pane::kBannerKind && slot == Pane::kClipArtSlot) fPane->SetClipArt(Pane::kPairSlot, picture, relayout);
}

bool PaneMolecule::SetSlotPhotoFile(int32_t slot, const std::string& path) {
    AssetVisual* visual = AssetVisualOfKind(slot);
    if (visual == nullptr || fPane == nullptr) return false;
    visual->Invalidate();
    const bool loaded = fPane->SetPhotoFromFile(slot, path, false);
    // Runs whether or not the file loaded, so the visual follows what the page holds now; the
    // caller learns of a failure only from the return value.
    visual->RefreshBitmap();
    return loaded;
}

void PaneMolecule::SetSlotPhotoFromApplication(int32_t slot) {
    AssetVisual* visual = AssetVisualOfKind(slot);
    if (visual == nullptr || fPane == nullptr) return;
    visual->Invalidate();
    fPane->SetPhotoPicture(slot, fScene->ApplicationPicture(), false);
    visual->RefreshBitmap();
}

void PaneMolecule::RefreshSlotVisual(int32_t slot) {
    AssetVisual* visual = AssetVisualOfKind(slot);
    if (visual == nullptr || fPane == nullptr) return;
    // For these three slots the refresh also selects the slot. If the tool mode forbids it or the
    // slot is empty, SelectSlot clears the previous selection instead.
    if (slot == Pane::kPatternSlot || slot == Pane::kClipArtSlot || slot == Pane::kPhotoSlot) SelectSlot(slot);
    visual->Invalidate();
    visual->SetLayer(ClampToShort(fPane->LayerOfSlot(slot)));
    visual->RefreshBitmap();
}

void PaneMolecule::RebuildAllAssetVisuals() {
    for (std::unique_ptr<AssetVisual>& visual : fSlotVisuals) {
        if (visual != nullptr) visual->RefreshBitmap();
    }
}

// --- Selection ----------------------------------------------------------------------------

bool PaneMolecule::CanSelectSlot(int32_t slot) const {
    // The two text slots and the two calendar slots can be selected in every tool mode; the modes
    // below only add picture slots to them.
    const bool always = slot == Pane::kFirstTextSlot || slot == Pane::kCalendarSlot ||
                        slot == Pane::kCalendarTextSlot || slot == Pane::kSecondTextSlot;
    switch (fScene->ToolMode()) {
    case 0:
        return always || slot == Pane::kPatternSlot;
    case 1:
        return always || slot == Pane::kLayoutClipArtSlot;
    case 2:
        return always;
    case 3:
    case 4:
        return always || slot == Pane::kClipArtSlot || slot == Pane::kPhotoSlot;
    case 5:
        return always || slot == Pane::kFrameSlot;
    default:
        return true;
    }
}

bool PaneMolecule::SelectSlot(int32_t slot) {
    if (HasContent(slot) && CanSelectSlot(slot)) {
        // Set before LoadCalendarOptions, which reads the slot from this field and not from an
        // argument.
        fSelectedSlot = slot;
        if (IsCalendarSlot(slot)) LoadCalendarOptions();
        // Only text and calendar slots get a frame. For a picture slot this call just removes the
        // old frame and handles, and the selection still succeeds.
        FrameVisualFor(slot);
        return true;
    }
    // A refused selection does not keep the old one: the slot, the frame and the handles are all
    // cleared.
    fSelectedSlot = -1;
    RemoveSelectionFrame();
    return false;
}

void PaneMolecule::Deselect() {
    // The editor is closed while the slot is still selected, so the edited text is stored before
    // the selection goes.
    if (IsTextSlot(fSelectedSlot) && fScene->IsEditingText()) fScene->EndTextEditing();
    fSelectedSlot = -1;
    RemoveSelectionFrame();
}

// Copies the selected calendar slot's settings from the page into the screen's controls. The same
// steps serve both slots: grid picks the calendar's own getters, otherwise those of the calendar
// text are used.
void PaneMolecule::LoadCalendarOptions() {
    const int32_t slot = fSelectedSlot;
    if (!IsCalendarSlot(slot) || fPane == nullptr) return;
    const bool grid = slot == Pane::kCalendarSlot;
    // The colour: the last of the 12 entries that matches, else 0.
    const int16_t color = grid ? fPane->CalendarColor(slot) : fPane->CalendarTextColor(slot);
    int32_t index = 0;
    for (int32_t i = 0; i < kColorCount; ++i) {
        // There is no break, so a later match replaces an earlier one: if entries 3 and 7 both
        // equal the colour, the control shows 7.
        if (fScene->ColorEntry(i) == color) index = i;
    }
    fScene->SetControlValue(kColorControl, index, 0, kColorCount - 1);
    // The face.
    if (const CalendarFontChoice* font = grid ? fPane->CalendarFont(slot) : fPane->CalendarTextFont(slot)) {
        // The length is capped at kLongestFace so that a face name filling its array without a
        // terminator is not read past that many characters.
        fScene->SelectFontByName(std::string(font->face, strnlen(font->face, kLongestFace)));
    }
    // The style words.
    const int32_t words[3] = {grid ? fPane->CalendarBold(slot) : fPane->CalendarTextBold(slot),
                              grid ? fPane->CalendarItalic(slot) : fPane->CalendarTextItalic(slot),
                              grid ? fPane->CalendarUnderline(slot) : fPane->CalendarTextUnderline(slot)};
    bool any = false;
    for (int32_t i = 0; i < 3; ++i) {
        if (words[i] == 0) continue;
        // Words 0, 1 and 2 become buttons 1, 2 and 3. Bold with underline shows button 1 and then
        // 3; button 0 is sent only when no style is set.
        fScene->ShowStyleButton(i + 1);
        any = true;
    }
    if (!any) fScene->ShowStyleButton(0);
    fScene->SetControlValue(kJustificationControl, grid ? fPane->CalendarSize(slot) : fPane->CalendarTextSize(slot),
                            0, 4);
    for (int32_t item = 0; item < 3; ++item) fScene->EnableControlItem(kCalendarToolsControl, item);
}

bool PaneMolecule::DeleteSelected() {
    // 1.
    if (fScene->IsEditingText()) {
        fScene->EndTextEditing();
        // Closing the editor makes the first text slot the selection. If it has content, the text
        // test below ends the call with false and nothing is deleted; if it is empty, the
        // selection is -1 and the refusal sound plays.
        SelectSlot(Pane::kFirstTextSlot);
        fScene->ResetMouseState();
        fScene->UpdateStyleControls();
    }
    // 2.
    if (fSelectedSlot == -1) {
        fScene->PlayRefusalSound();
        return false;
    }
    if (IsTextSlot(fSelectedSlot) || fPane == nullptr) return false;
    // 3.
    const int32_t slot = fSelectedSlot;
    // The old area is invalidated while the slot still has its content, before the page drops it.
    if (AssetVisual* visual = AssetVisualOfKind(slot)) visual->Invalidate();
    PaneOwner* owner = fPane->Owner();
    if (slot == Pane::kFrameSlot && ProjectKind() == Pane::kPairKind && owner != nullptr) {
        // ChangeAssetContent spreads frame art over the three pages of a pair, so its removal
        // covers the same three. Other slots are removed from this page alone.
        for (int32_t i = 0; i < 3; ++i) {
            if (Pane* page = owner->PaneAt(i)) page->RemoveSlot(Pane::kFrameSlot);
        }
    } else {
        fPane->RemoveSlot(slot);
    }
    ChangeAssetContent(slot, -1);
    // 4.
    RemoveSelectionFrame();
    fSelectedSlot = -1;
    MMBusyTaskList::Global().RunAll(kBusyMs);
    // All slot visuals are redrawn, not only the deleted one, and after the busy tasks have had
    // their time.
    RebuildAllAssetVisuals();
    return true;
}

void PaneMolecule::RelayerSelected() {
    if (fSelectedSlot == -1) {
        if (fScene->IsEditingText()) fScene->EndTextEditing();
        return;
    }
    if (fPane == nullptr) return;
    // The page decides the layer; this only copies its present answer to the visual, so change the
    // order in the page first.
    const int16_t layer = ClampToShort(fPane->LayerOfSlot(fSelectedSlot));
    if (IsTextSlot(fSelectedSlot)) {
        if (TextAssetVisual* text = TextVisualOfKind(fSelectedSlot)) text->SetLayer(layer);
    } else if (AssetVisual* visual = AssetVisualOfKind(fSelectedSlot)) {
        visual->SetLayer(layer);
    }
}

void PaneMolecule::OnAssetVisualSuicide(int32_t slot) {
    // A set flag swallows exactly one command and is cleared by it, so the next click acts again.
    if (fIgnoreNextClick != 0) {
        fIgnoreNextClick = 0;
        return;
    }
    // The clicked slot is taken directly, without CanSelectSlot and without a frame, because
    // DeleteSelected works on this field.
    fSelectedSlot = slot;
    if (IsTextSlot(slot)) {
        fScene->SwitchToolGroup(kTextGroup);
        fScene->BeginTextEditing(slot, true);
        return;
    }
    DeleteSelected();
}

// --- Selection frame and handles ------------------------------------------------------------

MMVisual* PaneMolecule::FrameVisualFor(int32_t slot) {
    // Handles are removed together with the old frame, so SetSelectionHandle has to be called
    // after the selection is made, not before.
    RemoveSelectionFrame();
    if (slot == -1) return nullptr;
    if (!IsTextSlot(slot) && !IsCalendarSlot(slot)) return nullptr;
    const zibs::Box box = ClipToPageScreenBox(SlotScreenBox(slot));
    fFrameVisual = std::make_unique<PaneFrameVisual>(kFramePicture, ShortBox(box), fScene->FrameLayer());
    Place(fFrameVisual.get());
    if (slot == Pane::kFirstTextSlot) MakeTextFrame(slot);
    return fFrameVisual.get();
}

void PaneMolecule::RemoveSelectionFrame() {
    Unplace(fFrameVisual.get());
    fFrameVisual.reset();
    for (std::unique_ptr<PaneMolManipulatorVisual>& handle : fHandles) {
        Unplace(handle.get());
        handle.reset();
    }
}

void PaneMolecule::SetSelectionHandle(int32_t place, std::unique_ptr<PaneMolManipulatorVisual> handle) {
    // A handle offered for a place out of range is destroyed on return, since this method already
    // owns it. A null handle for a valid place just empties that place.
    if (place < 0 || place >= kHandleCount) return;
    std::unique_ptr<PaneMolManipulatorVisual>& field = fHandles[static_cast<size_t>(place)];
    Unplace(field.get());
    field = std::move(handle);
    Place(field.get());
}

PaneMolManipulatorVisual* PaneMolecule::SelectionHandle(int32_t place) const {
    return place >= 0 && place < kHandleCount ? fHandles[static_cast<size_t>(place)].get() : nullptr;
}

void PaneMolecule::NoteDragStart() {
    if (fSelectedSlot == -1) return;
    const zibs::Box box = SlotScreenBox(fSelectedSlot);
    zibs::Box frame(0, 0, 0, 0);
    if (fFrameVisual != nullptr) {
        const MMShortBox bounds = fFrameVisual->Bounds();
        frame = zibs::Box(bounds.left, bounds.top, bounds.right, bounds.bottom);
    }
    // The frame is passed as null when there is none, and the stored frame offset then keeps its
    // earlier value. The anchor and the slot offset are replaced in both cases.
    const zibs::DragStart start =
        zibs::NoteDragStartOf(box, fFrameVisual != nullptr ? &frame : nullptr, fSelectedSlot == Pane::kFirstTextSlot);
    fDragAnchor = start.anchor;
    if (fFrameVisual != nullptr) fDragFrameOffset = start.frameOffset;
    fDragSlotOffset = start.slotOffset;
    if (AssetVisual* visual = AssetVisualOfKind(fSelectedSlot)) visual->SetDragging(true);
}

int32_t PaneMolecule::TrackMouse(const MMMouseEvent& event) {
    // 1.
    fScene->ResetMouseState();
    // Looked up again for each event, because ending or starting an edit can replace the visual
    // between two events.
    TextAssetVisual* text = TextVisualOfKind(Pane::kFirstTextSlot);
    // 2.
    if (text == nullptr && fTracking == 0 && (event.flags & kMouseWentDown) != 0) {
        fScene->EndTextEditing();
        fStartEditing = 1;
        return 0;
    }
    // 3.
    if (text == nullptr) return 0;
    // 4.
    const int32_t answer = text->HandleMouse(event, true) ? 1 : 0;
    // 5.
    if (fTracking == 0) {
        // Tracking begins with the first event the text visual accepts. Handles 0 and 3 are hidden
        // from then until it answers 0, which ends the tracking and shows them again.
        if (answer == 0) return 0;
        for (int32_t place : kTrackHiddenHandles) {
            if (PaneMolManipulatorVisual* handle = SelectionHandle(place)) handle->SetHidden(true);
        }
        fTracking = 1;
        return answer;
    }
    // 6.
    if (answer != 0) return answer;
    for (int32_t place : kTrackHiddenHandles) {
        if (PaneMolManipulatorVisual* handle = SelectionHandle(place)) handle->SetHidden(false);
    }
    // Reopens the editor only after a drag that began by closing it; both flags are then reset for
    // the next press.
    if (fStartEditing != 0) fScene->BeginTextEditing(Pane::kFirstTextSlot, true);
    fTracking = 0;
    fStartEditing = 0;
    return 0;
}

// --- Texts --------------------------------------------------------------------------------

void PaneMolecule::MakeTextVisual(int32_t slot) {
    MakeTextVisual(slot, true);
    UpdateTextPicture(slot);
}

void PaneMolecule::MakeTextVisual(int32_t slot, bool convertFonts) {
    if (!IsTextSlot(slot) || !HasContent(slot)) return;
    TextSlot& text = TextField(slot);
    // An existing visual is kept as it is. To rebuild one with new text, call DropTextVisual
    // first.
    if (text.visual != nullptr) return;
    std::string buffer;
    // The run list belongs to this method and is freed below once the visual has been built, so
    // keep no pointer to it.
    StyleRun* runs = fPane->TextOfSlot(slot, buffer);
    if (convertFonts) ScaleStyleSizes(runs, slot);
    TextVisualHost& host = *this;
    text.visual = std::make_unique<TextAssetVisual>(host, nullptr, MakeSuicideCommand(slot),
                                                    ClampToShort(fPane->LayerOfSlot(slot)), buffer.c_str(), runs, slot);
    FreeRuns(runs);
    text.visual->SetScale(TextScale());
    TextRegion region;
    region.kind = kRegionFixed;
    region.box = ShortBox(SlotScreenBox(slot));
    text.visual->AddRegion(region);
    // The text visual joins the enclosure in two steps, AddToEnclosure and then Place.
    // DropTextVisual has to undo both.
    if (fEnclosure != nullptr) text.visual->AddToEnclosure(*fEnclosure);
    Place(text.visual.get());
}

void PaneMolecule::MakeTextFrame(int32_t slot) {
    TextSlot& text = TextField(slot);
    // An existing frame is kept with the box it was made with; a later change of the slot's box is
    // not followed here.
    if (text.frame != nullptr || !HasContent(slot)) return;
    const zibs::Box box = ClipToPageScreenBox(SlotScreenBox(slot));
    text.frame = std::make_unique<PaneFrameVisual>(kFramePicture, ShortBox(box), kTextFrameLayer);
    Place(text.frame.get());
}

void PaneMolecule::UpdateTextPicture(int32_t slot) {
    if (!IsTextSlot(slot)) return;
    TextAssetVisual* visual = TextField(slot).visual.get();
    if (visual == nullptr) return;
    // The extra picture is shown only while some of the text does not fit its region; once all of
    // it is laid out, the picture goes.
    if (visual->AllTextLaidOut()) {
        RemoveTextPictureMolecule(slot);
        return;
    }
    const zibs::Box box = SlotScreenBox(slot);
    // A slot whose top-left is at (120, 80) on the screen gets its picture at (115, 75).
    TextPictureMolecule(slot, zibs::Pair(box.fLeft + kTextPictureOffset, box.fTop + kTextPictureOffset),
                        visual->Layer());
}

void PaneMolecule::DropTextVisual(int32_t slot) {
    if (!IsTextSlot(slot)) return;
    // Either text slot being selected is enough to clear the selection, and this happens even when
    // the slot named has no visual.
    if (IsTextSlot(fSelectedSlot)) {
        fSelectedSlot = -1;
        RemoveSelectionFrame();
    }
    TextSlot& text = TextField(slot);
    if (text.visual == nullptr) return;
    if (fEnclosure != nullptr) text.visual->RemoveFromEnclosure(*fEnclosure);
    Unplace(text.visual.get());
    text.visual.reset();
}

MMStaticPicture* PaneMolecule::TextPictureMolecule(int32_t slot, const zibs::Pair& point, int32_t layer) {
    if (!IsTextSlot(slot) || fTextPictureID == -1) return nullptr;
    TextSlot& text = TextField(slot);
    // Position and layer matter only when the picture is made; a later call returns the existing
    // one unmoved. Its layer number is one more than the text's.
    if (text.picture == nullptr) {
        text.picture = std::make_unique<MMStaticPicture>(
            fTextPictureID, MMShortPoint{ClampToShort(point.fX), ClampToShort(point.fY)}, layer + 1, 0, 0);
        if (fEnclosure != nullptr) text.picture->AddToEnclosure(fEnclosure);
    }
    return text.picture.get();
}

void PaneMolecule::RemoveTextPictureMolecule(int32_t slot) {
    if (!IsTextSlot(slot)) return;
    TextSlot& text = TextField(slot);
    if (text.picture == nullptr) return;
    if (fEnclosure != nullptr) text.picture->RemoveFromEnclosure(fEnclosure);
    text.picture.reset();
}

// Replaces the font of each run by one of the same description in screen size. Without a font
// list, or for a font the list does not know, the run keeps its font.
void PaneMolecule::ScaleStyleSizes(StyleRun* runs, int32_t slot) const {
    FontList* list = FontList::ApplicationList();
    if (list == nullptr) return;
    const int32_t factor = TextScale();
    for (StyleRun* run = runs; run != nullptr; run = run->next) {
        const zibs::FontDescription* description = list->GetInfo(run->style.font);
        if (description == nullptr) continue;
        // Copied because the pointer comes from the list itself, and FindOrCreate may add to that
        // list.
        const zibs::FontDescription copy = *description;
        // The size comes from the font's size class, not from its present size. If the scene
        // answers 18 and the project kind is 10, the factor is 2 and the font is requested at 36.
        const int32_t size = fScene->ScreenTextSize(copy.sizeClass, slot) * factor;
        if (MMSystemFont* font = list->FindOrCreate(ClampToShort(size), copy)) run->style.font = font;
    }
}

} // namespace tavik

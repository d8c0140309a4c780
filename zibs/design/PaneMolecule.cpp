/*
 * Shows one page on the design screen and carries out selecting, deleting, dragging and changing
 * the content of its slots. The constructor maps the page's frame to the molecule's screen box,
 * and the slots' screen boxes are then computed through that mapping. Picture slots are drawn by
 * AssetVisuals and text slots by TextAssetVisuals; the molecule owns both and places them in the
 * enclosure. One slot at most is recorded as selected, in fSelectedSlot, and selecting or
 * deselecting it also updates its look, the calendar frame, the tool tab and the text editing of
 * the host.
 */
#include "zibs/design/PaneMolecule.h"

#include "engine/FrameVisual.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMStage.h"
#include "zibs/Agent.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/design/AssetVisual.h"
#include "zibs/design/PaneDragRules.h"
#include "zibs/pages/Asset.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"

#include <cstring>

namespace zibs {

namespace {

constexpr int32_t kTypedRowWidth = 10;
// The order in which the picture-slot visuals are made.
constexpr int32_t kBuildOrder[PaneMolecule::kAssetVisualCount] = {4, 2, 6, 12, 7, 10, 8, 9, 1, 0};
// The design screen's tool buttons a selected calendar sets: size, colour
// and alignment groups.
constexpr int32_t kSizeGroup = 25;
constexpr int32_t kColorGroup = 27;
constexpr int32_t kAlignmentGroup = 28;
constexpr int32_t kColorCount = 12;
constexpr int32_t kTextTab = 3;

bool IsTextSlot(int32_t slot) {
    return slot == Pane::kTextSlot || slot == Pane::kSecondTextSlot;
}

bool IsCalendarSlot(int32_t slot) {
    return slot == Pane::kCalendarSlot || slot == Pane::kCalendarTextSlot;
}

Box MapBox(const CentredBoxMapping& mapping, const Box& box) {
    Box mapped;
    mapping.MapBoxes(&mapped, &box, 1);
    return mapped;
}

// Takes the visual out of the enclosure but does not delete it. Callers do this before they
// destroy a visual, so that the enclosure keeps no pointer to it.
void Unplace(MMEnclosure* enclosure, MMVisual* visual) {
    if (enclosure != nullptr && visual != nullptr) enclosure->RemoveVisual(visual);
}

} // namespace

// The visuals of a text slot.
struct PaneMolecule::TextSlot {
    // The visual and its interpreter are made and dropped together; the visual refers to the
    // interpreter by plain pointer.
    std::unique_ptr<TextAssetVisual> visual;
    std::unique_ptr<MMStandardMouseInterpreter> interpreter;
    // Made by TextPictureMolecule at the first request; it stays when the text visual is dropped.
    std::unique_ptr<MMPictureMolecule> picture;
};

// --- Text visuals' owner -----------------------------------------------------------------

Pane* PaneMolecule::TextOwner::ShownPane() const {
    return fMolecule.GetPane();
}

const CentredBoxMapping& PaneMolecule::TextOwner::PageMapping() const {
    return fMolecule.Mapping();
}

void PaneMolecule::TextOwner::SelectSlot(int32_t slot, bool edit) {
    // The edit flag becomes SelectSlot's notify, so true starts the text editing once the slot is
    // selected.
    fMolecule.SelectSlot(slot, edit);
}

// --- Construction -------------------------------------------------------------------------

PaneMolecule::PaneMolecule(MMBaseScene* scene, const Pair& origin, const Pair& size, PaneHost* designScene, Pane* pane)
    : MMMolecule(scene), fOrigin(origin), fSize(size), fPane(pane), fScene(designScene), fTextOwner(*this) {
    // Both entries exist for the molecule's whole life, since TextField dereferences them without
    // a check; only their contents come and go.
    fTextSlots[0] = std::make_unique<TextSlot>();
    fTextSlots[1] = std::make_unique<TextSlot>();
    // 1.
    std::unique_ptr<WaitCursorAgent> wait;
    // The agent lives until the constructor returns and so spans all the loading below. Without a
    // stage none is made.
    if (Stage() != nullptr) wait = std::make_unique<WaitCursorAgent>(*Stage());
    const LeafTable markers(kTextMarkerTable, kTypedRowWidth);
    fTextPictureID = markers.FindRow(2, 0, 0) >= 0 ? markers.FindRowInt(2, 0, 0) : -1;
    LoadTextMarker();
    // 2.
    fMapping.SetSourceBox(PageScreenFrame());
    // Both boxes must be set before the visuals are made, because MakeAssetVisual places each one
    // through SlotScreenBox and this mapping.
    fMapping.SetDestinationBox(ScreenBox());
    // 3.
    for (int32_t slot : kBuildOrder) MakeAssetVisual(slot);
    // 4.
    for (int32_t slot : {Pane::kTextSlot, Pane::kSecondTextSlot}) {
        if (HasContent(slot)) MakeTextVisual(slot);
    }
}

PaneMolecule::~PaneMolecule() {
    // Visuals leave the enclosure before they are freed, here as in DropTextVisual and
    // RemoveSelectionFrame.
    MMEnclosure* enclosure = Enclosure();
    for (std::unique_ptr<AssetVisual>& visual : fSlotVisuals) {
        Unplace(enclosure, visual.get());
        visual.reset();
    }
    for (int32_t slot : {Pane::kTextSlot, Pane::kSecondTextSlot}) DropTextVisual(slot);
    for (std::unique_ptr<TextSlot>& text : fTextSlots) {
        if (text->picture != nullptr) text->picture->SetOwnedByScene(1);
        text->picture.reset();
    }
    RemoveSelectionFrame();
}

// Draws the marker picture once into a surface from fTextMarkerAgent and keeps its bitmap for the
// text visuals. On any failure it returns early and fTextMarker stays as it was.
void PaneMolecule::LoadTextMarker() {
    const MMPictureHandle picture = MMPictureHandle::MMPictureHandleFromID(fTextPictureID);
    const UUDelta size = picture.Size();
    if (!picture.IsSet() || size.fDx <= 0 || size.fDy <= 0) return;
    WinMMOffscreenSurface* copy = fTextMarkerAgent.CreateSurface(size);
    if (copy == nullptr) return;
    const Box box(0, 0, size.fDx, size.fDy);
    MMDrawPicture(*copy, picture, box, box, nullptr, nullptr);
    MMBitmap pixels;
    if (!copy->GetBitmap(pixels) || pixels.fPixelBase == nullptr) return;
    pixels.fTransferMode = kMMTransferBlend;
    // The bitmap is kept with its pixel address, so the agent's surface has to last as long as the
    // marker is used.
    fTextMarker = pixels;
}

void PaneMolecule::MakeAssetVisual(int32_t slot) {
    std::unique_ptr<AssetVisual>* field = AssetVisualField(slot);
    // Slots outside kAssetVisualSlots have no field, and a visual already made is kept, so a
    // repeated call changes nothing.
    if (field == nullptr || *field != nullptr) return;
    // A slot without content yields (-1, -1, -1, -1), so its visual starts with width and height
    // 0; RefreshSlotVisual gives it a real box once there is content.
    const Box box = SlotScreenBox(slot);
    // The command carries the slot number and ends in OnAssetVisualSuicide for that slot.
    UUOwned<MMCommand> suicide =
        MakeClassCommand("Asset Visual Suicide", Stage(), this, &PaneMolecule::OnAssetVisualSuicide, slot);
    *field = std::make_unique<AssetVisual>(this, slot, suicide, slot, box.fLeft, box.fTop, box.Width(), box.Height());
    AssetVisual& visual = **field;
    visual.SetLayer(fPane != nullptr ? fPane->LayerOfSlot(slot) : Pane::kFirstSlotLayer);
    visual.RefreshBitmap();
    if (Enclosure() != nullptr) Enclosure()->AddVisual(&visual);
}

void PaneMolecule::MakeTextVisual(int32_t slot) {
    // An empty text counts: a headline just begun has no text yet.
    if (!IsTextSlot(slot) || fPane == nullptr || fPane->FindAssetOfKind(slot, true) == nullptr) return;
    TextSlot& text = TextField(slot);
    if (text.visual != nullptr) return;
    text.visual = std::make_unique<TextAssetVisual>(fTextOwner, fPane->LayerOfSlot(slot), slot);
    text.visual->SetMarkerPicture(TextMarker());
    // A click selects the slot and starts editing its text.
    text.interpreter = std::make_unique<MMSingleEventInterpreter>(
        Stage(), MakeClassCommand("SelectThisText", Stage(), text.visual.get(), &TextAssetVisual::SelectThisText),
        nullptr);
    text.visual->SetMouseInterpreter(text.interpreter.get());
    if (Enclosure() != nullptr) Enclosure()->AddVisual(text.visual.get());
}

void PaneMolecule::DropTextVisual(int32_t slot) {
    if (!IsTextSlot(slot)) return;
    TextSlot& text = TextField(slot);
    if (text.visual == nullptr) return;
    Unplace(Enclosure(), text.visual.get());
    // The visual lets go of the interpreter before the interpreter is freed, so at no moment does
    // it point to a deleted one.
    text.visual->SetMouseInterpreter(nullptr);
    text.interpreter.reset();
    text.visual.reset();
}

// --- Fields -------------------------------------------------------------------------------

std::unique_ptr<AssetVisual>* PaneMolecule::AssetVisualField(int32_t slot) {
    // fSlotVisuals runs parallel to kAssetVisualSlots: a slot's place in the table is its visual's
    // index. The address of the owning pointer is returned so that MakeAssetVisual can fill it.
    for (int32_t i = 0; i < kAssetVisualCount; ++i) {
        if (kAssetVisualSlots[static_cast<size_t>(i)] == slot) return &fSlotVisuals[static_cast<size_t>(i)];
    }
    return nullptr;
}

// Any slot other than kTextSlot gives the second entry, so callers have to check with IsTextSlot
// first.
PaneMolecule::TextSlot& PaneMolecule::TextField(int32_t slot) {
    return *fTextSlots[slot == Pane::kTextSlot ? 0 : 1];
}

const PaneMolecule::TextSlot& PaneMolecule::TextField(int32_t slot) const {
    return *fTextSlots[slot == Pane::kTextSlot ? 0 : 1];
}

AssetVisual* PaneMolecule::AssetVisualOfKind(int32_t slot) const {
    for (int32_t i = 0; i < kAssetVisualCount; ++i) {
        if (kAssetVisualSlots[static_cast<size_t>(i)] == slot) return fSlotVisuals[static_cast<size_t>(i)].get();
    }
    return nullptr;
}

bool PaneMolecule::AssetVisualOfKind(int32_t slot, MMBitmap& bitmap) const {
    // Gives the visual's cached drawing. False covers a slot without a visual, a visual without a
    // cache and a cache without pixels, so the bitmap is usable only on true.
    const AssetVisual* visual = AssetVisualOfKind(slot);
    return visual != nullptr && visual->Cache() != nullptr && visual->Cache()->GetBitmap(bitmap) &&
           bitmap.fPixelBase != nullptr;
}

TextAssetVisual* PaneMolecule::TextVisualOfKind(int32_t slot) const {
    return TextField(slot).visual.get();
}

bool PaneMolecule::HasContent(int32_t slot) const {
    return fPane != nullptr && fPane->FindAssetOfKind(slot, false) != nullptr;
}

int32_t PaneMolecule::ProjectKind() const {
    return fPane != nullptr && fPane->Owner() != nullptr ? fPane->Owner()->GetKind() : Project::kNoKind;
}

// --- Geometry -----------------------------------------------------------------------------

Box PaneMolecule::PageScreenFrame() const {
    if (fPane == nullptr) return Box(0, 0, 0, 0);
    // The frame record's number comes from the page's own face value; when that is -1, from the
    // first word of its face layout. If that is missing too, id stays -1 and no record is looked
    // up.
    int32_t id = fPane->FaceValue();
    if (id == -1) {
        const LayoutPart* face = fPane->FaceLayout();
        id = face != nullptr && face->GetWordCount() > 0 ? face->GetWord(0) : -1;
    }
    Box frame(0, 0, 0, 0);
    if (id != -1) {
        // A page that belongs to a project uses the project's records, a page on its own the
        // shared list.
        LayoutRecordList& records = fPane->Owner() != nullptr ? fPane->Owner()->Records() : TheLayoutRecordList();
        if (const LayoutRecord* record = records.FindOrLoad(id)) frame = record->ScreenFrame();
    }
    // A page without a usable frame record is shown by its own box, so that
    // the mapping never divides by an empty box.
    if (frame.Width() <= 0 || frame.Height() <= 0) frame = fPane->GetBox();
    return frame;
}

Box PaneMolecule::SlotScreenBox(int32_t slot) const {
    const Asset* asset = fPane != nullptr ? fPane->FindAssetOfKind(slot, false) : nullptr;
    // The box of -1s stands for a slot without an asset; callers that need a real place check
    // HasContent first or accept an empty box.
    if (asset == nullptr) return Box(-1, -1, -1, -1);
    return MapBox(fMapping, asset->Asset::Box());
}

Pair PaneMolecule::SlotScreenSize(int32_t slot) const {
    const Box box = SlotScreenBox(slot);
    return Pair(box.Width(), box.Height());
}

Box PaneMolecule::ScreenBox() const {
    return Box(fOrigin.fX, fOrigin.fY, fOrigin.fX + fSize.fX, fOrigin.fY + fSize.fY);
}

Box PaneMolecule::PageScreenBox() const {
    if (fPane == nullptr) return Box(0, 0, 0, 0);
    return MapBox(fMapping, fPane->GetBox());
}

Box PaneMolecule::ClipToPageScreenBox(const Box& box) const {
    return Intersection(box, PageScreenBox());
}

// --- Content ------------------------------------------------------------------------------

void PaneMolecule::ChangeAssetContent(int32_t slot, int32_t leaf) {
    // 1.
    AssetVisual* visual = AssetVisualOfKind(slot);
    // Only slots with a picture visual are handled, so a text slot changes nothing. Apart from the
    // -1 case this alters the page alone; the visual is redrawn separately, for instance by
    // RefreshSlotVisual.
    if (visual == nullptr || fPane == nullptr) return;
    // 2.
    if (leaf == -1) {
        // Only the cached drawing goes. The asset itself stays on the page, which is why
        // DeleteSelected calls RemoveSlot as well.
        visual->DropCache();
        return;
    }
    if (slot == Pane::kBackgroundSlot) {
        // The background's companions: the cells of tags 3, 4 and 5 in the
        // row of the kind's table 1401 that lists the leaf (-1 when absent).
        const int32_t kind = ProjectKind();
        // By their use below, cells[0] (tag 3) is the clip art of the first or only page, cells[1]
        // (tag 4) the second page's background and cells[2] (tag 5) the second page's clip art.
        int32_t cells[3] = {-1, -1, -1};
        if (kind >= 0) {
            const LeafTable kinds(Pane::kClipArtLayoutTable, kTypedRowWidth);
            const LeafTable table(kinds.FindRowResourceID(0, 0, kind), kTypedRowWidth);
            const int32_t count = table.CountRows(1, 0);
            for (int32_t n = 0; n < count; ++n) {
                // The first row that lists the leaf decides. If none does, the cells stay -1 and
                // are passed to SetClipArt as they are.
                if (table.FindRowInt(1, 0, n) != leaf) continue;
                for (int16_t tag = 3; tag <= 5; ++tag) {
                    if (table.FindRow(tag, 0, n) >= 0) cells[tag - 3] = table.FindRowInt(tag, 0, n);
                }
                break;
            }
        }
        Project* project = fPane->Owner();
        // 3. Page pairs: both pages take their background and clip art.
        if (kind == Pane::kPairKind && project != nullptr) {
            Pane* first = project->Pane(0);
            Pane* second = project->Pane(1);
            if (first != nullptr) first->SetClipArt(Pane::kBackgroundSlot, leaf);
            if (second != nullptr) second->SetClipArt(Pane::kBackgroundSlot, cells[1]);
            if (first != nullptr) first->SetClipArt(Pane::kClipArtSlot, cells[0]);
            if (second != nullptr) second->SetClipArt(Pane::kClipArtSlot, cells[2]);
            return;
        }
        // 4.
        fPane->SetClipArt(Pane::kBackgroundSlot, leaf);
        fPane->SetClipArt(Pane::kClipArtSlot, cells[0]);
        return;
    }
    // 5.
    fPane->SetClipArt(slot, leaf);
    // On a banner the paired slot takes the same leaf, so the two do not drift apart.
    if (ProjectKind() == Pane::kBannerKind && slot == Pane::kBannerSlot) fPane->SetClipArt(Pane::kBannerPairSlot, leaf);
}

bool PaneMolecule::SetSlotPhotoFile(int32_t slot, const std::string& path) {
    AssetVisual* visual = AssetVisualOfKind(slot);
    if (visual == nullptr || fPane == nullptr) return false;
    // The old drawing is dropped before the page changes, and the visual is refreshed even when
    // loading fails, so that it follows what the page then holds.
    visual->DropCache();
    const bool loaded = fPane->SetPhotoFromFile(slot, path, false);
    visual->RefreshBitmap();
    return loaded;
}

void PaneMolecule::SetSlotPhotoFromApplication(int32_t slot) {
    AssetVisual* visual = AssetVisualOfKind(slot);
    if (visual == nullptr || fPane == nullptr) return;
    visual->DropCache();
    fPane->SetPhotoPicture(slot, fScene->ApplicationPicture(), false);
    visual->RefreshBitmap();
}

void PaneMolecule::RefreshSlotVisual(int32_t slot) {
    AssetVisual* visual = AssetVisualOfKind(slot);
    if (visual == nullptr || fPane == nullptr) return;
    if (slot == Pane::kPhotoSlot || slot == Pane::kClipArtSlot || slot == Pane::kBannerSlot ||
        slot == Pane::kPrintPhotoSlot) {
        SelectSlot(slot, true);
    }
    visual->DropCache();
    visual->SetLayer(fPane->LayerOfSlot(slot));
    // Without content the old box is kept, as SlotScreenBox would only give the box of -1s.
    if (HasContent(slot)) visual->SetBox(SlotScreenBox(slot));
    visual->RefreshBitmap();
}

void PaneMolecule::RebuildAllAssetVisuals() {
    for (std::unique_ptr<AssetVisual>& visual : fSlotVisuals) {
        if (visual != nullptr) visual->RefreshBitmap();
    }
}

// --- Selection ----------------------------------------------------------------------------

int32_t PaneMolecule::ToolGroupOfSlot(int32_t slot) const {
    switch (slot) {
    case 1:
        // Slot 1 is the one case that depends on the page: group 6 when there is a background,
        // else group 1.
        return HasContent(Pane::kBackgroundSlot) ? 6 : 1;
    case 2:
        return 2;
    case 3:
    case 8:
    case 9:
    case 11:
        return 3;
    case 4:
    case 6:
        return 4;
    case 7:
        return 5;
    case 10:
        return 6;
    case 12:
        // SelectSlot takes -1 as "leave the current tab alone".
        return -1;
    default:
        return 0;
    }
}

int32_t PaneMolecule::TextScaleFactor() const {
    return fPane != nullptr && fPane->Owner() != nullptr && fPane->Owner()->KindUsesDoubleScale() ? 2 : 1;
}

bool PaneMolecule::SelectSlot(int32_t slot, bool notify) {
    // 1.
    if (slot != fSelectedSlot) {
        // The old selection goes first, so asking for a slot without content returns false and
        // leaves nothing selected.
        Deselect();
        if (!HasContent(slot)) return false;
        fSelectedSlot = slot;
        if (IsTextSlot(slot)) {
            if (TextAssetVisual* text = TextVisualOfKind(slot)) text->Select();
        } else if (AssetVisual* visual = AssetVisualOfKind(slot)) {
            visual->SetSelectedLook(true);
        }
        if (IsCalendarSlot(slot)) ShowCalendarOptions(slot);
        // This removes any earlier frame for every slot but draws a new one only around calendar
        // slots.
        FrameVisualFor(slot);
        const int32_t group = ToolGroupOfSlot(slot);
        // The tab is switched only when it differs from the current one.
        if (group != -1 && group != fScene->CurrentTab()) fScene->SwitchTab(group, false);
    }
    // 2.
    if (notify && IsTextSlot(slot) && fSelectedSlot == slot) return fScene->BeginTextEditing(slot, true);
    // Reached without text editing; selecting the slot that is already selected skips the first
    // step and simply answers true.
    return fSelectedSlot != -1 && fSelectedSlot == slot;
}

void PaneMolecule::ReselectSlot() {
    // The number is copied because Deselect sets the field to -1. Deselecting is needed as well:
    // SelectSlot skips its first step for a slot still selected. If the content has gone
    // meanwhile, nothing is selected afterwards.
    const int32_t slot = fSelectedSlot;
    if (slot == -1) return;
    Deselect();
    SelectSlot(slot, false);
}

void PaneMolecule::Deselect() {
    if (IsTextSlot(fSelectedSlot)) {
        // Editing ends while fSelectedSlot still names the text slot; the field is reset only
        // after the look has been cleared.
        fScene->EndTextEditing();
        if (TextAssetVisual* text = TextVisualOfKind(fSelectedSlot)) text->Deselect();
    } else if (AssetVisual* visual = AssetVisualOfKind(fSelectedSlot)) {
        visual->ClearSelectedLook();
    }
    fSelectedSlot = -1;
    RemoveSelectionFrame();
}

void PaneMolecule::ShowCalendarOptions(int32_t slot) {
    // fPane is used without a check from here on: SelectSlot calls this only after HasContent,
    // which is false without a page.
    const bool grid = slot == Pane::kCalendarSlot;
    const MMRGB color = grid ? fPane->CalendarColor(slot) : fPane->CalendarTextColor(slot);
    // A colour that matches no table entry is shown as button 0; among equal entries the first one
    // counts.
    int32_t index = 0;
    for (int32_t i = 0; i < kColorCount; ++i) {
        const MMRGB entry = fScene->ColorTableEntry(i);
        if (entry.fRed == color.fRed && entry.fGreen == color.fGreen && entry.fBlue == color.fBlue) {
            index = i;
            break;
        }
    }
    fScene->SelectButtonInGroup(kColorGroup, index, 0, kColorCount - 1, false, true);
    if (const FontDescription* font = grid ? fPane->CalendarFont(slot) : fPane->CalendarTextFont(slot)) {
        // The length is bounded because a name that fills the field may have no end byte.
        fScene->SelectFontByName(std::string(font->face, strnlen(font->face, FontDescription::kFaceBytes)));
    }
    if (grid) {
        fScene->SetStyleButtons(fPane->CalendarBold(slot), fPane->CalendarItalic(slot), fPane->CalendarUnderline(slot));
    } else {
        fScene->SetStyleButtons(fPane->CalendarTextBold(slot), fPane->CalendarTextItalic(slot),
                                fPane->CalendarTextUnderline(slot));
    }
    const int32_t size = grid ? fPane->CalendarSize(slot) : fPane->CalendarTextSize(slot);
    fScene->SelectButtonInGroup(kSizeGroup, size, 0, 4, false, true);
    // No alignment is chosen: the three buttons are all ready.
    fScene->SelectButtonInGroup(kAlignmentGroup, -1, 0, 2, false, true);
}

bool PaneMolecule::HighlightSlot(int32_t slot) {
    // Only the look changes here and fSelectedSlot does not, so a later Deselect does not clear
    // this highlight unless the slot is also the selected one. True means that the slot has
    // content, even if it is of a kind that gets no look.
    if (!HasContent(slot)) return false;
    if (slot == Pane::kClipArtSlot || slot == Pane::kSecondListSlot || slot == Pane::kBannerSlot ||
        slot == Pane::kBackgroundSlot) {
        if (AssetVisual* visual = AssetVisualOfKind(slot)) {
            visual->SetSelectedLook(true);
            visual->Invalidate();
        }
    } else if (IsTextSlot(slot)) {
        if (TextAssetVisual* text = TextVisualOfKind(slot)) {
            text->Select();
            text->Invalidate();
        }
    }
    return true;
}

bool PaneMolecule::DeleteSelected() {
    // 1.
    if (fScene->IsEditingText()) {
        // During text editing the call deletes nothing. With content in kTextSlot that slot is
        // selected and the text check returns false; without it nothing is selected and the
        // refusal sound plays.
        fScene->EndTextEditing();
        SelectSlot(Pane::kTextSlot, false);
        fScene->ClearPendingMark(false);
    }
    // 2.
    if (IsTextSlot(fSelectedSlot)) return false;
    if (fSelectedSlot == -1) {
        fScene->PlayRefusalSound();
        return false;
    }
    if (fPane == nullptr) return false;
    // 3.
    const int32_t slot = fSelectedSlot;
    if (AssetVisual* visual = AssetVisualOfKind(slot)) {
        visual->DropCache();
        visual->ClearSelectedLook();
    }
    Project* project = fPane->Owner();
    // A page pair loses the background on both pages, just as ChangeAssetContent sets it on both.
    // Clip art in its own slot stays.
    if (slot == Pane::kBackgroundSlot && ProjectKind() == Pane::kPairKind && project != nullptr) {
        for (int32_t i : {0, 1}) {
            if (Pane* page = project->Pane(i)) page->RemoveSlot(Pane::kBackgroundSlot);
        }
    } else {
        fPane->RemoveSlot(slot);
    }
    ChangeAssetContent(slot, -1);
    // 4.
    RemoveSelectionFrame();
    fSelectedSlot = -1;
    // The redraw comes after the asset has been removed, so that the visuals are refreshed from
    // the page as it now is.
    RebuildAllAssetVisuals();
    return true;
}

void PaneMolecule::RelayerSelected() {
    // With nothing selected there is no layer to renew, and only a running text edit is ended.
    // Otherwise the selected visual takes the layer the page now gives its slot.
    if (fSelectedSlot == -1) {
        if (fScene->IsEditingText()) fScene->EndTextEditing();
        return;
    }
    if (fPane == nullptr) return;
    const int32_t layer = fPane->LayerOfSlot(fSelectedSlot);
    if (IsTextSlot(fSelectedSlot)) {
        if (TextAssetVisual* text = TextVisualOfKind(fSelectedSlot)) text->SetLayer(layer);
    } else if (AssetVisual* visual = AssetVisualOfKind(fSelectedSlot)) {
        visual->SetLayer(layer);
    }
}

void PaneMolecule::OnAssetVisualSuicide(int32_t slot) {
    // The flag works once: it swallows one command and clears itself, so the next one acts again.
    if (fIgnoreNextClick != 0) {
        fIgnoreNextClick = 0;
        return;
    }
    // The slot is recorded directly, without SelectSlot's look, frame and tab change, because
    // DeleteSelected works on fSelectedSlot.
    fSelectedSlot = slot;
    if (IsTextSlot(slot)) {
        fScene->SwitchTab(kTextTab, false);
        fScene->BeginTextEditing(slot, true);
        return;
    }
    DeleteSelected();
}

// --- Selection frame ----------------------------------------------------------------------

FrameVisual* PaneMolecule::FrameVisualFor(int32_t slot) {
    // Removing first keeps it to one frame at a time, and a slot that gets no frame still loses
    // the old one.
    RemoveSelectionFrame();
    if (slot == -1 || !IsCalendarSlot(slot)) return nullptr;
    // The frame is cut to the page, so a calendar that reaches over its edge is framed only where
    // it lies on the page.
    const Box box = ClipToPageScreenBox(SlotScreenBox(slot));
    UUOwned<FrameVisual> frame = FrameVisual::FrameVisualXOR(box, fScene->FrameLayer());
    if (!frame.IsSet()) return nullptr;
    // Release passes the frame to fFrameVisual, which owns it from here; the enclosure gets a
    // plain pointer.
    fFrameVisual.reset(frame.Release());
    if (Enclosure() != nullptr) Enclosure()->AddVisual(fFrameVisual.get());
    return fFrameVisual.get();
}

void PaneMolecule::RemoveSelectionFrame() {
    if (fFrameVisual == nullptr) return;
    Unplace(Enclosure(), fFrameVisual.get());
    fFrameVisual.reset();
}

// --- Dragging and text pictures -------------------------------------------------------------

void PaneMolecule::NoteDragStart() {
    if (fSelectedSlot == -1) return;
    const Box box = SlotScreenBox(fSelectedSlot);
    fDragBox = box;
    const Box frame = fFrameVisual != nullptr ? Box(fFrameVisual->Bounds()) : Box(0, 0, 0, 0);
    // kTextSlot is anchored at its top-left, other slots at their centre: a box (100, 50, 141, 80)
    // gives the anchor (120, 65), half of 41 being 20, and the slot offset (-20, -15).
    const DragStart start =
        NoteDragStartOf(box, fFrameVisual != nullptr ? &frame : nullptr, fSelectedSlot == Pane::kTextSlot);
    fDragAnchor = start.anchor;
    // Without a frame the previous offset is left alone, so it means something only while
    // fFrameVisual is set.
    if (fFrameVisual != nullptr) fDragFrameOffset = start.frameOffset;
    fDragSlotOffset = start.slotOffset;
    if (AssetVisual* visual = AssetVisualOfKind(fSelectedSlot)) visual->SetDragging(true);
}

MMPictureMolecule* PaneMolecule::TextPictureMolecule(int32_t slot, const Pair& point, int32_t layer) {
    if (!IsTextSlot(slot)) return nullptr;
    TextSlot& text = TextField(slot);
    // The point and layer count only at the first call for a slot; later calls return the same
    // molecule unchanged. The caller gets a plain pointer and must not delete it.
    if (text.picture == nullptr) {
        text.picture = std::make_unique<MMPictureMolecule>(Scene(), fTextPictureID, point, layer + 1);
        // This molecule deletes it.
        text.picture->SetOwnedByScene(0);
    }
    return text.picture.get();
}

} // namespace zibs

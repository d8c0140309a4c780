/*
 * Keeps one page of a project: a list of assets found by slot, and the boxes, overlays and
 * rotation taken from a layout record. Most setters get or make the slot's asset through
 * AssetOfType, change it and may then call ApplyLayout. That method picks a record from the page's
 * content, copies its geometry and restacks the assets. The front of the asset list is the top of
 * the stacking order, which insertion and layout both rely on. Write and Read must name the same
 * fields in the same order, because the stream carries no field names.
 */
#include "zibs/pages/Pane.h"

#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptText.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalTextAsset.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"

#include <ctime>

namespace zibs {

namespace {

constexpr int32_t kTypedRowWidth = 10;
// Any one page holds far fewer; a larger stored count is damage.
constexpr int32_t kMostItems = 4096;
constexpr int32_t kMostAssets = 4096;

// Puts y in the high half and x in the low half, so (100, 200) becomes 200 * 65536 + 100 =
// 13107300. A coordinate outside -32768 to 32767 loses its upper bits and does not come back the
// same.
int32_t PackPoint(const Pair& p) {
    return static_cast<int32_t>((static_cast<uint32_t>(p.fY) << 16) | (static_cast<uint32_t>(p.fX) & 0xFFFF));
}

// Each half passes through int16_t to regain its sign: a stored x of 0xFFFF comes back as -1, not
// 65535.
Pair UnpackPoint(int32_t word) {
    return Pair(static_cast<int16_t>(word & 0xFFFF), static_cast<int16_t>((static_cast<uint32_t>(word) >> 16) & 0xFFFF));
}

// Cuts without saturating, so 70000 becomes 4464.
int16_t Low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

// The left-top corner goes first and the right-bottom corner second, the order UnpackBox expects.
void WritePackedBox(UURandomAccessStream& stream, const Box& box) {
    const int32_t words[2] = {PackPoint(Pair(box.fLeft, box.fTop)), PackPoint(Pair(box.fRight, box.fBottom))};
    stream.WriteLongs(words, 2);
}

Box UnpackBox(const int32_t words[2]) {
    const Pair a = UnpackPoint(words[0]);
    const Pair b = UnpackPoint(words[1]);
    return Box(a.fX, a.fY, b.fX, b.fY);
}

void ReadPackedBox(UUChunkReader& chunk, Box& box, const Box& fallback) {
    // The fallback is packed like stored data because the reader takes its default as a word; it
    // therefore passes through the same 16-bit cut.
    const int32_t packed[2] = {PackPoint(Pair(fallback.fLeft, fallback.fTop)),
                               PackPoint(Pair(fallback.fRight, fallback.fBottom))};
    int32_t words[2] = {packed[0], packed[1]};
    // When either read reports failure the box keeps its earlier value, so it is never built from
    // one corner alone.
    if (!chunk.ReadHeaderLongs(&words[0], 1, packed[0]) || !chunk.ReadHeaderLongs(&words[1], 1, packed[1])) return;
    box = UnpackBox(words);
}

// The cell's row counts as a ready-made value only when exactly one row
// carries the tag.
bool HasSingle(const LeafTable& table, int16_t tag) {
    return table.CountRows(tag, 0) == 1;
}

// The first value of a list leaf's tag-1 rows at index (wrapping); -1 for
// an empty list.
int32_t ListEntry(ScriptedLeafID list, uint16_t index) {
    if (list == kNoLeaf) return -1;
    const LeafTable table(list, kTypedRowWidth);
    const int32_t count = table.CountRows(1, 0);
    if (count <= 0) return -1;
    // With three rows, index 7 gives row 1. The unsigned index keeps the remainder from being
    // negative.
    return table.FindRowInt(1, 0, index % count);
}

// The C library counts months from 0 and years from 1900, hence the two additions: a tm_year of
// 100 is the year 2000.
void TodaysDate(int32_t& day, int32_t& month, int32_t& year) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    day = local.tm_mday;
    month = local.tm_mon + 1;
    year = local.tm_year + 1900;
}

// Accepts both kinds of separator. A path without one is returned whole, and a path ending in one
// gives an empty name.
std::string FileNamePart(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

Pane::Pane() : BasePacket(kPaneClass) {}

Pane::~Pane() = default;

// --- Identity ---------------------------------------------------------------

int32_t Pane::Index() const {
    // A page without an owner counts as the first page.
    return fOwner != nullptr ? fOwner->IndexOfPane(this) : 0;
}

const LayoutPart* Pane::FaceLayout() const {
    return fOwner != nullptr ? fOwner->FaceTemplate(Index()) : nullptr;
}

int32_t Pane::ProjectKind() const {
    return fOwner != nullptr ? fOwner->GetKind() : Project::kNoKind;
}

void Pane::MarkChanged() const {
    if (fOwner != nullptr) fOwner->MarkChanged();
}

const LayoutRecord* Pane::Record(int32_t id) const {
    if (id == -1) return nullptr;
    // A page without an owner looks its records up in the shared list instead of the project's.
    // The result can be null, which callers test.
    LayoutRecordList& records = fOwner != nullptr ? fOwner->Records() : TheLayoutRecordList();
    return records.FindOrLoad(id);
}

// --- Assets -----------------------------------------------------------------

Asset* Pane::AssetAt(int32_t i) const {
    return i >= 0 && i < AssetCount() ? fAssets[static_cast<size_t>(i)].get() : nullptr;
}

// Also gives -1 for a null pointer, so the result of a failed FindAssetOfKind can be passed
// straight in.
int32_t Pane::IndexOfAsset(const Asset* asset) const {
    for (int32_t i = 0; i < AssetCount(); ++i) {
        if (fAssets[static_cast<size_t>(i)].get() == asset) return i;
    }
    return -1;
}

// The search ends at the first asset of the slot. If that one is empty and includeEmpty is false
// the answer is null, even if a later asset of the same slot has content.
Asset* Pane::FindAssetOfKind(int32_t slot, bool includeEmpty) const {
    for (const auto& asset : fAssets) {
        if (asset->GetKind() != slot) continue;
        // Only the first asset of a slot counts.
        return includeEmpty || !asset->IsEmpty() ? asset.get() : nullptr;
    }
    return nullptr;
}

// A page with no assets at all is blank too, as is one that holds only emptied assets.
bool Pane::IsBlank() const {
    for (const auto& asset : fAssets) {
        if (!asset->IsEmpty()) return false;
    }
    return true;
}

void Pane::DeleteAssetAt(int32_t i) {
    // DeleteSlotAsset counts on this test: for a slot without an asset it passes -1 here.
    if (i < 0 || i >= AssetCount()) return;
    fAssets.erase(fAssets.begin() + i);
}

void Pane::DeleteSlotAsset(int32_t slot) {
    DeleteAssetAt(IndexOfAsset(FindAssetOfKind(slot, true)));
    // With no asset left, or only a filled main photo, an earlier move by SetSlotBox no longer
    // counts and the layout is taken as intact again.
    const bool onlyPhoto = AssetCount() == 1 && Photo(kPhotoSlot) != nullptr;
    if (fAssets.empty() || onlyPhoto) fLayoutIntact = 1;
}

// Removing some slots has further effects. The banner slot takes its pair along, and the
// background takes the clip art along. The second-list slot and the background both steer
// ChooseLayoutID, so the layout is chosen afresh after either is gone.
void Pane::RemoveSlot(int32_t slot) {
    DeleteSlotAsset(slot);
    if (slot == kBannerSlot && FindAssetOfKind(kBannerPairSlot, false) != nullptr) DeleteSlotAsset(kBannerPairSlot);
    if (slot == kSecondListSlot) {
        ApplyLayout();
    } else if (slot == kBackgroundSlot) {
        if (FindAssetOfKind(kClipArtSlot, false) != nullptr) DeleteSlotAsset(kClipArtSlot);
        ApplyLayout(kClearFlag);
    }
}

// Returns the slot's asset with its content when it already has the wanted type; otherwise the old
// asset is destroyed and a new one takes its place. Pointers to the slot's earlier asset may
// therefore dangle after this call. The page owns the result, and the callers' static_casts rest
// on the type test made here.
Asset* Pane::AssetOfType(int32_t slot, int32_t typeNumber) {
    Asset* asset = FindAssetOfKind(slot, true);
    if (asset != nullptr && asset->TypeNumber() == typeNumber) return asset;
    if (asset != nullptr) DeleteAssetAt(IndexOfAsset(asset));
    std::unique_ptr<Asset> made;
    switch (typeNumber) {
    case Asset::kAIAssetType:
        made = std::make_unique<AIAsset>(slot);
        break;
    case Asset::kTXTAssetType:
        made = std::make_unique<TXTAsset>(slot);
        break;
    case Asset::kCalAssetType:
        made = std::make_unique<CalAsset>(slot);
        break;
    case Asset::kPhotoAssetType:
        made = std::make_unique<PhotoAsset>(slot);
        break;
    case Asset::kCalTextAssetType:
        made = std::make_unique<CalTextAsset>(slot);
        break;
    default:
        return nullptr;
    }
    return InsertInLayoutOrder(std::move(made));
}

// Finds the new asset's box and stacking place from the project's frame record, not from the
// page's applied layout. The returned pointer stays valid after the move because the list owns the
// asset through a unique_ptr.
Asset* Pane::InsertInLayoutOrder(std::unique_ptr<Asset> asset) {
    if (asset == nullptr) return nullptr;
    asset->SetPane(this);
    Asset* raw = asset.get();
    const LayoutRecord* frame = fOwner != nullptr ? Record(fOwner->FrameRecordID()) : nullptr;
    int32_t entry = -1;
    if (frame != nullptr) {
        for (int32_t i = 0; i < frame->GetEntryCount(); ++i) {
            if (frame->GetAssetAt(i)->fKind == raw->GetKind()) {
                entry = i;
                break;
            }
        }
    }
    if (entry < 0) {
        // Without a frame record, or without an entry for this slot, the asset goes on top and its
        // box is left alone.
        fAssets.insert(fAssets.begin(), std::move(asset));
        return raw;
    }
    Box box = frame->GetAssetAt(entry)->fBox;
    // The frame record's page may differ from this page in place and size, so the box is carried
    // from one to the other. Without two non-empty page boxes there is nothing to map between and
    // the record's box is used as it is.
    if (frame->PageBox().IsNotEmpty() && fPageBox.IsNotEmpty()) {
        CentredBoxMapping mapping;
        mapping.SetSourceBox(frame->PageBox());
        mapping.SetDestinationBox(fPageBox);
        const Box source = box;
        mapping.MapBoxArray(&box, &source, 1);
    }
    raw->SetBox(box);
    if (raw->TypeNumber() == Asset::kPhotoAssetType) static_cast<PhotoAsset*>(raw)->ResetCrop();
    // Below the first asset of a later place of the frame record.
    for (int32_t i = entry + 1; i < frame->GetEntryCount(); ++i) {
        const int32_t at = IndexOfAsset(FindAssetOfKind(frame->GetAssetAt(i)->fKind, true));
        if (at >= 0) {
            // The front of the list is the top, so one place further on is just below. With record
            // entries A, B, C the list reads C, B, A; putting a missing B into C, A finds C at 0
            // and inserts at 1.
            fAssets.insert(fAssets.begin() + at + 1, std::move(asset));
            return raw;
        }
    }
    fAssets.insert(fAssets.begin(), std::move(asset));
    return raw;
}

void Pane::SetClipArt(int32_t slot, ScriptedLeafID leaf) {
    if (slot == kTextSlot) return;
    MarkChanged();
    auto* art = static_cast<AIAsset*>(AssetOfType(slot, Asset::kAIAssetType));
    // These two slots take part in the choice of layout, so the layout is applied again even when
    // the chosen id stays the same.
    bool relayout = slot == kPhotoSlot || slot == kBackgroundSlot;
    if (art != nullptr) {
        art->SetLeaf(leaf);
        // The content may choose another layout (slot 2 selects the second
        // list); the slot takes its box from the layout that stays.
        Box box;
        const LayoutRecord* layout = Record(fLayoutID);
        // The choice is made again because the new leaf is already in place. Only if the id is
        // unchanged and the record has a box for the slot is moving this one asset enough;
        // otherwise the whole page is laid out.
        if (ChooseLayoutID() == fLayoutID && layout != nullptr && layout->GetAssetBox(slot, box)) {
            art->SetBox(box);
        } else {
            relayout = true;
        }
    }
    if (relayout) ApplyLayout(kClearFlag);
}

// Gives null for an empty photo as well as for another asset type, so code that must reach a photo
// before it has a picture uses MakePhoto instead.
PhotoAsset* Pane::Photo(int32_t slot) const {
    Asset* asset = FindAssetOfKind(slot, false);
    return asset != nullptr && asset->TypeNumber() == Asset::kPhotoAssetType ? static_cast<PhotoAsset*>(asset)
                                                                               : nullptr;
}

PhotoAsset* Pane::MakePhoto(int32_t slot) {
    return static_cast<PhotoAsset*>(AssetOfType(slot, Asset::kPhotoAssetType));
}

bool Pane::SetPhotoFromFile(int32_t slot, const std::string& path, bool relayout) {
    MarkChanged();
    PhotoAsset* photo = MakePhoto(slot);
    const bool loaded = photo != nullptr && photo->LoadFromFile(path);
    // The layout is applied even if loading failed, and for the main photo slot whatever the
    // caller asked, because LayoutForPhoto picks a record by the photo's file name.
    AfterSet(relayout || slot == kPhotoSlot);
    return loaded;
}

void Pane::SetPhotoPicture(int32_t slot, CDib* picture, bool relayout) {
    MarkChanged();
    if (PhotoAsset* photo = MakePhoto(slot)) photo->SetPicture(picture);
    AfterSet(relayout || slot == kPhotoSlot);
}

void Pane::AfterSet(bool relayout) {
    if (relayout) ApplyLayout();
}

TXTAsset* Pane::TextAssetOfSlot(int32_t slot) {
    Asset* asset = FindAssetOfKind(slot, true);
    // An existing text asset is returned with its box untouched; only one made below is given the
    // box of the placing layout.
    if (asset != nullptr && asset->TypeNumber() == Asset::kTXTAssetType) return static_cast<TXTAsset*>(asset);
    auto* text = static_cast<TXTAsset*>(AssetOfType(slot, Asset::kTXTAssetType));
    Box box;
    const LayoutRecord* layout = PlacingLayout();
    if (text != nullptr && layout != nullptr && layout->GetAssetBox(slot, box)) text->SetBox(box);
    return text;
}

// Takes box, text and selection from the editor in that order. The text is copied even if the
// editor reports no change; the modified flag only decides whether the project is marked.
void Pane::SetTextFromEditor(int32_t slot, TextEditorProxy& editor) {
    TXTAsset* text = TextAssetOfSlot(slot);
    if (text == nullptr) return;
    text->SetTextBox(editor);
    if (editor.IsModified()) {
        MarkChanged();
        // Resetting the flag lets the same edit mark the project only once.
        editor.SetModified(false);
    }
    const std::string typed = editor.Text();
    // An empty editor text is passed on as null, so the asset is told it has no text instead of
    // being given an empty string.
    text->SetText(typed.empty() ? nullptr : typed.c_str());
    text->SetSelection(editor.SelectionStart(), editor.SelectionEnd());
}

// Runs ready-made text through the design screen's editor: box, style and text go in, then
// SetTextFromEditor takes the result back. Without a registered editor nothing happens.
void Pane::FillText(int32_t slot, ScriptedLeafID textLeaf, ScriptedLeafID styleLeaf) {
    TextEditorProxy* proxy = DesignTextProxy();
    if (proxy == nullptr) return;
    TXTAsset* text = TextAssetOfSlot(slot);
    if (text == nullptr) return;
    const int32_t factor = fOwner != nullptr && fOwner->KindUsesDoubleScale() ? 2 : 1;
    // The qualified call reads the base class box, bypassing any Box of the derived class.
    Box box = text->Asset::Box();
    box.SetSize(Size(box.Width() * factor, box.Height() * factor));
    proxy->SetEditBox(box);
    proxy->SetText(text->HasText() ? text->Text() : "");
    const LeafTable style(styleLeaf, kTypedRowWidth);
    const int32_t points = style.FindRowShort(1, 0, 0);
    const int32_t unitsPerInch = fOwner != nullptr ? fOwner->UnitsPerInch() : 1000;
    // Converts points to project units at 72 points per inch. At 1000 units per inch 12 points
    // give 12000 / 72 = 166, and with factor 2 the result is 332, not 333, because the division is
    // cut before the doubling.
    const auto size = static_cast<int32_t>(int64_t{points} * unitsPerInch / 72 * factor);
    proxy->SetStyle(LoadScriptText(style.FindRowResourceID(0, 0, 0)), size, style.FindRowShort(2, 0, 0) != 0,
                    style.FindRowShort(3, 0, 0) != 0, style.FindRowShort(4, 0, 0) != 0, style.FindRowShort(5, 0, 0));
    // The new text must follow SetStyle, which sets the style of text that comes after it.
    proxy->SetText(LoadScriptText(textLeaf));
    SetTextFromEditor(slot, *proxy);
}

// Fills the page from a table in which each tag names one kind of content; a tag with no row or
// with several is passed over. Texts come last because FillText hands the editor the box of the
// text asset, which the layout has to place first.
void Pane::FillFromLeaf(ScriptedLeafID leaf) {
    const LeafTable table(leaf, kTypedRowWidth);
    const int32_t kind = ProjectKind();
    if (HasSingle(table, 0)) {
        const ScriptedLeafID art = table.FindRowInt(0, 0, 0);
        SetClipArt(kBannerSlot, art);
        // On a banner the same art goes into both banner slots.
        if (kind == kBannerKind) SetClipArt(kBannerPairSlot, art);
    }
    const struct {
        int16_t tag;
        int32_t slot;
    } clipArt[] = {{1, kClipArtSlot}, {2, kBackgroundSlot}, {3, kSecondListSlot}, {4, kKeptClipArtSlot}};
    for (const auto& c : clipArt) {
        if (HasSingle(table, c.tag)) SetClipArt(c.slot, table.FindRowInt(c.tag, 0, 0));
    }
    // The false does not hold back the layout here, since SetPhotoFromFile always applies it for
    // the main photo slot. For the print photo below it does.
    if (HasSingle(table, 8)) SetPhotoFromFile(kPhotoSlot, PhotoFolder(0) + table.FindRowString(8, 0, 0), false);
    if (HasSingle(table, 7)) SetPhotoFromFile(kPrintPhotoSlot, PhotoFolder(1) + table.FindRowString(7, 0, 0), false);
    if (kind == kCalendarKind || kind == kCalendarKind2) {
        int32_t day = 1, month = 1, year = 2000;
        TodaysDate(day, month, year);
        // The two date setters order their arguments differently: month, year, day for the
        // heading, but day, month, year for the calendar.
        SetCalendarTextDate(kCalendarTextSlot, month, year, day, false);
        SetCalendarDate(kCalendarSlot, day, month, year, false);
    }
    ApplyLayout(kResetPhotos);
    if (HasSingle(table, 5)) {
        FillText(kTextSlot, table.FindRowResourceID(5, 0, 0),
                 HasSingle(table, 6) ? table.FindRowResourceID(6, 0, 0) : kNoLeaf);
    }
    if (HasSingle(table, 9)) {
        FillText(kSecondTextSlot, table.FindRowResourceID(9, 0, 0),
                 HasSingle(table, 10) ? table.FindRowResourceID(10, 0, 0) : kNoLeaf);
    }
    // A second pass is needed because filling the texts may have made new assets and has given
    // them the editor's box, which can be at double scale.
    ApplyLayout(kResetPhotos);
    // The setters above marked the project changed; this call comes after all of them so that
    // filling in ready-made content does not count as an edit.
    if (fOwner != nullptr) fOwner->MarkSaved();
}

// Cleared assets stay in the list and keep their slots, and those that refuse clearing keep their
// content. The layout is chosen again because emptied slots no longer influence it.
void Pane::ClearPane() {
    for (const auto& asset : fAssets) {
        if (asset->CanClear()) asset->Reset();
    }
    ApplyLayout(kClearFlag);
}

void Pane::SetSlotBox(int32_t slot, const Box& box) {
    Asset* asset = FindAssetOfKind(slot, false);
    if (asset == nullptr) return;
    const Box before = asset->Asset::Box();
    asset->SetBox(box);
    // Setting the box the asset already has leaves the layout intact, though the project is still
    // marked as changed below.
    if (!(before == box)) fLayoutIntact = 0;
    MarkChanged();
}

void Pane::RotateSlot(int32_t slot, int16_t angle) {
    Asset* asset = FindAssetOfKind(slot, false);
    if (asset != nullptr && asset->CanRotate()) asset->SetRotation(angle);
}

void Pane::FlipSlot(int32_t slot) {
    Asset* asset = FindAssetOfKind(slot, false);
    if (asset != nullptr && asset->CanFlip()) asset->ToggleFlip();
}

void Pane::NextLayout() {
    // The counter just grows; the remainder is taken where a list is read. A page whose record is
    // chosen by its photo, or from a list of one, gets the same layout again.
    ++fLayoutCycle;
    ApplyLayout();
    MarkChanged();
}

// The place of the slot's entry in the applied record is its layer. The third of five entries
// gives kFirstSlotLayer + 2, and a slot the record does not name gives kFirstSlotLayer + 5, past
// all the entries.
int32_t Pane::LayerOfSlot(int32_t slot) const {
    const LayoutRecord* layout = Record(fLayoutID);
    if (layout == nullptr) return kFirstSlotLayer;
    for (int32_t i = 0; i < layout->GetEntryCount(); ++i) {
        if (layout->GetAssetAt(i)->fKind == slot) return kFirstSlotLayer + i;
    }
    return kFirstSlotLayer + layout->GetEntryCount();
}

// A page whose layout has not been applied yet places its slots as the
// layout it would apply.
const LayoutRecord* Pane::PlacingLayout() const { return Record(fLayoutID != -1 ? fLayoutID : ChooseLayoutID()); }

bool Pane::LayoutPlaces(int32_t slot) const {
    const LayoutRecord* layout = PlacingLayout();
    Box box;
    return layout != nullptr && layout->GetAssetBox(slot, box);
}

// --- Layouts ----------------------------------------------------------------

int32_t Pane::ChooseLayoutID() const {
    // Sources are tried in a fixed order: background clip art, the face's second list, the main
    // photo, then the face's first list. The second and last are asked only while no id is found.
    int32_t id = -1;
    const LayoutPart* face = FaceLayout();
    // As an unsigned value the counter gives a non-negative remainder even if the stored short is
    // negative: -1 becomes 65535, which in a list of three selects word 0.
    const auto cycle = static_cast<uint16_t>(fLayoutCycle);
    const Asset* background = FindAssetOfKind(kBackgroundSlot, false);
    if (background != nullptr && background->TypeNumber() == Asset::kAIAssetType) {
        id = LayoutForClipArt(ProjectKind(), static_cast<const AIAsset*>(background)->Leaf());
    }
    if (id == -1 && FindAssetOfKind(kSecondListSlot, false) != nullptr && face != nullptr &&
        face->GetSecondWordCount() > 0) {
        id = face->GetSecondWord(cycle % face->GetSecondWordCount());
    }
    // A main photo overrides whatever was found before, even with -1; in that case the face's
    // first list decides.
    if (Photo(kPhotoSlot) != nullptr) id = LayoutForPhoto();
    if (id == -1 && face != nullptr && face->GetWordCount() > 0) id = face->GetWord(cycle % face->GetWordCount());
    return id;
}

// A first table leads from the project kind to that kind's own table. There the leaf is searched
// row by row, and the matching row number selects the list of layouts under the paired tag.
int32_t Pane::LayoutForClipArt(int32_t kind, ScriptedLeafID leaf) const {
    if (kind < 0) return -1;
    const LeafTable kinds(kClipArtLayoutTable, kTypedRowWidth);
    const LeafTable table(kinds.FindRowResourceID(0, 0, kind), kTypedRowWidth);
    // (leaf tag, list tag): the clip art of the kind, then for kind 4 the
    // second page's and the first page's companions.
    const int16_t lookups[3][2] = {{1, 7}, {4, 8}, {6, 9}};
    const int32_t tries = kind == kPairKind ? 3 : 1;
    for (int32_t t = 0; t < tries; ++t) {
        const int32_t count = table.CountRows(lookups[t][0], 0);
        for (int32_t n = 0; n < count; ++n) {
            if (table.FindRowInt(lookups[t][0], 0, n) != leaf) continue;
            // The first match ends the search, so an empty list gives -1 without the remaining tag
            // pairs being tried.
            return ListEntry(table.FindRowResourceID(lookups[t][1], 0, n), static_cast<uint16_t>(fLayoutCycle));
        }
    }
    return -1;
}

// Compares only the file name, so the folder the photo came from does not matter. The layout
// counter has no influence, as the first entry of the list is always taken.
int32_t Pane::LayoutForPhoto() const {
    const PhotoAsset* photo = Photo(kPhotoSlot);
    if (photo == nullptr) return -1;
    const std::string name = FileNamePart(photo->SourcePath());
    const LeafTable photos(kPhotoLayoutTable, kTypedRowWidth);
    const LeafTable table(photos.FindRowResourceID(0, 0, 0), kTypedRowWidth);
    const int32_t count = table.CountRows(10, 0);
    // A name that is not found leaves row at count, which reads the list just after those of the
    // named photos. With four names a miss reads row 4.
    int32_t row = count;
    for (int32_t n = 0; n < count; ++n) {
        if (LoadScriptText(table.FindRowResourceID(10, 0, n)) == name) {
            row = n;
            break;
        }
    }
    return ListEntry(table.FindRowResourceID(7, 0, row), 0);
}

// Chooses a record, copies its geometry into the page, then gives each listed asset its box and
// place in the stack. If no record can be found the page keeps its present layout, although
// kClearFlag has already taken effect on the owner.
void Pane::ApplyLayout(uint32_t flags) {
    if ((flags & kClearFlag) != 0 && fOwner != nullptr) fOwner->SetLayoutDirty(false);
    const int32_t id = ChooseLayoutID();
    const LayoutRecord* layout = Record(id);
    if (layout == nullptr) return;
    fLayoutID = id;
    SetPageBox(layout->PageBox());
    // Must come after SetPageBox, which overwrites the outer box with a value derived from the
    // page box.
    fOuterBox = layout->OuterBox();
    fFirstOverlayID = layout->Picture();
    fFirstOverlayBox = layout->PictureBox();
    fSecondOverlayID = layout->SecondPicture();
    fSecondOverlayBox = layout->SecondPictureBox();
    fRotation = layout->Rotation();
    // Cleared first so that a record without a background entry does not leave the box of the
    // previous layout behind.
    fBackgroundSlotBox = Box(0, 0, 0, 0);
    bool resetPhotos = (flags & kResetPhotos) != 0;
    // Each entry's asset is moved to the front in turn, so the last entry ends on top. Assets in
    // slots the record does not name keep their order below.
    for (int32_t i = 0; i < layout->GetEntryCount(); ++i) {
        const LayoutRecord::Entry& entry = *layout->GetAssetAt(i);
        if (entry.fKind == kBackgroundSlot) fBackgroundSlotBox = entry.fBox;
        const int32_t at = IndexOfAsset(FindAssetOfKind(entry.fKind, true));
        if (at < 0) continue;
        // To the top of the stacking order.
        std::unique_ptr<Asset> moved = std::move(fAssets[static_cast<size_t>(at)]);
        // The move left a null pointer in the list, and the searches read through every pointer
        // they pass, so the place is removed at once.
        fAssets.erase(fAssets.begin() + at);
        Asset* asset = moved.get();
        fAssets.insert(fAssets.begin(), std::move(moved));
        const bool isPhoto = asset->TypeNumber() == Asset::kPhotoAssetType;
        // The flag stays set for the entries that follow. A print photo therefore keeps its place
        // only if kResetPhotos was not given and no other photo was met earlier in the record.
        if (isPhoto && entry.fKind != kPrintPhotoSlot) resetPhotos = true;
        if (resetPhotos || !isPhoto || asset->IsEmpty()) {
            asset->SetBox(entry.fBox);
            if (isPhoto) static_cast<PhotoAsset*>(asset)->ResetCrop();
            continue;
        }
        // The dragged photo keeps its place inside its frame.
        auto* photo = static_cast<PhotoAsset*>(asset);
        // Both centres are read before the frame changes, since their difference is the drag to
        // keep. With the frame centre at 100 and the photo at 130, a new frame centred at 200 puts
        // the photo at 230.
        const Pair oldCentre = photo->Centre();
        const Pair frameCentre = photo->FrameBox().Center();
        const Pair centre = entry.fBox.Center();
        photo->SetCentre(Pair(UUDefaultGeometryTraits::Saturate(int64_t{centre.fX} + oldCentre.fX - frameCentre.fX),
                              UUDefaultGeometryTraits::Saturate(int64_t{centre.fY} + oldCentre.fY - frameCentre.fY)));
        photo->SetFrameBox(entry.fBox);
        photo->SetScalePercent(photo->ScalePercent());
    }
    // The asset tabs follow the page only while the second-list slot has content. This runs after
    // SetPageBox because the orientation is computed from the new page box.
    if (ProjectKind() == kOrientedKind && FindAssetOfKind(kSecondListSlot, false) != nullptr) {
        SwitchAssetTabs(PageOrientation());
    }
    // Every listed asset has just been placed from the record, so earlier moves by hand no longer
    // count.
    fLayoutIntact = 1;
}

// --- Calendar ---------------------------------------------------------------

CalAsset* Pane::Calendar(int32_t slot) const {
    Asset* asset = FindAssetOfKind(slot, false);
    return asset != nullptr && asset->TypeNumber() == Asset::kCalAssetType ? static_cast<CalAsset*>(asset) : nullptr;
}

CalTextAsset* Pane::CalendarText(int32_t slot) const {
    Asset* asset = FindAssetOfKind(slot, false);
    return asset != nullptr && asset->TypeNumber() == Asset::kCalTextAssetType ? static_cast<CalTextAsset*>(asset)
                                                                                 : nullptr;
}

// Used by the setters only. It marks the project before the value is known, so setting an
// unchanged value counts as a change too, and it replaces an asset of another type in the slot.
CalAsset* Pane::MakeCalendar(int32_t slot) {
    MarkChanged();
    return static_cast<CalAsset*>(AssetOfType(slot, Asset::kCalAssetType));
}

CalTextAsset* Pane::MakeCalendarText(int32_t slot) {
    MarkChanged();
    return static_cast<CalTextAsset*>(AssetOfType(slot, Asset::kCalTextAssetType));
}

// Makes the calendar if the slot has none, changes it and lays the page out on request. The other
// calendar and heading setters work the same way.
void Pane::SetCalendarDate(int32_t slot, int32_t day, int32_t month, int32_t year, bool relayout) {
    if (CalAsset* calendar = MakeCalendar(slot)) calendar->SetDate(day, month, year);
    AfterSet(relayout);
}

void Pane::SetCalendarFace(int32_t slot, const std::string& face, bool relayout) {
    if (CalAsset* calendar = MakeCalendar(slot)) calendar->SetFaceName(face);
    AfterSet(relayout);
}

const FontDescription* Pane::CalendarFont(int32_t slot) const {
    const CalAsset* calendar = Calendar(slot);
    // The pointer leads into the asset, so it must not be kept past a call that may delete or
    // replace the slot's asset.
    return calendar != nullptr ? &calendar->Font() : nullptr;
}

void Pane::SetCalendarColor(int32_t slot, const MMRGB& color, bool relayout) {
    if (CalAsset* calendar = MakeCalendar(slot)) calendar->SetColor(color);
    AfterSet(relayout);
}

MMRGB Pane::CalendarColor(int32_t slot) const {
    const CalAsset* calendar = Calendar(slot);
    // Black is also the answer for a slot without a filled calendar.
    return calendar != nullptr ? calendar->Color() : MMRGB::MMRGBFromValues(0, 0, 0);
}

void Pane::SetCalendarSize(int32_t slot, int16_t sizeClass, bool relayout) {
    if (CalAsset* calendar = MakeCalendar(slot)) calendar->SetSizeClass(sizeClass);
    AfterSet(relayout);
}

int16_t Pane::CalendarSize(int32_t slot) const {
    const CalAsset* calendar = Calendar(slot);
    // A slot without a filled calendar reports size class 2; the heading's getter does the same.
    return calendar != nullptr ? calendar->Font().sizeClass : 2;
}

void Pane::ToggleCalendarStyle(int32_t slot, int32_t which, bool relayout) {
    if (CalAsset* calendar = MakeCalendar(slot)) calendar->ToggleStyle(which);
    AfterSet(relayout);
}

bool Pane::CalendarBold(int32_t slot) const {
    const CalAsset* calendar = Calendar(slot);
    return calendar != nullptr && calendar->Font().bold != 0;
}

bool Pane::CalendarItalic(int32_t slot) const {
    const CalAsset* calendar = Calendar(slot);
    return calendar != nullptr && calendar->Font().italic != 0;
}

bool Pane::CalendarUnderline(int32_t slot) const {
    const CalAsset* calendar = Calendar(slot);
    return calendar != nullptr && calendar->Font().underline != 0;
}

void Pane::SetCalendarTextFace(int32_t slot, const std::string& face, bool relayout) {
    if (CalTextAsset* heading = MakeCalendarText(slot)) heading->SetFaceName(face);
    AfterSet(relayout);
}

const FontDescription* Pane::CalendarTextFont(int32_t slot) const {
    const CalTextAsset* heading = CalendarText(slot);
    return heading != nullptr ? &heading->Font() : nullptr;
}

void Pane::SetCalendarTextColor(int32_t slot, const MMRGB& color, bool relayout) {
    if (CalTextAsset* heading = MakeCalendarText(slot)) heading->SetColor(color);
    AfterSet(relayout);
}

MMRGB Pane::CalendarTextColor(int32_t slot) const {
    const CalTextAsset* heading = CalendarText(slot);
    return heading != nullptr ? heading->Color() : MMRGB::MMRGBFromValues(0, 0, 0);
}

void Pane::SetCalendarTextSize(int32_t slot, int16_t sizeClass, bool relayout) {
    if (CalTextAsset* heading = MakeCalendarText(slot)) heading->SetSizeClass(sizeClass);
    AfterSet(relayout);
}

int16_t Pane::CalendarTextSize(int32_t slot) const {
    const CalTextAsset* heading = CalendarText(slot);
    return heading != nullptr ? heading->Font().sizeClass : 2;
}

void Pane::ToggleCalendarTextStyle(int32_t slot, int32_t which, bool relayout) {
    if (CalTextAsset* heading = MakeCalendarText(slot)) heading->ToggleStyle(which);
    AfterSet(relayout);
}

bool Pane::CalendarTextBold(int32_t slot) const {
    const CalTextAsset* heading = CalendarText(slot);
    return heading != nullptr && heading->Font().bold != 0;
}

bool Pane::CalendarTextItalic(int32_t slot) const {
    const CalTextAsset* heading = CalendarText(slot);
    return heading != nullptr && heading->Font().italic != 0;
}

bool Pane::CalendarTextUnderline(int32_t slot) const {
    const CalTextAsset* heading = CalendarText(slot);
    return heading != nullptr && heading->Font().underline != 0;
}

void Pane::SetCalendarTextDate(int32_t slot, int32_t month, int32_t year, int32_t day, bool relayout) {
    if (CalTextAsset* heading = MakeCalendarText(slot)) heading->SetDate(month, year, day);
    AfterSet(relayout);
}

// On false the three outputs are left untouched, so the caller must set them beforehand or test
// the result.
bool Pane::GetCalendarTextDate(int32_t slot, int32_t& month, int32_t& year, int32_t& day) const {
    const CalTextAsset* heading = CalendarText(slot);
    if (heading == nullptr) return false;
    heading->GetDate(month, year, day);
    return true;
}

// --- Photo ------------------------------------------------------------------

void Pane::AdjustBrightness(int32_t slot, int32_t delta) {
    if (PhotoAsset* photo = Photo(slot)) photo->SetBrightness(photo->Brightness() + delta);
}

void Pane::AdjustContrast(int32_t slot, int32_t delta) {
    if (PhotoAsset* photo = Photo(slot)) photo->SetContrast(photo->Contrast() + delta);
}

void Pane::AdjustScale(int32_t slot, int32_t delta) {
    if (PhotoAsset* photo = Photo(slot)) photo->SetScalePercent(photo->ScalePercent() + delta);
}

int32_t Pane::Brightness(int32_t slot) const {
    const PhotoAsset* photo = Photo(slot);
    // The fallback looks like a real setting, so a caller that must know whether there is a photo
    // has to ask Photo.
    return photo != nullptr ? photo->Brightness() : 50;
}

int32_t Pane::Contrast(int32_t slot) const {
    const PhotoAsset* photo = Photo(slot);
    return photo != nullptr ? photo->Contrast() : 50;
}

int32_t Pane::ScalePercent(int32_t slot) const {
    const PhotoAsset* photo = Photo(slot);
    return photo != nullptr ? photo->ScalePercent() : 75;
}

void Pane::SetBrightness(int32_t slot, int32_t value) {
    PhotoAsset* photo = Photo(slot);
    if (photo == nullptr) return;
    photo->SetBrightness(value);
    MarkChanged();
}

void Pane::SetContrast(int32_t slot, int32_t value) {
    if (PhotoAsset* photo = Photo(slot)) photo->SetContrast(value);
}

void Pane::SetScalePercent(int32_t slot, int32_t value) {
    if (PhotoAsset* photo = Photo(slot)) photo->SetScalePercent(value);
}

// --- Geometry ---------------------------------------------------------------

void Pane::SetPageBox(const Box& box) {
    // Centre, size and outer box all follow from the page box and are renewed together. The assets
    // are not moved; MoveCentreTo does that.
    fPageBox = box;
    fPageCentre = box.Center();
    fPageSize = Pair(box.Width(), box.Height());
    fOuterBox = Narrowed(box);
}

void Pane::MoveCentreTo(const Pair& point) {
    const Box old = fPageBox;
    Box moved = old;
    // Shifts the whole box by the distance between the centres: from centre x 500 to 600 both
    // sides move by 100. The difference is taken in 64 bits and saturated so that it cannot
    // overflow.
    moved += Size(UUDefaultGeometryTraits::Saturate(int64_t{point.fX} - fPageCentre.fX),
                  UUDefaultGeometryTraits::Saturate(int64_t{point.fY} - fPageCentre.fY));
    if (moved == old) return;
    // An empty page box gives the mapping nothing to map from, so the assets then stay where they
    // are.
    if (old.IsNotEmpty()) {
        CentredBoxMapping mapping;
        mapping.SetSourceBox(old);
        mapping.SetDestinationBox(moved);
        for (const auto& asset : fAssets) {
            const Box box = asset->Asset::Box();
            Box mapped = box;
            mapping.MapBoxArray(&mapped, &box, 1);
            asset->SetBox(mapped);
            // A photo's frame goes with it, so the picture stays in view.
            if (asset->TypeNumber() == Asset::kPhotoAssetType) {
                auto* photo = static_cast<PhotoAsset*>(asset.get());
                const Box frame = photo->FrameBox();
                Box movedFrame = frame;
                mapping.MapBoxArray(&movedFrame, &frame, 1);
                photo->SetFrameBox(movedFrame);
            }
        }
    }
    fPageBox = moved;
    // Taken from the moved box instead of from point, so that centre and box agree even after
    // rounding or saturation.
    fPageCentre = moved.Center();
}

int32_t Pane::PageOrientation() const {
    // A square page counts as 1, the same as a tall one.
    return fPageBox.Width() > fPageBox.Height() ? 2 : 1;
}

Pair Pane::ItemPosition(int32_t i) const {
    return i >= 0 && i < ItemCount() ? fItems[static_cast<size_t>(i)] : Pair(0, 0);
}

void Pane::SetItemPosition(int32_t i, const Pair& point) {
    if (i >= 0 && i < ItemCount()) fItems[static_cast<size_t>(i)] = point;
}

// An item position is the centre of a box of the page's size. A page 301 wide at x 100 runs from
// 100 - 150 = -50 to 251, keeping its full width because the right side is added to the left.
Box Pane::ItemBox(int32_t i) const {
    const Pair at = ItemPosition(i);
    const int64_t width = fPageBox.Width();
    const int64_t height = fPageBox.Height();
    const int64_t left = int64_t{at.fX} - width / 2;
    const int64_t top = int64_t{at.fY} - height / 2;
    // Coordinates wrap to 16 bits here, so 40000 becomes -25536.
    const auto cut = [](int64_t v) { return static_cast<int32_t>(static_cast<int16_t>(v & 0xFFFF)); };
    return Box(cut(left), cut(top), cut(left + width), cut(top + height));
}

// Shifts each side by the distance between the outer box and the page box on that side. With the
// page's left at 0 and the outer left at 25, an item left of 100 becomes 125. Unlike ItemBox this
// saturates.
Box Pane::PrintItemBox(int32_t i) const {
    const Box item = ItemBox(i);
    const auto add = [](int32_t v, int32_t outer, int32_t page) {
        return UUDefaultGeometryTraits::Saturate(int64_t{v} + outer - page);
    };
    return Box(add(item.fLeft, fOuterBox.fLeft, fPageBox.fLeft), add(item.fTop, fOuterBox.fTop, fPageBox.fTop),
               add(item.fRight, fOuterBox.fRight, fPageBox.fRight),
               add(item.fBottom, fOuterBox.fBottom, fPageBox.fBottom));
}

// --- Packets ----------------------------------------------------------------

int32_t Pane::WriteForViewer(UURandomAccessStream& stream, const Pane* pane) {
    // Writes a packet of its own shape, different from the one Write makes and Read takes back: it
    // stores centre and size instead of the page box, and an item as a box instead of a point.
    PacketWriter writer;
    writer.Begin(stream, kPaneCode);
    const int32_t head[5] = {fFaceValue, fPageCentre.fX, fPageCentre.fY, fPageSize.fX, fPageSize.fY};
    stream.WriteLongs(head, 5);
    WritePackedBox(stream, fOuterBox);
    const int16_t turns[3] = {fRotation, fSide, fLayoutCycle};
    stream.WriteShorts(turns, 3);
    // The item count must match the number of boxes written below, since it is what tells a reader
    // how many to expect.
    const int32_t overlays[3] = {fFirstOverlayID, fSecondOverlayID, static_cast<int32_t>(fItems.size())};
    stream.WriteLongs(overlays, 3);
    // Boxes as four 16-bit coordinates, each its value's low half.
    const auto writeShortBox = [&stream](const Box& box) {
        const int16_t values[4] = {Low16(box.fLeft), Low16(box.fTop), Low16(box.fRight), Low16(box.fBottom)};
        stream.WriteShorts(values, 4);
    };
    for (int32_t i = 0; i < ItemCount(); ++i) writeShortBox(PrintItemBox(i));
    writeShortBox(fOuterBox);
    // Every asset, empty ones included: the viewer keeps the list as it is.
    const auto assets = static_cast<int32_t>(fAssets.size());
    stream.WriteLongs(&assets, 1);
    // Without a page from the caller the assets are written against this one.
    const Pane* page = pane != nullptr ? pane : this;
    for (const auto& asset : fAssets) asset->WriteForViewer(stream, page);
    writer.EndHeader();
    WriteEndMarker(stream);
    return writer.End();
}

// Stores the page in the form Read expects; a field added or moved here needs the same change
// there. The item and asset lists sit in the middle of the header, followed by the background box,
// side and layout counter.
int32_t Pane::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kPaneCode);
    const int32_t intact = fLayoutIntact != 0 ? 1 : 0;
    stream.WriteLongs(&intact, 1);
    stream.WriteLongs(&fFaceValue, 1);
    const int32_t page[4] = {fPageBox.fLeft, fPageBox.fTop, fPageBox.fRight, fPageBox.fBottom};
    stream.WriteLongs(page, 4);
    // The flag is stored a second time. Read uses the first copy as the default for this one.
    stream.WriteLongs(&intact, 1);
    WritePackedBox(stream, fOuterBox);
    stream.WriteLongs(&fFirstOverlayID, 1);
    WritePackedBox(stream, fFirstOverlayBox);
    stream.WriteLongs(&fSecondOverlayID, 1);
    WritePackedBox(stream, fSecondOverlayBox);
    stream.WriteLongs(&fLayoutID, 1);
    stream.WriteShorts(&fRotation, 1);
    const auto items = static_cast<int32_t>(fItems.size());
    stream.WriteLongs(&items, 1);
    for (const Pair& item : fItems) {
        const int32_t word = PackPoint(item);
        stream.WriteLongs(&word, 1);
    }
    int32_t written = 0;
    // Empty assets are left out, so they are left out of the count too; a count of the whole list
    // would make the reader expect packets that are not there.
    for (const auto& asset : fAssets) written += asset->IsEmpty() ? 0 : 1;
    stream.WriteLongs(&written, 1);
    for (const auto& asset : fAssets) {
        if (!asset->IsEmpty()) asset->Write(stream);
    }
    WritePackedBox(stream, fBackgroundSlotBox);
    stream.WriteShorts(&fSide, 1);
    stream.WriteShorts(&fLayoutCycle, 1);
    // The header is closed only after the assets, so their packets lie inside it, which ReadBody
    // relies on when it finds the end of the asset list.
    writer.EndHeader();
    WriteEndMarker(stream);
    return writer.End();
}

bool Pane::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kPaneCode, parent)) {
        chunk.Skip();
        return false;
    }
    // The lists are emptied only after the packet has been recognised, so a page keeps its assets
    // and items when Begin fails.
    fAssets.clear();
    fItems.clear();
    int32_t intact = 1;
    chunk.ReadHeaderLongs(&intact, 1, 1);
    chunk.ReadHeaderLongs(&fFaceValue, 1, 0);
    int32_t page[4] = {fPageBox.fLeft, fPageBox.fTop, fPageBox.fRight, fPageBox.fBottom};
    chunk.ReadHeaderLongs(page, 4, 0);
    fPageBox = Box(page[0], page[1], page[2], page[3]);
    chunk.ReadHeaderLongs(&intact, 1, intact);
    fLayoutIntact = intact != 0 ? 1 : 0;
    // The default for the outer box is computed from the page box, which therefore has to be read
    // first.
    ReadPackedBox(chunk, fOuterBox, Narrowed(fPageBox));
    chunk.ReadHeaderLongs(&fFirstOverlayID, 1, kNoLeaf);
    ReadPackedBox(chunk, fFirstOverlayBox, Box(0, 0, 0, 0));
    chunk.ReadHeaderLongs(&fSecondOverlayID, 1, kNoLeaf);
    ReadPackedBox(chunk, fSecondOverlayBox, Box(0, 0, 0, 0));
    chunk.ReadHeaderLongs(&fLayoutID, 1, -1);
    chunk.ReadHeaderShorts(&fRotation, 1, 0);
    // The result is kept instead of returned at once, so that the derived fields are set and the
    // packet is skipped even if the body is damaged.
    const bool ok = ReadBody(stream, chunk);
    // Centre and size are not stored in this packet and are rebuilt from the page box.
    fPageCentre = fPageBox.Center();
    fPageSize = Pair(fPageBox.Width(), fPageBox.Height());
    chunk.Skip();
    return ok && stream.IsGood();
}

bool Pane::ReadBody(UURandomAccessStream& stream, UUChunkReader& chunk) {
    // Computed in 64 bits, since a damaged start and length could overflow a 32-bit sum.
    const int64_t headerEnd = int64_t{chunk.Start()} + chunk.HeaderLength();
    int32_t items = 0;
    chunk.ReadHeaderLongs(&items, 1, 0);
    // Every item takes four bytes of the header.
    if (items < 0 || items > kMostItems || int64_t{items} * 4 > headerEnd - stream.Tell()) return false;
    for (int32_t i = 0; i < items; ++i) {
        int32_t word = 0;
        if (!chunk.ReadHeaderLongs(&word, 1, 0)) return false;
        fItems.push_back(UnpackPoint(word));
    }
    int32_t assets = 0;
    chunk.ReadHeaderLongs(&assets, 1, 0);
    if (assets < 0 || assets > kMostAssets) return false;
    // The asset packets lie in the page packet's header, where the chunk
    // reader takes no parent: each must be seen to end inside the header.
    for (int32_t i = 0; i < assets && stream.IsGood() && stream.Tell() < headerEnd; ++i) {
        // The position is remembered to tell whether Create consumed anything; an unmoved stream
        // is taken as an unknown packet.
        const int64_t at = stream.Tell();
        std::unique_ptr<BasePacket> packet = Create(stream, nullptr);
        if (stream.Tell() == at) {
            // No maker for the code: pass the packet by.
            UUChunkReader unknown;
            unknown.Begin(stream, -1, nullptr);
            // Each round must move the stream forward, or the loop would meet the same packet
            // again.
            if (!unknown.Skip() || stream.Tell() <= at) return false;
        }
        if (stream.Tell() > headerEnd) return false;
        auto* asset = dynamic_cast<Asset*>(packet.get());
        // A packet that is not an asset is dropped and freed with its unique_ptr, and reading goes
        // on after it.
        if (asset == nullptr) continue;
        // Ownership passes to the asset list; without the release both pointers would delete the
        // object. Appending keeps the stored order and with it the stacking.
        packet.release();
        asset->SetPane(this);
        fAssets.emplace_back(asset);
    }
    const Asset* background = FindAssetOfKind(kBackgroundSlot, true);
    // A background asset, even an empty one, supplies the default box here, so this read has to
    // wait until the assets are in the list.
    ReadPackedBox(chunk, fBackgroundSlotBox, background != nullptr ? Narrowed(background->Box()) : Box(0, 0, 0, 0));
    chunk.ReadHeaderShorts(&fSide, 1, 0);
    chunk.ReadHeaderShorts(&fLayoutCycle, 1, 0);
    // The packet counts as good only if the data part can be reached, the end marker follows and
    // the chunk itself is still valid.
    return chunk.SeekData() && ReadEndMarker(stream, &chunk) && chunk.IsValid();
}

} // namespace zibs

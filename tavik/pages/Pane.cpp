/*
 * Holds one page of a project: an ordered list of assets, top layer first, each filling a numbered
 * slot. Setters fill a slot through AssetOfType or InsertInLayoutOrder and then, if asked, call
 * ApplyLayout, which picks a layout from the content and moves the assets into its boxes and
 * stacking order. The owner supplies the project kind, the other pages, today's date and the
 * changed mark, so a page without one has kind -1 and no links. Drawing builds a mapping from the
 * page's own box to its place on the sheet and paints from the end of the list to its front. A
 * page may link to another page, whose content then appears in its place. Register has to run
 * before assets can ask their page questions.
 */
#include "tavik/pages/Pane.h"

#include "tavik/clipart/CGMAsset.h"
#include "tavik/clipart/EncodedArtist.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/CalTextAsset.h"
#include "tavik/pages/PageAssetSupport.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/text/DesignSceneTextSize.h"
#include "tavik/text/FontList.h"
#include "zibs/pages/CalendarNames.h"
#include "zibs/pages/PageDrawing.h"

#include "platform/DrawContext.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tavik {

namespace {

constexpr int32_t kPaneCode = zibs::kPaneCode;
// The script tables used here have rows of ten bytes, and the value or reference of a row is read
// at byte 2.
constexpr int32_t kRowBytes = 10;
constexpr int32_t kValueOffset = 2;

// The row of a tag that exactly one row carries; -1 otherwise.
int32_t SingleRow(const MMScriptTable& table, int16_t tag) {
    // A tag carried by two or more rows counts as absent, just like a missing one; callers treat
    // the negative result as no entry.
    return table.CountRows(0, 0, tag) == 1 ? table.FindRow(0, 0, 0, tag) : -1;
}

// The n-th tag-1 row's reference of a list, n taken modulo the list's
// length; -1 for a list without rows.
int32_t ListElement(int32_t list, int32_t n) {
    const MMScriptTable table(list, kRowBytes);
    const int32_t count = table.CountRows(0, 0, 1);
    if (count <= 0) return -1;
    // The double modulo keeps negative n in range: with 3 rows, n = 4 gives row 1, and n = -1
    // gives (-1 + 3) % 3 = 2. The layout cycle comes from the stream as a signed short, so
    // negative values can occur.
    const int32_t row = table.FindRow(0, 0, ((n % count) + count) % count, 1);
    return row >= 0 ? table.ResourceIDAt(row, kValueOffset) : -1;
}

// The reference of the n-th row of a tag; -1 when there is none.
int32_t ReferenceOfRow(const MMScriptTable& table, int16_t tag, int32_t n) {
    const int32_t row = table.FindRow(0, 0, n, tag);
    return row >= 0 ? table.ResourceIDAt(row, kValueOffset) : -1;
}

// Source and destination are set separately from the angle; without an angle the mapping only
// moves and scales.
zibs::CentredBoxMapping BoxMapping(const zibs::Box& from, const zibs::Box& to, int32_t angle = 0) {
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(from);
    mapping.SetDestinationBox(to);
    mapping.SetAngle(angle);
    return mapping;
}

// The page's answers to its assets' questions.
class PaneAnswers final : public PageAssetQueries, public AssetPaneQueries {
public:
    int32_t ProjectKind(const Asset& asset) const override {
        return asset.GetPane() != nullptr ? asset.GetPane()->ProjectKind() : -1;
    }
    int32_t UnitsPerInch(const Asset& asset) const override {
        // An asset on no page asks the kind table with kind -1, so the table has to cope with that
        // value.
        return TheKindTable().UnitsPerInch(ProjectKind(asset));
    }
    int32_t TextSize(const Asset& asset, int32_t key, int32_t n) const override {
        return TheKindTable().TextSize(ProjectKind(asset), key, n);
    }
    bool ShownPictureSize(const Asset& asset, int32_t slot, int16_t& width, int16_t& height) const override {
        const Pane* pane = asset.GetPane();
        return pane != nullptr && pane->Owner() != nullptr && pane->Owner()->ShownPictureSize(slot, width, height);
    }
    // Both kinds of asset ask this one.
    Asset* FindAssetOfKind(const Pane& pane, int32_t role) const override {
        // Empty assets are left out, so a slot whose first asset is empty is answered with null.
        return pane.FindAssetOfKind(role, false);
    }
    // Clip art's question.
    int32_t ProjectKind(const Pane& pane) const override { return pane.ProjectKind(); }
};

PaneAnswers& Answers() {
    // Created on the first call and alive until the program ends, so the pointers that Register
    // installs need no removal before then.
    static PaneAnswers answers;
    return answers;
}

} // namespace

void PaneOwner::Today(int32_t& day, int32_t& month, int32_t& year) const {
    day = zibs::TodayDay();
    month = zibs::TodayMonth();
    year = zibs::TodayYear();
}

Pane::Pane() : BasePacket(kPaneClass) {}

Pane::~Pane() = default;

void Pane::Register() {
    // Makes the page class known under its packet code and installs one object as the answer to
    // both sets of asset questions. Until this has run, assets get the default answers even when
    // they sit on a page.
    BasePacket::RegisterMaker(kPaneCode, &Pane::Make);
    SetPageAssetQueries(&Answers());
    SetAssetPaneQueries(&Answers());
}

std::unique_ptr<BasePacket> Pane::Make() { return std::make_unique<Pane>(); }

// --- Identity ------------------------------------------------------------------------------

int32_t Pane::ProjectKind() const { return fOwner != nullptr ? fOwner->Kind() : -1; }

int32_t Pane::Index() const {
    // Found by searching the owner's pages, so the number changes when pages are inserted or
    // removed; -1 when the page has no owner or is not among its pages.
    if (fOwner == nullptr) return -1;
    for (int32_t i = 0; i < fOwner->PaneCount(); ++i) {
        if (fOwner->PaneAt(i) == this) return i;
    }
    return -1;
}

void Pane::MarkChanged() const {
    if (fOwner != nullptr) fOwner->MarkChanged();
}

Asset* Pane::AssetAt(int32_t i) const {
    return i >= 0 && i < AssetCount() ? fAssets[static_cast<size_t>(i)].get() : nullptr;
}

// The index is also the layer, with 0 on top. It goes stale as soon as an asset is inserted,
// deleted or moved, so callers look it up again.
int32_t Pane::IndexOfAsset(const Asset* asset) const {
    for (int32_t i = 0; i < AssetCount(); ++i) {
        if (fAssets[static_cast<size_t>(i)].get() == asset) return i;
    }
    return -1;
}

// --- Slots and content ---------------------------------------------------------------------

Asset* Pane::FindAssetOfKind(int32_t slot, bool includeEmpty) const {
    // Only the first asset of the slot is considered. If that one is empty and empty ones are not
    // wanted, the answer is null even when a later asset of the same slot has content.
    for (const auto& asset : fAssets) {
        if (asset->Role() != slot) continue;
        return includeEmpty || !asset->IsEmpty() ? asset.get() : nullptr;
    }
    return nullptr;
}

bool Pane::IsBlank() const {
    // A linked page is judged by the page at the end of its chain of links, not by its own assets.
    // A page without assets is blank, since the test over an empty list is true.
    const Pane* page = this;
    // The kind table defines the links; a cycle ends after as many steps as
    // there are pages.
    const int32_t steps = fOwner != nullptr ? fOwner->PaneCount() : 0;
    for (int32_t i = 0; i <= steps; ++i) {
        const Pane* next = page->LinkedPane();
        if (next == nullptr) break;
        page = next;
    }
    return std::all_of(page->fAssets.begin(), page->fAssets.end(),
                       [](const std::unique_ptr<Asset>& asset) { return asset->IsEmpty(); });
}

Pane* Pane::LinkedPane() const {
    // A link to the page itself counts as no link, so callers may take a non-null result to be a
    // different page.
    if (fLink == -1 || fOwner == nullptr) return nullptr;
    Pane* page = fOwner->PaneAt(fLink);
    return page != this ? page : nullptr;
}

void Pane::DeleteAsset(const Asset* asset) {
    const int32_t i = IndexOfAsset(asset);
    // The list owns the assets, so this destroys the asset; the pointer passed in, and other
    // pointers to it, are dead afterwards.
    if (i >= 0) fAssets.erase(fAssets.begin() + i);
}

void Pane::MoveToTop(const Asset* asset) {
    const int32_t i = IndexOfAsset(asset);
    // Covers both an asset that is not on the page (-1) and one already on top (0).
    if (i <= 0) return;
    // The owning pointer is taken out before its place is erased, so the asset itself survives and
    // plain pointers to it stay good; only indices shift.
    std::unique_ptr<Asset> moved = std::move(fAssets[static_cast<size_t>(i)]);
    fAssets.erase(fAssets.begin() + i);
    fAssets.insert(fAssets.begin(), std::move(moved));
}

Asset* Pane::AssetOfType(int32_t slot, int32_t type) {
    // Empty assets are included so that an empty asset of the right type is reused instead of a
    // second one being added to the slot. The callers' static casts rely on the result being of
    // the requested type or null.
    Asset* asset = FindAssetOfKind(slot, true);
    if (asset != nullptr && asset->Type() == type) return asset;
    // An asset of another class leaves the page, so that the slot's first
    // asset is the new one.
    if (asset != nullptr) DeleteAsset(asset);
    std::unique_ptr<Asset> made;
    switch (type) {
    case kCGMAssetType: made = std::make_unique<CGMAsset>(slot); break;
    case kTXTAssetType: made = std::make_unique<TXTAsset>(slot); break;
    case kCalAssetType: made = std::make_unique<CalAsset>(slot); break;
    case kPhotoAssetType: made = std::make_unique<PhotoAsset>(slot); break;
    case kCalTextAssetType: made = std::make_unique<CalTextAsset>(slot); break;
    default: return nullptr;
    }
    return InsertInLayoutOrder(std::move(made));
}

void Pane::AfterSet(bool relayout) {
    // Callers that fill several slots pass false and apply the layout once at the end, as
    // FillFromLeaf does.
    if (relayout) ApplyLayout();
}

void Pane::SetClipArt(int32_t slot, int32_t picture, bool relayout) {
    // Refused before the page is marked changed. AssetOfType would otherwise delete a text asset
    // in this slot to make room for the clip art.
    if (slot == kFirstTextSlot) return;
    MarkChanged();
    if (auto* art = static_cast<CGMAsset*>(AssetOfType(slot, kCGMAssetType))) art->SetPicture(picture);
    AfterSet(relayout);
}

PhotoAsset* Pane::Photo(int32_t slot) const {
    // Null for an empty photo as well as for a missing one, so the readers below fall back to
    // their default values in both cases.
    Asset* asset = FindAssetOfKind(slot, false);
    return asset != nullptr && asset->Type() == kPhotoAssetType ? static_cast<PhotoAsset*>(asset) : nullptr;
}

PhotoAsset* Pane::MakePhoto(int32_t slot) { return static_cast<PhotoAsset*>(AssetOfType(slot, kPhotoAssetType)); }

bool Pane::SetPhotoFromFile(int32_t slot, const std::string& path, bool relayout) {
    MarkChanged();
    PhotoAsset* photo = MakePhoto(slot);
    const bool loaded = photo != nullptr && photo->LoadFromFile(path);
    // The crop is reset even when loading fails, and the layout is still applied; the return value
    // alone tells whether a picture was loaded.
    if (photo != nullptr) photo->ResetCrop();
    AfterSet(relayout);
    return loaded;
}

void Pane::SetPhotoPicture(int32_t slot, zibs::CDib* picture, bool relayout) {
    MarkChanged();
    if (PhotoAsset* photo = MakePhoto(slot)) {
        photo->SetPicture(picture);
        photo->ResetCrop();
    }
    AfterSet(relayout);
}

void Pane::SetStyledText(int32_t slot, const char* text, const StyleRun* runs, bool relayout) {
    // Unlike AssetOfType, this leaves an asset of another type in place, and the text is then
    // dropped. The runs remain the caller's: FillText frees its own after the call.
    Asset* asset = FindAssetOfKind(slot, true);
    if (asset == nullptr) asset = InsertInLayoutOrder(std::make_unique<TXTAsset>(slot));
    if (asset != nullptr && asset->Type() == kTXTAssetType) {
        static_cast<TXTAsset*>(asset)->SetTextAndRuns(text, runs);
    }
    AfterSet(relayout);
}

StyleRun* Pane::TextOfSlot(int32_t slot, std::string& buffer) const {
    const Asset* asset = FindAssetOfKind(slot, false);
    if (asset == nullptr || asset->Type() != kTXTAssetType) return nullptr;
    return static_cast<const TXTAsset*>(asset)->TextAndRuns(buffer);
}

void Pane::RemoveSlot(int32_t slot) {
    Asset* asset = FindAssetOfKind(slot, false);
    if (asset == nullptr) return;
    // The asset is reset but stays in the list, so the slot keeps its layer. What follows depends
    // on the slot, because some slots carry a companion or decide the layout.
    asset->Reset();
    MarkChanged();
    // ChooseLayoutID asks whether this slot has content, so emptying it can lead to another
    // layout.
    if (slot == kLayoutClipArtSlot) {
        ApplyLayout();
    } else if (slot == kClipArtSlot) {
        if (Asset* pair = FindAssetOfKind(kPairSlot, false)) pair->Reset();
    } else if (slot == kFrameSlot) {
        // The pattern goes with the frame. The frame's picture also decides the layout, so a new
        // one is chosen from the start of its list.
        if (Asset* pattern = FindAssetOfKind(kPatternSlot, false)) pattern->Reset();
        ApplyLayout(kClearFlag);
    }
}

void Pane::ClearPane() {
    // Assets that refuse clearing keep their content. The clear flag sets the layout cycle back to
    // 0, so the page starts again with the first layout of its list.
    for (const auto& asset : fAssets) {
        if (asset->CanClear()) asset->Reset();
    }
    ApplyLayout(kClearFlag);
}

void Pane::SetSlotBox(int32_t slot, const zibs::Box& box) {
    Asset* asset = FindAssetOfKind(slot, false);
    // An asset that may not move is skipped without a refusal, unlike RotateSlot and FlipSlot.
    if (asset == nullptr || !asset->CanMove()) return;
    asset->SetBox(box);
    MarkChanged();
}

void Pane::RotateSlot(int32_t slot, int16_t angle) {
    Asset* asset = FindAssetOfKind(slot, false);
    if (asset == nullptr) return;
    if (asset->CanRotate()) {
        // For a photo the angle replaces the rotation; for the other types it is added to it. With
        // a present rotation of 30 and an angle of 15, a photo is set to 15 and a clip art to 45,
        // normalised.
        asset->SetRotation(asset->Type() == kPhotoAssetType ? angle
                                                             : zibs::NormalizeAngle(asset->Rotation() + angle));
        MarkChanged();
    } else if (fOwner != nullptr) {
        fOwner->PlayRefusal();
    }
}

void Pane::FlipSlot(int32_t slot) {
    Asset* asset = FindAssetOfKind(slot, false);
    // A slot without content also ends in the refusal here, while RotateSlot returns silently for
    // it.
    if (asset != nullptr && asset->CanFlip()) {
        asset->ToggleFlip();
        MarkChanged();
    } else if (fOwner != nullptr) {
        fOwner->PlayRefusal();
    }
}

Asset* Pane::AssetBefore(const Asset* asset) const {
    // Passing null and then each result in turn walks the assets from the top layer down, ending
    // with null.
    if (asset == nullptr) return AssetAt(0);
    const int32_t i = IndexOfAsset(asset);
    // The test matters for an asset that is not on the page: its index of -1 would otherwise lead
    // to asset 0 and restart the walk at the top.
    return i >= 0 ? AssetAt(i + 1) : nullptr;
}

void Pane::FillFromLeaf(int32_t templateReference) {
    // Fills the page from a template table whose tags name the content of the slots. Slots the
    // table does not mention keep what they hold. The setters are called without relayout, and the
    // layout is applied once, after the whole content is in place, because the content decides
    // which layout is chosen.
    const MMScriptTable table(templateReference, kRowBytes);
    const int32_t kind = ProjectKind();
    // Leaves value alone and returns false when the tag does not have exactly one row, so the
    // single variable can serve all four lookups below.
    const auto picture = [&table](int16_t tag, int32_t& value) {
        const int32_t row = SingleRow(table, tag);
        if (row < 0) return false;
        value = table.LongAt(row, kValueOffset);
        return true;
    };
    int32_t value = 0;
    if (picture(2, value)) {
        SetClipArt(kClipArtSlot, value, false);
        // A banner shows the same picture in two slots, and RemoveSlot likewise clears the second
        // together with the first.
        if (kind == kBannerKind) SetClipArt(kPairSlot, value, false);
    }
    if (picture(3, value)) SetClipArt(kPatternSlot, value, false);
    if (picture(4, value)) SetClipArt(kFrameSlot, value, false);
    if (picture(6, value)) SetClipArt(kKeptClipArtSlot, value, false);
    const auto texts = [&](int16_t textTag, int16_t styleTag, int32_t slot) {
        const int32_t textRow = SingleRow(table, textTag);
        const int32_t styleRow = SingleRow(table, styleTag);
        // A text needs both its own row and its style row; with either missing the slot is left as
        // it was.
        if (textRow < 0 || styleRow < 0) return;
        FillText(slot, table.ResourceIDAt(textRow, kValueOffset), table.ResourceIDAt(styleRow, kValueOffset));
    };
    texts(7, 8, kFirstTextSlot);
    texts(10, 11, kSecondTextSlot);
    const int32_t photoRow = SingleRow(table, 9);
    if (photoRow >= 0) {
        std::string name = ScriptText(table.ResourceIDAt(photoRow, kValueOffset));
        // Nothing is put between folder and name, so the separator has to come with one of them.
        // When there is no folder, the name is not tried alone.
        if (name.size() > kMaxPhotoName) name.resize(kMaxPhotoName);
        const std::string folder = fOwner != nullptr ? fOwner->PhotosFolder() : std::string();
        SetPhotoFromFile(kPhotoSlot, folder.empty() ? std::string() : folder + name, false);
    }
    if (kind == kCalendarKind || kind == kCalendarKind2 || kind == kDiaryKind) {
        int32_t day = 1, month = 1, year = 2000;
        // The owner overwrites the start values with today's date.
        if (fOwner != nullptr) fOwner->Today(day, month, year);
        // Mind the argument orders: the heading takes month, year, day, while the calendar takes
        // day, month, year. A diary gets only the heading.
        SetCalendarTextDate(kCalendarTextSlot, month, year, day, false);
        if (kind != kDiaryKind) SetCalendarDate(kCalendarSlot, day, month, year, false);
    }
    // The reset flag makes photos fill their new frames instead of keeping an offset from an
    // earlier frame.
    ApplyLayout(kResetPhotos);
    // Has to come last: the setters above mark the project as changed, and a freshly filled page
    // should not count as edited.
    if (fOwner != nullptr) fOwner->MarkSaved();
}

void Pane::FillText(int32_t slot, int32_t textReference, int32_t styleReference) {
    // Turns a template's text and style tables into one run that covers the whole text. Style
    // tags: 0 the face, 1 the size class, 2 to 4 bold, italic and underline, 5 the justification;
    // a missing row counts as 0.
    const std::string text = ScriptText(textReference);
    const MMScriptTable style(styleReference, kRowBytes);
    const auto value = [&style](int16_t tag) {
        const int32_t row = style.FindRow(0, 0, 0, tag);
        return row >= 0 ? int32_t{style.ShortAt(row, kValueOffset)} : 0;
    };
    zibs::FontDescription description;
    // The face row holds a reference to a text and not a short, so it cannot go through the value
    // helper.
    const int32_t faceRow = style.FindRow(0, 0, 0, 0);
    description.SetFace(faceRow >= 0 ? ScriptText(style.ResourceIDAt(faceRow, kValueOffset)) : "");
    description.sizeClass = value(1);
    description.bold = value(2) != 0 ? 1 : 0;
    description.italic = value(3) != 0 ? 1 : 0;
    description.underline = value(4) != 0 ? 1 : 0;
    MMSystemFont* font = nullptr;
    if (FontList* list = FontList::ApplicationList()) {
        const int32_t size = DesignSceneTextSize::Convert(description.sizeClass, slot);
        // The size is narrowed to 16 bits, so a size outside 1 to 32767 asks for no font. The run
        // is then still made, with a null font, as it is when no font list exists.
        if (size > 0 && size <= INT16_MAX) font = list->FindOrCreate(static_cast<int16_t>(size), description);
    }
    RunStyle runStyle;
    // The table's justification is forced into the known range, so an odd value becomes the
    // nearest valid one.
    InitRunStyle(runStyle, font, value(6), std::clamp<int32_t>(value(5), kJustifyLeft, kJustifyRight));
    StyleRun* run = NewRun(runStyle, static_cast<int32_t>(text.size()));
    if (run == nullptr) return;
    SetStyledText(slot, text.c_str(), run, false);
    // The run was made here and is freed here; the early return above is taken only when there is
    // nothing to free.
    FreeRuns(run);
}

// --- Layouts -------------------------------------------------------------------------------

int32_t Pane::ChooseLayoutID() const {
    // The order of the tests is the precedence: a frame picture, then the layout clip art, then
    // the page's own template. A frame whose picture has no list gives -1 and does not fall
    // through to the later choices. The result depends on the content, the page's number and the
    // layout cycle, so all three must be set before the call.
    const Asset* frame = FindAssetOfKind(kFrameSlot, false);
    if (frame != nullptr && frame->Type() == kCGMAssetType) {
        return LayoutForClipArt(ProjectKind(), static_cast<const CGMAsset*>(frame)->Picture());
    }
    if (FindAssetOfKind(kLayoutClipArtSlot, false) != nullptr) {
        return ListElement(ProjectKind() == kOrientedKind ? kOrientedListTable : kClipArtListTable, fLayoutCycle);
    }
    const int32_t templateReference = TheKindTable().PaneLayout(ProjectKind(), Index());
    if (templateReference == -1) return -1;
    const MMScriptTable table(templateReference, kRowBytes);
    const int32_t list = ReferenceOfRow(table, 1, 0);
    return list == -1 ? -1 : ListElement(list, fLayoutCycle);
}

int32_t Pane::LayoutForClipArt(int32_t kind, int32_t picture) const {
    // A page without an owner has kind -1, which would be used as a row number below.
    if (kind < 0) return -1;
    const MMScriptTable kinds(kClipArtLayoutTable, kRowBytes);
    const int32_t kindTable = ReferenceOfRow(kinds, 0, kind);
    if (kindTable == -1) return -1;
    const MMScriptTable table(kindTable, kRowBytes);
    // (picture tag, list tag): the kind's clip art, then for kind 5 the
    // companions of its other pages.
    const int16_t lookups[3][2] = {{1, 7}, {4, 8}, {6, 9}};
    // Only the pair kind goes on to the second and third pair of tags.
    const int32_t tries = kind == kPairKind ? 3 : 1;
    for (int32_t t = 0; t < tries; ++t) {
        const int32_t count = table.CountRows(0, 0, lookups[t][0]);
        for (int32_t n = 0; n < count; ++n) {
            const int32_t row = table.FindRow(0, 0, n, lookups[t][0]);
            if (row < 0 || table.LongAt(row, kValueOffset) != picture) continue;
            // Picture rows and list rows correspond by position: a picture found in the third row
            // of tag 1 (n = 2) uses the third row of tag 7. The first match ends the search, even
            // when it has no list.
            const int32_t list = ReferenceOfRow(table, lookups[t][1], n);
            return list == -1 ? -1 : ListElement(list, fLayoutCycle);
        }
    }
    return -1;
}

void Pane::ApplyLayout(uint32_t flags) {
    // Must come before the choice, since ChooseLayoutID picks from its list by the cycle.
    if ((flags & kClearFlag) != 0) fLayoutCycle = 0;
    const int32_t id = ChooseLayoutID();
    // Without a usable layout the page keeps its size, rotation, boxes and layout number.
    if (id == -1) return;
    const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(id, zibs::Box());
    if (layout == nullptr || layout->kind == -1) return;
    fLayoutID = id;
    const zibs::Box& reference = layout->referenceBox;
    // The wide kind takes its page size from the kind table, so the layout's boxes are scaled to
    // it. For the other kinds the page becomes as large as the reference box, and the mapping
    // below only moves the boxes to the page's centre.
    if (ProjectKind() == kWideKind) {
        const zibs::Size size = TheKindTable().PaneSize(kWideKind, nullptr);
        fPageSize = zibs::Pair(size.fDx, size.fDy);
    } else {
        fPageSize = zibs::Pair(reference.Width(), reference.Height());
    }
    fRotation = static_cast<int16_t>(layout->value2);
    // PageBox uses the page size just set, so this cannot be moved above it.
    const zibs::CentredBoxMapping mapping = BoxMapping(reference, PageBox());
    for (const LayoutItem& item : layout->items) {
        const zibs::Box box = MapBox(mapping, item.box);
        Asset* asset = FindAssetOfKind(item.id, true);
        if (asset == nullptr) continue;
        // Layout items run from bottom to top: moving each to the front in turn leaves the last
        // one on top. Items A, B, C give the list C, B, A, and assets without an item end up
        // beneath them.
        MoveToTop(asset);
        auto* photo = asset->Type() == kPhotoAssetType ? static_cast<PhotoAsset*>(asset) : nullptr;
        // Only a photo with content, laid out without the reset flag, keeps its offset; everything
        // else simply takes the item's box.
        if ((flags & kResetPhotos) != 0 || photo == nullptr || photo->IsEmpty()) {
            asset->SetBox(box);
            if (photo != nullptr) photo->ResetCrop();
            continue;
        }
        // The photo keeps its place inside its frame.
        const zibs::Pair oldFrame = photo->FrameBox().Center();
        const zibs::Pair oldCentre = photo->Centre();
        const zibs::Pair centre = box.Center();
        photo->SetFrameBox(box);
        // The picture's offset from the frame's centre is carried over. With the old frame centred
        // at (100, 100), the photo at (110, 95) and the new frame at (300, 200), the photo goes to
        // (310, 195). The old centres are read before SetFrameBox for this reason.
        photo->SetCentre(centre.fX + oldCentre.fX - oldFrame.fX, centre.fY + oldCentre.fY - oldFrame.fY);
        photo->SetScalePercent(photo->ScalePercent());
    }
    if (ProjectKind() == kOrientedKind && FindAssetOfKind(kLayoutClipArtSlot, false) != nullptr &&
        fOwner != nullptr) {
        // Comes after the page size is set, because the orientation is derived from it.
        fOwner->SelectOrientationTab(PageOrientation());
    }
}

void Pane::NextLayout() {
    MarkChanged();
    // The count just grows; ListElement wraps it, so with three layouts the count 3 shows the
    // first one again.
    ++fLayoutCycle;
    ApplyLayout();
}

Asset* Pane::InsertInLayoutOrder(std::unique_ptr<Asset> asset) {
    // Takes ownership and returns a plain pointer that stays good while the asset is on the page.
    // The asset is put at the depth the applied layout gives its slot, or on top when there is no
    // layout or no item for it.
    if (asset == nullptr) return nullptr;
    asset->SetPane(this);
    Asset* placed = asset.get();
    std::unique_ptr<Layout> layout;
    if (fLayoutID != -1) layout = TheLayoutTable().LayoutFor(fLayoutID, zibs::Box());
    const auto item = layout == nullptr
                          ? std::vector<LayoutItem>::const_iterator()
                          : std::find_if(layout->items.begin(), layout->items.end(),
                                         [&](const LayoutItem& i) { return i.id == placed->Role(); });
    // The order of the two tests matters: without a layout, item is an empty iterator that may not
    // be compared.
    if (layout == nullptr || item == layout->items.end()) {
        fAssets.insert(fAssets.begin(), std::move(asset));
        return placed;
    }
    // The layout's box is fitted to the page as it is now, so the new asset lands in place even if
    // no relayout follows.
    placed->SetBox(MapBox(BoxMapping(layout->referenceBox, PageBox()), item->box));
    if (placed->Type() == kPhotoAssetType) static_cast<PhotoAsset*>(placed)->ResetCrop();
    // Looks for the nearest asset that belongs above the new one and inserts directly beneath it.
    // With items A, B, C, D and the list D, C, A, a new B finds C at index 1 and goes to index 2,
    // giving D, C, B, A.
    for (auto later = item + 1; later != layout->items.end(); ++later) {
        const Asset* above = FindAssetOfKind(later->id, true);
        if (above == nullptr) continue;
        fAssets.insert(fAssets.begin() + IndexOfAsset(above) + 1, std::move(asset));
        return placed;
    }
    fAssets.insert(fAssets.begin(), std::move(asset));
    return placed;
}

int32_t Pane::LayerOfSlot(int32_t slot) const {
    if (fLayoutID == -1) return kLayerWithoutItem;
    const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(fLayoutID, zibs::Box());
    if (layout == nullptr) return kLayerWithoutItem;
    for (int32_t i = 0; i < layout->ItemCount(); ++i) {
        if (layout->items[static_cast<size_t>(i)].id != slot) continue;
        // The first nine items get layers of their own, spaced by the step; later items share the
        // last layer. The answer follows the layout's order, not the present order of the assets.
        return i <= 8 ? kFirstItemLayer + kLayerStep * i : kLastLayer;
    }
    return kLayerWithoutItem;
}

std::unique_ptr<Layout> Pane::AppliedLayout() const {
    if (fLayoutID == -1) return nullptr;
    // Fitted to the page box, so its boxes are in the same coordinates as the assets' and can go
    // through the same drawing mapping.
    std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(fLayoutID, PageBox());
    return layout != nullptr && layout->kind != -1 ? std::move(layout) : nullptr;
}

zibs::Box Pane::FrameBox() const {
    if (fLayoutID != -1) {
        // An applied layout answers directly. Otherwise the box comes from the first layout in the
        // list of page 0's template, whatever this page's number or cycle; each missing link in
        // that chain falls back to the whole page.
        const std::unique_ptr<Layout> layout = AppliedLayout();
        return layout != nullptr ? layout->boxE : PageBox();
    }
    const int32_t templateReference = TheKindTable().PaneLayout(ProjectKind(), 0);
    if (templateReference == -1) return PageBox();
    const int32_t list = ReferenceOfRow(MMScriptTable(templateReference, kRowBytes), 1, 0);
    const int32_t first = list == -1 ? -1 : ListElement(list, 0);
    if (first == -1) return PageBox();
    const std::unique_ptr<Layout> layout = TheLayoutTable().LayoutFor(first, zibs::Box());
    return layout != nullptr && layout->kind != -1 ? layout->boxE : PageBox();
}

void Pane::RecomputeLayoutID() {
    // Sets only the number and moves nothing, so boxes read from a stream stay where the user left
    // them. It needs the owner and the content in place, since both enter the choice. A linked
    // page keeps its number.
    if (LinkedPane() == nullptr) fLayoutID = ChooseLayoutID();
}

// --- Calendar and calendar heading ---------------------------------------------------------

CalAsset* Pane::Calendar(int32_t slot) const {
    Asset* asset = FindAssetOfKind(slot, false);
    return asset != nullptr && asset->Type() == kCalAssetType ? static_cast<CalAsset*>(asset) : nullptr;
}

CalTextAsset* Pane::CalendarText(int32_t slot) const {
    Asset* asset = FindAssetOfKind(slot, false);
    return asset != nullptr && asset->Type() == kCalTextAssetType ? static_cast<CalTextAsset*>(asset) : nullptr;
}

CalAsset* Pane::MakeCalendar(int32_t slot) {
    // The calendar setters below all come through here, so setting even a colour creates the
    // calendar if the slot has none and replaces an asset of another type.
    MarkChanged();
    return static_cast<CalAsset*>(AssetOfType(slot, kCalAssetType));
}

CalTextAsset* Pane::MakeCalendarText(int32_t slot) {
    MarkChanged();
    return static_cast<CalTextAsset*>(AssetOfType(slot, kCalTextAssetType));
}

void Pane::SetCalendarDate(int32_t slot, int32_t day, int32_t month, int32_t year, bool relayout) {
    if (CalAsset* calendar = MakeCalendar(slot)) calendar->SetDate(day, month, year);
    AfterSet(relayout);
}

void Pane::SetCalendarFace(int32_t slot, const std::string& face, bool relayout) {
    if (CalAsset* calendar = MakeCalendar(slot)) calendar->SetFaceName(face);
    AfterSet(relayout);
}

const CalendarFontChoice* Pane::CalendarFont(int32_t slot) const {
    const CalAsset* calendar = Calendar(slot);
    // Points into the asset, so the pointer must not be kept beyond the asset's life.
    return calendar != nullptr ? &calendar->Font() : nullptr;
}

void Pane::SetCalendarColor(int32_t slot, int16_t color, bool relayout) {
    if (CalAsset* calendar = MakeCalendar(slot)) calendar->SetColor(color);
    AfterSet(relayout);
}

int16_t Pane::CalendarColor(int32_t slot) const {
    const CalAsset* calendar = Calendar(slot);
    return calendar != nullptr ? calendar->Color() : 0;
}

void Pane::SetCalendarSize(int32_t slot, int32_t sizeClass, bool relayout) {
    if (CalAsset* calendar = MakeCalendar(slot)) calendar->SetSizeClass(sizeClass);
    AfterSet(relayout);
}

int32_t Pane::CalendarSize(int32_t slot) const {
    const CalAsset* calendar = Calendar(slot);
    // Size class 2 is reported when the slot has no calendar with content; the heading's size
    // below does the same.
    return calendar != nullptr ? calendar->Font().sizeClass : 2;
}

void Pane::ToggleCalendarStyle(int32_t slot, int32_t which, bool relayout) {
    if (CalAsset* calendar = MakeCalendar(slot)) calendar->ToggleStyle(which);
    AfterSet(relayout);
}

int32_t Pane::CalendarBold(int32_t slot) const {
    const CalendarFontChoice* font = CalendarFont(slot);
    return font != nullptr ? font->bold : 0;
}

int32_t Pane::CalendarItalic(int32_t slot) const {
    const CalendarFontChoice* font = CalendarFont(slot);
    return font != nullptr ? font->italic : 0;
}

int32_t Pane::CalendarUnderline(int32_t slot) const {
    const CalendarFontChoice* font = CalendarFont(slot);
    return font != nullptr ? font->underline : 0;
}

void Pane::SetCalendarTextFace(int32_t slot, const std::string& face, bool relayout) {
    if (CalTextAsset* heading = MakeCalendarText(slot)) heading->SetFaceName(face);
    AfterSet(relayout);
}

const CalendarFontChoice* Pane::CalendarTextFont(int32_t slot) const {
    const CalTextAsset* heading = CalendarText(slot);
    return heading != nullptr ? &heading->Font() : nullptr;
}

void Pane::SetCalendarTextColor(int32_t slot, int16_t color, bool relayout) {
    if (CalTextAsset* heading = MakeCalendarText(slot)) heading->SetColor(color);
    AfterSet(relayout);
}

int16_t Pane::CalendarTextColor(int32_t slot) const {
    const CalTextAsset* heading = CalendarText(slot);
    return heading != nullptr ? heading->Color() : 0;
}

void Pane::SetCalendarTextSize(int32_t slot, int32_t sizeClass, bool relayout) {
    if (CalTextAsset* heading = MakeCalendarText(slot)) heading->SetSizeClass(sizeClass);
    AfterSet(relayout);
}

int32_t Pane::CalendarTextSize(int32_t slot) const {
    const CalendarFontChoice* font = CalendarTextFont(slot);
    return font != nullptr ? font->sizeClass : 2;
}

void Pane::ToggleCalendarTextStyle(int32_t slot, int32_t which, bool relayout) {
    if (CalTextAsset* heading = MakeCalendarText(slot)) heading->ToggleStyle(which);
    AfterSet(relayout);
}

int32_t Pane::CalendarTextBold(int32_t slot) const {
    const CalendarFontChoice* font = CalendarTextFont(slot);
    return font != nullptr ? font->bold : 0;
}

int32_t Pane::CalendarTextItalic(int32_t slot) const {
    const CalendarFontChoice* font = CalendarTextFont(slot);
    return font != nullptr ? font->italic : 0;
}

int32_t Pane::CalendarTextUnderline(int32_t slot) const {
    const CalendarFontChoice* font = CalendarTextFont(slot);
    return font != nullptr ? font->underline : 0;
}

void Pane::SetCalendarTextDate(int32_t slot, int32_t month, int32_t year, int32_t day, bool relayout) {
    if (CalTextAsset* heading = MakeCalendarText(slot)) heading->SetDate(month, year, day);
    AfterSet(relayout);
}

bool Pane::GetCalendarTextDate(int32_t slot, int32_t& month, int32_t& year, int32_t& day) const {
    const CalTextAsset* heading = CalendarText(slot);
    // The three outputs are left untouched when there is no heading.
    if (heading == nullptr) return false;
    month = heading->Month();
    year = heading->Year();
    day = heading->Day();
    return true;
}

// --- Photo ---------------------------------------------------------------------------------

void Pane::AdjustBrightness(int32_t slot, int32_t delta) {
    // The adjusting methods add to the present value and apply no limit of their own. They do
    // nothing for a slot without a photo and, unlike the content setters, never create one.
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
    // Reported when there is no photo: 50 for brightness and contrast, 75 for the scale.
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

// --- Geometry ------------------------------------------------------------------------------

zibs::Box Pane::PageBox() const {
    // Right and bottom are computed from left and top so that odd sizes keep their full extent:
    // centre 100 and width 101 give 50 to 151, not 50 to 150.
    const int32_t left = fPageCentre.fX - fPageSize.fX / 2;
    const int32_t top = fPageCentre.fY - fPageSize.fY / 2;
    return zibs::Box(left, top, left + fPageSize.fX, top + fPageSize.fY);
}

void Pane::MoveCentreTo(const zibs::Pair& point) {
    const zibs::Box old = PageBox();
    const zibs::Box moved = zibs::CenteredOn(point, zibs::Size(fPageSize.fX, fPageSize.fY));
    // A page without extent offers nothing to scale from, so its assets stay put and only the
    // centre and size are updated.
    if (old.Width() > 0 && old.Height() > 0) {
        const zibs::CentredBoxMapping mapping = BoxMapping(old, moved);
        for (const auto& asset : fAssets) {
            // A photo's frame and picture box move apart.
            if (asset->Type() == kPhotoAssetType) {
                auto* photo = static_cast<PhotoAsset*>(asset.get());
                photo->SetFrameBox(MapBox(mapping, photo->FrameBox()));
                // The qualified calls go to the base class's box on purpose, past whatever
                // PhotoAsset does in its own SetBox, so the picture is mapped separately from the
                // frame.
                photo->Asset::SetBox(MapBox(mapping, photo->Asset::Box()));
                continue;
            }
            asset->SetBox(MapBox(mapping, asset->Box()));
        }
    }
    // The centre is read back from the moved box, which the assets were mapped to, so page and
    // assets agree after rounding.
    fPageCentre = moved.Center();
    fPageSize = zibs::Pair(moved.Width(), moved.Height());
    MarkChanged();
}

// 2 for a page wider than high, 1 for an upright or square one.
int32_t Pane::PageOrientation() const { return fPageSize.fY < fPageSize.fX ? 2 : 1; }

// --- Packets -------------------------------------------------------------------------------

int32_t Pane::WritePacket(UURandomAccessStream& stream, bool viewerForm) {
    PacketWriter writer;
    writer.Begin(stream, kPaneCode);
    // The order and widths written here are what Read expects: five longs, four shorts and the
    // count, then the asset packets. The layout number is not written; it is found again from the
    // content.
    const int32_t head[5] = {fFlag, fPageCentre.fX, fPageCentre.fY, fPageSize.fX, fPageSize.fY};
    stream.WriteLongs(head, 5);
    const int16_t shorts[4] = {fRotation, fLink, fSheet, fLayoutCycle};
    stream.WriteShorts(shorts, 4);
    const auto count = static_cast<int32_t>(fAssets.size());
    stream.WriteLongs(&count, 1);
    for (const auto& asset : fAssets) {
        if (viewerForm) {
            asset->WriteForViewer(stream, this);
        } else {
            asset->Write(stream);
        }
    }
    // The asset packets belong to the header, so it is closed only after the last of them; the
    // data part holds just the end marker.
    writer.EndHeader();
    WriteEndMarker(stream);
    return writer.End();
}

int32_t Pane::Write(UURandomAccessStream& stream) { return WritePacket(stream, false); }

// The page argument is ignored, because the assets are given this page as their own.
int32_t Pane::WriteForViewer(UURandomAccessStream& stream, const Pane*) { return WritePacket(stream, true); }

bool Pane::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    // Everything is read into locals and taken over only at the end, so a failed read leaves the
    // page as it was.
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kPaneCode, parent)) {
        chunk.Skip();
        return false;
    }
    // Computed in 64 bits so that a huge length in a damaged packet cannot overflow. It also
    // limits the count below: with 100 bytes left, 8 packets of 12 bytes are possible and 9 are
    // not.
    const int64_t headerEnd = int64_t{chunk.Start()} + chunk.HeaderLength();
    int32_t head[5] = {0, 0, 0, 1, 1};
    int16_t shorts[4] = {0, -1, 0, 0};
    int32_t count = 0;
    bool ok = chunk.ReadHeaderLongs(head, 5, 0) && chunk.ReadHeaderShorts(shorts, 4, 0) &&
              chunk.ReadHeaderLongs(&count, 1, 0) && stream.IsGood();
    // Every asset packet takes at least its 12-byte frame.
    ok = ok && shorts[1] >= -1 && shorts[2] >= -1 && count >= 0 && count <= kMostAssets &&
         int64_t{count} * 12 <= headerEnd - stream.Tell();
    std::vector<std::unique_ptr<Asset>> assets;
    for (int32_t i = 0; ok && i < count; ++i) {
        const int64_t at = stream.Tell();
        std::unique_ptr<BasePacket> packet = Create(stream, nullptr);
        if (packet == nullptr) {
            // A packet its maker could not read is damaged; one without a
            // maker stays where it starts and is passed by.
            UUChunkReader unknown;
            // An unmoved stream position is what tells a packet without a maker from one that
            // failed while being read.
            ok = stream.IsGood() && stream.Tell() == at;
            if (ok) unknown.Begin(stream, -1, nullptr);
            // Skipping must move the stream forward, or the next round would read the same bytes
            // again.
            ok = ok && stream.IsGood() && unknown.Skip() && stream.Tell() > at;
        }
        // The asset packets lie in the page's header and must end inside it.
        ok = ok && stream.IsGood() && stream.Tell() <= headerEnd;
        auto* asset = dynamic_cast<Asset*>(packet.get());
        // A packet of a known class that is not an asset is dropped here and freed with its
        // pointer, without failing the page.
        if (!ok || asset == nullptr) continue;
        // Ownership passes to the list; without the release the asset would be freed twice.
        packet.release();
        asset->SetPane(this);
        assets.emplace_back(asset);
    }
    ok = ok && chunk.SeekData() && ReadEndMarker(stream, &chunk) && chunk.IsValid();
    // Runs after a failure too, so that the stream is moved past the packet in either case.
    chunk.Skip();
    if (!ok || !stream.IsGood()) return false;
    fFlag = head[0];
    fPageCentre = zibs::Pair(head[1], head[2]);
    fPageSize = zibs::Pair(head[3], head[4]);
    fRotation = shorts[0];
    fLink = shorts[1];
    fSheet = shorts[2];
    fLayoutCycle = shorts[3];
    fAssets = std::move(assets);
    // The project sets the layout the content chooses (RecomputeLayoutID).
    fLayoutID = -1;
    return true;
}

// --- Drawing -------------------------------------------------------------------------------

zibs::CentredBoxMapping Pane::PlacementMapping(const zibs::CentredBoxMapping& sheet, const zibs::Pair& centre) const {
    // The page's size is centred at the given point of the sheet, rotated, and then mapped by the
    // sheet. The point is a parameter so that the same content can be placed at the centre of
    // another page that links to it.
    zibs::Box placed = zibs::CenteredOn(centre, zibs::Size(fPageSize.fX, fPageSize.fY));
    zibs::Rotate(placed, fRotation);
    // The source is the page's own box, in which the asset boxes are given; the sheet's angle and
    // the page's rotation add up.
    return BoxMapping(PageBox(), MapBox(sheet, placed), zibs::NormalizeAngle(sheet.Angle() + fRotation));
}

void Pane::DrawOverlays(MMArtist& artist, const zibs::CentredBoxMapping& mapping) const {
    const std::unique_ptr<Layout> layout = AppliedLayout();
    if (layout == nullptr) return;
    const auto draw = [&](int32_t picture, const zibs::Box& box) {
        // A negative picture number means the layout has no such overlay.
        if (picture < 0 || box.Width() <= 0 || box.Height() <= 0) return;
        // A stretched clip art of the page's, for the time of the drawing.
        CGMAsset overlay(kLayoutClipArtSlot);
        // The overlay is given the page so that it can ask for the project kind. It never enters
        // the asset list and is gone when this call returns, so it changes nothing on the page.
        overlay.SetPane(const_cast<Pane*>(this));
        overlay.SetPicture(picture);
        overlay.SetBox(box);
        overlay.DrawToArtist(artist, mapping, false);
    };
    if (layout->value7 >= 0) {
        const int32_t kind = ProjectKind();
        if (kind == kBannerKind) {
            // On a banner the overlay is drawn once for each of the two clip arts that has
            // content, in that clip art's present box.
            for (int32_t slot : {kClipArtSlot, kPairSlot}) {
                if (const Asset* asset = FindAssetOfKind(slot, false)) draw(layout->value7, asset->Box());
            }
        } else if (kind == kEnvelopeKind) {
            const Asset* asset = FindAssetOfKind(kClipArtSlot, false);
            draw(layout->value7, asset != nullptr ? asset->Box() : layout->boxB);
        } else {
            draw(layout->value7, layout->boxB);
        }
    }
    // Drawn last and so over everything else, in the box that printing also clips to.
    draw(layout->value20, layout->boxD);
}

void Pane::DrawContent(MMArtist& artist, const zibs::CentredBoxMapping& mapping) const {
    // From the end of the list to its front, so index 0 is painted last and lies on top.
    for (int32_t i = AssetCount() - 1; i >= 0; --i) {
        Asset* asset = AssetAt(i);
        if (!asset->IsEmpty()) asset->DrawToArtist(artist, mapping, false);
    }
    DrawOverlays(artist, mapping);
}

void Pane::DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& sheet) const {
    if (IsBlank()) return;
    const int32_t kind = ProjectKind();
    if (const Pane* linked = LinkedPane()) {
        // On the artist a linked page draws itself only in a diary. In other projects the page it
        // links to draws the copies, in the loop below, and drawing here as well would paint them
        // twice. Chains of more than one link are not followed.
        if (kind == kDiaryKind && linked->LinkedPane() == nullptr) {
            // Size and rotation come from the linked page, the position from this one.
            linked->DrawContent(artist, linked->PlacementMapping(sheet, fPageCentre));
        }
        return;
    }
    DrawContent(artist, PlacementMapping(sheet, fPageCentre));
    if (kind == kDiaryKind || fOwner == nullptr) return;
    const int32_t index = Index();
    for (int32_t i = 0; i < fOwner->PaneCount(); ++i) {
        const Pane* other = fOwner->PaneAt(i);
        // The second test also covers a page that is not among its owner's pages: its index of -1
        // would match the -1 of all unlinked pages.
        if (other != nullptr && other != this && other->fLink == index && other->LinkedPane() == this) {
            DrawContent(artist, PlacementMapping(sheet, other->fPageCentre));
        }
    }
}

void Pane::DrawToDevice(plat::DrawContext& dc, const zibs::CentredBoxMapping& sheet) const {
    if (const Pane* linked = LinkedPane()) {
        // For a device, a linked page prints the linked content in its own place in every kind of
        // project, and a page does not print the copies of others. All the pages therefore have to
        // be sent to the device.
        if (linked->LinkedPane() == nullptr && !linked->IsBlank()) {
            linked->PrintContent(dc, linked->PlacementMapping(sheet, fPageCentre));
        }
        return;
    }
    if (!IsBlank()) PrintContent(dc, PlacementMapping(sheet, fPageCentre));
}

void Pane::PrintContent(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) const {
    const std::unique_ptr<Layout> layout = AppliedLayout();
    const zibs::Box target = MapBox(mapping, PageBox());
    // Each way out of this method restores the state, so the clip set here does not reach the next
    // page.
    dc.SaveState();
    if (layout != nullptr) {
        zibs::Box clip = MapBox(mapping, layout->boxD);
        clip.Shrink(1);
        dc.IntersectClipBox(plat::Box{clip.fLeft, clip.fTop, clip.fRight, clip.fBottom});
    }
    const auto drawAssets = [&](int32_t from, int32_t to) {
        // Both ends are included and the order is downward, from lower to upper layers. A range
        // with from below to draws nothing, as happens with (-1, 0) when the photo is on top.
        for (int32_t i = from; i >= to; --i) {
            Asset* asset = AssetAt(i);
            if (!asset->IsEmpty()) asset->Draw(dc, mapping);
        }
    };
    PhotoAsset* photo = Photo(kPhotoSlot);
    const int32_t resolution = zibs::MaxPrintResolution();
    // Without a photo or a resolution limit there is nothing to reduce, and the assets are drawn
    // straight through in one pass.
    if (photo == nullptr || resolution < 1) {
        drawAssets(AssetCount() - 1, 0);
        dc.RestoreState();
        return;
    }
    const int32_t at = IndexOfAsset(photo);
    // Printing goes in three steps to keep the layers: what lies under the photo, the photo, then
    // what lies over it.
    drawAssets(AssetCount() - 1, at + 1);
    // The photo as a picture of at most the print resolution, white where
    // anything but a text lies over it, stretched onto the page.
    const zibs::Box visible = photo->VisibleBox();
    const zibs::Box placed = MapBox(mapping, visible);
    const plat::DeviceCaps caps = dc.Capabilities();
    int64_t w = placed.Width();
    int64_t h = placed.Height();
    // A width of 2400 on a 600 dpi device with a limit of 300 becomes 1200. The product is formed
    // in 64 bits, as it can exceed 32; a device at or below the limit keeps the full size.
    if (caps.dpiX > 0 && resolution < caps.dpiX) w = w * resolution / caps.dpiX;
    if (caps.dpiY > 0 && resolution < caps.dpiY) h = h * resolution / caps.dpiY;
    // The casts to 16 bits below depend on these limits.
    if (w > 0 && h > 0 && w <= INT16_MAX && h <= INT16_MAX && visible.Width() > 0 && visible.Height() > 0) {
        const MMShortBox pictureBox{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        const MMColorEntry* colors = ApplicationColors();
        std::unique_ptr<EncodedArtist> mask = EncodedArtist::Create(pictureBox, colors, false);
        std::unique_ptr<MM24BitArtist> picture = MM24BitArtist::Create(pictureBox, colors, false, false);
        if (mask != nullptr && picture != nullptr) {
            const zibs::CentredBoxMapping toPicture =
                BoxMapping(visible, zibs::Box(0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)), mapping.Angle());
            // Index 0 stands for not covered. The assets above the photo are then drawn into this
            // mask, and each pixel they change to another index is treated as covered.
            mask->FillBox(pictureBox, 0);
            for (int32_t i = at - 1; i >= 0; --i) {
                Asset* asset = AssetAt(i);
                // Texts are left out of the mask so that the photo stays visible around their
                // letters.
                if (!asset->IsEmpty() && asset->Type() != kTXTAssetType) asset->DrawToArtist(*mask, toPicture, true);
            }
            picture->FillBox(pictureBox, 0);
            photo->DrawToArtist(*picture, toPicture, false);
            const MMPixelMap maskPixels = mask->LockPixels();
            const MMPixelMap pixels = picture->LockPixels();
            if (maskPixels.topRow != nullptr && pixels.topRow != nullptr && pixels.bytesPerPixel == 3) {
                for (int32_t y = 0; y < pixels.height; ++y) {
                    for (int32_t x = 0; x < pixels.width; ++x) {
                        // Mask and picture were made with the same box and mapping, so equal
                        // coordinates mean the same spot.
                        if (*maskPixels.PixelAddress(x, y) == 0) continue;
                        uint8_t* pixel = pixels.PixelAddress(x, y);
                        pixel[0] = pixel[1] = pixel[2] = 255;
                    }
                }
                zibs::Box photoClip = target;
                photoClip.Shrink(kPhotoPrintInset);
                // A nested state confines the inset clip to the photo; the assets drawn after it
                // use the wider clip again.
                dc.SaveState();
                dc.IntersectClipBox(plat::Box{photoClip.fLeft, photoClip.fTop, photoClip.fRight, photoClip.fBottom});
                plat::PixelImage image;
                image.topRow = pixels.topRow;
                image.width = pixels.width;
                image.height = pixels.height;
                image.strideBytes = pixels.stride;
                image.bitsPerPixel = 24;
                // Stretches the reduced picture back to the full placed box, so the resolution
                // limit changes the detail and not the size on paper.
                dc.StretchPixels(image, nullptr, plat::Box{0, 0, pixels.width, pixels.height},
                                 plat::Box{placed.fLeft, placed.fTop, placed.fRight, placed.fBottom});
                dc.RestoreState();
            }
            // The image above only points at the locked pixels, so they may be unlocked only after
            // the stretch.
            picture->UnlockPixels();
            mask->UnlockPixels();
        }
    }
    // These are drawn in full device resolution over the areas whitened for them.
    drawAssets(at - 1, 0);
    dc.RestoreState();
}

} // namespace tavik

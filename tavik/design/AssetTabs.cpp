/*
 * Keeps the rows of assets shown on the design screen's tabs and the scroll position within each
 * row. A TabAssets copies parallel class and picture lists out of a script table, then maps
 * visible positions to entries through EntryOfPosition, on which its lookups rest. AssetTabSet
 * owns the tabs: SetUp builds the first two if absent, then either the photo tab or a fresh list
 * of further tabs. The pointers it gives out last until the tab is replaced or cleared.
 */
#include "tavik/design/AssetTabs.h"

#include "tavik/design/PhotoTabAssets.h"

#include <algorithm>
#include <new>

namespace tavik {

namespace {

constexpr int16_t kVisibleTag = 0;
constexpr int16_t kClassTag = 1;
constexpr int16_t kPictureTag = 2;

} // namespace

TabAssets::TabAssets(ScriptedLeafID table) {
    if (IsNoLeaf(table)) return;
    const TypedLeaf leaf(table, 3);
    fVisibleCount = leaf.Short(kVisibleTag);
    // The lists are read in step, so the shorter one sets the count: five classes and four
    // pictures make four entries.
    const int32_t count = std::min(leaf.Count(kClassTag), leaf.Count(kPictureTag));
    if (fVisibleCount <= 0) {
        // A row that shows nothing keeps no entries.
        fVisibleCount = 0;
        return;
    }
    fCount = static_cast<int16_t>(std::clamp(count, 0, 0x7FFF));
    // The visible count remains, but without an entry array IsValid is false and any position
    // answers no entry.
    if (fCount <= 0) return;
    fEntries.reset(new (std::nothrow) Entry[static_cast<size_t>(fCount)]);
    if (fEntries == nullptr) {
        fCount = 0;
        return;
    }
    for (int32_t i = 0; i < fCount; ++i) {
        fEntries[static_cast<size_t>(i)].assetClass = leaf.Long(kClassTag, i);
        fEntries[static_cast<size_t>(i)].picture = leaf.Long(kPictureTag, i);
    }
}

// Sets up a row without an entry array, so this class's own IsValid answers false for it.
TabAssets::TabAssets(int16_t visibleCount) : fVisibleCount(std::max<int16_t>(visibleCount, 0)) {}

TabAssets::~TabAssets() = default;

bool TabAssets::IsValid() const { return fEntries != nullptr; }

void TabAssets::SetCount(int16_t count) {
    fCount = std::max<int16_t>(count, 0);
    // A shorter row can leave the old scroll position past the end, so it is clamped again. The
    // entry array itself is not resized.
    fFirstVisible = ClampFirstVisible(fFirstVisible, fCount, fVisibleCount);
}

int32_t TabAssets::EntryOfPosition(int16_t position) const {
    if (!IsValid() || position < 0 || position >= fVisibleCount) return -1;
    const int32_t entry = int32_t{fFirstVisible} + position;
    // A row longer than the entries left shows nothing past the last.
    return entry < fCount ? entry : -1;
}

TabPicture TabAssets::Picture(int16_t position) const {
    TabPicture picture;
    const int32_t entry = EntryOfPosition(position);
    if (entry >= 0) picture.fPictureID = fEntries[static_cast<size_t>(entry)].picture;
    return picture;
}

int32_t TabAssets::AssetClass(int16_t position) const {
    const int32_t entry = EntryOfPosition(position);
    return entry < 0 ? kNoClass : fEntries[static_cast<size_t>(entry)].assetClass;
}

int16_t TabAssets::ItemIndex(int16_t) const { return 0; }

int16_t TabAssets::ClampFirstVisible(int16_t first, int16_t count, int16_t visible) {
    if (count < visible) return 0;
    // The last allowed start fills the row: with 10 entries and 4 visible it is 6, so a request
    // for 9 gives 6.
    return static_cast<int16_t>(std::clamp<int32_t>(first, 0, int32_t{count} - visible));
}

bool TabAssets::SetFirstVisible(int16_t first) {
    // An out-of-range start is adjusted, not refused, hence the constant true.
    fFirstVisible = ClampFirstVisible(first, fCount, fVisibleCount);
    return true;
}

// --- The design screen's tabs ---------------------------------------------------------------------

bool ProjectKindTakesPhotos(int32_t kind) {
    switch (kind) {
    case 0:
    case 2:
    case 5:
    case 8:
    case 10:
    case 12: return true;
    default: return false;
    }
}

AssetTabSet::AssetTabSet() = default;
AssetTabSet::~AssetTabSet() = default;

void AssetTabSet::SetUp(ScriptedLeafID firstTable, ScriptedLeafID secondTable, ScriptedLeafID furtherTable,
                        int32_t projectKind, ThumbnailCache* cache) {
    // 1, 2.
    if (!fFirst) fFirst.reset(new (std::nothrow) TabAssets(firstTable));
    if (!fSecond) fSecond.reset(new (std::nothrow) TabAssets(secondTable));
    // 3.
    if (ProjectKindTakesPhotos(projectKind) && cache != nullptr && cache->IsUsable()) {
        if (!fPhoto) {
            fPhoto.reset(new (std::nothrow) PhotoTabAssets(cache, kPhotoVisibleCount));
            // Reloaded just when created; a later SetUp leaves the photo tab as it is.
            if (fPhoto) fPhoto->Reload();
        }
        return;
    }
    // Rebuilt on each call that gets here, so pointers from Further do not survive it.
    fFurther.clear();
    if (IsNoLeaf(furtherTable)) return;
    const TypedLeaf further(furtherTable, 1);
    const int32_t rows = std::min(further.Count(0), kMostFurtherTabs);
    for (int32_t i = 0; i < rows; ++i) {
        std::unique_ptr<TabAssets> tab(new (std::nothrow) TabAssets(further.Leaf(0, i)));
        // A tab that could not be allocated is left out, so later tabs move down one index and the
        // list holds no null.
        if (tab) fFurther.push_back(std::move(tab));
    }
}

TabAssets* AssetTabSet::ReplaceSecond(int32_t orientation, int16_t first) {
    // Frees the old tab before the new one is built, so pointers to it end here. The wanted start
    // is then clamped against the new table's count.
    fSecond.reset();
    fSecond.reset(new (std::nothrow) TabAssets(OrientationTable(orientation)));
    if (fSecond) fSecond->SetFirstVisible(first);
    return fSecond.get();
}

void AssetTabSet::Clear() {
    fFirst.reset();
    fSecond.reset();
    fPhoto.reset();
    fFurther.clear();
}

TabAssets* AssetTabSet::Further(int32_t i) const {
    return i >= 0 && i < FurtherCount() ? fFurther[static_cast<size_t>(i)].get() : nullptr;
}

} // namespace tavik

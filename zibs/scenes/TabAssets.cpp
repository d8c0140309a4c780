/*
 * Loads a list of items from a script leaf once, then answers slot lookups by adding the current
 * first item to the slot number. PictureOfSlot and ItemOfSlot share ItemIndex, so both accept and
 * refuse the same slots, and SetFirst moves the row they look through. The free functions turn the
 * item and slot counts into scroll bar sizes, and a scroll position back into a first item.
 */
#include "zibs/scenes/TabAssets.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace zibs {

TabAssets::TabAssets(ScriptedLeafID tabLeaf) {
    if (tabLeaf == -1) return;
    const TypedLeaf table(tabLeaf, 11);
    fSlotCount = table.FindRowShort(0, 0, 0);
    const int32_t count = std::min(table.CountRows(2, 0), table.CountRows(1, 0));
    // The clamp keeps the count within int16_t; a longer list is cut at 32767 items.
    fCount = static_cast<int16_t>(std::clamp(count, 0, 0x7FFF));
    if (fSlotCount <= 0 || fCount <= 0) return;
    fItems.reset(new (std::nothrow) Item[static_cast<size_t>(fCount)]);
    // After a failed allocation both counts stay set, so a lookup has to test fItems and not
    // fCount.
    if (fItems == nullptr) return;
    for (int32_t i = 0; i < fCount; ++i) {
        fItems[static_cast<size_t>(i)].value = table.FindRowInt(1, 0, i);
        fItems[static_cast<size_t>(i)].picture = table.FindRowInt(2, 0, i);
    }
}

int32_t TabAssets::ItemIndex(int16_t slot) const {
    if (fItems == nullptr || slot < 0 || slot >= fSlotCount) return -1;
    const int32_t index = int32_t{fFirst} + slot;
    return index < fCount ? index : -1;
}

ScriptedLeafID TabAssets::PictureOfSlot(int16_t slot) const {
    const int32_t index = ItemIndex(slot);
    return index < 0 ? kNoPicture : fItems[static_cast<size_t>(index)].picture;
}

int32_t TabAssets::ItemOfSlot(int16_t slot) const {
    const int32_t index = ItemIndex(slot);
    return index < 0 ? -1 : fItems[static_cast<size_t>(index)].value;
}

int32_t TabAssets::SlotStatus(int16_t) const {
    return 0;
}

bool TabAssets::SetFirst(int16_t first) {
    if (fCount < fSlotCount) {
        fFirst = 0;
    } else if (fCount - first < fSlotCount) {
        fFirst = static_cast<int16_t>(fCount - fSlotCount);
    } else {
        fFirst = first;
    }
    return true;
}

int32_t TabScrollStep(int32_t items, int32_t slots) {
    if (items - slots <= 1) return kTabScrollRange;
    // The added 1 makes hidden items x step exceed the range (6 x 2501 = 15006), so no position up
    // to 15000 rounds past the last full row.
    return kTabScrollRange / (items - slots) + 1;
}

int32_t TabScrollPage(int32_t items, int32_t slots) {
    if (items - slots <= 1) return kTabScrollRange;
    return 3 * (kTabScrollRange / (items - slots));
}

int32_t TabFirstForPosition(const TabAssets& tab, int32_t position, int32_t step) {
    if (!tab.HasItems() || tab.GetCount() < tab.GetSlotCount()) return -1;
    const int32_t hidden = std::max(1, tab.GetCount() - tab.GetSlotCount());
    const uint32_t e = static_cast<uint32_t>(std::max(1, step > 0 ? step : kTabScrollRange / hidden));
    // Negating in unsigned arithmetic also covers INT32_MIN, whose positive value does not fit
    // int32_t.
    const uint32_t magnitude = position < 0 ? 0u - static_cast<uint32_t>(position) : static_cast<uint32_t>(position);
    const uint32_t first = (magnitude + e / 2) / e;
    return (first & 0xFFFF8000u) != 0 ? 0 : static_cast<int32_t>(first);
}

} // namespace zibs

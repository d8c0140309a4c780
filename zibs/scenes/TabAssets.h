#pragma once
// The model of one asset tab of the design scene: a row of a few picture
// slots over a longer list of items (a value the page applies, a picture the
// slot shows), and the first item the row shows. Read from a tab leaf:
//
//   tag 0  short       how many slots the tab shows at once
//   tag 1  long, list  item values, in order
//   tag 2  long, list  picture identifiers of the items, in the same order
//
// The item count is the smaller of the two lists' lengths. A leaf that
// cannot be read gives an empty tab (no items, no slots).
//
// Also here: how the design scene turns a scroll position of the tab's
// scroll bar into a first item, and the step and page sizes it gives the
// scroll bar (the bar's range is 15000).
//
// Threads: the stage thread. Ownership: the design scene owns its tabs.

#include "zibs/ScriptLeaf.h"

#include <cstdint>
#include <memory>

namespace zibs {

class TabAssets {
public:
    // The picture identifier a slot without an item answers.
    static constexpr ScriptedLeafID kNoPicture = -1;

    // The tab of the leaf; leaf -1 gives an empty tab.
    explicit TabAssets(ScriptedLeafID tabLeaf);
    virtual ~TabAssets() = default;
    TabAssets(const TabAssets&) = delete;
    TabAssets& operator=(const TabAssets&) = delete;

    // The picture of item first + slot (the picture reference's
    // identifier); kNoPicture without items, outside 0 <= slot < slot count
    // or past the last item.
    virtual ScriptedLeafID PictureOfSlot(int16_t slot) const;
    // The value of item first + slot under the same test; -1 otherwise.
    virtual int32_t ItemOfSlot(int16_t slot) const;
    // No slot has a status of its own: 0.
    virtual int32_t SlotStatus(int16_t slot) const;

    int16_t GetCount() const { return fCount; }
    int16_t GetSlotCount() const { return fSlotCount; }
    int16_t GetFirst() const { return fFirst; }
    bool HasItems() const { return fItems != nullptr; }

    // Shows items from first on, kept so that the row stays full: 0 when all
    // items fit, item count - slot count when fewer than slot count items
    // would follow first. Always true.
    bool SetFirst(int16_t first);
    bool IsAtStart() const { return fFirst <= 0; }
    bool IsAtEnd() const { return fFirst >= fCount - fSlotCount; }

private:
    struct Item {
        int32_t value = -1;
        ScriptedLeafID picture = -1;
    };
    // The index of the slot's item, -1 when the slot shows none.
    int32_t ItemIndex(int16_t slot) const;

    int16_t fCount = 0;
    int16_t fFirst = 0;
    int16_t fSlotCount = 0;
    std::unique_ptr<Item[]> fItems;
};

// The full range of the tab's scroll bar.
inline constexpr int32_t kTabScrollRange = 15000;

// The scroll bar's step and page for a tab of n items and s slots (n > s):
// the whole range when one item is hidden, else range / (n - s) + 1 and
// 3 x (range / (n - s)).
int32_t TabScrollStep(int32_t items, int32_t slots);
int32_t TabScrollPage(int32_t items, int32_t slots);

// The first item for a scroll position: the position over the step,
// rounded to the nearest; the step is the scroll bar's (step > 0), else
// range / (n - s); a result that would not fit 15 bits gives 0. -1 when the
// tab has no items or fewer items than slots (nothing to scroll).
int32_t TabFirstForPosition(const TabAssets& tab, int32_t position, int32_t step);

} // namespace zibs

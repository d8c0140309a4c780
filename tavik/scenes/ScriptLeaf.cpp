/*
 * Looks up leaf values by tag in two steps: FindRow turns a tag, a start row and a count into a
 * row index, and a table accessor then reads the value at byte 2, just past the int16 tag. Index
 * -1 means no match; the getters hand it to the accessors untested, except FindRowResourceID,
 * which tests it itself.
 */
#include "tavik/scenes/ScriptLeaf.h"

#include <algorithm>

namespace tavik {

namespace {

// No leaf gives a table of no rows (the engine's table reads nothing for a
// row size of 0), never the entry whose bits 0xFFFF happen to name.
int32_t TableRowWidth(ScriptedLeafID leaf, int32_t rowWidth) { return IsNoLeaf(leaf) ? 0 : rowWidth; }

} // namespace

// fRowWidth keeps the width asked for, so RowWidth() reports it even when the table was built with
// 0.
LeafTable::LeafTable(ScriptedLeafID leaf, int32_t rowWidth)
    : fID(leaf), fRowWidth(rowWidth), fTable(leaf & 0xFFFF, TableRowWidth(leaf, rowWidth)) {}

int32_t LeafTable::FindRow(int16_t tag, int32_t start, int32_t n) const {
    if (n == -1) return start >= 0 && start < RowCount() ? start : -1;
    if (n < 0) return -1;
    return fTable.FindRow(start, 0, n, tag);
}

int32_t LeafTable::CountRows(int16_t tag, int32_t start) const {
    if (start >= RowCount()) return 0;
    // A negative start counts from row 0, whereas FindRow with n = -1 rejects it.
    return fTable.CountRows(std::max(start, 0), 0, tag);
}

int16_t LeafTable::FindRowShort(int16_t tag, int32_t start, int32_t n) const {
    return fTable.ShortAt(FindRow(tag, start, n), 2);
}

uint8_t LeafTable::FindRowByte(int16_t tag, int32_t start, int32_t n) const {
    return static_cast<uint8_t>(fTable.UShortAt(FindRow(tag, start, n), 2) & 0xFF);
}

int32_t LeafTable::FindRowInt(int16_t tag, int32_t start, int32_t n) const {
    return fTable.LongAt(FindRow(tag, start, n), 2);
}

MMShortPoint LeafTable::FindRowPoint(int16_t tag, int32_t start, int32_t n) const {
    int16_t xy[2];
    fTable.PointAt(FindRow(tag, start, n), 2, xy);
    return {xy[0], xy[1]};
}

MMShortBox LeafTable::FindRowBox(int16_t tag, int32_t start, int32_t n) const {
    int16_t box[4];
    fTable.BoxAt(FindRow(tag, start, n), 2, box);
    return {box[0], box[1], box[2], box[3]};
}

std::string LeafTable::FindRowString(int16_t tag, int32_t start, int32_t n) const {
    return fTable.StringAt(FindRow(tag, start, n), 2);
}

ScriptedLeafID LeafTable::FindRowResourceID(int16_t tag, int32_t start, int32_t n) const {
    const int32_t row = FindRow(tag, start, n);
    return row < 0 ? kNoLeaf : fTable.ResourceIDAt(row, 2);
}

int16_t SelectorLeaf::ChoiceTag() const {
    // Tag order decides, not row order: with rows of tags 4 and 2 the answer is 2.
    for (int16_t tag = kButton; tag <= kClickAndHoldButton; ++tag) {
        if (HasTag(tag)) return tag;
    }
    return -1;
}

ScriptedLeafID SelectorLeaf::ChoiceLeaf() const {
    const int16_t tag = ChoiceTag();
    // Tested first because Leaf(-1) would search for rows whose tag is -1.
    return tag < 0 ? kNoLeaf : Leaf(tag);
}

} // namespace tavik

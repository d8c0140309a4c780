/*
 * Reads typed values out of a script table whose rows are tagged. The getters that take a tag find
 * its first row through Row, and Fits then checks row and width before the table is read. A
 * missing tag becomes row -1, which Fits refuses, so it ends in the same fallback as a narrow row.
 */
#include "project/CatalogRecord.h"

namespace {

// The tag is the int16 at byte 0 of every row; values start at byte 2.
constexpr int32_t kTagColumn = 0;
constexpr int32_t kValueColumn = 2;
// The narrowest row of a record: a tag and an int32.
constexpr int32_t kMinimumRowWidth = 6;

} // namespace

CatalogRecord::CatalogRecord(int32_t id) : fTable(id) {}

bool CatalogRecord::IsLoaded() const { return fTable.RowCount() > 0 && fTable.RowWidth() >= kMinimumRowWidth; }

int16_t CatalogRecord::TagAt(int32_t row) const {
    if (row < 0 || row >= fTable.RowCount()) return 0;
    return static_cast<int16_t>(fTable.UShortAt(row, kTagColumn));
}

int32_t CatalogRecord::Count(int16_t tag) const { return fTable.CountRows(0, kTagColumn, tag); }

int32_t CatalogRecord::Row(int16_t tag, int32_t n) const {
    if (n < 0) return -1;
    return fTable.FindRow(0, kTagColumn, n, tag);
}

// The width excludes the tag: an int32 needs a row of 2 + 4 = 6 bytes, a box one of 2 + 8 = 10.
bool CatalogRecord::Fits(int32_t row, int32_t width) const {
    return row >= 0 && row < fTable.RowCount() && kValueColumn + width <= fTable.RowWidth();
}

int32_t CatalogRecord::Long(int16_t tag, int32_t fallback) const { return LongAtRow(Row(tag, 0), fallback); }

int32_t CatalogRecord::LongAtRow(int32_t row, int32_t fallback) const {
    return Fits(row, 4) ? fTable.LongAt(row, kValueColumn) : fallback;
}

int16_t CatalogRecord::Short(int16_t tag, int16_t fallback) const {
    const int32_t row = Row(tag, 0);
    // The cast restores the sign: stored bits 0xFFFF come back as -1.
    return Fits(row, 2) ? static_cast<int16_t>(fTable.UShortAt(row, kValueColumn)) : fallback;
}

bool CatalogRecord::Bool(int16_t tag, bool fallback) const {
    const int32_t row = Row(tag, 0);
    return Fits(row, 2) ? fTable.BoolAt(row, kValueColumn) : fallback;
}

UUPoint CatalogRecord::Point(int16_t tag, UUPoint fallback) const {
    const int32_t row = Row(tag, 0);
    return Fits(row, 4) ? fTable.PointAt(row, kValueColumn) : fallback;
}

UUBox CatalogRecord::Box(int16_t tag, UUBox fallback) const {
    const int32_t row = Row(tag, 0);
    return Fits(row, 8) ? fTable.BoxAt(row, kValueColumn) : fallback;
}

int32_t CatalogRecord::ResourceID(int16_t tag) const {
    const int32_t row = Row(tag, 0);
    return Fits(row, 2) ? fTable.ResourceIDAt(row, kValueColumn) : -1;
}

int32_t CatalogRecord::ResourceIDAtRow(int32_t row) const {
    return Fits(row, 2) ? fTable.ResourceIDAt(row, kValueColumn) : -1;
}

const char* CatalogRecord::Text(int16_t tag) const {
    const int32_t row = Row(tag, 0);
    // The row holds a four-byte value that leads to the text, not the characters themselves.
    return Fits(row, 4) ? fTable.StringAt(row, kValueColumn) : "";
}

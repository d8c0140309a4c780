/*
 * Each reader hands its cell's byte width to one shared bounds check and answers the caller's
 * fallback when the cell does not fit.
 */
#include "design/DesignLayout.h"

namespace {

// The row exists and `width` bytes from the column lie within it.
bool HasCell(const MMScriptTable& table, int32_t row, int32_t column, int32_t width) {
    // Summed in 64 bits, so a column near the int32 limit cannot wrap negative and pass. Column 12
    // with width 2 needs rows of 14 bytes.
    return row >= 0 && row < table.RowCount() && column >= 0 && int64_t{column} + width <= table.RowWidth();
}

} // namespace

int32_t TableLong(const MMScriptTable& table, int32_t row, int32_t column, int32_t fallback) {
    return HasCell(table, row, column, 4) ? table.LongAt(row, column) : fallback;
}

int32_t TableShort(const MMScriptTable& table, int32_t row, int32_t column, int32_t fallback) {
    return HasCell(table, row, column, 2) ? static_cast<int16_t>(table.UShortAt(row, column)) : fallback;
}

UUPoint TablePoint(const MMScriptTable& table, int32_t row, int32_t column, const UUPoint& fallback) {
    return HasCell(table, row, column, 4) ? table.PointAt(row, column) : fallback;
}

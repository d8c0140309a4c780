#pragma once
// Shared by the fuzz targets of the script file and its tables: the walk over
// every place in and around a table's rows and columns, and the reading of
// every typed field at one place.
//
// Threads: the fuzz targets run on one thread; the table belongs to the
// caller.

#include "engine/MMScriptFile.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace scriptfuzz {

// The walk stops here (time, not safety).
constexpr int32_t kMaxRows = 512;
constexpr int32_t kMaxColumns = 64;

// Calls visit(row, column) at rows -1 to one past the table's rows (at most
// kMaxRows) and columns -2 to 3 beyond the row width (below kMaxColumns):
// every field of the table and the places just outside it.
template <class Visit>
void ForEachPlaceAround(const MMScriptTable& table, Visit visit) {
    const int32_t rows = table.RowCount() < kMaxRows ? table.RowCount() : kMaxRows;
    const int32_t width = table.RowWidth();
    const int32_t columns = width + 4 < kMaxColumns ? width + 4 : kMaxColumns;
    for (int32_t row = -1; row <= rows; ++row) {
        for (int32_t column = -2; column < columns; ++column) {
            visit(row, column);
        }
    }
}

// Reads the field at (row, column) as every type, so that the sanitizers see
// each read; the sum of what it read keeps the reads from being left out.
inline uint64_t ReadEveryField(const MMScriptTable& table, int32_t row, int32_t column) {
    uint64_t sum = table.ByteAt(row, column);
    sum += table.UShortAt(row, column) + table.BoolAt(row, column);
    sum += static_cast<uint32_t>(table.LongAt(row, column));
    if (const char* text = table.StringAt(row, column)) sum += std::strlen(text);
    const UUBox box = table.BoxAt(row, column);
    const UUPoint point = table.PointAt(row, column);
    const UUDelta delta = table.DeltaAt(row, column);
    for (const int32_t value : {box.fLeft, box.fTop, box.fRight, box.fBottom, point.fX, point.fY, delta.fDx, delta.fDy}) {
        sum += static_cast<uint32_t>(value);
    }
    sum += static_cast<uint32_t>(table.ResourceIDAt(row, column));
    return sum;
}

} // namespace scriptfuzz

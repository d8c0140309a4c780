/*
 * Copies, compares and streams colour tables and counted arrays of 32-bit values; the stream
 * functions test the stream's state before touching it and report failure through their result.
 */
#include "tavik/engine/MMColorTable.h"

#include "foundation/UUStream.h"

#include <algorithm>
#include <cstring>

namespace tavik {

MMColorEntry* CopyColorTable(MMColorEntry* destination, const MMColorEntry* source) {
    // The two tables must not overlap, as memcpy requires.
    std::memcpy(destination, source, kColorTableBytes);
    return destination;
}

bool SameColors(const MMColorEntry* a, const MMColorEntry* b) {
    for (int32_t i = 0; i < kColorTableEntries; ++i) {
        if (a[i].blue != b[i].blue || a[i].green != b[i].green || a[i].red != b[i].red) return false;
    }
    return true;
}

bool ReadColorTable(UUReader& stream, MMColorEntry* table) {
    // A reader swaps 32-bit values when its byte order says so: one entry is
    // one such value.
    if (stream.IsGood()) (void)stream.ReadLongs(table, kColorTableEntries);
    // Catches a stream that was bad on entry as well as a read that failed part way, so a partly
    // filled table never reaches the caller.
    if (!stream.IsGood()) {
        std::fill(table, table + kColorTableEntries, MMColorEntry{});
        return false;
    }
    return true;
}

bool WriteColorTable(UUWriter& stream, const MMColorEntry* table) {
    if (stream.Error() != kUUErrorNone) return false;
    return stream.WriteLongs(table, kColorTableEntries);
}

bool ReadLongArray(UUReader& stream, int32_t* values, uint16_t count) {
    // A stream already in error leaves values untouched.
    if (!stream.IsGood()) return false;
    return stream.ReadLongs(values, count);
}

bool WriteLongArray(UUWriter& stream, const int32_t* values, uint16_t count) {
    if (stream.Error() != kUUErrorNone) return false;
    return stream.WriteLongs(values, count);
}

} // namespace tavik

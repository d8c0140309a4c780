#pragma once
// 256-colour tables and arrays of 32-bit values in engine streams.
//
// A colour table is 256 entries of blue, green, red and a fourth byte (1024
// bytes); the entry is the platform's palette entry, so tables pass to
// drawing contexts and the canvas as they are. In a stream a table is 256
// 32-bit values in the stream's byte order.
//
// Streams: readers swap 32-bit values when their swap flag is set; this
// engine's writers write values as they are in memory (UUStream.h), so a
// table or array is written as it stands.
//
// Threads: plain functions; the caller's thread owns the tables and streams.

#include "platform/DrawContext.h"

#include <cstdint>

class UUReader;
class UUWriter;

namespace tavik {

using MMColorEntry = plat::PaletteEntry;
inline constexpr int32_t kColorTableEntries = 256;
inline constexpr int32_t kColorTableBytes = kColorTableEntries * 4;

// Copies the 1024 bytes; returns the destination.
MMColorEntry* CopyColorTable(MMColorEntry* destination, const MMColorEntry* source);
// True when all 256 entries agree in blue, green and red (the fourth byte is
// not compared).
bool SameColors(const MMColorEntry* a, const MMColorEntry* b);
// When the stream is good, reads 1024 bytes and, for a swapping stream,
// reverses the bytes of each entry. When the stream is in error afterwards
// (or was before), the table is all zeros and the result false.
bool ReadColorTable(UUReader& stream, MMColorEntry* table);
// When the stream is good, writes the table; true when it is still good.
bool WriteColorTable(UUWriter& stream, const MMColorEntry* table);
// The same for count 32-bit values, without the zero fill on failure.
bool ReadLongArray(UUReader& stream, int32_t* values, uint16_t count);
bool WriteLongArray(UUWriter& stream, const int32_t* values, uint16_t count);

} // namespace tavik

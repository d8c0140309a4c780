#pragma once
// Reader and writer of arrays of fixed 140-byte records: 35 32-bit words a
// record, stored as word 0, words 1 to 32, word 34, word 33 (the last two
// exchanged), each word little-endian as written and swapped on reading after
// an "MM" byte-order mark (UUStream.h).
//
// Threads: plain functions over the caller's stream and records.

#include "foundation/UUStream.h"

#include <cstdint>

inline constexpr int32_t kUURecordWords = 35;

struct UURecord {
    int32_t fWords[kUURecordWords];
};
static_assert(sizeof(UURecord) == 140, "a record is 140 bytes");

// Read or write count records; return the stream's state afterwards. Records
// after the first failure are left untouched; a count of 0 or below does
// nothing.
bool UUReadRecordArray(UUReader& reader, UURecord* records, int32_t count);
bool UUWriteRecordArray(UUWriter& writer, const UURecord* records, int32_t count);

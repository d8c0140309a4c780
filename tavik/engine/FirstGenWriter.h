#pragma once
// Writing first-generation script, picture and sound files: the entry
// layouts of MMResourceCollection.h, little-endian, in the engine's
// resource-file container with version 2. The data tools and the tests write
// through these, so what they write is what the loaders read.
//
// Threads: any one thread at a time; plain functions.

#include "foundation/UUPath.h"
#include "tavik/engine/MMAnimationScript.h"
#include "tavik/engine/MMColorTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

// Appends little-endian values to an entry.
void PutU16(std::vector<uint8_t>& out, uint16_t value);
void PutU32(std::vector<uint8_t>& out, uint32_t value);

// A table: the row count, the rows (rows.size() must be a multiple of
// rowSize) and the text pool.
std::vector<uint8_t> BuildScriptEntry(int32_t rowSize, const std::vector<uint8_t>& rows, const std::string& pool);
// A text resource: one 4-byte row holding offset 0, then the text.
std::vector<uint8_t> BuildScriptText(const std::string& text);
// An animation script (MMAnimationScript.h), its rows as they stand.
std::vector<uint8_t> BuildAnimationEntry(const std::vector<AnimationRow>& rows);
// A picture of raw rows (width x height bytes, top row first); colors may be
// null.
std::vector<uint8_t> BuildPictureEntry(uint16_t width, uint16_t height, bool opaque, const MMColorEntry* colors,
                                       const uint8_t* pixels);
// The same picture kept as row-encoded rows (index 0 transparent unless
// opaque).
std::vector<uint8_t> BuildEncodedPictureEntry(uint16_t width, uint16_t height, bool opaque,
                                              const MMColorEntry* colors, const uint8_t* pixels);
std::vector<uint8_t> BuildSoundEntry(uint8_t format, bool streamed, const std::vector<uint8_t>& samples);

// Writes the file (replacing one of that name); false after recording the
// failure in the pending error.
bool WriteFirstGenFile(const UUDirectory& folder, const char* name, const char* kind, uint16_t fileNumber,
                       const std::vector<std::vector<uint8_t>>& entries);

} // namespace tavik

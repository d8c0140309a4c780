#pragma once
// The cells of script tables that the design scene's widgets read, and the
// design layout table (the script table with resource id 16) whose row 0
// holds values several widgets share.
//
// A cell is read only when the row exists and the whole cell lies within
// it; otherwise the caller's fallback is the answer, so a missing table, a
// short row or a row number out of range gives "nothing" (no picture, no
// sound, no text) instead of a value made of the zeros MMScriptTable gives
// outside a table.
//
// Threads: the stage thread (script tables are loaded through the script
// collections, which the stage thread uses).

#include "engine/MMScriptFile.h"
#include "engine/UUBox.h"
#include "project/TextStyle.h"

#include <cstdint>

// The design layout table (kDesignLayoutTableID, project/TextStyle.h) and
// its row-0 byte columns read here.
inline constexpr int32_t kDesignLayoutTipSizeColumn = 12;       // int16
inline constexpr int32_t kDesignLayoutHighlightSoundColumn = 24; // int32 each
inline constexpr int32_t kDesignLayoutPressSoundColumn = 28;
inline constexpr int32_t kDesignLayoutLeaveSoundColumn = 32;
inline constexpr int32_t kDesignLayoutReleaseSoundColumn = 36;

// The int32 cell, else fallback.
int32_t TableLong(const MMScriptTable& table, int32_t row, int32_t column, int32_t fallback);
// The int16 cell (sign kept), else fallback.
int32_t TableShort(const MMScriptTable& table, int32_t row, int32_t column, int32_t fallback);
// The point cell (two int16), else fallback.
UUPoint TablePoint(const MMScriptTable& table, int32_t row, int32_t column, const UUPoint& fallback);

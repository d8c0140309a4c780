#pragma once
// The colour table and the names of text colours and justifications, and
// the text style a ready-made design's style table describes. FontInfo and
// StyleInfo themselves are engine/FontInfo.h's plain values.
//
// Colour table: a script table whose rows with tag 0 (int16 at byte 0) are
// the colours in order: entry i is the i-th such row, red, green and blue
// the int16 values at bytes 2, 4 and 6. The design scene's settings table
// names it at row 0, byte 16 (a 16-bit resource id field).
//
// Names written into the ready-made text: colour index 0 to 11 "eColor1" to
// "eColor12", any other index "eColor1"; justification 0 "eJustifyLeft", 1
// "eJustifyCenter", anything else "eJustifyRight".
//
// Threads: the stage thread (tables load through the script registry).
// Ownership: a colour table owns its copy of the colours.

#include "engine/FontInfo.h"
#include "engine/MMColor.h"

#include <cstdint>
#include <vector>

class MMScriptTable;

// The design layout table: the design scene's settings table, whose row 0
// names the colour table.
inline constexpr int32_t kDesignLayoutTableID = 16;
// The settings table's column that holds the colour table's resource id.
inline constexpr int32_t kSettingsColorTableColumn = 16;

class ColorTable {
public:
    // An empty table.
    ColorTable() = default;
    // The colours of the table's tag-0 rows, in row order.
    explicit ColorTable(const MMScriptTable& table);
    // The colour table that the settings table names at row 0, byte 16;
    // empty when it names none or that table cannot be loaded.
    static ColorTable FromSettings(const MMScriptTable& settings);
    // The colour table of the design scene's layout table (script 16, the
    // settings table of the program's scene scripts); empty without one.
    static ColorTable OfDesignLayout();

    void Append(const MMRGB& colour) { fEntries.push_back(colour); }
    int32_t Count() const { return static_cast<int32_t>(fEntries.size()); }

    // Entry index as an RGB colour; black for an index outside the table.
    MMColor ColorAt(int32_t index) const;
    // The first entry with the colour's red, green and blue (its palette
    // index is not looked at); 0 when no entry has them.
    int32_t IndexOf(const MMColor& colour) const;
    // The index of the first entry of the colour's red, green and blue; -1
    // when none has them.
    int32_t Find(const MMColor& colour) const;
    // The ready-made name of IndexOf (colour).
    const char* ColorName(const MMColor& colour) const;

private:
    std::vector<MMRGB> fEntries;
};

// "eColor1" to "eColor12" for indices 0 to 11; "eColor1" for any other.
const char* ColorIndexName(int32_t index);
// 0 stays 0, 1 stays 1, anything else gives 2.
int32_t NormalizeJustification(int32_t value);
// "eJustifyLeft", "eJustifyCenter" or "eJustifyRight" for
// NormalizeJustification (value).
const char* JustifyName(int32_t value);

// Fills style from row 0 of a ready-made text-style table: face (text at
// byte 0), size (int32 at 4, clamped to the int16 range), bold, italic and
// underline (bytes at 8, 10 and 12, as 0 or 1), justification (int32 at 14,
// normalised) and colour (int32 colour index at 18, as an RGB colour from
// the colour table). False, leaving style unchanged, when the table has no
// row 0.
bool StyleInfoFromStyleTable(const MMScriptTable& table, const ColorTable& colours, StyleInfo& style);

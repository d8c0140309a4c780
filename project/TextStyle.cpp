/*
 * Turns script tables into a list of colours and a text style, and turns colour indices and
 * justification values into the names the ready-made text uses. FromSettings follows the resource
 * id in a settings table to the colour table, whose rows of tag 0 become the entries;
 * StyleInfoFromStyleTable then resolves a style's colour index through such a list. Values out of
 * range fall back instead of failing: an index gives black or the first name, a justification
 * gives right.
 */
#include "project/TextStyle.h"

#include "engine/MMScriptFile.h"

#include <algorithm>

namespace {

constexpr int32_t kColorRowTag = 0;
constexpr int32_t kNamedColors = 12;

constexpr const char* kColorNames[kNamedColors] = {
    "eColor1", "eColor2", "eColor3", "eColor4",  "eColor5",  "eColor6",
    "eColor7", "eColor8", "eColor9", "eColor10", "eColor11", "eColor12",
};

uint8_t ColorByte(const MMScriptTable& table, int32_t row, int32_t column) {
    // An int16 value; a colour byte keeps its low eight bits.
    return static_cast<uint8_t>(table.UShortAt(row, column));
}

} // namespace

ColorTable::ColorTable(const MMScriptTable& table) {
    for (int32_t row = 0; row < table.RowCount(); ++row) {
        // Rows of other tags take no index: with tags 0, 5, 0 the third row becomes entry 1.
        if (table.UShortAt(row, 0) != kColorRowTag) continue;
        fEntries.push_back(
            MMRGB::MMRGBFromValues(ColorByte(table, row, 2), ColorByte(table, row, 4), ColorByte(table, row, 6)));
    }
}

ColorTable ColorTable::OfDesignLayout() {
    return FromSettings(MMScriptTable(kDesignLayoutTableID));
}

ColorTable ColorTable::FromSettings(const MMScriptTable& settings) {
    const int32_t id = settings.ResourceIDAt(0, kSettingsColorTableColumn);
    // An id of -1 means that no table is named, so nothing is loaded.
    if (id == -1) return ColorTable();
    return ColorTable(MMScriptTable(id));
}

MMColor ColorTable::ColorAt(int32_t index) const {
    if (index < 0 || index >= Count()) return MMColor::MMColorFromRGB(0, 0, 0);
    const MMRGB& e = fEntries[static_cast<size_t>(index)];
    return MMColor::MMColorFromRGB(e.fRed, e.fGreen, e.fBlue);
}

int32_t ColorTable::Find(const MMColor& colour) const {
    const auto found = std::find_if(fEntries.begin(), fEntries.end(), [&](const MMRGB& e) {
        return e.fRed == colour.fRGB.fRed && e.fGreen == colour.fRGB.fGreen && e.fBlue == colour.fRGB.fBlue;
    });
    return found == fEntries.end() ? -1 : static_cast<int32_t>(found - fEntries.begin());
}

// Find's -1 is raised to 0, so a result of 0 can mean entry 0 or no match; Find tells the two
// apart.
int32_t ColorTable::IndexOf(const MMColor& colour) const { return std::max(Find(colour), 0); }

const char* ColorTable::ColorName(const MMColor& colour) const { return ColorIndexName(IndexOf(colour)); }

const char* ColorIndexName(int32_t index) {
    return index >= 0 && index < kNamedColors ? kColorNames[index] : kColorNames[0];
}

int32_t NormalizeJustification(int32_t value) {
    return value == StyleInfo::kJustifyLeft || value == StyleInfo::kJustifyCentre ? value : StyleInfo::kJustifyRight;
}

const char* JustifyName(int32_t value) {
    switch (NormalizeJustification(value)) {
    case StyleInfo::kJustifyLeft: return "eJustifyLeft";
    case StyleInfo::kJustifyCentre: return "eJustifyCenter";
    default: return "eJustifyRight";
    }
}

bool StyleInfoFromStyleTable(const MMScriptTable& table, const ColorTable& colours, StyleInfo& style) {
    // Tested before the first write, which is what leaves style unchanged on false.
    if (table.RowCount() < 1) return false;
    style.SetFace(table.StringAt(0, 0));
    const int32_t size = table.LongAt(0, 4);
    // Clamped before the narrowing: 40000 becomes 32767, where a bare cast would give -25536.
    style.fSize = static_cast<int16_t>(std::clamp<int32_t>(size, INT16_MIN, INT16_MAX));
    style.fBold = table.ByteAt(0, 8) != 0;
    style.fItalic = table.ByteAt(0, 10) != 0;
    style.fUnderline = table.ByteAt(0, 12) != 0;
    style.fJustification = NormalizeJustification(table.LongAt(0, 14));
    style.fColour = colours.ColorAt(table.LongAt(0, 18));
    return true;
}

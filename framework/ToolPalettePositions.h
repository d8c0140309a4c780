#pragma once
// ToolPalettePositions: where each floating tool palette of the design scene
// opens, remembered per palette number (the class key of the asset the
// palette edits) as two registry numbers "asset<n>x" and "asset<n>y" in the
// sub-key "ToolPalettes" of the edition's key.
//
// A palette without both numbers opens at the default point: row 0, byte
// column 20 of the design layout table (script table 16). Every position
// handed out or saved is first pulled inside the stage, so that the whole
// palette lies on it even when it was saved on a larger display: the limit
// is the bounds of the stage's top enclosure with the right edge moved left
// by the palette's width and the bottom edge moved up by its height.
//
// Failures: a sub-key that cannot be opened or created reads every position
// as the default and saves nothing. Without a stage (SetStage), positions are
// not limited.
//
// Threads: made by the application on the UI thread; SetStage is called
// there while no other thread uses the object (before the stage thread runs
// and after it has ended). Position and SavePosition run on the stage thread
// (they load a script table, which only that thread may do). Ownership: the
// object owns its registry key; the stage is the application's.

#include "engine/UUBox.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMStage;
class UURegistryKey;

class ToolPalettePositions {
public:
    // The resource identifier of the design layout table and the byte column
    // of row 0 that holds the default top-left corner (two int16).
    static constexpr int32_t kLayoutTableID = 16;
    static constexpr int32_t kDefaultPointColumn = 20;
    // The sub-key of the edition's key that holds the positions.
    static constexpr char kSubKeyName[] = "ToolPalettes";

    // Opens the sub-key "ToolPalettes" of the edition's key (a path under the
    // per-machine root, components separated by backslashes), creating it
    // when missing.
    explicit ToolPalettePositions(const char* editionKeyPath);
    ~ToolPalettePositions();
    ToolPalettePositions(const ToolPalettePositions&) = delete;
    ToolPalettePositions& operator=(const ToolPalettePositions&) = delete;

    // The stage whose bounds limit the positions; null: none.
    void SetStage(MMStage* stage) { fStage = stage; }

    // The top-left corner of palette n, of the given size: the stored point
    // when both numbers are present, else the default point; held inside
    // the limit box.
    UUPoint Position(int32_t n, const UUDelta& paletteSize) const;
    // Holds the point inside the limit box and writes "asset<n>x"; only when
    // that succeeded, "asset<n>y".
    void SavePosition(int32_t n, const UUPoint& point, const UUDelta& paletteSize);

private:
    // The point held inside the limit box of a palette of that size.
    UUPoint Limited(const UUPoint& point, const UUDelta& paletteSize) const;

    UUOwned<UURegistryKey> fKey;
    MMStage* fStage = nullptr; // not owned
};

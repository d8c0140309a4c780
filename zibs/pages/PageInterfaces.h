#pragma once
// What the assets ask of the page that holds them, of the project and of the
// design screen's page view. The page, the project document and the design
// scene implement these; the assets see only this much of them.
//
// Threads: the stage thread.
// Ownership: a page owns its assets; an asset keeps a plain pointer to its
// page, a page one to its project.

#include "engine/MMBitmap.h"
#include "engine/MMColor.h"
#include "zibs/Geometry.h"

#include <cstdint>

namespace zibs {

class Asset;

class Project {
public:
    virtual ~Project() = default;
    // The project kind (-1 for an empty project).
    virtual int32_t GetKind() const = 0;
    // Counts one change: 0 becomes 1, 1 becomes 2; returns the old value.
    virtual int32_t MarkChanged() = 0;
    // The box scaled from project units to dots at the resolution, moved to
    // the origin.
    virtual Box ScaleBoxToResolution(int32_t resolution, const Box& box) const = 0;
};

class Pane {
public:
    virtual ~Pane() = default;
    // The first asset of the slot; an empty one only when includeEmpty is
    // set. Null when none.
    virtual Asset* FindAssetOfKind(int32_t slot, bool includeEmpty) const = 0;
    // The project the page belongs to; null before it has one.
    virtual Project* Owner() const = 0;
};

// The design screen's view of the page being edited.
class PaneMolecule {
public:
    virtual ~PaneMolecule() = default;
    // The pixels of the slot's asset visual as the screen shows them; false
    // when the slot has no visual or it has no pixels.
    virtual bool AssetVisualOfKind(int32_t slot, MMBitmap& bitmap) const = 0;
};

// The page view of the design scene while it shows a page (not owned; null
// when no page is shown).
void SetDesignPaneMolecule(PaneMolecule* molecule);
PaneMolecule* DesignPaneMolecule();

// The application window's current palette (every entry black until set);
// the colour table of the bitmaps the viewer file embeds.
void SetApplicationPalette(const MMPalette256& palette);
const MMPalette256& ApplicationPalette();

} // namespace zibs

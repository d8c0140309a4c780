#pragma once
// The small view of one photo entry (a photo in its shape) that the options
// panel's photo cells and the photo editor show.
//
// - CookieVisual: a cache visual (drawn at twice the size and reduced, for
//   smooth edges) that draws the entry of (group key, slot) of the photo
//   table into its box, unturned, unflipped, without a pattern; nothing
//   while the table has no such entry. Hit wherever its box is.
// - CookieMolecule: one CookieVisual with a single-event interpreter that
//   posts a command when the mouse is pressed on it.
//
// Threads: the stage thread only.
// Ownership: the molecule owns its visual, interpreter and command; the
// scene owns the molecule. The visual names its entry and does not own it
// (the photo table does), nor the document.

#include "engine/MMMolecule.h"
#include "engine/UUBox.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "project/AssetVisual.h"

#include <cstdint>

class CookieData;
class MMBaseScene;
class ProjectDocument;

class CookieVisual : public CacheVisual {
public:
    CookieVisual(const UUBox& box, int32_t layer, int32_t groupKey, int32_t slot, ProjectDocument* document);

    // The entry shown: the document's (the photo table's without a
    // document); null when there is none.
    CookieData* Entry() const;
    int32_t GroupKey() const { return fGroupKey; }
    int32_t Slot() const { return fSlot; }

    // True inside the visual's bounds.
    bool HitTest(int32_t x, int32_t y) const override;
    // DrawCookie of the entry into box: rotation 0, no flips, no pattern.
    void DrawInto(MMSurface& surface, const UUBox& box) override;

private:
    int32_t fGroupKey;
    int32_t fSlot;
    ProjectDocument* fDocument; // not owned; may be null
};

class CookieMolecule : public MMMouseVisualMolecule {
public:
    // The visual of (group key, slot) at box and layer, and an interpreter
    // on the scene's stage that posts the command (ownership passes in)
    // when the mouse is pressed on it.
    CookieMolecule(MMBaseScene* scene, UUOwned<MMCommand> command, const UUBox& box, int32_t layer,
                   int32_t groupKey, int32_t slot, ProjectDocument* document);

    CookieVisual* TheVisual() const;
};

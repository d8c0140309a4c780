#pragma once
// Photos in shapes: a photo drawn inside a piece of vector art that frames
// it. The photo is drawn cut to a crop box, then the shape's art is drawn
// over it with its "Clip" layer (the photo's window) left unpainted.
//
//   DrawCookie   draws one photo entry (project/PhotoTable.h) into a box,
//                turned and flipped, the shape's colour layers taking the
//                colours of a pattern when one is given
//   CookieAsset  the asset of kind 3: it names its photo entry by its class
//                (the photo group's key) and its slot (cookieIndex); the
//                photo itself lives in the process-wide photo table
//
// RegisterCookieAssetKind puts the makers of kind 3 into the asset factory
// (project-file records, ready-made rows, pickers).
//
// Threads: the stage thread only (vector art is drawn through one scratch
// array shared by the whole program; the photo table has no locks).
// Ownership: the photo table owns the entries; an asset only names one. The
// pane owns the asset. DrawCookie turns and flips the entry's photo while
// it draws and leaves it as it was.

#include "project/Asset.h"

#include <cstdint>

class AIBaseAsset;
class CookieData;
class MMSurface;

// Draws the entry into box of the surface turned by rotation degrees (0, 90,
// 180 or 270) and flipped: the photo cut to the mapped crop box (within
// the surface's clip box, which is restored afterwards), then the shape's
// art over it without its "Clip" layer. With a pattern (an asset whose art
// has colour layers), the shape's colour layers of the same region numbers
// take the pattern's colours; without one, each keeps its own default.
// Nothing without a shape or when the shape's art does not load.
void DrawCookie(const CookieData& entry, MMSurface& surface, const UUBox& box, int32_t rotation, bool horizFlip,
                bool vertFlip, const AIBaseAsset* pattern);

class CookieAsset final : public Asset {
public:
    // An asset of kind 3 showing slot cookieIndex of the photo group of its
    // class. When the photo table has that entry and its shape's art loads,
    // the box is fitted about its centre to the art's proportions (turned
    // for a sideways asset); a box that has them already, to the unit,
    // stays as it is, so that saving and opening never shrink it.
    CookieAsset(ProjectPane& pane, const AssetFields& fields, int32_t cookieIndex);

    int32_t CookieIndex() const { return fCookieIndex; }
    // Shows another slot and redraws.
    void SetCookieIndex(int32_t cookieIndex);
    // The box fitted to the entry's shape again (after the photo editor
    // changed the entry); nothing when the table has no entry.
    void FitToShape();
    // The entry the asset shows; null when the photo table has none.
    CookieData* Entry() const;

    // The common fields, then the cookieIndex (one int32).
    bool WriteBinary(UUWriter& stream) const override;
    // The class's pack, then (class, cookieIndex) among the used photos.
    void AddRequiredPacks(RequiredResourceManager& table) const override;
    // DrawCookie with the asset's rotation plus extraRotation, its flips and
    // the pane's pattern; nothing without an entry.
    void Draw(MMSurface& surface, const UUBox& box, int32_t extraRotation) const override;
    // The common lines, then ",\r\n    { cookieIndex(<slot>) }".
    bool WriteTextDump(UUWriter& stream, const char* namePrefix) const override;

private:
    // Fits the box to size (width and height of the shape art).
    void FitBoxTo(UUDelta size);

    int32_t fCookieIndex;
};

// Registers the makers of kind 3 in AssetFactory (again on every call:
// harmless). True when registered.
bool RegisterCookieAssetKind();

#pragma once
// The asset kinds drawn from a vector clip-art blob (project/AIParser.h):
//
//   AIBaseAsset   their common base: the blob id and the art's information
//                 (box, layers, colour layers), the box refitted to the art's
//                 proportions, the blob's pack among the required packs, the
//                 blob id in the project-file record and the ready-made text
//   AIAsset       clip art (kind 0): the art drawn into the asset's box
//   PatternAsset  a pattern (kind 4): the art tiled over the box in cells
//                 whose size the pane's pattern scale sets (a percentage of
//                 two inches of the pane per cell)
//   BorderAsset   a border (kind 5): the art's numbered layers "1" to "12"
//                 are its elements, laid along the box's edges (corners,
//                 middles, rows and columns; see FitToArt), in the colours of
//                 the pane's pattern
//
// RegisterAIAssetKinds puts the makers of kinds 0, 4 and 5 into the asset
// factory (project-file records, ready-made rows, pickers).
//
// Drawing: blobs are loaded for each drawing and released after it; an asset
// keeps only its info. On a drawing surface (the stage's images) a pattern
// renders one cell into an offscreen picture and copies it into every cell,
// and both patterns and borders show the wait cursor of their molecule's
// stage for exactly the time of their own drawing (each ends the waits it
// began and no other). On any other surface (a printer page) every cell is
// drawn as vector art, and a border's target grows by one unit on each side.
//
// Every divisor that comes from data is guarded: an art, location or target
// without area, elements of no width or height, rows or columns with room
// for no element (or for more than 4096) and element numbers outside 1-12
// lay out nothing; pattern cells smaller than one art unit, or more than
// 65536 of them, draw nothing.
//
// Threads: the stage thread only (vector art is drawn through one scratch
// array shared by the whole program).
// Ownership: an asset owns its info; the pane owns the asset. A border's
// info is changed while it draws (layer switches, restored afterwards;
// placement, cleared afterwards) and by MatchColors (colours, kept).

#include "project/AIParser.h"
#include "project/Asset.h"

#include <cstdint>
#include <memory>

class AIBaseAsset : public Asset {
public:
    ~AIBaseAsset() override;

    // Takes the blob id and grabs the art's info from the blob (see
    // AIAsset.cpp); nothing when id is the asset's blob already.
    void SetBlob(int32_t blobID, bool withLayerBounds);
    // -1: none.
    int32_t BlobID() const { return fBlobID; }
    // Null when there is no blob or it does not load or parse.
    AIInfo* Info() const { return fInfo.get(); }

    // The class's pack, then the blob's pack (the id's high 16 bits).
    void AddRequiredPacks(RequiredResourceManager& table) const override;
    // The common fields, then the blob id (one int32).
    bool WriteBinary(UUWriter& stream) const override;
    // The common lines, then ",\r\n    { blobID(BID_<name>) }"; editions
    // Korvad and Plinkoro, which keep no entry names, write the blob id as a
    // decimal number.
    bool WriteTextDump(UUWriter& stream, const char* namePrefix) const override;

    // The rotation a drawing with the extra rotation uses: the asset's
    // rotation plus extraRotation, brought into 0..359.
    int32_t DrawingRotation(int32_t extraRotation) const;

protected:
    AIBaseAsset(ProjectPane& pane, int32_t kind, const AssetFields& fields, int32_t blobID, bool withLayerBounds);

private:
    int32_t fBlobID = -1;
    std::unique_ptr<AIInfo> fInfo;
};

class AIAsset final : public AIBaseAsset {
public:
    AIAsset(ProjectPane& pane, const AssetFields& fields, int32_t blobID);
    void Draw(MMSurface& surface, const UUBox& box, int32_t extraRotation) const override;
};

class PatternAsset final : public AIBaseAsset {
public:
    PatternAsset(ProjectPane& pane, const AssetFields& fields, int32_t blobID);
    // Tiles the art over the target; then the pane's border takes the
    // pattern's colours again and the pane's photos in shapes are drawn
    // again (see AIAsset.cpp).
    void Draw(MMSurface& surface, const UUBox& target, int32_t extraRotation) const override;

    // The cells of a drawing in art units (columns first, then rows within a
    // column), each already mapped into the target. False, with no cells,
    // when the art or the location has no area or a cell would be smaller
    // than one art unit.
    struct Cells {
        int32_t fColumns = 0;
        int32_t fRows = 0;
        std::unique_ptr<UUBox[]> fBoxes; // fColumns x fRows, index X * fRows + Y
    };
    bool LayOutCells(const UUBox& target, int32_t rotation, Cells& cells) const;
};

class BorderAsset final : public AIBaseAsset {
public:
    static constexpr int32_t kElementCount = 12;

    BorderAsset(ProjectPane& pane, const AssetFields& fields, int32_t blobID);
    void Draw(MMSurface& surface, const UUBox& target, int32_t extraRotation) const override;

    // The border's colour layers take the default colours of the pattern's
    // colour layers of the same region numbers (those without a match keep
    // their colour); without a pattern, each its own default colour.
    void MatchColors(const AIBaseAsset* pattern) const;
    // The boxes (art units) element `element` is laid into within the art
    // turned to the target's proportions: *count boxes, then at index *count
    // the box they lie in. Null with *count 0 when the element cannot be
    // laid out (see the top of this file).
    std::unique_ptr<UUBox[]> FitToArt(int32_t element, const UUBox& target, const UUBox& elementBounds,
                                      int32_t* count, int32_t rotation) const;
};

// Registers the makers of kinds 0, 4 and 5 in AssetFactory (again on every
// call: harmless). True when all three are registered.
bool RegisterAIAssetKinds();

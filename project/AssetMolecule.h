#pragma once
// AssetMolecule: the stage molecule that shows an asset and lets the user
// handle it. This is the least form the assets rely on: the cursor state of
// the stage it lives on, on which long drawings show the wait cursor. The
// asset molecule of the design scene replaces it.
//
// Threads: the stage thread only. Ownership: the pane's sub-scene owns the
// molecule; the asset only points to it.

class MMStageCursors;

class AssetMolecule {
public:
    virtual ~AssetMolecule() = default;
    // The cursor state of the molecule's stage; null when it has none.
    virtual MMStageCursors* CursorState() const = 0;
};

#pragma once
// PaneSubScene: the design scene's child scene that shows the current pane:
// a white page on the pane's view box, one asset molecule per asset
// (project/AssetMolecule.h) and the pane's overlay art above them. It is
// hosted at depth 100 over the pane area (design layout table 16, row 0,
// column 0); a pane no larger than the area is centred in it and shifted by
// the table's delta (column 8); a larger (zoomed) one is seen through a
// window the size of the area, which ScrollView moves within the scroll
// limits.
//
// It is the asset molecules' host: their scene, the scrolled pane enclosure
// they draw into, the area, the view box and the overlay mask, and the way
// to the design scene (undo snapshot, selection, manipulator, sounds).
//
// Coordinates: the area and the window are in the design scene's (the
// stage's); the view box and the asset molecules' boxes in the pane
// enclosure's, whose offset is the area's top-left (moved by ScrollView).
//
// Threads: the stage thread only. Ownership: its host molecule owns the
// sub-scene; the sub-scene owns its molecules while started (Stop deletes
// them), not the pane, which its document owns.

#include "design/DesignSubScene.h"
#include "engine/UUBox.h"
#include "project/AssetMolecule.h"
#include "project/BoxMapping.h"

#include <cstdint>

class AIVisual;
class ProjectPane;

class PaneSubScene : public DesignSubScene, public AssetMoleculeHost {
public:
    // The area and the window shift of table 16 row 0 (columns 0 and 8),
    // and what is used when the table lacks them: the work area of the
    // design scene's background, no shift.
    static constexpr int32_t kAreaColumn = 0;
    static constexpr int32_t kShiftColumn = 8;
    static constexpr int32_t kDefaultArea[4] = {240, 100, 760, 492};
    static constexpr int32_t kPageLayer = 1;
    static constexpr int32_t kOverlayLayer = 3900;
    // ScrollView's modes.
    static constexpr int32_t kScrollVertical = 0;
    static constexpr int32_t kScrollHorizontal = 1;

    // Not started, no pane; reads the area and its shift.
    explicit PaneSubScene(DesignScene* scene);
    ~PaneSubScene() override;

    // Stops when a pane is held, keeps the new one and starts when it is
    // not null.
    void SetPane(ProjectPane* pane);
    ProjectPane* Pane() const { return fPane; }
    bool IsStarted() const { return fStarted != 0; }

    // The host's enclosure visual takes the area and the child enclosure
    // its top-left; with a pane: the view, the asset molecules and the page
    // with its overlay.
    void Start() override;
    // Only when started: the molecules go, the pane is forgotten.
    void Stop() override;

    // A molecule for the asset when it has none, with the view mapping and
    // a command that selects it; answers the asset's molecule (null for
    // null, while stopped, or when none could be made).
    AssetMolecule* AddAssetMolecule(Asset* asset);
    // Nothing: the tool bar shows the selection.
    void SelectAsset(Asset*) {}
    // Moves the visible window of a pane larger than the area: mode 0 takes
    // y, mode 1 x, any other both, each clamped into the scroll limits.
    void ScrollView(int32_t x, int32_t y, int32_t mode);

    // The area in the pane enclosure's coordinates: (0, 0, width, height).
    const UUBox& PaneArea() const { return fLocalArea; }
    const UUBox& Area() const { return fArea; }
    const UUBox& Window() const { return fWindow; }
    const UUBox& ScrollLimits() const { return fScrollLimits; }
    const BoxMapping& ViewMapping() const { return fViewMapping; }
    AIVisual* Overlay() const { return fOverlay; }

    // --- AssetMoleculeHost
    MMBaseScene* Scene() const override { return const_cast<PaneSubScene*>(this); }
    MMEnclosure* PaneEnclosure() const override;
    UUBox AreaBox() const override { return fArea; }
    UUBox ViewBox() const override { return fViewBox; }
    const MMSurface* MaskDrawing() const override;
    AssetClassBehaviour ClassBehaviour(int32_t classKey) const override;
    // A press keeps the pane's state aside; a drag step and the release
    // make it the undo snapshot once the pane changed.
    void TakeUndoSnapshot() override;
    void HideHandles() override;
    void ShowHandles() override;
    void FollowSelection() override;
    UUOwned<MMCommand> MakeSelectCommand(Asset* asset) override;
    void SelectNoAsset() override;
    void PlayEffect(int32_t soundId) override;

private:
    void LayoutPane();
    void LayoutView();
    void ComputeScrollLimits();
    void BuildBackground();
    MMEnclosureVisual* HostVisual() const;

    uint8_t fStarted = 0;
    ProjectPane* fPane = nullptr; // not owned
    UUBox fArea;
    UUBox fWindow;
    UUDelta fAreaSize{0, 0};
    UUBox fLocalArea;
    UUBox fViewBox;
    UUBox fScrollLimits;
    BoxMapping fViewMapping;
    AIVisual* fOverlay = nullptr; // owned by its molecule
    UUDelta fShift{0, 0};
};

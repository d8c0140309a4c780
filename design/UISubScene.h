#pragma once
// UISubScene: the design scene's tool bar as far as the design scene calls
// it. FIXME: still a stand-in: it has the selection manipulator
// (ManipulatorMolecule.h), which holds the selected asset, but no buttons,
// palettes or scrollers.
//
// Threads: the stage thread only. Ownership: its host molecule owns it; it
// does not own the document or the selected asset.

#include "design/DesignSubScene.h"

#include <cstdint>

class Asset;
class ManipulatorMolecule;
class ProjectDocument;

class UISubScene : public DesignSubScene {
public:
    using DesignSubScene::DesignSubScene;

    // The manipulator, detached, with the design scene's hooks (undo
    // snapshot, sounds, select nothing) and no limits yet.
    void Start() override;
    // The manipulator goes with the scene's molecules.
    void Stop() override;

    void SetProject(ProjectDocument* document) { fDocument = document; }
    // The indexes, and the shown pane's visible box as the manipulator's
    // limits.
    void SetCurrentPane(int16_t item, int16_t pane);
    // The manipulator takes the asset (null: detached).
    void SelectAsset(Asset* asset);
    // The manipulator's asset; null without one.
    Asset* SelectedAsset() const;
    // The manipulator's handles while an asset is dragged, and its
    // following of the selected asset.
    void HideHandles();
    void ShowHandles();
    void UpdateManipulator();
    ManipulatorMolecule* Manipulator() const { return fManipulator; }

private:
    ProjectDocument* fDocument = nullptr; // not owned
    int16_t fItem = 0;
    int16_t fPane = 0;
    ManipulatorMolecule* fManipulator = nullptr; // the scene's molecule
};

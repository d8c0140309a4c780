#pragma once
// DesignSubScene: the base of the design scene's sub-scenes, the child scenes
// it hosts at their own depths (pane 100, options 200, tool bar 300). Each
// knows the design scene that owns it and holds an owned command slot that
// starts empty.
//
// UISubScene and OptionsSubScene: the tool bar and the options panel as far
// as the design scene calls them. FIXME: both are still stand-ins: the tool
// bar has the selection manipulator (ManipulatorMolecule.h), which holds the
// selected asset, but no buttons, palettes or scrollers; the options panel
// shows nothing.
//
// Threads: the stage thread only. Ownership: each sub-scene's host molecule
// (an MMChildWindowMolecule of the design scene) owns it; the sub-scene does
// not own the design scene, the pane or the selected asset.

#include "engine/MMScene.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class Asset;
class DesignScene;
class ManipulatorMolecule;
class ProjectDocument;
class ProjectPane;

class DesignSubScene : public MMChildScene {
public:
    explicit DesignSubScene(DesignScene* scene) : fScene(scene) {}
    ~DesignSubScene() override = default;

    DesignScene* Scene() const { return fScene; }
    // Asks the owning design scene to take its undo snapshot.
    void SaveUndoSnapshot();

protected:
    UUOwned<MMCommand> fCommand;

private:
    DesignScene* fScene; // not owned
};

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

class OptionsSubScene : public DesignSubScene {
public:
    using DesignSubScene::DesignSubScene;

    void Start() override {}
    void SetPane(ProjectPane* pane) { fPane = pane; }

private:
    ProjectPane* fPane = nullptr; // not owned
};

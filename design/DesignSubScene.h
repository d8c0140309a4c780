#pragma once
// DesignSubScene: the base of the design scene's sub-scenes, the child scenes
// it hosts at their own depths (pane 100, options 200, tool bar 300). Each
// knows the design scene that owns it and holds an owned command slot that
// starts empty.
// The tool bar (UISubScene.h) and the options panel (OptionsSubScene.h)
// derive from it.
//
// Threads: the stage thread only. Ownership: each sub-scene's host molecule
// (an MMChildWindowMolecule of the design scene) owns it; the sub-scene does
// not own the design scene, the pane or the selected asset.

#include "engine/MMScene.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class DesignScene;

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

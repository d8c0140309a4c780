#pragma once
// OptionsSubScene: the options panel on the left of the design scene as far
// as the design scene calls it. FIXME: a stand-in that shows nothing.
//
// Threads: the stage thread only. Ownership: its host molecule owns it; it
// does not own the pane.

#include "design/DesignSubScene.h"

class ProjectPane;

class OptionsSubScene : public DesignSubScene {
public:
    using DesignSubScene::DesignSubScene;

    void Start() override {}
    void SetPane(ProjectPane* pane) { fPane = pane; }

private:
    ProjectPane* fPane = nullptr; // not owned
};

/*
 * Passes a sub-scene's undo request to its design scene, if any.
 */
#include "design/DesignSubScene.h"

#include "design/DesignScene.h"

void DesignSubScene::SaveUndoSnapshot() {
    if (fScene) fScene->SaveUndoSnapshot();
}

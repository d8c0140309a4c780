// The design scene's one-level undo, its zoom toggle and the placing of new
// assets. FIXME: stand-ins until they are written.

#include "design/DesignScene.h"

#include "project/Asset.h"

void DesignScene::SaveUndoSnapshot() {}
void DesignScene::Undo() {}
void DesignScene::DropUndoSnapshot() {}
bool DesignScene::ChangeZoom() { return false; }
void DesignScene::AddAsset(int32_t, const AssetConstructionInfo&) {}
void DesignScene::DropAsset(int32_t, const AssetConstructionInfo&, int32_t, int32_t) {}

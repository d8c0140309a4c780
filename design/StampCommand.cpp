/*
 * Holds a class key, construction info and size until Execute hands them to the scene, and steers
 * walks over assets by what Visit returns: true goes on, false ends the walk.
 */
#include "design/StampCommand.h"

#include "design/DesignScene.h"
#include "foundation/ALAllocator.h"

StampCommand::StampCommand(MMStageBase* stage, int32_t classKey, const AssetConstructionInfo& info, int32_t width,
                           int32_t height, DesignScene* scene)
    : MMCommand(kName, stage), fClassKey(classKey), fInfo(info), fWidth(width), fHeight(height), fScene(scene) {}

UUOwned<MMCommand> StampCommand::Clone() const {
    return Own(new (ALObjectAllocator.load(), 1) StampCommand(*this));
}

void StampCommand::Execute() {
    if (fScene) fScene->DropAsset(fClassKey, fInfo, fWidth, fHeight);
}

bool AssetCounter::Visit(Asset& asset) {
    if (asset.AssetClass() == fClassKey) ++fCount;
    return true;
}

bool FindThisClass::Visit(Asset& asset) {
    if (asset.AssetClass() != fClassKey) return true;
    // Without a result pointer the walk still ends at the first match.
    if (fResult) *fResult = &asset;
    return false;
}

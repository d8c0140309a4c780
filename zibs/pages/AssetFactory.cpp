#include "zibs/pages/AssetFactory.h"

#include "zibs/pages/AIAsset.h"
#include "zibs/pages/PhotoAsset.h"

namespace zibs {

namespace {

// A clip art read from a packet takes its kind from the packet.
std::unique_ptr<BasePacket> MakeAIAsset() {
    return std::make_unique<AIAsset>(0);
}

std::unique_ptr<BasePacket> MakePhotoAsset() {
    return std::make_unique<PhotoAsset>(PhotoAsset::kDefaultKind);
}

} // namespace

void RegisterAssetPacketMakers() {
    BasePacket::RegisterMaker(kAIAssetCode, MakeAIAsset);
    BasePacket::RegisterMaker(kPhotoAssetCode, MakePhotoAsset);
}

} // namespace zibs

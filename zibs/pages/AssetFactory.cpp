/*
 * Ties each page packet code to a function that builds an empty object of the matching class,
 * which BasePacket can then hand out as a BasePacket pointer. Clip art and photos have makers of
 * their own because their constructors are given a kind.
 */
#include "zibs/pages/AssetFactory.h"

#include "zibs/pages/AIAsset.h"
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalTextAsset.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/TXTAsset.h"

namespace zibs {

namespace {

// A clip art read from a packet takes its kind from the packet.
std::unique_ptr<BasePacket> MakeAIAsset() {
    return std::make_unique<AIAsset>(0);
}

std::unique_ptr<BasePacket> MakePhotoAsset() {
    return std::make_unique<PhotoAsset>(PhotoAsset::kDefaultKind);
}

// Serves the classes that can be built without arguments.
template <class T>
std::unique_ptr<BasePacket> Make() {
    return std::make_unique<T>();
}

} // namespace

void RegisterAssetPacketMakers() {
    BasePacket::RegisterMaker(kAIAssetCode, MakeAIAsset);
    BasePacket::RegisterMaker(kPhotoAssetCode, MakePhotoAsset);
    BasePacket::RegisterMaker(kTXTAssetCode, Make<TXTAsset>);
    BasePacket::RegisterMaker(kCalAssetCode, Make<CalAsset>);
    BasePacket::RegisterMaker(kCalTextAssetCode, Make<CalTextAsset>);
    BasePacket::RegisterMaker(kPaneCode, Make<Pane>);
}

} // namespace zibs

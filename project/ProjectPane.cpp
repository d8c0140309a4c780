#include "project/ProjectPane.h"

#include "project/Asset.h"
#include "project/AssetVisual.h"

ProjectPane::ProjectPane(const UUBox& box, const UUBox& innerBox, const AssetClassDirectory* classes, ProjectItem* item,
                         ProjectDocument* document)
    : fBox(box), fInnerBox(innerBox), fClasses(classes), fItem(item), fDocument(document) {}

ProjectPane::~ProjectPane() = default;

Asset* ProjectPane::AddToMiddle(Asset* asset) {
    if (asset == nullptr) return nullptr;
    int32_t depth = kMiddleFirstDepth;
    if (fMiddle.Count() > 0) {
        auto last = fMiddle.End();
        --last;
        depth = (*last.Value())->Depth() + kMiddleDepthStep;
    }
    asset->SetDepth(depth);
    fMiddle.PushBack(UUOwned<Asset>(asset));
    return asset;
}

void ProjectPane::RenumberMiddle() {
    int32_t depth = kMiddleFirstDepth;
    for (auto it = fMiddle.Begin(); it != fMiddle.End(); ++it) {
        Asset* asset = it.Value()->Get();
        asset->SetDepth(depth);
        if (asset->Visual() != nullptr) asset->Visual()->SetLayer(depth);
        depth += kMiddleDepthStep;
    }
}

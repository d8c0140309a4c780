#pragma once
// A page and a project for asset tests: the page holds the assets it is
// given (not owned), the project has a kind, counts its changes and has 1000
// units per inch.

#include "zibs/pages/Asset.h"
#include "zibs/pages/PageInterfaces.h"

#include <vector>

namespace zibs::test {

class TestProject : public Project {
public:
    explicit TestProject(int32_t kind = 0) : fKind(kind) {}
    int32_t GetKind() const override { return fKind; }
    int32_t MarkChanged() override {
        const int32_t old = fChangeCount;
        if (fChangeCount < 2) ++fChangeCount;
        ++fMarks;
        return old;
    }
    Box ScaleBoxToResolution(int32_t resolution, const Box& box) const override {
        const auto scale = [&](int32_t v) { return static_cast<int32_t>(int64_t{v} * resolution / 1000); };
        const Box scaled(scale(box.fLeft), scale(box.fTop), scale(box.fRight), scale(box.fBottom));
        return Box(0, 0, scaled.Width(), scaled.Height());
    }
    int32_t fKind;
    int32_t fChangeCount = 0;
    int32_t fMarks = 0;
};

class TestPane : public Pane {
public:
    Asset* FindAssetOfKind(int32_t slot, bool includeEmpty) const override {
        for (Asset* asset : fAssets) {
            if (asset->GetKind() == slot && (includeEmpty || !asset->IsEmpty())) return asset;
        }
        return nullptr;
    }
    Project* Owner() const override { return fProject; }
    std::vector<Asset*> fAssets;
    Project* fProject = nullptr;
};

} // namespace zibs::test

#include "design/UISubScene.h"

#include "design/DesignScene.h"
#include "design/ManipulatorMolecule.h"
#include "design/NewObject.h"
#include "foundation/AFCallback.h"

namespace {

// The manipulator's sounds: the design scene's effect channel.
class SceneSound : public DSSoundEffectCallback {
public:
    explicit SceneSound(DesignScene* scene) : fScene(scene) {}
    void PlayEffect(MMSoundID sound) override {
        if (fScene) fScene->PlaySoundEffect(sound);
    }

private:
    DesignScene* fScene; // not owned
};

} // namespace

void UISubScene::Start() {
    fManipulator = NewObject<ManipulatorMolecule>(this, UUBox(0, 0, 0, 0));
    DesignScene* scene = Scene();
    if (!fManipulator || !scene) return;
    fManipulator->SetUndoCallback(
        UUOwned<AFCallback>(NewObject<AFClassCallback<DesignScene>>(scene, &DesignScene::SaveUndoSnapshot)));
    fManipulator->SetSoundCallback(UUOwned<DSSoundEffectCallback>(NewObject<SceneSound>(scene)));
    fManipulator->SetDeselectCommand(scene->MakeSelectAssetCommand(nullptr));
}

void UISubScene::Stop() {
    if (fManipulator) fManipulator->SetAsset(nullptr);
    MMChildScene::Stop();
    fManipulator = nullptr;
}

void UISubScene::SetCurrentPane(int16_t item, int16_t pane) {
    fItem = item;
    fPane = pane;
    if (fManipulator) fManipulator->SetLimits(Scene() ? Scene()->PaneBoxOnStage() : UUBox(0, 0, 0, 0));
}

void UISubScene::SelectAsset(Asset* asset) {
    if (fManipulator) fManipulator->SetAsset(asset);
}

Asset* UISubScene::SelectedAsset() const { return fManipulator ? fManipulator->TheAsset() : nullptr; }

void UISubScene::HideHandles() {
    if (fManipulator) fManipulator->HideHandles();
}

void UISubScene::ShowHandles() {
    if (fManipulator) fManipulator->ShowHandles();
}

void UISubScene::UpdateManipulator() {
    if (fManipulator) fManipulator->Update();
}

/*
 * Runs the closing screen as a chain from Start through Build to the quit events. BaseScene's
 * Start leads to Build, which lays down the leaf's content, then the animation, then the click
 * catcher. Clicks come back through HandleEvent, while characters, keys and commands quit
 * directly. The molecules are held here by plain pointers only, so both Stop and Build clear them.
 */
#include "tavik/scenes/CreditsScene.h"

#include "tavik/scenes/SceneServices.h"

#include <new>

namespace tavik {

void CreditsScene::Start(MMVisualEnclosure* enclosure) {
    SetPalettePicture(CurrentSceneServices().CreditsPalettePicture());
    BaseScene::Start(enclosure);
}

void CreditsScene::Stop() {
    BaseScene::Stop();
    // The molecules went with BaseScene's Stop; these pointers would dangle.
    fAnimation = nullptr;
    fCatcher = nullptr;
    fKeptCommand.Reset();
}

void CreditsScene::Build() {
    fAnimation = nullptr;
    fCatcher = nullptr;
    fKeptCommand.Reset();
    // What was built stays, whether or not the whole leaf was.
    BuildFromLeaf(kSceneLeaf, nullptr, nullptr, nullptr, nullptr);
    PlayCreditsAnimation();
    UUOwned<MMCommand> command = MakeEventCommand(kPanelEvent, -1);
    if (command.IsSet()) command->SetPriority(kCatcherCommandOrder);
    fCatcher = AddToScene(std::unique_ptr<MMMouseVisualMolecule>(
        new (std::nothrow) MMMouseVisualMolecule(std::move(command), kFullScreenBox, kCatcherLayer, ArrowCursor())));
}

void CreditsScene::PlayCreditsAnimation() {
    const SceneLeaf leaf(kSceneLeaf);
    auto animation = std::unique_ptr<MMAnimationMolecule>(
        new (std::nothrow) MMAnimationMolecule(leaf.AnimationScript(0, 0), kAnimationRealtime));
    // Without an animation the kept command stays empty, and Build still adds the catcher.
    if (!animation) return;
    animation->SetLayer(static_cast<int16_t>(kAnimationLayer));
    animation->SetOrder(kAnimationOrder);
    // One event-6 command stays with the animation; clicks on any of its
    // layers post the other.
    fKeptCommand = MakeEventCommand(kQuitEvent, 1);
    for (int32_t i = 0; i < animation->LayerCount(); ++i) {
        // Each layer needs a command of its own, because its interpreter takes the command over.
        UUOwned<MMCommand> click = MakeEventCommand(kQuitEvent, 1);
        animation->LayerVisual(i)->SetMouseInterpreter(
            std::make_unique<MMMouseInterpreter>(std::move(click), nullptr));
    }
    // Started before the hand-over, since the move leaves the local pointer null.
    animation->StartAt(1);
    fAnimation = AddToScene(std::move(animation));
}

void CreditsScene::HandleEvent(EventEnum event, int32_t value) {
    if (event == kPanelEvent) {
        PushMouseOverlay(true);
        Quit();
        return;
    }
    BaseScene::HandleEvent(event, value);
}

bool CreditsScene::HandleChar(int32_t) {
    Quit();
    return true;
}

bool CreditsScene::HandleKeyDown(int32_t) {
    Quit();
    return true;
}

bool CreditsScene::HandleCommand(int32_t) {
    Quit();
    return true;
}

} // namespace tavik

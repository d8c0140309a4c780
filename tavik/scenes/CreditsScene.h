#pragma once
// CreditsScene: edition Tavik's closing screen, scene 3 of the application.
// It shows the credits built from scene leaf 884, plays the credits
// animation (the leaf's first tag-3 row), changes the palette to the
// application's credits palette picture through BaseScene's palette change,
// and quits at the first click, key or command. Quitting asks nothing here:
// the question about a modified project belongs to the scenes that switch
// to the credits.
//
// Threads: the main loop's thread. Ownership: the scene owns what it adds
// (through the engine scene).

#include "tavik/scenes/BaseScene.h"

#include <cstdint>

namespace tavik {

class CreditsScene : public BaseScene {
public:
    static constexpr ScriptedLeafID kSceneLeaf = 884;
    static constexpr int32_t kAnimationLayer = 20100;
    static constexpr int16_t kAnimationOrder = 200;
    static constexpr int32_t kCatcherLayer = 20400;
    static constexpr int16_t kCatcherCommandOrder = 201;

    CreditsScene() : BaseScene(kSceneThreadOrder) {}

    // Takes the credits palette picture as the scene's palette picture, then
    // BaseScene's Start (which builds).
    void Start(MMVisualEnclosure* enclosure) override;
    // BaseScene's Stop; the scene's molecules are gone.
    void Stop() override;
    // Scene leaf 884 (its result ignored), the credits animation and the
    // full-screen click catcher.
    void Build() override;
    // Plays the animation of the leaf's first tag-3 row at layer 20100 with
    // thread order 200 from label 1; a click on it sends event 6, value 1.
    void PlayCreditsAnimation();

    // Event 0 pushes the input blocker and quits; others go to BaseScene
    // (where 6 quits).
    void HandleEvent(EventEnum event, int32_t value) override;
    // Every character, key and command quits; handled.
    bool HandleChar(int32_t character) override;
    bool HandleKeyDown(int32_t key) override;
    bool HandleCommand(int32_t id) override;

    MMAnimationMolecule* Animation() const { return fAnimation; }
    MMMouseVisualMolecule* ClickCatcher() const { return fCatcher; }

private:
    // The second event-6 command, kept with the animation as its own.
    UUOwned<MMCommand> fKeptCommand;
    MMAnimationMolecule* fAnimation = nullptr; // a molecule of the scene
    MMMouseVisualMolecule* fCatcher = nullptr; // a molecule of the scene
};

} // namespace tavik

#pragma once
// CreditsScene: edition Zibs' closing screen, the stage's scene 4. It shows
// the credits built from scene leaf 866, plays the credits animation (the
// leaf's first tag-3 row), hands the stage the credits palette through a
// palette cut, so that the first drawing of the credits goes black, switches
// the colours and copies the credits in one step, and quits at the first
// click, key or command. Quitting asks nothing here: the question about a
// modified project belongs to the scenes that switch to the credits.
//
// Threads: the stage thread only.
// Ownership: the stage owns the scene; the scene owns the palette cut (made
// at Start, freed at Stop, taken back from the stage first when the stage
// has not drawn with it yet) and, through the engine scene, its molecules.

#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/MMTransitionPaletteCut.h"

#include <cstdint>

namespace zibs {

// The credits palette: entries 1 to 254 take blue, green and red of the
// picture's colour table, entry 0 is black and entry 255 white; the fourth
// byte of each entry is 0.
MMPalette256 MakeCreditsPalette(const MMPalette256& table);

class CreditsScene : public BaseScene {
public:
    static constexpr ScriptedLeafID kSceneLeaf = 866;
    // The application's three-identifier leaf; its tag 2 is the palette
    // picture.
    static constexpr ScriptedLeafID kApplicationLeaf = 468;
    static constexpr int16_t kPalettePictureTag = 2;
    static constexpr int16_t kAnimationScriptTag = 3;
    static constexpr EventEnum kCatcherEvent = 0;
    static constexpr int32_t kAnimationLayer = 20100;
    static constexpr int16_t kAnimationOrder = 200;
    static constexpr int32_t kCatcherLayer = 20400;
    static constexpr int16_t kCatcherCommandOrder = 201;

    explicit CreditsScene(MMStage* stage) : BaseScene(stage, kSceneThreadOrder) {}
    // Takes the palette cut back from the stage when the scene goes without
    // having stopped.
    ~CreditsScene() override;

    // Under a wait cursor: the credits palette, the palette cut, BaseScene's
    // Start, scene leaf 866 (its result ignored), the credits animation, the
    // full-screen click catcher; then the stage gets the palette and the cut
    // for its next drawing update.
    void Start() override;
    // Under a wait cursor: frees the palette cut, then BaseScene's Stop.
    void Stop() override;
    // Plays the animation of the leaf's first tag-3 row at layer 20100 with
    // thread order 200 from label 1; a click on it sends event 6, value 1.
    void PlayCreditsAnimation();

    // Event 0 (the click catcher) pushes the input blocker and quits; others
    // go to BaseScene (where 6 quits).
    void HandleEvent(EventEnum event, int32_t value) override;
    // Every key quits at once (line feed and Ctrl+Q too); handled.
    bool KeyDown(uint32_t key) override;
    // Every command quits; handled.
    bool Command(int32_t commandId) override;

    // The palette read at the last Start.
    const MMPalette256& CreditsPalette() const { return fPalette; }
    MMTransitionPaletteCut* PaletteCut() const { return fPaletteCut.get(); }
    MMAnimationMolecule* Animation() const { return fAnimation; }
    MMMouseVisualMolecule* ClickCatcher() const { return fCatcher; }

private:
    void ReadCreditsPalette();
    void FreePaletteCut();

    std::unique_ptr<MMTransitionPaletteCut> fPaletteCut;
    MMPalette256 fPalette{};
    MMAnimationMolecule* fAnimation = nullptr; // a molecule of the scene
    MMMouseVisualMolecule* fCatcher = nullptr; // a molecule of the scene
};

} // namespace zibs

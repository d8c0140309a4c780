#pragma once
// IntroScene: edition Zibs' first scene (scene 0). At activation it lays a
// click catcher over the whole 640 x 480 stage and a film player under it,
// and plays the intro film (film id 0: entry 0 of the first film file). The
// film's end, a click anywhere, a key (Space among them) or a scene event
// changes to the pick-a-project scene (scene 1); Ctrl+Q still quits. The
// stage's control takes the keyboard at the start, so a key reaches it. The
// stage redraws whole when the scene starts, so nothing of the scene before
// stays under the film.
//
// Threads: the stage thread only.
// Ownership: the stage owns the scene; the scene deletes the click catcher
// at deactivation, and the player goes with the scene's molecules.

#include "zibs/scenes/BaseScene.h"

namespace zibs {

class MMFilmPlayerMolecule;

class IntroScene : public BaseScene {
public:
    // The film the intro plays and the scene that follows it.
    static constexpr int32_t kIntroFilm = 0;
    static constexpr int32_t kPickAProjectScene = 1;
    // The click catcher lies over the film.
    static constexpr int32_t kCatcherLayer = kOverlayLayer - 1;

    explicit IntroScene(MMStage* stage) : BaseScene(stage, kSceneThreadOrder) {}

    void Start() override;
    void Stop() override;
    // A key changes to the pick-a-project scene, except those the base
    // scene takes (Ctrl+Q, line feed).
    bool KeyDown(uint32_t key) override;
    void HandleEvent(EventEnum event, int32_t value) override;

    // The command "Change to PAP scene" of the click catcher and the film's
    // end.
    UUOwned<MMCommand> MakeChangeCommand();
    void ChangeToPickAProject() { GoToScene(kPickAProjectScene); }

    MMFilmPlayerMolecule* Player() const { return fPlayer; }

private:
    MMFilmPlayerMolecule* fPlayer = nullptr; // a molecule of the scene
};

} // namespace zibs

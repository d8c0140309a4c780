#include "zibs/films/IntroScene.h"

#include "engine/MMMolecule.h"
#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "foundation/ALAllocator.h"
#include "zibs/films/FilmLoader.h"
#include "zibs/films/FilmPlayer.h"
#include "platform/Window.h"

namespace zibs {

UUOwned<MMCommand> IntroScene::MakeChangeCommand() {
    return MakeClassCommand("Change to PAP scene", Stage(), this, &IntroScene::ChangeToPickAProject);
}

void IntroScene::Start() {
    BaseScene::Start();
    SetOwnedMouseMolecule(UUOwned<MMMouseVisualMolecule>(new (ALObjectAllocator.load(), 1) MMMouseVisualMolecule(
        this, MakeChangeCommand(), kFullSceneBox, kCatcherLayer, nullptr)));
    fPlayer = new (ALObjectAllocator.load(), 1) MMFilmPlayerMolecule(this);
    if (fPlayer == nullptr) return;
    fPlayer->SetEndCommand(MakeChangeCommand());
    fPlayer->LoadAndPlay(MMFilm(kIntroFilm));
    // The stage's control takes the keyboard, so that a key skips the film
    // before anything on the stage was clicked.
    MMStageControl* control = Stage() != nullptr ? Stage()->StageControl() : nullptr;
    if (control != nullptr && control->Handle() != plat::kNoWindow) plat::SetFocusWindow(control->Handle());
}

void IntroScene::Stop() {
    fPlayer = nullptr; // the engine scene's Stop deletes it
    BaseScene::Stop();
}

bool IntroScene::KeyDown(uint32_t key) {
    if (BaseScene::KeyDown(key)) return true;
    ChangeToPickAProject();
    return true;
}

void IntroScene::HandleEvent(EventEnum, int32_t) { ChangeToPickAProject(); }

} // namespace zibs

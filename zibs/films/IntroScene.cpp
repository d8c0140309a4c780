#include "zibs/films/IntroScene.h"

#include "engine/MMMolecule.h"
#include "engine/MMStage.h"
#include "foundation/ALAllocator.h"
#include "zibs/films/FilmLoader.h"
#include "zibs/films/FilmPlayer.h"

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

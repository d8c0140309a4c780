#include "zibs/scenes/CreditsScene.h"

#include "engine/MMMolecule.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMStage.h"
#include "zibs/Agent.h"
#include "zibs/scenes/ItemMolecules.h"
#include "zibs/scenes/SceneServices.h"

#include <new>

namespace zibs {
namespace {

// Credits animations are loaded whole before they play.
constexpr int32_t kAnimationResourceMode = 2;
constexpr int32_t kFirstLabel = 1;

} // namespace

MMPalette256 MakeCreditsPalette(const MMPalette256& table) {
    MMPalette256 palette{};
    for (int i = 1; i < MMPalette256::kEntries - 1; ++i) {
        const MMRGB& from = table.fEntries[i];
        palette.fEntries[i] = MMRGB{from.fBlue, from.fGreen, from.fRed, 0};
    }
    palette.fEntries[0] = MMRGB{0, 0, 0, 0};
    palette.fEntries[MMPalette256::kEntries - 1] = MMRGB{255, 255, 255, 0};
    return palette;
}

CreditsScene::~CreditsScene() { FreePaletteCut(); }

void CreditsScene::ReadCreditsPalette() {
    const TypedLeaf leaf(kApplicationLeaf, 3);
    const int32_t picture = leaf.FindRowInt(kPalettePictureTag, 0, 0);
    MMPalette256 table{};
    bool read = PictureExists(picture) && MMPictureHandle::MMPictureHandleFromID(picture).CopyPalette(table);
    // A palette picture without a colour table: the application's palette
    // keeps the credits readable, a grey ramp when there is none.
    if (!read) {
        if (const MMPalette256* application = CurrentSceneServices().ApplicationPalette()) {
            table = *application;
        } else {
            for (int i = 0; i < MMPalette256::kEntries; ++i) {
                const auto v = static_cast<uint8_t>(i);
                table.fEntries[i] = MMRGB{v, v, v, 0};
            }
        }
    }
    fPalette = MakeCreditsPalette(table);
}

void CreditsScene::Start() {
    MMStage* stage = Stage();
    WaitCursorAgent wait(*stage);
    // 1. - 2.
    ReadCreditsPalette();
    FreePaletteCut();
    fPaletteCut.reset(new (std::nothrow) MMTransitionPaletteCut());
    // 3. - 4.
    BaseScene::Start();
    fAnimation = nullptr;
    fCatcher = nullptr;
    // What was built stays, whether or not the whole leaf was.
    (void)BuildFromLeaf(kSceneLeaf, nullptr, nullptr, nullptr, nullptr);
    // 5.
    PlayCreditsAnimation();
    // 6.
    UUOwned<MMCommand> command = MakeEventCommand(kCatcherEvent, -1);
    if (command.IsSet()) {
        command->SetPriority(kCatcherCommandOrder);
        fCatcher = new (std::nothrow)
            MMMouseVisualMolecule(this, std::move(command), kFullSceneBox, kCatcherLayer, nullptr);
    }
    // 7. What the stage took from the switch is replaced: the credits are
    // always first drawn with their own palette (the default cut when the
    // palette cut could not be made).
    stage->SetNextPalette(fPalette);
    if (fPaletteCut) fPaletteCut->HandTo(*stage);
    else stage->SetNextTransition(nullptr);
}

void CreditsScene::Stop() {
    WaitCursorAgent wait(*Stage());
    FreePaletteCut();
    fAnimation = nullptr; // the engine scene's Stop deletes the molecules
    fCatcher = nullptr;
    BaseScene::Stop();
}

void CreditsScene::FreePaletteCut() {
    if (!fPaletteCut) return;
    // The stage keeps its next transition until it draws; one that is
    // freed before then must not stay there.
    if (Stage() != nullptr) fPaletteCut->TakeBackFrom(*Stage());
    fPaletteCut.reset();
}

void CreditsScene::PlayCreditsAnimation() {
    const SceneLeaf leaf(kSceneLeaf);
    auto* animation = new (std::nothrow) MMAnimationMolecule(
        this, leaf.FindRowResourceID(kAnimationScriptTag, 0, 0), kAnimationResourceMode, UUOwned<MMAnimationThread>());
    if (animation == nullptr) return;
    animation->SetLayerOffset(kAnimationLayer);
    if (animation->Thread() != nullptr) animation->Thread()->SetOrder(kAnimationOrder);
    // A click that reaches the animation quits.
    animation->AdoptCommand(MakeEventCommand(kQuitEvent, 1));
    animation->SetClickCommand(MakeEventCommand(kQuitEvent, 1));
    animation->Goto(kFirstLabel);
    fAnimation = animation;
}

void CreditsScene::HandleEvent(EventEnum event, int32_t value) {
    if (event == kCatcherEvent) {
        PushMouseOverlay(true);
        Quit();
        return;
    }
    BaseScene::HandleEvent(event, value);
}

bool CreditsScene::KeyDown(uint32_t) {
    Quit();
    return true;
}

bool CreditsScene::Command(int32_t) {
    Quit();
    return true;
}

} // namespace zibs

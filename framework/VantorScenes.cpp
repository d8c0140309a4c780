#include "framework/VantorScenes.h"

#include "engine/MMAnimation.h"
#include "engine/MMColor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMolecule.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "foundation/ALAllocator.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "framework/VantorStage.h"

#include <utility>

namespace {

constexpr int32_t kAllocationFlag = 1;

template <class T, class... A>
T* NewObject(A&&... arguments) {
    return new (ALObjectAllocator.load(), kAllocationFlag) T(std::forward<A>(arguments)...);
}

// The click catcher lies over everything the animation shows.
constexpr int32_t kClickCatcherLayer = 10000;
// The animation holds its pictures and sounds for its whole life.
constexpr int32_t kResourceUsage = MMAnimationResourceUsage::kHoldForLife;
constexpr uint8_t kSpace = 32;

// The scene's stage as the themed stage, or null.
VantorStage* ThemedStage(MMBaseScene* scene) { return dynamic_cast<VantorStage*>(scene->Stage()); }

UUOwned<MMCommand> MakeQuitCommand(MMStage* stage) {
    return MakeApplicationCommand("Quit", stage, AFApplication::TheApplication(), &AFApplication::Quit);
}

// The steps both scenes share: the unsaved flag cleared, the black stage,
// the animation of the script with the done command, and the click catcher
// with the click command over the whole stage, then the animation started.
void BuildAnimationScene(MMBaseScene* scene, int32_t scriptId, UUOwned<MMCommand> doneCommand,
                         UUOwned<MMCommand> clickCommand) {
    if (Application* application = Application::Current()) application->SetUnsavedFlag(false);
    MMStage* stage = scene->Stage();
    const UUBox whole = stage && stage->TopEnclosure() ? stage->TopEnclosure()->Bounds() : UUBox::UUBoxBaseZero();

    // Each molecule adds itself to the scene, whose Stop deletes it.
    (void)NewObject<MMVisualMolecule>(
        scene, UUOwned<MMVisual>(NewObject<MMSolidBoxVisual>(whole, MMColor::MMColorFromRGB(0, 0, 0), 0)));
    MMAnimationMolecule* animation =
        NewObject<MMAnimationMolecule>(scene, scriptId, kResourceUsage, UUOwned<MMAnimationThread>());
    if (animation) animation->SetDoneCommand(doneCommand);
    (void)NewObject<MMMouseVisualMolecule>(scene, clickCommand, whole, kClickCatcherLayer, nullptr);
    if (animation) animation->Goto(MMScriptedAnimationContext::kStartLabel);
}

} // namespace

bool IsPlainSpace(uint32_t key) {
    MMStageEvent event;
    event.fKind = MMStageEvent::kKey;
    event.fPayload = key;
    return event.KeyCode() == 0 && event.IsPlain() && event.CharacterByte() == kSpace;
}

UUOwned<MMCommand> MakeApplicationCommand(const char* name, MMStageBase* stage, AFApplication* application,
                                          void (AFApplication::*member)()) {
    return UUOwned<MMCommand>(NewObject<MMClassCommand<AFApplication>>(name, stage, application, member));
}

// --- VantorBaseScene ------------------------------------------------------------------------

VantorBaseScene::VantorBaseScene(MMStage* stage) : MMScene(stage) {}

VantorBaseScene::~VantorBaseScene() = default;

// --- IntroScene -----------------------------------------------------------------------------

IntroScene::IntroScene(MMStage* stage) : VantorBaseScene(stage) {}

IntroScene::~IntroScene() = default;

void IntroScene::Start() {
    VantorStage* stage = ThemedStage(this);
    BuildAnimationScene(this, kScriptId, stage ? stage->MakeDesignSceneCommand() : UUOwned<MMCommand>(),
                        stage ? stage->MakeDesignSceneCommand() : UUOwned<MMCommand>());
}

bool IntroScene::KeyDown(uint32_t key) {
    if (!IsPlainSpace(key)) return false;
    if (VantorStage* stage = ThemedStage(this)) {
        const UUOwned<MMCommand> command = stage->MakeDesignSceneCommand();
        if (command.IsSet()) command->Post();
    }
    return true;
}

// --- CreditsScene ---------------------------------------------------------------------------

CreditsScene::CreditsScene(MMStage* stage) : VantorBaseScene(stage) {}

CreditsScene::~CreditsScene() = default;

void CreditsScene::Start() { BuildAnimationScene(this, kScriptId, MakeQuitCommand(Stage()), MakeQuitCommand(Stage())); }

bool CreditsScene::KeyDown(uint32_t key) {
    if (!IsPlainSpace(key)) return false;
    const UUOwned<MMCommand> command = MakeQuitCommand(Stage());
    if (command.IsSet()) command->Post();
    return true;
}

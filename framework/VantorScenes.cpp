#include "framework/VantorScenes.h"

#include "engine/MMAnimation.h"
#include "engine/MMColor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMolecule.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "engine/MMFont.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUStrings.h"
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

// The edition's name (text 1 of the edition text table) over the
// animation's backdrop, whose picture leaves its place free: every edition
// shows its own name on the same pictures. Below the click catcher.
constexpr int32_t kTitleLayer = 5000;
constexpr uint32_t kEditionNameText = 1;
constexpr const char* kTitleFace = "DejaVu Sans";

// The name centred on the baseline point, in `colour` over an outline of
// `outline` colour and `outlineWidth` pixels (none for 0).
void ShowEditionName(MMBaseScene* scene, MMFont* font, const UUPoint& baseline, const MMColor& colour,
                     const MMColor& outline, int32_t outlineWidth) {
    UUFixedString name;
    if (!UUGetStringWithDefault(kEditionNameText, name, "") || name.Text()[0] == '\0' || !font) return;
    const auto add = [&](const UUPoint& at, const MMColor& c) {
        auto* text = NewObject<MMPointTextVisual>(at, name.Text(), kTitleLayer);
        if (!text) return;
        text->SetStyle(font, c, 0, 1);
        (void)NewObject<MMVisualMolecule>(scene, UUOwned<MMVisual>(text));
    };
    for (int32_t dy = -outlineWidth; outlineWidth > 0 && dy <= outlineWidth; dy += outlineWidth) {
        for (int32_t dx = -outlineWidth; dx <= outlineWidth; dx += outlineWidth) {
            if (dx != 0 || dy != 0) add(UUPoint(baseline.fX + dx, baseline.fY + dy), outline);
        }
    }
    add(baseline, colour);
}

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

// The scenes are made with the stage, on the UI thread, which is where their
// fonts are made too: a first font made on the stage thread while the UI
// thread starts up raced with it.
IntroScene::IntroScene(MMStage* stage)
    : VantorBaseScene(stage),
      fTitleFont(std::make_unique<MMSystemFont>(kTitleFace, kTitleSize, MMSystemFont::kWeightBold, false, false)) {}

IntroScene::~IntroScene() = default;

void IntroScene::Start() {
    VantorStage* stage = ThemedStage(this);
    BuildAnimationScene(this, kScriptId, stage ? stage->MakeDesignSceneCommand() : UUOwned<MMCommand>(),
                        stage ? stage->MakeDesignSceneCommand() : UUOwned<MMCommand>());
    ShowEditionName(this, fTitleFont.get(), kTitleBaseline, MMColor::MMColorFromRGB(255, 255, 255),
                    MMColor::MMColorFromRGB(0x6a, 0x2c, 0x91), kTitleOutline);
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

CreditsScene::CreditsScene(MMStage* stage)
    : VantorBaseScene(stage),
      fNameFont(std::make_unique<MMSystemFont>(kTitleFace, kNameSize, MMSystemFont::kWeightBold, false, false)) {}

CreditsScene::~CreditsScene() = default;

void CreditsScene::Start() {
    BuildAnimationScene(this, kScriptId, MakeQuitCommand(Stage()), MakeQuitCommand(Stage()));
    ShowEditionName(this, fNameFont.get(), kNameBaseline, MMColor::MMColorFromRGB(255, 255, 255),
                    MMColor::MMColorFromRGB(0, 0, 0), 0);
}

bool CreditsScene::KeyDown(uint32_t key) {
    if (!IsPlainSpace(key)) return false;
    const UUOwned<MMCommand> command = MakeQuitCommand(Stage());
    if (command.IsSet()) command->Post();
    return true;
}

/*
 * Chooses the design scene for a stage and supplies the plain scene used when the program sets no
 * maker. The plain scene makes its catalog in the constructor and its project in Start, which
 * hands that catalog to the project maker. Its sounds go through PlayOnEffectChannel, which works
 * on a channel owned by the caller and fills it on first use.
 */
#include "framework/DesignSceneServices.h"

#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMSoundHandle.h"
#include "engine/MMStage.h"
#include "foundation/ALAllocator.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "framework/ContentCatalogServices.h"
#include "framework/ProjectDocumentServices.h"

#include <atomic>
#include <utility>

namespace {

constexpr int32_t kAllocationFlag = 1;

template <class T, class... A>
T* NewObject(A&&... arguments) {
    return new (ALObjectAllocator.load(), kAllocationFlag) T(std::forward<A>(arguments)...);
}

std::atomic<DesignSceneMaker> gDesignSceneMaker{nullptr};

} // namespace

void SetDesignSceneMaker(DesignSceneMaker maker) { gDesignSceneMaker.store(maker); }

DesignSceneMaker CurrentDesignSceneMaker() { return gDesignSceneMaker.load(); }

DesignSceneServices* MakeDesignSceneFor(MMStage* stage) {
    const DesignSceneMaker maker = CurrentDesignSceneMaker();
    // A maker's null result is passed on as it is; PlainDesignScene replaces a missing maker, not
    // a failed one.
    return maker ? maker(stage) : NewObject<PlainDesignScene>(stage);
}

void PlayOnEffectChannel(MMStage* stage, UUOwned<MMGenericSoundChannel>& channel, MMSoundID sound) {
    // The caller's owner is filled once, and later calls reuse that channel. Each early return
    // leaves it unset, so the next sound tries again.
    if (!channel.IsSet()) {
        MMSoundManager* manager = stage ? stage->SoundManager() : nullptr;
        if (!manager) return;
        channel.Set(NewObject<MMGenericSoundChannel>(manager));
        if (!channel.IsSet()) return;
    }
    channel->Play(MMSoundHandle(sound), false);
}

// --- PlainDesignScene ---------------------------------------------------------------------------

PlainDesignScene::PlainDesignScene(MMStage* stage) : DesignSceneServices(stage) {
    const ContentCatalogMaker maker = CurrentContentCatalogMaker();
    fCatalog.Set(maker ? maker() : NewObject<ContentCatalogServices>());
}

PlainDesignScene::~PlainDesignScene() {
    // The project is deleted while the catalog its maker received still exists.
    fProject.Reset();
    fCatalog.Reset();
    if (fEffectChannel.IsSet() && fEffectChannel->IsPlaying()) fEffectChannel->Stop();
    fEffectChannel.Reset();
}

void PlainDesignScene::Start() {
    Application* application = Application::Current();
    if (application && application->ProjectPath().IsSet()) {
        // Clears a project left by an earlier Start, so CurrentProject gives null whenever a path
        // is set.
        fProject.Reset();
        return;
    }
    const DefaultProjectMaker maker = CurrentDefaultProjectMaker();
    // The maker gets null as its first argument here and has only the catalog to work with.
    fProject.Set(maker ? maker(nullptr, fCatalog.Get()) : NewObject<ProjectDocumentServices>());
}

void PlainDesignScene::PlaySoundEffect(MMSoundID sound) { PlayOnEffectChannel(Stage(), fEffectChannel, sound); }

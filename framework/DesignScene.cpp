/*
 * Makes the catalog in the constructor and the default project in Start, each through the
 * program's maker or, when none is set, as a plain framework object. The project maker is handed
 * the catalog, so the catalog has to exist first. The effect channel is made on demand by the
 * first sound and reused by later ones.
 */
#include "framework/DesignScene.h"

#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMSoundHandle.h"
#include "engine/MMStage.h"
#include "foundation/ALAllocator.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "framework/ContentCatalogServices.h"
#include "framework/ProjectDocumentServices.h"

#include <utility>

namespace {

constexpr int32_t kAllocationFlag = 1;

template <class T, class... A>
T* NewObject(A&&... arguments) {
    return new (ALObjectAllocator.load(), kAllocationFlag) T(std::forward<A>(arguments)...);
}

} // namespace

// --- DesignScene ----------------------------------------------------------------------------

DesignScene::DesignScene(MMStage* stage) : VantorBaseScene(stage) {
    const ContentCatalogMaker maker = CurrentContentCatalogMaker();
    // The plain catalog stands in only when no maker is set; a maker that returns null leaves the
    // scene without a catalog.
    fCatalog.Set(maker ? maker() : NewObject<ContentCatalogServices>());
}

DesignScene::~DesignScene() {
    // The project goes before the catalog whose pointer its maker was given.
    fProject.Reset();
    fCatalog.Reset();
    if (fEffectChannel.IsSet() && fEffectChannel->IsPlaying()) fEffectChannel->Stop();
    fEffectChannel.Reset();
}

void DesignScene::Start() {
    // The cast yields null when there is no application or it is of another class; the default
    // project is built then.
    Application* application = dynamic_cast<Application*>(AFApplication::TheApplication());
    if (application && application->ProjectPath().IsSet()) {
        (void)OpenProject(application->ProjectPath().Text());
    } else {
        BuildDefaultProject();
    }
}

bool DesignScene::Save() {
    // FIXME: no save dialog and no project file yet (see the header).
    return false;
}

bool DesignScene::OpenProject(const char*) {
    // FIXME: no project file reader yet (see the header): nothing is open.
    fProject.Reset();
    return false;
}

void DesignScene::BuildDefaultProject() {
    const DefaultProjectMaker maker = CurrentDefaultProjectMaker();
    fProject.Set(maker ? maker(this, fCatalog.Get()) : NewObject<ProjectDocumentServices>());
}

void DesignScene::PlaySoundEffect(MMSoundID sound) {
    if (!fEffectChannel.IsSet()) {
        MMSoundManager* manager = Stage() ? Stage()->SoundManager() : nullptr;
        // The channel stays unset here, so the next sound tries again.
        if (!manager) return;
        fEffectChannel.Set(NewObject<MMGenericSoundChannel>(manager));
        if (!fEffectChannel.IsSet()) return;
    }
    fEffectChannel->Play(MMSoundHandle(sound), false);
}

/*
 * Answers the scenes' questions through one shared pointer, falling back to a default object that
 * asks the running application and reads its leaves anew at each call.
 */
#include "tavik/scenes/SceneServices.h"

#include "tavik/engine/MMApplication.h"
#include "tavik/scenes/ScriptLeaf.h"

namespace tavik {

namespace {

// Not owned: the program must install null or another object before it destroys this one.
SceneServices* gInstalled = nullptr;

} // namespace

MMApplication* SceneServices::Application() { return MMApplication::Current(); }

int32_t SceneServices::CreditsPalettePicture() { return ApplicationLeaf().CreditsPalettePicture(); }

int32_t SceneServices::DefaultHorizontalAlignment() { return TextStyleLeaf().HorizontalAlignment(); }

int32_t SceneServices::DefaultVerticalAlignment() { return TextStyleLeaf().VerticalAlignment(); }

SceneServices& CurrentSceneServices() {
    static SceneServices defaults;
    return gInstalled != nullptr ? *gInstalled : defaults;
}

void SetSceneServices(SceneServices* services) { gInstalled = services; }

} // namespace tavik

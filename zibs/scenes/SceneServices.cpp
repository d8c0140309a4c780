/*
 * Hands scenes the object behind one replaceable pointer, read afresh at each call.
 */
#include "zibs/scenes/SceneServices.h"

namespace zibs {

namespace {
SceneServices* gInstalled = nullptr;
} // namespace

SceneServices& CurrentSceneServices() {
    // Built on the first call, even when services are installed.
    static SceneServices defaults;
    return gInstalled != nullptr ? *gInstalled : defaults;
}

void SetSceneServices(SceneServices* services) { gInstalled = services; }

} // namespace zibs

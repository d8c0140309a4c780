/*
 * Holds the process's current stage as a borrowed pointer, which a stage clears on destruction if
 * it is still the current one.
 */
#include "tavik/engine/EngineStage.h"

#include "platform/Clock.h"

namespace tavik {

namespace {
EngineStage* gCurrentStage = nullptr;
}

EngineStage::EngineStage() : fLastTick(plat::Milliseconds()) {}

EngineStage::~EngineStage() {
    if (gCurrentStage == this) {
        gCurrentStage = nullptr;
    }
}

EngineStage* EngineStage::Current() { return gCurrentStage; }

void EngineStage::SetCurrent(EngineStage* stage) { gCurrentStage = stage; }

} // namespace tavik

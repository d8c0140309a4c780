#pragma once
// Shared by the benchmarks that tick a stage by hand (bench_drag,
// bench_zibs_drag): the window side of a stage without a window, and an
// engine clock that advances by a sixtieth of a second per counted frame, so
// that a scene's timers run as often per tick as at 60 frames per second.
//
// Threads: the benchmark's main thread, which stands in for the stage
// thread. Ownership: the host owns the stage its constructor hands over.

#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "foundation/UUOwned.h"

#include <cstdint>

namespace handstage {

// The window side of a stage without a window: keeps the stage.
class BenchHost : public MMStageHost {
public:
    plat::WindowHandle HostHandle() const override { return plat::kNoWindow; }
    void SetStageControl(MMStageControl*) override {}
    void AttachStage(UUOwned<MMStage> stage) override { fStage = stage; }
    void ShowHost() override {}
    bool TranslateAccelerator(const plat::Message&) override { return false; }
    void QuitApplication() override {}

    UUOwned<MMStage> fStage;
};

// The frames counted so far; the benchmark counts one before each tick.
inline uint32_t gFrame = 0;
// The engine clock (plat::SetMillisecondSourceForTesting): 1000 / 60 ms per
// frame, kept exact over three frames.
inline uint32_t HandClock() { return static_cast<uint32_t>(100000 + uint64_t{gFrame} * 50 / 3); }

} // namespace handstage

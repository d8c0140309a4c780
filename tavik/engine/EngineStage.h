#pragma once
// EngineStage: the one scheduler of the first-generation engine and its clock.
// Edition Tavik has no stage thread: the application's main loop runs one
// scheduler pass per tick on its own thread. The engine clock that every
// lightweight thread sleeps by is the last tick time less the time spent
// paused, so paused time never counts as time that passed for the threads.
//
// The process has at most one current stage (Current), set by the application
// while it runs (and by tests); commands and threads of the first-generation
// code are made on it.
//
// Threads: the thread that runs the main loop only.

#include "foundation/MMStageBase.h"
#include "foundation/MMThreadScheduler.h"

#include <cstdint>

namespace tavik {

class EngineStage : public MMStageBase {
public:
    EngineStage();
    ~EngineStage() override;
    EngineStage(const EngineStage&) = delete;
    EngineStage& operator=(const EngineStage&) = delete;

    MMThreadScheduler& Scheduler() override { return fScheduler; }
    // The engine clock: last tick time less the paused total.
    int32_t Now() const override { return static_cast<int32_t>(fLastTick - fPausedTotal); }

    // The millisecond clock reading of the last tick.
    uint32_t LastTick() const { return fLastTick; }
    void SetLastTick(uint32_t ms) { fLastTick = ms; }
    uint32_t PausedTotal() const { return fPausedTotal; }
    void AddPausedTime(uint32_t ms) { fPausedTotal += ms; }

    // The current stage, or null.
    static EngineStage* Current();
    static void SetCurrent(EngineStage* stage);

private:
    MMThreadScheduler fScheduler;
    uint32_t fLastTick;
    uint32_t fPausedTotal = 0;
};

} // namespace tavik

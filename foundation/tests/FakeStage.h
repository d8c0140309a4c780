#pragma once
// Shared by the tests of the task scheduling: a stage with a scheduler of its
// own and a clock the test moves by hand (fNow, from `now` on). Nothing runs
// by itself; the test steps the scheduler. Test thread only; the stage owns
// its scheduler.

#include "foundation/MMStageBase.h"
#include "foundation/MMThreadScheduler.h"

#include <cstdint>

namespace foundationtest {

class FakeStage : public MMStageBase {
public:
    explicit FakeStage(int32_t now = 0) : fNow(now) {}

    MMThreadScheduler& Scheduler() override { return fScheduler; }
    int32_t Now() const override { return fNow; }

    MMThreadScheduler fScheduler;
    int32_t fNow;
};

}  // namespace foundationtest

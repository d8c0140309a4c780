// A console walk through the engine's scheduler: two animation-like
// lightweight threads sleeping on the stage clock, a thread waiting on a
// manual semaphore, and commands posted from inside a pass. Each pass prints
// what ran, so the ordering rules can be watched at work. The stage clock is
// advanced by hand, 50 ms a pass, so the output is the same on every run.

#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/MMSemaphore.h"
#include "foundation/MMStageBase.h"
#include "foundation/MMThreadScheduler.h"

#include <cstdio>

namespace {

class DemoStage : public MMStageBase {
public:
    MMThreadScheduler& Scheduler() override { return fScheduler; }
    int32_t Now() const override { return fNow; }
    void Advance(int32_t ms) { fNow += ms; }

private:
    MMThreadScheduler fScheduler;
    int32_t fNow = 0;
};

// Prints a frame every period until it has shown its frames.
class Blinker : public MMLightweightThread {
public:
    Blinker(const char* name, MMStageBase* stage, int32_t period, int frames)
        : MMLightweightThread(name, stage), fPeriod(period), fFrames(frames) {}

    bool StepBody() override {
        std::printf("  %-8s frame %d\n", Name().Text(), fShown);
        if (++fShown == fFrames) return false;
        SleepFor(fPeriod);
        return true;
    }

private:
    int32_t fPeriod;
    int fFrames;
    int fShown = 0;
};

// Waits for the gate, then reports once and ends.
class Waiter : public MMLightweightThread {
public:
    Waiter(MMStageBase* stage, MMSemaphore* gate) : MMLightweightThread("waiter", stage), fGate(gate) {}

    bool StepBody() override {
        if (!fWaited) {
            fWaited = true;
            WaitFor(fGate);
            std::printf("  waiter   waits for the gate\n");
            return true;
        }
        std::printf("  waiter   passed the gate\n");
        return false;
    }

private:
    MMSemaphore* fGate;
    bool fWaited = false;
};

class Announcer {
public:
    void Say(int pass) { std::printf("  command  posted before pass %d runs first\n", pass); }
};

} // namespace

int main() {
    DemoStage stage;
    MMManualSemaphore gate("gate", &stage);
    gate.Block();

    Blinker fast("fast", &stage, 50, 4);
    Blinker slow("slow", &stage, 150, 2);
    slow.SetOrder(300);
    Waiter waiter(&stage, &gate);
    fast.Activate();
    slow.Activate();
    waiter.Activate();

    Announcer announcer;
    UUOwned<MMCommand> opener = gate.UnblockCommand();
    for (int pass = 0; pass < 6; ++pass) {
        std::printf("pass %d at %d ms\n", pass, stage.Now());
        if (pass == 2) {
            MakeClassCommand("announce", &stage, &announcer, &Announcer::Say, pass)->Post();
            opener->Post();
        }
        stage.Scheduler().RunPass();
        stage.Advance(50);
    }
    fast.StopIfScheduled();
    slow.StopIfScheduled();
    waiter.StopIfScheduled();
    return 0;
}

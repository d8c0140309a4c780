#include "foundation/MMAbstractThread.h"

#include <climits>

#include "foundation/ALAllocator.h"
#include "foundation/ALThread.h"
#include "foundation/MMSemaphore.h"
#include "foundation/MMStageBase.h"
#include "foundation/MMThreadScheduler.h"

// --- MMAbstractThread ----------------------------------------------------

MMAbstractThread::MMAbstractThread(const char* name, MMStageBase* stage)
    : MMQueuedTask(NameOr(name, "some abstract thread"), stage), fState(kInactive), fWakeTime(0),
      fWaitObject(nullptr), fOrder(kDefaultOrder) {}

MMAbstractThread::~MMAbstractThread() = default;

bool MMAbstractThread::Step() {
    if (!IsReady()) return true;
    bool more = RunSlice();
    fState = more ? kRunning : kInactive;
    return more;
}

void MMAbstractThread::Cancel() {
    if (fState == kRunning) {
        fState = kTerminating;
        RunSlice();
    }
    fState = kInactive;
}

bool MMAbstractThread::IsReady() const {
    if (fWaitObject) return fWaitObject->State() != 0;
    if (fWakeTime == kNever) return false;
    return Stage() && Stage()->Now() >= fWakeTime;
}

void MMAbstractThread::Suspended() {}

void MMAbstractThread::Resumed() {}

void MMAbstractThread::Activate() {
    // A second entry for one thread would step it twice per pass and outlive
    // its Terminate, so only an inactive thread is queued.
    if (fState != kInactive || !Stage()) return;
    if (!Stage()->Scheduler().Insert(this, fOrder)) return;
    fState = kActivated;
    fWakeTime = 0;
    fWaitObject = nullptr;
}

void MMAbstractThread::Terminate() {
    if (fState != kInactive && Stage()) Stage()->Scheduler().Remove(this);
    fWakeTime = 0;
    fWaitObject = nullptr;
}

void MMAbstractThread::SetOrder(int32_t value) {
    fOrder = value;
    if (fState != kInactive && Stage()) Stage()->Scheduler().Requeue(this, value);
}

void MMAbstractThread::SleepFor(int32_t ms) {
    if (ms == kNever) {
        SleepUntil(kNever);
        return;
    }
    // A wake time past the clock's range stays just short of "never", so the
    // thread still counts as sleeping by the clock.
    int64_t time = int64_t(Stage() ? Stage()->Now() : 0) + ms;
    if (time >= kNever) time = kNever - 1;
    if (time < INT32_MIN) time = INT32_MIN;
    SleepUntil(int32_t(time));
}

void MMAbstractThread::SleepUntil(int32_t time) {
    SetWakeCondition(time, nullptr);
}

void MMAbstractThread::WaitFor(MMSemaphore* semaphore) {
    SetWakeCondition(kNever, semaphore);
}

void MMAbstractThread::SetWakeCondition(int32_t time, MMSemaphore* semaphore) {
    bool wasAsleep = IsAsleep();
    fWakeTime = time;
    fWaitObject = semaphore;
    bool isAsleep = IsAsleep();
    if (fState == kRunning && wasAsleep != isAsleep) {
        if (isAsleep) {
            Suspended();
        } else {
            Resumed();
        }
    }
}

UUOwned<MMCommand> MMAbstractThread::MakeCommand(const char* prefix, void (MMAbstractThread::*member)()) {
    MMTaskName name(prefix);
    name.Append(Name().Text());
    UUOwned<MMCommand> command = MakeClassCommand(name.Text(), Stage(), this, member);
    if (command.IsSet()) command->SetPriority(int16_t(uint32_t(fOrder) + 1u));
    return command;
}

UUOwned<MMCommand> MMAbstractThread::ActivateCommand() {
    return MakeCommand("Activate ", &MMAbstractThread::Activate);
}

UUOwned<MMCommand> MMAbstractThread::TerminateCommand() {
    return MakeCommand("Terminate ", &MMAbstractThread::Terminate);
}

UUOwned<MMCommand> MMAbstractThread::SuspendCommand() {
    return MakeCommand("Suspend ", &MMAbstractThread::SleepForever);
}

UUOwned<MMCommand> MMAbstractThread::ResumeCommand() {
    return MakeCommand("Resume ", &MMAbstractThread::WakeNow);
}

// --- MMLightweightThread -------------------------------------------------

MMLightweightThread::MMLightweightThread(const char* name, MMStageBase* stage)
    : MMAbstractThread(NameOr(name, "some lightweight thread"), stage), fYield(false) {}

MMLightweightThread::~MMLightweightThread() = default;

bool MMLightweightThread::RunSlice() {
    fYield = false;
    return StepBody();
}

void MMLightweightThread::SleepFor(int32_t ms) {
    fYield = true;
    MMAbstractThread::SleepFor(ms);
}

void MMLightweightThread::SleepUntil(int32_t time) {
    fYield = true;
    MMAbstractThread::SleepUntil(time);
}

void MMLightweightThread::WaitFor(MMSemaphore* semaphore) {
    fYield = true;
    MMAbstractThread::WaitFor(semaphore);
}

void MMLightweightThread::StopIfScheduled() {
    if (IsScheduled()) Terminate();
}

// --- MMCooperativeThread -------------------------------------------------

MMCooperativeThread::MMCooperativeThread(const char* name, MMStageBase* stage)
    : MMAbstractThread(NameOr(name, "some cooperative thread"), stage), fContinue(false), fFinished(false),
      fHandOver(nullptr), fCreator(nullptr) {}

MMCooperativeThread::~MMCooperativeThread() {
    if (fOSThread.Status() != plat::ThreadStatus::kNone) {
        // The body is still parked in a yielding call: its owner did not
        // terminate it, or it went on after being told to end. It can never
        // be handed control again. Its thread stays parked on the own event,
        // which is therefore kept rather than destroyed under it.
        (void)fOwnEvent.release();
        fOSThread.Close();
    }
}

bool MMCooperativeThread::Step() {
    bool more = MMAbstractThread::Step();
    // A slice that could not start the body's thread leaves the thread
    // activated, so that the next ready slice tries again.
    if (more && fOSThread.Status() == plat::ThreadStatus::kNone) fState = kActivated;
    return more;
}

bool MMCooperativeThread::RunSlice() {
    if (fOSThread.Status() == plat::ThreadStatus::kNone) {
        if (fState == kTerminating) return false; // no body to end
        if (!StartOSThread()) return true;
    }
    fContinue = fState < kTerminating;
    fOwnEvent->Set();
    fHandOver->Wait();
    if (fFinished) {
        CloseOSThread();
        return false;
    }
    return true;
}

bool MMCooperativeThread::StartOSThread() {
    if (!Stage()) return false;
    fHandOver = &Stage()->Scheduler().HandOverEvent();
    fOwnEvent.reset(new (ALObjectAllocator, 1) plat::Event(plat::EventReset::kAuto, false));
    if (!fOwnEvent) return false;
    if (!fOSThread.Create([this] { Entry(); }, plat::ThreadStart::kRunning)) {
        fOwnEvent.reset();
        return false;
    }
    fCreator = ALCurrentThread();
    return true;
}

void MMCooperativeThread::CloseOSThread() {
    // The body has handed control back for the last time and its thread is
    // about to end; waiting for it costs no real time.
    fOSThread.Join();
    fOSThread.Close();
    fOwnEvent.reset();
}

void MMCooperativeThread::Entry() {
    fOwnEvent->Wait();
    fFinished = false;
    plat::ThreadSlotSet(ALThreadTlsIndex(), fCreator);
    Body();
    fFinished = true;
    fHandOver->Set();
}

bool MMCooperativeThread::Yield() {
    fHandOver->Set();
    fOwnEvent->Wait();
    return fContinue;
}

bool MMCooperativeThread::SleepFor(int32_t ms) {
    MMAbstractThread::SleepFor(ms);
    return Yield();
}

bool MMCooperativeThread::SleepUntil(int32_t time) {
    MMAbstractThread::SleepUntil(time);
    return Yield();
}

bool MMCooperativeThread::WaitFor(MMSemaphore* semaphore) {
    MMAbstractThread::WaitFor(semaphore);
    return Yield();
}

#include "foundation/ALThread.h"

#include "platform/Clock.h"

namespace {

// Constant-initialised, so it reads -1 before static start-up reaches the
// main thread's object. Atomic because threads left running at exit may read
// it while static destruction resets it.
constinit std::atomic<int32_t> gThreadTlsIndex{-1};

} // namespace

ALThread::~ALThread() = default;

// -- ALMainThread --

ALMainThread ALMainThread::sInstance;

ALMainThread::ALMainThread() {
    const int32_t index = plat::ThreadSlotAlloc();
    plat::ThreadSlotSet(index, static_cast<ALThread*>(this));
    fThreadId.store(plat::CurrentThreadId(), std::memory_order_release);
    gThreadTlsIndex.store(index, std::memory_order_release);
}

ALMainThread::~ALMainThread() {
    // The index goes back to -1 before the slot is freed, so that no reader
    // uses a slot that no longer exists.
    const int32_t index = gThreadTlsIndex.exchange(-1, std::memory_order_acq_rel);
    plat::ThreadSlotFree(index);
}

// -- ALUserThread --

ALUserThread::ALUserThread() {
    if (fHandle.Create([this] { Entry(); }, plat::ThreadStart::kSuspended)) {
        fThreadId.store(fHandle.Id(), std::memory_order_release);
    }
}

ALUserThread::~ALUserThread() { fHandle.Close(); }

void ALUserThread::Resume() {
    if (fHandle.Status() == plat::ThreadStatus::kNone) return;
    fStarted.store(true, std::memory_order_release);
    fHandle.Resume();
}

void ALUserThread::Join() { fHandle.Join(); }

int32_t ALUserThread::Status() const {
    const plat::ThreadStatus status = fHandle.Status();
    if (status == plat::ThreadStatus::kNone) return kStatusNoThread;
    if (!fStarted.load(std::memory_order_acquire)) return kStatusNotResumed;
    return status == plat::ThreadStatus::kEnded ? kStatusEnded : kStatusRunning;
}

void ALUserThread::Entry() {
    plat::ThreadSlotSet(ALThreadTlsIndex(), static_cast<ALThread*>(this));
    fThreadId.store(plat::CurrentThreadId(), std::memory_order_release);
    Run();
}

// -- Free functions --

ALThread* ALCurrentThread() {
    return static_cast<ALThread*>(plat::ThreadSlotGet(ALThreadTlsIndex()));
}

int32_t ALThreadTlsIndex() { return gThreadTlsIndex.load(std::memory_order_acquire); }

int32_t ALMilliseconds() {
    const uint32_t now = plat::Milliseconds();
    // The base is fixed by the first call's reading, one below it, so the
    // first call returns 1. Later readings wrap modulo 2^32.
    static const uint32_t sBase = now - 1;
    return static_cast<int32_t>(now - sBase);
}

void ALYield() { plat::Yield(); }

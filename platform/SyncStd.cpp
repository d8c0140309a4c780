/*
 * Builds events and counted semaphores from a mutex, a condition variable and a small state that
 * the mutex guards. Set and Release change that state under the lock and notify after letting go
 * of it. Wait sleeps until the state allows it through, then takes the signal or unit before
 * unlocking, so two threads can't take the same one.
 */
#include "platform/Sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {

namespace {

// Waits on the condition until the predicate holds or the time-out passes.
template <class Predicate>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs,
             Predicate pred) {
    if (timeoutMs == kForever) {
        cv.wait(lock, pred);
        return true;
    }
    // Returns the predicate's last value, so a signal that arrives just as the time runs out still
    // counts. A time-out of 0 only tests the state.
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

} // namespace

struct Event::Impl {
    std::mutex fMutex;
    std::condition_variable fCond;
    bool fSignalled = false;
    EventReset fReset = EventReset::kAuto;
};

Event::Event(EventReset reset, bool initiallySignalled) : fImpl(std::make_unique<Impl>()) {
    fImpl->fReset = reset;
    fImpl->fSignalled = initiallySignalled;
}
Event::~Event() = default;

void Event::Set() {
    {
        std::lock_guard<std::mutex> guard(fImpl->fMutex);
        fImpl->fSignalled = true;
    }
    if (fImpl->fReset == EventReset::kAuto)
        fImpl->fCond.notify_one();
    else
        fImpl->fCond.notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> guard(fImpl->fMutex);
    fImpl->fSignalled = false;
}

bool Event::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(fImpl->fMutex);
    if (!WaitFor(fImpl->fCond, lock, timeoutMs, [this] { return fImpl->fSignalled; }))
        return false;
    // Still under the lock, so one waiter consumes the signal; two Sets before a Wait let only one
    // through.
    if (fImpl->fReset == EventReset::kAuto) fImpl->fSignalled = false;
    return true;
}

struct Semaphore::Impl {
    std::mutex fMutex;
    std::condition_variable fCond;
    int32_t fCount = 0;
    int32_t fMaximum = 0;
};

Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount) : fImpl(std::make_unique<Impl>()) {
    fImpl->fMaximum = maximumCount;
    // A start of 5 with a maximum of 3 becomes 3.
    fImpl->fCount = initialCount < 0 ? 0 : (initialCount > maximumCount ? maximumCount : initialCount);
}
Semaphore::~Semaphore() = default;

bool Semaphore::Release(int32_t count, int32_t* previousCount) {
    {
        std::lock_guard<std::mutex> guard(fImpl->fMutex);
        // Comparing with the room left avoids overflowing the sum: at 8 of 10, releasing 3 exceeds
        // 2 and is refused.
        if (count <= 0 || count > fImpl->fMaximum - fImpl->fCount) return false;
        if (previousCount) *previousCount = fImpl->fCount;
        fImpl->fCount += count;
    }
    // Several units may free several waiters; those that find the count at 0 sleep again.
    fImpl->fCond.notify_all();
    return true;
}

bool Semaphore::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(fImpl->fMutex);
    if (!WaitFor(fImpl->fCond, lock, timeoutMs, [this] { return fImpl->fCount > 0; })) return false;
    --fImpl->fCount;
    return true;
}

} // namespace plat

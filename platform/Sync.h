#pragma once
// Synchronisation objects of the platform layer: the recursive lock behind the
// engine's critical sections, auto- and manual-reset events and counted
// semaphores. Every object may be used from any thread; none may be copied.
// Waits that take a time-out count milliseconds; kForever waits without one.

#include <cstdint>
#include <memory>
#include <mutex>

namespace plat {

inline constexpr uint32_t kForever = 0xFFFFFFFFu;

// A lock that the thread holding it may take again; it must be released as
// often as it was taken. It allocates nothing, so the allocator itself can be
// guarded by one.
class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Lock() { fMutex.lock(); }
    bool TryLock() { return fMutex.try_lock(); }
    void Unlock() { fMutex.unlock(); }

private:
    std::recursive_mutex fMutex;
};

enum class EventReset { kAuto, kManual };

// An event is signalled or not. An auto-reset event lets exactly one waiter
// through per Set and falls back to unsignalled; a manual-reset event stays
// signalled until Reset.
class Event {
public:
    explicit Event(EventReset reset, bool initiallySignalled = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was signalled within the time-out.
    bool Wait(uint32_t timeoutMs = kForever);

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

// A counted semaphore: Wait takes one unit, Release gives units back, never
// beyond the maximum (Release reports false and changes nothing then).
class Semaphore {
public:
    Semaphore(int32_t initialCount, int32_t maximumCount);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    bool Release(int32_t count = 1, int32_t* previousCount = nullptr);
    bool Wait(uint32_t timeoutMs = kForever);

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

} // namespace plat

#pragma once
// The engine's operating-system threads as objects, and the engine clock.
//
// The main (UI) thread is represented by the one static `ALMainThread`, made
// during static start-up on the thread that starts the program and destroyed
// at static destruction. Every further engine thread is a subclass of
// `ALUserThread`: its constructor creates the thread suspended, its owner
// calls `Resume` once, later asks the body to finish by means of its own,
// calls `Join` and then deletes the object. The object must outlive its
// running body.
//
// On every engine thread the engine's thread-local slot (index
// `ALThreadTlsIndex`) holds that thread's `ALThread`; `ALCurrentThread` reads
// it. A thread that runs engine code on behalf of another (a cooperative
// thread's body) copies its creator's object into its own slot:
//     plat::ThreadSlotSet(ALThreadTlsIndex(), creator);
// Code that runs during static start-up before this file's objects are made,
// or at static destruction after them, finds no current thread (null).
//
// Thread ids are the platform layer's process-unique 32-bit numbers
// (plat::CurrentThreadId), not the kernel's thread ids.

#include "platform/Thread.h"

#include <atomic>
#include <cstdint>

class ALThread {
public:
    virtual ~ALThread();
    ALThread(const ALThread&) = delete;
    ALThread& operator=(const ALThread&) = delete;

    // The id of the thread this object represents; 0 until it is known. Any
    // thread may read it.
    uint32_t ThreadId() const { return fThreadId.load(std::memory_order_acquire); }

protected:
    ALThread() = default;

    std::atomic<uint32_t> fThreadId{0};
};

// The main thread's object. Its only instance is made by static start-up,
// which also allocates the engine's thread-local slot and stores the instance
// in it; its destruction frees the slot and sets the index back to -1.
class ALMainThread final : public ALThread {
private:
    ALMainThread();
    ~ALMainThread() override;

    static ALMainThread sInstance;
};

// The base of every further engine thread. The subclass supplies `Run`, the
// thread's body, which starts on the new thread after `Resume`. Resume, Join
// and Status are for the owner's thread (Status also for any other); the
// object is created and deleted by its owner.
//
// When the operating system refuses the thread, the object holds no thread:
// `Status` reports 0 and `Resume` and `Join` do nothing.
class ALUserThread : public ALThread {
public:
    // Values of Status.
    enum : int32_t {
        kStatusNoThread = 0,   // creation failed
        kStatusNotResumed = 1, // created, never resumed
        kStatusRunning = 2,    // resumed, Run has not returned
        kStatusEnded = 3,      // Run has returned
    };

    // Closes the thread handle when there is one. It neither stops nor waits
    // for a running thread: owners call Join first. A thread that was never
    // resumed ends without calling Run.
    ~ALUserThread() override;

    // Starts the body. Only the first call has an effect.
    void Resume();
    // Waits without a time-out until Run has returned. Returns at once when
    // there is no thread, when it was never resumed (it could never end) and
    // when called from the thread itself.
    void Join();
    // One of the kStatus values, without waiting.
    int32_t Status() const;

protected:
    // Creates the operating-system thread suspended and records its id.
    ALUserThread();

    // The thread's body, called once on the new thread. ALCurrentThread is
    // this object and ThreadId is the calling thread's id when it starts.
    virtual void Run() = 0;

private:
    // The thread entry: records this object in the thread-local slot and the
    // thread's id in the object, then runs the body.
    void Entry();

    plat::Thread fHandle;
    std::atomic<bool> fStarted{false};
};

// The calling thread's engine object; null on a thread that has none.
ALThread* ALCurrentThread();

// The engine's thread-local slot index; -1 before static start-up has
// allocated it and after static destruction has freed it.
int32_t ALThreadTlsIndex();

// The engine clock: milliseconds since its first call, which returns 1.
// Readings are signed 32-bit; take differences with wrap-around arithmetic.
// Any thread may call it; the first call is made on the main thread during
// start-up, before other engine threads run.
int32_t ALMilliseconds();

// Engine clock arithmetic, modulo 2^32 as the clock wraps: the reading
// `delay` milliseconds after `time`, and the distance from `from` to `to`
// (negative when `to` lies before `from`).
inline int32_t ALClockAfter(int32_t time, int32_t delay) {
    return static_cast<int32_t>(static_cast<uint32_t>(time) + static_cast<uint32_t>(delay));
}
inline int32_t ALClockDistance(int32_t from, int32_t to) {
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

// Offers the rest of the calling thread's time slice to other threads.
void ALYield();

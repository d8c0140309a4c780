#pragma once
// Operating-system threads, the calling thread's id, thread-local slots, and
// the sleep and yield of the calling thread.
//
// A `Thread` is the handle of one operating-system thread. It is created either
// suspended (its body starts only when `Resume` is called) or running at once.
// Any thread may call any method of a handle, except that one handle must not
// be closed, moved or destroyed by one thread while another is using it. The
// handle owns the right to wait for and reap the thread; closing the handle
// neither stops nor waits for a thread that runs (it carries on detached),
// while a thread that was never resumed is released without running its body.
// The body and whatever it captures are owned by the thread and destroyed on
// it after the body returns (or, for a thread never resumed, when it is closed).
//
// Thread ids are numbers of our own, unique within the process (not the
// kernel's thread id): nonzero, 32 bits wide, fixed for the thread's life and
// never given to a second thread unless four billion threads come first.
//
// Thread-local slots hold one pointer per thread under a process-wide index.
// A freshly allocated slot reads null on every thread.

#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

enum class ThreadStart { kSuspended, kRunning };

// The state of a thread as its handle sees it; the numbers are those the
// engine reports.
enum class ThreadStatus : int32_t {
    kNone = 0,      // the handle holds no thread (never created, failed or closed)
    kSuspended = 1, // created suspended and never resumed
    kRunning = 2,   // resumed (or started running) and its body has not returned
    kEnded = 3,     // its body has returned
};

class Thread {
public:
    Thread();
    // Closes the handle (see Close).
    ~Thread();
    Thread(Thread&& other) noexcept;
    // Closes the thread this handle held, then takes over the other's.
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Creates an operating-system thread with the default stack that will call
    // `body` once. A handle that already holds a thread closes it first. False
    // when the thread could not be created; the handle then holds none.
    [[nodiscard]] bool Create(std::function<void()> body, ThreadStart start);

    // Lets a suspended thread run its body. True when this call started it;
    // false when there is no thread or it was already running or ended.
    bool Resume();

    // Waits, without a time-out, until the body has returned. Returns at once
    // with false when there is no thread, when the thread was never resumed
    // (it would never end), and when called on the thread itself (it would
    // wait for itself). Several threads may join the same thread.
    bool Join();

    // The thread's state, without waiting.
    ThreadStatus Status() const;

    // The thread's id (see above), known from creation on; 0 without a thread.
    uint32_t Id() const;

    // Gives up the handle: a running or ended thread is left to finish on its
    // own, a thread never resumed ends without running its body. Afterwards
    // the handle holds no thread.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

// The calling thread's id; also for threads not created through `Thread`.
uint32_t CurrentThreadId();

// Suspends the calling thread for at least `ms` milliseconds; 0 only yields.
void Sleep(uint32_t ms);
// Offers the rest of the calling thread's time slice to other threads.
void Yield();

// Thread-local slots. Alloc returns the new index or -1 when none is left.
// Get returns null for a slot not set on the calling thread and for an
// invalid index; Set and Free report false for an invalid index.
int32_t ThreadSlotAlloc();
bool ThreadSlotFree(int32_t index);
void* ThreadSlotGet(int32_t index);
bool ThreadSlotSet(int32_t index, void* value);

} // namespace plat

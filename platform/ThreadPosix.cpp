/*
 * Runs operating-system threads on pthreads, with a mutex, a condition variable and a phase shared
 * by a handle and its thread. Create starts the pthread at once even for a suspended thread, and
 * ThreadEntry holds it at the condition variable until Resume or Close changes the phase. The
 * phase then tells Join when to stop waiting and Close whether to join or to detach. Ids come from
 * one counter, in Create or, for threads made elsewhere, at their first CurrentThreadId call.
 * Thread slots are plain pthread keys.
 */
#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace plat {

namespace {

// Ids start at 1; 0 means "no thread" and is skipped when the counter wraps.
std::atomic<uint32_t> sNextThreadId{1};
// Cached id of the calling thread; 0 until ThreadEntry or the first CurrentThreadId call fills it.
thread_local uint32_t sThreadId = 0;

uint32_t NewThreadId() {
    uint32_t id;
    do {
        // fetch_add returns the old value, so the first id is 1; after 4294967295 it returns 0
        // once and the loop takes 1 next.
        id = sNextThreadId.fetch_add(1, std::memory_order_relaxed);
    } while (id == 0);
    return id;
}

// kSuspended leads to kRunning or kCancelled, and kRunning to kEnded; nothing leads back.
enum class Phase { kSuspended, kRunning, kEnded, kCancelled };

// Shared by the handle and the thread, so that either may go first.
struct ThreadState {
    std::mutex fMutex;
    std::condition_variable fCond;
    Phase fPhase = Phase::kSuspended;
    // Moved out by ThreadEntry, so the captures die on the thread even while a handle keeps this
    // state alive.
    std::function<void()> fBody;
    uint32_t fId = 0;
};

void* ThreadEntry(void* arg) {
    auto* handed = static_cast<std::shared_ptr<ThreadState>*>(arg);
    // Takes over the reference that Create put on the heap; Close may drop the handle's own one
    // while the body still runs.
    std::shared_ptr<ThreadState> state = std::move(*handed);
    delete handed;

    sThreadId = state->fId;
    std::function<void()> body;
    {
        std::unique_lock<std::mutex> lock(state->fMutex);
        state->fCond.wait(lock, [&] { return state->fPhase != Phase::kSuspended; });
        body = std::move(state->fBody);
        if (state->fPhase == Phase::kCancelled) return nullptr; // body destroyed unrun
    }
    body();
    // The captures go before the end is reported, so a joiner finds them gone.
    body = nullptr;
    {
        std::lock_guard<std::mutex> lock(state->fMutex);
        state->fPhase = Phase::kEnded;
    }
    state->fCond.notify_all();
    return nullptr;
}

} // namespace

struct Thread::Impl {
    std::shared_ptr<ThreadState> fState;
    pthread_t fHandle{};
};

Thread::Thread() = default;

Thread::~Thread() { Close(); }

Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        Close();
        fImpl = std::move(other.fImpl);
    }
    return *this;
}

bool Thread::Create(std::function<void()> body, ThreadStart start) {
    Close();
    auto impl = std::make_unique<Impl>();
    impl->fState = std::make_shared<ThreadState>();
    impl->fState->fBody = std::move(body);
    impl->fState->fPhase = start == ThreadStart::kRunning ? Phase::kRunning : Phase::kSuspended;
    impl->fState->fId = NewThreadId();

    auto* handed = new std::shared_ptr<ThreadState>(impl->fState);
    // On success ThreadEntry deletes handed; on failure no thread ever saw it, so it is deleted
    // here.
    if (pthread_create(&impl->fHandle, nullptr, ThreadEntry, handed) != 0) {
        delete handed;
        return false;
    }
    fImpl = std::move(impl);
    return true;
}

bool Thread::Resume() {
    if (!fImpl) return false;
    ThreadState& state = *fImpl->fState;
    {
        std::lock_guard<std::mutex> lock(state.fMutex);
        // Tested and changed under one lock, so of several callers only one gets true.
        if (state.fPhase != Phase::kSuspended) return false;
        state.fPhase = Phase::kRunning;
    }
    state.fCond.notify_all();
    return true;
}

bool Thread::Join() {
    if (!fImpl) return false;
    if (pthread_equal(pthread_self(), fImpl->fHandle)) return false;
    ThreadState& state = *fImpl->fState;
    std::unique_lock<std::mutex> lock(state.fMutex);
    if (state.fPhase == Phase::kSuspended) return false;
    // Waits for the phase rather than in pthread_join, which a thread allows only once; that is
    // how several threads can join it.
    state.fCond.wait(lock, [&] { return state.fPhase == Phase::kEnded; });
    return true;
}

ThreadStatus Thread::Status() const {
    if (!fImpl) return ThreadStatus::kNone;
    ThreadState& state = *fImpl->fState;
    std::lock_guard<std::mutex> lock(state.fMutex);
    switch (state.fPhase) {
    case Phase::kSuspended: return ThreadStatus::kSuspended;
    case Phase::kRunning: return ThreadStatus::kRunning;
    case Phase::kEnded: return ThreadStatus::kEnded;
    case Phase::kCancelled: break;
    }
    return ThreadStatus::kNone;
}

uint32_t Thread::Id() const { return fImpl ? fImpl->fState->fId : 0; }

void Thread::Close() {
    if (!fImpl) return;
    ThreadState& state = *fImpl->fState;
    bool reap;
    {
        std::lock_guard<std::mutex> lock(state.fMutex);
        if (state.fPhase == Phase::kSuspended) state.fPhase = Phase::kCancelled;
        // A released or ended thread is about to return: reaping it costs no
        // real wait. A running one is left to finish on its own.
        reap = state.fPhase != Phase::kRunning;
    }
    state.fCond.notify_all();
    // A thread that closes its own handle cannot join itself, so it detaches.
    if (reap && !pthread_equal(pthread_self(), fImpl->fHandle)) {
        pthread_join(fImpl->fHandle, nullptr);
    } else {
        pthread_detach(fImpl->fHandle);
    }
    fImpl.reset();
}

uint32_t CurrentThreadId() {
    if (sThreadId == 0) sThreadId = NewThreadId();
    return sThreadId;
}

void Sleep(uint32_t ms) {
    if (ms == 0) {
        Yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Yield() { sched_yield(); }

int32_t ThreadSlotAlloc() {
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0) return -1;
    // The index must fit in int32_t, as negative values mean failure.
    if (key > static_cast<pthread_key_t>(INT32_MAX)) {
        pthread_key_delete(key);
        return -1;
    }
    return static_cast<int32_t>(key);
}

bool ThreadSlotFree(int32_t index) {
    if (index < 0) return false;
    return pthread_key_delete(static_cast<pthread_key_t>(index)) == 0;
}

void* ThreadSlotGet(int32_t index) {
    if (index < 0) return nullptr;
    return pthread_getspecific(static_cast<pthread_key_t>(index));
}

bool ThreadSlotSet(int32_t index, void* value) {
    if (index < 0) return false;
    return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0;
}

} // namespace plat

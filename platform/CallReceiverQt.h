#pragma once
// Private to the platform layer's Qt files. CallReceiver: a Qt object that
// runs calls handed to it by other threads on the thread it lives on (the
// thread whose Qt event loop delivers its events).
//
// Qt's event queue carries only the wake-up. What crosses between the
// threads, the call and the event that announces it, goes through the
// receiver's own lock: a poster makes the event and queues the call before it
// releases that lock, and the receiver takes the lock before it looks at any
// event. So whatever a poster wrote before posting is ordered before the
// call by a lock of this layer, which race checkers see; Qt's own queue
// locks are invisible to them.
//
// Threads: Post and PostEvent from any thread; RunAndWait from any thread
// (on the receiver's own thread it runs the call at once). The receiver is
// made and deleted by its owner, never while another thread posts to it.
// Ownership: queued calls are owned by the receiver until they have run (or
// it goes); Qt owns a posted event until it has been delivered.

#include <QEvent>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace plat::ws {

class CallReceiver : public QObject {
public:
    CallReceiver() = default;
    ~CallReceiver() override;

    // Queues the call to run on the receiver's thread.
    void Post(std::function<void()> call);
    // Runs the call on the receiver's thread and returns when it has run.
    // The receiver's thread must be running its event loop.
    void RunAndWait(const std::function<void()>& call);
    // Posts a bare event of the type (for OtherEvent), ordered as calls are.
    void PostEvent(QEvent::Type type);

protected:
    // Runs the call of a call event; hands every other event to OtherEvent,
    // once the lock has ordered what its poster did.
    bool event(QEvent* event) final;
    // An event other than a call's, on the receiver's thread; the default is
    // QObject's handling.
    virtual bool OtherEvent(QEvent* event);

private:
    std::mutex fLock; // guards fCalls and fRan
    std::condition_variable fRanChanged;
    std::deque<std::function<void()>> fCalls;
    uint64_t fRan = 0; // calls that have run, for RunAndWait
    uint64_t fQueued = 0;
};

} // namespace plat::ws

/*
 * Carries calls from posting threads to the receiver's thread in a locked queue, one Qt event for
 * each call. A call event takes the front call, so calls start in queue order. Running counts of
 * calls queued and calls run tell a blocked caller when its own is done.
 */
#include "platform/CallReceiverQt.h"

#include <QCoreApplication>
#include <QThread>

namespace plat::ws {
namespace {

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

CallReceiver::~CallReceiver() = default;

void CallReceiver::Post(std::function<void()> call) {
    std::lock_guard<std::mutex> lock(fLock);
    fCalls.push_back(std::move(call));
    ++fQueued;
    // One event a call, made and posted under the lock (see the header).
    QCoreApplication::postEvent(this, new QEvent(kCallEvent));
}

void CallReceiver::RunAndWait(const std::function<void()>& call) {
    // Waiting here would block the very loop that must deliver the call, so it runs directly,
    // ahead of queued ones.
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    std::unique_lock<std::mutex> lock(fLock);
    fCalls.push_back(call);
    // With two calls run and one pending, mine is 4 and the wait ends once fRan reaches 4.
    const uint64_t mine = ++fQueued;
    QCoreApplication::postEvent(this, new QEvent(kCallEvent));
    // Calls run in the order they were queued.
    fRanChanged.wait(lock, [this, mine] { return fRan >= mine; });
}

void CallReceiver::PostEvent(QEvent::Type type) {
    std::lock_guard<std::mutex> lock(fLock);
    QCoreApplication::postEvent(this, new QEvent(type));
}

bool CallReceiver::event(QEvent* event) {
    std::function<void()> call;
    bool isCall = false;
    {
        std::lock_guard<std::mutex> lock(fLock);
        isCall = event->type() == kCallEvent;
        if (isCall && !fCalls.empty()) {
            // Moved out so that it runs with the lock free and can itself Post without deadlock.
            call = std::move(fCalls.front());
            fCalls.pop_front();
        }
    }
    if (!isCall) return OtherEvent(event);
    if (call) call();
    {
        std::lock_guard<std::mutex> lock(fLock);
        ++fRan;
    }
    fRanChanged.notify_all();
    return true;
}

bool CallReceiver::OtherEvent(QEvent* event) { return QObject::event(event); }

} // namespace plat::ws

/*
 * Moves window messages between threads through one queue per thread, all reached from the
 * process-wide State and guarded by its fLock. Posts append to the target's queue and wake it;
 * sends to another thread add a SentItem, which the owner runs in HandleOneSent while the sender
 * blocks in WaitForReply. Read handles sends first, then lets FindLocked pick a message, then
 * sleeps. Functions ending in Locked expect the caller to hold the lock, while window procedures
 * run with it released so that they can call back in here. Atoms and key state share the same
 * lock.
 */
#include "platform/MessageQueue.h"

#include "platform/Clock.h"
#include "platform/Gui.h"
#include "platform/SimulatedInput.h"
#include "platform/TextCompare.h"
#include "platform/Thread.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <optional>

namespace plat {
namespace ws {

State& Sys() {
    // Deliberately never destroyed: threads ending during exit still find it.
    static State* state = new State;
    return *state;
}

namespace {

// Ends the thread's queue when the thread ends.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> fQueue;
    ~QueueHolder() {
        // A thread that never asked for its queue holds a null pointer here and has nothing to
        // end.
        if (fQueue) EndQueue(fQueue);
    }
};
thread_local QueueHolder tQueue;

// The sent message the calling thread is handling (ReplyToSender), and the
// time of the message it read last.
thread_local SentItem* tHandling = nullptr;
thread_local uint32_t tMessageTime = 0;

// A filter that names a window shuts out thread messages, since those carry kNoWindow.
bool MatchesWindow(State& s, const MessageFilter& filter, WindowHandle window) {
    if (filter.window == kNoWindow) return true;
    if (window == kNoWindow) return false;
    return window == filter.window || IsDescendantLocked(s, filter.window, window);
}

// Two zeros switch the range off, so it cannot ask for message 0 alone. A first of 5 with last
// left at 0 lets nothing through.
bool InRange(const MessageFilter& filter, uint32_t message) {
    if (filter.first == 0 && filter.last == 0) return true;
    return message >= filter.first && message <= filter.last;
}

// The first answer wins: once ReplyToSender has completed an item, the later completion in
// HandleOneSent finds fDone set and leaves the result alone. fSender is null for SendNotify, where
// nobody waits to be woken.
void CompleteLocked(SentItem& item, LResult result) {
    if (item.fDone) return;
    item.fDone = true;
    item.fResult = result;
    if (item.fSender) item.fSender->fWake.notify_all();
}

// Keeps the process's key state in step with the input a thread reads.
void NoteInputLocked(State& s, const QueuedMessage& queued) {
    const Message& m = queued.fMessage;
    const bool key = m.message >= kMsgKeyFirst && m.message <= kMsgKeyLast;
    const bool mouse = m.message >= kMsgMouseFirst && m.message <= kMsgMouseLast;
    if (!key && !mouse) return;
    // A negative fModifiers leaves the three modifier keys as they were.
    if (queued.fModifiers >= 0) {
        s.fKeyDown[kKeyShift] = (queued.fModifiers & kModifierShift) != 0;
        s.fKeyDown[kKeyControl] = (queued.fModifiers & kModifierControl) != 0;
        s.fKeyDown[kKeyAlt] = (queued.fModifiers & kModifierAlt) != 0;
    }
    // The size test keeps a large wParam from indexing past the table. This step follows the
    // modifiers, so a key message for Shift itself has the last word on Shift.
    if (key && m.wParam < s.fKeyDown.size()) {
        if (m.message == kMsgKeyDown || m.message == kMsgSysKeyDown) s.fKeyDown[m.wParam] = true;
        if (m.message == kMsgKeyUp || m.message == kMsgSysKeyUp) s.fKeyDown[m.wParam] = false;
    }
}

// Finds the next message for the reader in the documented order. Sent
// messages have been handled before.
bool FindLocked(State& s, ThreadQueue& q, const MessageFilter& filter, bool remove, Message& out) {
    for (auto it = q.fPosted.begin(); it != q.fPosted.end(); ++it) {
        const Message& m = it->fMessage;
        if (m.message != kMsgQuit && (!MatchesWindow(s, filter, m.window) || !InRange(filter, m.message))) continue;
        out = m;
        // Key state moves only when a message leaves the queue; a peek that keeps the message does
        // not touch it.
        if (remove) {
            NoteInputLocked(s, *it);
            q.fPosted.erase(it);
        }
        return true;
    }
    // Reached once no posted message passes the filter, so messages the filter shuts out may still
    // be queued when the quit is returned.
    if (q.fQuitPending) {
        out = Message{kNoWindow, kMsgQuit, static_cast<WParam>(static_cast<int64_t>(q.fQuitCode)), 0,
                      Milliseconds(), s.fCursor};
        if (remove) q.fQuitPending = false;
        return true;
    }
    // Entries are dropped when the window is gone, has nothing to update or belongs to another
    // thread. The index stays put after an erase, because the next entry moves into its place. A
    // window that is merely hidden or filtered out keeps its entry for a later read.
    for (size_t i = 0; i < q.fDirty.size();) {
        WindowRecord* w = FindLocked(s, q.fDirty[i]);
        if (!w || w->fUpdate.IsEmpty() || w->fThread != q.fThreadId) {
            q.fDirty.erase(q.fDirty.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The entry stays whatever `remove` says. Until the window's update box is emptied, reads
        // that match it stop here and do not get as far as the timers.
        if (IsShownLocked(s, *w) && MatchesWindow(s, filter, w->fHandle) && InRange(filter, kMsgPaint)) {
            out = Message{w->fHandle, kMsgPaint, 0, 0, Milliseconds(), s.fCursor};
            return true;
        }
        ++i;
    }
    const Clock::time_point now = Clock::now();
    // Timers are tried in list order and not by due time, so among several that are due the
    // earlier entry is returned first.
    for (WindowTimer& t : q.fTimers) {
        if (t.fDue > now || !MatchesWindow(s, filter, t.fWindow) || !InRange(filter, kMsgTimer)) continue;
        out = Message{t.fWindow, kMsgTimer, static_cast<WParam>(t.fId), 0, Milliseconds(), s.fCursor};
        // Counted from now and not from the old due time, so missed periods are dropped: a 100 ms
        // timer read 350 ms late is next due 100 ms after this read. A peek that keeps the message
        // leaves fDue alone and finds the same timer due again.
        if (remove) t.fDue = now + std::chrono::milliseconds(t.fPeriodMs);
        return true;
    }
    return false;
}

// The earliest due time of a timer the reader could get, when one is pending.
std::optional<Clock::time_point> NextTimerLocked(State& s, ThreadQueue& q, const MessageFilter& filter) {
    std::optional<Clock::time_point> next;
    // With timers filtered out there is no deadline, and the reader sleeps until something wakes
    // it.
    if (!InRange(filter, kMsgTimer)) return next;
    for (const WindowTimer& t : q.fTimers) {
        if (!MatchesWindow(s, filter, t.fWindow)) continue;
        if (!next || t.fDue < *next) next = t.fDue;
    }
    return next;
}

// kPeek returns at once, kWait blocks until a message passes the filter, and kWaitOnly blocks
// until there is anything to read, without removing it or handing it out.
enum class ReadMode { kPeek, kWait, kWaitOnly };

// The one reading loop behind GetNextMessage, PeekNextMessage and
// WaitForMessage.
bool Read(Message& out, const MessageFilter& filter, bool remove, ReadMode mode) {
    State& s = Sys();
    std::shared_ptr<ThreadQueue> self = CurrentQueue();
    for (;;) {
        const bool pumpQt = GuiActive() && IsUiThread();
        // Pumped before the queue is searched, so that input Qt is holding can be posted in time
        // for this round.
        if (pumpQt) UiPump(false, 0);
        while (HandleOneSent(*self)) {
        }
        std::unique_lock<std::mutex> lock(s.fLock);
        // A send may arrive between the loop above and taking the lock. Its wake has already been
        // given, so going to sleep now could leave that sender blocked.
        if (!self->fSent.empty()) continue;
        // WaitForMessage only looks: anything at all ends its wait.
        const bool waitOnly = mode == ReadMode::kWaitOnly;
        const MessageFilter activeFilter = waitOnly ? MessageFilter{} : filter;
        Message found;
        if (FindLocked(s, *self, activeFilter, remove && !waitOnly, found)) {
            if (!waitOnly) {
                out = found;
                if (remove) tMessageTime = found.time;
            }
            return true;
        }
        if (mode == ReadMode::kPeek) return false;
        std::optional<Clock::time_point> due = NextTimerLocked(s, *self, activeFilter);
        if (pumpQt) {
            // Released before blocking in Qt, as other threads need the lock to post. A post that
            // lands between this unlock and the pump depends on UiWake, because fWake is not
            // watched on this path.
            lock.unlock();
            int64_t timeoutMs = -1;
            if (due) {
                // Rounded up so that the pump does not end just short of the due time: 2.3 ms left
                // becomes 3. An overdue timer gives a negative rest, which is raised to 0 because
                // -1 means no deadline here.
                auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
                timeoutMs = left < 0 ? 0 : left;
            }
            UiPump(true, timeoutMs);
        } else if (due) {
            // The result of the wait is not looked at. A post, a send, the deadline or a spurious
            // wake all lead back to the top, where the queue is searched afresh.
            self->fWake.wait_until(lock, *due);
        } else {
            self->fWake.wait(lock);
        }
    }
}

// `self` must be the item's fSender, since CompleteLocked signals that queue's fWake. The same
// condition announces new sends to this thread, so each wake checks for both. Posted messages stay
// queued during the wait, and Qt is not pumped here even on the UI thread.
LResult WaitForReply(const std::shared_ptr<ThreadQueue>& self, const std::shared_ptr<SentItem>& item) {
    State& s = Sys();
    std::unique_lock<std::mutex> lock(s.fLock);
    while (!item->fDone) {
        if (!self->fSent.empty()) {
            // Answer sends to this thread while waiting: this is what keeps
            // two threads sending to each other from deadlocking.
            lock.unlock();
            // HandleOneSent takes the lock itself, and a std::mutex cannot be locked twice by one
            // thread.
            HandleOneSent(*self);
            lock.lock();
            continue;
        }
        self->fWake.wait(lock);
    }
    return item->fResult;
}

// Calls a procedure directly: no sender from another thread is behind it.
LResult CallDirect(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    SentItem* saved = tHandling;
    // Cleared so that ReplyToSender, called from this inner procedure, returns false instead of
    // answering the outer sent message that the thread may be in the middle of handling.
    tHandling = nullptr;
    LResult result = CallProcedure(window, message, wParam, lParam);
    tHandling = saved;
    return result;
}

// An empty name marks a free slot. The index returned is what the atom numbers are built from.
int32_t FindAtomLocked(State& s, std::string_view name) {
    for (size_t i = 0; i < s.fAtoms.size(); ++i) {
        if (!s.fAtoms[i].fName.empty() && EqualsIgnoringAsciiCase(s.fAtoms[i].fName, name)) return static_cast<int32_t>(i);
    }
    return -1;
}

// Fills a free slot before growing the table; entries are never shifted, because the index is part
// of the number given out. The new entry has no uses and no pin, so the caller must add one or the
// other.
int32_t NewAtomLocked(State& s, std::string_view name) {
    for (size_t i = 0; i < s.fAtoms.size(); ++i) {
        if (s.fAtoms[i].fName.empty()) {
            s.fAtoms[i] = AtomEntry{std::string(name), 0, false};
            return static_cast<int32_t>(i);
        }
    }
    // Both ends of the range are usable, so the table may hold last - first + 1 names. For a range
    // of 10 to 12, sizes 0 to 2 leave room for one more and size 3 is refused.
    if (s.fAtoms.size() > kMsgRegisteredLast - kMsgRegisteredFirst) return -1;
    s.fAtoms.push_back(AtomEntry{std::string(name), 0, false});
    return static_cast<int32_t>(s.fAtoms.size() - 1);
}

} // namespace

// The first call on a thread takes the lock to enter the queue in the map, so callers fetch their
// queue before locking; later calls use the thread-local copy.
std::shared_ptr<ThreadQueue> CurrentQueue() {
    if (tQueue.fQueue) return tQueue.fQueue;
    auto queue = std::make_shared<ThreadQueue>();
    queue->fThreadId = CurrentThreadId();
    {
        State& s = Sys();
        std::lock_guard<std::mutex> lock(s.fLock);
        s.fQueues[queue->fThreadId] = queue;
    }
    tQueue.fQueue = queue;
    return queue;
}

std::shared_ptr<ThreadQueue> QueueOfLocked(State& s, uint32_t threadId) {
    auto it = s.fQueues.find(threadId);
    if (it == s.fQueues.end() || !it->second->fAlive) return nullptr;
    return it->second;
}

// The UI thread may be asleep either in Qt's loop or on fWake inside WaitForReply, so it gets both
// signals. Other threads sleep on fWake alone.
void WakeLocked(State& s, ThreadQueue& queue) {
    queue.fWake.notify_all();
    if (queue.fThreadId == s.fUiThread) UiWake();
}

void PostLocked(State& s, ThreadQueue& queue, const QueuedMessage& message) {
    queue.fPosted.push_back(message);
    WakeLocked(s, queue);
}

// The procedure is copied under the lock and called after its release, because it may send or post
// and so need the lock itself. A window that no longer exists answers 0.
LResult CallProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    WindowProcedure procedure;
    {
        State& s = Sys();
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w) return 0;
        procedure = w->fProcedure;
    }
    if (!procedure) return DefaultWindowProcedure(window, message, wParam, lParam);
    return procedure(window, message, wParam, lParam);
}

// Runs the oldest sent item on the calling thread, which must be the queue's own. Calls can nest,
// when a procedure sends to another thread and handles further items while it waits; this is why
// tHandling is saved and restored. The local shared_ptr keeps the item alive meanwhile, as a
// SendNotify item has no other owner once it is off the queue.
bool HandleOneSent(ThreadQueue& queue) {
    State& s = Sys();
    std::shared_ptr<SentItem> item;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        if (queue.fSent.empty()) return false;
        item = queue.fSent.front();
        queue.fSent.pop_front();
    }
    SentItem* saved = tHandling;
    tHandling = item.get();
    LResult result = 0;
    if (item->fCall) {
        item->fCall();
    } else {
        // The window may have vanished while the item was queued. The result then stays 0, and the
        // item is still completed so that its sender stops waiting.
        bool mine = false;
        {
            std::lock_guard<std::mutex> lock(s.fLock);
            WindowRecord* w = FindLocked(s, item->fWindow);
            mine = w && w->fThread == queue.fThreadId;
        }
        if (mine) result = CallProcedure(item->fWindow, item->fMessage, item->fWParam, item->fLParam);
    }
    tHandling = saved;
    std::lock_guard<std::mutex> lock(s.fLock);
    CompleteLocked(*item, result);
    return true;
}

// Sends a function down the same path as a message. Given the caller's own id, the call is still
// queued and WaitForReply then runs it. The return value tells only whether the thread had a live
// queue.
bool SendCall(uint32_t threadId, const std::function<void()>& call) {
    State& s = Sys();
    std::shared_ptr<ThreadQueue> self = CurrentQueue();
    auto item = std::make_shared<SentItem>();
    item->fCall = call;
    item->fSender = self;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        std::shared_ptr<ThreadQueue> target = QueueOfLocked(s, threadId);
        if (!target) return false;
        target->fSent.push_back(item);
        WakeLocked(s, *target);
    }
    WaitForReply(self, item);
    return true;
}

void EndQueue(const std::shared_ptr<ThreadQueue>& queue) {
    State& s = Sys();
    std::vector<WindowHandle> gone;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        // Cleared under the lock that senders hold while they look up the queue, so no send can
        // slip in after the pending ones are completed below and be left without an answer.
        queue->fAlive = false;
        auto it = s.fQueues.find(queue->fThreadId);
        // Erased only if the entry is still this queue, in case another has since been entered
        // under the same id.
        if (it != s.fQueues.end() && it->second == queue) s.fQueues.erase(it);
        for (auto& [handle, record] : s.fWindows) {
            if (record->fThread == queue->fThreadId) gone.push_back(record->fHandle);
        }
        for (auto& item : queue->fSent) CompleteLocked(*item, 0);
        queue->fSent.clear();
        queue->fPosted.clear();
        queue->fTimers.clear();
    }
    // The windows vanish without messages: their thread can no longer run
    // their procedures.
    for (WindowHandle window : gone) {
        std::vector<WindowHandle> removed;
        RemoveWindowSilently(window, removed);
        for (WindowHandle w : removed) UiSyncWidget(w);
    }
}

} // namespace ws

using namespace ws;

void EnsureMessageQueue() { CurrentQueue(); }

bool HasMessageQueue(uint32_t threadId) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    return QueueOfLocked(s, threadId) != nullptr;
}

bool PostToWindow(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    State& s = Sys();
    std::shared_ptr<ThreadQueue> self;
    if (window == kNoWindow) self = CurrentQueue();
    std::lock_guard<std::mutex> lock(s.fLock);
    std::shared_ptr<ThreadQueue> target = self;
    if (window != kNoWindow) {
        WindowRecord* w = FindLocked(s, window);
        if (!w) return false;
        target = QueueOfLocked(s, w->fThread);
        if (!target) return false;
    }
    PostLocked(s, *target, QueuedMessage{Message{window, message, wParam, lParam, Milliseconds(), s.fCursor}});
    return true;
}

bool PostToThread(uint32_t threadId, uint32_t message, WParam wParam, LParam lParam) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    std::shared_ptr<ThreadQueue> target = QueueOfLocked(s, threadId);
    if (!target) return false;
    PostLocked(s, *target, QueuedMessage{Message{kNoWindow, message, wParam, lParam, Milliseconds(), s.fCursor}});
    return true;
}

LResult SendToWindow(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    State& s = Sys();
    std::shared_ptr<ThreadQueue> self = CurrentQueue();
    auto item = std::make_shared<SentItem>();
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w) return 0;
        if (w->fThread != self->fThreadId) {
            std::shared_ptr<ThreadQueue> target = QueueOfLocked(s, w->fThread);
            if (!target) return 0;
            *item = SentItem{window, message, wParam, lParam, {}, true, false, 0, self};
            target->fSent.push_back(item);
            WakeLocked(s, *target);
        } else {
            // An empty item marks a window of the calling thread. Ownership has to be read under
            // the lock, but both the direct call and the wait must start without it.
            item.reset();
        }
    }
    if (!item) return CallDirect(window, message, wParam, lParam);
    return WaitForReply(self, item);
}

bool SendNotify(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    State& s = Sys();
    const uint32_t me = CurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w) return false;
        if (w->fThread != me) {
            std::shared_ptr<ThreadQueue> target = QueueOfLocked(s, w->fThread);
            if (!target) return false;
            // The item names no sender and wants no reply, so ReplyToSender returns false in the
            // procedure that handles it. For a window of the calling thread nothing is queued, and
            // the procedure has already run when this function returns.
            auto item = std::make_shared<SentItem>();
            *item = SentItem{window, message, wParam, lParam, {}, false, false, 0, nullptr};
            target->fSent.push_back(item);
            WakeLocked(s, *target);
            return true;
        }
    }
    CallDirect(window, message, wParam, lParam);
    return true;
}

bool ReplyToSender(LResult result) {
    SentItem* item = tHandling;
    if (!item || !item->fWantsReply) return false;
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    // Makes a second reply to the same message return false.
    if (item->fDone) return false;
    CompleteLocked(*item, result);
    return true;
}

void PostQuit(int32_t exitCode) {
    State& s = Sys();
    std::shared_ptr<ThreadQueue> self = CurrentQueue();
    std::lock_guard<std::mutex> lock(s.fLock);
    // A flag and not a posted message, so that posts made later still come before it. Calling
    // again before the quit is read replaces the exit code and does not give a second kMsgQuit.
    self->fQuitPending = true;
    self->fQuitCode = exitCode;
    WakeLocked(s, *self);
}

bool GetNextMessage(Message& message, const MessageFilter& filter) {
    // In kWait mode Read comes back only with a message found, so its result needs no test.
    Read(message, filter, true, ReadMode::kWait);
    return message.message != kMsgQuit;
}

bool PeekNextMessage(Message& message, const MessageFilter& filter, PeekAction action) {
    return Read(message, filter, action == PeekAction::kRemove, ReadMode::kPeek);
}

void WaitForMessage() {
    Message unused;
    Read(unused, MessageFilter{}, false, ReadMode::kWaitOnly);
}

uint32_t CurrentMessageTime() { return tMessageTime; }

bool TranslateKeyMessage(const Message& message) {
    return message.message == kMsgKeyDown || message.message == kMsgSysKeyDown;
}

LResult DispatchToWindow(const Message& message) {
    if (message.window == kNoWindow) return 0;
    {
        State& s = Sys();
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, message.window);
        // The window can still vanish once the lock is released; CallProcedure looks it up again
        // and answers 0 in that case.
        if (!w || w->fThread != CurrentThreadId()) return 0;
    }
    return CallDirect(message.window, message.message, message.wParam, message.lParam);
}

uint32_t RegisterMessage(std::string_view name) {
    if (name.empty()) return 0;
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    int32_t index = FindAtomLocked(s, name);
    if (index < 0) index = NewAtomLocked(s, name);
    if (index < 0) return 0;
    // The pin keeps DeleteAtom from freeing the slot, so the number holds for the life of the
    // process. The name in slot 2 is kMsgRegisteredFirst + 2, and AddAtom gives the same number
    // for it.
    s.fAtoms[static_cast<size_t>(index)].fPinned = true;
    return kMsgRegisteredFirst + static_cast<uint32_t>(index);
}

uint16_t AddAtom(std::string_view name) {
    if (name.empty()) return 0;
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    int32_t index = FindAtomLocked(s, name);
    if (index < 0) index = NewAtomLocked(s, name);
    if (index < 0) return 0;
    s.fAtoms[static_cast<size_t>(index)].fUses++;
    return static_cast<uint16_t>(kMsgRegisteredFirst + static_cast<uint32_t>(index));
}

bool DeleteAtom(uint16_t atom) {
    // Tested before the subtraction below, which would otherwise wrap to a huge index.
    if (atom < kMsgRegisteredFirst) return false;
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    const size_t index = atom - kMsgRegisteredFirst;
    if (index >= s.fAtoms.size() || s.fAtoms[index].fName.empty()) return false;
    AtomEntry& entry = s.fAtoms[index];
    // A name that was only registered has no uses, and the test keeps its count from going below
    // zero.
    if (entry.fUses > 0) entry.fUses--;
    // Emptying the entry frees its slot for NewAtomLocked without moving the others. A name added
    // twice and deleted once still has one use and stays.
    if (entry.fUses == 0 && !entry.fPinned) entry = AtomEntry{};
    return true;
}

// Adds no use, so the number lasts only as long as others keep the name. Names known only through
// RegisterMessage are found too.
uint16_t FindAtom(std::string_view name) {
    if (name.empty()) return 0;
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    int32_t index = FindAtomLocked(s, name);
    if (index < 0) return 0;
    return static_cast<uint16_t>(kMsgRegisteredFirst + static_cast<uint32_t>(index));
}

bool IsKeyDown(uint32_t virtualKey) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    // A key number beyond the table counts as up.
    return virtualKey < s.fKeyDown.size() && s.fKeyDown[virtualKey];
}

} // namespace plat

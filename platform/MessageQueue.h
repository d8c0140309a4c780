#pragma once
// Per-thread message queues: posting, sending, reading and dispatching window
// messages, quitting a loop, and registered message numbers.
//
// Every thread has its own queue, made the first time the thread reads its
// queue, makes a window or calls EnsureMessageQueue, and ended with the thread
// (its windows then vanish without messages and every send still waiting on
// it is answered 0). A window's messages go to the queue of the thread that
// made it (platform/Window.h). Threads are named by the ids of
// platform/Thread.h (CurrentThreadId).
//
// What a thread reads comes in this order, as the system's code expects:
//   1. sent messages (handled inside the read, never returned),
//   2. posted messages, first in first out (input from the windows is posted),
//   3. the quit request of PostQuit,
//   4. kMsgPaint for a visible window of the thread whose update box is not
//      empty (generated, and generated again until the box is validated),
//   5. kMsgTimer for a due timer (generated when read; one at a time per
//      timer however late it is, see SetTimer).
//
// Sending to a window of another thread queues the message there and blocks
// the sender until the owner thread has handled it; while it waits, the
// sender keeps handling messages sent to its own thread, so two threads that
// send to each other cannot deadlock. Sending to a window of the calling
// thread calls its procedure at once.
//
// The UI thread (platform/Gui.h) keeps Qt's event loop turning whenever it
// reads its queue: reading and waiting pump Qt's events, and a post to the UI
// thread wakes it. Outside the reads (for instance while a Qt dialog runs its
// own loop) the UI thread still answers sent messages and function calls;
// posted messages then wait for the thread's own loop.
//
// All functions may be called from any thread; each acts on the calling
// thread's queue unless it names another thread or a window.

#include "platform/Message.h"

#include <cstdint>
#include <string_view>

namespace plat {

// --- Queues -----------------------------------------------------------------------

// Makes the calling thread's queue now, so that other threads may post to it
// before it first reads.
void EnsureMessageQueue();
// True when the thread with that id has a queue.
bool HasMessageQueue(uint32_t threadId);

// --- Posting and sending ------------------------------------------------------

// Queues a message for the window's owner thread; kNoWindow posts a thread
// message to the calling thread. False when the window does not exist.
bool PostToWindow(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// Queues a thread message (window kNoWindow) for the thread. False when that
// thread has no queue.
bool PostToThread(uint32_t threadId, uint32_t message, WParam wParam, LParam lParam);

// Calls the window's procedure and returns its result: at once on the owner
// thread, else through the owner's queue while the caller waits (answering
// sends to itself). 0 when the window does not exist or its thread ends
// before answering.
LResult SendToWindow(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// As SendToWindow, but a message for another thread is only queued (ahead of
// posted messages) and the caller does not wait. False when the window does
// not exist.
bool SendNotify(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// While a procedure handles a message sent from another thread: answers the
// sender now with `result`, so that it stops waiting; the procedure's own
// return value is then ignored. False when no sender waits.
bool ReplyToSender(LResult result);

// Asks the calling thread's loop to end: once no posted message is left, the
// next read returns kMsgQuit with wParam = exitCode.
void PostQuit(int32_t exitCode);

// --- Reading --------------------------------------------------------------------

// Filters of the reads: a window (its own messages and those of its
// descendants; kNoWindow: every message of the thread, thread messages
// included) and an inclusive range of message numbers (both 0: all).
// kMsgQuit passes every filter.
struct MessageFilter {
    WindowHandle window = kNoWindow;
    uint32_t first = 0;
    uint32_t last = 0;
};

// Waits for the next message and removes it. False when it is kMsgQuit
// (message still filled in), true for any other message.
bool GetNextMessage(Message& message, const MessageFilter& filter = {});

enum class PeekAction { kKeep, kRemove };
// Looks at the next message without waiting; fills `message` and returns
// true when there is one. kRemove takes it out of the queue (a paint message
// stays until its window is validated; a timer message restarts the timer's
// period). Sent messages are handled on the way.
bool PeekNextMessage(Message& message, const MessageFilter& filter = {}, PeekAction action = PeekAction::kRemove);

// Blocks until the calling thread has something to read (posted message,
// quit, paint or due timer); sent messages are handled while it waits.
void WaitForMessage();

// The time of the message the calling thread read last (GetNextMessage or
// PeekNextMessage with kRemove); 0 before the first.
uint32_t CurrentMessageTime();

// Keyboard translation happens when the input is turned into messages (key
// messages are followed by their character messages already), so this does
// nothing; it answers whether the message was a key-down.
bool TranslateKeyMessage(const Message& message);

// Calls the procedure of the message's window when that window belongs to
// the calling thread; returns its result (0 for thread messages, for windows
// that no longer exist and for windows of other threads).
LResult DispatchToWindow(const Message& message);

// --- Registered numbers and atoms -----------------------------------------------------

// The message number registered under the name (compared without regard to
// ASCII case): the same name always gives the same number, from
// kMsgRegisteredFirst to kMsgRegisteredLast. 0 for an empty name or when the
// table is full.
uint32_t RegisterMessage(std::string_view name);

// A process-wide table of counted names (atoms), in the same number range as
// registered messages. AddAtom counts one more use of the name (0 when the
// name is empty or the table is full); DeleteAtom counts one use less and
// forgets the name at zero (false for an unknown atom); FindAtom gives the
// number of a name in use, or 0. A name that is also a registered message
// keeps its number for ever.
uint16_t AddAtom(std::string_view name);
bool DeleteAtom(uint16_t atom);
uint16_t FindAtom(std::string_view name);

// --- Key state ----------------------------------------------------------------------

// True while the key (kKey... of platform/Message.h) is down as far as the
// key messages read so far tell: the state moves when a thread reads a key
// or mouse message, as the message's sender saw it. One state is kept for
// the whole process (all threads share keyboard focus and key state).
bool IsKeyDown(uint32_t virtualKey);

} // namespace plat

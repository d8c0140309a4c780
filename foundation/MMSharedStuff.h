#pragma once
// Shared event payloads: a value that several objects watch, kept once in an
// MMSharedStuff<T> and reached through handles (MMSharedStuffHandle<T>). Each
// handle may carry a callback; a change made through the change bracket
// (BeginChange ... EndChange) runs the callback of every handle of the
// payload. The stage keeps its last mouse event this way and the picture
// cursors follow it.
//
// Ownership: a payload lives exactly as long as at least one handle is
// attached to it; the handle that leaves last deletes it. A handle owns its
// callback. Handles are not copied; Share moves a handle to another's payload.
//
// Callbacks may attach, move and delete handles of the payload (their own
// included) while the callbacks of a change run: a handle that leaves before its turn is skipped,
// one that joins is not called in that round, and a payload whose last handle
// leaves then is deleted when the round ends.
//
// Threads: handles and payloads belong to the stage thread; the callbacks run
// on it. Nothing here locks.

#include "foundation/AFCallback.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMSharedStuffHandleBase;
template <class T>
class MMSharedStuffHandle;

// What every payload has besides its value: the changing flag, the number of
// handles and the chain of handles (newest first).
class MMSharedStuffBase {
public:
    MMSharedStuffBase() = default;
    virtual ~MMSharedStuffBase();
    MMSharedStuffBase(const MMSharedStuffBase&) = delete;
    MMSharedStuffBase& operator=(const MMSharedStuffBase&) = delete;

    // True between BeginChange and EndChange.
    bool IsChanging() const { return fChanging; }
    int32_t HandleCount() const { return fHandleCount; }

private:
    friend class MMSharedStuffHandleBase;
    // A round of change callbacks in progress: the next handle to call.
    // Rounds nest when a callback makes a change of its own.
    struct Round {
        MMSharedStuffHandleBase* fNext;
        Round* fOuter;
    };

    bool fChanging = false;
    int32_t fHandleCount = 0;
    MMSharedStuffHandleBase* fFirstHandle = nullptr;
    Round* fRounds = nullptr; // innermost round in progress, or null
};

// A payload: the value T, constructed empty (value-initialised). Made by a
// handle's default constructor, or by its user with the engine's operator new
// and handed to a handle's constructor, whose leaving then deletes it.
template <class T>
class MMSharedStuff : public MMSharedStuffBase {
public:
    MMSharedStuff() : fPayload() {}

private:
    friend class MMSharedStuffHandle<T>;
    T fPayload;
};

// The chain work of handles, independent of the payload's type.
class MMSharedStuffHandleBase {
public:
    MMSharedStuffHandleBase(const MMSharedStuffHandleBase&) = delete;
    MMSharedStuffHandleBase& operator=(const MMSharedStuffHandleBase&) = delete;

    // Takes ownership of the callback (empty: none); the previous one is
    // deleted.
    void SetCallback(UUOwned<AFCallback> callback);

protected:
    MMSharedStuffHandleBase() = default;
    // Leaves the payload, then deletes the callback.
    ~MMSharedStuffHandleBase();

    MMSharedStuffBase* StuffBase() const { return fStuff; }
    // Joins the payload (null: stays without one) at the front of its chain.
    void Attach(MMSharedStuffBase* stuff);
    // Leaves the payload, deleting it when this was its last handle.
    void Leave();
    // Moves to the other's payload and runs this handle's callback; nothing
    // when both are on the same payload.
    void ShareWith(const MMSharedStuffHandleBase& other);
    void BeginChangeOfStuff();
    // Clears the changing flag and runs the callbacks of the chain.
    void EndChangeOfStuff();

private:
    // Runs the callback when there is one.
    void InvokeCallback();

    MMSharedStuffBase* fStuff = nullptr;
    UUOwned<AFCallback> fCallback;
    MMSharedStuffHandleBase* fNext = nullptr;
};

template <class T>
class MMSharedStuffHandle : public MMSharedStuffHandleBase {
public:
    // Makes a new, empty payload (an engine block) and attaches to it. When
    // memory runs out the handle has no payload: Payload and BeginChange
    // return null.
    MMSharedStuffHandle() { Attach(new (ALObjectAllocator, 1) MMSharedStuff<T>()); }
    // Attaches to the payload (null: none).
    explicit MMSharedStuffHandle(MMSharedStuff<T>* stuff) { Attach(stuff); }
    ~MMSharedStuffHandle() = default;

    // When both handles are on the same payload nothing happens; otherwise
    // this handle leaves its payload, attaches to the other's and runs its own
    // callback.
    void Share(const MMSharedStuffHandle& other) { ShareWith(other); }

    // The shared record the handle is attached to (null when none), for
    // attaching further handles with the constructor above.
    MMSharedStuff<T>* Stuff() const { return static_cast<MMSharedStuff<T>*>(StuffBase()); }
    // The payload for reading; null without one.
    const T* Payload() const {
        MMSharedStuff<T>* stuff = Stuff();
        return stuff ? &stuff->fPayload : nullptr;
    }
    // Sets the changing flag and returns the payload for writing; null (and
    // nothing set) without one.
    T* BeginChange() {
        MMSharedStuff<T>* stuff = Stuff();
        if (!stuff) return nullptr;
        BeginChangeOfStuff();
        return &stuff->fPayload;
    }
    // Clears the changing flag and runs the callback of every handle of the
    // payload that has one, newest handle first.
    void EndChange() { EndChangeOfStuff(); }
};

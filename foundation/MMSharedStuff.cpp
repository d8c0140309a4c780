#include "foundation/MMSharedStuff.h"

MMSharedStuffBase::~MMSharedStuffBase() = default;

MMSharedStuffHandleBase::~MMSharedStuffHandleBase() {
    Leave();
    // fCallback is deleted after this, once the handle has left.
}

void MMSharedStuffHandleBase::SetCallback(UUOwned<AFCallback> callback) {
    fCallback.Assign(callback);
}

void MMSharedStuffHandleBase::InvokeCallback() {
    if (fCallback.IsSet()) fCallback->Invoke();
}

void MMSharedStuffHandleBase::Attach(MMSharedStuffBase* stuff) {
    if (!stuff) return;
    fStuff = stuff;
    ++stuff->fHandleCount;
    fNext = stuff->fFirstHandle;
    stuff->fFirstHandle = this;
}

void MMSharedStuffHandleBase::Leave() {
    MMSharedStuffBase* stuff = fStuff;
    if (!stuff) return;
    --stuff->fHandleCount;
    for (MMSharedStuffHandleBase** link = &stuff->fFirstHandle; *link; link = &(*link)->fNext) {
        if (*link == this) {
            *link = fNext;
            break;
        }
    }
    // A round of callbacks that would call this handle next goes on with the
    // handle after it.
    for (MMSharedStuffBase::Round* round = stuff->fRounds; round; round = round->fOuter) {
        if (round->fNext == this) round->fNext = fNext;
    }
    fStuff = nullptr;
    fNext = nullptr;
    // During a round the payload is still in use; the round deletes it.
    if (stuff->fHandleCount == 0 && !stuff->fRounds) delete stuff;
}

void MMSharedStuffHandleBase::ShareWith(const MMSharedStuffHandleBase& other) {
    if (other.fStuff == fStuff) return;
    MMSharedStuffBase* target = other.fStuff;
    Leave();
    Attach(target);
    InvokeCallback();
}

void MMSharedStuffHandleBase::BeginChangeOfStuff() {
    if (fStuff) fStuff->fChanging = true;
}

void MMSharedStuffHandleBase::EndChangeOfStuff() {
    // A callback may delete this handle: from here on only `stuff` and the
    // round are used.
    MMSharedStuffBase* stuff = fStuff;
    if (!stuff) return;
    stuff->fChanging = false;
    MMSharedStuffBase::Round round{stuff->fFirstHandle, stuff->fRounds};
    stuff->fRounds = &round;
    while (MMSharedStuffHandleBase* handle = round.fNext) {
        round.fNext = handle->fNext;
        handle->InvokeCallback();
    }
    stuff->fRounds = round.fOuter;
    if (stuff->fHandleCount == 0 && !stuff->fRounds) delete stuff;
}

#include "engine/MMLogicalSoundChannel.h"

#include "engine/MMSoundManager.h"

MMLogicalSoundChannel::MMLogicalSoundChannel(MMSoundManager* manager)
    : fManager(manager), fPauseCount(manager->PauseCount()), fSuspendCount(manager->StopCount()) {
    fManager->Channels().PushBack(this);
}

MMLogicalSoundChannel::~MMLogicalSoundChannel() {
    auto& list = fManager->Channels();
    for (auto it = list.Begin(); it != list.End(); ++it) {
        if (*it.Value() == this) {
            list.Erase(it);
            break;
        }
    }
}

void MMLogicalSoundChannel::RequestPlay(int32_t startMs, bool loop) {
    (void)startMs; // the play clock is still to come
    fPendingSet = true;
    fPendingLoop = loop;
}

void MMLogicalSoundChannel::Update() {
    if (fPendingSet) {
        fCurrentLoop = fPendingLoop;
        fCurrentSet = true;
        fPendingSet = false;
    }
}

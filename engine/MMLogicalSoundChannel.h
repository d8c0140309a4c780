#pragma once
// A logical sound channel: what the rest of the system plays sounds on. It
// keeps the values its physical channel reads (volume, pan, pitch, whether
// the current sound loops) and the suspend and pause counts the sound
// manager drives.
//
// FIXME: a stand-in with the least behaviour the physical channels and the
// sound manager need: the play clock, the pending and current records'
// handling in Update, and the acquiring and positioning of a physical
// channel are still to come. It holds no physical channel.
//
// Threads: the stage thread only. Ownership: the channel's owner deletes it;
// the channel adds itself to its manager's list and removes itself.

#include <atomic>
#include <cstdint>

class MMSoundManager;

class MMLogicalSoundChannel {
public:
    // Suspend and pause counts copied from the manager; volume 1024, pan 0,
    // pitch 0x10000; appended to the manager's channel list.
    explicit MMLogicalSoundChannel(MMSoundManager* manager);
    // Removes the channel from the manager's list.
    virtual ~MMLogicalSoundChannel();
    MMLogicalSoundChannel(const MMLogicalSoundChannel&) = delete;
    MMLogicalSoundChannel& operator=(const MMLogicalSoundChannel&) = delete;

    MMSoundManager* Manager() const { return fManager; }

    // A sound is current and loops. Also read by a streamed physical
    // channel's refill on the sound pulse-task thread, hence atomic.
    bool IsLooping() const { return fCurrentSet.load() && fCurrentLoop.load(); }
    // A request for the next Update: it becomes the current sound there.
    void RequestPlay(int32_t startMs, bool loop);

    int32_t Volume() const { return fVolume; }
    int32_t Pan() const { return fPan; }
    int32_t Pitch() const { return fPitch; }
    void SetVolume(int32_t volume) { fVolume = volume; }
    void SetPan(int32_t pan) { fPan = pan; }
    void SetPitch(int32_t pitch) { fPitch = pitch; }

    // From the sound manager's Stop and Start.
    void Suspend() { fSuspendCount += 1; }
    void Unsuspend() { fSuspendCount -= 1; }
    // From the sound manager's Pause and Resume.
    void PauseOne() { fPauseCount += 1; }
    void ResumeOne() { fPauseCount -= 1; }
    // Every stage tick: takes over a pending request.
    void Update();

    int32_t SuspendCount() const { return fSuspendCount; }
    int32_t PauseCount() const { return fPauseCount; }

private:
    MMSoundManager* fManager; // not owned
    std::atomic<bool> fCurrentSet{false};
    std::atomic<bool> fCurrentLoop{false};
    bool fPendingSet = false;
    bool fPendingLoop = false;
    int32_t fPauseCount = 0;
    int32_t fSuspendCount = 0;
    int32_t fVolume = 1024;
    int32_t fPan = 0;
    int32_t fPitch = 0x10000;
};

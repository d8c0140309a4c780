#pragma once
// A logical sound channel: what the rest of the system plays sounds on. It
// keeps the current sound's play position as a clock in milliseconds,
// independent of any hardware buffer, and holds a physical channel (a
// playback buffer of the sound output) only while the sound manager is
// started and one can be had. Without one its clock alone decides when the
// sound has ended, so timing-dependent logic behaves the same with or without
// sound. The channel also keeps the values its physical channel reads
// (volume, pan, pitch, whether the current sound loops) and the suspend and
// pause counts the sound manager drives.
//
// The clock is the engine clock (ALMilliseconds), or the Now() of a stage
// given with SetClockStage.
//
// The base kind acquires no physical channel and never ends a sound by its
// clock. The kinds below differ in where their physical channel comes from:
// a generic channel streams a sound of the registered collections, an arcade
// channel holds a whole sound in a static buffer shared with the channels of
// its ring, a special channel the first part of a source it owns, a
// streamed channel streams a source it does not own.
//
// Threads: the stage thread only; IsLooping is also read by a streamed
// physical channel's refill on the sound pulse-task thread (hence atomic).
// Ownership: the channel's owner deletes it; the channel owns its physical
// channel (and, generic kind, its source); it adds itself to its manager's
// list and removes itself. The manager and a clock stage must outlive it.

#include "engine/MMSoundHandle.h"
#include "engine/MMSoundSource.h"
#include "foundation/MMSemaphore.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MMSoundManager;
class MMPhysicalSoundChannel;
class MMStageBase;

// The clock states of a channel.
inline constexpr int32_t kMMSoundClockRunning = 0;          // time = start time
inline constexpr int32_t kMMSoundClockFrozenPaused = 1;     // time = position; the buffer is paused
inline constexpr int32_t kMMSoundClockFrozenNoPhysical = 2; // time = position; no buffer paused

class MMLogicalSoundChannel : public MMSoundChannelState {
public:
    // Suspend and pause counts copied from the manager; clock running;
    // volume 1024, pan 0, pitch 0x10000; appended to the manager's list.
    explicit MMLogicalSoundChannel(MMSoundManager* manager);
    // Gives up the physical channel; removes the channel from the list.
    virtual ~MMLogicalSoundChannel();
    MMLogicalSoundChannel(const MMLogicalSoundChannel&) = delete;
    MMLogicalSoundChannel& operator=(const MMLogicalSoundChannel&) = delete;

    MMSoundManager* Manager() const { return fManager; }
    // The clock is the stage's Now() from here on (null: the engine clock).
    void SetClockStage(const MMStageBase* stage) { fClockStage = stage; }

    // A sound is current (MMSoundFinishedSemaphore waits for this to clear).
    bool IsPlaying() const override { return fCurrentSet.load(); }
    // A sound is current and loops.
    bool IsLooping() const { return fCurrentSet.load() && fCurrentLoop.load(); }
    // A request for the next Update: it becomes the current sound there,
    // starting at startMs.
    void RequestPlay(int32_t startMs, bool loop);
    // Ends the current sound at once (stopping its buffer) and drops a
    // pending request.
    void Stop();
    // Lets a looping current sound play on to its end.
    void EndLoop();

    int32_t Volume() const { return fVolume; }
    int32_t Pan() const { return fPan; }
    int32_t Pitch() const { return fPitch; }
    // Store the value and apply it to a held physical channel.
    void SetVolume(int32_t volume);
    void SetPan(int32_t pan);
    void SetPitch(int32_t pitch);

    // From the sound manager's Stop and Start: a suspended channel holds no
    // physical channel but keeps its clock.
    void Suspend();
    void Unsuspend() { fSuspendCount -= 1; }
    // From the sound manager's Pause and Resume; the next Update acts on it.
    void PauseOne() { fPauseCount += 1; }
    void ResumeOne() { fPauseCount -= 1; }
    // Every stage tick: ends a finished sound, takes over a pending request,
    // follows the pause count and (re)acquires a physical channel.
    void Update();

    // The current sound's position in ms; 0 when none is current.
    int32_t ElapsedMs() const;

    int32_t SuspendCount() const { return fSuspendCount; }
    int32_t PauseCount() const { return fPauseCount; }
    int32_t ClockState() const { return fClockState; }
    MMPhysicalSoundChannel* Physical() const { return fPhysical.get(); }

protected:
    // Run when a request becomes the current sound.
    virtual void Started() {}
    // A new physical channel for the current sound, or null. The base kind
    // has none.
    virtual MMPhysicalSoundChannel* AcquirePhysical() { return nullptr; }
    virtual bool IsDone();
    // Clears the current record.
    virtual void ResetPlay();
    // Whether the sound has ended when no physical channel is held. The base
    // kind knows no length: never.
    virtual bool IsDoneByTime() { return false; }

    // Gives up the held physical channel, then holds `channel` (owned) when
    // it is prepared or prepares, and applies volume, pan and pitch to it.
    void SetPhysical(MMPhysicalSoundChannel* channel);
    // Brings the clock and the held buffer in line with the pause count.
    void SyncPause();
    // Positions the buffer at ms and sets the clock there.
    void Seek(int32_t ms);
    int32_t Now() const;

private:
    MMSoundManager* fManager; // not owned
    const MMStageBase* fClockStage = nullptr; // not owned
    std::atomic<bool> fCurrentSet{false};
    std::atomic<bool> fCurrentLoop{false};
    int32_t fCurrentTime = 0;
    bool fPendingSet = false;
    bool fPendingLoop = false;
    int32_t fPendingTime = 0;
    std::unique_ptr<MMPhysicalSoundChannel> fPhysical;
    int32_t fPauseCount = 0;
    int32_t fClockState = kMMSoundClockRunning;
    int32_t fSuspendCount = 0;
    int32_t fVolume = 1024;
    int32_t fPan = 0;
    int32_t fPitch = 0x10000;
};

// Plays sounds of the registered collections by identifier: each sound gets
// a new source and a streamed physical channel with a 1500 ms ring, held only
// while it is current. A sound whose source cannot be had (not loadable, or
// already streaming elsewhere) plays silently on the clock for its duration.
class MMGenericSoundChannel : public MMLogicalSoundChannel {
public:
    explicit MMGenericSoundChannel(MMSoundManager* manager) : MMLogicalSoundChannel(manager) {}
    // Gives up the physical channel (stopping its refills), then deletes the
    // source.
    ~MMGenericSoundChannel() override;

    // Requests the handle's sound from its start; an empty handle requests
    // nothing.
    void Play(const MMSoundHandle& sound, bool loop);

    MMSoundID SoundID() const { return fSoundID; }
    int32_t DurationMs() const { return fDuration; }

protected:
    MMPhysicalSoundChannel* AcquirePhysical() override;
    void ResetPlay() override;
    bool IsDoneByTime() override;

private:
    MMSoundID fSoundID = -1;
    int32_t fDuration = 0;
    std::unique_ptr<MMSoundSource> fSource;
};

// Holds a whole sound in a static buffer, acquired at construction. The
// channels of a ring (made from one another) play the same bytes with play
// positions of their own.
class MMArcadeSoundChannel : public MMLogicalSoundChannel {
public:
    // A ring of one; acquires its buffer at once unless suspended.
    MMArcadeSoundChannel(MMSoundManager* manager, const MMSoundHandle& sound);
    // Joins the other's ring directly after it, with its manager and sound.
    explicit MMArcadeSoundChannel(MMArcadeSoundChannel& other);
    // Leaves the ring.
    ~MMArcadeSoundChannel() override;

    void Replay(bool loop) { RequestPlay(0, loop); }

    MMSoundID SoundID() const { return fSoundID; }
    int32_t DurationMs() const { return fDuration; }
    MMArcadeSoundChannel* Next() const { return fNext; }

protected:
    MMPhysicalSoundChannel* AcquirePhysical() override;
    bool IsDoneByTime() override { return fDuration < ElapsedMs(); }

private:
    MMSoundID fSoundID = -1;
    int32_t fDuration = 0;
    MMArcadeSoundChannel* fNext; // the ring, not owned
};

// Plays the first `length` ms of a source it owns from a static buffer,
// acquired at construction.
class MMSpecialSoundChannel : public MMLogicalSoundChannel {
public:
    // Takes the source; acquires its buffer at once unless suspended.
    MMSpecialSoundChannel(MMSoundManager* manager, MMSoundSource* source, int32_t lengthMs);

    void Replay(bool loop) { RequestPlay(0, loop); }

protected:
    MMPhysicalSoundChannel* AcquirePhysical() override;
    bool IsDoneByTime() override { return fLength < ElapsedMs(); }

private:
    int32_t fLength;
    std::unique_ptr<MMSoundSource> fSource;
};

// Plays a source it does not own through a ring buffer of `bufferMs`; the
// sound ends when the source does.
class MMPermanentSoundChannel : public MMLogicalSoundChannel {
public:
    MMPermanentSoundChannel(MMSoundManager* manager, MMSoundSource* source, int32_t bufferMs)
        : MMLogicalSoundChannel(manager), fBufferMs(bufferMs), fSource(source) {}

    void Replay(bool loop) { RequestPlay(0, loop); }

protected:
    MMPhysicalSoundChannel* AcquirePhysical() override = 0;
    bool IsDoneByTime() override { return fSource == nullptr || fSource->AtEnd(); }

    int32_t fBufferMs;
    MMSoundSource* fSource; // not owned
};

// A permanent channel whose ring a refill task keeps filling.
class MMStreamedSoundChannel : public MMPermanentSoundChannel {
public:
    using MMPermanentSoundChannel::MMPermanentSoundChannel;
    // Gives up the physical channel (stopping its refills) first.
    ~MMStreamedSoundChannel() override;

protected:
    MMPhysicalSoundChannel* AcquirePhysical() override;
};

#pragma once
// Physical sound channels: one playback buffer of the sound output together
// with the way it is filled. A single-paged channel holds a whole sound (or
// a fixed length of it) in a static buffer; a permanent channel plays a ring
// buffer that it fills from a sound source; a streamed channel is a
// permanent channel whose ring a pulse task keeps refilling on the sound
// pulse-task thread while it plays. A physical channel converts its logical
// channel's volume, pan and pitch into the buffer's values.
//
// Threads: the stage thread creates, drives and deletes a channel; the sound
// pulse-task thread runs a streamed channel's Refill. Every buffer call and
// every change of the ring's state happens under the channel's lock. Lock
// order: the channel's lock, then the source's (the asynchronous reader's,
// then the sound loader's). The refill task is removed only while the
// channel's lock is NOT held, since removing waits for a running Refill,
// which takes that lock.
//
// Ownership: the logical channel owns its physical channel; a physical
// channel owns its buffer and (streamed) its refill task, never its logical
// channel or its source. Release gives up the buffer before deletion.

#include "engine/MMSoundManager.h"
#include "engine/MMSoundResourceFile.h"
#include "foundation/AFPulseTask.h"
#include "foundation/ALAllocator.h"

#include <cstdint>
#include <memory>

class MMLogicalSoundChannel;
class MMSoundSource;

class MMPhysicalSoundChannel {
public:
    // Format 0, not prepared, no buffer, not paused.
    explicit MMPhysicalSoundChannel(MMLogicalSoundChannel* logical);
    // The buffer is normally released by Release before.
    virtual ~MMPhysicalSoundChannel();
    MMPhysicalSoundChannel(const MMPhysicalSoundChannel&) = delete;
    MMPhysicalSoundChannel& operator=(const MMPhysicalSoundChannel&) = delete;

    // Sets the play position (bytes) and plays from there (looping when
    // WantsLoop) unless paused.
    virtual void SetPosition(int32_t bytes);
    // Lets a looping sound play on to its end.
    virtual void EndLoop() {}
    virtual void Stop();
    virtual void Pause();
    virtual void Resume();
    // Apply the logical channel's pitch, volume and pan.
    virtual void SetFrequency();
    virtual void SetVolume();
    virtual void SetPan();
    // Makes the buffer ready; true when there is one.
    virtual bool Prepare() = 0;
    // Stops what runs on other threads (the refill task).
    virtual void Detach() {}
    virtual bool WantsLoop();

    // prepared = Prepare; the logical channel takes the channel only when true.
    bool PrepareOnce();
    // Detach, then give up the buffer; not prepared any more.
    void Release();
    // False while paused; else whether the buffer is not playing.
    bool IsFinished();

    // The conversions: volume 0..1024 to hundredths of a decibel (0 gives
    // -10000, 1024 gives 0); pan -1024..1024 to hundredths of a decibel
    // (+-1024 give +-10000); rate x pitch (16.16) to a frequency.
    static int32_t VolumeInHundredthsOfDb(int32_t volume);
    static int32_t PanInHundredthsOfDb(int32_t pan);
    static int32_t FrequencyFor(int32_t sampleRate, int32_t pitch);

    MMSoundFormat Format() const { return fFormat; }
    bool IsPrepared() const { return fPrepared; }
    // The buffer, or null (for the channel's own kinds and tests).
    MMSoundBuffer* Buffer() const { return fBuffer.get(); }

protected:
    MMSoundManager* Manager() const;

    MMLogicalSoundChannel* fLogical; // the owner
    MMSoundFormat fFormat;
    bool fPrepared = false;
    ALCriticalSection fLock;
    std::unique_ptr<MMSoundBuffer> fBuffer;
    bool fLoop = false;   // the buffer was last started looping
    bool fPaused = false;
};

class MMSinglePagedPhysicalSoundChannel final : public MMPhysicalSoundChannel {
public:
    // A static buffer of `size` bytes filled from the source (waiting for the
    // data; a short read leaves the rest silent). No buffer without output.
    MMSinglePagedPhysicalSoundChannel(MMLogicalSoundChannel* logical, MMSoundSource* source, int32_t size);
    // The other's bytes in a buffer of their own play position.
    MMSinglePagedPhysicalSoundChannel(MMLogicalSoundChannel* logical, const MMSinglePagedPhysicalSoundChannel& other);

    // Bytes modulo the size when the logical channel loops, else at most
    // the size (the end: nothing plays).
    void SetPosition(int32_t bytes) override;
    void EndLoop() override;
    bool Prepare() override { return fBuffer != nullptr; }

    int32_t Size() const { return fSize; }

private:
    int32_t fSize = 0;
};

class MMPermanentPhysicalSoundChannel : public MMPhysicalSoundChannel {
public:
    // A ring of `ms` milliseconds of the source's format, rounded up to a
    // multiple of 4096 bytes; created by Prepare.
    MMPermanentPhysicalSoundChannel(MMLogicalSoundChannel* logical, MMSoundSource* source, int32_t ms);

    // Fills the whole ring from the (already positioned) source and plays it
    // looping from its start; the argument is not used.
    void SetPosition(int32_t bytes) override;
    void Stop() override;
    bool Prepare() override;
    bool WantsLoop() override { return true; }

    // One refill pass; returns the milliseconds to the next (INT32_MAX: no
    // more). Run by the refill task, or by hand.
    int32_t Refill();

    int32_t RingSize() const { return fRingSize; }
    int32_t FillState() const;
    int32_t WritePosition() const;

protected:
    // Reads the source into the ring from the write position up to target;
    // true when the read delivered all of it.
    bool Fill(int32_t target, bool wait);
    // Writes silence from the write position up to target.
    void FillSilence(int32_t target);

    MMSoundSource* fSource; // not owned
    int32_t fRingSize = 0;
    int32_t fFillState = 0;     // 0 idle, 1 data, 2 data ended, 3 playing out
    int32_t fWritePosition = 0;
    int32_t fEndPosition = 0;
};

class MMStreamedPhysicalSoundChannel;

// Refills a streamed channel on the sound pulse-task thread.
class WinMMStreamedPhysicalSoundChannelTask final : public AFPulseTask {
public:
    explicit WinMMStreamedPhysicalSoundChannelTask(MMStreamedPhysicalSoundChannel* channel) : fChannel(channel) {}
    int32_t Pulse() override;

private:
    MMStreamedPhysicalSoundChannel* fChannel; // not owned
};

class MMStreamedPhysicalSoundChannel final : public MMPermanentPhysicalSoundChannel {
public:
    MMStreamedPhysicalSoundChannel(MMLogicalSoundChannel* logical, MMSoundSource* source, int32_t ms);
    // Removes and deletes the refill task.
    ~MMStreamedPhysicalSoundChannel() override;

    // Seeks the source to `bytes`, fills and plays the ring, and (re)starts
    // the refill task in the sound pulse-task manager.
    void SetPosition(int32_t bytes) override;
    void Detach() override;

    bool HasRefillTask() const { return fRefillTask != nullptr; }

private:
    std::unique_ptr<WinMMStreamedPhysicalSoundChannelTask> fRefillTask;
};

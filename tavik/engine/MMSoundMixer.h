#pragma once
// The first-generation sound service: one global MMSoundMixer owns a wave-out
// device (MMWaveOut), a ring of 12 output buffers and a table of 32 voices,
// and mixes the voices into the buffers in software. Sounds play through
// MMSoundChannel objects, one sound at a time each, optionally looping.
//
// The output format is one byte, fixed at 2: 22050 Hz, 8-bit unsigned mono
// (128 is silence). A buffer holds 2048 bytes (about 93 ms); a streamed
// sound plays through a window of 36864 bytes (1.5 s) refilled from its
// collection. At most 3 voices are heard at once (the newest playing ones);
// the others advance silently and end on time. Buffers go to the device in
// order and come back in order; at most 11 of the 12 are queued at once.
// Without a device the mixer is silent and channels time their sounds by
// their durations.
//
// The application makes the mixer once a sound file is open, calls Start
// then and when it resumes, Stop when it pauses and before the sound files
// close, and Update once per tick; MMSoundBusyTask fills the buffers from the
// busy-task list on every tick and during long operations.
//
// Threads: the main loop's thread only; the device is polled, never called
// back. Ownership: the mixer owns the device, the buffers and the streaming
// windows; channels belong to their makers and register with the mixer.

#include "foundation/MMSemaphore.h"
#include "tavik/engine/MMBusyTaskList.h"
#include "tavik/engine/MMResourceCollection.h"
#include "tavik/engine/MMWaveOut.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class MMSoundLoader;
class MMSoundMixer;

inline constexpr uint8_t kOutputFormat = 2;
inline constexpr int32_t kOutputBufferCount = 12;
inline constexpr int32_t kVoiceCount = 32;
inline constexpr int32_t kVoicesHeard = 3;

// Voice flags.
inline constexpr uint8_t kVoiceAllocated = 0x80;
inline constexpr uint8_t kVoicePlaying = 0x01;
inline constexpr uint8_t kVoiceLooping = 0x02;
inline constexpr uint8_t kVoiceFinished = 0x04;

// The sound reference of a first-generation sound id, on its loader.
MMResourceReference SoundReferenceFromID(int32_t id);

// A lightweight thread waits for a channel to fall silent through the
// foundation's MMSoundFinishedSemaphore, which asks IsPlaying.
class MMSoundChannel : public MMSoundChannelState {
public:
    // Registers with the global mixer (disabled when the mixer is).
    explicit MMSoundChannel(const char* name);
    virtual ~MMSoundChannel();
    MMSoundChannel(const MMSoundChannel&) = delete;
    MMSoundChannel& operator=(const MMSoundChannel&) = delete;

    // The sound starts at the next Update.
    void Queue(const MMResourceReference& sound, bool loop);
    // The sound becomes current at once.
    void PlayNow(const MMResourceReference& sound, bool loop);
    // Releases the voice and forgets the current sound (a queued one stays).
    void Stop();
    void StopLooping();
    void Pause();
    void Resume();
    void Enable() { fEnabled = 1; }
    void Disable() { fEnabled = 0; }
    void PushPause();
    void PopPause();

    // 0 while a sound is queued, INT_MAX without a current sound, else the
    // time since the start.
    int32_t ElapsedMs() const;
    bool IsFinished() const;

    void SetVolume(int32_t volume) { fVolume = volume; }
    void SetPan(int32_t pan) { fPan = pan; }
    void SetPitch(int32_t pitch) { fPitch = pitch; }

    // Copies the current sound from the read position into destination (at
    // most maximum bytes, wrapping when looping), fills the rest with
    // silence (counted as delivered with countSilence); true when the read
    // position reached the sound's end.
    virtual bool ReadSamples(uint8_t* destination, int32_t maximum, int32_t* delivered, bool countSilence);

    // A sound is queued or current.
    bool IsPlaying() const override { return !fQueued.IsEmpty() || !fCurrent.IsEmpty(); }

    bool IsEnabled() const { return fEnabled != 0; }
    int16_t PauseCount() const { return fPauseCount; }
    int16_t Voice() const { return fVoice; }
    const MMResourceReference& CurrentSound() const { return fCurrent; }
    const char* Name() const { return fName; }

private:
    friend class MMSoundMixer;

    MMSoundLoader* Loader() const;

    const char* fName;
    int32_t fEnabled = 1;
    int16_t fPauseCount = 0;
    MMResourceReference fQueued;
    int32_t fQueuedLoop = 0;
    MMResourceReference fCurrent;
    int32_t fLoop = 0;
    int32_t fPaused = 0;
    int32_t fStartTime = 0;
    int32_t fEndTime = 0;
    int32_t fPauseStart = 0;
    int32_t fVoiceActive = 0;
    int32_t fReadPosition = 0;
    int32_t fVolume = INT_MAX;
    int32_t fPan = 0;
    int32_t fPitch = 0x10000;
    int32_t fFillPosition = 0;
    int32_t fDataLength = 0;
    int32_t fStreamed = 0;
    int16_t fVoice = -1;
    uint8_t* fData = nullptr;
    const uint8_t* fLockedBlock = nullptr;
};

class MMSoundMixer {
public:
    MMSoundMixer();
    ~MMSoundMixer();
    MMSoundMixer(const MMSoundMixer&) = delete;
    MMSoundMixer& operator=(const MMSoundMixer&) = delete;

    // The global mixer (null when none is made); the application sets it.
    static MMSoundMixer* Global();
    static void SetGlobal(MMSoundMixer* mixer);

    void Start();
    void Stop();
    void Update();
    // Pauses every channel (one more pause count each) and closes the device;
    // ResumeDevice reopens it and takes those pauses back. A resume without
    // a suspension does nothing, so it cannot undo another pause.
    void SuspendDevice();
    void ResumeDevice();
    // A nested pause of every channel, the device left open; channels made
    // meanwhile start with the current depth. ResumeAll beyond the depth
    // does nothing.
    void PauseAll();
    void ResumeAll();
    void FillBuffers(int32_t ms);
    int32_t LatencyMs() const;
    void AddChannel(MMSoundChannel* channel);
    void RemoveChannel(MMSoundChannel* channel);

    bool IsEnabled() const { return fEnabled != 0; }
    // The device, or null while closed or absent.
    MMWaveOut* Device() const { return fDevice.get(); }
    int16_t WriteIndex() const { return fWriteIndex; }
    int16_t OldestIndex() const { return fOldestIndex; }
    int32_t QueuedBytes() const { return fQueuedBytes; }
    int32_t BufferSize() const { return fBufferSize; }
    const MMWaveHeader& Header(int32_t i) const { return fHeaders[static_cast<size_t>(i)]; }
    uint8_t VoiceFlags(int32_t voice) const { return fVoiceFlags[static_cast<size_t>(voice)]; }
    int32_t VoicePosition(int32_t voice) const { return fVoicePosition[static_cast<size_t>(voice)]; }

private:
    friend class MMSoundChannel;

    class BusyTask : public MMBusyTask {
    public:
        explicit BusyTask(MMSoundMixer& mixer) : fMixer(mixer) {}
        void Step(int32_t ms) override { fMixer.FillBuffers(ms); }

    private:
        MMSoundMixer& fMixer;
    };

    void OpenDevice();
    void CloseDevice();
    void StartVoice(MMSoundChannel& channel);
    void ReleaseVoice(MMSoundChannel& channel);
    void RestartLooping(MMSoundChannel& channel);
    void UpdateChannel(MMSoundChannel& channel);
    void Refill(MMSoundChannel& channel);
    // Mixes into the buffer; the bytes mixed (0: nothing playing).
    int32_t MixBuffer(MMWaveHeader& header);
    void SetTimes(MMSoundChannel& channel);

    int16_t fPauseDepth = 0;
    int16_t fSuspendDepth = 0;
    int32_t fEnabled = 0;
    std::vector<MMSoundChannel*> fChannels;
    std::unique_ptr<MMWaveOut> fDevice;
    std::array<std::vector<uint8_t>, kOutputBufferCount> fBuffers;
    int16_t fWriteIndex = 0;
    int16_t fOldestIndex = 0;
    std::array<MMWaveHeader, kOutputBufferCount> fHeaders{};
    int32_t fQueuedBytes = 0;
    int32_t fBytesPerSecond = 0;
    int32_t fBufferSize = 0;
    int32_t fWindowSize = 0;

    std::array<uint8_t*, kVoiceCount> fVoiceData{};
    std::array<int32_t, kVoiceCount> fVoicePosition{};
    std::array<int32_t, kVoiceCount> fVoiceEnd{};
    std::array<uint8_t, kVoiceCount> fVoiceFlags{};
    std::vector<int16_t> fVoiceList; // newest first

    BusyTask fBusyTask;
};

} // namespace tavik

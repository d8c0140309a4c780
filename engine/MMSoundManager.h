#pragma once
// The sound manager: the stage's one owner of the sound output. It opens the
// output (the platform mixer with its device) while sound is started, sets
// the mix to the primary sound format, creates and duplicates the playback
// buffers of the physical channels, keeps the list of all logical channels
// and broadcasts start, stop, pause, resume and the per-tick update to them.
// Where the platform reports no output (no device, no sound server), every
// buffer request gives none: the channels stay silent and run on their
// clocks, and nothing is reported.
//
// Threads: every operation runs on the stage thread; the channel list is not
// locked. The buffers it hands out are then used under each physical
// channel's lock (MMPhysicalSoundChannel.h).
//
// Ownership: the stage owns the manager; the manager owns the output while
// sound is started. Logical channels add and remove themselves; the list does
// not own them. The caller of CreateBuffer and DuplicateBuffer owns the
// buffer and releases it before the manager's Stop gives up the output.

#include "engine/MMSoundResourceFile.h"
#include "foundation/UUList.h"
#include "platform/Message.h"
#include "platform/SoundOutput.h"

#include <cstdint>
#include <memory>

class MMLogicalSoundChannel;

using MMSoundBuffer = plat::SoundBuffer;

// The format the mix is made in, process-wide. 10 (22050 Hz, 16-bit, mono)
// until the program's entry sets it, to 26 (stereo), before anything else.
extern MMSoundFormat MMPrimarySoundFormat;

// Buffer flags. Every buffer can change its frequency, pan and volume; a
// static buffer holds a whole sound.
inline constexpr uint32_t kDSBCapsStatic = 0x2;
inline constexpr uint32_t kDSBCapsCtrlAll = 0xE0;

// The platform's layout of a sound format code.
plat::SoundFormat MMPlatformSoundFormat(MMSoundFormat format);

class MMSoundManager {
public:
    // Stopped (stop count 1), not paused, no channels, no output yet.
    explicit MMSoundManager(plat::WindowHandle window);
    // Empties the list (its channels must already be gone); gives up the
    // output if Stop was not called.
    virtual ~MMSoundManager();
    MMSoundManager(const MMSoundManager&) = delete;
    MMSoundManager& operator=(const MMSoundManager&) = delete;

    // Every channel gives up its physical channel (Suspend); then, when sound
    // was started, the output is closed. Returns the new stop count.
    virtual int32_t Stop();
    // The stop count goes down by one; when it reaches 0 the output is opened;
    // then every channel's Unsuspend. Returns the new stop count.
    virtual int32_t Start();
    virtual void Pause();
    // Returns the new pause count.
    virtual int32_t Resume();
    // Every channel's Update, in list order (every stage tick).
    virtual void Update();
    virtual void StopSound() { Stop(); }
    virtual void StartSound() { Start(); }

    // A buffer of `size` bytes in `format` (flags: kDSBCapsStatic or 0);
    // none without an output, or when the output refuses it.
    std::unique_ptr<MMSoundBuffer> CreateBuffer(MMSoundFormat format, int32_t size, uint32_t flags);
    // A buffer sharing the other's bytes with its own play position; none
    // without an output.
    std::unique_ptr<MMSoundBuffer> DuplicateBuffer(const MMSoundBuffer& buffer);

    // The logical channels, in order of creation (they add and remove
    // themselves).
    UUList<MMLogicalSoundChannel*>& Channels() { return fChannels; }
    int32_t StopCount() const { return fStopCount; }
    int32_t PauseCount() const { return fPauseCount; }
    plat::WindowHandle Window() const { return fWindow; }
    // The open output, or null: tests drive its clock through it.
    plat::SoundOutput* Output() const { return fOutput.get(); }

private:
    // Opens the output in the primary format; none when the platform has none.
    void CreateDirectSound();

    int32_t fStopCount = 1;
    int32_t fPauseCount = 0;
    UUList<MMLogicalSoundChannel*> fChannels;
    plat::WindowHandle fWindow;
    std::unique_ptr<plat::SoundOutput> fOutput;
};

// The system's wave-out volume, 0..1024: the lowest left level of all
// devices whose volume can be read (0xFFFF when none), shifted down by 6;
// 1023 reads as 1024.
int32_t MMGetSystemVolume();
// Sets every device's volume, both sides, to v (0..1024; 1024 counts as 1023)
// widened to 16 bits.
void MMSetSystemVolume(int32_t v);

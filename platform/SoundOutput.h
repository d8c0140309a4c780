#pragma once
// Sound output: sound buffers with their own play cursor, volume, pan,
// frequency and looping, mixed by one software mixer of our own into the
// primary format (normally 22050 Hz, 16-bit, stereo) and handed to a sink.
//
// Sinks: the audio device (a sound server through Qt Multimedia), a WAV file
// that captures the mix (for tests), or none. Which one Open picks is set by
// the environment:
//   PC_SOUND_OUTPUT unset or "device"  the audio device; none without one
//   PC_SOUND_OUTPUT "none"             no output at all
//   PC_SOUND_OUTPUT "wav:<path>"       capture the mix into the WAV file <path>
//   PC_SOUND_CLOCK "hand"              (capture only) nothing is mixed until
//                                      Mix is called, so a test decides when
//                                      time passes; otherwise the capture is
//                                      mixed in real time by a thread of its own
// The device pulls the mix on a thread of its own, in real time.
//
// Threads: every operation of SoundOutput and SoundBuffer may be called from
// any thread; one lock inside the mixer guards every buffer and the mix.
//
// Ownership: Open's caller owns the output; CreateBuffer's and
// DuplicateBuffer's callers own the buffers. A buffer keeps the mixer's state
// alive, so it may outlive its output (it then plays nowhere). Duplicates
// share the bytes of their original, which live as long as any of them.

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// PCM layout of a buffer or of the mix: 8-bit samples are unsigned, 16-bit
// samples signed little-endian; channels are interleaved.
struct SoundFormat {
    int32_t channels = 2;        // 1 or 2
    int32_t sampleRate = 22050;  // frames per second
    int32_t bitsPerSample = 16;  // 8 or 16

    int32_t BlockAlign() const { return channels * (bitsPerSample / 8); }
    bool IsValid() const {
        return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) &&
               sampleRate >= kMinFrequency && sampleRate <= kMaxFrequency;
    }

    static constexpr int32_t kMinFrequency = 100;
    static constexpr int32_t kMaxFrequency = 200000;
};

// Volume is in hundredths of a decibel: 0 is full level, -10000 silence.
// Pan is in hundredths of a decibel taken off one side: positive values lower
// the left channel, negative values the right, +-10000 silence that side.
inline constexpr int32_t kSoundVolumeMax = 0;
inline constexpr int32_t kSoundVolumeMin = -10000;
inline constexpr int32_t kSoundPanLeft = -10000;
inline constexpr int32_t kSoundPanRight = 10000;

// Bits of SoundBuffer::Status.
inline constexpr uint32_t kSoundStatusPlaying = 1;
inline constexpr uint32_t kSoundStatusLooping = 4;

namespace sound_detail {
struct Mixer;
struct BufferState;

// A sink that pulls the mix on its own (the device). Deleting it stops the
// pulling before it returns.
class DeviceSink {
public:
    virtual ~DeviceSink() = default;
};
// Mixes `frames` frames of the primary format into `out` (16-bit,
// interleaved) and advances every playing buffer: what a sink calls.
void MixInto(Mixer& mixer, int16_t* out, int32_t frames);
// Starts the audio device pulling from the mixer; null when there is no
// device or sound server. Defined by the device backend.
std::unique_ptr<DeviceSink> OpenDeviceSink(std::shared_ptr<Mixer> mixer, const SoundFormat& primary);
} // namespace sound_detail

// One buffer of PCM bytes. Its play cursor counts bytes from the start; a
// buffer that plays once stops at its end and its cursor returns to 0; one
// that loops goes round from its end to its start.
class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    const SoundFormat& Format() const;
    int32_t Size() const;

    // Gives a region of `bytes` bytes from `offset` to write into (one region;
    // it ends at the buffer's end at the latest). The region holds the
    // buffer's present bytes; Unlock writes back the first `written` bytes.
    // False, with nothing locked, for an offset outside the buffer, a count
    // not above 0, or while another region is locked.
    bool Lock(int32_t offset, int32_t bytes, void** region, int32_t* length);
    void Unlock(int32_t written);

    // Starts playing from the play cursor, once or looping.
    void Play(bool looping);
    // Stops; the cursor stays where it is.
    void Stop();
    uint32_t Status() const;

    int32_t CurrentPosition() const;
    // Moves the cursor (bytes, rounded down to a whole frame); false, and no
    // change, outside the buffer.
    bool SetCurrentPosition(int32_t bytes);

    // Each setter holds the value inside its range and reports false, with no
    // change, for a value outside it.
    bool SetVolume(int32_t hundredthsOfDb);
    bool SetPan(int32_t hundredthsOfDb);
    // Frames per second at which the buffer is played (its format's rate
    // plays it at its own pitch).
    bool SetFrequency(int32_t framesPerSecond);
    int32_t Volume() const;
    int32_t Pan() const;
    int32_t Frequency() const;

private:
    friend class SoundOutput;
    explicit SoundBuffer(std::shared_ptr<sound_detail::Mixer> mixer,
                         std::unique_ptr<sound_detail::BufferState> state);

    std::shared_ptr<sound_detail::Mixer> fMixer;
    std::unique_ptr<sound_detail::BufferState> fState;
};

// The mixer and its sink.
class SoundOutput {
public:
    enum class Clocking { kRealTime, kByHand };

    // The output the environment asks for (see above); null when there is
    // none (no device, no server, or PC_SOUND_OUTPUT=none).
    static std::unique_ptr<SoundOutput> Open(const SoundFormat& primary);
    // Captures the mix into a WAV file of the primary format; null when the
    // file cannot be created or the format is not valid. The file's header is
    // brought up to date after every mix, so it can be read while the output
    // is open.
    static std::unique_ptr<SoundOutput> OpenCapture(const std::string& path, const SoundFormat& primary,
                                                    Clocking clocking);
    // The audio device; null when there is no device or sound server.
    static std::unique_ptr<SoundOutput> OpenDevice(const SoundFormat& primary);

    // Stops the sink (the device or the capture thread), then closes the file.
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    const SoundFormat& Format() const;
    Clocking GetClocking() const;
    // Mixes `frames` frames of the primary format and hands them to the sink;
    // only for an output clocked by hand (does nothing otherwise).
    void Mix(int32_t frames);
    // Frames mixed since the output was opened.
    int64_t FramesMixed() const;

    // A new buffer, silent (zero bytes; 128 for 8-bit), stopped, cursor 0,
    // volume 0, pan 0, frequency = the format's rate. Null for a format that
    // is not valid or a size below one frame (a partial last frame is kept
    // but never played).
    std::unique_ptr<SoundBuffer> CreateBuffer(const SoundFormat& format, int32_t bytes);
    // A buffer that shares the other's bytes, with its own cursor, status,
    // volume, pan and frequency (those start as in CreateBuffer).
    std::unique_ptr<SoundBuffer> DuplicateBuffer(const SoundBuffer& other);

private:
    struct Impl;
    explicit SoundOutput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> fImpl;
};

// The volume word of the wave-out devices: low 16 bits the left level, high
// 16 bits the right (0 to 0xFFFF, linear). The mixer scales its output by
// these levels. There is one device, present whether or not a sink exists.
int32_t SoundDeviceCount();
bool GetSoundDeviceVolume(int32_t device, uint32_t* volume);
bool SetSoundDeviceVolume(int32_t device, uint32_t volume);

} // namespace plat

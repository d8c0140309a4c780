/*
 * Mixes playing sound buffers into 16-bit output, which goes either to an audio device or to a WAV
 * file. A SoundOutput owns the sink and shares a Mixer with its SoundBuffers; each buffer
 * registers its state there while it lives. MixInto pulls a block of frames: it adds up the
 * playing buffers, applies the device volume, clips and counts the frames. It is driven by a clock
 * thread or by calls to Mix when capturing, while a device sink is handed the mixer. The mixer's
 * lock guards the buffers' changing state, so their methods may be called while mixing goes on.
 */
#include "platform/SoundOutput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

namespace sound_detail {

// The state of one buffer, guarded by its mixer's lock (the bytes included).
struct BufferState {
    std::shared_ptr<std::vector<uint8_t>> data; // shared with duplicates
    SoundFormat format;
    // frameCount is this divided by the frame size, rounded down: 10 bytes of 4-byte frames make 2
    // frames.
    int32_t size = 0;       // bytes; a partial frame at the end is never played
    int32_t frameCount = 0;

    // Play cursor: a whole frame and a fraction of one in units of 2^-32, so
    // that any frequency ratio advances it exactly and the same way every run.
    int64_t frame = 0;
    uint32_t fraction = 0;
    bool playing = false;
    bool looping = false;
    int32_t volume = 0;
    int32_t pan = 0;
    int32_t frequency = 0;

    // While this is set, lockRegion must not be resized or reassigned, since the caller of Lock
    // holds a pointer into it.
    bool locked = false;
    int32_t lockOffset = 0;
    std::vector<uint8_t> lockRegion;
};

// Held by shared pointer from the output and its buffers, so a buffer may outlive the output it
// was made from.
struct Mixer {
    explicit Mixer(const SoundFormat& primaryFormat) : primary(primaryFormat) {}

    std::mutex lock;
    SoundFormat primary;
    std::vector<BufferState*> buffers; // the live buffers, not owned
    int64_t framesMixed = 0;
    std::vector<int32_t> accumulator;  // left, right per frame
};

} // namespace sound_detail

using sound_detail::BufferState;
using sound_detail::Mixer;

namespace {

// The one wave-out device's volume word: left level low, right level high.
std::atomic<uint32_t> gDeviceVolume{0xFFFFFFFFu};

// Hundredths of a decibel to a linear factor; the bottom of the range is
// silence rather than 1/100000.
double GainOf(int32_t hundredthsOfDb) {
    if (hundredthsOfDb <= kSoundVolumeMin) {
        return 0.0;
    }
    // Dividing by 100 gives decibels and by 20 the exponent of an amplitude ratio, hence 2000:
    // -600 gives 10 to the power -0.3, about 0.5.
    return std::pow(10.0, hundredthsOfDb / 2000.0);
}

// Reads one frame as 16-bit left and right values.
void ReadFrame(const BufferState& b, const uint8_t* bytes, int64_t frame, int32_t* left, int32_t* right) {
    const uint8_t* p = bytes + frame * b.format.BlockAlign();
    auto sample = [&](int index) -> int32_t {
        // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        if (b.format.bitsPerSample == 8) {
            return (static_cast<int32_t>(p[index]) - 128) * 256;
        }
        // Little-endian; the cast to int16_t restores the sign, so the bytes 00 80 give -32768.
        return static_cast<int16_t>(static_cast<uint16_t>(p[2 * index] | (p[2 * index + 1] << 8)));
    };
    *left = sample(0);
    *right = b.format.channels == 2 ? sample(1) : *left;
}

// Adds `frames` frames of one playing buffer to the accumulator and moves its
// cursor; a buffer that plays once stops at its end with its cursor at 0.
void MixBuffer(BufferState& b, int32_t outputRate, int32_t* acc, int32_t frames) {
    double gain = GainOf(b.volume);
    // Pan weakens the opposite side and leaves the near one at full gain: a pan of 600 multiplies
    // the left by about 0.5, and -600 does so to the right.
    double leftGain = gain * (b.pan > 0 ? GainOf(-b.pan) : 1.0);
    double rightGain = gain * (b.pan < 0 ? GainOf(b.pan) : 1.0);
    // Source frames per output frame, with 32 fractional bits. A buffer at 22050 in a 44100 output
    // gets 0x80000000, half a frame, so each source frame is used twice; no interpolation is done.
    const uint64_t step = (static_cast<uint64_t>(b.frequency) << 32) / static_cast<uint64_t>(outputRate);
    const uint8_t* bytes = b.data->data();
    for (int32_t i = 0; i < frames; ++i) {
        if (b.frame >= b.frameCount) {
            if (b.looping) {
                // The remainder keeps the overshoot of a step that jumped past the end: frame 9 of
                // 8 goes on at 1, where a reset to 0 would shift the loop's timing. CreateBuffer
                // ensures at least one frame, so the divisor is not zero.
                b.frame %= b.frameCount;
            } else {
                b.playing = false;
                b.frame = 0;
                b.fraction = 0;
                return;
            }
        }
        int32_t left = 0;
        int32_t right = 0;
        ReadFrame(b, bytes, b.frame, &left, &right);
        acc[2 * i] += static_cast<int32_t>(std::lround(left * leftGain));
        acc[2 * i + 1] += static_cast<int32_t>(std::lround(right * rightGain));

        // Added in 64 bits so that the carry survives in bit 32: 0x80000000 twice gives a carry of
        // 1 into the frame and a fraction of 0.
        uint64_t fraction = static_cast<uint64_t>(b.fraction) + (step & 0xFFFFFFFFu);
        b.frame += static_cast<int64_t>(step >> 32) + static_cast<int64_t>(fraction >> 32);
        b.fraction = static_cast<uint32_t>(fraction);
    }
    // A buffer that reached its end in the last frame stops now, not at the
    // next mix, so its status says so at once.
    if (b.frame >= b.frameCount) {
        if (b.looping) {
            b.frame %= b.frameCount;
        } else {
            b.playing = false;
            b.frame = 0;
            b.fraction = 0;
        }
    }
}

// Limits instead of wrapping: a sum of 40000 becomes 32767, where a plain cast would turn it
// negative.
int16_t Clip(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Low half first, so 0x12345678 is stored as 78 56 34 12 whatever the byte order of the machine.
void PutLe32(uint8_t* p, uint32_t v) {
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

// Appends the mix to a WAV file (PCM, 16-bit, the primary's channels and
// rate) and keeps its header's sizes up to date.
class WavCapture {
public:
    static std::unique_ptr<WavCapture> Create(const std::string& path, const SoundFormat& format) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            return nullptr;
        }
        auto capture = std::unique_ptr<WavCapture>(new WavCapture(file, format));
        // On failure the unique_ptr destroys the capture, and its destructor closes the file.
        if (!capture->WriteHeader()) {
            return nullptr;
        }
        return capture;
    }
    ~WavCapture() { std::fclose(fFile); }

    // The count is in samples, not frames: one stereo frame counts as 2.
    void Append(const int16_t* samples, int32_t count) {
        std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
        for (int32_t i = 0; i < count; ++i) {
            PutLe16(&bytes[2 * static_cast<size_t>(i)], static_cast<uint16_t>(samples[i]));
        }
        // The seek is needed because WriteHeader leaves the position just behind the header. The
        // size grows only when the whole block was written.
        if (std::fseek(fFile, 0, SEEK_END) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), fFile) == bytes.size()) {
            fDataBytes += static_cast<uint32_t>(bytes.size());
        }
        WriteHeader();
    }

private:
    WavCapture(std::FILE* file, const SoundFormat& format) : fFile(file), fFormat(format) {}

    // Rewrites all 44 bytes at the start of the file and flushes, so the sizes are brought up to
    // date after each block and not just at closing.
    bool WriteHeader() {
        uint8_t h[44] = {};
        // Two bytes per sample whatever the primary's own sample size, since the mix is 16-bit.
        // Stereo at 44100 gives 4 bytes per frame and 176400 per second.
        const uint32_t blockAlign = static_cast<uint32_t>(fFormat.channels) * 2;
        std::memcpy(h, "RIFF", 4);
        // The RIFF size leaves out the 8 bytes of its own tag and size field, so the 44-byte
        // header counts as 36.
        PutLe32(h + 4, 36 + fDataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLe32(h + 16, 16);
        PutLe16(h + 20, 1);
        PutLe16(h + 22, static_cast<uint32_t>(fFormat.channels));
        PutLe32(h + 24, static_cast<uint32_t>(fFormat.sampleRate));
        PutLe32(h + 28, static_cast<uint32_t>(fFormat.sampleRate) * blockAlign);
        PutLe16(h + 32, blockAlign);
        PutLe16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        PutLe32(h + 40, fDataBytes);
        // The flush below runs even if this write failed; ok carries the failure through to the
        // result.
        bool ok = std::fseek(fFile, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, fFile) == sizeof h;
        return std::fflush(fFile) == 0 && ok;
    }

    std::FILE* fFile;
    SoundFormat fFormat;
    uint32_t fDataBytes = 0;
};

} // namespace

// The output must have room for frames times the primary's channel count. Buffers are summed at
// full width first and clipped once at the end, so loud buffers that cancel each other out are not
// distorted.
void sound_detail::MixInto(Mixer& mixer, int16_t* out, int32_t frames) {
    if (frames <= 0) {
        return;
    }
    std::lock_guard guard(mixer.lock);
    // Sets every slot to zero, so with no buffer playing the block comes out silent. There are two
    // slots per frame even for a mono primary.
    mixer.accumulator.assign(static_cast<size_t>(frames) * 2, 0);
    for (BufferState* b : mixer.buffers) {
        if (b->playing) {
            MixBuffer(*b, mixer.primary.sampleRate, mixer.accumulator.data(), frames);
        }
    }
    // Read once per block, so all its frames use the same level for each side.
    const uint32_t volume = gDeviceVolume.load(std::memory_order_relaxed);
    const int64_t leftLevel = volume & 0xFFFF;
    const int64_t rightLevel = volume >> 16;
    for (int32_t i = 0; i < frames; ++i) {
        // A level of 0xFFFF leaves the sample unchanged and 0x8000 roughly halves it. The product
        // is taken in 64 bits, as two full-scale buffers times the level would overflow 32.
        int64_t left = mixer.accumulator[2 * static_cast<size_t>(i)] * leftLevel / 0xFFFF;
        int64_t right = mixer.accumulator[2 * static_cast<size_t>(i) + 1] * rightLevel / 0xFFFF;
        if (mixer.primary.channels == 2) {
            out[2 * i] = Clip(left);
            out[2 * i + 1] = Clip(right);
        } else {
            // Averages the sides for a mono primary: 20000 and 10000 give 15000.
            out[i] = Clip((left + right) / 2);
        }
    }
    // Counts output frames, silent ones included, whatever the rates of the buffers.
    mixer.framesMixed += frames;
}

// ----------------------------------------------------------------------------
// SoundOutput

struct SoundOutput::Impl {
    std::shared_ptr<Mixer> mixer;
    Clocking clocking = Clocking::kByHand;
    std::unique_ptr<WavCapture> capture;
    std::unique_ptr<sound_detail::DeviceSink> device;

    // The real-time capture thread.
    std::thread thread;
    std::mutex threadLock;
    std::condition_variable wake;
    bool stopping = false;

    void MixToCapture(int32_t frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * static_cast<size_t>(mixer->primary.channels));
        MixInto(*mixer, out.data(), frames);
        capture->Append(out.data(), static_cast<int32_t>(out.size()));
    }

    // Mixes whatever the wall clock says is due, every 10 ms.
    void RunCaptureClock() {
        // Due frames are reckoned from this fixed start instead of being added up per wake, so
        // late wakes and rounding do not build up into drift.
        const auto start = std::chrono::steady_clock::now();
        int64_t done = 0;
        std::unique_lock hold(threadLock);
        while (!stopping) {
            // Releases threadLock while waiting. An early wake does no harm, because the clock and
            // not the wake decides how much is mixed.
            wake.wait_for(hold, std::chrono::milliseconds(10));
            auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            // At 44100, 10 ms make 441 frames due and 25 ms make 1102, so the second pass mixes
            // 661.
            int64_t due = elapsed.count() * mixer->primary.sampleRate / 1000000;
            if (due > done) {
                // One pass mixes at most a second of sound, which bounds the block after a long
                // stall. Setting done to due afterwards skips the remainder.
                MixToCapture(static_cast<int32_t>(std::min<int64_t>(due - done, mixer->primary.sampleRate)));
                done = due;
            }
        }
    }
};

SoundOutput::SoundOutput(std::unique_ptr<Impl> impl) : fImpl(std::move(impl)) {}

SoundOutput::~SoundOutput() {
    // Only a real-time capture has a thread. It must be joined before the capture is reset,
    // because it writes to that file.
    if (fImpl->thread.joinable()) {
        {
            // Set under the lock so that the thread cannot miss it between testing the flag and
            // starting to wait. The lock is let go before join, or the thread could not finish its
            // wait.
            std::lock_guard guard(fImpl->threadLock);
            fImpl->stopping = true;
        }
        fImpl->wake.notify_all();
        fImpl->thread.join();
    }
    fImpl->device.reset();
    fImpl->capture.reset();
}

std::unique_ptr<SoundOutput> SoundOutput::Open(const SoundFormat& primary) {
    const char* output = std::getenv("PC_SOUND_OUTPUT");
    std::string choice = output != nullptr ? output : "";
    // A null result is an ordinary outcome here, so callers must be able to go on without sound.
    if (choice == "none") {
        return nullptr;
    }
    // The rest after the four-character prefix is the path, so wav:/tmp/a.wav writes /tmp/a.wav.
    // An empty path makes OpenCapture return null.
    if (choice.rfind("wav:", 0) == 0) {
        const char* clock = std::getenv("PC_SOUND_CLOCK");
        bool byHand = clock != nullptr && std::strcmp(clock, "hand") == 0;
        return OpenCapture(choice.substr(4), primary, byHand ? Clocking::kByHand : Clocking::kRealTime);
    }
    return OpenDevice(primary);
}

std::unique_ptr<SoundOutput> SoundOutput::OpenCapture(const std::string& path, const SoundFormat& primary,
                                                      Clocking clocking) {
    if (!primary.IsValid() || path.empty()) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->mixer = std::make_shared<Mixer>(primary);
    impl->clocking = clocking;
    impl->capture = WavCapture::Create(path, primary);
    if (!impl->capture) {
        return nullptr;
    }
    std::unique_ptr<SoundOutput> output(new SoundOutput(std::move(impl)));
    if (clocking == Clocking::kRealTime) {
        // The thread keeps a plain pointer to the Impl, which stays valid because the Impl is on
        // the heap and the destructor joins the thread before freeing it.
        Impl* state = output->fImpl.get();
        state->thread = std::thread([state] { state->RunCaptureClock(); });
    }
    return output;
}

std::unique_ptr<SoundOutput> SoundOutput::OpenDevice(const SoundFormat& primary) {
    if (!primary.IsValid()) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->mixer = std::make_shared<Mixer>(primary);
    impl->clocking = Clocking::kRealTime;
    impl->device = sound_detail::OpenDeviceSink(impl->mixer, primary);
    if (!impl->device) {
        return nullptr;
    }
    return std::unique_ptr<SoundOutput>(new SoundOutput(std::move(impl)));
}

const SoundFormat& SoundOutput::Format() const { return fImpl->mixer->primary; }

SoundOutput::Clocking SoundOutput::GetClocking() const { return fImpl->clocking; }

void SoundOutput::Mix(int32_t frames) {
    // Frames are mixed on request for a hand-clocked capture only; with a real-time clock the call
    // does nothing.
    if (fImpl->clocking != Clocking::kByHand || !fImpl->capture || frames <= 0) {
        return;
    }
    fImpl->MixToCapture(frames);
}

int64_t SoundOutput::FramesMixed() const {
    std::lock_guard guard(fImpl->mixer->lock);
    return fImpl->mixer->framesMixed;
}

std::unique_ptr<SoundBuffer> SoundOutput::CreateBuffer(const SoundFormat& format, int32_t bytes) {
    // At least one whole frame is required, which MixBuffer relies on when it wraps a looping
    // cursor.
    if (!format.IsValid() || bytes < format.BlockAlign()) {
        return nullptr;
    }
    auto state = std::make_unique<BufferState>();
    // Starts out silent: that is 128 for unsigned 8-bit samples and 0 for 16-bit ones.
    state->data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(bytes),
                                                         format.bitsPerSample == 8 ? 128 : 0);
    state->format = format;
    state->size = bytes;
    state->frameCount = bytes / format.BlockAlign();
    state->frequency = format.sampleRate;
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(fImpl->mixer, std::move(state)));
}

std::unique_ptr<SoundBuffer> SoundOutput::DuplicateBuffer(const SoundBuffer& other) {
    auto state = std::make_unique<BufferState>();
    {
        // This scope must close before the SoundBuffer is made: its constructor takes the mixer's
        // lock, which is the same non-recursive mutex when both buffers belong to one output.
        std::lock_guard guard(other.fMixer->lock);
        // The samples are shared, not copied, so writing to either buffer changes both. Cursor,
        // volume and pan start at their defaults, and the frequency goes back to the format's
        // rate.
        state->data = other.fState->data;
        state->format = other.fState->format;
        state->size = other.fState->size;
        state->frameCount = other.fState->frameCount;
        state->frequency = state->format.sampleRate;
    }
    // The duplicate plays in the mixer of this output.
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(fImpl->mixer, std::move(state)));
}

// ----------------------------------------------------------------------------
// SoundBuffer

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, std::unique_ptr<BufferState> state)
    : fMixer(std::move(mixer)), fState(std::move(state)) {
    std::lock_guard guard(fMixer->lock);
    fMixer->buffers.push_back(fState.get());
}

SoundBuffer::~SoundBuffer() {
    // The state leaves the list under the lock before fState is freed, so MixInto cannot meet a
    // dangling pointer.
    std::lock_guard guard(fMixer->lock);
    auto& list = fMixer->buffers;
    list.erase(std::remove(list.begin(), list.end(), fState.get()), list.end());
}

const SoundFormat& SoundBuffer::Format() const { return fState->format; }

int32_t SoundBuffer::Size() const { return fState->size; }

bool SoundBuffer::Lock(int32_t offset, int32_t bytes, void** region, int32_t* length) {
    std::lock_guard guard(fMixer->lock);
    const int32_t size = fState->size;
    // One lock at a time per buffer; a second call fails until Unlock.
    if (fState->locked || offset < 0 || offset >= size || bytes <= 0 || region == nullptr || length == nullptr) {
        return false;
    }
    // Cut off at the end, with no wrap to the start: 200 bytes at offset 900 of 1000 give 100, so
    // callers must use the returned length.
    const int32_t count = std::min(bytes, size - offset);
    // The caller writes into a copy, so the mixer never reads bytes while they
    // are being written; Unlock puts them in place under the lock.
    const uint8_t* from = fState->data->data() + offset;
    fState->lockRegion.assign(from, from + count);
    fState->locked = true;
    fState->lockOffset = offset;
    *region = fState->lockRegion.data();
    *length = count;
    return true;
}

void SoundBuffer::Unlock(int32_t written) {
    std::lock_guard guard(fMixer->lock);
    if (!fState->locked) {
        return;
    }
    // Copies just the first written bytes of the region. A negative count copies nothing, and one
    // that is too large is cut to the region.
    const int32_t count = std::clamp<int32_t>(written, 0, static_cast<int32_t>(fState->lockRegion.size()));
    std::memcpy(fState->data->data() + fState->lockOffset, fState->lockRegion.data(), static_cast<size_t>(count));
    fState->locked = false;
    fState->lockRegion.clear();
}

// Does not rewind: after Stop the sound goes on from where it was. On a buffer already playing,
// this only changes the looping mode.
void SoundBuffer::Play(bool looping) {
    std::lock_guard guard(fMixer->lock);
    fState->playing = true;
    fState->looping = looping;
}

void SoundBuffer::Stop() {
    std::lock_guard guard(fMixer->lock);
    fState->playing = false;
}

uint32_t SoundBuffer::Status() const {
    std::lock_guard guard(fMixer->lock);
    if (!fState->playing) {
        return 0;
    }
    return kSoundStatusPlaying | (fState->looping ? kSoundStatusLooping : 0);
}

int32_t SoundBuffer::CurrentPosition() const {
    std::lock_guard guard(fMixer->lock);
    // The byte offset of the current whole frame; the fraction is left out.
    return static_cast<int32_t>(fState->frame) * fState->format.BlockAlign();
}

bool SoundBuffer::SetCurrentPosition(int32_t bytes) {
    std::lock_guard guard(fMixer->lock);
    if (bytes < 0 || bytes > fState->size) {
        return false;
    }
    // The end itself is a valid cursor: a looping buffer goes on from its
    // start, one that plays once has nothing left and stops at the next mix.
    fState->frame = bytes / fState->format.BlockAlign();
    fState->fraction = 0;
    return true;
}

bool SoundBuffer::SetVolume(int32_t hundredthsOfDb) {
    // A value out of range is refused, not clamped, and the old one stays. An accepted one is
    // heard from the next mixed block, since MixBuffer works out its gains per block.
    if (hundredthsOfDb < kSoundVolumeMin || hundredthsOfDb > kSoundVolumeMax) {
        return false;
    }
    std::lock_guard guard(fMixer->lock);
    fState->volume = hundredthsOfDb;
    return true;
}

bool SoundBuffer::SetPan(int32_t hundredthsOfDb) {
    if (hundredthsOfDb < kSoundPanLeft || hundredthsOfDb > kSoundPanRight) {
        return false;
    }
    std::lock_guard guard(fMixer->lock);
    fState->pan = hundredthsOfDb;
    return true;
}

bool SoundBuffer::SetFrequency(int32_t framesPerSecond) {
    if (framesPerSecond < SoundFormat::kMinFrequency || framesPerSecond > SoundFormat::kMaxFrequency) {
        return false;
    }
    std::lock_guard guard(fMixer->lock);
    // The cursor stays where it is, so a change while playing alters speed and pitch from the next
    // block without a jump.
    fState->frequency = framesPerSecond;
    return true;
}

int32_t SoundBuffer::Volume() const {
    std::lock_guard guard(fMixer->lock);
    return fState->volume;
}

int32_t SoundBuffer::Pan() const {
    std::lock_guard guard(fMixer->lock);
    return fState->pan;
}

int32_t SoundBuffer::Frequency() const {
    std::lock_guard guard(fMixer->lock);
    return fState->frequency;
}

// ----------------------------------------------------------------------------
// Device volume

int32_t SoundDeviceCount() { return 1; }

bool GetSoundDeviceVolume(int32_t device, uint32_t* volume) {
    if (device != 0 || volume == nullptr) {
        return false;
    }
    *volume = gDeviceVolume.load();
    return true;
}

bool SetSoundDeviceVolume(int32_t device, uint32_t volume) {
    if (device != 0) {
        return false;
    }
    // Applies to every output of the process. Both levels lie in one atomic word, so the mixer
    // cannot pair a new left level with an old right one.
    gDeviceVolume.store(volume);
    return true;
}

} // namespace plat

#pragma once
// Sound sources: the input streams that deliver a sound entry's decoded PCM
// bytes in its MMSoundFormat. The sound channels read them to fill their
// playback buffers.
//
// MMSoundSource is the base (it knows the format it delivers).
// MMLoaderSoundSource is the one the sound loader hands out: it owns the
// decoding input stream over the entry's buffered input and a release
// callback that gives the entry back to the loader when the source dies.
// UUSoundBytesUncompressFromBufferedInput is the decoding stream over a
// sound-byte coded entry (MMSoundByteCodec.h).
//
// Threads: a source is made and deleted on the stage thread and read by one
// thread at a time (a channel holds its own lock around its reads). A
// streaming source's ring is refilled on the sound pulse-task thread
// (UUBufferedInput.h).
//
// Ownership: a source owns its input stream and its release callback; its
// destructor deletes the stream first (which stops any refilling), then
// invokes and deletes the callback.

#include "engine/MMSoundByteCodec.h"
#include "engine/MMSoundResourceFile.h"
#include "foundation/AFCallback.h"
#include "foundation/UUBufferedInput.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMSoundSource : public UUInputStream {
public:
    explicit MMSoundSource(MMSoundFormat format) : fFormat(format) {}

    MMSoundFormat Format() const { return fFormat; }
    // Sources deliver samples in the machine's byte order.
    bool IsSwapped() override { return false; }

private:
    MMSoundFormat fFormat;
};

class MMLoaderSoundSource final : public MMSoundSource {
public:
    MMLoaderSoundSource(MMSoundFormat format, UUOwned<UUInputStream> input, UUOwned<AFCallback> release)
        : MMSoundSource(format), fInput(input), fRelease(release) {}
    ~MMLoaderSoundSource() override;

    bool AtEnd() override { return !fInput.IsSet() || fInput->AtEnd(); }
    void Seek(int32_t position) override;
    int32_t Read(void* destination, int32_t n, bool wait) override;

private:
    UUOwned<UUInputStream> fInput;
    UUOwned<AFCallback> fRelease;
};

// Decodes sound-byte codes into 16-bit samples (machine order) as they are
// read: byte position p of the delivered data is code p / 2. Reads deliver
// whole frames only, so that every call starts at channel 0 as the decoder
// expects.
class UUSoundBytesUncompressFromBufferedInput final : public UUInputFromBufferedInput {
public:
    UUSoundBytesUncompressFromBufferedInput(UUOwned<UUBufferedInput> input, int32_t channels);

    bool IsSwapped() override { return false; }
    // Both previous samples start again at 0: after a seek to a position
    // other than 0 difference codes add to 0 until each channel meets an
    // absolute code.
    void Seek(int32_t position) override;
    int32_t Read(void* destination, int32_t n, bool wait) override;

private:
    MMSoundByteDecoderState fState;
};

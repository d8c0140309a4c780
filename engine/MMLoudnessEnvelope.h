#pragma once
// The loudness envelope of a sound: one byte per 40 ms stretch of the sound,
// each the average absolute amplitude of that stretch scaled to 0 .. 128
// (the last stretch may be shorter). A sound entry may carry its envelope in
// front of its data (MMSoundResourceFile.h); the sound loader hands it out as
// an MMByteBlock and MMLoudnessAt turns a play position into the loudness at
// that moment. The envelopes are built when sound files are made
// (tools/sound-pack); the running program only looks them up.
//
// Threads: plain computation on the caller's streams and blocks; a block
// belongs to one thread at a time.

#include <cstdint>

class UUReader;
class UUWriter;

// A block of bytes that owns them: allocated with the engine allocator
// (NewBytes), freed when the block is destroyed or assigned. An empty block
// has no bytes and length 0. Copies are deep.
class MMByteBlock {
public:
    MMByteBlock() = default;
    // Takes the bytes over; they must come from NewBytes (or be null). A
    // length of 0 or below, or null bytes, makes an empty block (the bytes,
    // when given, are freed).
    MMByteBlock(uint8_t* ownedBytes, int32_t length);
    MMByteBlock(const MMByteBlock& other);
    // Assigning a block to itself does nothing; otherwise the old bytes are
    // freed and the other's copied (an empty block when no memory is left).
    MMByteBlock& operator=(const MMByteBlock& other);
    ~MMByteBlock();

    const uint8_t* Bytes() const { return fBytes; }
    uint8_t* Bytes() { return fBytes; }
    int32_t Length() const { return fLength; }

    // length bytes from the engine allocator, for a block to take over; null
    // when length is 0 or below or no memory is left.
    static uint8_t* NewBytes(int32_t length);
    // Frees bytes from NewBytes; null does nothing.
    static void DeleteBytes(uint8_t* bytes);

private:
    // Frees the bytes and leaves the block empty.
    void Clear();
    // Copies other's bytes into this empty block.
    void CopyFrom(const MMByteBlock& other);

    uint8_t* fBytes = nullptr;
    int32_t fLength = 0;
};

// The samples of one stretch are 441 << (rateShift + channelShift): 40 ms.
inline constexpr int32_t kMMLoudnessStretchMs = 40;
inline constexpr int32_t kMMLoudnessStretchBase = 441;
// The largest sum of the two shifts (44100 Hz stereo: 3528 samples).
inline constexpr int32_t kMMLoudnessMaxShift = 3;

// Reads byteCount bytes of PCM from reader and writes one envelope byte per
// stretch to writer; stretchCount is set to 0 first and counts the bytes
// written. rateShift is the sound's rate code (0 for 11025 Hz, 1 for 22050,
// 2 for 44100) and channelShift 1 for stereo, 0 for mono, so that a stretch
// of 441 << (rateShift + channelShift) samples lasts 40 ms; interleaved
// channels are averaged together. 8-bit data is unsigned (128 = silence):
// byte = sum |b - 128| / n. 16-bit data is read in the reader's byte order:
// byte = (sum |s| / n) >> 8, |-32768| counting as 32768. A 16-bit byte count
// that is odd leaves its last byte unread.
// False (after writing the stretches before it) when a read or write fails,
// and, writing nothing, when a shift is negative or their sum above 3.
bool MMLoudnessEnvelope(UUReader& reader, int32_t byteCount, int32_t rateShift, bool sixteenBit,
                        int32_t channelShift, UUWriter& writer, int32_t& stretchCount);

// The loudness at ms into the sound: the envelope byte ms / 40 (truncating
// toward 0, so -39 .. 39 ms read byte 0), or 0 when that index is negative
// or not below the block's length. Bytes read as 0 .. 255, so the loudest
// stretch (128) reads 128.
int32_t MMLoudnessAt(const MMByteBlock& block, int32_t ms);

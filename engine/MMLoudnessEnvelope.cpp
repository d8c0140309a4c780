/*
 * Reduces PCM to loudness bytes and looks them up by play position. MMLoudnessEnvelope reads one
 * stretch at a time into a stack buffer, averages it and writes its byte before reading on, so
 * memory use does not grow with the sound. MMByteBlock owns the bytes a lookup reads and keeps its
 * pointer null exactly when its length is 0.
 */
#include "engine/MMLoudnessEnvelope.h"

#include "foundation/ALAllocator.h"
#include "foundation/UUStream.h"

#include <cstring>

namespace {

constexpr int32_t kAllocationFlag = 1;
// 441 << 3 = 3528 samples, the longest stretch, which sizes both stack buffers below.
constexpr int32_t kMaxStretch = kMMLoudnessStretchBase << kMMLoudnessMaxShift;
constexpr int32_t kSilence8 = 128;

} // namespace

// ----------------------------------------------------------------------------
// MMByteBlock

uint8_t* MMByteBlock::NewBytes(int32_t length) {
    if (length <= 0) {
        return nullptr;
    }
    return static_cast<uint8_t*>(
        ALNewArrayBlock(static_cast<size_t>(length), 1, ALDefaultAllocator.load(), kAllocationFlag));
}

void MMByteBlock::DeleteBytes(uint8_t* bytes) {
    ALDeleteArrayBlock(bytes);
}

MMByteBlock::MMByteBlock(uint8_t* ownedBytes, int32_t length) {
    if (ownedBytes == nullptr || length <= 0) {
        DeleteBytes(ownedBytes);
        return;
    }
    fBytes = ownedBytes;
    fLength = length;
}

MMByteBlock::MMByteBlock(const MMByteBlock& other) {
    CopyFrom(other);
}

MMByteBlock& MMByteBlock::operator=(const MMByteBlock& other) {
    // Without this test Clear would free the very bytes about to be copied.
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

MMByteBlock::~MMByteBlock() {
    Clear();
}

void MMByteBlock::Clear() {
    DeleteBytes(fBytes);
    fBytes = nullptr;
    fLength = 0;
}

void MMByteBlock::CopyFrom(const MMByteBlock& other) {
    if (other.fLength <= 0 || other.fBytes == nullptr) {
        return;
    }
    fBytes = NewBytes(other.fLength);
    // The length is set only once the bytes exist, so a failed allocation leaves an empty block.
    if (fBytes != nullptr) {
        std::memcpy(fBytes, other.fBytes, static_cast<size_t>(other.fLength));
        fLength = other.fLength;
    }
}

// ----------------------------------------------------------------------------
// Building and looking up

bool MMLoudnessEnvelope(UUReader& reader, int32_t byteCount, int32_t rateShift, bool sixteenBit,
                        int32_t channelShift, UUWriter& writer, int32_t& stretchCount) {
    stretchCount = 0;
    // This check also keeps n within the stack buffers, so it must come before the reads.
    if (rateShift < 0 || channelShift < 0 || rateShift + channelShift > kMMLoudnessMaxShift) {
        return false;
    }
    const int32_t stretch = kMMLoudnessStretchBase << (rateShift + channelShift);
    if (!sixteenBit) {
        uint8_t bytes[kMaxStretch];
        for (int32_t remaining = byteCount; remaining > 0;) {
            const int32_t n = remaining < stretch ? remaining : stretch;
            if (!reader.ReadBytes(bytes, n)) {
                return false;
            }
            int32_t sum = 0;
            for (int32_t i = 0; i < n; ++i) {
                const int32_t level = int32_t{bytes[i]} - kSilence8;
                sum += level < 0 ? -level : level;
            }
            // Dividing by n rather than by the stretch keeps a short last stretch at its true
            // level: 100 samples of level 50 give 5000 / 100 = 50, not 5000 / 441 = 11.
            const uint8_t loudness = static_cast<uint8_t>(sum / n);
            if (!writer.WriteBytes(&loudness, 1)) {
                return false;
            }
            ++stretchCount;
            remaining -= n;
        }
        return true;
    }
    int16_t samples[kMaxStretch];
    for (int32_t remaining = byteCount > 0 ? byteCount / 2 : 0; remaining > 0;) {
        const int32_t n = remaining < stretch ? remaining : stretch;
        if (!reader.ReadShorts(samples, n)) {
            return false;
        }
        int32_t sum = 0; // at most 3528 x 32768, well inside 32 bits
        for (int32_t i = 0; i < n; ++i) {
            // Widened first, -32768 can be negated without overflow.
            const int32_t s = samples[i];
            sum += s < 0 ? -s : s;
        }
        // A mean of 16384 gives 64; the largest, 32768, gives 128 and still fits the byte.
        const uint8_t loudness = static_cast<uint8_t>((sum / n) >> 8);
        if (!writer.WriteBytes(&loudness, 1)) {
            return false;
        }
        ++stretchCount;
        remaining -= n;
    }
    return true;
}

int32_t MMLoudnessAt(const MMByteBlock& block, int32_t ms) {
    const int32_t index = ms / kMMLoudnessStretchMs;
    // At 100 ms the index is 2; a position past the last stretch reads as silence.
    if (index < 0 || index >= block.Length() || block.Bytes() == nullptr) {
        return 0;
    }
    return block.Bytes()[index];
}

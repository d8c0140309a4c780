/*
 * Checks that an image description's fields agree with one another, and moves arrays of colour
 * tables through a stream, stopping at the first table that fails.
 */
#include "engine/MMImageDescription.h"

#include "foundation/UUStream.h"

bool MMImageDescription::IsValid() const {
    if (!fBounds.IsNotEmpty()) return false;
    if (fDepthCode < kMMDepth8 || fDepthCode > kMMDepth24) return false;
    if (fTransferMode < kMMTransferCopy || fTransferMode > kMMTransferBlend) return false;
    if (fDepthCode == kMMDepth24 && fTransferMode != kMMTransferCopy) return false;
    // The product is taken in 64 bits so that a huge byte count cannot wrap into a match:
    // 0x20000001 * 8 would be 8 in 32 bits.
    return fBitsPerPixel == MMBitsForDepth(fDepthCode) && int64_t{fBytesPerPixel} * 8 == fBitsPerPixel;
}

bool MMReadPalettes(UUReader& stream, MMPalette256* palettes, int32_t count) {
    for (int32_t i = 0; i < count && stream.IsGood(); ++i) {
        stream.ReadLongs(palettes[i].fEntries, MMPalette256::kEntries);
    }
    return stream.IsGood();
}

bool MMWritePalettes(UUWriter& stream, const MMPalette256* palettes, int32_t count) {
    for (int32_t i = 0; i < count && stream.Error() == kUUErrorNone; ++i) {
        stream.WriteLongs(palettes[i].fEntries, MMPalette256::kEntries);
    }
    return stream.Error() == kUUErrorNone;
}

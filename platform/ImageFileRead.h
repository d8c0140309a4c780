#pragma once
// Private to the platform layer's image codecs: reads a picture file whole
// into memory, so that the decoders work on bytes they can bounds-check.
// Any thread; the caller owns the bytes.

#include "platform/ImageCodec.h"

#include <cstdint>
#include <vector>

namespace plat {

// kBadArgument for a null path, kOpenFailed when the file cannot be opened
// or read, kTooLarge above kMaxImageFileBytes, kOutOfMemory when the bytes
// cannot be held; kOk with every byte of the file otherwise.
ImageCodecResult ReadWholeImageFile(const char* path, std::vector<uint8_t>* bytes);

} // namespace plat

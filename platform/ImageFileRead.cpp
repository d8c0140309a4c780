/*
 * Loads a file in one go: the size is taken once after opening, the vector is sized to it, and a
 * loop fills it until that many bytes have arrived.
 */
#include "platform/ImageFileRead.h"

#include "platform/File.h"

#include <algorithm>
#include <new>

namespace plat {

ImageCodecResult ReadWholeImageFile(const char* path, std::vector<uint8_t>* bytes) {
    if (path == nullptr) return ImageCodecResult::kBadArgument;
    File file;
    if (file.Open(path, FileAccess::kRead, FileCreation::kOpenExisting) != 0) return ImageCodecResult::kOpenFailed;
    int64_t size = 0;
    if (file.Size(&size) != 0 || size < 0) return ImageCodecResult::kOpenFailed;
    if (size > kMaxImageFileBytes) return ImageCodecResult::kTooLarge;
    try {
        bytes->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return ImageCodecResult::kOutOfMemory;
    }
    size_t at = 0;
    while (at < bytes->size()) {
        // File::Read takes a 32-bit count: read in chunks of at most 1 GiB.
        const int32_t chunk = static_cast<int32_t>(std::min<size_t>(bytes->size() - at, size_t(1) << 30));
        int32_t done = 0;
        // A read that succeeds with no bytes means the file ended before its measured size;
        // treating it as a failure also keeps the loop from spinning.
        if (file.Read(bytes->data() + at, chunk, &done) != 0 || done <= 0) return ImageCodecResult::kOpenFailed;
        at += static_cast<size_t>(done);
    }
    return ImageCodecResult::kOk;
}

} // namespace plat

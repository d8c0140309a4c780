/*
 * Binds the shared picture code to this edition's packet form and file rules, and adds reading a
 * BMP image from the current position of a stream. ReadBitmapFileImage collects the whole image in
 * memory and hands it to the shared loader, while LoadPictureFile fills a new picture straight
 * from a path.
 */
#include "tavik/photos/CDib.h"

#include <algorithm>
#include <new>
#include <vector>

namespace tavik {

namespace {
constexpr int32_t kFileHeaderSize = 14;
}

int32_t CDib::Write(UURandomAccessStream& stream) const {
    return WritePacket(stream, PacketFieldWidth::k16);
}

bool CDib::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    return ReadPacket(stream, parent, PacketFieldWidth::k16);
}

zibs::CDib* CDib::NewEmpty() const {
    return new (std::nothrow) CDib;
}

bool CDib::ReadBitmapFileImage(UURandomAccessStream& stream) {
    // The old picture goes first, so that the failures below do not leave it behind.
    AttachBlock(nullptr, 0);
    int32_t start = -1;
    int32_t end = -1;
    if (!stream.Seek(0, kUUSeekCurrent, &start) || !stream.Seek(0, kUUSeekEnd, &end) ||
        !stream.Seek(start, kUUSeekBegin) || start < 0 || end < start) {
        return false;
    }
    uint8_t fileHeader[kFileHeaderSize];
    if (end - start < kFileHeaderSize || !stream.ReadBytes(fileHeader, kFileHeaderSize)) return false;
    // The count is little-endian: bytes 0x36, 0x04, 0, 0 give 1078. It includes the 14 header
    // bytes already read.
    const uint32_t size = uint32_t{fileHeader[2]} | (uint32_t{fileHeader[3]} << 8) |
                          (uint32_t{fileHeader[4]} << 16) | (uint32_t{fileHeader[5]} << 24);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M' || size < kFileHeaderSize + zibs::kDibHeaderSize ||
        size > static_cast<uint64_t>(zibs::kMaxDibBytes) || size > static_cast<uint32_t>(end - start)) {
        // A header that does not fit gives its 14 bytes back by returning to the start.
        stream.Seek(start, kUUSeekBegin);
        return false;
    }
    std::vector<uint8_t> image;
    try {
        image.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::copy(fileHeader, fileHeader + kFileHeaderSize, image.begin());
    if (!stream.ReadBytes(image.data() + kFileHeaderSize, static_cast<int32_t>(size) - kFileHeaderSize)) return false;
    return zibs::LoadBitmapFileImageInto(*this, image.data(), image.size());
}

CDibPtr LoadPictureFile(const char* path, const PictureProgress& progress, int32_t scaleDenominator) {
    CDibPtr dib(new (std::nothrow) CDib);
    zibs::PictureFileRules rules;
    rules.fFotIsJpeg = false;
    rules.fJpegScaleDenominator = scaleDenominator;
    rules.fProgress = progress;
    if (!dib || !zibs::LoadPictureInto(*dib, path, rules)) return nullptr;
    return dib;
}

} // namespace tavik

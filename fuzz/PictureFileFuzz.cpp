// Fuzz target: the picture resource file reader and its entry checks, and the
// drawing of every entry that passes them.
//
// Each input is written to a file and opened as a picture file with and
// without the optional data and checksum verification. A file that opens
// must keep the reader's promises: its shared palettes lie within the file;
// every table answers for every entry; an entry that CheckEntry refuses
// records the bad-header code, one whose data CheckEntryData refuses the
// bad-read code. Each entry is read as the picture loader reads it (its
// stored bytes, unpacked with the LZO1X decoder, swapped for a file marked
// "MM"); one that passes both checks is described as a bitmap or an encoded
// image, which must then be valid, and drawn in a plain, a mirrored and a
// scaled walk into bounded destinations (exact-size malloc blocks, so that
// the sanitizers see any byte read or written outside). A broken promise
// aborts.
//
// Seeds (corpus/picture-file/): `pictures.mmp`, `plain.mmp` and `empty.mmp`
// are written by tools/picture-pack from seeds/picture-file/
// (`<output name>.manifest`); the test picture-pack_remakes_picture-file_seeds
// makes them again and requires the very same bytes. `swapped.mmp` is a
// picture file written by hand in big-endian order ("MM") with an inline
// palette, shared palettes, encoded 8- and 32-bit entries and a packed one.
// `damaged-*.mmp` are `pictures.mmp` with one fault each (checksum made right
// again): the sub-version, 65535 shared palettes announced, a file cut in the
// palettes, entries starting inside the picture header, a plain entry's
// height, a negative width, a selector beyond the shared palettes, an
// unpacked size that is not the rows, a run byte and a pixel offset of an
// encoded entry, a packed entry's stream.

#include "engine/MMBitmap.h"
#include "engine/MMBlit.h"
#include "engine/MMEncodedImage.h"
#include "engine/MMPictureResourceFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMLZO.h"
#include "fuzz/ContainerFuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Entries whose data is larger are not read (the loader's allocation would
// simply fail for them).
constexpr int64_t kMaxEntryData = 4 << 20;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "picture file reader broke its promise: %s\n", promise);
        std::abort();
    }
}

using containerfuzz::Exact;

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("picture-fuzz");
    return sWork;
}

void SwapLongs(uint8_t* bytes, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        uint32_t value;
        std::memcpy(&value, bytes + 4 * i, 4);
        value = __builtin_bswap32(value);
        std::memcpy(bytes + 4 * i, &value, 4);
    }
}

// Reads entry i's data as the loader does; false when it cannot be read or
// unpacked.
bool ReadEntry(MMPictureResourceFile& file, int32_t i, Exact& data) {
    const int32_t stored = file.EntrySize(i);
    UURandomAccessStream& stream = file.Stream();
    Exact input(static_cast<size_t>(stored));
    const bool read = stream.Seek(static_cast<int32_t>(file.EntryOffset(i)), kUUSeekBegin) &&
                      stream.ReadBytes(input.fBytes, stored);
    Check(read, "an entry within the file reads");
    if (file.IsPacked(i)) {
        const MMLZODecodeResult result = MMLZODecompress(input.fBytes, input.fSize, data.fBytes, data.fSize);
        if (result.fError != kMMLZOOk || result.fOutputLength != data.fSize) return false;
    } else {
        Check(input.fSize == data.fSize, "a stored entry's size is its data size");
        if (data.fSize > 0) std::memcpy(data.fBytes, input.fBytes, data.fSize);
    }
    if (!stream.SwapBytes()) return true;
    uint8_t* at = data.fBytes;
    int64_t left = static_cast<int64_t>(data.fSize);
    if (file.PaletteKind(i) == kMMPaletteInline) {
        if (left < kMMPaletteBytes) return false;
        SwapLongs(at, MMPalette256::kEntries);
        at += kMMPaletteBytes;
        left -= kMMPaletteBytes;
    }
    if (file.IsEncoded(i)) {
        return left <= 0xFFFF &&
               MMSwapEncodedImage(at, file.PictureSize(i).fDy, file.BitsPerPixel(i) / 8, static_cast<int32_t>(left));
    }
    if (!file.IsEightBit(i)) SwapLongs(at, left / 4);
    return true;
}

void Draw(const MMImageDescription& image, const MMPalette256* palette) {
    const int32_t w = image.fBounds.fRight;
    const int32_t h = image.fBounds.fBottom;
    const int32_t dw = w < 48 ? w : 48;
    const int32_t dh = h < 32 ? h : 32;
    const UUBox placements[][2] = {
        {UUBox(0, 0, w, h), UUBox(-2, -1, w - 2, h - 1)},      // plain, clipped
        {UUBox(w, 0, 0, h), UUBox(0, 0, dw, dh)},              // mirrored and scaled
        {UUBox(w, h, 0, 0), UUBox(0, 0, w, h)},                // mirrored both ways
        {UUBox(0, 0, w, h), UUBox(1, 1, 2 * dw + 1, 2 * dh)},  // scaled up
    };
    for (const int32_t depth : {kMMDepth32, kMMDepth8}) {
        if (depth == kMMDepth8 && (image.fDepthCode != kMMDepth8 || image.fTransferMode > kMMTransferKeyed)) continue;
        const int32_t bytes = MMBitsForDepth(depth) / 8;
        const int32_t width = 2 * dw + 2;
        const int32_t height = 2 * dh + 1;
        Exact pixels(static_cast<size_t>(width) * height * bytes);
        const MMBitmap destination =
            MMBitmap::MMBitmapOver(UUBox(0, 0, width, height), depth, pixels.fBytes, width * bytes);
        for (const auto& p : placements) {
            MMBlitRequest request;
            request.fColorTable = palette;
            if (request.SetUpBoxToBox(image, destination, p[0], p[1])) request.Run();
        }
    }
}

void Exercise(MMPictureResourceFile& file, size_t fileSize) {
    const int32_t n = file.EntryCount();
    const int32_t p = file.SharedPaletteCount();
    Check(static_cast<uint64_t>(p) * kMMPaletteBytes <= fileSize, "shared palettes lie within the file");
    for (int32_t k = 0; k < p; ++k) Check(file.SharedPalette(k) != nullptr, "every shared palette is there");
    Check(file.SharedPalette(p) == nullptr, "no shared palette beyond P");
    MMPalette256 grey;
    for (int e = 0; e < 256; ++e)
        grey.fEntries[e] = MMRGB{static_cast<uint8_t>(e), static_cast<uint8_t>(e), static_cast<uint8_t>(e), 0};

    for (int32_t i = 0; i < n; ++i) {
        const int32_t mode = file.TransferMode(i);
        Check(mode >= 0 && mode <= 3, "transfer modes 0 to 3");
        const int32_t kind = file.PaletteKind(i);
        Check(kind >= kMMPaletteNone && kind <= kMMPaletteShared, "three palette kinds");
        (void)file.InfoBits0To2(i);
        (void)file.InfoBits3To4(i);
        (void)file.InfoBit5(i);
        (void)file.SubfileName(i);

        AFErrorState::Clear();
        if (!file.CheckEntry(i)) {
            Check(AFErrorState::Code() == MME_PICTURE_RESOURCE_FILE_BAD_HEADER, "a refused entry's tables: code 8");
            continue;
        }
        const UUDelta size = file.PictureSize(i);
        Check(size.fDx > 0 && size.fDy > 0, "a checked entry has a size");
        if (kind == kMMPaletteShared) Check(file.SharedPalette(file.SharedPaletteIndex(i)) != nullptr, "its palette");
        const int64_t dataSize = file.EntryDataSize(i);
        if (dataSize > kMaxEntryData) continue;
        Exact data(static_cast<size_t>(dataSize));
        if (!ReadEntry(file, i, data)) continue;
        if (!file.CheckEntryData(i, data.fBytes, dataSize)) {
            Check(AFErrorState::Code() == MME_PICTURE_RESOURCE_FILE_BAD_READ, "a refused entry's data: code 11");
            continue;
        }
        Check(AFErrorState::NoErrorPending(), "a good entry records nothing");

        const MMPalette256* palette = kind == kMMPaletteInline ? reinterpret_cast<const MMPalette256*>(data.fBytes)
                                      : kind == kMMPaletteShared ? file.SharedPalette(file.SharedPaletteIndex(i))
                                                                 : &grey;
        uint8_t* pixels = data.fBytes + file.PaletteBytes(i);
        const int64_t pixelBytes = dataSize - file.PaletteBytes(i);
        const UUBox bounds(0, 0, size.fDx, size.fDy);
        const int32_t bits = file.BitsPerPixel(i);
        if (file.IsEncoded(i)) {
            MMEncodedImage image;
            image.fBitsPerPixel = bits;
            image.fBytesPerPixel = static_cast<uint32_t>(bits / 8);
            image.fDepthCode = bits == 8 ? kMMDepth8 : kMMDepth32;
            image.fTransferMode = mode;
            image.fBounds = bounds;
            image.fBlock = pixels;
            image.fBlockBytes = static_cast<int32_t>(pixelBytes);
            Check(image.IsValid(), "a checked encoded entry is valid");
            Check(image.BlockSize() == pixelBytes, "a checked block fills its entry");
            for (int32_t y = 0; y < size.fDy; y += 5)
                for (int32_t x = 0; x < size.fDx; x += 3) (void)image.HitTest(x, y);
            Draw(image, palette);
        } else {
            const int64_t stride = UURowBytes(int64_t{size.fDx} * (bits / 8));
            Check(stride * size.fDy == pixelBytes, "a checked bitmap holds its rows");
            MMBitmap bitmap = MMBitmap::MMBitmapOver(bounds, bits == 8 ? kMMDepth8 : kMMDepth32, pixels,
                                                     static_cast<int32_t>(stride));
            bitmap.fTransferMode = mode;
            Check(bitmap.IsValid(), "a checked bitmap is valid");
            Draw(bitmap, palette);
        }
    }
    Check(!file.CheckEntry(n) && !file.CheckEntry(-1), "no entry outside the tables");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) {
        return 0;
    }
    const containerfuzz::WorkFolder& work = Work();
    work.WriteInput("input.mmp", data, size);

    for (int mode = 0; mode < 4; ++mode) {
        const bool optional = (mode & 1) != 0;
        const bool verify = (mode & 2) != 0;
        AFErrorState::Clear();
        MMPictureResourceFile file;
        if (file.Open(work.fDirectory, "input.mmp", optional, verify)) {
            Check(AFErrorState::NoErrorPending(), "an open file records no error");
            Exercise(file, size);
            Check(file.CloseIfOpen(), "a read file closes");
        } else {
            Check(AFErrorState::IsErrorPending(), "a refused file records its error");
            Check(!file.IsInUse() && file.EntryCount() == 0 && file.SharedPaletteCount() == 0,
                  "a refused file is released");
        }
    }
    AFErrorState::Clear();
    return 0;
}

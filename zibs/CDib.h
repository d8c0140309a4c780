#pragma once
// CDib: edition Zibs' photo picture, a packed device-independent bitmap in
// one memory block:
//
//   part          size                          content
//   info header   40 bytes                      size 40, width, height (rows
//                                               bottom-up), planes 1, bit count,
//                                               compression 0, image size 0, ...
//   colour table  1 bit 8, 4 bits 64, 8 bits    entries of blue, green, red, 0
//                 1024, 16 and 32 bits 12
//                 (masks), 24 bits none
//   rows          height x DibRowBytes          bottom row first
//
// shared by use count, with a brightness and a contrast (0..100, 50 neutral)
// that travel with it. Loaded from BMP files (1, 4, 8, 16, 24 and 32 bits,
// run-length encoded ones included, through the platform's bounded BMP
// reader; 16-bit pictures become 24-bit ones) or JPEG files (".jpg" and
// ".fot", through the platform's JPEG codec); turned by quarter turns and
// mirrored in place; stored as packet 16 holding packet 17, the zlib stream
// of the block:
//
//   packet 16  (header length = total length)
//     int32  brightness
//     int32  contrast
//     int32  DIB byte count N (0: no picture and nothing follows)
//     packet 17 when N is not 0: header length 16, int32 uncompressed byte
//     count, then the zlib stream up to the packet's end
//
// Reading checks before it allocates: the compressed block's info header is
// inflated first and must have size 40, planes 1, a bit count of 1, 4, 8, 16,
// 24 or 32, compression 0, a width and height from 1 to 65535 within the
// platform's pixel cap, and a block size equal to the stored count (itself
// capped at kMaxDibBytes); the stream must then give exactly that many bytes.
// Anything else reads as a damaged packet: no picture, result false.
//
// Threads: a CDib is used by one thread at a time; its use count is not
// atomic (the stage thread shares pictures).
// Ownership: UseCount::Release deletes the object at its last use; CDibPtr
// holds one use.

#include "engine/MMSurface.h"
#include "engine/UUChunkStream.h"
#include "zibs/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {
class DrawContext;
}

namespace zibs {

class UseCount {
public:
    UseCount() = default;
    virtual ~UseCount() = default;
    UseCount(const UseCount&) = delete;
    UseCount& operator=(const UseCount&) = delete;

    void AddUse() { ++fUseCount; }
    // Deletes the object at its last use; otherwise counts one use less.
    void Release() {
        if (fUseCount <= 1) {
            delete this;
        } else {
            --fUseCount;
        }
    }
    int32_t Uses() const { return fUseCount; }

private:
    int32_t fUseCount = 1;
};

struct ReleaseUse {
    void operator()(UseCount* object) const {
        if (object != nullptr) object->Release();
    }
};

// The memory of one DIB: a block it owns, or nothing. (The two forms the
// picture once had, a plain block and a movable one, are one here.)
template <class T>
class HandleOrPtr {
public:
    HandleOrPtr() = default;
    ~HandleOrPtr() { Free(); }
    HandleOrPtr(const HandleOrPtr&) = delete;
    HandleOrPtr& operator=(const HandleOrPtr&) = delete;

    T* Lock() const { return fBlock.get(); }
    void Unlock() const {}
    // Frees what is held and holds the block (size elements).
    void AttachBlock(std::unique_ptr<T[]> block, size_t size) {
        fBlock = std::move(block);
        fSize = fBlock ? size : 0;
    }
    void AttachHandle(std::unique_ptr<T[]> block, size_t size) { AttachBlock(std::move(block), size); }
    void Free() {
        fBlock.reset();
        fSize = 0;
    }
    size_t BlockSize() const { return fSize; }

private:
    std::unique_ptr<T[]> fBlock;
    size_t fSize = 0;
};

inline constexpr int32_t kDibHeaderSize = 40;
// The largest packed DIB a packet or file may give.
inline constexpr int64_t kMaxDibBytes = int64_t(1) << 30;

// Bytes of one stored row (width and bit count as 16-bit values), rounded up
// to a multiple of 4; 0 for another bit count.
int32_t DibRowBytes(int32_t width, int32_t bitCount);
// Colour-table bytes of a bit count.
int32_t DibColorTableSize(int32_t bitCount);
// 40 + colour table + rows; 0 when the header is not valid (below).
int64_t DibBlockSize(const uint8_t* header);
// The checks of the head of this file on a 40-byte header.
bool IsValidDibHeader(const uint8_t* header);
// For 8 bits and below: the colour table as a 256-entry palette (unused
// entries black); the entry count, or 0 for deeper DIBs.
int32_t CreateDibPalette(const uint8_t* header, MMPalette256& palette);

// The compressed pixel block shared by every form of the picture packet:
// packet 17 with header length 16, the uncompressed count, then the zlib
// stream of the packed DIB written in pieces of 1024 bytes.
bool WriteCompressedDibBlock(UURandomAccessStream& stream, const uint8_t* block, int32_t n);
// Reads packet 17 at the stream's position, which must end by parentEnd:
// the checked block (size set to its bytes), or null for damaged data.
std::unique_ptr<uint8_t[]> ReadCompressedDibBlock(UURandomAccessStream& stream, int64_t parentEnd, size_t& size);

class CDib;
using CDibPtr = std::unique_ptr<CDib, ReleaseUse>;

class CDib : public UseCount, public HandleOrPtr<unsigned char> {
public:
    CDib() = default;
    ~CDib() override = default;

    // Replace the memory and take width, height and bit count from its
    // header; false (no picture) when the block is not a valid packed DIB of
    // at least its block size.
    bool AttachBlock(std::unique_ptr<unsigned char[]> block, size_t size);
    bool AttachHandle(std::unique_ptr<unsigned char[]> block, size_t size) {
        return AttachBlock(std::move(block), size);
    }

    bool SetBrightness(int32_t value);
    bool SetContrast(int32_t value);
    int32_t Brightness() const { return fBrightness; }
    int32_t Contrast() const { return fContrast; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    int16_t BitCount() const { return fBitCount; }
    bool HasPicture() const { return Lock() != nullptr; }

    // Header, colour table and rows of the held block (null without one).
    const uint8_t* Header() const { return Lock(); }
    const uint8_t* ColorTable() const;
    uint8_t* Pixels() const;
    int32_t RowBytes() const { return DibRowBytes(fWidth, fBitCount); }

    // Stretches the whole picture onto the box (nearest pixel).
    bool StretchTo(plat::DrawContext& dc, const Box& box) const;
    // Draws the picture scaled into the box of the surface, with its
    // brightness and contrast, matched to an 8-bit surface's palette.
    bool DrawTo(MMSurface& surface, const Box& box) const;

    // One unpacked row: bytes of one index a pixel (8 bits and below) or of
    // three bytes a pixel (deeper).
    int32_t PixelRowBytes() const { return fBitCount <= 8 ? fWidth : 3 * fWidth; }
    // Row y counted from the top, unpacked into buffer (PixelRowBytes
    // bytes): indices for 1, 4 and 8 bits, blue-green-red for 24 bits;
    // false for 16 and 32 bits, without a picture or outside the rows.
    bool GetRow(int32_t y, uint8_t* buffer) const;
    bool CopyColorTable(uint8_t* buffer) const;

    bool MirrorHorizontal();
    bool MirrorVertical();
    // 0 and 360 do nothing; 90 turns a quarter counter-clockwise on the
    // screen, 270 clockwise, 180 both mirrors. Other angles: false.
    bool Rotate(int32_t angle);

    // A private copy of the same class with the same pixels, brightness and
    // contrast; null without memory or picture.
    CDibPtr Duplicate() const;
    // Copy on write: the picture itself when it has one use, else a copy
    // (the shared one loses the use it was given either way).
    static CDibPtr MakeUnique(CDibPtr dib);

    // Packet 16 (see the head of this file); Write returns the bytes written.
    virtual int32_t Write(UURandomAccessStream& stream) const;
    virtual bool Read(UURandomAccessStream& stream, const UUChunkReader* parent = nullptr);

protected:
    // The width of brightness and contrast in an edition's packet 16: 32
    // bits here, 16 bits in edition Tavik's.
    enum class PacketFieldWidth { k32, k16 };
    int32_t WritePacket(UURandomAccessStream& stream, PacketFieldWidth width) const;
    bool ReadPacket(UURandomAccessStream& stream, const UUChunkReader* parent, PacketFieldWidth width);
    // An empty picture of the object's own class, for Duplicate.
    virtual CDib* NewEmpty() const;

private:
    void Refresh();

    int32_t fBrightness = 50;
    int32_t fContrast = 50;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int16_t fBitCount = 0;
};

// How an edition loads picture files.
struct PictureFileRules {
    // Also send ".fot" to the JPEG importer (edition Zibs); ".jpg" always.
    bool fFotIsJpeg = true;
    // JPEG: decode at 1/n of the size (1, 2, 4 or 8), for small pictures.
    int32_t fJpegScaleDenominator = 1;
    // JPEG: when above 0, the smallest reduced scale whose longer side keeps
    // at least this many pixels (overrides the denominator).
    int32_t fJpegMinLongSide = 0;
    // Called as rows arrive: rows read so far and all rows of the picture.
    std::function<void(int32_t rowsDone, int32_t rows)> fProgress;
};

// Loads a picture file into dib (replacing its memory): ".jpg" (any case),
// and ".fot" when the rules say so, through the JPEG importer, anything else
// as BMP. False, dib without picture, when the file does not open or is no
// picture. Both editions' loaders are this one.
bool LoadPictureInto(CDib& dib, const char* path, const PictureFileRules& rules);
// Loads a BMP file image held in memory (file header, info header, colour
// table, bits) into dib; false for damaged data.
bool LoadBitmapFileImageInto(CDib& dib, const void* data, size_t size);

// A picture file: ".jpg" and ".fot" (any case) through the JPEG importer,
// anything else as BMP; null when the file does not open or is no picture.
CDibPtr LoadPictureFile(const char* path);

// Imports a JPEG file as a 24-bit CDib.
class JPEGtoCDibImporter {
public:
    CDibPtr Import(const char* folder, const char* name);
};

// Writes the pixels of a surface (8, 24 or 32 bits) as a CDib packet with
// brightness and contrast 50; 8-bit surfaces carry their palette. Returns the
// bytes written (0 when the surface has no pixels).
int32_t WriteBitmapAsDib(UURandomAccessStream& stream, MMSurface& surface);

} // namespace zibs

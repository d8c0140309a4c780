#pragma once
// The picture resource file (kind "ZURO Pictures", extension "MMP"): every
// picture the interface shows comes from one. MMPictureResourceFile reads the
// picture part of the header, keeps the per-entry tables and the shared
// palettes (MMPictureResourceInfo), and answers where an entry's pixels are
// and how to interpret them. The picture loader reads entry bytes through it.
// It lives in the engine layer because its entries are engine images
// (MMImageDescription.h, MMEncodedImage.h) and palettes (MMColor.h).
//
// This header also holds the palette operations that the picture file, the
// image importers and the photo code share, and the bit-field helpers of the
// per-entry bytes.
//
// Picture header, directly behind the named-subfile header (MMResourceFile.h),
// N = the entry count, every value in the file's byte order:
//
//   u16         sub-version, 10
//   byte x N    info byte per entry (read only with the read-optional-data
//               flag, otherwise skipped): three fields, bits 0-2, 3-4 and 5,
//               carried and written back unchanged, not interpreted
//   byte x N    format byte per entry: bit 0 set = 8 bits (depth code 0),
//               clear = 32 bits (depth code 1); bits 2-3 the transfer mode;
//               bit 4 set = an encoded image (MMEncodedImage.h), clear = a
//               plain bitmap; bits 1, 5, 6 and 7 unused
//   u32 x N     size per entry: width in the low 16 bits, height in the high
//               16 bits, each signed
//   u32 x N     unpacked size per entry: 0 = stored as it is, else the entry
//               is packed with the LZO1X codec (MMLZO.h) and this is its size
//               unpacked
//   byte x N    palette selector per entry: 0 none, 1 the entry's data begins
//               with its own palette, k >= 2 shared palette k - 2
//   u16         P, the number of shared palettes
//   P x 1024    the shared palettes, 256 u32 each (blue in the lowest byte)
//
// Entry data (after unpacking): the entry's palette (1024 bytes) when its
// selector is 1, then the pixels: a plain bitmap's rows top row first, each
// UURowBytes (width x bytes per pixel) long, or the encoded block. The
// picture's box is (0, 0, width, height).
//
// Entry checks: the tables are read as the file gives them; CheckEntry and
// CheckEntryData say whether an entry may be used. A bad entry is refused
// with the file's error (its declared data size or palette selector does not
// fit: code 3 over the kind's base; its bytes do not hold what the tables
// declare: code 6) and must not be drawn.
//
// Writing (the data tools; the system itself never writes pictures): Create,
// then the header setters (SetSharedPaletteCount first, since the shared
// palettes change the header's size), RewriteHeader, then each entry's bytes
// appended with SetEntryOffset, SetEndOffset and CloseWithChecksum(true).
//
// Threads: as every resource file, used by one thread at a time (the stage
// thread in the engine). The file owns its tables and palettes; SharedPalette
// addresses stay good until the file is closed or P changes.

#include "engine/MMColor.h"
#include "engine/UUBox.h"
#include "foundation/MMResourceFile.h"
#include "foundation/UUGrowableArray.h"

#include <cstdint>

class UUReader;
class UUWriter;

// --- Bit fields -------------------------------------------------------------------

// The n bits of byte starting at bit shift.
constexpr uint8_t UUGetBits(uint8_t byte, int32_t n, int32_t shift) {
    return static_cast<uint8_t>((byte >> shift) & ((1u << n) - 1u));
}

// byte with its n bits at shift replaced by value (only value's low n bits
// are taken, so a value too wide never spills into the neighbouring fields).
constexpr uint8_t UUSetBits(uint8_t byte, int32_t n, int32_t shift, uint32_t value) {
    const uint32_t mask = ((1u << n) - 1u) << shift;
    return static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

// --- Palette operations -----------------------------------------------------------

inline constexpr int32_t kMMPaletteBytes = 1024;

// Reads 256 u32 values (swapped for a stream marked "MM"). On failure the
// palette is zeroed and false returned.
bool MMReadPalette(UUReader& stream, MMPalette256& palette);
// Writes 256 u32 values; returns the stream's state.
bool MMWritePalette(UUWriter& stream, const MMPalette256& palette);
// Copies the 1024 bytes unless both are the same palette.
void MMCopyPalette(MMPalette256& destination, const MMPalette256& source);
// Every fourth byte 0.
bool MMPaletteIsOpaque(const MMPalette256& palette);
// Some fourth byte 255, and every fourth byte 0 or 255.
bool MMPaletteHasClearOnly(const MMPalette256& palette);
// Some fourth byte neither 0 nor 255.
bool MMPaletteHasPartial(const MMPalette256& palette);
// All 1024 bytes equal (MMPalette256's == ignores the fourth bytes).
bool MMPalettesEqual(const MMPalette256& a, const MMPalette256& b);

// --- Per-entry tables -------------------------------------------------------------

// Palette kinds of an entry.
inline constexpr int32_t kMMPaletteNone = 0;
inline constexpr int32_t kMMPaletteInline = 1;
inline constexpr int32_t kMMPaletteShared = 2;

// The per-entry property tables of a picture file and their accessors. An
// index outside the tables answers 0, false or (0, 0); the info fields answer
// 0 when the info bytes were not read.
class MMPictureResourceInfo {
public:
    bool IsEightBit(int32_t i) const;
    // 0 .. 3.
    int32_t TransferMode(int32_t i) const;
    bool IsEncoded(int32_t i) const;
    // (width, height), each a signed 16-bit value of the file.
    UUDelta PictureSize(int32_t i) const;
    uint32_t UnpackedSize(int32_t i) const;
    bool IsPacked(int32_t i) const { return UnpackedSize(i) > 0; }
    // kMMPaletteNone, kMMPaletteInline or kMMPaletteShared (selectors 2 and up).
    int32_t PaletteKind(int32_t i) const;
    // The selector minus 2: the shared palette of a kMMPaletteShared entry
    // (negative for the other kinds).
    int32_t SharedPaletteIndex(int32_t i) const;
    // Shared palette k; null outside 0 .. P - 1.
    const MMPalette256* SharedPalette(int32_t k) const;
    int32_t SharedPaletteCount() const { return fSharedPalettes.Count(); }
    int32_t InfoBits0To2(int32_t i) const;
    int32_t InfoBits3To4(int32_t i) const;
    int32_t InfoBit5(int32_t i) const;

    // Derived from the tables: 8 or 32.
    int32_t BitsPerPixel(int32_t i) const { return IsEightBit(i) ? 8 : 32; }
    // The bytes that precede the pixels in the entry's data: 1024 with an
    // inline palette, else 0.
    int32_t PaletteBytes(int32_t i) const { return PaletteKind(i) == kMMPaletteInline ? kMMPaletteBytes : 0; }

protected:
    MMPictureResourceInfo() = default;
    ~MMPictureResourceInfo() = default;
    MMPictureResourceInfo(const MMPictureResourceInfo&) = delete;
    MMPictureResourceInfo& operator=(const MMPictureResourceInfo&) = delete;

    // i names an entry of the tables.
    bool HasEntry(int32_t i) const { return i >= 0 && i < fFormats.Count(); }
    uint8_t Info(int32_t i) const { return i >= 0 && i < fInfoBytes.Count() ? *fInfoBytes.ItemAt(i) : 0; }

    UUGrowableArray<uint8_t> fInfoBytes; // empty unless read (or written)
    UUGrowableArray<uint8_t> fFormats;
    UUGrowableArray<UUDelta> fSizes;
    UUGrowableArray<uint32_t> fUnpackedSizes;
    UUGrowableArray<uint8_t> fPaletteSelectors;
    UUGrowableArray<MMPalette256> fSharedPalettes;
};

// --- The file ---------------------------------------------------------------------

class MMPictureResourceFile : public MMResourceFileWithNamedSubfiles, public MMPictureResourceInfo {
public:
    MMPictureResourceFile();
    ~MMPictureResourceFile() override;

    const char* Extension() const override { return kMMPictureExtension; }
    const char* KindName() const override { return kMMPictureKindName; }

    // The named-subfile forms extended by the picture header. ReadHeader
    // refuses a sub-version other than 10 (code 4), a file that ends inside
    // the picture header (code 6, checked before the shared palettes are
    // allocated) and entries that start inside it (code 3).
    bool ReadHeader() override;
    bool WriteHeader() override;
    bool AllocateTables() override;
    bool FreeTables(bool deleteFile, bool release) override;

    // --- entry checks

    // The bytes of entry i's data after unpacking: UnpackedSize when packed,
    // else EntrySize. 0 outside the tables.
    int64_t EntryDataSize(int32_t i) const;
    // Whether entry i's stored bytes can hold its data: true for an entry
    // that is not packed; a packed one cannot unpack to more than 255 bytes
    // per stored byte (the LZO1X decoder's longest run per input byte), so
    // a larger UnpackedSize is a damaged table, told before any memory is
    // taken for it.
    bool UnpackedSizeFitsStoredBytes(int32_t i) const;
    // Whether entry i's tables hold together without reading its bytes: a
    // positive width and height, a palette selector of 0, 1 or a shared
    // palette that exists, a packed size its stored bytes can give
    // (UnpackedSizeFitsStoredBytes), and a data size (EntryDataSize) that is
    // the plain bitmap's exact size, or for an encoded image room for the
    // palette and a block of its height below 65536 bytes. Otherwise records
    // code 3 and returns false.
    bool CheckEntry(int32_t i);
    // Whether data[0, size), entry i's data after unpacking and (for a file
    // marked "MM") swapping, is what the tables declare: CheckEntry, a size of
    // exactly EntryDataSize, and for an encoded image a block that is valid
    // and ends exactly at the end of the data. Otherwise records code 6 (or
    // CheckEntry's code 3) and returns false.
    bool CheckEntryData(int32_t i, const uint8_t* data, int64_t size);

    // --- writing side: each returns like the container's setters (false
    // after recording a failure without error when the file is not in use,
    // its stream has an error, or an index or value does not fit the file)

    bool SetEightBit(int32_t i, bool eightBit);
    bool SetTransferMode(int32_t i, int32_t mode);
    bool SetEncoded(int32_t i, bool encoded);
    // width and height each -32768 .. 32767.
    bool SetPictureSize(int32_t i, int32_t width, int32_t height);
    bool SetUnpackedSize(int32_t i, uint32_t size);
    // Stores kind when below 2, else index + 2 (up to 255).
    bool SetPaletteKind(int32_t i, int32_t kind, int32_t index);
    bool SetInfoBits0To2(int32_t i, int32_t value);
    bool SetInfoBits3To4(int32_t i, int32_t value);
    bool SetInfoBit5(int32_t i, int32_t value);
    // Inserts P zeroed palettes at the front of the palette table (at most
    // 65535 in all).
    bool SetSharedPaletteCount(int32_t count);
    bool SetSharedPalette(int32_t k, const MMPalette256& palette);

private:
    // The pixel bytes of entry i as a plain bitmap: height x UURowBytes
    // (width x bytes per pixel).
    int64_t PlainPixelBytes(int32_t i) const;
    // The end of the picture header with P shared palettes.
    uint32_t PictureHeaderEnd(int32_t sharedPalettes) const;
    // The setters' common test: the file can be set and i is an entry.
    bool CanSetEntry(int32_t i);
    bool SetFormatBits(int32_t i, int32_t n, int32_t shift, uint32_t value);
    bool SetInfoBits(int32_t i, int32_t n, int32_t shift, int32_t value);
};

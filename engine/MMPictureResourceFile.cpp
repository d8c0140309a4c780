/*
 * Reads, checks and writes the picture tables that follow the named-subfile part of a resource
 * file's header. ReadHeader and WriteHeader handle the same fields in the same order, and
 * PictureHeaderEnd computes where they end, so a change to one needs a change to the others.
 * AllocateTables has to size the per-entry tables before ReadHeader fills them or a setter changes
 * them. CheckEntry judges an entry's tables before memory is taken for it, and CheckEntryData
 * judges its bytes after loading. The setters change the tables in memory, which WriteHeader then
 * stores.
 */
#include "engine/MMPictureResourceFile.h"

#include "engine/MMBitmap.h"
#include "engine/MMEncodedImage.h"
#include "engine/MMImageDescription.h"
#include "foundation/UUStream.h"

#include <cstring>

namespace {

// Format byte fields.
constexpr int32_t kEightBitShift = 0;
// With these fields a format byte of 0x15 means 8-bit (bit 0), transfer mode 1 (bits 2 and 3) and
// encoded (bit 4).
constexpr int32_t kTransferModeShift = 2;
constexpr int32_t kTransferModeBits = 2;
constexpr int32_t kEncodedShift = 4;

// Sizes are read and written in groups of this many values.
constexpr int32_t kSizeChunk = 100;

// The fixed bytes of the picture header per entry (info, format, size,
// unpacked size, selector) and besides them (sub-version, P).
constexpr uint32_t kBytesPerEntry = 1 + 1 + 4 + 4 + 1;
constexpr uint32_t kFixedBytes = 2 + 2;

// The largest encoded block: its offsets are 16-bit.
constexpr int64_t kMaxBlockBytes = 65535;

// The most bytes the LZO1X decoder writes per byte it reads: a long run
// grows by 255 for every further zero byte of its length.
constexpr int64_t kMaxUnpackRatio = 255;

} // namespace

// ----------------------------------------------------------------------------
// Palette operations

bool MMReadPalette(UUReader& stream, MMPalette256& palette) {
    // A failed read leaves the palette zeroed instead of half filled.
    if (!stream.IsGood() || !stream.ReadLongs(palette.fEntries, MMPalette256::kEntries)) {
        std::memset(&palette, 0, sizeof palette);
        return false;
    }
    return true;
}

bool MMWritePalette(UUWriter& stream, const MMPalette256& palette) {
    return stream.WriteLongs(palette.fEntries, MMPalette256::kEntries);
}

void MMCopyPalette(MMPalette256& destination, const MMPalette256& source) {
    // memcpy must not be given overlapping blocks, so copying a palette onto itself is skipped.
    if (&destination != &source) std::memcpy(&destination, &source, sizeof destination);
}

bool MMPaletteIsOpaque(const MMPalette256& palette) {
    for (const MMRGB& entry : palette.fEntries)
        if (entry.fSpare != kMMOpaque) return false;
    return true;
}

// True for a palette with at least one clear entry whose other entries are opaque. One entry
// between the two ends the scan with false, and a wholly opaque palette gives false as well. A
// palette thus passes exactly one of MMPaletteIsOpaque, this test and MMPaletteHasPartial.
bool MMPaletteHasClearOnly(const MMPalette256& palette) {
    bool clear = false;
    for (const MMRGB& entry : palette.fEntries) {
        if (entry.fSpare == kMMClear)
            clear = true;
        else if (entry.fSpare != kMMOpaque)
            return false;
    }
    return clear;
}

bool MMPaletteHasPartial(const MMPalette256& palette) {
    for (const MMRGB& entry : palette.fEntries)
        if (entry.fSpare != kMMOpaque && entry.fSpare != kMMClear) return true;
    return false;
}

bool MMPalettesEqual(const MMPalette256& a, const MMPalette256& b) {
    // The comparison covers whole entries, so palettes with the same colours but different fSpare
    // values are not equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ----------------------------------------------------------------------------
// MMPictureResourceInfo

bool MMPictureResourceInfo::IsEightBit(int32_t i) const {
    return HasEntry(i) && UUGetBits(*fFormats.ItemAt(i), 1, kEightBitShift) != 0;
}

int32_t MMPictureResourceInfo::TransferMode(int32_t i) const {
    return HasEntry(i) ? UUGetBits(*fFormats.ItemAt(i), kTransferModeBits, kTransferModeShift) : 0;
}

bool MMPictureResourceInfo::IsEncoded(int32_t i) const {
    return HasEntry(i) && UUGetBits(*fFormats.ItemAt(i), 1, kEncodedShift) != 0;
}

UUDelta MMPictureResourceInfo::PictureSize(int32_t i) const {
    return HasEntry(i) ? *fSizes.ItemAt(i) : UUDelta(0, 0);
}

uint32_t MMPictureResourceInfo::UnpackedSize(int32_t i) const {
    return HasEntry(i) ? *fUnpackedSizes.ItemAt(i) : 0;
}

int32_t MMPictureResourceInfo::PaletteKind(int32_t i) const {
    if (!HasEntry(i)) return kMMPaletteNone;
    const uint8_t selector = *fPaletteSelectors.ItemAt(i);
    // The selectors from kMMPaletteShared upwards each name a shared palette and fold into one
    // kind; a smaller selector is the kind itself.
    return selector >= kMMPaletteShared ? kMMPaletteShared : selector;
}

int32_t MMPictureResourceInfo::SharedPaletteIndex(int32_t i) const {
    // Selector 5 gives palette 3. Selectors 0 and 1 give -2 and -1, which SharedPalette answers
    // with null.
    return HasEntry(i) ? int32_t{*fPaletteSelectors.ItemAt(i)} - 2 : -2;
}

const MMPalette256* MMPictureResourceInfo::SharedPalette(int32_t k) const {
    return k >= 0 && k < fSharedPalettes.Count() ? fSharedPalettes.ItemAt(k) : nullptr;
}

int32_t MMPictureResourceInfo::InfoBits0To2(int32_t i) const {
    // An info byte of 0x2B splits into 3 here, 1 in bits 3 to 4 and 1 in bit 5.
    return UUGetBits(Info(i), 3, 0);
}

int32_t MMPictureResourceInfo::InfoBits3To4(int32_t i) const {
    return UUGetBits(Info(i), 2, 3);
}

int32_t MMPictureResourceInfo::InfoBit5(int32_t i) const {
    return UUGetBits(Info(i), 1, 5);
}

// ----------------------------------------------------------------------------
// MMPictureResourceFile: header and tables

MMPictureResourceFile::MMPictureResourceFile() : MMResourceFileWithNamedSubfiles(kMMPictureErrorBase) {}

MMPictureResourceFile::~MMPictureResourceFile() = default;

// Four fixed bytes and eleven per entry: 10 entries without shared palettes end 114 bytes after
// the named header. ReadHeader compares the result with the file size and hands it to
// CheckEntriesStartAt.
uint32_t MMPictureResourceFile::PictureHeaderEnd(int32_t sharedPalettes) const {
    return NamedHeaderEnd() + kFixedBytes + kBytesPerEntry * static_cast<uint32_t>(EntryCount()) +
           static_cast<uint32_t>(kMMPaletteBytes) * static_cast<uint32_t>(sharedPalettes);
}

bool MMPictureResourceFile::ReadHeader() {
    if (!MMResourceFileWithNamedSubfiles::ReadHeader()) {
        return false;
    }
    UURandomAccessStream& stream = Stream();
    const int32_t n = EntryCount();
    uint16_t subVersion = 0;
    if (!stream.ReadShorts(&subVersion, 1)) {
        return ReportError(kMMStepBadRead);
    }
    if (subVersion != kMMPictureSubVersion) {
        return ReportError(kMMStepBadVersionNumber);
    }
    // fInfoBytes has room only when optional data is wanted. Otherwise its n bytes are skipped, so
    // that the formats are still read from the right place.
    if (ReadsOptionalData()) {
        stream.ReadBytes(fInfoBytes.Data(), n);
    } else {
        stream.Seek(n, kUUSeekCurrent);
    }
    // The results of these reads are not tested one by one: an error stays set in the stream, and
    // the IsGood test after the palette count catches it.
    stream.ReadBytes(fFormats.Data(), n);
    for (int32_t done = 0; done < n && stream.IsGood();) {
        const int32_t count = n - done < kSizeChunk ? n - done : kSizeChunk;
        uint32_t chunk[kSizeChunk];
        if (!stream.ReadLongs(chunk, count)) {
            break;
        }
        // The width is the low half and the height the high half, both signed: 0x00200040 is 64 by
        // 32. A negative size is kept here and refused later by CheckEntry.
        for (int32_t j = 0; j < count; ++j) {
            *fSizes.ItemAt(done + j) =
                UUDelta(static_cast<int16_t>(chunk[j] & 0xFFFFu), static_cast<int16_t>(chunk[j] >> 16));
        }
        done += count;
    }
    stream.ReadLongs(fUnpackedSizes.Data(), n);
    stream.ReadBytes(fPaletteSelectors.Data(), n);
    uint16_t paletteCount = 0;
    stream.ReadShorts(&paletteCount, 1);
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadRead);
    }
    // The palettes must lie within the file before room is made for them.
    const uint32_t headerEnd = PictureHeaderEnd(paletteCount);
    // The count comes from the file: a short file that claims 65535 palettes is turned away here,
    // before the Insert.
    if (headerEnd > static_cast<uint32_t>(FileSize())) {
        return ReportError(kMMStepBadRead);
    }
    // Insert adds to what is there, so the table must still be empty, as AllocateTables leaves it.
    fSharedPalettes.Insert(0, paletteCount, MMPalette256{});
    for (int32_t k = 0; k < paletteCount; ++k) {
        if (!MMReadPalette(stream, *fSharedPalettes.ItemAt(k))) {
            return ReportError(kMMStepBadRead);
        }
    }
    return CheckEntriesStartAt(headerEnd);
}

bool MMPictureResourceFile::WriteHeader() {
    if (!MMResourceFileWithNamedSubfiles::WriteHeader()) {
        return false;
    }
    UURandomAccessStream& stream = Stream();
    const int32_t n = EntryCount();
    // As many formats as entries are about to be written, and the palette count has to fit its
    // 16-bit field.
    if (fFormats.Count() != n || fSharedPalettes.Count() > 0xFFFF) {
        return ReportError(kMMStepBadWrite);
    }
    const uint16_t subVersion = kMMPictureSubVersion;
    stream.WriteShorts(&subVersion, 1);
    // Without the optional table zeros take its place, because ReadHeader expects n info bytes in
    // either case.
    if (fInfoBytes.Count() == n) {
        stream.WriteBytes(fInfoBytes.Data(), n);
    } else {
        const uint8_t zero = 0;
        for (int32_t i = 0; i < n && stream.IsGood(); ++i) {
            stream.WriteBytes(&zero, 1);
        }
    }
    stream.WriteBytes(fFormats.Data(), n);
    for (int32_t done = 0; done < n && stream.IsGood();) {
        const int32_t count = n - done < kSizeChunk ? n - done : kSizeChunk;
        uint32_t chunk[kSizeChunk];
        for (int32_t j = 0; j < count; ++j) {
            const UUDelta& size = *fSizes.ItemAt(done + j);
            // The mask stops a negative width from spilling into the height's half: width -1 and
            // height 2 give 0x0002FFFF.
            chunk[j] = (static_cast<uint32_t>(size.fDy) << 16) | (static_cast<uint32_t>(size.fDx) & 0xFFFFu);
        }
        stream.WriteLongs(chunk, count);
        done += count;
    }
    stream.WriteLongs(fUnpackedSizes.Data(), n);
    stream.WriteBytes(fPaletteSelectors.Data(), n);
    const uint16_t paletteCount = static_cast<uint16_t>(fSharedPalettes.Count());
    stream.WriteShorts(&paletteCount, 1);
    for (int32_t k = 0; k < paletteCount && stream.IsGood(); ++k) {
        MMWritePalette(stream, *fSharedPalettes.ItemAt(k));
    }
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadWrite);
    }
    return true;
}

bool MMPictureResourceFile::AllocateTables() {
    if (!MMResourceFileWithNamedSubfiles::AllocateTables()) {
        return false;
    }
    const int32_t n = EntryCount();
    fInfoBytes.RemoveAll();
    fFormats.RemoveAll();
    fSizes.RemoveAll();
    fUnpackedSizes.RemoveAll();
    fPaletteSelectors.RemoveAll();
    fSharedPalettes.RemoveAll();
    // The count of fInfoBytes later tells WriteHeader and SetInfoBits whether the table exists.
    if (ReadsOptionalData()) {
        fInfoBytes.Insert(0, n, 0);
    }
    // A fresh entry is not yet a usable picture: its size of 0 by 0 is refused by CheckEntry until
    // SetPictureSize or ReadHeader fills it.
    fFormats.Insert(0, n, 0);
    fSizes.Insert(0, n, UUDelta(0, 0));
    fUnpackedSizes.Insert(0, n, 0u);
    fPaletteSelectors.Insert(0, n, 0);
    return true;
}

bool MMPictureResourceFile::FreeTables(bool deleteFile, bool release) {
    fInfoBytes.RemoveAll();
    fInfoBytes.Compact();
    fFormats.RemoveAll();
    fFormats.Compact();
    fSizes.RemoveAll();
    fSizes.Compact();
    fUnpackedSizes.RemoveAll();
    fUnpackedSizes.Compact();
    fPaletteSelectors.RemoveAll();
    fPaletteSelectors.Compact();
    fSharedPalettes.RemoveAll();
    fSharedPalettes.Compact();
    // The base class comes last; it gets both flags unchanged, and its result is the result here.
    return MMResourceFileWithNamedSubfiles::FreeTables(deleteFile, release);
}

// ----------------------------------------------------------------------------
// Entry checks

int64_t MMPictureResourceFile::EntryDataSize(int32_t i) const {
    if (!HasEntry(i) || i >= EntryCount()) return 0;
    // This is the size of the entry in memory: a packed entry with 100 stored and 900 unpacked
    // bytes gives 900, a plain one its stored size.
    return IsPacked(i) ? int64_t{UnpackedSize(i)} : int64_t{EntrySize(i)};
}

bool MMPictureResourceFile::UnpackedSizeFitsStoredBytes(int32_t i) const {
    // An entry with nothing to unpack passes, so only packed entries can fail this test.
    if (!HasEntry(i) || i >= EntryCount() || !IsPacked(i)) return true;
    // 100 stored bytes can account for at most 25500 unpacked ones. The product is formed in 64
    // bits because 255 times a large stored size passes 32 bits.
    return int64_t{UnpackedSize(i)} <= kMaxUnpackRatio * int64_t{EntrySize(i)};
}

int64_t MMPictureResourceFile::PlainPixelBytes(int32_t i) const {
    const UUDelta size = PictureSize(i);
    // The factors are widened before multiplying, since 32767 rows of 32767 four-byte pixels pass
    // the range of int32_t.
    return int64_t{size.fDy} * UURowBytes(int64_t{size.fDx} * (BitsPerPixel(i) / 8));
}

bool MMPictureResourceFile::CheckEntry(int32_t i) {
    if (!HasEntry(i) || i >= EntryCount()) {
        return ReportError(kMMStepBadHeader);
    }
    const UUDelta size = PictureSize(i);
    // This comes first because the row and table arithmetic further down needs a positive width
    // and height.
    if (size.fDx <= 0 || size.fDy <= 0) {
        return ReportError(kMMStepBadHeader);
    }
    // With 3 shared palettes the highest index is 2, so selector 4 passes and selector 5 is
    // refused.
    if (PaletteKind(i) == kMMPaletteShared && SharedPaletteIndex(i) >= SharedPaletteCount()) {
        return ReportError(kMMStepBadHeader);
    }
    // Checked before the data size: a damaged unpacked size must never reach
    // an allocation.
    if (!UnpackedSizeFitsStoredBytes(i)) {
        return ReportError(kMMStepBadHeader);
    }
    const int64_t data = EntryDataSize(i);
    const int64_t palette = PaletteBytes(i);
    if (IsEncoded(i)) {
        // Room for the palette and a block: its tables at least, and offsets
        // that stay 16-bit.
        const int64_t block = data - palette;
        // A picture 10 rows high needs a block of at least 42 bytes.
        if (block < 4 * int64_t{size.fDy} + 2 || block > kMaxBlockBytes) {
            return ReportError(kMMStepBadHeader);
        }
    } else if (data != palette + PlainPixelBytes(i)) {
        return ReportError(kMMStepBadHeader);
    }
    return true;
}

bool MMPictureResourceFile::CheckEntryData(int32_t i, const uint8_t* data, int64_t size) {
    // The tables are checked again so that the subtraction and the cast to int32_t below can rely
    // on the limits, whoever calls.
    if (!CheckEntry(i)) {
        return false;
    }
    if (data == nullptr || size != EntryDataSize(i)) {
        return ReportError(kMMStepBadRead);
    }
    if (IsEncoded(i)) {
        const int64_t palette = PaletteBytes(i);
        const UUDelta box = PictureSize(i);
        MMEncodedImage image;
        image.fBitsPerPixel = BitsPerPixel(i);
        image.fBytesPerPixel = static_cast<uint32_t>(image.fBitsPerPixel / 8);
        image.fDepthCode = IsEightBit(i) ? kMMDepth8 : kMMDepth32;
        image.fTransferMode = TransferMode(i);
        image.fBounds = UUBox(0, 0, box.fDx, box.fDy);
        image.fBlock = data + palette;
        image.fBlockBytes = static_cast<int32_t>(size - palette);
        // The block has to fill the entry exactly, so spare bytes after it are refused too.
        // IsValid is asked first, so that BlockSize is used only for a valid block.
        if (!image.IsValid() || image.BlockSize() != image.fBlockBytes) {
            return ReportError(kMMStepBadRead);
        }
    }
    return true;
}

// ----------------------------------------------------------------------------
// Writing side

bool MMPictureResourceFile::CanSetEntry(int32_t i) {
    // CanSet is asked first and its refusal is passed on as it is; a failure is recorded here only
    // for a bad index.
    if (!CanSet()) {
        return false;
    }
    if (!HasEntry(i) || i >= EntryCount()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    return true;
}

bool MMPictureResourceFile::SetFormatBits(int32_t i, int32_t n, int32_t shift, uint32_t value) {
    if (!CanSetEntry(i)) {
        return false;
    }
    // Several setters share this byte, so each passes the width and position of its own field and
    // the other bits have to survive.
    uint8_t& format = *fFormats.ItemAt(i);
    format = UUSetBits(format, n, shift, value);
    return true;
}

bool MMPictureResourceFile::SetEightBit(int32_t i, bool eightBit) {
    return SetFormatBits(i, 1, kEightBitShift, eightBit ? 1u : 0u);
}

bool MMPictureResourceFile::SetTransferMode(int32_t i, int32_t mode) {
    // Refused here because SetFormatBits does not check that a value fits its field. The failure
    // is recorded only when CanSet agrees.
    if (mode < kMMTransferCopy || mode > kMMTransferBlend) {
        return CanSet() && AFErrorState::RecordFailureWithoutError();
    }
    return SetFormatBits(i, kTransferModeBits, kTransferModeShift, static_cast<uint32_t>(mode));
}

bool MMPictureResourceFile::SetEncoded(int32_t i, bool encoded) {
    return SetFormatBits(i, 1, kEncodedShift, encoded ? 1u : 0u);
}

bool MMPictureResourceFile::SetPictureSize(int32_t i, int32_t width, int32_t height) {
    if (!CanSetEntry(i)) {
        return false;
    }
    // Width and height share one 32-bit word in the file, hence the 16-bit range. Zero and
    // negative sizes are accepted here, but CheckEntry refuses them.
    if (width < INT16_MIN || width > INT16_MAX || height < INT16_MIN || height > INT16_MAX) {
        return AFErrorState::RecordFailureWithoutError();
    }
    *fSizes.ItemAt(i) = UUDelta(width, height);
    return true;
}

// The size is taken as given; whether it suits the stored bytes and the picture's dimensions is
// judged by CheckEntry, so the setters can be called in any order.
bool MMPictureResourceFile::SetUnpackedSize(int32_t i, uint32_t size) {
    if (!CanSetEntry(i)) {
        return false;
    }
    *fUnpackedSizes.ItemAt(i) = size;
    return true;
}

bool MMPictureResourceFile::SetPaletteKind(int32_t i, int32_t kind, int32_t index) {
    if (!CanSetEntry(i)) {
        return false;
    }
    int32_t selector = kind;
    // The index counts only for the shared kind: palette 3 becomes selector 5, and 253 is the
    // highest index that fits the byte. For a smaller kind it is ignored.
    if (kind >= kMMPaletteShared) {
        selector = index + 2;
    }
    if (kind < 0 || selector < 0 || selector > 0xFF) {
        return AFErrorState::RecordFailureWithoutError();
    }
    *fPaletteSelectors.ItemAt(i) = static_cast<uint8_t>(selector);
    return true;
}

bool MMPictureResourceFile::SetInfoBits(int32_t i, int32_t n, int32_t shift, int32_t value) {
    if (!CanSetEntry(i)) {
        return false;
    }
    // A field of three bits takes 0 to 7. The info table is present only when optional data is in
    // use, so without it the value is refused instead of being lost.
    if (fInfoBytes.Count() != EntryCount() || value < 0 || value >= (1 << n)) {
        return AFErrorState::RecordFailureWithoutError();
    }
    uint8_t& info = *fInfoBytes.ItemAt(i);
    info = UUSetBits(info, n, shift, static_cast<uint32_t>(value));
    return true;
}

bool MMPictureResourceFile::SetInfoBits0To2(int32_t i, int32_t value) {
    return SetInfoBits(i, 3, 0, value);
}

bool MMPictureResourceFile::SetInfoBits3To4(int32_t i, int32_t value) {
    return SetInfoBits(i, 2, 3, value);
}

bool MMPictureResourceFile::SetInfoBit5(int32_t i, int32_t value) {
    return SetInfoBits(i, 1, 5, value);
}

bool MMPictureResourceFile::SetSharedPaletteCount(int32_t count) {
    if (!CanSet()) {
        return false;
    }
    // The limit applies to the sum with the palettes already held, because WriteHeader stores the
    // count in 16 bits: with 65000 held, 535 more are accepted.
    if (count < 0 || count > 0xFFFF - fSharedPalettes.Count()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    fSharedPalettes.Insert(0, count, MMPalette256{});
    return true;
}

bool MMPictureResourceFile::SetSharedPalette(int32_t k, const MMPalette256& palette) {
    if (!CanSet()) {
        return false;
    }
    // Only a palette already in the table can be replaced; this call does not add one, so
    // SetSharedPaletteCount or ReadHeader must come first.
    if (k < 0 || k >= fSharedPalettes.Count()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    MMCopyPalette(*fSharedPalettes.ItemAt(k), palette);
    return true;
}

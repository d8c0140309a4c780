/*
 * Checks a picture container's reading, validation and writing against a file built byte by byte
 * from four fixture entries. One path lays out the bytes by hand, opens them and compares each
 * field and each entry's unpacked, byte-swapped data with the fixture. Damage tests patch or cut
 * the same bytes at recorded positions and expect a particular error code, either from opening the
 * file or from checking one entry. The other path writes the same entries through the setters and
 * must give identical bytes. A last group draws a stored sprite and tries values the setters have
 * to refuse.
 */
#include "engine/MMPictureResourceFile.h"

#include "engine/MMBitmap.h"
#include "engine/MMBlit.h"
#include "engine/MMEncodedImage.h"
#include "engine/tests/ContainerFixture.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMLZO.h"
#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using containerfixture::Bytes;
using containerfixture::Writer;

// ----------------------------------------------------------------------------
// Hand-made files, field by field from the layouts

// A palette whose every entry differs, in memory order (blue, green, red,
// fourth byte).
MMPalette256 MakePalette(uint8_t seed) {
    MMPalette256 palette;
    for (int i = 0; i < 256; ++i) {
        // Green and red wrap at 256 (entry 100 has red 300 - 256 = 44), but blue is i itself, so
        // no two entries are equal. Entry 0 gets the fourth byte 255 and the others get the seed,
        // which makes a palette with both clear and partly clear entries.
        palette.fEntries[i] = MMRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i + seed),
                                    static_cast<uint8_t>(3 * i), static_cast<uint8_t>(i == 0 ? 255 : seed)};
    }
    return palette;
}

// A raw copy of the 1024 bytes in memory, with no byte order applied. It serves as the expected
// value for data already swapped by a reader.
Bytes PaletteBytes(const MMPalette256& palette) {
    const auto* p = reinterpret_cast<const uint8_t*>(&palette);
    return Bytes(p, p + sizeof palette);
}

// The file's palette: each entry one u32 with blue in the lowest byte.
void PutPalette(Writer& w, const MMPalette256& palette) {
    for (const MMRGB& e : palette.fEntries)
        w.U32(uint32_t{e.fBlue} | (uint32_t{e.fGreen} << 8) | (uint32_t{e.fRed} << 16) | (uint32_t{e.fSpare} << 24));
}

// The entries of the fixture, in memory order (what a reader holds after
// unpacking and swapping).
struct FixtureEntry {
    const char* name;
    // Stored with SetSubfileValue on the writing side; the hand-made headers get it through the
    // entry list.
    uint32_t value;
    // Three fields in one byte: bits 0-2, bits 3-4 and bit 5. 0x2D splits into 5, 1 and 1.
    uint8_t info;
    uint8_t format;       // bit 0 eight-bit, bits 2-3 mode, bit 4 encoded
    uint16_t width;
    uint16_t height;
    // 0 means no palette, 1 a palette in front of the entry's own pixels, and 2 or more the shared
    // palette with index selector - 2, so 3 is shared palette 1.
    uint8_t selector;
    bool packed;          // stored as a literal-only LZO1X stream
    // An encoded block begins with 2 * height + 1 little-endian words: a run offset per row, then
    // height + 1 pixel offsets, the last being the block's end. For sprite32 they are 6, 8 and 12:
    // run bytes at 6 and 7 (one clear pixel, one drawn), then the drawn pixel's four bytes from 8
    // to 12.
    Bytes pixels;         // the rows, or the encoded block
};

// Each palette has its own seed, so a reader that mixes up the inline palette and a shared one, or
// the two shared ones, fails the comparison.
const MMPalette256 kInlinePalette = MakePalette(1);
const MMPalette256 kShared0 = MakePalette(2);
const MMPalette256 kShared1 = MakePalette(3);

const std::vector<FixtureEntry>& Entries() {
    static const std::vector<FixtureEntry> entries = {
        // 8-bit plain 3 x 2 with its own palette, keyed; rows padded to 4.
        {"plain8", 11, 0x2D, 0x01 | (1 << 2), 3, 2, 1, false, {1, 2, 3, 0, 4, 5, 6, 0}},
        // 32-bit encoded 2 x 1, blend: a clear pixel, then a partial one.
        {"sprite32", 22, 0x00, (3 << 2) | 0x10, 2, 1, 0, false, {6, 0, 8, 0, 12, 0, 1, 1, 9, 8, 7, 128}},
        // 8-bit encoded 4 x 1 (0 7 7 0) with shared palette 1, keyed.
        {"shared8", 33, 0x07, 0x01 | (1 << 2) | 0x10, 4, 1, 3, false, {6, 0, 9, 0, 11, 0, 1, 2, 1, 7, 7}},
        // 32-bit plain 1 x 1, packed.
        {"packed32", 44, 0x18, 0x00, 1, 1, 0, true, {1, 2, 3, 0}},
    };
    return entries;
}

// Where the fields of a hand-made file are.
struct Layout {
    // The damage tests patch one field through these positions. The tables hold one element per
    // entry, so entry i's size is at sizes + 4 * i and its selector at selectors + i.
    size_t offsets;      // the entry offsets of the common header
    size_t subVersion;
    size_t formats;
    size_t sizes;
    size_t unpacked;
    size_t selectors;
    size_t paletteCount;
    size_t palettes;
    size_t entries;      // the first entry's data
    std::vector<size_t> data;  // each entry's stored data
};

// An entry's data as the file stores it: the inline palette as u32 values,
// an encoded block's tables as u16 and 32-bit pixels as u32, in the file's
// byte order; packed entries as one LZO1X literal run and the end marker.
Bytes StoredData(const FixtureEntry& e, bool bigEndian) {
    // The writer turns values into the file's byte order, so multi-byte fields are first put
    // together from the fixture's memory bytes and then written as numbers. Copying the bytes
    // directly would be wrong for a big-endian file.
    Writer w(bigEndian);
    if (e.selector == 1) PutPalette(w, kInlinePalette);
    const bool eightBit = (e.format & 1) != 0;
    const bool encoded = (e.format & 0x10) != 0;
    size_t pixelsFrom = 0;
    if (encoded) {
        const size_t words = 2 * e.height + 1;
        for (size_t i = 0; i < words; ++i) w.U16(e.pixels[2 * i] | (e.pixels[2 * i + 1] << 8));
        // The word at index height is the first pixel offset, which is also where the run bytes
        // end. For shared8 it is 9: 6 bytes of tables and 3 run bytes come before it.
        pixelsFrom = e.pixels[2 * e.height] | (e.pixels[2 * e.height + 1] << 8);
        // Run bytes are single bytes and have no byte order, so they are copied unchanged.
        w.Raw(Bytes(e.pixels.begin() + static_cast<long>(2 * words), e.pixels.begin() + static_cast<long>(pixelsFrom)));
    }
    // A plain entry starts here at 0, an encoded one after its tables and runs. Row padding of
    // plain 8-bit pictures is written along with the pixels.
    for (size_t at = pixelsFrom; at < e.pixels.size(); at += eightBit ? 1 : 4) {
        if (eightBit) {
            w.U8(e.pixels[at]);
        } else {
            w.U32(e.pixels[at] | (e.pixels[at + 1] << 8) | (e.pixels[at + 2] << 16) |
                  (static_cast<uint32_t>(e.pixels[at + 3]) << 24));
        }
    }
    if (!e.packed) return w.Data();
    // In an LZO1X stream a first byte above 17 announces that many literals plus 17: packed32 has
    // 4 bytes, so it starts with 21. The sum must fit in one byte, which limits a packed fixture
    // entry to 238 bytes. The bytes 17, 0, 0 end the stream.
    Bytes packed = {static_cast<uint8_t>(17 + w.Size())};
    packed.insert(packed.end(), w.Data().begin(), w.Data().end());
    packed.insert(packed.end(), {17, 0, 0});
    return packed;
}

// The size after unpacking, including the inline palette: plain8 has 1024 + 8 = 1032 bytes,
// packed32 just 4.
size_t UnpackedSize(const FixtureEntry& e) {
    return (e.selector == 1 ? 1024 : 0) + e.pixels.size();
}

constexpr uint16_t kFileNumber = 7;

// Writes the tables in the order the reader takes them and notes each position in the layout as it
// goes. Entry offsets are not known until all tables are written, so they are patched in as each
// entry's data is appended.
Bytes HandMadeFile(bool bigEndian, Layout* layout = nullptr) {
    const std::vector<FixtureEntry>& entries = Entries();
    const uint32_t n = static_cast<uint32_t>(entries.size());
    Layout l;
    Writer w(bigEndian);
    l.offsets = containerfixture::PutNamedHeaders(w, bigEndian, kMMPictureKindName, kFileNumber, entries);
    l.subVersion = w.Size();
    w.U16(10);
    for (const FixtureEntry& e : entries) w.U8(e.info);
    l.formats = w.Size();
    for (const FixtureEntry& e : entries) w.U8(e.format);
    l.sizes = w.Size();
    // Width takes the low 16 bits and height the high 16, so 3 x 2 becomes 0x00020003.
    for (const FixtureEntry& e : entries) w.U32((uint32_t{e.height} << 16) | e.width);
    l.unpacked = w.Size();
    // Zero marks an entry stored unpacked; a nonzero size makes it packed and tells the reader how
    // large a buffer to unpack into.
    for (const FixtureEntry& e : entries) w.U32(e.packed ? static_cast<uint32_t>(UnpackedSize(e)) : 0);
    l.selectors = w.Size();
    for (const FixtureEntry& e : entries) w.U8(e.selector);
    l.paletteCount = w.Size();
    w.U16(2);
    l.palettes = w.Size();
    PutPalette(w, kShared0);
    PutPalette(w, kShared1);
    l.entries = w.Size();
    for (uint32_t i = 0; i < n; ++i) {
        // The offset is taken before the data is appended, so it points at the entry's first byte.
        // Offsets are 4 bytes each.
        w.Patch(l.offsets + 4 * i, static_cast<uint32_t>(w.Size()), 4);
        l.data.push_back(w.Size());
        w.Raw(StoredData(entries[i], bigEndian));
    }
    containerfixture::FinishFile(w, l.offsets, n);
    if (layout != nullptr) *layout = l;
    return w.Data();
}

// ----------------------------------------------------------------------------
// Reading entries as the picture loader does: read, unpack, swap.

Bytes ReadEntryData(MMPictureResourceFile& file, int32_t i) {
    // Gives an entry's bytes in memory order, palette first when it is inline. Failed reads are
    // reported as test failures but do not stop the helper, so callers still get a buffer to
    // compare.
    Bytes stored(static_cast<size_t>(file.EntrySize(i)));
    EXPECT_TRUE(file.Stream().Seek(static_cast<int32_t>(file.EntryOffset(i)), kUUSeekBegin));
    EXPECT_TRUE(file.Stream().ReadBytes(stored.data(), static_cast<int32_t>(stored.size())));
    Bytes data = stored;
    if (file.IsPacked(i)) {
        data.assign(file.UnpackedSize(i), 0);
        const MMLZODecodeResult result = MMLZODecompress(stored.data(), stored.size(), data.data(), data.size());
        EXPECT_EQ(result.fError, kMMLZOOk);
        EXPECT_EQ(result.fOutputLength, data.size());
    }
    // Swapping has to follow unpacking: the packed stream wraps bytes in the file's order, and the
    // positions of palette, tables and pixels exist only in the unpacked data.
    if (file.Stream().SwapBytes()) {
        size_t at = 0;
        // The inline palette takes the first 1024 bytes, so the picture's own swap starts behind
        // it. The size test keeps a short, damaged entry from being swapped past its end.
        if (file.PaletteKind(i) == kMMPaletteInline && data.size() >= 1024) {
            reinterpret_cast<MMPalette256*>(data.data())->SwapByteOrder();
            at = 1024;
        }
        if (file.IsEncoded(i)) {
            MMSwapEncodedImage(data.data() + at, file.PictureSize(i).fDy, file.BitsPerPixel(i) / 8,
                               static_cast<int32_t>(data.size() - at));
        } else if (!file.IsEightBit(i)) {
            // A plain 32-bit picture is a run of words, each reversed in place. Plain 8-bit pixels
            // are single bytes and reach neither branch.
            for (; at + 4 <= data.size(); at += 4) {
                std::swap(data[at], data[at + 3]);
                std::swap(data[at + 1], data[at + 2]);
            }
        }
    }
    return data;
}

class MMPictureResourceFileTest : public containerfixture::ContainerFileTest {
protected:
    MMPictureResourceFileTest() : ContainerFileTest("mmpicture-test") {}
};

} // namespace

// ----------------------------------------------------------------------------
// Bit fields and palettes

static_assert(UUGetBits(0x2D, 3, 0) == 5 && UUGetBits(0x2D, 2, 3) == 1 && UUGetBits(0x2D, 1, 5) == 1);
// The arguments are value, width and shift: 0xFF shifted right by 6 and masked to 2 bits is 3.
static_assert(UUGetBits(0xFF, 2, 6) == 3 && UUGetBits(0x10, 1, 4) == 1);
// Setting a field replaces its old bits and leaves the others: a 2-bit field at bit 2 set to 0
// turns 0xFF into 0xF3.
static_assert(UUSetBits(0xFF, 2, 2, 0) == 0xF3 && UUSetBits(0x00, 2, 2, 3) == 0x0C);
// A value wider than its field stays inside it.
static_assert(UUSetBits(0x00, 2, 2, 7) == 0x0C && UUSetBits(0x81, 1, 4, 2) == 0x81);

TEST(MMPalette, ReadAndWriteAsWordsInTheStreamsOrder) {
    const MMPalette256 palette = MakePalette(9);
    Writer little(false);
    PutPalette(little, palette);
    Writer big(true);
    PutPalette(big, palette);

    for (const bool swap : {false, true}) {
        // The same palette, written in either byte order, must read back equal once the stream's
        // swap flag matches that order.
        Bytes bytes = swap ? big.Data() : little.Data();
        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.SetSwapBytes(swap);
        MMPalette256 read;
        ASSERT_TRUE(MMReadPalette(stream, read));
        EXPECT_TRUE(MMPalettesEqual(read, palette));
    }

    // A palette that cannot be read whole is zeroed.
    Bytes shortBytes(little.Data().begin(), little.Data().begin() + 1000);
    UUMemory shortStream(shortBytes.data(), 1000);
    // Starts out as a full palette, so the zeroes expected after the failed read can only come
    // from MMReadPalette. 1000 bytes hold 250 entries out of 256.
    MMPalette256 read = palette;
    EXPECT_FALSE(MMReadPalette(shortStream, read));
    EXPECT_EQ(PaletteBytes(read), Bytes(1024, 0));

    Bytes out(1024);
    UUMemory sink(out.data(), 1024);
    EXPECT_TRUE(MMWritePalette(sink, palette));
    EXPECT_EQ(out, little.Data());
    EXPECT_FALSE(MMWritePalette(sink, palette));  // no room left
}

TEST(MMPalette, TransparencyQueriesAndComparison) {
    MMPalette256 opaque = {};
    MMPalette256 clear = {};
    clear.fEntries[0].fSpare = 255;
    MMPalette256 partial = clear;
    partial.fEntries[200].fSpare = 128;
    const struct {
        const char* name;
        const MMPalette256& palette;
        // Exactly one answer is true in each case. The partial palette still has its clear entry
        // 0, but a single entry between 0 and 255 is enough to stop it counting as clear-only.
        bool isOpaque, clearOnly, hasPartial;
    } cases[] = {
        {"opaque", opaque, true, false, false},
        {"clear entries", clear, false, true, false},
        {"a partial entry", partial, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MMPaletteIsOpaque(c.palette), c.isOpaque) << c.name;
        EXPECT_EQ(MMPaletteHasClearOnly(c.palette), c.clearOnly) << c.name;
        EXPECT_EQ(MMPaletteHasPartial(c.palette), c.hasPartial) << c.name;
    }
    // Equal compares all four bytes of every entry.
    EXPECT_TRUE(opaque == clear);
    // These two palettes differ only in entry 0's fourth byte, 0 against 255. operator== above
    // ignores that byte and MMPalettesEqual does not, so the two comparisons are not
    // interchangeable.
    EXPECT_FALSE(MMPalettesEqual(opaque, clear));
    MMPalette256 copy = {};
    MMCopyPalette(copy, partial);
    EXPECT_TRUE(MMPalettesEqual(copy, partial));
    // Copying a palette onto itself must leave it unchanged.
    MMCopyPalette(copy, copy);
    EXPECT_TRUE(MMPalettesEqual(copy, partial));
}

// ----------------------------------------------------------------------------
// Reading

TEST_F(MMPictureResourceFileTest, ReadsAHandMadeFileInEitherByteOrder) {
    const std::vector<FixtureEntry>& entries = Entries();
    // Decoded data per byte order, index 0 little-endian and 1 big-endian. Comparing the two at
    // the end shows that the order of the file leaves no trace in memory.
    std::vector<Bytes> dataOf[2];
    for (const bool bigEndian : {false, true}) {
        for (const bool optional : {false, true}) {
            SCOPED_TRACE(std::string(bigEndian ? "MM" : "II") + (optional ? " with optional data" : ""));
            WriteFile("pictures.mmp", HandMadeFile(bigEndian));
            MMPictureResourceFile file;
            ASSERT_TRUE(file.Open(fDirectory, "pictures.mmp", optional, true));
            EXPECT_STREQ(file.Extension(), "MMP");
            EXPECT_STREQ(file.KindName(), "ZURO Pictures");
            ASSERT_EQ(file.EntryCount(), 4);
            ASSERT_EQ(file.SharedPaletteCount(), 2);
            EXPECT_TRUE(MMPalettesEqual(*file.SharedPalette(0), kShared0));
            EXPECT_TRUE(MMPalettesEqual(*file.SharedPalette(1), kShared1));
            EXPECT_EQ(file.SharedPalette(2), nullptr);
            EXPECT_EQ(file.SharedPalette(-1), nullptr);
            for (int32_t i = 0; i < 4; ++i) {
                const FixtureEntry& e = entries[static_cast<size_t>(i)];
                SCOPED_TRACE(e.name);
                EXPECT_EQ(file.IsEightBit(i), (e.format & 1) != 0);
                EXPECT_EQ(file.TransferMode(i), (e.format >> 2) & 3);
                EXPECT_EQ(file.IsEncoded(i), (e.format & 0x10) != 0);
                EXPECT_EQ(file.PictureSize(i), UUDelta(e.width, e.height));
                EXPECT_EQ(file.IsPacked(i), e.packed);
                EXPECT_EQ(file.UnpackedSize(i), e.packed ? UnpackedSize(e) : 0u);
                EXPECT_EQ(file.PaletteKind(i), e.selector >= 2 ? kMMPaletteShared : e.selector);
                // The index is the selector minus 2 even where no shared palette is used, so
                // plain8 gives -1 and packed32 gives -2. Look at PaletteKind before using it.
                EXPECT_EQ(file.SharedPaletteIndex(i), e.selector - 2);
                // The info bytes only with the optional data.
                EXPECT_EQ(file.InfoBits0To2(i), optional ? (e.info & 7) : 0);
                EXPECT_EQ(file.InfoBits3To4(i), optional ? (e.info >> 3) & 3 : 0);
                EXPECT_EQ(file.InfoBit5(i), optional ? (e.info >> 5) & 1 : 0);
                EXPECT_STREQ(file.SubfileName(i), optional ? e.name : "");
                // This is the size after unpacking: for packed32 it is 4, although 8 bytes are
                // stored.
                EXPECT_EQ(file.EntryDataSize(i), static_cast<int64_t>(UnpackedSize(e)));

                // The data, unpacked and swapped, is the entry's in memory
                // order and passes every check.
                EXPECT_TRUE(file.CheckEntry(i));
                const Bytes data = ReadEntryData(file, i);
                EXPECT_TRUE(file.CheckEntryData(i, data.data(), static_cast<int64_t>(data.size())));
                Bytes expected = e.selector == 1 ? PaletteBytes(kInlinePalette) : Bytes();
                expected.insert(expected.end(), e.pixels.begin(), e.pixels.end());
                EXPECT_EQ(data, expected);
                // Collected in the pass without optional data, so each byte order contributes
                // every entry once.
                if (!optional) dataOf[bigEndian].push_back(data);
            }
            // Indexes outside the table give zero values instead of an error; the pending-error
            // check below depends on that.
            EXPECT_EQ(file.PictureSize(4), UUDelta(0, 0));
            EXPECT_FALSE(file.IsEightBit(-1));
            EXPECT_TRUE(file.CloseIfOpen());
            EXPECT_TRUE(AFErrorState::NoErrorPending());
            // A closed file keeps no tables.
            EXPECT_EQ(file.SharedPaletteCount(), 0);
            EXPECT_EQ(file.PictureSize(0), UUDelta(0, 0));
        }
    }
    EXPECT_EQ(dataOf[0], dataOf[1]);
}

TEST_F(MMPictureResourceFileTest, SignedSizesAndSelectorsAsTheFileHoldsThem) {
    Layout l;
    Bytes bytes = HandMadeFile(false, &l);
    Writer w(false);
    w.Data() = bytes;
    // Width and height are signed 16-bit halves: 0xFFFF reads as -1 and 0xFFFE as -2. Opening
    // accepts such values and the accessors return them unchanged; refusing them is left to the
    // entry checks.
    w.Patch(l.sizes, 0xFFFF0002u, 4);          // width 2, height -1
    w.Patch(l.sizes + 4, 0x0001FFFEu, 4);      // width -2, height 1
    w.Patch(l.selectors + 2, 7, 1);            // shared palette 5
    WriteFile("edge.mmp", w.Data());
    MMPictureResourceFile file;
    ASSERT_TRUE(file.Open(fDirectory, "edge.mmp", false, false));
    EXPECT_EQ(file.PictureSize(0), UUDelta(2, -1));
    EXPECT_EQ(file.PictureSize(1), UUDelta(-2, 1));
    EXPECT_EQ(file.PaletteKind(2), kMMPaletteShared);
    EXPECT_EQ(file.SharedPaletteIndex(2), 5);
    // Selector 7 names shared palette 7 - 2 = 5 while the file has two, so the index is reported
    // but the lookup gives null.
    EXPECT_EQ(file.SharedPalette(5), nullptr);
}

TEST_F(MMPictureResourceFileTest, RefusesDamagedHeadersWithTheStepsCode) {
    Layout l;
    const Bytes good = HandMadeFile(false, &l);
    // Returns a copy of the good file with one field of 1, 2 or 4 bytes replaced, so cases cannot
    // affect each other.
    auto patched = [&](size_t at, uint32_t v, int width) {
        Writer w(false);
        w.Data() = good;
        w.Patch(at, v, width);
        return w.Data();
    };
    auto cut = [&](size_t length) { return Bytes(good.begin(), good.begin() + static_cast<long>(length)); };
    const struct {
        const char* what;
        Bytes bytes;
        // The cut in the info bytes needs the optional data, since a reader without it does not
        // report them. The cut leaves the 2-byte sub-version and one of the four info bytes.
        bool optional;
        // A table that ends too early is a bad read, while complete tables that contradict each
        // other are a bad header. 65535 palettes of 1024 bytes would need about 64 MB, far more
        // than the file has, so that case also counts as a bad read.
        int32_t code;
    } cases[] = {
        {"sub-version 11", patched(l.subVersion, 11, 2), false, MME_PICTURE_RESOURCE_FILE_BAD_VERSION_NUMBER},
        {"cut in the sub-version", cut(l.subVersion + 1), false, MME_PICTURE_RESOURCE_FILE_BAD_READ},
        {"cut in the info bytes", cut(l.subVersion + 3), true, MME_PICTURE_RESOURCE_FILE_BAD_READ},
        {"cut in the sizes", cut(l.sizes + 5), false, MME_PICTURE_RESOURCE_FILE_BAD_READ},
        {"cut in the palette count", cut(l.paletteCount + 1), false, MME_PICTURE_RESOURCE_FILE_BAD_READ},
        {"cut in the shared palettes", cut(l.palettes + 1500), false, MME_PICTURE_RESOURCE_FILE_BAD_READ},
        {"65535 palettes announced", patched(l.paletteCount, 0xFFFF, 2), false, MME_PICTURE_RESOURCE_FILE_BAD_READ},
        {"entries inside the picture header", patched(l.offsets, static_cast<uint32_t>(l.palettes), 4), false,
         MME_PICTURE_RESOURCE_FILE_BAD_HEADER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AFErrorState::Clear();
        // Cut files keep their offsets: the last entry then ends beyond the
        // file, which the container finds first; their end is moved in.
        Bytes bytes = c.bytes;
        if (bytes.size() < good.size()) {
            Writer w(false);
            w.Data() = bytes;
            // Five offsets: one for each of the four entries and one for the end of the last.
            // Those that were themselves cut off are skipped.
            for (size_t i = 0; i <= 4; ++i)
                if (l.offsets + 4 * i + 4 <= bytes.size()) w.Patch(l.offsets + 4 * i, static_cast<uint32_t>(bytes.size()), 4);
            bytes = w.Data();
        }
        WriteFile("bad.mmp", bytes);
        MMPictureResourceFile file;
        // Checksum verification is off, because the patched bytes would no longer match it and the
        // intended error would not be reached.
        EXPECT_FALSE(file.Open(fDirectory, "bad.mmp", c.optional, false));
        EXPECT_EQ(AFErrorState::Code(), c.code);
        // A refused file must not stay half open: it is unused and has neither entries nor shared
        // palettes.
        EXPECT_FALSE(file.IsInUse());
        EXPECT_EQ(file.EntryCount(), 0);
        EXPECT_EQ(file.SharedPaletteCount(), 0);
    }
}

TEST_F(MMPictureResourceFileTest, RefusesDamagedEntriesWithTheRightCode) {
    Layout l;
    const Bytes good = HandMadeFile(false, &l);
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
        int32_t entry;
        int32_t code;        // of CheckEntry, else of CheckEntryData
        // Separates two stages. Sizes, selectors and formats can be judged from the tables alone,
        // by CheckEntry; run bytes and pixel offsets are found wrong only when CheckEntryData
        // walks the data. Some numbers: 3 x 3 in 8 bits needs 1024 + 3 * 4 = 1036 bytes, not 1032;
        // height 4 needs 18 bytes of tables in a 12-byte block; and sprite32's runs add up to 2,
        // not to width 3.
        bool tablesHold;     // CheckEntry passes
    } cases[] = {
        {"rows and palette do not match the size", l.sizes, (3u << 16) | 3, 4, 0,
         MME_PICTURE_RESOURCE_FILE_BAD_HEADER, false},
        {"negative height", l.sizes, 0xFFFF0002u, 4, 0, MME_PICTURE_RESOURCE_FILE_BAD_HEADER, false},
        {"zero width", l.sizes + 12, 1u << 16, 4, 3, MME_PICTURE_RESOURCE_FILE_BAD_HEADER, false},
        {"a shared palette that is not there", l.selectors + 2, 4, 1, 2, MME_PICTURE_RESOURCE_FILE_BAD_HEADER,
         false},
        {"an inline palette the data cannot hold", l.selectors + 1, 1, 1, 1, MME_PICTURE_RESOURCE_FILE_BAD_HEADER,
         false},
        {"an unpacked size that is not the rows", l.unpacked + 12, 5, 4, 3, MME_PICTURE_RESOURCE_FILE_BAD_HEADER,
         false},
        {"an encoded block smaller than its tables", l.sizes + 4, (4u << 16) | 2, 4, 1,
         MME_PICTURE_RESOURCE_FILE_BAD_HEADER, false},
        {"32 bits where the data holds 8", l.formats, 1u << 2, 1, 0, MME_PICTURE_RESOURCE_FILE_BAD_HEADER, false},
        {"runs that do not add up to the width", l.sizes + 4, (1u << 16) | 3, 4, 1,
         MME_PICTURE_RESOURCE_FILE_BAD_READ, true},
        {"a run byte damaged", l.data[2] + 7, 3, 1, 2, MME_PICTURE_RESOURCE_FILE_BAD_READ, true},
        {"a pixel offset damaged", l.data[1] + 2, 9, 1, 1, MME_PICTURE_RESOURCE_FILE_BAD_READ, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AFErrorState::Clear();
        Writer w(false);
        w.Data() = good;
        w.Patch(c.at, c.value, c.width);
        WriteFile("bad.mmp", w.Data());
        MMPictureResourceFile file;
        // The file opens: a bad entry is refused on its own.
        ASSERT_TRUE(file.Open(fDirectory, "bad.mmp", false, false));
        EXPECT_EQ(file.CheckEntry(c.entry), c.tablesHold);
        if (c.tablesHold) {
            EXPECT_TRUE(AFErrorState::NoErrorPending());
            const Bytes data = ReadEntryData(file, c.entry);
            // The damaged bytes are really read here. In shared8 the run byte 2 becomes 3, so the
            // row adds up to 1 + 3 + 1 = 5 pixels instead of 4.
            EXPECT_FALSE(file.CheckEntryData(c.entry, data.data(), static_cast<int64_t>(data.size())));
        } else {
            // CheckEntryData must refuse bad tables by itself, even without CheckEntry first, so a
            // blank buffer will do. The lower limit of 0 keeps a negative size from turning into a
            // huge one in the conversion.
            Bytes data(static_cast<size_t>(std::max<int64_t>(file.EntryDataSize(c.entry), 0)));
            EXPECT_FALSE(file.CheckEntryData(c.entry, data.data(), static_cast<int64_t>(data.size())));
        }
        EXPECT_EQ(AFErrorState::Code(), c.code);
        // The other entries are still good.
        for (int32_t i = 0; i < 4; ++i) {
            if (i == c.entry) continue;
            // The damaged entry has left its code pending; clearing it keeps the error state from
            // carrying over into the check of the next entry.
            AFErrorState::Clear();
            const Bytes data = ReadEntryData(file, i);
            EXPECT_TRUE(file.CheckEntryData(i, data.data(), static_cast<int64_t>(data.size()))) << i;
        }
    }

    // Data of the wrong size, or none, is refused too.
    AFErrorState::Clear();
    WriteFile("good.mmp", good);
    MMPictureResourceFile file;
    ASSERT_TRUE(file.Open(fDirectory, "good.mmp", false, false));
    Bytes data = ReadEntryData(file, 1);
    // Entry 1's block is 12 bytes; one byte more must be refused, just as a null pointer with the
    // right size is below.
    data.push_back(0);
    EXPECT_FALSE(file.CheckEntryData(1, data.data(), static_cast<int64_t>(data.size())));
    EXPECT_EQ(AFErrorState::Code(), MME_PICTURE_RESOURCE_FILE_BAD_READ);
    AFErrorState::Clear();
    EXPECT_FALSE(file.CheckEntryData(1, nullptr, 12));
    AFErrorState::Clear();
    EXPECT_FALSE(file.CheckEntry(4));
    EXPECT_EQ(AFErrorState::Code(), MME_PICTURE_RESOURCE_FILE_BAD_HEADER);
}

// ----------------------------------------------------------------------------
// Writing

// Writes the fixture's entries through the file's writing side, as the
// data tools do: encoded entries by MMEncodedImage::Encode from bitmaps,
// packed ones by the LZO1X compressor.
bool WriteThroughTheFile(const UUDirectory& directory, const char* name) {
    const std::vector<FixtureEntry>& entries = Entries();
    const int32_t n = static_cast<int32_t>(entries.size());
    MMPictureResourceFile file;
    if (!file.Create(directory, name, n, kFileNumber)) return false;
    // The count comes first because SetSharedPalette refuses an index that has no slot yet.
    bool ok = file.SetSharedPaletteCount(2) && file.SetSharedPalette(0, kShared0) && file.SetSharedPalette(1, kShared1);
    // Entry data is held back until the header is complete: data follows the header, and sizes
    // such as the unpacked size are known only after encoding and packing.
    std::vector<Bytes> data;
    for (int32_t i = 0; i < n && ok; ++i) {
        const FixtureEntry& e = entries[static_cast<size_t>(i)];
        const bool eightBit = (e.format & 1) != 0;
        const bool encoded = (e.format & 0x10) != 0;
        Bytes bytes = e.selector == 1 ? PaletteBytes(kInlinePalette) : Bytes();
        if (encoded) {
            // The fixture's blocks come from these pixels.
            const Bytes pixels = i == 1 ? Bytes{255, 255, 255, 255, 9, 8, 7, 128} : Bytes{0, 7, 7, 0};
            // These pictures are one row high, so the row length equals the whole pixel buffer.
            const MMBitmap bitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, e.width, e.height),
                                                           eightBit ? kMMDepth8 : kMMDepth32,
                                                           const_cast<uint8_t*>(pixels.data()),
                                                           static_cast<int32_t>(pixels.size()));
            Bytes block(static_cast<size_t>(MMEncodedImageSize(bitmap)));
            MMEncodedImage image;
            // The block size goes in as 16 bits, in line with the 16-bit offsets inside the block,
            // so a block must stay below 65536 bytes.
            ok = ok && image.Encode(bitmap, block.data(), static_cast<uint16_t>(block.size())) > 0;
            bytes.insert(bytes.end(), block.begin(), block.end());
        } else {
            bytes.insert(bytes.end(), e.pixels.begin(), e.pixels.end());
        }
        if (e.packed) {
            // Room for data that does not compress: LZO1X output can exceed its input by up to a
            // sixteenth plus 64 + 3 bytes. The buffer is cut to the real size afterwards.
            Bytes packed(bytes.size() + bytes.size() / 16 + 64 + 3);
            size_t packedSize = 0;
            ok = ok && MMLZOCompress(bytes.data(), bytes.size(), packed.data(), packed.size(), &packedSize, nullptr,
                                     kMMLZOMaxLevel) == kMMLZOCompressed;
            // This is also what marks the entry as packed, so unpacked entries never get the call.
            ok = ok && file.SetUnpackedSize(i, static_cast<uint32_t>(bytes.size()));
            packed.resize(packedSize);
            bytes = packed;
        }
        data.push_back(bytes);
        ok = ok && file.SetEightBit(i, eightBit) && file.SetTransferMode(i, (e.format >> 2) & 3) &&
             file.SetEncoded(i, encoded) && file.SetPictureSize(i, e.width, e.height) &&
             file.SetPaletteKind(i, e.selector >= 2 ? kMMPaletteShared : e.selector, e.selector - 2) &&
             file.SetInfoBits0To2(i, e.info & 7) && file.SetInfoBits3To4(i, (e.info >> 3) & 3) &&
             file.SetInfoBit5(i, (e.info >> 5) & 1) && file.SetSubfileName(i, e.name) &&
             file.SetSubfileValue(i, e.value);
    }
    // Writes the header with all tables at their final size and leaves the stream behind it, so
    // the first Tell below is where entry 0 begins. The offsets are filled in from there on.
    ok = ok && file.RewriteHeader();
    for (int32_t i = 0; i < n && ok; ++i) {
        const Bytes& bytes = data[static_cast<size_t>(i)];
        ok = file.SetEntryOffset(i, static_cast<uint32_t>(file.Stream().Tell())) &&
             file.Stream().WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // Must follow the last write, because the end of the last entry is taken from where the data
    // stops.
    ok = ok && file.SetEndOffset();
    if (!ok) {
        // After a failure the tables are dropped rather than closing with a checksum over an
        // incomplete file.
        file.FreeTables(true, true);
        return false;
    }
    return file.CloseWithChecksum(true);
}

TEST_F(MMPictureResourceFileTest, WritesTheHandMadeFilesBytes) {
    ASSERT_TRUE(WriteThroughTheFile(fDirectory, "written.mmp"));
    // Equality of every byte also pins down the encoder and the compressor: they must produce the
    // fixture's blocks and, for packed32's 4 bytes, the same literal run of 21, the bytes, then
    // 17, 0, 0.
    EXPECT_EQ(ReadFile("written.mmp"), HandMadeFile(false));

    // And reads it back, verifying the checksum.
    MMPictureResourceFile file;
    ASSERT_TRUE(file.Open(fDirectory, "written.mmp", true, true));
    for (int32_t i = 0; i < file.EntryCount(); ++i) {
        const Bytes data = ReadEntryData(file, i);
        EXPECT_TRUE(file.CheckEntryData(i, data.data(), static_cast<int64_t>(data.size()))) << i;
        EXPECT_EQ(file.InfoBits0To2(i), Entries()[static_cast<size_t>(i)].info & 7);
    }
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

TEST_F(MMPictureResourceFileTest, DrawsAnEntryAsItsSourceDraws) {
    // A 32-bit sprite written encoded and packed, read back and drawn, gives
    // what the source bitmap gives.
    const int32_t w = 40, h = 12;
    Bytes pixels(static_cast<size_t>(w * h * 4));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &pixels[static_cast<size_t>(4 * (y * w + x))];
            // A flat ellipse around (20, 6). Row 6 is covered from x = 3 to 37, since 17 * 17 =
            // 289 is below 300, while row 0 gives 9 * 36 = 324 and stays wholly clear. The encoder
            // therefore meets an empty row, clear margins and, at every fifth column, partly clear
            // pixels.
            const bool inside = (x - 20) * (x - 20) + (y - 6) * (y - 6) * 9 < 300;
            p[0] = static_cast<uint8_t>(x * 6);
            p[1] = static_cast<uint8_t>(y * 20);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = inside ? (x % 5 == 0 ? 100 : 0) : 255;
            if (!inside) std::memset(p, 255, 4);
        }
    }
    MMBitmap source = MMBitmap::MMBitmapOver(UUBox(0, 0, w, h), kMMDepth32, pixels.data(), w * 4);
    source.fTransferMode = kMMTransferBlend;
    Bytes block(static_cast<size_t>(MMEncodedImageSize(source)));
    MMEncodedImage encoded;
    ASSERT_GT(encoded.Encode(source, block.data(), static_cast<uint16_t>(block.size())), 0);
    Bytes packed(block.size() + 200);
    size_t packedSize = 0;
    ASSERT_EQ(MMLZOCompress(block.data(), block.size(), packed.data(), packed.size(), &packedSize, nullptr, 5),
              kMMLZOCompressed);
    {
        MMPictureResourceFile file;
        ASSERT_TRUE(file.Create(fDirectory, "sprite.mmp", 1, 1));
        // Depth and palette kind are not set: the entry relies on a new file's defaults, 32-bit
        // with no palette, which is how it is drawn below.
        ASSERT_TRUE(file.SetEncoded(0, true) && file.SetTransferMode(0, kMMTransferBlend) &&
                    file.SetPictureSize(0, w, h) && file.SetUnpackedSize(0, static_cast<uint32_t>(block.size())));
        ASSERT_TRUE(file.RewriteHeader());
        ASSERT_TRUE(file.SetEntryOffset(0, static_cast<uint32_t>(file.Stream().Tell())));
        ASSERT_TRUE(file.Stream().WriteBytes(packed.data(), static_cast<int32_t>(packedSize)));
        ASSERT_TRUE(file.SetEndOffset());
        ASSERT_TRUE(file.CloseWithChecksum(true));
    }
    // The writing object went out of scope above, so the sprite is read from the finished file
    // with its checksum verified.
    MMPictureResourceFile file;
    ASSERT_TRUE(file.Open(fDirectory, "sprite.mmp", false, true));
    const Bytes data = ReadEntryData(file, 0);
    ASSERT_TRUE(file.CheckEntryData(0, data.data(), static_cast<int64_t>(data.size())));
    // The image is described by hand from the file's fields. fBlock points into data, so data has
    // to live until drawing is done.
    MMEncodedImage image;
    image.fBitsPerPixel = 32;
    image.fBytesPerPixel = 4;
    image.fDepthCode = kMMDepth32;
    image.fTransferMode = file.TransferMode(0);
    image.fBounds = UUBox(0, 0, file.PictureSize(0).fDx, file.PictureSize(0).fDy);
    image.fBlock = data.data();
    image.fBlockBytes = static_cast<int32_t>(data.size());

    // Draws over a 0x40 background into the box (5, 3)-(45, 15) of a 60 x 20 bitmap. The box is
    // the sprite's own size, so nothing is scaled, and the margin around it shows up any pixel
    // written outside.
    auto draw = [&](const MMImageDescription& from) {
        Bytes out(static_cast<size_t>(60 * 20 * 4), 0x40);
        const MMBitmap to = MMBitmap::MMBitmapOver(UUBox(0, 0, 60, 20), kMMDepth32, out.data(), 60 * 4);
        MMBlitRequest request;
        EXPECT_TRUE(request.SetUpToBox(from, to, UUBox(5, 3, 5 + w, 3 + h)));
        request.Run();
        return out;
    };
    EXPECT_EQ(draw(image), draw(source));
}

TEST_F(MMPictureResourceFileTest, SettersRefuseWhatTheFileCannotHold) {
    MMPictureResourceFile file;
    ASSERT_TRUE(file.Create(fDirectory, "set.mmp", 2, 1));
    // The setters run while this array is being filled, before the loop looks at the results, so
    // the error code checked after the loop is what all the refusals together leave behind.
    const struct {
        const char* what;
        bool result;
    } refused[] = {
        {"mode 4", file.SetTransferMode(0, 4)},
        {"width 40000", file.SetPictureSize(0, 40000, 1)},
        {"height -40000", file.SetPictureSize(0, 1, -40000)},
        {"shared palette 254", file.SetPaletteKind(0, kMMPaletteShared, 254)},
        {"info bits 0-2 of 8", file.SetInfoBits0To2(0, 8)},
        {"info bits 3-4 of 4", file.SetInfoBits3To4(0, 4)},
        {"info bit 5 of 2", file.SetInfoBit5(0, 2)},
        {"entry 2", file.SetEightBit(2, true)},
        {"entry -1", file.SetEncoded(-1, true)},
        {"palette 0 of none", file.SetSharedPalette(0, kShared0)},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(c.result) << c.what;
    }
    EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR);
    AFErrorState::Clear();

    // Accepted values land in their fields only.
    ASSERT_TRUE(file.SetTransferMode(1, 3) && file.SetEightBit(1, true) && file.SetEncoded(1, true));
    // Going from mode 3 to mode 2 has to clear a bit: the format byte goes from 0x1D to 0x19, with
    // the eight-bit and encoded bits untouched.
    ASSERT_TRUE(file.SetTransferMode(1, 2));
    EXPECT_EQ(file.TransferMode(1), 2);
    EXPECT_TRUE(file.IsEightBit(1) && file.IsEncoded(1));
    ASSERT_TRUE(file.SetPictureSize(1, -5, 32767));
    EXPECT_EQ(file.PictureSize(1), UUDelta(-5, 32767));
    // 253 is the highest shared index, because it is stored as 253 + 2 = 255 in one byte; 254 was
    // refused above.
    ASSERT_TRUE(file.SetPaletteKind(1, kMMPaletteShared, 253));
    EXPECT_EQ(file.SharedPaletteIndex(1), 253);
    // The index 99 is ignored for the inline kind, which has no index to store.
    ASSERT_TRUE(file.SetPaletteKind(1, kMMPaletteInline, 99));
    EXPECT_EQ(file.PaletteKind(1), kMMPaletteInline);

    // Shared palettes are inserted at the front.
    ASSERT_TRUE(file.SetSharedPaletteCount(1));
    ASSERT_TRUE(file.SetSharedPalette(0, kShared1));
    // The argument is a number of palettes to add, not a new total: a second call with 1 gives
    // two. The new zeroed palette takes index 0 and kShared1 moves to 1, so indexes handed out
    // earlier shift.
    ASSERT_TRUE(file.SetSharedPaletteCount(1));
    ASSERT_EQ(file.SharedPaletteCount(), 2);
    EXPECT_TRUE(MMPalettesEqual(*file.SharedPalette(0), MMPalette256{}));
    EXPECT_TRUE(MMPalettesEqual(*file.SharedPalette(1), kShared1));
    // With two palettes present, 65535 more would overflow the 16-bit count in the file.
    EXPECT_FALSE(file.SetSharedPaletteCount(0xFFFF));
    AFErrorState::Clear();

    // A closed file takes nothing.
    file.FreeTables(true, true);
    // With the tables freed there is no entry 0 to change, so the setters fail as they do for an
    // index out of range.
    EXPECT_FALSE(file.SetEightBit(0, true));
    EXPECT_FALSE(file.SetSharedPaletteCount(1));
    EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR);
}

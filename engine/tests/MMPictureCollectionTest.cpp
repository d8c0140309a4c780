/*
 * Builds picture files byte by byte, loads them and checks what the collections lend, draw, cache
 * and refuse. Each sample Picture is turned into memory data, optionally byte-swapped and packed,
 * and wrapped by FileBytes into a whole file, which OpenSample or OpenFile writes and opens. Draw
 * then blits the loaded picture, and its result is compared with Expected, which works the pixels
 * out from the Picture alone. Loaders and bitmap collections share a registry of numbers, one
 * resource cache with a byte limit and a pending error code, so the fixture resets these around
 * each test. The later tests store bitmaps in slots, with and without a swap file.
 */
#include "engine/MMPictureCollection.h"

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMBlit.h"
#include "engine/MMEncodedImage.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMPictureResourceFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/ALAllocator.h"
#include "foundation/MMLZO.h"
#include "foundation/MMResourceCache.h"
#include "foundation/MMResourceFile.h"
#include "foundation/MMResourceID.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// ----------------------------------------------------------------------------
// Pictures and their palettes, in memory order (what a loader lends)

// A palette whose entries all differ: blue i, green i + seed, red 255 - i;
// the fourth byte is 255 for index 0, seed for index 2 and 0 elsewhere.
MMPalette256 MakePalette(uint8_t seed) {
    MMPalette256 palette;
    for (int i = 0; i < 256; ++i) {
        // The sums wrap at 256: with seed 77, index 200 has green 277 - 256 = 21. The differing
        // seeds shift green, so a picture drawn through the wrong palette gives other pixels.
        palette.fEntries[i] = MMRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i + seed),
                                    static_cast<uint8_t>(255 - i),
                                    static_cast<uint8_t>(i == 0 ? 255 : (i == 2 ? seed : 0))};
    }
    return palette;
}

const MMPalette256 kInlinePalette = MakePalette(11);
const MMPalette256 kShared0 = MakePalette(0);
const MMPalette256 kShared1 = MakePalette(77);

// Gives the 1024 bytes as they lie in memory, four for each of 256 entries, which is also how an
// entry's own palette precedes its pixels.
Bytes PaletteBytes(const MMPalette256& palette) {
    const auto* p = reinterpret_cast<const uint8_t*>(&palette);
    return Bytes(p, p + sizeof palette);
}

// Describes a picture independently of how it is stored. MakeRaw derives the file entry from it
// and Expected the drawn pixels, so the two sides of a comparison share this description and no
// loading code.
struct Picture {
    bool eightBit;
    // The samples use 0 for copy, 1 for keyed and 3 for blend. The value goes into bits 2 and 3 of
    // the format byte.
    int32_t mode;
    bool encoded;
    int32_t width;
    int32_t height;
    int32_t selector; // 0 none, 1 inline, k >= 2 shared k - 2
    bool packed;
    Bytes pixels;     // rows of width x bytes per pixel, not padded

    int32_t BytesPerPixel() const { return eightBit ? 1 : 4; }
    // Null for a picture without a palette and for selectors above 3. Expected reads through the
    // result for 8-bit pictures without a check, so those need a selector from 1 to 3.
    const MMPalette256* Palette() const {
        return selector == 1 ? &kInlinePalette : selector == 2 ? &kShared0 : selector == 3 ? &kShared1 : nullptr;
    }
};

// With a modulo it gives a repeating ramp, which packs well: 5 gives 0, 1, 2, 3, 4, 0 and so on,
// and the seed has no effect. With 0 it gives pseudo-random bytes that repeat exactly for the same
// seed.
Bytes Pattern(size_t n, uint32_t seed, uint32_t modulo) {
    Bytes bytes(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The generator's low bits have short periods, so the noise is taken from bits 16 to 23.
        bytes[i] = modulo ? static_cast<uint8_t>(i % modulo) : static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// A 32-bit pixel: blue, green, red, transparency.
Bytes Px(uint8_t b, uint8_t g, uint8_t r, uint8_t t) {
    return Bytes{b, g, r, t};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

const Bytes kClear = Px(0, 0, 0, 255);

// The pictures of the sample file, one of each kind the format holds.
std::vector<Picture> SamplePictures() {
    Bytes stripes(100 * 50);
    // Runs of three equal bytes with values 1 to 7. Index 0 never occurs, and the regular pattern
    // makes the entry much smaller when packed.
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<uint8_t>(1 + (i / 3) % 7);
    Bytes sprite; // 32-bit 8 x 4: a clear frame around opaque pixels
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // The top row and the outer columns are clear. The bottom row keeps its six opaque
            // pixels, so rows with and without opaque runs both occur.
            const Bytes p = (x == 0 || x == 7 || y == 0) ? kClear : Px(uint8_t(x * 20), uint8_t(y * 40), 99, 0);
            sprite.insert(sprite.end(), p.begin(), p.end());
        }
    // The positions in this list are the entry indices that the tests below use as plain numbers,
    // so a new picture belongs at the end.
    return {
        // 0: 8-bit plain, keyed, own palette; rows padded from 3 to 4 bytes.
        {true, 1, false, 3, 2, 1, false, {0, 1, 2, 3, 0, 1}},
        // 1: 32-bit plain, copy.
        {false, 0, false, 2, 2, 0, false, Join({Px(1, 2, 3, 4), Px(5, 6, 7, 255), Px(9, 10, 11, 0), Px(13, 14, 15, 16)})},
        // 2: 8-bit encoded, keyed, shared palette 0.
        {true, 1, true, 4, 2, 2, false, {0, 7, 7, 0, 5, 0, 0, 6}},
        // 3: 32-bit encoded, blend: clear, opaque and half-clear pixels.
        {false, 3, true, 3, 2, 0, false,
         Join({kClear, Px(10, 20, 30, 0), Px(200, 200, 200, 128), Px(1, 2, 3, 0), kClear, kClear})},
        // 4: 8-bit plain, copy, own palette, packed (6024 bytes unpacked).
        {true, 0, false, 100, 50, 1, true, stripes},
        // 5: 32-bit encoded, keyed, packed.
        {false, 1, true, 8, 4, 0, true, sprite},
        // 6: 8-bit plain, blend through shared palette 1 (index 2 is 77 clear).
        {true, 3, false, 2, 1, 3, false, {1, 2}},
        // 7: 8-bit plain, copy, shared palette 0, packed.
        {true, 0, false, 20, 10, 2, true, Pattern(200, 0, 5)},
    };
}

// ----------------------------------------------------------------------------
// Entry data and files, field by field from the layouts

// Entry data in memory order: the inline palette, then the padded rows or the
// encoded block.
Bytes MemoryData(const Picture& p) {
    Bytes data = p.selector == 1 ? PaletteBytes(kInlinePalette) : Bytes();
    const int32_t rowBytes = p.width * p.BytesPerPixel();
    if (p.encoded) {
        // The pixels of a Picture are not padded, so the stride is the bare row size. The cast is
        // needed because MMBitmapOver takes a writable pointer.
        const MMBitmap bitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, p.width, p.height),
                                                       p.eightBit ? kMMDepth8 : kMMDepth32,
                                                       const_cast<uint8_t*>(p.pixels.data()), rowBytes);
        Bytes block(65535);
        MMEncodedImage image;
        const int32_t size = image.Encode(bitmap, block.data(), 65535);
        EXPECT_GT(size, 0);
        data.insert(data.end(), block.begin(), block.begin() + size);
    } else {
        // Rounds a row up to a multiple of 4: three 8-bit pixels take 4 bytes with one zero added,
        // and two 32-bit pixels stay at 8.
        const int32_t stride = (rowBytes + 3) & ~3;
        for (int32_t y = 0; y < p.height; ++y) {
            data.insert(data.end(), p.pixels.begin() + y * rowBytes, p.pixels.begin() + (y + 1) * rowBytes);
            data.insert(data.end(), static_cast<size_t>(stride - rowBytes), 0);
        }
    }
    return data;
}

// Turns each group of width bytes round within the range. A remainder shorter than width is left
// as it is.
void Reverse(Bytes& data, size_t from, size_t to, size_t width) {
    for (size_t at = from; at + width <= to; at += width) std::reverse(data.begin() + at, data.begin() + at + width);
}

// The entry data of a file marked "MM": palette entries and 32-bit pixels as
// big-endian u32 values, an encoded block's tables as big-endian u16 values.
Bytes BigEndianData(const Picture& p, Bytes data) {
    // Marks where the pixel data starts. It moves past the 1024 palette bytes when the entry has
    // its own palette, because the table offsets of an encoded block count from the block's start.
    size_t at = 0;
    if (p.selector == 1) {
        Reverse(data, 0, 1024, 4);
        at = 1024;
    }
    if (p.encoded) {
        const size_t h = static_cast<size_t>(p.height);
        // Reads the tables in their little-endian memory form, so both pixel offsets have to be
        // fetched before the tables are reversed.
        auto u16 = [&](size_t k) { return size_t{data[at + 2 * k]} | (size_t{data[at + 2 * k + 1]} << 8); };
        const size_t pixelsFrom = u16(h);
        const size_t pixelsTo = u16(2 * h);
        // An encoded block starts with 2h + 1 values of 16 bits, 10 bytes for a height of 2. Value
        // h is where the pixels begin and value 2h where they end. The run bytes between tables
        // and pixels are single bytes and keep their order.
        Reverse(data, at, at + 2 * (2 * h + 1), 2);
        if (!p.eightBit) Reverse(data, at + pixelsFrom, at + pixelsTo, 4);
    } else if (!p.eightBit) {
        Reverse(data, at, data.size(), 4);
    }
    return data;
}

Bytes Pack(const Bytes& data) {
    // LZO can enlarge data it cannot compress, by up to a sixteenth plus 67 bytes. For 1024 bytes
    // of noise the buffer is 1024 + 64 + 64 + 3 = 1155 bytes, cut to the real size afterwards.
    Bytes packed(data.size() + data.size() / 16 + 64 + 3);
    size_t size = 0;
    EXPECT_EQ(MMLZOCompress(data.data(), data.size(), packed.data(), packed.size(), &size, nullptr, kMMLZOMaxLevel),
              kMMLZOCompressed);
    packed.resize(size);
    return packed;
}

// One entry as the file stores it.
struct RawEntry {
    uint8_t format;
    int32_t width;
    int32_t height;
    // Zero says that the stored bytes are not packed. It is kept apart from the stored bytes, so a
    // test can make the two disagree.
    uint32_t unpacked;
    uint8_t selector;
    Bytes stored;
};

RawEntry MakeRaw(const Picture& p, bool bigEndian) {
    Bytes data = MemoryData(p);
    // The byte order is changed before packing, since it belongs to the unpacked contents. The
    // packed stream itself is a sequence of bytes without an order of its own.
    if (bigEndian) data = BigEndianData(p, data);
    RawEntry raw;
    // Bit 0 says 8-bit, bits 2 and 3 hold the transfer mode and bit 4 says encoded. Sample 2,
    // 8-bit, keyed and encoded, gives 1 + 4 + 16 = 0x15.
    raw.format = static_cast<uint8_t>((p.eightBit ? 1 : 0) | (p.mode << 2) | (p.encoded ? 0x10 : 0));
    raw.width = p.width;
    raw.height = p.height;
    raw.selector = static_cast<uint8_t>(p.selector);
    raw.unpacked = p.packed ? static_cast<uint32_t>(data.size()) : 0;
    raw.stored = p.packed ? Pack(data) : data;
    return raw;
}

std::vector<RawEntry> MakeRaws(const std::vector<Picture>& pictures, bool bigEndian) {
    std::vector<RawEntry> raws;
    for (const Picture& p : pictures) raws.push_back(MakeRaw(p, bigEndian));
    return raws;
}

// Appends numbers in the byte order of the file being built. Raw and Zeros ignore that order, so
// multi-byte values that depend on it must go through U16, U32 or Patch.
class Writer {
public:
    explicit Writer(bool bigEndian) : fBigEndian(bigEndian) {}
    Writer& Raw(const Bytes& bytes) {
        fData.insert(fData.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Writer& Zeros(size_t n) {
        fData.insert(fData.end(), n, 0);
        return *this;
    }
    Writer& U8(uint32_t v) { return Put(v, 1); }
    Writer& U16(uint32_t v) { return Put(v, 2); }
    Writer& U32(uint32_t v) { return Put(v, 4); }
    // Overwrites bytes already written and does not extend the data, so the room has to be
    // reserved with Zeros or a placeholder first.
    void Patch(size_t at, uint32_t v, int width) {
        for (int i = 0; i < width; ++i) fData[at + i] = static_cast<uint8_t>(v >> Shift(i, width));
    }
    size_t Size() const { return fData.size(); }
    Bytes& Data() { return fData; }

private:
    // The shift that brings byte i of the value down. For the first byte of four it is 24 in a
    // big-endian file and 0 in a little-endian one.
    int Shift(int i, int width) const { return fBigEndian ? 8 * (width - 1 - i) : 8 * i; }
    Writer& Put(uint32_t v, int width) {
        for (int i = 0; i < width; ++i) fData.push_back(static_cast<uint8_t>(v >> Shift(i, width)));
        return *this;
    }
    bool fBigEndian;
    Bytes fData;
};

constexpr uint16_t kFileNumber = 300;

// A whole picture file in either byte order.
Bytes FileBytes(const std::vector<RawEntry>& entries, const std::vector<MMPalette256>& palettes, bool bigEndian,
                uint16_t number = kFileNumber) {
    const uint32_t n = static_cast<uint32_t>(entries.size());
    Writer w(bigEndian);
    const std::string kind = "ZURO Pictures";
    // The kind is a 16-byte field: 13 characters and 3 zeros.
    w.Raw(Bytes(kind.begin(), kind.end())).Zeros(16 - kind.size());
    // The zero after the 3 holds the place of the checksum. It lies at byte 20, after 16 bytes of
    // kind, 2 of order mark and 2 of number.
    w.Raw(bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'}).U16(3).U32(0).U16(number).U32(0).U32(0).U16(n);
    const size_t offsets = w.Size();
    // One offset more than there are entries. The last one marks the end of the data, so each
    // entry's size is the distance to the next offset.
    w.Zeros(4 * (n + 1));
    w.U16(0).Zeros(32 * n).Zeros(4 * n);
    w.U16(10).Zeros(n);
    for (const RawEntry& e : entries) w.U8(e.format);
    // Height in the upper half and width in the lower: 3 x 2 becomes 0x00020003. The mask keeps an
    // oversized width out of the height.
    for (const RawEntry& e : entries) w.U32((uint32_t(e.height) << 16) | (uint32_t(e.width) & 0xFFFFu));
    for (const RawEntry& e : entries) w.U32(e.unpacked);
    for (const RawEntry& e : entries) w.U8(e.selector);
    // Palette entries are written as whole 32-bit values with blue lowest, so their bytes come out
    // reversed in a big-endian file.
    w.U16(static_cast<uint32_t>(palettes.size()));
    for (const MMPalette256& palette : palettes)
        for (const MMRGB& c : palette.fEntries)
            w.U32(uint32_t{c.fBlue} | (uint32_t{c.fGreen} << 8) | (uint32_t{c.fRed} << 16) | (uint32_t{c.fSpare} << 24));
    for (uint32_t i = 0; i < n; ++i) {
        // The position of a block is known only now, after all tables, so its offset is filled in
        // here.
        w.Patch(offsets + 4 * i, static_cast<uint32_t>(w.Size()), 4);
        w.Raw(entries[i].stored);
    }
    w.Patch(offsets + 4 * n, static_cast<uint32_t>(w.Size()), 4);
    // Must come last, as every patch above changes bytes that the sum covers. It starts at byte
    // 24, just past the checksum field, and so leaves itself out.
    w.Patch(20, MMChecksum(0, w.Data().data() + 24, w.Size() - 24), 4);
    return w.Data();
}

// The same file written through the picture file's own writing side, as the
// data tools write it.
bool WriteThroughTheFile(const UUDirectory& directory, const char* name, const std::vector<RawEntry>& entries,
                         const std::vector<MMPalette256>& palettes) {
    // Every step hangs on ok, so the first refusal skips the rest and the half-written file is
    // dropped. The order matters: the tables are set, the header is written, and then the blocks
    // follow it one by one.
    const int32_t n = static_cast<int32_t>(entries.size());
    MMPictureResourceFile file;
    if (!file.Create(directory, name, n, kFileNumber)) return false;
    bool ok = file.SetSharedPaletteCount(static_cast<int32_t>(palettes.size()));
    for (size_t k = 0; k < palettes.size() && ok; ++k) ok = file.SetSharedPalette(static_cast<int32_t>(k), palettes[k]);
    for (int32_t i = 0; i < n && ok; ++i) {
        const RawEntry& e = entries[static_cast<size_t>(i)];
        // Takes the format byte apart again, bit by bit as MakeRaw put it together. A selector of
        // 2 or more becomes the shared kind with palette number selector - 2.
        ok = file.SetEightBit(i, (e.format & 1) != 0) && file.SetTransferMode(i, (e.format >> 2) & 3) &&
             file.SetEncoded(i, (e.format & 0x10) != 0) && file.SetPictureSize(i, e.width, e.height) &&
             file.SetUnpackedSize(i, e.unpacked) &&
             file.SetPaletteKind(i, e.selector >= 2 ? kMMPaletteShared : e.selector, e.selector - 2);
    }
    ok = ok && file.RewriteHeader();
    for (int32_t i = 0; i < n && ok; ++i) {
        const Bytes& bytes = entries[static_cast<size_t>(i)].stored;
        // The offset is the stream's position just before the block is written, so it has to be
        // recorded before WriteBytes moves on.
        ok = file.SetEntryOffset(i, static_cast<uint32_t>(file.Stream().Tell())) &&
             file.Stream().WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    ok = ok && file.SetEndOffset();
    if (!ok) {
        file.FreeTables(true, true);
        return false;
    }
    return file.CloseWithChecksum(true);
}

// ----------------------------------------------------------------------------
// Drawing

const Bytes kBackground = Px(9, 9, 9, 0);

// Draws picture i into a 32-bit image of its size filled with kBackground,
// through a blit as the stage draws it, with fallback as the colour table of
// a picture that has none. Empty when the picture cannot be had or drawn.
Bytes Draw(MMPictureCollection& collection, int32_t i, const MMPalette256* fallback = nullptr) {
    const UUDelta size = collection.PictureSize(i);
    Bytes out;
    // The size comes from the tables, so the background is ready before the picture is loaded. The
    // destination bitmap points into out, which must not grow from here on.
    for (int32_t k = 0; k < size.fDx * size.fDy; ++k) out.insert(out.end(), kBackground.begin(), kBackground.end());
    const MMBitmap destination = MMBitmap::MMBitmapOver(UUBox(0, 0, size.fDx, size.fDy), kMMDepth32, out.data(),
                                                        size.fDx * 4);
    const MMPalette256* palette = nullptr;
    MMBitmap bitmap;
    MMEncodedImage image;
    const bool isBitmap = collection.IsBitmap(i);
    const bool got = isBitmap ? collection.GetBitmap(i, bitmap, &palette) : collection.GetEncodedImage(i, image, &palette);
    // A refused picture leaves no lock behind, so there is nothing to release on this path.
    if (!got) return Bytes();
    MMBlitRequest request;
    // The picture's own or shared palette comes first. The fallback serves 8-bit bitmaps stored
    // without one.
    request.fColorTable = palette ? palette : fallback;
    const MMImageDescription& source = isBitmap ? static_cast<const MMImageDescription&>(bitmap) : image;
    const bool drawn = request.SetUpToBox(source, destination, destination.fBounds) && request.RunIfReady();
    // The source description points into the cache block, so the lock is held until the blit has
    // run. It is given back whether or not the blit succeeded.
    collection.ReleaseData(i);
    return drawn ? out : Bytes();
}

// What drawing p over kBackground gives, pixel by pixel from the transfer
// modes' rules.
Bytes Expected(const Picture& p) {
    Bytes out;
    for (int32_t k = 0; k < p.width * p.height; ++k) {
        Bytes source;
        bool transparent = false;
        if (p.eightBit) {
            const uint8_t index = p.pixels[static_cast<size_t>(k)];
            const MMRGB c = p.Palette()->fEntries[index];
            // The palette's fourth byte counts as transparency only in modes 2 and 3. In copy and
            // keyed mode an 8-bit pixel is drawn with 0.
            source = Px(c.fBlue, c.fGreen, c.fRed, p.mode >= 2 ? c.fSpare : 0);
            // Index 0 is clear in keyed mode and in every encoded picture. In a plain copy or
            // blend picture it is looked up like any other index.
            transparent = index == 0 && (p.mode == 1 || p.encoded);
        } else {
            source = Bytes(p.pixels.begin() + 4 * k, p.pixels.begin() + 4 * k + 4);
            // A transparency of 255 leaves the background, except in a plain copy picture. The
            // second pixel of sample 1, 5 6 7 255, is therefore copied whole.
            transparent = source[3] == 255 && (p.mode != 0 || p.encoded);
        }
        Bytes pixel = kBackground;
        if (!transparent) {
            const uint8_t t = source[3];
            // Blending weighs the two colours by the transparency. In sample 3 the pixel 200 with
            // 128 over the background's 9 gives (200 x 127 + 9 x 128) / 255 = 104, and the result
            // is marked opaque. With 0 the source is taken as it is, and with 255 the background's
            // colour stays.
            if (p.mode == 3 && t != 0) {
                if (t != 255)
                    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>((source[c] * (255 - t) + pixel[c] * t) / 255);
                pixel[3] = 0;
            } else {
                pixel = source;
            }
        }
        out.insert(out.end(), pixel.begin(), pixel.end());
    }
    return out;
}

// ----------------------------------------------------------------------------
// Fixture

class CountingAllocator : public ALAllocator {
public:
    // Counts each request and leaves the allocation itself to the base class, so blocks made while
    // it was installed are no different from others.
    void* Allocate(size_t size, const ALAllocationSite& site) override {
        ++fAllocations;
        return ALAllocator::Allocate(size, site);
    }
    int32_t fAllocations = 0;
};

class MMPictureCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the folder's final name in place of the X
        // characters.
        char pattern[] = "/tmp/mmpicturecollection-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The slash at the end lets the tests join file names to fRoot directly.
        fRoot = std::string(pattern) + "/";
        ASSERT_TRUE(fDirectory.Set(fRoot.c_str()));
        AFErrorState::Clear();
        // The limit belongs to the whole cache and not to one collection, so tests that lower it
        // would affect later ones if it were not put back.
        fLimit = MMResourceCache::ByteLimit();
    }
    void TearDown() override {
        // Many tests leave their loader undeleted and count on this call. It comes before the
        // folder is removed, so no collection outlives its files.
        MMDeleteAllPictureCollections();
        MMResourceCache::SetByteLimit(fLimit);
        AFErrorState::Clear();
        fs::remove_all(fRoot);
    }
    // Truncates an existing file, so a test can reuse one name. The stream closes on return, which
    // puts the bytes in the file before it is opened for reading.
    void WriteFile(const std::string& name, const Bytes& bytes) {
        std::ofstream out(fRoot + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes ReadFile(const std::string& name) {
        std::ifstream in(fRoot + name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    MMPictureLoader* OpenFile(const std::string& name, const Bytes& bytes) {
        WriteFile(name, bytes);
        return MMPictureLoader::Open(fDirectory, name.c_str(), false);
    }
    MMPictureLoader* OpenSample(bool bigEndian) {
        return OpenFile(bigEndian ? "big.mmp" : "little.mmp",
                        FileBytes(MakeRaws(SamplePictures(), bigEndian), {kShared0, kShared1}, bigEndian));
    }

    std::string fRoot;
    UUDirectory fDirectory;
    uint64_t fLimit = 0;
};

} // namespace

// ----------------------------------------------------------------------------
// Loading pictures from files

TEST_F(MMPictureCollectionTest, TheWritersFileIsTheLayoutsFile) {
    const std::vector<RawEntry> raws = MakeRaws(SamplePictures(), false);
    ASSERT_TRUE(WriteThroughTheFile(fDirectory, "written.mmp", raws, {kShared0, kShared1}));
    // Compares the whole files byte for byte. This ties the layout built by hand in FileBytes, on
    // which the other tests rest, to what the writing side produces in little-endian order.
    EXPECT_EQ(ReadFile("written.mmp"), FileBytes(raws, {kShared0, kShared1}, false));
}

TEST_F(MMPictureCollectionTest, DrawsEveryKindOfPictureWithExactPixelsInEitherByteOrder) {
    const std::vector<Picture> pictures = SamplePictures();
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        MMPictureLoader* loader = OpenSample(bigEndian);
        ASSERT_NE(loader, nullptr);
        ASSERT_EQ(loader->EntryCount(), static_cast<int32_t>(pictures.size()));
        // Opening the file registers the loader under the number in its header, 300, and deleting
        // it must remove that entry again.
        EXPECT_EQ(MMPictureCollectionFromID(MakeResourceID(kFileNumber, 0)), loader);
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(i);
            const Picture& p = pictures[i];
            const int32_t index = static_cast<int32_t>(i);
            // What a picture is comes from the tables, without loading.
            EXPECT_EQ(loader->PictureSize(index), UUDelta(p.width, p.height));
            EXPECT_EQ(loader->BitDepth(index), p.eightBit ? 8 : 32);
            EXPECT_EQ(loader->TransferMode(index), p.mode);
            EXPECT_EQ(loader->IsBitmap(index), !p.encoded);
            EXPECT_FALSE(loader->Cache().IsLoaded(index));

            EXPECT_EQ(Draw(*loader, index), Expected(p));
            EXPECT_TRUE(loader->Cache().IsLoaded(index));
            // Draw gave its lock back, so the picture stays loaded but can be purged.
            EXPECT_FALSE(loader->Cache().IsLocked(index));
        }
        EXPECT_TRUE(AFErrorState::NoErrorPending());
        // Both passes use files with the same number, so the first loader has to go before the
        // second is opened.
        delete loader;
        EXPECT_EQ(MMPictureCollectionFromID(MakeResourceID(kFileNumber, 0)), nullptr);
    }
}

TEST_F(MMPictureCollectionTest, DescribesPicturesInPlace) {
    MMPictureLoader* loader = OpenSample(false);
    ASSERT_NE(loader, nullptr);

    // An own palette lies at the block's start, the rows 1024 bytes later.
    MMBitmap bitmap;
    const MMPalette256* palette = nullptr;
    ASSERT_TRUE(loader->GetBitmap(0, bitmap, &palette));
    const uint8_t* block = static_cast<const uint8_t*>(loader->Cache().EntryData(0));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(palette), block);
    EXPECT_EQ(bitmap.fPixelBase, block + 1024);
    // Three 8-bit pixels are padded to a row of 4 bytes.
    EXPECT_EQ(bitmap.fRowStride, 4);
    EXPECT_EQ(bitmap.fBitsPerPixel, 8);
    EXPECT_EQ(bitmap.fDepthCode, kMMDepth8);
    EXPECT_EQ(bitmap.fTransferMode, 1);
    EXPECT_EQ(bitmap.fBounds, UUBox(0, 0, 3, 2));
    // A successful GetBitmap holds one lock, which keeps the block and the pointers into it valid
    // until ReleaseData.
    EXPECT_EQ(loader->Cache().LockCount(0), 1);
    loader->ReleaseData(0);
    EXPECT_EQ(loader->Cache().LockCount(0), 0);

    // A shared palette comes from the file's table.
    MMEncodedImage image;
    ASSERT_TRUE(loader->GetEncodedImage(2, image, &palette));
    EXPECT_EQ(palette, loader->File().SharedPalette(0));
    // This entry has a shared palette and none of its own, so the encoded block starts at the very
    // beginning of the cache block.
    EXPECT_EQ(image.fBlock, loader->Cache().EntryData(2));
    loader->ReleaseData(2);

    // A packed entry's block has its unpacked size.
    EXPECT_LT(loader->File().EntrySize(4), static_cast<int32_t>(loader->File().UnpackedSize(4)));
    ASSERT_TRUE(loader->GetBitmap(4, bitmap, nullptr));
    // The cache holds the palette and 100 x 50 pixels, 6024 bytes, however few bytes the file
    // stores for the entry.
    EXPECT_EQ(loader->Cache().EntrySizeInCache(4), 1024u + 100 * 50);
    loader->ReleaseData(4);

    // Each kind is lent only in its own form; nothing stays locked.
    EXPECT_FALSE(loader->GetBitmap(2, bitmap, &palette));
    EXPECT_FALSE(loader->GetEncodedImage(0, image, &palette));
    EXPECT_FALSE(loader->GetBitmap(99, bitmap, &palette));
    EXPECT_FALSE(loader->Cache().IsLocked(0));
    EXPECT_FALSE(loader->Cache().IsLocked(2));

    // Palettes are copied whole; a picture without one has none to copy.
    MMPalette256 copy{};
    EXPECT_TRUE(loader->CopyPalette(0, copy));
    EXPECT_EQ(PaletteBytes(copy), PaletteBytes(kInlinePalette));
    EXPECT_TRUE(loader->CopyPalette(2, copy));
    EXPECT_EQ(PaletteBytes(copy), PaletteBytes(kShared0));
    // A refused copy leaves the caller's palette untouched, so the one from entry 2 is still
    // there.
    EXPECT_FALSE(loader->CopyPalette(1, copy));
    EXPECT_EQ(PaletteBytes(copy), PaletteBytes(kShared0));
}

TEST_F(MMPictureCollectionTest, TransparencyAtFollowsTheTransferMode) {
    MMPictureLoader* loader = OpenSample(false);
    ASSERT_NE(loader, nullptr);
    struct Case {
        int32_t entry;
        UUPoint point;
        int32_t transparency;
    } const cases[] = {
        {1, {0, 0}, 0}, {1, {1, 0}, 0}, {1, {500, -3}, 0}, // copy: the whole box and beyond
        {0, {0, 0}, 255}, {0, {1, 0}, 0}, {0, {2, 0}, 0},  // keyed 8-bit: index 0 only is clear
        {0, {3, 0}, 255}, {0, {0, -1}, 255},               // outside: clear, nothing read
        {2, {0, 0}, 255}, {2, {1, 0}, 0}, {2, {0, 1}, 0},  // keyed encoded
        {2, {4, 1}, 255},
        {3, {0, 0}, 255}, {3, {1, 0}, 0}, {3, {2, 0}, 128}, // blend 32-bit encoded
        {6, {0, 0}, 0}, {6, {1, 0}, 77},                    // blend 8-bit: the palette's fourth byte
        {42, {0, 0}, 0},                                    // no picture: answers as copy mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " at " << c.point.fX << "," << c.point.fY);
        // Points outside a keyed or blended picture answer 255 and in copy mode 0. Entry 42 does
        // not exist and also answers 0.
        EXPECT_EQ(loader->TransparencyAt(c.entry, c.point), c.transparency);
        // Entry 42 lies beyond the file, so the cache is not asked about it.
        if (c.entry < loader->EntryCount()) {
            EXPECT_FALSE(loader->Cache().IsLocked(c.entry));
        }
    }
}

TEST_F(MMPictureCollectionTest, AFileThatDoesNotOpenGivesNoLoader) {
    EXPECT_EQ(MMPictureLoader::Open(fDirectory, "missing.mmp", false), nullptr);
    // The failure shows in two places: the null loader and the pending error code. Nothing stays
    // behind in the registry.
    EXPECT_EQ(AFErrorState::Code(), MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_READ);
    EXPECT_EQ(gPictureRegistry.Nth(0), nullptr);
}

// ----------------------------------------------------------------------------
// Damaged entries

TEST_F(MMPictureCollectionTest, RefusesDamagedEntriesAndGoesOnWithTheOthers) {
    const std::vector<Picture> pictures = SamplePictures();
    const Picture& good = pictures[1];
    const Picture& encoded = pictures[2];
    struct Case {
        const char* what;
        bool bigEndian;
        RawEntry bad;
        int32_t code;
    };
    auto raw = [](const Picture& p, bool bigEndian) { return MakeRaw(p, bigEndian); };
    // Takes the entry by value and changes that copy, so each case starts from an undamaged one.
    auto with = [](RawEntry e, auto change) {
        change(e);
        return e;
    };
    // The expected code tells where the damage is found. Contradictions between the tables give
    // BAD_HEADER: 12 or 20 bytes for a 2 x 2 picture of 16, or selector 4, which asks for a third
    // shared palette where two exist. Damage within the data gives BAD_READ. In the encoded sample
    // of height 2, byte 10 is the first run after the five table values, and bytes 4 and 5 hold
    // the offset of the pixels.
    std::vector<Case> cases = {
        {"rows shorter than declared", false,
         with(raw(good, false), [](RawEntry& e) { e.stored.resize(e.stored.size() - 4); }),
         MME_PICTURE_RESOURCE_FILE_BAD_HEADER},
        {"rows longer than declared", false,
         with(raw(good, false), [](RawEntry& e) { e.stored.resize(e.stored.size() + 4); }),
         MME_PICTURE_RESOURCE_FILE_BAD_HEADER},
        {"a width of 0", false, with(raw(good, false), [](RawEntry& e) { e.width = 0; }),
         MME_PICTURE_RESOURCE_FILE_BAD_HEADER},
        {"a shared palette that is not there", false,
         with(raw(encoded, false), [](RawEntry& e) { e.selector = 4; }), MME_PICTURE_RESOURCE_FILE_BAD_HEADER},
        {"an unpacked size of 4 GB", false,
         with(raw(pictures[7], false), [](RawEntry& e) { e.unpacked = 0xFFFFFFF0u; }),
         MME_PICTURE_RESOURCE_FILE_BAD_HEADER},
        {"runs that do not add up to the width", false,
         with(raw(encoded, false), [](RawEntry& e) { e.stored[4 * 2 + 2] = 3; }),
         MME_PICTURE_RESOURCE_FILE_BAD_READ},
        {"a damaged packed stream", false,
         with(raw(pictures[7], false), [](RawEntry& e) { e.stored[e.stored.size() - 3] = 0x60; }),
         MME_PICTURE_RESOURCE_FILE_BAD_READ},
        {"a packed stream shorter than its unpacked size", false,
         with(raw(pictures[5], false), [](RawEntry& e) { e.unpacked += 4; }), MME_PICTURE_RESOURCE_FILE_BAD_READ},
        {"encoded tables beyond the block (MM)", true,
         with(raw(encoded, true), [](RawEntry& e) { e.stored[2 * 2] = 0x7F; }), MME_PICTURE_RESOURCE_FILE_BAD_READ},
        {"an encoded block cut after its tables (MM)", true,
         with(raw(encoded, true), [](RawEntry& e) { e.stored.resize(4 * 2 + 2); }),
         MME_PICTURE_RESOURCE_FILE_BAD_READ},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        AFErrorState::Clear();
        // Entry 0 is bad, entry 1 a good one.
        MMPictureLoader* loader =
            OpenFile("damaged.mmp", FileBytes({c.bad, raw(good, c.bigEndian)}, {kShared0, kShared1}, c.bigEndian));
        // One damaged entry does not keep the file from opening. The damage is reported when that
        // entry is asked for.
        ASSERT_NE(loader, nullptr);
        EXPECT_TRUE(AFErrorState::NoErrorPending());
        // A damaged size never asks for a buffer beyond what a sound entry needs.
        EXPECT_LE(loader->LargestUnpackedSize(), 65535 + 1024);

        MMBitmap bitmap;
        MMEncodedImage image;
        const MMPalette256* palette = nullptr;
        EXPECT_FALSE(loader->IsBitmap(0) ? loader->GetBitmap(0, bitmap, &palette)
                                         : loader->GetEncodedImage(0, image, &palette));
        EXPECT_EQ(AFErrorState::Code(), c.code);
        EXPECT_FALSE(loader->Cache().IsLoaded(0));
        EXPECT_FALSE(loader->Cache().IsLocked(0));
        // Without usable pixels the answer follows the mode alone: a copy picture counts as
        // opaque, the others as clear.
        EXPECT_EQ(loader->TransparencyAt(0, UUPoint(0, 0)), loader->TransferMode(0) == 0 ? 0 : 255);

        // The scene load refuses it too (a bad table before anything is
        // reserved, bad data when it is read) and leaves nothing locked.
        loader->Acquire(0);
        loader->Acquire(1);
        // PrepareAll fails for damaged tables, but succeeds when an entry turns out bad only as it
        // is read. A true result therefore does not mean that every acquired entry is loaded, as
        // the next check shows.
        EXPECT_EQ(MMResourceCollection::PrepareAll(), c.code != MME_PICTURE_RESOURCE_FILE_BAD_HEADER);
        EXPECT_FALSE(loader->Cache().IsLoaded(0));
        EXPECT_FALSE(loader->Cache().IsLocked(0));
        EXPECT_FALSE(loader->Cache().IsLocked(1));

        // The good entry still loads on demand.
        EXPECT_EQ(Draw(*loader, 1), Expected(good));
        // The next case writes and opens a file of the same name and number, so this loader goes
        // first.
        delete loader;
    }
}

TEST_F(MMPictureCollectionTest, AnUnpackedSizeItsStoredBytesCannotGiveTakesNoMemory) {
    // A 4096 x 4096 8-bit bitmap declared over a packed stream of a few dozen
    // bytes: the sizes agree with each other, but no stream that short
    // unpacks to 16 MB. It is refused from its tables, before its block is
    // reserved, so the budget never purges another picture for it.
    const std::vector<Picture> pictures = SamplePictures();
    const Picture& good = pictures[1];
    RawEntry bad = MakeRaw(pictures[7], false);
    bad.width = 4096;
    bad.height = 4096;
    // Without a palette the expected size is exactly the pixels, 4096 x 4096, and rows of 4096
    // need no padding. The declared sizes thus agree, and the stored length is the one thing left
    // to refuse the entry for.
    bad.selector = 0;
    bad.unpacked = 4096u * 4096u;
    // Makes sure that the case is what it claims to be: even at 255 bytes out for each byte
    // stored, the stream stays short of 16777216.
    ASSERT_LT(bad.stored.size() * 255, bad.unpacked);
    MMPictureLoader* loader = OpenFile("bomb.mmp", FileBytes({bad, MakeRaw(good, false)}, {kShared0}, false));
    ASSERT_NE(loader, nullptr);
    EXPECT_LE(loader->LargestUnpackedSize(), 65535 + 1024);

    // A sixteenth of the declared size. Reserving the bad block would have to push out entry 1,
    // which is loaded next for that reason.
    MMResourceCache::SetByteLimit(1024 * 1024);
    ASSERT_EQ(Draw(*loader, 1), Expected(good));
    ASSERT_TRUE(loader->Cache().IsLoaded(1));

    MMBitmap bitmap;
    const MMPalette256* palette = nullptr;
    EXPECT_FALSE(loader->GetBitmap(0, bitmap, &palette));
    EXPECT_EQ(AFErrorState::Code(), MME_PICTURE_RESOURCE_FILE_BAD_HEADER);
    EXPECT_FALSE(loader->Cache().IsLoaded(0));
    EXPECT_TRUE(loader->Cache().IsLoaded(1));
    // Being loaded is not enough here, since a purged picture could have been read again. This
    // shows it was never pushed out.
    EXPECT_FALSE(loader->Cache().WasPurged(1));
    delete loader;
}

// ----------------------------------------------------------------------------
// The scene-switch load

TEST_F(MMPictureCollectionTest, LoadsTheEntriesInUseAndUnloadsTheOthers) {
    MMPictureLoader* loader = OpenSample(true);
    ASSERT_NE(loader, nullptr);
    const std::vector<Picture> pictures = SamplePictures();
    // Acquire marks entries as in use without loading them. PrepareAll then loads what is in use,
    // and the rest stays unloaded.
    for (int32_t i : {0, 2, 4, 5}) loader->Acquire(i);

    EXPECT_TRUE(MMResourceCollection::PrepareAll());
    for (int32_t i = 0; i < loader->EntryCount(); ++i) {
        SCOPED_TRACE(i);
        const bool used = i == 0 || i == 2 || i == 4 || i == 5;
        EXPECT_EQ(loader->Cache().IsLoaded(i), used);
        EXPECT_FALSE(loader->Cache().IsLocked(i));
    }
    // What the load read is what drawing shows, without reading again.
    for (int32_t i : {0, 2, 4, 5}) EXPECT_EQ(Draw(*loader, i), Expected(pictures[static_cast<size_t>(i)]));

    // Drawing loaded entry 1 on demand; after a release and a clean-up only
    // the entries still in use stay.
    EXPECT_EQ(Draw(*loader, 1), Expected(pictures[1]));
    // Entry 2 loses its only use here, and entry 1 was drawn without ever being acquired. The
    // clean-up drops both and keeps 0 and 4.
    loader->Release(2);
    MMResourceCollection::CleanupAll();
    EXPECT_TRUE(loader->Cache().IsLoaded(0));
    EXPECT_FALSE(loader->Cache().IsLoaded(1));
    EXPECT_FALSE(loader->Cache().IsLoaded(2));
    EXPECT_TRUE(loader->Cache().IsLoaded(4));

    // Purged entries are read again when next wanted.
    MMPurgePicture(MakeResourceID(kFileNumber, 4));
    EXPECT_FALSE(loader->Cache().IsLoaded(4));
    // A purge removes the block even though the entry is still in use. Use counts guard against
    // the clean-up, locks against purging.
    EXPECT_TRUE(loader->Cache().WasPurged(4));
    MMPreloadPicture(MakeResourceID(kFileNumber, 4));
    EXPECT_TRUE(loader->Cache().IsLoaded(4));
    EXPECT_FALSE(loader->Cache().IsLocked(4));
    MMPurgePicture(MakeResourceID(kFileNumber, 5));
    MMPreloadPicture(MakeResourceID(kFileNumber, 5)); // encoded: preloaded in its own form
    EXPECT_TRUE(loader->Cache().IsLoaded(5));
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

TEST_F(MMPictureCollectionTest, ASceneLoadOverTheBudgetUndoesItsReservations) {
    MMPictureLoader* loader = OpenSample(false);
    ASSERT_NE(loader, nullptr);
    loader->Acquire(0); // 1032 bytes
    loader->Acquire(4); // 6024 bytes
    // Either entry fits alone, but together they need 1032 + 6024 = 7056 bytes. The load has to
    // give back what it had already reserved, leaving neither entry loaded or locked.
    MMResourceCache::SetByteLimit(6100);
    EXPECT_FALSE(MMResourceCollection::PrepareAll());
    EXPECT_FALSE(loader->Cache().IsLoaded(0));
    EXPECT_FALSE(loader->Cache().IsLoaded(4));
    EXPECT_FALSE(loader->Cache().IsLocked(0));
    // Drawing then loads on demand, purging what it must.
    EXPECT_EQ(Draw(*loader, 4), Expected(SamplePictures()[4]));
    EXPECT_EQ(Draw(*loader, 0), Expected(SamplePictures()[0]));
    // Entry 0 did not fit beside entry 4 under 6100 bytes, so loading it pushed entry 4 out.
    EXPECT_FALSE(loader->Cache().IsLoaded(4));
    EXPECT_LE(MMResourceCache::CachedBytes(), 6100u);

    // Within the budget the same load succeeds.
    MMResourceCache::SetByteLimit(8000);
    EXPECT_TRUE(MMResourceCollection::PrepareAll());
    EXPECT_TRUE(loader->Cache().IsLoaded(0));
    EXPECT_TRUE(loader->Cache().IsLoaded(4));
}

TEST_F(MMPictureCollectionTest, PackedEntriesOfASceneLoadShareOneBuffer) {
    // The allocations of a load do not grow with its packed entries.
    int32_t allocations[2] = {};
    // One packed entry against three. The counts can only be equal if the further entries cause no
    // allocations of their own.
    const std::vector<std::vector<int32_t>> loads = {{4}, {4, 5, 7}};
    for (size_t k = 0; k < loads.size(); ++k) {
        MMPictureLoader* loader = OpenSample(false);
        ASSERT_NE(loader, nullptr);
        for (int32_t i : loads[k]) loader->Acquire(i);
        CountingAllocator counting;
        // Installed just for PrepareAll, so opening the file and checking the results are not
        // counted. The previous allocator has to be back before counting, a local object, goes out
        // of scope.
        ALAllocator* previous = ALDefaultAllocator.exchange(&counting);
        EXPECT_TRUE(MMResourceCollection::PrepareAll());
        ALDefaultAllocator.store(previous);
        allocations[k] = counting.fAllocations;
        for (int32_t i : loads[k]) EXPECT_TRUE(loader->Cache().IsLoaded(i));
        // The second round has to load into an empty cache again, with a new loader of the same
        // number.
        delete loader;
    }
    EXPECT_EQ(allocations[0], allocations[1]);
}

TEST_F(MMPictureCollectionTest, PackedDataLargerThanItsPictureLoadsInASceneLoad) {
    // Noise does not pack: its stored form is larger than its unpacked size,
    // the largest of the file.
    const Picture noise{false, 0, false, 16, 16, 0, true, Pattern(16 * 16 * 4, 7, 0)};
    const RawEntry raw = MakeRaw(noise, false);
    // Makes sure that the noise really grew. A shared buffer measured by the largest unpacked
    // size, here 1024 bytes, would be too small for the stored form.
    ASSERT_GT(raw.stored.size(), raw.unpacked);
    MMPictureLoader* loader = OpenFile("noise.mmp", FileBytes({raw}, {}, false));
    ASSERT_NE(loader, nullptr);
    loader->Acquire(0);
    EXPECT_TRUE(MMResourceCollection::PrepareAll());
    EXPECT_TRUE(loader->Cache().IsLoaded(0));
    EXPECT_EQ(Draw(*loader, 0), Expected(noise));
}

// ----------------------------------------------------------------------------
// Registry

TEST_F(MMPictureCollectionTest, CollectionsRegisterUnderTheirNumberUntilDeleted) {
    // Collections enter themselves in the registry when they are made. Those not deleted one by
    // one are deleted by MMDeleteAllPictureCollections, so this test does not keep owners for
    // them.
    auto* first = new MMBitmapPictureCollection(1, 3);
    auto* far = new MMBitmapPictureCollection(1, 300);
    EXPECT_EQ(MMPictureCollectionFromID(MakeResourceID(3, 0)), first);
    EXPECT_EQ(MMPictureCollectionFromID(MakeResourceID(300, 0)), far);

    // A later collection of the same direct number takes the slot over; the
    // earlier one's going leaves it registered.
    auto* second = new MMBitmapPictureCollection(1, 3);
    EXPECT_EQ(MMPictureCollectionFromID(MakeResourceID(3, 0)), second);
    // The slot now belongs to the second collection, so the destructor may clear it only if it
    // still points to the collection being destroyed.
    delete first;
    EXPECT_EQ(MMPictureCollectionFromID(MakeResourceID(3, 0)), second);

    // Deletes the two collections still registered, far and second. The first is already gone and
    // no longer in the registry, so it is not deleted twice.
    MMDeleteAllPictureCollections();
    EXPECT_EQ(gPictureRegistry.Nth(0), nullptr);
    EXPECT_EQ(gPictureRegistry.OverflowCount(), 0);

    // Identifiers of no collection are ignored.
    MMAcquirePicture(MakeResourceID(3, 0));
    MMReleasePicture(MakeResourceID(3, 0));
    MMPreloadPicture(-1);
    MMPurgePicture(MakeResourceID(77, 1));
}

TEST_F(MMPictureCollectionTest, RunTimeNumbersAreNeverAFilesAndComeFreeAgain) {
    // The lowest free number, the next one while it is held, the first again
    // once its collection went.
    const int32_t first = MMFreeRunTimePictureNumber();
    // Compared as unsigned 16-bit values, because the collection's constructor takes the number as
    // int16_t, where a high one would turn negative.
    EXPECT_EQ(static_cast<uint16_t>(first), kMMFirstRunTimePictureNumber);
    auto* made = new MMBitmapPictureCollection(1, static_cast<int16_t>(first));
    const int32_t second = MMFreeRunTimePictureNumber();
    EXPECT_EQ(static_cast<uint16_t>(second), kMMFirstRunTimePictureNumber + 1);
    delete made;
    EXPECT_EQ(MMFreeRunTimePictureNumber(), first);

    // A picture file carrying one of them is refused, whatever holds the
    // number; the numbers around the range open.
    const Bytes pictures[] = {
        FileBytes(MakeRaws(SamplePictures(), false), {kShared0, kShared1}, false, kMMFirstRunTimePictureNumber),
        FileBytes(MakeRaws(SamplePictures(), false), {kShared0, kShared1}, false, kMMLastRunTimePictureNumber),
    };
    // The files carry the first and the last number of the range, so both ends are shown to be
    // included. Neither number is held by a collection at this point.
    for (const Bytes& bytes : pictures) {
        AFErrorState::Clear();
        EXPECT_EQ(OpenFile("kept.mmp", bytes), nullptr);
        EXPECT_EQ(AFErrorState::Code(), MME_RESOURCE_FILE_NUMBER_IN_USE);
    }
    AFErrorState::Clear();
    // The number just below the range and the highest 16-bit number are ordinary file numbers.
    for (uint16_t number : {uint16_t(kMMFirstRunTimePictureNumber - 1), uint16_t(0xFFFF)}) {
        MMPictureLoader* loader =
            OpenFile("outside.mmp", FileBytes(MakeRaws(SamplePictures(), false), {kShared0, kShared1}, false, number));
        ASSERT_NE(loader, nullptr) << number;
        delete loader;
    }

    // Every number held: none is free.
    std::vector<MMBitmapPictureCollection*> all;
    for (uint32_t n = kMMFirstRunTimePictureNumber; n <= kMMLastRunTimePictureNumber; ++n) {
        // A single slot each, as only the numbers matter here. The collections are kept in a list
        // because the test deletes them itself.
        all.push_back(new MMBitmapPictureCollection(1, static_cast<int16_t>(n)));
    }
    EXPECT_EQ(MMFreeRunTimePictureNumber(), -1);
    for (MMBitmapPictureCollection* collection : all) delete collection;
}

// ----------------------------------------------------------------------------
// Bitmap collections

namespace {

// An image of its own: rows of `stride` bytes, pixel (x, y) = seed + x + 16 y
// in every byte (8-bit) or blue, green, red = that value and transparency 0.
struct OwnImage {
    OwnImage(int32_t width, int32_t height, int32_t depth, int32_t stride, uint8_t seed)
        : fBytes(static_cast<size_t>(stride) * height, 0xEE) {
        // The bytes start as 0xEE and only pixels are overwritten, so a copy that took row padding
        // for pixels would show it.
        fBitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, width, height), depth, fBytes.data(), stride);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = fBitmap.PixelAddress(x, y);
                // Wraps at 256: with seed 4, the pixel at x = 0, y = 37 is 4 + 592 = 596, stored
                // as 84.
                const uint8_t v = static_cast<uint8_t>(seed + x + 16 * y);
                if (depth == kMMDepth8) {
                    p[0] = v;
                } else {
                    p[0] = p[1] = p[2] = v;
                    p[3] = 0;
                }
            }
    }
    // The bitmap points into this vector, so it must not be resized, and the bitmap in a copied
    // OwnImage would still point at the original's bytes.
    Bytes fBytes;
    MMBitmap fBitmap;
};

// 8-bit rows of 4 bytes: byte size = 4 x height.
MMPictureHandle Store(MMBitmapPictureCollection& collection, int32_t height, uint8_t seed = 1) {
    OwnImage image(4, height, kMMDepth8, 4, seed);
    // The image is destroyed on return, so a handle that still draws afterwards proves that the
    // collection keeps its own copy.
    return collection.StoreBitmapInFreeSlot(image.fBitmap, nullptr);
}

} // namespace

TEST_F(MMPictureCollectionTest, BitmapCollectionHandsOutSlotsUntilFull) {
    MMBitmapPictureCollection collection(2, 40);
    MMPictureHandle first = Store(collection, 1);
    MMPictureHandle second = Store(collection, 1);
    MMPictureHandle third = Store(collection, 1);
    EXPECT_EQ(first.Index(), 0);
    EXPECT_EQ(second.Index(), 1);
    // Both slots are taken, so the third store gives an empty handle and FreeSlot answers -1.
    EXPECT_FALSE(third.IsSet());
    EXPECT_EQ(collection.FreeSlot(), -1);

    // Assigning an empty handle drops the slot's last reference, which frees the slot and discards
    // its block at once.
    first = MMPictureHandle();
    EXPECT_EQ(collection.SlotAt(0)->fInUse, 0);
    EXPECT_FALSE(collection.Cache().IsLoaded(0));
    MMPictureHandle fourth = Store(collection, 1);
    EXPECT_EQ(fourth.Index(), 0);

    // A slot in use is never stored over; slots outside are refused.
    OwnImage image(4, 1, kMMDepth8, 4, 1);
    EXPECT_FALSE(collection.StoreBitmap(1, image.fBitmap, nullptr).IsSet());
    EXPECT_FALSE(collection.StoreBitmap(2, image.fBitmap, nullptr).IsSet());
    EXPECT_FALSE(collection.StoreBitmap(-1, image.fBitmap, nullptr).IsSet());
    // The refused store left the picture's count at 1, the handle second.
    EXPECT_EQ(collection.SlotAt(1)->fReferenceCount, 1);
}

TEST_F(MMPictureCollectionTest, BitmapCollectionKeepsExactCopiesOfItsBitmaps) {
    MMBitmapPictureCollection collection(4, 41);
    // A 32-bit part of a wider image, and an 8-bit image with a palette.
    OwnImage wide(7, 3, kMMDepth32, 7 * 4 + 12, 50);
    // Takes 3 x 2 pixels out of rows of 40 bytes, 28 of pixels and 12 of padding. The copy has to
    // follow the source's stride and not the part's width.
    const MMBitmap part = wide.fBitmap.SubBitmap(UUBox(2, 1, 5, 3));
    OwnImage indexed(3, 2, kMMDepth8, 3, 1);
    indexed.fBitmap.fTransferMode = kMMTransferKeyed;

    // The handles are declared after the collection and so are destroyed before it, while the
    // slots they refer to still exist.
    MMPictureHandle a = collection.StoreBitmapInFreeSlot(part, nullptr);
    MMPictureHandle b = collection.StoreBitmapInFreeSlot(indexed.fBitmap, &kInlinePalette);
    ASSERT_TRUE(a.IsSet());
    ASSERT_TRUE(b.IsSet());
    // Rows are stored padded to 4 bytes and without the source's own padding: 2 rows of 3 x 4
    // bytes here. The 8-bit rows of 3 become 4, and a palette adds 1024 in front.
    EXPECT_EQ(collection.SlotAt(0)->fByteSize, 2 * 12);
    EXPECT_EQ(collection.SlotAt(1)->fByteSize, 2 * 4 + 1024);
    EXPECT_EQ(collection.PictureSize(0), UUDelta(3, 2));
    EXPECT_EQ(collection.BitDepth(0), 32);
    EXPECT_EQ(collection.TransferMode(1), kMMTransferKeyed);
    EXPECT_TRUE(collection.IsBitmap(1));

    // The copies draw as the originals do.
    Bytes expected;
    for (int32_t y = 1; y < 3; ++y)
        for (int32_t x = 2; x < 5; ++x) {
            // The same formula as in OwnImage, with the coordinates of the wide image: the part's
            // first pixel is 50 + 2 + 16 = 68.
            const uint8_t v = static_cast<uint8_t>(50 + x + 16 * y);
            const Bytes p = Px(v, v, v, 0);
            expected.insert(expected.end(), p.begin(), p.end());
        }
    EXPECT_EQ(Draw(collection, 0), expected);
    // The values OwnImage wrote with seed 1: 1, 2, 3 in the first row and 17, 18, 19 in the
    // second. None is index 0, so keyed drawing leaves nothing out.
    const Picture asPicture{true, 1, false, 3, 2, 1, false, {1, 2, 3, 17, 18, 19}};
    EXPECT_EQ(Draw(collection, 1), Expected(asPicture));

    MMBitmap bitmap;
    const MMPalette256* palette = nullptr;
    ASSERT_TRUE(collection.GetBitmap(1, bitmap, &palette));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(palette), collection.Cache().EntryData(1));
    // Even a stored picture keeps the loader's layout: the palette first, the rows 1024 bytes
    // later.
    EXPECT_EQ(bitmap.fPixelBase, static_cast<uint8_t*>(collection.Cache().EntryData(1)) + 1024);
    collection.ReleaseData(1);
    MMEncodedImage image;
    EXPECT_FALSE(collection.GetEncodedImage(1, image, &palette));
    EXPECT_FALSE(collection.GetBitmap(2, bitmap, &palette)); // a free slot

    // Without a swap file the block is the only copy: nothing purges it.
    EXPECT_TRUE(collection.Cache().IsValuable(0));
    // PurgeOne answers 0 when it finds nothing more to purge, so the loop empties the cache of all
    // that may go.
    while (MMResourceCache::PurgeOne() != 0) {
    }
    EXPECT_TRUE(collection.Cache().IsLoaded(0));
    // A purge aimed at this very picture must be refused as well, not only the search for
    // something to purge.
    MMPurgePicture(a.GlobalID());
    EXPECT_TRUE(collection.Cache().IsLoaded(0));
    EXPECT_EQ(Draw(collection, 0), expected);
}

TEST_F(MMPictureCollectionTest, SwapFileTakesTheLowestFreeRange) {
    {
        MMBitmapPictureCollection collection(4, 42, fDirectory, "pictures.swp");
        ASSERT_TRUE(collection.HasSwapFile());
        // The rows are 4 bytes, so the handles are named after their sizes: 25 rows are 100 bytes
        // at offset 0, and 50 rows are 200 bytes at offset 100.
        MMPictureHandle h100 = Store(collection, 25, 1);
        MMPictureHandle h200 = Store(collection, 50, 2);
        EXPECT_EQ(collection.SlotAt(0)->fSwapFileOffset, 0);
        EXPECT_EQ(collection.SlotAt(1)->fSwapFileOffset, 100);
        h100 = MMPictureHandle();
        MMPictureHandle h80 = Store(collection, 20, 3);
        // Freeing the first range left bytes 0 to 99, of which the 80-byte picture took 0 to 79.
        // The 20 bytes left before offset 100 are too few for 152, so this one goes behind the
        // second picture, at 300, and the file ends at 452.
        MMPictureHandle h152 = Store(collection, 38, 4);
        EXPECT_EQ(h80.Index(), 0);
        EXPECT_EQ(collection.SlotAt(0)->fSwapFileOffset, 0);
        EXPECT_EQ(h152.Index(), 2);
        EXPECT_EQ(collection.SlotAt(2)->fSwapFileOffset, 300);
        EXPECT_EQ(ReadFile("pictures.swp").size(), 452u);

        // A purged picture is read back from the swap file, exactly.
        const Bytes before = Draw(collection, 2, &kShared0);
        // The swap file holds a second copy, so the block may be purged, unlike one of a
        // collection without a swap file.
        EXPECT_FALSE(collection.Cache().IsValuable(2));
        EXPECT_GT(collection.Cache().Purge(2), 0u);
        EXPECT_EQ(Draw(collection, 2, &kShared0), before);
        // Seed 4 over 38 rows, wrapping at 256. The selector 2 names the same palette that was
        // handed to Draw as the fallback, because the picture was stored without one.
        EXPECT_EQ(before, Expected(Picture{true, 0, false, 4, 38, 2, false, [] {
                                               Bytes b;
                                               for (int y = 0; y < 38; ++y)
                                                   for (int x = 0; x < 4; ++x) b.push_back(uint8_t(4 + x + 16 * y));
                                               return b;
                                           }()}));

        // The scene load reads purged pictures back as well.
        collection.Cache().Purge(0);
        collection.Cache().Purge(1);
        // No Acquire is needed for these, as the handles already keep their slots in use.
        EXPECT_TRUE(MMResourceCollection::PrepareAll());
        EXPECT_TRUE(collection.Cache().IsLoaded(0));
        EXPECT_TRUE(collection.Cache().IsLoaded(1));

        // When no slot is in use any more the file is emptied.
        h80 = MMPictureHandle();
        h200 = MMPictureHandle();
        // The file keeps its length while one picture is left in it, even with the ranges before
        // it free.
        EXPECT_EQ(ReadFile("pictures.swp").size(), 452u);
        // The last handle goes, and the file is cut to nothing but not yet deleted. That happens
        // when the collection ends with this block.
        h152 = MMPictureHandle();
        EXPECT_TRUE(fs::exists(fRoot + "pictures.swp"));
        EXPECT_EQ(ReadFile("pictures.swp").size(), 0u);
    }
    // The collection's going deletes its swap file.
    EXPECT_FALSE(fs::exists(fRoot + "pictures.swp"));
}

TEST_F(MMPictureCollectionTest, ASwapFileThatCannotBeWrittenStoresNothing) {
    UUDirectory missing;
    // Setting the path does not need the folder to exist. The swap file cannot be created there,
    // and that shows up when something is stored.
    ASSERT_TRUE(missing.Set((fRoot + "no/such/folder/").c_str()));
    MMBitmapPictureCollection collection(2, 43, missing, "pictures.swp");
    EXPECT_FALSE(Store(collection, 2).IsSet());
    // A failed store gives everything back: the slot is free again and no block stays in the
    // cache.
    EXPECT_EQ(collection.FreeSlot(), 0);
    EXPECT_FALSE(collection.Cache().IsLoaded(0));
    EXPECT_EQ(MMResourceCache::CachedBytes(), 0u);
}

TEST_F(MMPictureCollectionTest, SwapFilesBelongInTheUsersCacheFolder) {
    const char* old = std::getenv("XDG_CACHE_HOME");
    // Copied at once, because changing the variable may invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", (fRoot + "cache").c_str(), 1);
    UUDirectory folder;
    const bool made = MMBitmapPictureCollection::SwapFolder(folder);
    // The environment is put back before the first ASSERT, which would leave the test early. A
    // variable that was not set is removed again, not set to an empty text.
    if (old) {
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(std::string(folder.Text()), fRoot + "cache/papercraft/");
    // SwapFolder makes the folder and does not merely name it: nothing under fRoot existed before
    // the call.
    EXPECT_TRUE(fs::is_directory(fRoot + "cache/papercraft"));

    MMBitmapPictureCollection collection(1, 44, folder, "pictures.swp");
    MMPictureHandle handle = Store(collection, 2);
    EXPECT_TRUE(handle.IsSet());
    // Two rows of 4 bytes.
    EXPECT_EQ(ReadFile("cache/papercraft/pictures.swp").size(), 8u);
}

TEST_F(MMPictureCollectionTest, HandlesOfALoadersPicturesKeepThemInUse) {
    MMPictureLoader* loader = OpenSample(false);
    ASSERT_NE(loader, nullptr);
    {
        const MMPictureHandle a = MMPictureHandle::MMPictureHandleFromID(MakeResourceID(kFileNumber, 3));
        const MMPictureHandle b = MMPictureHandle::MMPictureHandleFromID(MakeResourceID(kFileNumber, 3));
        EXPECT_TRUE(a == b);
        // Each handle counts on its own, even for the same picture. The counts fall back to 0 when
        // the block ends.
        EXPECT_EQ(loader->ReferenceManager()->UseCount(3), 2);
        EXPECT_TRUE(loader->Cache().IsUsed(3));
        EXPECT_EQ(a.Size(), UUDelta(3, 2));
        // Pixel (2, 0) of sample 3 has transparency 128, neither clear nor opaque, so the coverage
        // is reported as blend.
        EXPECT_EQ(a.CoverageAt(UUPoint(2, 0)), kMMTransferBlend);
    }
    EXPECT_EQ(loader->ReferenceManager()->UseCount(3), 0);
    EXPECT_FALSE(loader->Cache().IsUsed(3));
}

// The sample disc's picture file, written by tools/picture-pack from
// data/pictures/ into <build>/disc/ (beside the folder of this program).
TEST_F(MMPictureCollectionTest, LoadsThePicturesOfTheSampleDisc) {
    const std::string folder = plat::ProgramFolder() + "../disc/";
    ASSERT_TRUE(fs::exists(folder + "Sample.mmp"))
        << "the sample disc is not built: build the target disc (cmake --build <build> --target disc)";
    UUDirectory disc;
    ASSERT_TRUE(disc.Set(folder.c_str()));
    MMPictureLoader* loader = MMPictureLoader::Open(disc, "Sample.mmp", true);
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(loader->EntryCount(), 6);
    for (int32_t i = 0; i < loader->EntryCount(); ++i) {
        SCOPED_TRACE(loader->File().SubfileName(i));
        // Draw gives an empty result when a picture cannot be read or drawn. No fallback palette
        // is handed over, so each picture has to draw with what the file holds.
        EXPECT_FALSE(Draw(*loader, i).empty());
    }
    EXPECT_TRUE(AFErrorState::NoErrorPending());

    // "ball" (encoded, packed, blend) and "glow" (plain, premultiplied) come
    // from the same image: every opaque run of the one holds the other's
    // pixel, every transparent run covers a clear pixel of the other.
    const int32_t ball = 2;
    const int32_t glow = 3;
    ASSERT_EQ(std::string(loader->File().SubfileName(ball)), "ball");
    ASSERT_EQ(std::string(loader->File().SubfileName(glow)), "glow");
    MMEncodedImage image;
    MMBitmap bitmap;
    // Both pictures stay locked through the comparison, since the pointers from HitTest and
    // PixelAddress lead into their cache blocks.
    ASSERT_TRUE(loader->GetEncodedImage(ball, image, nullptr));
    ASSERT_TRUE(loader->GetBitmap(glow, bitmap, nullptr));
    ASSERT_EQ(image.fBounds, bitmap.fBounds);
    int32_t opaque = 0;
    for (int32_t y = 0; y < bitmap.fBounds.fBottom; ++y) {
        for (int32_t x = 0; x < bitmap.fBounds.fRight; ++x) {
            const uint8_t* plain = bitmap.PixelAddress(x, y);
            // HitTest gives null where a transparent run covers the point, and otherwise the
            // address of the pixel stored in the run.
            const uint8_t* stored = image.HitTest(x, y);
            if (stored == nullptr) {
                EXPECT_EQ(plain[3], 255) << x << "," << y;
            } else {
                ++opaque;
                EXPECT_EQ(Bytes(stored, stored + 4), Bytes(plain, plain + 4)) << x << "," << y;
            }
        }
    }
    // Without an opaque pixel the comparisons of stored pixels would not have run at all.
    EXPECT_GT(opaque, 0);
    loader->ReleaseData(ball);
    loader->ReleaseData(glow);
}

// The vector clip-art file: hand-made files from the layout, and the sample
// disc's file drawn whole. ClipArtOfTheDisc writes every picture of the
// disc's GRELVEC.VEC, drawn upright into an 8-bit artist, as a PNG file
// into <build>/tavik/clipart/ to be looked at.

#include "tavik/clipart/VectorFile.h"

#include "tavik/clipart/CGMDrawer.h"
#include "tavik/clipart/EncodedArtist.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/tests/TempFolder.h"
#include "tavik/tests/CgmBytes.h"

#include "tavik/tests/ArtistPng.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tavik {
namespace {

using taviktest::Bytes;
using taviktest::Cgm;

// Appends the low bytes of v, most significant first, so 25 written in four bytes becomes 00 00 00
// 19. Higher bytes are dropped, so a two-byte count has to stay below 65536.
void PutBig(Bytes& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A vector file of the metafiles; entries may be replaced afterwards.
struct VectorBytes {
    Bytes bytes;
    // Lays out the header text, a two-byte count, one eight-byte entry per metafile and then the
    // metafiles end to end in the same order. An empty list gives just the header and a zero
    // count.
    explicit VectorBytes(const std::vector<Bytes>& metafiles) {
        const std::string header = kVectorFileHeader;
        bytes.assign(header.begin(), header.end());
        PutBig(bytes, static_cast<uint32_t>(metafiles.size()), 2);
        // The 25 is the header's 23 bytes plus the two of the count. With two metafiles the index
        // fills bytes 25 to 40 and the first picture starts at 41. Offsets count from the start of
        // the file.
        uint32_t offset = 25 + 8 * static_cast<uint32_t>(metafiles.size());
        for (const Bytes& m : metafiles) {
            PutBig(bytes, offset, 4);
            PutBig(bytes, static_cast<uint32_t>(m.size()), 4);
            offset += static_cast<uint32_t>(m.size());
        }
        for (const Bytes& m : metafiles) bytes.insert(bytes.end(), m.begin(), m.end());
    }
    // Overwrites an entry in place, so the file's size and the picture bytes stay as they were.
    // The index must be below the count, or the copy lands in picture data or past the end.
    void SetEntry(int index, uint32_t offset, uint32_t length) {
        Bytes e;
        PutBig(e, offset, 4);
        PutBig(e, length, 4);
        std::copy(e.begin(), e.end(), bytes.begin() + 25 + 8 * index);
    }
};

// Picture i: one polyline from (0, 0) to (i + 1, i + 1).
Bytes Picture(int i) { return Cgm().Open().Polyline({0, 0, i + 1, i + 1}).Close(); }

class VectorFileTest : public taviktest::TempFolder {
protected:
    // The stream is a temporary that closes at the end of the statement, so the bytes are on file
    // before a test opens it.
    void Write(const char* name, const Bytes& bytes) {
        std::ofstream(fPath + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(VectorFileTest, RefusesADifferentHeaderOrAnIndexBeyondTheFile) {
    VectorBytes good({Picture(0), Picture(1)});
    Bytes header = good.bytes;
    header[7] = 'f'; // "Vector file ..."
    Bytes negative = good.bytes;
    // Byte 23 is the high byte of the count, so 2 turns into 0x8002, which is negative as a signed
    // 16-bit number.
    negative[23] = 0x80;
    // Two entries need 16 bytes after the count. With 12, the second entry has its offset but no
    // length.
    const Bytes shortIndex(good.bytes.begin(), good.bytes.begin() + 25 + 12);
    const Bytes cut(good.bytes.begin(), good.bytes.begin() + 20);
    const struct {
        const char* name;
        const Bytes& bytes;
        bool open;
    } cases[] = {{"good", good.bytes, true},
                 {"one character of the header differs", header, false},
                 {"a negative count", negative, false},
                 {"the index runs past the file", shortIndex, false},
                 {"cut inside the header", cut, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("v.vec", c.bytes);
        // The reader lives for one pass only, so it is gone before the next pass rewrites the same
        // file.
        VectorFile file(fFolder, "v.vec");
        EXPECT_EQ(file.IsOpen(), c.open);
    }
    VectorFile missing(fFolder, "none.vec");
    EXPECT_FALSE(missing.IsOpen());
}

TEST_F(VectorFileTest, KeepsTheLastPictureCached) {
    std::vector<Bytes> pictures;
    for (int i = 0; i < 6; ++i) pictures.push_back(Picture(i));
    Write("v.vec", VectorBytes(pictures).bytes);
    VectorFile file(fFolder, "v.vec");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Count(), 6);
    EXPECT_EQ(file.CachedIndex(), -1);
    size_t length = 0;
    // Just one picture is kept: 5 displaces 3, so asking for 3 again loads it anew and the three
    // requests make three loads.
    for (int index : {3, 5, 3}) {
        const uint8_t* data = file.Picture(index, length);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(Bytes(data, data + length), pictures[static_cast<size_t>(index)]);
    }
    EXPECT_EQ(file.LoadCount(), 3);
    // The same index twice in a row is answered from the cache, and the load count stays at 3.
    ASSERT_NE(file.Picture(3, length), nullptr);
    EXPECT_EQ(file.LoadCount(), 3);
    EXPECT_EQ(file.CachedIndex(), 3);
    EXPECT_EQ(file.Entry(2).length, static_cast<int32_t>(pictures[2].size()));
    // Index 6 is one past the last entry; it gives an entry of length 0.
    EXPECT_EQ(file.Entry(6).length, 0);
}

// Every damaged entry breaks a different bound, while entry 0 stays good to fill the cache before
// and after the refusals.
TEST_F(VectorFileTest, APictureOutsideTheFileIsNotLoadedNorCached) {
    VectorBytes v({Picture(0), Picture(1), Picture(2), Picture(3), Picture(4)});
    const auto size = static_cast<uint32_t>(v.bytes.size());
    v.SetEntry(1, size - 4, 8);       // runs past the end
    v.SetEntry(2, 10, 8);             // inside the header and index
    v.SetEntry(3, 0x7FFFFFF0u, 0x20); // the sum overflows 32 bits
    // With five pictures the index ends at 25 + 40 = 65, so this offset is a valid start and the
    // length alone is what gets the entry refused.
    v.SetEntry(4, 65, 0xFFFFFFFFu);   // a negative length
    Write("v.vec", v.bytes);
    VectorFile file(fFolder, "v.vec");
    ASSERT_TRUE(file.IsOpen());
    size_t length = 7;
    ASSERT_NE(file.Picture(0, length), nullptr);
    // Index 5 is one past the end. The -1 equals the value CachedIndex gives for an empty cache,
    // so it must not pass for a cache hit.
    for (int index : {1, 2, 3, 4, 5, -1, -2}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(file.Picture(index, length), nullptr);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(file.CachedIndex(), -1);
    }
    const int32_t loads = file.LoadCount();
    // A refused request also drops the picture held before it, so picture 0 costs one more load.
    ASSERT_NE(file.Picture(0, length), nullptr);
    EXPECT_EQ(file.LoadCount(), loads + 1);
}

TEST_F(VectorFileTest, PicturesDrawThroughTheGlobalFile) {
    Write("v.vec", VectorBytes({Cgm()
                                    .E(0, 1).E(0, 3).E(2, 2, taviktest::Shorts({1})).E(0, 4).InteriorStyle(1)
                                    .FillColour(255, 0, 0).Polygon({0, 0, 10, 0, 10, 10, 0, 10})
                                    .Close()
                                    .Data()})
                         .bytes);
    std::vector<MMColorEntry> colors(kColorTableEntries, MMColorEntry{128, 128, 128, 0});
    // The only entry that is not grey. Its components run blue, green, red, so this is the
    // polygon's pure red, and a drawn pixel must come out as 20.
    colors[20] = MMColorEntry{0, 0, 255, 0};
    auto artist = MMArtist::Create(MMShortBox{0, 0, 4, 4}, colors.data(), false);
    ASSERT_NE(artist, nullptr);
    // The background 5 differs from 20, so a pixel still at 5 shows that nothing was drawn.
    artist->FillBox(MMShortBox{0, 0, 4, 4}, 5);
    const plat::Box box{0, 0, 4, 4};
    const MMShortBox clip{0, 0, 4, 4};
    // Made before a global file is set and drawn again afterwards: the file is looked up when
    // drawing, not when the picture is constructed.
    VectorPicture picture(0);
    picture.DrawIntoArtist(artist.get(), box, clip, false, true, 0, false, false, false);
    EXPECT_EQ(*artist->PixelMap().PixelAddress(1, 1), 5); // no global file yet

    VectorFile file(fFolder, "v.vec");
    ASSERT_TRUE(file.IsOpen());
    VectorFile::SetGlobal(&file);
    VectorPicture().DrawIntoArtist(artist.get(), box, clip, false, true, 0, false, false, false);
    EXPECT_EQ(*artist->PixelMap().PixelAddress(1, 1), 5); // no picture
    VectorPicture(1).DrawIntoArtist(artist.get(), box, clip, false, true, 0, false, false, false);
    EXPECT_EQ(*artist->PixelMap().PixelAddress(1, 1), 5); // beyond the file
    picture.DrawIntoArtist(artist.get(), box, clip, false, true, 0, false, false, false);
    EXPECT_EQ(*artist->PixelMap().PixelAddress(1, 1), 20);
    // The global pointer refers to a local object, so it is cleared before that goes out of scope.
    // Nothing after SetGlobal(&file) returns early, since only EXPECT checks follow.
    VectorFile::SetGlobal(nullptr);
}

// --- The disc's vector file ------------------------------------------------------------------------

// A 6 x 6 x 6 colour cube from index 16, greys below; entry 0 white.
std::vector<MMColorEntry> CubeColors() {
    std::vector<MMColorEntry> colors(kColorTableEntries, MMColorEntry{255, 255, 255, 0});
    for (int i = 1; i < 16; ++i) {
        const auto g = static_cast<uint8_t>(i * 17);
        colors[i] = MMColorEntry{g, g, g, 0};
    }
    for (int i = 0; i < 216; ++i) {
        // The first component changes fastest: i = 7 gives (51, 51, 0) and i = 215 gives white at
        // index 231.
        colors[16 + i] = MMColorEntry{static_cast<uint8_t>(i % 6 * 51), static_cast<uint8_t>(i / 6 % 6 * 51),
                                      static_cast<uint8_t>(i / 36 * 51), 0};
    }
    // Index 240 lies past the cube's last entry, 231, so it replaces one of the white entries left
    // over and no cube colour.
    colors[240] = MMColorEntry{230, 240, 250, 0}; // the background
    return colors;
}

// The metafile's description (the disc's pictures carry their names there).
std::string DescriptionOf(const uint8_t* data, size_t length) {
    CGMParser parser;
    parser.Parse(data, length);
    return parser.Description();
}

TEST(VectorFileDisc, ClipArtOfTheDisc) {
    const std::string program = plat::ProgramFolder();
    UUDirectory disc((program + "../disc-tavik/").c_str());
    VectorFile file(disc, "GRELVEC.VEC");
    ASSERT_TRUE(file.IsOpen()) << program << "../disc-tavik/GRELVEC.VEC";
    ASSERT_GE(file.Count(), 12);
    const std::string out = program + "clipart/";
    std::filesystem::create_directories(out);
    const std::vector<MMColorEntry> colors = CubeColors();
    for (int32_t index = 0; index < file.Count(); ++index) {
        SCOPED_TRACE(index);
        size_t length = 0;
        const uint8_t* data = file.Picture(index, length);
        ASSERT_NE(data, nullptr);
        // An ordinary artist: the picture covers a good part of the box, in
        // more than one colour, and leaves the background around it.
        auto artist = MMArtist::Create(MMShortBox{0, 0, 160, 120}, colors.data(), false);
        ASSERT_NE(artist, nullptr);
        artist->FillBox(MMShortBox{0, 0, 160, 120}, 240);
        // The metafiles' y axis points up: drawn upright, not mirrored.
        CGMDrawer drawer(artist.get());
        // The target box leaves a margin of 10 pixels on each side of the 160 x 120 artist; the
        // loop below requires that margin to stay at 240.
        ASSERT_TRUE(drawer.Draw(data, length, plat::Box{10, 10, 150, 110}, MMShortBox{0, 0, 160, 120}, false, false,
                                0, false, false));
        int32_t drawn = 0;
        int32_t drawnAbove = 0; // in the upper half
        std::vector<bool> used(256, false);
        for (int32_t y = 0; y < 120; ++y) {
            for (int32_t x = 0; x < 160; ++x) {
                const uint8_t v = *artist->PixelMap().PixelAddress(x, y);
                drawn += v != 240 ? 1 : 0;
                drawnAbove += v != 240 && y < 60 ? 1 : 0;
                used[v] = true;
                if (x < 10 || x >= 150 || y < 10 || y >= 110) {
                    ASSERT_EQ(v, 240) << x << "," << y;
                }
            }
        }
        // One eighth of the 140 x 100 box, so at least 1751 pixels must differ from the
        // background.
        EXPECT_GT(drawn, 140 * 100 / 8);
        // The background counts as one of the three, so the picture itself needs at least two
        // colours.
        EXPECT_GE(std::count(used.begin(), used.end(), true), 3);
        // A picture heavy at the top (a balloon on its string) shows that up
        // is up.
        if (DescriptionOf(data, length) == "balloon") {
            // The upper half must lead by more than a tenth of all drawn pixels: of 2000, over
            // 1100 have to lie above row 60.
            EXPECT_GT(drawnAbove, drawn - drawnAbove + drawn / 10);
        }
        EXPECT_TRUE(WriteArtistPng(*artist, out + "picture-" + std::to_string(index) + ".png"));

        // An encoded artist: edges carry coverage codes, the rest is 0 or a
        // colour.
        auto encoded = EncodedArtist::Create(MMShortBox{0, 0, 80, 60}, colors.data(), false);
        ASSERT_NE(encoded, nullptr);
        encoded->FillBox(MMShortBox{0, 0, 80, 60}, 0);
        CGMDrawer second(encoded.get());
        ASSERT_TRUE(second.Draw(data, length, plat::Box{0, 0, 80, 60}, MMShortBox{0, 0, 80, 60}, true, true, 90,
                                true, false));
        int32_t codes = 0;
        for (int32_t y = 0; y < 60; ++y) {
            for (int32_t x = 0; x < 80; ++x) {
                const uint8_t v = *encoded->PixelMap().PixelAddress(x, y);
                // The background is 0, outside the range 1 to 3, so untouched pixels add nothing
                // to the count.
                codes += v >= 1 && v <= 3 ? 1 : 0;
            }
        }
        EXPECT_GT(codes, 10);
    }
}

} // namespace
} // namespace tavik

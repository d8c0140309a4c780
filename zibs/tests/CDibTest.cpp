/*
 * Checks that CDib loads picture files, turns and mirrors them, shares them by use count and
 * carries them through packets. Bmp builds a file image in memory, Save writes it to a folder that
 * lives for one test, and LoadPictureFile turns it into a CDib. Files store the bottom row first,
 * while Row counts from the top, so expected rows appear in reverse of the bytes given. The packet
 * tests start from a loaded picture and then work on memory streams, both with CDib's own output
 * and with frames put together by PacketOf.
 */
#include "zibs/CDib.h"

#include "foundation/UUMemory.h"
#include "platform/Deflate.h"
#include "platform/ImageCodec.h"
#include "zibs/BasePacket.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace zibs {
namespace {

// Appends the lowest bytes of v, low byte first, whatever the host's byte order: 0x1234 in 2 bytes
// becomes 34 12. Anything above the requested bytes is dropped.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP file straight from the layout: file header, 40-byte info header,
// colour table (2^bits entries of grey levels i x 10 for 8 bits and below),
// then the bits as given (bottom row first).
std::vector<uint8_t> Bmp(int32_t width, int32_t height, int bits, const std::vector<uint8_t>& pixels,
                         uint32_t compression = 0) {
    // 1, 4 and 8 bits give 2, 16 and 256 entries; 24 and 32 bits give none.
    const int entries = bits <= 8 ? 1 << bits : 0;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header. The 5 x 3 one-bit picture comes
    // to 54 + 8 + 12 = 74 bytes.
    Put(b, static_cast<uint32_t>(54 + 4 * entries + pixels.size()), 4);
    Put(b, 0, 4);
    Put(b, static_cast<uint32_t>(54 + 4 * entries), 4);
    Put(b, 40, 4);
    Put(b, static_cast<uint32_t>(width), 4);
    Put(b, static_cast<uint32_t>(height), 4);
    Put(b, 1, 2);
    Put(b, static_cast<uint32_t>(bits), 2);
    Put(b, compression, 4);
    // BMP allows an image size of 0 for plain bits, but run-length data has no size that follows
    // from width and height, so it must be stated.
    Put(b, compression != 0 ? static_cast<uint32_t>(pixels.size()) : 0, 4);
    Put(b, 2835, 4);
    Put(b, 2835, 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    for (int i = 0; i < entries; ++i) {
        // The grey wraps at 256: entry 25 is 250, entry 26 is 260 - 256 = 4. Tests that look at a
        // grey level should stay at entry 25 or below.
        const auto g = static_cast<uint8_t>(i * 10);
        b.insert(b.end(), {g, g, g, 0});
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

class CDibTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/cdibXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        // The closing slash lets Save and the tests append a bare file name.
        fFolder = std::string(folder) + "/";
    }
    void TearDown() override { fs::remove_all(fFolder); }

    // Returns the full path by value. Callers take c_str() of that temporary inside the
    // LoadPictureFile call, which is valid because the temporary lives until the whole expression
    // ends.
    std::string Save(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = fFolder + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }
    // Gives a row without its padding: one byte per pixel up to 8 bits, so 5 pixels at 1 bit give
    // 5 bytes, and three bytes per pixel at 24 bits. If GetRow fails the test is marked failed and
    // the row stays as zeros.
    std::vector<uint8_t> Row(const CDib& dib, int32_t y) {
        std::vector<uint8_t> row(static_cast<size_t>(dib.PixelRowBytes()));
        EXPECT_TRUE(dib.GetRow(y, row.data()));
        return row;
    }

    std::string fFolder;
};

TEST_F(CDibTest, LoadsEveryBmpDepth) {
    // 5 x 3 at 1 bit: rows of 4 bytes; bottom row 10110, middle 01001, top 11111.
    CDibPtr one = LoadPictureFile(
        Save("one.bmp", Bmp(5, 3, 1, {0xB0, 0, 0, 0, 0x48, 0, 0, 0, 0xF8, 0, 0, 0})).c_str());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->BitCount(), 1);
    EXPECT_EQ(one->RowBytes(), 4);
    EXPECT_EQ(Row(*one, 2), (std::vector<uint8_t>{1, 0, 1, 1, 0}));
    EXPECT_EQ(Row(*one, 0), (std::vector<uint8_t>{1, 1, 1, 1, 1}));
    // Entries take 4 bytes, so byte 4 is the first byte of entry 1, grey 1 x 10.
    EXPECT_EQ(one->ColorTable()[4], 10);

    // The high half of each byte is the left pixel: 0x12 0x30 reads 1, 2, 3, and the last half
    // byte is padding.
    CDibPtr four = LoadPictureFile(Save("four.bmp", Bmp(3, 1, 4, {0x12, 0x30, 0, 0})).c_str());
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(Row(*four, 0), (std::vector<uint8_t>{1, 2, 3}));

    CDibPtr eight = LoadPictureFile(Save("eight.bmp", Bmp(2, 2, 8, {7, 8, 0, 0, 9, 255, 0, 0})).c_str());
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(Row(*eight, 0), (std::vector<uint8_t>{9, 255}));
    uint8_t table[1024];
    ASSERT_TRUE(eight->CopyColorTable(table));
    EXPECT_EQ(table[4 * 25], 250);
    // 24 bits: no colour table, pixels right behind the header.
    CDibPtr deep = LoadPictureFile(Save("deep.bmp", Bmp(1, 1, 24, {1, 2, 3, 0})).c_str());
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->Pixels(), deep->Header() + 40);
    EXPECT_EQ(Row(*deep, 0), (std::vector<uint8_t>{1, 2, 3}));
    CDibPtr wide = LoadPictureFile(Save("wide.bmp", Bmp(1, 1, 32, {1, 2, 3, 4})).c_str());
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->BitCount(), 32);
    uint8_t none[4];
    // A 32-bit picture loads, but GetRow refuses it, so its bytes are checked through Pixels
    // instead.
    EXPECT_FALSE(wide->GetRow(0, none));
    EXPECT_EQ(wide->Pixels()[2], 3);
}

TEST_F(CDibTest, DecodesRunLengthsWithinTheirRows) {
    // RLE8 4 x 2: bottom row a run of 3 x 5 and a literal 6; end of line;
    // top row a run of 4 x 7; end of picture.
    CDibPtr rle8 = LoadPictureFile(
        Save("rle8.bmp", Bmp(4, 2, 8, {3, 5, 1, 6, 0, 0, 4, 7, 0, 1}, 1)).c_str());
    ASSERT_NE(rle8, nullptr);
    EXPECT_EQ(Row(*rle8, 1), (std::vector<uint8_t>{5, 5, 5, 6}));
    EXPECT_EQ(Row(*rle8, 0), (std::vector<uint8_t>{7, 7, 7, 7}));
    // RLE4 3 x 1: a run of 3 alternating 1 and 2.
    CDibPtr rle4 = LoadPictureFile(Save("rle4.bmp", Bmp(3, 1, 4, {3, 0x12, 0, 1}, 2)).c_str());
    ASSERT_NE(rle4, nullptr);
    // The two halves of 0x12 take turns, and an odd run ends on the first: 1, 2, 1.
    EXPECT_EQ(Row(*rle4, 0), (std::vector<uint8_t>{1, 2, 1}));
    // A run past the row's end is cut at the row; a delta past the picture
    // writes nothing more.
    CDibPtr over = LoadPictureFile(Save("over.bmp", Bmp(4, 1, 8, {200, 5, 0, 1}, 1)).c_str());
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(Row(*over, 0), (std::vector<uint8_t>{5, 5, 5, 5}));
    // The steps are one pixel of 3, a delta of 9 right and 9 up, then one pixel of 5. The delta
    // leaves the 4 x 1 picture, so the 5 lands nowhere and the other pixels stay 0.
    CDibPtr delta = LoadPictureFile(Save("delta.bmp", Bmp(4, 1, 8, {1, 3, 0, 2, 9, 9, 1, 5, 0, 1}, 1)).c_str());
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(Row(*delta, 0), (std::vector<uint8_t>{3, 0, 0, 0}));
}

TEST_F(CDibTest, NamesDecideTheReader) {
    const std::vector<uint8_t> bmp = Bmp(1, 1, 24, {1, 2, 3, 0});
    EXPECT_NE(LoadPictureFile(Save("a.jpeg", bmp).c_str()), nullptr); // "jpeg" is read as BMP
    EXPECT_EQ(LoadPictureFile(Save("b.JPG", bmp).c_str()), nullptr);  // JPEG by name: not one
    std::vector<uint8_t> notBmp = bmp;
    notBmp[0] = 'X';
    // The name alone is not enough for the BMP reader: without the leading B the same bytes are
    // refused.
    EXPECT_EQ(LoadPictureFile(Save("c.jpeg", notBmp).c_str()), nullptr);
    EXPECT_EQ(LoadPictureFile((fFolder + "missing.bmp").c_str()), nullptr);

    // A real JPEG read under ".JPG" and ".Fot".
    struct Source {
        static bool Header(void*, plat::ExportHeader* header) {
            header->fWidth = 8;
            header->fHeight = 4;
            header->fBytesPerPixel = 3;
            return true;
        }
        static bool Row(void*, int32_t, uint8_t* row) {
            // Bytes run blue, green, red, so this is a nearly full red.
            for (int x = 0; x < 8; ++x) row[3 * x] = 0, row[3 * x + 1] = 0, row[3 * x + 2] = 250;
            return true;
        }
    };
    plat::ExportCallbacks callbacks;
    callbacks.header = Source::Header;
    callbacks.row = Source::Row;
    ASSERT_EQ(plat::ExportJpegFile((fFolder + "red.JPG").c_str(), callbacks, 95), plat::ImageCodecResult::kOk);
    // Both names hold identical JPEG bytes, so only the extension can make a difference between
    // the two loads.
    fs::copy_file(fFolder + "red.JPG", fFolder + "red.Fot");
    for (const char* name : {"red.JPG", "red.Fot"}) {
        CDibPtr jpeg = LoadPictureFile((fFolder + name).c_str());
        ASSERT_NE(jpeg, nullptr) << name;
        EXPECT_EQ(jpeg->BitCount(), 24);
        EXPECT_EQ(jpeg->Width(), 8);
        EXPECT_EQ(jpeg->Height(), 4);
        // JPEG is lossy, so the red of 250 and the blue of 0 are checked against limits rather
        // than exact values.
        EXPECT_GT(Row(*jpeg, 0)[2], 230);
        EXPECT_LT(Row(*jpeg, 3)[0], 20);
    }
}

TEST_F(CDibTest, MirrorsAndTurns) {
    CDibPtr one = LoadPictureFile(
        Save("one.bmp", Bmp(5, 3, 1, {0xB0, 0, 0, 0, 0x48, 0, 0, 0, 0xF8, 0, 0, 0})).c_str());
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(one->MirrorHorizontal());
    // Bottom row 10110 reversed is 01101 in bits 7 to 3, zeros below.
    EXPECT_EQ(one->Pixels()[0], 0x68);
    // Byte 4 starts the second stored row, the middle one: 01001 reversed is 10010, or 0x90 with
    // zeros below.
    EXPECT_EQ(one->Pixels()[4], 0x90);

    // 3 x 2 at 8 bits: top row 1 2 3, bottom row 4 5 6.
    const std::vector<uint8_t> bits = {4, 5, 6, 0, 1, 2, 3, 0};
    CDibPtr dib = LoadPictureFile(Save("six.bmp", Bmp(3, 2, 8, bits)).c_str());
    ASSERT_NE(dib, nullptr);
    ASSERT_TRUE(dib->Rotate(90));
    EXPECT_EQ(dib->Width(), 2);
    EXPECT_EQ(dib->Height(), 3);
    // A quarter turn counter-clockwise: the right column becomes the top row.
    EXPECT_EQ(Row(*dib, 0), (std::vector<uint8_t>{3, 6}));
    EXPECT_EQ(Row(*dib, 2), (std::vector<uint8_t>{1, 4}));
    // 90 and 270 add up to a full turn, so the first layout must come back exactly.
    ASSERT_TRUE(dib->Rotate(270));
    EXPECT_EQ(Row(*dib, 0), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Row(*dib, 1), (std::vector<uint8_t>{4, 5, 6}));
    // The copy is taken before the half turn, so both start from 1 2 3 over 4 5 6. Mirroring both
    // ways must equal turning by 180.
    CDibPtr both = dib->Duplicate();
    ASSERT_TRUE(both->MirrorHorizontal() && both->MirrorVertical());
    ASSERT_TRUE(dib->Rotate(180));
    EXPECT_EQ(Row(*dib, 0), Row(*both, 0));
    EXPECT_EQ(Row(*dib, 0), (std::vector<uint8_t>{6, 5, 4}));
    EXPECT_TRUE(dib->Rotate(360));
    EXPECT_FALSE(dib->Rotate(45));

    // 4-bit and 24-bit turns move whole pixels.
    CDibPtr four = LoadPictureFile(Save("four.bmp", Bmp(3, 1, 4, {0x12, 0x30, 0, 0})).c_str());
    // 270 counter-clockwise is a quarter turn clockwise, so the single row 1 2 3 becomes a column
    // read downwards.
    ASSERT_TRUE(four->Rotate(270));
    EXPECT_EQ(Row(*four, 0), (std::vector<uint8_t>{1}));
    EXPECT_EQ(Row(*four, 2), (std::vector<uint8_t>{3}));
    CDibPtr deep = LoadPictureFile(Save("deep.bmp", Bmp(2, 1, 24, {1, 2, 3, 4, 5, 6, 0, 0})).c_str());
    ASSERT_TRUE(deep->Rotate(90));
    EXPECT_EQ(Row(*deep, 0), (std::vector<uint8_t>{4, 5, 6}));
}

TEST_F(CDibTest, SettingsClampAndCopiesAreMadeOnWrite) {
    CDibPtr dib = LoadPictureFile(Save("deep.bmp", Bmp(1, 1, 24, {1, 2, 3, 0})).c_str());
    ASSERT_NE(dib, nullptr);
    dib->SetBrightness(-5);
    EXPECT_EQ(dib->Brightness(), 0);
    dib->SetContrast(250);
    EXPECT_EQ(dib->Contrast(), 100);
    CDib* original = dib.get();
    // With one holder nothing needs copying, and the same object comes back.
    dib = CDib::MakeUnique(std::move(dib));
    EXPECT_EQ(dib.get(), original);
    // CDibPtr takes over a use without adding one, so the second pointer needs its own use first.
    // Otherwise both pointers would give up the same one.
    dib->AddUse();
    CDibPtr shared(dib.get());
    CDibPtr copy = CDib::MakeUnique(std::move(shared));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), original);
    // The count went from 1 to 2 with AddUse; MakeUnique gave up the use held by shared and left
    // dib with its own.
    EXPECT_EQ(dib->Uses(), 1);
    EXPECT_EQ(copy->Brightness(), 0);
    EXPECT_EQ(copy->Contrast(), 100);
    // 44 bytes are the 40-byte header and one row of 3 bytes padded to 4.
    EXPECT_EQ(std::memcmp(copy->Header(), dib->Header(), 44), 0);
}

TEST_F(CDibTest, PacketRoundTrip) {
    CDibPtr dib = LoadPictureFile(Save("eight.bmp", Bmp(2, 2, 8, {7, 8, 0, 0, 9, 255, 0, 0})).c_str());
    ASSERT_NE(dib, nullptr);
    dib->SetBrightness(70);
    FSGrowableMemory stream(64, 256);
    const int32_t written = dib->Write(stream);
    EXPECT_EQ(written, stream.Size());
    CDib empty;
    // A CDib without a picture still writes a packet, of 24 bytes, so the stream now holds two
    // packets back to back.
    EXPECT_EQ(empty.Write(stream), 24);
    stream.Seek(0, kUUSeekBegin);
    CDib read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_EQ(read.Brightness(), 70);
    EXPECT_EQ(read.Width(), 2);
    // Header, 256 colour entries of 4 bytes, and two rows padded to 4 bytes each.
    EXPECT_EQ(std::memcmp(read.Header(), dib->Header(), 40 + 1024 + 8), 0);
    CDib none;
    // A packet without a picture reads successfully, so callers must ask HasPicture and not rely
    // on the result of Read.
    ASSERT_TRUE(none.Read(stream));
    EXPECT_FALSE(none.HasPicture());
    EXPECT_EQ(stream.Position(), stream.Size());
    // A packet of another code is skipped and refused.
    stream.Seek(0, kUUSeekBegin);
    BasePacket::WriteEndMarker(stream);
    stream.Seek(0, kUUSeekBegin);
    EXPECT_FALSE(read.Read(stream));
    // The refused packet is passed over whole, which leaves the stream at whatever follows it.
    EXPECT_EQ(stream.Position(), 12);
}

// A CDib packet written by hand around the zlib stream of block, with the
// stored uncompressed count; cut drops that many bytes off the stream's end.
std::vector<uint8_t> PacketOf(const std::vector<uint8_t>& block, int32_t count, size_t cut = 0) {
    plat::Deflater deflater;
    EXPECT_TRUE(deflater.Start());
    deflater.SetInput(block.data(), block.size());
    // Data that does not compress grows a little; the 64 spare bytes let a single Deflate call
    // reach the end of the stream.
    std::vector<uint8_t> zlib(block.size() + 64);
    deflater.SetOutput(zlib.data(), zlib.size());
    EXPECT_EQ(deflater.Deflate(true), plat::CodecResult::kStreamEnd);
    zlib.resize(zlib.size() - deflater.OutputLeft() - cut);
    deflater.End();
    // The lengths are taken after the cut, so the frame stays consistent and only the compressed
    // data inside is damaged.
    const auto inner = static_cast<int32_t>(16 + zlib.size());
    const int32_t total = 24 + inner;
    const int32_t words[10] = {16, total, total, 50, 50, 1, 17, inner, 16, count};
    std::vector<uint8_t> out(40);
    std::memcpy(out.data(), words, 40);
    out.insert(out.end(), zlib.begin(), zlib.end());
    return out;
}

TEST_F(CDibTest, DamagedPacketsGiveNoPicture) {
    CDibPtr dib = LoadPictureFile(Save("deep.bmp", Bmp(2, 1, 24, {1, 2, 3, 4, 5, 6, 0, 0})).c_str());
    ASSERT_NE(dib, nullptr);
    const std::vector<uint8_t> block(dib->Header(), dib->Header() + 48);
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    // Changes one header byte before compressing. The stream and its count stay valid, so only a
    // check of the unpacked header can refuse the packet.
    auto patched = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> changed = block;
        changed[at] = value;
        return PacketOf(changed, 48);
    };
    std::vector<uint8_t> longer = block;
    longer.push_back(0);
    // The block is 48 bytes: a 40-byte header and one 6-byte row padded to 8. A height of 9 would
    // need 72 bytes of rows where 8 exist. A cut of 6 removes the 4-byte zlib checksum and some of
    // the data before it.
    const std::vector<Case> cases = {
        {"count too small", PacketOf(block, 47)},
        {"count too large", PacketOf(block, 49)},
        {"count beyond the cap", PacketOf(block, 0x7FFFFFFF)},
        {"stream cut short", PacketOf(block, 48, 6)},
        {"stream longer than its count", PacketOf(longer, 48)},
        {"header size 41", patched(0, 41)},
        {"planes 2", patched(12, 2)},
        {"bit count 7", patched(14, 7)},
        {"width 0", patched(4, 0)},
        {"compressed", patched(16, 1)},
        {"height grown", patched(8, 9)},
    };
    // The hand-made frame itself reads when nothing is damaged.
    {
        std::vector<uint8_t> good = PacketOf(block, 48);
        UUMemory stream(good.data(), static_cast<int32_t>(good.size()));
        CDib read;
        ASSERT_TRUE(read.Read(stream));
        EXPECT_EQ(read.Width(), 2);
    }
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        CDib read;
        EXPECT_FALSE(read.Read(stream)) << c.what;
        EXPECT_FALSE(read.HasPicture()) << c.what;
        EXPECT_EQ(read.Width(), 0) << c.what;
    }
}

} // namespace
} // namespace zibs

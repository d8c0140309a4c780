/*
 * Tests loading pictures from JPEG and BMP files, and carrying them through streams as packets or
 * as embedded BMP images. Bmp24 and Jpeg build the inputs in memory; where a file name matters,
 * Save writes them into a folder that the fixture makes for each test and removes afterwards. The
 * packet test compares exact byte offsets, so it fixes the stored form as well as the round trip.
 */
#include "tavik/photos/CDib.h"

#include "foundation/UUMemory.h"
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

namespace tavik {
namespace {

// Appends the low bytes of v, lowest first, as BMP fields are stored: 54 in four bytes becomes 54,
// 0, 0, 0.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 24-bit BMP file of width x height pixels, pixel (x, y) = (x, y, x + y).
std::vector<uint8_t> Bmp24(int32_t width, int32_t height) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const int32_t rowBytes = (3 * width + 3) & ~3;
    std::vector<uint8_t> b{'B', 'M'};
    // The headers take 14 + 40 = 54 bytes, so a 5 x 3 picture makes a file of 54 + 16 * 3 = 102
    // bytes.
    Put(b, static_cast<uint32_t>(54 + rowBytes * height), 4);
    Put(b, 0, 4);
    Put(b, 54, 4);
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)}) Put(b, v, 4);
    Put(b, 1, 2);
    Put(b, 24, 2);
    for (int i = 0; i < 6; ++i) Put(b, 0, 4);
    // A positive height means the bottom row is stored first.
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) b.insert(b.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y)});
        b.resize(b.size() + static_cast<size_t>(rowBytes - 3 * width));
    }
    return b;
}

// The picture is plain grey; the tests look only at its size and at whether it loads. Failures are
// noted with EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> Jpeg(int32_t width, int32_t height) {
    plat::JpegWriter writer;
    plat::ExportHeader header;
    header.fWidth = width;
    header.fHeight = height;
    EXPECT_EQ(writer.Start(header, 90), plat::ImageCodecResult::kOk);
    std::vector<uint8_t> row(static_cast<size_t>(3 * width), 128);
    for (int32_t y = 0; y < height; ++y) writer.WriteRow(row.data());
    std::vector<uint8_t> out;
    EXPECT_EQ(writer.Finish(&out), plat::ImageCodecResult::kOk);
    return out;
}

class TavikCDibTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/tcdibXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = std::string(folder) + "/";
    }
    void TearDown() override { fs::remove_all(fFolder); }

    std::string Save(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = fFolder + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }

    std::string fFolder;
};

// Brightness and contrast travel as int16 right behind the 12-byte frame;
// the DIB count and compressed block follow as in edition Zibs. Copies keep
// the edition's class, so they write the same form.
TEST_F(TavikCDibTest, PacketCarriesSixteenBitSettings) {
    CDibPtr dib = LoadPictureFile(Save("p.bmp", Bmp24(5, 3)).c_str());
    ASSERT_NE(dib, nullptr);
    dib->SetBrightness(7);
    dib->SetContrast(93);
    FSGrowableMemory stream(64, 256);
    const int32_t written = dib->Write(stream);
    ASSERT_EQ(written, stream.Size());
    int16_t settings[2];
    int32_t count = 0;
    // After the 12-byte frame come two 2-byte settings at 12, the count at 16 and the compressed
    // block at 20.
    std::memcpy(settings, stream.Data() + 12, 4);
    std::memcpy(&count, stream.Data() + 16, 4);
    EXPECT_EQ(settings[0], 7);
    EXPECT_EQ(settings[1], 93);
    // The count is the unpacked size: a 40-byte header and three padded rows of 16 bytes, 88 in
    // all.
    EXPECT_EQ(count, 40 + 16 * 3);
    int32_t inner[2];
    std::memcpy(inner, stream.Data() + 20, 8);
    EXPECT_EQ(inner[0], zibs::kCompressedBlockCode);
    // The block's length includes its own code and length fields, so it reaches from offset 20 to
    // the end of the packet.
    EXPECT_EQ(20 + inner[1], written);

    // Without a picture the packet ends after the count. It is written behind the first one, so
    // the reads below also show that each Read stops exactly at its packet's end.
    CDib empty;
    EXPECT_EQ(empty.Write(stream), 20);
    stream.Seek(0, kUUSeekBegin);
    CDib read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_EQ(read.Brightness(), 7);
    EXPECT_EQ(read.Contrast(), 93);
    ASSERT_EQ(read.Width(), 5);
    EXPECT_EQ(std::memcmp(read.Header(), dib->Header(), 40 + 16 * 3), 0);
    CDib none;
    ASSERT_TRUE(none.Read(stream));
    EXPECT_FALSE(none.HasPicture());
    EXPECT_EQ(stream.Position(), stream.Size());

    CDibPtr copy = dib->Duplicate();
    ASSERT_NE(dynamic_cast<CDib*>(copy.get()), nullptr);
    FSGrowableMemory again(64, 256);
    EXPECT_EQ(copy->Write(again), written);
    // Only the first packet is compared, since the stream also holds the empty one.
    EXPECT_EQ(std::memcmp(again.Data(), stream.Data(), static_cast<size_t>(written)), 0);
}

// Only ".jpg" (any case) is read as JPEG; ".fot" and ".jpeg" are BMP here.
TEST_F(TavikCDibTest, OnlyJpgNamesGoToTheJpegReader) {
    // The two pictures differ in width, 8 against 4, so the loaded size tells which content was
    // read.
    const std::vector<uint8_t> jpeg = Jpeg(8, 6);
    const std::vector<uint8_t> bmp = Bmp24(4, 2);
    struct Case {
        const char* name;
        bool jpegContent;
        bool loads;
    } cases[] = {
        {"a.jpg", true, true},   {"b.JPG", true, true},   {"c.JpG", true, true},
        {"d.fot", true, false},  {"e.jpeg", true, false}, {"f.FOT", false, true},
        {"g.jpeg", false, true}, {"h.jpg", false, false}, {"noext", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibPtr dib = LoadPictureFile(Save(c.name, c.jpegContent ? jpeg : bmp).c_str());
        // The name alone picks the reader and there is no second try: JPEG content named d.fot
        // fails, and so does BMP content named h.jpg.
        ASSERT_EQ(dib != nullptr, c.loads);
        if (dib) {
            EXPECT_EQ(dib->Width(), c.jpegContent ? 8 : 4);
            EXPECT_NE(dynamic_cast<CDib*>(dib.get()), nullptr);
        }
    }
    EXPECT_EQ(LoadPictureFile((fFolder + "missing.jpg").c_str()), nullptr);
    EXPECT_EQ(LoadPictureFile(nullptr), nullptr);
}

// Progress advances once a row up to all rows, for both readers; a JPEG can
// be read at a fraction of its size.
TEST_F(TavikCDibTest, ProgressAdvancesWhileReading) {
    for (const char* name : {"p.jpg", "p.bmp"}) {
        SCOPED_TRACE(name);
        const bool jpeg = std::string(name) == "p.jpg";
        const std::string path = Save(name, jpeg ? Jpeg(16, 10) : Bmp24(16, 10));
        std::vector<int32_t> seen;
        CDibPtr dib = LoadPictureFile(path.c_str(), [&](int32_t done, int32_t rows) {
            EXPECT_EQ(rows, 10);
            seen.push_back(done);
        });
        ASSERT_NE(dib, nullptr);
        ASSERT_EQ(seen.size(), 10u);
        // The count is reported after a row is done, so it runs from 1 to 10 and never gives 0.
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int32_t>(i + 1));
    }
    CDibPtr small = LoadPictureFile(Save("big.jpg", Jpeg(64, 47)).c_str(), PictureProgress(), 4);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->Width(), 16);
    // 47 / 4 is 11.75, which becomes 12 rows.
    EXPECT_EQ(small->Height(), 12); // rounded up
    // The file itself is sound; the divisor 3 alone makes the load fail.
    EXPECT_EQ(LoadPictureFile(Save("odd.jpg", Jpeg(8, 8)).c_str(), PictureProgress(), 3), nullptr);
}

// A BMP file image inside a stream: read by its own byte count, the stream
// left right behind it; a count past the stream's end or a wrong mark is
// refused before anything is read.
TEST_F(TavikCDibTest, ReadsBitmapFileImageFromStream) {
    const std::vector<uint8_t> bmp = Bmp24(3, 2);
    FSGrowableMemory stream(64, 256);
    // The bytes in front make the image start at 4, so offsets must be taken from the stream's
    // position and not from its beginning.
    stream.WriteBytes("abcd", 4);
    stream.WriteBytes(bmp.data(), static_cast<int32_t>(bmp.size()));
    stream.WriteBytes("wxyz", 4);
    stream.Seek(4, kUUSeekBegin);
    CDib dib;
    ASSERT_TRUE(dib.ReadBitmapFileImage(stream));
    EXPECT_EQ(dib.Width(), 3);
    EXPECT_EQ(dib.Height(), 2);
    // The image is 54 + 12 * 2 = 78 bytes long, which leaves the stream at 82, in front of the
    // trailing bytes.
    EXPECT_EQ(stream.Position(), 4 + static_cast<int32_t>(bmp.size()));

    struct Damage {
        const char* what;
        size_t offset;
        uint8_t value;
        // The mark is at offsets 0 and 1 and the byte count at 2 to 5, lowest byte first. Writing
        // 0x7F at 5 makes the count huge, while the cut case keeps the count of 78 with only 73
        // bytes present.
        size_t keep; // bytes of the image kept
    } damages[] = {
        {"wrong mark", 1, 'X', bmp.size()},
        {"count past the end", 5, 0x7F, bmp.size()},
        {"cut image", 0, 'B', bmp.size() - 5},
        {"count below the headers", 2, 20, bmp.size()},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = bmp;
        bytes[d.offset] = d.value;
        bytes.resize(d.keep);
        // Clears the upper bytes so that the count is exactly 20, less than the 54 bytes of
        // headers.
        if (d.offset == 2) bytes[3] = bytes[4] = bytes[5] = 0;
        UUMemory memory(bytes.data(), static_cast<int32_t>(bytes.size()));
        CDib damaged;
        EXPECT_FALSE(damaged.ReadBitmapFileImage(memory));
        EXPECT_FALSE(damaged.HasPicture());
    }
}

} // namespace
} // namespace tavik

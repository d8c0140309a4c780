/*
 * Checks the way from image files and packed DIBs to photos, and from bitmaps back to BMP and JPEG
 * files. Small pictures are computed in memory, written as PPM and turned into other formats by
 * command line tools; the photo loaded from the result is then compared pixel by pixel with the
 * picture or with a reference decoder's output. DIB tests build their bytes by hand, and writer
 * tests inspect the stored bytes as well as reading files back. Row order matters throughout: a
 * Picture starts with its top row, while an imported photo keeps that row last in memory.
 */
#include "engine/MMImageImport.h"

#include "engine/MMBitmap.h"
#include "engine/MMPhotoImage.h"
#include "foundation/UUFile.h"
#include "foundation/UUMemory.h"
#include "foundation/UUPath.h"
#include "engine/tests/ImageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

using imagefixture::Bytes;
using imagefixture::ReadAll;
using imagefixture::RunCommand;

// ----------------------------------------------------------------------------
// Reference pictures and the tools that make and read files

// A picture as red, green, blue triples, the top row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    Bytes rgb;

    // Rows follow one another without padding: in a picture 13 wide, x 2 in row 1 starts at byte
    // (13 + 2) * 3 = 45. Neither coordinate is checked.
    const uint8_t* At(int32_t x, int32_t row) const { return rgb.data() + (size_t(row) * width + x) * 3; }
};

// Every pixel differs from its neighbours, so a misplaced row or column
// shows; fewer than 256 colours, so a paletted file keeps them exactly.
Picture Pattern(int32_t width, int32_t height) {
    Picture p{width, height, Bytes(size_t(width) * height * 3)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* q = p.rgb.data() + (size_t(y) * width + x) * 3;
            // The casts keep the low 8 bits, so larger pictures wrap round. Pixel (2, 1) is 50,
            // 46, 62. At 13 x 7 there are just 91 pixels, which bounds the number of colours; a 40
            // x 30 picture has no such bound.
            q[0] = static_cast<uint8_t>(x * 19 + y * 7 + 5);
            q[1] = static_cast<uint8_t>(y * 31 + x * 3 + 9);
            q[2] = static_cast<uint8_t>(x * y * 11 + 40);
        }
    return p;
}

// Smooth colours: what a JPEG keeps well.
Picture Gradient(int32_t width, int32_t height) {
    Picture p{width, height, Bytes(size_t(width) * height * 3)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* q = p.rgb.data() + (size_t(y) * width + x) * 3;
            // Runs from 0 in the first column to 255 in the last. The divisors require a width and
            // a height of at least 2.
            q[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            q[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            q[2] = 128;
        }
    return p;
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WritePpm(const std::string& path, const Picture& picture) {
    const std::string head = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    Bytes bytes(head.begin(), head.end());
    // The samples of a P6 file have the same order as Picture::rgb, top row first without padding,
    // so they follow the header unchanged.
    bytes.insert(bytes.end(), picture.rgb.begin(), picture.rgb.end());
    WriteAll(path, bytes);
}

// A binary PPM as the tools write it.
bool ReadPpm(const std::string& path, Picture& picture) {
    return imagefixture::ReadPpm(path, picture.width, picture.height, picture.rgb);
}

// The red, green and blue of picture row `row` (0 = top) at x of an imported
// photo, which keeps the top row as its last memory row.
std::vector<uint8_t> PhotoRgb(const MMPhotoImage& photo, int32_t x, int32_t row) {
    const MMRotatableBitmapWithPixels* bitmap = photo.Bitmap();
    // In a photo 7 rows high, picture row 0 is memory row 6 and picture row 6 is memory row 0.
    const uint8_t* p = bitmap->PixelAddress(x, bitmap->fBounds.fBottom - 1 - row);
    // At this depth the byte is an index into the colour table. Other depths store blue, green,
    // red in the pixel and may have no table, so the lookup stays inside this branch.
    if (bitmap->fDepthCode == kMMDepth8) {
        const MMRGB& e = photo.ColourTable()->fEntries[*p];
        return {e.fRed, e.fGreen, e.fBlue};
    }
    return {p[2], p[1], p[0]};
}

// The largest channel difference between the photo and the picture; -1 when
// their sizes differ.
int MaxDifference(const MMPhotoImage& photo, const Picture& picture) {
    const UUBox bounds = photo.Bounds();
    // A result of -1 would pass a check for "at most 1", so callers that allow a tolerance also
    // check that the result is not below 0.
    if (bounds.Width() != picture.width || bounds.Height() != picture.height) return -1;
    int worst = 0;
    for (int32_t row = 0; row < picture.height; ++row)
        for (int32_t x = 0; x < picture.width; ++x) {
            const std::vector<uint8_t> got = PhotoRgb(photo, x, row);
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(got[c]) - int(picture.At(x, row)[c])));
        }
    return worst;
}

class ImageFiles : public imagefixture::ImageFolderTest {
protected:
    // Writes the picture as PPM and runs the command with {in} and {out}
    // replaced by the PPM's path and the file's.
    void Make(const Picture& picture, const std::string& name, std::string command) {
        WritePpm(Path("source.ppm"), picture);
        const auto replace = [&](const std::string& key, const std::string& value) {
            // Replaces the key until none is left, so a value must not contain its own key, or the
            // loop would not end.
            for (size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), value);
        };
        replace("{in}", "'" + Path("source.ppm") + "'");
        replace("{out}", "'" + Path(name) + "'");
        // A failed ASSERT leaves only this helper. The calling test goes on and would then work
        // with a missing or older output file.
        ASSERT_TRUE(RunCommand(command)) << command;
    }
};

// ----------------------------------------------------------------------------
// LoadImageFile

TEST_F(ImageFiles, LoadImageFileChoosesTheReaderByContentWhateverTheName) {
    REQUIRE_TOOLS("convert", "cjpeg", "djpeg");
    const Picture bmpPicture = Pattern(13, 7);
    const Picture jpegPicture = Gradient(21, 9);
    Make(bmpPicture, "ref.bmp", "convert {in} BMP3:{out}");
    Make(jpegPicture, "ref.jpg", "cjpeg -quality 95 {in} > {out}");
    // What the reference decoder makes of the JPEG: the photo must match it.
    ASSERT_TRUE(RunCommand("djpeg -ppm '" + Path("ref.jpg") + "' > '" + Path("ref-decoded.ppm") + "'"));
    Picture jpegDecoded;
    ASSERT_TRUE(ReadPpm(Path("ref-decoded.ppm"), jpegDecoded));

    struct Case {
        const char* name;
        bool jpeg;
    };
    // The flag says what the file contains, not what its name suggests: jpeg-named.bmp holds a
    // JPEG and bmp-named.jpg a BMP.
    const Case cases[] = {
        {"photo.jpg", true}, {"PHOTO.JPG", true}, {"photo.Fot", true}, {"photo.jpeg", true},
        {"photo.jpe", true}, {"jpeg-named.bmp", true}, {"photo.bmp", false}, {"PHOTO.BMP", false},
        {"bmp-named.jpg", false}, {"no-extension", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // copy_file fails when the target exists, so the names must be distinct; photo.jpg and
        // PHOTO.JPG need a file system that tells case apart.
        std::filesystem::copy_file(Path(c.jpeg ? "ref.jpg" : "ref.bmp"), Path(c.name));
        UUOwned<MMPhotoImage> photo = LoadImageFile(fDirectory, c.name);
        ASSERT_TRUE(photo.IsSet());
        ASSERT_TRUE(photo->HasImage());
        if (c.jpeg) {
            EXPECT_EQ(photo->Bitmap()->fDepthCode, kMMDepth24);
            EXPECT_EQ(photo->ColourTable(), nullptr);
            // The loss from compression is in both pictures, since the reference is the decoded
            // JPEG and not the source. What remains is the rounding of two decoders, at most 1 per
            // channel.
            EXPECT_LE(MaxDifference(*photo, jpegDecoded), 1);
            EXPECT_GE(MaxDifference(*photo, jpegDecoded), 0);
        } else {
            EXPECT_EQ(photo->Bitmap()->fDepthCode, kMMDepth32);
            // A BMP loses nothing, so the pixels must be exact although the photo has 32 bits per
            // pixel.
            EXPECT_EQ(MaxDifference(*photo, bmpPicture), 0);
        }
    }
}

// Files in the forms other programs write, each read to the exact pixels.
TEST_F(ImageFiles, BmpFilesOfOtherProgramsGiveTheirPixels) {
    REQUIRE_TOOLS("convert");
    struct Case {
        const char* what;
        const char* command;
        int32_t depthCode;
    };
    // Files with 24 and 32 bits both become 32-bit photos. Paletted files stay at 8 bits with a
    // colour table, and run-length packing must leave no trace in the result.
    const Case cases[] = {
        {"24-bit", "convert {in} BMP3:{out}", kMMDepth32},
        {"32-bit", "convert {in} -alpha on -channel A -evaluate set 100% +channel -define bmp:format=bmp4 BMP:{out}",
         kMMDepth32},
        {"8-bit", "convert {in} -type Palette -compress None BMP3:{out}", kMMDepth8},
        {"8-bit RLE", "convert {in} -type Palette -compress RLE BMP3:{out}", kMMDepth8},
    };
    const Picture picture = Pattern(13, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(picture, "file.bmp", c.command);
        const Picture& expected = picture;
        UUOwned<MMPhotoImage> photo = LoadImageFile(fDirectory, "file.bmp");
        ASSERT_TRUE(photo.IsSet());
        ASSERT_TRUE(photo->HasImage());
        EXPECT_EQ(photo->Bitmap()->fDepthCode, c.depthCode);
        EXPECT_EQ(photo->ColourTable() != nullptr, c.depthCode == kMMDepth8);
        EXPECT_EQ(MaxDifference(*photo, expected), 0);
        // MaxDifference looks at three channels, so the fourth byte needs its own check. A 24-bit
        // file has no such byte, and the importer has to supply the opaque value.
        if (c.depthCode == kMMDepth32) {
            const MMRotatableBitmapWithPixels& b = *photo->Bitmap();
            for (int32_t y = 0; y < b.fBounds.fBottom; ++y)
                for (int32_t x = 0; x < b.fBounds.fRight; ++x) ASSERT_EQ(b.PixelAddress(x, y)[3], kMMOpaque);
        }
    }
}

TEST_F(ImageFiles, JpegFormsOfOtherProgramsMatchTheReferenceDecoder) {
    REQUIRE_TOOLS("cjpeg", "djpeg", "convert");
    const Picture picture = Gradient(37, 23);
    // The commands cover a plain baseline file, a progressive one, one with full colour resolution
    // and restart markers, and one with a single grey channel.
    const char* commands[] = {
        "cjpeg -quality 90 {in} > {out}",
        "cjpeg -quality 75 -progressive {in} > {out}",
        "cjpeg -quality 85 -sample 1x1 -restart 1 {in} > {out}",
        "cjpeg -grayscale {in} > {out}",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        Make(picture, "file.jpg", command);
        // djpeg writes grey pictures as PGM: convert turns either into PPM.
        ASSERT_TRUE(RunCommand("djpeg '" + Path("file.jpg") + "' | convert - ppm:'" + Path("decoded.ppm") + "'"));
        Picture decoded;
        ASSERT_TRUE(ReadPpm(Path("decoded.ppm"), decoded));
        UUOwned<MMPhotoImage> photo = LoadImageFile(fDirectory, "file.jpg");
        ASSERT_TRUE(photo.IsSet());
        // This holds for the grey file too: it is widened to three channels and does not become an
        // 8-bit photo.
        EXPECT_EQ(photo->Bitmap()->fDepthCode, kMMDepth24);
        const int difference = MaxDifference(*photo, decoded);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, 1);
    }
}

TEST_F(ImageFiles, UnreadableFilesGiveNoPhoto) {
    REQUIRE_TOOLS("cjpeg", "convert");
    Make(Gradient(40, 30), "whole.jpg", "cjpeg {in} > {out}");
    Make(Pattern(40, 30), "whole.bmp", "convert {in} BMP3:{out}");
    const Bytes jpeg = ReadAll(Path("whole.jpg"));
    const Bytes bmp = ReadAll(Path("whole.bmp"));
    // Half a file keeps its opening bytes, so it can still be recognised by content and fails
    // later, while being read. A partly filled photo must not come back.
    WriteAll(Path("cut.jpg"), Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)));
    WriteAll(Path("cut.bmp"), Bytes(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(bmp.size() / 2)));
    WriteAll(Path("text.jpg"), Bytes{'h', 'e', 'l', 'l', 'o'});
    WriteAll(Path("empty.bmp"), Bytes{});

    for (const char* name : {"cut.jpg", "cut.bmp", "text.jpg", "empty.bmp", "missing.jpg", "missing.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(LoadImageFile(fDirectory, name).IsSet());
    }
    // A directory that does not exist gives an empty path.
    UUDirectory gone((fRoot + "gone/").c_str());
    EXPECT_FALSE(LoadImageFile(gone, "whole.jpg").IsSet());
    // The same name loads from the right directory, so the refusal just before was due to the
    // directory.
    EXPECT_TRUE(LoadImageFile(fDirectory, "whole.jpg").IsSet());
}

// ----------------------------------------------------------------------------
// Importers driven directly

TEST(BMPToMMBitmapWithPixels, RowsOutsideThePictureAndASecondHeaderAreRefused) {
    BMPToMMBitmapWithPixels importer;
    // Eight bytes make two pixels of four bytes each, matching the width of 2 given to Header.
    const uint8_t row[8] = {1, 2, 3, 77, 4, 5, 6, 77};
    EXPECT_FALSE(importer.Row(0, row)) << "no row before the header";
    // The order is one Header, then rows. With a height of 3 the valid rows are 0 to 2, so both 3
    // and -1 are refused, and so is a second header even of the same size.
    ASSERT_TRUE(importer.Header(2, 3, nullptr));
    for (int32_t r = 0; r < 3; ++r) EXPECT_TRUE(importer.Row(r, row));
    EXPECT_FALSE(importer.Row(3, row));
    EXPECT_FALSE(importer.Row(-1, row));
    EXPECT_FALSE(importer.Header(2, 3, nullptr)) << "one picture per import";
}

TEST(BMPToMMBitmapWithPixels, HeaderRefusesSizesNoPhotoCanHave) {
    const struct {
        // 65535 x 65535 is over 4 billion pixels, too many for 32-bit signed arithmetic. The last
        // size has 2^29 pixels, which at four bytes each is 2^31, one more than an int32 holds.
        // The JPEG importer refuses it as well, though three bytes per pixel would still fit.
        int32_t width, height;
    } sizes[] = {{0, 5}, {5, 0}, {-1, 5}, {65535, 65535}, {1 << 20, 1 << 9}};
    for (const auto& s : sizes) {
        // New importers for each size, so that a refusal comes from the size and not from an
        // earlier Header call.
        BMPToMMBitmapWithPixels bmp;
        JPEGToMMBitmapWithPixels jpeg;
        EXPECT_FALSE(bmp.Header(s.width, s.height, nullptr)) << s.width << " x " << s.height;
        EXPECT_FALSE(jpeg.Header(s.width, s.height, 3)) << s.width << " x " << s.height;
    }
}

// ----------------------------------------------------------------------------
// Packed DIBs

// A packed DIB built field by field: a 40-byte info header, then `extra`
// (masks and colour table), then the bits.
Bytes PackedDib(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t coloursUsed,
                const Bytes& extra, const Bytes& pixelBits) {
    Bytes dib;
    const auto u32 = [&](uint32_t v) {
        // Lowest byte first whatever the machine's own order: 2835, or 0x0B13, is stored as 13 0B
        // 00 00.
        for (int i = 0; i < 4; ++i) dib.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto u16 = [&](uint16_t v) {
        dib.push_back(static_cast<uint8_t>(v));
        dib.push_back(static_cast<uint8_t>(v >> 8));
    };
    // Nine 4-byte fields and two 2-byte fields add up to the 40 bytes announced here. Negative
    // sizes would keep their bit pattern through the casts.
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(height));
    u16(1);
    u16(bits);
    u32(compression);
    u32(static_cast<uint32_t>(pixelBits.size()));
    u32(2835);
    u32(2835);
    u32(coloursUsed);
    u32(0);
    dib.insert(dib.end(), extra.begin(), extra.end());
    dib.insert(dib.end(), pixelBits.begin(), pixelBits.end());
    return dib;
}

Bytes ColourEntries(std::initializer_list<std::array<uint8_t, 3>> rgb) {
    Bytes table;
    // Entries are stored as blue, green, red and a zero, so {255, 0, 0} becomes 0, 0, 255, 0.
    for (const auto& c : rgb) table.insert(table.end(), {c[2], c[1], c[0], 0});
    return table;
}

TEST(MMLoadImageFromDIB, BitsFollowTheUsedColoursAndTheMasks) {
    // 4 bits, 3 colours used: the bits start 3 x 4 bytes after the header,
    // not 16 x 4. Two rows of 3 pixels, bottom row first.
    const Bytes fourBit = PackedDib(3, 2, 4, 0, 3, ColourEntries({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}),
                                    Bytes{0x01, 0x20, 0, 0, /*top row*/ 0x21, 0x00, 0, 0});
    // 16 bits with BI_BITFIELDS (3) and a 40-byte header: 5-6-5 masks
    // follow the header; one row of red, green, blue, white.
    const Bytes masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    // Pixels are stored low byte first: 00 F8 is 0xF800, the five red bits all set. They must
    // widen to 255, not to 248 as a plain shift would give.
    const Bytes sixteenBit = PackedDib(4, 1, 16, 3, 0, masks, Bytes{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF});
    // 24 bits: bits right after the header (2 x 1, row padded to 8).
    const Bytes twentyFourBit = PackedDib(2, 1, 24, 0, 0, Bytes{}, Bytes{10, 20, 30, 40, 50, 60, 0, 0});
    // 8 bits, colours used 0: a full table of 256 entries.
    Bytes fullTable(1024, 0);
    fullTable[4 * 200 + 2] = 99;  // entry 200: red 99
    const Bytes eightBit = PackedDib(1, 1, 8, 0, 0, fullTable, Bytes{200, 0, 0, 0});

    struct Case {
        const char* what;
        const Bytes* dib;
        int32_t depthCode;
        // Expected red, green, blue, picture row by row from the top.
        std::vector<std::array<uint8_t, 3>> pixels;
    };
    // In the 4-bit case the first stored row, 01 20, is read high half first as indices 0, 1, 2:
    // red, green, blue. It is the bottom row, so it comes last in the list, after 21 00, which
    // gives blue, green, red.
    const Case cases[] = {
        {"4-bit, 3 colours used", &fourBit, kMMDepth8,
         {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
        {"16-bit bit fields", &sixteenBit, kMMDepth32, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}},
        {"24-bit", &twentyFourBit, kMMDepth32, {{30, 20, 10}, {60, 50, 40}}},
        {"8-bit, all colours", &eightBit, kMMDepth8, {{99, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UUOwned<MMPhotoImage> photo = MMLoadImageFromDIB(c.dib->data(), c.dib->size());
        ASSERT_TRUE(photo.IsSet());
        ASSERT_TRUE(photo->HasImage());
        EXPECT_EQ(photo->Bitmap()->fDepthCode, c.depthCode);
        const int32_t width = photo->Bounds().Width();
        ASSERT_EQ(size_t(width) * photo->Bounds().Height(), c.pixels.size());
        // The list is flat, so with a width of 3 entry 4 is x 1 in row 1. The size check above
        // keeps the two in step.
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            const std::vector<uint8_t> got = PhotoRgb(*photo, int32_t(i % width), int32_t(i / width));
            EXPECT_EQ(got, std::vector<uint8_t>(c.pixels[i].begin(), c.pixels[i].end())) << "pixel " << i;
        }
    }
}

TEST(MMLoadImageFromDIB, ThePicturesTopRowIsTheLastMemoryRowAndOpaque) {
    // Three rows of one 32-bit pixel, stored bottom row first, each with a
    // fourth byte that is not 0.
    const Bytes dib = PackedDib(1, 3, 32, 0, 0, Bytes{}, Bytes{1, 1, 1, 9, 2, 2, 2, 9, 3, 3, 3, 9});
    UUOwned<MMPhotoImage> photo = MMLoadImageFromDIB(dib.data(), dib.size());
    ASSERT_TRUE(photo.IsSet());
    ASSERT_TRUE(photo->HasImage());
    const MMRotatableBitmapWithPixels& bitmap = *photo->Bitmap();
    // Rows keep their stored order in memory: the first stored row, all ones, is memory row 0. The
    // fourth byte, 9 in the DIB, must be replaced by the opaque value.
    for (int32_t y = 0; y < 3; ++y) {
        const uint8_t v = static_cast<uint8_t>(y + 1);
        EXPECT_EQ(Bytes(bitmap.PixelAddress(0, y), bitmap.PixelAddress(0, y) + 4), (Bytes{v, v, v, kMMOpaque}));
    }
}

TEST(MMLoadImageFromDIB, DamagedDibsGiveAPhotoWithoutAnImage) {
    const Bytes dib = PackedDib(2, 1, 24, 0, 0, Bytes{}, Bytes{10, 20, 30, 40, 50, 60, 0, 0});
    // Two kinds of failure are told apart: a null pointer gives no photo at all, while damaged
    // bytes, even a length of 0, give a photo without an image.
    EXPECT_FALSE(MMLoadImageFromDIB(nullptr, 100).IsSet());
    // Every cut into the header or the pixels (the last row's padding is not
    // needed), and a header that claims a huge picture.
    for (size_t size = 0; size < dib.size() - 2; ++size) {
        // The DIB has 48 bytes, so the sizes run from 0 to 45. With 46 the six pixel bytes would
        // be complete and only padding missing.
        UUOwned<MMPhotoImage> photo = MMLoadImageFromDIB(dib.data(), size);
        ASSERT_TRUE(photo.IsSet()) << size;
        EXPECT_FALSE(photo->HasImage()) << size;
    }
    Bytes huge = dib;
    // Bytes 4 to 7 hold the width and 8 to 11 the height. Setting the low two bytes of each claims
    // 65535 x 65535 pixels with only 8 bytes behind them.
    huge[4] = 0xFF;
    huge[5] = 0xFF;
    huge[8] = 0xFF;
    huge[9] = 0xFF;
    UUOwned<MMPhotoImage> photo = MMLoadImageFromDIB(huge.data(), huge.size());
    ASSERT_TRUE(photo.IsSet());
    EXPECT_FALSE(photo->HasImage());
}

TEST(MMLoadImageFromGlobal, LoadsTheHandlesBlockAndLeavesItAlone) {
    const Bytes dib = PackedDib(2, 1, 24, 0, 0, Bytes{}, Bytes{10, 20, 30, 40, 50, 60, 0, 0});
    const Bytes before = dib;
    EXPECT_FALSE(MMLoadImageFromGlobal(MMGlobalHandle{}).IsSet());
    // The handle merely points at the vector's bytes. They still belong to the vector, which the
    // comparison at the end reads again.
    UUOwned<MMPhotoImage> photo = MMLoadImageFromGlobal(MMGlobalHandle{dib.data(), dib.size()});
    ASSERT_TRUE(photo.IsSet());
    ASSERT_TRUE(photo->HasImage());
    EXPECT_EQ(PhotoRgb(*photo, 1, 0), (std::vector<uint8_t>{60, 50, 40}));
    EXPECT_EQ(dib, before);
}

TEST_F(ImageFiles, PackedDibOfABmpFileReadsAsTheFile) {
    REQUIRE_TOOLS("convert");
    const Picture picture = Pattern(13, 7);
    for (const char* command : {"convert {in} BMP3:{out}", "convert {in} -type Palette BMP3:{out}"}) {
        SCOPED_TRACE(command);
        Make(picture, "file.bmp", command);
        const Bytes file = ReadAll(Path("file.bmp"));
        // Has to stop the test before the subtraction below: for a shorter file the unsigned size
        // minus 14 would wrap to a huge number.
        ASSERT_GT(file.size(), 14u);
        // A packed DIB is the file without its 14-byte file header.
        UUOwned<MMPhotoImage> photo = MMLoadImageFromDIB(file.data() + 14, file.size() - 14);
        ASSERT_TRUE(photo.IsSet());
        ASSERT_TRUE(photo->HasImage());
        EXPECT_EQ(MaxDifference(*photo, picture), 0);
    }
}

// ----------------------------------------------------------------------------
// BMP writer

// A bitmap of its own pixels whose pixel (x, y) is (x + 10y, 100 + x, 200 - y).
struct OwnBitmap {
    // The fill of 0xEE makes row padding differ from zero, so a writer that copied padding into
    // the file would be caught.
    OwnBitmap(int32_t width, int32_t height, int32_t depthCode, int32_t stride) : bytes(size_t(stride) * height, 0xEE) {
        // The bitmap is laid over the vector's memory, so bytes must not be resized or replaced
        // while the bitmap is in use.
        bitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, width, height), depthCode, bytes.data(), stride);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = bitmap.PixelAddress(x, y);
                p[0] = static_cast<uint8_t>(x + 10 * y);
                p[1] = static_cast<uint8_t>(100 + x);
                p[2] = static_cast<uint8_t>(200 - y);
                // Only 32-bit pixels own a fourth byte. At 24 bits p[3] belongs to the next pixel
                // or to the padding.
                if (depthCode == kMMDepth32) p[3] = 0;
            }
    }
    Bytes bytes;
    MMBitmap bitmap;
};

uint32_t U32At(const Bytes& b, size_t at) {
    // Each byte is widened to 32 bits before the shift; as a plain int, a high top byte would be
    // shifted into the sign bit.
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

// Returns whatever was written even when the writer reports failure, so a test can check that a
// refusal left the stream empty. The bytes are copied out before the stream is destroyed.
Bytes WrittenBmp(const MMBitmap& bitmap, bool* ok) {
    FSGrowableMemory memory(0, 0);
    *ok = MMWriteBMPFile(bitmap, memory);
    return Bytes(memory.Data(), memory.Data() + memory.Size());
}

TEST(MMWriteBMPFile, WritesTheHeadersAndBottomUpRows) {
    OwnBitmap own(3, 2, kMMDepth24, 12);
    bool ok = false;
    const Bytes file = WrittenBmp(own.bitmap, &ok);
    ASSERT_TRUE(ok);
    // 14 bytes of file header, 40 of info header and two rows of 12: 9 bytes of pixels plus 3 of
    // padding.
    ASSERT_EQ(file.size(), 78u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32At(file, 2), 78u);
    EXPECT_EQ(U32At(file, 6), 0u);
    EXPECT_EQ(U32At(file, 10), 54u);
    EXPECT_EQ(U32At(file, 14), 40u);
    EXPECT_EQ(U32At(file, 18), 3u);
    EXPECT_EQ(U32At(file, 22), 2u);
    EXPECT_EQ(U32At(file, 26), 1u | (24u << 16));  // planes, bit count
    // Six words from compression to the last colour count are zero. That includes the image size,
    // which an uncompressed BMP may leave at 0.
    for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(U32At(file, at), 0u) << at;
    // The first stored row is the bitmap's last, padded with zeros.
    const Bytes firstRow(file.begin() + 54, file.begin() + 66);
    // Pixel (0, 1) is 0 + 10, 100 + 0, 200 - 1. The three zeros stand where the buffer holds 0xEE.
    EXPECT_EQ(firstRow, (Bytes{10, 100, 199, 11, 101, 199, 12, 102, 199, 0, 0, 0}));
}

TEST(MMWriteBMPFile, RowsArePaddedToFourBytesWhateverTheStride) {
    // A 24-bit bitmap over a wider buffer (stride 20, rows of 9 bytes): the
    // file's rows must still be 12 bytes, as its width says.
    OwnBitmap own(3, 2, kMMDepth24, 20);
    bool ok = false;
    const Bytes file = WrittenBmp(own.bitmap, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(file.size(), 54u + 24u);
    EXPECT_EQ(U32At(file, 2), 78u);
    // The second stored row is bitmap row 0. The writer has to step 20 bytes in memory from row to
    // row but only 12 in the file.
    EXPECT_EQ(Bytes(file.begin() + 66, file.end()), (Bytes{0, 100, 200, 1, 101, 200, 2, 102, 200, 0, 0, 0}));
}

TEST(MMWriteBMPFile, RefusesWhatItCannotWrite) {
    Bytes pixels(8, 1);
    const MMBitmap eight = MMBitmap::MMBitmapOver(UUBox(0, 0, 4, 2), kMMDepth8, pixels.data(), 4);
    // Starts as true so that the false checked below is the writer's own answer.
    bool ok = true;
    EXPECT_TRUE(WrittenBmp(eight, &ok).empty());
    EXPECT_FALSE(ok);
    // A null pixel pointer makes a bitmap with a good depth and size unusable. It must be refused
    // before any header byte goes out.
    MMBitmap invalid = MMBitmap::MMBitmapOver(UUBox(0, 0, 4, 2), kMMDepth24, nullptr, 12);
    EXPECT_TRUE(WrittenBmp(invalid, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(ImageFiles, WrittenBmpFilesReadBackInOtherProgramsAndHere) {
    REQUIRE_TOOLS("convert");
    for (int32_t depthCode : {kMMDepth24, kMMDepth32}) {
        SCOPED_TRACE(depthCode);
        const int32_t bytesPerPixel = depthCode == kMMDepth24 ? 3 : 4;
        OwnBitmap own(5, 4, depthCode, int32_t(UURowBytes(5 * bytesPerPixel)));
        {
            // The braces close the file before another program reads it.
            UUFile file(fDirectory, "written.bmp", kUUFileModeOpenAlways);
            ASSERT_TRUE(file.IsOpen());
            ASSERT_TRUE(MMWriteBMPFile(own.bitmap, file));
        }
        // The bitmap's row 0 is written last, so the file shows it at the top.
        Picture expected{5, 4, Bytes(5 * 4 * 3)};
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                const uint8_t* p = own.bitmap.PixelAddress(x, y);
                uint8_t* q = expected.rgb.data() + (size_t(y) * 5 + x) * 3;
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
            }
        ASSERT_TRUE(RunCommand("convert '" + Path("written.bmp") + "' ppm:'" + Path("written.ppm") + "'"));
        Picture read;
        ASSERT_TRUE(ReadPpm(Path("written.ppm"), read));
        EXPECT_EQ(read.width, 5);
        EXPECT_EQ(read.height, 4);
        EXPECT_EQ(read.rgb, expected.rgb);

        // The round trip turns memory rows over: the writer stores the bitmap's last row first,
        // and the importer puts the first stored row into memory row 0. MaxDifference compares by
        // picture row, so both sides still match.
        UUOwned<MMPhotoImage> photo = LoadImageFile(fDirectory, "written.bmp");
        ASSERT_TRUE(photo.IsSet());
        EXPECT_EQ(MaxDifference(*photo, expected), 0);
        // The next depth opens the same name, and removing the file keeps bytes of this round out
        // of it.
        std::filesystem::remove(Path("written.bmp"));
    }
}

// ----------------------------------------------------------------------------
// JPEG exporter

TEST_F(ImageFiles, ExporterWritesOnly24BitBitmaps) {
    OwnBitmap thirtyTwo(4, 4, kMMDepth32, 16);
    // One exporter serves all the calls, so a refused export must leave it able to write the next
    // bitmap.
    MMBitmapWithPixelsToJPEG exporter;
    EXPECT_FALSE(exporter.Export(fDirectory, "a.jpg", nullptr, 80));
    EXPECT_FALSE(exporter.Export(fDirectory, "b.jpg", &thirtyTwo.bitmap, 80));
    // Refusing is not enough: the bitmap has to be checked before the file is created, or an empty
    // file would stay behind.
    EXPECT_FALSE(std::filesystem::exists(Path("a.jpg")));
    EXPECT_FALSE(std::filesystem::exists(Path("b.jpg")));

    OwnBitmap twentyFour(4, 4, kMMDepth24, 12);
    EXPECT_TRUE(exporter.Export(fDirectory, "c.jpg", &twentyFour.bitmap, 80));
    const Bytes file = ReadAll(Path("c.jpg"));
    ASSERT_GE(file.size(), 3u);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    // A directory that does not exist: nothing is written anywhere.
    EXPECT_FALSE(exporter.Export(UUDirectory((fRoot + "gone/").c_str()), "d.jpg", &twentyFour.bitmap, 80));
}

}  // namespace

#include "engine/MMEncodedImage.h"

#include "engine/MMBitmap.h"
#include "engine/MMBlit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ----------------------------------------------------------------------------
// Fixture: images in malloc blocks of exactly their size (rows not padded),
// so that AddressSanitizer sees the first byte outside.

class Image {
public:
    Image(int32_t width, int32_t height, int32_t depth, int32_t mode = kMMTransferCopy)
        : fSize(static_cast<size_t>(width) * height * (MMBitsForDepth(depth) / 8)) {
        fBytes = static_cast<uint8_t*>(std::malloc(fSize));
        std::memset(fBytes, 0, fSize);
        fBitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, width, height), depth, fBytes,
                                         width * (MMBitsForDepth(depth) / 8));
        fBitmap.fTransferMode = mode;
    }
    ~Image() { std::free(fBytes); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    uint8_t* At(int32_t x, int32_t y) const { return fBitmap.PixelAddress(x, y); }
    void Set(int32_t x, int32_t y, std::initializer_list<uint8_t> pixel) {
        std::memcpy(At(x, y), pixel.begin(), fBitmap.fBytesPerPixel);
    }
    // One 8-bit row from a list of indices.
    void SetRow(int32_t y, std::initializer_list<uint8_t> indices) {
        std::memcpy(At(0, y), indices.begin(), indices.size());
    }
    void Fill(uint8_t value) { std::memset(fBytes, value, fSize); }
    Bytes Content() const { return Bytes(fBytes, fBytes + fSize); }

    size_t fSize;
    uint8_t* fBytes;
    MMBitmap fBitmap;
};

// An encoded block in a malloc block of exactly its size.
class Block {
public:
    explicit Block(const Bytes& bytes) : fSize(bytes.size()) {
        fBytes = static_cast<uint8_t*>(std::malloc(fSize == 0 ? 1 : fSize));
        if (fSize > 0) std::memcpy(fBytes, bytes.data(), fSize);
    }
    ~Block() { std::free(fBytes); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    MMEncodedImage Describe(int32_t width, int32_t height, int32_t depth, int32_t mode = kMMTransferCopy) const {
        MMEncodedImage image;
        image.fBitsPerPixel = MMBitsForDepth(depth);
        image.fBytesPerPixel = static_cast<uint32_t>(image.fBitsPerPixel / 8);
        image.fDepthCode = depth;
        image.fTransferMode = mode;
        image.fBounds = UUBox(0, 0, width, height);
        image.fBlock = fBytes;
        image.fBlockBytes = static_cast<int32_t>(fSize);
        return image;
    }

    size_t fSize;
    uint8_t* fBytes;
};

// Encodes a bitmap into a buffer of the size MMEncodedImageSize asks for, or
// of the largest capacity for a bitmap whose rows the size refuses.
struct Encoded {
    explicit Encoded(const MMBitmap& bitmap) {
        const int32_t size = MMEncodedImageSize(bitmap);
        fBytes.resize(static_cast<size_t>(size > 0 ? size : 0xFFFF));
        fSize = fImage.Encode(bitmap, fBytes.data(), static_cast<uint16_t>(fBytes.size()));
        if (size > 0) {
            EXPECT_EQ(fSize, size);
        }
        fBytes.resize(static_cast<size_t>(fSize));
    }
    Bytes fBytes;
    int32_t fSize;
    MMEncodedImage fImage;
};

class Sequence {
public:
    explicit Sequence(uint32_t seed) : fState(seed) {}
    uint32_t Next() {
        fState = fState * 1664525u + 1013904223u;
        return fState >> 8;
    }

private:
    uint32_t fState;
};

// A sprite-like image: runs of transparent and opaque pixels of random
// lengths (some longer than 255). Transparent pixels are the canonical ones
// that a decoded row holds (index 0; all four bytes 255), so that a bitmap
// blit of the same image is the reference for every walk.
void FillSprite(Image& image, uint32_t seed) {
    Sequence random(seed);
    const MMBitmap& b = image.fBitmap;
    const int32_t width = b.fBounds.fRight;
    for (int32_t y = 0; y < b.fBounds.fBottom; ++y) {
        bool transparent = random.Next() % 2 == 0;
        for (int32_t x = 0; x < width;) {
            const int32_t n = random.Next() % 8 == 0 ? 200 + random.Next() % 150 : 1 + random.Next() % 6;
            for (int32_t i = 0; i < n && x < width; ++i, ++x) {
                uint8_t* p = image.At(x, y);
                if (b.fBytesPerPixel == 1) {
                    *p = transparent ? 0 : static_cast<uint8_t>(1 + random.Next() % 255);
                } else if (transparent) {
                    std::memset(p, 0xFF, 4);
                } else {
                    const uint32_t pick = random.Next() % 4;
                    p[0] = static_cast<uint8_t>(random.Next());
                    p[1] = static_cast<uint8_t>(random.Next());
                    p[2] = static_cast<uint8_t>(random.Next());
                    p[3] = pick == 0 ? static_cast<uint8_t>(1 + random.Next() % 254) : 0;
                }
            }
            transparent = !transparent;
        }
    }
}

MMPalette256 TestPalette() {
    MMPalette256 palette;
    for (int i = 0; i < 256; ++i) {
        palette.fEntries[i] = MMRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                    static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i % 3 == 0 ? 0 : i)};
    }
    palette.fEntries[0].fSpare = kMMClear;
    return palette;
}

// ----------------------------------------------------------------------------
// Layout

struct LayoutCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t depth;
    Bytes pixels;  // row by row, no padding
    Bytes block;   // the expected encoding, from the block layout
};

Bytes Repeat(uint8_t value, size_t n) {
    return Bytes(n, value);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<LayoutCase> LayoutCases() {
    return {
        {"runs 1, 2, 1", 4, 1, kMMDepth8, {0, 7, 7, 0},
         {6, 0, 9, 0, 11, 0, /*runs*/ 1, 2, 1, /*pixels*/ 7, 7}},
        {"a row that starts opaque", 3, 1, kMMDepth8, {5, 0, 0},
         {6, 0, 9, 0, 10, 0, 0, 1, 2, 5}},
        {"a 300-pixel transparent run", 300, 1, kMMDepth8, Repeat(0, 300),
         {6, 0, 9, 0, 9, 0, 255, 0, 45}},
        {"a 300-pixel opaque run", 300, 1, kMMDepth8, Repeat(3, 300),
         Join({{6, 0, 10, 0, 54, 1, 0, 255, 0, 45}, Repeat(3, 300)})},
        {"a 255-pixel run is one byte", 255, 1, kMMDepth8, Repeat(0, 255), {6, 0, 7, 0, 7, 0, 255}},
        {"a 510-pixel run", 510, 1, kMMDepth8, Repeat(0, 510), {6, 0, 9, 0, 9, 0, 255, 0, 255}},
        // Two rows: tables 10, runs 0, 1 and 1 -> 13, padded to 16.
        {"32-bit pixels after padding", 1, 2, kMMDepth32, {1, 2, 3, 0, 255, 255, 255, 255},
         {10, 0, 12, 0, 16, 0, 20, 0, 20, 0, 0, 1, 1, 0, 0, 0, 1, 2, 3, 0}},
        // Partly transparent pixels are opaque and stored whole.
        {"32-bit partial transparency", 2, 1, kMMDepth32, {255, 255, 255, 255, 9, 8, 7, 128},
         {6, 0, 8, 0, 12, 0, 1, 1, 9, 8, 7, 128}},
    };
}

TEST(MMEncodedImage, EncodesTheBlockLayoutByteForByte) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        Image image(c.width, c.height, c.depth, kMMTransferKeyed);
        ASSERT_EQ(image.fSize, c.pixels.size());
        std::memcpy(image.fBytes, c.pixels.data(), c.pixels.size());
        EXPECT_EQ(MMEncodedImageSize(image.fBitmap), static_cast<int32_t>(c.block.size()));
        Encoded encoded(image.fBitmap);
        ASSERT_EQ(encoded.fSize, static_cast<int32_t>(c.block.size()));
        EXPECT_EQ(encoded.fBytes, c.block);
        // The description is the bitmap's, over the block.
        const MMEncodedImage& e = encoded.fImage;
        EXPECT_EQ(e.fBlock, encoded.fBytes.data());
        EXPECT_EQ(e.fBlockBytes, encoded.fSize);
        EXPECT_EQ(e.fDepthCode, c.depth);
        EXPECT_EQ(e.fTransferMode, kMMTransferKeyed);
        EXPECT_EQ(e.fBounds, UUBox(0, 0, c.width, c.height));
        EXPECT_TRUE(e.IsValid());
        EXPECT_EQ(e.BlockSize(), encoded.fSize);
        // The hand-made block is valid as it stands.
        Block block(c.block);
        EXPECT_TRUE(block.Describe(c.width, c.height, c.depth).IsValid());
    }
}

TEST(MMEncodedImage, EncodingRoundTripsThroughHitTest) {
    for (const int32_t depth : {kMMDepth8, kMMDepth32}) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " seed " << seed);
            Image image(37 + 40 * static_cast<int32_t>(seed), 9, depth);
            FillSprite(image, seed);
            Encoded encoded(image.fBitmap);
            ASSERT_GT(encoded.fSize, 0);
            const MMEncodedImage& e = encoded.fImage;
            ASSERT_TRUE(e.IsValid());
            const int32_t bytes = static_cast<int32_t>(e.fBytesPerPixel);
            for (int32_t y = 0; y < 9; ++y) {
                const uint8_t* stored = e.RowPixels(y);
                for (int32_t x = 0; x < image.fBitmap.fBounds.fRight; ++x) {
                    const uint8_t* p = image.At(x, y);
                    const bool transparent = bytes == 1 ? *p == 0 : p[3] == kMMClear;
                    const uint8_t* hit = e.HitTest(x, y);
                    if (transparent) {
                        ASSERT_EQ(hit, nullptr) << x << "," << y;
                    } else {
                        // The next stored pixel of the row, in order.
                        ASSERT_EQ(hit, stored) << x << "," << y;
                        ASSERT_EQ(std::memcmp(hit, p, bytes), 0);
                        stored += bytes;
                    }
                }
                EXPECT_EQ(stored, e.RowPixels(y + 1) != nullptr ? e.RowPixels(y + 1) : e.fBlock + e.BlockSize());
            }
        }
    }
}

TEST(MMEncodedImage, HitTestOutsideOpaqueRunsIsNull) {
    Image image(4, 2, kMMDepth8);
    image.SetRow(0, {0, 7, 8, 0});
    image.SetRow(1, {9, 0, 0, 0});
    Encoded encoded(image.fBitmap);
    const MMEncodedImage& e = encoded.fImage;
    EXPECT_EQ(e.HitTest(0, 0), nullptr);   // transparent
    EXPECT_EQ(e.HitTest(3, 0), nullptr);   // the closing transparent run
    EXPECT_EQ(e.HitTest(4, 0), nullptr);   // beyond the last run
    EXPECT_EQ(e.HitTest(-1, 0), nullptr);  // negative x
    EXPECT_EQ(e.HitTest(0, -1), nullptr);
    EXPECT_EQ(e.HitTest(0, 2), nullptr);
    ASSERT_NE(e.HitTest(2, 0), nullptr);
    EXPECT_EQ(e.HitTest(2, 0), e.RowPixels(0) + 1);
    EXPECT_EQ(*e.HitTest(2, 0), 8);
    EXPECT_EQ(e.HitTest(0, 1), e.RowPixels(1));
    EXPECT_EQ(e.RunList(0), e.fBlock + 10);
    EXPECT_EQ(e.RunList(2), nullptr);
}

// ----------------------------------------------------------------------------
// Validation

// A valid 8-bit 4 x 2 block: rows 0 7 7 0 and 5 0 0 0; byte offsets of its
// tables: runOffset 0, 2; pixelOffset 4, 6, 8.
const Bytes kTwoRows = {10, 0, 13, 0, 18, 0, 20, 0, 21, 0, /*runs*/ 1, 2, 1, 0, 1, 3, 0, 0, /*pixels*/ 7, 7, 5};

TEST(MMEncodedImage, IsValidRefusesInconsistentBlocks) {
    ASSERT_TRUE(Block(kTwoRows).Describe(4, 2, kMMDepth8).IsValid());
    struct Damage {
        const char* name;
        size_t at;
        uint8_t value;
    } damages[] = {
        {"a row's runs add up to more than W", 11, 3},
        {"a row's runs add up to less than W", 15, 2},
        {"pixel bytes do not match the opaque count", 6, 21},
        {"pixel offsets fall", 4, 21},
        {"run offsets do not rise", 2, 10},
        {"the run lists start inside the tables", 0, 8},
        {"the last run list starts at the pixels", 2, 18},
        {"the block ends beyond its bytes", 8, 22},
    };
    for (const Damage& d : damages) {
        Bytes bytes = kTwoRows;
        bytes[d.at] = d.value;
        EXPECT_FALSE(Block(bytes).Describe(4, 2, kMMDepth8).IsValid()) << d.name;
    }

    // A block cut short, or described with fewer bytes than its tables.
    EXPECT_FALSE(Block(Bytes(kTwoRows.begin(), kTwoRows.end() - 1)).Describe(4, 2, kMMDepth8).IsValid());
    EXPECT_FALSE(Block(Bytes(kTwoRows.begin(), kTwoRows.begin() + 9)).Describe(4, 2, kMMDepth8).IsValid());
    // Wider than the runs, other formats, no block.
    const Block good(kTwoRows);
    EXPECT_FALSE(good.Describe(5, 2, kMMDepth8).IsValid());
    EXPECT_FALSE(good.Describe(4, 2, kMMDepth24).IsValid());
    EXPECT_FALSE(good.Describe(4, 2, kMMDepth32).IsValid());  // 4 bytes per opaque pixel
    MMEncodedImage none = good.Describe(4, 2, kMMDepth8);
    none.fBlock = nullptr;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.HitTest(1, 0), nullptr);
}

TEST(MMEncodedImage, SizeAndEncodeRefuseWhatDoesNotFit) {
    // A row of more than 1024 bytes: the size says 0, an encoding with room
    // still works.
    Image wide(1100, 1, kMMDepth8);
    wide.Fill(4);
    EXPECT_EQ(MMEncodedImageSize(wide.fBitmap), 0);
    Bytes room(2000);
    MMEncodedImage image;
    EXPECT_EQ(image.Encode(wide.fBitmap, room.data(), 2000), 6 + 10 + 1100);

    // A block that would reach 65536 bytes.
    Image big(1000, 66, kMMDepth8);
    big.Fill(1);
    EXPECT_EQ(MMEncodedImageSize(big.fBitmap), 0);

    // 24 bits are not encoded.
    Image rgb(2, 2, kMMDepth24);
    EXPECT_EQ(MMEncodedImageSize(rgb.fBitmap), 0);
    EXPECT_EQ(image.Encode(rgb.fBitmap, room.data(), 2000), 0);

    // Every capacity below the size fails without writing past it, and
    // leaves the description as it was.
    Image sprite(50, 3, kMMDepth32);
    FillSprite(sprite, 9);
    const int32_t size = MMEncodedImageSize(sprite.fBitmap);
    ASSERT_GT(size, 0);
    for (int32_t capacity = 0; capacity < size; ++capacity) {
        Block buffer(Bytes(static_cast<size_t>(capacity)));
        MMEncodedImage unchanged;
        ASSERT_EQ(unchanged.Encode(sprite.fBitmap, buffer.fBytes, static_cast<uint16_t>(capacity)), 0) << capacity;
        EXPECT_EQ(unchanged.fBlock, nullptr);
    }
    Block exact(Bytes(static_cast<size_t>(size)));
    EXPECT_EQ(image.Encode(sprite.fBitmap, exact.fBytes, static_cast<uint16_t>(size)), size);
}

TEST(MMEncodedImage, SwapConvertsABigEndianBlock) {
    for (const int32_t depth : {kMMDepth8, kMMDepth32}) {
        SCOPED_TRACE(depth);
        Image image(3, 2, depth);
        FillSprite(image, 3);
        std::memcpy(image.At(1, 0), "\x01\x02\x03\x04", image.fBitmap.fBytesPerPixel);
        Encoded encoded(image.fBitmap);
        const Bytes& native = encoded.fBytes;
        // The block as a big-endian file holds it: table words reversed, and
        // 32-bit pixels reversed four bytes each; run lists as they are.
        Bytes big = native;
        for (size_t i = 0; i < 5; ++i) std::swap(big[2 * i], big[2 * i + 1]);
        const size_t pixels = native[4] | (native[5] << 8);
        if (depth == kMMDepth32) {
            for (size_t at = pixels; at < big.size(); at += 4) {
                std::swap(big[at], big[at + 3]);
                std::swap(big[at + 1], big[at + 2]);
            }
        }
        Block block(big);
        ASSERT_TRUE(MMSwapEncodedImage(block.fBytes, 2, static_cast<int32_t>(image.fBitmap.fBytesPerPixel),
                                       static_cast<int32_t>(block.fSize)));
        EXPECT_EQ(Bytes(block.fBytes, block.fBytes + block.fSize), native);
    }

    // Tables beyond the block, or pixel offsets beyond it, are refused.
    Block small(Bytes(9));
    EXPECT_FALSE(MMSwapEncodedImage(small.fBytes, 2, 4, 9));
    Block beyond(Bytes({0, 12, 0, 16, 0, 99, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(MMSwapEncodedImage(beyond.fBytes, 1, 4, 12));
    Block falling(Bytes({0, 6, 0, 11, 0, 8, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(MMSwapEncodedImage(falling.fBytes, 1, 4, 12));
}

// ----------------------------------------------------------------------------
// Drawing

// The placements a test draws with: (source box, destination box) pairs,
// with a null source box meaning SetUpToBox.
struct Placement {
    const char* name;
    bool boxToBox;
    UUBox source;
    UUBox destination;
};

std::vector<Placement> Placements(int32_t w, int32_t h) {
    return {
        {"in place", false, {}, UUBox(0, 0, w, h)},
        {"clipped left and top", false, {}, UUBox(-7, -2, w - 7, h - 2)},
        {"clipped right and bottom", false, {}, UUBox(9, 3, w + 9, h + 3)},
        {"stretched", false, {}, UUBox(1, 0, 2 * w + 3, 2 * h)},
        {"shrunk", false, {}, UUBox(0, 1, w / 3 + 1, h / 2 + 1)},
        {"mirrored", true, UUBox(w, 0, 0, h), UUBox(0, 0, w, h)},
        {"mirrored and clipped", true, UUBox(w, 0, 0, h), UUBox(-5, 1, w - 5, h + 1)},
        {"mirrored both ways", true, UUBox(w - 2, h, 1, 0), UUBox(2, 0, w - 1, h)},
        {"part of the source", true, UUBox(5, 1, w - 3, h - 1), UUBox(3, 2, w - 5, h)},
        {"mirrored and scaled", true, UUBox(w, 0, 0, h), UUBox(0, 0, w / 2, h)},
    };
}

bool SetUp(MMBlitRequest& request, const MMImageDescription& source, const MMBitmap& destination,
           const Placement& p) {
    return p.boxToBox ? request.SetUpBoxToBox(source, destination, p.source, p.destination)
                      : request.SetUpToBox(source, destination, p.destination);
}

// What a draw left in its destination, and whether its walk was plain.
struct Drawn {
    Bytes fContent;
    bool fPlain = false;
};

// Draws source through the placement into a fresh destination (an
// exact-size block) filled with a pattern.
Drawn Draw(const MMImageDescription& source, int32_t destinationDepth, const Placement& p,
           const MMPalette256* palette) {
    const int32_t width = 2 * source.fBounds.fRight + 12;
    const int32_t height = 2 * source.fBounds.fBottom + 4;
    Image destination(width, height, destinationDepth);
    for (size_t i = 0; i < destination.fSize; ++i) destination.fBytes[i] = static_cast<uint8_t>(i * 13 + 5);
    MMBlitRequest request;
    request.fColorTable = palette;
    Drawn drawn;
    if (SetUp(request, source, destination.fBitmap, p)) {
        drawn.fPlain = request.fStepX == kMMFixedOne;
        const int32_t requestWidth = request.fWidth;
        request.Run();
        EXPECT_EQ(request.fWidth, requestWidth) << "the request's width is restored";
    }
    drawn.fContent = destination.Content();
    return drawn;
}

TEST(MMEncodedImage, DrawsAsTheBitmapDrawsInEveryWalkAndMode) {
    const MMPalette256 palette = TestPalette();
    struct Format {
        int32_t source;
        int32_t destination;
    } formats[] = {{kMMDepth32, kMMDepth32}, {kMMDepth32, kMMDepth24}, {kMMDepth8, kMMDepth8},
                   {kMMDepth8, kMMDepth32}, {kMMDepth8, kMMDepth24}};
    for (const Format& f : formats) {
        for (int32_t mode = kMMTransferCopy; mode <= kMMTransferBlend; ++mode) {
            if (f.destination == kMMDepth8 && mode > kMMTransferKeyed) continue;
            Image image(61, 7, f.source, mode);
            FillSprite(image, static_cast<uint32_t>(17 + mode));
            Encoded encoded(image.fBitmap);
            ASSERT_TRUE(encoded.fImage.IsValid());
            // A plain walk skips transparent runs in every mode: in mode 0 it
            // draws as the keyed bitmap does.
            Image keyed(61, 7, f.source, kMMTransferKeyed);
            std::memcpy(keyed.fBytes, image.fBytes, image.fSize);
            for (const Placement& p : Placements(61, 7)) {
                SCOPED_TRACE(testing::Message() << p.name << ", depth " << f.source << " into " << f.destination
                                                << ", mode " << mode);
                const Drawn drawn = Draw(encoded.fImage, f.destination, p, &palette);
                const MMBitmap& reference =
                    drawn.fPlain && mode == kMMTransferCopy ? keyed.fBitmap : image.fBitmap;
                EXPECT_EQ(drawn.fContent, Draw(reference, f.destination, p, &palette).fContent);
            }
        }
    }
}

TEST(MMEncodedImage, MirroredDrawStartingOnAnOpaqueRunDrawsItsFirstPixel) {
    Image image(4, 1, kMMDepth8, kMMTransferKeyed);
    image.SetRow(0, {0, 0, 5, 6});
    Encoded encoded(image.fBitmap);
    Image destination(2, 1, kMMDepth8);
    destination.Fill(9);
    MMBlitRequest request;
    // Columns 2 and 1, right to left.
    ASSERT_TRUE(request.SetUpBoxToBox(encoded.fImage, destination.fBitmap, UUBox(3, 0, 1, 1), UUBox(0, 0, 2, 1)));
    ASSERT_EQ(request.fSourceX >> 16, 2);
    request.Run();
    EXPECT_EQ(destination.Content(), Bytes({5, 9}));
}

TEST(MMEncodedImage, ScaledCopyDrawsTransparentRunsAsClearPixels) {
    Image image(3, 1, kMMDepth32, kMMTransferCopy);
    image.Set(0, 0, {1, 2, 3, 0});
    image.Set(1, 0, {0, 0, 0, kMMClear});
    image.Set(2, 0, {4, 5, 6, 0});
    Encoded encoded(image.fBitmap);
    Image destination(6, 1, kMMDepth32);
    destination.Fill(9);
    MMBlitRequest request;
    ASSERT_TRUE(request.SetUpToBox(encoded.fImage, destination.fBitmap, UUBox(0, 0, 6, 1)));
    request.Run();
    EXPECT_EQ(destination.Content(), Bytes({1, 2, 3, 0, 1, 2, 3, 0, 255, 255, 255, 255, 255, 255, 255, 255,
                                            4, 5, 6, 0, 4, 5, 6, 0}));
}

TEST(MMEncodedImage, RowsWiderThanTheScratchRowDrawOnlyWithinIt) {
    // 700 pixels of 32 bits: the scratch row holds 640.
    Image image(700, 2, kMMDepth32, kMMTransferKeyed);
    FillSprite(image, 5);
    Encoded encoded(image.fBitmap);
    ASSERT_TRUE(encoded.fImage.IsValid());
    const Placement mirrored = {"mirrored", true, UUBox(700, 0, 0, 2), UUBox(0, 0, 700, 2)};
    const Bytes drawn = Draw(encoded.fImage, kMMDepth32, mirrored, nullptr).fContent;
    const Bytes expected = Draw(image.fBitmap, kMMDepth32, mirrored, nullptr).fContent;
    Image untouched(1412, 8, kMMDepth32);
    for (size_t i = 0; i < untouched.fSize; ++i) untouched.fBytes[i] = static_cast<uint8_t>(i * 13 + 5);
    const size_t stride = 1412 * 4;
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 700; ++x) {
            const size_t at = y * stride + 4 * x;
            // Destination pixel x samples column 699 - x.
            const Bytes& from = 699 - x < 640 ? expected : untouched.Content();
            ASSERT_EQ(Bytes(drawn.begin() + at, drawn.begin() + at + 4), Bytes(from.begin() + at, from.begin() + at + 4))
                << x << "," << y;
        }
    }
    // A plain walk needs no scratch row and draws everything.
    const Placement plain = {"plain", false, {}, UUBox(0, 0, 700, 2)};
    EXPECT_EQ(Draw(encoded.fImage, kMMDepth32, plain, nullptr).fContent,
              Draw(image.fBitmap, kMMDepth32, plain, nullptr).fContent);
}

TEST(MMEncodedImage, DamagedBlocksDrawWithinTheirBytes) {
    // Every single-byte change of a valid block, drawn in every walk into
    // exact-size destinations: the sanitizers see any byte read or written
    // outside. The images need not look right.
    const MMPalette256 palette = TestPalette();
    for (size_t at = 0; at < kTwoRows.size(); ++at) {
        for (const uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{40}, uint8_t{255}}) {
            Bytes bytes = kTwoRows;
            bytes[at] = value;
            const Block block(bytes);
            const MMEncodedImage image = block.Describe(4, 2, kMMDepth8, kMMTransferKeyed);
            (void)image.IsValid();
            for (const Placement& p : Placements(4, 2)) {
                Draw(image, kMMDepth32, p, &palette);
                for (int32_t x = -1; x <= 4; ++x) image.HitTest(x, 1);
            }
        }
    }
}

} // namespace

// What a person sees of a photo: a photograph of the sample disc, loaded as
// JPEG and as BMP, turned, mirrored and brightened, stored as a CDib packet
// and read back, then drawn scaled into an 8-bit surface with a Zibs-style
// palette (dithered) and into a 32-bit surface. The pictures are written as
// PNG files into <build>/zibs/pictures/ to be looked at; the test checks
// that both depths show the photograph (the 8-bit picture's colours stay
// close to the 32-bit one's).

#include "zibs/CDib.h"
#include "zibs/ScaledDibRenderer.h"
#include "zibs/tests/SurfacePng.h"
#include "zibs/tests/ZibsStylePalette.h"

#include "foundation/UUMemory.h"
#include "platform/Folders.h"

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

// A packed DIB as a BMP file: the 14-byte file header, then the block.
bool WriteBmp(const CDib& dib, const std::string& path) {
    const int64_t size = DibBlockSize(dib.Header());
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(DibColorTableSize(dib.BitCount()));
    uint8_t head[14] = {'B', 'M'};
    const auto total = static_cast<uint32_t>(14 + size);
    std::memcpy(head + 2, &total, 4);
    std::memcpy(head + 10, &offset, 4);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(head, 1, 14, file) == 14;
    ok = ok && std::fwrite(dib.Header(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    return std::fclose(file) == 0 && ok;
}

// The mean absolute difference of the colours of two surfaces of one size.
double MeanDifference(MMDrawingSurface& a, MMDrawingSurface& b) {
    MMBitmap ba, bb;
    a.GetBitmap(ba);
    b.GetBitmap(bb);
    double sum = 0;
    int64_t n = 0;
    for (int32_t y = ba.fBounds.fTop; y < ba.fBounds.fBottom; ++y) {
        for (int32_t x = ba.fBounds.fLeft; x < ba.fBounds.fRight; ++x) {
            const MMRGB& c = a.Palette().fEntries[*ba.PixelAddress(x, y)];
            const uint8_t* p = bb.PixelAddress(x, y);
            sum += std::abs(c.fRed - p[2]) + std::abs(c.fGreen - p[1]) + std::abs(c.fBlue - p[0]);
            n += 3;
        }
    }
    return n == 0 ? 1e9 : sum / static_cast<double>(n);
}

TEST(PhotoPictures, APhotographInEightAndThirtyTwoBits) {
    const std::string disc = plat::ProgramFolder() + "../disc/Photos/";
    const std::string photo = disc + "Dogs.jpg";
    if (!fs::exists(photo)) GTEST_SKIP() << "the disc's photos are not built (target disc-photos)";
    const std::string out = plat::ProgramFolder() + "pictures/";
    fs::create_directories(out);

    CDibPtr jpeg = LoadPictureFile(photo.c_str());
    ASSERT_NE(jpeg, nullptr);
    ASSERT_TRUE(WriteBmp(*jpeg, out + "Dogs.bmp"));
    CDibPtr bmp = LoadPictureFile((out + "Dogs.bmp").c_str());
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(std::memcmp(bmp->Header() + 40, jpeg->Header() + 40, static_cast<size_t>(jpeg->RowBytes())), 0);

    for (CDib* dib : {jpeg.get(), bmp.get()}) {
        const bool fromJpeg = dib == jpeg.get();
        ASSERT_TRUE(dib->Rotate(90));
        ASSERT_TRUE(dib->MirrorHorizontal());
        dib->SetBrightness(62);
        FSGrowableMemory stream(1024, 65536);
        ASSERT_GT(dib->Write(stream), 24);
        stream.Seek(0, kUUSeekBegin);
        CDib stored;
        ASSERT_TRUE(stored.Read(stream));
        EXPECT_EQ(stored.Width(), 240);
        EXPECT_EQ(stored.Height(), 320);
        EXPECT_EQ(stored.Brightness(), 62);

        const Box box(0, 0, 180, 240);
        UUOwned<WinMMOffscreenSurface> eight = MMMakeOffscreenSurface(8, box, ZibsStylePalette());
        UUOwned<WinMMOffscreenSurface> full = MMMakeOffscreenSurface(32, box, MMPalette256{});
        ASSERT_TRUE(eight.IsSet() && full.IsSet());
        ASSERT_TRUE(stored.DrawTo(*eight, box));
        ASSERT_TRUE(stored.DrawTo(*full, box));
        const std::string stem = out + (fromJpeg ? "Dogs-from-jpeg" : "Dogs-from-bmp");
        EXPECT_TRUE(WritePng(*eight, stem + "-8bit.png"));
        EXPECT_TRUE(WritePng(*full, stem + "-32bit.png"));
        // Dithering keeps the colours near: the mean channel difference
        // stays far below what a wrong or empty picture gives.
        EXPECT_LT(MeanDifference(*eight, *full), 40.0);
    }
}

} // namespace
} // namespace zibs

/*
 * Exercises a photo asset from loading through editing, drawing and saving, against a tiny picture
 * whose two halves differ in colour so that a turn or mirror shows in single pixels. The fixture
 * writes that picture to a temporary folder and registers the packet makers, which must be in
 * place before a saved stream can be turned back into an asset. Packet tests write into a growable
 * stream, then either rebuild the asset from it or check words at fixed offsets in a copy of its
 * bytes. Pane, project and design molecule are shared state, so teardown takes the global
 * registrations back.
 */
#include "zibs/pages/PhotoAsset.h"

#include "foundation/UUMemory.h"
#include "platform/DrawContext.h"
#include "platform/Folders.h"
#include "zibs/Agent.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/tests/TestPages.h"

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

using test::TestProject;

// Stands in for the screen side of a pane. It has a bitmap for slot 7 alone; for another slot it
// returns false and leaves the caller's bitmap as it was.
class TestMolecule : public PaneView {
public:
    bool AssetVisualOfKind(int32_t slot, MMBitmap& bitmap) const override {
        if (slot != 7) return false;
        // The method is const, so the pixels are const here and the cast is needed to hand them
        // over. The box is 3 wide and 2 high with a row step of 4, which accounts for all 8 bytes,
        // including one padding byte per row.
        bitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, 3, 2), 0, const_cast<uint8_t*>(fPixels), 4);
        return true;
    }
    // Two rows of three 8-bit pixels, four bytes apart.
    uint8_t fPixels[8] = {1, 2, 3, 0, 4, 5, 6, 0};
};

// Appends the low bytes of the value, lowest first, as BMP headers need them: Put(b, 54, 4) adds
// 54, 0, 0, 0.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies rather than casting a pointer because the packet fields sit at offsets such as 14 and 30,
// which are not multiples of 4. There is no range check, so the four bytes from the offset must
// lie inside the vector.
int32_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Takes the whole stream from its start, whatever its current position, and gives a copy that
// stays valid after the stream grows or goes away.
std::vector<uint8_t> Bytes(FSGrowableMemory& stream) {
    const auto* data = static_cast<const uint8_t*>(stream.Data());
    return std::vector<uint8_t>(data, data + stream.Size());
}

class PhotoAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/photoassetXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = std::string(folder) + "/";
        RegisterAssetPacketMakers();
        fPane.SetOwner(&fProject);
        // A 4 x 2 picture, left half red, right half blue.
        std::vector<uint8_t> pixels;
        // Pixels are stored blue, green, red, so 0, 0, 255 is red. A row is 4 x 3 = 12 bytes,
        // already a multiple of 4, and needs no padding. Both rows are equal, so the bottom-up row
        // order of a BMP does not matter.
        for (int row = 0; row < 2; ++row) {
            for (int x = 0; x < 4; ++x) pixels.insert(pixels.end(), x < 2 ? std::initializer_list<uint8_t>{0, 0, 255}
                                                                            : std::initializer_list<uint8_t>{255, 0, 0});
        }
        std::vector<uint8_t> b{'B', 'M'};
        // The file size: 14 bytes of file header, 40 of info header and 24 of pixels make 78. The
        // 54 written below is where the pixels start.
        Put(b, static_cast<uint32_t>(54 + pixels.size()), 4);
        Put(b, 0, 4);
        Put(b, 54, 4);
        for (uint32_t v : {40u, 4u, 2u}) Put(b, v, 4);
        Put(b, 1, 2);
        Put(b, 24, 2);
        // Six zero words complete the info header: 12 bytes for size, width and height, 4 for
        // planes and bit count, and these 24 give 40.
        for (int i = 0; i < 6; ++i) Put(b, 0, 4);
        b.insert(b.end(), pixels.begin(), pixels.end());
        fPicturePath = fFolder + "halves.bmp";
        std::FILE* file = std::fopen(fPicturePath.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(b.data(), 1, b.size(), file);
        std::fclose(file);
    }
    // The makers and the design molecule are global and would outlast the test. The molecule in
    // the viewer test is a local object, so its pointer must be cleared before another test can
    // use it.
    void TearDown() override {
        BasePacket::RegisterMaker(kAIAssetCode, nullptr);
        BasePacket::RegisterMaker(kPhotoAssetCode, nullptr);
        SetDesignPaneMolecule(nullptr);
        fs::remove_all(fFolder);
    }

    // Rewinds first, so the same stream can be read several times. Ownership moves to the result
    // only once the cast has succeeded; if no packet was made or it is of another type, the result
    // is null and the packet's own pointer frees it.
    std::unique_ptr<PhotoAsset> ReadBack(FSGrowableMemory& stream) {
        stream.Seek(0, kUUSeekBegin);
        std::unique_ptr<BasePacket> packet = BasePacket::Create(stream);
        auto* photo = dynamic_cast<PhotoAsset*>(packet.get());
        if (photo == nullptr) return nullptr;
        packet.release();
        return std::unique_ptr<PhotoAsset>(photo);
    }

    // Gives the channels in memory order, blue, green, red, so pure blue compares equal to {255,
    // 0, 0}. The surface needs at least three bytes per pixel.
    static std::vector<int> Colour(MMSurface& surface, int32_t x, int32_t y) {
        MMBitmap bitmap;
        EXPECT_TRUE(surface.GetBitmap(bitmap));
        const uint8_t* p = bitmap.PixelAddress(x, y);
        return std::vector<int>(p, p + 3);
    }

    std::string fFolder;
    std::string fPicturePath;
    TestProject fProject;
    // Declared after the project it points to as its owner, so it is destroyed first.
    Pane fPane;
};

TEST_F(PhotoAssetTest, ScaleCropAndClear) {
    PhotoAsset photo;
    photo.SetPane(&fPane);
    EXPECT_EQ(photo.GetKind(), 4);
    EXPECT_EQ(photo.ClassNumber(), BasePacket::kPhotoAssetClass);
    EXPECT_EQ(photo.TypeNumber(), Asset::kPhotoAssetType);
    photo.SetBox(Box(0, 0, 400, 200));
    photo.ResetCrop();
    EXPECT_EQ(photo.Box(), Box(0, 0, 400, 200)); // the frame
    struct Case {
        int32_t asked;
        int16_t stored;
        Box box;
    };
    // Requests are held between 50 and 200 percent, and the box scales about its centre (200,
    // 100). Asking for 20 stores 50, which gives 200 x 100 and so 100 to 300 across; asking for
    // 500 stores 200, which gives 800 x 400 and so -200 to 600.
    for (const Case& c : {Case{20, 50, Box(100, 50, 300, 150)}, Case{500, 200, Box(-200, -100, 600, 300)},
                          Case{100, 100, Box(0, 0, 400, 200)}}) {
        photo.SetScalePercent(c.asked);
        EXPECT_EQ(photo.ScalePercent(), c.stored);
        Asset& base = photo;
        // The qualified call reaches the scaled box of the base class, whereas Box() on the photo
        // itself answers with the frame.
        EXPECT_EQ(base.Asset::Box(), c.box) << c.asked;
    }
    EXPECT_EQ(fProject.ChangeCount(), 2);

    // Without a picture: nothing to draw, edit or read.
    EXPECT_TRUE(photo.IsEmpty());
    EXPECT_EQ(photo.Brightness(), 50);
    photo.SetBrightness(80);
    EXPECT_EQ(photo.Brightness(), 50);
    ArtistAgent agent;
    WinMMOffscreenSurface* s = agent.CreateSurface(Size(10, 10));
    EXPECT_FALSE(photo.DrawFitted(*s));
    EXPECT_FALSE(photo.DrawToSurface(*s, CentredBoxMapping(), 0));

    ASSERT_TRUE(photo.LoadFromFile(fPicturePath));
    EXPECT_FALSE(photo.IsEmpty());
    EXPECT_EQ(photo.SourcePath(), fPicturePath);
    // The picture box fits the picture's shape inside the asset box.
    photo.SetScalePercent(50);
    // The picture is 4 x 2 and the asset box at 50 percent is 200 x 100. Both are twice as wide as
    // high, so the fitted picture fills the box exactly.
    EXPECT_EQ(photo.VisibleBox(), Box(100, 50, 300, 150));
    EXPECT_TRUE(photo.Reset());
    EXPECT_TRUE(photo.IsEmpty());
    EXPECT_EQ(photo.ScalePercent(), 100);
    Asset& base = photo;
    EXPECT_EQ(base.Asset::Box(), Box(0, 0, 400, 200));

    // An empty path counts as success and leaves the asset without a picture, while a path that
    // cannot be loaded returns false.
    EXPECT_TRUE(photo.LoadFromFile(""));
    EXPECT_TRUE(photo.IsEmpty());
    EXPECT_FALSE(photo.LoadFromFile(fFolder + "missing.bmp"));
    // Device files and folders are never opened as pictures.
    EXPECT_FALSE(photo.LoadFromFile("/dev/zero"));
    EXPECT_FALSE(photo.LoadFromFile(fFolder));
}

TEST_F(PhotoAssetTest, TurnsMirrorsAndCopiesOnWrite) {
    PhotoAsset photo;
    photo.SetPane(&fPane);
    ASSERT_TRUE(photo.LoadFromFile(fPicturePath));
    PhotoAsset other;
    // Sharing hands over the picture but not its path, so the second asset has a picture with no
    // source file. The use count of 2 is what makes the later turn copy first.
    other.SetPicture(photo.Picture());
    EXPECT_EQ(photo.Picture()->Uses(), 2);
    EXPECT_TRUE(other.SourcePath().empty());

    // Turning by 0 or 360 changes nothing but still marks the project.
    photo.SetRotation(0);
    photo.SetRotation(360);
    EXPECT_EQ(fProject.ChangeCount(), 2);
    EXPECT_EQ(photo.Picture()->Width(), 4);
    // An edit takes a private copy first.
    photo.SetRotation(90);
    EXPECT_NE(photo.Picture(), other.Picture());
    EXPECT_EQ(photo.Picture()->Width(), 2);
    EXPECT_EQ(other.Picture()->Width(), 4);
    EXPECT_EQ(photo.Rotation(), 0); // the asset's own rotation is not used
    // Contrast belongs to the picture. The two assets have held separate pictures since the turn,
    // so the first keeps its 50.
    other.SetContrast(70);
    EXPECT_EQ(other.Contrast(), 70);
    EXPECT_EQ(photo.Contrast(), 50);

    // One row of four pixels at three bytes each. Byte 0 is the blue channel of the leftmost pixel
    // and byte 11 the red channel of the rightmost.
    std::vector<uint8_t> row(12);
    other.ToggleFlip();
    EXPECT_EQ(other.Flip(), 1);
    ASSERT_TRUE(other.Picture()->GetRow(0, row.data()));
    EXPECT_EQ(row[0], 255); // blue now on the left
    EXPECT_EQ(row[11], 255); // red on the right
}

TEST_F(PhotoAssetTest, DrawingTurnedFitsTheTurnedPictureAndTurnsBack) {
    PhotoAsset photo;
    ASSERT_TRUE(photo.LoadFromFile(fPicturePath));
    photo.SetFrameBox(Box(0, 0, 1000, 1000));
    photo.SetBox(Box(0, 0, 1000, 1000));
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box(0, 0, 1000, 1000));
    mapping.SetDestinationBox(Box(0, 0, 100, 100));
    mapping.SetAngle(90);
    const std::vector<int> blue{255, 0, 0}, red{0, 0, 255}, untouched{7, 7, 7};
    // Runs the same checks on both drawing routes, the device context and the surface. The turned
    // picture is 2 x 4, so in the 1000 x 1000 box it covers 500 x 1000; at a tenth of that scale
    // it spans x 25 to 75, leaving x = 10 and x = 90 untouched.
    for (bool device : {false, true}) {
        SCOPED_TRACE(device);
        ArtistAgent agent;
        WinMMOffscreenSurface* s = agent.CreateSurfaceFilled(Size(100, 100), MMColor::MMColorFromRGB(7, 7, 7));
        if (device) {
            EXPECT_TRUE(photo.Draw(*s->DC(), mapping));
        } else {
            EXPECT_TRUE(photo.DrawToSurface(*s, mapping, 0));
        }
        // Turned a quarter to the left: the right half (blue) on top, the
        // box half as wide as high.
        EXPECT_EQ(Colour(*s, 50, 10), blue);
        EXPECT_EQ(Colour(*s, 50, 90), red);
        EXPECT_EQ(Colour(*s, 10, 50), untouched);
        EXPECT_EQ(Colour(*s, 90, 50), untouched);
        // Drawing at an angle must leave the stored picture unturned, otherwise the second pass of
        // this loop would start from a 2 x 4 picture.
        EXPECT_EQ(photo.Picture()->Width(), 4);
        EXPECT_EQ(photo.Picture()->Height(), 2);
    }
    // The frame clips.
    photo.SetFrameBox(Box(0, 0, 1000, 500));
    ArtistAgent agent;
    WinMMOffscreenSurface* s = agent.CreateSurfaceFilled(Size(100, 100), MMColor::MMColorFromRGB(7, 7, 7));
    mapping.SetAngle(0);
    photo.DrawToSurface(*s, mapping, 0);
    EXPECT_EQ(Colour(*s, 10, 40), red);
    EXPECT_EQ(Colour(*s, 10, 60), untouched);
}

TEST_F(PhotoAssetTest, ProjectPacketsCarryThePictureOrItsPath) {
    PhotoAsset photo(9);
    ASSERT_TRUE(photo.LoadFromFile(fPicturePath));
    photo.SetBox(Box(10, 20, 410, 220));
    photo.ResetCrop();
    // Enlarges the asset box from 400 x 200 to 600 x 300 about its centre while the frame stays as
    // set, so the checks below can tell the two boxes apart.
    photo.SetScalePercent(150);
    ASSERT_TRUE(photo.Picture()->SetBrightness(61));

    // Carried: the picture comes back with its settings.
    FSGrowableMemory carried(256, 256);
    EXPECT_GT(photo.Write(carried), 0);
    std::unique_ptr<PhotoAsset> back = ReadBack(carried);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), 9);
    EXPECT_EQ(back->ScalePercent(), 150);
    EXPECT_EQ(back->FrameBox(), Box(10, 20, 410, 220));
    EXPECT_EQ(back->Centre(), photo.Centre());
    EXPECT_EQ(back->AssetSize(), photo.AssetSize());
    ASSERT_FALSE(back->IsEmpty());
    EXPECT_EQ(back->Picture()->Width(), 4);
    EXPECT_EQ(back->Brightness(), 61);
    // The reader must stop exactly at the end of the packet, since whatever follows in a project
    // would be read from there.
    EXPECT_EQ(carried.Position(), carried.Size());

    // By path on a page with a photo sample.
    fPane.InsertInLayoutOrder(std::make_unique<AIAsset>(0));
    static_cast<AIAsset*>(fPane.FindAssetOfKind(0, true))->SetLeaf(MakeLeafID(0, 1));
    photo.SetPane(&fPane);
    FSGrowableMemory byPath(256, 256);
    photo.Write(byPath);
    const std::vector<uint8_t> bytes = Bytes(byPath);
    // The size of the photo's own part: a 12-byte start, 2 bytes, a 16-byte box, a 4-byte flag and
    // a 256-byte path field, 290 in all. That puts the flag at 12 + 2 + 16 = 30 and the path at
    // 34.
    EXPECT_EQ(WordAt(bytes, 8), 12 + 2 + 16 + 4 + 256);
    EXPECT_EQ(WordAt(bytes, 30), 1);
    back = ReadBack(byPath);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsEmpty());
    EXPECT_EQ(back->SourcePath(), fPicturePath);
    EXPECT_EQ(back->ScalePercent(), 150);

    // A missing file reads back empty with its frame, scale and box.
    fs::remove(fPicturePath);
    back = ReadBack(byPath);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEmpty());
    EXPECT_EQ(back->ScalePercent(), 150);
    EXPECT_EQ(back->FrameBox(), Box(10, 20, 410, 220));
    EXPECT_EQ(back->AssetSize(), photo.AssetSize());

    // A picture that came from no file is carried even on such a page.
    PhotoAsset scanned;
    scanned.SetPane(&fPane);
    // This asset has the picture but no source path, so a packet by path could not bring the
    // picture back.
    scanned.SetPicture(photo.Picture());
    FSGrowableMemory kept(256, 256);
    scanned.Write(kept);
    back = ReadBack(kept);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsEmpty());
}

TEST_F(PhotoAssetTest, DamagedPacketsAreRefused) {
    PhotoAsset photo;
    ASSERT_TRUE(photo.LoadFromFile(fPicturePath));
    FSGrowableMemory stream(256, 256);
    photo.Write(stream);
    const std::vector<uint8_t> good = Bytes(stream);

    // A path field without its terminator is cut, never read past.
    std::vector<uint8_t> path;
    {
        PhotoAsset empty;
        fPane.InsertInLayoutOrder(std::make_unique<AIAsset>(0));
        static_cast<AIAsset*>(fPane.FindAssetOfKind(0, true))->SetLeaf(MakeLeafID(0, 1));
        empty.SetPane(&fPane);
        empty.LoadFromFile(fFolder + std::string(300, 'x'));
        FSGrowableMemory s(512, 256);
        empty.Write(s);
        path = Bytes(s);
        fPane.RemoveSlot(0);
    }
    // Fills the whole path field, which starts at 34, so that no zero byte is left in it. The
    // reader then keeps 255 characters, the most that fit in 256 bytes with a terminator.
    std::memset(path.data() + 34, 'y', 256);
    {
        UUMemory in(path.data(), static_cast<int32_t>(path.size()));
        PhotoAsset read;
        // Reading still succeeds although no such file exists: a missing picture gives an empty
        // asset, not a refused packet.
        EXPECT_TRUE(read.Read(in, nullptr));
        EXPECT_EQ(read.SourcePath(), std::string(255, 'y'));
        EXPECT_TRUE(read.IsEmpty());
    }

    std::vector<uint8_t> wrongCode = good;
    const int32_t five = kAIAssetCode;
    std::memcpy(wrongCode.data(), &five, 4);
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 20));
    std::vector<uint8_t> badPicture = good;
    // Flipping all eight bits changes the byte whatever it held.
    badPicture[72] ^= 0xFF; // the compressed block's byte count
    for (std::vector<uint8_t>* bytes : {&wrongCode, &cut, &badPicture}) {
        UUMemory in(bytes->data(), static_cast<int32_t>(bytes->size()));
        PhotoAsset read;
        EXPECT_FALSE(read.Read(in, nullptr));
        EXPECT_TRUE(read.IsEmpty());
        // Even on a refusal the read position must not have passed the end of the buffer.
        EXPECT_LE(in.Tell(), static_cast<int32_t>(bytes->size()));
    }
}

TEST_F(PhotoAssetTest, ViewerPacketEmbedsBothBitmaps) {
    TestMolecule molecule;
    SetDesignPaneMolecule(&molecule);
    MMPalette256 palette{};
    palette.fEntries[1].fRed = 9;
    SetApplicationPalette(palette);
    PhotoAsset photo;
    photo.SetPane(&fPane);
    ASSERT_TRUE(photo.LoadFromFile(fPicturePath));
    photo.SetBox(Box(0, 0, 1000, 500));
    // A frame beside the picture: the visible box is not a proper box.
    photo.SetFrameBox(Box(2000, 2000, 3000, 3000));
    FSGrowableMemory stream(1024, 1024);
    const int32_t size = photo.WriteForViewer(stream, &fPane);
    const std::vector<uint8_t> b = Bytes(stream);
    ASSERT_EQ(static_cast<size_t>(size), b.size());
    EXPECT_EQ(WordAt(b, 0), kPhotoAssetCode);
    EXPECT_EQ(WordAt(b, 14), 2000);
    EXPECT_EQ(WordAt(b, 22), 1000); // right: the picture's, left of the left
    EXPECT_EQ(WordAt(b, 26), 500);
    EXPECT_EQ(WordAt(b, 30), 1);
    const int32_t recordAt = 34;
    // The record starts with the offsets of both bitmaps, then the size of the first, and takes 16
    // bytes. The first bitmap is at 34 + 16 = 50 and takes 8 + 1078 = 1086 bytes, so the second is
    // at 1136.
    const int32_t first = WordAt(b, recordAt);
    const int32_t second = WordAt(b, recordAt + 4);
    EXPECT_EQ(first, recordAt + 16);
    EXPECT_EQ(WordAt(b, recordAt + 8), 4 * 2 + 1078);
    EXPECT_EQ(second, first + 4 * 2 + 1078);
    // Bitmap 1: the screen's 8-bit pixels, top row first, with the palette.
    EXPECT_EQ(b[first], 'B');
    EXPECT_EQ(WordAt(b, first + 10), 1078);
    EXPECT_EQ(WordAt(b, first + 18), 3);
    EXPECT_EQ(b[first + 28], 8);
    // The palette follows the 54 header bytes with four bytes per entry in the order blue, green,
    // red. Entry 1 starts at +4 and its red is 2 further. The 256 entries also explain 1078 = 54 +
    // 1024.
    EXPECT_EQ(b[first + 54 + 4 + 2], 9);
    EXPECT_EQ(std::vector<int>(b.begin() + first + 1078, b.begin() + first + 1086),
              (std::vector<int>{1, 2, 3, 0, 4, 5, 6, 0}));
    // Bitmap 2: the asset box at 150 dots per inch, 32 bits, white where the
    // frame hides the photo.
    EXPECT_EQ(WordAt(b, second + 2), 150 * 4 * 75 + 1078);
    EXPECT_EQ(WordAt(b, second + 18), 150);
    EXPECT_EQ(WordAt(b, second + 22), 75);
    EXPECT_EQ(b[second + 28], 32);
    EXPECT_EQ(std::vector<int>(b.begin() + second + 1078, b.begin() + second + 1081), (std::vector<int>{255, 255, 255}));
    // The word at 8 is also where the base asset's packet begins: 1136 + 46078 = 47214.
    const int32_t body = WordAt(b, 8);
    EXPECT_EQ(body, second + 150 * 4 * 75 + 1078);
    EXPECT_EQ(WordAt(b, body), kBaseAssetCode);

    // Without a picture the header stops at the flag.
    PhotoAsset empty;
    FSGrowableMemory e(64, 64);
    empty.WriteForViewer(e, nullptr);
    EXPECT_EQ(WordAt(Bytes(e), 8), 34);
}

TEST_F(PhotoAssetTest, DiscPhotographLoadsAndDraws) {
    const std::string photoPath = plat::ProgramFolder() + "../disc/Photos/Dogs.jpg";
    if (!fs::exists(photoPath)) GTEST_SKIP() << "the disc's photos are not built (target disc-photos)";
    PhotoAsset photo;
    ASSERT_TRUE(photo.LoadFromFile(photoPath));
    ASSERT_FALSE(photo.IsEmpty());
    const int32_t w = photo.Picture()->Width();
    const int32_t h = photo.Picture()->Height();
    photo.SetBox(Box(0, 0, 1000, 1000));
    photo.ResetCrop();
    ArtistAgent agent;
    WinMMOffscreenSurface* s = agent.CreateSurfaceFilled(Size(100, 100), MMColor::MMColorFromRGB(7, 7, 7));
    ASSERT_TRUE(photo.DrawFitted(*s));
    // The photograph fills the surface's width or height, in its shape.
    Box fitted(0, 0, 100, 100);
    FitAspect(fitted, Size(w, h));
    EXPECT_NE(Colour(*s, fitted.fLeft + fitted.Width() / 2, fitted.fTop + fitted.Height() / 2),
              (std::vector<int>{7, 7, 7}));
    // A band of background lies above the photograph only when it is wider than the surface's
    // shape; a tall one reaches the top row and this check would not hold.
    if (fitted.fTop > 1) {
        EXPECT_EQ(Colour(*s, 50, 0), (std::vector<int>{7, 7, 7}));
    }
    FSGrowableMemory stream(4096, 65536);
    photo.Write(stream);
    std::unique_ptr<PhotoAsset> back = ReadBack(stream);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Picture()->Width(), w);
    EXPECT_EQ(back->Picture()->Height(), h);
}

} // namespace
} // namespace zibs

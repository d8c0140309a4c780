// Edition Tavik's photo asset: its packets (the picture's brightness and
// contrast as int16) through the factory, damaged packets, the zoom and the
// drawing of a disc photo into artists (written as PNG files into
// <build>/tavik/tavikphoto/), and the viewer packet's picture for print.

#include "tavik/pages/PhotoAsset.h"

#include "tavik/pages/ScaledDibRenderer.h"
#include "tavik/tests/ArtistPng.h"
#include "tavik/tests/PageAssetFixture.h"
#include "zibs/CentredBoxMapping.h"

#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tavik {
namespace {

// Checks a photo asset from three sides: the bytes it writes, the asset read back from them, and
// the pixels it draws. The fixture gives each test a photo with a loaded picture in a 400 x 300
// box, so offsets, zoomed boxes and pixel areas can be worked out by hand. Packet tests copy the
// written stream into a plain byte vector, look at fixed offsets, then pass the same or altered
// bytes to the packet factory. Reading needs the maker that SetUp registers. Drawing tests count
// changed pixels or compare rows with the source picture.
std::vector<uint8_t> Written(FSGrowableMemory& stream) {
    const auto* data = static_cast<const uint8_t*>(stream.Data());
    return std::vector<uint8_t>(data, data + stream.Size());
}

// Low byte first: the bytes 150, 0 give 150. The cast back to int16_t restores the sign of
// negative values.
int16_t Short(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Each byte is widened to uint32_t before its shift, because a top byte of 128 or more shifted by
// 24 would not fit a signed int.
int32_t Long(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<int32_t>(uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8) |
                                (uint32_t{bytes[at + 2]} << 16) | (uint32_t{bytes[at + 3]} << 24));
}

// Gives null both when the factory makes no packet and when the packet is no PhotoAsset, so a
// refused packet shows as a plain null. The seek is needed because writing leaves the stream's
// position at its end.
std::unique_ptr<PhotoAsset> ReadPhoto(const std::vector<uint8_t>& bytes) {
    FSGrowableMemory stream(1024, 1024);
    stream.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.Seek(0, kUUSeekBegin);
    std::unique_ptr<BasePacket> packet = BasePacket::Create(stream);
    return std::unique_ptr<PhotoAsset>(dynamic_cast<PhotoAsset*>(packet.release()));
}

// Holds one photo over one loaded picture. fPhoto is declared after fPicture and is therefore
// destroyed before it.
class TavikPhotoAssetTest : public PageAssetTest {
protected:
    void SetUp() override {
        PhotoAsset::Register();
        fPicture = LoadPictureFile((plat::ProgramFolder() + "../disc/Photos/Dandelions.jpg").c_str());
        // A fatal failure here ends SetUp, and the test body is then not run, so the tests can use
        // fPicture without checking it.
        ASSERT_NE(fPicture, nullptr) << "build the target disc-photos first";
        fPhoto.SetPicture(fPicture.get());
        fPhoto.SetBox(zibs::Box(0, 0, 400, 300));
        fPhoto.ResetCrop();
    }
    // The maker table outlives a single test, so the entry is cleared here and the next test
    // starts by registering again.
    void TearDown() override { BasePacket::RegisterMaker(zibs::kPhotoAssetCode, nullptr); }

    // Source and destination boxes of different size give the scale: 400 x 300 onto 200 x 150
    // halves every length.
    static zibs::CentredBoxMapping Mapping(const zibs::Box& from, const zibs::Box& to, int32_t angle = 0) {
        zibs::CentredBoxMapping mapping;
        mapping.SetSourceBox(from);
        mapping.SetDestinationBox(to);
        mapping.SetAngle(angle);
        return mapping;
    }

    CDibPtr fPicture;
    PhotoAsset fPhoto;
};

TEST_F(TavikPhotoAssetTest, ProjectPacketsCarryThePictureWithInt16BrightnessAndContrast) {
    fPhoto.SetBrightness(70);
    fPhoto.SetContrast(30);
    EXPECT_EQ(fPicture->Brightness(), 50) << "the shared picture is copied before it changes";
    fPhoto.SetScalePercent(150);
    fPhoto.SetRole(kPhotoSlot);
    FSGrowableMemory stream(1024, 1024);
    ASSERT_GT(fPhoto.Write(stream), 0);
    const std::vector<uint8_t> bytes = Written(stream);
    // Frame, scale, frame box, picture flag, then the picture's packet.
    EXPECT_EQ(Long(bytes, 0), zibs::kPhotoAssetCode);
    // The first field after the frame, which takes three int32 values, 12 bytes. Then come the box
    // at 14 to 29 and the picture flag at 30.
    EXPECT_EQ(Short(bytes, 12), 150);
    EXPECT_EQ(Long(bytes, 14), 0);
    EXPECT_EQ(Long(bytes, 26), 300);
    EXPECT_EQ(Short(bytes, 30), 1);
    EXPECT_EQ(Long(bytes, 32), 16) << "the picture packet";
    // The nested packet starts at 32 with a 12-byte frame of its own, so its first two fields lie
    // at 44 and 46.
    EXPECT_EQ(Short(bytes, 44), 70);
    EXPECT_EQ(Short(bytes, 46), 30);

    std::unique_ptr<PhotoAsset> read = ReadPhoto(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Role(), kPhotoSlot);
    EXPECT_EQ(read->ScalePercent(), 150);
    EXPECT_EQ(read->FrameBox(), zibs::Box(0, 0, 400, 300));
    EXPECT_EQ(read->Brightness(), 70);
    EXPECT_EQ(read->Contrast(), 30);
    ASSERT_NE(read->Picture(), nullptr);
    EXPECT_EQ(read->Picture()->Width(), fPicture->Width());
    FSGrowableMemory again(1024, 1024);
    read->Write(again);
    // Writing the read photo again must give identical bytes, which also covers fields not
    // compared one by one above.
    EXPECT_EQ(Written(again), bytes);

    // An empty photo: flag 0 and nothing more.
    PhotoAsset empty;
    FSGrowableMemory emptyStream(256, 256);
    empty.Write(emptyStream);
    const std::vector<uint8_t> emptyBytes = Written(emptyStream);
    EXPECT_EQ(Short(emptyBytes, 30), 0);
    // With flag 0 no picture packet is written, so the next part starts at 32, where the full
    // photo has the picture's code 16.
    EXPECT_EQ(Long(emptyBytes, 32), 4) << "the asset part follows the header";
    std::unique_ptr<PhotoAsset> readEmpty = ReadPhoto(emptyBytes);
    ASSERT_NE(readEmpty, nullptr);
    EXPECT_TRUE(readEmpty->IsEmpty());
}

TEST_F(TavikPhotoAssetTest, DamagedPacketsAreRefused) {
    FSGrowableMemory stream(1024, 1024);
    fPhoto.SetRole(kPhotoSlot);
    fPhoto.Write(stream);
    const std::vector<uint8_t> good = Written(stream);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        // The picture packet claims more than the photo's header holds.
        std::vector<uint8_t> b = good;
        // Both length fields of the nested packet get the same enlarged value, so they agree with
        // each other and conflict only with the header around them.
        const int32_t length = Long(b, 36) + 40;
        for (int i = 0; i < 4; ++i) {
            b[36 + i] = static_cast<uint8_t>(length >> (8 * i));
            b[40 + i] = static_cast<uint8_t>(length >> (8 * i));
        }
        cases.push_back({"picture packet past the header", b});
    }
    {
        std::vector<uint8_t> b = good;
        // The frame at the start still states the full lengths, while half of the bytes are gone.
        b.resize(b.size() / 2);
        cases.push_back({"cut in half", b});
    }
    {
        // The header ends inside a field of the frame box.
        Bytes header;
        // Only 2 + 4 + 2 = 8 bytes, where a full header takes 2 + 16 + 2 = 20. The box's second
        // coordinate breaks off after two of its four bytes.
        header.S(100).L(0).S(7);
        cases.push_back({"short header", Chunk(zibs::kPhotoAssetCode, header, AssetPart(5, 4)).b});
    }
    {
        Bytes header;
        // The header is that of a valid empty photo. Only the 3 in the asset part differs from the
        // 4 used for photos, so the refusal must come from there.
        header.S(100).L(0).L(0).L(10).L(10).S(0);
        cases.push_back({"asset part of a calendar", Chunk(zibs::kPhotoAssetCode, header, AssetPart(5, 3)).b});
    }
    {
        Bytes header;
        // The flag promises a picture, but the nested packet's lengths of 12 cover just its own
        // frame, leaving no room for brightness, contrast or pixels.
        header.S(100).L(0).L(0).L(10).L(10).S(1).L(16).L(12).L(12);
        cases.push_back({"picture flag without a picture", Chunk(zibs::kPhotoAssetCode, header, AssetPart(5, 4)).b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadPhoto(c.bytes), nullptr);
    }
    // A scale out of range reads clamped.
    Bytes header;
    // Structurally this packet is complete, so the scale of 900 is corrected instead of causing a
    // refusal.
    header.S(900).L(0).L(0).L(10).L(10).S(0);
    std::unique_ptr<PhotoAsset> clamped = ReadPhoto(Chunk(zibs::kPhotoAssetCode, header, AssetPart(5, 4)).b);
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(clamped->ScalePercent(), PhotoAsset::kMaxScalePercent);
}

TEST_F(TavikPhotoAssetTest, ZoomIsClampedAndKeepsTheFrame) {
    struct Case {
        int32_t percent;
        int16_t stored;
        zibs::Box box;
    };
    const Case cases[] = {
        {20, 50, zibs::Box(100, 75, 300, 225)},
        {100, 100, zibs::Box(0, 0, 400, 300)},
        {500, 200, zibs::Box(-200, -150, 600, 450)},
    };
    for (const Case& c : cases) {
        // The rows run on one photo. 100 percent after the stored 50 must give 400 x 300 again, so
        // the zoom is taken from the frame and does not build up.
        fPhoto.SetScalePercent(c.percent);
        EXPECT_EQ(fPhoto.ScalePercent(), c.stored);
        EXPECT_EQ(fPhoto.Box(), zibs::Box(0, 0, 400, 300)) << "the frame stays";
        // Width and Height are those of the zoomed picture. At 50 percent, 200 x 150 around the
        // centre (200, 150) gives (100, 75, 300, 225).
        EXPECT_EQ(zibs::CenteredOn(fPhoto.Centre(), zibs::Size(fPhoto.Width(), fPhoto.Height())), c.box);
    }
    // Reset keeps the frame and drops the picture.
    fPhoto.Reset();
    EXPECT_TRUE(fPhoto.IsEmpty());
    EXPECT_EQ(fPhoto.Brightness(), 50);
    EXPECT_FALSE(fPhoto.DrawFitted(*Artist(10, 10)));
}

TEST_F(TavikPhotoAssetTest, DrawsInsideItsFrameAtEveryQuarterTurn) {
    const std::string out = OutputFolder("tavikphoto");
    // The picture twice as large as its frame, the frame the left half.
    fPhoto.SetFrameBox(zibs::Box(0, 0, 200, 300));
    const std::vector<uint8_t> before(fPicture->Pixels(), fPicture->Pixels() + 64);
    for (int32_t angle : {0, 90, 180, 270}) {
        SCOPED_TRACE(angle);
        // Index 0 is never matched: every pixel drawn changes.
        std::unique_ptr<MMArtist> artist = Artist(200, 200, 0);
        ASSERT_NE(artist, nullptr);
        // Half scale makes the picture 200 x 150, centred in 200 x 200 with 25 pixels above and
        // below. A quarter turn swaps the sides, so the margins move to left and right.
        const zibs::Box target = angle % 180 == 0 ? zibs::Box(0, 25, 200, 175) : zibs::Box(25, 0, 175, 200);
        ASSERT_TRUE(fPhoto.DrawToArtist(*artist, Mapping(zibs::Box(0, 0, 400, 300), target, angle), false));
        WriteArtistPng(*artist, out + "turn" + std::to_string(angle) + ".png");
        const zibs::Box frame = MapBox(Mapping(zibs::Box(0, 0, 400, 300), target, angle), zibs::Box(0, 0, 200, 300));
        const MMShortBox inside{static_cast<int16_t>(frame.fLeft), static_cast<int16_t>(frame.fTop),
                                static_cast<int16_t>(frame.fRight), static_cast<int16_t>(frame.fBottom)};
        // At angle 0 the frame maps to (0, 25, 100, 175), an area of 100 x 150 = 15000 pixels.
        const int32_t area = (inside.right - inside.left) * (inside.bottom - inside.top);
        EXPECT_EQ(Marked(*artist, inside, 0), area) << "the frame is covered";
        // The count over the whole artist equals the count inside the frame, so no pixel outside
        // can have changed.
        EXPECT_EQ(Marked(*artist, artist->Bounds(), 0), area) << "nothing outside the frame";
        // The shared pixels are turned back.
        EXPECT_EQ(std::memcmp(before.data(), fPicture->Pixels(), before.size()), 0);
    }
    // Fitted: the artist's width, the picture's proportions, centred.
    std::unique_ptr<MMArtist> fitted = Artist(160, 160, 0);
    ASSERT_TRUE(fPhoto.DrawFitted(*fitted));
    WriteArtistPng(*fitted, out + "fitted.png");
    // 160 wide at 400 : 300 gives 120 rows, and (160 - 120) / 2 = 20 rows stay free above. The
    // narrower frame box set earlier does not cut this drawing.
    EXPECT_EQ(Marked(*fitted, MMShortBox{0, 20, 160, 140}, 0), 160 * 120);
    EXPECT_EQ(Marked(*fitted, MMShortBox{0, 0, 160, 20}, 0), 0);
}

TEST_F(TavikPhotoAssetTest, ScaledDrawingAveragesAndFollowsBrightness) {
    // A 24-bit target of the picture's own size gets its pixels unchanged.
    const MMShortBox box{0, 0, static_cast<int16_t>(fPicture->Width()), static_cast<int16_t>(fPicture->Height())};
    std::unique_ptr<MM24BitArtist> same = MM24BitArtist::Create(box, fQueries.colors.data(), false, false);
    ASSERT_NE(same, nullptr);
    ASSERT_TRUE(ScaledDibRenderer(*same, zibs::Box(0, 0, box.right, box.bottom), *fPicture).Render());
    std::vector<uint8_t> row(static_cast<size_t>(fPicture->PixelRowBytes()));
    ASSERT_TRUE(fPicture->GetRow(10, row.data()));
    // Row 10 must land in row 10, so a shifted or upside-down picture fails here too.
    EXPECT_EQ(std::memcmp(same->PixelMap().PixelAddress(0, 10), row.data(), row.size()), 0);
    // Brightness 100 adds 128 to every component (clamped).
    CDibPtr bright = fPicture->Duplicate();
    ASSERT_NE(bright, nullptr);
    bright->SetBrightness(100);
    ASSERT_TRUE(ScaledDibRenderer(*same, zibs::Box(0, 0, box.right, box.bottom), *bright).Render());
    const uint8_t* p = same->PixelMap().PixelAddress(0, 10);
    // The sum is formed as int and cannot wrap: 100 becomes 228, while 200 would be 328 and stops
    // at 255.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], std::min(255, row[static_cast<size_t>(i)] + 128));
}

TEST_F(TavikPhotoAssetTest, TheViewerPacketCarriesThePictureAtItsPrintSize) {
    fQueries.unitsPerInch = 1000;
    // 400 x 300 units at 180 dots per inch: 72 x 54, smaller than the photo.
    FSGrowableMemory stream(1024, 1024);
    ASSERT_GT(fPhoto.WriteForViewer(stream, nullptr), 0);
    const std::vector<uint8_t> bytes = Written(stream);
    EXPECT_EQ(Short(bytes, 12), 100);
    // The box keeps its 400 units; only the picture's pixels are reduced for print.
    EXPECT_EQ(Long(bytes, 22), 400);
    EXPECT_EQ(Short(bytes, 30), 1);
    FSGrowableMemory picture(1024, 1024);
    // Skips the 12-byte frame and the 20 header bytes, so the stream begins with the nested
    // picture packet.
    picture.WriteBytes(bytes.data() + 32, static_cast<int32_t>(bytes.size()) - 32);
    picture.Seek(0, kUUSeekBegin);
    CDib printed;
    ASSERT_TRUE(printed.Read(picture, nullptr));
    EXPECT_EQ(printed.Width(), 72);
    EXPECT_EQ(printed.Height(), 54);
    EXPECT_EQ(printed.BitCount(), 24);
    // A photo already smaller than its print size travels as it is.
    fQueries.unitsPerInch = 10;
    FSGrowableMemory whole(1024, 1024);
    fPhoto.WriteForViewer(whole, nullptr);
    const std::vector<uint8_t> wholeBytes = Written(whole);
    FSGrowableMemory wholePicture(1024, 1024);
    wholePicture.WriteBytes(wholeBytes.data() + 32, static_cast<int32_t>(wholeBytes.size()) - 32);
    wholePicture.Seek(0, kUUSeekBegin);
    // The same CDib is read into again, and its width of 72 must give way to the full picture's.
    ASSERT_TRUE(printed.Read(wholePicture, nullptr));
    EXPECT_EQ(printed.Width(), fPicture->Width());
}

} // namespace
} // namespace tavik

// Photos in shapes: the default entries of the photo table (the sample
// disc's default photo table, photo class and photos; names that would leave
// the photos folder; files that are no pictures), DrawCookie's photo cut to
// the crop box under the shape's art (pixels of a small hand-made shape and
// a four-colour photo, turned and flipped), and the asset of kind 3: its box
// fitting, record, ready-made text, used photos and pattern colours.

#include "project/CookieAsset.h"

#include "engine/MMBitmap.h"
#include "engine/MMBlobFile.h"
#include "engine/MMPhotoImage.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSurface.h"
#include "foundation/AFErrorState.h"
#include "foundation/UUMemory.h"
#include "foundation/UUPath.h"
#include "project/AIAsset.h"
#include "project/AssetClassInfo.h"
#include "project/PhotoTable.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"
#include "project/tests/AIWordStream.h"
#include "project/tests/ArtFixture.h"
#include "project/tests/CatalogFixture.h"
#include "project/tests/PaintedAsset.h"
#include "project/tests/ScriptTableFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using aitest::WordStream;
namespace fs = std::filesystem;

// --- Default entries ------------------------------------------------------------------------

constexpr int32_t kSamplePhotoClass = 400; // the sample pack's photo class
constexpr int16_t kBasics = 64;

// The path must not be empty, because back() is read before anything else. A slash is added only
// where it is missing, so "/a/b" and "/a/b/" give the same folder.
UUDirectory Dir(const std::string& path) {
    UUDirectory directory;
    directory.Set((path.back() == '/' ? path : path + "/").c_str());
    return directory;
}

// Tests of the default entries run against a catalog over a copied pack and a photos folder that
// starts empty. A test copies in the photos it needs and opens one script table before it asks for
// defaults. The table is not passed to CookieData; having it open is enough. CookieData holds the
// folder and the catalog as static settings, so they outlive a test unless TearDown resets them.
class CookieDefaultsTest : public catalogtest::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // The pack has to be in the data folder before the next line, since the catalog walks that
        // folder while it is being constructed.
        ASSERT_NO_FATAL_FAILURE(CopyBasicsPack());
        fCatalog = std::make_unique<ContentCatalog>(catalogtest::Dir(Data()));
        fPhotos = Data("Photos/");
        fs::create_directories(fPhotos);
        const UUDirectory photos = Dir(fPhotos);
        CookieData::SetSamplePhotosFolder(&photos);
    }
    void TearDown() override {
        // Both settings are static and would otherwise carry over into the next test, pointing at
        // a folder and a catalog that belong to this one. They are reset before the base class
        // clears up.
        CookieData::SetSamplePhotosFolder(nullptr);
        CookieData::SetDefaultsCatalog(nullptr);
        delete fTable;
        CatalogTest::TearDown();
    }
    // Opens the sample disc's script file 0, whose entry 17 is the default
    // photo table.
    void OpenDiscTable() {
        // A failed assertion here leaves only this helper, not the test that called it, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        fTable = MMScriptLoader::Open(Dir(PC_DISC_FOLDER), "Scenes.mms");
        ASSERT_NE(fTable, nullptr);
    }
    // Opens a script file 0 of the test's own whose entry 17 names the
    // photos (each row: name, shape index 0).
    void OpenOwnTable(const std::vector<std::string>& names) {
        // Eighteen tables are needed for index 17 to exist; the first seventeen stay empty.
        std::vector<scripttable::Table> tables(18);
        scripttable::Table& photos = tables[17];
        // A row is three 16-bit units, hence 6 bytes: the low half of the text offset, the high
        // half, and the shape index.
        photos.width = 6;
        for (const std::string& name : names) {
            // The offset is read before the name is appended, so it points at the name's first
            // character. With "../Outside.jpg" first (14 characters and its closing zero), the
            // second row gets offset 15.
            const auto offset = static_cast<uint32_t>(photos.text.size());
            photos.units.insert(photos.units.end(), {static_cast<uint16_t>(offset & 0xFFFF),
                                                     static_cast<uint16_t>(offset >> 16), 0});
            // The zero byte ends the name inside the shared text block; without it a name would
            // run on into the next one.
            photos.text += name + '\0';
        }
        catalogtest::WriteBytes(Data("own.mms"), scripttable::ScriptBytes(0, tables));
        fTable = MMScriptLoader::Open(catalogtest::Dir(Data()), "own.mms");
        ASSERT_NE(fTable, nullptr);
    }
    void CopyDiscPhoto(const char* name) {
        // This form of copy_file throws when the source is missing or the target already exists,
        // so a test can copy each photo only once.
        fs::copy_file(fs::path(PC_DISC_FOLDER) / "Photos" / name, fPhotos + name);
    }
    // The built-in photo is recognised by its square bounds alone. The disc's photos used here are
    // 320 x 240, so they can't be mistaken for it.
    static bool IsBuiltIn(const CookieData& entry) {
        return entry.Photo() != nullptr && entry.Photo()->HasImage() &&
               entry.Photo()->Bounds() == UUBox(0, 0, CookieData::kBuiltInPhotoSize, CookieData::kBuiltInPhotoSize);
    }

    std::string fPhotos;
    // Owned by the fixture and deleted in TearDown. A test opens one table at most, since a second
    // open would overwrite the pointer.
    MMScriptLoader* fTable = nullptr; // script file 0
};

TEST_F(CookieDefaultsTest, EachSlotTakesTheDiscsPhotoAndTheShapeTheTableNames) {
    ASSERT_NO_FATAL_FAILURE(OpenDiscTable());
    const auto* photoClass = dynamic_cast<const AIAssetClassInfoBase*>(fCatalog->FindAssetClass(kSamplePhotoClass));
    ASSERT_NE(photoClass, nullptr);
    ASSERT_EQ(photoClass->BlobCount(), 2);
    const char* const names[4] = {"Dandelions.jpg", "Mountains.jpg", "Dogs.jpg", "Sunset.jpg"};
    for (const char* name : names) CopyDiscPhoto(name);
    // Their licence lies beside them: our notice, then the package's.
    std::ifstream licence(fs::path(PC_DISC_FOLDER) / "Photos" / "Photos-LICENSE.txt");
    const std::string text((std::istreambuf_iterator<char>(licence)), std::istreambuf_iterator<char>());
    for (const char* part : {"Dandelions.jpg", "CC0-1.0", "CC-BY-4.0", "Files: 16.04/sunset_by_Aitzol_Berasategi.jpg"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // Slots 0 and 2 the heart, 1 and 3 the oval.
    CookieData::SetDefaultsCatalog(fCatalog.get());
    // The defaults catalog must be set before this call, because only the class key is passed and
    // the shapes come from that catalog's class.
    const UUOwned<GroupedCookieData> group = GroupedCookieData::MakeDefault(kSamplePhotoClass);
    for (int32_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(names[slot]);
        // Filling a slot with its default does not mark it as used.
        EXPECT_FALSE(group->IsUsed(slot));
        const CookieData* entry = group->Entry(slot);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->Photo() != nullptr && entry->Photo()->HasImage());
        EXPECT_EQ(entry->Photo()->Bounds(), UUBox(0, 0, 320, 240)) << "the disc's photo, not the built-in one";
        EXPECT_EQ(entry->ShapeID(), photoClass->BlobAt(slot % 2).fBlobID);
        // The crop box is the shape's "Clip" layer, within the art; the photo
        // box covers it at 4:3.
        const UUBox crop = entry->CropBox();
        const UUDelta art = entry->ShapeBounds();
        EXPECT_TRUE(crop.fLeft < crop.fRight && crop.fTop < crop.fBottom);
        EXPECT_TRUE(crop.fLeft >= 0 && crop.fTop >= 0 && crop.fRight <= art.fDx && crop.fBottom <= art.fDy);
        const UUBox photo = entry->PhotoBox();
        EXPECT_TRUE(photo.ContainsBox(crop));
        const int64_t w = photo.fRight - photo.fLeft, h = photo.fBottom - photo.fTop;
        // At 4:3, w * 3 equals h * 4. Whole pixels rarely hit that exactly: 133 x 100 gives 399
        // against 400. The tolerance of 4 is what one pixel of height is worth.
        EXPECT_LE(std::llabs(w * 3 - h * 4), 4) << w << " x " << h;
    }
}

TEST_F(CookieDefaultsTest, APhotoClassPreviewsItsSlotsPhotoInItsShape) {
    ASSERT_NO_FATAL_FAILURE(OpenDiscTable());
    CopyDiscPhoto("Dandelions.jpg");
    CookieData::SetDefaultsCatalog(fCatalog.get());
    // The photo groups are shared by the whole process, so groups left by an earlier test would
    // make the first preview below draw something.
    PhotoTable::Groups().Clear();
    const AssetClassInfoBase* photoClass = fCatalog->FindAssetClass(kSamplePhotoClass);
    ASSERT_NE(photoClass, nullptr);
    const UUBox box(0, 0, 120, 120);
    arttest::Screen none(box);
    photoClass->DrawPreview(none.Surface(), box, AssetConstructionInfo{AssetConstructionInfo::kCookieIndex, 0});
    // A new screen is all zero pixels, so a count of 14400 means that nothing was painted.
    EXPECT_EQ(none.Count(box, 0), 120 * 120) << "no group of the class yet: nothing to draw";

    // No photo is set by hand: the new group takes its slots from the open table, the photos
    // folder and the defaults catalog, which is why all three are prepared above.
    PhotoTable::Groups().AddPhotoGroup(kSamplePhotoClass);
    arttest::Screen shown(box);
    photoClass->DrawPreview(shown.Surface(), box, AssetConstructionInfo{AssetConstructionInfo::kCookieIndex, 0});
    // Fewer than 7200 of the 14400 pixels may still be black, so the picture must cover more than
    // half of the box.
    EXPECT_LT(shown.Count(box, 0), 120 * 120 / 2) << "the photo and its heart";
    PhotoTable::Groups().Clear();
}

TEST_F(CookieDefaultsTest, ANameThatLeavesThePhotosFolderOrAFileThatIsNoPictureGivesTheBuiltInPhoto) {
    // A real picture outside the photos folder, where ".." would reach it,
    // and a file that is no picture inside.
    fs::copy_file(fs::path(PC_DISC_FOLDER) / "Photos" / "Dogs.jpg", Data("Outside.jpg"));
    // The first three bytes are those a JPEG file starts with, so a check of the signature alone
    // would accept this file; it fails only once it is decoded. The temporary stream closes at the
    // end of the statement, so the bytes are on disk before the file is read.
    std::ofstream(fPhotos + "Bad.jpg") << "\xFF\xD8\xFF not really a JPEG";
    // Opening and closing the stream without writing leaves a file of zero bytes.
    std::ofstream(fPhotos + "Empty.bmp");
    CopyDiscPhoto("Sunset.jpg");
    ASSERT_NO_FATAL_FAILURE(OpenOwnTable({"../Outside.jpg", "Bad.jpg", "Empty.bmp", "Sunset.jpg"}));
    for (int32_t slot = 0; slot < 3; ++slot) {
        const UUOwned<CookieData> entry = CookieData::MakeDefault(fCatalog.get(), kSamplePhotoClass, slot);
        ASSERT_TRUE(entry.IsSet());
        EXPECT_TRUE(IsBuiltIn(*entry)) << slot;
    }
    // The good row shows that the table and the folder are really in use. Without it, the three
    // built-in photos above could just as well come from a table that was never found.
    const UUOwned<CookieData> good = CookieData::MakeDefault(fCatalog.get(), kSamplePhotoClass, 3);
    EXPECT_FALSE(IsBuiltIn(*good));
    // A real photo cut short at every few hundred bytes reads as some
    // picture or none, never out of bounds.
    std::ifstream whole(fs::path(PC_DISC_FOLDER) / "Photos" / "Sunset.jpg", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // The first cut is 0, an empty file; the next ones keep 997 and 1994 bytes, and so on up to
    // the end.
    for (size_t cut = 0; cut < bytes.size(); cut += 997) {
        std::ofstream(fPhotos + "Sunset.jpg", std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                                       static_cast<std::streamsize>(cut));
        const UUOwned<CookieData> entry = CookieData::MakeDefault(fCatalog.get(), kSamplePhotoClass, 3);
        // The photo must be there whatever the cut, because a picture that can't be read is
        // replaced by the built-in one.
        ASSERT_TRUE(entry.IsSet() && entry->Photo() != nullptr && entry->Photo()->HasImage()) << cut;
    }
    // Rows the table does not have, and a class the catalog lacks: the
    // built-in photo and no shape, which hides the photo.
    for (const auto& [key, slot] : {std::pair{kSamplePhotoClass, 4}, std::pair{kSamplePhotoClass, -1},
                                    std::pair{12345, 0}}) {
        // Slots 4 and -1 lie just outside the table's rows 0 to 3, and no class has the key 12345.
        // Each must still give an entry, not null.
        const UUOwned<CookieData> entry = CookieData::MakeDefault(fCatalog.get(), key, slot);
        ASSERT_TRUE(entry.IsSet());
        EXPECT_TRUE(IsBuiltIn(*entry));
        EXPECT_EQ(entry->ShapeID(), -1);
        EXPECT_EQ(entry->CropBox(), UUBox::UUBoxBaseZero());
        EXPECT_EQ(entry->ShapeBounds(), UUDelta(1, 1));
    }
    // The unreadable files above may leave an error pending, which would otherwise reach the next
    // test.
    AFErrorState::Clear();
}

TEST(CookieData, OnlyPlainFileNamesAreDefaultPhotoNames) {
    struct Case {
        const char* name;
        bool plain;
    };
    // Two dots in a row are refused wherever they stand, even in "x..jpg", which names a file in
    // the same folder. Both kinds of slash are refused too. A single leading dot and blanks are
    // allowed.
    for (const Case& c : {Case{"Sunset.jpg", true}, Case{"a b.JPG", true}, Case{".hidden", true},
                          Case{"", false}, Case{"..", false}, Case{"../x.jpg", false}, Case{"x/../y.jpg", false},
                          Case{"sub/x.jpg", false}, Case{"/etc/passwd", false}, Case{"sub\\x.jpg", false},
                          Case{"x..jpg", false}}) {
        EXPECT_EQ(CookieData::IsPlainPhotoName(c.name), c.plain) << c.name;
    }
    EXPECT_FALSE(CookieData::IsPlainPhotoName(nullptr));
}

// --- Drawing ----------------------------------------------------------------------------------

constexpr int32_t kFileNumber = 0x52;
// The file number fills the upper 16 bits and the entry the lower ones, so Id(1) is 0x520001. The
// entry must not be negative: -1 would set every bit and lose the file number.
int32_t Id(int32_t entry) { return (kFileNumber << 16) | entry; }

using arttest::Colour;
using arttest::Screen;
constexpr Colour kRed{255, 0, 0};
constexpr Colour kGreen{0, 255, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kYellow{255, 255, 0};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kMagenta{255, 0, 255};
constexpr uint32_t kNothing = 0; // an offscreen image starts black

// The values are also the entry numbers in the blob file, since SetUpTestSuite writes Drawing(0),
// Drawing(1) and so on in this order. A new entry needs a case in Drawing and a name at the same
// place in kEntryNames.
enum Entry : int32_t {
    kShape,  // 100 x 100: "Clip" (25, 25, 75, 75) in magenta, a white bar along the top
    kWide,   // 200 x 100, "Clip" the whole art
    kTinted, // 100 x 100: colour layer of region 1, a bar along the top in its colour
    kPaint,  // a pattern's art: colour layers of regions 1 (green) and 2
    kEntryCount
};
const char* const kEntryNames[kEntryCount] = {"Shape", "Wide", "Tinted", "Paint"};

void Layer(WordStream& s, const char* name, int32_t colourWord, const UUBox& box) {
    s.BeginLayer().LayerName(name).FillColor(colourWord).BoxFigure(box.fLeft, box.fTop, box.fRight, box.fBottom);
    s.Fill().EndLayer();
}

std::vector<int32_t> Drawing(int32_t entry) {
    WordStream s;
    switch (entry) {
    case kShape:
        s.ArtBox(0, 0, 100, 100);
        Layer(s, kClipLayerName, kMagenta.Word(), UUBox(25, 25, 75, 75));
        Layer(s, "Art", kWhite.Word(), UUBox(0, 0, 100, 10));
        break;
    case kWide:
        s.ArtBox(0, 0, 200, 100);
        Layer(s, kClipLayerName, kMagenta.Word(), UUBox(0, 0, 200, 100));
        break;
    case kTinted:
        s.ArtBox(0, 0, 100, 100);
        // The colour layer ties the marker colour (1, 1, 1) to region 1 and gives 200, 0, 0 as its
        // own colour. The art below is filled with the same marker, which is how it follows the
        // region's colour.
        s.ColorLayer(WordStream::Colour(1, 1, 1), "Color 1- 200.0.0");
        Layer(s, "Art", WordStream::Colour(1, 1, 1), UUBox(0, 0, 100, 10));
        break;
    case kPaint:
        s.ArtBox(0, 0, 10, 10);
        s.ColorLayer(WordStream::Colour(9, 9, 9), "Color 1- 0.255.0");
        s.ColorLayer(WordStream::Colour(8, 8, 8), "Color 2- 0.0.255");
        Layer(s, "Art", WordStream::Colour(9, 9, 9), UUBox(0, 0, 10, 10));
        break;
    default: break;
    }
    s.End();
    return s.Raw();
}

// A photo of 2 x 2 pixels, one colour a quarter: red top-left, green
// top-right, blue bottom-left, yellow bottom-right (rows kept bottom-up).
UUOwned<MMPhotoImage> FourColourPhoto() {
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakePhotoBitmap(UUBox(0, 0, 2, 2), kMMDepth24);
    const Colour picture[2][2] = {{kRed, kGreen}, {kBlue, kYellow}}; // [row from the top][x]
    for (int32_t top = 0; top < 2; ++top) {
        for (int32_t x = 0; x < 2; ++x) {
            // Rows are stored bottom-up, so the top row of the picture goes to y = 1 and the
            // bottom row to y = 0. The three bytes of a pixel are blue, green, red.
            uint8_t* p = bitmap->PixelAddress(x, 1 - top);
            p[0] = picture[top][x].b;
            p[1] = picture[top][x].g;
            p[2] = picture[top][x].r;
        }
    }
    return UUOwned<MMPhotoImage>(new MMPhotoImage(std::move(bitmap), UUOwned<MMPalette256>()));
}

// Copies three bytes per pixel, so it fits 24-bit photos only. Rows are read through PixelAddress,
// which keeps any padding between them out of the comparison.
std::vector<uint8_t> PixelsOf(const MMPhotoImage& photo) {
    const MMBitmap* bitmap = photo.Bitmap();
    std::vector<uint8_t> bytes;
    for (int32_t y = bitmap->fBounds.fTop; y < bitmap->fBounds.fBottom; ++y)
        for (int32_t x = bitmap->fBounds.fLeft; x < bitmap->fBounds.fRight; ++x)
            bytes.insert(bytes.end(), bitmap->PixelAddress(x, y), bitmap->PixelAddress(x, y) + 3);
    return bytes;
}

constexpr int32_t kCookieClass = 300;
// The number equals kSamplePhotoClass, but the two don't meet: this fixture looks classes up in
// its own fClasses.
constexpr int32_t kPatternClass = 400;
constexpr int32_t kClassPack = 7;

// The shapes are written to one blob file for the whole suite, as no test changes them. The photo
// groups are shared by the process and do get changed, so each test starts with a new group whose
// four slots hold the kShape entry.
class CookieDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = "/tmp/cookie-test-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and pattern holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        sRoot = pattern + "/";
        std::vector<std::vector<int32_t>> words;
        for (int32_t i = 0; i < kEntryCount; ++i) words.push_back(Drawing(i));
        ASSERT_NO_FATAL_FAILURE(
            arttest::WriteArtBlobFile(sRoot, "shapes.mmb", kFileNumber, words, kEntryNames, &sLoader));
    }
    static void TearDownTestSuite() {
        // The loader is deleted before its file is removed from disk.
        delete sLoader;
        sLoader = nullptr;
        fs::remove_all(sRoot);
    }
    void SetUp() override {
        ASSERT_TRUE(RegisterCookieAssetKind());
        ASSERT_TRUE(RegisterAIAssetKinds());
        fClasses.fClasses[kCookieClass] = {kAssetKindCookie, Asset::kLocationOwnBox, kClassPack};
        fClasses.fClasses[kPatternClass] = {kAssetKindPattern, Asset::kLocationPaneInnerBox, kClassPack};
        PhotoTable::Groups().Clear();
        PhotoTable::Groups().AddPhotoGroup(kCookieClass);
        // Every slot gets an entry of its own, since SetPhoto takes it as an owned pointer.
        for (int32_t slot = 0; slot < 4; ++slot) PhotoTable::Groups().SetPhoto(kCookieClass, slot, Entry(kShape));
    }
    void TearDown() override {
        PhotoTable::Groups().Clear();
        // Only the cookie kind is taken out, so the next SetUp registers it afresh; the AI kinds
        // stay registered.
        AssetFactory::Unregister(kAssetKindCookie);
    }

    // The 2 x 2 photo is stretched over 100 x 100, so each pixel covers a quarter of 50 x 50 and
    // the four meet at (50, 50). The default crop box equals the "Clip" layer of kShape and shows
    // a part of all four. Inside this class the name Entry means this method, not the enum.
    static UUOwned<CookieData> Entry(int32_t shape, const UUBox& crop = UUBox(25, 25, 75, 75)) {
        return UUOwned<CookieData>(new CookieData(FourColourPhoto(), Id(shape), crop, UUBox(0, 0, 100, 100)));
    }
    static AssetFields Fields(const UUBox& box, int32_t rotation = 0, bool horizFlip = false) {
        AssetFields f;
        f.fAssetClass = kCookieClass;
        f.fFlags = AssetFlags(AssetFlags::kRotatable | AssetFlags::kFlippable);
        f.fLocation = box;
        f.fRotation = rotation;
        f.fHorizFlip = horizFlip;
        return f;
    }
    std::unique_ptr<Asset> Make(const AssetFields& fields, int32_t slot) {
        return AssetFactory::Create(kAssetKindCookie, fPane, fields,
                                    AssetConstructionInfo{AssetConstructionInfo::kCookieIndex, slot});
    }

    static std::string sRoot;
    static MMBlobLoader* sLoader;
    paintedtest::Classes fClasses;
    // fClasses is declared first, so it is built before the pane that points to it and destroyed
    // after it.
    ProjectPane fPane{UUBox(0, 0, 100, 100), UUBox(0, 0, 100, 100), &fClasses};
};

std::string CookieDrawTest::sRoot;
MMBlobLoader* CookieDrawTest::sLoader = nullptr;

TEST_F(CookieDrawTest, ThePhotoShowsThroughTheCropBoxUnderTheShapeTurnedAndFlippedWithIt) {
    struct Case {
        const char* what;
        int32_t rotation;
        bool horizFlip, vertFlip;
        Colour topLeft, topRight, bottomLeft, bottomRight; // the photo's quarters as seen
        UUPoint bar;                                         // a point of the white bar
    };
    // Turns go clockwise: at 90 the bar moves from the top (50, 5) to the right (95, 50), and red
    // moves from top-left to top-right. Both flips together look the same as a half turn.
    const Case cases[] = {
        {"upright", 0, false, false, kRed, kGreen, kBlue, kYellow, UUPoint(50, 5)},
        {"half turn", 180, false, false, kYellow, kBlue, kGreen, kRed, UUPoint(50, 95)},
        {"flipped left to right", 0, true, false, kGreen, kRed, kYellow, kBlue, UUPoint(50, 5)},
        {"flipped top to bottom", 0, false, true, kBlue, kYellow, kRed, kGreen, UUPoint(50, 95)},
        {"both flips", 0, true, true, kYellow, kBlue, kGreen, kRed, UUPoint(50, 95)},
        {"quarter turn", 90, false, false, kBlue, kRed, kYellow, kGreen, UUPoint(95, 50)},
        {"three quarters", 270, false, false, kGreen, kYellow, kRed, kBlue, UUPoint(5, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UUOwned<CookieData> entry = Entry(kShape);
        // Copied before drawing, so that the comparison below catches a turn or flip done on the
        // stored photo itself.
        const std::vector<uint8_t> before = PixelsOf(*entry->Photo());
        Screen screen(UUBox(0, 0, 100, 100));
        DrawCookie(*entry, screen.Surface(), UUBox(0, 0, 100, 100), c.rotation, c.horizFlip, c.vertFlip, nullptr);
        // The points at 30 and 70 lie inside the crop box of 25 to 75, on either side of the
        // middle at 50, so each one hits a different quarter.
        EXPECT_EQ(screen.At(30, 30), c.topLeft.Pixel());
        EXPECT_EQ(screen.At(70, 30), c.topRight.Pixel());
        EXPECT_EQ(screen.At(30, 70), c.bottomLeft.Pixel());
        EXPECT_EQ(screen.At(70, 70), c.bottomRight.Pixel());
        EXPECT_EQ(screen.At(c.bar.fX, c.bar.fY), kWhite.Pixel());
        // Outside the crop box and off the bar nothing is drawn; "Clip" is
        // never painted.
        EXPECT_EQ(screen.At(15, 50), kNothing);
        EXPECT_EQ(screen.At(85, 50) == kNothing || c.bar.fX == 95, true);
        EXPECT_EQ(screen.Count(UUBox(0, 0, 100, 100), kMagenta.Pixel()), 0);
        EXPECT_EQ(PixelsOf(*entry->Photo()), before) << "the photo in the table is as it was";
        EXPECT_EQ(entry->Photo()->Bounds(), UUBox(0, 0, 2, 2));
    }
}

TEST_F(CookieDrawTest, TheSurfacesClipStaysInForceAndIsRestored) {
    const UUOwned<CookieData> entry = Entry(kShape);
    Screen screen(UUBox(0, 0, 100, 100));
    // The clip ends at x = 50 while the crop box reaches 75. The photo must be cut to both, so
    // (30, 30) is painted and (70, 30) is not.
    screen.Surface().SetClip(UUBox(0, 0, 50, 100));
    DrawCookie(*entry, screen.Surface(), UUBox(0, 0, 100, 100), 0, false, false, nullptr);
    EXPECT_EQ(screen.Surface().ClipBox(), UUBox(0, 0, 50, 100));
    EXPECT_EQ(screen.At(30, 30), kRed.Pixel());
    EXPECT_EQ(screen.At(70, 30), kNothing) << "the photo stays within the surface's clip";

    // Without a shape, or with one that does not load, nothing is drawn;
    // an all-zero crop box hides the photo but not the shape.
    for (const int32_t shape : {-1, kEntryCount + 3}) {
        Screen empty(UUBox(0, 0, 100, 100));
        // -1 stands for no shape and is passed as it is, since Id(-1) would not be a valid entry.
        // The other case, Id(7), has the right file number but no such entry in the file.
        CookieData none(FourColourPhoto(), shape == -1 ? -1 : Id(shape), UUBox(25, 25, 75, 75), UUBox(0, 0, 100, 100));
        DrawCookie(none, empty.Surface(), UUBox(0, 0, 100, 100), 0, false, false, nullptr);
        EXPECT_EQ(empty.Count(UUBox(0, 0, 100, 100), kNothing), 100 * 100) << shape;
    }
    Screen hidden(UUBox(0, 0, 100, 100));
    DrawCookie(*Entry(kShape, UUBox::UUBoxBaseZero()), hidden.Surface(), UUBox(0, 0, 100, 100), 0, false, false,
               nullptr);
    EXPECT_EQ(hidden.At(50, 50), kNothing);
    EXPECT_EQ(hidden.At(50, 5), kWhite.Pixel());
}

TEST_F(CookieDrawTest, TheAssetsBoxTakesTheShapesProportionsTurnedWithTheAsset) {
    PhotoTable::Groups().SetPhoto(kCookieClass, 1, Entry(kWide));
    struct Case {
        int32_t slot, rotation;
        UUBox box;
    };
    // The 200 x 100 shape fits into 100 x 100 as 100 x 50, centred from y = 25 to 75. Turned by 90
    // it becomes 50 x 100, from x = 25 to 75. Slot 7 has no entry, so the box stays as it was
    // given.
    for (const Case& c : {Case{1, 0, UUBox(0, 25, 100, 75)}, Case{1, 90, UUBox(25, 0, 75, 100)},
                          Case{0, 90, UUBox(0, 0, 100, 100)}, Case{7, 0, UUBox(0, 0, 100, 100)}}) {
        const auto asset = Make(Fields(UUBox(0, 0, 100, 100), c.rotation), c.slot);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->OwnLocation(), c.box) << c.slot << " at " << c.rotation;
    }
    // A fitted box keeps its size when made again (a project saved and
    // opened), and FitToShape fits to the entry's shape again.
    const auto fitted = Make(Fields(UUBox(0, 0, 101, 101)), 1);
    const auto again = Make(Fields(fitted->OwnLocation()), 1);
    EXPECT_EQ(again->OwnLocation(), fitted->OwnLocation());
    auto* cookie = dynamic_cast<CookieAsset*>(Make(Fields(UUBox(0, 0, 100, 100)), 0).release());
    ASSERT_NE(cookie, nullptr);
    std::unique_ptr<CookieAsset> owned(cookie);
    cookie->SetCookieIndex(1);
    // The asset was made with the square shape of slot 0, which left its box whole, so the new box
    // can only come from the shape of slot 1.
    cookie->FitToShape();
    EXPECT_EQ(cookie->OwnLocation(), UUBox(0, 25, 100, 75));
}

TEST_F(CookieDrawTest, TheRecordTheTextAndThePacksCarryTheSlot) {
    const auto asset = Make(Fields(UUBox(1, 2, 30, 40), 180, true), 2);
    FSGrowableMemory memory(64, 0);
    ASSERT_TRUE(asset->WriteAsset(memory));
    std::vector<uint8_t> bytes(memory.Data(), memory.Data() + memory.Size());
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    const auto read = Asset::ReadAsset(fPane, stream);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Kind(), kAssetKindCookie);
    EXPECT_EQ(static_cast<CookieAsset*>(read.get())->CookieIndex(), 2);
    // Compared with the asset's box, not with the one passed to Fields, because fitting to the
    // square shape may already have changed that one when the asset was made.
    EXPECT_EQ(read->OwnLocation(), asset->OwnLocation());
    EXPECT_EQ(read->Rotation(), 180);
    EXPECT_TRUE(read->HorizFlip());
    // Reading has to stop exactly at the end of the record, or whatever follows it in a stream
    // would be read from the wrong place.
    EXPECT_EQ(stream.Tell(), static_cast<int32_t>(bytes.size()));
    // The slot is the last value written, so dropping one byte leaves it incomplete while
    // everything before it is whole.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    UUMemory shortStream(cut.data(), static_cast<int32_t>(cut.size()));
    EXPECT_EQ(Asset::ReadAsset(fPane, shortStream), nullptr) << "a record cut inside the slot";
    AFErrorState::Clear();

    FSGrowableMemory dump(64, 0);
    ASSERT_TRUE(asset->WriteTextDump(dump, "x"));
    const std::string text(reinterpret_cast<const char*>(dump.Data()), static_cast<size_t>(dump.Size()));
    const std::string tail = "    { vertFlip(false) },\r\n    { cookieIndex(2) }";
    // Checked first because the subtraction below is unsigned: a text shorter than the tail would
    // wrap to a huge position and substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    RequiredResourceManager packs(nullptr);
    asset->AddRequiredPacks(packs);
    // The second call is deliberate: the same photo reported twice must still give one entry in
    // the list.
    asset->AddRequiredPacks(packs);
    EXPECT_TRUE(packs.HasPack(kClassPack));
    EXPECT_TRUE(packs.UsesPhoto(kCookieClass, 2));
    EXPECT_FALSE(packs.UsesPhoto(kCookieClass, 1));
    EXPECT_EQ(packs.UsedPhotos().Count(), 1) << "listed once";
}

TEST_F(CookieDrawTest, TheShapeTakesThePanesPatternColoursByRegion) {
    PhotoTable::Groups().SetPhoto(kCookieClass, 3, Entry(kTinted));
    // The pane takes the asset over; the pointer kept here is valid as long as the asset stays in
    // the pane.
    Asset* cookie = fPane.AddAsset(Make(Fields(UUBox(0, 0, 100, 100)), 3));
    ASSERT_NE(cookie, nullptr);
    Screen own(UUBox(0, 0, 100, 100));
    cookie->Draw(own.Surface(), UUBox(0, 0, 100, 100), 0);
    // 200 is 0xC8, so the layer's 200, 0, 0 reads as 0xC80000.
    EXPECT_EQ(own.At(50, 5), 0xC80000u) << "its own colour without a pattern";

    AssetFields fields;
    fields.fAssetClass = kPatternClass;
    fields.fLocation = UUBox(0, 0, 100, 100);
    // The pattern is added after the cookie, and the cookie is not told. Its next Draw still picks
    // up the new colour, so the colours are looked up through the pane while drawing and not fixed
    // when the asset is made.
    ASSERT_NE(fPane.AddAsset(AssetFactory::Create(kAssetKindPattern, fPane, fields,
                                                  AssetConstructionInfo{AssetConstructionInfo::kBlobID, Id(kPaint)})),
              nullptr);
    Screen tinted(UUBox(0, 0, 100, 100));
    cookie->Draw(tinted.Surface(), UUBox(0, 0, 100, 100), 0);
    EXPECT_EQ(tinted.At(50, 5), kGreen.Pixel()) << "the pattern's colour of region 1";
}

} // namespace

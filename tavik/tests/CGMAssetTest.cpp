// The clip-art asset: its two packet forms through the factory, damaged
// packets, and the disc's pictures drawn through it (fit, stretch, turn,
// flip, tiles, encoded targets, printing). The drawings are written as PNG
// files into <build>/tavik/cgmasset/ to look at.

#include "tavik/clipart/CGMAsset.h"

#include "tavik/clipart/CGMDrawer.h"
#include "tavik/clipart/EncodedArtist.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMBusyTaskList.h"
#include "tavik/engine/MMResourceCollection.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/tests/TempFolder.h"
#include "tavik/tests/ArtistPng.h"
#include "zibs/CentredBoxMapping.h"

#include "foundation/UUMemory.h"
#include "platform/DrawContext.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tavik {
namespace {

// The colour cube ends at entry 16 + 215 = 231, so this index lies past it and a pixel holding it
// can be told from the cube's colours.
constexpr uint8_t kBackground = 240;

// Greys at 1-15, a 6 x 6 x 6 colour cube from 16, entry 0 and the
// background near white.
std::vector<MMColorEntry> Colors() {
    std::vector<MMColorEntry> colors(kColorTableEntries, MMColorEntry{255, 255, 255, 0});
    auto set = [&](int i, int r, int g, int b) {
        // The entry's members are filled in the order blue, green, red, while the lambda takes
        // red, green, blue; swapping them here would exchange red and blue in the whole table.
        colors[i] = MMColorEntry{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
    };
    for (int i = 1; i < 16; ++i) set(i, i * 17, i * 17, i * 17);
    // Red changes fastest, then green, then blue, in steps of 51. For example i = 5 puts pure red
    // (255, 0, 0) at entry 21, and i = 215 puts white at 231.
    for (int i = 0; i < 216; ++i) set(16 + i, i % 6 * 51, i / 6 % 6 * 51, i / 36 * 51);
    set(kBackground, 250, 250, 250);
    return colors;
}

// The artist starts filled with the background index, which is what Drawn later compares against.
// A failed creation is reported here and comes back as null.
std::unique_ptr<MMArtist> Artist(int16_t width, int16_t height) {
    const std::vector<MMColorEntry> colors = Colors();
    auto artist = MMArtist::Create(MMShortBox{0, 0, width, height}, colors.data(), false);
    EXPECT_NE(artist, nullptr);
    if (artist) artist->FillBox(artist->Bounds(), kBackground);
    return artist;
}

// Filled with 0 and not with the background index, because in an encoded artist 0 means nothing
// drawn and 1 to 3 are coverage codes. Callers must therefore pass 0 as the fill to Drawn.
std::unique_ptr<EncodedArtist> Encoded(int16_t width, int16_t height) {
    const std::vector<MMColorEntry> colors = Colors();
    auto artist = EncodedArtist::Create(MMShortBox{0, 0, width, height}, colors.data(), false);
    EXPECT_NE(artist, nullptr);
    if (artist) artist->FillBox(artist->Bounds(), 0);
    return artist;
}

uint8_t Pixel(const MMArtist& artist, int32_t x, int32_t y) { return *artist.PixelMap().PixelAddress(x, y); }

// The drawn pixels (not the fill) of the artist, as a grid of flags.
std::vector<std::vector<bool>> Drawn(const MMArtist& artist, uint8_t fill) {
    const MMPixelMap& map = artist.PixelMap();
    std::vector<std::vector<bool>> drawn(map.height, std::vector<bool>(map.width));
    for (int32_t y = 0; y < map.height; ++y) {
        // Only the index is compared, so a shape painted in the fill's own index counts as not
        // drawn.
        for (int32_t x = 0; x < map.width; ++x) drawn[y][x] = Pixel(artist, x, y) != fill;
    }
    return drawn;
}

int32_t Count(const std::vector<std::vector<bool>>& drawn) {
    int32_t n = 0;
    for (const auto& row : drawn) n += static_cast<int32_t>(std::count(row.begin(), row.end(), true));
    return n;
}

// The extent of the drawn pixels: left, top, right, bottom (exclusive).
zibs::Box Extent(const std::vector<std::vector<bool>>& drawn) {
    // The box starts inside out, so the first drawn pixel sets all four sides: a lone pixel at (3,
    // 4) gives 3, 4, 4, 5. A grid with nothing drawn returns the starting values, with left far
    // beyond right, and so fails upper bounds on fLeft.
    zibs::Box box(1 << 20, 1 << 20, -1, -1);
    for (int32_t y = 0; y < static_cast<int32_t>(drawn.size()); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(drawn[y].size()); ++x) {
            if (!drawn[y][x]) continue;
            box.fLeft = std::min(box.fLeft, x);
            box.fTop = std::min(box.fTop, y);
            box.fRight = std::max(box.fRight, x + 1);
            box.fBottom = std::max(box.fBottom, y + 1);
        }
    }
    return box;
}

// How many pixels differ between a and b seen through the mirror (left to
// right, top to bottom or both).
int32_t MirrorMismatches(const std::vector<std::vector<bool>>& a, const std::vector<std::vector<bool>>& b,
                         bool mirrorX, bool mirrorY) {
    // Both grids must have the same size and at least one row, since the width comes from the
    // first row and b is indexed with a's bounds. At width 200 the mirror pairs column 0 with
    // column 199.
    const auto h = static_cast<int32_t>(a.size());
    const auto w = static_cast<int32_t>(a[0].size());
    int32_t n = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) n += a[y][x] != b[mirrorY ? h - 1 - y : y][mirrorX ? w - 1 - x : x] ? 1 : 0;
    }
    return n;
}

zibs::CentredBoxMapping Mapping(const zibs::Box& from, const zibs::Box& to) {
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(from);
    mapping.SetDestinationBox(to);
    return mapping;
}

// The page answers of the tests: one project kind and at most one frame.
class TestPane : public AssetPaneQueries {
public:
    int32_t ProjectKind(const Pane&) const override { return fKind; }
    // Only the frame role gets an answer, null unless a test has set fFrame. The pointer is not
    // owned, so a test must clear it before its frame asset goes away.
    const Asset* FindAssetOfKind(const Pane&, int32_t role) const override {
        return role == kFrameRole ? fFrame : nullptr;
    }

    int32_t fKind = -1;
    const Asset* fFrame = nullptr;
};

// The assets only pass the page to the answers above, which never look
// into it: any address names it.
Pane* ThePane() {
    static char page;
    return reinterpret_cast<Pane*>(&page);
}

// Counts the calls of its Step once it is in the global busy-task list; the pattern test uses that
// to count tiles.
class CountingTask : public MMBusyTask {
public:
    void Step(int32_t) override { ++fSteps; }
    int32_t fSteps = 0;
};

std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> bytes;
    for (int32_t w : words) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    }
    return bytes;
}

// Copies n bytes out of the stream without moving its position; from + n must not exceed the
// stream's size.
std::vector<uint8_t> Bytes(FSGrowableMemory& stream, int32_t from, int32_t n) {
    const auto* data = static_cast<const uint8_t*>(stream.Data());
    return std::vector<uint8_t>(data + from, data + from + n);
}

class CGMAssetTest : public taviktest::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        const std::string program = plat::ProgramFolder();
        fVectors = std::make_unique<VectorFile>(UUDirectory((program + "../disc-tavik/").c_str()), "GRELVEC.VEC");
        ASSERT_TRUE(fVectors->IsOpen()) << program << "../disc-tavik/GRELVEC.VEC";
        // The tests name pictures 0, 1 and 2 directly, so a vector file with fewer pictures stops
        // here and not in the middle of a drawing.
        ASSERT_GE(fVectors->Count(), 4);
        VectorFile::SetGlobal(fVectors.get());
        CGMAsset::Register();
        SetAssetPaneQueries(&fPane);
        fOut = program + "cgmasset/";
        std::filesystem::create_directories(fOut);
    }
    // The globals point at fVectors and fPane, which are members of this fixture, so they are
    // reset while both still exist. GoogleTest calls TearDown even after a fatal failure in SetUp,
    // so none of this may rely on the file having opened.
    void TearDown() override {
        SetAssetPaneQueries(nullptr);
        BasePacket::RegisterMaker(zibs::kAIAssetCode, nullptr);
        VectorFile::SetGlobal(nullptr);
        MMScriptLoader::CloseAll();
        TempFolder::TearDown();
    }

    // A script file whose tint table gives picture 1 the tint (10, 20, 30).
    void OpenTintTable() {
        // One row of 20 bytes: 2 + 4 + 4 for the first three values and five 16-bit values of 2
        // bytes each.
        std::vector<uint8_t> rows;
        PutU16(rows, 0);
        PutU32(rows, 1);
        PutU32(rows, 0);
        for (uint16_t v : {1, 10, 20, 30, 0}) PutU16(rows, v);
        // The tint table is found by its entry number, so kTintTable empty text entries come first
        // and push the table to exactly that index.
        std::vector<std::vector<uint8_t>> entries(kTintTable, BuildScriptText(""));
        entries.push_back(BuildScriptEntry(kTintTableRowBytes, rows, ""));
        ASSERT_TRUE(WriteFirstGenFile(fFolder, "gvt.mms", kFirstGenScriptKind, 0, entries));
        ASSERT_TRUE(MMScriptLoader::Open(fFolder, "gvt.mms"));
    }

    // Returns a copy of the picture's raw bytes. For an index without a picture it records a
    // failure and returns an empty vector, which the caller's length check then turns into a stop.
    std::vector<uint8_t> PictureBytes(int32_t index) {
        size_t length = 0;
        const uint8_t* data = fVectors->Picture(index, length);
        EXPECT_NE(data, nullptr);
        return data != nullptr ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>();
    }

    // Builds an asset ready to draw. The pane is needed because drawing depends on the project
    // kind and frame that TestPane answers for it. Picture -1 makes an empty asset.
    std::unique_ptr<CGMAsset> PlacedAsset(int32_t role, int32_t picture, const zibs::Box& box) {
        auto asset = std::make_unique<CGMAsset>(role);
        asset->SetPicture(picture);
        asset->SetBox(box);
        asset->SetPane(ThePane());
        return asset;
    }

    std::unique_ptr<VectorFile> fVectors;
    TestPane fPane;
    std::string fOut;
};

// --- Packets ------------------------------------------------------------------------------------------

TEST_F(CGMAssetTest, BothPacketFormsCarryThePictureAndComeBackThroughTheFactory) {
    OpenTintTable();
    struct Case {
        int32_t picture;
        bool viewer;
        int32_t tint;
    };
    const Case cases[] = {
        {1, false, 0x0A141E}, // red << 16 | green << 8 | blue
        {1, true, 0x1E140A},  // red | green << 8 | blue << 16
        {2, false, 0},        // no tint-table entry
        {2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "picture " << c.picture << (c.viewer ? " viewer" : " project"));
        CGMAsset asset(3);
        asset.SetPicture(c.picture);
        asset.SetCentre(500, -250);
        asset.SetSize(640, 480);
        asset.SetRotation(90);
        asset.ToggleFlip();
        const std::vector<uint8_t> data = PictureBytes(c.picture);
        const auto n = static_cast<int32_t>(data.size());
        ASSERT_GT(n, 0);

        // The packet follows 8 bytes of something else: the data offset is
        // the stream's, not the packet's.
        FSGrowableMemory stream(256, 256);
        ASSERT_TRUE(stream.WriteLongs(Words({7, 7}).data(), 2));
        // The project form has four words behind the 12-byte head: picture, data offset, data
        // length and tint. The viewer form has a fifth, a 0 between offset and length, hence 20
        // bytes against 16.
        const int32_t head = c.viewer ? 20 : 16;
        const int32_t total = 12 + head + n + 54;
        EXPECT_EQ(c.viewer ? asset.WriteForViewer(stream, nullptr) : asset.Write(stream), total);
        ASSERT_EQ(stream.Size(), 8 + total);
        // The second and third words differ by the asset part's 54 bytes: the picture data counts
        // as header, so the part is the packet's body. The data offset is absolute: 8 leading
        // bytes + 12 + 20 = 40 for the viewer form, 8 + 12 + 16 = 36 for the project form.
        const std::vector<uint8_t> expected =
            c.viewer ? Words({5, total, 12 + head + n, c.picture, 8 + 32, 0, n, c.tint})
                     : Words({5, total, 12 + head + n, c.picture, 8 + 28, n, c.tint});
        EXPECT_EQ(Bytes(stream, 8, 12 + head), expected);
        EXPECT_EQ(Bytes(stream, 8 + 12 + head, n), data);
        EXPECT_EQ(Bytes(stream, 8 + 12 + head + n, 12), Words({4, 54, 42}));

        // Reading starts at 8, since the two leading words are no packet.
        ASSERT_TRUE(stream.Seek(8, kUUSeekBegin));
        std::unique_ptr<BasePacket> packet = BasePacket::Create(stream);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(stream.Tell(), 8 + total);
        // The dynamic cast shows that the factory built the clip-art class and not merely some
        // packet under the same code.
        auto* read = dynamic_cast<CGMAsset*>(packet.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ClassNumber(), BasePacket::kCGMAssetClass);
        EXPECT_EQ(read->Picture(), c.picture);
        EXPECT_EQ(read->Role(), 3);
        EXPECT_EQ(read->Type(), kCGMAssetType);
        EXPECT_EQ(read->Centre(), zibs::Pair(500, -250));
        EXPECT_EQ(read->Width(), 640);
        EXPECT_EQ(read->Height(), 480);
        EXPECT_EQ(read->Rotation(), 90);
        EXPECT_TRUE(read->Flip());

        // Written again, the same bytes.
        FSGrowableMemory again(256, 256);
        // The same two leading words are needed again, because the stored offset depends on where
        // the packet starts; without them the two streams would differ.
        ASSERT_TRUE(again.WriteLongs(Words({7, 7}).data(), 2));
        c.viewer ? read->WriteForViewer(again, nullptr) : read->Write(again);
        ASSERT_EQ(again.Size(), stream.Size());
        EXPECT_EQ(std::memcmp(again.Data(), stream.Data(), static_cast<size_t>(stream.Size())), 0);
    }
}

// Emptiness is picture -1, and Reset returns the asset to it. The packet keeps its full set of
// header words with length and tint 0, so the reader needs no separate form for an empty asset.
TEST_F(CGMAssetTest, AnEmptyAssetWritesNoDataAndReadsBackEmpty) {
    CGMAsset asset(0);
    EXPECT_TRUE(asset.IsEmpty());
    asset.SetPicture(2);
    EXPECT_FALSE(asset.IsEmpty());
    EXPECT_TRUE(asset.Reset());
    EXPECT_TRUE(asset.IsEmpty());
    EXPECT_FALSE(asset.CanRotate()); // a pattern does not turn
    EXPECT_TRUE(CGMAsset(1).CanRotate());
    for (bool viewer : {false, true}) {
        SCOPED_TRACE(viewer);
        FSGrowableMemory stream(128, 128);
        const int32_t head = viewer ? 20 : 16;
        EXPECT_EQ(viewer ? asset.WriteForViewer(stream, nullptr) : asset.Write(stream), 12 + head + 54);
        // Without data the viewer packet is 12 + 20 + 54 = 86 bytes with a header of 32, and the
        // project packet 12 + 16 + 54 = 82 with a header of 28. The offset still names the place
        // right behind the words, here equal to the header length because the packet starts at 0.
        const std::vector<uint8_t> expected = viewer ? Words({5, 86, 32, -1, 16 + 16, 0, 0, 0})
                                                     : Words({5, 82, 28, -1, 16 + 12, 0, 0});
        EXPECT_EQ(Bytes(stream, 0, 12 + head), expected);
        ASSERT_TRUE(stream.Seek(0, kUUSeekBegin));
        std::unique_ptr<BasePacket> packet = BasePacket::Create(stream);
        ASSERT_NE(packet, nullptr);
        EXPECT_TRUE(static_cast<CGMAsset*>(packet.get())->IsEmpty());
        EXPECT_EQ(static_cast<CGMAsset*>(packet.get())->Role(), 0);
    }
    // A picture the vector file does not have writes no data either.
    asset.SetPicture(fVectors->Count());
    FSGrowableMemory stream(128, 128);
    EXPECT_EQ(asset.Write(stream), 82);
    EXPECT_EQ(Bytes(stream, 12, 16), Words({fVectors->Count(), 28, 0, 0}));
}

TEST_F(CGMAssetTest, DamagedPacketsAreRefused) {
    CGMAsset asset(4);
    asset.SetPicture(1);
    FSGrowableMemory good(256, 256);
    const int32_t total = asset.Write(good);
    ASSERT_GT(total, 0);
    const std::vector<uint8_t> bytes = Bytes(good, 0, total);
    // The asset part is always the last 54 bytes: a header of 42 and the end marker of 12.
    const int32_t part = total - 54; // where the asset part starts

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Returns a copy of the sound packet with one word replaced at a byte offset. Offsets 0, 4, 8
    // and 12 are code, total length, header length and picture index; part + 12 and part + 16 are
    // the asset part's role and type.
    auto changed = [&](int32_t at, int32_t value) {
        std::vector<uint8_t> b = bytes;
        const std::vector<uint8_t> w = Words({value});
        std::copy(w.begin(), w.end(), b.begin() + at);
        return b;
    };
    // The asset part right after an empty header.
    std::vector<uint8_t> noIndex = Words({5, 12 + 54, 12});
    // The total of 12 + 54 and the header length of 12 agree with the bytes, so the missing index
    // is the only damage in this case.
    const std::vector<uint8_t> partBytes(bytes.begin() + part, bytes.end());
    noIndex.insert(noIndex.end(), partBytes.begin(), partBytes.end());
    // Besides cutting the part off, the total length at byte 4 is set to the shorter size.
    // Otherwise the packet would be refused for running past the stream and the missing part would
    // go untested.
    const std::vector<uint8_t> noPart = [&] {
        std::vector<uint8_t> b(bytes.begin(), bytes.begin() + part);
        const std::vector<uint8_t> w = Words({part});
        std::copy(w.begin(), w.end(), b.begin() + 4);
        return b;
    }();
    const Case cases[] = {
        {"another type code", changed(0, 6)},
        {"total length past the stream", changed(4, total + 4)},
        {"header length past the total", changed(8, total + 1)},
        {"a header without the index", noIndex},
        {"an index below -1", changed(12, -2)},
        {"no asset part", noPart},
        {"an asset part of another type", changed(part + 16, kTXTAssetType)},
        {"an asset part with a role past 10", changed(part + 12, 11)},
        {"cut inside the asset part", std::vector<uint8_t>(bytes.begin(), bytes.end() - 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FSGrowableMemory stream(256, 256);
        ASSERT_TRUE(stream.WriteBytes(c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
        ASSERT_TRUE(stream.Seek(0, kUUSeekBegin));
        EXPECT_EQ(BasePacket::Create(stream), nullptr);
    }
    // The untouched bytes read.
    ASSERT_TRUE(good.Seek(0, kUUSeekBegin));
    // Guards the cases above: were the sound packet refused too, their refusals would prove
    // nothing.
    EXPECT_NE(BasePacket::Create(good), nullptr);
}

// --- Drawing ------------------------------------------------------------------------------------------

TEST_F(CGMAssetTest, EveryDiscPictureDrawsFittedTurnedAndFlipped) {
    // Asset box 2000 x 1000 units onto a 200 x 100 artist.
    const zibs::Box page(0, 0, 2000, 1000);
    // Ten units to a pixel in both directions, so the mapping itself distorts nothing and a change
    // of shape comes from the asset.
    const zibs::CentredBoxMapping mapping = Mapping(page, zibs::Box(0, 0, 200, 100));
    for (int32_t index = 0; index < fVectors->Count(); ++index) {
        SCOPED_TRACE(index);
        const std::string name = fOut + "picture-" + std::to_string(index);
        // Draws the same picture on a fresh artist each time. Role 3 keeps the aspect ratio and
        // role 1 stretches to the box, so the variants differ only in the arguments given.
        auto draw = [&](int32_t role, int16_t rotation, bool flip) {
            auto asset = PlacedAsset(role, index, page);
            asset->SetRotation(rotation);
            if (flip) asset->ToggleFlip();
            auto artist = Artist(200, 100);
            EXPECT_TRUE(asset->DrawToArtist(*artist, mapping, false));
            return artist;
        };
        auto plain = draw(3, 0, false);
        auto flipped = draw(3, 0, true);
        auto turned = draw(3, 180, false);
        auto stretched = draw(1, 0, false);
        const auto a = Drawn(*plain, kBackground);
        const int32_t n = Count(a);
        // Fitted: the picture keeps its aspect ratio, centred, so the sides
        // of the wide box stay empty.
        const zibs::Box extent = Extent(a);
        // A lower bound on the drawn area, 1250 pixels, so that a nearly blank drawing cannot pass
        // the comparisons below, whose tolerance is a share of n.
        EXPECT_GT(n, 100 * 100 / 8);
        // At most 100 pixels high and centred in 200, a fitted picture stays between columns 40
        // and 160 as long as it is no wider than 1.2 times its height.
        EXPECT_GE(extent.fLeft, 40);
        EXPECT_LE(extent.fRight, 160);
        // Flipped: the mirror image; turned half round: mirrored both ways.
        // (Edges may land one pixel apart.)
        EXPECT_LE(MirrorMismatches(a, Drawn(*flipped, kBackground), true, false), n / 8);
        EXPECT_LE(MirrorMismatches(a, Drawn(*turned, kBackground), true, true), n / 8);
        // The metafile's y axis points up and the disc's pictures are
        // written so: the asset shows them upright, as the drawer does when
        // told the picture's y axis points up (mirrored top to bottom).
        auto upright = Artist(200, 100);
        size_t length = 0;
        const uint8_t* data = fVectors->Picture(index, length);
        ASSERT_NE(data, nullptr);
        CGMDrawer drawer(upright.get());
        drawer.Draw(data, length, plat::Box{0, 0, 200, 100}, MMShortBox{0, 0, 200, 100}, false, false, 0, false,
                    false);
        EXPECT_LE(MirrorMismatches(a, Drawn(*upright, kBackground), false, false), n / 8);
        // Up is up: a picture heavy at the top stays so.
        CGMParser parser;
        parser.Parse(data, length);
        if (std::string(parser.Description()) == "balloon") {
            int32_t above = 0;
            for (size_t y = 0; y < a.size() / 2; ++y) {
                above += static_cast<int32_t>(std::count(a[y].begin(), a[y].end(), true));
            }
            // The upper half must lead by more than a tenth of all drawn pixels: with n = 1000,
            // more than 550 have to lie above the middle. An upside-down balloon fails this.
            EXPECT_GT(above, n - above + n / 10);
        }
        // Stretched: the picture spans the box's width.
        const zibs::Box wide = Extent(Drawn(*stretched, kBackground));
        // A fitted drawing starts at column 40 or later, so a left side at 25 or less can only
        // come from stretching.
        EXPECT_LE(wide.fLeft, 25);
        EXPECT_GE(wide.fRight, 175);

        EXPECT_TRUE(WriteArtistPng(*plain, name + "-fit.png"));
        EXPECT_TRUE(WriteArtistPng(*flipped, name + "-flip.png"));
        EXPECT_TRUE(WriteArtistPng(*turned, name + "-turn180.png"));
        EXPECT_TRUE(WriteArtistPng(*stretched, name + "-stretch.png"));

        // A quarter turn fits the turned picture: width and height swap
        // their ratio.
        auto quarter = draw(3, 90, false);
        const zibs::Box q = Extent(Drawn(*quarter, kBackground));
        // If the upright drawing is 80 x 100, the ratio is 0.8. Turned, it fits the 100-pixel
        // height as 125 x 100, and its height over width is 0.8 again; the 20 percent allow for
        // rounding at the edges.
        const double ratio = double(extent.Width()) / extent.Height();
        EXPECT_NEAR(double(q.Height()) / q.Width(), ratio, ratio * 0.2);
        EXPECT_TRUE(WriteArtistPng(*quarter, name + "-turn90.png"));

        // Fitted into an encoded artist: coverage codes at the edges, 0
        // around the picture, colours inside.
        auto asset = PlacedAsset(3, index, zibs::Box(0, 0, 800, 600));
        auto encoded = Encoded(80, 60);
        ASSERT_NE(encoded, nullptr);
        EXPECT_TRUE(asset->DrawFitted(*encoded));
        int32_t codes = 0;
        int32_t colours = 0;
        for (int32_t y = 0; y < 60; ++y) {
            for (int32_t x = 0; x < 80; ++x) {
                const uint8_t v = Pixel(*encoded, x, y);
                // Values 1 to 3 are coverage codes and 4 upwards are colours; 0 counts as neither,
                // being the untouched ground.
                codes += v >= 1 && v <= 3 ? 1 : 0;
                colours += v >= 4 ? 1 : 0;
            }
        }
        EXPECT_GT(codes, 10);
        EXPECT_GT(colours, 60 * 60 / 8);
        EXPECT_EQ(Pixel(*encoded, 0, 0), 0);
        EXPECT_TRUE(WriteArtistPng(*encoded, name + "-encoded.png"));
    }
}

TEST_F(CGMAssetTest, RoleAndProjectKindChooseStretchAndEncoding) {
    const zibs::Box page(0, 0, 2000, 1000);
    const zibs::CentredBoxMapping mapping = Mapping(page, zibs::Box(0, 0, 200, 100));
    struct Case {
        int32_t role;
        int32_t kind;
        bool stretched;
        bool encoded; // asked for an encoded target
    };
    // Without a project kind (-1), roles 1, 8 and 10 stretch and role 3 fits, and only role 1
    // ignores the request for encoding. Kind 31 turns encoding off for the four roles tried and
    // makes role 10 fit. Kind 11 turns encoding off for role 8 but leaves role 10 as it was.
    const Case cases[] = {
        {1, -1, true, false},  {8, -1, true, true},  {10, -1, true, true}, {3, -1, false, true},
        {1, 31, true, false},  {8, 31, true, false}, {10, 31, false, false}, {3, 31, false, false},
        {8, 11, true, false},  {10, 11, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "role " << c.role << " kind " << c.kind);
        fPane.fKind = c.kind;
        auto asset = PlacedAsset(c.role, 0, page);
        auto artist = Encoded(200, 100);
        ASSERT_NE(artist, nullptr);
        // The last argument asks for encoding in every case, so a drawing without codes shows that
        // the role or the kind overruled it.
        EXPECT_TRUE(asset->DrawToArtist(*artist, mapping, true));
        const auto drawn = Drawn(*artist, 0);
        const zibs::Box extent = Extent(drawn);
        // Both sides must reach out for a drawing to count as stretched, so one that is merely off
        // centre does not.
        EXPECT_EQ(extent.fLeft < 25 && extent.fRight > 175, c.stretched);
        int32_t codes = 0;
        for (int32_t y = 0; y < 100; ++y) {
            for (int32_t x = 0; x < 200; ++x) codes += Pixel(*artist, x, y) >= 1 && Pixel(*artist, x, y) <= 3;
        }
        EXPECT_EQ(codes > 0, c.encoded);
    }
}

TEST_F(CGMAssetTest, KindTwentyTwoDrawsColouredFillsWhite) {
    const zibs::Box page(0, 0, 1000, 1000);
    const zibs::CentredBoxMapping mapping = Mapping(page, zibs::Box(0, 0, 100, 100));
    // The first pass, with no kind, shows that the picture does have coloured fills; without it
    // the absence of colour in the second pass could mean that nothing coloured was there to begin
    // with.
    for (int32_t kind : {-1, kWhiteOutProjectKind}) {
        SCOPED_TRACE(kind);
        fPane.fKind = kind;
        auto artist = Artist(100, 100);
        artist->FillBox(artist->Bounds(), 1); // dark grey
        // The tree: polygons only, none black.
        PlacedAsset(3, 2, page)->DrawToArtist(*artist, mapping, false);
        int32_t coloured = 0;
        for (int32_t y = 0; y < 100; ++y) {
            for (int32_t x = 0; x < 100; ++x) {
                const MMColorEntry& e = artist->Colors()[Pixel(*artist, x, y)];
                // Equal channels mean grey or white. The ground at entry 1 is (17, 17, 17), so it
                // never counts as coloured.
                coloured += e.red != e.green || e.green != e.blue ? 1 : 0;
            }
        }
        EXPECT_EQ(coloured > 0, kind != kWhiteOutProjectKind);
    }
}

TEST_F(CGMAssetTest, PatternTilesStartAtTheBoxCornerOrInsideAFrame) {
    // Scale 0.1: tiles of 150 pixels; a 400 x 300 box takes 3 columns and 2
    // rows, the last ones cut by the box.
    const zibs::Box page(0, 0, 4000, 3000);
    const zibs::CentredBoxMapping mapping = Mapping(page, zibs::Box(0, 0, 400, 300));
    CountingTask task;
    MMBusyTaskList::Global().Add(&task);
    const int32_t house = 1;
    // Fitted into a 150-pixel tile, the picture keeps its aspect ratio,
    // centred: where its first tile's drawing starts.
    size_t length = 0;
    const uint8_t* data = fVectors->Picture(house, length);
    ASSERT_NE(data, nullptr);
    CGMParser parser;
    ASSERT_TRUE(parser.Parse(data, length));
    const double w = parser.Bounds().x2 - parser.Bounds().x1;
    const double h = parser.Bounds().y2 - parser.Bounds().y1;
    const double side = std::max(w, h);
    // The longer side fills the tile and the shorter one is centred. A picture of 3 by 4 is 112.5
    // pixels wide in a tile of 150, so left is 18.75 and top is 0.
    const double left = (150 - 150 * w / side) / 2;
    const double top = (150 - 150 * h / side) / 2;
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed);
        CGMAsset frame(kFrameRole);
        // The unframed pass still supplies a frame asset, but an empty one. It must count as no
        // frame, with no inset.
        frame.SetPicture(framed ? 0 : -1);
        fPane.fFrame = &frame;
        // The counter runs on across drawings, so it starts again for each pass.
        task.fSteps = 0;
        auto asset = PlacedAsset(kPatternRole, house, page);
        auto artist = Artist(400, 300);
        EXPECT_TRUE(asset->DrawToArtist(*artist, mapping, true));
        // One step for each tile, 3 x 2 = 6. The inset leaves the number unchanged: the 396 x 296
        // pixels inside the frame still need three columns and two rows.
        EXPECT_EQ(task.fSteps, 6);
        const auto drawn = Drawn(*artist, kBackground);
        // The first tile starts at the box's corner (inside the frame).
        const int32_t inset = framed ? 2 : 0;
        const zibs::Box first = Extent(drawn);
        EXPECT_NEAR(first.fLeft, inset + left, 2);
        EXPECT_NEAR(first.fTop, inset + top, 2);
        // With a frame, the two leftmost columns and two topmost rows must stay bare; without one
        // the inset is 0 and nothing is checked here.
        for (int32_t i = 0; i < inset; ++i) {
            for (int32_t y = 0; y < 300; ++y) EXPECT_FALSE(drawn[y][i]) << i << "," << y;
            for (int32_t x = 0; x < 400; ++x) EXPECT_FALSE(drawn[i][x]) << x << "," << i;
        }
        // The third column starts at 300 (+ inset): its house is drawn.
        const zibs::Box third = Extent([&] {
            auto part = drawn;
            // Blanks the first two tile columns, so that the extent begins with the third column's
            // drawing. If that column were missing, Extent would return its huge starting value
            // and the check below would fail.
            for (auto& row : part) std::fill(row.begin(), row.begin() + 300 + inset, false);
            return part;
        }());
        EXPECT_LE(third.fLeft, 300 + inset + 20);
        EXPECT_TRUE(WriteArtistPng(*artist, fOut + (framed ? "pattern-framed.png" : "pattern.png")));
        // The frame is local to this pass, so the page must stop pointing at it before the pass
        // ends.
        fPane.fFrame = nullptr;
    }
    MMBusyTaskList::Global().Remove(&task);
}

// On an artist an empty asset reports false from both drawing calls and leaves the background
// untouched.
TEST_F(CGMAssetTest, EmptyAssetsDrawNothing) {
    auto asset = PlacedAsset(3, -1, zibs::Box(0, 0, 100, 100));
    auto artist = Artist(10, 10);
    EXPECT_FALSE(asset->DrawToArtist(*artist, Mapping(asset->Box(), zibs::Box(0, 0, 10, 10)), false));
    EXPECT_FALSE(asset->DrawFitted(*artist));
    EXPECT_EQ(Count(Drawn(*artist, kBackground)), 0);
}

TEST_F(CGMAssetTest, PrintingDrawsIntoTheContextInsideItsClip) {
    const std::vector<MMColorEntry> colors = Colors();
    std::vector<uint8_t> pixels(200 * 100, kBackground);
    // The context draws straight into the pixels vector, one byte per pixel in rows of 200 bytes,
    // so results are read from the vector without copying. The vector must outlive the context and
    // must not be resized.
    auto dc = plat::DrawContext::ForPixels(plat::PixelImage{pixels.data(), 200, 100, 200, 8}, colors.data());
    ASSERT_NE(dc, nullptr);
    const zibs::Box page(0, 0, 2000, 1000);
    const zibs::CentredBoxMapping mapping = Mapping(page, zibs::Box(0, 0, 200, 100));
    // Stretched over the whole box: it reaches the left and right edges.
    auto asset = PlacedAsset(1, 1, page);
    EXPECT_TRUE(asset->Draw(*dc, mapping));
    int32_t drawnLeft = 0;
    int32_t drawnRight = 0;
    for (int32_t y = 0; y < 100; ++y) {
        // Columns 12 and 187 lie equally far from the two edges. A fitted picture in this wide box
        // would reach neither, so drawn pixels in both show the stretching.
        drawnLeft += pixels[y * 200 + 12] != kBackground;
        drawnRight += pixels[y * 200 + 187] != kBackground;
    }
    EXPECT_GT(drawnLeft, 0);
    EXPECT_GT(drawnRight, 0);
    // Tiles through the context; an empty asset draws nothing.
    std::fill(pixels.begin(), pixels.end(), kBackground);
    EXPECT_TRUE(PlacedAsset(kPatternRole, 1, page)->Draw(*dc, Mapping(page, zibs::Box(0, 0, 200, 100))));
    // A tenth of the 20000 pixels, which a single small drawing in one corner would hardly reach.
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v != kBackground; }), 2000);
    std::fill(pixels.begin(), pixels.end(), kBackground);
    // Printing an empty asset counts as success, unlike DrawToArtist, which returns false for one.
    // The pixel count below shows that nothing was drawn.
    EXPECT_TRUE(PlacedAsset(3, -1, page)->Draw(*dc, mapping));
    EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v != kBackground; }), 0);
}

// The pattern's lengths are thousandths of an inch on the page's own units
// (the viewer draws received cards with the same rule).
TEST(CGMAssetLengthTest, ThousandthsOfAnInchOnThePagesUnits) {
    // The rule is thousandths * units / 1000, so 1500 at 100 units to the inch gives 150. The
    // other rows are its limits: 1 at 10 would be 0.01 but gives 1 and not 0, zero or negative
    // units return the length unchanged, and a result beyond 32 bits stops at INT32_MAX.
    const struct {
        int32_t thousandths;
        int64_t unitsPerInch;
        int32_t want;
    } cases[] = {{1500, 1000, 1500}, {1500, 100, 150}, {20, 100, 2}, {1, 10, 1},
                 {1500, 0, 1500},    {1500, -5, 1500}, {1500, int64_t{1} << 40, INT32_MAX}};
    for (const auto& c : cases) {
        EXPECT_EQ(CGMAsset::LengthOnPage(c.thousandths, c.unitsPerInch), c.want) << c.thousandths << " " << c.unitsPerInch;
    }
}

} // namespace
} // namespace tavik

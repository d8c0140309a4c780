/*
 * Checks a source artist whose pixels 0 to 3 act as codes when shading is asked for: 1, 2 and 3
 * darken what lies beneath and 0 leaves it alone, while other values are plain colours. The tests
 * build one-row pictures, copy them onto a filled destination and compare the resulting colour
 * indexes. The strength of the shades comes from a tint, set directly or looked up by picture
 * number in a script table that the test opens first. The last test covers the agent that holds
 * the artist it creates.
 */
#include "tavik/clipart/EncodedArtist.h"

#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMResourceCollection.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

// Grey everywhere except: 10 the destination colour (200, 100, 50); 12, 13
// and 14 that colour times 128, 192 and 64 / 256, each in a cell of the
// matcher's grid of its own.
std::vector<MMColorEntry> Colors() {
    std::vector<MMColorEntry> colors(kColorTableEntries, MMColorEntry{128, 128, 128, 0});
    // Takes red first, while MMColorEntry is filled blue first, hence the turned order.
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) { colors[i] = MMColorEntry{b, g, r, 0}; };
    set(10, 200, 100, 50);
    set(12, 100, 50, 25);
    set(13, 150, 75, 37);
    set(14, 50, 25, 12);
    set(40, 0, 200, 0);
    set(41, 0, 0, 200);
    return colors;
}

std::unique_ptr<EncodedArtist> Encoded(std::initializer_list<uint8_t> row) {
    const std::vector<MMColorEntry> colors = Colors();
    auto artist = EncodedArtist::Create(MMShortBox{0, 0, static_cast<int16_t>(row.size()), 1}, colors.data(), false);
    EXPECT_NE(artist, nullptr);
    int16_t x = 0;
    for (uint8_t v : row) artist->SetPixel(MMShortPoint{x++, 0}, v);
    return artist;
}

std::unique_ptr<MMArtist> Destination(int16_t width, int16_t height, uint8_t fill) {
    const std::vector<MMColorEntry> colors = Colors();
    auto artist = MMArtist::Create(MMShortBox{0, 0, width, height}, colors.data(), false);
    EXPECT_NE(artist, nullptr);
    artist->FillBox(MMShortBox{0, 0, width, height}, fill);
    return artist;
}

std::vector<uint8_t> Row(const MMArtist& artist, int32_t y) {
    std::vector<uint8_t> row;
    for (int32_t x = 0; x < artist.PixelMap().width; ++x) row.push_back(*artist.PixelMap().PixelAddress(x, y));
    return row;
}

TEST(EncodedArtist, TintGivesTheShadeMultipliers) {
    auto artist = Encoded({0});
    const struct {
        uint8_t tint;
        uint8_t shades[3];
    } cases[] = {{0, {192, 128, 64}}, {255, {255, 255, 255}}, {100, {217, 178, 139}}};
    // The first row skips SetTint, so it checks the tint a new artist starts with. The expected
    // values fit base + tint * (256 - base) / 256, rounded down, with bases 192, 128 and 64: for
    // tint 100 that is 192 + 25 = 217, 128 + 50 = 178 and 64 + 75 = 139.
    for (const auto& c : cases) {
        if (c.tint != 0) artist->SetTint(c.tint, c.tint, c.tint);
        for (int32_t code = 1; code <= 3; ++code) {
            EXPECT_EQ(artist->ShadeColour(code).red, c.shades[code - 1]) << int(c.tint) << " code " << code;
            EXPECT_EQ(artist->ShadeColour(code).blue, c.shades[code - 1]);
        }
    }
    artist->SetTint(0, 100, 255); // blue, green, red
    EXPECT_EQ(artist->ShadeColour(1).blue, 192);
    EXPECT_EQ(artist->ShadeColour(1).green, 217);
    EXPECT_EQ(artist->ShadeColour(1).red, 255);
}

TEST(EncodedArtist, CodesShadeTheDestinationAndColoursCopy) {
    const struct {
        const char* name;
        bool shade;
        const uint8_t* map;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"shaded", true, nullptr, {13, 12, 14, 10, 40}},
        {"opaque copy without the shade code", false, nullptr, {1, 2, 3, 0, 40}},
    };
    // Code 1 over (200, 100, 50) at 192 / 256 gives (150, 75, 37), which is entry 13. Codes 2 and
    // 3 reach 12 and 14 the same way, 0 leaves 10 and colour 40 is copied.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Encoded({1, 2, 3, 0, 40});
        auto destination = Destination(5, 1, 10);
        source->CopyShadeCoded(*destination, MMShortPoint{0, 0}, c.shade, c.map);
        EXPECT_EQ(Row(*destination, 0), c.expected);
    }
    // A colour map applies to colours only.
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
    map[40] = 41;
    // Mapped as well to show that shade codes bypass the map: the second pixel still comes out as
    // 12, not 99.
    map[2] = 99;
    auto source = Encoded({1, 2, 3, 0, 40});
    auto destination = Destination(5, 1, 10);
    source->CopyShadeCoded(*destination, MMShortPoint{0, 0}, true, map);
    EXPECT_EQ(Row(*destination, 0), (std::vector<uint8_t>{13, 12, 14, 10, 41}));
}

TEST(EncodedArtist, CopiesOnlyWhatTheDestinationClipShows) {
    auto source = Encoded({40, 41, 10});
    auto destination = Destination(6, 2, 5);
    destination->PushClip(MMShortBox{2, 0, 6, 2});
    // The source pixels land at x = 1, 2 and 3. The clip begins at 2, so 40 is cut off while 41
    // and 10 arrive.
    source->CopyShadeCoded(*destination, MMShortPoint{1, 1}, true, nullptr);
    destination->PopClip();
    EXPECT_EQ(Row(*destination, 0), (std::vector<uint8_t>{5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(Row(*destination, 1), (std::vector<uint8_t>{5, 5, 41, 10, 5, 5}));
    // Off the left edge: the copy starts from the first pixel that shows.
    auto left = Destination(3, 1, 5);
    source->CopyShadeCoded(*left, MMShortPoint{-2, 0}, true, nullptr);
    EXPECT_EQ(Row(*left, 0), (std::vector<uint8_t>{10, 5, 5}));
    // Wholly outside: nothing.
    source->CopyShadeCoded(*left, MMShortPoint{3, 0}, true, nullptr);
    // The 10 is left from the copy before, so a stray write at any of the three pixels would show.
    EXPECT_EQ(Row(*left, 0), (std::vector<uint8_t>{10, 5, 5}));
}

class EncodedArtistTint : public taviktest::TempFolder {
protected:
    void TearDown() override {
        // The script file lies in the temporary folder, so it is closed before the base class
        // tears the folder down.
        MMScriptLoader::CloseAll();
        TempFolder::TearDown();
    }
};

TEST_F(EncodedArtistTint, ThePicturesTintComesFromTheTintTableAndTheLastPairWins) {
    std::vector<uint8_t> rows;
    // Picture and tint rows both come to ten bytes, padded with zeros, so they can share one table
    // of fixed row size. A tint row belongs to the picture row before it.
    auto picture = [&](int32_t index) {
        PutU16(rows, 0);
        PutU32(rows, static_cast<uint32_t>(index));
        PutU32(rows, 0);
    };
    auto tint = [&](uint16_t r, uint16_t g, uint16_t b) {
        PutU16(rows, 1);
        PutU16(rows, r);
        PutU16(rows, g);
        PutU16(rows, b);
        PutU16(rows, 0);
    };
    picture(7);
    tint(255, 255, 255);
    picture(9);
    tint(0x1FF, 0, 0); // only the low byte counts
    picture(7);
    tint(100, 100, 100);
    // Empty texts fill the slots below kTintTable so that the table lands at that index.
    std::vector<std::vector<uint8_t>> entries(kTintTable, BuildScriptText(""));
    entries.push_back(BuildScriptEntry(kTintTableRowBytes, rows, ""));
    ASSERT_TRUE(WriteFirstGenFile(fFolder, "gvt.mms", kFirstGenScriptKind, 0, entries));
    ASSERT_TRUE(MMScriptLoader::Open(fFolder, "gvt.mms"));

    auto artist = Encoded({0});
    artist->SetTintForPicture(7);
    // 217 comes from the last pair for picture 7 (tint 100); the first pair would give 255.
    EXPECT_EQ(artist->ShadeColour(1).red, 217);
    artist->SetTintForPicture(9);
    EXPECT_EQ(artist->ShadeColour(1).red, 255);
    EXPECT_EQ(artist->ShadeColour(1).green, 192);
    artist->SetTintForPicture(8); // not in the table: the tint stays
    EXPECT_EQ(artist->ShadeColour(1).red, 255);
}

TEST(EncodedArtistAgent, HoldsOneFilledArtist) {
    const std::vector<MMColorEntry> colors = Colors();
    EncodedArtistAgent agent;
    EncodedArtist* artist = agent.CreateFilled(MMShortPoint{4, 3}, 7, colors.data(), true);
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(agent.Artist(), artist);
    EXPECT_EQ(artist->Bounds(), (MMShortBox{0, 0, 4, 3}));
    for (int y = 0; y < 3; ++y) EXPECT_EQ(Row(*artist, y), (std::vector<uint8_t>{7, 7, 7, 7}));
    agent.Release();
    EXPECT_EQ(agent.Artist(), nullptr);
    // A width of zero is refused with null, and the agent stays empty.
    EXPECT_EQ(agent.CreateFilled(MMShortPoint{0, 3}, 7, colors.data(), false), nullptr);
    EXPECT_EQ(agent.Artist(), nullptr);
}

} // namespace
} // namespace tavik

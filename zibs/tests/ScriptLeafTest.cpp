/*
 * Checks, against built sample files and small files written byte by byte, that script leaves
 * return the stored values and fall back to neutral ones when data is missing or out of range. A
 * leaf is made from an ID alone and finds its bytes through the open ScriptLoader, so a loader
 * must be alive while leaves are read. The fixture tests assemble entries as bytes, let Write wrap
 * them in a file and open it, then read them back. The Macintosh text and font cache tests at the
 * end use no loader.
 */
#include "zibs/ScriptLeaf.h"

#include "platform/Folders.h"
#include "zibs/ScriptText.h"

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

// The sample's leaves by index (data/zibs/sample.manifest).
enum : uint16_t { kScene, kTitle, kButtonPicture, kGreeting, kGreetingText, kFace, kRed, kSelector, kWave };

// Holds both samples to the same values. A failed assertion returns only from this helper, so the
// caller still goes on to the next sample, and the trace names the one that failed.
void CheckSample(const char* name) {
    SCOPED_TRACE(name);
    const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
    ASSERT_TRUE(fs::exists(folder + name)) << "build the target disc first";
    // Must stay in scope for the whole check: the leaves below hold no reference to it, and
    // without it they would read as empty.
    std::unique_ptr<ScriptLoader> loader = ScriptLoader::Open(UUDirectory(folder.c_str()), name);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->File().MacScript(), 0);

    const SceneLeaf scene(MakeLeafID(0, kScene));
    EXPECT_EQ(scene.Kind(), 7);
    ASSERT_EQ(scene.PictureCount(), 3);
    EXPECT_EQ(scene.Picture(0), MakeLeafID(0, kTitle));
    EXPECT_EQ(scene.Picture(1), MakeLeafID(0, kButtonPicture)); // rows of other tags between
    EXPECT_EQ(scene.Picture(2), kNoLeaf);                       // a reference of -1
    EXPECT_EQ(scene.Picture(3), kNoLeaf);                       // past the list
    EXPECT_EQ(scene.SelectorCount(), 1);
    EXPECT_EQ(scene.Animation(0), MakeLeafID(0, kWave));
    EXPECT_EQ(scene.PointText(0), MakeLeafID(0, kGreeting));
    // The arguments are tag, start row and zero-based occurrence: from row 1 on, the second row of
    // tag 0 is row 5.
    EXPECT_EQ(scene.FindRow(0, 1, 1), 5);
    EXPECT_EQ(scene.FindRow(0, 1, -1), 1); // the start row whatever its tag
    EXPECT_EQ(scene.FindRow(0, 7, -1), -1);
    // Counts from the given start row to the end: from row 3 only row 5 has tag 0, and row 7 lies
    // past the last row.
    EXPECT_EQ(scene.CountRows(0, 3), 1);
    EXPECT_EQ(scene.CountRows(0, 7), 0);

    const PictureLeaf title(scene.Picture(0));
    EXPECT_EQ(title.PictureID(), 200001);
    EXPECT_EQ(title.Position(), Pair(-12, 480));
    EXPECT_EQ(title.Layer(), 20100);
    const PictureLeaf button(scene.Picture(1));
    EXPECT_EQ(button.PictureID(), -1);
    EXPECT_EQ(button.Position(), Pair(100, -200));

    const TextLeaf greeting(scene.PointText(0));
    EXPECT_EQ(greeting.FontSize(), 18);
    EXPECT_EQ(greeting.Anchor(), Pair(320, 240));
    EXPECT_FALSE(greeting.HasFirstStyle());
    EXPECT_EQ(greeting.FirstStyle(), 0);
    EXPECT_EQ(greeting.SecondStyle(), 65537); // two words, the low one first
    EXPECT_EQ(greeting.LabelNumber(), 4);
    // Macintosh texts arrive converted: e acute, and 129 for a character
    // without counterpart.
    EXPECT_EQ(LoadScriptText(greeting.TextList()), "Caf\xE9 au lait \x81");
    EXPECT_EQ(StringListLeaf(greeting.TextList()).StringAt(1), "second");
    EXPECT_EQ(StringListLeaf(greeting.TextList()).StringAt(2), "");
    EXPECT_EQ(LoadScriptText(greeting.FaceList()), "Sans");
    const ColorLeaf red(greeting.Color());
    EXPECT_EQ(red.Red(), 255);
    EXPECT_EQ(red.Blue(), 32);

    const SelectorLeaf selector(scene.Selector(0));
    EXPECT_EQ(selector.ChoiceTag(), SelectorLeaf::kPopUp);
    EXPECT_EQ(selector.ChoiceLeaf(), MakeLeafID(0, kGreeting));
    EXPECT_EQ(selector.FindRowBox(9, 0, 0), Box(-1, 2, -3, 4));
    EXPECT_EQ(selector.FindRowString(4, 0, 0), "pop-up");

    // Missing rows read as neutral values.
    const AnimationLeaf wave(scene.Animation(0));
    EXPECT_EQ(wave.Script(), kNoLeaf);
    // Too large for 16 bits, so this also covers a negative value spread over two words.
    EXPECT_EQ(wave.Layer(), -70000);
    EXPECT_EQ(wave.FindRowBox(7, 0, 0), Box(0, 0, 0, 0));
    EXPECT_EQ(wave.FindRowPoint(7, 0, 0), Pair(0, 0));
    EXPECT_EQ(wave.FindRowString(7, 0, 0), "");
    EXPECT_EQ(wave.FindRowResourceID(7, 0, 0), kNoLeaf);
    EXPECT_EQ(wave.FindRowByte(7, 0, 0), 0);
}

TEST(ScriptLeaf, ReadsTheSampleInBothByteOrders) {
    CheckSample("Sample.mms");
    CheckSample("Sample-MM.mms");
    // No loader is left registered: the leaves read as empty.
    EXPECT_EQ(SceneLeaf(MakeLeafID(0, kScene)).RowCount(), 0);
}

// A hand-made little-endian file straight from the layout, one entry per
// byte block, with the given index table.
class LeafFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char folder[] = "/tmp/zibsleafXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = std::string(folder) + "/";
    }
    void TearDown() override {
        // Closes the loader before its file is deleted, and keeps file number 9 from staying
        // registered into the next test.
        fLoader.reset();
        fs::remove_all(fFolder);
    }

    static void U16(std::vector<uint8_t>& b, uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void U32(std::vector<uint8_t>& b, uint32_t v) {
        U16(b, v & 0xFFFF);
        U16(b, v >> 16);
    }

    // Lays out header, offset table, version, index table, a second table of plain indexes and
    // then the entries, and opens the result. Entries without a value in the index list map to
    // themselves. If the file can't be created, fLoader stays null, so tests assert on it before
    // reading.
    void Write(const std::vector<std::vector<uint8_t>>& entries, const std::vector<uint16_t>& index,
               uint16_t version = 7) {
        std::vector<uint8_t> b(16, 0);
        std::memcpy(b.data(), "ZURO 3 Script", 13);
        b.push_back('I');
        b.push_back('I');
        U16(b, 3);
        U32(b, 0);
        U16(b, 9); // file number
        U32(b, 0);
        U32(b, 0);
        const auto n = static_cast<uint32_t>(entries.size());
        U16(b, n);
        // Remembers where the offset table starts; its values are known only once the entries are
        // appended, so zeros hold the place until then.
        const size_t offsets = b.size();
        // One offset more than there are entries: the last one marks the end of the file and so
        // bounds the last entry.
        for (uint32_t i = 0; i <= n; ++i) U32(b, 0);
        U16(b, version);
        U16(b, 0xFFFF);
        U16(b, 0);
        for (uint32_t i = 0; i < n; ++i) U16(b, i < index.size() ? index[i] : i);
        for (uint32_t i = 0; i < n; ++i) U16(b, i);
        for (uint32_t i = 0; i <= n; ++i) {
            const auto at = static_cast<uint32_t>(b.size());
            // Copies in the host's byte order, which matches U16 and U32 on a little-endian host.
            std::memcpy(b.data() + offsets + 4 * i, &at, 4);
            if (i < n) b.insert(b.end(), entries[i].begin(), entries[i].end());
        }
        std::FILE* file = std::fopen((fFolder + "f.mms").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(b.data(), 1, b.size(), file);
        std::fclose(file);
        fLoader = ScriptLoader::Open(UUDirectory(fFolder.c_str()), "f.mms");
    }

    // One typed row: tag, then the value words.
    static void Row(std::vector<uint8_t>& b, uint16_t tag, std::vector<uint16_t> words) {
        // Pads to four words, so a row always takes 10 bytes with its tag; a longer list would be
        // cut.
        words.resize(4, 0);
        U16(b, tag);
        for (uint16_t w : words) U16(b, w);
    }

    std::string fFolder;
    std::unique_ptr<ScriptLoader> fLoader;
};

TEST_F(LeafFixture, OffsetsAndReferencesOutsideReadAsNeutral) {
    std::vector<uint8_t> typed;
    // The row count comes first. Five rows of 10 bytes follow, so the string pool starts at byte
    // 54 of the entry, and the string offsets count from there.
    U32(typed, 5);
    Row(typed, 0, {0, 0});      // string at offset 0: "ok"
    Row(typed, 0, {3, 0});      // offset 3: "tail" has no NUL inside the pool
    Row(typed, 0, {100, 0});    // beyond the pool
    Row(typed, 1, {3});         // reference 3 lies beyond the table (N = 3)
    Row(typed, 1, {1});         // reference 1 maps to index 7: none
    typed.insert(typed.end(), {'o', 'k', 0, 't', 'a', 'i', 'l'});
    std::vector<uint8_t> tooMany;
    // Claims 1000 rows where only one follows; the leaf must come out empty rather than read
    // beyond its entry.
    U32(tooMany, 1000);
    Row(tooMany, 0, {1});
    std::vector<uint8_t> negative;
    // This count is -1 when read as signed.
    U32(negative, 0xFFFFFFFFu);
    Write({typed, tooMany, negative}, {0, 7, 1});
    ASSERT_NE(fLoader, nullptr);

    // The 9 is the file number that Write puts in the header.
    const TypedLeaf leaf(MakeLeafID(9, 0), 1);
    ASSERT_EQ(leaf.RowCount(), 5);
    EXPECT_EQ(leaf.FindRowString(0, 0, 0), "ok");
    EXPECT_EQ(leaf.FindRowString(0, 0, 1), "");
    EXPECT_EQ(leaf.FindRowString(0, 0, 2), "");
    EXPECT_EQ(leaf.FindRowResourceID(1, 0, 0), kNoLeaf);
    EXPECT_EQ(leaf.FindRowResourceID(1, 0, 1), kNoLeaf);
    EXPECT_EQ(StringListLeaf(MakeLeafID(9, 0)).StringAt(0), ""); // 4-byte rows over the same bytes stay inside the entry
    EXPECT_EQ(TypedLeaf(MakeLeafID(9, 1), 1).RowCount(), 0);
    EXPECT_EQ(TypedLeaf(MakeLeafID(9, 2), 1).RowCount(), 0);
    EXPECT_EQ(TypedLeaf(MakeLeafID(9, 3), 1).RowCount(), 0);  // no such entry
    EXPECT_EQ(TypedLeaf(MakeLeafID(8, 0), 1).RowCount(), 0);  // no such file
    EXPECT_EQ(TypedLeaf(kNoLeaf, 1).RowCount(), 0);
}

TEST_F(LeafFixture, OtherVersionsAreRefused) {
    std::vector<uint8_t> entry;
    U32(entry, 0);
    // Version 9 instead of the default 7, which the test above opens successfully.
    Write({entry}, {0}, 9);
    EXPECT_EQ(fLoader, nullptr);
}

TEST(MacToWindowsText, MapsEveryByte) {
    // The high half is a permutation onto 1252 except the 28 bytes that
    // have no counterpart (129), and 0xB6 and 0xDB, which take the places of
    // 0xF0 and 0xA4.
    int unmapped = 0;
    // Marks the results already produced, so two bytes that convert to the same character are
    // caught.
    bool seen[256] = {};
    for (int b = 0; b < 256; ++b) {
        const uint8_t w = MacToWindowsByte(static_cast<uint8_t>(b));
        if (b < 128) {
            EXPECT_EQ(w, b);
        }
        // 129 stands for every byte without a counterpart, so it may repeat and is counted
        // instead. With 26 of those, the other 230 bytes must all give different results.
        if (w == 129) {
            ++unmapped;
        } else {
            EXPECT_FALSE(seen[w]) << b;
            seen[w] = true;
        }
    }
    EXPECT_EQ(unmapped, 26);
    EXPECT_EQ(MacToWindowsByte(0xB6), 0xF0);
    EXPECT_EQ(MacToWindowsByte(0xDB), 0xA4);
    EXPECT_EQ(MacToWindowsByte(0x8E), 0xE9);
    EXPECT_EQ(MacToWindowsByte(0xD5), 0x92);
    // Converted text is cut at 256 characters.
    EXPECT_EQ(MacToWindowsText(std::string(300, 'a')).size(), 256u);
    // The explicit length keeps the NUL inside the string; conversion stops there and drops the
    // "b".
    EXPECT_EQ(MacToWindowsText(std::string("a\0b", 3)), "a");
}

TEST(FontCache, OneFontPerFaceAndSizeAndBounded) {
    FontCache cache;
    EXPECT_EQ(cache.Find("", 12), nullptr);
    EXPECT_EQ(cache.Find(nullptr, 12), nullptr);
    MMSystemFont* sans = cache.Find("Sans", 12);
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(cache.Find("Sans", 12), sans);
    EXPECT_NE(cache.Find("Sans", 13), sans);
    // Sizes 12 and 13 are already cached, so each new size from 14 on adds one font until the
    // cache is full.
    for (int16_t size = 14; cache.Count() < FontCache::kMaxFonts; ++size) cache.Find("Sans", size);
    // A full cache refuses a new font instead of dropping an old one, so the earlier pointer is
    // still found afterwards.
    EXPECT_EQ(cache.Find("Serif", 12), nullptr);
    EXPECT_EQ(cache.Find("Sans", 12), sans);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
}

} // namespace
} // namespace zibs

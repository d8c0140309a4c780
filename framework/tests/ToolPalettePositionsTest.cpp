#include "framework/ToolPalettePositions.h"

#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundManager.h"
#include "engine/MMStage.h"
#include "foundation/MMThreadScheduler.h"
#include "foundation/UURegistryKey.h"
#include "framework/tests/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kEditionKey[] = "Software\\Maker\\Program\\1.0";
const char kSubKey[] = "Software\\Maker\\Program\\1.0\\ToolPalettes";

// The design layout table's default palette corner.
constexpr int16_t kDefaultX = 610;
constexpr int16_t kDefaultY = 40;

// A script file of number 0 whose entry 16 is a one-row design layout table
// with the default corner at byte column 20; the entries before it are
// one-row tables of zeros.
bool WriteLayoutFile(const UUDirectory& directory, const char* name) {
    constexpr int32_t kEntries = 17;
    constexpr uint16_t kRowWidth = 40;
    MMScriptFile file;
    if (!file.Create(directory, name, kEntries, 0)) return false;
    if (!(file.SetMacScript(MMScriptFile::kNoMacScript) && file.SetFormatCount(1) &&
          file.SetFormatWidth(0, kRowWidth))) {
        return false;
    }
    for (int32_t i = 0; i < kEntries; ++i) {
        if (!(file.SetRowCount(i, 1) && file.SetEntryFormat(i, 0))) return false;
    }
    if (!file.RewriteHeader()) return false;
    UURandomAccessStream& stream = file.Stream();
    for (int32_t i = 0; i < kEntries; ++i) {
        std::vector<uint8_t> row(kRowWidth, 0);
        if (i == ToolPalettePositions::kLayoutTableID) {
            const int32_t c = ToolPalettePositions::kDefaultPointColumn;
            row[c] = static_cast<uint8_t>(kDefaultX & 0xFF);
            row[c + 1] = static_cast<uint8_t>(kDefaultX >> 8);
            row[c + 2] = static_cast<uint8_t>(kDefaultY & 0xFF);
            row[c + 3] = static_cast<uint8_t>(kDefaultY >> 8);
        }
        if (!file.SetEntryOffset(i, static_cast<uint32_t>(stream.Tell()))) return false;
        stream.WriteBytes(row.data(), static_cast<int32_t>(row.size()));
    }
    return file.SetEndOffset() && file.CloseWithChecksum(true);
}

// An 800 x 600 stage without thread, the design layout table and the settings
// store in folders of the test.
class ToolPalettePositionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("PC_SOUND_OUTPUT", "none", 1);
        setenv("PC_CONFIG_HOME", (fRoot.Path() + "config").c_str(), 1);
        const UUDirectory directory(fRoot.Path().c_str());
        ASSERT_TRUE(WriteLayoutFile(directory, "layout.mms"));
        ASSERT_NE(MMScriptLoader::Open(directory, "layout.mms"), nullptr);
        fStage = std::make_unique<MMStage>(nullptr, UUBox(100, 50, 900, 650), 32, UUOwned<MMSoundManager>(),
                                           UUOwned<MMTopEnclosure>(), UUOwned<MMThreadScheduler>(),
                                           UUOwned<MMStageCursors>(), MMStage::ThreadMode::kWithoutThreadForTesting);
        ASSERT_TRUE(fStage->HasOffscreen());
        // The limit is the top enclosure's bounds, which start at (0, 0),
        // not the stage's box in the window.
        ASSERT_EQ(fStage->TopEnclosure()->Bounds(), UUBox(0, 0, 800, 600));
    }
    void TearDown() override {
        fStage.reset();
        MMDeleteAllScriptLoaders();
        unsetenv("PC_CONFIG_HOME");
        unsetenv("PC_SOUND_OUTPUT");
    }

    // The sub-key as another part of the program sees it.
    static UURegistryKey Key() { return UURegistryKey(UURegistryRoot::kLocalMachine, kSubKey); }

    frameworktest::TempFolder fRoot;
    std::unique_ptr<MMStage> fStage;
};

// Stored points replace the default only in pairs, and every point is pulled
// inside the stage so that the whole palette lies on it.
TEST_F(ToolPalettePositionsTest, PositionTakesStoredPairsAndKeepsPalettesOnTheStage) {
    ToolPalettePositions positions(kEditionKey);
    positions.SetStage(fStage.get());
    const UUDelta size(150, 100); // limit box: (0, 0) to (650, 500)

    struct Case {
        const char* what;
        bool storeX;
        bool storeY;
        int32_t x;
        int32_t y;
        UUPoint expected;
    };
    const Case cases[] = {
        {"nothing stored: the default", false, false, 0, 0, UUPoint(kDefaultX, kDefaultY)},
        {"a stored pair", true, true, 200, 300, UUPoint(200, 300)},
        {"x without y: the default for both", true, false, 200, 300, UUPoint(kDefaultX, kDefaultY)},
        {"y without x: the default for both", false, true, 200, 300, UUPoint(kDefaultX, kDefaultY)},
        {"saved on a larger display", true, true, 1500, 900, UUPoint(650, 500)},
        {"right and bottom edges meet the stage's", true, true, 650, 500, UUPoint(650, 500)},
        {"off the top left", true, true, -40, -1, UUPoint(0, 0)},
        {"one coordinate outside", true, true, 20, 700, UUPoint(20, 500)},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const std::string xName = "asset" + std::to_string(n) + "x";
        const std::string yName = "asset" + std::to_string(n) + "y";
        if (c.storeX) {
            ASSERT_TRUE(Key().SetNumber(xName.c_str(), static_cast<uint32_t>(c.x)));
        }
        if (c.storeY) {
            ASSERT_TRUE(Key().SetNumber(yName.c_str(), static_cast<uint32_t>(c.y)));
        }
        EXPECT_EQ(positions.Position(n, size), c.expected);
    }

    // The default point is limited too: a wide palette moves left.
    EXPECT_EQ(positions.Position(99, UUDelta(300, 100)), UUPoint(500, kDefaultY));
    // A palette larger than the stage keeps to its left and top edges.
    EXPECT_EQ(positions.Position(99, UUDelta(1000, 700)), UUPoint(0, 0));
}

// Values of another type are not positions (the store keeps types apart).
TEST_F(ToolPalettePositionsTest, OnlyNumbersArePositions) {
    ToolPalettePositions positions(kEditionKey);
    positions.SetStage(fStage.get());
    ASSERT_TRUE(Key().SetString("asset4x", "100"));
    ASSERT_TRUE(Key().SetNumber("asset4y", 100));
    EXPECT_EQ(positions.Position(4, UUDelta(10, 10)), UUPoint(kDefaultX, kDefaultY));
    const uint8_t bytes[4] = {100, 0, 0, 0};
    ASSERT_TRUE(Key().SetBinary("asset4x", bytes, sizeof bytes));
    EXPECT_EQ(positions.Position(4, UUDelta(10, 10)), UUPoint(kDefaultX, kDefaultY));
}

// Saving limits the point first and writes both numbers into the sub-key,
// where the next Position finds them.
TEST_F(ToolPalettePositionsTest, SavePositionWritesTheLimitedPointIntoTheSubKey) {
    ToolPalettePositions positions(kEditionKey);
    positions.SetStage(fStage.get());
    positions.SavePosition(7, UUPoint(790, -5), UUDelta(150, 100));
    uint32_t x = 0;
    uint32_t y = 0;
    EXPECT_TRUE(Key().GetNumber("asset7x", 0, x));
    EXPECT_TRUE(Key().GetNumber("asset7y", 0, y));
    EXPECT_EQ(x, 650u);
    EXPECT_EQ(y, 0u);
    EXPECT_EQ(positions.Position(7, UUDelta(150, 100)), UUPoint(650, 0));
    // Nothing went into the edition's own key.
    UURegistryKey edition(UURegistryRoot::kLocalMachine, kEditionKey);
    EXPECT_FALSE(edition.GetNumber("asset7x", 0, x));

    // Another store object (the next run of the program) reads the same.
    ToolPalettePositions later(kEditionKey);
    later.SetStage(fStage.get());
    EXPECT_EQ(later.Position(7, UUDelta(150, 100)), UUPoint(650, 0));
}

// Without a stage nothing is limited; with a store that cannot be opened
// every position is the default and nothing is saved.
TEST_F(ToolPalettePositionsTest, WithoutStageOrStore) {
    ToolPalettePositions positions(kEditionKey);
    positions.SavePosition(1, UUPoint(5000, 4000), UUDelta(150, 100));
    EXPECT_EQ(positions.Position(1, UUDelta(150, 100)), UUPoint(5000, 4000));

    std::ofstream(fRoot.Path() + "blocked") << "a file, not a folder";
    setenv("PC_CONFIG_HOME", (fRoot.Path() + "blocked").c_str(), 1);
    ToolPalettePositions closed(kEditionKey);
    closed.SetStage(fStage.get());
    closed.SavePosition(2, UUPoint(10, 10), UUDelta(150, 100));
    EXPECT_EQ(closed.Position(2, UUDelta(150, 100)), UUPoint(kDefaultX, kDefaultY));
    EXPECT_EQ(closed.Position(1, UUDelta(150, 100)), UUPoint(kDefaultX, kDefaultY));
}

} // namespace

// zibs-script-pack and zibs-clipart-pack run as the build runs them: data
// leaves of 2-, 8- and 14-byte rows, entries placed by number, leaf
// references, identifiers and entry numbers inside rows, read back in both
// byte orders through edition Zibs' leaf reader; the manifests the script
// writer refuses, each with a message naming the line; and an SVG picture
// converted into clip-art leaves that draw its colours where it has them.

#include "engine/MMSurface.h"
#include "foundation/UUPath.h"
#include "tools/tests/ToolTestFiles.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/pages/AIAsset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using tooltest::ReadFile;
using tooltest::WriteFile;

class ZibsScriptPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        fWork = tooltest::FreshTestFolder(PC_TEST_WORK_FOLDER);
    }

    // Runs a tool with its arguments quoted; true when it succeeded. Its
    // messages go to fMessages.
    bool Run(const char* tool, const std::vector<std::string>& arguments) {
        std::string command = std::string("'") + tool + "'";
        for (const std::string& argument : arguments) command += " '" + argument + "'";
        command += " 2> '" + (fWork / "messages.txt").string() + "'";
        const int status = std::system(command.c_str());
        fMessages = ReadFile(fWork / "messages.txt");
        return status == 0;
    }

    bool Pack(const std::string& manifest, const std::string& output, bool big = false) {
        WriteFile(fWork / "leaves.manifest", manifest);
        std::vector<std::string> arguments{(fWork / "leaves.manifest").string(), (fWork / output).string()};
        if (big) arguments.push_back("--big-endian");
        return Run(PC_ZIBS_SCRIPT_PACK, arguments);
    }

    fs::path fWork;
    std::string fMessages;
};

constexpr const char kManifest[] = R"(file 3
leaf words data 2
data 7
data -2
data %items
at 5
leaf items data 14
data 65580L 1 2 3 -4 5
leaf points data 8
data -65536L 196608L
leaf rows typed
row 1 id points
row 2 words 9 @items 12L
row 3 leaf words
)";

TEST_F(ZibsScriptPackTest, DataLeavesAndPlacesReadTheSameInBothByteOrders) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const std::string name = big ? "b.mms" : "a.mms";
        ASSERT_TRUE(Pack(kManifest, name, big)) << fMessages;
        std::unique_ptr<zibs::ScriptLoader> loader =
            zibs::ScriptLoader::Open(UUDirectory((fWork.string() + "/").c_str()), name.c_str());
        ASSERT_NE(loader, nullptr);
        ASSERT_EQ(loader->File().EntryCount(), 8); // entries 1 to 4 left empty
        const auto id = [](uint16_t index) { return zibs::MakeLeafID(3, index); };

        const zibs::LeafTable words(id(0), 2);
        ASSERT_EQ(words.RowCount(), 3);
        EXPECT_EQ(words.ShortAt(0, 0), 7);
        EXPECT_EQ(words.ShortAt(1, 0), -2);
        EXPECT_EQ(words.ShortAt(2, 0), 5); // the entry number of "items"
        EXPECT_EQ(zibs::LeafTable(id(2), 2).RowCount(), 0);

        const zibs::LeafTable items(id(5), 14);
        ASSERT_EQ(items.RowCount(), 1);
        EXPECT_EQ(items.LongAt(0, 0), 65580);
        EXPECT_EQ(items.ShortAt(0, 5), -4);
        EXPECT_EQ(items.ShortAt(0, 6), 5);

        const zibs::LeafTable points(id(6), 8);
        EXPECT_EQ(points.LongAt(0, 0), -65536);
        EXPECT_EQ(points.LongAt(0, 2), 196608);

        const zibs::LeafTable rows(id(7), 10);
        EXPECT_EQ(rows.FindRowInt(1, 0, 0), id(6));
        const int32_t row = rows.FindRow(2, 0, 0);
        EXPECT_EQ(rows.ShortAt(row, 1), 9);
        EXPECT_EQ(rows.FindRowResourceID(3, 0, 0), id(0));
        EXPECT_EQ(rows.LongAt(row, 3), 12);
    }
}

TEST_F(ZibsScriptPackTest, RefusesWhatItCannotWrite) {
    struct Case {
        const char* manifest;
        const char* message;
    };
    const Case cases[] = {
        {"leaf a typed\nleaf b typed\nat 1\n", ":3: entry 1 is taken"},
        {"leaf a data 4\ndata 1 2 3\n", ":2: the row is wider than its leaf"},
        {"leaf a data 3\n", ":1: a data row's width is even"},
        {"leaf a typed\ndata 1\n", ":2: data rows belong to data leaves"},
        {"leaf a data 2\nrow 0 short 1\n", ":2: a data leaf takes data rows"},
        {"leaf a data 2\ndata 70000\n", ":2: not a word: 70000"},
        {"leaf a typed\nrow 0 words @b\n", "no leaf named b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        EXPECT_FALSE(Pack(c.manifest, "out.mms"));
        EXPECT_NE(fMessages.find(c.message), std::string::npos) << fMessages;
        EXPECT_FALSE(fs::exists(fWork / "out.mms"));
    }
}

TEST_F(ZibsScriptPackTest, ClipArtLeavesDrawThePicture) {
    // A red square on the left, a blue outlined triangle on the right.
    WriteFile(fWork / "art/shapes.svg",
              "<svg viewBox=\"0 0 20 10\"><rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
              "<path d=\"M12 9 L16 1 L19 9 Z\" fill=\"none\" stroke=\"#0000ff\" stroke-width=\"1\"/></svg>");
    WriteFile(fWork / "art.list", "at 2\nshapes shapes.svg\n");
    ASSERT_TRUE(Run(PC_ZIBS_CLIPART_PACK, {(fWork / "art.list").string(), (fWork / "art").string(),
                                           (fWork / "art.manifest").string()}))
        << fMessages;
    WriteFile(fWork / "head.manifest", "file 4\nleaf first typed\n");
    ASSERT_TRUE(Run(PC_ZIBS_SCRIPT_PACK, {(fWork / "head.manifest").string(), (fWork / "art.manifest").string(),
                                          (fWork / "art.mms").string()}))
        << fMessages;
    std::unique_ptr<zibs::ScriptLoader> loader =
        zibs::ScriptLoader::Open(UUDirectory((fWork.string() + "/").c_str()), "art.mms");
    ASSERT_NE(loader, nullptr);
    const zibs::TypedLeaf catalog(zibs::MakeLeafID(4, 2), 1);
    EXPECT_EQ(zibs::StringListLeaf(zibs::MakeLeafID(4, 3)).StringAt(0), "shapes");
    const zibs::PathState picture(catalog.FindRowResourceID(0, 0, 0));
    const zibs::Box bounds = picture.Bounds();
    EXPECT_LT(bounds.fLeft, 10); // the art box holds the whole picture
    EXPECT_GT(bounds.Width(), 2 * bounds.Height() - 200);

    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, zibs::Box(0, 0, 200, 100), MMPalette256{});
    surface->FillBox(zibs::Box(0, 0, 200, 100), MMColor::MMColorFromRGB(255, 255, 255));
    picture.DrawLeaf(*surface, zibs::Box(0, 0, 200, 100), 0, false, false, true, zibs::PathState::kWholePicture);
    MMBitmap bitmap;
    ASSERT_TRUE(surface->GetBitmap(bitmap));
    const auto colour = [&](int32_t x, int32_t y) {
        const uint8_t* p = bitmap.PixelAddress(x, y);
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    };
    EXPECT_EQ(colour(50, 50), 0xFF0000u);  // inside the square
    EXPECT_EQ(colour(155, 60), 0xFFFFFFu); // inside the triangle: not filled
    bool blueEdge = false;
    for (int32_t x = 120; x < 200; ++x) blueEdge = blueEdge || colour(x, 88) == 0x0000FFu;
    EXPECT_TRUE(blueEdge); // its closing edge along the bottom
}

} // namespace

// Edition Zibs' clip art as its own writer puts it into the viewer file
// (AIAsset::WriteForViewer), read and drawn by the viewer: the picture comes
// out where and in the colours the edition draws it.
#include "foundation/UUMemory.h"
#include "tavik/engine/MMArtist.h"
#include "viewer/ViewerAssets.h"
#include "viewer/ViewerPalette.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/tests/ScriptFileFixture.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

using zibs::test::Entry;

// Entry numbers in the script file. They start at 1, so entry 0 stays empty, and the last is 7,
// which is why SetUp makes eight entries.
enum : uint16_t { kGroup = 1, kPathRed, kPathBlue, kCommandsRed, kCommandsBlue, kPointsSquare, kPointsLeft };

// Whole number to 16.16 fixed point: 100 becomes 6553600. The shift is done unsigned so that a
// negative value is well defined.
int32_t Fixed(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); }

// Writes a small script file by hand, in which entries refer to each other by number: group to
// paths, path to commands, commands to points.
class ZibsClipArtTest : public zibs::test::ScriptFileFixture {
protected:
    void SetUp() override {
        ScriptFileFixture::SetUp();
        std::vector<Entry> e(8);
        // A red square under a blue left half (drawn in that order).
        e[kGroup].Box(1, 0, 0, 100, 100).Row(4, {kPathRed}).Row(4, {kPathBlue});
        e[kPathRed].Row(0, {0, kCommandsRed, 1});
        e[kPathBlue].Row(0, {0, kCommandsBlue, 2});
        // Row 6 carries the fill colour, and is the only row besides the points' number that
        // differs between the two shapes.
        e[kCommandsRed].Row(1, {kPointsSquare}).Row(6, {255, 0, 0, 0}).Row(2, {0}).Row(3, {3}).Long(7, 1);
        e[kCommandsBlue].Row(1, {kPointsLeft}).Row(6, {0, 0, 255, 0}).Row(2, {0}).Row(3, {3}).Long(7, 1);
        e[kPointsSquare] = Entry(8);
        // Corners as x, y pairs in fixed point, on the group's 100 x 100 box.
        e[kPointsSquare].Longs({0, 0}).Longs({Fixed(100), 0}).Longs({Fixed(100), Fixed(100)}).Longs({0, Fixed(100)});
        e[kPointsLeft] = Entry(8);
        // Same height but only x from 0 to 50, so the right half of the red square stays
        // uncovered.
        e[kPointsLeft].Longs({0, 0}).Longs({Fixed(50), 0}).Longs({Fixed(50), Fixed(100)}).Longs({0, Fixed(100)});
        Write(e);
    }
};

TEST_F(ZibsClipArtTest, EditionsWriterAndViewerAgree) {
    zibs::AIAsset art(4);
    art.SetLeaf(Leaf(kGroup));
    // A centre of 500 and a size of 1000 give edges at 500 - 500 = 0 and 500 + 500 = 1000, the box
    // expected below.
    art.SetCentre(zibs::Pair(500, 500));
    art.SetSize(zibs::Pair(1000, 1000));
    FSGrowableMemory stream(256, 256);
    ASSERT_GT(art.WriteForViewer(stream, nullptr), 0);
    // Writing leaves the stream at its end, so it is wound back before the viewer reads.
    stream.Seek(0, kUUSeekBegin);
    std::unique_ptr<ViewerAsset> asset = MakeViewerAsset(5, ViewerFileForm::kZibs);
    ASSERT_TRUE(asset->Read(stream, nullptr, ViewerFileForm::kZibs));
    // The reader must use up exactly what the writer put out, no more and no less.
    EXPECT_EQ(stream.Position(), stream.Size());
    ASSERT_FALSE(asset->IsEmpty());
    EXPECT_EQ(asset->Role(), 4);
    EXPECT_EQ(asset->Box(), zibs::Box(0, 0, 1000, 1000));

    std::unique_ptr<tavik::MM24BitArtist> artist =
        tavik::MM24BitArtist::Create(tavik::MMShortBox{0, 0, 100, 100}, ViewerColorTable(), false, false);
    ASSERT_NE(artist, nullptr);
    artist->FillBox(artist->Bounds(), kViewerWhite);
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(zibs::Box(0, 0, 1000, 1000));
    // The box shrinks tenfold, so one unit of the script's drawing falls on one pixel of the
    // artist.
    mapping.SetDestinationBox(zibs::Box(0, 0, 100, 100));
    asset->DrawForPrint(*artist, mapping);
    const auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = artist->PixelMap().PixelAddress(x, y);
        // The pixel's bytes are stored blue, green, red and are turned round here.
        return std::vector<int>{p[2], p[1], p[0]};
    };
    EXPECT_EQ(at(75, 50), (std::vector<int>{255, 0, 0}));
    // Both shapes cover this point; blue shows that the second path was drawn over the first. At
    // (75, 50) only the red square lies.
    EXPECT_EQ(at(25, 50), (std::vector<int>{0, 0, 255}));

    // An empty picture is written as flag 0 and reads as empty.
    zibs::AIAsset empty(4);
    FSGrowableMemory e(64, 64);
    empty.WriteForViewer(e, nullptr);
    e.Seek(0, kUUSeekBegin);
    std::unique_ptr<ViewerAsset> none = MakeViewerAsset(5, ViewerFileForm::kZibs);
    // An empty picture is not a damaged one: Read succeeds and IsEmpty tells the difference.
    ASSERT_TRUE(none->Read(e, nullptr, ViewerFileForm::kZibs));
    EXPECT_TRUE(none->IsEmpty());
}

} // namespace
} // namespace viewer

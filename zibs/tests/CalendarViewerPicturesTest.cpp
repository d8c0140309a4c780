// The pictures a calendar page's grid and heading carry into the viewer
// file: the record and both bitmap files at the positions the record names,
// picture 1 as large as the design screen shows the slot (drawn afresh for
// the asset's own page), picture 2 at 150 (grid, under its black top rule)
// or 300 (heading) dots per inch on white, with ink where the asset draws;
// e-mailing leaves the heading's printed size as it was.
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalTextAsset.h"

#include "engine/MMSurface.h"
#include "foundation/UUMemory.h"
#include "zibs/Agent.h"
#include "zibs/pages/ViewerPictures.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/CalendarNames.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/tests/SampleDisc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zibs {
namespace {

using Bytes = std::vector<uint8_t>;

int32_t LongAt(const Bytes& b, size_t at) {
    int32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

int32_t ShortAt(const Bytes& b, size_t at) {
    int16_t v = 0;
    if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
    return v;
}

// The design screen's visuals of the grid and the heading: their pictures
// have the sizes given, whatever page they show.
class ScreenVisuals : public PaneView {
public:
    bool AssetVisualOfKind(int32_t slot, MMBitmap& bitmap) const override {
        const Size size = slot == Pane::kCalendarSlot ? Size(361, 270) : slot == Pane::kCalendarTextSlot ? Size(100, 20)
                                                                                                        : Size(0, 0);
        if (size.fDx == 0) return false;
        bitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, size.fDx, size.fDy), 0, const_cast<uint8_t*>(fPixel), 0);
        return true;
    }
    uint8_t fPixel[1] = {7};
};

// One bitmap file of a viewer picture, as its headers describe it.
struct Picture {
    int32_t at = 0;
    int32_t fileSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    int32_t rowBytes = 0;

    static Picture At(const Bytes& b, int32_t at) {
        Picture p;
        p.at = at;
        EXPECT_EQ(b.at(static_cast<size_t>(at)), 'B');
        EXPECT_EQ(b.at(static_cast<size_t>(at) + 1), 'M');
        p.fileSize = LongAt(b, static_cast<size_t>(at) + 2);
        EXPECT_EQ(LongAt(b, static_cast<size_t>(at) + 10), kViewerPictureHeadersSize);
        EXPECT_EQ(LongAt(b, static_cast<size_t>(at) + 14), 40);
        p.width = LongAt(b, static_cast<size_t>(at) + 18);
        p.height = LongAt(b, static_cast<size_t>(at) + 22);
        EXPECT_EQ(ShortAt(b, static_cast<size_t>(at) + 26), 1);
        p.bits = ShortAt(b, static_cast<size_t>(at) + 28);
        p.rowBytes = (p.width * p.bits + 31) / 32 * 4;
        EXPECT_EQ(p.fileSize, kViewerPictureHeadersSize + p.rowBytes * p.height);
        return p;
    }
    // The blue, green and red bytes of a pixel of a 32-bit picture; row is
    // counted in the file's order.
    const uint8_t* Pixel(const Bytes& b, int32_t x, int32_t fileRow) const {
        return b.data() + at + kViewerPictureHeadersSize + static_cast<size_t>(fileRow) * rowBytes +
               static_cast<size_t>(x) * 4;
    }
    int64_t DarkPixels(const Bytes& b, int32_t fromRow, int32_t toRow) const {
        int64_t dark = 0;
        for (int32_t y = fromRow; y < toRow; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = Pixel(b, x, y);
                if (p[0] + p[1] + p[2] < 3 * 128) ++dark;
            }
        }
        return dark;
    }
};

class CalendarViewerPicturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sDisc = new test::SampleDisc; }
    static void TearDownTestSuite() {
        TheCalendarNames() = CalendarNames();
        delete sDisc;
        sDisc = nullptr;
    }
    void SetUp() override {
        if (!sDisc->KindsLoaded()) GTEST_SKIP() << "build the target disc-zibs-II first";
        RegisterAssetPacketMakers();
        TheCalendarNames().Load(MakeLeafID(0, kCalendarNamesLeaf));
        // A grey ramp: index i is (i, i, i).
        MMPalette256 palette{};
        for (int i = 0; i < MMPalette256::kEntries; ++i) {
            palette.fEntries[i].fRed = palette.fEntries[i].fGreen = palette.fEntries[i].fBlue = static_cast<uint8_t>(i);
        }
        SetApplicationPalette(palette);
        fProject = std::make_unique<Project>(sDisc->Layouts(), sDisc->Records());
        fProject->SetProjectKind(Pane::kCalendarKind);
        ASSERT_GE(fProject->PaneCount(), 1);
        fPane = fProject->Pane(0);
        fPane->SetCalendarDate(Pane::kCalendarSlot, 1, 2, 2026, false);
        fPane->SetCalendarTextDate(Pane::kCalendarTextSlot, 2, 2026, 1, false);
        fPane->ApplyLayout(Pane::kResetPhotos);
        fGrid = dynamic_cast<CalAsset*>(fPane->FindAssetOfKind(Pane::kCalendarSlot, false));
        fHeading = dynamic_cast<CalTextAsset*>(fPane->FindAssetOfKind(Pane::kCalendarTextSlot, false));
        ASSERT_NE(fGrid, nullptr);
        ASSERT_NE(fHeading, nullptr);
    }
    void TearDown() override {
        fProject.reset();
        SetDesignPaneMolecule(nullptr);
        SetApplicationPalette(MMPalette256{});
        for (int32_t code : {kPaneCode, kAIAssetCode, kTXTAssetCode, kCalAssetCode, kPhotoAssetCode,
                             kCalTextAssetCode}) {
            BasePacket::RegisterMaker(code, nullptr);
        }
    }

    static Bytes Written(Asset& asset, const Pane* pane) {
        FSGrowableMemory stream(4096, 65536);
        const int32_t length = asset.WriteForViewer(stream, pane);
        Bytes bytes(stream.Data(), stream.Data() + stream.Size());
        EXPECT_EQ(static_cast<size_t>(length), bytes.size());
        return bytes;
    }

    static test::SampleDisc* sDisc;
    std::unique_ptr<Project> fProject;
    Pane* fPane = nullptr;
    CalAsset* fGrid = nullptr;
    CalTextAsset* fHeading = nullptr;
};

test::SampleDisc* CalendarViewerPicturesTest::sDisc = nullptr;

TEST_F(CalendarViewerPicturesTest, GridAndHeadingCarryBothPicturesInTheirHeaders) {
    ScreenVisuals visuals;
    SetDesignPaneMolecule(&visuals);
    struct Case {
        Asset* asset;
        int32_t code;
        size_t recordAt; // after the frame, the date and the colour bytes
        Size shown;
        int32_t resolution;
        bool topRule;
    };
    for (const Case& c : {Case{fGrid, kCalAssetCode, 12 + 4 + 3, Size(361, 270), 150, true},
                          Case{fHeading, kCalTextAssetCode, 12 + 6 + 3, Size(100, 20), 300, false}}) {
        SCOPED_TRACE(c.code);
        const Bytes b = Written(*c.asset, fPane);
        EXPECT_EQ(LongAt(b, 0), c.code);
        const int32_t headerEnd = LongAt(b, 8);
        const int32_t first = LongAt(b, c.recordAt);
        const int32_t second = LongAt(b, c.recordAt + 4);
        EXPECT_EQ(first, static_cast<int32_t>(c.recordAt) + kViewerPictureRecordSize);
        EXPECT_EQ(LongAt(b, c.recordAt + 12), 0);

        // Picture 1: 8 bits with the palette, as large as the screen's
        // visual, rows top down; drawn on white with the asset's ink.
        const Picture shown = Picture::At(b, first);
        EXPECT_EQ(LongAt(b, c.recordAt + 8), shown.fileSize);
        EXPECT_EQ(shown.bits, 8);
        EXPECT_EQ(shown.width, c.shown.fDx);
        EXPECT_EQ(shown.height, c.shown.fDy);
        EXPECT_EQ(b[static_cast<size_t>(first) + 54 + 4 * 200], 200);
        int64_t ink = 0;
        int64_t white = 0;
        for (int32_t y = 0; y < shown.height; ++y) {
            for (int32_t x = 0; x < shown.width; ++x) {
                const uint8_t index = b[static_cast<size_t>(first) + 1078 + static_cast<size_t>(y) * shown.rowBytes +
                                        static_cast<size_t>(x)];
                ink += index < 128;
                white += index == 255;
            }
        }
        EXPECT_GT(ink, 0);
        EXPECT_GT(white, ink);

        // Picture 2: the asset's box at the resolution, 32 bits, rows bottom
        // up, the last thing in the header.
        EXPECT_EQ(second, first + shown.fileSize);
        const Picture printed = Picture::At(b, second);
        EXPECT_EQ(printed.bits, 32);
        const Box box = fProject->ScaleBoxToResolution(c.resolution, c.asset->Asset::Box());
        EXPECT_EQ(printed.width, box.Width());
        EXPECT_EQ(printed.height, box.Height());
        EXPECT_EQ(printed.rowBytes, 4 * printed.width);
        EXPECT_EQ(second + printed.fileSize, headerEnd);
        EXPECT_EQ(LongAt(b, static_cast<size_t>(headerEnd)), kBaseAssetCode);
        const int32_t top = printed.height - 1;
        const uint8_t* corner = printed.Pixel(b, printed.width / 2, top);
        if (c.topRule) {
            // The rule runs along the whole top edge.
            EXPECT_EQ(printed.DarkPixels(b, top, top + 1), printed.width);
            EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{0, 0, 0}));
        }
        // Ink below the top edge, on white.
        EXPECT_GT(printed.DarkPixels(b, 0, printed.height - 4), 0);
        EXPECT_LT(printed.DarkPixels(b, 0, printed.height), int64_t{printed.width} * printed.height / 2);
    }
}

// The design screen shows one page; the grid of another month is drawn for
// its own page, never copied from the screen.
TEST_F(CalendarViewerPicturesTest, EveryMonthDrawsItsOwnPictures) {
    ScreenVisuals visuals;
    SetDesignPaneMolecule(&visuals);
    const Bytes february = Written(*fGrid, fPane);
    fGrid->SetDate(1, 7, 2026);
    const Bytes july = Written(*fGrid, fPane);
    ASSERT_EQ(february.size(), july.size());
    const size_t first = static_cast<size_t>(LongAt(february, 19));
    const size_t second = static_cast<size_t>(LongAt(february, 23));
    EXPECT_NE(Bytes(february.begin() + first, february.begin() + second),
              Bytes(july.begin() + first, july.begin() + second));
    EXPECT_NE(Bytes(february.begin() + second, february.end()), Bytes(july.begin() + second, july.end()));

    // Without a design screen picture 1 has no rows; picture 2 is the same.
    SetDesignPaneMolecule(nullptr);
    const Bytes alone = Written(*fGrid, fPane);
    const Picture none = Picture::At(alone, LongAt(alone, 19));
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    EXPECT_EQ(LongAt(alone, 19 + 8), kViewerPictureHeadersSize);
    const size_t aloneSecond = static_cast<size_t>(LongAt(alone, 23));
    EXPECT_EQ(Bytes(alone.begin() + static_cast<std::ptrdiff_t>(aloneSecond), alone.end()),
              Bytes(july.begin() + static_cast<std::ptrdiff_t>(second), july.end()));
}

TEST_F(CalendarViewerPicturesTest, WritingLeavesTheHeadingsPrintedSizeAsItWas) {
    ScreenVisuals visuals;
    SetDesignPaneMolecule(&visuals);
    ArtistAgent agent;
    WinMMOffscreenSurface* screen = agent.CreateSurfaceFilled(Size(400, 80), MMColor::MMColorFromRGB(255, 255, 255));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(fHeading->DrawFitted(*screen));
    const int32_t measured = fHeading->MeasuredWidth();
    ASSERT_GT(measured, 0);
    Written(*fHeading, fPane);
    EXPECT_EQ(fHeading->MeasuredWidth(), measured);
}

} // namespace
} // namespace zibs

// Edition Zibs' calendar page as its own writer puts it into the viewer file
// (grid and heading with their stored pictures), read by the viewer's
// document code and drawn on screen and on paper: the grid's black lines
// and coloured day numbers and the heading's ink come out in their boxes.
// Picture records that the packet's header does not hold, or whose pictures
// do not lie whole inside it, leave the asset out. The page's screen picture
// and printed cell are kept as PNG files in <build>/viewer/zibs-calendar/.
#include "viewer/EmailDocument.h"

#include "foundation/UUMemory.h"
#include "platform/DrawContext.h"
#include "platform/Folders.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/tests/ArtistPng.h"
#include "tests/PngFile.h"
#include "viewer/ViewerAssets.h"
#include "viewer/ViewerPalette.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalTextAsset.h"
#include "zibs/pages/CalendarNames.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/ViewerFile.h"
#include "zibs/tests/SampleDisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace viewer {
namespace {

using Bytes = std::vector<uint8_t>;

// Width of the page images in pixels. The window is this wide and high, while the paper image only
// takes its width from it and works out its height from the page box.
constexpr int32_t kImageSide = 400;

// Reads a long in the machine's own byte order; memcpy lets it stand at an odd offset. When fewer
// than four bytes are left the result is 0, not an error.
int32_t LongAt(const Bytes& b, size_t at) {
    int32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Has no bounds check, unlike LongAt: the caller must make sure that at + 4 does not pass the end
// of the bytes.
void PutLong(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Pixel counts by colour class, used to tell the grid's lines, the day numbers and the heading
// apart.
struct Ink {
    int64_t black = 0;
    int64_t red = 0;
    int64_t blue = 0;
    // Thin lines and small figures come out lighter once scaled down.
    void Count(int r, int g, int b) {
        // The classes are relative, so ink blended with white still counts. The day numbers' (200,
        // 0, 0) is red; mixed half with white it is about (227, 127, 127), still red because 227 >
        // 127 + 60. It is not black, as 200 is over 170.
        black += r < 170 && g < 170 && b < 170 && std::abs(r - g) < 40 && std::abs(g - b) < 40;
        red += r > g + 60 && r > b + 60;
        blue += b > r + 50 && b > g + 50;
    }
};

// Each test gets a fresh one-page project with dated, coloured calendar assets; the disc alone is
// shared by the suite. Tests then write the project and read it back, or write the grid by itself.
class ZibsCalendarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sDisc = new zibs::test::SampleDisc; }
    static void TearDownTestSuite() {
        // SetUp loads these shared names, so the suite leaves a default set behind for whatever
        // runs next in the same process.
        zibs::TheCalendarNames() = zibs::CalendarNames();
        delete sDisc;
        sDisc = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp leaves out the test body but still runs TearDown, which therefore has to
        // cope with a project that was never made.
        if (!sDisc->KindsLoaded()) GTEST_SKIP() << "build the target disc-zibs-II first";
        // The report keeps a pointer to this fixture, so TearDown has to take it away before the
        // fixture is destroyed.
        EmailDocument::SetDamagedFileReport([this] { ++fReports; });
        zibs::RegisterAssetPacketMakers();
        zibs::TheCalendarNames().Load(zibs::MakeLeafID(0, zibs::kCalendarNamesLeaf));
        fProject = std::make_unique<zibs::Project>(sDisc->Layouts(), sDisc->Records());
        fProject->SetProjectKind(zibs::Pane::kCalendarKind);
        ASSERT_GE(fProject->PaneCount(), 1);
        zibs::Pane* pane = fProject->Pane(0);
        // The two date calls take the same three numbers in different orders: 1, 2, 2026 for the
        // grid and 2, 2026, 1 for the heading.
        pane->SetCalendarDate(zibs::Pane::kCalendarSlot, 1, 2, 2026, false);
        pane->SetCalendarTextDate(zibs::Pane::kCalendarTextSlot, 2, 2026, 1, false);
        // Red for the grid and blue for the heading keep the two apart from each other and from
        // the black grid lines when Ink counts them.
        pane->SetCalendarColor(zibs::Pane::kCalendarSlot, MMRGB::MMRGBFromValues(200, 0, 0), false);
        pane->SetCalendarTextColor(zibs::Pane::kCalendarTextSlot, MMRGB::MMRGBFromValues(0, 0, 160), false);
        // The layout is applied after dates and colours are set, and the grid is looked up only
        // afterwards.
        pane->ApplyLayout(zibs::Pane::kResetPhotos);
        fGrid = pane->FindAssetOfKind(zibs::Pane::kCalendarSlot, false);
        ASSERT_NE(fGrid, nullptr);
        fOutput = plat::ProgramFolder() + "zibs-calendar/";
        std::filesystem::create_directories(fOutput);
    }
    void TearDown() override {
        EmailDocument::SetDamagedFileReport(nullptr);
        fProject.reset();
        for (int32_t code : {zibs::kPaneCode, zibs::kAIAssetCode, zibs::kTXTAssetCode, zibs::kCalAssetCode,
                             zibs::kPhotoAssetCode, zibs::kCalTextAssetCode}) {
            // A null maker takes the code's registration back, so no maker set up for this test
            // stays registered after it.
            zibs::BasePacket::RegisterMaker(code, nullptr);
        }
    }

    // The asset of the type code on the document's first page; null when
    // it was left out.
    ViewerAsset* AssetOfTag(int32_t tag) const {
        // Needs a document that has been read, as it goes straight to page 0. If two assets share
        // a tag, the first in the page's list is returned.
        for (const auto& asset : fDocument.PageAt(0)->Assets()) {
            if (asset->Tag() == tag) return asset.get();
        }
        return nullptr;
    }

    // The project written as a viewer file (the design screen's page boxes
    // 255 x 330 and 330 x 255) and read by the viewer.
    void WriteAndRead() {
        FSGrowableMemory written(65536, 65536);
        ASSERT_TRUE(zibs::WriteViewerFile(
            *fProject, written, zibs::ViewerScreenBoxes{zibs::Box(0, 0, 255, 330), zibs::Box(0, 0, 330, 255)}));
        // The written memory ends with this method, so the bytes are copied into the fixture.
        // fStream points into fFile without a copy of its own here, so fFile must not be resized
        // or reassigned while the stream is in use.
        fFile.assign(written.Data(), written.Data() + written.Size());
        fStream = std::make_unique<UUMemory>(fFile.data(), static_cast<int32_t>(fFile.size()));
        ASSERT_TRUE(ReadEmailFile(fDocument, *fStream));
    }

    // The grid's viewer packet alone, read back by the viewer.
    static bool ReadsAlone(const Bytes& bytes) {
        // The cast is needed only because UUMemory takes a writable pointer; the bytes are just
        // read here.
        UUMemory stream(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        std::unique_ptr<ViewerAsset> asset = MakeViewerAsset(11, ViewerFileForm::kZibs);
        const bool ok = asset->Read(stream, nullptr, ViewerFileForm::kZibs);
        // Even a refused packet must not move the stream past its end. The check is an EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        EXPECT_LE(stream.Tell(), static_cast<int32_t>(bytes.size()));
        return ok;
    }

    static zibs::test::SampleDisc* sDisc;
    std::unique_ptr<zibs::Project> fProject;
    // The project's own grid asset, borrowed, as opposed to the viewer's copy that AssetOfTag
    // finds. It must not be used once fProject is reset.
    zibs::Asset* fGrid = nullptr;
    EmailDocument fDocument;
    Bytes fFile;
    std::unique_ptr<UUMemory> fStream;
    std::string fOutput;
    // Number of damaged-file reports so far; a well-formed file must leave it at 0.
    int32_t fReports = 0;
};

zibs::test::SampleDisc* ZibsCalendarTest::sDisc = nullptr;

TEST_F(ZibsCalendarTest, TheWrittenCalendarPageShowsAndPrintsItsGridAndHeading) {
    WriteAndRead();
    // An ASSERT inside WriteAndRead only leaves that method, so the test has to stop itself before
    // it touches a document that was not read.
    if (HasFatalFailure()) return;
    EXPECT_EQ(fReports, 0);
    EXPECT_EQ(fDocument.Form(), ViewerFileForm::kZibs);
    // Type codes: 11 is the grid and 15 the heading.
    ViewerAsset* grid = AssetOfTag(11);
    ViewerAsset* heading = AssetOfTag(15);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(grid->Box(), fGrid->Box());
    // Both pictures stored, inside the file.
    for (ViewerAsset* asset : {grid, heading}) {
        EXPECT_GT(asset->Reference()[0], 0);
        // Only the start positions are compared: the first picture before the second, and the
        // second before the file's end.
        EXPECT_GT(asset->Reference()[1], asset->Reference()[0]);
        EXPECT_LT(asset->Reference()[1], static_cast<int32_t>(fFile.size()));
    }

    // On screen: the page's cached picture, the page box onto its bounds.
    std::vector<uint32_t> window(kImageSide * kImageSide, 0);
    {
        // The row length is in bytes: 400 pixels of 4 bytes make 1600. The block ends the drawing
        // context before the result is examined.
        plat::PixelImage image{window.data(), kImageSide, kImageSide, 4 * kImageSide, 32};
        auto dc = plat::DrawContext::ForPixels(image);
        fDocument.PaintCurrentPage(*dc, zibs::Box(0, 0, kImageSide, kImageSide), 0);
    }
    ViewerPane& page = *fDocument.PageAt(0);
    // The page's picture is looked at after painting, and the counts below are taken from it
    // rather than from the window's pixels.
    ASSERT_NE(page.ScreenPicture(), nullptr);
    const tavik::MMArtist& screen = *page.ScreenPicture();
    EXPECT_TRUE(tavik::WriteArtistPng(screen, fOutput + "screen.png"));
    const zibs::Box pageBox = fDocument.Layout().pageBoxes[0];
    // Maps a page box into the image and counts the ink inside it. Three pixels are left out on
    // every side, so a neighbour's edge or a rounding step at the border does not count. The whole
    // mapped box is returned too, because the line threshold depends on its width.
    const auto inkIn = [](const zibs::CentredBoxMapping& mapping, const zibs::Box& box, auto&& pixel) {
        zibs::Box mapped(0, 0, 0, 0);
        mapping.MapBoxesWide(&mapped, &box, 1);
        Ink ink;
        for (int32_t y = mapped.fTop + 3; y < mapped.fBottom - 3; ++y) {
            for (int32_t x = mapped.fLeft + 3; x < mapped.fRight - 3; ++x) {
                const auto [r, g, b] = pixel(x, y);
                ink.Count(r, g, b);
            }
        }
        return std::make_pair(ink, mapped);
    };
    zibs::CentredBoxMapping onScreen;
    onScreen.SetSourceBox(pageBox);
    // The destination is the cached picture's own size, not the window's, since the pixels are
    // addressed in that picture.
    onScreen.SetDestinationBox(zibs::Box(0, 0, screen.PixelMap().width, screen.PixelMap().height));
    const auto screenPixel = [&](int32_t x, int32_t y) {
        // The picture holds one palette index per pixel, so the colour has to be looked up before
        // it can be counted.
        const tavik::MMColorEntry& c = screen.Colors()[*screen.PixelMap().PixelAddress(x, y)];
        return std::tuple<uint8_t, uint8_t, uint8_t>{c.red, c.green, c.blue};
    };
    const auto [screenGrid, screenGridBox] = inkIn(onScreen, grid->Box(), screenPixel);
    // The limit grows with the box: a grid mapped 200 pixels wide needs more than 200 black
    // pixels, more than a single one-pixel line across it could give.
    EXPECT_GT(screenGrid.black, screenGridBox.Width()) << "grid lines on screen";
    EXPECT_GT(screenGrid.red, 20) << "day numbers on screen";
    EXPECT_GT(inkIn(onScreen, heading->Box(), screenPixel).first.blue, 20) << "heading on screen";

    // On paper: the page's cell printed into an image of the page's shape.
    const int32_t printHeight = static_cast<int32_t>(int64_t{kImageSide} * pageBox.Height() / pageBox.Width());
    // For a 255 x 330 page the height is 400 * 330 / 255 = 517. The paper starts magenta, (255, 0,
    // 255), which Ink counts as no colour at all, so parts left unpainted cannot pass for ink.
    std::vector<uint32_t> paper(static_cast<size_t>(kImageSide) * printHeight, 0xFF00FFu);
    plat::PixelImage image{paper.data(), kImageSide, printHeight, 4 * kImageSide, 32};
    {
        auto dc = plat::DrawContext::ForPixels(image);
        zibs::CentredBoxMapping onPaper;
        onPaper.SetSourceBox(pageBox);
        onPaper.SetDestinationBox(zibs::Box(0, 0, kImageSide, printHeight));
        DrawPageCell(page, *dc, onPaper, 0);
    }
    std::vector<uint8_t> rgb;
    // Each pixel is 0x00RRGGBB; the PNG writer is given separate red, green and blue bytes.
    for (uint32_t p : paper) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    EXPECT_TRUE(testpng::WriteRgbPng(fOutput + "paper.png", kImageSide, printHeight, rgb));
    // Same mapping as the one used for printing, built again because that one ended with its
    // block.
    zibs::CentredBoxMapping onPaper;
    onPaper.SetSourceBox(pageBox);
    onPaper.SetDestinationBox(zibs::Box(0, 0, kImageSide, printHeight));
    const auto paperPixel = [&](int32_t x, int32_t y) {
        const uint32_t p = paper[static_cast<size_t>(y) * kImageSide + static_cast<size_t>(x)];
        return std::tuple<uint8_t, uint8_t, uint8_t>{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    };
    const auto [paperGrid, paperGridBox] = inkIn(onPaper, grid->Box(), paperPixel);
    EXPECT_GT(paperGrid.black, paperGridBox.Width()) << "grid lines on paper";
    EXPECT_GT(paperGrid.red, 20) << "day numbers on paper";
    EXPECT_GT(inkIn(onPaper, heading->Box(), paperPixel).first.blue, 20) << "heading on paper";
}

// The design screen's page is taller than the window's page area: the
// viewer shrinks it to the area, keeping its shape, so the whole month shows.
TEST_F(ZibsCalendarTest, APageLargerThanTheWindowsAreaIsShrunkToShowAllOfIt) {
    WriteAndRead();
    if (HasFatalFailure()) return;
    constexpr int32_t kSide = 200;
    // The window starts as all zeros, which is how the search below tells untouched pixels from
    // the page.
    std::vector<uint32_t> window(kSide * kSide, 0);
    plat::PixelImage image{window.data(), kSide, kSide, 4 * kSide, 32};
    auto dc = plat::DrawContext::ForPixels(image);
    fDocument.PaintCurrentPage(*dc, zibs::Box(0, 0, kSide, kSide), 0);
    std::vector<uint8_t> rgb;
    for (uint32_t p : window) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    EXPECT_TRUE(testpng::WriteRgbPng(fOutput + "small-window.png", kSide, kSide, rgb));
    // The page's box: every pixel that is not the window's own.
    int32_t left = kSide, top = kSide, right = -1, bottom = -1;
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            // The top byte is ignored. A fully black pixel of the page is skipped too, so the box
            // is found from the page's other pixels.
            if ((window[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)] & 0xFFFFFFu) == 0) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            // Right and bottom are one past the last pixel, so right - left is the width. If
            // nothing was painted, top stays 200 and the checks below fail.
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, kSide);
    // 200 * 255 / 330 = 154, so the page fills the height and is about 154 wide.
    EXPECT_NEAR(right - left, kSide * 255 / 330, 2);
    // Left and right margins are equal when left + right is the window's width, for example 23 +
    // 177 = 200.
    EXPECT_NEAR(left + right, kSide, 2);
    // The grid's last row reaches the page's bottom part: ink near the
    // bottom of the grid's box.
    ViewerAsset* grid = AssetOfTag(11);
    ASSERT_NE(grid, nullptr);
    zibs::CentredBoxMapping onWindow;
    onWindow.SetSourceBox(fDocument.Layout().pageBoxes[0]);
    // The page's box as found in the pixels is the destination, so the grid is sought where the
    // page was really drawn.
    onWindow.SetDestinationBox(zibs::Box(left, top, right, bottom));
    zibs::Box box(0, 0, 0, 0);
    const zibs::Box gridBox = grid->Box();
    onWindow.MapBoxesWide(&box, &gridBox, 1);
    int32_t ink = 0;
    // Only the lowest fifth of the grid's box is searched, clamped to the window: for a box 100
    // high, its last 20 rows.
    for (int32_t y = std::max(box.fBottom - box.Height() / 5, 0); y < std::min(box.fBottom, kSide); ++y) {
        for (int32_t x = std::max(box.fLeft, 0); x < std::min(box.fRight, kSide); ++x) {
            const uint32_t p = window[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)];
            // Any pixel clearly darker than white counts, whatever its colour, because shrinking
            // makes lines paler.
            ink += (p & 0xFF) < 235 && (p >> 8 & 0xFF) < 235 && (p >> 16 & 0xFF) < 235;
        }
    }
    EXPECT_GT(ink, box.Width() / 2);
}

TEST_F(ZibsCalendarTest, PictureRecordsTheHeaderDoesNotHoldAreRefused) {
    FSGrowableMemory written(65536, 65536);
    const int32_t length = fGrid->WriteForViewer(written, fProject->Pane(0));
    const Bytes good(written.Data(), written.Data() + written.Size());
    ASSERT_EQ(static_cast<size_t>(length), good.size());
    // The unchanged packet must read, or the refusals below would prove nothing.
    ASSERT_TRUE(ReadsAlone(good));

    // The record starts at byte 19 and is 16 bytes long. Its first two longs are the pictures'
    // positions, counted from the packet's start. Before it, the long at 4 holds the packet's
    // length and the long at 8 the header's end.
    constexpr size_t kRecordAt = 12 + 4 + 3;
    const size_t headerEnd = static_cast<size_t>(LongAt(good, 8));
    const size_t first = static_cast<size_t>(LongAt(good, kRecordAt));
    const size_t second = static_cast<size_t>(LongAt(good, kRecordAt + 4));
    // The packet with its header cut after `keep` bytes of the record (and
    // nothing of the pictures); the asset part follows as written.
    const auto cutRecord = [&](size_t keep) {
        Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(kRecordAt + keep));
        b.insert(b.end(), good.begin() + static_cast<std::ptrdiff_t>(headerEnd), good.end());
        // Both lengths are set to match the cut, so the packet is consistent apart from its short
        // record. With keep = 8 the header ends at 27, with keep = 0 at 19.
        PutLong(b, 4, static_cast<int32_t>(b.size()));
        PutLong(b, 8, static_cast<int32_t>(kRecordAt + keep));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool reads;
    };
    std::vector<Case> cases;
    cases.push_back({"record cut to two words", cutRecord(8), false});
    cases.push_back({"record cut to nothing", cutRecord(0), false});
    {
        Bytes b = good;
        // A bitmap file starts with the letters BM and then its size as a long at byte 2. The
        // second picture ends the header, so one byte more runs past it.
        PutLong(b, second + 2, LongAt(b, second + 2) + 1);
        cases.push_back({"second picture one byte past the header", b, false});
    }
    {
        Bytes b = good;
        // The position added to this size exceeds the largest 32-bit value, so a plain sum would
        // wrap round and seem to fit.
        PutLong(b, second + 2, 0x7ffffff0);
        cases.push_back({"second picture's size huge", b, false});
    }
    {
        Bytes b = good;
        // Only the size inside the bitmap changes; the record stays as written, so the two
        // disagree.
        PutLong(b, first + 2, LongAt(b, first + 2) + 4);
        cases.push_back({"first picture larger than the record says", b, false});
    }
    {
        Bytes b = good;
        // Ten bytes are left, too few for the 14 bytes of a bitmap file header.
        PutLong(b, kRecordAt + 4, static_cast<int32_t>(headerEnd) - 10);
        cases.push_back({"second picture starting at the header's end", b, false});
    }
    {
        Bytes b = good;
        // The position lies inside the header but points at byte 19, where the record's own longs
        // stand instead of a bitmap.
        PutLong(b, kRecordAt, static_cast<int32_t>(kRecordAt));
        cases.push_back({"first picture on the record itself", b, false});
    }
    {
        Bytes b = good;
        b[second] = 'X';
        cases.push_back({"second picture not a bitmap file", b, false});
    }
    {
        Bytes b = good;
        // A record of zeros means that no pictures are stored, which is valid: the only case here
        // that must read.
        for (size_t i = 0; i < 16; ++i) b[kRecordAt + i] = 0;
        cases.push_back({"no pictures", b, true});
    }
    for (const Case& c : cases) EXPECT_EQ(ReadsAlone(c.bytes), c.reads) << c.what;
}

} // namespace
} // namespace viewer

/*
 * Checks that a page is printed in bands small enough for a memory budget and that the bands join
 * into one page without gaps or leftovers. WalkRecorder replaces the page size, drawing and
 * sending, so the band walk can be compared as plain numbers for made-up pages. BoxesOnAPage adds
 * two filled boxes as visuals, which are printed to a PDF file and rasterised again to look at
 * single pixels. Failures are produced on purpose at each stage, from making the band artist to
 * sending a band, to see how the page and the document end. BoxVisual counts its living objects in
 * a static, which must be back at zero after each document.
 */
#include "tavik/engine/MMBandedPrintSession.h"

#include "platform/Printing.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/tests/PrintFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using tavik::MMArtist;
using tavik::MMPrintConfiguration;
using tavik::MMPrintSession;
using tavik::MMShortBox;

// Entry 0 white (what every band starts from), 1 black, 2 red.
struct TestColors {
    // Table entries are stored blue first, so {0, 0, 255} is red. The raster constants below have
    // red in the high byte instead, which makes the same colour 0xFF0000. Entries from 3 on stay
    // zero, that is black.
    TestColors() {
        entries[0] = {255, 255, 255, 0};
        entries[1] = {0, 0, 0, 0};
        entries[2] = {0, 0, 255, 0};
    }
    tavik::MMColorEntry entries[tavik::kColorTableEntries] = {};
};

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;

// The stride is negative for bottom-up rows, so its absolute value is taken. It is widened before
// the multiplication to keep large pages from overflowing 32 bits.
int64_t PixelBytes(const MMArtist& artist) {
    const tavik::MMPixelMap& map = artist.PixelMap();
    return int64_t{std::abs(map.stride)} * map.height;
}

// A walk on a page of a given size: each band's box and origin, the band
// artist's memory; sending is recorded only, or refused from a band on.
template <class Base>
class WalkRecorder : public Base {
public:
    WalkRecorder(MMPrintConfiguration* configuration, int32_t budget, int32_t width, int32_t height)
        : Base(configuration, budget, nullptr), fWidth(width), fHeight(height) {}
    // Replaces the printer's page size, so the walk depends only on the numbers a test gives.
    void PageSize(int32_t& width, int32_t& height) override {
        width = fWidth;
        height = fHeight;
    }
    bool DrawBand(int16_t, MMArtist& artist) override {
        fBands.push_back(artist.ClipBox());
        fOrigins.push_back(artist.Origin());
        fBytes = PixelBytes(artist);
        // A 24-bit band holds its companion's pixels too, and both count against the budget. The
        // value kept is that of the last band drawn.
        if (auto* wide = dynamic_cast<tavik::MM24BitArtist*>(&artist)) fBytes += PixelBytes(*wide->Companion());
        return true;
    }
    bool SendBand(int16_t, MMArtist&, const plat::Box& device) override {
        fDevice.push_back(device);
        // The band is recorded before the check, so fRefuseAt is the number of bands accepted:
        // with 3, the fourth call returns false. A negative value refuses none.
        return fRefuseAt < 0 || static_cast<int32_t>(fDevice.size()) <= fRefuseAt;
    }
    void EndBands(int16_t, MMArtist&) override { ++fEnded; }
    void PageFailed() override { ++fFailed; }
    std::unique_ptr<MMArtist> CreateBandArtist(const MMShortBox& box, int16_t depth) override {
        if (fNoArtist) return nullptr;
        return Base::CreateBandArtist(box, depth);
    }

    int32_t fWidth;
    int32_t fHeight;
    std::vector<MMShortBox> fBands;
    std::vector<tavik::MMShortPoint> fOrigins;
    std::vector<plat::Box> fDevice;
    int64_t fBytes = 0;
    int32_t fRefuseAt = -1;
    int fEnded = 0;
    int fFailed = 0;
    bool fNoArtist = false;
};

// A session of 8-bit bands whose DrawBand is the recorder's.
class Banded8 : public tavik::MMBandedPrintSession {
public:
    using MMBandedPrintSession::MMBandedPrintSession;
    bool DrawBand(int16_t, MMArtist&) override { return true; }
};

// A filled box at layer 0; counts the boxes alive.
class BoxVisual : public tavik::MMVisual {
public:
    // The static count goes up here and down in the destructor, so a test can tell whether the
    // session deleted the visuals it was given.
    BoxVisual(MMShortBox box, uint8_t color) : MMVisual(0), fBox(box), fColor(color) { ++sAlive; }
    ~BoxVisual() override { --sAlive; }
    MMShortBox Bounds() const override { return fBox; }
    tavik::MMShortPoint Position() const override { return {fBox.left, fBox.top}; }
    static int sAlive;

protected:
    void MoveTo(tavik::MMShortPoint) override {}
    // Fills the whole box in page coordinates whichever band is being drawn; the band artist's
    // origin and clip pick out the part that belongs to it.
    void DrawContent(MMArtist& artist) override { artist.FillBox(fBox, fColor); }

private:
    MMShortBox fBox;
    uint8_t fColor;
};
int BoxVisual::sAlive = 0;

template <class Base>
class BoxesOnAPage : public Base {
public:
    BoxesOnAPage(MMPrintConfiguration* configuration, int32_t budget, const tavik::MMColorEntry* colors)
        : Base(configuration, budget, colors) {}
    // Adopt hands the boxes over to the enclosure, so they are its to delete even when this
    // returns false. The counter goes up here as well as in DrawBand, and a page refused at this
    // point therefore ends with a count of 1.
    bool AddVisuals(const MMShortBox& pageBox, tavik::MMPrintEnclosure& enclosure, int16_t) override {
        fPageBox = pageBox;
        enclosure.Adopt(std::make_unique<BoxVisual>(MMShortBox{10, 10, 200, 150}, 1));
        enclosure.Adopt(std::make_unique<BoxVisual>(MMShortBox{300, 50, 500, 900}, 2));
        ++fBands;
        return fAccept;
    }
    bool DrawBand(int16_t page, MMArtist& artist) override {
        ++fBands;
        return Base::DrawBand(page, artist);
    }
    MMShortBox fPageBox;
    int fBands = 0;
    bool fAccept = true;
};

class MMBandedPrintSessionTest : public taviktest::PrintFolder {
protected:
    // The default printer: A4 at 100 dpi without margins, so a page unit is
    // a pixel of the page rasterised at 100 dpi.
    static void AddCoarsePrinter() {
        plat::TestPrinter printer;
        printer.device = "Coarse";
        printer.capabilities.resolutions = {{100, 100}};
        printer.defaults.paperCode = plat::kPaperA4;
        printer.defaults.printQuality = 100;
        printer.defaults.yResolution = 100;
        printer.isDefault = true;
        plat::AddTestPrinter(printer);
    }
};

TEST(MMBandedPrintArithmeticTest, PagesAreMeasuredInSquareUnitsOfTheFinerResolution) {
    const struct {
        int32_t horizontal, vertical, dpiX, dpiY, width, height;
    } cases[] = {
        {2400, 6600, 300, 600, 4800, 6600},
        {6600, 2400, 600, 300, 6600, 4800},
        {2400, 3300, 300, 300, 2400, 3300},
        {2400, 3300, 0, 300, 2400, 3300},
    };
    for (const auto& c : cases) {
        int32_t width = 0, height = 0;
        // The axis with the lower resolution is stretched to the finer one: 2400 units at 300 dpi
        // become 2400 * 600 / 300 = 4800 beside 6600 at 600 dpi. A resolution of zero leaves the
        // size as it is.
        tavik::MMBandedPrintSession::SquarePageSize(c.horizontal, c.vertical, c.dpiX, c.dpiY, width, height);
        EXPECT_EQ(width, c.width) << c.horizontal << " x " << c.vertical;
        EXPECT_EQ(height, c.height) << c.horizontal << " x " << c.vertical;
    }
    // Halves are rounded away from zero, so 7.5 gives 8 and -7.5 gives -8, whichever factor
    // carries the sign. Division by zero gives -1.
    EXPECT_EQ(tavik::MulDiv(5, 3, 2), 8);
    EXPECT_EQ(tavik::MulDiv(-5, 3, 2), -8);
    EXPECT_EQ(tavik::MulDiv(5, 3, -2), -8);
    EXPECT_EQ(tavik::MulDiv(7, 1, 0), -1);

    const struct {
        int32_t width, height, horizontal, vertical;
        plat::Box expected;
    } fits[] = {
        {640, 480, 2400, 3300, {0, 750, 2400, 2550}},
        {480, 640, 3300, 2400, {750, 0, 2550, 2400}},
        {100, 100, 300, 300, {0, 0, 300, 300}},
        {0, 480, 2400, 3300, {}},
    };
    for (const auto& f : fits) {
        // The picture is scaled by the smaller ratio and centred on the other axis. For 640 x 480
        // on 2400 x 3300 the height becomes 1800, and (3300 - 1800) / 2 = 750 is left above and
        // below. An empty picture gives an empty box.
        const plat::Box box = tavik::MMPrintArtist::FitToPage(f.width, f.height, f.horizontal, f.vertical);
        EXPECT_EQ(box, f.expected) << f.width << " x " << f.height;
    }
}

TEST_F(MMBandedPrintSessionTest, ThePageIsWalkedInBandsWithinTheMemoryBudget) {
    MMPrintConfiguration configuration;
    ASSERT_TRUE(configuration.HasDevMode());
    const struct {
        const char* name;
        int16_t depth;
        int32_t width, height, budget;
        bool strips;
        // Thickness is the budget over the bytes of a line, rounded down to a multiple of 4. For
        // 2400 columns that is 1000000 / 2400 = 416, so seven full bands leave 388 rows. Rows of
        // 2401 pixels are padded to 2404 bytes, which gives 415 and so 412. In 24 bits each pixel
        // costs 3 bytes plus 1 in the companion: 1000000 / 9600 = 104. Landscape pages are cut
        // into upright strips instead.
        int32_t thickness, count, last;
    } cases[] = {
        {"portrait", 8, 2400, 3300, 1000000, false, 416, 8, 388},
        {"landscape", 8, 3300, 2400, 1000000, true, 416, 8, 388},
        {"within the budget", 8, 2400, 3300, 2400 * 3300, false, 3300, 1, 3300},
        {"padded rows", 8, 2401, 3300, 1000000, false, 412, 9, 4},
        {"24-bit portrait", 24, 2400, 3300, 1000000, false, 104, 32, 76},
        {"24-bit landscape", 24, 3300, 2400, 1000000, true, 104, 32, 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WalkRecorder<Banded8> session(&configuration, c.budget, c.width, c.height);
        const bool done = c.depth == 24 ? session.PrintBands24(0) : session.PrintBands(0);
        ASSERT_TRUE(done);
        ASSERT_EQ(static_cast<int32_t>(session.fBands.size()), c.count);
        EXPECT_EQ(session.fEnded, 1);
        EXPECT_LE(session.fBytes, c.budget);
        // The expected edge runs along with the bands, so a gap or an overlap shows at the band
        // where it begins, and the sum at the end proves that the page is covered completely.
        int32_t edge = 0;
        for (size_t i = 0; i < session.fBands.size(); ++i) {
            const MMShortBox& band = session.fBands[i];
            const int32_t thickness = i + 1 < session.fBands.size() ? c.thickness : c.last;
            const auto from = static_cast<int16_t>(edge);
            const auto to = static_cast<int16_t>(edge + thickness);
            const MMShortBox expected = c.strips ? MMShortBox{from, 0, to, static_cast<int16_t>(c.height)}
                                                 : MMShortBox{0, from, static_cast<int16_t>(c.width), to};
            EXPECT_EQ(band, expected) << "band " << i;
            // The band's top-left is the artist's pixel (0, 0).
            EXPECT_EQ(session.fOrigins[i], (tavik::MMShortPoint{int16_t(-band.left), int16_t(-band.top)}));
            EXPECT_EQ(session.fDevice[i], (plat::Box{band.left, band.top, band.right, band.bottom}));
            edge += thickness;
        }
        EXPECT_EQ(edge, c.strips ? c.width : c.height);
    }
}

TEST_F(MMBandedPrintSessionTest, ABandThatCannotBeMadeOrSentFailsThePage) {
    MMPrintConfiguration configuration;
    ASSERT_TRUE(configuration.HasDevMode());
    {
        // No memory for the band artist: the document ends as a page failure.
        WalkRecorder<Banded8> session(&configuration, 1000000, 2400, 3300);
        session.fNoArtist = true;
        // The whole document is run here, not just the walk, to see that the failure reaches the
        // result, that PageFailed is called once and that no output file remains.
        EXPECT_EQ(session.PrintDocument("No memory"), MMPrintSession::kPrintPageFailed);
        EXPECT_EQ(session.fFailed, 1);
        EXPECT_TRUE(session.fBands.empty());
        EXPECT_FALSE(std::filesystem::exists(fOutput));
    }
    {
        // 24-bit rows of 12000 pixels are longer than an artist's rows may be.
        WalkRecorder<Banded8> session(&configuration, 1000000, 12000, 12000);
        // The budget is not the reason for this failure, since it would hold 20 rows at 48000
        // bytes each. A 24-bit row takes 36000 bytes, an 8-bit one just 12000.
        EXPECT_FALSE(session.PrintBands24(0));
        EXPECT_TRUE(session.fBands.empty());
        EXPECT_TRUE(session.PrintBands(0)); // the same page in 8 bits fits
    }
    {
        // A budget that holds no band of 4 rows.
        WalkRecorder<Banded8> session(&configuration, 4 * 2400 - 1, 2400, 3300);
        EXPECT_EQ(session.PrintDocument("Tiny"), MMPrintSession::kPrintPageFailed);
        EXPECT_TRUE(session.fBands.empty());
    }
    {
        // A refused band ends the page: no later band is drawn.
        WalkRecorder<Banded8> session(&configuration, 1000000, 2400, 3300);
        session.fRefuseAt = 3;
        EXPECT_FALSE(session.PrintBands(0));
        // Three bands are sent and the fourth is drawn before its sending is refused. EndBands
        // still runs once, so what the walk set up is closed after a failure too.
        EXPECT_EQ(session.fBands.size(), 4u);
        EXPECT_EQ(session.fEnded, 1);
    }
}

TEST_F(MMBandedPrintSessionTest, VisualsArePrintedBandByBandOnThePdfPrinter) {
    // The PDF is turned back into pixels with pdftoppm, so the test depends on that program being
    // installed.
    NEED_MACHINE(testsupport::MissingProgram("pdftoppm"));
    AddCoarsePrinter();
    TestColors colors;
    for (const int16_t depth : {8, 24}) {
        SCOPED_TRACE(depth);
        MMPrintConfiguration configuration;
        ASSERT_TRUE(configuration.HasDevMode());
        ASSERT_EQ(configuration.DevNames()->device, "Coarse");
        const std::string output = fPath + "visuals-" + std::to_string(depth) + ".pdf";
        // The port names the output file, one for each depth, so the second run can't be judged by
        // the first run's page.
        configuration.DevNames()->port = output;
        std::unique_ptr<tavik::MMPrintVisuals> session;
        // Bands of 100 rows.
        if (depth == 8)
            session = std::make_unique<BoxesOnAPage<tavik::MMPrintVisuals>>(&configuration, 828 * 100, colors.entries);
        else
            session = std::make_unique<BoxesOnAPage<tavik::MM24BitPrintVisuals>>(&configuration, (828 * 4) * 100,
                                                                                  colors.entries);
        int32_t width = 0, height = 0;
        session->PageSize(width, height);
        // A4 is 210 x 297 mm, about 826.8 x 1169.3 pixels at 100 dpi, so one pixel of rounding
        // either way is accepted.
        ASSERT_NEAR(width, 827, 1);
        ASSERT_NEAR(height, 1169, 1);
        ASSERT_EQ(session->PrintDocument("Boxes"), MMPrintSession::kPrintDone);
        // The page's visuals are gone once the document is done, and the session no longer points
        // to their enclosure.
        EXPECT_EQ(BoxVisual::sAlive, 0);
        EXPECT_EQ(session->Enclosure(), nullptr);

        const printtest::Raster raster = printtest::Rasterise(output, fPath + "page", 100);
        ASSERT_NEAR(raster.width, 827, 1);
        EXPECT_EQ(raster.At(100, 100), kBlack);
        EXPECT_EQ(raster.At(100, 140), kBlack); // the black box's part in the second band
        // Row 175 is row 75 of the second band, where the first band had the black box. It is
        // white only if the band's pixels are cleared before they are drawn again.
        EXPECT_EQ(raster.At(100, 175), kWhite); // no pixel of the first band left over
        // The red box covers rows 50 to 899 and so crosses many bands. Rows 99 to 101 lie around
        // the first seam, where a missing or shifted row would show.
        for (const int y : {60, 99, 100, 101, 450, 899 - 1}) EXPECT_EQ(raster.At(400, y), kRed) << y;
        EXPECT_EQ(raster.At(400, 950), kWhite);
        EXPECT_EQ(raster.At(800, 1160), kWhite);
    }
    {
        // Visuals that cannot be added fail the page; they are deleted.
        MMPrintConfiguration configuration;
        BoxesOnAPage<tavik::MMPrintVisuals> session(&configuration, 1000000, colors.entries);
        session.fAccept = false;
        // The page fails before its first band is drawn, yet the boxes handed over in AddVisuals
        // must still be deleted.
        EXPECT_EQ(session.PrintDocument("Refused"), MMPrintSession::kPrintPageFailed);
        EXPECT_EQ(BoxVisual::sAlive, 0);
        EXPECT_EQ(session.fBands, 1); // AddVisuals only
    }
}

TEST_F(MMBandedPrintSessionTest, AnArtistIsPrintedFittedAndCentred) {
    NEED_MACHINE(testsupport::MissingProgram("pdftoppm"));
    AddCoarsePrinter();
    TestColors colors;
    std::unique_ptr<MMArtist> artist = MMArtist::Create(MMShortBox{0, 0, 64, 48}, colors.entries, true);
    ASSERT_NE(artist, nullptr);
    artist->FillBox(MMShortBox{0, 0, 32, 48}, 1);
    artist->FillBox(MMShortBox{32, 0, 64, 48}, 2);
    MMPrintConfiguration configuration;
    // The session gets a plain pointer, so the artist stays owned by the test and must outlive the
    // printing.
    tavik::MMPrintArtist session(&configuration, artist.get());
    ASSERT_EQ(session.PrintDocument("Artist"), MMPrintSession::kPrintDone);
    // 827 x 1169: full width, 620 rows from row 274.
    const printtest::Raster raster = printtest::Rasterise(fOutput, fPath + "artist", 100);
    // The height is 827 * 48 / 64 = 620 and the space above is (1169 - 620) / 2 = 274, so the
    // picture ends near row 894. The points checked lie a few rows inside and outside these edges,
    // and well away from the seam between black and red near column 413.
    ASSERT_NEAR(raster.width, 827, 1);
    EXPECT_EQ(raster.At(200, 280), kBlack);
    EXPECT_EQ(raster.At(600, 880), kRed);
    EXPECT_EQ(raster.At(400, 265), kWhite);
    EXPECT_EQ(raster.At(400, 900), kWhite);

    // Without an application the print-scene command prints nothing.
    tavik::MMPrintSceneCommand command(nullptr);
    command.Execute();
    EXPECT_NE(command.Clone().Get(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(fPath + "out-2.pdf"));
}

} // namespace

/*
 * Prints in-memory images through MMPrintSurface to a PDF file and checks both the box the image
 * is fitted to and the page that results. The fixture directs the PDF printer to a file in a
 * folder of its own and supplies the configuration and the images. The main test turns the printed
 * page back into pixels with outside programs and probes its colours, so it needs those programs
 * on the machine. The others check that the box follows a change of resolution and that a surface
 * without pixels makes the page fail and leaves no file.
 */
#include "framework/MMPrintableSurface.h"

#include "engine/MMBitmap.h"
#include "engine/MMSurface.h"
#include "framework/AFPrintConfiguration.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Printing.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using frameworktest::DialogLog;
using frameworktest::TempFolder;
using printtest::Raster;

constexpr uint32_t kWhite = 0xFFFFFF;

// Whether two 0xRRGGBB colours match within 2 in each channel: the page's
// colour conversion may round a full channel down by one.
bool Near(uint32_t a, uint32_t b) {
    // The shifts pick out red, green and blue in turn; a single channel that is too far off is
    // enough to fail the match.
    for (int shift : {16, 8, 0}) {
        // Both channels become signed before the subtraction. Unsigned, 254 - 255 would wrap round
        // to a huge number and not give -1.
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (d < -2 || d > 2) return false;
    }
    return true;
}

// Every test prints to a PDF file of its own folder, on the PDF printer on
// Letter paper (8.5 x 11 inches) at 300 pixels per inch: a printable area of
// 2550 x 3300 pixels.
class MMPrintableSurfaceTest : public testsupport::GuardedTest {
protected:
    MMPrintableSurfaceTest() { setenv("PC_PDF_OUTPUT", fOutput.c_str(), 1); }
    ~MMPrintableSurfaceTest() override { unsetenv("PC_PDF_OUTPUT"); }

    std::unique_ptr<AFPrintConfiguration> PdfConfiguration() {
        auto configuration = std::make_unique<AFPrintConfiguration>(nullptr);
        auto names = std::make_unique<plat::PrinterNames>(
            plat::PrinterNames{plat::kPdfDriverName, plat::kPdfDeviceName, fOutput});
        auto settings = std::make_unique<plat::PrinterSettings>();
        // Set before the settings are moved into the configuration, since the local pointer is
        // empty after that.
        settings->paperCode = plat::kPaperLetter;
        configuration->KeepPrinter(std::move(settings), std::move(names));
        // Fixes the page size in pixels that the expected boxes are worked out from: 8.5 x 300 =
        // 2550 and 11 x 300 = 3300.
        configuration->SetResolution(300, 300);
        return configuration;
    }

    // An image of `size` whose pixel (x, y) gets colour(x, y): a palette
    // index in 8 bits, 0xRRGGBB in 32.
    static UUOwned<WinMMOffscreenSurface> Image(int32_t bits, const UUBox& bounds, const MMPalette256& palette,
                                                const std::function<uint32_t(int32_t, int32_t)>& colour) {
        UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(bits, bounds, palette);
        MMBitmap image;
        EXPECT_TRUE(surface.IsSet() && surface->GetBitmap(image));
        // The loops run over the surface's own coordinates, with right and bottom excluded. For
        // bounds that start at (100, 50), colour() is first asked for (100, 50), not (0, 0).
        for (int32_t y = bounds.fTop; y < bounds.fBottom; ++y) {
            for (int32_t x = bounds.fLeft; x < bounds.fRight; ++x) {
                uint8_t* p = image.PixelAddress(x, y);
                const uint32_t c = colour(x, y);
                if (bits == 8) {
                    p[0] = static_cast<uint8_t>(c);
                } else {
                    // Bytes lie in the order blue, green, red, unused: 0xFF0000 is stored as 00 00
                    // FF 00.
                    p[0] = static_cast<uint8_t>(c);
                    p[1] = static_cast<uint8_t>(c >> 8);
                    p[2] = static_cast<uint8_t>(c >> 16);
                    p[3] = 0;
                }
            }
        }
        return surface;
    }

    TempFolder fFolder;
    std::string fOutput = fFolder.Path() + "out.pdf";
    testsupport::WindowSweep fSweep;
};

TEST_F(MMPrintableSurfaceTest, TheImageIsFittedToThePageWithItsProportionsKept) {
    NEED_MACHINE(testsupport::MissingProgram("pdftoppm"));
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    struct Probe {
        // One raster pixel covers 10 x 10 printer pixels. Probe (64, 100) is printer pixel (640,
        // 1000), inside the wide image's box and above its middle at 1650, so red; probe (128, 60)
        // is at 600, above the box's top at 694, so white.
        int x, y; // in the page rasterised at 30 pixels per inch (255 x 330)
        uint32_t colour;
    };
    struct Case {
        const char* name;
        UUOwned<WinMMOffscreenSurface> image;
        UUBox box;
        std::vector<Probe> probes;
    };
    MMPalette256 palette{};
    // Entries 1 and 2 are the indices the 8-bit image is drawn with, so its magenta and cyan reach
    // the page only if the palette is applied.
    palette.fEntries[1] = MMRGB::MMRGBFromValues(255, 0, 255);
    palette.fEntries[2] = MMRGB::MMRGBFromValues(0, 255, 255);
    Case cases[] = {
        {"wide: the page's width, centred down the page",
         // Quadrants red, green / blue, yellow; its bounds start away from
         // (0, 0).
         Image(32, UUBox(100, 50, 900, 650), MMPalette256{},
               [](int32_t x, int32_t y) -> uint32_t {
                   // 500 and 350 are the middle of the bounds 100 to 900 and 50 to 650, so the
                   // four quadrants are of equal size.
                   const bool right = x >= 500, bottom = y >= 350;
                   return !bottom ? (right ? 0x00FF00u : 0xFF0000u) : (right ? 0xFFFF00u : 0x0000FFu);
               }),
         // 600 x 2550 / 800 = 1912 high, (3300 - 1912) / 2 = 694 down.
         UUBox(0, 694, 2550, 2606),
         {{64, 100, 0xFF0000}, {191, 100, 0x00FF00}, {64, 230, 0x0000FF}, {191, 230, 0xFFFF00},
          {128, 60, kWhite}, {128, 270, kWhite}}},
        {"tall, 8-bit: the page's height, centred across",
         Image(8, UUBox(0, 0, 200, 600), palette, [](int32_t, int32_t y) -> uint32_t { return y < 300 ? 1 : 2; }),
         // 200 x 3300 / 600 = 1100 wide, (2550 - 1100) / 2 = 725 across.
         UUBox(725, 0, 1825, 3300),
         {{127, 80, 0xFF00FF}, {127, 250, 0x00FFFF}, {65, 165, kWhite}, {190, 165, kWhite}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases print to the same path; without this a file left by the first could pass for
        // the second's.
        std::filesystem::remove(fOutput);
        const std::string script = "dialog none\n";
        DialogLog log(&script);
        auto configuration = PdfConfiguration();
        MMPrintSurface session(configuration.get(), c.image.Get());
        // The box is already fitted before printing starts, and the same check after PrintDocument
        // shows that printing at an unchanged resolution leaves it alone.
        EXPECT_EQ(session.PrintableBox(), c.box);
        EXPECT_EQ(session.Colors(), c.image->Palette());
        ASSERT_EQ(session.PrintDocument("Surface"), AFPrintSession::kPrintDone);
        EXPECT_EQ(session.PrintableBox(), c.box);
        // The session still exists here, so this shows that printing has let go of the image's
        // pixels and not that a destructor did.
        EXPECT_EQ(c.image->UseCount(), 0);

        EXPECT_EQ(printtest::ReadPdfInfo(fOutput).pages, 1);
        const Raster raster = printtest::Rasterise(fOutput, fFolder.Path() + "page", 30);
        ASSERT_EQ(raster.width, 255);
        ASSERT_EQ(raster.height, 330);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Near(raster.At(p.x, p.y), p.colour))
                << p.x << "," << p.y << ": " << std::hex << raster.At(p.x, p.y) << " for " << p.colour;
        // The image's edges land on the box's edges (to a raster pixel).
        const int top = c.box.fTop / 10, bottom = (c.box.fBottom - 1) / 10;
        // Right and bottom are exclusive, hence the - 1. The tall case's box, 725 to 1825, gives
        // raster columns 72 to 182.
        const int left = c.box.fLeft / 10, right = (c.box.fRight - 1) / 10;
        // Checked one pixel inside the edge, because the edge pixel itself may be only partly
        // covered: 694 falls within raster row 69, which spans 690 to 699.
        EXPECT_FALSE(Near(raster.At((left + right) / 2, top + 1), kWhite));
        EXPECT_FALSE(Near(raster.At((left + right) / 2, bottom - 1), kWhite));
        EXPECT_FALSE(Near(raster.At(left + 1, (top + bottom) / 2), kWhite));
        EXPECT_FALSE(Near(raster.At(right - 1, (top + bottom) / 2), kWhite));
        // Only a side with a margin can show white outside the image. The wide case has top 69 and
        // looks at row 67; the tall case has top 0, where top - 2 would lie off the raster.
        if (top > 1) {
            EXPECT_TRUE(Near(raster.At((left + right) / 2, top - 2), kWhite));
        }
        if (left > 1) {
            EXPECT_TRUE(Near(raster.At(left - 2, (top + bottom) / 2), kWhite));
        }
    }
}

TEST_F(MMPrintableSurfaceTest, EachPageFitsTheBoxToThePrinterAsItIsThen) {
    const std::string script = "dialog none\n";
    DialogLog log(&script);
    auto configuration = PdfConfiguration();
    UUOwned<WinMMOffscreenSurface> image =
        Image(32, UUBox(0, 0, 800, 600), MMPalette256{}, [](int32_t, int32_t) { return 0x336699u; });
    MMPrintSurface session(configuration.get(), image.Get());
    EXPECT_EQ(session.PrintableBox(), UUBox(0, 694, 2550, 2606));

    // A new printer document at 150 pixels per inch: 1275 x 1650.
    configuration->SetResolution(150, 150);
    // Called after the resolution is changed and before printing, so that the session's printer
    // document is made with the new values.
    session.CreateDC();
    ASSERT_EQ(session.PrintDocument("Surface"), AFPrintSession::kPrintDone);
    // 600 x 1275 / 800 is 956 after rounding down, and (1650 - 956) / 2 = 347, so the box ends at
    // 347 + 956 = 1303.
    EXPECT_EQ(session.PrintableBox(), UUBox(0, 347, 1275, 1303));
}

TEST_F(MMPrintableSurfaceTest, ASurfaceWithoutPixelsFailsThePage) {
    const std::string script = "dialog none\ndialog none\n";
    DialogLog log(&script);
    auto configuration = PdfConfiguration();
    UUOwned<WinMMOffscreenSurface> image =
        Image(32, UUBox(0, 0, 80, 60), MMPalette256{}, [](int32_t, int32_t) { return 0u; });
    // The surface object lives on without its pixels, so the session below gets a valid pointer
    // and the failure has to come from the missing pixels. The null surface further down is the
    // separate case.
    image->ReleaseResources();
    MMPrintSurface released(configuration.get(), image.Get());
    EXPECT_EQ(released.PrintDocument("Surface"), AFPrintSession::kPrintPageFailed);
    EXPECT_FALSE(std::filesystem::exists(fOutput)) << "the document is aborted";

    // Outside a page, or without a surface, the item draws nothing.
    MMPrintSurface none(configuration.get(), nullptr);
    EXPECT_EQ(none.PrintDocument("Surface"), AFPrintSession::kPrintPageFailed);
    // This item is handed a session whose PrintDocument has already returned, so no page is open
    // for it to draw on.
    MMPrintableSurface item(UUBox(0, 0, 10, 10), image.Get());
    EXPECT_FALSE(item.PrintOn(none));
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

#pragma once
// Shared by the sample-page tests: a test printer that prints into PDF
// files (letter paper, a quarter-inch margin, 100 dpi), a print session that
// prints every sheet of a project, and ink measures of surfaces and of
// rasterised sheets.

#include "zibs/pages/Project.h"

#include "engine/MMSurface.h"
#include "framework/AFPrintConfiguration.h"
#include "framework/AFPrintSession.h"
#include "platform/DrawContext.h"
#include "platform/Printing.h"
#include "platform/tests/PrintTestSupport.h"
#include "tests/PngFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zibs {

constexpr int32_t kPrinterDpi = 100;
constexpr double kQuarterInchMm = 6.35;
constexpr const char kPrinterName[] = "Sample Pages Printer";

// The RGB pixels of a 32-bit surface over white, as a PNG file.
inline bool WritePngOverWhite(MMSurface& surface, const std::string& path) {
    MMBitmap bitmap;
    if (!surface.GetBitmap(bitmap)) return false;
    const Box b = bitmap.fBounds;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(b.Width()) * b.Height() * 3);
    for (int32_t y = b.fTop; y < b.fBottom; ++y) {
        for (int32_t x = b.fLeft; x < b.fRight; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            const int clear = p[3];
            for (int c = 2; c >= 0; --c) {
                raw.push_back(static_cast<uint8_t>((p[c] * (255 - clear) + 255 * clear) / 255));
            }
        }
    }
    return testpng::WriteRgbPng(path, b.Width(), b.Height(), raw);
}

// The share of the box's pixels (cut to the surface) that something drew
// on: not clear and not white.
inline double InkedShare(MMSurface& surface, const Box& box) {
    MMBitmap bitmap;
    if (!surface.GetBitmap(bitmap)) return 0.0;
    const Box cut = Intersection(box, bitmap.fBounds);
    int64_t inked = 0;
    for (int32_t y = cut.fTop; y < cut.fBottom; ++y) {
        for (int32_t x = cut.fLeft; x < cut.fRight; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            if (p[3] != 255 && (p[0] < 240 || p[1] < 240 || p[2] < 240)) ++inked;
        }
    }
    const int64_t all = int64_t{box.Width()} * box.Height();
    return all <= 0 ? 0.0 : double(inked) / double(all);
}

// The share of a raster's pixels in a box that are not near white.
inline double InkedShare(const printtest::Raster& raster, const Box& box) {
    int64_t inked = 0;
    int64_t all = 0;
    for (int32_t y = std::max(0, box.fTop); y < std::min(raster.height, box.fBottom); ++y) {
        for (int32_t x = std::max(0, box.fLeft); x < std::min(raster.width, box.fRight); ++x) {
            const uint32_t c = raster.At(x, y);
            ++all;
            if (((c >> 16) & 0xFF) < 200 || ((c >> 8) & 0xFF) < 200 || (c & 0xFF) < 200) ++inked;
        }
    }
    return all == 0 ? 0.0 : double(inked) / double(all);
}

// Prints every sheet of a project: the sides in modes 0 and 1, the slices
// of a banner until no sheet follows in mode 2.
class SheetSession : public AFPrintSession {
public:
    SheetSession(AFPrintConfiguration* configuration, Project& project)
        : AFPrintSession(configuration, MMPalette256{}), fProject(project) {}

    int32_t PrintSheets(int32_t sides) {
        return RunDocumentJob("Sample project", [&] {
            for (int16_t sheet = 0; sheet < 20; ++sheet) {
                if (fProject.PrintMode() != 2 && sheet >= sides) break;
                const int32_t result = PrintOnePage(sheet);
                if (result != kPrintDone) return result;
                if (fProject.PrintMode() == 2 && !fMore) break;
            }
            return kPrintDone;
        });
    }

    bool PrintPage(int16_t sheet) override {
        plat::DrawContext* dc = PageDC();
        if (dc == nullptr) return false;
        PrintSheetRequest request = Request(dc->Capabilities());
        request.dc = dc;
        request.moreSheets = &fMore;
        request.sheet = sheet;
        fRequests.push_back(request);
        ++fSheets;
        return fProject.PrintSheet(request);
    }

    // The paper relative to the printable area, as the device gives them.
    static PrintSheetRequest Request(const plat::DeviceCaps& caps) {
        PrintSheetRequest request;
        request.dotsPerInch = Pair(caps.dpiX, caps.dpiY);
        request.paperBox = Box(-caps.physicalOffsetX, -caps.physicalOffsetY,
                               caps.physicalWidth - caps.physicalOffsetX, caps.physicalHeight - caps.physicalOffsetY);
        request.printableBox = Box(0, 0, caps.width, caps.height);
        return request;
    }

    Project& fProject;
    bool fMore = false;
    int32_t fSheets = 0;
    std::vector<PrintSheetRequest> fRequests;
};

// Adds the sample printer (remove it with plat::RemoveTestPrinters).
inline void AddSamplePrinter() {
    plat::TestPrinter printer;
    printer.device = kPrinterName;
    printer.capabilities.paperCodes = {plat::kPaperLetter};
    printer.capabilities.paperSizes = {plat::PaperSize{2159, 2794}};
    printer.capabilities.resolutions = {{kPrinterDpi, kPrinterDpi}};
    printer.capabilities.landscapeAngle = 90;
    printer.marginLeftMm = printer.marginTopMm = printer.marginRightMm = printer.marginBottomMm = kQuarterInchMm;
    printer.defaults.paperCode = plat::kPaperLetter;
    printer.defaults.printQuality = printer.defaults.yResolution = kPrinterDpi;
    plat::AddTestPrinter(printer);
}

// A print configuration of the sample printer writing into the PDF file.
inline std::unique_ptr<AFPrintConfiguration> SampleConfiguration(const std::string& pdf, bool landscape) {
    auto configuration = std::make_unique<AFPrintConfiguration>(nullptr);
    auto names = std::make_unique<plat::PrinterNames>(plat::PrinterNames{plat::kTestDriverName, kPrinterName, pdf});
    auto settings = std::make_unique<plat::PrinterSettings>();
    settings->deviceName = kPrinterName;
    settings->paperCode = plat::kPaperLetter;
    settings->printQuality = settings->yResolution = kPrinterDpi;
    configuration->KeepPrinter(std::move(settings), std::move(names));
    configuration->SetOrientation(landscape);
    configuration->SetResolution(kPrinterDpi, kPrinterDpi);
    return configuration;
}

} // namespace zibs

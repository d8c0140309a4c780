#include "framework/VantorPrint.h"

#include "engine/MMSurface.h"
#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "foundation/AFErrorState.h"
#include "framework/ContentCatalogServices.h"
#include "framework/ProjectDocumentServices.h"
#include "framework/Application.h"
#include "platform/DrawContext.h"
#include "platform/PrintDocument.h"
#include "platform/Printing.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// a x b / c rounded to the nearest (halves away from zero), computed wide;
// -1 when c is 0 or the result does not fit 32 bits (the printer code's
// usual scaling rule).
int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    __int128 product = static_cast<__int128>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const __int128 magnitude = product < 0 ? -product : product;
    const __int128 divisor = c < 0 ? -static_cast<__int128>(c) : c;
    __int128 quotient = (magnitude + divisor / 2) / divisor;
    if (negative) quotient = -quotient;
    if (quotient > std::numeric_limits<int32_t>::max() || quotient < std::numeric_limits<int32_t>::min()) return -1;
    return static_cast<int32_t>(quotient);
}

// A 16-bit value of the printer settings and the paper search, held within
// its range rather than wrapped.
int16_t To16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// A box from a corner and a size that may be negative, normalised and held
// within the coordinate range.
UUBox BoxFrom(int64_t x, int64_t y, int64_t width, int64_t height) {
    const int64_t x2 = x + width, y2 = y + height;
    return UUBox(UUDefaultGeometryTraits::Saturate(std::min<int64_t>(x, x2)),
                 UUDefaultGeometryTraits::Saturate(std::min<int64_t>(y, y2)),
                 UUDefaultGeometryTraits::Saturate(std::max<int64_t>(x, x2)),
                 UUDefaultGeometryTraits::Saturate(std::max<int64_t>(y, y2)));
}

// The number of sheets of the project: pages across x pages down.
int64_t SheetCount(const ProjectDocumentServices* project) {
    if (!project) return 1;
    return int64_t{project->CellsAcrossDown().fX} * project->CellsAcrossDown().fY;
}

// The edition's colour table of print sessions: 256 entries that stay empty.
const MMPalette256& EditionColors() {
    static const MMPalette256 sColors{};
    return sColors;
}

} // namespace

// --- VantorPrintConfiguration ---------------------------------------------------------------

VantorPrintConfiguration::VantorPrintConfiguration(ProjectDocumentServices* project, AFWindow* owner)
    : AFPrintConfiguration(owner), fProject(project) {
    fLastSheet = static_cast<int32_t>(std::clamp<int64_t>(SheetCount(project) - 1, -1, INT32_MAX));
}

VantorPrintConfiguration::~VantorPrintConfiguration() = default;

bool VantorPrintConfiguration::RunPrintDialog() {
    if (!OwnerWindow()) return false;
    plat::PrintDialogRequest request;
    request.copies = 1;
    const bool severalSheets = fProject && (fProject->CellsAcrossDown().fX > 1 || fProject->CellsAcrossDown().fY > 1);
    if (severalSheets) {
        const int16_t sheets = To16(SheetCount(fProject));
        request.fromPage = 1;
        request.toPage = sheets;
        request.minPage = 1;
        request.maxPage = sheets;
    } else {
        request.flags |= plat::kPrintDialogNoPageNumbers;
    }
    request.flags |= plat::kPrintDialogNoSelection | plat::kPrintDialogHidePrintToFile;

    const bool confirmed = RunDialogFromKeptPrinter(request);
    fCopies = request.copies;
    if (confirmed && (request.flags & plat::kPrintDialogPageNumbers)) {
        fFirstSheet = std::min(request.fromPage, request.toPage) - 1;
        fLastSheet = std::max(request.fromPage, request.toPage) - 1;
    }
    return confirmed;
}

void VantorPrintConfiguration::SetUpDevMode() {
    if (!fProject) return;
    ChoosePaper(fProject->PaperSize());
    SetOrientation(fProject->Orientation() == ProjectDocumentServices::kLandscape);

    // The page as the printer makes it with these settings.
    if (!DevMode() || !DevNames()) return;
    std::unique_ptr<plat::PrintDocument> dc = plat::CreatePrinterDocument(*DevNames(), *DevMode());
    if (!dc) return;
    const plat::DeviceCaps caps = dc->Capabilities();
    dc.reset();

    // The whole layout, every sheet across and down, must stay within the
    // device coordinates.
    const int64_t layoutWidth = int64_t{caps.physicalWidth} * fProject->CellsAcrossDown().fX;
    const int64_t layoutHeight = int64_t{caps.physicalHeight} * fProject->CellsAcrossDown().fY;
    int32_t maxX = kFallbackResolution, maxY = kFallbackResolution;
    if (layoutWidth != 0 && layoutHeight != 0) {
        maxX = MulDiv(caps.dpiX, kDeviceCoordinateLimit, layoutWidth);
        maxY = MulDiv(caps.dpiY, kDeviceCoordinateLimit, layoutHeight);
    }
    if (maxX < caps.dpiX || maxY < caps.dpiY) (void)ChooseResolution(maxX, maxY);
}

void VantorPrintConfiguration::ChoosePaper(int32_t paperCode) {
    if (PrinterHasPaper(paperCode)) {
        SetPaper(To16(paperCode));
        return;
    }
    if (!fProject) return;
    const int32_t width = MulDiv(fProject->CellSize().fX, 254, fProject->FaceDPI());
    const int32_t height = MulDiv(fProject->CellSize().fY, 254, fProject->FaceDPI());
    int16_t nearest = kPaperUser;
    int32_t excess = kNoExcess;
    NearestPaper(width, height, nearest, excess);
    if (excess == 0) {
        SetPaper(nearest);
    } else if (PrinterHasPaper(kPaperUser)) {
        // The paper's width and length are those of the paper upright, which
        // the landscape orientation then turns: a landscape page's width is
        // the paper's length.
        if (fProject->Orientation() == ProjectDocumentServices::kLandscape) {
            SetCustomPaper(height, width);
        } else {
            SetCustomPaper(width, height);
        }
    } else {
        SetPaper(nearest == kPaperUser ? kPaperLetter : nearest);
    }
}

void VantorPrintConfiguration::NearestPaper(int32_t width, int32_t height, int16_t& paperCode, int32_t& excess) {
    paperCode = kPaperUser;
    excess = kNoExcess;
    if (fPaperSizes.empty()) LoadPaperSizes();
    if (fPaperCodes.empty()) LoadPaperCodes();
    if (fPaperSizes.empty() || fPaperCodes.empty()) return;

    const int32_t longSide = To16(std::max(width, height));
    const int32_t shortSide = To16(std::min(width, height));
    const size_t count = std::min(fPaperSizes.size(), fPaperCodes.size());
    for (size_t i = 0; i < count; ++i) {
        const VantorPaperSize& paper = fPaperSizes[i];
        int32_t dLong = To16(std::max(paper.fX, paper.fY)) - longSide;
        int32_t dShort = To16(std::min(paper.fX, paper.fY)) - shortSide;
        // Sizes converted from inches round either way: a tenth of a
        // millimetre short still fits.
        if (dLong == -1) dLong = 0;
        if (dShort == -1) dShort = 0;
        if (dLong < 0 || dShort < 0) continue; // smaller than the page
        const int32_t sum = dLong + dShort;
        if (sum == 0) {
            paperCode = fPaperCodes[i];
            excess = 0;
            return;
        }
        if (sum < excess) {
            paperCode = fPaperCodes[i];
            excess = sum;
        }
    }
}

bool VantorPrintConfiguration::PrinterHasPaper(int32_t paperCode) {
    if (fPaperCodes.empty()) LoadPaperCodes();
    return std::find(fPaperCodes.begin(), fPaperCodes.end(), paperCode) != fPaperCodes.end();
}

void VantorPrintConfiguration::SetPaper(int16_t paperCode) {
    plat::PrinterSettings* devMode = DevMode();
    if (!devMode) return;
    devMode->paperCode = paperCode;
    devMode->fields |= plat::kSettingPaperSize;
}

void VantorPrintConfiguration::SetCustomPaper(int32_t width, int32_t length) {
    plat::PrinterSettings* devMode = DevMode();
    if (!devMode) return;
    devMode->paperCode = kPaperUser;
    devMode->paperWidth = To16(width);
    devMode->paperLength = To16(length);
    devMode->fields |= plat::kSettingPaperSize | plat::kSettingPaperLength | plat::kSettingPaperWidth;
}

bool VantorPrintConfiguration::ChooseResolution(int32_t maxX, int32_t maxY) {
    const int16_t count = ResolutionCount();
    if (count == 0) return false;
    std::vector<AFPrinterResolution> list(static_cast<size_t>(count));
    if (!Resolutions(count, list.data())) return false;
    const auto within = [&](const AFPrinterResolution& r) { return r.fX <= maxX && r.fY <= maxY; };
    auto candidate = std::find_if(list.begin(), list.end(), within);
    if (candidate == list.end()) return false;
    AFPrinterResolution chosen = *candidate;
    for (auto it = candidate + 1; it != list.end(); ++it)
        if (within(*it) && it->fX > chosen.fX && it->fY > chosen.fY) chosen = *it;
    SetResolution(chosen.fX, chosen.fY);
    return true;
}

int16_t VantorPrintConfiguration::PaperCode() const {
    const plat::PrinterSettings* devMode = DevMode();
    return devMode ? devMode->paperCode : kPaperWithoutDevMode;
}

int32_t VantorPrintConfiguration::PrinterOrientation() const {
    return std::max(0, DeviceCapability(kCapabilityOrientation, nullptr, 0));
}

void VantorPrintConfiguration::LoadPaperCodes() {
    fPaperCodes.clear();
    const int32_t count = DeviceCapability(kCapabilityPapers, nullptr, 0);
    if (count <= 0) return;
    std::vector<int32_t> values(static_cast<size_t>(count));
    const int32_t read = std::min(count, DeviceCapability(kCapabilityPapers, values.data(), count));
    for (int32_t i = 0; i < read; ++i) fPaperCodes.push_back(To16(values[static_cast<size_t>(i)]));
}

void VantorPrintConfiguration::LoadPaperSizes() {
    fPaperSizes.clear();
    const int32_t count = DeviceCapability(kCapabilityPaperSize, nullptr, 0);
    if (count <= 0) return;
    std::vector<int32_t> values(2 * static_cast<size_t>(count));
    const int32_t read = std::min(count, DeviceCapability(kCapabilityPaperSize, values.data(), count));
    for (int32_t i = 0; i < read; ++i)
        fPaperSizes.push_back(VantorPaperSize{values[2 * static_cast<size_t>(i)], values[2 * static_cast<size_t>(i) + 1]});
}

// --- VantorPrintSession ------------------------------------------------------------------------

VantorPrintSession::VantorPrintSession(VantorPrintConfiguration* configuration)
    : AFPrintSession(configuration, EditionColors()),
      fProject(configuration ? configuration->Project() : nullptr),
      fPrintConfiguration(configuration) {}

VantorPrintSession::~VantorPrintSession() = default;

bool VantorPrintSession::RunPrintDialog() {
    CreateDC();
    return DC() != nullptr;
}

void VantorPrintSession::PrintDialogFlags(plat::PrintDialogRequest& request) {
    request.flags = plat::kPrintDialogNoSelection | plat::kPrintDialogHidePrintToFile;
}

int16_t VantorPrintSession::PageCount() {
    if (!fPrintConfiguration) return 0;
    return To16(int64_t{fPrintConfiguration->LastSheet()} - fPrintConfiguration->FirstSheet() + 1);
}

int16_t VantorPrintSession::Copies() { return fPrintConfiguration ? To16(fPrintConfiguration->CopyCount()) : 0; }

std::string VantorPrintSession::SheetPrompt(int32_t sheet) const {
    // A file has no paper to act on: its pages follow one another.
    if (PrintsToFile()) return {};
    Application* application = Application::Current();
    const ContentCatalogServices* catalog = application ? application->ContentCatalog() : nullptr;
    if (!catalog || !fProject) return {};
    const char* prompt = catalog->PagePrompt(fProject->PaperID(), sheet);
    if (!prompt) return {};
    // The prompt names the project's kind where it has a mark for it, in
    // the middle of its sentence.
    std::string kind = fProject->Name() ? fProject->Name() : "";
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char text[kPromptCapacity];
    AFReplaceFileMark(prompt, kind.c_str(), text, sizeof text);
    return text;
}

bool VantorPrintSession::PrintsToFile() const {
    const plat::PrinterNames* names = fPrintConfiguration ? fPrintConfiguration->DevNames() : nullptr;
    return names && names->driver == plat::kPdfDriverName;
}

bool VantorPrintSession::CellsShareThePaper() const {
    const plat::PrintDocument* document = DC();
    if (!document || !fProject || fProject->FaceDPI() <= 0) return false;
    const UUPoint cells = fProject->CellsAcrossDown();
    if (int64_t{cells.fX} * cells.fY <= 1) return false;
    const plat::DeviceCaps caps = document->Capabilities();
    const UUPoint layout = LayoutSize();
    const int64_t width = MulDiv(layout.fX, caps.dpiX, fProject->FaceDPI());
    const int64_t height = MulDiv(layout.fY, caps.dpiY, fProject->FaceDPI());
    // Sizes converted from the paper's units round either way: a
    // twentieth of an inch over still fits.
    return width >= 0 && height >= 0 && width <= int64_t{caps.physicalWidth} + caps.dpiX / 20 &&
           height <= int64_t{caps.physicalHeight} + caps.dpiY / 20;
}

UUPoint VantorPrintSession::LayoutSize() const {
    if (!fProject) return UUPoint(0, 0);
    const UUPoint cells = fProject->CellsAcrossDown(), size = fProject->CellSize(), gap = fProject->CellGap();
    const int64_t across = std::max(1, cells.fX), down = std::max(1, cells.fY);
    return UUPoint(UUDefaultGeometryTraits::Saturate(across * size.fX + (across - 1) * gap.fX),
                   UUDefaultGeometryTraits::Saturate(down * size.fY + (down - 1) * gap.fY));
}

int32_t VantorPrintSession::PrintDocument(const char* documentName) {
    return RunDocumentJob(documentName, [this, documentName] {
        int32_t result = kPrintDone;
        const int16_t copies = Copies();
        const int16_t sheets = PageCount();
        const int32_t first = fPrintConfiguration ? fPrintConfiguration->FirstSheet() : 0;
        // Cells of one paper sheet print on one page; cells on sheets of
        // their own each on a page.
        const bool shared = CellsShareThePaper();
        bool pageOpen = false;
        for (int16_t copy = 0; copy < copies && result == kPrintDone; ++copy) {
            for (int16_t index = 0; index < sheets && result == kPrintDone; ++index) {
                const int32_t sheet = first + index;
                const std::string prompt = SheetPrompt(sheet);
                if (pageOpen && (!shared || index == 0 || !prompt.empty())) {
                    pageOpen = false;
                    result = EndPage();
                    if (result != kPrintDone) break;
                }
                if (!prompt.empty()) {
                    // What printed so far goes out as a job of its own before
                    // the user acts on the paper.
                    result = EndDocument();
                    if (result != kPrintDone) break;
                    AFMessageBox box(prompt.c_str(), AFMessageBox::kButtonsOkCancel, AFMessageBox::kIconInformation);
                    box.SetOwner(StatusDialog());
                    if (box.Show() != AFMessageBox::kAnswerOkOrYes) {
                        // The user stopped the print: the sheets before
                        // stay printed, the rest are not.
                        result = kPrintCancelled;
                        break;
                    }
                    result = StartDocument(documentName);
                    if (result != kPrintDone) break;
                }
                if (!pageOpen) {
                    result = StartPage();
                    if (result != kPrintDone) break;
                    pageOpen = true;
                }
                if (!PrintPage(To16(sheet))) {
                    AbortDocument();
                    return kPrintPageFailed;
                }
            }
        }
        if (pageOpen && result == kPrintDone) result = EndPage();
        return result;
    });
}

bool VantorPrintSession::PrintPage(int16_t sheet) {
    plat::DrawContext* context = PageDC();
    if (!context || !fProject || fProject->FaceDPI() <= 0) return false;
    const plat::DeviceCaps caps = context->Capabilities();
    DeviceSurface surface(*context);

    // Everything in printer device units: the resolution, the paper's
    // offset to the printable area, the paper and the printable area.
    // The sums below are taken 64 bits wide: the nudges and the project's
    // page size come from files and may be as large as 32 bits hold.
    const int32_t dpiX = caps.dpiX, dpiY = caps.dpiY;
    int64_t offsetX = caps.physicalOffsetX, offsetY = caps.physicalOffsetY;
    const int64_t paperX = caps.physicalWidth, paperY = caps.physicalHeight;
    const UUBox bounds = surface.Bounds();
    const int64_t areaX = bounds.Width(), areaY = bounds.Height();

    // The ini nudges, thousandths of an inch, move the offset; on a landscape
    // page their directions turn with the printer's landscape angle.
    Application* application = Application::Current();
    const UUDelta nudge = application ? application->PrintNudge() : UUDelta(0, 0);
    const int64_t nudgeX = MulDiv(nudge.fDx, dpiX, 1000), nudgeY = MulDiv(nudge.fDy, dpiY, 1000);
    const bool landscape = fProject->Orientation() == ProjectDocumentServices::kLandscape;
    const int32_t angle = fPrintConfiguration ? fPrintConfiguration->PrinterOrientation() : 0;
    if (landscape) {
        offsetX = angle == 90 ? offsetX - nudgeY : offsetX + nudgeY;
        offsetY += nudgeX;
    } else {
        offsetX += nudgeX;
        offsetY += nudgeY;
    }

    // The project's page, the far margins, the printable part of the page
    // and the paper's corner as seen from the printable area. When the
    // cells share the paper sheet the page is the whole layout, and the
    // cell is its part of it; else the page is the cell.
    const bool shared = CellsShareThePaper();
    const UUPoint pageSize = shared ? LayoutSize() : fProject->CellSize();
    const int64_t pageX = MulDiv(pageSize.fX, dpiX, fProject->FaceDPI());
    const int64_t pageY = MulDiv(pageSize.fY, dpiY, fProject->FaceDPI());
    const int64_t farX = paperX - areaX - offsetX, farY = paperY - areaY - offsetY;
    const int64_t printableX = pageX - offsetX - farX, printableY = pageY - offsetY - farY;
    const int64_t originX = -offsetX, originY = -offsetY;

    UUBox pageBox, printableBox;
    if (!landscape) {
        pageBox = BoxFrom(originX, originY, pageX, pageY);
        printableBox = BoxFrom(0, 0, printableX, printableY);
    } else {
        // Which paper edge the page keeps to depends on whether the printer
        // holds the project's own paper and which way it turns it.
        const int16_t paperCode = fPrintConfiguration ? fPrintConfiguration->PaperCode() : 0;
        const bool samePaper = paperCode == fProject->PaperSize() || paperCode == VantorPrintConfiguration::kPaperUser;
        const bool turned = angle == 270;
        if (samePaper == turned) {
            pageBox = BoxFrom(originX, paperY + originY, pageX, -pageY);
            printableBox = BoxFrom(pageBox.fLeft + offsetX, pageBox.fBottom - farY, printableX, -printableY);
        } else {
            pageBox = BoxFrom(paperX + originX, originY, -pageX, pageY);
            printableBox = BoxFrom(pageBox.fRight - farX, pageBox.fTop + offsetY, -printableX, printableY);
        }
    }

    if (shared) {
        // The cell's part of the page, and what of it the printer reaches.
        const UUPoint cells = fProject->CellsAcrossDown(), size = fProject->CellSize(), gap = fProject->CellGap();
        const int64_t across = std::max(1, cells.fX);
        const int64_t col = sheet % across, row = sheet / across;
        const int64_t left = pageBox.fLeft + MulDiv(col * (int64_t{size.fX} + gap.fX), dpiX, fProject->FaceDPI());
        const int64_t top = pageBox.fTop + MulDiv(row * (int64_t{size.fY} + gap.fY), dpiY, fProject->FaceDPI());
        const UUBox cellBox = BoxFrom(left, top, MulDiv(size.fX, dpiX, fProject->FaceDPI()),
                                      MulDiv(size.fY, dpiY, fProject->FaceDPI()));
        printableBox = UUBox(std::max(cellBox.fLeft, printableBox.fLeft), std::max(cellBox.fTop, printableBox.fTop),
                             std::min(cellBox.fRight, printableBox.fRight),
                             std::min(cellBox.fBottom, printableBox.fBottom));
        pageBox = cellBox;
    }
    fProject->PrintSheet(sheet, surface, printableBox, pageBox);
    surface.ReleaseResources();
    return true;
}

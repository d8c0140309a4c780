// Printing the e-mail document (ViewerPrinting.h) and the document's
// printed sheets (EmailDocument::DrawPrintSheet).
//
// Print modes of the layout record:
//   0  the document's page box mapped onto the paper;
//   1  the same, every page shrunk about its own centre by one factor, the
//      one that brings the worst-fitting page inside the printable area;
//   2  tiled: each sheet prints the next strip of the document at full size
//      along the tile direction (2 across the width, otherwise down the
//      height) until the strip reaches the far edge of the first page;
//      every sheet but the last carries cut marks where the printable area
//      ends short of the paper's edge;
//   3  nothing.
// Products a x b / c are computed in double precision and truncated toward
// zero.

#include "viewer/ViewerPrinting.h"

#include "framework/AFPrintConfiguration.h"
#include "platform/Cursor.h"
#include "platform/DrawContext.h"
#include "platform/MessageBox.h"
#include "platform/PrintDocument.h"
#include "platform/Printing.h"
#include "platform/Window.h"
#include "tavik/engine/MMArtist.h"
#include "viewer/EmailDocument.h"
#include "viewer/ViewerPalette.h"
#include "viewer/ViewerWindow.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/Project.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace viewer {

namespace {

PrintMessageReport& MessageReport() {
    static PrintMessageReport report;
    return report;
}

void ShowPrintMessage(int32_t messageId, plat::WindowHandle owner) {
    if (messageId == 0) return;
    if (MessageReport()) {
        MessageReport()(messageId);
        return;
    }
    const bool stop = messageId == kPrintErrorMessage || messageId == kNoPrinterMessage ||
                      messageId == kDrawingFailedMessage;
    plat::ShowMessageBox(owner, ViewerString(static_cast<uint16_t>(messageId)), ViewerString(1),
                         plat::MessageBoxButtons::kOk,
                         stop ? plat::MessageBoxIcon::kStop : plat::MessageBoxIcon::kInformation);
}

zibs::CentredBoxMapping Mapping(const zibs::Box& source, const zibs::Box& destination) {
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(source);
    mapping.SetDestinationBox(destination);
    return mapping;
}

// trunc(a x k) with k = units / dotsPerInch, in double precision.
int32_t ToUnits(int64_t a, int32_t units, int32_t dotsPerInch) {
    const double value = std::trunc(double(a) * (double(units) / double(dotsPerInch)));
    return static_cast<int32_t>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

void Stroke(plat::DrawContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    dc.MoveTo(plat::Point{x1, y1});
    dc.LineTo(plat::Point{x2, y2});
}

// The wait cursor while alive; the cursor before it afterwards.
class WaitCursor {
public:
    WaitCursor() : fBefore(plat::CurrentCursor()) { plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kWait)); }
    ~WaitCursor() { plat::SetCursor(fBefore); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    plat::CursorRef fBefore;
};

MMPalette256 ViewerPrintColors() {
    MMPalette256 palette{};
    const tavik::MMColorEntry* colors = ViewerColorTable();
    for (int i = 0; colors != nullptr && i < MMPalette256::kEntries; ++i) {
        palette.fEntries[i] = MMRGB::MMRGBFromValues(colors[i].red, colors[i].green, colors[i].blue);
    }
    return palette;
}

// Letter paper, the finest resolution at or below 180 dpi, the layout's
// orientation (landscape unless it says portrait).
void SetUpConfiguration(AFPrintConfiguration& configuration, const EmailDocument& document) {
    const bool landscape = document.Layout().orientation != 1;
    configuration.SetOrientation(landscape);
    if (plat::PrinterSettings* settings = configuration.DevMode()) {
        settings->paperCode = plat::kPaperLetter;
        settings->fields |= plat::kSettingPaperSize;
    }
    // Twice, as the driver may list other resolutions once one is set.
    ChoosePrintResolution(configuration);
    ChoosePrintResolution(configuration);
    if (document.fProjectKind != kUncheckedOrientationKind) configuration.SetOrientation(landscape);
}

plat::WindowHandle MakeStatusDialog(plat::WindowHandle owner) {
    plat::DialogTemplate status;
    status.caption = "Print Image";
    status.box = plat::Box{0, 0, 159, 58};
    status.fontFace = "MS Sans Serif";
    status.items.push_back(
        plat::DialogItem{2000, plat::DialogItemKind::kCentredText, "Sending Image to Printer...", plat::Box{0, 24, 159, 34}});
    plat::RegisterDialogTemplate(kPrintStatusDialog, status);
    const plat::WindowHandle dialog =
        plat::CreateModelessDialog(status, owner, [](plat::WindowHandle, uint32_t, plat::WParam, plat::LParam) {
            return false;
        });
    if (dialog == plat::kNoWindow) return dialog;
    plat::SetWindowVisible(dialog, false);
    // Centred on the owner (or the screen's origin without one).
    const plat::Box box = plat::WindowBox(dialog);
    const plat::Box around = owner != plat::kNoWindow ? plat::WindowBox(owner) : box;
    const int32_t width = box.right - box.left;
    const int32_t height = box.bottom - box.top;
    const int32_t left = around.left + (around.right - around.left - width) / 2;
    const int32_t top = around.top + (around.bottom - around.top - height) / 2;
    plat::MoveWindow(dialog, plat::Box{left, top, left + width, top + height});
    return dialog;
}

void ShowStatus(plat::WindowHandle dialog, plat::WindowHandle mainWindow, bool show) {
    if (dialog != plat::kNoWindow) {
        plat::SetWindowVisible(dialog, show);
        if (show) plat::PaintNow(dialog);
    }
    if (mainWindow != plat::kNoWindow) plat::SetWindowEnabled(mainWindow, !show);
}

} // namespace

void SetPrintMessageReport(PrintMessageReport report) { MessageReport() = std::move(report); }

int32_t PrintMessageFor(int32_t resultCode) {
    switch (resultCode) {
    case AFPrintSession::kPrintFailed: return kPrintErrorMessage;
    case kPrintNoPrinter: return kSetDefaultPrinterMessage;
    case AFPrintSession::kPrintPageFailed: return kDrawingFailedMessage;
    case kPrintPortraitRefused: return kPortraitRefusedMessage;
    case kPrintLandscapeRefused: return kLandscapeRefusedMessage;
    default: return 0;
    }
}

void ChoosePrintResolution(AFPrintConfiguration& configuration) {
    const int16_t count = configuration.ResolutionCount();
    if (count < 2) return;
    std::vector<AFPrinterResolution> list(static_cast<size_t>(count));
    if (!configuration.Resolutions(count, list.data())) return;
    const AFPrinterResolution* chosen = nullptr;
    for (const AFPrinterResolution& entry : list) {
        if (entry.fX > kMostPrintDpi || entry.fY > kMostPrintDpi) continue;
        if (chosen == nullptr || (entry.fX > chosen->fX && entry.fY > chosen->fY)) chosen = &entry;
    }
    if (chosen != nullptr) configuration.SetResolution(chosen->fX, chosen->fY);
}

ViewerPrintJob::ViewerPrintJob(AFPrintConfiguration* configuration, EmailDocument& document)
    : AFPrintSession(configuration, ViewerPrintColors()), fDocument(document) {}

bool ViewerPrintJob::BeginStatus(const char*) { return true; }

void ViewerPrintJob::EndStatus() {}

bool ViewerPrintJob::PagePortrait() const {
    const plat::DeviceCaps caps = DC()->Capabilities();
    return caps.width < caps.height;
}

int32_t ViewerPrintJob::PrintPass(int32_t pass) { return PrintPasses(pass, pass); }

int32_t ViewerPrintJob::PrintPasses(int32_t firstPass, int32_t lastPass) {
    WaitCursor wait;
    fPass = firstPass;
    fSheets = 0;
    const std::string name = ViewerString(1).substr(0, 79);
    const bool wantPortrait = fDocument.Layout().orientation == 1;
    if (DC() != nullptr && fDocument.fProjectKind != kUncheckedOrientationKind && PagePortrait() != wantPortrait) {
        Configuration()->SetOrientation(!wantPortrait);
        CreateDC();
        if (DC() != nullptr && PagePortrait() != wantPortrait) {
            return wantPortrait ? kPrintPortraitRefused : kPrintLandscapeRefused;
        }
    }
    return RunDocumentJob(name.c_str(), [this, firstPass, lastPass] {
        for (fPass = firstPass; fPass <= lastPass; ++fPass) {
            fMore = true;
            for (int16_t n = 0; fMore; ++n) {
                fMore = false;
                const int16_t sheet = static_cast<int16_t>(fPass == 0 ? n : n + 1);
                const int32_t result = PrintOnePage(sheet);
                if (result != kPrintDone) return result;
            }
        }
        return kPrintDone;
    });
}

bool ViewerPrintJob::PrintPage(int16_t sheet) {
    plat::DrawContext* dc = PageDC();
    if (dc == nullptr) return false;
    const plat::DeviceCaps caps = dc->Capabilities();
    zibs::PrintSheetRequest request;
    request.dotsPerInch = zibs::Pair(caps.dpiX, caps.dpiY);
    request.printableBox = zibs::Box(0, 0, caps.width, caps.height);
    request.paperBox = zibs::Box(-caps.physicalOffsetX, -caps.physicalOffsetY, caps.physicalWidth - caps.physicalOffsetX,
                                 caps.physicalHeight - caps.physicalOffsetY);
    request.dc = dc;
    request.moreSheets = &fMore;
    request.sheet = sheet;
    if (fSheets == 0) fDocument.BeforePrint();
    ++fSheets;
    return fDocument.DrawPrintSheet(request);
}

bool EmailDocument::DrawPrintSheet(const zibs::PrintSheetRequest& request) {
    if (request.moreSheets != nullptr) *request.moreSheets = false;
    if (request.dc == nullptr) return false;
    plat::DrawContext& dc = *request.dc;
    const zibs::Box& paper = request.paperBox;
    const zibs::Box& printable = request.printableBox;
    const auto takesPart = [&](const ViewerPane& page) { return page.fSheet == -1 || page.fSheet == request.sheet; };
    const auto drawPages = [&](const zibs::CentredBoxMapping& mapping) {
        for (int32_t i = PageCount() - 1; i >= 0; --i) {
            ViewerPane& page = *fPages[static_cast<size_t>(i)];
            if (takesPart(page)) DrawPageCell(page, dc, mapping, static_cast<int16_t>(i));
        }
    };
    const bool hasPageBox = fPageBox.Width() > 0 && fPageBox.Height() > 0;
    bool more = false;
    switch (fLayout.printMode) {
    case 0:
        if (hasPageBox) drawPages(Mapping(fPageBox, paper));
        break;
    case 1: {
        if (!hasPageBox) break;
        const zibs::CentredBoxMapping mapping = Mapping(fPageBox, paper);
        double fraction = 1.0;
        for (const auto& page : fPages) {
            zibs::Box box = page->Box();
            mapping.MapBoxes(&box, &box, 1);
            zibs::Rotate(box, page->fRotation);
            fraction = std::min(fraction, zibs::VisibleFraction(box, printable));
        }
        for (int32_t i = PageCount() - 1; i >= 0; --i) {
            ViewerPane& page = *fPages[static_cast<size_t>(i)];
            if (!takesPart(page)) continue;
            const zibs::Box own = page.Box();
            zibs::Box shrunk;
            mapping.MapBoxes(&shrunk, &own, 1);
            zibs::ScaleAboutCenter(shrunk, fraction, fraction);
            if (shrunk.Width() == 0 || shrunk.Height() == 0 || own.Width() <= 0 || own.Height() <= 0) continue;
            DrawPageCell(page, dc, Mapping(own, shrunk), static_cast<int16_t>(i));
        }
        break;
    }
    case 2: {
        // A tiled sheet that cannot advance, or a document that needs more
        // sheets than any printer tray holds, is refused rather than printed
        // without end.
        const bool across = fTileDirection == 2;
        const int32_t dpi = across ? request.dotsPerInch.fX : request.dotsPerInch.fY;
        if (!hasPageBox || dpi <= 0 || fUnitsPerInch <= 0 || request.sheet < 0 || request.sheet >= kMostTiledSheets) {
            return false;
        }
        const int32_t printableEnd = across ? printable.fRight : printable.fBottom;
        const int32_t paperStart = across ? paper.fLeft : paper.fTop;
        const int64_t first = ToUnits(int64_t{printableEnd} - paperStart, fUnitsPerInch, dpi);
        const int64_t later = ToUnits(across ? printable.Width() : printable.Height(), fUnitsPerInch, dpi);
        if (first <= 0 || (request.sheet > 0 && later <= 0)) return false;
        // The sheet number counts the sheets printed before: sheet s prints
        // the strip s strips after the first, so no strip is skipped.
        int64_t stripStart = across ? fPageBox.fLeft : fPageBox.fTop;
        int64_t stripEnd = stripStart + first;
        for (int32_t n = 0; n < request.sheet; ++n) {
            stripStart = stripEnd + 1;
            stripEnd = stripStart + later;
        }
        // A strip beyond the coordinates' range cannot be mapped.
        if (stripEnd > INT32_MAX) return false;
        zibs::Box strip = fPageBox;
        (across ? strip.fLeft : strip.fTop) = static_cast<int32_t>(stripStart);
        (across ? strip.fRight : strip.fBottom) = static_cast<int32_t>(stripEnd);
        zibs::Box destination = paper;
        if (across) {
            destination.fRight = printable.fRight;
            if (request.sheet > 0) destination.fLeft = printable.fLeft;
        } else {
            destination.fBottom = printable.fBottom;
            if (request.sheet > 0) destination.fTop = printable.fTop;
        }
        if (destination.Width() > 0 && destination.Height() > 0) drawPages(Mapping(strip, destination));
        if (!fPages.empty()) {
            const zibs::Box firstPage = fPages.front()->Box();
            more = stripEnd < (across ? firstPage.fRight : firstPage.fBottom);
        }
        if (more) {
            dc.SaveState();
            dc.SetPen(plat::Pen{plat::PenKind::kSolid, 1, plat::RgbColour(0, 0, 0)});
            if (across && printable.Width() != paper.Width()) {
                const int32_t x = printable.fRight - 2;
                Stroke(dc, x, 0, x, request.dotsPerInch.fY);
                Stroke(dc, x, paper.fBottom, x, printable.fBottom - request.dotsPerInch.fY);
            } else if (!across && printable.Height() != paper.Height()) {
                const int32_t y = printable.fBottom - 2;
                Stroke(dc, printable.fLeft, y, printable.fLeft + request.dotsPerInch.fX, y);
                Stroke(dc, printable.fRight, y, printable.fRight - request.dotsPerInch.fX, y);
            }
            dc.RestoreState();
        }
        break;
    }
    default: break;
    }
    if (request.moreSheets != nullptr) *request.moreSheets = more;
    return true;
}

int32_t PrintPages(EmailDocument& document, plat::WindowHandle mainWindow) {
    if (document.CanPrint() < 1) return AFPrintSession::kPrintDone;
    WaitCursor wait;
    const plat::WindowHandle status = MakeStatusDialog(mainWindow);
    int32_t result = AFPrintSession::kPrintDone;
    AFPrintConfiguration configuration(nullptr);
    if (!configuration.HasDevMode() || configuration.DevNames() == nullptr) {
        ShowPrintMessage(kNoPrinterMessage, mainWindow);
        result = kPrintNoPrinter;
    } else {
        // Both sides go into one print document, the second side's sheets
        // after the first's: a printer that writes a file (the PDF printer)
        // would otherwise replace the first side with the second. The
        // document is ready for its second side at once, so a real printer
        // prints the same sheets in the same order.
        const int32_t lastPass = document.fSecondSide != 0 && document.ReadyForSecondSide() ? 1 : 0;
        SetUpConfiguration(configuration, document);
        ShowStatus(status, mainWindow, true);
        {
            ViewerPrintJob job(&configuration, document);
            result = job.PrintPasses(0, lastPass);
        }
        ShowPrintMessage(PrintMessageFor(result), mainWindow);
    }
    document.AfterPrint();
    ShowStatus(status, mainWindow, false);
    if (status != plat::kNoWindow) plat::DestroyWindow(status);
    return result;
}

} // namespace viewer

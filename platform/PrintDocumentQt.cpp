/*
 * Draws a document's pages through a QPainter on a Qt paged device, either a PDF writer made here
 * or a device passed to dq::NewPrintDocument. The state lives in two pointers: a non-null painter
 * means the document is started, a non-null page context means a page is open, and the calls test
 * these to refuse wrong order. What differs between kinds of device sits in callbacks that
 * StartDocument and Discard run. Ending normally keeps the output, while aborting, or ending
 * without pages, goes through Discard.
 */
#include "platform/PrintDocument.h"

#include "platform/CodePage.h"
#include "platform/DrawingQt.h"

#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace plat {

struct PrintDocument::Impl {
    // Declared before the painter and the page context, so it is destroyed after them; both still
    // use it until they go.
    std::unique_ptr<QPagedPaintDevice> fDevice;
    std::function<void(const QString&)> fSetTitle;
    // Undoes a started document while it is still open (cancels a printer's
    // job); then fDiscard removes what an ended one left (a PDF file).
    std::function<void()> fCancel;
    std::function<void()> fDiscard;
    // Makes the device for a document started again after one ended; null
    // when the device itself starts a new job.
    std::function<std::unique_ptr<QPagedPaintDevice>()> fRenew;
    std::function<bool()> fAbortProcedure;
    std::unique_ptr<QPainter> fPainter; // while the document is started
    std::unique_ptr<DrawContext> fPage; // while a page is open
    int32_t fPagesDone = 0;
    // Counts successful starts, aborted ones included. Above 0 it makes StartDocument ask fRenew
    // for a fresh device.
    int32_t fDocumentsStarted = 0;

    bool Started() const { return fPainter != nullptr; }

    // Ends the painter and undoes the document.
    void Discard() {
        // The order matters: the page context goes before the painter it draws with, fCancel needs
        // the painter still active, and fDiscard runs once the painter has ended and finished with
        // the file. Needs a started document, since fPainter is used unchecked.
        fPage.reset();
        if (fCancel) fCancel();
        fPainter->end();
        fPainter.reset();
        if (fDiscard) fDiscard();
    }
};

namespace dq {

// The discard callback becomes fCancel, so it runs before the painter ends. fRenew stays empty, so
// a restarted document begins again on the same device.
std::unique_ptr<PrintDocument> NewPrintDocument(std::unique_ptr<QPagedPaintDevice> device,
                                                std::function<void(const QString&)> setTitle,
                                                std::function<void()> discard) {
    if (!device) return nullptr;
    auto impl = std::make_unique<PrintDocument::Impl>();
    impl->fDevice = std::move(device);
    impl->fSetTitle = std::move(setTitle);
    impl->fCancel = std::move(discard);
    return std::make_unique<PrintDocument>(std::move(impl));
}

} // namespace dq

namespace {

// The files of one PDF document: the first one named by the caller, the
// following ones numbered beside it.
struct PdfFiles {
    QString fFirst;
    QString fCurrent;
    int32_t fCount = 1;
    QPageLayout fLayout;
    int32_t fDpi = 0;
    QPdfWriter* fWriter = nullptr; // the current one, owned by the document

    // fCurrent and fWriter change only once the layout is accepted, so a failure leaves them
    // describing the previous writer.
    std::unique_ptr<QPdfWriter> NewWriter(const QString& fileName) {
        auto writer = std::make_unique<QPdfWriter>(fileName);
        writer->setResolution(fDpi);
        if (!writer->setPageLayout(fLayout)) return nullptr;
        fCurrent = fileName;
        fWriter = writer.get();
        return writer;
    }

    // With fFirst "out/report.pdf" the first call gives "out/report-2.pdf"; without a suffix,
    // "out/report" gives "out/report-2". The count advances even if making the writer then fails,
    // so a number is not reused.
    QString NextName() {
        ++fCount;
        const QFileInfo info(fFirst);
        const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
        const QString stem = info.suffix().isEmpty() ? fFirst : fFirst.left(fFirst.size() - suffix.size());
        return stem + "-" + QString::number(fCount) + suffix;
    }
};

} // namespace

std::unique_ptr<PrintDocument> PrintDocument::ToPdfFile(std::string_view path, const PageSetup& setup) {
    // The negated comparisons also reject NaN, which would pass a plain "<= 0" test.
    if (path.empty() || setup.dpi <= 0 || !(setup.paperWidthMm > 0.0) || !(setup.paperHeightMm > 0.0)) return nullptr;
    const double margins[] = {setup.marginLeftMm, setup.marginTopMm, setup.marginRightMm, setup.marginBottomMm};
    for (double m : margins)
        if (!(m >= 0.0)) return nullptr;
    // Margins are checked against the turned page: left and right margins totalling 250 mm fit
    // landscape A4 (297 mm across) but not portrait (210 mm).
    const double turnedWidth = setup.landscape ? setup.paperHeightMm : setup.paperWidthMm;
    const double turnedHeight = setup.landscape ? setup.paperWidthMm : setup.paperHeightMm;
    if (setup.marginLeftMm + setup.marginRightMm >= turnedWidth ||
        setup.marginTopMm + setup.marginBottomMm >= turnedHeight)
        return nullptr;

    dq::EnsureGuiApplication();
    const std::string utf8 = ToUtf8(path);
    // Shared by the three callbacks below, so after a renewal the title and the removal apply to
    // the new file.
    auto files = std::make_shared<PdfFiles>();
    files->fFirst = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    files->fDpi = setup.dpi;
    files->fLayout = QPageLayout(
        QPageSize(QSizeF(setup.paperWidthMm, setup.paperHeightMm), QPageSize::Millimeter),
        setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(setup.marginLeftMm, setup.marginTopMm, setup.marginRightMm, setup.marginBottomMm),
        QPageLayout::Millimeter);
    std::unique_ptr<QPdfWriter> writer = files->NewWriter(files->fFirst);
    if (!writer) return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->fDevice = std::move(writer);
    impl->fSetTitle = [files](const QString& title) { files->fWriter->setTitle(title); };
    impl->fDiscard = [files] { QFile::remove(files->fCurrent); };
    impl->fRenew = [files]() -> std::unique_ptr<QPagedPaintDevice> { return files->NewWriter(files->NextName()); };
    return std::make_unique<PrintDocument>(std::move(impl));
}

PrintDocument::PrintDocument(std::unique_ptr<Impl> impl) : fImpl(std::move(impl)) {}

// Destroying the members alone would not run fCancel or fDiscard, so an unfinished document is
// undone here; an ended one is left as it is.
PrintDocument::~PrintDocument() { AbortDocument(); }

DeviceCaps PrintDocument::Capabilities() const {
    QPagedPaintDevice& device = *fImpl->fDevice;
    const int dpiX = device.logicalDpiX(), dpiY = device.logicalDpiY();
    const QPageLayout layout = device.pageLayout();
    const QRect paper = layout.fullRectPixels(dpiX);
    const QRect printable = layout.paintRectPixels(dpiX);
    DeviceCaps caps;
    caps.width = device.width();
    caps.height = device.height();
    caps.bitsPerPixel = 24;
    caps.dpiX = dpiX;
    caps.dpiY = dpiY;
    caps.widthMm = device.widthMM();
    caps.heightMm = device.heightMM();
    caps.physicalWidth = paper.width();
    caps.physicalHeight = paper.height();
    caps.physicalOffsetX = printable.left();
    caps.physicalOffsetY = printable.top();
    return caps;
}

bool PrintDocument::StartDocument(std::string_view title) {
    Impl& d = *fImpl;
    if (d.Started()) return false;
    // The new device is fetched before the old one is replaced, so a failed renewal keeps the old
    // one. The painter is stored only after begin succeeds, so a failed start leaves the document
    // not started.
    if (d.fDocumentsStarted > 0 && d.fRenew) {
        std::unique_ptr<QPagedPaintDevice> device = d.fRenew();
        if (!device) return false;
        d.fDevice = std::move(device);
    }
    if (d.fSetTitle) {
        const std::string utf8 = ToUtf8(title);
        d.fSetTitle(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(d.fDevice.get())) return false;
    d.fPainter = std::move(painter);
    d.fPagesDone = 0;
    ++d.fDocumentsStarted;
    return true;
}

DrawContext* PrintDocument::StartPage() {
    Impl& d = *fImpl;
    if (!d.Started() || d.fPage) return nullptr;
    // The device opens its first page by itself.
    if (d.fPagesDone > 0 && !d.fDevice->newPage()) return nullptr;
    d.fPage = dq::NewPageContext(*d.fPainter, Capabilities());
    return d.fPage.get();
}

bool PrintDocument::EndPage() {
    Impl& d = *fImpl;
    if (!d.fPage) return false;
    d.fPage.reset();
    ++d.fPagesDone;
    // The page is already closed and counted here, so the procedure may itself call EndDocument or
    // AbortDocument.
    if (d.fAbortProcedure && !d.fAbortProcedure()) {
        // The procedure may have ended the document itself meanwhile.
        if (d.Started()) d.Discard();
        return false;
    }
    return true;
}

bool PrintDocument::EndDocument() {
    Impl& d = *fImpl;
    if (!d.Started()) return false;
    // A page closed this way counts as done, but the abort procedure is not asked.
    if (d.fPage) {
        d.fPage.reset();
        ++d.fPagesDone;
    }
    if (d.fPagesDone == 0) {
        // The device has a first page open from the start: ending it would
        // print a blank sheet.
        d.Discard();
        return true;
    }
    // The painter is dropped even when end fails, so the document no longer counts as started.
    const bool ended = d.fPainter->end();
    d.fPainter.reset();
    return ended;
}

void PrintDocument::AbortDocument() {
    Impl& d = *fImpl;
    if (!d.Started()) return;
    d.Discard();
}

void PrintDocument::SetAbortProcedure(std::function<bool()> procedure) {
    fImpl->fAbortProcedure = std::move(procedure);
}

} // namespace plat

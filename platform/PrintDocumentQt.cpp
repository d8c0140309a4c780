#include "platform/PrintDocument.h"

#include "platform/CodePage.h"
#include "platform/DrawingQt.h"

#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace plat {

struct PrintDocument::Impl {
    std::unique_ptr<QPagedPaintDevice> fDevice;
    std::function<void(const QString&)> fSetTitle;
    std::function<void()> fDiscard;
    std::unique_ptr<QPainter> fPainter; // while the document is started
    std::unique_ptr<DrawContext> fPage; // while a page is open
    int32_t fPagesDone = 0;

    bool Started() const { return fPainter != nullptr; }
};

namespace dq {

std::unique_ptr<PrintDocument> NewPrintDocument(std::unique_ptr<QPagedPaintDevice> device,
                                                std::function<void(const QString&)> setTitle,
                                                std::function<void()> discard) {
    if (!device) return nullptr;
    auto impl = std::make_unique<PrintDocument::Impl>();
    impl->fDevice = std::move(device);
    impl->fSetTitle = std::move(setTitle);
    impl->fDiscard = std::move(discard);
    return std::make_unique<PrintDocument>(std::move(impl));
}

} // namespace dq

std::unique_ptr<PrintDocument> PrintDocument::ToPdfFile(std::string_view path, const PageSetup& setup) {
    if (path.empty() || setup.dpi <= 0 || !(setup.paperWidthMm > 0.0) || !(setup.paperHeightMm > 0.0)) return nullptr;
    const double margins[] = {setup.marginLeftMm, setup.marginTopMm, setup.marginRightMm, setup.marginBottomMm};
    for (double m : margins)
        if (!(m >= 0.0)) return nullptr;
    const double turnedWidth = setup.landscape ? setup.paperHeightMm : setup.paperWidthMm;
    const double turnedHeight = setup.landscape ? setup.paperWidthMm : setup.paperHeightMm;
    if (setup.marginLeftMm + setup.marginRightMm >= turnedWidth ||
        setup.marginTopMm + setup.marginBottomMm >= turnedHeight)
        return nullptr;

    dq::EnsureGuiApplication();
    const std::string utf8 = ToUtf8(path);
    const QString fileName = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    auto writer = std::make_unique<QPdfWriter>(fileName);
    writer->setResolution(setup.dpi);
    const QPageLayout layout(
        QPageSize(QSizeF(setup.paperWidthMm, setup.paperHeightMm), QPageSize::Millimeter),
        setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(setup.marginLeftMm, setup.marginTopMm, setup.marginRightMm, setup.marginBottomMm),
        QPageLayout::Millimeter);
    if (!writer->setPageLayout(layout)) return nullptr;
    QPdfWriter* raw = writer.get();
    return dq::NewPrintDocument(
        std::move(writer), [raw](const QString& title) { raw->setTitle(title); },
        [fileName] { QFile::remove(fileName); });
}

PrintDocument::PrintDocument(std::unique_ptr<Impl> impl) : fImpl(std::move(impl)) {}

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
    if (d.fSetTitle) {
        const std::string utf8 = ToUtf8(title);
        d.fSetTitle(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(d.fDevice.get())) return false;
    d.fPainter = std::move(painter);
    d.fPagesDone = 0;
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
    return true;
}

bool PrintDocument::EndDocument() {
    Impl& d = *fImpl;
    if (!d.Started()) return false;
    if (d.fPage) EndPage();
    const bool ended = d.fPainter->end();
    d.fPainter.reset();
    return ended;
}

void PrintDocument::AbortDocument() {
    Impl& d = *fImpl;
    if (!d.Started()) return;
    d.fPage.reset();
    d.fPainter->end();
    d.fPainter.reset();
    if (d.fDiscard) d.fDiscard();
}

} // namespace plat

// The scanner source's own dialog (platform/Scanner.h): resolution, colour
// mode, Scan and Cancel. UI thread only; the functions move there themselves.

#include "platform/Scanner.h"

#include "platform/Gui.h"
#include "platform/WidgetsQt.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

namespace plat {
namespace {

class ScanDialog : public QDialog {
public:
    ScanDialog(const ScanDialogOffer& offer, std::function<void(bool, const ScanSettings&)> answer)
        // Without a parent: the owner is disabled while the source is up, and
        // a disabled widget disables its child windows too.
        : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          fAnswer(std::move(answer)),
          fOffer(offer) {
        setWindowTitle(QString::fromStdString(offer.sourceName));
        auto* form = new QFormLayout;
        fResolution = new QComboBox(this);
        for (int32_t dpi : offer.resolutions) {
            fResolution->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
            if (dpi == offer.current.resolution) fResolution->setCurrentIndex(fResolution->count() - 1);
        }
        fResolution->setEnabled(!offer.resolutions.empty());
        form->addRow(QStringLiteral("Resolution:"), fResolution);
        fMode = new QComboBox(this);
        for (const std::string& mode : offer.modes) {
            fMode->addItem(QString::fromStdString(mode));
            if (mode == offer.current.mode) fMode->setCurrentIndex(fMode->count() - 1);
        }
        fMode->setEnabled(!offer.modes.empty());
        form->addRow(QStringLiteral("Mode:"), fMode);
        fStatus = new QLabel(this);
        fScan = new QPushButton(QStringLiteral("Scan"), this);
        fScan->setDefault(true);
        fCancel = new QPushButton(QStringLiteral("Cancel"), this);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(fScan);
        buttons->addWidget(fCancel);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(fStatus);
        layout->addLayout(buttons);
        connect(fScan, &QPushButton::clicked, this, [this] { Answer(true); });
        connect(fCancel, &QPushButton::clicked, this, [this] { reject(); });
    }

    void SetBusy(bool busy) {
        fStatus->setText(busy ? QStringLiteral("Scanning...") : QString());
        fScan->setEnabled(!busy && !fAnswered);
        fCancel->setEnabled(!busy);
        // Painted now: the UI thread waits for the device next.
        if (isVisible()) repaint();
    }

    // The Cancel button, Escape and the close button.
    void reject() override {
        Answer(false);
        hide();
    }

private:
    // The first answer counts; the dialog stays until the manager closes it.
    void Answer(bool scan) {
        if (fAnswered) return;
        fAnswered = true;
        fScan->setEnabled(false);
        ScanSettings settings;
        const QVariant dpi = fResolution->currentData();
        settings.resolution = dpi.isValid() ? dpi.toInt() : fOffer.current.resolution;
        settings.mode = fMode->count() > 0 ? fMode->currentText().toStdString() : fOffer.current.mode;
        // The answer may close this dialog: it is called from a copy.
        auto answer = fAnswer;
        if (answer) answer(scan, settings);
    }

    std::function<void(bool, const ScanSettings&)> fAnswer;
    ScanDialogOffer fOffer;
    QComboBox* fResolution = nullptr;
    QComboBox* fMode = nullptr;
    QLabel* fStatus = nullptr;
    QPushButton* fScan = nullptr;
    QPushButton* fCancel = nullptr;
    bool fAnswered = false;
};

ScanDialog* gDialog = nullptr; // UI thread only

void CloseShown() {
    if (!gDialog) return;
    ScanDialog* dialog = gDialog;
    gDialog = nullptr;
    dialog->hide();
    // Later: the dialog may be inside one of its own handlers now.
    dialog->deleteLater();
}

} // namespace

bool ShowScanDialog(WindowHandle owner, const ScanDialogOffer& offer,
                    std::function<void(bool scan, const ScanSettings& settings)> answer) {
    if (!HasGui()) return false;
    bool shown = false;
    CallOnUiThread([&] {
        CloseShown();
        gDialog = new ScanDialog(offer, std::move(answer));
        gDialog->adjustSize();
        QRect area;
        if (QWidget* ownerWidget = ws::TopLevelWidgetOf(owner)) {
            area = ownerWidget->frameGeometry();
        } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
            area = screen->geometry();
        }
        if (area.isValid()) gDialog->move(area.center() - gDialog->rect().center());
        gDialog->show();
        gDialog->activateWindow();
        shown = true;
    });
    return shown;
}

void SetScanDialogBusy(bool busy) {
    if (!HasGui()) return;
    CallOnUiThread([busy] {
        if (gDialog) gDialog->SetBusy(busy);
    });
}

void CloseScanDialog() {
    if (!HasGui()) return;
    CallOnUiThread([] { CloseShown(); });
}

bool IsScanDialogShown() {
    if (!HasGui()) return false;
    bool shown = false;
    CallOnUiThread([&shown] { shown = gDialog && gDialog->isVisible(); });
    return shown;
}

} // namespace plat

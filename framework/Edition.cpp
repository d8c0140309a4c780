#include "framework/Edition.h"

#include "foundation/UUFixedString.h"
#include "foundation/UUStrings.h"
#include "framework/AFPrintSession.h"
#include "platform/Control.h"
#include "platform/Printing.h"

#include <atomic>

namespace {

std::atomic<EditionKind> gEditionKind{EditionKind::kFenk};

} // namespace

void SetEditionKind(EditionKind kind) { gEditionKind.store(kind); }

EditionKind CurrentEditionKind() { return gEditionKind.load(); }

void ApplyDialogTexts900(plat::WindowHandle dialog) {
    if (dialog == plat::kNoWindow) return;
    UUFixedString text;
    if (UUGetString(kPrintStatusCaptionText, text)) (void)plat::SetWindowTitle(dialog, text.Text());
    if (UUGetString(kPrintStatusCancelText, text))
        (void)plat::SetControlText(plat::DialogItemOf(dialog, AFPrintSession::kStatusCancelItem), text.Text());
    if (UUGetString(kPrintStatusTitleText, text))
        (void)plat::SetControlText(plat::DialogItemOf(dialog, AFPrintSession::kStatusTitleItem), text.Text());
}

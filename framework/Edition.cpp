/*
 * Holds the running edition in one atomic value and derives from it the sound ids and texts that
 * differ between editions. The kind is read again at each call, so a result follows the value
 * stored at that moment. ApplyDialogTexts900 does not look at the kind: it sets whatever texts the
 * table supplies.
 */
#include "framework/Edition.h"

#include "foundation/UUFixedString.h"
#include "foundation/UUStrings.h"
#include "framework/AFPrintSession.h"
#include "platform/Control.h"
#include "platform/Printing.h"

#include <atomic>

namespace {

std::atomic<EditionKind> gEditionKind{EditionKind::kFenk};

constexpr uint32_t kFenkSoundCollection = 0x06B0;
constexpr uint32_t kKorvadSoundCollection = 0x0064;

} // namespace

void SetEditionKind(EditionKind kind) { gEditionKind.store(kind); }

EditionKind CurrentEditionKind() { return gEditionKind.load(); }

int32_t EditionSoundID(int32_t fenkSoundID) {
    const EditionKind kind = CurrentEditionKind();
    if (kind == EditionKind::kFenk) return fenkSoundID;
    // The unsigned copy makes the shift below bring in zeros, so the collection compares cleanly
    // even for negative ids.
    const auto id = static_cast<uint32_t>(fenkSoundID);
    const uint32_t entry = id & 0xFFFFu;
    // Entry 0 has to be refused: entry - 1 would wrap to 0xFFFFFFFF and overwrite the collection
    // bits in the OR.
    if (fenkSoundID == -1 || (id >> 16) != kFenkSoundCollection || entry == 0) return -1;
    const uint32_t collection = kind == EditionKind::kKorvad ? kKorvadSoundCollection : kFenkSoundCollection;
    // For 0x06B00024 the entry is 0x24, which gives 0x00640023 for kKorvad and 0x06B00023 for
    // kPlinkoro.
    return static_cast<int32_t>(collection << 16 | (entry - 1));
}

int32_t EditionScrollBarSound() {
    switch (CurrentEditionKind()) {
    case EditionKind::kKorvad:
        return -1;
    case EditionKind::kPlinkoro:
        return kPlinkoroScrollBarSound;
    case EditionKind::kFenk:
        break;
    }
    return kFenkScrollBarSound;
}

std::string EditionTableText(const char* fixed, uint32_t number) {
    if (CurrentEditionKind() != EditionKind::kPlinkoro) return fixed;
    UUFixedString text;
    (void)UUGetStringWithDefault(number, text, fixed);
    return text.Text();
}

void ApplyDialogTexts900(plat::WindowHandle dialog) {
    if (dialog == plat::kNoWindow) return;
    UUFixedString text;
    // Each text is looked up and set on its own, so a missing one does not hold back the others.
    if (UUGetString(kPrintStatusCaptionText, text)) (void)plat::SetWindowTitle(dialog, text.Text());
    if (UUGetString(kPrintStatusCancelText, text))
        (void)plat::SetControlText(plat::DialogItemOf(dialog, AFPrintSession::kStatusCancelItem), text.Text());
    if (UUGetString(kPrintStatusTitleText, text))
        (void)plat::SetControlText(plat::DialogItemOf(dialog, AFPrintSession::kStatusTitleItem), text.Text());
}

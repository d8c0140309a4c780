/*
 * Shows a message box whose text comes from a string resource and turns the answer into the
 * program's own numbers. The constructor loads the text; Show builds a style from the style code
 * and text id, splits it into buttons and icon, and translates the result.
 */
#include "zibs/AlertBox.h"

#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "platform/MessageBox.h"
#include "zibs/ScriptText.h"

#include <cstring>

namespace zibs {

namespace {

// The icon of each text id from 200 to 223; 0 for none.
constexpr int32_t kQ = AlertBox::kIconQuestion;
constexpr int32_t kH = AlertBox::kIconHand;
constexpr int32_t kA = AlertBox::kIconAsterisk;
// Indexed by text id minus 200, so the order of the entries matters.
constexpr int32_t kIcons[24] = {
    kQ, kQ, kQ, kH, kH, kH, kA, kH, kH, kA, kA, kA, // 200-211
    kH, kA, kA, kA, kA, kA, kA, 0,  kA, kA, kH, kH, // 212-223
};

plat::MessageBoxButtons ButtonsOf(int32_t style) {
    // The low four bits of a style choose the buttons, the next four the icon.
    switch (style & 0x0F) {
    case AlertBox::kOkCancel: return plat::MessageBoxButtons::kOkCancel;
    case AlertBox::kYesNoCancel: return plat::MessageBoxButtons::kYesNoCancel;
    case AlertBox::kYesNo: return plat::MessageBoxButtons::kYesNo;
    case AlertBox::kRetryCancel: return plat::MessageBoxButtons::kRetryCancel;
    default: return plat::MessageBoxButtons::kOk; // abort-retry-ignore has no counterpart here
    }
}

plat::MessageBoxIcon IconOf(int32_t style) {
    switch (style & 0xF0) {
    case AlertBox::kIconHand: return plat::MessageBoxIcon::kStop;
    case AlertBox::kIconQuestion: return plat::MessageBoxIcon::kQuestion;
    case AlertBox::kIconExclamation:
    case AlertBox::kIconAsterisk: return plat::MessageBoxIcon::kInformation;
    default: return plat::MessageBoxIcon::kNone;
    }
}

} // namespace

bool LoadTextResource(char* buffer, int32_t id) {
    if (buffer == nullptr) return false;
    // One byte more than the buffer keeps, so a text of 256 characters or
    // more is seen as too long rather than cut.
    char text[258];
    const bool loaded = LoadStringToBuffer(id, text, sizeof text);
    const size_t length = loaded ? std::strlen(text) : 0;
    // The limit of 255 characters plus the closing zero means that the caller's buffer must hold
    // 256 bytes. A failed load and an empty text are treated alike.
    if (length < 1 || length > 255) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text, length + 1);
    return true;
}

AlertBox::AlertBox(int32_t textId, int32_t styleCode) : fStyleCode(styleCode), fTextId(textId) {
    fText[0] = '\0';
    // The result is not kept: without a usable text the box appears with an empty one.
    LoadTextResource(fText, textId);
}

int32_t AlertBox::StyleFor(int32_t styleCode, int32_t textId) {
    int32_t style = styleCode;
    // Codes 128 to 132 are translated; any other value is taken as style bits already.
    switch (styleCode) {
    case 128: style = kOk; break;
    case 129: style = kOkCancel; break;
    case 130: style = kRetryCancel; break;
    case 131: style = kYesNo; break;
    case 132: style = kYesNoCancel; break;
    default: break;
    }
    // Code 131 with text 203 gives yes-no with the hand, as entry 3 is kH. Text 219 adds no icon.
    if (textId >= 200 && textId <= 223) style |= kIcons[textId - 200];
    return style;
}

int32_t AlertBox::AnswerFor(int32_t result) {
    // In Windows' numbering 6 is yes, 7 no and 2 cancel, which become 1, 2 and 3. OK is 1 and
    // passes through, so it equals yes.
    switch (result) {
    case 2: return 3;
    case 6: return 1;
    case 7: return 2;
    default: return result;
    }
}

int32_t AlertBox::Show() {
    char caption[256];
    LoadStringToBuffer(1, caption, sizeof caption);
    const int32_t style = StyleFor(fStyleCode, fTextId);
    // Stays without an owner when there is no application or main window yet.
    plat::WindowHandle owner = plat::kNoWindow;
    if (AFApplication* application = AFApplication::TheApplication()) {
        if (AFWindow* window = application->MainWindow()) owner = window->Handle();
    }
    const plat::MessageBoxAnswer answer =
        plat::ShowMessageBox(owner, fText, caption, ButtonsOf(style), IconOf(style));
    return AnswerFor(static_cast<int32_t>(answer));
}

} // namespace zibs

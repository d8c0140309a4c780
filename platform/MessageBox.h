#pragma once
// Message boxes: a text, a caption, a set of buttons and an icon, answered by
// the button the person chose.
//
// Any thread may show one: the box runs on the UI thread (platform/Gui.h)
// while the caller waits, answering messages sent to itself meanwhile. When
// the dialog script is active (platform/DialogScript.h) the box is not shown:
// its answer comes from the script ("messagebox <answer>") and it is logged.

#include "platform/Message.h"

#include <cstdint>
#include <string_view>

namespace plat {

enum class MessageBoxButtons { kOk, kOkCancel, kRetryCancel, kYesNo, kYesNoCancel };
// kNone: a box without an icon.
enum class MessageBoxIcon { kInformation, kQuestion, kStop, kNone };

// The answers; kFailed when the box could not be shown (no GuiSession and no
// script: the text then goes to standard error).
enum class MessageBoxAnswer : int32_t {
    kFailed = 0,
    kOk = 1,
    kCancel = 2,
    kRetry = 4,
    kYes = 6,
    kNo = 7,
};

// Shows the box, modal over `owner` when that is a window (else over the
// application), with the first button as the default one. Closing the box
// (Escape or its close button) answers Cancel, else No, else OK. Text and
// caption are text of the system code page.
MessageBoxAnswer ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                                MessageBoxButtons buttons, MessageBoxIcon icon);

} // namespace plat

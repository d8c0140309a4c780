#pragma once
// Edition Zibs' message box: its text comes from the program's string table
// by id, its caption is string 1 (the application's title), its buttons from
// a style code and its icon from the text id.
//
// Threads: any thread (the box runs on the UI thread while the caller
// waits, platform/MessageBox.h). With the dialog script active the answer
// comes from the script, so tests drive it without a person.

#include <cstdint>

namespace zibs {

// Loads string resource id into buffer (256 characters); true when the text
// has 1 to 255 characters. A missing or longer text leaves the buffer empty.
bool LoadTextResource(char* buffer, int32_t id);

class AlertBox {
public:
    // Window-system style bits the style codes stand for.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kOkCancel = 1;
    static constexpr int32_t kAbortRetryIgnore = 2;
    static constexpr int32_t kYesNoCancel = 3;
    static constexpr int32_t kYesNo = 4;
    static constexpr int32_t kRetryCancel = 5;
    static constexpr int32_t kIconHand = 0x10;
    static constexpr int32_t kIconQuestion = 0x20;
    static constexpr int32_t kIconExclamation = 0x30;
    static constexpr int32_t kIconAsterisk = 0x40;

    // Keeps both and loads the text (empty when it cannot be loaded).
    AlertBox(int32_t textId, int32_t styleCode);
    ~AlertBox() = default;

    // Shows the box: 1 for OK or Yes, 2 for No, 3 for Cancel, 4 for Retry
    // (0 when no box could be shown at all).
    int32_t Show();

    // Style code 128..132 as OK, OK-Cancel, Retry-Cancel, Yes-No,
    // Yes-No-Cancel (other codes pass as they are), plus the icon of text ids
    // 200 to 223.
    static int32_t StyleFor(int32_t styleCode, int32_t textId);
    // The window system's answer as the callers see it: Cancel (2) gives 3,
    // Yes (6) 1, No (7) 2, any other as it is.
    static int32_t AnswerFor(int32_t result);

    const char* Text() const { return fText; }

private:
    char fText[256];
    int32_t fStyleCode;
    int32_t fTextId;
};

} // namespace zibs

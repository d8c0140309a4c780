#pragma once
// Standard child controls: push buttons, check boxes, radio buttons, single-
// line edits, static texts, scroll bars and report-style list views. Each is a
// child window made with CreateWindow from one of the class names below (after
// RegisterControlClasses); its pixels and the user's input are a real widget
// of the UI thread inside the window. The operations below may be called from
// any thread: they run on the UI thread while the caller waits.
//
// What the user does reaches the parent window's procedure on the parent's
// owner thread as the usual messages: kMsgCommand (wParam high word = the
// notification code, lParam = the control), kMsgHScroll / kMsgVScroll (wParam
// low word = kScroll... code, high word = the thumb position, lParam = the
// control) and kMsgNotify (lParam points at a record that starts with a
// NotifyHeader). A control's window procedure is the class's own; it may be
// replaced (SetWindowProcedure), the replacement calling the old one.
//
// Text is 8-bit in the system code page.

#include "platform/Message.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

inline constexpr const char* kButtonClassName = "PlatButton";
inline constexpr const char* kEditClassName = "PlatEdit";
inline constexpr const char* kStaticClassName = "PlatStatic";
inline constexpr const char* kScrollBarClassName = "PlatScrollBar";
inline constexpr const char* kListViewClassName = "PlatListView";

// Registers the control classes once; true when they are registered.
bool RegisterControlClasses();

// Button styles (the low four bits give the kind).
inline constexpr uint32_t kButtonPush = 0x0;
inline constexpr uint32_t kButtonAutoCheckBox = 0x3;
inline constexpr uint32_t kButtonAutoRadio = 0x9;
inline constexpr uint32_t kButtonNotify = 0x4000;
// Edit styles: the low two bits are the alignment.
inline constexpr uint32_t kEditLeft = 0x0;
inline constexpr uint32_t kEditCenter = 0x1;
inline constexpr uint32_t kEditRight = 0x2;
// Only the digits 0 to 9 can be typed.
inline constexpr uint32_t kEditNumber = 0x2000;
// Static styles.
inline constexpr uint32_t kStaticNoPrefix = 0x80;
inline constexpr uint32_t kStaticLeftNoWordWrap = 0xC;
// Scroll-bar styles.
inline constexpr uint32_t kScrollBarVertical = 0x1;
inline constexpr uint32_t kScrollBarBottomAlign = 0x4;
// List-view styles.
inline constexpr uint32_t kListReport = 0x1;
inline constexpr uint32_t kListSingleSelection = 0x4;

// Notification codes in the high word of kMsgCommand's wParam.
inline constexpr uint16_t kButtonClicked = 0;
inline constexpr uint16_t kEditChanged = 0x300;

// Scroll codes (low word of the scroll messages' wParam).
inline constexpr uint16_t kScrollLineUp = 0;
inline constexpr uint16_t kScrollLineDown = 1;
inline constexpr uint16_t kScrollPageUp = 2;
inline constexpr uint16_t kScrollPageDown = 3;
inline constexpr uint16_t kScrollThumbPosition = 4;
inline constexpr uint16_t kScrollThumbTrack = 5;
inline constexpr uint16_t kScrollTop = 6;
inline constexpr uint16_t kScrollBottom = 7;
inline constexpr uint16_t kScrollEnd = 8;

// The start of every kMsgNotify record.
struct NotifyHeader {
    WindowHandle from = kNoWindow;
    uintptr_t id = 0;
    uint32_t code = 0;
};

// List-view notification codes (NotifyHeader::code; negative numbers as
// unsigned, as their senders give them).
inline constexpr uint32_t kNotifyClick = static_cast<uint32_t>(-2);
inline constexpr uint32_t kNotifyDoubleClick = static_cast<uint32_t>(-3);
inline constexpr uint32_t kNotifyReturn = static_cast<uint32_t>(-4);
inline constexpr uint32_t kListItemChanged = static_cast<uint32_t>(-101);
inline constexpr uint32_t kListColumnClick = static_cast<uint32_t>(-108);
inline constexpr uint32_t kListGetDisplayInfo = static_cast<uint32_t>(-150);
inline constexpr uint32_t kListKeyDown = static_cast<uint32_t>(-155);

inline constexpr uint32_t kListItemSelected = 0x2; // item state bit

// kListItemChanged (item, newState, oldState), kListColumnClick (column),
// kNotifyClick / kNotifyDoubleClick (item, column; -1 outside the items).
struct ListNotify {
    NotifyHeader header;
    int32_t item = -1;
    int32_t column = -1;
    uint32_t newState = 0;
    uint32_t oldState = 0;
};

// kListKeyDown: a virtual key pressed while the list has the focus.
struct ListKeyNotify {
    NotifyHeader header;
    uint32_t virtualKey = 0;
};

// kListGetDisplayInfo: the list asks for the text of a cell of an item; the
// receiver writes at most `capacity` bytes, the terminating zero included.
struct ListDisplayInfo {
    NotifyHeader header;
    int32_t item = 0;
    int32_t column = 0;
    int64_t param = 0;
    char* text = nullptr;
    int32_t capacity = 0;
};

// --- Every control ---------------------------------------------------------------------------

// The text shown (for an edit, what it holds now).
bool SetControlText(WindowHandle control, std::string_view text);
std::string ControlText(WindowHandle control);

// --- Buttons -----------------------------------------------------------------------------------

bool SetButtonChecked(WindowHandle button, bool checked);
bool IsButtonChecked(WindowHandle button);
// Clicks the button as the user would (an automatic check box toggles, an
// automatic radio button is checked and its group's others cleared) and
// sends kButtonClicked to the parent.
bool ClickButton(WindowHandle button);

// --- Edits ------------------------------------------------------------------------------------

// The most bytes the user may type; 0 means the largest limit.
bool SetEditLimit(WindowHandle edit, int32_t limit);
int32_t EditLimit(WindowHandle edit);
// Writes the alignment (kEditLeft/Center/Right) into the style's low two bits.
bool SetEditAlignment(WindowHandle edit, uint32_t alignment);
// Selection as byte offsets, start <= end; start -1 removes the selection.
bool SetEditSelection(WindowHandle edit, int32_t start, int32_t end);
bool EditSelection(WindowHandle edit, int32_t& start, int32_t& end);

// --- Scroll bars ------------------------------------------------------------------------------

// Range minimum..maximum (inclusive), page size and position; the position is
// kept within minimum..maximum - page + 1 (at least minimum).
bool SetScrollBarInfo(WindowHandle bar, int32_t minimum, int32_t maximum, int32_t page, int32_t position);
bool SetScrollBarPosition(WindowHandle bar, int32_t position);
int32_t ScrollBarPosition(WindowHandle bar);
// The standard thickness of a scroll bar in pixels.
int32_t ScrollBarThickness();

// --- List views -------------------------------------------------------------------------------

enum class ColumnAlignment { kLeft, kRight, kCenter };

// Answers the index the column got, or -1 (bad index).
int32_t ListInsertColumn(WindowHandle list, int32_t index, std::string_view title, int32_t width,
                         ColumnAlignment alignment);
bool ListDeleteColumn(WindowHandle list, int32_t index);
int32_t ListColumnCount(WindowHandle list);
bool ListSetColumnWidth(WindowHandle list, int32_t column, int32_t width);
int32_t ListColumnWidth(WindowHandle list, int32_t column); // 0 without the column
bool ListSetColumnTitle(WindowHandle list, int32_t column, std::string_view title);
bool ListColumnTitle(WindowHandle list, int32_t column, std::string& title);
int32_t ListItemCount(WindowHandle list);
// Inserts an item whose texts are asked for (kListGetDisplayInfo) when shown;
// answers its index, or -1.
int32_t ListInsertItem(WindowHandle list, int32_t index, int64_t param);
bool ListItemParam(WindowHandle list, int32_t item, int64_t& param);
// Sets or clears the selected state; kListItemChanged reports a change.
bool ListSetItemSelected(WindowHandle list, int32_t item, bool selected);
// The selected item, or -1.
int32_t ListSelectedItem(WindowHandle list);
// The text shown in a cell (as last asked for).
std::string ListCellText(WindowHandle list, int32_t item, int32_t column);
// Orders the items by `compare` (items' params; negative: a before b),
// keeping the order of equal items. `compare` runs on the UI thread.
bool ListSortItems(WindowHandle list, const std::function<int(int64_t, int64_t)>& compare);
// Asks again for the texts of items first..last (inclusive, clipped).
bool ListRedrawItems(WindowHandle list, int32_t first, int32_t last);

} // namespace plat

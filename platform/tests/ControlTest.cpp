/*
 * Drives the platform's child controls through its window API and checks what their parent window
 * hears. SetUp makes a parent whose procedure records commands, scrolls and notifications in
 * fReceived and answers a list's requests for cell texts itself; Make then places controls on that
 * parent. A test acts by simulated mouse, by API call or on the Qt widget found by QtControl, and
 * compares the record with the control's own state. The record accumulates, so tests clear it
 * before counting a later phase. The thread test has a parent of its own on another thread.
 */
#include "platform/Control.h"

#include "platform/MessageQueue.h"
#include "platform/SimulatedInput.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::Drain;
using testsupport::MakeWindow;

// What the parent window was told by its controls.
struct Received {
    uint32_t message = 0;
    // The tests read one half of it: the high word is the notification code of a button or edit,
    // the low word the scroll code.
    plat::WParam wParam = 0;
    plat::WindowHandle from = plat::kNoWindow;
    uint32_t code = 0; // kMsgNotify: the header's code
    // Commands, scrolls and key-down notifications leave this and the next two fields at their
    // defaults, so -1 can simply mean that the message told no item.
    int32_t item = -1;
    int32_t column = -1;
    uint32_t newState = 0;
};

// Texts the parent gives the list: "<param>:<column>".
class ControlTest : public testsupport::GuardedTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::RegisterControlClasses());
        const std::string parentClass = testsupport::RegisterTestClass(
            [this](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) -> plat::LResult {
                if (m == plat::kMsgCommand || m == plat::kMsgHScroll || m == plat::kMsgVScroll) {
                    fReceived.push_back(Received{m, wp, plat::WindowFromParam(static_cast<uint64_t>(lp))});
                    return 0;
                }
                if (m == plat::kMsgNotify) {
                    const auto* header = reinterpret_cast<const plat::NotifyHeader*>(static_cast<intptr_t>(lp));
                    // Answered without a record, so the counts in fReceived do not depend on how
                    // often the list asks for its texts.
                    if (header->code == plat::kListGetDisplayInfo) {
                        const auto* info = reinterpret_cast<const plat::ListDisplayInfo*>(header);
                        // Param 11 in column 2 gives "11:2", so a cell's text shows which item and
                        // column the list asked about. The capacity bounds the write, terminator
                        // included.
                        std::snprintf(info->text, static_cast<size_t>(info->capacity), "%d:%d",
                                      static_cast<int>(info->param), info->column);
                        return 0;
                    }
                    Received r{m, wp, header->from, header->code};
                    // A key-down notification is not read as a ListNotify, so its entry keeps the
                    // default item, column and state.
                    if (header->code != plat::kListKeyDown) {
                        const auto* notify = reinterpret_cast<const plat::ListNotify*>(header);
                        r.item = notify->item;
                        r.column = notify->column;
                        r.newState = notify->newState;
                    }
                    fReceived.push_back(r);
                    return 0;
                }
                return plat::DefaultWindowProcedure(w, m, wp, lp);
            });
        fParent = MakeWindow(parentClass, plat::kStyleVisible, plat::Box{50, 50, 450, 350});
        ASSERT_NE(fParent, plat::kNoWindow);
        Drain();
        fReceived.clear();
    }

    plat::WindowHandle Make(const char* className, uint32_t style, plat::Box box, const char* text = "") {
        plat::WindowCreation creation;
        creation.className = className;
        creation.title = text;
        creation.style = style | plat::kStyleChild | plat::kStyleVisible;
        creation.box = box;
        creation.parent = fParent;
        return plat::CreateWindow(creation);
    }

    // Presses and releases at (5, 5) and drains, so a command caused by the click is in fReceived
    // on return. A failed assertion leaves only this helper; the calling test goes on.
    static void Click(plat::WindowHandle window) {
        const plat::Point p{5, 5};
        ASSERT_TRUE(plat::SimulateMouse(window, plat::MouseAction::kPress, plat::MouseButton::kLeft, p));
        ASSERT_TRUE(plat::SimulateMouse(window, plat::MouseAction::kRelease, plat::MouseButton::kLeft, p));
        Drain();
    }

    // The Qt widget a control of the parent shows: the one of type W at the
    // control's place in the parent's widget.
    template <class W>
    static W* QtControl(plat::WindowHandle window) {
        const plat::Box box = plat::WindowBoxInParent(window);
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* found = qobject_cast<W*>(widget);
            // mapTo gives the widget's corner inside its own top-level window, so the control has
            // to be a direct child of such a window. The first match wins, even if it belongs to
            // another window.
            if (found && found->mapTo(found->window(), QPoint(0, 0)) == QPoint(box.left, box.top)) return found;
        }
        return nullptr;
    }

    std::vector<Received> fReceived;
    plat::WindowHandle fParent = plat::kNoWindow;
    // Declared last and so destroyed first, while the record that the parent's procedure writes to
    // still exists.
    testsupport::WindowSweep fSweep;
};

TEST_F(ControlTest, ButtonsTellTheirParentWhenClicked) {
    // The parent only records commands and never sets a check, so the state after the click is the
    // auto check box's own doing.
    const plat::WindowHandle check =
        Make(plat::kButtonClassName, plat::kButtonAutoCheckBox, {10, 10, 150, 30}, "Check");
    const plat::WindowHandle push = Make(plat::kButtonClassName, plat::kButtonPush, {10, 40, 150, 70}, "Push");
    ASSERT_NE(check, plat::kNoWindow);
    EXPECT_EQ(plat::ControlText(check), "Check");
    EXPECT_FALSE(plat::IsButtonChecked(check));

    Click(check);
    EXPECT_TRUE(plat::IsButtonChecked(check));
    Click(push);
    ASSERT_EQ(fReceived.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fReceived[i].message, plat::kMsgCommand);
        EXPECT_EQ(plat::HighWord(fReceived[i].wParam), plat::kButtonClicked);
    }
    EXPECT_EQ(fReceived[0].from, check);
    EXPECT_EQ(fReceived[1].from, push);
    EXPECT_FALSE(plat::IsButtonChecked(push)) << "a push button holds no check";

    // A disabled button ignores the click.
    plat::SetWindowEnabled(check, false);
    fReceived.clear();
    // Click asserts that the input went in even here, so only the button's reaction is missing:
    // the check from the first click stays and no command arrives.
    Click(check);
    EXPECT_TRUE(plat::IsButtonChecked(check));
    EXPECT_TRUE(fReceived.empty());
}

TEST_F(ControlTest, RadioGroupsFollowTheGroupStyle) {
    const uint32_t radio = plat::kButtonAutoRadio;
    // b lacks the group style and so joins the group a began, while c begins the next one.
    // Clicking b therefore clears a and leaves c checked, which makes the order of creation
    // matter.
    const plat::WindowHandle a = Make(plat::kButtonClassName, radio | plat::kStyleGroup, {10, 10, 100, 30});
    const plat::WindowHandle b = Make(plat::kButtonClassName, radio, {10, 40, 100, 60});
    const plat::WindowHandle c = Make(plat::kButtonClassName, radio | plat::kStyleGroup, {10, 70, 100, 90});
    plat::SetButtonChecked(a, true);
    plat::SetButtonChecked(c, true);
    ASSERT_TRUE(plat::ClickButton(b));
    EXPECT_FALSE(plat::IsButtonChecked(a));
    EXPECT_TRUE(plat::IsButtonChecked(b));
    EXPECT_TRUE(plat::IsButtonChecked(c));
}

TEST_F(ControlTest, EditKeepsTextOfTheCodePageAndReportsChanges) {
    const plat::WindowHandle edit = Make(plat::kEditClassName, plat::kEditLeft, {10, 10, 300, 34}, "one");
    EXPECT_EQ(plat::ControlText(edit), "one");
    // Twelve bytes, one per character. A hex escape takes in all hex digits that follow, so \xE8
    // can stand before "m" but not before a letter from a to f.
    const std::string text = "\xC0 la cr\xE8me \x80"; // 1252: the euro sign at 0x80
    ASSERT_TRUE(plat::SetControlText(edit, text));
    EXPECT_EQ(plat::ControlText(edit), text);
    // Creating the edit with a text reported nothing, and setting a new one reports one change.
    ASSERT_EQ(fReceived.size(), 1u);
    EXPECT_EQ(fReceived[0].message, plat::kMsgCommand);
    EXPECT_EQ(plat::HighWord(fReceived[0].wParam), plat::kEditChanged);
    EXPECT_EQ(fReceived[0].from, edit);

    int32_t start = 0;
    int32_t end = 0;
    ASSERT_TRUE(plat::SetEditSelection(edit, 2, 100));
    ASSERT_TRUE(plat::EditSelection(edit, start, end));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, static_cast<int32_t>(text.size())) << "clipped to the text";
    plat::SetEditSelection(edit, -1, 0);
    plat::EditSelection(edit, start, end);
    EXPECT_EQ(start, end) << "no selection";

    ASSERT_TRUE(plat::SetEditLimit(edit, 4));
    EXPECT_EQ(plat::EditLimit(edit), 4);
    ASSERT_TRUE(plat::SetEditAlignment(edit, plat::kEditRight));
    EXPECT_EQ(plat::WindowStyle(edit) & 3u, plat::kEditRight);

    // Operations of another kind do nothing.
    EXPECT_FALSE(plat::SetButtonChecked(edit, true));
    EXPECT_FALSE(plat::SetScrollBarPosition(edit, 3));
}

TEST_F(ControlTest, ScrollBarReportsTheUsersActionsAndLeavesThePositionToItsOwner) {
    const plat::WindowHandle bar = Make(plat::kScrollBarClassName, plat::kScrollBarVertical, {10, 10, 26, 200});
    // The highest position is 9 - 3 + 1 = 7, so the 20 asked for becomes 7.
    ASSERT_TRUE(plat::SetScrollBarInfo(bar, 0, 9, 3, 20));
    EXPECT_EQ(plat::ScrollBarPosition(bar), 7) << "kept within minimum..maximum - page + 1";
    ASSERT_TRUE(plat::SetScrollBarPosition(bar, 2));
    EXPECT_EQ(plat::ScrollBarPosition(bar), 2);

    QScrollBar* qt = QtControl<QScrollBar>(bar);
    ASSERT_NE(qt, nullptr);
    struct Case {
        QAbstractSlider::SliderAction action;
        uint16_t code;
    };
    const Case cases[] = {
        {QAbstractSlider::SliderSingleStepAdd, plat::kScrollLineDown},
        {QAbstractSlider::SliderSingleStepSub, plat::kScrollLineUp},
        {QAbstractSlider::SliderPageStepAdd, plat::kScrollPageDown},
        {QAbstractSlider::SliderPageStepSub, plat::kScrollPageUp},
        {QAbstractSlider::SliderToMinimum, plat::kScrollTop},
        {QAbstractSlider::SliderToMaximum, plat::kScrollBottom},
    };
    for (const Case& c : cases) {
        fReceived.clear();
        // Qt moves its slider position before it signals the action, so the later check for 2
        // catches a control that lets Qt's move stand. 2 is neither end of 0..7, so each action
        // would move it.
        qt->triggerAction(c.action);
        Drain();
        ASSERT_EQ(fReceived.size(), 1u) << c.code;
        EXPECT_EQ(fReceived[0].message, plat::kMsgVScroll);
        EXPECT_EQ(plat::LowWord(fReceived[0].wParam), c.code);
        EXPECT_EQ(fReceived[0].from, bar);
        EXPECT_EQ(plat::ScrollBarPosition(bar), 2) << "the owner sets the position";
    }
    EXPECT_GT(plat::ScrollBarThickness(), 0);
}

TEST_F(ControlTest, ScrollBarKeepsThePositionWithinExtremeRanges) {
    const plat::WindowHandle bar = Make(plat::kScrollBarClassName, 0, {10, 210, 200, 226});
    struct Case {
        int32_t minimum, maximum, page, position;
        int32_t expected;     // the position kept
        int32_t highestAfter; // the position kept after asking for INT32_MAX
    };
    // The highest position, maximum - page + 1, leaves the 32-bit range in the first two cases:
    // -10 - 2147483647 + 1 is -2147483656, below INT32_MIN, so the minimum wins. In the third,
    // adding 1 before subtracting the page would overflow. In the last it is 1, so 0 stays and a
    // request for INT32_MAX ends at 1.
    const Case cases[] = {
        {INT32_MIN, INT32_MIN + 10, 100, 0, INT32_MIN, INT32_MIN},
        {-10, -10, INT32_MAX, 5, -10, -10},
        {0, INT32_MAX, 1, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::SetScrollBarInfo(bar, c.minimum, c.maximum, c.page, c.position));
        EXPECT_EQ(plat::ScrollBarPosition(bar), c.expected) << c.minimum << ".." << c.maximum << " page " << c.page;
        ASSERT_TRUE(plat::SetScrollBarPosition(bar, INT32_MAX));
        EXPECT_EQ(plat::ScrollBarPosition(bar), c.highestAfter) << c.minimum << ".." << c.maximum << " page " << c.page;
    }
}

TEST_F(ControlTest, ListAsksItsParentForTextsAndReportsSelectionAndClicks) {
    const plat::WindowHandle list =
        Make(plat::kListViewClassName, plat::kListReport | plat::kListSingleSelection, {10, 10, 390, 200});
    // A goes in before B, and index 5 lies past the end, so C is appended as column 2, while a
    // negative index is refused.
    EXPECT_EQ(plat::ListInsertColumn(list, 0, "B", 50, plat::ColumnAlignment::kRight), 0);
    EXPECT_EQ(plat::ListInsertColumn(list, 0, "A", 70, plat::ColumnAlignment::kLeft), 0);
    EXPECT_EQ(plat::ListInsertColumn(list, 5, "C", 30, plat::ColumnAlignment::kCenter), 2);
    EXPECT_EQ(plat::ListInsertColumn(list, -1, "X", 30, plat::ColumnAlignment::kLeft), -1);
    EXPECT_EQ(plat::ListColumnCount(list), 3);
    std::string title;
    ASSERT_TRUE(plat::ListColumnTitle(list, 1, title));
    EXPECT_EQ(title, "B");
    EXPECT_EQ(plat::ListColumnWidth(list, 0), 70);
    EXPECT_FALSE(plat::ListColumnTitle(list, 3, title));

    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(plat::ListInsertItem(list, i, 10 + i), i);
    EXPECT_EQ(plat::ListCellText(list, 1, 2), "11:2");
    // The former column 1 moves to index 0. A list that had kept its old text would show "11:1"
    // there, not "11:0".
    ASSERT_TRUE(plat::ListDeleteColumn(list, 0));
    EXPECT_EQ(plat::ListCellText(list, 1, 0), "11:0") << "texts asked for again";

    fReceived.clear();
    ASSERT_TRUE(plat::ListSetItemSelected(list, 1, true));
    ASSERT_TRUE(plat::ListSetItemSelected(list, 2, true));
    ASSERT_EQ(fReceived.size(), 3u);
    EXPECT_EQ(fReceived[0].code, plat::kListItemChanged);
    EXPECT_EQ(fReceived[0].item, 1);
    EXPECT_EQ(fReceived[0].newState, plat::kListItemSelected);
    EXPECT_EQ(fReceived[1].item, 1);
    EXPECT_EQ(fReceived[1].newState, 0u) << "single selection: the old item is deselected";
    EXPECT_EQ(fReceived[2].item, 2);
    EXPECT_EQ(plat::ListSelectedItem(list), 2);

    // Sorted backwards, the selected item (param 12) comes first.
    ASSERT_TRUE(plat::ListSortItems(list, [](int64_t a, int64_t b) { return static_cast<int>(b - a); }));
    // The comparison saw the params, not the texts, so 10, 11, 12 now stand as 12, 11, 10 and the
    // selection moved from index 2 to 0 with its item.
    int64_t param = 0;
    ASSERT_TRUE(plat::ListItemParam(list, 0, param));
    EXPECT_EQ(param, 12);
    EXPECT_EQ(plat::ListSelectedItem(list), 0);

    QTreeWidget* tree = QtControl<QTreeWidget>(list);
    ASSERT_NE(tree, nullptr);
    fReceived.clear();
    // Calling the signal stands in for a click on the header. No drain follows, so the
    // notification has to reach the parent before the call returns.
    tree->header()->sectionClicked(1);
    ASSERT_EQ(fReceived.size(), 1u);
    EXPECT_EQ(fReceived[0].code, plat::kListColumnClick);
    EXPECT_EQ(fReceived[0].column, 1);
}

TEST_F(ControlTest, NotificationsReachAParentOnItsOwnThread) {
    std::atomic<uint32_t> handledOn{0};
    // Manual reset keeps the event set, so the wait succeeds even when the command was handled
    // before it began.
    plat::Event clicked(plat::EventReset::kManual);
    const std::string parentClass = testsupport::RegisterTestClass(
        [&](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) -> plat::LResult {
            if (m == plat::kMsgCommand) {
                handledOn = plat::CurrentThreadId();
                clicked.Set();
                return 0;
            }
            if (m == plat::kMsgUser) {
                plat::WindowCreation creation;
                creation.className = plat::kButtonClassName;
                creation.style = plat::kStyleChild | plat::kStyleVisible | plat::kButtonAutoCheckBox;
                creation.box = plat::Box{10, 10, 100, 30};
                creation.parent = w;
                return static_cast<plat::LResult>(plat::ToParam(plat::CreateWindow(creation)));
            }
            return plat::DefaultWindowProcedure(w, m, wp, lp);
        });
    plat::WindowHandle parent = plat::kNoWindow;
    // The new thread writes parent and this one reads it right after, which relies on the
    // constructor returning only when the function has run.
    testsupport::LoopThread thread(
        [&] { parent = MakeWindow(parentClass, plat::kStyleVisible, plat::Box{500, 50, 700, 150}); });
    // Made on the parent's thread while this (UI) thread waits inside a send,
    // so it can make the Qt control meanwhile.
    const plat::WindowHandle button =
        plat::WindowFromParam(static_cast<uint64_t>(plat::SendToWindow(parent, plat::kMsgUser, 0, 0)));
    ASSERT_NE(button, plat::kNoWindow);
    ASSERT_TRUE(plat::ClickButton(button)); // the UI thread runs the Qt control
    ASSERT_TRUE(clicked.Wait(testsupport::kHangMs));
    EXPECT_EQ(handledOn.load(), thread.Id());
    EXPECT_TRUE(plat::IsButtonChecked(button));
    // Closing it there destroys the control, whose widget the UI thread ends
    // while it waits for the close.
    plat::SendToWindow(parent, plat::kMsgClose, 0, 0);
    EXPECT_FALSE(plat::WindowExists(button));
    // The procedure refers to this test's locals, so its thread ends before they do.
    thread.Quit();
    thread.Join();
}

TEST_F(ControlTest, DestroyingAControlEndsItsWidget) {
    const plat::WindowHandle label = Make(plat::kStaticClassName, plat::kStaticNoPrefix, {10, 10, 100, 30}, "&Label");
    EXPECT_EQ(plat::ControlText(label), "&Label") << "no prefix";
    ASSERT_TRUE(plat::DestroyWindow(label));
    // The handle is stale now: reading gives an empty text and writing is refused.
    EXPECT_EQ(plat::ControlText(label), "");
    EXPECT_FALSE(plat::SetControlText(label, "x"));
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

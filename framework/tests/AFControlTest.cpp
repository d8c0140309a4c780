/*
 * Exercises the framework's controls (buttons, edit and static text, scroll bar, list) inside
 * platform windows. The fixture makes and shows a fresh parent window for each test; controls are
 * normally created in it with new and left to it, so deleting the window in TearDown frees them.
 * Input arrives either as simulated mouse actions followed by Drain, or as messages sent to the
 * parent window, which hands them to the control concerned. Counters and a recording subclass make
 * callbacks and virtual calls visible, and several tests compare the control's own answer with the
 * state of the platform's widget.
 */
#include "framework/AFControl.h"

#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Control.h"
#include "platform/MessageQueue.h"
#include "platform/SimulatedInput.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using frameworktest::TestApplication;
using testsupport::Drain;

// The box is left, top, right, bottom, so the window is 400 wide and 300 high; the control boxes
// in the tests are chosen to fit into it.
AFWindowDescription Description() {
    return frameworktest::TestWindowDescription(UUBox(40, 40, 440, 340));
}

// Counts the runs of a callback.
struct Counter {
    void Hit() { ++fCount; }
    int fCount = 0;
};

class AFControlTest : public testsupport::GuardedTest {
protected:
    // A failed assertion here makes GoogleTest skip the test body but still run TearDown, where
    // deleting a null or unusable window must work too.
    void SetUp() override {
        fWindow = new AFWindow(Description());
        ASSERT_NE(fWindow->Handle(), plat::kNoWindow);
        fWindow->Show(true);
    }
    void TearDown() override {
        delete fWindow; // deletes the controls left to it
        // The focus is given up and the queue emptied after the window is gone, so that neither
        // focus nor waiting messages carry over into the next test.
        plat::SetFocusWindow(plat::kNoWindow);
        Drain();
    }

    // A left click at the middle of the control, as the user gives it.
    static void Click(AFControl& control) {
        // Box() is in the parent's coordinates, while the simulated mouse takes a point relative
        // to the control. For the box (10, 10, 150, 30) the middle is therefore (70, 10), not (80,
        // 20).
        const UUBox box = control.Box();
        const plat::Point middle{box.Width() / 2, box.Height() / 2};
        // A failed ASSERT leaves only this helper; the calling test goes on and then reports its
        // own expectations as failed too.
        ASSERT_TRUE(plat::SimulateMouse(control.Handle(), plat::MouseAction::kPress, plat::MouseButton::kLeft, middle));
        ASSERT_TRUE(
            plat::SimulateMouse(control.Handle(), plat::MouseAction::kRelease, plat::MouseButton::kLeft, middle));
        // Messages queued by the press and release are handled here, so callers can check states
        // and counts right after Click returns.
        Drain();
    }

    // As a member, the application is constructed before SetUp and destroyed after TearDown, so it
    // exists for the whole life of the window.
    TestApplication fApplication;
    AFWindow* fWindow = nullptr;
};

// --- Buttons -----------------------------------------------------------------------------------

TEST_F(AFControlTest, ClickingACheckBoxTogglesItAndRunsItsCallback) {
    Counter clicks;
    // The parent window takes over the control, so the test keeps a plain pointer and never
    // deletes it. The flag after the text is the initial check.
    auto* box = new AFCheckBoxControl(fWindow, UUBox(10, 10, 150, 30), "Keep", true,
                                      MakeClassCallback(&clicks, &Counter::Hit));
    ASSERT_NE(box->Handle(), plat::kNoWindow);
    EXPECT_FALSE(box->IsVisible()) << "made hidden";
    box->Show(true);
    EXPECT_TRUE(box->IsChecked()) << "initial check";
    EXPECT_STREQ(box->GetText().Text(), "Keep");

    Click(*box);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(clicks.fCount, 1);
    Click(*box);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(clicks.fCount, 2);

    // Setting the check from code must change the state without running the click callback;
    // otherwise a callback that itself sets the check would trigger itself.
    box->SetChecked(false);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(clicks.fCount, 2) << "setting the check is no click";
    box->SetText("Drop");
    EXPECT_STREQ(box->GetText().Text(), "Drop");
}

TEST_F(AFControlTest, RadioButtonsOfAGroupExcludeEachOther) {
    Counter clicks;
    // The first flag is the initial check. The second is false for the button that begins a group
    // and true for those that continue it, so creation order matters: a, b, c form one group and
    // x, y the next.
    auto* a = new AFRadioButtonControl(fWindow, UUBox(10, 10, 150, 30), "A", true, false,
                                       MakeClassCallback(&clicks, &Counter::Hit));
    auto* b = new AFRadioButtonControl(fWindow, UUBox(10, 40, 150, 60), "B", false, true, UUOwned<AFCallback>());
    auto* c = new AFRadioButtonControl(fWindow, UUBox(10, 70, 150, 90), "C", false, true, UUOwned<AFCallback>());
    // A second group.
    auto* x = new AFRadioButtonControl(fWindow, UUBox(200, 10, 350, 30), "X", true, false, UUOwned<AFCallback>());
    auto* y = new AFRadioButtonControl(fWindow, UUBox(200, 40, 350, 60), "Y", false, true, UUOwned<AFCallback>());
    // Controls are made hidden, so the buttons are shown before the simulated clicks.
    for (AFControl* control : {static_cast<AFControl*>(a), static_cast<AFControl*>(b), static_cast<AFControl*>(c),
                               static_cast<AFControl*>(x), static_cast<AFControl*>(y)}) {
        control->Show(true);
    }

    Click(*c);
    EXPECT_FALSE(a->IsChecked());
    EXPECT_FALSE(b->IsChecked());
    EXPECT_TRUE(c->IsChecked());
    EXPECT_TRUE(x->IsChecked()) << "another group is left alone";

    Click(*a);
    EXPECT_TRUE(a->IsChecked());
    EXPECT_FALSE(c->IsChecked());
    // The count is 1 although the click on c had already unchecked a: losing the check to another
    // button runs no callback, only the click on a itself does.
    EXPECT_EQ(clicks.fCount, 1);
    Click(*a);
    EXPECT_TRUE(a->IsChecked()) << "clicking the checked button keeps it checked";

    // The exclusion is tested in the other direction as well: y takes the check from x, and a in
    // the first group keeps its own.
    Click(*y);
    EXPECT_FALSE(x->IsChecked());
    EXPECT_TRUE(y->IsChecked());
    EXPECT_TRUE(a->IsChecked());
}

TEST_F(AFControlTest, TextButtonRunsItsCallbackOnClick) {
    Counter clicks;
    // The button starts with an empty callback, and the first click must get by without one. The
    // count of 1 at the end thus belongs to the second click alone, made after the callback was
    // set.
    auto* button = new AFTextButtonControl(fWindow, UUBox(10, 10, 110, 40), "Go", UUOwned<AFCallback>());
    button->Show(true);
    Click(*button);
    button->SetClickCallback(MakeClassCallback(&clicks, &Counter::Hit));
    Click(*button);
    EXPECT_EQ(clicks.fCount, 1);
}

// --- Edit and static text -------------------------------------------------------------------------

TEST_F(AFControlTest, EditTextRoundTripsInTheSystemCodePage) {
    Counter changes;
    auto* edit = new AFEditTextControl(fWindow, UUBox(10, 10, 300, 34), "start", 0);
    ASSERT_NE(edit->Handle(), plat::kNoWindow);
    EXPECT_STREQ(edit->GetText().Text(), "start");
    // The callback is set after construction, so the starting text is not counted and the SetText
    // below accounts for the single change.
    edit->SetChangeCallback(MakeClassCallback(&changes, &Counter::Hit));

    // Three of the 12 characters lie outside ASCII, and each is one byte in this code page. The
    // same text in UTF-8 would take 15 bytes, so the length check below tells the two encodings
    // apart.
    const char* text = "Caf\xE9 cr\xE8me \xBD"; // code page 1252
    edit->SetText(text);
    EXPECT_STREQ(edit->GetText().Text(), text);
    EXPECT_EQ(edit->TextLength(), static_cast<int32_t>(std::strlen(text)));
    EXPECT_EQ(changes.fCount, 1) << "a change notification";

    // Offsets count bytes of the code page.
    edit->SetSelection(3, 8);
    // The start values differ from the expected ones, so a GetSelection that wrote nothing would
    // be noticed.
    int16_t start = -1;
    int16_t end = -1;
    edit->GetSelection(start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 8);

    edit->SetTextLimit(5);
    EXPECT_EQ(edit->TextLimit(), 5);

    struct Case {
        int32_t asked;
        int32_t answer;
    };
    // The order matters: 0 comes after 1, so reading back 0 shows that it was really set. The
    // value 7 is not accepted as such; asked for after 2, it reads back as 2.
    for (const Case& c : {Case{1, 1}, Case{0, 0}, Case{2, 2}, Case{7, 2}}) {
        edit->SetAlignment(c.asked);
        EXPECT_EQ(edit->Alignment(), c.answer) << c.asked;
    }

    // A 300-byte text comes back cut to what a fixed string holds.
    const std::string longText(300, 'x');
    // A limit of 0 lifts the limit of 5 set above; without this step the length checked below
    // could reflect that limit instead of the string's capacity.
    edit->SetTextLimit(0);
    edit->SetText(longText.c_str());
    // One byte of the capacity goes to the terminating null.
    EXPECT_EQ(std::strlen(edit->GetText().Text()), UUFixedString::kCapacity - 1);
}

TEST_F(AFControlTest, StaticTextKeepsItsTextAndLetsTheParentShowThrough) {
    // The ampersand must come back as it was given, neither dropped nor doubled.
    auto* label = new AFStaticTextControl(fWindow, UUBox(10, 10, 200, 30), "A & B");
    EXPECT_STREQ(label->GetText().Text(), "A & B");
    label->SetText("Caf\xE9");
    EXPECT_STREQ(label->GetText().Text(), "Caf\xE9");
    EXPECT_EQ(plat::SendToWindow(label->Handle(), plat::kMsgCtlColorStatic, 0, 0), 0);
}

// --- Scroll bar ----------------------------------------------------------------------------------

TEST_F(AFControlTest, ScrollBarFollowsScrollMessagesWithinItsRange) {
    Counter changes;
    auto* bar =
        new AFScrollBarControl(fWindow, UUBox(10, 10, 210, 26), false, MakeClassCallback(&changes, &Counter::Hit));
    ASSERT_NE(bar->Handle(), plat::kNoWindow);
    // The first three numbers are the extent, the page and the line step: a line moves by 2, a
    // page by 3. Setting the range counts as one change by itself, which is the 1 in the total
    // checked after the loop.
    bar->SetRange(10, 3, 2, 0);
    EXPECT_EQ(changes.fCount, 1);
    EXPECT_TRUE(plat::IsWindowEnabled(bar->Handle()));

    // The messages come to the parent window, as the platform's scroll bar
    // sends them; the parent hands them to the control. Maximum: 10 - 3 = 7.
    struct Case {
        uint16_t code;
        int16_t thumb;
        int16_t expected;
    };
    // Each case starts from the position the one before it left. The steps give 0+2=2, 2+3=5,
    // 5+3=8 held at 7, 7 again, 7-2=5; then the thumb gives 6, 40 held at 7 and -4 held at 0; the
    // last two stay at 0. The position moves in seven of the ten cases.
    const Case cases[] = {
        {plat::kScrollLineDown, 0, 2},   {plat::kScrollPageDown, 0, 5},    {plat::kScrollPageDown, 0, 7},
        {plat::kScrollLineDown, 0, 7},   {plat::kScrollLineUp, 0, 5},      {plat::kScrollThumbTrack, 6, 6},
        {plat::kScrollThumbPosition, 40, 7}, {plat::kScrollThumbTrack, -4, 0}, {plat::kScrollPageUp, 0, 0},
        {plat::kScrollEnd, 0, 0},
    };
    for (const Case& c : cases) {
        // The scroll code sits in the low 16 bits and the thumb position in the next 16. Going
        // through uint16_t keeps a negative thumb within its half: -4 travels as 0xFFFC, with no
        // sign bits above it, and the receiver has to read it back as signed.
        const plat::WParam wParam = c.code | (static_cast<plat::WParam>(static_cast<uint16_t>(c.thumb)) << 16);
        plat::SendToWindow(fWindow->Handle(), plat::kMsgHScroll, wParam,
                           static_cast<plat::LParam>(plat::ToParam(bar->Handle())));
        // The control's own position and the widget's are checked separately, since the two could
        // drift apart.
        EXPECT_EQ(bar->Position(), c.expected) << "code " << c.code;
        EXPECT_EQ(plat::ScrollBarPosition(bar->Handle()), c.expected) << "code " << c.code;
    }
    EXPECT_EQ(changes.fCount, 1 + 7) << "a change only when the position moved";

    // Nothing to scroll: disabled, but the wish stays.
    bar->SetRange(3, 3, 1, 0);
    // Two states are kept apart: IsEnabled() tells what the caller asked for, while the widget is
    // enabled only if that wish is on and there is something to scroll. An extent of 3 with a page
    // of 3 leaves a maximum of 0, so the widget goes off and the wish stays on.
    EXPECT_FALSE(plat::IsWindowEnabled(bar->Handle()));
    EXPECT_TRUE(bar->IsEnabled());
    bar->Enable(false);
    EXPECT_FALSE(bar->IsEnabled());
    // The range can scroll again (maximum 7), but Enable(false) was called in between, so the
    // widget must stay off until Enable(true).
    bar->SetRange(10, 3, 1, 0);
    EXPECT_FALSE(plat::IsWindowEnabled(bar->Handle())) << "the wish holds it off";
    bar->Enable(true);
    EXPECT_TRUE(plat::IsWindowEnabled(bar->Handle()));
    EXPECT_GT(AFScrollBarControl::StandardWidth(), 0);
}

// --- List ----------------------------------------------------------------------------------------

// Text and order of one column: a table of texts by item parameter.
class TableStrategy : public AFListTextStrategy {
public:
    // The item parameter serves as the index into the table, so a text stays tied to its item
    // wherever sorting puts that item.
    TableStrategy(std::vector<std::string> texts, bool numeric) : fTexts(std::move(texts)), fNumeric(numeric) {}
    void ItemText(int16_t itemParam, UUFixedString& text) override {
        // A parameter outside the table shows as "?" in the cell instead of reading past the
        // vector.
        text.Set(itemParam >= 0 && itemParam < static_cast<int16_t>(fTexts.size()) ? fTexts[itemParam].c_str() : "?");
    }
    // The sign of the result gives the order. Both parameters must lie inside the table, as there
    // is no range check here, and numeric columns need texts that std::stoi can read.
    int32_t Compare(int16_t a, int16_t b) override {
        if (fNumeric) return std::stoi(fTexts[a]) - std::stoi(fTexts[b]);
        return fTexts[a].compare(fTexts[b]);
    }

private:
    std::vector<std::string> fTexts;
    bool fNumeric;
};

// The ascending order by name is apple, fig, pear, which is parameters 1, 2, 0; it differs from
// the order of insertion, so a sort that does nothing is noticed.
const std::vector<std::string> kNames{"pear", "apple", "fig"};
// By number the order is 9, 10, 100, parameters 1, 0, 2. Compared as texts it would be "10",
// "100", "9", parameters 0, 2, 1, so the two ways of comparing cannot be confused.
const std::vector<std::string> kSizes{"10", "9", "100"};

// Each call makes a new strategy, because a column takes ownership of the one it is given and two
// columns must not share it.
UUOwned<AFListTextStrategy> Names() { return UUOwned<AFListTextStrategy>(new TableStrategy(kNames, false)); }
UUOwned<AFListTextStrategy> Sizes() { return UUOwned<AFListTextStrategy>(new TableStrategy(kSizes, true)); }

// The parameters of the list's items, in display order.
std::vector<int16_t> Order(AFListControl& list) {
    std::vector<int16_t> order;
    for (int32_t i = 0; i < list.ItemCount(); ++i) order.push_back(list.ItemParam(i));
    return order;
}

// A column header clicked, as the list view reports it to the parent.
void ClickColumn(AFWindow* window, AFListControl& list, int32_t column) {
    // The notification lives on the stack and only its address is passed. That works because the
    // message is sent and handled before SendToWindow returns; a posted message would find the
    // object gone.
    plat::ListNotify notify;
    notify.header = plat::NotifyHeader{list.Handle(), 0, plat::kListColumnClick};
    notify.column = column;
    plat::SendToWindow(window->Handle(), plat::kMsgNotify, 0,
                       static_cast<plat::LParam>(reinterpret_cast<intptr_t>(&notify)));
}

TEST_F(AFControlTest, ListShowsAndSortsEachColumnByItsStrategy) {
    Counter sorted;
    auto* list = new AFListControl(fWindow, UUBox(10, 10, 390, 200));
    ASSERT_NE(list->Handle(), plat::kNoWindow);
    EXPECT_TRUE(list->CanTakeFocus());
    list->SetSortedCallback(MakeClassCallback(&sorted, &Counter::Hit));
    // Size goes in first and is then pushed to index 1 by Name, so the checks below also show that
    // title, width and strategy move together.
    ASSERT_TRUE(list->InsertColumn(0, Sizes(), "Size", 60, 1));
    ASSERT_TRUE(list->InsertColumn(0, Names(), "Name", 120, 0)) << "in front of the first";
    // The new items get the parameters 0, 1 and 2, so until the first sort row and parameter are
    // the same.
    ASSERT_TRUE(list->AppendItems(3));
    EXPECT_EQ(list->ItemCount(), 3);
    EXPECT_STREQ(list->ColumnTitle(0).Text(), "Name");
    EXPECT_STREQ(list->ColumnTitle(1).Text(), "Size");
    EXPECT_EQ(list->ColumnWidth(0), 120);
    EXPECT_EQ(list->ColumnWidth(1), 60);
    EXPECT_STREQ(list->ColumnTitle(2).Text(), "") << "no such column";
    for (int32_t item = 0; item < 3; ++item) {
        EXPECT_EQ(plat::ListCellText(list->Handle(), item, 0), kNames[item]);
        EXPECT_EQ(plat::ListCellText(list->Handle(), item, 1), kSizes[item]);
    }

    struct Case {
        int32_t column;
        std::vector<int16_t> order;
        bool descending;
    };
    // Clicking the column that is already sorted flips the direction; clicking another column
    // starts ascending. The cases build on each other and cannot be reordered.
    const Case cases[] = {
        {0, {1, 2, 0}, false}, // by name
        {0, {0, 2, 1}, true},  // the same header again reverses
        {0, {1, 2, 0}, false}, // and again
        {1, {1, 0, 2}, false}, // by size: numbers, not texts
        {1, {2, 0, 1}, true},
    };
    // Each header click must run the sorted callback exactly once, reversals included.
    int expectedSorts = 0;
    for (const Case& c : cases) {
        ClickColumn(fWindow, *list, c.column);
        EXPECT_EQ(Order(*list), c.order) << "column " << c.column;
        EXPECT_EQ(list->SortColumn(), c.column);
        EXPECT_EQ(list->IsSortDescending(), c.descending);
        EXPECT_EQ(sorted.fCount, ++expectedSorts);
        for (int32_t item = 0; item < 3; ++item) {
            EXPECT_EQ(plat::ListCellText(list->Handle(), item, 0), kNames[list->ItemParam(item)]) << "texts move along";
        }
    }

    // A changed sort column forgets the sort.
    list->ColumnChanged(1);
    EXPECT_EQ(list->SortColumn(), AFListControl::kNoSortColumn);
    EXPECT_EQ(sorted.fCount, expectedSorts + 1);
    list->ItemChanged(0, 0);
    EXPECT_EQ(sorted.fCount, expectedSorts + 1) << "not the sort column";
}

TEST_F(AFControlTest, ListColumnsKeepTheirStrategiesWhenInsertedAndDeleted) {
    auto* list = new AFListControl(fWindow, UUBox(10, 10, 390, 200));
    ASSERT_TRUE(list->InsertColumn(0, Names(), "Name", 80, 0));
    AFListTextStrategy* names = list->ColumnStrategy(0);
    // With one column present, index 9 is taken as the end and the column lands at index 1. A
    // negative index is refused instead, as checked below.
    ASSERT_TRUE(list->InsertColumn(9, Sizes(), "Size", 50, 2)) << "past the end: appended";
    AFListTextStrategy* sizes = list->ColumnStrategy(1);
    EXPECT_NE(sizes, nullptr);
    EXPECT_EQ(list->ColumnCount(), 2);
    EXPECT_STREQ(list->ColumnTitle(1).Text(), "Size");
    EXPECT_FALSE(list->InsertColumn(-1, Names(), "Bad", 10, 0));

    // After the deletion the remaining column moves down to index 0 with the same strategy object.
    // Index 1 then no longer exists, so deleting it must fail.
    ASSERT_TRUE(list->DeleteColumn(0));
    EXPECT_EQ(list->ColumnStrategy(0), sizes);
    EXPECT_STREQ(list->ColumnTitle(0).Text(), "Size");
    EXPECT_FALSE(list->DeleteColumn(1));
    (void)names;

    // The count is read afresh each round, and ASSERT_TRUE leaves the test when an insertion
    // fails; with EXPECT_TRUE the loop would then never end.
    while (list->ColumnCount() < AFListControl::kMaxColumns) {
        ASSERT_TRUE(list->InsertColumn(list->ColumnCount(), Names(), "N", 10, 0));
    }
    // A full list refuses even a valid index, and the refused call must leave the columns already
    // there in place.
    EXPECT_FALSE(list->InsertColumn(0, Names(), "One too many", 10, 0));
    EXPECT_EQ(list->ColumnCount(), AFListControl::kMaxColumns);
    EXPECT_EQ(list->ColumnStrategy(0), sizes);

    list->SetColumnWidth(0, 77);
    EXPECT_EQ(list->ColumnWidth(0), 77);
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break the final "e" would become part of the escape.
    list->SetColumnTitle(0, "Gr\xF6\xDF" "e");
    EXPECT_STREQ(list->ColumnTitle(0).Text(), "Gr\xF6\xDF" "e");
}

TEST_F(AFControlTest, ListSelectionFollowsItsItemAndRunsTheCallbacks) {
    Counter selections;
    Counter escapes;
    auto* list = new AFListControl(fWindow, UUBox(10, 10, 390, 200));
    list->InsertColumn(0, Names(), "Name", 80, 0);
    list->AppendItems(3);
    list->SetSelectionChangedCallback(MakeClassCallback(&selections, &Counter::Hit));
    list->SetEscapeCallback(MakeClassCallback(&escapes, &Counter::Hit));
    EXPECT_EQ(list->SelectedItem(), AFListControl::kNoItem);
    EXPECT_EQ(list->FindItem(7), AFListControl::kNoItem);

    // The argument is an item parameter, while SelectedItem() gives a row. They agree here only
    // because nothing has been sorted yet.
    list->SelectItemByParam(2);
    EXPECT_EQ(list->SelectedItem(), 2);
    EXPECT_EQ(selections.fCount, 1);
    EXPECT_EQ(plat::ListSelectedItem(list->Handle()), 2);
    list->SelectItemByParam(2);
    EXPECT_EQ(selections.fCount, 1) << "already selected";

    // Sorting by name puts "fig" (param 2) in the middle; the selection goes along.
    list->Sort(0, false);
    EXPECT_EQ(list->SelectedItem(), 1);
    EXPECT_EQ(list->ItemParam(list->SelectedItem()), 2);
    // Parameter 0 is "pear", the last name in the sorted order, so its row is now 2.
    list->SelectItemByParam(0);
    EXPECT_EQ(list->SelectedItem(), 2);
    EXPECT_EQ(plat::ListSelectedItem(list->Handle()), 2);

    plat::ListKeyNotify key;
    key.header = plat::NotifyHeader{list->Handle(), 0, plat::kListKeyDown};
    // Escape reaches the list as a key notification sent to its parent, the same route a header
    // click takes.
    key.virtualKey = plat::kKeyEscape;
    plat::SendToWindow(fWindow->Handle(), plat::kMsgNotify, 0,
                       static_cast<plat::LParam>(reinterpret_cast<intptr_t>(&key)));
    EXPECT_EQ(escapes.fCount, 1);
}

// --- Common behaviour --------------------------------------------------------------------------

// Records the control's virtual operations.
class RecordingControl : public AFStaticTextControl {
public:
    // The fixed box is the starting point of the SetBox test, whose first case repeats it to show
    // that nothing happens.
    RecordingControl(AFWindow* parent, std::vector<std::string>* log)
        : AFStaticTextControl(parent, UUBox(10, 10, 110, 30), "r"), fLog(log) {}
    // The returned flag becomes the result of the message, 1 for true and 0 for false; accepting
    // only 42 lets a test see both answers.
    bool HandlePrivate(plat::WParam wParam) override {
        fLog->push_back("Private " + std::to_string(wParam));
        return wParam == 42;
    }
    void OnAppActivated() override { fLog->push_back("AppActivated"); }
    void OnAppDeactivated() override { fLog->push_back("AppDeactivated"); }
    void OnWindowActivated() override { fLog->push_back("WindowActivated"); }
    void OnWindowDeactivated() override { fLog->push_back("WindowDeactivated"); }
    void OnWindowMoved() override { fLog->push_back("WindowMoved"); }
    void OnPaletteChanged() override { fLog->push_back("PaletteChanged"); }
    void OnMoved() override { fLog->push_back("Moved"); }

private:
    std::vector<std::string>* fLog;
};

TEST_F(AFControlTest, BroadcastsOfTheParentWindowReachTheControls) {
    std::vector<std::string> log;
    // The pointer is not kept because the parent window owns the control; the log shows that the
    // broadcasts arrive.
    new RecordingControl(fWindow, &log);
    Drain(); // the activation of the window shown in SetUp
    struct Case {
        uint32_t message;
        plat::WParam wParam;
        const char* expected;
    };
    const Case cases[] = {
        {plat::kMsgActivateApp, 1, "AppActivated"},
        {plat::kMsgActivateApp, 0, "AppDeactivated"},
        {plat::kMsgActivate, plat::kActivateActive, "WindowActivated"},
        {plat::kMsgActivate, plat::kActivateInactive, "WindowDeactivated"},
        {plat::kMsgMove, 0, "WindowMoved"},
        {plat::kMsgQueryNewPalette, 0, "PaletteChanged"},
    };
    for (const Case& c : cases) {
        log.clear();
        plat::SendToWindow(fWindow->Handle(), c.message, c.wParam, 0);
        Drain();
        // Comparing the whole log shows that exactly one hook ran, and ran once. Moving the
        // parent, for example, must give WindowMoved without a Moved, since the control keeps its
        // place inside the parent.
        EXPECT_EQ(log, std::vector<std::string>{c.expected}) << c.expected;
    }
}

TEST_F(AFControlTest, PrivateMessageGoesToHandlePrivateOfOneControl) {
    std::vector<std::string> log;
    auto* control = new RecordingControl(fWindow, &log);
    EXPECT_EQ(plat::SendToWindow(control->Handle(), kAFControlPrivateMessage, 42, 0), 1);
    EXPECT_EQ(plat::SendToWindow(control->Handle(), kAFControlPrivateMessage, 7, 0), 0);
    // Both calls are in the log, so the refused value 7 did reach HandlePrivate and the 0 is its
    // answer.
    EXPECT_EQ(log, (std::vector<std::string>{"Private 42", "Private 7"}));

    // The base control handles it without acting.
    auto* plain = new AFStaticTextControl(fWindow, UUBox(0, 0, 10, 10), "");
    EXPECT_EQ(plat::SendToWindow(plain->Handle(), kAFControlPrivateMessage, 42, 0), 0);
    // A command naming the control itself is not sent round again.
    EXPECT_EQ(plat::SendToWindow(plain->Handle(), plat::kMsgCommand, 0,
                                 static_cast<plat::LParam>(plat::ToParam(plain->Handle()))),
              0);
}

TEST_F(AFControlTest, SetBoxMovesAndSizesOnlyWhatChanged) {
    std::vector<std::string> log;
    auto* control = new RecordingControl(fWindow, &log);
    control->Show(true);
    struct Case {
        const char* name;
        UUBox box;
        size_t moves; // OnMoved calls: one per move and one per size
    };
    // Each box is compared with the one before it. The second keeps the size of 100 by 20 and
    // shifts the corner; the third keeps the corner and grows to 200 by 50; the last changes both
    // and so reports twice.
    const Case cases[] = {
        {"nothing", UUBox(10, 10, 110, 30), 0},
        {"position", UUBox(20, 40, 120, 60), 1},
        {"size", UUBox(20, 40, 220, 90), 1},
        {"both", UUBox(5, 6, 55, 26), 2},
    };
    for (const Case& c : cases) {
        log.clear();
        control->SetBox(c.box);
        EXPECT_EQ(control->Box(), c.box) << c.name;
        EXPECT_EQ(log.size(), c.moves) << c.name;
    }
    // The widget follows: what the window shows has the new size.
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(plat::GrabWindowPixels(control->Handle(), pixels, width, height));
    // The last box (5, 6, 55, 26) gives 55-5=50 and 26-6=20.
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 20);
}

TEST_F(AFControlTest, DeletingAControlDestroysItsWindowAndTheParentDeletesTheRest) {
    auto* kept = new AFEditTextControl(fWindow, UUBox(0, 0, 50, 20), "x", 0);
    // This takes the control out of the parent's care, so the test has to delete it itself, as it
    // does below.
    kept->SetDeletedWithWindow(false);
    auto* left = new AFEditTextControl(fWindow, UUBox(0, 30, 50, 50), "y", 0);
    const plat::WindowHandle leftWindow = left->Handle();
    EXPECT_EQ(AFControl::FromHandle(leftWindow), left);
    // The handle is copied beforehand because the control can no longer be asked for it once it is
    // deleted.
    const plat::WindowHandle keptWindow = kept->Handle();
    delete kept;
    EXPECT_FALSE(plat::WindowExists(keptWindow));
    EXPECT_EQ(plat::ControlText(keptWindow), "") << "the platform let go of it";
    EXPECT_TRUE(plat::WindowExists(leftWindow));
    kept = nullptr;
    // `left` goes with the window in TearDown.
}

TEST_F(AFControlTest, AControlWithoutParentWindowHasNoWindowAndDoesNothing) {
    // With no parent to take ownership, the control can live on the stack and ends with the test.
    AFCheckBoxControl box(nullptr, UUBox(0, 0, 10, 10), "x", true, UUOwned<AFCallback>());
    EXPECT_EQ(box.Handle(), plat::kNoWindow);
    box.SetChecked(true);
    // The check reads false although both the constructor flag and SetChecked asked for true:
    // without a window the request has no effect.
    EXPECT_FALSE(box.IsChecked());
    box.Show(true);
    EXPECT_FALSE(box.IsVisible());
    box.SetBox(UUBox(1, 1, 5, 5));
    AFListControl list(nullptr, UUBox(0, 0, 10, 10));
    // Either outcome passes: the list may refuse the items, or accept the call and still report
    // none.
    EXPECT_FALSE(list.AppendItems(1) && list.ItemCount() > 0);
    EXPECT_EQ(list.FindItem(0), AFListControl::kNoItem);
}

} // namespace

// The GUI test support gets the arguments and runs the tests; its result becomes the exit status
// of the program.
int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

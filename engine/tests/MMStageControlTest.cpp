/*
 * Drives an MMStageControl child window with simulated keys, mouse actions and messages, and
 * checks what reaches the stage behind it. Input is queued first and handled when a test pumps the
 * queue; the control then turns it into MMStageEvent values, which a recording stage stores next
 * to the names of the other calls it gets. Tests take these records and compare them, so a take
 * also sets the starting point for the next check. Two tests without a fixture check the event
 * payloads and the key table directly. Times come from the platform clock unless a test installs
 * the hand-set one, which the fixture removes again.
 */
#include "engine/MMStageControl.h"

#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/SimulatedInput.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

using namespace plat;

namespace {

// Records what the control calls on the stage.
class RecordingStage : public MMStageInputSink {
public:
    // Events and named calls go into separate lists, so the order of an event relative to a call
    // is not recorded.
    void PostInput(const MMStageEvent& event) override { fEvents.push_back(event); }
    void Paint() override {
        // Takes the pending update box as part of painting; the routing test expects one
        // InvalidateBox to give exactly one Paint entry.
        TakeUpdateBox(fControlWindow);
        fCalls.push_back("Paint");
    }
    // The answer is the test's choice and comes back as the result of kMMStageQuitMessage: 0 for
    // refused, 1 for accepted.
    bool RequestQuit() override {
        fCalls.push_back("RequestQuit");
        return fAcceptQuit;
    }
    // Leaves no record, so a call to it would go unnoticed by these tests.
    void QuitAndWait() override {}
    bool IsCommandBound(int32_t commandId) override { return commandId == kBoundCommand; }
    void AppActivated() override { fCalls.push_back("AppActivated"); }
    void AppDeactivated() override { fCalls.push_back("AppDeactivated"); }
    void WindowActivated() override { fCalls.push_back("WindowActivated"); }
    void WindowDeactivated() override { fCalls.push_back("WindowDeactivated"); }
    void KeyboardFocusGained() override { fCalls.push_back("KeyboardFocusGained"); }
    void KeyboardFocusLost() override { fCalls.push_back("KeyboardFocusLost"); }
    void RefreshCursor() override { fCalls.push_back("RefreshCursor"); }

    // Hands over the list and leaves it empty, so the next take holds just what arrived in
    // between.
    std::vector<MMStageEvent> TakeEvents() { return std::exchange(fEvents, {}); }
    std::vector<std::string> TakeCalls() { return std::exchange(fCalls, {}); }

    static constexpr int32_t kBoundCommand = 4711;
    // Filled in by the fixture once the control exists, because the stage has to be built before
    // the control that points to it.
    WindowHandle fControlWindow = kNoWindow;
    bool fAcceptQuit = false;

private:
    std::vector<MMStageEvent> fEvents;
    std::vector<std::string> fCalls;
};

// The system commands the stage window received.
std::vector<WParam> gHostSysCommands;

// A plain top-level window standing for the stage window.
class HostWindow : public MMStageControlHost {
public:
    HostWindow() {
        // The static registers the window class once, with the first host; later hosts reuse its
        // name.
        static const std::string sClass = testsupport::RegisterTestClass(
            [](WindowHandle w, uint32_t message, WParam wParam, LParam lParam) -> LResult {
                // The window procedure captures nothing and so has no host object to write to; it
                // records in a global. The message still goes on to the default procedure.
                if (message == kMsgSysCommand) gHostSysCommands.push_back(wParam);
                return DefaultWindowProcedure(w, message, wParam, lParam);
            });
        fWindow = testsupport::MakeWindow(sClass, kStyleVisible, Box{100, 100, 500, 400});
    }
    ~HostWindow() override { DestroyWindow(fWindow); }
    WindowHandle HostHandle() const override { return fWindow; }
    // The control calls this itself: with its own address when it is built and with null when it
    // is deleted.
    void SetStageControl(MMStageControl* control) override { fControl = control; }

    WindowHandle fWindow = kNoWindow;
    MMStageControl* fControl = nullptr;
};

// The hand-set clock of the leave tests.
std::atomic<uint32_t> gNow{1000};
// A plain function reading a global, so that its address can be installed as the millisecond
// source.
uint32_t HandSetClock() { return gNow.load(); }

// The control at (20, 30)-(220, 180) in the host, made and shown on the test
// thread (which plays the stage thread), with the keyboard focus.
class MMStageControlTest : public testsupport::GuardedTest {
protected:
    // The control receives pointers to the host and the stage, so both must be built before it;
    // the order of the member declarations ensures that.
    MMStageControlTest() : fControl(&fHost, UUBox(20, 30, 220, 180), &fStage) {
        // Must come before the window is shown and the queue drained, since a Paint call during
        // the drain already uses this handle.
        fStage.fControlWindow = fControl.Handle();
        SetWindowVisible(fControl.Handle(), true);
        SetFocusWindow(fControl.Handle());
        // Showing and focusing the control cause calls of their own. They are handled here and
        // thrown away, so a test body starts with empty records.
        testsupport::Drain();
        fStage.TakeCalls();
        fStage.TakeEvents();
    }
    // Runs even when a failed ASSERT leaves the test body early, so neither a held mouse capture
    // nor the hand-set clock is carried into the next test.
    ~MMStageControlTest() override {
        ReleaseMouse();
        SetMillisecondSourceForTesting(nullptr);
    }

    // Handles everything queued so far and returns the resulting events. Simulated and posted
    // input shows no effect in the records until this or another drain runs.
    std::vector<MMStageEvent> Pump() {
        testsupport::Drain();
        return fStage.TakeEvents();
    }

    // Declaration order matters: members are destroyed in reverse, so the control goes first,
    // while the host and stage it points to are still alive.
    HostWindow fHost;
    RecordingStage fStage;
    MMStageControl fControl;
};

// The time is 0 to match events that went through WithoutTimes.
MMStageEvent KeyEvent(uint16_t code) { return MMStageEvent::Key(0, code); }
MMStageEvent CharEvent(uint8_t c) { return MMStageEvent::Character(0, c, 0); }

// Events without their times, to compare with expectations.
std::vector<MMStageEvent> WithoutTimes(std::vector<MMStageEvent> events) {
    // Works on a copy, as the parameter is passed by value; the caller's events keep their times.
    for (MMStageEvent& e : events) e.fMessageTime = 0;
    return events;
}

} // namespace

// GoogleTest finds this by argument-dependent lookup and uses it to show events in failure
// messages, which is why it stands outside the unnamed namespace. The message time is not printed,
// so two events that differ in time alone look the same in a failure.
void PrintTo(const MMStageEvent& e, std::ostream* os) {
    *os << "{kind " << e.fKind << ", (" << e.fPoint.x << "," << e.fPoint.y << "), payload 0x" << std::hex
        << e.fPayload << std::dec << "}";
}

TEST(MMStageEvent, PayloadsHoldTheirFields) {
    const MMStageEvent key = MMStageEvent::Key(5, 49);
    EXPECT_EQ(key.fKind, MMStageEvent::kKey);
    EXPECT_EQ(key.KeyCode(), 49);
    EXPECT_EQ(key.CharacterByte(), 0);
    EXPECT_TRUE(key.IsPlain());
    // A character with a lead byte is not plain, whereas the key event above is. The key code
    // reads 0 for characters, just as the character byte reads 0 for keys.
    const MMStageEvent wide = MMStageEvent::Character(5, 0xA0, 0x82);
    EXPECT_EQ(wide.KeyCode(), 0);
    EXPECT_EQ(wide.CharacterByte(), 0xA0);
    EXPECT_EQ(wide.LeadByte(), 0x82);
    EXPECT_FALSE(wide.IsPlain());
    const MMStageEvent left = MMStageEvent::MouseLeft(9);
    EXPECT_EQ(left.fKind, MMStageEvent::kMouseLeft);
    EXPECT_EQ(left.fPoint, (Point{-1, -1}));
    EXPECT_EQ(left.fPayload, 0u);
    // A negative identifier must survive the trip through the payload with its sign.
    EXPECT_EQ(MMStageEvent::Command(1, -3).CommandId(), -3);
}

TEST(MMStageControlKeyTable, RowsNeedTheExactModifierState) {
    constexpr uint8_t S = MMStageControl::kKeyShift;
    constexpr uint8_t C = MMStageControl::kKeyCtrl;
    struct Case {
        uint32_t key;
        uint8_t modifiers;
        int code; // 0: no row
        bool swallow;
    };
    // The modifier state must match exactly: Tab has a row alone (3) and with Shift (4), but
    // Ctrl+Tab finds none instead of falling back to the plain row. The function keys run on from
    // 38, so F6, which is kKeyF1 + 5, gives 43 and F12 gives 49.
    const Case cases[] = {
        {kKeyDelete, 0, 1, true},     {kKeyBack, 0, 2, true},       {kKeyTab, 0, 3, true},
        {kKeyTab, S, 4, false},       {kKeyEscape, 0, 5, true},     {kKeyReturn, 0, 6, true},
        {kKeyReturn, C, 7, false},    {kKeyHelp, 0, 8, false},      {kKeyInsert, 0, 9, false},
        {kKeyLeft, 0, 10, false},     {kKeyRight, 0, 11, false},    {kKeyUp, 0, 12, false},
        {kKeyDown, 0, 13, false},     {kKeyHome, 0, 14, false},     {kKeyEnd, 0, 15, false},
        {kKeyHome, C, 16, false},     {kKeyEnd, C, 17, false},      {kKeyLeft, C, 18, false},
        {kKeyRight, C, 19, false},    {kKeyPageUp, 0, 20, false},   {kKeyPageDown, 0, 21, false},
        {kKeyLeft, S, 22, false},     {kKeyRight, S, 23, false},    {kKeyUp, S, 24, false},
        {kKeyDown, S, 25, false},     {kKeyHome, S, 26, false},     {kKeyEnd, S, 27, false},
        {kKeyHome, S | C, 28, false}, {kKeyEnd, S | C, 29, false},  {kKeyLeft, S | C, 30, false},
        {kKeyRight, S | C, 31, false}, {kKeyPageUp, S, 32, false},  {kKeyPageDown, S, 33, false},
        {kKeyF1, 0, 38, false},       {kKeyF1 + 5, 0, 43, false},   {kKeyF12, 0, 49, false},
        // No row for these states.
        {kKeyUp, S | C, 0, false},    {kKeyUp, C, 0, false},        {kKeyDelete, S, 0, false},
        {kKeyTab, C, 0, false},       {kKeyTab, S | C, 0, false},   {kKeyReturn, S, 0, false},
        {kKeyEscape, C, 0, false},    {kKeyF1, S, 0, false},        {kKeyPageUp, C, 0, false},
        {'A', 0, 0, false},           {kKeySpace, 0, 0, false},
    };
    for (const Case& c : cases) {
        const MMStageControl::KeyRow* row = MMStageControl::FindKeyRow(c.key, c.modifiers);
        if (c.code == 0) {
            // The cast makes the modifiers print as a number; a uint8_t would be streamed as a
            // character.
            EXPECT_EQ(row, nullptr) << "key " << c.key << " modifiers " << int(c.modifiers);
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below dereference the row.
        ASSERT_NE(row, nullptr) << "key " << c.key << " modifiers " << int(c.modifiers);
        EXPECT_EQ(row->fCode, c.code) << "key " << c.key;
        // The row's modifier field also carries the swallow flag, so it is masked out here instead
        // of comparing the whole field.
        EXPECT_EQ((row->fModifiers & MMStageControl::kKeySwallow) != 0, c.swallow) << "key " << c.key;
    }
    // Every code from 1 to 49 but 34 to 37, each once.
    std::set<int> codes;
    // insert reports false for a code already in the set, which catches duplicates. Together with
    // the checks below this proves the range complete: 1 to 49 is 49 codes, less the four absent
    // ones leaves 45.
    for (const MMStageControl::KeyRow& row : MMStageControl::kKeyTable) EXPECT_TRUE(codes.insert(row.fCode).second);
    EXPECT_EQ(codes.size(), 45u);
    for (int code = 34; code <= 37; ++code) EXPECT_EQ(codes.count(code), 0u) << code;
    EXPECT_EQ(*codes.begin(), 1);
    EXPECT_EQ(*codes.rbegin(), 49);
}

TEST_F(MMStageControlTest, KeysBecomeKeyEventsAndSwallowOnlyTheirOwnCharacter) {
    struct Case {
        const char* what;
        uint32_t key;
        uint32_t modifiers;
        const char* text;
        std::vector<MMStageEvent> expected;
    };
    // The text is what the key press types. Where the row swallows, that character disappears: Tab
    // gives code 3 alone, while Shift+Tab gives code 4 and then the tab. A key without a row, such
    // as 'A', gives just its character.
    const Case cases[] = {
        {"Tab swallows its tab", kKeyTab, 0, "\t", {KeyEvent(3)}},
        {"Shift+Tab keeps its tab", kKeyTab, kModifierShift, "\t", {KeyEvent(4), CharEvent('\t')}},
        {"Return swallows its carriage return", kKeyReturn, 0, "\r", {KeyEvent(6)}},
        {"Ctrl+Return keeps its line feed", kKeyReturn, kModifierControl, "\r", {KeyEvent(7), CharEvent(0x0A)}},
        {"Escape", kKeyEscape, 0, "\x1b", {KeyEvent(5)}},
        {"Backspace", kKeyBack, 0, "\b", {KeyEvent(2)}},
        {"Ctrl+Shift+Up has no row", kKeyUp, kModifierShift | kModifierControl, "", {}},
        {"F5", kKeyF1 + 4, 0, "", {KeyEvent(42)}},
        {"a letter types its character", 'A', 0, "a", {CharEvent('a')}},
        {"a 1252 character", 'E', 0, "\xE9", {CharEvent(0xE9)}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SimulateKey(true, c.key, c.modifiers, c.text)) << c.what;
        // The release must add no event; one that did would show up in the comparison below.
        ASSERT_TRUE(SimulateKey(false, c.key, c.modifiers)) << c.what;
        EXPECT_EQ(WithoutTimes(Pump()), c.expected) << c.what;
    }

    // Delete types no character: it must not take the character typed next.
    ASSERT_TRUE(SimulateKey(true, kKeyDelete, 0, ""));
    ASSERT_TRUE(SimulateKey(false, kKeyDelete, 0));
    ASSERT_TRUE(SimulateKey(true, 'X', 0, "x"));
    ASSERT_TRUE(SimulateKey(false, 'X', 0));
    // Delete's row has the swallow flag but no character follows it. If the swallow stayed
    // pending, the x would vanish and only code 1 would be left.
    EXPECT_EQ(WithoutTimes(Pump()), (std::vector<MMStageEvent>{KeyEvent(1), CharEvent('x')}));
}

TEST_F(MMStageControlTest, DoubleByteCharactersCarryTheirLeadByte) {
    // One message carries both bytes: of 0x82A0 the high byte 0x82 becomes the lead byte and the
    // low byte 0xA0 the character byte, in a single event.
    PostToWindow(fControl.Handle(), kMsgImeChar, 0x82A0, 0);
    const std::vector<MMStageEvent> events = Pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].KeyCode(), 0);
    EXPECT_EQ(events[0].CharacterByte(), 0xA0);
    EXPECT_EQ(events[0].LeadByte(), 0x82);
    EXPECT_FALSE(events[0].IsPlain());
}

TEST_F(MMStageControlTest, MouseFlagsFollowTheButtonsAndTheCaptureLastsTheDrag) {
    const WindowHandle control = fControl.Handle();
    // A right-button drag that leaves the control to the left: the capture
    // keeps the moves coming, with negative client coordinates.
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kPress, MouseButton::kRight, Point{10, 20}));
    // The press has to be handled before the capture can be checked, so the first batch is taken
    // here and the rest is appended to it later.
    std::vector<MMStageEvent> events = WithoutTimes(Pump());
    EXPECT_EQ(MouseCaptureWindow(), control);
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kMove, MouseButton::kNone, Point{-5, 22}));
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kRelease, MouseButton::kRight, Point{-6, 23}));
    // Shift and Ctrl held on presses of the left button.
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kPress, MouseButton::kLeft, Point{30, 40}, kModifierShift));
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kRelease, MouseButton::kLeft, Point{30, 40}));
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kMove, MouseButton::kNone, Point{31, 41}, kModifierControl));
    for (const MMStageEvent& e : WithoutTimes(Pump())) events.push_back(e);
    // In these flags 0x02 marks a press, 0x04 a release, 0x01 a button held, 0x10 the right button
    // held, 0x20 Shift and 0x40 Ctrl. They describe the state after the message: the right press
    // gives 0x13, the drag 0x11, and the release 0x04 alone, as nothing is held any more.
    const std::vector<MMStageEvent> expected = {
        MMStageEvent::Mouse(0, Point{10, 20}, 0x02 | 0x01 | 0x10),
        MMStageEvent::Mouse(0, Point{-5, 22}, 0x11),
        MMStageEvent::Mouse(0, Point{-6, 23}, 0x04),
        MMStageEvent::Mouse(0, Point{30, 40}, 0x02 | 0x01 | 0x20),
        MMStageEvent::Mouse(0, Point{30, 40}, 0x04),
        MMStageEvent::Mouse(0, Point{31, 41}, 0x40),
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(MouseCaptureWindow(), kNoWindow);

    // A release that leaves another button down keeps the capture.
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kPress, MouseButton::kLeft, Point{5, 5}));
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kPress, MouseButton::kRight, Point{5, 5}));
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kRelease, MouseButton::kLeft, Point{5, 5}));
    // The last of three events is the left release: 0x04 for the release, plus 0x01 and 0x10
    // because the right button is still down, 0x15 in all.
    EXPECT_EQ(Pump().back().MouseFlags(), 0x04 | 0x01 | 0x10);
    EXPECT_EQ(MouseCaptureWindow(), control);
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kRelease, MouseButton::kRight, Point{5, 5}));
    Pump();
    EXPECT_EQ(MouseCaptureWindow(), kNoWindow);
}

TEST_F(MMStageControlTest, ADoubleClickIsAPressThenAPressWithTheDoubleClickBit) {
    const WindowHandle control = fControl.Handle();
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kPress, MouseButton::kLeft, Point{7, 8}));
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kRelease, MouseButton::kLeft, Point{7, 8}));
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kDoubleClick, MouseButton::kLeft, Point{7, 8}));
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kRelease, MouseButton::kLeft, Point{7, 8}));
    std::vector<int32_t> flags;
    for (const MMStageEvent& e : Pump()) flags.push_back(e.MouseFlags());
    // The second press arrives as a double click and gives 0x83, the ordinary press 0x03 plus
    // 0x80. Its release looks like any other, and must end the capture too.
    EXPECT_EQ(flags, (std::vector<int32_t>{0x03, 0x04, 0x83, 0x04}));
    EXPECT_EQ(MouseCaptureWindow(), kNoWindow);
}

// The platform's window timers run on the monotonic clock, not on the
// hand-set one; these tests deliver the leave timer's message by hand and let
// the hand-set clock give the message times.
TEST_F(MMStageControlTest, TheMouseLeavesWhenTheTimerFindsItOutsideButNotDuringADrag) {
    gNow = 1000;
    // Installed before any input, so that the times of the messages below come from gNow.
    SetMillisecondSourceForTesting(&HandSetClock);
    const WindowHandle control = fControl.Handle();
    // Pumps and empties the record, so each call reports the events since the previous one.
    auto kinds = [this] {
        std::vector<int32_t> k;
        for (const MMStageEvent& e : Pump()) k.push_back(e.fKind);
        return k;
    };
    // Only posts the timer message; the control sees it at the next pump.
    auto tick = [control] { PostToWindow(control, kMsgTimer, MMStageControl::kLeaveTimerId, 0); };
    using V = std::vector<int32_t>;

    ASSERT_TRUE(SimulateMouse(control, MouseAction::kMove, MouseButton::kNone, Point{50, 50}));
    EXPECT_EQ(kinds(), V{MMStageEvent::kMouse});
    // The mouse is still over the control: nothing.
    gNow = 1500;
    tick();
    EXPECT_EQ(kinds(), V{});
    // The mouse moves over the stage window outside the control.
    ASSERT_TRUE(SimulateMouse(fHost.fWindow, MouseAction::kMove, MouseButton::kNone, Point{5, 5}));
    // The host's point (5, 5) lies outside the control, which starts at (20, 30). Without the
    // capture the move goes to the host, and the control reports nothing until its timer looks.
    EXPECT_EQ(kinds(), V{});
    gNow = 2000;
    tick();
    std::vector<MMStageEvent> events = Pump();
    ASSERT_EQ(events.size(), 1u);
    // Compares the whole event, time included: the leave carries the clock value at the tick,
    // 2000.
    EXPECT_EQ(events[0], MMStageEvent::MouseLeft(2000));

    // A drag that goes out holds the capture: no leave until it ends.
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kPress, MouseButton::kLeft, Point{50, 50}));
    EXPECT_EQ(kinds(), V{MMStageEvent::kMouse});
    ASSERT_TRUE(SimulateMouse(fHost.fWindow, MouseAction::kMove, MouseButton::kNone, Point{5, 5}));
    // The same move as before now does give a mouse event, because the capture sends it to the
    // control.
    EXPECT_EQ(kinds(), V{MMStageEvent::kMouse});
    gNow = 7000;
    tick();
    EXPECT_EQ(kinds(), V{});
    ASSERT_TRUE(SimulateMouse(fHost.fWindow, MouseAction::kRelease, MouseButton::kLeft, Point{5, 5}));
    // The release ends the capture but is not itself a leave; that waits for the next tick, at
    // 7500.
    EXPECT_EQ(kinds(), V{MMStageEvent::kMouse});
    EXPECT_EQ(MouseCaptureWindow(), kNoWindow);
    gNow = 7500;
    tick();
    EXPECT_EQ(kinds(), V{MMStageEvent::kMouseLeft});
}

// The real timer: after the last mouse message the leave comes on its own,
// not before half a second has passed.
TEST_F(MMStageControlTest, TheLeaveTimerRunsAfterAMouseMessage) {
    const WindowHandle control = fControl.Handle();
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kMove, MouseButton::kNone, Point{50, 50}));
    ASSERT_TRUE(SimulateMouse(fHost.fWindow, MouseAction::kMove, MouseButton::kNone, Point{5, 5}));
    // Read before the pump, in which the control handles the move. The measured wait therefore
    // includes the pump and cannot come out too short because of it.
    const auto start = std::chrono::steady_clock::now();
    Pump();
    std::vector<MMStageEvent> left;
    Message m;
    // Dispatches one message at a time and stops at the first event, so the wait ends as soon as
    // the leave arrives.
    while (left.empty() && GetNextMessage(m)) { // the watchdog ends a hang
        DispatchToWindow(m);
        left = fStage.TakeEvents();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].fKind, MMStageEvent::kMouseLeft);
    // Allows the timer to fire up to 20 ms early. There is no upper limit, so a slow machine does
    // not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(MMStageControl::kLeaveTimerPeriodMs - 20));
}

TEST_F(MMStageControlTest, FlushInputDropsPendingMouseAndKeyMessagesOnly) {
    const WindowHandle control = fControl.Handle();
    ASSERT_TRUE(SimulateMouse(control, MouseAction::kMove, MouseButton::kNone, Point{50, 50}));
    ASSERT_TRUE(SimulateKey(true, 'A', 0, "a"));
    ASSERT_TRUE(SimulateKey(false, 'A', 0));
    PostToWindow(control, kMsgImeChar, 0x82A0, 0); // not in the flushed ranges
    // Has to run before the pump, while the messages are still queued. The one event left
    // afterwards is the double-byte character.
    fControl.FlushInput();
    const std::vector<MMStageEvent> events = Pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].LeadByte(), 0x82);
}

TEST_F(MMStageControlTest, RoutesPaintFocusActivationQuitAndCommandsToTheStage) {
    const WindowHandle control = fControl.Handle();
    EXPECT_EQ(fHost.fControl, &fControl);

    InvalidateBox(control);
    testsupport::Drain();
    EXPECT_EQ(fStage.TakeCalls(), std::vector<std::string>{"Paint"});
    EXPECT_EQ(SendToWindow(control, kMsgEraseBackground, 0, 0), 1);

    // These four messages map in turn to application activated and deactivated, then window
    // activated and deactivated. The comparison below checks the order as well as the names.
    SendToWindow(control, 0x8000, 0, 0);
    SendToWindow(control, 0x8001, 0, 0);
    SendToWindow(control, 0x8002, 0, 0);
    SendToWindow(control, 0x8003, 0, 0);
    // Taking the focus away and giving it back produces one lost and one gained call, in that
    // order.
    SetFocusWindow(kNoWindow);
    SetFocusWindow(control);
    testsupport::Drain();
    EXPECT_EQ(fStage.TakeCalls(), (std::vector<std::string>{"AppActivated", "AppDeactivated", "WindowActivated",
                                                             "WindowDeactivated", "KeyboardFocusLost",
                                                             "KeyboardFocusGained"}));

    fStage.fAcceptQuit = false;
    EXPECT_EQ(SendToWindow(control, kMMStageQuitMessage, 0, 0), 0);
    fStage.fAcceptQuit = true;
    EXPECT_EQ(SendToWindow(control, kMMStageQuitMessage, 0, 0), 1);
    EXPECT_EQ(fStage.TakeCalls(), (std::vector<std::string>{"RequestQuit", "RequestQuit"}));

    // System commands go on to the stage window.
    gHostSysCommands.clear();
    PostToWindow(control, kMsgSysCommand, 0xF100, 0);
    testsupport::Drain();
    EXPECT_EQ(gHostSysCommands, std::vector<WParam>{0xF100});

    // A bound identifier becomes a command event; others are left alone.
    gNow = 123456;
    SetMillisecondSourceForTesting(&HandSetClock);
    // Called directly, not through a message, and the event is taken without a pump: the control
    // must hand it to the stage before returning. The refused identifier, 4712, must add no event.
    EXPECT_TRUE(fControl.HandlePrivate(RecordingStage::kBoundCommand));
    EXPECT_FALSE(fControl.HandlePrivate(RecordingStage::kBoundCommand + 1));
    EXPECT_EQ(fStage.TakeEvents(), std::vector<MMStageEvent>{MMStageEvent::Command(123456, RecordingStage::kBoundCommand)});
}

TEST_F(MMStageControlTest, TheWindowForgetsADeletedControl) {
    // A second control on the same host takes over the host's single control pointer from the
    // fixture's control.
    auto* second = new MMStageControl(&fHost, UUBox(0, 0, 10, 10), &fStage);
    const WindowHandle window = second->Handle();
    ASSERT_NE(window, kNoWindow);
    EXPECT_EQ(fHost.fControl, second);
    EXPECT_EQ(WindowParent(window), fHost.fWindow);
    delete second;
    // Deleting it clears the pointer to null; the fixture's earlier control is not put back,
    // although it still exists.
    EXPECT_EQ(fHost.fControl, nullptr);
    EXPECT_FALSE(WindowExists(window));
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

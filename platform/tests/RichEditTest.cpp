/*
 * Drives a rich edit control inside a real parent window and checks its text, selection, formats,
 * lines, drawing and streaming through a plat::RichEdit handle. The fixture's parent window
 * procedure turns the control's command and notify messages into records, and its return value
 * settles whether protected text may be edited. Offsets and lengths are bytes of the active code
 * page, with a paragraph break counted as the two bytes CR LF. Calls on the handle take effect at
 * once, but typed characters are posted as messages and need the queue drained before results are
 * read. Tests usually set the event mask and clear the records just before the step they check,
 * because setup steps can notify too.
 */
#include "platform/RichEdit.h"

#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/MessageQueue.h"
#include "platform/Rtf.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using testsupport::Drain;

// What the parent window was told.
struct Received {
    uint32_t message = 0;
    uint32_t code = 0; // kMsgCommand: the wParam high word; kMsgNotify: the header's code
    plat::WindowHandle from = plat::kNoWindow;
    // Filled for selection changes and protection questions; stays 0 for other records.
    int32_t start = 0;
    int32_t end = 0;
    // Filled only for a resize request; otherwise left at its default.
    plat::Box box;
};

// The union of the four event bits; a test that wants one silent clears it, as with kAllEvents &
// ~kRichEditEventProtected.
constexpr uint32_t kAllEvents = plat::kRichEditEventChange | plat::kRichEditEventRequestResize |
                                plat::kRichEditEventSelectionChange | plat::kRichEditEventProtected;

// The mask says which attributes are written and the effects give their on or off values, so a bit
// in effects but not in the mask has no effect, and a mask bit without its effect switches the
// attribute off. Values such as colour, height or face must be filled in by the caller when their
// mask bits are set.
plat::CharFormat Change(uint32_t mask, uint32_t effects) {
    plat::CharFormat format;
    format.mask = mask;
    format.effects = effects;
    return format;
}

// Gives each test a parent that records notifications and one empty control inside it. The
// parent's procedure captures this, so it reads and writes the members below whenever a message
// arrives.
class RichEditTest : public testsupport::GuardedTest {
protected:
    // The order matters: the control's class must be registered before Make uses its name, and the
    // parent must exist before the child is created in it. The ASSERT macros end the setup at the
    // first failure, so later steps do not run on a missing window.
    void SetUp() override {
        ASSERT_TRUE(plat::RegisterRichEditClass());
        ASSERT_TRUE(plat::RichEditAvailable());
        const std::string parentClass = testsupport::RegisterTestClass(
            [this](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) -> plat::LResult {
                if (m == plat::kMsgCommand) {
                    // A command packs its code into the high word of wParam and carries the
                    // sender's window in lParam.
                    fReceived.push_back(
                        Received{m, plat::HighWord(wp), plat::WindowFromParam(static_cast<uint64_t>(lp)), 0, 0, {}});
                    return 0;
                }
                if (m == plat::kMsgNotify) {
                    // For a notification lParam is a pointer to a header that begins a larger
                    // structure. The code in the header decides which structure it is, so the
                    // casts below are valid only within their own branches.
                    const auto* header = reinterpret_cast<const plat::NotifyHeader*>(static_cast<intptr_t>(lp));
                    Received r{m, header->code, header->from, 0, 0, {}};
                    if (header->code == plat::kRichEditSelectionChange) {
                        const auto* n = reinterpret_cast<const plat::RichEditSelectionChange*>(header);
                        r.start = n->start;
                        r.end = n->end;
                    } else if (header->code == plat::kRichEditProtected) {
                        const auto* n = reinterpret_cast<const plat::RichEditProtected*>(header);
                        r.start = n->start;
                        r.end = n->end;
                        // Recorded before returning, so a refused edit still leaves a trace. The
                        // return value is the answer to the control: 1 refuses the edit, 0 lets it
                        // go ahead.
                        fReceived.push_back(r);
                        return fProtectedAnswer;
                    } else if (header->code == plat::kRichEditRequestResize) {
                        r.box = reinterpret_cast<const plat::RichEditRequestResize*>(header)->box;
                    }
                    fReceived.push_back(r);
                    return 0;
                }
                return plat::DefaultWindowProcedure(w, m, wp, lp);
            });
        fParent = testsupport::MakeWindow(parentClass, plat::kStyleVisible, plat::Box{50, 50, 450, 350});
        ASSERT_NE(fParent, plat::kNoWindow);
        // 300 by 200 pixels; the wrapping, resize request and background tests count on these
        // sizes.
        fEdit = Make(plat::Box{10, 10, 310, 210});
        ASSERT_TRUE(fEdit.IsValid());
        Drain();
        // Creating the windows may have sent messages of its own; draining first and clearing
        // afterwards lets a test start with an empty list.
        fReceived.clear();
    }

    // The active code page is not part of the fixture, and several tests switch it to 932. Without
    // this the next test, which expects single-byte western text, would inherit it.
    void TearDown() override { plat::SetActiveCodePage(plat::kCodePageWestern); }

    // Creates a visible child of fParent, so its notifications reach the recording procedure as
    // well. The caller must check the handle with IsValid.
    plat::RichEdit Make(plat::Box box) {
        plat::WindowCreation creation;
        creation.className = plat::kRichEditClassName;
        creation.style = plat::kStyleChild | plat::kStyleVisible;
        creation.box = box;
        creation.parent = fParent;
        return plat::RichEdit(plat::CreateWindow(creation));
    }

    // Filters by message first, so command codes and notification codes are not mixed up. Arrival
    // order and repeats are kept, which lets tests compare whole sequences.
    std::vector<uint32_t> Codes(uint32_t message) const {
        std::vector<uint32_t> codes;
        for (const Received& r : fReceived) {
            if (r.message == message) codes.push_back(r.code);
        }
        return codes;
    }

    // Types the bytes as character messages, as the stage forwards keys.
    void Type(std::string_view bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Without the cast a byte such as 0xe9 could be negative where char is signed, and
            // would be widened to a wrong character value.
            const auto b = static_cast<uint8_t>(bytes[i]);
            // A lead byte followed by another byte goes out as one message with the lead in the
            // high byte: 0x82 0xa0 becomes 0x82a0, and ++i steps over the trail. A lead byte at
            // the very end has no partner and is sent as an ordinary character.
            if (plat::IsLeadByte(b) && i + 1 < bytes.size()) {
                plat::PostToWindow(fEdit.Window(), plat::kMsgImeChar,
                                   (static_cast<plat::WParam>(b) << 8) | static_cast<uint8_t>(bytes[++i]), 0);
            } else {
                plat::PostToWindow(fEdit.Window(), plat::kMsgChar, b, 0);
            }
        }
        // The messages were only posted; the control has not seen them until the queue is run.
        Drain();
    }

    // Both values start at -2, which no test expects, so a call that fails to write them cannot
    // pass by accident.
    std::pair<int32_t, int32_t> Selection() {
        int32_t start = -2;
        int32_t end = -2;
        EXPECT_TRUE(fEdit.Selection(start, end));
        return {start, end};
    }

    // In order of arrival; grows until a test clears it.
    std::vector<Received> fReceived;
    // What the parent answers to a protection question; 0, the default, allows the edit.
    plat::LResult fProtectedAnswer = 0;
    plat::WindowHandle fParent = plat::kNoWindow;
    plat::RichEdit fEdit;
    // Declared last and so destroyed first, while the members that the parent's procedure uses
    // still exist.
    testsupport::WindowSweep fSweep;
};

// Covers the form in which text goes in and comes out: LF, CR and CR LF all become CR LF, a NUL
// ends the text, and a copy into a buffer stays within the size given.
TEST_F(RichEditTest, TextCrossesAsCodePageBytesWithCrLfBreaks) {
    fEdit.SetEventMask(plat::kRichEditEventChange);
    fEdit.SetModified(true);
    // The s suffix makes a std::string that keeps the bytes after the NUL. A plain literal would
    // already end there and the cut by the control would go untested.
    ASSERT_TRUE(fEdit.SetText("one\ntwo\r\nthr\xe9\x80\rfour\0hidden"s));
    EXPECT_EQ(fEdit.Text(), "one\r\ntwo\r\nthr\xe9\x80\r\nfour");
    // 3 + 2 + 3 + 2 + 5 + 2 + 4 bytes, each of the three breaks counting two.
    EXPECT_EQ(fEdit.TextLength(), 21);
    EXPECT_FALSE(fEdit.IsModified()) << "setting the text clears the flag";
    EXPECT_EQ(Codes(plat::kMsgCommand), (std::vector<uint32_t>{plat::kEditChanged}));
    EXPECT_EQ(fReceived[0].from, fEdit.Window());

    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The size includes the terminating NUL: 6 leaves room for five bytes, "one" and its break,
    // and the NUL lands in buffer[5].
    EXPECT_EQ(fEdit.GetText(buffer, 6), 5);
    EXPECT_EQ(std::string(buffer), "one\r\n");
    EXPECT_EQ(buffer[6], '#') << "nothing written past the size";
    EXPECT_EQ(fEdit.GetText(buffer, 0), 0);

    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
    // the escape \xa0.
    fEdit.SetText("A\x82\xa0" "B");
    // Size 3 leaves two bytes for text, enough for A and only half of the next character, so just
    // A is copied. Size 4 below leaves three and the pair fits.
    EXPECT_EQ(fEdit.GetText(buffer, 3), 1) << "a double-byte character is not cut";
    EXPECT_STREQ(buffer, "A");
    EXPECT_EQ(fEdit.GetText(buffer, 4), 3);
}

// Checks how requested offsets are adjusted: reversed ends are swapped, an end of -1 means the end
// of the text, offsets past it are held there, and one inside a break or a double-byte character
// moves back to its start.
TEST_F(RichEditTest, SelectionIsInBytesOfTheCodePage) {
    fEdit.SetEventMask(plat::kRichEditEventSelectionChange);
    fEdit.SetText("ab\r\ncd");
    fReceived.clear();
    // Offsets in "ab\r\ncd": a 0, b 1, CR 2, LF 3, c 4, d 5, end 6. That is why 3, between CR and
    // LF, comes back as 2.
    const struct {
        int32_t start;
        int32_t end;
        int32_t wantStart;
        int32_t wantEnd;
        const char* selected;
    } western[] = {
        {1, 5, 1, 5, "b\r\nc"},
        {5, 1, 1, 5, "b\r\nc"},       // reversed: the caret at 1
        {0, -1, 0, 6, "ab\r\ncd"},    // everything
        {3, 3, 2, 2, ""},             // inside the break: its start
        {4, 99, 4, 6, "cd"},          // held within the text
    };
    for (const auto& c : western) {
        ASSERT_TRUE(fEdit.SetSelection(c.start, c.end));
        EXPECT_EQ(Selection(), std::make_pair(c.wantStart, c.wantEnd)) << c.start << "," << c.end;
        EXPECT_EQ(fEdit.SelectedText(), c.selected);
    }
    ASSERT_FALSE(fReceived.empty());
    EXPECT_EQ(fReceived.back().code, plat::kRichEditSelectionChange);
    EXPECT_EQ(fReceived.back().start, 4);
    EXPECT_EQ(fReceived.back().end, 6);
    fReceived.clear();
    // The end 99 is held at 6 again, so the request comes down to the selection already in place.
    fEdit.SetSelection(4, 99);
    EXPECT_TRUE(fReceived.empty()) << "no change, no notification";
    // A start of -1 drops the selection instead of naming a position; the caret is at 6, where the
    // last selection ended.
    fEdit.SetSelection(-1, 0);
    EXPECT_EQ(Selection(), std::make_pair(6, 6)) << "deselected, the caret stays";

    ASSERT_TRUE(plat::SetActiveCodePage(932));
    fEdit.SetText("A\x82\xa0" "B\x88\x9f");
    // Offsets in this text: A 0, the first pair 1 and 2, B 3, the second pair 4 and 5, end 6.
    // Offset 2 is a trail byte, so it moves back to 1.
    const struct {
        int32_t start;
        int32_t end;
        int32_t wantStart;
        int32_t wantEnd;
        std::string selected;
    } japanese[] = {
        {1, 3, 1, 3, "\x82\xa0"},
        {2, 4, 1, 4, "\x82\xa0" "B"}, // the start inside a character: that character's start
        {3, 6, 3, 6, "B\x88\x9f"},
        {0, -1, 0, 6, "A\x82\xa0" "B\x88\x9f"},
    };
    for (const auto& c : japanese) {
        ASSERT_TRUE(fEdit.SetSelection(c.start, c.end));
        EXPECT_EQ(Selection(), std::make_pair(c.wantStart, c.wantEnd)) << c.start << "," << c.end;
        EXPECT_EQ(fEdit.SelectedText(), c.selected);
    }
}

TEST_F(RichEditTest, CharacterMessagesTypeAtTheCaret) {
    fEdit.SetEventMask(plat::kRichEditEventChange);
    fEdit.SetText("ac");
    fEdit.SetSelection(1, 1);
    fReceived.clear();
    // Six messages and six edits: b, a break, a hyphen, the backspace that removes it, x and the
    // accented letter. The hyphen leaves no text but accounts for two of the six changes.
    Type("b\r-\x08x\xe9");
    EXPECT_EQ(fEdit.Text(), "ab\r\nx\xe9" "c");
    EXPECT_TRUE(fEdit.IsModified());
    // a, b, the two bytes of the break, x and the accented letter come before the caret, which
    // makes 6.
    EXPECT_EQ(Selection(), std::make_pair(6, 6));
    EXPECT_EQ(Codes(plat::kMsgCommand).size(), 6u) << "one change per edit";

    // Typing replaces the selection; backspace deletes a break as one.
    fEdit.SetSelection(0, 2);
    Type("Z");
    EXPECT_EQ(fEdit.Text(), "Z\r\nx\xe9" "c");
    // Offset 3 is just after the break, so one backspace has to take both CR and LF.
    fEdit.SetSelection(3, 3);
    Type("\x08");
    EXPECT_EQ(fEdit.Text(), "Zx\xe9" "c");

    ASSERT_TRUE(plat::SetActiveCodePage(932));
    fEdit.SetText("");
    Type("a\x82\xa0" "b");
    EXPECT_EQ(fEdit.Text(), "a\x82\xa0" "b");
    // A lead byte as a character message of its own waits for its trail.
    plat::PostToWindow(fEdit.Window(), plat::kMsgChar, 0x88, 0);
    plat::PostToWindow(fEdit.Window(), plat::kMsgChar, 0x9f, 0);
    Drain();
    EXPECT_EQ(fEdit.Text(), "a\x82\xa0" "b\x88\x9f");
    Type("\x08");
    EXPECT_EQ(fEdit.Text(), "a\x82\xa0" "b") << "backspace takes the whole character";
}

// Sends Qt events straight to the text widget inside the control rather than posting platform
// messages, to show that both routes follow the same rules for breaks, code page and protection.
TEST_F(RichEditTest, TheEditorsOwnKeysMakeTheSameEdits) {
    // The handle does not give access to the Qt widget, so the test plants a distinctive text and
    // looks through all widgets for the editor that shows it.
    fEdit.SetText("marker");
    QTextEdit* editor = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* found = qobject_cast<QTextEdit*>(widget);
        if (found && found->toPlainText() == "marker") editor = found;
    }
    ASSERT_NE(editor, nullptr);
    plat::SetFocusWindow(fEdit.Window());
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the window's focus is the editor's";

    // sendEvent delivers the key before it returns, so no Drain is needed between presses.
    const auto press = [editor](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(editor, &event);
    };
    fEdit.SetSelection(6, 6);
    press(Qt::Key_A, Qt::NoModifier, "\u00e9");
    press(Qt::Key_Return);
    press(Qt::Key_B, Qt::NoModifier, "b");
    // Moves the caret before the b, to the start of the second paragraph, so that the backspace
    // removes the break and not a letter.
    press(Qt::Key_Left);
    press(Qt::Key_Backspace);
    EXPECT_EQ(fEdit.Text(), "marker\xe9" "b") << "backspace joined the paragraphs";
    EXPECT_TRUE(fEdit.IsModified());
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(fEdit.Text(), "marker\xe9\r\nb") << "undone by the editor's key";
    press(Qt::Key_F5);
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(fEdit.Text(), "marker\xe9\r\nb") << "other keys change nothing";

    // Text from an input method and from the clipboard comes in the code
    // page, and protection applies to it.
    fEdit.SetSelection(0, 0);
    // The euro sign is byte 0x80 in the western page and the other character has no byte there, so
    // the text begins with 0x80 and a question mark. The caret ends up at 2, where the paste below
    // goes in.
    QInputMethodEvent compose;
    compose.setCommitString("\u20ac\u4e9c");
    QApplication::sendEvent(editor, &compose);
    EXPECT_EQ(fEdit.Text().substr(0, 3), "\x80?m") << "a character the page lacks is a question mark";
    QApplication::clipboard()->setText("one\ntwo");
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(fEdit.Text().substr(0, 10), "\x80?one\r\ntwo");

    fEdit.SetSelection(0, -1);
    fEdit.SetCharFormat(plat::FormatTarget::kSelection, Change(plat::kCharMaskProtected, plat::kEffectProtected));
    // Only protection questions are reported from here on, so the selection move below adds no
    // notification and the count at the end is of questions alone.
    fEdit.SetEventMask(plat::kRichEditEventProtected);
    fProtectedAnswer = 1;
    const std::string before = fEdit.Text();
    // An empty selection inside the protected text: typing and Delete would still change it, while
    // cutting has nothing to take.
    fEdit.SetSelection(1, 1);
    press(Qt::Key_Q, Qt::NoModifier, "q");
    press(Qt::Key_Delete);
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(fEdit.Text(), before);
    EXPECT_EQ(Codes(plat::kMsgNotify).size(), 2u) << "typing and deleting asked; cutting nothing selected did not";
}

// The limit counts bytes and holds back typed input, while SetText may exceed it. Input that does
// not fit is dropped character by character, never half a break or half a double-byte character.
TEST_F(RichEditTest, LimitBoundsOnlyTheUsersEdits) {
    EXPECT_EQ(fEdit.TextLimit(), plat::kDefaultRichTextLimit);
    fEdit.SetTextLimit(5);
    EXPECT_EQ(fEdit.TextLimit(), 5);
    fEdit.SetText("abcdefgh");
    EXPECT_EQ(fEdit.Text(), "abcdefgh") << "set text is never cut";
    fEdit.SetText("abc");
    fEdit.SetSelection(3, 3);
    // Three bytes are present and the limit is 5, so x and y fit and z is dropped.
    Type("xyz");
    EXPECT_EQ(fEdit.Text(), "abcxy");
    Type("\r");
    EXPECT_EQ(fEdit.Text(), "abcxy") << "a break needs two bytes";
    fEdit.SetSelection(0, 1);
    // The selected byte is discounted first: 5 - 1 + 1 is still 5.
    Type("Q");
    EXPECT_EQ(fEdit.Text(), "Qbcxy") << "replacing makes room";
    // Zero does not forbid typing; it asks for the largest limit.
    fEdit.SetTextLimit(0);
    EXPECT_EQ(fEdit.TextLimit(), plat::kLargestRichTextLimit);

    ASSERT_TRUE(plat::SetActiveCodePage(932));
    fEdit.SetText("abcd");
    fEdit.SetTextLimit(5);
    fEdit.SetSelection(4, 4);
    // 4 + 2 would make 6 bytes against a limit of 5, so the whole character is refused.
    Type("\x82\xa0");
    EXPECT_EQ(fEdit.Text(), "abcd") << "a double-byte character is not cut to fit";
}

// The program's own insertion: the format the next typed text gets, past
// the limit and protection, one step to undo.
TEST_F(RichEditTest, ReplaceSelectionInsertsAsTheProgramsOwnChange) {
    fEdit.SetText("abc");
    fEdit.SetTextLimit(4);
    fEdit.SetSelection(0, 3);
    fEdit.SetCharFormat(plat::FormatTarget::kSelection, Change(plat::kCharMaskProtected, plat::kEffectProtected));
    fEdit.SetEventMask(kAllEvents);
    fEdit.SetSelection(3, 3);
    // With nothing selected this changes no text; it sets the format that the insertion takes,
    // which is why the new text is bold though its neighbour is not.
    fEdit.SetCharFormat(plat::FormatTarget::kSelection, Change(plat::kCharMaskBold, plat::kEffectBold));
    // The format changes above set the flag too, so it is cleared here for the later check to
    // speak for the insertion alone.
    fEdit.SetModified(false);
    fReceived.clear();
    // The NUL ends the inserted text, leaving "de", a break and "f": five bytes after the three
    // present, twice the limit of 4.
    ASSERT_TRUE(fEdit.ReplaceSelection("de\nf\0ignored"s));
    EXPECT_EQ(fEdit.Text(), "abcde\r\nf") << "neither cut by the limit nor refused as protected";
    EXPECT_EQ(Codes(plat::kMsgCommand), (std::vector<uint32_t>{plat::kEditChanged}));
    // fProtectedAnswer is 0, so a question would have been allowed and the text would look the
    // same. Only the missing record shows that none was put.
    for (const Received& r : fReceived) EXPECT_NE(r.code, plat::kRichEditProtected);
    EXPECT_EQ(Selection(), std::make_pair(8, 8)) << "the caret after the insertion";
    EXPECT_TRUE(fEdit.IsModified());
    fEdit.SetSelection(3, 8);
    const plat::CharFormat inserted = fEdit.CharFormatOf(plat::FormatTarget::kSelection);
    EXPECT_TRUE(inserted.mask & plat::kCharMaskBold);
    EXPECT_TRUE(inserted.effects & plat::kEffectBold);
    fEdit.SetSelection(0, 3);
    EXPECT_FALSE(fEdit.CharFormatOf(plat::FormatTarget::kSelection).effects & plat::kEffectBold);

    // A selection is replaced, its first character's format kept.
    fEdit.SetSelection(1, 2);
    // Replaces the protected b, and the check below finds both new letters protected as it was.
    ASSERT_TRUE(fEdit.ReplaceSelection("XY"));
    EXPECT_EQ(fEdit.Text(), "aXYcde\r\nf");
    fEdit.SetSelection(1, 3);
    EXPECT_TRUE(fEdit.CharFormatOf(plat::FormatTarget::kSelection).effects & plat::kEffectProtected);

    fEdit.Undo();
    EXPECT_EQ(fEdit.Text(), "abcde\r\nf");
    fEdit.Undo();
    EXPECT_EQ(fEdit.Text(), "abc") << "one step each";
    fEdit.SetSelection(1, 1);
    fReceived.clear();
    EXPECT_TRUE(fEdit.ReplaceSelection(""));
    EXPECT_TRUE(Codes(plat::kMsgCommand).empty()) << "nothing to insert, nothing changed";
}

// Typing and formatting form separate steps in one history, taken back last first: the bold goes
// before the typed letter. The change event tells the two apart, since it is sent for changed text
// and not for changed formats.
TEST_F(RichEditTest, UndoTakesBackEditsAndFormatChanges) {
    fEdit.SetText("abc");
    EXPECT_FALSE(fEdit.CanUndo()) << "set text starts a fresh history";
    fEdit.SetSelection(3, 3);
    Type("d");
    fEdit.SetSelection(0, 1);
    fEdit.SetCharFormat(plat::FormatTarget::kSelection, Change(plat::kCharMaskBold, plat::kEffectBold));
    ASSERT_TRUE(fEdit.CanUndo());
    fEdit.SetEventMask(plat::kRichEditEventChange);
    fReceived.clear();
    fEdit.Undo();
    fEdit.SetSelection(0, 1);
    EXPECT_FALSE(fEdit.CharFormatOf(plat::FormatTarget::kSelection).effects & plat::kEffectBold);
    EXPECT_TRUE(Codes(plat::kMsgCommand).empty()) << "only formats changed back";
    fEdit.Undo();
    EXPECT_EQ(fEdit.Text(), "abc");
    EXPECT_EQ(Codes(plat::kMsgCommand).size(), 1u);
    fEdit.EmptyUndoBuffer();
    EXPECT_FALSE(fEdit.CanUndo());
}

TEST_F(RichEditTest, CharacterFormatsFollowTheirMasks) {
    fEdit.SetText("plain bold");
    fEdit.SetModified(false);
    fEdit.SetSelection(6, 10);
    // Italic is put in the effects but left out of the mask on purpose, to show that the mask
    // decides.
    plat::CharFormat change = Change(plat::kCharMaskBold | plat::kCharMaskColour | plat::kCharMaskFace |
                                         plat::kCharMaskSize | plat::kCharMaskCharSet,
                                     plat::kEffectBold | plat::kEffectItalic);
    change.textColour = plat::RgbColour(200, 10, 20);
    // Heights are twentieths of a point, so this is 14 points.
    change.height = 280;
    change.charSet = 2;
    change.pitchAndFamily = 0x12;
    plat::SetFaceName(change, "Times New Roman");
    ASSERT_TRUE(fEdit.SetCharFormat(plat::FormatTarget::kSelection, change));
    EXPECT_TRUE(fEdit.IsModified());

    const plat::CharFormat bold = fEdit.CharFormatOf(plat::FormatTarget::kSelection);
    // The selection has one format throughout, so the returned mask marks each attribute as known.
    EXPECT_EQ(bold.mask, plat::kCharMaskAll);
    EXPECT_EQ(bold.effects, plat::kEffectBold) << "italic was not in the mask";
    EXPECT_EQ(bold.textColour, plat::RgbColour(200, 10, 20));
    EXPECT_EQ(bold.height, 280);
    EXPECT_EQ(bold.charSet, 2);
    EXPECT_EQ(bold.pitchAndFamily, 0x12);
    EXPECT_STREQ(bold.faceName, "Times New Roman");

    fEdit.SetSelection(0, -1);
    const plat::CharFormat mixed = fEdit.CharFormatOf(plat::FormatTarget::kSelection);
    // The two words differ in bold, colour, face, size and character set, so those bits are
    // missing from the mask; the values of the attributes left out are not to be relied on.
    EXPECT_EQ(mixed.mask, plat::kCharMaskItalic | plat::kCharMaskUnderline | plat::kCharMaskProtected)
        << "only what is the same over the whole selection";

    // An empty selection: the format the next typed text gets.
    fEdit.SetSelection(5, 5);
    fEdit.SetCharFormat(plat::FormatTarget::kSelection, Change(plat::kCharMaskUnderline, plat::kEffectUnderline));
    EXPECT_TRUE(fEdit.CharFormatOf(plat::FormatTarget::kSelection).effects & plat::kEffectUnderline);
    Type("_");
    fEdit.SetSelection(5, 6);
    EXPECT_EQ(fEdit.SelectedText(), "_");
    EXPECT_TRUE(fEdit.CharFormatOf(plat::FormatTarget::kSelection).effects & plat::kEffectUnderline);
    fEdit.SetSelection(0, 5);
    EXPECT_FALSE(fEdit.CharFormatOf(plat::FormatTarget::kSelection).effects & plat::kEffectUnderline);

    // The default format: what an empty control's text gets.
    plat::CharFormat size = Change(plat::kCharMaskSize, 0);
    // A half point is 10 units, so 333 is held as 33 half points and read back as 330.
    size.height = 333;
    fEdit.SetText("");
    fEdit.SetCharFormat(plat::FormatTarget::kDefault, size);
    EXPECT_EQ(fEdit.CharFormatOf(plat::FormatTarget::kDefault).height, 330) << "held in half points";
    Type("x");
    fEdit.SetSelection(0, 1);
    EXPECT_EQ(fEdit.CharFormatOf(plat::FormatTarget::kSelection).height, 330);
}

// The parent is asked with the range the edit would touch, and only when protected text is
// involved. DeleteSelection is subject to this as typing is, unlike ReplaceSelection.
TEST_F(RichEditTest, ProtectedTextAsksItsParentBeforeTheUserChangesIt) {
    fEdit.SetText("open SHUT open");
    // SHUT takes offsets 5 to 9; the spaces on both sides stay unprotected.
    fEdit.SetSelection(5, 9);
    fEdit.SetCharFormat(plat::FormatTarget::kSelection,
                        Change(plat::kCharMaskProtected | plat::kCharMaskColour, plat::kEffectProtected));
    fEdit.SetEventMask(kAllEvents);
    fReceived.clear();

    // Refused: nothing changes.
    fProtectedAnswer = 1;
    fEdit.SetSelection(6, 8);
    Type("x");
    EXPECT_EQ(fEdit.Text(), "open SHUT open");
    fEdit.SetSelection(10, 10);
    Type("\x08"); // the space after SHUT is not protected
    EXPECT_EQ(fEdit.Text(), "open SHUTopen");
    fEdit.SetSelection(9, 9);
    Type("y"); // would take SHUT's format
    // Only the S of this range is protected, yet the question names the whole range and a refusal
    // keeps all of it.
    fEdit.SetSelection(0, 6);
    fEdit.DeleteSelection();
    EXPECT_EQ(fEdit.Text(), "open SHUTopen");
    std::vector<std::pair<int32_t, int32_t>> asked;
    for (const Received& r : fReceived) {
        if (r.code == plat::kRichEditProtected) asked.emplace_back(r.start, r.end);
    }
    // The deleted space left no question, so three edits out of four appear.
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{6, 8}, {9, 9}, {0, 6}}));

    // Allowed: the edit goes ahead (and what is typed is protected too).
    fProtectedAnswer = 0;
    fEdit.SetSelection(6, 8);
    // Replaces "HU", leaving S, x and T at 5 to 8, the range the next step selects.
    Type("x");
    EXPECT_EQ(fEdit.Text(), "open SxTopen");

    // Without the event the text is edited like any other.
    fEdit.SetEventMask(kAllEvents & ~plat::kRichEditEventProtected);
    // Would refuse the edit if the parent were asked, so the changed text shows that it was not.
    fProtectedAnswer = 1;
    fReceived.clear();
    fEdit.SetSelection(5, 8);
    Type("z");
    EXPECT_EQ(fEdit.Text(), "open zopen");
    const std::vector<uint32_t> codes = Codes(plat::kMsgNotify);
    EXPECT_TRUE(std::find(codes.begin(), codes.end(), plat::kRichEditProtected) == codes.end());
}

TEST_F(RichEditTest, ParagraphFormatsApplyToTheTouchedParagraphs) {
    fEdit.SetText("one\r\ntwo\r\nthree");
    // Selects only the w of "two"; the format still applies to the whole paragraph, as the check
    // at offset 5 shows.
    fEdit.SetSelection(6, 7);
    plat::ParaFormat centre;
    centre.mask = plat::kParaMaskAlignment | plat::kParaMaskStartIndent;
    centre.alignment = plat::kAlignCenter;
    centre.startIndent = 720;
    ASSERT_TRUE(fEdit.SetParaFormat(centre));
    const plat::ParaFormat second = fEdit.ParaFormatOf();
    EXPECT_EQ(second.mask, plat::kParaMaskAll);
    EXPECT_EQ(second.alignment, plat::kAlignCenter);
    EXPECT_EQ(second.startIndent, 720);
    fEdit.SetSelection(0, 0);
    EXPECT_EQ(fEdit.ParaFormatOf().alignment, plat::kAlignLeft);
    fEdit.SetSelection(2, 7);
    // The selection reaches into the first two paragraphs, which differ in alignment and start
    // indent, so only the other two bits remain.
    EXPECT_EQ(fEdit.ParaFormatOf().mask, plat::kParaMaskRightIndent | plat::kParaMaskOffset);
    plat::ParaFormat right;
    right.mask = plat::kParaMaskAlignment;
    right.alignment = plat::kAlignRight;
    fEdit.SetParaFormat(right);
    fEdit.SetSelection(14, 14);
    EXPECT_EQ(fEdit.ParaFormatOf().alignment, plat::kAlignLeft) << "the third paragraph was not touched";
    fEdit.SetSelection(5, 5);
    EXPECT_EQ(fEdit.ParaFormatOf().alignment, plat::kAlignRight);
    EXPECT_EQ(fEdit.ParaFormatOf().startIndent, 720) << "only the alignment was written";
}

TEST_F(RichEditTest, LinesFollowBreaksAndWrapping) {
    fEdit.SetText("");
    EXPECT_EQ(fEdit.LineCount(), 1);
    // Three bytes but two lines: the text after the last break counts as a line even when empty,
    // and it starts at 3.
    fEdit.SetText("A\r\n");
    EXPECT_EQ(fEdit.LineCount(), 2);
    EXPECT_EQ(fEdit.LineIndex(0), 0);
    EXPECT_EQ(fEdit.LineIndex(1), 3);
    EXPECT_EQ(fEdit.LineIndex(2), -1);
    // The argument is a character offset, not a line number: 0 finds the line of A, 3 the empty
    // line after the break.
    EXPECT_EQ(fEdit.LineLength(0), 1);
    EXPECT_EQ(fEdit.LineLength(3), 0);
    EXPECT_EQ(fEdit.PositionFromChar(0), (plat::Point{0, 0}));
    EXPECT_EQ(fEdit.PositionFromChar(3).x, 0);
    EXPECT_GT(fEdit.PositionFromChar(3).y, 0);

    // A long paragraph wraps at the window's width into several lines.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    fEdit.SetText(words + "\r\nend");
    const int32_t count = fEdit.LineCount();
    ASSERT_GT(count, 3);
    int32_t previousIndex = -1;
    int32_t previousY = -1;
    int32_t total = 0;
    // Each line must start further on in the text and lower in the window than the one before,
    // with its start inside the 300 pixel width.
    for (int32_t line = 0; line < count; ++line) {
        const int32_t index = fEdit.LineIndex(line);
        EXPECT_GT(index, previousIndex);
        const plat::Point at = fEdit.PositionFromChar(index);
        EXPECT_GT(at.y, previousY) << "line " << line;
        EXPECT_LT(at.x, 300);
        previousIndex = index;
        previousY = at.y;
        total += fEdit.LineLength(index);
    }
    // LineLength leaves out a break but counts the spaces where lines wrap, so only the two bytes
    // of the one CR LF are missing from the sum.
    EXPECT_EQ(total + 2, fEdit.TextLength()) << "the lines cover the text but its break";
    EXPECT_EQ(fEdit.LineIndex(count - 1), fEdit.TextLength() - 3);
    EXPECT_GT(fEdit.PositionFromChar(2).x, fEdit.PositionFromChar(1).x);

    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // Two pairs and a break put the second line at 6. Offset 7 is the trail byte of its only
    // character, and the line length is still 2.
    fEdit.SetText("\x82\xa0\x82\xa2\r\n\x82\xa4");
    EXPECT_EQ(fEdit.LineIndex(1), 6);
    EXPECT_EQ(fEdit.LineLength(0), 4);
    EXPECT_EQ(fEdit.LineLength(7), 2);
}

// A request is sent only when the height the text needs has changed, and it comes before the
// change is reported, so a parent can resize the control first.
TEST_F(RichEditTest, ResizeRequestComesBeforeTheChange) {
    fEdit.SetEventMask(kAllEvents);
    fEdit.SetText("two\r\nlines");
    ASSERT_GE(fReceived.size(), 2u);
    EXPECT_EQ(fReceived[0].code, plat::kRichEditRequestResize);
    const plat::Box twoLines = fReceived[0].box;
    EXPECT_EQ(twoLines.left, 0);
    EXPECT_EQ(twoLines.top, 0);
    EXPECT_EQ(twoLines.right, 300);
    EXPECT_GT(twoLines.bottom, 0);
    EXPECT_EQ(fReceived[1].message, plat::kMsgCommand);

    fEdit.SetSelection(10, 10);
    fReceived.clear();
    Type("x");
    EXPECT_EQ(Codes(plat::kMsgNotify), (std::vector<uint32_t>{plat::kRichEditSelectionChange}))
        << "the height stayed: no request";
    fReceived.clear();
    // Three breaks turn two lines into five. The characters are handled one by one, so more than
    // one request may come and the loop below keeps the last, which has the final height.
    Type("\r\r\r");
    ASSERT_FALSE(fReceived.empty());
    EXPECT_EQ(fReceived[0].code, plat::kRichEditRequestResize);
    EXPECT_GT(fReceived[0].box.bottom, twoLines.bottom);
    int32_t lastHeight = 0;
    for (const Received& r : fReceived) {
        if (r.code == plat::kRichEditRequestResize) lastHeight = r.box.bottom;
    }
    EXPECT_GT(lastHeight, twoLines.bottom * 2) << "five lines";
}

TEST_F(RichEditTest, FormatRangeDrawsInkInsideTheArea) {
    fEdit.SetText("Hello World\r\nSecond paragraph");
    fEdit.SetSelection(0, 5);
    plat::CharFormat red = Change(plat::kCharMaskColour | plat::kCharMaskBold | plat::kCharMaskSize, plat::kEffectBold);
    red.textColour = plat::RgbColour(255, 0, 0);
    red.height = 400;
    fEdit.SetCharFormat(plat::FormatTarget::kSelection, red);

    constexpr int32_t kWidth = 300;
    constexpr int32_t kHeight = 120;
    std::vector<uint32_t> pixels(kWidth * kHeight, 0x00FFFFFFu);
    // The image points into the vector, so pixels must not be resized while the context is in use.
    plat::PixelImage image{pixels.data(), kWidth, kHeight, kWidth * 4, 32};
    auto context = plat::DrawContext::ForPixels(image);
    ASSERT_NE(context, nullptr);
    // Areas are given in twentieths of a point: 1440 to the inch over 96 pixels makes 15 per
    // pixel.
    const plat::Box area{20 * 15, 10 * 15, 280 * 15, 110 * 15}; // pixels (20, 10) to (280, 110) at 96 dpi
    // An end of -1 means the end of the text. The result is the offset after the last character
    // drawn, so the text length says that everything fitted.
    EXPECT_EQ(fEdit.FormatRange(*context, area, area, 0, -1), fEdit.TextLength());

    int32_t ink = 0;
    int32_t redInk = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t p = pixels[y * kWidth + x] & 0x00FFFFFFu;
            if (p == 0x00FFFFFFu) continue;
            ++ink;
            EXPECT_TRUE(x >= 20 && x < 280 && y >= 10 && y < 110) << "ink outside at " << x << "," << y;
            // Red lies in bits 16 to 23 and blue in the low byte. Strong red with little blue, in
            // the upper left, can come only from the first word.
            if (((p >> 16) & 0xFF) > 200 && (p & 0xFF) < 80 && x < 150 && y < 60) ++redInk;
        }
    }
    EXPECT_GT(ink, 100);
    EXPECT_GT(redInk, 20) << "the red bold word";

    // An area one line high takes the first line; the answer is where the
    // next drawing starts.
    std::fill(pixels.begin(), pixels.end(), 0x00FFFFFFu);
    // 40 pixels hold the 20 point line but not a second one. "Hello World" and its break are 13
    // bytes, so the next call starts at 13.
    const plat::Box oneLine{0, 0, 280 * 15, 40 * 15};
    EXPECT_EQ(fEdit.FormatRange(*context, oneLine, oneLine, 0, -1), 13);
    EXPECT_EQ(fEdit.FormatRange(*context, oneLine, oneLine, 13, -1), fEdit.TextLength());
    EXPECT_EQ(plat::RichEdit().FormatRange(*context, oneLine, oneLine, 0, -1), -1);
}

TEST_F(RichEditTest, StreamingOutAndInKeepsTextAndFormats) {
    fEdit.SetText("Plain \xe9t\xe9\r\ncentred red\r\n");
    fEdit.SetSelection(0, 5);
    fEdit.SetCharFormat(plat::FormatTarget::kSelection, Change(plat::kCharMaskBold | plat::kCharMaskItalic,
                                                                plat::kEffectBold | plat::kEffectItalic));
    // Runs from the last accented letter over the break to the end of "centred ", so the paragraph
    // format set below reaches both paragraphs.
    fEdit.SetSelection(8, 19);
    plat::CharFormat red = Change(plat::kCharMaskColour | plat::kCharMaskProtected | plat::kCharMaskFace,
                                  plat::kEffectProtected);
    red.textColour = plat::RgbColour(255, 0, 0);
    plat::SetFaceName(red, "Courier New");
    fEdit.SetCharFormat(plat::FormatTarget::kSelection, red);
    plat::ParaFormat centre;
    centre.mask = plat::kParaMaskAlignment;
    centre.alignment = plat::kAlignCenter;
    fEdit.SetParaFormat(centre);
    const std::string rtf = fEdit.StreamOut();

    const plat::RichEdit other = Make(plat::Box{10, 220, 310, 280});
    // Copying the handle makes no second control: both name the same window, and the non-const one
    // is used to change it.
    plat::RichEdit copy = other;
    ASSERT_TRUE(copy.StreamIn(rtf));
    EXPECT_EQ(copy.Text(), fEdit.Text());
    // Writing the copy out again must give the same bytes, so nothing written is lost or altered
    // on the way in.
    EXPECT_EQ(copy.StreamOut(), rtf);
    // The ranges follow the format boundaries: bold italic, plain, red, then plain again. Each has
    // one format, so the comparison covers complete values.
    for (const auto& [start, end] : std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {5, 8}, {8, 19}, {19, 21}}) {
        fEdit.SetSelection(start, end);
        copy.SetSelection(start, end);
        EXPECT_EQ(copy.CharFormatOf(plat::FormatTarget::kSelection), fEdit.CharFormatOf(plat::FormatTarget::kSelection))
            << start;
        EXPECT_EQ(copy.ParaFormatOf(), fEdit.ParaFormatOf()) << start;
    }
    EXPECT_EQ(Selection(), std::make_pair(19, 21));
    copy.SetSelection(-1, 0);
    int32_t start = 0;
    int32_t end = 0;
    copy.SetSelection(0, 0);
    copy.Selection(start, end);
    EXPECT_EQ(start, 0);
}

TEST_F(RichEditTest, StreamInReadsAHandWrittenFile) {
    // In the colour table the empty first entry is the automatic colour, so \cf1 is the green. \fs
    // counts half points: 32 is 16 points, a height of 320. One space after a control word only
    // ends it, so of the two after \fs20 the second is text.
    ASSERT_TRUE(fEdit.StreamIn("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                               "{\\f1\\froman\\fcharset0 Times New Roman;}}"
                               "{\\colortbl ;\\red0\\green128\\blue0;}"
                               "\\pard\\qr\\plain\\f1\\fs32\\cf1 Gr\\'fcn\\plain\\f0\\fs20  \\'80\\par"
                               "\\pard\\plain\\f0\\fs20\\ul next}"));
    EXPECT_EQ(fEdit.Text(), "Gr\xfcn \x80\r\nnext");
    fEdit.SetSelection(0, 4);
    const plat::CharFormat green = fEdit.CharFormatOf(plat::FormatTarget::kSelection);
    EXPECT_EQ(green.mask, plat::kCharMaskAll);
    EXPECT_STREQ(green.faceName, "Times New Roman");
    EXPECT_EQ(green.height, 320);
    EXPECT_EQ(green.textColour, plat::RgbColour(0, 128, 0));
    EXPECT_FALSE(green.effects & plat::kEffectAutoColour);
    EXPECT_EQ(fEdit.ParaFormatOf().alignment, plat::kAlignRight);
    // "next" starts at 8, after six characters and a break. No colour is named after its \plain,
    // so the automatic colour is back beside the underline.
    fEdit.SetSelection(8, 12);
    EXPECT_EQ(fEdit.CharFormatOf(plat::FormatTarget::kSelection).effects,
              plat::kEffectUnderline | plat::kEffectAutoColour);
    EXPECT_EQ(fEdit.ParaFormatOf().alignment, plat::kAlignLeft);

    // Data that is not RTF is the text as it stands.
    ASSERT_TRUE(fEdit.StreamIn("just\ntext"));
    EXPECT_EQ(fEdit.Text(), "just\r\ntext");
}

TEST_F(RichEditTest, BackgroundColourShowsBehindTheText) {
    // With no text, the sampled pixel can show nothing but the background.
    fEdit.SetText("");
    ASSERT_TRUE(fEdit.SetBackgroundColour(plat::RgbColour(0, 0, 255)));
    // Lets pending painting run before the pixels are read.
    Drain();
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(plat::GrabWindowPixels(fEdit.Window(), pixels, width, height));
    ASSERT_EQ(width, 300);
    ASSERT_EQ(height, 200);
    EXPECT_EQ(pixels[static_cast<size_t>(150 * width + 250)], 0x000000FFu) << "blue, in the engine's byte order";
}

TEST_F(RichEditTest, AGoneControlAnswersNothing) {
    const plat::RichEdit gone = Make(plat::Box{0, 0, 10, 10});
    ASSERT_TRUE(gone.IsValid());
    ASSERT_TRUE(plat::DestroyWindow(gone.Window()));
    // The copy names the window that was just destroyed, so validity depends on the window and not
    // on which handle is asked.
    plat::RichEdit handle = gone;
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(handle.SetText("x"));
    EXPECT_EQ(handle.Text(), "");
    EXPECT_EQ(handle.TextLength(), 0);
    EXPECT_EQ(handle.LineCount(), 0);
    EXPECT_EQ(handle.StreamOut(), "");
    EXPECT_EQ(handle.SetEventMask(1), 0u);
    // Starts with text in it, so the empty string checked below proves that GetText writes the
    // terminator even without a control.
    char buffer[4] = "abc";
    EXPECT_EQ(handle.GetText(buffer, 4), 0);
    EXPECT_STREQ(buffer, "");
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

/*
 * Drives a rich-text control through platform windows and checks its text, selection, formats,
 * streams and drawing. The fixture starts the rich-text facility, makes a window and then the
 * control inside it, in that order; deleting the window ends the control too. Input comes by
 * direct calls or as posted character messages, which act only once the queue is drained. Formats
 * are read from the control's cache, and copying them takes the format-changed flag down, so the
 * place of a copy in a test matters. Streams run through an in-memory callback that can give small
 * pieces or fail on demand.
 */
#include "framework/AFEditRichTextControl.h"

#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "framework/Edition.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using frameworktest::TestApplication;
using testsupport::Drain;

struct Counter {
    void Hit() { ++fCount; }
    int fCount = 0;
};

// A memory stream for StreamOut / StreamIn: written bytes are kept, read
// bytes come from `input` (at most `chunk` per call); `failAfter` calls
// answer `error`.
struct MemoryStream {
    std::string output;
    std::string input;
    // Doubles as the mode switch: SIZE_MAX makes the stream collect output, while any other value
    // is the offset of the next byte to hand out from `input`.
    size_t read = 0;
    int32_t chunk = 1000;
    int32_t calls = 0;
    // With 2, the first two calls work and from the third on each one answers `error`. A negative
    // value switches this off, and `calls` is then not counted either.
    int32_t failAfter = -1;
    int32_t error = 0;

    static int32_t Callback(uintptr_t cookie, uint8_t* buffer, int32_t size, int32_t* done) {
        auto* self = reinterpret_cast<MemoryStream*>(cookie);
        // Tested before the direction is looked at, so the same setting makes a reading or a
        // writing stream fail. A failing call reports 0 bytes done.
        if (self->failAfter >= 0 && self->calls++ >= self->failAfter) {
            *done = 0;
            return self->error;
        }
        if (self->read == SIZE_MAX) { // writing
            self->output.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
            *done = size;
            return 0;
        }
        // The smallest of the room offered, the chunk and what is left. Once the input is used up
        // this gives 0, and 0 bytes with a success answer is how the end of the input shows.
        const size_t count = std::min({static_cast<size_t>(size), static_cast<size_t>(self->chunk),
                                       self->input.size() - self->read});
        std::memcpy(buffer, self->input.data() + self->read, count);
        self->read += count;
        *done = static_cast<int32_t>(count);
        return 0;
    }

    // The cookie is this object's address, so the MemoryStream has to stay alive and in place for
    // as long as the returned stream is used.
    AFEditStream Stream() {
        AFEditStream stream;
        stream.fCookie = reinterpret_cast<uintptr_t>(this);
        stream.fCallback = &MemoryStream::Callback;
        return stream;
    }
};

class AFEditRichTextControlTest : public testsupport::GuardedTest {
protected:
    void SetUp() override {
        // Must come before the control is made: a control made while the facility is down gets no
        // windows and stays without them.
        ASSERT_TRUE(AFEditRichTextControl::LoadLibrary());
        fWindow = new AFWindow(frameworktest::TestWindowDescription(UUBox(40, 40, 440, 340)));
        ASSERT_NE(fWindow->Handle(), plat::kNoWindow);
        fWindow->Show(true);
        fControl = new AFEditRichTextControl(fWindow, UUBox(20, 30, 320, 230));
        ASSERT_NE(fControl->RichEditHandle(), plat::kNoWindow);
        // The edit box covers the whole control here, so the tests start with ChildBox() equal to
        // Box() and the rich-text window at 0, 0 in the clip window.
        fControl->SetEditBox(UUBox(20, 30, 320, 230));
        Drain();
    }
    void TearDown() override {
        delete fWindow; // deletes the control with it
        plat::SetFocusWindow(plat::kNoWindow);
        Drain();
        plat::SetActiveCodePage(plat::kCodePageWestern);
    }

    // Types the bytes as character messages to the rich-text window.
    void Type(std::string_view bytes) {
        for (char c : bytes) {
            // The cast to uint8_t keeps a byte above 127 from being sign-extended into a huge
            // message parameter.
            plat::PostToWindow(fControl->RichEditHandle(), plat::kMsgChar, static_cast<uint8_t>(c), 0);
        }
        // Posted messages do nothing until they are dispatched; draining here lets a test check
        // the result right after Type() returns.
        Drain();
    }

    std::string Text() {
        char buffer[512];
        fControl->GetText(buffer, sizeof buffer);
        return buffer;
    }

    // Reads the control's cached character format, not the text itself. The copy also takes the
    // format-changed flag down, so tests call this both to look at a format and to start the next
    // step with the flag lowered.
    plat::CharFormat CachedChar() {
        plat::CharFormat format;
        fControl->CopyFormats(&format, nullptr);
        return format;
    }

    // Made with the fixture, before SetUp() creates the window, and destroyed only after
    // TearDown() has deleted it.
    TestApplication fApplication;
    AFWindow* fWindow = nullptr;
    AFEditRichTextControl* fControl = nullptr;
};

// The control's own window is the clip window. The rich-text window and the cover-up are its
// children, with the cover-up first in the stacking order so that it can hide text beneath it.
// Showing the control also moves the focus into the rich-text window.
TEST_F(AFEditRichTextControlTest, MakesThreeHiddenWindowsAndShowsThemTogether) {
    EXPECT_EQ(fControl->Box(), UUBox(20, 30, 320, 230));
    EXPECT_EQ(fControl->BorderSize(), UUPoint(0, 0)) << "windows have no frame here";
    EXPECT_EQ(fControl->ChildBox(), UUBox(20, 30, 320, 230));
    // The child's handle leads back to the control as well, not just the handle of the clip
    // window.
    EXPECT_EQ(AFControl::FromHandle(fControl->RichEditHandle()), fControl);
    EXPECT_EQ(plat::WindowParent(fControl->RichEditHandle()), fControl->Handle());
    EXPECT_EQ(plat::WindowParent(fControl->CoverUpHandle()), fControl->Handle());
    EXPECT_EQ(plat::RelatedWindow(fControl->RichEditHandle(), plat::WindowRelation::kFirst), fControl->CoverUpHandle())
        << "the cover-up in front";
    EXPECT_FALSE(fControl->IsVisible());
    EXPECT_FALSE(plat::IsWindowVisible(fControl->RichEditHandle()));
    EXPECT_FALSE(fControl->HasFocus());

    fControl->Show(true);
    EXPECT_TRUE(fControl->IsVisible());
    EXPECT_TRUE(plat::IsWindowVisible(fControl->RichEditHandle()));
    EXPECT_TRUE(plat::IsWindowVisible(fControl->CoverUpHandle()));
    EXPECT_EQ(plat::FocusWindow(), fControl->RichEditHandle());
    EXPECT_TRUE(fControl->HasFocus());
    fControl->OnKillFocus();
    EXPECT_EQ(plat::FocusWindow(), plat::kNoWindow);
    fControl->FocusRichEdit();
    EXPECT_TRUE(fControl->HasFocus());
    fControl->Show(false);
    EXPECT_FALSE(plat::IsWindowVisible(fControl->CoverUpHandle()));

    fControl->SetBox(UUBox(10, 10, 310, 110));
    EXPECT_EQ(fControl->Box(), UUBox(10, 10, 310, 110));
    fControl->SetEditBox(UUBox(30, 20, 230, 90));
    EXPECT_EQ(fControl->ChildBox(), UUBox(30, 20, 230, 90));
    // The offsets are taken from the new clip box at 10, 10: 30 - 10 = 20, 20 - 10 = 10, 230 - 10
    // = 220 and 90 - 10 = 80.
    EXPECT_EQ(plat::WindowBoxInParent(fControl->RichEditHandle()), (plat::Box{20, 10, 220, 80}))
        << "in the clip window's coordinates";
}

// Edition Plinkoro's control keeps its visibility as a state: a show of a
// shown control runs nothing (the focus stays where it went), and the
// control counts as shown by its state, not by its window. The other
// editions run every show.
TEST_F(AFEditRichTextControlTest, OnlyEditionPlinkorosShowsAChangedStateAlone) {
    // The same control serves all three passes, so each pass has to end with it hidden for the
    // next one to start from a changed state.
    for (const EditionKind edition : {EditionKind::kFenk, EditionKind::kKorvad, EditionKind::kPlinkoro}) {
        SCOPED_TRACE(static_cast<int>(edition));
        SetEditionKind(edition);
        const bool plinkoro = edition == EditionKind::kPlinkoro;
        fControl->Show(true);
        EXPECT_TRUE(fControl->IsVisible());
        EXPECT_TRUE(fControl->IsStateOne());
        EXPECT_EQ(plat::FocusWindow(), fControl->RichEditHandle());
        // Dropping the focus makes the next Show(true) observable: only a show that really runs
        // brings the focus back.
        fControl->OnKillFocus();
        ASSERT_EQ(plat::FocusWindow(), plat::kNoWindow);
        fControl->Show(true);
        EXPECT_EQ(plat::FocusWindow(), plinkoro ? plat::kNoWindow : fControl->RichEditHandle());

        // The window hidden behind the control's back: only the state
        // tells edition Plinkoro's control.
        (void)plat::SetWindowVisible(fControl->Handle(), false);
        EXPECT_EQ(fControl->IsVisible(), plinkoro);
        // For edition Plinkoro the state still says shown although the window is hidden, so this
        // call is a change and does run, hiding the two child windows.
        fControl->Show(false);
        EXPECT_FALSE(fControl->IsVisible());
        EXPECT_FALSE(plat::IsWindowVisible(fControl->RichEditHandle()));
        EXPECT_FALSE(plat::IsWindowVisible(fControl->CoverUpHandle()));
    }
    // The edition is set outside the fixture and would carry over into the tests that follow.
    SetEditionKind(EditionKind::kFenk);
}

TEST_F(AFEditRichTextControlTest, WithoutTheFacilityEveryOperationIsHarmless) {
    EXPECT_TRUE(AFEditRichTextControl::FreeLibrary());
    EXPECT_FALSE(AFEditRichTextControl::FreeLibrary()) << "not started";
    EXPECT_FALSE(AFEditRichTextControl::IsLibraryLoaded());
    AFEditRichTextControl bare(fWindow, UUBox(0, 0, 100, 100));
    // The facility is up again before the calls below. They do nothing because `bare` was made
    // without windows, and starting the facility later does not give it any.
    EXPECT_TRUE(AFEditRichTextControl::LoadLibrary());
    EXPECT_TRUE(AFEditRichTextControl::IsLibraryLoaded());

    EXPECT_EQ(bare.Handle(), plat::kNoWindow);
    EXPECT_EQ(bare.RichEditHandle(), plat::kNoWindow);
    bare.Show(true);
    bare.SetBox(UUBox(1, 1, 5, 5));
    bare.SetEditBox(UUBox(1, 1, 5, 5));
    bare.SetText("text", 0);
    bare.SetTextCounted("text", 4);
    // This and the variables below start with values other than the expected answers, so a call
    // that left its output unwritten would be noticed.
    bool empty = false;
    bare.IsEmpty(empty);
    EXPECT_TRUE(empty);
    bool modified = true;
    bare.IsModified(modified);
    EXPECT_FALSE(modified);
    int32_t length = 7;
    int16_t unused = 0;
    bare.GetTextLength(length, unused);
    EXPECT_EQ(length, 0);
    int16_t start = 5;
    int16_t end = 5;
    bare.GetSelection(start, end);
    EXPECT_EQ(start, 0);
    bare.SetColor(plat::RgbColour(1, 2, 3));
    bare.SetAlignment(plat::kAlignCenter);
    bare.Undo();
    bare.Clear();
    bare.PlaceCoverUp();
    EXPECT_EQ(bare.LineCount(), 0);
    MemoryStream stream;
    // Puts the stream into writing mode, so that a callback run by mistake would leave bytes in
    // `output`.
    stream.read = SIZE_MAX;
    AFEditStream out = stream.Stream();
    bare.StreamOut(out);
    EXPECT_TRUE(stream.output.empty());
    EXPECT_FALSE(bare.HasFocus());
    EXPECT_FALSE(bare.FormatChanged());
}

TEST_F(AFEditRichTextControlTest, ColourProtectsTextAndEditsOfItSetTheTextTouchedFlag) {
    fControl->SetText("red and plain", 0);
    // Covers "red". Setting a colour also marks the text as protected, and that mark is what lets
    // the control hear of edits to it.
    fControl->SetSelection(0, 3);
    fControl->SetColor(plat::RgbColour(255, 0, 0));
    fControl->RefreshFormats();
    const plat::CharFormat red = CachedChar();
    EXPECT_EQ(red.textColour, plat::RgbColour(255, 0, 0));
    EXPECT_TRUE(red.effects & plat::kEffectProtected);

    // Without the events an edit of protected text goes unnoticed.
    fControl->SetSelection(1, 2);
    Type("X");
    EXPECT_FALSE(fControl->TextTouched());

    fControl->SetTextChangeEvents(true);
    // Each typed character replaces exactly one, so positions stay put. After the X the text is
    // "rXd and plain", where 8 to 9 is the p, which lies outside the protected word.
    fControl->SetSelection(8, 9);
    Type("Y");
    EXPECT_FALSE(fControl->TextTouched()) << "plain text is not protected";
    fControl->SetSelection(1, 2);
    Type("Z");
    EXPECT_TRUE(fControl->TextTouched());
    EXPECT_EQ(Text(), "rZd and Ylain") << "the edit still happens";
    // Answers whether the flag was up and lowers it in the same call, so a second call in a row
    // gives false.
    EXPECT_TRUE(fControl->ClearTextTouched());
    EXPECT_FALSE(fControl->ClearTextTouched());
    fControl->SetTextChangeEvents(false);
    fControl->SetSelection(0, 1);
    Type("W");
    EXPECT_FALSE(fControl->TextTouched());
}

// What was applied to the selection is the format the caret leaves: moving
// it into text of the old format is a change, for a character format as for
// the alignment.
TEST_F(AFEditRichTextControlTest, AFormatAppliedToTheSelectionIsTheOneTheCaretLeaves) {
    fControl->SetText("aaa bbb", 0);
    fControl->SetSelection(0, 3);
    fControl->SetColor(plat::RgbColour(200, 0, 0));
    EXPECT_TRUE(fControl->FormatChanged());
    EXPECT_EQ(CachedChar().textColour, plat::RgbColour(200, 0, 0));
    fControl->SetSelection(5, 5); // into the black word
    EXPECT_TRUE(fControl->FormatChanged());
    EXPECT_NE(CachedChar().textColour, plat::RgbColour(200, 0, 0));

    fControl->SetSelection(0, 3);
    fControl->SetBold(true);
    (void)CachedChar();
    // The copy just above took the flag down, so if it is up after this move, the move from bold
    // into plain text raised it and not SetBold().
    fControl->SetSelection(5, 5);
    EXPECT_TRUE(fControl->FormatChanged());
    EXPECT_EQ(CachedChar().effects & plat::kEffectBold, 0u);

    plat::ParaFormat para;
    fControl->SetAlignment(plat::kAlignCenter);
    EXPECT_TRUE(fControl->FormatChanged());
    fControl->CopyFormats(nullptr, &para);
    EXPECT_EQ(para.alignment, plat::kAlignCenter);
}

TEST_F(AFEditRichTextControlTest, ASelectionOntoAnotherFaceRaisesTheFormatChangedFlagOnce) {
    fControl->SetText("courier arial", 0);
    fControl->SetSelection(0, 7);
    fControl->SetFace("Courier New", 0x31, 0);
    // Position 9 lies inside "arial", past the formatted range 0 to 7. The copy that follows
    // lowers the flag and leaves this face as the one later moves are compared with.
    fControl->SetSelection(9, 9);
    plat::CharFormat format;
    fControl->CopyFormats(&format, nullptr);
    EXPECT_FALSE(fControl->FormatChanged());

    fControl->SetSelection(2, 2); // inside the other face
    EXPECT_TRUE(fControl->FormatChanged());
    fControl->CopyFormats(&format, nullptr);
    EXPECT_STREQ(format.faceName, "Courier New");
    EXPECT_FALSE(fControl->FormatChanged());
    fControl->SetSelection(4, 4); // the same face
    EXPECT_FALSE(fControl->FormatChanged());

    plat::ParaFormat para;
    fControl->SetAlignment(plat::kAlignRight);
    fControl->RefreshFormats();
    EXPECT_TRUE(fControl->FormatChanged());
    fControl->CopyFormats(nullptr, &para);
    EXPECT_EQ(para.alignment, plat::kAlignRight);
    EXPECT_FALSE(fControl->FormatChanged());
}

TEST_F(AFEditRichTextControlTest, FaceNamesKeepThirtyOneCharacters) {
    fControl->SetText("x", 0);
    fControl->SetSelection(0, 1);
    // A name exactly at the limit must come back whole. The second name has 33 characters and must
    // lose its last two, so both reads give the same string.
    const std::string exact(31, 'F');
    fControl->SetFace(exact.c_str(), 0, 0);
    fControl->RefreshFormats();
    EXPECT_EQ(std::string(CachedChar().faceName), exact);
    fControl->SetFace((exact + "GH").c_str(), 0, 0);
    fControl->RefreshFormats();
    EXPECT_EQ(std::string(CachedChar().faceName), exact) << "cut to 31";
}

TEST_F(AFEditRichTextControlTest, SelectedTextNeedsRoomForItsTerminator) {
    fControl->SetText("abcdef", 0);
    fControl->SetSelection(1, 4);
    char buffer[8];
    // The filler shows which bytes a call wrote.
    std::memset(buffer, '#', sizeof buffer);
    // The selection 1 to 4 is "bcd", which takes 4 bytes with its terminator. With 3 the call
    // writes nothing at all instead of a shortened text.
    fControl->GetSelectedText(buffer, 3); // one byte short
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(8, '#')) << "left untouched";
    fControl->GetSelectedText(buffer, 4); // exactly one byte longer than the selection
    EXPECT_STREQ(buffer, "bcd");
    EXPECT_EQ(buffer[4], '#');
    std::memset(buffer, '#', sizeof buffer);
    // A negative size has to count as no room; taken as an unsigned number it would look like a
    // very large buffer.
    fControl->GetSelectedText(buffer, -1);
    EXPECT_EQ(buffer[0], '#') << "no room at all";

    // Counted text never reads past its count.
    const char unterminated[4] = {'w', 'x', 'y', 'z'};
    fControl->SetTextCounted(unterminated, 3);
    EXPECT_EQ(Text(), "wxy");
    // The count is an upper limit, not a promise: 5 bytes are offered, but the text ends at the
    // NUL after "ab".
    fControl->SetTextCounted("ab\0cd", 5);
    EXPECT_EQ(Text(), "ab");
}

TEST_F(AFEditRichTextControlTest, CoverUpHidesTheLineThatStartsInsideButDoesNotFit) {
    fControl->SetText("one\r\ntwo\r\nthree\r\nfour", 0);
    const int32_t lineTop = fControl->LinePosition(3).fY;
    // The top of the second line serves as the height of one line.
    const int32_t lineHeight = fControl->LinePosition(1).fY;
    ASSERT_GT(lineHeight, 0);
    ASSERT_EQ(fControl->LineCount(), 4);
    const UUBox child = fControl->ChildBox();
    // The text fits: the cover-up waits outside the rich-text window.
    EXPECT_EQ(fControl->VisibleTextBox(), child);
    const plat::Box away = plat::WindowBoxInParent(fControl->CoverUpHandle());
    // In numbers 321 and 231, while the clip window is only 300 by 200, so the cover-up lies
    // wholly outside its parent's visible area.
    EXPECT_EQ(away.left, child.fRight + 1);
    EXPECT_EQ(away.top, child.fBottom + 1);

    // Half of the fourth line shows: the cover-up hides it.
    const int32_t height = lineTop + lineHeight / 2;
    fControl->SetEditBox(UUBox(child.fLeft, child.fTop, child.fRight, child.fTop + height));
    fControl->SetSelection(0, 0);
    // The character goes into the first line, so the line count and the tops measured above still
    // hold.
    Type("-");
    EXPECT_GT(fControl->RequestedTextBox().fBottom, height);
    const UUBox newChild = fControl->ChildBox();
    // The visible text ends where the cut line starts, not at the bottom of the box: 48 rather
    // than 56 in the example.
    EXPECT_EQ(fControl->VisibleTextBox(),
              UUBox(newChild.fLeft, newChild.fTop, newChild.fRight, newChild.fTop + lineTop));
    const UUBox clip = fControl->Box();
    // The cover-up spans the full width from the top of the cut line to the bottom of the child,
    // given in the clip window's coordinates.
    EXPECT_EQ(plat::WindowBoxInParent(fControl->CoverUpHandle()),
              (plat::Box{newChild.fLeft - clip.fLeft, newChild.fTop - clip.fTop + lineTop,
                         newChild.fRight - clip.fLeft, newChild.fTop - clip.fTop + height}));
}

TEST_F(AFEditRichTextControlTest, ChangesRunTheChangeCallback) {
    Counter changes;
    fControl->SetChangeCallback(MakeClassCallback(&changes, &Counter::Hit));
    fControl->SetText("abc", 0);
    EXPECT_EQ(changes.fCount, 1);
    fControl->SetSelection(3, 3);
    // Two characters make two changes on top of the one from SetText(), hence 3; moving the
    // selection adds none.
    Type("de");
    EXPECT_EQ(changes.fCount, 3);
    fControl->SetBold(true);
    EXPECT_EQ(changes.fCount, 3) << "formats are no change of the text";
    // One undo takes back the last typed character only: the e goes and the d stays. The text
    // still counts as modified afterwards.
    fControl->Undo();
    EXPECT_EQ(Text(), "abcd");
    bool modified = false;
    fControl->IsModified(modified);
    EXPECT_TRUE(modified);
    fControl->SetModified(false);
    fControl->IsModified(modified);
    EXPECT_FALSE(modified);
}

TEST_F(AFEditRichTextControlTest, StreamsRoundTripThroughTheCallbacks) {
    fControl->SetText("Bold words\r\nand more", 0);
    fControl->SetSelection(0, 4);
    fControl->SetBold(true);
    fControl->SetHeight(360);
    // "Bold words" takes 0 to 9 and the line break 10 and 11, so 12 to 15 is "and". The alignment
    // belongs to the whole second paragraph, which is why position 13 is enough to read it back.
    fControl->SetSelection(12, 15);
    fControl->SetAlignment(plat::kAlignCenter);

    MemoryStream out;
    out.read = SIZE_MAX;
    AFEditStream outStream = out.Stream();
    fControl->StreamOut(outStream);
    EXPECT_EQ(outStream.fError, 0);
    ASSERT_EQ(out.output.rfind("{\\rtf1", 0), 0u);

    // Not deleted here: like the fixture's control it goes with the window in TearDown().
    auto* copy = new AFEditRichTextControl(fWindow, UUBox(20, 240, 320, 290));
    MemoryStream in;
    in.input = out.output;
    in.chunk = 7; // the callback gives less than asked each time
    AFEditStream inStream = in.Stream();
    copy->StreamIn(inStream);
    EXPECT_EQ(inStream.fError, 0);
    char buffer[64];
    copy->GetText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Bold words\r\nand more");
    // Starts as true, so the check proves that loading by stream leaves the control unmodified.
    bool modified = true;
    copy->IsModified(modified);
    EXPECT_FALSE(modified);
    copy->SetSelection(0, 4);
    copy->RefreshFormats();
    plat::CharFormat format;
    plat::ParaFormat para;
    copy->CopyFormats(&format, nullptr);
    EXPECT_TRUE(format.effects & plat::kEffectBold);
    EXPECT_EQ(format.height, 360);
    copy->SetSelection(13, 13);
    copy->RefreshFormats();
    copy->CopyFormats(nullptr, &para);
    EXPECT_EQ(para.alignment, plat::kAlignCenter);

    // A failing callback stops the transfer and leaves its error.
    MemoryStream failing;
    failing.read = SIZE_MAX;
    // The very first call fails, so no byte reaches `output`.
    failing.failAfter = 0;
    failing.error = 38;
    AFEditStream failingStream = failing.Stream();
    fControl->StreamOut(failingStream);
    EXPECT_EQ(failingStream.fError, 38);
    EXPECT_TRUE(failing.output.empty());
    MemoryStream cut;
    cut.input = out.output;
    cut.chunk = 10;
    // Two calls give 10 bytes each and the third fails, which makes the 20 bytes named below. The
    // earlier text of `copy` is gone all the same, as loading replaces it even when it breaks off.
    cut.failAfter = 2;
    cut.error = -1;
    AFEditStream cutStream = cut.Stream();
    copy->StreamIn(cutStream);
    EXPECT_EQ(cutStream.fError, -1);
    copy->GetText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "") << "the 20 bytes read hold no text yet";
}

TEST_F(AFEditRichTextControlTest, DefaultTargetFormatsWhatAnEmptyControlGets) {
    fControl->SetText("", 0);
    // An empty text has no characters to carry a format. With the target switched on, SetItalic()
    // sets the default that new text takes up; it is switched off again before typing.
    fControl->SetFormatTarget(true);
    fControl->SetItalic(true);
    fControl->SetFormatTarget(false);
    Type("typed");
    fControl->SetSelection(0, 5);
    fControl->RefreshFormats();
    EXPECT_TRUE(CachedChar().effects & plat::kEffectItalic);
}

TEST_F(AFEditRichTextControlTest, InsertsCountedTextAtTheSelectionAndReadsLines) {
    fControl->SetText("ab\r\ncd", 0);
    EXPECT_EQ(fControl->LineCount(), 2);
    // The line break counts as two characters: a, b, CR, LF take 0 to 3, so the second line starts
    // at 4. A line past the last one gives -1.
    EXPECT_EQ(fControl->LineIndex(1), 4);
    EXPECT_EQ(fControl->LineIndex(2), -1);
    // Takes a character position, not a line number: 4 lies in the second line, whose length is
    // that of "cd".
    EXPECT_EQ(fControl->LineLength(4), 2);
    EXPECT_EQ(fControl->PositionFromChar(4), fControl->LinePosition(1));
    EXPECT_GT(fControl->PositionFromChar(4).fY, fControl->PositionFromChar(0).fY);

    fControl->SetSelection(6, 6);
    fControl->ReplaceSelection("efgh", 2);
    EXPECT_EQ(Text(), "ab\r\ncdef") << "n bytes";
    // Each insertion leaves the caret behind the new text, so this one lands after "ef" without a
    // new selection.
    fControl->ReplaceSelection("xy\0z", 4);
    EXPECT_EQ(Text(), "ab\r\ncdefxy") << "up to a NUL";
    // A null text and a negative count are both ignored, and the text stays as it was.
    fControl->ReplaceSelection(nullptr, 3);
    fControl->ReplaceSelection("ignored", -1);
    EXPECT_EQ(Text(), "ab\r\ncdefxy");
    fControl->EmptyUndoBuffer();
    fControl->Undo();
    EXPECT_EQ(Text(), "ab\r\ncdefxy") << "nothing left to undo";
}

TEST_F(AFEditRichTextControlTest, RenderDrawsIntoADrawingContext) {
    fControl->SetText("Printed words", 0);
    constexpr int32_t kWidth = 200;
    constexpr int32_t kHeight = 60;
    // Starts as plain white, so any pixel of another colour afterwards was drawn by Render().
    std::vector<uint32_t> pixels(kWidth * kHeight, 0x00FFFFFFu);
    auto context = plat::DrawContext::ForPixels(plat::PixelImage{pixels.data(), kWidth, kHeight, kWidth * 4, 32});
    ASSERT_NE(context, nullptr);
    // The box is given at 15 units to the pixel: the 200 by 60 image becomes 3000 by 900.
    fControl->Render(context.get(), UUBox(0, 0, kWidth * 15, kHeight * 15));
    // Without a context there is nowhere to draw, and the call has to return quietly.
    fControl->Render(nullptr, UUBox(0, 0, 10, 10));
    int32_t ink = 0;
    // The mask leaves out the top byte, which is no part of the colour, so a change there alone
    // does not count as ink.
    for (uint32_t p : pixels) ink += (p & 0x00FFFFFFu) != 0x00FFFFFFu ? 1 : 0;
    EXPECT_GT(ink, 50);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }

/*
 * Drives the styled-text editor through selections, typing, pastes, deletions, style changes and
 * undo, and compares what it then holds with expected values. Styles are single letters, so a text
 * and its runs can be compared as two strings of equal length when each character is one byte. The
 * editor is made over its own new text, a caller's text or a copy, and the tests tell these apart
 * by who still has the text afterwards. The undo buffer is checked both through the editor and by
 * itself. The active code page is shared state that decides where characters begin, so the fixture
 * sets it around its tests.
 */
#include "zibs/TSMTextEditor.h"

#include "platform/CodePage.h"
#include "zibs/tests/TagStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zibs::StyleInfoBase;
using zibs::TSMStyledText;
using zibs::TSMTextEditor;

using zibs::testtag::SetTag;
using zibs::testtag::TagOf;
using zibs::testtag::TagStyle;

// The editor's text, and its runs' styles written one letter a character.
std::string TextOf(const TSMStyledText& text) { return text.Text(); }
// Each run gives its letter once for each of its characters, so runs of 2 and 1 in n and B read
// "nnB". Two equal neighbouring runs read the same as one merged run; only RunCount() tells them
// apart.
std::string StylesOf(const TSMStyledText& text) {
    std::string styles;
    for (const zibs::TSMStyleRun* run = text.FirstRun(); run != nullptr; run = run->Next()) {
        styles.append(static_cast<size_t>(run->Characters()), TagOf(run->Style()));
    }
    return styles;
}

// A growth step of 0 with the capacity equal to the maximum gives a text of fixed size. One place
// is not available to characters: EmptyText(8, 0, 8) holds 7 bytes.
std::unique_ptr<TSMStyledText> EmptyText(uint32_t capacity, uint32_t growthStep, uint32_t maximumCapacity) {
    return TSMStyledText::Create(nullptr, nullptr, capacity, growthStep, maximumCapacity);
}

// Keeps the changes in the order they were told, so one comparison of the whole list also finds a
// missing, extra or misplaced call.
class Listener : public zibs::TSMTextEditorListener {
public:
    void TextRangeChanged(int32_t oldStart, int32_t oldEnd, int32_t newStart, int32_t newEnd) override {
        fCalls.push_back({oldStart, oldEnd, newStart, newEnd});
    }
    std::vector<std::vector<int32_t>> fCalls;
};

::MMKeyEvent Key(char c) {
    ::MMKeyEvent key;
    // The cast keeps a byte above 0x7F from turning negative where char is signed.
    key.fCharacter = static_cast<uint8_t>(c);
    return key;
}

class TSMTextEditorTest : public ::testing::Test {
protected:
    // The Japanese test changes the code page, and TearDown puts it back even when an ASSERT has
    // ended a test early.
    void SetUp() override { ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern)); }
    void TearDown() override { plat::SetActiveCodePage(plat::kCodePageWestern); }

    TagStyle fPlain{'n'};
};

// The rows run on one editor, so each starts from the state the row before left; a row put in or
// taken out changes what the later ones must expect.
TEST_F(TSMTextEditorTest, TheUndoBufferFollowsTypingDeletingStylingAndUndo) {
    // "abcdef" in style n, room for 15 bytes and no growth.
    auto editor = TSMTextEditor::CreateWithText(0, 16, "abcdef", &fPlain, 16);
    ASSERT_NE(editor, nullptr);
    SetTag bold('B');
    SetTag italic('I');

    // The undo range is where the last edit's result stands in the text, and undoText is what it
    // replaced. Typing X over "bc" at 1..3 leaves the range 1..2 with "bc"; undo puts "bc" back
    // over 1..2 and leaves 1..3 with "X", so a second undo brings the X back.
    struct Step {
        const char* op; // select, type, insert, delete, style, undo
        int32_t a, b;   // select's ends
        const char* argument;
        bool answer;
        const char* text;
        const char* styles;
        int32_t selectionStart, selectionEnd;
        int32_t undoStart, undoEnd;
        const char* undoText;
    } steps[] = {
        {"select", 1, 3, "", true, "abcdef", "nnnnnn", 1, 3, 0, 0, ""},
        {"type", 0, 0, "X", true, "aXdef", "nnnnn", 2, 2, 1, 2, "bc"},
        {"undo", 0, 0, "", true, "abcdef", "nnnnnn", 1, 3, 1, 3, "X"},
        {"undo", 0, 0, "", true, "aXdef", "nnnnn", 1, 2, 1, 2, "bc"}, // the undo of the undo
        {"select", 9, -4, "", true, "aXdef", "nnnnn", 0, 5, 1, 2, "bc"}, // backwards, clamped
        {"style", 0, 0, "B", true, "aXdef", "BBBBB", 0, 5, 0, 5, "aXdef"},
        {"undo", 0, 0, "", true, "aXdef", "nnnnn", 0, 5, 0, 5, "aXdef"},
        {"undo", 0, 0, "", true, "aXdef", "BBBBB", 0, 5, 0, 5, "aXdef"},
        {"undo", 0, 0, "", true, "aXdef", "nnnnn", 0, 5, 0, 5, "aXdef"},
        {"select", 2, 4, "", true, "aXdef", "nnnnn", 2, 4, 0, 5, "aXdef"},
        {"delete", 0, 0, "", true, "aXf", "nnn", 2, 2, 2, 2, "de"},
        {"undo", 0, 0, "", true, "aXdef", "nnnnn", 2, 4, 2, 4, ""},
        {"undo", 0, 0, "", true, "aXf", "nnn", 2, 2, 2, 2, "de"},
        {"delete", 0, 0, "", true, "aXf", "nnn", 2, 2, 2, 2, ""}, // nothing selected
        {"undo", 0, 0, "", true, "aXf", "nnn", 2, 2, 2, 2, ""},   // nothing to undo
        // With a caret the style change only sets what typing uses next.
        {"style", 0, 0, "I", true, "aXf", "nnn", 2, 2, 2, 2, ""},
        {"type", 0, 0, "y", true, "aXyf", "nnIn", 3, 3, 2, 3, ""},
        {"type", 0, 0, "z", true, "aXyzf", "nnIIn", 4, 4, 3, 4, ""}, // the caret continues I
        {"undo", 0, 0, "", true, "aXyf", "nnIn", 3, 3, 3, 3, "z"},   // only the last edit
        // Limits: 4 bytes, room for 11 more.
        {"insert", 0, 0, "123456789012", false, "aXyf", "nnIn", 3, 3, 3, 3, "z"},
        {"insert", 0, 0, "", false, "aXyf", "nnIn", 3, 3, 3, 3, "z"},
        {"insert", 0, 0, "12345678901", true, "aXy12345678901f", "nnIIIIIIIIIIIIn", 14, 14, 3, 14, ""},
        {"type", 0, 0, "!", false, "aXy12345678901f", "nnIIIIIIIIIIIIn", 14, 14, 3, 14, ""},
        {"select", 3, 5, "", true, "aXy12345678901f", "nnIIIIIIIIIIIIn", 3, 5, 3, 14, ""},
        {"type", 0, 0, "!", true, "aXy!345678901f", "nnIIIIIIIIIIIn", 4, 4, 3, 4, "12"}, // fits over the selection
        {"undo", 0, 0, "", true, "aXy12345678901f", "nnIIIIIIIIIIIIn", 3, 5, 3, 5, "!"},
    };
    int row = 0;
    for (const Step& s : steps) {
        // The row number goes up inside the trace message, which is built once a step; the trace
        // is then attached to each failure up to the end of the loop body.
        SCOPED_TRACE(testing::Message() << "row " << row++ << ": " << s.op << " " << s.argument);
        const std::string op = s.op;
        // SetSelection gives no answer to check, so select rows keep this true.
        bool answer = true;
        if (op == "select") {
            editor->SetSelection(s.a, s.b);
        } else if (op == "type") {
            answer = editor->InsertKey(Key(s.argument[0]));
        } else if (op == "insert") {
            answer = editor->InsertText(s.argument, *editor->CurrentStyle());
        } else if (op == "delete") {
            // With only a caret this still succeeds but empties the undo buffer: "de" is gone
            // after the second delete, and the undo that follows changes nothing.
            answer = editor->DeleteSelection();
        } else if (op == "style") {
            answer = editor->ApplyStyleChange(s.argument[0] == 'B' ? bold : italic);
        } else if (op == "undo") {
            answer = editor->Undo();
        }
        EXPECT_EQ(answer, s.answer);
        EXPECT_EQ(TextOf(editor->Text()), s.text);
        EXPECT_EQ(StylesOf(editor->Text()), s.styles);
        EXPECT_EQ(editor->SelectionStart(), s.selectionStart);
        EXPECT_EQ(editor->SelectionEnd(), s.selectionEnd);
        // This holds for backward selections too, since the ends are put in order and clamped
        // first: 9, -4 over five characters becomes 0..5.
        EXPECT_EQ(editor->SelectionLength(), s.selectionEnd - s.selectionStart);
        EXPECT_EQ(editor->UndoBuffer().Start(), s.undoStart);
        EXPECT_EQ(editor->UndoBuffer().End(), s.undoEnd);
        EXPECT_EQ(TextOf(editor->UndoBuffer().Text()), s.undoText);
        // Undoing an undo works by exchange with the undo buffer alone, so the redo buffer stays
        // empty in each row.
        EXPECT_EQ(editor->RedoBuffer().Text().CharacterCount(), 0);
    }
    // The text ends at 15 bytes in a capacity of 16, which is full because one place is kept back.
    EXPECT_EQ(editor->FreeRoom(), 0);
}

TEST_F(TSMTextEditorTest, TheCurrentStyleFollowsTheSelection) {
    // CreateOver only borrows the text, so the owner here has to live longer than the editor.
    auto owned = EmptyText(32, 8, 64);
    TSMStyledText& text = *owned;
    TagStyle a('a');
    TagStyle b('b');
    // Two insertions in different styles make two runs, a over 0..2 and b over 2..4; the cases
    // below probe both sides of the border at 2.
    ASSERT_TRUE(text.InsertText(0, "xx", a));
    ASSERT_TRUE(text.InsertText(2, "yy", b));
    auto editor = TSMTextEditor::CreateOver(&text, nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->OwnsText());
    EXPECT_EQ(TagOf(editor->CurrentStyle()), 'a'); // the style at character 0

    struct Case {
        int32_t a, b;
        bool force;
        char style;
    } cases[] = {
        {2, 2, false, 'a'}, // a caret continues the character before it
        {2, 3, false, 'b'}, // a range takes its first run's
        {2, 4, false, 'b'},
        {4, 4, false, 'b'},
        {0, 0, false, 'a'}, // at 0: the first run's
        {4, 0, false, 'a'},
    };
    // The cases share one editor, so each selection is a move from the one before, not a fresh
    // start.
    for (const Case& c : cases) {
        editor->SetSelection(c.a, c.b, c.force);
        EXPECT_EQ(TagOf(editor->CurrentStyle()), c.style) << c.a << ".." << c.b;
    }
    // Moving only the end of a range keeps the style, even a changed one.
    SetTag bold('B');
    // Only character 0 becomes B, which leaves the runs B, a and b for the range to grow over.
    editor->SetSelection(0, 1);
    editor->ApplyStyleChange(bold);
    EXPECT_EQ(TagOf(editor->CurrentStyle()), 'B');
    editor->SetSelection(0, 3);
    EXPECT_EQ(TagOf(editor->CurrentStyle()), 'B');
    // The third argument makes the editor read the style again although the range has not changed.
    editor->SetSelection(0, 3, true);
    EXPECT_EQ(TagOf(editor->CurrentStyle()), 'B'); // the first run is B now
    editor.reset();
    EXPECT_EQ(TextOf(text), "xxyy") << "the caller's text outlives the editor";
}

TEST_F(TSMTextEditorTest, ADoubleByteCharacterIsOneCharacterOfTwoBytes) {
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    // The literal is split before b because b is a hex digit and would otherwise be taken into the
    // escape. In this code page 0x82 is a lead byte, so the four bytes are three characters.
    auto editor = TSMTextEditor::CreateWithText(8, 64, "a\x82\xa0" "b", &fPlain, 16);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Length(), 3);
    // Selections count characters and offsets count bytes. The ends 2, 1 are put in order as 1..2,
    // which is the double-byte character at bytes 1..3.
    editor->SetSelection(2, 1);
    EXPECT_EQ(editor->StartOffset(), 1);
    EXPECT_EQ(editor->EndOffset(), 3);
    editor->SetSelection(3, 3);
    EXPECT_EQ(editor->StartOffset(), 4);

    ::MMKeyEvent wide;
    wide.fCharacter = 0x82;
    wide.fSecondCharacter = 0xa2;
    // One key event carries both bytes, so the caret moves one character, 3 to 4, while its offset
    // moves two bytes, 4 to 6.
    EXPECT_TRUE(editor->InsertKey(wide));
    EXPECT_EQ(editor->SelectionStart(), 4);
    EXPECT_EQ(editor->StartOffset(), 6);
    EXPECT_EQ(TextOf(editor->Text()), "a\x82\xa0" "b\x82\xa2");

    ::MMKeyEvent half;
    half.fCharacter = 0x82; // a lead byte without its second byte
    // Alone in the text, a lead byte would take the byte after it as its second half, so the key
    // is refused and nothing changes.
    EXPECT_FALSE(editor->InsertKey(half));
    ::MMKeyEvent special;
    special.fSpecialKey = ::MMKeyEvent::kLeft;
    EXPECT_FALSE(editor->InsertKey(special));
    EXPECT_EQ(editor->Length(), 4);

    // The room is counted in bytes: 6 used, 9 free, 1 selected; six
    // double-byte characters (12 bytes) do not fit, five do.
    editor->SetSelection(0, 1);
    EXPECT_FALSE(editor->InsertText("\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0", fPlain));
    EXPECT_EQ(editor->Length(), 4);
    // 6 bytes less the selected 1 plus 10 make 15, which fills the capacity of 16. The maximum of
    // 64 adds no room here, as the refusal above shows.
    EXPECT_TRUE(editor->InsertText("\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0", fPlain));
    EXPECT_EQ(editor->Length(), 8);
    EXPECT_EQ(editor->SelectionStart(), 5);
    EXPECT_EQ(editor->StartOffset(), 10);
    EXPECT_EQ(editor->FreeRoom(), 0);
}

TEST_F(TSMTextEditorTest, CreationFailsWhenAnyPartCannotBeMade) {
    auto empty = EmptyText(8, 0, 8);
    auto filled = EmptyText(8, 0, 8);
    ASSERT_TRUE(filled->InsertText(0, "abc", fPlain));
    // A capacity equal to the maximum is still accepted; the next line goes past that limit.
    EXPECT_NE(TSMTextEditor::CreateWithText(0, 8, "abc", &fPlain, 8), nullptr);
    EXPECT_EQ(TSMTextEditor::CreateWithText(0, 4, "abc", &fPlain, 8), nullptr); // capacity above the maximum
    EXPECT_EQ(TSMTextEditor::CreateWithText(0, 8, "abcdefgh", &fPlain, 8), nullptr); // capacity characters
    EXPECT_EQ(TSMTextEditor::CreateWithText(0, 8, "abc", nullptr, 8), nullptr);
    EXPECT_EQ(TSMTextEditor::CreateOver(nullptr, &fPlain), nullptr);
    EXPECT_EQ(TSMTextEditor::CreateOver(empty.get(), nullptr), nullptr); // no style to start from
    EXPECT_NE(TSMTextEditor::CreateOver(empty.get(), &fPlain), nullptr);
    // CreateWithCopy takes no style argument, and an empty text has no character to take one from.
    EXPECT_EQ(TSMTextEditor::CreateWithCopy(*empty, 4, 32), nullptr);

    auto copy = TSMTextEditor::CreateWithCopy(*filled, 4, 32);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->OwnsText());
    // The growth step and maximum come from the call, not from the source's 0 and 8, while the
    // undo buffer's capacity matches the source's 8.
    EXPECT_EQ(copy->Text().GrowthStep(), 4u);
    EXPECT_EQ(copy->Text().MaximumCapacity(), 32u);
    EXPECT_EQ(copy->UndoBuffer().Text().MaximumCapacity(), 32u);
    EXPECT_EQ(copy->UndoBuffer().Text().Capacity(), 8u);
    EXPECT_EQ(TagOf(copy->CurrentStyle()), 'n');
    copy->SetSelection(0, 3);
    copy->DeleteSelection();
    EXPECT_EQ(TextOf(*filled), "abc") << "the copy is the editor's own";
}

TEST_F(TSMTextEditorTest, AFailedUndoLosesNothing) {
    auto editor = TSMTextEditor::CreateWithText(0, 8, "abcdef", &fPlain, 8);
    ASSERT_NE(editor, nullptr);
    Listener listener;
    editor->AddListener(&listener);
    EXPECT_TRUE(editor->FindListener(&listener));
    EXPECT_FALSE(editor->FindListener(nullptr));

    // Paste two characters in two styles over "bcd".
    auto clip = EmptyText(8, 0, 8);
    TagStyle b('B');
    TagStyle i('I');
    ASSERT_TRUE(clip->InsertText(0, "X", b));
    ASSERT_TRUE(clip->InsertText(1, "Y", i));
    // Two characters replace three: "a", "XY", "ef", with the caret after the paste at 1 + 2 = 3.
    editor->SetSelection(1, 4);
    EXPECT_TRUE(editor->InsertStyledText(*clip));
    EXPECT_EQ(TextOf(editor->Text()), "aXYef");
    EXPECT_EQ(StylesOf(editor->Text()), "nBInn");
    EXPECT_EQ(editor->SelectionStart(), 3);

    // The text fills up behind the editor's back (7 bytes of 8, no growth),
    // so Undo cannot put "bcd" back: the text stays as it was and the edit
    // stays undoable.
    auto& text = const_cast<TSMStyledText&>(editor->Text());
    // This goes past the editor, so the listener hears nothing. Undo would now need 7 - 2 + 3 = 8
    // bytes where 7 fit.
    ASSERT_TRUE(text.InsertText(5, "QR", fPlain));
    EXPECT_FALSE(editor->Undo());
    EXPECT_EQ(TextOf(text), "aXYefQR");
    EXPECT_EQ(StylesOf(text), "nBInnnn");
    // With the two bytes gone the same undo needs 5 - 2 + 3 = 6 bytes and succeeds, which shows
    // that the failed try kept the edit.
    ASSERT_TRUE(text.DeleteText(5, 2));
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(TextOf(text), "abcdef");
    EXPECT_EQ(StylesOf(text), "nnnnnn");
    // The restored "bcd" has joined its equal neighbours again, which the style string alone could
    // not show.
    EXPECT_EQ(text.RunCount(), 1);

    // The undo buffer's own text can be pasted: it is copied before the
    // undo buffer takes the selection.
    editor->SetSelection(1, 3);
    EXPECT_TRUE(editor->InsertKey(Key('Q')));
    EXPECT_EQ(TextOf(editor->UndoBuffer().Text()), "bc");
    editor->SetSelection(5, 5);
    // Source and undo buffer are the same object here: "bc" must reach the end of the text before
    // the buffer is overwritten by this edit.
    EXPECT_TRUE(editor->InsertStyledText(editor->UndoBuffer().Text()));
    EXPECT_EQ(TextOf(text), "aQdefbc");
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(TextOf(text), "aQdef");

    // An empty styled text deletes the selection.
    editor->SetSelection(1, 3);
    auto nothing = EmptyText(4, 0, 4);
    EXPECT_TRUE(editor->InsertStyledText(*nothing));
    EXPECT_EQ(TextOf(text), "aef");

    // Each entry is the selection before and after one successful edit or undo: pasting over 1..4
    // leaves a caret at 3, and its undo reports the reverse. Plain selection moves and the failed
    // undo add no entry.
    const std::vector<std::vector<int32_t>> told = {
        {1, 4, 3, 3}, {3, 3, 1, 4}, {1, 3, 2, 2}, {5, 5, 7, 7}, {7, 7, 5, 5}, {1, 3, 1, 1},
    };
    EXPECT_EQ(listener.fCalls, told);
}

TEST(TSMUndoBuffer, ClearsAndCopiesRangeAndText) {
    TagStyle n('n');
    EXPECT_EQ(zibs::TSMUndoBuffer::Create(nullptr), nullptr);
    auto one = zibs::TSMUndoBuffer::Create(EmptyText(8, 0, 8));
    auto two = zibs::TSMUndoBuffer::Create(EmptyText(8, 0, 8));
    ASSERT_TRUE(one->Text().InsertText(0, "abc", n));
    // The range names a place in an edited text, not in the buffer's own, so it is set
    // independently of the characters stored here.
    one->SetRange(2, 5);
    EXPECT_TRUE(two->CopyFrom(*one));
    EXPECT_EQ(two->Start(), 2);
    EXPECT_EQ(two->End(), 5);
    EXPECT_EQ(TextOf(two->Text()), "abc");
    one->Clear();
    EXPECT_EQ(one->Start(), 0);
    EXPECT_TRUE(one->IsRangeEmpty());
    EXPECT_EQ(one->Text().CharacterCount(), 0);
    EXPECT_EQ(TextOf(two->Text()), "abc") << "a copy, not a share";

    auto small = zibs::TSMUndoBuffer::Create(EmptyText(2, 0, 2));
    // A start other than 0 makes the clearing visible: a capacity of 2 holds one character, so
    // "abc" cannot be copied and both the range and the text are emptied.
    small->SetRange(1, 1);
    EXPECT_FALSE(small->CopyFrom(*two)); // no room: cleared
    EXPECT_EQ(small->Start(), 0);
    EXPECT_EQ(small->Text().CharacterCount(), 0);
}

} // namespace

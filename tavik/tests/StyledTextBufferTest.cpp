/*
 * Checks a text buffer that keeps a byte string beside a linked list of style runs whose counts
 * add up to the text's length. Tests edit through a shared fixture, compare the runs as short
 * strings such as "A2 B3", and read the change reports collected by a recording listener. Undo
 * holds one step and swaps it, so a second undo redoes the edit. Offsets count bytes, and the code
 * page 932 tests check that edits and selections respect whole characters. A closing test applies
 * seeded random edits and checks the invariants after each step.
 */
#include "tavik/text/StyledTextBuffer.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using tavik::RunStyle;
using tavik::StyledTextBuffer;
using tavik::StyleRun;

// The buffer never looks into a font: styles are told apart by the font's
// address only, so four named stand-ins serve as fonts.
struct FakeFonts {
    alignas(16) std::array<char, 4> storage{};
    // The addresses are one byte apart, so the distance from storage.data() is the font's number,
    // which the fixture turns into a letter. There is no font object behind them: they may be
    // compared but not used.
    tavik::MMSystemFont* Get(int i) { return reinterpret_cast<tavik::MMSystemFont*>(storage.data() + i); }
};

using Change = std::array<int32_t, 4>;

// Keeps the four numbers of each report in the order given. The meaning of the first pair depends
// on the edit: typing one character at 3 reports 4, 4, 3, 4 with the new caret first, while
// replacing 2..4 by three characters with runs reports 2, 4, 2, 5 with the old selection first.
class Recorder : public tavik::TextStateCallback {
public:
    void TextChanged(int32_t a, int32_t b, int32_t c, int32_t d) override { changes.push_back({a, b, c, d}); }
    std::vector<Change> changes;
};

class StyledTextBufferTest : public ::testing::Test {
protected:
    // The four styles differ in their font alone, so a run's letter is enough to identify its
    // style.
    StyledTextBufferTest() {
        for (int i = 0; i < 4; ++i) {
            tavik::InitRunStyle(fStyle[i], fFonts.Get(i), 0, tavik::kJustifyLeft);
        }
    }
    // Some tests switch to code page 932, which would otherwise stay active for the tests after
    // them.
    ~StyledTextBufferTest() override { plat::SetActiveCodePage(fCodePage); }

    // The buffer starts in style A. Its maximum leaves room for the terminator, so a maximum of 10
    // holds 9 bytes. Buffers made in one test report to the same fRecorder, which is why tests
    // clear it just before the edit they examine.
    std::unique_ptr<StyledTextBuffer> Make(const char* text, int32_t maximum = 100, int32_t capacity = 0,
                                           int32_t grow = StyledTextBuffer::kWordWrapGrowStep) {
        auto buffer = std::make_unique<StyledTextBuffer>(capacity, grow, text, fStyle[0], maximum);
        buffer->AddListener(&fRecorder);
        return buffer;
    }

    // "A3 B2": style letter and count of each run.
    std::string Runs(const StyledTextBuffer& buffer) {
        // Besides building the string, this checks that each next run links back to its
        // predecessor and that the counts add up to the text's length, so a comparison of runs
        // also tests the list's structure.
        std::string out;
        for (const StyleRun* run = buffer.FirstRun(); run != nullptr; run = run->next) {
            if (!out.empty()) out += ' ';
            out += static_cast<char>('A' + (reinterpret_cast<const char*>(run->style.font) - fFonts.storage.data()));
            out += std::to_string(run->count);
            if (run->next != nullptr) {
                EXPECT_EQ(run->next->previous, run);
            }
        }
        EXPECT_EQ(tavik::TotalCount(buffer.FirstRun()), buffer.Length());
        return out;
    }
    // Letter of the current run. It matters at a run boundary, where either neighbour could be
    // current.
    std::string Current(const StyledTextBuffer& buffer) {
        return std::string(1, static_cast<char>('A' + (reinterpret_cast<const char*>(buffer.CurrentRun()->style.font) -
                                                       fFonts.storage.data())));
    }
    static std::pair<int32_t, int32_t> Selection(const StyledTextBuffer& b) {
        return {b.SelectionStart(), b.SelectionEnd()};
    }

    // Gives s0..s1 style i through the buffer itself.
    void Restyle(StyledTextBuffer& buffer, int32_t s0, int32_t s1, int i) {
        // Leaves s0..s1 selected, a report in fRecorder and a restyle as the undo record, so a
        // test resets what it needs afterwards.
        buffer.Select(s0, s1);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(buffer.ApplyStyle(fStyle[i]));
    }

    int fCodePage = plat::ActiveCodePage();
    FakeFonts fFonts;
    RunStyle fStyle[4];
    Recorder fRecorder;
};

TEST_F(StyledTextBufferTest, TheMaximumLengthRefusesWithoutChangingAnything) {
    auto buffer = Make("abcdefghi", 10);
    // Nine characters fill a maximum of 10, so even a single character is refused.
    buffer->SetCaret(9);
    EXPECT_FALSE(buffer->InsertChar('j'));
    EXPECT_FALSE(buffer->InsertString("j"));
    EXPECT_STREQ(buffer->Text(), "abcdefghi");

    buffer->Select(2, 5);
    Restyle(*buffer, 2, 5, 1);
    fRecorder.changes.clear();
    // Replacing counts the selection as freed: 9 - 3 + 4 = 10 is refused, while the three
    // characters further down give 9 and fit.
    EXPECT_FALSE(buffer->InsertString("WXYZ")); // would make 10 characters
    EXPECT_STREQ(buffer->Text(), "abcdefghi");
    EXPECT_EQ(Runs(*buffer), "A2 B3 A4");
    EXPECT_EQ(Selection(*buffer), std::make_pair(2, 5));
    EXPECT_TRUE(fRecorder.changes.empty());
    EXPECT_EQ(buffer->UndoKind(), StyledTextBuffer::kUndoRestyle); // the record of the refused edit's predecessor

    EXPECT_TRUE(buffer->InsertString("XYZ"));
    EXPECT_STREQ(buffer->Text(), "abXYZfghi");
    // The new text takes the style of the first character it replaced and
    // stays selected.
    EXPECT_EQ(Runs(*buffer), "A2 B3 A4");
    EXPECT_EQ(Selection(*buffer), std::make_pair(2, 5));

    // A text given longer than the maximum is cut to maximum - 1.
    auto cut = Make("0123456789AB", 10);
    EXPECT_STREQ(cut->Text(), "012345678");
    EXPECT_EQ(Runs(*cut), "A9");
}

TEST_F(StyledTextBufferTest, TypingIsUndoneAndASecondUndoRedoesIt) {
    auto buffer = Make("xy");
    buffer->SetCaret(1);
    EXPECT_TRUE(buffer->InsertChar('a'));
    EXPECT_TRUE(buffer->InsertChar('b'));
    EXPECT_TRUE(buffer->InsertChar('c'));
    EXPECT_STREQ(buffer->Text(), "xabcy");
    // Typed text is not left selected, unlike a string that replaces a selection: the caret ends
    // up behind it.
    EXPECT_EQ(Selection(*buffer), std::make_pair(4, 4));
    EXPECT_EQ(fRecorder.changes.back(), (Change{4, 4, 3, 4})); // q + n, q + n, q, q + n

    // One undo step: the last character typed.
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), "xaby");
    EXPECT_EQ(fRecorder.changes.back(), (Change{3, 3, 3, 4})); // a deletion of 3..4
    // The undo before stored its own reverse, so this one puts the c back in. Only the latest step
    // is held, so a and b cannot be reached.
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), "xabcy");
    EXPECT_EQ(Selection(*buffer), std::make_pair(4, 4)); // the caret after the re-inserted text
    EXPECT_EQ(Runs(*buffer), "A5");

    // A typed string is one step.
    buffer->SetCaret(5);
    ASSERT_TRUE(buffer->InsertString("123"));
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), "xabcy");
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), "xabcy123");
    EXPECT_EQ(Runs(*buffer), "A8");

    buffer->ClearUndo();
    fRecorder.changes.clear();
    // Without ClearUndo this call would take "123" out again. With no record it neither edits nor
    // notifies the listeners.
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), "xabcy123");
    EXPECT_TRUE(fRecorder.changes.empty());
}

TEST_F(StyledTextBufferTest, DeletingTheOnlyCharacterOfARunAndUndoingRestoresItsStyle) {
    auto buffer = Make("abc");
    Restyle(*buffer, 1, 2, 1);
    EXPECT_EQ(Runs(*buffer), "A1 B1 A1");
    buffer->SetCaret(2);
    fRecorder.changes.clear();
    // Removes the b at index 1, the whole of run B. The emptied run goes and the two A runs on
    // either side merge into A2.
    EXPECT_TRUE(buffer->Delete());
    EXPECT_STREQ(buffer->Text(), "ac");
    EXPECT_EQ(Runs(*buffer), "A2");
    // Deleting one character before the caret reports an empty range at the new caret, whereas
    // deleting a selection reports the range that was removed.
    EXPECT_EQ(fRecorder.changes, (std::vector<Change>{{1, 1, 1, 1}}));
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), "abc");
    // The merged A2 has to be split again around the restored run, so the undo record must hold
    // the style as well as the character.
    EXPECT_EQ(Runs(*buffer), "A1 B1 A1");
    EXPECT_EQ(Selection(*buffer), std::make_pair(2, 2));

    buffer->SetCaret(0);
    // There is nothing before the caret at 0, so the call fails and the text stays as it is.
    EXPECT_FALSE(buffer->Delete());
    EXPECT_STREQ(buffer->Text(), "abc");

    // The first or last character of a longer run comes back in its own
    // style too, not in its neighbour's.
    for (int32_t caret : {3, 4}) {
        // Run B covers 2..4. A caret at 3 deletes its first character and a caret at 4 its last,
        // and both lie next to an A run whose style could be taken by mistake.
        auto longer = Make("abcdef");
        Restyle(*longer, 2, 4, 1);
        longer->SetCaret(caret);
        ASSERT_TRUE(longer->Delete());
        longer->Undo();
        EXPECT_STREQ(longer->Text(), "abcdef");
        EXPECT_EQ(Runs(*longer), "A2 B2 A2");
    }
}

TEST_F(StyledTextBufferTest, DeletingASelectionKeepsTheRunsAroundItAndUndoBringsItBack) {
    auto buffer = Make("abcdefg");
    Restyle(*buffer, 2, 4, 1);
    Restyle(*buffer, 4, 6, 2);
    EXPECT_EQ(Runs(*buffer), "A2 B2 C2 A1");
    // The selection straddles a run boundary: it takes the last B character and the first C
    // character, so both runs shrink to 1 and neither disappears.
    buffer->Select(3, 5);
    fRecorder.changes.clear();
    EXPECT_TRUE(buffer->Delete());
    EXPECT_STREQ(buffer->Text(), "abcfg");
    EXPECT_EQ(Runs(*buffer), "A2 B1 C1 A1");
    EXPECT_EQ(fRecorder.changes, (std::vector<Change>{{3, 3, 3, 5}}));
    EXPECT_EQ(Selection(*buffer), std::make_pair(3, 3));
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), "abcdefg");
    EXPECT_EQ(Runs(*buffer), "A2 B2 C2 A1");
    buffer->Undo(); // deletes it again
    EXPECT_STREQ(buffer->Text(), "abcfg");

    // Everything deleted leaves one empty run.
    buffer->Select(0, 5);
    EXPECT_TRUE(buffer->Delete());
    EXPECT_STREQ(buffer->Text(), "");
    EXPECT_EQ(buffer->Length(), 0);
    // The run list is not allowed to become empty, since the remaining run carries the style for
    // text typed later.
    EXPECT_EQ(tavik::TotalCount(buffer->FirstRun()), 0);
    EXPECT_EQ(buffer->FirstRun()->next, nullptr);
}

TEST_F(StyledTextBufferTest, AStyleAtTheCaretGoesToTheNextTypedTextUnlessTheCaretMoves) {
    auto buffer = Make("abcd");
    buffer->SetCaret(2);
    fRecorder.changes.clear();
    // With no selection there is nothing to restyle, so the run is cut at the caret and an empty
    // run with the new style is put between the halves.
    EXPECT_TRUE(buffer->ApplyStyle(fStyle[1]));
    EXPECT_EQ(fRecorder.changes, (std::vector<Change>{{2, 2, 2, 2}}));
    EXPECT_EQ(buffer->UndoKind(), StyledTextBuffer::kUndoCaretStyle);
    EXPECT_EQ(Runs(*buffer), "A2 B0 A2"); // not normalised until the next edit
    // The x fills the empty run, which then is an ordinary run, so the y after it continues in
    // style B.
    EXPECT_TRUE(buffer->InsertChar('x'));
    EXPECT_TRUE(buffer->InsertChar('y'));
    EXPECT_STREQ(buffer->Text(), "abxycd");
    EXPECT_EQ(Runs(*buffer), "A2 B2 A2");

    // A second style at the same caret replaces the first (the empty run goes).
    buffer->SetCaret(6);
    ASSERT_TRUE(buffer->ApplyStyle(fStyle[2]));
    ASSERT_TRUE(buffer->ApplyStyle(fStyle[3]));
    // The first pending style would have left C0 here. Replacing it keeps pending styles from
    // piling up.
    EXPECT_EQ(Runs(*buffer), "A2 B2 A2 D0");
    buffer->Undo(); // drops the pending style and records nothing
    EXPECT_EQ(Runs(*buffer), "A2 B2 A2");
    EXPECT_EQ(buffer->UndoKind(), StyledTextBuffer::kUndoNothing);

    buffer->SetCaret(1);
    ASSERT_TRUE(buffer->ApplyStyle(fStyle[2]));
    buffer->SetCaret(5); // moving the caret loses it
    EXPECT_TRUE(buffer->InsertChar('z'));
    EXPECT_STREQ(buffer->Text(), "abxyczd");
    // The z takes style A from the run around offset 5, and the unused C run has gone.
    EXPECT_EQ(Runs(*buffer), "A2 B2 A3");

    // At the very start, and on an empty text.
    buffer->SetCaret(0);
    ASSERT_TRUE(buffer->ApplyStyle(fStyle[3]));
    EXPECT_TRUE(buffer->InsertChar('0'));
    // At offset 0 the pending run becomes the first of the list, so the head that FirstRun returns
    // changes.
    EXPECT_EQ(Runs(*buffer), "D1 A2 B2 A3");
    auto empty = Make(nullptr);
    ASSERT_TRUE(empty->ApplyStyle(fStyle[1]));
    // An empty text has a single empty run, which takes the new style. No second empty run appears
    // beside it.
    EXPECT_EQ(Runs(*empty), "B0");
    EXPECT_TRUE(empty->InsertChar('q'));
    EXPECT_EQ(Runs(*empty), "B1");
}

TEST_F(StyledTextBufferTest, RestylingASelectionIsUndoneAndRedone) {
    auto buffer = Make("abcdef");
    Restyle(*buffer, 0, 2, 1);
    buffer->Select(1, 4);
    fRecorder.changes.clear();
    ASSERT_TRUE(buffer->ApplyStyle(fStyle[2]));
    // The selection 1..4 takes one character from B2 and two from A4, so both are cut and C3 lies
    // between what is left.
    EXPECT_EQ(Runs(*buffer), "B1 C3 A2");
    EXPECT_EQ(fRecorder.changes, (std::vector<Change>{{1, 4, 1, 4}}));
    buffer->Undo();
    EXPECT_EQ(Runs(*buffer), "B2 A4");
    EXPECT_EQ(Selection(*buffer), std::make_pair(1, 4));
    // Undoing the undo puts the new style back, so a restyle can be swapped to and fro like a text
    // edit.
    buffer->Undo();
    EXPECT_EQ(Runs(*buffer), "B1 C3 A2");

    // Runs whose counts do not match the selection are refused.
    StyleRun* wrong = tavik::NewRun(fStyle[3], 2);
    // The list covers 2 characters but the selection 1..4 has 3. A refused list still belongs to
    // the caller, which frees it below.
    EXPECT_FALSE(buffer->ApplyRuns(wrong));
    EXPECT_FALSE(buffer->ApplyRuns(nullptr));
    tavik::FreeRuns(wrong);
    EXPECT_EQ(Runs(*buffer), "B1 C3 A2");
}

TEST_F(StyledTextBufferTest, InsertingWithRunsPlacesThemAtTheCaretWhereverTheCurrentRunLies) {
    // One B and two C characters, 3 in all, to match "XYZ". The same list serves all the cases and
    // is freed once at the end, so the buffer works with copies of it.
    StyleRun* runs = tavik::NewRun(fStyle[1], 1);
    tavik::AppendRun(runs, tavik::NewRun(fStyle[2], 2));
    // One insertion at a caret, with the text and runs expected after it.
    struct Case {
        const char* name;
        int32_t caret;
        bool bySelect; // Select(q, q) makes the run after the caret current
        const char* text;
        const char* runs;
    };
    const Case cases[] = {
        {"middle", 2, false, "abXYZcd", "A2 B1 C2 A2"},
        {"start", 0, false, "XYZabcd", "B1 C2 A4"},
        {"end", 4, false, "abcdXYZ", "A4 B1 C2"},
        {"boundary, run after current", 2, true, "abXYZcd", "A2 B1 C2 D2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = Make("abcd");
        if (c.bySelect) {
            Restyle(*buffer, 2, 4, 3);
            buffer->Select(c.caret, c.caret);
            // The current run starts at the caret here instead of ending there. The new runs must
            // still go in before it, which gives A2 B1 C2 D2.
            EXPECT_EQ(Current(*buffer), "D");
        } else {
            buffer->SetCaret(c.caret);
        }
        fRecorder.changes.clear();
        ASSERT_TRUE(buffer->InsertStringWithRuns("XYZ", runs));
        EXPECT_STREQ(buffer->Text(), c.text);
        EXPECT_EQ(Runs(*buffer), c.runs);
        // The insertion with runs sends one report, whose second pair spans the three new
        // characters.
        EXPECT_EQ(fRecorder.changes, (std::vector<Change>{{c.caret, c.caret, c.caret, c.caret + 3}}));
        // Text inserted with runs is left selected even when there was no selection before.
        EXPECT_EQ(Selection(*buffer), std::make_pair(c.caret, c.caret + 3));
        buffer->Undo();
        EXPECT_STREQ(buffer->Text(), "abcd");
    }

    // Over a selection inside one run: the run is cut in two around the copies.
    auto buffer = Make("abcdef");
    buffer->Select(2, 4);
    fRecorder.changes.clear();
    ASSERT_TRUE(buffer->InsertStringWithRuns("XYZ", runs));
    EXPECT_STREQ(buffer->Text(), "abXYZef");
    EXPECT_EQ(Runs(*buffer), "A2 B1 C2 A2");
    EXPECT_EQ(fRecorder.changes, (std::vector<Change>{{2, 4, 2, 5}}));
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), "abcdef");
    // The copies go and the pieces of the cut run are joined again, so no boundary is left inside
    // A6.
    EXPECT_EQ(Runs(*buffer), "A6");
    EXPECT_EQ(Selection(*buffer), std::make_pair(2, 4));

    // Counts that do not add up to the text are refused.
    EXPECT_FALSE(buffer->InsertStringWithRuns("XY", runs));
    EXPECT_FALSE(buffer->InsertStringWithRuns("XYZ", nullptr));
    EXPECT_STREQ(buffer->Text(), "abcdef");
    tavik::FreeRuns(runs);

    // A typed character with its own style.
    buffer->SetCaret(6);
    EXPECT_TRUE(buffer->InsertCharWithStyle('!', fStyle[3]));
    // The second character has the same style as the first, so it joins that run and gives D2
    // instead of D1 D1.
    EXPECT_TRUE(buffer->InsertCharWithStyle('?', fStyle[3]));
    EXPECT_STREQ(buffer->Text(), "abcdef!?");
    EXPECT_EQ(Runs(*buffer), "A6 D2");
    EXPECT_EQ(Selection(*buffer), std::make_pair(8, 8));
}

TEST_F(StyledTextBufferTest, ReplacingASelectionLeavesTheNewTextSelectedAndUndoesWithItsRuns) {
    auto buffer = Make("hello world");
    Restyle(*buffer, 6, 11, 1);
    // Takes "o wo": two characters of run A and two of run B.
    buffer->Select(4, 8);
    fRecorder.changes.clear();
    ASSERT_TRUE(buffer->InsertString("!"));
    EXPECT_STREQ(buffer->Text(), "hell!rld");
    EXPECT_EQ(Selection(*buffer), std::make_pair(4, 5));
    // The "!" takes the style of the replaced "o", so A has 4 + 1 characters and B keeps the 3 of
    // "rld".
    EXPECT_EQ(Runs(*buffer), "A5 B3");
    EXPECT_EQ(fRecorder.changes, (std::vector<Change>{{4, 5, 4, 5}}));
    EXPECT_EQ(buffer->UndoKind(), StyledTextBuffer::kUndoReplacement);
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), "hello world");
    EXPECT_EQ(Runs(*buffer), "A6 B5");
    // Undoing a replacement selects the restored text again, just as it was before the edit.
    EXPECT_EQ(Selection(*buffer), std::make_pair(4, 8));
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), "hell!rld");

    // Typing over a selection replaces it and the caret follows.
    buffer->Select(0, 4);
    // InsertChar leaves a caret behind the new character, where InsertString leaves the new text
    // selected.
    EXPECT_TRUE(buffer->InsertChar('H'));
    EXPECT_STREQ(buffer->Text(), "H!rld");
    EXPECT_EQ(Selection(*buffer), std::make_pair(1, 1));

    // The copy of the selection's runs covers the selection exactly.
    buffer->Select(1, 3);
    // The selection holds "!" in style A and "r" in style B, so the copy is cut down to one
    // character of each. The caller owns the list and must free it.
    StyleRun* copy = buffer->CopySelectionRuns();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(tavik::TotalCount(copy), 2);
    EXPECT_EQ(copy->count, 1);
    ASSERT_NE(copy->next, nullptr);
    EXPECT_EQ(copy->next->style.font, fStyle[1].font);
    EXPECT_EQ(copy->next->next, nullptr);
    tavik::FreeRuns(copy);
}

TEST_F(StyledTextBufferTest, TheBlockGrowsByWholeStepsUpToTheMaximumLength) {
    // 511 characters and the terminator fill a block of 512 exactly, so the next character forces
    // it to grow.
    const std::string text(511, 'a');
    auto wide = Make(text.c_str(), 4000, 512, StyledTextBuffer::kPointTextGrowStep);
    EXPECT_EQ(wide->Capacity(), 512);
    wide->SetCaret(511);
    ASSERT_TRUE(wide->InsertChar('b'));
    // 513 bytes are needed, and the block grows by 1024 to 1536 instead of by the one missing
    // byte.
    EXPECT_EQ(wide->Capacity(), 1536);
    EXPECT_EQ(wide->Length(), 512);

    auto narrow = Make(text.c_str(), 1000, 512, StyledTextBuffer::kPointTextGrowStep);
    narrow->SetCaret(0);
    ASSERT_TRUE(narrow->InsertString("bb"));
    // 514 bytes are needed. The same growth would give 1536, so the maximum of 1000 caps it.
    EXPECT_EQ(narrow->Capacity(), 1000);
    EXPECT_EQ(narrow->Text(), "bb" + text);
}

TEST_F(StyledTextBufferTest, ListenersAreToldInOrderAndMayLeaveWhileTold) {
    // Unregisters itself from inside the notification, which changes the listener list while the
    // buffer is going through it.
    struct Leaver : tavik::TextStateCallback {
        StyledTextBuffer* buffer = nullptr;
        int calls = 0;
        void TextChanged(int32_t, int32_t, int32_t, int32_t) override {
            ++calls;
            buffer->RemoveListener(this);
        }
    };
    auto buffer = Make("ab");
    Leaver leaver;
    leaver.buffer = buffer.get();
    Recorder after;
    buffer->AddListener(&leaver);
    // Registered behind the leaver, so it would miss the first report if a removal during the loop
    // skipped the next listener.
    buffer->AddListener(&after);
    buffer->SetCaret(2);
    ASSERT_TRUE(buffer->InsertChar('c'));
    ASSERT_TRUE(buffer->InsertChar('d'));
    EXPECT_EQ(leaver.calls, 1);
    // Both edits arrived, so the removal during the first one cost this listener nothing.
    EXPECT_EQ(after.changes.size(), 2u);
    EXPECT_EQ(fRecorder.changes.size(), 2u);
}

TEST_F(StyledTextBufferTest, DoubleByteCharactersAreNeverCut) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // "a", a two-byte character, "b", another two-byte character.
    const char* text = "a\x82\xa0"
                       "b\x88\xe0";
    auto buffer = Make(text);
    buffer->SetCaret(2); // inside the first character: moves to its start
    EXPECT_EQ(Selection(*buffer), std::make_pair(1, 1));
    // The start moves back from 2 to 1 and the end forward from 5 to 6, so a selection grows to
    // whole characters and does not shrink.
    buffer->Select(2, 5); // both ends inside characters: the whole characters
    EXPECT_EQ(Selection(*buffer), std::make_pair(1, 6));

    // Deleting before the caret takes the whole character, and undo puts it back.
    buffer->SetCaret(3);
    fRecorder.changes.clear();
    ASSERT_TRUE(buffer->Delete());
    EXPECT_STREQ(buffer->Text(), "ab\x88\xe0");
    EXPECT_EQ(Selection(*buffer), std::make_pair(1, 1));
    // Two bytes were removed, yet the report has the same form as for a single-byte character: the
    // new caret four times.
    EXPECT_EQ(fRecorder.changes, (std::vector<Change>{{1, 1, 1, 1}}));
    buffer->Undo();
    EXPECT_STREQ(buffer->Text(), text);
    EXPECT_EQ(Selection(*buffer), std::make_pair(3, 3));

    // A restyle of a range whose end lies inside a character covers it whole.
    buffer->Select(0, 2);
    ASSERT_TRUE(buffer->ApplyStyle(fStyle[1]));
    // The selection 0..2 ends inside the character at 1..3 and is widened to 0..3, so the run
    // boundary does not fall between its two bytes.
    EXPECT_EQ(Runs(*buffer), "B3 A3");

    // A typed lead byte waits for its second byte; both go in together.
    buffer->SetCaret(6);
    fRecorder.changes.clear();
    // The lead byte is accepted, so the call returns true, but the text, the length and the
    // listeners see nothing yet.
    EXPECT_TRUE(buffer->InsertChar('\x83'));
    EXPECT_EQ(buffer->Length(), 6);
    EXPECT_TRUE(fRecorder.changes.empty());
    EXPECT_TRUE(buffer->InsertChar('\x40'));
    EXPECT_EQ(std::string(buffer->Text()), std::string(text) + "\x83\x40");
    EXPECT_EQ(Selection(*buffer), std::make_pair(8, 8));
    // One report covers both bytes, 6..8, so a listener is not told of half a character.
    EXPECT_EQ(fRecorder.changes, (std::vector<Change>{{8, 8, 6, 8}}));
    // A zero byte would end the C string early and put Length at odds with the text.
    EXPECT_FALSE(buffer->InsertChar('\0'));
    EXPECT_EQ(buffer->Length(), 8);

    // A text cut to the maximum length keeps its last character whole.
    auto cut = Make(text, 6); // room for 5 bytes: "a", a character, "b", not half of the last one
    // Five bytes would end after the lead byte at 4, so the cut moves back to 4 and leaves one
    // byte of the room unused.
    EXPECT_STREQ(cut->Text(), "a\x82\xa0"
                              "b");
}

TEST_F(StyledTextBufferTest, RandomEditsKeepTheInvariantsAndEveryUndoRestoresTheTextAndItsStyles) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // Single-byte, double-byte and mixed pieces and a newline. The empty piece stands last so that
    // pick(5) can leave it out.
    const char* pieces[] = {"a", "xyz", "\x82\xa0", "q\x88\xe0r", "\n", ""};
    // Fixed seeds make a failure repeatable from the trace. The starting text has 6 + 2 + 5 = 13
    // bytes, so the even seeds, with a maximum of 14, begin with a full buffer.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Gives 0 to n - 1, so n must not be 0. A plain remainder yields the same sequence with
        // every standard library, which the standard distributions do not promise.
        auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        // A tight maximum length on every other run, so that edits are refused too.
        auto buffer = Make("start \x82\xa0 text", seed % 2 == 0 ? 14 : 60);
        // The runs as they read once normalised (a pending caret style aside).
        auto normalised = [&](const StyledTextBuffer& b) {
            // Works on a copy, so a pending empty run in the buffer under test is not removed by
            // looking at it.
            StyleRun* copy = tavik::CopyRuns(b.FirstRun());
            StyleRun* current = nullptr;
            tavik::NormalizeRunList(copy, current);
            std::string out;
            for (const StyleRun* run = copy; run != nullptr; run = run->next) {
                out += std::to_string(reinterpret_cast<const char*>(run->style.font) - fFonts.storage.data()) + ":" +
                       std::to_string(run->count) + " ";
            }
            tavik::FreeRuns(copy);
            return out;
        };
        // The invariants that hold after each operation, refused ones included. A failed ASSERT
        // leaves the lambda only, and the random steps continue.
        auto check = [&](const StyledTextBuffer& b) {
            ASSERT_EQ(static_cast<int32_t>(std::strlen(b.Text())), b.Length());
            ASSERT_LT(b.Length(), b.MaximumLength());
            ASSERT_EQ(tavik::TotalCount(b.FirstRun()), b.Length());
            ASSERT_LE(0, b.SelectionStart());
            ASSERT_LE(b.SelectionStart(), b.SelectionEnd());
            ASSERT_LE(b.SelectionEnd(), b.Length());
            // Run boundaries and the selection's ends are character starts.
            std::vector<int32_t> starts;
            const std::string_view text(b.Text(), static_cast<size_t>(b.Length()));
            // The end of the text counts as a start too. CharNext is not called there; the step to
            // i + 1 ends the loop.
            for (size_t i = 0; i <= text.size(); i = i < text.size() ? plat::CharNext(text, i) : i + 1) {
                starts.push_back(static_cast<int32_t>(i));
            }
            auto isStart = [&](int32_t i) { return std::find(starts.begin(), starts.end(), i) != starts.end(); };
            EXPECT_TRUE(isStart(b.SelectionStart()));
            EXPECT_TRUE(isStart(b.SelectionEnd()));
            // The current run must be one of the linked runs. A pointer left on a freed or
            // unlinked run after a merge would not be found.
            bool currentFound = false;
            int32_t at = 0;
            for (const StyleRun* run = b.FirstRun(); run != nullptr; run = run->next) {
                // Here at is the offset where the run starts. An empty run at the end starts at
                // the text's length, which is in the list.
                ASSERT_TRUE(isStart(at)) << at;
                currentFound = currentFound || run == b.CurrentRun();
                at += run->count;
            }
            EXPECT_TRUE(currentFound);
        };
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
            const std::string textBefore = buffer->Text();
            const std::string runsBefore = normalised(*buffer);
            // True when this step changed something that one undo takes back and a second redoes.
            // Refused edits, caret moves and undo steps leave it false.
            bool edited = false;
            const int32_t length = buffer->Length();
            const int32_t operation = pick(9);
            SCOPED_TRACE("operation " + std::to_string(operation) + " at " +
                         std::to_string(buffer->SelectionStart()) + ".." + std::to_string(buffer->SelectionEnd()));
            switch (operation) {
            case 0:
                // Offsets run from 0 to the length inclusive and may fall inside a double-byte
                // character, which the buffer has to correct.
                buffer->SetCaret(pick(length + 1));
                break;
            case 1:
                // The two ends are picked independently and may come in reverse order; check then
                // requires start <= end.
                buffer->Select(pick(length + 1), pick(length + 1));
                break;
            case 2: {
                // An empty string at a caret changes nothing and leaves the
                // record of the edit before it.
                const char* piece = pieces[pick(6)];
                const bool nothing = *piece == '\0' && buffer->SelectionStart() == buffer->SelectionEnd();
                edited = buffer->InsertString(piece) && !nothing;
                EXPECT_TRUE(!nothing || (buffer->Text() == textBefore && normalised(*buffer) == runsBefore));
                break;
            }
            case 3:
                edited = buffer->InsertChar("b\n"[pick(2)]);
                break;
            case 4:
            case 5:
                // Deletion has two of the nine operations, against one each for the other edits.
                edited = buffer->Delete();
                break;
            case 6: {
                const char* piece = pieces[pick(5)];
                // The single run must cover the piece's bytes exactly or the insertion is refused.
                // It is freed here whether or not the insertion succeeded.
                StyleRun* runs = tavik::NewRun(fStyle[pick(4)], static_cast<int32_t>(std::strlen(piece)));
                edited = buffer->InsertStringWithRuns(piece, runs);
                tavik::FreeRuns(runs);
                break;
            }
            case 7:
                // A style at a mere caret is left out because undoing it drops the pending run and
                // records nothing, so there would be no redo to compare.
                edited = buffer->ApplyStyle(fStyle[pick(4)]) && buffer->SelectionStart() != buffer->SelectionEnd();
                break;
            default:
                buffer->Undo();
                break;
            }
            check(*buffer);
            // Without an undo record the round trip below would have nothing to swap.
            if (!edited || buffer->UndoKind() == StyledTextBuffer::kUndoNothing) {
                continue;
            }
            const std::string textAfter = buffer->Text();
            const std::string runsAfter = normalised(*buffer);
            // The first undo must bring back the state before the step, and the second the state
            // after it. The buffer thus ends as the edit left it, and the next step builds on
            // that.
            buffer->Undo();
            check(*buffer);
            EXPECT_EQ(buffer->Text(), textBefore);
            if (!textBefore.empty()) { // an empty text keeps the style of what was taken out
                EXPECT_EQ(normalised(*buffer), runsBefore);
            }
            buffer->Undo();
            check(*buffer);
            EXPECT_EQ(buffer->Text(), textAfter);
            EXPECT_EQ(normalised(*buffer), runsAfter);
        }
    }
}

} // namespace

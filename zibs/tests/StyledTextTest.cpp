/*
 * Checks a styled text, which is a byte buffer together with a linked list of runs that count
 * characters and bytes and carry a style. In the table tests Make builds a text from a short
 * notation, one operation is applied, Runs writes the result in the same notation, and ExpectSound
 * checks that buffer and runs still agree. Tag styles of one letter serve where just the equality
 * of styles matters. The last two tests switch to a Japanese code page, where a character may take
 * two bytes, and the final one drives the text through the edit engine and its undo.
 */
#include "zibs/text/TSMStyledText.h"

#include "engine/MMStageEvent.h"
#include "platform/CodePage.h"
#include "zibs/TSMTextEditor.h"
#include "zibs/tests/TagStyle.h"
#include "zibs/text/StyleInformation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using zibs::StyleInfoBase;
using zibs::StyleInformation;
using zibs::StyleRunCursor;
using zibs::TSMStyledText;
using zibs::TSMStyleRun;

using zibs::testtag::SetTag;
using zibs::testtag::TagOf;
using zibs::testtag::TagStyle;

// "ab:A cde:B" makes abcde with runs ab in style A and cde in style B.
std::unique_ptr<TSMStyledText> Make(const std::string& runs, uint32_t capacity = 64, uint32_t maximum = 256) {
    // A null style is accepted here because no text comes with it. If the creation is refused, the
    // loop is skipped and the caller gets null.
    auto text = TSMStyledText::Create(nullptr, nullptr, capacity, 8, maximum);
    size_t at = 0;
    while (text != nullptr && at < runs.size()) {
        size_t end = runs.find(' ', at);
        if (end == std::string::npos) {
            end = runs.size();
        }
        const std::string part = runs.substr(at, end - at);
        // The last colon counts, so the characters of a run may include a colon, but not a blank,
        // which ends the part. In ab:A the colon is at 2 and the tag at 3.
        const size_t colon = part.rfind(':');
        const TagStyle style(part[colon + 1]);
        // Insertion at the end joins an equal style before it, so neighbouring parts of the
        // notation need different tags to become separate runs.
        if (!text->InsertText(text->CharacterCount(), part.substr(0, colon).c_str(), style)) {
            return nullptr;
        }
        at = end + 1;
    }
    return text;
}

// The runs written as Make takes them, each run's characters by the bytes
// its count covers.
std::string Runs(const TSMStyledText& text) {
    std::string runs;
    int32_t byte = 0;
    for (const TSMStyleRun* run = text.FirstRun(); run != nullptr; run = run->Next()) {
        if (!runs.empty()) {
            runs += ' ';
        }
        // The characters are cut out by adding up the byte counts, so a wrong count in one run
        // shows as shifted text in the runs after it. Equal neighbours are written separately,
        // which makes an unmerged split visible.
        runs += std::string(text.Text() + byte, static_cast<size_t>(run->Bytes())) + ':' + TagOf(run->Style());
        byte += run->Bytes();
    }
    return runs;
}

// The invariants every operation keeps: counts add up, characters agree
// with bytes in each run, no empty run, no equal neighbours, the
// terminator in place.
void ExpectSound(const TSMStyledText& text) {
    int32_t characters = 0;
    int32_t bytes = 0;
    const TSMStyleRun* previous = nullptr;
    for (const TSMStyleRun* run = text.FirstRun(); run != nullptr; run = run->Next()) {
        EXPECT_GT(run->Characters(), 0);
        // The run's bytes are copied into a string of their own because CountChars reads up to a
        // terminator. A run boundary in the middle of a two-byte character would show up here as a
        // wrong count.
        EXPECT_EQ(TSMStyledText::CountChars(std::string(text.Text() + bytes, run->Bytes()).c_str()),
                  run->Characters());
        if (previous != nullptr) {
            // This rule does not hold between SplitAt and MergeRuns, so the function cannot be
            // used on a text in that state.
            EXPECT_FALSE(previous->Style()->IsEqual(*run->Style())) << "equal neighbours";
            EXPECT_EQ(run->Previous(), previous);
        }
        characters += run->Characters();
        bytes += run->Bytes();
        previous = run;
    }
    EXPECT_EQ(characters, text.CharacterCount());
    EXPECT_EQ(bytes, text.ByteLength());
    EXPECT_EQ(text.Text()[text.ByteLength()], '\0');
    // The comparison is strict because the terminator takes one byte of the capacity: three bytes
    // of text need a capacity of at least 4.
    EXPECT_LT(static_cast<uint32_t>(text.ByteLength()), text.Capacity());
}

class MakeBold : public zibs::TSMStyleChange {
public:
    // The cast is not checked, so this change may be applied only to texts whose runs carry
    // StyleInformation, not to those with tag styles.
    void Apply(StyleInfoBase& style) override { static_cast<StyleInformation&>(style).SetBold(true); }
};

class StyledTextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern)); }
    // Some tests switch to the Japanese code page. Setting it back here works after a failed
    // assertion too, because gtest still calls TearDown then.
    void TearDown() override { plat::SetActiveCodePage(plat::kCodePageWestern); }
};

TEST_F(StyledTextTest, InsertingTextSplitsAndMergesRuns) {
    struct Case {
        const char* runs;
        // Counted in characters, from 0 up to the count, which appends. At 1 in abc:A, xy in style
        // B splits the run into a and bc, while xy in style A just lengthens it. Between two runs
        // the new text joins whichever neighbour has an equal style.
        int32_t at;
        const char* string;
        char style;
        bool answer;
        const char* after;
    } cases[] = {
        {"abc:A", 1, "xy", 'B', true, "a:A xy:B bc:A"},
        {"abc:A", 1, "xy", 'A', true, "axybc:A"},
        {"abc:A", 0, "x", 'B', true, "x:B abc:A"},
        {"abc:A", 3, "x", 'B', true, "abc:A x:B"},
        {"ab:A cd:B", 2, "x", 'A', true, "abx:A cd:B"}, // joins the run before
        {"ab:A cd:B", 2, "x", 'B', true, "ab:A xcd:B"}, // joins the run after
        {"ab:A cd:B", 1, "x", 'B', true, "a:A x:B b:A cd:B"},
        {"abc:A", 4, "x", 'B', false, "abc:A"},
        {"abc:A", -1, "x", 'B', false, "abc:A"},
        {"abc:A", 1, "", 'B', false, "abc:A"},
        {"", 0, "new", 'C', true, "new:C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.runs << " + " << c.string << " at " << c.at);
        auto text = Make(c.runs);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->InsertText(c.at, c.string, TagStyle(c.style)), c.answer);
        // For a refused insertion the expected runs are those the text started with, so a run
        // split before the refusal would be noticed.
        EXPECT_EQ(Runs(*text), c.after);
        ExpectSound(*text);
    }
    // The text's own characters cannot be inserted into it.
    auto text = Make("abc:A");
    // The pointer leads into the text's own buffer. Making room would shift or move the very bytes
    // that are still to be copied.
    EXPECT_FALSE(text->InsertText(0, text->Text() + 1, TagStyle('B')));
    EXPECT_EQ(Runs(*text), "abc:A");
}

TEST_F(StyledTextTest, DeletingRemovesCharactersWithTheirRuns) {
    struct Case {
        const char* runs;
        // The first character and the number of characters. The start must lie before the end of
        // the text, even when the number is 0, and a range that reaches past the end is refused as
        // a whole, not cut short.
        int32_t a, n;
        bool answer;
        const char* after;
    } cases[] = {
        {"abcdef:A", 0, 3, true, "def:A"},
        {"ab:A cd:B ef:A", 2, 2, true, "abef:A"}, // the neighbours join
        {"ab:A cd:B ef:C", 1, 4, true, "a:A f:C"},
        {"ab:A cd:B ef:C", 1, 2, true, "a:A d:B ef:C"},
        {"ab:A cd:B ef:C", 0, 6, true, ""},
        {"ab:A cd:B ef:C", 3, 3, true, "ab:A c:B"},
        {"ab:A cd:B ef:C", 2, 0, true, "ab:A cd:B ef:C"},
        {"abcdef:A", 6, 0, false, "abcdef:A"}, // the end cannot be deleted from
        {"abcdef:A", 2, 5, false, "abcdef:A"},
        {"abcdef:A", -1, 1, false, "abcdef:A"},
        {"abcdef:A", 1, -1, false, "abcdef:A"},
        {"", 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.runs << " - (" << c.a << ", " << c.n << ")");
        auto text = Make(c.runs);
        ASSERT_NE(text, nullptr);
        // Deleting 4 characters from 1 in ab:A cd:B ef:C takes b, the whole middle run and e,
        // which leaves a:A f:C. When the runs left on both sides are equal, they become one.
        EXPECT_EQ(text->DeleteText(c.a, c.n), c.answer);
        EXPECT_EQ(Runs(*text), c.after);
        ExpectSound(*text);
    }
}

TEST_F(StyledTextTest, InsertingStyledTextKeepsItsStyles) {
    struct Row {
        const char* runs;
        int32_t at;
        const char* other;
        bool answer;
        const char* after;
    } rows[] = {
        {"abc:A", 1, "x:A y:B", true, "ax:A y:B bc:A"},
        {"abc:A", 0, "x:C y:B", true, "x:C y:B abc:A"},
        {"abc:A", 3, "x:A y:B", true, "abcx:A y:B"},
        {"ab:A cd:B", 2, "x:B y:A", true, "ab:A x:B y:A cd:B"},
        {"ab:A cd:B", 2, "x:A y:B", true, "abx:A ycd:B"},
        {"abc:A", 1, "xy:B", true, "a:A xy:B bc:A"}, // one run: plain insertion
        {"abc:A", 1, "", true, "abc:A"},
        {"abc:A", 4, "x:A y:B", false, "abc:A"},
        {"", 0, "x:A y:B", true, "x:A y:B"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.runs << " + " << r.other << " at " << r.at);
        auto text = Make(r.runs);
        auto other = Make(r.other);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(other, nullptr);
        // Both ends of the inserted text can join. With x:A y:B put at 2 into ab:A cd:B, x goes to
        // the run before and y to the run after, so still just two runs remain.
        EXPECT_EQ(text->InsertStyledText(r.at, *other), r.answer);
        EXPECT_EQ(Runs(*text), r.after);
        ExpectSound(*text);
        EXPECT_EQ(Runs(*other), Runs(*Make(r.other))) << "the other text stays";
    }
    auto text = Make("ab:A cd:B");
    EXPECT_FALSE(text->InsertStyledText(1, *text)) << "a text into itself";
    EXPECT_EQ(Runs(*text), "ab:A cd:B");
    // The buffer grows for the insertion, and refuses past the maximum.
    auto small = Make("ab:A", 4, 5);
    auto other = Make("x:B y:C");
    EXPECT_TRUE(small->InsertStyledText(1, *other)); // 4 bytes and the terminator
    EXPECT_EQ(Runs(*small), "a:A x:B y:C b:A");
    // The text now fills its maximum: 4 bytes and the terminator make 5. Two more bytes do not
    // fit, and the refusal must leave neither a split run nor part of the other text behind.
    EXPECT_FALSE(small->InsertStyledText(1, *other));
    EXPECT_EQ(Runs(*small), "a:A x:B y:C b:A");
    ExpectSound(*small);
}

TEST_F(StyledTextTest, CopyingARangeCopiesItsRuns) {
    struct Case {
        const char* runs;
        int32_t a, n;
        bool answer;
        const char* copy;
    } cases[] = {
        {"ab:A cde:B", 1, 3, true, "b:A cd:B"},
        {"ab:A cde:B", 0, 5, true, "ab:A cde:B"},
        {"ab:A cde:B", 2, 3, true, "cde:B"},
        {"ab:A cd:B ef:C", 1, 4, true, "b:A cd:B e:C"},
        {"ab:A cde:B", 3, 1, true, "d:B"},
        {"ab:A cde:B", 2, 0, true, ""},
        {"ab:A cde:B", 3, 3, false, ""},
        {"ab:A cde:B", 5, 1, false, ""},
        {"ab:A cde:B", -1, 2, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.runs << " [" << c.a << ", " << c.n << ")");
        auto text = Make(c.runs);
        // The destination starts with other content to show that it is replaced. A refused range
        // empties it too, so a caller cannot count on the old text after a failure.
        auto destination = Make("old:Z");
        EXPECT_EQ(text->CopyRangeInto(*destination, c.a, c.n), c.answer);
        EXPECT_EQ(Runs(*destination), c.copy);
        EXPECT_EQ(Runs(*text), c.runs) << "the source stays";
        ExpectSound(*destination);
    }
    auto text = Make("ab:A cde:B");
    // As its own destination the text must stay as it is, although a refused range empties a
    // separate destination.
    EXPECT_FALSE(text->CopyRangeInto(*text, 0, 2));
    EXPECT_EQ(Runs(*text), "ab:A cde:B");
    auto tight = Make("", 1, 3); // room for 2 bytes at most
    // Three characters and the terminator need 4 bytes, one more than the maximum of 3. The two
    // characters copied below need exactly 3, so the buffer grows from 1 to fit them.
    EXPECT_FALSE(text->CopyRangeInto(*tight, 0, 3));
    EXPECT_EQ(tight->CharacterCount(), 0);
    EXPECT_TRUE(text->CopyRangeInto(*tight, 1, 2));
    EXPECT_EQ(Runs(*tight), "b:A c:B");
}

TEST_F(StyledTextTest, StyleChangesOfARangeSplitAndMerge) {
    // With the real style: characters 2 and 3 of abcdef made bold.
    const StyleInformation plain(MMColor::MMColorFromRGB(0, 0, 0), "DejaVu Sans", 12, 0, false, false, false);
    auto text = TSMStyledText::Create("abcdef", &plain, 8, 8, 64);
    ASSERT_NE(text, nullptr);
    MakeBold bold;
    // The second pass makes an already bold range bold again. It must end with the same three
    // runs, so the pieces made for the change may not stay split.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(text->ApplyToRange(bold, 2, 2));
        ASSERT_EQ(text->RunCount(), 3) << "pass " << pass;
        const TSMStyleRun* middle = text->FirstRun()->Next();
        EXPECT_EQ(middle->Characters(), 2);
        EXPECT_TRUE(static_cast<const StyleInformation*>(middle->Style())->Bold());
        EXPECT_FALSE(static_cast<const StyleInformation*>(text->FirstRun()->Style())->Bold());
        ExpectSound(*text);
    }
    // Now the plain parts become bold as well, all the runs are equal, and they merge into one.
    EXPECT_TRUE(text->ApplyToRange(bold, 0, 6));
    EXPECT_EQ(text->RunCount(), 1);

    struct Case {
        const char* runs;
        // A range of 0 characters at the very end is accepted here, whereas DeleteText refuses it.
        // A range that reaches past the end is refused without changing any style.
        int32_t a, n;
        char tag;
        bool answer;
        const char* after;
    } cases[] = {
        {"abcdef:A", 0, 2, 'B', true, "ab:B cdef:A"},
        {"abcdef:A", 4, 2, 'B', true, "abcd:A ef:B"},
        {"ab:A cd:B ef:A", 1, 4, 'A', true, "abcdef:A"},
        {"ab:A cd:B ef:C", 1, 4, 'D', true, "a:A bcde:D f:C"},
        {"abcdef:A", 3, 0, 'B', true, "abcdef:A"},
        {"abcdef:A", 6, 0, 'B', true, "abcdef:A"},
        {"abcdef:A", 4, 3, 'B', false, "abcdef:A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.runs << " [" << c.a << ", " << c.n << ") " << c.tag);
        auto tagged = Make(c.runs);
        SetTag change(c.tag);
        // For the range 1, 4 in ab:A cd:B ef:C the outer runs are split at 1 and 5. The pieces b,
        // cd and e all get D and then merge into bcde:D.
        EXPECT_EQ(tagged->ApplyToRange(change, c.a, c.n), c.answer);
        EXPECT_EQ(Runs(*tagged), c.after);
        ExpectSound(*tagged);
    }
}

TEST_F(StyledTextTest, SplittingMergingStylesAndCopies) {
    auto text = Make("abcd:A ef:B");
    // SplitAt leaves equal runs side by side, so that a caller can change one of them before
    // MergeRuns joins what is still equal.
    EXPECT_TRUE(text->SplitAt(2));
    EXPECT_EQ(Runs(*text), "ab:A cd:A ef:B"); // equal neighbours until merged
    EXPECT_TRUE(text->SplitAt(4));             // a run begins there already
    EXPECT_TRUE(text->SplitAt(0));
    EXPECT_TRUE(text->SplitAt(6));
    EXPECT_FALSE(text->SplitAt(7));
    EXPECT_FALSE(text->SplitAt(-1));
    // The text had two runs. The split at 2 added one, and those at 4, 0 and 6 succeeded without
    // adding any, because a boundary was already there.
    EXPECT_EQ(text->RunCount(), 3);
    text->MergeRuns();
    EXPECT_EQ(Runs(*text), "abcd:A ef:B");

    EXPECT_EQ(TagOf(text->StyleAt(3)), 'A');
    EXPECT_EQ(TagOf(text->StyleAt(4)), 'B');
    // StyleAt wants a character at the position, so the end has no style. StyleBefore takes the
    // character in front of the position and uses the first run at 0, so it has an answer wherever
    // the text is not empty.
    EXPECT_EQ(text->StyleAt(6), nullptr);
    EXPECT_EQ(text->StyleAt(-1), nullptr);
    EXPECT_EQ(TagOf(text->StyleBefore(0)), 'A');
    EXPECT_EQ(TagOf(text->StyleBefore(4)), 'A');
    EXPECT_EQ(TagOf(text->StyleBefore(6)), 'B');
    EXPECT_EQ(Make("")->StyleBefore(0), nullptr);
    EXPECT_EQ(text->ClampCount(9), 6);
    EXPECT_EQ(text->ClampCount(2), 2);

    // A duplicate is equal and independent: its own buffer and styles.
    auto copy = text->Duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Runs(*copy), "abcd:A ef:B");
    EXPECT_EQ(copy->Capacity(), text->Capacity());
    EXPECT_NE(copy->Text(), text->Text());
    EXPECT_NE(copy->FirstRun()->Style(), text->FirstRun()->Style());
    EXPECT_TRUE(copy->DeleteText(0, 5));
    EXPECT_EQ(Runs(*text), "abcd:A ef:B");

    const uint32_t capacity = text->Capacity();
    text->Clear();
    EXPECT_EQ(text->CharacterCount(), 0);
    EXPECT_EQ(text->FirstRun(), nullptr);
    EXPECT_EQ(text->Capacity(), capacity);
    // Free room is the capacity less the bytes in use and less the terminator, so one byte is
    // missing even when the text is empty.
    EXPECT_EQ(text->FreeRoom(), static_cast<int32_t>(capacity) - 1);
    ExpectSound(*text);

    // Raw bytes leave the runs to the caller and never grow the buffer.
    auto raw = Make("ab:A", 4, 64);
    EXPECT_FALSE(raw->InsertBytes(0, nullptr, 1, 1));
    EXPECT_TRUE(raw->InsertBytes(0, "x", 0, 0));
    EXPECT_FALSE(raw->InsertBytes(3, "x", 1, 1));
    // The buffer now holds axb and the terminator, which fills its 4 bytes. The next insertion is
    // therefore refused, although the maximum of 64 would let the text grow.
    EXPECT_TRUE(raw->InsertBytes(1, "x", 1, 1));
    EXPECT_STREQ(raw->Text(), "axb");
    EXPECT_FALSE(raw->InsertBytes(0, "y", 1, 1)) << "full";

    // Creation limits.
    const TagStyle a('A');
    // Text without a style is refused, since its characters could not be given a run.
    EXPECT_EQ(TSMStyledText::Create("abc", nullptr, 8, 8, 8), nullptr);
    EXPECT_EQ(TSMStyledText::Create("abc", &a, 8, 8, 7), nullptr);
    // Eight characters need 9 bytes with the terminator, one more than the maximum.
    EXPECT_EQ(TSMStyledText::Create("abcdefgh", &a, 4, 8, 8), nullptr);
    auto made = TSMStyledText::Create("abc", &a, 2, 8, 8);
    ASSERT_NE(made, nullptr);
    // The requested 2 is too small for abc, so the capacity is raised to the 4 bytes that the text
    // and its terminator take.
    EXPECT_EQ(made->Capacity(), 4u);
    EXPECT_EQ(made->FreeRoom(), 0);
    EXPECT_NE(TSMStyledText::CreateUndoBuffer(16, 64, 8), nullptr);
    // The maximum is the second argument here, not the last as in Create. An initial size of 16
    // above a maximum of 8 is refused.
    EXPECT_EQ(TSMStyledText::CreateUndoBuffer(16, 8, 8), nullptr);
}

TEST_F(StyledTextTest, DoubleByteCharactersAreNeverCut) {
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    // a b [82 a0] c [82 a2]: five characters in seven bytes.
    auto text = Make("ab\x82\xa0:A c\x82\xa2:B");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->CharacterCount(), 5);
    EXPECT_EQ(text->ByteLength(), 7);
    EXPECT_EQ(text->ByteOffset(2), 2);
    // CharEnd gives the last byte of the character, not the one after it: character 2 takes bytes
    // 2 and 3. For a single byte it equals the offset.
    EXPECT_EQ(text->CharEnd(2), 3);
    EXPECT_EQ(text->CharEnd(1), 1);
    EXPECT_EQ(text->RangeByteLength(2, 1), 2);
    // The bytes of b, the two-byte character, c and the other two-byte character: 1 + 2 + 1 + 2 =
    // 6.
    EXPECT_EQ(text->RangeByteLength(1, 4), 6);
    EXPECT_EQ(text->RangeByteLength(1, 0), 0);
    EXPECT_EQ(text->ByteOffset(5), 7);
    // Position 5 is the end and gives the length, 7. Beyond it the answer is 0, which is also the
    // offset of the first character, so the answer alone does not tell a bad position.
    EXPECT_EQ(text->ByteOffset(6), 0);

    // The literal is divided because c is a hexadecimal digit, and without the break it would be
    // read as part of the escape before it.
    EXPECT_EQ(TSMStyledText::CountChars("ab\x82\xa0" "c"), 4);
    EXPECT_EQ(TSMStyledText::CountChars(nullptr), 0);
    EXPECT_EQ(TSMStyledText::BytesOfChars("ab\x82\xa0" "c", 3), 4);
    EXPECT_EQ(TSMStyledText::BytesOfChars("ab\x82\xa0" "c", 5), 0);
    EXPECT_EQ(TSMStyledText::BytesOfChars(nullptr, 1), 0);
    // The lone first byte would pair with the a that follows it in the text, so the whole string
    // is refused, including the x.
    EXPECT_FALSE(text->InsertText(0, "x\x82", TagStyle('A'))) << "half a character";

    StyleRunCursor cursor(text.get());
    cursor.SeekToByte(3); // the second byte of the double-byte character
    EXPECT_EQ(cursor.CharacterIndex(), 2);
    EXPECT_EQ(cursor.ByteOffset(), 2);
    EXPECT_EQ(cursor.GetByteWidth(), 2);
    bool newRun = true;
    // The step goes from byte 2 over both bytes to c at byte 4, where the second run starts, so
    // the flag is set.
    EXPECT_TRUE(cursor.NextChar(&newRun));
    EXPECT_TRUE(newRun);
    EXPECT_EQ(TagOf(cursor.GetStyle()), 'B');
    EXPECT_EQ(*cursor.CurrentChar(), 'c');
    EXPECT_TRUE(cursor.NextChar(&newRun));
    EXPECT_FALSE(newRun);
    // The current character is included: the cursor stands on the last one, which takes two bytes.
    EXPECT_EQ(cursor.RemainingBytesInRun(), 2);
    EXPECT_FALSE(cursor.NextChar(&newRun));
    EXPECT_FALSE(cursor.IsValid());
    EXPECT_EQ(cursor.GetStyle(), nullptr);

    // Ranges over double-byte characters take both bytes.
    auto copy = Make("");
    EXPECT_TRUE(text->CopyRangeInto(*copy, 2, 2));
    EXPECT_EQ(Runs(*copy), "\x82\xa0:A c:B");
    EXPECT_TRUE(text->DeleteText(1, 2));
    EXPECT_EQ(Runs(*text), "a:A c\x82\xa2:B");
    EXPECT_TRUE(text->InsertStyledText(1, *copy));
    // The inserted text joins at both ends: its two-byte character goes to the a in style A, and
    // its c to the c in style B.
    EXPECT_EQ(Runs(*text), "a\x82\xa0:A cc\x82\xa2:B");
    ExpectSound(*text);
}

TEST_F(StyledTextTest, TheEditEngineUndoesOnTheRealText) {
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    const StyleInformation plain(MMColor::MMColorFromRGB(0, 0, 0), "DejaVu Sans", 12, 0, false, false, false);
    auto editor = zibs::TSMTextEditor::CreateWithText(8, 64, "ab\x82\xa0" "cd", &plain, 16);
    ASSERT_NE(editor, nullptr);
    // This refers to the editor's own text, so the checks below see each edit and each undo
    // without fetching it again.
    const TSMStyledText& text = editor->Text();
    auto boldRuns = [&] {
        std::string runs;
        for (const TSMStyleRun* run = text.FirstRun(); run != nullptr; run = run->Next()) {
            // One letter for each character, not for each byte or run, so a two-byte character
            // gives one letter. Equal neighbours cannot be seen in the result, which is why the
            // run count is checked beside it.
            runs.append(static_cast<size_t>(run->Characters()),
                        static_cast<const StyleInformation*>(run->Style())->Bold() ? 'B' : 'n');
        }
        return runs;
    };

    MakeBold bold;
    editor->SetSelection(1, 3);
    EXPECT_TRUE(editor->ApplyStyleChange(bold));
    EXPECT_EQ(boldRuns(), "nBBnn");
    EXPECT_EQ(text.RunCount(), 3);
    EXPECT_TRUE(static_cast<const StyleInformation*>(editor->CurrentStyle())->Bold());
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(boldRuns(), "nnnnn");
    EXPECT_EQ(text.RunCount(), 1) << "the restored range joins its neighbours";
    // A second undo in a row takes back the first one, so the bold range returns.
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(boldRuns(), "nBBnn");

    // Typing a double-byte character over the bold range, then undoing it.
    ::MMKeyEvent wide;
    // The two bytes of one character arrive in a single key event, so they are inserted together
    // and count as one character.
    wide.fCharacter = 0x82;
    wide.fSecondCharacter = 0xa2;
    editor->SetSelection(1, 3);
    EXPECT_TRUE(editor->InsertKey(wide));
    EXPECT_STREQ(text.Text(), "a\x82\xa2" "cd");
    EXPECT_EQ(boldRuns(), "nBnn"); // typed in the current (bold) style
    // A byte offset, not a character position: one byte for a and two for the typed character.
    EXPECT_EQ(editor->StartOffset(), 3);
    EXPECT_TRUE(editor->Undo());
    EXPECT_STREQ(text.Text(), "ab\x82\xa0" "cd");
    EXPECT_EQ(boldRuns(), "nBBnn");
    EXPECT_EQ(editor->SelectionStart(), 1);
    EXPECT_EQ(editor->SelectionEnd(), 3);
    // The undo selects the restored characters 1 and 2 again. Their end in bytes is 1 + 1 + 2 = 4,
    // one more than the character position 3.
    EXPECT_EQ(editor->EndOffset(), 4);
    ExpectSound(text);
    // What the undo took out is kept as a styled text of its own, so the same rules have to hold
    // there.
    ExpectSound(editor->RedoBuffer().Text());
}

} // namespace

#include "zibs/TSMTextEditor.h"

#include "engine/ProjectServices.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using zibs::EditableStyledText;
using zibs::StyleInfoBase;
using zibs::TSMTextEditor;

// A style that is one letter; the tests write a text's styles as a string
// of these letters, one a character.
class TagStyle : public StyleInfoBase {
public:
    explicit TagStyle(char tag) : fTag(tag) {}
    std::unique_ptr<StyleInfoBase> Clone() const override { return std::make_unique<TagStyle>(fTag); }
    StyleInfoBase* CopyInto(StyleInfoBase& other) const override {
        auto* tag = dynamic_cast<TagStyle*>(&other);
        if (tag != nullptr) {
            tag->fTag = fTag;
        }
        return tag;
    }
    bool IsEqual(const StyleInfoBase& other) const override {
        auto* tag = dynamic_cast<const TagStyle*>(&other);
        return tag != nullptr && tag->fTag == fTag;
    }
    char fTag;
};

char TagOf(const StyleInfoBase* style) { return style != nullptr ? static_cast<const TagStyle*>(style)->fTag : '-'; }

class SetTag : public zibs::TSMStyleChange {
public:
    explicit SetTag(char tag) : fTag(tag) {}
    void Apply(StyleInfoBase& style) override { static_cast<TagStyle&>(style).fTag = fTag; }
    char fTag;
};

// A plain styled text for the engine to work on: a style per character
// instead of runs (the engine sees no difference), a capacity that grows by
// the growth step (by what is needed when 0) up to the maximum, and a count
// of styled insertions to refuse.
class PlainStyledText : public EditableStyledText {
public:
    struct Char {
        std::string bytes;
        std::unique_ptr<StyleInfoBase> style;
    };

    PlainStyledText(uint32_t capacity, uint32_t growthStep, uint32_t maximumCapacity)
        : fCapacity(std::max<uint32_t>(capacity, 1)), fGrowthStep(growthStep), fMaximumCapacity(maximumCapacity) {}

    int32_t CharacterCount() const override { return static_cast<int32_t>(fChars.size()); }
    int32_t ByteLength() const override { return ByteOffset(CharacterCount()); }
    int32_t FreeRoom() const override { return static_cast<int32_t>(fCapacity) - ByteLength() - 1; }
    uint32_t Capacity() const override { return fCapacity; }
    uint32_t GrowthStep() const override { return fGrowthStep; }
    uint32_t MaximumCapacity() const override { return fMaximumCapacity; }
    void SetGrowthStep(uint32_t value) override { fGrowthStep = value; }
    void SetMaximumCapacity(uint32_t value) override { fMaximumCapacity = value; }

    int32_t ByteOffset(int32_t index) const override {
        if (index < 0 || index > CharacterCount()) {
            return 0;
        }
        int32_t offset = 0;
        for (int32_t i = 0; i < index; ++i) {
            offset += static_cast<int32_t>(fChars[i].bytes.size());
        }
        return offset;
    }
    int32_t ClampCount(int32_t n) const override { return std::min(n, CharacterCount()); }
    const StyleInfoBase* StyleAt(int32_t index) const override {
        return index >= 0 && index < CharacterCount() ? fChars[index].style.get() : nullptr;
    }
    const StyleInfoBase* StyleBefore(int32_t index) const override {
        return fChars.empty() ? nullptr : StyleAt(index == 0 ? 0 : index - 1);
    }

    bool DeleteText(int32_t a, int32_t n) override {
        if (a < 0 || n < 0 || a >= CharacterCount() || a + n > CharacterCount()) {
            return false;
        }
        fChars.erase(fChars.begin() + a, fChars.begin() + a + n);
        return true;
    }
    bool InsertText(int32_t index, const char* string, const StyleInfoBase& style) override {
        std::vector<Char> chars;
        for (const char* p = string; p != nullptr && *p != 0;) {
            const int size = UUCharByteCount(static_cast<uint8_t>(*p));
            if (size == 2 && p[1] == 0) {
                return false;
            }
            chars.push_back({std::string(p, static_cast<size_t>(size)), style.Clone()});
            p += size;
        }
        return Splice(index, std::move(chars));
    }
    bool InsertStyledText(int32_t index, const EditableStyledText& other) override {
        auto* plain = dynamic_cast<const PlainStyledText*>(&other);
        if (plain == nullptr || plain == this) {
            return false;
        }
        if (fRefuseStyledInserts > 0) {
            --fRefuseStyledInserts;
            return false;
        }
        return Splice(index, plain->CopyChars(0, plain->CharacterCount()));
    }
    bool CopyRangeInto(EditableStyledText& destination, int32_t a, int32_t n) const override {
        auto* plain = dynamic_cast<PlainStyledText*>(&destination);
        if (plain == nullptr) {
            return false;
        }
        plain->Clear();
        if (n == 0) {
            return true;
        }
        if (a < 0 || n < 0 || a + n > CharacterCount()) {
            return false;
        }
        return plain->Splice(0, CopyChars(a, n));
    }
    bool ApplyToRange(zibs::TSMStyleChange& change, int32_t a, int32_t n) override {
        if (a < 0 || n < 0 || a + n > CharacterCount()) {
            return false;
        }
        for (int32_t i = a; i < a + n; ++i) {
            change.Apply(*fChars[i].style);
        }
        return true;
    }
    void Clear() override { fChars.clear(); }
    std::unique_ptr<EditableStyledText> Duplicate() const override {
        auto copy = std::make_unique<PlainStyledText>(fCapacity, fGrowthStep, fMaximumCapacity);
        copy->fChars = CopyChars(0, CharacterCount());
        return copy;
    }

    std::string Text() const {
        std::string text;
        for (const Char& c : fChars) {
            text += c.bytes;
        }
        return text;
    }
    std::string Styles() const {
        std::string styles;
        for (const Char& c : fChars) {
            styles += TagOf(c.style.get());
        }
        return styles;
    }

    int fRefuseStyledInserts = 0; // styled insertions still to refuse

private:
    std::vector<Char> CopyChars(int32_t a, int32_t n) const {
        std::vector<Char> chars;
        for (int32_t i = a; i < a + n; ++i) {
            chars.push_back({fChars[i].bytes, fChars[i].style->Clone()});
        }
        return chars;
    }
    bool Splice(int32_t index, std::vector<Char> chars) {
        if (index < 0 || index > CharacterCount()) {
            return false;
        }
        int32_t bytes = 0;
        for (const Char& c : chars) {
            bytes += static_cast<int32_t>(c.bytes.size());
        }
        const auto needed = static_cast<uint32_t>(ByteLength() + bytes + 1);
        if (needed > fCapacity) {
            const uint32_t grown = fGrowthStep == 0 ? needed : std::max(needed, fCapacity + fGrowthStep);
            if (grown > fMaximumCapacity) {
                return false;
            }
            fCapacity = grown;
        }
        fChars.insert(fChars.begin() + index, std::make_move_iterator(chars.begin()),
                      std::make_move_iterator(chars.end()));
        return true;
    }

    std::vector<Char> fChars;
    uint32_t fCapacity;
    uint32_t fGrowthStep;
    uint32_t fMaximumCapacity;
};

class PlainMaker : public zibs::StyledTextMaker {
public:
    std::unique_ptr<EditableStyledText> Create(const char* string, const StyleInfoBase* style, uint32_t capacity,
                                               uint32_t growthStep, uint32_t maximumCapacity) const override {
        if (fFailFrom >= 0 && fMade >= fFailFrom) {
            return nullptr;
        }
        ++fMade;
        const uint32_t needed = string != nullptr ? static_cast<uint32_t>(std::strlen(string)) + 1 : 1;
        auto text = std::make_unique<PlainStyledText>(std::max(capacity, needed), growthStep, maximumCapacity);
        if (string != nullptr && string[0] != 0 && (style == nullptr || !text->InsertText(0, string, *style))) {
            return nullptr;
        }
        return text;
    }
    int fFailFrom = -1; // the number of the first text that is not made
    mutable int fMade = 0;
};

const PlainStyledText& Plain(const EditableStyledText& text) { return static_cast<const PlainStyledText&>(text); }

class Listener : public zibs::TSMTextEditorListener {
public:
    void TextRangeChanged(int32_t oldStart, int32_t oldEnd, int32_t newStart, int32_t newEnd) override {
        fCalls.push_back({oldStart, oldEnd, newStart, newEnd});
    }
    std::vector<std::vector<int32_t>> fCalls;
};

::MMKeyEvent Key(char c) {
    ::MMKeyEvent key;
    key.fCharacter = static_cast<uint8_t>(c);
    return key;
}

class TSMTextEditorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern)); }
    void TearDown() override { plat::SetActiveCodePage(plat::kCodePageWestern); }

    PlainMaker fMaker;
    TagStyle fPlain{'n'};
};

TEST_F(TSMTextEditorTest, TheUndoBufferFollowsTypingDeletingStylingAndUndo) {
    // "abcdef" in style n, room for 15 bytes and no growth.
    auto editor = TSMTextEditor::CreateWithText(fMaker, 0, 16, "abcdef", &fPlain, 16);
    ASSERT_NE(editor, nullptr);
    SetTag bold('B');
    SetTag italic('I');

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
        SCOPED_TRACE(testing::Message() << "row " << row++ << ": " << s.op << " " << s.argument);
        const std::string op = s.op;
        bool answer = true;
        if (op == "select") {
            editor->SetSelection(s.a, s.b);
        } else if (op == "type") {
            answer = editor->InsertKey(Key(s.argument[0]));
        } else if (op == "insert") {
            answer = editor->InsertText(s.argument, *editor->CurrentStyle());
        } else if (op == "delete") {
            answer = editor->DeleteSelection();
        } else if (op == "style") {
            answer = editor->ApplyStyleChange(s.argument[0] == 'B' ? bold : italic);
        } else if (op == "undo") {
            answer = editor->Undo();
        }
        EXPECT_EQ(answer, s.answer);
        EXPECT_EQ(Plain(editor->Text()).Text(), s.text);
        EXPECT_EQ(Plain(editor->Text()).Styles(), s.styles);
        EXPECT_EQ(editor->SelectionStart(), s.selectionStart);
        EXPECT_EQ(editor->SelectionEnd(), s.selectionEnd);
        EXPECT_EQ(editor->SelectionLength(), s.selectionEnd - s.selectionStart);
        EXPECT_EQ(editor->UndoBuffer().Start(), s.undoStart);
        EXPECT_EQ(editor->UndoBuffer().End(), s.undoEnd);
        EXPECT_EQ(Plain(editor->UndoBuffer().Text()).Text(), s.undoText);
        EXPECT_EQ(editor->RedoBuffer().Text().CharacterCount(), 0);
    }
    EXPECT_EQ(editor->FreeRoom(), 0);
}

TEST_F(TSMTextEditorTest, TheCurrentStyleFollowsTheSelection) {
    PlainStyledText text(32, 8, 64);
    TagStyle a('a');
    TagStyle b('b');
    ASSERT_TRUE(text.InsertText(0, "xx", a));
    ASSERT_TRUE(text.InsertText(2, "yy", b));
    auto editor = TSMTextEditor::CreateOver(fMaker, &text, nullptr);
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
    for (const Case& c : cases) {
        editor->SetSelection(c.a, c.b, c.force);
        EXPECT_EQ(TagOf(editor->CurrentStyle()), c.style) << c.a << ".." << c.b;
    }
    // Moving only the end of a range keeps the style, even a changed one.
    SetTag bold('B');
    editor->SetSelection(0, 1);
    editor->ApplyStyleChange(bold);
    EXPECT_EQ(TagOf(editor->CurrentStyle()), 'B');
    editor->SetSelection(0, 3);
    EXPECT_EQ(TagOf(editor->CurrentStyle()), 'B');
    editor->SetSelection(0, 3, true);
    EXPECT_EQ(TagOf(editor->CurrentStyle()), 'B'); // the first run is B now
    editor.reset();
    EXPECT_EQ(text.Text(), "xxyy") << "the caller's text outlives the editor";
}

TEST_F(TSMTextEditorTest, ADoubleByteCharacterIsOneCharacterOfTwoBytes) {
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    auto editor = TSMTextEditor::CreateWithText(fMaker, 8, 64, "a\x82\xa0" "b", &fPlain, 16);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Length(), 3);
    editor->SetSelection(2, 1);
    EXPECT_EQ(editor->StartOffset(), 1);
    EXPECT_EQ(editor->EndOffset(), 3);
    editor->SetSelection(3, 3);
    EXPECT_EQ(editor->StartOffset(), 4);

    ::MMKeyEvent wide;
    wide.fCharacter = 0x82;
    wide.fSecondCharacter = 0xa2;
    EXPECT_TRUE(editor->InsertKey(wide));
    EXPECT_EQ(editor->SelectionStart(), 4);
    EXPECT_EQ(editor->StartOffset(), 6);
    EXPECT_EQ(Plain(editor->Text()).Text(), "a\x82\xa0" "b\x82\xa2");

    ::MMKeyEvent half;
    half.fCharacter = 0x82; // a lead byte without its second byte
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
    EXPECT_TRUE(editor->InsertText("\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0", fPlain));
    EXPECT_EQ(editor->Length(), 8);
    EXPECT_EQ(editor->SelectionStart(), 5);
    EXPECT_EQ(editor->StartOffset(), 10);
    EXPECT_EQ(editor->FreeRoom(), 0);
}

TEST_F(TSMTextEditorTest, CreationFailsWhenAnyPartCannotBeMade) {
    PlainStyledText empty(8, 0, 8);
    PlainStyledText filled(8, 0, 8);
    ASSERT_TRUE(filled.InsertText(0, "abc", fPlain));
    struct Case {
        const char* what;
        int failFrom; // the maker's first refusal
        bool made;
    } cases[] = {
        {"all parts", -1, true}, {"the text", 0, false}, {"the undo text", 1, false}, {"the redo text", 2, false}};
    for (const Case& c : cases) {
        fMaker.fMade = 0;
        fMaker.fFailFrom = c.failFrom;
        EXPECT_EQ(TSMTextEditor::CreateWithText(fMaker, 0, 8, "abc", &fPlain, 8) != nullptr, c.made) << c.what;
    }
    fMaker.fFailFrom = -1;
    EXPECT_EQ(TSMTextEditor::CreateWithText(fMaker, 0, 8, "abcdefgh", &fPlain, 8), nullptr); // capacity characters
    EXPECT_EQ(TSMTextEditor::CreateWithText(fMaker, 0, 8, "abc", nullptr, 8), nullptr);
    EXPECT_EQ(TSMTextEditor::CreateOver(fMaker, nullptr, &fPlain), nullptr);
    EXPECT_EQ(TSMTextEditor::CreateOver(fMaker, &empty, nullptr), nullptr); // no style to start from
    EXPECT_NE(TSMTextEditor::CreateOver(fMaker, &empty, &fPlain), nullptr);
    EXPECT_EQ(TSMTextEditor::CreateWithCopy(fMaker, empty, 4, 32), nullptr);

    auto copy = TSMTextEditor::CreateWithCopy(fMaker, filled, 4, 32);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->OwnsText());
    EXPECT_EQ(copy->Text().GrowthStep(), 4u);
    EXPECT_EQ(copy->Text().MaximumCapacity(), 32u);
    EXPECT_EQ(copy->UndoBuffer().Text().MaximumCapacity(), 32u);
    EXPECT_EQ(TagOf(copy->CurrentStyle()), 'n');
    copy->SetSelection(0, 3);
    copy->DeleteSelection();
    EXPECT_EQ(filled.Text(), "abc") << "the copy is the editor's own";
}

TEST_F(TSMTextEditorTest, AFailedEditLeavesTheTextRestorableAndAFailedUndoLosesNothing) {
    auto editor = TSMTextEditor::CreateWithText(fMaker, 0, 8, "abcdef", &fPlain, 8);
    ASSERT_NE(editor, nullptr);
    Listener listener;
    editor->AddListener(&listener);
    EXPECT_TRUE(editor->FindListener(&listener));
    EXPECT_FALSE(editor->FindListener(nullptr));

    // Paste three characters over "bcd" (room: 1 byte free, 3 selected).
    PlainStyledText clip(8, 0, 8);
    TagStyle b('B');
    ASSERT_TRUE(clip.InsertText(0, "XYZ", b));
    editor->SetSelection(1, 4);
    EXPECT_TRUE(editor->InsertStyledText(clip));
    EXPECT_EQ(Plain(editor->Text()).Text(), "aXYZef");
    EXPECT_EQ(Plain(editor->Text()).Styles(), "nBBBnn");
    EXPECT_EQ(editor->SelectionStart(), 4);

    // Undo cannot put "bcd" back: the text stays as it was and the edit
    // stays undoable.
    auto& text = const_cast<PlainStyledText&>(Plain(editor->Text()));
    text.fRefuseStyledInserts = 1;
    EXPECT_FALSE(editor->Undo());
    EXPECT_EQ(text.Text(), "aXYZef");
    EXPECT_EQ(text.Styles(), "nBBBnn");
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(text.Text(), "abcdef");

    // A paste that fails after the selection went: the caret sits at its
    // start and Undo brings the selection back.
    editor->SetSelection(1, 3);
    text.fRefuseStyledInserts = 1;
    EXPECT_FALSE(editor->InsertStyledText(clip));
    EXPECT_EQ(text.Text(), "adef");
    EXPECT_EQ(editor->SelectionStart(), 1);
    EXPECT_EQ(editor->SelectionEnd(), 1);
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(text.Text(), "abcdef");
    EXPECT_EQ(editor->SelectionStart(), 1);
    EXPECT_EQ(editor->SelectionEnd(), 3);

    // The undo buffer's own text can be pasted: it is copied before the
    // undo buffer takes the selection.
    EXPECT_TRUE(editor->InsertKey(Key('Q')));
    EXPECT_EQ(Plain(editor->UndoBuffer().Text()).Text(), "bc");
    editor->SetSelection(5, 5);
    EXPECT_TRUE(editor->InsertStyledText(editor->UndoBuffer().Text()));
    EXPECT_EQ(text.Text(), "aQdefbc");
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(text.Text(), "aQdef");

    // An empty styled text deletes the selection.
    editor->SetSelection(1, 3);
    PlainStyledText nothing(4, 0, 4);
    EXPECT_TRUE(editor->InsertStyledText(nothing));
    EXPECT_EQ(text.Text(), "aef");

    const std::vector<std::vector<int32_t>> told = {
        {1, 4, 4, 4}, {4, 4, 1, 4}, {1, 3, 1, 1}, {1, 1, 1, 3},
        {1, 3, 2, 2}, {5, 5, 7, 7}, {7, 7, 5, 5}, {1, 3, 1, 1},
    };
    EXPECT_EQ(listener.fCalls, told);
}

TEST(TSMUndoBuffer, ClearsAndCopiesRangeAndText) {
    TagStyle n('n');
    EXPECT_EQ(zibs::TSMUndoBuffer::Create(nullptr), nullptr);
    auto one = zibs::TSMUndoBuffer::Create(std::make_unique<PlainStyledText>(8, 0, 8));
    auto two = zibs::TSMUndoBuffer::Create(std::make_unique<PlainStyledText>(8, 0, 8));
    ASSERT_TRUE(one->Text().InsertText(0, "abc", n));
    one->SetRange(2, 5);
    EXPECT_TRUE(two->CopyFrom(*one));
    EXPECT_EQ(two->Start(), 2);
    EXPECT_EQ(two->End(), 5);
    EXPECT_EQ(Plain(two->Text()).Text(), "abc");
    one->Clear();
    EXPECT_EQ(one->Start(), 0);
    EXPECT_TRUE(one->IsRangeEmpty());
    EXPECT_EQ(one->Text().CharacterCount(), 0);
    EXPECT_EQ(Plain(two->Text()).Text(), "abc") << "a copy, not a share";

    auto small = zibs::TSMUndoBuffer::Create(std::make_unique<PlainStyledText>(2, 0, 2));
    small->SetRange(1, 1);
    EXPECT_FALSE(small->CopyFrom(*two)); // no room: cleared
    EXPECT_EQ(small->Start(), 0);
    EXPECT_EQ(small->Text().CharacterCount(), 0);
}

} // namespace

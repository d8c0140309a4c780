/*
 * Edits a styled text through a selection, with one level of undo that a second Undo reverses.
 * Insertions and deletions save the selected text to fUndo, change the text, move the selection
 * and then tell the listeners the old and new ranges. fUndo pairs the replaced text with the range
 * that now stands in its place, so Undo can exchange the two. The cached byte offsets and the
 * current style follow the selection through SetSelection. Callers get an editor only after
 * Complete has made both buffers and a current style.
 */
#include "zibs/TSMTextEditor.h"

#include "zibs/text/StyleInformation.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace zibs {

// --- TSMUndoBuffer

std::unique_ptr<TSMUndoBuffer> TSMUndoBuffer::Create(std::unique_ptr<TSMStyledText> text) {
    if (text == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<TSMUndoBuffer>(new TSMUndoBuffer(std::move(text)));
}

TSMUndoBuffer::~TSMUndoBuffer() = default;

void TSMUndoBuffer::Clear() {
    SetRange(0, 0);
    fText->Clear();
}

bool TSMUndoBuffer::CopyFrom(const TSMUndoBuffer& other) {
    if (&other == this) {
        return true;
    }
    if (!other.fText->CopyRangeInto(*fText, 0, other.fText->CharacterCount())) {
        Clear();
        return false;
    }
    SetRange(other.fStart, other.fEnd);
    return true;
}

// --- creation

std::unique_ptr<TSMTextEditor> TSMTextEditor::CreateWithText(uint32_t a, uint32_t b, const char* string,
                                                             const StyleInfoBase* style, uint32_t capacity) {
    int32_t bytes = 0;
    int32_t characters = 0;
    // The string is measured before anything is built, and its character count must stay below
    // capacity: with capacity 10, 9 characters pass and 10 are refused.
    if (style == nullptr || !TSMStyledText::MeasureString(string, bytes, characters) ||
        static_cast<uint32_t>(characters) >= capacity) {
        return nullptr;
    }
    std::unique_ptr<TSMTextEditor> editor(new TSMTextEditor());
    editor->fOwnedText = TSMStyledText::Create(string, style, capacity, a, b);
    if (editor->fOwnedText == nullptr) {
        return nullptr;
    }
    editor->fText = editor->fOwnedText.get();
    editor->fOwns = 1;
    return editor->Complete(style) ? std::move(editor) : nullptr;
}

std::unique_ptr<TSMTextEditor> TSMTextEditor::CreateWithCopy(const TSMStyledText& text, uint32_t a, uint32_t b) {
    std::unique_ptr<TSMTextEditor> editor(new TSMTextEditor());
    editor->fOwnedText = text.Duplicate();
    if (editor->fOwnedText == nullptr) {
        return nullptr;
    }
    // Both limits must be set before Complete, which reads them from the text to create the undo
    // buffers.
    editor->fOwnedText->SetGrowthStep(a);
    editor->fOwnedText->SetMaximumCapacity(b);
    editor->fText = editor->fOwnedText.get();
    editor->fOwns = 1;
    return editor->Complete(nullptr) ? std::move(editor) : nullptr;
}

// fOwnedText stays null here, so the caller's text must outlive the editor.
std::unique_ptr<TSMTextEditor> TSMTextEditor::CreateOver(TSMStyledText* text, const StyleInfoBase* style) {
    if (text == nullptr) {
        return nullptr;
    }
    std::unique_ptr<TSMTextEditor> editor(new TSMTextEditor());
    editor->fText = text;
    return editor->Complete(style) ? std::move(editor) : nullptr;
}

bool TSMTextEditor::Complete(const StyleInfoBase* style) {
    // The buffers hold ranges of this text, so they may grow as far as it.
    const uint32_t capacity = fText->Capacity();
    fUndo = TSMStyledText::CreateUndoBuffer(capacity, fText->MaximumCapacity(), fText->GrowthStep());
    fRedo = TSMStyledText::CreateUndoBuffer(capacity, fText->MaximumCapacity(), fText->GrowthStep());
    if (style == nullptr) {
        style = fText->StyleAt(0);
    }
    if (fUndo == nullptr || fRedo == nullptr || style == nullptr) {
        return false;
    }
    // A clone frees the editor from the lifetime of the caller's style or of the run it came from.
    fCurrentStyle = style->Clone();
    return fCurrentStyle != nullptr;
}

TSMTextEditor::~TSMTextEditor() { fListeners.Clear(); }

// --- selection

void TSMTextEditor::SetSelection(int32_t a, int32_t b, bool force) {
    if (a > b) {
        std::swap(a, b);
    }
    const int32_t count = fText->CharacterCount();
    // The style follows a new start, and a caret that became a range or a
    // range that became a caret; moving only the end keeps it.
    const bool changed =
        count > 0 && (force || a != fSelectionStart || (fSelectionStart == fSelectionEnd) != (a == b));
    // The test above must come first, because it compares with the old fields overwritten here.
    // Clamping keeps 0 <= start <= end <= count: with 5 characters, (3, 9) becomes 3 to 5.
    fSelectionStart = std::clamp(a, 0, count);
    fSelectionEnd = std::clamp(b, 0, count);
    fSelectionLength = fSelectionEnd - fSelectionStart;
    fStartOffset = fText->ByteOffset(fSelectionStart);
    fEndOffset = fText->ByteOffset(fSelectionEnd);
    if (!changed) {
        return;
    }
    // A caret continues the style before it; a range takes its first run's.
    const StyleInfoBase* style =
        fSelectionLength == 0 ? fText->StyleBefore(fSelectionStart) : fText->StyleAt(fSelectionStart);
    if (style != nullptr) {
        // If cloning fails, the previous style stays in use.
        if (std::unique_ptr<StyleInfoBase> copy = style->Clone()) {
            fCurrentStyle = std::move(copy);
        }
    }
}

// --- editing

void TSMTextEditor::SaveUndo() {
    // Clearing also resets the range to 0, 0, so callers set the range after this call, once the
    // edit's outcome is known.
    fUndo->Clear();
    if (fSelectionLength == 0) {
        return;
    }
    if (!fText->CopyRangeInto(fUndo->Text(), fSelectionStart, fSelectionLength)) {
        fUndo->Clear();
    }
}

bool TSMTextEditor::DeleteForInsert() {
    if (fSelectionLength == 0 || fText->DeleteText(fSelectionStart, fSelectionLength)) {
        return true;
    }
    // The text is unchanged: a saved copy of the selection must not be put
    // back by Undo, which would double it.
    fUndo->Clear();
    return false;
}

bool TSMTextEditor::DeleteSelection() {
    const int32_t oldStart = fSelectionStart;
    const int32_t oldEnd = fSelectionEnd;
    SaveUndo();
    const bool deleted = DeleteForInsert();
    SetSelection(fSelectionStart, fSelectionStart, true);
    // The range is empty at the caret, which makes Undo insert the saved text without removing
    // anything.
    fUndo->SetRange(fSelectionStart, fSelectionEnd);
    TellListeners(oldStart, oldEnd);
    return deleted;
}

bool TSMTextEditor::InsertKey(const MMKeyEvent& key, const StyleInfoBase* style) {
    if (key.IsSpecialKey() || key.fCharacter == 0) {
        return false;
    }
    // With fSecondCharacter 0 the string ends after the first byte; otherwise both bytes go in
    // together as one edit.
    const char string[3] = {static_cast<char>(key.fCharacter), static_cast<char>(key.fSecondCharacter), 0};
    if (style == nullptr) {
        style = fCurrentStyle.get();
    }
    return style != nullptr && InsertText(string, *style);
}

bool TSMTextEditor::InsertText(const char* string, const StyleInfoBase& style) {
    int32_t bytes = 0;
    int32_t characters = 0;
    if (string == nullptr || string[0] == 0 || !TSMStyledText::MeasureString(string, bytes, characters)) {
        return false;
    }
    return ReplaceSelection(bytes, characters, [&] { return fText->InsertText(fSelectionStart, string, style); });
}

bool TSMTextEditor::InsertStyledText(const TSMStyledText& text) {
    const int32_t characters = text.CharacterCount();
    if (characters == 0) {
        DeleteSelection();
        return true;
    }
    if (&text == &fUndo->Text() || &text == &fRedo->Text()) {
        // Saving the undo copy would overwrite the text being inserted.
        const std::unique_ptr<TSMStyledText> copy = text.Duplicate();
        return copy != nullptr && InsertStyledText(*copy);
    }
    return ReplaceSelection(text.ByteLength(), characters,
                            [&] { return fText->InsertStyledText(fSelectionStart, text); });
}

bool TSMTextEditor::ReplaceSelection(int32_t bytes, int32_t n, const std::function<bool()>& insert) {
    // Refused without a change when the text lacks the room the insertion
    // adds over the selection.
    const int32_t selectedBytes = fEndOffset - fStartOffset;
    if (bytes > selectedBytes && fText->FreeRoom() < bytes - selectedBytes) {
        return false;
    }
    const int32_t oldStart = fSelectionStart;
    const int32_t oldEnd = fSelectionEnd;
    SaveUndo();
    // The insertion must run before SetSelection, because the style it uses may be *fCurrentStyle,
    // which SetSelection can replace. A failed deletion skips the insertion.
    const bool inserted = DeleteForInsert() && insert();
    const int32_t start = fSelectionStart;
    if (inserted) {
        // Replacing "bc" in "abcdef" with "XYZ" leaves "bc" in fUndo with the range 1 to 4, and
        // the caret at 4.
        fUndo->SetRange(start, start + n);
        SetSelection(start + n, start + n);
    } else {
        // Whatever was deleted stays in the undo buffer behind an empty
        // range, so Undo puts it back.
        SetSelection(start, start, true);
        fUndo->SetRange(fSelectionStart, fSelectionEnd);
    }
    TellListeners(oldStart, oldEnd);
    return inserted;
}

bool TSMTextEditor::ApplyStyleChange(TSMStyleChange& change) {
    bool applied = true;
    if (fSelectionLength > 0) {
        SaveUndo();
        applied = fText->ApplyToRange(change, fSelectionStart, fSelectionLength);
        // Styling leaves the character count alone, so the selection is also the range Undo
        // replaces with the saved text in its earlier styles.
        fUndo->SetRange(fSelectionStart, fSelectionEnd);
    }
    // With no selection this is the only effect: the changed style is used by the next key
    // inserted without a style of its own.
    if (applied && fCurrentStyle != nullptr) {
        change.Apply(*fCurrentStyle);
    }
    return applied;
}

bool TSMTextEditor::Undo() {
    const int32_t restored = fUndo->Text().CharacterCount();
    // A plain insertion has a range but no saved text, and a plain deletion has saved text but an
    // empty range; only when both are missing is there nothing to do.
    if (restored == 0 && fUndo->IsRangeEmpty()) {
        return true;
    }
    fRedo->Clear();
    const int32_t at = fUndo->Start();
    const int32_t count = fText->CharacterCount();
    if (at < 0 || at > fUndo->End() || fUndo->End() > count) {
        return false; // the text was changed behind the editor's back
    }
    if (!fUndo->IsRangeEmpty()) {
        const int32_t removed = fUndo->End() - at;
        // The copy comes before the deletion, as it serves both as the next undo step and as what
        // a failed insertion puts back.
        if (!fText->CopyRangeInto(fRedo->Text(), at, removed) || !fText->DeleteText(at, removed)) {
            fRedo->Clear();
            return false;
        }
    }
    if (restored > 0 && !fText->InsertStyledText(at, fUndo->Text())) {
        // Put back what was just taken out, so that a failed Undo loses
        // nothing; the edit stays undoable.
        if (fRedo->Text().CharacterCount() > 0) {
            fText->InsertStyledText(at, fRedo->Text());
        }
        fRedo->Clear();
        return false;
    }
    const int32_t oldStart = fSelectionStart;
    const int32_t oldEnd = fSelectionEnd;
    // After "aXYZdef" is undone to "abcdef", this buffer holds "XYZ" with the range 1 to 3. The
    // swap makes it the next undo step, so calling Undo again brings "XYZ" back.
    fRedo->SetRange(at, at + restored);
    std::swap(fUndo, fRedo);
    fRedo->Clear();
    SetSelection(at, at + restored, true);
    TellListeners(oldStart, oldEnd);
    return true;
}

// --- listeners

void TSMTextEditor::AddListener(TSMTextEditorListener* listener) {
    if (listener != nullptr) {
        fListeners.PushBack(listener);
    }
}

bool TSMTextEditor::FindListener(const TSMTextEditorListener* listener) const {
    for (auto it = fListeners.Begin(); it != fListeners.End(); ++it) {
        if (*it.Value() == listener) {
            return true;
        }
    }
    return false;
}

// Runs after the selection has been updated, so the old range has to be passed in while the new
// one is read from the fields.
void TSMTextEditor::TellListeners(int32_t oldStart, int32_t oldEnd) {
    for (auto it = fListeners.Begin(); it != fListeners.End(); ++it) {
        (*it.Value())->TextRangeChanged(oldStart, oldEnd, fSelectionStart, fSelectionEnd);
    }
}

} // namespace zibs

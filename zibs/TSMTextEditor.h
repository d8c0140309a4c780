#pragma once
// The styled-text edit engine: TSMTextEditor edits a styled text directly
// (a selection, a current style that follows the selection, inserting
// strings or styled text over the selection, deleting, changing the style of
// the selection) and keeps one level of undo that becomes a redo when it is
// repeated, in two TSMUndoBuffers.
//
// An undo buffer describes the last edit: the range that edit produced in
// the document (start, end) and, in its own styled text, what the edit
// removed. Undo takes the range out (into the redo buffer), puts the removed
// text back and swaps the two buffers, so a second Undo restores the edit.
//
// Listeners are told (old start, old end, new start, new end) of the
// selection after every edit that moves it.
//
// Threads: the stage thread. Ownership: the editor owns its undo buffers and
// its current style, and owns the text when it made it (CreateWithText,
// CreateWithCopy); CreateOver edits the caller's text, which must outlive
// the editor. Listeners are not owned and must outlive the editor. An undo
// buffer owns its text.

#include "engine/MMStageEvent.h"
#include "foundation/UUList.h"
#include "zibs/text/StyleInformation.h"
#include "zibs/text/TSMStyledText.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zibs {

class TSMUndoBuffer {
public:
    // Takes over the text (range 0..0); null when there is no text.
    static std::unique_ptr<TSMUndoBuffer> Create(std::unique_ptr<TSMStyledText> text);
    // Deletes the text.
    virtual ~TSMUndoBuffer();
    TSMUndoBuffer(const TSMUndoBuffer&) = delete;
    TSMUndoBuffer& operator=(const TSMUndoBuffer&) = delete;

    // Range 0..0, text emptied.
    void Clear();
    // Takes the other's range and a copy of its whole text; false when the
    // copy fails (this buffer is then cleared).
    bool CopyFrom(const TSMUndoBuffer& other);

    int32_t Start() const { return fStart; }
    int32_t End() const { return fEnd; }
    void SetRange(int32_t start, int32_t end) {
        fStart = start;
        fEnd = end;
    }
    bool IsRangeEmpty() const { return fStart == fEnd; }
    TSMStyledText& Text() const { return *fText; }

private:
    explicit TSMUndoBuffer(std::unique_ptr<TSMStyledText> text) : fText(std::move(text)) {}

    int32_t fStart = 0;
    int32_t fEnd = 0;
    std::unique_ptr<TSMStyledText> fText;
};

class TSMTextEditorListener {
public:
    virtual ~TSMTextEditorListener() = default;
    virtual void TextRangeChanged(int32_t oldStart, int32_t oldEnd, int32_t newStart, int32_t newEnd) = 0;
};

class TSMTextEditor {
public:
    // Each answers a new editor, or null when any part cannot be made. The
    // undo buffers' texts are empty, with the edited text's capacity, growth
    // step and maximum.
    //
    // A text of the string in the style, growth step a and maximum capacity
    // b; null when the string has capacity characters or more, or without a
    // style.
    static std::unique_ptr<TSMTextEditor> CreateWithText(uint32_t a, uint32_t b, const char* string,
                                                         const StyleInfoBase* style,
                                                         uint32_t capacity);
    // A copy of the text with growth step a and maximum capacity b; the
    // current style is the one at character 0 (null for an empty text).
    static std::unique_ptr<TSMTextEditor> CreateWithCopy(const TSMStyledText& text, uint32_t a, uint32_t b);
    // Edits the caller's text; the current style is the given one, or the
    // one at character 0 (null without a text, or with neither).
    static std::unique_ptr<TSMTextEditor> CreateOver(TSMStyledText* text, const StyleInfoBase* style);
    // Deletes the text when owned, both buffers and the current style.
    ~TSMTextEditor();
    TSMTextEditor(const TSMTextEditor&) = delete;
    TSMTextEditor& operator=(const TSMTextEditor&) = delete;

    // Selects a..b (either order), each clamped to 0..the character count.
    // When the selection changed in kind (see the .cpp) or force is set, the
    // current style follows it.
    void SetSelection(int32_t a, int32_t b, bool force = false);
    // Removes the selection; the caret stays at its start. False only when
    // the text refused the deletion.
    bool DeleteSelection();
    // Types the key's character (one byte, or two for a double-byte
    // character) in the style, or in the current style when none is given.
    // False for a key without a character.
    bool InsertKey(const MMKeyEvent& key, const StyleInfoBase* style = nullptr);
    // Replaces the selection by the string in the style; the caret then
    // follows the inserted characters. False, changing nothing, for an empty
    // string, one ending in half a double-byte character, or when the text
    // lacks the room; false after a failed insertion, the caret at the
    // selection's start (Undo then restores the selection).
    bool InsertText(const char* string, const StyleInfoBase& style);
    // As InsertText with the other text's characters and styles; an empty
    // text deletes the selection (true).
    bool InsertStyledText(const TSMStyledText& text);
    // Changes the style of the selection (undoable) and the current style.
    bool ApplyStyleChange(TSMStyleChange& change);
    // Undoes the last edit, or the last Undo. True also when there is
    // nothing to undo; false when the text refused, leaving it unchanged.
    bool Undo();

    void AddListener(TSMTextEditorListener* listener);
    bool FindListener(const TSMTextEditorListener* listener) const;

    int32_t Length() const { return fText->CharacterCount(); }
    int32_t FreeRoom() const { return fText->FreeRoom(); }
    const TSMStyledText& Text() const { return *fText; }
    const TSMUndoBuffer& UndoBuffer() const { return *fUndo; }
    const TSMUndoBuffer& RedoBuffer() const { return *fRedo; }
    const StyleInfoBase* CurrentStyle() const { return fCurrentStyle.get(); }
    int32_t SelectionStart() const { return fSelectionStart; }
    int32_t SelectionEnd() const { return fSelectionEnd; }
    int32_t SelectionLength() const { return fSelectionLength; }
    int32_t StartOffset() const { return fStartOffset; }
    int32_t EndOffset() const { return fEndOffset; }
    bool OwnsText() const { return fOwns != 0; }

private:
    TSMTextEditor() = default;
    // The buffers and the current style for a text already in place.
    bool Complete(const StyleInfoBase* style);

    // Keeps a copy of the selection in the undo buffer (range left to the
    // caller); with an empty selection, or when the copy fails, the undo
    // buffer is left empty.
    void SaveUndo();
    // Deletes the selection for an insertion; false (undo buffer cleared, as
    // the text is unchanged) when the text refused.
    bool DeleteForInsert();
    // Replaces the selection by n characters (bytes long) that insert puts
    // at the selection's start.
    bool ReplaceSelection(int32_t bytes, int32_t n, const std::function<bool()>& insert);
    void TellListeners(int32_t oldStart, int32_t oldEnd);

    TSMStyledText* fText = nullptr;
    std::unique_ptr<TSMStyledText> fOwnedText; // set when fOwns
    std::unique_ptr<TSMUndoBuffer> fUndo;
    std::unique_ptr<TSMUndoBuffer> fRedo;
    std::unique_ptr<StyleInfoBase> fCurrentStyle;
    UUList<TSMTextEditorListener*> fListeners;
    int32_t fSelectionStart = 0;
    int32_t fSelectionEnd = 0;
    int32_t fSelectionLength = 0;
    int32_t fStartOffset = 0;
    int32_t fEndOffset = 0;
    uint8_t fOwns = 0;
};

} // namespace zibs

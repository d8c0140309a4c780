#pragma once
// StyledTextBuffer: the editable model of a styled text. A growable 8-bit
// zero-terminated string in the system code page, its style runs
// (StyleRuns.h), a selection, a one-step undo record and the listeners told
// about each change.
//
// Text is handled by characters: an index that would fall inside a
// double-byte character is moved to that character's start (SetCaret,
// Select's start) or past it (Select's end), and Delete before the caret
// removes the whole character, so a character is never cut.
//
// The buffer refuses any change that would make the text maximum length
// characters long or longer. Every refused or failed change returns false
// and leaves text, runs and selection as they were.
//
// Undo: each editing operation replaces the record; undoing is itself an
// edit that records its inverse, so a second Undo redoes (except after a
// style change at a caret, which leaves nothing recorded).
//
// Listeners: after every change, in the order added, each listener's
// TextChanged(a, b, c, d) is called; a..b and c..d together cover the
// characters affected:
//   insertion of n at caret q (current style)   q + n, q + n, q, q + n
//   insertion of n at caret q with runs         q, q, q, q + n
//   insertion of n over s0..s1 (current style)  s0, s0 + n, s0, s0 + n
//   insertion of n over s0..s1 with runs        s0, s1, s0, s0 + n
//   deletion before caret c (k bytes)           c - k, c - k, c - k, c - k
//   deletion of s0..s1                          s0, s0, s0, s1
//   style change of s0..s1 (or at a caret)      s0, s1, s0, s1
//
// Threads: the main loop's thread only; listeners are called synchronously.
// Ownership: the buffer owns its text, runs and undo record; listeners and
// the runs callers pass in are not owned (the buffer takes copies).

#include "tavik/text/StyleRuns.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class TextStateCallback {
public:
    virtual ~TextStateCallback() = default;
    virtual void TextChanged(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
};

class StyledTextBuffer {
public:
    static constexpr int32_t kPointTextGrowStep = 512;
    static constexpr int32_t kWordWrapGrowStep = 128;

    enum UndoKindValue : int32_t {
        kUndoNothing = -1,
        kUndoDeletion = 0,   // re-insert the saved characters at undo start
        kUndoInsertion = 1,  // delete undo start..undo end
        kUndoReplacement = 2, // put the saved characters and runs back over the new text
        kUndoRestyle = 3,    // put the saved runs back over the range
        kUndoCaretStyle = 4, // drop the empty run added at the caret
    };

    // Capacity becomes at least the text's length + 1; a null text is empty.
    // One run of the style covers the text; caret at 0. A text as long as
    // the maximum length or longer is cut to maximum length - 1 characters
    // (never inside a double-byte character).
    StyledTextBuffer(int32_t capacity, int32_t growStep, const char* text, const RunStyle& style,
                     int32_t maximumLength);
    ~StyledTextBuffer();
    StyledTextBuffer(const StyledTextBuffer&) = delete;
    StyledTextBuffer& operator=(const StyledTextBuffer&) = delete;

    // Both drop a style given at the caret before (they normalise the runs).
    // A caret at index; the current run is the run of the character before it.
    void SetCaret(int32_t index);
    // Selects start..end (held to 0..length, start <= end); the current run
    // is the run at end.
    void Select(int32_t start, int32_t end);

    // One typed byte; the caret follows it. A lead byte of a double-byte
    // character is held (and true returned) until its second byte comes.
    bool InsertChar(char c);
    bool InsertCharWithStyle(char c, const RunStyle& style);
    // Inserts s in the current style, replacing the selection.
    bool InsertString(const char* s);
    // Inserts s with copies of runs, whose counts must add up to strlen(s)
    // (false otherwise). The inserted text is selected afterwards.
    bool InsertStringWithRuns(const char* s, const StyleRun* runs);
    // Deletes the selection, or the character before the caret; false at
    // caret 0.
    bool Delete();
    // Gives the selection the style; at a caret, the next typed text.
    bool ApplyStyle(const RunStyle& style);
    // The runs' counts must add up to the selection's length (0 at a caret).
    bool ApplyRuns(const StyleRun* runs);
    void Undo();
    void ClearUndo();
    // A copy of the selection's runs (the caller frees it); null when memory
    // runs out.
    StyleRun* CopySelectionRuns() const;

    void AddListener(TextStateCallback* listener);
    void RemoveListener(TextStateCallback* listener);

    const char* Text() const { return fText.get(); }
    int32_t Length() const { return fLength; }
    int32_t Capacity() const { return fCapacity; }
    int32_t SelectionStart() const { return fSelectionStart; }
    int32_t SelectionEnd() const { return fSelectionEnd; }
    StyleRun* FirstRun() const { return fFirstRun; }
    StyleRun* CurrentRun() const { return fCurrentRun; }
    int32_t MaximumLength() const { return fMaximumLength; }
    int32_t UndoKind() const { return fUndoKind; }

private:
    friend void NormalizeRuns(StyledTextBuffer& buffer);

    // Grows the block for n more characters; false when it cannot.
    bool Reserve(int32_t n);
    // Reserves and moves the characters from at n places right.
    bool MakeRoom(int32_t n, int32_t at);
    // Writes n characters over start..end (room reserved by the caller).
    void ReplaceSelectionText(int32_t start, int32_t end, const char* s, int32_t n);
    // A copy of the runs of start..end; null when memory runs out.
    StyleRun* SegmentRuns(int32_t start, int32_t end) const;
    // Puts a run boundary at index; false when memory runs out.
    bool SplitAt(int32_t index);
    // Takes start..end out of the run counts (runs left empty stay).
    void RemoveRunCounts(int32_t start, int32_t end);
    // Replaces the runs over start..end by the list (taken over; null
    // removes them); a boundary must lie at start.
    void SpliceRuns(int32_t start, int32_t end, StyleRun* runs);
    // Links a list at caret q beside the current run (follower: the run a
    // split of the current run at q made).
    void PlaceAtCaret(int32_t q, StyleRun* copies, StyleRun* follower);
    // Makes sure the current run is a run of the list that touches q.
    void MakeCurrentRunAdjacent(int32_t q);
    // The bytes of one typed character in s; false while a lead byte waits
    // for its second byte.
    bool TakeCharacter(char c, char* s);
    // Replaces the selection s0..s1 by n characters and the runs (taken
    // over), records the undo, selects the new text and normalises.
    void ReplaceSelection(int32_t s0, int32_t s1, const char* s, int32_t n, StyleRun* runs);
    // The undo record of a replacement of start..end by n characters.
    void RecordReplacement(int32_t start, int32_t end, int32_t n);
    // Replaces the undo text by n characters; false when memory runs out.
    bool SaveUndoText(const char* s, int32_t n);
    void FreeUndo();
    void Notify(int32_t a, int32_t b, int32_t c, int32_t d);
    bool Fits(int32_t n) const;
    // The start of the character that holds index (an index inside a
    // double-byte character moves back to its lead byte).
    int32_t CharacterStart(int32_t index) const;

    std::unique_ptr<char[]> fText;
    int32_t fCapacity = 0;
    int32_t fGrowStep = 0;
    int32_t fLength = 0;
    StyleRun* fCurrentRun = nullptr;
    StyleRun* fFirstRun = nullptr;
    std::unique_ptr<char[]> fUndoText;
    int32_t fUndoTextCapacity = 0;
    int32_t fUndoTextLength = 0;
    int32_t fUndoStart = 0;
    int32_t fUndoEnd = 0;
    StyleRun* fUndoRuns = nullptr;
    int32_t fUndoSelectionStart = 0;
    int32_t fUndoSelectionEnd = 0;
    int32_t fUndoKind = kUndoNothing;
    int32_t fSelectionStart = 0;
    int32_t fSelectionEnd = 0;
    std::vector<TextStateCallback*> fListeners;
    int32_t fMaximumLength = 0;
    uint8_t fPendingLead = 0; // a typed lead byte waiting for its second byte
};

} // namespace tavik

/*
 * Edits a zero-terminated byte string and a linked list of style runs together, so that the run
 * counts keep adding up to the text's length. An edit checks lengths and reserves room first, then
 * replaces the one undo record, changes text, runs and selection, and tells the listeners last. At
 * a caret it extends the current run or links new runs beside it; over a selection it puts a run
 * boundary at the start, takes the old counts out and links the new runs in. Undo replays the
 * record through these same edits, which then record the inverse. A typed lead byte is held
 * between calls, and a caret move or another edit drops it.
 */
#include "tavik/text/StyledTextBuffer.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace tavik {

namespace {

// A null string counts as empty. The length is held to INT32_MAX - 1 so that adding one for the
// terminator still fits in 32 bits.
int32_t StringLength(const char* s) {
    return s != nullptr ? static_cast<int32_t>(std::min<size_t>(std::strlen(s), INT32_MAX - 1)) : 0;
}

// Links the list first..last (linked among themselves) between before and
// after (either may be null); answers the new first run of the whole list.
StyleRun* LinkBetween(StyleRun* head, StyleRun* before, StyleRun* after, StyleRun* first, StyleRun* last) {
    first->previous = before;
    last->next = after;
    if (after != nullptr) {
        after->previous = last;
    }
    if (before != nullptr) {
        before->next = first;
        return head;
    }
    // Without a run before it, the new list starts the whole list, so a caller that may link at
    // the front has to store the result in fFirstRun.
    return first;
}

} // namespace

// The grow step is raised to at least 1 because Reserve divides by it. The single run exists even
// for an empty text, with count 0, so the list is never without a run to take a style from.
StyledTextBuffer::StyledTextBuffer(int32_t capacity, int32_t growStep, const char* text, const RunStyle& style,
                                   int32_t maximumLength)
    : fGrowStep(std::max(growStep, 1)), fMaximumLength(maximumLength) {
    const char* source = text != nullptr ? text : "";
    int32_t length = StringLength(source);
    // The text must stay shorter than the maximum: with a maximum of 10, a text of 12 bytes is cut
    // to at most 9. A maximum of 0 or less skips this cut, though Fits then refuses every
    // insertion.
    if (maximumLength > 0 && length >= maximumLength) {
        length = CharacterCutLength(source, length, maximumLength - 1);
    }
    fCapacity = std::max(capacity, length + 1);
    fText.reset(new char[static_cast<size_t>(fCapacity)]);
    std::memcpy(fText.get(), source, static_cast<size_t>(length));
    fText[length] = '\0';
    fLength = length;
    fFirstRun = new StyleRun;
    fFirstRun->style = style;
    fFirstRun->count = length;
    fCurrentRun = fFirstRun;
}

// The runs are raw linked lists and are freed by hand; the text blocks free themselves.
StyledTextBuffer::~StyledTextBuffer() {
    FreeRuns(fFirstRun);
    FreeRuns(fUndoRuns);
}

// --- Positions ------------------------------------------------------------------------------

int32_t StyledTextBuffer::CharacterStart(int32_t index) const {
    if (index <= 0) {
        return 0;
    }
    if (index >= fLength) {
        return fLength;
    }
    const std::string_view view(fText.get(), static_cast<size_t>(fLength));
    // Asking for the character before index + 1 finds the one that holds index. With a double-byte
    // character at 3 and 4, index 4 asks before 5 and gets 3.
    return static_cast<int32_t>(plat::CharPrev(view, static_cast<size_t>(index) + 1));
}

void StyledTextBuffer::SetCaret(int32_t index) {
    // A held lead byte belongs to the old caret, so it must not join a byte typed at the new one.
    fPendingLead = 0;
    // A style given at the old caret (an empty run) is dropped.
    NormalizeRuns(*this);
    index = CharacterStart(index);
    fSelectionStart = index;
    fSelectionEnd = index;
    int32_t offset = 0;
    // The run is looked up by the character before the caret, so typed text continues the style to
    // its left; at 0 there is none, and the first position is used. The lookup comes after
    // NormalizeRuns, which may change the list.
    fCurrentRun = RunAt(fFirstRun, fLength, index > 0 ? index - 1 : 0, false, offset);
}

void StyledTextBuffer::Select(int32_t start, int32_t end) {
    fPendingLead = 0;
    NormalizeRuns(*this);
    if (start > end) {
        std::swap(start, end);
    }
    start = CharacterStart(start);
    const int32_t endStart = CharacterStart(end);
    // An end inside a character moves past it: with a double-byte character at 3 and 4, Select(2,
    // 4) gives 2..5. An end beyond the text has already become fLength and takes the other branch.
    if (endStart < end && endStart < fLength) {
        const std::string_view view(fText.get(), static_cast<size_t>(fLength));
        end = static_cast<int32_t>(plat::CharNext(view, static_cast<size_t>(endStart)));
    } else {
        end = endStart;
    }
    fSelectionStart = start;
    fSelectionEnd = end;
    int32_t offset = 0;
    fCurrentRun = RunAt(fFirstRun, fLength, end, false, offset);
}

// --- Room and undo --------------------------------------------------------------------------

bool StyledTextBuffer::Fits(int32_t n) const { return n < fMaximumLength - (fLength - (fSelectionEnd - fSelectionStart)); }

// Makes the block large enough for the present text, n more characters and the terminator. The
// text and fLength stay as they are, and on failure the old block is kept.
bool StyledTextBuffer::Reserve(int32_t n) {
    const int64_t needed = int64_t{fLength} + n + 1;
    if (needed < fCapacity) {
        return true;
    }
    // Grows by whole steps, at least one. With capacity 512, step 512, length 500 and n = 20, 520
    // / 512 + 1 = 2 steps give 1536. The maximum length then caps this, but never below what is
    // needed. The sums are 64-bit so that they can't overflow before the INT32_MAX test.
    int64_t capacity = fCapacity + int64_t{fGrowStep} * ((int64_t{fLength} + n) / fGrowStep + 1);
    if (fMaximumLength > 0) {
        capacity = std::min<int64_t>(capacity, fMaximumLength);
    }
    capacity = std::max(capacity, needed);
    if (capacity > INT32_MAX) {
        return false;
    }
    std::unique_ptr<char[]> block(new (std::nothrow) char[static_cast<size_t>(capacity)]);
    if (block == nullptr) {
        return false;
    }
    std::memcpy(block.get(), fText.get(), static_cast<size_t>(fLength) + 1);
    fText = std::move(block);
    fCapacity = static_cast<int32_t>(capacity);
    return true;
}

// Opens a gap of n bytes at the given position and moves the terminator along with the tail. The
// gap holds old bytes and fLength is unchanged until the caller fills the gap and adds n.
bool StyledTextBuffer::MakeRoom(int32_t n, int32_t at) {
    if (!Reserve(n)) {
        return false;
    }
    std::memmove(fText.get() + at + n, fText.get() + at, static_cast<size_t>(fLength - at) + 1);
    return true;
}

// Moves the tail so that it begins at start + n, then writes the new text before it. Replacing
// 2..5 by 5 characters moves the tail from 5 to 7; by 1 character, from 5 to 3.
void StyledTextBuffer::ReplaceSelectionText(int32_t start, int32_t end, const char* s, int32_t n) {
    // Room was reserved by the caller, so nothing here can fail.
    const int32_t removed = end - start;
    if (n > removed) {
        // Both callers of ReplaceSelection have reserved n, and at least one character is removed,
        // so this smaller request finds its room in the present block.
        MakeRoom(n - removed, end);
    } else if (n < removed) {
        std::memmove(fText.get() + start + n, fText.get() + end, static_cast<size_t>(fLength - end) + 1);
    }
    std::memcpy(fText.get() + start, s, static_cast<size_t>(n));
    fLength += n - removed;
}

// Drops the saved text and runs but leaves the kind and positions, which the edit that calls it
// sets next; ClearUndo resets those too.
void StyledTextBuffer::FreeUndo() {
    fUndoText.reset();
    fUndoTextCapacity = 0;
    fUndoTextLength = 0;
    FreeRuns(fUndoRuns);
    fUndoRuns = nullptr;
}

void StyledTextBuffer::ClearUndo() {
    FreeUndo();
    fUndoStart = 0;
    fUndoEnd = 0;
    fUndoSelectionStart = 0;
    fUndoSelectionEnd = 0;
    fUndoKind = kUndoNothing;
}

// The old undo text is gone even when the allocation fails, so callers set the undo kind from the
// result.
bool StyledTextBuffer::SaveUndoText(const char* s, int32_t n) {
    fUndoText.reset(new (std::nothrow) char[static_cast<size_t>(n) + 1]);
    if (fUndoText == nullptr) {
        fUndoTextCapacity = 0;
        fUndoTextLength = 0;
        return false;
    }
    std::memcpy(fUndoText.get(), s, static_cast<size_t>(n));
    fUndoText[n] = '\0';
    fUndoTextCapacity = n + 1;
    fUndoTextLength = n;
    return true;
}

// --- Runs over a range ----------------------------------------------------------------------

StyleRun* StyledTextBuffer::SegmentRuns(int32_t s0, int32_t s1) const {
    int32_t firstOffset = 0;
    int32_t lastOffset = 0;
    if (s0 >= s1) {
        const StyleRun* run = RunAt(fFirstRun, fLength, s0, false, firstOffset);
        return CopyRunSegment(run, firstOffset, run, firstOffset);
    }
    const StyleRun* first = RunAt(fFirstRun, fLength, s0, true, firstOffset);
    const StyleRun* last = RunAt(fFirstRun, fLength, s1 - 1, false, lastOffset);
    // lastOffset is the place of the last included character within its run, so one is added to
    // get the end of the segment.
    return CopyRunSegment(first, firstOffset, last, lastOffset + 1);
}

// Splits only when index lies strictly inside a run. With runs of 4 and 6, index 7 splits the
// second at 3, while index 4 is a boundary already and changes nothing.
bool StyledTextBuffer::SplitAt(int32_t index) {
    int32_t start = 0;
    for (StyleRun* run = fFirstRun; run != nullptr; run = run->next) {
        if (start < index && index < start + run->count) {
            StyleRun* follower = nullptr;
            return SplitRunAt(run, index - start, follower);
        }
        start += run->count;
    }
    return true;
}

void StyledTextBuffer::RemoveRunCounts(int32_t s0, int32_t s1) {
    int32_t start = 0;
    for (StyleRun* run = fFirstRun; run != nullptr; run = run->next) {
        // The end is taken before the count shrinks, so the following runs are still measured in
        // old positions. Removing 3..6 from runs of 4 and 6 takes 1 and 2, leaving 3 and 4.
        const int32_t end = start + run->count;
        const int32_t overlap = std::min(end, s1) - std::max(start, s0);
        if (overlap > 0) {
            run->count -= overlap;
        }
        start = end;
    }
}

void StyledTextBuffer::SpliceRuns(int32_t s0, int32_t s1, StyleRun* runs) {
    // A boundary lies at s0 already (SplitAt), so the runs that keep
    // characters before s0 end at or before it.
    RemoveRunCounts(s0, s1);
    if (runs == nullptr) {
        return;
    }
    StyleRun* before = nullptr;
    int32_t start = 0;
    // Stops at the first run that starts at s0, even an emptied one, so the new runs go directly
    // behind the text before s0. With s0 = 0 no run qualifies and the list goes to the front.
    for (StyleRun* run = fFirstRun; run != nullptr && start + run->count <= s0 && start < s0; run = run->next) {
        before = run;
        start += run->count;
    }
    StyleRun* after = before != nullptr ? before->next : fFirstRun;
    fFirstRun = LinkBetween(fFirstRun, before, after, runs, LastRun(runs));
}

// Links the list at q without changing counts. A follower means that q was inside the current run,
// so the list goes between the two halves; otherwise it goes before or after the current run,
// depending on which end touches q.
void StyledTextBuffer::PlaceAtCaret(int32_t q, StyleRun* copies, StyleRun* follower) {
    StyleRun* last = LastRun(copies);
    if (follower != nullptr) {
        LinkBetween(fFirstRun, fCurrentRun, follower, copies, last);
        return;
    }
    const int32_t offset = q - RunStart(fFirstRun, fCurrentRun);
    // An empty current run at q > 0 carries a style given at the caret, and the list goes behind
    // it. At q = 0, or before a run with characters, the list goes in front and may become the new
    // head.
    if (offset == 0 && (q == 0 || fCurrentRun->count > 0)) {
        fFirstRun = LinkBetween(fFirstRun, fCurrentRun->previous, fCurrentRun, copies, last);
    } else {
        LinkBetween(fFirstRun, fCurrentRun, fCurrentRun->next, copies, last);
    }
}

// Keeps the current run if it is in the list and touches q at either end. This lets an empty run
// made by ApplyRuns at the caret survive until text is typed. Otherwise the run of the character
// before q is chosen.
void StyledTextBuffer::MakeCurrentRunAdjacent(int32_t q) {
    if (fCurrentRun != nullptr) {
        const int32_t start = RunStart(fFirstRun, fCurrentRun);
        bool linked = false;
        for (const StyleRun* run = fFirstRun; run != nullptr && !linked; run = run->next) {
            linked = run == fCurrentRun;
        }
        if (linked && start <= q && q <= start + fCurrentRun->count) {
            return;
        }
    }
    int32_t offset = 0;
    fCurrentRun = RunAt(fFirstRun, fLength, q > 0 ? q - 1 : 0, false, offset);
}

// --- Editing --------------------------------------------------------------------------------

bool StyledTextBuffer::InsertChar(char c) {
    // This early test also drops a held lead byte. The exact limit, which counts the bytes of the
    // character and the selection to be replaced, is checked by Fits in the insertion.
    if (c == '\0' || fLength >= fMaximumLength) {
        fPendingLead = 0;
        return false;
    }
    char s[3] = {};
    if (!TakeCharacter(c, s)) {
        return true; // a lead byte waits for the byte that ends its character
    }
    if (!InsertString(s)) {
        return false;
    }
    // Over a selection InsertString leaves the new character selected, so the caret is put after
    // it here. The listeners have been told by then and saw it still selected.
    fSelectionStart = fSelectionEnd;
    return true;
}

// Works as InsertChar does, but inserts through a one-run list of 1 or 2 bytes. The insertion
// copies the run, so it is freed here whatever the result.
bool StyledTextBuffer::InsertCharWithStyle(char c, const RunStyle& style) {
    if (c == '\0' || fLength >= fMaximumLength) {
        fPendingLead = 0;
        return false;
    }
    char s[3] = {};
    if (!TakeCharacter(c, s)) {
        return true;
    }
    StyleRun* run = NewRun(style, StringLength(s));
    if (run == nullptr) {
        return false;
    }
    const bool done = InsertStringWithRuns(s, run);
    FreeRuns(run);
    if (done) {
        fSelectionStart = fSelectionEnd;
    }
    return done;
}

// Only the character's bytes are written, so s must come in as three zero bytes to end up
// terminated. After a held lead byte, the next byte completes the pair without being tested
// itself.
bool StyledTextBuffer::TakeCharacter(char c, char* s) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (fPendingLead != 0) {
        s[0] = static_cast<char>(fPendingLead);
        s[1] = c;
        fPendingLead = 0;
        return true;
    }
    if (plat::IsLeadByte(byte)) {
        fPendingLead = byte;
        return false;
    }
    s[0] = c;
    return true;
}

bool StyledTextBuffer::InsertString(const char* s) {
    fPendingLead = 0;
    const int32_t n = StringLength(s);
    // The length after the edit must stay below the maximum. With a maximum of 10 and length 9, of
    // which 3 are selected, n may be at most 3, because 10 - 6 = 4 and n must be less.
    if (!Fits(n)) {
        return false;
    }
    const int32_t s0 = fSelectionStart;
    const int32_t s1 = fSelectionEnd;
    if (s0 == s1) {
        const int32_t q = s0;
        if (n == 0) {
            return true; // nothing to insert, nothing to undo
        }
        // Room is made before the undo record is freed, so a failure leaves the earlier record
        // usable.
        if (!MakeRoom(n, q)) {
            return false;
        }
        std::memcpy(fText.get() + q, s, static_cast<size_t>(n));
        FreeUndo();
        fUndoKind = SaveUndoText(s, n) ? kUndoInsertion : kUndoNothing;
        fUndoStart = q;
        fUndoEnd = q + n;
        // Must come before fLength and the run's count grow, since the lookup works with positions
        // of the old text. The count and fLength then grow by the same n.
        MakeCurrentRunAdjacent(q);
        fSelectionStart = fSelectionEnd = q + n;
        fCurrentRun->count += n;
        fLength += n;
        Notify(q + n, q + n, q, q + n);
        return true;
    }
    // The new text takes the style of the first selected character.
    int32_t offset = 0;
    StyleRun* newRun = NewRun(RunAt(fFirstRun, fLength, s0, true, offset)->style, n);
    // Everything that can refuse the edit is done before the text changes. The boundary at s0 is
    // what SpliceRuns relies on.
    if (newRun == nullptr || !Reserve(n) || !SplitAt(s0)) {
        FreeRuns(newRun);
        return false;
    }
    ReplaceSelection(s0, s1, s, n, newRun);
    fCurrentRun = RunAt(fFirstRun, fLength, s0, true, offset);
    Notify(s0, s0 + n, s0, s0 + n);
    return true;
}

// The order matters: the undo record copies the old text and runs before they are overwritten, and
// normalising waits until the counts match the new text.
void StyledTextBuffer::ReplaceSelection(int32_t s0, int32_t s1, const char* s, int32_t n, StyleRun* runs) {
    RecordReplacement(s0, s1, n);
    ReplaceSelectionText(s0, s1, s, n);
    SpliceRuns(s0, s1, runs);
    fSelectionStart = s0;
    fSelectionEnd = s0 + n;
    NormalizeRuns(*this);
}

// Saves the old characters and runs, but stores the range s0..s0 + n of the new text, because that
// is what Undo has to select and replace. If either copy fails, the edit still goes ahead with
// nothing recorded.
void StyledTextBuffer::RecordReplacement(int32_t s0, int32_t s1, int32_t n) {
    FreeUndo();
    StyleRun* runs = SegmentRuns(s0, s1);
    if (runs != nullptr && SaveUndoText(fText.get() + s0, s1 - s0)) {
        fUndoRuns = runs;
        fUndoKind = kUndoReplacement;
    } else {
        FreeRuns(runs);
        FreeUndo();
        fUndoKind = kUndoNothing;
    }
    fUndoSelectionStart = s0;
    fUndoSelectionEnd = s0 + n;
}

bool StyledTextBuffer::InsertStringWithRuns(const char* s, const StyleRun* runs) {
    fPendingLead = 0;
    const int32_t n = StringLength(s);
    // Counts that don't add up to n would put the runs out of step with the text, so the call is
    // refused before anything changes.
    if (!Fits(n) || runs == nullptr || TotalCount(runs) != n) {
        return false;
    }
    StyleRun* copies = CopyRuns(runs);
    if (copies == nullptr || !Reserve(n)) {
        FreeRuns(copies);
        return false;
    }
    const int32_t s0 = fSelectionStart;
    const int32_t s1 = fSelectionEnd;
    if (s0 == s1) {
        const int32_t q = s0;
        if (n == 0) {
            FreeRuns(copies);
            return true; // nothing to insert, nothing to undo
        }
        MakeCurrentRunAdjacent(q);
        StyleRun* follower = nullptr;
        // Splitting can fail, so it precedes the freeing of the undo record.
        if (!SplitRunAt(fCurrentRun, q - RunStart(fFirstRun, fCurrentRun), follower)) {
            FreeRuns(copies);
            return false;
        }
        FreeUndo();
        fUndoKind = SaveUndoText(s, n) ? kUndoInsertion : kUndoNothing;
        fUndoStart = q;
        fUndoEnd = q + n;
        MakeRoom(n, q);
        std::memcpy(fText.get() + q, s, static_cast<size_t>(n));
        fLength += n;
        PlaceAtCaret(q, copies, follower);
        fCurrentRun = LastRun(copies);
        // The inserted text stays selected, as over a selection; the
        // one-character inserts then put the caret after it.
        fSelectionStart = q;
        fSelectionEnd = q + n;
        NormalizeRuns(*this);
        Notify(q, q, q, q + n);
        return true;
    }
    if (!SplitAt(s0)) {
        FreeRuns(copies);
        return false;
    }
    ReplaceSelection(s0, s1, s, n, copies);
    int32_t offset = 0;
    // Looked up after fLength and the runs have changed, so s0 + n is a position in the new text.
    fCurrentRun = RunAt(fFirstRun, fLength, s0 + n, false, offset);
    Notify(s0, s1, s0, s0 + n);
    return true;
}

bool StyledTextBuffer::Delete() {
    fPendingLead = 0;
    const int32_t s0 = fSelectionStart;
    const int32_t s1 = fSelectionEnd;
    NormalizeRuns(*this);
    if (s0 == s1) {
        const int32_t c = s0;
        if (c == 0) {
            return false;
        }
        const std::string_view view(fText.get(), static_cast<size_t>(fLength));
        // Steps back one whole character, so k is 2 for a double-byte character and 1 otherwise.
        const int32_t from = static_cast<int32_t>(plat::CharPrev(view, static_cast<size_t>(c)));
        const int32_t k = c - from;
        int32_t offset = 0;
        StyleRun* run = RunAt(fFirstRun, fLength, from, true, offset);
        FreeUndo();
        // The character's own style is kept for undo whatever the run's
        // length: the runs beside the caret need not share it.
        fUndoRuns = NewRun(run->style, k);
        // The style was copied first, because normalising may remove a run that this leaves empty.
        // The text is saved next, before memmove overwrites it.
        RemoveRunCounts(from, c);
        NormalizeRuns(*this);
        fUndoKind = SaveUndoText(fText.get() + from, k) ? kUndoDeletion : kUndoNothing;
        fUndoStart = from;
        fUndoEnd = from;
        std::memmove(fText.get() + from, fText.get() + c, static_cast<size_t>(fLength - c) + 1);
        fLength -= k;
        fSelectionStart = fSelectionEnd = from;
        Notify(from, from, from, from);
        return true;
    }
    // The copy of the text is obtained before anything is changed, so running out of memory here
    // leaves text, selection and undo record alone.
    std::unique_ptr<char[]> saved(new (std::nothrow) char[static_cast<size_t>(s1 - s0) + 1]);
    if (saved == nullptr) {
        return false;
    }
    std::memcpy(saved.get(), fText.get() + s0, static_cast<size_t>(s1 - s0));
    saved[s1 - s0] = '\0';
    StyleRun* runs = SegmentRuns(s0, s1);
    FreeUndo();
    fUndoText = std::move(saved);
    fUndoTextCapacity = s1 - s0 + 1;
    fUndoTextLength = s1 - s0;
    fUndoRuns = runs;
    RemoveRunCounts(s0, s1);
    NormalizeRuns(*this);
    fUndoKind = fUndoText != nullptr ? kUndoDeletion : kUndoNothing;
    fUndoStart = s0;
    fUndoEnd = s1;
    std::memmove(fText.get() + s0, fText.get() + s1, static_cast<size_t>(fLength - s1) + 1);
    fLength -= s1 - s0;
    fSelectionStart = fSelectionEnd = s0;
    int32_t offset = 0;
    fCurrentRun = RunAt(fFirstRun, fLength, s0, false, offset);
    // s1 is a position in the text before the deletion and may lie past its new end: deleting 2..5
    // of 5 characters leaves length 2.
    Notify(s0, s0, s0, s1);
    return true;
}

// At a caret the run has count 0, and ApplyRuns links it in as the style for the next typed text.
bool StyledTextBuffer::ApplyStyle(const RunStyle& style) {
    StyleRun* run = NewRun(style, fSelectionEnd - fSelectionStart);
    if (run == nullptr) {
        return false;
    }
    const bool done = ApplyRuns(run);
    FreeRuns(run);
    return done;
}

bool StyledTextBuffer::ApplyRuns(const StyleRun* runs) {
    fPendingLead = 0;
    const int32_t s0 = fSelectionStart;
    const int32_t s1 = fSelectionEnd;
    if (runs == nullptr || TotalCount(runs) != s1 - s0) {
        return false;
    }
    StyleRun* copies = CopyRuns(runs);
    if (copies == nullptr) {
        return false;
    }
    if (s0 == s1) {
        const int32_t q = s0;
        MakeCurrentRunAdjacent(q);
        StyleRun* follower = nullptr;
        if (!SplitRunAt(fCurrentRun, q - RunStart(fFirstRun, fCurrentRun), follower)) {
            FreeRuns(copies);
            return false;
        }
        // The former current run, if empty, is replaced rather than kept, so styles given
        // repeatedly at one caret don't pile up. In an empty text, the new run is linked before
        // the old one, which is then removed, leaving the new one as the list.
        StyleRun* old = fCurrentRun;
        PlaceAtCaret(q, copies, follower);
        if (old->count == 0) {
            if (old == fFirstRun) {
                fFirstRun = old->next;
            }
            if (old->previous != nullptr) {
                old->previous->next = old->next;
            }
            if (old->next != nullptr) {
                old->next->previous = old->previous;
            }
            delete old;
        }
        // Making the empty run current is what hands its style on: the next InsertString finds
        // that it touches the caret and adds its count there.
        fCurrentRun = copies;
        FreeUndo();
        fUndoKind = kUndoCaretStyle;
        Notify(q, q, q, q);
        return true;
    }
    if (!SplitAt(s0)) {
        FreeRuns(copies);
        return false;
    }
    FreeUndo();
    // The old runs are copied before SpliceRuns takes their counts out. The text doesn't change,
    // so runs alone are enough to undo.
    fUndoRuns = SegmentRuns(s0, s1);
    fUndoKind = fUndoRuns != nullptr ? kUndoRestyle : kUndoNothing;
    fUndoSelectionStart = s0;
    fUndoSelectionEnd = s1;
    // Restyling 3..6 over runs of 4 and 6: SplitAt gives 3, 1, 6, taking the counts out gives 3,
    // 0, 4, and one new run of 3 is linked behind the first, for 3, 3, 0, 4 before normalising.
    SpliceRuns(s0, s1, copies);
    NormalizeRuns(*this);
    int32_t offset = 0;
    fCurrentRun = RunAt(fFirstRun, fLength, s1, false, offset);
    Notify(s0, s1, s0, s1);
    return true;
}

void StyledTextBuffer::Undo() {
    fPendingLead = 0;
    // The record is taken out first: the edit that undoes records its own.
    std::unique_ptr<char[]> text = std::move(fUndoText);
    StyleRun* runs = fUndoRuns;
    // Cleared so that FreeUndo, called inside the edit below, doesn't free the list that edit is
    // still reading.
    fUndoRuns = nullptr;
    const char* s = text != nullptr ? text.get() : "";
    bool done = false;
    switch (fUndoKind) {
    case kUndoDeletion:
        SetCaret(fUndoStart);
        // Without saved runs the text goes back in the style at the caret instead.
        done = runs != nullptr ? InsertStringWithRuns(s, runs) : InsertString(s);
        if (done) {
            // InsertStringWithRuns leaves the restored text selected; after undoing a deletion the
            // caret stands behind it.
            fSelectionStart = fSelectionEnd;
        }
        break;
    case kUndoInsertion:
        Select(fUndoStart, fUndoEnd);
        done = Delete();
        break;
    case kUndoReplacement:
        Select(fUndoSelectionStart, fUndoSelectionEnd);
        done = runs != nullptr ? InsertStringWithRuns(s, runs) : InsertString(s);
        break;
    case kUndoRestyle:
        Select(fUndoSelectionStart, fUndoSelectionEnd);
        done = ApplyRuns(runs);
        break;
    case kUndoCaretStyle:
        NormalizeRuns(*this);
        // The dropped run has no inverse edit, so the record is emptied and a further Undo does
        // nothing.
        ClearUndo();
        Notify(fSelectionStart, fSelectionEnd, fSelectionStart, fSelectionEnd);
        done = true;
        break;
    default:
        break;
    }
    if (done) {
        // The edits took copies of the runs, so the list taken from the record is still owned
        // here.
        FreeRuns(runs);
    } else {
        // Nothing was done (or refused): the record stays for another try.
        fUndoText = std::move(text);
        fUndoRuns = runs;
    }
}

StyleRun* StyledTextBuffer::CopySelectionRuns() const { return SegmentRuns(fSelectionStart, fSelectionEnd); }

// Null is ignored. A listener added twice is told twice, and RemoveListener takes out all its
// entries.
void StyledTextBuffer::AddListener(TextStateCallback* listener) {
    if (listener != nullptr) {
        fListeners.push_back(listener);
    }
}

void StyledTextBuffer::RemoveListener(TextStateCallback* listener) {
    fListeners.erase(std::remove(fListeners.begin(), fListeners.end(), listener), fListeners.end());
}

void StyledTextBuffer::Notify(int32_t a, int32_t b, int32_t c, int32_t d) {
    // A listener may remove itself while told; the others are still told.
    const std::vector<TextStateCallback*> listeners = fListeners;
    // Goes through a copy, because a listener that adds or removes listeners changes fListeners.
    // One removed during the round is skipped, and one newly added is first told at the next
    // change.
    for (TextStateCallback* listener : listeners) {
        if (std::find(fListeners.begin(), fListeners.end(), listener) != fListeners.end()) {
            listener->TextChanged(a, b, c, d);
        }
    }
}

} // namespace tavik

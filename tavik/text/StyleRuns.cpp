/*
 * Keeps the linked lists of style runs that lie over a plain text: finds, splits, copies and
 * tidies runs, measures the text they cover, and moves them to and from a stream. RunAt turns a
 * text index into a run and an offset, SplitRunAt can make that place a boundary, and
 * NormalizeRunList folds the list back. The functions keep no state between calls, so the caller
 * holds the head pointer. A stored style carries a description of its font, which is looked up
 * again in the application's FontList on reading.
 */
#include "tavik/text/StyleRuns.h"

#include "foundation/UUStream.h"
#include "platform/CodePage.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"
#include "tavik/text/DesignSceneTextSize.h"
#include "tavik/text/FontList.h"
#include "tavik/text/StyledTextBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace tavik {

namespace {

// Neither deletes the run nor moves a head pointer: the caller has to read next beforehand and,
// for the first run, advance the head itself.
void Unlink(StyleRun* run) {
    if (run->previous != nullptr) {
        run->previous->next = run->next;
    }
    if (run->next != nullptr) {
        run->next->previous = run->previous;
    }
    run->previous = nullptr;
    run->next = nullptr;
}

// A plain cast would turn 40000 into a negative count, while the clamp gives 32767.
int16_t ShortCount(int32_t count) { return static_cast<int16_t>(std::clamp<int32_t>(count, 0, INT16_MAX)); }

// The measuring loop of MeasureStyleRuns and MeasureStyleRunsPrefix; budget
// < 0 means no budget.
StyleRunsExtent Measure(MMArtist& artist, const char* text, int32_t budget, const StyleRun* runs) {
    StyleRunsExtent extent;
    if (runs == nullptr) {
        return extent;
    }
    // A null text counts as length 0. The first run's font is still selected below, so an empty
    // text gets the height of its first style and a width of 0.
    int32_t remaining = text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (budget >= 0) {
        remaining = std::min(remaining, budget);
    }
    artist.SetFont(runs->style.font);
    extent.ascent = std::max<int16_t>(artist.FontAscentLessLeading(), 0);
    extent.descent = artist.FontDescent();
    const char* p = text;
    const StyleRun* run = runs;
    while (remaining > 0 && run != nullptr) {
        // A run of count 0 measures nothing (the artist would read a count
        // of 0 as the whole rest of the text).
        const int32_t count = std::min(std::max(run->count, 0), remaining);
        if (count > 0) {
            // Widths add up held to the 16-bit range, never wrapping to
            // a negative width (huge fonts of a damaged stored style).
            extent.width = ClampToShort(int32_t{extent.width} + artist.TextWidth(p, ShortCount(count)));
        }
        p += count;
        remaining -= count;
        artist.ReleaseFont();
        run = run->next;
        if (run != nullptr) {
            artist.SetFont(run->style.font);
            extent.descent = std::max(extent.descent, artist.FontDescent());
            extent.ascent = std::max(extent.ascent, artist.FontAscent());
        }
    }
    artist.ReleaseFont();
    return extent;
}

} // namespace

// Steps from the start, because a byte in the middle does not tell by itself whether it is a trail
// byte. For a one-byte character followed by a double-byte one, with limit 2, the ends are 1 and
// 3; 3 exceeds the limit, so the result is 1.
int32_t CharacterCutLength(const char* text, int32_t length, int32_t limit) {
    if (text == nullptr || length <= 0 || limit <= 0) {
        return 0;
    }
    if (length <= limit) {
        return length;
    }
    const std::string_view view(text, static_cast<size_t>(length));
    size_t end = 0;
    while (end < view.size()) {
        const size_t next = plat::CharNext(view, end);
        if (next > static_cast<size_t>(limit)) {
            break;
        }
        end = next;
    }
    return static_cast<int32_t>(end);
}

void InitRunStyle(RunStyle& style, MMSystemFont* font, int32_t color, int32_t justification) {
    style.font = font;
    style.color = color;
    style.justification = justification;
}

// Fonts compare by address, so two font objects with the same face and size differ. The mask
// agrees with WriteRunStyle, which stores the same 16 bits: 0x10005 and 5 are one colour.
bool RunStylesEqual(const RunStyle& a, const RunStyle& b) {
    return a.font == b.font && (a.color & 0xFFFF) == (b.color & 0xFFFF) && a.justification == b.justification;
}

StyleRun* NewRun(const RunStyle& style, int32_t count) {
    StyleRun* run = new (std::nothrow) StyleRun;
    if (run != nullptr) {
        run->style = style;
        run->count = count;
    }
    return run;
}

// Example with counts 3, 0, 4 and text length 7: index 3 gives the empty run, or with
// preferFollowing the run of 4 at offset 0; index 5 gives the run of 4 at offset 2.
StyleRun* RunAt(StyleRun* first, int32_t textLength, int32_t index, bool preferFollowing, int32_t& offset) {
    offset = 0;
    if (first == nullptr) {
        return nullptr;
    }
    if (index >= textLength) {
        StyleRun* last = LastRun(first);
        offset = last->count;
        return last;
    }
    index = std::max(index, 0);
    int32_t start = 0;
    for (StyleRun* run = first; run != nullptr; run = run->next) {
        if (run->count == 0 && start == index) {
            if (!preferFollowing) {
                while (run->next != nullptr && run->next->count == 0) {
                    run = run->next;
                }
                return run;
            }
            if (run->next == nullptr) {
                return run;
            }
            continue; // the runs after it start at the index too
        }
        if (start <= index && index < start + run->count) {
            offset = index - start;
            return run;
        }
        start += run->count;
    }
    // The counts add up to less than the text length: the end of the list.
    StyleRun* last = LastRun(first);
    offset = last->count;
    return last;
}

int32_t RunStart(const StyleRun* first, const StyleRun* run) {
    int32_t start = 0;
    for (const StyleRun* r = first; r != nullptr && r != run; r = r->next) {
        start += r->count;
    }
    return start;
}

// A run of 5 split at 2 becomes runs of 2 and 3, with follower the run of 3. True with a null
// follower is no failure, so callers need to test both results.
bool SplitRunAt(StyleRun* run, int32_t offset, StyleRun*& follower) {
    follower = nullptr;
    if (run == nullptr || offset <= 0 || offset == run->count) {
        return true;
    }
    if (run->count < 2 || offset > run->count) {
        follower = run->next;
        return true;
    }
    // Allocated before a count or link changes, so a failure leaves the list as it was.
    StyleRun* added = NewRun(run->style, run->count - offset);
    if (added == nullptr) {
        return false;
    }
    run->count = offset;
    added->previous = run;
    added->next = run->next;
    if (run->next != nullptr) {
        run->next->previous = added;
    }
    run->next = added;
    follower = added;
    return true;
}

// Null comes back for a null list as well as for a failed allocation, so a caller that may hold a
// null list must tell the two apart before the call.
StyleRun* CopyRuns(const StyleRun* first) {
    StyleRun* head = nullptr;
    StyleRun* tail = nullptr;
    for (const StyleRun* run = first; run != nullptr; run = run->next) {
        StyleRun* copy = NewRun(run->style, run->count);
        if (copy == nullptr) {
            FreeRuns(head);
            return nullptr;
        }
        copy->previous = tail;
        (tail != nullptr ? tail->next : head) = copy;
        tail = copy;
    }
    return head;
}

// From offset 2 of a run of 5 to offset 3 of the next run, the copy has counts 3 and 3. Runs
// between the ends are copied whole; when lastRun is not met after firstRun, the copy goes on to
// the end of the list.
StyleRun* CopyRunSegment(const StyleRun* firstRun, int32_t firstOffset, const StyleRun* lastRun, int32_t lastOffset) {
    if (firstRun == nullptr) {
        return nullptr;
    }
    if (firstRun == lastRun) {
        return NewRun(firstRun->style, std::max(lastOffset - firstOffset, 0));
    }
    StyleRun* head = NewRun(firstRun->style, std::max(firstRun->count - firstOffset, 0));
    StyleRun* tail = head;
    for (const StyleRun* run = firstRun->next; head != nullptr && run != nullptr; run = run->next) {
        const bool last = run == lastRun;
        StyleRun* copy = NewRun(run->style, last ? std::min(lastOffset, run->count) : run->count);
        if (copy == nullptr) {
            FreeRuns(head);
            return nullptr;
        }
        copy->previous = tail;
        tail->next = copy;
        tail = copy;
        if (last) {
            break;
        }
    }
    return head;
}

void FreeRuns(StyleRun* first) {
    while (first != nullptr) {
        StyleRun* next = first->next;
        delete first;
        first = next;
    }
}

StyleRun* LastRun(StyleRun* first) {
    if (first == nullptr) {
        return nullptr;
    }
    while (first->next != nullptr) {
        first = first->next;
    }
    return first;
}

void AppendRun(StyleRun* first, StyleRun* run) {
    StyleRun* last = LastRun(first);
    if (last == nullptr || run == nullptr) {
        return;
    }
    last->next = run;
    run->previous = last;
    run->next = nullptr;
}

int32_t TotalCount(const StyleRun* first) {
    int32_t total = 0;
    for (const StyleRun* run = first; run != nullptr; run = run->next) {
        total += run->count;
    }
    return total;
}

// Empty runs go first and equal neighbours are merged second, because removing an empty run can
// bring equal styles together: counts 3, 0, 4 with styles A, B, A end as one run of 7.
void NormalizeRunList(StyleRun*& first, StyleRun*& current) {
    if (first == nullptr) {
        return;
    }
    if (first->next != nullptr) {
        StyleRun* run = first;
        while (run != nullptr) {
            StyleRun* next = run->next;
            // first moves on as leading runs are removed, so in a list of nothing but empty runs
            // the last one meets this exception and stays, keeping its style for new text.
            if (run->count == 0 && !(run == first && run->next == nullptr)) {
                if (run == first) {
                    first = run->next;
                }
                // The current run falls back to the run before it, or at the head to the one after
                // it, so it does not point at freed memory.
                if (run == current) {
                    current = run->previous != nullptr ? run->previous : run->next;
                }
                Unlink(run);
                delete run;
            }
            run = next;
        }
    }
    for (StyleRun* run = first; run != nullptr; run = run->next) {
        while (run->next != nullptr && RunStylesEqual(run->style, run->next->style)) {
            StyleRun* successor = run->next;
            run->count += successor->count;
            if (successor == current) {
                current = run;
            }
            Unlink(successor);
            delete successor;
        }
    }
}

void NormalizeRuns(StyledTextBuffer& buffer) { NormalizeRunList(buffer.fFirstRun, buffer.fCurrentRun); }

// --- Measuring and drawing ------------------------------------------------------------------

StyleRunsExtent MeasureStyleRuns(MMArtist& artist, const char* text, const StyleRun* runs) {
    return Measure(artist, text, -1, runs);
}

StyleRunsExtent MeasureStyleRunsPrefix(MMArtist& artist, const char* text, int32_t n, const StyleRun* runs) {
    return Measure(artist, text, n > 0 ? n : -1, runs);
}

// A lone newline returns early instead of passing a count of 0, which the artist would read as the
// whole rest of the text. "ab\n" with count 3 draws 2 characters.
void DrawRunText(MMArtist& artist, int32_t color, const char* text, int32_t count) {
    if (text == nullptr || count <= 0) {
        return;
    }
    if (text[count - 1] == '\n') {
        if (count < 2) {
            return;
        }
        --count;
    }
    artist.DrawText(static_cast<uint8_t>(color & 0xFF), text, ShortCount(count));
}

// --- Stored form ----------------------------------------------------------------------------

bool WriteRunStyle(const RunStyle& style, UUWriter& stream) {
    // The font is looked up before a byte is written, so a font the list does not know leaves the
    // stream untouched.
    const FontList* list = FontList::ApplicationList();
    const zibs::FontDescription* description = list != nullptr ? list->GetInfo(style.font) : nullptr;
    if (description == nullptr) {
        return false;
    }
    const int16_t color = static_cast<int16_t>(style.color & 0xFFFF);
    const int32_t justification = style.justification;
    stream.WriteShorts(&color, 1);
    stream.WriteLongs(&justification, 1);
    return description->Write(stream);
}

bool ReadRunStyle(RunStyle& style, UUReader& stream, int32_t assetKind) {
    int16_t color = 0;
    int32_t justification = 0;
    zibs::FontDescription description;
    stream.ReadShorts(&color, 1);
    stream.ReadLongs(&justification, 1);
    if (!description.Read(stream)) {
        return false;
    }
    FontList* list = FontList::ApplicationList();
    if (list == nullptr) {
        return false;
    }
    if (!list->IsInstalledFace(description.face)) {
        // The default face's first characters replace the stored name, which
        // ends right after them: no tail of the stored name stays behind.
        const char* fallback = list->DefaultFace();
        const int32_t end = CharacterCutLength(fallback, static_cast<int32_t>(std::strlen(fallback)), kFaceCompareLength);
        std::memset(description.face, 0, sizeof description.face);
        std::memcpy(description.face, fallback, static_cast<size_t>(end));
    }
    const int32_t size = DesignSceneTextSize::Convert(description.sizeClass, assetKind);
    MMSystemFont* font = list->FindOrCreate(static_cast<int16_t>(std::clamp<int32_t>(size, 0, INT16_MAX)), description);
    if (font == nullptr) {
        return false;
    }
    style.font = font;
    // Going through uint16_t keeps the index positive: 65535 is stored as the int16_t -1 and read
    // back as 65535.
    style.color = static_cast<uint16_t>(color);
    // An unknown justification lays its lines out on the left.
    style.justification = justification >= kJustifyLeft && justification <= kJustifyRight ? justification : kJustifyLeft;
    return stream.IsGood();
}

// A null list, or one with just an empty run, is stored as the closing 0 alone, so the style of an
// empty text is not kept.
bool WriteRunList(const StyleRun* first, UUWriter& stream) {
    for (const StyleRun* run = first; run != nullptr; run = run->next) {
        if (run->count <= 0) {
            continue; // a count of 0 would end the stored list
        }
        stream.WriteLongs(&run->count, 1);
        if (!WriteRunStyle(run->style, stream)) {
            return false;
        }
    }
    const int32_t end = 0;
    return stream.WriteLongs(&end, 1);
}

bool ReadRunList(UUReader& stream, int32_t assetKind, int32_t maximumTotal, StyleRun*& runs) {
    runs = nullptr;
    StyleRun* head = nullptr;
    // 64 bits wide, so adding a stored count near INT32_MAX cannot overflow before the test
    // against maximumTotal.
    int64_t total = 0;
    for (;;) {
        int32_t count = 0;
        if (!stream.ReadLongs(&count, 1) || count < 0) {
            break;
        }
        if (count == 0) {
            runs = head;
            return true;
        }
        total += count;
        RunStyle style;
        StyleRun* run = nullptr;
        // The total is tested first, so a list that is too long is refused before its style is
        // read and memory is taken for the run.
        if (total > maximumTotal || !ReadRunStyle(style, stream, assetKind) || (run = NewRun(style, count)) == nullptr) {
            break;
        }
        if (head == nullptr) {
            head = run;
        } else {
            AppendRun(head, run);
        }
    }
    FreeRuns(head);
    return false;
}

} // namespace tavik

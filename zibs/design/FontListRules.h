#pragma once
// Engine-free rules of the font drop-down list and the text editor's frame
// that both editions' forms follow (zibs/design and tavik/scenes): face names
// compared, copied and sorted, text shortened to a width, the list window's
// geometry, the list's scroll and row arithmetic, the arrow keys' steps, the
// 80 ms rest timer of the list's interpreters, and where a dragged frame may
// go.
//
// Threads: plain functions and values.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plat {
struct FontFamily;
}

namespace zibs {

// The bytes a face name field keeps, its end included.
inline constexpr int32_t kFaceNameBytes = 32;

// The first 32 bytes of two names compared as signed bytes: 0 when they
// agree there or end together, else -1 or 1 by the first differing byte.
int CompareFaceNames(const char* a, const char* b);

// Copies at most size - 1 bytes of a name (none of a null name) into the
// field, zero-filled, never half a double-byte character.
void CopyFaceName(char* field, size_t size, const char* name);

// Stable insertion sort by CompareFaceNames of entries with a faceName
// field: an entry smaller than its predecessor goes before the first earlier
// entry greater than it, so equal names keep their order.
template <class Entry>
void SortFaceEntries(std::vector<Entry>& entries) {
    for (size_t i = 1; i < entries.size(); ++i) {
        if (CompareFaceNames(entries[i].faceName, entries[i - 1].faceName) >= 0) continue;
        const Entry moved = entries[i];
        size_t at = 0;
        while (CompareFaceNames(entries[at].faceName, moved.faceName) <= 0) ++at;
        for (size_t j = i; j > at; --j) entries[j] = entries[j - 1];
        entries[at] = moved;
    }
}

// The reported faces a font list offers, in the platform's order: outline
// faces only, each name once (its first report: the platform reports a face
// once for every character set it covers), without names that begin with
// '@' when skipVertical, and, with a minimum or a maximum above 0, only
// faces whose ascent at the default height lies within; at most 32767.
std::vector<const plat::FontFamily*> ListedFaces(const std::vector<plat::FontFamily>& reported,
                                                 int16_t minimumHeight, int16_t maximumHeight, bool skipVertical);

// The text as it fits (fits (text) true): when it does not, characters are
// dropped from its end until it does, then three more, and "..." is
// appended. Double-byte characters are dropped whole.
std::string ShortenText(const std::string& text, const std::function<bool(const std::string&)>& fits);

// Where the list's parts go below the face at (x, y).
struct FontListGeometry {
    int32_t left = 0;
    int32_t top = 0;    // the window's: just below the face
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t visibleRows = 0;
    int32_t listHeight = 0;     // all rows
    int32_t maximumScroll = 0;  // list height - window height, at least 0

    int32_t Height() const { return bottom - top; }
};

// The window of `count` rows of `rowHeight` (above 0) below a face of that
// width at (x, y): as tall as the rows when they fit the maximum height,
// else the whole rows that fit it.
FontListGeometry MakeFontListGeometry(int32_t x, int32_t y, int32_t width, int32_t rowHeight, int32_t count,
                                      int32_t maximumListHeight);

// The largest row count whose list height still fits a 16-bit offset.
constexpr int32_t MaximumFontListRows(int32_t rowHeight) { return rowHeight > 0 ? 32767 / rowHeight : 0; }

// The row under a window point: (y - window top) / row height + |offset| /
// row height, held to 0 .. count - 1 (0 for an empty list).
int32_t FontListRowAt(int32_t y, int32_t windowTop, int32_t offsetY, int32_t rowHeight, int32_t count);
// The row's place among the visible rows (negative above them).
int32_t FontListVisibleRow(int32_t row, int32_t offsetY, int32_t rowHeight);
// The offset one row up (down), held to 0 (-maximum scroll); the flag says
// whether it moved within the limits (the list is redrawn only then).
std::pair<int32_t, bool> FontListScrolledUp(int32_t offsetY, int32_t rowHeight);
std::pair<int32_t, bool> FontListScrolledDown(int32_t offsetY, int32_t rowHeight, int32_t maximumScroll);
// The offset that brings the row into view: the row second from the top
// when it is beyond the visible rows (never past the maximum scroll), else
// no scroll.
int32_t FontListOffsetFor(int32_t row, int32_t visibleRows, int32_t rowHeight, int32_t maximumScroll);

// One arrow-key step of the list from the current row.
struct FontListKeyStep {
    int32_t keyRow = 0;   // the row reached (held to the list)
    bool moves = false;   // the current row changes to it
    int32_t scroll = 0;   // -1 scroll up, 1 down, 0 none, before it changes
};
FontListKeyStep StepFontListUp(int32_t current, int32_t offsetY, int32_t rowHeight);
FontListKeyStep StepFontListDown(int32_t current, int32_t count, int32_t visibleRows, int32_t offsetY,
                                 int32_t rowHeight);

// The time the mouse rests before the list's row follows it or the list
// scrolls.
inline constexpr int32_t kFontListTrackInterval = 80;

// The interpreters' clock of rests: the first sample only gives the time,
// later ones add up the time since the last; Due answers true (and starts
// again) once more than the interval has added up.
class RestTimer {
public:
    void Reset() {
        fTimed = false;
        fLast = 0;
        fAccumulated = 0;
    }
    // The next sample is a first one again; what added up stays.
    void ForgetLast() {
        fTimed = false;
        fLast = 0;
    }
    // Takes the sample's time; false for the first one.
    bool Sample(int32_t now) {
        if (!fTimed) {
            fTimed = true;
            fLast = now;
            return false;
        }
        fAccumulated += now - fLast;
        fLast = now;
        return true;
    }
    bool Due() {
        if (fAccumulated <= kFontListTrackInterval) return false;
        fAccumulated = 0;
        return true;
    }
    int32_t Accumulated() const { return fAccumulated; }

private:
    bool fTimed = false;
    int32_t fLast = 0;
    int32_t fAccumulated = 0;
};

// --- The text editor's frame ---------------------------------------------------------------------

// The 640 x 480 screen the frame is dragged on.
inline constexpr int32_t kEditFrameScreenWidth = 640;
inline constexpr int32_t kEditFrameScreenHeight = 480;

// Whether a frame of that size with its top-left there stays strictly inside
// the screen (a move that would leave it is ignored, not clamped).
constexpr bool EditFrameFits(int32_t left, int32_t top, int32_t width, int32_t height) {
    return left > 0 && top > 0 && left + width < kEditFrameScreenWidth && top + height < kEditFrameScreenHeight;
}

} // namespace zibs

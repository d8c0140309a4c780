#pragma once
// Style runs: how edition Tavik styles a plain zero-terminated 8-bit text.
// A doubly linked list of StyleRun records gives each stretch of consecutive
// characters a RunStyle (font, palette colour, justification).
//
// Invariants of a run list that belongs to a text of length L:
// - the counts add up to L, and the list is never empty: an empty text has
//   one run of count 0 that carries the style newly typed text receives;
// - after NormalizeRuns no run has count 0 unless it is the only run, and no
//   two neighbours have equal styles (RunStylesEqual).
// Counts are byte counts. Whoever edits runs keeps double-byte characters
// whole (StyledTextBuffer moves every index to a character start first).
//
// The stored form of a style is 150 bytes (WriteRunStyle); a run list is
// stored as {count int32, style 150 bytes} entries closed by a count of 0.
//
// Threads: the main loop's thread. Ownership: a list owns its runs; a copy
// (CopyRuns, CopyRunSegment) belongs to the caller, who frees it with
// FreeRuns. A run never owns its font: fonts belong to the FontList.

#include <cstdint>

class UUReader;
class UUWriter;

namespace tavik {

class MMArtist;
class MMSystemFont;
class StyledTextBuffer;

inline constexpr int32_t kJustifyLeft = 0;
inline constexpr int32_t kJustifyCentre = 1;
inline constexpr int32_t kJustifyRight = 2;

// The bytes of one stored style.
inline constexpr int32_t kRunStyleBytes = 150;

struct RunStyle {
    MMSystemFont* font = nullptr; // one of the FontList's fonts, not owned
    int32_t color = 0;            // palette index in the low 16 bits
    int32_t justification = kJustifyLeft;
};

void InitRunStyle(RunStyle& style, MMSystemFont* font, int32_t color, int32_t justification);
// Same font object, same low 16 bits of the colour, same justification.
bool RunStylesEqual(const RunStyle& a, const RunStyle& b);

struct StyleRun {
    RunStyle style;
    int32_t count = 0;
    StyleRun* previous = nullptr;
    StyleRun* next = nullptr;
};

// The length of the longest start of text (length bytes) that has at most
// limit bytes and does not cut a double-byte character.
int32_t CharacterCutLength(const char* text, int32_t length, int32_t limit);

// A new unlinked run; null when memory runs out.
StyleRun* NewRun(const RunStyle& style, int32_t count);

// The run that holds the character at index and the offset of index in it.
// At or past the text length: the last run, offset = its count. At a
// boundary: the run that starts there. An empty run that starts at index is
// passed over when preferFollowing is set; otherwise it is the answer (or
// the empty run after it, when that is empty too). Null for a null list.
StyleRun* RunAt(StyleRun* first, int32_t textLength, int32_t index, bool preferFollowing, int32_t& offset);
// The sum of the counts of the runs before run.
int32_t RunStart(const StyleRun* first, const StyleRun* run);
// Puts a run boundary at offset: a new run of the same style after run takes
// the characters from offset, and follower is that run. No split at offset 0
// or at the count (follower null), nor in a run of under 2 characters
// (follower = the next run). False only when memory runs out (run unchanged).
bool SplitRunAt(StyleRun* run, int32_t offset, StyleRun*& follower);
// A new list with the same styles and counts; null when memory runs out.
StyleRun* CopyRuns(const StyleRun* first);
// A new list of the characters from firstOffset in firstRun to lastOffset in
// lastRun; null when memory runs out.
StyleRun* CopyRunSegment(const StyleRun* firstRun, int32_t firstOffset, const StyleRun* lastRun, int32_t lastOffset);
// Frees a list; null allowed.
void FreeRuns(StyleRun* first);
StyleRun* LastRun(StyleRun* first);
// Links run behind the last run of the list and clears its next link.
void AppendRun(StyleRun* first, StyleRun* run);
int32_t TotalCount(const StyleRun* first);

// Normalises the list of a buffer, keeping its current run valid.
void NormalizeRuns(StyledTextBuffer& buffer);
// The same on a bare list: first and current are updated when the runs they
// name are removed (current may be null).
void NormalizeRunList(StyleRun*& first, StyleRun*& current);

// --- Measuring and drawing through an artist ---

struct StyleRunsExtent {
    int16_t width = 0;
    int16_t ascent = 0;
    int16_t descent = 0;
};

// Width of the styled text, the largest ascent (the first run's without its
// internal leading, later runs' in full) and the largest descent. Each run's
// font is selected on the artist and released after it.
StyleRunsExtent MeasureStyleRuns(MMArtist& artist, const char* text, const StyleRun* runs);
// The same for the first n characters (0: the whole text).
StyleRunsExtent MeasureStyleRunsPrefix(MMArtist& artist, const char* text, int32_t n, const StyleRun* runs);
// Draws count characters of one run at the artist's text position in the
// colour; a newline that ends them is not drawn.
void DrawRunText(MMArtist& artist, int32_t color, const char* text, int32_t count);

// --- Stored form ---

// colour int16, justification int32, then the font's 144-byte description
// as the application's FontList keeps it. False on a stream error, or when
// the style's font is not one of the list's.
bool WriteRunStyle(const RunStyle& style, UUWriter& stream);
// Reads a stored style: a face that is not installed becomes the default
// face, the stored size is converted for the asset kind (DesignSceneTextSize)
// and the font taken from the application's FontList. False on a stream
// error or when no font can be made.
bool ReadRunStyle(RunStyle& style, UUReader& stream, int32_t assetKind);
// A whole list, closed by a count of 0 (runs of count 0 are left out).
bool WriteRunList(const StyleRun* first, UUWriter& stream);
// Reads a stored list into runs (null for a list with no entry, as an empty
// text's is stored). False, and runs null, on a stream error, a bad style, a
// negative count or counts that add up to more than maximumTotal.
bool ReadRunList(UUReader& stream, int32_t assetKind, int32_t maximumTotal, StyleRun*& runs);

} // namespace tavik

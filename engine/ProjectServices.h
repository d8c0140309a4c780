#pragma once
// Services of the project model that the engine and the application
// framework call: the double-byte character size (UUCharByteCount), styled
// text (its styles are FontInfo.h's StyleInfo) with its run iterator and
// measurement (TSMStyledText, TSMStyleRunIterator, MeasureStyleRuns). The calendars'
// locale data is engine/CalendarLocaleData.h. The vector-art drawer is the
// project layer's (project/AIDrawer.h); the framework reaches the project
// document through framework/ProjectDocumentServices.h.
// The content catalog and its papers are the project layer's; the framework
// reaches them through framework/ContentCatalogServices.h.
//
// These are the least forms the callers rely on; the project model layer
// replaces them with its own.
//
// Threads: plain values and objects used by one thread at a time.
// Ownership: each object owns its buffers; a run iterator does not own the
// styled text it walks, which must outlive it.

#include "engine/FontInfo.h"
#include "engine/MMColor.h"
#include "engine/UUBox.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class DrawContext;
}

// 2 when byte is a lead byte of the system's double-byte code page, else 1.
int UUCharByteCount(uint8_t byte);

// --- Styled text ---------------------------------------------------------------------------

class TSMStyledText {
public:
    // A run: fLength bytes from byte fStart in one style.
    struct Run {
        int32_t fStart = 0;
        int32_t fLength = 0;
        StyleInfo fStyle;
    };

    // A null text gives an empty styled text; a non-empty text needs a style.
    // The capacity is raised to at least 1 and to the text's length + 1.
    // Null when a non-empty text has no style, or the maximum is below the
    // capacity.
    static std::unique_ptr<TSMStyledText> Make(const char* text, const StyleInfo* style, uint32_t capacity,
                                               uint32_t growth, uint32_t maximum);

    // Inserts the text's characters in the style at the character index (the
    // character count appends). False, changing nothing, for a null or empty
    // text, a text inside this object's own buffer, an index out of range, or
    // when the buffer would grow past the maximum.
    bool Insert(int32_t charIndex, const char* text, const StyleInfo& style);

    const char* Text() const { return fText.data(); }
    int32_t ByteLength() const { return fByteLength; }
    int32_t CharCount() const { return fCharCount; } // a double-byte character counts once
    uint32_t Capacity() const { return static_cast<uint32_t>(fText.size()); }
    const std::vector<Run>& Runs() const { return fRuns; }

private:
    TSMStyledText() = default;
    int32_t ByteOffsetOf(int32_t charIndex) const;

    std::vector<char> fText; // the capacity; always terminated
    int32_t fByteLength = 0;
    int32_t fCharCount = 0;
    uint32_t fGrowth = 0;
    uint32_t fMaximum = 0;
    std::vector<Run> fRuns;
};

class TSMStyleRunIterator {
public:
    // At the first run (invalid when the text is null or has no run).
    explicit TSMStyleRunIterator(const TSMStyledText* text);

    bool IsValid() const;
    // Puts the cursor at the byte index; an index at or past the byte length
    // (or negative) makes the iterator invalid.
    void SeekTo(int32_t byteIndex);
    // The current character; null when invalid.
    const char* CurrentChar() const;
    // The current run's style (a default style when invalid).
    const StyleInfo& CurrentStyle() const;
    // Bytes from the cursor to the end of the current run; 0 when invalid.
    int32_t BytesToRunEnd() const;
    // Steps to the start of the next run; answers IsValid.
    bool NextRun();

private:
    const TSMStyledText* fText;
    int32_t fRun = -1;
    int32_t fCursor = 0;
};

// Measures byteCount bytes of the styled text from start (within its text),
// run by run with each run's font selected into the context: extent[0]
// receives the summed widths, extent[1] the largest ascent + descent and
// descent the largest descent. Writes nothing when byteCount is 0 or an
// output is null.
void MeasureStyleRuns(plat::DrawContext& context, const TSMStyledText& text, const char* start, int32_t byteCount,
                      int32_t* extent, int32_t* descent);


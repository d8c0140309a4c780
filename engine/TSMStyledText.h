#pragma once
// Styled text: a zero-terminated character buffer in the system code page
// (a character is one byte, or two after a double-byte lead byte) covered by
// a chain of style runs, each giving a StyleInfo to a number of consecutive
// characters. Text assets keep their text this way; the rich-text proxy
// builds one from the edit control character by character; line layout
// measures with it; the text drawer and the text palettes walk it with a
// TSMStyleRunIterator.
//
//   TSMStyleRun          one link of the chain: style, characters, bytes
//   TSMStyledText        the buffer and the chain; creation, insertion with a
//                        style, character positions, finding runs
//   TSMStyleRunIterator  a cursor over one styled text, by characters or by
//                        bytes; it never stops inside a double-byte character
//   MeasureStyledText    the width and height of a stretch of characters,
//                        each run measured in its own font
//
// Invariants: the runs' character counts add up to CharacterCount() and
// their byte counts to ByteLength(); no run is empty; insertion never leaves
// two neighbouring runs of equal style (StyleInfo::Equals); an empty text has
// no runs. Character boundaries are counted within each run, so a run never
// splits a double-byte character; a string whose last character is a lead
// byte without its second byte is refused (it is not a whole character).
//
// Threads: one thread at a time per text (the stage thread for assets; the
// UI thread while the proxy reads the control, the stage thread waiting).
// Ownership: Create's text belongs to the caller; the text owns its buffer
// and its runs (deleting it is Destroy). An iterator does not own the text
// it walks; the text must outlive the iterator and must not change while an
// iterator is attached (Reset or Attach again after a change).

#include "engine/FontInfo.h"
#include "engine/UUBox.h"

#include <cstdint>
#include <memory>

class MMSurface;

// One run of the chain. The text's anchor run heads the chain and holds no
// characters; fNext of the last run is null.
struct TSMStyleRun {
    TSMStyleRun* fNext = nullptr;
    TSMStyleRun* fPrevious = nullptr;
    StyleInfo fStyle;
    int32_t fCharacters = 0;
    int32_t fBytes = 0;
};

class TSMStyledText {
public:
    // What text assets create theirs with: capacity = length + 2, this growth
    // step and this maximum (no practical limit).
    static constexpr uint32_t kAssetGrowthStep = 32;
    static constexpr uint32_t kNoPracticalMaximum = 4294967294u;

    // A new styled text holding a copy of `string` (null: empty) in one run
    // of `style`, or null. A non-empty string needs a style. The capacity
    // becomes at least 1 and at least the string's length + 1; null when
    // that exceeds maximumCapacity, when the string ends in an incomplete
    // double-byte character, or when memory runs out. A growth step of 0
    // grows the buffer by exactly what an insertion needs.
    static std::unique_ptr<TSMStyledText> Create(const char* string, const StyleInfo* style, uint32_t capacity,
                                                 uint32_t growthStep, uint32_t maximumCapacity);
    // Destroy: frees the buffer and the runs.
    ~TSMStyledText();
    TSMStyledText(const TSMStyledText&) = delete;
    TSMStyledText& operator=(const TSMStyledText&) = delete;

    // Inserts `string` before the character at characterIndex (the
    // character count appends) in `style`. False, changing nothing, when the
    // string is null or empty, lies inside this text's own buffer, ends in an
    // incomplete double-byte character, the index is negative or exceeds
    // CharacterCount(), or the buffer cannot grow.
    bool InsertText(int32_t characterIndex, const char* string, const StyleInfo& style);

    // The byte offset of the character: 0 for index 0, ByteLength() for
    // CharacterCount(), 0 for any other index outside the text.
    int32_t ByteOffset(int32_t characterIndex) const;
    // The run holding the character, with the character index and byte
    // offset at which that run begins; null (outputs unchanged) when the
    // index is negative or not below CharacterCount().
    const TSMStyleRun* FindRun(int32_t characterIndex, int32_t* runCharacterStart = nullptr,
                               int32_t* runByteStart = nullptr) const;

    // --- reading
    const char* Text() const { return fText.get(); } // always zero-terminated
    int32_t ByteLength() const { return fByteLength; }
    int32_t CharacterCount() const { return fCharacterCount; }
    uint32_t Capacity() const { return fCapacity; }
    uint32_t GrowthStep() const { return fGrowthStep; }
    uint32_t MaximumCapacity() const { return fMaximumCapacity; }
    // The first run (null for an empty text); walk on with fNext.
    const TSMStyleRun* FirstRun() const { return fAnchor.fNext; }
    // The last run (null for an empty text).
    const TSMStyleRun* LastRun() const;
    int32_t RunCount() const;

    // The bytes and characters of a string as insertion counts them; false
    // when it ends in an incomplete double-byte character.
    static bool MeasureString(const char* string, int32_t& bytes, int32_t& characters);

private:
    TSMStyledText() = default;

    // Room for n more bytes (see TSMStyledText.cpp); false, changing
    // nothing, when the buffer cannot grow.
    bool Reserve(int32_t n);
    // Puts c characters and b bytes of the style into the chain at index i
    // (checked by the caller); false when a run cannot be made.
    bool InsertRunPart(int32_t i, int32_t c, int32_t b, const StyleInfo& style);
    // Splits the run holding character i so that i begins a run; answers the
    // run that now begins at i (null at CharacterCount() or when memory runs
    // out, leaving the runs whole).
    TSMStyleRun* SplitRunAt(int32_t i);
    TSMStyleRun* NewRunAfter(TSMStyleRun* before, const StyleInfo& style, int32_t c, int32_t b);

    std::unique_ptr<char[]> fText;
    int32_t fByteLength = 0;
    int32_t fCharacterCount = 0;
    TSMStyleRun fAnchor;
    uint32_t fCapacity = 0;
    uint32_t fGrowthStep = 0;
    uint32_t fMaximumCapacity = 0;
};

class TSMStyleRunIterator {
public:
    // Whether NextChar stayed in its run or went on to the next one.
    enum class Step { kInRun, kCrossedRun };

    TSMStyleRunIterator() = default;
    // Attach (text).
    explicit TSMStyleRunIterator(const TSMStyledText* text) { Attach(text); }

    // The cursor goes to the first character; invalid for a null or empty
    // text.
    void Attach(const TSMStyledText* text);
    void Reset();

    // A text and a current run are present.
    bool IsValid() const { return fText != nullptr && fRun != nullptr; }
    int32_t CharacterIndex() const { return fRunCharacterStart + fCharacterInRun; }
    int32_t ByteOffset() const { return fRunByteStart + fByteInRun; }

    // The current run's style (the default style when invalid).
    const StyleInfo& CurrentStyle() const;
    // The current character's bytes (null when invalid).
    const char* CurrentChar() const;
    // 2 when the current byte is a lead byte whose second byte lies in the
    // run, else 1 (0 when invalid).
    int32_t CurrentCharSize() const;
    int32_t RemainingCharsInRun() const;
    int32_t RemainingBytesInRun() const;

    // One character on; at the end of the run on to the next run (step, when
    // given, tells which). False when the cursor became invalid.
    bool NextChar(Step* step = nullptr);
    // To the start of the next run; false when there is none (invalid).
    bool NextRun();
    // To the character / the byte offset: from the start, or from the
    // cursor when the target lies ahead; run by run, then character by
    // character. A byte offset inside a double-byte character stops on that
    // character. A target at or past the end, or negative, makes the cursor
    // invalid.
    void SeekTo(int32_t characterIndex);
    void SeekToByte(int32_t byteOffset);

    const TSMStyledText* Text() const { return fText; }

private:
    void Invalidate() { fRun = nullptr; }
    void StartRun(const TSMStyleRun* run, int32_t characterStart, int32_t byteStart);

    const TSMStyledText* fText = nullptr;
    const TSMStyleRun* fRun = nullptr;
    int32_t fRunByteStart = 0;
    int32_t fRunCharacterStart = 0;
    int32_t fByteInRun = 0;
    int32_t fCharacterInRun = 0;
};

// Measures `count` characters of the text from startCharacter, run by run,
// each run in its own font (FontInfo::MakeFont) selected into the surface:
// size.fDx = the sum of the text widths, size.fDy = the largest ascent + descent,
// descent = the largest descent. All three start at 0; characters outside
// the text measure as nothing.
void MeasureStyledText(MMSurface& surface, const TSMStyledText& text, int32_t startCharacter, int32_t count,
                       UUDelta& size, int32_t& descent);

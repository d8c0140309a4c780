#pragma once
// Edition Zibs' styled text: a zero-terminated character buffer in the
// system code page (a character is one byte, or two after a double-byte lead
// byte) covered by a chain of runs, each owning a style object
// (StyleInformation.h) that it gives to a number of consecutive characters.
// Text assets, the text editor and its undo buffer keep their text this way.
//
//   TSMStyleRun      one link of the chain: its style object, characters,
//                    bytes
//   TSMStyleChange   changes a style object in place (bold on, a new size);
//                    ApplyToRange calls it for each run of a range
//   TSMStyledText    the buffer and the chain: creation, insertion of plain
//                    and styled text, deletion, copies of ranges, style
//                    changes of ranges, character positions
//   StyleRunCursor   a cursor over one styled text, by characters or bytes;
//                    it never stops inside a double-byte character
//
// Invariants after every operation: the runs' characters add up to
// CharacterCount() and their bytes to ByteLength(); no run holds zero
// characters; no two neighbouring runs hold equal styles
// (StyleInfoBase::IsEqual); an empty text has no runs. SplitAt alone leaves
// two equal neighbours, until MergeRuns. Character boundaries are counted
// within each run, so no run ends inside a double-byte character; a string
// whose last byte is a lead byte without its second byte is refused.
//
// Threads: the stage thread. Ownership: Create's text belongs to the caller
// (destroying it frees the buffer and every run); each run owns its style,
// which is never shared: a style passed in is cloned, a style answered
// belongs to the text. A cursor does not own its text; the text must not
// change while a cursor walks it (Reset or Attach again after a change).

#include <cstdint>
#include <memory>

namespace zibs {

class StyleInfoBase;
class TSMUndoBuffer;

class TSMStyleRun {
public:
    // A new unlinked run with a clone of the style and no characters; null
    // when the clone or the run cannot be made.
    static std::unique_ptr<TSMStyleRun> NewRun(const StyleInfoBase& style);
    // Deletes the run's style.
    virtual ~TSMStyleRun();
    TSMStyleRun(const TSMStyleRun&) = delete;
    TSMStyleRun& operator=(const TSMStyleRun&) = delete;

    // A new unlinked run with a clone of this run's style and its counts.
    std::unique_ptr<TSMStyleRun> CloneRun() const;
    void Grow(int32_t characters, int32_t bytes) {
        fCharacters += characters;
        fBytes += bytes;
    }
    void Shrink(int32_t characters, int32_t bytes) {
        fCharacters -= characters;
        fBytes -= bytes;
    }
    // The chain takes the run over; it comes directly after this one.
    TSMStyleRun* LinkAfter(std::unique_ptr<TSMStyleRun> run);
    // Takes the run out of its chain and hands it back; null when it has no
    // previous run (the anchor, or an unlinked run).
    std::unique_ptr<TSMStyleRun> Unlink();
    void UnlinkAndDelete() { Unlink(); }

    TSMStyleRun* Next() const { return fNext; }
    TSMStyleRun* Previous() const { return fPrevious; }
    StyleInfoBase* Style() const { return fStyle.get(); }
    int32_t Characters() const { return fCharacters; }
    int32_t Bytes() const { return fBytes; }

private:
    friend class TSMStyledText;
    TSMStyleRun() = default;

    TSMStyleRun* fNext = nullptr; // owned by the chain
    std::unique_ptr<StyleInfoBase> fStyle;
    int32_t fCharacters = 0;
    int32_t fBytes = 0;
    TSMStyleRun* fPrevious = nullptr; // the anchor for the first run
};

class TSMStyleChange {
public:
    virtual ~TSMStyleChange() = default;
    // Changes the style in place.
    virtual void Apply(StyleInfoBase& style) = 0;
};

class TSMStyledText {
public:
    // A new text holding a copy of the string (null: empty) in one run of
    // the style. The capacity becomes at least 1 and at least the string's
    // length + 1. Null when a non-empty string has no style, the capacity
    // exceeds maximumCapacity, the string ends in half a double-byte
    // character, or memory runs out. A growth step of 0 grows the buffer by
    // exactly what an insertion needs.
    static std::unique_ptr<TSMStyledText> Create(const char* string, const StyleInfoBase* style,
                                                 uint32_t capacity, uint32_t growthStep, uint32_t maximumCapacity);
    // An empty text (Create) in a new undo buffer; null when either cannot
    // be made.
    static std::unique_ptr<TSMUndoBuffer> CreateUndoBuffer(uint32_t capacity, uint32_t maximumCapacity,
                                                           uint32_t growthStep);
    // Destroy: frees the buffer and every run.
    ~TSMStyledText();
    TSMStyledText(const TSMStyledText&) = delete;
    TSMStyledText& operator=(const TSMStyledText&) = delete;

    // --- strings
    // The characters of a zero-terminated string (0 for none).
    static int32_t CountChars(const char* string);
    // The bytes of the string's first n characters; 0 for none or when it
    // has fewer than n characters.
    static int32_t BytesOfChars(const char* string, int32_t n);
    // The bytes and characters of a string as insertion counts them; false
    // when it ends in half a double-byte character (null: 0 and 0, true).
    static bool MeasureString(const char* string, int32_t& bytes, int32_t& characters);

    // --- positions
    // The byte offset of the character: ByteLength() for CharacterCount(),
    // 0 for any index outside the text.
    int32_t ByteOffset(int32_t characterIndex) const;
    // The byte offset of the character's last byte.
    int32_t CharEnd(int32_t characterIndex) const;
    // The bytes of n characters from a (0 for n <= 0).
    int32_t RangeByteLength(int32_t a, int32_t n) const;
    int32_t ClampCount(int32_t n) const;
    // The run holding the character, with the character index and byte
    // offset at which it begins; null (outputs unchanged) for an index
    // outside 0..CharacterCount() - 1.
    TSMStyleRun* FindRun(int32_t characterIndex, int32_t* runCharacterStart = nullptr,
                         int32_t* runByteStart = nullptr) const;
    // The style of the run holding the character; null for an index outside
    // the text.
    const StyleInfoBase* StyleAt(int32_t characterIndex) const;
    // The style typing at the index continues: the first run's at 0, else
    // StyleAt (index - 1); null for an empty text.
    const StyleInfoBase* StyleBefore(int32_t characterIndex) const;

    // --- editing (each answers false for an index outside the text)
    // Room for n more bytes; false, changing nothing, when the buffer cannot
    // grow.
    bool Reserve(int32_t n);
    // Inserts the string before the character at the index (CharacterCount()
    // appends) in the style. False, changing nothing, for a null or empty
    // string, one inside this text's own buffer or ending in half a
    // double-byte character, or when the buffer cannot grow.
    bool InsertText(int32_t characterIndex, const char* string, const StyleInfoBase& style);
    // Makes a run begin at the character (true also when one does already,
    // and at 0 and CharacterCount()). The two parts keep equal styles until
    // MergeRuns.
    bool SplitAt(int32_t characterIndex);
    // Removes runs of no characters and joins neighbours of equal style.
    void MergeRuns();
    // Puts c characters (b bytes) at the byte offset without touching the
    // runs; the caller brings the runs in line. Never grows the buffer.
    bool InsertBytes(int32_t offset, const char* bytes, int32_t b, int32_t c);
    // Removes n characters from a; false, changing nothing, when a is not
    // below CharacterCount() or a + n exceeds it.
    bool DeleteText(int32_t a, int32_t n);
    // Inserts another text's characters with their styles before the
    // character at a; false for this text itself.
    bool InsertStyledText(int32_t a, const TSMStyledText& other);
    // Makes the destination (not this text) a copy of n characters from a,
    // with their styles. A failure leaves the destination empty.
    bool CopyRangeInto(TSMStyledText& destination, int32_t a, int32_t n) const;
    // A new equal text (runs with cloned styles, same capacity, growth step
    // and maximum); null when memory runs out.
    std::unique_ptr<TSMStyledText> Duplicate() const;
    // Empties the text; its buffer and capacity stay.
    void Clear();
    // Lets the change work on the style of every run of n characters from a,
    // splitting runs at the range's ends and merging afterwards.
    bool ApplyToRange(TSMStyleChange& change, int32_t a, int32_t n);
    void SetGrowthStep(uint32_t value) { fGrowthStep = value; }
    void SetMaximumCapacity(uint32_t value) { fMaximumCapacity = value; }

    // --- reading
    const char* Text() const { return fText.get(); } // always zero-terminated
    int32_t ByteLength() const { return fByteLength; }
    int32_t CharacterCount() const { return fCharacterCount; }
    uint32_t Capacity() const { return fCapacity; }
    uint32_t GrowthStep() const { return fGrowthStep; }
    uint32_t MaximumCapacity() const { return fMaximumCapacity; }
    // Bytes that fit without growing: capacity - byte length - 1.
    int32_t FreeRoom() const;
    // The first run (null for an empty text); walk on with Next().
    TSMStyleRun* FirstRun() const { return fAnchor.fNext; }
    int32_t RunCount() const;

private:
    TSMStyledText() = default;
    void DeleteRuns();
    // The run after which a run beginning at character a goes: the one
    // holding a - 1, or the anchor (a must begin a run or be the end).
    TSMStyleRun* RunBefore(int32_t a);

    std::unique_ptr<char[]> fText;
    int32_t fByteLength = 0;
    int32_t fCharacterCount = 0;
    TSMStyleRun fAnchor;
    uint32_t fCapacity = 0;
    uint32_t fGrowthStep = 0;
    uint32_t fMaximumCapacity = 0;
};

class StyleRunCursor {
public:
    StyleRunCursor() = default;
    explicit StyleRunCursor(const TSMStyledText* text) { Attach(text); }

    // The cursor goes to the first character; invalid for a null or empty
    // text.
    void Attach(const TSMStyledText* text);
    void Reset();

    bool IsValid() const { return fText != nullptr && fRun != nullptr; }
    int32_t CharacterIndex() const { return fRunCharacterStart + fCharacterInRun; }
    int32_t ByteOffset() const { return fRunByteStart + fByteInRun; }
    // The current run's style (null when invalid).
    const StyleInfoBase* GetStyle() const;
    // The current character's bytes (null when invalid).
    const char* CurrentChar() const;
    // 2 for a lead byte whose second byte lies in the run, else 1 (0 when
    // invalid).
    int32_t GetByteWidth() const;
    int32_t RemainingCharsInRun() const;
    int32_t RemainingBytesInRun() const;

    // One character on, at a run's end on to the next run (newRun, when
    // given, tells which). False when the cursor became invalid.
    bool NextChar(bool* newRun = nullptr);
    // To the start of the next run; false when there is none.
    bool NextRun();
    // To the character / the character holding the byte; from the cursor
    // when the target lies ahead, else from the start. Outside the text the
    // cursor becomes invalid.
    void SeekTo(int32_t characterIndex);
    void SeekToByte(int32_t byteOffset);

    const TSMStyledText* Text() const { return fText; }

private:
    void StartRun(const TSMStyleRun* run, int32_t characterStart, int32_t byteStart);

    const TSMStyledText* fText = nullptr;
    const TSMStyleRun* fRun = nullptr;
    int32_t fRunByteStart = 0;
    int32_t fRunCharacterStart = 0;
    int32_t fByteInRun = 0;
    int32_t fCharacterInRun = 0;
};

} // namespace zibs

#pragma once
// What the styled-text edit engine (TSMTextEditor.h) needs of a styled text:
// a character buffer in the system code page (a character is one byte, or
// two after a double-byte lead byte) covered by runs of style objects.
// Edition Zibs' second-generation styled text implements these operations;
// the engine and its undo buffer see texts only through them, and make new
// texts only through a StyledTextMaker.
//
//   TSMStyleChange      changes a style object (bold on, a new size, ...)
//   EditableStyledText  the operations on one text; each answers whether it
//                       worked and changes nothing it cannot finish
//   StyledTextMaker     makes new texts of one kind
//
// Character indexes count characters, offsets count bytes. Threads: the
// stage thread. Ownership: texts made by a maker, by Duplicate or by
// CopyRangeInto's destination belong to the caller; style objects passed in
// are copied (cloned) by the text, style objects answered belong to it.

#include "zibs/StyleInfoBase.h"

#include <cstdint>
#include <memory>

namespace zibs {

class TSMStyleChange {
public:
    virtual ~TSMStyleChange() = default;
    // Changes the style in place.
    virtual void Apply(StyleInfoBase& style) = 0;
};

class EditableStyledText {
public:
    virtual ~EditableStyledText() = default;

    virtual int32_t CharacterCount() const = 0;
    virtual int32_t ByteLength() const = 0;
    // Bytes that fit without growing: capacity - byte length - 1.
    virtual int32_t FreeRoom() const = 0;
    virtual uint32_t Capacity() const = 0;
    virtual uint32_t GrowthStep() const = 0;
    virtual uint32_t MaximumCapacity() const = 0;
    virtual void SetGrowthStep(uint32_t value) = 0;
    virtual void SetMaximumCapacity(uint32_t value) = 0;

    // The byte offset of the character (the byte length for the character
    // count).
    virtual int32_t ByteOffset(int32_t characterIndex) const = 0;
    // The smaller of n and the character count.
    virtual int32_t ClampCount(int32_t n) const = 0;
    // The style of the run holding the character; null for an empty text or
    // an index at or past the end.
    virtual const StyleInfoBase* StyleAt(int32_t characterIndex) const = 0;
    // The style that typing at the index continues: the first run's at 0,
    // else the one at index - 1; null for an empty text.
    virtual const StyleInfoBase* StyleBefore(int32_t characterIndex) const = 0;

    // Removes n characters from index a (false when a is not below the
    // character count or a + n exceeds it).
    virtual bool DeleteText(int32_t a, int32_t n) = 0;
    // Inserts the string in the style before the character at the index.
    virtual bool InsertText(int32_t characterIndex, const char* string, const StyleInfoBase& style) = 0;
    // Inserts another text's characters with their styles (false for this
    // text itself).
    virtual bool InsertStyledText(int32_t characterIndex, const EditableStyledText& other) = 0;
    // Makes the destination a copy of n characters from a, with their styles.
    virtual bool CopyRangeInto(EditableStyledText& destination, int32_t a, int32_t n) const = 0;
    // Lets the change work on the style of every run of the range.
    virtual bool ApplyToRange(TSMStyleChange& change, int32_t a, int32_t n) = 0;
    // Empties the text (its capacity stays).
    virtual void Clear() = 0;
    // A new equal text; null when memory runs out.
    virtual std::unique_ptr<EditableStyledText> Duplicate() const = 0;
};

class StyledTextMaker {
public:
    virtual ~StyledTextMaker() = default;
    // A new text holding the string (null: empty) in one run of the style;
    // null when a non-empty string has no style, the capacity needed exceeds
    // maximumCapacity or memory runs out.
    virtual std::unique_ptr<EditableStyledText> Create(const char* string, const StyleInfoBase* style,
                                                       uint32_t capacity, uint32_t growthStep,
                                                       uint32_t maximumCapacity) const = 0;
};

} // namespace zibs

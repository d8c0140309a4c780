#pragma once
// FontInfo and StyleInfo: how a run of text looks. FontInfo holds the face,
// size, bold, italic and underline; StyleInfo adds a colour and a
// justification. Plain values that text assets, calendars, styled text, the
// text palettes and the rich-text proxy copy, compare and save.
//
// Stream form of FontInfo: int16 face length (the face's bytes and its
// terminating zero), the face and its zero, int16 size, bold, italic and
// underline bytes. StyleInfo appends the colour as an int32 (its RGB part
// only: blue in the low byte, then green, red and a fourth byte, 0 for
// colours made from red, green and blue) and the justification as an int32.
// A colour always reads back as an RGB colour (palette index -1).
//
// Threads: plain values; one thread at a time per value.
// Ownership: MakeFont's font belongs to the caller.

#include "engine/MMColor.h"

#include <cstdint>
#include <memory>

class MMSystemFont;
class UUReader;
class UUWriter;

struct FontInfo {
    // Bytes of the face field: at most 255 characters and the terminating zero.
    static constexpr int32_t kFaceCapacity = 256;

    // Face "", size 0, no bold, italic or underline.
    FontInfo();
    FontInfo(const FontInfo& other) = default;
    FontInfo& operator=(const FontInfo& other) = default;
    virtual ~FontInfo() = default;

    // Writes the stream form; true when every field was written. Stops at
    // the first failure.
    virtual bool Write(UUWriter& stream) const;
    // Reads the stream form; true when every field was read. Stops at the
    // first failure (the fields not yet read keep their values). A stored
    // face longer than the field is cut (at a whole character) and the rest
    // of it skipped; the three flags read back as 0 or 1.
    virtual bool Read(UUReader& stream);

    // Copies face (terminated, cut to the capacity at a whole character).
    void SetFace(const char* face);

    // The faces compare equal under the user's locale (letter case counts)
    // and size, bold, italic and underline are equal.
    bool Equals(const FontInfo& other) const;

    // A new font of the face and size, weight 700 when bold else 400, with
    // the style's italic and underline.
    std::unique_ptr<MMSystemFont> MakeFont() const;

    char fFace[kFaceCapacity];
    int16_t fSize = 0; // in the units of the text's surface
    uint8_t fBold = 0;
    uint8_t fItalic = 0;
    uint8_t fUnderline = 0;
};

struct StyleInfo : FontInfo {
    static constexpr int32_t kJustifyLeft = 0;
    static constexpr int32_t kJustifyCentre = 1;
    static constexpr int32_t kJustifyRight = 2;

    // The font defaults, colour black as an RGB colour, justification left.
    StyleInfo();
    StyleInfo(const StyleInfo& other) = default;
    StyleInfo& operator=(const StyleInfo& other) = default;
    ~StyleInfo() override = default;

    bool Write(UUWriter& stream) const override;
    bool Read(UUReader& stream) override;

    // The fonts are equal, the colours are equal (same palette index and,
    // for RGB colours, the same red, green and blue) and the justifications
    // are equal.
    bool Equals(const StyleInfo& other) const;

    MMColor fColour;
    int32_t fJustification = kJustifyLeft;
};

// The program's default style (the values of a new StyleInfo), which empty
// styled texts report as their style.
const StyleInfo& DefaultStyleInfo();

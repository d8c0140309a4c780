#pragma once
// A first-generation font: a platform font made from a face, a size (the
// character height in pixels), bold (weight 700, else 400), italic and
// underline, that selects itself into an artist to measure and draw.
//
// On its first selection the font keeps four metrics: ascent less internal
// leading, ascent, descent, and line spacing (height plus external leading).
// Widths of single characters come from a 256-entry table made at the same
// time. Text is in the system code page.
//
// Threads and ownership: the application's one thread. The artist a font is
// selected into does not own it; the font must outlive the selection.

#include "tavik/engine/MMShortBox.h"

#include <cstdint>
#include <memory>

namespace plat {
class Font;
}

namespace tavik {

class MMArtist;

class MMFont {
public:
    MMFont(const char* face, int16_t size, bool bold, bool italic, bool underline);
    virtual ~MMFont();
    MMFont(const MMFont&) = delete;
    MMFont& operator=(const MMFont&) = delete;

    // Selects the font into the artist's drawing context (and remembers the
    // artist); the first selection caches the metrics.
    virtual void Select(MMArtist& artist);
    // Deselects it from the artist it is selected into.
    virtual void Deselect();
    virtual int16_t AscentLessLeading() const;
    virtual int16_t Ascent() const;
    virtual int16_t Descent() const;
    virtual int16_t LineSpacing() const;
    // The width of count bytes of text (0: the whole zero-terminated text);
    // 0 for an empty text or one that starts with a newline; a final newline
    // is not measured.
    virtual int16_t TextWidth(const char* text, int16_t count) const;
    virtual int16_t CharWidth(uint8_t character) const;
    // How far the character's ink reaches left of its pen position, and right
    // of its advance; 0 when it does not.
    virtual int16_t LeftOverhang(uint8_t character) const;
    virtual int16_t RightOverhang(uint8_t character) const;
    // The text position in the selected artist's coordinates.
    virtual void MoveTo(MMShortPoint point);
    virtual MMShortPoint CurrentPosition() const;
    // Draws count bytes (0: the whole text) at the text position, in the
    // colour of the artist's table entry, and moves the position past it.
    virtual void DrawText(uint8_t color, const char* text, int16_t count);

    // The artist the font is selected into; null when none.
    MMArtist* SelectedArtist() const { return fArtist; }
    // The platform font, for the drawing contexts.
    const plat::Font& PlatformFont() const { return *fFont; }

private:
    // Measures once, at the first selection or the first question.
    void CacheMetrics() const;

    std::unique_ptr<plat::Font> fFont;
    MMArtist* fArtist = nullptr; // the artist selected into, not owned
    mutable bool fMetricsCached = false;
    mutable int16_t fAscentLessLeading = 0;
    mutable int16_t fAscent = 0;
    mutable int16_t fDescent = 0;
    mutable int16_t fLineSpacing = 0;
    mutable int16_t fWidths[256] = {};
};

// The font the first-generation visuals make by name and size.
class MMSystemFont final : public MMFont {
public:
    using MMFont::MMFont;
};

} // namespace tavik

#pragma once
// Fonts through which all stage text is measured and drawn: MMFont, the
// abstract interface, and MMSystemFont, its one implementation over a
// platform font.
//
// A font is selected into a drawing context for a measuring or drawing pass
// (Select) and deselected afterwards (Deselect). While it is selected it
// measures texts, gives per-character positions and overhangs, and draws text
// with its baseline at the context's current position, moving that position
// past the text. The context stands for the drawing surface the text goes
// into: the surface hands its drawing context to Select.
//
// Text is 8-bit in the system code page; a length of 0 means "up to the
// terminating zero".
//
// Threads: one thread at a time per font (the thread that draws with it).
// Ownership: MMSystemFont owns its platform font; it does not own the
// context it is selected into, which must outlive the selection.

#include "engine/MMColor.h"
#include "engine/UUBox.h"

#include <cstdint>
#include <memory>

namespace plat {
class DrawContext;
class Font;
} // namespace plat

class MMFont {
public:
    virtual ~MMFont() = default;

    virtual void Select(plat::DrawContext& context) = 0;
    virtual void Deselect() = 0;
    virtual int32_t TextAscent() const = 0;
    virtual int32_t Ascent() const = 0;
    virtual int32_t Descent() const = 0;
    virtual int32_t LineHeight() const = 0;
    virtual int32_t TextWidth(const char* text, int32_t length = 0) const = 0;
    virtual int32_t CharPositions(int16_t* positions, const char* text, int32_t length = 0) const = 0;
    virtual int32_t LeftOverhang(const char* character) const = 0;
    virtual int32_t RightOverhang(const char* character) const = 0;
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual UUPoint CurrentPosition() const = 0;
    virtual void DrawText(const MMColor& colour, const char* text, int32_t length = 0) = 0;
};

class MMSystemFont : public MMFont {
public:
    // The longest face name kept, in bytes; a longer one is cut at a whole
    // character.
    static constexpr int32_t kMaxFaceLength = 31;
    static constexpr int32_t kWeightNormal = 400;
    static constexpr int32_t kWeightBold = 700;

    // A font of the face at a character height of `size` pixels.
    MMSystemFont(const char* face, int32_t size, int32_t weight, bool italic, bool underline);
    // Takes over a font made elsewhere (such as rotated text); null gives a
    // font that measures nothing (0) and draws with the context's default.
    static std::unique_ptr<MMSystemFont> MMSystemFontFromHandle(std::unique_ptr<plat::Font> font);
    ~MMSystemFont() override;
    MMSystemFont(const MMSystemFont&) = delete;
    MMSystemFont& operator=(const MMSystemFont&) = delete;

    // Selects the font into the context; the first selection reads the
    // metrics, later ones keep them.
    void Select(plat::DrawContext& context) override;
    // Puts the context's default font back and forgets the context.
    void Deselect() override;

    // Valid after the first Select (0 before).
    int32_t TextAscent() const override { return fTextAscent; } // ascent minus internal leading
    int32_t Ascent() const override { return fAscent; }
    int32_t Descent() const override { return fDescent; }
    int32_t LineHeight() const override { return fLineHeight; } // height plus external leading

    // 0 for an empty or null text.
    int32_t TextWidth(const char* text, int32_t length = 0) const override;
    // Writes length + 1 positions: 0, then the running sum of the widths of
    // the bytes (each byte by its own width); answers length. A sum beyond
    // the int16 range stays at the range's end.
    int32_t CharPositions(int16_t* positions, const char* text, int32_t length = 0) const override;
    // How far the character's ink reaches past its cell on the left / right
    // (the character at the address: one byte, or two for a lead byte of a
    // double-byte page); 0 when it does not.
    int32_t LeftOverhang(const char* character) const override;
    int32_t RightOverhang(const char* character) const override;

    // The current position of the selected context; nothing without one.
    void MoveTo(int32_t x, int32_t y) override;
    UUPoint CurrentPosition() const override;
    // Draws in the colour at the current position, which moves past the text.
    void DrawText(const MMColor& colour, const char* text, int32_t length = 0) override;

    // The platform font (null when taken over from null).
    const plat::Font* PlatformFont() const { return fFont.get(); }
    plat::DrawContext* Surface() const { return fSurface; }
    bool MetricsKnown() const { return fMetricsKnown != 0; }

private:
    explicit MMSystemFont(std::unique_ptr<plat::Font> font);
    bool AbcWidthsOf(const char* character, int32_t& a, int32_t& c) const;

    plat::DrawContext* fSurface = nullptr;
    uint8_t fMetricsKnown = 0;
    int32_t fTextAscent = 0;
    int32_t fAscent = 0;
    int32_t fDescent = 0;
    int32_t fLineHeight = 0;
    std::unique_ptr<plat::Font> fFont;
};

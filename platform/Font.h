#pragma once
// Fonts: a face resolved from a description (face name, character height in
// pixels, weight, italic, underline, escapement), its text metrics, the
// widths of text and characters, ABC widths and glyph outlines. Drawing
// contexts (platform/DrawContext.h) draw text with a selected Font.
//
// Faces are looked up through the system's font configuration, so a face the
// data names but the system lacks ("Arial", "Times New Roman", "MS Sans
// Serif") resolves to an installed face, a metric-compatible one where the
// configuration knows it. ResolvedFace tells which.
//
// Text is in the active system code page (platform/CodePage.h), converted
// here. Each character has an integer advance; the width of a text is the sum
// of the advances of its characters (no kerning, no ligatures), so measured
// widths and drawn positions always agree.
//
// Threads and ownership: any thread may make a Font; one thread at a time
// uses it (the thread that measures and draws with it). A drawing context
// that has a Font selected does not own it: the Font must outlive that
// selection. Fonts need the Qt application: a program makes its GuiSession
// (platform/Gui.h) first; without one, the first Font made creates a
// headless one (offscreen, fonts only) for the rest of the process, after
// which no GuiSession can be made.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// --- Description -------------------------------------------------------------

inline constexpr int32_t kFontWeightNormal = 400;
inline constexpr int32_t kFontWeightBold = 700;
// The character height used for a description whose height is below 1.
inline constexpr int32_t kDefaultCharacterHeight = 16;

struct FontDescription {
    std::string face;                                  // in the system code page
    int32_t characterHeight = kDefaultCharacterHeight; // the em height in device pixels
    int32_t weight = kFontWeightNormal;                // 1 to 1000; 0 means normal
    bool italic = false;
    bool underline = false;
    // The direction of the baseline in tenths of a degree, counter-clockwise
    // from the x axis; the glyphs turn with it.
    int32_t escapement = 0;
};

// --- Measurements ----------------------------------------------------------------------

// All in device pixels. height = ascent + descent; internalLeading = height
// minus the character height; externalLeading is the extra gap the face
// suggests between lines; overhang is the extra width of synthesized styles
// (0: styles here are drawn without widening).
struct TextMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t averageCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t overhang = 0;
};

// A character's horizontal extent: a from the pen position to the left edge
// of the glyph's ink (negative when the ink starts left of the pen), b the
// width of the ink, c from its right edge to the next pen position (negative
// when the ink reaches past it). a + b + c is the character's advance.
struct AbcWidths {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

// Glyph outlines in 16.16 fixed-point pixels, relative to the glyph's origin
// on the baseline, with y pointing up.
struct FixedPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const FixedPoint&, const FixedPoint&) = default;
};

// One record of a contour, continuing from the contour's current point.
// kLine: straight lines to each point in turn. kQuadratic: n points make
// n - 1 quadratic segments; segment k has the control point points[k] and
// ends at the midpoint of points[k] and points[k + 1], except the last, which
// ends at points[n - 1]. The last point of a record becomes current.
struct OutlineRecord {
    enum class Kind { kLine, kQuadratic };
    Kind kind = Kind::kLine;
    std::vector<FixedPoint> points;
};

// A closed contour: it starts at `start` and, after its records, returns to
// `start`.
struct OutlineContour {
    FixedPoint start;
    std::vector<OutlineRecord> records;
};

struct GlyphOutline {
    std::vector<OutlineContour> contours; // empty for a blank character
    int32_t advance = 0;                  // whole pixels
};

// --- Font --------------------------------------------------------------------------------

class Font {
public:
    explicit Font(const FontDescription& description);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The description as used: a height below 1 becomes
    // kDefaultCharacterHeight, weight 0 normal, other weights are held to 1
    // to 1000, the escapement to less than a full turn.
    const FontDescription& Description() const;
    // The family of the installed face used, in the system code page.
    std::string ResolvedFace() const;

    TextMetrics Metrics() const;

    // The width of the text (sum of its characters' advances); 0 for an
    // empty text.
    int32_t TextWidth(std::string_view text) const;
    // The advance of every single-byte code from `first` to `last` (0 to
    // 255) into widths[0 .. last - first]. False, writing nothing, when the
    // range is not within 0 to 255 or is reversed.
    bool CharWidths(uint32_t first, uint32_t last, int32_t* widths) const;
    // The ABC widths of the first character of `character` (one byte, or two
    // for a lead byte of a double-byte page). False for an empty text.
    bool CharAbcWidths(std::string_view character, AbcWidths& widths) const;
    // The outline of the first character of `character`, unturned (the
    // escapement is not applied). False for an empty text.
    bool Outline(std::string_view character, GlyphOutline& outline) const;

    struct Impl;
    // The Qt side, for the platform layer's own drawing code.
    Impl& Internals() const { return *fImpl; }

private:
    std::unique_ptr<Impl> fImpl;
};

} // namespace plat

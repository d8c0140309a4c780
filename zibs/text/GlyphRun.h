#pragma once
// Glyph-outline text: the text of large projects (a banner's text) drawn as
// filled glyph outlines instead of font text, so that the letters scale
// freely with the page mapping on the screen and on the printer.
//
//   GlyphRunAsset     what a run needs of its text asset, the asset's page
//                     and project (the text asset implements it)
//   GlyphRun          one laid-out styled text: per character its text,
//                     extent, font metrics, colour and outline; drawn as
//                     paths through a page mapping
//   outline buffers   a glyph's outline in the system's native record form
//                     (contours of line and quadratic-spline records in
//                     16.16 fixed point), written from the platform's
//                     outline and read back bounded
//
// Sizes: a style's size is in the design screen's units; the run's fonts
// are made at full height in page units, so extents, ascents and outlines
// are in page units.
//
// Threads: the stage thread (the text asset builds a run for every draw and
// drops it afterwards). Ownership: the run owns its tables and outline
// buffers; the asset given to Layout is not owned and must outlive the run.

#include "zibs/CentredBoxMapping.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class DrawContext;
class Font;
struct GlyphOutline;
} // namespace plat

namespace zibs {

class StyleInfoBase;
class TSMStyledText;

// A banner (project kind 16) prints on at most 20 pages of 11 inches: its
// text may be at most this many inches long.
inline constexpr int32_t kBannerLimitInches = 220;
inline constexpr int32_t kBannerProjectKind = 16;

// True when a banner text of the width (page units) exceeds the limit.
bool IsBannerTextTooLong(int64_t width, int32_t unitsPerInch);

// The text asset implements this; the face layout's items and the design
// screen's mapping come through it.
class GlyphRunAsset {
public:
    virtual ~GlyphRunAsset() = default;

    // The asset's box in page units.
    virtual Box AssetBox() const = 0;
    // The asset's kind (its slot on the page) and its project's kind.
    virtual int32_t AssetKind() const = 0;
    virtual int32_t ProjectKind() const = 0;
    virtual int32_t UnitsPerInch() const = 0;
    // The value at index of the page's face item with the key (the face
    // layout's item values); 0 where there is none.
    virtual int32_t FaceItemValue(int32_t key, int32_t index) const = 0;
    // The size class (0 to 4) of a text size in points: the first of the
    // values 0 to 3 of the face item keyed by the asset's kind that is not
    // below it, else 4.
    virtual int32_t TextSizeClassForLength(int32_t points) const;
    // Whether the asset's project shows its pages on the design screen at
    // twice the scale (a style's size is then halved).
    virtual bool KindUsesDoubleScale() const = 0;
    // The design screen's mapping of the asset's page (page box onto its
    // screen box); false, leaving the mapping alone, when there is none:
    // sizes are then taken as page units.
    virtual bool MapPaneToDesignScreen(CentredBoxMapping& mapping) const = 0;
};

class GlyphRun {
public:
    // The face item whose values are the five size classes' heights in
    // points.
    static constexpr int32_t kSizeClassItemKey = 12;

    GlyphRun();
    ~GlyphRun();
    GlyphRun(const GlyphRun&) = delete;
    GlyphRun& operator=(const GlyphRun&) = delete;

    // Lays the text out character by character with its style runs' fonts,
    // fetching each character's outline when withOutlines is set. mapping:
    // the design screen's mapping of the page, or null to ask the asset
    // (MapPaneToDesignScreen). The flag has no effect. False when the run
    // was laid out already; true otherwise.
    bool Layout(const TSMStyledText& text, bool withOutlines, const CentredBoxMapping* mapping,
                const GlyphRunAsset& asset, int32_t flag);
    // Fills the outlines in each character's colour through the mapping
    // (page units onto the context); origin: the top-left of the text line
    // in page units. Stops at the first character whose pen position lies
    // outside the asset's box.
    void Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping, Pair origin) const;

    // The font height in page units of a size class: the size-class face
    // item's value (points) x units per inch / 72.
    static int32_t FontHeightForIndex(const GlyphRunAsset& asset, int32_t sizeClass);
    // The font of one style run: the style's size, halved in double-scale
    // projects, from screen to page units, in points, its size class, that
    // class's height.
    static std::unique_ptr<plat::Font> CreateRunFont(const StyleInfoBase* style, const GlyphRunAsset& asset,
                                                     const CentredBoxMapping* screenMapping);

    // --- the laid-out run
    int32_t CharacterCount() const { return static_cast<int32_t>(fCharacters.size()); }
    // (total width, line height).
    Size Extent() const { return Size(fTotalWidth, fLineHeight); }
    int32_t TotalWidth() const { return fTotalWidth; }
    int32_t LineHeight() const { return fLineHeight; }
    int32_t LargestAscent() const { return fLargestAscent; }
    int32_t LargestDescent() const { return fLargestDescent; }

    struct Character {
        char bytes[2] = {0, 0}; // a line feed turned into a blank
        int32_t byteCount = 0;
        Size extent{0, 0};      // width and height
        int32_t ascent = 0;
        int32_t descent = 0;
        int32_t overhang = 0;
        int32_t maxCharWidth = 0;
        uint32_t color = 0;     // the style's colour value (red + green x 256 + blue x 65536)
        uint8_t hasOutline = 0;
        std::vector<uint8_t> outline; // native outline records (empty for a blank)
    };
    const Character& CharacterAt(int32_t i) const { return fCharacters[static_cast<size_t>(i)]; }

    // --- outline buffers
    // The native record form of an outline: per contour a 16-byte header
    // (int32 byte size including the header, int32 type 24, the start point
    // as two 16.16 values), then records (int16 type: 1 lines, 2 quadratic
    // spline; int16 point count; the points as 16.16 pairs), little-endian.
    // Empty for a blank, and for a glyph with a record of more than 65535
    // points (which the count cannot hold).
    static std::vector<uint8_t> NativeOutline(const plat::GlyphOutline& outline);
    // Adds the outline buffer's contours to the context's path, each point
    // mapped by scale and offset through the mapping; quadratic splines
    // become cubic Beziers. A record of another type is passed over; a
    // contour or record that does not fit its buffer ends the reading.
    // Answers the number of contours added.
    static int32_t BuildGlyphPath(plat::DrawContext& dc, const CentredBoxMapping& outlineMapping,
                                  const uint8_t* buffer, size_t size);

private:
    void BuildGlyphPaths(plat::DrawContext& dc, const CentredBoxMapping& mapping, const Character& character,
                         Pair pen) const;

    std::vector<Character> fCharacters;
    int32_t fTotalWidth = 0;
    int32_t fLineHeight = 0;
    int32_t fLargestAscent = 0;
    int32_t fLargestDescent = 0;
    const GlyphRunAsset* fAsset = nullptr;
    bool fLaidOut = false;
    bool fWithOutlines = false;
};

} // namespace zibs

#pragma once
// A drawing context: one drawing interface over three kinds of target.
//   - a pixel image that the caller owns: 8, 24 or 32 bits per pixel, rows
//     top-down or bottom-up (ForPixels);
//   - a window's presentation buffer (ForWindow): the context keeps the
//     window's pixels and presents every part it draws (platform/Window.h
//     PresentPixels);
//   - a printer page, handed out by a print document (platform/
//     PrintDocument.h) for one page.
//
// What a context draws with: a pen (null, solid, inside-frame or geometric
// with caps and joins), a brush (null or solid), a polygon fill mode, a
// raster operation (copy or XOR pen), a text colour and a font, an origin, a
// clip, a current position and a path being built, which SaveState and
// RestoreState keep on a stack; and a palette.
//
// Antialiasing: none. Shapes, lines, curves and paths paint each pixel
// wholly in the colour or not at all, as on every kind of target, so colours
// stay exact (8-bit palettes, colour keys and recolouring rely on it).
//
// Coordinates: drawing calls take logical coordinates; logical point Origin()
// is the device's top-left pixel. Point (x, y) of a filled shape is the
// top-left corner of pixel (x, y): a filled box covers x from left up to but
// not including right. A pen's line runs through the pixels it names: a
// one-pixel line from a to b covers a and leaves out b (of lines drawn left
// to right or downwards; others cover the same pixels as the line from b to
// a); Rectangle and Ellipse keep the outline within the box's outermost
// pixels (columns left and right - 1, rows top and bottom - 1).
//
// Pixels: 32-bit pixels are blue, green, red and a transparency byte (0
// opaque, 255 clear). A pixel that drawing paints gets transparency 0; the
// others keep theirs. Text edges, the one antialiased drawing, lay their
// colour over a pixel by its opacity: over a clear pixel an edge keeps the
// text's colour and becomes partly clear. 8-bit pixels are indexes into the context's palette:
// drawing happens in full colour and each changed pixel becomes the palette
// entry nearest its colour; text is drawn without antialiasing there. 24-bit
// pixels are blue, green, red.
//
// Text: in the active system code page (platform/CodePage.h); drawn with its
// baseline at the given point, on a transparent background, in the text
// colour, with the selected font (a default one when none is selected).
//
// Threads and ownership: any thread may make a context; one thread at a time
// draws with it (the stage thread for the stage's images). A pixel context
// does not own its pixels; they must outlive it. A selected Font is not
// owned. A page context belongs to its print document and ends with its page.
// Text needs the Qt application (see platform/Font.h).
//
// Contents: colours and palettes; pixel images; pens, brushes and modes;
// device capabilities; the context: makers, state, clip, drawing, paths,
// text, pixels.

#include "platform/Message.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace plat {

class Font;

// --- Colours and palettes -------------------------------------------------------------

// A colour as drawing takes it, in the numeric form the system's code uses:
// red + green x 256 + blue x 65536, or 0x01000000 + an index into the
// context's palette (an index past the palette's 256 entries means entry 0).
using ColourValue = uint32_t;

inline constexpr ColourValue RgbColour(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<ColourValue>(red) | (static_cast<ColourValue>(green) << 8) |
           (static_cast<ColourValue>(blue) << 16);
}
inline constexpr ColourValue PaletteColour(uint16_t index) { return 0x01000000u | index; }
inline constexpr bool IsPaletteColour(ColourValue colour) { return (colour >> 24) == 0x01; }

// One palette entry, in the byte order of a 32-bit pixel and of an image
// file's colour table, so that such tables copy as they are.
struct PaletteEntry {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t unused = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

inline constexpr int32_t kPaletteSize = 256;

// --- Pixel images -------------------------------------------------------------------------

// Pixels the caller owns. topRow is the first byte of the top row;
// strideBytes is the distance from one row to the next one down: negative for
// an image stored bottom-up. Rows hold width x bitsPerPixel / 8 bytes of
// pixels at least.
struct PixelImage {
    void* topRow = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t strideBytes = 0;
    int32_t bitsPerPixel = 0; // 8, 24 or 32
};

// True when the image has pixels, a supported depth and rows long enough.
bool IsUsablePixelImage(const PixelImage& image);

// --- Pens, brushes and modes -----------------------------------------------------------------

enum class PenKind {
    kNull,        // draws nothing
    kSolid,       // round ends and joins; width 0 or 1 is one pixel
    kInsideFrame, // as kSolid, but Rectangle and Ellipse keep the whole line inside the box
    kGeometric,   // the given ends and joins (miter joins up to kMiterLimit)
};
enum class LineCap { kRound, kSquare, kFlat };
enum class LineJoin { kRound, kBevel, kMiter };

// A miter join longer than this many pen widths (measured from the inner to
// the outer corner) is drawn beveled.
inline constexpr int32_t kMiterLimit = 10;
// Wider pens draw this wide (the most the painter takes).
inline constexpr int32_t kMaxPenWidth = 32767;

struct Pen {
    PenKind kind = PenKind::kSolid;
    int32_t width = 1;
    ColourValue colour = RgbColour(0, 0, 0);
    LineCap cap = LineCap::kRound;    // kGeometric only
    LineJoin join = LineJoin::kRound; // kGeometric only
};

enum class BrushKind { kNull, kSolid };
struct Brush {
    BrushKind kind = BrushKind::kSolid;
    ColourValue colour = RgbColour(255, 255, 255);
};

// Which parts of a self-overlapping polygon are inside: kAlternate, those
// crossed an odd number of times from outside; kWinding, those the outline
// winds around at all.
enum class FillMode { kAlternate, kWinding };

// How the pen and brush combine with the pixels (not FillBox, SetPixel, text
// or pixel copies): kCopyPen paints; kXorPen replaces each pixel's colour by
// its exclusive or with the drawing colour (on 8-bit pixels: the index with
// the colour's palette index), so drawing the same thing twice restores the
// pixels. Where pen and brush overlap, the pen's colour is used, once.
// Printer pages always paint.
enum class RasterOp { kCopyPen, kXorPen };

// --- Device capabilities -----------------------------------------------------------------------

// width and height: the drawable area in pixels (a printer's printable area).
// dpiX, dpiY: pixels per inch (96 on images and windows). widthMm, heightMm:
// the drawable area in millimetres. physical*: a printer's whole paper in
// pixels and the printable area's offset from its corner; 0 for other
// targets.
struct DeviceCaps {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t dpiX = 0;
    int32_t dpiY = 0;
    int32_t widthMm = 0;
    int32_t heightMm = 0;
    int32_t physicalWidth = 0;
    int32_t physicalHeight = 0;
    int32_t physicalOffsetX = 0;
    int32_t physicalOffsetY = 0;
};

// --- The context ------------------------------------------------------------------------------------

class DrawContext {
public:
    // A context over the caller's pixels; null when the image is not usable.
    // `palette` (kPaletteSize entries, copied) may be null: all entries black.
    static std::unique_ptr<DrawContext> ForPixels(const PixelImage& image, const PaletteEntry* palette = nullptr);
    // A context over the window's client area, which starts black; null when
    // the window does not exist. The context follows the window's client size
    // (pixels of the overlap are kept). Only pixels drawn through this
    // context are known to it (XOR and Scroll read them).
    static std::unique_ptr<DrawContext> ForWindow(WindowHandle window);

    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    DeviceCaps Capabilities() const;

    // --- State ---
    // Pushes the whole state (pen, brush, modes, text colour, font, origin,
    // clip, current position, path; not the palette); answers the number of
    // saved states.
    int32_t SaveState();
    // Pops the last saved state; false when none is saved.
    bool RestoreState();

    // Each setter answers the previous value.
    Pen SetPen(const Pen& pen);
    Brush SetBrush(const Brush& brush);
    FillMode SetFillMode(FillMode mode);
    RasterOp SetRasterOp(RasterOp op);
    ColourValue SetTextColour(ColourValue colour);
    const Font* SelectFont(const Font* font); // null: the default font
    Point SetOrigin(Point origin);
    Point Origin() const;
    // Copies kPaletteSize entries: palette colours and, on 8-bit images, the
    // meaning of each pixel value.
    void SetPalette(const PaletteEntry* entries);
    const PaletteEntry* Palette() const; // kPaletteSize entries

    // --- Clip ---
    // Replaces the clip by a box in device pixels; null: no clip.
    void SetClipBox(const Box* deviceBox);
    // Narrows the clip to a box in logical coordinates.
    void IntersectClipBox(const Box& box);
    // The bounds of what may be drawn (the clip within the device), in
    // logical coordinates; empty when nothing may be drawn.
    Box ClipBounds() const;

    // --- Current position ---
    Point MoveTo(Point point); // answers the previous position
    Point CurrentPosition() const;

    // --- Drawing (each does nothing when nothing of it is visible) ---
    // Fills the box with the colour, whatever the brush and raster operation.
    void FillBox(const Box& box, ColourValue colour);
    void SetPixel(Point point, ColourValue colour);
    // From the current position to the point, which becomes current.
    void LineTo(Point point);
    void Polyline(const Point* points, int32_t count);
    // Cubic Bezier curves from the current position: each three points are
    // two control points and an end point, which becomes current. A count
    // that is not a multiple of 3 draws nothing.
    void PolyBezierTo(const Point* points, int32_t count);
    // Filled with the brush (fill mode) and outlined with the pen.
    void Polygon(const Point* points, int32_t count);
    // Several polygons filled as one shape; counts[i] points each.
    void PolyPolygon(const Point* points, const int32_t* counts, int32_t polygonCount);
    void Rectangle(const Box& box);
    void Ellipse(const Box& box);

    // --- Paths ---
    // Between BeginPath and EndPath, MoveTo, LineTo, PolyBezierTo, Polyline,
    // Polygon, PolyPolygon, Rectangle and Ellipse add figures to the path
    // instead of drawing. The path is kept in device pixels. StrokePath,
    // FillPath (open figures closed), StrokeAndFillPath and ClipToPath (the
    // path's inside under the fill mode replaces the clip) use the ended
    // path and discard it; each is false when there is no ended path.
    void BeginPath(); // discards any earlier path
    bool EndPath();   // false when no path is being built
    bool CloseFigure();
    bool StrokePath();
    bool FillPath();
    bool StrokeAndFillPath();
    bool ClipToPath();

    // --- Text ---
    // Draws at the current position and moves it past the text (along the
    // font's escapement).
    void TextOut(std::string_view text);
    // Draws with the baseline starting at the point; the position stays.
    void TextOutAt(Point point, std::string_view text);

    // --- Pixels ---
    // Stretches sourceBox of the source image (its own pixel coordinates,
    // row 0 at the top) onto the logical destination box, sampling the
    // nearest source pixel (no blending). 8-bit sources need sourcePalette
    // (kPaletteSize entries); a source's transparency bytes are ignored.
    // False, drawing nothing, when the source is not usable, the source box
    // is empty or not within the source, or the destination box is empty.
    bool StretchPixels(const PixelImage& source, const PaletteEntry* sourcePalette, const Box& sourceBox,
                       const Box& destinationBox);
    // Moves the pixels of the logical box by (dx, dy) within the box; pixels
    // moved outside are lost. `uncovered` receives the part of the box that
    // no moved pixel reached (left as it was). False on a printer page.
    bool Scroll(const Box& box, int32_t dx, int32_t dy, Box& uncovered);

    struct Impl;

private:
    explicit DrawContext(std::unique_ptr<Impl> impl);
    friend struct Impl;
    std::unique_ptr<Impl> fImpl;
};

} // namespace plat

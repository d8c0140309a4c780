#pragma once
// Surfaces: the places the engine draws into.
//
//   MMSurface              one drawing context with a clip box in the
//                          surface's own coordinates; the drawing primitives,
//                          text through a selected MMFont, vector art
//   MMSurfaceUse           a scope that holds a surface in use
//   MMDrawingSurface       a surface whose pixels are an image description
//                          (MMBitmap) that the blit kernels write directly
//   WinMMOffscreenSurface  a drawing surface over a pixel buffer of its own
//                          (the stage's image, temporary images)
//   MMMakeOffscreenSurface makes one
//   MMControlSurface       the stage control's window on the screen
//   DeviceSurface          any drawing context owned elsewhere (a printer page)
//
// Every drawing call fetches the context through MMSurface::DC, which first
// applies a changed clip box, so SetClip is cheap and takes effect on the
// next drawing call. The clip box is kept in the surface's coordinates; the
// context's clip is in device pixels (the clip box minus the bounds'
// top-left).
//
// Threads: a surface is used by one thread at a time; the stage's surfaces
// belong to the stage thread.
// Ownership: an offscreen surface owns its pixels and its context; a control
// surface owns the context over its control's window but not the control;
// a device surface owns nothing (its owner keeps the context alive for the
// surface's life). A selected font is never owned. Owners call
// ReleaseResources before they delete a surface (the destructors release
// whatever is left).

#include "engine/MMBitmap.h"
#include "engine/MMColor.h"
#include "engine/UUBox.h"
#include "foundation/UUOwned.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace plat {
class DrawContext;
}

class MMFont;
class MMStageControl;
class MMTextAttributes;

// --- Surface ------------------------------------------------------------------------

class MMSurface {
public:
    // The clip box of a new surface: everything.
    static constexpr UUBox kUnclipped = UUBox(-32768, -32768, 32767, 32767);
    // The most polygons FillPolyPolygon draws in one call.
    static constexpr int32_t kMaxPolygons = 50;

    virtual ~MMSurface();
    MMSurface(const MMSurface&) = delete;
    MMSurface& operator=(const MMSurface&) = delete;

    // Puts the context's default palette back (the surface's own palette is
    // dropped).
    virtual void ReleaseResources();
    virtual UUBox Bounds() const = 0;
    // The depth code of the pixels (0 8-bit, 1 32-bit, 2 24-bit; 3 for a
    // direct-colour display).
    virtual int32_t PixelFormat() const = 0;
    // Describes the surface's pixels; false when it has none.
    virtual bool GetBitmap(MMBitmap& bitmap) const = 0;
    // The part of the pixels inside the clip box; false when there are no
    // pixels or that part is empty.
    virtual bool ClippedBitmap(MMBitmap& bitmap) const;
    // The drawing context with the clip box applied; null when the surface
    // has no context (a window that no longer exists).
    virtual plat::DrawContext* DC();
    // Applies a changed clip box to the context.
    virtual void ApplyClip();
    // Nothing to give back here: every surface kind keeps its context.
    virtual void ReleaseDC() {}

    // --- Use and clipping ---
    void BeginUse();
    // The end of the outermost use calls ReleaseDC first.
    void EndUse();
    int16_t UseCount() const { return fUseCount; }
    void SetClip(const UUBox& box);
    const UUBox& ClipBox() const { return fClipBox; }
    // Transparent text background, text on the baseline moving the current
    // position (both how the context draws text anyway), the null pen and
    // brush, no clip.
    void PrepareDC();

    // --- Drawing primitives (pens are solid; width 0 or 1 is one pixel) ---
    void SetPixel(int32_t x, int32_t y, const MMColor& colour);
    void FillBox(const UUBox& box, const MMColor& colour);
    // The outline only, within the box's outermost pixels.
    void FrameBox(const UUBox& box, const MMColor& colour, int32_t penWidth);
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const MMColor& colour, int32_t penWidth);
    void DrawPolyline(const UUPoint* points, int32_t count, const MMColor& colour, int32_t penWidth);
    // Filled without outline.
    void FillPolygon(const UUPoint* points, int32_t count, const MMColor& colour);
    // Several polygons (counts[i] points each, taken one after another from
    // points) filled as one shape. More than kMaxPolygons, or a negative
    // count, draws nothing.
    void FillPolyPolygon(const UUPoint* points, const int16_t* counts, int32_t polygonCount, const MMColor& colour);
    void FrameEllipse(const UUBox& box, const MMColor& colour, int32_t penWidth);
    void FillEllipse(const UUBox& box, const MMColor& colour);

    // --- Text through the selected font (0 or nothing without one) ---
    // Begins a use and selects the font into the context; ReleaseFont
    // deselects it and ends the use. The two always pair.
    void SetFont(MMFont* font);
    void ReleaseFont();
    MMFont* SelectedFont() const { return fFont; }
    int32_t FontCapHeight() const;
    int32_t FontAscent() const;
    int32_t FontDescent() const;
    int32_t FontLineHeight() const;
    // length 0: up to the terminating zero.
    int32_t TextWidth(const char* text, int32_t length = 0) const;
    int32_t LeftOverhang(const char* character) const;
    int32_t RightOverhang(const char* character) const;
    void MoveTo(int32_t x, int32_t y);
    UUPoint CurrentPosition() const;
    // Applies the clip, then draws in the colour at the current position,
    // which moves past the text.
    void DrawText(const MMColor& colour, const char* text, int32_t length = 0);

    // --- Text placement ---
    // Justification: 0 left end, 1 middle, 2 right end of the text at x.
    // Anchor: 0 baseline at y, 1 half a cap height above it, 2 a cap height
    // above it. `reference` is the placement the position already has
    // (callers pass 0). Values outside 0..2 shift nothing.
    int32_t JustifyX(int32_t x, int32_t justification, int32_t reference, const char* text, int32_t length) const;
    int32_t JustifyWidth(int32_t x, int32_t justification, int32_t reference, int32_t width) const;
    int32_t AnchorY(int32_t y, int32_t anchor, int32_t reference) const;
    // The shift table's entry for (setting, reference): reference - setting;
    // 0 outside the table.
    static int32_t PlacementEntry(int32_t setting, int32_t reference);

    // Draws the text with the attributes' font, colour, justification and
    // anchor at (x, y). Nothing without a font.
    void DrawStyledText(const char* text, int32_t x, int32_t y, const MMTextAttributes& attributes);
    // The box the text would cover (ascent above the baseline to descent
    // below, overhangs included); (x, y, x, y) for a null text or without a
    // font. Draws nothing.
    UUBox MeasureText(const char* text, int32_t x, int32_t y, const MMTextAttributes& attributes);
    // The box the ink of length bytes of text (0: up to the terminating
    // zero) covers in the selected font, relative to the pen point on the
    // baseline: top minus the ascent, bottom the descent; left the smallest
    // of 0 and, over every character, the width of the characters before it
    // minus its left overhang; right the largest of 0 and, over every
    // character, the width through it plus its right overhang. A double-byte
    // character counts as one. The zero box for a null text.
    UUBox TextInkBox(const char* text, int32_t length = 0) const;

protected:
    // context: the surface's drawing context (null: none); the kind decides
    // who owns it.
    explicit MMSurface(plat::DrawContext* context);
    // Another surface's context without applying its clip (for copies that
    // only read its pixels).
    static plat::DrawContext* ContextOf(const MMSurface& surface) { return surface.fDC; }
    void SetContext(plat::DrawContext* context) { fDC = context; }

    UUBox fClipBox = kUnclipped;
    uint8_t fClipChanged = 0;
    MMFont* fFont = nullptr;      // not owned
    plat::DrawContext* fDC;       // owned by the kind (see each)
    int16_t fUseCount = 0;
};

// Holds a surface in use for a scope.
class MMSurfaceUse {
public:
    explicit MMSurfaceUse(MMSurface& surface) : fSurface(surface) { fSurface.BeginUse(); }
    ~MMSurfaceUse() { fSurface.EndUse(); }
    MMSurfaceUse(const MMSurfaceUse&) = delete;
    MMSurfaceUse& operator=(const MMSurfaceUse&) = delete;

private:
    MMSurface& fSurface;
};

// --- Drawing surface -------------------------------------------------------------------

class MMDrawingSurface : public MMSurface {
public:
    UUBox Bounds() const override { return fImage.fBounds; }
    int32_t PixelFormat() const override { return fImage.fDepthCode; }
    bool GetBitmap(MMBitmap& bitmap) const override { return GetImage(bitmap); }
    // A copy of the image description; true.
    bool GetImage(MMBitmap& bitmap) const;

    // Makes logical point (x, y) the top-left pixel: the image's box moves
    // with the origin, so bounds and pixel addresses keep matching logical
    // coordinates.
    virtual void SetOrigin(int32_t x, int32_t y);
    // Copies the entries; they become the context's palette (the colour
    // table of 8-bit pixels and the meaning of palette-index colours).
    virtual void SetPalette(const MMPalette256& palette);
    const MMPalette256& Palette() const { return fPalette; }

protected:
    explicit MMDrawingSurface(plat::DrawContext* context);

    MMBitmap fImage;       // starts all-zero box, null pixels, depth code -1
    MMPalette256 fPalette; // starts all zero
};

// --- Offscreen surface ---------------------------------------------------------------

// Pixels of its own, stored bottom-up with rows padded to 4 bytes, as the
// image description says; and a context over them.
class WinMMOffscreenSurface : public MMDrawingSurface {
public:
    ~WinMMOffscreenSurface() override;

    // Also drops the context and the pixels; the surface then draws nothing
    // and has no pixels (GetBitmap false).
    void ReleaseResources() override;
    bool GetBitmap(MMBitmap& bitmap) const override;

private:
    struct FreePixels {
        void operator()(uint8_t* pixels) const { std::free(pixels); }
    };
    using Pixels = std::unique_ptr<uint8_t, FreePixels>;

    friend UUOwned<WinMMOffscreenSurface> MMMakeOffscreenSurface(int32_t, const UUBox&, const MMPalette256&);
    WinMMOffscreenSurface(Pixels pixels, const MMBitmap& image, std::unique_ptr<plat::DrawContext> context,
                          const MMPalette256& palette);

    Pixels fPixels;
    std::unique_ptr<plat::DrawContext> fContext;
};

// An offscreen surface of bitsPerPixel (8, 24 or 32) covering box, its
// pixels zero (opaque black), its logical coordinates the box's. Empty when
// the depth is not one of those, the box is empty or inverted, or the pixels
// cannot be had.
UUOwned<WinMMOffscreenSurface> MMMakeOffscreenSurface(int32_t bitsPerPixel, const UUBox& box,
                                                       const MMPalette256& palette);
// The project model's maker of offscreen surfaces: the same surface of depth
// 8, 24 or 32 for the box with the colour table; empty when it cannot be made.
inline UUOwned<WinMMOffscreenSurface> MakeOffscreenSurface(int32_t depth, const UUBox& box,
                                                           const MMPalette256& palette) {
    return MMMakeOffscreenSurface(depth, box, palette);
}

// --- Control surface ---------------------------------------------------------------------

// The stage control's window. Its context keeps the window's pixels and
// presents what is drawn. Made and used on the stage thread.
class MMControlSurface : public MMSurface {
public:
    // Takes a context over the control's window (none when the control has
    // no window: the surface then draws nothing).
    explicit MMControlSurface(MMStageControl* control);
    ~MMControlSurface() override;

    // The control's client box, (0, 0, width, height).
    UUBox Bounds() const override;
    // 0 on an 8-bit display, else 3.
    int32_t PixelFormat() const override;
    bool GetBitmap(MMBitmap&) const override { return false; }

    // Copies the box of the source's pixels to the same place here; the
    // part outside the source's bounds is left out. A source without pixels
    // copies nothing.
    void CopyFrom(MMSurface& source, const UUBox& box);
    // Copies the source's pixels from sourcePoint on into destinationBox.
    void CopyFromTo(MMSurface& source, const UUPoint& sourcePoint, const UUBox& destinationBox);
    // Moves the box's pixels by (dx, dy) within the box. True when the part
    // left to repaint is exactly the strip the move uncovered (the
    // horizontal strip when dx is not 0); false when more must be repainted.
    bool ScrollBox(const UUBox& box, int32_t dx, int32_t dy);
    void FillBlack(const UUBox& box);

    MMStageControl* Control() const { return fControl; }

private:
    MMStageControl* fControl; // not owned
    std::unique_ptr<plat::DrawContext> fContext;
};

// --- Device surface ------------------------------------------------------------------------

// Any drawing context that its owner makes and deletes (a printer page).
class DeviceSurface : public MMSurface {
public:
    // Prepares the context; the clip box becomes the context's clip bounds.
    explicit DeviceSurface(plat::DrawContext& context);

    // (0, 0, width, height) of the device.
    UUBox Bounds() const override;
    int32_t PixelFormat() const override { return 2; }
    bool GetBitmap(MMBitmap&) const override { return false; }
};

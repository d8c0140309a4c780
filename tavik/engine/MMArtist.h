#pragma once
// Artists: the first-generation engine's drawing targets. An artist is an
// off-screen bitmap with its own colour table, a stack of clip boxes, a
// coordinate origin, a current font and a drawing context on the same
// pixels. Direct pixel work (pixels, boxes, pictures, copies between
// artists) goes through the span copiers (MMPixelSpans.h); shapes, text and
// stretched copies through the platform's drawing context
// (platform/DrawContext.h), where a colour index stands for its table
// entry's colour (which 8-bit pixels then hold as the first entry of that
// colour).
//
// MMArtist keeps 8-bit pixels. MM24BitArtist keeps blue, green, red pixels
// and optionally an 8-bit companion artist into which pictures and 8-bit
// artists are drawn first and then converted through its colour table.
//
// Coordinates: int16 artist coordinates; pixel (column, row) = coordinate +
// origin. A new artist's origin is (-box.left, -box.top), so its coordinates
// are those of the box it was made for. Clip boxes are in artist
// coordinates; entry 0 of the stack is the artist's own box; at most 9
// pushes, paired with pops.
//
// Access brackets: LockPixels / UnlockPixels, GetDC / ReleaseDC and Hold /
// Unhold count the accesses and move the surface state (0 released, 1 pixels,
// 2 drawing context). The pixels and the drawing context stay valid for the
// artist's whole life; the brackets only count.
//
// Threads: the application's one thread. Ownership: Create hands the artist
// to the caller; a 24-bit artist owns its companion; a selected font is not
// owned.

#include "tavik/engine/MMColorTable.h"
#include "tavik/engine/MMPixelSpans.h"
#include "tavik/engine/MMShortBox.h"

#include <cstdint>
#include <memory>

namespace plat {
class DrawContext;
}

namespace tavik {

class MMFont;
class MMPicture;
struct MMDisplaySurface;

// The record DrawAlignedText and AlignedTextBox take. Horizontal alignment:
// 0 left, 1 centre, 2 right of the point; vertical: 0 the point is on the
// baseline, 1 half the font's ascent-less-leading above it, 2 a whole one.
struct MMTextStyle {
    MMFont* font = nullptr;
    int32_t color = 0; // colour index in the low 16 bits
    int32_t horizontalAlignment = 0;
    int32_t verticalAlignment = 0;
};

// The description of an artist's pixels, as PixelRowInfo hands it out:
// width, height (negative for rows stored top-down), bits per pixel and the
// colour table.
struct MMBitmapInfo {
    int32_t width = 0;
    int32_t height = 0;
    int16_t bitsPerPixel = 8;
    MMColorEntry colors[kColorTableEntries] = {};
};

enum class MMSurfaceState : int32_t { kReleased = 0, kPixels = 1, kDrawContext = 2 };

class MMArtist {
public:
    static constexpr int32_t kClipStackDepth = 10;

    // An 8-bit artist for the box, with a copy of the colour table (fourth
    // bytes cleared; null: all black), its rows stored bottom-up when asked.
    // Null when the box is empty or too large, or memory or the drawing
    // context cannot be had.
    static std::unique_ptr<MMArtist> Create(const MMShortBox& box, const MMColorEntry* colors, bool bottomUp);
    virtual ~MMArtist();
    MMArtist(const MMArtist&) = delete;
    MMArtist& operator=(const MMArtist&) = delete;

    // --- Drawing (operations of every artist kind) ---
    virtual void SetPixel(MMShortPoint point, uint8_t color);
    virtual void FillBox(const MMShortBox& box, uint8_t color);
    virtual void FrameBox(const MMShortBox& box, uint8_t color);
    virtual void DrawLine(MMShortPoint from, MMShortPoint to, uint8_t color, int16_t penWidth);
    virtual void DrawPolyline(const MMShortPoint* points, int16_t count, uint8_t color, int16_t penWidth);
    virtual void FillPolygon(const MMShortPoint* points, int16_t count, uint8_t color);
    virtual void FillPolyPolygon(const MMShortPoint* points, const int16_t* counts, int16_t outlineCount,
                                 uint8_t color);
    virtual void DrawPicturePart(const MMPicture& picture, const MMShortBox& source, const MMShortBox& destination,
                                 const uint8_t* colorMap);
    virtual void DrawPictureScaled(const MMPicture& picture, const MMShortBox& destination, const uint8_t* colorMap);
    virtual void DrawPicture(const MMPicture& picture, MMShortPoint point, const uint8_t* colorMap);
    virtual void CopyArtist(MMArtist& source, MMShortPoint point, bool transparent, const uint8_t* colorMap);
    // Angle 0, 90 (anticlockwise), 180 or 270; any other draws nothing.
    virtual void CopyArtistRotated(MMArtist& source, MMShortPoint point, int16_t angle);
    virtual void StretchCopy(MMArtist& source, const MMShortBox& sourceBox, const MMShortBox& destinationBox);
    virtual void SetFont(MMFont* font);
    virtual void MoveTextTo(MMShortPoint point);
    // count 0: the whole zero-terminated text.
    virtual void DrawText(uint8_t color, const char* text, int16_t count);
    virtual void PushClip(const MMShortBox& box);
    virtual void PopClip();
    virtual void SetOrigin(MMShortPoint point);
    virtual int16_t Depth() const { return 8; }

    // --- Queries ---
    MMShortBox Bounds() const;
    MMShortBox ClipBox() const { return fClip[fClipDepth]; }
    MMShortPoint Origin() const { return fOrigin; }
    const MMColorEntry* Colors() const { return fColors; }
    MMFont* Font() const { return fFont; }
    // The pixel map as it stands (no bracket).
    const MMPixelMap& PixelMap() const { return fPixels; }

    // --- Access brackets ---
    MMPixelMap LockPixels();
    void UnlockPixels();
    plat::DrawContext* GetDC();
    void ReleaseDC();
    void Hold();
    void Unhold();
    // The start of the pixel memory (its first stored row) and the
    // description, with the pixels locked until EndPixelRowInfo.
    uint8_t* PixelRowInfo(const MMBitmapInfo*& info);
    void EndPixelRowInfo();
    MMSurfaceState SurfaceState() const { return fSurfaceState; }

    // --- Colours ---
    // Copies the 256 entries and applies them to the drawing context.
    void SetColors(const MMColorEntry* colors);
    void ApplyColors();

    // --- Fonts (all through the current font; 0 when none is set) ---
    void ReleaseFont();
    int16_t FontAscentLessLeading() const;
    int16_t FontAscent() const;
    int16_t FontDescent() const;
    int16_t FontLineSpacing() const;
    int16_t TextWidth(const char* text, int16_t count) const;
    int16_t LeftOverhang(uint8_t character) const;
    int16_t RightOverhang(uint8_t character) const;
    MMShortPoint CurrentTextPosition() const;

    // --- Other operations ---
    void FillEllipse(const MMShortBox& box, uint8_t color);
    // Reverses every row of the whole pixel map in place.
    void MirrorRows();
    void DrawAlignedText(const char* text, MMShortPoint point, const MMTextStyle& style);
    // The box the text would cover; the empty box at the point for a null
    // text.
    MMShortBox AlignedTextBox(const char* text, MMShortPoint point, const MMTextStyle& style);
    int16_t AlignX(int16_t x, int32_t anchorAlignment, int32_t wantedAlignment, const char* text, int16_t count);
    int16_t AlignY(int16_t y, int32_t anchorAlignment, int32_t wantedAlignment);
    // The display surface (always null here) and the drawing context, held
    // until EndTransitionTarget.
    MMDisplaySurface* TransitionTarget(plat::DrawContext*& context);
    void EndTransitionTarget();

    // Applies the current clip box to the drawing context when it changed.
    void ApplyClip();

protected:
    // The pixels and the drawing context of an artist. Derived artist kinds
    // make theirs with CreateSurface and hand it to the constructor.
    struct Surface;
    struct SurfaceDeleter {
        void operator()(Surface* surface) const;
    };
    using SurfaceHolder = std::unique_ptr<Surface, SurfaceDeleter>;

    MMArtist(SurfaceHolder surface, const MMShortBox& box, const MMColorEntry* colors);
    // Builds the pixels and the drawing context of a box; null on failure.
    static SurfaceHolder CreateSurface(const MMShortBox& box, const MMColorEntry* colors, bool bottomUp,
                                       int16_t bitsPerPixel);
    void DoRealLock(MMSurfaceState kind);
    void DoRealUnlock();
    // Pushes, pops and moves the origin of this artist only.
    void PushOwnClip(const MMShortBox& box);
    void PopOwnClip();
    void SetOwnOrigin(MMShortPoint point);
    // A request for the visible box (artist coordinates) of the pixels, with
    // steps 1.0, no start and no colour map yet.
    MMPixelBlitRequest RequestFor(const MMPixelMap& pixels, const MMShortBox& visible) const;
    // Selects the current font into this artist again when another artist
    // has taken it since; false when no font is set.
    bool FontSelectedHere();
    // The colour of a table entry for the drawing context.
    static uint32_t ContextColor(uint8_t color);

    MMColorEntry fColors[kColorTableEntries] = {};
    MMShortBox fClip[kClipStackDepth] = {};
    int16_t fClipDepth = 0;
    MMShortBox fLastAppliedClip = {};
    bool fClipApplied = false; // false: the context's clip is to be set again
    MMShortPoint fOrigin = {};
    MMFont* fFont = nullptr;
    MMPixelMap fPixels = {};
    int16_t fPixelLocks = 0;
    int16_t fContextLocks = 0;
    int16_t fHolds = 0;
    MMSurfaceState fSurfaceState = MMSurfaceState::kReleased;
    SurfaceHolder fSurface;
    MMDisplaySurface* fDisplaySurface = nullptr;
};

class MM24BitArtist final : public MMArtist {
public:
    // A 24-bit artist (rows always top-down) with, when asked, an 8-bit
    // companion of the same box. Null when either cannot be made.
    static std::unique_ptr<MM24BitArtist> Create(const MMShortBox& box, const MMColorEntry* colors,
                                                 bool withCompanion, bool companionBottomUp);
    ~MM24BitArtist() override;

    void SetPixel(MMShortPoint point, uint8_t color) override; // does nothing
    void FillBox(const MMShortBox& box, uint8_t color) override;
    void FrameBox(const MMShortBox& box, uint8_t color) override;
    void DrawPicturePart(const MMPicture& picture, const MMShortBox& source, const MMShortBox& destination,
                         const uint8_t* colorMap) override;
    void DrawPictureScaled(const MMPicture& picture, const MMShortBox& destination, const uint8_t* colorMap) override;
    void DrawPicture(const MMPicture& picture, MMShortPoint point, const uint8_t* colorMap) override;
    void CopyArtist(MMArtist& source, MMShortPoint point, bool transparent, const uint8_t* colorMap) override;
    void PushClip(const MMShortBox& box) override;
    void PopClip() override;
    void SetOrigin(MMShortPoint point) override;
    int16_t Depth() const override { return 24; }

    MMArtist* Companion() const { return fCompanion.get(); }
    // Every companion index of the box (artist coordinates, clipped to the
    // bounds) becomes the blue, green, red of this artist's table entry;
    // index 0 is left out when skipZero.
    void ConvertFromCompanion(const MMShortBox& box, bool skipZero);
    // The 24-bit source's whole pixel map placed at point, clipped; with
    // transparent, pixels whose three bytes are all 255 are left out.
    void CopyFrom24(MMArtist& source, MMShortPoint point, bool transparent);

private:
    MM24BitArtist(SurfaceHolder surface, const MMShortBox& box, const MMColorEntry* colors,
                  std::unique_ptr<MMArtist> companion);

    std::unique_ptr<MMArtist> fCompanion;
};

} // namespace tavik

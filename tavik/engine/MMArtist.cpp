/*
 * Draws 8-bit and 24-bit images into memory. An artist owns one surface, whose pixel memory can be
 * reached either through a pixel map, for direct writes, or through a drawing context built on the
 * same rows. Callers pass logical coordinates; adding the origin gives the surface pixel. Direct
 * operations cut their box to the current clip themselves, while context operations first hand
 * that clip over with ApplyClip, and both run inside lock brackets that must be paired. The 24-bit
 * artist draws 8-bit pictures into an optional 8-bit companion first and then converts the indexes
 * through its own colour table, so both must share clip and origin.
 */
#include "tavik/engine/MMArtist.h"

#include "tavik/engine/MMDirectDrawInterface.h"
#include "tavik/engine/MMFont.h"
#include "tavik/engine/MMPicture.h"

#include "platform/DrawContext.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace tavik {

namespace {

// The most points and outlines a shape takes.
constexpr int32_t kMaxShapePoints = 1024;
constexpr int32_t kMaxOutlines = 256;

plat::Point Widen(MMShortPoint p) { return plat::Point{p.x, p.y}; }
plat::Box Widen(const MMShortBox& b) { return plat::Box{b.left, b.top, b.right, b.bottom}; }

// The far edges go through ClampToShort because coordinates are 16 bits wide: a point at 32000
// plus a width of 1000 does not fit.
MMShortBox BoxAt(MMShortPoint point, int32_t width, int32_t height) {
    return MMShortBox{point.x, point.y, ClampToShort(point.x + width), ClampToShort(point.y + height)};
}

// Widens count points into `out`; false (nothing to draw) for a count that
// is not 1 to kMaxShapePoints.
bool WidenPoints(const MMShortPoint* points, int32_t count, std::vector<plat::Point>& out) {
    // A rejected count leaves `out` untouched. The count is 32 bits wide here because
    // FillPolyPolygon passes the sum of its outlines.
    if (points == nullptr || count <= 0 || count > kMaxShapePoints) return false;
    out.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) out[static_cast<size_t>(i)] = Widen(points[i]);
    return true;
}

// Step and start of one axis of a scaled picture drawing: the source extent
// spread over the destination extent, sampled at pixel centres; equal
// extents copy pixel for pixel.
void ScaleAxis(int32_t sourceStart, int32_t sourceSize, int32_t boxStart, int32_t boxSize, int32_t visibleStart,
               int32_t& step, int32_t& start) {
    // No half step is added on this path. With source start 10, box start 100 and visible start
    // 103, sampling begins exactly at source pixel 13.
    if (sourceSize == boxSize) {
        step = kFixedOne;
        start = (sourceStart + visibleStart - boxStart) * kFixedOne;
        return;
    }
    // Spreading 100 source pixels over 200 gives a step of one half and a start offset of one
    // quarter, so the first three destination pixels sample at 0.25, 0.75 and 1.25. The products
    // are formed in 64 bits before they are narrowed. boxSize must not be zero.
    step = static_cast<int32_t>(int64_t{sourceSize} * kFixedOne / boxSize);
    start = static_cast<int32_t>(int64_t{sourceStart} * kFixedOne + int64_t{step} * (visibleStart - boxStart) +
                                 step / 2);
}

} // namespace

// Info, pixel map and context all describe `memory`. The context is declared last and is therefore
// destroyed first, while the pixels it draws on still exist.
struct MMArtist::Surface {
    std::unique_ptr<uint8_t[]> memory;
    MMBitmapInfo info;
    MMPixelMap pixels;
    std::unique_ptr<plat::DrawContext> context;
};

// --- Creation and life ----------------------------------------------------------------------

void MMArtist::SurfaceDeleter::operator()(Surface* surface) const { delete surface; }

// Returns null when the box is empty or too large, or when memory or the drawing context cannot be
// had; the holder frees whatever was built up to then.
MMArtist::SurfaceHolder MMArtist::CreateSurface(const MMShortBox& box, const MMColorEntry* colors, bool bottomUp,
                                                int16_t bitsPerPixel) {
    const int32_t width = box.Width();
    const int32_t height = box.Height();
    const int32_t bytesPerPixel = bitsPerPixel / 8;
    // Rows are padded to a multiple of four bytes: 641 pixels of 8 bits take 644 bytes, and 101
    // pixels of 24 bits take 304 instead of 303.
    const int32_t stride = (width * bytesPerPixel + 3) & ~3;
    // The pixel map stores width, height and stride in 16 bits, hence the limits. With the
    // padding, the widest surface is 32764 pixels at 8 bits and 10921 pixels at 24 bits.
    if (box.IsEmpty() || width > 32767 || height > 32767 || stride > 32767) return nullptr;

    SurfaceHolder surface(new (std::nothrow) Surface);
    if (surface == nullptr) return nullptr;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    // The trailing parentheses zero the memory, so a new surface starts with index 0 everywhere,
    // or with three zero bytes per pixel at 24 bits.
    surface->memory.reset(new (std::nothrow) uint8_t[bytes]());
    if (surface->memory == nullptr) return nullptr;

    surface->info.width = width;
    // The sign carries the row order: positive for bottom-up, negative for top-down. Users of
    // PixelRowInfo need it to interpret the memory.
    surface->info.height = bottomUp ? height : -height;
    surface->info.bitsPerPixel = bitsPerPixel;
    if (colors != nullptr) CopyColorTable(surface->info.colors, colors);
    for (MMColorEntry& entry : surface->info.colors) entry.unused = 0;

    // A display surface is asked for first; none is ever granted, so the
    // pixels live in memory.
    if (MMDirectDrawInterface* display = DisplayInterface()) {
        int32_t displayStride = 0;
        (void)display->CreateOffscreenSurface(static_cast<int16_t>(width), static_cast<int16_t>(height),
                                              displayStride);
    }

    // In a bottom-up surface the top row is the last one in memory and the stride is negative.
    // With 3 rows of 8 bytes, rows 0, 1 and 2 start at offsets 16, 8 and 0, so code that works
    // from topRow and stride needs no special case.
    uint8_t* topRow = bottomUp ? surface->memory.get() + static_cast<size_t>(stride) * (height - 1)
                               : surface->memory.get();
    const int32_t rowStride = bottomUp ? -stride : stride;
    surface->pixels = MMPixelMap{static_cast<int16_t>(width), static_cast<int16_t>(height), topRow,
                                 static_cast<int16_t>(rowStride), static_cast<int16_t>(bytesPerPixel)};
    const plat::PixelImage image{topRow, width, height, rowStride, bitsPerPixel};
    // The context gets the same topRow and stride as the pixel map, so direct writes and context
    // drawing land in the same image.
    surface->context = plat::DrawContext::ForPixels(image, surface->info.colors);
    if (surface->context == nullptr) return nullptr;
    return surface;
}

std::unique_ptr<MMArtist> MMArtist::Create(const MMShortBox& box, const MMColorEntry* colors, bool bottomUp) {
    SurfaceHolder surface = CreateSurface(box, colors, bottomUp, 8);
    if (surface == nullptr) return nullptr;
    return std::unique_ptr<MMArtist>(new (std::nothrow) MMArtist(std::move(surface), box, colors));
}

// The box fixes the coordinate system. For {10, 20, 110, 70} the origin becomes (-10, -20), so
// logical (10, 20) is surface pixel (0, 0). The box is also the bottom entry of the clip stack.
MMArtist::MMArtist(SurfaceHolder surface, const MMShortBox& box, const MMColorEntry* colors)
    : fSurface(std::move(surface)) {
    if (colors != nullptr) CopyColorTable(fColors, colors);
    fClip[0] = box;
    fOrigin = MMShortPoint{ClampToShort(-box.left), ClampToShort(-box.top)};
    fPixels = fSurface->pixels;
    plat::DrawContext& context = *fSurface->context;
    // A null pen and a null brush are the resting state. The shape methods select just what they
    // need and put the previous one back, which is why filled polygons and ellipses get no
    // outline.
    context.SetPen(plat::Pen{plat::PenKind::kNull});
    context.SetBrush(plat::Brush{plat::BrushKind::kNull});
    // The context takes the origin with the opposite sign: the logical point that falls on pixel
    // (0, 0).
    context.SetOrigin(plat::Point{-fOrigin.x, -fOrigin.y});
}

// Deselects the font while the surface still exists, so that the font is not left selected into a
// destroyed artist.
MMArtist::~MMArtist() { ReleaseFont(); }

// --- Queries -----------------------------------------------------------------------------------

MMShortBox MMArtist::Bounds() const {
    // The whole surface in logical coordinates, so it moves with the origin and ignores the clip.
    // Origin -10 and width 100 give left 10 and right 110.
    return MMShortBox{ClampToShort(-fOrigin.x), ClampToShort(-fOrigin.y), ClampToShort(fPixels.width - fOrigin.x),
                      ClampToShort(fPixels.height - fOrigin.y)};
}

// --- Access brackets ---------------------------------------------------------------------------

MMPixelMap MMArtist::LockPixels() {
    // Locks are counted and may nest. The returned map is a copy, and each call needs its own
    // UnlockPixels.
    DoRealLock(MMSurfaceState::kPixels);
    ++fPixelLocks;
    return fPixels;
}

void MMArtist::UnlockPixels() {
    if (fPixelLocks > 0) --fPixelLocks;
    DoRealUnlock();
}

// The pointer is borrowed from the surface, which keeps owning the context. Pair each call with
// ReleaseDC.
plat::DrawContext* MMArtist::GetDC() {
    DoRealLock(MMSurfaceState::kDrawContext);
    ++fContextLocks;
    return fSurface->context.get();
}

void MMArtist::ReleaseDC() {
    if (fContextLocks > 0) --fContextLocks;
    DoRealUnlock();
}

// A hold keeps the surface from being marked released between separate lock brackets, until the
// matching Unhold.
void MMArtist::Hold() { ++fHolds; }

void MMArtist::Unhold() {
    if (fHolds > 0) --fHolds;
    DoRealUnlock();
}

// Returns the start of the memory, not the top row: for a bottom-up surface this is the lowest row
// of the image. The pixel lock taken here stays open until EndPixelRowInfo.
uint8_t* MMArtist::PixelRowInfo(const MMBitmapInfo*& info) {
    (void)LockPixels();
    info = &fSurface->info;
    return fSurface->memory.get();
}

void MMArtist::EndPixelRowInfo() { UnlockPixels(); }

// Pixels in memory and the drawing context stay valid all the time, so a
// lock only records which kind of access holds the surface.
void MMArtist::DoRealLock(MMSurfaceState kind) { fSurfaceState = kind; }

// Called after a count has dropped; the surface counts as released only once pixel locks, context
// locks and holds are all at zero.
void MMArtist::DoRealUnlock() {
    if (fPixelLocks == 0 && fContextLocks == 0 && fHolds == 0) fSurfaceState = MMSurfaceState::kReleased;
}

// --- Colours -----------------------------------------------------------------------------------

void MMArtist::SetColors(const MMColorEntry* colors) {
    if (colors == nullptr) return;
    // Two tables are kept: fColors serves the context, StretchCopy and the 24-bit conversion,
    // while the copy in the bitmap info has its unused bytes zeroed. Pixels are not touched, so
    // 24-bit pixels that were already converted keep their old colours.
    CopyColorTable(fColors, colors);
    CopyColorTable(fSurface->info.colors, colors);
    for (MMColorEntry& entry : fSurface->info.colors) entry.unused = 0;
    ApplyColors();
}

// ReleaseDC stands outside the condition because GetDC raises its count whatever it returns.
void MMArtist::ApplyColors() {
    if (plat::DrawContext* context = GetDC()) context->SetPalette(fColors);
    ReleaseDC();
}

uint32_t MMArtist::ContextColor(uint8_t color) { return plat::PaletteColour(color); }

// --- Clip and origin ---------------------------------------------------------------------------

void MMArtist::PushOwnClip(const MMShortBox& box) {
    if (fClipDepth + 1 >= kClipStackDepth) return;
    // A nested clip can only shrink: {50, 50, 200, 200} pushed on {0, 0, 100, 100} leaves {50, 50,
    // 100, 100}. The context is not told here; ApplyClip notices the difference at the next
    // context drawing.
    fClip[fClipDepth + 1] = Intersect(fClip[fClipDepth], box);
    ++fClipDepth;
}

void MMArtist::PopOwnClip() {
    // The bottom entry is never popped, so there is always a current clip.
    if (fClipDepth > 0) --fClipDepth;
}

void MMArtist::SetOwnOrigin(MMShortPoint point) {
    // Shifts the current clip so that it covers the same surface pixels under the new origin. With
    // origin -10 and clip left 10 the edge is pixel 0; moving the origin to 0 turns clip left into
    // 0, still pixel 0. Only this level is shifted: the entries below stay in the coordinates they
    // were pushed in.
    fClip[fClipDepth] = fClip[fClipDepth].Offset(fOrigin.x - point.x, fOrigin.y - point.y);
    fOrigin = point;
    fSurface->context->SetOrigin(plat::Point{-fOrigin.x, -fOrigin.y});
    // The shifted clip yields the same device box as before, so the comparison in ApplyClip alone
    // would skip handing it over again after the context's origin changed.
    fClipApplied = false;
}

// These three are what callers use, and the 24-bit artist overrides them to take its companion
// along. The Own versions act on one artist alone.
void MMArtist::PushClip(const MMShortBox& box) { PushOwnClip(box); }
void MMArtist::PopClip() { PopOwnClip(); }
void MMArtist::SetOrigin(MMShortPoint point) { SetOwnOrigin(point); }

// Must run before each drawing through the context. The clip is handed over in surface pixels,
// while the shapes themselves go to the context in logical coordinates. An unchanged device box is
// not set again.
void MMArtist::ApplyClip() {
    const MMShortBox device = ClipBox().Offset(fOrigin.x, fOrigin.y);
    if (fClipApplied && device == fLastAppliedClip) return;
    const plat::Box box = Widen(device);
    fSurface->context->SetClipBox(&box);
    fLastAppliedClip = device;
    fClipApplied = true;
}

// --- Direct pixel operations -------------------------------------------------------------------

MMPixelBlitRequest MMArtist::RequestFor(const MMPixelMap& pixels, const MMShortBox& visible) const {
    // Fills in the destination side only; `visible` must already be clipped and not empty. The
    // caller adds the source start and colour map, and DrawPicture and CopyArtist leave the steps
    // at the request's defaults.
    MMPixelBlitRequest request;
    request.width = static_cast<int16_t>(visible.Width());
    request.height = static_cast<int16_t>(visible.Height());
    request.destination = pixels.PixelAddress(visible.left + fOrigin.x, visible.top + fOrigin.y);
    request.destinationStride = pixels.stride;
    return request;
}

void MMArtist::SetPixel(MMShortPoint point, uint8_t color) {
    // The test uses logical coordinates; the origin is added only for the address.
    if (!ClipBox().Contains(point)) return;
    const MMPixelMap pixels = LockPixels();
    *pixels.PixelAddress(point.x + fOrigin.x, point.y + fOrigin.y) = color;
    UnlockPixels();
}

void MMArtist::FillBox(const MMShortBox& box, uint8_t color) {
    const MMShortBox visible = Intersect(box, ClipBox());
    if (visible.IsEmpty()) return;
    const MMPixelMap pixels = LockPixels();
    // The fourth argument is the distance from the end of one row to the start of the next. For a
    // width of 100 it is 540 at stride 640 and -740 at stride -640, so bottom-up surfaces work
    // too.
    FillPixelRect(pixels.PixelAddress(visible.left + fOrigin.x, visible.top + fOrigin.y), color, visible.Width(),
                  ptrdiff_t{pixels.stride} - visible.Width(), visible.Height());
    UnlockPixels();
}

void MMArtist::FrameBox(const MMShortBox& box, uint8_t color) {
    const MMShortBox clip = ClipBox();
    const MMShortBox visible = Intersect(box, clip);
    if (visible.IsEmpty()) return;
    const MMPixelMap pixels = LockPixels();
    // Each edge is tested against the clip by itself, so a frame cut by the clip stays open there
    // instead of getting an edge along the clip border. For box {0, 0, 10, 10} and clip left 5,
    // column 0 is dropped and the rows cover 5 to 9.
    auto row = [&](int32_t y) {
        if (y >= clip.top && y < clip.bottom) {
            FillSpan(pixels.PixelAddress(visible.left + fOrigin.x, y + fOrigin.y), color, visible.Width());
        }
    };
    auto column = [&](int32_t x) {
        if (x >= clip.left && x < clip.right) {
            FillPixelRect(pixels.PixelAddress(x + fOrigin.x, visible.top + fOrigin.y), color, 1,
                          ptrdiff_t{pixels.stride} - 1, visible.Height());
        }
    };
    row(box.top);
    // Right and bottom are exclusive, so a box ending at 10 has its last row and column at 9.
    row(box.bottom - 1);
    column(box.left);
    column(box.right - 1);
    UnlockPixels();
}

void MMArtist::DrawPicture(const MMPicture& picture, MMShortPoint point, const uint8_t* colorMap) {
    int16_t width = 0;
    int16_t height = 0;
    if (!picture.Size(width, height)) return;
    const MMShortBox visible = Intersect(BoxAt(point, width, height), ClipBox());
    if (visible.IsEmpty()) return;
    const MMPixelMap pixels = LockPixels();
    MMPixelBlitRequest request = RequestFor(pixels, visible);
    // Skips the part of the picture that the clip cuts off: a picture placed at x 10 with a
    // visible left of 15 starts at its column 5.
    request.startX = (visible.left - point.x) * kFixedOne;
    request.startY = (visible.top - point.y) * kFixedOne;
    request.colorMap = colorMap;
    picture.Blit(request);
    UnlockPixels();
}

void MMArtist::DrawPicturePart(const MMPicture& picture, const MMShortBox& source, const MMShortBox& destination,
                               const uint8_t* colorMap) {
    // An empty destination leaves nothing visible, so returning here also keeps ScaleAxis from
    // dividing by zero.
    const MMShortBox visible = Intersect(destination, ClipBox());
    if (visible.IsEmpty() || source.IsEmpty()) return;
    const MMPixelMap pixels = LockPixels();
    MMPixelBlitRequest request = RequestFor(pixels, visible);
    // The scale comes from the full destination box and only the start from the visible part, so a
    // clipped drawing shows the same pixels as an unclipped one would there.
    ScaleAxis(source.left, source.Width(), destination.left, destination.Width(), visible.left, request.stepX,
              request.startX);
    ScaleAxis(source.top, source.Height(), destination.top, destination.Height(), visible.top, request.stepY,
              request.startY);
    request.colorMap = colorMap;
    picture.Blit(request);
    UnlockPixels();
}

void MMArtist::DrawPictureScaled(const MMPicture& picture, const MMShortBox& destination, const uint8_t* colorMap) {
    int16_t width = 0;
    int16_t height = 0;
    if (!picture.Size(width, height)) return;
    // The qualified name binds the call to this class's version even when a derived class
    // overrides DrawPicturePart.
    MMArtist::DrawPicturePart(picture, MMShortBox{0, 0, width, height}, destination, colorMap);
}

void MMArtist::CopyArtist(MMArtist& source, MMShortPoint point, bool transparent, const uint8_t* colorMap) {
    // The source's whole surface is copied; its clip and origin play no part.
    const MMShortBox visible = Intersect(BoxAt(point, source.fPixels.width, source.fPixels.height), ClipBox());
    if (visible.IsEmpty()) return;
    const MMPixelMap sourcePixels = source.LockPixels();
    const MMPixelMap pixels = LockPixels();
    MMPixelBlitRequest request = RequestFor(pixels, visible);
    request.startX = (visible.left - point.x) * kFixedOne;
    request.startY = (visible.top - point.y) * kFixedOne;
    request.colorMap = colorMap;
    // Only 8-bit destinations are written here; the 24-bit artist has its own override.
    if (pixels.bytesPerPixel == 1) BlitPixelRows(request, sourcePixels, transparent);
    UnlockPixels();
    source.UnlockPixels();
}

void MMArtist::CopyArtistRotated(MMArtist& source, MMShortPoint point, int16_t angle) {
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return;
    if (source.fPixels.bytesPerPixel != fPixels.bytesPerPixel) return;
    // Unlike CopyArtist, this takes only what the source's current clip shows. Both artists must
    // have the same depth, since no colours are converted.
    const MMShortBox area = Intersect(source.ClipBox(), source.Bounds());
    if (area.IsEmpty()) return;
    // A quarter turn swaps the sides: an area 3 wide and 2 high becomes 2 wide and 3 high.
    const bool quarter = angle == 90 || angle == 270;
    const int32_t width = quarter ? area.Height() : area.Width();
    const int32_t height = quarter ? area.Width() : area.Height();
    const MMShortBox visible = Intersect(Intersect(BoxAt(point, width, height), ClipBox()), Bounds());
    if (visible.IsEmpty()) return;

    const MMPixelMap sourcePixels = source.LockPixels();
    const MMPixelMap pixels = LockPixels();
    const int32_t bytes = pixels.bytesPerPixel;
    const int32_t areaLeft = area.left + source.fOrigin.x;
    const int32_t areaTop = area.top + source.fOrigin.y;
    for (int32_t y = visible.top; y < visible.bottom; ++y) {
        uint8_t* out = pixels.PixelAddress(visible.left + fOrigin.x, y + fOrigin.y);
        for (int32_t x = visible.left; x < visible.right; ++x, out += bytes) {
            // The source pixel that the turn puts at (u, v) of the area.
            const int32_t u = x - point.x;
            const int32_t v = y - point.y;
            int32_t sx = u;
            int32_t sy = v;
            switch (angle) {
            // Here 90 turns counter-clockwise and 270 clockwise. For the 3 by 2 area, width is 2
            // and height 3: at 90, destination (0, 0) reads source (2, 0), the top right corner;
            // at 270 it reads (0, 1), the bottom left one.
            case 90: sx = height - 1 - v; sy = u; break;
            case 180: sx = width - 1 - u; sy = height - 1 - v; break;
            case 270: sx = v; sy = width - 1 - u; break;
            default: break;
            }
            const uint8_t* in = sourcePixels.PixelAddress(areaLeft + sx, areaTop + sy);
            // Index 0 is see-through in 8-bit images; at 24 bits each pixel is copied.
            if (bytes == 1) {
                if (*in != 0) *out = *in;
            } else {
                std::memcpy(out, in, static_cast<size_t>(bytes));
            }
        }
    }
    UnlockPixels();
    source.UnlockPixels();
}

void MMArtist::MirrorRows() {
    // Works on the whole surface and ignores the clip.
    const MMPixelMap pixels = LockPixels();
    const int32_t bytes = pixels.bytesPerPixel;
    for (int32_t y = 0; y < pixels.height; ++y) {
        uint8_t* left = pixels.PixelAddress(0, y);
        uint8_t* right = pixels.PixelAddress(pixels.width - 1, y);
        // Swaps whole pixels from both ends inwards, so the byte order within a 24-bit pixel is
        // kept. With 5 pixels, 0 and 4 then 1 and 3 change places and pixel 2 stays.
        for (; left < right; left += bytes, right -= bytes) std::swap_ranges(left, left + bytes, right);
    }
    UnlockPixels();
}

// --- Drawing through the context ----------------------------------------------------------------

void MMArtist::DrawLine(MMShortPoint from, MMShortPoint to, uint8_t color, int16_t penWidth) {
    plat::DrawContext* context = GetDC();
    ApplyClip();
    // The previous pen must go back afterwards, or later filled shapes would be outlined with this
    // one.
    const plat::Pen previous = context->SetPen(plat::Pen{plat::PenKind::kSolid, penWidth, ContextColor(color)});
    context->MoveTo(Widen(from));
    context->LineTo(Widen(to));
    context->SetPen(previous);
    ReleaseDC();
}

void MMArtist::DrawPolyline(const MMShortPoint* points, int16_t count, uint8_t color, int16_t penWidth) {
    std::vector<plat::Point> wide;
    if (!WidenPoints(points, count, wide)) return;
    plat::DrawContext* context = GetDC();
    ApplyClip();
    const plat::Pen previous = context->SetPen(plat::Pen{plat::PenKind::kSolid, penWidth, ContextColor(color)});
    context->Polyline(wide.data(), count);
    context->SetPen(previous);
    ReleaseDC();
}

void MMArtist::FillPolygon(const MMShortPoint* points, int16_t count, uint8_t color) {
    std::vector<plat::Point> wide;
    if (!WidenPoints(points, count, wide)) return;
    plat::DrawContext* context = GetDC();
    ApplyClip();
    const plat::Brush previous = context->SetBrush(plat::Brush{plat::BrushKind::kSolid, ContextColor(color)});
    context->Polygon(wide.data(), count);
    context->SetBrush(previous);
    ReleaseDC();
}

void MMArtist::FillPolyPolygon(const MMShortPoint* points, const int16_t* counts, int16_t outlineCount,
                               uint8_t color) {
    if (counts == nullptr || outlineCount <= 0 || outlineCount > kMaxOutlines) return;
    std::vector<int32_t> wideCounts(static_cast<size_t>(outlineCount));
    int32_t total = 0;
    for (int32_t i = 0; i < outlineCount; ++i) {
        // One empty or negative outline rejects the whole shape before anything is drawn.
        if (counts[i] <= 0) return;
        wideCounts[static_cast<size_t>(i)] = counts[i];
        total += counts[i];
    }
    std::vector<plat::Point> wide;
    // The point limit holds for all outlines together. The points lie one outline after another:
    // counts {4, 3} take points 0 to 3 and then 4 to 6.
    if (!WidenPoints(points, total, wide)) return;
    plat::DrawContext* context = GetDC();
    ApplyClip();
    const plat::Brush previous = context->SetBrush(plat::Brush{plat::BrushKind::kSolid, ContextColor(color)});
    if (outlineCount == 1) {
        context->Polygon(wide.data(), total);
    } else {
        context->PolyPolygon(wide.data(), wideCounts.data(), outlineCount);
    }
    context->SetBrush(previous);
    ReleaseDC();
}

void MMArtist::FillEllipse(const MMShortBox& box, uint8_t color) {
    if (box.IsEmpty()) return;
    plat::DrawContext* context = GetDC();
    ApplyClip();
    const plat::Brush previous = context->SetBrush(plat::Brush{plat::BrushKind::kSolid, ContextColor(color)});
    context->Ellipse(Widen(box));
    context->SetBrush(previous);
    ReleaseDC();
}

void MMArtist::StretchCopy(MMArtist& source, const MMShortBox& sourceBox, const MMShortBox& destinationBox) {
    const MMPixelMap& from = source.fPixels;
    const plat::PixelImage image{from.topRow, from.width, from.height, from.stride,
                                 static_cast<int32_t>(from.bytesPerPixel) * 8};
    // The image knows nothing of the source's origin, so the source box is turned into surface
    // pixels; the destination box stays logical because the context applies this artist's origin.
    // The source's clip is not consulted.
    const plat::Box sourcePixels = Widen(sourceBox.Offset(source.fOrigin.x, source.fOrigin.y));
    (void)source.GetDC();
    plat::DrawContext* context = GetDC();
    ApplyClip();
    (void)context->StretchPixels(image, source.fColors, sourcePixels, Widen(destinationBox));
    ReleaseDC();
    source.ReleaseDC();
}

// --- Text ---------------------------------------------------------------------------------------

void MMArtist::SetFont(MMFont* font) {
    // The old font is deselected only if it is still selected here, as another artist may have
    // taken it since. The artist only borrows the font and never deletes it.
    if (fFont != nullptr && fFont != font && fFont->SelectedArtist() == this) fFont->Deselect();
    fFont = font;
    if (fFont != nullptr) fFont->Select(*this);
}

void MMArtist::ReleaseFont() {
    // A font selected into another artist since stays there.
    if (fFont != nullptr && fFont->SelectedArtist() == this) fFont->Deselect();
    fFont = nullptr;
}

// A font reports one selected artist at a time, so it may have moved to another one since SetFont;
// it is selected back before use. False means that no font is set.
bool MMArtist::FontSelectedHere() {
    if (fFont == nullptr) return false;
    if (fFont->SelectedArtist() != this) fFont->Select(*this);
    return true;
}

void MMArtist::MoveTextTo(MMShortPoint point) {
    // With a font, the font keeps the text position; without one, the context does.
    // CurrentTextPosition looks in the same two places.
    if (FontSelectedHere()) {
        fFont->MoveTo(point);
        return;
    }
    GetDC()->MoveTo(Widen(point));
    ReleaseDC();
}

void MMArtist::DrawText(uint8_t color, const char* text, int16_t count) {
    if (text == nullptr || !FontSelectedHere()) return;
    (void)GetDC();
    // The clip has to be in place before the font draws. The aligned-text methods pass a count of
    // 0 to mean the whole string.
    ApplyClip();
    fFont->DrawText(color, text, count);
    ReleaseDC();
}

// The font measures return 0 when no font is set, so callers need no check of their own.
int16_t MMArtist::FontAscentLessLeading() const { return fFont != nullptr ? fFont->AscentLessLeading() : 0; }
int16_t MMArtist::FontAscent() const { return fFont != nullptr ? fFont->Ascent() : 0; }
int16_t MMArtist::FontDescent() const { return fFont != nullptr ? fFont->Descent() : 0; }
int16_t MMArtist::FontLineSpacing() const { return fFont != nullptr ? fFont->LineSpacing() : 0; }

int16_t MMArtist::TextWidth(const char* text, int16_t count) const {
    return fFont != nullptr ? fFont->TextWidth(text, count) : 0;
}

int16_t MMArtist::LeftOverhang(uint8_t character) const {
    return fFont != nullptr ? fFont->LeftOverhang(character) : 0;
}

int16_t MMArtist::RightOverhang(uint8_t character) const {
    return fFont != nullptr ? fFont->RightOverhang(character) : 0;
}

// Only reads: a font that is selected elsewhere is not selected back, and the context's position
// is returned instead.
MMShortPoint MMArtist::CurrentTextPosition() const {
    if (fFont != nullptr && fFont->SelectedArtist() == this) return fFont->CurrentPosition();
    const plat::Point p = fSurface->context->CurrentPosition();
    return MMShortPoint{ClampToShort(p.x), ClampToShort(p.y)};
}

namespace {

// The x of the left end of a text anchored at an alignment (0 left, 1
// centre, 2 right), and the baseline y of a text anchored at a vertical
// alignment; divisions truncate toward zero.
int32_t LeftOf(int32_t x, int32_t width, int32_t alignment) { return x + width * -alignment / 2; }
// Alignment 0 puts the baseline at y, 1 the middle of the ascent and 2 its top. With an ascent of
// 15 the baseline is y, y + 7 or y + 15.
int32_t BaselineOf(int32_t y, int32_t ascent, int32_t alignment) { return y - ascent * -alignment / 2; }

} // namespace

void MMArtist::DrawAlignedText(const char* text, MMShortPoint point, const MMTextStyle& style) {
    if (text == nullptr || style.font == nullptr) return;
    // The font must be selected before the text is measured and placed.
    SetFont(style.font);
    const int32_t width = TextWidth(text, 0);
    const int32_t x = LeftOf(point.x, width, style.horizontalAlignment);
    const int32_t y = BaselineOf(point.y, FontAscentLessLeading(), style.verticalAlignment);
    MoveTextTo(MMShortPoint{ClampToShort(x), ClampToShort(y)});
    // Only the low eight bits of the style's colour survive as the palette index.
    DrawText(static_cast<uint8_t>(style.color & 0xFFFF), text, 0);
    // Leaves the artist without a font, so one set earlier with SetFont has to be set again.
    ReleaseFont();
}

// Measures without drawing, using the same placement as DrawAlignedText. Like that method it ends
// with no font set; missing text or font gives an empty box at the point.
MMShortBox MMArtist::AlignedTextBox(const char* text, MMShortPoint point, const MMTextStyle& style) {
    if (text == nullptr || style.font == nullptr) return MMShortBox{point.x, point.y, point.x, point.y};
    SetFont(style.font);
    const int32_t width = TextWidth(text, 0);
    int32_t left = LeftOf(point.x, width, style.horizontalAlignment);
    int32_t right = left + width;
    const size_t length = std::strlen(text);
    // An empty string has no first or last character to ask about. Otherwise the box grows by what
    // these two stick out: left 50 and right 100 with overhangs 2 and 3 become 48 and 103.
    if (length > 0) {
        left -= LeftOverhang(static_cast<uint8_t>(text[0]));
        right += RightOverhang(static_cast<uint8_t>(text[length - 1]));
    }
    const int32_t y = BaselineOf(point.y, FontAscentLessLeading(), style.verticalAlignment);
    const MMShortBox box{ClampToShort(left), ClampToShort(y - FontAscent()), ClampToShort(right),
                         ClampToShort(y + FontDescent())};
    ReleaseFont();
    return box;
}

int16_t MMArtist::AlignX(int16_t x, int32_t anchorAlignment, int32_t wantedAlignment, const char* text,
                         int16_t count) {
    // Moves an anchor from one alignment to another without moving the text. At width 50, a left
    // anchor at 100 becomes 150 as a right anchor, and a centre anchor at 100 becomes 75 as a left
    // one. The font must be set beforehand; without one the width is 0 and x comes back unchanged.
    return ClampToShort(x + TextWidth(text, count) * (wantedAlignment - anchorAlignment) / 2);
}

int16_t MMArtist::AlignY(int16_t y, int32_t anchorAlignment, int32_t wantedAlignment) {
    // The sign is opposite to AlignX because y grows downwards: with an ascent of 14, going from
    // baseline (0) to top (2) subtracts 14.
    return ClampToShort(y - FontAscentLessLeading() * (wantedAlignment - anchorAlignment) / 2);
}

MMDisplaySurface* MMArtist::TransitionTarget(plat::DrawContext*& context) {
    // The context lock stays open after the return, until EndTransitionTarget.
    context = GetDC();
    return fDisplaySurface;
}

void MMArtist::EndTransitionTarget() { ReleaseDC(); }

// --- MM24BitArtist -------------------------------------------------------------------------------

std::unique_ptr<MM24BitArtist> MM24BitArtist::Create(const MMShortBox& box, const MMColorEntry* colors,
                                                     bool withCompanion, bool companionBottomUp) {
    std::unique_ptr<MMArtist> companion;
    // The companion gets the same box, so its clip and origin start out equal to this artist's.
    // Without a companion, pictures and 8-bit artists are not drawn at all; copies from 24-bit
    // artists still work.
    if (withCompanion) {
        companion = MMArtist::Create(box, colors, companionBottomUp);
        if (companion == nullptr) return nullptr;
    }
    SurfaceHolder surface = CreateSurface(box, colors, false, 24);
    if (surface == nullptr) return nullptr;
    return std::unique_ptr<MM24BitArtist>(
        new (std::nothrow) MM24BitArtist(std::move(surface), box, colors, std::move(companion)));
}

MM24BitArtist::MM24BitArtist(SurfaceHolder surface, const MMShortBox& box, const MMColorEntry* colors,
                             std::unique_ptr<MMArtist> companion)
    : MMArtist(std::move(surface), box, colors), fCompanion(std::move(companion)) {}

MM24BitArtist::~MM24BitArtist() = default;

void MM24BitArtist::SetPixel(MMShortPoint, uint8_t) {}

// Goes through the context because the base version writes one-byte indexes. Pen and brush share
// the colour, so the border and the inside come out alike.
void MM24BitArtist::FillBox(const MMShortBox& box, uint8_t color) {
    plat::DrawContext* context = GetDC();
    ApplyClip();
    const plat::Pen pen = context->SetPen(plat::Pen{plat::PenKind::kSolid, 1, ContextColor(color)});
    const plat::Brush brush = context->SetBrush(plat::Brush{plat::BrushKind::kSolid, ContextColor(color)});
    context->Rectangle(Widen(box));
    context->SetBrush(brush);
    context->SetPen(pen);
    ReleaseDC();
}

void MM24BitArtist::FrameBox(const MMShortBox& box, uint8_t color) {
    plat::DrawContext* context = GetDC();
    ApplyClip();
    const plat::Pen pen = context->SetPen(plat::Pen{plat::PenKind::kSolid, 1, ContextColor(color)});
    // The null brush leaves the inside of the frame untouched.
    const plat::Brush brush = context->SetBrush(plat::Brush{plat::BrushKind::kNull});
    context->Rectangle(Widen(box));
    context->SetBrush(brush);
    context->SetPen(pen);
    ReleaseDC();
}

namespace {

// Clears every pixel of an 8-bit artist to index 0, whatever its clip.
void ClearPixels(MMArtist& artist) {
    const MMPixelMap pixels = artist.LockPixels();
    FillPixelRect(pixels.PixelAddress(0, 0), 0, pixels.width, ptrdiff_t{pixels.stride} - pixels.width, pixels.height);
    artist.UnlockPixels();
}

} // namespace

void MM24BitArtist::DrawPicturePart(const MMPicture& picture, const MMShortBox& source,
                                    const MMShortBox& destination, const uint8_t* colorMap) {
    if (fCompanion == nullptr) return;
    // Index 0 marks pixels the picture did not draw, so remains of an earlier picture must be
    // cleared first or the conversion would copy them too.
    ClearPixels(*fCompanion);
    fCompanion->DrawPicturePart(picture, source, destination, colorMap);
    // An opaque picture has no see-through index, so its zeros are converted as colour 0 like the
    // rest.
    ConvertFromCompanion(destination, !picture.IsOpaque());
}

void MM24BitArtist::DrawPictureScaled(const MMPicture& picture, const MMShortBox& destination,
                                      const uint8_t* colorMap) {
    if (fCompanion == nullptr) return;
    ClearPixels(*fCompanion);
    fCompanion->DrawPictureScaled(picture, destination, colorMap);
    ConvertFromCompanion(destination, !picture.IsOpaque());
}

void MM24BitArtist::DrawPicture(const MMPicture& picture, MMShortPoint point, const uint8_t* colorMap) {
    int16_t width = 0;
    int16_t height = 0;
    if (fCompanion == nullptr || !picture.Size(width, height)) return;
    ClearPixels(*fCompanion);
    fCompanion->DrawPicture(picture, point, colorMap);
    ConvertFromCompanion(BoxAt(point, width, height), !picture.IsOpaque());
}

void MM24BitArtist::CopyArtist(MMArtist& source, MMShortPoint point, bool transparent, const uint8_t* colorMap) {
    // Pixels that are already 24-bit need neither companion nor palette, so the colour map is not
    // used on this path.
    if (source.Depth() == 24) {
        CopyFrom24(source, point, transparent);
        return;
    }
    if (fCompanion == nullptr) return;
    ClearPixels(*fCompanion);
    fCompanion->CopyArtist(source, point, transparent, colorMap);
    const MMPixelMap& from = source.PixelMap();
    ConvertFromCompanion(BoxAt(point, from.width, from.height), transparent);
}

void MM24BitArtist::ConvertFromCompanion(const MMShortBox& box, bool skipZero) {
    if (fCompanion == nullptr) return;
    // The box is cut to both surfaces as well as the clip, since the loop below reads one and
    // writes the other.
    const MMShortBox visible = Intersect(Intersect(box, ClipBox()), Intersect(Bounds(), fCompanion->Bounds()));
    if (visible.IsEmpty()) return;
    const MMPixelMap indexes = fCompanion->LockPixels();
    const MMPixelMap pixels = LockPixels();
    // Each surface is addressed with its own origin, so the same logical point is read and written
    // even though the two pixel layouts differ.
    const MMShortPoint companionOrigin = fCompanion->Origin();
    for (int32_t y = visible.top; y < visible.bottom; ++y) {
        const uint8_t* in = indexes.PixelAddress(visible.left + companionOrigin.x, y + companionOrigin.y);
        uint8_t* out = pixels.PixelAddress(visible.left + fOrigin.x, y + fOrigin.y);
        for (int32_t x = visible.left; x < visible.right; ++x, ++in, out += 3) {
            if (skipZero && *in == 0) continue;
            // Colours come from this artist's table, not the companion's. The bytes are stored in
            // the order blue, green, red.
            const MMColorEntry& entry = fColors[*in];
            out[0] = entry.blue;
            out[1] = entry.green;
            out[2] = entry.red;
        }
    }
    UnlockPixels();
    fCompanion->UnlockPixels();
}

void MM24BitArtist::CopyFrom24(MMArtist& source, MMShortPoint point, bool transparent) {
    const MMPixelMap& from = source.PixelMap();
    if (from.bytesPerPixel != 3) return;
    const MMShortBox visible = Intersect(BoxAt(point, from.width, from.height), ClipBox());
    if (visible.IsEmpty()) return;
    const MMPixelMap sourcePixels = source.LockPixels();
    const MMPixelMap pixels = LockPixels();
    for (int32_t y = visible.top; y < visible.bottom; ++y) {
        // Source pixels are counted from the source surface's top left corner, so its origin and
        // clip have no effect.
        const uint8_t* in = sourcePixels.PixelAddress(visible.left - point.x, y - point.y);
        uint8_t* out = pixels.PixelAddress(visible.left + fOrigin.x, y + fOrigin.y);
        if (!transparent) {
            std::memcpy(out, in, static_cast<size_t>(visible.Width()) * 3);
            continue;
        }
        for (int32_t x = visible.left; x < visible.right; ++x, in += 3, out += 3) {
            // At 24 bits pure white is the see-through colour, in place of index 0; a pixel of
            // 255, 255, 254 is copied.
            if (in[0] == 255 && in[1] == 255 && in[2] == 255) continue;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    UnlockPixels();
    source.UnlockPixels();
}

// Both clip stacks must move together: the companion draws with its own clip, and a push or pop
// missed there would cut or leave out parts of later pictures.
void MM24BitArtist::PushClip(const MMShortBox& box) {
    PushOwnClip(box);
    if (fCompanion != nullptr) fCompanion->PushClip(box);
}

void MM24BitArtist::PopClip() {
    PopOwnClip();
    if (fCompanion != nullptr) fCompanion->PopClip();
}

// The companion receives the same logical coordinates as this artist, so it has to follow each
// change of origin.
void MM24BitArtist::SetOrigin(MMShortPoint point) {
    SetOwnOrigin(point);
    if (fCompanion != nullptr) fCompanion->SetOrigin(point);
}

} // namespace tavik

#include "engine/FrameVisual.h"

#include "engine/MMEnclosure.h"
#include "engine/MMSurface.h"
#include "foundation/ALAllocator.h"
#include "platform/DrawContext.h"

namespace {

constexpr int32_t kAllocationFlag = 1;

// The pen of an inverted outline. Exclusive or with white turns every colour
// into its complement and back again. (A palette entry would not do: the
// stage's palettes keep black in entry 0, and exclusive or with black leaves
// the pixels as they are.)
constexpr MMColor kInvertingColor = MMColor::MMColorFromRGB(255, 255, 255);

// a + b without overflow.
int32_t Sum(int32_t a, int32_t b) { return UUDefaultGeometryTraits::Saturate(int64_t{a} + b); }

} // namespace

FrameVisual::FrameVisual(const UUBox& box, const MMColor& color, int32_t layer)
    : FrameVisual(box, 0, color, layer) {}

FrameVisual::FrameVisual(const UUBox& box, uint8_t xorFlag, const MMColor& color, int32_t layer)
    : MMBoxBasedVisual(box, layer), fXOR(xorFlag), fColor(color) {}

UUOwned<FrameVisual> FrameVisual::FrameVisualDefault() {
    return UUOwned<FrameVisual>(new (ALObjectAllocator.load(), kAllocationFlag)
                                    FrameVisual(UUBox::UUBoxBaseZero(), 1, MMColor(), 0));
}

UUOwned<FrameVisual> FrameVisual::FrameVisualXOR(const UUBox& box, int32_t layer) {
    return UUOwned<FrameVisual>(new (ALObjectAllocator.load(), kAllocationFlag) FrameVisual(box, 1, MMColor(), layer));
}

FrameVisual::~FrameVisual() = default;

void FrameVisual::InvalidateEdges() {
    // Also while hidden: the owner repaints where the edges were.
    MMEnclosure* enclosure = Enclosure();
    if (!enclosure) return;
    const UUBox b = Bounds();
    enclosure->InvalidateBox(UUBox(b.fLeft, b.fTop, Sum(b.fLeft, 1), b.fBottom));
    enclosure->InvalidateBox(UUBox(Sum(b.fRight, -1), b.fTop, b.fRight, b.fBottom));
    enclosure->InvalidateBox(UUBox(b.fLeft, b.fTop, b.fRight, Sum(b.fTop, 1)));
    enclosure->InvalidateBox(UUBox(b.fLeft, Sum(b.fBottom, -1), b.fRight, b.fBottom));
}

bool FrameVisual::HitTestFrame(int32_t x, int32_t y) const {
    switch (fHitMode) {
    case kNeverHit: return false;
    case kHitInsideBox: return Bounds().Contains(UUPoint(x, y));
    default: return fHitShape.IsSet() && fHitShape->Contains(x, y);
    }
}

void FrameVisual::DrawFrame(MMSurface& surface) {
    if (!fXOR) {
        if (fColor.IsSet()) surface.FrameBox(Bounds(), fColor, 1);
        return;
    }
    // One use around the three calls keeps the same context for them.
    MMSurfaceUse use(surface);
    plat::DrawContext* dc = surface.DC();
    if (!dc) return;
    const plat::RasterOp previous = dc->SetRasterOp(plat::RasterOp::kXorPen);
    surface.FrameBox(Bounds(), kInvertingColor, 1);
    dc->SetRasterOp(previous);
}

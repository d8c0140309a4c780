// A page's drawing into surfaces and printers, and the fitting of banners and
// envelopes to the printer's paper (the Pane operations declared in Pane.h).

#include "zibs/pages/PageDrawing.h"

#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMSurface.h"
#include "platform/DrawContext.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/Asset.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"

#include <algorithm>
#include <cmath>

namespace zibs {

namespace {

// Screen pictures of a banner wider than this are drawn at full size.
constexpr int32_t kHalfSizeWidthLimit = 640;
// The grey under turned texts of a half-size picture (drawn unturned later).
constexpr uint8_t kTurnedTextGrey = 247;
// How far a printed photo keeps inside a page that has a background.
constexpr int32_t kBackgroundPhotoInset = 10;

// Caps the resolution of a photo's bitmap in DrawToDevice; a value below 1 turns the separate
// photo path off there.
int32_t gMaxPrintResolution = 150;

plat::Box PlatBox(const Box& box) {
    return plat::Box{box.fLeft, box.fTop, box.fRight, box.fBottom};
}

Box MapBox(const CentredBoxMapping& mapping, const Box& box) {
    Box mapped;
    mapping.MapBoxes(&mapped, &box, 1);
    return mapped;
}

// a x b / c in double precision, truncated toward zero (0 for c = 0).
int32_t TruncMulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    // Multiplying as doubles avoids 64-bit overflow, and the result is held to the 32-bit range.
    // 2550 x 150 / 600 = 637.5 gives 637.
    return UUDefaultGeometryTraits::Saturate(static_cast<int64_t>(std::trunc(double(a) * double(b) / double(c))));
}

// The platform's MulDiv: a x b / c rounded half away from zero; -1 for c = 0.
int32_t RoundMulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    // The product must fit in 64 bits, as that of two 32-bit values does.
    const int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    // Rounds the magnitude and puts the sign back afterwards, so halves move away from zero on
    // both sides: -7 x 1 / 2 gives (7 + 1) / 2 = 4, hence -4.
    const int64_t magnitude = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
    return UUDefaultGeometryTraits::Saturate(negative ? -magnitude : magnitude);
}

int32_t KindOf(const Pane& pane) {
    return pane.Owner() != nullptr ? pane.Owner()->GetKind() : Project::kNoKind;
}

int32_t UnitsOf(const Pane& pane) {
    // A page without a project is reckoned at 1000 units per inch.
    return pane.Owner() != nullptr ? pane.Owner()->UnitsPerInch() : 1000;
}

bool HasContent(const Pane& pane, int32_t slot) {
    return pane.FindAssetOfKind(slot, false) != nullptr;
}

// The mapping of a page's outer box onto a box, turned with the page.
CentredBoxMapping FaceMapping(const Pane& pane, const Box& destination) {
    CentredBoxMapping mapping;
    // The source box stays unturned because the angle carries the turn; the destination must
    // already have the turned shape, as SheetItemBox delivers it.
    mapping.SetSourceBox(pane.OuterBox());
    mapping.SetDestinationBox(destination);
    mapping.SetAngle(pane.Rotation());
    return mapping;
}

// The item's box on the sheet: the print item box turned with the page,
// mapped through the sheet mapping.
Box SheetItemBox(const Pane& pane, const CentredBoxMapping& sheet, int32_t item) {
    Box box = pane.PrintItemBox(item);
    Rotate(box, pane.Rotation());
    return MapBox(sheet, box);
}

// The overlays of the page through the mapping into a surface or a context.
void DrawOverlays(const Pane& pane, const CentredBoxMapping& mapping, MMSurface* surface, plat::DrawContext* dc) {
    // A surface takes precedence; without one the context must not be null, since it is
    // dereferenced unchecked.
    const auto draw = [&](ScriptedLeafID leaf, const Box& box) {
        const Box mapped = MapBox(mapping, box);
        if (surface != nullptr) {
            PathState::DrawLeaf(*surface, leaf, mapped, mapping.Angle());
        } else {
            PathState(leaf).DrawLeaves(*dc, mapped, mapping.Angle(), false, false, false, PathState::kWholePicture);
        }
    };
    if (pane.FirstOverlayID() != kNoLeaf) {
        for (const Box& box : OverlayBoxes(pane)) draw(pane.FirstOverlayID(), box);
    }
    if (pane.SecondOverlayID() != kNoLeaf) draw(pane.SecondOverlayID(), pane.SecondOverlayBox());
}

// Every non-empty asset from index `from` down to `to` (both included)
// draws itself into the context.
void DrawAssetsToDC(const Pane& pane, plat::DrawContext& dc, const CentredBoxMapping& mapping, int32_t from,
                    int32_t to) {
    // Higher indexes lie lower on the page, so counting down paints from the bottom up. When from
    // is less than to nothing is drawn, which covers a photo at either end of the list.
    for (int32_t i = from; i >= to; --i) {
        Asset* asset = pane.AssetAt(i);
        if (asset != nullptr && !asset->IsEmpty()) asset->Draw(dc, mapping);
    }
}

// A 32-bit surface of the box, every pixel clear.
UUOwned<WinMMOffscreenSurface> ClearSurface(const Box& box) {
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, box, ApplicationPalette());
    // 255 in the fourth byte means clear here. DrawToDevice relies on this to tell drawn mask
    // pixels from untouched ones. The surface may be unset, so callers test it before use.
    if (surface.IsSet()) MMFillAlpha(*surface, box, 255);
    return surface;
}

} // namespace

// --- Shared pieces -----------------------------------------------------------------

SurfaceClipSaver::SurfaceClipSaver(MMSurface& surface, const Box& box)
    : fSurface(surface), fSavedClip(surface.ClipBox()) {
    // Intersecting can only narrow the clip, so drawing stays within what the caller allowed. The
    // old clip returns when the saver goes out of scope, and the surface must live until then.
    fSurface.SetClip(Intersection(fSavedClip, box));
}

SurfaceClipSaver::~SurfaceClipSaver() {
    fSurface.SetClip(fSavedClip);
}

void SetMaxPrintResolution(int32_t dotsPerInch) {
    gMaxPrintResolution = dotsPerInch;
}

int32_t MaxPrintResolution() {
    return gMaxPrintResolution;
}

std::vector<Box> OverlayBoxes(const Pane& pane) {
    std::vector<Box> boxes;
    if (pane.FirstOverlayID() == kNoLeaf) return boxes;
    const int32_t u = UnitsOf(pane);
    const int32_t kind = KindOf(pane);
    if (kind == Pane::kBannerKind) {
        for (int32_t slot : {Pane::kBannerSlot, Pane::kBannerPairSlot}) {
            const Asset* asset = pane.FindAssetOfKind(slot, false);
            // A banner slot without an asset gets no mark, so a banner can yield none, one or two
            // boxes.
            if (asset == nullptr) continue;
            const Box a = asset->Box();
            // Half an inch wide and an eighth high, centred an eighth below the asset. With 1000
            // units per inch, a centre at 2000 and a bottom at 3000 give 1750 to 2250 across and
            // 3125 to 3250 down.
            const int32_t left = a.Center().fX - u / 4;
            const int32_t top = a.fBottom + u / 8;
            boxes.emplace_back(left, top, left + u / 2, top + u / 8);
        }
    } else if (kind == Pane::kEnvelopeKind) {
        const Asset* asset = pane.FindAssetOfKind(Pane::kBannerSlot, false);
        if (asset != nullptr) {
            const Box a = asset->Box();
            // The same centring in one step: edges 1000 and 3000 give (4000 - 500) / 2 = 1750.
            const int32_t left = (a.fLeft + a.fRight - u / 2) / 2;
            const int32_t top = a.fBottom + u / 8;
            boxes.emplace_back(left, top, left + u / 2, top + u / 8);
        } else {
            // Unlike a banner, an envelope without the asset falls back to the page's own overlay
            // box.
            boxes.push_back(pane.FirstOverlayBox());
        }
    } else {
        boxes.push_back(pane.FirstOverlayBox());
    }
    return boxes;
}

// --- Screen pictures -----------------------------------------------------------------

void Pane::RenderFace(MMSurface& surface, const Box& box) {
    const CentredBoxMapping mapping = FaceMapping(*this, box);
    // Assets reaching past the face are cut at the box; the saver must live through both the asset
    // loop and the overlays.
    SurfaceClipSaver clip(surface, box);
    for (int32_t i = AssetCount() - 1; i >= 0; --i) {
        Asset* asset = AssetAt(i);
        if (!asset->IsEmpty()) asset->DrawToSurface(surface, mapping, 0);
    }
    DrawOverlays(*this, mapping, &surface, nullptr);
}

std::unique_ptr<MMSurface> Pane::RenderFaceBitmap(const CentredBoxMapping& mapping, bool halfSize) {
    Box turned = fOuterBox;
    // The box is turned before mapping so that the picture has the page's shape on the sheet: a
    // quarter turn swaps width and height. Only the size is used; DrawToSurface supplies the
    // positions.
    Rotate(turned, fRotation);
    const Box mapped = MapBox(mapping, Narrowed(turned));
    const Box target(0, 0, mapped.Width(), mapped.Height());
    if (target.Width() <= 0 || target.Height() <= 0) return nullptr;
    UUOwned<WinMMOffscreenSurface> full = ClearSurface(target);
    if (!full.IsSet()) return nullptr;
    // A banner 640 wide may still be drawn at half size, one 641 wide may not.
    const bool half = halfSize && !(ProjectKind() == kBannerKind && target.Width() > kHalfSizeWidthLimit);
    const Box halfBox(0, 0, target.Width() / 2, target.Height() / 2);
    // Halving a width or height of 1 gives 0, so such a tiny picture is drawn at full size.
    if (!half || halfBox.Width() <= 0 || halfBox.Height() <= 0) {
        RenderFace(*full, target);
        return std::unique_ptr<MMSurface>(full.Release());
    }
    UUOwned<WinMMOffscreenSurface> small = ClearSurface(halfBox);
    if (!small.IsSet()) return nullptr;
    if (fRotation != 0) {
        // Turned texts are drawn upright later; their place shows grey.
        const CentredBoxMapping halfMapping = FaceMapping(*this, halfBox);
        // The grey goes in before RenderFace, so whatever the face draws there lands on top of it.
        // The type check passes over a slot that holds something other than a text.
        for (int32_t slot : {kTextSlot, kSecondTextSlot}) {
            const Asset* text = FindAssetOfKind(slot, true);
            if (text == nullptr || text->TypeNumber() != Asset::kTXTAssetType) continue;
            small->FillBox(MapBox(halfMapping, text->Box()),
                           MMColor::MMColorFromRGB(kTurnedTextGrey, kTurnedTextGrey, kTurnedTextGrey));
        }
    }
    RenderFace(*small, halfBox);
    MMBitmap picture;
    if (small->GetBitmap(picture)) {
        // Copying replaces the clear pixels of the full surface with the enlarged ones instead of
        // blending the two. If this step fails, the caller receives a clear picture rather than
        // null.
        picture.fTransferMode = kMMTransferCopy;
        MMDrawingSurfaceBlitRequest request;
        if (request.SetUpToBox(picture, *full, target)) request.Execute();
    }
    // Release gives up ownership, so the surface has a single owner and is freed once.
    return std::unique_ptr<MMSurface>(full.Release());
}

void Pane::DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t side) {
    // A page on side -1 passes for whichever side is asked; a page on side 0 draws nothing when
    // side 1 is asked.
    if (IsBlank() || (fSide != side && fSide != -1) || fItems.empty()) return;
    // The face is rendered once and the same picture is set down at every item position, so more
    // items cost only more blits.
    std::unique_ptr<MMSurface> picture = RenderFaceBitmap(mapping, true);
    MMBitmap bitmap;
    if (picture == nullptr || !picture->GetBitmap(bitmap)) return;
    // Blending lets the sheet show through where the face left the picture clear.
    bitmap.fTransferMode = kMMTransferBlend;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        const Box box = Narrowed(SheetItemBox(*this, mapping, i));
        MMDrawingSurfaceBlitRequest request;
        if (request.SetUpToBox(bitmap, surface, box)) request.Execute();
    }
}

// --- Printing ---------------------------------------------------------------------------

void Pane::DrawToDevice(plat::DrawContext& dc, const CentredBoxMapping& mapping, int32_t side) {
    if ((fSide != side && fSide != -1) || fItems.empty()) return;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        if (IsBlank()) continue;
        const CentredBoxMapping item = FaceMapping(*this, SheetItemBox(*this, mapping, i));
        // Pairs with the last RestoreState of the loop, so one item's clip does not carry over to
        // the next.
        dc.SaveState();
        Box clip = MapBox(item, fOuterBox);
        // Keeps the drawing one device unit inside the page's mapped edge.
        clip.Shrink(1);
        dc.IntersectClipBox(PlatBox(clip));

        PhotoAsset* photo = dynamic_cast<PhotoAsset*>(FindAssetOfKind(kPrintPhotoSlot, true));
        const int32_t resolution = MaxPrintResolution();
        // Without a filled photo, or with the cap below 1, the assets go straight to the device in
        // one pass. Otherwise the page is drawn in three layers: the assets under the photo, the
        // photo as a bitmap, then the assets over it.
        if (photo == nullptr || photo->IsEmpty() || resolution < 1) {
            DrawAssetsToDC(*this, dc, item, AssetCount() - 1, 0);
        } else {
            // Splits the list: indexes above this one lie under the photo, those below it lie over
            // it.
            const int32_t at = IndexOfAsset(photo);
            const Box visible = photo->VisibleBox();
            const Box p = MapBox(item, visible);

            // The assets under the photo, everywhere but where the photo goes:
            // the clip becomes the old one with the photo's box cut out.
            dc.SaveState();
            const plat::Box bounds = dc.ClipBounds();
            // With alternate filling, a point inside both rectangles counts as outside. For bounds
            // 0 to 100 and a photo from 20 to 60, point 40 is cut out and point 80 stays. The mode
            // has to be set before the path becomes the clip.
            const plat::FillMode mode = dc.SetFillMode(plat::FillMode::kAlternate);
            dc.BeginPath();
            dc.Rectangle(bounds);
            dc.Rectangle(PlatBox(p));
            dc.EndPath();
            dc.ClipToPath();
            dc.SetFillMode(mode);
            DrawAssetsToDC(*this, dc, item, AssetCount() - 1, at + 1);
            // Brings back the clip without the hole; the photo could not be drawn into its own
            // place otherwise.
            dc.RestoreState();

            // The photo at no more than the print resolution.
            const plat::DeviceCaps caps = dc.Capabilities();
            int32_t w = p.Width();
            int32_t h = p.Height();
            // A photo 2400 dots wide on a 600 dpi device with a cap of 150 becomes 2400 x 150 /
            // 600 = 600 pixels wide. A device at or below the cap keeps the full size. The two
            // axes are reckoned apart, as their resolutions may differ.
            if (caps.dpiX > 0 && resolution < caps.dpiX) w = TruncMulDiv(w, resolution, caps.dpiX);
            if (caps.dpiY > 0 && resolution < caps.dpiY) h = TruncMulDiv(h, resolution, caps.dpiY);
            const Box bitmapBox(0, 0, w, h);
            UUOwned<WinMMOffscreenSurface> mask;
            UUOwned<WinMMOffscreenSurface> picture;
            // When scaling leaves no pixels the surfaces stay unset and the photo is skipped, but
            // the assets over it and the overlays are still drawn.
            if (w > 0 && h > 0) {
                mask = ClearSurface(bitmapBox);
                picture = MakeOffscreenSurface(24, bitmapBox, ApplicationPalette());
            }
            if (mask.IsSet() && picture.IsSet() && visible.Width() != 0 && visible.Height() != 0) {
                // Mask and picture share this mapping and size, so a pixel at x, y means the same
                // spot in both.
                CentredBoxMapping toBitmap;
                toBitmap.SetSourceBox(visible);
                toBitmap.SetDestinationBox(bitmapBox);
                toBitmap.SetAngle(item.Angle());
                // What lies over the photo, texts aside, marks the mask: a
                // clear 32-bit surface, so any colour drawn counts (an 8-bit
                // mask would lose what is drawn in its palette's entry 0).
                for (int32_t a = at - 1; a >= 0; --a) {
                    Asset* asset = AssetAt(a);
                    // Texts stay out of the mask, so the photo remains whole beneath them and they
                    // are printed on top of it later.
                    if (!asset->IsEmpty() && asset->TypeNumber() != Asset::kTXTAssetType) {
                        asset->DrawToSurface(*mask, toBitmap, 0);
                    }
                }
                if (fSecondOverlayID != kNoLeaf) {
                    PathState::DrawLeaf(*mask, fSecondOverlayID, MapBox(toBitmap, fSecondOverlayBox),
                                        toBitmap.Angle());
                }
                // The 24-bit picture has no byte to mark clear pixels, so what the photo leaves
                // uncovered prints as white.
                picture->FillBox(bitmapBox, MMColor::MMColorFromRGB(255, 255, 255));
                photo->DrawForPrint(*picture, toBitmap);

                // The photo is cut away under everything drawn over it.
                MMBitmap maskBits;
                MMBitmap pictureBits;
                if (mask->GetBitmap(maskBits) && picture->GetBitmap(pictureBits)) {
                    for (int32_t y = 0; y < h; ++y) {
                        for (int32_t x = 0; x < w; ++x) {
                            // A fourth byte still at 255 means that nothing was drawn over this
                            // pixel and the photo keeps it. Any other value, even a partly covered
                            // one, turns the photo's pixel white.
                            if (maskBits.PixelAddress(x, y)[3] == 255) continue;
                            uint8_t* pixel = pictureBits.PixelAddress(x, y);
                            pixel[0] = pixel[1] = pixel[2] = 255;
                        }
                    }
                    Box photoClip = clip;
                    // The inset is in device units, on top of the one unit already taken from the
                    // clip, and applies to the photo alone.
                    if (HasContent(*this, kBackgroundSlot)) photoClip.Shrink(kBackgroundPhotoInset);
                    dc.SaveState();
                    dc.IntersectClipBox(PlatBox(photoClip));
                    plat::PixelImage image;
                    image.topRow = pictureBits.PixelAddress(0, 0);
                    image.width = w;
                    image.height = h;
                    image.strideBytes = pictureBits.fRowStride;
                    image.bitsPerPixel = 24;
                    // Enlarges the reduced bitmap to the photo's full box on the device: 600
                    // pixels spread over 2400 dots in the example above.
                    dc.StretchPixels(image, nullptr, plat::Box{0, 0, w, h}, PlatBox(p));
                    dc.RestoreState();
                }
            }
            // Runs after the photo so that these assets cover the places whitened for them. With
            // the photo at index 0 there is nothing left to draw.
            DrawAssetsToDC(*this, dc, item, at - 1, 0);
        }
        DrawOverlays(*this, item, nullptr, &dc);
        dc.RestoreState();
    }
}

// --- Fitting to the printer ---------------------------------------------------------------

void Pane::FitEnvelopeToPrinter(const Pair& dotsPerInch, const Box& paperBox, const Box& printableBox) {
    // The resolutions become divisors below, so both must be positive; otherwise the page stays as
    // it is.
    if (fOwner == nullptr || dotsPerInch.fX <= 0 || dotsPerInch.fY <= 0) return;
    const int32_t u = fOwner->UnitsPerInch();
    // Thousandths of an inch in project units: at 500 units per inch, k(2750) is 1375.
    const auto k = [u](int32_t n) { return static_cast<int32_t>(int64_t{u} * n / 1000); };
    const auto toUnits = [&](const Box& box) {
        // Measures from the paper's corner, so the paper starts at 0, 0. At 300 dpi and 1000 units
        // per inch, paper from -75 puts a printable edge at 0 on 75 x 1000 / 300 = 250.
        const int32_t dx = paperBox.fLeft;
        const int32_t dy = paperBox.fTop;
        return Box(TruncMulDiv(box.fLeft - int64_t{dx}, u, dotsPerInch.fX),
                   TruncMulDiv(box.fTop - int64_t{dy}, u, dotsPerInch.fY),
                   TruncMulDiv(box.fRight - int64_t{dx}, u, dotsPerInch.fX),
                   TruncMulDiv(box.fBottom - int64_t{dy}, u, dotsPerInch.fY));
    };
    Box s = toUnits(paperBox);
    Box b = toUnits(printableBox);
    // The project keeps the paper as the printer feeds it, so this must come before the turn; the
    // page itself receives the turned box.
    fOwner->SetPageBox(s);
    if (s.Width() < s.Height()) {
        fRotation = 90;
        // The centre is taken before either box turns, so paper and printable area turn about the
        // same point and keep their relation.
        const Pair centre = s.Center();
        RotateQuarterTurns(b, 90, centre);
        RotateQuarterTurns(s, 90, centre);
    }
    SetPageBox(s);
    if (!fItems.empty()) fItems[0] = s.Center();

    // The first text: 2.75 by 1 inch near the top left corner. At 1000 units per inch and a corner
    // at 0, 0 it spans 750 to 3500 across and 500 to 1500 down.
    Box r(s.fLeft + 3 * u / 4, s.fTop + u / 2, s.fLeft + u / 2 + 3 * u, s.fTop + u + u / 2);
    // If the printable area begins further in, the box moves right and keeps its width of 2.75
    // inches.
    if (r.fLeft < b.fLeft) {
        r.fLeft = b.fLeft;
        r.fRight = r.fLeft + k(2750);
    }
    // The second text starts at the paper's middle, or further left or up where its 3 by 1.875
    // inches would come too near the edge. On 9500 by 4125 units, x stays at 4750, while y drops
    // from 2062 to 4125 - 2375 = 1750.
    int32_t x = s.fLeft + s.Width() / 2;
    if (x >= s.fRight - k(3750)) x = s.fRight - k(3750);
    int32_t y = s.fTop + s.Height() / 2;
    if (y >= s.fBottom - k(2375)) y = s.fBottom - k(2375);
    // Where the two texts would come within an eighth of an inch of each other both ways, the
    // second moves below the first.
    if (x < r.fRight + k(125) && r.fBottom + k(125) >= y) y = r.fBottom + k(125);
    const Box a(x, y, x + k(3000), y + k(1875));

    // The picture takes the first text's columns and the second text's rows; the next lines pull
    // its top and right edge an eighth of an inch clear of both. With the numbers above it starts
    // as 750 to 3500 across and 1750 to 3625 down, touching neither limit.
    Box p(r.fLeft, a.fTop, r.fRight, a.fBottom);
    if (a.fTop < r.fBottom + k(125)) p.fTop = r.fBottom + k(125);
    if (r.fRight >= a.fLeft - k(125)) p.fRight = a.fLeft - k(125);
    if (a.fBottom >= s.fBottom - k(750)) p.fBottom = s.fBottom - k(750);
    if (b.fBottom < p.fBottom + k(2500)) p.fBottom = b.fBottom - k(250);

    if (Asset* asset = FindAssetOfKind(kTextSlot, true)) asset->SetBox(r);
    if (Asset* asset = FindAssetOfKind(kSecondTextSlot, true)) asset->SetBox(a);
    if (Asset* asset = FindAssetOfKind(kBannerSlot, true)) asset->SetBox(p);
}

void Pane::FitBannerToPrinter(const Pair& dotsPerInch, const Box& paperBox, const Box& printableBox) {
    if (fOwner == nullptr || dotsPerInch.fX <= 0 || dotsPerInch.fY <= 0) return;
    const int32_t u = fOwner->UnitsPerInch();
    const int32_t h = u / 2;
    const int32_t q = u / 4;
    const int32_t t = 3 * u / 4;
    const auto toUnits = [&](const Box& box) {
        // Here the device origin is kept; the margins below are differences, so a shift of both
        // boxes does not alter them.
        return Box(RoundMulDiv(box.fLeft, u, dotsPerInch.fX), RoundMulDiv(box.fTop, u, dotsPerInch.fY),
                   RoundMulDiv(box.fRight, u, dotsPerInch.fX), RoundMulDiv(box.fBottom, u, dotsPerInch.fY));
    };
    const Box p = toUnits(paperBox);
    const Box r = toUnits(printableBox);
    const int32_t lm = r.fLeft - p.fLeft;
    const int32_t rm = p.fRight - r.fRight;
    // Room for a picture on one sheet: the paper less 1.5 inches across and 1.25 down. Paper of
    // 8500 by 11000 units at 1000 per inch leaves 7000 by 9750.
    const Size s(p.Width() - h - u, p.Height() - u - q);

    // The right edges start at 0 and are set near the end, when the position of the second picture
    // is known.
    Box banner(-t, -h, 0, p.Height() - h);
    Box content(0, 0, 0, p.Height() - u);
    const bool has4 = HasContent(*this, kBannerSlot);
    const bool has6 = HasContent(*this, kBannerPairSlot);
    const Box centred4 = CenteredOn(Pair(s.fDx / 2, (p.Height() - u - q) / 2), s);
    Box picture4;
    Box picture6;
    Box text;
    auto* textAsset = dynamic_cast<TXTAsset*>(FindAssetOfKind(kTextSlot, false));
    if (textAsset != nullptr) {
        // The text's own extent; the size of its box where the text cannot
        // be laid out (no text, or no editor to read it back).
        Size extent = textAsset->TextExtent();
        // Without a fallback an empty extent would leave the text a box without area.
        if (extent.fDx <= 0 || extent.fDy <= 0) extent = Size(textAsset->AssetSize().fX, textAsset->AssetSize().fY);
        // Limits the text to about 20 printable widths, reckoned in 64 bits so that the product
        // cannot overflow.
        extent.fDx = std::min<int64_t>(extent.fDx, int64_t{rm} + 20 * int64_t{r.Width()} - t);
        if (!has4) {
            // Without a first picture its box lies left of 0, ending there, so the text can begin
            // at the content's left edge.
            picture4 = Box(-s.fDx, 0, 0, s.fDy);
            text = CenteredOn(Pair(extent.fDx / 2, content.Height() / 2), extent);
        } else {
            picture4 = centred4;
            // With a first picture the text begins one printable width in, on the second sheet.
            text = CenteredOn(Pair(r.Width() + extent.fDx / 2, content.Height() / 2), extent);
        }
        int64_t v = p.Width() - rm - t;
        // A printable width a sheet; the last sheet's end lies past the text.
        while (v < text.fRight && r.Width() > 0) v += r.Width();
        // For v = 23500 the second picture starts at 23500 - 250 + 750 = 24000; without that
        // picture the box starts at v itself.
        const int32_t x6 = UUDefaultGeometryTraits::Saturate(has6 ? v - lm + t : v);
        picture6 = Box(x6, 0, x6 + s.fDx, s.fDy);
        // Centres the text in the gap between the pictures: from 7000 to 24000 the middle is
        // 15500. Its height on the page stays.
        SetCenter(text, Pair((picture6.fLeft + picture4.fRight) / 2, text.Center().fY));
        // Must follow the centring, which uses the box's old left edge. Moving the unused box back
        // makes the content end at v - t and the banner at v, so no further sheet is begun.
        if (!has6) picture6.Offset(Size(UUDefaultGeometryTraits::Saturate(v - t - picture6.fRight), 0));
    } else {
        picture4 = centred4;
        picture6 = picture4;
        // Without a text the second picture sits one printable width after the first, or in the
        // same place when the first is missing.
        if (has4) picture6.Offset(Size(r.Width(), 0));
        // The unused text box is parked below the paper's height, outside the content.
        text = Box(0, p.Height(), 4 * u, p.Height() + u);
    }
    // The second picture's box ends the content whether or not the slot is filled, which is why it
    // was placed in every branch above.
    content.fRight = picture6.fRight;
    banner.fRight = picture6.fRight + t;
    SetPageBox(content);
    // Taken after the right edge is set, since the centre depends on the final width.
    if (!fItems.empty()) fItems[0] = content.Center();
    fOwner->SetPageBox(banner);

    if (Asset* asset = FindAssetOfKind(kBannerSlot, true)) asset->SetBox(picture4);
    if (Asset* asset = FindAssetOfKind(kBannerPairSlot, true)) asset->SetBox(picture6);
    if (Asset* asset = FindAssetOfKind(kTextSlot, true)) asset->SetBox(text);
}

} // namespace zibs

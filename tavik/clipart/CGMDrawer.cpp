/*
 * Renders a metafile into a draw context or into an artist's indexed pixels. Draw parses the data
 * once for its bounds and largest point count; ReadPlaced then sets up the placement and reads it
 * again, and the hooks fix the scale, transform the points and draw them. For an artist the same
 * pass normally runs on a second drawer at twice the size, and each 2 by 2 block of samples is
 * averaged into one pixel. The hooks share the point buffer, angle, boxes and scale, so they
 * depend on ReadPlaced having prepared these.
 */
#include "tavik/clipart/CGMDrawer.h"

#include "tavik/clipart/EncodedArtist.h"
#include "tavik/engine/MMArtist.h"
#include "zibs/ColorMatcher.h"

#include "platform/DrawContext.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace tavik {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
// Mapped coordinates are held well inside the int32 range.
constexpr double kCoordinateLimit = 1 << 30;

// Drops the fraction, whereas HeldRound goes to the nearest whole number. The limit of 2^30 leaves
// room to add a 16-bit box edge to the result without overflow, as TransformPoints does.
int32_t Held(double value) { return static_cast<int32_t>(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)); }

int32_t HeldRound(double value) { return static_cast<int32_t>(std::lround(std::clamp(value, -kCoordinateLimit, kCoordinateLimit))); }

// An int64 held to the int32 range.
int32_t HeldLong(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The span of an extent side, unsigned 16-bit; a zero span counts as one unit
// so that a picture on one line still has finite scale factors.
int32_t Span(int16_t low, int16_t high) { return std::max<int32_t>(1, static_cast<uint16_t>(high - low)); }

CGMColour EntryColour(const MMColorEntry& entry) { return CGMColour{entry.red, entry.green, entry.blue}; }

plat::ColourValue ContextColour(CGMColour colour) { return plat::RgbColour(colour.red, colour.green, colour.blue); }

} // namespace

CGMDrawer::CGMDrawer(MMArtist* artist) : fArtist(artist) {}

CGMDrawer::CGMDrawer(plat::DrawContext* dc) : fDC(dc) {}

CGMDrawer::~CGMDrawer() { ReleaseTakenDC(); }

// Gives back only a context that BeginPicture took; one passed in by the caller stays. Clearing
// the flag makes repeated calls harmless, which matters because EndPicture, ReadPlaced and the
// destructor all call this.
void CGMDrawer::ReleaseTakenDC() {
    if (fTookDC && fArtist != nullptr) fArtist->ReleaseDC();
    if (fTookDC) fDC = nullptr;
    fTookDC = false;
}

// --- Draw ------------------------------------------------------------------------------------------------

bool CGMDrawer::Draw(const uint8_t* data, size_t length, const plat::Box& destBox, const MMShortBox& clipBox,
                     bool hflip, bool upright, int16_t angle, bool encodedTarget, bool whiteOut) {
    if (data == nullptr || destBox.IsEmpty() || clipBox.IsEmpty()) return false;
    CGMParser parser;
    // A metafile that fails to parse is refused here, before a single pixel or context is touched.
    if (!parser.Parse(data, length)) return false;
    if (fArtist == nullptr) {
        // Equal key and replacement colours leave nothing to substitute, as a draw context has no
        // palette index that means "not drawn".
        fKeyColour = CGMColour{};
        fReplacementColour = CGMColour{};
        return ReadPlaced(data, length, parser, destBox, clipBox, hflip, upright, angle, whiteOut);
    }
    return DrawSmoothed(data, length, parser, destBox, clipBox, hflip, upright, angle, encodedTarget, whiteOut);
}

bool CGMDrawer::ReadPlaced(const uint8_t* data, size_t length, const CGMParser& parser, const plat::Box& destBox,
                           const MMShortBox& clipBox, bool hflip, bool upright, int16_t angle, bool whiteOut) {
    fWhiteOut = whiteOut;
    const CGMExtent bounds = parser.Bounds();
    // Stands in until the metafile states an extent of its own. The unsigned subtraction below
    // keeps the centre right for the widest bounds: from -32768 to 32767 the width is 65535, half
    // of it 32767, and the centre -1.
    SetVDCExtent(bounds);
    // The centre VDC EXTENT would give; a metafile without that element is
    // then still flipped and turned about its own middle.
    fExtentCentre = CGMPoint{static_cast<int16_t>(bounds.x1 + static_cast<uint16_t>(bounds.x2 - bounds.x1) / 2),
                             static_cast<int16_t>(bounds.y1 + static_cast<uint16_t>(bounds.y2 - bounds.y1) / 2)};
    // The buffer is sized once from the first parse; TransformPoints refuses a longer list instead
    // of growing it.
    fPointCapacity = std::max(parser.MaxPointCount(), 1);
    fAngle = angle;
    fHFlip = hflip;
    fVFlip = !upright;
    fSinAngle = std::sin(angle * kDegreesToRadians);
    fCosAngle = std::cos(angle * kDegreesToRadians);
    fDestBox = destBox;
    fClipBox = clipBox;
    // Selects the arithmetic in TransformPoints. Edges within 16 bits can be added to a held
    // coordinate as integers, others cannot.
    fWide = destBox.left < -32768 || destBox.top < -32768 || destBox.right > 32767 || destBox.bottom > 32767;
    // A failed allocation does not throw; it leaves the pointer null, which TransformPoints
    // reports as out of memory.
    fPoints.reset(new (std::nothrow) plat::Point[static_cast<size_t>(fPointCapacity)]);
    const bool read = Read(data, length);
    // Needed even though EndPicture releases the context, because a read that breaks off may never
    // get there.
    ReleaseTakenDC();
    fPoints.reset();
    return read;
}

bool CGMDrawer::DrawSmoothed(const uint8_t* data, size_t length, const CGMParser& parser, const plat::Box& destBox,
                             const MMShortBox& clipBox, bool hflip, bool upright, int16_t angle, bool encodedTarget,
                             bool whiteOut) {
    MMColorEntry colors[kColorTableEntries];
    // One copy serves the doubled picture, the matcher and the averaging, so a sample's index
    // means the same colour in all three.
    CopyColorTable(colors, fArtist->Colors());
    const MMShortBox dest16{ClampToShort(destBox.left), ClampToShort(destBox.top), ClampToShort(destBox.right),
                            ClampToShort(destBox.bottom)};
    // Only the visible part of the destination is doubled, which limits the size of the temporary
    // picture.
    const MMShortBox cut = Intersect(dest16, fArtist->Bounds());
    if (cut.IsEmpty()) return false;
    // Nothing that index 0 stands for ("not drawn") is drawn with index 0.
    fKeyColour = EntryColour(colors[0]);
    // The averaging below takes sample 0 as untouched, so a shape in the colour of entry 0 would
    // otherwise vanish.
    fReplacementColour = EntryColour(colors[11]);

    // Everything doubled and moved so that the doubled cut box starts at 0, 0.
    const int32_t ox = cut.left;
    const int32_t oy = cut.top;
    // With the cut box starting at 100, x = 103 becomes 6. The 64-bit step keeps the doubling from
    // overflowing before the result is held to 32 bits.
    auto twiceX = [ox](int32_t x) { return HeldLong(2 * (int64_t{x} - ox)); };
    auto twiceY = [oy](int32_t y) { return HeldLong(2 * (int64_t{y} - oy)); };
    auto twiceBox = [&](const MMShortBox& b) {
        // Cutting first keeps the doubled clip box inside the temporary picture.
        const MMShortBox inside = Intersect(b, cut);
        return MMShortBox{ClampToShort(twiceX(inside.left)), ClampToShort(twiceY(inside.top)),
                          ClampToShort(twiceX(inside.right)), ClampToShort(twiceY(inside.bottom))};
    };
    std::unique_ptr<MMArtist> doubled;
    // A cut box 16383 wide doubles to 32766 and fits a 16-bit box; 16384 would give 32768, so it
    // takes the direct path below.
    if (2 * cut.Width() <= 32767 && 2 * cut.Height() <= 32767) {
        doubled = MMArtist::Create(MMShortBox{0, 0, static_cast<int16_t>(2 * cut.Width()),
                                              static_cast<int16_t>(2 * cut.Height())},
                                   colors, false);
    }
    if (doubled == nullptr) {
        // Without the temporary picture: drawn directly, without smoothing.
        return ReadPlaced(data, length, parser, destBox, clipBox, hflip, upright, angle, whiteOut);
    }
    // Index 0 marks a sample as untouched, so the whole temporary picture must hold it before
    // anything is drawn.
    doubled->FillBox(doubled->Bounds(), 0);
    doubled->PushClip(twiceBox(fArtist->ClipBox()));

    // The second drawer goes straight to ReadPlaced, since Draw would double the picture again.
    // What Draw would have prepared, and the stretch setting, must therefore be copied by hand.
    CGMDrawer second(doubled.get());
    second.fKeyColour = fKeyColour;
    second.fReplacementColour = fReplacementColour;
    second.fStretch = fStretch;
    // The whole destination is doubled, not just the cut box, because the scale is derived from
    // it. With the cut box at 100, a left edge of 40 lands at -120.
    const plat::Box destTwice{twiceX(destBox.left), twiceY(destBox.top), twiceX(destBox.right),
                              twiceY(destBox.bottom)};
    const bool read =
        second.ReadPlaced(data, length, parser, destTwice, twiceBox(clipBox), hflip, upright, angle, whiteOut);
    SetStatus(second.Status());
    // The target's pixels have not been written yet, so a failed read leaves them as they were.
    if (!read) return false;

    std::unique_ptr<zibs::ColorMatcher> ownMatcher;
    zibs::ColorMatcher* matcher = PaletteMatcher();
    // A matcher made here is owned locally and lives until the averaging is done; one from
    // PaletteMatcher is only borrowed.
    if (matcher == nullptr) {
        ownMatcher = MakeArtistColorMatcher(colors, encodedTarget);
        matcher = ownMatcher.get();
    }
    // Only pixels inside the destination's clip box are written.
    const MMShortBox written = Intersect(cut, fArtist->ClipBox());
    // Both pictures stay locked until after the loops. The loops leave a pixel only with continue,
    // and a return added between here and the unlocking would leave them locked.
    const MMPixelMap target = fArtist->LockPixels();
    const MMPixelMap source = doubled->LockPixels();
    const MMShortPoint origin = fArtist->Origin();
    for (int32_t y = written.top; y < written.bottom; ++y) {
        for (int32_t x = written.left; x < written.right; ++x) {
            // The target is addressed with the artist's origin added, while the temporary picture
            // is addressed from 0, 0.
            uint8_t* pixel = target.PixelAddress(x + origin.x, y + origin.y);
            // For a cut box starting at 100, pixel 103 is made from columns 6 and 7.
            const int32_t sx = 2 * (x - cut.left);
            const int32_t sy = 2 * (y - cut.top);
            const uint8_t samples[4] = {*source.PixelAddress(sx, sy), *source.PixelAddress(sx + 1, sy),
                                        *source.PixelAddress(sx, sy + 1), *source.PixelAddress(sx + 1, sy + 1)};
            int32_t count = 0;
            int32_t drawn = 0;
            int32_t red = 0;
            int32_t green = 0;
            int32_t blue = 0;
            for (const uint8_t sample : samples) {
                // On an encoded target an untouched sample is left out, so count becomes the
                // number of drawn samples.
                if (sample == 0 && encodedTarget) continue;
                // On an ordinary target an untouched sample takes the colour already in the pixel,
                // which blends the picture's edges into the background.
                const MMColorEntry& c = colors[sample != 0 ? sample : *pixel];
                drawn += sample != 0 ? 1 : 0;
                ++count;
                red += c.red;
                green += c.green;
                blue += c.blue;
            }
            if (drawn == 0 && !encodedTarget) continue; // untouched by the drawing
            // Only an encoded target gets here with fewer than four, as otherwise every sample is
            // counted. Two drawn samples store 2, and none store 0.
            if (count < 4) {
                *pixel = static_cast<uint8_t>(count); // coverage code of an encoded target
                continue;
            }
            // All four samples were added, so shifting by two divides by their number: three at
            // 255 and one at 0 give 765 >> 2 = 191.
            red >>= 2;
            green >>= 2;
            blue >>= 2;
            // Since the shift rounds down, this holds only when all four samples are pure white;
            // such a pixel gets index 0 without asking the matcher.
            if (red == 255 && green == 255 && blue == 255) {
                *pixel = 0;
                continue;
            }
            const int16_t index =
                matcher->Match(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
            // A negative index means no match, and the pixel keeps its old value.
            if (index >= 0) *pixel = static_cast<uint8_t>(index);
        }
    }
    doubled->UnlockPixels();
    fArtist->UnlockPixels();
    return true;
}

// --- Hooks ---------------------------------------------------------------------------------------------------

void CGMDrawer::BeginPicture() {
    // A context supplied by the caller is used as it is; otherwise the artist's is borrowed for
    // the length of the picture.
    if (fDC == nullptr && fArtist != nullptr) {
        fDC = fArtist->GetDC();
        fTookDC = true;
    }
    if (fArtist != nullptr) fArtist->ApplyClip();
}

void CGMDrawer::EndPicture() { ReleaseTakenDC(); }

// Turns a point in place about the centre of the extent. The three quarter turns use sums alone,
// so whole coordinates stay exact; other angles use the stored sine and cosine and drop the
// fraction. The extent's corners and the points both go through here, so the box and the drawing
// agree.
void CGMDrawer::Rotate(double& x, double& y) const {
    const double cx = fExtentCentre.x;
    const double cy = fExtentCentre.y;
    const double dx = x - cx;
    const double dy = y - cy;
    switch (fAngle) {
    case 90:
        x = cx + dy;
        y = cy - dx;
        break;
    case 180:
        x = cx - dx;
        y = cy - dy;
        break;
    case 270:
        x = cx - dy;
        y = cy + dx;
        break;
    default:
        x = std::trunc(cx + dx * fCosAngle - dy * fSinAngle);
        y = std::trunc(cy + dx * fSinAngle + dy * fCosAngle);
        break;
    }
}

void CGMDrawer::BeginPictureBody() {
    CGMExtent& e = fVDCExtent;
    if (fAngle != 0) {
        // The box of all four turned corners: two opposite corners alone
        // span no width at 45 degrees.
        const double corners[4][2] = {{double(e.x1), double(e.y1)}, {double(e.x2), double(e.y1)},
                                      {double(e.x2), double(e.y2)}, {double(e.x1), double(e.y2)}};
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            double x = corners[i][0];
            double y = corners[i][1];
            Rotate(x, y);
            minX = i == 0 ? x : std::min(minX, x);
            minY = i == 0 ? y : std::min(minY, y);
            maxX = i == 0 ? x : std::max(maxX, x);
            maxY = i == 0 ? y : std::max(maxY, y);
        }
        // The turned box replaces the extent, and the scale below is taken from it. A square from
        // 0 to 100 turned by 45 degrees reaches from -20.7 to 120.7, which is cut to -20 and 120,
        // a span of 140. The centre is kept separately and does not change.
        e = CGMExtent{ClampToShort(Held(minX)), ClampToShort(Held(minY)), ClampToShort(Held(maxX)),
                      ClampToShort(Held(maxY))};
    }
    // Spans are at least 1, so the divisions below cannot meet a zero: an extent from 5 to 5
    // counts as 1.
    const int32_t ew = Span(e.x1, e.x2);
    const int32_t eh = Span(e.y1, e.y2);
    if (!fStretch) {
        // Fit, keeping the aspect ratio, centred in the box.
        const double bw = fDestBox.Width();
        const double bh = fDestBox.Height();
        // An extent of 200 by 100 in a box of 300 by 300 gives min(1.5, 3) = 1.5, so the picture
        // becomes 300 by 150 and starts 75 below the top of the box.
        const double s = std::min(bw / ew, bh / eh);
        const int32_t w = HeldRound(s * ew);
        const int32_t h = HeldRound(s * eh);
        const int32_t left = HeldLong(int64_t{fDestBox.left} + (int64_t{fDestBox.Width()} - w) / 2);
        const int32_t top = HeldLong(int64_t{fDestBox.top} + (int64_t{fDestBox.Height()} - h) / 2);
        fDestBox = plat::Box{left, top, HeldLong(int64_t{left} + w), HeldLong(int64_t{top} + h)};
    }
    // This and the scale factors use the box as fitted, so they have to follow the step above.
    SetSizeDefaults(std::max(fDestBox.Width(), fDestBox.Height()));
    fScaleX = static_cast<double>(fDestBox.Width()) / ew;
    fScaleY = static_cast<double>(fDestBox.Height()) / eh;
}

// Leaves the mapped points in fPoints, where the next call overwrites them, and returns how many
// to draw. Zero means that nothing is to be drawn, whether through an error, an empty list or a
// shape outside the clip box.
int32_t CGMDrawer::TransformPoints(const CGMPointList& points) {
    if (fPoints == nullptr || points.count > fPointCapacity) {
        SetStatus(kCGMOutOfMemory);
        return 0;
    }
    const double cx = fExtentCentre.x;
    const double cy = fExtentCentre.y;
    for (int32_t i = 0; i < points.count; ++i) {
        double x = points.points[i].x;
        double y = points.points[i].y;
        // Mirrors about the centre: with the centre at 50, x = 10 becomes 90. The flips come
        // before the turn, and swapping the two would give a different picture at most angles.
        if (fHFlip) x = 2 * cx - x;
        if (fVFlip) y = 2 * cy - y;
        if (fAngle != 0) Rotate(x, y);
        // Measured from the low edge of the extent: with an extent starting at -20 and a scale of
        // 2, x = 50 lands 140 from the box's left edge.
        const double mx = fScaleX * (x - fVDCExtent.x1);
        const double my = fScaleY * (y - fVDCExtent.y1);
        plat::Point& p = fPoints[static_cast<size_t>(i)];
        if (fWide) {
            // The box edge is added while the value is still a double, so a far-off edge cannot
            // overflow an integer sum.
            p = plat::Point{Held(mx + fDestBox.left + 0.5), Held(my + fDestBox.top + 0.5)};
        } else {
            p = plat::Point{HeldRound(mx) + fDestBox.left, HeldRound(my) + fDestBox.top};
        }
    }
    const int32_t count = points.count;
    const MMShortBox& c = fClipBox;
    const bool clipHoldsBox = c.left <= fDestBox.left && c.top <= fDestBox.top && c.right >= fDestBox.right &&
                              c.bottom >= fDestBox.bottom;
    // With the whole destination inside the clip box the points are returned as mapped, without
    // the clamping below.
    if (clipHoldsBox || count == 0) return count;
    int32_t minX = fPoints[0].x;
    int32_t maxX = minX;
    int32_t minY = fPoints[0].y;
    int32_t maxY = minY;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, fPoints[i].x);
        maxX = std::max(maxX, fPoints[i].x);
        minY = std::min(minY, fPoints[i].y);
        maxY = std::max(maxY, fPoints[i].y);
    }
    // A level or upright line has no height or no width, so its overlap would look empty even
    // where it is visible; such shapes skip this test.
    if (maxX > minX && maxY > minY) {
        const bool noWidth = std::min<int32_t>(maxX, c.right) <= std::max<int32_t>(minX, c.left);
        const bool noHeight = std::min<int32_t>(maxY, c.bottom) <= std::max<int32_t>(minY, c.top);
        if (noWidth || noHeight) return 0; // wholly outside the clip box
    }
    // Points are moved onto the edge of the clip box, not removed, so their number and order stay
    // the same: with a right edge of 400, x = 500 becomes 400.
    for (int32_t i = 0; i < count; ++i) {
        fPoints[i].x = std::clamp<int32_t>(fPoints[i].x, c.left, c.right);
        fPoints[i].y = std::clamp<int32_t>(fPoints[i].y, c.top, c.bottom);
    }
    return count;
}

int32_t CGMDrawer::ScaleWidth(int16_t width) const {
    if (width == 0) return 0;
    // Uses the horizontal scale alone. A width of 3 at scale 2.5 gives 8; at scale 0.1 it would
    // give 0 and is raised to 1, so a thin line does not vanish. A width of 0 stays 0, which
    // DrawPolygon takes as no outline.
    return std::max(1, Held(std::trunc(width * fScaleX + 0.5)));
}

void CGMDrawer::DrawPolyline(CGMColour lineColour, int16_t, CGMColour, int16_t lineWidth, int16_t,
                             const CGMPointList& points) {
    const int32_t count = TransformPoints(points);
    const int32_t width = ScaleWidth(lineWidth);
    const CGMColour colour = Replaced(lineColour);
    if (fDC == nullptr || count == 0) return;
    const plat::Pen previous =
        fDC->SetPen(plat::Pen{plat::PenKind::kSolid, std::min(width, plat::kMaxPenWidth), ContextColour(colour)});
    fDC->Polyline(fPoints.get(), count);
    // The context may belong to the caller, so its earlier pen is put back.
    fDC->SetPen(previous);
}

void CGMDrawer::DrawPolygon(CGMColour fillColour, int16_t transparency, CGMColour outlineColour, CGMColour,
                            int16_t fillParameter, int16_t edgeWidth, int16_t, const CGMPointList& points) {
    const int32_t count = TransformPoints(points);
    const int32_t width = ScaleWidth(edgeWidth);
    fillColour = Replaced(fillColour);
    outlineColour = Replaced(outlineColour);
    if (fDC == nullptr || count == 0) return;
    // The fill colour decides for the outline too: a black outline around a red fill turns white,
    // while a red outline around a black fill stays red.
    const bool whiten = fWhiteOut && !(fillColour == CGMColour{});
    const CGMColour white{255, 255, 255};
    // Hatch and pattern styles fill solidly; hollow and empty fill nothing.
    if (fillParameter != 0 && transparency != 0) {
        const plat::Brush previousBrush =
            fDC->SetBrush(plat::Brush{plat::BrushKind::kSolid, ContextColour(whiten ? white : fillColour)});
        // The null pen keeps the fill from drawing its own border, since the outline is a separate
        // step with its own width and colour.
        const plat::Pen previousPen = fDC->SetPen(plat::Pen{plat::PenKind::kNull});
        fDC->Polygon(fPoints.get(), count);
        fDC->SetPen(previousPen);
        fDC->SetBrush(previousBrush);
    }
    if (width != 0) {
        // The outline is open: the closing side is drawn only when the
        // metafile repeats the first point.
        const plat::Pen previous = fDC->SetPen(plat::Pen{plat::PenKind::kSolid, std::min(width, plat::kMaxPenWidth),
                                                         ContextColour(whiten ? white : outlineColour)});
        fDC->Polyline(fPoints.get(), count);
        fDC->SetPen(previous);
    }
}

} // namespace tavik

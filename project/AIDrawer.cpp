/*
 * Turns the instructions of a word stream into drawing context calls. Draw sets the context and
 * the starting style, runs the stream once or once per placed box, then unwinds what the stream
 * left saved. The first art box of a pass fixes the mapping that later points and widths go
 * through. Move, line and curve handlers build a path in the context, and the paint handlers end
 * it and paint it with the style last set. Handlers answer true even when they skip an
 * instruction, so a drawing carries on past it.
 */
#include "project/AIDrawer.h"

#include "engine/MMSurface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The points of one line or curve instruction after mapping: one array for
// the whole program (drawings never overlap), so drawing allocates nothing.
plat::Point sScratchPoints[AIParser::kMaxPathPoints];

int32_t Clamped(int32_t value) {
    return std::clamp(value, -AIDrawer::kCoordinateLimit, AIDrawer::kCoordinateLimit);
}

} // namespace

AIDrawer::AIDrawer(const AIWords& words, const AIInfo* info) : AIParser(words), fInfo(info) {}

AIDrawer::~AIDrawer() = default;

void AIDrawer::Draw(MMSurface& surface, const UUBox& target, int32_t rotation, bool horizFlip, bool vertFlip) {
    MMSurfaceUse use(surface);
    plat::DrawContext* context = surface.DC();
    if (context == nullptr) return;
    Draw(*context, target, rotation, horizFlip, vertFlip);
}

void AIDrawer::Draw(plat::DrawContext& context, const UUBox& target, int32_t rotation, bool horizFlip,
                    bool vertFlip) {
    fContext = &context;
    // ArtBox builds a mapping only when none is held, so one kept from an earlier Draw would send
    // this drawing to the old target.
    fArtMapping.reset();
    // Everything the drawing changes in the context comes back at the end:
    // the fill mode, pen, brush, path and position.
    context.SaveState();
    context.SetFillMode(plat::FillMode::kWinding);
    // Nothing is painted outside the paint instructions.
    context.SetPen(plat::Pen{plat::PenKind::kNull});
    context.SetBrush(plat::Brush{plat::BrushKind::kNull});
    fLayerEnabled = true;
    fFillColor = fStrokeColor = plat::RgbColour(0, 0, 0);
    fLineJoin = fLineCap = 0;
    fLineWidth = 1;
    fPathOpen = false;
    fSaveDepth = 0;
    fTarget = target;
    fRotation = rotation;
    fHorizFlip = horizFlip;
    fVertFlip = vertFlip;

    const UUBox* boxes = fInfo != nullptr ? fInfo->PlacementBoxes() : nullptr;
    if (boxes == nullptr) {
        ParseAll();
    } else {
        const int32_t count = fInfo->PlacementCount();
        // The flips are left out here because ArtBox applies them to the art inside each box. The
        // rotation is used twice: here it moves the boxes within the target, and in ArtBox it
        // turns the art.
        const BoxMapping placement(boxes[count], target, rotation, false, false);
        char layerName[16];
        // Sixteen characters hold any int32 value: the longest, -2147483648, takes 11 and the
        // terminator.
        std::snprintf(layerName, sizeof layerName, "%d", fInfo->PlacementLayer());
        const UUBox element = fInfo->LayerBounds(layerName);
        for (int32_t i = 0; i < count; ++i) {
            fTarget = placement.MapBox(boxes[i]);
            // Called before the parse so that the element layer's bounds become the source box;
            // the stream's own art box then finds a mapping and changes nothing. fTarget must
            // already be set.
            ArtBox(element);
            ParseAll();
            fArtMapping.reset();
        }
    }

    // Saved states come off last in, first out. A stream with three saves and one restore leaves a
    // depth of 2, so two states go here before the final restore reaches the caller's.
    while (fSaveDepth > 0) {
        context.RestoreState();
        --fSaveDepth;
    }
    context.RestoreState();
    fContext = nullptr;
}

void AIDrawer::ParseAll() {
    fPathOpen = false;
    // The answer is not used: what was painted before a damaged instruction stays.
    Parse();
    // A stream that stops inside a path leaves nothing half-built.
    EndPath();
}

// The match is on the exact art colour. A substitute that is unset or not RGB leaves the stream's
// colour.
plat::ColourValue AIDrawer::PaintColour(const MMRGB& color) const {
    if (fInfo != nullptr) {
        const MMColor layerColor = fInfo->FindLayerColor(MMColor::MMColorFromRGB(color.fRed, color.fGreen, color.fBlue));
        if (layerColor.IsSet() && layerColor.IsRGB())
            return plat::RgbColour(layerColor.fRGB.fRed, layerColor.fRGB.fGreen, layerColor.fRGB.fBlue);
    }
    return plat::RgbColour(color.fRed, color.fGreen, color.fBlue);
}

// Reads the mapping without a check, so callers must first make sure that fArtMapping is set.
plat::Point AIDrawer::Mapped(const UUPoint& point) const {
    const UUPoint p = fArtMapping->MapPoint(point);
    return plat::Point{Clamped(p.fX), Clamped(p.fY)};
}

// The index needs no check because the parser refuses counts above kMaxPathPoints. The next line
// or curve overwrites the result, so use it at once.
plat::Point* AIDrawer::MapIntoScratch(const AIPoints& points) const {
    for (int32_t i = 0; i < points.Count(); ++i) sScratchPoints[i] = Mapped(points.At(i));
    return sScratchPoints;
}

plat::Pen AIDrawer::GeometricPen() const {
    plat::Pen pen;
    pen.kind = plat::PenKind::kGeometric;
    pen.width = fLineWidth;
    pen.colour = fStrokeColor;
    pen.join = fLineJoin == 1 ? plat::LineJoin::kRound : fLineJoin == 2 ? plat::LineJoin::kBevel : plat::LineJoin::kMiter;
    pen.cap = fLineCap == 1 ? plat::LineCap::kRound : fLineCap == 2 ? plat::LineCap::kSquare : plat::LineCap::kFlat;
    return pen;
}

// --- Handlers ---------------------------------------------------------------------------------

bool AIDrawer::LayerName(const char* name) {
    // A name the info does not know counts as disabled. The switch holds until the next LayerName,
    // past the end of the layer too.
    if (fInfo != nullptr) fLayerEnabled = fInfo->IsLayerEnabled(name);
    return true;
}

bool AIDrawer::ArtBox(const UUBox& box) {
    if (!fArtMapping) fArtMapping.emplace(box, fTarget, fRotation, fHorizFlip, fVertFlip);
    return true;
}

bool AIDrawer::StrokeColor(const MMRGB& color) {
    fStrokeColor = PaintColour(color);
    return true;
}

bool AIDrawer::FillColor(const MMRGB& color) {
    fFillColor = PaintColour(color);
    return true;
}

bool AIDrawer::MoveTo(const UUPoint& point) {
    if (!fArtMapping || fContext == nullptr) return true;
    // Only the first move begins a path; later ones add figures to it, so one paint instruction
    // covers them all.
    if (!fPathOpen) {
        fContext->BeginPath();
        fPathOpen = true;
    }
    fContext->MoveTo(Mapped(point));
    return true;
}

bool AIDrawer::LineTo(const AIPoints& points) {
    if (!fArtMapping || fContext == nullptr || !fPathOpen) return true;
    const plat::Point* mapped = MapIntoScratch(points);
    for (int32_t i = 0; i < points.Count(); ++i) fContext->LineTo(mapped[i]);
    return true;
}

bool AIDrawer::CurveTo(const AIPoints& points) {
    if (!fArtMapping || fContext == nullptr || !fPathOpen) return true;
    fContext->PolyBezierTo(MapIntoScratch(points), points.Count());
    return true;
}

bool AIDrawer::ClosePath() {
    if (fContext != nullptr && fPathOpen) fContext->CloseFigure();
    return true;
}

// The flag is cleared even if ending the path fails. A second paint instruction without a new
// MoveTo therefore paints nothing.
bool AIDrawer::ClosePathForPainting() {
    if (fContext == nullptr || !fPathOpen) return false;
    fPathOpen = false;
    return fContext->EndPath();
}

bool AIDrawer::Stroke() {
    if (!ClosePathForPainting()) return true;
    const plat::Pen old = fContext->SetPen(GeometricPen());
    // The layer is tested only after the path has ended, so a disabled layer's shape cannot run
    // into the next path.
    if (fLayerEnabled) fContext->StrokePath();
    fContext->SetPen(old);
    return true;
}

bool AIDrawer::Fill() {
    if (!ClosePathForPainting()) return true;
    const plat::Brush old = fContext->SetBrush(plat::Brush{plat::BrushKind::kSolid, fFillColor});
    if (fLayerEnabled) fContext->FillPath();
    fContext->SetBrush(old);
    return true;
}

bool AIDrawer::FillAndStroke() {
    if (!ClosePathForPainting()) return true;
    // Pen and brush are both set for one call, since a Fill followed by a Stroke would find the
    // path already ended.
    const plat::Pen oldPen = fContext->SetPen(GeometricPen());
    const plat::Brush oldBrush = fContext->SetBrush(plat::Brush{plat::BrushKind::kSolid, fFillColor});
    if (fLayerEnabled) fContext->StrokeAndFillPath();
    fContext->SetBrush(oldBrush);
    fContext->SetPen(oldPen);
    return true;
}

bool AIDrawer::Reserved() { return true; }

bool AIDrawer::EndPath() {
    if (fContext != nullptr && fPathOpen) {
        fContext->EndPath();
        fPathOpen = false;
    }
    return true;
}

bool AIDrawer::LineJoin(int32_t join) {
    if (join >= 0 && join <= 2) fLineJoin = join;
    return true;
}

bool AIDrawer::LineCap(int32_t cap) {
    if (cap >= 0 && cap <= 2) fLineCap = cap;
    return true;
}

bool AIDrawer::LineWidth(int32_t width) {
    if (!fArtMapping) return true;
    const UUDelta delta = fArtMapping->MapDelta(UUDelta(width, width));
    // Taken in 64 bits because the magnitude of -2147483648 does not fit in an int32. Mapped
    // deltas of -6 and 12 give a width of 12.
    const int64_t wide = std::max(std::llabs(int64_t{delta.fDx}), std::llabs(int64_t{delta.fDy}));
    fLineWidth = static_cast<int32_t>(std::min<int64_t>(wide, plat::kMaxPenWidth));
    return true;
}

// Colours, join, cap and width live in this object, not in the saved context state, so a later
// Restore leaves them as last set.
bool AIDrawer::Save() {
    if (fContext != nullptr) {
        fContext->SaveState();
        ++fSaveDepth;
    }
    return true;
}

bool AIDrawer::Restore() {
    // At depth 0 the state on top is the one Draw saved for its caller, which the stream must not
    // take off.
    if (fContext != nullptr && fSaveDepth > 0) {
        fContext->RestoreState();
        --fSaveDepth;
    }
    return true;
}

// --- The entry -----------------------------------------------------------------------------------

void AIDrawArt(const AIWords& words, MMSurface& surface, const UUBox& target, int32_t rotation, bool horizFlip,
               bool vertFlip, const AIInfo* info) {
    if (words.fWords == nullptr || words.fCount <= 0) return;
    AIDrawer drawer(words, info);
    drawer.Draw(surface, target, rotation, horizFlip, vertFlip);
}

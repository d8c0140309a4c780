#pragma once
// AIDrawer: the parser of a vector drawing's word stream (project/AIParser.h)
// that paints it into a surface through the surface's drawing context. The
// drawing's own box (its art box) is mapped onto a target box of the surface
// by a BoxMapping with a quarter-turn rotation and flips; an AIInfo, when
// given, switches named layers off, substitutes colours (colour layers) and
// repeats the drawing into placed boxes (border elements). AIDrawArt is the
// entry every user calls.
//
// How it paints: paths (move, line, cubic curve, close) are built in the
// context and stroked, filled or both with a geometric pen (the stream's
// caps and joins, miter joins bevelled past 10 pen widths, the width mapped
// from art units as the larger of its mapped x and y, at most 32767 pixels)
// and a solid brush, under the winding fill rule. Mapped coordinates are
// held within -32000 to 32000. Shapes are drawn without antialiasing, as the
// drawing context draws everything: a pixel is painted in the colour or not
// at all, so art colours stay exact (colour substitution and 8-bit palettes
// rely on it).
// A path ended while its layer is switched off is built and thrown away.
//
// What the stream cannot do to the surface: the drawing's context state
// (pen, brush, fill mode, path, saved states) is the same after Draw as
// before; a Restore without its Save restores nothing; points, widths and
// paths before the first art box (no mapping yet) paint nothing; lines and
// curves outside a path paint nothing; join and cap numbers outside 0-2 keep
// the style in force; a curve list that is not whole segments adds nothing.
//
// Threads: the stage thread. Mapped points go into one scratch array of
// AIParser::kMaxPathPoints points shared by every drawer, so two drawings
// never run at the same time. Ownership: the drawer owns its mapping; the
// words, the info and the surface are lent for the drawing.

#include "project/AIParser.h"
#include "project/BoxMapping.h"

#include "platform/DrawContext.h"

#include <cstdint>
#include <optional>

class MMSurface;

class AIDrawer : public AIParser {
public:
    // The largest mapped coordinate, either sign.
    static constexpr int32_t kCoordinateLimit = 32000;

    // info may be null: every layer is painted in the stream's colours.
    AIDrawer(const AIWords& words, const AIInfo* info);
    ~AIDrawer() override;

    // Paints the whole drawing onto the target box of the surface (surface
    // coordinates), turned by rotation degrees and mirrored by the flips;
    // with the info's placement, once into each placed box.
    void Draw(MMSurface& surface, const UUBox& target, int32_t rotation, bool horizFlip, bool vertFlip);
    // The same into a drawing context (logical coordinates).
    void Draw(plat::DrawContext& context, const UUBox& target, int32_t rotation, bool horizFlip, bool vertFlip);

    bool LayerName(const char* name) override;
    bool ArtBox(const UUBox& box) override;
    bool StrokeColor(const MMRGB& color) override;
    bool FillColor(const MMRGB& color) override;
    bool MoveTo(const UUPoint& point) override;
    bool LineTo(const AIPoints& points) override;
    bool CurveTo(const AIPoints& points) override;
    bool ClosePath() override;
    bool Stroke() override;
    bool Fill() override;
    bool FillAndStroke() override;
    bool Reserved() override;
    bool EndPath() override;
    bool LineJoin(int32_t join) override;
    bool LineCap(int32_t cap) override;
    bool LineWidth(int32_t width) override;
    bool Save() override;
    bool Restore() override;

private:
    // The colour the stream names, or its colour layer's substitute.
    plat::ColourValue PaintColour(const MMRGB& color) const;
    plat::Point Mapped(const UUPoint& point) const;
    // Maps the points into the scratch array; answers it.
    plat::Point* MapIntoScratch(const AIPoints& points) const;
    plat::Pen GeometricPen() const;
    // Ends the open path; answers whether an ended path is there to paint.
    bool ClosePathForPainting();
    void ParseAll();

    plat::ColourValue fFillColor = 0;
    plat::ColourValue fStrokeColor = 0;
    int32_t fLineJoin = 0;
    int32_t fLineCap = 0;
    int32_t fLineWidth = 1;
    bool fLayerEnabled = true;
    bool fPathOpen = false;
    std::optional<BoxMapping> fArtMapping;
    const AIInfo* fInfo;
    UUBox fTarget = UUBox(0, 0, 0, 0);
    int32_t fRotation = 0;
    bool fHorizFlip = false;
    bool fVertFlip = false;
    plat::DrawContext* fContext = nullptr; // during Draw only
    int32_t fSaveDepth = 0;                // the stream's saves not yet restored
};

// Draws the words (nothing when null or empty) onto the target box of the
// surface, turned and flipped, with the info's layers, colours and placement
// when info is not null.
void AIDrawArt(const AIWords& words, MMSurface& surface, const UUBox& target, int32_t rotation, bool horizFlip,
               bool vertFlip, const AIInfo* info);

#pragma once
// SvgClipArt: converts an SVG picture into a vector clip-art drawing written
// through ClipArtWriter, so that flat vector art (emoji sets and the like)
// can become the clip art of a content pack.
//
// Understood: the elements svg (its viewBox, or else its width and height),
// g, path (every path command, arcs turned into cubic curves), rect (with
// rounded corners), circle, ellipse, line, polyline and polygon; defs,
// title, desc and metadata; the transform attribute (matrix, translate,
// scale, rotate, skewX, skewY, lists of them); fill and stroke as colours
// (#rgb, #rrggbb, rgb(), the common colour names), "none", or linear and
// radial gradients, which become one representative solid colour (the mean
// colour along the gradient, each stop weighted by its opacity);
// stroke-width, stroke-linejoin, stroke-linecap; the same properties in a
// style attribute; display="none" (the element is left out).
//
// Refused with a message naming the SVG line and the reason: anything the
// drawing format cannot show as it is: partial opacity, the even-odd fill
// rule (drawings are filled by the winding rule), clip paths, masks,
// filters, dashes, patterns, text, images, use references, style sheets,
// nested svg elements, units other than user units, and malformed XML or
// path data. Nothing is approximated silently except gradients.
//
// The drawing: the larger side of the view box becomes kClipArtSize art
// units; the art box is the tight box of what is painted (curves by their
// extremes, strokes widened by half their width); every distinct colour,
// in order of first use, is declared as a colour layer "Color <n>- r.g.b"
// with region n, so the user can recolour it; the paths are drawn in one
// layer named "Art" in document order.
//
// Region numbers: a pattern on a page lends its colours to the border and
// the photo shapes there by region number. The colours a picture paints
// itself are numbered from 1 in order of first use (a pattern's ground is
// its colour 1, a border's ribbon and a shape's mat take it). A colour first
// painted by a picture of the art set (a placed piece, or the whole picture
// when it is converted as one of the art set) has the region
// kArtSetRegionBase + 0xRRGGBB: the same in every picture, so a pattern
// never gives a flower of the art set in a border or a shape another
// colour, and a pattern of the art set lends nothing to our own art.
//
// Two attributes of g elements of our own art build drawings of several
// layers and from pieces of the art set:
//   data-layer="<name>"  what the group draws goes into the named layer
//                        (border elements "1" to "12", a photo shape's
//                        "Clip"); the rest stays in "Art". Layers are written
//                        in the order of their first shapes, each with its
//                        own paint settings, so any one can be drawn alone.
//   data-art="<file>"    an empty group that draws the named picture (read
//                        through the SvgPieceReader) with its view box's
//                        origin at the group's origin, one of its user
//                        units per user unit of the group (scale it with the
//                        group's transform); its shapes join the group's
//                        layer. Pieces may place pieces, four deep.
//
// Single-threaded tool code; the caller owns the writer.

#include "tools/ClipArtWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Art units of the larger side of an SVG's view box.
constexpr int32_t kClipArtSize = 6400;
// The region of black painted by a picture of the art set (see above).
constexpr int32_t kArtSetRegionBase = 1000;

// Whose picture is converted: our own art, or a picture of the art set.
enum class SvgPictureKind { kOwnArt, kArtSet };

// Reads the picture a data-art attribute names into svg; false (with a reason
// in why, or none) when it cannot.
using SvgPieceReader = std::function<bool(const std::string& name, std::string& svg, std::string& why)>;

// The drawing of svg, ended, replaces what writer held. False with a message
// when the picture cannot be converted; the writer is then left as it was.
// Without a piece reader a data-art group is refused.
bool ConvertSvgToClipArt(std::string_view svg, ClipArtWriter& writer, std::string& error);
bool ConvertSvgToClipArt(std::string_view svg, const SvgPieceReader& pieces, ClipArtWriter& writer,
                         std::string& error);
bool ConvertSvgToClipArt(std::string_view svg, const SvgPieceReader& pieces, SvgPictureKind kind,
                         ClipArtWriter& writer, std::string& error);

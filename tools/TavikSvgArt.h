#pragma once
// TavikSvgArt: the shapes of edition Tavik's vector clip art (filled
// polygons, possibly outlined, and open lines of one colour and width each,
// the primitives its metafiles hold) and the flattening of a clip-art
// drawing (tools/ClipArtWriter.h, as the SVG converter writes it) into them.
//
// Flattening: cubic curves become straight segments no farther than
// kFlatness art units from the curve. A filled path of several figures
// becomes one polygon that visits every figure from the first figure's
// start and returns there after each (the connecting sides run both ways,
// so they enclose nothing); drawn by the alternate rule, a figure inside
// another is a hole, as the art set's cut-outs are. A stroked path becomes
// one open line per figure (a closed figure repeats its first point).
// Joins and caps are left to the drawer; layers, colour layers and the art
// box are not needed.
//
// Single-threaded tool code.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavikart {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Shape {
    enum Kind { kPolygon, kPolyline } kind = kPolygon;
    uint8_t rgb[3] = {};
    int32_t width = 0; // a polyline's width
    bool outlined = false;
    uint8_t outline[3] = {};
    int32_t outlineWidth = 0;
    std::vector<Point> points;
};

struct Picture {
    std::string name;
    std::vector<Shape> shapes;
};

// Greatest distance of a flattened curve from the curve, in art units (the
// larger side of a picture is 6400 of them).
constexpr double kFlatness = 3.0;
// Most points in one shape: the metafile reader holds 8191 points of one
// element.
constexpr size_t kMaxShapePoints = 8000;

// Appends the shapes of a clip-art drawing's words to picture. False with a
// message when the words are malformed or a shape would pass
// kMaxShapePoints.
bool FlattenDrawing(const std::vector<int32_t>& words, Picture& picture, std::string& error);

// Converts an SVG picture of the art set into shapes (ConvertSvgToClipArt,
// then FlattenDrawing).
bool ShapesFromSvg(std::string_view svg, Picture& picture, std::string& error);

} // namespace tavikart

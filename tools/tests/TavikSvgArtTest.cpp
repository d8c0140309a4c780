// Flattening clip-art drawings into the polygons and polylines of edition
// Tavik's metafiles: curves within the flatness, several figures as one
// polygon whose connecting sides cancel, strokes per figure, the paint state,
// and malformed or oversized drawings refused.

#include "tools/TavikSvgArt.h"

#include "tools/ClipArtWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using tavikart::FlattenDrawing;
using tavikart::Picture;
using tavikart::Point;
using tavikart::Shape;
using W = ClipArtWriter;

Picture Flatten(const ClipArtWriter& writer) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(FlattenDrawing(writer.Words(), picture, error)) << error;
    return picture;
}

void Square(ClipArtWriter& w, int32_t left, int32_t top, int32_t side, bool clockwise) {
    w.MoveTo({left, top});
    if (clockwise) {
        const W::Point p[] = {{left + side, top}, {left + side, top + side}, {left, top + side}};
        w.LineTo(p);
    } else {
        const W::Point p[] = {{left, top + side}, {left + side, top + side}, {left + side, top}};
        w.LineTo(p);
    }
    w.ClosePath();
}

// Twice the signed area the polygon encloses (shoelace).
int64_t DoubleArea(const std::vector<Point>& points) {
    int64_t sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point a = points[i];
        const Point b = points[(i + 1) % points.size()];
        sum += int64_t{a.x} * b.y - int64_t{b.x} * a.y;
    }
    return sum;
}

TEST(TavikSvgArt, CurvesBecomeSegmentsWithinTheFlatness) {
    // A quarter circle of radius 6400 as one cubic.
    ClipArtWriter w;
    w.FillColor({10, 20, 30});
    w.MoveTo({6400, 0});
    const double k = 0.5523 * 6400;
    const W::Point curve[] = {{6400, static_cast<int32_t>(k)}, {static_cast<int32_t>(k), 6400}, {0, 6400}};
    w.CurveTo(curve);
    const W::Point back[] = {{0, 0}};
    w.LineTo(back);
    w.ClosePath();
    w.Fill();
    w.End();
    const Picture picture = Flatten(w);
    ASSERT_EQ(picture.shapes.size(), 1u);
    const Shape& s = picture.shapes[0];
    EXPECT_EQ(s.kind, Shape::kPolygon);
    EXPECT_EQ(s.rgb[0], 10);
    EXPECT_EQ(s.rgb[1], 20);
    EXPECT_EQ(s.rgb[2], 30);
    EXPECT_GT(s.points.size(), 12u);
    EXPECT_LT(s.points.size(), 200u);
    EXPECT_EQ(s.points.front(), (Point{6400, 0}));
    EXPECT_EQ(s.points.back(), (Point{0, 0}));
    // Every point of the arc lies on the circle, give or take the flatness
    // and the cubic's own error (0.03 %).
    for (size_t i = 0; i + 1 < s.points.size(); ++i) {
        EXPECT_NEAR(std::hypot(s.points[i].x, s.points[i].y), 6400, 3.0) << i;
    }
}

TEST(TavikSvgArt, FiguresOfOnePathMakeOnePolygonWithHoles) {
    // An outer square and a hole wound the other way, then a square apart.
    ClipArtWriter w;
    w.FillColor({200, 0, 0});
    Square(w, 0, 0, 100, true);
    Square(w, 25, 25, 50, false);
    Square(w, 200, 0, 10, true);
    w.Fill();
    w.End();
    const Picture picture = Flatten(w);
    ASSERT_EQ(picture.shapes.size(), 1u);
    const std::vector<Point>& p = picture.shapes[0].points;
    // The connecting sides run out and back along the same line, so the
    // area is that of the figures: 100² - 50² + 10².
    EXPECT_EQ(DoubleArea(p), 2 * (100 * 100 - 50 * 50 + 10 * 10));
    EXPECT_EQ(p.front(), (Point{0, 0}));
    const std::vector<Point> expected{{0, 0},   {100, 0},   {100, 100}, {0, 100},  {0, 0},   {25, 25},
                                      {25, 75}, {75, 75},   {75, 25},   {25, 25},  {0, 0},   {200, 0},
                                      {210, 0}, {210, 10},  {200, 10},  {200, 0}};
    EXPECT_EQ(p, expected);
}

TEST(TavikSvgArt, StrokesArePolylinesPerFigureInTheSavedPaint) {
    ClipArtWriter w;
    w.FillColor({1, 2, 3});
    w.StrokeColor({4, 5, 6});
    w.LineWidth(40);
    w.Save();
    w.LineWidth(7);
    w.StrokeColor({7, 8, 9});
    Square(w, 0, 0, 10, true); // closed: the first point again
    w.MoveTo({50, 50});
    const W::Point open[] = {{60, 50}, {60, 50}, {70, 60}}; // a repeated point is dropped
    w.LineTo(open);
    w.FillAndStroke();
    w.Restore();
    w.MoveTo({0, 0});
    const W::Point line[] = {{5, 5}};
    w.LineTo(line);
    w.Stroke();
    w.MoveTo({0, 0});
    w.LineTo(line);
    w.EndPath(); // nothing drawn
    w.End();
    const Picture picture = Flatten(w);
    ASSERT_EQ(picture.shapes.size(), 4u);
    EXPECT_EQ(picture.shapes[0].kind, Shape::kPolygon); // the open figure of 3 points fills too
    EXPECT_EQ(picture.shapes[0].rgb[2], 3);
    const Shape& closed = picture.shapes[1];
    EXPECT_EQ(closed.kind, Shape::kPolyline);
    EXPECT_EQ(closed.width, 7);
    EXPECT_EQ(closed.rgb[0], 7);
    EXPECT_EQ(closed.points, (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    EXPECT_EQ(picture.shapes[2].points, (std::vector<Point>{{50, 50}, {60, 50}, {70, 60}}));
    const Shape& restored = picture.shapes[3];
    EXPECT_EQ(restored.width, 40);
    EXPECT_EQ(restored.rgb[0], 4);
    EXPECT_EQ(restored.points.size(), 2u);
}

TEST(TavikSvgArt, MalformedOrOversizedDrawingsAreRefused) {
    struct Case {
        const char* what;
        std::vector<int32_t> words;
    };
    const std::vector<Case> cases{
        {"no end", {W::kMoveTo, 0, 0}},
        {"a point cut short", {W::kMoveTo, 0}},
        {"lines without a figure", {W::kLineTo, 1, 5, 5, W::kEnd}},
        {"more points counted than held", {W::kMoveTo, 0, 0, W::kLineTo, 3, 1, 1, W::kEnd}},
        {"curves not whole segments", {W::kMoveTo, 0, 0, W::kCurveTo, 2, 1, 1, 2, 2, W::kEnd}},
        {"a restore without a save", {W::kRestore, W::kEnd}},
        {"a string running past the end", {W::kLayerName, 50, 65, W::kEnd}},
        {"an unknown instruction", {99, W::kEnd}},
        {"a negative width", {W::kLineWidth, -1, W::kEnd}},
    };
    for (const Case& c : cases) {
        Picture picture;
        std::string error;
        EXPECT_FALSE(FlattenDrawing(c.words, picture, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // A figure of more points than one metafile element holds.
    ClipArtWriter w;
    w.MoveTo({0, 0});
    std::vector<W::Point> many;
    for (int32_t i = 1; i <= 8001; ++i) many.push_back({i, i % 2});
    w.LineTo(many);
    w.Stroke();
    w.End();
    Picture picture;
    std::string error;
    EXPECT_FALSE(FlattenDrawing(w.Words(), picture, error));
    EXPECT_NE(error.find("8000"), std::string::npos) << error;
}

TEST(TavikSvgArt, AnSvgPictureBecomesShapes) {
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                            "<circle cx=\"5\" cy=\"5\" r=\"4\" fill=\"#ff0000\"/>"
                            "<path d=\"M1 9 L9 9\" stroke=\"#0000ff\" stroke-width=\"0.5\" fill=\"none\"/></svg>";
    Picture picture;
    std::string error;
    ASSERT_TRUE(tavikart::ShapesFromSvg(svg, picture, error)) << error;
    ASSERT_EQ(picture.shapes.size(), 2u);
    EXPECT_EQ(picture.shapes[0].kind, Shape::kPolygon);
    EXPECT_EQ(picture.shapes[0].rgb[0], 255);
    // The circle of radius 4 user units (2560 art units): its area, within
    // the flattening's loss.
    const double area = std::fabs(DoubleArea(picture.shapes[0].points)) / 2;
    EXPECT_NEAR(area, M_PI * 2560 * 2560, M_PI * 2560 * 2560 * 0.01);
    EXPECT_EQ(picture.shapes[1].kind, Shape::kPolyline);
    EXPECT_EQ(picture.shapes[1].width, 320);
    EXPECT_EQ(picture.shapes[1].rgb[2], 255);
    EXPECT_FALSE(tavikart::ShapesFromSvg("<svg", picture, error));
}

} // namespace

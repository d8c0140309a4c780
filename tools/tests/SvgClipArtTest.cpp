// The SVG converter: the drawing it writes for small pictures, the geometry
// of each path command and shape, transforms, paint and its refusals.
// Pictures use the view box 0 0 10 10, so one user unit is 640 art units.

#include "tools/SvgClipArt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using W = ClipArtWriter;

std::string Svg(const std::string& body, const std::string& rootAttributes = "") {
    return "<?xml version=\"1.0\"?>\n<!-- a test picture -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "viewBox=\"0 0 10 10\" " +
           rootAttributes + ">" + body + "</svg>\n";
}

std::vector<int32_t> Convert(const std::string& svg) {
    ClipArtWriter writer;
    std::string error;
    EXPECT_TRUE(ConvertSvgToClipArt(svg, writer, error)) << error;
    EXPECT_TRUE(writer.Ended());
    return writer.Words();
}

std::string Refusal(const std::string& svg) {
    ClipArtWriter writer;
    writer.BeginLayer();
    std::string error;
    EXPECT_FALSE(ConvertSvgToClipArt(svg, writer, error)) << svg;
    EXPECT_EQ(writer.Words(), std::vector<int32_t>{W::kBeginLayer}) << "the writer is left as it was";
    return error;
}

// The words of a string operand.
std::vector<int32_t> Chars(const std::string& text) {
    std::vector<int32_t> words{static_cast<int32_t>(text.size())};
    for (const char c : text) words.push_back(c);
    return words;
}

std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The path instructions only: what follows the layer name up to the layer's
// end, without the first fill colour when it is the default black.
std::vector<int32_t> PathWords(const std::vector<int32_t>& words) {
    // Art box (5 words), then colour layers, then begin layer and "Art".
    size_t at = 5;
    while (at + 2 < words.size() && words[at] == W::kColorLayer) at += 3 + static_cast<size_t>(words[at + 2]);
    at += 1 + 1 + 4;
    if (at + 1 < words.size() && words[at] == W::kFillColor && words[at + 1] == 0) at += 2;
    if (words.size() < at + 2) return {};
    EXPECT_EQ(std::vector<int32_t>(words.end() - 2, words.end()), (std::vector<int32_t>{W::kEndLayer, W::kEnd}));
    return std::vector<int32_t>(words.begin() + static_cast<ptrdiff_t>(at), words.end() - 2);
}

TEST(SvgClipArt, ARectangleBecomesAWholeDrawing) {
    const std::vector<int32_t> words = Convert(Svg("<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"#102030\"/>"));
    EXPECT_EQ(words, Join({{W::kArtBox, 640, 1280, 2560, 3840},
                           {W::kColorLayer, 0x302010},
                           Chars("Color 1- 16.32.48"),
                           {W::kBeginLayer, W::kLayerName},
                           Chars("Art"),
                           {W::kFillColor, 0x302010},
                           {W::kMoveTo, 640, 1280},
                           {W::kLineTo, 4, 2560, 1280, 2560, 3840, 640, 3840, 640, 1280},
                           {W::kClosePath, W::kFill, W::kEndLayer, W::kEnd}}));
}

TEST(SvgClipArt, PathCommandsGiveTheirPoints) {
    struct Case {
        const char* fData;
        std::vector<int32_t> fPath;
    };
    const std::vector<Case> cases = {
        // Absolute and relative lines, horizontal and vertical, close.
        {"M0 0 H10 V10 h-10 z",
         {W::kMoveTo, 0, 0, W::kLineTo, 3, 6400, 0, 6400, 6400, 0, 6400, W::kClosePath, W::kFill}},
        // Pairs after a move are lines; numbers run together.
        {"m1 1 2 0-2 2z", {W::kMoveTo, 640, 640, W::kLineTo, 2, 1920, 640, 640, 1920, W::kClosePath, W::kFill}},
        {"M1.5.5L.5-.0e1", {W::kMoveTo, 960, 320, W::kLineTo, 1, 320, 0, W::kFill}},
        // A quadratic curve as its exact cubic.
        {"M0 0Q5 10 10 0", {W::kMoveTo, 0, 0, W::kCurveTo, 3, 2133, 4267, 4267, 4267, 6400, 0, W::kFill}},
        // T reflects the last quadratic control point: (5,10) about (10,0).
        {"M0 0Q5 10 10 0T20 0",
         {W::kMoveTo, 0, 0, W::kCurveTo, 6, 2133, 4267, 4267, 4267, 6400, 0, 8533, -4267, 10667, -4267, 12800, 0,
          W::kFill}},
        // S reflects the last cubic control point; c is relative.
        {"M0 0c1 2 3 2 4 0s3-2 4 0",
         {W::kMoveTo, 0, 0, W::kCurveTo, 6, 640, 1280, 1920, 1280, 2560, 0, 3200, -1280, 4480, -1280, 5120, 0,
          W::kFill}},
        // A move after a close starts a second figure.
        {"M0 0L1 0L1 1zM2 2l1 0l0 1z",
         {W::kMoveTo, 0, 0, W::kLineTo, 2, 640, 0, 640, 640, W::kClosePath, W::kMoveTo, 1280, 1280, W::kLineTo, 2,
          1920, 1280, 1920, 1920, W::kClosePath, W::kFill}},
        // Drawing on after a close goes on from the figure's start.
        {"M1 1L2 1L2 2zl1 0", {W::kMoveTo, 640, 640, W::kLineTo, 2, 1280, 640, 1280, 1280, W::kClosePath,
                               W::kMoveTo, 640, 640, W::kLineTo, 1, 1280, 640, W::kFill}},
        // An arc with a zero radius is a line.
        {"M0 0A0 3 0 0 1 5 5", {W::kMoveTo, 0, 0, W::kLineTo, 1, 3200, 3200, W::kFill}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fData);
        EXPECT_EQ(PathWords(Convert(Svg(std::string("<path d=\"") + c.fData + "\"/>"))), c.fPath);
    }
}

TEST(SvgClipArt, ArcsBecomeQuarterTurnCurvesThroughTheRightPoints) {
    // The upper half of the circle of radius 5 around (5,5), clockwise on the
    // screen, in three spellings of its flags.
    for (const char* arc : {"M0 5A5 5 0 0 1 10 5", "M0,5 A5,5,0,0,1,10,5", "M0 5a5 5 0 0110 0"}) {
        SCOPED_TRACE(arc);
        const std::vector<int32_t> path = PathWords(Convert(Svg(std::string("<path d=\"") + arc + "\"/>")));
        ASSERT_EQ(path.size(), 3u + 2u + 12u + 1u);
        EXPECT_EQ(path[3], W::kCurveTo);
        EXPECT_EQ(path[4], 6);
        // First quarter: from (0,5) to the top (5,0), control points on the
        // tangents at 0.5523 of the radius.
        EXPECT_EQ(std::vector<int32_t>(path.begin() + 5, path.begin() + 11),
                  (std::vector<int32_t>{0, 1433, 1433, 0, 3200, 0}));
        EXPECT_EQ(std::vector<int32_t>(path.begin() + 11, path.begin() + 17),
                  (std::vector<int32_t>{4967, 0, 6400, 1433, 6400, 3200}));
    }
    // The large-arc flag takes the other way round: three quarters, below.
    const std::vector<int32_t> large = PathWords(Convert(Svg("<path d=\"M5 0A5 5 0 1 0 10 5\"/>")));
    EXPECT_EQ(large[4], 9);
    EXPECT_EQ(std::vector<int32_t>(large.begin() + 9, large.begin() + 11), (std::vector<int32_t>{0, 3200}))
        << "the first quarter ends at the left";
    // A radius too small for its ends grows until it reaches them.
    const std::vector<int32_t> grown = PathWords(Convert(Svg("<path d=\"M0 5A1 1 0 0 1 10 5\"/>")));
    EXPECT_EQ(std::vector<int32_t>(grown.begin() + 9, grown.begin() + 11), (std::vector<int32_t>{3200, 0}));
}

TEST(SvgClipArt, ShapesAndTransforms) {
    struct Case {
        const char* fElement;
        std::vector<int32_t> fArtBox;
    };
    // The art box is the tight box of what is painted.
    const std::vector<Case> cases = {
        {"<circle cx=\"5\" cy=\"5\" r=\"2\"/>", {1920, 1920, 4480, 4480}},
        {"<ellipse cx=\"5\" cy=\"5\" rx=\"3\" ry=\"1\"/>", {1280, 2560, 5120, 3840}},
        {"<rect x=\"1\" y=\"1\" width=\"4\" height=\"2\" rx=\"1\"/>", {640, 640, 3200, 1920}},
        {"<polygon points=\"1,1 3,1 2,4\"/>", {640, 640, 1920, 2560}},
        {"<line x1=\"1\" y1=\"1\" x2=\"3\" y2=\"1\" stroke=\"red\" stroke-width=\"1\"/>", {320, 320, 2240, 960}},
        // A curve bulges past its ends: its extreme at t = 0.5 is y = -2.5.
        {"<path d=\"M0 5C0 -5 10 -5 10 5\"/>", {0, -1600, 6400, 3200}},
        {"<rect width=\"2\" height=\"1\" transform=\"translate(3 4)\"/>", {1920, 2560, 3200, 3200}},
        {"<g transform=\"scale(2)\"><rect x=\"1\" y=\"1\" width=\"1\" height=\"1\"/></g>", {1280, 1280, 2560, 2560}},
        // A quarter turn about (5,5) takes (6..8, 5..6) to (4..5, 6..8).
        {"<rect x=\"6\" y=\"5\" width=\"2\" height=\"1\" transform=\"rotate(90 5 5)\"/>", {2560, 3840, 3200, 5120}},
        {"<g transform=\"matrix(1 0 0 1 1 0) translate(1)\"><rect width=\"1\" height=\"1\"/></g>", {1280, 0, 1920, 640}},
        {"<rect width=\"1\" height=\"1\" transform=\"skewX(45)\"/>", {0, 0, 1280, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fElement);
        const std::vector<int32_t> words = Convert(Svg(c.fElement));
        ASSERT_GE(words.size(), 5u);
        EXPECT_EQ(std::vector<int32_t>(words.begin() + 1, words.begin() + 5), c.fArtBox);
    }
    // Empty shapes draw nothing.
    EXPECT_EQ(PathWords(Convert(Svg("<rect width=\"0\" height=\"3\"/><circle r=\"0\"/><rect width=\"1\" height=\"1\"/>"))),
              (std::vector<int32_t>{W::kMoveTo, 0, 0, W::kLineTo, 4, 640, 0, 640, 640, 0, 640, 0, 0,
                                    W::kClosePath, W::kFill}));
}

TEST(SvgClipArt, PaintColourLayersAndStrokes) {
    // Fill inherited from the group over the root's "none"; style beats the
    // attribute; colours given three ways; one colour layer per colour.
    const std::vector<int32_t> words = Convert(Svg(
        "<g fill=\"#ff0000\"><rect width=\"1\" height=\"1\"/>"
        "<rect x=\"1\" width=\"1\" height=\"1\" fill=\"blue\" style=\"fill: rgb(0, 128, 0)\"/></g>"
        "<rect x=\"2\" width=\"1\" height=\"1\" fill=\"#F00\"/>"
        "<rect x=\"3\" width=\"1\" height=\"1\"/>",
        "fill=\"none\""));
    std::vector<int32_t> colourWords;
    for (size_t k = 0; k + 1 < words.size(); ++k) {
        if (words[k] == W::kColorLayer || words[k] == W::kFillColor) {
            colourWords.push_back(words[k]);
            colourWords.push_back(words[k + 1]);
        }
    }
    EXPECT_EQ(colourWords, (std::vector<int32_t>{W::kColorLayer, 0x0000FF, W::kColorLayer, 0x008000,
                                                 W::kFillColor, 0x0000FF, W::kFillColor, 0x008000,
                                                 W::kFillColor, 0x0000FF}))
        << "the last rectangle has no fill (the root's none) and is not drawn";
    EXPECT_EQ(std::vector<int32_t>(words.begin() + 7, words.begin() + 7 + 17), Chars("Color 1- 255.0.0"));

    // Strokes: colour, width scaled to art units, join and cap; fill and
    // stroke together.
    const std::vector<int32_t> stroked = PathWords(Convert(Svg(
        "<path d=\"M1 1L2 1\" stroke=\"#000080\" stroke-width=\"0.5\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"square\" fill=\"none\"/>"
        "<rect width=\"1\" height=\"1\" fill=\"#fff\" stroke=\"#000080\" stroke-width=\"0.5px\" "
        "stroke-linejoin=\"round\" stroke-linecap=\"square\"/>")));
    EXPECT_EQ(std::vector<int32_t>(stroked.begin(), stroked.begin() + 8),
              (std::vector<int32_t>{W::kStrokeColor, 0x800000, W::kLineWidth, 320, W::kLineJoin, 1, W::kLineCap, 2}));
    EXPECT_EQ(stroked[15], W::kStroke);
    EXPECT_EQ(stroked.back(), W::kFillAndStroke);
    EXPECT_EQ(stroked[16], W::kFillColor);
    EXPECT_EQ(stroked[18], W::kMoveTo) << "stroke settings are not repeated while they hold";
}

TEST(SvgClipArt, GradientsBecomeTheirMeanColour) {
    struct Case {
        const char* fDefs;
        int32_t fColour;
    };
    const std::vector<Case> cases = {
        // Black to white: the mean is 127.5, rounded up.
        {"<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#000\"/><stop offset=\"1\" stop-color=\"#fff\"/>"
         "</linearGradient>",
         0x808080},
        // Flat before the first stop and after the last: 25% red, 75% blue.
        {"<radialGradient id=\"g\"><stop offset=\"25%\" stop-color=\"#f00\"/><stop offset=\"25%\" stop-color=\"#00f\"/>"
         "</radialGradient>",
         0xBF0040},
        // A transparent stop weighs nothing.
        {"<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#f00\" stop-opacity=\"0\"/>"
         "<stop offset=\"1\" style=\"stop-color:#00ff00\"/></linearGradient>",
         0x00FF00},
        // Stops taken from the gradient it refers to.
        {"<linearGradient id=\"base\"><stop offset=\"0\" stop-color=\"#204060\"/></linearGradient>"
         "<linearGradient id=\"g\" xlink:href=\"#base\" x1=\"0\" x2=\"1\"/>",
         0x604020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fDefs);
        const std::vector<int32_t> words = Convert(
            Svg(std::string("<defs>") + c.fDefs + "</defs><rect width=\"1\" height=\"1\" fill=\"url(#g)\"/>"));
        ASSERT_GE(words.size(), 7u);
        EXPECT_EQ(words[5], W::kColorLayer);
        EXPECT_EQ(words[6], c.fColour);
    }
}

TEST(SvgClipArt, LeavesOutWhatDrawsNothing) {
    const std::vector<int32_t> reference = Convert(Svg("<rect width=\"1\" height=\"1\"/>"));
    EXPECT_EQ(Convert(Svg("<title>t</title><desc>d</desc><metadata><x/></metadata>"
                          "<sodipodi:namedview pagecolor=\"#fff\"/><![CDATA[ <text/> ]]>"
                          "<rect width=\"1\" height=\"1\"/><circle r=\"3\" display=\"none\"/>"
                          "<g style=\"display:none\"><text>hidden</text></g>"
                          "<clipPath id=\"c\"><rect width=\"9\" height=\"9\"/></clipPath>")),
              reference);
    // Width and height stand in for a missing view box.
    EXPECT_EQ(Convert("<svg width=\"10px\" height=\"5\"><rect width=\"1\" height=\"1\"/></svg>"), reference);
}

TEST(SvgClipArt, GroupsNameLayersAndPlacePiecesOfTheArtSet) {
    // A piece of the art set, 2 x 2 user units, placed at (4, 4) at twice its
    // size into the layer "2"; a red box in layer "1"; a blue box left in
    // "Art". Layers come in the order of their first shapes, each with its
    // own colours; colour layers cover every colour in order of first use.
    const std::string piece =
        "<svg viewBox=\"10 10 2 2\"><rect x=\"10\" y=\"10\" width=\"2\" height=\"2\" fill=\"red\"/></svg>";
    std::vector<std::string> asked;
    const SvgPieceReader pieces = [&](const std::string& name, std::string& svg, std::string& why) {
        asked.push_back(name);
        if (name != "piece.svg") {
            why = "no such piece";
            return false;
        }
        svg = piece;
        return true;
    };
    const std::string svg = Svg("<g data-layer=\"1\"><rect width=\"1\" height=\"1\" fill=\"red\"/></g>"
                                "<rect x=\"9\" y=\"9\" width=\"1\" height=\"1\" fill=\"blue\"/>"
                                "<g data-layer=\"2\"><g data-art=\"piece.svg\" transform=\"translate(4 4) scale(2)\"/></g>");
    ClipArtWriter writer;
    std::string error;
    ASSERT_TRUE(ConvertSvgToClipArt(svg, pieces, writer, error)) << error;
    EXPECT_EQ(asked, std::vector<std::string>{"piece.svg"});
    const auto box = [](int32_t l, int32_t t, int32_t r, int32_t b) {
        return std::vector<int32_t>{W::kMoveTo, l, t, W::kLineTo, 4, r, t, r, b, l, b, l, t, W::kClosePath, W::kFill};
    };
    EXPECT_EQ(writer.Words(), Join({{W::kArtBox, 0, 0, 6400, 6400},
                                    {W::kColorLayer, 0x0000FF},
                                    Chars("Color 1- 255.0.0"),
                                    {W::kColorLayer, 0xFF0000},
                                    Chars("Color 2- 0.0.255"),
                                    {W::kBeginLayer, W::kLayerName},
                                    Chars("1"),
                                    {W::kFillColor, 0x0000FF},
                                    box(0, 0, 640, 640),
                                    {W::kEndLayer, W::kBeginLayer, W::kLayerName},
                                    Chars("Art"),
                                    {W::kFillColor, 0xFF0000},
                                    box(5760, 5760, 6400, 6400),
                                    {W::kEndLayer, W::kBeginLayer, W::kLayerName},
                                    Chars("2"),
                                    {W::kFillColor, 0x0000FF},
                                    box(2560, 2560, 5120, 5120),
                                    {W::kEndLayer, W::kEnd}}));

    // Refusals: without a reader, an unreadable piece, a piece that cannot be
    // converted, a data-art group with contents, an empty layer name, and
    // pieces placing themselves for ever.
    const SvgPieceReader broken = [](const std::string&, std::string& svg, std::string&) {
        svg = "<svg viewBox=\"0 0 1 1\"><text/></svg>";
        return true;
    };
    const SvgPieceReader loop = [](const std::string&, std::string& svg, std::string&) {
        svg = "<svg viewBox=\"0 0 1 1\"><g data-art=\"self.svg\"/></svg>";
        return true;
    };
    struct Case {
        std::string fSvg;
        const SvgPieceReader* fReader;
        const char* fMessage;
    };
    const SvgPieceReader none;
    const std::vector<Case> cases = {
        {Svg("<g data-art=\"piece.svg\"/>"), &none, "the piece piece.svg cannot be read"},
        {Svg("<g data-art=\"other.svg\"/>"), &pieces, "cannot be read: no such piece"},
        {Svg("<g data-art=\"x.svg\"/>"), &broken, "the piece x.svg: line 1: <text> cannot be converted"},
        {Svg("<g data-art=\"piece.svg\"><rect width=\"1\" height=\"1\"/></g>"), &pieces, "holds nothing"},
        {Svg("<g data-layer=\" \"><rect width=\"1\" height=\"1\"/></g>"), &pieces, "data-layer name"},
        {Svg("<g data-art=\"self.svg\"/>"), &loop, "nest too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fSvg);
        ClipArtWriter refused;
        std::string message;
        EXPECT_FALSE(ConvertSvgToClipArt(c.fSvg, *c.fReader, refused, message));
        EXPECT_NE(message.find(c.fMessage), std::string::npos) << message;
        EXPECT_TRUE(refused.Words().empty());
    }
}

// The colours a picture paints itself take regions from 1, those a piece of
// the art set paints first 1000 + 0xRRGGBB (a colour keeps the region of its
// first use); so does every colour of a picture converted as one of the art
// set.
TEST(SvgClipArt, ColoursOfTheArtSetTakeRegionsOfTheirOwn) {
    const SvgPieceReader pieces = [](const std::string&, std::string& svg, std::string&) {
        svg = "<svg viewBox=\"0 0 2 2\"><rect width=\"2\" height=\"1\" fill=\"red\"/>"
              "<rect y=\"1\" width=\"2\" height=\"1\" fill=\"lime\"/></svg>";
        return true;
    };
    // The colour layer names of a drawing, in order: they follow its art
    // box (five words).
    const auto names = [](const std::vector<int32_t>& words) {
        std::vector<std::string> found;
        for (size_t i = 5; i + 2 < words.size() && words[i] == W::kColorLayer;) {
            const auto length = static_cast<size_t>(words[i + 2]);
            std::string name;
            for (size_t k = 0; k < length && i + 3 + k < words.size(); ++k) name += static_cast<char>(words[i + 3 + k]);
            found.push_back(name);
            i += 3 + length;
        }
        return found;
    };
    ClipArtWriter own;
    std::string error;
    ASSERT_TRUE(ConvertSvgToClipArt(Svg("<rect width=\"1\" height=\"1\" fill=\"red\"/>"
                                        "<g data-art=\"piece.svg\"/>"
                                        "<rect x=\"3\" width=\"1\" height=\"1\" fill=\"blue\"/>"),
                                    pieces, own, error))
        << error;
    EXPECT_EQ(names(own.Words()),
              (std::vector<std::string>{"Color 1- 255.0.0", "Color 66280- 0.255.0", "Color 2- 0.0.255"}));
    ClipArtWriter artSet;
    ASSERT_TRUE(ConvertSvgToClipArt(Svg("<rect width=\"1\" height=\"1\" fill=\"red\"/>"
                                        "<rect x=\"3\" width=\"1\" height=\"1\" fill=\"blue\"/>"),
                                    pieces, SvgPictureKind::kArtSet, artSet, error))
        << error;
    EXPECT_EQ(names(artSet.Words()), (std::vector<std::string>{"Color 16712680- 255.0.0", "Color 1255- 0.0.255"}));
}

TEST(SvgClipArt, RefusesWhatItCannotConvertAndSaysWhy) {
    struct Case {
        std::string fSvg;
        const char* fMessage;
    };
    std::string deep = "<svg viewBox=\"0 0 1 1\">";
    for (int k = 0; k < 300; ++k) deep += "<g>";
    for (int k = 0; k < 300; ++k) deep += "</g>";
    deep += "</svg>";
    const std::vector<Case> cases = {
        {Svg("<path d=\"M0 0L5 5Z\" fill-rule=\"evenodd\"/>"), "line 3: fill-rule evenodd"},
        {Svg("<g opacity=\"0.5\"><rect width=\"1\" height=\"1\"/></g>"), "opacity below 1"},
        {Svg("<rect width=\"1\" height=\"1\" style=\"fill-opacity:.2\"/>"), "fill-opacity below 1"},
        {Svg("<rect width=\"1\" height=\"1\" clip-path=\"url(#c)\"/>"), "clip-path"},
        {Svg("<rect width=\"1\" height=\"1\" mask=\"url(#m)\"/>"), "mask"},
        {Svg("<rect width=\"1\" height=\"1\" filter=\"url(#f)\"/>"), "filter"},
        {Svg("<path d=\"M0 0L5 5\" stroke=\"red\" stroke-dasharray=\"1 1\"/>"), "dashed"},
        {Svg("<text>Hi</text>"), "<text> cannot be converted"},
        {Svg("<use href=\"#a\"/>"), "<use>"},
        {Svg("<image href=\"a.png\"/>"), "<image>"},
        {Svg("<style>rect{fill:red}</style>"), "style sheets"},
        {Svg("<svg><rect width=\"1\" height=\"1\"/></svg>"), "nested <svg>"},
        {Svg("<rect width=\"1\" height=\"1\" fill=\"url(#nothing)\"/>"), "#nothing is not defined"},
        {Svg("<rect width=\"1\" height=\"1\" fill=\"url(#r)\"/><rect id=\"r\" width=\"1\" height=\"1\"/>"),
         "is a <rect>"},
        {Svg("<rect width=\"1\" height=\"1\" fill=\"chartreuse-ish\"/>"), "colour \"chartreuse-ish\""},
        {Svg("<rect width=\"1\" height=\"1\" fill=\"currentColor\"/>"), "currentColor"},
        {Svg("<rect width=\"1em\" height=\"1\"/>"), "not in user units"},
        {Svg("<rect width=\"-1\" height=\"1\"/>"), "negative size"},
        {Svg("<circle r=\"-1\"/>"), "negative radius"},
        {Svg("<path d=\"M0 0L5\"/>"), "a number was expected in a line"},
        {Svg("<path d=\"L5 5\"/>"), "does not start with a move"},
        {Svg("<path d=\"5 5\"/>"), "does not start with a command"},
        {Svg("<path d=\"M0 0X5 5\"/>"), "unknown path command 'X'"},
        {Svg("<path d=\"M0 0A1 1 0 2 0 5 5\"/>"), "arc flag"},
        {Svg("<path d=\"M0 0Z 5 5\"/>"), "numbers after a close"},
        {Svg("<path d=\"M0 0L1e300 0\"/>"), "out of range"},
        {Svg("<rect width=\"1\" height=\"1\" transform=\"spin(3)\"/>"), "unknown transform spin"},
        {Svg("<rect width=\"1\" height=\"1\" transform=\"scale(1e8)\"/>"), "too far outside"},
        {Svg("<rect width=\"1\" height=\"1\" stroke-linejoin=\"arcs\" stroke=\"red\"/>"), "stroke-linejoin arcs"},
        {Svg("<defs><linearGradient id=\"g\"/></defs><rect width=\"1\" height=\"1\" fill=\"url(#g)\"/>"), "no stops"},
        {Svg("<defs><linearGradient id=\"g\"><stop stop-opacity=\"0\"/></linearGradient></defs>"
             "<rect width=\"1\" height=\"1\" fill=\"url(#g)\"/>"),
         "wholly transparent"},
        {Svg(""), "paints nothing"},
        {Svg("<path d=\"M1 1M2 2\"/><polyline points=\"1 1\"/>"), "paints nothing"},
        {Svg("<path d=\"M1 1C1e9 0 -1e9 0 2 2\" transform=\"scale(1e5)\"/>"), "too far outside"},
        {Svg("<g transform=\"scale(1e9)\"><g transform=\"scale(1e9)\"><g transform=\"scale(1e9)\">"
             "<g transform=\"scale(1e9)\"><g transform=\"scale(1e9)\"><rect width=\"1\" height=\"1\" "
             "transform=\"scale(1e-9)\"/></g></g></g></g></g>"),
         "too far outside"},
        {"<svg viewBox=\"0 0 1 1\"><g>", "element <g> is not closed"},
        {Svg("<g>"), "</svg> does not close <g>"},
        {Svg("<g></rect>"), "does not close <g>"},
        {Svg("<rect width=1/>"), "no quoted value"},
        {Svg("<rect width=\"1\" height=\"1\" fill=\"&bogus;\"/>"), "unknown character reference"},
        {"<!DOCTYPE svg [<!ENTITY a \"b\">]><svg/>", "doctype with its own declarations"},
        {"<html/>", "not <svg>"},
        {"", "no root element"},
        {"<svg viewBox=\"0 0 0 10\"/>", "box is empty"},
        {"<svg><rect/></svg>", "neither viewBox nor size"},
        {deep, "nested too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fSvg);
        const std::string error = Refusal(c.fSvg);
        EXPECT_NE(error.find(c.fMessage), std::string::npos) << error;
    }
}

} // namespace

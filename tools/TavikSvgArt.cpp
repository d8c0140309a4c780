/*
 * Turns the instruction words of a clip-art drawing into flat polygons and polylines. Flattener
 * reads the words in order through WordCursor, keeps the current colours and width in a Paint, and
 * gathers Figures whose curves are cut into short segments as they arrive. A painting instruction
 * uses up the gathered figures and appends shapes to the caller's Picture, so shapes follow
 * painting order. Starting from SVG, the picture is first converted into a ClipArtWriter, whose
 * words then take the same path.
 */
#include "tools/TavikSvgArt.h"

#include "tools/ClipArtWriter.h"
#include "tools/SvgClipArt.h"

#include <algorithm>
#include <cmath>

namespace tavikart {

namespace {

using Op = ClipArtWriter::Opcode;

// Reads words with their count checked.
class WordCursor {
public:
    // Keeps a reference, so the words must outlive the cursor.
    explicit WordCursor(const std::vector<int32_t>& words) : fWords(words) {}
    bool AtEnd() const { return fAt >= fWords.size(); }
    bool Take(int32_t& value) {
        if (fAt >= fWords.size()) return false;
        value = fWords[fAt++];
        return true;
    }
    bool Skip(size_t n) {
        // fAt never passes the size, so the subtraction cannot wrap; comparing with what is left
        // also avoids an overflow of fAt + n.
        if (n > fWords.size() - fAt) return false;
        fAt += n;
        return true;
    }
    bool TakePoint(Point& p) { return Take(p.x) && Take(p.y); }

private:
    const std::vector<int32_t>& fWords;
    size_t fAt = 0;
};

// The paint state that kSave and kRestore stack; figures are not part of it. A drawing that sets
// nothing paints black with width 1.
struct Paint {
    uint8_t fill[3] = {};
    uint8_t stroke[3] = {};
    int32_t width = 1;
};

// Red sits in the lowest byte: the word 0x336699 gives red 0x99, green 0x66, blue 0x33.
void SetColour(uint8_t rgb[3], int32_t word) {
    rgb[0] = static_cast<uint8_t>(word & 0xFF);
    rgb[1] = static_cast<uint8_t>((word >> 8) & 0xFF);
    rgb[2] = static_cast<uint8_t>((word >> 16) & 0xFF);
}

// Created by kMoveTo with its first point, so points is not empty while segments are added.
struct Figure {
    std::vector<Point> points;
    bool closed = false;
};

void AddPoint(std::vector<Point>& points, double x, double y) {
    const Point p{static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
    // Neighbours that round to the same art unit are kept once, so tiny segments add no repeated
    // points.
    if (points.empty() || !(points.back() == p)) points.push_back(p);
}

// Flattens the cubic from p0 by recursive halving until its control points
// lie within kFlatness of the chord.
void AddCubic(std::vector<Point>& points, double x0, double y0, double x1, double y1, double x2, double y2,
              double x3, double y3, int depth) {
    const double dx = x3 - x0;
    const double dy = y3 - y0;
    const double length = std::hypot(dx, dy);
    auto distance = [&](double x, double y) {
        // When the curve ends where it starts, the chord has no direction, so the distance to the
        // start point is used; a loop is then still split.
        if (length < 1e-9) return std::hypot(x - x0, y - y0);
        return std::fabs((x - x0) * dy - (y - y0) * dx) / length;
    };
    // The depth limit bounds one cubic to 4096 segments. Only the end point is added, because the
    // start is already in the list.
    if (depth >= 12 || std::max(distance(x1, y1), distance(x2, y2)) <= kFlatness) {
        AddPoint(points, x3, y3);
        return;
    }
    // Halving by midpoints: (0,0) (0,100) (100,100) (100,0) has control points 100 from its chord
    // and splits at (50,75). The halves stay in doubles, so rounding in AddPoint does not build up
    // from level to level.
    const double ax = (x0 + x1) / 2, ay = (y0 + y1) / 2;
    const double bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
    const double cx = (x2 + x3) / 2, cy = (y2 + y3) / 2;
    const double abx = (ax + bx) / 2, aby = (ay + by) / 2;
    const double bcx = (bx + cx) / 2, bcy = (by + cy) / 2;
    const double mx = (abx + bcx) / 2, my = (aby + bcy) / 2;
    AddCubic(points, x0, y0, ax, ay, abx, aby, mx, my, depth + 1);
    AddCubic(points, mx, my, bcx, bcy, cx, cy, x3, y3, depth + 1);
}

class Flattener {
public:
    explicit Flattener(Picture& picture) : fPicture(picture) {}

    // Succeeds only on reaching kEnd; words after it are not read. Shapes added before a failure
    // stay in the picture.
    bool Run(const std::vector<int32_t>& words, std::string& error) {
        WordCursor in(words);
        std::vector<Paint> saved;
        while (!in.AtEnd()) {
            int32_t op = 0;
            int32_t v = 0;
            in.Take(op);
            bool ok = true;
            switch (op) {
            // Instructions without effect on the shapes must still have their operands consumed
            // exactly, or the next operand would be read as an instruction.
            case Op::kBeginLayer:
            case Op::kEndLayer:
            case Op::kReserved: break;
            case Op::kLayerName: ok = SkipString(in); break;
            case Op::kColorLayer: ok = in.Skip(1) && SkipString(in); break;
            case Op::kArtBox: ok = in.Skip(4); break;
            case Op::kStrokeColor:
                ok = in.Take(v);
                SetColour(fPaint.stroke, v);
                break;
            case Op::kFillColor:
                ok = in.Take(v);
                SetColour(fPaint.fill, v);
                break;
            case Op::kLineWidth:
                // Zero is accepted and makes later strokes draw nothing; a negative width is
                // malformed.
                ok = in.Take(v) && v >= 0;
                fPaint.width = v;
                break;
            case Op::kLineJoin:
            case Op::kLineCap: ok = in.Skip(1); break;
            case Op::kSave: saved.push_back(fPaint); break;
            case Op::kRestore:
                ok = !saved.empty();
                if (ok) {
                    fPaint = saved.back();
                    saved.pop_back();
                }
                break;
            case Op::kMoveTo: {
                Point p;
                ok = in.TakePoint(p);
                fFigures.push_back(Figure{{p}, false});
                break;
            }
            case Op::kLineTo:
            case Op::kCurveTo: ok = Segments(in, op == Op::kCurveTo); break;
            case Op::kClosePath:
                ok = !fFigures.empty();
                if (ok) fFigures.back().closed = true;
                break;
            case Op::kFill: ok = Emit(true, false, error); break;
            case Op::kStroke: ok = Emit(false, true, error); break;
            case Op::kFillAndStroke: ok = Emit(true, true, error); break;
            case Op::kEndPath: fFigures.clear(); break;
            case Op::kEnd: return true;
            default: ok = false; break;
            }
            if (!ok) {
                // A message already set by Add is more exact and is kept.
                if (error.empty()) error = "a malformed drawing (instruction " + std::to_string(op) + ")";
                return false;
            }
        }
        error = "a drawing without its end";
        return false;
    }

private:
    static bool SkipString(WordCursor& in) {
        int32_t n = 0;
        // A string is its length, then that many words. A negative length is refused before the
        // cast, which would make it huge.
        return in.Take(n) && n >= 0 && in.Skip(static_cast<size_t>(n));
    }

    bool Segments(WordCursor& in, bool curves) {
        int32_t count = 0;
        // The count is in points, not words: a curve count of 6 is two cubics, 12 words.
        if (!in.Take(count) || count <= 0 || fFigures.empty() || (curves && count % 3 != 0)) return false;
        std::vector<Point>& points = fFigures.back().points;
        if (!curves) {
            for (int32_t i = 0; i < count; ++i) {
                Point p;
                if (!in.TakePoint(p)) return false;
                AddPoint(points, p.x, p.y);
            }
            return true;
        }
        for (int32_t i = 0; i < count; i += 3) {
            Point c[3];
            for (Point& p : c) {
                if (!in.TakePoint(p)) return false;
            }
            // Each cubic starts where the previous segment ended; only its two control points and
            // end are stored.
            const Point from = points.back();
            AddCubic(points, from.x, from.y, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, 0);
        }
        return true;
    }

    bool Add(Shape shape, std::string& error) {
        // Checked on the finished shape, so joining points and a repeated closing point count too.
        if (shape.points.size() > kMaxShapePoints) {
            error = "a shape of " + std::to_string(shape.points.size()) + " points passes " +
                    std::to_string(kMaxShapePoints);
            return false;
        }
        fPicture.shapes.push_back(std::move(shape));
        return true;
    }

    bool Emit(bool fill, bool stroke, std::string& error) {
        std::vector<Figure> figures;
        // Painting takes the path away, so the next one starts without old figures. Fill and
        // stroke of one instruction share this local copy.
        figures.swap(fFigures);
        if (fill) {
            Shape polygon;
            std::copy(fPaint.fill, fPaint.fill + 3, polygon.rgb);
            Point start;
            bool first = true;
            for (const Figure& f : figures) {
                // Fewer than three points enclose no area. The closed flag is not consulted, since
                // a polygon closes itself.
                if (f.points.size() < 3) continue;
                if (first) {
                    start = f.points.front();
                    polygon.points = f.points;
                    first = false;
                    continue;
                }
                // Out to this figure, round it, back to its start and to the
                // first figure's start.
                polygon.points.push_back(start);
                // Two figures of four points give 4 + 1 + 4 + 1 = 10 points; the polygon's own
                // closing side leads from the last back to the start.
                polygon.points.insert(polygon.points.end(), f.points.begin(), f.points.end());
                polygon.points.push_back(f.points.front());
            }
            if (polygon.points.size() >= 3 && !Add(std::move(polygon), error)) return false;
        }
        // Strokes follow the fill as separate polylines, so they come later in the shape order.
        if (stroke && fPaint.width > 0) {
            for (const Figure& f : figures) {
                Shape line;
                line.kind = Shape::kPolyline;
                std::copy(fPaint.stroke, fPaint.stroke + 3, line.rgb);
                line.width = fPaint.width;
                line.points = f.points;
                // A closed triangle becomes four points, which draws its third side.
                if (f.closed && line.points.size() > 2) line.points.push_back(line.points.front());
                if (line.points.size() >= 2 && !Add(std::move(line), error)) return false;
            }
        }
        return true;
    }

    Picture& fPicture;
    Paint fPaint;
    // The figures since the last painting instruction or kEndPath.
    std::vector<Figure> fFigures;
};

} // namespace

bool FlattenDrawing(const std::vector<int32_t>& words, Picture& picture, std::string& error) {
    // A new Flattener for each drawing, so no paint or figures carry over from an earlier one.
    return Flattener(picture).Run(words, error);
}

bool ShapesFromSvg(std::string_view svg, Picture& picture, std::string& error) {
    ClipArtWriter writer;
    // A failed conversion returns before the picture is touched.
    if (!ConvertSvgToClipArt(svg, writer, error)) return false;
    return FlattenDrawing(writer.Words(), picture, error);
}

} // namespace tavikart

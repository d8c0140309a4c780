// Speed of edition Tavik's vector clip art (tavik/clipart/CGMDrawer.h): every
// picture of the sample disc's GRELVEC.VEC parsed and drawn, fitted and
// upright, onto a 640 x 480 32-bit pixel image through a drawing context
// (`TavikClipArt/drawer`: a measuring pass, then the drawing pass, as every
// CGMDrawer::Draw), beside the same shapes drawn directly through the
// platform's drawing context (`TavikClipArt/painter`): read, mapped as the
// drawer maps them and recorded once before timing, then only replayed (the
// same brushes, pens, polygons and polylines). The difference is what
// parsing twice, mapping and the drawer's bookkeeping cost over painting.
//
// Before anything is timed both ways draw every picture into their own image
// and must give the same pixels; the program stops with a message and a
// non-zero status otherwise. It reads the Tavik disc from the build folder.
//
// One thread.

#include "tavik/clipart/CGMDrawer.h"
#include "tavik/clipart/VectorFile.h"

#include "foundation/UUPath.h"
#include "platform/DrawContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace tavik;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// One primitive as the drawer paints it.
struct Call {
    bool fPolygon = false;
    bool fFill = false;
    plat::ColourValue fFillColour = 0;
    int32_t fWidth = 0; // pen width; 0: no outline
    plat::ColourValue fPenColour = 0;
    int32_t fFirst = 0; // the points fFirst .. fFirst + fCount - 1 of the recording
    int32_t fCount = 0;
};

struct Recording {
    std::vector<Call> fCalls;
    std::vector<plat::Point> fPoints;
};

plat::ColourValue Colour(CGMColour c) { return plat::RgbColour(c.red, c.green, c.blue); }

// Records one picture's primitives mapped into the box as the drawer maps a
// fitted, upright, unturned picture whose box holds the clip box.
class Recorder : public CGMReader {
public:
    Recorder(Recording& out, const CGMExtent& bounds, const plat::Box& box) : fOut(out), fBounds(bounds) {
        const int32_t ew = Span(bounds.x1, bounds.x2);
        const int32_t eh = Span(bounds.y1, bounds.y2);
        const double s = std::min(double(box.Width()) / ew, double(box.Height()) / eh);
        const auto w = static_cast<int32_t>(std::lround(s * ew));
        const auto h = static_cast<int32_t>(std::lround(s * eh));
        fLeft = box.left + (box.Width() - w) / 2;
        fTop = box.top + (box.Height() - h) / 2;
        fScaleX = double(w) / ew;
        fScaleY = double(h) / eh;
        fCentreY = bounds.y1 + static_cast<uint16_t>(bounds.y2 - bounds.y1) / 2;
    }

protected:
    void DrawPolygon(CGMColour fillColour, int16_t transparency, CGMColour outlineColour, CGMColour,
                     int16_t fillParameter, int16_t edgeWidth, int16_t, const CGMPointList& points) override {
        Call call{true, fillParameter != 0 && transparency != 0, Colour(fillColour), Width(edgeWidth),
                  Colour(outlineColour)};
        Add(call, points);
    }
    void DrawPolyline(CGMColour lineColour, int16_t, CGMColour, int16_t lineWidth, int16_t,
                      const CGMPointList& points) override {
        Call call{false, false, 0, Width(lineWidth), Colour(lineColour)};
        Add(call, points);
    }

private:
    static int32_t Span(int16_t low, int16_t high) { return std::max<int32_t>(1, static_cast<uint16_t>(high - low)); }
    int32_t Width(int16_t width) const {
        if (width == 0) return 0;
        return std::min(std::max(1, static_cast<int32_t>(std::trunc(width * fScaleX + 0.5))), plat::kMaxPenWidth);
    }
    void Add(Call call, const CGMPointList& points) {
        call.fFirst = static_cast<int32_t>(fOut.fPoints.size());
        call.fCount = points.count;
        for (int32_t i = 0; i < points.count; ++i) {
            const double y = 2.0 * fCentreY - points.points[i].y; // the y axis points up
            fOut.fPoints.push_back(
                plat::Point{static_cast<int32_t>(std::lround(fScaleX * (points.points[i].x - fBounds.x1))) + fLeft,
                            static_cast<int32_t>(std::lround(fScaleY * (y - fBounds.y1))) + fTop});
        }
        fOut.fCalls.push_back(call);
    }

    Recording& fOut;
    CGMExtent fBounds;
    int32_t fLeft = 0;
    int32_t fTop = 0;
    double fScaleX = 1;
    double fScaleY = 1;
    int32_t fCentreY = 0;
};

// Replays the recording as the drawer paints.
void Replay(plat::DrawContext& dc, const Recording& r) {
    for (const Call& c : r.fCalls) {
        const plat::Point* points = r.fPoints.data() + c.fFirst;
        if (c.fPolygon && c.fFill) {
            const plat::Brush oldBrush = dc.SetBrush(plat::Brush{plat::BrushKind::kSolid, c.fFillColour});
            const plat::Pen oldPen = dc.SetPen(plat::Pen{plat::PenKind::kNull});
            dc.Polygon(points, c.fCount);
            dc.SetPen(oldPen);
            dc.SetBrush(oldBrush);
        }
        if (c.fWidth != 0) {
            const plat::Pen old = dc.SetPen(plat::Pen{plat::PenKind::kSolid, c.fWidth, c.fPenColour});
            dc.Polyline(points, c.fCount);
            dc.SetPen(old);
        }
    }
}

struct Image {
    Image() : fPixels(size_t{kWidth} * kHeight * 4, 0xFF) {
        fDC = plat::DrawContext::ForPixels(plat::PixelImage{fPixels.data(), kWidth, kHeight, kWidth * 4, 32});
    }
    std::vector<uint8_t> fPixels;
    std::unique_ptr<plat::DrawContext> fDC;
};

struct Setup {
    std::vector<std::vector<uint8_t>> fMetafiles;
    Recording fRecording;
    Image fImage;
};

Setup& TheSetup() {
    static Setup sSetup;
    return sSetup;
}

const plat::Box kBox{0, 0, kWidth, kHeight};

bool DrawAll(plat::DrawContext& dc, const std::vector<std::vector<uint8_t>>& metafiles) {
    bool all = true;
    for (const auto& m : metafiles) {
        CGMDrawer drawer(&dc);
        all = drawer.Draw(m.data(), m.size(), kBox, MMShortBox{0, 0, kWidth, kHeight}, false, false, 0, false,
                          false) &&
              all;
    }
    return all;
}

void RunDrawer(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        DrawAll(*s.fImage.fDC, s.fMetafiles);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void RunPainter(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        Replay(*s.fImage.fDC, s.fRecording);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    VectorFile file(UUDirectory(PC_TAVIK_DISC_FOLDER "/"), "GRELVEC.VEC");
    if (!file.IsOpen() || file.Count() == 0) {
        std::fprintf(stderr, "bench_tavik_clipart: no vector file %s/GRELVEC.VEC\n", PC_TAVIK_DISC_FOLDER);
        return 1;
    }
    Setup& s = TheSetup();
    size_t bytes = 0;
    for (int32_t i = 0; i < file.Count(); ++i) {
        size_t length = 0;
        const uint8_t* data = file.Picture(i, length);
        CGMParser parser;
        if (data == nullptr || !parser.Parse(data, length)) {
            std::fprintf(stderr, "bench_tavik_clipart: picture %d cannot be read\n", i);
            return 1;
        }
        s.fMetafiles.emplace_back(data, data + length);
        Recorder recorder(s.fRecording, parser.Bounds(), kBox);
        recorder.Read(data, length);
        bytes += length;
    }
    if (!s.fImage.fDC) {
        std::fprintf(stderr, "bench_tavik_clipart: no drawing context\n");
        return 1;
    }
    std::printf("bench_tavik_clipart: %zu pictures, %zu bytes, %zu primitives, %zu points\n", s.fMetafiles.size(),
                bytes, s.fRecording.fCalls.size(), s.fRecording.fPoints.size());

    // Both ways must draw the same pixels.
    Image drawn;
    Image painted;
    if (!drawn.fDC || !painted.fDC || !DrawAll(*drawn.fDC, s.fMetafiles)) {
        std::fprintf(stderr, "bench_tavik_clipart: the drawer fails\n");
        return 1;
    }
    Replay(*painted.fDC, s.fRecording);
    drawn.fDC.reset();
    painted.fDC.reset();
    if (drawn.fPixels != painted.fPixels) {
        std::fprintf(stderr, "bench_tavik_clipart: the drawer and the direct drawing differ\n");
        return 1;
    }

    benchmark::RegisterBenchmark("TavikClipArt/drawer", RunDrawer);
    benchmark::RegisterBenchmark("TavikClipArt/painter", RunPainter);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

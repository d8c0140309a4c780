// Speed of vector clip art (project/AIDrawer.h): the largest clip-art piece
// of the sample disc's content pack parsed and drawn onto a whole 800 x 600
// 32-bit offscreen surface (`AIDrawArt`, as every user draws art), beside
// the same paths drawn directly through the platform's drawing context:
// mapped, clamped and recorded once before timing, then only replayed
// (begin path, move, lines, curves, close, stroke or fill with the same pens
// and brushes). The difference is what parsing, mapping and the drawer's
// bookkeeping cost over the painting itself.
//
// Before anything is timed both ways draw the piece into their own surface
// and must give the same pixels; the program stops with a message and a
// non-zero status otherwise. It reads the sample disc from the build folder.
//
// `ClipArt/layers/<n>`: a drawing of n named layers (one small filled box
// each), as an asset meets it: its info grabbed, every third layer switched
// off by name, and the drawing drawn with the info onto the same surface,
// which looks every layer up by its name. The counter `layers` is layers per
// second; with lookups through the info's index it stays about the same
// from 1000 to 8000 layers. Before timing, a switched-off layer must stay
// unpainted and a switched-on one painted.
//
// One thread.

#include "engine/MMBlobFile.h"
#include "engine/MMSurface.h"
#include "foundation/UUPath.h"
#include "platform/DrawContext.h"
#include "project/AIDrawer.h"
#include "project/tests/AIWordStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const UUBox kStage(0, 0, 800, 600);

// One call of the drawing context.
struct DrawCall {
    enum Kind { kBeginPath, kMoveTo, kLineTo, kBezierTo, kClose, kEndPath, kStroke, kFill, kFillAndStroke } fKind;
    plat::Point fPoint{};
    int32_t fFirst = 0; // kBezierTo: the points fFirst .. fFirst + fCount - 1 of the recording
    int32_t fCount = 0;
    plat::Pen fPen{};
    plat::Brush fBrush{};
};

// Maps and records a drawing's paths as the drawer paints them: without an
// info, onto the target box, unturned.
class Recorder : public AIParser {
public:
    Recorder(const AIWords& words, const UUBox& target) : AIParser(words), fTarget(target) {}

    std::vector<DrawCall> fCalls;
    std::vector<plat::Point> fPoints;

    bool ArtBox(const UUBox& box) override {
        if (!fMapping) fMapping.emplace(box, fTarget, 0, false, false);
        return true;
    }
    bool StrokeColor(const MMRGB& c) override {
        fStroke = plat::RgbColour(c.fRed, c.fGreen, c.fBlue);
        return true;
    }
    bool FillColor(const MMRGB& c) override {
        fFillColour = plat::RgbColour(c.fRed, c.fGreen, c.fBlue);
        return true;
    }
    bool MoveTo(const UUPoint& p) override {
        if (!fMapping) return true;
        if (!fOpen) Add(DrawCall{DrawCall::kBeginPath});
        fOpen = true;
        DrawCall step{DrawCall::kMoveTo};
        step.fPoint = Mapped(p);
        Add(step);
        return true;
    }
    bool LineTo(const AIPoints& points) override {
        if (!fMapping || !fOpen) return true;
        for (int32_t i = 0; i < points.Count(); ++i) {
            DrawCall step{DrawCall::kLineTo};
            step.fPoint = Mapped(points.At(i));
            Add(step);
        }
        return true;
    }
    bool CurveTo(const AIPoints& points) override {
        if (!fMapping || !fOpen) return true;
        DrawCall step{DrawCall::kBezierTo};
        step.fFirst = static_cast<int32_t>(fPoints.size());
        step.fCount = points.Count();
        for (int32_t i = 0; i < points.Count(); ++i) fPoints.push_back(Mapped(points.At(i)));
        Add(step);
        return true;
    }
    bool ClosePath() override {
        if (fOpen) Add(DrawCall{DrawCall::kClose});
        return true;
    }
    bool Stroke() override { return Paint(DrawCall::kStroke); }
    bool Fill() override { return Paint(DrawCall::kFill); }
    bool FillAndStroke() override { return Paint(DrawCall::kFillAndStroke); }
    bool EndPath() override {
        if (fOpen) Add(DrawCall{DrawCall::kEndPath});
        fOpen = false;
        return true;
    }
    bool LineJoin(int32_t n) override {
        if (n >= 0 && n <= 2) fJoin = n;
        return true;
    }
    bool LineCap(int32_t n) override {
        if (n >= 0 && n <= 2) fCap = n;
        return true;
    }
    bool LineWidth(int32_t w) override {
        if (!fMapping) return true;
        const UUDelta d = fMapping->MapDelta(UUDelta(w, w));
        fWidth = std::min(std::max(std::abs(d.fDx), std::abs(d.fDy)), plat::kMaxPenWidth);
        return true;
    }
    bool Save() override { return Unsupported(); }
    bool Restore() override { return Unsupported(); }

    bool fSupported = true;

private:
    bool Unsupported() {
        fSupported = false;
        return true;
    }
    plat::Point Mapped(const UUPoint& p) const {
        const UUPoint m = fMapping->MapPoint(p);
        return plat::Point{std::clamp(m.fX, -AIDrawer::kCoordinateLimit, AIDrawer::kCoordinateLimit),
                           std::clamp(m.fY, -AIDrawer::kCoordinateLimit, AIDrawer::kCoordinateLimit)};
    }
    void Add(const DrawCall& step) { fCalls.push_back(step); }
    bool Paint(DrawCall::Kind kind) {
        if (!fOpen) return true;
        fOpen = false;
        Add(DrawCall{DrawCall::kEndPath});
        DrawCall step{kind};
        step.fPen = plat::Pen{plat::PenKind::kGeometric, fWidth, fStroke,
                              fCap == 1   ? plat::LineCap::kRound
                              : fCap == 2 ? plat::LineCap::kSquare
                                          : plat::LineCap::kFlat,
                              fJoin == 1   ? plat::LineJoin::kRound
                              : fJoin == 2 ? plat::LineJoin::kBevel
                                           : plat::LineJoin::kMiter};
        step.fBrush = plat::Brush{plat::BrushKind::kSolid, fFillColour};
        Add(step);
        return true;
    }

    UUBox fTarget;
    std::optional<BoxMapping> fMapping;
    bool fOpen = false;
    plat::ColourValue fStroke = 0;
    plat::ColourValue fFillColour = 0;
    int32_t fJoin = 0;
    int32_t fCap = 0;
    int32_t fWidth = 1;
};

// Replays the recording: what drawing the paths costs by itself.
void Replay(plat::DrawContext& dc, const Recorder& r) {
    dc.SaveState();
    dc.SetFillMode(plat::FillMode::kWinding);
    dc.SetPen(plat::Pen{plat::PenKind::kNull});
    dc.SetBrush(plat::Brush{plat::BrushKind::kNull});
    for (const DrawCall& s : r.fCalls) {
        switch (s.fKind) {
        case DrawCall::kBeginPath: dc.BeginPath(); break;
        case DrawCall::kMoveTo: dc.MoveTo(s.fPoint); break;
        case DrawCall::kLineTo: dc.LineTo(s.fPoint); break;
        case DrawCall::kBezierTo: dc.PolyBezierTo(r.fPoints.data() + s.fFirst, s.fCount); break;
        case DrawCall::kClose: dc.CloseFigure(); break;
        case DrawCall::kEndPath: dc.EndPath(); break;
        case DrawCall::kStroke: {
            const plat::Pen old = dc.SetPen(s.fPen);
            dc.StrokePath();
            dc.SetPen(old);
            break;
        }
        case DrawCall::kFill: {
            const plat::Brush old = dc.SetBrush(s.fBrush);
            dc.FillPath();
            dc.SetBrush(old);
            break;
        }
        case DrawCall::kFillAndStroke: {
            const plat::Pen oldPen = dc.SetPen(s.fPen);
            const plat::Brush oldBrush = dc.SetBrush(s.fBrush);
            dc.StrokeAndFillPath();
            dc.SetBrush(oldBrush);
            dc.SetPen(oldPen);
            break;
        }
        }
    }
    dc.RestoreState();
}

struct Setup {
    std::unique_ptr<AIBlob> fBlob;
    std::unique_ptr<Recorder> fRecording;
    UUOwned<WinMMOffscreenSurface> fSurface;
};

Setup& TheSetup() {
    static Setup sSetup;
    return sSetup;
}

void Clear(MMSurface& surface) { surface.FillBox(kStage, MMColor::MMColorFromRGB(255, 255, 255)); }

void RunDrawer(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        AIDrawArt(s.fBlob->Words(), *s.fSurface, kStage, 0, false, false, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 800 * 600 * 4);
}

void RunPainter(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        MMSurfaceUse use(*s.fSurface);
        Replay(*s.fSurface->DC(), *s.fRecording);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 800 * 600 * 4);
}

// The drawing of many layers: its words, and the names of the layers that
// are switched off.
struct ManyLayers {
    static constexpr int32_t kColumns = 100;
    explicit ManyLayers(int32_t n) {
        fStream.ManyLayers(n, kColumns, aitest::WordStream::Colour(255, 0, 0));
        fWords = fStream.Words();
        for (int32_t k = 0; k < n; k += 3) fOff.push_back(aitest::WordStream::LayerNameOf(k));
    }
    // Grabs the info, switches the layers off and draws, as an asset does.
    bool Draw(MMSurface& surface) const {
        const std::unique_ptr<AIInfo> info = GrabAIInfo(fWords, true);
        if (!info) return false;
        for (const std::string& name : fOff) info->SetLayerEnabled(name.c_str(), false);
        AIDrawArt(fWords, surface, kStage, 0, false, false, info.get());
        return true;
    }
    aitest::WordStream fStream;
    AIWords fWords;
    std::vector<std::string> fOff;
};

void RunManyLayers(benchmark::State& state) {
    Setup& s = TheSetup();
    const ManyLayers layers(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        layers.Draw(*s.fSurface);
        benchmark::ClobberMemory();
    }
    state.counters["layers"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}

std::vector<uint8_t> Pixels(MMSurface& surface) {
    MMBitmap bitmap;
    std::vector<uint8_t> pixels;
    if (!surface.GetBitmap(bitmap)) return pixels;
    for (int32_t y = 0; y < 600; ++y) {
        const uint8_t* row = bitmap.PixelAddress(0, y);
        pixels.insert(pixels.end(), row, row + 800 * 4);
    }
    return pixels;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    MMBlobLoader* loader = MMBlobLoader::Open(UUDirectory(PC_DISC_FOLDER "/Content/Basics/"), "Basics.mmb", true);
    if (loader == nullptr) {
        std::fprintf(stderr, "bench_clipart: no sample clip art in %s/Content/Basics/Basics.mmb\n", PC_DISC_FOLDER);
        return 1;
    }
    int32_t largest = 0;
    for (int32_t i = 1; i < loader->EntryCount(); ++i)
        if (loader->EntrySize(i) > loader->EntrySize(largest)) largest = i;
    Setup& s = TheSetup();
    s.fBlob = std::make_unique<AIBlob>(MMBlobIDOf(loader, largest));
    MMPalette256 palette{};
    s.fSurface = MMMakeOffscreenSurface(32, kStage, palette);
    if (!s.fBlob->IsLoaded() || !s.fSurface.IsSet()) {
        std::fprintf(stderr, "bench_clipart: the piece or the surface cannot be had\n");
        return 1;
    }
    s.fRecording = std::make_unique<Recorder>(s.fBlob->Words(), kStage);
    if (!s.fRecording->Parse() || !s.fRecording->fSupported) {
        std::fprintf(stderr, "bench_clipart: the piece does not record\n");
        return 1;
    }
    std::printf("bench_clipart: %s, %d words, %zu drawing calls\n", loader->File().SubfileName(largest),
                s.fBlob->Words().fCount, s.fRecording->fCalls.size());

    // Both ways must draw the same pixels.
    Clear(*s.fSurface);
    AIDrawArt(s.fBlob->Words(), *s.fSurface, kStage, 0, false, false, nullptr);
    const std::vector<uint8_t> drawn = Pixels(*s.fSurface);
    Clear(*s.fSurface);
    {
        MMSurfaceUse use(*s.fSurface);
        Replay(*s.fSurface->DC(), *s.fRecording);
    }
    if (drawn.empty() || drawn != Pixels(*s.fSurface)) {
        std::fprintf(stderr, "bench_clipart: the drawer and the direct drawing differ\n");
        return 1;
    }

    // Layer 0 is off, layer 1 on; each lies in the top row, 4 pixels wide.
    for (int32_t n : {1000, 8000}) {
        Clear(*s.fSurface);
        if (!ManyLayers(n).Draw(*s.fSurface)) {
            std::fprintf(stderr, "bench_clipart: the drawing of %d layers does not parse\n", n);
            return 1;
        }
        const std::vector<uint8_t> pixels = Pixels(*s.fSurface);
        const auto red = [&pixels](int32_t x, int32_t y) { return pixels[(static_cast<size_t>(y) * 800 + x) * 4 + 2]; };
        const auto green = [&pixels](int32_t x, int32_t y) { return pixels[(static_cast<size_t>(y) * 800 + x) * 4 + 1]; };
        if (pixels.empty() || green(2, 2) != 255 || red(10, 2) != 255 || green(10, 2) != 0) {
            std::fprintf(stderr, "bench_clipart: the drawing of %d layers does not switch its layers\n", n);
            return 1;
        }
    }

    benchmark::RegisterBenchmark("ClipArt/drawer", RunDrawer);
    benchmark::RegisterBenchmark("ClipArt/painter", RunPainter);
    benchmark::RegisterBenchmark("ClipArt/layers", RunManyLayers)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s.fRecording.reset();
    s.fBlob.reset();
    s.fSurface = UUOwned<WinMMOffscreenSurface>();
    delete loader;
    return 0;
}

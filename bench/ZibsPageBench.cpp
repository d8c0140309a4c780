// Speed of edition Zibs' page drawing (zibs/pages/PageDrawing.cpp): a letter
// page of a dozen clip-art pieces of the sample disc (Zibs/Sample.mms, read
// from the build folder) drawn with `Pane::RenderFace` into a 32-bit
// surface at screen size (50 dots per inch, 425 x 550) and at print size
// (300 dots per inch, 2550 x 3300), beside the same paths drawn directly
// through the platform's drawing context: read from the leaves, mapped and
// recorded once before timing, then only replayed (begin path, move, lines,
// curves, end, fill or stroke with the same brushes and pens, each piece
// clipped to its box). The difference is what reading the leaves, mapping
// the points and the page's and assets' bookkeeping cost over the painting.
//
// Goal: the page at most 1.3 times the direct drawing at both sizes.
//
// Before anything is timed both ways draw the page into their own surface
// and must give the same pixels; the program stops with a message and a
// non-zero status otherwise. The pieces are stretched to their boxes (slot
// 2), so both ways map each picture onto exactly its box. One thread.

#include "engine/MMSurface.h"
#include "foundation/UUPath.h"
#include "platform/DrawContext.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/Pane.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr zibs::ScriptedLeafID kClipArtCatalog = 1500;
constexpr int32_t kPieces = 12;
const zibs::Box kPage(0, 0, 8500, 11000);

// One call of the drawing context.
struct DrawCall {
    enum Kind { kClip, kUnclip, kBegin, kMove, kLines, kBeziers, kFill, kStroke } fKind;
    int32_t fFirst = 0; // points of the recording
    int32_t fCount = 0;
    plat::Box fBox{};
    plat::ColourValue fColour = 0;
    plat::Pen fPen{};
};

[[noreturn]] void Stop(const char* why) {
    std::fprintf(stderr, "bench_zibs_page: %s\n", why);
    std::exit(1);
}

zibs::ScriptedLeafID Referenced(const zibs::LeafTable& table, int32_t row, int32_t unit) {
    const auto reference = static_cast<uint16_t>(table.ShortAt(row, unit));
    zibs::ScriptLoader* loader = zibs::ScriptLoader::Find(0);
    const int32_t index = reference == 0xFFFF || loader == nullptr ? -1 : loader->File().IndexOfReference(reference);
    return index < 0 ? zibs::kNoLeaf : zibs::MakeLeafID(0, static_cast<uint16_t>(index));
}

// Reads the pictures of the page's assets as the page draws them (from the
// last asset to the first) and records their calls in device pixels.
class Recording {
public:
    std::vector<DrawCall> fCalls;
    std::vector<plat::Point> fPoints;

    void Record(zibs::Pane& pane, const zibs::Box& target) {
        zibs::CentredBoxMapping page;
        page.SetSourceBox(pane.OuterBox());
        page.SetDestinationBox(target);
        for (int32_t i = pane.AssetCount() - 1; i >= 0; --i) {
            const auto* asset = dynamic_cast<const zibs::AIAsset*>(pane.AssetAt(i));
            zibs::Box box = asset->Box();
            page.MapBoxes(&box, &box, 1);
            fCalls.push_back(DrawCall{DrawCall::kClip, 0, 0, plat::Box{box.fLeft, box.fTop, box.fRight, box.fBottom}});
            RecordPicture(asset->Paths(), box);
            fCalls.push_back(DrawCall{DrawCall::kUnclip});
        }
    }

    void Replay(plat::DrawContext& dc) const {
        dc.SetFillMode(plat::FillMode::kWinding);
        for (const DrawCall& call : fCalls) {
            switch (call.fKind) {
            case DrawCall::kClip:
                dc.SaveState();
                dc.IntersectClipBox(call.fBox);
                break;
            case DrawCall::kUnclip: dc.RestoreState(); break;
            case DrawCall::kBegin: dc.BeginPath(); break;
            case DrawCall::kMove: dc.MoveTo(fPoints[static_cast<size_t>(call.fFirst)]); break;
            case DrawCall::kLines:
                for (int32_t k = 0; k < call.fCount; ++k) dc.LineTo(fPoints[static_cast<size_t>(call.fFirst + k)]);
                break;
            case DrawCall::kBeziers: dc.PolyBezierTo(&fPoints[static_cast<size_t>(call.fFirst)], call.fCount); break;
            case DrawCall::kFill:
                dc.EndPath();
                dc.SetBrush(plat::Brush{plat::BrushKind::kSolid, call.fColour});
                dc.FillPath();
                break;
            case DrawCall::kStroke:
                dc.EndPath();
                dc.SetPen(call.fPen);
                dc.StrokePath();
                break;
            }
        }
    }

private:
    void RecordPicture(const zibs::PathState& paths, const zibs::Box& target) {
        std::vector<zibs::ScriptedLeafID> leaves;
        zibs::Box bounds;
        paths.CollectLeaves(leaves, bounds);
        const auto fixed = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); };
        zibs::CentredBoxMapping mapping;
        mapping.SetSourceBox(
            zibs::Box(fixed(bounds.fLeft), fixed(bounds.fTop), fixed(bounds.fRight), fixed(bounds.fBottom)));
        mapping.SetDestinationBox(target);
        const int64_t penUnits = int64_t{bounds.Width()} << 16;
        for (zibs::ScriptedLeafID leaf : leaves) {
            const zibs::LeafTable path(leaf, 10);
            const zibs::LeafTable commands(Referenced(path, 0, 2), 10);
            const zibs::LeafTable points(commands.FindRowResourceID(1, 0, 0), 8);
            int32_t cursor = 0;
            int32_t width = 1;
            plat::ColourValue stroke = 0;
            plat::ColourValue fill = 0;
            plat::LineJoin join = plat::LineJoin::kBevel;
            plat::LineCap cap = plat::LineCap::kFlat;
            const auto take = [&](int32_t n) {
                const auto first = static_cast<int32_t>(fPoints.size());
                for (int32_t k = 0; k < n; ++k, ++cursor) {
                    const zibs::Pair p = mapping.MapPoint(points.LongAt(cursor, 0), points.LongAt(cursor, 2));
                    fPoints.push_back(plat::Point{p.fX, p.fY});
                }
                return first;
            };
            // As the clip-art drawer does: a path is open from the start, a
            // move after a fill or stroke opens the next one.
            bool open = true;
            fCalls.push_back(DrawCall{DrawCall::kBegin});
            for (int32_t row = 0; row < commands.RowCount(); ++row) {
                const int16_t n = commands.ShortAt(row, 1);
                const auto colour = [&] {
                    return plat::RgbColour(static_cast<uint8_t>(commands.ShortAt(row, 1)),
                                           static_cast<uint8_t>(commands.ShortAt(row, 2)),
                                           static_cast<uint8_t>(commands.ShortAt(row, 3)));
                };
                switch (commands.ShortAt(row, 0)) {
                case 2:
                    if (!open) fCalls.push_back(DrawCall{DrawCall::kBegin});
                    open = true;
                    fCalls.push_back(DrawCall{DrawCall::kMove, take(1), 1});
                    break;
                case 3: fCalls.push_back(DrawCall{DrawCall::kLines, take(n), n}); break;
                case 4: fCalls.push_back(DrawCall{DrawCall::kBeziers, take(n), n}); break;
                case 5: stroke = colour(); break;
                case 6: fill = colour(); break;
                case 8: {
                    const int32_t j = commands.LongAt(row, 1);
                    join = j == 1 ? plat::LineJoin::kRound : j == 2 ? plat::LineJoin::kBevel : plat::LineJoin::kMiter;
                    break;
                }
                case 9: {
                    const int32_t c = commands.LongAt(row, 1);
                    cap = c == 1 ? plat::LineCap::kRound : c == 0 ? plat::LineCap::kSquare : plat::LineCap::kFlat;
                    break;
                }
                case 10: {
                    const int64_t scaled = int64_t{commands.LongAt(row, 1)} * target.Width();
                    width = static_cast<int32_t>((scaled + penUnits / 2) / penUnits);
                    break;
                }
                case 7:
                    if (commands.LongAt(row, 1) == 2) {
                        fCalls.push_back(DrawCall{DrawCall::kBegin});
                        open = true;
                    } else if (commands.LongAt(row, 1) == 1) {
                        open = false;
                        DrawCall call{DrawCall::kFill};
                        call.fColour = fill;
                        fCalls.push_back(call);
                    } else if (commands.LongAt(row, 1) == 0) {
                        open = false;
                        DrawCall call{DrawCall::kStroke};
                        call.fPen = plat::Pen{plat::PenKind::kGeometric, std::max(1, width), stroke, cap, join};
                        fCalls.push_back(call);
                    }
                    break;
                default: break;
                }
            }
        }
    }
};

struct Setup {
    std::unique_ptr<zibs::ScriptLoader> fLoader;
    zibs::Pane fPane;

    Setup() {
        fLoader = zibs::ScriptLoader::Open(UUDirectory(PC_DISC_FOLDER "/Zibs/"), "Sample.mms");
        if (!fLoader) Stop("the sample disc's Zibs/Sample.mms does not open (build the target disc-zibs-II)");
        const zibs::TypedLeaf catalog(kClipArtCatalog, 1);
        if (catalog.RowCount() < kPieces) Stop("the sample disc has too few clip-art pieces");
        fPane.SetPageBox(kPage);
        for (int32_t i = 0; i < kPieces; ++i) {
            auto art = std::make_unique<zibs::AIAsset>(2);
            art->SetLeaf(catalog.FindRowResourceID(0, 0, i));
            zibs::AIAsset* placed = static_cast<zibs::AIAsset*>(fPane.InsertInLayoutOrder(std::move(art)));
            const int32_t column = i % 3;
            const int32_t row = i / 3;
            placed->SetBox(zibs::Box(250 + column * 2750, 250 + row * 2700, 2750 + column * 2750, 2650 + row * 2700));
        }
    }
};

Setup& TheSetup() {
    static Setup sSetup;
    return sSetup;
}

zibs::Box Target(int32_t dotsPerInch) {
    return zibs::Box(0, 0, kPage.Width() * dotsPerInch / 1000, kPage.Height() * dotsPerInch / 1000);
}

UUOwned<WinMMOffscreenSurface> WhiteSurface(const zibs::Box& box) {
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, box, MMPalette256{});
    if (!surface.IsSet()) Stop("no surface");
    surface->FillBox(box, MMColor::MMColorFromRGB(255, 255, 255));
    return surface;
}

// Both ways must give the same pixels before either is timed.
void CheckSamePixels(int32_t dotsPerInch) {
    const zibs::Box box = Target(dotsPerInch);
    UUOwned<WinMMOffscreenSurface> page = WhiteSurface(box);
    UUOwned<WinMMOffscreenSurface> direct = WhiteSurface(box);
    TheSetup().fPane.RenderFace(*page, box);
    Recording recording;
    recording.Record(TheSetup().fPane, box);
    recording.Replay(*direct->DC());
    MMBitmap a;
    MMBitmap b;
    page->GetBitmap(a);
    direct->GetBitmap(b);
    int64_t differ = 0;
    for (int32_t y = 0; y < box.Height(); ++y) {
        differ += std::memcmp(a.PixelAddress(0, y), b.PixelAddress(0, y), static_cast<size_t>(box.Width()) * 4) != 0;
    }
    if (differ != 0) Stop("the page and the direct drawing differ");
}

void PageDraw(benchmark::State& state) {
    const auto dpi = static_cast<int32_t>(state.range(0));
    CheckSamePixels(dpi);
    const zibs::Box box = Target(dpi);
    UUOwned<WinMMOffscreenSurface> surface = WhiteSurface(box);
    for (auto _ : state) {
        TheSetup().fPane.RenderFace(*surface, box);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PageDraw)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

void DirectDraw(benchmark::State& state) {
    const auto dpi = static_cast<int32_t>(state.range(0));
    const zibs::Box box = Target(dpi);
    UUOwned<WinMMOffscreenSurface> surface = WhiteSurface(box);
    Recording recording;
    recording.Record(TheSetup().fPane, box);
    plat::DrawContext* dc = surface->DC();
    for (auto _ : state) {
        recording.Replay(*dc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DirectDraw)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

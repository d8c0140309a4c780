// Edition Zibs' clip art in the viewer file: the picture's paths carried in
// the packet (int32 flag 1, four int16 bounds, int16 path count; per path
// int32 point count, the points as int32 x, y in 16.16 design units, int16
// command count and the commands, each an int16 tag and its value: tags 2,
// 3, 4, 7, 8, 9 an int16, 5 and 6 four int16, 10 an int32). Every count is
// checked against the bytes the packet's header still holds before it is
// used. Drawn into the artist's drawing context as the edition draws its
// clip art: paths of moves, lines and Bezier curves, filled and stroked.
#include "viewer/ViewerAssets.h"

#include "platform/DrawContext.h"
#include "tavik/engine/MMArtist.h"
#include "zibs/CentredBoxMapping.h"

#include <algorithm>
#include <cstdlib>

namespace viewer {

namespace {

enum PathTag : int16_t {
    kMoveTag = 2,
    kLinesTag = 3,
    kBeziersTag = 4,
    kStrokeColourTag = 5,
    kFillColourTag = 6,
    kOperationTag = 7,
    kJoinTag = 8,
    kCapTag = 9,
    kWidthTag = 10,
};
enum Operation : int32_t { kStroke = 0, kFill = 1, kNewPath = 2, kClipToPath = 3, kSave = 4, kRestore = 5 };

// The most points one command may take.
constexpr int32_t kMostCommandPoints = 5000;
// Nested saves a picture may leave open.
constexpr int32_t kMostSaves = 64;

} // namespace

struct ViewerPathAsset::Paths {
    struct Command {
        int16_t tag = 0;
        int32_t values[4] = {0, 0, 0, 0};
    };
    struct Path {
        std::vector<int32_t> points; // x, y pairs
        std::vector<Command> commands;
    };
    zibs::Box bounds;
    std::vector<Path> paths;
};

ViewerPathAsset::ViewerPathAsset() : ViewerAsset(5, kCGMKind, -1) {}

ViewerPathAsset::~ViewerPathAsset() = default;

bool ViewerPathAsset::ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm) {
    fPaths.reset();
    int32_t flag = 0;
    if (!chunk.ReadHeaderLongs(&flag, 1, 0)) return false;
    if (flag == 0) return true;
    if (flag != 1) return false;
    const int64_t headerEnd = int64_t{chunk.Start()} + chunk.HeaderLength();
    const auto left = [&] {
        const int32_t here = stream.Tell();
        return here < 0 ? int64_t{-1} : headerEnd - here;
    };
    auto paths = std::make_unique<Paths>();
    int16_t bounds[4] = {0, 0, 0, 0};
    int16_t pathCount = 0;
    if (left() < 10 || !stream.ReadShorts(bounds, 4) || !stream.ReadShorts(&pathCount, 1) || pathCount < 0) {
        return false;
    }
    paths->bounds = zibs::Box(bounds[0], bounds[1], bounds[2], bounds[3]);
    // Each path takes at least its two counts (6 bytes).
    if (int64_t{pathCount} * 6 > left()) return false;
    paths->paths.resize(static_cast<size_t>(pathCount));
    for (Paths::Path& path : paths->paths) {
        int32_t pointCount = 0;
        if (left() < 4 || !stream.ReadLongs(&pointCount, 1) || pointCount < 0 ||
            int64_t{pointCount} * 8 + 2 > left()) {
            return false;
        }
        path.points.resize(static_cast<size_t>(pointCount) * 2);
        if (pointCount > 0 && !stream.ReadLongs(path.points.data(), pointCount * 2)) return false;
        int16_t rows = 0;
        if (!stream.ReadShorts(&rows, 1) || rows < 0 || int64_t{rows} * 2 > left()) return false;
        path.commands.resize(static_cast<size_t>(rows));
        for (Paths::Command& command : path.commands) {
            if (left() < 2 || !stream.ReadShorts(&command.tag, 1)) return false;
            int16_t shorts[4] = {0, 0, 0, 0};
            switch (command.tag) {
            case kMoveTag:
            case kLinesTag:
            case kBeziersTag:
            case kOperationTag:
            case kJoinTag:
            case kCapTag:
                if (left() < 2 || !stream.ReadShorts(shorts, 1)) return false;
                command.values[0] = shorts[0];
                break;
            case kStrokeColourTag:
            case kFillColourTag:
                if (left() < 8 || !stream.ReadShorts(shorts, 4)) return false;
                std::copy_n(shorts, 4, command.values);
                break;
            case kWidthTag:
                if (left() < 4 || !stream.ReadLongs(command.values, 1)) return false;
                break;
            default: break;
            }
        }
    }
    if (!stream.IsGood()) return false;
    fPaths = std::move(paths);
    return true;
}

namespace {

class PathPainter {
public:
    PathPainter(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping, int32_t penScale, int64_t penUnits)
        : fDC(dc), fMapping(mapping), fPenScale(penScale), fPenUnits(penUnits) {}
    ~PathPainter() {
        while (fSaves > 0) {
            fDC.RestoreState();
            --fSaves;
        }
    }

    template <class Path>
    void Paint(const Path& path) {
        fCursor = 0;
        fDC.BeginPath();
        fOpen = true;
        const plat::Pen oldPen = fDC.SetPen(plat::Pen{plat::PenKind::kNull, 1, 0, plat::LineCap::kFlat,
                                                      plat::LineJoin::kBevel});
        const plat::Brush oldBrush = fDC.SetBrush(plat::Brush{plat::BrushKind::kNull, 0});
        for (const auto& command : path.commands) Command(path.points, command.tag, command.values);
        fDC.SetPen(oldPen);
        fDC.SetBrush(oldBrush);
        if (fOpen) fDC.EndPath();
        fOpen = false;
    }

private:
    bool Take(const std::vector<int32_t>& points, int32_t n) {
        const int64_t available = static_cast<int64_t>(points.size() / 2);
        if (n <= 0 || n > kMostCommandPoints || fCursor + int64_t{n} > available) return false;
        fBuffer.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i, ++fCursor) {
            const zibs::Pair p = fMapping.MapPoint(points[static_cast<size_t>(fCursor) * 2],
                                                   points[static_cast<size_t>(fCursor) * 2 + 1]);
            fBuffer[static_cast<size_t>(i)] = plat::Point{p.fX, p.fY};
        }
        return true;
    }

    void EndOpen() {
        if (fOpen) fDC.EndPath();
        fOpen = false;
    }

    static plat::ColourValue Colour(const int32_t* v) {
        return plat::RgbColour(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]));
    }

    void Command(const std::vector<int32_t>& points, int16_t tag, const int32_t* v) {
        switch (tag) {
        case kMoveTag:
            if (!fOpen) {
                fDC.BeginPath();
                fOpen = true;
            }
            if (Take(points, 1)) fDC.MoveTo(fBuffer[0]);
            break;
        case kLinesTag:
            if (Take(points, v[0])) {
                for (const plat::Point& p : fBuffer) fDC.LineTo(p);
            }
            break;
        case kBeziersTag:
            if (Take(points, v[0])) fDC.PolyBezierTo(fBuffer.data(), v[0]);
            break;
        case kStrokeColourTag: fStroke = Colour(v); fHasStroke = true; break;
        case kFillColourTag: fFill = Colour(v); fHasFill = true; break;
        case kOperationTag: Operate(v[0]); break;
        case kJoinTag:
            fJoin = v[0] == 1 ? plat::LineJoin::kRound : v[0] == 2 ? plat::LineJoin::kBevel : plat::LineJoin::kMiter;
            break;
        case kCapTag:
            fCap = v[0] == 1 ? plat::LineCap::kRound : v[0] == 0 ? plat::LineCap::kSquare : plat::LineCap::kFlat;
            break;
        case kWidthTag:
            fPenWidth = fPenUnits == 0 ? 1 : static_cast<int32_t>(std::clamp<int64_t>(
                                                 int64_t{v[0]} * fPenScale / fPenUnits, -plat::kMaxPenWidth,
                                                 plat::kMaxPenWidth));
            break;
        default: break;
        }
    }

    void Operate(int32_t operation) {
        switch (operation) {
        case kFill:
            EndOpen();
            if (!fHasFill) break;
            fDC.SaveState();
            fDC.SetBrush(plat::Brush{plat::BrushKind::kSolid, fFill});
            fDC.FillPath();
            fDC.RestoreState();
            break;
        case kStroke:
            EndOpen();
            if (!fHasStroke) break;
            fDC.SaveState();
            fDC.SetPen(plat::Pen{plat::PenKind::kGeometric, std::clamp(std::abs(fPenWidth), 1, plat::kMaxPenWidth),
                                 fStroke, fCap, fJoin});
            fDC.StrokePath();
            fDC.RestoreState();
            break;
        case kNewPath:
            EndOpen();
            fDC.BeginPath();
            fOpen = true;
            break;
        case kClipToPath:
            EndOpen();
            fDC.ClipToPath();
            break;
        case kSave:
            if (fSaves < kMostSaves) {
                fDC.SaveState();
                ++fSaves;
            }
            break;
        case kRestore:
            if (fSaves > 0 && fDC.RestoreState()) --fSaves;
            break;
        default: break;
        }
    }

    plat::DrawContext& fDC;
    const zibs::CentredBoxMapping& fMapping;
    int32_t fPenScale;
    int64_t fPenUnits;
    int64_t fCursor = 0;
    bool fOpen = false;
    int32_t fPenWidth = 1;
    plat::LineJoin fJoin = plat::LineJoin::kBevel;
    plat::LineCap fCap = plat::LineCap::kFlat;
    plat::ColourValue fStroke = 0;
    plat::ColourValue fFill = 0;
    bool fHasStroke = false;
    bool fHasFill = false;
    int32_t fSaves = 0;
    std::vector<plat::Point> fBuffer;
};

} // namespace

void ViewerPathAsset::DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t) {
    DrawForPrint(artist, mapping);
}

void ViewerPathAsset::DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) {
    if (fPaths == nullptr || fPaths->paths.empty()) return;
    const zibs::Box source = fPaths->bounds;
    if (source.Width() == 0 || source.Height() == 0) return;
    zibs::Box target = MappedBox(mapping);
    const int16_t turn = mapping.AddAngle(fRotation);
    if (Flip()) std::swap(target.fLeft, target.fRight);
    if (target.Width() == 0 || target.Height() == 0) return;
    const auto fixed = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); };
    zibs::CentredBoxMapping pictureMapping;
    pictureMapping.SetSourceBox(zibs::Box(fixed(source.fLeft), fixed(source.fTop), fixed(source.fRight),
                                          fixed(source.fBottom)));
    pictureMapping.SetDestinationBox(target);
    pictureMapping.SetAngle(turn);
    const bool quarter = turn == 90 || turn == 270;
    const int32_t penScale = std::abs(quarter ? target.Height() : target.Width());
    const int64_t penUnits = int64_t{std::abs(source.Width())} << 16;
    plat::DrawContext* dc = artist.GetDC();
    if (dc != nullptr) {
        dc->SaveState();
        const zibs::Box clip = zibs::Intersection(MappedBox(mapping), zibs::Box(artist.ClipBox().left,
                                                                                  artist.ClipBox().top,
                                                                                  artist.ClipBox().right,
                                                                                  artist.ClipBox().bottom));
        dc->IntersectClipBox(clip.AsRECT());
        dc->SetFillMode(plat::FillMode::kWinding);
        {
            PathPainter painter(*dc, pictureMapping, penScale, penUnits);
            for (const Paths::Path& path : fPaths->paths) painter.Paint(path);
        }
        dc->RestoreState();
    }
    artist.ReleaseDC();
}

} // namespace viewer

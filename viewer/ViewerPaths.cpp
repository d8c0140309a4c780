// Edition Zibs' clip art in the viewer file: the picture's paths carried in
// the packet (int32 flag 1, four int16 bounds, int16 path count; per path
// int32 point count, the points as int32 x, y in 16.16 design units, int16
// command count and the commands, each an int16 tag and its value: tags 2,
// 3, 4, 7, 8, 9 an int16, 5 and 6 four int16, 10 an int32). Every count is
// checked against the bytes the packet's header still holds before it is
// used. Drawn into the artist's drawing context by the edition's own clip-art
// drawer (zibs::PathState), laid out by the asset's slot as the edition lays
// out its clip art: a pattern of 1000-unit tiles (slot 1, inset by 20 units
// under a background), stretched (slots 2, 10 and 12, but frames keep their
// shape in projects of kind 26), else whole in its shape.
#include "viewer/ViewerAssets.h"

#include "platform/DrawContext.h"
#include "tavik/engine/MMArtist.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/AIAsset.h"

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

// The slots (roles) and project kind that change how clip art is laid out.
constexpr int32_t kPatternSlot = 1;
constexpr int32_t kStretchedSlot = 2;
constexpr int32_t kBackgroundSlot = 10;
constexpr int32_t kFrameSlot = 12;
constexpr int32_t kProjectKeepingFrames = 26;
constexpr int32_t kPatternTile = 1000;
constexpr int32_t kPatternInset = 20;

} // namespace

struct ViewerPathAsset::Paths : zibs::PathPicture {};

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
    for (zibs::PathPicture::Path& path : paths->paths) {
        int32_t pointCount = 0;
        if (left() < 4 || !stream.ReadLongs(&pointCount, 1) || pointCount < 0 ||
            int64_t{pointCount} * 8 + 2 > left()) {
            return false;
        }
        std::vector<int32_t> xy(static_cast<size_t>(pointCount) * 2);
        if (pointCount > 0 && !stream.ReadLongs(xy.data(), pointCount * 2)) return false;
        path.points.reserve(static_cast<size_t>(pointCount));
        for (size_t i = 0; i < xy.size(); i += 2) path.points.emplace_back(xy[i], xy[i + 1]);
        int16_t rows = 0;
        if (!stream.ReadShorts(&rows, 1) || rows < 0 || int64_t{rows} * 2 > left()) return false;
        path.commands.resize(static_cast<size_t>(rows));
        for (zibs::PathPicture::Command& command : path.commands) {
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

void ViewerPathAsset::DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t) {
    DrawForPrint(artist, mapping);
}

void ViewerPathAsset::DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) {
    if (fPaths == nullptr || fPaths->paths.empty()) return;
    zibs::Box box = Box();
    zibs::Box mapped = MappedBox(mapping);
    const zibs::Box clip = zibs::Intersection(mapped, zibs::Box(artist.ClipBox().left, artist.ClipBox().top,
                                                                artist.ClipBox().right, artist.ClipBox().bottom));
    if (!clip.IsNotEmpty()) return;
    const int32_t angle = zibs::NormalizeAngle(int32_t{mapping.AddAngle(0)} + fRotation);
    EmailDocument* document = Document();
    plat::DrawContext* dc = artist.GetDC();
    if (dc != nullptr) {
        dc->SaveState();
        dc->IntersectClipBox(clip.AsRECT());
        if (fRole == kPatternSlot) {
            const zibs::Box unit(0, 0, kPatternTile, kPatternTile);
            zibs::Box tile(0, 0, 0, 0);
            mapping.MapBoxesWide(&tile, &unit, 1);
            const int64_t side = std::max(tile.Width(), tile.Height());
            if (fOwner != nullptr && fOwner->FindAssetOfRole(kBackgroundSlot) != nullptr) {
                box.Shrink(kPatternInset);
                mapping.MapBoxesWide(&mapped, &box, 1);
            }
            // Only the tiles that reach into the clip box are drawn.
            const auto first = [side](int64_t origin, int64_t from) {
                return from > origin ? origin + (from - origin) / side * side : origin;
            };
            for (int64_t y = side > 0 ? first(mapped.fTop, clip.fTop) : clip.fBottom; y < std::min(mapped.fBottom, clip.fBottom); y += side) {
                for (int64_t x = first(mapped.fLeft, clip.fLeft); x < std::min(mapped.fRight, clip.fRight); x += side) {
                    const zibs::Box cell(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                         UUDefaultGeometryTraits::Saturate(x + side),
                                         UUDefaultGeometryTraits::Saturate(y + side));
                    zibs::PathState::DrawPicture(*dc, *fPaths, cell, angle, Flip(), false, false,
                                                 zibs::PathState::kWholePicture);
                }
            }
        } else {
            bool keepAspect = fRole != kBackgroundSlot && fRole != kStretchedSlot && fRole != kFrameSlot;
            if (fRole == kFrameSlot && document != nullptr && document->fProjectKind == kProjectKeepingFrames) {
                keepAspect = true;
            }
            zibs::PathState::DrawPicture(*dc, *fPaths, mapped, angle, Flip(), false, keepAspect,
                                         zibs::PathState::kWholePicture);
        }
        dc->RestoreState();
    }
    artist.ReleaseDC();
}

} // namespace viewer

#pragma once
// Vector clip art drawn straight from the clip-art script leaves, and the
// page asset that shows one picture.
//
// A picture is a tree of leaves:
//   group     10-byte rows: tag 1 the bounds (four int16, design units),
//             tag 3 a child group, tag 4 a path (leaf references at byte 2)
//   path      row 0: bytes 4-5 the command leaf's reference, bytes 6-7 the
//             drawing order (int16)
//   commands  10-byte rows, one command each: 1 the points leaf (reference),
//             2 move, 3 n lines, 4 n Bezier points (int16 n), 5 stroke and
//             6 fill colour (int16 red, green, blue), 7 operation (int32:
//             0 stroke, 1 fill, 2 new path, 3 clip to path, 4 save,
//             5 restore), 8 join, 9 end cap, 10 pen width (int32, 16.16)
//   points    8-byte rows: int32 x, int32 y in 16.16 design units
// The move, line and Bezier rows of one path take its points in order.
//
// Bad data never reaches outside the leaves: a row asking for more points
// than its points leaf still holds, or for more than the point buffer, is
// passed over; a group reached a second time (a loop) is not visited again;
// saves the picture leaves unrestored are restored when it is done, and a
// restore never pops a state the caller saved.
//
// The asset stores only the picture's top leaf in the project file (packet
// code 5: header int32 leaf, body the base-asset packet); its viewer form
// carries the whole picture so that the viewer needs no clip-art file.
//
// Threads: the stage thread (the point buffer is shared by every drawing).
// Ownership: the asset owns its PathState.

#include "zibs/ScriptLeaf.h"
#include "zibs/pages/Asset.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zibs {

// A picture held in memory, as the viewer file carries it: the bounds
// (design units) and the paths in drawing order, each with its points (16.16
// design units) and its command rows (the tag and its values: the int16
// value, or the four colour values).
struct PathPicture {
    struct Command {
        int16_t tag = 0;
        int32_t values[4] = {0, 0, 0, 0};
    };
    struct Path {
        std::vector<Pair> points;
        std::vector<Command> commands;
    };
    Box bounds;
    std::vector<Path> paths;
};

class PathState {
public:
    // The most points one line or Bezier row may take.
    static constexpr int32_t kPointBufferSize = 5000;
    // The ring of groups still to visit holds one entry less than its slots.
    static constexpr int32_t kGroupQueueSlots = 200;

    explicit PathState(ScriptedLeafID leaf = kNoLeaf) { SetLeaf(leaf); }

    void SetLeaf(ScriptedLeafID leaf);
    ScriptedLeafID Leaf() const { return fLeaf; }
    bool IsValid() const { return fValid; }

    // The top group's bounds; (0, 0, 10, 10) without a bounds row.
    Box Bounds() const;
    // The bounds, and the picture's path leaves sorted by drawing order
    // (stable: equal orders keep the order found).
    void CollectLeaves(std::vector<ScriptedLeafID>& list, Box& box) const;

    // The whole picture: a sub-box whose first value is -1.
    static constexpr int32_t kWholePicture[4] = {-1, 0, 0, 0};
    // Draws the picture into the destination box turned by angle (0, 90,
    // 180, 270) and flipped; keepAspect narrows the box to the picture's
    // shape, centred. subBox: thousandths of the bounds (left, top, right,
    // bottom), or -1 first for the whole picture.
    void DrawLeaves(plat::DrawContext& dc, const Box& destination, int32_t angle, bool flipHorizontally,
                    bool flipVertically, bool keepAspect, const int32_t subBox[4]) const;
    // The same into a surface's drawing context.
    void DrawLeaf(MMSurface& surface, const Box& destination, int32_t angle, bool flipHorizontally,
                  bool flipVertically, bool keepAspect, const int32_t subBox[4]) const;
    // A picture held in memory, drawn as DrawLeaves draws a picture of leaves.
    static void DrawPicture(plat::DrawContext& dc, const PathPicture& picture, const Box& destination, int32_t angle,
                            bool flipHorizontally, bool flipVertically, bool keepAspect, const int32_t subBox[4]);
    // The picture of a leaf, whole, neither flipped nor kept in shape: how
    // pages draw their overlay pictures.
    static void DrawLeaf(MMSurface& surface, ScriptedLeafID leaf, const Box& destination, int32_t angle);

private:
    bool fValid = false;
    ScriptedLeafID fLeaf = kNoLeaf;
};

class AIAsset : public Asset {
public:
    explicit AIAsset(int32_t kind);
    ~AIAsset() override;

    void SetLeaf(ScriptedLeafID leaf);
    ScriptedLeafID Leaf() const { return fLeaf; }
    const PathState& Paths() const { return *fPathState; }

    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    int32_t Write(UURandomAccessStream& stream) override;
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;
    bool IsEmpty() const override { return fLeaf == kNoLeaf; }
    bool Reset() override { return Clear(); }
    // No picture; true.
    bool Clear();
    bool Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) override;
    bool DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t flag) override;
    bool DrawFitted(MMSurface& surface) override;

private:
    ScriptedLeafID fLeaf = kNoLeaf;
    std::unique_ptr<PathState> fPathState;
};

} // namespace zibs

/*
 * Draws clip art made of vector paths and stores it in project and viewer files. The art comes as
 * a tree of script leaf tables or as a picture held in memory; one collector flattens the tree
 * into paths in drawing order, one placement step works out the mapping and pen scale, and one
 * painter replays the commands of either form through a small view class. The asset on a page adds
 * its box, rotation, flip and kind, which decide between tiling, stretching and fitting. A project
 * file gets only the leaf's ID, while a viewer file gets the points and commands themselves.
 * Drawings share one static point buffer, so two of them must not run at the same time.
 */
#include "zibs/pages/AIAsset.h"

#include "platform/DrawContext.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"

#include <algorithm>
#include <memory>
#include <set>

namespace zibs {

namespace {

// Row widths are in bytes. A typed row is five 16-bit units, the tag in unit 0 and values in units
// 1 to 4; a point row is two 32-bit numbers, x at unit 0 and y at unit 2.
constexpr int32_t kTypedRowWidth = 10;
constexpr int32_t kPointRowWidth = 8;

// Tags of the rows in a group table. They overlap in value with the command tags below, so a tag
// has a meaning only together with the table it was read from.
enum GroupTag : int16_t { kBoundsTag = 1, kChildTag = 3, kPathTag = 4 };
// Tags of the rows in a path's command table. Move, lines and Béziers take points from the
// separate points table; the other drawing commands carry their values in the row itself.
enum CommandTag : int16_t {
    kPointsTag = 1,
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
// The value of a kOperationTag row, read as a 32-bit number at unit 1. PathPainter::Operate
// ignores numbers outside this list.
enum Operation : int32_t { kStroke = 0, kFill = 1, kNewPath = 2, kClipToPath = 3, kSave = 4, kRestore = 5 };

// The page slots and project kind that change how clip art is laid out.
constexpr int32_t kPatternKind = 1;
constexpr int32_t kBackgroundKind = 10;
constexpr int32_t kStretchedKind = 2;
constexpr int32_t kFrameKind = 12;
constexpr int32_t kProjectKeepingFrames = 26;
// How far a pattern keeps from the page's edge under a background.
constexpr int32_t kPatternInset = 20;

// a x b / c rounded half away from zero; 0 for c = 0.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    const int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    // Adding half the divisor before the division rounds on the magnitude alone, and the sign is
    // put back afterwards: 5 x 1 / 2 gives (5 + 1) / 2 = 3, and -5 x 1 / 2 gives -3. The product
    // is formed in 64 bits, and a result beyond 32 bits is saturated.
    const int64_t magnitude = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
    return UUDefaultGeometryTraits::Saturate(negative ? -magnitude : magnitude);
}

// The leaf named by the 16-bit reference at a unit of a row, in the table's
// own script file; -1 for -1, a reference outside the file's index table or
// a file no longer open.
ScriptedLeafID LeafAtUnit(const LeafTable& table, int32_t row, int32_t unit) {
    if (row < 0 || row >= table.RowCount() || table.ID() == kNoLeaf) return kNoLeaf;
    // Read as unsigned so that a stored -1 becomes 0xFFFF, the mark for no leaf, and references
    // above 32767 stay positive.
    const auto reference = static_cast<uint16_t>(table.ShortAt(row, unit));
    if (reference == 0xFFFF) return kNoLeaf;
    // The upper half of a leaf ID is its script file's number. The reference therefore resolves in
    // the file that holds the table, whichever other files are open.
    const auto fileNumber = static_cast<uint16_t>(static_cast<uint32_t>(table.ID()) >> 16);
    ScriptLoader* loader = ScriptLoader::Find(fileNumber);
    if (loader == nullptr) return kNoLeaf;
    const int32_t index = loader->File().IndexOfReference(reference);
    return index < 0 ? kNoLeaf : MakeLeafID(fileNumber, static_cast<uint16_t>(index));
}

// The bounds row of a group; (0, 0, 10, 10) without one.
Box GroupBounds(const LeafTable& group) {
    const int32_t row = group.FindRow(kBoundsTag, 0, 0);
    if (row < 0) return Box(0, 0, 10, 10);
    // Units 1 to 4 hold left, top, right and bottom.
    return Box(group.ShortAt(row, 1), group.ShortAt(row, 2), group.ShortAt(row, 3), group.ShortAt(row, 4));
}

// The bounds of the top group and the path leaves under it, sorted by
// drawing order (stable: equal orders keep the order found). Every leaf is
// read once, so a drawing can paint the path tables it sorted instead of
// reading them from the script file again.
void CollectPaths(ScriptedLeafID top, std::vector<std::unique_ptr<const LeafTable>>& paths, Box& box) {
    auto topGroup = std::make_unique<const LeafTable>(top, kTypedRowWidth);
    box = GroupBounds(*topGroup);
    constexpr int32_t kSlots = PathState::kGroupQueueSlots;
    // A ring of waiting groups, which makes the walk breadth first. Equal head and tail mean
    // empty, so one slot stays unused and at most kSlots - 1 groups wait at once.
    ScriptedLeafID queue[kSlots];
    int32_t head = 0;
    int32_t tail = 0;
    std::set<ScriptedLeafID> queued;
    const auto push = [&](ScriptedLeafID group) {
        // A group already visited or waiting (a loop in the tree) is not
        // queued again; a full ring drops it.
        if (group == kNoLeaf || !queued.insert(group).second) return;
        const int32_t next = (tail + 1) % kSlots;
        if (next == head) return;
        queue[tail] = group;
        tail = next;
    };
    push(top);
    std::vector<std::pair<int16_t, std::unique_ptr<const LeafTable>>> ordered;
    while (head != tail) {
        // The top group, first in the ring, was read for its bounds already.
        const std::unique_ptr<const LeafTable> group =
            topGroup ? std::move(topGroup) : std::make_unique<const LeafTable>(queue[head], kTypedRowWidth);
        head = (head + 1) % kSlots;
        for (int32_t row = 0; row < group->RowCount(); ++row) {
            const int16_t tag = group->ShortAt(row, 0);
            // Bounds were taken from the top group alone; those of nested groups do not change the
            // picture's box.
            if (tag == 0 || tag == kBoundsTag || tag == 2) continue;
            if (tag == kPathTag) {
                const ScriptedLeafID path = group->FindRowResourceID(kPathTag, row, -1);
                if (path == kNoLeaf) continue;
                auto table = std::make_unique<const LeafTable>(path, kTypedRowWidth);
                // The drawing order sits in unit 3 of the path table's first row. It is read
                // before the table is moved into the list.
                const int16_t order = table->ShortAt(0, 3);
                ordered.emplace_back(order, std::move(table));
            } else {
                push(group->FindRowResourceID(kChildTag, row, 0));
            }
        }
    }
    // Lower orders are painted first and so lie beneath higher ones. Paths found with orders 2, 1,
    // 2 come out as the 1, then the two 2s as they were found.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    paths.clear();
    paths.reserve(ordered.size());
    for (auto& entry : ordered) paths.push_back(std::move(entry.second));
}

// A path leaf as the painter reads it: its command leaf and points leaf.
class LeafPathView {
public:
    // The path's first row refers to the command table at unit 2, and the command table in turn
    // names the points table in a kPointsTag row.
    explicit LeafPathView(const LeafTable& path)
        : fCommands(LeafAtUnit(path, 0, 2), kTypedRowWidth),
          fPoints(fCommands.FindRowResourceID(kPointsTag, 0, 0), kPointRowWidth) {}
    int32_t Rows() const { return fCommands.RowCount(); }
    int16_t Tag(int32_t row) const { return fCommands.ShortAt(row, 0); }
    int32_t Short(int32_t row, int32_t unit) const { return fCommands.ShortAt(row, unit); }
    int32_t Long(int32_t row) const { return fCommands.LongAt(row, 1); }
    int64_t PointCount() const { return fPoints.RowCount(); }
    Pair Point(int64_t i) const {
        const auto row = static_cast<int32_t>(i);
        return Pair(fPoints.LongAt(row, 0), fPoints.LongAt(row, 2));
    }

private:
    // fPoints is initialised from fCommands, and members are built in the order they are declared,
    // so fCommands must stay first.
    LeafTable fCommands;
    LeafTable fPoints;
};

// A path of a picture held in memory (the viewer form's data).
class MemoryPathView {
public:
    // Only a reference is kept: the picture must outlive the view.
    explicit MemoryPathView(const PathPicture::Path& path) : fPath(path) {}
    int32_t Rows() const { return static_cast<int32_t>(fPath.commands.size()); }
    int16_t Tag(int32_t row) const { return fPath.commands[static_cast<size_t>(row)].tag; }
    int32_t Short(int32_t row, int32_t unit) const {
        // Unit 0 is the tag, which is stored apart here, so unit 1 is values[0] and callers must
        // pass 1 or more. The cast gives the same 16-bit value that a leaf row would.
        return static_cast<int16_t>(fPath.commands[static_cast<size_t>(row)].values[unit - 1]);
    }
    int32_t Long(int32_t row) const { return fPath.commands[static_cast<size_t>(row)].values[0]; }
    int64_t PointCount() const { return static_cast<int64_t>(fPath.points.size()); }
    Pair Point(int64_t i) const { return fPath.points[static_cast<size_t>(i)]; }

private:
    const PathPicture::Path& fPath;
};

// The one point buffer of every clip-art drawing, made on first use.
plat::Point* PointBuffer() {
    // Its contents last only until the next TakePoints, so each command must use its points before
    // another takes more.
    static std::unique_ptr<plat::Point[]> buffer(new plat::Point[PathState::kPointBufferSize]);
    return buffer.get();
}

// Draws one path leaf: the commands in order with their points.
class PathPainter {
public:
    // The mapping is kept by reference and must outlive the painter. A 16.16 pen width times
    // penScale over penUnits is its width on the device.
    PathPainter(plat::DrawContext& dc, const CentredBoxMapping& mapping, int32_t penScale, int64_t penUnits)
        : fDC(dc), fMapping(mapping), fPenScale(penScale), fPenUnits(penUnits) {}

    ~PathPainter() {
        // Saves the picture left open are undone so the caller's state comes
        // back as it was.
        while (fSaveDepth > 0) {
            fDC.RestoreState();
            --fSaveDepth;
        }
    }

    // One path through a view of its commands and points: Rows, Tag (row),
    // Short (row, unit), Long (row) (the int32 at unit 1), PointCount and
    // Point (i) (16.16 design units).
    template <class View>
    void Paint(const View& path) {
        // A path without commands returns before the context is touched.
        if (path.Rows() == 0) return;
        // Points are consumed from the start again for each path. Colours and open saves, by
        // contrast, carry over from one path to the next in the same painter.
        fCursor = 0;
        fDC.BeginPath();
        fOpen = true;
        // Nothing is painted with these null tools. Each fill or stroke selects its own brush or
        // pen between SaveState and RestoreState and so falls back to them.
        const plat::Pen oldPen = fDC.SetPen(plat::Pen{plat::PenKind::kNull, 1, 0, plat::LineCap::kFlat,
                                                      plat::LineJoin::kBevel});
        const plat::Brush oldBrush = fDC.SetBrush(plat::Brush{plat::BrushKind::kNull, 0});
        // Width, join and cap start afresh for each path, unlike the colours.
        fPenWidth = 1;
        fJoin = plat::LineJoin::kBevel;
        fCap = plat::LineCap::kFlat;
        for (int32_t row = 0; row < path.Rows(); ++row) Command(path, row);
        fDC.SetPen(oldPen);
        fDC.SetBrush(oldBrush);
        // A path whose commands end without a fill, stroke or clip is closed here and leaves no
        // bracket open for the next BeginPath.
        if (fOpen) fDC.EndPath();
        fOpen = false;
    }

private:
    // Maps the next n points into the buffer; false (nothing taken) when the
    // path does not hold them or the buffer is too small.
    template <class View>
    bool TakePoints(const View& path, int32_t n) {
        // All or nothing: with 7 points and the cursor at 3, asking for 5 would reach 8, so false
        // is returned and the cursor stays at 3. Zero and negative counts from the data are
        // refused too. The sum is made in 64 bits so that it cannot wrap.
        if (n <= 0 || n > PathState::kPointBufferSize || fCursor + int64_t{n} > path.PointCount()) return false;
        plat::Point* buffer = PointBuffer();
        for (int32_t i = 0; i < n; ++i, ++fCursor) {
            const Pair point = path.Point(fCursor);
            const Pair p = fMapping.MapPoint(point.fX, point.fY);
            buffer[i] = plat::Point{p.fX, p.fY};
        }
        return true;
    }

    void EndOpenPath() {
        if (fOpen) fDC.EndPath();
        fOpen = false;
    }

    template <class View>
    void Command(const View& path, int32_t row) {
        // Unit 1 is a point count only in lines and Bézier rows. It is read for every row but used
        // by those two alone.
        const auto count = static_cast<int16_t>(path.Short(row, 1));
        // One colour byte comes from the low half of each of units 1 to 3; unit 4 is not used for
        // painting.
        const auto colour = [&] {
            return plat::RgbColour(static_cast<uint8_t>(path.Short(row, 1)), static_cast<uint8_t>(path.Short(row, 2)),
                                   static_cast<uint8_t>(path.Short(row, 3)));
        };
        switch (path.Tag(row)) {
        case kMoveTag:
            // After a fill, stroke or clip the path is closed, and a move starts a new one. While
            // a path is open, a move only begins another figure in it, so shapes with holes stay
            // one path.
            if (!fOpen) {
                fDC.BeginPath();
                fOpen = true;
            }
            // A move takes exactly one point, whatever count its row gives.
            if (TakePoints(path, 1)) fDC.MoveTo(PointBuffer()[0]);
            break;
        case kLinesTag:
            if (TakePoints(path, count)) {
                for (int32_t i = 0; i < count; ++i) fDC.LineTo(PointBuffer()[i]);
            }
            break;
        case kBeziersTag:
            if (TakePoints(path, count)) fDC.PolyBezierTo(PointBuffer(), count);
            break;
        case kStrokeColourTag: fStrokeColour = colour(); fHasStroke = true; break;
        case kFillColourTag: fFillColour = colour(); fHasFill = true; break;
        case kOperationTag: Operate(path.Long(row)); break;
        case kJoinTag: {
            const int32_t join = path.Long(row);
            fJoin = join == 1 ? plat::LineJoin::kRound : join == 2 ? plat::LineJoin::kBevel : plat::LineJoin::kMiter;
            break;
        }
        case kCapTag: {
            const int32_t cap = path.Long(row);
            fCap = cap == 1 ? plat::LineCap::kRound : cap == 0 ? plat::LineCap::kSquare : plat::LineCap::kFlat;
            break;
        }
        // Scales the width from design units to the device. With a source 100 wide drawn 300 wide,
        // a width of 2.0 (131072) gives 131072 x 300 / 6553600 = 6.
        case kWidthTag: fPenWidth = MulDiv(path.Long(row), fPenScale, fPenUnits); break;
        default: break;
        }
    }

    void Operate(int32_t operation) {
        switch (operation) {
        case kFill: {
            EndOpenPath();
            // The path is closed even when no fill colour has been set yet, so later commands find
            // the same state either way.
            if (!fHasFill) break;
            fDC.SaveState();
            fDC.SetBrush(plat::Brush{plat::BrushKind::kSolid, fFillColour});
            fDC.FillPath();
            fDC.RestoreState();
            break;
        }
        case kStroke: {
            // The outline is painted with a geometric pen of the path's join,
            // end and width, so stroked art shows.
            EndOpenPath();
            if (!fHasStroke) break;
            fDC.SaveState();
            // The width can be negative in the data or round to 0 when the art is drawn small; a
            // stroke is still at least one unit wide and at most what the pen allows.
            const int32_t width = std::clamp(std::abs(fPenWidth), 1, plat::kMaxPenWidth);
            fDC.SetPen(plat::Pen{plat::PenKind::kGeometric, width, fStrokeColour, fCap, fJoin});
            fDC.StrokePath();
            fDC.RestoreState();
            break;
        }
        case kNewPath:
            EndOpenPath();
            fDC.BeginPath();
            fOpen = true;
            break;
        case kClipToPath:
            EndOpenPath();
            // The clip is not wrapped in a save of its own, so it limits the commands and paths
            // that follow until a restore undoes it.
            fDC.ClipToPath();
            break;
        case kSave:
            fDC.SaveState();
            ++fSaveDepth;
            break;
        case kRestore:
            // Only saves made by this picture can be restored. A surplus restore in the data would
            // otherwise take away the state the caller saved, such as the clip set by
            // AIAsset::Draw.
            if (fSaveDepth > 0 && fDC.RestoreState()) --fSaveDepth;
            break;
        default: break;
        }
    }

    plat::DrawContext& fDC;
    const CentredBoxMapping& fMapping;
    int32_t fPenScale;
    int64_t fPenUnits;
    // Index of the next unread point of the current path, shared by its move, line and Bézier
    // commands.
    int32_t fCursor = 0;
    bool fOpen = false;
    int32_t fPenWidth = 1;
    plat::LineJoin fJoin = plat::LineJoin::kBevel;
    plat::LineCap fCap = plat::LineCap::kFlat;
    // The colours keep their values from one path to the next.
    plat::ColourValue fStrokeColour = 0;
    plat::ColourValue fFillColour = 0;
    // Both flags are set by the first colour command of their kind and never cleared. Until then
    // fills or strokes paint nothing, so the starting colour 0 does not show.
    bool fHasStroke = false;
    bool fHasFill = false;
    // Saves made by the art and not yet restored. They may span several paths, so the count is not
    // reset between them.
    int32_t fSaveDepth = 0;
};

} // namespace

// --- PathState -----------------------------------------------------------------

void PathState::SetLeaf(ScriptedLeafID leaf) {
    fLeaf = leaf;
    fValid = leaf != kNoLeaf;
}

Box PathState::Bounds() const {
    return GroupBounds(LeafTable(fLeaf, kTypedRowWidth));
}

// Appends to the list without clearing it, but overwrites the box.
void PathState::CollectLeaves(std::vector<ScriptedLeafID>& list, Box& box) const {
    std::vector<std::unique_ptr<const LeafTable>> paths;
    CollectPaths(fLeaf, paths, box);
    for (const auto& path : paths) list.push_back(path->ID());
}

namespace {

// Places a picture of these bounds into the destination (turned, flipped,
// kept in shape, a part of it): the mapping from its 16.16 points to the
// device, and the pen scale. False when nothing can be drawn.
bool PlacePicture(plat::DrawContext& dc, const Box& bounds, const Box& destination, int32_t angle,
                  bool flipHorizontally, bool flipVertically, bool keepAspect, const int32_t subBox[4],
                  CentredBoxMapping& mapping, int32_t& penScale, int64_t& penUnits) {
    // No sub-box, or one whose first number is -1, means the whole picture. Otherwise its four
    // numbers are thousandths of the picture's size: 250 and 750 of a width of 200 give 50 and
    // 150.
    const bool whole = subBox == nullptr || subBox[0] == -1;
    Box source = bounds;
    if (!whole) {
        const int32_t w = bounds.Width();
        const int32_t h = bounds.Height();
        source = Box(MulDiv(w, subBox[0], 1000), MulDiv(h, subBox[1], 1000), MulDiv(w, subBox[2], 1000),
                     MulDiv(h, subBox[3], 1000));
    }
    const int32_t sourceWidth = source.Width();
    const int32_t sourceHeight = source.Height();
    // An empty source has no scale, and its width and height are divisors further down.
    if (sourceWidth == 0 || sourceHeight == 0) return false;

    const int16_t turn = NormalizeAngle(angle);
    const bool quarter = turn == 90 || turn == 270;
    Box target = destination;
    // At a quarter turn the picture's width lies along the target's height. The target is turned
    // so that the fit below compares matching sides, and turned back after it.
    if (quarter) Rotate(target, 90);
    if (keepAspect && target.Width() != 0 && target.Height() != 0) {
        int32_t fx = 1;
        int32_t fy = 1;
        if (whole) {
            // The resolutions weight the two directions so that the shape holds on devices whose
            // pixels are not square. For a part of a picture both weights stay 1.
            const plat::DeviceCaps caps = dc.Capabilities();
            fx = caps.dpiX > 0 ? caps.dpiX : 1;
            fy = caps.dpiY > 0 ? caps.dpiY : 1;
        }
        const int32_t a = MulDiv(fy, int64_t{sourceHeight} * 1000, target.Height());
        const int32_t b = MulDiv(fx, int64_t{sourceWidth} * 1000, target.Width());
        // The larger ratio belongs to the tighter side, and the other side shrinks around its
        // centre. A source of 100 x 200 in a target of 300 x 300 at equal resolutions gives b < a,
        // so the width becomes 100 x 300 / 200 = 150, running from 75 to 225.
        if (b < a) {
            const int32_t width = MulDiv(int64_t{sourceWidth} * fx, target.Height(), int64_t{sourceHeight} * fy);
            const int32_t centre = target.fLeft + Half(target.Width());
            target.fLeft = centre - Half(width);
            target.fRight = target.fLeft + width;
        } else if (b > a) {
            const int32_t height = MulDiv(int64_t{sourceHeight} * fy, target.Width(), int64_t{sourceWidth} * fx);
            const int32_t centre = target.fTop + Half(target.Height());
            target.fTop = centre - Half(height);
            target.fBottom = target.fTop + height;
        }
    }
    if (quarter) Rotate(target, 90);
    // A flip is expressed by exchanged edges, so from here on the target's width or height may be
    // negative. That is why the test below compares with 0 only and the pen scale takes the
    // absolute value.
    if (flipHorizontally) std::swap(target.fLeft, target.fRight);
    if (flipVertically) std::swap(target.fTop, target.fBottom);
    if (target.Width() == 0 || target.Height() == 0) return false;

    // Points are 16.16 fixed point, so the source box is taken in that form.
    // Coordinates of the 16-bit bounds fit after the shift.
    const auto fixed = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); };
    // A box from 0 to 100 becomes 0 to 6553600, the scale of the points, so a point at 50.0
    // (3276800) lands halfway across the target.
    mapping.SetSourceBox(Box(fixed(source.fLeft), fixed(source.fTop), fixed(source.fRight), fixed(source.fBottom)));
    mapping.SetDestinationBox(target);
    mapping.SetAngle(turn);
    // Pen widths (16.16) scale as the destination's width over the source's.
    penScale = std::abs(quarter ? target.Height() : target.Width());
    // Widened before the shift: a width of 40000 times 65536 no longer fits in 32 bits.
    penUnits = int64_t{std::abs(sourceWidth)} << 16;
    return true;
}

} // namespace

void PathState::DrawLeaves(plat::DrawContext& dc, const Box& destination, int32_t angle, bool flipHorizontally,
                           bool flipVertically, bool keepAspect, const int32_t subBox[4]) const {
    std::vector<std::unique_ptr<const LeafTable>> paths;
    Box bounds;
    CollectPaths(fLeaf, paths, bounds);
    if (paths.empty()) return;
    CentredBoxMapping mapping;
    int32_t penScale = 0;
    int64_t penUnits = 0;
    if (!PlacePicture(dc, bounds, destination, angle, flipHorizontally, flipVertically, keepAspect, subBox, mapping,
                      penScale, penUnits)) {
        return;
    }
    const plat::FillMode oldMode = dc.SetFillMode(plat::FillMode::kWinding);
    {
        // The inner block ends the painter before the fill mode is put back. Its destructor may
        // restore saved states, and that has to happen while the mode set for this drawing still
        // counts.
        PathPainter painter(dc, mapping, penScale, penUnits);
        for (const auto& path : paths) painter.Paint(LeafPathView(*path));
    }
    dc.SetFillMode(oldMode);
}

// The in-memory counterpart of DrawLeaves: same placement and same painter, but bounds and path
// order are taken from the picture as they stand, with no sorting.
void PathState::DrawPicture(plat::DrawContext& dc, const PathPicture& picture, const Box& destination, int32_t angle,
                            bool flipHorizontally, bool flipVertically, bool keepAspect, const int32_t subBox[4]) {
    if (picture.paths.empty()) return;
    CentredBoxMapping mapping;
    int32_t penScale = 0;
    int64_t penUnits = 0;
    if (!PlacePicture(dc, picture.bounds, destination, angle, flipHorizontally, flipVertically, keepAspect, subBox,
                      mapping, penScale, penUnits)) {
        return;
    }
    const plat::FillMode oldMode = dc.SetFillMode(plat::FillMode::kWinding);
    {
        PathPainter painter(dc, mapping, penScale, penUnits);
        for (const PathPicture::Path& path : picture.paths) painter.Paint(MemoryPathView(path));
    }
    dc.SetFillMode(oldMode);
}

void PathState::DrawLeaf(MMSurface& surface, const Box& destination, int32_t angle, bool flipHorizontally,
                         bool flipVertically, bool keepAspect, const int32_t subBox[4]) const {
    MMSurfaceUse use(surface);
    plat::DrawContext* dc = surface.DC();
    if (dc != nullptr) DrawLeaves(*dc, destination, angle, flipHorizontally, flipVertically, keepAspect, subBox);
}

// Shorthand for one whole leaf, unflipped and stretched to the destination without keeping its
// shape.
void PathState::DrawLeaf(MMSurface& surface, ScriptedLeafID leaf, const Box& destination, int32_t angle) {
    PathState(leaf).DrawLeaf(surface, destination, angle, false, false, false, kWholePicture);
}

// --- AIAsset -------------------------------------------------------------------

AIAsset::AIAsset(int32_t kind)
    : Asset(kAIAssetType, kind, kAIAssetClass), fPathState(std::make_unique<PathState>()) {}

AIAsset::~AIAsset() = default;

// The ID is held twice, here for saving and in the path state for drawing. Setting it through this
// method keeps the two equal.
void AIAsset::SetLeaf(ScriptedLeafID leaf) {
    fLeaf = leaf;
    fPathState->SetLeaf(leaf);
}

bool AIAsset::Clear() {
    SetLeaf(kNoLeaf);
    return true;
}

int32_t AIAsset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kAIAssetCode);
    // Only the ID goes into the project file, so the art can be drawn after loading only while the
    // script file it names is open.
    stream.WriteLongs(&fLeaf, 1);
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

bool AIAsset::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    // A chunk of another kind, or a broken one, is skipped and leaves the asset as it was.
    if (!chunk.Begin(stream, kAIAssetCode, parent)) {
        chunk.Skip();
        return false;
    }
    int32_t leaf = kNoLeaf;
    // The default stands in when the header holds no ID, and the asset then becomes empty.
    chunk.ReadHeaderLongs(&leaf, 1, kNoLeaf);
    bool ok = false;
    if (chunk.SeekData()) {
        SetLeaf(leaf);
        ok = Asset::Read(stream, &chunk);
    }
    // Moves past the chunk whether or not the base data could be read, so that the next reader
    // starts at the right place.
    chunk.Skip();
    return ok && stream.IsGood();
}

// Writes the art itself in place of the leaf ID: a 32-bit flag, then for a picture its bounds, the
// path count and, for each path, its points followed by its command rows. All of this is in the
// packet's header; the base asset's data follows.
int32_t AIAsset::WriteForViewer(UURandomAccessStream& stream, const Pane*) {
    PacketWriter writer;
    writer.Begin(stream, kAIAssetCode);
    const int32_t hasPicture = IsEmpty() ? 0 : 1;
    stream.WriteLongs(&hasPicture, 1);
    if (hasPicture != 0) {
        std::vector<ScriptedLeafID> paths;
        zibs::Box bounds;
        fPathState->CollectLeaves(paths, bounds);
        // The bounds were read from 16-bit units, so narrowing them loses nothing.
        const int16_t box[4] = {static_cast<int16_t>(bounds.fLeft), static_cast<int16_t>(bounds.fTop),
                                static_cast<int16_t>(bounds.fRight), static_cast<int16_t>(bounds.fBottom)};
        stream.WriteShorts(box, 4);
        // Capped because the count is stored in 16 bits. The cap also keeps the int16_t loop below
        // within range, as its index stops on reaching 32767 at the latest.
        const auto pathCount = static_cast<int16_t>(std::min<size_t>(paths.size(), INT16_MAX));
        stream.WriteShorts(&pathCount, 1);
        for (int16_t p = 0; p < pathCount; ++p) {
            const LeafTable path(paths[static_cast<size_t>(p)], kTypedRowWidth);
            const LeafTable commands(LeafAtUnit(path, 0, 2), kTypedRowWidth);
            const LeafTable points(commands.FindRowResourceID(kPointsTag, 0, 0), kPointRowWidth);
            const int32_t pointCount = points.RowCount();
            stream.WriteLongs(&pointCount, 1);
            for (int32_t i = 0; i < pointCount; ++i) {
                const int32_t xy[2] = {points.LongAt(i, 0), points.LongAt(i, 2)};
                stream.WriteLongs(xy, 2);
            }
            const auto rowCount = static_cast<int16_t>(std::min(commands.RowCount(), int32_t{INT16_MAX}));
            stream.WriteShorts(&rowCount, 1);
            for (int16_t row = 0; row < rowCount; ++row) {
                const int16_t tag = commands.ShortAt(row, 0);
                stream.WriteShorts(&tag, 1);
                // The length of a row depends on its tag: a count or code takes 2 bytes after the
                // tag, a colour 8, a width 4. A reader must use the same sizes, since no length is
                // written.
                switch (tag) {
                case kMoveTag:
                case kLinesTag:
                case kBeziersTag: {
                    const int16_t value = commands.ShortAt(row, 1);
                    stream.WriteShorts(&value, 1);
                    break;
                }
                case kOperationTag:
                case kJoinTag:
                case kCapTag: {
                    // Read as 32 bits, as the painter does, but stored as 16, which is enough for
                    // the small codes the painter knows.
                    const auto value = static_cast<int16_t>(commands.LongAt(row, 1));
                    stream.WriteShorts(&value, 1);
                    break;
                }
                case kStrokeColourTag:
                case kFillColourTag: {
                    const int16_t values[4] = {commands.ShortAt(row, 1), commands.ShortAt(row, 2),
                                               commands.ShortAt(row, 3), commands.ShortAt(row, 4)};
                    stream.WriteShorts(values, 4);
                    break;
                }
                case kWidthTag: {
                    // A width is 16.16 fixed point and needs all 32 bits.
                    const int32_t value = commands.LongAt(row, 1);
                    stream.WriteLongs(&value, 1);
                    break;
                }
                // Other rows, the points reference among them, are written as a bare tag. They
                // still count towards rowCount, so they cannot be left out.
                default: break;
                }
            }
        }
    }
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

bool AIAsset::Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) {
    // Leaves before SaveState, so the save below always meets its restore at the end.
    if (IsEmpty()) return false;
    zibs::Box box = Asset::Box();
    zibs::Box mapped;
    mapping.MapBoxes(&mapped, &box, 1);
    dc.SaveState();
    dc.IntersectClipBox(plat::Box{mapped.fLeft, mapped.fTop, mapped.fRight, mapped.fBottom});
    const int32_t angle = NormalizeAngle(int32_t{mapping.Angle()} + Rotation());
    const bool flip = Flip() != 0;
    if (GetKind() == kPatternKind) {
        const zibs::Box unit(0, 0, 1000, 1000);
        zibs::Box mappedUnit;
        mapping.MapBoxes(&mappedUnit, &unit, 1);
        // Tiles are squares of 1000 design units as seen on the device; when the two directions
        // scale differently, the larger side is used.
        const int32_t side = std::max(mappedUnit.Width(), mappedUnit.Height());
        // With a background on the page, the pattern's box shrinks by kPatternInset on each side
        // and is mapped again. The clip set earlier stays at the full box.
        const Asset* background = GetPane() != nullptr ? GetPane()->FindAssetOfKind(kBackgroundKind, false) : nullptr;
        if (background != nullptr && !background->IsEmpty()) {
            box = zibs::Box(box.fLeft + kPatternInset, box.fTop + kPatternInset, box.fRight - kPatternInset,
                      box.fBottom - kPatternInset);
            mapping.MapBoxes(&mapped, &box, 1);
        }
        // A side of 0 would keep the loops below from ever advancing.
        if (side > 0) {
            // Tiles start at the top left and may overrun the far edges, where the clip cuts them:
            // an area 250 wide with side 100 gets tiles at 0, 100 and 200. The counters are 64-bit
            // so that a step near the largest 32-bit coordinate cannot wrap.
            for (int64_t y = mapped.fTop; y < mapped.fBottom; y += side) {
                for (int64_t x = mapped.fLeft; x < mapped.fRight; x += side) {
                    const zibs::Box tile(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                   UUDefaultGeometryTraits::Saturate(x + side),
                                   UUDefaultGeometryTraits::Saturate(y + side));
                    fPathState->DrawLeaves(dc, tile, angle, flip, false, false, PathState::kWholePicture);
                }
            }
        }
    } else {
        const int32_t kind = GetKind();
        // Backgrounds, stretched art and frames fill their box even if that distorts them; other
        // kinds keep their shape. Frames in a project of kind kProjectKeepingFrames are the
        // exception and keep theirs too.
        bool keepAspect = kind != kBackgroundKind && kind != kStretchedKind && kind != kFrameKind;
        if (kind == kFrameKind && GetPane() != nullptr && GetPane()->Owner() != nullptr &&
            GetPane()->Owner()->GetKind() == kProjectKeepingFrames) {
            keepAspect = true;
        }
        fPathState->DrawLeaves(dc, mapped, angle, flip, false, keepAspect, PathState::kWholePicture);
    }
    dc.RestoreState();
    return true;
}

// Answers true even when there was no context or nothing to draw; the result of Draw is not passed
// on.
bool AIAsset::DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t) {
    MMSurfaceUse use(surface);
    plat::DrawContext* dc = surface.DC();
    if (dc != nullptr) Draw(*dc, mapping);
    return true;
}

// Maps the asset's own box onto the whole surface, so its position on the page no longer matters.
bool AIAsset::DrawFitted(MMSurface& surface) {
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Asset::Box());
    mapping.SetDestinationBox(surface.Bounds());
    return DrawToSurface(surface, mapping, 0);
}

} // namespace zibs

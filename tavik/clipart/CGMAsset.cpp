/*
 * Stores, reads and draws one picture of the vector file as an item on a page. Both drawing paths
 * look up the project kind, map the item's box to the destination, and then either draw the
 * picture once or walk a grid of square tiles over the visible part. Writing embeds the picture's
 * metafile in the packet header, while reading keeps only its index. The project kind and the
 * page's frame come through one shared pointer that has to be installed first; until then they
 * count as unknown and absent.
 */
#include "tavik/clipart/CGMAsset.h"

#include "tavik/KindTable.h"
#include "tavik/clipart/EncodedArtist.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMBusyTaskList.h"
#include "zibs/CentredBoxMapping.h"

#include "platform/DrawContext.h"

#include <algorithm>
#include <limits>

namespace tavik {

namespace {

// Clip art is type code 5 here (zibs' path art takes the same code there).
constexpr int32_t kCGMAssetCode = zibs::kAIAssetCode;
// How long the busy tasks may run before each tile.
constexpr int32_t kBusyTaskMsPerTile = 1000;

// Borrowed and shared by all clip-art items: the installer keeps the object alive until it is
// replaced or cleared with null.
const AssetPaneQueries* gPaneQueries = nullptr;

MMShortBox ShortBox(const zibs::Box& box) {
    return MMShortBox{ClampToShort(box.fLeft), ClampToShort(box.fTop), ClampToShort(box.fRight),
                      ClampToShort(box.fBottom)};
}

plat::Box PlatBox(const zibs::Box& box) { return plat::Box{box.fLeft, box.fTop, box.fRight, box.fBottom}; }

zibs::Box MappedWide(const zibs::CentredBoxMapping& mapping, const zibs::Box& box) {
    zibs::Box out(0, 0, 0, 0);
    mapping.MapBoxesWide(&out, &box, 1);
    return out;
}

zibs::Box MappedShort(const zibs::CentredBoxMapping& mapping, const zibs::Box& box) {
    zibs::Box out(0, 0, 0, 0);
    mapping.MapBoxes(&out, &box, 1);
    return out;
}

// The first tile start at or after from - side (so that the tile reaching
// into from is kept), stepping by side from origin.
int64_t FirstTile(int64_t origin, int64_t from, int64_t side) {
    // With origin 10, from 130 and side 50 this gives 10 + 120 / 50 * 50 = 110, the tile from 110
    // to 160. The side must be positive; both callers return before this when it is not.
    return from > origin ? origin + (from - origin) / side * side : origin;
}

// The tile at (x, y), its far corners held to 32 bits.
plat::Box Tile(int64_t x, int64_t y, int64_t side) {
    // The near corner needs no limit, since the loops keep x and y between an int32 origin and an
    // int32 edge. Only adding the side can pass the maximum, and such a tile is cut short there.
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    return plat::Box{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(std::min(x + side, kMax)),
                     static_cast<int32_t>(std::min(y + side, kMax))};
}

} // namespace

void SetAssetPaneQueries(const AssetPaneQueries* queries) { gPaneQueries = queries; }

CGMAsset::CGMAsset(int32_t role) : Asset(kCGMAssetClass, role, kCGMAssetType) {}

void CGMAsset::Register() { BasePacket::RegisterMaker(kCGMAssetCode, &CGMAsset::Make); }

std::unique_ptr<BasePacket> CGMAsset::Make() { return std::make_unique<CGMAsset>(kNoRole); }

int32_t CGMAsset::Write(UURandomAccessStream& stream) { return WritePacket(stream, false); }

int32_t CGMAsset::WriteForViewer(UURandomAccessStream& stream, const Pane*) { return WritePacket(stream, true); }

int32_t CGMAsset::WritePacket(UURandomAccessStream& stream, bool viewerForm) {
    const int32_t index = fPicture.Index();
    const uint8_t* data = nullptr;
    size_t length = 0;
    VectorFile* file = VectorFile::Global();
    if (index != -1 && file != nullptr && file->IsOpen()) data = file->Picture(index, length);
    // A missing or oversized picture goes out with length 0 and no bytes, but its index is still
    // stored.
    if (data == nullptr || length > static_cast<size_t>(VectorFile::kMaxPictureBytes)) length = 0;
    const auto dataLength = static_cast<int32_t>(length);
    int32_t tint = 0;
    MMColorEntry colour{};
    if (index != -1 && PictureTint(index, colour)) {
        // Red 255, green 128, blue 0 becomes 0x0080FF for the viewer and 0xFF8000 in a project
        // file.
        tint = viewerForm ? colour.red | colour.green << 8 | colour.blue << 16
                          : colour.red << 16 | colour.green << 8 | colour.blue;
    }

    PacketWriter writer;
    writer.Begin(stream, kCGMAssetCode);
    stream.WriteLongs(&index, 1);
    // The data follows the offset field and the three (viewer: four) words
    // after it; a failed stream writes nothing more anyway.
    const int32_t offsetField = stream.Tell();
    // With this field at 100, a project packet has the length at 104, the tint at 108 and the data
    // at 112; the viewer's reserved word moves the data to 116. A word added to the header must be
    // counted here too.
    const int32_t dataOffset = offsetField < 0 ? 0 : offsetField + (viewerForm ? 16 : 12);
    stream.WriteLongs(&dataOffset, 1);
    if (viewerForm) {
        const int32_t reserved = 0;
        stream.WriteLongs(&reserved, 1);
    }
    stream.WriteLongs(&dataLength, 1);
    stream.WriteLongs(&tint, 1);
    if (dataLength > 0) stream.WriteBytes(data, dataLength);
    // The header has to end before the asset part is written, because Read uses SeekData to get
    // from the index to that part.
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

bool CGMAsset::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    bool ok = chunk.Begin(stream, kCGMAssetCode, parent) && chunk.HeaderLength() >= kUUChunkHeadSize + 4;
    int32_t index = -1;
    ok = ok && chunk.ReadHeaderLongs(&index, 1, -1) && index >= -1;
    ok = ok && chunk.SeekData() && Asset::Read(stream, &chunk);
    // Set only after the asset part has been read, so a refused packet leaves the present picture
    // index alone.
    if (ok) fPicture.Set(index);
    // Runs after a failure too, and the stream is tested afterwards, so an error while skipping
    // also refuses the packet.
    chunk.Skip();
    return ok && stream.IsGood();
}

bool CGMAsset::Reset() {
    fPicture.Set(-1);
    return true;
}

int32_t CGMAsset::ProjectKind() const {
    const Pane* pane = GetPane();
    return pane != nullptr && gPaneQueries != nullptr ? gPaneQueries->ProjectKind(*pane) : -1;
}

zibs::Box CGMAsset::DrawnBox() const {
    zibs::Box box = Box();
    if (Role() != kPatternRole || GetPane() == nullptr || gPaneQueries == nullptr) return box;
    const Asset* frame = gPaneQueries->FindAssetOfKind(*GetPane(), kFrameRole);
    // Only the presence of a non-empty frame counts; the inset is the same whatever the frame's
    // size.
    if (frame != nullptr && !frame->IsEmpty()) box.Shrink(PageLength(kFrameInset));
    return box;
}

bool CGMAsset::Stretched(int32_t kind) const {
    const int32_t role = Role();
    if (role == kUnclearableRole) return kind != kPlainProjectKind;
    return role == 1 || role == kFrameRole;
}

int32_t CGMAsset::LengthOnPage(int32_t thousandths, int64_t unitsPerInch) {
    if (unitsPerInch <= 0) return thousandths;
    // The product is formed in 64 bits before dividing. At 72 units per inch, 1500 becomes 108; at
    // 25 units per inch, 20 would become 0 and is raised to 1.
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{thousandths} * unitsPerInch / kLengthUnitsPerInch, 1, INT32_MAX));
}

int32_t CGMAsset::PageLength(int32_t thousandths) const {
    const int32_t kind = ProjectKind();
    return LengthOnPage(thousandths, kind >= 0 ? TheKindTable().UnitsPerInch(kind) : 0);
}

int32_t CGMAsset::TileSide(const zibs::CentredBoxMapping& mapping) const {
    const int32_t side = PageLength(kTileSide);
    const zibs::Box tile = MappedWide(mapping, zibs::Box(0, 0, side, side));
    // The larger side is used for both directions, so tiles are square even when the mapping
    // scales the axes differently: 300 by 200 gives 300.
    return std::max(tile.Width(), tile.Height());
}

bool CGMAsset::DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool encodedTarget) {
    if (IsEmpty()) return false;
    const int32_t kind = ProjectKind();
    const bool whiteOut = kind == kWhiteOutProjectKind;
    const int16_t angle = mapping.AddAngle(Rotation());
    const zibs::Box box = DrawnBox();
    const zibs::Box dest = MappedWide(mapping, box);
    const MMShortBox clip = ShortBox(MappedShort(mapping, box));
    if (Role() != kPatternRole) {
        const int32_t role = Role();
        // Role 1, the plain kind and the frame of one project kind get ordinary colours even on an
        // encoded target; the tiles below do as well.
        const bool encoded = encodedTarget && role != 1 && kind != kPlainProjectKind &&
                             !(role == kFrameRole && kind == kUnencodedFrameProjectKind);
        fPicture.DrawIntoArtist(&artist, PlatBox(dest), clip, Flip(), false, angle, Stretched(kind), encoded,
                                whiteOut);
        return true;
    }
    const int64_t side = TileSide(mapping);
    // A side of zero would divide by zero in FirstTile and keep the loops from advancing.
    if (side <= 0) return true;
    // Tiles wholly outside the clip box would draw nothing: start at the
    // first one the clip box reaches.
    const int64_t bottom = std::min<int64_t>(dest.fBottom, clip.bottom);
    const int64_t right = std::min<int64_t>(dest.fRight, clip.right);
    // With the destination starting at 0, a clip box from 700 to 1000 and a side of 300, the tiles
    // along one axis start at 600 and 900.
    for (int64_t y = FirstTile(dest.fTop, clip.top, side); y < bottom; y += side) {
        for (int64_t x = FirstTile(dest.fLeft, clip.left, side); x < right; x += side) {
            // Other work runs here between two tiles. Box, side and clip are already fixed, but
            // picture and flip are read again for each tile.
            MMBusyTaskList::Global().RunAll(kBusyTaskMsPerTile);
            fPicture.DrawIntoArtist(&artist, Tile(x, y, side), clip, Flip(), false, angle, false, false, whiteOut);
        }
    }
    return true;
}

bool CGMAsset::Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) {
    // Having nothing to print counts as success here, whereas DrawToArtist answers false.
    if (IsEmpty()) return true;
    const int32_t kind = ProjectKind();
    const bool whiteOut = kind == kWhiteOutProjectKind;
    const int16_t angle = mapping.AddAngle(Rotation());
    const zibs::Box dest = MappedWide(mapping, DrawnBox());
    zibs::Box clip = zibs::ClipBoxToDC(dc, dest);
    if (!clip.IsNotEmpty()) return true;
    if (Role() != kPatternRole) {
        const plat::DeviceCaps caps = dc.Capabilities();
        // At 300 dots per inch this adds 300 pixels on each side. The emptiness test comes first,
        // since widening would make an empty box look drawable.
        clip = zibs::Box(clip.fLeft - caps.dpiX, clip.fTop - caps.dpiY, clip.fRight + caps.dpiX,
                         clip.fBottom + caps.dpiY);
        fPicture.DrawIntoDC(&dc, PlatBox(dest), ShortBox(clip), Flip(), false, angle, Stretched(kind), whiteOut);
        return true;
    }
    const int64_t side = TileSide(mapping);
    if (side <= 0) return true;
    // Tiles get the clip box without the extra inch, so the pattern ends at the edge of its box.
    const MMShortBox shortClip = ShortBox(clip);
    for (int64_t y = FirstTile(dest.fTop, clip.fTop, side); y < clip.fBottom; y += side) {
        for (int64_t x = FirstTile(dest.fLeft, clip.fLeft, side); x < clip.fRight; x += side) {
            fPicture.DrawIntoDC(&dc, Tile(x, y, side), shortClip, Flip(), false, angle, false, whiteOut);
        }
    }
    return true;
}

bool CGMAsset::DrawFitted(MMArtist& artist) {
    const MMShortBox bounds = artist.Bounds();
    zibs::CentredBoxMapping mapping;
    // The source is the item's own box, so its place on the page drops out and only its content
    // fills the bounds.
    mapping.SetSourceBox(Box());
    mapping.SetDestinationBox(zibs::Box(bounds.left, bounds.top, bounds.right, bounds.bottom));
    return DrawToArtist(artist, mapping, true);
}

} // namespace tavik

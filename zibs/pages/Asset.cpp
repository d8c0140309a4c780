/*
 * Keeps the place, rotation, flip and kind of a page asset, moves them to and from a stream, and
 * works on the bytes of 32-bit surfaces. Place is held as centre and size; SetBox and CentreBox
 * convert to and from edges and must halve in the same way. Write and Read mirror each other field
 * by field, so a change to the order in one needs the same change in the other. The two pixel
 * functions use none of the asset's state and return without drawing when a surface does not suit
 * them.
 */
#include "zibs/pages/Asset.h"

#include "engine/MMBitmap.h"

namespace zibs {

namespace {

constexpr int32_t kThirtyTwoBitFormat = 1;

} // namespace

int32_t AssetAttributes::Write(UURandomAccessStream& stream) const {
    return stream.WriteLongs(&fKind, 1) ? 4 : 0;
}

bool AssetAttributes::Read(UURandomAccessStream& stream) {
    int32_t kind = 0;
    // Reading into a local first keeps the old kind when the stream fails.
    if (!stream.ReadLongs(&kind, 1) || !stream.IsGood()) return false;
    fKind = kind;
    return true;
}

Asset::Asset(int32_t typeNumber, int32_t kind, int32_t classNumber)
    : BasePacket(classNumber), AssetAttributes(kind), fTypeNumber(typeNumber) {}

int32_t Asset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kBaseAssetCode);
    const int32_t longs[5] = {fTypeNumber, fCentre.fX, fCentre.fY, fSize.fX, fSize.fY};
    stream.WriteLongs(longs, 5);
    stream.WriteShorts(&fRotation, 1);
    // The flip is a single byte in memory but an int32 in the packet, so it is widened here and
    // brought back to 0 or 1 when read.
    const int32_t flip = fFlip != 0 ? 1 : 0;
    stream.WriteLongs(&flip, 1);
    writer.EndHeader();
    AssetAttributes::Write(stream);
    WriteEndMarker(stream);
    return writer.End();
}

bool Asset::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kBaseAssetCode, parent)) {
        chunk.Skip();
        return false;
    }
    // The locals start from the present values and reach the fields only once SeekData has
    // succeeded, so a failure before that leaves the asset's place, rotation and flip as they
    // were.
    int32_t longs[5] = {fTypeNumber, fCentre.fX, fCentre.fY, fSize.fX, fSize.fY};
    int16_t rotation = fRotation;
    int32_t flip = fFlip;
    chunk.ReadHeaderLongs(longs, 5, 0);
    chunk.ReadHeaderShorts(&rotation, 1, 0);
    chunk.ReadHeaderLongs(&flip, 1, 0);
    bool ok = false;
    if (chunk.SeekData()) {
        fTypeNumber = longs[0];
        fCentre = Pair(longs[1], longs[2]);
        fSize = Pair(longs[3], longs[4]);
        fRotation = rotation;
        fFlip = flip != 0 ? 1 : 0;
        // The kind must lie inside the packet's body.
        const int64_t left = chunk.End() - stream.Tell();
        const bool kindRead = left >= 4 && AssetAttributes::Read(stream);
        ok = kindRead && ReadEndMarker(stream, &chunk);
    }
    // Skipping on success and failure alike moves the stream on for whatever the caller reads
    // next.
    chunk.Skip();
    return ok && stream.IsGood();
}

Box Asset::CentreBox() const {
    // The far edges are computed as near edge plus size, not centre plus half, so an odd size
    // loses nothing to rounding. The sums are 64-bit and saturated because a centre near the int32
    // limits would otherwise overflow.
    const int64_t left = int64_t{fCentre.fX} - Half(fSize.fX);
    const int64_t top = int64_t{fCentre.fY} - Half(fSize.fY);
    return zibs::Box(UUDefaultGeometryTraits::Saturate(left), UUDefaultGeometryTraits::Saturate(top),
               UUDefaultGeometryTraits::Saturate(left + fSize.fX),
               UUDefaultGeometryTraits::Saturate(top + fSize.fY));
}

Box Asset::Box() const {
    return CentreBox();
}

void Asset::SetBox(const zibs::Box& box) {
    const int32_t width = box.Width();
    const int32_t height = box.Height();
    SetSize(Pair(width, height));
    // The half added here is the one CentreBox subtracts: a box from 10 to 15 gets the centre 10 +
    // Half(5), and taking Half(5) away gives 10 again, then 10 + 5 = 15. That holds unless a value
    // saturates.
    SetCentre(Pair(UUDefaultGeometryTraits::Saturate(int64_t{box.fLeft} + Half(width)),
                   UUDefaultGeometryTraits::Saturate(int64_t{box.fTop} + Half(height))));
}

void Asset::SetCentre(const Pair& centre) {
    fCentre = centre;
}

void Asset::SetSize(const Pair& size) {
    fSize = size;
}

void Asset::SetWidth(int32_t width) {
    // Only the size changes, so the centre stays put and both side edges move. Going through the
    // virtual SetSize lets a derived class's override see the change.
    SetSize(Pair(width, fSize.fY));
}

void Asset::SetHeight(int32_t height) {
    SetSize(Pair(fSize.fX, height));
}

void Asset::SetRotation(int16_t degrees) {
    fRotation = degrees;
}

void Asset::ToggleFlip() {
    fFlip = fFlip == 0 ? 1 : 0;
}

// --- Pixels -------------------------------------------------------------------

void SetTransparencyInBox(MMSurface& surface, const Box& box, uint8_t value) {
    MMSurfaceUse use(surface);
    MMBitmap bitmap;
    if (surface.PixelFormat() != kThirtyTwoBitFormat || !surface.GetBitmap(bitmap) || bitmap.fBitsPerPixel != 32) {
        return;
    }
    // Cutting to the bitmap's bounds keeps the writes below inside its pixels; an empty cut runs
    // neither loop.
    const Box cut = Intersection(box, bitmap.fBounds);
    for (int32_t y = cut.fTop; y < cut.fBottom; ++y) {
        uint8_t* pixel = bitmap.PixelAddress(cut.fLeft, y);
        for (int32_t x = cut.fLeft; x < cut.fRight; ++x, pixel += 4) pixel[3] = value;
    }
}

void DownsampleByTwo(MMSurface& destination, MMSurface& source) {
    const Box to = destination.Bounds();
    const Box from = source.Bounds();
    if (int64_t{from.Width()} != 2 * int64_t{to.Width()} || int64_t{from.Height()} != 2 * int64_t{to.Height()}) {
        return;
    }
    if (destination.PixelFormat() != kThirtyTwoBitFormat || source.PixelFormat() != kThirtyTwoBitFormat) return;
    MMSurfaceUse useTo(destination);
    MMSurfaceUse useFrom(source);
    MMBitmap out;
    MMBitmap in;
    if (!destination.GetBitmap(out) || !source.GetBitmap(in)) return;
    if (out.fBitsPerPixel != 32 || in.fBitsPerPixel != 32) return;
    for (int32_t y = 0; y < to.Height(); ++y) {
        const uint8_t* upper = in.PixelAddress(from.fLeft, from.fTop + 2 * y);
        const uint8_t* lower = in.PixelAddress(from.fLeft, from.fTop + 2 * y + 1);
        uint8_t* target = out.PixelAddress(to.fLeft, to.fTop + y);
        for (int32_t x = 0; x < to.Width(); ++x, upper += 8, lower += 8, target += 4) {
            const uint8_t* quad[4] = {upper, upper + 4, lower, lower + 4};
            uint32_t colour[3] = {0, 0, 0};
            uint32_t transparency = 0;
            for (const uint8_t* p : quad) {
                // Byte 3 is transparency, not opacity: 0 is opaque with weight 255, and 255 is
                // clear with weight 0.
                const uint32_t weight = 255u - p[3];
                for (int c = 0; c < 3; ++c) colour[c] += p[c] * weight;
                transparency += p[3];
            }
            // The divisor is 4 x 255, the weight of four opaque pixels, so clear pixels darken the
            // result instead of being left out of the average. One opaque pixel of 200 beside
            // three clear ones gives 200 x 255 / 1020 = 50, with transparency 765 / 4 = 191. Four
            // opaque pixels of 255 give exactly 255, so the byte cannot overflow.
            for (int c = 0; c < 3; ++c) target[c] = static_cast<uint8_t>(colour[c] / 1020u);
            target[3] = static_cast<uint8_t>(transparency / 4u);
        }
    }
}

} // namespace zibs

/*
 * Reads the assets of a page from nested packets and draws them into 8-bit screen or 24-bit print
 * artists. MakeViewerAsset picks the type, Read takes the type's own part first and then the
 * shared part with role, centre, size and rotation, and the two draw methods map that box into the
 * artist. Texts and calendars keep just file positions in fReference: their pictures are fetched
 * through the document at each drawing, so the document must still be reachable then. Scaled
 * pictures pass through DrawPictureScaled, while clip art is played by a CGMDrawer.
 */
#include "viewer/ViewerAssets.h"

#include "platform/DrawContext.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/clipart/CGMDrawer.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/photos/CDib.h"
#include "zibs/BasePacket.h"
#include "viewer/ViewerPalette.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ColorMatcher.h"
#include "zibs/ScaledDibRenderer.h"

#include <algorithm>
#include <limits>

namespace viewer {

namespace {

constexpr int32_t kAssetPartCode = 4;
// Covers the letters BM, then the file's size in bytes 2 to 5, lowest byte first, which is as much
// as the checks here look at.
constexpr int32_t kBitmapFileHeaderBytes = 14;
// Edition Zibs' picture record: two positions, the first picture's size, 0.
constexpr int32_t kPictureRecordBytes = 16;
// Project kinds whose clip art draws differently (as edition Tavik draws it).
constexpr int32_t kWhiteOutProjectKind = 22;
constexpr int32_t kPlainProjectKind = 31;
// A pattern is repeated in square tiles over its box; other roles are drawn once.
constexpr int32_t kPatternRole = 0;
constexpr int32_t kFrameRole = 8;
// Also the highest role ReadAssetPart accepts in the kTavik form.
constexpr int32_t kUnclearableRole = 10;
// Edition Zibs' page slots (its asset kinds) stay below this.
constexpr int32_t kMostZibsSlot = 63;

// Counts from the stream's position to the end of the chunk's header: with a start of 100, a
// header of 60 and the stream at 120, 40 are left. The result is negative past the end, and 0 when
// the position is unknown, so a check for a least size fails in both cases.
int64_t HeaderLeft(UURandomAccessStream& stream, const UUChunkReader& chunk) {
    const int32_t here = stream.Tell();
    return here < 0 ? 0 : int64_t{chunk.Start()} + chunk.HeaderLength() - here;
}

// Clamps instead of casting, so an edge at 40000 becomes 32767 and does not wrap to the other side
// of the page.
tavik::MMShortBox ShortBox(const zibs::Box& box) {
    return tavik::MMShortBox{tavik::ClampToShort(box.fLeft), tavik::ClampToShort(box.fTop),
                             tavik::ClampToShort(box.fRight), tavik::ClampToShort(box.fBottom)};
}

zibs::Box FromShort(const tavik::MMShortBox& box) { return zibs::Box(box.left, box.top, box.right, box.bottom); }

// Row y (from the top) of the picture as blue, green, red bytes.
bool FetchRow(const zibs::CDib& picture, int32_t y, std::vector<uint8_t>& unpacked, std::vector<uint8_t>& bgr) {
    // The row y must lie in 0 to Height() - 1. Both buffers belong to the caller, so they are not
    // allocated anew for each row.
    const int32_t width = picture.Width();
    bgr.resize(static_cast<size_t>(width) * 3);
    const int16_t bits = picture.BitCount();
    if (bits == 32) {
        // The rows lie bottom first in memory: in a picture 10 rows high, row 0 from the top is
        // stored row 9. The fourth byte of each pixel is left out.
        const uint8_t* row = picture.Pixels() + static_cast<size_t>(picture.RowBytes()) *
                                                    static_cast<size_t>(picture.Height() - 1 - y);
        for (int32_t x = 0; x < width; ++x) std::copy_n(row + 4 * x, 3, &bgr[3 * static_cast<size_t>(x)]);
        return true;
    }
    unpacked.resize(static_cast<size_t>(picture.PixelRowBytes()));
    if (!picture.GetRow(y, unpacked.data())) return false;
    // Relies on GetRow having delivered three bytes for each pixel at these depths.
    if (bits > 8) {
        std::copy_n(unpacked.data(), bgr.size(), bgr.data());
        return true;
    }
    // At 8 bits or fewer there is one index byte for each pixel. Table entries are 4 bytes, of
    // which the first three are the colour. An index beyond the table, or a missing table, gives
    // black.
    const uint8_t* table = picture.ColorTable();
    const int32_t entries = zibs::DibColorTableSize(bits) / 4;
    for (int32_t x = 0; x < width; ++x) {
        const int32_t index = unpacked[static_cast<size_t>(x)];
        uint8_t* out = &bgr[3 * static_cast<size_t>(x)];
        if (table == nullptr || index >= entries) {
            out[0] = out[1] = out[2] = 0;
        } else {
            std::copy_n(table + 4 * index, 3, out);
        }
    }
    return true;
}

// The artist's clip box cut to its bounds, in artist coordinates.
zibs::Box DrawableBox(const tavik::MMArtist& artist) {
    return zibs::Intersection(FromShort(artist.ClipBox()), FromShort(artist.Bounds()));
}

} // namespace

// --- Drawing pictures into artists ---------------------------------------------

void DrawPictureScaled(tavik::MMArtist& artist, const zibs::CDib& picture, const zibs::Box& box,
                       bool transparentWhite) {
    if (!picture.HasPicture() || box.Width() <= 0 || box.Height() <= 0) return;
    const int32_t sourceWidth = picture.Width();
    const int32_t sourceHeight = picture.Height();
    if (sourceWidth <= 0 || sourceHeight <= 0) return;
    const zibs::Box visible = zibs::Intersection(DrawableBox(artist), box);
    if (!visible.IsNotEmpty()) return;
    const bool eightBit = artist.Depth() == 8;
    zibs::ColorMatcher* matcher = eightBit ? &ViewerColorMatcher(artist.Colors()) : nullptr;
    // Each destination pixel is the rounded mean of the source pixels its
    // spans cover (when enlarging, the source pixel under its centre), with
    // the picture's brightness and contrast.
    const zibs::DibAdjustment adjustment(picture);
    // Two numbers for each visible pixel, the first and last source index, both included. Halving
    // a picture gives 0, 1 for the first pixel and 2, 3 for the second. Entry 0 belongs to the
    // first visible pixel, not to the edge of the box.
    std::vector<int32_t> columns;
    std::vector<int32_t> rows;
    // Spans of the visible part only: the box comes from the file and may be
    // far larger than the page.
    zibs::ScaledDibRenderer::BuildSpans(sourceWidth, box.Width(), visible.fLeft - box.fLeft,
                                        visible.fRight - box.fLeft, columns);
    zibs::ScaledDibRenderer::BuildSpans(sourceHeight, box.Height(), visible.fTop - box.fTop,
                                        visible.fBottom - box.fTop, rows);
    const tavik::MMPixelMap& pixels = artist.PixelMap();
    const tavik::MMShortPoint origin = artist.Origin();
    const int32_t width = visible.Width();
    std::vector<uint8_t> unpacked;
    std::vector<uint8_t> row;
    // The sums need 64 bits: 255 times some 16.8 million pixels already fills 32, and a large
    // picture shrunk to a few pixels can reach that.
    std::vector<uint64_t> sums(static_cast<size_t>(width) * 3);
    for (int32_t y = visible.fTop; y < visible.fBottom; ++y) {
        const size_t dy = static_cast<size_t>(y - visible.fTop);
        const int32_t firstRow = rows[2 * dy];
        const int32_t lastRow = rows[2 * dy + 1];
        std::fill(sums.begin(), sums.end(), 0);
        for (int32_t sy = firstRow; sy <= lastRow; ++sy) {
            // A row that cannot be fetched ends the drawing; the rows above it stay as drawn.
            if (!FetchRow(picture, sy, unpacked, row)) return;
            for (int32_t i = 0; i < width; ++i) {
                const size_t dx = static_cast<size_t>(i);
                for (int32_t sx = columns[2 * dx]; sx <= columns[2 * dx + 1]; ++sx) {
                    for (int32_t c = 0; c < 3; ++c) sums[3 * static_cast<size_t>(i) + c] += row[3 * static_cast<size_t>(sx) + c];
                }
            }
        }
        const int32_t py = y + origin.y;
        // Artist coordinates become pixel map positions by adding the origin, and what falls
        // outside the map is passed over.
        if (py < 0 || py >= pixels.height) continue;
        for (int32_t i = 0; i < width; ++i) {
            const size_t dx = static_cast<size_t>(i);
            const uint64_t count = uint64_t(lastRow - firstRow + 1) * uint64_t(columns[2 * dx + 1] - columns[2 * dx] + 1);
            uint8_t bgr[3];
            // Adding half the count rounds to the nearest value: a sum of 10 over 4 pixels gives
            // 12 / 4 = 3.
            for (int32_t c = 0; c < 3; ++c) bgr[c] = static_cast<uint8_t>((sums[3 * static_cast<size_t>(i) + c] + count / 2) / count);
            adjustment.Apply(bgr, 1, 3);
            // Tested after averaging and adjustment, so a pixel is left out only if it comes out
            // pure white. A mixed edge pixel is drawn as it is, without blending into what lies
            // below.
            if (transparentWhite && bgr[0] == 255 && bgr[1] == 255 && bgr[2] == 255) continue;
            const int32_t px = visible.fLeft + i + origin.x;
            if (px < 0 || px >= pixels.width) continue;
            uint8_t* out = pixels.PixelAddress(px, py);
            if (eightBit) {
                // The matcher takes red first while the pixel holds blue first, hence the reversed
                // order. A negative answer leaves the old pixel in place.
                const int16_t index = matcher->Match(bgr[2], bgr[1], bgr[0]);
                if (index >= 0) *out = static_cast<uint8_t>(index);
            } else {
                std::copy_n(bgr, 3, out);
            }
        }
    }
}

// --- ViewerAsset ------------------------------------------------------------------------

bool ViewerAsset::Read(UURandomAccessStream& stream, const UUChunkReader* parent, ViewerFileForm form) {
    // The own part lies in the header of the packet and the shared part in its body.
    UUChunkReader chunk;
    bool ok = chunk.Begin(stream, fTag, parent);
    ok = ok && ReadOwnPart(stream, chunk, form) && stream.IsGood();
    // Seeking to the body makes the shared part independent of how much of the header the own part
    // has read.
    ok = ok && chunk.SeekData() && ReadAssetPart(stream, chunk, form);
    // Done after a failure as well, to leave the stream behind this packet for whatever the caller
    // reads next.
    chunk.Skip();
    return ok && stream.IsGood();
}

// Collects everything in locals and sets the fields only once all checks have passed, so a refused
// part leaves the role, place and size as they were.
bool ViewerAsset::ReadAssetPart(UURandomAccessStream& stream, const UUChunkReader& parent, ViewerFileForm form) {
    UUChunkReader chunk;
    bool ok = chunk.Begin(stream, kAssetPartCode, &parent);
    int32_t longs[6] = {0, 0, 0, 0, 100, 100};
    int16_t rotation = 0;
    int32_t flip = 0;
    int32_t role = fRole;
    int32_t kind = fKind;
    if (form == ViewerFileForm::kTavik) {
        ok = ok && chunk.ReadHeaderLongs(longs, 6, 0) && chunk.ReadHeaderShorts(&rotation, 1, 0) &&
             chunk.ReadHeaderLongs(&flip, 1, 0);
        role = longs[0];
        kind = longs[1];
        ok = ok && chunk.SeekData();
    } else {
        // Type number, centre and size; the slot (the role) in the body.
        ok = ok && chunk.ReadHeaderLongs(&longs[1], 5, 0) && chunk.ReadHeaderShorts(&rotation, 1, 0) &&
             chunk.ReadHeaderLongs(&flip, 1, 0) && chunk.SeekData();
        // The five header values were read from longs[1] on, so centre and size sit at the same
        // indexes as in the other form and can be stored by the same code.
        kind = longs[1];
        // The role takes 4 bytes, which must still lie inside the chunk.
        ok = ok && chunk.End() - stream.Tell() >= 4 && stream.ReadLongs(&role, 1);
    }
    ok = ok && zibs::BasePacket::ReadEndMarker(stream, &chunk) && chunk.IsValid();
    // A slot the page does not have, or the part of another kind of asset,
    // leaves the asset out.
    ok = ok && kind == fKind && role >= -1 && role <= (form == ViewerFileForm::kTavik ? kUnclearableRole : kMostZibsSlot);
    if (ok) {
        fRole = role;
        fCentreX = longs[2];
        fCentreY = longs[3];
        fWidth = longs[4];
        fHeight = longs[5];
        fRotation = rotation;
        fFlip = flip;
    }
    chunk.Skip();
    return ok && stream.IsGood();
}

// Word 0 is the position of the screen picture and word 1 that of the print picture. Words missing
// from the header become -1, which stands for no picture.
bool ViewerAsset::ReadReference(UUChunkReader& chunk) { return chunk.ReadHeaderLongs(fReference, 4, -1); }

// In the kTavik form the positions are taken unchecked here, and StoredPicture tests them when it
// reads. In the other form the pictures lie in the same header and are checked at once.
bool ViewerAsset::ReadPictureRecord(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) {
    if (form == ViewerFileForm::kTavik) return ReadReference(chunk);
    if (HeaderLeft(stream, chunk) < kPictureRecordBytes || !ReadReference(chunk)) return false;
    // Kept because the checks below move the stream about.
    const int64_t recordEnd = stream.Tell();
    const int64_t headerEnd = int64_t{chunk.Start()} + chunk.HeaderLength();
    // Each picture (offset 0 or -1: none) must be a bitmap file that lies
    // whole between the record and the end of the header.
    int64_t sizes[2] = {0, 0};
    bool ok = true;
    for (int32_t word = 0; word < 2 && ok; ++word) {
        // Widened to 64 bits so that adding a size from the file cannot overflow.
        const int64_t at = fReference[word];
        if (at <= 0) continue;
        uint8_t head[kBitmapFileHeaderBytes] = {};
        ok = at >= recordEnd && at + kBitmapFileHeaderBytes <= headerEnd &&
             stream.Seek(static_cast<int32_t>(at), kUUSeekBegin) && stream.ReadBytes(head, kBitmapFileHeaderBytes);
        // The lowest byte comes first: bytes 54, 4, 0, 0 give 54 + 4 * 256 = 1078.
        sizes[word] = int64_t{head[2]} | int64_t{head[3]} << 8 | int64_t{head[4]} << 16 | int64_t{head[5]} << 24;
        ok = ok && head[0] == 'B' && head[1] == 'M' && sizes[word] >= kBitmapFileHeaderBytes &&
             at + sizes[word] <= headerEnd;
    }
    // The record's third word is the first picture's size.
    ok = ok && (fReference[0] <= 0 || fReference[2] == sizes[0]);
    // The seek stands first so that the stream goes back to the end of the record even when a
    // check has failed.
    return stream.Seek(static_cast<int32_t>(recordEnd), kUUSeekBegin) && ok;
}

// The place is stored as centre and size; the edges are worked out anew at each call.
zibs::Box ViewerAsset::Box() const {
    return zibs::CenteredOn(zibs::Pair(fCentreX, fCentreY), zibs::Size(fWidth, fHeight));
}

zibs::Box ViewerAsset::MappedBox(const zibs::CentredBoxMapping& mapping) const {
    const zibs::Box box = Box();
    zibs::Box mapped(0, 0, 0, 0);
    mapping.MapBoxesWide(&mapped, &box, 1);
    return mapped;
}

// Reads the picture from the document at each call and gives it to the caller. Null covers a
// missing document, no position, a failed read and a picture that is too large.
zibs::CDibPtr ViewerAsset::StoredPicture(int32_t word) const {
    EmailDocument* document = Document();
    const int32_t offset = fReference[word];
    // Offset 0 holds the byte-order mark, never a picture.
    if (document == nullptr || offset <= 0) return nullptr;
    zibs::CDibPtr picture(new (std::nothrow) tavik::CDib);
    if (picture == nullptr) return nullptr;
    const bool ok = document->ReadAt(offset, [&](UURandomAccessStream& stream) {
        const int32_t start = stream.Tell();
        uint8_t head[kBitmapFileHeaderBytes];
        // Looks at the size in advance, then goes back, since the picture is read from the start
        // of its file header.
        if (!stream.ReadBytes(head, kBitmapFileHeaderBytes) || !stream.Seek(start, kUUSeekBegin)) return false;
        // Unsigned, so a size with the top bit set stays huge and is refused below instead of
        // turning negative.
        const uint32_t size = uint32_t{head[2]} | uint32_t{head[3]} << 8 | uint32_t{head[4]} << 16 |
                              uint32_t{head[5]} << 24;
        if (size > static_cast<uint32_t>(kMostBlockBytes)) return false;
        return static_cast<tavik::CDib&>(*picture).ReadBitmapFileImage(stream);
    });
    if (!ok || picture->Width() > kMostPictureSide || picture->Height() > kMostPictureSide) return nullptr;
    return picture;
}

// Does nothing, so a type that does not override it leaves no mark on the print.
void ViewerAsset::DrawForPrint(tavik::MMArtist&, const zibs::CentredBoxMapping&) {}

void ViewerAsset::DrawForScreen(tavik::MMArtist&, const zibs::CentredBoxMapping&, int32_t) {}

// Maps the asset's own box onto the whole artist, so the asset fills the picture wherever it sits
// on its page.
void ViewerAsset::DrawFilling(tavik::MMArtist& artist) {
    const zibs::Box box = Box();
    if (box.Width() <= 0 || box.Height() <= 0) return;
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(box);
    mapping.SetDestinationBox(FromShort(artist.Bounds()));
    DrawForScreen(artist, mapping, 0);
}

// Copies palette indexes one to one, without scaling or colour matching, so the picture must have
// been made for the artist's palette. Other depths, in the picture or in the artist, draw nothing.
void ViewerAsset::DrawStoredPicture(tavik::MMArtist& artist, const zibs::Box& box) {
    zibs::CDibPtr picture = StoredPicture(0);
    if (picture == nullptr || picture->BitCount() != 8) return;
    const int32_t width = picture->Width();
    const int32_t height = picture->Height();
    // Centres the picture: in a box 100 wide starting at 10, a picture 80 wide starts at 20. A
    // larger picture sticks out on both sides, and it is the artist's clip, not the box, that cuts
    // it.
    const int64_t left = int64_t{box.fLeft} + (int64_t{box.Width()} - width) / 2;
    const int64_t top = int64_t{box.fTop} + (int64_t{box.Height()} - height) / 2;
    const zibs::Box visible = DrawableBox(artist);
    const tavik::MMPixelMap& pixels = artist.PixelMap();
    const tavik::MMShortPoint origin = artist.Origin();
    if (artist.Depth() != 8) return;
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const int64_t ay = top + y;
        if (ay < visible.fTop || ay >= visible.fBottom) continue;
        if (!picture->GetRow(y, row.data())) return;
        for (int32_t x = 0; x < width; ++x) {
            const int64_t ax = left + x;
            if (ax < visible.fLeft || ax >= visible.fRight) continue;
            const int64_t px = ax + origin.x;
            const int64_t py = ay + origin.y;
            if (px < 0 || py < 0 || px >= pixels.width || py >= pixels.height) continue;
            *pixels.PixelAddress(static_cast<int32_t>(px), static_cast<int32_t>(py)) = row[static_cast<size_t>(x)];
        }
    }
}

// Draws word 1, scaled into the mapped box with white left clear. With turned it is first rotated
// by the mapping's angle, and with keep it is held in fKeptPicture afterwards.
void ViewerAsset::DrawPrintPicture(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool turned,
                                   bool keep) {
    // A -1 in word 0 means no picture at all, even though word 1 is the one drawn.
    if (fReference[0] == -1) return;
    zibs::CDibPtr picture = StoredPicture(1);
    if (picture == nullptr) return;
    if (turned) picture->Rotate(mapping.AddAngle(0));
    DrawPictureScaled(artist, *picture, MappedBox(mapping), true);
    if (keep) fKeptPicture = std::move(picture);
}

// --- Clip art ---------------------------------------------------------------------------

bool ViewerCGMAsset::ReadOwnPart(UURandomAccessStream&, UUChunkReader& chunk, ViewerFileForm) {
    int32_t index = -1;
    // The range is checked before the index is narrowed to 16 bits; -1 is allowed.
    if (!chunk.ReadHeaderLongs(&index, 1, -1) || index < -1 || index > std::numeric_limits<int16_t>::max()) {
        return false;
    }
    fIndex = static_cast<int16_t>(index);
    return ReadReference(chunk);
}

void ViewerCGMAsset::DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) {
    DrawInto(artist, mapping, true);
}

void ViewerCGMAsset::DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t) {
    DrawInto(artist, mapping, false);
}

void ViewerCGMAsset::DrawInto(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool print) {
    EmailDocument* document = Document();
    if (IsEmpty() || document == nullptr) return;
    size_t length = 0;
    // The data comes from the document's clip-art store by index and reference; the call fills in
    // the length.
    const uint8_t* data = document->ClipArt().Data(*document, fIndex, fReference, length);
    if (data == nullptr) return;
    const int32_t kind = document->fProjectKind;
    const bool whiteOut = kind == kWhiteOutProjectKind;
    const int16_t angle = mapping.AddAngle(fRotation);
    zibs::Box box = Box();
    // When the page has a frame, the pattern is drawn in by the frame's inset, converted to page
    // units.
    if (fRole == kPatternRole && fOwner != nullptr && fOwner->FindAssetOfRole(kFrameRole) != nullptr) {
        box.Shrink(tavik::CGMAsset::LengthOnPage(kFrameInset, document->fUnitsPerInch));
    }
    zibs::Box dest(0, 0, 0, 0);
    mapping.MapBoxesWide(&dest, &box, 1);
    const zibs::Box clipWide = zibs::Intersection(dest, DrawableBox(artist));
    if (!clipWide.IsNotEmpty()) return;
    const tavik::MMShortBox clip = ShortBox(clipWide);
    // Role 10 is stretched except in project kind 31; roles 1 and 8 are stretched in all kinds.
    const bool stretch = fRole == kUnclearableRole ? kind != kPlainProjectKind : fRole == 1 || fRole == kFrameRole;
    // Printing goes through the artist's device context, while the screen version draws straight
    // into the artist.
    const auto draw = [&](const plat::Box& target, bool stretched) {
        if (print) {
            plat::DrawContext* dc = artist.GetDC();
            if (dc != nullptr) {
                tavik::CGMDrawer drawer(dc);
                drawer.SetStretch(stretched);
                drawer.Draw(data, length, target, clip, Flip(), false, angle, false, whiteOut);
            }
            // The drawer lives in the inner block and is gone before its context is released.
            artist.ReleaseDC();
        } else {
            tavik::CGMDrawer drawer(&artist);
            drawer.SetStretch(stretched);
            drawer.Draw(data, length, target, clip, Flip(), false, angle, false, whiteOut);
        }
    };
    if (fRole != kPatternRole) {
        draw(dest.AsRECT(), stretch);
        return;
    }
    zibs::Box tile(0, 0, 0, 0);
    // An inch and a half on the page's own units, as the edition draws it.
    const int32_t unitSide = tavik::CGMAsset::LengthOnPage(kTileSide, document->fUnitsPerInch);
    const zibs::Box unit(0, 0, unitSide, unitSide);
    mapping.MapBoxesWide(&tile, &unit, 1);
    // The longer mapped side is used both ways, so the tiles stay square.
    const int64_t side = std::max(tile.Width(), tile.Height());
    // A side of 0 would divide by zero in first and keep the loops below from moving on.
    if (side <= 0) return;
    // Only the tiles that reach into the clip box are drawn.
    const auto first = [side](int64_t origin, int64_t from) {
        return from > origin ? origin + (from - origin) / side * side : origin;
    };
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // Counted in 64 bits, since a step near the end of the 32-bit range would overflow; the far
    // edges are capped at that range.
    for (int64_t y = first(dest.fTop, clip.top); y < clip.bottom; y += side) {
        for (int64_t x = first(dest.fLeft, clip.left); x < clip.right; x += side) {
            draw(plat::Box{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(std::min(x + side, kMax)),
                           static_cast<int32_t>(std::min(y + side, kMax))},
                 false);
        }
    }
}

// --- Texts and calendars --------------------------------------------------------------

bool ViewerTXTAsset::ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) {
    // Edition Tavik: an 8-byte value; edition Zibs: the layout box as two
    // packed words. Then the role (slot) and the reference.
    int32_t skipped[2] = {0, 0};
    int32_t role = fRole;
    if (!chunk.ReadHeaderLongs(skipped, 2, 0) || !chunk.ReadHeaderLongs(&role, 1, fRole)) return false;
    // Holds until ReadAssetPart, which runs next and sets the role from the shared part.
    fRole = role;
    return ReadPictureRecord(stream, chunk, form);
}

// The print picture is turned and kept, while the screen version uses the same picture unturned
// and does not keep it.
void ViewerTXTAsset::DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) {
    DrawPrintPicture(artist, mapping, true, true);
}

void ViewerTXTAsset::DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t) {
    DrawPrintPicture(artist, mapping, false, false);
}

// The values in front are read to bring the stream to the picture record: three shorts in one
// form, two shorts and three bytes in the other.
bool ViewerCalAsset::ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) {
    int16_t values[3] = {0, 0, 0};
    uint8_t colour[3] = {0, 0, 0};
    const bool ok = form == ViewerFileForm::kTavik
                        ? chunk.ReadHeaderShorts(values, 3, 0)
                        : chunk.ReadHeaderShorts(values, 2, 0) && chunk.ReadHeaderBytes(colour, 3, uint8_t{0});
    return ok && ReadPictureRecord(stream, chunk, form);
}

void ViewerCalAsset::DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) {
    DrawPrintPicture(artist, mapping, false, false);
}

void ViewerCalAsset::DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t) {
    // Edition Tavik stores a screen picture sized for the viewer; edition
    // Zibs' pictures are scaled like the print picture.
    EmailDocument* document = Document();
    // Without a document the other branch is taken, and it draws nothing because StoredPicture
    // finds no picture.
    if (document != nullptr && document->Form() == ViewerFileForm::kZibs) {
        DrawPrintPicture(artist, mapping, false, false);
    } else {
        DrawStoredPicture(artist, MappedBox(mapping));
    }
}

// Laid out like the calendar's part, with one more short in each form.
bool ViewerCalTextAsset::ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) {
    int16_t values[4] = {0, 0, 0, 0};
    uint8_t colour[3] = {0, 0, 0};
    const bool ok = form == ViewerFileForm::kTavik
                        ? chunk.ReadHeaderShorts(values, 4, 0)
                        : chunk.ReadHeaderShorts(values, 3, 0) && chunk.ReadHeaderBytes(colour, 3, uint8_t{0});
    return ok && ReadPictureRecord(stream, chunk, form);
}

// Unlike the plain calendar, this keeps the picture after printing.
void ViewerCalTextAsset::DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) {
    DrawPrintPicture(artist, mapping, false, true);
}

void ViewerCalTextAsset::DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t) {
    DrawPrintPicture(artist, mapping, false, false);
}

// --- Photos -------------------------------------------------------------------------------

bool ViewerPhotoAsset::ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) {
    int32_t crop[4] = {0, 0, 0, 0};
    bool ok = chunk.ReadHeaderShorts(&fScale, 1, 100) && chunk.ReadHeaderLongs(crop, 4, 0);
    fCropBox = zibs::Box(crop[0], crop[1], crop[2], crop[3]);
    // Dropped first, so reading again cannot leave the photo of an earlier read behind.
    fPhoto.reset();
    if (form == ViewerFileForm::kZibs) {
        ok = ok && chunk.ReadHeaderLongs(&fPhotoFlag, 1, 0);
        if (ok && fPhotoFlag != 0) ok = ReadPictureRecord(stream, chunk, form);
        return ok;
    }
    int16_t flag = 0;
    ok = ok && chunk.ReadHeaderShorts(&flag, 1, 0);
    // In this form the picture is held in fPhoto. The flag stays 0 so that DrawForPrint does not
    // look for a stored picture.
    fPhotoFlag = 0;
    // A photo asset without a picture is still valid.
    if (!ok || flag == 0) return ok;
    // The picture packet must lie inside this packet's header.
    if (HeaderLeft(stream, chunk) < kUUChunkHeadSize) return false;
    zibs::CDibPtr photo(new (std::nothrow) tavik::CDib);
    const UUChunkReader* parent = ParentAt(stream, chunk);
    if (photo == nullptr || !photo->Read(stream, parent) || !photo->HasPicture()) return false;
    // The end of the read is checked as well as its start, before the photo is kept.
    if (!EndsInside(stream, chunk, parent == nullptr)) return false;
    fPhoto = std::move(photo);
    return true;
}

void ViewerPhotoAsset::DrawPhoto(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) {
    if (!fPhoto) return;
    const int16_t angle = mapping.AddAngle(0);
    // Rotate changes the picture it is called on, so a copy is turned; turning fPhoto itself would
    // add up from one drawing to the next.
    zibs::CDibPtr photo = fPhoto->Duplicate();
    if (photo == nullptr || !photo->Rotate(angle)) return;
    const zibs::Box pictureBox = zibs::CenteredOn(zibs::Pair(fCentreX, fCentreY), zibs::Size(fWidth, fHeight));
    zibs::Box box(0, 0, 0, 0);
    mapping.MapBoxesWide(&box, &pictureBox, 1);
    // Fitted after the rotation, because a quarter turn makes a 640 x 480 photo 480 x 640.
    zibs::FitAspect(box, zibs::Size(photo->Width(), photo->Height()));
    zibs::Box crop(0, 0, 0, 0);
    mapping.MapBoxesWide(&crop, &fCropBox, 1);
    // Cut with the present clip, so the crop box can narrow the drawing area but not widen it.
    // Each push needs its pop, so no return may come between them.
    artist.PushClip(ShortBox(zibs::Intersection(crop, DrawableBox(artist))));
    DrawPictureScaled(artist, *photo, box, true);
    artist.PopClip();
}

// A photo read with the asset is drawn turned and cropped. Otherwise a set flag means a stored
// print picture, which is scaled straight into the mapped box.
void ViewerPhotoAsset::DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) {
    if (fPhoto) {
        DrawPhoto(artist, mapping);
    } else if (fPhotoFlag != 0) {
        zibs::CDibPtr picture = StoredPicture(1);
        const zibs::Box pictureBox = zibs::CenteredOn(zibs::Pair(fCentreX, fCentreY), zibs::Size(fWidth, fHeight));
        zibs::Box box(0, 0, 0, 0);
        mapping.MapBoxesWide(&box, &pictureBox, 1);
        if (picture != nullptr) DrawPictureScaled(artist, *picture, box, true);
    }
}

void ViewerPhotoAsset::DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t) {
    DrawForPrint(artist, mapping);
}

// --- The factory ------------------------------------------------------------------------

std::unique_ptr<ViewerAsset> MakeViewerAsset(int32_t tag, ViewerFileForm form) {
    // The form matters for tag 5 alone. An unknown tag gives null, which the caller has to check
    // before reading.
    switch (tag) {
    case 5:
        if (form == ViewerFileForm::kZibs) return std::make_unique<ViewerPathAsset>();
        return std::make_unique<ViewerCGMAsset>();
    case 6: return std::make_unique<ViewerTXTAsset>();
    case 11: return std::make_unique<ViewerCalAsset>();
    case 12: return std::make_unique<ViewerPhotoAsset>();
    case 15: return std::make_unique<ViewerCalTextAsset>();
    default: return nullptr;
    }
}

} // namespace viewer

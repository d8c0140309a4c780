/*
 * Gives the page assets their shared tools: access to facts about the page, box mappings,
 * off-screen pictures, a dithered reduction and the bitmaps of viewer packets. Facts such as units
 * per inch come through one installed queries object, with a stand-by that answers neutrally until
 * there is one. For a viewer packet an asset is drawn into two off-screen artists, one at screen
 * size and one at 300 dots per inch, whose pixels then go into the stream as 8-bit bitmap files. A
 * picture that cannot be made becomes a bitmap without pixels, so the record still holds two.
 */
#include "tavik/pages/PageAssetSupport.h"

#include "tavik/Asset.h"
#include "tavik/clipart/EncodedArtist.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMArtist.h"
#include "zibs/ColorMatcher.h"
#include "zibs/pages/ViewerPictures.h"

#include "engine/UUChunkStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tavik {

namespace {

// The palette indexes whose errors the ditherer does not spread: white
// paper and black text stay clean.
constexpr int16_t kWhiteIndex = 11;
constexpr int16_t kBlackIndex = 10;
constexpr int32_t kViewerDotsPerInch = 300;
// File header, info header and 256 colour entries of 4 bytes: 1078 bytes before the first pixel.
constexpr int32_t kBitmapHeadersBytes = 14 + 40 + 1024;

// Before the page installs its answers: an asset on no project.
class NoPageQueries final : public PageAssetQueries {
public:
    int32_t ProjectKind(const Asset&) const override { return -1; }
    // Code that divides by the units per inch has to check for this 0 first.
    int32_t UnitsPerInch(const Asset&) const override { return 0; }
    int32_t TextSize(const Asset&, int32_t, int32_t) const override { return 0; }
    bool ShownPictureSize(const Asset&, int32_t, int16_t&, int16_t&) const override { return false; }
    Asset* FindAssetOfKind(const Pane&, int32_t) const override { return nullptr; }
};

const NoPageQueries gDefaultQueries;
// Not owned: the installed object has to outlive its use here, or be replaced by null before it
// goes.
const PageAssetQueries* gQueries = nullptr;

// Written byte by byte, so the result does not depend on the machine's byte order: 1078 becomes 36
// 04 00 00 in hexadecimal.
void PutLE32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Bitmap rows are padded to a multiple of 4 bytes: width 5 takes 8, width 8 stays 8 and width 0
// stays 0.
int32_t RowBytes(int32_t width) { return (width + 3) / 4 * 4; }

// One 8-bit bitmap file of the artist's pixels (none: no pixels); its size.
int32_t WriteBitmapFile(UURandomAccessStream& stream, MMArtist* artist, bool bottomUp, const MMColorEntry* colors) {
    const MMPixelMap pixels = artist != nullptr ? artist->PixelMap() : MMPixelMap{};
    // The rows are copied as one byte per pixel, so a picture of another depth is treated like a
    // missing one and gives a bitmap of 0 by 0.
    const bool usable = pixels.topRow != nullptr && pixels.bytesPerPixel == 1;
    const int32_t width = usable ? pixels.width : 0;
    const int32_t height = usable ? pixels.height : 0;
    const int32_t rowBytes = RowBytes(width);
    // A picture of 10 by 3 has rows of 12 bytes and gives 36 + 1078 = 1114.
    const int32_t fileSize = rowBytes * height + kBitmapHeadersBytes;
    uint8_t headers[kBitmapHeadersBytes] = {};
    headers[0] = 'B';
    headers[1] = 'M';
    PutLE32(headers + 2, static_cast<uint32_t>(fileSize));
    PutLE32(headers + 10, kBitmapHeadersBytes);
    uint8_t* info = headers + 14;
    PutLE32(info, 40);
    PutLE32(info + 4, static_cast<uint32_t>(width));
    PutLE32(info + 8, static_cast<uint32_t>(height));
    // One colour plane and, two bytes on, 8 bits per pixel; the high bytes stay zero from the
    // initialisation.
    info[12] = 1;
    info[14] = 8;
    uint8_t* table = headers + 54;
    for (int32_t i = 0; i < kColorTableEntries && colors != nullptr; ++i) {
        // Bitmap colour entries run blue, green, red and a zero byte. Without colours the table
        // stays zero.
        table[4 * i] = colors[i].blue;
        table[4 * i + 1] = colors[i].green;
        table[4 * i + 2] = colors[i].red;
    }
    stream.WriteBytes(headers, kBitmapHeadersBytes);
    // Allocated at the padded length and zeroed once; the copies touch just the first width bytes,
    // so the padding stays zero in each row.
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    for (int32_t i = 0; i < height && stream.IsGood(); ++i) {
        std::memcpy(row.data(), pixels.PixelAddress(0, bottomUp ? height - 1 - i : i), static_cast<size_t>(width));
        stream.WriteBytes(row.data(), rowBytes);
    }
    return fileSize;
}

} // namespace

zibs::Box MapBox(const zibs::CentredBoxMapping& mapping, const zibs::Box& box) {
    zibs::Box out(0, 0, 0, 0);
    mapping.MapBoxesWide(&out, &box, 1);
    return out;
}

zibs::Box ArtistBox(const MMArtist& artist) {
    const MMShortBox b = artist.Bounds();
    return zibs::Box(b.left, b.top, b.right, b.bottom);
}

// Maps the asset's whole box onto the artist's whole bounds, whatever the artist's size, which
// lets one drawing routine serve screen and 300-dot pictures.
zibs::CentredBoxMapping FittedMapping(const Asset& asset, const MMArtist& artist) {
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(asset.Box());
    mapping.SetDestinationBox(ArtistBox(artist));
    return mapping;
}

// Null brings back the neutral answers. References obtained from PageQueries before the change
// still point to the earlier object.
void SetPageAssetQueries(const PageAssetQueries* queries) { gQueries = queries; }

const PageAssetQueries& PageQueries() { return gQueries != nullptr ? *gQueries : gDefaultQueries; }

// Null when no application is running, so callers need a colour source of their own or must do
// without.
const MMColorEntry* PageAssetQueries::PaletteColors() const {
    const MMApplication* application = MMApplication::Current();
    return application != nullptr ? application->Colors() : nullptr;
}

const MMColorEntry* ApplicationColors() { return PageQueries().PaletteColors(); }

std::unique_ptr<MMArtist> MakePageArtist(int32_t width, int32_t height, const MMColorEntry* colors, uint8_t fill) {
    // The artist's bounds are 16-bit, so a larger size would be cut by the casts below. Callers
    // have to expect null.
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) return nullptr;
    std::unique_ptr<MMArtist> artist =
        MMArtist::Create(MMShortBox{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)},
                         colors != nullptr ? colors : ApplicationColors(), false);
    if (artist != nullptr) artist->FillBox(artist->Bounds(), fill);
    return artist;
}

void ReducePicture(MMArtist& picture, MMArtist& target, MMShortPoint point, int32_t factor) {
    // The upper limit also keeps the sums small: 99 * 99 pixels of 255 add up to 2499255, well
    // within 32 bits.
    if (factor < 1 || factor > 99) return;
    const MMPixelMap source = picture.PixelMap();
    const MMPixelMap dest = target.LockPixels();
    // Unlocks the target on each way out, including the early returns below.
    struct Unlock {
        MMArtist& artist;
        ~Unlock() { artist.UnlockPixels(); }
    } unlock{target};
    const MMColorEntry* sourceColors = picture.Colors();
    const MMColorEntry* targetColors = target.Colors();
    if (source.topRow == nullptr || dest.topRow == nullptr || source.bytesPerPixel != 1 || dest.bytesPerPixel != 1 ||
        sourceColors == nullptr || targetColors == nullptr) {
        return;
    }
    // Pixels left over at the right and bottom are dropped: a width of 10 reduced by 3 gives 3
    // columns and ignores the last pixel.
    const int32_t columns = source.width / factor;
    const int32_t rows = source.height / factor;
    if (columns <= 0 || rows <= 0) return;
    // Declared outside the condition so that a matcher made here lives as long as the ditherer
    // that uses it.
    std::unique_ptr<zibs::ColorMatcher> ownMatcher;
    zibs::ColorMatcher* matcher = PaletteMatcher();
    if (matcher == nullptr) {
        ownMatcher = MakeArtistColorMatcher(targetColors, false);
        matcher = ownMatcher.get();
    }
    zibs::ErrorDiffusionDitherer ditherer(static_cast<int16_t>(columns), matcher, kWhiteIndex, kBlackIndex);
    ditherer.ClearErrors();
    const MMShortBox clip = target.ClipBox();
    const int32_t area = factor * factor;
    std::vector<uint8_t> averaged(static_cast<size_t>(columns) * 3);
    std::vector<uint8_t> matched(static_cast<size_t>(columns));
    std::vector<bool> changed(static_cast<size_t>(columns));
    for (int32_t by = 0; by < rows; ++by) {
        const int32_t ty = point.y + by;
        const bool rowInside = ty >= clip.top && ty < clip.bottom;
        for (int32_t bx = 0; bx < columns; ++bx) {
            const int32_t tx = point.x + bx;
            const bool inside = rowInside && tx >= clip.left && tx < clip.right;
            // The target is read just inside its clip box, because the point may place part of the
            // picture outside the pixel map.
            const uint8_t under = inside ? *dest.PixelAddress(tx, ty) : 0;
            // Index 0 counts as unpainted in the target too, and is averaged as white paper.
            const MMColorEntry& background = targetColors[under != 0 ? under : kWhiteIndex];
            int32_t red = 0, green = 0, blue = 0;
            bool any = false;
            for (int32_t y = 0; y < factor; ++y) {
                const uint8_t* row = source.PixelAddress(bx * factor, by * factor + y);
                for (int32_t x = 0; x < factor; ++x) {
                    // Picture pixels of index 0 are transparent and take the target's colour,
                    // which blends the edges of the text into what lies beneath.
                    const MMColorEntry& c = row[x] != 0 ? sourceColors[row[x]] : background;
                    any = any || row[x] != 0;
                    red += c.red;
                    green += c.green;
                    blue += c.blue;
                }
            }
            // A block without picture pixels averages to the target pixel
            // itself: it is left as it is, so that the diffused errors of
            // the text's edges do not speckle the background around it.
            changed[static_cast<size_t>(bx)] = inside && any;
            uint8_t* bgr = &averaged[static_cast<size_t>(bx) * 3];
            // Adding half the area rounds to the nearest value: with factor 2, one black pixel and
            // three of 255 give (765 + 2) / 4 = 191.
            bgr[0] = static_cast<uint8_t>((blue + area / 2) / area);
            bgr[1] = static_cast<uint8_t>((green + area / 2) / area);
            bgr[2] = static_cast<uint8_t>((red + area / 2) / area);
        }
        // The row is dithered in full, including columns that are not written back, so that the
        // diffusion runs over an unbroken row.
        ditherer.DitherRowBGR(averaged.data(), matched.data(), columns);
        for (int32_t bx = 0; bx < columns; ++bx) {
            // A set entry implies a position inside the clip box, which makes this address valid.
            if (changed[static_cast<size_t>(bx)]) *dest.PixelAddress(point.x + bx, ty) = matched[static_cast<size_t>(bx)];
        }
    }
}

bool WriteViewerPictures(UURandomAccessStream& stream, MMArtist* shown, MMArtist* printed,
                         const MMColorEntry* colors) {
    // The shown picture is written top row first and the printed one bottom row first; their
    // headers are built alike.
    return zibs::WriteViewerPictureRecord(
        stream, [&] { return WriteBitmapFile(stream, shown, false, colors); },
        [&] { return WriteBitmapFile(stream, printed, true, colors); });
}

bool WriteAssetViewerPictures(UURandomAccessStream& stream, Asset& asset, const Pane* pane, int32_t slot) {
    const PageAssetQueries& queries = PageQueries();
    const MMColorEntry* colors = ApplicationColors();
    // The screen-size picture is drawn by the page's asset of this slot, which may be another than
    // the one being written; the printed picture below comes from the asset itself.
    Asset* drawer = pane != nullptr ? queries.FindAssetOfKind(*pane, slot) : nullptr;
    if (drawer == nullptr) drawer = &asset;
    int16_t width = 0, height = 0;
    std::unique_ptr<MMArtist> shown;
    // Without a known screen size no artist is made, and the record gets an empty bitmap in this
    // place.
    if (queries.ShownPictureSize(asset, slot, width, height)) {
        shown = MakePageArtist(width, height, colors, 0);
        if (shown != nullptr) drawer->DrawFitted(*shown);
    }
    std::unique_ptr<MMArtist> printed;
    const int32_t unitsPerInch = queries.UnitsPerInch(asset);
    if (unitsPerInch > 0) {
        // An asset 2000 units wide at 1000 units per inch becomes 2000 * 300 / 1000 = 600 pixels.
        // The 64-bit product cannot overflow, and sizes beyond 16 bits are turned away below.
        const int64_t w = int64_t{asset.Width()} * kViewerDotsPerInch / unitsPerInch;
        const int64_t h = int64_t{asset.Height()} * kViewerDotsPerInch / unitsPerInch;
        if (w > 0 && h > 0 && w <= INT16_MAX && h <= INT16_MAX) {
            printed = MakePageArtist(static_cast<int32_t>(w), static_cast<int32_t>(h), colors, 0);
        }
    }
    // Drawn after the screen-size picture, so an asset that remembers something from DrawFitted,
    // as the calendar heading does with its width, ends up with the value measured here.
    if (printed != nullptr) asset.DrawFitted(*printed);
    return WriteViewerPictures(stream, shown.get(), printed.get(), colors);
}

} // namespace tavik

#pragma once
// What edition Tavik's text and calendar assets share: the questions they
// ask of the page and project that hold them, the reduction of a picture
// drawn at a multiple of its size onto a target, and the embedded pictures
// of their viewer-file packets.
//
// Page questions (PageAssetQueries): the project kind, its layout units per
// inch and text sizes, and the size of the picture the design screen shows
// for a slot. The page installs its answers (SetPageAssetQueries); without
// them an asset belongs to no project (kind -1, no units, no sizes) and no
// picture is shown.
//
// The viewer pictures' colour table is the application's (all black when
// no application runs).
//
// Viewer pictures: a 16-byte record (int32 position of picture 1, which
// follows the record; int32 position of picture 2; int32 byte size of
// picture 1's file; int32 0), written first and again once picture 2's
// position is known; then the two pictures as bitmap files: 14-byte file
// header ("BM", file size, two zero words, pixel offset 1078), 40-byte info
// header (width, height, 1 plane, 8 bits, the rest 0), 256 colours of four
// bytes (blue, green, red, 0), rows padded to four bytes.
//
// Threads: the stage thread. Ownership: the installed queries are not owned;
// whoever installs them removes them before they go.

#include "tavik/engine/MMColorTable.h"
#include "tavik/engine/MMShortBox.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>

class UURandomAccessStream;

namespace tavik {

class Asset;
class MMArtist;
class Pane;

class PageAssetQueries {
public:
    virtual ~PageAssetQueries() = default;
    // The kind of the asset's project; -1 for an asset on no page.
    virtual int32_t ProjectKind(const Asset& asset) const = 0;
    // Layout units per inch of the asset's project; 0 when unknown.
    virtual int32_t UnitsPerInch(const Asset& asset) const = 0;
    // The n-th text size in points of the key (a slot) for the asset's
    // project; 0 when there is none.
    virtual int32_t TextSize(const Asset& asset, int32_t key, int32_t n) const = 0;
    // The size of the picture the design screen shows for the slot of the
    // asset's page; false when it shows none.
    virtual bool ShownPictureSize(const Asset& asset, int32_t slot, int16_t& width, int16_t& height) const = 0;
    // The page's asset of the role; null when it has none.
    virtual Asset* FindAssetOfKind(const Pane& pane, int32_t role) const = 0;
    // The colour table the pages draw with: the running application's (null
    // when none runs).
    virtual const MMColorEntry* PaletteColors() const;
};

// Null restores the defaults.
void SetPageAssetQueries(const PageAssetQueries* queries);
const PageAssetQueries& PageQueries();

// A box mapped through a mapping (32-bit results), and an artist's bounds
// as a box.
zibs::Box MapBox(const zibs::CentredBoxMapping& mapping, const zibs::Box& box);
zibs::Box ArtistBox(const MMArtist& artist);
// The mapping of an asset's box onto an artist's bounds (the fitted
// drawings).
zibs::CentredBoxMapping FittedMapping(const Asset& asset, const MMArtist& artist);

// The installed queries' colour table (PaletteColors).
const MMColorEntry* ApplicationColors();

// A new 8-bit artist of the size over the colours (the application's, or
// entry 0 black for all when null), filled with index fill; null for an
// empty size or one that cannot be made.
std::unique_ptr<MMArtist> MakePageArtist(int32_t width, int32_t height, const MMColorEntry* colors, uint8_t fill);

// Reduces picture by factor (1 to 99; any other does nothing) onto target
// with the picture's top-left at point: each factor x factor block becomes
// one target pixel. A picture pixel of index 0 counts as the target pixel
// under the block (as entry 11's colour when that is index 0 too); a block
// whose picture pixels are all index 0 leaves the target pixel; every other
// block takes the rounded average of its pixels' colours, matched to the
// target's colours with error diffusion.
void ReducePicture(MMArtist& picture, MMArtist& target, MMShortPoint point, int32_t factor);

// The viewer pictures of an asset: the record, then picture 1 with its rows
// from the top down and picture 2 from the bottom up (either may be null: a
// picture of no pixels). False when the stream failed.
bool WriteViewerPictures(UURandomAccessStream& stream, MMArtist* shown, MMArtist* printed,
                         const MMColorEntry* colors);

// The viewer pictures of an asset of the slot: picture 1 the page's asset
// of the slot (the asset itself when the page has none or is not given)
// drawn fitted into a picture as large as the design screen shows the slot,
// picture 2 the asset drawn fitted into its box at 300 dots per inch on
// index 0; a picture that cannot be made is written without pixels.
bool WriteAssetViewerPictures(UURandomAccessStream& stream, Asset& asset, const Pane* pane, int32_t slot);

} // namespace tavik

#pragma once
// CGMAsset: edition Tavik's clip-art page item. It shows one picture of the
// vector file (VectorFile.h, named by its index) inside its box: tiled over
// the box as a pattern (role 0), stretched into it (roles 1, 8 and 10, but a
// role-10 picture keeps its aspect ratio in projects of kind 31), or whole
// with its aspect ratio kept and centred (any other role).
//
// Packets (type code 5, the engine's chunk framing; values in the stream's
// byte order). The header carries the picture's metafile so that a reader
// without the vector file can draw it; this program itself always draws from
// the vector file by index.
//   project file (Write):
//     int32 picture index (-1 none), int32 data offset (the absolute
//     position of this field + 12), int32 data length (0 without a
//     picture), int32 tint (red << 16 | green << 8 | blue; 0 without a tint
//     table entry), the metafile's bytes
//   viewer file (WriteForViewer):
//     int32 picture index, int32 data offset (this field's position + 16),
//     int32 reserved 0, int32 data length, int32 tint (red | green << 8 |
//     blue << 16), the metafile's bytes
//   body of both: the asset part (Asset.h)
// Read takes the index, passes the rest of the header and reads the asset
// part; it refuses another type code, an index below -1, a header that ends
// inside the index and a damaged or foreign asset part.
//
// Drawing: the box goes through the caller's mapping into a destination box;
// the angle is the mapping's plus the asset's rotation; the metafile's y axis
// points up (so pictures are mirrored vertically as they are drawn) and the
// flip mirrors left to right. In projects of kind 22 every polygon whose
// fill is not black is drawn white. A tiled pattern has tiles of 1500 units
// (mapped), starts 20 units inside the box when the page also shows a frame
// (a non-empty asset of role 8), and gives the busy tasks a turn before each
// tile on screen. Both lengths are thousandths of an inch: on a project whose
// kind measures its pages in other units (the kind table's units per inch)
// they are converted, so that a tile stays an inch and a half wide; without
// a known kind they are taken as they stand. Printing widens the clip box by
// an inch each way so that outlines at the box's edge are not cut.
//
// Threads: the stage thread owns assets (drawing uses the global vector file
// and the busy-task list of that thread). Ownership: the page owns its
// assets; the pane queries are not owned.

#include "tavik/Asset.h"
#include "tavik/clipart/VectorFile.h"

#include <cstdint>
#include <memory>

namespace tavik {

// The project kinds whose clip art draws differently.
inline constexpr int32_t kWhiteOutProjectKind = 22;
inline constexpr int32_t kUnencodedFrameProjectKind = 11;
inline constexpr int32_t kPlainProjectKind = 31;

// The roles clip art treats apart.
inline constexpr int32_t kPatternRole = 0;
inline constexpr int32_t kFrameRole = 8;

// What clip art asks of the page that holds it: the kind of the page's
// project, and the page's asset of a role. The page class installs its
// answers (SetAssetPaneQueries); without them, or for an asset on no page,
// the kind is -1 and the page holds nothing.
class AssetPaneQueries {
public:
    virtual ~AssetPaneQueries() = default;
    virtual int32_t ProjectKind(const Pane& pane) const = 0;
    // The page's asset of the role; null when it has none.
    virtual const Asset* FindAssetOfKind(const Pane& pane, int32_t role) const = 0;
};
void SetAssetPaneQueries(const AssetPaneQueries* queries);

class CGMAsset : public Asset {
public:
    static constexpr int32_t kTileSide = 1500; // thousandths of an inch
    static constexpr int32_t kFrameInset = 20; // thousandths of an inch
    static constexpr int32_t kLengthUnitsPerInch = 1000;
    // A length in thousandths of an inch on a page of unitsPerInch (taken as
    // it stands when unitsPerInch is not positive); at least 1.
    static int32_t LengthOnPage(int32_t thousandths, int64_t unitsPerInch);

    explicit CGMAsset(int32_t role);

    // Makes the packet factory read type code 5 as clip art.
    static void Register();
    static std::unique_ptr<BasePacket> Make();

    int32_t Write(UURandomAccessStream& stream) override;
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    // A pattern cannot be turned; everything else can be turned, and every
    // clip art flipped, moved and resized.
    bool CanRotate() const override { return Role() != kPatternRole; }
    bool CanFlip() const override { return true; }
    bool CanMove() const override { return true; }
    bool CanResize() const override { return true; }
    bool IsEmpty() const override { return fPicture.Index() == -1; }
    bool Reset() override;

    // Printing; nothing without a picture.
    bool Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) override;
    // The screen; false without a picture. A picture that cannot be drawn
    // leaves the artist as it was and still answers true.
    bool DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool encodedTarget) override;
    // Into the artist's whole bounds, as an encoded target.
    bool DrawFitted(MMArtist& artist) override;

    void SetPicture(int32_t index) { fPicture.Set(index); }
    int32_t Picture() const { return fPicture.Index(); }

private:
    int32_t WritePacket(UURandomAccessStream& stream, bool viewerForm);
    int32_t ProjectKind() const;
    // The box drawn into: a pattern starts inside the page's frame.
    zibs::Box DrawnBox() const;
    bool Stretched(int32_t kind) const;
    int32_t TileSide(const zibs::CentredBoxMapping& mapping) const;
    // A length in thousandths of an inch in the units of the page's kind.
    int32_t PageLength(int32_t thousandths) const;

    VectorPicture fPicture;
};

} // namespace tavik

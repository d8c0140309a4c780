#pragma once
// Edition Tavik's page item: the base of its clip art, text, calendar,
// calendar text and photo assets, and a packet of the first-generation
// factory (tavik/BasePacket.h).
//
// An asset has a role on its page (the page's slot, 0 to 10, -1 while it has
// none), a type number telling its class (AssetType), a centre and a size in
// layout units, a rotation in degrees and a flip flag. Each asset class
// writes its own packet and puts the asset part inside its body:
//
//   chunk 4   header: int32 role, int32 type number, int32 centre x,
//             int32 centre y, int32 width, int32 height, int16 rotation,
//             int32 flip (0 or 1); body: the end marker
//
// Read refuses a part whose role lies outside -1..10 or whose type number is
// not the reading class's own, so a damaged file never hands the page a slot
// it does not have or an asset of the wrong class.
//
// Drawing: Draw into a device context (printing) and DrawToArtist into the
// first-generation engine's artist (the screen), both through a mapping from
// layout units; DrawFitted draws into the artist's whole extent. The base
// draws nothing and answers true.
//
// Threads: the stage thread owns assets. Ownership: the page owns its assets;
// an asset keeps a plain pointer to its page.

#include "tavik/BasePacket.h"
#include "zibs/Geometry.h"

#include <cstdint>

namespace plat {
class DrawContext;
}
namespace zibs {
class CentredBoxMapping;
}

namespace tavik {

class MMArtist;

// Type numbers, stored in the asset part.
enum AssetType : int32_t {
    kCGMAssetType = 1,
    kTXTAssetType = 2,
    kCalAssetType = 3,
    kPhotoAssetType = 4,
    kCalTextAssetType = 5,
};

// Roles: the slots of a page; kNoRole before an asset is placed.
inline constexpr int32_t kNoRole = -1;
inline constexpr int32_t kRoleCount = 11;
// The role whose asset the user cannot clear.
inline constexpr int32_t kUnclearableRole = 10;

class Asset : public BasePacket {
public:
    Asset(int32_t classNumber, int32_t role, int32_t type);
    ~Asset() override = default;

    // Writes the asset part (chunk 4); its total length, 0 when the stream
    // failed.
    int32_t Write(UURandomAccessStream& stream) override;
    // Reads the asset part inside parent; false for another chunk, a damaged
    // one, a role outside -1..10 or another type number. The stream ends past
    // the part unless it is in error.
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    // left = centre x - width / 2, top = centre y - height / 2, right and
    // bottom one width and height further (halves truncated toward zero).
    virtual zibs::Box Box() const;
    // What the user may do with the asset on the page.
    virtual bool CanRotate() const = 0;
    virtual bool CanFlip() const = 0;
    virtual bool CanMove() const = 0;
    virtual bool CanResize() const = 0;
    // Every role but 10.
    virtual bool CanClear() const;
    virtual bool IsEmpty() const = 0;
    // Drops the content; true when done.
    virtual bool Reset() = 0;
    virtual bool Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping);
    virtual bool DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool encodedTarget);
    virtual bool DrawFitted(MMArtist& artist);
    // Size from the box; centre = left + width / 2, top + height / 2.
    virtual void SetBox(const zibs::Box& box);
    virtual void SetCentre(int32_t x, int32_t y);
    virtual void SetSize(int32_t width, int32_t height);
    virtual void SetWidth(int32_t width);
    virtual void SetHeight(int32_t height);
    virtual void SetRotation(int16_t rotation);
    virtual void ToggleFlip();

    Pane* GetPane() const { return fPane; }
    void SetPane(Pane* pane) { fPane = pane; }
    int32_t Role() const { return fRole; }
    void SetRole(int32_t role) { fRole = role; }
    int32_t Type() const { return fType; }
    zibs::Pair Centre() const { return zibs::Pair(fCentreX, fCentreY); }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    int16_t Rotation() const { return fRotation; }
    bool Flip() const { return fFlip != 0; }

private:
    Pane* fPane = nullptr;
    int32_t fRole;
    int32_t fType;
    int32_t fCentreX = 0;
    int32_t fCentreY = 0;
    int32_t fWidth = 100;
    int32_t fHeight = 100;
    int16_t fRotation = 0;
    int32_t fFlip = 0;
};

} // namespace tavik

#pragma once
// The items on an edition Zibs page (clip art, text, photo, calendar and
// calendar heading) share this base: a packet that keeps the asset's place
// as a centre and a size, a rotation in degrees and a left-right flip, and
// its kind (the page slot it fills). The base answers the questions the page
// asks before it turns, flips, moves, reorders or clears an asset, and
// writes the common fields as the base-asset packet (code 4):
//
//   header  int32 type number, int32 centre x, centre y, int32 width,
//           height, int16 rotation, int32 flip (0 or 1)
//   body    int32 kind, then the end marker
//
// Also here: marking a box of a 32-bit surface clear, and the 2 x 2
// reduction that the page views use for smooth edges.
//
// Threads: the stage thread.
// Ownership: the page owns its assets; an asset keeps a plain pointer to it.

#include "engine/MMSurface.h"
#include "zibs/BasePacket.h"
#include "zibs/Geometry.h"

#include <cstdint>

namespace plat {
class DrawContext;
}

namespace zibs {

class CentredBoxMapping;
class Pane;

// The asset's kind and the attribute questions that depend on it.
class AssetAttributes {
public:
    explicit AssetAttributes(int32_t kind) : fKind(kind) {}

    bool CanRotate() const { return fKind != 3; }
    bool CanFlip() const { return fKind != 3; }
    bool CanMoveAndSize() const { return true; }
    bool HasLayoutPlace() const { return fKind != 10; }
    // Assets that keep behind every other one.
    bool StaysAtBack() const { return fKind == 7 || fKind == 10; }

    // The kind as int32; returns 4 (0 when the stream failed).
    int32_t Write(UURandomAccessStream& stream) const;
    // True when the stream has no error afterwards.
    bool Read(UURandomAccessStream& stream);

protected:
    int32_t fKind;
};

class Asset : public BasePacket, public AssetAttributes {
public:
    // The numbers by which the page tells the kinds apart.
    enum TypeNumber : int32_t {
        kAIAssetType = 1,
        kTXTAssetType,
        kCalAssetType,
        kPhotoAssetType,
        kCalTextAssetType,
    };

    Asset(int32_t typeNumber, int32_t kind, int32_t classNumber);
    ~Asset() override = default;

    // The base-asset packet; returns its total length.
    int32_t Write(UURandomAccessStream& stream) override;
    // Reads a base-asset packet; on a packet of another code, a stream error
    // or a missing end marker the stream moves past the packet, the answer
    // is false and the fields read so far stay.
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    virtual zibs::Box Box() const;
    virtual bool IsEmpty() const = 0;
    // The default or empty content; true.
    virtual bool Reset() = 0;
    // Draws through a mapping from page units into a drawing context.
    virtual bool Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) = 0;
    // Draws through a mapping into a stage surface.
    virtual bool DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t flag) = 0;
    // Draws the asset's box onto the whole surface.
    virtual bool DrawFitted(MMSurface& surface) = 0;
    // The box comes back exactly from Box.
    virtual void SetBox(const zibs::Box& box);
    virtual void SetCentre(const Pair& centre);
    virtual void SetSize(const Pair& size);
    virtual void SetWidth(int32_t width);
    virtual void SetHeight(int32_t height);
    virtual void SetRotation(int16_t degrees);
    virtual void ToggleFlip();
    virtual bool CanClear() const { return fKind != 12; }

    int32_t GetKind() const { return fKind; }
    int32_t TypeNumber() const { return fTypeNumber; }
    const Pair& Centre() const { return fCentre; }
    const Pair& AssetSize() const { return fSize; }
    int16_t Rotation() const { return fRotation; }
    uint8_t Flip() const { return fFlip; }

    Pane* GetPane() const { return fPane; }
    // Set by the page that takes the asset.
    void SetPane(Pane* pane) { fPane = pane; }

protected:
    // The box from centre and size, whatever a kind's Box answers.
    zibs::Box CentreBox() const;

private:
    Pane* fPane = nullptr;
    int32_t fTypeNumber;
    Pair fCentre{0, 0};
    Pair fSize{100, 100};
    int16_t fRotation = 0;
    uint8_t fFlip = 0;
};

// Sets the transparency byte of every pixel of the box (cut to the bounds)
// of a 32-bit surface; nothing for other surfaces.
void SetTransparencyInBox(MMSurface& surface, const Box& box, uint8_t value);
// Reduces a 32-bit source of exactly twice the destination's width and
// height into the 32-bit destination: each colour byte is the four source
// colours weighted by their opacities over 1020, the transparency their
// average. Nothing happens for other sizes or depths.
void DownsampleByTwo(MMSurface& destination, MMSurface& source);

} // namespace zibs

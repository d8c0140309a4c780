#pragma once
// CGMDrawer: the metafile reader (CGMReader.h) that paints POLYLINE and
// POLYGON primitives into a destination box, either through a drawing
// context (printing, the viewer) or into an 8-bit artist on screen.
//
// Placement: the picture's points (their bounds, measured by a CGMParser
// pre-pass) map into the destination box, keeping the aspect ratio and
// centred (fit), or filling the box (stretch); the picture can be mirrored
// about its centre, turned by any angle (90, 180 and 270 exactly), and is
// held to a clip box (a primitive wholly outside it is dropped, one that
// straddles it is flattened onto its edges).
//
// On an artist the picture is drawn at twice the resolution into a
// temporary artist and every 2 x 2 block is averaged into one pixel, so
// that edges look smooth in 256 colours. Index 0 means "not drawn": a
// primitive colour equal to colour-table entry 0 is drawn with entry 11's.
// On an encoded target (EncodedArtist.h) a pixel that the drawing covers
// only partly gets its coverage code 1 to 3 instead of a colour. Pixels
// outside the destination artist's clip box, and (on ordinary artists)
// pixels the drawing does not touch at all, are left as they are.
//
// A picture whose points span no width or no height is drawn as if the
// span were one unit.
//
// Threads: the drawing thread of the artist or context. Ownership: the
// artist and the context are borrowed; a drawer is made for one Draw.

#include "tavik/clipart/CGMReader.h"
#include "tavik/engine/MMShortBox.h"

#include "platform/Message.h"

#include <cstdint>
#include <memory>

namespace plat {
class DrawContext;
}

namespace tavik {

class MMArtist;

class CGMDrawer : public CGMReader {
public:
    explicit CGMDrawer(MMArtist* artist);
    explicit CGMDrawer(plat::DrawContext* dc);
    ~CGMDrawer() override;

    // Draws the metafile of `length` bytes into destBox (device or artist
    // coordinates), clipped to clipBox; mirrored horizontally when hflip,
    // vertically unless upright; turned by angle degrees. encodedTarget: the
    // artist's pixel values 0-3 are coverage codes. whiteOut: every polygon
    // whose fill is not black is drawn white. True when the metafile was read
    // to its end.
    bool Draw(const uint8_t* data, size_t length, const plat::Box& destBox, const MMShortBox& clipBox, bool hflip,
              bool upright, int16_t angle, bool encodedTarget, bool whiteOut);

    void SetStretch(bool stretch) { fStretch = stretch; }

protected:
    void BeginPicture() override;
    void BeginPictureBody() override;
    void EndPicture() override;
    void DrawPolygon(CGMColour fillColour, int16_t transparency, CGMColour outlineColour, CGMColour auxiliaryColour,
                     int16_t fillParameter, int16_t edgeWidth, int16_t edgeType, const CGMPointList& points) override;
    void DrawPolyline(CGMColour lineColour, int16_t transparency, CGMColour auxiliaryColour, int16_t lineWidth,
                      int16_t lineType, const CGMPointList& points) override;

private:
    // Takes the parser's measurements and the placement; then reads.
    bool ReadPlaced(const uint8_t* data, size_t length, const CGMParser& parser, const plat::Box& destBox,
                    const MMShortBox& clipBox, bool hflip, bool upright, int16_t angle, bool whiteOut);
    bool DrawSmoothed(const uint8_t* data, size_t length, const CGMParser& parser, const plat::Box& destBox,
                      const MMShortBox& clipBox, bool hflip, bool upright, int16_t angle, bool encodedTarget,
                      bool whiteOut);
    // Turns the point about the extent centre.
    void Rotate(double& x, double& y) const;
    // Maps the primitive's points into fPoints; the number kept (0: dropped).
    int32_t TransformPoints(const CGMPointList& points);
    int32_t ScaleWidth(int16_t width) const;
    CGMColour Replaced(CGMColour colour) const { return colour == fKeyColour ? fReplacementColour : colour; }
    void ReleaseTakenDC();

    MMArtist* fArtist = nullptr;
    plat::DrawContext* fDC = nullptr;
    bool fTookDC = false; // fDC came from the artist at BeginPicture
    std::unique_ptr<plat::Point[]> fPoints;
    CGMColour fKeyColour{};
    CGMColour fReplacementColour{};
    bool fStretch = false;
    bool fWhiteOut = false;
    bool fHFlip = false;
    bool fVFlip = false;
    int16_t fAngle = 0;
    double fSinAngle = 0;
    double fCosAngle = 1;
    plat::Box fDestBox{};
    MMShortBox fClipBox{};
    double fScaleX = 1;
    double fScaleY = 1;
    bool fWide = false;
    int32_t fPointCapacity = kParameterCapacity;
};

} // namespace tavik

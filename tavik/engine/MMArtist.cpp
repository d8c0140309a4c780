#include "tavik/engine/MMArtist.h"

#include "platform/DrawContext.h"

namespace tavik {

// FIXME: bodies follow in the next commit; these keep the interface building.
struct MMArtist::Surface {
    std::unique_ptr<uint8_t[]> pixels;
    std::unique_ptr<plat::DrawContext> context;
    MMBitmapInfo info;
};

std::unique_ptr<MMArtist> MMArtist::Create(const MMShortBox&, const MMColorEntry*, bool) { return nullptr; }
MMArtist::MMArtist(std::unique_ptr<Surface> surface, const MMShortBox&, const MMColorEntry*)
    : fSurface(std::move(surface)) {}
MMArtist::~MMArtist() = default;
std::unique_ptr<MMArtist::Surface> MMArtist::CreateSurface(const MMShortBox&, const MMColorEntry*, bool, int16_t) {
    return nullptr;
}
void MMArtist::SetPixel(MMShortPoint, uint8_t) {}
void MMArtist::FillBox(const MMShortBox&, uint8_t) {}
void MMArtist::FrameBox(const MMShortBox&, uint8_t) {}
void MMArtist::DrawLine(MMShortPoint, MMShortPoint, uint8_t, int16_t) {}
void MMArtist::DrawPolyline(const MMShortPoint*, int16_t, uint8_t, int16_t) {}
void MMArtist::FillPolygon(const MMShortPoint*, int16_t, uint8_t) {}
void MMArtist::FillPolyPolygon(const MMShortPoint*, const int16_t*, int16_t, uint8_t) {}
void MMArtist::DrawPicturePart(const MMPicture&, const MMShortBox&, const MMShortBox&, const uint8_t*) {}
void MMArtist::DrawPictureScaled(const MMPicture&, const MMShortBox&, const uint8_t*) {}
void MMArtist::DrawPicture(const MMPicture&, MMShortPoint, const uint8_t*) {}
void MMArtist::CopyArtist(MMArtist&, MMShortPoint, bool, const uint8_t*) {}
void MMArtist::CopyArtistRotated(MMArtist&, MMShortPoint, int16_t) {}
void MMArtist::StretchCopy(MMArtist&, const MMShortBox&, const MMShortBox&) {}
void MMArtist::SetFont(MMFont* font) { fFont = font; }
void MMArtist::MoveTextTo(MMShortPoint) {}
void MMArtist::DrawText(uint8_t, const char*, int16_t) {}
void MMArtist::PushClip(const MMShortBox& box) { PushOwnClip(box); }
void MMArtist::PopClip() { PopOwnClip(); }
void MMArtist::SetOrigin(MMShortPoint point) { SetOwnOrigin(point); }
MMShortBox MMArtist::Bounds() const { return {}; }
MMPixelMap MMArtist::LockPixels() { return fPixels; }
void MMArtist::UnlockPixels() {}
plat::DrawContext* MMArtist::GetDC() { return nullptr; }
void MMArtist::ReleaseDC() {}
void MMArtist::Hold() {}
void MMArtist::Unhold() {}
uint8_t* MMArtist::PixelRowInfo(const MMBitmapInfo*& info) {
    info = nullptr;
    return nullptr;
}
void MMArtist::EndPixelRowInfo() {}
void MMArtist::SetColors(const MMColorEntry*) {}
void MMArtist::ApplyColors() {}
void MMArtist::ReleaseFont() { fFont = nullptr; }
int16_t MMArtist::FontAscentLessLeading() const { return 0; }
int16_t MMArtist::FontAscent() const { return 0; }
int16_t MMArtist::FontDescent() const { return 0; }
int16_t MMArtist::FontLineSpacing() const { return 0; }
int16_t MMArtist::TextWidth(const char*, int16_t) const { return 0; }
int16_t MMArtist::LeftOverhang(uint8_t) const { return 0; }
int16_t MMArtist::RightOverhang(uint8_t) const { return 0; }
MMShortPoint MMArtist::CurrentTextPosition() const { return {}; }
void MMArtist::FillEllipse(const MMShortBox&, uint8_t) {}
void MMArtist::MirrorRows() {}
void MMArtist::DrawAlignedText(const char*, MMShortPoint, const MMTextStyle&) {}
MMShortBox MMArtist::AlignedTextBox(const char*, MMShortPoint point, const MMTextStyle&) {
    return {point.x, point.y, point.x, point.y};
}
int16_t MMArtist::AlignX(int16_t x, int32_t, int32_t, const char*, int16_t) { return x; }
int16_t MMArtist::AlignY(int16_t y, int32_t, int32_t) { return y; }
MMDisplaySurface* MMArtist::TransitionTarget(plat::DrawContext*& context) {
    context = nullptr;
    return nullptr;
}
void MMArtist::EndTransitionTarget() {}
void MMArtist::ApplyClip() {}
void MMArtist::DoRealLock(MMSurfaceState) {}
void MMArtist::DoRealUnlock() {}
void MMArtist::PushOwnClip(const MMShortBox&) {}
void MMArtist::PopOwnClip() {}
void MMArtist::SetOwnOrigin(MMShortPoint) {}
uint32_t MMArtist::ContextColor(uint8_t color) { return plat::PaletteColour(color); }

std::unique_ptr<MM24BitArtist> MM24BitArtist::Create(const MMShortBox&, const MMColorEntry*, bool, bool) {
    return nullptr;
}
MM24BitArtist::MM24BitArtist(std::unique_ptr<Surface> surface, const MMShortBox& box, const MMColorEntry* colors,
                             std::unique_ptr<MMArtist> companion)
    : MMArtist(std::move(surface), box, colors), fCompanion(std::move(companion)) {}
MM24BitArtist::~MM24BitArtist() = default;
void MM24BitArtist::SetPixel(MMShortPoint, uint8_t) {}
void MM24BitArtist::FillBox(const MMShortBox&, uint8_t) {}
void MM24BitArtist::FrameBox(const MMShortBox&, uint8_t) {}
void MM24BitArtist::DrawPicturePart(const MMPicture&, const MMShortBox&, const MMShortBox&, const uint8_t*) {}
void MM24BitArtist::DrawPictureScaled(const MMPicture&, const MMShortBox&, const uint8_t*) {}
void MM24BitArtist::DrawPicture(const MMPicture&, MMShortPoint, const uint8_t*) {}
void MM24BitArtist::CopyArtist(MMArtist&, MMShortPoint, bool, const uint8_t*) {}
void MM24BitArtist::PushClip(const MMShortBox& box) { PushOwnClip(box); }
void MM24BitArtist::PopClip() { PopOwnClip(); }
void MM24BitArtist::SetOrigin(MMShortPoint point) { SetOwnOrigin(point); }
void MM24BitArtist::ConvertFromCompanion(const MMShortBox&, bool) {}
void MM24BitArtist::CopyFrom24(MMArtist&, MMShortPoint, bool) {}

} // namespace tavik

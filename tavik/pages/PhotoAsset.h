#pragma once
// Edition Tavik's photograph on a page (slot 5): one picture (a tavik::CDib
// shared by use count), the window on the page through which it is seen
// (the frame box, layout units) and a zoom of the picture against that
// window (50 to 200 percent). The asset's centre and size give the picture
// box; the picture is drawn into it shrunk to the picture's proportions
// about its centre, and clipped to the frame. Turning and mirroring change
// the picture's pixels (a private copy when the picture is shared), not the
// asset's rotation; the shared pixels turned for a drawing are turned back
// before it returns.
//
// Project-file packet (code 12), header: int16 scale percent; four int32
// frame box; int16 picture flag; with a picture its CDib packet (brightness
// and contrast as int16, tavik/photos/CDib.h); body: the asset part.
// Viewer-file packet (code 12), header: int16 scale percent; the frame box;
// int16 picture flag; with a picture one CDib packet of the picture for
// print:
//   - on a page with a non-empty frame art (slot 8): the picture box at 180
//     dots per inch as a 24-bit picture holding the photo, where everything
//     outside the frame's opening (the bounding box of the pixels the frame
//     leaves uncovered, widened by 4 pixels) is palette colour 11;
//   - else, when that box is smaller than the picture both ways, the photo
//     drawn into a 24-bit picture of that size;
//   - else the picture itself.
// body: the asset part.
// Read refuses another code, a header that ends inside its fields, a
// picture packet that is damaged or ends outside the header, and a damaged
// asset part. A header that ends between fields reads the missing ones as
// 0 (no picture); the scale read is clamped to 50..200.
//
// Threads: the stage thread. Ownership: the asset holds one use of its
// picture; the page owns the asset.

#include "tavik/Asset.h"
#include "tavik/photos/CDib.h"

#include <cstdint>
#include <string>

namespace tavik {

inline constexpr int32_t kPhotoSlot = 5;

class PhotoAsset : public Asset {
public:
    static constexpr int32_t kPathFieldSize = 256;
    static constexpr int16_t kMinScalePercent = 50;
    static constexpr int16_t kMaxScalePercent = 200;
    // The viewer picture's resolution, and the palette colours of the frame
    // art trimming.
    static constexpr int32_t kViewerDotsPerInch = 180;
    static constexpr uint8_t kFrameFill = 10;
    static constexpr uint8_t kOutsideFrame = 11;
    static constexpr int32_t kFrameMargin = 4;

    explicit PhotoAsset(int32_t role = kPhotoSlot);
    ~PhotoAsset() override;
    PhotoAsset(const PhotoAsset&) = delete;
    PhotoAsset& operator=(const PhotoAsset&) = delete;

    static void Register();
    static std::unique_ptr<BasePacket> Make();

    int32_t Write(UURandomAccessStream& stream) override;
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    // The frame box: the extent the page works with.
    zibs::Box Box() const override { return fFrameBox; }
    bool CanRotate() const override { return true; }
    bool CanFlip() const override { return true; }
    bool CanMove() const override { return true; }
    bool CanResize() const override { return true; }
    bool IsEmpty() const override { return fPicture == nullptr; }
    // Drops the picture, scale 100, the asset box becomes the frame; true.
    bool Reset() override;
    // Printing: the box mapped, then fitted to the turned picture, clipped
    // to the mapped frame. False without a picture.
    bool Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) override;
    // The screen: the picture box mapped, clipped to the mapped frame.
    bool DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool encodedTarget) override;
    // The artist's whole bounds fitted to the picture; no frame, no turn.
    bool DrawFitted(MMArtist& artist) override;
    // Turns the picture's pixels (0 and 360 leave them); marks the project
    // changed whenever there is a picture.
    void SetRotation(int16_t degrees) override;
    // Mirrors the picture left to right and toggles the flip flag.
    void ToggleFlip() override;

    // Drops the picture and loads the file (tavik::LoadPictureFile); an
    // empty path gives true with no picture, a file that gives no picture
    // false.
    bool LoadFromFile(const std::string& path);
    // Drops the picture and takes one use of dib (none when null).
    void SetPicture(zibs::CDib* dib);
    // 50 without a picture.
    int32_t Brightness() const;
    int32_t Contrast() const;
    // Nothing without a picture; clamped to 0..100 by the picture.
    void SetBrightness(int32_t value);
    void SetContrast(int32_t value);
    // Clamped to 50..200; the picture box becomes the frame's size scaled
    // about the asset's centre.
    void SetScalePercent(int32_t percent);
    // The frame becomes the asset's box, the scale 100.
    void ResetCrop();
    // The picture box cut by the frame.
    zibs::Box VisibleBox() const;
    // The asset box fitted to the picture's proportions (the plain asset
    // box without a picture).
    zibs::Box PictureBox() const;

    const std::string& SourcePath() const { return fSourcePath; }
    zibs::CDib* Picture() const { return fPicture.get(); }
    const zibs::Box& FrameBox() const { return fFrameBox; }
    void SetFrameBox(const zibs::Box& box) { fFrameBox = box; }
    int16_t ScalePercent() const { return fScalePercent; }

private:
    zibs::Box AssetBox() const { return Asset::Box(); }
    void MarkChanged() const;
    void MakePictureUnique();
    // The picture the viewer packet carries; null: the picture itself.
    CDibPtr ViewerPicture(const Pane* pane);

    std::string fSourcePath;
    CDibPtr fPicture;
    zibs::Box fFrameBox{0, 0, 0, 0};
    int16_t fScalePercent = 100;
};

} // namespace tavik

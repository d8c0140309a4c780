#pragma once
// A photograph on a page: one picture (a CDib shared by use count), the
// window on the page through which it is seen (the frame box, project
// units) and a zoom of the picture against that window (50 to 200 percent).
// The asset's centre and size give the picture box; the picture is drawn
// into it shrunk to the picture's proportions about its centre, and clipped
// to the frame. Turning and mirroring change the picture's pixels (a private
// copy when the picture is shared), not the asset's rotation.
//
// Project-file packet (code 12), header:
//   int16 scale percent; four int32 frame box; int32 by-path flag;
//   by path: 256 bytes of the picture file's path, NUL-terminated;
//   otherwise: int16 picture flag and, when 1, the picture's CDib packet
// body: the base-asset packet.
// A photo is stored by path when its page shows a photo sample (slot 0
// holds content) and the photo has a path; a photo without a path always
// carries its picture, so no picture is lost on saving.
//
// Viewer-file packet (code 12), header:
//   int16 scale percent; four int32 visible box (picture box cut by the
//   frame, not tested for emptiness); int32 picture flag; with a picture a
//   16-byte record (positions of the two bitmaps, size of the first, 0) and
//   two bitmap files: the photo as the design screen shows it (rows top
//   down) and the photo at 150 dots per inch in 32 bits (rows bottom up)
// body: the base-asset packet.
//
// A path read from a project file is opened only when it names a non-empty
// file no larger than a picture may be; device files, pipes and folders are
// not opened.
//
// Threads: the stage thread. The shared picture's pixels are turned in place
// for the time of one drawing and turned back before it returns.
// Ownership: the asset holds one use of its picture.

#include "zibs/CDib.h"
#include "zibs/pages/Asset.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zibs {

class Project;

class PhotoAsset : public Asset {
public:
    static constexpr int32_t kPathFieldSize = 256;
    static constexpr int16_t kMinScalePercent = 50;
    static constexpr int16_t kMaxScalePercent = 200;
    // The slot a new photo fills until its packet says otherwise.
    static constexpr int32_t kDefaultKind = 4;

    explicit PhotoAsset(int32_t kind = kDefaultKind);
    ~PhotoAsset() override;

    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    int32_t Write(UURandomAccessStream& stream) override;
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;
    // The frame box: the extent the page works with.
    zibs::Box Box() const override { return fFrameBox; }
    bool IsEmpty() const override { return fPicture == nullptr; }
    bool Reset() override { return Clear(); }
    // Drops the picture, scale 100, the asset box becomes the frame; true.
    bool Clear();
    bool Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) override;
    bool DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t flag) override;
    bool DrawFitted(MMSurface& surface) override;
    // Turns the picture's pixels (0 and 360 leave them); marks the project
    // changed whenever there is a picture.
    void SetRotation(int16_t degrees) override;
    // Mirrors the picture left to right and toggles the flip flag.
    void ToggleFlip() override;

    // Drops the picture and loads the file; an empty path gives true with
    // no picture, a file that gives no picture false.
    bool LoadFromFile(const std::string& path);
    // Drops the picture and takes one use of dib (none when null).
    void SetPicture(CDib* dib);
    // 50 without a picture.
    int32_t Brightness() const;
    int32_t Contrast() const;
    void SetBrightness(int32_t value);
    void SetContrast(int32_t value);
    // Clamped to 50..200; the picture box becomes the frame's size scaled
    // about the asset's centre.
    void SetScalePercent(int32_t percent);
    // The frame becomes the asset's box, the scale 100.
    void ResetCrop();
    // The picture box cut by the frame.
    zibs::Box VisibleBox() const;
    // The printing form of DrawToSurface: the box arithmetic of Draw.
    bool DrawForPrint(MMSurface& surface, const CentredBoxMapping& mapping);
    void MirrorPicture();

    const std::string& SourcePath() const { return fSourcePath; }
    CDib* Picture() const { return fPicture.get(); }
    const zibs::Box& FrameBox() const { return fFrameBox; }
    void SetFrameBox(const zibs::Box& box) { fFrameBox = box; }
    int16_t ScalePercent() const { return fScalePercent; }

    // The 14-byte file header, 40-byte info header and 1024-byte colour
    // table (the application palette) of a bitmap file image.
    static void MakeBitmapHeaders(int32_t width, int32_t height, uint8_t fileHeader[14], uint8_t colourTable[1024],
                                  uint8_t infoHeader[40], int32_t bits);
    // One bitmap file image: the three headers, then height rows taken from
    // row(y) for y in order, each padded to whole 32-bit words.
    static bool WriteBitmapFile(UURandomAccessStream& stream, int32_t width, int32_t height, int32_t bits,
                                const std::function<const uint8_t*(int32_t)>& row);

private:
    // The asset box fitted to the picture's proportions (the plain box
    // without a picture).
    zibs::Box PictureBox() const;
    // The device and print forms: the asset box mapped, then fitted to the
    // (turned) picture and cut to 16 bits; the frame mapped in 32 bits.
    void MapForDevice(const CentredBoxMapping& mapping, zibs::Box& box, zibs::Box& frame) const;
    Project* OwnerProject() const;
    void MarkChanged() const;
    // The picture as a private copy (copy on write).
    void MakePictureUnique();
    bool WriteBitmapFiles(UURandomAccessStream& stream);

    std::string fSourcePath;
    CDibPtr fPicture;
    zibs::Box fFrameBox{0, 0, 0, 0};
    int16_t fScalePercent = 100;
};

} // namespace zibs

#pragma once
// The viewer's assets: what a page of a viewer file shows. The viewer has no
// text, calendar or photo engine: texts and calendars arrive as finished
// pictures stored in the file (found through the asset's picture reference),
// photos inside their packets, and clip art as data drawn by a drawer.
//
// Packets by type code (the own part in the header, the asset part, type
// code 4, in the body):
//   edition Tavik
//     5  ViewerCGMAsset      int32 clip-art index; reference (word 0 the
//                            CGM data's offset, word 2 its length, word 3
//                            the tint)
//     6  ViewerTXTAsset      8 bytes; int32 role; reference
//     11 ViewerCalAsset      three int16; reference
//     12 ViewerPhotoAsset    int16; crop box (four int32); int16 photo
//                            flag; with the flag the picture packet (16)
//     15 ViewerCalTextAsset  four int16; reference
//     asset part: int32 role, kind, centre x, centre y, width, height,
//     int16 rotation, int32 flip
//   edition Zibs
//     5  ViewerPathAsset     int32 flag; with it the picture's path data
//                            (ViewerPaths.h)
//     6  ViewerTXTAsset      two packed words; int32 slot; reference
//     11 ViewerCalAsset      two int16; three colour bytes; reference
//     12 ViewerPhotoAsset    int16; visible box (four int32); int32 flag;
//                            with the flag a reference
//     15 ViewerCalTextAsset  three int16; three colour bytes; reference
//     asset part: header int32 type number, centre x, centre y, width,
//     height, int16 rotation, int32 flip; body int32 slot (the role)
// A reference is four int32: word 0 the offset of the screen picture, word
// 1 that of the print picture (edition Tavik: -1 for none; a stored picture
// is a whole BMP file image). Edition Zibs' pictures lie in the packet's
// header right after the reference (0 or -1 for none), word 2 the screen
// picture's byte size; both texts and calendars draw the print picture on
// screen and paper alike.
//
// Threads: the viewer's one thread. Ownership: the page owns its assets; an
// asset keeps a plain pointer to its page.

#include "engine/UUChunkStream.h"
#include "viewer/EmailDocument.h"
#include "zibs/CDib.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zibs {
class CentredBoxMapping;
}

namespace viewer {

// Asset kinds, stored in the asset part.
enum ViewerAssetKind : int32_t {
    kCGMKind = 1,
    kTXTKind = 2,
    kCalKind = 3,
    kPhotoKind = 4,
    kCalTextKind = 5,
};

// The largest stored picture the viewer takes, in pixels a side.
inline constexpr int32_t kMostPictureSide = 8192;

class ViewerAsset {
public:
    ViewerAsset(int32_t tag, int32_t kind, int32_t role) : fTag(tag), fKind(kind), fRole(role) {}
    virtual ~ViewerAsset() = default;
    ViewerAsset(const ViewerAsset&) = delete;
    ViewerAsset& operator=(const ViewerAsset&) = delete;

    // The asset's packet inside parent, in the file's form; false drops it.
    virtual bool Read(UURandomAccessStream& stream, const UUChunkReader* parent, ViewerFileForm form);
    // From centre and size (halves truncated).
    virtual zibs::Box Box() const;
    virtual bool HasDrawableRole() const { return fRole != 10; }
    virtual bool IsEmpty() const { return false; }
    // Into a 24-bit artist for the printer.
    virtual void DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping);
    // Into the 8-bit page picture of the screen.
    virtual void DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t flag);
    // DrawForScreen with the asset's box mapped onto the whole artist.
    void DrawFilling(tavik::MMArtist& artist);
    // The stored screen picture (8 bits) unscaled, centred on the box.
    void DrawStoredPicture(tavik::MMArtist& artist, const zibs::Box& box);

    int32_t Tag() const { return fTag; }
    int32_t Kind() const { return fKind; }
    int32_t Role() const { return fRole; }
    int16_t Rotation() const { return fRotation; }
    bool Flip() const { return fFlip != 0; }
    const int32_t* Reference() const { return fReference; }
    ViewerPane* Owner() const { return fOwner; }
    void SetOwner(ViewerPane* owner) { fOwner = owner; }
    EmailDocument* Document() const { return fOwner != nullptr ? fOwner->Owner() : nullptr; }

protected:
    // The kind's own header fields, after the head was read; false refuses.
    virtual bool ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) = 0;
    bool ReadReference(UUChunkReader& chunk);
    // The reference in the file's form. Edition Zibs' pictures lie in the
    // packet's header after it: a header that does not hold the record
    // whole, a picture that is not a bitmap file lying whole inside the
    // header, or a first picture whose size differs from the record's,
    // refuses the asset.
    bool ReadPictureRecord(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form);
    // The stored picture at reference word (0 screen, 1 print); null when
    // the asset has none or it cannot be read.
    zibs::CDibPtr StoredPicture(int32_t word) const;
    // The print picture scaled into the mapped box, white left out; with
    // keep, the asset holds the picture afterwards (until the next draw).
    void DrawPrintPicture(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool turned, bool keep);
    zibs::Box MappedBox(const zibs::CentredBoxMapping& mapping) const;

    int32_t fTag;
    int32_t fKind;
    int32_t fRole;
    int32_t fCentreX = 0;
    int32_t fCentreY = 0;
    int32_t fWidth = 100;
    int32_t fHeight = 100;
    int16_t fRotation = 0;
    int32_t fFlip = 0;
    int32_t fReference[4] = {-1, -1, 0, 0};
    ViewerPane* fOwner = nullptr;
    // The print picture the text kinds keep after printing.
    zibs::CDibPtr fKeptPicture;

private:
    bool ReadAssetPart(UURandomAccessStream& stream, const UUChunkReader& parent, ViewerFileForm form);
};

class ViewerCGMAsset : public ViewerAsset {
public:
    // Thousandths of an inch, converted to the page's units when drawn.
    static constexpr int32_t kTileSide = 1500;
    static constexpr int32_t kFrameInset = 20;

    ViewerCGMAsset() : ViewerAsset(5, kCGMKind, -1) {}
    bool IsEmpty() const override { return fIndex == -1; }
    void DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) override;
    void DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t flag) override;
    int16_t Index() const { return fIndex; }

protected:
    bool ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) override;

private:
    void DrawInto(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool print);
    int16_t fIndex = -1;
};

class ViewerTXTAsset : public ViewerAsset {
public:
    ViewerTXTAsset() : ViewerAsset(6, kTXTKind, 2) {}
    bool HasDrawableRole() const override { return false; }
    void DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) override;
    void DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t flag) override;

protected:
    bool ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) override;
};

class ViewerCalAsset : public ViewerAsset {
public:
    ViewerCalAsset() : ViewerAsset(11, kCalKind, 6) {}
    void DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) override;
    void DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t flag) override;

protected:
    bool ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) override;
};

class ViewerCalTextAsset : public ViewerAsset {
public:
    ViewerCalTextAsset() : ViewerAsset(15, kCalTextKind, 7) {}
    void DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) override;
    void DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t flag) override;

protected:
    bool ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) override;
};

class ViewerPhotoAsset : public ViewerAsset {
public:
    ViewerPhotoAsset() : ViewerAsset(12, kPhotoKind, 3) {}
    // Edition Tavik's photo travels in its packet; edition Zibs' as stored
    // pictures.
    bool IsEmpty() const override { return !fPhoto && fPhotoFlag == 0; }
    zibs::Box Box() const override { return fCropBox; }
    void DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) override;
    void DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t flag) override;
    const zibs::CDib* Photo() const { return fPhoto.get(); }

protected:
    bool ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) override;

private:
    void DrawPhoto(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping);
    int16_t fScale = 100;
    zibs::Box fCropBox = {};
    int32_t fPhotoFlag = 0;
    zibs::CDibPtr fPhoto;
};

// Edition Zibs' clip art: the picture's paths carried in the packet.
class ViewerPathAsset : public ViewerAsset {
public:
    ViewerPathAsset();
    ~ViewerPathAsset() override;
    bool IsEmpty() const override { return fPaths == nullptr; }
    void DrawForPrint(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping) override;
    void DrawForScreen(tavik::MMArtist& artist, const zibs::CentredBoxMapping& mapping, int32_t flag) override;

protected:
    bool ReadOwnPart(UURandomAccessStream& stream, UUChunkReader& chunk, ViewerFileForm form) override;

private:
    struct Paths;
    std::unique_ptr<Paths> fPaths;
};

// The factory: the asset of a type code, or null for another code.
std::unique_ptr<ViewerAsset> MakeViewerAsset(int32_t tag, ViewerFileForm form);

// Draws the picture scaled into the box of the artist by area averaging,
// with its brightness and contrast (8-bit: matched to the colour table with
// the viewer's matcher; 24-bit: the colours), cut to the artist's clip box;
// with transparentWhite, pure white pixels leave the artist as it was.
void DrawPictureScaled(tavik::MMArtist& artist, const zibs::CDib& picture, const zibs::Box& box,
                       bool transparentWhite);

} // namespace viewer

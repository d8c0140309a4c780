/*
 * Holds a photo, draws it through its frame window and stores it in two packet forms. The picture
 * may be shared, so lasting edits first go through MakePictureUnique and then report to the pane,
 * while a drawing turns the shared pixels only for its own duration. Loading a file and SetPicture
 * begin with Reset, which drops the old picture and sets the asset box to the frame. With frame
 * art, the viewer packet reuses the screen path: DrawToArtist paints off screen, the area outside
 * the opening is painted over, and PictureOfArtist makes a picture of the result. Read takes
 * either form.
 */
#include "tavik/pages/PhotoAsset.h"

#include "tavik/pages/Pane.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/pages/PageAssetSupport.h"
#include "tavik/pages/ScaledDibRenderer.h"
#include "zibs/CentredBoxMapping.h"

#include "platform/DrawContext.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace tavik {

namespace {

constexpr int32_t kPhotoAssetCode = zibs::kPhotoAssetCode;

// Turns the shared picture's pixels for one drawing and back afterwards.
class PictureTurn {
public:
    PictureTurn(zibs::CDib& picture, int32_t angle) : fPicture(picture), fAngle(zibs::NormalizeAngle(angle)) {
        if (fAngle != 0) fPicture.Rotate(fAngle);
    }
    // A turn of 90 is undone by one of 270. While the object lives, the picture's width and height
    // are those of the turned pixels, so it matters whether a box is fitted before or after the
    // turn is made.
    ~PictureTurn() {
        if (fAngle != 0) fPicture.Rotate(360 - fAngle);
    }
    PictureTurn(const PictureTurn&) = delete;
    PictureTurn& operator=(const PictureTurn&) = delete;

private:
    zibs::CDib& fPicture;
    int32_t fAngle;
};

// Narrows an artist's clip to a box for a scope.
class ArtistClip {
public:
    ArtistClip(MMArtist& artist, const zibs::Box& box) : fArtist(artist) {
        const zibs::Box cut = zibs::Narrowed(box);
        fArtist.PushClip(MMShortBox{static_cast<int16_t>(cut.fLeft), static_cast<int16_t>(cut.fTop),
                                    static_cast<int16_t>(cut.fRight), static_cast<int16_t>(cut.fBottom)});
    }
    ~ArtistClip() { fArtist.PopClip(); }
    ArtistClip(const ArtistClip&) = delete;
    ArtistClip& operator=(const ArtistClip&) = delete;

private:
    MMArtist& fArtist;
};

// Shifting puts the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34
// 12.
void PutLE32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The pixels of a 24-bit artist as a picture of edition Tavik's class.
CDibPtr PictureOfArtist(MMArtist& artist) {
    const MMPixelMap pixels = artist.LockPixels();
    // Unlocks the pixels on every way out, also when an allocation below fails.
    struct Unlock {
        MMArtist& artist;
        ~Unlock() { artist.UnlockPixels(); }
    } unlock{artist};
    if (pixels.topRow == nullptr || pixels.bytesPerPixel != 3 || pixels.width <= 0 || pixels.height <= 0) {
        return nullptr;
    }
    const int32_t rowBytes = zibs::DibRowBytes(pixels.width, 24);
    const size_t size = zibs::kDibHeaderSize + static_cast<size_t>(rowBytes) * static_cast<size_t>(pixels.height);
    // The trailing () zeroes the block, which settles the header fields not set below and the
    // bytes that pad each row: five pixels take 15 bytes in a 16-byte row.
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]());
    if (block == nullptr) return nullptr;
    PutLE32(block.get(), zibs::kDibHeaderSize);
    PutLE32(block.get() + 4, static_cast<uint32_t>(pixels.width));
    PutLE32(block.get() + 8, static_cast<uint32_t>(pixels.height));
    block[12] = 1;
    block[14] = 24;
    for (int32_t y = 0; y < pixels.height; ++y) {
        // Stored rows run from the bottom up.
        std::memcpy(block.get() + zibs::kDibHeaderSize + static_cast<size_t>(pixels.height - 1 - y) * rowBytes,
                    pixels.PixelAddress(0, y), static_cast<size_t>(3 * pixels.width));
    }
    CDibPtr dib(new (std::nothrow) CDib);
    if (dib == nullptr || !dib->AttachBlock(std::move(block), size)) return nullptr;
    return dib;
}

zibs::CentredBoxMapping BoxMapping(const zibs::Box& from, const zibs::Box& to) {
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(from);
    mapping.SetDestinationBox(to);
    return mapping;
}

} // namespace

PhotoAsset::PhotoAsset(int32_t role) : Asset(kPhotoAssetClass, role, kPhotoAssetType) {}

PhotoAsset::~PhotoAsset() = default;

void PhotoAsset::Register() { BasePacket::RegisterMaker(kPhotoAssetCode, &PhotoAsset::Make); }

std::unique_ptr<BasePacket> PhotoAsset::Make() { return std::make_unique<PhotoAsset>(kNoRole); }

// --- Picture -----------------------------------------------------------------------------

void PhotoAsset::MarkChanged() const {
    if (GetPane() != nullptr) GetPane()->MarkChanged();
}

void PhotoAsset::MakePictureUnique() {
    // A sole user edits in place. Otherwise the copy replaces only this asset's use, and the other
    // holders keep the unedited picture.
    if (fPicture == nullptr || fPicture->Uses() == 1) return;
    CDibPtr copy = fPicture->Duplicate();
    // Without memory for a copy the shared picture stays as it is.
    if (copy != nullptr) fPicture = std::move(copy);
}

bool PhotoAsset::Reset() {
    // The source path is left alone here; LoadFromFile and SetPicture set or clear it themselves
    // afterwards.
    fPicture.reset();
    fScalePercent = 100;
    Asset::SetBox(fFrameBox);
    return true;
}

bool PhotoAsset::LoadFromFile(const std::string& path) {
    Reset();
    // At most 255 characters are kept, and that shortened path is the one loaded. The old picture
    // is already gone if loading fails.
    fSourcePath = path.substr(0, kPathFieldSize - 1);
    if (fSourcePath.empty()) return true;
    fPicture = LoadPictureFile(fSourcePath.c_str());
    return fPicture != nullptr;
}

void PhotoAsset::SetPicture(zibs::CDib* dib) {
    Reset();
    fSourcePath.clear();
    if (dib != nullptr) {
        dib->AddUse();
        fPicture.reset(dib);
    }
}

int32_t PhotoAsset::Brightness() const { return fPicture != nullptr ? fPicture->Brightness() : 50; }

int32_t PhotoAsset::Contrast() const { return fPicture != nullptr ? fPicture->Contrast() : 50; }

void PhotoAsset::SetBrightness(int32_t value) {
    if (fPicture == nullptr) return;
    // The copy has to come before the change, or other holders of a shared picture would change
    // with it.
    MakePictureUnique();
    fPicture->SetBrightness(value);
    MarkChanged();
}

void PhotoAsset::SetContrast(int32_t value) {
    if (fPicture == nullptr) return;
    MakePictureUnique();
    fPicture->SetContrast(value);
    MarkChanged();
}

void PhotoAsset::SetScalePercent(int32_t percent) {
    fScalePercent = static_cast<int16_t>(std::clamp<int32_t>(percent, kMinScalePercent, kMaxScalePercent));
    // The size comes from the frame, not from the current box, so repeated calls don't compound: a
    // 400 x 300 frame at 150 percent gives 600 x 450 whatever the scale was before. The centre is
    // the asset's, so a picture moved within its frame stays in place.
    zibs::Box box = zibs::UUBoxBaseCentered(Centre(), fFrameBox.Size());
    zibs::ScaleAboutCenter(box, fScalePercent * 0.01, fScalePercent * 0.01);
    Asset::SetBox(box);
    MarkChanged();
}

void PhotoAsset::ResetCrop() {
    // The reverse of the step in Reset: here the frame follows the asset box, there the box
    // follows the frame.
    fFrameBox = AssetBox();
    fScalePercent = 100;
}

zibs::Box PhotoAsset::PictureBox() const {
    zibs::Box box = AssetBox();
    // A 600 x 300 picture in a 400 x 400 box gets 400 x 200 about the same centre.
    if (fPicture != nullptr) zibs::FitAspect(box, zibs::Size(fPicture->Width(), fPicture->Height()));
    return box;
}

zibs::Box PhotoAsset::VisibleBox() const { return zibs::Intersection(PictureBox(), fFrameBox); }

void PhotoAsset::SetRotation(int16_t degrees) {
    if (fPicture == nullptr) return;
    MakePictureUnique();
    // The angle adds to what the pixels already have: two calls with 90 leave the picture upside
    // down.
    fPicture->Rotate(degrees);
    MarkChanged();
}

void PhotoAsset::ToggleFlip() {
    if (fPicture == nullptr) return;
    // The flag and the pixels change together; the test for a picture comes before both, so they
    // stay in step.
    Asset::ToggleFlip();
    MakePictureUnique();
    fPicture->MirrorHorizontal();
    MarkChanged();
}

// --- Drawing -----------------------------------------------------------------------------

bool PhotoAsset::Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) {
    if (fPicture == nullptr) return false;
    PictureTurn turn(*fPicture, mapping.Angle());
    zibs::Box box = AssetBox();
    mapping.MapBoxesInPlace(&box, 1);
    // The turn above is already in force, so a 600 x 300 picture at 90 degrees is fitted as 300 x
    // 600.
    zibs::FitAspect(box, zibs::Size(fPicture->Width(), fPicture->Height()));
    box = zibs::Narrowed(box);
    zibs::Box frame = fFrameBox;
    mapping.MapBoxesInPlace(&frame, 1);
    dc.SaveState();
    dc.IntersectClipBox(plat::Box{frame.fLeft, frame.fTop, frame.fRight, frame.fBottom});
    fPicture->StretchTo(dc, box);
    dc.RestoreState();
    return true;
}

bool PhotoAsset::DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool) {
    if (fPicture == nullptr) return false;
    // The box takes the picture's shape on the page before the pixels turn
    // with the mapping, so the photo keeps its proportions at any angle.
    zibs::Box box = PictureBox();
    PictureTurn turn(*fPicture, mapping.Angle());
    mapping.MapBoxes(&box, &box, 1);
    zibs::Box frame = fFrameBox;
    mapping.MapBoxes(&frame, &frame, 1);
    ArtistClip clip(artist, frame);
    // Render finishes before the destructors run; they then pop the clip and turn the pixels back,
    // in that order.
    return ScaledDibRenderer(artist, box, *fPicture).Render();
}

bool PhotoAsset::DrawFitted(MMArtist& artist) {
    if (fPicture == nullptr) return false;
    const MMShortBox bounds = artist.Bounds();
    zibs::Box box(bounds.left, bounds.top, bounds.right, bounds.bottom);
    zibs::FitAspect(box, zibs::Size(fPicture->Width(), fPicture->Height()));
    return ScaledDibRenderer(artist, zibs::Narrowed(box), *fPicture).Render();
}

// --- Packets -----------------------------------------------------------------------------

int32_t PhotoAsset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kPhotoAssetCode);
    stream.WriteShorts(&fScalePercent, 1);
    const int32_t frame[4] = {fFrameBox.fLeft, fFrameBox.fTop, fFrameBox.fRight, fFrameBox.fBottom};
    stream.WriteLongs(frame, 4);
    const int16_t hasPicture = fPicture != nullptr ? 1 : 0;
    stream.WriteShorts(&hasPicture, 1);
    if (fPicture != nullptr) fPicture->Write(stream);
    // Closing the header only after the picture puts the picture's packet inside it, where Read
    // requires it to end.
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

// Needs a picture: WriteForViewer tests for one before the call. Null makes it write the picture
// itself, so null serves for failed allocations as well as for sizes that are not redrawn.
CDibPtr PhotoAsset::ViewerPicture(const Pane* pane) {
    const PageAssetQueries& queries = PageQueries();
    int32_t unitsPerInch = queries.UnitsPerInch(*this);
    if (unitsPerInch <= 0) unitsPerInch = 1000;
    const zibs::Box pictureBox = PictureBox();
    // A picture box 4000 units wide at 1000 units per inch gives 4000 x 180 / 1000 = 720 dots. The
    // test below keeps both sides within the 16-bit edges of an MMShortBox.
    const int64_t width = int64_t{pictureBox.Width()} * kViewerDotsPerInch / unitsPerInch;
    const int64_t height = int64_t{pictureBox.Height()} * kViewerDotsPerInch / unitsPerInch;
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) return nullptr;
    const zibs::Box target(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    const MMShortBox shortTarget{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    const zibs::CentredBoxMapping mapping = BoxMapping(pictureBox, target);
    const MMColorEntry* colors = ApplicationColors();
    Asset* frameArt = pane != nullptr ? queries.FindAssetOfKind(*pane, kFrameRole) : nullptr;
    if (frameArt != nullptr && frameArt->IsEmpty()) frameArt = nullptr;
    // Without frame art the photo is redrawn only when it shrinks both ways: a 720 x 540 target
    // for a 600 x 800 picture returns null here.
    if (frameArt == nullptr && (width >= fPicture->Width() || height >= fPicture->Height())) return nullptr;

    std::unique_ptr<MM24BitArtist> photo = MM24BitArtist::Create(shortTarget, colors, false, false);
    if (photo == nullptr) return nullptr;
    photo->FillBox(photo->Bounds(), 0);
    if (frameArt != nullptr) {
        // The frame's opening: what the frame leaves of the page.
        std::unique_ptr<MMArtist> work = MakePageArtist(target.Width(), target.Height(), colors, kFrameFill);
        if (work == nullptr) return nullptr;
        const zibs::Box page = zibs::Narrowed(MapBox(mapping, pane->PageBox()));
        // The page is set to 0 before the frame art is drawn over it, so a 0 left afterwards
        // counts as opening.
        work->FillBox(MMShortBox{static_cast<int16_t>(page.fLeft), static_cast<int16_t>(page.fTop),
                                 static_cast<int16_t>(page.fRight), static_cast<int16_t>(page.fBottom)},
                      0);
        frameArt->DrawToArtist(*work, mapping, false);
        // Starts inside out, so the first open pixel sets all four edges; if none is found, fLeft
        // stays above fRight and the test below fails. Right and bottom lie one past the pixel: a
        // single one at (10, 20) gives (10, 20, 11, 21).
        zibs::Box open(target.fRight, target.fBottom, target.fLeft, target.fTop);
        const MMPixelMap& pixels = work->PixelMap();
        for (int32_t y = 0; y < pixels.height; ++y) {
            for (int32_t x = 0; x < pixels.width; ++x) {
                if (*pixels.PixelAddress(x, y) != 0) continue;
                open.fLeft = std::min(open.fLeft, x);
                open.fTop = std::min(open.fTop, y);
                open.fRight = std::max(open.fRight, x + 1);
                open.fBottom = std::max(open.fBottom, y + 1);
            }
        }
        DrawToArtist(*photo, mapping, false);
        if (open.fLeft < open.fRight) {
            const auto s = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, 0, int32_t{INT16_MAX})); };
            const int32_t l = open.fLeft - kFrameMargin, t = open.fTop - kFrameMargin;
            const int32_t r = open.fRight + kFrameMargin, b = open.fBottom + kFrameMargin;
            // The top and bottom strips span the whole width, and the side strips fill only the
            // rows between them. An opening of 100..620 by 80..460 leaves 96..624 by 76..464
            // showing. Near the left or top edge s raises a negative edge to 0, which makes that
            // strip empty.
            photo->FillBox(MMShortBox{0, 0, shortTarget.right, s(t)}, kOutsideFrame);
            photo->FillBox(MMShortBox{0, s(b), shortTarget.right, shortTarget.bottom}, kOutsideFrame);
            photo->FillBox(MMShortBox{0, s(t), s(l), s(b)}, kOutsideFrame);
            photo->FillBox(MMShortBox{s(r), s(t), shortTarget.right, s(b)}, kOutsideFrame);
        } else {
            photo->FillBox(photo->Bounds(), kOutsideFrame);
        }
    } else {
        ScaledDibRenderer(*photo, target, *fPicture).Render();
    }
    return PictureOfArtist(*photo);
}

// Writes the same fields in the same order as Write, and only the picture may differ; a change to
// the layout has to be made in both and in Read.
int32_t PhotoAsset::WriteForViewer(UURandomAccessStream& stream, const Pane* pane) {
    PacketWriter writer;
    writer.Begin(stream, kPhotoAssetCode);
    stream.WriteShorts(&fScalePercent, 1);
    const int32_t frame[4] = {fFrameBox.fLeft, fFrameBox.fTop, fFrameBox.fRight, fFrameBox.fBottom};
    stream.WriteLongs(frame, 4);
    const int16_t hasPicture = fPicture != nullptr ? 1 : 0;
    stream.WriteShorts(&hasPicture, 1);
    if (fPicture != nullptr) {
        CDibPtr printed = ViewerPicture(pane);
        if (printed != nullptr) {
            // The redrawn picture is a new CDib, so it takes over the original's settings before
            // it is written.
            printed->SetBrightness(fPicture->Brightness());
            printed->SetContrast(fPicture->Contrast());
            printed->Write(stream);
        } else {
            fPicture->Write(stream);
        }
    }
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

bool PhotoAsset::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kPhotoAssetCode, parent)) {
        chunk.Skip();
        return false;
    }
    // The header is read into locals, and the photo's own members are set only once the asset part
    // has been read too, so a damaged packet leaves them as they were.
    int16_t scale = 100;
    int32_t frame[4] = {0, 0, 0, 0};
    int16_t hasPicture = 0;
    const int64_t headerEnd = int64_t{chunk.Start()} + chunk.HeaderLength();
    bool ok = chunk.ReadHeaderShorts(&scale, 1, 100) && chunk.ReadHeaderLongs(frame, 4, 0) &&
              chunk.ReadHeaderShorts(&hasPicture, 1, 0) && stream.Tell() <= headerEnd;
    CDibPtr picture;
    if (ok && hasPicture != 0) {
        // The picture's packet lies in this packet's header: it is read on
        // its own and must end inside the header.
        picture.reset(new (std::nothrow) CDib);
        ok = picture != nullptr && picture->Read(stream, nullptr) && picture->HasPicture() &&
             stream.Tell() <= headerEnd;
    }
    // The asset part is read from the start of the body, wherever reading in the header stopped.
    ok = ok && chunk.SeekData() && Asset::Read(stream, &chunk);
    if (ok) {
        fSourcePath.clear();
        fFrameBox = zibs::Box(frame[0], frame[1], frame[2], frame[3]);
        // A stored 500 becomes 200 and a stored 0 becomes 50.
        fScalePercent = std::clamp<int16_t>(scale, kMinScalePercent, kMaxScalePercent);
        fPicture = std::move(picture);
    }
    chunk.Skip();
    return ok && stream.IsGood();
}

} // namespace tavik

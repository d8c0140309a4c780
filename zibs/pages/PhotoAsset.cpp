/*
 * Keeps one photo of a page and takes it through editing, drawing, saving and export. What is seen
 * depends on the base asset's box, into which the picture is fitted, on the frame box, which clips
 * it, and on the picture's own pixels. Pixel edits go through MakePictureUnique before they touch
 * the shared picture and then mark the project changed. The drawing methods that take a mapping
 * turn the pixels by its angle, map both boxes and clip to the frame, and scope objects or a saved
 * state undo this afterwards. Write and Read walk the same sequence of fields, so they must change
 * together, while WriteForViewer stores the cut box and rendered bitmaps instead.
 */
#include "zibs/pages/PhotoAsset.h"

#include "platform/DrawContext.h"
#include "platform/File.h"
#include "zibs/Agent.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/ViewerPictures.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zibs {

namespace {

// The slot whose content makes the page's photos go by path.
constexpr int32_t kPhotoSampleSlot = 0;
// The slot of the photo's visual on the design screen.
constexpr int32_t kPhotoVisualSlot = 7;
constexpr int32_t kPrintResolution = 150;
// Distance from the start of a bitmap file to its pixels, 1078 bytes. The colour table is written
// at every bit depth, so the distance never varies.
constexpr int32_t kBitmapHeadersSize = 14 + 40 + 1024;

// The surface's clip narrowed to a box for a scope.
class SurfaceClipSaver {
public:
    SurfaceClipSaver(MMSurface& surface, const Box& box) : fSurface(surface), fOld(surface.ClipBox()) {
        // Intersecting with the old clip, rather than replacing it, keeps the drawing inside
        // whatever limit the caller had already set.
        fSurface.SetClip(Intersection(fOld, box));
    }
    ~SurfaceClipSaver() { fSurface.SetClip(fOld); }
    // A copy would put the old clip back a second time, possibly after someone else had set a new
    // one.
    SurfaceClipSaver(const SurfaceClipSaver&) = delete;
    SurfaceClipSaver& operator=(const SurfaceClipSaver&) = delete;

private:
    MMSurface& fSurface;
    Box fOld;
};

// Turns the shared picture's pixels for one drawing and back afterwards.
class PictureTurn {
public:
    // While this object lives the picture's Width and Height are those of the turned pixels, so it
    // matters whether a box is fitted before or after it is made.
    PictureTurn(CDib& picture, int32_t angle) : fPicture(picture), fAngle(NormalizeAngle(angle)) {
        if (fAngle != 0) fPicture.Rotate(fAngle);
    }
    ~PictureTurn() {
        // Completes the full circle: a turn of 90 is followed by one of 270. The picture must
        // therefore not be replaced or turned by other code during the scope.
        if (fAngle != 0) fPicture.Rotate(360 - fAngle);
    }
    PictureTurn(const PictureTurn&) = delete;
    PictureTurn& operator=(const PictureTurn&) = delete;

private:
    CDib& fPicture;
    int32_t fAngle;
};

// Writes byte by byte, low byte first, so the result does not depend on the machine's byte order.
// Bits above the lowest 16 are dropped.
void PutLE16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void PutLE32(uint8_t* at, uint32_t v) {
    PutLE16(at, v & 0xFFFF);
    PutLE16(at + 2, v >> 16);
}

// Bytes of one row rounded up to a multiple of four. Five pixels of 24 bits are 120 bits: 151 >> 3
// is 18, and clearing the low two bits gives 16. The product is formed in 64 bits so that a large
// width cannot overflow it.
int32_t BitmapRowBytes(int32_t width, int32_t bits) {
    return static_cast<int32_t>(((int64_t{width} * bits + 31) >> 3) & ~int64_t{3});
}

// A picture file worth opening: a file with content no larger than a picture
// may be (device files, pipes and folders report no size).
bool IsPictureFileCandidate(const std::string& path) {
    plat::FileInfo info;
    if (plat::GetFileInfo(path.c_str(), &info) != 0) return false;
    return !info.fIsDirectory && info.fSize > 0 && info.fSize <= kMaxDibBytes;
}

} // namespace

PhotoAsset::PhotoAsset(int32_t kind) : Asset(kPhotoAssetType, kind, kPhotoAssetClass) {}

PhotoAsset::~PhotoAsset() = default;

// --- Picture -------------------------------------------------------------------

Project* PhotoAsset::OwnerProject() const {
    return GetPane() != nullptr ? GetPane()->Owner() : nullptr;
}

void PhotoAsset::MarkChanged() const {
    // A photo that is on no pane has no project to tell, and the call then does nothing.
    if (Project* project = OwnerProject()) project->MarkChanged();
}

void PhotoAsset::MakePictureUnique() {
    // With a single use nobody else can see the pixels, so they may be edited in place without the
    // cost of a copy.
    if (fPicture == nullptr || fPicture->Uses() == 1) return;
    CDibPtr copy = fPicture->Duplicate();
    // Without memory for a copy the shared picture stays as it is.
    if (copy != nullptr) fPicture = std::move(copy);
}

bool PhotoAsset::Clear() {
    fPicture.reset();
    fScalePercent = 100;
    // With the scale back at 100 the picture box and the frame must coincide again, so the base
    // box is set to the frame. The frame itself survives a Clear.
    Asset::SetBox(fFrameBox);
    return true;
}

bool PhotoAsset::LoadFromFile(const std::string& path) {
    Clear();
    // Cut to 255 characters so that the path always fits the packet's field with its terminator.
    // The path is kept even when loading fails, so a photo whose file is missing can still be
    // saved by path.
    fSourcePath = path.substr(0, kPathFieldSize - 1);
    if (fSourcePath.empty()) return true;
    if (!IsPictureFileCandidate(fSourcePath)) return false;
    fPicture = LoadPictureFile(fSourcePath.c_str());
    return fPicture != nullptr;
}

void PhotoAsset::SetPicture(CDib* dib) {
    Clear();
    // The picture no longer stems from the old file. An empty path makes Write carry the picture
    // itself.
    fSourcePath.clear();
    if (dib != nullptr) {
        // The asset needs a use of its own, because fPicture gives one up when it is reset; the
        // caller's use stays the caller's.
        dib->AddUse();
        fPicture.reset(dib);
    }
}

int32_t PhotoAsset::Brightness() const {
    return fPicture != nullptr ? fPicture->Brightness() : 50;
}

int32_t PhotoAsset::Contrast() const {
    return fPicture != nullptr ? fPicture->Contrast() : 50;
}

void PhotoAsset::SetBrightness(int32_t value) {
    if (fPicture == nullptr) return;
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
    // Starts from the frame's size, not from the present picture box, so repeated calls do not
    // multiply. With a frame of 200 by 100, 150 percent gives 300 by 150, and 50 percent after
    // that gives 100 by 50.
    zibs::Box box = UUBoxBaseCentered(Centre(), fFrameBox.Size());
    ScaleAboutCenter(box, fScalePercent * 0.01, fScalePercent * 0.01);
    Asset::SetBox(box);
    MarkChanged();
}

void PhotoAsset::ResetCrop() {
    fFrameBox = CentreBox();
    fScalePercent = 100;
}

zibs::Box PhotoAsset::PictureBox() const {
    zibs::Box box = CentreBox();
    // The fit only shrinks one side: a 400 by 300 picture in a 200 by 200 box is shown at 200 by
    // 150.
    if (fPicture != nullptr) FitAspect(box, Size(fPicture->Width(), fPicture->Height()));
    return box;
}

zibs::Box PhotoAsset::VisibleBox() const {
    return Intersection(PictureBox(), fFrameBox);
}

void PhotoAsset::SetRotation(int16_t degrees) {
    if (fPicture == nullptr) return;
    MakePictureUnique();
    fPicture->Rotate(degrees);
    MarkChanged();
}

void PhotoAsset::MirrorPicture() {
    if (fPicture == nullptr) return;
    MakePictureUnique();
    fPicture->MirrorHorizontal();
    MarkChanged();
}

void PhotoAsset::ToggleFlip() {
    if (fPicture == nullptr) return;
    // The base class keeps the flip flag while MirrorPicture changes the pixels. Both happen
    // together, so the flag keeps in step with what is seen.
    Asset::ToggleFlip();
    MirrorPicture();
    MarkChanged();
}

// --- Drawing -------------------------------------------------------------------

void PhotoAsset::MapForDevice(const CentredBoxMapping& mapping, zibs::Box& box, zibs::Box& frame) const {
    // Needs a picture, and expects the caller to hold a PictureTurn already. The box is mapped
    // first and fitted afterwards, so the proportions used are those of the turned pixels.
    box = CentreBox();
    mapping.MapBoxesInPlace(&box, 1);
    FitAspect(box, Size(fPicture->Width(), fPicture->Height()));
    box = Narrowed(box);
    frame = fFrameBox;
    mapping.MapBoxesInPlace(&frame, 1);
}

bool PhotoAsset::Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) {
    if (fPicture == nullptr) return false;
    // Must come before MapForDevice, which reads the turned width and height, and must last until
    // StretchTo has finished.
    PictureTurn turn(*fPicture, mapping.Angle());
    zibs::Box box;
    zibs::Box clip;
    MapForDevice(mapping, box, clip);
    // The saved state limits the frame's clip to this photo; without the matching restore it would
    // cut whatever is drawn next.
    dc.SaveState();
    dc.IntersectClipBox(plat::Box{clip.fLeft, clip.fTop, clip.fRight, clip.fBottom});
    fPicture->StretchTo(dc, box);
    dc.RestoreState();
    return true;
}

bool PhotoAsset::DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t) {
    if (fPicture == nullptr) return false;
    // The box takes the picture's shape on the page, before the pixels turn
    // with the mapping: fitted to the turned pixels it would come out of the
    // mapping with the wrong proportions and stretch the photo.
    zibs::Box box = PictureBox();
    PictureTurn turn(*fPicture, mapping.Angle());
    mapping.MapBoxes(&box, &box, 1);
    // The frame is mapped on its own and never fitted to the picture, since it is the window and
    // not the image.
    zibs::Box frame = fFrameBox;
    mapping.MapBoxes(&frame, &frame, 1);
    SurfaceClipSaver clip(surface, frame);
    return fPicture->DrawTo(surface, box);
}

bool PhotoAsset::DrawForPrint(MMSurface& surface, const CentredBoxMapping& mapping) {
    if (fPicture == nullptr) return false;
    PictureTurn turn(*fPicture, mapping.Angle());
    zibs::Box box;
    zibs::Box frame;
    MapForDevice(mapping, box, frame);
    // The frame is cut to 16 bits here just as MapForDevice cuts the picture box, so both are in
    // the same range.
    SurfaceClipSaver clip(surface, Narrowed(frame));
    fPicture->DrawTo(surface, box);
    return true;
}

bool PhotoAsset::DrawFitted(MMSurface& surface) {
    if (fPicture == nullptr) return false;
    // Uses the surface's whole bounds and neither mapping nor frame, so the complete picture
    // appears, including parts cropped on the page.
    zibs::Box box = surface.Bounds();
    FitAspect(box, Size(fPicture->Width(), fPicture->Height()));
    return fPicture->DrawTo(surface, Narrowed(box));
}

// --- Project-file packet -------------------------------------------------------

int32_t PhotoAsset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kPhotoAssetCode);
    stream.WriteShorts(&fScalePercent, 1);
    const int32_t frame[4] = {fFrameBox.fLeft, fFrameBox.fTop, fFrameBox.fRight, fFrameBox.fBottom};
    stream.WriteLongs(frame, 4);
    // A picture that came from no file (a scan, another asset) can only be
    // kept by carrying it.
    const bool sample = GetPane() != nullptr && GetPane()->FindAssetOfKind(kPhotoSampleSlot, false) != nullptr;
    const int32_t byPath = sample && !fSourcePath.empty() ? 1 : 0;
    stream.WriteLongs(&byPath, 1);
    if (byPath != 0) {
        char path[kPathFieldSize] = {};
        // At most 255 bytes are copied into a zeroed field, which leaves a terminator after the
        // longest path.
        std::memcpy(path, fSourcePath.data(), std::min<size_t>(fSourcePath.size(), kPathFieldSize - 1));
        stream.WriteBytes(path, kPathFieldSize);
    } else {
        const int16_t hasPicture = fPicture != nullptr ? 1 : 0;
        stream.WriteShorts(&hasPicture, 1);
        if (hasPicture != 0) fPicture->Write(stream);
    }
    // The picture's packet has to be written before this point, because Read expects it to end
    // inside the header.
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
    int16_t scale = 100;
    int32_t frame[4] = {0, 0, 0, 0};
    int32_t byPath = 0;
    chunk.ReadHeaderShorts(&scale, 1, 100);
    chunk.ReadHeaderLongs(frame, 4, 0);
    chunk.ReadHeaderLongs(&byPath, 1, 0);
    bool ok = stream.IsGood();
    if (ok) {
        // Set before the picture is loaded, because LoadFromFile calls Clear, which copies the
        // frame into the base box.
        fFrameBox = zibs::Box(frame[0], frame[1], frame[2], frame[3]);
        if (byPath != 0) {
            char path[kPathFieldSize] = {};
            ok = chunk.ReadHeaderBytes(path, kPathFieldSize, 0);
            // The stored field may lack its terminator.
            path[kPathFieldSize - 1] = 0;
            // A missing file leaves the photo without a picture.
            if (ok) LoadFromFile(path);
        } else {
            int16_t hasPicture = 0;
            ok = chunk.ReadHeaderShorts(&hasPicture, 1, 0);
            // Drops a picture held from before, so a packet without one leaves the photo empty.
            fPicture.reset();
            if (ok && hasPicture != 0) {
                // The picture's packet lies in this packet's header, where
                // a chunk reader takes no nested packets: it is read on its
                // own and must end inside the header.
                CDibPtr picture(new CDib);
                ok = picture->Read(stream, nullptr) && picture->HasPicture() &&
                     stream.Tell() <= int64_t{chunk.Start()} + chunk.HeaderLength();
                if (ok) fPicture = std::move(picture);
            }
        }
        // Set only after the picture, since the Clear inside LoadFromFile puts the scale back to
        // 100. Values outside 50 to 200 are pulled to the nearer limit.
        fScalePercent = std::clamp<int16_t>(scale, kMinScalePercent, kMaxScalePercent);
    }
    // Goes to the body by position, not by assuming the header was read to its last byte. The base
    // asset is read last, after Clear may have altered its box.
    if (ok) ok = chunk.SeekData() && Asset::Read(stream, &chunk);
    chunk.Skip();
    return ok && stream.IsGood();
}

// --- Viewer-file packet --------------------------------------------------------

void PhotoAsset::MakeBitmapHeaders(int32_t width, int32_t height, uint8_t fileHeader[14], uint8_t colourTable[1024],
                                   uint8_t infoHeader[40], int32_t bits) {
    const int32_t rowBytes = BitmapRowBytes(width, bits);
    std::memset(fileHeader, 0, 14);
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    // Headers plus padded rows: 10 by 4 pixels at 8 bits take 12 bytes a row, so 48 + 1078 = 1126.
    PutLE32(fileHeader + 2, static_cast<uint32_t>(int64_t{rowBytes} * height + kBitmapHeadersSize));
    PutLE32(fileHeader + 10, kBitmapHeadersSize);
    std::memset(infoHeader, 0, 40);
    PutLE32(infoHeader, 40);
    PutLE32(infoHeader + 4, static_cast<uint32_t>(width));
    // In a bitmap file a positive height declares the rows to be stored bottom up. The fields left
    // at zero include the compression, which means plain pixels.
    PutLE32(infoHeader + 8, static_cast<uint32_t>(height));
    PutLE16(infoHeader + 12, 1);
    PutLE16(infoHeader + 14, static_cast<uint32_t>(bits));
    const MMPalette256& palette = ApplicationPalette();
    for (int i = 0; i < MMPalette256::kEntries; ++i) {
        // Bitmap colour entries are stored blue, green, red and then a reserved zero byte.
        colourTable[4 * i] = palette.fEntries[i].fBlue;
        colourTable[4 * i + 1] = palette.fEntries[i].fGreen;
        colourTable[4 * i + 2] = palette.fEntries[i].fRed;
        colourTable[4 * i + 3] = 0;
    }
}

bool PhotoAsset::WriteBitmapFile(UURandomAccessStream& stream, int32_t width, int32_t height, int32_t bits,
                                 const std::function<const uint8_t*(int32_t)>& row) {
    uint8_t fileHeader[14];
    uint8_t colourTable[1024];
    uint8_t infoHeader[40];
    MakeBitmapHeaders(width, height, fileHeader, colourTable, infoHeader, bits);
    stream.WriteBytes(fileHeader, 14);
    stream.WriteBytes(infoHeader, 40);
    stream.WriteBytes(colourTable, 1024);
    const int32_t rowBytes = BitmapRowBytes(width, bits);
    // One buffer serves all rows. Only the pixel bytes are overwritten, so the padding stays zero:
    // at 5 pixels of 24 bits, 15 bytes are copied and the 16th remains 0.
    std::vector<uint8_t> padded(static_cast<size_t>(rowBytes), 0);
    for (int32_t y = 0; y < height && stream.IsGood(); ++y) {
        // The callback's pointer must give at least width * bits / 8 readable bytes, and it is
        // used only until the next call. Its order of rows decides the order in the file.
        const uint8_t* bytes = row(y);
        std::memcpy(padded.data(), bytes, static_cast<size_t>(int64_t{width} * bits / 8));
        stream.WriteBytes(padded.data(), rowBytes);
    }
    return stream.IsGood();
}

bool PhotoAsset::WriteBitmapFiles(UURandomAccessStream& stream) {
    // The photo as the design screen shows it; an empty image when the
    // screen shows no visual for it.
    MMBitmap shown = MMBitmap::MMBitmapOver(UUBox(0, 0, 0, 0), 0, nullptr, 0);
    PaneView* molecule = DesignPaneMolecule();
    const bool haveShown = molecule != nullptr && molecule->AssetVisualOfKind(kPhotoVisualSlot, shown);

    // The photo at print quality, on white.
    const zibs::Box assetBox = CentreBox();
    ArtistAgent agent;
    MMBitmap printed = MMBitmap::MMBitmapOver(UUBox(0, 0, 0, 0), 1, nullptr, 0);
    const bool havePrinted = DrawViewerPrintPicture(
        agent, GetPane(), assetBox, kPrintResolution, false,
        [&](MMSurface& surface) {
            CentredBoxMapping mapping;
            // Maps the asset box onto the whole surface, so the photo fills the print image
            // wherever it lies on the page.
            mapping.SetSourceBox(assetBox);
            mapping.SetDestinationBox(surface.Bounds());
            DrawToSurface(surface, mapping, 1);
        },
        printed);
    return WriteViewerPictures(stream, haveShown ? &shown : nullptr, havePrinted ? &printed : nullptr);
}

int32_t PhotoAsset::WriteForViewer(UURandomAccessStream& stream, const Pane*) {
    PacketWriter writer;
    writer.Begin(stream, kPhotoAssetCode);
    stream.WriteShorts(&fScalePercent, 1);
    const zibs::Box picture = PictureBox();
    // Worked out side by side so that boxes that do not meet still give plain numbers: a picture
    // from 0 to 100 and a frame from 150 to 200 give left 150 and right 100.
    const int32_t visible[4] = {std::max(picture.fLeft, fFrameBox.fLeft), std::max(picture.fTop, fFrameBox.fTop),
                                std::min(picture.fRight, fFrameBox.fRight),
                                std::min(picture.fBottom, fFrameBox.fBottom)};
    stream.WriteLongs(visible, 4);
    // The flag takes 32 bits here but 16 in the project packet, so the two headers cannot share a
    // reader.
    const int32_t hasPicture = fPicture != nullptr ? 1 : 0;
    stream.WriteLongs(&hasPicture, 1);
    if (hasPicture != 0) WriteBitmapFiles(stream);
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

} // namespace zibs

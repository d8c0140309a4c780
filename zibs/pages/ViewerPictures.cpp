/*
 * Turns an asset into the two bitmap files of its viewer packet. WriteDrawnViewerPictures draws
 * the asset once at screen size and once at print resolution, then hands the bitmaps to
 * WriteViewerPictures, which writes them through the record function. A drawing that fails is
 * passed on as null and becomes a file without rows, so the record and two files are written in
 * either case. The stream must allow seeking back, because the record is written before the second
 * picture's position is known.
 */
#include "zibs/pages/ViewerPictures.h"

#include "engine/MMSurface.h"
#include "engine/UUChunkStream.h"
#include "zibs/Agent.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/Project.h"

namespace zibs {

namespace {

constexpr int32_t kTopRuleWidth = 4;

// Picture 1 may have 8, 24 or 32 bits per pixel, picture 2 only 32. An empty box or missing pixels
// also count as unusable.
bool Usable(const MMBitmap* bitmap, bool anyDepth) {
    if (bitmap == nullptr || bitmap->fPixelBase == nullptr || bitmap->fBounds.Width() <= 0 ||
        bitmap->fBounds.Height() <= 0) {
        return false;
    }
    const int32_t bits = bitmap->fBitsPerPixel;
    return bits == 32 || (anyDepth && (bits == 8 || bits == 24));
}

// Rounds a row up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 = 2 words,
// so 8 bytes.
int32_t FileSize(int32_t width, int32_t height, int32_t bits) {
    const int64_t rowBytes = (int64_t{width} * bits + 31) / 32 * 4;
    return static_cast<int32_t>(rowBytes * height + kViewerPictureHeadersSize);
}

// One picture's file; its byte size.
int32_t WritePicture(UURandomAccessStream& stream, const MMBitmap* bitmap, bool anyDepth, bool bottomUp) {
    if (!Usable(bitmap, anyDepth)) {
        // A file of no rows; its depth says which picture it stands for.
        const int32_t bits = anyDepth ? 8 : 32;
        PhotoAsset::WriteBitmapFile(stream, 0, 0, bits, [](int32_t) -> const uint8_t* { return nullptr; });
        return FileSize(0, 0, bits);
    }
    const UUBox& bounds = bitmap->fBounds;
    // Maps the file's row i to a bitmap row. The bottom bound is exclusive: with bounds 10 to 15,
    // row 0 bottom up is row 14.
    PhotoAsset::WriteBitmapFile(stream, bounds.Width(), bounds.Height(), bitmap->fBitsPerPixel, [&](int32_t i) {
        return bitmap->PixelAddress(bounds.fLeft, bottomUp ? bounds.fBottom - 1 - i : bounds.fTop + i);
    });
    return FileSize(bounds.Width(), bounds.Height(), bitmap->fBitsPerPixel);
}

} // namespace

bool WriteViewerPictureRecord(UURandomAccessStream& stream, const std::function<int32_t()>& writeFirst,
                              const std::function<int32_t()>& writeSecond) {
    const int32_t recordAt = stream.Tell();
    // For a record at 100, picture 1 starts at 116.
    int32_t record[4] = {recordAt + kViewerPictureRecordSize, 0, 0, 0};
    stream.WriteLongs(record, 4);
    record[2] = writeFirst();
    // Must be read after the first writer and before the second, since picture 2 starts wherever
    // picture 1 ended.
    record[1] = stream.Tell();
    writeSecond();
    const int32_t end = stream.Tell();
    // Overwrites the record in place, then returns to the end so that later writes follow picture
    // 2 instead of overwriting picture 1.
    stream.Seek(recordAt, kUUSeekBegin);
    stream.WriteLongs(record, 4);
    stream.Seek(end, kUUSeekBegin);
    return stream.IsGood();
}

bool WriteViewerPictures(UURandomAccessStream& stream, const MMBitmap* shown, const MMBitmap* printed) {
    return WriteViewerPictureRecord(
        stream, [&] { return WritePicture(stream, shown, true, false); },
        [&] { return WritePicture(stream, printed, false, true); });
}

Box ViewerPrintBox(const Pane* pane, const Box& box, int32_t resolution) {
    const Project* project = pane != nullptr ? pane->Owner() : nullptr;
    if (project != nullptr) return project->ScaleBoxToResolution(resolution, box);
    // Without a project, 5000 units at 150 dots per inch give 750 pixels. The 64-bit product keeps
    // large boxes from overflowing before the division.
    return Box(0, 0, static_cast<int32_t>(int64_t{box.Width()} * resolution / 1000),
               static_cast<int32_t>(int64_t{box.Height()} * resolution / 1000));
}

bool DrawViewerPrintPicture(ArtistAgent& agent, const Pane* pane, const Box& box, int32_t resolution, bool topRule,
                            const std::function<void(MMSurface&)>& draw, MMBitmap& pixels) {
    const Box printBox = ViewerPrintBox(pane, box, resolution);
    WinMMOffscreenSurface* surface =
        printBox.Width() > 0 && printBox.Height() > 0
            ? agent.CreateSurfaceFilled(printBox.Size(), MMColor::MMColorFromRGB(255, 255, 255))
            : nullptr;
    if (surface == nullptr) return false;
    if (topRule) surface->DrawLine(0, 0, printBox.Width(), 0, MMColor::MMColorFromRGB(0, 0, 0), kTopRuleWidth);
    if (draw) draw(*surface);
    return surface->GetBitmap(pixels);
}

bool WriteDrawnViewerPictures(UURandomAccessStream& stream, const Pane* pane, const Box& box,
                              const ViewerPictureDrawing& drawing) {
    // Picture 1 takes only its size from the design screen: the visual shows
    // the page on the screen now, which is not always this asset's page.
    MMBitmap visual = MMBitmap::MMBitmapOver(UUBox(0, 0, 0, 0), 0, nullptr, 0);
    const PaneView* view = DesignPaneMolecule();
    UUOwned<WinMMOffscreenSurface> shown;
    if (view != nullptr && view->AssetVisualOfKind(drawing.shownSlot, visual) && visual.fBounds.Width() > 0 &&
        visual.fBounds.Height() > 0) {
        shown = MMMakeOffscreenSurface(8, UUBox(0, 0, visual.fBounds.Width(), visual.fBounds.Height()),
                                       ApplicationPalette());
    }
    MMBitmap shownPixels = MMBitmap::MMBitmapOver(UUBox(0, 0, 0, 0), 0, nullptr, 0);
    bool haveShown = false;
    if (shown.IsSet()) {
        // On the white of the page, as the screen shows the asset.
        shown->FillBox(shown->Bounds(), MMColor::MMColorFromRGB(255, 255, 255));
        if (drawing.drawShown) drawing.drawShown(*shown);
        haveShown = shown->GetBitmap(shownPixels);
    }

    // The agent holds the print surface, so it is declared here to outlive the writing of the
    // pixels below.
    ArtistAgent agent;
    MMBitmap printedPixels = MMBitmap::MMBitmapOver(UUBox(0, 0, 0, 0), 0, nullptr, 0);
    const bool havePrinted = DrawViewerPrintPicture(agent, pane, box, drawing.resolution, drawing.topRule,
                                                    drawing.drawPrinted, printedPixels);
    return WriteViewerPictures(stream, haveShown ? &shownPixels : nullptr, havePrinted ? &printedPixels : nullptr);
}

} // namespace zibs

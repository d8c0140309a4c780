// Fuzz target: JPEG import, through the platform's decoder
// (platform/ImageCodec.h) from memory and through the engine's photo loader
// (LoadImageFile, engine/MMImageImport.h) from a file.
//
// Each input is decoded from an exact-size malloc block three times: rows of
// three bytes through the codec's row buffer, rows of four bytes, and rows of
// three bytes written into exact-size destinations of ours. Then, when it
// starts with the JPEG signature, it is written as a file into a private
// work folder and loaded as a photo.
//
// Promises checked (a broken one aborts): one header before any row; rows in
// order, of the announced size; the three decodes agree (outcome and every
// pixel; four-byte rows end in 0); a successful decode delivered every row;
// the engine loads a photo exactly when the platform decodes the picture,
// and that photo is the picture: a 24-bit bitmap of the same size whose
// memory row height - 1 - r holds picture row r.
//
// Pictures of more than 1 << 20 pixels are refused in the header callback,
// and only inputs with such small pictures reach the engine loader (which
// would otherwise build the bitmap).
//
// Seeds (corpus/jpeg-import/): small baseline, progressive, grey, restart-
// interval and CMYK pictures written by cjpeg and ImageMagick, one with a
// JFIF density; and damaged ones: cut in the header, cut in the scan, a
// progressive file cut between scans, a garbled scan, a frame of 65280 x
// 65280, a frame of zero width, no start-of-image marker.

#include "engine/MMBitmap.h"
#include "engine/MMImageImport.h"
#include "engine/MMPhotoImage.h"
#include "fuzz/ContainerFuzzSupport.h"
#include "fuzz/ImageFuzzSupport.h"
#include "platform/ImageCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using imagefuzz::Check;

// Adds the JPEG decoder's promises: direct colours, known components.
class Collector : public imagefuzz::Collector {
protected:
    void CheckHeader(const plat::ImageInfo& info) override {
        Check(info.fColourTable == nullptr && info.fRowForm != plat::RowForm::kIndex8, "no colour table");
        Check(info.fComponents == 1 || info.fComponents == 3 || info.fComponents == 4, "known components");
    }
};

const containerfuzz::WorkFolder& Folder() {
    static const containerfuzz::WorkFolder folder("jpeg-import-fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 22)) return 0;
    containerfuzz::Exact block(size);
    if (size > 0) std::memcpy(block.fBytes, data, size);

    Collector three;
    const plat::ImageCodecResult result = plat::ImportJpegMemory(block.fBytes, block.fSize, three.Callbacks());
    three.CheckOutcome(result);

    Collector four;
    plat::ImportOptions wide;
    wide.fDirectForm = plat::ImportOptions::Direct::kBgrx32;
    const plat::ImageCodecResult wideResult = plat::ImportJpegMemory(block.fBytes, block.fSize, four.Callbacks(), wide);
    four.CheckOutcome(wideResult);
    Check(wideResult == result && four.fRows.size() == three.fRows.size(), "the form does not change the outcome");
    for (size_t y = 0; y < three.fRows.size(); ++y)
        for (int32_t x = 0; x < three.fInfo.fWidth; ++x) {
            Check(std::memcmp(&three.fRows[y][3 * size_t(x)], &four.fRows[y][4 * size_t(x)], 3) == 0,
                  "three- and four-byte rows agree");
            Check(four.fRows[y][4 * size_t(x) + 3] == 0, "fourth bytes are 0");
        }

    Collector destined;
    destined.fUseDestinations = true;
    const plat::ImageCodecResult destinedResult =
        plat::ImportJpegMemory(block.fBytes, block.fSize, destined.Callbacks());
    destined.CheckOutcome(destinedResult);
    Check(destinedResult == result && destined.fRows == three.fRows, "destinations give the same rows");

    // The engine's loader reads files that start with the JPEG signature as
    // JPEG; others would go to its BMP reader (BmpReaderFuzz covers that).
    const bool signature = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    const bool small = three.Small();
    if (!signature || !small) return 0;
    Folder().WriteInput("input.jpg", data, size);
    UUOwned<MMPhotoImage> photo = LoadImageFile(Folder().fDirectory, "input.jpg");
    const bool loaded = photo.Get() != nullptr && photo->HasImage();
    Check(loaded == (result == plat::ImageCodecResult::kOk), "the engine loads what the codec decodes");
    if (!loaded) return 0;
    const MMRotatableBitmapWithPixels* bitmap = photo->Bitmap();
    const UUBox bounds = photo->Bounds();
    const int32_t width = three.fInfo.fWidth;
    const int32_t height = three.fInfo.fHeight;
    Check(bounds.fLeft == 0 && bounds.fTop == 0 && bounds.fRight == width && bounds.fBottom == height,
          "the photo has the picture's size");
    Check(bitmap->fBitsPerPixel == 24 && photo->ColourTable() == nullptr, "a 24-bit photo without a colour table");
    for (int32_t r = 0; r < height; ++r)
        Check(std::memcmp(bitmap->PixelAddress(0, height - 1 - r), three.fRows[r].data(), size_t(width) * 3) == 0,
              "picture row r is the photo's memory row height - 1 - r");
    return 0;
}
